// The script VM's shared pieces: the running actor's records, operand reading, branches and range errors.
#pragma once

#include "convm.h"

#include "actordata.h"
#include "conscript.h"
#include "gamestate.h"
#include "maprecords.h"
#include "playerstate.h"

#include <cstdint>

// The running sprite, its ActorData and the player it refers to (a scratch record when the index names none).
inline Sprite &vmSprite(void)
{
    return *g_vm.spriteRecord;
}
inline ActorData &vmActor(void)
{
    return *(ActorData *)g_vm.actorRecord;
}
inline PlayerState &vmPlayer(void)
{
    return *(PlayerState *)g_vm.playerRecord;
}
// The player's sprite; a scratch sprite when the player has none.
Sprite &ConVM_PlayerSprite(void);
// The sector of the running sprite; a scratch sector when it lies in none.
Sector &ConVM_Sector(void);
bool ConVM_ValidSector(int32_t sector);

// The end of the used code: word indices from 3 up to it hold compiled words.
int32_t ConVM_CodeEnd(void);
// The next operand word (0 past the code, where the run then stops); the pointer moves onto it.
int32_t ConVM_Operand(void);
// After a condition's operands: moves onto the target word and runs the branch the truth selects.
void ConVM_Branch(bool truth);
// Prints "Line %d, %s: invalid <what> %d" for the running command.
void ConVM_RangeError(const char *what, int32_t value);

// One draw of the gameplay generator: the upper 16 bits of the new seed.
inline uint32_t ConVM_Draw(void)
{
    return Game_NextSeed() >> 16;
}

// The 32-bit result of a sum or product that may leave the range, wrapped as the game's 32-bit fields wrap.
inline int32_t ConVM_Wrap(int64_t v)
{
    return (int32_t)(uint32_t)(uint64_t)v;
}

// Tile tests as the game makes them.
int32_t ConVM_TileFlags(int32_t tile);
bool ConVM_IsEnemyTile(int32_t tile);
int32_t ConVM_EffectiveFlags(int32_t sprite);
int16_t ConVM_TileId(int32_t tile);
bool ConVM_ValidTile(int32_t tile);

// Runs the condition or command of the id with the pointer on its opcode word, leaving the pointer on the next
// command; false when the id has none (nothing is read then).
bool ConVM_Condition(int32_t id);
bool ConVM_Command(int32_t id);

// The move step after the script (turns, velocities, the clipped move, shading, sleep).
void ConVM_MoveStep(int32_t sprite);
