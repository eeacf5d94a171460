// Physics helpers of the actors: gravity and the floor and ceiling limits around a sprite.
#include "actorphysics.h"

#include "actordata.h"
#include "actorscript.h"
#include "collision.h"
#include "grpinfo.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tilelabels.h"

namespace
{

// Floors and ceilings open to space pull less, or not at all.
bool isSpaceTile(int16_t tile)
{
    return tile == MOONSKY1 || tile == BIGORBIT1;
}

} // namespace

void Actor_QueryZRange(int sprite, int32_t *ceilingHit, int32_t *floorHit, int32_t wallDistance)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    WorldPosition pos = {s.x, s.y, s.z - 256};
    clipVerticalBounds(&pos, s.sectnum, &a.ceilingZ, ceilingHit, &a.floorZ, floorHit, wallDistance, clipTypeMake(1, 1));
}

void Actor_ApplyGravity(int sprite)
{
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    if (s.sectnum < 0 || s.sectnum >= sectorCount)
        return;
    const Sector &sec = sectorArray[s.sectnum];

    int32_t g = g_gravity;
    if ((sec.floorflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.floorpicnum))
        g = 0;
    else if (sec.lotag == 2 || ((sec.ceilingflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.ceilingpicnum)))
        g = g_gravity / 6;
    if (Game_IsHt() && g == g_gravity)
    {
        if (s.picnum == BIKERB || s.picnum == CHEERB)
            g = g_gravity >> 2;
        else if (s.picnum == BIKERBV2)
            g = g_gravity >> 3;
    }

    if (s.statnum == 1 || s.statnum == 2 || s.statnum == 6 || s.statnum == 10)
    {
        int32_t ceilingHit, floorHit;
        Actor_QueryZRange(sprite, &ceilingHit, &floorHit, 127);
    }
    else
    {
        a.ceilingZ = sec.ceilingz;
        a.floorZ = sec.floorz;
    }

    // A floor that belongs to a stacked-sector group lets the sprite fall through into the level below.
    bool stackedFloor = !(sec.floorflags & SECTOR_STACK_OPAQUE) && stackGetSectorGroup(s.sectnum, 1) >= 0;
    if (!stackedFloor && s.z >= a.floorZ - 256)
    {
        s.z = a.floorZ - 256;
        s.velz = 0;
        return;
    }
    int32_t zvel = s.velz;
    if (sec.lotag == 2)
    {
        if (zvel > 3122)
            zvel = 3144;
        zvel += g;
    }
    else if (zvel >= 6144)
        zvel = 6144;
    else
        zvel += g;
    s.velz = (int16_t)zvel;
    s.z += zvel;
    if (stackedFloor)
    {
        WorldPosition pos = {s.x, s.y, s.z};
        spriteSetPositionZ((int16_t)sprite, &pos);
        return;
    }
    if (s.z >= a.floorZ - 256)
    {
        s.z = a.floorZ - 256;
        s.velz = 0;
    }
}
