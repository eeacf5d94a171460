// The view pass on maps built in code and on the sample maps: golden frames, invariants, scan and bunch rules.
#include "drawrooms.h"

#include "baselayer.h"
#include "capture.h"
#include "hooks.h"
#include "mapwriter.h"
#include "mirror.h"
#include "golden.h"
#include "renderfixture.h"
#include "renderwalls.h"
#include "stacksector.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

using namespace renderfixture;

// A square room of 4096 with the viewer's axis through its middle.
void buildRoom(int16_t wallTile = TILE_BRICK)
{
    // The floor at 0 and ceiling at -16384 put an eye at z -8192 exactly midway between them. The
    // symmetry test depends on this together with the box being centred on the origin.
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s, wallTile);
    finishWorld();
}

// Three rooms in a row: a step up with a lower ceiling between two rooms.
void buildSteps()
{
    WorldBuilder b;
    // The extra points at y -512 and 512 give this outline an edge with the same end points as the
    // step's side at x 0, so link() can join the two as a portal. The third room has the same pair
    // of points at x 512.
    int a = b.sector({{-2048, -1024}, {0, -1024}, {0, -512}, {0, 512}, {0, 1024}, {-2048, 1024}}, -16384, 0);
    // Smaller z is higher: the floor at -2048 is a step up from 0 and the ceiling at -12288 hangs
    // below -16384, which leaves an opening 10240 high. The far room is taller than both others,
    // so its floor and ceiling are out of line with the step too.
    int m = b.sector(WorldBuilder::box(0, -512, 512, 512), -12288, -2048);
    int c = b.sector({{512, -1024}, {2560, -1024}, {2560, 1024}, {512, 1024}, {512, 512}, {512, -512}}, -20480, 1024);
    b.link();
    dressSector(a);
    dressSector(m, TILE_STEP);
    dressSector(c, TILE_PANEL);
    finishWorld();
}

// A room with a square pillar (an inner loop).
void buildPillar()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    // The points run the opposite way round to the outlines in buildSteps, so the pillar's walls
    // face outwards into the room.
    b.loop(s, {{-256, -256}, {-256, 256}, {256, 256}, {256, -256}});
    dressSector(s);
    // The box takes the sector's first four walls and the loop the next four, hence the offset of
    // 4. This comes after dressSector so that the pillar's tile is not overwritten.
    for (int w = sectorArray[s].firstwall + 4; w < sectorArray[s].firstwall + 8; w++)
        wallArray[w].picnum = TILE_MARKS;
    finishWorld();
}

// The sample maps with their slopes flattened and their sprites.
void sample7(void)
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, true}));
}
void sample8(void)
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion8(), {false, false, true}));
}
void roomPlain(void)
{
    buildRoom(TILE_BRICK);
}

// Each row gives a name, a map builder, the eye's x, y and z, then angle, horizon and sector.
// Angles are 16.16 fixed point with 2048 units to a turn, so 256 << 16 is 45 degrees; the 12345 in
// room-down adds a fraction of a unit. The names label the golden frames, and
// SameViewTwiceGivesTheSameFrame picks its row by index.
const View views[] = {
    {"room-axis", roomPlain, 0, 0, -8192, 0, 100 << 16, 0},
    {"room-corner", roomPlain, -1500, 1400, -6000, 1792 << 16, 80 << 16, 0},
    {"room-down", roomPlain, 300, -200, -8192, (300 << 16) + 12345, 20 << 16, 0},
    {"steps", buildSteps, -1800, 100, -6144, 0, 100 << 16, 0},
    {"steps-back", buildSteps, 2400, -800, -8192, 1160 << 16, 130 << 16, 2},
    {"pillar", buildPillar, -1800, -1500, -8192, 256 << 16, 100 << 16, 0},
    {"sample7", sample7, 1024, 1024, -6144, 256 << 16, 100 << 16, 0},
    {"sample7-east", sample7, 400, 1100, -6144, 0, 100 << 16, 0},
    {"sample8", sample8, 300, 300, -6144, 200 << 16, 100 << 16, 0},
};

