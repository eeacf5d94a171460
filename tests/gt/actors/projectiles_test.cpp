// The projectile pass: flight and its draws, homing, proximity hits, wall, floor, sky and sprite hits, the
// freezer's bounces, spit on a player, the laser trail, the tongue and the cool explosion's fade.
#include "physicsworld.h"

#include "concompile.h"
#include "frame.h"
#include "private/projectilehit.h"
#include "projectiles.h"
#include "geometry.h"
#include "sectorquery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Drives World_MoveProjectiles one tic at a time on hand-made shots and reads the outcome from the
// sprite arrays: position, speed, strength, and which tiles appeared. Each test starts from the
// fixture's fresh world, places a projectile with shot, runs the pass until the event or a tic
// limit, then searches the sprites with withTile or onList. Random outcomes are checked by saving
// g_randomSeed before the pass and recomputing the draws from it, so the number and order of draws
// are part of what is tested. Two tests call projectile::hit and projectile::bounceOffPlane
// directly instead.
struct ProjectileTest : PhysicsWorld
{
    // The tests also call this by hand inside their case loops, with no TearDown between, so it
    // has to give a clean world when run repeatedly. A sprite left from the case before would
    // upset the counts made by tile.
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        g_blastRadiusRocket = 1780;
        g_blastRadiusShrinker = 650;
    }

    // A projectile as a weapon leaves it: status 4, its target indices unset.
    int shot(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t ang, int16_t xvel, int16_t zvel)
    {
        const int i = mapSprite(sector, x, y, z, tile, 4);
        Sprite &s = spriteArray[i];
        s.ang = ang;
        s.velx = xvel;
        s.velz = zvel;
        s.vely = -1;
        s.extra = 40;
        // -1 stands for no hit recorded; the rocket test reads a value of 0 or more on its target
        // as a blast that arrived.
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        g_actor[i].hitTile = (int16_t)APLAYER;
        return i;
    }

    // Follows the status list's links until a negative index. It returns the indices as a copy, so
    // a caller may change the list afterwards.
    static std::vector<int> onList(int status, int32_t tile)
    {
        std::vector<int> found;
        for (int i = spriteLists.statusHead[status]; i >= 0; i = spriteLists.statusNext[i])
            if (spriteArray[i].picnum == tile)
                found.push_back(i);
        return found;
    }
    // Every sprite in use with the tile, on any list.
    static std::vector<int> withTile(int32_t tile)
    {
        std::vector<int> found;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == tile)
                found.push_back(i);
        return found;
    }
    // Judges the slot, not the sprite: if a freed slot were taken again by a new sprite, this
    // would answer false.
    static bool gone(int i) { return spriteArray[i].statnum == SPRITE_FREE; }
    // The nth draw counted from a saved seed: the generator is stepped n times and the upper
    // sixteen bits are the value. n starts at 1 for the first draw after the seed was saved.
    static int32_t drawAfter(uint32_t seed, int n) { return (int32_t)(seedAfter(seed, n) >> 16); }
};

