// What a projectile does when its move meets something: the hit rules, the impacts and the fade of a cool blast.
#pragma once

#include "maprecords.h"

#include <cstdint>

namespace projectile
{

// Handles the hit code r of the projectile's move; pre is where the projectile stood before the move.
void hit(int i, int32_t r, const WorldPosition &pre);
// The first game's cool explosion fades one step; past shade 39 it is deleted.
void fade(int i);
// Turns the projectile's velocity off the floor or ceiling plane of its sector.
void bounceOffPlane(int i);

} // namespace projectile