// The checksums of the 8-bit frames (CRC-32); PNGs of the same frames are in tests/strux/golden/.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/render_golden_gl.inc"
#else
#include "golden/render_golden.inc"
#endif
};

// The maps and the view settings are globals, so each test starts from resetViewState() and builds
// its own map. Byte 255 marks a pixel that has not been written: tests fill the frame with it and
// then count what is left.
struct Rooms : ::testing::Test
{
    RenderWorld world;
    void SetUp() override { resetViewState(); }

    // The map is rebuilt on every call, because a previous view or test may have left another one
    // in the global arrays.
    int32_t draw(const View &v)
    {
        v.build();
        memset(world.frame, 255, (size_t)world.width * world.height);
        return drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
    }
};

TEST_F(Rooms, GoldenFramesWithEveryPixelWritten)
{
    golden::Run run(goldens, "render_golden", "render");
    for (const golden::Size &size : golden::sizes)
    {
        world.setFrame(size.width, size.height);
        for (const View &v : views)
        {
            draw(v);
            std::string name = golden::Run::name(v.name, size);
            EXPECT_EQ(world.count(255), 0) << name << ": the wall and plane passes leave no pixel of the view";
            run.frame(world, v.name, size);
        }
    }
    run.finish();
}

TEST_F(Rooms, SameViewTwiceGivesTheSameFrame)
{
    world.setFrame(640, 480);
    // Row 3 is "steps", which has portals. Both calls rebuild the map and refill the frame, so a
    // difference could only come from state that the first pass left behind.
    draw(views[3]);
    uint32_t first = world.checksum();
    draw(views[3]);
    EXPECT_EQ(world.checksum(), first);
}

TEST_F(Rooms, SymmetricRoomSeenFromItsAxisGivesASymmetricFrame)
{
    // Plain walls: the texture's own pattern is not symmetric, the geometry and shading are.
    static uint8_t plain[64 * 64];
    memset(plain, colour(1, 28), sizeof(plain));
    setTestTile(60, 64, 64, plain);
    static uint8_t floorPlain[32 * 32];
    memset(floorPlain, colour(2, 28), sizeof(floorPlain));
    setTestTile(61, 32, 32, floorPlain);
    for (const golden::Size &size : golden::sizes)
    {
        world.setFrame(size.width, size.height);
        buildRoom(60);
        // buildRoom dresses the sector afresh for each size, so the plain floor and ceiling tile
        // has to be put back after it.
        sectorArray[0].floorpicnum = 61;
        sectorArray[0].ceilingpicnum = 61;
        memset(world.frame, 255, (size_t)world.width * world.height);
        drawrooms(0, 0, -8192, 0, 100 << 16, 0);
        // Column half + j mirrors column half - j. The edge rows are integer ramps walked from each wall's left
        // end, and wall depth scales are exact every fourth column from there: a mirrored pixel may sit on the
        // other side of an edge one row away, or be one shade step apart; nothing else may differ.
        int32_t half = viewWindow.halfWidth, mismatches = 0, unexplained = 0;
        // With a half width of 160, j runs from 1 to 159 and pairs column 161 with 159 up to 319
        // with 1. Columns 160 and 0 have no partner and are not compared.
        auto at = [&](int32_t x, int32_t y) { return world.frame[y * size.width + x]; };
        for (int32_t y = 0; y < size.height; y++)
            for (int32_t j = 1; j < half; j++)
            {
                uint8_t a = at(half + j, y), b = at(half - j, y);
                if (a == b)
                    continue;
                mismatches++;
                // The pixel counts as an edge case if the one above or below it on the right side
                // has the left side's colour. The tests on y keep the lookup inside the frame.
                bool edge = (y > 0 && at(half + j, y - 1) == b) || (y + 1 < size.height && at(half + j, y + 1) == b);
                // A colour byte is its ramp times 32 plus a shade. Bytes 60 and 59 are both in
                // ramp 1 and one shade apart, so they pass; 64 and 63 also differ by 1 but lie in
                // ramps 2 and 1, so they do not.
                bool shade = a / 32 == b / 32 && (a % 32 - b % 32 == 1 || b % 32 - a % 32 == 1);
                unexplained += !edge && !shade;
            }
        EXPECT_EQ(unexplained, 0) << size.width << "x" << size.height;
        // This also bounds the tolerated differences, to fewer than two per row on average: below
        // 400 in a frame 200 rows high.
        EXPECT_LT(mismatches, size.height * 2) << size.width << "x" << size.height;
        EXPECT_EQ(world.count(255), 0);
    }
}

