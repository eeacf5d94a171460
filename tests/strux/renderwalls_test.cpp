// Wall projection and clipping, the wall-front test, edge rows, wall texture columns and the wall column scan.
#include "renderwalls.h"

#include "hooks.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace renderfixture;

// The view shared by the wall tests: a 320 x 200 frame with the eye at the origin, angle 0 and the
// horizon on the middle row. WallScan and MaskedColumns derive from it and change only what their
// column loops need.
struct Walls : ::testing::Test
{
    RenderWorld world;
    void SetUp() override
    {
        r_usenewaspect = 1;
        // Runs before the clip limits are set, because they read viewWindow.screenScale and
        // setFrame is what sets up the view window.
        world.setFrame(320, 200);
        renderView.horizon = 100;
        // The clip limits are distances from the horizon, scaled by screenScale. With the horizon
        // on row 100, -100 and 100 span rows 0 to 200.
        renderView.clipTop = -100 * viewWindow.screenScale;
        renderView.clipBottom = 100 * viewWindow.screenScale;
        renderView.x = renderView.y = renderView.z = 0;
        renderSetViewAngle(0);
        renderStackActive = 0;
    }

    // Segment 0 with the given columns, depths and view-space end points.
    void segment(int32_t x1, int32_t d1, int32_t x2, int32_t d2, int32_t vx1 = 0, int32_t vy1 = 0, int32_t vx2 = 0,
                 int32_t vy2 = 0)
    {
        // The plane-row tests need only columns and depths, so the view-space end points default
        // to 0. The texture-column tests must pass them, because texture positions come from those
        // points.
        wallSegments.x1[0] = x1;
        wallSegments.x2[0] = x2;
        wallSegments.depth1[0] = d1;
        wallSegments.depth2[0] = d2;
        wallSegments.viewX1[0] = vx1;
        wallSegments.viewY1[0] = vy1;
        wallSegments.viewX2[0] = vx2;
        wallSegments.viewY2[0] = vy2;
    }
};

// The view wedge is bounded by x = -y and x = y. The wall (-1000, 500) to (0, 1000) meets the left
// edge a third of the way along, at depth 666.67, expected as 666; the mirrored crossing on the
// right is expected as 667. A point straight ahead ends a wall on column 160 but starts one on
// column 161, so two walls sharing a corner do not both claim a column. The edge-on case follows
// from this: both its ends project to 16 columns right of the centre, which leaves the start one
// past the end.
TEST_F(Walls, ProjectionClipsToTheWedgeAndTheNearLimit)
{
    struct Case
    {
        int32_t p1[2], p2[2];
        int32_t result, sx1, sy1, sx2, sy2;
        const char *what;
    } cases[] = {
        {{-100, -500}, {100, -500}, 0, 0, 0, 0, 0, "behind the viewer"},
        {{-1000, 500}, {-800, 500}, 0, 0, 0, 0, 0, "outside the left edge"},
        {{800, 500}, {1000, 500}, 0, 0, 0, 0, 0, "outside the right edge"},
        {{-1000, 500}, {0, 1000}, 1, 0, 666, 160, 1000, "crosses the left edge: depth of the crossing"},
        {{0, 1000}, {1000, 500}, 1, 161, 1000, 319, 667, "crosses the right edge"},
        {{-100, 200}, {100, 200}, 0, 0, 0, 0, 0, "nearer than depth 256"},
        {{-500, 500}, {500, 1000}, 1, 0, 500, 240, 1000, "start on the left edge is inside"},
        {{0, 0}, {100, 1000}, 0, 0, 0, 0, 0, "a start at the eye"},
        {{100, 1000}, {101, 1010}, 0, 0, 0, 0, 0, "edge-on: first column past the last"},
        {{-400, 400}, {400, 400}, 1, 0, 400, 319, 400, "exactly the wedge"},
    };
    for (const Case &c : cases)
    {
        // No case expects -7 as a column or depth, so a rejected wall that still wrote its outputs
        // would show up.
        int32_t out[4] = {-7, -7, -7, -7};
        int32_t r = renderProjectWall(c.p1, c.p2, &out[0], &out[1], &out[2], &out[3]);
        EXPECT_EQ(r, c.result) << c.what;
        if (c.result)
        {
            EXPECT_EQ(out[0], c.sx1) << c.what;
            EXPECT_EQ(out[1], c.sy1) << c.what;
            EXPECT_EQ(out[2], c.sx2) << c.what;
            EXPECT_EQ(out[3], c.sy2) << c.what;
        }
        else
        {
            EXPECT_EQ(out[0], -7) << c.what << ": nothing written";
        }
    }
}

