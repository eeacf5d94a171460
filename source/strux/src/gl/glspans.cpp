// The span list of the GL scene pass: the outline set-up, the boundary clipper with its splits and merges.
#include "glspans.h"

#include "glpolygon.h"

#include <cmath>
#include <utility>

// Keeps a ring of screen x intervals, each with an upper and a lower bound on what is still open,
// and paints whatever a boundary line cuts off from it. glpoly_spanFromOutline has to build the
// intervals first. glpoly_drawBoundary then splits them at the line's ends and crossings,
// drawPiece sends the covered part through emit to the polygon sink and moves the bound to the
// line, and mergePass joins neighbours again. A later call paints only what earlier calls left
// open, so the order of calls decides what hides what.
GlSpanList glSpans = {};

namespace
{

void drawThroughPolygonDrawer(const float *xy, int32_t count, int32_t method)
{
    glpoly_drawPoly(xy, count, method);
}

SpanNode *const N = glSpans.nodes;

// Unlinks the node right behind the head. The caller must know that a free node exists: on an
// empty ring the head points to itself and would be handed out as an interval.
int16_t takeNode(void)
{
    const int16_t n = N[GLSPAN_FREE_HEAD].next;
    N[GLSPAN_FREE_HEAD].next = N[n].next;
    N[N[n].next].prev = GLSPAN_FREE_HEAD;
    glSpans.freeCount--;
    return n;
}

// Links the node in right behind the head, so the last one returned is the next one taken. Its old
// contents stay until a split copies a whole node over them.
void returnNode(int16_t n)
{
    N[n].next = N[GLSPAN_FREE_HEAD].next;
    N[N[GLSPAN_FREE_HEAD].next].prev = n;
    N[GLSPAN_FREE_HEAD].next = n;
    N[n].prev = GLSPAN_FREE_HEAD;
    glSpans.freeCount++;
}

// The state of one boundary call.
struct Call
{
    // x0 < x1 holds here for both directions. Y0 and Y1 already carry the hundredth-pixel shift,
    // and the band values are heights at x0 and x1, not at the ends of the interval being drawn.
    float x0, x1, Y0, Y1, slope;
    float bandTop0, bandBottom0, bandTop1, bandBottom1;
    int32_t floorSide;
};

// Works on a copy because the clipper changes the points and their count. With fewer than three
// points left, or without a sink, nothing is drawn, yet drawPiece still moves the bounds.
void emit(const Call &c, const float *points, int32_t n)
{
    float xy[GLPOLY_CLIP_CAPACITY * 2];
    for (int32_t i = 0; i < n * 2; i++)
        xy[i] = points[i];
    glpoly_clipToBand(xy, &n, GLPOLY_CLIP_CAPACITY, c.x0, c.x1, c.bandTop0, c.bandBottom0, c.bandTop1, c.bandBottom1);
    if (n >= 3 && glpoly_spanPolygonSink)
        glpoly_spanPolygonSink(xy, n, glSpans.method);
}

// Sorts the line against the bounds into one code, k = 4 + left + 3 * right, each side being -1 at
// or above the upper bound, 0 inside and +1 at or below the lower one. A line inside at the left
// and below at the right gives 4 + 0 + 3 = 7.
void drawPiece(const Call &c, int16_t cur)
{
    SpanNode &a = N[cur];
    const SpanNode &b = N[a.next];
    const float dx0 = a.x, dx1 = b.x;
    const float yl = c.Y0 + (dx0 - c.x0) * c.slope, yr = c.Y0 + (dx1 - c.x0) * c.slope;
    const float c0 = a.ceilY[0], c1 = a.ceilY[1], f0 = a.floorY[0], f1 = a.floorY[1];
    int32_t k = 4;
    // A node made at a crossing lies on that bound by construction, so its tag decides even where
    // rounding puts the computed height elsewhere.
    if (a.splitTag == 0 || yl <= c0 + 0.01f)
        k -= 1;
    // Where the two bounds meet in a corner both tests can hold; the steps then cancel and the end
    // counts as inside.
    if (a.splitTag == 1 || yl >= f0 - 0.01f)
        k += 1;
    if (b.splitTag == 0 || yr <= c1 + 0.01f)
        k -= 3;
    if (b.splitTag == 1 || yr >= f1 - 0.01f)
        k += 3;
    const int16_t tag = (int16_t)glSpans.tag;
    if (!c.floorSide)
    {
        // From above, the part between the upper bound and the line is painted. k = 0 has the line
        // at or above that bound at both ends, so the piece stays as it was.
        switch (k)
        {
        case 1:
        case 2:
        {
            const float p[] = {dx0, c0, dx1, c1, dx0, yl};
            emit(c, p, 3);
            a.ceilY[0] = yl;
            a.ceilTag = tag;
            break;
        }
        case 3:
        case 6:
        {
            const float p[] = {dx0, c0, dx1, c1, dx1, yr};
            emit(c, p, 3);
            a.ceilY[1] = yr;
            a.ceilTag = tag;
            break;
        }
        case 4:
        case 5:
        case 7:
        {
            const float p[] = {dx0, c0, dx1, c1, dx1, yr, dx0, yl};
            emit(c, p, 4);
            a.ceilY[0] = yl;
            a.ceilY[1] = yr;
            a.ceilTag = tag;
            break;
        }
        // The line is at or past the lower bound at both ends: all that is left gets painted, and
        // the -1 tags make later calls pass over the piece.
        case 8:
        {
            const float p[] = {dx0, c0, dx1, c1, dx1, f1, dx0, f0};
            emit(c, p, 4);
            a.ceilTag = a.floorTag = -1;
            break;
        }
        default:
            break;
        }
        return;
    }
    // From below the roles swap: k = 0 closes the piece and k = 8 leaves it alone.
    switch (k)
    {
    case 0:
    {
        const float p[] = {dx0, c0, dx1, c1, dx1, f1, dx0, f0};
        emit(c, p, 4);
        a.ceilTag = a.floorTag = -1;
        break;
    }
    case 1:
    case 3:
    case 4:
    {
        const float p[] = {dx0, yl, dx1, yr, dx1, f1, dx0, f0};
        emit(c, p, 4);
        a.floorY[0] = yl;
        a.floorY[1] = yr;
        a.floorTag = tag;
        break;
    }
    case 2:
    case 5:
    {
        const float p[] = {dx0, f0, dx1, yr, dx1, f1};
        emit(c, p, 3);
        a.floorY[1] = yr;
        a.floorTag = tag;
        break;
    }
    case 6:
    case 7:
    {
        const float p[] = {dx0, yl, dx1, f1, dx0, f0};
        emit(c, p, 3);
        a.floorY[0] = yl;
        a.floorTag = tag;
        break;
    }
    default:
        break;
    }
}

// Only pieces wholly inside the line's x range are drawn, so what lies beyond a split at x0 or x1
// keeps its bounds. The last node has no right neighbour and merely marks the right edge.
void maybeDrawPiece(const Call &c, int16_t cur)
{
    const int16_t nx = N[cur].next;
    if (nx != 0 && c.x0 <= N[cur].x && N[nx].x <= c.x1)
        drawPiece(c, cur);
}

void mergePass(void)
{
    for (int16_t i = N[0].next; i != 0; i = N[i].next)
    {
        SpanNode &a = N[i];
        if (a.ceilY[0] >= a.floorY[0] && a.ceilY[1] >= a.floorY[1])
            a.ceilTag = a.floorTag = -1;
        for (int16_t ni = a.next; ni != 0; ni = a.next)
        {
            const SpanNode &b = N[ni];
            // Equal tags mean that the same two lines set the bounds of both pieces, or that both
            // are closed, so one straight piece can replace them. Neighbours stay apart where both
            // right-hand bounds of b lie above those of a.
            if (b.ceilTag != a.ceilTag || b.floorTag != a.floorTag ||
                !(b.ceilY[1] >= a.ceilY[1] || b.floorY[1] >= a.floorY[1]))
                break;
            // An interval of no width (an outline corner) takes its left bounds from the one it swallows.
            if (b.x == a.x)
            {
                a.ceilY[0] = b.ceilY[0];
                a.floorY[0] = b.floorY[0];
            }
            a.ceilY[1] = b.ceilY[1];
            a.floorY[1] = b.floorY[1];
            a.next = b.next;
            N[b.next].prev = i;
            returnNode(ni);
        }
    }
}

} // namespace

