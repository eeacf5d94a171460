// The GL sector scan: sprites offered to the masked pass, facing walls made scans, runs of scans made bunches, and
// the front-to-back test of two bunches.
#include "glscan.h"

#include "drawrooms.h"
#include "frame.h"
#include "glscene.h"
#include "maprecords.h"
#include "stacksector.h"
#include "tables.h"

#include <cstring>

// Fills these shared tables for the scene pass, starting from one sector. A small stack in the
// tables holds the sectors still to visit; for one taken off it, scanOne offers the sprites,
// projects the walls, links the facing ones into loops through next, then cuts the loops into
// left-to-right chains listed by bunchFirst and bunchLast. The counters only grow here:
// glpoly_renderRooms zeroes them first, and later scans of the pass append. glpoly_bunchFront
// reads the finished chains to order two bunches.
GlScanTables glScans = {};

namespace
{

// The set holds one bit per sector, eight to a byte: sector 13 is bit 5 of byte 1. The index is
// not checked here, so callers pass a valid sector.
bool seen(int32_t s)
{
    return (renderSectorSeen[s >> 3] >> (s & 7)) & 1;
}

void markSeen(int32_t s)
{
    renderSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
}

void offerSprites(int32_t s)
{
    const RenderView &v = renderView;
    // The chain is bounded by the sprite count: a damaged chain cannot hold the scan.
    int32_t guard = 0;
    for (int32_t i = spriteLists.sectorHead[s]; i >= 0 && i < MAX_SPRITES && guard < MAX_SPRITES;
         i = spriteLists.sectorNext[i], guard++)
    {
        const Sprite &sp = spriteArray[i];
        if ((sp.cstat & 0x8000) && !showInvisibleSprites)
            continue;
        if (sp.xsize == 0 || sp.ysize == 0)
            continue;
        const int64_t dx = (int64_t)sp.x - v.x, dy = (int64_t)sp.y - v.y;
        if ((sp.cstat & 0x30) == 0)
        {
            // A sprite with neither alignment bit must lie in front of the viewer: its offset
            // dotted with the view direction has to be above 0.
            if ((double)dx * glView.cosAngle + (double)dy * glView.sinAngle <= 0)
                continue;
        }
        else if ((sp.cstat & 0x70) == 0x50)
        {
            // Dot product of the sprite's facing direction with the vector back to the viewer; at
            // 0 or below the one-sided sprite is seen edge-on or from behind. With ang 0 and dx
            // 1000 the cosine multiplies -1000, so it is skipped. The test uses only the low 32
            // bits of the shifted sum.
            const int64_t t =
                ((int64_t)SineTable[(sp.ang + 512) & 2047] * -dx + (int64_t)SineTable[sp.ang & 2047] * -dy) >> 6;
            if ((int32_t)(uint32_t)(uint64_t)t <= 0)
                continue;
        }
        if (renderStackAddSprite((int16_t)i, (int16_t)s) != 0)
            break;
    }
}

struct Point
{
    double x, y;
};

// Turns a point relative to the viewer into view space: x runs sideways across the screen, y is
// the depth that later divides it.
Point toView(double px, double py)
{
    const RenderView &v = renderView;
    return {(py * (double)v.cosAngle - px * (double)v.sinAngle) / 64.0,
            (px * (double)v.cosRange + py * (double)v.sinRange) / 64.0};
}

// Scans one sector; false when the stacked-sector quick scan has its first bunch.
bool scanOne(int32_t s, int32_t &stackCount)
{
    GlScanTables &t = glScans;
    const RenderView &v = renderView;
    offerSprites(s);
    markSeen(s);
    const int32_t bunchStart = t.numBunches, scanStart = t.numScans;
    int32_t loopFirst = t.numScans;
    const Sector &sec = sectorArray[s];
    const int32_t first = sec.firstwall, end = sec.firstwall + sec.wallcount;
    Point q1 = {0, 0}, q2 = {0, 0};
    int32_t previous = -1;
    const float hw = glView.halfWidth;
    for (int32_t w = first; w < end; w++)
    {
        if (w < 0 || w >= wallCount)
            break;
        const Wall &wa = wallArray[w];
        const int32_t w2 = wa.nextpoint;
        if (w2 < 0 || w2 >= wallCount)
        {
            // A point outside the map ends the loop here.
            previous = -1;
            if (t.numScans > loopFirst)
                t.next[t.numScans - 1] = (int16_t)loopFirst;
            loopFirst = t.numScans;
            continue;
        }
        const Wall &wb = wallArray[w2];
        const double p1x = (double)wa.x - v.x, p1y = (double)wa.y - v.y;
        const double p2x = (double)wb.x - v.x, p2y = (double)wb.y - v.y;

        const int32_t ns = wa.backsector;
        // The limit of 255 keeps the push below inside the 256-entry stack; with a full stack the
        // portal is simply not followed.
        if (ns >= 0 && ns < sectorCount && !(wa.cstat & 32) && stackCount <= 255)
        {
            if (renderStackMaskPass && stackWallNextSector(w, !renderStackSide) >= 0)
                renderStackMaskPassUsed = 1;
            else if (!seen(ns))
            {
                // c squared over the squared wall length is the squared distance from the viewer
                // to the wall's line, so 260 means about 16 units. For a wall from (10,-100) to
                // (10,100), c is 2000 and 4,000,000 is under 40,000 * 260, so the sector is
                // pushed; at distance 20 it is not. Multiplying avoids dividing by a zero length.
                const double c = p1x * p2y - p2x * p1y, ex = p2x - p1x, ey = p2y - p1y;
                if (c * c <= (ex * ex + ey * ey) * 260.0)
                {
                    t.stack[stackCount++] = (int16_t)ns;
                    // Marked when pushed, not when popped, so a second portal to the same sector
                    // cannot push it again.
                    markSeen(ns);
                }
            }
        }

        // The end point of the last wall is reused only if that wall really leads to this one; at
        // the start of a loop the first point is projected afresh.
        if (w == first || previous < 0 || wallArray[previous].nextpoint != w)
            q1 = toView(p1x, p1y);
        else
            q1 = q2;
        q2 = toView(p2x, p2y);
        previous = w;

        // Needs one end at depth 1 or more, and the first end to the left of the second as seen by
        // the viewer, which rejects walls facing away.
        if ((q1.y >= 1 || q2.y >= 1) && q1.x * q2.y < q2.x * q1.y)
        {
            // An end nearer than depth 1 cannot be divided safely, so that side is treated as
            // running off the screen. With a half width of 320, a point at x 100 and depth 200
            // lands at 480.
            const double lx = q1.y >= 1 ? q1.x * hw / q1.y + hw : -1e32;
            const double rx = q2.y >= 1 ? q2.x * hw / q2.y + hw : 1e32;
            if (lx < rx)
            {
                if (t.numScans < GLSCAN_CAPACITY)
                {
                    const int32_t z = t.numScans;
                    t.sector[z] = (int16_t)s;
                    t.wall[z] = (int16_t)w;
                    wallSegments.wall[z] = (int16_t)w;
                    wallSegments.sector[z] = (int16_t)s;
                    t.leftX[z] = lx;
                    t.rightX[z] = rx;
                    // Provisional link to the following scan; the loop's last scan is pointed back
                    // to its first below, and the cutting pass removes links that do not hold.
                    t.next[z] = (int16_t)(z + 1);
                    t.numScans++;
                }
                else
                    t.dropped++;
            }
        }
        // A nextpoint below the current wall closes the loop, so the next wall starts a new one.
        if (w2 < w)
        {
            if (t.numScans > loopFirst)
                t.next[t.numScans - 1] = (int16_t)loopFirst;
            loopFirst = t.numScans;
        }
    }
    // A loop that never returns to a lower wall closes at its last scan.
    if (t.numScans > loopFirst)
        t.next[t.numScans - 1] = (int16_t)loopFirst;

    const int32_t scanEnd = t.numScans;
    for (int32_t z = scanStart; z < scanEnd; z++)
    {
        const int32_t nz = t.next[z];
        if (nz < scanStart || nz >= scanEnd)
        {
            t.next[z] = -1;
            continue;
        }
        const int32_t w = t.wall[z];
        // A link survives only if the two walls share a point and the second does not start left
        // of where the first ends. Otherwise the chain is cut here and the following scan opens a
        // bunch.
        if (wallArray[w].nextpoint != t.wall[nz] || t.rightX[z] > t.leftX[nz])
        {
            if (t.numBunches < GLSCAN_CAPACITY)
                t.bunchFirst[t.numBunches++] = (int16_t)nz;
            else
                t.dropped++;
            t.next[z] = -1;
            if (renderStackScanQuick)
            {
                // The quick scan only counts; its chains still end.
                for (int32_t y = scanStart; y < scanEnd; y++)
                    if (y != z)
                        t.next[y] = -1;
                t.bunchLast[t.numBunches - 1] = t.bunchFirst[t.numBunches - 1];
                return false;
            }
        }
    }
    for (int32_t b = bunchStart; b < t.numBunches; b++)
    {
        int32_t i = t.bunchFirst[b];
        // The step limit ends the walk even if a chain were circular.
        for (int32_t steps = 0; t.next[i] >= 0 && steps < scanEnd; steps++)
            i = t.next[i];
        t.bunchLast[b] = (int16_t)i;
    }
    return true;
}

} // namespace

