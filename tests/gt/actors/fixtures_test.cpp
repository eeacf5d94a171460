// The fixture pass: the crane's cycle with a sprite and with a player, trip bombs, cracks that set off generators
// and effectors, master switches, bolts, drips, touch plates, cans, burning props, view screens and scrap.
#include "physicsworld.h"

#include "concompile.h"
#include "debris.h"
#include "gametic.h"
#include "playerlogic.h"
#include "projectiles.h"
#include "spawn.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Drives World_MoveFixtures over sprites placed by hand on status 6 and checks what each pass
// leaves behind in sprite fields, script words and the random seed. A test places its sprites, may
// leave a hit for the next pass with pendingHit, runs passes one at a time, then looks for the
// results by tile. Everything lives in global arrays, so a test that loops over cases or games
// calls SetUp again before each round, and selectGame must come after it. Draw counts are checked
// as strictly as positions, because one extra draw would shift every later random result.
struct FixtureTest : PhysicsWorld
{
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        g_blastRadiusTripBomb = 3880;
        g_blastRadiusPipeBomb = 2500;
        g_blastRadiusSeeNine = 2048;
        g_earthquakeTime = 0;
        // Minus 1 means no screen holds the camera; 0 would name a real sprite.
        g_cameraScreenSprite = -1;
    }

    // A hitDamage of -1 means no hit is waiting. Leaving it at 0 or more would make the first pass
    // treat the fixture as shot.
    int fixture(int sector, int32_t x, int32_t y, int32_t z, int32_t tile)
    {
        const int i = mapSprite(sector, x, y, z, tile, 6);
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        return i;
    }
    static void pendingHit(int i, int32_t tile, int16_t damage = 10)
    {
        g_actor[i].hitDamage = damage;
        g_actor[i].hitTile = (int16_t)tile;
        g_actor[i].hitOwner = -1;
    }
    // Walks the whole array instead of a status list, so it finds sprites whatever list they were
    // spawned on. Freed slots are skipped because they may still carry their old tile.
    static std::vector<int> withTile(int32_t tile)
    {
        std::vector<int> found;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum == tile)
                found.push_back(i);
        return found;
    }
    static bool gone(int i) { return spriteArray[i].statnum == SPRITE_FREE; }
    // Each piece picks one of 16 consecutive tiles at random, so the total has to be summed over
    // all of them.
    static int scrapCount(void)
    {
        int n = 0;
        for (int k = 0; k < 16; k++)
            n += (int)withTile(SCRAP6 + k).size();
        return n;
    }
};

TEST_F(FixtureTest, ScrapPiecesTakeSevenDrawsEach)
{
    for (int32_t game : {0x01, 0x40})
    {
        SetUp();
        selectGame(game);
        const int i = mapSprite(0, 2000, 2000, -4000, SEENINE, 6);
        const uint32_t seed = g_randomSeed;
        Spawn_ScrapPieces(i, 3);
        // Three pieces at seven draws each make 21, whatever the game.
        EXPECT_EQ(seedAfter(seed, 21), g_randomSeed);
        std::vector<int> pieces;
        for (int k = 0; k < 16; k++)
            for (int p : withTile(SCRAP6 + k))
                pieces.push_back(p);
        ASSERT_EQ(3u, pieces.size());
        // The first piece, from the first seven draws.
        auto d = [&](int n) { return (int32_t)(seedAfter(seed, n) >> 16); };
        // The pieces were collected by tile, not in spawning order, so the first one is recognised
        // by its velz, the value its first draw decides: -512 down to -2559.
        bool matched = false;
        for (int p : pieces)
        {
            const Sprite &s = spriteArray[p];
            if (s.velz != -512 - (d(1) & 2047))
                continue;
            matched = true;
            EXPECT_EQ(64 + (d(2) & 63), s.velx);
            EXPECT_EQ(d(3) & 2047, s.ang);
            EXPECT_EQ(SCRAP6 + (d(4) & 15), s.picnum);
            // The order of the draws is part of the check: height takes the fifth, y the sixth and
            // x only the seventh. Height ends 2048 to 10239 above the source, y and x within -128
            // to 127 of it.
            EXPECT_EQ(-4000 - 2048 - (d(5) & 8191), s.z);
            EXPECT_EQ(2000 + (d(6) & 255) - 128, s.y);
            EXPECT_EQ(2000 + (d(7) & 255) - 128, s.x);
            EXPECT_EQ(game == 0x40 ? 16 : 48, s.xsize);
            EXPECT_EQ(-8, s.shade);
            EXPECT_EQ(5, s.statnum);
            EXPECT_EQ(i, s.owner);
        }
        EXPECT_TRUE(matched) << "game " << game;
    }
}

