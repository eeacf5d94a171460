// The masked pass: culling, the depth sort with its tie rules, masked walls interleaved with the sprites.
#include "maskedpass.h"

#include "baselayer.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "hooks.h"
#include "palette.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "sprites.h"
#include "spriteshape.h"
#include "tiles.h"
#include "util.h"

#include <cstdlib>

// Turns the sprites and masked walls collected for a view into a back-to-front drawing order. The
// pass gives each sprite a slot, computes its depth along the view direction, drops sprites it
// cannot place and sorts the rest nearest first. Walls are then taken from the end of their list,
// and the sprites behind each one are drawn just before it; the sprites left over follow, highest
// slot first. The order and depth arrays run in parallel, so they must be permuted together. A
// drawn slot becomes null, which keeps later loops from drawing it twice.
Sprite **renderSpriteOrder = nullptr;
SpriteDepth *renderSpriteDepth = nullptr;

namespace
{

int32_t slotCapacity = 0;
int16_t *boundScratch = nullptr;
int32_t boundScratchCapacity = 0;

// Grows both slot arrays together. Old contents are dropped, not copied, because the pass refills
// the slots afterwards; call it before writing any slot.
void ensureSlots(void)
{
    int32_t need = renderSpriteCapacity > renderSpriteCount ? renderSpriteCapacity : renderSpriteCount;
    if (need <= slotCapacity)
        return;
    free(renderSpriteOrder);
    free(renderSpriteDepth);
    renderSpriteOrder = (Sprite **)memoryCalloc((size_t)need, sizeof(Sprite *));
    renderSpriteDepth = (SpriteDepth *)memoryCalloc((size_t)need, sizeof(SpriteDepth));
    slotCapacity = need;
}

// withSortZ is false during the depth sort, when sortZ is not yet computed, and true inside a run
// of equal depth, where it must travel with its sprite.
void swapSlots(int32_t a, int32_t b, bool withSortZ)
{
    Sprite *t = renderSpriteOrder[a];
    renderSpriteOrder[a] = renderSpriteOrder[b];
    renderSpriteOrder[b] = t;
    SpriteDepth &p = renderSpriteDepth[a], &q = renderSpriteDepth[b];
    int32_t x = p.screenX, d = p.depth;
    p.screenX = q.screenX;
    p.depth = q.depth;
    q.screenX = x;
    q.depth = d;
    if (withSortZ)
    {
        int32_t z = p.sortZ;
        p.sortZ = q.sortZ;
        q.sortZ = z;
    }
}

// Height used to break depth ties: the plain z of a floor sprite (0x20), otherwise the middle of
// the picture.
int32_t sortZ(const Sprite &s)
{
    int32_t z = s.z;
    if ((s.cstat & 0x30) == 0x20)
        return z;
    int32_t tile = (uint16_t)s.picnum < MAX_TILES ? s.picnum : 0;
    // 32-bit steps that wrap as the engine's do.
    z = (int32_t)((uint32_t)z - ((uint32_t)((tileAnims[tile].yOffset + s.yoffset) * s.ysize) << 2));
    // Half the picture's height in z units: 64 rows with ysize 64 give 64 * 64 * 2 = 8192. Without
    // bit 0x80 z marks the bottom edge, so subtracting half moves it up to the middle.
    int32_t half = renderTileHeight(tile) * s.ysize * 2;
    if (!(s.cstat & 0x80))
        z = (int32_t)((uint32_t)z - (uint32_t)half);
    // A viewer level with the picture gets distance 0: with half 8192, z 10000 and the viewer at
    // 5000, the gap of 5000 is below half.
    if (llabs((int64_t)z - renderView.z) < half)
        z = renderView.z;
    return z;
}

// True when slot k belongs at a lower index than slot l and is therefore drawn later, over it.
// Owner decides only between sprites at the same point with the same alignment bits.
bool before(int32_t k, int32_t l)
{
    const Sprite &a = *renderSpriteOrder[k], &b = *renderSpriteOrder[l];
    if (a.statnum != b.statnum)
        return a.statnum < b.statnum;
    if (a.x == b.x && a.y == b.y && a.z == b.z && (a.cstat & 0x30) == (b.cstat & 0x30) && a.owner != b.owner)
        return a.owner < b.owner;
    return llabs((int64_t)renderSpriteDepth[k].sortZ - renderView.z) <
           llabs((int64_t)renderSpriteDepth[l].sortZ - renderView.z);
}

// The line a * x + b * y + c = 0; the sign of the left side tells on which side a point lies.
struct Line
{
    float a, b, c;
};

// Through (0,0) and (2,4) this gives a = 2, b = -1, c = 0. Equal x values take the second form, x
// - px = 0, because the slope would divide by zero.
Line lineThrough(float px, float py, float qx, float qy)
{
    if (px != qx)
    {
        float a = (qy - py) / (qx - px);
        return {a, -1.0f, py - px * a};
    }
    return {1.0f, 0.0f, -px};
}

inline float lineValue(const Line &l, float x, float y)
{
    return l.a * x + l.b * y + l.c;
}

// A point exactly on the line makes the product 0 and counts as being on neither side.
inline bool sameSide(const Line &l, float qx, float qy, float rx, float ry)
{
    return lineValue(l, qx, qy) * lineValue(l, rx, ry) > 0;
}

// The slot is cleared after the call, since the drawing function is given only its index.
void drawSlot(int32_t i)
{
    renderDrawSprite(i);
    renderSpriteOrder[i] = nullptr;
}

void drawMaskedWall(int32_t seg)
{
    int32_t wallIndex = wallSegments.wall[seg];
    const Wall &w = wallArray[wallIndex];
    int32_t s = wallSegments.sector[seg];
    if (w.backsector < 0)
        return;
    const Sector &sec = sectorArray[s], &nsec = sectorArray[w.backsector];
    int32_t first = wallSegments.x1[seg], last = wallSegments.x2[seg];
    if (boundScratchCapacity < renderColumnCapacity)
    {
        free(boundScratch);
        boundScratch = (int16_t *)memoryCalloc((size_t)renderColumnCapacity, sizeof(int16_t));
        boundScratchCapacity = renderColumnCapacity;
    }
    // z grows downwards, so the larger ceiling z and the smaller floor z bound the opening shared
    // by both sectors. The column bounds below are narrowed the same way.
    int32_t topZ = sec.ceilingz > nsec.ceilingz ? sec.ceilingz : nsec.ceilingz;
    int32_t bottomZ = sec.floorz < nsec.floorz ? sec.floorz : nsec.floorz;
    renderWallBounds(columnTop, seg, s, 0);
    renderWallBounds(boundScratch, seg, w.backsector, 0);
    for (int32_t x = first; x <= last; x++)
        if (boundScratch[x] > columnTop[x])
            columnTop[x] = boundScratch[x];
    renderWallBounds(columnBottom, seg, s, 1);
    renderWallBounds(boundScratch, seg, w.backsector, 1);
    for (int32_t x = first; x <= last; x++)
        if (boundScratch[x] < columnBottom[x])
            columnBottom[x] = boundScratch[x];
    renderComputeWallColumns(seg, &w.cstat, w.xtexscale);
    renderSetupWallTexture(&w, w.maskpicnum);
    renderSetupWallColumns(&w, sec.visibility, topZ, bottomZ);

    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        if (jx1 > last || jx2 < first || renderWallInFront(j, seg) != 0)
            continue;
        int32_t lx = jx1 > first ? jx1 : first, rx = jx2 < last ? jx2 : last;
        // Shifted so that it can be indexed by screen column: with start 100 and jx1 20, column 25
        // reads entry 105.
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        switch (rec.kind)
        {
        case 0:
            if (rx >= lx)
            {
                // A kind 0 record hides its columns completely. If it spans the whole wall there
                // is nothing to draw; otherwise a bottom bound of 0 closes the shared columns.
                if (jx1 <= first && jx2 >= last)
                    return;
                for (int32_t x = lx; x <= rx; x++)
                    columnBottom[x] = 0;
            }
            break;
        case 1:
            for (int32_t x = lx; x <= rx; x++)
                if (values[x] > columnTop[x])
                    columnTop[x] = values[x];
            break;
        case 2:
            for (int32_t x = lx; x <= rx; x++)
                if (values[x] < columnBottom[x])
                    columnBottom[x] = values[x];
            break;
        default:
            break;
        }
    }
    if (surfaceDraw.orientation & 0x80)
    {
        renderSelectBlendTable(wallBlend ? wallBlend[wallIndex] : 0, surfaceDraw.orientation & 0x200);
        renderMaskedWallColumnsTranslucent(first, last, 0);
    }
    else
        renderMaskedWallColumns(first, last, 0);
}

