// Debris bursts: the pieces' tiles, places and sizes, the exact number and order of the generator's draws, and
// the same world from the same seed.
#include "actorworld.h"

#include "debris.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Fixture for every burst test: two low rooms and one source sprite that the bursts start from.
// Tests with several scenarios call SetUp again by hand to start over, so it has to restore
// everything a burst or a test changes, ceilings and source included.
struct DebrisTest : ActorWorld
{
    void SetUp() override
    {
        ActorWorld::SetUp();
        // Low rooms: a wall shard's height always lies within 8192 of zero, so it takes no extra draw.
        sectorArray[0].ceilingz = -4096;
        sectorArray[1].ceilingz = -4096;
        source = mapSprite(0, 2048, 2048, -1024, BLOOD, 1);
        // A non-zero angle, so that a piece which takes or turns the source's angle can be told
        // from one left at 0.
        spriteArray[source].ang = 100;
    }

    // The pieces created since the source, in creation order.
    static std::vector<int> pieces(void)
    {
        // Bursts put their pieces on status list 5, where the newest sprite is at the head.
        // Inserting each one at the front turns the walk round into creation order, which the
        // tests that index pieces depend on.
        std::vector<int> list;
        for (int i = spriteLists.statusHead[5]; i >= 0; i = spriteLists.statusNext[i])
            list.insert(list.begin(), i);
        return list;
    }

    // A wall of no sector: two points far outside the rooms.
    static int strayWall(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        // Appends two walls that name each other as nextpoint, a closed loop that no sector's wall
        // range covers. Bursts can step along it like any wall, while the sector of each piece has
        // to be found from its position.
        int w = wallCount;
        wallArray[w] = Wall{};
        wallArray[w].x = x1;
        wallArray[w].y = y1;
        wallArray[w].nextpoint = (int16_t)(w + 1);
        wallArray[w + 1] = Wall{};
        wallArray[w + 1].x = x2;
        wallArray[w + 1].y = y2;
        wallArray[w + 1].nextpoint = (int16_t)w;
        wallCount += 2;
        return w;
    }

    int source = 0;
};

// Draws per piece, for bursts whose pieces all find a place.
TEST_F(DebrisTest, EveryListedDrawOncePerPiece)
{
    int wall = sectorArray[0].firstwall; // (0, 0) to (4096, 0), pieces one unit inside
    struct Case
    {
        const char *name;
        // Every burst gets both arguments and ignores what it does not need; the lambdas capture
        // nothing, so they convert to this plain pointer.
        void (*burst)(int source, int wall);
        int perPiece;
    };
    const Case cases[] = {
        {"glass around", [](int s, int) { Spawn_GlassShards(s, -1, 3); }, 3},
        {"coloured glass around", [](int s, int) { Spawn_ColoredGlassShards(s, -1, 3); }, 5},
        {"single-tile around", [](int s, int) { Spawn_SingleTileShards(s, -1, 3); }, 3},
        {"glass along a wall", [](int s, int w) { Spawn_GlassShards(s, w, 3); }, 3},
        {"coloured glass along a wall", [](int s, int w) { Spawn_ColoredGlassShards(s, w, 3); }, 4},
        {"lots of glass", [](int s, int) { Spawn_LotsOfGlass(s, 3); }, 5},
        {"fluttering", [](int s, int) { Spawn_FlutteringPieces(s, (int16_t)MONEY, 3); }, 3},
        {"scattered guts", [](int s, int) { Actor_ScatterGuts(s, (int16_t)JIBS6, 3); }, 6},
        {"spilled guts", [](int s, int) { Actor_SpillGuts(s, (int16_t)JIBS6, 3); }, 3},
    };
    for (const Case &c : cases)
    {
        // Without a fresh world, the pieces of the previous case would still be on the list and be
        // counted again.
        SetUp();
        g_randomSeed = 1234;
        c.burst(source, wall);
        EXPECT_EQ(3u, pieces().size()) << c.name;
        // Each draw advances the seed, so equal seeds mean equal numbers of draws: coloured glass
        // around a sprite must take 3 * 5 = 15, scattered guts 3 * 6 = 18.
        EXPECT_EQ(seedAfter(1234, 3 * c.perPiece), g_randomSeed) << c.name;
        for (int p : pieces())
        {
            EXPECT_EQ(source, spriteArray[p].owner) << c.name;
            EXPECT_EQ(5, spriteArray[p].statnum) << c.name;
        }
    }
    // No pieces, no draws.
    SetUp();
    // Zero and negative counts must both leave the seed alone, or everything drawn later in the
    // game would shift.
    g_randomSeed = 1234;
    Spawn_GlassShards(source, -1, 0);
    Spawn_LotsOfGlass(source, -3);
    Actor_ScatterGuts(source, (int16_t)JIBS6, 0);
    EXPECT_EQ(1234u, g_randomSeed);
    EXPECT_TRUE(pieces().empty());
}