// Room 0 holds the crane's home, room 1 its pick-up point where the pole stands.
struct CraneTest : FixtureTest
{
    int crane = -1, pole = -1;
    void SetUp() override
    {
        FixtureTest::SetUp();
        // The pole is placed before the crane is spawned, and both carry hitag 4, so that the pair
        // can be joined during Spawn_Sprite.
        pole = mapSprite(1, 6000, 2048, 2048, CRANEPOLE, 0);
        spriteArray[pole].hitag = 4;
        crane = mapSprite(0, 2048, 2048, 0, CRANE, 0);
        spriteArray[crane].hitag = 4;
        spriteArray[crane].clipdist = 8;
        g_actor[crane].hitDamage = -1;
        g_actor[crane].stayPutSector = -1;
        Spawn_Sprite(-1, crane);
        ASSERT_EQ(6, spriteArray[crane].statnum);
        // Word 1 holds the sector of the pole, here room 1.
        ASSERT_EQ(1, g_actor[crane].scriptWord[1]);
    }
    // Runs until the crane reaches the state or the tics run out; the states visited in order.
    std::vector<int32_t> runUntil(int32_t state, int maxTics)
    {
        std::vector<int32_t> states = {g_actor[crane].scriptWord[0]};
        for (int t = 0; t < maxTics; t++)
        {
            World_MoveFixtures();
            const int32_t now = g_actor[crane].scriptWord[0];
            // Only changes are recorded, so a state that lasts many tics appears once in the list.
            if (now != states.back())
                states.push_back(now);
            // The first tic never ends the run. Without that, waiting for state 0 could stop
            // before the crane has left it, and a full cycle could not be followed.
            if (now == state && t > 0)
                break;
        }
        return states;
    }
};

TEST_F(CraneTest, ACraneCarriesASpriteHomeAndReturns)
{
    // The load stands 1000 by 548 units away from the pole but in the same sector, so being picked
    // up does not depend on standing at the pole.
    const int load = mapSprite(1, 5000, 1500, 2048, LIZTROOP, 1);
    g_actor[load].hitDamage = -1;
    const std::vector<int32_t> states = runUntil(0, 2000);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), states);
    EXPECT_EQ(-1, spriteArray[crane].owner) << "the load is dropped";
    EXPECT_EQ(CRANE, spriteArray[crane].picnum);
    const int64_t dx = spriteArray[load].x - 2048, dy = spriteArray[load].y - 2048;
    // The squared distance stays below 128 * 128 = 16384, so the load lies less than 128 units
    // from the crane's home.
    EXPECT_LE(dx * dx + dy * dy, 16383) << "the load came home with the crane";
    EXPECT_EQ(spriteArray[crane].x, spriteArray[pole].x);
    // z grows downwards: the pole ends 8704 above the crane and has travelled home with it.
    EXPECT_EQ(spriteArray[crane].z - 8704, spriteArray[pole].z);
}

TEST_F(CraneTest, ACraneCarriesAPlayerOnTheGround)
{
    const int ps0 = addPlayer(0, 1, 6000, 2048, 2048);
    PlayerState &ps = *g_playerState[0];
    ps.onGround = 1;
    ps.craneSprite = -1;
    runUntil(4, 400);
    ASSERT_EQ(4, g_actor[crane].scriptWord[0]);
    // An owner of -2 stands for a carried player, where a carried sprite is named by its own index
    // and -1 is an empty grip.
    EXPECT_EQ(-2, spriteArray[crane].owner);
    EXPECT_EQ(crane, ps.craneSprite);
    // A turn is 2048 units, so adding 1024 makes the player face opposite to the crane. The angle
    // is kept with 16 fraction bits, and the shift is done unsigned so that a negative sum would
    // stay defined.
    EXPECT_EQ((int32_t)((uint32_t)(spriteArray[crane].ang + 1024) << 16), ps.angle);
    World_MoveFixtures();
    const int32_t a = Game_RoundFixed(ps.angle);
    // Adding 512, a quarter turn, reads a cosine from the sine table. The player is held back from
    // the crane along the direction he faces.
    EXPECT_EQ(spriteArray[crane].x - (SineTable[(a + 512) & 2047] >> 6), ps.position[0]);
    EXPECT_EQ(spriteArray[crane].z + 512, ps.position[2]);
    EXPECT_EQ(ps.position[0], spriteArray[ps0].x);
    runUntil(8, 2000);
    EXPECT_EQ(-1, ps.craneSprite) << "let go at home";
    EXPECT_EQ(-1, spriteArray[crane].owner);
}

