// The effectors of light and palette, quakes, timers and shooters: flickering and switched lights, door lights,
// the door closer, the demo camera, lightning, quake debris, projectile shooters, breaking glass and showers.
#include "effectors.h"

#include "actorphysics.h"
#include "collision.h"
#include "effectorrules.h"
#include "gametic.h"
#include "geometry.h"
#include "grpinfo.h"
#include "sectors.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "weapons.h"

#include <cstdlib>

using namespace effector;

// Runs the behaviour of light, quake, timer and shooter effectors, one call at a time on an
// EffectorFrame that bundles the effector's sprite, its actor data and its sector. Progress
// between calls lives in scriptWord, whose slots mean something different in each handler. Shades
// and palettes go through the tracked setters, with shadeWall, forEachWall and shadeAlignedSprites
// shared by several lights. Effector_Earthquake sets g_earthquakeTime, and Effector_QuakeDebris
// throws scrap while it is above zero. Handlers that finish delete their own sprite as the last
// thing they do. Draws are made one per statement, since their order decides which value goes
// where.
void effector::throwScrap(int sprite)
{
    const Sprite &s = spriteArray[sprite];
    const int32_t d1 = draw();
    const int16_t zvel = (int16_t)(-512 - (d1 & 2047));
    const int32_t d2 = draw();
    const int16_t xvel = (int16_t)(64 + (d2 & 63));
    const int32_t d3 = draw();
    const int16_t angle = (int16_t)(d3 & 2047);
    const int32_t d4 = draw();
    const int16_t tile = (int16_t)(SCRAP6 + (d4 & 15));
    const int32_t d5 = draw();
    const int32_t z = s.z - 2048 - (d5 & 8191);
    const int32_t d6 = draw();
    const int32_t y = s.y + (d6 & 255) - 128;
    const int32_t d7 = draw();
    const int32_t x = s.x + (d7 & 255) - 128;
    const uint8_t size = Game_IsGt() ? 16 : 48;
    Spawn_NewSprite(s.sectnum, x, y, z, tile, -8, size, size, angle, xvel, zvel, (int16_t)sprite, 5);
}

namespace
{

// The per-tic random value over the group number plus one; a group of -1 divides by one.
int32_t lightValue(const EffectorFrame &f)
{
    const int32_t divisor = f.hitag + 1 != 0 ? f.hitag + 1 : 1;
    return g_globalRandom / divisor;
}

// A wall's shade, and that of its far side when the wall is marked for it.
void shadeWall(int32_t k, int32_t shade)
{
    Wall &w = wallArray[k];
    wallTrackedSet(w.shade, shade);
    // The far side is reached through an index in the map data, so it is checked before use.
    if ((w.cstat & 2) && validWall(w.backwall))
        wallTrackedSet(wallArray[w.backwall].shade, shade);
}

// Wall-aligned sprites of the sector take its light: the ceiling's under a sky, else the floor's.
void shadeAlignedSprites(const EffectorFrame &f)
{
    // This reads the sector's current shades, so callers set floor and ceiling first.
    const int8_t shade = (f.sec.ceilingflags & 1) ? f.sec.ceilingshade : f.sec.floorshade;
    forEachInSector(f.sector,
                    [&](int, Sprite &t)
                    {
                        if (t.cstat & 16)
                            spriteTrackedSet(t.shade, shade);
                    });
}

// Stops at the first wall index outside the map instead of skipping it, so a bad wall range cannot
// run past the array.
template <class F> void forEachWall(const Sector &sec, F &&fn)
{
    for (int32_t k = sec.firstwall; k < sec.firstwall + sec.wallcount && validWall(k); k++)
        fn(k, wallArray[k]);
}

// Gives -1 when the view has no usable player, which callers must test before indexing.
int viewedPlayerSprite(void)
{
    if (g_viewPlayer < 0 || g_viewPlayer >= MAX_PLAYERS || !g_playerState[g_viewPlayer])
        return -1;
    return playerSprite(*g_playerState[g_viewPlayer]);
}

} // namespace

