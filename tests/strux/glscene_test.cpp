// The GL scene pass on maps built in code: the scan and bunch order through a recording bunch drawer against the
// software renderer's visible walls, the GL state a pass leaves, and full or damaged tables.
#include "glscene.h"

#include "drawrooms.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glsetup.h"
#include "glspans.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

// One call of the bunch drawer. The scan numbers are copied out of the chain in order; they index
// glScans.wall, leftX and rightX, which the tests read once the pass is over.
struct DrawnBunch
{
    std::vector<int32_t> scans;
};
// recordBunch goes into a plain function pointer and cannot reach the fixture, so the record lives
// in a static. SetUp and glWalls empty it before a pass.
std::vector<DrawnBunch> &drawnBunches()
{
    static std::vector<DrawnBunch> d;
    return d;
}

// Stands for the bunch drawer: records the bunch's scans and enters every neighbour behind them, as the drawer
// does for each portal it finds open (here: all of them).
void recordBunch(int32_t bunch)
{
    // Follows the chain from bunchFirst through next until a negative index. The step bound lets
    // through one entry more than numScans, so a chain that runs in a circle ends here and shows
    // up as a list longer than the table.
    DrawnBunch d;
    int32_t i = glScans.bunchFirst[bunch];
    for (int32_t steps = 0; i >= 0 && steps <= glScans.numScans; steps++)
    {
        d.scans.push_back(i);
        i = glScans.next[i];
    }
    // The chain is recorded before any neighbour is entered, because glpoly_scanSector can add
    // scans and bunches. The loop below then walks the local copy, not the live tables.
    drawnBunches().push_back(d);
    for (int32_t z : d.scans)
    {
        // The range check comes before the bit test since the damaged maps hold backsector values
        // such as 5000 and -7, which would index outside renderSectorSeen. The seen mark is one
        // bit per sector: sector 10 is bit 2 of byte 1. Sectors already marked are not scanned
        // again.
        const int32_t ns = wallArray[glScans.wall[z]].backsector;
        if (ns >= 0 && ns < sectorCount && !((renderSectorSeen[ns >> 3] >> (ns & 7)) & 1))
            glpoly_scanSector(ns);
    }
}

// Puts the view, the GL recorder and the pass state at a known start, and offers the two wall
// collectors. Both draw through the same drawrooms call and differ in renderMode, so their results
// can be compared for one view.
class GlScene : public ::testing::Test
{
  protected:
    RenderWorld world;
    void SetUp() override
    {
        resetViewState();
        world.setFrame(320, 200);
        glrecorder::install();
        glpoly_installScene();
        // Set after glpoly_installScene, so that the recorder is what remains in the hook whatever
        // the install puts there.
        glpoly_drawBunch = recordBunch;
        glpoly_spanPolygonSink = nullptr;
        drawnBunches().clear();
        glpoly_viewRoll = 0;
        glpoly_preparingMirror = 0;
        r_polygonmode = 0;
        // The pass remembers its last window and modes between frames. A fresh state makes the
        // first pass of a test set the viewport again, which the tests that count GL calls rely
        // on.
        glScenePass = GlScenePassState{};
        glView = GlViewState{};
    }
    void TearDown() override
    {
        // These globals outlive the fixture: mode 0 brings back the software renderer, and the
        // cleared hooks keep later tests from calling into this one's recorder.
        renderMode = 0;
        glpoly_drawBunch = nullptr;
        glRenderer.glpoly_renderRooms = nullptr;
    }
    // The walls the software renderer finds visible from the view.
    static std::set<int32_t> softwareWalls(const View &v)
    {
        // Mode 0 sends drawrooms through the software renderer, which leaves its visible segments
        // in wallSegments. The set drops repeats, as one wall may own several segments.
        renderMode = 0;
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        std::set<int32_t> walls;
        for (int32_t i = 0; i < renderSegmentCount; i++)
            walls.insert(wallSegments.wall[i]);
        return walls;
    }
    static std::set<int32_t> glWalls(const View &v)
    {
        // Mode 3 sends the same view through the GL pass, where recordBunch fills the list. Scan
        // numbers are turned into wall numbers after the pass, so this must run before another
        // pass refills glScans.
        renderMode = 3;
        drawnBunches().clear();
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        std::set<int32_t> walls;
        for (const DrawnBunch &b : drawnBunches())
            for (int32_t z : b.scans)
                walls.insert(glScans.wall[z]);
        return walls;
    }
};

