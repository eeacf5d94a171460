// Lights, quakes, timers and shooters: earthquakes, shot and flickering lights, door lights, the door closer, light
// switches, the demo camera, lightning, quake debris, shooters, other renderers' lights, breaking glass, showers.
#include "effectorworld.h"

#include "gametic.h"
#include "settings.h"
#include "spawn.h"

#include <vector>

namespace
{

// Fixture for the light and timer effectors. Most tests put an effector in the inner room, sector
// 1, set its script words by hand to the state wanted, run some tics and read the sector, its
// walls or the seed. The helpers predict how many draws a tic will take, so that the seed can be
// compared exactly.
struct Lights : EffectorWorld
{
    // The draws a spawn of the tile at the sprite takes; the spawned sprite is removed again.
    static int spawnDraws(int at, int32_t tile)
    {
        // A trial spawn measures the draws instead of fixing a number here. Restoring the seed
        // afterwards keeps the measurement from shifting the draws of the test itself, and that
        // happens even when the spawn fails and there is nothing to delete.
        const uint32_t seed = g_randomSeed;
        const int j = Spawn_Sprite(at, tile);
        const int n = drawsBetween(seed, g_randomSeed);
        if (j >= 0)
            A_DeleteSprite(j);
        g_randomSeed = seed;
        return n;
    }

    // A copy of the generator for replaying the listed draws.
    struct Replay
    {
        // Must step exactly like the game's generator. The unsigned product wraps at 32 bits, and
        // a draw is the upper half, 0 to 65535.
        uint32_t seed;
        int32_t next(void)
        {
            seed = seed * 27584621u + 1u;
            return (int32_t)(seed >> 16);
        }
        void skip(int n)
        {
            for (int k = 0; k < n; k++)
                next();
        }
    };