// The results are 1 when the second segment is nearer, 0 when the first is, -1 when they share a
// line and -2 when they cross. The eye is at the origin, so a smaller y means nearer here.
TEST_F(Walls, WallInFrontOrdersParallelLinedAndCrossingWalls)
{
    WorldBuilder b;
    auto wallPair = [](int w, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        // Two records that point at each other form the shortest closed loop, which gives wall w
        // both its end points. The second record is only the way back.
        wallArray[w] = Wall{};
        wallArray[w + 1] = Wall{};
        wallArray[w].x = x1;
        wallArray[w].y = y1;
        wallArray[w].nextpoint = (int16_t)(w + 1);
        wallArray[w + 1].x = x2;
        wallArray[w + 1].y = y2;
        wallArray[w + 1].nextpoint = (int16_t)w;
    };
    wallPair(0, -100, 1000, 100, 1000); // near
    wallPair(2, -100, 2000, 100, 2000); // far
    wallPair(4, 200, 1000, 300, 1000);  // on the near wall's line
    // Walls 6 and 8 both pass through (0, 1000), so neither lies wholly on one side of the other.
    wallPair(6, -100, 1500, 100, 500);  // crosses wall 8
    wallPair(8, -100, 500, 100, 1500);
    wallCount = 10;
    // Each pair takes two wall records, so segment s stands for wall 2s. The cases below hold
    // segment numbers: {3, 4} compares walls 6 and 8.
    for (int s = 0; s < 5; s++)
        wallSegments.wall[s] = (int16_t)(s * 2);
    struct Case
    {
        int a, b, result;
        const char *what;
    } cases[] = {
        {1, 0, 1, "(far, near): the second is nearer"},
        {0, 1, 0, "(near, far): the first is nearer"},
        {0, 2, -1, "on one line"},
        {3, 4, -2, "crossing"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(renderWallInFront(c.a, c.b), c.result) << c.what;
}

// The returned mask tells which ends of the wall line leave the view: 3 is both ends above the
// top, 12 both below the bottom, and 4 only the left end below. Rows are clamped to 0..200, where
// 200 is one past the last row.
TEST_F(Walls, FlatPlaneRowsAboveBelowAndAcrossTheView)
{
    int16_t rows[320];
    // A wall across the view at depth 262144 (1024 units): a floor 8192 below the eye is 80 rows down.
    segment(0, 262144, 319, 262144);
    int32_t b = renderWallPlaneRowsFlat(rows, 0, 8192);
    EXPECT_EQ(b, 0);
    // The product needs 64 bits: 8192 * 128 is already 2^20 before widthScale is applied. A
    // widthScale of 81920 gives an offset of exactly 80 rows, hence row 180; 81664 gives 79.75,
    // which is cut to row 179.
    int32_t row = (int32_t)(((100 << 16) + (((int64_t)8192 * 128 * viewWindow.widthScale / 262144) << 4)) >> 16);
    EXPECT_EQ(row, THORNVEL_GL ? 179 : 180) << "thornvel-gl's y/x aspect is 81664";
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(rows[x], row) << "column " << x;

    b = renderWallPlaneRowsFlat(rows, 0, 8192 * 16);
    EXPECT_EQ(b, 12) << "below the bottom at both ends";
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(rows[x], 200);
    b = renderWallPlaneRowsFlat(rows, 0, -8192 * 16);
    EXPECT_EQ(b, 3) << "above the top at both ends";
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(rows[x], 0);

    // Near at the left, far at the right: the floor leaves the bottom edge between the ends.
    segment(0, 65536, 319, 524288);
    // At the left end the floor lies about 320 rows below the horizon, far outside the view. At
    // the right end the depth is eight times larger, so it lies 40 rows below, on row 140. The
    // line between them is straight on the screen and enters the view near column 250.
    b = renderWallPlaneRowsFlat(rows, 0, 8192);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(rows[0], 200);
    EXPECT_NEAR(rows[319], 140, 1);
    int firstInside = -1;
    for (int x = 0; x < 320; x++)
    {
        ASSERT_GE(rows[x], 0);
        ASSERT_LE(rows[x], 200);
        if (x > 0)
        {
            ASSERT_LE(rows[x], rows[x - 1]) << "the floor line rises towards the far end";
        }
        if (rows[x] < 200 && firstInside < 0)
            firstInside = x;
    }
    EXPECT_GT(firstInside, 0) << "the columns before the crossing are filled with the bottom row";
}

// A slope turns about the sector's first wall, so along that wall the plane keeps the sector's own
// height. The sloped rows must therefore equal flat rows at -8192, and the returned masks must
// agree as well.
TEST_F(Walls, SlopedCeilingAlongTheFirstWallIsFlat)
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-1024, -1024, 1024, 1024), -8192, 8192);
    sectorArray[s].ceilingflags = SECTOR_SLOPED;
    sectorArray[s].ceilingslope = 4096;
    int16_t sloped[320], flat[320];
    segment(0, 262144, 319, 262144);
    wallSegments.wall[0] = (int16_t)sectorArray[s].firstwall;
    int32_t a = renderWallPlaneRows(sloped, 0, (int16_t)s, 0);
    int32_t c = renderWallPlaneRowsFlat(flat, 0, -8192);
    EXPECT_EQ(a, c);
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(sloped[x], flat[x]);

    // Along another wall the slope moves the rows.
    wallSegments.wall[0] = (int16_t)(sectorArray[s].firstwall + 2);
    // Two walls on in a four-sided box is the side opposite the hinge, 2048 units away. The
    // segment's columns and depths are unchanged, so a difference in rows can come only from the
    // slope.
    renderWallPlaneRows(sloped, 0, (int16_t)s, 0);
    bool differs = false;
    for (int x = 0; x < 320; x++)
        differs |= sloped[x] != flat[x];
    EXPECT_TRUE(differs);
}

