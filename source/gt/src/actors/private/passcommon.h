// What the projectile and fixture passes share: draws, the sine table's angles, index checks and sprite searches.
#pragma once

#include "actordata.h"
#include "changecount.h"
#include "conscript.h"
#include "gamestate.h"
#include "maprecords.h"
#include "playerstate.h"
#include "tables.h"

#include <cstdint>

namespace pass
{

// One draw of the gameplay generator: the new seed >> 16.
static inline int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}
static inline int32_t cosOf(int32_t angle)
{
    return SineTable[(angle + 512) & 2047];
}
static inline int32_t sinOf(int32_t angle)
{
    return SineTable[angle & 2047];
}
static inline bool validSector(int32_t sector)
{
    return sector >= 0 && sector < sectorCount;
}
static inline bool validIndex(int32_t sprite)
{
    return sprite >= 0 && sprite < MAX_SPRITES;
}
// An index of a sprite in use and in a sector.
static inline bool liveSprite(int32_t sprite)
{
    return validIndex(sprite) && spriteArray[sprite].statnum != SPRITE_FREE && validSector(spriteArray[sprite].sectnum);
}
static inline int32_t tileFlags(int32_t tile)
{
    return tile >= 0 && tile < GAME_TILE_COUNT ? g_tile[tile].flags : 0;
}
static inline bool hasActorCode(int32_t tile)
{
    return tile >= 0 && tile < GAME_TILE_COUNT && g_tile[tile].actorCode != 0;
}
// The player record of a slot, null when the slot has none.
static inline PlayerState *playerOf(int32_t p)
{
    return p >= 0 && p < MAX_PLAYERS ? g_playerState[p] : nullptr;
}
// The first connected player (from player 0) whose sprite is in the sector; -1 none.
int32_t firstPlayerInSector(int32_t sector);
// Runs the sprite's script with its nearest player when its tile has actor code.
void runScript(int32_t sprite);
// Places the sprite and sets its previous position to the same point.
void placeSprite(int32_t sprite, int32_t x, int32_t y, int32_t z);

} // namespace pass
