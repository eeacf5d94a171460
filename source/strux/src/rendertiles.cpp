// The renderer's view of the tile store and the palette tables.
#include "rendertiles.h"

#include "drawloops.h"
#include "maprecords.h"
#include "palette.h"

#include <cstring>

// ---- tiles ----

namespace
{

// Interim tile tables until the tile store module provides its own.
struct InterimTiles
{
    int16_t width[MAX_TILES], height[MAX_TILES];
    uint8_t sizeClass[MAX_TILES];
    // Null doubles as the not-loaded mark, which renderTileLoad turns into its 0.
    uint8_t *pixels[MAX_TILES];
    uint8_t lock[MAX_TILES];
    // Both hold the tile number plus one, so the zero-filled table reads as -1, none; tile 0 is
    // stored as 1.
    int16_t rotated[MAX_TILES], source[MAX_TILES];
    uint8_t drawn[MAX_TILES / 8];
};
InterimTiles interim = {};

// Gives the exponent of the power of two at or below size, held to 1..14 so it fits four bits: 64
// and 100 both give 6. Sizes below 4 leave early, which also keeps zero, undefined for
// __builtin_clz, away from it.
uint8_t sizeBits(int32_t size)
{
    if (size < 4)
        return 1;
    int32_t bits = 31 - __builtin_clz((uint32_t)size);
    return (uint8_t)(bits > 14 ? 14 : bits);
}

} // namespace

int32_t renderTileWidth(int32_t tile)
{
    return interim.width[tile];
}
int32_t renderTileHeight(int32_t tile)
{
    return interim.height[tile];
}
uint8_t renderTileSizeClass(int32_t tile)
{
    return interim.sizeClass[tile];
}
uint8_t *renderTilePixels(int32_t tile)
{
    return interim.pixels[tile];
}

void renderTileMarkDrawn(int32_t tile)
{
    if (interim.lock[tile] < 200)
        interim.lock[tile] = 199;
    // One bit per tile: tile 13 is bit 5 of byte 1.
    interim.drawn[tile >> 3] |= (uint8_t)(1 << (tile & 7));
}

int renderTileLoad(int32_t tile)
{
    return interim.pixels[tile] ? 1 : 0;
}
int32_t renderTileAnimOffset(int32_t, int32_t)
{
    return 0;
}
int32_t renderTileAnimType(int32_t)
{
    return 0;
}
int32_t renderTileRotated(int32_t tile)
{
    return interim.rotated[tile] ? interim.rotated[tile] - 1 : -1;
}
int32_t renderTileRotationSource(int32_t tile)
{
    return interim.source[tile] ? interim.source[tile] - 1 : -1;
}

void renderTileSetRotation(int32_t tile, int32_t rotated, int32_t source)
{
    // Passing -1 stores 0, which clears the link.
    interim.rotated[tile] = (int16_t)(rotated + 1);
    interim.source[tile] = (int16_t)(source + 1);
}

void renderTileSetSize(int32_t tile, int32_t xsize, int32_t ysize)
{
    interim.width[tile] = (int16_t)xsize;
    interim.height[tile] = (int16_t)ysize;
    // Width exponent in the low four bits, height exponent in the high four: 64 by 32 gives 0x56.
    interim.sizeClass[tile] = (uint8_t)(sizeBits(xsize) | sizeBits(ysize) << 4);
}

void renderTileLatchAnimationClock(void) {}

// Interim: gives a tile a size and pixels.
void renderInterimSetTile(int32_t tile, int32_t xsize, int32_t ysize, uint8_t *pixels)
{
    renderTileSetSize(tile, xsize, ysize);
    interim.pixels[tile] = pixels;
}

// ---- palette ----

uint8_t *renderShadeTable(int32_t pal)
{
    return pal >= 0 && pal < PALETTE_COUNT ? shadeTables[pal] : nullptr;
}
int32_t renderShadeCount(void)
{
    return numshades > 0 ? numshades : 1;
}
int32_t renderAlphaTableCount(void)
{
    return alphaTableCount;
}

void renderSelectBlendTable(int32_t n, int32_t reversed)
{
    // The selection has to come first, because the two copies below hand its result to the drawing
    // loops.
    paletteSelectBlendTable(n, reversed);
    drawLoop.blendTable = paletteDrawState.blendTable;
    drawLoop.blendReversed = paletteDrawState.blendReversed;
}
