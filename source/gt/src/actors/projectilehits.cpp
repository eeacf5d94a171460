// Projectile hits: sprites, walls with their mirrors, floors and ceilings with the sloped bounce, and the impacts.
#include "private/passcommon.h"
#include "private/projectilehit.h"

#include "actorphysics.h"
#include "concompile.h"
#include "damage.h"
#include "debris.h"
#include "frame.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "sectorhit.h"
#include "sectorquery.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tiles.h"
#include "tilelabels.h"
#include "wrap32.h"

#include <cstdlib>

using namespace pass;

namespace
{

// Bits 14 and 15 of a hit code name the kind and the low 14 bits the index, which hit() splits
// apart: 0x8005 is wall 5. A code with neither bit set matches no handler there and goes straight
// to the impact.
constexpr int32_t HIT_SECTOR = 0x4000, HIT_WALL = 0x8000, HIT_SPRITE = 0xC000;

void setSize(int e, int32_t x, int32_t y)
{
    spriteTrackedSet(spriteArray[e].xsize, (uint8_t)x);
    spriteTrackedSet(spriteArray[e].ysize, (uint8_t)y);
}

int spawnStar(int i)
{
    const int e = Spawn_Sprite(i, TRANSPORTERSTAR);
    if (e >= 0)
    {
        spriteTrackedSet(spriteArray[e].palnum, 1);
        setSize(e, 32, 32);
    }
    return e;
}

void moveTo(int i, const WorldPosition &at)
{
    spriteSetPosition((int16_t)i, &at);
}

// HT: the mother's spit and shots leave her gibs where they land. An owner index that names no sprite has no tile.
void mamaGuts(int i)
{
    // The index check has to come before the picnum read, since the owner indexes spriteArray
    // directly. Callers run this while the projectile still exists, because the guts scatter from
    // it.
    const int16_t owner = spriteArray[i].owner;
    if (!Game_IsHt() || !validIndex(owner) || spriteArray[owner].picnum != MAMA)
        return;
    Actor_ScatterGuts(i, (int16_t)RABBITJIBA, 2);
    Actor_ScatterGuts(i, (int16_t)RABBITJIBB, 2);
    Actor_ScatterGuts(i, (int16_t)RABBITJIBC, 2);
}

bool isMirror(const Wall &w)
{
    return w.picnum == MIRROR || w.maskpicnum == MIRROR;
}

// Spit on a player's face: the view tilts, and a clean screen gets its blobs.
void spitOn(int target)
{
    // The struck sprite's vely carries the player number. The tilt below is applied on every hit,
    // but a running drop timer ends the function before the sound and the draws.
    const int32_t p = Game_PlayerOfSprite(spriteArray[target].vely);
    PlayerState *ps = playerOf(p);
    if (!ps)
        return;
    ps->horizon = add32(ps->horizon, 32 << 16);
    ps->centerViewCounter = 8;
    if (ps->screenDropTimer != 0)
        return;
    if (validIndex(ps->spriteIndex) && !S_IsPlayingOnSprite(ps->spriteIndex, BRAX_LONGTERM_PAIN))
        S_PlaySpriteSound(BRAX_LONGTERM_PAIN, ps->spriteIndex);
    // The low two bits give 3 to 6 blobs: a draw ending in binary 10 gives 5. Each blob then takes
    // two more draws, x before y, so 5 blobs use 11 draws in all. Changing their number or order
    // shifts the gameplay generator for everything after.
    const int32_t count = draw();
    ps->screenDropCount = (uint8_t)(3 + (count & 3));
    ps->screenDropTimer = 96;
    for (int b = 0; b < ps->screenDropCount; b++)
    {
        // Without a video mode (a server, a test) the screen has no size; the draws are taken all the same.
        const int32_t x = draw();
        ps->screenDropX[b] = (int16_t)(xdim > 0 ? x % xdim : 0);
        const int32_t y = draw();
        ps->screenDropY[b] = (int16_t)(ydim > 0 ? y % ydim : 0);
    }
}

// Shows the blast and deals the radius damage but leaves the projectile alive; impact() deletes it
// afterwards. The two special rockets overwrite extra first because the damage figures below are
// derived from it, while a plain rocket keeps the extra it has.
void rocketImpact(int i, int16_t id, int32_t kind, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    const int e = Spawn_Sprite(i, EXPLOSION2);
    if (id == TILEID_RPG2)
    {
        spriteTrackedSet(s.extra, 150);
        if (e >= 0)
            S_PlaySpriteSound(247, e);
    }
    else if (id == TILEID_GTTILE1790)
    {
        spriteTrackedSet(s.extra, 160);
        if (e >= 0)
            S_PlaySpriteSound(RPG_EXPLODE, e);
    }
    else if (e >= 0)
        S_PlaySpriteSound(RPG_EXPLODE, e);
    // The blast is put where the rocket stood before its move, not where it met the obstacle.
    if (e >= 0)
        moveTo(e, pre);
    if (s.xsize < 10)
    {
        if (e >= 0)
            setSize(e, 6, 6);
        // Small rockets get half the radius and 0 to 3 extra strength. With extra 150 and a random
        // part of 2, x is 152 and the four strengths are 38, 76, 114 and 152. The return skips the
        // floor and ceiling touches below.
        const int32_t x = s.extra + (g_globalRandom & 3);
        Actor_DamageInRadius(i, g_blastRadiusRocket >> 1, x >> 2, x >> 1, x - (x >> 2), x);
        return;
    }
    if (kind == HIT_SECTOR)
    {
        // Outside GT a descending rocket adds a separate bottom sprite. Otherwise the blast is
        // flipped vertically (cstat 8) and moved down, as z grows downward; in GT this also
        // applies to floor hits.
        if (!Game_IsGt() && s.velz > 0)
            Spawn_Sprite(i, EXPLOSION2BOT);
        else if (e >= 0)
        {
            spriteTrackedOrShort(&spriteArray[e].cstat, 8);
            spriteTrackedAddInt(&spriteArray[e].z, 12288);
        }
    }
    const int32_t x = s.extra;
    Actor_DamageInRadius(i, g_blastRadiusRocket, x >> 2, x >> 1, x - (x >> 2), x);
}

// The impact and the end of the projectile.
void impact(int i, int32_t kind, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const int16_t id = GameTiles_IdOf(s.picnum);
    if (id == TILEID_RPG || (ht && (id == TILEID_RPG2 || id == TILEID_GTTILE1790)))
        rocketImpact(i, id, kind, pre);
    else if (id == TILEID_SHRINKSPARK)
    {
        // In GT the spark vanishes without explosion, sound or radius call. The return matters,
        // because the common ending below would delete the sprite a second time.
        if (gt)
        {
            A_DeleteSprite(i);
            return;
        }
        Spawn_Sprite(i, SHRINKEREXPLOSION);
        S_PlaySpriteSound(SHRINKER_HIT, i);
        Actor_DamageInRadius(i, g_blastRadiusShrinker, 0, 0, 0, 0);
    }
    else if (id == TILEID_FIRELASER || id == TILEID_SPIT || id == TILEID_FREEZEBLAST ||
             (!gt && id == TILEID_COOLEXPLOSION1))
    {
    }
    else
    {
        const int e = Spawn_Sprite(i, EXPLOSION2);
        if (e >= 0)
        {
            // Both sides come from the projectile's xsize: an xsize of 18 gives a 9 by 9 blast.
            // Only a projectile that was moving up gets the flipped version, for a ceiling.
            setSize(e, s.xsize >> 1, s.xsize >> 1);
            if (kind == HIT_SECTOR && s.velz < 0)
            {
                spriteTrackedOrShort(&spriteArray[e].cstat, 8);
                spriteTrackedAddInt(&spriteArray[e].z, 18432);
            }
        }
    }
    // The end comes last because everything above still reads the sprite. The first game's cool
    // explosion is not removed here but fades by one shade, so it can last many more tics.
    if (!gt && id == TILEID_COOLEXPLOSION1)
        projectile::fade(i);
    else
        A_DeleteSprite(i);
}

// Returns true when the projectile's tic is over (it flew on, bounced or is gone).
bool spriteHit(int i, int n, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    const Sprite &t = spriteArray[n];
    const int16_t id = GameTiles_IdOf(s.picnum);
    if (Game_IsHt())
    {
        // The rocket only shows a blast on this minion: it is neither deleted nor passed to
        // Sector_HitSprite, and returning true skips the impact.
        if (t.picnum == MINION && t.palnum == 19 && (id == TILEID_RPG || id == TILEID_RPG2))
        {
            const int e = Spawn_Sprite(i, EXPLOSION2);
            if (e >= 0)
            {
                S_PlaySpriteSound(RPG_EXPLODE, e);
                moveTo(e, pre);
            }
            return true;
        }
    }
    else if (id == TILEID_FREEZEBLAST && t.palnum == 1 &&
             ((tileFlags(t.picnum) & TILEFLAG_ENEMY_MASK) || t.picnum == APLAYER))
    {
        // A target already in palette 1 gets a star instead of the normal hit: the return comes
        // before Sector_HitSprite and the impact.
        spawnStar(i);
        A_DeleteSprite(i);
        return true;
    }
    Sector_HitSprite(n, i);
    if (t.picnum == APLAYER)
    {
        S_PlaySpriteSound(PISTOL_BODYHIT, n);
        if (id == TILEID_SPIT)
        {
            mamaGuts(i);
            spitOn(n);
        }
    }
    return false;
}

bool wallHit(int i, int n, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const int16_t id = GameTiles_IdOf(s.picnum);
    if (n < 0 || n >= wallCount)
        return false;
    const Wall &w = wallArray[n];
    mamaGuts(i);
    // These projectiles skip the mirror branch below. The others turn off a mirror and become
    // their own owner, so later owner checks no longer find the shooter; mamaGuts therefore runs
    // before the change.
    const bool keepsOwner = id == TILEID_RPG || id == TILEID_FREEZEBLAST || id == TILEID_SPIT ||
                            (gt && id == TILEID_SHRINKSPARK) || (ht && id == TILEID_RPG2);
    if (!keepsOwner && isMirror(w))
    {
        int16_t a = s.ang;
        Actor_BounceAngle(&a, n);
        spriteTrackedSet(s.ang, a);
        spriteTrackedSet(s.owner, (int16_t)i);
        Spawn_Sprite(i, TRANSPORTERSTAR);
        return true;
    }
    // The projectile goes back to its position before the move first, so the wall hit is reported
    // from there and a bounce starts on the near side of the wall.
    moveTo(i, pre);
    const WorldPosition at = {s.x, s.y, s.z};
    Sector_HitWall(i, n, &at, s.picnum);

    // The bounce works on a copy so that the write goes through the tracked setter. Only the angle
    // changes; velx and velz stay as they are.
    auto reflect = [&]
    {
        int16_t a = s.ang;
        Actor_BounceAngle(&a, n);
        spriteTrackedSet(s.ang, a);
    };
    if (!ht && id == TILEID_FREEZEBLAST)
    {
        // A mirror costs the shot nothing. Other walls halve extra (100, 50, 25) and take one from
        // vely. The wall is held by reference, so this test sees it as Sector_HitWall left it.
        if (!isMirror(w))
        {
            spriteTrackedSet(s.extra, (int16_t)(s.extra >> 1));
            if (gt)
            {
                if (s.xsize > 8)
                    spriteTrackedSubByte(&s.xsize, 1);
                if (s.ysize > 8)
                    spriteTrackedSubByte(&s.ysize, 1);
            }
            spriteTrackedSubShort(&s.vely, 1);
        }
        reflect();
        return true;
    }
    if (gt && id == TILEID_SHRINKSPARK)
    {
        if (w.picnum >= GTTILE3643 && w.picnum <= GTTILE3643 + 2)
        {
            A_DeleteSprite(i);
            return true;
        }
        // Each bounce off a plain wall costs 20 extra, so a spark with 60 bounces three times (40,
        // 20, 0) and ends at the fourth wall. It first steps up to about 128 units along its
        // heading, back towards the wall, so that the circle appears close to it.
        if (s.extra <= 0)
        {
            spriteTrackedAddInt(&s.x, cosOf(s.ang) >> 7);
            spriteTrackedAddInt(&s.y, sinOf(s.ang) >> 7);
            const int16_t owner = s.owner;
            const bool cheer = ht && validIndex(owner) &&
                               (spriteArray[owner].picnum == CHEER || spriteArray[owner].picnum == CHEERSTAYPUT);
            if (!cheer)
            {
                const int e = Spawn_Sprite(i, CIRCLESTUCK);
                if (e >= 0)
                {
                    Sprite &c = spriteArray[e];
                    setSize(e, 8, 8);
                    spriteTrackedSet(c.cstat, 16);
                    // A quarter turn in a circle of 2048 units, wrapped by the mask: 1800 becomes
                    // 264.
                    spriteTrackedSet(c.ang, (int16_t)((c.ang + 512) & 2047));
                    const int32_t width = s.picnum >= 0 && s.picnum < TILE_COUNT ? tileSizes[s.picnum].x : 0;
                    spriteTrackedSet(c.clipdist, (uint8_t)((s.xsize * width) >> 7));
                }
            }
            A_DeleteSprite(i);
            return true;
        }
        if (!isMirror(w))
        {
            spriteTrackedSubShort(&s.extra, 20);
            spriteTrackedSubShort(&s.vely, 1);
        }
        reflect();
        return true;
    }
    return false;
}

bool sectorHit(int i, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    moveTo(i, pre);
    mamaGuts(i);
    const Sector &sec = sectorArray[s.sectnum];
    if (s.velz < 0)
    {
        // Going up into a parallaxed sky of palette 0 removes the projectile with no impact.
        // Floors have no such test.
        if ((sec.ceilingflags & 1) && sec.ceilingpalnum == 0)
        {
            A_DeleteSprite(i);
            return true;
        }
        Sector_HitCeiling(s.sectnum);
    }
    if (!Game_IsHt() && GameTiles_IdOf(s.picnum) == TILEID_FREEZEBLAST)
    {
        // The bounce must come first, as the move below uses the new velocity and angle. That move
        // carries the shot off the plane in the same tic, since it was just put back to its old
        // position.
        projectile::bounceOffPlane(i);
        const WorldPosition change = {(s.velx * cosOf(s.ang)) >> 14, (s.velx * sinOf(s.ang)) >> 14, s.velz};
        Actor_MoveClipped(i, &change, CLIPTYPE_RAY);
        spriteTrackedSet(s.extra, (int16_t)(s.extra >> 1));
        // The size drops by 2 while above 8, so 9 becomes 7, unlike the wall bounce, which stops
        // at 8.
        if (s.xsize > 8)
            spriteTrackedSubByte(&s.xsize, 2);
        if (s.ysize > 8)
            spriteTrackedSubByte(&s.ysize, 2);
        spriteTrackedSubShort(&s.vely, 1);
        return true;
    }
    return false;
}

} // namespace

