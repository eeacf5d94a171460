// Geometry primitives: angles, roots, rotation, nearest points and intersections, with the exact values.
#include "geometry.h"

#include "divide.h"
#include "tables.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Pins the engine's integer geometry routines to exact results, among them their rounding, their
// clamping and their behaviour near the int32 limits. The Geometry tests need only the lookup and
// division tables, which the shared suite setup builds before the first test. The GeometryWorld
// tests also lay out one box sector per test and then address its walls by index through
// wallArray. Angles run 2048 to the full turn, so 512 is a quarter, counted from +x towards +y.
struct Geometry : ::testing::Test
{
    // Runs once per suite, and GeometryWorld inherits it, so the tables are built again for that
    // suite.
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }
};

TEST_F(Geometry, VectorAngle)
{
    struct Case
    {
        // Worked row: (3, 4) points at 53.13 degrees, and 53.13 * 2048 / 360 = 302.2, hence 302. A
        // zero vector has no direction and yields 0. The INT32_MIN rows matter because negating
        // that value does not fit in an int.
        int dx, dy, angle;
    } cases[] = {
        {1, 0, 0},
        {0, 1, 512},
        {-1, 0, 1024},
        {0, -1, 1536},
        {5, 5, 256},
        {-5, 5, 768},
        {-5, -5, 1280},
        {5, -5, 1792},
        {0, 0, 0},
        {3, 4, 302},
        {4, 3, 210},
        {1000, 1, 1},
        {1000, -1, 1},
        {-3, -4, 1326},
        {INT32_MIN, INT32_MIN, 1280},
        {INT32_MIN, 0, 1024},
    };
    for (const Case &c : cases)
        EXPECT_EQ(geomVectorAngle(c.dx, c.dy), c.angle) << "(" << c.dx << ", " << c.dy << ")";
    // Checks only the range. Neither step ever lands on 0, so the axes are left to the table
    // above.
    for (int dx = -40; dx <= 40; dx += 7)
        for (int dy = -40; dy <= 40; dy += 3)
        {
            int a = geomVectorAngle(dx, dy);
            EXPECT_GE(a, 0);
            EXPECT_LT(a, 2048) << "(" << dx << ", " << dy << ")";
        }
}

TEST_F(Geometry, SquareRootByTable)
{
    struct Case
    {
        // The roots are rounded down: 4095 gives 63 although its root is 63.99. At the top of the
        // range the table is coarser: the true root of 0xffffffff is 65535, the expected one
        // 65530.
        uint32_t v;
        int root;
    } cases[] = {
        {0, 0}, {3, 1}, {4095, 63}, {65536, 256}, {(1u << 24) - 1, 4095}, {1u << 24, 4096}, {0xffffffffu, 65530},
    };
    for (const Case &c : cases)
        EXPECT_EQ(geomSqrt(c.v), c.root) << c.v;
    // ASSERT stops at the first wrong root instead of reporting thousands.
    for (uint32_t v = 0; v < 4096; v++)
        ASSERT_EQ(geomSqrt(v), (int)std::sqrt((double)v)) << "exact below 4096: " << v;
    for (uint32_t v = 4096; v < (1u << 26); v += 997)
        ASSERT_LE(std::abs(geomSqrt(v) - (int)std::sqrt((double)v)), 1) << "within one of the root up to 2^26: " << v;
}

TEST_F(Geometry, RotatePoint)
{
    int32_t out[2];
    // The offset from the centre is (100, 0); a quarter turn makes it (0, 100), and -50 + 100 =
    // 50.
    geomRotatePoint(1000, -50, 1100, -50, 512, out);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 50);
    geomRotatePoint(7, 8, 123, -456, 0, out);
    EXPECT_EQ(out[0], 123);
    EXPECT_EQ(out[1], -456);
    geomRotatePoint(0, 0, 100, 0, 1024 + 2048, out);
    EXPECT_EQ(out[0], -100) << "the angle is taken modulo 2048";
    EXPECT_EQ(out[1], 0);
}

struct GeometryWorld : Geometry
{
    WorldBuilder b;
    void SetUp() override
    {
        b.sector(WorldBuilder::box(0, 0, 1024, 1024)); // walls 0..3
    }
};

TEST_F(GeometryWorld, NearestPointOfAWall)
{
    struct Case
    {
        // Wall 0 runs along y = 0 from x = 0 to x = 1024. Points whose projection falls outside
        // that span are clamped to the nearer end.
        int x, y, wx, wy;
    } cases[] = {
        {-100, -50, 0, 0},   // behind the start
        {2000, 30, 1024, 0}, // beyond the end
        {512, 300, 512, 0},  // above the middle
        {256, -77, 256, 0},
    };
    for (const Case &c : cases)
    {
        int32_t p[2];
        wallNearestPoint(c.x, c.y, 0, p);
        EXPECT_EQ(p[0], c.wx) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.wy) << c.x << "," << c.y;
    }
    int32_t p[2];
    // The distance is the sum of both axes, not the straight line: the nearest point is (1024, 0),
    // so 2000 - 1024 = 976 plus 30.
    EXPECT_EQ(wallNearestPointDistance(2000, 30, 0, p), 976 + 30);
    EXPECT_EQ(wallPointDistance(512, 300, 0), 300);
}

