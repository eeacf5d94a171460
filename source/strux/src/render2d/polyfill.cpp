// Map polygons: clipping to the view window with re-linking of cut loops, and the crossing-list span fill.
#include "baselayer.h"
#include "divide.h"
#include "drawloops.h"
#include "frame.h"
#include "hooks.h"
#include "render2d.h"

#include <algorithm>
#include <cstdlib>

// Clips map polygons to the view window and fills them row by row. The caller puts points and next
// links in mapPolygon and the texture steps in polygonFill; renderMapPolygonClip then returns the
// new point count, and renderMapPolygonFill turns the edges into start and end crossings per row
// and draws the spans between them. With the GL renderer active the fill is handed over instead.
// The software fill changes the steps and origins in polygonFill, so they must be set afresh for
// each polygon.
MapPolygon mapPolygon;
PolygonFillState polygonFill;
int16_t *polygonCrossings = nullptr;
// nodesPerLine is the length of one row's slice of polygonCrossings: its first half holds span
// starts, its second half span ends.
int32_t polygonCrossingCapacity = 0, nodesPerLine = 0;
int32_t polygonCrossingsDropped = 0;

namespace
{

// The frame size the slices were last cut for; the fill compares it with the current frame and
// resizes on a difference.
int32_t crossingWidth = 0, crossingHeight = 0;

struct PointSet
{
    int32_t *x, *y, *next;
};

// One clipping pass against one window edge (s < 0 inside); the pass's point count, or 0 when fewer than 3
// points remain or the output would not fit the arrays.
int32_t clipPass(PointSet in, PointSet out, int32_t n, int edge, int64_t line)
{
    // Negative means inside. A point exactly on the line gives 0 and counts as outside, so for the
    // right and bottom edges the line is the first position past the window.
    auto distance = [&](int32_t i) -> int64_t
    {
        switch (edge)
        {
        case 0:
            return line - in.x[i];
        case 1:
            return line - in.y[i];
        case 2:
            return (int64_t)in.x[i] - line;
        default:
            return (int64_t)in.y[i] - line;
        }
    };
    int16_t *split = mapPolygon.split;
    int32_t m = 0, t = 0, k = 0;
    int32_t z = 0;
    while (true)
    {
        int32_t loopSplits = k;
        while (true)
        {
            int32_t w = in.next[z];
            // Clearing the link marks the point as visited. That ends the walk when it comes back
            // round and lets the search below find loops not yet walked.
            in.next[z] = -1;
            if (w < 0 || w >= n)
                break;
            int64_t s1 = distance(z), s2 = distance(w);
            if (s1 < 0)
            {
                if (m >= MAP_POLYGON_POINTS)
                    return 0;
                out.x[m] = in.x[z];
                out.y[m] = in.y[z];
                out.next[m] = m + 1;
                m++;
            }
            if ((s1 ^ s2) < 0)
            {
                if (m >= MAP_POLYGON_POINTS)
                    return 0;
                // The products reach past 64 bits for points far outside the window; the quotient stays on the edge.
                __int128 d = (__int128)s1 - s2;
                // The crossing lies at s1 / (s1 - s2) of the way from z to w: with s1 = -4096 and
                // s2 = 4096 that is one half, the midpoint.
                int64_t cx = (int64_t)in.x[z] + (d ? (int64_t)((__int128)((int64_t)in.x[w] - in.x[z]) * s1 / d) : 0);
                int64_t cy = (int64_t)in.y[z] + (d ? (int64_t)((__int128)((int64_t)in.y[w] - in.y[z]) * s1 / d) : 0);
                out.x[m] = (int32_t)std::clamp<int64_t>(cx, -2147483647, 2147483647);
                out.y[m] = (int32_t)std::clamp<int64_t>(cy, -2147483647, 2147483647);
                // Records just the points where the outline leaves the window. The link that
                // follows such a point runs along the window edge to the place where the outline
                // comes back in.
                if (s1 < 0)
                    split[k++] = (int16_t)m;
                out.next[m] = m + 1;
                m++;
            }
            z = w;
            if (in.next[z] == -1)
                break;
        }
        // A loop needs three points to have an area. Closing it moves t, the start of the next
        // loop, past it.
        if (m >= t + 3)
        {
            out.next[m - 1] = t;
            t = m;
        }
        else
        {
            // The dropped points' split entries would name points of the next loop.
            m = t;
            k = loopSplits;
        }
        z = -1;
        for (int32_t i = 1; i < n; i++)
            if (in.next[i] != -1)
            {
                z = i;
                break;
            }
        if (z < 0)
            break;
    }
    if (t <= 2)
        return 0;
    // Cutting a concave outline can leave several pieces joined by links lying over each other on
    // the window edge. Swapping the targets of two exits when that shortens the links parts them:
    // exits at 10 and 30 leading to 40 and 20 cover 40 in all, but 20 once swapped.
    for (int32_t j = 1; j < k; j++)
        for (int32_t i = 0; i < j; i++)
        {
            int32_t p = split[j], q = split[i], pn = out.next[p], qn = out.next[q];
            int64_t kept = std::llabs((int64_t)out.x[p] - out.x[pn]) + std::llabs((int64_t)out.y[p] - out.y[pn]) +
                           std::llabs((int64_t)out.x[q] - out.x[qn]) + std::llabs((int64_t)out.y[q] - out.y[qn]);
            int64_t swapped = std::llabs((int64_t)out.x[p] - out.x[qn]) + std::llabs((int64_t)out.y[p] - out.y[qn]) +
                              std::llabs((int64_t)out.x[q] - out.x[pn]) + std::llabs((int64_t)out.y[q] - out.y[pn]);
            if (swapped < kept)
            {
                out.next[p] = qn;
                out.next[q] = pn;
            }
        }
    return t;
}

} // namespace

