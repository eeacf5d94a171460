// The world update: the order of its passes, the sleeping actors, loose sprites, transporters, the players'
// dummies, sprites and doubles, fallers, emitters and respawners, and the same world twice from one seed.
#include "physicsworld.h"

#include "world.h"

#include "changecount.h"
#include "damage.h"
#include "levelsetup.h"
#include "mapfile.h"
#include "samplelabels.h"
#include "playerlogic.h"
#include "settings.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spawn.h"
#include "spritesound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The sounds started on sprites, recorded: the test binary's own form replaces the sound layer's.
static std::vector<std::pair<int32_t, int32_t>> g_playedSounds;
// Notes the pair and starts nothing. It returns -1 whatever it is asked, so code that looks at the
// result is told the same for each sound.
int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite)
{
    g_playedSounds.push_back({sound, sprite});
    return -1;
}

namespace
{

// Filled by recordStep once a test sets it as g_worldStepObserver; the test clears it before the
// update whose order it checks.
std::vector<int32_t> g_steps;
void recordStep(int32_t step)
{
    g_steps.push_back(step);
}

// The base of the tests below: it puts the globals the passes read into a known state on top of
// PhysicsWorld. Several tests expect draws counted from seed 17 without setting it, so the base
// set-up has to leave g_randomSeed at 17. Tests that loop over cases set it again themselves where
// the draws of one case would shift the next.
struct WorldTest : PhysicsWorld
{
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        g_playedSounds.clear();
        g_steps.clear();
        // The observer is a global pointer. Left set, it would be called by the world updates of
        // later tests, so it is cleared here and again in TearDown, which also runs after a failed
        // assertion.
        g_worldStepObserver = nullptr;
        g_gtWorldUpdateValue = 0;
        g_levelThunder = 0;
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_globalRandom = 0;
        g_highestSoundIdx = -1;
    }
    void TearDown() override
    {
        g_worldStepObserver = nullptr;
        g_numPlayers = 1;
        PhysicsWorld::TearDown();
    }

    // One open room from -side to side in x and y, floor 0, ceiling -16384.
    static void bigRoom(int32_t side = 40000)
    {
        WorldBuilder b;
        b.sector(WorldBuilder::box(-side, -side, side, side), -16384, 0);
        b.link();
    }

    // A sprite placed straight onto a status list, as a pass finds it.
    static int place(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t status)
    {
        const int i = mapSprite(sector, x, y, z, tile, status);
        // A slot can be used again by the next case, so the actor record is wiped before the
        // fields are set. A hitDamage of -1 stands for no hit waiting; tests that want a hit
        // overwrite it after this call. The floor and ceiling are the plain sector heights, which
        // suits the flat rooms used here.
        g_actor[i] = ActorData{};
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        return i;
    }

    // Counts the whole store, players and effects included, so tests compare the number before and
    // after a pass and do not rely on the total itself.
    static int spritesInUse(void)
    {
        int n = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            n += spriteArray[i].statnum != SPRITE_FREE;
        return n;
    }

    static bool inUse(int i) { return spriteArray[i].statnum != SPRITE_FREE; }
};

// ---- the order of the passes ----

TEST_F(WorldTest, PassesRunInTheirFixedOrder)
{
    struct Case
    {
        const char *name;
        int32_t game;
        int32_t players;
        int32_t lightning;
        // True in one row: the extra pass needs the GT flag, a single player and thunder in the
        // level, and each of the other rows lacks one of the three.
        bool lightningRuns;
    };
    const Case cases[] = {
        {"first game", 0x01, 1, 1, false},
        {"GT, one player, lightning", 0x40, 1, 1, true},
        {"GT, two players", 0x40, 2, 1, false},
        {"GT, no lightning", 0x40, 1, 0, false},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        g_numPlayers = c.players;
        g_levelThunder = c.lightning;
        g_steps.clear();
        g_worldStepObserver = recordStep;
        G_MoveWorld();
        std::vector<int32_t> expected;
        // Relies on the step numbers being consecutive and in running order from the sleepers to
        // the emitters. A pass added between them is expected here without further change; the
        // lightning comes after them all.
        for (int32_t s = WORLD_STEP_SLEEPERS; s <= WORLD_STEP_EMITTERS; s++)
            expected.push_back(s);
        if (c.lightningRuns)
            expected.push_back(WORLD_STEP_LIGHTNING);
        EXPECT_EQ(g_steps, expected) << c.name;
    }
    // The durations depend on the machine, so they are checked for their sign alone.
    EXPECT_GE(g_moveWorldTime, 0.0);
    EXPECT_GE(g_moveActorsTime, 0.0);
}

TEST_F(WorldTest, ConveyorPushIsClearedForEveryConnectedPlayer)
{
    addPlayer(0, 0, 1000, 1000, 0);
    addPlayer(1, 0, 2000, 1000, 0);
    // Without the link the second player would not be on the chain of connected players that the
    // update walks. The two pushes differ in axis and sign, so clearing just x, or just positive
    // values, would be noticed.
    linkPlayers({0, 1});
    g_playerState[0]->pushVelocity[0] = 5;
    g_playerState[1]->pushVelocity[1] = -7;
    G_MoveWorld();
    EXPECT_EQ(g_playerState[0]->pushVelocity[0], 0);
    EXPECT_EQ(g_playerState[1]->pushVelocity[1], 0);
}

// ---- sleeping actors ----

TEST_F(WorldTest, SleepersWakeBySightWithTheirDraws)
{
    struct Case
    {
        const char *name;
        int32_t game;
        const int32_t *tile; // read once the game's tile numbers are set
        int32_t x;           // the sleeper's x; the player stands at the origin, 160 is added by the height difference
        int16_t counter;
        int16_t ang;
        int16_t playerHealth;
        int32_t actorFlags;
        int16_t sectorLotag;
        int16_t status; // afterwards
        int16_t counterAfter;
        int draws;
        bool alert;
    };
    // The rows fit a counter that goes up by one and is due on reaching distance >> 8. At x 1000
    // the distance is 1160, and 1160 >> 8 is 4: a counter of 3 becomes 4 and is due, one of 2
    // becomes 3 and waits. For 29999 the limit is 117, so 116 is just enough. At 30000 the counter
    // is not touched at all. A dead nearest player also leaves it alone.
    const Case cases[] = {
        {"prop, due", 0x01, &TEDDYBEAR, 1000, 3, 0, 100, 0, 0, 1, 0, 2, false},
        {"prop, not yet due", 0x01, &TEDDYBEAR, 1000, 2, 0, 100, 0, 0, 2, 3, 0, false},
        {"nearest player dead", 0x01, &TEDDYBEAR, 1000, 2, 0, 0, 0, 0, 2, 2, 0, false},
        {"29999 away, due at 117", 0x01, &TEDDYBEAR, 29839, 116, 0, 100, 0, 0, 1, 0, 2, false},
        {"30000 away never by sight", 0x01, &TEDDYBEAR, 29840, 200, 0, 100, 0, 0, 2, 200, 0, false},
        {"enemy wakes with its alert", 0x01, &LIZTROOP, 1000, 3, 0, 100, 0, 0, 1, 0, 6, true},
        {"barrel becomes a fixture", 0x01, &EXPLODINGBARREL, 1000, 3, 0, 100, 0, 0, 6, 0, 2, false},
        {"held asleep by its sector", 0x01, &TEDDYBEAR, 1000, 3, 0, 100, 0x200, 0x4000, 2, 4, 2, false},
        {"GT, enemy facing away", 0x40, &BILLYRAY, 1000, 3, 0, 100, 0, 0, 2, 0, 4, false},
        {"GT, enemy facing the player", 0x40, &BILLYRAY, 1000, 3, 1024, 100, 0, 0, 1, 0, 6, true},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        g_playedSounds.clear();
        // Each case starts from an empty store and a rebuilt room, or the sleepers and the player
        // of the case before would still be on the lists and add their own draws.
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        bigRoom();
        // Different from the shade the sprite starts with, so the check on the barrel row can tell
        // that the shade was taken from the floor.
        sectorArray[0].floorshade = 7;
        sectorArray[0].lotag = c.sectorLotag;
        addPlayer(0, 0, 0, 0, 0, c.playerHealth);
        const int i = place(0, c.x, 0, 0, *c.tile, 2);
        spriteArray[i].extra = 10;
        // The player stands at x 0 and the sleeper at positive x, so angle 0 looks away from the
        // player and 1024 straight at it. The two GT rows differ in nothing but this angle.
        spriteArray[i].ang = c.ang;
        g_actor[i].sleepTimer = c.counter;
        g_actor[i].flags = c.actorFlags;
        g_randomSeed = 17;
        World_MoveSleepers();
        EXPECT_EQ(spriteArray[i].statnum, c.status) << c.name;
        EXPECT_EQ(g_actor[i].sleepTimer, c.counterAfter) << c.name;
        EXPECT_EQ(g_randomSeed, seedAfter(17, c.draws)) << c.name;
        EXPECT_EQ(!g_playedSounds.empty(), c.alert) << c.name;
        if (c.status == 6)
        {
            EXPECT_EQ(spriteArray[i].shade, 7) << c.name << ": the floor's shade";
        }
    }
}

