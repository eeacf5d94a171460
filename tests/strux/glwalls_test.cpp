// The GL bunch drawer on maps built in code: the polygons and mappings that walls, portals, floors, ceilings, skies
// and masked walls hand to the drawer, checked against where the world's points land on the screen.
#include "glwalls.h"

#include "drawrooms.h"
#include "glfog.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "mirror.h"
#include "renderfixture.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

struct Poly
{
    std::vector<float> xy;
    int32_t method = 0;
    int16_t tile = 0;
    double d[3] = {}, u[3] = {}, v[3] = {};
    uint8_t clamp = 0, strips = 0, sky = 0;
    int32_t face = 0;
    int32_t shade = 0, palette = 0, blend = 0;

    double depthAt(double x, double y) const { return d[0] * x + d[1] * y + d[2]; }
    double texU(double x, double y) const { return (u[0] * x + u[1] * y + u[2]) / depthAt(x, y); }
    double texV(double x, double y) const { return (v[0] * x + v[1] * y + v[2]) / depthAt(x, y); }
    // Inside or on the edge of the convex polygon (either winding).
    bool contains(double x, double y) const
    {
        const size_t n = xy.size() / 2;
        int sign = 0;
        for (size_t i = 0; i < n; i++)
        {
            const size_t j = (i + 1) % n;
            // A clipped polygon may repeat a point up to rounding: such an edge has no side.
            const double ex = xy[j * 2] - xy[i * 2], ey = xy[j * 2 + 1] - xy[i * 2 + 1];
            if (ex * ex + ey * ey < 1e-6)
                continue;
            const double c =
                (xy[j * 2] - xy[i * 2]) * (y - xy[i * 2 + 1]) - (xy[j * 2 + 1] - xy[i * 2 + 1]) * (x - xy[i * 2]);
            if (std::fabs(c) < 1e-6)
                continue;
            const int s = c > 0 ? 1 : -1;
            if (sign && s != sign)
                return false;
            sign = s;
        }
        return true;
    }
};

std::vector<Poly> &polys()
{
    static std::vector<Poly> p;
    return p;
}

void record(const float *xy, int32_t n, int32_t method)
{
    const GlDrawState &s = glDrawState;
    Poly p;
    p.xy.assign(xy, xy + n * 2);
    p.method = method;
    p.tile = s.tile;
    for (int i = 0; i < 3; i++)
        p.d[i] = s.depth[i], p.u[i] = s.u[i], p.v[i] = s.v[i];
    p.clamp = s.clamp;
    p.strips = s.strips;
    p.sky = s.drawingSky;
    p.face = glpoly_skyboxFace;
    p.shade = s.shade;
    p.palette = s.palette;
    p.blend = s.blend;
    polys().push_back(p);
}

struct Screen
{
    double x, y;
};

// Where a world point lands on the screen of the current pass.
Screen project(double X, double Y, double Z)
{
    const RenderView &v = renderView;
    const GlViewState &g = glView;
    const double dx = X - v.x, dy = Y - v.y;
    const double depth = dx * g.cosAngleRange + dy * g.sinAngleRange;
    const double rx = dy * g.cosAngle - dx * g.sinAngle;
    return {g.halfWidth + rx * g.halfWidth / depth, g.horizon + (Z - v.z) * g.yxScale / depth};
}