// Flies one rocket per case until it is gone and compares the blast with the rocket's last
// position. The four cases reach the explosion by a wall, a floor, closeness to a target and a
// collision with a sprite.
TEST_F(ProjectileTest, RocketsExplodeOnWallsFloorsAndNearTheirTargets)
{
    struct Case
    {
        const char *name;
        int16_t ang, xvel, zvel;
        bool target; // a sprite 300 ahead that the rocket tracks
        bool solid;  // a sprite 300 ahead that blocks shots, untracked
        bool bottom; // the first game's floor blast
    };
    const Case cases[] = {
        {"west into the wall", 1024, 800, 0, false, false, false},
        {"down into the floor", 0, 0, 4000, false, false, true},
        {"near its target", 0, 100, 0, true, false, false},
        {"into a sprite", 0, 400, 0, false, true, false},
    };
    for (const Case &c : cases)
    {
        // A new world for each case, as exactly one EXPLOSION2 is expected below and the blast of
        // the previous case would be counted too.
        SetUp();
        const int i = shot(0, 600, 2048, -4096, RPG, c.ang, c.xvel, c.zvel);
        int target = -1;
        if (c.target || c.solid)
        {
            target = mapSprite(0, 900, 2048, -4096, LIZTROOP, 1);
            // The rocket finds its target through vely, which shot leaves at -1. The solid sprite
            // is not entered there, so that case can only end by collision.
            if (c.target)
                spriteArray[i].vely = (int16_t)target;
            tileSizes[LIZTROOP] = {32, 64};
            // 0x101 sets the blocking and hitscan bits. The tracked target gets 0, so the rocket
            // cannot collide with it and must explode through nearness alone.
            spriteArray[target].cstat = c.solid ? 0x101 : 0;
            spriteArray[target].clipdist = 32;
        }
        int tics = 0;
        WorldPosition last = {};
        // The limit of 40 tics turns a rocket that never explodes into a failed assertion instead
        // of an endless loop.
        while (!gone(i) && tics < 40)
        {
            // Saved before every pass, because the rocket is deleted inside the pass that explodes
            // it. The blast is expected at this position from before the last move.
            last = {spriteArray[i].x, spriteArray[i].y, spriteArray[i].z};
            World_MoveProjectiles();
            tics++;
        }
        ASSERT_TRUE(gone(i)) << c.name << ": the rocket should explode";
        const std::vector<int> all = withTile(EXPLOSION2);
        ASSERT_EQ(1u, all.size()) << c.name;
        EXPECT_EQ(last.x, spriteArray[all[0]].x) << c.name << ": the blast stands where the rocket was";
        EXPECT_EQ(last.y, spriteArray[all[0]].y) << c.name;
        EXPECT_EQ(c.bottom, !withTile(EXPLOSION2BOT).empty()) << c.name;
        // A rocket that explodes in its first tic need not have smoked, so smoke is only demanded
        // after at least one tic of flight.
        if (tics > 1)
        {
            EXPECT_FALSE(withTile(SMALLSMOKE).empty()) << c.name << ": a rocket smokes in the air";
        }
        if (target >= 0)
        {
            // The target still has status 1 after the blast: the hit shows up as a value in
            // hitDamage, not as a removed sprite.
            EXPECT_EQ(1, spriteArray[target].statnum) << c.name;
            EXPECT_GE(g_actor[target].hitDamage, 0) << c.name << ": the blast reaches the target";
        }
    }
}

// Checks position, speed and draws after each tic, so an error shows in the tic where it occurs.
// With 100 units a tic the rocket goes from 600 to 1100 in five tics.
TEST_F(ProjectileTest, ARocketUnderWaterMovesHalfAndDrawsOncePerTic)
{
    sectorArray[0].lotag = 2;
    const int i = shot(0, 600, 2048, -4096, RPG, 0, 400, 0);
    for (int t = 0; t < 5; t++)
    {
        const uint32_t seed = g_randomSeed;
        const int32_t x = spriteArray[i].x;
        const size_t bubbles = withTile(WATERBUBBLE).size();
        World_MoveProjectiles();
        // Half of 400 along the x axis; the clipped move covers half its change per tic.
        EXPECT_EQ(x + 100, spriteArray[i].x) << "tic " << t;
        EXPECT_EQ(400, spriteArray[i].velx) << "the stored speed stays whole";
        // The draw's high byte, 0 to 255, decides: 115 and above makes a bubble, which is 141
        // values of 256.
        const bool bubble = (drawAfter(seed, 1) >> 8) >= 115;
        const size_t now = withTile(WATERBUBBLE).size();
        EXPECT_EQ(bubbles + (bubble ? 1 : 0), now) << "tic " << t;
        // The seed is compared only when no bubble came, since creating a sprite may take draws of
        // its own.
        if (!bubble)
        {
            EXPECT_EQ(seedAfter(seed, 1), g_randomSeed) << "tic " << t << ": one draw";
        }
        EXPECT_TRUE(withTile(SMALLSMOKE).empty()) << "no smoke under water";
    }
}

