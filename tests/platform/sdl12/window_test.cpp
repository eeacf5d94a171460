// The SDL 1.2 layer in a real X server (Xvfb, 1280x1024 at 24 bits) with Mesa's GL: the mode list, OpenGL
// contexts at 8 and 32 bits per pixel with their stencil and samples, the 8-bit GL presentation read back from the
// back buffer before the swap, and, with the GL library withheld, the SDL surface read back from the X server.
// ctest runs the GL suite and the surface suite as two processes (glUnavailable is never cleared).
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "../../strux/capture.h"
#include "divide.h"
#include "frame.h"
#include "glrenderer.h"
#include "palette.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr unsigned kStencilBits = 0x0D57, kSamples = 0x80A9, kBack = 0x0405, kRgba = 0x1908, kUnsignedByte = 0x1401,
                   kColourBufferBit = 0x4000;

int presents = 0, tints = 0;
// The 8-bit GL presentation's stand-in: a clear to a colour the test reads back.
void presentByClear(void)
{
    presents++;
    glEntry.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glEntry.Clear(kColourBufferBit);
}
void countTint(uint8_t, uint8_t, uint8_t, uint8_t)
{
    tints++;
}

int setCalls = 0;
SDL_Surface *countingSetVideoMode(int w, int h, int bpp, Uint32 flags)
{
    setCalls++;
    return SDL_SetVideoMode(w, h, bpp, flags);
}

std::string startLog;
void start(bool withGl)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    divideTableInit();
    if (withGl)
        glRenderer.frameShaderPresent = presentByClear;
    ConsoleCapture capture;
    inputFillKeyTranslation();
    initsystem();
    startLog = capture.take();
}

bool hasMode(int w, int h, int bpp, int fs)
{
    for (int i = 0; i < videoModeCount; i++)
        if (videoModes[i].width == w && videoModes[i].height == h && videoModes[i].bpp == bpp &&
            videoModes[i].fullscreen == fs)
            return true;
    return false;
}

// The window's pixel at (x, y) as 0xRRGGBB, read from the X server.
uint32_t windowPixel(int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1)
        return 0xFFFFFFFF;
    Display *display = info.info.x11.display;
    XSync(display, False);
    XImage *image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFF;
    const uint32_t p = (uint32_t)XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

} // namespace

TEST(Sdl12GlWindow, ModesAndContexts)
{
    start(true);
    ASSERT_EQ(glUnavailable, 0) << startLog;
    EXPECT_NE(startLog.find("Using \"x11\" video driver\n"), std::string::npos) << startLog;
    ConsoleCapture capture;
    videoCollectModes();
    EXPECT_EQ(capture.take().find("No fullscreen modes available!"), std::string::npos);
    // SDL 1.2.15 lists the screen's one size at 8 and 32 bits per pixel only.
    EXPECT_TRUE(hasMode(1280, 1024, 8, 1));
    EXPECT_TRUE(hasMode(1280, 1024, 32, 1));
    for (int i = 0; i < videoModeCount; i++)
    {
        EXPECT_TRUE(videoModes[i].bpp == 8 || videoModes[i].bpp == 32) << videoModes[i].bpp;
        EXPECT_LE(videoModes[i].width, 1280);
    }

    videoSetVideoMode = countingSetVideoMode;
    for (int bpp : {8, 32})
    {
        SCOPED_TRACE(bpp);
        setCalls = 0;
        video12.multisample = 4;
        video12.forceReset = 1;
        ASSERT_EQ(videoOpenWindow(640, 480, bpp, 0), 0) << capture.take();
        EXPECT_EQ(setCalls, 1) << "accepted multisampled: one call";
        EXPECT_EQ(video12.multisample, 4);
        SDL_Surface *s = SDL_GetVideoSurface();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->flags & SDL_OPENGL) << "every depth is an OpenGL context";
        ASSERT_NE(glEntry.GetIntegerv, nullptr);
        int stencil = 0, samples = 0;
        glEntry.GetIntegerv(kStencilBits, &stencil);
        glEntry.GetIntegerv(kSamples, &samples);
        EXPECT_GE(stencil, 1);
        EXPECT_EQ(samples, 4);
    }
    video12.multisample = 0;
    videoSetVideoMode = SDL_SetVideoMode;
}

