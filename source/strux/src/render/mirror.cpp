// Mirrors and the parallax-sky records.
#include "mirror.h"

#include "baselayer.h"
#include "divide.h"
#include "frame.h"
#include "geometry.h"
#include "glrenderer.h"
#include "hooks.h"
#include "maprecords.h"
#include "util.h"
#include "wrap32.h"

#include <cstdlib>
#include <cstring>

// Computes the camera reflected in a mirror wall, later copies the picture drawn for it into the
// frame flipped left to right, and keeps a growing list of sky records looked up by tile. A
// successful setup raises the mirror flag, and the finishing call does nothing without it, so the
// two calls belong in that order around the mirrored drawing. The copy takes its columns and rows
// from mirrorExtent.
uint8_t renderMirrorActive = 0;
MirrorExtent mirrorExtent = {};
int32_t parallaxSkyCount = 0;
ParallaxSky *parallaxSkies = nullptr;
int32_t *parallaxSkyKeys = nullptr;

#if !THORNVEL_GL
namespace
{
DividerCache64 mirrorDivide = {0, {0, 0}, 0};
}
#endif

#if THORNVEL_GL
void mirrorReflectView(int32_t x, int32_t y, int32_t angle, int16_t wall, int32_t *mirroredX, int32_t *mirroredY,
                       int32_t *mirroredAngle)
{
    // On this return and the zero-length one, the outputs and the flag stay as they were.
    if (wall < 0 || wall >= MAX_WALLS)
        return;
    const Wall &w = wallArray[wall];
    const Wall &n = wallArray[w.nextpoint];
    const int64_t x1 = w.x, y1 = w.y;
    const int64_t dx = (int64_t)n.x - x1, dy = (int64_t)n.y - y1;
    // Up to 2^65: a 32-bit length would overflow past 46341 units and reach 0 at 65536.
    const __int128 length = (__int128)dx * dx + (__int128)dy * dy;
    if (length == 0)
        return;
    // Twice the projection onto the wall, scaled by length. For a wall from (0,0) to (0,100) and a
    // viewer at (30,40), t = 8000 and length = 10000, giving (-30, 40). The angle becomes twice
    // the wall's angle minus the viewer's, and the mask wraps it to 2048 * 65536.
    const __int128 t = 2 * ((__int128)((int64_t)x - x1) * dx + (__int128)((int64_t)y - y1) * dy);
    *mirroredX = (int32_t)(int64_t)((__int128)dx * t / length + 2 * x1 - x);
    *mirroredY = (int32_t)(int64_t)((__int128)dy * t / length + 2 * y1 - y);
    *mirroredAngle =
        (int32_t)((((uint32_t)geomVectorAngle((int32_t)dx, (int32_t)dy) * 2) << 16) - (uint32_t)angle) & 0x7FFFFFF;
    renderMirrorActive = 1;
}
#endif

// The two unnamed parameters, height and horizon, are ignored: a reflection across an upright wall
// does not change them.
void renderSetupMirror(int32_t x, int32_t y, int32_t, int32_t angle, int32_t, int16_t wall, int32_t *mirroredX,
                       int32_t *mirroredY, int32_t *mirroredAngle)
{
#if THORNVEL_GL
    mirrorReflectView(x, y, angle, wall, mirroredX, mirroredY, mirroredAngle);
#else
    if (wall < 0 || wall >= MAX_WALLS)
        return;
    const Wall &w = wallArray[wall];
    const Wall &n = wallArray[w.nextpoint];
    int32_t x1 = w.x, y1 = w.y;
    // 32-bit sums that wrap, as the rest of the reflection does, for walls and viewers anywhere in the map.
    int32_t dx = sub32(n.x, x1), dy = sub32(n.y, y1);
    int32_t j = (int32_t)((uint32_t)dx * (uint32_t)dx + (uint32_t)dy * (uint32_t)dy);
    if (j == 0)
        return;
    // Multiplied as unsigned because signed overflow would be undefined behaviour.
    int32_t i = (int32_t)(((uint32_t)sub32(x, x1) * (uint32_t)dx + (uint32_t)sub32(y, y1) * (uint32_t)dy) * 2u);
    *mirroredX = low32((int64_t)2 * x1 + divideCached64With(&mirrorDivide, (int64_t)dx * i, j) - x);
    *mirroredY = low32((int64_t)2 * y1 + divideCached64With(&mirrorDivide, (int64_t)dy * i, j) - y);
    *mirroredAngle = (int32_t)((((uint32_t)geomVectorAngle(dx, dy) * 2) << 16) - (uint32_t)angle) & 0x7FFFFFF;
    renderMirrorActive = 1;
#endif
}

