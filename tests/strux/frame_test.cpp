// The frame target: view window, column start bounds, aspect rules, view angle, clears and render-to-tile.
#include "frame.h"

#include "baselayer.h"
#include "hooks.h"
#include "mirror.h"
#include "renderfixture.h"

#include <gtest/gtest.h>

#include <vector>

#include <random>

namespace
{

using renderfixture::RenderWorld;

// Sets the aspect and mode globals before each test, since they keep whatever an earlier test left
// in them. With videoModeMarker at 0 a test starts outside the game's 8-bit mode and must set 200
// itself to enter it.
struct Frame : ::testing::Test
{
    RenderWorld world;
    void SetUp() override
    {
        r_usenewaspect = 1;
        r_screenaspect = 0;
        videoFullscreen = 0;
        videoModeMarker = 0;
    }
};

TEST_F(Frame, WholeScreenWindow)
{
    world.setFrame(320, 200);
    EXPECT_EQ(viewWindow.width, 320);
    EXPECT_EQ(viewWindow.halfWidth, 160);
    // 2^32 / 320 is 13421772.8, cut to a whole number.
    EXPECT_EQ(viewWindow.widthRecip, 13421772);
    EXPECT_EQ(viewWindow.height, 200);
    EXPECT_EQ(viewWindow.x2EndFixed, 320 << 12);
    for (int c = 0; c < 320; c++)
    {
        ASSERT_EQ(columnBounds.startUpper[c], 0) << "column " << c;
        // The lower bound is exclusive: rows 0..199 give 200.
        ASSERT_EQ(columnBounds.startLower[c], 200) << "column " << c;
    }
    // The table also has an entry for the row just past the last one, 200 * 320 = 64000.
    EXPECT_EQ(frameTarget.rowOffsets[200], 200 * 320);
    EXPECT_EQ(drawLoop.destStep, 320) << "the row pitch is the loops' destination step";
}

TEST_F(Frame, ColumnsOutsideTheWindowHaveNothingToDraw)
{
    world.setFrame(32, 16);
    renderSetViewWindow(10, 5, 20, 9);
    for (int c = 0; c < 32; c++)
    {
        // Rows 5..9 become the bounds 5 and 10 inside the window. Other columns get 1 and 0, an
        // upper bound below the lower one's reach, so a loop from start to end has no rows to
        // visit.
        bool inside = c >= 10 && c <= 20;
        EXPECT_EQ(columnBounds.startUpper[c], inside ? 5 : 1) << "column " << c;
        EXPECT_EQ(columnBounds.startLower[c], inside ? 10 : 0) << "column " << c;
    }
}

// Under the old rule 640x480 gives 65536 * (480 * 320) / (640 * 200) = 78643. Under the new one
// the range is the screen's shape relative to 4:3: 1920x1080 gives 65536 * 4 / 3 = 87381, and
// 1280x1024 gives 65536 * 3840 / 4096 = 61440. A screen aspect of 1609 is read as 16 and 9, so it
// yields the same range as 1920x1080.
TEST_F(Frame, AspectRules)
{
    struct Case
    {
        int32_t width, height, newAspect, fullscreen;
        uint32_t screenAspect;
        int32_t range, aspect;
    } cases[] = {
        {320, 200, 0, 0, 0, 65536, 65536},      {640, 480, 0, 0, 0, 65536, 78643},
        {1920, 1080, 1, 0, 0, 87381, 81920},    {1280, 1024, 1, 1, 1609, 87381, 116508},
        {1280, 1024, 1, 0, 1609, 61440, 81920}, // windowed: r_screenaspect is not used
        {1280, 1024, 1, 1, 1600, 61440, 81920}, // a part of 0 falls back to square pixels
    };
    for (const Case &c : cases)
    {
        videoFullscreen = c.fullscreen;
        r_screenaspect = c.screenAspect;
        world.setFrame(c.width, c.height);
        // The rule is chosen after setFrame, so the window has to be set again for the derived
        // scales to be computed under it.
        viewWindow.newAspectEnabled = c.newAspect;
        renderSetViewWindow(0, 0, c.width - 1, c.height - 1);
        EXPECT_EQ(viewWindow.projectionRange, c.range) << c.width << "x" << c.height;
#if THORNVEL_GL
        // thornvel-gl's new rules start from 81664.
        int32_t aspect = c.aspect == 81920 && c.newAspect ? 81664 : c.aspect;
        // 46080 is 1280:1024 divided by 16:9, or 0.703125, in 16.16. Dividing by it stretches the
        // aspect for pixels that are not square.
        if (c.newAspect && c.screenAspect == 1609 && c.fullscreen)
            aspect = (int32_t)(((int64_t)81664 << 16) / 46080);
#else
        int32_t aspect = c.aspect;
#endif
        EXPECT_EQ(viewWindow.yxAspect, aspect) << c.width << "x" << c.height;
        // These fields are all derived from the aspect and range and have to change together. For
        // 640x480 with aspect 78643, widthScale is 78643 * 640 / 320 = 157286.
        EXPECT_EQ(viewWindow.xyAspect, (int32_t)((1LL << 32) / aspect));
        EXPECT_EQ(viewWindow.widthScale, (int32_t)((int64_t)aspect * c.width / 320));
        EXPECT_EQ(viewWindow.screenScale, (int32_t)(320LL * viewWindow.xyAspect / c.width));
        EXPECT_EQ(viewWindow.projectionRangeRecip, (int32_t)((1LL << 32) / c.range));
    }
}

// The fine angle has 16 fraction bits and a full turn of 2048 units, hence the mask 0x7FFFFFF.
// 32768 is half a unit and rounds to 1; -32768 rounds to -1, which wraps to 2047; -32767 rounds to
// 0. Sine and cosine follow the fine angle instead: half a unit gives a sine of 25 out of 16384,
// though the whole angle is already 1.
TEST_F(Frame, ViewAngleRoundsHalvesAwayFromZero)
{
    world.setFrame(320, 200);
    struct Case
    {
        int32_t fine;
        int16_t angle;
        int32_t cos, sin;
    } cases[] = {
        {32768, 1, 16383, 25}, {-32767, 0, 16383, -25},    {-32768, 2047, 16383, -25},
        {0, 0, 16384, 0},      {512 << 16, 512, 0, 16384},
    };
    for (const Case &c : cases)
    {
        renderSetViewAngle(c.fine);
        EXPECT_EQ(renderView.angle, c.angle) << c.fine;
        EXPECT_EQ(renderView.angleFine, c.fine & 0x7FFFFFF);
        EXPECT_NEAR(renderView.cosAngle, c.cos, 1) << c.fine;
        EXPECT_NEAR(renderView.sinAngle, c.sin, 1) << c.fine;
        EXPECT_EQ(renderView.cosRange, (int32_t)(((int64_t)renderView.cosAngle * viewWindow.projectionRange) >> 16));
    }
}

TEST_F(Frame, ClearViewAreaNeedsTheGameModeUnlessAskedForColourZero)
{
    world.setFrame(32, 16, 9);
    // Columns 4..7 and rows 2..3 make the 8 pixels counted below; the two corner checks show that
    // both ends of the window are included.
    renderSetViewWindow(4, 2, 7, 3);
    renderClearViewArea(5);
    EXPECT_EQ(world.count(9), 32 * 16) << "outside the game's 8-bit mode a colour clear does nothing";
    renderClearViewArea(-1);
    EXPECT_EQ(world.count(0), 4 * 2) << "-1 clears the window with colour 0";
    EXPECT_EQ(world.frame[2 * 32 + 4], 0);
    EXPECT_EQ(world.frame[3 * 32 + 7], 0);
    videoModeMarker = 200;
    renderClearViewArea(5);
    EXPECT_EQ(world.count(5), 8);
    renderClearScreen(6);
    EXPECT_EQ(world.count(6), 32 * 16);
    videoModeMarker = 0;
    renderClearScreen(7);
    EXPECT_EQ(world.count(6), 32 * 16) << "clear screen only in the game's mode";
    // Filling the screen works even with the marker at 0, unlike the clear just above.
    renderFillScreen(8);
    EXPECT_EQ(world.count(8), 32 * 16);
}

// Pushes redirect drawing into tile memory and pops restore the target beneath. The screen window
// starts at column 2 and row 3, so that a restored window can be told from a default one.
TEST_F(Frame, TileTargetStackIsThreeDeep)
{
    world.setFrame(64, 40);
    renderSetViewWindow(2, 3, 61, 30);
    static uint8_t pixels[4][24 * 16];
    for (int t = 0; t < 4; t++)
        setTestTile(100 + t, 1, 1, pixels[t]);

    renderPushTileTarget(100, 0, 16);
    EXPECT_EQ(renderTileTargetDepth(), 0) << "a size of 0 is ignored";
    renderPushTileTarget(100, 24, 16);
    EXPECT_EQ(renderTileTargetDepth(), 1);
    EXPECT_EQ(frameTarget.pixels, pixels[0]);
    EXPECT_EQ(frameTarget.drawingToTile, 1);
    EXPECT_EQ(frameTarget.width, 16) << "a target row is a tile column";
    EXPECT_EQ(frameTarget.height, 24);
    EXPECT_EQ(viewWindow.x2, 15);
    EXPECT_EQ(viewWindow.y2, 23);
    // A tile view is projected with square pixels and a range of 1.0, whatever the screen's aspect
    // was.
    EXPECT_EQ(viewWindow.projectionRange, 65536);
    EXPECT_EQ(viewWindow.yxAspect, 65536);
    EXPECT_EQ(frameTarget.rowOffsets[1], 16);
    EXPECT_EQ(renderTileWidth(100), 24);
    EXPECT_EQ(renderTileHeight(100), 16);

    // Levels 2 and 3 use other tiles, so the pixel pointer tells which level is current after each
    // push and pop.
    renderPushTileTarget(101, 24, 16);
    renderPushTileTarget(102, 24, 16);
    EXPECT_EQ(renderTileTargetDepth(), 3);
    renderPushTileTarget(103, 24, 16);
    EXPECT_EQ(renderTileTargetDepth(), 3) << "a fourth level is ignored";
    EXPECT_EQ(frameTarget.pixels, pixels[2]);

    renderPopTarget();
    renderPopTarget();
    EXPECT_EQ(frameTarget.pixels, pixels[0]);
    EXPECT_EQ(frameTarget.drawingToTile, 1);
    renderPopTarget();
    EXPECT_EQ(renderTileTargetDepth(), 0);
    EXPECT_EQ(frameTarget.drawingToTile, 0);
    EXPECT_EQ(frameTarget.pixels, world.frame);
    EXPECT_EQ(frameTarget.width, 64);
    EXPECT_EQ(viewWindow.x1, 2);
    EXPECT_EQ(viewWindow.y2, 30);
    EXPECT_EQ(frameTarget.rowOffsets[1], 64) << "the window buffer's pitch again";
    EXPECT_EQ(videoRowOffsetsStale, 1);
    // One save area serves every level: the last push saved the 16 columns of level 2's window, and the
    // last pop copies the area over the screen window's 60 columns (the rest still holds the first push's copy).
    for (int c = 0; c < 64; c++)
        EXPECT_EQ(columnBounds.startUpper[c], c < 2 || c > 61 ? 1 : c < 18 ? 0 : 3) << "column " << c;
    renderPopTarget();
    EXPECT_EQ(renderTileTargetDepth(), 0) << "a pop of an empty stack is ignored";
    // The flag is global and was raised by the pop, so it is lowered again for the tests that
    // follow.
    videoRowOffsetsStale = 0;
}

TEST_F(Frame, TileTargetRestoresTheSavedStartBounds)
{
    world.setFrame(64, 40);
    renderSetViewWindow(0, 0, 63, 39);
    // The game narrows the start bounds (a status bar) before drawing a camera view.
    for (int c = 0; c < 64; c++)
        columnBounds.startLower[c] = 30;
    static uint8_t pixels[32 * 32];
    setTestTile(110, 32, 32, pixels);
    renderPushTileTarget(110, 32, 32);
    EXPECT_EQ(columnBounds.startLower[5], 32);
    renderPopTarget();
    for (int c = 0; c < 64; c++)
        ASSERT_EQ(columnBounds.startLower[c], 30) << "the save area is copied back over the window's columns";
    videoRowOffsetsStale = 0;
}

// The wall runs along the x axis, so the reflection only changes the sign of y. The view angle is
// mirrored about the wall's direction of 0: 0 - 512 wraps to 1536 of 2048.
TEST_F(Frame, MirrorReflectsTheCameraAcrossTheWall)
{
    Wall *walls = wallArray;
    walls[0] = Wall{};
    walls[1] = Wall{};
    walls[0].x = 0;
    walls[0].y = 0;
    walls[0].nextpoint = 1;
    walls[1].x = 100;
    walls[1].y = 0;
    walls[1].nextpoint = 0;
    int32_t mx = 0, my = 0, ma = 0;
    renderMirrorActive = 0;
    renderSetupMirror(30, 40, 0, 512 << 16, 0, 0, &mx, &my, &ma);
    EXPECT_EQ(mx, 30);
    EXPECT_EQ(my, -40);
    EXPECT_EQ(ma, 1536 << 16);
    EXPECT_EQ(renderMirrorActive, 1);

    renderMirrorActive = 0;
    walls[1].x = 0;
    // The value 7 marks the outputs, so any write for the degenerate wall would be noticed.
    mx = my = ma = 7;
    renderSetupMirror(30, 40, 0, 0, 0, 0, &mx, &my, &ma);
    EXPECT_EQ(mx, 7) << "a wall of zero length writes nothing";
    EXPECT_EQ(renderMirrorActive, 0);

    // A viewer at the far edge of the map: the differences and the reflected x wrap at 32 bits.
    walls[0].x = walls[1].x = 2304;
    walls[1].y = 100;
    // The viewer's distance from the wall, -2147482624 - 2304, is already below INT32_MIN. The
    // reflected x is 4608 + 2147482624 = 2147487232, which wraps to -2147480064.
    renderSetupMirror(-2147482624, 40, 0, 0, 0, 0, &mx, &my, &ma);
    EXPECT_EQ(mx, (int32_t)(uint32_t)(2 * 2304 + 2147482624u));
    EXPECT_EQ(my, 40);
    renderMirrorActive = 0;
}

#if THORNVEL_GL
// The reflection against a 128-bit reference: random walls and viewers of any size, the extremes, a length of 2^32.
TEST_F(Frame, MirrorReflectionIsExactForAnyWall)
{
    Wall *walls = wallArray;
    // Reflects by doubling the offset to the viewer's foot on the wall line and subtracting the
    // viewer. For the wall (0, 0) to (65536, 0) and x = 100, t is 13107200 and l is 2^32, so dx *
    // t / l is 200 and the result is 200 - 100 = 100. The multiplication comes before the division
    // to keep the fraction, and the casts keep the low 32 bits.
    auto reference = [](int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y, int32_t *ox, int32_t *oy)
    {
        // Differences reach 2^32, so l can reach 2^65 and dx * t about 2^98, both too large for 64
        // bits.
        const __int128 dx = x2 - x1, dy = y2 - y1, l = dx * dx + dy * dy;
        const __int128 t = 2 * ((x - x1) * dx + (y - y1) * dy);
        *ox = (int32_t)(int64_t)(dx * t / l + 2 * x1 - x);
        *oy = (int32_t)(int64_t)(dy * t / l + 2 * y1 - y);
    };
    struct Case
    {
        int32_t x1, y1, x2, y2, x, y;
    };
    std::vector<Case> cases = {
        {0, 0, 65536, 0, 100, 300},                         // length 2^32: 0 in 32 bits
        {0, 0, 46341, 0, 5, 7},                             // just past what 32 bits hold
        {-131072, -131072, 131072, 131072, 90000, -4000},   // diagonal over 2^32
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 1}, // the extremes
        {INT32_MAX, 0, INT32_MIN, 1, INT32_MAX, INT32_MIN},
        {0, 0, 100, 0, 30, 40},
    };
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; i++)
    {
        // One shift serves all six coordinates of a case, so wall and viewer have similar sizes,
        // from the full 32 bits down to -2..1. The fixed seed makes every run use the same cases.
        const int shift = (int)(rng() % 31);
        auto r = [&] { return (int32_t)rng() >> shift; };
        Case c{r(), r(), r(), r(), r(), r()};
        // With both ends equal, l would be 0 and the reference would divide by it.
        if (c.x1 == c.x2 && c.y1 == c.y2)
            continue;
        cases.push_back(c);
    }
    for (const Case &c : cases)
    {
        walls[0] = Wall{};
        walls[1] = Wall{};
        walls[0].x = c.x1;
        walls[0].y = c.y1;
        walls[0].nextpoint = 1;
        walls[1].x = c.x2;
        walls[1].y = c.y2;
        walls[1].nextpoint = 0;
        int32_t mx = 0, my = 0, ma = 0, rx = 0, ry = 0;
        // Cleared for each case, so that the check at the end of the loop proves this very call
        // set it.
        renderMirrorActive = 0;
        mirrorReflectView(c.x, c.y, 100 << 16, 0, &mx, &my, &ma);
        reference(c.x1, c.y1, c.x2, c.y2, c.x, c.y, &rx, &ry);
        ASSERT_EQ(mx, rx) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << " from " << c.x << "," << c.y;
        ASSERT_EQ(my, ry) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << " from " << c.x << "," << c.y;
        ASSERT_EQ(ma & ~0x7FFFFFF, 0) << "the angle is masked";
        ASSERT_EQ(renderMirrorActive, 1);
    }
    // The wall of length 2^32 reflects (100, 300) to (100, -300).
    walls[1].x = 65536;
    walls[1].y = 0;
    walls[0].x = walls[0].y = 0;
    int32_t mx = 0, my = 0, ma = 0;
    mirrorReflectView(100, 300, 0, 0, &mx, &my, &ma);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, -300);
}
#endif