// Word 4 is the fuse and word 0 the quake's clock. Once word 4 is above zero it counts up to the
// sprite's hitag, which sets word 0 to 2. From there word 0 rises by one per call; the sector
// shakes while it is at most 96, and at 97 the effector deletes itself.
void Effector_Earthquake(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[4] > 0 && a.scriptWord[0] == 0)
    {
        if (a.scriptWord[4] < s.hitag)
            a.scriptWord[4]++;
        if (a.scriptWord[4] == s.hitag)
            a.scriptWord[0] = 2;
    }
    if (a.scriptWord[0] <= 0)
        return;
    a.scriptWord[0]++;
    spriteTrackedSet(s.velx, 3);
    if (a.scriptWord[0] > 96)
    {
        a.scriptWord[0] = -1;
        a.scriptWord[4] = -1;
        A_DeleteSprite(f.i);
        // The sprite is gone after the deletion, so nothing below may touch it.
        return;
    }
    // True when the clock reads 8, 40 and 72, so the quake time is renewed and the rumble started
    // three times per quake.
    if ((a.scriptWord[0] & 31) == 8)
    {
        g_earthquakeTime = 48;
        const int v = viewedPlayerSprite();
        if (v >= 0)
            S_PlaySpriteSound(EARTHQUAKE, v);
    }
    const int32_t goal = a.scriptWord[5];
    const int32_t slope = f.sec.floorslope;
    // The floor tilts toward word 5 by 16 per call and snaps to it when 7 or less remains: from 0
    // toward 20 it goes to 16, then to 20.
    if (std::abs(slope - goal) <= 7)
        sectorTrackedSetSlope(f.sector, true, (int16_t)goal);
    else
        sectorTrackedSetSlope(f.sector, true, (int16_t)(slope + sign(goal - slope) * 16));

    const int32_t x = alongX(s.velx, s.ang);
    const int32_t y = alongY(s.velx, s.ang);
    forEachPlayer(
        [&](int, PlayerState &ps)
        {
            if (ps.sector != f.sector || !ps.onGround)
                return;
            ps.position[0] += x;
            ps.position[1] += y;
            // The bob origin moves by the same amount as the position, so the shake does not open
            // a gap between the two.
            ps.bobOrigin[0] += x;
            ps.bobOrigin[1] += y;
        });
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        // Effectors stay where they are while the other sprites in the sector are
                        // carried along.
                        if (t.picnum == SECTOREFFECTOR)
                            return;
                        spriteTrackedAddInt(&t.x, x);
                        spriteTrackedAddInt(&t.y, y);
                        // The sprite's position was written directly, so it has to be linked again
                        // to match.
                        relink(j);
                    });
    Actor_DragSectorWalls(f.i);
    relink(f.i);
}

// Works only while word 4 is nonzero. A flash needs a low random value and word 2 at zero;
// otherwise the light rests at the shade in word 3 with the sprite's own palette.
void Effector_ShotLight(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[4] == 0)
        return;
    const int32_t v = lightValue(f);
    if ((v & 31) < 4 && a.scriptWord[2] == 0)
    {
        // The owner field holds two palettes here, the ceiling's in the high byte and the floor's
        // in the low byte: 0x0206 gives 2 and 6.
        sectorTrackedSet(f.sec.ceilingpalnum, (s.owner >> 8) & 0xFF);
        sectorTrackedSet(f.sec.floorpalnum, s.owner & 0xFF);
        a.scriptWord[0] = s.shade + (g_globalRandom & 15);
    }
    else
    {
        sectorTrackedSet(f.sec.ceilingpalnum, s.palnum);
        sectorTrackedSet(f.sec.floorpalnum, s.palnum);
        a.scriptWord[0] = a.scriptWord[3];
    }
    sectorTrackedSet(f.sec.ceilingshade, a.scriptWord[0]);
    sectorTrackedSet(f.sec.floorshade, a.scriptWord[0]);
    forEachWall(f.sec,
                [&](int32_t k, Wall &w)
                {
                    // A hitag of 1 exempts a wall from the light's shade.
                    if (w.hitag != 1)
                        shadeWall(k, a.scriptWord[0]);
                });
}

