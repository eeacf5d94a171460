// The sector effector set-up: what each type records of its sector, its partners and its lists, its messages
// and the fatal map errors.
#include "actorworld.h"

#include "capture.h"
#include "interp.h"
#include "mapfile.h"
#include "samplelabels.h"
#include "sounds.h"
#include "spawn.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// Fixture for the sector effectors. Helper effector places one but leaves it unreadied, so a test
// can fill in its fields and build all partners before Spawn_Sprite searches for them. Results are
// read from the sprite, its script words, its sector and the two shared lists, the moving-sector
// points and the interpolations.
struct SpawnEffectors : ActorWorld
{
    void SetUp() override
    {
        ActorWorld::SetUp();
        // Both calls empty state that outlives a test. The exact list counts expected below hold
        // only from a clean start, also where a test calls SetUp again halfway.
        Spawn_ResetLevel();
        Interp_Clear();
        // A known non-zero value in each sector. An effector that takes the general path copies it
        // to its vely, so 256 there tells that this path ran.
        for (int s = 0; s < sectorCount; s++)
            sectorArray[s].extra = 256;
    }
    // An effector of the type in room 0 (at 1000, 1000, height 0).
    static int effector(int16_t type, int16_t hitag = 0, int sector = 0, int32_t x = 1000, int32_t y = 1000)
    {
        int i = mapSprite(sector, x, y, 0, SECTOREFFECTOR);
        spriteArray[i].lotag = type;
        spriteArray[i].hitag = hitag;
        return i;
    }
    // What a script word means depends on the effector's type, so each test names the words it
    // reads.
    static int32_t word(int i, int n) { return g_actor[i].scriptWord[n]; }
};

// The common start and the status step for types without steps of their own.
TEST_F(SpawnEffectors, CommonStartAndStatus)
{
    struct Case
    {
        int32_t flags;
        int16_t type;
        int16_t status;
    };
    // The HT rows probe a range: 150 and 155 go to status 15 while 156 goes to 3. The same 150
    // goes to 3 in the first game and in GT, so the range depends on the game as well.
    const Case cases[] = {
        {0x01, 99, 3},  {0x01, 150, 3}, {0x40, 150, 3}, {0xC0, 150, 15}, {0xC0, 155, 15},
        {0xC0, 156, 3}, {0x01, 47, 3},  {0x01, 48, 3},  {0x40, 88, 3},   {0x01, 42, 3},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        // Differs from the fixture's 256, so vely can match only if it was read from this sector.
        sectorArray[0].extra = 77;
        int i = effector(c.type);
        // Bit 0x10 is still there in the expected 0x8111, which shows that the set-up adds its
        // bits to the map's cstat and does not replace it.
        spriteArray[i].cstat = 0x11;
        Spawn_Sprite(-1, i);
        const Sprite &s = spriteArray[i];
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " type " << c.type);
        EXPECT_EQ(c.status, s.statnum);
        EXPECT_EQ(0x8111, s.cstat) << "invisible, blocking with hitscan";
        EXPECT_EQ(0, s.xsize);
        EXPECT_EQ(0, s.ysize);
        EXPECT_EQ(77, s.vely) << "the sector's extra";
        for (int n = 0; n < 10; n++)
            EXPECT_EQ(0, word(i, n)) << "word " << n;
    }
}