TEST_F(Rooms, SectorOutsideEveryRoomDrawsNothing)
{
    world.setFrame(320, 200);
    buildRoom();
    memset(world.frame, 255, 320 * 200);
    // Set to 1 beforehand, so that the 0 expected below can only come from the call itself.
    renderFrameClean = 1;
    EXPECT_EQ(drawrooms(99999, 99999, -8192, 0, 100 << 16, -1), 0);
    EXPECT_EQ(world.count(255), 320 * 200);
    EXPECT_EQ(renderFrameClean, 0) << "cleared also by an early return";

    // 4096 + s draws from s even when the point lies outside it.
    drawrooms(99999, 0, -8192, 1024 << 16, 100 << 16, 4096 + 0);
    EXPECT_LT(world.count(255), 320 * 200);
}

#if THORNVEL_GL
// It starts at -1, which is no sector's index, so the 2 expected later also proves that the hook
// was called.
int16_t glRoomsSector = -1;
void glRooms(int32_t, int32_t, int32_t, int32_t, int32_t, int16_t sector)
{
    glRoomsSector = sector;
}

TEST_F(Rooms, OpenGlModeHandsTheViewToTheOpenGlRenderer)
{
    world.setFrame(320, 200);
    buildSteps();
    glRenderer.glpoly_renderRooms = glRooms;
    renderMode = 3;
    memset(world.frame, 255, 320 * 200);
    // Sector 0 is passed in, but x 1000 lies in the third room, which spans 512 to 2560. The hook
    // must therefore receive 2 and not the caller's guess.
    EXPECT_EQ(drawrooms(1000, 0, -6144, 0, 100 << 16, 0), 0);
    // The mode and the hook are globals, so they are put back before the checks; otherwise later
    // tests would not draw in software.
    renderMode = 0;
    glRenderer.glpoly_renderRooms = nullptr;
    EXPECT_EQ(glRoomsSector, 2) << "the sector is resolved first";
    EXPECT_EQ(renderView.x, 1000) << "the viewer is set up";
    EXPECT_EQ(world.count(255), 320 * 200) << "nothing is drawn in software";
}
#endif

TEST_F(Rooms, ViewClosedByTheFirstBunchStops)
{
    world.setFrame(320, 200);
    buildRoom();
    memset(world.frame, 255, 320 * 200);
    drawrooms(0, 0, -8192, 0, 100 << 16, 0);
    EXPECT_EQ(renderColumnsOpen, 0);
    // A column is closed once its upper bound has passed its lower one. The room has solid walls
    // on all sides, so they close all 320 columns.
    for (int32_t x = 0; x < 320; x++)
        ASSERT_GT(columnBounds.upper[x], columnBounds.lower[x]);
}

TEST_F(Rooms, NearPortalScansTheSectorBehindAtOnce)
{
    world.setFrame(320, 200);
    buildSteps();
    // Two units in front of the step's portal: the step and the room behind are marked seen.
    drawrooms(-2, 0, -6144, 0, 100 << 16, 0);
    // The seen flags hold one bit per sector: in byte 0, value 2 stands for sector 1 and value 4
    // for sector 2.
    EXPECT_TRUE(renderSectorSeen[0] & 2) << "the step sector is scanned";
    EXPECT_TRUE(renderSectorSeen[0] & 4) << "and through it the far room";
    EXPECT_EQ(world.count(255), 0);
}

