// Trains and subways: engines and cars running along their locators, braking at stops, carrying what they hold,
// crushing what a too-low car catches; the two-way train and the boss platform.
#include "effectorworld.h"

#include "actorphysics.h"
#include "settings.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

struct Trains : EffectorWorld
{
    // A long hall (sector 0, x 0..32768, y 0..4096) with a car (sector 1, 1024 square at x 2048..3072 and y
    // 1536..2560) cut out of it; the locators stand in the hall.
    static void buildLine(int32_t carCeiling = -16384)
    {
        WorldBuilder b;
        b.sector(WorldBuilder::box(0, 0, 32768, 4096), -16384, 0);
        WorldBuilder::Loop hole = WorldBuilder::box(2048, 1536, 3072, 2560);
        std::reverse(hole.begin(), hole.end());
        b.loop(0, hole);
        b.sector(WorldBuilder::box(2048, 1536, 3072, 2560), carCeiling, 0);
        b.link();
    }

    int locator(int32_t x, int16_t number, int16_t hitag = 0)
    {
        const int i = mapSprite(0, x, 2048, 0, LOCATORS, 7);
        spriteArray[i].lotag = number;
        spriteArray[i].hitag = hitag;
        spriteArray[i].cstat = 0x8000;
        return i;
    }

    // A subway effector (engine 6 or car 14) at the car's centre, as its set-up leaves it.
    int subway(int16_t lotag, int16_t hitag, int16_t speed, int32_t x = 2560)
    {
        sectorArray[1].extra = speed;
        const int e = effector(1, x, 2048, 0, lotag, hitag);
        registerWalls(e);
        spriteArray[e].owner = -1;
        spriteArray[e].extra = 1;
        g_actor[e].scriptWord[0] = 0; // the locators' sector
        g_actor[e].scriptWord[3] = hitag;
        g_actor[e].scriptWord[9] = -1;
        return e;
    }
};

TEST_F(Trains, SubwayEngineRunsToItsLocatorCarryingWhatItHolds)
{
    buildLine();
    locator(20000, 0);
    const int e = subway(6, 0, 64);
    const int crate = prop(1, 2300, 2000, 0);
    const int hallProp = prop(0, 1000, 1000, 0);
    PlayerState &ps = standingPlayer(0, 1, 2800, 2100);
    g_spawnPoints[0] = SpawnPoint{2700, 2200, 0, 0, 1};
    run(10);
    EXPECT_EQ(spriteArray[e].owner, spriteLists.statusHead[7]) << "the first locator of its number";
    EXPECT_EQ(spriteArray[e].velx, 64);
    EXPECT_EQ(spriteArray[e].x, 2560 + 640);
    EXPECT_EQ(points(1)[0], std::make_pair(2048 + 640, 1536)) << "the car's walls";
    EXPECT_EQ(spriteArray[crate].x, 2300 + 640);
    EXPECT_EQ(spriteArray[crate].sectnum, 1);
    EXPECT_EQ(spriteArray[hallProp].x, 1000) << "the hall's sprites stay";
    EXPECT_EQ(ps.position[0], 2800 + 640);
    EXPECT_EQ(ps.bobOrigin[0], 2800 + 640);
    EXPECT_EQ(g_spawnPoints[0].x, 2700 + 640) << "a spawn point in the car rides along";
}

// The braking of an engine at a stop: k = 64 gives 8 tics slowing by 2, standing still until word 4 is 31, speeding
// up by 2 and full speed again once word 4 falls below 24.
TEST_F(Trains, SubwayEngineBrakesStandsAndStartsAgain)
{
    buildLine();
    locator(30000, 0);
    const int e = subway(6, 0, 64);
    g_actor[e].scriptWord[4] = 64;
    spriteArray[e].velx = 64;
    std::vector<int> speeds;
    for (int t = 0; t < 42; t++)
    {
        run(1);
        speeds.push_back(spriteArray[e].velx);
    }
    std::vector<int> expected;
    for (int t = 1; t <= 8; t++)
        expected.push_back(64 - 2 * t);
    for (int t = 0; t < 24; t++)
        expected.push_back(0);
    for (int t = 1; t <= 8; t++)
        expected.push_back(2 * t);
    expected.push_back(64);
    expected.push_back(64);
    EXPECT_EQ(speeds, expected);
    EXPECT_EQ(g_actor[e].scriptWord[4], 0);
}

