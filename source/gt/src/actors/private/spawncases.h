// What the per-tile set-up files of the spawn entry share: the small helpers and the three case tables.
#pragma once

#include "actordata.h"
#include "changecount.h"
#include "gamestate.h"
#include "maprecords.h"

#include <cstdint>
#include <initializer_list>

struct PlayerState;

namespace spawn
{

// The tile's GameTileInfo flags XOR the sprite's own.
int32_t effectiveFlags(int i);
// Size 0 and the loose-sprite list.
void removeFromPlay(int i);
// One draw of the gameplay generator: the new seed >> 16.
static inline int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}
// No network server and one configured player.
static inline bool singlePlayer(void)
{
    return !Game_IsNetworkGame();
}
// A 16.16 value rounded to the nearest whole unit, halves away from zero.
static inline int32_t roundFix16(int32_t v)
{
    return v >= 0 ? (int32_t)(((int64_t)v + 0x8000) >> 16) : -(int32_t)(((int64_t) - (int64_t)v + 0x8000) >> 16);
}
// The local player's level total of enemies grows by one.
void countEnemy(void);
// The player whose index a spawner keeps in its yvel: 0 when outside 0 to 15 (null until allocated).
PlayerState *playerOfSpawner(int j);
void setSize(int i, int x, int y);
// Moves the sprite once by its own xvel along its angle and by the given z (the clip type of actors).
void moveOnce(int i, int32_t zvel);

static inline bool isOneOf(int16_t id, std::initializer_list<int16_t> ids)
{
    for (int16_t t : ids)
        if (t == id)
            return true;
    return false;
}
// The width of the sprite's tile in pixels.
int32_t tileWidth(const Sprite &s);

// The set-up without a case of its own.
int defaultSetup(int j, int i);

// The cases of one family; each returns true when the tile is one of its own in the running game.
bool setupActorTile(int j, int i, int16_t id);
bool setupEffector(int j, int i);
bool setupMarkerTile(int j, int i, int16_t id);

} // namespace spawn
