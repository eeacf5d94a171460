// The renderer's view of the tile store and the palette tables: sizes, pixels, locks, shades and blends.
#pragma once

#include <cstdint>

// Tile store (tiles 0..30719; callers pass valid numbers).
int32_t renderTileWidth(int32_t tile);
int32_t renderTileHeight(int32_t tile);
uint8_t renderTileSizeClass(int32_t tile);
// Null while the tile is not loaded.
uint8_t *renderTilePixels(int32_t tile);
// Raises the tile's cache lock to 199 unless it is 200 or more, and marks it drawn this frame.
void renderTileMarkDrawn(int32_t tile);
// Loads the pixels when they are absent; 1 when the tile has pixels afterwards.
int renderTileLoad(int32_t tile);
// The frame offset of an animated tile (0 for a tile without animation); owner as tileAnimFrameOffset.
int32_t renderTileAnimOffset(int32_t tile, int32_t owner);
// The tile's animation type bits (0 none).
int32_t renderTileAnimType(int32_t tile);
// The rotated copy of the tile and the tile it is a rotated copy of (-1 none).
int32_t renderTileRotated(int32_t tile);
int32_t renderTileRotationSource(int32_t tile);
void renderTileSetRotation(int32_t tile, int32_t rotated, int32_t source);
// Sets the tile's size (and size class).
void renderTileSetSize(int32_t tile, int32_t xsize, int32_t ysize);

// Palette tables.
// Shade table of palette number p (numshades rows of 256), null when it does not exist.
uint8_t *renderShadeTable(int32_t pal);
int32_t renderShadeCount(void);
int32_t renderAlphaTableCount(void);
// Selects blend table n (0 when undefined) into the loops' state with the reversed flag.
void renderSelectBlendTable(int32_t n, int32_t reversed);

// Latches the engine clock for the tile animation of one view.
void renderTileLatchAnimationClock(void);
// Interim until the tile store module lands: gives a tile a size and pixels.
void renderInterimSetTile(int32_t tile, int32_t xsize, int32_t ysize, uint8_t *pixels);
