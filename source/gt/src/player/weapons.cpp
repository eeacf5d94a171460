// Shots from sprites: the start point, hitscan sparks, melee hits, projectiles, planted and thrown objects, and
// the distances a shot would travel.
#include "weapons.h"
#include "aim.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectorhit.h"
#include "weaponspriv.h"
#include "sectors.h"

#include "concompile.h"
#include "settings.h"

#include "actordata.h"
#include "actorphysics.h"
#include "spawn.h"
#include "tilelabels.h"

#include "sounds.h"
#include "spritesound.h"

#include "changecount.h"
#include "collision.h"
#include "sectorquery.h"
#include "tiles.h"

#include <cstdlib>

using namespace weapons;

int32_t g_muzzleFlashDeadline = 0;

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

// A lotag-13 effector stands in the sector.
bool hasLotag13Effector(int32_t sector)
{
    for (int32_t i = spriteLists.sectorHead[sector]; i >= 0; i = spriteLists.sectorNext[i])
        if (spriteArray[i].statnum == 3 && spriteArray[i].lotag == 13)
            return true;
    return false;
}

int32_t spawnAt(int32_t from, int32_t tile)
{
    return validSprite(from) ? Spawn_Sprite(from, tile) : -1;
}

// The sprite the shot meets for the game (with the bottom-swapped rule for walls): the wall that takes the hit.
int32_t wallTakingHit(int32_t wall, int32_t hitZ)
{
    const Wall &w = wallArray[wall];
    if ((w.cstat & 2) && w.backsector >= 0 && w.backwall >= 0 && hitZ >= sectorArray[w.backsector].floorz)
        return w.backwall;
    return wall;
}

bool teamHit(int32_t shooterPlayerNo, int32_t targetSprite)
{
    if (g_settings.friendlyFire == 1)
        return true;
    const int32_t flags = Game_LiveTypeFlags();
    if ((flags & 0x1000) || !(flags & 0x10000))
        return false;
    const PlayerState *a = g_playerState[shooterPlayerNo];
    const PlayerState *b = g_playerState[playerNumberOf(targetSprite)];
    return a && b && a->team != b->team;
}

void brighten(int32_t i)
{
    if (spriteArray[i].extra >= 0)
        spriteTrackedSet(spriteArray[i].shade, (int8_t)-96);
}

struct ShotStart
{
    WorldPosition at;
    int32_t angle;
    int32_t player; // -1 for other shooters
};

ShotStart shotStart(int32_t i)
{
    const Sprite &s = spriteArray[i];
    ShotStart st{{s.x, s.y, s.z}, s.ang, shooterPlayer(i)};
    if (st.player >= 0)
    {
        PlayerState &ps = *g_playerState[st.player];
        st.at = {ps.position[0], ps.position[1], ps.position[2] + ps.viewBob + 1024};
        st.angle = roundQ16(ps.angle);
        if (!isHt())
            ps.idleTimer = 777;
        return st;
    }
    const int32_t pic = s.picnum;
    const int32_t h = pic >= 0 && pic < TILE_COUNT ? tileSizes[pic].y : 0;
    st.at.z = s.z - ((s.ysize * h) << 1) + 1024;
    const bool rotategun = !isGt() && pic == ROTATEGUN;
    if (!rotategun)
        st.at.z -= 1792;
    if (isEnemyTile(pic) && (isGt() || (pic != COMMANDER && !rotategun)))
    {
        st.at.x += sinA(st.angle + 1120) >> 7;
        st.at.y += sinA(st.angle + 608) >> 7;
    }
    return st;
}

// The 2D distance to the sprite, 1 for none.
int32_t distOrOne(int32_t a, int32_t b)
{
    const int32_t d = Actor_SpriteDistance2D(a, b);
    return d == 0 ? 1 : d;
}

