// The GL span list and boundary clipper, the band clipper, the polygon drawer's facing and brightness rules and
// the fog terms of every shading mode, all without a GL context.
#include "glfog.h"
#include "glrenderer.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "engine.h"
#include "palette.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Poly
{
    std::vector<float> xy;
    int32_t method;
};
std::vector<Poly> &drawn()
{
    static std::vector<Poly> d;
    return d;
}
void record(const float *xy, int32_t n, int32_t method)
{
    drawn().push_back({std::vector<float>(xy, xy + n * 2), method});
}

// The ring runs in increasing x, every open tag is one a call could have given, and no node is lost.
std::string checkSpans(void)
{
    const SpanNode *N = glSpans.nodes;
    std::set<int> seen;
    int count = 0;
    float lastX = -1e30f;
    for (int16_t i = N[0].next; i != 0; i = N[i].next)
    {
        if (i <= 0 || i >= GLSPAN_FREE_HEAD || !seen.insert(i).second)
            return "ring broken at " + std::to_string(i);
        if (N[N[i].next].prev != i)
            return "prev link of " + std::to_string(N[i].next);
        if (N[i].x < lastX)
            return "x decreases at node " + std::to_string(i);
        lastX = N[i].x;
        if (N[i].ceilTag > glSpans.tag || N[i].floorTag > glSpans.tag || N[i].ceilTag < -1 || N[i].floorTag < -1)
            return "tag out of range at node " + std::to_string(i);
        if (++count > GLSPAN_NODES)
            return "ring does not close";
    }
    int freeCount = 0;
    for (int16_t i = N[GLSPAN_FREE_HEAD].next; i != GLSPAN_FREE_HEAD; i = N[i].next)
    {
        if (i <= 0 || i >= GLSPAN_FREE_HEAD || !seen.insert(i).second)
            return "free ring broken at " + std::to_string(i);
        if (++freeCount > GLSPAN_NODES)
            return "free ring does not close";
    }
    if (count + freeCount != GLSPAN_NODES - 2)
        return "nodes lost: " + std::to_string(count) + " + " + std::to_string(freeCount);
    if (freeCount != glSpans.freeCount)
        return "free count " + std::to_string(glSpans.freeCount) + " walked " + std::to_string(freeCount);
    return "";
}

class GlSpans : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        drawn().clear();
        glpoly_spanPolygonSink = record;
        glSpans.method = 0;
    }
    void TearDown() override { glpoly_spanPolygonSink = nullptr; }
    // The open area of a window 0..320 x 0..200.
    void window()
    {
        const float x[] = {0, 320, 320, 0}, y[] = {0, 0, 200, 200};
        ASSERT_EQ(glpoly_spanFromOutline(x, y, 4), 0);
        ASSERT_EQ(checkSpans(), "");
    }
    // The width of the intervals still open.
    static float openWidth()
    {
        float w = 0;
        const SpanNode *N = glSpans.nodes;
        for (int16_t i = N[0].next; i != 0; i = N[i].next)
            if (N[i].ceilTag > 0 && N[i].next != 0)
                w += N[N[i].next].x - N[i].x;
        return w;
    }
};

TEST_F(GlSpans, OutlineNodesFollowBothChains)
{
    window();
    const SpanNode *N = glSpans.nodes;
    // The start corner, the lower chain's corner at the same x, then the right edge's corners as one node.
    struct Node
    {
        float x, c0, f0, c1, f1;
    };
    const Node expect[] = {{0, 0, 0, 0, 200}, {0, 0, 200, 0, 200}, {320, 0, 200, 0, 200}};
    int16_t i = N[0].next;
    for (const Node &e : expect)
    {
        ASSERT_NE(i, 0);
        EXPECT_EQ(N[i].x, e.x);
        EXPECT_EQ(N[i].ceilY[0], e.c0);
        EXPECT_EQ(N[i].floorY[0], e.f0);
        EXPECT_EQ(N[i].ceilY[1], e.c1);
        EXPECT_EQ(N[i].floorY[1], e.f1);
        EXPECT_EQ(N[i].ceilTag, i);
        i = N[i].next;
    }
    EXPECT_EQ(i, 0);
    EXPECT_EQ(glSpans.tag, 3);
    EXPECT_EQ(glSpans.freeCount, GLSPAN_NODES - 2 - 3);

    // A rolled outline: each chain's node takes the other chain's edge at its x; the rightmost point ends both.
    const float x[] = {160, 320, 160, 0}, y[] = {0, 100, 200, 100};
    ASSERT_EQ(glpoly_spanFromOutline(x, y, 4), 0);
    EXPECT_EQ(checkSpans(), "");
    const Node rolled[] = {{0, 100, 100, 0, 200}, {160, 0, 200, 100, 100}, {320, 100, 100, 100, 100}};
    i = N[0].next;
    for (const Node &e : rolled)
    {
        ASSERT_NE(i, 0);
        EXPECT_EQ(N[i].x, e.x);
        EXPECT_EQ(N[i].ceilY[0], e.c0);
        EXPECT_EQ(N[i].floorY[0], e.f0);
        EXPECT_EQ(N[i].ceilY[1], e.c1);
        EXPECT_EQ(N[i].floorY[1], e.f1);
        i = N[i].next;
    }
    EXPECT_EQ(i, 0);
    // Fewer than three points make no list.
    EXPECT_EQ(glpoly_spanFromOutline(x, y, 2), -1);
    EXPECT_EQ(glSpans.nodes[0].next, 0);
    EXPECT_EQ(checkSpans(), "");
}