// The tile offset is the remaining count modulo 3. Around a sprite the count starts at n - 1,
// along a wall at n, so a single piece gets offset 0 in one case and 1 in the other.
TEST_F(DebrisTest, ShardTilesCountDown)
{
    Spawn_GlassShards(source, -1, 1);
    ASSERT_EQ(1u, pieces().size());
    EXPECT_EQ(GLASSPIECES, spriteArray[pieces()[0]].picnum) << "one piece around a sprite";
    SetUp();
    Spawn_GlassShards(source, sectorArray[0].firstwall, 1);
    ASSERT_EQ(1u, pieces().size());
    EXPECT_EQ(GLASSPIECES + 1, spriteArray[pieces()[0]].picnum) << "one piece along a wall";
    SetUp();
    Spawn_GlassShards(source, -1, 4);
    std::vector<int> around = pieces();
    ASSERT_EQ(4u, around.size());
    // Four pieces count 3, 2, 1, 0, and 3 modulo 3 is 0.
    const int expectAround[] = {0, 2, 1, 0};
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(GLASSPIECES + expectAround[k], spriteArray[around[k]].picnum);
        EXPECT_EQ(36, spriteArray[around[k]].xsize);
        EXPECT_EQ(-32, spriteArray[around[k]].shade);
    }
}

// A wall is divided into n + 1 parts, so neither end point gets a piece: 4096 / 4 puts three
// pieces at 1024, 2048 and 3072.
TEST_F(DebrisTest, WallShardsStepAlongTheWallOneUnitOff)
{
    // The first wall runs from (0, 0) to (4096, 0): steps of 1024, one unit toward +y.
    Spawn_GlassShards(source, sectorArray[0].firstwall, 3);
    std::vector<int> p = pieces();
    ASSERT_EQ(3u, p.size());
    for (int j = 0; j < 3; j++)
    {
        EXPECT_EQ(1024 * (j + 1), spriteArray[p[j]].x);
        EXPECT_EQ(1, spriteArray[p[j]].y);
        EXPECT_EQ(0, spriteArray[p[j]].sectnum);
        // 100 - 1024 is -924: the angle is stored as it comes out, not wrapped into 0 to 2047.
        EXPECT_EQ(100 - 1024, spriteArray[p[j]].ang) << "the source's angle turned back";
        EXPECT_LE(spriteArray[p[j]].z, 0);
        EXPECT_GE(spriteArray[p[j]].z, -4096);
    }
    // A wall whose points coincide: every piece on the start point.
    SetUp();
    // With no length there is no step and no direction to move off the wall in, so even the
    // one-unit offset is absent.
    int w = strayWall(1000, 1000, 1000, 1000);
    Spawn_GlassShards(source, w, 3);
    for (int q : pieces())
    {
        EXPECT_EQ(1000, spriteArray[q].x);
        EXPECT_EQ(1000, spriteArray[q].y);
    }
}

// A piece whose position lies in no sector is dropped before it draws anything, so the seed
// depends only on the pieces that were placed.
TEST_F(DebrisTest, PiecesOutsideEverySectorAreSkippedWithoutDraws)
{
    g_randomSeed = 99;
    Spawn_GlassShards(source, strayWall(20000, 20000, 24000, 20000), 3);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(99u, g_randomSeed);
    // A wall from room 0 out past room 1: the pieces at x 4000 and 7000 are placed, the one at 10000 not.
    g_randomSeed = 99;
    // The step is 12000 / 4 = 3000, giving x 4000, 7000 and 10000. Two placed pieces at 4 draws
    // each make the 8 draws checked below.
    Spawn_ColoredGlassShards(source, strayWall(1000, 1000, 13000, 1000), 3);
    std::vector<int> p = pieces();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(4000, spriteArray[p[0]].x);
    EXPECT_EQ(0, spriteArray[p[0]].sectnum);
    EXPECT_EQ(7000, spriteArray[p[1]].x);
    EXPECT_EQ(1, spriteArray[p[1]].sectnum);
    EXPECT_EQ(seedAfter(99, 2 * 4), g_randomSeed);
}

