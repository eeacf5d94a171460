// Stacked sectors: the ceiling and floor groups of the sectors, the wall links between levels and their lookups.
#pragma once

#include "maprecords.h"

#include <cstdint>

constexpr int32_t MAX_STACK_GROUPS = 256;

// [sector][0 ceiling, 1 floor]: the group 0..255, -1 for none.
extern int16_t StackSectorGroups[MAX_SECTORS][2];
// [wall][0 ceiling, 1 floor]: the wall of the other level that continues this one, -1 for none.
extern int16_t StackWallLinks[MAX_WALLS][2];
// Per group the first sector whose ceiling (0) or floor (1) is in it; per sector the next one; ascending order.
struct StackGroupChainTable
{
    int16_t head[MAX_STACK_GROUPS][2];
    int16_t next[MAX_SECTORS][2];
};
extern StackGroupChainTable StackGroupChains;
// Groups that have a ceiling sector; the map writer picks version 9 when it is above 0.
extern int32_t stackGroupCount;

int stackGetSectorGroup(int sector, int cf);
void stackSetSectorGroup(int sector, int cf, int group);
void stackSetSectorGroups(int sector, int ceilingGroup, int floorGroup);
int stackGetNextWall(int wall, int cf);
void stackSetNextWall(int wall, int cf, int link);
// The sector beyond the linked wall on the other level, or -1.
int stackWallNextSector(int wall, int cf);
// The sector across the ceiling (cf 0) or floor (cf 1) of the sector that holds (x, y), or -1.
int stackFindSectorAcross(int32_t x, int32_t y, int sector, int cf);
// Ceiling and floor heights at (x, y), seen one level through stacked ceilings and floors.
void stackCeilingFloorZAt(int sector, int32_t x, int32_t y, int32_t *ceilz, int32_t *florz);
// 0: groups and links from the records (renumbered); 1: none (older maps); 2: the tables were restored.
void stackRebuildGroups(int mode);
// The record form: the panning byte, lotag or extra while its bit is set, else -1.
int stackReadSectorGroupField(int sector, int cf);
int stackReadWallLinkField(int wall, int cf);
// Repairs the two-sided link of one wall of the sector; the number of candidate walls seen (0 when it was right).
int wallRelink(int16_t wall, int16_t sector);
