// The sprite drawer: rejection, animation, alpha, voxel choice, shading, and face sprites in masked columns.
#include "sprites.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "hooks.h"
#include "maskedpass.h"
#include "palette.h"
#include "rendertiles.h"
#include "tables.h"
#include "renderwalls.h"
#include "tiles.h"
#include "util.h"
#include "voxels.h"
#include "wrap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// The sprite clip records over lx .. rx for a sprite at depth d; false when a record hides it entirely.
bool clipByRecords(const Sprite &s, int32_t d, int32_t lx, int32_t rx)
{
    // Records are walked from the last to the first, and a bit in mask is set once a record of
    // kind 1 or 2 spans lx .. rx whole. Remaining records of that kind are then skipped, while
    // kind 0 maps to no bit and is always tested.
    int32_t mask = 0;
    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t kindValue = rec.kind == 1 ? 1 : rec.kind == 2 ? 2 : 0;
        if (kindValue & mask)
            continue;
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        if (jx1 > rx || jx2 < lx)
            continue;
        int32_t d1 = wallSegments.depth1[j], d2 = wallSegments.depth2[j];
        // A wall with both ends at or beyond the sprite's depth cannot hide it.
        if (d1 >= d && d2 >= d)
            continue;
        const Wall &w = wallArray[wallSegments.wall[j]];
        const Wall &w2 = wallArray[w.nextpoint];
        // Coordinate differences can need 33 bits, so their products need about 66 and are formed
        // in 128. A negative result puts the sprite's position on the side that the wall hides.
        __int128 cross = (__int128)((int64_t)w2.x - w.x) * ((int64_t)s.y - w.y) -
                         (__int128)((int64_t)s.x - w.x) * ((int64_t)w2.y - w.y);
        // A wall nearer at both ends clips whatever the side test says. A wall that straddles the
        // sprite's depth clips only when cross is negative.
        if (!(cross < 0 || (d1 < d && d2 < d)))
            continue;
        int32_t a = jx1 > lx ? jx1 : lx, b = jx2 < rx ? jx2 : rx;
        bool covers = jx1 <= lx && jx2 >= rx;
        // The pointer is shifted so that it can be indexed by screen column. With rec.start 100
        // and jx1 40, values[40] is pool entry 100.
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        if (rec.kind == 1)
        {
            // Bounds only ever tighten here: the top moves down and the bottom moves up. The
            // caller must therefore have filled columnTop and columnBottom over lx .. rx first.
            for (int32_t x = a; x <= b; x++)
                if (values[x] > columnTop[x])
                    columnTop[x] = values[x];
            if (covers)
                mask |= 1;
        }
        else if (rec.kind == 2)
        {
            for (int32_t x = a; x <= b; x++)
                if (values[x] < columnBottom[x])
                    columnBottom[x] = values[x];
            if (covers)
                mask |= 2;
        }
        else if (rec.kind == 0 && a <= b)
        {
            if (covers)
                return false;
            // A solid record over part of the span empties its columns, since a column counts as
            // open only while its top is less than its bottom.
            for (int32_t x = a; x <= b; x++)
                columnBottom[x] = 0;
        }
    }
    return true;
}

// The column drawing step of face and wall-aligned sprites.
void drawSpriteColumns(int32_t lx, int32_t rx, int32_t cstat)
{
    // The masked wall loops are shared with sprites, and this flag tells them which one they are
    // drawing. It has to be cleared again before the next wall is drawn.
    renderSpriteColumnsFlag = 1;
    int32_t clamp = (cstat & 0x8) ? 0 : 1;
    if (cstat & 0x2)
        renderMaskedWallColumnsTranslucent(lx, rx, clamp);
    else
        renderMaskedWallColumns(lx, rx, clamp);
    renderSpriteColumnsFlag = 0;
}

