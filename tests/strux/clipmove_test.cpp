// Sliding movement: stopping at walls and sprites, sliding, corners, pass limits, full tables and the end sector.
#include "collision_fixture.h"

#include "capture.h"

namespace
{

struct SlideMove : CollisionTest
{
    int room = -1;
    void SetUp() override
    {
        CollisionTest::SetUp();
        room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    }
    int32_t move(WorldPosition &p, int16_t &s, int32_t dx, int32_t dy, int32_t walldist = 128,
                 uint32_t cliptype = CLIP_WALLS)
    {
        return clipSlideMove(&p, &s, dx * 16384, dy * 16384, walldist, 4 << 8, 4 << 8, cliptype);
    }
};

TEST_F(SlideMove, ZeroVectorTouchesNothingEvenInsideAWall)
{
    WorldPosition p = {1020, 512, -1024};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipSlideMove(&p, &s, 0, 0, 128, 256, 256, CLIP_WALLS), 0);
    EXPECT_EQ(p.x, 1020);
    EXPECT_EQ(p.y, 512);
    EXPECT_EQ(s, room);
    // Less than one unit of displacement is a move that goes nowhere.
    EXPECT_EQ(clipSlideMove(&p, &s, 100, 0, 128, 256, 256, CLIP_WALLS), 0);
    EXPECT_EQ(p.x, 1020);
}

TEST_F(SlideMove, StopsWalldistInFrontOfAOneSidedWall)
{
    WorldPosition p = {512, 512, -1024};
    int16_t s = (int16_t)room;
    EXPECT_EQ(move(p, s, 2000, 0), 0x8000 + 1) << "the east wall is wall 1";
    EXPECT_EQ(p.x, 895) << "one unit in front of the line moved walldist off the wall";
    EXPECT_EQ(p.y, 512);
    EXPECT_EQ(s, room);
}

TEST_F(SlideMove, SlidesAlongAWall)
{
    WorldPosition p = {512, 512, -1024};
    int16_t s = (int16_t)room;
    EXPECT_EQ(move(p, s, 600, 200), 0x8000 + 1);
    EXPECT_EQ(p.x, 895);
    EXPECT_GT(p.y, 512 + 100) << "the part of the move along the wall is kept";
    EXPECT_LE(p.y, 712);

    // With one pass the mover stops where it met the wall.
    WorldPosition q = {512, 512, -1024};
    s = (int16_t)room;
    EXPECT_EQ(clipSlideMoveOptioned(&q, &s, 600 * 16384, 200 * 16384, 128, 1024, 1024, CLIP_WALLS, 1), 0x8000 + 1);
    EXPECT_LT(q.y, p.y);
    EXPECT_LE(q.x, 895);
    EXPECT_EQ(clipBounceCount, 3) << "the pass count is restored";
}

TEST_F(SlideMove, CornerKeepsTheMoverInside)
{
    WorldPosition p = {512, 512, -1024};
    int16_t s = (int16_t)room;
    int32_t r = move(p, s, 3000, -3000);
    EXPECT_TRUE(r == 0x8000 + 0 || r == 0x8000 + 1) << r;
    EXPECT_LE(p.x, 895);
    EXPECT_GE(p.y, 129);
    EXPECT_EQ(s, room);
}

TEST_F(SlideMove, StepsAndOpeningsThroughPortals)
{
    // East of the room a second sector whose floor and ceiling decide whether the mover passes.
    int east = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    struct Case
    {
        int32_t floor, ceiling;
        bool passes;
    } cases[] = {
        {-256, -8192, true},     // a step of 256 is climbed
        {-257, -8192, false},    // one more is a wall
        {0, -8192 + 256, true},  // a ceiling 256 lower is no obstacle
        {0, -1024 + 200, false}, // a ceiling below the head blocks
    };
    for (const Case &c : cases)
    {
        sectorArray[east].floorz = c.floor;
        sectorArray[east].ceilingz = c.ceiling;
        WorldPosition p = {512, 512, -1024};
        int16_t s = (int16_t)room;
        int32_t r = move(p, s, 1000, 0);
        if (c.passes)
        {
            EXPECT_EQ(r, 0) << "floor " << c.floor << " ceiling " << c.ceiling;
            EXPECT_EQ(p.x, 1512);
            EXPECT_EQ(s, east);
        }
        else
        {
            EXPECT_EQ(r, 0x8000 + 1) << "floor " << c.floor << " ceiling " << c.ceiling;
            EXPECT_EQ(p.x, 895);
        }
    }
}

