// The window of thornvel: the mode list, the mode set with an upscaled 8-bit frame, frame locking,
// presentation, the window title and the gamma ramp.
#include "sdlayer.h"

#include "frame.h"
#include "mapview2d.h"
#include "render2d.h"
#include "mirror.h"
#include "osd.h"
#include "palette.h"
#include "util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Chooses a display mode, opens the window for it and carries the engine's 8-bit frame to the
// window's surface. videoEnter3DMode drives a mode set: videoOpenWindow finds the mode and makes
// window and surface, then videoRelocateRenderer sizes the buffers from xdim and ydim, the window
// size divided by the upscale. For each frame videoLockFrame publishes a pixel buffer in
// frameTarget, videoUnlockFrame withdraws it and showframe presents it. videoInvalidateMode makes
// the next mode set rebuild both the mode list and the window.
VideoLayerState videoLayer = {nullptr, nullptr, nullptr, "Strux Engine", 0, 0, 0, 1, 0};

namespace
{

// Gamma bookkeeping; the initial ramps are saved at the first mode set, the rest follows each change.
struct GammaState
{
    uint16_t initial[3][256] = {};
    // Stays false when the ramps could not be read; the next mode set then tries again, and
    // videoSetGamma has nothing to restore.
    bool saved = false;
    bool cacheValid = false;
    // The clamped values last applied, meaningful only while cacheValid is set.
    float gamma = 0, contrast = 0, brightness = 0;
} gammaState;

struct WindowedSize
{
    int32_t width, height;
};
// Extra sizes offered for windows only. videoCollectModes still filters them by the display's
// largest mode and by sizeAccepted, which turns down 640x400 for its height.
constexpr WindowedSize kWindowedSizes[] = {
    {2560, 1440}, {2560, 1200}, {2560, 1080}, {1920, 1440}, {1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 1200},
    {1600, 900},  {1366, 768},  {1280, 1024}, {1280, 960},  {1280, 720},  {1152, 864},  {1024, 768},  {1024, 600},
    {800, 600},   {640, 480},   {640, 400},   {512, 384},   {480, 360},   {400, 300},   {320, 240},   {320, 200},
};

// The ratio test keeps out narrow and portrait shapes: 1280x1024 is 1.25 and passes, 1080x1920 is
// about 0.56 and fails.
bool sizeAccepted(int32_t w, int32_t h)
{
    return w >= 640 && w <= 7679 && h >= 480 && h <= 3199 && (double)w / (double)h >= 1.2;
}

// A display reports one size once per refresh rate, so repeats are dropped here. When the list is
// full, further modes are ignored without a message.
void addMode(int32_t w, int32_t h, uint8_t fullscreen)
{
    if (videoModeCount >= VIDEO_MAX_MODES)
        return;
    for (int32_t i = 0; i < videoModeCount; i++)
        if (videoModes[i].width == w && videoModes[i].height == h && videoModes[i].bpp == 8 &&
            videoModes[i].fullscreen == fullscreen)
            return;
    videoModes[videoModeCount++] = {w, h, 8, fullscreen};
}

int displayIndex(void)
{
    int count = SDL_GetNumVideoDisplays();
    // An index for a display that is no longer there falls back to the first one.
    return r_displayindex >= 0 && r_displayindex < count ? r_displayindex : 0;
}

void clampFloat(float *v, float lo, float hi)
{
    *v = std::min(std::max(*v, lo), hi);
}

// Runs for a new window and for one that is kept. videoBpp and the surface must be set before
// videoReapplyPalette, which tests both.
void videoApplyModeState(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen, bool regrab)
{
    videoSetWindowTitle(videoLayer.title);
    videoWidth = width;
    videoHeight = height;
    videoBpp = bpp;
    videoFullscreen = fullscreen;
    videoPageCount = bpp > 8 ? 2 : 1;
    frameTarget.pixels = nullptr;
    videoLayer.lockCount = 0;
    // The next outermost videoLockFrame rebuilds the row offsets.
    videoRowOffsetsStale = 1;
    videoLayer.forceModeSet = 0;
    // The ramps must be saved before the first videoSetGamma changes them, or there would be no
    // original to go back to.
    if (!gammaState.saved && videoLayer.window)
    {
        gammaState.saved = SDL_GetWindowGammaRamp(videoLayer.window, gammaState.initial[0], gammaState.initial[1],
                                                  gammaState.initial[2]) == 0;
        if (!sysNonInteractive)
            videoSetGamma();
    }
    videoReapplyPalette();
    // Capture comes back last, once the new window and its mode state are in place.
    if (regrab)
        inputSetMouseCapture(1);
}

void videoReadRefreshRate(void)
{
    SDL_DisplayMode want = {}, closest = {};
    if (SDL_GetWindowDisplayMode(videoLayer.window, &want) < 0)
        SDL_GetDesktopDisplayMode(displayIndex(), &want);
    // A limit of 0 leaves the rate to SDL; the mode found then normally differs from 0, so it is
    // reported and set below.
    want.refresh_rate = videoMaxRefreshFreq;
    if (SDL_GetClosestDisplayMode(displayIndex(), &want, &closest) && closest.refresh_rate != videoMaxRefreshFreq)
    {
        sysWriteFormatted("Refresh rate: %dHz\n", closest.refresh_rate);
        if (SDL_SetWindowDisplayMode(videoLayer.window, &closest) == 0)
            videoRefreshRate = closest.refresh_rate ? closest.refresh_rate : 60;
        else
            videoRefreshRate = -1;
        return;
    }
    videoRefreshRate = videoMaxRefreshFreq ? videoMaxRefreshFreq : 60;
}

} // namespace