TEST_F(WorldTest, AnEnemyNextToAPlayerOutsideTheMapIsTestedAgain)
{
    addPlayer(0, 0, 1000, 2048, 0);
    PlayerState &ps = *g_playerState[0];
    ps.previousPosition[0] = -1000; // the random point near it lies outside every sector
    const int i = place(0, 1000, 2048, 0, LIZTROOP, 2);
    // Long past due at this distance, so the pass goes on to the sight test. It makes two draws
    // for the random point, finds no sector there and stops: the counter has gone from 50 to 51
    // and is not set back to 0, so the next pass tries again.
    g_actor[i].sleepTimer = 50;
    World_MoveSleepers();
    EXPECT_EQ(spriteArray[i].statnum, 2);
    EXPECT_EQ(g_actor[i].sleepTimer, 51) << "the counter is left as it was";
    EXPECT_EQ(g_randomSeed, seedAfter(17, 2));
}

TEST_F(WorldTest, AnActorWokenThisTicIsAwakeForTheActorPass)
{
    bigRoom();
    addPlayer(0, 0, 0, 0, 0);
    const int i = place(0, 1000, 0, 0, TEDDYBEAR, 2);
    g_actor[i].sleepTimer = 10;
    // Static because the observer is a plain function pointer: a lambda that captured locals would
    // not convert to one. Both are assigned anew below, since a static would keep its value if the
    // test ran twice in one process.
    static int statusAtActors;
    static int sleeper;
    sleeper = i;
    // No status list has this number, so the test also fails when the actor step is never
    // reported.
    statusAtActors = -1;
    g_worldStepObserver = [](int32_t step)
    {
        if (step == WORLD_STEP_ACTORS)
            statusAtActors = spriteArray[sleeper].statnum;
    };
    G_MoveWorld();
    EXPECT_EQ(statusAtActors, 1);
}

TEST_F(WorldTest, GtNoiseWakesInsideItsSquareOnly)
{
    struct Case
    {
        const char *name;
        int32_t x;
        uint8_t pal;
        bool wakes;
    };
    // The noise is at x 2000 with radius 500, so the square ends at 2500. An actor exactly on that
    // line, at a distance of 500, is already outside. The third row stands at the centre and still
    // sleeps because of its palette.
    const Case cases[] = {
        {"inside", 2000, 0, true},
        {"on the edge", 2500, 0, false},
        {"palette 30 ignores noise", 2000, 30, false},
    };
    for (const Case &c : cases)
    {
        selectGame(0x40);
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        bigRoom();
        addPlayer(0, 0, 0, 0, 0);
        PlayerState &ps = *g_playerState[0];
        ps.noiseActive = 1;
        ps.noiseX = 2000;
        ps.noiseY = 0;
        ps.noiseRadius = 500;
        // Far off, so that the counter is not due.
        ps.previousPosition[0] = 35000;
        const int i = place(0, c.x, 0, 0, BILLYRAY, 2);
        spriteArray[i].palnum = c.pal;
        g_randomSeed = 17;
        World_MoveSleepers();
        EXPECT_EQ(spriteArray[i].statnum, c.wakes ? 1 : 2) << c.name;
        // Waking by noise must not touch the seed: a draw here would shift the random numbers of
        // all that comes after it in the tic.
        EXPECT_EQ(g_randomSeed, 17u) << c.name << ": noise draws nothing";
    }
}

// ---- loose sprites ----

TEST_F(WorldTest, ALooseSpriteWithoutSizeIsRemoved)
{
    const int i = place(0, 1000, 1000, 0, BLOODSPLAT1, 5);
    spriteArray[i].xsize = 0;
    World_MoveMiscSprites();
    EXPECT_FALSE(inUse(i));
}

TEST_F(WorldTest, NeonFlickersByTheTicValue)
{
    struct Case
    {
        int16_t lotag;
        int32_t random;
        int8_t shade;
    };
    // (random / (lotag + 1)) & 31 below 5 lights it; lotag -1 divides by 1.
    const Case cases[] = {{0, 4, 127}, {0, 5, -127}, {1, 9, 127}, {1, 10, -127}, {-1, 3, 127}, {-1, 40, -127}};
    // For lotag 1 the value 9 gives 9 / 2 = 4, which is lit, and 10 / 2 = 5 is dark. Lotag -1
    // would divide by 0, so 1 is used: 3 is lit, and 40 & 31 = 8 is dark. The value comes from
    // g_globalRandom, which is why the seed has to stay at 17.
    for (const Case &c : cases)
    {
        const int i = place(0, 1000, 1000, 0, NEON1, 5);
        spriteArray[i].lotag = c.lotag;
        g_globalRandom = c.random;
        World_MoveMiscSprites();
        EXPECT_EQ(spriteArray[i].shade, c.shade) << "lotag " << c.lotag << " value " << c.random;
        EXPECT_EQ(g_randomSeed, 17u);
        // The next case places its sprite on the same list, and one left behind would be moved
        // with it.
        A_DeleteSprite(i);
    }
}

TEST_F(WorldTest, MoneyFlutterDraws)
{
    struct Case
    {
        const char *name;
        int32_t phase;
        int draws;
    };
    const Case cases[] = {{"rising half of the swing", 0, 3}, {"falling half", 600, 4}};
    for (const Case &c : cases)
    {
        g_randomSeed = 17;
        // Height grows downward and the floor is at 0, so the note starts 8000 above it and is
        // still in the air after one pass. The draws counted are those of the flutter, without a
        // landing.
        const int i = place(0, 2000, 2000, -8000, MONEY, 5);
        g_actor[i].scriptWord[0] = c.phase;
        World_MoveMiscSprites();
        EXPECT_TRUE(inUse(i)) << c.name;
        EXPECT_EQ(g_randomSeed, seedAfter(17, c.draws)) << c.name;
        A_DeleteSprite(i);
    }
}

TEST_F(WorldTest, MoneyThatLandsNearABloodPoolTurnsRed)
{
    struct Case
    {
        const char *name;
        int32_t poolX; // the money lands at 2000
        uint8_t pal;
    };
    const Case cases[] = {{"within 347", 2300, 2}, {"farther", 2400, 0}};
    for (const Case &c : cases)
    {
        const int pool = place(0, c.poolX, 2000, 0, BLOODPOOL, 5);
        // Starts 200 below the floor, so it lands in the first pass and its tile goes on by one.
        // The pool is 300 away in the first case and 400 in the second, on either side of the
        // limit of 347. Palette 2 is the red.
        const int money = place(0, 2000, 2000, 200, MONEY, 5);
        g_actor[pool].scriptWord[0] = 1;
        World_MoveMiscSprites();
        ASSERT_TRUE(inUse(money)) << c.name;
        EXPECT_EQ(spriteArray[money].picnum, MONEY + 1) << c.name << ": landed";
        EXPECT_EQ(spriteArray[money].palnum, c.pal) << c.name;
        A_DeleteSprite(money);
        A_DeleteSprite(pool);
    }
}

