// What the actor mover's files share: the small helpers and the behaviours of each group.
#pragma once

#include "actordata.h"
#include "changecount.h"
#include "gamestate.h"
#include "maprecords.h"

#include <cstdint>
#include <initializer_list>

struct PlayerState;

namespace actormove
{

// One draw of the gameplay generator: the new seed >> 16.
static inline int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}
static inline bool isOneOf(int16_t id, std::initializer_list<int16_t> ids)
{
    for (int16_t t : ids)
        if (t == id)
            return true;
    return false;
}
// The tile id of the sprite's tile.
int16_t idOf(int i);
// The tile's GameTileInfo flags XOR the sprite's own.
int32_t effectiveFlags(int i);
// No network server and at most one configured player.
bool singlePlayer(void);
// The player record of a player number, null when outside 0 to 15 or not allocated.
PlayerState *playerOf(int32_t p);
// Moves the sprite by xvel along its angle and by its zvel (the actors' clip type); the hit code.
int32_t moveForward(int i);
// Moves the sprite by the vector (the actors' clip type); the hit code.
int32_t moveBy(int i, int32_t x, int32_t y, int32_t z);
// The sprite's sector floor and ceiling heights.
int32_t sectorFloor(int i);
int32_t sectorCeiling(int i);
int16_t sectorLotag(int i);
// The monster toggle of single player on an enemy: true when the sprite's tic ends here.
bool monsterToggle(int i);
// One scrap piece of the sprite (seven draws).
void scrapPiece(int i);
void scrapPieces(int i, int count);
// The sprite's floor, ceiling and its ActorData limits.
static inline ActorData &actor(int i)
{
    return g_actor[i];
}

// The special lists walked before the awake actors.
void moveGtLists(void);
void moveHtLists(void);

// Each behaviour returns true when the sprite's script runs afterwards (the sprite still exists).
bool moveRecon(int i);
bool moveSlime(int i);
bool moveRat(int i);
bool moveOoz(int i);
bool moveForceSphere(int i);
bool moveBomb(int i);
bool moveTripBomb(int i);
bool moveReactor(int i);
bool moveCamera(int i);
bool moveTarget(int i);
bool moveCrashingVehicle(int i);
bool moveRespawnMarker(int i);
bool moveBilliardBall(int i);
bool moveBowling(int i);
bool moveConveyor(int i);
bool moveParkedVehicle(int i);

} // namespace actormove
