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
// Non-zero when the lotag is a door or lift type.
int32_t Sector_IsOperableTag(int32_t lotag);
// Operates every activator with that lotag (player or -1).
void Sector_OperateActivators(int32_t lotag, int32_t player);
// Non-zero when the lotag (its low byte) is a door type that opens toward a player stuck in it.
int32_t Sector_IsOpeningTag(int32_t lotag);
// GT: one push step of the block beyond the wall, inside the sector, by the player.
void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player);
// Triggers the respawners of that tag.
void Sector_TriggerRespawns(int32_t tag);
// Steps every entry of the sector-animation list (doors, lifts, floors on their way).
void Sector_RunAnimations(void);
// GT: the lightning flashes of a level that has them.
void Sector_UpdateLightning(void);

// The sector's door or lift sound on the sprite (the first MUSICANDSFX of the sector below lotag 1000 chooses it).
void Sector_PlayOperateSound(int32_t sector, int32_t sprite);
// The index of the sector-animation entry that moves the value (a sector height), -1 when none.
int32_t Sector_FindAnimation(const int32_t *value);
// Starts the other effectors of the effector's hitag.
void Sector_StartLinkedEffectors(int32_t effector, int32_t flag);
// Gives the height to every sector of the stacked-sector group of the plane (0 ceiling, 1 floor), when it has one:
// the ceilings of the group's ceiling chain and the floors of its floor chain.
void Sector_SetBunchZ(int32_t sector, int32_t cf, int32_t height);
// Switches the force-field walls of the tag on or off (-1 matches any).
void Sector_ToggleForceFields(int32_t sprite, int32_t lotag);
