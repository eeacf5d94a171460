// What the shooting, aiming, firing and weapon-choice files share: the gameplay draw, horizon rounding, the
// shooter's player and the small tile and wall queries.
#pragma once

#include "playerstate.h"

#include "actorscript.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"

#include "geometry.h"
#include "maprecords.h"
#include "tables.h"

#include <cstdint>

namespace weapons
{

// One gameplay draw.
inline int32_t rnd(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

// A 16.16 value to whole units, halves away from zero.
inline int32_t roundQ16(int64_t v)
{
    return v >= 0 ? (int32_t)((v + 32768) >> 16) : -(int32_t)((-v + 32768) >> 16);
}

// 100 - round(horizon + horizonOffset): how far the view looks down.
inline int32_t viewDown(const PlayerState &ps)
{
    return roundQ16((int64_t)100 * 65536 - ps.horizon - ps.horizonOffset);
}

// round(horizon + horizonOffset) - 100.
inline int32_t viewUp(const PlayerState &ps)
{
    return roundQ16((int64_t)ps.horizon + ps.horizonOffset - (int64_t)100 * 65536);
}

inline int32_t sinA(int32_t a)
{
    return SineTable[a & 2047];
}
inline int32_t cosA(int32_t a)
{
    return SineTable[(a + 512) & 2047];
}

inline bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES && spriteArray[i].statnum < MAX_STATUS && spriteArray[i].sectnum >= 0 &&
           spriteArray[i].sectnum < sectorCount;
}

// The player number a player sprite carries in its y velocity; anything outside 0..15 means player 0.
inline int32_t playerNumberOf(int32_t sprite)
{
    const int32_t p = spriteArray[sprite].vely;
    return p >= 0 && p < MAX_PLAYERS ? p : 0;
}

// The player whose sprite this is (an APLAYER with a live record), else -1.
inline int32_t shooterPlayer(int32_t sprite)
{
    if (!validSprite(sprite) || spriteArray[sprite].picnum != APLAYER)
        return -1;
    const int32_t p = playerNumberOf(sprite);
    return g_playerState[p] ? p : -1;
}

inline int32_t tileStrength(int32_t tile)
{
    ConActorHeader h{};
    return Con_GetActorHeader(tile, &h) ? h.strength : 0;
}

inline bool isEnemyTile(int32_t tile)
{
    return tile >= 0 && tile < GAME_TILE_COUNT && (g_tile[tile].flags & 0x8000020) != 0;
}

inline bool isGt(void)
{
    return Game_IsGt();
}
inline bool isHt(void)
{
    return Game_IsHt();
}
inline bool isTez(void)
{
#if THORNVEL_GL
    return false;
#else
    return !Game_IsGt() && (GameFlags & GAMEBIT_TEZ) != 0;
#endif
}

inline int32_t wallAngle(int32_t wall)
{
    const Wall &w = wallArray[wall];
    const Wall &w2 = wallArray[w.nextpoint];
    return geomVectorAngle(w2.x - w.x, w2.y - w.y);
}

} // namespace weapons