TEST_F(CraneTest, ShootingTheCraneDropsItsLoadAndABadPoleIsLeftAlone)
{
    // Replaces the crane's stored pole index with -1. The passes below must run through without
    // using it as a sprite number.
    g_movingSectorPoints.points[g_actor[crane].scriptWord[4] + 2][1] = -1;
    const int load = mapSprite(1, 5000, 1500, 2048, LIZTROOP, 1);
    g_actor[load].hitDamage = -1;
    runUntil(5, 1000);
    ASSERT_EQ(load, spriteArray[crane].owner);
    pendingHit(crane, RPG);
    World_MoveFixtures();
    EXPECT_EQ(-1, spriteArray[crane].owner);
    EXPECT_EQ(CRANE, spriteArray[crane].picnum);

    // A carried sprite freed under the crane is let go.
    spriteArray[crane].owner = (int16_t)load;
    // The load was put back in the grip by hand above, so the crane now owns a freed slot and has
    // to notice that by itself.
    A_DeleteSprite(load);
    World_MoveFixtures();
    EXPECT_EQ(-1, spriteArray[crane].owner);
}

TEST_F(FixtureTest, TripBombsArmLayABeamAndBlowWhenItChanges)
{
    const int player = addPlayer(0, 0, 3500, 3500, 0);
    (void)player;
    // Against the west wall, facing east.
    const int bomb = fixture(0, 8, 2048, -4096, TRIPBOMB);
    Sprite &b = spriteArray[bomb];
    b.hitag = (int16_t)bomb;
    b.extra = 50;
    g_actor[bomb].scriptWord[5] = 0;
    // Word 0 counts up to 33 while the bomb arms. The limit of 40 tics turns a bomb that never
    // arms into a failed assertion instead of an endless loop.
    for (int t = 0; t < 40 && g_actor[bomb].scriptWord[0] < 33; t++)
        World_MoveFixtures();
    ASSERT_EQ(33, g_actor[bomb].scriptWord[0]);
    const int32_t length = g_actor[bomb].lastSeenX;
    EXPECT_GT(length, 3000);
    EXPECT_LT(length, 8192) << "through the opening to the far wall of room 1";
    // One line sprite covers 1024 units and one more covers the rest: a length of 8000 gives 7 + 1
    // = 8 lines.
    EXPECT_EQ((size_t)(length / 1024 + 1), withTile(LASERLINE).size());
    EXPECT_EQ(0, g_actor[bomb].scriptWord[2]);
    EXPECT_EQ(8, b.x) << "the bomb is back in place";

    // A sprite walks into the beam: a fuse of 13, the blast at 8.
    tileSizes[LIZTROOP] = {32, 64};
    // The walker needs a tile size, a clip distance and the blocking and hitscan bits of cstat
    // 0x101, or the beam's ray could pass through it.
    const int walker = mapSprite(0, 2000, 2048, -4096, LIZTROOP, 1);
    spriteArray[walker].cstat = 0x101;
    spriteArray[walker].clipdist = 32;
    World_MoveFixtures();
    ASSERT_EQ(13, g_actor[bomb].scriptWord[2]);
    // Four passes take the fuse from 13 to 9 and the bomb is still there; the fifth reaches 8 and
    // sets it off.
    for (int t = 0; t < 4; t++)
        World_MoveFixtures();
    EXPECT_FALSE(gone(bomb));
    World_MoveFixtures();
    EXPECT_TRUE(gone(bomb));
    EXPECT_EQ(5, scrapCount());
    // The beam's lines are shrunk to nothing in the tic of the blast, not necessarily freed, so
    // those still found must have size 0.
    for (int line : withTile(LASERLINE))
        EXPECT_EQ(0, spriteArray[line].xsize);
    EXPECT_EQ(1u, withTile(EXPLOSION2).size());
    // The walker stands 1992 units from the bomb, well inside the blast radius of 3880 from SetUp.
    EXPECT_GE(g_actor[walker].hitDamage, 0);
}

