// The sector animations: the heights and wall points that doors, lifts and moving walls move toward their goals.
#pragma once

#include <cstdint>

// The values that sector animations move (ceiling and floor heights, wall points), named by their byte offset
// from the first Sector record as if the Wall array followed the 4096 Sectors; stable across processes.
constexpr int32_t MAX_SECTOR_ANIMATIONS = 1024;
constexpr int32_t ANIM_WALLS_OFFSET = 4096 * 40;
struct SectorAnimationList
{
    int32_t count;
    int16_t sector[MAX_SECTOR_ANIMATIONS];
    int32_t goal[MAX_SECTOR_ANIMATIONS];
    int32_t velocity[MAX_SECTOR_ANIMATIONS];
    int32_t valueOffset[MAX_SECTOR_ANIMATIONS];
};
extern SectorAnimationList g_sectorAnims;
// The offset of a sector's ceiling (cf 0) or floor (cf 1) height, or of a wall's x (xy 0) or y (xy 1).
int32_t Sector_HeightOffset(int32_t sector, int32_t cf);
int32_t Sector_WallPointOffset(int32_t wall, int32_t xy);
// The value an offset names inside the live sectors and walls, or null when it names none.
int32_t *Sector_ValueAtOffset(int32_t offset);