TEST_F(SlideMove, WallMaskMakesATwoSidedWallBlock)
{
    int east = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    wallArray[1].cstat = 1;
    WorldPosition p = {512, 512, -1024};
    int16_t s = (int16_t)room;
    EXPECT_EQ(move(p, s, 1000, 0, 128, CLIP_WALLS), 0x8000 + 1);
    p = {512, 512, -1024};
    EXPECT_EQ(move(p, s, 1000, 0, 128, 0x40), 0) << "bit 0 is not in this mask";
    EXPECT_EQ(s, east);
}

TEST_F(SlideMove, BlockingSprites)
{
    defineTile(1);
    int face = addSprite(room, 700, 512, 0, 1, 1, 16);
    WorldPosition p = {300, 512, -1024};
    int16_t s = (int16_t)room;
    EXPECT_EQ(move(p, s, 600, 0, 64, CLIP_WALLS_SPRITES), 0xC000 + face);
    EXPECT_EQ(p.x, 700 - 64 - 4 * 16 - 1);
    p = {300, 512, -1024};
    EXPECT_EQ(move(p, s, 500, 0, 64, CLIP_WALLS), 0) << "no sprite mask: sprites never block";
    EXPECT_EQ(p.x, 800);

    // A sprite above the mover's head does not block.
    spriteArray[face].z = -8000;
    p = {300, 512, -1024};
    EXPECT_EQ(move(p, s, 300, 0, 64, CLIP_WALLS_SPRITES), 0);
    EXPECT_EQ(p.x, 600);
}

TEST_F(SlideMove, WallSpriteBlocksFromBothSidesUnlessOneSided)
{
    defineTile(1, 16, 64);
    // Angle 0: the picture spans y (256 units at xsize 64) and faces +x.
    int wall = addSprite(room, 600, 512, 0, 1 | SPRITE_ALIGN_WALL, 1, 0, 0);
    struct Case
    {
        int32_t from, dx;
        bool oneSided, blocks;
    } cases[] = {
        {300, 600, false, true},  // from its back
        {900, -600, false, true}, // from its front
        {300, 600, true, false},  // a one-sided sprite lets the mover through from behind
        {900, -600, true, true},
    };
    for (const Case &c : cases)
    {
        spriteArray[wall].cstat = (uint16_t)(1 | SPRITE_ALIGN_WALL | (c.oneSided ? 0x40 : 0));
        WorldPosition p = {c.from, 512, -1024};
        int16_t s = (int16_t)room;
        int32_t r = move(p, s, c.dx, 0, 32, CLIP_WALLS_SPRITES);
        EXPECT_EQ(r == 0xC000 + wall, c.blocks) << "from " << c.from << (c.oneSided ? " one-sided" : "");
        if (c.blocks)
        {
            EXPECT_EQ(p.x < 600, c.from < 600) << "stops on its own side";
        }
    }
}

TEST_F(SlideMove, FullLineTableDropsLinesAndSaysSo)
{
    // A sector whose east side is cut into 512 walls: each blocking wall adds five lines.
    WorldBuilder::Loop pts = {{0, 0}};
    for (int i = 0; i <= 512; i++)
        pts.push_back({1024, i * 2});
    pts.push_back({0, 1024});
    b = WorldBuilder();
    int s0 = b.sector(pts, -8192, 0);
    ConsoleCapture console;
    WorldPosition p = {800, 512, -1024};
    int16_t s = (int16_t)s0;
    move(p, s, 100, 0);
    EXPECT_EQ(clipLineCount, CLIP_MAX_LINES);
    std::string text = console.take();
#if THORNVEL_GL
    EXPECT_EQ(text, "!!clipnum\n") << "printed once per move";
#else
    EXPECT_EQ(clipOverflowFlags, 2);
    EXPECT_EQ(text, "clipnum >= MAXCLIPNUM!\n");
#endif
}