void (*glpoly_spanPolygonSink)(const float *xy, int32_t count, int32_t method) = drawThroughPolygonDrawer;

// Leaves nodes 1 to 2046 free in rising order and node 0 alone in the interval ring, where next =
// 0 means the end.
void glpoly_spanClear(void)
{
    N[0] = SpanNode{};
    N[0].next = N[0].prev = 0;
    for (int32_t i = 1; i < GLSPAN_FREE_HEAD; i++)
    {
        N[i] = SpanNode{};
        N[i].next = (int16_t)(i + 1);
        N[i].prev = (int16_t)(i - 1);
    }
    N[1].prev = GLSPAN_FREE_HEAD;
    N[GLSPAN_FREE_HEAD] = SpanNode{};
    N[GLSPAN_FREE_HEAD].next = 1;
    N[GLSPAN_FREE_HEAD].prev = GLSPAN_FREE_HEAD - 1;
    N[GLSPAN_FREE_HEAD - 1].next = GLSPAN_FREE_HEAD;
    glSpans.tag = 0;
    glSpans.refused = 0;
    glSpans.freeCount = GLSPAN_FREE_HEAD - 1;
}

int32_t glpoly_spanFreeCount(void)
{
    int32_t count = 0;
    for (int16_t i = N[GLSPAN_FREE_HEAD].next; i != GLSPAN_FREE_HEAD && count < GLSPAN_NODES; i = N[i].next)
        count++;
    return count;
}