TEST_F(WorldTest, ABloodPoolHurtsOnlyCloseAndOnlyWithPaletteZero)
{
    struct Case
    {
        const char *name;
        int32_t x;
        uint8_t pal;
        int draws; // two size draws, and the pain draw when it can hurt
        uint8_t footprints;
    };
    // The player is at x 1000, so the pools are 500 and 2000 away. Both close ones give three
    // footprints whatever their palette, but palette 2 leaves out the third draw, the one for the
    // pain. The far one makes its two size draws and does nothing to the player.
    const Case cases[] = {
        {"close, palette 0", 1500, 0, 3, 3},
        {"close, palette 2", 1500, 2, 2, 3},
        {"far", 3000, 0, 2, 0},
    };
    for (const Case &c : cases)
    {
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 0);
        b.link();
        addPlayer(0, 0, 1000, 1000, 0);
        g_playerState[0]->footprintCount = 0;
        const int i = place(0, c.x, 1000, -256, BLOODPOOL, 5);
        spriteArray[i].palnum = c.pal;
        spriteArray[i].xsize = spriteArray[i].ysize = 20;
        g_actor[i].scriptWord[0] = 1;
        g_randomSeed = 17;
        World_MoveMiscSprites();
        EXPECT_EQ(g_randomSeed, seedAfter(17, c.draws)) << c.name;
        EXPECT_EQ(g_playerState[0]->footprintCount, c.footprints) << c.name;
        EXPECT_EQ(g_actor[i].scriptWord[2], 1) << c.name;
    }
}

TEST_F(WorldTest, AGibFallingInWaterLivesAtMost301Tics)
{
    WorldBuilder b;
    // The floor is 2000000 units down, far more than the gib can sink in the time, so it is the
    // age that ends it and not the bottom.
    b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 2000000);
    b.link();
    sectorArray[0].lotag = 2;
    const int i = place(0, 2000, 2000, 0, JIBS1, 5);
    int lived = 0;
    // The bound of 400 ends the loop with a failed check when the gib does not go away; without it
    // the test would hang.
    while (inUse(i) && lived < 400)
    {
        World_MoveMiscSprites();
        lived++;
    }
    EXPECT_EQ(lived, 301);
    EXPECT_EQ(g_randomSeed, 17u);
}

TEST_F(WorldTest, AScrapPieceLeavesItsTileOnlyForATileNumber)
{
    struct Case
    {
        int16_t yvel;
        int spawned;
    };
    // The yvel holds the tile to leave behind. Zero and a negative number leave nothing, and 30704
    // does not count as a tile either although it is positive. The scrap itself goes in all four
    // cases.
    const Case cases[] = {{0, 0}, {30704, 0}, {-5, 0}, {(int16_t)FIRSTAID, 1}};
    for (const Case &c : cases)
    {
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 0);
        b.link();
        const int i = place(0, 2000, 2000, -100, SCRAP1, 5);
        spriteArray[i].vely = c.yvel;
        const int before = spritesInUse();
        World_MoveMiscSprites();
        EXPECT_FALSE(inUse(i)) << "yvel " << c.yvel;
        // The count before the pass includes the scrap piece, hence the minus one for its removal
        // before the spawned sprite is added.
        EXPECT_EQ(spritesInUse(), before - 1 + c.spawned) << "yvel " << c.yvel;
    }
}

TEST_F(WorldTest, TheNukeButtonPressesThroughItsFrames)
{
    const int owner = addPlayer(0, 0, 1000, 1000, 0);
    const int b = place(0, 2000, 2000, 0, NUKEBUTTON, 5);
    spriteArray[b].owner = (int16_t)owner;
    g_actor[b].scriptWord[0] = 1;
    PlayerState &ps = *g_playerState[0];
    std::vector<int32_t> frames;
    for (int k = 0; k < 16; k++)
    {
        World_MoveMiscSprites();
        frames.push_back(spriteArray[b].picnum - NUKEBUTTON);
    }
    // The frames fit a word that starts at 1 and grows by one a pass: it is 8 in the seventh pass,
    // where frame 1 begins, and 16 in the fifteenth, where frame 2 begins and the player's own
    // counter is started.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(ps.endButtonCounter, 1);
    // Set by hand to reach the last frame, which follows the player's counter and no longer the
    // button's own word.
    ps.endButtonCounter = 26;
    World_MoveMiscSprites();
    EXPECT_EQ(spriteArray[b].picnum, NUKEBUTTON + 3);
    // Without an owner in use nothing moves.
    spriteArray[b].owner = 9000;
    // The word would go on counting if the button were still handled, so an unchanged word shows
    // that the pass left it before that point.
    const int32_t word = g_actor[b].scriptWord[0];
    World_MoveMiscSprites();
    EXPECT_EQ(g_actor[b].scriptWord[0], word);
}

TEST_F(WorldTest, ASplashLivesOnlyOnWater)
{
    struct Case
    {
        const char *name;
        int16_t lotag;
        int lived; // passes until it is gone
        bool sound;
    };
    // Five rounds of three passes make the 15 passes in both kinds of water, with one sound at the
    // start of a round. On a dry floor the first pass removes the splash before a sound is
    // started.
    const Case cases[] = {{"dry floor", 0, 1, false}, {"water surface", 1, 15, true}, {"under water", 2, 15, true}};
    for (const Case &c : cases)
    {
        sectorArray[0].lotag = c.lotag;
        g_playedSounds.clear();
        const int i = place(0, 2000, 2000, 0, WATERSPLASH2, 5);
        int lived = 0;
        while (inUse(i) && lived < 50)
        {
            World_MoveMiscSprites();
            lived++;
        }
        EXPECT_EQ(lived, c.lived) << c.name;
        // Each of its five rounds starts with the sound unless it is still playing (here it never is).
        EXPECT_EQ(g_playedSounds.size(), c.sound ? 5u : 0u) << c.name;
    }
}

TEST_F(WorldTest, AGibOnTheFloorTurnsIntoASplatOrVanishes)
{
    struct Case
    {
        const char *name;
        int32_t game;
        bool vanishes;
    };
    const Case cases[] = {{"first game", 0x01, false}, {"GT", 0x40, false}, {"the sequel", 0xC0, true}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        const int i = place(0, 2000, 2000, -100, JIBS2, 5);
        World_MoveMiscSprites();
        EXPECT_EQ(inUse(i), !c.vanishes) << c.name;
        if (!c.vanishes)
        {
            EXPECT_EQ(spriteArray[i].picnum, JIBS6) << c.name;
            // The splat is moved to 512 above the floor at 0, whatever height the gib had.
            EXPECT_EQ(spriteArray[i].z, -512) << c.name;
            A_DeleteSprite(i);
        }
    }
}

// ---- transporters ----

struct TransporterTest : WorldTest
{
    // Indices of the two transporters, valid from SetUp on. Tests change the owners, heights and
    // words of this pair for their case, and the next test gets a fresh pair.
    int t = -1, p = -1;
    // T in room 0 on its floor, P in room 1 (floor 2048), each the other's partner.
    void SetUp() override
    {
        // Has to come first: the base set-up prepares the store and the rooms into which the pair
        // is placed.
        WorldTest::SetUp();
        t = place(0, 1000, 1000, 0, SECTOREFFECTOR, 9);
        p = place(1, 6000, 1000, 2048, SECTOREFFECTOR, 9);
        spriteArray[t].owner = (int16_t)p;
        spriteArray[p].owner = (int16_t)t;
        spriteArray[p].ang = 512;
        spriteArray[t].palnum = spriteArray[p].palnum = 1; // no beams
        // This word is 1 for a transporter that works from the floor. The mid-air test sets it to
        // 0 on both, which leads to the other way of passing, where the offset is kept.
        g_actor[t].scriptWord[4] = g_actor[p].scriptWord[4] = 1;
    }
};