// The exact per-column texture column and depth scale of a wall segment.
void exactColumn(int32_t x, int32_t first, int32_t x1v, int32_t y1v, int32_t x2v, int32_t y2v, int32_t R, int32_t *u,
                 int32_t *s)
{
    // Intersects the view ray of column x with the wall. top / bottom is 64 times the fraction f
    // of the wall's length, so l is 262144 * f and the texture column is f * R. For a wall from
    // (-262144, 262144) to (262144, 262144) at t = 0, top is -10485760 and bottom -327680; the
    // ratio 32 makes l 131072, half the wall, and with R = 64 the texture column is 32.
    const ViewWindow &vw = viewWindow;
    int64_t t = x - vw.halfWidth;
    (void)first;
    int64_t top = ((int64_t)x1v * vw.width >> 5) * 4 + (int64_t)(-(y1v >> 2)) * t;
    int64_t bottom = (((int64_t)(x1v - x2v) * vw.width) >> 11) * 4 + (int64_t)((y2v - y1v) >> 8) * t;
    double l = (double)top * 4096.0 / (double)bottom;
    *u = (int32_t)std::floor(l * R / 262144.0);
    // The scale is the depth at the hit point times screenScale, shifted down by 19. sStep keeps
    // three more bits than sBase, and dividing by 2097152 (2^21) removes them along with the 2^18
    // contained in l.
    int32_t sBase = (int32_t)(((int64_t)y1v * vw.screenScale) >> 19);
    int32_t sStep = (int32_t)(((int64_t)(y2v - y1v) * vw.screenScale) >> 16);
    *s = (int32_t)std::floor(l * sStep / 2097152.0) + sBase;
}