// First-game types 40 and 41 pair up by hitag among the sprites in use; GT takes the general path.
TEST_F(SpawnEffectors, PairedEffectorsOfTheFirstGame)
{
    // A freed slot still holding an effector's fields is no partner.
    int stale = effector(41, 6);
    spriteDelete(stale);
    // A decoy with another hitag in a lower slot than the partner; a search that ignored hitag
    // could stop at it.
    int other = effector(40, 7);
    int partner = effector(41, 6);
    int i = effector(40, 6);
    Spawn_Sprite(-1, i);
    const Sprite &s = spriteArray[i];
    EXPECT_EQ(0x20, s.cstat) << "floor-aligned, the invisible bit cleared";
    EXPECT_EQ(64, s.xsize);
    EXPECT_EQ(64, s.ysize);
    EXPECT_EQ(3, s.statnum);
    // The paired types use vely for the partner's index, where other effectors keep the sector's
    // extra.
    EXPECT_EQ(partner, s.vely);
    EXPECT_NE(other, s.vely);

    selectGame(0x40);
    int gt = effector(40, 6);
    Spawn_Sprite(-1, gt);
    EXPECT_EQ(0x8000, spriteArray[gt].cstat);
    EXPECT_EQ(0, spriteArray[gt].xsize);
    // GT has no pairing for type 40, so vely holds the fixture's sector value again.
    EXPECT_EQ(256, spriteArray[gt].vely);
}

// Types 46, 49 and 50 look for activators in their sector.
TEST_F(SpawnEffectors, ActivatorWatchers)
{
    struct Case
    {
        int32_t flags;
        int16_t type;
        bool activator;
        // expected
        int32_t actorFlags;
        int16_t status;
        uint8_t viewFlag;
    };
    // 0x200 is set when an activator was found. Type 50 without one stays at 0 though another
    // sprite shares its sector. Type 46 also raises the sector's view flag, but in the first game
    // alone; under GT the activator beside it changes nothing.
    const Case cases[] = {
        {0x01, 49, true, 0x200, 14, 0}, {0x01, 50, false, 0, 14, 0}, {0x40, 50, true, 0x200, 14, 0},
        {0x01, 46, true, 0x200, 3, 1},  {0x40, 46, true, 0, 3, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        if (c.activator)
            mapSprite(0, 500, 500, 0, ACTIVATORLOCKED);
        // A sprite that is no activator, so that merely finding something in the sector is not
        // enough to set the flag.
        mapSprite(0, 600, 600, 0, TEDDYBEAR);
        sectorArray[0].extra = 55;
        int i = effector(c.type);
        Spawn_Sprite(-1, i);
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " type " << c.type);
        EXPECT_EQ(c.actorFlags, g_actor[i].flags);
        EXPECT_EQ(c.status, spriteArray[i].statnum);
        EXPECT_EQ(c.viewFlag, g_sectorViewFlags[0]);
        // Under GT, type 46 takes the general path and copies the sector's 55. The watching types
        // end with 0.
        EXPECT_EQ(c.flags == 0x40 && c.type == 46 ? 55 : 0, spriteArray[i].vely);
    }
}

// The rotating sector finds its pivot among the sprites in use, registers its walls and their interpolation.
TEST_F(SpawnEffectors, RotatingSectorAndItsPivot)
{
    sectorArray[0].lotag = 30;
    // A start other than 0 proves that word 1 records where this sector's points begin. Four walls
    // then bring the count from 10 to 14.
    g_movingSectorPoints.count = 10;
    // The stale pivot has the right type and hitag but lies at x 6000, so picking it by mistake
    // would show in the effector's position.
    int stale = effector(1, 4, 1, 6000, 2000);
    spriteDelete(stale);
    int pivot = effector(1, 4, 1, 3000, 2000);
    int i = effector(0, 4);
    spriteArray[i].ang = 512;
    spriteArray[i].palnum = 2;
    Spawn_Sprite(-1, i);
    // The pivot is readied after the sector that uses it. The search goes by tile, lotag and
    // hitag, so the partner has to exist but need not be set up yet.
    Spawn_Sprite(-1, pivot);
    const Sprite &s = spriteArray[i];
    EXPECT_EQ(1, s.clipdist) << "pal not 0";
    EXPECT_EQ(0, word(i, 3)) << "the floor height";
    EXPECT_EQ(i, sectorArray[0].hitag);
    EXPECT_EQ(pivot, s.owner);
    EXPECT_EQ(3000, s.x) << "angle 512 takes the pivot's place";
    EXPECT_EQ(2000, s.y);
    EXPECT_EQ(10, word(i, 1));
    ASSERT_EQ(14, g_movingSectorPoints.count);
    // Wall points are stored relative to the pivot at (3000, 2000). Room 0 runs from 0 to 4096
    // both ways, so its far corner becomes (4096 - 3000, 4096 - 2000) = (1096, 2096).
    const int32_t expected[4][2] = {{-3000, -2000}, {1096, -2000}, {1096, 2096}, {-3000, 2096}};
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(expected[k][0], g_movingSectorPoints.points[10 + k][0]) << k;
        EXPECT_EQ(expected[k][1], g_movingSectorPoints.points[10 + k][1]) << k;
    }
    EXPECT_GT(InterpList.count, 0) << "its walls move between tics";
    EXPECT_EQ(3, s.statnum);
    EXPECT_EQ(-1, spriteArray[pivot].owner);
    EXPECT_EQ(1, word(pivot, 0));
}