TEST_F(FixtureTest, ATripBombWithNothingAheadLaysNoBeam)
{
    addPlayer(0, 0, 3500, 3500, 0);
    // Facing out of the map from the east edge: the ray meets nothing.
    const int bomb = fixture(1, 8190, 2048, -4096, TRIPBOMB);
    g_actor[bomb].scriptWord[5] = 0;
    for (int t = 0; t < 40 && g_actor[bomb].scriptWord[0] < 33; t++)
        World_MoveFixtures();
    ASSERT_EQ(33, g_actor[bomb].scriptWord[0]);
    // 0x40000000 is 2^30, the length left when the ray meets nothing. Divided into pieces of 1024
    // it would ask for 2^20 sprites, so it has to be told apart from a real length.
    EXPECT_EQ(0x40000000, g_actor[bomb].lastSeenX);
    EXPECT_TRUE(withTile(LASERLINE).empty()) << "no beam of 2^20 lines";
    EXPECT_EQ(0, g_actor[bomb].scriptWord[2]);
}

TEST_F(FixtureTest, ACrackSetsOffGeneratorsAndEffectors)
{
    const int crack = fixture(0, 0, 2048, -4096, CRACK1);
    spriteArray[crack].hitag = 5;
    spriteArray[crack].cstat = 0x50;
    const int nine = fixture(0, 3000, 3000, 0, SEENINE);
    spriteArray[nine].hitag = 5;
    spriteArray[nine].lotag = 9;
    spriteArray[nine].extra = 40;
    // Hitag 6 instead of 5: this generator must stay untouched when the crack goes.
    const int other = fixture(0, 3000, 1000, 0, SEENINE);
    spriteArray[other].hitag = 6;
    const int effector = mapSprite(0, 1000, 1000, 0, SECTOREFFECTOR, 3);
    spriteArray[effector].hitag = 5;
    spriteArray[effector].lotag = 13;

    // A plain bullet: the crack keeps its look.
    pendingHit(crack, SHOTSPARK1);
    spriteArray[crack].cstat = 0x50;
    World_MoveFixtures();
    EXPECT_FALSE(gone(crack));
    // The bullet's hit is used up: extra drops to 0, but the crack stays and its cstat is
    // unchanged.
    EXPECT_EQ(0, spriteArray[crack].extra);
    EXPECT_EQ(0x50, spriteArray[crack].cstat);

    pendingHit(crack, RADIUSEXPLOSION);
    World_MoveFixtures();
    EXPECT_TRUE(gone(crack));
    EXPECT_EQ(16, g_earthquakeTime);
    EXPECT_EQ(1, g_actor[effector].scriptWord[2]);
    // Shade -32 marks a generator as started. Its lotag is still 9 here, since the first value
    // recorded below is 6.
    EXPECT_EQ(-32, spriteArray[nine].shade);
    EXPECT_EQ(0, spriteArray[other].shade);
    EXPECT_EQ(8, scrapCount()) << "the crack's own scrap";

    // The generator counts its lotag 9, 6, 3, -99, turns to exploding, steps its frames and blows.
    std::vector<int32_t> lotags;
    int tics = 0;
    while (!gone(nine) && tics < 40)
    {
        World_MoveFixtures();
        tics++;
        // Only the countdown is recorded; once the shade leaves -32 the generator is stepping
        // through its exploding frames.
        if (!gone(nine) && spriteArray[nine].shade == -32)
            lotags.push_back(spriteArray[nine].lotag);
    }
    // The count goes down by 3 a tic, and the step from 3 that would give 0 stores -99 instead.
    EXPECT_EQ((std::vector<int32_t>{6, 3, -99}), lotags);
    EXPECT_TRUE(gone(nine));
    // Eight pieces from the crack and eight from the generator.
    EXPECT_EQ(16, scrapCount());
    EXPECT_EQ(1u, withTile(EXPLOSION2).size()) << "lotag -99 blasts even unshot";
}