// Each wall goes through the real projection first, so the columns tested are those a drawn wall
// would have. The anchor columns are compared with exactColumn, the others with their neighbouring
// anchors, and the whole range is then repeated with the x-flip.
TEST_F(Walls, WallColumnsFollowTheExactFormulaEveryColumn)
{
    struct Case
    {
        int32_t vx1, vy1, vx2, vy2;
        uint8_t xtexscale;
    } cases[] = {
        {-262144, 262144, 262144, 262144, 8},  // square to the view
        {-200000, 150000, 300000, 600000, 16}, // receding to the right
        {-50000, 900000, 90000, 100000, 4},    // approaching
    };
    for (const Case &c : cases)
    {
        int32_t p1[2] = {c.vx1, c.vy1}, p2[2] = {c.vx2, c.vy2};
        int32_t x1, d1, x2, d2;
        ASSERT_EQ(renderProjectWall(p1, p2, &x1, &d1, &x2, &d2), 1);
        segment(x1, d1, x2, d2, c.vx1, c.vy1, c.vx2, c.vy2);
        uint16_t cstat = 0;
        renderComputeWallColumns(0, &cstat, c.xtexscale);
        // R is the number of texture columns across the whole wall: an xtexscale of 8 gives 64.
        int32_t R = c.xtexscale << 3;
        // Every fourth column from the first is computed exactly; the columns between lie between those.
        for (int32_t x = x1; x <= x2; x++)
        {
            if ((x - x1) % 4 != 0 && x != x2)
                continue;
            int32_t u, s;
            exactColumn(x, x1, c.vx1, c.vy1, c.vx2, c.vy2, R, &u, &s);
            // Rounding can put the ray of an end column slightly off the wall. Only the first
            // column is raised to 0 and only the last lowered to R - 1, so the reference clamps in
            // those two places alone.
            if (x == x1 && u < 0)
                u = 0;
            if (x == x2 && u >= R)
                u = R - 1;
            ASSERT_NEAR(columnTexU[x], u, 1) << "column " << x;
            // The tolerance grows with the value, because the relative error matters for large
            // scales: a scale of 163840 may differ by 12.
            ASSERT_NEAR(columnScale[x], s, 2 + std::abs(s) / 16384) << "column " << x;
        }
        for (int32_t x = x1 + 1; x + 1 <= x2; x++)
        {
            if ((x - x1) % 4 == 0)
                continue;
            // a and b are the anchors around x. With x1 = 0, column 6 lies between 4 and 8; near
            // the right end b becomes x2, which is an anchor even when it is not a multiple of
            // four from x1.
            int32_t a = x1 + (x - x1) / 4 * 4, b = a + 4 <= x2 ? a + 4 : x2;
            int32_t lo = std::min(columnScale[a], columnScale[b]), hi = std::max(columnScale[a], columnScale[b]);
            ASSERT_GE(columnScale[x], lo - 1) << "column " << x;
            ASSERT_LE(columnScale[x], hi + 1) << "column " << x;
            int32_t ulo = std::min(columnTexU[a], columnTexU[b]), uhi = std::max(columnTexU[a], columnTexU[b]);
            ASSERT_GE(columnTexU[x], ulo - 1) << "column " << x;
            ASSERT_LE(columnTexU[x], uhi + 1) << "column " << x;
        }
        EXPECT_GE(columnTexU[x1], 0);
        EXPECT_LT(columnTexU[x2], R);

        // The second call overwrites columnTexU, so the unflipped columns are kept here. The flip
        // mirrors within 0..R - 1: with R = 64, column 0 becomes 63.
        int32_t plain[320];
        for (int32_t x = x1; x <= x2; x++)
            plain[x] = columnTexU[x];
        cstat = 0x8;
        renderComputeWallColumns(0, &cstat, c.xtexscale);
        for (int32_t x = x1; x <= x2; x++)
            ASSERT_EQ(columnTexU[x], R - 1 - plain[x]) << "x-flip, column " << x;
    }
}

