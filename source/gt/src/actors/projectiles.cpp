// The projectile pass (status 4): flight, homing, trails and the floor and ceiling test, and the tongue.
#include "projectiles.h"

#include "private/passcommon.h"
#include "private/projectilehit.h"

#include "actorphysics.h"
#include "concompile.h"
#include "convm.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "sectorquery.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "wrap32.h"

#include <cstdlib>

namespace pass
{

// Follows g_playerListNext from player 0 and returns the first player whose sprite stands in the
// sector, or -1. The walk ends at a link outside the player slots, and a player without a valid
// sprite is passed over.
int32_t firstPlayerInSector(int32_t sector)
{
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
    {
        const PlayerState *ps = playerOf(p);
        if (ps && validIndex(ps->spriteIndex) && spriteArray[ps->spriteIndex].sectnum == sector)
            return p;
    }
    return -1;
}

void runScript(int32_t sprite)
{
    if (!hasActorCode(spriteArray[sprite].picnum))
        return;
    int32_t distance = 0;
    const int32_t p = Actor_NearestPlayer(sprite, &distance);
    ConVM_RunActor(sprite, p, distance);
}

// Moves a sprite and sets its previous position to the same point, so the jump leaves no
// difference between the two.
void placeSprite(int32_t sprite, int32_t x, int32_t y, int32_t z)
{
    const WorldPosition at = {x, y, z};
    spriteSetPosition((int16_t)sprite, &at);
    g_actor[sprite].prevX = x;
    g_actor[sprite].prevY = y;
    g_actor[sprite].prevZ = z;
}

} // namespace pass

using namespace pass;

namespace
{

constexpr int16_t LOOSE = 5;

int32_t sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

void smoke(int i)
{
    const int e = Spawn_Sprite(i, SMALLSMOKE);
    if (e >= 0)
        spriteTrackedAddInt(&spriteArray[e].z, 256);
}

// The homing rocket of HT: its smoke and money, then the turn toward the sprite its lotag names.
void homeIn(int i, bool smoky)
{
    Sprite &s = spriteArray[i];
    // Counts the calls, smoky or not: the turn waits for the count to pass 5 and the downward pull
    // for it to pass 180.
    spriteTrackedAddShort(&s.hitag, 1);
    if (smoky)
    {
        smoke(i);
        const int32_t d = draw();
        if ((d & 15) == 2)
            Spawn_Sprite(i, MONEY);
    }
    // A lotag that names no sprite index is never read: such a rocket flies straight.
    if (!validIndex(s.lotag))
        return;
    const Sprite &t = spriteArray[s.lotag];
    if (t.extra <= 0)
    {
        // A target with no extra left is dropped by naming sprite 0, which the test below takes as
        // no target.
        spriteTrackedSet(s.lotag, 0);
        return;
    }
    if (s.lotag == 0 || s.hitag <= 5)
        return;
    const int32_t g = geomVectorAngle(sub32(t.x, s.x), sub32(t.y, s.y));
    const int32_t d = g - s.ang;
    int32_t a = s.ang;
    // Turns by 51 a call. From 100 toward 400 the difference is 300 and the angle becomes 151;
    // from 100 toward 1900 it is 1800, more than half a turn, so the angle goes the short way
    // round to 49.
    if (d == 100)
        a = g;
    else if (d > 100)
        a += std::abs(d) <= 1023 ? 51 : -51;
    else
        a += std::abs(d) <= 1023 ? -51 : 51;
    spriteTrackedSet(s.ang, (int16_t)a);
    // z grows downward, so a rising rocket is bent down by 200 a call until velz is positive: -500
    // goes to -300, -100 and 100.
    if (s.hitag > 180 && s.velz <= 0)
        spriteTrackedAddShort(&s.velz, 200);
}

// The floor and ceiling test after the move: a crossing of either plane is a sector hit.
int32_t planes(int i, int32_t r)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    if ((r & 0xC000) == 0xC000 || s.picnum == FREEZEBLAST)
        return r;
    // The flag skips the plane test for one call and is cleared in doing so.
    if (a.flags & 0x80000)
    {
        a.flags &= ~0x80000;
        return r;
    }
    const int16_t lotag = sectorArray[s.sectnum].lotag;
    if (s.z < a.ceilingZ)
    {
        // The sign left in velz tells the plane crossed: negative for the ceiling, positive for
        // the floor except in a lotag 1 sector, where velz is kept. The result is 0x4000 plus the
        // sector, so sector 12 gives 0x400C.
        spriteTrackedSet(s.velz, -1);
        return 0x4000 + s.sectnum;
    }
    const int32_t floor = !Game_IsGt() && lotag == 1 ? add32(a.floorZ, 4096) : a.floorZ;
    if (s.z > floor)
    {
        if (lotag != 1)
            spriteTrackedSet(s.velz, 1);
        return 0x4000 + s.sectnum;
    }
    return r;
}

