// The frame target, its row offsets, the view window with its projection, clears and render-to-tile.
#include "frame.h"

#include "baselayer.h"
#include "divide.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "hooks.h"
#include "rendertiles.h"
#include "util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Keeps the state that says where pixels go: the target buffer, its row offsets, the view window,
// the per-column bounds and the projection. Setting a window recomputes its fixed-point edges,
// then the projection from the target's size, and resets the start bounds of the target's columns.
// Rendering to a tile swaps the target for the tile's pixels through a small stack, and the
// matching pop puts the earlier target and window back. The target's size must therefore be in
// place before a window is set, and the projection before the view angle.
FrameTarget frameTarget = {};
ViewWindow viewWindow = {};
ColumnBounds columnBounds = {};
RenderView renderView = {};
int32_t renderColumnCapacity = 0;
int32_t xdim = 0, ydim = 0;

namespace
{

constexpr int32_t TILE_TARGET_LEVELS = 3;

// What a push replaced and the pop must put back; tile is the exception, naming the tile drawn
// into at this level.
struct TileTargetLevel
{
    uint8_t *pixels;
    int32_t width, height;
    int32_t x1, y1, x2, y2;
#if THORNVEL_GL
    int32_t renderMode;
#endif
    int16_t tile;
};

// Render-to-tile stack; empty between frames. One save area holds the window columns' start bounds.
struct FrameState
{
    TileTargetLevel levels[TILE_TARGET_LEVELS];
    int32_t depth;
    int16_t *savedUpper, *savedLower;
    int32_t savedCapacity;
};
FrameState frame = {};

// The renderer's own one-entry division cache (only speed depends on it).
DividerCache64 frameDivide = {0, {0, 0}, 0};

// A zero divisor gives 0, so an empty window or a zero aspect yields zero scales instead of a
// division fault.
int64_t frameDivide64(int64_t numerator, int32_t divisor)
{
    if (divisor == 0)
        return 0;
    return divideCached64With(&frameDivide, numerator, divisor);
}

// Returns -1 and leaves out untouched while the target has no pixels.
int frameAccess(ScreenFrame *out)
{
    if (!frameTarget.pixels)
        return -1;
    out->pixels = frameTarget.pixels;
    out->width = frameTarget.width;
    out->height = frameTarget.height;
    out->pitch = frameTarget.bytesPerLine;
    return 0;
}

// Screenshots and the screen dimmer read the frame target from the start.
struct FrameAccessLink
{
    FrameAccessLink() { screenFrameAccess = frameAccess; }
} frameAccessLink;

// The old contents are dropped and the new array starts zeroed, so callers must refill whatever
// they still need.
void growShorts(int16_t **array, int32_t count)
{
    free(*array);
    *array = (int16_t *)memoryAllocAligned((size_t)count * sizeof(int16_t));
    memset(*array, 0, (size_t)count * sizeof(int16_t));
}

} // namespace

// The four arrays are replaced together and share one capacity. Growing discards their bounds and
// invalidates pointers taken into them earlier.
void renderEnsureColumnCapacity(int32_t width)
{
    if (width <= renderColumnCapacity)
        return;
    growShorts(&columnBounds.startUpper, width);
    growShorts(&columnBounds.startLower, width);
    growShorts(&columnBounds.upper, width);
    growShorts(&columnBounds.lower, width);
    renderColumnCapacity = width;
}

void renderAllocateViewArrays(int32_t xdim, int32_t ydim)
{
    if (xdim < 1)
        xdim = 1;
    if (ydim < 1)
        ydim = 1;
    // Zero capacity forces a fresh allocation even when the new width is smaller than the old one.
    renderColumnCapacity = 0;
    renderEnsureColumnCapacity(xdim);
    renderSceneArraysResize(xdim, ydim);
    screenFrameAccess = frameAccess;
}

