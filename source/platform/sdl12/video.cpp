// The window of thornvel-gl: the mode list, the mode set (an OpenGL context, or an SDL surface when GL cannot be
// had), frame locking, presentation, the window title, the gamma ramp and the GL entry points.
#include "sdl12layer.h"

#include "defs.h"
#include "frame.h"
#include "glrenderer.h"
#include "mapview2d.h"
#include "mirror.h"
#include "osd.h"
#include "palette.h"
#include "render2d.h"
#include "tiles.h"
#include "util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Entering the 3D mode snaps the requested size to a listed mode, opens the window, restarts the
// renderer and sizes the frame buffers, in that order. video12 carries the state between these
// steps: the surface, the lock depth, the saved desktop gamma and the flags that force a mode set
// or a new row table. An 8-bit frame is then drawn between lock and unlock and shown by showframe,
// from a shader's buffer or the software screen buffer; deeper frames are drawn by OpenGL.
// glUnavailable chooses between the two paths, so it must be settled before the modes are
// collected.
VideoLayer12 video12 = {nullptr, "Strux Engine", 0, 0, 0, 0, {}, 0, 1, 0, 0, 0};
SDL_Rect **(*videoListModes)(SDL_PixelFormat *format, Uint32 flags) = SDL_ListModes;
SDL_Surface *(*videoSetVideoMode)(int width, int height, int bpp, Uint32 flags) = SDL_SetVideoMode;
GlEntryPoints glEntry = {};

namespace
{

struct Size
{
    int32_t width, height;
};
// Offered whole when the display takes any size, and otherwise as extra windowed modes within the
// display's limit.
constexpr Size kSizes[] = {
    {2560, 1440}, {2560, 1200}, {2560, 1080}, {1920, 1440}, {1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 1200},
    {1600, 900},  {1366, 768},  {1280, 1024}, {1280, 960},  {1280, 720},  {1152, 864},  {1024, 768},  {1024, 600},
    {800, 600},   {640, 480},   {640, 400},   {512, 384},   {480, 360},   {400, 300},   {320, 240},   {320, 200},
};
// 8 must stay first: without GL only the first entry is walked.
constexpr int32_t kDepths[4] = {8, 16, 24, 32};

// At least 640 x 480, below 7680 x 3200, and at least 1.2 wide per high, in integers.
bool sizeAccepted(int32_t w, int32_t h)
{
    // 1280 x 1024 passes, as 6400 >= 6144; 640 x 400 fails on its height alone. With w below 7680
    // the products cannot overflow.
    return w >= 640 && w < 7680 && h >= 480 && h < 3200 && 5 * w >= 6 * h;
}

// Drops a mode that is already listed, since the display's list and the size table overlap, and
// silently drops whatever comes after the list is full.
void addMode(int32_t w, int32_t h, int32_t bpp, uint8_t fullscreen)
{
    if (videoModeCount >= VIDEO_MAX_MODES)
        return;
    for (int32_t i = 0; i < videoModeCount; i++)
        if (videoModes[i].width == w && videoModes[i].height == h && videoModes[i].bpp == bpp &&
            videoModes[i].fullscreen == fullscreen)
            return;
    videoModes[videoModeCount++] = {w, h, (uint8_t)bpp, fullscreen};
}

// SDL reads these attributes when it creates the context, so they have to be set before the mode
// set; a call afterwards changes nothing until the next one.
void setGlAttributes(bool multisampled)
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampled ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampled ? video12.multisample : 0);
    // A minimum, not an exact size: one bit is enough to ask for a stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, video12.requestedInterval);
}

// F is deduced from the entry's own type, so the cast always matches the pointer it fills. A name
// the driver lacks stores null.
template <typename F> void resolve(F *entry, const char *name)
{
    *entry = (F)SDL_GL_GetProcAddress(name);
}

void clampFloat(float *v, float lo, float hi)
{
    *v = std::min(std::max(*v, lo), hi);
}

} // namespace

void *videoGetGLProcAddress(const char *name)
{
    return glUnavailable ? nullptr : SDL_GL_GetProcAddress(name);
}