// Keeps two shades per state: word 0 for the walls and word 1 for floor and ceiling. In a flash
// both get the same random shade; at rest they come from words 3 and 2.
void Effector_FlickerLight(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    const int32_t v = lightValue(f);
    const bool bright = (v & 31) < 4;
    if (bright)
    {
        a.scriptWord[0] = s.shade + (g_globalRandom & 15);
        a.scriptWord[1] = a.scriptWord[0];
        sectorTrackedSet(f.sec.ceilingpalnum, (s.owner >> 8) & 0xFF);
        sectorTrackedSet(f.sec.floorpalnum, s.owner & 0xFF);
    }
    else
    {
        a.scriptWord[1] = a.scriptWord[2];
        a.scriptWord[0] = a.scriptWord[3];
        sectorTrackedSet(f.sec.ceilingpalnum, s.palnum);
        sectorTrackedSet(f.sec.floorpalnum, s.palnum);
    }
    sectorTrackedSet(f.sec.floorshade, a.scriptWord[1]);
    sectorTrackedSet(f.sec.ceilingshade, a.scriptWord[1]);
    forEachWall(f.sec,
                [&](int32_t k, Wall &w)
                {
                    // The palette is applied to walls with hitag 1 too; their exemption covers the
                    // shade alone.
                    wallTrackedSet(w.palnum, bright ? (s.owner & 0xFF) : s.palnum);
                    if (w.hitag != 1)
                        shadeWall(k, a.scriptWord[0]);
                });
    shadeAlignedSprites(f);
    // Tested after the sector was written, so an effector told to stop still completes this pass.
    if (a.scriptWord[4] != 0)
        A_DeleteSprite(f.i);
}

// Shifts the light of all matching sectors while this sector's ceiling is animating. A nonzero
// word 4 replaces that test with a short run: starting from 1 it gives seven passes, and the
// eighth call deletes the effector.
void Effector_DoorLight(EffectorFrame &f)
{
    ActorData &a = f.a;
    bool moving;
    if (a.scriptWord[4] != 0)
    {
        a.scriptWord[4]++;
        if (a.scriptWord[4] > 8)
        {
            A_DeleteSprite(f.i);
            return;
        }
        moving = true;
    }
    else
        moving = Sector_FindAnimation(&f.sec.ceilingz) >= 0;
    if (!moving)
        return;
    // Word 3 is the step per call. Its sign flips when the sector's 0x8000 bit is set or the short
    // run is on, and flips once more for type 9.
    int32_t x = ((f.sec.lotag & 0x8000) || a.scriptWord[4] != 0) ? -a.scriptWord[3] : a.scriptWord[3];
    if (f.type == 9)
        x = -x;
    const int16_t lotag = f.s.lotag;
    forEachInStatus(3,
                    [&](int j, Sprite &t)
                    {
                        // Partners are status 3 sprites with the same lotag and group; each one
                        // lights its own sector within its own limits.
                        if (t.lotag != lotag || t.hitag != f.hitag || !validSector(t.sectnum))
                            return;
                        const ActorData &ta = g_actor[j];
                        const int32_t m = t.shade;
                        Sector &ts = sectorArray[t.sectnum];
                        forEachWall(ts,
                                    [&](int32_t, Wall &w)
                                    {
                                        if (w.hitag == 1)
                                            return;
                                        int32_t shade = w.shade + x;
                                        // The partner's shade is the lower limit and its word 2
                                        // the upper limit for walls. A wall at 10 with a step of
                                        // -3 and a lower limit of 8 would reach 7 and is held at
                                        // 8.
                                        if (shade < m)
                                            shade = m;
                                        else if (shade > ta.scriptWord[2])
                                            shade = ta.scriptWord[2];
                                        wallTrackedSet(w.shade, shade);
                                        if (validWall(w.backwall) && wallArray[w.backwall].hitag != 1)
                                            wallTrackedSet(wallArray[w.backwall].shade, w.shade);
                                    });
                        auto clamp = [&](int32_t v, int32_t hi) { return v < m ? m : v > hi ? hi : v; };
                        // Floor and ceiling share the walls' lower limit but have upper limits of
                        // their own, in words 0 and 1.
                        sectorTrackedSet(ts.floorshade, clamp(ts.floorshade + x, ta.scriptWord[0]));
                        sectorTrackedSet(ts.ceilingshade, clamp(ts.ceilingshade + x, ta.scriptWord[1]));
                        if (Game_IsGt() && ts.hitag == 1)
                            sectorTrackedSet(ts.ceilingshade, ta.scriptWord[1]);
                    });
}