// Without a live pivot, the set-up reports the effector's place and gives up. It goes to status 1
// in place of 3, and neither shared list grows. The deleted pivot has the same hitag and must not
// count as a partner.
TEST_F(SpawnEffectors, LonelyRotatingSectorIsReported)
{
    ConsoleCapture console;
    int stale = effector(1, 4, 1, 6000, 2000);
    spriteDelete(stale);
    int i = effector(0, 4, 0, 1234, 567);
    Spawn_Sprite(-1, i);
    EXPECT_EQ("^10^S0Found lonely Sector Effector (lotag 0) at (1234,567)\n", console.take());
    EXPECT_EQ(1, spriteArray[i].statnum);
    EXPECT_EQ(0, g_movingSectorPoints.count);
    EXPECT_EQ(0, InterpList.count);
}

// 2047 points fit; the wall that makes 2048 ends the program, as does a crane past the limit.
TEST_F(SpawnEffectors, MovingSectorPointLimit)
{
    // Room 0 has four walls, so 2043 ends at 2047 and passes, and the 2044 below would end at
    // 2048.
    g_movingSectorPoints.count = 2043;
    int fits = effector(15);
    Spawn_Sprite(-1, fits);
    EXPECT_EQ(2047, g_movingSectorPoints.count);
    EXPECT_EQ(2043, word(fits, 1));

    g_movingSectorPoints.count = 2044;
    int over = effector(15, 0, 0, 321, 654);
    // EXPECT_EXIT runs the block in a child process, so the fatal exit does not end the test run.
    // It matches text on stderr, which is why console output is sent there first. If the set-up
    // returned, exit(0) would give the wrong code and fail the check.
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *s) { fputs(s, stderr); });
            Spawn_Sprite(-1, over);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "Too many moving sectors at \\(321,654\\)\\.");

    // Cranes take entries from the same list and are held to the same limit. From 2045 up to two
    // more points would still fit.
    g_movingSectorPoints.count = 2045;
    int crane = mapSprite(0, 111, 222, 0, CRANE);
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *s) { fputs(s, stderr); });
            Spawn_Sprite(-1, crane);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "Too many moving sectors at \\(111,222\\)\\.");
}