int32_t hitscan(int32_t i, int32_t tile, ShotStart st)
{
    const int32_t id = GameTiles_IdOf(tile);
    int32_t zvel = 0;
    if (st.player >= 0)
        Weapon_AimHitscan(i, st.player, tile, &st.at, &zvel, &st.angle, id == TILEID_SHOTSPARK1);
    else
        Weapon_AimZAtTarget(i, &st.at, &zvel, &st.angle);

    HitInfo hit{};
    if (Weapon_HitscanThroughWater(i, 0x101, &st.at, zvel, st.angle, &hit))
        return -1;

    if (!isGt())
    {
        const int32_t r = rnd();
        if ((r & 15) == 0 && sectorArray[hit.sector].lotag == 2 &&
            std::abs(hit.x - st.at.x) + std::abs(hit.y - st.at.y) > 3083)
        {
            const int32_t steps = 9 - (g_numPlayers >> 1);
            const int32_t owner = g_playerState[0] ? g_playerState[0]->spriteIndex : -1;
            for (int32_t k = 1; k < steps && steps > 0; k++)
            {
                const int32_t x = st.at.x + (int32_t)((int64_t)(hit.x - st.at.x) * k / steps);
                const int32_t y = st.at.y + (int32_t)((int64_t)(hit.y - st.at.y) * k / steps);
                const int32_t z = st.at.z + (int32_t)((int64_t)(hit.z - st.at.z) * k / steps);
                int16_t sect = hit.sector;
                sectorFindForPoint(x, y, &sect);
                if (sect >= 0)
                    Spawn_NewSprite(sect, x, y, z, (int16_t)WATERBUBBLE, -32, 4, 4, (int16_t)st.angle, 0, 0,
                                    (int16_t)owner, 5);
            }
        }
    }
    else if (id == TILEID_SHOTGUN && sectorArray[hit.sector].lotag == 1)
    {
        const int32_t r = rnd();
        if (r & 1)
            return -1;
    }

    const int32_t rep = st.player >= 0 ? 10 : 24;
    const int32_t k = Spawn_NewSprite(hit.sector, hit.x, hit.y, hit.z, (int16_t)SHOTSPARK1, -15, (uint8_t)rep,
                                      (uint8_t)rep, (int16_t)st.angle, 0, 0, (int16_t)i, 4);
    if (k < 0)
        return -1;
    int32_t extra = tileStrength(tile);
    if (st.player >= 0)
    {
        const int32_t r = rnd();
        extra += r % 6;
    }
    spriteTrackedSet(spriteArray[k].extra, (int16_t)extra);

    if (st.player < 0)
    {
        if (hit.sprite >= 0)
        {
            Sector_HitSprite(hit.sprite, k);
            if (spriteArray[hit.sprite].picnum == APLAYER)
            {
                spriteTrackedSet(spriteArray[k].xsize, (uint8_t)0);
                spawnAt(k, SMALLSMOKE);
            }
        }
    }
    else if (hit.wall < 0 && hit.sprite < 0)
    {
        if (zvel < 0)
        {
            if (sectorArray[hit.sector].ceilingflags & 1)
            {
                spriteTrackedSet(spriteArray[k].xsize, (uint8_t)0);
                return -1;
            }
            Sector_HitCeiling(hit.sector);
        }
        if (!(isGt() && sectorArray[hit.sector].lotag == 1))
            spawnAt(k, SMALLSMOKE);
    }
    else if (hit.sprite >= 0)
    {
        if (isGt() && spriteArray[hit.sprite].picnum == TORNADO)
            return -1;
        Sector_HitSprite(hit.sprite, k);
        if (spriteArray[hit.sprite].picnum == APLAYER && teamHit(st.player, hit.sprite))
        {
            const int32_t l = spawnAt(k, JIBS6);
            spriteTrackedSet(spriteArray[k].xsize, (uint8_t)0);
            if (l >= 0)
            {
                Sprite &j = spriteArray[l];
                spriteTrackedAddInt(&j.z, 1024);
                spriteTrackedSet(j.velx, (int16_t)16);
                spriteTrackedSet(j.xsize, (uint8_t)24);
                spriteTrackedSet(j.ysize, (uint8_t)24);
                const int32_t r = rnd();
                spriteTrackedSet(j.ang, (int16_t)((j.ang + 64 - (r & 127)) & 2047));
            }
        }
        else
            spawnAt(k, SMALLSMOKE);
        if (Weapon_IsShootableSwitch(spriteArray[hit.sprite].picnum))
        {
            Sector_TryActivateSwitch(st.player, hit.sprite, 1);
            return -1;
        }
    }
    else
    {
        spawnAt(k, SMALLSMOKE);
        const Wall &w = wallArray[hit.wall];
        if (!(Sector_IsUseTriggerTile(w.picnum) || (isGt() && Sector_IsSwitchTile(w.picnum))))
        {
            if (Weapon_IsShootableSwitch(w.picnum))
            {
                Sector_TryActivateSwitch(st.player, hit.wall, 0);
                return -1;
            }
            const bool otherSideQuiet = w.backwall < 0 || wallArray[w.backwall].hitag == 0;
            const bool nextQuiet =
                w.backsector < 0 || (sectorArray[w.backsector].lotag == 0 && !hasLotag13Effector(w.backsector));
            if (w.hitag == 0 && otherSideQuiet && sectorArray[hit.sector].lotag == 0 && w.maskpicnum != BIGFORCE &&
                !(w.cstat & 0x10) && nextQuiet)
            {
                const int32_t r = rnd();
                const int32_t reach = 11 + (r & 7);
                bool near = false;
                for (int32_t l = spriteLists.statusHead[5]; l >= 0 && !near; l = spriteLists.statusNext[l])
                    if (spriteArray[l].picnum == BULLETHOLE && Actor_SpriteDistance3D(l, k) < reach)
                        near = true;
                if (!near)
                {
                    const int32_t l = spawnAt(k, BULLETHOLE);
                    if (l >= 0)
                    {
                        spriteTrackedSet(spriteArray[l].velx, (int16_t)-1);
                        spriteTrackedSet(spriteArray[l].ang, (int16_t)((wallAngle(hit.wall) + 512) & 2047));
                        Actor_CanMoveForward(l, 0x10001);
                    }
                }
            }
        }
        const WorldPosition at = {hit.x, hit.y, hit.z};
        Sector_HitWall(k, wallTakingHit(hit.wall, hit.z), &at, SHOTSPARK1);
    }

    const int32_t r = rnd();
    if ((r & 255) < (isGt() ? 10 : 4))
        S_PlaySpriteSound(PISTOL_RICOCHET, k);
    return -1;
}