void renderPolygonCrossingsResize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // The buffer size depends on the width alone, so a new height just cuts the slices anew. At
    // 320 by 200 there are 40960 entries, 204 for each row.
    int32_t capacity = width * 128;
    if (capacity != polygonCrossingCapacity)
    {
        free(polygonCrossings);
        polygonCrossings = (int16_t *)calloc((size_t)capacity, sizeof(int16_t));
        polygonCrossingCapacity = polygonCrossings ? capacity : 0;
    }
    nodesPerLine = capacity / height;
    crossingWidth = width;
    crossingHeight = height;
}

int32_t renderMapPolygonClip(int32_t n, int32_t outsideMask)
{
    if (n < 3 || n > MAP_POLYGON_POINTS)
        return 0;
    PointSet main = {mapPolygon.x, mapPolygon.y, mapPolygon.next};
    PointSet scratch = {mapPolygon.x2, mapPolygon.y2, mapPolygon.next2};
    const ViewWindow &vw = viewWindow;
    // Passes run in pairs, from the main arrays to the second set and back, so the result always
    // ends in the arrays that the fill reads. One flagged edge therefore runs both passes of its
    // pair.
    if (outsideMask & (8 | 2))
    {
        n = clipPass(main, scratch, n, 0, (int64_t)vw.x1 * 4096);
        if (n < 3)
            return 0;
        n = clipPass(scratch, main, n, 1, (int64_t)vw.y1 * 4096);
        if (n < 3)
            return 0;
    }
    if (outsideMask & (4 | 1))
    {
        // One past the last visible position: for x2 = 319 the line is 1310720, and 1310719 is
        // still inside.
        n = clipPass(main, scratch, n, 2, ((int64_t)vw.x2 + 1) * 4096);
        if (n < 3)
            return 0;
        n = clipPass(scratch, main, n, 3, ((int64_t)vw.y2 + 1) * 4096);
        if (n < 3)
            return 0;
    }
    return n;
}

// The overhead map asks this too, since a frame without pixels is acceptable when GL does the
// filling.
bool renderMapPolygonFillIsGl(void)
{
#if THORNVEL_GL
    return renderMode > 2 && videoModeMarker == 200;
#else
    return false;
#endif
}