void glLoadEntryPoints(void)
{
    resolve(&glEntry.GetIntegerv, "glGetIntegerv");
    resolve(&glEntry.GetString, "glGetString");
    resolve(&glEntry.ReadBuffer, "glReadBuffer");
    resolve(&glEntry.ReadPixels, "glReadPixels");
    resolve(&glEntry.ClearColor, "glClearColor");
    resolve(&glEntry.Clear, "glClear");
    resolve(&glEntry.Finish, "glFinish");
}

// ---- mode list ------------------------------------------------------------------------

void videoCollectModes(void)
{
    // The list is kept until videoResetForVsync lowers modesCollected. Indices from videoFindMode
    // hold only as long as the list does.
    if (video12.modesCollected || nonInteractive)
        return;
    videoModeCount = 0;
    const int depthCount = glUnavailable ? 1 : 4;
    bool struck[4] = {};
    int32_t limitW = 0, limitH = 0;
    bool haveLimit = false;
    for (int d = 0; d < depthCount; d++)
    {
        const int32_t bpp = kDepths[d];
        SDL_PixelFormat format = {};
        format.BitsPerPixel = (Uint8)bpp;
        format.BytesPerPixel = (Uint8)(bpp / 8);
        // A null format asks SDL for the display's own format, which serves the 8-bit modes
        // because their frame is converted when shown.
        SDL_Rect **modes = videoListModes(bpp == 8 ? nullptr : &format, SDL_FULLSCREEN | SDL_HWPALETTE | SDL_HWACCEL);
        if (!modes)
        {
            // Null means no mode at this depth. A struck depth gets no windowed sizes below
            // either; 8 bits is never struck, so a window stays possible.
            struck[d] = bpp > 8;
            continue;
        }
        // SDL returns -1 in place of a list when any size will do. The table is then taken whole,
        // so sizes that sizeAccepted refuses, such as 320 x 200, are listed here.
        if (modes == (SDL_Rect **)-1)
        {
            for (const Size &s : kSizes)
            {
                addMode(s.width, s.height, bpp, 1);
                addMode(s.width, s.height, bpp, 0);
            }
            continue;
        }
        // SDL ends the list with a null pointer. Each accepted fullscreen size is offered as a
        // window too.
        for (int i = 0; modes[i]; i++)
        {
            const int32_t w = modes[i]->w, h = modes[i]->h;
            if (!sizeAccepted(w, h))
                continue;
            addMode(w, h, bpp, 1);
            addMode(w, h, bpp, 0);
            if (!haveLimit || w > limitW || h > limitH)
            {
                limitW = w;
                limitH = h;
                haveLimit = true;
            }
        }
    }
    // Without a listed size to go by, the limit is set to the bounds of sizeAccepted, so it
    // excludes nothing more.
    if (!haveLimit)
    {
        sysWriteFormatted("No fullscreen modes available!\n");
        limitW = 7680;
        limitH = 3200;
    }
    for (int d = 0; d < depthCount; d++)
    {
        if (struck[d])
            continue;
        // With a limit of 1920 x 1080, 1680 x 1050 is added but 1920 x 1200 is not, because its
        // height exceeds the limit. Sizes already listed are dropped by addMode.
        for (const Size &s : kSizes)
            if (s.width <= limitW && s.height <= limitH && sizeAccepted(s.width, s.height))
                addMode(s.width, s.height, kDepths[d], 0);
    }
    qsort(videoModes, (size_t)videoModeCount, sizeof(VideoMode), videoCompareModes);
    video12.modesCollected = 1;
}

// The caller's size is changed even when no mode is found, except when the depth itself is refused
// for want of GL.
int32_t videoFindMode(int32_t *width, int32_t *height, int32_t bpp, int32_t fullscreen)
{
    videoCollectModes();
    if (bpp > 8 && glUnavailable)
        return -1;
    *width = std::min(std::max(*width, 320), 7680);
    *height = std::min(std::max(*height, 200), 3200);
    int32_t nearest = -1;
    int32_t bestDx = INT32_MAX, bestDy = INT32_MAX;
    for (int32_t i = 0; i < videoModeCount; i++)
    {
        const VideoMode &m = videoModes[i];
        if (m.bpp != bpp || m.fullscreen != (fullscreen ? 1 : 0))
            continue;
        if (m.width == *width && m.height == *height)
            return i;
        int32_t dx = std::abs(m.width - *width), dy = std::abs(m.height - *height);
        // A candidate must be no worse on both axes, so the order of the list matters. For 1000 x
        // 700, once 1024 x 768 is held (24 and 68 off), 1280 x 720 (280 and 20 off) does not
        // replace it. On a full tie the later entry wins.
        if (dx <= bestDx && dy <= bestDy)
        {
            bestDx = dx;
            bestDy = dy;
            nearest = i;
        }
    }
    if (nearest >= 0)
    {
        *width = videoModes[nearest].width;
        *height = videoModes[nearest].height;
    }
    return nearest;
}