// ---- mode list ------------------------------------------------------------------------

void videoCollectModes(void)
{
    // The list is kept until videoInvalidateMode clears the flag, so repeated lookups do not ask
    // SDL again.
    if (videoLayer.modesValid || sysNonInteractive)
        return;
    videoModeCount = 0;
    int display = displayIndex();
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; i++)
    {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) < 0 || !sizeAccepted(m.w, m.h))
            continue;
        if (videoMaxRefreshFreq && m.refresh_rate > videoMaxRefreshFreq)
            continue;
        addMode(m.w, m.h, 1);
        addMode(m.w, m.h, 0);
    }
    if (videoModeCount == 0)
        sysWriteFormatted("No fullscreen modes available!\n");
    // SDL lists display modes from the largest down, so entry 0 bounds the window sizes that fit.
    SDL_DisplayMode largest;
    if (count > 0 && SDL_GetDisplayMode(display, 0, &largest) == 0)
        for (const WindowedSize &s : kWindowedSizes)
            if (s.width <= largest.w && s.height <= largest.h && sizeAccepted(s.width, s.height))
                addMode(s.width, s.height, 0);
    // Sorting moves entries, so an index from videoFindMode holds only until the list is next
    // rebuilt.
    qsort(videoModes, (size_t)videoModeCount, sizeof(VideoMode), videoCompareModes);
    videoLayer.modesValid = 1;
}

int32_t videoFindMode(int32_t *width, int32_t *height, int32_t bpp, int32_t fullscreen, int32_t forced)
{
    videoCollectModes();
    if (bpp > 8)
        return -1;
    *width = std::min(std::max(*width, 320), 7680);
    *height = std::min(std::max(*height, 200), 3200);
    // With an empty list only an unforced windowed request can go on, at the clamped size.
    if (videoModeCount == 0)
        return forced || fullscreen ? -1 : INT32_MAX;
    int32_t exact = -1, nearest = -1;
    int32_t bestDx = INT32_MAX, bestDy = INT32_MAX;
    for (int32_t i = 0; i < videoModeCount; i++)
    {
        const VideoMode &m = videoModes[i];
        if (m.bpp != bpp || m.fullscreen != (fullscreen != 0))
            continue;
        if (m.width == *width && m.height == *height)
        {
            exact = i;
            break;
        }
        int32_t dx = std::abs(m.width - *width), dy = std::abs(m.height - *height);
        // A candidate must be at least as close in width and in height. For 1000x700, if 1280x720
        // (off by 280 and 20) is held, 1024x768 (off by 24 and 68) does not replace it, so list
        // order matters.
        if (dx <= bestDx && dy <= bestDy)
        {
            bestDx = dx;
            bestDy = dy;
            nearest = i;
        }
    }
    if (exact >= 0)
        return exact;
    // An unforced window may have a size that is not listed; fullscreen and forced requests move
    // to the nearest entry.
    if (!fullscreen && !forced)
        return INT32_MAX;
    if (nearest >= 0)
    {
        *width = videoModes[nearest].width;
        *height = videoModes[nearest].height;
    }
    return nearest;
}

