// Clipped one-pixel lines in 1/4096-pixel coordinates, for the line-drawn overhead map.
#include "baselayer.h"
#include "divide.h"
#include "frame.h"
#include "palette.h"
#include "render2d.h"

#if THORNVEL_GL
#include "hooks.h"
#endif

namespace
{

// Coordinates wrap as 32-bit values.
inline void addWrapped(int32_t &a, int32_t b)
{
    // The sum is taken unsigned because signed overflow is undefined in C++, while unsigned
    // addition wraps.
    a = (int32_t)((uint32_t)a + (uint32_t)b);
}

// The product is taken in 64 bits because two coordinates multiplied together outgrow 32. A zero
// divisor gives 0, so horizontal and vertical lines pass through the clipping without a special
// case.
inline int32_t scale(int64_t a, int64_t b, int32_t c)
{
    return c ? (int32_t)divideCached64(a * b, c) : 0;
}

// The pixel test: inside the window's column bounds and inside the frame buffer.
inline void plot(int32_t c, int32_t r, uint8_t colour)
{
    // The column is tested first because it indexes both bound arrays on the next check.
    if (c < 0 || c >= frameTarget.width || c >= renderColumnCapacity)
        return;
    if (r < columnBounds.startUpper[c] || r >= columnBounds.startLower[c])
        return;
    // The row has no range test of its own: a row above or below the frame gives an offset outside
    // the buffer and is dropped here.
    int64_t offset = (int64_t)r * frameTarget.bytesPerLine + c;
    if (offset < 0 || offset >= (int64_t)frameTarget.bytesPerLine * frameTarget.height)
        return;
    frameTarget.pixels[offset] = colour;
}

} // namespace

void renderLineClipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    const ViewWindow &vw = viewWindow;
    int64_t dx64 = (int64_t)x2 - x1, dy64 = (int64_t)y2 - y1;
    int32_t dx = (int32_t)dx64, dy = (int32_t)dy64;
    // The sign of dx tells which end is the left one, so each end is tested against one edge only.
    // dx and dy keep their unclipped values, so every correction uses the original slope: with the
    // left edge at 0, x1 = -4096, dx = 8192 and dy = 4096, y1 moves by 4096 * 4096 / 8192 = 2048.
    if (dx >= 0)
    {
        if (x1 >= vw.x2EndFixed || x2 < vw.x1Fixed)
            return;
        if (x1 < vw.x1Fixed)
            addWrapped(y1, scale((int64_t)vw.x1Fixed - x1, dy, dx)), x1 = vw.x1Fixed;
        if (x2 > vw.x2EndFixed)
            addWrapped(y2, scale((int64_t)vw.x2EndFixed - x2, dy, dx)), x2 = vw.x2EndFixed;
    }
    else
    {
        if (x2 >= vw.x2EndFixed || x1 < vw.x1Fixed)
            return;
        if (x2 < vw.x1Fixed)
            addWrapped(y2, scale((int64_t)vw.x1Fixed - x2, dy, dx)), x2 = vw.x1Fixed;
        if (x1 > vw.x2EndFixed)
            addWrapped(y1, scale((int64_t)vw.x2EndFixed - x1, dy, dx)), x1 = vw.x2EndFixed;
    }
    if (dy >= 0)
    {
        if (y1 >= vw.y2EndFixed || y2 < vw.y1Fixed)
            return;
        if (y1 < vw.y1Fixed)
            addWrapped(x1, scale((int64_t)vw.y1Fixed - y1, dx, dy)), y1 = vw.y1Fixed;
        if (y2 > vw.y2EndFixed)
            addWrapped(x2, scale((int64_t)vw.y2EndFixed - y2, dx, dy)), y2 = vw.y2EndFixed;
    }
    else
    {
        if (y2 >= vw.y2EndFixed || y1 < vw.y1Fixed)
            return;
        if (y2 < vw.y1Fixed)
            addWrapped(x2, scale((int64_t)vw.y1Fixed - y2, dx, dy)), y2 = vw.y1Fixed;
        if (y1 > vw.y2EndFixed)
            addWrapped(x1, scale((int64_t)vw.y2EndFixed - y1, dx, dy)), y1 = vw.y2EndFixed;
    }

    // The longer axis is stepped one pixel at a time, so the line has no gaps. The 64-bit
    // differences decide, since the 32-bit ones may have wrapped.
    int64_t adx = dx64 < 0 ? -dx64 : dx64, ady = dy64 < 0 ? -dy64 : dy64;
    if (adx >= ady)
    {
        if (dx == 0)
            return;
        int32_t xs = dx > 0 ? x1 : x2, ys = dx > 0 ? y1 : y2, xe = dx > 0 ? x2 : x1;
        int32_t inc = (int32_t)divideCached64((int64_t)dy * 4096, dx);
        // Moves y from the line's start to the sampling point of the first column. For xs = 5000
        // the distance is (2047 - 5000) & 4095 = 1143, which reaches 6143, inside column 1, and c0
        // below is also 7048 >> 12 = 1.
        int32_t y = (int32_t)(ys + (((int64_t)((2047 - (int64_t)xs) & 4095) * inc) >> 12));
        // The end column is left out, so lines joined end to end do not draw the shared column
        // twice. A line that crosses no rounding boundary draws nothing.
        int32_t c0 = (int32_t)(((int64_t)xs + 2048) >> 12), c1 = (int32_t)(((int64_t)xe + 2048) >> 12);
        if (c0 >= c1)
            return;
        // The platform hands out the frame at the lock: outside one it has no pixels.
        videoLockFrame();
        if (frameTarget.pixels)
            for (int32_t c = c0; c < c1; c++, addWrapped(y, inc))
                plot(c, y >> 12, colour);
        videoUnlockFrame();
    }
    else
    {
        int32_t ys = dy > 0 ? y1 : y2, xs = dy > 0 ? x1 : x2, ye = dy > 0 ? y2 : y1;
        int32_t inc = (int32_t)divideCached64((int64_t)dx * 4096, dy);
        int32_t x = (int32_t)(xs + (((int64_t)((2047 - (int64_t)ys) & 4095) * inc) >> 12));
        int32_t r0 = (int32_t)(((int64_t)ys + 2048) >> 12), r1 = (int32_t)(((int64_t)ye + 2048) >> 12);
        if (r0 >= r1)
            return;
        videoLockFrame();
        // A column just right of the window is never drawn: plot bounds the column itself.
        if (frameTarget.pixels)
            for (int32_t r = r0; r < r1; r++, addWrapped(x, inc))
                plot(x >> 12, r, colour);
        videoUnlockFrame();
    }
}

