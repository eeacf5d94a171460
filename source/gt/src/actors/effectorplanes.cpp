// The effectors that move floors and ceilings up and down, the type-31 floor step and the wave floors' tilt.
#include "effectors.h"

#include "actorphysics.h"
#include "effectorrules.h"
#include "gametic.h"
#include "grpinfo.h"
#include "playerlogic.h"
#include "screentext.h"
#include "sectors.h"
#include "spawn.h"
#include "spritesound.h"
#include "stacksector.h"
#include "tilelabels.h"

#include <cstdlib>

using namespace effector;

namespace
{

// The height moves towards the target by the step, and lands on it when nearer than that.
void approach(int32_t &height, int32_t target, int32_t step)
{
    // The test is strict, yet a gap equal to the step also ends on the target, because the other
    // branch then adds exactly that gap. From height 100 with step 32, a target of 130 is set at
    // once, while a target of 200 gives 132.
    if (std::abs(target - height) < step)
        sectorTrackedSet(height, target);
    else
        sectorTrackedSet(height, height + sign(target - height) * step);
}

// The sprites of the sector ride a floor step: players standing on it, and resting sprites not on status 3
// (nor 4 in the first game).
void rideFloor(const EffectorFrame &f, int32_t step, bool firstGameSkips4)
{
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        // A player's sprite goes through both tests. The player's own position
                        // moves here, when onGround is exactly 1, and the sprite may still be
                        // moved by the test below.
                        if (t.picnum == APLAYER && t.owner >= 0)
                        {
                            PlayerState *ps = playerOfSprite(t);
                            if (ps && ps->onGround == 1)
                                ps->position[2] += step;
                        }
                        if (t.velz == 0 && t.statnum != 3 && !(firstGameSkips4 && t.statnum == 4))
                        {
                            spriteTrackedAddInt(&t.z, step);
                            // Levelling the previous height with the new one leaves no difference
                            // between them after the step. The floor height is copied too, so the
                            // sector's floor has to be moved before this loop runs, as the callers
                            // do.
                            g_actor[j].prevZ = t.z;
                            g_actor[j].floorZ = f.sec.floorz;
                        }
                    });
}

} // namespace

// Makes one step of a floor and handles its arrival. The goal decides when the floor has arrived,
// while the difference gives only the sign of the step, so a caller may take the direction from
// two fixed heights. The direction argument is not a direction of movement here: it is stored in
// word 2 on arrival, as the leg Effector_FloorRise takes at its next start.
void World_StepEffectorFloor(int effector, int setFloor, int32_t goal, int32_t direction, int32_t difference)
{
    Sprite &s = spriteArray[effector];
    if (!validSector(s.sectnum))
        return;
    ActorData &a = g_actor[effector];
    Sector &sec = sectorArray[s.sectnum];
    // Arrival means being nearer than one step. With vely 256, a floor at 1000 and a goal of 1200
    // the gap of 200 counts as arrived; a gap of 256 still takes a step.
    if (std::abs(sec.floorz - goal) < s.vely)
    {
        // With setFloor zero the floor stays where it stopped, up to vely - 1 units from the goal.
        if (setFloor)
            sectorTrackedSet(sec.floorz, goal);
        a.scriptWord[2] = direction;
        // Effector_FloorRise works only while word 0 is 1, so clearing it halts the floor until
        // something sets it again. In the first game word 3 is loaded with the number of passes
        // that method waits before the next trip starts moving.
        a.scriptWord[0] = 0;
        if (!Game_IsGt())
            a.scriptWord[3] = s.hitag;
        Sector_PlayOperateSound(s.sectnum, effector);
        return;
    }
    const int32_t step = sign(difference) * s.vely;
    sectorTrackedSet(sec.floorz, sec.floorz + step);
    // rideFloor reads nothing but the sector index and the sector from the frame, so the last two
    // members can stay zero here.
    EffectorFrame f{effector, s, a, s.sectnum, sec, (uint16_t)s.lotag, s.hitag, 0, 0};
    rideFloor(f, step, !Game_IsGt());
}