TEST_F(FixtureTest, MasterSwitchesFireWhenTheirCountRunsOut)
{
    const int sw = fixture(0, 100, 100, 0, MASTERSWITCH);
    spriteArray[sw].hitag = 2;
    const int door = mapSprite(0, 200, 200, 0, SECTOREFFECTOR, 3);
    spriteArray[door].lotag = 21;
    const int lift = mapSprite(0, 300, 300, 0, SECTOREFFECTOR, 3);
    spriteArray[lift].lotag = 3;
    const int gen = fixture(0, 400, 400, 0, OOZFILTER);
    World_MoveFixtures();
    EXPECT_EQ(2, spriteArray[sw].hitag) << "waits for yvel 1";
    spriteArray[sw].vely = 1;
    World_MoveFixtures();
    EXPECT_EQ(1, spriteArray[sw].hitag);
    World_MoveFixtures();
    EXPECT_TRUE(gone(sw));
    // The word that starts an effector depends on its lotag: word 0 for the 21, word 4 for the 3.
    EXPECT_EQ(1, g_actor[door].scriptWord[0]);
    EXPECT_EQ(1, g_actor[lift].scriptWord[4]);
    // A master switch marks generators with -31, not with the -32 that a crack gives them.
    EXPECT_EQ(-31, spriteArray[gen].shade);
}

TEST_F(FixtureTest, BoltsFlickerWithTheirDrawsNearAPlayer)
{
    for (int32_t game : {0x01, 0x40})
    {
        SetUp();
        selectGame(game);
        addPlayer(0, 0, 2000, 2000, 0);
        // The bolt changes the floor's shade only on a suitable floor tile, so the room gets one,
        // with a starting shade of 7 that can be told from the 0 and 20 of the flicker.
        sectorArray[0].floorpicnum = (int16_t)HURTRAIL;
        sectorArray[0].floorshade = 7;
        const int bolt = fixture(0, 2100, 2000, -4000, BOLT1);
        const int side = game == 0x01 ? fixture(0, 2200, 2000, -4000, SIDEBOLT1) : -1;
        for (int t = 0; t < 60; t++)
        {
            // Multiplying by 7 modulo 8 counts 0, 7, 6, 5 and so on down, so all eight low-bit
            // values come up in turn.
            g_globalRandom = (t * 7) & 7;
            World_MoveFixtures();
            const Sprite &b = spriteArray[bolt];
            ASSERT_GE(b.picnum, BOLT1);
            ASSERT_LE(b.picnum, BOLT1 + 3);
            // While word 2 is running or the bolt has no size, the floor need not match the
            // current tile, so those tics are left out.
            if (g_actor[bolt].scriptWord[2] == 0 && b.xsize != 0)
            {
                EXPECT_EQ((b.picnum & 1) ? 0 : 20, sectorArray[0].floorshade) << "tic " << t;
            }
            if (side >= 0)
            {
                ASSERT_GE(spriteArray[side].picnum, SIDEBOLT1);
                ASSERT_LE(spriteArray[side].picnum, SIDEBOLT1 + 3);
            }
        }
        EXPECT_EQ(7, g_actor[bolt].scriptWord[3]) << "the floor shade is kept";

        // Far from every player a bolt stands still and draws nothing.
        g_playerState[0]->previousPosition[0] = 200000;
        const uint32_t seed = g_randomSeed;
        const int16_t tile = spriteArray[bolt].picnum;
        World_MoveFixtures();
        EXPECT_EQ(seed, g_randomSeed);
        EXPECT_EQ(tile, spriteArray[bolt].picnum);
    }
}