void videoInvalidateMode(void)
{
    video12.forceReset = 1;
}

// ---- mode set -------------------------------------------------------------------------------

namespace
{

// Only the fullscreen bit of the flags counts. forceReset makes this false, which is how a new
// swap interval gets a mode set at an unchanged size.
bool modeIsCurrent(int32_t width, int32_t height, int32_t bpp, int32_t flags)
{
    return video12.surface && !video12.forceReset && videoWidth == width && videoHeight == height && videoBpp == bpp &&
           (video12.modeFlags & 1) == (flags & 1);
}

} // namespace

int videoPrepareModeChange(int32_t width, int32_t height, int32_t bpp, int32_t flags, uint8_t *regrab)
{
    *regrab = 0;
    if (modeIsCurrent(width, height, bpp, flags))
        return 0;
    // The size is passed by value, so the snapped size stays local and videoOpenWindow has to look
    // it up again.
    if (videoFindMode(&width, &height, bpp, flags & 1) < 0)
        return -1;
    // Checked a second time because the snapped size may be the one already in use.
    if (modeIsCurrent(width, height, bpp, flags))
        return 0;
    // Released before the window is replaced; the flag travels through regrab to
    // videoFinishModeSet, which takes the grab back.
    if (mouse12.grabbed)
    {
        *regrab = 1;
        inputSetMouseCapture(0);
    }
    // Outstanding locks refer to the old buffer, so the count starts over. Their late unlocks are
    // then ignored by videoUnlockFrame.
    video12.lockCount = 0;
    if (!frameTarget.drawingToTile)
        frameTarget.pixels = nullptr;
    // The old 8-bit presentation goes before the surface or context it belongs to;
    // videoRelocateRenderer makes the new one.
    if (glUnavailable)
        screenBufferDestroy();
    else if (bpp == 8 && glRenderer.frameShaderDestroy)
        glRenderer.frameShaderDestroy();
    return 1;
}

int videoOpenWindow(int32_t width, int32_t height, int32_t bpp, int32_t flags)
{
    uint8_t regrab = 0;
    int prepared = videoPrepareModeChange(width, height, bpp, flags, &regrab);
    if (prepared == 0)
    {
        // An unchanged mode still refreshes the title, gamma and fade, and makes the next lock
        // rebuild the row table.
        videoFinishModeSet(width, height, bpp, flags, regrab);
        return 0;
    }
    if (prepared != 1)
        return prepared;
    videoFindMode(&width, &height, bpp, flags & 1);
    // The desktop's ramp goes back first. videoFinishModeSet then sees the flag at 0 and saves the
    // ramp again; otherwise it could save the game's own ramp as the desktop's.
    if (video12.surface && videoHardwareGamma)
    {
        SDL_SetGammaRamp(video12.desktopGamma[0], video12.desktopGamma[1], video12.desktopGamma[2]);
        videoHardwareGamma = 0;
    }
    sysWriteFormatted("Setting video mode %dx%d (%d-bpp %s)\n", width, height, bpp,
                      (flags & 1) ? "fullscreen" : "windowed");
    if (bpp > 8 && glUnavailable)
        return -1;
    const Uint32 fullscreen = (flags & 1) ? SDL_FULLSCREEN : 0;
    if (glUnavailable)
    {
        // Depth 0 lets SDL use the display's current depth, so the surface's format may differ
        // from the 8-bit frame.
        SDL_Surface *s = videoSetVideoMode(width, height, 0, SDL_HWPALETTE | SDL_HWACCEL | fullscreen);
        if (!s)
        {
            video12.surface = SDL_GetVideoSurface();
            sysWriteFormatted("Unable to set video mode!\n");
            return -1;
        }
        video12.surface = s;
        videoFinishModeSet(width, height, bpp, flags, regrab);
        return 0;
    }
    setGlAttributes(video12.multisample > 0);
    SDL_Surface *s = nullptr;
    // At most two rounds: the second happens only after a failed multisample request.
    for (bool retried = false;;)
    {
        if (video12.requestedInterval != video12.currentInterval && video12.surface)
        {
            // A new swap interval needs a new context: a tiny mode set in between drops the old one.
            SDL_FreeSurface(video12.surface);
            video12.surface = nullptr;
            if (SDL_Surface *t = videoSetVideoMode(1, 1, 8, SDL_HWPALETTE | SDL_HWACCEL | SDL_NOFRAME | fullscreen))
                SDL_FreeSurface(t);
        }
        // Recorded before the attempt, so a retry does not drop the context a second time.
        video12.currentInterval = video12.requestedInterval;
        s = videoSetVideoMode(width, height, bpp, SDL_OPENGL | fullscreen);
        if (s)
            break;
        // After a failure the surface is whatever SDL still holds, possibly null.
        video12.surface = SDL_GetVideoSurface();
        if (video12.multisample > 0 && !retried)
        {
            sysWriteFormatted("Multisample mode not possible. Retrying without multisampling.\n");
            // Cleared for good: later mode sets do not ask for multisampling again unless
            // something sets it anew.
            video12.multisample = 0;
            setGlAttributes(false);
            retried = true;
            continue;
        }
        sysWriteFormatted("Unable to set video mode!\n");
        return -1;
    }
    video12.surface = s;
    // Looked up after the mode set because the addresses can depend on the context that is
    // current.
    glLoadEntryPoints();
    videoFinishModeSet(width, height, bpp, flags, regrab);
    return 0;
}