// The first wall of the sector whose two ends satisfy the test.
int32_t findWall(int32_t s, const std::function<bool(const Wall &, const Wall &)> &test)
{
    for (int32_t w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
        if (test(wallArray[w], wallArray[wallArray[w].nextpoint]))
            return w;
    return -1;
}

int32_t eastWall(int32_t s, int32_t x)
{
    return findWall(s, [x](const Wall &a, const Wall &b) { return a.x == x && b.x == x; });
}

class GlWalls : public ::testing::Test
{
  protected:
    RenderWorld world;
    void (*savedSpanSink)(const float *, int32_t, int32_t) = nullptr;
    void (*savedMaskedSink)(const float *, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        resetViewState();
        world.setFrame(320, 200);
        glrecorder::install();
        glpoly_installScene();
        savedSpanSink = glpoly_spanPolygonSink;
        savedMaskedSink = glpoly_maskedWallSink;
        glpoly_spanPolygonSink = record;
        glpoly_maskedWallSink = record;
        polys().clear();
        glpoly_viewRoll = 0;
        glpoly_preparingMirror = 0;
        glScenePass = GlScenePassState{};
        glView = GlViewState{};
        glWallCounts = GlWallCounts{};
        glpoly_skyBitsOverride = -1;
        glpoly_skyYOffset = 0;
        r_hightile = 1;
        r_parallaxskyclamping = 1;
        r_parallaxskypanning = 1;
        renderFreeParallaxSkies();
        renderGetParallaxSky(-1);
        hightile_resetAll();
    }
    void TearDown() override
    {
        glpoly_spanPolygonSink = savedSpanSink;
        glpoly_maskedWallSink = savedMaskedSink;
        renderMode = 0;
        glpoly_drawBunch = nullptr;
        glRenderer.glpoly_renderRooms = nullptr;
        glRenderer.glpoly_renderMaskedWall = nullptr;
        renderFreeParallaxSkies();
        hightile_resetAll();
    }
    void draw(int32_t x, int32_t y, int32_t z, int32_t angle, int16_t sector, int32_t horizon = 100 << 16)
    {
        renderMode = 3;
        polys().clear();
        glpoly_drawBunch = glpoly_drawWallBunch;
        drawrooms(x, y, z, angle, horizon, sector);
    }
    // The polygon of the given kind drawn under the screen point (none: null).
    static const Poly *under(Screen p, const std::function<bool(const Poly &)> &kind)
    {
        for (const Poly &q : polys())
            if (kind(q) && q.contains(p.x, p.y))
                return &q;
        return nullptr;
    }
    static bool isWall(const Poly &p) { return p.method >= 0 && (p.method & DAMETH_WALL) != 0; }
    static std::function<bool(const Poly &)> wallOf(int16_t tile)
    {
        return [tile](const Poly &p) { return isWall(p) && p.tile == tile; };
    }
    static std::function<bool(const Poly &)> planeOf(int16_t tile)
    {
        return [tile](const Poly &p) { return !isWall(p) && !p.sky && p.tile == tile; };
    }
    static size_t count(const std::function<bool(const Poly &)> &kind)
    {
        size_t n = 0;
        for (const Poly &p : polys())
            n += kind(p) ? 1 : 0;
        return n;
    }
    // A fresh span list over the whole window, for calls made outside a pass.
    static void openSpans()
    {
        const float w = (float)viewWindow.width, h = (float)viewWindow.height;
        const float sx[4] = {-1, w + 1, w + 1, -1}, sy[4] = {-1, -1, h + 1, h + 1};
        glpoly_spanFromOutline(sx, sy, 4);
    }
};

// One room, 4096 square, ceiling 16384 above the floor at 0.
int32_t oneRoom(void)
{
    WorldBuilder b;
    const int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    finishWorld();
    return s;
}

// One room with a sky of TILE_BRICK over it (floor) or under it (ceiling).
int32_t skyRoom(bool floor);

// Two rooms side by side along x, joined at x = 0; the second's heights as given.
void twoRooms(int32_t ceiling, int32_t floor)
{
    WorldBuilder b;
    const int a = b.sector(WorldBuilder::box(-4096, -2048, 0, 2048), -16384, 0);
    const int c = b.sector(WorldBuilder::box(0, -2048, 4096, 2048), ceiling, floor);
    b.link();
    dressSector(a);
    dressSector(c, TILE_STEP);
    finishWorld();
}

TEST_F(GlWalls, SolidWallTexelsFollowTheWall)
{
    struct Case
    {
        const char *name;
        int16_t tile;
        uint8_t xpan, ypan;
        uint16_t cstat;
        double fy; // the y panning in texels the mapping should add
    } cases[] = {
        {"plain", TILE_BRICK, 0, 0, 0, 0},
        {"panned", TILE_BRICK, 16, 64, 0, 16},
        {"x-flip", TILE_BRICK, 16, 0, 8, 0},
        {"y-flip", TILE_BRICK, 0, 32, 256, 8},
        {"bottom", TILE_BRICK, 0, 0, 4, 0},
        // 48 rows in a 64-row texture: a pan past the wrap skips the 16 added rows, except when aligned at the bottom.
        {"short-corrected", TILE_PANEL, 0, 200, 0, (200 - 64) * 64 / 256.0},
        {"short-bottom", TILE_PANEL, 0, 200, 4, 200 * 64 / 256.0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t s = oneRoom();
        const int32_t w = eastWall(s, 2048);
        ASSERT_GE(w, 0);
        Wall &wal = wallArray[w];
        wal.picnum = c.tile;
        wal.xpan = c.xpan;
        wal.ypan = c.ypan;
        wal.cstat = c.cstat;
        draw(0, 0, -8192, 0, (int16_t)s);
        const Wall &w2 = wallArray[wal.nextpoint];
        for (const double y : {-1500.0, -300.0, 700.0, 1800.0})
            for (const double z : {-14000.0, -8192.0, -2000.0})
            {
                const Screen p = project(2048, y, z);
                const Poly *q = under(p, wallOf(c.tile));
                ASSERT_NE(q, nullptr) << "no wall under " << p.x << "," << p.y;
                EXPECT_TRUE(q->strips);
                const double t = (y - wal.y) / (double)(w2.y - wal.y);
                double u = c.xpan + 64 * t;
                if (c.cstat & 8)
                    u = 2 * c.xpan + 64 - u;
                const double ref = (c.cstat & 4) ? 0 : -16384;
                double v = (z - ref) * 8 / 2048 + c.fy;
                if (c.cstat & 256)
                    v = -v;
                EXPECT_NEAR(q->texU(p.x, p.y), u, 0.01) << "y " << y;
                EXPECT_NEAR(q->texV(p.x, p.y), v, 0.01) << "y " << y << " z " << z;
            }
    }
}

TEST_F(GlWalls, FloorAndCeilingTexelsFollowTheWorld)
{
    struct Case
    {
        const char *name;
        uint16_t stat;
        double scale; // texels per world unit
        bool swapped, relative;
    } cases[] = {
        {"plain", 0, 1 / 16.0, false, false},           {"swapped", 4, 1 / 16.0, true, false},
        {"x-flip", 16, 1 / 16.0, false, false},         {"y-flip", 32, 1 / 16.0, false, false},
        {"double", 8, 1 / 8.0, false, false},           {"relative", 64, 1 / 16.0, false, true},
        {"relative-swapped", 68, 1 / 16.0, true, true},
    };
    for (const bool floor : {true, false})
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (floor ? " floor" : " ceiling"));
            // A diamond, so that the first wall runs at 45 degrees to the axes.
            WorldBuilder b;
            const int s = b.sector({{0, -3000}, {3000, 0}, {0, 3000}, {-3000, 0}}, -16384, 0);
            dressSector(s);
            finishWorld();
            (floor ? sectorArray[s].floorflags : sectorArray[s].ceilingflags) = c.stat;
            const int16_t tile = floor ? TILE_FLOOR : TILE_CEILING;
            draw(-2000, 0, -8192, 0, (int16_t)s);
            const double z = floor ? 0 : -16384;
            const double dirX = c.relative ? std::sqrt(0.5) : 1, dirY = c.relative ? std::sqrt(0.5) : 0;
            // Two steps of 256: one along the first wall (or x), one across it (or y).
            const double x0 = 600, y0 = 0;
            const Screen p0 = project(x0, y0, z);
            const Screen pa = project(x0 + 256 * dirX, y0 + 256 * dirY, z);
            const Screen pb = project(x0 - 256 * dirY, y0 + 256 * dirX, z);
            const Poly *q0 = under(p0, planeOf(tile)), *qa = under(pa, planeOf(tile)), *qb = under(pb, planeOf(tile));
            ASSERT_TRUE(q0 && qa && qb);
            const double du_a = qa->texU(pa.x, pa.y) - q0->texU(p0.x, p0.y);
            const double dv_a = qa->texV(pa.x, pa.y) - q0->texV(p0.x, p0.y);
            const double du_b = qb->texU(pb.x, pb.y) - q0->texU(p0.x, p0.y);
            const double dv_b = qb->texV(pb.x, pb.y) - q0->texV(p0.x, p0.y);
            const double step = 256 * c.scale;
            // Along the first direction only one texel axis moves: u, or v when the axes are swapped.
            EXPECT_NEAR(std::fabs(c.swapped ? dv_a : du_a), step, step * 0.01);
            EXPECT_NEAR(c.swapped ? du_a : dv_a, 0, step * 0.01);
            EXPECT_NEAR(std::fabs(c.swapped ? du_b : dv_b), step, step * 0.01);
            EXPECT_NEAR(c.swapped ? dv_b : du_b, 0, step * 0.01);
        }
}