// Lights: the shades they start from and the palettes kept in the owner field as a 16-bit pattern.
TEST_F(SpawnEffectors, LightsRecordTheirShades)
{
    Sector &sec = sectorArray[0];
    sec.floorshade = 12;
    sec.ceilingshade = 20;
    sec.ceilingpalnum = 200;
    sec.floorpalnum = 3;
    // The four walls get shades -4, -1, 2 and 5.
    for (int w = 0; w < 4; w++)
        wallArray[w].shade = (int8_t)(w * 3 - 4);
    wallArray[0].hitag = 1;   // keeps its shade
    wallArray[1].cstat = 0x2; // shades the wall behind it too
    const int16_t back = wallArray[1].backwall;
    // Wall 1 must border the next room, or there would be no wall behind it and the index below
    // would be invalid.
    ASSERT_GE(back, 0);

    // The flicker goes first, because the type 3 light below rewrites the very shades it records.
    int flicker = effector(4);
    Spawn_Sprite(-1, flicker);
    EXPECT_EQ(12, word(flicker, 2));
    EXPECT_EQ(5, word(flicker, 3)) << "the highest wall shade";
    // Both palettes share one 16-bit field, ceiling in the upper byte: 200 * 256 + 3 is 51203,
    // which reads as -14333 in a signed field. Code taking them apart must treat it as a bit
    // pattern and not as a sprite index.
    EXPECT_EQ((int16_t)(200 * 256 + 3), spriteArray[flicker].owner);
    EXPECT_EQ(3, spriteArray[flicker].statnum);

    int shot = effector(3);
    spriteArray[shot].shade = 9;
    Spawn_Sprite(-1, shot);
    // The floor's old shade is saved before the sector is set to the sprite's 9.
    EXPECT_EQ(12, word(shot, 3));
    EXPECT_EQ(9, sec.floorshade);
    EXPECT_EQ(9, sec.ceilingshade);
    EXPECT_EQ(-4, wallArray[0].shade);
    EXPECT_EQ(9, wallArray[1].shade);
    EXPECT_EQ(9, wallArray[back].shade);
    EXPECT_EQ(9, wallArray[2].shade);

    // Lower than the floor of 0 that the recorded wall shade has, so that limit is what word 2
    // shows.
    for (int w = 0; w < 4; w++)
        wallArray[w].shade = -30;
    int door = effector(9);
    spriteArray[door].z = -4096;
    sec.lotag = 20;
    Spawn_Sprite(-1, door);
    // The ceiling is at -16384 and the sprite at -4096, 12288 apart, so the top bit is added to
    // lotag 20. The other bits stay, and the lotag reads as negative.
    EXPECT_EQ((int16_t)(20 | 0x8000), sec.lotag) << "the ceiling is more than 1024 from z";
    // Both are 9 because the type 3 light above left floor and ceiling at that shade.
    EXPECT_EQ(9, word(door, 0));
    EXPECT_EQ(9, word(door, 1));
    EXPECT_EQ(0, word(door, 2)) << "at least 0";
    EXPECT_EQ(1, word(door, 3));

    // Type 48 records the sector's shades under HT; in the first game it has no steps of its own
    // and the words stay 0.
    for (int32_t flags : {0x01, 0xC0})
    {
        selectGame(flags);
        int sw = effector(48);
        Spawn_Sprite(-1, sw);
        EXPECT_EQ(flags == 0xC0 ? 9 : 0, word(sw, 1));
        EXPECT_EQ(flags == 0xC0 ? 9 : 0, word(sw, 2));
    }
}

// Transporters own their partner of the same hitag, or themselves.
TEST_F(SpawnEffectors, TransporterPartners)
{
    int a = effector(7, 3);
    int b = effector(23, 3, 1, 5000, 1000);
    spriteArray[b].z = 2048;
    int lone = effector(7, 9);
    spriteArray[lone].z = -100;
    // All three exist before any is readied, so the first can already find its partner in a later
    // slot.
    for (int i : {a, b, lone})
        Spawn_Sprite(-1, i);
    EXPECT_EQ(b, spriteArray[a].owner);
    EXPECT_EQ(b, spriteArray[b].owner) << "type 23 owns itself";
    EXPECT_EQ(lone, spriteArray[lone].owner);
    EXPECT_EQ(1, word(a, 4)) << "on the floor";
    EXPECT_EQ(1, word(b, 4));
    // At z -100 the sprite is 100 units above the floor at 0, since heights grow downward.
    EXPECT_EQ(0, word(lone, 4));
    for (int i : {a, b, lone})
    {
        EXPECT_EQ(9, spriteArray[i].statnum);
        EXPECT_EQ(0, spriteArray[i].cstat);
    }
    // Transporters move no walls or planes, so nothing is registered for interpolation.
    EXPECT_EQ(0, InterpList.count);
}