// One sector with a hole in it: walls 0 to 3 are the outer box and 4 to 7 the pillar. Tests rely
// on that numbering. The ceiling is at -16384 and the floor at 0, as z grows downward.
void roomWithPillar(void)
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    b.loop(s, {{-256, -256}, {-256, 256}, {256, 256}, {256, -256}});
    dressSector(s);
    finishWorld();
}

// Sectors 0, 1 and 2 along x, the middle one lower and shallower. The outer rooms have extra
// points at y -512 and 512, so that their edges match the middle room's sides at x = 0 and x = 512
// and link() can join them. The walls are 0 to 5, 6 to 9 and 10 to 15.
void threeRooms(void)
{
    WorldBuilder b;
    int a = b.sector({{-2048, -1024}, {0, -1024}, {0, -512}, {0, 512}, {0, 1024}, {-2048, 1024}}, -16384, 0);
    int m = b.sector(WorldBuilder::box(0, -512, 512, 512), -12288, -2048);
    int c = b.sector({{512, -1024}, {2560, -1024}, {2560, 1024}, {512, 1024}, {512, 512}, {512, -512}}, -20480, 1024);
    b.link();
    dressSector(a);
    dressSector(m);
    dressSector(c);
    finishWorld();
}

// 300 narrow sectors in a row along x.
void longRow(void)
{
    // The row runs from x = 0 to 19200 in steps of 64. A viewer at x = 100 is therefore in sector
    // 1, which spans 64 to 128, and sees far down the row through hundreds of portals.
    WorldBuilder b;
    for (int i = 0; i < 300; i++)
        dressSector(b.sector(WorldBuilder::box(i * 64, -512, (i + 1) * 64, 512), -16384, 0));
    b.link();
    finishWorld();
}

TEST_F(GlScene, ScansHoldEveryWallTheSoftwareRendererSees)
{
    // Angles and horizons are 16.16 fixed point, with 2048 angle units to a turn. From (-1800,
    // -1500), angle 256 is 45 degrees and looks across the pillar; 1280 looks back the opposite
    // way. Horizon 100 is level in a frame 200 high, and the last field is the viewer's sector.
    const View views[] = {
        {"pillar", roomWithPillar, -1800, -1500, -8192, 256 << 16, 100 << 16, 0},
        {"pillar-behind", roomWithPillar, 1500, 1200, -8192, 1280 << 16, 100 << 16, 0},
        {"rooms", threeRooms, -1800, 100, -6144, 0, 100 << 16, 0},
        {"rooms-back", threeRooms, 2400, -800, -8192, 1160 << 16, 130 << 16, 2},
        {"row", longRow, 100, 0, -8192, 0, 100 << 16, 1},
        {"sample",
         [] {
             EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, true}));
         },
         1024, 1024, -6144, 256 << 16, 100 << 16, 0},
        {"sample-turned",
         [] {
             EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, true}));
         },
         1024, 1024, -6144, 1300 << 16, 100 << 16, 0},
    };
    for (const View &v : views)
    {
        SCOPED_TRACE(v.name);
        v.build();
        const std::set<int32_t> sw = softwareWalls(v);
        const std::set<int32_t> ours = glWalls(v);
        // An empty software set would let the comparison below pass without testing anything.
        ASSERT_FALSE(sw.empty());
        std::string missing;
        // The comparison runs one way: a wall the software renderer shows must be in a bunch, but
        // the GL scan may hold more, since a wall hidden behind another is harmless there.
        for (int32_t w : sw)
            if (!ours.count(w))
                missing += " " + std::to_string(w);
        EXPECT_EQ(missing, "") << "walls the software renderer draws that no bunch holds";
        // Every bunch ends, every scan is drawn once.
        std::set<int32_t> scans;
        for (const DrawnBunch &b : drawnBunches())
            for (int32_t z : b.scans)
                EXPECT_TRUE(scans.insert(z).second) << "scan " << z << " in two bunches";
        // The pass takes a bunch off the list as it is drawn, so none may be left at the end.
        EXPECT_EQ(glScans.numBunches, 0);
    }
}