// Draws now every sprite behind the masked wall of segment seg.
void drawSpritesBehind(int32_t seg)
{
    // The lines from the eye through the wall's two ends form a wedge, with the wall's midpoint as
    // the reference point inside it. A sprite beyond the wall line is drawn if its centre lies in
    // the wedge or its outline reaches into or across it.
    const Wall &w = wallArray[wallSegments.wall[seg]];
    const Wall &w2 = wallArray[w.nextpoint];
    float p1x = (float)w.x, p1y = (float)w.y, p2x = (float)w2.x, p2y = (float)w2.y;
    float mx = (p1x + p2x) * 0.5f, my = (p1y + p2y) * 0.5f;
    float ex = renderView.xFloat, ey = renderView.yFloat;
    Line wallLine = lineThrough(p1x, p1y, p2x, p2y);
    Line leftLine = lineThrough(ex, ey, p1x, p1y);
    Line rightLine = lineThrough(ex, ey, p2x, p2y);
    for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
    {
        Sprite *s = renderSpriteOrder[i];
        if (!s)
            continue;
        float sx = (float)s->x, sy = (float)s->y;
        if (sameSide(wallLine, sx, sy, ex, ey))
            continue;
        bool inLeft = sameSide(leftLine, mx, my, sx, sy);
        bool inRight = sameSide(rightLine, mx, my, sx, sy);
        if (inLeft && inRight)
        {
            drawSlot(i);
            continue;
        }
        // The line whose inner side holds the centre. A corner beyond this line, with the centre
        // beyond the other one, means the sprite spans the whole wedge.
        const Line &side = inLeft ? leftLine : rightLine;
        int32_t qx[4], qy[4], n;
        if ((s->cstat & 0x30) == 0x20)
        {
            qx[0] = s->x;
            qy[0] = s->y;
            spriteFloorCorners(s, 0, 0, &qx[0], &qx[1], &qx[2], &qx[3], &qy[0], &qy[1], &qy[2], &qy[3]);
            n = 4;
        }
        else
        {
            int16_t savedAngle = s->ang;
            // Sprites that are not wall-aligned take the view angle for the corner calculation
            // only; the stored angle is put back right after.
            if ((s->cstat & 0x30) != 0x10)
                s->ang = renderView.angle;
            qx[0] = s->x;
            qy[0] = s->y;
            spriteWallSegment(s, &qx[0], &qx[1], &qy[0], &qy[1]);
            s->ang = savedAngle;
            n = 2;
        }
        for (int32_t k = 0; k < n; k++)
        {
            float x = (float)qx[k], y = (float)qy[k];
            // Corners on the viewer's side of the wall say nothing about what the wall covers.
            if (sameSide(wallLine, x, y, ex, ey))
                continue;
            if ((sameSide(leftLine, mx, my, x, y) && sameSide(rightLine, mx, my, x, y)) ||
                !sameSide(side, mx, my, x, y))
            {
                drawSlot(i);
                break;
            }
        }
    }
}

} // namespace