// At a locator the engine takes the next number; one with an odd hitag makes it brake, an even one it passes.
TEST_F(Trains, SubwayEngineStopsOnlyAtOddLocators)
{
    for (int16_t stopHitag : {0, 1, 2, 3})
    {
        spriteListsInitDefault();
        buildLine();
        g_movingSectorPoints.count = 0;
        const int first = locator(2560 + 900, 0, stopHitag);
        const int second = locator(20000, 1);
        const int e = subway(6, 0, 64);
        spriteArray[e].owner = (int16_t)first;
        run(1);
        EXPECT_EQ(g_actor[e].scriptWord[3], 1) << "hitag " << stopHitag;
        EXPECT_EQ(spriteArray[e].owner, second) << "hitag " << stopHitag;
        EXPECT_EQ(g_actor[e].scriptWord[4], (stopHitag & 1) ? 64 : 0) << "hitag " << stopHitag;
    }
    // Past the last number the count starts again at 0.
    spriteListsInitDefault();
    buildLine();
    g_movingSectorPoints.count = 0;
    const int only = locator(2560 + 900, 0);
    const int e = subway(6, 0, 64);
    spriteArray[e].owner = (int16_t)only;
    run(1);
    EXPECT_EQ(g_actor[e].scriptWord[3], 0);
    EXPECT_EQ(spriteArray[e].owner, only);
}

// A car gains a unit of speed a tic while farther from its engine than at the start and loses one while nearer;
// a car whose extra is set does the reverse.
TEST_F(Trains, CarsKeepTheirDistanceToTheEngine)
{
    struct Case
    {
        int16_t carExtra;
        int32_t gap; // how much farther than at the start
        int16_t speed;
    } cases[] = {{0, 0, 64}, {0, 100, 65}, {0, -100, 63}, {1, 100, 63}, {1, -100, 65}};
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildLine();
        g_movingSectorPoints.count = 0;
        locator(30000, 0);
        const int engine = subway(6, 4, 64);
        g_actor[engine].scriptWord[3] = 0;
        const int car = effector(1, 2400, 2048, 0, 14, 4);
        spriteArray[car].owner = (int16_t)spriteLists.statusHead[7];
        spriteArray[car].extra = c.carExtra;
        const int32_t d = Actor_SpriteDistance3D(car, engine);
        g_actor[car].scriptWord[5] = d - c.gap;
        g_actor[car].scriptWord[9] = -1;
        registerWalls(car);
        // The car runs after the engine in the list: the engine has set its speed by then.
        spriteLists.statusHead[3] = (int16_t)engine;
        spriteLists.statusPrev[engine] = -1;
        spriteLists.statusNext[engine] = (int16_t)car;
        spriteLists.statusPrev[car] = (int16_t)engine;
        spriteLists.statusNext[car] = -1;
        run(1);
        EXPECT_EQ(spriteArray[car].velx, c.speed) << "extra " << c.carExtra << " gap " << c.gap;
    }
}

// A player caught in a subway only 100 x 256 high when it runs at 192 or more is killed; slower, or with no-clip,
// the player lives.
TEST_F(Trains, ALowSubwayCrushesPlayersAtSpeed)
{
    struct Case
    {
        int32_t carHeight;
        int16_t speed;
        uint8_t noClip;
        bool killed;
    } cases[] = {
        {100 * 256, 192, 0, true}, {100 * 256, 191, 0, false}, {100 * 256, 192, 1, false}, {108 * 256, 192, 0, false}};
    for (const Case &c : cases)
    {
        spriteListsInitDefault();
        buildLine(-c.carHeight);
        g_movingSectorPoints.count = 0;
        locator(30000, 0);
        subway(6, 0, c.speed);
        g_settings.noClip = c.noClip;
        // Standing at the car's front, counted by the player logic in the hall.
        addPlayer(0, 0, 3100, 2048, 0);
        PlayerState &ps = *g_playerState[0];
        ps.position[0] = 3060;
        run(1);
        EXPECT_EQ(spriteArray[ps.spriteIndex].extra <= 0, c.killed)
            << "height " << c.carHeight << " speed " << c.speed << " noclip " << (int)c.noClip;
        if (c.killed)
        {
            EXPECT_EQ(ps.sector, 1);
        }
    }
    g_settings.noClip = 0;
}

