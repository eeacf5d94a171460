// The effectors that drive a whole sector along its locators: the boss platform, subway engines and cars, the
// two-way train, and the crushing of what a too-low moving sector catches.
#include "effectors.h"

#include "actorphysics.h"
#include "damage.h"
#include "debris.h"
#include "effectorrules.h"
#include "game.h"
#include "geometry.h"
#include "grpinfo.h"
#include "levelsetup.h"
#include "playerlogic.h"
#include "screentext.h"
#include "sectors.h"
#include "soundvoices.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "weapons.h"

#include <climits>
#include <cstdio>

using namespace effector;

namespace
{

// The first locator of the number in list order, in the sector unless it is -1; -1 when none.
int findLocator(int32_t sector, int16_t number)
{
    // A linear walk of status list 7, so with duplicate numbers the sprite nearest the head of the
    // list wins. Callers count the number upward until this gives -1, which makes a gap in the
    // numbering the end of a route.
    for (int j = spriteLists.statusHead[7]; j >= 0; j = spriteLists.statusNext[j])
        if (spriteArray[j].lotag == number && (sector == -1 || spriteArray[j].sectnum == sector))
            return j;
    return -1;
}

// A sector too low to stand in.
bool lowSector(const Sector &sec)
{
    // z grows downward, so floorz minus ceilingz is the clear height: 27647 still counts as low,
    // 27648 does not.
    return sec.floorz - sec.ceilingz <= 27647;
}

int32_t angleTo(const Sprite &from, const Sprite &to)
{
    return geomVectorAngle(to.x - from.x, to.y - from.y);
}

// Bit 0 of either the floor or the ceiling flags is enough.
bool parallaxed(const Sector &sec)
{
    return (sec.floorflags & 1) || (sec.ceilingflags & 1);
}

} // namespace

// The train movers call this twice in a tic when their sector is low: before the move with
// keepPrevious 0, and after the walls have moved with 1.
void World_SquishPlayers(int effector, int keepPrevious)
{
    const Sprite &e = spriteArray[effector];
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            const int ps_i = playerSprite(ps);
            if (ps_i < 0 || spriteArray[ps_i].extra <= 0)
                return;
            int16_t found = ps.sector;
            sectorFindForPoint(ps.position[0], ps.position[1], &found);
            // Caught means one of two things: the point lies in no sector while clipping is on, or
            // it lies in the effector's sector while ps.sector still names another. A rider, whose
            // ps.sector already is the effector's, is spared by the second test.
            if (!((found == -1 && !g_settings.noClip) || (found == e.sectnum && ps.sector != e.sectnum)))
                return;
            // The effector's own spot gives the body a position and a sector that agree, which a
            // point outside every sector could not.
            ps.position[0] = e.x;
            ps.position[1] = e.y;
            if (keepPrevious)
            {
                ps.previousPosition[0] = e.x;
                ps.previousPosition[1] = e.y;
            }
            ps.sector = e.sectnum;
            const WorldPosition at = {e.x, e.y, e.z};
            spriteSetPosition((int16_t)ps_i, &at);
            Player_Gib(&ps);
        });
}

// The effector's owner is the locator it is heading for, so the enemies tried are those listed in
// that locator's sector, not in the moving one.
void World_SquishEnemies(int effector, int guts)
{
    const Sprite &e = spriteArray[effector];
    // A train that found no locator has no owner: there is no sector to crush in.
    if (!liveSprite(e.owner))
        return;
    forEachInSector(spriteArray[e.owner].sectnum,
                    [&](int j, Sprite &t)
                    {
                        if (t.statnum != 1 || !enemyTile(t.picnum))
                            return;
                        // The sprite's sectnum may still name the sector it stood in before the
                        // walls moved, so the point itself is looked up again. The enemy is
                        // crushed only if that lookup lands in the effector's sector.
                        int16_t found = t.sectnum;
                        sectorFindForPoint(t.x, t.y, &found);
                        if (t.extra < 0 || found != e.sectnum)
                            return;
                        Actor_SpillGuts(j, (int16_t)JIBS6, guts);
                        S_PlaySpriteSound(SQUISHED, j);
                        // Deleting comes last because the guts and the sound still need sprite j.
                        A_DeleteSprite(j);
                    });
}