// Projects the sprite to a screen rectangle held in 1/256 pixels, narrows it by the sector planes,
// the column bounds and the clip records, then hands per-column texture positions and scales to
// drawSpriteColumns. Depth is constant over a face sprite, so one scale serves every column.
void drawFaceSprite(const Sprite &s, int32_t i, int32_t tile, int32_t cstat, int32_t xoff, int32_t yoff)
{
    const RenderView &v = renderView;
    const ViewWindow &vw = viewWindow;
    int32_t d = renderSpriteDepth[i].depth, xb = renderSpriteDepth[i].screenX;
    // Sprites too close to the eye or behind it are dropped, which also keeps d positive for the
    // divisions below.
    if (d <= 1024)
        return;
    int32_t tw = renderTileWidth(tile), th = renderTileHeight(tile);
    // Projection scale, inversely proportional to depth: at twice the depth the sprite comes out
    // half as large.
    int32_t isiz = (int32_t)renderDivide((int64_t)vw.widthScale << 19, d);
    int32_t vx = low32(((__int128)((int64_t)s.xsize << 16) * vw.xyAspect) >> 16);
    // Width and height in 1/256 pixels. With xyAspect at 65536 both come to texels * size * isiz
    // >> 14, so 64 texels at size 64 and isiz 1024 give 256, which is one pixel.
    int32_t sizX = low32(((__int128)tw * vx * isiz) >> 30);
    int32_t sizY = low32(((__int128)s.ysize * th * isiz) >> 14);
    // Drops sprites shrunk to about 128 texels per pixel row or worse. The width test also rejects
    // a sizX of 0 or less, which is needed because sizX is a divisor further down.
    if ((tw >> 11) >= sizX || th >= (sizY >> 1))
        return;
    int32_t x1 = low32((int64_t)xb - (sizX >> 1));
    // An odd width has no middle edge, so half a texel is added. A 5-texel tile then starts 2
    // texels left of its position, matching tw >> 1.
    if (tw & 1)
        x1 = low32((int64_t)x1 + low32(((__int128)isiz * vx) >> 31));
    int32_t shiftX = low32(((__int128)xoff * vx * isiz) >> 30);
    x1 = low32((cstat & 0x4) ? (int64_t)x1 + shiftX : (int64_t)x1 - shiftX);
    // The sprite's z is its bottom edge, so the full height is subtracted. Bit 0x80 below moves
    // the rectangle down by half its height, which centres it on z, with half a texel more for odd
    // heights.
    int32_t y1 = low32((int64_t)low32((((__int128)s.z - v.z) * isiz) >> 16) -
                       low32(((__int128)(yoff * s.ysize) * isiz) >> 14) + ((int64_t)v.horizon << 8) - sizY);
    if (cstat & 0x80)
    {
        y1 = low32((int64_t)y1 + (sizY >> 1));
        if (th & 1)
            y1 = low32((int64_t)y1 + low32(((__int128)s.ysize * isiz) >> 15));
    }
    int32_t x2 = low32((int64_t)x1 + sizX - 1), y2 = low32((int64_t)y1 + sizY - 1);
    // Setting the low 8 bits compares whole pixel rows. For y1 = 300 and y2 = 500 both sides
    // become 511, so the sprite lies inside one row and is dropped.
    if ((y1 | 255) >= (y2 | 255))
        return;
    // From 1/256 pixels to whole columns: x1 = 300 and x2 = 811 give columns 2 .. 3.
    int32_t lx = (x1 >> 8) + 1, rx = x2 >> 8;
    if (lx < 0)
        lx = 0;
    if (rx > vw.width - 1)
        rx = vw.width - 1;
    if (lx > rx)
        return;

    // The flat ceiling and floor heights are projected at the sprite's own depth, with one row of
    // slack on each side. When either of the two low flag bits is set, the flat height is not used
    // as a limit.
    const Sector &sec = sectorArray[s.sectnum];
    int32_t top = 0, bottom;
    if (!(sec.ceilingflags & 3))
        top = low32((int64_t)low32((((__int128)sec.ceilingz - v.z) * isiz) >> 24) + v.horizon - 1);
    if (sec.floorflags & 3)
        bottom = y2 >> 8;
    else
    {
        bottom = low32((int64_t)low32((((__int128)sec.floorz - v.z) * isiz) >> 24) + v.horizon + 1);
        if (bottom > (y2 >> 8))
            bottom = y2 >> 8;
    }
    if (top < (y1 >> 8))
        top = y1 >> 8;
    // These two limits and the test after them guarantee that top and bottom both fit the int16_t
    // column arrays they are cast to.
    if (top < -32768)
        top = -32768;
    if (bottom > 32767)
        bottom = 32767;
    if (bottom <= top)
        return;
    for (int32_t x = lx; x <= rx; x++)
    {
        // The column bounds are indexed and measured in target coordinates, while columnTop and
        // columnBottom are relative to the window, hence the vw.x1 and vw.y1 offsets.
        int32_t up = columnBounds.startUpper[x + vw.x1] - vw.y1, low = columnBounds.startLower[x + vw.x1] - vw.y1;
        columnTop[x] = (int16_t)(up > top ? up : top);
        columnBottom[x] = (int16_t)(low < bottom ? low : bottom);
    }
    // Texels per column in 16.16. A 64-texel tile drawn 64 pixels wide has sizX 16384, and (64 <<
    // 24) / 16384 is 65536, or one texel per column.
    int32_t step = (int32_t)renderDivide((int64_t)tw << 24, sizX);
    int32_t start;
    if (!(cstat & 0x4))
        start = low32(((__int128)((lx << 8) - x1) * step) >> 8);
    else
    {
        // A mirrored sprite measures from its right edge with a negative step. Both factors are
        // zero or negative there, so the start is not negative and falls as x grows.
        step = -step;
        start = low32(((__int128)((lx << 8) - x2) * step) >> 8);
    }
    bufferLerpInts(columnTexU + lx, rx - lx + 1, start, step);
    if (!clipByRecords(s, d, lx, rx))
        return;
    // The bounds and the records together may have closed every column. Testing this here avoids
    // setting up surfaceDraw for nothing.
    bool open = false;
    for (int32_t x = lx; x <= rx && !open; x++)
        open = columnTop[x] < columnBottom[x];
    if (!open)
        return;
    int32_t topZ, bottomZ;
    renderSetupSpriteColumns(s.z, s.ysize, s.owner, sec.visibility, th, yoff, tile, cstat, &topZ, &bottomZ);
    int32_t scale = low32(((__int128)d * vw.screenScale) >> 19);
    float scaleFloat = (float)((double)d * vw.screenScale * 8 / ((double)s.ysize * th));
    // Only the float scale changes sign for a vertical flip, because renderSetupSpriteColumns has
    // already negated yScale in surfaceDraw.
    if (cstat & 0x8)
        scaleFloat = -scaleFloat;
    for (int32_t x = lx; x <= rx; x++)
    {
        columnScale[x] = scale;
        columnScaleFloat[x] = scaleFloat;
    }
    drawSpriteColumns(lx, rx, cstat);
}

// The wall-sprite reciprocal: about 2^30 / v through the engine's table.
inline int32_t wallRecip(int32_t v)
{
    // The float's bits act as a cheap logarithm: the exponent gives the shift and the top 11
    // mantissa bits the table index. For v = 8 the exponent is 3 and the index 0, so the result is
    // entry 0 shifted right by 3.
    float f = (float)v;
    int32_t b;
    memcpy(&b, &f, sizeof(b));
    int32_t e = (int32_t)((uint32_t)b - 0x3F800000u) >> 23;
    // Masking with 31 removes the sign bit's share of the exponent. The final xor inverts the bits
    // for negative v, so the result is one off an exact negation. A v of 0 yields a finite number,
    // not a trap.
    return (ReciprocalTable[(b >> 12) & 2047] >> (e & 31)) ^ (b >> 31);
}

