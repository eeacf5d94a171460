// Shots and explosions meeting sprites, walls and ceilings: what breaks, what takes the hit.
#include "sectorhit.h"

// Nothing breaks yet: walls, ceilings and props keep their pictures until their rules are in place.

void Sector_HitSprite(int32_t i, int32_t j)
{
    (void)i;
    (void)j;
}

void Sector_HitWall(int32_t sprite, int32_t wall, const WorldPosition *pos, int32_t atwith)
{
    (void)sprite;
    (void)wall;
    (void)pos;
    (void)atwith;
}

void Sector_HitCeiling(int32_t sector)
{
    (void)sector;
}