// Counts calls in word 0 while the door counts as open and operates the sector once the count
// exceeds the group number. With a group of 3 the first four calls raise the count to 4 and the
// fifth operates the door.
void Effector_DoorCloser(EffectorFrame &f)
{
    ActorData &a = f.a;
    const int32_t lotag = f.sec.lotag;
    const int32_t low = lotag & 0xFF;
    // 32791 is 0x8000 + 23, so a sector of type 23 arms the timer through that bit and not through
    // its open height. The cast lets a sign-extended lotag match as well.
    const bool armed = low == 27 || (f.sec.floorz > f.sec.ceilingz && low != 23) || (uint16_t)lotag == 32791;
    if (!armed)
    {
        a.scriptWord[0] = 0;
        return;
    }
    bool blocked = false;
    if (low != 27 && lotag != 0 && lotag != 30 && lotag != 31)
        forEachPlayer(
            [&](int, PlayerState &ps)
            {
                const int ps_i = playerSprite(ps);
                if (ps_i >= 0 && spriteArray[ps_i].sectnum == f.sector)
                    blocked = true;
            });
    // A player inside pauses the timer without resetting it, so the count goes on from the same
    // value once the sector is empty.
    if (blocked)
        return;
    if (a.scriptWord[0] > f.hitag)
    {
        // With the ceiling still moving, the count is kept and the attempt repeats on the next
        // call.
        if (!Game_IsGt() && (lotag == 20 || lotag == 21 || lotag == 22 || lotag == 26) &&
            Sector_FindAnimation(&f.sec.ceilingz) >= 0)
            return;
        Sector_OperateWithActivators(f.sector, f.i);
        a.scriptWord[0] = 0;
    }
    else
        a.scriptWord[0]++;
}

// Word 0 is the switch: 1 brightens step by step, 2 means the target was reached, and 3 restores
// the stored shades and returns to 0. A 1 in word 3 also restores, then deletes the effector.
void Effector_LightSwitch(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] == 3 || a.scriptWord[3] == 1)
    {
        sectorTrackedSet(f.sec.floorpalnum, 0);
        sectorTrackedSet(f.sec.ceilingpalnum, 0);
        forEachWall(f.sec,
                    [&](int32_t, Wall &w)
                    {
                        if (w.hitag == 1)
                            return;
                        wallTrackedSet(w.shade, a.scriptWord[1]);
                        wallTrackedSet(w.palnum, 0);
                    });
        sectorTrackedSet(f.sec.floorshade, a.scriptWord[1]);
        sectorTrackedSet(f.sec.ceilingshade, a.scriptWord[2]);
        a.scriptWord[0] = 0;
        shadeAlignedSprites(f);
        if (a.scriptWord[3] == 1)
            A_DeleteSprite(f.i);
        return;
    }
    if (a.scriptWord[0] != 1)
        return;
    // Type 48 leaves the floor alone, so its progress has to be measured on the ceiling; the other
    // types go by the floor.
    const int32_t shade = f.type == 48 ? f.sec.ceilingshade : f.sec.floorshade;
    // Steps of 2 may overshoot by one: from 11 toward 6 the shade goes 9, 7, 5, and the next call
    // sets word 0 to 2.
    if (shade > s.shade)
    {
        if (f.type != 48)
        {
            sectorTrackedSet(f.sec.floorpalnum, s.palnum);
            sectorTrackedSet(f.sec.floorshade, f.sec.floorshade - 2);
        }
        if (f.type != 47)
        {
            sectorTrackedSet(f.sec.ceilingpalnum, s.palnum);
            sectorTrackedSet(f.sec.ceilingshade, f.sec.ceilingshade - 2);
        }
        forEachWall(f.sec,
                    [&](int32_t, Wall &w)
                    {
                        if (w.hitag == 1)
                            return;
                        wallTrackedSet(w.palnum, s.palnum);
                        wallTrackedSet(w.shade, w.shade - 2);
                    });
    }
    else
        a.scriptWord[0] = 2;
    shadeAlignedSprites(f);
}

