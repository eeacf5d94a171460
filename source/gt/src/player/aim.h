// Where shots go: the auto-aim target search, a player's hitscan aim with its spread, an enemy's aim.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The nearest visible target in the cone before the player's sprite and the z velocity and angle that reach it
// at the speed; -1 (outputs untouched) when none or the search is refused. Flags: 1 hitscan aim, 2 keep the angle
// on a RECON.
int32_t Weapon_FindAimTarget(int32_t sprite, int32_t player, int32_t tile, int32_t zOffset, int32_t flags, int32_t x,
                             int32_t y, int32_t z, int32_t speed, int32_t *zvel, int32_t *angle);
// A player's hitscan aim: the z slope, the angle with the weapon's spread, the start lowered by 512.
void Weapon_AimHitscan(int32_t sprite, int32_t player, int32_t tile, WorldPosition *start, int32_t *zvel,
                       int32_t *angle, int32_t precise);
// An enemy's hitscan aim at the nearest player, with its spread.
void Weapon_AimZAtTarget(int32_t sprite, WorldPosition *start, int32_t *zvel, int32_t *angle);
