// The sector effect lists that run every tic and that savegames keep: the sector animations, GT's jail doors,
// minecarts, torches and lightning.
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

constexpr int32_t MAX_JAIL_DOORS = 32;
struct JailDoorTable
{
    int32_t sound[MAX_JAIL_DOORS], speed[MAX_JAIL_DOORS], distance[MAX_JAIL_DOORS], remaining[MAX_JAIL_DOORS];
    int32_t direction[MAX_JAIL_DOORS], state[MAX_JAIL_DOORS], sector[MAX_JAIL_DOORS], tag[MAX_JAIL_DOORS];
    int32_t count;
};
extern JailDoorTable g_jailDoors;

constexpr int32_t MAX_MINECARTS = 16;
struct MinecartTable
{
    int32_t speed[MAX_MINECARTS], distance[MAX_MINECARTS], remaining[MAX_MINECARTS], direction[MAX_MINECARTS];
    int32_t state[MAX_MINECARTS], sector[MAX_MINECARTS], innerSector[MAX_MINECARTS], sound[MAX_MINECARTS];
    int32_t count;
};
extern MinecartTable g_minecarts;

// The count of the torches is g_torchCount (sectors.h).
constexpr int32_t MAX_TORCHES = 64;
struct TorchTable
{
    int32_t sector[MAX_TORCHES], shade[MAX_TORCHES], type[MAX_TORCHES];
};
extern TorchTable g_torches;

constexpr int32_t MAX_LIGHTNING = 64;
struct LightningTable
{
    int32_t sector[MAX_LIGHTNING], shade[MAX_LIGHTNING];
    int32_t count;
};
extern LightningTable g_lightning;