TEST_F(GlSpans, BoundaryCases)
{
    struct Case
    {
        const char *name;
        float x0, y0, x1, y1;
        int32_t polygons;    // drawn
        float openAfter;     // open width afterwards
        int32_t tagAdvances; // the tag counter moves
    };
    const Case cases[] = {
        {"vertical line does nothing", 100, 50, 100, 150, 0, 320, 0},
        {"ceiling line above the area draws nothing", 320, -50, 0, -50, 0, 320, 1},
        {"ceiling line below the area closes it", 320, 250, 0, 250, 1, 0, 1},
        {"floor line below the area draws nothing", 0, 250, 320, 250, 0, 320, 1},
        {"floor line above the area closes it", 0, -50, 320, -50, 1, 0, 1},
        {"floor on the ceiling edge closes it", 0, 0, 320, 0, 1, 0, 1},
        {"floor across the whole width lowers it", 0, 150, 320, 150, 1, 320, 1},
        {"ceiling over part of the width lowers that part", 200, 40, 100, 40, 1, 320, 1},
        {"floor over part of the width closes that part", 100, -10, 200, -10, 1, 220, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        window();
        drawn().clear();
        const int32_t tag = glSpans.tag;
        glpoly_drawBoundary(c.x0, c.y0, c.x1, c.y1, 0, -1, 0, -1);
        EXPECT_EQ(checkSpans(), "");
        EXPECT_EQ((int32_t)drawn().size(), c.polygons);
        EXPECT_FLOAT_EQ(openWidth(), c.openAfter);
        EXPECT_EQ(glSpans.tag - tag, c.tagAdvances);
    }
}

// Lines that cross a bound split the interval there: the pieces score by the tables, each drawing its share.
TEST_F(GlSpans, CrossingsSplitAndScorePieces)
{
    struct Case
    {
        const char *name;
        float x0, y0, x1, y1;
        float probe;                      // an x inside the interval checked afterwards
        std::vector<int32_t> pointCounts; // of the polygons drawn, in order
        float c0, c1, f0, f1;             // the probed interval's bounds
    };
    const float up = 0.01f;
    const Case cases[] = {
        {"ceiling inside at both ends: a quad", 320, 150, 0, 50, 160, {4}, 50 + up, 150 + up, 200, 200},
        {"ceiling entering from above: split at the crossing, then a triangle",
         320,
         100,
         0,
         -50,
         300,
         {3},
         0,
         100 + up,
         200,
         200},
        {"the part above the ceiling is left alone", 320, 100, 0, -50, 50, {3}, 0, 0, 200, 200},
        {"floor leaving below: a triangle, then the split", 0, 100, 320, 250, 100, {3}, 0, 0, 100 - up, 200},
        {"floor inside at both ends: a quad", 0, 150, 320, 120, 160, {4}, 0, 0, 150 - up, 120 - up},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        window();
        drawn().clear();
        glpoly_drawBoundary(c.x0, c.y0, c.x1, c.y1, 0, -1, 0, -1);
        ASSERT_EQ(checkSpans(), "");
        std::vector<int32_t> counts;
        for (const Poly &p : drawn())
            counts.push_back((int32_t)p.xy.size() / 2);
        EXPECT_EQ(counts, c.pointCounts);
        const SpanNode *N = glSpans.nodes;
        int16_t i = N[0].next;
        while (i != 0 && !(N[i].x <= c.probe && N[N[i].next].x > c.probe))
            i = N[i].next;
        ASSERT_NE(i, 0);
        EXPECT_NEAR(N[i].ceilY[0], c.c0, 1e-3);
        EXPECT_NEAR(N[i].ceilY[1], c.c1, 1e-3);
        EXPECT_NEAR(N[i].floorY[0], c.f0, 1e-3);
        EXPECT_NEAR(N[i].floorY[1], c.f1, 1e-3);
    }
}

TEST_F(GlSpans, PolygonsStayInsideTheOpenAreaAndItsBand)
{
    window();
    // A floor at 150 from 0 to 320, then a wall top at 50 closes the middle: what it draws lies between.
    glpoly_drawBoundary(0, 150, 320, 150, 0, -1, 0, -1);
    drawn().clear();
    glpoly_drawBoundary(80, 50, 240, 50, 0, -1, 0, -1);
    ASSERT_EQ(checkSpans(), "");
    ASSERT_FALSE(drawn().empty());
    for (const Poly &p : drawn())
        for (size_t i = 0; i < p.xy.size(); i += 2)
        {
            EXPECT_GE(p.xy[i], 80 - 1e-3);
            EXPECT_LE(p.xy[i], 240 + 1e-3);
            EXPECT_GE(p.xy[i + 1], 50 - 0.02);
            EXPECT_LE(p.xy[i + 1], 150 + 0.02);
        }
    // A closed interval is skipped: the same line again draws nothing.
    drawn().clear();
    glpoly_drawBoundary(80, 50, 240, 50, 0, -1, 0, -1);
    EXPECT_TRUE(drawn().empty());

    // With a band, everything drawn lies inside it.
    window();
    drawn().clear();
    glpoly_drawBoundary(0, 180, 320, 180, 170, 190, 170, 190);
    ASSERT_FALSE(drawn().empty());
    for (const Poly &p : drawn())
        for (size_t i = 1; i < p.xy.size(); i += 2)
        {
            EXPECT_GE(p.xy[i], 170 - 1e-3);
            EXPECT_LE(p.xy[i], 190 + 1e-3);
        }
}

TEST_F(GlSpans, RandomLinesKeepTheListWholeAndRefuseSplitsWhenFull)
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> x(-20, 340), y(-20, 220);
    for (int round = 0; round < 3; round++)
    {
        window();
        for (int call = 0; call < 4000; call++)
        {
            float x0 = x(rng), x1 = x(rng), y0 = y(rng), y1 = y(rng);
            if (round == 2)
            {
                // Narrow floor pieces side by side, each its own tag: nothing merges and the free nodes run out.
                x0 = (float)(call % 3000) * 0.1f;
                x1 = x0 + 0.1f;
                y0 = y1 = 150.0f - (float)(call % 7);
            }
            glpoly_drawBoundary(x0, y0, x1, y1, 0, -1, 0, -1);
            const std::string problem = checkSpans();
            ASSERT_EQ(problem, "") << "round " << round << " call " << call;
        }
        if (round == 2)
        {
            EXPECT_GT(glSpans.refused, 0) << "the short lines were meant to use up the free nodes";
        }
    }
    EXPECT_GE(glSpans.freeCount, 0);
}

