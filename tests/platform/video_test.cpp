// Video modes and window on SDL's dummy driver: the mode list and search, mode set with upscale, frame
// locking, presentation, title, gamma ramps and vsync.
#include "platform_fixture.h"

#include "../strux/capture.h"
#include "frame.h"
#include "mapview2d.h"
#include "mirror.h"
#include "render2d.h"
#include "palette.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{

// The tests work directly on global video state such as frameTarget and vid_gamma. No TearDown
// puts it back, so tests that change flags or pointers restore them by hand.
class Video : public ::testing::Test
{
  protected:
    void SetUp() override { platformStart(); }
};

std::string modeText(const VideoMode &m)
{
    return std::to_string(m.width) + "x" + std::to_string(m.height) + (m.fullscreen ? " fs" : " win");
}

TEST_F(Video, ModeListOfTheDummyDisplay)
{
    // The dummy display has one mode, 1024x768: it is offered fullscreen and windowed, and the built-in
    // windowed sizes that fit it and pass the size filter follow.
    videoInvalidateMode();
    videoCollectModes();
    std::string list;
    for (int32_t i = 0; i < videoModeCount; i++)
        list += modeText(videoModes[i]) + ";";
    // One joined string checks order and count together. The positions 0 to 4 in this list are the
    // indices that ModeSearch expects, so a change here has to be carried over there.
    EXPECT_EQ(list, "1024x768 fs;1024x768 win;1024x600 win;800x600 win;640x480 win;");
    for (int32_t i = 0; i < videoModeCount; i++)
        EXPECT_EQ(videoModes[i].bpp, 8);
}

TEST_F(Video, ModeSearch)
{
    // INT32_MAX means the size is usable but has no list entry, while -1 is a refusal that leaves
    // the size as given. For the forced 700x500 case, 640x480 is off by 60 and 20 and 800x600 by
    // 100 and 100, so index 4 wins.
    struct Case
    {
        int32_t w, h, bpp, fullscreen, forced;
        int32_t result; // an index into the list above, -1, or INT32_MAX
        int32_t outW, outH;
        const char *why;
    } cases[] = {
        {100, 100, 8, 0, 0, INT32_MAX, 320, 200, "clamped, not listed, used as it is"},
        {9000, 9000, 8, 0, 0, INT32_MAX, 7680, 3200, "clamped from above"},
        {800, 600, 8, 0, 0, 3, 800, 600, "an exact windowed entry"},
        {800, 600, 8, 1, 0, 0, 1024, 768, "fullscreen takes the nearest listed size"},
        {700, 500, 8, 0, 1, 4, 640, 480, "a forced search takes the nearest"},
        {640, 480, 32, 0, 0, -1, 640, 480, "more than 8 bits per pixel"},
    };
    videoInvalidateMode();
    for (const Case &c : cases)
    {
        // The search writes the clamped or matched size back through its pointers, so it gets
        // copies and the table keeps its inputs.
        int32_t w = c.w, h = c.h;
        EXPECT_EQ(videoFindMode(&w, &h, c.bpp, c.fullscreen, c.forced), c.result) << c.why;
        EXPECT_EQ(w, c.outW) << c.why;
        EXPECT_EQ(h, c.outH) << c.why;
    }
}

TEST_F(Video, TwoDimensionalModeSetsTheMapArea)
{
    int32_t marker = videoModeMarker, area = render2dAreaHeight, cx = render2dCentreX, cy = render2dCentreY;
    int32_t frameHeight = frameTarget.height;
    // A frame height of 0 sets no limit, which gives the first call the full 600 lines.
    frameTarget.height = 0;
    videoEnter2DMode(800, 600);
    // 2D mode packs the size into the marker, width in the upper 16 bits and height in the lower,
    // so 800x600 gives 52429400. A 3D mode stores 200 there instead.
    EXPECT_EQ(videoModeMarker, (800 << 16) | 600);
    EXPECT_EQ(render2dAreaHeight, 600);
    EXPECT_EQ(render2dCentreX, 400);
    EXPECT_EQ(render2dCentreY, 300);
    frameTarget.height = 480;
    videoEnter2DMode(800, 600);
    EXPECT_EQ(render2dAreaHeight, 480) << "the area never passes the frame";
    frameTarget.height = frameHeight;
    videoModeMarker = marker;
    render2dAreaHeight = area;
    render2dCentreX = cx;
    render2dCentreY = cy;
}