// Builds height + 1 entries, so the offset just past the last row can also be looked up. With a
// pitch of 640, row 2 starts at 1280. The draw loops' step is set here too, so that it agrees with
// the table.
void renderBuildRowOffsets(int32_t pitch, int32_t height)
{
    if (height < 0)
        height = 0;
    if (frameTarget.rowOffsetCapacity < height + 1)
    {
        // The table only grows: it lives from the first mode set to shutdown.
        free(frameTarget.rowOffsets);
        frameTarget.rowOffsets = (int32_t *)memoryAllocAligned((size_t)(height + 1) * sizeof(int32_t));
        frameTarget.rowOffsetCapacity = height + 1;
    }
    for (int32_t r = 0; r <= height; r++)
        frameTarget.rowOffsets[r] = r * pitch;
    drawLoop.destStep = pitch;
}

// Corners are inclusive: x1 = 10 and x2 = 329 give a width of 320. The Fixed edges carry 12
// fraction bits, and the End ones lie one pixel past the window, here 330 << 12.
void renderSetViewWindow(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ViewWindow &w = viewWindow;
    w.x1 = x1;
    w.y1 = y1;
    w.x2 = x2;
    w.y2 = y2;
    w.x1Fixed = x1 << 12;
    w.y1Fixed = y1 << 12;
    w.x2EndFixed = (x2 + 1) << 12;
    w.y2EndFixed = (y2 + 1) << 12;
    w.width = x2 - x1 + 1;
    w.halfWidth = w.width >> 1;
    w.widthRecip = (int32_t)frameDivide64((int64_t)1 << 32, w.width);
    w.height = y2 - y1 + 1;
    w.widthFloat = (float)w.width;
    // Needs w.width from above, since the projection scales divide by it.
    renderApplyScreenAspect();

    // The bounds cover the whole target; a tile target may be wider than the screen.
    int32_t columns = frameTarget.width;
    if (x2 + 1 > columns)
        columns = x2 + 1;
    renderEnsureColumnCapacity(columns);
    // Upper is the first open row and lower is one past the last. Columns outside the window get 1
    // and 0, an upper bound below the lower one, which leaves them no open rows.
    for (int32_t c = 0; c < frameTarget.width; c++)
    {
        int inside = c >= x1 && c <= x2;
        columnBounds.startUpper[c] = (int16_t)(inside ? y1 : 1);
        columnBounds.startLower[c] = (int16_t)(inside ? y2 + 1 : 0);
    }
}

// Works from the whole target's size, not the window's, and keeps the old projection while the
// target has no area.
void renderApplyScreenAspect(void)
{
    int32_t width = frameTarget.width, height = frameTarget.height;
    if (width <= 0 || height <= 0)
        return;
    if (!r_usenewaspect || !viewWindow.newAspectEnabled)
    {
        // The classic aspect is 1.0 in 16.16 at 320x200 and about 1.2 at 640x480.
        renderSetProjection(65536, (int32_t)frameDivide64(((int64_t)height * 320) << 16, width * 200));
        return;
    }
#if THORNVEL_GL
    int32_t aspect = 81664;
#else
    int32_t aspect = 81920;
#endif
    int32_t baseAspect = aspect;
    int32_t x = width, y = height;
    if (videoFullscreen)
    {
        // The setting packs both numbers in decimal: 1609 means 16 to 9. A zero in either part
        // keeps the base aspect and the target's own proportions.
        int32_t w = (int32_t)(r_screenaspect / 100), h = (int32_t)(r_screenaspect % 100);
        if (w && h)
        {
            // Width to height of one pixel on the display, in 16.16. A 1280x1024 mode shown at 4
            // to 3 gives 0.9375, and dividing by it raises the aspect. A 1920x1080 mode at 16 to 9
            // gives 1.0 and changes nothing.
            int32_t pixelRatio = (int32_t)frameDivide64(((int64_t)width * h) << 16, height * w);
            aspect = (int32_t)frameDivide64((int64_t)baseAspect << 16, pixelRatio);
            x = w;
            y = h;
        }
    }
    // The range is relative to 4 to 3: that shape gives 65536, and 16 to 9 gives 87381, a third
    // more.
    renderSetProjection((int32_t)frameDivide64(((int64_t)x * 3) << 16, y * 4), aspect);
}