void glpoly_scanSector(int32_t sector)
{
    if (sector < 0 || sector >= sectorCount)
        return;
    int32_t count = 0;
    glScans.stack[count++] = (int16_t)sector;
    while (count > 0)
    {
        // scanOne pushes onto this same stack through count, so near sectors are visited depth
        // first.
        const int32_t s = glScans.stack[--count];
        if (!scanOne(s, count))
            return;
    }
}

int32_t glpoly_gatherSector(int16_t sector)
{
    if (sector < 0)
        return 0;
    const int32_t before = glScans.numBunches;
    glpoly_scanSector(sector);
    return glScans.numBunches - before;
}

int32_t glpoly_bunchFront(int32_t a, int32_t b)
{
    const GlScanTables &t = glScans;
    glScenePass.bunchFrontCalls++;
    const int32_t fa = t.bunchFirst[a], fb = t.bunchFirst[b];
    // Ranges that merely touch count as separate, so neither bunch can hide the other.
    if (t.leftX[fa] >= t.rightX[t.bunchLast[b]] || t.leftX[fb] >= t.rightX[t.bunchLast[a]])
        return -1;
    const int32_t n = t.numScans;
    if (t.leftX[fa] >= t.leftX[fb])
    {
        // Walks the bunch that starts further left to the scan reaching past the other's left
        // edge, so the two walls compared overlap on screen. The argument order stays a before b
        // in both branches, which keeps the meaning of the result.
        int32_t i = fb;
        for (int32_t steps = 0; t.rightX[i] <= t.leftX[fa] && t.next[i] >= 0 && steps < n; steps++)
            i = t.next[i];
        return renderWallInFront(fa, i);
    }
    int32_t i = fa;
    for (int32_t steps = 0; t.rightX[i] <= t.leftX[fb] && t.next[i] >= 0 && steps < n; steps++)
        i = t.next[i];
    return renderWallInFront(i, fb);
}
