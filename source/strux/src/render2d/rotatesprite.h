// Screen tiles: rotatesprite with its persistent-tile ring, the coordinate transform and the drawing core.
#pragma once

#include <cstdint>

constexpr int32_t PERSISTENT_TILE_COUNT = 512;

// One queued screen tile, its arguments after validation.
struct PersistentTile
{
    int32_t x, y, zoom;
    int16_t angle, tile;
    int8_t shade;
    uint8_t pal;
    uint8_t orientation; // the low 8 bits only
    uint8_t alpha, blend;
    uint8_t pagesLeft; // low 7 bits: presentations still to draw; bit 7: drawn into the current page when queued
    int32_t cx1, cy1, cx2, cy2;
    int32_t id;
};

extern PersistentTile persistentTiles[PERSISTENT_TILE_COUNT];
extern int32_t persistentHead, persistentTail;

// The game's "pass bit 1024 to all CON rotatesprite calls" setting, read by the drawing core.
extern int32_t r_rotatespritenowidescreen;
// The screen tiles' vertical aspect (16.16) and vertical offset, which the mouse's screen position follows.
extern int32_t rotatespriteYAspect;
extern int32_t rotatespriteYOffset;

void rotatesprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                  int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                  int32_t cy2);
void renderClearPersistentTiles(void);
// Live entries between head and tail (a full ring holds 511).
int32_t renderPersistentTileCount(void);

// Rewrites x, y and zoom from the orientation's coordinate system to the target and gives the aspect pair.
void rotatespriteScaleCoords(int32_t *x, int32_t *y, int32_t *zoom, int32_t orientation, int32_t cxSum, int32_t cySum,
                             int32_t *yxAspect, int32_t *xyAspect);
// Draws one screen tile into the locked frame at once.
void rotatespriteRender(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                        int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                        int32_t cy2);
// Which loops the last rotatespriteRender drew with: 0 nothing, 1 the column loops, 2 the per-column walks.
extern int32_t rotatespriteLastPath;

// Ends a frame: persistent tiles, the console, the flip, the tiles of the next page, per-frame housekeeping.
void renderPresentFrame(void);