TEST_F(GlScene, NearerBunchesAreDrawnFirst)
{
    roomWithPillar();
    const View v = {"pillar", roomWithPillar, -1800, -1500, -8192, 256 << 16, 100 << 16, 0};
    glWalls(v);
    const std::vector<DrawnBunch> &d = drawnBunches();
    ASSERT_GE(d.size(), 2u);
    int32_t ordered = 0;
    // Compares each scan with those of later bunches, so a wrong order is found even between
    // bunches that were not drawn one after the other.
    for (size_t i = 0; i < d.size(); i++)
        for (size_t j = i + 1; j < d.size(); j++)
            for (int32_t a : d[i].scans)
                for (int32_t b : d[j].scans)
                {
                    // Scans that share no columns may come in either order. Touching edges count
                    // as apart: one ending at column 50 and one starting at 50 are skipped.
                    if (glScans.rightX[a] <= glScans.leftX[b] || glScans.rightX[b] <= glScans.leftX[a])
                        continue;
                    // A later bunch never lies in front of an earlier one where they share columns.
                    EXPECT_NE(renderWallInFront(b, a), 0) << "scan " << b << " drawn after " << a;
                    ordered++;
                }
    // Without at least one overlapping pair the order check above would have compared nothing.
    EXPECT_GT(ordered, 0) << "the view was meant to put the pillar before the far walls";
    // The pillar (walls 4..7) is drawn before any outer wall it hides.
    EXPECT_GE(wallArray[glScans.wall[d[0].scans[0]]].backsector, -1);
    EXPECT_GE(glScans.wall[d[0].scans[0]], 4);
    // Shows that the order came from comparing bunches, not from the sequence in which the walls
    // were scanned.
    EXPECT_GT(glScenePass.bunchFrontCalls, 0);
}