// Three parts: the turn for a given angle difference, lotags that name no usable target, and the
// draw for money after the smoke. The rockets have no speed, so their position and the bearing to
// the target stay fixed.
TEST_F(ProjectileTest, HomingRocketsTurnByThePlainDifference)
{
    selectGame(0xC0);
    struct Case
    {
        int32_t difference; // the bearing to the target minus the rocket's angle
        int32_t turn;       // the change of the stored angle, or the snap
        bool snaps;
    };
    // Exactly 100 snaps to the bearing. Above 100 the angle gains 51, below it loses 51, even at
    // 0, and beyond 1023 in either direction the sign flips. For a bearing of 0 and a difference
    // of 101, the angle starts at -101 and ends at -50, not at the masked 1998.
    const Case cases[] = {{100, 0, true},    {0, -51, false},    {99, -51, false},    {101, 51, false},
                          {1023, 51, false}, {1024, -51, false}, {-1023, -51, false}, {-1024, 51, false}};
    for (const Case &c : cases)
    {
        SetUp();
        // Selected again after SetUp, so the case runs under this game whatever the set-up puts
        // back.
        selectGame(0xC0);
        mapSprite(0, 10, 10, 0, LIZTROOP, 0); // sprite 0: a lotag of 0 names no target
        const int target = mapSprite(0, 3000, 2048, -4096, LIZTROOP, 1);
        spriteArray[target].extra = 30;
        const int32_t bearing = geomVectorAngle(3000 - 1000, 0);
        const int i = shot(0, 1000, 2048, -4096, RPG2, (int16_t)(bearing - c.difference), 0, 0);
        spriteArray[i].lotag = (int16_t)target;
        // Goes up by one in the pass, from 10 to the 11 checked below.
        spriteArray[i].hitag = 10;
        spriteArray[i].xsize = 8; // too small to smoke: no draws
        const uint32_t seed = g_randomSeed;
        World_MoveProjectiles();
        const int32_t want = c.snaps ? bearing : bearing - c.difference + c.turn;
        EXPECT_EQ((int16_t)want, spriteArray[i].ang) << "difference " << c.difference << ": stored unmasked";
        EXPECT_EQ(11, spriteArray[i].hitag);
        EXPECT_EQ(seed, g_randomSeed);
    }

    // A dead target ends the homing; a lotag outside the sprites is never read.
    SetUp();
    selectGame(0xC0);
    mapSprite(0, 10, 10, 0, LIZTROOP, 0);
    // Unlike the live target above, this sprite is given no strength, which is what makes it dead
    // to the rocket. The rocket's lotag is then expected to drop to 0, the value for no target.
    const int dead = mapSprite(0, 3000, 2048, -4096, LIZTROOP, 1);
    const int a = shot(0, 1000, 1000, -4096, RPG2, 0, 0, 0);
    spriteArray[a].lotag = (int16_t)dead;
    spriteArray[a].xsize = 8;
    const int b = shot(0, 1000, 3000, -4096, RPG2, 300, 0, 0);
    spriteArray[b].lotag = -5;
    spriteArray[b].hitag = 200;
    spriteArray[b].xsize = 8;
    World_MoveProjectiles();
    EXPECT_EQ(0, spriteArray[a].lotag);
    // Angle and vertical speed both unchanged show that the rocket with the negative lotag was not
    // steered at all.
    EXPECT_EQ(300, spriteArray[b].ang);
    EXPECT_EQ(0, spriteArray[b].velz);

    // A rocket big enough smokes, then draws once: (d & 15) = 2 throws money. Seeds until both outcomes are seen.
    bool money = false, none = false;
    // Money comes for one value of sixteen, so several seeds may be needed. The loop stops once
    // both outcomes have occurred, and the check after it fails if 199 seeds did not show both.
    for (uint32_t seed = 1; seed < 200 && !(money && none); seed++)
    {
        SetUp();
        selectGame(0xC0);
        const int c = shot(0, 1000, 2048, -4096, RPG2, 0, 0, 0);
        spriteArray[c].xsize = 32;
        // The smoke's own set-up draws: counted on a probe.
        g_randomSeed = seed;
        // Spawns and deletes one smoke sprite from the chosen seed, then counts how many steps
        // lead from that seed to the present one. This keeps the test independent of how many
        // draws the smoke takes.
        A_DeleteSprite(Spawn_Sprite(c, SMALLSMOKE));
        int smokeDraws = 0;
        while (seedAfter(seed, smokeDraws) != g_randomSeed && smokeDraws < 64)
            smokeDraws++;
        // Puts the seed back after the probe, so the pass repeats the same smoke draws. The money
        // draw is therefore number smokeDraws + 1.
        g_randomSeed = seed;
        World_MoveProjectiles();
        EXPECT_EQ(1u, withTile(SMALLSMOKE).size());
        const bool throws = (drawAfter(seed, smokeDraws + 1) & 15) == 2;
        EXPECT_EQ(throws ? 1u : 0u, withTile(MONEY).size()) << "seed " << seed;
        // Money may draw during its own set-up, so the exact seed is known only when none is
        // thrown.
        if (!throws)
        {
            EXPECT_EQ(seedAfter(seed, smokeDraws + 1), g_randomSeed) << "seed " << seed;
        }
        (throws ? money : none) = true;
    }
    EXPECT_TRUE(money && none);
}