TEST_F(Video, CompareSortsDescending)
{
    // The comparator follows the qsort convention: a negative result puts the first argument
    // earlier. Fullscreen outranks size, which is why 640x480 fullscreen sorts before 1024x768
    // windowed.
    VideoMode a = {800, 600, 8, 0}, b = {1024, 768, 8, 0}, c = {640, 480, 8, 1}, d = {800, 500, 8, 0};
    EXPECT_GT(videoCompareModes(&a, &b), 0) << "wider first";
    EXPECT_LT(videoCompareModes(&c, &b), 0) << "fullscreen first";
    EXPECT_LT(videoCompareModes(&a, &d), 0) << "taller first at equal width";
    EXPECT_EQ(videoCompareModes(&a, &a), 0);
}

TEST_F(Video, ModeSetSizesTheRendererByTheUpscale)
{
    // The factor used is the largest one, up to the request, that keeps the frame at 320x200 or
    // more. 1920x1080 at 6 would give 320x180, which is too low, so a request of 8 ends at 5 with
    // 384x216. A factor of 0 counts as 1.
    struct Case
    {
        int32_t w, h, upscale;
        int32_t xdim, ydim, used;
    } cases[] = {
        {640, 480, 1, 640, 480, 1},   {640, 400, 2, 320, 200, 2}, {1920, 1080, 4, 480, 270, 4},
        {1920, 1080, 8, 384, 216, 5}, {100, 100, 3, 320, 200, 1}, {800, 600, 0, 800, 600, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " upscale " + std::to_string(c.upscale));
        ASSERT_EQ(videoEnter3DMode(0, c.w, c.h, 8, c.upscale), 0);
        EXPECT_EQ(xdim, c.xdim);
        EXPECT_EQ(ydim, c.ydim);
        EXPECT_EQ(videoUpscale, c.used);
        EXPECT_EQ(videoModeMarker, 200);
        EXPECT_EQ(videoPageCount, 1);
        EXPECT_EQ(frameTarget.bytesPerLine, c.xdim);
        ASSERT_NE(frameTarget.rowOffsets, nullptr);
        // The table has one entry more than there are rows. The extra one is the frame's size in
        // bytes, 216 * 384 = 82944 for 1920x1080 at a requested factor of 8.
        EXPECT_EQ(frameTarget.rowOffsets[c.ydim], c.ydim * c.xdim);
        ASSERT_NE(screenBufferPixels(), nullptr);
        ASSERT_NE(videoMirrorBuffer, nullptr);
    }
}

TEST_F(Video, SameModeTwiceKeepsTheWindow)
{
    ASSERT_EQ(videoEnter3DMode(0, 800, 600, 8, 1), 0);
    SDL_Window *first = videoLayer.window;
    ConsoleCapture capture;
    ASSERT_EQ(videoEnter3DMode(0, 800, 600, 8, 1), 0);
    EXPECT_EQ(videoLayer.window, first);
    EXPECT_EQ(capture.take().find("Setting video mode"), std::string::npos);

    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    EXPECT_NE(capture.take().find("Setting video mode 640x480 (8-bpp windowed)\n"), std::string::npos);
}

TEST_F(Video, FrameLockNests)
{
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    EXPECT_EQ(frameTarget.pixels, nullptr);
    // The outermost lock sets frameTarget.pixels and the outermost unlock clears it; inner pairs
    // change just the count.
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, screenBufferPixels());
    videoLockFrame();
    videoUnlockFrame();
    EXPECT_EQ(frameTarget.pixels, screenBufferPixels()) << "still locked once";
    videoUnlockFrame();
    EXPECT_EQ(frameTarget.pixels, nullptr);
    // If the count dropped to -1 here, the next lock would bring it to 0 and not be taken for the
    // outermost one.
    videoUnlockFrame(); // one too many: harmless
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, screenBufferPixels()) << "the next lock is again the outermost";
    videoUnlockFrame();

    renderMirrorActive = 1;
    videoLockFrame();
    EXPECT_EQ(frameTarget.pixels, videoMirrorBuffer) << "a mirror draws into the mirror buffer";
    videoUnlockFrame();
    renderMirrorActive = 0;

    uint8_t tile[64];
    frameTarget.drawingToTile = 1;
    // The global now points at a local array, so it has to be cleared before the test returns.
    frameTarget.pixels = tile;
    videoLockFrame();
    videoUnlockFrame();
    EXPECT_EQ(frameTarget.pixels, tile) << "a tile target is left alone";
    frameTarget.drawingToTile = 0;
    frameTarget.pixels = nullptr;

    videoRowOffsetsStale = 1;
    // 12345 is wrong on purpose: with the stale flag set, the lock must rebuild bytesPerLine and
    // the row table and then clear the flag.
    frameTarget.bytesPerLine = 12345;
    videoLockFrame();
    EXPECT_EQ(videoRowOffsetsStale, 0);
    EXPECT_EQ(frameTarget.bytesPerLine, 640);
    EXPECT_EQ(frameTarget.rowOffsets[479], 479 * 640);
    videoUnlockFrame();
}