int32_t growSpark(int32_t i, int32_t tile, ShotStart st)
{
    int32_t zvel = 0;
    if (st.player >= 0)
        Weapon_AimHitscan(i, st.player, tile, &st.at, &zvel, &st.angle, 1);
    else
        Weapon_AimZAtTarget(i, &st.at, &zvel, &st.angle);
    HitInfo hit{};
    if (Weapon_HitscanThroughWater(i, 0x101, &st.at, zvel, st.angle, &hit))
        return -1;
    const int32_t k = Spawn_NewSprite(hit.sector, hit.x, hit.y, hit.z, (int16_t)GROWSPARK, -16, 1, 1, (int16_t)st.angle,
                                      0, 0, (int16_t)i, 1);
    if (k < 0)
        return -1;
    spriteTrackedSet(spriteArray[k].palnum, (uint8_t)2);
    spriteTrackedOrShort(&spriteArray[k].cstat, 0x82);
    if (hit.wall < 0 && hit.sprite < 0)
    {
        if (zvel < 0 && !(sectorArray[hit.sector].ceilingflags & 1))
            Sector_HitCeiling(hit.sector);
    }
    else if (hit.sprite >= 0)
        Sector_HitSprite(hit.sprite, k);
    else if (wallArray[hit.wall].picnum != ACCESSSWITCH && wallArray[hit.wall].picnum != ACCESSSWITCH2)
    {
        const WorldPosition at = {hit.x, hit.y, hit.z};
        Sector_HitWall(k, hit.wall, &at, GROWSPARK);
    }
    return -1;
}

