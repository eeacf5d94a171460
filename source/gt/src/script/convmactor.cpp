// One actor's tic: its action frame, its script with per-tile timing, and the move step the script chose.
#include "convmpriv.h"

#include "actorphysics.h"
#include "baselayer.h"
#include "collision.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "osd.h"
#include "playerlogic.h"
#include "sectorquery.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"

#include <cstdlib>

namespace
{

// Stands in for the player record when the caller's index names no player; cleared before each run.
PlayerState scratchPlayer = {};

// Angles count 2048 to a full circle. The mask wraps any value, so -512 reads entry 1536, and
// adding 512 to the angle gives the cosine.
inline int32_t sinOf(int32_t angle)
{
    return SineTable[angle & 2047];
}

int16_t wrapAngle(int32_t angle)
{
    return (int16_t)(angle & 2047);
}

bool isTile(const Sprite &s, int16_t id)
{
    return ConVM_TileId(s.picnum) == id;
}

// Where the actor turns to: the player, or while it looks through a camera the point it left.
void playerPoint(const PlayerState &ps, int32_t *x, int32_t *y)
{
    const bool camera = ps.cameraSprite >= 0;
    *x = camera ? ps.previousPosition[0] : ps.position[0];
    *y = camera ? ps.previousPosition[1] : ps.position[1];
}

// The turn toward a goal by a quarter of the difference; small turns one way are left out.
void faceGoal(Sprite &s, int32_t goal)
{
    // The shift rounds down, so differences of -28 to -1 give -7 to -1 and are dropped, while +28
    // gives 7 and still turns the actor.
    const int32_t d = Actor_AngleDelta(s.ang, goal) >> 2;
    if (d < -7 || d > -1)
        s.ang = wrapAngle(s.ang + d);
}

int32_t sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

bool isFlying(const Sprite &s)
{
    return isTile(s, TILEID_DRONE) || (ConVM_TileFlags(s.picnum) & TILEFLAG_FLYING);
}

// The vertical limits of flying actors: a margin over the floor, a clearance under the ceiling.
void limitFlyingHeight(Sprite &s)
{
    // Z grows downward, so a positive velz is a descent and only the floor matters; level or
    // rising flight is checked against the ceiling.
    if (s.velz > 0)
    {
        const int32_t margin = Game_IsHt() ? 7168 : 7680;
        const int32_t floor = Actor_FloorZUnderCurrent();
        if (s.z > floor - margin)
            s.z = floor - margin;
    }
    else
    {
        const int32_t clearance = isTile(s, TILEID_DRONE) ? 12800 : 16896;
        const int32_t ceiling = Actor_CeilingZAboveCurrent();
        if (s.z - ceiling < clearance)
        {
            // At the ceiling the climb is cancelled as well, while at the floor only the height is
            // corrected.
            s.z = ceiling + clearance;
            s.velz = 0;
        }
    }
}

// The seek of move flag 0x200: the target, its point and the turn toward it.
void seek(int32_t i, int32_t counter)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    PlayerState &ps = vmPlayer();
    const int32_t playerSprite = ps.spriteIndex;
    int32_t target = playerSprite;
    // Outside GT a decoy replaces the player as the target, but only while the actor has a clear
    // line of sight to it.
    if (!Game_IsGt() && ps.decoySprite >= 0 && ps.decoySprite < MAX_SPRITES)
    {
        const Sprite &d = spriteArray[ps.decoySprite];
        if (engineLineOfSight(s.x, s.y, s.z, s.sectnum, d.x, d.y, d.z, d.sectnum))
            target = ps.decoySprite;
    }
    if (target < 0 || target >= MAX_SPRITES)
        return;
    s.owner = (int16_t)target;
    const Sprite &t = spriteArray[target];
    int32_t goal;
    // The player is sought at the point where the actor last saw him, a decoy at its present
    // position.
    if (target == playerSprite)
        goal = geomVectorAngle(a.lastSeenX - s.x, a.lastSeenY - s.y);
    else
        goal = geomVectorAngle(t.x - s.x, t.y - s.y);