// The warp elevator falls back to its own heights with its two warnings.
TEST_F(SpawnEffectors, WarpElevatorWarnings)
{
    ConsoleCapture console;
    // The neighbour's ceiling is not above room 0's floor, nor its floor below room 0's ceiling.
    sectorArray[1].ceilingz = 100;
    sectorArray[1].floorz = -20000;
    int i = effector(17);
    Spawn_Sprite(-1, i);
    EXPECT_EQ(std::string("^10^S0WARNING: SE17 sprite ") + std::to_string(i) +
                  " using own sector's ceilingz to determine when to warp. Sector 0 adjacent to a door?\n" +
                  "^10^S0WARNING: SE17 sprite " + std::to_string(i) + " using own sector 0's floorz.\n",
              console.take());
    // With no usable neighbour, the words are filled from room 0 itself: floor 0, ceiling -16384,
    // and floor 0 again as the goal below.
    EXPECT_EQ(0, word(i, 2));
    EXPECT_EQ(-16384, word(i, 3));
    EXPECT_EQ(0, word(i, 4));
    EXPECT_EQ(2, InterpList.count) << "floor and ceiling in single player";

    // With a lower room beside it, that room's floor is the goal below.
    SetUp();
    // The neighbour's ceiling is still below room 0's floor, so the ceiling warning stays. Its
    // floor at 9000 is now lower than room 0's, which removes the second warning.
    sectorArray[1].ceilingz = 1024;
    sectorArray[1].floorz = 9000;
    int j = effector(17);
    Spawn_Sprite(-1, j);
    EXPECT_EQ(9000, word(j, 4));
    EXPECT_EQ(std::string("^10^S0WARNING: SE17 sprite ") + std::to_string(j) +
                  " using own sector's ceilingz to determine when to warp. Sector 0 adjacent to a door?\n",
              console.take());
}

// Plane movers: where they start, what they record, what they register.
TEST_F(SpawnEffectors, PlaneMovers)
{
    Sector &sec = sectorArray[0];
    int rise = effector(18, 3);
    spriteArray[rise].z = -3000;
    spriteArray[rise].palnum = 1;
    Spawn_Sprite(-1, rise);
    // The floor's old height is recorded before the floor is moved to the sprite's z. The hitag of
    // 3 is multiplied by 4, giving 12.
    EXPECT_EQ(0, word(rise, 1));
    EXPECT_EQ(-3000, sec.floorz);
    EXPECT_EQ(12, spriteArray[rise].hitag);

    SetUp();
    int floor = effector(31, 5);
    spriteArray[floor].z = -2000;
    wallArray[2].hitag = 4;
    Spawn_Sprite(-1, floor);
    EXPECT_EQ(0, word(floor, 1));
    EXPECT_EQ(-2000, sectorArray[0].floorz);
    // Walls with hitag 0 are marked 9999, while a hitag set in the map, such as the 4 on wall 2,
    // is left alone.
    EXPECT_EQ(9999, wallArray[0].hitag);
    EXPECT_EQ(4, wallArray[2].hitag);
    EXPECT_EQ(1, InterpList.count);

    SetUp();
    int ceiling = effector(32, 5);
    spriteArray[ceiling].z = -9000;
    spriteArray[ceiling].ang = 1536;
    Spawn_Sprite(-1, ceiling);
    EXPECT_EQ(-16384, word(ceiling, 1));
    EXPECT_EQ(5, word(ceiling, 2));
    EXPECT_EQ(-16384, sectorArray[0].ceilingz) << "angle 1536 keeps the plane";

    for (int32_t flags : {0x01, 0x40})
    {
        SetUp();
        selectGame(flags);
        int e = effector(25);
        spriteArray[e].z = -7000;
        Spawn_Sprite(-1, e);
        // The same type uses its words differently per game: GT keeps the floor in word 3 and the
        // ceiling in word 4, while the first game keeps the ceiling in word 3 and 1 in word 4.
        // Code reading these words has to know the game kind.
        EXPECT_EQ(flags == 0x40 ? 0 : -16384, word(e, 3));
        EXPECT_EQ(flags == 0x40 ? -16384 : 1, word(e, 4));
        EXPECT_EQ(-7000, sectorArray[0].ceilingz);
        EXPECT_EQ(1, InterpList.count);
    }

    SetUp();
    int quake = effector(2);
    // The slope is moved to word 5 and the floor laid flat, so from then on the word is where the
    // map's slope is found.
    sectorArray[0].floorslope = 300;
    Spawn_Sprite(-1, quake);
    EXPECT_EQ(300, word(quake, 5));
    EXPECT_EQ(0, sectorArray[0].floorslope);
    EXPECT_EQ(4, g_movingSectorPoints.count);

    SetUp();
    int blast = effector(13);
    // 1384 from the ceiling at -16384 but 15000 from the floor at 0, so owner becomes 1. Floor and
    // ceiling then both move to this height, which closes the sector.
    spriteArray[blast].z = -15000;
    sectorArray[0].ceilingflags = 1;
    sectorArray[0].floorshade = 6;
    Spawn_Sprite(-1, blast);
    EXPECT_EQ(-16384, word(blast, 0));
    EXPECT_EQ(0, word(blast, 1));
    EXPECT_EQ(1, spriteArray[blast].owner) << "nearer the ceiling";
    EXPECT_EQ(-15000, sectorArray[0].ceilingz);
    EXPECT_EQ(-15000, sectorArray[0].floorz);
    EXPECT_EQ(0, sectorArray[0].ceilingflags & 1);
    // The open-sky flag is taken off the ceiling and remembered in word 3, and the ceiling borrows
    // the floor's shade while closed.
    EXPECT_EQ(1, word(blast, 3));
    EXPECT_EQ(6, sectorArray[0].ceilingshade);
}