void renderMapPolygonFill(int32_t n)
{
    MapPolygon &mp = mapPolygon;
    if (n < 0 || n > MAP_POLYGON_POINTS)
        n = 0;
    // Links that point outside the polygon are sent to point 0, because both fills follow them as
    // array indices.
    for (int32_t i = 0; i < n; i++)
        if ((uint32_t)mp.next[i] >= (uint32_t)n)
            mp.next[i] = 0;
    if (renderMapPolygonFillIsGl())
    {
#if THORNVEL_GL
        if (glRenderer.glpoly_fillTexturedPolygon)
            glRenderer.glpoly_fillTexturedPolygon(n);
#endif
        return;
    }
    int32_t W = frameTarget.width, H = frameTarget.height;
    if (n > 0 && frameTarget.pixels && W > 0 && H > 0)
    {
        if (W != crossingWidth || H != crossingHeight || !polygonCrossings)
            renderPolygonCrossingsResize(W, H);
        int32_t half = nodesPerLine / 2;
        int32_t minY = mp.y[0], maxY = mp.y[0];
        for (int32_t i = 1; i < n; i++)
        {
            minY = std::min(minY, mp.y[i]);
            maxY = std::max(maxY, mp.y[i]);
        }
        // Points are in 1/4096 pixel, so the shift gives rows; the range is held to the frame
        // before any slice is indexed.
        int32_t r0 = std::max(minY >> 12, 0), r1 = std::min(maxY >> 12, H - 1);
        if (r0 <= r1 && half > 0)
        {
            int32_t rows = r1 - r0 + 1;
            // Entry counts of each row's start and end lists live in two small arrays beside the slices.
            static int32_t *startCount = nullptr, *endCount = nullptr;
            static int32_t countCapacity = 0;
            if (countCapacity < H)
            {
                free(startCount);
                free(endCount);
                startCount = (int32_t *)calloc((size_t)H, sizeof(int32_t));
                endCount = (int32_t *)calloc((size_t)H, sizeof(int32_t));
                countCapacity = H;
            }
            std::fill(startCount, startCount + rows, 0);
            std::fill(endCount, endCount + rows, 0);
            polygonCrossingsDropped = 0;
            auto append = [&](bool start, int32_t r, int64_t x)
            {
                int32_t i = r - r0;
                int32_t &count = start ? startCount[i] : endCount[i];
                // More crossings than half a slice are left out (the slice would overflow into the next row).
                if (count >= half)
                {
                    polygonCrossingsDropped++;
                    return;
                }
                // Slices are counted from the polygon's first row, not from the top of the frame.
                int16_t *list = polygonCrossings + (size_t)i * nodesPerLine + (start ? 0 : half);
                list[count++] = (int16_t)std::clamp<int64_t>(x >> 12, -32768, 32767);
            };
            int32_t yLimit = H * 4096 - 1;
            for (int32_t z = n - 1; z >= 0; z--)
            {
                int32_t w = mp.next[z];
                int32_t ya = mp.y[z], yb = mp.y[w];
                if (ya <= 0 && yb <= 0)
                    continue;
                ya = std::clamp(ya, 0, yLimit);
                yb = std::clamp(yb, 0, yLimit);
                int32_t qa = ya >> 12, qb = yb >> 12;
                // Rows are sampled at their last sub-position, so an edge that stays within one
                // row crosses no sample.
                if (qa == qb)
                    continue;
                // Change of x per row, in 1/4096 pixel: 8192 across over 16384 down gives 2048,
                // half a pixel for each row.
                int64_t inc = divideCached64(((int64_t)mp.x[w] - mp.x[z]) * 4096, yb - ya);
                // Edges going down the screen end spans and edges going up start them, so the
                // outline must run clockwise on screen and its holes the other way. The row of the
                // lower point is left to the next edge, which keeps a shared corner from counting
                // twice.
                if (qb > qa)
                {
                    int64_t x = (int64_t)mp.x[z] + ((((int64_t)(ya | 4095) - ya) * inc) >> 12);
                    for (int32_t r = qa; r < qb; r++, x += inc)
                        append(false, r, x);
                }
                else
                {
                    int64_t x = (int64_t)mp.x[w] + ((((int64_t)(yb | 4095) - yb) * inc) >> 12);
                    for (int32_t r = qb; r < qa; r++, x += inc)
                        append(true, r, x);
                }
            }

            polygonFill.rowStepU = (int32_t)(((int64_t)polygonFill.rowStepU * viewWindow.xyAspect) >> 16);
            polygonFill.rowStepV = (int32_t)(((int64_t)polygonFill.rowStepV * viewWindow.xyAspect) >> 16);
            // Moves the origins from the screen's middle row to the first row drawn: H = 200 and
            // r0 = 40 give -59 row steps. Unsigned products let the texture position wrap.
            int32_t o = r0 + 1 - (H >> 1);
            polygonFill.originU =
                (int32_t)((uint32_t)polygonFill.originU + (uint32_t)o * (uint32_t)polygonFill.rowStepU);
            polygonFill.originV =
                (int32_t)((uint32_t)polygonFill.originV + (uint32_t)o * (uint32_t)polygonFill.rowStepV);
            if (polygonFill.kind == 0)
            {
                drawLoop.walkStepX = drawLoop.spanStepX;
                drawLoop.walkStepY = drawLoop.spanStepY;
            }
            for (int32_t r = r0; r <= r1; r++)
            {
                int32_t i = r - r0;
                int16_t *starts = polygonCrossings + (size_t)i * nodesPerLine, *ends = starts + half;
                // Closed loops give both lists the same count; an odd one out is left unpaired.
                int32_t cs = startCount[i], ce = endCount[i];
                // Pairs the leftmost start with the leftmost end, then fills each gap with the
                // list's last entry. Starts 50 and 10 with ends 70 and 30 give the spans 10 to 29
                // and 50 to 69.
                while (cs > 0 && ce > 0)
                {
                    int32_t a = 0, b = 0;
                    for (int32_t j = 1; j < cs; j++)
                        if (starts[j] < starts[a])
                            a = j;
                    for (int32_t j = 1; j < ce; j++)
                        if (ends[j] < ends[b])
                            b = j;
                    int32_t x1 = starts[a], x2 = ends[b] - 1;
                    starts[a] = starts[--cs];
                    ends[b] = ends[--ce];
                    // Drops empty spans, such as start and end both at 12, which make x2 = 11. The
                    // unsigned comparisons reject negative columns as well as those past the right
                    // side.
                    if (x1 > x2 || (uint32_t)x1 >= (uint32_t)W || (uint32_t)x2 >= (uint32_t)W)
                        continue;
                    uint8_t *row = frameTarget.pixels + frameTarget.rowOffsets[r];
                    if (polygonFill.kind == 0)
                    {
                        // Solid spans are handed over by their right-hand pixel, so the texture
                        // position is worked out for x2; the other kinds begin at x1.
                        uint32_t off = (uint32_t)(x2 + 1 - (W >> 1));
                        uint32_t u = off * (uint32_t)drawLoop.spanStepX + (uint32_t)polygonFill.originU;
                        uint32_t v = off * (uint32_t)drawLoop.spanStepY - (uint32_t)polygonFill.originV;
                        drawSpan(x2 - x1, -1, surfaceDraw.shade * 256, v, u, row + x2);
                    }
                    else
                    {
                        uint32_t off = (uint32_t)(x1 + 1 - (W >> 1));
                        uint32_t u = off * (uint32_t)drawLoop.spanStepX + (uint32_t)polygonFill.originU;
                        uint32_t v = off * (uint32_t)drawLoop.spanStepY - (uint32_t)polygonFill.originV;
                        if (polygonFill.kind == 1)
                            drawSpanMasked(polygonFill.tilePixels, u, (x2 - x1) * 65536, 0, v, row + x1);
                        else
                            drawSpanTranslucent(polygonFill.tilePixels, u, (x2 - x1) * 65536, 0, v, row + x1);
                    }
                }
                // Advances once for each row, even when no span was drawn, to keep the texture in
                // step with r.
                polygonFill.originU = (int32_t)((uint32_t)polygonFill.originU + (uint32_t)polygonFill.rowStepU);
                polygonFill.originV = (int32_t)((uint32_t)polygonFill.originV + (uint32_t)polygonFill.rowStepV);
            }
        }
    }
    Net_KeepAlive();
}
