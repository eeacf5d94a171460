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