    if (s.velx != 0 && !isTile(s, TILEID_DRONE))
    {
        // A moving actor steers only in parts of a 32-count cycle: counts 0 and 1 may sidestep, 19
        // to 25 turn toward the goal, and the rest keep the heading. A standing actor or a drone
        // faces the goal at once.
        const int32_t e = counter & 31;
        const int32_t d = Actor_AngleDelta(s.ang, goal);
        if (e < 2 && std::abs(d) < 256)
        {
            const uint32_t r = ConVM_Draw();
            // Bit 8 of the draw decides between +128 and -128. The turn is taken back if the way
            // ahead is then 843 units or shorter.
            const int32_t turn = 128 - (int32_t)(r & 256);
            s.ang = wrapAngle(s.ang + turn);
            if (g_conServices.frontDistance(i) <= 843)
                s.ang = wrapAngle(s.ang - turn);
        }
        else if (e >= 19 && e <= 25)
        {
            // A difference of 400 gives 100 and snaps to the goal; 800 gives 200 and turns by just
            // that quarter.
            if (std::abs(d >> 2) < 128)
                s.ang = wrapAngle(goal);
            else
                s.ang = wrapAngle(s.ang + (d >> 2));
        }
    }
    else
        s.ang = wrapAngle(goal);
}

// The HT tiles that go at half speed, on water (sector lotag 1) or on land.
bool halvedOnWater(int16_t id)
{
    return id == -6401 || id == -5891 || id == -5890;
}
bool halvedOnLand(int16_t id)
{
    return id == -7206 || id == -7192 || id == -4649;
}

// The fixtures that fall asleep like actors.
bool sleepingFixture(int16_t id)
{
    static const int16_t ids[] = {675, 904, 1026, 1062, 1227, 1228, 1229, 1232, 1238, 1240, 2566};
    for (int16_t k : ids)
        if (k == id)
            return true;
    return false;
}

// A timer of 0 means no sleep. From 3 it counts to 2 and 1, and the third call moves the sprite to
// status 2.
void countSleep(int32_t i)
{
    ActorData &a = g_actor[i];
    if (a.sleepTimer > 1)
        a.sleepTimer--;
    else if (a.sleepTimer == 1)
        spriteChangeStatus(i, 2);
}

void sleepStep(int32_t i)
{
    Sprite &s = spriteArray[i];
    if (s.statnum == 6)
    {
        if (sleepingFixture(ConVM_TileId(s.picnum)))
            countSleep(i);
        return;
    }
    if (s.statnum != 1)
        return;
    if (ConVM_IsEnemyTile(s.picnum))
    {
        // Enemies wider than 60 are kept awake.
        if (s.xsize > 60)
            return;
        // Dead enemies that may come back stay awake for it.
        if (g_settings.respawnMonsters == 1 && s.extra <= 0)
            return;
    }
    else if (g_settings.respawnItems == 1 && (s.cstat & 0x8000))
        return;
    const bool sectorBit = ConVM_ValidSector(s.sectnum) && (sectorArray[s.sectnum].lotag & 0x4000);
    // With both the actor flag and the sector bit set, the sprite sleeps at once without waiting
    // for its timer.
    if ((ConVM_EffectiveFlags(i) & 0x200) && sectorBit)
        spriteChangeStatus(i, 2);
    else
        countSleep(i);
}

// Enemies take the light of where they stand; one standing on a mirror floor is removed. 1 when deleted.
int shadeStep(int32_t i)
{
    Sprite &s = spriteArray[i];
    if (!ConVM_ValidSector(s.sectnum))
        return 0;
    const Sector &sec = sectorArray[s.sectnum];
    const int32_t target = (sec.ceilingflags & 1) ? sec.ceilingshade : sec.floorshade;
    // Half the gap per call, rounded down: from 0 toward 10 it goes 5, 7, 8, 9 and stays at 9;
    // from 10 toward 0 it goes 5, 2, 1, 0.
    s.shade = (int8_t)(s.shade + ((target - s.shade) >> 1));
    if (sec.floorpicnum == MIRROR)
    {
        A_DeleteSprite(i);
        return 1;
    }
    return 0;
}

// 1 when the move index is no move record inside the script.
bool badMove(int32_t m)
{
    // One word short of the end, because a move record is read at both m and m + 1.
    return m < 0 || m >= g_scriptSize - 1;
}

} // namespace