// A kick, a blade or the trace of a blood splat; zvel and angle already set for splats (splat true).
int32_t melee(int32_t i, int32_t tile, ShotStart st, bool splat, int32_t zvel)
{
    const bool blade = isHt() && GameTiles_IdOf(tile) == TILEID_SLINGBLADE;
    if (!splat)
    {
        if (st.player >= 0)
        {
            const PlayerState &ps = *g_playerState[st.player];
            zvel = viewDown(ps) * 32;
            st.at.z = ps.position[2] + 1536;
            st.angle += 15;
        }
        else
        {
            const int32_t p = Actor_NearestPlayer(i, nullptr);
            const PlayerState *ps = g_playerState[p];
            if (!ps || !validSprite(ps->spriteIndex))
                return -1;
            const Sprite &t = spriteArray[ps->spriteIndex];
            st.angle = geomVectorAngle(t.x - st.at.x, t.y - st.at.y);
            zvel = (int32_t)((int64_t)(t.z - st.at.z) * 256 / (Actor_SpriteDistance2D(ps->spriteIndex, i) + 1));
        }
    }
    HitInfo hit{};
    if (Weapon_HitscanThroughWater(i, 0x101, &st.at, zvel, st.angle, &hit))
        return -1;
    if (std::abs(hit.x - st.at.x) + std::abs(hit.y - st.at.y) >= 1024)
        return -1;
    if (splat)
    {
        if (hit.wall < 0 || Actor_ApproxDistance2D(hit.x - st.at.x, hit.y - st.at.y) >= 1024 ||
            sectorArray[hit.sector].lotag != 0)
            return -1;
        const Wall &w = wallArray[hit.wall];
        if (w.maskpicnum == BIGFORCE || (w.cstat & 0x10) || w.hitag != 0)
            return -1;
        if (w.backwall >= 0 && wallArray[w.backwall].hitag != 0)
            return -1;
        if (w.backsector >= 0 && (sectorArray[w.backsector].lotag != 0 || hasLotag13Effector(w.backsector) ||
                                          sectorArray[w.backsector].floorz <= sectorArray[hit.sector].floorz - 4096
                                      ? false
                                      : true))
            return -1;
        const int32_t l = spawnAt(i, tile);
        if (l < 0)
            return -1;
        Sprite &b = spriteArray[l];
        spriteTrackedSet(b.x, hit.x);
        spriteTrackedSet(b.y, hit.y);
        spriteTrackedSet(b.z, hit.z);
        spriteTrackedSet(b.velx, (int16_t)-12);
        spriteTrackedSet(b.ang, (int16_t)((wallAngle(hit.wall) + 512) & 2047));
        const int32_t r = rnd();
        if (r & 4)
            spriteTrackedOrShort(&b.cstat, 4);
        Actor_CanMoveForward(l, 0x10001);
        spriteChangeSector(l, hit.sector);
        const int32_t pic = spriteArray[i].picnum;
        if (pic == OOZFILTER || (!isGt() && pic == NEWBEAST))
            spriteTrackedSet(b.palnum, (uint8_t)6);
        return -1;
    }
    if (st.player >= 0 && hit.wall < 0 && hit.sprite < 0 && sectorArray[hit.sector].lotag == 1 && hit.z > 0)
    {
        const PlayerState &ps = *g_playerState[st.player];
        const int32_t l = spawnAt(ps.spriteIndex, WATERSPLASH2);
        if (l >= 0)
        {
            Sprite &w = spriteArray[l];
            spriteTrackedSet(w.x, hit.x);
            spriteTrackedSet(w.y, hit.y);
            spriteTrackedSet(w.ang, (int16_t)roundQ16(ps.angle));
            spriteTrackedSet(w.velx, (int16_t)32);
            Actor_CanMoveForward(l, isGt() ? 0 : 0x10001);
            spriteTrackedSet(w.velx, (int16_t)0);
        }
        return -1;
    }
    const int32_t k = Spawn_NewSprite(hit.sector, hit.x, hit.y, hit.z, (int16_t)(blade ? SLINGBLADE : KNEE), -15, 0, 0,
                                      (int16_t)st.angle, 32, 0, (int16_t)i, 4);
    if (k < 0)
        return -1;
    if (blade)
        spriteTrackedAddShort(&spriteArray[k].extra, 50);
    else
    {
        const int32_t r = rnd();
        spriteTrackedAddShort(&spriteArray[k].extra, r & 7);
    }
    if (st.player >= 0)
    {
        const PlayerState &ps = *g_playerState[st.player];
        const int32_t l = spawnAt(k, SMALLSMOKE);
        if (l >= 0)
            spriteTrackedSubInt(&spriteArray[l].z, 2048);
        S_PlaySpriteSound(blade ? 260 : KICK_HIT, ps.spriteIndex);
        if (ps.inventoryAmount[0] > 0 && ps.inventoryAmount[0] < 400)
            spriteTrackedAddShort(&spriteArray[k].extra, ps.maxHealth >> 2);
    }
    if (hit.sprite >= 0 && spriteArray[hit.sprite].picnum != ACCESSSWITCH &&
        spriteArray[hit.sprite].picnum != ACCESSSWITCH2)
    {
        Sector_HitSprite(hit.sprite, k);
        if (st.player >= 0)
            Sector_TryActivateSwitch(st.player, hit.sprite, 1);
    }
    else if (hit.wall >= 0)
    {
        const int32_t wall = wallTakingHit(hit.wall, hit.z);
        if (wallArray[wall].picnum != ACCESSSWITCH && wallArray[wall].picnum != ACCESSSWITCH2)
        {
            const WorldPosition at = {hit.x, hit.y, hit.z};
            Sector_HitWall(k, wall, &at, tile);
            if (st.player >= 0)
                Sector_TryActivateSwitch(st.player, wall, 0);
        }
    }
    return -1;
}

// The z velocity an enemy's projectile needs to reach the nearest player at the given speed.
int32_t enemyZVel(int32_t i, const ShotStart &st, int32_t speed, int32_t *angle)
{
    const int32_t p = Actor_NearestPlayer(i, nullptr);
    const PlayerState *ps = g_playerState[p];
    if (!ps || !validSprite(ps->spriteIndex))
        return 0;
    const Sprite &t = spriteArray[ps->spriteIndex];
    if (angle)
        *angle = geomVectorAngle(t.x - st.at.x, t.y - st.at.y);
    return (int32_t)((int64_t)speed * (ps->previousPosition[2] - st.at.z) / distOrOne(ps->spriteIndex, i));
}