void videoFinishModeSet(int32_t width, int32_t height, int32_t bpp, int32_t flags, uint8_t regrab)
{
    videoSetWindowTitle(video12.title);
    if (!glUnavailable && glRenderer.videoDetectGLCapabilities)
        glRenderer.videoDetectGLCapabilities();
    videoWidth = width;
    videoHeight = height;
    videoBpp = bpp;
    video12.modeFlags = flags;
    videoFullscreen = flags & 1;
    videoPageCount = bpp > 8 ? 2 : 1;
    frameTarget.pixels = nullptr;
    video12.lockCount = 0;
    video12.modeChanged = 1;
    video12.forceReset = 0;
    // The flag doubles as a note that the desktop's ramp is saved, so a ramp is read only while
    // the desktop's own is in force. If the game's ramp is refused, the flag falls again and no
    // restore is tried later.
    if (!videoHardwareGamma &&
        SDL_GetGammaRamp(video12.desktopGamma[0], video12.desktopGamma[1], video12.desktopGamma[2]) == 0)
    {
        videoHardwareGamma = 1;
        if (!nonInteractive && videoSetGamma() < 0)
            videoHardwareGamma = 0;
    }
    paletteSetFade(paletteFadeColor[0], paletteFadeColor[1], paletteFadeColor[2], paletteFadeIntensity);
    if (regrab)
        inputSetMouseCapture(inputMouseWantedCapture);
}

// Sizes everything from xdim and ydim, so these must be set first. The 8-bit presentation is made
// only for renderMode 0, the software renderer.
void videoRelocateRenderer(void)
{
    renderAllocateWorkArrays(xdim, ydim);
    free(videoMirrorBuffer);
    videoMirrorBuffer = (uint8_t *)memoryAllocAligned((size_t)xdim * (size_t)ydim);
    if (renderMode != 0)
        return;
    if (glUnavailable)
        screenBufferCreate(xdim, ydim, videoWidth, videoHeight);
    else if (glRenderer.frameShaderInit)
        glRenderer.frameShaderInit(xdim, ydim);
}

// The two-dimensional map mode: nothing in the game enters it, but the map view reads what it sets.
void videoEnter2DMode(int32_t x, int32_t y)
{
    // Width in the high half, height in the low: 640 x 480 gives 41943520. The value 200 is kept
    // for the 3D mode.
    videoModeMarker = (x << 16) | y;
    render2dAreaHeight = std::min(y, frameTarget.height > 0 ? frameTarget.height : y);
    render2dCentreX = x / 2;
    render2dCentreY = render2dAreaHeight / 2;
}