TEST_F(GlScene, PassSetsViewportProjectionAndDepthOnce)
{
    roomWithPillar();
    renderMode = 3;
    // Left by no pass of this view (the software renderer drew until now): the first GL pass at level pitch is
    // not widened as if it looked straight up.
    glView.pitchCos = 0;
    drawrooms(-1800, -1500, -8192, 256 << 16, 100 << 16, 0);
    const std::vector<std::string> viewports = glrecorder::named("Viewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0], "Viewport 0 0 320 200");
    const std::vector<float> &m = glrecorder::lastMatrix();
    ASSERT_EQ(m.size(), 16u);
    // The matrix is in GL's column order, so w is 200 times z. Equal values in m[0] and m[11] give
    // x / z, a view of 45 degrees to either side; m[5] / m[11] is 1.6, the frame's 320 / 200,
    // which keeps pixels square.
    EXPECT_FLOAT_EQ(m[0], 200.0f);
    EXPECT_FLOAT_EQ(m[11], 200.0f);
    EXPECT_FLOAT_EQ(m[5], 320.0f);
    EXPECT_EQ(m[2], 1);
    EXPECT_EQ(m[6], 1);
    EXPECT_EQ(m[10], 1);
    EXPECT_EQ(m[14], -1);
    EXPECT_EQ(m[1], 0);
    const std::vector<std::string> depth = glrecorder::named("DepthFunc");
    ASSERT_FALSE(depth.empty());
    EXPECT_EQ(depth.back(), "DepthFunc " + std::to_string(GL_LEQUAL));
    // Filling is what a new context does anyway, so a pass in fill mode has no need to say so.
    EXPECT_TRUE(glrecorder::named("PolygonMode").empty());
    // Straight ahead: no pitch, no roll.
    EXPECT_FLOAT_EQ(glView.pitchSin, 0);
    EXPECT_FLOAT_EQ(glView.pitchCos, 1);
    EXPECT_EQ(glView.rollSin, 0);
    EXPECT_EQ(glView.rollCos, 1);
    EXPECT_EQ(glView.horizon, 100);
    // An upright, level view is a plain rectangle, hence four corners.
    EXPECT_EQ(glScenePass.outlineCount, 4);

    // The same window again: no viewport; line mode: cleared white, set once, restored to fill later.
    glrecorder::calls().clear();
    r_polygonmode = 1;
    drawrooms(-1800, -1500, -8192, 256 << 16, 100 << 16, 0);
    EXPECT_TRUE(glrecorder::named("Viewport").empty());
    ASSERT_EQ(glrecorder::named("PolygonMode").size(), 1u);
    // A mode set's new context: the same window is set up again, and the line mode with it.
    glrecorder::calls().clear();
    // Makes the pass forget the window and polygon mode it set last; without it the next pass
    // would take both as still in force and skip them.
    glpoly_resetScenePass();
    drawrooms(-1800, -1500, -8192, 256 << 16, 100 << 16, 0);
    EXPECT_EQ(glrecorder::named("Viewport").size(), 1u) << "a new context has GL's own viewport";
    EXPECT_EQ(glrecorder::named("PolygonMode").size(), 1u) << "and fills its polygons";
    EXPECT_EQ(glrecorder::named("PolygonMode")[0],
              "PolygonMode " + std::to_string(GL_FRONT_AND_BACK) + " " + std::to_string(GL_LINE));
    EXPECT_EQ(glrecorder::named("ClearColor").size(), 1u);
    glrecorder::calls().clear();
    r_polygonmode = 0;
    drawrooms(-1800, -1500, -8192, 256 << 16, 100 << 16, 0);
    ASSERT_EQ(glrecorder::named("PolygonMode").size(), 1u);
    EXPECT_EQ(glrecorder::named("PolygonMode")[0],
              "PolygonMode " + std::to_string(GL_FRONT_AND_BACK) + " " + std::to_string(GL_FILL));
    // The white clear colour goes with line mode, so the return to filling sets none.
    EXPECT_TRUE(glrecorder::named("ClearColor").empty());
}

// The projection's widening follows the pitch of the pass it sets up, never the pass before: a pass that pitches
// after a level one, in the same window, sets the viewport and projection again, and so does the level one after.
TEST_F(GlScene, TheProjectionFollowsThePitchOfItsOwnPass)
{
    roomWithPillar();
    renderMode = 3;
    struct Case
    {
        const char *name;
        int32_t horizon;
        int32_t projectionHack;
        bool widened;
    };
    // The order matters: a pass is judged against the one before it. Horizons 300 and -100 are
    // both 200 rows from level, and the last case pitches with the widening switched off, so its
    // factor stays 1.
    const Case cases[] = {
        {"level", 100 << 16, 1, false},
        {"looking up", 300 << 16, 1, true},
        {"looking down", -100 << 16, 1, true},
        {"level again", 100 << 16, 1, false},
        {"looking up, the widening off", 300 << 16, 0, false},
    };
    float lastRatio = 1;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        r_projectionhack = c.projectionHack;
        glrecorder::calls().clear();
        drawrooms(-1800, -1500, -8192, 256 << 16, c.horizon, 0);
        // The widening expected from the cosine this pass left in glView. A level view has cosine
        // 1 and factor 1; a cosine of 0.6 would give 1 + 0.55455816 * 0.4, about 1.222.
        const float ratio = c.projectionHack ? 1.0f + 0.55455816f * (1.0f - std::fabs(glView.pitchCos)) : 1.0f;
        EXPECT_EQ(c.widened, ratio > 1.01f) << "the pass's own pitch cosine is " << glView.pitchCos;
        const std::vector<std::string> viewports = glrecorder::named("Viewport");
        // An exact match means that nothing has to be set again. The first case is exempt, as a
        // fresh pass state sets the viewport even at factor 1.
        if (ratio == lastRatio && &c != &cases[0])
        {
            EXPECT_TRUE(viewports.empty()) << "the same window and widening are not set again";
            continue;
        }
        ASSERT_EQ(viewports.size(), 1u) << "a new widening sets the viewport again";
        // The extra width is cut to whole pixels and split over both sides. A factor of 1.222
        // gives d = 70, so the viewport starts at -35 and is 390 wide, while the height stays 200.
        const int32_t d = (int32_t)(ratio * 320.0f - 320.0f);
        char expect[80];
        snprintf(expect, sizeof expect, "Viewport %g %g %g %g", (double)(0 - d / 2), 0.0, (double)(320 + d), 200.0);
        EXPECT_EQ(viewports[0], expect);
        ASSERT_EQ(glrecorder::lastMatrix().size(), 16u);
        EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[0], 200.0f / ratio);
        EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[11], 200.0f / ratio);
        lastRatio = ratio;
    }
    // SetUp leaves this setting alone, so the test puts back 1 for the tests that follow.
    r_projectionhack = 1;
}