TEST(Sdl12GlWindow, EightBitFrameGoesThroughTheGlPresentation)
{
    start(true);
    ASSERT_EQ(glUnavailable, 0);
    ConsoleCapture quiet;
    video12.forceReset = 1;
    ASSERT_EQ(videoOpenWindow(640, 480, 8, 0), 0);
    presents = 0;
    // Read before the swap: under Xvfb the front buffer reads back black.
    glRenderer.frameShaderPresent();
    uint8_t rgba[4] = {};
    glEntry.ReadBuffer(kBack);
    glEntry.ReadPixels(10, 10, 1, 1, kRgba, kUnsignedByte, rgba);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 0);
    presents = 0;
    EXPECT_EQ(showframe(0), 0);
    EXPECT_EQ(presents, 1);

    video12.forceReset = 1;
    ASSERT_EQ(videoOpenWindow(640, 480, 32, 0), 0);
    glRenderer.glpoly_drawScreenTint = countTint;
    tints = presents = 0;
    paletteFadeIntensity = 0;
    showframe(0);
    EXPECT_EQ(tints, 0) << "no fade: no tint";
    paletteFadeIntensity = 40;
    showframe(0);
    EXPECT_EQ(tints, 1);
    EXPECT_EQ(presents, 0) << "above 8 bits the GL renderer drew the frame";
    paletteFadeIntensity = 0;
    glRenderer.glpoly_drawScreenTint = nullptr;
}

TEST(Sdl12SurfaceWindow, GlWithheld)
{
    start(false);
    ASSERT_EQ(glUnavailable, 1);
    EXPECT_NE(startLog.find("Failed loading OpenGL driver. GL modes will be unavailable.\n"), std::string::npos)
        << startLog;
    ConsoleCapture capture;
    EXPECT_EQ(videoEnter3DMode(0, 640, 480, 32, 1), -1);
    ASSERT_EQ(videoEnter3DMode(0, 640, 480, 8, 1), 0) << capture.take();
    SDL_Surface *s = SDL_GetVideoSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->flags & SDL_OPENGL);
    // Index 1 is red, 2 blue; the left half 1, the right half 2.
    memset(paletteFaded, 0, sizeof(paletteFaded));
    paletteFaded[4] = 255;
    paletteFaded[10] = 255;
    videoReapplyPalette();
    videoLockFrame();
    ASSERT_NE(frameTarget.pixels, nullptr);
    for (int y = 0; y < 480; y++)
    {
        memset(frameTarget.pixels + y * 640, 1, 320);
        memset(frameTarget.pixels + y * 640 + 320, 2, 320);
    }
    videoUnlockFrame();
    EXPECT_EQ(showframe(0), 0);
    EXPECT_EQ(windowPixel(5, 5), 0xFF0000u);
    EXPECT_EQ(windowPixel(635, 470), 0x0000FFu);
}

TEST(Sdl12SurfaceWindow, GammaAtTheModeSet)
{
    start(false);
    ConsoleCapture quiet;
    vid_gamma = 2.0f;
    video12.forceReset = 1;
    ASSERT_EQ(videoEnter3DMode(0, 800, 600, 8, 1), 0);
    EXPECT_EQ(videoHardwareGamma, 1) << "the desktop ramp was saved and the game's gamma applied";
    uint16_t expected[256], ramp[3][256];
    videoBuildGammaRamp(2.0f, vid_contrast, vid_brightness, expected);
    ASSERT_EQ(SDL_GetGammaRamp(ramp[0], ramp[1], ramp[2]), 0);
    for (int i = 0; i < 256; i += 17)
        EXPECT_NEAR(ramp[0][i], expected[i], 256) << "entry " << i;
    EXPECT_EQ(video12.desktopGamma[0][128], 32896) << "Xvfb's own ramp is the identity";
    vid_gamma = 1.0f;
    videoSetGamma();
}
