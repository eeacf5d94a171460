// The game's record beside every sprite, and the creation and deletion of the sprites the game makes.
#pragma once

#include "maprecords.h"

#include <cstddef>
#include <cstdint>

// The game's own state of one sprite index. The savegame keeps the array whole; the older network layer copies
// bytes 0-43, 56-59 and 64-89 of it.
struct ActorData
{
    // Word 0 the script's counter (a MUSICANDSFX sprite: 1 while its sound plays), 1 the current move, 2 the
    // action counter, 3 the frame within the action, 4 the current action, 5 the current ai of a scripted
    // actor; 5 to 9 free for the tile's own state.
    int32_t scriptWord[10];
    int32_t flags;               // XORed with the tile's GameTileInfo flags
    int32_t prevX, prevY, prevZ; // position at the previous tic, for drawing between tics
    int32_t floorZ, ceilingZ;
    int32_t lastSeenX, lastSeenY; // where the script last saw its target; an effector's sound in the first
    int16_t hitTile;              // tile of what last hit the actor; at creation the spawner's tile
    int16_t hitAngle;
    int16_t hitDamage;  // damage of the pending hit, -1 none
    int16_t hitOwner;   // the sprite that caused the last hit; at creation the spawner
    int16_t moveResult; // hit code of the last clipped move
    int16_t savedPal;   // palette from a RESPAWN spawner; movers keep a value of their own there (the camera its
                        // previous angle)
    int16_t sleepTimer;
    int16_t stayPutSector; // the sector a stay-put enemy may not leave, -1 none
    uint8_t heightRefresh; // countdown of the script's fall step to its next floor and ceiling refresh
    uint8_t pad;
    int16_t playerResetWord; // the view's drawn picture; cleared when a player is reset
};
static_assert(sizeof(ActorData) == 92);
static_assert(offsetof(ActorData, flags) == 40 && offsetof(ActorData, prevX) == 44);
static_assert(offsetof(ActorData, floorZ) == 56 && offsetof(ActorData, lastSeenX) == 64);
static_assert(offsetof(ActorData, hitTile) == 72 && offsetof(ActorData, stayPutSector) == 86);
static_assert(offsetof(ActorData, heightRefresh) == 88 && offsetof(ActorData, playerResetWord) == 90);

extern ActorData g_actor[MAX_SPRITES];
// Per sprite: 1 when a special hit (a truck, a tipped cow) has just marked it, 2 once its script has seen it.
extern uint8_t g_spriteSpecialHit[MAX_SPRITES];

// The map file the sprite dump writes into the current folder.
constexpr const char *ACTOR_DUMP_MAP = "spritedump.map";

// Creates a sprite with its ActorData; returns its index. Asserts a valid sector, tile and status. In GT a
// negative owner creates nothing and returns -1. With every sprite in use the program ends (after the dump).
int Spawn_NewSprite(int16_t sector, int32_t x, int32_t y, int32_t z, int16_t picnum, int8_t shade, uint8_t xrepeat,
                    uint8_t yrepeat, int16_t angle, int16_t xvel, int16_t zvel, int16_t owner, int16_t statnum);
// Removes a sprite, stopping the sound of a playing MUSICANDSFX sprite first.
void A_DeleteSprite(int sprite);
// Prints every sprite by status list and saves the map as ACTOR_DUMP_MAP (never over an existing file).
void Actor_ListAllSprites(void);