// Treats the sprite as a short wall: its two ends are rotated into view space, projected, and
// stored in a spare wall segment so that the wall routines can compute its row bounds. Texture
// columns and scales vary across it because its depth does.
void drawWallSprite(const Sprite &s, int32_t tile, int32_t cstat, int32_t xoff, int32_t yoff)
{
    const RenderView &v = renderView;
    const ViewWindow &vw = viewWindow;
    int32_t tw = renderTileWidth(tile), th = renderTileHeight(tile);
    // The angle has 2048 steps to a turn, so adding 1536 to a sine index gives minus the cosine.
    // The vector (sin, -cos) runs along the sprite, at right angles to the direction it faces.
    int64_t vx = (int64_t)s.xsize * SineTable[s.ang & 2047];
    int64_t vy = (int64_t)s.xsize * SineTable[(s.ang + 1536) & 2047];
    if (cstat & 0x4)
        xoff = -xoff;
    if (cstat & 0x8)
        yoff = -yoff;
    // Texels from the left end to the anchor. End a lies that far back from the sprite's position
    // and end b a full tile width beyond a, both relative to the viewer.
    int32_t i = (tw >> 1) + xoff;
    int32_t ax = low32((int64_t)s.x - v.x - (int32_t)((vx * i) >> 16));
    int32_t bx = low32((int64_t)ax + (int32_t)((vx * tw) >> 16));
    int32_t ay = low32((int64_t)s.y - v.y - (int32_t)((vy * i) >> 16));
    int32_t by = low32((int64_t)ay + (int32_t)((vy * tw) >> 16));
    auto toView = [&](int32_t x, int32_t y, int32_t p[2])
    {
        // p[1] is the depth and p[0] the lateral position.
        p[1] = (int32_t)(((int64_t)x * v.cosRange + (int64_t)y * v.sinRange) >> 6);
        p[0] = (int32_t)(((int64_t)y * v.cosAngle - (int64_t)x * v.sinAngle) >> 6);
    };
    int32_t p1[2], p2[2];
    toView(ax, ay, p1);
    toView(bx, by, p2);
    if (p1[1] <= 0 && p2[1] <= 0)
        return;
    bool exchanged = false;
    // Zero or more means the back is showing or the sprite is seen edge-on. Bit 0x40 makes it
    // one-sided, so it is dropped. Otherwise the ends are exchanged to put them in front-facing
    // order, including ax .. by, which the side tests against walls use later.
    if ((int64_t)p1[0] * p2[1] - (int64_t)p2[0] * p1[1] >= 0)
    {
        if (cstat & 0x40)
            return;
        std::swap(p1[0], p2[0]);
        std::swap(p1[1], p2[1]);
        std::swap(ax, bx);
        std::swap(ay, by);
        exchanged = true;
    }
    int32_t sx1, sy1, sx2, sy2;
    if (!renderProjectWallSegment(p1, p2, &sx1, &sy1, &sx2, &sy2))
        return;
    int32_t W = tw, h = vw.halfWidth;
    // The texture column is a quotient of two values that are both linear in screen x. They are
    // evaluated every fourth column, so topStep and bottomStep each cover four columns.
    int32_t topStep = (int32_t)(((int64_t)W * p1[1]) >> 10);
    int32_t top = (int32_t)(((((int64_t)vw.width * p1[0]) >> 10) - (((int64_t)(sx1 - h) * p1[1]) >> 9)) * W >> 3);
    int32_t bottomStep = low32((int64_t)p2[1] - p1[1]) >> 8;
    int32_t bottom = (int32_t)((((int64_t)low32((int64_t)p1[0] - p2[0]) * vw.width) >> 11) +
                               (((int64_t)(sx1 - h) * bottomStep) >> 2));
    int32_t z = (int32_t)(((int64_t)wallRecip(bottom) * top) >> 20);
    columnTexU[sx1] = z >> 8;
    for (int32_t x = sx1 + 4; x <= sx2 + 3; x += 4)
    {
        top = low32((int64_t)top - topStep);
        bottom = low32((int64_t)bottom + bottomStep);
        int32_t zp = z;
        z = (int32_t)(((int64_t)wallRecip(bottom) * top) >> 20);
        int32_t m = (int32_t)(((int64_t)z + zp) >> 1);
        // Columns past the last one are scratch the arrays have room for only up to the window width.
        int32_t values[4] = {(int32_t)(((int64_t)m + zp) >> 9), m >> 8, (int32_t)(((int64_t)m + z) >> 9), z >> 8};
        for (int32_t k = 0; k < 4; k++)
            if (x - 3 + k <= sx2)
                columnTexU[x - 3 + k] = values[k];
    }
    // Rounding can push the quotient just outside the tile at either end, so the first column is
    // held at 0 or more and the last below W.
    if (columnTexU[sx1] < 0)
        columnTexU[sx1] = 0;
    if (columnTexU[sx2] >= W)
        columnTexU[sx2] = W - 1;
    // Exchanging the ends already mirrors the picture, so it is mirrored here only when exactly
    // one of the two applies. With W = 64, column 0 becomes 63.
    if (((cstat & 0x4) != 0) != exchanged)
        for (int32_t x = sx1; x <= sx2; x++)
            columnTexU[x] = W - 1 - columnTexU[x];
    // The last segment slot is scratch space for the sprite, and whatever it held is overwritten.
    // It must be filled before the renderPlaneBoundsAtHeight calls, which read the sprite's
    // geometry by this index.
    constexpr int32_t SLOT = MAX_WALL_SEGMENTS - 1;
    wallSegments.viewX1[SLOT] = p1[0];
    wallSegments.viewY1[SLOT] = p1[1];
    wallSegments.viewX2[SLOT] = p2[0];
    wallSegments.viewY2[SLOT] = p2[1];
    wallSegments.x1[SLOT] = sx1;
    wallSegments.x2[SLOT] = sx2;
    wallSegments.depth1[SLOT] = sy1;
    wallSegments.depth2[SLOT] = sy2;
    const Sector &sec = sectorArray[s.sectnum];
    int32_t topZ, bottomZ;
    renderSetupSpriteColumns(s.z, s.ysize, s.owner, sec.visibility, th, yoff, tile, cstat, &topZ, &bottomZ);
    // z grows downwards, so a smaller z is higher. The part above the ceiling or below the floor
    // is cut off here, unless the plane's lowest flag bit is set.
    if (!(sec.ceilingflags & 1) && topZ < sec.ceilingz)
        topZ = sec.ceilingz;
    if (!(sec.floorflags & 1) && bottomZ > sec.floorz)
        bottomZ = sec.floorz;
    renderPlaneBoundsAtHeight(columnTop, SLOT, (int64_t)topZ - v.z);
    renderPlaneBoundsAtHeight(columnBottom, SLOT, (int64_t)bottomZ - v.z);

    // Inverse depth changes linearly across the screen, so it is interpolated between the two ends
    // and inverted in each column. A sprite one column wide gets a step of 0, which avoids
    // dividing by zero.
    int32_t s1 = (int32_t)renderDivide((int64_t)vw.widthScale << 19, sy1);
    int32_t s2 = (int32_t)renderDivide((int64_t)vw.widthScale << 19, sy2);
    int32_t step = sx2 != sx1 ? (s2 - s1) / (sx2 - sx1) : 0;
    float cc = vw.widthFloat * 524288.0f * (float)vw.yxAspect * 0.003125f;
    float f1 = cc / (float)sy1;
    float fstep = sx2 != sx1 ? (cc / (float)sy2 - f1) / (float)(sx2 - sx1) : 0.0f;
    float loop = 18014398509481984.0f / (float)(s.ysize * th);
    if (cstat & 0x8)
        loop = -loop;
    for (int32_t x = sx1; x <= sx2; x++)
    {
        int32_t k = x - sx1;
        columnScale[x] = (int32_t)((uint32_t)wallRecip(s1 + k * step) << 2);
        columnScaleFloat[x] = loop / (f1 + (float)k * fstep);
    }

    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        int32_t e1 = wallSegments.depth1[j], e2 = wallSegments.depth2[j];
        // Skips walls with no shared column, and walls whose nearest end is no nearer than the
        // sprite's farthest end.
        if (jx1 > sx2 || jx2 < sx1 || std::min(e1, e2) >= std::max(sy1, sy2))
            continue;
        int32_t left = jx1, right = jx2;
        // When the wall's farthest end is nearer than the sprite's nearest, the wall lies wholly
        // in front and the side tests are not needed. Overlapping depth ranges have to be settled
        // by geometry.
        if (!(std::min(sy1, sy2) > std::max(e1, e2)))
        {
            const Wall &w1 = wallArray[wallSegments.wall[j]];
            const Wall &w2 = wallArray[w1.nextpoint];
            // Side tests in 128 bits: coordinate differences take 33 bits at the ends of the map range.
            typedef __int128 wide;
            // ax .. by are relative to the viewer, so the view position is added back to compare
            // them with wall coordinates.
            int64_t wax = (int64_t)ax + v.x, way = (int64_t)ay + v.y, wbx = (int64_t)bx + v.x, wby = (int64_t)by + v.y;
            int64_t dx = (int64_t)w2.x - w1.x, dy = (int64_t)w2.y - w1.y;
            wide c1 = (wide)dx * (way - w1.y) - (wide)dy * (wax - w1.x);
            wide c2 = (wide)dx * (wby - w1.y) - (wide)dy * (wbx - w1.x);
            // Both sprite ends are on one side of the wall's line, so that side decides: a
            // negative sum means the wall hides the sprite.
            if ((c1 < 0) == (c2 < 0))
            {
                if (!(c1 + c2 < 0))
                    continue;
            }
            else
            {
                int64_t ex = wbx - wax, ey = wby - way;
                wide d1 = (wide)ex * (w1.y - way) - (wide)ey * (w1.x - wax);
                wide d2 = (wide)ex * (w2.y - way) - (wide)ey * (w2.x - wax);
                // The sprite crosses the wall's line but the wall stays on one side of the
                // sprite's line. The sign is read the other way round here: a positive sum means
                // the wall is in front.
                if ((d1 < 0) == (d2 < 0))
                {
                    if (!(d1 + d2 > 0))
                        continue;
                }
                else if ((wide)dx * ((int64_t)s.y - w1.y) == (wide)((int64_t)s.x - w1.x) * dy)
                {
                    if (w1.backsector != s.sectnum)
                        continue;
                }
                else
                {
                    // c1 and c2 have opposite signs here, so c1 - c2 is not 0.
                    int64_t ix = ((int64_t)w1.x - v.x) + (int64_t)((wide)dx * c1 / (c1 - c2));
                    int64_t iy = ((int64_t)w1.y - v.y) + (int64_t)((wide)dy * c1 / (c1 - c2));
                    int64_t iyp = (ix * v.cosRange + iy * v.sinRange) >> 14;
                    if (iyp < 1)
                        continue;
                    int64_t ixp = (iy * v.cosAngle - ix * v.sinAngle) >> 14;
                    int32_t sx = h + (int32_t)(ixp * h / iyp) + (ixp >= 0 ? 1 : 0);
                    if (c1 < 0)
                        left = std::max(left, sx);
                    else
                        right = std::min(right, sx);
                }
            }
        }
        // left and right may still reach past the sprite, whose column arrays are valid only over
        // sx1 .. sx2.
        left = std::max(left, sx1);
        right = std::min(right, sx2);
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        if (rec.kind == 1)
        {
            for (int32_t x = left; x <= right; x++)
                if (values[x] > columnTop[x])
                    columnTop[x] = values[x];
        }
        else if (rec.kind == 2)
        {
            for (int32_t x = left; x <= right; x++)
                if (values[x] < columnBottom[x])
                    columnBottom[x] = values[x];
        }
        else if (rec.kind == 0 && left <= right)
        {
            if (left <= sx1 && right >= sx2)
                return;
            for (int32_t x = left; x <= right; x++)
                columnBottom[x] = 0;
        }
    }
    drawSpriteColumns(sx1, sx2, cstat);
}

