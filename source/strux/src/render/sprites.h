// The sprite drawer of the masked pass: rejection, animation, alpha and the face sprites.
#pragma once

#include "maprecords.h"

#include <cstdint>

// Draws the entry in slot i of renderSpriteOrder.
void renderDrawSprite(int32_t i);
// Surface state of a face or wall-aligned sprite's columns; its top and bottom z.
void renderSetupSpriteColumns(int32_t z, uint8_t ysize, int16_t owner, uint8_t sectorVisibility, int32_t tileHeight,
                              int32_t yoffset, int32_t tile, int32_t cstat, int32_t *topZ, int32_t *bottomZ);
// Draws the copy in slot i as a face sprite of its tile (a voxel without model data).
void faceSpriteFallback(Sprite &s, int32_t i, int32_t cstat);
// The alpha rule without alpha tables: 1/3 sets translucency, 2/3 also its reversed bit; 1 when nothing is drawn.
int32_t renderSpriteAlphaCstat(uint16_t *cstat, uint8_t *blend, float alpha);