    static int count(int32_t tile)
    {
        // Goes through every slot rather than the status lists, so it finds a sprite whatever list
        // it is on; free slots are left out whatever tile they hold.
        int n = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            n += spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == tile;
        return n;
    }
};

// Word 4 starts the quake, and word 0 then counts the tics. The test follows three results of it:
// the screen shake timer, the slope of the floor, and the push given to whatever stands in the
// sector.
TEST_F(Lights, EarthquakeShakesForNinetySixTics)
{
    buildRoomWithInner(3072, 5120);
    const int e = effector(1, 4096, 4096, 0, 2, 3);
    registerWalls(e);
    g_actor[e].scriptWord[4] = 1;
    g_actor[e].scriptWord[5] = 100; // the floor slope it shakes back to
    const int crate = prop(1, 4500, 4500, 0);
    PlayerState &ps = standingPlayer(0, 1, 4600, 4600);
    std::vector<int> timerTics;
    int t = 0;
    // The bound of 200 only ends the loop if the effector never removes itself.
    for (; t < 200 && !isFree(e); t++)
    {
        // Cleared before each tic, so that a 48 afterwards was set by this very tic and is not
        // left from an earlier one.
        g_earthquakeTime = 0;
        run(1);
        if (g_earthquakeTime == 48)
            timerTics.push_back(t + 1);
        // The first tic does not move the slope, so seven tics make six steps: 6 * 16 = 96. A full
        // further step would pass 100, and the slope must end at exactly 100.
        if (t + 1 == 7)
        {
            EXPECT_EQ(sectorArray[1].floorslope, 96) << "16 a tic towards word 5";
        }
    }
    EXPECT_EQ(timerTics, (std::vector<int>{7, 39, 71})) << "word 0 of 8, 40 and 72";
    EXPECT_EQ(t, 96) << "it ends once word 0 passes 96";
    EXPECT_EQ(sectorArray[1].floorslope, 100);
    // 94 moves of 3 make 282, so the crate ends at 4782 and the player, pushed just as far, at
    // 4882.
    EXPECT_EQ(spriteArray[crate].x, 4500 + 3 * 94) << "3 a tic along the angle, from the second tic";
    EXPECT_EQ(ps.position[0], 4600 + 3 * 94);
}

// The shot light and the flickering light choose bright or dark from the per-tic value over hitag + 1.
TEST_F(Lights, ShotAndFlickeringLightsFollowThePerTicValue)
{
    // The cases fit one rule: bright when value / (hitag + 1), modulo 32, is below 4. With hitag
    // 1, 7 / 2 is 3 and bright, 8 / 2 is 4 and dark; 33 is bright since it leaves 1. Hitag -1
    // makes the divisor zero and must still give a result. Word 2 differs by type: it forces a
    // shot light dark, but is the dark floor shade of a flickering one.
    struct Case
    {
        int16_t lotag;
        int16_t hitag;
        int32_t value;
        int32_t word2;
        bool bright;
    } cases[] = {
        {3, 0, 3, 0, true},   {3, 0, 4, 0, false},    {3, 0, 3, 1, false}, {3, 1, 7, 0, true},
        {3, 1, 8, 0, false},  {3, -1, 35, 0, true},   {4, 0, 2, 0, true},  {4, 0, 33, 0, true},
        {4, 0, 40, 0, false}, {4, -1, 0x21, 0, true}, {4, 3, 8, 5, true},  {4, 3, 16, 0, false},
    };
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        const int first = sectorArray[1].firstwall;
        wallArray[first + 1].hitag = 1; // lights never touch it
        wallArray[first + 2].cstat = 2; // passes its shade across
        const int e = effector(1, 4096, 4096, 0, c.lotag, c.hitag);
        Sprite &s = spriteArray[e];
        s.shade = 10;
        s.palnum = 2;
        s.owner = 0x0305; // ceiling palette 3, floor palette 5
        g_actor[e].scriptWord[2] = c.word2;
        g_actor[e].scriptWord[3] = 30;
        // A shot light needs word 4 set before it does anything, while on a flickering light the
        // same word would end it.
        g_actor[e].scriptWord[4] = c.lotag == 3 ? 1 : 0;
        g_globalRandom = c.value;
        run(1);
        const Sector &sec = sectorArray[1];
        // The bright shade varies with the low four bits of the value: 7 gives 10 + 7 = 17, 33
        // gives 10 + 1 = 11. Dark is the flat 30 of word 3.
        const int32_t shade = c.bright ? 10 + (c.value & 15) : 30;
        EXPECT_EQ(sec.floorpalnum, c.bright ? 5 : 2)
            << "lotag " << c.lotag << " hitag " << c.hitag << " value " << c.value;
        EXPECT_EQ(sec.ceilingpalnum, c.bright ? 3 : 2);
        if (c.lotag == 3)
        {
            EXPECT_EQ(sec.floorshade, shade);
        }
        else
        {
            // In the dark, a flickering light gives the floor word 2 while its walls still get
            // word 3.
            EXPECT_EQ(sec.floorshade, c.bright ? shade : c.word2);
        }
        EXPECT_EQ(wallArray[first].shade, shade) << "lotag " << c.lotag << " value " << c.value;
        EXPECT_EQ(wallArray[first + 1].shade, 0) << "a wall of hitag 1 keeps its shade";
        EXPECT_EQ(wallArray[wallArray[first + 2].backwall].shade, shade) << "the far side of a marked wall";
        // The first wall lacks the mark, so its far side keeps the shade it was built with.
        EXPECT_EQ(wallArray[wallArray[first].backwall].shade, 0);
    }
}

TEST_F(Lights, FlickeringLightIsBrightOneTicInEightAndAShotLightWaits)
{
    buildRoomWithInner(3072, 5120);
    const int flicker = effector(1, 4096, 4096, 0, 4);
    const int shot = effector(1, 4000, 4000, 0, 3);
    // Floor palette 5 is used only while bright, since the dark state takes the effector's own
    // palette. That makes it a marker for counting bright tics.
    spriteArray[flicker].owner = 0x0505;
    int bright = 0;
    for (int v = 0; v < 256; v++)
    {
        g_globalRandom = v;
        run(1);
        bright += sectorArray[1].floorpalnum == 5;
    }
    // Values 0 to 3 of every 32 are bright, and 256 values hold eight such groups: 4 * 8 = 32.
    EXPECT_EQ(bright, 32);
    EXPECT_EQ(g_actor[shot].scriptWord[0], 0) << "a shot light does nothing until it is shot";
    g_actor[flicker].scriptWord[4] = 1;
    run(1);
    EXPECT_TRUE(isFree(flicker)) << "word 4 ends a flickering light after its tic";
}