void ConVM_StepActionFrame(int32_t sprite, ActorData *actor)
{
    const int32_t a = actor->scriptWord[4];
    // Word 4 holds the script index of the current action, 0 for none; the bound covers the record
    // words read below.
    if (a <= 0 || a + 5 >= g_scriptSize || !g_script)
        return;
    Sprite &s = spriteArray[sprite];
    s.lotag = (int16_t)(s.lotag + 4);
    // lotag serves as the frame timer. With a delay of 12 it passes 4, 8 and 12, and the fourth
    // call advances the frame.
    if (s.lotag > g_script[a + 4])
    {
        s.lotag = 0;
        actor->scriptWord[2] = ConVM_Wrap((int64_t)actor->scriptWord[2] + 1);
        actor->scriptWord[3] = ConVM_Wrap((int64_t)actor->scriptWord[3] + g_script[a + 3]);
    }
    // The offset returns to 0 after a full cycle: count 3 with step 1 runs 0, 1, 2, 0. Absolute
    // values let a negative step run 0, -1, -2, 0, and the 64-bit product cannot overflow.
    const int64_t cycle = std::llabs((int64_t)g_script[a + 1] * g_script[a + 3]);
    if (std::llabs((int64_t)actor->scriptWord[3]) >= cycle)
        actor->scriptWord[3] = 0;
}