// Word 2 is both the trigger and the pass counter. Zero means waiting; once it is set, each call
// moves the planes and counts up, until the count passes 256 and the effector removes itself.
void Effector_ExplosiveMove(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[2] == 0)
        return;
    // The lowest bit is set so that the step is at least 1 even for a vely of zero. A vely of 16
    // gives 513.
    const int32_t j = (s.vely << 5) | 1;
    if (s.ang == 512)
    {
        // With an angle of 512 just one plane moves: the ceiling when owner is not zero, the floor
        // when it is. Word 0 holds the ceiling's target and word 1 the floor's.
        const int cf = s.owner != 0 ? 0 : 1;
        int32_t &plane = cf == 0 ? f.sec.ceilingz : f.sec.floorz;
        approach(plane, a.scriptWord[cf == 0 ? 0 : 1], j);
        // A plane that belongs to a stack group takes its group along. Chain 0 links sectors by
        // their ceilings and chain 1 by their floors, and both get the same height so that the
        // joined planes stay level.
        const int group = stackGetSectorGroup(f.sector, cf);
        if (group >= 0 && group < MAX_STACK_GROUPS)
        {
            const int32_t height = plane;
            int steps = 0;
            // The step count ends the walk even if the links form a loop, and the range test on k
            // guards the array index.
            for (int k = StackGroupChains.head[group][0]; k >= 0 && k < MAX_SECTORS && steps < MAX_SECTORS;
                 k = StackGroupChains.next[k][0], steps++)
            {
                sectorTrackedSet(sectorArray[k].ceilingz, height);
                sectorTrackedSet(sectorArray[k].ceilingflags, sectorArray[k].ceilingflags & ~0x0B80);
            }
            steps = 0;
            for (int k = StackGroupChains.head[group][1]; k >= 0 && k < MAX_SECTORS && steps < MAX_SECTORS;
                 k = StackGroupChains.next[k][1], steps++)
            {
                sectorTrackedSet(sectorArray[k].floorz, height);
                sectorTrackedSet(sectorArray[k].floorflags, sectorArray[k].floorflags & ~0x0B80);
            }
        }
    }
    else
    {
        // For other angles the floor travels step by step, but the ceiling jumps to its target in
        // the first pass.
        approach(f.sec.floorz, a.scriptWord[1], j);
        sectorTrackedSet(f.sec.ceilingz, a.scriptWord[0]);
    }
    // Word 3 goes from 1 to 2 so that this block runs once. The flag bit is toggled, not set, so a
    // second run would undo it.
    if (a.scriptWord[3] == 1)
    {
        a.scriptWord[3] = 2;
        sectorTrackedToggleBit0(&f.sec.ceilingflags);
        if (s.ang == 512)
        {
            for (int32_t k = f.sec.firstwall; k < f.sec.firstwall + f.sec.wallcount && validWall(k); k++)
                wallTrackedSet(wallArray[k].shade, s.shade);
            sectorTrackedSet(f.sec.floorshade, s.shade);
            const PlayerState *p0 = g_playerState[0];
            // The new ceiling picture and shade are copied from the sector that player 0 names as
            // its parallax sector, provided that sector is valid.
            if (p0 && validSector(p0->parallaxSector))
            {
                const Sector &sky = sectorArray[p0->parallaxSector];
                sectorTrackedSet(f.sec.ceilingpicnum, sky.ceilingpicnum);
                sectorTrackedSet(f.sec.ceilingshade, sky.ceilingshade);
            }
        }
    }
    a.scriptWord[2]++;
    // The count is tested after the increment: a counter that starts at 1 reaches 257 on the 256th
    // pass. The return matters because the sprite is gone by then.
    if (a.scriptWord[2] > 256)
    {
        A_DeleteSprite(f.i);
        return;
    }
    // The count equals 4 in a single pass, so the seven pieces of scrap are thrown once.
    if (a.scriptWord[2] == 4 && s.ang != 512)
        for (int k = 0; k < 7; k++)
            throwScrap(f.i);
}