// Bounces a blast once off a wall, plain and mirrored, and once off the floor, then lets it run
// out of bounces. vely is the number of bounces left.
TEST_F(ProjectileTest, FreezeBlastsBounceOffWallsAndPlanes)
{
    struct Case
    {
        const char *name;
        bool mirror;
        int16_t extra, vely;
        int16_t extraAfter, velyAfter;
    };
    // A plain wall costs strength and one bounce, 40 to 20 and 3 to 2; a mirror costs neither.
    const Case cases[] = {{"plain wall", false, 40, 3, 20, 2}, {"mirror", true, 40, 3, 40, 3}};
    for (const Case &c : cases)
    {
        SetUp();
        // The west wall of room 0 is wall 3.
        if (c.mirror)
            wallArray[3].picnum = (int16_t)MIRROR;
        const int i = shot(0, 300, 2048, -4096, FREEZEBLAST, 1024, 800, 0);
        spriteArray[i].extra = c.extra;
        spriteArray[i].vely = c.vely;
        // Stops at the first change of angle, so the values below are those after exactly one
        // bounce. A second one would lower them again.
        for (int t = 0; t < 10 && spriteArray[i].ang == 1024; t++)
            World_MoveProjectiles();
        ASSERT_FALSE(gone(i)) << c.name;
        EXPECT_EQ(0, spriteArray[i].ang) << c.name << ": reflected off the wall";
        EXPECT_EQ(c.extraAfter, spriteArray[i].extra) << c.name;
        EXPECT_EQ(c.velyAfter, spriteArray[i].vely) << c.name;
        EXPECT_EQ(-1, spriteArray[i].owner) << c.name << ": a freeze blast keeps its owner";
    }

    // A flat floor turns the fall into a rise of the same speed.
    SetUp();
    // z grows downwards, so the blast starts 600 above the floor at 0 and a positive velz is a
    // fall. The loop ends once velz is no longer positive, which is the bounce.
    const int f = shot(0, 2048, 2048, -600, FREEZEBLAST, 0, 0, 1024);
    spriteArray[f].vely = 5;
    spriteArray[f].velx = 16;
    for (int t = 0; t < 10 && spriteArray[f].velz > 0; t++)
        World_MoveProjectiles();
    EXPECT_EQ(-1024, spriteArray[f].velz);
    EXPECT_EQ(20, spriteArray[f].extra);
    EXPECT_EQ(4, spriteArray[f].vely);
    EXPECT_EQ(30, spriteArray[f].xsize);

    // Spent: a transporter star at the start of the tic.
    spriteArray[f].vely = 0;
    World_MoveProjectiles();
    EXPECT_TRUE(gone(f));
}