// Word 0 is 999 while the camera follows the player and negative while it holds the view for a
// fixed number of calls. Nothing is claimed unless a demo mode is on, the player's sprite has
// health left and the view is the machine's own player.
void Effector_DemoCamera(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (g_settings.demoMode == 0 || !g_settings.cl_democams)
        return;
    a.savedPal = s.ang;
    PlayerState *ps = g_playerState[f.player];
    if (!ps)
        return;
    const int ps_i = playerSprite(*ps);
    if (ps_i < 0 || spriteArray[ps_i].extra <= 0 || g_myPlayer != g_viewPlayer)
        return;
    int16_t &camera = g_settings.cameraSprite;
    // Each call of the hold claims the view again and counts up toward 0, where normal tracking
    // resumes.
    if (a.scriptWord[0] < 0)
    {
        camera = (int16_t)f.i;
        a.scriptWord[0]++;
        return;
    }
    if (g_settings.demoMode != 2 || ps->cameraSprite >= 0)
        return;
    const int32_t toPlayer = geomVectorAngle(ps->position[0] - s.x, ps->position[1] - s.y);
    if (engineLineOfSight(s.x, s.y, s.z, s.sectnum, ps->position[0], ps->position[1], ps->position[2], ps->sector))
    {
        // Compared as unsigned, so a hitag above 32767 still works as a large range and a negative
        // distance is out of range.
        if ((uint32_t)f.distance < (uint32_t)(uint16_t)s.hitag)
        {
            camera = (int16_t)f.i;
            a.scriptWord[0] = 999;
            // Turns by an eighth of the remaining angle per call, so a gap of 80 closes by 10 and
            // the motion eases out.
            spriteTrackedAddShort(&s.ang, Actor_AngleDelta(s.ang, toPlayer) >> 3);
            // Derives a view pitch around 100 from the height difference: a player 2570 units
            // above the camera gives 110.
            spriteTrackedSet(s.vely, 100 + (s.z - ps->position[2]) / 257);
        }
        else if (a.scriptWord[0] == 999)
        {
            // When another sprite took the view in the meantime, this one takes it back and holds
            // it for ten calls.
            a.scriptWord[0] = camera == f.i ? 0 : -10;
            camera = (int16_t)f.i;
        }
    }
    else
    {
        // Out of sight, the camera turns straight to the player's direction without easing.
        spriteTrackedSet(s.ang, toPlayer);
        if (a.scriptWord[0] == 999)
        {
            a.scriptWord[0] = camera == f.i ? 0 : -20;
            camera = (int16_t)f.i;
        }
    }
}