TEST_F(TransporterTest, APlayerOnTheFloorIsTeleportedUnlessFlying)
{
    struct Case
    {
        const char *name;
        bool partner;
        uint8_t jetpack;
        int16_t hold;
        bool moves;
    };
    // Only the first row moves. The others each change one thing: the partner, the jetpack or the
    // player's hold time.
    const Case cases[] = {
        {"teleported", true, 0, 0, true},
        {"no partner", false, 0, 0, false},
        {"jetpack on", true, 1, 0, false},
        {"still held", true, 0, 5, false},
    };
    for (const Case &c : cases)
    {
        const int s = addPlayer(0, 0, 1100, 1000, 0);
        PlayerState &ps = *g_playerState[0];
        ps.onGround = 1;
        ps.jetpackOn = c.jetpack;
        ps.transporterHold = c.hold;
        // A transporter that names itself as its owner has no partner.
        spriteArray[t].owner = (int16_t)(c.partner ? p : t);
        // A teleport leaves 13 in both words, and while they run down the pair is blocked. Without
        // the reset the cases after the first would stand still for that reason and not for their
        // own.
        g_actor[t].scriptWord[0] = g_actor[p].scriptWord[0] = 0;
        World_MoveTransporters();
        EXPECT_EQ(ps.sector, c.moves ? 1 : 0) << c.name;
        EXPECT_EQ(spriteArray[s].sectnum, c.moves ? 1 : 0) << c.name;
        if (c.moves)
        {
            // From the floor the player lands on P itself, so the 100 units it stood beside T are
            // lost. Its z is the height of the eye, PlayerHeight above P's 2048, and the angle is
            // P's 512 with 16 fraction bits.
            EXPECT_EQ(ps.position[0], 6000) << c.name;
            EXPECT_EQ(ps.position[2], 2048 - PlayerHeight) << c.name;
            EXPECT_EQ(ps.angle, 512 << 16) << c.name;
            EXPECT_EQ(ps.transporterHold, 13) << c.name;
            EXPECT_EQ(g_actor[t].scriptWord[0], 13) << c.name;
            EXPECT_EQ(g_actor[p].scriptWord[0], 13) << c.name;
        }
        // Set as soon as the player stands on a transporter with a partner, even when the jetpack
        // or the hold time keeps it from being moved.
        EXPECT_EQ(ps.onWarpingSector, c.partner ? 1 : 0) << c.name;
        A_DeleteSprite(s);
    }
}

TEST_F(TransporterTest, APartnerThatIsNoSpriteInUseMovesNothing)
{
    const int s = addPlayer(0, 0, 1100, 1000, 0);
    g_playerState[0]->onGround = 1;
    // The owner comes from a sprite field and is used as an index, so it has to be tested first.
    // -1 cannot be an index at all, and 400 is a slot that this test never fills.
    for (int16_t owner : {(int16_t)-1, (int16_t)20000, (int16_t)400})
    {
        spriteArray[t].owner = owner;
        World_MoveTransporters();
        EXPECT_EQ(spriteArray[s].sectnum, 0) << "owner " << owner;
        EXPECT_EQ(g_playerState[0]->onWarpingSector, 0) << "owner " << owner;
    }
}

TEST_F(TransporterTest, ATeleportOntoAnotherPlayerFragsIt)
{
    g_settings.playerCount = 2;
    addPlayer(0, 0, 1100, 1000, 0);
    // Stands 100 units beside P, where the first player comes out, and so close that the arrival
    // kills it.
    const int other = addPlayer(1, 1, 6100, 1000, 2048);
    linkPlayers({0, 1});
    g_playerState[0]->onGround = 1;
    // Any number but 0, so that the check can tell that player 0 has been entered as the attacker.
    g_playerState[1]->lastAttackerPlayer = 9;
    World_MoveTransporters();
    EXPECT_EQ(spriteArray[other].extra, 0);
    EXPECT_EQ(g_playerState[1]->lastAttackerPlayer, 0);
}

TEST_F(TransporterTest, AnActorTeleportsThenKeepsTheDestinationBlocked)
{
    g_playerState[0]->spriteIndex = -1; // no player anywhere
    const int a = place(0, 1100, 1000, -100, TEDDYBEAR, 1);
    World_MoveTransporters();
    EXPECT_EQ(spriteArray[a].sectnum, 1);
    // An actor keeps its offset: 1100 - 1000 + 6000 = 6100, and its height goes from -100 over
    // floor 0 to -100 + 2048 over the other floor. The angle is replaced by P's.
    EXPECT_EQ(spriteArray[a].x, 6100);
    EXPECT_EQ(spriteArray[a].z, -100 + 2048);
    EXPECT_EQ(spriteArray[a].ang, 512);
    EXPECT_EQ(g_actor[t].scriptWord[0], 13);
    // Standing on P, it adds back what the tic takes.
    for (int k = 0; k < 5; k++)
        World_MoveTransporters();
    EXPECT_EQ(g_actor[p].scriptWord[0], 13);
    EXPECT_EQ(spriteArray[a].sectnum, 1) << "blocked: it is not sent back";
    // Nobody stands on T, so its word runs down by one a pass: 13 - 5 = 8. P's word loses one and
    // gets it back from the actor on it, which keeps the actor from bouncing between the two until
    // it walks off.
    EXPECT_EQ(g_actor[t].scriptWord[0], 8);
}

TEST_F(TransporterTest, GtDrawsForEverySpriteThatReachesTheBubbleTest)
{
    selectGame(0x40);
    sectorArray[0].lotag = 1;
    sectorArray[1].lotag = 2;
    // A seed whose next value is above 0x3EFFFFFF: the bubble stays, after one draw.
    uint32_t seed = 1;
    // About a quarter of all 32-bit values lie at or below the bound, so the search should end
    // after a few seeds. Starting at a fixed seed gives the same one in each run.
    while (seedAfter(seed, 1) <= 0x3EFFFFFFu)
        seed++;
    g_randomSeed = seed;
    const int bubble = place(0, 1100, 1000, -10, WATERBUBBLE, 5);
    // Ten units above the surface and moving down by 100, so it would go through on its movement
    // alone; the draw is what holds it back.
    spriteArray[bubble].velz = 100;
    World_MoveTransporters();
    EXPECT_EQ(spriteArray[bubble].sectnum, 0);
    EXPECT_EQ(g_randomSeed, seedAfter(seed, 1));
}

TEST_F(TransporterTest, InMidAirAJetpackPassesOnlyOnItsKeys)
{
    struct Case
    {
        const char *name;
        uint8_t jetpack;
        uint32_t bits; // 1 jump, 2 crouch
        uint8_t crouchToggle;
        bool passes;
        int32_t z; // afterwards, relative to P
    };
    // The sign of z tells on which side of P the player comes out: positive is below it, negative
    // above. A jump leads above. A crouch counts when its bit differs from crouchToggle, and then
    // 5 leads above while 20 leads below. In the last row both are 1, so the key counts as not
    // pressed and the player stays.
    const Case cases[] = {
        {"no jetpack", 0, 0, 0, true, 6144},
        {"jetpack, no keys", 20, 0, 0, false, 0},
        {"jetpack, jump", 20, 1, 0, true, -6144},
        {"jetpack low, crouch differs", 5, 2, 0, true, -6144},
        {"jetpack high, crouch differs", 20, 2, 0, true, 6144},
        {"jetpack, crouch held as toggled", 20, 2, 1, false, 0},
    };
    g_actor[t].scriptWord[4] = g_actor[p].scriptWord[4] = 0;
    spriteArray[t].z = -6000;
    spriteArray[p].z = -5000;
    for (const Case &c : cases)
    {
        const int s = addPlayer(0, 0, 1100, 1000, 0);
        PlayerState &ps = *g_playerState[0];
        ps.position[2] = -8000;
        ps.jetpackOn = c.jetpack;
        ps.crouchToggle = c.crouchToggle;
        g_player[0].input->bits = c.bits;
        World_MoveTransporters();
        EXPECT_EQ(ps.sector, c.passes ? 1 : 0) << c.name;
        if (c.passes)
        {
            // In mid-air the offset from T is kept: P lies 5000 further along x, so 1100 becomes
            // 6100 and not P's own 6000.
            EXPECT_EQ(ps.position[0], 1100 + 5000) << c.name;
            EXPECT_EQ(ps.position[2], -5000 + c.z) << c.name;
            EXPECT_EQ(ps.previousPosition[2], ps.position[2]) << c.name;
            EXPECT_EQ(g_actor[s].prevZ, ps.position[2]) << c.name << ": outside GT the sprite's too";
        }
        // The input outlives the case, so the bits are cleared before the next player is made.
        g_player[0].input->bits = 0;
        A_DeleteSprite(s);
    }
}