// Both arguments are 16.16. The two scales relate the window width to 320 columns: at width 640
// and aspect 65536, widthScale is 131072 and screenScale 32768. They go stale if the width changes
// without another call.
void renderSetProjection(int32_t range, int32_t aspect)
{
    ViewWindow &w = viewWindow;
    w.projectionRange = range;
    w.projectionRangeRecip = (int32_t)frameDivide64((int64_t)1 << 32, range);
    w.yxAspect = aspect;
    w.xyAspect = (int32_t)frameDivide64((int64_t)1 << 32, aspect);
    w.widthScale = (int32_t)frameDivide64((int64_t)w.yxAspect * w.width, 320);
    w.screenScale = (int32_t)frameDivide64((int64_t)320 * w.xyAspect, w.width);
}

// The angle is in 1/65536 of a 2048th of a turn. cosRange and sinRange take the projection range
// current at the call, so a later projection change needs the angle set again.
void renderSetViewAngle(int32_t a)
{
    RenderView &v = renderView;
    // Rounds to the nearest whole step, halves away from zero, then wraps: 98304 (1.5) becomes 2,
    // and -98304 becomes -2, which wraps to 2046.
    if (a >= 0)
        v.angle = (int16_t)(((a + 32768) >> 16) & 2047);
    else
        v.angle = (int16_t)((((int64_t)a - 32768) / 65536) & 2047);
    // The mask keeps one full turn: 11 bits of whole steps and 16 of fraction.
    v.angleFine = a & 0x7FFFFFF;
    float radians = (float)a / 65536.0f * (float)M_PI / 1024.0f;
    v.cosAngle = (int32_t)(cosf(radians) * 16384.0f);
    v.sinAngle = (int32_t)(sinf(radians) * 16384.0f);
    v.cosRange = (int32_t)(((int64_t)v.cosAngle * viewWindow.projectionRange) >> 16);
    v.sinRange = (int32_t)(((int64_t)v.sinAngle * viewWindow.projectionRange) >> 16);
}

void renderFillScreen(uint8_t colour)
{
    videoLockFrame();
    // Clears by pitch rather than width, so any padding at the row ends is filled too.
    if (frameTarget.pixels && frameTarget.height > 0)
        memset(frameTarget.pixels, colour, (size_t)frameTarget.bytesPerLine * frameTarget.height);
    videoUnlockFrame();
    Net_KeepAlive();
}

void renderClearScreen(uint8_t colour)
{
#if THORNVEL_GL
    if (renderMode == 3)
    {
        if (glRenderer.glpoly_clearScreen)
            glRenderer.glpoly_clearScreen(colour);
        return;
    }
#endif
    if (videoModeMarker == 200)
        renderFillScreen(colour);
}

// Colour -1 means clear to 0 and also bypasses the video mode check that stops other colours.
void renderClearViewArea(int32_t colour)
{
    if (videoModeMarker != 200 && colour != -1)
        return;
    if (colour == -1)
        colour = 0;
#if THORNVEL_GL
    if (renderMode == 3)
    {
        if (glRenderer.glpoly_clearViewArea)
            glRenderer.glpoly_clearViewArea(viewWindow.x1, viewWindow.y1, viewWindow.x2, viewWindow.y2,
                                            (uint8_t)colour);
        return;
    }
#endif
    videoLockFrame();
    const ViewWindow &w = viewWindow;
    // Clipped to the target and its row table: a window larger than the frame never writes past it.
    int32_t x1 = w.x1 < 0 ? 0 : w.x1, x2 = w.x2 >= frameTarget.width ? frameTarget.width - 1 : w.x2;
    int32_t y1 = w.y1 < 0 ? 0 : w.y1, y2 = w.y2 >= frameTarget.height ? frameTarget.height - 1 : w.y2;
    if (frameTarget.pixels && x1 <= x2 && y2 < frameTarget.rowOffsetCapacity)
        for (int32_t y = y1; y <= y2; y++)
            memset(frameTarget.pixels + frameTarget.rowOffsets[y] + x1, colour, (size_t)(x2 - x1 + 1));
    videoUnlockFrame();
    Net_KeepAlive();
}

