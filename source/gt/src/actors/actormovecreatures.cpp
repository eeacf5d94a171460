// The creatures the actor mover moves in code: gun ships, the slime, rats, ooze columns and the force sphere.
#include "actormovepriv.h"

#include "actorphysics.h"
#include "collision.h"
#include "damage.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "network.h"
#include "playerstate.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tables.h"
#include "tilelabels.h"
#include "weapons.h"

#include <cstdlib>

namespace actormove
{
namespace
{

// Moves gun ships, the slime, rats, ooze columns and the force sphere, one sprite per call. Ships
// and the slime are state machines: scriptWord[0] of the ActorData holds the state, and other
// words hold timers, angles or a victim's index, so their meaning differs from one creature to the
// next. The return value says whether the script runs afterwards, and here only a surviving rat
// answers true. Once a sprite has been deleted, its function must return without touching it
// again. Sprite fields are written through the spriteTracked helpers.
int32_t sine(int32_t a)
{
    return SineTable[a & 2047];
}
int32_t cosine(int32_t a)
{
    return SineTable[(a + 512) & 2047];
}
// A 16.16 value rounded to the nearest whole unit, halves away from zero.
int32_t roundFix16(int32_t v)
{
    // The sum is taken in 64 bits so that values near either end of the range cannot overflow.
    // 0x18000, which is 1.5, gives 2, and its negative gives -2.
    return v >= 0 ? (int32_t)(((int64_t)v + 0x8000) >> 16) : -(int32_t)((-(int64_t)v + 0x8000) >> 16);
}
// The high byte of a 16-bit draw.
int32_t drawHighByte(void)
{
    return (draw() >> 8) & 255;
}
bool validSprite(int k)
{
    return k >= 0 && k < MAX_SPRITES && spriteArray[k].statnum != SPRITE_FREE;
}
void addKill(void)
{
    if (PlayerState *ps = playerOf(g_myPlayer))
        ps->enemiesKilled++;
}

// ---- gun ships ----

// The first locator (status 7) whose lotag is the tag, or -1.
int findLocator(int32_t tag)
{
    for (int k = spriteLists.statusHead[7]; k >= 0; k = spriteLists.statusNext[k])
        if (spriteArray[k].lotag == tag)
            return k;
    return -1;
}

// Takes the next locator of the ship's path; false when the ship has none left and was deleted.
bool nextLocator(int i)
{
    Sprite &s = spriteArray[i];
    // hitag holds the tag to look for next, and owner the locator being flown to. With locators
    // 10, 11 and 12, hitag stands at 13 after the last one; nothing is found, and the path starts
    // again from the tag in scriptWord[5].
    int k = findLocator(s.hitag);
    if (k >= 0)
    {
        spriteTrackedSet(s.owner, (int16_t)k);
        spriteTrackedAddShort(&s.hitag, 1);
        return true;
    }
    spriteTrackedSet(s.owner, -1);
    spriteTrackedSet(s.hitag, (int16_t)g_actor[i].scriptWord[5]);
    k = findLocator(g_actor[i].scriptWord[5]);
    if (k < 0)
    {
        // Without even a first locator the ship is removed. Callers have to return at once on
        // false, as their references now point to a freed slot.
        A_DeleteSprite(i);
        return false;
    }
    spriteTrackedSet(s.owner, (int16_t)k);
    return true;
}

bool seesPlayer(int i, const PlayerState *ps)
{
    // z grows downwards, so the line of sight starts 4096 above the ship's own position.
    const Sprite &s = spriteArray[i];
    return engineLineOfSight(s.x, s.y, s.z - 4096, s.sectnum, ps->position[0], ps->position[1], ps->position[2],
                             ps->sector) != 0;
}

// The tile of the creature left by a crashed ship, or -1 for none. In HT a set g_levelFlags[1]
// overrides the choice by ship; a GT ship outside the five listed leaves nothing.
int16_t shipRemains(int i)
{
    if (!Game_IsGt())
        return (int16_t)PIGCOP;
    if (Game_IsHt() && g_levelFlags[1])
        return (int16_t)MINION;
    switch (idOf(i))
    {
    case TILEID_UFO1:
        return (int16_t)HEN;
    case TILEID_UFO2:
        return (int16_t)COOT;
    case TILEID_UFO3:
        return (int16_t)COW;
    case TILEID_UFO4:
        return (int16_t)PIG;
    case TILEID_UFO5:
        return (int16_t)BILLYRAY;
    default:
        return -1;
    }
}

void shoot(int i)
{
    if (!Game_IsGt())
        S_PlaySpriteSound(RECO_ATTACK, i);
    Weapon_Shoot(i, FIRELASER);
}

} // namespace

// States in scriptWord[0]: -1 is a falling wreck, 0 and 5 pick a locator and become 1 and 4, 1
// flies the path until an attack is due, 2 matches the player's height, 3 hovers and fires, 4
// fires while flying on. scriptWord[2] is the timer of the state, and savedPal holds the aiming
// angle for state 4.
bool moveRecon(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    Actor_UpdateZLimits(i);
    const Sector &sec = sectorArray[s.sectnum];
    const int8_t toward = (sec.ceilingflags & 1) ? sec.ceilingshade : sec.floorshade;
    // Half the difference is made up each tic. From 0 towards 20 the shade goes 10, 15, 17, 18, 19
    // and stays there, because 1 >> 1 is 0.
    spriteTrackedSet(s.shade, (int8_t)(s.shade + ((toward - s.shade) >> 1)));
    if (s.z < sec.ceilingz + 8192)
        spriteTrackedSet(s.z, sec.ceilingz + 8192);
    if (monsterToggle(i))
        return false;
    if (Actor_ApplyPendingDamage(i) >= 0)
    {
        // The ship comes down only when extra falls below 0. Setting it to 0 and the state to -1
        // makes this happen once, however often the wreck is hit.
        if (s.extra < 0 && a.scriptWord[0] != -1)
        {
            a.scriptWord[0] = -1;
            spriteTrackedSet(s.extra, 0);
        }
        if (!gt)
            S_PlaySpriteSound(RECO_PAIN, i);
        scrapPiece(i);
    }
    if (a.scriptWord[0] == -1)
    {
        spriteTrackedAddInt(&s.z, 1024);
        // Every fourth tic of the fall leaves an explosion behind.
        if ((a.scriptWord[2]++ & 3) == 3)
            Spawn_Sprite(i, EXPLOSION2);
        Actor_UpdateZLimits(i);
        spriteTrackedAddShort(&s.ang, 96);
        spriteTrackedSet(s.velx, 128);
        const int32_t r = moveForward(i);
        // The wreck ends at the first obstacle or below the floor. Debris, sound and remains take
        // their place from the sprite, so they come before its deletion.
        if (r != 0 || spriteArray[i].z > a.floorZ)
        {
            scrapPieces(i, 16);
            S_PlaySpriteSound(LASERTRIP_EXPLODE, i);
            const int16_t remains = shipRemains(i);
            if (remains >= 0)
                Spawn_Sprite(i, remains);
            addKill();
            A_DeleteSprite(i);
        }
        return false;
    }
    // This limit stands after the wreck's branch, or a falling ship could never reach the floor.
    if (s.z > a.floorZ - 12288)
        spriteTrackedSet(s.z, a.floorZ - 12288);

    int32_t distance = 0;
    PlayerState *ps = playerOf(Actor_NearestPlayer(i, &distance));
    if (ps == nullptr)
        return false;
    const int32_t toPlayer = geomVectorAngle(ps->position[0] - s.x, ps->position[1] - s.y);
    // A reference, so a new state already counts for the tests further down in the same tic. An
    // attack in state 4 that ends with 0 here becomes state 1 below, with a new locator.
    int32_t &state = a.scriptWord[0];
    if (state >= 4)
    {
        // Fires when the timer stands at 15, 31, 47 and 63. The shot follows the sprite's angle,
        // so the heading is swapped for the aiming angle and put back afterwards.
        if ((a.scriptWord[2]++ & 15) == 15)
        {
            const int16_t was = s.ang;
            spriteTrackedSet(s.ang, a.savedPal);
            shoot(i);
            spriteTrackedSet(spriteArray[i].ang, was);
        }
        // The aim closes a third of the gap each tic: 90 units off becomes 60, then 40. Losing
        // sight of the player or reaching 79 ends the attack.
        if (a.scriptWord[2] < 79 && seesPlayer(i, ps))
            a.savedPal = (int16_t)(a.savedPal + Actor_AngleDelta(a.savedPal, toPlayer) / 3);
        else
        {
            state = 0;
            a.scriptWord[2] = 0;
        }
    }
    if (state == 2 || state == 3)
    {
        a.scriptWord[3] = 0;
        spriteTrackedSet(s.velx, (int16_t)(s.velx > 16 ? s.velx - 16 : 0));
        if (state == 2)
        {
            const int32_t dz = ps->position[2] - s.z;
            if (std::abs(dz) >= 12288)
            {
                // The ship climbs or sinks until it is less than 12288 from the player's height,
                // four times more slowly in GT.
                const int32_t step = gt ? 256 : 1024;
                spriteTrackedAddInt(&s.z, dz > 0 ? step : -step);
            }
            else
                state = 3;
        }
        else if (a.scriptWord[2]++ >= 78 || !seesPlayer(i, ps))
        {
            // Hovering lasts 78 tics at most, less if the player gets out of sight. The timer
            // entered at 0, so shots fall at 16, 32, 48 and 64.
            state = 1;
            a.scriptWord[2] = 0;
        }
        else if (a.scriptWord[2] % 16 == 0)
            shoot(i);
        spriteTrackedAddShort(&s.ang, Actor_AngleDelta(s.ang, toPlayer) >> 2);
    }
    else
    {
        // A ship whose owner is no sprite in use has no locator to fly to: it counts as already there.
        const int o = s.owner;
        const bool haveLocator = validSprite(o);
        // Close to the locator the target stays the present heading, so the ship stops turning and
        // halves its speed each tic.
        int32_t target = s.ang;
        if (haveLocator && Actor_SpriteDistance2D(o, i) > 1524)
            target = geomVectorAngle(spriteArray[o].x - s.x, spriteArray[o].y - s.y);
        else
            spriteTrackedSet(s.velx, (int16_t)(s.velx >> 1));
        const bool near3D = !haveLocator || Actor_SpriteDistance3D(o, i) <= 1524;
        if (state == 1)
        {
            if (near3D)
                state = 0;
            else if (s.velx <= 255)
                spriteTrackedAddShort(&s.velx, 32);
            a.scriptWord[2]++;
            // An attack needs a player within 6144 and more than 104 tics on the timer, which
            // keeps running from one locator to the next. draw() & 2 is 0 or 2, so the new state
            // is 2 or 4 with equal chance.
            if (distance < 6144 && a.scriptWord[2] > 104)
            {
                state = 2 + (draw() & 2);
                a.scriptWord[2] = 0;
                a.savedPal = s.ang;
            }
        }
        else if (state == 4)
        {
            if (near3D)
            {
                if (!nextLocator(i))
                    return false;
            }
            else if (s.velx <= 255)
                spriteTrackedAddShort(&s.velx, 32);
        }
        if (state == 0 || state == 5)
        {
            state = state == 0 ? 1 : 4;
            if (!nextLocator(i))
                return false;
        }
        a.scriptWord[3] = Actor_AngleDelta(s.ang, target);
        spriteTrackedAddShort(&s.ang, a.scriptWord[3] >> 3);
        // owner is tested again because nextLocator may have changed it. The ship always moves a
        // full 1024 up or down, so it bobs around the locator's height.
        if (validSprite(s.owner))
            spriteTrackedAddInt(&s.z, s.z >= spriteArray[s.owner].z ? -1024 : 1024);
    }
    const int32_t roam = gt ? 457 : RECO_ROAM;
    if (!S_IsPlayingOnSprite(i, roam))
        S_PlaySpriteSound(roam, i);
    moveForward(i);
    return false;
}

// ---- the slime of the first game ----

namespace
{

void slimeGlass(int i)
{
    const Sprite &s = spriteArray[i];
    for (int k = 0; k < 17; k++)
    {
        const int32_t xv = draw();
        const int32_t zv = draw();
        const int j = Spawn_NewSprite(s.sectnum, s.x, s.y, s.z, (int16_t)(GLASSPIECES + k % 3), -32, 36, 36, s.ang,
                                      (int16_t)(32 + (xv & 63)), (int16_t)(1024 - (zv & 1023)), (int16_t)i, 5);
        if (j >= 0)
            spriteTrackedSet(spriteArray[j].palnum, 1);
    }
}

// The pieces of a burst slime: each takes its tile, its fall, its heading and its speed from four draws.
void slimePieces(int i)
{
    const Sprite &s = spriteArray[i];
    for (int k = 0; k < 8; k++)
    {
        const int32_t t = draw();
        const int32_t zv = draw();
        const int32_t an = draw();
        const int32_t xv = draw();
        const uint8_t size = Game_IsGt() ? 16 : 48;
        const int j = Spawn_NewSprite(s.sectnum, s.x, s.y, s.z - 2048, (int16_t)(SCRAP3 + (t & 3)), -8, size, size,
                                      (int16_t)(an & 2047), (int16_t)(64 + (xv & 63)),
                                      (int16_t)(-(s.velz >> 2) - (zv & 4095)), (int16_t)i, 5);
        if (j >= 0)
            spriteTrackedSet(spriteArray[j].palnum, 6);
    }
}

void slimeBloodPool(int i)
{
    // 32 of 256 values pass: one burst in eight leaves a pool.
    if ((draw() & 255) < 32)
    {
        const int j = Spawn_Sprite(i, BLOODPOOL);
        if (j >= 0)
            spriteTrackedSet(spriteArray[j].palnum, 0);
    }
}

void freeFace(PlayerState *ps, int i)
{
    // Only the slime that holds the player may clear the link, otherwise the death of one slime
    // would shake off another.
    if (ps != nullptr && ps->attachedSprite == i)
        ps->attachedSprite = -1;
}

} // namespace

// States in scriptWord[0]: 0 crawls on the floor, 1 rises, 2 crawls on the ceiling, 3 drops, -1
// shrinks back to normal size, -2 swallows a sprite, -4 clings to the player's face, -5 is frozen;
// -3 is set just before deletion. scriptWord[1] is the phase of the wobble, [2] the height offset
// on the face, [3] a counter for freezing and biting, [5] the victim's index.
bool moveSlime(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    int32_t &state = a.scriptWord[0];
    if (monsterToggle(i))
        return false;
    // 128 of 2048 angle units per tic: one wobble takes 16 tics.
    a.scriptWord[1] += 128;
    if (sectorArray[s.sectnum].floorflags & 1)
    {
        A_DeleteSprite(i);
        return false;
    }
    int32_t d = 0;
    const int32_t p = Actor_NearestPlayer(i, &d);
    PlayerState *ps = playerOf(p);
    if (d > 20480)
    {
        // The count of tics with the player far away is not reset when the player returns. Past
        // 1536 the slime goes to status 2 and leaves the list of awake actors.
        if (++a.sleepTimer > 1536)
        {
            a.sleepTimer = 0;
            spriteChangeStatus(i, 2);
            return false;
        }
    }
    if (ps == nullptr)
        return false;
    const int G = GREENSLIME;
    if (state == -5)
    {
        a.scriptWord[3]++;
        // Frozen for 279 tics, during which any hit except another freeze shatters it. After that
        // it thaws and goes on as state 0 in the same tic.
        if (a.scriptWord[3] < 280)
        {
            Actor_ApplyGravity(i);
            spriteTrackedSet(s.cstat, 257);
            spriteTrackedSet(s.picnum, (int16_t)(G + 2));
            spriteTrackedSet(s.extra, 1);
            spriteTrackedSet(s.palnum, 1);
            const int32_t hit = Actor_ApplyPendingDamage(i);
            if (hit >= 0 && hit != FREEZEBLAST)
            {
                addKill();
                slimeGlass(i);
                S_PlaySpriteSound(GLASS_BREAKING, i);
                A_DeleteSprite(i);
                return false;
            }
            // A player within 1024 who faces the frozen slime to within 128 units, 22.5 degrees,
            // starts a kick without pressing anything.
            const int32_t fromPlayer = geomVectorAngle(s.x - ps->position[0], s.y - ps->position[1]);
            if (d < 1024 && ps->quickKickTimer == 0 &&
                std::abs(Actor_AngleDelta(roundFix16(ps->angle) & 2047, fromPlayer)) < 128)
                ps->quickKickTimer = 14;
            return false;
        }
        spriteTrackedSet(s.palnum, 0);
        state = 0;
    }
    spriteTrackedSet(s.cstat, (uint16_t)(d <= 1595 ? 0 : 257));

    const int ownSprite = ps->spriteIndex;
    if (state == -4)
    {
        if (!validSprite(ownSprite) || spriteArray[ownSprite].extra < 1)
            state = 0;
        else
        {
            // The position below is written directly, with no clipped move to keep the sector up
            // to date, so the slime is moved to the player's sector here.
            if (ps->sector >= 0 && ps->sector < MAX_SECTORS && s.sectnum != ps->sector)
                spriteChangeSector(i, ps->sector);
            spriteTrackedSet(s.ang, (int16_t)(roundFix16(ps->angle) & 2047));
            const InputRecord *in = g_player[p].input;
            const int w = ps->currentWeapon;
            // The range test on w has to stand before the ammo lookup it guards.
            const bool fires = in != nullptr && (in->bits & 4) && w != HANDREMOTE_WEAPON && w != HANDBOMB_WEAPON &&
                               w != TRIPBOMB_WEAPON && w >= 0 && w < 17 && ps->ammo[w] >= 0;
            // A kick or a shot bursts the clinging slime. Its hold on the player is released
            // before the deletion, so that attachedSprite does not keep the index of a freed slot.
            if (ps->deadCounter == 0 && (ps->quickKickTimer != 0 || fires))
            {
                slimePieces(i);
                S_PlaySpriteSound(SLIM_DYING, i);
                S_PlaySpriteSound(SQUISHED, i);
                slimeBloodPool(i);
                addKill();
                state = -3;
                freeFace(ps, i);
                A_DeleteSprite(i);
                return false;
            }
            // The slime follows the view: a horizon of 120 adds 16 * -20 = -320, which lifts it as
            // the player looks up.
            spriteTrackedSet(s.z, ps->position[2] + ps->viewBob - a.scriptWord[2] + 2048 +
                                      16 * (100 - roundFix16(ps->horizon)));
            // The offset slides into place by 128 a tic. From 3072 it comes down to 512, and from
            // -3328 it climbs to 384; both lie between the two limits and stay put.
            if (a.scriptWord[2] > 512)
                a.scriptWord[2] -= 128;
            if (a.scriptWord[2] < 348)
                a.scriptWord[2] += 128;
            if (ps->cameraSprite >= 0)
                Player_LeaveCameraView(ps);
            // At 0 the slime waits, with a chance of 33 in 256 each tic to begin a bite. The
            // counter then runs from 1 to 7 through the frames and takes 5 to 8 from the player
            // once, at 5, before returning to 0.
            if (a.scriptWord[3] < 1)
            {
                spriteTrackedSet(s.picnum, (int16_t)(G + 5));
                if (drawHighByte() >= 223)
                    a.scriptWord[3] = 1;
            }
            else
            {
                static const int16_t frames[8] = {5, 5, 6, 6, 7, 7, 6, 5};
                spriteTrackedSet(s.picnum, (int16_t)(G + frames[a.scriptWord[3] & 7]));
                if (a.scriptWord[3] == 5)
                {
                    const int32_t bite = 5 + (draw() & 3);
                    spriteTrackedSubShort(&spriteArray[ownSprite].extra, bite);
                    S_PlaySpriteSound(SLIM_ATTACK, i);
                }
                a.scriptWord[3] = a.scriptWord[3] < 7 ? a.scriptWord[3] + 1 : 0;
            }
            spriteTrackedSet(s.xsize, (uint8_t)(20 + (sine(a.scriptWord[1]) >> 13)));
            spriteTrackedSet(s.ysize, (uint8_t)(15 + (sine(a.scriptWord[1]) >> 13)));
            const int32_t pa = roundFix16(ps->angle);
            spriteTrackedSet(s.x, ps->position[0] + (cosine(pa) >> 7));
            spriteTrackedSet(s.y, ps->position[1] + (sine(pa) >> 7));
            return false;
        }
    }
    // Only one slime can hold a player. One coming from the ceiling starts above the view and
    // slides down, any other starts below and climbs.
    if (s.velx < 64 && d < 768 && ps->attachedSprite == -1)
    {
        ps->attachedSprite = (int16_t)i;
        a.scriptWord[2] = (state == 2 || state == 3) ? 3072 : -3328;
        state = -4;
        return false;
    }
    const int32_t hit = Actor_ApplyPendingDamage(i);
    if (hit >= 0)
    {
        S_PlaySpriteSound(SLIM_DYING, i);
        addKill();
        freeFace(ps, i);
        // A freezing hit keeps the slime alive in state -5 with a fresh counter; any other hit
        // bursts it.
        if (hit == FREEZEBLAST)
        {
            S_PlaySpriteSound(SOMETHINGFROZE, i);
            state = -5;
            a.scriptWord[3] = 0;
            return false;
        }
        slimeBloodPool(i);
        slimePieces(i);
        state = -3;
        A_DeleteSprite(i);
        return false;
    }
    if (state == -1)
    {
        Actor_ApplyGravity(i);
        spriteTrackedAndShort(&s.cstat, ~0x8);
        spriteTrackedSet(s.picnum, (int16_t)(G + 4));
        // Width and height shrink by a random 0 to 7 each tic. Once the height is below 17, the
        // size is set to 40 by 16, the victim forgotten and crawling resumed.
        if (s.xsize > 32)
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize - (draw() & 7)));
        if (s.ysize < 17)
        {
            spriteTrackedSet(s.xsize, 40);
            spriteTrackedSet(s.ysize, 16);
            a.scriptWord[5] = -1;
            state = 0;
        }
        else
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize - (draw() & 7)));
        return false;
    }
    if (state == -2)
    {
        Actor_ApplyGravity(i);
        // The victim must be a sprite in use; without one the slime goes back to shrinking.
        const int v = a.scriptWord[5];
        if (!validSprite(v))
        {
            a.scriptWord[5] = -1;
            state = -1;
            return false;
        }
        Sprite &victim = spriteArray[v];
        spriteTrackedSet(victim.velx, 0);
        spriteTrackedSet(s.x, victim.x + (cosine(victim.ang) >> 11));
        spriteTrackedSet(s.y, victim.y + (sine(victim.ang) >> 11));
        spriteTrackedSet(s.z, victim.z);
        spriteTrackedSet(s.picnum, (int16_t)(G + 2 + (g_globalRandom & 1)));
        // Grows to full height first and then in width, and when both are reached starts to
        // shrink.
        if (s.ysize < 64)
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize + 2));
        else if (s.xsize < 32)
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize + 4));
        else
            state = -1;
        // The walk over awake actors deletes a sprite whose xsize is 0 when its turn comes.
        if (Actor_SpriteDistance2D(i, v) < 768)
            spriteTrackedSet(victim.xsize, 0);
        return false;
    }
    Actor_UpdateZLimits(i);
    // In 33 of 256 tics the slime looks through its own sector for something to swallow and takes
    // the first suitable sprite. The flags include the sprite's own, so a single sprite can differ
    // from its tile.
    if (state >= 0 && state <= 3 && drawHighByte() >= 223)
    {
        for (int k = spriteLists.sectorHead[s.sectnum]; k >= 0; k = spriteLists.sectorNext[k])
        {
            if (k == i || !(effectiveFlags(k) & TILEFLAG_NEIGHBOUR))
                continue;
            if (Actor_SpriteDistance2D(i, k) < 768 && std::abs(spriteArray[k].z - s.z) < 8192)
            {
                a.scriptWord[5] = k;
                state = -2;
                a.scriptWord[1] = 0;
                return false;
            }
        }
    }
    const Sector &sec = sectorArray[s.sectnum];
    if (state == 0 || state == 2)
    {
        spriteTrackedSet(s.picnum, (int16_t)G);
        if ((draw() & 511) == 0)
            S_PlaySpriteSound(SLIM_ROAM, i);
        if (state == 2)
        {
            spriteTrackedSet(s.velz, 0);
            spriteTrackedAndShort(&s.cstat, ~0x8);
            // A slime on the ceiling lets go when the ceiling has flag 1 set or is more than 6144
            // above it.
            if ((sec.ceilingflags & 1) || s.z - a.ceilingZ > 6144)
            {
                spriteTrackedAddInt(&s.z, 2048);
                state = 3;
                return false;
            }
        }
        else
        {
            spriteTrackedOrShort(&s.cstat, 0x8);
            Actor_ApplyGravity(i);
        }
        if (g_everyOtherTime & 1)
            Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
        // A slime faster than 96 only slows down, by 2 a tic; steering and wobble wait until it is
        // slow enough.
        if (s.velx > 96)
        {
            spriteTrackedSubShort(&s.velx, 2);
            return false;
        }
        // Speed, width and height all swing with the phase in scriptWord[1], so the slime inches
        // forward in pulses.
        spriteTrackedSet(s.velx, (int16_t)(64 - (cosine(a.scriptWord[1]) >> 9)));
        const int32_t toPlayer = geomVectorAngle(ps->position[0] - s.x, ps->position[1] - s.y);
        spriteTrackedAddShort(&s.ang, Actor_AngleDelta(s.ang, toPlayer) >> 3);
        spriteTrackedSet(s.xsize, (uint8_t)(36 + (cosine(a.scriptWord[1]) >> 11)));
        spriteTrackedSet(s.ysize, (uint8_t)(16 + (sine(a.scriptWord[1]) >> 13)));
        // A chance of 5 in 256 to change surface, given a ceiling without flag 1 and a gap of at
        // most 49152. Adding one turns 0 into 1, the rise, and 2 into 3, the drop.
        if (drawHighByte() >= 251 && !(sec.ceilingflags & 1) && a.floorZ - a.ceilingZ <= 49152)
        {
            spriteTrackedSet(s.velz, 0);
            state++;
        }
        return false;
    }
    if (state == 1)
    {
        spriteTrackedSet(s.picnum, (int16_t)G);
        if (s.ysize < 40)
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize + 8));
        if (s.xsize >= 9)
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize - 4));
        // From rest the climb speeds up by 348 a tic for nine tics and holds at -3132.
        if (s.velz > -3072)
            spriteTrackedSubShort(&s.velz, 348);
        spriteTrackedAddInt(&s.z, s.velz);
        if (s.z < a.ceilingZ + 4096)
        {
            spriteTrackedSet(s.z, a.ceilingZ + 4096);
            spriteTrackedSet(s.velx, 0);
            state = 2;
        }
        return false;
    }
    if (state == 3)
    {
        spriteTrackedSet(s.picnum, (int16_t)(G + 1));
        Actor_ApplyGravity(i);
        // In the air the slime stretches tall and thin; near the floor it flattens again. It comes
        // to rest 2048 above floorZ and crawls on.
        if (s.z < a.floorZ - 2047)
        {
            if (s.ysize < 36)
                spriteTrackedSet(s.ysize, (uint8_t)(s.ysize + 8));
            if (s.xsize >= 9)
                spriteTrackedSet(s.xsize, (uint8_t)(s.xsize - 4));
        }
        else
        {
            spriteTrackedSet(s.ysize, (uint8_t)(s.ysize - 4));
            spriteTrackedSet(s.xsize, (uint8_t)(s.xsize + 2));
        }
        if (s.z >= a.floorZ - 2048)
        {
            spriteTrackedSet(s.z, a.floorZ - 2048);
            state = 0;
            spriteTrackedSet(s.velx, 0);
        }
    }
    return false;
}