// Along a wall a shard normally takes 3 draws. When the first height falls out of range a second
// height is drawn, which makes 4 and measures the height from the source instead of the floor.
TEST_F(DebrisTest, TallSectorShardTakesTheSecondHeightDrawOnlyWhenOutOfRange)
{
    sectorArray[0].ceilingz = -16384;
    // Find a seed whose first draw puts the shard 16384 up (outside the range) and one whose does not.
    uint32_t high = 0, low = 0;
    // Zero stands for not found yet, so the search starts at seed 1.
    for (uint32_t seed = 1; !high || !low; seed++)
    {
        // A draw is the upper half of the seed. The room is 16384 high, a single bit, so that bit
        // alone decides between the floor and 16384 above it.
        bool up = ((seedAfter(seed, 1) >> 16) & 16384) != 0;
        if (up && !high)
            high = seed;
        if (!up && !low)
            low = seed;
    }
    g_randomSeed = low;
    Spawn_GlassShards(source, sectorArray[0].firstwall, 1);
    EXPECT_EQ(seedAfter(low, 3), g_randomSeed);
    EXPECT_EQ(0, spriteArray[pieces()[0]].z);
    SetUp();
    // SetUp has just put the low ceiling back, so it must be raised again for the second seed.
    sectorArray[0].ceilingz = -16384;
    g_randomSeed = high;
    Spawn_GlassShards(source, sectorArray[0].firstwall, 1);
    EXPECT_EQ(seedAfter(high, 4), g_randomSeed);
    // The replacement height is the second draw, cut to 0 to 16383. With the source at -1024, z
    // lies between -9216 and 7167.
    int32_t second = (int32_t)((seedAfter(high, 2) >> 16) & 16383);
    EXPECT_EQ(-1024 - 8192 + second, spriteArray[pieces()[0]].z) << "from the source's height";
}

// Pieces are spread over the first two walls of the triangle, and the wall closing the loop gets
// none: 2 walls * 2 pieces * 3 draws = 12 draws.
TEST_F(DebrisTest, FallingCeilingShardsUseEveryWallButTheLast)
{
    // A triangle sector beside the rooms, walls (0,5000)-(3000,5000)-(0,8000).
    int tri = sectorCount++;
    Sector &sec = sectorArray[tri];
    sec = Sector{};
    // The sector takes the next free walls, so wallCount may only grow once firstwall and the
    // nextpoint links have been set from it.
    sec.firstwall = wallCount;
    sec.wallcount = 3;
    sec.ceilingz = -8192;
    sec.floorz = 0;
    const int32_t pts[3][2] = {{0, 5000}, {3000, 5000}, {0, 8000}};
    for (int k = 0; k < 3; k++)
    {
        Wall &w = wallArray[wallCount + k];
        w = Wall{};
        w.x = pts[k][0];
        w.y = pts[k][1];
        // The modulo links the third wall back to the first; a sector's walls must form a closed
        // loop.
        w.nextpoint = (int16_t)(wallCount + (k + 1) % 3);
        w.backwall = w.backsector = -1;
    }
    wallCount += 3;
    g_randomSeed = 5;
    Spawn_FallingCeilingShards(source, (int16_t)tri, 2);
    std::vector<int> p = pieces();
    ASSERT_EQ(4u, p.size()) << "two segments of two pieces";
    EXPECT_EQ(seedAfter(5, 4 * 3), g_randomSeed);
    // Each wall is cut in thirds: steps of (1000, 0) on the first and (-1000, 1000) on the second.
    // Unlike wall shards, these sit exactly on the line.
    const int32_t expect[4][2] = {{1000, 5000}, {2000, 5000}, {2000, 6000}, {1000, 7000}};
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(expect[k][0], spriteArray[p[k]].x) << k;
        EXPECT_EQ(expect[k][1], spriteArray[p[k]].y) << k;
        EXPECT_EQ(tri, spriteArray[p[k]].sectnum);
        // z grows downward, so this is the distance beneath the ceiling: 0 to 15 steps of 256, at
        // most 3840.
        int32_t above = spriteArray[p[k]].z - -8192;
        EXPECT_EQ(0, above % 256);
        EXPECT_GE(above, 0);
        EXPECT_LE(above, 3840);
        EXPECT_EQ(0, spriteArray[p[k]].velz);
        EXPECT_LE(spriteArray[p[k]].velx, 31);
    }
    EXPECT_EQ(GLASSPIECES + 2, spriteArray[p[0]].picnum);
    EXPECT_EQ(GLASSPIECES + 1, spriteArray[p[1]].picnum);
}