// Walls far out in the int32 range: the projection must not overflow (damaged maps reach there).
TEST_F(GeometryWorld, NearestPointFarOut)
{
    // The wall now spans 2^31 on each axis, one more than an int32 holds, and its squared length
    // of 2^63 is past int64 as well.
    wallArray[0].x = -(1 << 30);
    wallArray[0].y = -(1 << 30);
    wallArray[wallArray[0].nextpoint].x = 1 << 30;
    wallArray[wallArray[0].nextpoint].y = 1 << 30;
    int32_t p[2];
    // This point lies off the middle of the diagonal, so its projection is the origin.
    wallNearestPoint(1 << 30, -(1 << 30), 0, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    wallNearestPoint(INT32_MAX, INT32_MAX, 0, p);
    EXPECT_EQ(p[0], 1 << 30);
    EXPECT_EQ(p[1], 1 << 30);
}

TEST_F(GeometryWorld, PreviousWallOfALoop)
{
    EXPECT_EQ(wallPreviousInLoop(0), 3);
    EXPECT_EQ(wallPreviousInLoop(2), 1);
    b.sector(WorldBuilder::box(2000, 0, 3000, 1000)); // walls 4..7
    // The search has to stay in the second loop: the wall before 4 is 7, not 3.
    EXPECT_EQ(wallPreviousInLoop(4), 7);
}

TEST_F(GeometryWorld, FacingSide)
{
    EXPECT_EQ(wallFacesPoint(500, 500, 0), 1) << "inside the box is the front of its walls";
    EXPECT_EQ(wallFacesPoint(500, -500, 0), 0);
}

TEST_F(Geometry, RayAgainstSegment)
{
    int32_t x, y, z;
    // A ray along +x against a vertical wall from (100, -100) to (100, 100).
    EXPECT_EQ(geomRayHitsSegment(0, 0, 0, 10, 0, 5, 100, -100, 100, 100, &x, &y, &z), 32768);
    // The wall is hit halfway, 32768 in 16.16 fixed point. The ray needs ten steps of 10 to reach
    // x = 100, and z rises by 5 in each, which gives 50.
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 50);
    // Through the wall's start point: a hit at 0; through its end point: a miss.
    EXPECT_EQ(geomRayHitsSegment(0, -100, 0, 10, 0, 0, 100, -100, 100, 100, &x, &y, &z), 0);
    EXPECT_EQ(geomRayHitsSegment(0, 100, 0, 10, 0, 0, 100, -100, 100, 100, &x, &y, &z), -1);
    EXPECT_EQ(geomRayHitsSegment(0, 0, 0, -10, 0, 0, 100, -100, 100, 100, &x, &y, &z), -1) << "behind the ray";
    EXPECT_EQ(geomRayHitsSegment(0, 0, 0, 0, 10, 0, 100, -100, 100, 100, &x, &y, &z), -1) << "parallel";
}

TEST_F(Geometry, RayProductsBeyond32Bits)
{
    int32_t x = 0, y = 0, z = 0;
    // The wall is 200000 long, so one product is 100000 * 200000 = 2 * 10^10. Cut to 32 bits, -2 *
    // 10^10 reads as 1474836480 while -10^10 reads as -1410065408, so the signs no longer agree.
    int32_t r = geomRayHitsSegment(0, 0, 0, 100000, 0, 0, 50000, -100000, 50000, 100000, &x, &y, &z);
#if THORNVEL_GL
    EXPECT_EQ(r, 32768) << "thornvel-gl computes the terms in 64 bits";
    EXPECT_EQ(x, 50000);
    EXPECT_EQ(y, 0);
#else
    EXPECT_EQ(r, -1) << "thornvel's 32-bit terms wrap: bot becomes positive while topt is negative";
#endif
}

TEST_F(Geometry, SegmentAgainstSegment)
{
    int32_t x, y, z;
    EXPECT_EQ(geomLineHitsSegment(0, 0, 0, 200, 0, 400, 100, -100, 100, 100, &x, &y, &z), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    // Halfway along the line, z is halfway from 0 to 400.
    EXPECT_EQ(z, 200);
    EXPECT_EQ(geomLineHitsSegment(0, 0, 0, 50, 0, 0, 100, -100, 100, 100, &x, &y, &z), 0) << "ends short of the wall";
    EXPECT_EQ(geomLineHitsSegment(0, 0, 0, 200, 0, 0, 100, 10, 100, 100, &x, &y, &z), 0) << "passes beside the wall";
    EXPECT_EQ(geomLineHitsSegment(0, 0, 0, 0, 200, 0, 100, -100, 100, 100, &x, &y, &z), 0) << "parallel";
    // Starting exactly on the wall (topt = 0): counted only when bot is positive.
    EXPECT_EQ(geomLineHitsSegment(100, 0, 0, 200, 0, 0, 100, -100, 100, 100, &x, &y, &z), 1) << "bot > 0";
    EXPECT_EQ(geomLineHitsSegment(100, 0, 0, 200, 0, 0, 100, 100, 100, -100, &x, &y, &z), 0) << "bot < 0";
}

} // namespace