// Type 8 lowers the shades toward the effector's own, type 9 raises them to a separate limit for
// walls, floor and ceiling. Word 3 is the step per tic.
TEST_F(Lights, DoorLightsStepTheirShadesWithinTheirLimits)
{
    for (int16_t type : {8, 9})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        const int first = sectorArray[1].firstwall;
        for (int k = 0; k < 4; k++)
            wallArray[first + k].shade = 10;
        sectorArray[1].floorshade = 10;
        sectorArray[1].ceilingshade = 10;
        const int e = effector(1, 4096, 4096, 0, type, 2);
        spriteArray[e].shade = 4;
        g_actor[e].scriptWord[0] = 12; // the floor's darkest
        g_actor[e].scriptWord[1] = 14; // the ceiling's
        g_actor[e].scriptWord[2] = 11; // the walls'
        g_actor[e].scriptWord[3] = 3;
        g_actor[e].scriptWord[4] = 1; // the door has just moved
        run(1);
        // From 10 with step 3, type 8 gives 7 everywhere. Type 9 would give 13, which the walls
        // cut to 11 and the floor to 12, while the ceiling's limit of 14 is not reached.
        EXPECT_EQ(wallArray[first].shade, type == 8 ? 7 : 11) << "type " << type;
        EXPECT_EQ(sectorArray[1].floorshade, type == 8 ? 7 : 12) << "type " << type;
        EXPECT_EQ(sectorArray[1].ceilingshade, type == 8 ? 7 : 13) << "type " << type;
        run(2);
        // Another step from 4 would give 1, so this tic shows the lower limit at work.
        EXPECT_EQ(wallArray[first].shade, type == 8 ? 4 : 11) << "clamped to the effector's shade";
        // Nine tics in all. Word 4 began at 1 and counts the tics since the door moved, so the
        // light goes away by itself.
        run(6);
        EXPECT_TRUE(isFree(e)) << "after 8 tics of word 4";
    }
}

// When the door closer is armed and whether a player inside holds it back.
TEST_F(Lights, DoorCloserCountsToItsHitagThenOperates)
{
    struct Case
    {
        int16_t lotag;
        bool open;
        bool playerInside;
        int32_t word0After5; // word 0 after 5 tics (hitag 3), -1 when it never armed
    } cases[] = {
        {0, true, true, 0},        // lotag 0 is never blocked: counts to 4, then operates and restarts
        {20, true, true, -1},      // blocked by the player
        {20, true, false, 0},      // closes
        {27, false, true, 0},      // lotag 27 is armed even when shut, and never blocked
        {23, true, false, -1},     // lotag 23 is not armed while open
        {-32745, false, false, 0}, // 32791 exactly is armed
        {1, false, false, -1},     // a shut door is not armed
        {30, true, true, 0},       {31, true, true, 0},
    };
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        // Open means a ceiling 8192 above the floor; shut means both at 0, a sector of no height.
        buildRoomWithInner(3072, 5120, c.open ? -8192 : 0, 0);
        // Lotags are 16 bits wide, so 32791 is stored as 32791 - 65536 = -32745.
        sectorArray[1].lotag = c.lotag;
        *g_playerState[0] = PlayerState{};
        // The player of the previous case has to go, or it would still stand in the doorway and
        // hold back a door that should close.
        g_playerState[0]->spriteIndex = -1;
        const int e = effector(1, 4096, 4096, 0, 10, 3);
        if (c.playerInside)
            standingPlayer(0, 1, 4500, 4500);
        // Word 0 is recorded on every tic, because a 0 after five tics would fit both a closer
        // that has just operated and one that was never armed.
        std::vector<int32_t> words;
        for (int t = 0; t < 5; t++)
        {
            run(1);
            words.push_back(g_actor[e].scriptWord[0]);
        }
        if (c.word0After5 < 0)
        {
            EXPECT_EQ(words, (std::vector<int32_t>{0, 0, 0, 0, 0})) << "lotag " << c.lotag;
        }
        else
        {
            EXPECT_EQ(words, (std::vector<int32_t>{1, 2, 3, 4, 0})) << "lotag " << c.lotag;
        }
    }
}