void renderLineShaded(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourIndex)
{
#if THORNVEL_GL
    if (renderMode > 2)
    {
        // An unusable palette number falls back to palette 0, and to black if that one is not set
        // either.
        int32_t p =
            paletteNumber >= 0 && paletteNumber < PALETTE_COUNT && basePalettes[paletteNumber] ? paletteNumber : 0;
        static const uint8_t black[3] = {0, 0, 0};
        const uint8_t *rgb = basePalettes[p] ? basePalettes[p] + (colourIndex & 255) * 3 : black;
        if (glRenderer.glpoly_drawLine2D)
            glRenderer.glpoly_drawLine2D(x1, y1, x2, y2, rgb[0], rgb[1], rgb[2]);
        return;
    }
#endif
    const uint8_t *table = shadeTables[0];
    renderLineClipped(x1, y1, x2, y2, table ? table[colourIndex & 255] : (uint8_t)colourIndex);
}

// The low three bytes go to the GL drawer as its colour components, and the top byte is the
// palette index used in software. 0x1F0000FF is drawn as 255, 0, 0 in GL and as index 31, through
// the first shade table, in the frame.
void renderLinePacked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t packedColour)
{
#if THORNVEL_GL
    if (renderMode > 2)
    {
        if (glRenderer.glpoly_drawLine2D)
            glRenderer.glpoly_drawLine2D(x1, y1, x2, y2, (uint8_t)packedColour, (uint8_t)(packedColour >> 8),
                                         (uint8_t)(packedColour >> 16));
        return;
    }
#endif
    const uint8_t *table = shadeTables[0];
    uint8_t index = (uint8_t)(packedColour >> 24);
    renderLineClipped(x1, y1, x2, y2, table ? table[index] : index);
}