// Doors, pistons, bridges and conveyors.
TEST_F(SpawnEffectors, DoorsBridgesAndConveyors)
{
    int swing = effector(11);
    // One past the half turn of 1024.
    spriteArray[swing].ang = 1025;
    Spawn_Sprite(-1, swing);
    EXPECT_EQ(2, word(swing, 3));
    EXPECT_EQ(0, word(swing, 1));
    int piston = effector(16);
    Spawn_Sprite(-1, piston);
    EXPECT_EQ(-16384, word(piston, 3));
    // The swinging door took points 0 to 3, so the piston's start at 4. The sliding door adds four
    // more, which gives the total of 12 below.
    EXPECT_EQ(4, word(piston, 1));
    int slide = effector(26);
    spriteArray[slide].shade = 0;
    sectorArray[0].floorshade = 0;
    Spawn_Sprite(-1, slide);
    EXPECT_EQ(1000, word(slide, 3));
    EXPECT_EQ(1000, word(slide, 4));
    EXPECT_EQ(-256, spriteArray[slide].velz);
    EXPECT_EQ(12, g_movingSectorPoints.count);

    // The bridge's two nearest walls by their first points: (0, 4096) is wall 3, then (0, 0) wall 0.
    int bridge = effector(20, 0, 0, 100, 3000);
    // From (100, 3000), wall 3 is 100 and 1096 away along the axes and wall 0 is 100 and 3000
    // away, while the other two corners are 3996 away in x alone.
    Spawn_Sprite(-1, bridge);
    EXPECT_EQ(3, word(bridge, 1));
    EXPECT_EQ(0, word(bridge, 2));
    // A sector of one wall has no other wall.
    sectorArray[0].wallcount = 1;
    int single = effector(20);
    Spawn_Sprite(-1, single);
    EXPECT_EQ(0, word(single, 1));
    EXPECT_EQ(-1, word(single, 2));
    // The wall count is put back because the rest of the test goes on using room 0.
    sectorArray[0].wallcount = 4;

    sectorArray[0].extra = 40;
    int belt = effector(24);
    Spawn_Sprite(-1, belt);
    // The belt's speed is twice the sector's extra: 40 becomes 80.
    EXPECT_EQ(80, spriteArray[belt].vely);

    int camera = effector(27);
    // The camera's size is checked in demo mode, so the mode is switched on before readying and
    // off again afterwards.
    g_settings.demoMode = 1;
    Spawn_Sprite(-1, camera);
    EXPECT_EQ(64, spriteArray[camera].xsize);
    g_settings.demoMode = 0;
    int tip = effector(28);
    Spawn_Sprite(-1, tip);
    EXPECT_EQ(65, word(tip, 5));
    int low = effector(35);
    spriteArray[low].z = -800;
    Spawn_Sprite(-1, low);
    EXPECT_EQ(-800, sectorArray[0].ceilingz);
}