// Word 0 is the switch's state: 1 fades in, 2 is lit, 3 switches off and 0 is off. Lotag 12 lights
// floor and ceiling together, 47 only the floor and 48 only the ceiling; all three light the
// walls.
TEST_F(Lights, LightSwitchFadesOnAndSwitchesOff)
{
    struct Case
    {
        int32_t game;
        int16_t lotag;
        bool floor, ceiling;
    } cases[] = {{0x01, 12, true, true}, {0x80, 47, true, false}, {0x80, 48, false, true}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        Sector &sec = sectorArray[1];
        sec.floorshade = sec.ceilingshade = 20;
        const int first = sec.firstwall;
        for (int k = 0; k < 4; k++)
            wallArray[first + k].shade = 20;
        wallArray[first + 3].hitag = 1;
        const int e = effector(1, 4096, 4096, 0, c.lotag);
        spriteArray[e].shade = 4;
        spriteArray[e].palnum = 6;
        g_actor[e].scriptWord[0] = 1;
        // Words 1 and 2 hold the shades to return to when switched off. They differ so that the
        // floor's and the ceiling's cannot be confused.
        g_actor[e].scriptWord[1] = 20;
        g_actor[e].scriptWord[2] = 22;
        const int face = prop(1, 4500, 4500, 0);
        // Bit 16 makes the sprite wall-aligned. It follows the floor and not the walls, so under
        // lotag 48 it stays at 20 while the walls go to 4.
        spriteArray[face].cstat = 16;
        // From 20 to 4 is 16 shades. The state is still 1 after eight tics and becomes 2 on the
        // ninth.
        run(8);
        EXPECT_EQ(g_actor[e].scriptWord[0], 1) << "lotag " << c.lotag;
        run(1);
        EXPECT_EQ(g_actor[e].scriptWord[0], 2) << "faded in";
        EXPECT_EQ(sec.floorshade, c.floor ? 4 : 20) << "lotag " << c.lotag;
        EXPECT_EQ(sec.ceilingshade, c.ceiling ? 4 : 20) << "lotag " << c.lotag;
        EXPECT_EQ(sec.floorpalnum, c.floor ? 6 : 0);
        EXPECT_EQ(wallArray[first].shade, 4);
        EXPECT_EQ(wallArray[first].palnum, 6);
        EXPECT_EQ(wallArray[first + 3].shade, 20) << "hitag 1 walls are left";
        EXPECT_EQ(spriteArray[face].shade, sec.floorshade) << "wall sprites take the floor's light";
        // Switching off takes a single tic with no fade. The ceiling goes to 22 even under lotag
        // 47, which never lit it.
        g_actor[e].scriptWord[0] = 3;
        run(1);
        EXPECT_EQ(sec.floorshade, 20);
        EXPECT_EQ(sec.ceilingshade, 22);
        EXPECT_EQ(sec.floorpalnum, 0);
        EXPECT_EQ(wallArray[first].shade, 20);
        EXPECT_EQ(g_actor[e].scriptWord[0], 0);
        g_actor[e].scriptWord[3] = 1;
        run(1);
        EXPECT_TRUE(isFree(e)) << "word 3 switches it off for good";
    }
}

