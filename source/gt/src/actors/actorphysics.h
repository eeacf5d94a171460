// Physics helpers of the actors: gravity and the floor and ceiling limits around a sprite.
#pragma once

#include <cstdint>

// One tic of gravity: the sprite falls toward its floor, or lands on it.
void Actor_ApplyGravity(int sprite);
// The ceiling and floor heights around the sprite into its ActorData, with what each belongs to.
void Actor_QueryZRange(int sprite, int32_t *ceilingHit, int32_t *floorHit, int32_t wallDistance);
