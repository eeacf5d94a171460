// Shots and explosions meeting sprites, walls and ceilings: what breaks, what takes the hit.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The sprite i is hit by the shot or explosion sprite j (only the low 14 bits of i name the sprite).
void Sector_HitSprite(int32_t i, int32_t j);
// The wall is hit at the point by the sprite that makes the hit, with the weapon's tile (-1 none).
void Sector_HitWall(int32_t sprite, int32_t wall, const WorldPosition *pos, int32_t atwith);
// The ceiling of the sector is hit.
void Sector_HitCeiling(int32_t sector);
// Uses the switch (a wall, or a sprite when kind is 1) for the player; 0 for a negative index.
int32_t Sector_TryActivateSwitch(int32_t player, int32_t index, int32_t kind);
// GT: 1 for the blocking-door wall pictures.
int32_t Sector_IsSwitchTile(int32_t tile);
// The wall's picture becomes the tile; the glass and vent sounds play at the sprite and 10 shards fall along it.
void Sector_BreakWallGlass(int32_t tile, int32_t sprite, int32_t wall);
// 16 scrap pieces of base + (0 to 15) spread around the sprite, owned by it, of the repeats given.
void Sector_SpreadScrapBurst(int32_t sprite, int32_t base, uint8_t repeat);