// Moves a ceiling up and down without end as long as a reactor sprite stays in the sector. The
// effector's shade is the direction flag: 0 raises the ceiling by 512 a pass and 1 lowers it by
// 1024. Heights grow downwards, so a ceiling with a larger z than the floor has gone past it and
// turns back up.
void Effector_ReactorPiston(EffectorFrame &f)
{
    Sprite &s = f.s;
    f.a.scriptWord[2] += 32;
    if (f.sec.floorz < f.sec.ceilingz)
    {
        spriteTrackedSet(s.shade, 0);
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz - 512);
    }
    else if (f.sec.ceilingz < f.a.scriptWord[3])
    {
        // The search for a reactor is made just at the top of the stroke, when the ceiling has
        // risen above word 3. If neither tile is found the effector deletes itself, and the
        // ceiling stays up at that height.
        bool reactor = false;
        forEachInSector(f.sector,
                        [&](int, Sprite &t)
                        {
                            if (t.picnum == REACTOR || t.picnum == REACTOR2)
                                reactor = true;
                        });
        if (!reactor)
        {
            A_DeleteSprite(f.i);
            return;
        }
        spriteTrackedSet(s.shade, 1);
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + 1024);
    }
    else
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + (s.shade != 0 ? 1024 : -512));
    Actor_DragSectorWalls(f.i);
    relink(f.i);
}