TEST_F(GlWalls, FlipsAndRelativeAlignmentTurnTheRightAxis)
{
    // The sign of each texel axis along +x and +y of the world, per stat.
    auto signs = [&](uint16_t stat)
    {
        WorldBuilder b;
        const int s = b.sector(WorldBuilder::box(-3000, -3000, 3000, 3000), -16384, 0);
        dressSector(s);
        finishWorld();
        sectorArray[s].floorflags = stat;
        draw(-2000, 0, -8192, 0, (int16_t)s);
        const Screen p0 = project(600, 0, 0), px = project(856, 0, 0), py = project(600, 256, 0);
        const Poly *q0 = under(p0, planeOf(TILE_FLOOR)), *qx = under(px, planeOf(TILE_FLOOR)),
                   *qy = under(py, planeOf(TILE_FLOOR));
        EXPECT_TRUE(q0 && qx && qy);
        if (!q0 || !qx || !qy)
            return std::vector<int>{};
        auto sgn = [](double v) { return v > 0.5 ? 1 : v < -0.5 ? -1 : 0; };
        return std::vector<int>{sgn(qx->texU(px.x, px.y) - q0->texU(p0.x, p0.y)),
                                sgn(qy->texV(py.x, py.y) - q0->texV(p0.x, p0.y))};
    };
    const std::vector<int> plain = signs(0);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(signs(16), (std::vector<int>{-plain[0], plain[1]})) << "x-flip negates u";
    EXPECT_EQ(signs(32), (std::vector<int>{plain[0], -plain[1]})) << "y-flip negates v";
    // The box's first wall runs along +x: relative alignment alone toggles the y-flip, with swapped axes the x-flip.
    const std::vector<int> relative = signs(64);
    ASSERT_EQ(relative.size(), 2u);
    EXPECT_EQ(relative[0], plain[0]);
    EXPECT_EQ(relative[1], -plain[1]);
}

TEST_F(GlWalls, SlopedPlanesMapTheSlopeItself)
{
    struct Case
    {
        const char *name;
        uint16_t stat;
        int16_t slope;
    } cases[] = {{"gentle", 2, 512}, {"steep", 2, 1536}, {"falling", 2, -512}, {"relative", 2 | 64, 1024}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t s = oneRoom();
        Sector &sec = sectorArray[s];
        sec.floorflags = c.stat;
        sec.floorslope = c.slope;
        draw(-1500, 0, -10000, 0, (int16_t)s);
        // Two points a step apart across the first wall (along y): the slope rises that way.
        const double x = 1200, y0 = -200, y1 = 56;
        const Screen p0 = project(x, y0, sectorFloorZAt(&sec, (int32_t)x, (int32_t)y0));
        const Screen p1 = project(x, y1, sectorFloorZAt(&sec, (int32_t)x, (int32_t)y1));
        const Poly *q0 = under(p0, planeOf(TILE_FLOOR)), *q1 = under(p1, planeOf(TILE_FLOOR));
        ASSERT_TRUE(q0 && q1);
        const double dv = q1->texV(p1.x, p1.y) - q0->texV(p0.x, p0.y);
        const double du = q1->texU(p1.x, p1.y) - q0->texU(p0.x, p0.y);
        // Flat planes measure the step in the plan; relative alignment along the slope's own length.
        const double s2 = c.slope / 4096.0;
        const double expected = 256 / 16.0 * ((c.stat & 64) ? std::sqrt(s2 * s2 + 1) : 1);
        EXPECT_NEAR(std::fabs(dv), expected, expected * 0.01);
        EXPECT_NEAR(du, 0, 0.05);
    }
}