TEST_F(Rooms, PortalsDrawStepsAndListMaskedWalls)
{
    world.setFrame(320, 200);
    buildSteps();
    // Two walls have sector 1 behind them, one in each outer room. The one in the first room
    // starts at x 0 and the one in the far room at x 512, so the test on x picks a single wall and
    // the expected count is 1.
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector == 1 && wallArray[w].x == 0)
            wallArray[w].cstat = 0x10;
    drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
    EXPECT_EQ(renderMaskedWallCount, 1) << "the masked portal is listed for the masked pass";
    EXPECT_GT(renderSpriteClipCount, 0);
}

TEST_F(Rooms, ParallaxCeilingsOnBothSidesDrawNoUpperStep)
{
    world.setFrame(320, 200);
    // Down the middle column: the brick upper step above the step's opening, or, with parallax ceilings
    // everywhere, the sky (drawn by the sky pass, so left untouched here) straight down to the far room.
    struct Case
    {
        uint16_t ceilingFlags;
        bool brickAbove;
    } cases[] = {{0, true}, {1, false}};
    // Without the sky pass the sky's columns stay untouched, which shows where it would draw.
    void (*skyHook)(int32_t, int32_t) = renderDrawSkyHook;
    // The hook is a global, so its old value is kept and put back after the loop.
    renderDrawSkyHook = nullptr;
    for (const Case &c : cases)
    {
        buildSteps();
        for (int s = 0; s < sectorCount; s++)
            sectorArray[s].ceilingflags = c.ceilingFlags;
        memset(world.frame, 255, 320 * 200);
        drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
        bool brick = false;
        // Ramp 1 identifies the brick. The scan covers rows 0 to 99 of column 160, the part of the
        // middle column above the horizon at 100.
        for (int32_t y = 0; y < 100; y++)
            brick |= world.frame[y * 320 + 160] / 32 == 1;
        EXPECT_EQ(brick, c.brickAbove) << "ceiling flags " << c.ceilingFlags;
        // Index 160 is the top pixel of the middle column. It must stay unwritten when the ceiling
        // is parallax and be drawn when it is not.
        EXPECT_EQ(world.frame[160] == 255, c.ceilingFlags == 1);
    }
    renderDrawSkyHook = skyHook;
}

TEST_F(Rooms, OneWayPortalIsASolidWallAndHidesTheSectorBehind)
{
    world.setFrame(320, 200);
    buildSteps();
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector == 1 && wallArray[w].x == 0)
        {
            wallArray[w].cstat = 0x20;
            wallArray[w].maskpicnum = TILE_MARKS;
        }
    memset(world.frame, 255, 320 * 200);
    drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
    EXPECT_FALSE(renderSectorSeen[0] & 2) << "the sector behind is never scanned";
    EXPECT_EQ(world.count(255), 0);
    uint32_t oneWay = world.checksum();
    // Nothing but the mask tile changes between the two draws, so a different checksum must come
    // from that tile.
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector == 1 && wallArray[w].x == 0)
            wallArray[w].maskpicnum = TILE_BRICK;
    drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
    EXPECT_NE(world.checksum(), oneWay) << "the portal shows its mask tile";
}

TEST_F(Rooms, EdgeOnAndNearWallsAreNotSegments)
{
    world.setFrame(320, 200);
    buildRoom();
    // Standing on the left wall's line, looking along it: that wall is seen edge-on.
    drawrooms(-2048, 0, -8192, 1536 << 16, 100 << 16, 4096);
    for (int s = 0; s < renderSegmentCount; s++)
        EXPECT_NE(wallSegments.wall[s], 3) << "the wall through the eye is not added";
}