// The GL renderer draws the engine's voxels from models of their files, made again at every GL mode entry.
static void convertEngineVoxels(void)
{
    if (!glRenderer.voxmodel_loadFile)
        return;
    // Looks only for the first file without a model, to decide on the message; the loop below
    // reloads every named file regardless.
    bool pending = false;
    for (int32_t i = 0; i < MAX_VOXELS && !pending; i++)
        pending = defsVoxelFileNames[i] && !defsVoxelModels[i];
    if (pending)
        osdWriteString("Generating voxel models for GLPoly. This may take a while...\n");
    for (int32_t i = 0; i < MAX_VOXELS; i++)
    {
        if (!defsVoxelFileNames[i])
            continue;
        // The old model is released before its slot is overwritten.
        if (defsVoxelModels[i] && glRenderer.voxmodel_free)
            glRenderer.voxmodel_free(defsVoxelModels[i]);
        defsVoxelModels[i] = glRenderer.voxmodel_loadFile(defsVoxelFileNames[i]);
    }
}

int videoEnter3DMode(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp, int32_t upscale)
{
    (void)upscale; // the 8-bit frame is shown at the window's size
    width = std::max(width, 320);
    height = std::max(height, 200);
    // Read before the marker is set below: only a re-entry clears the screen.
    const bool wasSet = videoModeMarker == 200;
    if (videoOpenWindow(width, height, bpp, fullscreen ? 1 : 0) != 0)
        return -1;
    // Above 8 bits per pixel the OpenGL renderer restarts in its last GL mode; without it every depth draws in
    // software.
    renderMode = videoBpp > 8 && !glUnavailable && glRenderer.glpoly_initRenderer ? lastGLRenderMode : 0;
    if (renderMode > 2)
    {
        if (glRenderer.glpoly_resetTextures)
            glRenderer.glpoly_resetTextures();
        glRenderer.glpoly_initRenderer();
        if (renderMode == 3)
            convertEngineVoxels();
    }
    videoUpscale = 1;
    // Taken from the mode actually set, which may differ from the requested size after snapping.
    xdim = videoWidth;
    ydim = videoHeight;
    osdSetScreenSize(xdim, ydim);
    videoRelocateRenderer();
    frameTarget.width = xdim;
    frameTarget.height = ydim;
    renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
    if (wasSet)
        renderClearScreen(0);
    videoReapplyPalette();
    videoModeMarker = 200;
    return 0;
}

// ---- frame ---------------------------------------------------------------------------------

void videoLockFrame(void)
{
    // OpenGL draws these depths itself, so there is no pixel buffer and no lock is counted. A tile
    // being drawn to keeps its own target.
    if (videoBpp > 8)
    {
        if (!frameTarget.drawingToTile)
        {
            frameTarget.pixels = nullptr;
            frameTarget.bytesPerLine = 0;
            video12.modeChanged = 0;
        }
        return;
    }
    // The count rises even while drawing to a tile, so each unlock has its match. Only the
    // outermost lock fetches the buffer.
    if (video12.lockCount++ > 0 || frameTarget.drawingToTile)
        return;
    uint8_t *frame = glUnavailable ? screenBufferPixels()
                                   : (glRenderer.frameShaderBuffer ? glRenderer.frameShaderBuffer() : nullptr);
    // A mirror's view is drawn aside and copied into the frame flipped; without a frame nothing is drawn at all.
    if (frame && renderMirrorActive && videoMirrorBuffer)
        frame = videoMirrorBuffer;
    // Without a buffer the frame stays null, and the drawing routines draw nothing.
    frameTarget.pixels = frame;
    // The flag is lowered only once a buffer exists, so a failed lock leaves the row table to be
    // built by the next one.
    if (frame && video12.modeChanged)
    {
        frameTarget.bytesPerLine = videoWidth;
        renderBuildRowOffsets(videoWidth, videoHeight);
        video12.modeChanged = 0;
    }
}

void videoUnlockFrame(void)
{
    // Ignores an unlock without a counted lock, as happens above 8 bits per pixel or after a mode
    // set zeroed the count.
    if (video12.lockCount <= 0)
        return;
    if (--video12.lockCount == 0 && !frameTarget.drawingToTile)
        frameTarget.pixels = nullptr;
}