TEST_F(Walls, WallColumnEdgeCases)
{
    // One column wide: only the first column is computed, and the clamps.
    segment(100, 262144, 100, 262144, -1000, 262144, 1000, 262144);
    // A value outside the valid range 0..7 shows that the single column really is written. The ray
    // of column 100 misses this narrow wall by far, giving about -389 before clamping, so the
    // clamps are what bring the result into range.
    columnTexU[100] = 12345;
    uint16_t cstat = 0;
    renderComputeWallColumns(0, &cstat, 1);
    EXPECT_GE(columnTexU[100], 0);
    EXPECT_LT(columnTexU[100], 8);

    // xtexscale 0: no end clamp.
    segment(0, 262144, 319, 262144, -262144, 262144, 262144, 262144);
    // With R = 0 the end clamp would give R - 1 = -1, a column before the texture, so it must not
    // apply.
    renderComputeWallColumns(0, &cstat, 0);
    EXPECT_EQ(columnTexU[319], 0) << "R = 0 gives column 0 everywhere";
}

// Compares renderWallScan, which draws columns in groups, with a plain column-by-column loop. The
// arrays are the scan's inputs, and reference() reads the same ones, so a test can change them
// after prepare() and both sides follow.
struct WallScan : Walls
{
    int32_t scale[320], texcol[320];
    int16_t top[320], bottom[320];

    void prepare(int16_t tile, int32_t visibility)
    {
        surfaceDraw.tile = tile;
        surfaceDraw.shade = 0;
        surfaceDraw.pal = 0;
        surfaceDraw.xPanning = 0;
        surfaceDraw.orientation = 0;
        surfaceDraw.visibility = visibility;
        Wall wall = {};
        wall.ytexscale = 8;
        renderView.z = 0;
        renderSetupWallColumns(&wall, 0, 0, 0);
        // Assigned again so that the scan uses the test's value whatever the set-up call stored.
        surfaceDraw.visibility = visibility;
        renderFrameOffset = world.frame;
        renderSpriteColumnsFlag = 0;
        for (int x = 0; x < 320; x++)
        {
            columnBounds.upper[x] = 0;
            columnBounds.lower[x] = 200;
            scale[x] = 4000;
            texcol[x] = x * 3;
            // The edges are uneven, with periods 7 and 5, so neighbouring columns start and end on
            // different rows. A group of four then has rows common to all its columns plus ragged
            // ends above and below.
            top[x] = (int16_t)(40 + x % 7);
            bottom[x] = (int16_t)(160 - x % 5);
        }
    }

    // Column x drawn alone through the single-column loop with its own shade row.
    void reference(uint8_t *frame, int32_t x, const uint8_t *shade)
    {
        // The lower bounds are exclusive, so 1 is taken off to get the last row drawn. A column
        // whose bounds leave no row is skipped.
        int32_t y1 = top[x] > columnBounds.upper[x] ? top[x] : columnBounds.upper[x];
        int32_t y2 = (bottom[x] < columnBounds.lower[x] ? bottom[x] : columnBounds.lower[x]) - 1;
        if (y2 < y1)
            return;
        int32_t w = renderTileWidth(surfaceDraw.tile), h = renderTileHeight(surfaceDraw.tile);
        uint32_t u = (uint32_t)(texcol[x] + surfaceDraw.xPanning) % (uint32_t)w;
        // Tile pixels are stored column by column, so texture column u starts at u * h.
        const uint8_t *column = renderTilePixels(surfaceDraw.tile) + u * h;
        uint32_t step = (uint32_t)scale[x] * (uint32_t)surfaceDraw.yScale;
        // Above the horizon the row difference is negative, and unsigned arithmetic wraps it
        // modulo 2^32. With the horizon on 100 and y1 = 40 the start is -59 steps plus zStart. The
        // high bits of v pick the texel row, so wrapping carries on through the repeating texture.
        uint32_t v = (uint32_t)(y1 - renderView.horizon + 1) * step + (uint32_t)surfaceDraw.zStart;
        for (int32_t y = y1; y <= y2; y++, v += step)
            frame[y * 320 + x] = shade[column[v >> surfaceDraw.shift]];
    }
};