// One storm cycle runs on the clock in word 2 over a span of 64 to 575 calls in word 1. With a
// span of 64 the slap sounds at 8, flashes fall in 9 to 15, the bolts are hidden at 16, thunder
// follows at 32, and 65 ends the cycle. Word 5 delays the handler while it is above zero.
void Effector_Lightning(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (Game_IsGt())
        return;
    if (a.scriptWord[5] > 0)
    {
        a.scriptWord[5]--;
        return;
    }
    if (a.scriptWord[0] == 0)
    {
        // Distance matters only for starting a cycle; one that is under way runs on when the
        // player leaves.
        if (f.distance > 15500)
            return;
        a.scriptWord[0] = 1;
        a.scriptWord[1] = 64 + (draw() & 511);
        a.scriptWord[2] = 0;
        return;
    }
    PlayerState *view = g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
    a.scriptWord[2]++;
    const int32_t t = a.scriptWord[2], span = a.scriptWord[1];
    auto forEachBolt = [&](auto &&fn)
    {
        forEachInStatus(0,
                        [&](int j, Sprite &b)
                        {
                            if (b.picnum == NATURALLIGHTNING && b.hitag == s.hitag)
                                fn(j, b);
                        });
    };
    if (t > span)
    {
        a.scriptWord[0] = 0;
        if (view)
            view->visibility = (int16_t)g_defaultVisibility;
    }
    else if (t == span >> 1)
        S_PlaySpriteSound(THUNDER, f.i);
    else if (t == span >> 3)
        S_PlaySpriteSound(LIGHTNING_SLAP, f.i);
    else if (t == span >> 2)
        forEachBolt([](int, Sprite &b) { spriteTrackedOrShort(&b.cstat, 0x8000); });
    else if (t > span >> 3 && t < span >> 2)
    {
        const bool sees = view && engineLineOfSight(s.x, s.y, s.z, s.sectnum, view->position[0], view->position[1],
                                                    view->position[2], view->sector);
        // The draw is taken first, whatever the word's parity.
        const int32_t r = draw();
        // Flashes happen on odd clock values only, so an even one in between puts the visibility
        // back.
        if ((r >> 8) >= 63 && (t & 1))
        {
            if (sees)
                view->visibility = 0;
        }
        else if (sees)
            view->visibility = (int16_t)g_defaultVisibility;
        bool struck = false;
        forEachBolt(
            [&](int j, Sprite &b)
            {
                // Once a player was hurt, the remaining bolts are skipped before their draw, so
                // they neither change state nor consume random values.
                if (struck)
                    return;
                const int32_t r2 = draw();
                if (!((r2 >> 8) >= 223 && (t & 1)))
                {
                    spriteTrackedOrShort(&b.cstat, 0x8000);
                    return;
                }
                // Clearing 0x8000 makes the bolt visible; the same bit hides it again on a call
                // without a strike.
                spriteTrackedAndShort(&b.cstat, ~0x8000);
                Spawn_Sprite(j, SMALLSMOKE);
                PlayerState *near = g_playerState[f.player];
                if (!near)
                    return;
                const int p_i = playerSprite(*near);
                if (p_i < 0 || Actor_ApproxDistance2D(near->position[0] - b.x, near->position[1] - b.y) > 767)
                    return;
                if (!S_IsPlayingOnSprite(p_i, BRAX_LONGTERM_PAIN))
                    S_PlaySpriteSound(BRAX_LONGTERM_PAIN, p_i);
                S_PlaySpriteSound(SHORT_CIRCUIT, p_i);
                const int32_t hurt = draw();
                // Costs the player 8 to 15 points, written straight to the health and not left as
                // a pending hit.
                spriteTrackedSubShort(&spriteArray[p_i].extra, 8 + (hurt & 7));
                near->flash[0] = 16;
                near->flash[1] = 0;
                near->flash[2] = 0;
                near->flash[3] = 32;
                struck = true;
            });
    }
}

void Effector_QuakeDebris(EffectorFrame &f)
{
    if (g_earthquakeTime <= 0)
        return;
    // Drawn only while a quake lasts, with one value in eight throwing a piece.
    if ((draw() & 7) == 0)
        throwScrap(f.i);
}