// Pins down which draw feeds which field: angle, vertical speed, speed, height, then y before x.
// Any swap would give a different world from the same seed even though the number of draws stayed
// the same.
TEST_F(DebrisTest, ScatteredGutsTakeTheirDrawsInOrder)
{
    g_randomSeed = 777;
    Actor_ScatterGuts(source, (int16_t)JIBS6, 1);
    int p = pieces()[0];
    // Slot 0 is unused, so an index is the draw's position in the order.
    uint32_t d[7];
    for (int k = 1; k <= 6; k++)
        d[k] = seedAfter(777, k) >> 16;
    const Sprite &s = spriteArray[p];
    EXPECT_EQ((int)(d[1] & 2047), s.ang);
    EXPECT_EQ(-512 - (int)(d[2] & 2047), s.velz);
    EXPECT_EQ(48 + (int)(d[3] & 31), s.velx);
    EXPECT_EQ(-1024 - 2048 - (int)(d[4] & 8191), s.z);
    // The spread is lopsided by one unit: 0 to 255 less 128 gives -128 to 127.
    EXPECT_EQ(2048 + (int)(d[5] & 255) - 128, s.y);
    EXPECT_EQ(2048 + (int)(d[6] & 255) - 128, s.x);
    EXPECT_EQ(32, s.xsize);
    EXPECT_EQ(0, s.palnum);
    EXPECT_EQ(0, s.sectnum);
}

TEST_F(DebrisTest, GutsSizeAndPaletteByGameAndSource)
{
    struct Case
    {
        int32_t flags;
        // Tiles are held by pointer and read only after selectGame, so a number that depends on
        // the game is the right one.
        const int32_t *source;
        uint8_t xrepeat, pal;
        const int32_t *tile;
        uint8_t size, pieceFinalPal;
    };
    // Full size is 32. A narrow enemy quarters it and GT halves it, so a shark of width 10 gives
    // 32 / 4 / 2 = 4 and one of width 20 gives 16.
    const Case cases[] = {
        {0x01, &BLOOD, 10, 6, &JIBS6, 32, 0},    // no enemy: full size, no palette
        {0x01, &DRONE, 10, 6, &JIBS6, 8, 6},     // a small enemy, pal 6
        {0x01, &DRONE, 20, 0, &JIBS2, 8, 0},     // first game: JIBS2 a quarter
        {0x40, &SHARK, 10, 0, &JIBS6, 4, 0},     // GT halves
        {0x40, &SHARK, 20, 0, &JIBS2, 16, 0},    // GT keeps JIBS2's size
        {0xC0, &MINION, 20, 19, &JIBS6, 16, 19}, // HT minions of pal 19 colour their gibs
        {0x40, &MINION, 20, 19, &JIBS6, 16, 0},  // GT's do not
    };
    for (const Case &c : cases)
    {
        SetUp();
        selectGame(c.flags);
        spriteArray[source].picnum = (int16_t)*c.source;
        spriteArray[source].xsize = c.xrepeat;
        spriteArray[source].palnum = c.pal;
        Actor_ScatterGuts(source, (int16_t)*c.tile, 2);
        for (int p : pieces())
        {
            EXPECT_EQ(c.size, spriteArray[p].xsize) << "flags " << c.flags << " source " << *c.source;
            EXPECT_EQ(c.size, spriteArray[p].ysize);
            EXPECT_EQ(c.pieceFinalPal, spriteArray[p].palnum);
        }
    }
}

// Spilled guts start 2048 above the source, and a commander adds 6144 more. As z grows downward,
// that is higher up: -9216 instead of -3072.
TEST_F(DebrisTest, CommanderGutsStartLowerInTheFirstGameOnly)
{
    spriteArray[source].picnum = (int16_t)COMMANDER;
    g_randomSeed = 3;
    Actor_SpillGuts(source, (int16_t)JIBS6, 1);
    EXPECT_EQ(-1024 - 2048 - 6144, spriteArray[pieces()[0]].z);
    // Below the floor the base height is the floor's.
    SetUp();
    // The floor is at 0, so a source at 4000 counts as 0 and the guts start at -2048. SetUp also
    // made the source BLOOD again, which removes the commander's 6144.
    spriteArray[source].z = 4000;
    Actor_SpillGuts(source, (int16_t)JIBS6, 1);
    EXPECT_EQ(-2048, spriteArray[pieces()[0]].z);
    EXPECT_GE(spriteArray[pieces()[0]].velx, 256);
}

// SetUp must rebuild an identical world both times, since the hash covers whatever is left over as
// well as the pieces themselves.
TEST_F(DebrisTest, SameBurstsFromTheSameSeedGiveTheSameWorld)
{
    uint64_t hashes[2];
    for (uint64_t &h : hashes)
    {
        SetUp();
        g_randomSeed = 4242;
        Spawn_GlassShards(source, -1, 5);
        Spawn_ColoredGlassShards(source, sectorArray[0].firstwall, 4);
        Spawn_LotsOfGlass(source, 6);
        Spawn_FlutteringPieces(source, (int16_t)PAPER, 3);
        Actor_ScatterGuts(source, (int16_t)JIBS6, 7);
        Actor_SpillGuts(source, (int16_t)JIBS6, 2);
        h = worldHash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

} // namespace