// Sends a shrinker blast into the west wall and tells apart bouncing, ending with a circle and
// ending without one. A bounce takes 20 strength and one from vely, so 30 becomes 10 and 3 becomes
// 2.
TEST_F(ProjectileTest, GtShrinkerBlastsSpendTheirStrengthOnWalls)
{
    struct Case
    {
        const char *name;
        int32_t game;
        int16_t extra;
        int wallTile;    // 0 plain, 1 the GT tile that swallows the blast
        bool cheerOwner; // owned by a cheerleader
        bool survives, circle;
    };
    // The last two cases differ only in the game: a spent blast owned by a cheerleader leaves no
    // circle under 0xC0 but does under 0x40.
    const Case cases[] = {
        {"strength left", 0x40, 30, 0, false, true, false},
        {"spent", 0x40, 0, 0, false, false, true},
        {"swallowed", 0x40, 30, 1, false, false, false},
        {"spent, HT cheerleader's", 0xC0, 0, 0, true, false, false},
        {"spent, GT cheerleader's", 0x40, 0, 0, true, false, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.game);
        // SetUp zeroes the tile sizes, and the circle's clipdist is derived from this width: 20 *
        // 64 >> 7 = 10.
        tileSizes[SHRINKSPARK] = {64, 64};
        if (c.wallTile)
            wallArray[3].picnum = (int16_t)(GTTILE3643 + 1);
        const int owner = mapSprite(1, 7000, 2000, 0, CHEER, 1);
        const int i = shot(0, 300, 2048, -4096, SHRINKSPARK, 1024, 800, 0);
        spriteArray[i].extra = c.extra;
        spriteArray[i].vely = 3;
        spriteArray[i].xsize = 20;
        if (c.cheerOwner)
            spriteArray[i].owner = (int16_t)owner;
        // Ends on either outcome, a deleted blast or a turned one, so one loop serves all the
        // cases.
        for (int t = 0; t < 10 && !gone(i) && spriteArray[i].ang == 1024; t++)
            World_MoveProjectiles();
        EXPECT_EQ(c.survives, !gone(i)) << c.name;
        if (c.survives)
        {
            EXPECT_EQ(c.extra - 20, spriteArray[i].extra) << c.name;
            EXPECT_EQ(2, spriteArray[i].vely) << c.name;
            EXPECT_EQ(0, spriteArray[i].ang) << c.name;
        }
        const std::vector<int> circles = withTile(CIRCLESTUCK);
        ASSERT_EQ(c.circle ? 1u : 0u, circles.size()) << c.name;
        if (c.circle)
        {
            const Sprite &k = spriteArray[circles[0]];
            EXPECT_EQ(8, k.xsize);
            EXPECT_EQ(16, k.cstat);
            EXPECT_EQ((20 * 64) >> 7, k.clipdist);
        }
        EXPECT_TRUE(withTile(EXPLOSION2).empty()) << c.name << ": GT shrinker blasts leave no explosion";
    }
}

// Calls the bounce directly and checks exact results only for the flat floor, where velz is
// negated and the angle kept. For slopes it checks the ranges that must hold afterwards.
TEST_F(ProjectileTest, TheSlopedBounceFollowsThePlane)
{
    struct Case
    {
        int16_t slope;
        int16_t velx, velz, ang;
    };
    // Slopes both ways, the steepest, and speeds near the 16-bit ends (the sums wrap as on the machine).
    const Case cases[] = {{0, 200, 800, 0},
                          {4096, 200, 800, 512},
                          {-4096, 200, 800, 1536},
                          {32767, 32767, 32767, 300},
                          {-32768, 32767, -32768, 1700}};
    for (const Case &c : cases)
    {
        SetUp();
        sectorArray[0].floorslope = c.slope;
        const int i = shot(0, 2048, 2048, -100, FREEZEBLAST, c.ang, c.velx, c.velz);
        // No movement pass runs here to fill in the heights, so they are set by hand. At z -100
        // the blast is just above the floor and far from the ceiling.
        g_actor[i].floorZ = 0;
        g_actor[i].ceilingZ = -16384;
        projectile::bounceOffPlane(i);
        const int32_t after = spriteArray[i].velz;
        if (c.slope == 0)
        {
            EXPECT_EQ(-c.velz, after);
            EXPECT_EQ(c.ang, spriteArray[i].ang);
        }
        // At the extreme speeds the sums wrap and the result may have either sign, so only the
        // slow cases promise a velx of 0 or more. The angle must lie in 0 to 2047 in every case.
        if (c.velx < 1000)
        {
            EXPECT_GE(spriteArray[i].velx, 0);
        }
        EXPECT_GE(spriteArray[i].ang, 0);
        EXPECT_LT(spriteArray[i].ang, 2048);
    }
}

