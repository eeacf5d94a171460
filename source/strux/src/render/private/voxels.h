// Voxel sprites: a model's slabs drawn column by column, back to front, as runs of block columns.
#pragma once

#include "maprecords.h"

#include <cstdint>

// Draws the sprite copy in masked-pass slot i as voxel number voxel; cstat is the drawing's own (0x30 set).
void renderDrawVoxelSprite(Sprite &s, int32_t i, int32_t voxel, int32_t cstat);