TEST_F(Frame, MirrorCopyIsFlippedAndStartsAtColumnOne)
{
    world.setFrame(16, 4, 0);
    static uint8_t mirror[16 * 4];
    for (int i = 0; i < 16 * 4; i++)
        mirror[i] = (uint8_t)(i % 16 + 100);
    uint8_t *saved = videoMirrorBuffer;
    videoMirrorBuffer = mirror;
    renderMirrorActive = 1;
    // The extent is columns 0..3 and rows 1 up to but not including 3. Column 0 is not copied.
    mirrorExtent = {0, 3, 1, 3};
    renderFinishMirror();
    EXPECT_EQ(renderMirrorActive, 0);
    // Columns 1..3 of rows 1 and 2, reversed, land at window x2 - 3 + 1 .. x2 - 1.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++)
        {
            uint8_t expected = 0;
            // The source columns run backwards: frame column 13 shows 103 from column 3, and
            // column 15 shows 101 from column 1.
            if (y >= 1 && y <= 2 && x >= 13 && x <= 15)
                expected = (uint8_t)(100 + 3 - (x - 13));
            EXPECT_EQ(world.frame[y * 16 + x], expected) << x << "," << y;
        }
    renderMirrorActive = 1;
    // The left column 5 lies beyond the right column 2, which makes the extent empty.
    mirrorExtent = {5, 2, 0, 4};
    renderFinishMirror();
    EXPECT_EQ(renderMirrorActive, 0) << "an empty extent copies nothing but clears the flag";
    videoMirrorBuffer = saved;
}