// Moves the whole sector like a lift cabin and, once per trip, shifts its contents to the partner
// cabin. Word 0 is the direction, -1 up and 1 down, and 0 is at rest. Both planes move by four
// times vely: a vely of 64 going up gives -256. At rest the step is zero, but the loop still
// refreshes the stored floor and ceiling heights.
void Effector_WarpElevator(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    const int32_t q = a.scriptWord[0] * (s.vely << 2);
    sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + q);
    sectorTrackedSet(f.sec.floorz, f.sec.floorz + q);
    const bool net = Game_IsNetworkGame();
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        if (t.statnum == 10 && t.owner >= 0)
                        {
                            if (PlayerState *ps = playerOfSprite(t))
                            {
                                // Outside a network game the previous height is taken before the
                                // move, so it differs from the new one by the step. In a network
                                // game it is taken afterwards and the two are equal.
                                if (!net)
                                    ps->previousPosition[2] = ps->position[2];
                                ps->position[2] += q;
                                ps->floorZ += q;
                                ps->ceilingZ += q;
                                if (net)
                                    ps->previousPosition[2] = ps->position[2];
                            }
                        }
                        // Sprites on status 3, the effectors themselves, keep their height; they
                        // get just the new plane heights below.
                        if (t.statnum != 3)
                        {
                            g_actor[j].prevZ = t.z;
                            spriteTrackedAddInt(&t.z, q);
                        }
                        g_actor[j].floorZ = f.sec.floorz;
                        g_actor[j].ceilingZ = f.sec.ceilingz;
                    });
    if (a.scriptWord[0] == 0)
        return;
    // The stop height in word 2 is tested before the warp, so a cabin that has arrived never looks
    // for its partner.
    if (std::abs(f.sec.floorz - a.scriptWord[2]) <= s.vely)
    {
        Sector_StartLinkedEffectors(f.i, 0);
        return;
    }
    // The warp waits for a height that depends on the direction: going up, the floor must have
    // reached word 3; going down, the ceiling must have reached word 4.
    if (a.scriptWord[0] == -1)
    {
        if (f.sec.floorz > a.scriptWord[3])
            return;
    }
    else if (f.sec.ceilingz < a.scriptWord[4])
        return;
    if (a.scriptWord[1] == 0)
        return;
    // The permission to warp is used up before the search, so it is spent even when no partner is
    // found and the cabin simply moves on.
    a.scriptWord[1] = 0;
    int partner = -1;
    // The partner is another type 17 effector with the same hitag, whose sector tag differs by one
    // in the direction of travel. From a sector tagged 5, going up looks for tag 6 and going down
    // for tag 4.
    for (int j = spriteLists.statusHead[3]; j >= 0 && partner < 0; j = spriteLists.statusNext[j])
    {
        const Sprite &t = spriteArray[j];
        if (j != f.i && t.lotag == 17 && validSector(t.sectnum) &&
            sectorArray[t.sectnum].hitag == f.sec.hitag - a.scriptWord[0] && t.hitag == s.hitag)
            partner = j;
    }
    if (partner < 0)
        return;
    const Sprite &to = spriteArray[partner];
    const Sector &toSec = sectorArray[to.sectnum];
    // Places are carried over relative to the two effector sprites, and heights relative to the
    // floors. With this floor at 8192 and a player at 1024, the player is 7168 above it; over a
    // floor at -4096 that gives -11264.
    const int32_t dx = to.x - s.x, dy = to.y - s.y;
    const int32_t floorHere = f.sec.floorz;
    forEachInSector(f.sector,
                    [&](int j, Sprite &t)
                    {
                        if (t.statnum == 10 && t.owner >= 0)
                        {
                            PlayerState *ps = playerOfSprite(t);
                            if (!ps)
                                return;
                            ps->position[0] += dx;
                            ps->position[1] += dy;
                            ps->position[2] = toSec.floorz - (floorHere - ps->position[2]);
                            g_actor[j].floorZ = toSec.floorz;
                            g_actor[j].ceilingZ = toSec.ceilingz;
                            // The bob origin and the previous position are moved along as well,
                            // otherwise they would still refer to the cabin that was left.
                            ps->bobOrigin[0] = ps->position[0];
                            ps->bobOrigin[1] = ps->position[1];
                            for (int k = 0; k < 3; k++)
                                ps->previousPosition[k] = ps->position[k];
                            ps->floorZ = toSec.floorz;
                            ps->ceilingZ = toSec.ceilingz;
                            ps->bobCounter = 0;
                            spriteChangeSector(j, to.sectnum);
                            ps->sector = to.sectnum;
                        }
                        else if (t.statnum != 3)
                        {
                            spriteTrackedAddInt(&t.x, dx);
                            spriteTrackedAddInt(&t.y, dy);
                            g_actor[j].prevX = t.x;
                            g_actor[j].prevY = t.y;
                            spriteTrackedSet(t.z, toSec.floorz - (floorHere - t.z));
                            g_actor[j].prevZ = t.z;
                            spriteChangeSector(j, to.sectnum);
                            relink(j);
                            g_actor[j].floorZ = toSec.floorz;
                            g_actor[j].ceilingZ = toSec.ceilingz;
                        }
                    });
}