// Picks the locator nearest the player, steers to it, and drops it on arrival so that the next tic
// picks again. Firing comes first and happens even on tics where the platform has no target.
void Effector_BossPlatform(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    PlayerState *ps = g_playerState[f.player];
    if (!ps)
        return;
    if (f.distance <= 8191)
    {
        // The angle is borrowed for the shot and put back, because the steering below turns on
        // from the old heading.
        const int16_t keep = s.ang;
        spriteTrackedSet(s.ang, geomVectorAngle(s.x - ps->position[0], s.y - ps->position[1]));
        Weapon_Shoot(f.i, FIRELASER);
        spriteTrackedSet(s.ang, keep);
    }
    const int ps_i = playerSprite(*ps);
    // Tries locators 0, 1, 2 and so on in all sectors. With 0, 1 and 3 placed, only 0 and 1 are
    // considered. On equal distances the lower number stays. Without a player sprite every
    // distance is INT32_MAX, none is below the start value, and no target is chosen.
    if (s.owner == -1)
    {
        a.scriptWord[4] = 0;
        int best = -1;
        int32_t bestDistance = INT32_MAX;
        for (int k; (k = findLocator(-1, (int16_t)a.scriptWord[4])) >= 0; a.scriptWord[4]++)
        {
            const int32_t d = ps_i >= 0 ? Actor_SpriteDistance2D(ps_i, k) : INT32_MAX;
            if (d < bestDistance)
            {
                best = k;
                bestDistance = d;
            }
            // Numbers run out before the list does; a list of more than every sprite cannot exist.
            if (a.scriptWord[4] >= MAX_SPRITES)
                break;
        }
        spriteTrackedSet(s.owner, best);
        // Set once per target: 16 units a tic down or up, or 0 when the heights already match.
        if (best >= 0)
            spriteTrackedSet(s.velz, sign(spriteArray[best].z - s.z) << 4);
    }
    // Without a locator the platform holds still.
    if (!liveSprite(s.owner))
        return;
    if (Actor_SpriteDistance2D(s.owner, f.i) <= 1023)
    {
        spriteTrackedSet(s.owner, -1);
        return;
    }
    spriteTrackedSet(s.velx, 256);
    // Turns by an eighth of the remaining angle each tic, so a difference of 400 gives 50. The
    // shift rounds down: 0 to 7 gives no turn, while -1 to -8 still gives -1.
    const int32_t q = Actor_AngleDelta(s.ang, angleTo(s, spriteArray[s.owner])) >> 3;
    spriteTrackedAddShort(&s.ang, q);
    const int32_t r = draw();
    // scriptWord[2] is an angle kept apart from the heading s.ang. On a high draw it takes the
    // same turn as the heading and the ceiling shade goes to 127; otherwise it closes a quarter of
    // the gap between itself plus 512, a quarter circle, and the direction of the player.
    if ((r >> 8) >= 223)
    {
        a.scriptWord[2] += q;
        sectorTrackedSet(f.sec.ceilingshade, 127);
    }
    else
    {
        const int32_t toPlayer = geomVectorAngle(ps->position[0] - s.x, ps->position[1] - s.y);
        a.scriptWord[2] += Actor_AngleDelta(a.scriptWord[2] + 512, toPlayer) >> 2;
        sectorTrackedSet(f.sec.ceilingshade, 0);
    }
    if (Actor_ApplyPendingDamage(f.i) >= 0)
    {
        // Hits are counted, not their strength. The fifth adds 1024 to the downward speed, and the
        // test for equality lets that and the quote happen once.
        a.scriptWord[3]++;
        if (a.scriptWord[3] == 5)
        {
            spriteTrackedAddShort(&s.velz, 1024);
            if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
                Text_ShowQuote(7, g_playerState[g_myPlayer]);
        }
    }
    // The sprite, its sector's ceiling and the ceiling of the sector in scriptWord[0], if valid,
    // all move by the same velz, which keeps their heights relative to each other.
    spriteTrackedAddInt(&s.z, s.velz);
    sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + s.velz);
    if (validSector(a.scriptWord[0]))
        sectorTrackedSet(sectorArray[a.scriptWord[0]].ceilingz, sectorArray[a.scriptWord[0]].ceilingz + s.velz);
    Actor_DragSectorWalls(f.i);
    relink(f.i);
}