TEST_F(WallScan, SingleGroupAndTrailingColumnsMeetWithoutGapsOrOverdraw)
{
    // The ranges are 1, 2, 5, 318 and 8 columns long and none starts on a multiple of four, so
    // full groups and leftover columns are both drawn. The brick tile has no colour 255, so a gap
    // stands out against the fill, and comparing the whole frame also catches writes outside the
    // range.
    struct Case
    {
        int32_t x1, x2;
    } cases[] = {{5, 5}, {5, 6}, {5, 9}, {1, 318}, {3, 10}};
    for (const Case &c : cases)
    {
        prepare(TILE_BRICK, 0);
        memset(world.frame, 255, 320 * 200);
        renderWallScan(c.x1, c.x2, top, bottom, scale, texcol);
        std::vector<uint8_t> expected(320 * 200, 255);
        for (int32_t x = c.x1; x <= c.x2; x++)
            reference(expected.data(), x, shadeTables[0]);
        ASSERT_EQ(memcmp(expected.data(), world.frame, expected.size()), 0) << c.x1 << ".." << c.x2;
    }
}

TEST_F(WallScan, GroupsOfFourWithoutCommonRowsDrawEachColumnAlone)
{
    prepare(TILE_BRICK, 0);
    memset(world.frame, 255, 320 * 200);
    for (int i = 0; i < 4; i++)
    {
        // The columns cover rows 10..29, 50..69, 90..109 and 130..149. The highest top, 130, is
        // below the lowest bottom, 30, so a loop over common rows has nothing to draw.
        top[8 + i] = (int16_t)(10 + 40 * i);
        bottom[8 + i] = (int16_t)(30 + 40 * i);
    }
    renderWallScan(8, 11, top, bottom, scale, texcol);
    std::vector<uint8_t> expected(320 * 200, 255);
    for (int32_t x = 8; x <= 11; x++)
        reference(expected.data(), x, shadeTables[0]);
    EXPECT_EQ(memcmp(expected.data(), world.frame, expected.size()), 0);
}

TEST_F(WallScan, MiddleColumnsOfAGroupShareTheOuterShadeRow)
{
    // The visibility puts both scales just past a shade step: 4000 * 4195 is slightly over 2^24
    // and 40000 * 4195 slightly over 10 * 2^24, matching the shade rows 1 and 10 expected below.
    prepare(TILE_BRICK, 4195);
    // Outer columns at one depth, the middle ones much nearer: their own shade would differ.
    scale[12] = scale[15] = 4000;
    scale[13] = scale[14] = 40000;
    memset(world.frame, 255, 320 * 200);
    renderWallScan(12, 15, top, bottom, scale, texcol);
    std::vector<uint8_t> expected(320 * 200, 255);
    const uint8_t *outer = shadeTables[0] + 1 * 256;
    for (int32_t x = 12; x <= 15; x++)
        reference(expected.data(), x, outer);
    EXPECT_EQ(memcmp(expected.data(), world.frame, expected.size()), 0) << "all four through the shade of column 12";

    // Alone, a middle column takes its own, darker shade.
    memset(world.frame, 255, 320 * 200);
    // A range of one column has no outer columns to take a shade from, so column 13 uses row 10.
    renderWallScan(13, 13, top, bottom, scale, texcol);
    std::vector<uint8_t> alone(320 * 200, 255);
    reference(alone.data(), 13, shadeTables[0] + 10 * 256);
    EXPECT_EQ(memcmp(alone.data(), world.frame, alone.size()), 0);
}