TEST_F(Trains, ALowSubwayCrushesEnemiesInItsSector)
{
    buildLine(-100 * 256);
    locator(30000, 0);
    const int e = subway(14, 0, 64);
    spriteArray[e].owner = (int16_t)spriteLists.statusHead[7];
    spriteArray[e].velx = 64; // a car runs at the speed its engine gives it
    // The crush walks the locator's sector: an enemy whose list sector is the hall but who stands in the car.
    const int enemy = prop(0, 2600, 2100, 0, LIZTROOP, 1);
    spriteArray[enemy].extra = 10;
    const int outside = prop(0, 8000, 2100, 0, LIZTROOP, 1);
    spriteArray[outside].extra = 10;
    run(1);
    EXPECT_TRUE(isFree(enemy)) << "the caught enemy is crushed";
    EXPECT_FALSE(isFree(outside));
    int guts = 0;
    for (int i = spriteLists.statusHead[5]; i >= 0; i = spriteLists.statusNext[i])
        guts += spriteArray[i].picnum == JIBS6;
    EXPECT_GT(guts, 0);
}

TEST_F(Trains, ASubwayWithoutItsLocatorEndsTheProgram)
{
    buildLine();
    locator(30000, 5);
    const int e = subway(6, 7, 64);
    (void)e;
    EXPECT_EXIT(
        run(1), [](int status) { return WIFEXITED(status); },
        "Could not find any locators in sector 0 for SE# 6 or 14 with hitag 7\\.");
}

// A two-way train speeds up by 16 to 256, slows by 16 near its locator, turns round at the end and waits; the next
// start takes the other locator.
TEST_F(Trains, TwoWayTrainRunsToTheEndAndTurns)
{
    buildLine();
    const int back = locator(1000, 0);
    const int ahead = locator(12000, 1);
    sectorArray[1].extra = 0;
    const int e = effector(1, 2560, 2048, 0, 30, 10);
    registerWalls(e);
    spriteArray[e].owner = -1;
    g_actor[e].scriptWord[0] = 0;
    g_actor[e].scriptWord[4] = 1;
    const int rider = prop(1, 2300, 2000, 0);
    run(1);
    EXPECT_EQ(spriteArray[e].owner, ahead);
    EXPECT_EQ(g_actor[e].scriptWord[3], 1);
    std::vector<int> speeds;
    int stopped = -1;
    for (int t = 0; t < 400 && stopped < 0; t++)
    {
        run(1);
        speeds.push_back(spriteArray[e].velx);
        if (g_actor[e].scriptWord[4] == 0)
            stopped = t;
    }
    ASSERT_GE(stopped, 0) << "the train arrives";
    EXPECT_EQ(speeds[0], 16);
    EXPECT_EQ(speeds[15], 256);
    EXPECT_EQ(*std::max_element(speeds.begin(), speeds.end()), 256);
    EXPECT_EQ(spriteArray[e].velx, 0);
    EXPECT_EQ(spriteArray[e].ang, 1024) << "turned round";
    EXPECT_EQ(spriteArray[e].owner, -1);
    EXPECT_EQ(spriteArray[rider].x - 2300, spriteArray[e].x - 2560) << "the rider came along";
    EXPECT_LE(std::abs(spriteArray[e].x - 12000), 1919 + 256);
    // Waiting: the next tic picks the other locator, and a start runs it back.
    run(1);
    EXPECT_EQ(spriteArray[e].owner, back);
    const int32_t at = spriteArray[e].x;
    g_actor[e].scriptWord[4] = 1;
    run(3);
    EXPECT_EQ(spriteArray[e].x, at - 16 - 32 - 48);
}

// The boss platform makes for the locator nearest the player, draws once a tic while it moves, and holds still
// without locators.
TEST_F(Trains, BossPlatformHeadsForTheLocatorNearestThePlayer)
{
    buildLine();
    locator(30000, 0);
    const int nearest = locator(12000, 1);
    locator(25000, 2);
    const int e = effector(1, 2560, 2048, 0, 5);
    registerWalls(e);
    spriteArray[e].owner = -1;
    g_actor[e].scriptWord[0] = 0;
    addPlayer(0, 0, 11000, 2048, 0);
    const uint32_t seed = g_randomSeed;
    run(1);
    // Its one draw: a top byte of 223 or more darkens the ceiling.
    const uint32_t drawn = seed * 27584621u + 1u;
    EXPECT_EQ(sectorArray[1].ceilingshade, (drawn >> 24) >= 223 ? 127 : 0);
    run(2);
    EXPECT_EQ(spriteArray[e].owner, nearest);
    EXPECT_EQ(spriteArray[e].velx, 256);
    EXPECT_EQ(drawsBetween(seed, g_randomSeed), 3);
    EXPECT_EQ(spriteArray[e].x, 2560 + 3 * 256);

    spriteListsInitDefault();
    buildLine();
    g_movingSectorPoints.count = 0;
    const int lone = effector(1, 2560, 2048, 0, 5);
    registerWalls(lone);
    spriteArray[lone].owner = -1;
    addPlayer(0, 0, 11000, 2048, 0);
    const uint32_t before = g_randomSeed;
    run(3);
    EXPECT_EQ(spriteArray[lone].owner, -1);
    EXPECT_EQ(spriteArray[lone].x, 2560) << "without locators it holds still";
    EXPECT_EQ(g_randomSeed, before);
}