// Sets the train's speed for this tic, hands it to the cars, then moves itself through
// Effector_SubwayCar. That order lets the engine move at the speed just worked out.
void Effector_SubwayEngine(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    const int32_t k = f.sec.extra;
    // scriptWord[4] counts down a station stop that starts at k, the sector's full speed. With k =
    // 256, counts 255 to 224 take off 8 each and reach 0, 223 to 128 stand still, and 127 to 96
    // add 8 each and reach 256. At 95 the stop ends and the speed is set to exactly k.
    if (a.scriptWord[4] > 0)
    {
        const int32_t w = --a.scriptWord[4];
        if (w >= k - (k >> 3))
            spriteTrackedSubShort(&s.velx, k >> 5);
        if (w >= (k >> 1) && w < k - (k >> 3))
            spriteTrackedSet(s.velx, 0);
        if (w < (k >> 1))
            spriteTrackedAddShort(&s.velx, k >> 5);
        if (w < (k >> 1) - (k >> 3))
        {
            a.scriptWord[4] = 0;
            spriteTrackedSet(s.velx, k);
        }
        // Drops happen only during a stop, one a tic while any are left.
        if (Game_IsGt() && (!Game_IsHt() || g_htEndSequence) && g_hulkDropsLeft > 0)
        {
            g_hulkDropsLeft--;
            const int h = Spawn_Sprite(f.i, HULK);
            if (h >= 0)
            {
                if (validSector(spriteArray[h].sectnum))
                    spriteTrackedSet(spriteArray[h].z, sectorArray[spriteArray[h].sectnum].ceilingz);
                spriteTrackedSet(spriteArray[h].palnum, 33);
            }
            // The last drop also spawns the two closing sprites and removes the engine. The return
            // is needed, as the code below would go on using the deleted sprite.
            if (g_hulkDropsLeft == 0)
            {
                const int j = Spawn_NewSprite((int16_t)f.sector, s.x, s.y, f.sec.ceilingz + 119428, (int16_t)GTTILE3677,
                                              -8, 16, 16, 0, 0, 0, (int16_t)f.i, 5);
                if (j >= 0)
                {
                    spriteTrackedSet(spriteArray[j].cstat, 0x202);
                    spriteTrackedSet(spriteArray[j].palnum, 7);
                    spriteTrackedSet(spriteArray[j].xsize, 80);
                    spriteTrackedSet(spriteArray[j].ysize, 255);
                }
                const int m = Spawn_Sprite(f.i, GTTILE296);
                if (m >= 0)
                {
                    spriteTrackedSet(spriteArray[m].cstat, 0x8000);
                    spriteTrackedSet(spriteArray[m].z, f.sec.floorz - 6144);
                }
                A_DeleteSprite(f.i);
                return;
            }
        }
    }
    else
    {
        spriteTrackedSet(s.velx, k);
        if (Game_IsGt())
            forEachInSector(f.sector,
                            [&](int, Sprite &t)
                            {
                                if (t.picnum != UFOBEAM || g_ufoDropsLeft <= 0)
                                    return;
                                // The timer is shared by all the beams in the sector: one beam
                                // gives a drop every 64 tics, two beams one every 32. It advances
                                // only while the train is running and drops are left.
                                if (++g_ufoTimer != 64)
                                    return;
                                g_ufoTimer = 0;
                                // Counted before the spawn, so a failed spawn uses up a drop too.
                                g_ufoDropsLeft--;
                                int32_t tile = UFO1;
                                if (!Game_IsHt())
                                {
                                    const int32_t r = draw();
                                    const int32_t kinds[4] = {UFO1, UFO2, UFO3, UFO4};
                                    tile = kinds[r & 3];
                                }
                                const int u = Spawn_Sprite(f.i, tile);
                                if (u >= 0 && validSector(spriteArray[u].sectnum))
                                    spriteTrackedSet(spriteArray[u].z, sectorArray[spriteArray[u].sectnum].ceilingz);
                            });
    }
    forEachInStatus(3,
                    [&](int j, Sprite &car)
                    {
                        // A car belongs to this engine when both the hitag and the sector number
                        // in scriptWord[0] match.
                        if (car.lotag != 14 || car.hitag != s.hitag || g_actor[j].scriptWord[0] != a.scriptWord[0])
                            return;
                        spriteTrackedSet(car.velx, s.velx);
                        const int32_t d = Actor_SpriteDistance3D(j, f.i);
                        // Zero means not measured yet: the first distance seen becomes the gap the
                        // car has to keep.
                        if (g_actor[j].scriptWord[5] == 0)
                            g_actor[j].scriptWord[5] = d;
                        // Corrects the gap by one unit of speed. With a kept gap of 3000, a
                        // present one of 3010 and the engine at 256, the car runs at 257. A car
                        // with a nonzero extra gets the opposite sign and runs at 255, slowing as
                        // the gap widens.
                        int32_t x = sign(d - g_actor[j].scriptWord[5]);
                        if (car.extra != 0)
                            x = -x;
                        spriteTrackedAddShort(&car.velx, x);
                        g_actor[j].scriptWord[4] = a.scriptWord[4];
                    });
    Effector_SubwayCar(f);
}