TEST_F(WallScan, NonPowerOfTwoWidthWrapsByModulo)
{
    // Static because setTestTile stores only the pointer, and the tile table still holds it after
    // the test ends. The three texture columns have the colours 5, 45 and 85, so a wrong wrap
    // shows at once.
    static uint8_t pixels[3 * 64];
    for (int i = 0; i < 3 * 64; i++)
        pixels[i] = (uint8_t)(i / 64 * 40 + 5);
    setTestTile(120, 3, 64, pixels);
    prepare(120, 0);
    for (int x = 0; x < 320; x++)
        texcol[x] = x;
    memset(world.frame, 255, 320 * 200);
    renderWallScan(0, 8, top, bottom, scale, texcol);
    for (int x = 0; x <= 8; x++)
        EXPECT_EQ(world.frame[100 * 320 + x], shadeTables[0][(x % 3) * 40 + 5]) << "column " << x;
}

TEST_F(WallScan, NonPowerOfTwoHeightNeverReadsPastTheTile)
{
    // A 48-row tile is read as 64 rows; the last column's extra rows continue from the tile's start.
    prepare(TILE_PANEL, 0);
    // Column 31 of the 32 x 48 tile starts at byte 1488, so its row 48 would be byte 1536, exactly
    // the size of the tile. This is the one column where the extra rows have no following column
    // to fall into.
    for (int x = 0; x < 320; x++)
        texcol[x] = 31;
    memset(world.frame, 255, 320 * 200);
    renderWallScan(0, 3, top, bottom, scale, texcol);
    EXPECT_NE(world.frame[100 * 320], 255);
}

TEST_F(WallScan, NothingWhileTheStackedSectorCollectionRuns)
{
    prepare(TILE_BRICK, 0);
    memset(world.frame, 255, 320 * 200);
    // The range covers the full width, so one drawn pixel would lower the count of 255. The flag
    // is cleared again before the check.
    renderStackActive = 1;
    renderWallScan(0, 319, top, bottom, scale, texcol);
    renderStackActive = 0;
    EXPECT_EQ(world.count(255), 320 * 200);
}

// Drives the masked column loops from the global column arrays, with a 16 x 16 tile whose texel
// rows 4..7 are transparent. The pixels are static because the tile table keeps a pointer to them,
// and the counter is static because the hook is a plain function without an object.
struct MaskedColumns : Walls
{
    static uint8_t pixels[16 * 16];
    static int keepAlives;
    static void countKeepAlive(void) { keepAlives++; }

    void SetUp() override
    {
        // The base set-up allocates the frame, which renderFrameOffset is pointed at below.
        Walls::SetUp();
        // Rows 4..7 of every column are transparent.
        for (int x = 0; x < 16; x++)
            for (int y = 0; y < 16; y++)
                pixels[x * 16 + y] = y >= 4 && y < 8 ? 255 : colour(x % 8, 10 + y);
        setTestTile(130, 16, 16, pixels);
        surfaceDraw.tile = 130;
        surfaceDraw.shade = 0;
        surfaceDraw.pal = 0;
        surfaceDraw.xPanning = 0;
        surfaceDraw.orientation = 0;
        surfaceDraw.visibility = 0;
        Wall wall = {};
        wall.ytexscale = 8;
        renderSetupWallColumns(&wall, 0, 0, 0);
        // Replaces the start computed by the set-up call. With the horizon also set to 0, the
        // texture position on row y depends only on y and the step.
        surfaceDraw.zStart = 0;
        renderFrameOffset = world.frame;
        renderSpriteColumnsFlag = 0;
        renderView.horizon = 0;
        for (int x = 0; x < 320; x++)
        {
            columnTop[x] = 10;
            columnBottom[x] = (int16_t)(60 + x % 9);
            columnScale[x] = 65536 / 8;
            columnTexU[x] = x;
        }
        renderSelectBlendTable(0, 0);
        keepAlives = 0;
        netKeepAliveHook = countKeepAlive;
    }
    // The hook is global, so leaving it set would make later tests call the counter.
    void TearDown() override { netKeepAliveHook = nullptr; }
};
uint8_t MaskedColumns::pixels[16 * 16];
int MaskedColumns::keepAlives = 0;

