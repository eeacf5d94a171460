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
void Sector_AnimateWalls(void) {}

void Sector_UpdateCyclers(void) {}

void Sector_FlickerTorches(void) {}

void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player)
{
    (void)wall;
    (void)sector;
    (void)player;
}

// Switches, keys and force fields come with the switches; until then nothing is a switch and every door opens
// without a key.
int32_t Sector_ActivateSwitch(int32_t player, int32_t index, int32_t kind)
{
    (void)player;
    (void)index;
    (void)kind;
    return 0;
}

int32_t Sector_IsUseTriggerTile(int32_t picnum)
{
    (void)picnum;
    return 0;
}

int32_t Player_HasKeyFor(int32_t player, int32_t sector)
{
    (void)player;
    (void)sector;
    return 1;
}

int32_t Sector_KeyByte(int32_t sector)
{
    (void)sector;
    return 0;
}

void Sector_UpdateLightning(void) {}

// The force-field walls are the animated-wall list's, which the level set-up scan fills; until it exists there
// are none to toggle.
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
    // Only a group that exists: below the number of groups.
    if (group < 0 || group >= stackGroupCount || group >= MAX_STACK_GROUPS)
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

int32_t g_gtSwitchFlag = 0;

// The jail doors and mine carts move with the sector effects; until then they stand.
void Sector_MoveJailDoors(void) {}

void Sector_MoveMinecarts(void) {}
