// The masked pass: sprites and masked walls of the view, culled, sorted by depth and drawn back to front.
#pragma once

#include "maprecords.h"

#include <cstdint>

struct SpriteDepth
{
    int32_t screenX; // centre column in 1/256 pixel (face sprites only)
    int32_t depth;
    int32_t sortZ; // set only inside runs of equal depth
};

// One slot per entry of renderSpriteList; a drawn slot becomes null.
extern Sprite **renderSpriteOrder;
extern SpriteDepth *renderSpriteDepth;

// Draws the sprites and masked walls that the view pass collected; both lists are empty afterwards.
void renderMaskedPass(void);
// Sorts slots first .. end - 1 by depth (nearest first), equal depths by status, owner and height.
void renderSortSprites(int32_t first, int32_t end);
