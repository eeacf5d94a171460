// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#include "sectors.h"

#include "changecount.h"
#include "maprecords.h"
#include "stacksector.h"
#include "grpinfo.h"

TorchEffect g_torches;
int32_t g_torchCount = 0;
LightningEffect g_lightnings;
int32_t g_lightningCount = 0;
MinecartSector g_minecarts;
int32_t g_minecartCount = 0;
JailDoorSector g_jailDoors;
int32_t g_jailDoorCount = 0;

// The level set-up scan fills the wall, cycler and torch tables; until it exists they stay empty.
void Sector_CheckPlayerSector(int32_t player)
{
    (void)player;
}

void Sector_AnimateWalls(void) {}

void Sector_UpdateCyclers(void) {}

void Sector_FlickerTorches(void) {}

// Doors, lifts, activators and respawners come with the sector logic; until then nothing operates.
void Sector_OperateWithActivators(int32_t sector, int32_t sprite)
{
    (void)sector;
    (void)sprite;
}

int32_t Sector_IsOperableTag(int32_t lotag)
{
    (void)lotag;
    return 0;
}

int32_t Sector_IsOpeningTag(int32_t lotag)
{
    const int32_t type = lotag & 0xff;
    return (type >= 15 && type <= 19) || type == 26 || (type == 22 && !Game_IsGt());
}

void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player)
{
    (void)wall;
    (void)sector;
    (void)player;
}

void Sector_OperateActivators(int32_t lotag, int32_t player)
{
    (void)lotag;
    (void)player;
}

void Sector_TriggerRespawns(int32_t tag)
{
    (void)tag;
}

// The sector-animation list and the lightning come with the sector operations; until then nothing moves.
void Sector_RunAnimations(void) {}

void Sector_UpdateLightning(void) {}

// Door sounds, the animation list's search, linked effectors and force fields come with the sector operations;
// until then they do nothing and no animation runs.
void Sector_PlayOperateSound(int32_t sector, int32_t sprite)
{
    (void)sector;
    (void)sprite;
}

int32_t Sector_FindAnimation(const int32_t *value)
{
    (void)value;
    return -1;
}

void Sector_StartLinkedEffectors(int32_t effector, int32_t flag)
{
    (void)effector;
    (void)flag;
}

void Sector_ToggleForceFields(int32_t sprite, int32_t lotag)
{
    (void)sprite;
    (void)lotag;
}

void Sector_SetBunchZ(int32_t sector, int32_t cf, int32_t height)
{
    if (sector < 0 || sector >= sectorCount || (cf != 0 && cf != 1))
        return;
    const int group = stackGetSectorGroup(sector, cf);
    if (group < 0 || group >= MAX_STACK_GROUPS)
        return;
    // Both chains of the group take the height, whichever plane chose it; a chain walks at most every sector.
    int steps = 0;
    for (int s = StackGroupChains.head[group][0]; s >= 0 && s < MAX_SECTORS && steps < MAX_SECTORS;
         s = StackGroupChains.next[s][0], steps++)
        sectorTrackedSet(sectorArray[s].ceilingz, height);
    steps = 0;
    for (int s = StackGroupChains.head[group][1]; s >= 0 && s < MAX_SECTORS && steps < MAX_SECTORS;
         s = StackGroupChains.next[s][1], steps++)
        sectorTrackedSet(sectorArray[s].floorz, height);
}