// Moves a plane by a limited amount per start. While word 0 is set, the plane moves by the
// sector's extra in each pass, and after hitag passes it rests until it is started again: an extra
// of 256 and a hitag of 8 give 2048 per start. A nonzero palnum heads for word 1, otherwise the
// goal is the sprite's z; an angle of 512 picks the ceiling, other angles the floor. Reaching the
// goal deletes the effector, so it cannot be started again.
void Effector_Incremental(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] == 0)
        return;
    const int32_t e = f.sec.extra;
    const bool ride = !Game_IsGt();
    if (s.palnum != 0)
    {
        if (s.ang == 512)
        {
            sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz - e);
            // The plane may step past its goal, so it is set back onto it before the effector
            // goes. A plane moving up compares with <= because z falls on the way up.
            if (f.sec.ceilingz <= a.scriptWord[1])
            {
                sectorTrackedSet(f.sec.ceilingz, a.scriptWord[1]);
                A_DeleteSprite(f.i);
                return;
            }
        }
        else
        {
            sectorTrackedSet(f.sec.floorz, f.sec.floorz + e);
            // Things on the floor are carried along in the first game only, and after floorz has
            // changed, because rideFloor copies the new height.
            if (ride)
                rideFloor(f, e, true);
            if (f.sec.floorz >= a.scriptWord[1])
            {
                sectorTrackedSet(f.sec.floorz, a.scriptWord[1]);
                A_DeleteSprite(f.i);
                return;
            }
        }
    }
    else
    {
        if (s.ang == 512)
        {
            sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + e);
            if (f.sec.ceilingz >= s.z)
            {
                sectorTrackedSet(f.sec.ceilingz, s.z);
                A_DeleteSprite(f.i);
                return;
            }
        }
        else
        {
            sectorTrackedSet(f.sec.floorz, f.sec.floorz - e);
            if (ride)
                rideFloor(f, -e, true);
            if (f.sec.floorz <= s.z)
            {
                sectorTrackedSet(f.sec.floorz, s.z);
                A_DeleteSprite(f.i);
                return;
            }
        }
    }
    a.scriptWord[2]++;
    if (a.scriptWord[2] >= s.hitag)
    {
        a.scriptWord[2] = 0;
        a.scriptWord[0] = 0;
    }
}

// Works in stages kept in word 0: 0 waits for an explosion, 1 takes down the force walls once, and
// 2 lowers the ceiling. When the ceiling meets the floor, the linked rotating sectors are
// recoloured and told to end, and the effector deletes itself.
void Effector_CeilingDrop(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] == 0)
    {
        bool triggered = false;
        const bool gt = Game_IsGt();
        for (int j = spriteLists.statusHead[5]; j >= 0 && !triggered; j = spriteLists.statusNext[j])
        {
            const Sprite &t = spriteArray[j];
            // Under Game_IsGt an EXPLOSION2 in any sector is enough, while EXPLOSION3 has to be in
            // this one. Otherwise EXPLOSION2 counts only in this sector.
            if (gt)
                triggered = t.picnum == EXPLOSION2 || (t.picnum == EXPLOSION3 && t.sectnum == f.sector);
            else
                triggered = t.picnum == EXPLOSION2 && t.sectnum == f.sector;
        }
        if (!triggered)
            return;
        if (g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS && g_playerState[g_myPlayer])
            Text_ShowQuote(8, g_playerState[g_myPlayer]);
        forEachInStatus(3,
                        [&](int j, Sprite &t)
                        {
                            // The mask drops the top bit of the tag, so a type is recognised with
                            // or without it.
                            const int32_t type = t.lotag & 0x7FFF;
                            if (t.hitag != s.hitag)
                                return;
                            if (type == 0)
                            {
                                if (!liveSprite(t.owner) || !validSector(t.sectnum))
                                    return;
                                const Sprite &o = spriteArray[t.owner];
                                Sector &ts = sectorArray[t.sectnum];
                                sectorTrackedSet(ts.floorshade, o.shade);
                                sectorTrackedSet(ts.ceilingshade, o.shade);
                                sectorTrackedSet(ts.floorpalnum, o.palnum);
                                sectorTrackedSet(ts.ceilingpalnum, o.palnum);
                            }
                            else if ((type == 1 || type == 12 || type == 19) && g_actor[j].scriptWord[0] == 0)
                            {
                                // This effector is on the list too, with its own hitag and word 0
                                // still at 0, so this line is also what moves it on to stage 1.
                                // For a type 1 pivot the same value starts the turning in
                                // Effector_Rotate.
                                g_actor[j].scriptWord[0] = 1;
                                spriteTrackedSet(t.owner, f.i);
                            }
                        });
        return;
    }
    if (a.scriptWord[0] == 1)
    {
        a.scriptWord[0] = 2;
        for (int32_t k = f.sec.firstwall; k < f.sec.firstwall + f.sec.wallcount && validWall(k); k++)
        {
            Wall &w = wallArray[k];
            if (w.maskpicnum != BIGFORCE)
                continue;
            // 174 keeps bits 2, 4, 8, 32 and 128. In Build's wall flags that drops blocking (1),
            // masking (16) and hit detection (64), along with everything above 255. The other side
            // of the wall needs the same, as it has flags of its own.
            wallTrackedSet(w.cstat, w.cstat & 174);
            wallTrackedSet(w.maskpicnum, 0);
            if (validWall(w.backwall))
            {
                wallTrackedSet(wallArray[w.backwall].cstat, wallArray[w.backwall].cstat & 174);
                wallTrackedSet(wallArray[w.backwall].maskpicnum, 0);
            }
        }
    }
    // The ceiling may step past the floor here; the next pass then skips this branch and sets it
    // level.
    if (f.sec.ceilingz < f.sec.floorz)
    {
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + s.vely);
        return;
    }
    sectorTrackedSet(f.sec.ceilingz, f.sec.floorz);
    forEachInStatus(3,
                    [&](int, Sprite &t)
                    {
                        if (t.lotag != 0 || t.hitag != s.hitag || !liveSprite(t.owner) || !validSector(t.sectnum))
                            return;
                        const Sprite &o = spriteArray[t.owner];
                        if (!validSector(o.sectnum))
                            return;
                        const Sector &os = sectorArray[o.sectnum];
                        Sector &ts = sectorArray[t.sectnum];
                        // Floor and ceiling both take the floor colours of the sector in which the
                        // pivot stands, not the pivot sprite's own as at the trigger.
                        sectorTrackedSet(ts.floorpalnum, os.floorpalnum);
                        sectorTrackedSet(ts.ceilingpalnum, os.floorpalnum);
                        sectorTrackedSet(ts.floorshade, os.floorshade);
                        sectorTrackedSet(ts.ceilingshade, os.floorshade);
                        // Effector_Rotate reads this word of its pivot and deletes its effector
                        // when it finds 2, which ends the turning.
                        g_actor[t.owner].scriptWord[0] = 2;
                    });
    A_DeleteSprite(f.i);
}