TEST_F(Rooms, SpritesAreOfferedByTheirFacing)
{
    world.setFrame(320, 200);
    buildRoom();
    struct Case
    {
        int32_t x;
        uint16_t cstat;
        uint8_t xsize;
        int16_t ang;
        bool listed;
        const char *what;
    } cases[] = {
        {1000, 0, 64, 0, true, "a face sprite in front"},
        {-1000, 0, 64, 0, false, "a face sprite behind"},
        {1000, 0, 0, 0, false, "xsize 0"},
        {1000, 0x8000, 64, 0, false, "invisible"},
        {1000, 0x50, 64, 1024, true, "a one-sided wall sprite facing the viewer"},
        {1000, 0x50, 64, 0, false, "a one-sided wall sprite facing away"},
        {-1000, 0x20, 64, 0, true, "a floor sprite is always offered"},
    };
    for (const Case &c : cases)
    {
        // Resetting the lists drops the previous case's sprite, so the count can only be 0 or 1.
        spriteListsInit();
        int i = spriteInsert(0, 0);
        Sprite &s = spriteArray[i];
        // This wipes the whole record, including what spriteInsert stored in it, so the sector is
        // written again below. Sector and status are both 0, which agrees with the lists the
        // sprite was inserted into.
        s = Sprite{};
        s.x = c.x;
        s.cstat = c.cstat;
        s.xsize = c.xsize;
        s.ysize = 64;
        s.ang = c.ang;
        s.sectnum = 0;
        drawrooms(0, 0, -8192, 0, 100 << 16, 0);
        EXPECT_EQ(renderSpriteCount, c.listed ? 1 : 0) << c.what;
        if (c.listed)
        {
            EXPECT_EQ(renderSpriteList[0].owner, i) << c.what;
        }
    }
    // The floor sprite from the last case is still in the room and was listed a moment ago, so a
    // count of 0 now is due to this flag alone. The flag is set back to 1 at the end because it
    // outlives the test.
    renderStackCollectSprites = 0;
    drawrooms(0, 0, -8192, 0, 100 << 16, 0);
    EXPECT_EQ(renderSpriteCount, 0) << "no sprites while the scan is told not to collect";
    EXPECT_TRUE(renderSectorSeen[0] & 1);
    renderStackCollectSprites = 1;
}

TEST_F(Rooms, FullBrightnessAtSectorVisibility240)
{
    world.setFrame(320, 200);
    buildRoom();
    sectorArray[0].visibility = 240;
    drawrooms(0, 0, -8192, 0, 100 << 16, 0);
    // The floor's two colours are drawn unshaded however far they are.
    int32_t floorPixels = 0, unshaded = 0;
    for (int32_t y = 150; y < 200; y++)
        for (int32_t x = 0; x < 320; x++)
        {
            uint8_t p = world.frame[y * 320 + x];
            // The floor tile uses ramps 2 and 7, and the exact bytes checked below are its two
            // colours before shading. Rows 150 to 199 lie well below the horizon.
            if (p / 32 == 2 || p / 32 == 7)
            {
                floorPixels++;
                unshaded += p == colour(2, 26) || p == colour(7, 20);
            }
        }
    // Without this minimum the comparison below would also hold if no floor pixel were found at
    // all.
    EXPECT_GT(floorPixels, 1000);
    EXPECT_EQ(unshaded, floorPixels);
}

TEST_F(Rooms, PlaneWithoutAreaLeavesItsPixelsUntouched)
{
    world.setFrame(320, 200);
    buildRoom();
    setTestTile(62, 0, 32, nullptr);
    sectorArray[0].floorpicnum = 62;
    memset(world.frame, 255, 320 * 200);
    drawrooms(0, 0, -8192, 0, 100 << 16, 0);
    EXPECT_GT(world.count(255), 0) << "a tile with x size 0 is not drawn";
    for (int32_t x = 0; x < 320; x++)
        EXPECT_EQ(world.frame[199 * 320 + x], 255);
}