// A wall whose left end lies far off the window, after its floor and ceiling: the window's corner interval (no
// width) merges with the interval beside it, whose bounds the merged one must keep, else the wall's polygon loses
// its left part.
TEST_F(GlSpans, CornerIntervalMergedAwayKeepsTheBoundsBesideIt)
{
    window();
    const float x0 = -20320, x1 = 26.666f, cy0 = -5004, cy1 = 66.781f, fy0 = 5204, fy1 = 133.219f;
    glpoly_drawBoundary(x0, fy0, x1, fy1, 0, -1, 0, -1);
    glpoly_drawBoundary(x1, cy1, x0, cy0, 0, -1, 0, -1);
    drawn().clear();
    glpoly_drawBoundary(x0, cy0, x1, cy1, cy0, fy0, cy1, fy1);
    ASSERT_EQ(checkSpans(), "");
    // The wall fills the column from the window's edge to x1 between the two lines.
    float area = 0;
    for (const Poly &p : drawn())
    {
        const size_t n = p.xy.size() / 2;
        for (size_t i = 0; i < n; i++)
        {
            const size_t j = (i + 1) % n;
            area += p.xy[i * 2] * p.xy[j * 2 + 1] - p.xy[j * 2] * p.xy[i * 2 + 1];
        }
    }
    const float slopeC = (cy1 - cy0) / (x1 - x0), slopeF = (fy1 - fy0) / (x1 - x0);
    const float c0 = cy1 - x1 * slopeC, f0 = fy1 - x1 * slopeF;
    const float expected = x1 * ((f0 - c0) + (fy1 - cy1)) / 2;
    EXPECT_NEAR(std::fabs(area) / 2, expected, expected * 0.01f);
}