void Effector_DropPlane(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] == 0)
        return;
    int32_t &plane = s.ang == 1536 ? f.sec.ceilingz : f.sec.floorz;
    if (a.scriptWord[0] == 1)
    {
        // The speed is worked out once, at the start, as 16 times vely towards the sprite's z. A
        // vely of 64 gives 1024 a pass, negative when the plane has to go up.
        spriteTrackedSet(s.velz, sign(s.z - plane) * (s.vely << 4));
        a.scriptWord[0] = 2;
    }
    // The sector's extra is a delay that loses one per pass; the plane stays still until it is
    // zero.
    if (f.sec.extra != 0)
    {
        sectorTrackedSet(f.sec.extra, f.sec.extra - 1);
        return;
    }
    sectorTrackedSet(plane, plane + s.velz);
    // The plane snaps to its goal from less than 1024 away. That window is 2047 units wide, so
    // steps up to that size cannot jump over it.
    if (std::abs(plane - s.z) < 1024)
    {
        sectorTrackedSet(plane, s.z);
        A_DeleteSprite(f.i);
    }
}

void Effector_TeethDoor(EffectorFrame &f)
{
    ActorData &a = f.a;
    if (a.scriptWord[1] == 0)
        return;
    // The door whose animation the teeth follow is named by a word: one outside the map has none.
    if (validSector(a.scriptWord[0]) && Sector_FindAnimation(&sectorArray[a.scriptWord[0]].ceilingz) >= 0)
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + f.s.extra * 9);
    else
        a.scriptWord[1] = 0;
}

