// The spawn entry: gives a sprite its game identity, new at a spawner or placed by the map.
#pragma once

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

// With a spawner j (0 or above) creates a sprite of the given tile at j; with j = -1 readies the given map sprite
// in place. Returns the sprite's index (also when the set-up hides or parks it), or -1 when nothing was created.
int Spawn_Sprite(int j, int tileOrSprite);
// From the tile's actor record: the sprite's strength (extra), its action and move words and, when forced or when
// the record has move flags and the sprite's hitag is 0, the hitag. 0 when the tile has no actor record, else 1.
int Spawn_ApplyTileActorDefaults(int sprite, int32_t tile, int force);