// Walks from the leftmost point along two chains, forwards for the upper bound and backwards for
// the lower, so the points must run left to right along the top. Corners (0,0), (100,0), (100,50),
// (0,50) give nodes at x = 0, 0 and 100: the first has no width, the second spans the view and the
// third marks its right edge.
int32_t glpoly_spanFromOutline(const float *sx, const float *sy, int32_t n)
{
    glpoly_spanClear();
    // An outline is at most the four window corners with one point per clipped edge.
    if (n < 3 || n > 16)
        return -1;
    int32_t start = sx[1] < sx[0] ? 1 : 0;
    for (int32_t i = n - 1; i >= 2; i--)
        if (sx[i] < sx[start])
            start = i;

    float nx[20], nc[20], nf[20];
    int32_t count = 0;
    nx[count] = sx[start];
    nc[count] = nf[count] = sy[start];
    count++;
    int32_t upPrev = start, up = (start + 1) % n, lowPrev = start, low = (start + n - 1) % n;
    // Height, at the taken point's x, of the chain that is not advancing. A vertical edge gives
    // its far point's height instead of dividing by zero.
    auto along = [&](int32_t from, int32_t to, float x)
    {
        const float dx = sx[to] - sx[from];
        return dx != 0 ? sy[from] + (x - sx[from]) * (sy[to] - sy[from]) / dx : sy[to];
    };
    // Each step takes a point of one chain, or one of each at equal x, until every point is taken.
    for (int32_t taken = 1; taken < n;)
    {
        if (up == low)
        {
            nx[count] = sx[up];
            nc[count] = nf[count] = sy[up];
            count++;
            break;
        }
        if (sx[up] < sx[low])
        {
            nx[count] = sx[up];
            nc[count] = sy[up];
            nf[count] = along(lowPrev, low, sx[up]);
            upPrev = up;
            up = (up + 1) % n;
            taken++;
        }
        else if (sx[low] < sx[up])
        {
            nx[count] = sx[low];
            nf[count] = sy[low];
            nc[count] = along(upPrev, up, sx[low]);
            lowPrev = low;
            low = (low + n - 1) % n;
            taken++;
        }
        else
        {
            nx[count] = sx[up];
            nc[count] = sy[up];
            nf[count] = sy[low];
            upPrev = up;
            up = (up + 1) % n;
            lowPrev = low;
            low = (low + n - 1) % n;
            taken += 2;
        }
        count++;
    }

    // Nodes 1..count in x order, the ring closed through node 0.
    N[0] = SpanNode{};
    // The last interval links to node 0, and the boundary loop reads an interval's right end from
    // the next node, so node 0 has to carry the right edge.
    N[0].x = nx[count - 1];
    N[0].ceilTag = N[0].floorTag = 0;
    for (int32_t i = 0; i < count; i++)
    {
        SpanNode &s = N[i + 1];
        s = SpanNode{};
        s.x = nx[i];
        s.ceilY[0] = nc[i];
        s.floorY[0] = nf[i];
        s.splitTag = -1;
        s.next = (int16_t)(i + 2 <= count ? i + 2 : 0);
        s.prev = (int16_t)i;
        s.ceilTag = s.floorTag = (int16_t)(i + 1);
    }
    for (int32_t i = 1; i <= count; i++)
    {
        SpanNode &s = N[i];
        const SpanNode &t = s.next ? N[s.next] : s;
        s.ceilY[1] = t.ceilY[0];
        s.floorY[1] = t.floorY[0];
    }
    N[0].next = 1;
    N[0].prev = (int16_t)count;
    // The rest up to node 2047 on the free ring.
    N[GLSPAN_FREE_HEAD].next = GLSPAN_FREE_HEAD;
    N[GLSPAN_FREE_HEAD].prev = GLSPAN_FREE_HEAD;
    glSpans.freeCount = 0;
    // Counting down leaves the lowest free node first in the ring. With three nodes in use, 2043
    // remain.
    for (int32_t i = GLSPAN_FREE_HEAD - 1; i > count; i--)
        returnNode((int16_t)i);
    glSpans.tag = count;
    return 0;
}

