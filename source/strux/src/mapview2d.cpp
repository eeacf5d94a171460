// The two-dimensional map view's drawing primitives: patterned lines, circles, sprite markers, the area clear.
#include "baselayer.h"
#include "divide.h"
#include "frame.h"
#include "palette.h"
#include "render2d.h"
#include "tables.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Draws points, lines, circles and polylines straight into the 8-bit frame buffer of frameTarget.
// Lines are clipped against the columns and then the rows before drawing, circles test each pixel,
// and both end in the same unchecked pixel write. render2dAreaHeight and render2dLinePattern are
// shared settings read at draw time, so a caller sets them beforehand. An area height of zero or
// less, or not below the frame height, means the whole frame.
int32_t render2dAreaHeight = 0;
uint32_t render2dLinePattern = 0xFFFFFFFFu;

namespace
{

int32_t areaHeight(void)
{
    int32_t h = frameTarget.height;
    return render2dAreaHeight > 0 && render2dAreaHeight < h ? render2dAreaHeight : h;
}

// Does no bounds check, so callers clip first. A negative colour blends through the first table,
// or draws nothing without it: -5 over pixel value 10 reads entry 10 * 256 + 5.
inline void put(int32_t x, int32_t y, int32_t colour)
{
    uint8_t *p = frameTarget.pixels + frameTarget.rowOffsets[y] + x;
    if (colour >= 0)
        *p = (uint8_t)colour;
    else if (blendTables[0])
        *p = blendTables[0][*p * 256 + ((-colour) & 255)];
}

// Clips one axis of the line (a the clipped coordinate, b the other) to lo..hi; 0 when rejected.
int clipAxis(int32_t &a1, int32_t &b1, int32_t &a2, int32_t &b2, int32_t lo, int32_t hi)
{
    if (a1 > a2)
    {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 > hi || a2 < lo)
        return 0;
    // The slope is taken before either end moves, so both cuts follow the unclipped line. With lo
    // 0, (-10, 0) to (10, 20) adds 10 * 20 / 20 to b1 and starts at (0, 10).
    int64_t da = (int64_t)a2 - a1, db = (int64_t)b2 - b1;
    if (a1 < lo)
    {
        if (da)
            b1 += (int32_t)divideCached64(((int64_t)lo - a1) * db, (int32_t)da);
        a1 = lo;
    }
    if (a2 > hi)
    {
        if (da)
            b2 += (int32_t)divideCached64(((int64_t)hi - a2) * db, (int32_t)da);
        a2 = hi;
    }
    return 1;
}

} // namespace

// Tests against the full frame height, not the area height, and ignores the line pattern.
void render2dPlotPixel(int32_t x, int32_t y, int32_t colour)
{
    if (!frameTarget.pixels || x < 0 || x >= frameTarget.width || y < 0 || y >= frameTarget.height)
        return;
    put(x, y, colour);
}

int32_t render2dLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    if (!frameTarget.pixels)
        return 0;
    if (!clipAxis(x1, y1, x2, y2, 0, frameTarget.width - 1))
        return 0;
    // This pass leaves y1 <= y2, so pattern bit 0 falls on the upper visible end, or the left end
    // of a level line.
    if (!clipAxis(y1, x1, y2, x2, 0, areaHeight() - 1))
        return 0;
    // Clipping against the rows can move x past the columns again on very steep lines.
    if (x1 < 0 || x1 >= frameTarget.width || x2 < 0 || x2 >= frameTarget.width)
        return 0;
    // Both counts include the end pixels, which makes the walk finish exactly on the second end.
    // From (0, 0) to (3, 1) they are 4 and 2, giving (0, 0), (1, 0), (2, 1), (3, 1).
    int32_t n = abs(x2 - x1) + 1, m = abs(y2 - y1) + 1;
    int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    bool alongX = n >= m;
    int32_t length = alongX ? n : m, shorter = alongX ? m : n, error = 0;
    int32_t x = x1, y = y1;
    videoLockFrame();
    for (int32_t i = 0; i < length; i++)
    {
        if (render2dLinePattern & (1u << (i & 31)))
            put(x, y, colour);
        error += shorter;
        if (error >= length)
        {
            error -= length;
            if (alongX)
                y += sy;
            else
                x += sx;
        }
        if (alongX)
            x += sx;
        else
            y += sy;
    }
    videoUnlockFrame();
    return 1;
}

