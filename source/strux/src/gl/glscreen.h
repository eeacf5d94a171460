// GL screen tiles: rotatesprite's tiles in the GL renderer, flat or as the tile's HUD model.
#pragma once

#include <cstdint>

// The frame (model clock) of the last depth clear before a screen model.
extern uint32_t glpoly_screenModelClearedAt;
extern uint8_t glpoly_screenModelClearedOnce;

// Where the screen-tile polygons go; the polygon drawer unless a test records them.
extern void (*glpoly_screenTileSink)(const float *xy, int32_t count, int32_t method);

void glpoly_drawRotatedTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                            int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                            int32_t cy2, int32_t id);
void glpoly_drawScreenTileModel(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade,
                                uint8_t pal, int32_t orientation, uint8_t alpha, uint8_t blend, int32_t id);
// The tile's four screen corners P0..P3 in drawing order (P0 floored, the others rounded); 4.
int32_t glpoly_screenTileCorners(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t orientation,
                                 int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2, float *corners);