// A word 0 of zero keeps the shooter idle. Once started, it fires when the word is 1.
void Effector_Shooter(EffectorFrame &f)
{
    ActorData &a = f.a;
    if (a.scriptWord[0] == 0)
        return;
    // The projectile comes from the sector's extra: a value outside the tiles fires nothing.
    if (a.scriptWord[0] == 1 && f.sec.extra >= 0 && f.sec.extra < MAX_TILES)
        Weapon_Shoot(f.i, f.sec.extra);
    // Reset to 0 and raised to 1 in the same call, so the next call fires again and shots are 130
    // calls apart. Left at 0, the shooter would go idle.
    if (a.scriptWord[0] == 130)
        a.scriptWord[0] = 0;
    a.scriptWord[0]++;
}

// Moves the effector to status 14 and leaves the sector's light untouched.
void Effector_OtherLights(EffectorFrame &f)
{
    spriteChangeStatus(f.i, 14);
}

// Each call advances the pane by one tile on both sides, and the last one opens it. With word 0 at
// 0 and word 1 at 2 the glass cracks on three calls and is removed on the third.
void Effector_Glass(EffectorFrame &f)
{
    ActorData &a = f.a;
    const int32_t k = a.scriptWord[2];
    // The wall comes from a word: one outside the map breaks nothing.
    if (!validWall(k))
        return;
    Wall &w = wallArray[k];
    auto crack = [](Wall &v)
    {
        // Swaps the one-way bit 0x20 for the masked bit 0x10, so the crack tile is drawn on the
        // wall.
        wallTrackedSet(v.cstat, (v.cstat & ~0x20) | 0x10);
        wallTrackedSet(v.maskpicnum, v.maskpicnum + 1);
    };
    crack(w);
    Wall *back = validWall(w.backwall) ? &wallArray[w.backwall] : nullptr;
    if (back)
        crack(*back);
    if (a.scriptWord[0] < a.scriptWord[1])
    {
        a.scriptWord[0]++;
        return;
    }
    // 174 is 0xAE: it drops the blocking bit 1, the masked bit 16 and the hitscan bit 64, along
    // with all bits above the low byte, so the opening can be walked and shot through.
    wallTrackedSet(w.cstat, w.cstat & 174);
    if (back)
        wallTrackedSet(back->cstat, back->cstat & 174);
    A_DeleteSprite(f.i);
}

// Lasts 81 calls for type 130 and 41 for the other type, with each call having a chance to spawn
// one small explosion at a random height.
void Effector_Shower(EffectorFrame &f)
{
    ActorData &a = f.a;
    const bool big = f.type == 130;
    if (a.scriptWord[0] > (big ? 80 : 40))
    {
        A_DeleteSprite(f.i);
        return;
    }
    a.scriptWord[0]++;
    const int32_t d = f.sec.floorz - f.sec.ceilingz;
    if ((draw() >> 8) < (big ? 191 : 223))
        return;
    // A closed sector has no room for a blast: nothing is spawned.
    if (d <= 0)
        return;
    const int j = Spawn_Sprite(f.i, EXPLOSION2);
    // All four values are drawn before the spawn result is tested, so a failed spawn does not
    // shift the random sequence.
    const int32_t size = draw();
    const int32_t height = draw();
    const int32_t turn = draw();
    const int32_t speed = draw();
    if (j < 0)
        return;
    Sprite &e = spriteArray[j];
    const uint8_t repeat = (uint8_t)(2 + (size & (big ? 7 : 3)));
    spriteTrackedSet(e.xsize, repeat);
    spriteTrackedSet(e.ysize, repeat);
    // The remainder lies below d, so the blast sits between the floor and just under the ceiling;
    // d is known to be positive here.
    spriteTrackedSet(e.z, f.sec.floorz - (height % d));
    spriteTrackedAddShort(&e.ang, 256 - (turn % 511));
    spriteTrackedSet(e.velx, speed & 127);
    // Uses the angle and speed written just above, so those two lines must come first.
    const WorldPosition change = {alongX(e.velx, e.ang), alongY(e.velx, e.ang), e.velz};
    Actor_MoveClipped(j, &change, CLIPTYPE_ACTOR);
}