int showframe(int32_t)
{
    // A frame the caller shows itself is the one the limiter held back: shown again at the limiter's next call,
    // the swap would bring up the stale back buffer (the screens that show their own frames flickered).
    timer12.pendingFrames = 0;
    if (!glUnavailable)
    {
        if (videoBpp <= 8)
        {
            if (glRenderer.frameShaderPresent)
                glRenderer.frameShaderPresent();
        }
        else if (paletteFadeIntensity != 0 && glRenderer.glpoly_drawScreenTint)
            glRenderer.glpoly_drawScreenTint(paletteFadeColor[0], paletteFadeColor[1], paletteFadeColor[2],
                                             (uint8_t)paletteFadeIntensity);
        // The tint is drawn into the back buffer before this swap; after it, the tint would miss
        // the frame being shown.
        SDL_GL_SwapBuffers();
        inputKeysSeen();
        return 0;
    }
    // The frame is not complete while drawing is directed at a tile, so nothing is shown and the
    // call still succeeds.
    if (frameTarget.drawingToTile)
        return 0;
    inputKeysSeen();
    if (video12.lockCount)
    {
        printf("Frame still locked %d times when showframe() called.\n", video12.lockCount);
        // Ends because each unlock lowers a positive count by one.
        while (video12.lockCount)
            videoUnlockFrame();
    }
    SDL_Surface *s = video12.surface;
    if (!s)
        return 0;
    const bool mustLock = SDL_MUSTLOCK(s);
    if (mustLock && SDL_LockSurface(s) < 0)
        return -1;
    // By bytes per pixel: SDL 1.2's 24-bit surfaces have three.
    screenBufferPresentBytes(s->pixels, s->format->BytesPerPixel, s->pitch);
    if (mustLock)
        SDL_UnlockSurface(s);
    return SDL_Flip(s);
}

void videoSetWindowTitle(const char *title)
{
    // The pointer test keeps snprintf from copying the buffer onto itself, which is undefined. A
    // null title just sets the stored caption again; longer titles are cut to 255 characters.
    if (title && title != video12.title)
        snprintf(video12.title, sizeof(video12.title), "%s", title);
    SDL_WM_SetCaption(video12.title, nullptr);
}

// ---- palette and gamma -------------------------------------------------------------------------

void videoReapplyPalette(void)
{
    if (videoBpp > 8)
        return;
    if (!glUnavailable)
    {
        if (glRenderer.frameShaderSetPalette)
            glRenderer.frameShaderSetPalette(paletteFaded);
        return;
    }
    if (!video12.surface)
        return;
    // The masks belong to the present surface, so the palette has to be applied again after a mode
    // set, as videoEnter3DMode does.
    const SDL_PixelFormat *f = video12.surface->format;
    screenBufferSetPalette(paletteFaded, f->Rmask, f->Gmask, f->Bmask);
}

int videoSetGamma(void)
{
    // Copies are clamped, so the settings themselves keep out-of-range values.
    float g = vid_gamma, k = vid_contrast, b = vid_brightness;
    clampFloat(&g, 0.1f, 4.0f);
    clampFloat(&k, 0.1f, 3.0f);
    clampFloat(&b, -0.8f, 0.8f);
    uint16_t ramp[256];
    videoBuildGammaRamp(g, k, b, ramp);
    // One ramp serves red, green and blue. Without a surface the answer is -1.
    if (video12.surface && SDL_SetGammaRamp(ramp, ramp, ramp) == 0)
        return 0;
    return -1;
}

void videoApplyGamma(void)
{
    if (!nonInteractive)
        videoSetGamma();
}

// ---- swap interval ---------------------------------------------------------------------------------

void videoResetForVsync(int32_t value)
{
    // The three fields are set before the marker is tested, so outside the 3D mode the request
    // simply waits for the next mode set.
    video12.requestedInterval = value;
    video12.forceReset = 1;
    video12.modesCollected = 0;
    if (videoModeMarker != 200)
        return;
    if (videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, 1) < 0)
        sysWriteFormatted("restartvid: Reset failed...\n");
}

int32_t videoChangeVsync(int32_t value)
{
    if (value != video12.currentInterval)
        videoResetForVsync(value);
    // Outside the 3D mode this is still the old interval, since currentInterval moves only when a
    // GL mode set is tried.
    return video12.currentInterval;
}

void videoApplyVsyncSetting(void)
{
    // Only records the wish. Unlike videoChangeVsync it forces no mode set, so the interval
    // changes with the next one that is really carried out.
    if (videoVsync != video12.requestedInterval)
        video12.requestedInterval = videoVsync;
}