// Subways and their locator set-up, with the sound they take.
TEST_F(SpawnEffectors, SubwaysTheirNeighbourAndSound)
{
    struct Case
    {
        int32_t flags;
        int16_t soundLotag; // -1 none
        uint8_t floorPal;
        int32_t sound;
    };
    // A sound sprite's lotag is taken below 1000, so 12 counts and 1000 does not. Failing that,
    // floor palette 7 picks sound 456 in GT, and the first game ignores the palette. An expected
    // -1 stands for the default, SUBWAY.
    const Case cases[] = {
        {0x01, 12, 0, 12}, {0x01, 1000, 0, -1}, {0x01, -1, 7, -1}, {0x40, -1, 7, 456}, {0x40, -1, 0, -1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        // The sound sprite has to be in the sector before the effector is readied, since the sound
        // is looked up at that moment.
        if (c.soundLotag >= 0)
        {
            int m = mapSprite(0, 200, 200, 0, MUSICANDSFX);
            spriteArray[m].lotag = c.soundLotag;
        }
        sectorArray[0].floorpalnum = c.floorPal;
        sectorArray[0].hitag = -1;
        int i = effector(6, 8);
        Spawn_Sprite(-1, i);
        SCOPED_TRACE(testing::Message() << "game " << c.flags << " sound sprite " << c.soundLotag);
        // Subways keep their sound number in lastSeenX, so that field holds no position for these
        // sprites.
        EXPECT_EQ(c.sound < 0 ? SUBWAY : c.sound, g_actor[i].lastSeenX);
        EXPECT_EQ(0, spriteArray[i].extra) << "the sector's hitag was -1";
        // The sector's hitag is read before it is overwritten with the effector's index. A hitag
        // of -1 gives extra 0; the bridge below, whose sector has another hitag, gets 1.
        EXPECT_EQ(i, sectorArray[0].hitag);
        EXPECT_EQ(1, word(i, 0)) << "the neighbour";
        EXPECT_EQ(-1, word(i, 9));
        EXPECT_EQ(8, word(i, 3));
        EXPECT_EQ(-1, spriteArray[i].owner);
        EXPECT_EQ(3, spriteArray[i].statnum);
        EXPECT_GT(InterpList.count, 0);
    }

    // A rising bridge keeps word 3.
    SetUp();
    int bridge = effector(30, 8);
    Spawn_Sprite(-1, bridge);
    // The bridge has hitag 8 too, but unlike the subway it does not copy it here.
    EXPECT_EQ(0, word(bridge, 3));
    EXPECT_EQ(1, spriteArray[bridge].extra);
}

// A neighbour qualifies as locator sector only while its hitag is 0. Setting it to 5 leaves none,
// and the set-up ends the program with the effector's position. The check runs in a child process,
// as for the point limit.
TEST_F(SpawnEffectors, SubwayWithoutAFreeNeighbourEndsTheProgram)
{
    sectorArray[1].hitag = 5;
    int i = effector(14, 0, 0, 77, 88);
    EXPECT_EXIT(
        {
            osdSetEchoSink([](const char *s) { fputs(s, stderr); });
            Spawn_Sprite(-1, i);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "Subway found no zero'd sectors with locators\nat \\(77,88\\)\\.");
}

} // namespace

namespace
{

// The sample level of every game kind: each of its sprites gets its set-up, the effectors find their partners.
TEST_F(SpawnEffectors, SampleLevelComesAlive)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        SetUp();
        selectGame(kind.gameFlags);
        // The map is built in memory for the game kind and loaded from there, so no file on disk
        // is needed.
        datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleLevelMap(kind.kind));
        WorldPosition start;
        int16_t angle, sector;
        ASSERT_EQ(0, mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "sample7.map", MAP_LOAD_NO_EXTRAS, &start,
                                       &angle, &sector))
            << kind.name;
        // Capturing starts after loading, so the empty text expected below covers the set-up
        // alone. A lonely effector or a warp warning would appear in it.
        ConsoleCapture console;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
                Spawn_Sprite(-1, i);
        EXPECT_EQ("", console.take()) << kind.name;
        int effectors = 0;
        std::vector<int> transporters;
        // Checked in a second pass, once every sprite has been readied.
        for (int i = 0; i < MAX_SPRITES; i++)
        {
            const Sprite &s = spriteArray[i];
            if (s.statnum == SPRITE_FREE)
                continue;
            SCOPED_TRACE(testing::Message() << kind.name << " sprite " << i << " tile " << s.picnum);
            if (s.picnum == SECTOREFFECTOR)
            {
                effectors++;
                EXPECT_EQ(s.lotag == 7 ? 9 : 3, s.statnum);
                if (s.lotag == 7)
                    transporters.push_back(i);
                if (s.lotag == 0)
                {
                    // The owner is used as an array index on the next line, so a negative one has
                    // to stop the test here.
                    ASSERT_GE(s.owner, 0);
                    EXPECT_EQ(1, spriteArray[s.owner].lotag) << "the pivot";
                }
                if (s.lotag == 4)
                {
                    EXPECT_EQ(8, word(i, 2));
                }
            }
            else if (s.picnum == MUSICANDSFX || s.picnum == RESPAWN)
            {
                EXPECT_EQ(11, s.statnum);
            }
        }
        EXPECT_EQ(7, effectors) << kind.name;
        // Guards the two indexed reads below.
        ASSERT_EQ(2u, transporters.size()) << kind.name;
        // Two type 7 transporters own each other, unlike type 23, which owns itself.
        EXPECT_EQ(transporters[1], spriteArray[transporters[0]].owner);
        EXPECT_EQ(transporters[0], spriteArray[transporters[1]].owner);
        EXPECT_EQ(8, g_movingSectorPoints.count) << "the sliding door's and the rotating sector's walls";
    }
}

} // namespace

