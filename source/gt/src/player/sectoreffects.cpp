// The sector animation list and the offsets that name the values it moves.
#include "sectoreffects.h"

#include "maprecords.h"

SectorAnimationList g_sectorAnims = {};

static_assert(sizeof(Sector) == 40 && sizeof(Wall) == 32 && ANIM_WALLS_OFFSET == MAX_SECTORS * 40);

int32_t Sector_HeightOffset(int32_t sector, int32_t cf)
{
    return sector * 40 + (cf ? 8 : 4);
}

int32_t Sector_WallPointOffset(int32_t wall, int32_t xy)
{
    return ANIM_WALLS_OFFSET + wall * 32 + (xy ? 4 : 0);
}

int32_t *Sector_ValueAtOffset(int32_t offset)
{
    if (offset >= 0 && offset < ANIM_WALLS_OFFSET)
    {
        const int32_t s = offset / 40, field = offset % 40;
        if (s >= sectorCount || (field != 4 && field != 8))
            return nullptr;
        return field == 4 ? &sectorStore[s].ceilingz : &sectorStore[s].floorz;
    }
    if (offset >= ANIM_WALLS_OFFSET && offset < ANIM_WALLS_OFFSET + MAX_WALLS * 32)
    {
        const int32_t w = (offset - ANIM_WALLS_OFFSET) / 32, field = (offset - ANIM_WALLS_OFFSET) % 32;
        if (w >= wallCount || (field != 0 && field != 4))
            return nullptr;
        return field == 0 ? &wallStore[w].x : &wallStore[w].y;
    }
    return nullptr;
}