TEST_F(ProjectileTest, ShotsVanishInASkyAndMirrorsTakeThemOver)
{
    // Bit 0 of the ceiling flags makes the ceiling a parallaxed sky, which the rising rocket then
    // leaves through.
    sectorArray[0].ceilingflags |= 1;
    const int up = shot(0, 2048, 2048, -15000, RPG, 0, 0, -4000);
    World_MoveProjectiles();
    World_MoveProjectiles();
    EXPECT_TRUE(gone(up));
    EXPECT_TRUE(withTile(EXPLOSION2).empty()) << "no blast in the sky";

    SetUp();
    wallArray[3].picnum = (int16_t)MIRROR;
    const int laser = shot(0, 300, 2048, -4096, SHRINKSPARK, 1024, 800, 0);
    // Any owner other than the shot itself would do: the check after the bounce needs to see it
    // replaced by the shot's own index.
    spriteArray[laser].owner = 77;
    for (int t = 0; t < 10 && spriteArray[laser].ang == 1024; t++)
        World_MoveProjectiles();
    EXPECT_EQ(0, spriteArray[laser].ang);
    EXPECT_EQ(laser, spriteArray[laser].owner) << "a mirrored shot is its own";
    EXPECT_EQ(1u, withTile(TRANSPORTERSTAR).size());
}

// Hands projectile::hit the code of a collision with the player's sprite and follows the draws for
// the blobs. The player is shared by the three cases, so the horizon climbs by 32 << 16 each time
// and is compared with its value just before the hit.
TEST_F(ProjectileTest, SpitOnAPlayerSpattersTheScreenOnce)
{
    const int player = addPlayer(0, 0, 2048, 2048, 0);
    PlayerState &ps = *g_playerState[0];
    ps.horizon = 100 << 16;
    // The screen size is global and the cases overwrite it, so it is restored at the end. The
    // checks in the loop are non-fatal, so a failure still reaches that restore.
    const int32_t savedX = xdim, savedY = ydim;
    struct Case
    {
        int32_t xdim, ydim;
        int8_t countdown;
    };
    // A screen size of 0 covers the remainder that cannot be taken: the blobs must then land at 0.
    // The countdown of 40 is a screen already spattered, which gets no new blobs and makes no
    // draws.
    const Case cases[] = {{320, 200, 0}, {0, 0, 0}, {320, 200, 40}};
    for (const Case &c : cases)
    {
        xdim = c.xdim;
        ydim = c.ydim;
        ps.screenDropTimer = c.countdown;
        ps.screenDropCount = 0;
        const int i = shot(0, 2000, 2048, -4096, SPIT, 0, 0, 0);
        // The hit code of a move that met the player's sprite.
        const uint32_t seed = g_randomSeed;
        const int32_t horizon = ps.horizon;
        const WorldPosition pre = {spriteArray[i].x, spriteArray[i].y, spriteArray[i].z};
        // 0xC000 marks a sprite hit and the low bits carry the sprite's index.
        projectile::hit(i, 0xC000 + player, pre);
        EXPECT_TRUE(gone(i));
        EXPECT_EQ(horizon + (32 << 16), ps.horizon);
        EXPECT_EQ(8, ps.centerViewCounter);
        if (c.countdown != 0)
        {
            EXPECT_EQ(seed, g_randomSeed) << "a spattered screen only tilts";
            EXPECT_EQ(c.countdown, ps.screenDropTimer);
            continue;
        }
        // Three to six blobs: the first draw gives the count, then each blob takes two, x before
        // y. Five blobs make 11 draws, and blob b uses draws 2 + 2b and 3 + 2b.
        const int32_t count = 3 + (drawAfter(seed, 1) & 3);
        EXPECT_EQ(count, ps.screenDropCount);
        EXPECT_EQ(96, ps.screenDropTimer);
        EXPECT_EQ(seedAfter(seed, 1 + 2 * count), g_randomSeed);
        for (int b = 0; b < count; b++)
        {
            const int32_t x = drawAfter(seed, 2 + 2 * b), y = drawAfter(seed, 3 + 2 * b);
            EXPECT_EQ(c.xdim ? x % c.xdim : 0, ps.screenDropX[b]) << "blob " << b;
            EXPECT_EQ(c.ydim ? y % c.ydim : 0, ps.screenDropY[b]) << "blob " << b;
        }
    }
    xdim = savedX;
    ydim = savedY;
}