// Lays five sprites along the bolt's line: three behind, one on it and one ahead. With sines
// scaled to 16384 a step is 32 units, so they reach from 96 behind to 32 ahead, with shades from
// -52 to -36.
void laserTrail(int i)
{
    const Sprite &s = spriteArray[i];
    const int32_t step = sign(s.velz) * std::abs((int16_t)s.velz / 24);
    for (int32_t k = -3; k <= 1; k++)
    {
        const int32_t x = add32(s.x, (k * cosOf(s.ang)) >> 9);
        const int32_t y = add32(s.y, (k * sinOf(s.ang)) >> 9);
        const int32_t z = add32(s.z, k * step);
        const int e = Spawn_NewSprite(s.sectnum, x, y, z, (int16_t)FIRELASER, (int8_t)(4 * k - 40), s.xsize, s.ysize, 0,
                                      0, 0, s.owner, LOOSE);
        if (e < 0)
            continue;
        spriteTrackedSet(spriteArray[e].cstat, 128);
        spriteTrackedSet(spriteArray[e].palnum, s.palnum);
    }
}

void flight(int i)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const int16_t id = GameTiles_IdOf(s.picnum);
    const bool rocket = id == TILEID_RPG || (ht && id == TILEID_RPG2);
    const bool tracked = rocket || (ht && id == TILEID_GTTILE1790);

    if (!gt && id == TILEID_COOLEXPLOSION1 && !S_IsSoundActive(i, WIERDSHOT_FLY))
        S_PlaySpriteSound(WIERDSHOT_FLY, i);

    // Read before the steering below, so a velz changed there counts from the next call, while a
    // changed angle already bends this move. Under water only these copies are halved, so the
    // slowing does not build up.
    int32_t v = s.velx, w = s.velz;
    const bool underWater = sectorArray[s.sectnum].lotag == 2;
    if (rocket && underWater)
    {
        v >>= 1;
        w >>= 1;
    }
    const WorldPosition pre = {s.x, s.y, s.z};
    Actor_UpdateZLimits(i);

    const bool smoky = GameTiles_IdOf(g_actor[i].hitTile) != TILEID_BOSS2 && s.xsize >= 10 && !underWater;
    if (id == TILEID_RPG && smoky)
        smoke(i);
    else if (ht && id == TILEID_RPG2)
        homeIn(i, smoky);
    else if (ht && id == TILEID_GTTILE1790)
    {
        // extra counts the climb down: at 4 velz becomes -1000, then -750, -500 and -250, after
        // which gravity takes over.
        if (s.extra != 0)
        {
            spriteTrackedSet(s.velz, -(s.extra * 250));
            spriteTrackedSubShort(&s.extra, 1);
        }
        else
            Actor_ApplyGravity(i);
        if (s.xsize >= 10 && !underWater)
            smoke(i);
    }

    const WorldPosition change = {(v * cosOf(s.ang)) >> 14, (v * sinOf(s.ang)) >> 14, w};
    int32_t r = Actor_MoveClipped(i, &change, CLIPTYPE_RAY);

    // Coming within 255 units of the sprite named in vely counts as hitting it, whatever the move
    // returned: sprite 37 gives 0xC025.
    if (tracked && validIndex(s.vely))
    {
        const Sprite &t = spriteArray[s.vely];
        if (Actor_ApproxDistance2D(sub32(s.x, t.x), sub32(s.y, t.y)) <= 255)
            r = 0xC000 + s.vely;
    }
    // planes indexes sectorArray with this sector, so a sprite the move left without one must go
    // first.
    if (!validSector(s.sectnum))
    {
        A_DeleteSprite(i);
        return;
    }
    r = planes(i, r);
    if (id == TILEID_FIRELASER)
        laserTrail(i);
    else if (id == TILEID_SPIT && s.velz < 6144)
        spriteTrackedAddShort(&s.velz, g_gravity - 112);

    if (r != 0)
    {
        projectile::hit(i, r, pre);
        return;
    }
    if (!gt && id == TILEID_COOLEXPLOSION1)
    {
        projectile::fade(i);
        return;
    }
    // The lotag is read again because the move may have taken the rocket into or out of the water.
    if (rocket && sectorArray[s.sectnum].lotag == 2 && s.xsize >= 10)
    {
        const int32_t d = draw();
        if ((d >> 8) >= 115)
            Spawn_Sprite(i, WATERBUBBLE);
    }
}