void Effector_Piston(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[4] == 0)
        return;
    // Word 4 is the on switch in either case, and under Game_IsGt it is the upper end of the
    // stroke as well; otherwise word 3 holds that end.
    const int32_t top = Game_IsGt() ? a.scriptWord[4] : a.scriptWord[3];
    // The direction, kept in the shade, is chosen before the move. The clamps below leave the
    // ceiling exactly at an end, and the next pass finds it there and turns it round.
    if (f.sec.floorz <= f.sec.ceilingz)
        spriteTrackedSet(s.shade, 0);
    else if (f.sec.ceilingz <= top)
        spriteTrackedSet(s.shade, 1);
    const bool sound = Game_IsHt() && g_htPistonSound != 0;
    if (s.shade != 0)
    {
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + (s.vely << 4));
        if (f.sec.ceilingz > f.sec.floorz)
        {
            sectorTrackedSet(f.sec.ceilingz, f.sec.floorz);
            // The sound goes with the clamp, so it is heard in the pass in which the ceiling would
            // have gone beyond the end.
            if (sound)
                S_PlaySpriteSound(371, f.i);
        }
    }
    else
    {
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz - (s.vely << 4));
        if (f.sec.ceilingz < top)
        {
            sectorTrackedSet(f.sec.ceilingz, top);
            if (sound)
                S_PlaySpriteSound(167, f.i);
        }
    }
}

void Effector_Waves(EffectorFrame &f)
{
    Sprite &s = f.s;
    // The hitag is the phase of the wave. At 64 of 2048 a pass, one full wave takes 32 passes.
    spriteTrackedAddShort(&s.hitag, 64);
    // The sprite's z is the middle height of the wave and vely its strength. A sine value of 8192
    // with a vely of 256 gives 2097152, and shifted by 12 that is 512 units. The product is formed
    // in 64 bits so it cannot overflow.
    const int64_t wave = (int64_t)sinOf(s.hitag & 2047) * s.vely;
    sectorTrackedSet(f.sec.floorz, s.z + (int32_t)(wave >> 12));
}

// Slopes each wave floor to meet its neighbour. It reads the neighbours' heights as they stand, so
// it has to follow the pass that moves the waves, or the slopes would fit the previous heights.
void World_TiltWaveFloors(void)
{
    forEachInStatus(3,
                    [&](int, Sprite &s)
                    {
                        if (s.lotag != 29 || !validSector(s.sectnum))
                            return;
                        const Sector &sec = sectorArray[s.sectnum];
                        if (sec.wallcount != 4)
                            return;
                        // In a sector of four walls the third lies opposite the first, which is
                        // the hinge of a slope in Build. Without a sector behind that wall there
                        // is no height to meet.
                        const int32_t third = sec.firstwall + 2;
                        if (!validWall(third) || !validSector(wallArray[third].backsector))
                            return;
                        const Wall &w = wallArray[third];
                        sectorAlignFloorSlope(s.sectnum, w.x, w.y, sectorArray[w.backsector].floorz);
                    });
}

// Moves a floor out and back between the sprite's z and word 1, one leg per start. Word 0 set to 1
// means moving, word 2 tells the leg, and word 3 is the first game's delay. An angle of 1536 goes
// out to z and back to word 1; other angles do the reverse.
void Effector_FloorRise(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] != 1)
        return;
    if (!Game_IsGt() && a.scriptWord[3] > 0)
    {
        a.scriptWord[3]--;
        return;
    }
    if (a.scriptWord[2] == 1)
    {
        const int32_t goal = s.ang == 1536 ? a.scriptWord[1] : s.z;
        // On the way back the floor is set exactly on its goal and word 2 returns to 0. The
        // outward legs below leave the floor where it stops and store 1.
        World_StepEffectorFloor(f.i, 1, goal, 0, goal - f.sec.floorz);
    }
    else if ((s.ang & 2047) == 1536)
        World_StepEffectorFloor(f.i, 0, s.z, 1, s.z - f.sec.floorz);
    else
        World_StepEffectorFloor(f.i, 0, a.scriptWord[1], 1, a.scriptWord[1] - s.z);
    // The bunch is updated on the arriving pass too, so joined floors keep the same height; 1
    // selects the floor, as 0 selects the ceiling in Effector_CeilingRise.
    Sector_SetBunchZ(f.sector, 1, f.sec.floorz);
}