// ---- rats, ooze and the force sphere ----

bool moveRat(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    Actor_ApplyGravity(i);
    if (moveForward(i) == 0)
    {
        if (!Game_IsHt() && (draw() & 255) < 3)
            S_PlaySpriteSound(RATTY, i);
        const int32_t r = draw();
        spriteTrackedAddShort(&s.ang, (sine(a.scriptWord[0] << 8) >> 11) + (r & 31) - 15);
    }
    else
    {
        if (++a.scriptWord[0] > 1)
        {
            A_DeleteSprite(i);
            return false;
        }
        spriteTrackedSet(s.ang, (int16_t)(draw() & 2047));
    }
    if (s.velx <= 127)
        spriteTrackedAddShort(&s.velx, 2);
    const int32_t r = draw();
    // Adds -6 to -3, so besides its random swaying the rat keeps turning slowly one way.
    spriteTrackedAddShort(&s.ang, (r & 3) - 6);
    return true;
}

bool moveOoz(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    Actor_UpdateZLimits(i);
    // The column is stretched from floor to ceiling and gets thinner as it gets taller: a gap of
    // 8192 gives a height of 16 and a width of 17. From 131072 on, the height would no longer fit
    // its byte and is held at 255.
    const int32_t h = a.floorZ - a.ceilingZ;
    int32_t y = h >> 9;
    int32_t x = 25 - (h >> 10);
    x = x < 8 ? 8 : x > 48 ? 48 : x;
    if (y > 255)
    {
        x = 8;
        y = 255;
    }
    spriteTrackedSet(s.ysize, (uint8_t)y);
    spriteTrackedSet(s.xsize, (uint8_t)x);
    spriteTrackedSet(s.z, a.floorZ);
    return false;
}