TEST_F(TransporterTest, WaterPassesOnlyWhatMovesThroughTheSurface)
{
    struct Case
    {
        const char *name;
        int16_t zvel;
        int32_t z;
        bool passes;
    };
    // Sector 0 is the surface (floor 0); P's sector 1 the water under it (ceiling -16384).
    const Case cases[] = {
        {"sinks through", 300, -200, true},
        {"not deep enough", 300, -400, false},
        {"zvel 0 never", 0, 100, false},
    };
    g_actor[t].scriptWord[4] = 1;
    sectorArray[0].lotag = 1;
    for (const Case &c : cases)
    {
        const int s = place(0, 1100, 1200, c.z, FIRELASER, 4);
        spriteArray[s].velz = c.zvel;
        World_MoveTransporters();
        EXPECT_EQ(spriteArray[s].sectnum, c.passes ? 1 : 0) << c.name;
        if (c.passes)
        {
            EXPECT_EQ(spriteArray[s].x, 6100) << c.name;
            // It enters just under the ceiling of the water, lower by its own velocity of 300, and
            // not at the offset it had from T.
            EXPECT_EQ(spriteArray[s].z, sectorArray[1].ceilingz + 300) << c.name;
        }
        A_DeleteSprite(s);
    }
    // The one splash draws in its own set-up; the passage itself draws nothing in the first game.
    const uint32_t after = g_randomSeed;
    // Repeats the splash by hand from the same seed, with a spawner at the place where the sprite
    // arrived. Only the first case passes, so one splash accounts for all the draws since 17, and
    // equal end seeds show that the passage added none.
    g_randomSeed = 17;
    const int probe = place(1, 6100, 1200, sectorArray[1].ceilingz + 300, FIRELASER, 4);
    const int splash = Spawn_Sprite(probe, WATERSPLASH2);
    const uint32_t splashOnly = g_randomSeed;
    A_DeleteSprite(splash);
    A_DeleteSprite(probe);
    EXPECT_EQ(after, splashOnly) << "the first game makes no bubble draw";
}

TEST_F(TransporterTest, TheSequelsDropsPassAStillSpriteOnlyDownward)
{
    struct Case
    {
        const char *name;
        int16_t lotag;
        int32_t z;
        int16_t zvel;
        bool passes;
    };
    // The floor is at 0: a drop takes a sprite with no velocity from 900 above it but not from
    // 1100. A rise needs movement upward, so the still sprite stays 384 below the ceiling at
    // -16384 and the moving one passes from the same place.
    const Case cases[] = {
        {"drop, near the floor", 160, -900, 0, true},
        {"drop, too high", 160, -1100, 0, false},
        {"rise, still", 161, -16000, 0, false},
        {"rise, moving up", 161, -16000, -500, true},
    };
    selectGame(0xC0);
    for (const Case &c : cases)
    {
        sectorArray[0].lotag = c.lotag;
        const int s = place(0, 1100, 1200, c.z, TEDDYBEAR, 4);
        spriteArray[s].velz = c.zvel;
        World_MoveTransporters();
        EXPECT_EQ(spriteArray[s].sectnum, c.passes ? 1 : 0) << c.name;
        A_DeleteSprite(s);
    }
}

// ---- the players' dummies ----

TEST_F(WorldTest, APlayerDummyFollowsItsPlayerOrGoes)
{
    struct Case
    {
        const char *name;
        int32_t game;
        int16_t playerSectorLotag;
        bool noSector;
        int16_t health;
        int16_t crane;
        bool kept;
    };
    // The dummy lives while the player is alive and on the water surface, lotag 1, or has no
    // sector at all. A crane ends it in the first game but not in GT, where the last row is
    // otherwise the same as the one before.
    const Case cases[] = {
        {"floating", 0x01, 1, false, 100, -1, true},        {"left the water", 0x01, 0, false, 100, -1, false},
        {"no sector", 0x01, 0, true, 100, -1, true},        {"dead", 0x01, 1, false, 0, -1, false},
        {"held by a crane", 0x01, 1, false, 100, 5, false}, {"GT, held by a crane", 0x40, 1, false, 100, 5, true},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        buildStackedPair(c.playerSectorLotag, 2);
        const int own = addPlayer(0, 0, 1000, 1000, 0, c.health);
        PlayerState &ps = *g_playerState[0];
        ps.craneSprite = c.crane;
        ps.onGround = 1;
        ps.onWarpingSector = 1;
        if (c.noSector)
            ps.sector = -1;
        // The player moves on after its sprite was placed, so a dummy at 1030 has followed the
        // player's position and not the place where it was made.
        ps.position[0] += 30;
        const int d = place(1, 1000, 1000, 4000, PLAYERONWATER, 13);
        spriteArray[d].owner = (int16_t)own;
        // The link goes both ways: the dummy names the player's sprite as its owner and the player
        // names the dummy. When the dummy goes, the player's side has to become -1, or it would
        // point at a free slot.
        ps.waterSurfaceSprite = (int16_t)d;
        World_MovePlayerDummies();
        EXPECT_EQ(inUse(d), c.kept) << c.name;
        EXPECT_EQ(ps.waterSurfaceSprite, c.kept ? d : -1) << c.name;
        // Without a sector the dummy is kept, but its place is not followed, so there is nothing
        // to compare.
        if (c.kept && !c.noSector)
        {
            EXPECT_EQ(spriteArray[d].x, 1030) << c.name;
            EXPECT_EQ(spriteArray[d].z, 0 + 6912) << c.name;
            EXPECT_EQ(spriteArray[d].cstat, 257) << c.name;
        }
    }
}

TEST_F(WorldTest, ADummyWhoseOwnerIsNoSpriteInUseIsLeftAlone)
{
    buildStackedPair(1, 2);
    addPlayer(0, 0, 1000, 1000, 0);
    g_playerState[0]->craneSprite = -1;
    // Neither -1 nor the unused slot 300 leads to a player. Unlike a dummy whose player has left
    // the water, such a one is not removed; its untouched z of 4000 shows that the pass did
    // nothing to it.
    const int16_t owners[] = {-1, 20000, 300};
    for (int16_t owner : owners)
    {
        const int d = place(1, 1000, 1000, 4000, PLAYERONWATER, 13);
        spriteArray[d].owner = owner;
        World_MovePlayerDummies();
        EXPECT_TRUE(inUse(d)) << "owner " << owner;
        EXPECT_EQ(spriteArray[d].z, 4000) << "owner " << owner;
        A_DeleteSprite(d);
    }
}