// Redirects drawing into a tile until renderPopTarget. A refused request changes nothing and
// reports nothing, so popping after one would undo an outer level; compare renderTileTargetDepth
// before and after to tell.
void renderPushTileTarget(int16_t tile, int32_t xsize, int32_t ysize)
{
    if (frame.depth >= TILE_TARGET_LEVELS || xsize <= 0 || ysize <= 0 || tile < 0 || tile >= 30720)
        return;
    // A tile without a pixel buffer cannot be a target: drawing would write through a null pointer.
    if (!renderTilePixels(tile))
        return;
    renderTileSetSize(tile, xsize, ysize);
    TileTargetLevel &level = frame.levels[frame.depth];
    level.tile = tile;
    level.width = frameTarget.width;
    level.height = frameTarget.height;
    level.pixels = frameTarget.pixels;
    level.x1 = viewWindow.x1;
    level.y1 = viewWindow.y1;
    level.x2 = viewWindow.x2;
    level.y2 = viewWindow.y2;
#if THORNVEL_GL
    level.renderMode = renderMode;
    renderMode = 0;
#endif
    frameTarget.pixels = renderTilePixels(tile);

    // The start bounds must be saved before renderSetViewWindow below overwrites them, because
    // they may differ from the plain rectangle that call would rebuild.
    int32_t columns = viewWindow.x2 - viewWindow.x1 + 1;
    if (columns > frame.savedCapacity)
    {
        growShorts(&frame.savedUpper, columns);
        growShorts(&frame.savedLower, columns);
        frame.savedCapacity = columns;
    }
    if (columns > 0 && viewWindow.x1 >= 0 && viewWindow.x2 < renderColumnCapacity)
    {
        memcpy(frame.savedUpper, columnBounds.startUpper + viewWindow.x1, (size_t)columns * sizeof(int16_t));
        memcpy(frame.savedLower, columnBounds.startLower + viewWindow.x1, (size_t)columns * sizeof(int16_t));
    }
    frame.depth++;
    frameTarget.drawingToTile = 1;
    // Tiles are column-major: a row of the target is a column of the tile.
    frameTarget.width = ysize;
    // A tile of xsize 64 and ysize 128 becomes a target 128 wide and 64 high with a pitch of 128.
    // bytesPerLine keeps the screen's pitch for the last pop.
    frameTarget.height = xsize;
    renderSetViewWindow(0, 0, ysize - 1, xsize - 1);
    // Must follow renderSetViewWindow, which has just installed the screen's aspect; a tile is
    // drawn one to one.
    renderSetProjection(65536, 65536);
    renderBuildRowOffsets(ysize, xsize);
}

// Does nothing on an empty stack. The projection is recomputed from the restored size and window,
// not saved, so a custom one set before the push is lost.
void renderPopTarget(void)
{
    if (frame.depth <= 0)
        return;
    frame.depth--;
    const TileTargetLevel &level = frame.levels[frame.depth];
    frameTarget.drawingToTile = frame.depth > 0 ? 1 : 0;
    frameTarget.width = level.width;
    frameTarget.height = level.height;
    // Reads frameTarget.width and height, so both are restored first.
    renderSetViewWindow(level.x1, level.y1, level.x2, level.y2);
    int32_t columns = level.x2 - level.x1 + 1;
    if (columns > 0 && columns <= frame.savedCapacity && level.x1 >= 0 && level.x2 < renderColumnCapacity)
    {
        // Comes after the window call, which has reset these columns to the plain rectangle.
        memcpy(columnBounds.startUpper + level.x1, frame.savedUpper, (size_t)columns * sizeof(int16_t));
        memcpy(columnBounds.startLower + level.x1, frame.savedLower, (size_t)columns * sizeof(int16_t));
    }
    frameTarget.pixels = level.pixels;
    // Back on the screen the pitch is bytesPerLine; an outer tile target is tightly packed, so its
    // width is its pitch.
    renderBuildRowOffsets(frame.depth == 0 ? frameTarget.bytesPerLine : level.width, level.height);
    videoRowOffsetsStale = 1;
#if THORNVEL_GL
    // Inner levels saved the mode 0 that the outer push had set, so only the outermost holds the
    // real one. It is restored before the test below, which then tells the GL renderer that the
    // tile's pixels changed.
    if (frame.depth == 0)
    {
        renderMode = level.renderMode;
        if (renderMode > 2 && glRenderer.glpoly_invalidateTile)
            glRenderer.glpoly_invalidateTile(level.tile);
    }
#endif
}

int32_t renderTileTargetDepth(void)
{
    return frame.depth;
}