TEST(GlBandClip, Cases)
{
    struct Case
    {
        const char *name;
        std::vector<float> in;
        float top0, bottom0, top1, bottom1;
        int32_t count;
    };
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    const Case cases[] = {
        {"no band when the top is below the bottom", square, 0, -1, 0, -1, 4},
        {"band holding everything", square, -5, 15, -5, 15, 4},
        {"band cutting top and bottom", square, 2, 8, 2, 8, 4},
        {"sloped top adds a point", square, 5, 20, -5, 20, 5},
        {"band above the polygon leaves nothing", square, -20, -10, -20, -10, 0},
        {"triangle cut below its apex", {0, 0, 10, 0, 5, 5}, -10, 2, -10, 2, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        float xy[GLPOLY_CLIP_CAPACITY * 2] = {};
        std::copy(c.in.begin(), c.in.end(), xy);
        int32_t n = (int32_t)c.in.size() / 2;
        glpoly_clipToBand(xy, &n, GLPOLY_CLIP_CAPACITY, 0, 10, c.top0, c.bottom0, c.top1, c.bottom1);
        EXPECT_EQ(n, c.count);
        for (int32_t i = 0; i < n && c.top0 <= c.bottom0; i++)
        {
            const float t = c.top0 + (c.top1 - c.top0) * xy[i * 2] / 10,
                        b = c.bottom0 + (c.bottom1 - c.bottom0) * xy[i * 2] / 10;
            EXPECT_GE(xy[i * 2 + 1], t - 1e-4);
            EXPECT_LE(xy[i * 2 + 1], b + 1e-4);
        }
    }
    // The crossing point lies at d0 / (d0 + d1) along the edge.
    float xy[GLPOLY_CLIP_CAPACITY * 2] = {0, 0, 10, 0, 10, 10, 0, 10};
    int32_t n = 4;
    glpoly_clipToBand(xy, &n, GLPOLY_CLIP_CAPACITY, 0, 10, 2.5f, 100, 2.5f, 100);
    ASSERT_EQ(n, 4);
    EXPECT_FLOAT_EQ(xy[1], 2.5f);
    // A result that would not fit the caller's array is refused.
    float small[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    n = 4;
    glpoly_clipToBand(small, &n, 4, 0, 10, 5, 20, -5, 20);
    EXPECT_EQ(n, 0);
}

TEST(GlPolygonRules, FacingAndBrightness)
{
    const float clockwise[] = {0, 0, 1, 0, 0, 1}, counter[] = {0, 0, 0, 1, 1, 0};
    EXPECT_EQ(glpoly_facesViewer(clockwise, 3), 1);
    EXPECT_EQ(glpoly_facesViewer(counter, 3), 0);
    const float quad[] = {0, 0, 10, 0, 10, 10, 0, 10}, quadBack[] = {0, 0, 0, 10, 10, 10, 10, 0};
    const float flat[] = {0, 0, 5, 0, 10, 0, 2, 0};
    EXPECT_EQ(glpoly_facesViewer(quad, 4), 1);
    EXPECT_EQ(glpoly_facesViewer(quadBack, 4), 0);
    EXPECT_EQ(glpoly_facesViewer(flat, 4), 0);

    const int32_t mode = r_usenewshading, real = paletteVisibleShades;
    const float realF = paletteVisibleShadesFloat, scale = r_shadescale;
    const int16_t shades = numshades;
    r_shadescale = 1;
    r_usenewshading = 4;
    paletteVisibleShades = 32;
    paletteVisibleShadesFloat = 32;
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(0), 1.0f);
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(32), 0.0f);
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(16), 0.5f);
    // No shade rows at all: one row, no division by zero.
    paletteVisibleShadesFloat = 0;
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(1), 0.0f);
    r_usenewshading = 3;
    numshades = 32;
    const int32_t unbounded = r_shadescale_unbounded;
    r_shadescale_unbounded = 0;
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(0), 1.0f);
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(-5), 1.0f);
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(40), 0.0f);      // at or past N: all of N
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(31), 1.0f / 32); // below N: at most N - 1
    r_shadescale_unbounded = 1;
    EXPECT_FLOAT_EQ(glpoly_shadeBrightness(31), 1.0f / 32);
    r_shadescale_unbounded = unbounded;
    r_usenewshading = mode;
    paletteVisibleShades = real;
    paletteVisibleShadesFloat = realF;
    r_shadescale = scale;
    numshades = shades;
}