TEST_F(WorldTest, TheDummyFrameRunsToEightAndWraps)
{
    buildStackedPair(1, 2);
    const int own = addPlayer(0, 0, 1000, 1000, 0);
    PlayerState &ps = *g_playerState[0];
    ps.onGround = 1;
    ps.onWarpingSector = 1;
    ps.craneSprite = -1;
    const int d = place(1, 1000, 1000, 4000, PLAYERONWATER, 13);
    spriteArray[d].owner = (int16_t)own;
    std::vector<int32_t> frames;
    // Ten passes cover the full round of nine values, 0 to 8, and one more, so the wrap from 8 to
    // 0 and the new start are both seen.
    for (int k = 0; k < 10; k++)
    {
        World_MovePlayerDummies();
        frames.push_back(g_actor[d].scriptWord[0]);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
    // Off the ground the frame stands still at the 1 it had reached.
    ps.onGround = 0;
    World_MovePlayerDummies();
    EXPECT_EQ(g_actor[d].scriptWord[0], 1);
    EXPECT_EQ(spriteArray[d].cstat, 0x8000) << "under water it keeps its z but hides";
}

// ---- the players' sprites and the fallers ----

TEST_F(WorldTest, APlayerSpriteActsForItsPlayer)
{
    const int s = addPlayer(0, 0, 1000, 1000, 0);
    spriteArray[s].vely = 20; // 16 or more: player 0
    g_settings.godMode = 1;
    g_playerState[0]->maxHealth = 150;
    // The player's angle has 16 fraction bits and the sprite's has none, so 300 << 16 has to
    // arrive as 300.
    g_playerState[0]->angle = 300 << 16;
    World_MovePlayerSprites();
    EXPECT_EQ(spriteArray[s].extra, 150);
    EXPECT_EQ(spriteArray[s].cstat, 257);
    EXPECT_EQ(g_playerState[0]->inventoryAmount[4], 1599);
    EXPECT_EQ(spriteArray[s].ang, 300);
    EXPECT_EQ(g_actor[s].hitOwner, s);
}

TEST_F(WorldTest, APlayerInSpaceDies)
{
    const int s = addPlayer(0, 0, 1000, 1000, 0);
    // The sky bit and the moon sky tile together make the sector count as space, where the
    // player's health goes to 0 in one pass.
    sectorArray[0].ceilingflags |= 1;
    sectorArray[0].ceilingpicnum = (int16_t)MOONSKY1;
    World_MovePlayerSprites();
    EXPECT_EQ(spriteArray[s].extra, 0);
}

TEST_F(WorldTest, ADoubleWithoutItsPlayerGoes)
{
    addPlayer(0, 0, 1000, 1000, 0);
    const int holo = place(0, 2000, 2000, 0, APLAYER, 10);
    // The owner of -1 sets the double apart from the player's own sprite, which is on list 10 as
    // well. It stays while the player's decoySprite names it, and goes in the first pass after
    // that link is cut.
    spriteArray[holo].owner = -1;
    g_playerState[0]->decoySprite = (int16_t)holo;
    World_MovePlayerSprites();
    EXPECT_TRUE(inUse(holo));
    EXPECT_EQ(spriteArray[holo].xsize, 36) << "it grows by 4";
    g_playerState[0]->decoySprite = -1;
    World_MovePlayerSprites();
    EXPECT_FALSE(inUse(holo));
}

TEST_F(WorldTest, AHangingFallerKeepsItsPlaceUnlessBlasted)
{
    struct Case
    {
        const char *name;
        int32_t weapon;
        int16_t damage;
        int32_t t0;
        int16_t extra;
    };
    // From an extra of 20, the rocket's 50 leads to -30 and the faller lets go, while 5 leaves 15
    // and it hangs on. The pistol does as much damage as the first rocket but is not a blast, so
    // the extra is put back to 20.
    const Case cases[] = {
        {"pistol: undone", SHOTSPARK1, 50, 0, 20},
        {"rocket: falls", RPG, 50, 1, -30},
        {"rocket, not enough", RPG, 5, 0, 15},
    };
    for (const Case &c : cases)
    {
        const int f = place(0, 2000, 2000, -8000, SEENINE, 12);
        const int partner = place(0, 2500, 2000, -8000, SEENINE, 12);
        // The shared hitag ties the two together: when one is blasted loose, the other gets its
        // word set and loses bit 0x40 in the same pass, though it was not hit itself.
        spriteArray[f].hitag = spriteArray[partner].hitag = 3;
        spriteArray[partner].cstat = 0x40;
        spriteArray[f].extra = 20;
        g_actor[f].hitTile = (int16_t)c.weapon;
        g_actor[f].hitDamage = c.damage;
        g_actor[f].hitOwner = (int16_t)f;
        World_MoveFallers();
        EXPECT_EQ(g_actor[f].scriptWord[0], c.t0) << c.name;
        EXPECT_EQ(spriteArray[f].z, -8000) << c.name;
        if (c.t0 == 1)
        {
            EXPECT_EQ(g_actor[partner].scriptWord[0], 1) << c.name;
            EXPECT_EQ(spriteArray[partner].cstat & 0x40, 0) << c.name;
        }
        else if (c.weapon == SHOTSPARK1)
        {
            EXPECT_EQ(spriteArray[f].extra, c.extra) << c.name;
        }
        A_DeleteSprite(f);
        A_DeleteSprite(partner);
    }
}

TEST_F(WorldTest, AFallerDrawsWhileItsLotagRunsOutThenBreaks)
{
    struct Case
    {
        const char *name;
        int32_t game;
        int draws; // in the first tic, lotag 3 runs out
    };
    const Case cases[] = {{"first game", 0x01, 1}, {"GT", 0x40, 2}};
    for (const Case &c : cases)
    {
        selectGame(c.game);
        const int f = place(0, 2000, 2000, -3000, SEENINE, 12);
        g_actor[f].scriptWord[0] = 1;
        spriteArray[f].lotag = 3;
        g_randomSeed = 17;
        World_MoveFallers();
        EXPECT_EQ(g_randomSeed, seedAfter(17, c.draws)) << c.name;
        EXPECT_LE(spriteArray[f].lotag, 0) << c.name;
        // Within 4096 of its floor it breaks into 1 + (r & 7) scrap pieces, seven draws each.
        spriteArray[f].velx = 0;
        spriteArray[f].velz = 0;
        const int before = spritesInUse();
        const uint32_t seed = g_randomSeed;
        World_MoveFallers();
        EXPECT_FALSE(inUse(f)) << c.name;
        // The faller was counted before and is gone now, so one is added to get the number of
        // pieces. The draw for the number gives 1 to 8; a value of 3 in its low bits makes 4
        // pieces and 1 + 7 * 4 = 29 draws in all.
        const int pieces = spritesInUse() - before + 1;
        EXPECT_EQ(pieces, 1 + (int)((seedAfter(seed, 1) >> 16) & 7)) << c.name;
        EXPECT_EQ(g_randomSeed, seedAfter(seed, 1 + 7 * pieces)) << c.name;
        for (int i = spriteLists.statusHead[5], next; i >= 0; i = next)
        {
            // Read before the sprite is deleted, because deleting takes it off this list and its
            // link can no longer be followed.
            next = spriteLists.statusNext[i];
            A_DeleteSprite(i);
        }
    }
}

TEST_F(WorldTest, AFallerHitAtLotagZeroFallsWithTheVelocitiesItHad)
{
    for (int32_t game : {0x01, 0x40})
    {
        selectGame(game);
        // At 12000 above the floor it is outside the 4096 within which it would break, so the pass
        // only moves it.
        const int f = place(0, 2000, 2000, -12000, SEENINE, 12);
        g_actor[f].scriptWord[0] = 1;
        spriteArray[f].velx = 40;
        spriteArray[f].velz = 100;
        g_randomSeed = 17;
        World_MoveFallers();
        EXPECT_EQ(g_randomSeed, 17u) << "game " << game;
        // Starting from 40, the sideways speed loses 2 a pass in GT and 8 in the first game, while
        // gravity is added to the fall in both.
        EXPECT_EQ(spriteArray[f].velx, game == 0x40 ? 38 : 32) << "game " << game;
        EXPECT_EQ(spriteArray[f].velz, 100 + g_gravity) << "game " << game;
        A_DeleteSprite(f);
    }
}

// ---- emitters and respawners ----

TEST_F(WorldTest, ARespawnerCountsToSixtySixAndSpawnsItsTile)
{
    const int r = place(0, 2000, 2000, 0, RESPAWN, 11);
    spriteArray[r].extra = 54;
    spriteArray[r].hitag = (int16_t)FIRSTAID;
    // 54 + 12 = 66. Reaching 66 does not spawn yet: the respawner is still there after the twelfth
    // pass, and the next one finds 66 and replaces it with its tile.
    for (int k = 0; k < 12; k++)
        World_MoveEmitters();
    EXPECT_EQ(spriteArray[r].extra, 66);
    const int before = spritesInUse();
    World_MoveEmitters();
    EXPECT_FALSE(inUse(r));
    EXPECT_EQ(spritesInUse(), before) << "one spawned, the respawner gone";
}

TEST_F(WorldTest, ARespawnerOfNoTileSpawnsNothing)
{
    const int r = place(0, 2000, 2000, 0, RESPAWN, 11);
    spriteArray[r].extra = 66;
    spriteArray[r].hitag = -3;
    const int before = spritesInUse();
    World_MoveEmitters();
    // The respawner goes as it does with a valid tile, but nothing takes its place.
    EXPECT_EQ(spritesInUse(), before - 1);
}

TEST_F(WorldTest, AReverbZoneSwitchesOnceEachWay)
{
    const int view = addPlayer(0, 0, 1000, 1000, 0);
    g_viewPlayer = 0;
    const int e = place(0, 3000, 1000, 0, MUSICANDSFX, 11);
    spriteArray[e].lotag = 1005;
    spriteArray[e].hitag = 2500;
    // The emitter remembers in this word the sound setting it last saw. It has to match at the
    // start, or the first pass would take it for a change and reset the emitter.
    g_actor[e].scriptWord[1] = g_settings.snd_enabled;
    World_MoveEmitters();
    EXPECT_EQ(g_actor[e].scriptWord[0], 1);
    // The zone reaches 2500 from the emitter at 3000. The player at 1000 is 2000 away and inside;
    // at 100 it is 2900 away and outside. Moving the sprite alone is enough for the distance to
    // change.
    spriteArray[view].x = 100;
    World_MoveEmitters();
    EXPECT_EQ(g_actor[e].scriptWord[0], 0);
    // Turning sound effects off and on restarts it.
    g_actor[e].scriptWord[0] = 1;
    g_settings.snd_enabled = !g_settings.snd_enabled;
    World_MoveEmitters();
    EXPECT_EQ(g_actor[e].scriptWord[0], 0);
}

TEST_F(WorldTest, ARandomGlobalSoundWaitsForItsCountdown)
{
    struct Case
    {
        const char *name;
        int16_t lotag;
        int16_t hitag;
        int32_t countdown;
        int32_t random;
        int32_t after;
    };
    // A countdown of 5 goes to 4. At 0 the sound is due and the new countdown is 1040 + value %
    // 1040: 700 gives 1740, and 3000 leaves 920 and gives 1960. With a negative lotag the
    // countdown stays at 0.
    const Case cases[] = {
        {"counting", 10, 3, 5, 700, 4},
        {"due: a new countdown", 10, 3, 0, 700, 1040 + 700},
        {"due, large value", 10, -1, 0, 3000, 1040 + 3000 % 1040},
        {"a negative lotag is no sound", -4, 3, 0, 700, 0},
    };
    g_settings.snd_ambience = 1;
    addPlayer(0, 0, 1000, 1000, 0);
    for (const Case &c : cases)
    {
        const int e = place(0, 3000, 1000, 0, MUSICANDSFX, 11);
        spriteArray[e].lotag = c.lotag;
        spriteArray[e].hitag = c.hitag;
        g_actor[e].scriptWord[1] = g_settings.snd_enabled;
        g_actor[e].scriptWord[4] = c.countdown;
        // The negative lotag must not be used as an index, here or when the flags are cleared
        // below.
        if (c.lotag >= 0)
            g_sounds[c.lotag].flags = SOUND_GLOBAL;
        g_globalRandom = c.random;
        World_MoveEmitters();
        EXPECT_EQ(g_actor[e].scriptWord[4], c.after) << c.name;
        if (c.lotag >= 0)
            g_sounds[c.lotag].flags = 0;
        A_DeleteSprite(e);
    }
    EXPECT_EQ(g_randomSeed, 17u);
}

TEST_F(WorldTest, WithEveryAmbientVoiceTakenANearerEmitterTakesAFartherOnesVoice)
{
    struct Case
    {
        const char *name;
        int32_t voicesInUse;
        int32_t otherX; // the playing emitter's x; the player stands at 1000, the new one at 1500
        bool plays;
    };
    // The new emitter is 500 from the player. With all 4 voices taken it can push out the one at
    // 3000, which is 2000 away, but not the one at 1200, which is 200 away. With a free voice the
    // distance of the other does not matter.
    const Case cases[] = {
        {"a voice is free", 0, 1200, true},
        {"a farther one makes room", 4, 3000, true},
        {"none farther: silent", 4, 1200, false},
    };
    g_settings.snd_ambience = 1;
    g_settings.snd_numvoices = 4;
    addPlayer(0, 0, 1000, 1000, 0);
    g_sounds[3].flags = SOUND_FAR;
    for (const Case &c : cases)
    {
        g_playedSounds.clear();
        const int other = place(0, c.otherX, 1000, 0, MUSICANDSFX, 11);
        const int e = place(0, 1500, 1000, 0, MUSICANDSFX, 11);
        for (int i : {other, e})
        {
            spriteArray[i].lotag = 3;
            spriteArray[i].hitag = 4000;
            g_actor[i].scriptWord[1] = g_settings.snd_enabled;
        }
        // Marks the other emitter as playing; the new one can take a voice only from an emitter in
        // this state.
        g_actor[other].scriptWord[0] = 1;
        g_ambientVoiceCount = c.voicesInUse;
        World_MoveEmitters();
        // The new emitter's sound has to be the last one started, so a sound begun on the other
        // sprite does not count as success.
        const bool played = !g_playedSounds.empty() && g_playedSounds.back() == std::make_pair(3, e);
        EXPECT_EQ(played, c.plays) << c.name;
        EXPECT_EQ(g_actor[e].scriptWord[0], c.plays ? 1 : 0) << c.name;
        EXPECT_EQ(g_sounds[3].flags, SOUND_FAR) << c.name << ": the loop flag is put back";
        A_DeleteSprite(e);
        A_DeleteSprite(other);
    }
    // The sound table and the voice count are globals that this fixture's set-up does not reset.
    g_sounds[3].flags = 0;
    g_ambientVoiceCount = 0;
}

TEST_F(WorldTest, InTheSequelAPaletteSixRespawnerStays)
{
    selectGame(0xC0);
    const int r = place(0, 2000, 2000, 0, RESPAWN, 11);
    spriteArray[r].palnum = 6;
    spriteArray[r].hitag = (int16_t)BILLYRAY;
    for (int round = 0; round < 2; round++)
    {
        // Puts the respawner at the moment of spawning without the wait. The second round shows
        // that it can spawn again from the state the first one left: it is set back to 53 and not
        // to 0, so the next wait is short.
        spriteArray[r].extra = 66;
        const int before = spritesInUse();
        World_MoveEmitters();
        EXPECT_TRUE(inUse(r)) << "round " << round;
        EXPECT_EQ(spriteArray[r].extra, 53) << "round " << round;
        EXPECT_EQ(spritesInUse(), before + 1) << "round " << round;
    }
}

TEST_F(WorldTest, APlayerWatchingACameraKeepsItsSpriteBehind)
{
    const int s = addPlayer(0, 0, 1000, 1000, 0);
    PlayerState &ps = *g_playerState[0];
    // From 0 up, the player is watching through that sprite; -1 means none. The sprite is then
    // placed from the previous position and angle, so the 1200 expected below differs from the
    // current x of 1000.
    ps.cameraSprite = 5;
    ps.previousPosition[0] = 1200;
    ps.previousPosition[2] = -9000;
    ps.previousAngle = 100 << 16;
    World_MovePlayerSprites();
    EXPECT_EQ(spriteArray[s].x, 1200);
    // The player's z is the height of the eye, so PlayerHeight is added to get down to the
    // sprite's feet.
    EXPECT_EQ(spriteArray[s].z, -9000 + PlayerHeight);
    EXPECT_EQ(g_actor[s].prevZ, -9000 + PlayerHeight);
    EXPECT_EQ(spriteArray[s].ang, 100);
}

TEST_F(WorldTest, ADeadPlayerTurnsHalfwayToItsKiller)
{
    const int s = addPlayer(0, 0, 1000, 1000, 0, 0);
    const int killer = place(0, 1000, 3000, 0, LIZTROOP, 1); // at angle 512 from the player
    PlayerState &ps = *g_playerState[0];
    ps.lastAttacker = (int16_t)killer;
    ps.angle = 0;
    World_MovePlayerSprites();
    // Half of the turn from 0 to the killer's 512. The sprite then gets the same angle without the
    // fraction bits.
    EXPECT_EQ(ps.angle, 256 << 16);
    EXPECT_EQ(ps.position[2], spriteArray[s].z - 5120);
    EXPECT_EQ(ps.cameraSprite, -1);
    EXPECT_EQ(spriteArray[s].ang, 256);
}

TEST_F(WorldTest, AGlassPieceBouncesOnTheFloorWithTwoDraws)
{
    const int i = place(0, 2000, 2000, -256, GLASSPIECES, 5);
    spriteArray[i].xsize = spriteArray[i].ysize = 20;
    World_MoveMiscSprites();
    // This word becomes 1 when the piece has bounced. The checks after it make sense only then, so
    // the other branch fails with the two heights in the message, and not with a puzzling seed.
    if (g_actor[i].scriptWord[0] == 1)
    {
        EXPECT_EQ(g_randomSeed, seedAfter(17, 2));
        EXPECT_EQ(spriteArray[i].xsize, 10);
        EXPECT_LT(spriteArray[i].velz, 0) << "it bounces up";
    }
    else
        ADD_FAILURE() << "the piece did not rest on the floor: z " << spriteArray[i].z << " floor "
                      << g_actor[i].floorZ;
}

// ---- the whole world twice ----

// Every kind of sprite the world update moves, in two rooms.
void buildBusyWorld(void)
{
    for (int k = 0; k < 6; k++)
    {
        const int i = WorldTest::place(k % 2, 500 + k * 600, 800 + k * 300, 0, k % 2 ? LIZTROOP : TEDDYBEAR, 2);
        spriteArray[i].extra = 10;
    }
    const int debris[] = {MONEY, GLASSPIECES, BLOODPOOL, JIBS2, SCRAP2, SHELL, BLOODSPLAT2, NEON2};
    for (int k = 0; k < 8; k++)
    {
        // Each kind of debris starts 500 higher than the one before, from 2000 to 5500 above the
        // floor, with its own speed and angle, so they land at different tics and spread over the
        // room.
        const int i = WorldTest::place(0, 600 + k * 400, 2500, -2000 - k * 500, debris[k], 5);
        spriteArray[i].velx = (int16_t)(40 + k * 10);
        spriteArray[i].ang = (int16_t)(k * 250);
        spriteArray[i].xsize = spriteArray[i].ysize = 24;
    }
    const int f = WorldTest::place(1, 6000, 3000, -6000, SEENINE, 12);
    spriteArray[f].extra = 5;
    // A waiting rocket hit of 40 against an extra of 5, so the faller comes loose in the first
    // pass.
    g_actor[f].hitTile = (int16_t)RPG;
    g_actor[f].hitDamage = 40;
    g_actor[f].hitOwner = (int16_t)f;
    const int r = WorldTest::place(1, 7000, 3000, 0, RESPAWN, 11);
    // At 60 it has six passes to go to 66, so the first aid appears early in the run and is moved
    // along with the rest.
    spriteArray[r].extra = 60;
    spriteArray[r].hitag = (int16_t)FIRSTAID;
    const int t = WorldTest::place(0, 3500, 3500, 0, SECTOREFFECTOR, 9);
    const int p = WorldTest::place(1, 7500, 3500, 2048, SECTOREFFECTOR, 9);
    spriteArray[t].owner = (int16_t)p;
    spriteArray[p].owner = (int16_t)t;
    g_actor[t].scriptWord[4] = 1;
}

TEST_F(WorldTest, TheSameWorldAndSeedGiveTheSameStateAfter600Tics)
{
    uint64_t hashes[2] = {};
    uint32_t seeds[2] = {};
    for (int run = 0; run < 2; run++)
    {
        memset(spriteStore, 0, sizeof(spriteStore));
        // The actor records are wiped together with the sprites: anything left from the first run
        // would make the second start from another state, and the hashes could differ with no
        // fault in the passes.
        memset(g_actor, 0, sizeof(g_actor));
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector({{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}}, -16384, 0);
        b.sector({{4096, 0}, {8192, 0}, {8192, 4096}, {4096, 4096}}, -16384, 2048);
        b.link();
        // The ring holds sprites from the run before; its entries would otherwise count towards
        // the deletions of this one.
        Actor_ClearDeletionRing();
        addPlayer(0, 0, 200, 200, 0);
        buildBusyWorld();
        g_randomSeed = 1234;
        for (int tic = 0; tic < 600; tic++)
        {
            // Takes one draw a tic from the same seed as the passes do, so 600 in all. An end seed
            // other than that of 600 draws shows that the passes drew too, and that the equal
            // hashes are not those of an idle world.
            g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
            World_MovePlayerDummies();
            G_MoveWorld();
        }
        hashes[run] = worldHash();
        seeds[run] = g_randomSeed;
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(seeds[0], seeds[1]);
    EXPECT_NE(seeds[0], seedAfter(1234, 600)) << "the passes drew as well";
}

// The sample world map of every game kind, readied as level entry readies it, runs 600 tics the same way twice.
TEST_F(WorldTest, TheSampleWorldMapOfEveryKindRunsItsWorldUpdate)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        uint64_t hashes[2] = {};
        for (int run = 0; run < 2; run++)
        {
            // Called by hand for each run, so that both runs of a kind start from the same reset
            // state and nothing of the kind before is left.
            SetUp();
            selectGame(kind.gameFlags);
            const datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleWorldMap(kind.kind));
            WorldPosition start;
            int16_t angle, sector;
            ASSERT_EQ(0, mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "world.map", MAP_LOAD_NO_EXTRAS, &start,
                                           &angle, &sector))
                << kind.name;
            giveActor(DRONE, 30);
            giveActor(TEDDYBEAR, 10);
            g_tile[DRONE].flags |= 0x20;
            for (int i = 0; i < MAX_SPRITES; i++)
                if (spriteArray[i].statnum != SPRITE_FREE)
                    Spawn_Sprite(-1, i);
            // The player's own set-up puts its sprite on list 10.
            int me = -1;
            for (int i = 0; i < MAX_SPRITES && me < 0; i++)
                if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == APLAYER)
                    me = i;
            // An assertion, because the index is used to write the sprite right after it.
            ASSERT_GE(me, 0) << kind.name;
            spriteChangeStatus(me, 10);
            spriteArray[me].owner = (int16_t)me;
            spriteArray[me].extra = 100;
            PlayerState &ps = *g_playerState[0];
            ps.spriteIndex = (int16_t)me;
            ps.sector = spriteArray[me].sectnum;
            ps.decoySprite = -1;
            ps.craneSprite = -1;
            ps.waterSurfaceSprite = -1;
            spriteArray[me].vely = 0;
            // Reads x, y and z of the start as three values in a row, which relies on them being
            // neighbours in WorldPosition. Setting both positions alike keeps the first tic from
            // seeing a move.
            for (int c = 0; c < 3; c++)
                ps.position[c] = ps.previousPosition[c] = (&start.x)[c];
            // These four make sure that the map has something for the main passes. Without them,
            // two equal hashes could come from a world in which those lists were empty.
            EXPECT_GE(spriteLists.statusHead[2], 0) << kind.name << ": sleepers";
            EXPECT_GE(spriteLists.statusHead[5], 0) << kind.name << ": debris";
            EXPECT_GE(spriteLists.statusHead[11], 0) << kind.name << ": emitter and respawner";
            EXPECT_GE(spriteLists.statusHead[12], 0) << kind.name << ": the hanging sign";
            g_randomSeed = 99;
            for (int tic = 0; tic < 600; tic++)
            {
                g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
                World_MovePlayerDummies();
                G_MoveWorld();
            }
            hashes[run] = worldHash();
            EXPECT_EQ(spriteLists.statusHead[2], -1) << kind.name << ": every sleeper saw the player";
        }
        EXPECT_EQ(hashes[0], hashes[1]) << kind.name;
    }
}

#if THORNVEL_GL
std::vector<std::string> g_missed;
void collectMissed(ChangeKind kind, int32_t index)
{
    // Indexed by the kind, so the names have to stay in the order of ChangeKind.
    static const char *const names[] = {"sprite", "sector", "wall"};
    g_missed.push_back(std::string(names[kind]) + " " + std::to_string(index));
}

// thornvel-gl: every record the world update changes has its change counted.
TEST_F(WorldTest, EveryWriteOfTheWorldUpdateIsCounted)
{
    addPlayer(0, 0, 200, 200, 0);
    buildBusyWorld();
    changeCountersClear();
    g_missed.clear();
    // Taken when the world is complete, so its building is not compared; what is reported comes
    // from the tics below.
    changeSweepSnapshot();
    for (int tic = 0; tic < 120; tic++)
    {
        g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
        World_MovePlayerDummies();
        G_MoveWorld();
        // Swept after each tic and not once at the end, so that a missed write is looked for
        // before a counted write to the same record in a later tic can cover it.
        changeSweep(collectMissed);
    }
    std::string list;
    for (const std::string &m : g_missed)
        list += m + "; ";
    EXPECT_TRUE(g_missed.empty()) << "changed without a count: " << list;
}
#endif

} // namespace