TEST_F(FixtureTest, DripsFallAndComeBackToTheirSource)
{
    const int source = fixture(0, 2000, 2000, -8000, WATERDRIP);
    const int drip = fixture(0, 2000, 2000, -8000, WATERDRIP);
    spriteArray[drip].owner = (int16_t)source;
    g_actor[drip].scriptWord[0] = -8000;
    // 500 outlasts the 200 tics of the fall plus the longest wait of 79, so the source takes no
    // draws that would upset the seed check.
    g_actor[source].scriptWord[1] = 500; // the source waits
    int tics = 0;
    // The drip starts with velz 0, the same value that marks its landing, so the first tic has to
    // be forced.
    while (spriteArray[drip].velz != 0 || tics == 0)
    {
        const uint32_t seed = g_randomSeed;
        World_MoveFixtures();
        tics++;
        ASSERT_LT(tics, 200);
        if (spriteArray[drip].velz == 0)
        {
            EXPECT_EQ(0x8000, spriteArray[drip].cstat & 0x8000);
            EXPECT_EQ(-8000, spriteArray[drip].z);
            // The landing takes one draw for the next wait, which lies between 48 and 79 tics.
            EXPECT_EQ(48 + (int32_t)((seedAfter(seed, 1) >> 16) & 31), g_actor[drip].scriptWord[1]);
        }
    }
    const int32_t wait = g_actor[drip].scriptWord[1];
    for (int t = 0; t < wait; t++)
        World_MoveFixtures();
    EXPECT_EQ(0, spriteArray[drip].cstat & 0x8000) << "visible again";

    // A drip owned by anything else, or by an index that is no sprite, ends when it lands.
    for (int16_t owner : {(int16_t)source, (int16_t)-4})
    {
        const int other = fixture(0, 1000, 1000, -100, WATERDRIP);
        // The source entry only selects the first case; the owner really used is a fresh LIZTROOP.
        // In the other case -4 must be rejected before it is used as an index.
        spriteArray[other].owner = owner == source ? (int16_t)mapSprite(0, 10, 10, 0, LIZTROOP, 1) : owner;
        for (int t = 0; t < 100 && !gone(other); t++)
            World_MoveFixtures();
        EXPECT_TRUE(gone(other)) << "owner " << owner;
    }
}

TEST_F(FixtureTest, TouchPlatesFireOncePerPressAndMoveTheFloor)
{
    addPlayer(0, 1, 6000, 2048, 2048);
    PlayerState &ps = *g_playerState[0];
    ps.onGround = 1;
    sectorArray[1].extra = 256;
    // The plate lies 1048 units from the player: standing on the ground in its sector presses it,
    // not touching its sprite.
    const int plate = fixture(1, 6000, 1000, 2048, TOUCHPLATE);
    spriteArray[plate].lotag = 40;
    spriteArray[plate].hitag = 2;
    // The goal is 1024 lower, and the sector's extra of 256 is the step per tic, so the floor
    // needs four moving tics.
    g_actor[plate].scriptWord[2] = 2048 + 1024; // the floor's goal below
    const int twin = fixture(0, 1000, 1000, 0, TOUCHPLATE);
    spriteArray[twin].lotag = 40;
    World_MoveFixtures();
    EXPECT_EQ(1, g_actor[plate].scriptWord[0]);
    EXPECT_EQ(1, g_actor[plate].scriptWord[3]);
    // The hitag is the number of firings left, going from 2 to 1 here.
    EXPECT_EQ(1, spriteArray[plate].hitag);
    EXPECT_EQ(1, g_actor[twin].scriptWord[1]) << "plates of one lotag move together";
    const int32_t z = ps.position[2];
    World_MoveFixtures();
    // The first pass only fires the plate; the floor takes its first step in the second, and the
    // player is carried down by the same 256.
    EXPECT_EQ(2048 + 256, sectorArray[1].floorz);
    EXPECT_EQ(z + 256, ps.position[2]);
    for (int t = 0; t < 10; t++)
        World_MoveFixtures();
    EXPECT_EQ(0, g_actor[plate].scriptWord[1]) << "the floor reached its goal";
    EXPECT_EQ(1, spriteArray[plate].hitag) << "no second firing while the player stays";

    // Stepping off and back on fires again; the last firing uses the plate up.
    ps.onGround = 0;
    // Word 0 remembers that the plate is held down. It must be cleared by a pass with nobody on
    // the ground before the plate can fire again.
    World_MoveFixtures();
    EXPECT_EQ(0, g_actor[plate].scriptWord[0]);
    ps.onGround = 1;
    World_MoveFixtures();
    EXPECT_EQ(0, spriteArray[plate].hitag);
    EXPECT_EQ(1, g_actor[plate].scriptWord[5]);
}

TEST_F(FixtureTest, CansBreakIntoScrapAndTheirContents)
{
    struct Case
    {
        int16_t lotag;
        bool contents;
    };
    // The lotag names the tile to spawn. 30719 is the highest accepted, 30720 is just past the
    // end, and 0 and negative values mean an empty can.
    const Case cases[] = {{0, false}, {(int16_t)0, false}, {30719, true}, {30720, false}, {-5, false}};
    for (const Case &c : cases)
    {
        SetUp();
        const int can = fixture(0, 2000, 2000, 0, CANWITHSOMETHING);
        spriteArray[can].lotag = c.lotag;
        spriteArray[can].extra = 20;
        World_MoveFixtures();
        EXPECT_FALSE(gone(can));
        pendingHit(can, SHOTSPARK1);
        // One hit of 10 is enough, although the can's extra is 20.
        World_MoveFixtures();
        EXPECT_TRUE(gone(can)) << "lotag " << c.lotag;
        EXPECT_EQ(10, scrapCount());
        EXPECT_EQ(c.contents ? 1u : 0u, withTile(30719).size()) << "lotag " << c.lotag;
    }
}