// The camera needs both the setting and a demo being recorded: mode 0 leaves the view alone, mode
// 2 hands it to the effector.
TEST_F(Lights, DemoCameraTakesTheViewWhileRecording)
{
    buildRoomWithInner(3072, 5120);
    const int e = effector(0, 2000, 2000, -8000, 27, 10000);
    spriteArray[e].ang = 77;
    PlayerState &ps = standingPlayer(0, 0, 3000, 2000);
    ps.previousPosition[0] = 3000;
    g_settings.cameraSprite = -1;
    g_settings.cl_democams = 1;
    g_settings.demoMode = 0;
    run(1);
    EXPECT_EQ(g_actor[e].savedPal, 0) << "no recording, no camera";
    g_settings.demoMode = 2;
    run(1);
    EXPECT_EQ(g_actor[e].savedPal, 77);
    EXPECT_EQ(g_settings.cameraSprite, e);
    EXPECT_EQ(g_actor[e].scriptWord[0], 999);
    // The tilt is 100 plus the height difference between camera and player divided by 257.
    EXPECT_EQ(spriteArray[e].vely, 100 + (-8000 - ps.position[2]) / 257);
    // A negative word 0 counts up toward zero, and the camera takes the view on such a tic too.
    g_actor[e].scriptWord[0] = -2;
    g_settings.cameraSprite = -1;
    run(1);
    EXPECT_EQ(g_settings.cameraSprite, e);
    EXPECT_EQ(g_actor[e].scriptWord[0], -1);
    // These settings are global, so they are put back for the tests that run afterwards.
    g_settings.demoMode = 0;
    g_settings.cameraSprite = -1;
}

// Three parts: the range at which lightning starts, the draws in its flicker window, and a game
// where the effector does nothing.
TEST_F(Lights, LightningStartsWithinRangeAndDrawsInItsWindow)
{
    // The nearest player exactly 15500 away starts it; one unit more does not.
    for (int32_t extra : {0, 1})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        const int e = effector(0, 1000, 1000, -4000, 28, 4);
        PlayerState &ps = standingPlayer(0, 0, 7000, 1000);
        // The distance is taken from the previous position: the current one is only 6000 away in
        // both passes, yet the second must not start. The height is set 7168 above the effector so
        // that it adds nothing to the distance.
        ps.previousPosition[0] = 1000 + 15500 + extra;
        ps.previousPosition[1] = 1000;
        ps.previousPosition[2] = -4000 - 7168;
        const uint32_t seed = g_randomSeed;
        run(1);
        EXPECT_EQ(g_actor[e].scriptWord[0], extra == 0 ? 1 : 0);
        EXPECT_EQ(drawsBetween(seed, g_randomSeed), extra == 0 ? 1 : 0);
        if (extra == 0)
        {
            Replay r{seed};
            // The one draw sets the length of the lightning, from 64 to 575.
            EXPECT_EQ(g_actor[e].scriptWord[1], 64 + (r.next() & 511));
        }
    }
    // In the flicker window: one draw for the view, then one per bolt until one strikes.
    spriteListsInitDefault();
    buildRoomWithInner(3072, 5120);
    const int e = effector(0, 1000, 1000, -4000, 28, 4);
    standingPlayer(0, 0, 7000, 7000);
    std::vector<int> bolts;
    for (int k = 0; k < 3; k++)
    {
        bolts.push_back(prop(0, 1500 + 300 * k, 6000, 0, NATURALLIGHTNING, 0));
        // The bolts belong to the effector by sharing its hitag, 4.
        spriteArray[bolts.back()].hitag = 4;
    }
    g_actor[e].scriptWord[0] = 1;
    // The window lies strictly between an eighth and a quarter of word 1: 64 / 8 = 8 and 64 / 4 =
    // 16.
    g_actor[e].scriptWord[1] = 64; // the window is word 2 of 9 to 15
    // A strike spawns smoke, whose own draws must be replayed too, so they are measured before the
    // window begins.
    const int smokeDraws = spawnDraws(bolts[0], SMALLSMOKE);
    for (int32_t w2 = 8; w2 < 15; w2++)
    {
        // The tic raises word 2 before using it, so setting 8 to 14 tests 9 to 15.
        g_actor[e].scriptWord[2] = w2;
        Replay r{g_randomSeed};
        r.next();
        // Bolts in list order: the last placed first.
        bool struck = false;
        std::vector<bool> shown;
        for (int k = 2; k >= 0 && !struck; k--)
        {
            // The draw stands first in the condition because it is taken even on tics where no
            // strike is possible. A strike needs an odd word 2 and an upper byte of 223 or more,
            // 33 values of 256; bolts after the one that strikes draw nothing.
            struck = (r.next() >> 8) >= 223 && ((w2 + 1) & 1);
            if (struck)
                r.skip(smokeDraws);
        }
        run(1);
        EXPECT_EQ(g_randomSeed, r.seed) << "word 2 " << w2 + 1;
    }
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[2], 16);
    for (int b : bolts)
        EXPECT_TRUE(spriteArray[b].cstat & 0x8000) << "a quarter through, every bolt is hidden";
    // GT has no lightning effector.
    selectGame(0x40);
    // The hash covers the whole world, so three tics without any change show that the effector is
    // left out entirely.
    const uint64_t before = worldHash();
    run(3);
    EXPECT_EQ(worldHash(), before);
}