// Division by the engine's cache while the divisor fits its 32 bits, plain 64-bit division above that.
int64_t divideWide(int64_t numerator, int64_t divisor)
{
    if (divisor >= INT32_MIN && divisor <= INT32_MAX)
        return renderDivide(numerator, (int32_t)divisor);
    return numerator / divisor;
}

// Floor sprite polygon vertices: lateral x, depth y, height z.
struct FloorVertices
{
    // Four corners cut by four planes give at most 8 vertices while the polygon stays convex, so
    // 16 leaves room for rounding.
    int32_t x[16], y[16], z[16];
    int32_t count;
};

// Keeps the part of the polygon where value(vertex) >= 0; false when fewer than three vertices remain.
template <typename Value> bool clipFloorPolygon(const FloorVertices &in, FloorVertices &out, Value value)
{
    // in and out must be different objects, since out is written while in is still being read.
    out.count = 0;
    for (int32_t i = 0; i < in.count; i++)
    {
        int32_t j = i + 1 < in.count ? i + 1 : 0;
        int64_t va = value(in.x[i], in.y[i], in.z[i]), vb = value(in.x[j], in.y[j], in.z[j]);
        // Rounding can make the polygon slightly concave; the arrays never take more than they hold.
        if (va >= 0 && out.count < 16)
        {
            out.x[out.count] = in.x[i];
            out.y[out.count] = in.y[i];
            out.z[out.count] = in.z[i];
            out.count++;
        }
        if ((va >= 0) != (vb >= 0) && out.count < 16)
        {
            // Fraction of the way along the edge, with 30 fractional bits. For va = 3 and vb = -1
            // it is three quarters. The divisor cannot be 0 because the two values differ in sign.
            int64_t t = (int64_t)(((__int128)va << 30) / (va - vb));
            out.x[out.count] = low32(in.x[i] + (((__int128)((int64_t)in.x[j] - in.x[i]) * t) >> 30));
            out.y[out.count] = low32(in.y[i] + (((__int128)((int64_t)in.y[j] - in.y[i]) * t) >> 30));
            out.z[out.count] = low32(in.z[i] + (((__int128)((int64_t)in.z[j] - in.z[i]) * t) >> 30));
            out.count++;
        }
    }
    return out.count >= 3;
}