TEST_F(GlWalls, PlaneEdgeCases)
{
    const int32_t s = oneRoom();
    draw(0, 0, -8192, 0, (int16_t)s);
    auto plane = [&](int32_t z, int32_t stat, bool floor)
    {
        glPlane = GlPlaneRecord{};
        glPlane.sector = s;
        glPlane.picture = TILE_FLOOR;
        glPlane.z = z;
        glPlane.stat = stat;
        glPlane.heightAt = floor ? glpoly_sectorFloorZ : glpoly_sectorCeilingZ;
        (floor ? sectorArray[s].floorz : sectorArray[s].ceilingz) = z;
        openSpans();
        polys().clear();
        const float y = floor ? 150.0f : 50.0f;
        glpoly_drawFlatPlane(2048, -2048, 2048, 2048, 1, 1, 20, 300, y, y, floor ? s + 4096 : s);
    };
    // A flat floor at eye height keeps the unit mapping instead of dividing by zero.
    plane(-8192, 0, true);
    EXPECT_FLOAT_EQ((float)glDrawState.depth[1], glView.xyAspect);
    EXPECT_TRUE(std::isfinite(glDrawState.u[2]) && std::isfinite(glDrawState.v[2]));

    // Translucency bits reach the method unchanged.
    for (const int32_t bits : {0, 1, 2, 3})
    {
        plane(0, bits << 7, true);
        ASSERT_FALSE(polys().empty());
        EXPECT_EQ(polys()[0].method, bits);
    }
    EXPECT_EQ(glSpans.method, 0);

    // Seen from its back, a plane closes its spans but draws nothing.
    struct Back
    {
        const char *name;
        int32_t z;
        bool floor;
    } backs[] = {{"floor above", -12000, true}, {"ceiling below", -4000, false}};
    for (const Back &b : backs)
    {
        SCOPED_TRACE(b.name);
        plane(b.z, 0, b.floor);
        ASSERT_FALSE(polys().empty());
        for (const Poly &p : polys())
            EXPECT_EQ(p.method, -1);
        const int32_t tagBefore = glSpans.tag;
        (void)tagBefore;
        // The edge moved: nothing stays open below (floor) or above (ceiling) the edge at mid-screen.
        bool moved = false;
        for (int16_t i = glSpans.nodes[0].next; i != 0; i = glSpans.nodes[i].next)
            if (b.floor ? glSpans.nodes[i].floorY[0] <= 150.5f : glSpans.nodes[i].ceilY[0] >= 49.5f)
                moved = true;
        EXPECT_TRUE(moved);
    }

    // A relatively aligned plane whose first wall has no length, and a slope through degenerate points, draw flat
    // or nothing, never an endless mapping.
    wallArray[wallArray[sectorArray[s].firstwall].nextpoint].x = wallArray[sectorArray[s].firstwall].x;
    wallArray[wallArray[sectorArray[s].firstwall].nextpoint].y = wallArray[sectorArray[s].firstwall].y;
    plane(0, 64, true);
    EXPECT_EQ(glWallCounts.flatFallbacks, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(std::isfinite(glDrawState.u[i]) && std::isfinite(glDrawState.v[i]));
    glPlane.stat = 2;
    openSpans();
    polys().clear();
    // The third point of the slope lies beside the eye, at depth 0.
    glpoly_drawFlatPlane(2048, 0, 2048, -2048, 1, 1, 20, 300, 150, 150, s + 4096);
    ASSERT_FALSE(polys().empty());
    for (const Poly &p : polys())
        EXPECT_EQ(p.method, -1);
}

TEST_F(GlWalls, EdgeOnWallsAndFloorsAboveTheEye)
{
    // A wall seen exactly edge-on draws nothing, not even its floor or ceiling.
    int32_t s = oneRoom();
    draw(0, 0, -8192, 0, (int16_t)s);
    const int32_t w = eastWall(s, 2048);
    renderView.x = 2048;
    renderView.y = -6000;
    renderSetViewAngle(512 << 16);
    glpoly_fillViewState();
    openSpans();
    polys().clear();
    glScans.numScans = 1;
    glScans.numBunches = 1;
    glScans.wall[0] = (int16_t)w;
    glScans.sector[0] = (int16_t)s;
    glScans.next[0] = -1;
    glScans.bunchFirst[0] = 0;
    glpoly_drawWallBunch(0);
    EXPECT_TRUE(polys().empty());

    // A floor above the eye: flat, never; sloped, unless its stacked floor group has no link at this wall.
    struct Case
    {
        const char *name;
        uint16_t flags;
        bool grouped, drawn;
    } cases[] = {
        {"flat", 0, false, false},
        {"sloped", 2, false, true},
        {"sloped in a group without a link", 2, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        s = oneRoom();
        sectorArray[s].floorz = -10000;
        sectorArray[s].floorflags = c.flags;
        sectorArray[s].floorslope = 64;
        if (c.grouped)
            stackSetSectorGroup(s, 1, 0);
        draw(0, 0, -8192, 0, (int16_t)s);
        EXPECT_EQ(count(planeOf(TILE_FLOOR)) > 0, c.drawn);
        for (const Poly &p : polys())
            if (p.tile == TILE_FLOOR && !isWall(p))
            {
                EXPECT_EQ(p.method, -1) << "seen from below: spans only";
            }
        stackRebuildGroups(1);
    }
}

TEST_F(GlWalls, FogTakesTheSectorsFogPaletteAndTheSkysFactor)
{
    for (int32_t p = 0; p < 8; p++)
        for (int32_t c = 0; c < 4; c++)
            glpoly_fogColours[p][c] = (float)(p * 4 + c) / 64.0f;
    auto colourIs = [](int32_t p) { return glpoly_fog.colour[0] == glpoly_fogColours[p][0]; };
    struct Case
    {
        const char *name;
        uint8_t fogPalette, floorPalette;
        int32_t expected;
    } cases[] = {{"fog palette", 5, 2, 5}, {"none: the plane's palette", 0, 2, 2}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t s = oneRoom();
        sectorArray[s].reserved = c.fogPalette;
        sectorArray[s].floorpalnum = c.floorPalette;
        sectorArray[s].ceilingpalnum = c.floorPalette;
        for (int32_t w = 0; w < wallCount; w++)
            wallArray[w].palnum = c.floorPalette;
        draw(0, 0, -8192, 0, (int16_t)s);
        // The last surface of the pass was a wall, fogged like the planes from the sector's fog palette.
        EXPECT_TRUE(colourIs(c.expected));
    }

    // A sky's fog in the density modes is the surface's density times 0.005.
    const int32_t shading = r_usenewshading;
    r_usenewshading = 1;
    const int32_t s = skyRoom(false);
    sectorArray[s].ceilingshade = 6;
    sectorArray[s].visibility = 40;
    draw(0, 0, -8192, 0, (int16_t)s);
    openSpans();
    glrecorder::calls().clear();
    glpoly_drawSky(0, s, -1, 10, 300, 40, 40);
    const std::vector<std::string> fog = glrecorder::named("Fogf 2914");
    ASSERT_FALSE(fog.empty());
    char want[64];
    snprintf(want, sizeof want, "Fogf 2914 %g", glpoly_fogDensity(6, 40, 1.0f) * 0.005f);
    EXPECT_EQ(fog[0], want);
    r_usenewshading = shading;
    memset(glpoly_fogColours, 0, sizeof glpoly_fogColours);
}

TEST_F(GlWalls, PortalsDrawTheirStepsAndOpenTheNeighbour)
{
    struct Case
    {
        const char *name;
        int32_t ceiling, floor;
        uint16_t ceilingSky; // both rooms' ceiling flags
        bool upper, lower;
    } cases[] = {
        {"level", -16384, 0, 0, false, false},           {"lower ceiling", -12288, 0, 0, true, false},
        {"higher floor", -16384, -2048, 0, false, true}, {"both", -12288, -2048, 0, true, true},
        {"sky ceilings", -12288, 0, 1, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        twoRooms(c.ceiling, c.floor);
        sectorArray[0].ceilingflags = sectorArray[1].ceilingflags = c.ceilingSky;
        const int32_t portal = eastWall(0, 0);
        ASSERT_GE(portal, 0);
        wallArray[portal].picnum = TILE_MARKS;
        draw(-3000, 0, -8192, 0, 0);
        const Screen mid = project(0, 0, -8192);
        const Screen top = project(0, 300, (c.ceiling - 16384) / 2.0);
        const Screen bottom = project(0, 300, c.floor / 2.0);
        EXPECT_EQ(under(top, wallOf(TILE_MARKS)) != nullptr, c.upper);
        EXPECT_EQ(under(bottom, wallOf(TILE_MARKS)) != nullptr, c.lower);
        EXPECT_EQ(under(mid, wallOf(TILE_MARKS)), nullptr) << "the opening stays open";
        // The neighbour behind the portal was scanned: its far wall is drawn.
        EXPECT_NE(under(project(4096, 0, (c.ceiling + c.floor) / 2.0), wallOf(TILE_STEP)), nullptr);
    }
}

TEST_F(GlWalls, NeighboursTheMapCannotNameMakeTheWallSolid)
{
    struct Case
    {
        const char *name;
        int16_t backsector, backwall;
    } cases[] = {
        {"sector past the map", 300, -2}, {"next wall past the map", -2, 20000}, {"negative next wall", -2, -7}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        twoRooms(-12288, -2048);
        const int32_t portal = eastWall(0, 0);
        Wall &w = wallArray[portal];
        w.picnum = TILE_MARKS;
        w.cstat = 2; // swapped bottoms read the next wall
        if (c.backsector != -2)
            w.backsector = c.backsector;
        if (c.backwall != -2)
            w.backwall = c.backwall;
        draw(-3000, 0, -8192, 0, 0);
        EXPECT_NE(under(project(0, 0, -8192), wallOf(TILE_MARKS)), nullptr) << "drawn solid across the opening";
        EXPECT_EQ(count(wallOf(TILE_STEP)), 0u) << "nothing behind it";
    }
}

TEST_F(GlWalls, SwappedBottomsTakeTheNextWallsPictureAndPanning)
{
    twoRooms(-16384, -4096);
    const int32_t portal = eastWall(0, 0);
    Wall &w = wallArray[portal];
    Wall &other = wallArray[w.backwall];
    w.cstat = 2;
    w.picnum = TILE_MARKS;
    w.xpan = 4;
    other.picnum = TILE_PANEL;
    other.xpan = 20;
    other.ypan = 0;
    draw(-3000, 0, -8192, 0, 0);
    const Screen p = project(0, 500, -2000);
    const Poly *q = under(p, wallOf(TILE_PANEL));
    ASSERT_NE(q, nullptr) << "the lower piece shows the next wall's picture";
    const Wall &w2 = wallArray[w.nextpoint];
    const double t = (500.0 - w.y) / (double)(w2.y - w.y);
    EXPECT_NEAR(q->texU(p.x, p.y), 20 + 64 * t, 0.01) << "u follows the next wall's panning";
    EXPECT_NEAR(q->texV(p.x, p.y), (-2000.0 + 4096) * 8 / 2048, 0.01) << "v from the neighbour's floor";
    EXPECT_EQ(count(wallOf(TILE_MARKS)), 0u) << "no upper piece at equal ceilings";
}

TEST_F(GlWalls, OneWayWallsOpenOnlyWithinReach)
{
    struct Case
    {
        const char *name;
        int32_t x, y; // the viewer
        int32_t wallY0, wallY1;
        bool open;
    } cases[] = {
        {"far", -3000, 0, 2048, -2048, false},
        {"within 128", -100, 20, 2048, -2048, true},
        {"just beyond", -129, 0, 2048, -2048, false},
        {"past the end", -60, 2100, 2048, -2048, false},
        // u << 15 would overflow 64 bits on a wall this long.
        {"very long", -100, 0, 1000000000, -1000000000, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        twoRooms(-16384, 0);
        const int32_t portal = eastWall(0, 0);
        Wall &w = wallArray[portal];
        if (c.wallY0 != 2048)
        {
            // Stretch both rooms along y.
            for (int32_t i = 0; i < wallCount; i++)
                wallArray[i].y = wallArray[i].y > 0 ? c.wallY0 : c.wallY1;
        }
        w.cstat = 32;
        w.maskpicnum = TILE_MARKS;
        draw(c.x, c.y, -8192, 0, 0);
        const bool solid = count(wallOf(TILE_MARKS)) > 0;
        EXPECT_EQ(solid, !c.open);
        // (A wall a billion units long lands far off the screen's float range: only its opening is asked.)
        if (c.wallY0 == 2048)
        {
            EXPECT_EQ(under(project(4096, c.y, -8192), wallOf(TILE_STEP)) != nullptr, c.open);
        }
    }
}

TEST_F(GlWalls, MaskedWallsAreListedOncePerScanAndTheListStopsWhenFull)
{
    twoRooms(-12288, -2048);
    const int32_t portal = eastWall(0, 0);
    wallArray[portal].cstat = 0x10;
    wallArray[portal].maskpicnum = TILE_MARKS;
    draw(-3000, 0, -8192, 0, 0);
    ASSERT_EQ(renderMaskedWallCount, 1);
    EXPECT_EQ(glScans.wall[renderMaskedWallList[0]], portal);

    // A full list refuses more instead of writing past its end.
    glScans.numScans = glScans.numBunches = 0;
    memset(renderSectorSeen, 0, sizeof renderSectorSeen);
    glpoly_scanSector(0);
    openSpans();
    renderMaskedWallCount = MAX_MASKED_WALLS;
    for (int32_t b = 0; b < glScans.numBunches; b++)
        glpoly_drawWallBunch(b);
    EXPECT_EQ(renderMaskedWallCount, MAX_MASKED_WALLS);
    EXPECT_EQ(glWallCounts.maskedRefused, 1);
    renderMaskedWallCount = 0;
}

TEST_F(GlWalls, MaskedWallsMapTheOverTileInTheOpening)
{
    struct Case
    {
        const char *name;
        int32_t viewX, viewY, angle;
        uint16_t cstat;
        int32_t method;
        bool drawn;
    } cases[] = {
        {"masked", -3000, 0, 0, 0x10, 0x21, true},          {"translucent", -3000, 0, 0, 0x90, 0x22, true},
        {"reversed", -3000, 0, 0, 0x290, 0x23, true},       {"x-flip", -3000, 300, 0, 0x18, 0x21, true},
        {"y-flip", -3000, 0, 0, 0x110, 0x21, true},         {"bottom", -3000, 0, 0, 0x14, 0x21, true},
        {"half behind", -200, 1600, 300, 0x10, 0x21, true}, {"from behind", 3000, 0, 1024, 0x10, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The own sector is lower than the neighbour's opening: its ceiling and floor cut the opening.
        WorldBuilder b;
        const int a = b.sector(WorldBuilder::box(-4096, -2048, 0, 2048), -12288, -1024);
        const int n = b.sector(WorldBuilder::box(0, -2048, 4096, 2048), -16384, 0);
        b.link();
        dressSector(a);
        dressSector(n, TILE_STEP);
        finishWorld();
        const int32_t portal = eastWall(a, 0);
        Wall &w = wallArray[portal];
        w.cstat = c.cstat;
        w.maskpicnum = TILE_MARKS;
        w.xpan = 8;
        w.ypan = 0;
        wallBlend[portal] = 5;
        // The view from behind sees the wall from the next sector.
        draw(c.viewX, c.viewY, -8192, c.angle << 16, c.viewX > 0 ? (int16_t)n : (int16_t)a);
        polys().clear();
        glScans.numScans = 1;
        glScans.wall[0] = (int16_t)portal;
        glScans.sector[0] = (int16_t)a;
        glpoly_renderMaskedWall(0);
        if (!c.drawn)
        {
            EXPECT_TRUE(polys().empty());
            continue;
        }
        ASSERT_EQ(polys().size(), 1u);
        const Poly &q = polys()[0];
        EXPECT_EQ(q.method, c.method);
        EXPECT_EQ(q.tile, TILE_MARKS);
        EXPECT_EQ(q.blend, 5);
        EXPECT_FALSE(q.strips);
        EXPECT_FALSE(q.clamp);
        // Only within the own sector's ceiling and floor.
        const Wall &w2 = wallArray[w.nextpoint];
        for (size_t i = 0; i < q.xy.size() / 2; i++)
        {
            const double x = q.xy[i * 2], y = q.xy[i * 2 + 1];
            const double u = q.texU(x, y);
            EXPECT_GE(u, 8 - 0.01);
            EXPECT_LE(u, 8 + 64 + 0.01) << "u stays in the span from x panning on";
        }
        for (const double y : {-1200.0, 0.0, 900.0})
            for (const double z : {-11000.0, -6000.0, -2000.0})
            {
                const Screen p = project(0, y, z);
                if (!q.contains(p.x, p.y))
                    continue;
                const double t = (y - w.y) / (double)(w2.y - w.y);
                double u = 8 + 64 * t;
                if (c.cstat & 8)
                    u = 16 + 64 - u;
                // Aligned at the bottom: the higher floor (-1024); otherwise the lower ceiling (-12288).
                double v = (z - ((c.cstat & 4) ? -1024 : -12288)) * 8 / 2048;
                if (c.cstat & 256)
                    v = -v;
                EXPECT_NEAR(q.texU(p.x, p.y), u, 0.01);
                EXPECT_NEAR(q.texV(p.x, p.y), v, 0.01);
            }
        // Above the own sector's ceiling or below its floor nothing is drawn.
        EXPECT_FALSE(q.contains(project(0, 0, -13000).x, project(0, 0, -13000).y));
        EXPECT_FALSE(q.contains(project(0, 0, -500).x, project(0, 0, -500).y));
    }
}

TEST_F(GlWalls, BlendModesSetTheirFactors)
{
    const GlBlendEntry saved = glpoly_blendTable[5][1], saved6 = glpoly_blendTable[6][0];
    glpoly_blendTable[5][1] = {0.5f, 1, 1, 0};
    glpoly_blendTable[6][0] = {0.5f, 12, 200, 0};
    struct Case
    {
        const char *name;
        int32_t translucent, blend, level;
        const char *call;
    } cases[] = {
        {"opaque", 0, 5, 1, "BlendFunc 770 771"},
        {"mode 5, second level", 1, 5, 1, "BlendFunc 1 1"},
        {"mode 5, first level: the default", 1, 5, 0, "BlendFunc 770 771"},
        {"factors outside the table", 1, 6, 0, "BlendFunc 770 771"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        glrecorder::calls().clear();
        glpoly_setBlendFunc(c.translucent, c.blend, c.level);
        EXPECT_EQ(glrecorder::named("BlendFunc"), std::vector<std::string>{c.call});
    }
    // A reversed translucent masked wall with blend 5 sets mode 5's second level.
    twoRooms(-16384, 0);
    const int32_t portal = eastWall(0, 0);
    wallArray[portal].cstat = 0x290;
    wallArray[portal].maskpicnum = TILE_MARKS;
    wallBlend[portal] = 5;
    draw(-3000, 0, -8192, 0, 0);
    glrecorder::calls().clear();
    glpoly_renderMaskedWall(renderMaskedWallList[0]);
    EXPECT_EQ(glrecorder::named("BlendFunc"), std::vector<std::string>{"BlendFunc 1 1"});
    wallBlend[portal] = 0;
    glpoly_blendTable[5][1] = saved;
    glpoly_blendTable[6][0] = saved6;
}

TEST_F(GlWalls, MaskedWallTileFallsBackToTileZero)
{
    twoRooms(-16384, 0);
    const int32_t portal = eastWall(0, 0);
    wallArray[portal].cstat = 0x10;
    for (const int16_t over : {(int16_t)-5, (int16_t)30720})
    {
        wallArray[portal].maskpicnum = over;
        draw(-3000, 0, -8192, 0, 0);
        polys().clear();
        glpoly_renderMaskedWall(renderMaskedWallList[0]);
        ASSERT_EQ(polys().size(), 1u);
        EXPECT_EQ(polys()[0].tile, 0);
    }
    // A scan number outside the pass's tables draws nothing.
    polys().clear();
    glpoly_renderMaskedWall(-1);
    glpoly_renderMaskedWall((int16_t)glScans.numScans);
    EXPECT_TRUE(polys().empty());
}

// ---- skies ----

int32_t skyRoom(bool floor)
{
    const int32_t s = oneRoom();
    (floor ? sectorArray[s].floorflags : sectorArray[s].ceilingflags) = 1;
    (floor ? sectorArray[s].floorpicnum : sectorArray[s].ceilingpicnum) = TILE_BRICK;
    return s;
}

TEST_F(GlWalls, ParallaxSkyPanelsAndClamping)
{
    struct Case
    {
        const char *name;
        uint8_t bits;
        int16_t override_;
        std::vector<int8_t> offsets;
        bool clamp;
        size_t tiles; // distinct panel tiles seen at least
    } cases[] = {
        {"one panel", 0, -1, {0}, false, 1},
        {"same panels", 2, -1, {0, 0, 0, 0}, false, 1},
        {"differing", 2, -1, {0, 1, 2, 3}, true, 2},
        {"override", 0, 2, {0, 1, 2, 3}, true, 2},
        // A log above 11 would shift by a negative amount; panels beyond the record's 16 wrap into it.
        {"huge override", 2, 40, {0, 1, 2, 3}, true, 1},
    };
    for (const bool floor : {false, true})
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (floor ? " floor" : " ceiling"));
            const int32_t s = skyRoom(floor);
            ParallaxSky *sky = renderGetParallaxSky(TILE_BRICK);
            sky->lognumtiles = c.bits;
            for (size_t i = 0; i < c.offsets.size(); i++)
                sky->tileOffsets[i] = (uint8_t)c.offsets[i];
            glpoly_skyBitsOverride = c.override_;
            // The eye near the sky's plane, so that the strip fills the view beyond the room's edge.
            draw(0, 0, floor ? -400 : -16000, 300 << 16, (int16_t)s);
            std::set<int16_t> tiles;
            size_t skies = 0;
            for (const Poly &p : polys())
                if (p.sky)
                {
                    skies++;
                    tiles.insert(p.tile);
                    EXPECT_EQ(p.clamp != 0, c.clamp);
                    EXPECT_FALSE(p.strips);
                    EXPECT_EQ(p.face, 0);
                }
            EXPECT_GT(skies, 0u);
            EXPECT_GE(tiles.size(), c.tiles);
            EXPECT_EQ(glDrawState.clamp, 0);
            EXPECT_EQ(glDrawState.drawingSky, 0);
        }
}

TEST_F(GlWalls, SkyStripRowsAndPanelTilesOutsideTheRange)
{
    // Below a floor sky's strip every point shows the tile's last row.
    int32_t s = skyRoom(true);
    draw(0, 0, -8192, 0, (int16_t)s);
    size_t lastRow = 0;
    for (const Poly &p : polys())
        if (p.sky && p.d[0] == 0 && p.u[0] == 0 && p.u[1] == 0 && p.u[2] == 0)
        {
            lastRow++;
            for (size_t i = 0; i < p.xy.size() / 2; i++)
                EXPECT_NEAR(p.texV(p.xy[i * 2], p.xy[i * 2 + 1]), 63, 1e-3);
        }
    EXPECT_GT(lastRow, 0u);

    // Above a ceiling sky's strip the first row.
    s = skyRoom(false);
    draw(0, 0, -8192, 0, (int16_t)s);
    size_t firstRow = 0;
    for (const Poly &p : polys())
        if (p.sky && p.d[0] == 0 && p.u[0] == 0 && p.u[1] == 0 && p.u[2] == 0)
        {
            firstRow++;
            for (size_t i = 0; i < p.xy.size() / 2; i++)
                EXPECT_NEAR(p.texV(p.xy[i * 2], p.xy[i * 2 + 1]), 0, 1e-3);
        }
    EXPECT_GT(firstRow, 0u);

    // A panel whose tile lies below 0 is skipped, the others drawn.
    ParallaxSky *sky = renderGetParallaxSky(TILE_BRICK);
    sky->lognumtiles = 1;
    sky->tileOffsets[0] = 0;
    sky->tileOffsets[1] = (uint8_t)(int8_t)-5;
    s = skyRoom(false);
    for (int32_t angle = 0; angle < 2048; angle += 256)
        draw(0, 0, -8192, angle << 16, (int16_t)s);
    EXPECT_GT(glWallCounts.skyPanelsSkipped, 0);
    for (const Poly &p : polys())
        EXPECT_GE(p.tile, 0);
}

// A wall reaching behind the viewer starts its sky edge far left of the screen: the strip still covers the edge's
// whole part in the view, with the texels of an edge that starts at the screen's left.
TEST_F(GlWalls, SkyOverAnEdgeFromFarOffTheScreen)
{
    const int32_t s = skyRoom(false);
    renderGetParallaxSky(TILE_BRICK)->lognumtiles = 3;
    const double xs[] = {0.5, 80, 160, 240, 319};
    auto texelsAbove = [&](float x0, float x1)
    {
        draw(0, 0, -8192, 0, (int16_t)s);
        openSpans();
        polys().clear();
        glpoly_drawSky(0, s, -1, x0, x1, 190, 190);
        std::vector<double> u;
        for (const double x : xs)
        {
            // The strip's panels, not the first row above them, which has no u.
            const Poly *p = under({x, 185}, [](const Poly &q) { return q.sky && q.tile == TILE_BRICK && q.u[0] != 0; });
            u.push_back(p ? p->texU(x, 185) : -1);
        }
        return u;
    };
    const std::vector<double> onScreen = texelsAbove(0, 320);
    for (size_t i = 0; i < onScreen.size(); i++)
        ASSERT_GE(onScreen[i], 0) << "the strip over x " << xs[i];
    struct Case
    {
        const char *name;
        float x0, x1;
    } cases[] = {{"from far left", -130560, 320}, {"to far right", 0, 131584}, {"both", -130560, 131584}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<double> u = texelsAbove(c.x0, c.x1);
        for (size_t i = 0; i < u.size(); i++)
            EXPECT_NEAR(u[i], onScreen[i], 1e-3) << "the strip over x " << xs[i];
    }
}

TEST_F(GlWalls, SkyEndsAtANeighboursSky)
{
    twoRooms(-16384, 0);
    sectorArray[0].ceilingflags = sectorArray[1].ceilingflags = 1;
    draw(-3000, 0, -8192, 0, 0);
    openSpans();
    polys().clear();
    const int32_t portal = eastWall(0, 0);
    glpoly_drawSky(0, 0, wallArray[portal].backsector, 10, 300, 40, 40);
    EXPECT_TRUE(polys().empty()) << "the sky continues into the neighbour";
    glpoly_drawSky(0, 0, -1, 10, 300, 40, 40);
    EXPECT_FALSE(polys().empty());
}

TEST_F(GlWalls, SkyboxFacesAndTheirCoordinates)
{
    const char *faces[6] = {"ft.png", "rt.png", "bk.png", "lf.png", "up.png", "dn.png"};
    ASSERT_EQ(hightile_setSkybox(TILE_BRICK, 0, faces, 0), 0);
    for (const bool floor : {false, true})
    {
        SCOPED_TRACE(floor ? "floor" : "ceiling");
        const int32_t s = skyRoom(floor);
        std::set<int32_t> seen;
        // Around, and looking up and down (the faces beyond the sides lie off a level view).
        for (int32_t angle = 0; angle < 2048; angle += 512)
            for (const int32_t horizon : {100, 400, -200})
            {
                draw(0, 0, -8192, angle << 16, (int16_t)s, horizon << 16);
                for (const Poly &p : polys())
                {
                    if (!p.sky)
                        continue;
                    seen.insert(p.face);
                    EXPECT_EQ(p.clamp, 1);
                    if (p.face >= 1 && p.face <= 4)
                        for (size_t i = 0; i < p.xy.size() / 2; i++)
                        {
                            const double x = p.xy[i * 2], y = p.xy[i * 2 + 1];
                            EXPECT_GE(p.texU(x, y), -0.01);
                            EXPECT_LE(p.texU(x, y), 64.01);
                            EXPECT_GE(p.texV(x, y), -0.01);
                            EXPECT_LE(p.texV(x, y), 64.01);
                        }
                }
            }
        EXPECT_EQ(seen.count(0), 0u) << "every skybox polygon names its face";
        for (int32_t f = 1; f <= 4; f++)
            EXPECT_EQ(seen.count(f), 1u) << "side " << f;
        EXPECT_EQ(seen.count(floor ? 6 : 5), 1u) << "the face beyond the sides";
        EXPECT_EQ(glpoly_skyboxFace, 0);
        EXPECT_EQ(glDrawState.clamp, 0);
    }
    // Without hightile the parallax sky is drawn.
    r_hightile = 0;
    draw(0, 0, -8192, 0, (int16_t)skyRoom(false));
    for (const Poly &p : polys())
        EXPECT_EQ(p.face, 0);
}

TEST_F(GlWalls, EveryViewOfTheSampleMapsDrawsWithoutFault)
{
    // The bunch drawer over whole sample maps: no polygon with a mapping that is not finite, spans always closed.
    struct Sample
    {
        const char *name;
        datawriter::MapImage (*map)(void);
    } samples[] = {{"sample7", datawriter::sampleMapVersion7}};
    for (const Sample &m : samples)
        for (int32_t angle = 0; angle < 2048; angle += 128)
        {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(angle));
            ASSERT_TRUE(loadSample(m.map(), {true, false, false}));
            draw(1024, 1024, -6144, angle << 16, 0);
            EXPECT_GT(count(isWall), 0u);
            for (const Poly &p : polys())
                for (int i = 0; i < 3; i++)
                    ASSERT_TRUE(std::isfinite(p.d[i]) && std::isfinite(p.u[i]) && std::isfinite(p.v[i]));
        }
}

} // namespace