TEST_F(SlideMove, EndSectorOutsideTheListTakesTheSpanHoldingZ)
{
    // Two sectors over the same ground, one above the other, that the start sector does not reach.
    int upper = b.sector(WorldBuilder::box(2000, 0, 3000, 1024), -8192, 0);
    int lower = b.sector(WorldBuilder::box(2000, 0, 3000, 1024), 0, 8192);
    struct Case
    {
        int32_t z;
        int expected;
    } cases[] = {{4096, lower}, {-4096, upper}, {-9000, upper}, {9000, lower}};
    for (const Case &c : cases)
    {
        // The mover stands outside its sector, behind its east wall, so nothing stops the move.
        WorldPosition p = {1900, 500, c.z};
        int16_t s = (int16_t)room;
        EXPECT_EQ(move(p, s, 200, 0), 0);
        EXPECT_EQ(p.x, 2100);
        EXPECT_EQ(s, c.expected) << "z " << c.z;
    }
    WorldPosition p = {1900, 500, 0};
    int16_t s = (int16_t)room;
    move(p, s, -200, 2000);
    EXPECT_EQ(s, -1) << "outside every sector";
}

TEST_F(SlideMove, NegativeSectorChangesNothing)
{
    WorldPosition p = {512, 512, 0};
    int16_t s = -1;
    EXPECT_EQ(move(p, s, 100, 0), 0);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(s, -1);
}

TEST(ClipGeometry, BoxTouchesSegment)
{
    struct Case
    {
        int32_t cx, cy, x1, y1, x2, y2, r, expected;
    } cases[] = {
        {0, 0, 100, 10, -100, 10, 20, 1}, // crosses the square, centre in front (the -y side)
        {0, 0, -100, 10, 100, 10, 20, 2}, // the same wall the other way: centre behind
        {0, 0, -100, 30, 100, 30, 20, 0}, // passes below the square
        {0, 0, 30, -100, 30, 100, 20, 0}, // passes right of it
        {0, 0, 15, 30, 30, 15, 20, 0},    // cuts past the corner
        {0, 0, 30, 10, 10, 30, 20, 0},    // meets only the corner, which the square leaves out
        {0, 0, 30, 5, 5, 30, 20, 1},      // cuts the corner, centre in front
        {0, 0, 5, 30, 30, 5, 20, 2},      // the same from behind
    };
    for (const Case &c : cases)
        EXPECT_EQ(clipBoxTouchesSegment(c.cx, c.cy, c.x1, c.y1, c.x2, c.y2, c.r), c.expected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

TEST(ClipGeometry, PointInQuad)
{
    EXPECT_EQ(clipPointInQuad(-10, -10, 10, -10, 10, 10, -10, 10), 1);
    EXPECT_EQ(clipPointInQuad(5, -10, 10, -10, 10, 10, 5, 10), 0);
    EXPECT_EQ(clipPointInQuad(-10, 0, 0, -10, 10, 0, 0, 10), 1) << "turned by 45 degrees";
}

// The floor step between two sectors at a point: parallax, the height over the floor, the 256 step.
TEST_F(SlideMove, FloorStepCheck)
{
    int low = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 2048);
    const struct
    {
        int16_t floorFlags;
        int32_t floorA, floorB, distance, z;
        bool expected;
    } cases[] = {
        // clang-format off
        {0, 0, -1024, 256, -1000, true},  // B higher by more than 256, z near B's floor
        {0, 0, -256, 256, -500, false},   // exactly 256 higher is no step
        {0, 0, -257, 256, -500, true},
        {0, 0, -1024, 256, -1279, true},  // z = B's floor - distance + 1
        {0, 0, -1024, 256, -1280, false}, // one above that
        {1, 0, -1024, 256, -1000, false}, // a parallax floor
        {0, 0, 1024, 256, 1000, false},   // B lower
        // clang-format on
    };
    for (const auto &c : cases)
    {
        sectorArray[room].floorz = c.floorA;
        sectorArray[low].floorz = c.floorB;
        sectorArray[low].floorflags = (uint16_t)c.floorFlags;
        EXPECT_EQ(clipFloorStepCheck((int16_t)room, (int16_t)low, c.distance, c.z, 1024, 512), c.expected)
            << "A " << c.floorA << " B " << c.floorB << " z " << c.z << " flags " << c.floorFlags;
    }
}

} // namespace