void glpoly_drawBoundary(float x0, float y0, float x1, float y1, float y0Top, float y0Bottom, float y1Top,
                         float y1Bottom)
{
    if (x0 == x1)
        return;
    Call c;
    if (x0 < x1)
    {
        c.floorSide = 1;
        // Screen y grows downwards, so this raises a lower line, and the other branch lowers an
        // upper one: either way the painted part reaches a hundredth of a pixel further.
        c.Y0 = y0 - 0.01f;
        c.Y1 = y1 - 0.01f;
    }
    else
    {
        c.floorSide = 0;
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(y0Top, y1Top);
        std::swap(y0Bottom, y1Bottom);
        c.Y0 = y0 + 0.01f;
        c.Y1 = y1 + 0.01f;
    }
    c.x0 = x0;
    c.x1 = x1;
    c.slope = (c.Y1 - c.Y0) / (x1 - x0);
    c.bandTop0 = y0Top;
    c.bandBottom0 = y0Bottom;
    c.bandTop1 = y1Top;
    c.bandBottom1 = y1Bottom;
    glDrawState.alpha = 0;
    glDrawState.blend = 0;
    if (N[0].next == 0)
    {
        glSpans.tag++;
        return;
    }

    const int32_t d = c.floorSide;
    for (int16_t i = N[0].next; i != 0;)
    {
        const int16_t ni = N[i].next;
        const float nx0 = N[i].x, nx1 = N[ni].x;
        if (x0 >= nx1 || x1 <= nx0 || N[i].ceilTag <= 0)
        {
            i = ni;
            continue;
        }
        const float cy[2] = {N[i].ceilY[0], N[i].floorY[0]};
        const float cv[2] = {N[i].ceilY[1] - N[i].ceilY[0], N[i].floorY[1] - N[i].floorY[0]};
        const float dx = nx1 - nx0;
        float px[4];
        int32_t ptag[4];
        int32_t count = 0;
        // Bound minus line height at x, scaled by dx to save a division. An end of the line needs
        // a split only if it lies on the open side of the bound being moved; otherwise nothing
        // would be painted beside it.
        auto endTest = [&](float x, float Y)
        {
            const float t = (x - nx0) * cv[d] - (Y - cy[d]) * dx;
            return d ? t > 0 : t < 0;
        };
        if (nx0 < x0 && x0 < nx1 && endTest(x0, c.Y0))
        {
            px[count] = x0;
            ptag[count++] = -1;
        }
        for (int32_t k = 0; k < 2; k++)
        {
            // num / den is the fraction along the line at which it meets bound k. The test below
            // admits 0 up to just under 1 and also drops parallel lines, whose den is 0, before
            // the division.
            const float den = (c.Y0 - c.Y1) * dx - (x0 - x1) * cv[k];
            const float num = (c.Y0 - cy[k]) * dx - (x0 - nx0) * cv[k];
            if (!(std::fabs(den) > std::fabs(num)) || den * num < 0)
                continue;
            const float fx = x0 + num / den * (x1 - x0);
            if (nx0 < fx && fx < nx1)
            {
                px[count] = fx;
                ptag[count++] = k;
            }
        }
        // Only the two crossings can be out of order: the line's start is entered first and no
        // crossing lies left of it.
        if (count >= 2 && px[count - 1] < px[count - 2])
        {
            std::swap(px[count - 1], px[count - 2]);
            std::swap(ptag[count - 1], ptag[count - 2]);
        }
        if (nx0 < x1 && x1 < nx1 && endTest(x1, c.Y1))
        {
            px[count] = x1;
            ptag[count++] = -1;
        }
        // Up to four splits: with fewer than five free nodes the interval is left whole.
        if (count > 0 && glSpans.freeCount < 5)
        {
            glSpans.refused++;
            count = 0;
        }

        // Nodes keep their split tags from earlier calls, and drawPiece would take those for
        // crossings of this line.
        N[i].splitTag = -1;
        N[ni].splitTag = -1;
        int16_t cur = i;
        for (int32_t p = 0; p < count; p++)
        {
            const int16_t n = takeNode();
            // The copy gives the new node the old right end and the boundary tags. Its left end
            // must be filled in before cur is drawn, because drawing moves the bounds of cur.
            N[n] = N[cur];
            N[n].prev = cur;
            N[N[cur].next].prev = n;
            N[cur].next = n;
            // Measured on the bounds saved before the first split. An upper bound going from 10 to
            // 30 over x = 0 to 100, split at 25, gives t = 0.25 and a height of 15.
            const float t = (px[p] - nx0) / dx;
            N[cur].ceilY[1] = cy[0] + t * cv[0];
            N[cur].floorY[1] = cy[1] + t * cv[1];
            N[n].x = px[p];
            N[n].ceilY[0] = N[cur].ceilY[1];
            N[n].floorY[0] = N[cur].floorY[1];
            N[n].splitTag = ptag[p];
            maybeDrawPiece(c, cur);
            cur = n;
        }
        maybeDrawPiece(c, cur);
        i = ni;
    }
    glSpans.tag++;
    mergePass();
}