void renderFinishMirror(void)
{
    if (!renderMirrorActive)
        return;
    // Must be cleared before the lock below, which would otherwise hand out the mirror buffer as
    // the target.
    renderMirrorActive = 0;
#if THORNVEL_GL
    // The OpenGL renderer draws the mirror flipped where it shows: nothing is drawn aside to copy.
    if (renderMode == 3)
        return;
#endif
    // Column c lands on window column x2 + 1 - c, so column 0 would fall one pixel past the right
    // edge.
    if (mirrorExtent.x1 == 0)
        mirrorExtent.x1 = 1;
    if (mirrorExtent.x2 < mirrorExtent.x1)
        return;
    int32_t w = mirrorExtent.x2 - mirrorExtent.x1 + 1;
    videoLockFrame();
    const ViewWindow &v = viewWindow;
    for (int32_t r = 0; r < mirrorExtent.y2 - mirrorExtent.y1; r++)
    {
        int32_t row = v.y1 + mirrorExtent.y1 + r;
        // Rows outside the target or its row table are not copied.
        if (!frameTarget.pixels || !videoMirrorBuffer || row < 0 || row >= frameTarget.height ||
            row >= frameTarget.rowOffsetCapacity)
            continue;
        int32_t offset = frameTarget.rowOffsets[row];
        const uint8_t *source = videoMirrorBuffer + offset + v.x1 + mirrorExtent.x1;
        // With a window of 0..639 and an extent of 100..200, writing starts at 639 - 200 + 1 = 440
        // and ends at 540.
        uint8_t *destination = frameTarget.pixels + offset + v.x2 - mirrorExtent.x2 + 1;
        for (int32_t k = 0; k < w; k++)
            destination[k] = source[w - 1 - k];
        Net_KeepAlive();
    }
    videoUnlockFrame();
}

// Linear search by key; a miss appends to both arrays, which must keep the same length and order.
ParallaxSky *renderGetParallaxSky(int32_t tile)
{
    for (int32_t i = 0; i < parallaxSkyCount; i++)
        if (parallaxSkyKeys[i] == tile)
            return &parallaxSkies[i];
    int32_t n = parallaxSkyCount + 1;
    parallaxSkies = (ParallaxSky *)memoryRealloc(parallaxSkies, (size_t)n * sizeof(ParallaxSky));
    parallaxSkyKeys = (int32_t *)memoryRealloc(parallaxSkyKeys, (size_t)n * sizeof(int32_t));
    parallaxSkyCount = n;
    ParallaxSky *sky = &parallaxSkies[n - 1];
    // Reallocated memory is not cleared, so the new record is zeroed before yscale gets its
    // nonzero default.
    memset(sky, 0, sizeof(*sky));
    parallaxSkyKeys[n - 1] = tile;
    sky->yscale = 65536;
    return sky;
}

// Resetting the pointers and the count lets a later lookup start a fresh list and makes a repeated
// call harmless.
void renderFreeParallaxSkies(void)
{
    free(parallaxSkies);
    free(parallaxSkyKeys);
    parallaxSkies = nullptr;
    parallaxSkyKeys = nullptr;
    parallaxSkyCount = 0;
}