int32_t projectile(int32_t i, int32_t tile, ShotStart st)
{
    const int32_t id = GameTiles_IdOf(tile);
    if (id == TILEID_FREEZEBLAST)
        st.at.z += 768;
    if (!isGt() && id == TILEID_SHRINKSPARK)
        return -1;
    if (!isHt() && (id == TILEID_RPG2 || id == TILEID_GTTILE1790))
        return -1;
    int32_t speed = 644, zvel = 0, target = -1;
    if (st.player >= 0)
    {
        PlayerState &ps = *g_playerState[st.player];
        target = Weapon_FindAimTarget(i, st.player, tile, 2048, 2, st.at.x, st.at.y, st.at.z, speed, &zvel, &st.angle);
        if (target < 0)
            zvel = viewDown(ps) * 81;
        if (id == TILEID_RPG)
            S_PlaySpriteSound(RPG_SHOOT, i);
        else if (id == TILEID_RPG2)
            S_PlaySpriteSound(244, i);
        else if (id == TILEID_GTTILE1790)
        {
            S_PlaySpriteSound(94, i);
            zvel = -2560;
            speed = 1288;
        }
        if (id == TILEID_RPG2 && target >= 0 &&
            (spriteArray[target].picnum == HEN || spriteArray[target].picnum == HENSTAYPUT))
            target = ps.spriteIndex;
    }
    else
    {
        const int32_t pic = spriteArray[i].picnum;
        if (pic == BOSS3)
            st.at.z -= 8192;
        else if (pic == BOSS2)
        {
            st.at.z += 6144;
            speed = 772;
        }
        zvel = enemyZVel(i, st, speed, &st.angle);
        if (spriteArray[i].hitag & 0x40)
        {
            const int32_t r = rnd();
            st.angle += (r & 31) - 16;
        }
    }
    brighten(i);
    int32_t x = st.at.x + (cosA(st.angle + 348) / 448);
    int32_t y = st.at.y + (sinA(st.angle + 348) / 448);
    const PlayerState *ps = st.player >= 0 ? g_playerState[st.player] : nullptr;
    const bool devastator = ps && ps->currentWeapon >= 0 && WeaponIdMap[ps->currentWeapon & 31] == 7;
    const int32_t k = Spawn_NewSprite((int16_t)spriteArray[i].sectnum, x, y, st.at.z - 256, (int16_t)tile, 0, 14, 14,
                                      (int16_t)(st.angle & 2047), (int16_t)speed, (int16_t)zvel, (int16_t)i, 4);
    if (k < 0)
        return -1;
    Sprite &s = spriteArray[k];
    if (!isHt())
    {
        const int32_t r = rnd();
        spriteTrackedAddShort(&s.extra, r & 7);
    }
    if (id == TILEID_FREEZEBLAST)
    {
        spriteTrackedSet(s.vely, (int16_t)g_freezeBounces);
        spriteTrackedSet(s.xsize, (uint8_t)(s.xsize >> 1));
        spriteTrackedSet(s.ysize, (uint8_t)(s.ysize >> 1));
        spriteTrackedSubShort(&s.velz, 32);
    }
    if (ps)
    {
        spriteTrackedSet(s.vely, (int16_t)(target >= 0 ? target : -1));
        if (id == TILEID_FREEZEBLAST)
            spriteTrackedSet(s.vely, (int16_t)g_freezeBounces);
        if (devastator)
        {
            spriteTrackedSet(s.extra, (int16_t)(s.extra >> 2));
            int32_t r = rnd();
            spriteTrackedSet(s.ang, (int16_t)((s.ang + 16 - (r & 31)) & 2047));
            r = rnd();
            spriteTrackedAddShort(&s.velz, 256 - (r & 511));
            const int32_t side = ps->bombHoldDelay ? 512 : -512;
            spriteTrackedAddInt(&s.x, sinA(s.ang + side + 512) / 644);
            spriteTrackedAddInt(&s.y, sinA(s.ang + side) / 644);
        }
    }
    spriteTrackedSet(s.cstat, (uint16_t)128);
    const bool rocket = id == TILEID_RPG || id == TILEID_RPG2 || id == TILEID_GTTILE1790;
    spriteTrackedSet(s.clipdist, (uint8_t)(rocket ? 4 : 40));
    return k;
}