TEST_F(GlScene, RollAndPitchShapeTheOutline)
{
    roomWithPillar();
    renderMode = 3;
    struct Case
    {
        const char *name;
        float roll;
        int32_t horizon;
        float rollSin, rollCos;
    };
    // Tiny rolls snap to exact values: 0.0005 becomes upright, and 3.1411, about 0.0005 short of
    // pi, becomes exactly upside down. A roll of 0.3 keeps its real sine and cosine.
    const Case cases[] = {
        {"a roll below 0.001 is upright", 0.0005f, 100 << 16, 0, 1},
        {"a roll near a half turn is upside down", 3.1411f, 100 << 16, 0, -1},
        {"a real roll", 0.3f, 100 << 16, std::sin(0.3f), std::cos(0.3f)},
        {"looking up", 0, 300 << 16, 0, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        glpoly_viewRoll = c.roll;
        drawrooms(-1800, -1500, -8192, 256 << 16, c.horizon, 0);
        EXPECT_FLOAT_EQ(glView.rollSin, c.rollSin);
        EXPECT_FLOAT_EQ(glView.rollCos, c.rollCos);
        // A rolled or pitched view may gain or lose corners, but fewer than three would enclose no
        // area.
        EXPECT_GE(glScenePass.outlineCount, 3);
        EXPECT_NEAR(glView.pitchSin * glView.pitchSin + glView.pitchCos * glView.pitchCos, 1.0f, 1e-5f);
        EXPECT_FALSE(drawnBunches().empty());
    }
}

TEST_F(GlScene, FullTablesAndDamagedLoopsEndTheScanSafely)
{
    struct Case
    {
        const char *name;
        void (*build)(void);
        bool overflows;
    };
    const Case cases[] = {
        {"more visible walls than the tables hold",
         []
         {
             WorldBuilder b;
             WorldBuilder::Loop ring;
             // 14000 points on a circle of radius 60000 give walls about 27 units long, so
             // rounding to whole units keeps neighbouring points apart.
             for (int i = 0; i < 14000; i++)
             {
                 const double a = 2 * M_PI * i / 14000;
                 ring.push_back({(int32_t)std::lround(60000 * std::cos(a)), (int32_t)std::lround(60000 * std::sin(a))});
             }
             dressSector(b.sector(ring, -16384, 0));
             finishWorld();
         },
         true},
        {"a loop that never returns to a lower wall",
         []
         {
             roomWithPillar();
             // The pillar's last wall should lead back to wall 4. Pointing at itself, it would
             // hold a walk that waits for the loop's start for good.
             wallArray[7].nextpoint = 7;
         },
         false},
        {"neighbours and points outside the map",
         []
         {
             threeRooms();
             // The map has 3 sectors and 16 walls, so 5000 and 30000 lie past the ends, and -7 is
             // negative without being the usual -1.
             wallArray[1].backsector = 5000;
             wallArray[2].nextpoint = 30000;
             wallArray[8].backsector = -7;
         },
         false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        c.build();
        renderMode = 3;
        drawnBunches().clear();
        // The one viewpoint suits all three maps: the middle of the ring, a place inside the
        // pillar's outline, and 10 units before the first portal.
        drawrooms(-10, 10, -8192, 256 << 16, 100 << 16, 0);
        EXPECT_LE(glScans.numScans, GLSCAN_CAPACITY);
        for (const DrawnBunch &b : drawnBunches())
            EXPECT_LE((int32_t)b.scans.size(), glScans.numScans);
        // Walls that find no room are counted in dropped. The damaged maps are small and must not
        // reach that limit.
        EXPECT_EQ(glScans.dropped > 0, c.overflows) << glScans.dropped << " dropped of " << glScans.numScans;
        EXPECT_FALSE(drawnBunches().empty());
    }
}

} // namespace

namespace
{

TEST_F(GlScene, NearPortalsAreEnteredAtOnce)
{
    struct Case
    {
        const char *name;
        int32_t x;
        bool entered;
    };
    // The portal between the first room and the middle one lies on x = 0; the viewer looks along it.
    const Case cases[] = {
        {"10 units from the portal's line", -10, true},
        {"16 units", -16, true},
        {"40 units", -40, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        threeRooms();
        renderMode = 3;
        glpoly_drawBunch = nullptr; // only the scan of the view's own sector and what it enters at once
        drawrooms(c.x, 0, -8192, 512 << 16, 100 << 16, 0);
        bool middle = false;
        for (int32_t z = 0; z < glScans.numScans; z++)
            middle |= glScans.sector[z] == 1;
        // Sector 1 is bit 1 of byte 0. The mark and the scans are checked together, as an entered
        // sector must also have put walls in the table.
        EXPECT_EQ(((renderSectorSeen[0] >> 1) & 1) != 0, c.entered);
        EXPECT_EQ(middle, c.entered);
    }
}

TEST_F(GlScene, SpriteFilters)
{
    struct Case
    {
        const char *name;
        uint16_t cstat;
        uint8_t xsize;
        int32_t x, y;
        int16_t ang;
        uint8_t showInvisible;
        bool taken;
    };
    // The viewer at (0, 0) looks along +x.
    const Case cases[] = {
        {"face sprite in front", 0, 32, 1000, 0, 0, 0, true},
        {"face sprite behind", 0, 32, -1000, 0, 0, 0, false},
        {"no x size", 0, 0, 1000, 0, 0, 0, false},
        {"invisible", 0x8000, 32, 1000, 0, 0, 0, false},
        {"invisible while they are shown", 0x8000, 32, 1000, 0, 0, 1, true},
        {"one-sided wall sprite facing the viewer", 0x50, 32, 1000, 0, 1024, 0, true},
        {"one-sided wall sprite facing away", 0x50, 32, 1000, 0, 0, 0, false},
        {"two-sided wall sprite behind", 0x10, 32, -1000, 0, 0, 0, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        WorldBuilder b;
        dressSector(b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0));
        finishWorld();
        const int i = spriteInsert(0, 0);
        ASSERT_GE(i, 0);
        Sprite &s = spriteArray[i];
        s.x = c.x;
        s.y = c.y;
        s.z = -4096;
        s.cstat = c.cstat;
        s.xsize = c.xsize;
        s.ysize = 32;
        s.ang = c.ang;
        s.picnum = TILE_BRICK;
        showInvisibleSprites = c.showInvisible;
        renderMode = 3;
        renderSpriteCount = 0; // as the masked pass of the frame before leaves it
        drawrooms(0, 0, -8192, 0, 100 << 16, 0);
        EXPECT_EQ(renderSpriteCount, c.taken ? 1 : 0);
        // A global that SetUp does not reset, so it is put back before the next case or test.
        showInvisibleSprites = 0;
    }
}

} // namespace