// While a quake lasts, each tic draws once to decide whether to throw a piece, and a thrown piece
// takes seven more draws. Without a quake not even the first draw is made.
TEST_F(Lights, QuakeDebrisThrowsScrapOnlyDuringAQuake)
{
    buildRoomWithInner(3072, 5120);
    effector(1, 4096, 4096, -4000, 33);
    uint32_t seed = g_randomSeed;
    g_earthquakeTime = 0;
    run(5);
    EXPECT_EQ(g_randomSeed, seed) << "no quake, no draws";
    g_earthquakeTime = 10;
    Replay r{seed};
    int pieces = 0;
    // One tic in eight throws. The loop decides this as the game should, so both the seed and the
    // number of pieces can be predicted.
    for (int t = 0; t < 40; t++)
        if ((r.next() & 7) == 0)
        {
            r.skip(7);
            pieces++;
        }
    run(40);
    EXPECT_EQ(g_randomSeed, r.seed);
    // A piece may be any of sixteen tiles in a row, so all of them are added up.
    EXPECT_EQ(count(SCRAP6) + count(SCRAP6 + 1) + count(SCRAP6 + 2) + count(SCRAP6 + 3) + count(SCRAP6 + 4) +
                  count(SCRAP6 + 5) + count(SCRAP6 + 6) + count(SCRAP6 + 7) + count(SCRAP6 + 8) + count(SCRAP6 + 9) +
                  count(SCRAP6 + 10) + count(SCRAP6 + 11) + count(SCRAP6 + 12) + count(SCRAP6 + 13) +
                  count(SCRAP6 + 14) + count(SCRAP6 + 15),
              pieces);
    // Guards against a seed with no throws, for which the checks above would hold without showing
    // anything.
    EXPECT_GT(pieces, 0);
}

TEST_F(Lights, ShooterFiresEvery130Tics)
{
    for (int16_t projectile : {(int16_t)2605, (int16_t)-5, (int16_t)32000})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120);
        sectorArray[1].extra = projectile; // a value outside the tiles fires nothing, and breaks nothing
        const int e = effector(1, 4096, 4096, -4000, 36);
        run(3);
        EXPECT_EQ(g_actor[e].scriptWord[0], 0) << "off until word 0 is set";
        g_actor[e].scriptWord[0] = 1;
        std::vector<int> shots;
        for (int t = 0; t < 300; t++)
        {
            // Read before the tic runs: word 0 at 1 means that this tic fires. It returns to 1
            // after 130 tics, so 300 tics hold exactly three shots.
            if (g_actor[e].scriptWord[0] == 1)
                shots.push_back(t);
            run(1);
        }
        EXPECT_EQ(shots, (std::vector<int>{0, 130, 260})) << "extra " << projectile;
    }
}