inline int32_t ceil16(int32_t v)
{
    // Rounds a 16.16 value up: 1.5 becomes 2 and exactly 1.0 stays 1. The sum is made in 64 bits
    // so that values near the int32_t limit do not overflow.
    return (int32_t)(((int64_t)v + 0xFFFF) >> 16);
}

// Fills rows[] over the columns of edge a -> b (a left of b) with the integer part of its 16.16 ramp.
void fillEdge(int16_t *rows, int32_t sxa, int32_t sya, int32_t sxb, int32_t syb)
{
    int32_t ca = ceil16(sxa), cb = ceil16(sxb);
    // Columns run from ca up to but not including cb, so edges that share a vertex do not write
    // the same column twice. An edge that reaches no whole column stops here, which also keeps the
    // division below from having a divisor of 0.
    if (ca >= cb)
        return;
    int64_t slope = (((int64_t)syb - sya) << 16) / ((int64_t)sxb - sxa);
    // The ramp starts at the first whole column, not at the vertex. An edge from x = 1.5 starts at
    // column 2, half a column's slope along.
    int64_t at = sya + (((((int64_t)ca << 16) - sxa) * slope) >> 16);
    for (int32_t c = ca; c < cb; c++, at += slope)
        rows[c] = (int16_t)(at >> 16);
}

// The sprite clip records over lx .. rx for a floor sprite at depth d; false when a solid record covers it.
bool clipFloorSpriteByRecords(const Sprite &s, int32_t d, int32_t lx, int32_t rx)
{
    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        int32_t d1 = wallSegments.depth1[j], d2 = wallSegments.depth2[j];
        if (jx1 > rx || jx2 < lx || (d1 >= d && d2 >= d))
            continue;
        const Wall &w = wallArray[wallSegments.wall[j]];
        const Wall &w2 = wallArray[w.nextpoint];
        // Unsigned arithmetic makes overflow wrap in a defined way before the sign is read.
        int32_t c = (int32_t)(((uint32_t)w2.x - (uint32_t)w.x) * ((uint32_t)s.y - (uint32_t)w.y) -
                              ((uint32_t)s.x - (uint32_t)w.x) * ((uint32_t)w2.y - (uint32_t)w.y));
        // With c at 0 the sprite's position is on the wall's line, and the wall counts as in front
        // only when the sprite's sector is the one behind it.
        if (!((d1 < d && d2 < d) || c < 0 || (c == 0 && w.backsector == s.sectnum)))
            continue;
        int32_t a = std::max(jx1, lx), b = std::min(jx2, rx);
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        if (rec.kind == 1)
        {
            for (int32_t x = a; x <= b; x++)
                columnTop[x] = std::max(columnTop[x], values[x]);
        }
        else if (rec.kind == 2)
        {
            for (int32_t x = a; x <= b; x++)
                columnBottom[x] = std::min(columnBottom[x], values[x]);
        }
        else
        {
            if (jx1 <= lx && jx2 >= rx)
                return false;
            for (int32_t x = a; x <= b; x++)
                columnBottom[x] = 0;
        }
    }
    return true;
}