TEST_F(Rooms, RenderToTileWritesTheSameBytesAsAFrameOfItsSize)
{
    // Reference: a 64 x 48 frame with the tile target's projection.
    world.setFrame(48, 64);
    buildSteps();
    renderSetProjection(65536, 65536);
    memset(world.frame, 255, 48 * 64);
    drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
    // The result is copied out because the next setFrame changes the frame it was drawn in.
    std::vector<uint8_t> expected(world.frame, world.frame + 48 * 64);

    world.setFrame(320, 200);
    static uint8_t tilePixels[64 * 48];
    memset(tilePixels, 255, sizeof(tilePixels));
    // The tile refers to this array and does not copy it, so the render writes straight into
    // tilePixels. The 1 x 1 size is a placeholder; the real size is given to renderPushTileTarget.
    setTestTile(200, 1, 1, tilePixels);
    renderPushTileTarget(200, 64, 48);
    drawrooms(-1800, 100, -6144, 0, 100 << 16, 0);
    renderPopTarget();
    videoRowOffsetsStale = 0;
    EXPECT_EQ(memcmp(expected.data(), tilePixels, sizeof(tilePixels)), 0)
        << "a target row is a tile column: the bytes are the frame's";
    EXPECT_EQ(world.count(255), 320 * 200) << "the screen is untouched";
}

TEST_F(Rooms, MirrorViewRecordsItsExtent)
{
    world.setFrame(320, 200);
    buildSteps();
    renderMirrorActive = 1;
    EXPECT_EQ(drawrooms(-1800, 100, -6144, 0, 100 << 16, 0), 1);
    EXPECT_EQ(renderMirrorActive, 1) << "kept for renderFinishMirror";
    EXPECT_LE(mirrorExtent.x1, mirrorExtent.x2) << "the step's portal is in view";
    EXPECT_GT(mirrorExtent.x1, 0);
    EXPECT_LT(mirrorExtent.x2, 319);

    buildRoom();
    renderMirrorActive = 1;
    EXPECT_EQ(drawrooms(0, 0, -8192, 0, 100 << 16, 0), 1);
    // An empty extent is a reversed range, with x1 at the last column and x2 at 0. Users of the
    // extent can detect it by x1 being greater than x2.
    EXPECT_EQ(mirrorExtent.x1, 319) << "no portal: the extent stays empty";
    EXPECT_EQ(mirrorExtent.x2, 0);
    renderFinishMirror();
    EXPECT_EQ(renderMirrorActive, 0);
}

TEST_F(Rooms, SegmentListOverflowIsReportedAndTheScanEnds)
{
    // A hall with thousands of small pillars in front of the viewer: every front face is a segment.
    world.setFrame(1920, 1080);
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -20000, 20000, 20000), -16384, 0);
    int pillars = 0;
    // The pillars fill a wedge that widens with distance: at x 1000, y runs from -800 to 700 in
    // steps of 250, which makes 7 pillars. Each takes four walls, and the test on wallCount stops
    // the grid before the wall array is full.
    for (int32_t x = 1000; x <= 17000; x += 250)
        for (int32_t y = -x * 4 / 5; y <= x * 4 / 5 && wallCount < MAX_WALLS - 8; y += 250)
        {
            b.loop(s, {{x, y}, {x, y + 100}, {x + 100, y + 100}, {x + 100, y}});
            pillars++;
        }
    dressSector(s);
    finishWorld();
    // A pillar off the view axis turns two faces to the eye, so 3100 pillars offer about 6200
    // segments, just over the 6143 at which the list stops.
    ASSERT_GT(pillars, 3100);
    ConsoleCapture capture;
    drawrooms(0, 0, -8192, 0, 100 << 16, 0);
    EXPECT_EQ(renderSegmentCount, 6143) << "indices 0 .. 6142 are used";
    EXPECT_NE(capture.take().find("!!numscans\n"), std::string::npos);
    EXPECT_EQ(renderBunchCount, 0) << "the scan ends before forming bunches";
}

} // namespace