int32_t spitOrLaser(int32_t i, int32_t tile, ShotStart st)
{
    const int32_t id = GameTiles_IdOf(tile);
    const int32_t pic = spriteArray[i].picnum;
    int32_t speed = 840;
    if (!isGt() && id == TILEID_COOLEXPLOSION1)
    {
        st.at.z -= 512;
        speed = pic == BOSS2 ? 644 : 348;
    }
    else if (!isGt() && id == TILEID_SPIT)
        speed = 292;
    else if (isGt() && id == TILEID_SPIT)
        speed = isHt() && pic == MAMA ? 600 : 400;
    else
    {
        st.at.z -= 512;
        if (isGt() && pic == HULK)
        {
            st.at.x += sinA(st.angle + 768) >> 6;
            st.at.y += sinA(st.angle + 256) >> 6;
            st.at.z += 2560;
        }
        else if (isGt() && pic == VIXEN)
            st.at.z -= 3584;
    }
    int32_t zvel = 0;
    if (st.player >= 0)
    {
        const PlayerState &ps = *g_playerState[st.player];
        if (Weapon_FindAimTarget(i, st.player, tile, -3072, 0, st.at.x, st.at.y, st.at.z, speed, &zvel, &st.angle) < 0)
            zvel = viewDown(ps) * 98;
        if (isGt() && id == TILEID_SPIT)
        {
            st.at.x += sinA(st.angle + 672) >> 7;
            st.at.y += sinA(st.angle + 160) >> 7;
        }
    }
    else
    {
        zvel = enemyZVel(i, st, speed, &st.angle);
        if (isGt() && pic == HULK)
        {
            const int32_t r = rnd();
            st.angle -= r & 31;
        }
        else if (isGt() && pic == VIXEN)
        {
            const int32_t r = rnd();
            st.angle -= r & 16;
        }
        else if (!(isGt() && pic == UFOBEAM))
        {
            const int32_t r = rnd();
            st.angle += 16 - (r & 31);
        }
    }
    if (id == TILEID_SPIT)
        st.at.z -= isHt() && pic == MAMA ? 5120 : 2560;
    brighten(i);
    int32_t rep = 18;
    if (st.player >= 0)
        rep = 7;
    else if (isGt() && id == TILEID_COOLEXPLOSION1)
        rep = 8;
    if (isGt() && id == TILEID_FIRELASER)
        rep = 8;
    const int8_t shade = !isGt() && id == TILEID_COOLEXPLOSION1 ? 0 : -127;
    const int32_t k =
        Spawn_NewSprite((int16_t)spriteArray[i].sectnum, st.at.x, st.at.y, st.at.z, (int16_t)tile, shade, (uint8_t)rep,
                        (uint8_t)rep, (int16_t)(st.angle & 2047), (int16_t)speed, (int16_t)zvel, (int16_t)i, 4);
    if (k < 0)
        return -1;
    Sprite &s = spriteArray[k];
    const int32_t r = rnd();
    spriteTrackedAddShort(&s.extra, r & 7);
    spriteTrackedSet(s.cstat, (uint16_t)128);
    spriteTrackedSet(s.clipdist, (uint8_t)4);
    if (!isGt() && id == TILEID_COOLEXPLOSION1 && pic == BOSS2)
    {
        const int16_t v = s.velx;
        spriteTrackedSet(s.velx, (int16_t)1024);
        Actor_CanMoveForward(k, 0x10001);
        spriteTrackedSet(s.velx, v);
        const int32_t r2 = rnd();
        spriteTrackedSet(s.ang, (int16_t)((s.ang + 128 - (r2 & 255)) & 2047));
    }
    return k;
}

int32_t shrinker(int32_t i, int32_t tile, ShotStart st)
{
    int32_t zvel = 0;
    if (st.player >= 0)
    {
        const PlayerState &ps = *g_playerState[st.player];
        if (isTez() ||
            Weapon_FindAimTarget(i, st.player, tile, 1024, 0, st.at.x, st.at.y, st.at.z, 768, &zvel, &st.angle) < 0)
            zvel = viewDown(ps) * 98;
    }
    else if (spriteArray[i].statnum != 3)
    {
        const int32_t p = Actor_NearestPlayer(i, nullptr);
        const PlayerState *ps = g_playerState[p];
        if (ps && validSprite(ps->spriteIndex))
            zvel = (int32_t)((int64_t)(ps->previousPosition[2] - st.at.z) * 512 / distOrOne(ps->spriteIndex, i));
    }
    brighten(i);
    const int32_t k = Spawn_NewSprite((int16_t)spriteArray[i].sectnum, st.at.x + (sinA(st.angle + 1024) >> 12),
                                      st.at.y + (sinA(st.angle + 512) >> 12), st.at.z + 512, (int16_t)SHRINKSPARK, -16,
                                      28, 28, (int16_t)(st.angle & 2047), 768, (int16_t)zvel, (int16_t)i, 4);
    if (k < 0)
        return -1;
    spriteTrackedSet(spriteArray[k].cstat, (uint16_t)128);
    spriteTrackedSet(spriteArray[k].clipdist, (uint8_t)32);
    return k;
}

int32_t plantTripBomb(int32_t i, ShotStart st)
{
    int32_t zvel = 0;
    if (st.player >= 0)
    {
        const PlayerState &ps = *g_playerState[st.player];
        st.at.z -= ps.viewBob;
        zvel = viewDown(ps) * 32;
    }
    HitInfo hit{};
    if (Weapon_HitscanThroughWater(i, 0x101, &st.at, zvel, st.angle, &hit))
        return -1;
    if (hit.wall < 0 || hit.sprite >= 0)
        return -1;
    const int64_t dx = hit.x - st.at.x, dy = hit.y - st.at.y;
    if (dx * dx + dy * dy >= 84099)
        return -1;
    const Wall &w = wallArray[hit.wall];
    if (sectorArray[hit.sector].lotag > 2 || (w.backsector >= 0 && sectorArray[w.backsector].lotag > 2))
        return -1;
    const int32_t k = Spawn_NewSprite(hit.sector, hit.x, hit.y, hit.z, (int16_t)TRIPBOMB, -16, 4, 5,
                                      (int16_t)(st.angle & 2047), 0, 0, (int16_t)i, 6);
    if (k < 0)
        return -1;
    Sprite &s = spriteArray[k];
    spriteTrackedSet(s.hitag, (int16_t)k);
    S_PlaySpriteSound(LASERTRIP_ONWALL, k);
    spriteTrackedSet(s.velx, (int16_t)-20);
    Actor_CanMoveForward(k, 0x10001);
    spriteTrackedSet(s.cstat, (uint16_t)16);
    const int32_t a = (wallAngle(hit.wall) - 512) & 2047;
    spriteTrackedSet(s.ang, (int16_t)a);
    g_actor[k].scriptWord[5] = a;
    if (st.player >= 0)
        g_playerState[st.player]->ammo[TRIPBOMB_WEAPON]--;
    return k;
}