// A car at full speed takes its shooting draw only with monsters on, a floor of palette 0 under the sky (outside GT
// only when a plane is sky at all), and before the distance test: a far player still costs the draw.
TEST_F(Trains, CarsShootingTestDrawsOnlyUnderItsConditions)
{
    struct Case
    {
        int32_t game;
        uint16_t floorflags, ceilingflags;
        int32_t monstersOff;
        uint8_t floorPal;
        int draws;
    } cases[] = {
        {0x01, 1, 0, 0, 0, 1}, {0x01, 1, 0, 1, 0, 0}, {0x01, 1, 0, 0, 1, 0}, {0x01, 0, 1, 0, 0, 0},
        {0x01, 0, 0, 0, 0, 0}, {0x40, 1, 0, 0, 0, 1}, {0x40, 0, 0, 0, 0, 0}, {0x40, 0, 1, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        spriteListsInitDefault();
        buildLine();
        g_movingSectorPoints.count = 0;
        sectorArray[1].floorflags = c.floorflags;
        sectorArray[1].ceilingflags = c.ceilingflags;
        sectorArray[1].floorpalnum = c.floorPal;
        g_settings.monstersOff = c.monstersOff;
        locator(30000, 0);
        const int e = subway(14, 0, 64);
        spriteArray[e].velx = 64;        // full speed: the sector's extra
        addPlayer(0, 0, 31000, 2048, 0); // far beyond the test's reach
        const uint32_t seed = g_randomSeed;
        run(3);
        EXPECT_EQ(drawsBetween(seed, g_randomSeed), 3 * c.draws)
            << "game " << c.game << " floor " << c.floorflags << " ceiling " << c.ceilingflags << " monsters off "
            << c.monstersOff << " palette " << (int)c.floorPal;
    }
    g_settings.monstersOff = 0;
}

// A car carries the second sector its word 9 names; a word outside the map carries nothing and breaks nothing.
TEST_F(Trains, CarCarriesItsSecondSector)
{
    for (int32_t second : {2, 5000, -7})
    {
        spriteListsInitDefault();
        buildLine();
        // A separate room far away that the car takes along (a stacked level in a real map).
        WorldBuilder::Loop far = WorldBuilder::box(2048, 20000, 3072, 21024);
        const int16_t first = wallCount;
        for (size_t k = 0; k < far.size(); k++)
        {
            Wall &w = wallArray[first + k];
            w = Wall{};
            w.x = far[k].first;
            w.y = far[k].second;
            w.nextpoint = (int16_t)(first + (k + 1) % far.size());
            w.backwall = w.backsector = -1;
        }
        wallCount = (int16_t)(first + far.size());
        sectorArray[2] = Sector{};
        sectorArray[2].firstwall = first;
        sectorArray[2].wallcount = 4;
        sectorArray[2].ceilingz = -16384;
        sectorCount = 3;
        g_movingSectorPoints.count = 0;
        locator(30000, 0);
        const int e = subway(6, 0, 64);
        g_actor[e].scriptWord[9] = second;
        const int passenger = prop(2, 2500, 20500, 0);
        run(2);
        EXPECT_EQ(spriteArray[e].x, 2560 + 128) << "word 9 " << second;
        EXPECT_EQ(spriteArray[passenger].x, second == 2 ? 2500 + 128 : 2500) << "word 9 " << second;
    }
}

// A two-way train without a locator runs on with owner -1: its low sector still crushes players, but there is no
// owner's sector to crush enemies in.
TEST_F(Trains, TwoWayTrainWithoutALocatorCrushesNoEnemies)
{
    buildLine(-100 * 256);
    sectorArray[1].extra = 0;
    const int e = effector(1, 2560, 2048, 0, 30, 10);
    registerWalls(e);
    spriteArray[e].owner = -1;
    spriteArray[e].velx = 64;
    g_actor[e].scriptWord[0] = 0;
    const int enemy = prop(0, 2600, 2100, 0, LIZTROOP, 1);
    spriteArray[enemy].extra = 10;
    run(3);
    EXPECT_EQ(spriteArray[e].owner, -1);
    EXPECT_EQ(spriteArray[e].x, 2560 + 3 * 64) << "it keeps its speed";
    EXPECT_FALSE(isFree(enemy));
}

} // namespace