// scriptWord[1] is a phase that grows by 32 a call, and its sine gives the length in segments:
// phase 256 gives 22. Past 1024 the sine is negative, so no segment is laid and the jaw sits at
// the root; past 2047 the tongue is deleted.
void tongue(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    a.scriptWord[0] = sinOf(a.scriptWord[1] & 2047) >> 9;
    a.scriptWord[1] += 32;
    if (a.scriptWord[1] > 2047)
    {
        A_DeleteSprite(i);
        return;
    }
    // A tongue whose owner index names no sprite has nothing to hang from.
    if (!validIndex(s.owner))
    {
        A_DeleteSprite(i);
        return;
    }
    const Sprite &o = spriteArray[s.owner];
    if (o.statnum == SPRITE_FREE && !(tileFlags(o.picnum) & TILEFLAG_ENEMY_MASK))
    {
        A_DeleteSprite(i);
        return;
    }
    spriteTrackedSet(s.ang, o.ang);
    spriteTrackedSet(s.x, o.x);
    spriteTrackedSet(s.y, o.y);
    // Only a player's tongue takes its height from the owner, 8704 units above it; any other keeps
    // its own z.
    if (o.picnum == APLAYER)
        spriteTrackedSet(s.z, sub32(o.z, 8704));

    const int32_t step = sign(s.velz) * std::abs((int16_t)s.velz / 12);
    const int32_t length = a.scriptWord[0];
    auto segment = [&](int32_t k, int32_t tile, int8_t shade, uint8_t size)
    {
        const int32_t x = add32(s.x, (k * cosOf(s.ang)) >> 9);
        const int32_t y = add32(s.y, (k * sinOf(s.ang)) >> 9);
        const int32_t z = add32(s.z, mul32(k, step));
        return Spawn_NewSprite(s.sectnum, x, y, z, (int16_t)tile, shade, size, size, 0, 0, 0, (int16_t)i, LOOSE);
    };
    for (int32_t k = 0; k < length; k++)
    {
        const int e = segment(k, TONGUE, (int8_t)(2 * k - 40), 8);
        if (e < 0)
            continue;
        spriteTrackedSet(spriteArray[e].cstat, 48);
        spriteTrackedSet(spriteArray[e].palnum, 8);
    }
    const int jaw = segment(length > 0 ? length : 0, INNERJAW, -40, 32);
    if (jaw < 0)
        return;
    spriteTrackedSet(spriteArray[jaw].cstat, 128);
    // The phase is in the second quarter of the sine here, where the tongue is shortening.
    if (a.scriptWord[1] >= 513 && a.scriptWord[1] <= 1023)
        spriteTrackedSet(spriteArray[jaw].picnum, (int16_t)(INNERJAW + 1));
}

} // namespace

void World_MoveProjectiles(void)
{
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    // The next link is read before the sprite is handled, because handling may delete it and
    // change its links.
    for (int i = spriteLists.statusHead[4], next; i >= 0; i = next)
    {
        next = spriteLists.statusNext[i];
        Sprite &s = spriteArray[i];
        // A sector outside the map (negative or past the last sector) is a sprite lost from the world.
        if (!validSector(s.sectnum))
        {
            A_DeleteSprite(i);
            continue;
        }
        ActorData &a = g_actor[i];
        a.prevX = s.x;
        a.prevY = s.y;
        a.prevZ = s.z;
        switch (GameTiles_IdOf(s.picnum))
        {
        case TILEID_FREEZEBLAST:
            // A freeze bolt ends when vely or extra has run down or it has stopped moving, and
            // leaves a star in its place.
            if (s.vely < 1 || s.extra < 2 || (s.velx == 0 && s.velz == 0))
            {
                const int e = Spawn_Sprite(i, TRANSPORTERSTAR);
                if (e >= 0)
                {
                    spriteTrackedSet(spriteArray[e].palnum, 1);
                    spriteTrackedSet(spriteArray[e].xsize, 32);
                    spriteTrackedSet(spriteArray[e].ysize, 32);
                }
                A_DeleteSprite(i);
                break;
            }
            flight(i);
            break;
        case TILEID_RADIUSEXPLOSION:
            A_DeleteSprite(i);
            break;
        case TILEID_KNEE:
            if (!gt)
                A_DeleteSprite(i);
            break;
        case TILEID_SHOTSPARK1:
            runScript(i);
            break;
        case TILEID_TONGUE:
            tongue(i);
            break;
        case TILEID_COOLEXPLOSION1:
        case TILEID_FIRELASER:
        case TILEID_SPIT:
        case TILEID_SHRINKSPARK:
        case TILEID_RPG:
            flight(i);
            break;
        case TILEID_UWHIP:
        case TILEID_OWHIP:
            if (gt)
                flight(i);
            break;
        case TILEID_RPG2:
        case TILEID_GTTILE1790:
            if (ht)
                flight(i);
            break;
        default:
            break;
        }
    }
}