// Builds the sprite's four corners in view space, derives the texture gradients from them, clips
// the polygon to the window, turns its edges into top and bottom rows per column, and finally
// converts those columns into horizontal spans for renderFloorSpriteSpan.
void drawFloorSprite(const Sprite &s, int32_t i, int32_t tile, int32_t cstat, int32_t xoff, int32_t yoff)
{
    const RenderView &v = renderView;
    const ViewWindow &vw = viewWindow;
    // A one-sided sprite is visible from one side only. Without 0x8 it is dropped when above the
    // eye (s.z < v.z), and with 0x8 when level with or below it.
    if ((cstat & 0x40) && (((cstat & 0x8) != 0) != (s.z < v.z)))
        return;
    if (cstat & 0x4)
        xoff = -xoff;
    if (cstat & 0x8)
        yoff = -yoff;
    int32_t tw = renderTileWidth(tile), th = renderTileHeight(tile);
    int64_t c = SineTable[(s.ang + 512) & 2047], sn = SineTable[s.ang & 2047];
    // Cosine and sine of the sprite's angle relative to the view angle, from the angle-difference
    // formulas.
    int64_t rc = (sn * v.sinAngle + c * v.cosAngle) >> 14;
    int64_t rs = (sn * v.cosAngle - c * v.sinAngle) >> 14;
    int64_t dx = (int64_t)s.x - v.x, dy = (int64_t)s.y - v.y;
    int64_t A = (int64_t)s.xsize * ((tw >> 1) + xoff), B = (int64_t)s.ysize * ((th >> 1) + yoff);
    int64_t W = (int64_t)s.xsize * tw, H = (int64_t)s.ysize * th;
    FloorVertices p[2];
    FloorVertices &q = p[0];
    q.count = 4;
    // Corner 0 comes from the anchor distances A and B. The others follow by adding the width W or
    // height H edge, in order around the rectangle, which the clipping and edge walk rely on.
    q.y[0] = (int32_t)(((A * rs + rc * B) >> 12) + ((dx * v.cosAngle + dy * v.sinAngle) >> 10));
    q.x[0] = (int32_t)(((B * rs - A * rc) >> 12) + ((dy * v.cosAngle - dx * v.sinAngle) >> 10));
    q.y[1] = low32((int64_t)q.y[0] - (int32_t)((rs * W) >> 12));
    q.x[1] = low32((int64_t)q.x[0] + (int32_t)((rc * W) >> 12));
    q.y[2] = low32((int64_t)q.y[1] - (int32_t)((rc * H) >> 12));
    q.x[2] = low32((int64_t)q.x[1] - (int32_t)((rs * H) >> 12));
    q.y[3] = low32((int64_t)q.y[0] - (int32_t)((rc * H) >> 12));
    q.x[3] = low32((int64_t)q.x[0] - (int32_t)((rs * H) >> 12));
    int32_t z = (int32_t)renderDivide(((int64_t)s.z - v.z) * vw.yxAspect, 81920);
    // At eye height the plane is seen exactly edge-on and covers no rows.
    if (z == 0)
        return;
    for (int32_t k = 0; k < 4; k++)
        q.z[k] = z;

    FloorSpriteMapping &m = floorSpriteMapping;
    // The texture origin is corner 0, or corner 1 when mirrored by 0x4. ends[0] is the corner
    // along the tile's width and ends[1] the one along its height.
    int32_t origin = (cstat & 0x4) ? 1 : 0;
    int32_t ends[2] = {(cstat & 0x4) ? 0 : 1, (cstat & 0x4) ? 2 : 3};
    int32_t steps[2][2];
    for (int32_t k = 0; k < 2; k++)
    {
        // Each step is the edge divided by its squared length, which maps view positions back to
        // texture positions. It has to be taken from the corners before y is scaled and the
        // polygon is clipped.
        int64_t ex = (int64_t)q.y[ends[k]] - q.y[origin], ey = (int64_t)q.x[ends[k]] - q.x[origin];
        int64_t len = (int64_t)(((__int128)ex * ex + (__int128)ey * ey) >> 8);
        // Passing this test means |ex| < len * 8192, so (ex << 18) / len fits in 32 bits. It also
        // rejects a len of 0.
        if ((std::abs(ex) >> 13) >= len || (std::abs(ey) >> 13) >= len)
            return;
        steps[k][0] = (int32_t)divideWide(ex << 18, len);
        steps[k][1] = (int32_t)divideWide(ey << 18, len);
    }
    m.uStepY = steps[0][0];
    m.uStepX = steps[0][1];
    m.vStepY = steps[1][0];
    m.vStepX = steps[1][1];
    int32_t originX = q.x[origin] << 12, originY = q.y[origin] << 12;
    int64_t originZ = (int64_t)z << 12;

    // After this scaling the sides of the view are the planes x = -y and x = y, which the first
    // two clips use.
    for (int32_t k = 0; k < 4; k++)
        q.y[k] = (int32_t)(((int64_t)q.y[k] * vw.projectionRange) >> 16);
    // Seen from below, the corners run the other way round on screen. Exchanging 1 and 3 restores
    // the order, so that walking from the leftmost vertex to the rightmost follows the top edge.
    if (z < 0)
    {
        std::swap(q.x[1], q.x[3]);
        std::swap(q.y[1], q.y[3]);
    }

    // The four clips are left, right, top row and bottom row, with the row tests multiplied by
    // depth to avoid a division. The polygon passes back and forth between p[0] and p[1], and
    // after four passes the result is in p[0].
    int64_t hw = vw.halfWidth, horizon = v.horizon, below = (int64_t)v.horizon - vw.height;
    if (!clipFloorPolygon(p[0], p[1], [](int64_t x, int64_t y, int64_t) { return x + y; }) ||
        !clipFloorPolygon(p[1], p[0], [](int64_t x, int64_t y, int64_t) { return y - x; }) ||
        !clipFloorPolygon(p[0], p[1], [&](int64_t, int64_t y, int64_t zz) { return zz * hw + y * horizon; }) ||
        !clipFloorPolygon(p[1], p[0], [&](int64_t, int64_t y, int64_t zz) { return -(zz * hw + y * below); }))
        return;

    const FloorVertices &f = p[0];
    int32_t sx[16], sy[16];
    int64_t half = (int64_t)vw.width << 15;
    int32_t left = 0, right = 0;
    for (int32_t k = 0; k < f.count; k++)
    {
        // On the left and right planes the depth is at least the lateral distance; 0 only at the eye itself.
        int64_t depth = f.y[k] > 0 ? f.y[k] : 1;
        // Projection to 16.16 screen positions. half is half the window width in that format, so a
        // width of 320 gives 160.0.
        int64_t x = f.x[k] * half / depth + half;
        int64_t y = f.z[k] * half / depth + ((int64_t)v.horizon << 16);
        sx[k] = (int32_t)std::clamp<int64_t>(x, 0, (int64_t)vw.width << 16);
        sy[k] = (int32_t)std::clamp<int64_t>(y, 0, (int64_t)vw.height << 16);
        if (sx[k] < sx[left])
            left = k;
        if (sx[k] > sx[right])
            right = k;
    }
    // Vertices from left to right form the top edge, and those from right back to left the bottom.
    // The second loop passes its ends in reverse because fillEdge needs the left one first.
    for (int32_t k = left; k != right; k = (k + 1) % f.count)
    {
        int32_t n = (k + 1) % f.count;
        fillEdge(columnTop, sx[k], sy[k], sx[n], sy[n]);
    }
    for (int32_t k = right; k != left; k = (k + 1) % f.count)
    {
        int32_t n = (k + 1) % f.count;
        fillEdge(columnBottom, sx[n], sy[n], sx[k], sy[k]);
    }
    int32_t lx = ceil16(sx[left]);
    // Column rx is not scanned; bounding it by the window width rather than the target's last column lets a
    // sprite reach the window's last column, and keeps the bounds read below inside the window.
    int32_t rx = std::min(ceil16(sx[right]), vw.width);
    if (lx >= rx)
        return;
    for (int32_t x = lx; x <= std::min(rx, vw.width - 1); x++)
    {
        // A top of 1 over a bottom of 0 marks the column as empty, and columnBounds is not read
        // past the target's width.
        if (x + vw.x1 >= frameTarget.width)
        {
            columnTop[x] = 1;
            columnBottom[x] = 0;
            continue;
        }
        int32_t up = columnBounds.startUpper[x + vw.x1] - vw.y1, low = columnBounds.startLower[x + vw.x1] - vw.y1;
        // Rows stay inside the window, so the row start table is never indexed past its end.
        columnTop[x] = (int16_t)std::clamp<int32_t>(std::max<int32_t>(columnTop[x], up), 0, vw.height);
        columnBottom[x] = (int16_t)std::clamp<int32_t>(std::min<int32_t>(columnBottom[x], low), 0, vw.height);
    }
    if (!clipFloorSpriteByRecords(s, renderSpriteDepth[i].depth, lx, rx))
        return;

    surfaceDraw.orientation = cstat;
    // The span loops blend through their own copy of the table the drawer selected.
    if (cstat & 0x2)
        renderSelectBlendTable(paletteDrawState.blendNumber, paletteDrawState.blendReversed);
    surfaceDraw.tile = (int16_t)(tile >= 30720 ? 0 : tile);
    if (!renderTileLoad(surfaceDraw.tile))
        return;
    renderTileMarkDrawn(surfaceDraw.tile);
    uint8_t size = renderTileSizeClass(surfaceDraw.tile);
    m.texture = renderTilePixels(surfaceDraw.tile);
    m.width = renderTileWidth(surfaceDraw.tile);
    m.height = renderTileHeight(surfaceDraw.tile);
    // The size class packs two exponents, the width's in the low 4 bits and the height's in the
    // high 4. A value of 0x76 gives 6 and 7, for 64 by 128.
    m.xBits = size & 15;
    m.yBits = size >> 4;
    surfaceDraw.xPanning = originX;
    surfaceDraw.yPanning = originY;
    surfaceDraw.zStart = originZ;
    surfaceDraw.visibility = (int32_t)(((int64_t)vw.projectionRange * v.planeVisibility) >> 16);
    uint8_t sectorVisibility = sectorArray[s.sectnum].visibility;
    // The factor is in sixteenths and wraps at 256: a sector value of 16 gives 32 / 16 and doubles
    // the visibility, while 240 wraps to 0.
    if (sectorVisibility)
        surfaceDraw.visibility = (int32_t)(((int64_t)surfaceDraw.visibility * ((sectorVisibility + 16) & 255)) >> 4);

    // Rows y1 + 1 .. y2 - 1 are the open ones, and planeRowStartColumn holds the column where each
    // began. Equal values mean that nothing is open yet.
    int32_t y1 = columnTop[lx], y2 = y1;
    auto endRows = [](int32_t from, int32_t to, int32_t column)
    {
        for (int32_t y = from; y <= to; y++)
            renderFloorSpriteSpan(column, y);
    };
    for (int32_t x = lx; x < rx; x++)
    {
        // Compares this column's rows with the open ones. If column 10 has rows 5 .. 8 and column
        // 11 rows 6 .. 9, row 5 is drawn up to column 10 and row 9 starts at column 11.
        int32_t t = columnTop[x] - 1, b = columnBottom[x];
        if (t < b - 1)
        {
            if (t >= y2)
                endRows(y1 + 1, y2 - 1, x - 1);
            else if (t > y1)
                endRows(y1 + 1, t, x - 1);
            else
                for (int32_t y = y1; y > t; y--)
                    planeRowStartColumn[y] = x;
            y1 = t;
            while (y2 > b)
                renderFloorSpriteSpan(x - 1, --y2);
            while (y2 < b)
                planeRowStartColumn[y2++] = x;
        }
        else
        {
            endRows(y1 + 1, y2 - 1, x - 1);
            // Nothing stays open, so the rows just ended are not drawn a second time after the loop.
            if (x == rx - 1)
            {
                y1 = y2 = 0;
                break;
            }
            // An empty column has closed the open rows, so the scan starts afresh from the next
            // column's top, just as before the loop.
            y1 = y2 = columnTop[x + 1];
        }
    }
    endRows(y1 + 1, y2 - 1, rx - 1);
    Net_KeepAlive();
}

} // namespace