TEST_F(Frame, ScreenshotsReadTheFrameTarget)
{
    world.setFrame(32, 16);
    ASSERT_TRUE(screenFrameAccess);
    ScreenFrame f = {};
    EXPECT_EQ(screenFrameAccess(&f), 0);
    EXPECT_EQ(f.pixels, world.frame);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.pitch, 32);
    // The pointer is put back after the check, as the frame target is shared with the other tests.
    uint8_t *saved = frameTarget.pixels;
    frameTarget.pixels = nullptr;
    EXPECT_EQ(screenFrameAccess(&f), -1) << "no frame while none is locked";
    frameTarget.pixels = saved;
}

// A lookup creates a record on first use and later finds the same one, so the horizfrac set
// through a is seen through b. The record for tile 80 starts with its own defaults and does not
// take over that change.
TEST_F(Frame, ParallaxSkyRecordsAreCreatedOnce)
{
    ParallaxSky *a = renderGetParallaxSky(-1);
    a->horizfrac = 0x8000;
    ParallaxSky *b = renderGetParallaxSky(-1);
    EXPECT_EQ(b->horizfrac, 0x8000);
    ParallaxSky *c = renderGetParallaxSky(80);
    EXPECT_EQ(c->yscale, 65536);
    EXPECT_EQ(c->lognumtiles, 0);
    EXPECT_EQ(c->horizfrac, 0);
    // Looked up afresh after a second record was added, so the check does not depend on a or b
    // still being valid.
    EXPECT_EQ(renderGetParallaxSky(-1)->horizfrac, 0x8000);
    renderFreeParallaxSkies();
    EXPECT_EQ(parallaxSkyCount, 0);
}