TEST_F(ProjectileTest, LasersLeaveATrailAndSpitFalls)
{
    const int i = shot(0, 1000, 2048, -4096, FIRELASER, 0, 64, -100);
    spriteArray[i].owner = 9;
    spriteArray[i].palnum = 3;
    World_MoveProjectiles();
    const std::vector<int> trail = onList(5, FIRELASER);
    ASSERT_EQ(5u, trail.size());
    std::vector<int> shades;
    for (int e : trail)
    {
        const Sprite &t = spriteArray[e];
        // Recovers the trail sprite's step from its shade, which is -40 + 4k. The five shades from
        // -52 to -36 give k from -3 to 1, and k = -3 lies 96 behind the laser in x and 12 below it
        // in z.
        const int32_t k = (t.shade + 40) / 4;
        shades.push_back(t.shade);
        EXPECT_EQ(spriteArray[i].x + ((k * 16384) >> 9), t.x);
        EXPECT_EQ(spriteArray[i].z + k * -1 * 4, t.z) << "zvel / 24 truncates to 4";
        EXPECT_EQ(128, t.cstat);
        EXPECT_EQ(3, t.palnum);
        EXPECT_EQ(9, t.owner);
    }
    // Sorted because the order of the status list is not part of what is checked.
    std::sort(shades.begin(), shades.end());
    EXPECT_EQ((std::vector<int>{-52, -48, -44, -40, -36}), shades);

    // Starting from a velz of 0, one tic leaves gravity less 112.
    const int spit = shot(0, 1000, 1000, -8000, SPIT, 0, 0, 0);
    World_MoveProjectiles();
    EXPECT_EQ(g_gravity - 112, spriteArray[spit].velz);
}

// Follows a tongue through its whole life, counting its segments and jaw after each pass.
// scriptWord[1] is the phase, which moves on by 32 a tic.
TEST_F(ProjectileTest, TonguesGrowFromTheirOwnerAndEnd)
{
    const int owner = mapSprite(0, 2000, 2000, -2000, LIZTROOP, 1);
    spriteArray[owner].ang = 512;
    const int i = shot(0, 2000, 2000, -9000, TONGUE, 0, 0, 0);
    spriteArray[i].owner = (int16_t)owner;
    int tics = 0;
    while (!gone(i) && tics < 100)
    {
        // Read before the pass, because the segments are made from the phase as it stood then,
        // while the jaw uses the phase already advanced by 32.
        const int32_t phase = g_actor[i].scriptWord[1];
        World_MoveProjectiles();
        tics++;
        if (gone(i))
            break;
        // The sine peaks at phase 512 with 16384 >> 9 = 32 segments. In the second half of the
        // circle it is negative and no segments are expected.
        const int32_t length = SineTable[phase & 2047] >> 9;
        int segments = 0, jaws = 0;
        for (int e = spriteLists.statusHead[5], next; e >= 0; e = next)
        {
            // The next link is taken first, since the sprite is deleted at the end of the loop
            // body.
            next = spriteLists.statusNext[e];
            if (spriteArray[e].picnum == TONGUE)
                segments++;
            else if (spriteArray[e].picnum == INNERJAW || spriteArray[e].picnum == INNERJAW + 1)
            {
                jaws++;
                const int32_t p = phase + 32;
                // The second jaw tile shows while the advanced phase is in 513 to 1023; in steps
                // of 32 that means 544 to 992.
                EXPECT_EQ(p >= 513 && p <= 1023 ? INNERJAW + 1 : INNERJAW, spriteArray[e].picnum);
            }
            // Clears this tic's segments and jaw so that the next tic counts only its own.
            A_DeleteSprite(e);
        }
        EXPECT_EQ(length > 0 ? length : 0, segments) << "tic " << tics;
        EXPECT_EQ(1, jaws) << "tic " << tics;
        EXPECT_EQ(512, spriteArray[i].ang);
    }
    // 64 steps of 32 bring the phase to 2048, one full circle.
    EXPECT_EQ(64, tics) << "a phase from 0 ends after 64 tics";

    // An owner index outside the sprites ends the tongue at once.
    const int lost = shot(0, 2000, 2000, -9000, TONGUE, 0, 0, 0);
    spriteArray[lost].owner = -3;
    World_MoveProjectiles();
    EXPECT_TRUE(gone(lost));
}