int32_t mortar(int32_t i, int32_t tile, ShotStart st)
{
    const int32_t id = GameTiles_IdOf(tile);
    int32_t d = 0;
    const int32_t p = Actor_NearestPlayer(i, &d);
    (void)p;
    int32_t zvel = -d / 2;
    if (zvel < -4096)
        zvel = -2048;
    const int32_t speed = d / 16;
    const int32_t rep = id == TILEID_CHEERBOMB ? 16 : 32;
    brighten(i);
    Spawn_NewSprite((int16_t)spriteArray[i].sectnum, st.at.x + (sinA(st.angle + 1024) >> 8),
                    st.at.y + (sinA(st.angle + 512) >> 8), st.at.z + 1536, (int16_t)tile, -64, (uint8_t)rep,
                    (uint8_t)rep, (int16_t)(st.angle & 2047), (int16_t)speed, (int16_t)zvel, (int16_t)i, 1);
    return -1;
}

int32_t gtThrow(int32_t i, int32_t tile, int32_t speed, int32_t rise)
{
    const int32_t k = Spawn_Sprite(i, tile);
    if (k < 0)
        return -1;
    spriteTrackedSet(spriteArray[k].velx, (int16_t)speed);
    spriteTrackedSet(spriteArray[k].ang, spriteArray[i].ang);
    spriteTrackedSubInt(&spriteArray[k].z, rise);
    return -1;
}

} // namespace

int32_t Weapon_Shoot(int32_t sprite, int32_t tile)
{
    if (!validSprite(sprite) || tile < 0 || tile >= MAX_TILES)
        return -1;
    const ShotStart st = shotStart(sprite);
    const int32_t id = GameTiles_IdOf(tile);
    switch (id)
    {
    case TILEID_SHOTSPARK1:
    case TILEID_SHOTGUN:
    case TILEID_CHAINGUN:
        brighten(sprite);
        return hitscan(sprite, tile, st);
    case TILEID_GROWSPARK:
        if (isGt())
            return melee(sprite, tile, st, false, 0);
        brighten(sprite);
        return growSpark(sprite, tile, st);
    case TILEID_KNEE:
        return melee(sprite, tile, st, false, 0);
    case TILEID_BLOODSPLAT1:
    case TILEID_BLOODSPLAT2:
    case TILEID_BLOODSPLAT3:
    case TILEID_BLOODSPLAT4:
    {
        ShotStart s2 = st;
        int32_t r = rnd();
        s2.angle += 64 - (r & 127);
        if (s2.player < 0)
            s2.angle += 1024;
        r = rnd();
        return melee(sprite, tile, s2, true, 1024 - (r & 2047));
    }
    case TILEID_FREEZEBLAST:
    case TILEID_SHRINKSPARK:
    case TILEID_RPG:
        return projectile(sprite, tile, st);
    case TILEID_FIRELASER:
    case TILEID_SPIT:
    case TILEID_COOLEXPLOSION1:
        return spitOrLaser(sprite, tile, st);
    case TILEID_SHRINKER:
        return isGt() ? -1 : shrinker(sprite, tile, st);
    case TILEID_HANDHOLDINGLASER:
        return isGt() ? -1 : plantTripBomb(sprite, st);
    case TILEID_MORTER:
        return mortar(sprite, tile, st);
    case TILEID_BOUNCEMINE:
        return isGt() ? -1 : mortar(sprite, tile, st);
    case TILEID_TRIPBOMBSPRITE:
        return isGt() ? gtThrow(sprite, tile, 32, 1280) : -1;
    default:
        break;
    }
    if (id == TILEID_SLINGBLADE)
        return isHt() ? melee(sprite, tile, st, false, 0) : -1;
    if (id == TILEID_RPG2 || id == TILEID_GTTILE1790)
        return projectile(sprite, tile, st);
    if (id == TILEID_CHEERBOMB)
        return isHt() ? mortar(sprite, tile, st) : -1;
    if (id == TILEID_BOWLINGBALL)
        return gtThrow(sprite, tile, 250, 3840);
    if (id == TILEID_OWHIP || id == TILEID_UWHIP)
    {
        ShotStart s2 = st;
        s2.at.z += id == TILEID_OWHIP ? -3840 : 1024;
        int32_t zvel = 0;
        int32_t rep = 8;
        if (s2.player >= 0)
        {
            rep = 7;
            if (Weapon_FindAimTarget(sprite, s2.player, tile, -3072, 0, s2.at.x, s2.at.y, s2.at.z, 300, &zvel,
                                     &s2.angle) < 0)
                zvel = viewDown(*g_playerState[s2.player]) * 98;
        }
        else
        {
            const int32_t r = rnd();
            s2.angle += spriteArray[sprite].picnum == VIXEN ? -(r & 16) : 16 - (r & 31);
            const int32_t p = Actor_NearestPlayer(sprite, nullptr);
            const PlayerState *ps = g_playerState[p];
            if (ps && validSprite(ps->spriteIndex))
                zvel = (int32_t)((int64_t)((ps->previousPosition[2] - s2.at.z) * 5 + 3840) * 60 /
                                 distOrOne(ps->spriteIndex, sprite));
        }
        brighten(sprite);
        const int32_t k = Spawn_NewSprite((int16_t)spriteArray[sprite].sectnum, s2.at.x, s2.at.y, s2.at.z,
                                          (int16_t)tile, -127, (uint8_t)rep, (uint8_t)rep, (int16_t)(s2.angle & 2047),
                                          300, (int16_t)zvel, (int16_t)sprite, 4);
        if (k < 0)
            return -1;
        const int32_t r = rnd();
        spriteTrackedAddShort(&spriteArray[k].extra, r & 7);
        spriteTrackedSet(spriteArray[k].cstat, (uint16_t)128);
        spriteTrackedSet(spriteArray[k].clipdist, (uint8_t)4);
        return k;
    }
    return -1;
}