#if THORNVEL_GL
struct GlSeams
{
    static int32_t clears, invalidated;
    static void clearView(int32_t, int32_t, int32_t, int32_t, uint8_t) { clears++; }
    static void clearScreen(uint8_t) { clears++; }
    static void invalidate(int32_t tile) { invalidated = tile; }
};
// -1 is no tile number, so it shows that no invalidation has happened yet.
int32_t GlSeams::clears = 0, GlSeams::invalidated = -1;

TEST_F(Frame, OpenGlModeClearsThroughTheOpenGlRendererAndTileTargetsDrawInSoftware)
{
    world.setFrame(32, 16, 9);
    glRenderer.glpoly_clearViewArea = GlSeams::clearView;
    glRenderer.glpoly_clearScreen = GlSeams::clearScreen;
    glRenderer.glpoly_invalidateTile = GlSeams::invalidate;
    renderMode = 3;
    renderClearViewArea(-1);
    renderClearScreen(4);
    EXPECT_EQ(GlSeams::clears, 2);
    EXPECT_EQ(world.count(9), 32 * 16) << "the 8-bit frame is not touched in OpenGL mode";

    static uint8_t pixels[8 * 8];
    setTestTile(140, 8, 8, pixels);
    renderPushTileTarget(140, 8, 8);
    EXPECT_EQ(renderMode, 0) << "a tile target is drawn by the software renderer";
    // The same tile is pushed twice so that the first pop still leaves a tile target active;
    // neither the render mode nor the textures may be touched until the stack is empty.
    renderPushTileTarget(140, 8, 8);
    renderPopTarget();
    EXPECT_EQ(renderMode, 0);
    EXPECT_EQ(GlSeams::invalidated, -1);
    renderPopTarget();
    EXPECT_EQ(renderMode, 3) << "the last pop restores the render mode";
    EXPECT_EQ(GlSeams::invalidated, 140) << "and marks the tile's textures stale";
    // The mode and the hooks are global; left set, they would send later tests' clears to these
    // counters instead of the frame.
    renderMode = 0;
    glRenderer.glpoly_clearViewArea = nullptr;
    glRenderer.glpoly_clearScreen = nullptr;
    glRenderer.glpoly_invalidateTile = nullptr;
    videoRowOffsetsStale = 0;
}
#endif

} // namespace