TEST_F(Lights, OtherRenderersLightsLeaveTheListOnTheirFirstTic)
{
    buildRoomWithInner(3072, 5120);
    const int a = effector(1, 4096, 4096, 0, 49);
    const int b = effector(1, 4000, 4000, 0, 50);
    run(1);
    // They are moved to list 14, not deleted.
    EXPECT_EQ(spriteArray[a].statnum, 14);
    EXPECT_EQ(spriteArray[b].statnum, 14);
}

// Each tic moves the picture on by one on both sides of the wall. When word 1 runs out, the wall
// breaks and the effector goes.
TEST_F(Lights, GlassCracksForItsTicsThenBreaks)
{
    buildRoomWithInner(3072, 5120);
    const int w = sectorArray[1].firstwall;
    wallArray[w].cstat = 0x20 | 0x40 | 0x01;
    wallArray[w].maskpicnum = 100;
    const int e = effector(1, 4096, 4096, 0, 128);
    g_actor[e].scriptWord[1] = 2;
    g_actor[e].scriptWord[2] = w;
    run(2);
    // Bit 0x20 has been exchanged for 0x10, with the other two bits kept.
    EXPECT_EQ(wallArray[w].cstat, 0x10 | 0x40 | 0x01);
    EXPECT_EQ(wallArray[w].maskpicnum, 102);
    EXPECT_EQ(wallArray[wallArray[w].backwall].maskpicnum, 2) << "and its far side";
    EXPECT_FALSE(isFree(e));
    run(1);
    EXPECT_TRUE(isFree(e));
    EXPECT_EQ(wallArray[w].maskpicnum, 103);
    // 0x51 & 174 is 0, so all three remaining bits are cleared once the glass is gone.
    EXPECT_EQ(wallArray[w].cstat, (0x10 | 0x40 | 0x01) & 174);
    // A wall word outside the map breaks nothing.
    const int lost = effector(1, 4096, 4096, 0, 128);
    // The index must be checked before it is used on the wall array; the effector then simply
    // stays.
    g_actor[lost].scriptWord[2] = 20000;
    run(2);
    EXPECT_FALSE(isFree(lost));
}

// The showers: a gate draw each tic, and for a blast its set-up draws, then size, height, turn and speed.
TEST_F(Lights, ShowersDrawInTheListedOrderAndEnd)
{
    for (int16_t type : {130, 131})
    {
        spriteListsInitDefault();
        buildRoomWithInner(3072, 5120, -16384, 0);
        const int e = effector(1, 4096, 4096, -4000, type);
        // Measured in this very room before the replay starts. The seed is put back, so the replay
        // begins where the shower will.
        const int blastDraws = spawnDraws(e, EXPLOSION2);
        // Compared with the upper byte of the draw: 191 lets 65 values of 256 through, 223 only
        // 33.
        const int gate = type == 130 ? 191 : 223;
        // The shower is still there after this many tics, and the next one removes it.
        const int life = type == 130 ? 81 : 41;
        Replay r{g_randomSeed};
        int blasts = 0;
        for (int t = 0; t < life; t++)
            if ((r.next() >> 8) >= gate)
            {
                // The blast's own set-up draws come before the four the shower makes for it, and
                // both have to be skipped before the next gate.
                r.skip(blastDraws);
                r.skip(4);
                blasts++;
            }
        run(life);
        EXPECT_FALSE(isFree(e));
        EXPECT_EQ(g_randomSeed, r.seed) << "type " << type;
        EXPECT_EQ(count(EXPLOSION2), blasts) << "type " << type;
        run(1);
        EXPECT_TRUE(isFree(e)) << "type " << type;
    }
    // A closed sector has no height to place a blast in: only the gate draws, nothing is spawned.
    spriteListsInitDefault();
    buildRoomWithInner(3072, 5120, 0, 0);
    effector(1, 4096, 4096, 0, 131);
    Replay r{g_randomSeed};
    // One gate draw for each of the thirty tics, and nothing more even when the gate opens.
    r.skip(30);
    run(30);
    EXPECT_EQ(g_randomSeed, r.seed);
    EXPECT_EQ(count(EXPLOSION2), 0);
}

} // namespace