void Weapon_ShootService(int32_t sprite, int32_t tile)
{
    Weapon_Shoot(sprite, tile);
}

int32_t Weapon_HitscanThroughWater(int32_t sprite, int32_t cstatMask, const WorldPosition *start, int32_t zslope,
                                   int32_t angle, HitInfo *hit)
{
    *hit = HitInfo{start->x, start->y, start->z, -1, -1, -1};
    if (!validSprite(sprite))
        return 1;
    Sprite &s = spriteArray[sprite];
    // The shooter's own bits come back unchanged, so no record changes.
    const uint16_t cstat = s.cstat;
    s.cstat = (uint16_t)(cstat & ~cstatMask);
    const int32_t vx = cosA(angle), vy = sinA(angle), vz = zslope * 64;
    WorldPosition from = *start;
    clipTraceRay(&from, s.sectnum, vx, vy, vz, hit, 0x1000040);
    if (isHt() && hit->sector >= 0 && hit->sprite < 0)
    {
        const int32_t lotag = sectorArray[hit->sector].lotag;
        if ((lotag == 160 && zslope > 0) || (lotag == 161 && zslope < 0))
        {
            for (int32_t e = spriteLists.sectorHead[hit->sector]; e >= 0; e = spriteLists.sectorNext[e])
            {
                if (spriteArray[e].picnum != SECTOREFFECTOR || spriteArray[e].lotag != 7)
                    continue;
                const int32_t o = spriteArray[e].owner;
                // A missing link keeps the first trace.
                if (!validSprite(o))
                    break;
                const int16_t sect = spriteArray[o].sectnum;
                WorldPosition again = {hit->x + spriteArray[o].x - spriteArray[e].x,
                                       hit->y + spriteArray[o].y - spriteArray[e].y,
                                       lotag == 160 ? sectorArray[sect].ceilingz : sectorArray[sect].floorz};
                HitInfo second = *hit;
                clipTraceRay(&again, sect, vx, vy, vz, &second, 0x1000040);
                *hit = second;
                break;
            }
        }
    }
    s.cstat = cstat;
    return hit->sector < 0 ? 1 : 0;
}

int32_t Weapon_IsShootableSwitch(int32_t picnum)
{
    const int32_t base[] = {HANDSWITCH, DIPSWITCH, DIPSWITCH2, DIPSWITCH3};
    for (int32_t b : base)
        if (picnum == b || picnum == b + 1)
            return 1;
    return isHt() && picnum == GTTILE8660 ? 1 : 0;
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

void Weapon_HitWallInFront(PlayerState *ps, int32_t wall)
{
    if (!ps || ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES || wall < 0 || wall >= wallCount)
        return;
    const int32_t a = (int32_t)(((int64_t)ps->angle + 32768) >> 16);
    const WorldPosition at = {ps->position[0] + (SineTable[(a + 512) & 2047] >> 9),
                              ps->position[1] + (SineTable[a & 2047] >> 9), ps->position[2]};
    Sector_HitWall(ps->spriteIndex, wall, &at, -1);
}