// Serves engines (type 6) and cars alike: choose the locator, turn towards it, carry everything
// inside, then move the walls. Players are moved by their own loop and other sprites by carry,
// both with the same turn q and step x, y.
void Effector_SubwayCar(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    const int32_t k = f.sec.extra;
    // The first target is mandatory: without it the game ends with the message.
    if (s.owner == -1)
    {
        const int j = findLocator(a.scriptWord[0], (int16_t)a.scriptWord[3]);
        if (j < 0)
        {
            char text[128];
            snprintf(text, sizeof(text), "Could not find any locators in sector %d for SE# 6 or 14 with hitag %d.\n",
                     a.scriptWord[0], a.scriptWord[3]);
            Game_Exit(text);
        }
        spriteTrackedSet(s.owner, j);
    }
    if (!liveSprite(s.owner))
        return;
    if (Actor_SpriteDistance2D(s.owner, f.i) <= 1023)
    {
        // An odd hitag on the locator just reached starts a stop. This must be read before the
        // owner is replaced by the next locator.
        if (f.type == 6 && (spriteArray[s.owner].hitag & 1))
            a.scriptWord[4] = k;
        a.scriptWord[3]++;
        int j = findLocator(a.scriptWord[0], (int16_t)a.scriptWord[3]);
        // Past the highest number the route wraps: with locators 0, 1 and 2, the search for 3
        // fails and 0 follows. Every route therefore needs a locator 0.
        if (j < 0)
        {
            a.scriptWord[3] = 0;
            j = findLocator(a.scriptWord[0], 0);
        }
        spriteTrackedSet(s.owner, j);
        if (j < 0)
            return;
    }
    if (s.velx == 0)
        return;
    const int32_t q = Actor_AngleDelta(s.ang, angleTo(s, spriteArray[s.owner])) >> 3;
    // The same turn is added to scriptWord[2], so it keeps the sum of all turns made here.
    a.scriptWord[2] += q;
    spriteTrackedAddShort(&s.ang, q);

    const bool gt = Game_IsGt();
    const bool sky = parallaxed(f.sec);
    // Exactly full speed is required, so a car running one unit off k to correct its gap starts no
    // sound and fires nothing this tic. lastSeenX holds the sound's number here.
    if (s.velx == k)
    {
        if ((gt || !sky) && !S_IsSoundActive(f.i, a.lastSeenX))
            S_PlaySpriteSound(a.lastSeenX, f.i);
        if ((gt || sky) && !g_settings.monstersOff && f.sec.floorpalnum == 0 && (f.sec.floorflags & 1))
        {
            const int32_t r = draw();
            PlayerState *ps = g_playerState[f.player];
            if ((r >> 8) >= 247 && f.distance <= 20479 && ps)
            {
                const int16_t keep = s.ang;
                spriteTrackedSet(s.ang, geomVectorAngle(s.x - ps->position[0], s.y - ps->position[1]));
                Weapon_Shoot(f.i, RPG);
                spriteTrackedSet(s.ang, keep);
            }
        }
    }
    // The sound stops at 64 and starts again only at k; at speeds between, it is left as it is.
    if (s.velx <= 64 && (gt || !sky))
        S_StopSpriteSound(a.lastSeenX, f.i);
    const bool low = lowSector(f.sec);
    // This pass sees the walls where the last tic left them; the one at the end sees them after
    // the move. Below a speed of 192 nobody is crushed.
    if (low && !g_settings.noClip && s.velx >= 192)
        World_SquishPlayers(f.i, 0);

    const int32_t x = alongX(s.velx, s.ang);
    const int32_t y = alongY(s.velx, s.ang);
    const bool net = Game_IsNetworkGame();
    // A second sector whose contents ride along with the car; negative when there is none.
    const int32_t carried = a.scriptWord[9];
    int steps = 0;
    // The count of steps bounds the walk even if the links should form a ring.
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
    {
        PlayerState *ps = g_playerState[p];
        if (!ps)
            continue;
        if (ps->sector < 0)
            break;
        if (validSector(ps->sector) && sectorArray[ps->sector].lotag == 2)
            continue;
        // Spawn points standing in the car's sector shift with it, but are not turned about its
        // centre.
        if (p < MAX_SPAWN_POINTS && g_spawnPoints[p].sector == f.sector)
        {
            g_spawnPoints[p].x += x;
            g_spawnPoints[p].y += y;
        }
        const int ps_i = playerSprite(*ps);
        if (ps_i < 0)
            continue;
        const int16_t at = spriteArray[ps_i].sectnum;
        if (at != f.sector && !(carried >= 0 && at == carried))
            continue;
        int32_t out[2];
        // Turn first, then shift: the pivot is the effector's position before this tic's move,
        // since nothing above has changed s.x or s.y.
        geomRotatePoint(s.x, s.y, ps->position[0], ps->position[1], q & 2047, out);
        ps->position[0] = out[0] + x;
        ps->position[1] = out[1] + y;
        ps->bobOrigin[0] += x;
        ps->bobOrigin[1] += y;
        ps->angle = turnQ16(ps->angle, q);
        // In a network game the previous position is made equal to the new one, leaving no step
        // between them.
        if (net)
        {
            ps->previousPosition[0] = ps->position[0];
            ps->previousPosition[1] = ps->position[1];
        }
        // Only a dead player's sprite is placed here; a living player's sprite is left alone.
        if (spriteArray[ps_i].extra <= 0)
        {
            spriteTrackedSet(spriteArray[ps_i].x, ps->position[0]);
            spriteTrackedSet(spriteArray[ps_i].y, ps->position[1]);
        }
    }

    auto carry = [&](int j, Sprite &t)
    {
        if (t.statnum == 10)
            return;
        if (validSector(t.sectnum) && sectorArray[t.sectnum].lotag == 2)
            return;
        // Effectors stay put except for lotags 49 and 50. That also keeps this car's own sprite,
        // the pivot, from being moved while the others are turned around it.
        if (t.picnum == SECTOREFFECTOR && t.lotag != 49 && t.lotag != 50)
            return;
        // Locators mark the route and must stay fixed, or one inside the car would travel with it
        // and never come nearer.
        if (t.picnum == LOCATORS)
            return;
        int32_t out[2];
        geomRotatePoint(s.x, s.y, t.x, t.y, q & 2047, out);
        spriteTrackedSet(t.x, out[0] + x);
        spriteTrackedSet(t.y, out[1] + y);
        spriteTrackedAddShort(&t.ang, q);
        if (net)
        {
            g_actor[j].prevX = t.x;
            g_actor[j].prevY = t.y;
        }
    };
    forEachInSector(f.sector, carry);
    // The comparison keeps sprites from being moved twice when both numbers name the same sector.
    if (carried >= 0 && carried != f.sector)
        forEachInSector(carried, carry);

    Actor_DragSectorWalls(f.i);
    relink(f.i);
    // Uses the height measured before the move. Enemies are crushed at any speed and regardless of
    // clipping, unlike players.
    if (low)
    {
        if (!g_settings.noClip && s.velx >= 192)
            World_SquishPlayers(f.i, 1);
        World_SquishEnemies(f.i, 72);
    }
}

