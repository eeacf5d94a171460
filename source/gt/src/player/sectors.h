// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#pragma once

#include <cstdint>

// The GT sector effects the level set-up scan collects; each list is emptied and refilled at level entry.
constexpr int32_t MAX_TORCHES = 64;
constexpr int32_t MAX_LIGHTNINGS = 64;
constexpr int32_t MAX_MINECARTS = 16;
constexpr int32_t MAX_JAIL_DOORS = 32;

// Type 0 floor, ceiling and walls; 1 ceiling and walls; 2 floor and walls; 3 walls; 4 ceiling; 5 floor.
struct TorchEffect
{
    int32_t sector[MAX_TORCHES], shade[MAX_TORCHES], type[MAX_TORCHES];
};
struct LightningEffect
{
    int32_t sector[MAX_LIGHTNINGS], shade[MAX_LIGHTNINGS];
};
// Directions move wall points: 10 y + step, 20 x - step, 30 y - step, 40 x + step.
struct MinecartSector
{
    int32_t speed[MAX_MINECARTS], distance[MAX_MINECARTS], remaining[MAX_MINECARTS], direction[MAX_MINECARTS];
    int32_t state[MAX_MINECARTS];       // 1 or 2
    int32_t sector[MAX_MINECARTS];      // whose walls move
    int32_t innerSector[MAX_MINECARTS]; // whose enemies stay centred; -1 none
    int32_t sound[MAX_MINECARTS];
};
struct JailDoorSector
{
    int32_t sound[MAX_JAIL_DOORS], speed[MAX_JAIL_DOORS], distance[MAX_JAIL_DOORS], remaining[MAX_JAIL_DOORS];
    int32_t direction[MAX_JAIL_DOORS];
    int32_t state[MAX_JAIL_DOORS];  // 0 closed, 1 opening, 2 open, 3 closing
    int32_t sector[MAX_JAIL_DOORS]; // whose walls move
    int32_t tag[MAX_JAIL_DOORS];    // the hitag the jail-door operation matches
};

extern TorchEffect g_torches;
extern int32_t g_torchCount;
extern LightningEffect g_lightnings;
extern int32_t g_lightningCount;
extern MinecartSector g_minecarts;
extern int32_t g_minecartCount;
extern JailDoorSector g_jailDoors;
extern int32_t g_jailDoorCount;

void Sector_CheckPlayerSector(int32_t player);
void Sector_AnimateWalls(void);
void Sector_UpdateCyclers(void);
void Sector_FlickerTorches(void);

// Opens or closes the sector as a door or lift, with its activators, for the sprite.
void Sector_OperateWithActivators(int32_t sector, int32_t sprite);
// 1 when the low byte of the lotag is a type the use key operates (9, 15 to 23, 25, 26, 29; GT also 41).
int32_t Sector_IsOperableTag(int32_t lotag);
// Operates every activator with that lotag (player or -1).
void Sector_OperateActivators(int32_t lotag, int32_t player);
// Non-zero when the lotag (its low byte) is a door type that opens toward a player stuck in it.
int32_t Sector_IsOpeningTag(int32_t lotag);
// GT: one push step of the block beyond the wall, inside the sector, by the player.
void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player);
// Triggers the respawners of that tag.
void Sector_TriggerRespawns(int32_t tag);
// Starts the idle master switches of that tag.
void Sector_TriggerMasterSwitches(int32_t tag);
// 1 while a sector of an activator of that tag still moves.
int32_t Sector_IsActivatorBusy(int32_t tag);
// Steps every entry of the sector-animation list (doors, lifts, floors on their way).
void Sector_RunAnimations(void);
// GT: the lightning flashes of a level that has them.
void Sector_UpdateLightning(void);

// Toggles the sector's sound sprite (the first MUSICANDSFX of the sector with lotag 0 to 999) and starts or stops
// its sounds at the sprite (at the sound sprite itself for -1); the opening sound, or -1 without a sound sprite.
int32_t Sector_PlayOperateSound(int32_t sector, int32_t sprite);
// The index of the sector-animation entry that moves the value (a sector height or a wall coordinate), -1 when none.
int32_t Sector_FindAnimation(const int32_t *value);
// Starts the warp elevators linked to the lotag-17 effector in the direction (-1 or +1): 0 when started, 1 when no
// partner qualifies.
int32_t Sector_StartLinkedEffectors(int32_t effector, int32_t direction);
// At level entry: the marked warp elevators give their heights to their partners.
void Sector_AlignLinkedEffectors(void);
// Gives the height to every sector of the stacked-sector group of the plane (0 ceiling, 1 floor), when it has one:
// the ceilings of the group's ceiling chain and the floors of its floor chain.
void Sector_SetBunchZ(int32_t sector, int32_t cf, int32_t height);
// Switches the force-field walls of the tag on or off (-1 matches any).
void Sector_ToggleForceFields(int32_t sprite, int32_t lotag);

