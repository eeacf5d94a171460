// Aiming: the auto-aim cone search, a player's hitscan aim and spread, and an enemy's hitscan aim.
#include "aim.h"
#include "weaponspriv.h"

#include "actorphysics.h"
#include "tilelabels.h"

#include "collision.h"
#include "tiles.h"

#include <cstdlib>

using namespace weapons;

namespace
{

// Tiles that a player with autoAim 2 fires without a target search.
bool refusedForProjectiles(int32_t tile)
{
    return tile == FREEZEBLAST || tile == FIRELASER || tile == SPIT || tile == COOLEXPLOSION1 || tile == SHRINKER ||
           tile == SHRINKSPARK || tile == SHRINKSPARK + 1 || tile == RPG;
}

} // namespace

int32_t Weapon_FindAimTarget(int32_t sprite, int32_t player, int32_t tile, int32_t zOffset, int32_t flags, int32_t x,
                             int32_t y, int32_t z, int32_t speed, int32_t *zvel, int32_t *angle)
{
    if (!validSprite(sprite))
        return -1;
    const Sprite &me = spriteArray[sprite];
    const bool chicken = isHt() && tile == RPG2;
    const bool isPlayer = me.picnum == APLAYER;
    // A player's sprite overrides the player argument; another shooter borrows the settings of the
    // player passed in.
    const int32_t pn = isPlayer ? playerNumberOf(sprite) : player;
    const PlayerState *ps = pn >= 0 && pn < MAX_PLAYERS ? g_playerState[pn] : nullptr;
    if (!ps)
        return -1;
    // Half the cone's width in units of 2048 to a turn: 48 is about 8.4 degrees to each side, 96
    // about 16.9.
    int32_t r = ps->autoAim == 3 && !chicken ? 96 : 48;
    bool shrinkFilter = false, freezeFilter = false;
    if (isPlayer)
    {
        if (ps->autoAim == 0 && !chicken)
            return -1;
        if (ps->autoAim == 2 && refusedForProjectiles(tile))
            return -1;
        if (!isGt() && ps->currentWeapon >= 0)
        {
            const int32_t id = WeaponIdMap[ps->currentWeapon & 31];
            shrinkFilter = id == 6;
            freezeFilter = id == 9;
        }
    }
    const int32_t a = me.ang;
    const int32_t H = viewUp(*ps);
    const int32_t typeFlags = Game_LiveTypeFlags();
    // The order is a priority: the first list that yields a target ends the search, even if a
    // later list holds a nearer one.
    const int32_t lists[] = {10, 13, 1, 2};
    int32_t best = -1;
    int32_t bestDist = 0x7fffffff;
    for (int32_t list : lists)
    {
        for (int32_t i = spriteLists.statusHead[list]; i >= 0; i = spriteLists.statusNext[i])
        {
            const Sprite &t = spriteArray[i];
            if (t.xsize == 0 || t.extra < 0 || (t.cstat & 0x101) != 0x101 || (t.cstat & 0x8000))
                continue;
            if ((list == 1 || list == 2) && !isEnemyTile(t.picnum))
                continue;
            if (isPlayer && t.picnum == APLAYER && i != sprite)
            {
                if (typeFlags & 0x1000)
                    continue;
                const PlayerState *other = g_playerState[playerNumberOf(i)];
                if ((typeFlags & 0x10000) && other && other->team == ps->team)
                    continue;
            }
            if (shrinkFilter && !(t.picnum >= GREENSLIME && t.picnum <= GREENSLIME + 7) &&
                (t.xsize <= 29 || t.picnum == SHARK))
                continue;
            if (freezeFilter && t.palnum == 1)
                continue;
            const int64_t dx = t.x - me.x, dy = t.y - me.y;
            // Cross products against the two edges of the cone, in 64 bits so that long distances
            // do not overflow. With a = 0, r = 48 and dx = 1000, targets with dy from about -148
            // to 148 pass both tests.
            if ((int64_t)sinA(a - r) * dx > (int64_t)cosA(a - r) * dy)
                continue;
            if ((int64_t)sinA(a + r) * dx < (int64_t)cosA(a + r) * dy)
                continue;
            // The distance along the view direction, not the straight line; the shift removes the
            // 16384 scale of the sine table. Targets 512 or less ahead, or behind, drop out, which
            // also keeps d above zero for the division below.
            const int32_t d = (int32_t)((dx * cosA(a) + dy * sinA(a)) >> 14);
            if (d <= 512 || d >= bestDist)
                continue;
            // The slope in horizon units: a target 4096 lower in the world at d = 1024 gives 40,
            // and passes while H lies between -59 and 139.
            if (isPlayer && std::abs(10 * (t.z - me.z) / d - H) >= 100)
                continue;
            const bool ownZ = !isGt() && (t.picnum == ORGANTIC || t.picnum == ROTATEGUN);
            if (!engineLineOfSight(t.x, t.y, ownZ ? t.z : t.z - 8192, t.sectnum, me.x, me.y, me.z - 8192, me.sectnum))
                continue;
            best = i;
            bestDist = d;
        }
        if (best >= 0)
            break;
    }
    if (best < 0)
        return -1;
    const Sprite &t = spriteArray[best];
    // Smaller z is higher, so subtracting this offset lifts the aim point up the body: a tile 40
    // high at xsize 32 adds 40 * 32 * 2 = 2560.
    int32_t offset = zOffset + ((tileSizes[t.picnum].y * t.xsize) << 1);
    if ((flags & 1) && !isGt() && ((t.picnum >= GREENSLIME && t.picnum <= GREENSLIME + 7) || t.picnum == ROTATEGUN))
        offset += 2048;
    int32_t d = ps->spriteIndex >= 0 ? Actor_SpriteDistance2D(ps->spriteIndex, best) : 0;
    if (d == 0)
        d = 1;
    *zvel = (int32_t)((int64_t)(t.z - z - offset) * speed / d);
    if (!((flags & 2) && t.picnum == RECON))
        *angle = geomVectorAngle(t.x - x, t.y - y);
    return best;
}