void ConVM_MoveStep(int32_t i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    PlayerState &ps = vmPlayer();
    // hitag carries the move flags, with -1 for none. The unsigned cast keeps bit 0x8000 from
    // spreading into the upper bits.
    const int32_t f = s.hitag == -1 ? 0 : (uint16_t)s.hitag;
    const bool enemy = ConVM_IsEnemyTile(s.picnum);

    // Counted before use: the move and ai commands reset it to 0, so the first step after them
    // sees 1.
    a.scriptWord[0] = ConVM_Wrap((int64_t)a.scriptWord[0] + 1);
    const int32_t counter = a.scriptWord[0];
    int32_t px, py;
    playerPoint(ps, &px, &py);

    if (f & 0x1)
        faceGoal(s, geomVectorAngle(px - s.x, py - s.y));
    if (f & 0x20)
        s.ang = wrapAngle(s.ang + (sinOf(counter * 8) >> 6));
    // A fixed 32 units per step toward the player, and none when the difference is 0.
    if (f & 0x10)
        s.ang = wrapAngle(s.ang + 32 * sign(Actor_AngleDelta(s.ang, geomVectorAngle(px - s.x, py - s.y))));
    // Adding half a circle to the goal turns the actor away from the player.
    if (Game_IsHt() && (f & 0x8000))
        s.ang = wrapAngle(s.ang + 32 * sign(Actor_AngleDelta(s.ang, geomVectorAngle(px - s.x, py - s.y) + 1024)));
    // Needs both bits, and only for the first 15 counts: a jump, since subtracting from velz
    // pushes the actor upward.
    if ((f & 0x101) == 0x101 && counter <= 15)
    {
        const int32_t kick = sinOf(counter * 16 + 512);
        s.velz = (int16_t)(s.velz - (Game_IsHt() && isTile(s, TILEID_CHEER) ? kick / 40 : kick >> 5));
    }
    if (f & 0x40)
    {
        // Aims ahead of the player: a velocity of 76800 shifts the goal by 100 units.
        const int32_t gx = px + ps.velocity[0] / 768, gy = py + ps.velocity[1] / 768;
        faceGoal(s, geomVectorAngle(gx - s.x, gy - s.y));
    }
    if (Game_IsHt() && counter <= 7)
    {
        const int32_t kick = sinOf(counter * 16 + 512);
        if (isTile(s, TILEID_RABBIT))
        {
            if (f & 0x100)
                s.velz = (int16_t)(s.velz - kick / 30);
            if (f & 0x2000)
                s.velz = (int16_t)(s.velz - kick / 24);
        }
        else if (isTile(s, TILEID_MAMA))
        {
            if (f & 0x100)
                s.velz = (int16_t)(s.velz - kick / 35);
            if (f & 0x2000)
                s.velz = (int16_t)(s.velz - kick / 28);
        }
        if (f & 0x4000)
            s.velz = (int16_t)(s.velz - kick / 24);
    }

    int32_t m = a.scriptWord[1];
    // Without a move record or flags the actor does not travel. Its position is only passed on
    // when something else moved it, or each tic for a dead enemy.
    if (m == 0 || f == 0)
    {
        if ((enemy && s.extra <= 0) || a.prevX != s.x || a.prevY != s.y)
        {
            a.prevX = s.x;
            a.prevY = s.y;
            WorldPosition pos = {s.x, s.y, s.z};
            spriteSetPosition((int16_t)i, &pos);
        }
        if (Game_IsGt() && enemy && s.extra > 0 && shadeStep(i))
            return;
        sleepStep(i);
        return;
    }
    if (badMove(m))
    {
        osdWriteFormatted("^10^S0clearing bad moveptr for actor %d (%d)\n", i, s.picnum);
        // Cleared, so the next step takes the branch for no move above.
        a.scriptWord[1] = 0;
        sleepStep(i);
        return;
    }
    const int64_t mx = g_script[m], mz = g_script[m + 1];
    // Closes half the gap: toward 100 the speed goes 0, 50, 75, 87.
    if (f & 0x2)
        s.velx = (int16_t)ConVM_Wrap(s.velx + ((mx - s.velx) >> 1));
    // Repeated each tic this nears mz * 16, the same value the blend below aims for: with mz 10 it
    // goes 80, 120, 140.
    if (f & 0x4)
        s.velz = (int16_t)ConVM_Wrap(mz * 8 + (s.velz >> 1));
    if (f & 0x1000)
        Actor_DodgeProjectile(i);
    if (!isTile(s, TILEID_APLAYER))
    {
        s.velx = (int16_t)ConVM_Wrap(s.velx + (mx - s.velx) / 5);
        // Falls faster than 647 are not blended, so the move's vertical speed does not brake them.
        if (s.velz <= 647)
            s.velz = (int16_t)ConVM_Wrap(s.velz + (mz * 16 - s.velz) / 5);
        if (Game_IsHt() && (f & 0x4000))
            s.ang = wrapAngle(g_htChaseAngle);
        else if (f & 0x200)
            seek(i, counter);
        if ((counter & 31) == 0)
        {
            // Two directions: straight on and straight back, the longer clear one wins.
            if (f & 0x400)
            {
                s.ang = wrapAngle(Actor_LongestClearAngle(i, 2));
                s.owner = ps.spriteIndex;
            }
            if (f & 0x80)
                s.ang = wrapAngle(Actor_LongestClearAngle(i, 2));
        }
    }
    m = a.scriptWord[1];
    if (m != 0 && badMove(m))
    {
        osdWriteFormatted("^10^S0bad moveptr for actor %d (%d)!\n", i, s.picnum);
        a.scriptWord[1] = 0;
    }

    // Speeds this small count as standing still; with no vertical speed either, the whole move is
    // skipped.
    if (s.velx >= -5 && s.velx <= 5)
        s.velx = 0;
    if (s.velx != 0 || s.velz != 0)
    {
        int32_t v = s.velx;
        int32_t direction = s.ang;
        bool move = true;
        if (isTile(s, TILEID_APLAYER))
        {
            if (s.z < a.ceilingZ + 8192)
                s.z = a.ceilingZ + 8192;
        }
        else if (enemy && isFlying(s))
            limitFlyingHeight(s);
        const int32_t distance = g_vm.playerDistance;
        if (distance > 959 || s.xsize <= 16)
        {
            if (!isFlying(s) && ps.squishTarget != i)
            {
                // Ground actors move in fewer but longer steps: a speed of 40 becomes 80 every
                // second tic, or 160 every fourth for one resting on the floor. Flying actors and
                // the player's squish target move each tic.
                const bool alone = !Game_IsNetworkGame() && g_settings.skill <= 1;
                if (s.z != a.floorZ || alone)
                {
                    move = (counter & 1) == 0;
                    v *= 2;
                }
                else
                {
                    move = (counter & 3) == 0;
                    v *= 4;
                }
            }
        }
        else
        {
            // Too close to the player the actor backs off: direction points at the player and v is
            // negative, such as -324 at distance 700.
            v = distance - 1024;
            direction = geomVectorAngle(px - s.x, py - s.y);
            if (distance < 512)
                ps.velocity[0] = ps.velocity[1] = 0;
            else
                for (int k = 0; k < 2; k++)
                    ps.velocity[k] = (int32_t)(((int64_t)ps.velocity[k] * (ps.runSpeed - 8192)) >> 16);
        }
        if (Game_IsHt() && ConVM_ValidSector(s.sectnum))
        {
            const int16_t id = ConVM_TileId(s.picnum);
            if (sectorArray[s.sectnum].lotag == 1 ? halvedOnWater(id) : halvedOnLand(id))
                v /= 2;
        }
        if (move)
        {
            // The sine entries are scaled by 16384, so the shift by 14 brings the product back to
            // map units; 64 bits hold it before that.
            WorldPosition change = {(int32_t)(((int64_t)v * sinOf(direction + 512)) >> 14),
                                    (int32_t)(((int64_t)v * sinOf(direction)) >> 14), s.velz};
            a.moveResult = (int16_t)Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
        }
    }
    // A return of 1 means the sprite was deleted, so it must not reach sleepStep.
    if (enemy && shadeStep(i))
        return;
    sleepStep(i);
}