// Runs a shell sort on depth, then reorders each run of equal depths with before().
void renderSortSprites(int32_t first, int32_t end)
{
    if (end - first > 1)
    {
        int32_t g = 1;
        while (g < end - first)
            g = 2 * g + 1;
        // Gaps come from g = 1, 3, 7, 15 and so on: ten slots stop at g = 15 and use gaps 7, 3 and
        // 1.
        for (int32_t gap = g >> 1; gap > 0; gap >>= 1)
            for (int32_t i = first; i < end - gap; i++)
                for (int32_t l = i; l >= first; l -= gap)
                {
                    if (renderSpriteDepth[l].depth <= renderSpriteDepth[l + gap].depth)
                        break;
                    swapSlots(l, l + gap, false);
                }
    }
    for (int32_t start = first; start < end;)
    {
        int32_t stop = start + 1;
        while (stop < end && renderSpriteDepth[stop].depth == renderSpriteDepth[start].depth)
            stop++;
        if (stop - start >= 2)
        {
            for (int32_t k = start; k < stop; k++)
                renderSpriteDepth[k].sortZ = sortZ(*renderSpriteOrder[k]);
            // Insertion by swapping: after a swap, slot k holds the displaced sprite, which is
            // then compared with the following slots of the run.
            for (int32_t k = start + 1; k < stop; k++)
                for (int32_t l = start; l < k; l++)
                    if (before(k, l))
                        swapSlots(k, l, true);
        }
        start = stop;
    }
}