TEST_F(ProjectileTest, ShortLivedShotsAndTheCoolFade)
{
    struct Case
    {
        int32_t flags;
        bool knee; // else the radius explosion
        bool deleted;
    };
    // Only the knee under 0x40 outlasts its first pass; the radius explosion is gone after one tic
    // in both games.
    const Case cases[] = {{0x01, false, true}, {0x01, true, true}, {0x40, true, false}, {0x40, false, true}};
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        const int32_t tile = c.knee ? KNEE : RADIUSEXPLOSION;
        const int i = shot(0, 2000, 2000, -4000, tile, 0, 0, 0);
        World_MoveProjectiles();
        EXPECT_EQ(c.deleted, gone(i)) << "game " << c.flags << " tile " << tile;
    }

    SetUp();
    const int cool = shot(0, 2000, 2000, -4000, COOLEXPLOSION1, 0, 0, 0);
    spriteArray[cool].shade = 30;
    // The shade rises by one a tic, 30 to 39 in nine, and the tic that would bring it to 40
    // deletes the sprite.
    for (int t = 0; t < 9; t++)
        World_MoveProjectiles();
    EXPECT_EQ(39, spriteArray[cool].shade);
    World_MoveProjectiles();
    EXPECT_TRUE(gone(cool));

    // A sprite outside the map's sectors is dropped.
    SetUp();
    const int lost = shot(0, 2000, 2000, -4000, RPG, 0, 0, 0);
    spriteChangeSector(lost, 1);
    // Written straight into the field, so the sprite names a sector that does not exist when the
    // pass reaches it.
    spriteArray[lost].sectnum = 3000;
    World_MoveProjectiles();
    EXPECT_TRUE(gone(lost));
}

// Runs the same scene twice from a fresh world and compares the results. State that SetUp fails to
// put back, the random seed included, would make the second run differ.
TEST_F(ProjectileTest, AFlightReplaysTicForTic)
{
    auto run = [&]
    {
        SetUp();
        sectorArray[1].lotag = 2;
        const int target = mapSprite(1, 7000, 2048, -4096, LIZTROOP, 1);
        spriteArray[target].extra = 20;
        const int rocket = shot(0, 600, 2048, -4096, RPG, 0, 600, 0);
        spriteArray[rocket].vely = (int16_t)target;
        shot(0, 3000, 600, -4096, FIRELASER, 512, 300, 40);
        shot(0, 600, 3500, -1000, FREEZEBLAST, 100, 700, 300);
        // One hash per tic rather than one at the end, so the first differing entry tells the tic
        // where the runs part.
        std::vector<uint64_t> hashes;
        for (int t = 0; t < 30; t++)
        {
            World_MoveProjectiles();
            hashes.push_back(worldHash());
        }
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    EXPECT_EQ(first, run());
}

} // namespace