void render2dCircle(int32_t cx, int32_t cy, int32_t radius, int32_t eccentricity, int32_t colour)
{
    if (!frameTarget.pixels || radius < 0)
        return;
    // 16384 stands for 1.0; 8192 halves the height. The curve is built from chords, and each one
    // restarts the pattern.
    if (eccentricity != 16384)
    {
        int32_t px = 0, py = 0;
        for (int32_t a = 576; a <= 2560; a += 64)
        {
            int32_t x = cx + (int32_t)(((int64_t)SineTable[(a + 512) & 2047] * radius) >> 14);
            int32_t y = cy + (int32_t)(((((int64_t)SineTable[a & 2047] * radius) >> 14) * eccentricity) >> 14);
            if (a > 576)
                render2dLine(px, py, x, y, colour);
            px = x;
            py = y;
        }
        return;
    }
    int32_t h = areaHeight();
    auto plot = [&](int32_t x, int32_t y, int32_t i)
    {
        if ((render2dLinePattern & (1u << (i & 31))) && x >= 0 && x < frameTarget.width && y >= 0 && y < h)
            put(x, y, colour);
    };
    videoLockFrame();
    int32_t x = 0, y = radius, d = 1 - radius, i = 0;
    while (x <= y)
    {
        plot(cx + x, cy + y, i);
        plot(cx - x, cy + y, i);
        plot(cx + x, cy - y, i);
        plot(cx - x, cy - y, i);
        plot(cx + y, cy + x, i);
        plot(cx - y, cy + x, i);
        plot(cx + y, cy - x, i);
        plot(cx - y, cy - x, i);
        // The sign of d decides whether y stays or shrinks. Radius 4 starts at d = -3 and visits
        // offsets (0, 4), (1, 4), (2, 3), (3, 3), each mirrored eight ways.
        if (d < 0)
            d += 2 * x + 3;
        else
        {
            d += 2 * (x - y) + 5;
            y--;
        }
        x++;
        i++;
    }
    videoUnlockFrame();
}

void render2dSpriteMarker(int32_t x, int32_t y, int32_t colour)
{
    render2dCircle(x, y, 4, 16384, colour);
    render2dLine(x - 2, y - 2, x + 2, y + 2, colour);
    render2dLine(x + 2, y - 2, x - 2, y + 2, colour);
}

void render2dPolyline(const int32_t *xs, const int32_t *ys, int32_t count, int32_t colour)
{
    // Segments are always solid, so the caller's pattern is saved and put back. Fewer than two
    // points draw nothing.
    uint32_t pattern = render2dLinePattern;
    render2dLinePattern = 0xFFFFFFFFu;
    videoLockFrame();
    for (int32_t i = 0; i + 1 < count; i++)
        render2dLine(xs[i], ys[i], xs[i + 1], ys[i + 1], colour);
    videoUnlockFrame();
    render2dLinePattern = pattern;
}

void render2dClearArea(void)
{
    if (!frameTarget.pixels)
        return;
    int32_t rows = frameTarget.height;
    // A limited area keeps the bottom 26 rows: with height 480, an area height of 400 clears 454
    // rows, but 460 clears all 480.
    if (render2dAreaHeight > 0 && render2dAreaHeight <= frameTarget.height - 26)
        rows = frameTarget.height - 26;
    videoLockFrame();
    for (int32_t r = 0; r < rows; r++)
        memset(frameTarget.pixels + frameTarget.rowOffsets[r], 0, (size_t)frameTarget.width);
    videoUnlockFrame();
}
