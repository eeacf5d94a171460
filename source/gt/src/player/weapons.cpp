// Shots from sprites and the distances a shot would travel.
#include "weapons.h"
#include "playerstate.h"
#include "sectorhit.h"

#include "collision.h"
#include "maprecords.h"
#include "tables.h"

#include <cstdlib>

namespace
{

// The ray along the sprite's angle from the height of its eyes.
HitInfo traceAhead(int32_t sprite, int32_t rise)
{
    const Sprite &s = spriteArray[sprite];
    HitInfo hit = {s.x, s.y, s.z, -1, -1, -1};
    WorldPosition start = {s.x, s.y, s.z - rise};
    clipTraceRay(&start, s.sectnum, SineTable[(s.ang + 512) & 2047], SineTable[s.ang & 2047], 0, &hit, 0x1000040);
    return hit;
}

bool validSprite(int32_t sprite)
{
    return sprite >= 0 && sprite < MAX_SPRITES && spriteArray[sprite].sectnum >= 0 &&
           spriteArray[sprite].sectnum < sectorCount;
}

} // namespace

// Projectiles and hitscans come with the weapon logic; until then a shot leaves nothing behind.
void Weapon_Shoot(int32_t sprite, int32_t tile)
{
    (void)sprite;
    (void)tile;
}

int32_t Weapon_SpriteTargetDistance(int32_t sprite, int32_t *hitSprite)
{
    if (hitSprite)
        *hitSprite = -1;
    if (!validSprite(sprite))
        return 0x40000000;
    const HitInfo hit = traceAhead(sprite, 6144);
    if (hit.wall < 0 && hit.sprite < 0)
        return 0x40000000;
    if (hitSprite)
        *hitSprite = hit.sprite;
    const Sprite &s = spriteArray[sprite];
    return std::abs(hit.x - s.x) + std::abs(hit.y - s.y);
}

int32_t Weapon_SpriteFrontDistance(int32_t sprite)
{
    if (!validSprite(sprite))
        return 0;
    const HitInfo hit = traceAhead(sprite, 4096);
    const Sprite &s = spriteArray[sprite];
    return std::abs(hit.x - s.x) + std::abs(hit.y - s.y);
}

// The weapon rules come with firing; until then no weapon animates or fires.
void Weapon_ProcessFiring(int32_t player)
{
    (void)player;
}

void Weapon_HitWallInFront(PlayerState *ps, int32_t wall)
{
    if (!ps || ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES || wall < 0 || wall >= wallCount)
        return;
    const int32_t a = (int32_t)(((int64_t)ps->angle + 32768) >> 16);
    const WorldPosition at = {ps->position[0] + (SineTable[(a + 512) & 2047] >> 9),
                              ps->position[1] + (SineTable[a & 2047] >> 9), ps->position[2]};
    Sector_HitWall(ps->spriteIndex, wall, &at, -1);
}
