// The spawn entry: gives a sprite its game identity, new at a spawner or placed by the map.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The moving-sector point table: the first point of every wall of a moving sector relative to its effector,
// appended by the effector set-up (the effector keeps its first entry in word 1); emptied at level entry.
constexpr int32_t MOVING_SECTOR_POINTS = 2048;
struct MovingSectorPointTable
{
    int32_t points[MOVING_SECTOR_POINTS][2]; // x and y offsets
    int32_t count;
};
extern MovingSectorPointTable g_movingSectorPoints;
// A crane takes three entries from its word 4: its own x, y; its pole's starting x, y; its z and its pole's
// sprite index (-1, with -1 for the pole's x and y, when the crane has no pole).
constexpr int32_t CRANE_NO_POLE = -1;

// The level flags the HT markers set, entries 1 to 3 (entry 0 unused): 1 minions turn red, 2 read by the world
// update, 3 fog in the view. Per sector, the view flag of the first game's type-46 effectors. Both emptied at
// level entry.
extern uint8_t g_levelFlags[4];
extern uint8_t g_sectorViewFlags[MAX_SECTORS];

// Empties the moving-sector point table, the level flags and the view flags; at level entry.
void Spawn_ResetLevel(void);
// Registers for interpolation the ceiling heights of the ceiling chain, then the floor heights of the floor
// chain, of the stacked-sector group of the sector's ceiling (which 0) or floor (1); nothing without a group.
void Interp_AddBunchPlanes(int16_t sector, int which);

// With a spawner j (0 or above) creates a sprite of the given tile at j; with j = -1 readies the given map sprite
// in place. Returns the sprite's index (also when the set-up hides or parks it), or -1 when nothing was created.
int Spawn_Sprite(int j, int tileOrSprite);
// From the tile's actor record: the sprite's strength (extra), its action and move words and, when forced or when
// the record has move flags and the sprite's hitag is 0, the hitag. 0 when the tile has no actor record, else 1.
int Spawn_ApplyTileActorDefaults(int sprite, int32_t tile, int force);