// A voxel without model data is drawn as a face sprite of its tile.
void faceSpriteFallback(Sprite &s, int32_t i, int32_t cstat)
{
    // The checks are repeated here because renderDrawSprite skips its tile size test for voxels.
    // The cast to uint16_t turns a negative number into one of 32768 or more.
    int32_t tile = s.picnum;
    if ((uint16_t)tile >= MAX_TILES || renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0 ||
        !renderTileLoad(tile))
        return;
    drawFaceSprite(s, i, tile, cstat, tileAnims[tile].xOffset + s.xoffset, tileAnims[tile].yOffset + s.yoffset);
}

// Turns a per-sprite alpha into translucency bits and a blend number. A result other than 0 tells
// the caller to skip the sprite, as for an alpha of 1 or more. A sprite that already has 0x2 keeps
// its own setting, and the negated comparison also lets a NaN through unchanged.
int32_t renderSpriteAlphaCstat(uint16_t *cstat, uint8_t *blend, float alpha)
{
    if ((*cstat & 0x2) || !(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 1;
    if (renderAlphaTableCount() > 0)
    {
        int32_t flags = *cstat, b = *blend;
        int32_t r = renderAlphaToBlend(&flags, &b, 0x2, alpha, 0x200);
        *cstat = (uint16_t)flags;
        *blend = (uint8_t)b;
        return r;
    }
    // Without alpha tables there are just three levels: below a third the sprite stays opaque, 0.5
    // sets 0x2 alone, and 0.8 sets 0x2 with 0x200.
    if (alpha >= 0.33333334f)
    {
        *cstat |= 0x2;
        if (alpha >= 0.6666667f)
            *cstat |= 0x200;
        else
            *cstat &= (uint16_t)~0x200;
    }
    return 0;
}

// Fills surfaceDraw for the column loops and returns the sprite's top and bottom z. The vertical
// scale is chosen so that the full sprite height spans 2^32 texture units, whatever the tile's
// height.
void renderSetupSpriteColumns(int32_t z, uint8_t ysize, int16_t owner, uint8_t sectorVisibility, int32_t tileHeight,
                              int32_t yoffset, int32_t tile, int32_t cstat, int32_t *topZ, int32_t *bottomZ)
{
    int32_t bottom = z - ((ysize * yoffset) << 2);
    // Centres the sprite on z. At tile height 64 and size 64 it is 16384 tall, so with z and
    // yoffset at 0 it runs from -8192 to 8192.
    if (cstat & 0x80)
    {
        bottom += tileHeight * ysize * 2;
        if (tileHeight & 1)
            bottom += ysize * 2;
    }
    int32_t top = bottom - tileHeight * ysize * 4;
    surfaceDraw.orientation = 0;
    if (tile < 0 || tile >= MAX_TILES)
        tile = 0;
    surfaceDraw.tile = (int16_t)tile;
    uint8_t pan = owner >= 0 && owner < MAX_SPRITES ? spriteExtArray[owner].xPanning : 0;
    // The pan is a negated fraction of the width in 256ths: a pan of 64 on a 128-texel tile gives
    // 192 * 128 >> 8 = 96.
    surfaceDraw.xPanning = (((-(int32_t)pan) & 255) * renderTileWidth(tile)) >> 8;
    surfaceDraw.yPanning = 0;
    surfaceDraw.visibility = renderView.visibility;
    if (sectorVisibility)
        surfaceDraw.visibility = (renderView.visibility * ((sectorVisibility + 16) & 255)) >> 4;
    int32_t n = renderTileSizeClass(tile) >> 4;
    int32_t ys = ysize ? ysize : 1;
    // For a power-of-two height the top n bits of the 32-bit position are the texture row. Height
    // 64 at size 64 gives shift 26 and yScale 1024, and 16384 * 1024 * 256 is exactly 2^32.
    if (tileHeight == (1 << n) && tileHeight < 512)
    {
        surfaceDraw.shift = (int16_t)(32 - n);
        surfaceDraw.yScale = (int32_t)renderDivide((int64_t)512 << (13 - n), ys);
    }
    else
    {
        // Other heights cannot be selected by a shift, so the height itself is passed on. Height
        // 100 at size 64 gives an area of 6400 and a yScale of 655.
        drawLoop.columnHeight = (uint32_t)tileHeight;
        int32_t area = ys * tileHeight;
        surfaceDraw.yScale = area > 0 ? (1 << 22) / area : 0;
        surfaceDraw.shift = 0;
    }
    surfaceDraw.zStart = ((int64_t)renderView.z - top) * surfaceDraw.yScale * 256;
    if (cstat & 0x8)
    {
        // A vertical flip runs the texture upwards, so the start has to be measured again from the
        // bottom edge with the negated scale.
        surfaceDraw.yScale = -surfaceDraw.yScale;
        surfaceDraw.zStart = ((int64_t)renderView.z - bottom) * surfaceDraw.yScale * 256;
    }
    *topZ = top;
    *bottomZ = bottom;
}

// Validates the sprite, applies animation and alpha, decides between voxel and tile, selects
// palette and blend table, and then calls the drawer for its orientation. picnum and cstat are
// changed in the ordered sprite itself, so the drawers see the updated values.
void renderDrawSprite(int32_t i)
{
    Sprite *copy = renderSpriteOrder ? renderSpriteOrder[i] : nullptr;
    if (!copy)
        return;
#if THORNVEL_GL
    if (renderMode == 3)
    {
        if (glRenderer.glpoly_renderSprite)
            glRenderer.glpoly_renderSprite(i);
        return;
    }
    if (renderMode != 0)
        return;
#endif
    Sprite &s = *copy;
    if (s.sectnum < 0 || s.sectnum >= MAX_SECTORS || s.owner < 0 || (uint16_t)s.picnum >= MAX_TILES)
        return;
    int32_t tile = s.picnum;
    int32_t cstat = s.cstat;
    // With both 0x30 bits set, picnum is a voxel number and not a tile, so tile animation must not
    // touch it. A frame outside the tile range leaves the base tile in place.
    if ((cstat & 0x30) != 0x30 && renderTileAnimType(tile))
    {
        int32_t animated = tile + tileAnimFrameOffset(tile, s.owner + 32768);
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
        s.picnum = (int16_t)tile;
    }
    const SpriteExt &ext = spriteExtArray[s.owner < MAX_SPRITES ? s.owner : 0];
    uint16_t newCstat = s.cstat;
    uint8_t blend = s.blend;
    if (renderSpriteAlphaCstat(&newCstat, &blend, ext.alpha))
        return;
    s.cstat = newCstat;
    cstat = newCstat;
    int32_t voxel = -1;
    if ((cstat & 0x30) == 0x30)
        voxel = tile;
    else if ((cstat & 0x30) != 0x20 && r_voxels && tileVoxelIndex[tile] != -1 && !(ext.flags & 0x01))
    {
        voxel = tileVoxelIndex[tile];
        cstat |= 0x30;
    }
    if (voxel < 0 && (renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0))
        return;
    // A zero size shows nothing, and drawWallSprite divides by a product that contains ysize.
    if (s.xsize == 0 || s.ysize == 0)
        return;
    surfaceDraw.pal = renderShadeTable(s.palnum) ? s.palnum : 0;
    surfaceDraw.shade = s.shade;
    // The table must be selected before the drawer runs, as the floor path later copies that
    // choice from paletteDrawState.
    if (cstat & 0x2)
        renderSelectBlendTable(blend, cstat & 0x200);
    int32_t xoff = tileAnims[tile].xOffset + s.xoffset;
    int32_t yoff = tileAnims[tile].yOffset + s.yoffset;
    switch (cstat & 0x30)
    {
    case 0:
        if (!renderTileLoad(tile))
            return;
        drawFaceSprite(s, i, tile, cstat, xoff, yoff);
        break;
    case 0x10:
        if (!renderTileLoad(tile))
            return;
        drawWallSprite(s, tile, cstat, xoff, yoff);
        break;
    case 0x30:
        renderDrawVoxelSprite(s, i, voxel, cstat);
        break;
    default:
        // No tile is loaded here because drawFloorSprite does so itself, once clipping has left
        // something to draw.
        drawFloorSprite(s, i, tile, cstat, xoff, yoff);
        break;
    }
}