// The player must have a live state, and angle must come in set, since it stays the base when no
// target is found.
void Weapon_AimHitscan(int32_t sprite, int32_t player, int32_t tile, WorldPosition *start, int32_t *zvel,
                       int32_t *angle, int32_t precise)
{
    const PlayerState &ps = *g_playerState[player];
    const int32_t R = isGt() && tile == SHOTGUN ? 128 : 32;
    int32_t target =
        Weapon_FindAimTarget(sprite, player, tile, 1280, 1, start->x, start->y, start->z, 256, zvel, angle);
    if (!precise)
    {
        if (target < 0)
            *zvel = viewDown(ps) * 32;
    }
    else
    {
        // The search refuses autoAim 0 for most shots, so a ray along the view decides whether a
        // target is already under the sights.
        if (ps.autoAim == 0)
        {
            *zvel = viewDown(ps) * 32;
            HitInfo hit = {start->x, start->y, start->z, -1, -1, -1};
            WorldPosition from = *start;
            const int16_t sect = ps.spriteIndex >= 0 ? spriteArray[ps.spriteIndex].sectnum : ps.sector;
            // The same slope as viewDown * 32 per 256 forward, scaled by 64 to match the 16384
            // length of the direction.
            clipTraceRay(&from, sect, cosA(*angle), sinA(*angle), viewDown(ps) * 2048, &hit, 0x1000040);
            if (hit.sprite >= 0)
            {
                const int32_t st = spriteArray[hit.sprite].statnum;
                if (st == 1 || st == 2 || st == 10 || st == 13)
                    target = hit.sprite;
            }
        }
        if (target >= 0)
        {
            // A precise shot with a target leaves here without spread, so it applies the start's
            // shift itself.
            start->z -= 512;
            return;
        }
        *zvel = viewDown(ps) * 32;
    }
    // A draw of 40 with R = 32 turns the shot by 16 - 8 = 8.
    int32_t r = rnd();
    *angle += R / 2 - (r % R);
    r = rnd();
    *zvel += 128 - (r & 255);
    start->z -= 512;
}

// Without a usable player sprite, the incoming slope and angle are kept and just scattered.
void Weapon_AimZAtTarget(int32_t sprite, WorldPosition *start, int32_t *zvel, int32_t *angle)
{
    const int32_t p = Actor_NearestPlayer(sprite, nullptr);
    const PlayerState *ps = g_playerState[p];
    // Shifted first, so the slope below is measured from the point the shot leaves.
    start->z -= 1024;
    if (ps && validSprite(ps->spriteIndex))
    {
        int32_t d = Actor_SpriteDistance2D(ps->spriteIndex, sprite);
        if (d == 0)
            d = 1;
        *zvel = (int32_t)((int64_t)(ps->position[2] - start->z) * 256 / d);
        if (spriteArray[sprite].picnum == BOSS1)
        {
            const Sprite &t = spriteArray[ps->spriteIndex];
            *angle = geomVectorAngle(t.x - start->x, t.y - start->y);
        }
    }
    int32_t r = rnd();
    // BOSS1 was turned to the player above and gets twice the spread; the others scatter around
    // the caller's angle. A draw of 100 gives -36 for BOSS1 and -4 for the rest.
    if (spriteArray[sprite].picnum == BOSS1)
        *angle += 64 - (r % 128);
    else
        *angle += 32 - (r % 64);
    r = rnd();
    *zvel += 128 - (r & 255);
}
