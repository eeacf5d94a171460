// Map polygons: clipping with re-linking, the crossing-list fill with holes against a reference, the bounds.
#include "render2dfixture.h"
#include "hooks.h"

#include <vector>

using namespace render2dfixture;

namespace
{

struct Point
{
    int32_t x, y; // pixels; the polygon's points lie on pixel corners
};
using Loop = std::vector<Point>;

// Loads loops into the polygon arrays (1/4096 pixel); the number of points.
int32_t load(const std::vector<Loop> &loops)
{
    int32_t n = 0;
    for (const Loop &l : loops)
    {
        int32_t first = n;
        for (const Point &p : l)
        {
            mapPolygon.x[n] = p.x * 4096;
            mapPolygon.y[n] = p.y * 4096;
            mapPolygon.next[n] = n + 1;
            n++;
        }
        mapPolygon.next[n - 1] = first;
    }
    return n;
}

// Reference: a pixel is inside when its sample point (column centre, row's last sub-position) has a non-zero
// winding number against the loops, and it lies in the window.
bool inside(const std::vector<Loop> &loops, int32_t c, int32_t r)
{
    int64_t px = (int64_t)c * 4096 + 2048, py = (int64_t)r * 4096 + 4095;
    int winding = 0;
    for (const Loop &l : loops)
        for (size_t i = 0; i < l.size(); i++)
        {
            const Point &a = l[i], &b = l[(i + 1) % l.size()];
            int64_t ay = (int64_t)a.y * 4096, by = (int64_t)b.y * 4096, ax = (int64_t)a.x * 4096,
                    bx = (int64_t)b.x * 4096;
            if ((ay <= py) != (by <= py))
            {
                // x of the edge at py, compared with px.
                double x = (double)ax + (double)(bx - ax) * (double)(py - ay) / (double)(by - ay);
                if (x > (double)px)
                    winding += by > ay ? 1 : -1;
            }
        }
    return winding != 0;
}

struct MapPolygons : Screen
{
    uint8_t identity[256];
    std::vector<uint8_t> texture = std::vector<uint8_t>(64 * 64, colour(6, 20));

    void SetUp() override
    {
        Screen::SetUp();
        for (int i = 0; i < 256; i++)
            identity[i] = (uint8_t)i;
        polygonFill = {};
        polygonFill.kind = 1;
        polygonFill.tilePixels = texture.data();
        drawLoop.spanShade = identity;
        drawLoop.xBits = 6;
        drawLoop.columnShift = 6;
        drawLoop.spanStepX = drawLoop.spanStepY = 0;
    }