void renderMaskedPass(void)
{
    ensureSlots();
    for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
        renderSpriteOrder[i] = &renderSpriteList[i];
    const RenderView &v = renderView;
    // Runs downwards so that the last slot, moved into a culled one, has already been tested.
    for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
    {
        const Sprite &s = *renderSpriteOrder[i];
        int64_t dx = (int64_t)s.x - v.x, dy = (int64_t)s.y - v.y;
        // With projectionRange 65536 and view angle 0, a sprite 4 units ahead gives 4 * 16384 >> 6
        // = 1024, the limit tested below.
        int32_t depth = (int32_t)((dx * v.cosRange + dy * v.sinRange) >> 6);
        bool culled;
        if (depth > 1024)
        {
            int32_t lateral = (int32_t)((dy * v.cosAngle - dx * v.sinAngle) >> 6);
            int64_t spread = (int64_t)lateral + depth;
            // Equivalent to screenX not fitting in 32 bits: it keeps |spread| * width * 128 /
            // depth below 2^31.
            culled = ((llabs(spread) * viewWindow.width) >> 24) >= depth;
            if (!culled)
            {
                // A sprite straight ahead has spread equal to depth, so a width of 640 gives 640 *
                // 128 = 81920, which is column 320 in 1/256 pixel.
                renderSpriteDepth[i].screenX = (int32_t)renderDivide(spread * ((int64_t)viewWindow.width * 128), depth);
                renderSpriteDepth[i].depth = depth;
            }
        }
        else
        {
            // Face sprites this close or behind the viewer are dropped. Aligned ones stay, as part
            // of them may still reach into view; their screenX is left unset.
            culled = (s.cstat & 0x30) == 0;
            if (!culled)
                renderSpriteDepth[i].depth = depth;
        }
        if (culled)
        {
            renderSpriteCount--;
            if (i != renderSpriteCount)
            {
                renderSpriteOrder[i] = renderSpriteOrder[renderSpriteCount];
                renderSpriteDepth[i] = renderSpriteDepth[renderSpriteCount];
            }
        }
    }
    if (renderSpriteCount > 0)
        renderSortSprites(0, renderSpriteCount);
    videoLockFrame();
    while (renderMaskedWallCount > 0)
    {
        renderMaskedWallCount--;
        int32_t seg = renderMaskedWallList[renderMaskedWallCount];
        drawSpritesBehind(seg);
#if THORNVEL_GL
        if (renderMode == 3)
        {
            // The hook may be null; either way the software wall drawing is skipped in this mode.
            if (glRenderer.glpoly_renderMaskedWall)
                glRenderer.glpoly_renderMaskedWall((int16_t)seg);
            continue;
        }
#endif
        drawMaskedWall(seg);
    }
#if THORNVEL_GL
    if (renderMode == 3)
    {
        // Sprites without bit 0x400 first, then the rest between the two state switches.
        for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
            if (renderSpriteOrder[i] && !(renderSpriteOrder[i]->cstat & 0x400))
                drawSlot(i);
        if (glRenderer.glpoly_setSpriteState)
            glRenderer.glpoly_setSpriteState(0);
        for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
            if (renderSpriteOrder[i])
            {
                // The count is lowered before the call, so during the draw it equals the index of
                // the slot being drawn.
                renderSpriteCount = i;
                drawSlot(i);
            }
        if (glRenderer.glpoly_setSpriteState)
            glRenderer.glpoly_setSpriteState(1);
        renderSpriteCount = 0;
        videoUnlockFrame();
        return;
    }
#endif
    for (int32_t i = renderSpriteCount - 1; i >= 0; i--)
        if (renderSpriteOrder[i])
        {
            renderSpriteCount = i;
            drawSlot(i);
        }
    // Needed even after the loop, which leaves the count alone for slots that were already null.
    renderSpriteCount = 0;
    videoUnlockFrame();
}