TEST_F(FixtureTest, BurningPropsShrinkEveryFourthTic)
{
    const int tree = fixture(0, 2000, 2000, 0, TREE1);
    // Word 0 set to 1 means the prop is burning.
    g_actor[tree].scriptWord[0] = 1;
    spriteArray[tree].xsize = spriteArray[tree].ysize = 64;
    for (int t = 1; t <= 8; t++)
    {
        const uint32_t seed = g_randomSeed;
        const uint8_t x = spriteArray[tree].xsize, y = spriteArray[tree].ysize;
        World_MoveFixtures();
        if (t % 4 != 0)
        {
            EXPECT_EQ(seed, g_randomSeed) << "tic " << t;
            continue;
        }
        // The two draws shrink the width first and then the height, each by 0 to 7. Two shrinking
        // tics leave at least 64 - 14 = 50, so the sizes cannot run below zero here.
        EXPECT_EQ(seedAfter(seed, 2), g_randomSeed) << "tic " << t;
        EXPECT_EQ(x - ((seedAfter(seed, 1) >> 16) & 7), spriteArray[tree].xsize);
        EXPECT_EQ(y - ((seedAfter(seed, 2) >> 16) & 7), spriteArray[tree].ysize);
        EXPECT_EQ(t / 4, spriteArray[tree].shade);
    }
}

TEST_F(FixtureTest, AViewScreenReleasesTheCameraWhenThePlayerWalksAway)
{
    const int player = addPlayer(0, 0, 2000, 2000, 0);
    const int screen = fixture(0, 2100, 2000, -4000, VIEWSCREEN);
    g_cameraScreenSprite = screen;
    spriteArray[screen].vely = 1;
    tileLocks[30714] = tileLocks[30715] = 200;
    World_MoveFixtures();
    EXPECT_EQ(screen, g_cameraScreenSprite);
    // Here the player's sprite decides the distance, so it is moved and the PlayerState is left
    // alone.
    spriteArray[player].x = 12000;
    World_MoveFixtures();
    EXPECT_EQ(-1, g_cameraScreenSprite);
    EXPECT_EQ(0, spriteArray[screen].vely);
    // Releasing the camera lowers both locks from 200 to 199.
    EXPECT_EQ(199, tileLocks[30714]);
    EXPECT_EQ(199, tileLocks[30715]);
    tileLocks[30714] = tileLocks[30715] = 0;
    // A size of 0 is the sign for the pass to remove the screen.
    spriteArray[screen].xsize = 0;
    World_MoveFixtures();
    EXPECT_TRUE(gone(screen));
}

TEST_F(FixtureTest, TheFixturePassReplaysTicForTic)
{
    auto run = [&]
    {
        SetUp();
        addPlayer(0, 0, 2000, 2000, 0);
        const int bolt = fixture(0, 2100, 2000, -4000, BOLT1);
        (void)bolt;
        fixture(0, 2200, 2000, -4000, SIDEBOLT1);
        fixture(0, 1500, 1500, -100, TRASH);
        const int tree = fixture(0, 2500, 2500, 0, TIRE);
        g_actor[tree].scriptWord[0] = 1;
        const int nine = fixture(0, 3000, 3000, 0, SEENINE);
        // Shade -31 is the mark a master switch leaves, so this generator starts without being
        // hit.
        spriteArray[nine].shade = -31;
        spriteArray[nine].lotag = 6;
        std::vector<uint64_t> hashes;
        for (int t = 0; t < 40; t++)
        {
            // This draw comes from the same stream the fixtures use, so a pass that took one draw
            // too many would change every tic after it.
            g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
            World_MoveFixtures();
            // Hashing after each tic also catches two runs that part and later meet again, which a
            // single hash at the end would miss.
            hashes.push_back(worldHash());
        }
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    // The second run repeats SetUp, so equal hashes also require that it restores the seed and all
    // state the first run changed.
    EXPECT_EQ(first, run());
}

} // namespace