// The sector-animation list: values moving toward a goal by a step each tic. A value is named by a tagged
// reference (what it is and the sector or wall it belongs to), never a pointer, so savegames keep it as it is.
constexpr int32_t MAX_SECTOR_ANIMATIONS = 1024;
enum SectorAnimationKind : int16_t
{
    ANIM_CEILING_Z = 0, // index: a sector
    ANIM_FLOOR_Z = 1,   // index: a sector
    ANIM_WALL_X = 2,    // index: a wall
    ANIM_WALL_Y = 3,    // index: a wall
};
struct SectorAnimationRef
{
    int16_t kind;  // SectorAnimationKind
    int16_t index; // the sector or wall
};
static_assert(sizeof(SectorAnimationRef) == 4);
// Entries 0 to count - 1 are live, in no particular order; a value has at most one entry. Emptied at level entry,
// replaced by a savegame load (which checks it with Sector_CheckAnimations).
struct SectorAnimationList
{
    SectorAnimationRef value[MAX_SECTOR_ANIMATIONS];
    int16_t sector[MAX_SECTOR_ANIMATIONS]; // whose operate sound plays when the entry finishes
    int32_t goal[MAX_SECTOR_ANIMATIONS];
    int32_t velocity[MAX_SECTOR_ANIMATIONS]; // per clock unit; four of them make a tic
    int32_t count;
};
extern SectorAnimationList g_animations;

// The value the reference names in the map now, null when it names nothing there.
int32_t *Sector_AnimationValue(SectorAnimationRef ref);
// The reference of a sector height or wall coordinate of the map; kind -1 for any other address.
SectorAnimationRef Sector_AnimationRefOf(const int32_t *value);
// The saved form of a reference: its byte offset from the first sector record, the wall records counted as if
// they followed all 4096 sector records; -1 for a reference that names nothing.
int32_t Sector_AnimationRefToOffset(SectorAnimationRef ref);
// The reference a saved offset names; kind -1 when it names no height or wall coordinate.
SectorAnimationRef Sector_AnimationRefFromOffset(int32_t offset);
// Adds or replaces the entry of the value; its index, or -1 when the list is full or the reference names nothing.
int32_t Sector_SetAnimation(int32_t sector, SectorAnimationRef value, int32_t goal, int32_t speed);
// The same for a value given by its address in the map.
int32_t Sector_SetAnimationAt(int32_t sector, int32_t *value, int32_t goal, int32_t speed);
// The index of the live entry of the reference, -1 when none.
int32_t Sector_FindAnimationRef(SectorAnimationRef value);
// Ends the entry of the value where the value is, without the sound of an arrival; nothing when it has none.
void Sector_StopAnimation(SectorAnimationRef value);
// Empties the list; at level entry.
void Sector_ClearAnimations(void);
// 0 when every live entry names a value and a sector of the loaded map, -1 (and the list emptied) otherwise.
int32_t Sector_CheckAnimations(void);

// Operates the sector by its type (lotag & 0x3fff); the sprite is the operating one or -1.
void Sector_Operate(int32_t sector, int32_t sprite);
// The sector's sound sprite, and its lotag in sound; -1 and sound -1 when it has none.
int32_t Sector_FindSoundSprite(int32_t sector, int32_t *sound);
// 1 when a sprite of the sector is an effector of lotag 13.
int32_t Sector_HasLotag13Effector(int32_t sector);
// Set by the combined door; the next operate sound outside GT is skipped.
extern bool g_operateSoundSkip;

// The filter of the use key's nearest-tag search: accepts every sprite.
int32_t Sector_NearTagFilter(int32_t tile);

struct PlayerState;
// Traces along the player's rounded angle: the wall hit (-1 none) and the 2D distance to the hit point,
// 2147483647 when no wall was hit.
int32_t Player_TraceDistance(const PlayerState *ps, int32_t *wall);
// The switch that a player uses (kind 1: a sprite, 0: a wall); non-zero when it was a switch and acted.
int32_t Sector_ActivateSwitch(int32_t player, int32_t index, int32_t kind);
// 1 when a wall of that picture works as a switch.
int32_t Sector_IsUseTriggerTile(int32_t picnum);
// GT: 1 when the player holds the key the sector needs.
int32_t Player_HasKeyFor(int32_t player, int32_t sector);
// GT: the sector's key byte.
int32_t Sector_KeyByte(int32_t sector);

// Per sprite: set when a player used it (GT cows).
extern uint8_t g_spriteUsedFlags[];
// HT: the next level is chosen for this level already. Reset at level entry. (The first episode's ending being
// due is g_htEndSequence, playerlogic.h.)
extern uint8_t g_levelChangeChosen;
// GT: 0 at level entry, 1 when the level has a sector of lotag 142 or a switch turned it on.
extern int32_t g_gtSwitchFlag;
// GT: one tic of the level's jail doors and of its mine carts.
void Sector_MoveJailDoors(void);
void Sector_MoveMinecarts(void);

// The base frame of a switch picture: MULTISWITCH for its frames +1 to +3 (HT also MULTISWITCH2), T for the
// "on" frame T + 1 of the two-frame switches, any other tile unchanged.
int32_t Sector_SwitchBaseTile(int32_t tile);
// HT: the delayed tile change a timed switch starts (g_htCountdown, g_htDelayedTileSprite) lives with the timers
// that count it down, in playerlogic.h.
// Per sprite: the hits a breakable took (GT's GTTILE3643 walls count them on their neighbour); reset at level
// entry, read and written by the script machine.
extern uint8_t g_spriteHitCounter[];
// Lightning state (GT): the sky and sector flashes and the brightness offset of the sky flash. Level entry and
// savegames own it.
struct LightningState
{
    int32_t skyFlash, skyCounter;
    int32_t sectorFlash, sectorCounter;
    int32_t brightness;
};
extern LightningState g_lightning;
// Plays the sound at the player's sprite.
void Sector_PlaySoundAtPlayer(int32_t sound, int32_t player);
// The cyclers of the tag flip on or off, their sectors showing the cycle's high shade.
void Sector_ToggleCyclers(int32_t tag);
// At level entry: the hit counters, the lightning state, the torches' flicker generator and the HT timed switch
// start over.
void Sector_ResetLevelEffects(void);