bool moveForceSphere(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // vely marks whether the shell has been spawned. It is set before the loops, so the 8 by 16 =
    // 128 child spheres are created once. Their owner must be this sprite, because the search
    // below finds them by it.
    if (s.vely == 0)
    {
        spriteTrackedSet(s.vely, 1);
        for (int32_t l = 512; l < 1536; l += 128)
            for (int32_t angle = 0; angle < 2048; angle += 128)
            {
                const int k = Spawn_Sprite(i, FORCESPHERE);
                if (k < 0)
                    continue;
                Sprite &c = spriteArray[k];
                spriteTrackedSet(c.cstat, 385);
                spriteTrackedSet(c.clipdist, 64);
                spriteTrackedSet(c.ang, (int16_t)angle);
                spriteTrackedSet(c.velz, (int16_t)(sine(l) >> 5));
                spriteTrackedSet(c.velx, (int16_t)(cosine(l) >> 9));
                spriteTrackedSet(c.owner, (int16_t)i);
            }
    }
    if (a.scriptWord[3] < 1)
    {
        // The sphere waits here until scriptWord[2], which this function does not advance, reaches
        // 11. Each child on status list 5 then gets its own random value from 1 to 64, and the
        // sphere starts its 64 tics of falling.
        if (a.scriptWord[2] >= 11)
        {
            for (int k = spriteLists.statusHead[5]; k >= 0; k = spriteLists.statusNext[k])
                if (spriteArray[k].owner == i && spriteArray[k].picnum == FORCESPHERE)
                {
                    const int32_t r = draw();
                    g_actor[k].scriptWord[1] = 1 + (r & 63);
                }
            a.scriptWord[3] = 64;
        }
        return false;
    }
    // The fall gains 192 a tic up to 6144, which takes 32 tics from rest. The sphere is stopped at
    // the sector's floor and removed when the countdown reaches 0.
    if (s.velz <= 6143)
        spriteTrackedAddShort(&s.velz, 192);
    spriteTrackedAddInt(&s.z, s.velz);
    if (s.z > sectorFloor(i))
        spriteTrackedSet(s.z, sectorFloor(i));
    if (--a.scriptWord[3] == 0)
        A_DeleteSprite(i);
    return false;
}

} // namespace actormove
