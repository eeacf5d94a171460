// What the effector rules share: the frame each effector's tic starts from, small helpers and the rules by group.
#pragma once

#include "actordata.h"
#include "changecount.h"
#include "conscript.h"
#include "gametiles.h"
#include "gamestate.h"
#include "maprecords.h"
#include "playerstate.h"
#include "sectorquery.h"
#include "tables.h"

#include <cstdint>

// One effector's tic: the effector, its sector, its type and group, and the player it cares about.
struct EffectorFrame
{
    int i;
    Sprite &s;
    ActorData &a;
    int sector;
    Sector &sec;
    uint16_t type; // the lotag as an unsigned 16-bit value
    int16_t hitag;
    int32_t player; // the nearest player and the distance to it
    int32_t distance;
};

namespace effector
{

inline int32_t cosOf(int32_t angle)
{
    return SineTable[(angle + 512) & 2047];
}
inline int32_t sinOf(int32_t angle)
{
    return SineTable[angle & 2047];
}
// A step of the speed along the angle.
inline int32_t alongX(int32_t speed, int32_t angle)
{
    return (speed * cosOf(angle)) >> 14;
}
inline int32_t alongY(int32_t speed, int32_t angle)
{
    return (speed * sinOf(angle)) >> 14;
}
inline int32_t sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

// One draw of the gameplay generator; its top byte is the value >> 8.
inline int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

inline bool validSector(int sector)
{
    return sector >= 0 && sector < sectorCount;
}
inline bool validWall(int wall)
{
    return wall >= 0 && wall < wallCount;
}
// A sprite index in use.
inline bool liveSprite(int sprite)
{
    return sprite >= 0 && sprite < MAX_SPRITES && spriteArray[sprite].statnum >= 0 &&
           spriteArray[sprite].statnum < MAX_STATUS;
}

// The sprite at its own position again, so that its sector follows it.
inline void relink(int sprite)
{
    const Sprite &s = spriteArray[sprite];
    const WorldPosition at = {s.x, s.y, s.z};
    spriteSetPosition((int16_t)sprite, &at);
}

// The state of a connected player, walked from player 0 along the list (at most once round).
template <class F> inline void forEachPlayer(F &&f)
{
    int steps = 0;
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
        if (g_playerState[p])
            f(p, *g_playerState[p]);
}

// The sprites of a sector's list, the next link taken before each one is handled.
template <class F> inline void forEachInSector(int sector, F &&f)
{
    if (!validSector(sector))
        return;
    for (int j = spriteLists.sectorHead[sector], next; j >= 0; j = next)
    {
        next = spriteLists.sectorNext[j];
        f(j, spriteArray[j]);
    }
}

// The sprites of a status list, the same way.
template <class F> inline void forEachInStatus(int status, F &&f)
{
    for (int j = spriteLists.statusHead[status], next; j >= 0; j = next)
    {
        next = spriteLists.statusNext[j];
        f(j, spriteArray[j]);
    }
}

// A tile whose own flags make it an enemy.
inline bool enemyTile(int32_t picnum)
{
    return picnum >= 0 && picnum < GAME_TILE_COUNT && (g_tile[picnum].flags & TILEFLAG_ENEMY_MASK) != 0;
}

// A player's sprite, or -1 when its index is outside the table.
inline int playerSprite(const PlayerState &ps)
{
    return ps.spriteIndex >= 0 && ps.spriteIndex < MAX_SPRITES ? ps.spriteIndex : -1;
}

// A q16 angle turned by whole units, kept in one turn.
inline int32_t turnQ16(int32_t angle, int32_t units)
{
    return (int32_t)(((uint32_t)angle + ((uint32_t)units << 16)) & 0x7FFFFFFu);
}

// The player whose number a player sprite's yvel carries.
PlayerState *playerOfSprite(const Sprite &s);

// The door sound of the effector's sector, on the effector.
void doorSound(const EffectorFrame &f);

// One scrap piece thrown from the sprite: seven draws, in the order of the fields they set.
void throwScrap(int sprite);

} // namespace effector

// The rules, by group of types.
void Effector_Rotate(EffectorFrame &f);       // 0
void Effector_Pivot(EffectorFrame &f);        // 1
void Effector_SwingDoor(EffectorFrame &f);    // 11
void Effector_SlideDoor(EffectorFrame &f);    // 15
void Effector_Bridge(EffectorFrame &f);       // 20
void Effector_Conveyor(EffectorFrame &f);     // 24, 34, 156
void Effector_RollPlatform(EffectorFrame &f); // 26

void Effector_BossPlatform(EffectorFrame &f); // 5
void Effector_SubwayEngine(EffectorFrame &f); // 6
void Effector_SubwayCar(EffectorFrame &f);    // 14
void Effector_TwoWayTrain(EffectorFrame &f);  // 30

void Effector_ExplosiveMove(EffectorFrame &f); // 13
void Effector_ReactorPiston(EffectorFrame &f); // 16
void Effector_WarpElevator(EffectorFrame &f);  // 17
void Effector_Incremental(EffectorFrame &f);   // 18
void Effector_CeilingDrop(EffectorFrame &f);   // 19
void Effector_DropPlane(EffectorFrame &f);     // 21
void Effector_TeethDoor(EffectorFrame &f);     // 22
void Effector_Piston(EffectorFrame &f);        // 25
void Effector_Waves(EffectorFrame &f);         // 29
void Effector_FloorRise(EffectorFrame &f);     // 31
void Effector_CeilingRise(EffectorFrame &f);   // 32
void Effector_Crusher(EffectorFrame &f);       // 35

void Effector_Earthquake(EffectorFrame &f);   // 2
void Effector_ShotLight(EffectorFrame &f);    // 3
void Effector_FlickerLight(EffectorFrame &f); // 4
void Effector_DoorLight(EffectorFrame &f);    // 8, 9
void Effector_DoorCloser(EffectorFrame &f);   // 10
void Effector_LightSwitch(EffectorFrame &f);  // 12, 47, 48
void Effector_DemoCamera(EffectorFrame &f);   // 27
void Effector_Lightning(EffectorFrame &f);    // 28
void Effector_QuakeDebris(EffectorFrame &f);  // 33
void Effector_Shooter(EffectorFrame &f);      // 36
void Effector_OtherLights(EffectorFrame &f);  // 49, 50
void Effector_Glass(EffectorFrame &f);        // 128
void Effector_Shower(EffectorFrame &f);       // 130, 131