// The ceiling's counterpart of Effector_FloorRise, with the same use of words 0, 1 and 2 and of
// the angle, but with no delay and no riders.
void Effector_CeilingRise(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (a.scriptWord[0] != 1)
        return;
    const int32_t step = s.vely;
    // Arrival is judged at less than two steps: with a vely of 128 a gap of 255 ends the movement
    // and a gap of 256 does not.
    auto close = [&](int32_t target) { return std::abs(f.sec.ceilingz - target) < (step << 1); };
    if (a.scriptWord[2] == 1)
    {
        const int32_t target = s.ang == 1536 ? a.scriptWord[1] : s.z;
        if (close(target))
        {
            sectorTrackedSet(f.sec.ceilingz, target);
            doorSound(f);
            a.scriptWord[2] = 0;
            a.scriptWord[0] = 0;
        }
        else
            sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + sign(target - f.sec.ceilingz) * step);
    }
    else if ((s.ang & 2047) == 1536)
    {
        if (close(s.z))
        {
            a.scriptWord[0] = 0;
            a.scriptWord[2] = 1 - a.scriptWord[2];
            doorSound(f);
            sectorTrackedSet(f.sec.ceilingz, s.z);
        }
        else
            sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + sign(s.z - f.sec.ceilingz) * step);
    }
    else
    {
        if (close(a.scriptWord[1]))
        {
            a.scriptWord[0] = 0;
            a.scriptWord[2] = 1 - a.scriptWord[2];
            doorSound(f);
        }
        else
            sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz - sign(s.z - a.scriptWord[1]) * step);
    }
    Sector_SetBunchZ(f.sector, 0, f.sec.ceilingz);
}

// Cycles between two stages in word 0: 0 presses the ceiling down by vely, 1 lifts it at four
// times that speed. Smoke comes out while the ceiling is lower than the effector sprite, whichever
// way it moves.
void Effector_Crusher(EffectorFrame &f)
{
    Sprite &s = f.s;
    ActorData &a = f.a;
    if (f.sec.ceilingz > s.z)
        for (int k = 0; k < 8; k++)
        {
            spriteTrackedAddShort(&s.ang, draw() & 511);
            const int j = Spawn_Sprite(f.i, SMALLSMOKE);
            // The number is drawn whether or not the smoke was spawned, so the count of draws made
            // here does not depend on a free sprite.
            const int32_t r = draw();
            if (j >= 0)
            {
                Sprite &smoke = spriteArray[j];
                // The speed lies between 96 and 223, along the angle the smoke sprite has.
                spriteTrackedSet(smoke.velx, 96 + (r & 127));
                const WorldPosition change = {alongX(smoke.velx, smoke.ang), alongY(smoke.velx, smoke.ang), smoke.velz};
                Actor_MoveClipped(j, &change, CLIPTYPE_ACTOR);
                relink(j);
            }
            if ((draw() >> 8) >= 239)
                Spawn_Sprite(f.i, EXPLOSION2);
        }
    if (a.scriptWord[0] == 0)
    {
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz + s.vely);
        // A ceiling that goes below the floor pushes the floor down with it, so the sector never
        // has negative height here. The lifting stage leaves the floor where it was pushed.
        if (f.sec.ceilingz > f.sec.floorz)
            sectorTrackedSet(f.sec.floorz, f.sec.ceilingz);
        if (f.sec.ceilingz > s.z + 8192)
            a.scriptWord[0] = 1;
    }
    else if (a.scriptWord[0] == 1)
    {
        sectorTrackedSet(f.sec.ceilingz, f.sec.ceilingz - (s.vely << 2));
        // Back at the height in word 4 the ceiling is set level with it and the next descent
        // begins.
        if (f.sec.ceilingz < a.scriptWord[4])
        {
            sectorTrackedSet(f.sec.ceilingz, a.scriptWord[4]);
            a.scriptWord[0] = 0;
        }
    }
}