TEST_F(Video, ShowframeReportsAFrameLeftLocked)
{
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    videoLockFrame();
    videoLockFrame();
    ::testing::internal::CaptureStdout();
    showframe(0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Frame still locked 2 times when showframe() called.\n"), std::string::npos);
    EXPECT_EQ(videoLayer.lockCount, 0);
    EXPECT_EQ(frameTarget.pixels, nullptr);
}

TEST_F(Video, ShowframeConvertsIntoTheWindowSurface)
{
    for (int i = 0; i < 256; i++)
    {
        // An entry takes four bytes, the last of which is left alone here. Three different
        // formulas make swapped channels visible: index 1 gives 1, 84, 254.
        paletteFaded[i * 4 + 0] = (uint8_t)i;
        paletteFaded[i * 4 + 1] = (uint8_t)(i ^ 0x55);
        paletteFaded[i * 4 + 2] = (uint8_t)(255 - i);
    }
    ASSERT_EQ(videoEnter3DMode(0, 640, 400, 8, 2), 0);
    videoLockFrame();
    for (int32_t y = 0; y < ydim; y++)
        for (int32_t x = 0; x < xdim; x++)
            frameTarget.pixels[frameTarget.rowOffsets[y] + x] = (uint8_t)(x + y);
    videoUnlockFrame();
    EXPECT_EQ(showframe(0), 0);
    SDL_Surface *s = videoLayer.surface;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    // The odd steps land on both halves of the 2x2 blocks. Window pixel (5,7) comes from frame
    // pixel (2,3), whose index is 5, so it must read 5, 80, 250.
    for (int32_t y = 0; y < 400; y += 7)
        for (int32_t x = 0; x < 640; x += 5)
        {
            uint32_t pixel;
            memcpy(&pixel, (uint8_t *)s->pixels + y * s->pitch + x * 4, 4);
            uint8_t r, g, b;
            SDL_GetRGB(pixel, s->format, &r, &g, &b);
            uint8_t index = (uint8_t)(x / 2 + y / 2);
            ASSERT_EQ(r, index) << "at " << x << "," << y;
            ASSERT_EQ(g, (uint8_t)(index ^ 0x55));
            ASSERT_EQ(b, (uint8_t)(255 - index));
        }
}

TEST_F(Video, TitleKeepsAtMost255Characters)
{
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    std::string longTitle(300, 't');
    videoSetWindowTitle(longTitle.c_str());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(videoLayer.window)), std::string(255, 't'));
    videoSetWindowTitle("Thornvel");
    EXPECT_STREQ(SDL_GetWindowTitle(videoLayer.window), "Thornvel");
}

TEST_F(Video, GammaFailureIsReportedAndLeavesTheRawPalette)
{
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    ConsoleCapture capture;
    vid_gamma = 1.7f;
    EXPECT_LT(videoSetGamma(), 0) << "the dummy driver has no gamma ramps";
    EXPECT_NE(capture.take().find("videoSetGamma(): "), std::string::npos);
    EXPECT_EQ(videoHardwareGamma, 0);
    vid_gamma = 1.0f;
}

TEST_F(Video, VsyncChangeResetsTheMode)
{
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0);
    ConsoleCapture capture;
    // This call expects vsync to be off already, so passing 0 must change nothing. It returns the
    // setting in effect, from which the toggles below are worked out.
    int32_t current = videoChangeVsync(0);
    EXPECT_EQ(capture.take().find("Setting video mode"), std::string::npos) << "an unchanged value does nothing";
    EXPECT_EQ(videoChangeVsync(current ? 0 : 1), current ? 0 : 1);
    EXPECT_NE(capture.take().find("Setting video mode 640x480 (8-bpp windowed)\n"), std::string::npos)
        << "a new value re-sets the current mode";
    EXPECT_EQ(xdim, 640);
    // The toggle above already put this value in use, so applying it must not set the mode again.
    // The check also needs take() to empty the capture, or it would find the toggle's message.
    videoVsync = current ? 0 : 1;
    videoApplyVsyncSetting();
    EXPECT_EQ(capture.take().find("Setting video mode"), std::string::npos) << "already in use";
}

} // namespace