namespace projectile
{

void fade(int i)
{
    Sprite &s = spriteArray[i];
    spriteTrackedAddByte(&s.shade, 1);
    if (s.shade > 39)
        A_DeleteSprite(i);
}

void bounceOffPlane(int i)
{
    Sprite &s = spriteArray[i];
    const ActorData &a = g_actor[i];
    const Sector &sec = sectorArray[s.sectnum];
    // Shifting by 10 instead of 14 makes X and Y 16 times finer, to match z units. The sum of
    // squares is shifted by 8 at the end to undo it: velx 100 along x gives 1600, then 2560000 >>
    // 8 = 10000, whose root is 100.
    int32_t X = (int32_t)(((int64_t)s.velx * cosOf(s.ang)) >> 10);
    int32_t Y = (int32_t)(((int64_t)s.velx * sinOf(s.ang)) >> 10);
    int32_t Z = s.velz;
    int32_t wa = 0;
    if (sec.firstwall >= 0 && sec.firstwall < wallCount)
    {
        // Slopes hinge on the sector's first wall, so its direction fixes which way the plane
        // tilts.
        const Wall &w = wallArray[sec.firstwall];
        const Wall &nw = wallArray[w.nextpoint];
        wa = geomVectorAngle(sub32(nw.x, w.x), sub32(nw.y, w.y));
    }
    // Above the midpoint between floor and ceiling the ceiling's slope counts, else the floor's.
    // The plane's normal is (nx, ny, 4096), with nx and ny at right angles to the first wall.
    const int32_t h = s.z < (add32(a.floorZ, a.ceilingZ) >> 1) ? sec.ceilingslope : sec.floorslope;
    const int32_t nx = (h * sinOf(wa)) >> 14;
    const int32_t ny = (h * sinOf(wa + 1536)) >> 14;
    // The machine's 32-bit sums, wrapping; the absolute value of the lowest value is itself, as there.
    const int32_t k = add32(add32(mul32(X, nx), mul32(Y, ny)), mul32(Z, 4096));
    const int32_t l = add32(add32(mul32(nx, nx), mul32(ny, ny)), 16777216);
    if ((abs32(k) >> 14) < l)
    {
        // Mirrors the velocity: q is twice k / l in 16.16, and that multiple of the normal is
        // subtracted. On a flat floor with Z 800, k is 3276800, l is 16777216 and q is 25600, so Z
        // becomes 800 - 1600 = -800 while X and Y stay.
        const int64_t q = ((int64_t)k * 131072) / l;
        X = low32(X - ((nx * q) >> 16));
        Y = low32(Y - ((ny * q) >> 16));
        Z = low32(Z - (q >> 4));
    }
    spriteTrackedSet(s.velz, (int16_t)Z);
    const int64_t sum = (int64_t)X * X + (int64_t)Y * Y;
    spriteTrackedSet(s.velx, (int16_t)geomSqrt((uint32_t)(sum >> 8)));
    spriteTrackedSet(s.ang, (int16_t)geomVectorAngle(X, Y));
}

void hit(int i, int32_t r, const WorldPosition &pre)
{
    Sprite &s = spriteArray[i];
    const int32_t kind = r & 0xC000, n = r & 0x3FFF;
    if (!Game_IsGt() && GameTiles_IdOf(s.picnum) == TILEID_COOLEXPLOSION1)
    {
        // Sprites other than players do not stop the cool explosion; it fades a step and keeps its
        // velocity. Anything else halts it, and the usual handling follows.
        if (kind == HIT_SPRITE && spriteArray[n].picnum != APLAYER)
        {
            fade(i);
            return;
        }
        spriteTrackedSet(s.velx, 0);
        spriteTrackedSet(s.velz, 0);
    }
    // A handler that returns true may have deleted the sprite, so nothing may touch it afterwards.
    bool done = false;
    if (kind == HIT_SPRITE)
        done = spriteHit(i, n, pre);
    else if (kind == HIT_WALL)
        done = wallHit(i, n, pre);
    else if (kind == HIT_SECTOR)
        done = sectorHit(i, pre);
    if (!done)
        impact(i, kind, pre);
}

} // namespace projectile