TEST(GlFog, TermsPerMode)
{
    struct Case
    {
        const char *name;
        int32_t mode, shade, vis, global;
        float start, end;
    };
    // 32 shades (real and table), global visibility G.
    const Case cases[] = {
        {"mode 4: sector visibility -16 gives no fog", 4, 10, -16, 512, 0, -1e37f},
        {"mode 4: global visibility 0 gives no fog", 4, 0, 0, 0, 0, -1e37f},
        {"mode 4: range less the shade's share", 4, 8, 0, 512, 0, 32 * 262144.0f / (16 * 512) * (1 - 8.0f / 32)},
        {"mode 2: distance terms", 2, 4, 0, 512, -600.0f * 4 / (16 * 512), 600.0f * 27 / (16 * 512)},
        {"mode 3: positive shade starts at 0", 3, 4, 0, 512, 0, 600.0f * 27 / (16 * 512)},
        {"mode 3: the last shade row is fully fogged", 3, 31, 0, 512, -1, 0},
        {"mode 2: no distance term, positive shade", 2, 4, 0, 0, -2.9e30f, 2.9e30f * 27 / 4},
        {"mode 2: no distance term, no shade", 2, 0, 0, 0, 2.9e30f, 3e30f},
        {"mode 3: no distance term", 3, 4, 0, 0, 2.9e30f, 3e30f},
    };
    const int32_t mode = r_usenewshading, global = engineVisibility, real = paletteVisibleShades;
    const float realF = paletteVisibleShadesFloat;
    const int16_t shades = numshades;
    const int32_t render = renderMode;
    renderMode = 0; // no tile-shade halving
    numshades = 32;
    paletteVisibleShades = 32;
    paletteVisibleShadesFloat = 32;
    glrecorder::install();
    glpoly_fogColours[3][0] = 0.5f;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        r_usenewshading = c.mode;
        engineVisibility = c.global;
        glrecorder::calls().clear();
        glpoly_applyFog(0, c.shade, c.vis, 3);
        EXPECT_FLOAT_EQ(glpoly_fog.start, c.start);
        EXPECT_FLOAT_EQ(glpoly_fog.end, c.end);
        EXPECT_FLOAT_EQ(glpoly_fog.colour[0], 0.5f);
        EXPECT_EQ(glrecorder::named("Fogf ").size(), 2u);
        EXPECT_EQ(glrecorder::named("Fogfv").size(), 1u);
    }
    // The sky form: modes 2 and 3 keep the terms but send no fog; mode 4 a constant share.
    r_usenewshading = 2;
    engineVisibility = 512;
    glrecorder::calls().clear();
    glpoly_applyFogFactor(0, 4, 0, 3, 5.0f);
    EXPECT_FLOAT_EQ(glpoly_fog.end, 600.0f * 27 / (16 * 512));
    const std::vector<std::string> sent = glrecorder::named("Fogf ");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "Fogf " + std::to_string(GL_FOG_START) + " 2.9e+30");
    r_usenewshading = 4;
    glpoly_applyFogFactor(0, 0, 0, 3, 1.0f); // shade + v / 8 = 2
    EXPECT_FLOAT_EQ(glpoly_fog.start, -(2.0f / 32) * 1e37f);
    EXPECT_FLOAT_EQ(glpoly_fog.end, (1 - 2.0f / 32) * 1e37f);
    glpoly_applyFogFactor(0, 0, -16, 3, 1.0f);
    EXPECT_FLOAT_EQ(glpoly_fog.end, -1e37f);
    // Modes 0 and 1: the density, scaled by the factor in the sky form only.
    r_usenewshading = 1;
    glrecorder::calls().clear();
    glpoly_applyFog(0, 0, 0, 3);
    const float density = glpoly_fog.start;
    glpoly_applyFogFactor(0, 0, 0, 3, 2.0f);
    const std::vector<std::string> densities = glrecorder::named("Fogf ");
    ASSERT_EQ(densities.size(), 2u);
    char expect[64];
    snprintf(expect, sizeof expect, "Fogf %g %g", (double)GL_FOG_DENSITY, (double)(density * 2.0f));
    EXPECT_EQ(densities[1], expect);
    glpoly_fogColours[3][0] = 0;
    r_usenewshading = mode;
    engineVisibility = global;
    paletteVisibleShades = real;
    paletteVisibleShadesFloat = realF;
    numshades = shades;
    renderMode = render;
}

} // namespace