namespace
{

// A rising floor that is one plane of a stacked-sector group moves the whole group and registers both chains.
TEST_F(SpawnEffectors, RisingFloorOfAStackedGroup)
{
    // The floor of room 0 and the ceiling of room 1 get the stacking flag and the same number 0,
    // which makes them two sides of one group. The groups must be rebuilt afterwards, or the
    // set-up would not see the link.
    sectorArray[0].floorflags |= 0x400;
    sectorArray[0].floorxpan = 0;
    sectorArray[1].ceilingflags |= 0x400;
    sectorArray[1].ceilingxpan = 0;
    stackRebuildGroups(0);
    // If the planes were not grouped, the floor would rise alone, so the rest of the test depends
    // on this.
    ASSERT_EQ(0, stackGetSectorGroup(0, 1));
    int i = effector(31);
    spriteArray[i].z = -3000;
    Spawn_Sprite(-1, i);
    EXPECT_EQ(-3000, sectorArray[0].floorz);
    EXPECT_EQ(-3000, sectorArray[1].ceilingz) << "the group's ceiling chain";
    ASSERT_EQ(2, InterpList.count) << "the floor, then the other chain's ceiling; nothing twice";
    // The list holds the addresses of the heights, so comparing pointers shows exactly which
    // planes were registered and in what order.
    EXPECT_EQ(&sectorArray[0].floorz, InterpList.values[0]);
    EXPECT_EQ(&sectorArray[1].ceilingz, InterpList.values[1]);
    stackRebuildGroups(1);
}

} // namespace