    // Clips (when some point is outside) and fills; compares every pixel with the reference.
    void expectFill(const char *what, const std::vector<Loop> &loops)
    {
        clear();
        int32_t n = load(loops);
        int32_t mask = 0;
        for (int32_t i = 0; i < n; i++)
        {
            int32_t x = mapPolygon.x[i], y = mapPolygon.y[i];
            mask |= (x < viewWindow.x1 * 4096 ? 8 : 0) | (x > viewWindow.x2 * 4096 + 4095 ? 4 : 0) |
                    (y < viewWindow.y1 * 4096 ? 2 : 0) | (y > viewWindow.y2 * 4096 + 4095 ? 1 : 0);
        }
        if (mask)
            n = renderMapPolygonClip(n, mask);
        renderMapPolygonFill(n);
        int32_t mismatches = 0;
        for (int32_t r = 0; r < world.height; r++)
            for (int32_t c = 0; c < world.width; c++)
            {
                bool want = c >= viewWindow.x1 && c <= viewWindow.x2 && r >= viewWindow.y1 && r <= viewWindow.y2 &&
                            inside(loops, c, r);
                bool got = at(c, r) == colour(6, 20);
                if (want != got && mismatches++ < 5)
                    ADD_FAILURE() << what << ": pixel " << c << "," << r << (want ? " should" : " should not")
                                  << " be filled";
            }
    }
};

const Loop square = {{10, 10}, {40, 10}, {40, 30}, {10, 30}};
const Loop concaveU = {{10, 10}, {20, 10}, {20, 40}, {50, 40}, {50, 10}, {60, 10}, {60, 60}, {10, 60}};
const Loop outer = {{20, 20}, {120, 20}, {120, 100}, {70, 100}, {70, 60}, {50, 60}, {50, 100}, {20, 100}};
const Loop hole = {{30, 30}, {30, 50}, {45, 50}, {45, 30}}; // the opposite direction
const Loop steep = {{5, 5}, {200, 12}, {90, 190}};          // a triangle with sloped edges

TEST_F(MapPolygons, FillsAgainstTheReference)
{
    expectFill("square", {square});
    expectFill("concave", {concaveU});
    expectFill("concave with a hole", {outer, hole});
}

TEST_F(MapPolygons, ClippedFillsAgainstTheReference)
{
    renderSetViewWindow(30, 25, 250, 150);
    expectFill("square across the left and top edges", {square});
    expectFill("U cut by the top edge into two pieces",
               {{{40, 0}, {60, 0}, {60, 80}, {120, 80}, {120, 0}, {140, 0}, {140, 120}, {40, 120}}});
    expectFill("concave with a hole, clipped", {outer, hole});
    expectFill("past the right and bottom edges", {{{200, 100}, {400, 100}, {400, 300}, {200, 300}}});
}

TEST_F(MapPolygons, SlopedEdgesFollowTheCrossingRule)
{
    // Each row's span runs from the start crossing's pixel to the pixel before the end crossing's, where an
    // edge's crossing is its x at the row's last sub-position, rounded down.
    int32_t n = load({steep});
    renderMapPolygonFill(n);
    for (int32_t r = 6; r < 189; r++)
    {
        int64_t py = (int64_t)r * 4096 + 4095;
        std::vector<int64_t> xs;
        for (int i = 0; i < 3; i++)
        {
            const Point &a = steep[i], &b = steep[(i + 1) % 3];
            int64_t ay = a.y * 4096LL, by = b.y * 4096LL;
            if ((ay <= py) != (by <= py))
                xs.push_back((a.x * 4096LL + (b.x - a.x) * 4096LL * (py - ay) / (by - ay)) >> 12);
        }
        ASSERT_EQ(xs.size(), 2u);
        int64_t x1 = std::min(xs[0], xs[1]), x2 = std::max(xs[0], xs[1]);
        // The drawer steps the edge's x per row; allow it one pixel at each end.
        for (int64_t c = x1 + 1; c < x2 - 1; c++)
            ASSERT_EQ(at((int32_t)c, r), colour(6, 20)) << "row " << r << " column " << c;
        ASSERT_NE(at((int32_t)x1 - 2, r), colour(6, 20)) << "row " << r;
        ASSERT_NE(at((int32_t)x2 + 1, r), colour(6, 20)) << "row " << r;
    }
}

TEST_F(MapPolygons, ClipPassesAndPointCounts)
{
    renderSetViewWindow(20, 20, 299, 179);
    int32_t n = load({square});
    EXPECT_EQ(renderMapPolygonClip(n, 8), 4) << "two inside and two on the left edge";
    for (int i = 0; i < 4; i++)
        EXPECT_GE(mapPolygon.x[i], 20 * 4096);

    n = load({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    EXPECT_EQ(renderMapPolygonClip(n, 8 | 2), 0) << "all outside: nothing remains";

    // A sliver that only touches the window across two points of one loop is dropped with its loop.
    n = load({{{0, 50}, {40, 60}, {0, 70}}, {{30, 30}, {60, 30}, {60, 60}, {30, 60}}});
    int32_t m = renderMapPolygonClip(n, 8);
    EXPECT_GE(m, 4);
    clear();
    renderMapPolygonFill(m);
    EXPECT_EQ(at(45, 45), colour(6, 20)) << "the square is kept";
}

// Points at the ends of the coordinate range: the crossing points are computed wide enough and lie on the edges.
TEST_F(MapPolygons, FarPointsClipOntoTheWindow)
{
    renderSetViewWindow(20, 20, 299, 179);
    const int32_t far = 2147483647, near = -2147483647;
    const int32_t xs[] = {near, far, far, near}, ys[] = {near, near + 7, far, far - 3};
    for (int i = 0; i < 4; i++)
    {
        mapPolygon.x[i] = xs[i];
        mapPolygon.y[i] = ys[i];
        mapPolygon.next[i] = (i + 1) % 4;
    }
    int32_t m = renderMapPolygonClip(4, 8 | 4);
    ASSERT_GE(m, 3);
    for (int32_t i = 0; i < m; i++)
    {
        EXPECT_GE(mapPolygon.x[i], 20 * 4096 - 1) << i;
        EXPECT_LE(mapPolygon.x[i], 300 * 4096 + 1) << i;
        EXPECT_GE(mapPolygon.y[i], 20 * 4096 - 1) << i;
        EXPECT_LE(mapPolygon.y[i], 180 * 4096 + 1) << i;
    }
    clear();
    renderMapPolygonFill(m);
    EXPECT_EQ(at(160, 100), colour(6, 20)) << "the window is covered";
}

TEST_F(MapPolygons, FillEdgeCases)
{
    struct Case
    {
        const char *name;
        Loop loop;
        int32_t filled;
    } cases[] = {
        {"all points in one row", {{10, 10}, {40, 10}, {40, 10}}, 0},
        {"a span reaching past the last column is skipped whole", {{300, 10}, {321, 10}, {321, 12}, {300, 12}}, 0},
        {"a span ending at the last column is drawn", {{300, 10}, {320, 10}, {320, 12}, {300, 12}}, 20 * 2},
    };
    for (const Case &c : cases)
    {
        clear();
        renderMapPolygonFill(load({c.loop}));
        EXPECT_EQ(320 * 200 - world.count(0), c.filled) << c.name;
    }
    clear();
    renderMapPolygonFill(0);
    EXPECT_EQ(world.count(0), 320 * 200) << "no points, no pixels";
}

TEST_F(MapPolygons, BoundedBuffers)
{
    EXPECT_EQ(renderMapPolygonClip(MAP_POLYGON_POINTS + 1, 8), 0) << "more points than the arrays hold";

    // A comb with more teeth than half a row's slice: the extra crossings are left out, nothing overruns.
    int32_t half = nodesPerLine / 2;
    ASSERT_GT(half, 0);
    Loop comb;
    int32_t teeth = half + 10;
    comb.push_back({0, 150});
    for (int32_t t = 0; t < teeth && t * 3 + 2 < 320; t++)
    {
        comb.push_back({t * 3, 100});
        comb.push_back({t * 3 + 1, 100});
        comb.push_back({t * 3 + 1, 140});
    }
    comb.push_back({319, 140});
    comb.push_back({319, 150});
    clear();
    renderMapPolygonFill(load({comb}));
    EXPECT_GT(polygonCrossingsDropped, 0) << "crossings beyond the slice are counted as dropped";
    EXPECT_GT(320 * 200 - world.count(0), 0) << "the rows that fit are still drawn";
}

TEST_F(MapPolygons, OpaqueKindDrawsThroughTheSpanLoop)
{
    polygonFill.kind = 0;
    drawLoop.spanShadeBase = identity;
    drawLoop.texture = texture.data();
    surfaceDraw.shade = 0;
    renderMapPolygonFill(load({square}));
    EXPECT_EQ(at(20, 20), colour(6, 20));
    EXPECT_EQ(at(9, 20), 0);
}

#if THORNVEL_GL
int32_t glPolygons = 0;
TEST_F(MapPolygons, OpenGLModeHandsThePolygonOver)
{
    glRenderer.glpoly_fillTexturedPolygon = [](int32_t n) { glPolygons += n; };
    renderMode = 3;
    clear();
    renderMapPolygonFill(load({square}));
    renderMode = 0;
    glRenderer.glpoly_fillTexturedPolygon = nullptr;
    EXPECT_EQ(glPolygons, 4);
    EXPECT_EQ(world.count(0), 320 * 200);
}
#endif

} // namespace
