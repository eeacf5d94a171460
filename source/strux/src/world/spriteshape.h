// The shapes of floor- and wall-aligned sprites and the height of a sprite's picture.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The four corners of a floor-aligned sprite relative to (px, py); *x1 and *y1 hold the base position on entry.
void spriteFloorCorners(const Sprite *sprite, int32_t px, int32_t py, int32_t *x1, int32_t *x2, int32_t *x3,
                        int32_t *x4, int32_t *y1, int32_t *y2, int32_t *y3, int32_t *y4);
// The two ends of a wall-aligned sprite; *x1 and *y1 hold the base position on entry.
void spriteWallSegment(const Sprite *sprite, int32_t *x1, int32_t *x2, int32_t *y1, int32_t *y2);
// The picture's height (stored in *height when given) and the offset of its bottom from z: half the height
// for a centred sprite, less the tile's y offset when withOffset is set.
int32_t spriteBottomOffset(const Sprite *sprite, int32_t *height, int32_t withOffset);