// Only sets marks; nothing is reopened until the next mode set.
void videoInvalidateMode(void)
{
    videoLayer.forceModeSet = 1;
    videoLayer.modesValid = 0;
}

// ---- window -------------------------------------------------------------------------------

void videoDestroyWindow(void)
{
    if (videoLayer.window)
        SDL_DestroyWindow(videoLayer.window);
    videoLayer.window = nullptr;
    // The surface belongs to the window and goes with it, so it must not be freed or used
    // afterwards.
    videoLayer.surface = nullptr;
}

int videoOpenWindow(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen)
{
    // An unchanged mode keeps its window and only has its state applied again, unless
    // videoInvalidateMode asked for a rebuild.
    if (videoLayer.window && !videoLayer.forceModeSet && videoFullscreen == fullscreen && videoWidth == width &&
        videoHeight == height && videoBpp == bpp)
    {
        videoApplyModeState(width, height, bpp, fullscreen, false);
        return 0;
    }
    // The lookup comes before anything is torn down, so a refused mode leaves the old window in
    // place. It may change width and height.
    if (videoFindMode(&width, &height, bpp, fullscreen, videoLayer.forceModeSet) < 0)
        return -1;

    // Capture is noted and released while the old window still exists; videoApplyModeState takes
    // it again for the new one.
    bool regrab = mouse.captured != 0;
    if (regrab)
        inputSetMouseCapture(0);
    videoLayer.lockCount = 0;
    if (!frameTarget.drawingToTile)
        frameTarget.pixels = nullptr;
    screenBufferDestroy();
    // A ramp was set through the old window, so the cached values must not let videoSetGamma skip
    // the new one.
    gammaState.cacheValid = false;
    videoDestroyWindow();

    sysWriteFormatted("Setting video mode %dx%d (%d-bpp %s)\n", width, height, bpp,
                      fullscreen ? "fullscreen" : "windowed");

    int display = displayIndex();
    SDL_DisplayMode desktop = {};
    SDL_GetDesktopDisplayMode(display, &desktop);
    bool desktopSize = desktop.w == width && desktop.h == height;
    uint32_t flags = 0;
    if (r_borderless == 1 || (r_borderless == 2 && desktopSize))
        flags |= SDL_WINDOW_BORDERLESS;
    if (fullscreen)
        flags |= desktopSize ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    int x = r_windowpositioning ? videoWindowPosX : (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    int y = r_windowpositioning ? videoWindowPosY : (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    videoLayer.window = SDL_CreateWindow("", x, y, width, height, flags);
    if (!videoLayer.window)
    {
        sysWriteFormatted("Unable to set video mode: SDL_CreateWindow failed: %s\n", SDL_GetError());
        return -1;
    }
    // Setting the display mode comes first, so the surface is fetched after any change that
    // causes.
    videoReadRefreshRate();
    videoLayer.surface = SDL_GetWindowSurface(videoLayer.window);
    if (!videoLayer.surface)
    {
        sysWriteFormatted("Unable to set video mode: SDL_GetWindowSurface failed: %s\n", SDL_GetError());
        // A window without a surface is not kept, or the next call with the same mode could take
        // it as ready.
        videoDestroyWindow();
        return -1;
    }
    videoApplyModeState(width, height, bpp, fullscreen, regrab);
    return 0;
}

// Needs xdim and ydim already set for the new mode.
void videoRelocateRenderer(void)
{
    renderAllocateWorkArrays(xdim, ydim);
    // The mirror target follows the renderer's size.
    free(videoMirrorBuffer);
    videoMirrorBuffer = (uint8_t *)memoryAllocAligned((size_t)xdim * (size_t)ydim);
    // The output is the surface as it really is: a desktop-fullscreen window may be larger than asked.
    int32_t outW = videoLayer.surface ? videoLayer.surface->w : videoWidth;
    int32_t outH = videoLayer.surface ? videoLayer.surface->h : videoHeight;
    screenBufferCreate(xdim, ydim, outW, outH);
}

// The two-dimensional map mode: nothing in the game enters it, but the map view reads what it sets.
void videoEnter2DMode(int32_t x, int32_t y)
{
    // Width goes in the upper 16 bits, height in the lower: 640x480 gives 0x028001E0. This
    // replaces the marker 200, so the next videoEnter3DMode does a full set.
    videoModeMarker = (x << 16) | y;
    render2dAreaHeight = std::min(y, frameTarget.height > 0 ? frameTarget.height : y);
    render2dCentreX = x / 2;
    render2dCentreY = render2dAreaHeight / 2;
}

int videoEnter3DMode(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp, int32_t upscale)
{
    width = std::max(width, 320);
    height = std::max(height, 200);
    // The marker 200 means a 3D mode is set. The upscale is compared as requested, not as clamped,
    // or a request above the limit would reopen the mode on every call.
    if (videoModeMarker == 200 && !videoLayer.forceModeSet && videoFullscreen == fullscreen && videoWidth == width &&
        videoHeight == height && videoBpp == bpp && videoLayer.requestedUpscale == upscale)
        return 0;
    if (videoOpenWindow(width, height, bpp, fullscreen) < 0)
        return -1;
    bool wasSet = videoModeMarker == 200;
    videoLayer.requestedUpscale = upscale;
    // Uses videoHeight because the lookup may have changed the size. The limit keeps ydim at 200
    // or more: at 1920x1080 it is 5, and an upscale of 3 gives a 640x360 frame.
    videoUpscale = std::max(1, std::min(upscale, videoHeight / 200));
    if (bpp <= 8)
    {
        xdim = videoWidth / videoUpscale;
        ydim = videoHeight / videoUpscale;
    }
    osdSetScreenSize(xdim, ydim);
    videoRelocateRenderer();
    frameTarget.width = xdim;
    frameTarget.height = ydim;
    frameTarget.bytesPerLine = xdim;
    renderBuildRowOffsets(frameTarget.bytesPerLine, ydim);
    renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
    if (wasSet)
        renderClearScreen(0);
    // The palette set inside videoOpenWindow came before the new screen buffer was created, so it
    // is handed over again.
    videoReapplyPalette();
    videoModeMarker = 200;
    return 0;
}

// ---- frame ---------------------------------------------------------------------------------

void videoLockFrame(void)
{
    // Locks nest; only the outermost one chooses the buffer and checks the row offsets.
    if (videoLayer.lockCount++ > 0)
        return;
    // While drawing goes to a tile, the target belongs to that drawing and is left alone.
    if (!frameTarget.drawingToTile)
        frameTarget.pixels = renderMirrorActive && videoMirrorBuffer ? videoMirrorBuffer : screenBufferPixels();
    if (videoRowOffsetsStale)
    {
        frameTarget.bytesPerLine = xdim;
        renderBuildRowOffsets(xdim, ydim);
        videoRowOffsetsStale = 0;
    }
}

void videoUnlockFrame(void)
{
    // The count always comes down, also when no buffer was there to hand out: a lock without a frame
    // must not leave the next lock believing it is nested.
    if (videoLayer.lockCount <= 0)
        return;
    // Only the last unlock withdraws the pointer, and not that of a tile.
    if (--videoLayer.lockCount == 0 && !frameTarget.drawingToTile)
        frameTarget.pixels = nullptr;
}

int showframe(int32_t)
{
    if (frameTarget.drawingToTile)
        return 0;
    inputKeysSeen();
    if (videoLayer.lockCount)
    {
        printf("Frame still locked %d times when showframe() called.\n", videoLayer.lockCount);
        // A leftover lock is dropped, so the next videoLockFrame counts as outermost and fetches a
        // buffer again.
        videoLayer.lockCount = 0;
        frameTarget.pixels = nullptr;
    }
    SDL_Surface *s = videoLayer.surface;
    if (!videoLayer.window || !s)
        return 0;
    // Some surfaces need no lock; the unlock below runs only if one was really taken.
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    screenBufferPresent(s->pixels, s->format->BitsPerPixel, s->pitch);
    if (locked)
        SDL_UnlockSurface(s);
    int result = SDL_UpdateWindowSurface(videoLayer.window);
    if (result < 0)
    {
        // SDL invalidates the surface when the window changes size, so it is fetched anew and the
        // update tried once more. The new pointer also serves the following frames.
        videoLayer.surface = SDL_GetWindowSurface(videoLayer.window);
        result = SDL_UpdateWindowSurface(videoLayer.window);
    }
    return result;
}

void videoSetWindowTitle(const char *title)
{
    // Callers pass the stored title itself to apply it again, and printing a buffer into itself is
    // undefined. Without a window the text is just stored until one opens.
    if (title && title != videoLayer.title)
        snprintf(videoLayer.title, sizeof(videoLayer.title), "%s", title);
    if (!videoLayer.window)
        return;
    SDL_SetWindowTitle(videoLayer.window, videoLayer.title);
    if (videoLayer.icon)
        SDL_SetWindowIcon(videoLayer.window, videoLayer.icon);
}

// ---- palette and gamma -------------------------------------------------------------------------

void videoReapplyPalette(void)
{
    if (videoBpp > 8 || !videoLayer.surface)
        return;
    const SDL_PixelFormat *f = videoLayer.surface->format;
    // The masks come from the real surface, so the colours are built for its own channel layout.
    screenBufferSetPalette(paletteFaded, f->Rmask, f->Gmask, f->Bmask);
}

int videoSetGamma(void)
{
    float g = vid_gamma, k = vid_contrast, b = vid_brightness;
    // Only copies are clamped; the settings keep what the user gave. The cache compares clamped
    // values, so a gamma going from 5 to 6 stays at 4 and sets nothing.
    clampFloat(&g, 0.1f, 4.0f);
    clampFloat(&k, 0.1f, 3.0f);
    clampFloat(&b, -0.8f, 0.8f);
    if (gammaState.cacheValid && g == gammaState.gamma && k == gammaState.contrast && b == gammaState.brightness)
        return 0;
    uint16_t ramp[256];
    videoBuildGammaRamp(g, k, b, ramp);
    int result = -1;
    if (videoLayer.window)
    {
        result = SDL_SetWindowGammaRamp(videoLayer.window, ramp, ramp, ramp);
        if (result == 0)
        {
            gammaState.gamma = g;
            gammaState.contrast = k;
            gammaState.brightness = b;
            gammaState.cacheValid = true;
            videoHardwareGamma = 1;
            return 0;
        }
    }
    else
        SDL_SetError("no window");
    sysWriteFormatted("videoSetGamma(): %s\n", SDL_GetError());
    // After a failed change the saved ramps are put back, and videoHardwareGamma tells the rest
    // that no ramp is in effect.
    if (videoLayer.window && gammaState.saved)
        SDL_SetWindowGammaRamp(videoLayer.window, gammaState.initial[0], gammaState.initial[1], gammaState.initial[2]);
    videoHardwareGamma = 0;
    return result;
}

void videoApplyGamma(void)
{
    if (!sysNonInteractive)
        videoSetGamma();
}

// ---- vsync ---------------------------------------------------------------------------------------

void videoResetForVsync(int32_t value)
{
    videoLayer.activeVsync = value;
    // The mode asked for below equals the current one, so without this mark videoEnter3DMode would
    // return early.
    videoInvalidateMode();
    // Before the first mode set there is no mode to re-set: the value waits for it.
    if (videoModeMarker != 200)
        return;
    if (videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, videoLayer.requestedUpscale) < 0)
        sysWriteFormatted("restartvid: Reset failed...\n");
}

int32_t videoChangeVsync(int32_t value)
{
    // An unchanged value costs nothing; a changed one reopens the window once a 3D mode is set.
    if (value != videoLayer.activeVsync)
        videoResetForVsync(value);
    return videoLayer.activeVsync;
}

void videoApplyVsyncSetting(void)
{
    if (videoVsync != videoLayer.activeVsync)
        videoResetForVsync(videoVsync);
}