// Shuttles between locators 0 and 1. scriptWord[4] is the state: 0 at rest, 1 running, 2 braking;
// scriptWord[3] is the number of the end being headed for.
void Effector_TwoWayTrain(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (s.owner == -1)
    {
        // Flips between 0 and 1, so each new target is the opposite end.
        a.scriptWord[3] = 1 - a.scriptWord[3];
        spriteTrackedSet(s.owner, findLocator(a.scriptWord[0] == -1 ? -1 : a.scriptWord[0], (int16_t)a.scriptWord[3]));
    }
    else if (liveSprite(s.owner))
    {
        const Sprite &o = spriteArray[s.owner];
        if (a.scriptWord[4] == 1)
        {
            if (Actor_SpriteDistance2D(s.owner, f.i) <= 1919)
                a.scriptWord[4] = 2;
            else
            {
                // Leaving operates the activators of the end being left, arriving those of the end
                // reached. With hitag 10 and target 1, departure operates 10 and arrival 11.
                if (s.velx == 0)
                    Sector_OperateActivators(s.hitag + (1 - a.scriptWord[3]), -1);
                // Adds 16 a tic, so a start from rest reaches 256 in 16 tics.
                if (s.velx <= 255)
                    spriteTrackedAddShort(&s.velx, 16);
            }
        }
        else if (a.scriptWord[4] == 2)
        {
            const int32_t l = Actor_ApproxDistance2D(o.x - s.x, o.y - s.y);
            // Close enough to stop at once. Otherwise the speed falls by 16 a tic; from 256 the
            // speeds 240 down to 16 add up to 1920, close to the 1919 at which braking began.
            if (l <= 128)
                spriteTrackedSet(s.velx, 0);
            if (s.velx > 0)
                spriteTrackedSubShort(&s.velx, 16);
            else
            {
                spriteTrackedSet(s.velx, 0);
                Sector_OperateActivators(s.hitag + a.scriptWord[3], -1);
                // Clearing the owner makes the next tic choose the other end, and the half turn
                // points the train back along the same line.
                spriteTrackedSet(s.owner, -1);
                spriteTrackedAddShort(&s.ang, 1024);
                a.scriptWord[4] = 0;
                Sector_ToggleForceFields(f.i, s.hitag);
                forEachInSector(f.sector,
                                [&](int j, Sprite &t)
                                {
                                    if (t.picnum == SECTOREFFECTOR || t.picnum == LOCATORS)
                                        return;
                                    // Outside network games each moving tic leaves the previous
                                    // position one step behind; this closes the gap once the train
                                    // stands.
                                    g_actor[j].prevX = t.x;
                                    g_actor[j].prevY = t.y;
                                });
            }
        }
    }
    // Also ends the tic of arrival, whose speed has just been set to 0.
    if (s.velx == 0)
        return;
    const int32_t x = alongX(s.velx, s.ang);
    const int32_t y = alongY(s.velx, s.ang);
    const bool low = lowSector(f.sec);
    const bool net = Game_IsNetworkGame();
    if (low && !g_settings.noClip)
        World_SquishPlayers(f.i, 0);
    // The train runs in a straight line, so riders are only shifted, never turned.
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            const int ps_i = playerSprite(ps);
            if (ps_i < 0 || spriteArray[ps_i].sectnum != f.sector)
                return;
            ps.position[0] += x;
            ps.position[1] += y;
            ps.bobOrigin[0] += x;
            ps.bobOrigin[1] += y;
            if (net)
            {
                ps.previousPosition[0] = ps.position[0];
                ps.previousPosition[1] = ps.position[1];
            }
        });
    // A pass of its own, because a spawn point in the train has to move even when its player is
    // not aboard.
    forEachPlayer(
        [&](int p, PlayerState &)
        {
            if (p < MAX_SPAWN_POINTS && g_spawnPoints[p].sector == f.sector)
            {
                g_spawnPoints[p].x += x;
                g_spawnPoints[p].y += y;
            }
        });
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        if (t.picnum == SECTOREFFECTOR || t.picnum == LOCATORS)
                            return;
                        // The previous position is taken before the shift in a single game and
                        // after it in a network game, so only the former keeps this tic's step.
                        if (!net)
                        {
                            g_actor[j].prevX = t.x;
                            g_actor[j].prevY = t.y;
                        }
                        spriteTrackedAddInt(&t.x, x);
                        spriteTrackedAddInt(&t.y, y);
                        if (net)
                        {
                            g_actor[j].prevX = t.x;
                            g_actor[j].prevY = t.y;
                        }
                    });
    Actor_DragSectorWalls(f.i);
    relink(f.i);
    // The second crushing pass, after the walls have moved. Unlike the subway's, it asks for no
    // minimum speed.
    if (low)
    {
        if (!g_settings.noClip)
            World_SquishPlayers(f.i, 1);
        World_SquishEnemies(f.i, 24);
    }
}
