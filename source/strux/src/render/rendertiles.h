// The renderer's view of the tile store and the palette tables: sizes, pixels, locks, shades and blends.
#pragma once

#include "baselayer.h"
#include "palette.h"
#include "tiles.h"

#include <cstdint>

// Tile store (tiles 0..30719; callers pass valid numbers).
inline int32_t renderTileWidth(int32_t tile)
{
    return tileSizes[tile].x;
}
inline int32_t renderTileHeight(int32_t tile)
{
    return tileSizes[tile].y;
}
inline uint8_t renderTileSizeClass(int32_t tile)
{
    return tileSizeClass[tile];
}
// Null while the tile is not loaded.
inline uint8_t *renderTilePixels(int32_t tile)
{
    return tilePixels[tile];
}
// Raises the tile's cache lock to 199 unless it is 200 or more, and marks it drawn this frame.
inline void renderTileMarkDrawn(int32_t tile)
{
    if (tileLocks[tile] < 200)
        tileLocks[tile] = 199;
    tileDrawnBits[tile >> 3] |= (uint8_t)(1 << (tile & 7));
}
// Loads the pixels when they are absent; 1 when the tile has pixels afterwards.
inline int renderTileLoad(int32_t tile)
{
    return tilePixels[tile] ? 1 : tileEnsureLoaded(tile);
}
inline int32_t renderTileAnimOffset(int32_t tile, int32_t owner)
{
    return tileAnimFrameOffset(tile, owner);
}
// The tile's animation type bits (0 none).
inline int32_t renderTileAnimType(int32_t tile)
{
    return tileAnims[tile].speedType & 0xC0;
}
// The rotated copy of the tile and the tile it is a rotated copy of (-1 none).
inline int32_t renderTileRotated(int32_t tile)
{
    return tileRotations[tile].rotated;
}
inline int32_t renderTileRotationSource(int32_t tile)
{
    return tileRotations[tile].source;
}
inline void renderTileSetRotation(int32_t tile, int32_t rotated, int32_t source)
{
    tileRotations[tile].rotated = (int16_t)rotated;
    tileRotations[tile].source = (int16_t)source;
}
// Sets the tile's size (and size class).
inline void renderTileSetSize(int32_t tile, int32_t xsize, int32_t ysize)
{
    tileSizes[tile].x = (int16_t)xsize;
    tileSizes[tile].y = (int16_t)ysize;
    tileUpdateSizeBits(tile);
}
// Latches the engine clock for the tile animation of one view.
inline void renderTileLatchAnimationClock(void)
{
    tileAnimClock = totalclock.ticks;
}

// Palette tables.
// Shade table of palette number p (numshades rows of 256), null when it does not exist.
inline uint8_t *renderShadeTable(int32_t pal)
{
    return pal >= 0 && pal < PALETTE_COUNT ? shadeTables[pal] : nullptr;
}
inline int32_t renderShadeCount(void)
{
    return numshades > 0 ? numshades : 1;
}
inline int32_t renderAlphaTableCount(void)
{
    return alphaTableCount;
}
// Selects blend table n (0 when undefined) into the loops' state with the reversed flag.
void renderSelectBlendTable(int32_t n, int32_t reversed);