TEST_F(MaskedColumns, OpaqueMaskedColumnsSkipTransparentTexelsWithinTheStartBounds)
{
    memset(world.frame, 7, 320 * 200);
    // The start bound of 50 is tighter than the column bottoms of 60 to 68, so it alone decides
    // that drawing ends on row 49.
    for (int c = 0; c < 320; c++)
        columnBounds.startLower[c] = 50;
    renderMaskedWallScan(3, 40, 0);
    int written = 0, kept = 0;
    for (int x = 3; x <= 40; x++)
        for (int y = 0; y < 200; y++)
        {
            // The tile's intensities run from 10 to 25, so no texel can have colour 7. A pixel
            // that is still 7 was left alone.
            uint8_t p = world.frame[y * 320 + x];
            bool inside = y >= 10 && y < 50;
            if (!inside)
                ASSERT_EQ(p, 7) << x << "," << y << ": outside the rows";
            else if (p == 7)
                kept++;
            else
                written++;
        }
    EXPECT_GT(written, 0);
    EXPECT_GT(kept, 0) << "transparent texels leave the frame";
    EXPECT_EQ(keepAlives, 1);
}

TEST_F(MaskedColumns, TranslucentPairsDrawTheSameBytesAsSingleColumns)
{
    // The first range has an even number of columns and starts on an even one; the second has 319
    // and starts on an odd one, so a column is left without a partner.
    for (int32_t range : {0, 1})
    {
        int32_t x1 = range ? 1 : 2, x2 = range ? 319 : 9;
        memset(world.frame, 40, 320 * 200);
        renderMaskedWallColumnsTranslucent(x1, x2, 0);
        std::vector<uint8_t> pairs(world.frame, world.frame + 320 * 200);
        // Blending reads the frame, so both runs must start from the same background. Colour 40
        // has intensity 8 and the texels at least 10, so no blended pixel can stay 40.
        memset(world.frame, 40, 320 * 200);
        for (int32_t x = x1; x <= x2; x++)
            renderTransColumn((uint32_t)x);
        EXPECT_EQ(memcmp(pairs.data(), world.frame, pairs.size()), 0) << x1 << ".." << x2;
        EXPECT_NE(world.count(40), 320 * 200);
    }
}

TEST_F(MaskedColumns, TileWithoutAreaDrawsNothingAndDoesNotServiceTheNetwork)
{
    // A width of 0 and no pixels: the function has to return before it reads the tile and before
    // it calls the keep-alive hook.
    setTestTile(131, 0, 16, nullptr);
    surfaceDraw.tile = 131;
    memset(world.frame, 40, 320 * 200);
    renderMaskedWallColumnsTranslucent(0, 100, 0);
    EXPECT_EQ(world.count(40), 320 * 200);
    EXPECT_EQ(keepAlives, 0);
}

TEST_F(MaskedColumns, FloatStepBelowZeroSaturatesTheStartAtTheFirstTexel)
{
    // With this flag set, the column loop steps by columnScaleFloat instead of the integer scale.
    // It is cleared after the draw so that it does not carry over into other tests.
    renderSpriteColumnsFlag = 1;
    surfaceDraw.zStart = 1 << 20;
    columnScaleFloat[5] = -(float)(1 << 28);
    columnTop[5] = 20;
    columnBottom[5] = 21;
    memset(world.frame, 40, 320 * 200);
    renderTransColumn(5);
    renderSpriteColumnsFlag = 0;
    // v = 2^20 + (-2^28) * 21 is below 0: the column starts at row 0 of texture column 5.
    uint8_t source = shadeTables[0][pixels[5 * 16 + 0]];
    // The frame's colour selects the row of the blend table and the texel the column. The texel is
    // colour(5, 10) = 170; blended with 40 it keeps hue 1 at the mean intensity 9, which gives 41.
    EXPECT_EQ(world.frame[20 * 320 + 5], blendTables[0][40 * 256 + source]);
}

} // namespace