void ConVM_RunActor(int32_t sprite, int32_t player, int32_t distance)
{
    if (sprite < 0 || sprite >= MAX_SPRITES || !g_script)
        return;
    Sprite &s = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    PlayerState *ps = player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (!ps)
    {
        // Every index is -1, so the commands and the move step find no sprite, decoy, camera or
        // squish target behind this record.
        scratchPlayer = PlayerState{};
        scratchPlayer.spriteIndex = -1;
        scratchPlayer.decoySprite = -1;
        scratchPlayer.cameraSprite = -1;
        scratchPlayer.squishTarget = -1;
        ps = &scratchPlayer;
    }
    // The flags start at 0 here, so one actor's stop or deletion does not carry over to the next.
    g_vm = {sprite, player, distance, 0, &s, a.scriptWord, ps, &a};

    // Any number outside the sectors means none, negative ones too.
    if (s.sectnum < 0 || s.sectnum >= MAX_SECTORS)
    {
        if (ConVM_IsEnemyTile(s.picnum))
            ps->enemiesKilled++;
        A_DeleteSprite(sprite);
        return;
    }

    ConVM_StepActionFrame(sprite, &a);
    // Read before the run because the script can change picnum; the time is then booked on the
    // tile whose code ran.
    const int32_t tile = s.picnum;
    const uint32_t code = ConVM_ValidTile(tile) ? g_tile[tile].actorCode : 0;
    // A tile without code inside the script runs no script; its move step still runs.
    if (code >= 3 && (int64_t)code + CON_ACTOR_HEADER_WORDS < ConVM_CodeEnd())
    {
        const long double start = timerMillisecondsPrecise();
        // Execution starts behind the header words. Depth 1 carries it on to a return keyword or
        // the end of the code.
        g_insPtr = (int32_t)code + CON_ACTOR_HEADER_WORDS;
        ConVM_Run(1);
        g_insPtr = 0;
        const double elapsed = (double)(timerMillisecondsPrecise() - start);
        ActorTimeStats &t = g_actorTimes[tile];
        t.total += elapsed;
        if (elapsed < t.min)
            t.min = elapsed;
        if (elapsed > t.max)
            t.max = elapsed;
        t.count++;
    }

    if (g_vm.flags & 2)
    {
        // The player must not keep the index of a deleted sprite as his squish target, since the
        // slot can be used again.
        if (player >= 0 && player < MAX_PLAYERS && ps->squishTarget == sprite)
            ps->squishTarget = -1;
        A_DeleteSprite(sprite);
        return;
    }
    // A service called by the script may already have freed the sprite, so the move step must not
    // touch it.
    if (s.statnum == SPRITE_FREE)
        return;
    ConVM_MoveStep(sprite);
    // The move step can delete the sprite itself on a mirror floor, so the status is tested before
    // deleting here.
    if ((g_vm.flags & 8) && s.statnum != SPRITE_FREE)
        A_DeleteSprite(sprite);
}
