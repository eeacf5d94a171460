// Voxel sprites: clip bounds, detail level by distance, and the slab columns of the eight drawing passes.
#include "voxels.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "tiles.h"
#include "frame.h"
#include "maskedpass.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "sprites.h"
#include "tables.h"
#include "util.h"
#include "wrap32.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// First and end row still open in each view column. Kept between calls and only ever grown.
std::vector<int32_t> voxelTop, voxelBottom;

// Takes 64 bits so that callers can pass an unreduced product or shift and narrow it here.
inline int32_t clampInt(int64_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : (int32_t)v;
}

// The index counts 32-bit values, not bytes. Copying with memcpy allows p to be unaligned.
inline int32_t readInt(const uint8_t *p, int32_t index)
{
    int32_t v;
    memcpy(&v, p + 4 * index, 4);
    return v;
}

// A view into one detail level of a voxel model. It owns nothing, so the model data must outlive
// it. The pivot values px, py and pz carry 8 fraction bits.
struct Level
{
    const uint8_t *data;
    int32_t nx, ny, nz, px, py, pz;
    const uint8_t *xoffsets;  // nx + 1 int32
    const uint8_t *xyoffsets; // nx x (ny + 1) int16
};

Level readLevel(const uint8_t *data)
{
    Level l;
    l.data = data;
    l.nx = readInt(data, 0);
    l.ny = readInt(data, 1);
    l.nz = readInt(data, 2);
    l.px = readInt(data, 3);
    l.py = readInt(data, 4);
    l.pz = readInt(data, 5);
    // Six 32-bit values come first, then the two offset tables: with nx = 16 the second starts at
    // byte 24 + 4 * 17 = 92.
    l.xoffsets = data + 24;
    l.xyoffsets = l.xoffsets + 4 * (l.nx + 1);
    return l;
}

// The slab list of grid column (x, y): [*begin, *end).
void slabs(const Level &l, int32_t x, int32_t y, const uint8_t **begin, const uint8_t **end)
{
    // Both offsets add up from the start of xoffsets, not from the start of the data. Each x has
    // ny + 1 entries, so the entry after y exists even for the last row and marks the end. With ny
    // = 8, column (2, 3) uses entries 21 and 22.
    int32_t xo = readInt(l.xoffsets, x);
    int16_t a, b;
    memcpy(&a, l.xyoffsets + 2 * (x * (l.ny + 1) + y), 2);
    memcpy(&b, l.xyoffsets + 2 * (x * (l.ny + 1) + y + 1), 2);
    *begin = l.xoffsets + xo + a;
    *end = l.xoffsets + xo + b;
}

} // namespace

// Narrows the open rows by the clip records, picks shade and detail level, then projects the grid
// column by column from the far edges towards the viewer's cell. It changes s: the offsets are
// folded into its position, and the fallback overwrites its sizes.
void renderDrawVoxelSprite(Sprite &s, int32_t i, int32_t voxel, int32_t cstat)
{
    const RenderView &view = renderView;
    const ViewWindow &vw = viewWindow;
    if (voxel < 0 || voxel >= MAX_VOXELS)
        return;
    const Sprite &source = spriteArray[s.owner < MAX_SPRITES ? s.owner : 0];
    // Sprites with alignment 0x10 are drawn a quarter wider: 64 becomes 80.
    int32_t xsize = (source.cstat & 0x30) == 0x10 ? (s.xsize * 5) >> 2 : s.xsize;
    int32_t width = frameTarget.width;
    if ((int32_t)voxelTop.size() < width)
    {
        voxelTop.resize(width);
        voxelBottom.resize(width);
    }
    int32_t *top = voxelTop.data(), *bottom = voxelBottom.data();
    for (int32_t x = 0; x < width; x++)
    {
        // The column bounds count from the frame's edge, while all rows below count from the top
        // of the view window.
        top[x] = columnBounds.startUpper[x + vw.x1] - vw.y1;
        bottom[x] = columnBounds.startLower[x + vw.x1] - vw.y1;
    }
    int32_t d = renderSpriteDepth[i].depth;
    for (int32_t r = renderSpriteClipCount - 1; r >= 0; r--)
    {
        const SpriteClipRecord &rec = renderSpriteClipList[r];
        int32_t j = rec.segment;
        int32_t jx1 = wallSegments.x1[j], jx2 = wallSegments.x2[j];
        int32_t d1 = wallSegments.depth1[j], d2 = wallSegments.depth2[j];
        // A wall that misses the window, or whose two ends are both at least as deep as the
        // sprite, cannot hide it.
        if (jx1 > width - 1 || jx2 < 0 || (d1 >= d && d2 >= d))
            continue;
        const Wall &w1 = wallArray[wallSegments.wall[j]];
        const Wall &w2 = wallArray[w1.nextpoint];
        // Decides walls with one end nearer and one farther than the sprite by the side of the
        // wall line it stands on; a negative value clips. For a wall from (0, 0) to (100, 0) and a
        // sprite at (50, -10) it is -1000. The 128-bit type keeps the products from overflowing.
        __int128 cross = (__int128)((int64_t)w2.x - w1.x) * ((int64_t)s.y - w1.y) -
                         (__int128)((int64_t)s.x - w1.x) * ((int64_t)w2.y - w1.y);
        if (!(cross < 0 || (d1 < d && d2 < d)))
            continue;
        int32_t a = jx1 > 0 ? jx1 : 0, b = jx2 < width - 1 ? jx2 : width - 1;
        // Shifted by the segment's first column so that values can be indexed by screen column.
        // With jx1 = -3, column 0 reads the record's fourth value.
        const int16_t *values = renderSpriteClipValues + rec.start - jx1;
        if (rec.kind == 1)
        {
            for (int32_t x = a; x <= b; x++)
                if (values[x] > top[x])
                    top[x] = values[x];
        }
        else if (rec.kind == 2)
        {
            for (int32_t x = a; x <= b; x++)
                if (values[x] < bottom[x])
                    bottom[x] = values[x];
        }
        else if (rec.kind == 0)
        {
            // A wall of this kind closes its columns completely, so one that spans the window
            // leaves nothing to draw.
            if (jx1 <= 0 && jx2 >= width - 1)
                return;
            for (int32_t x = a; x <= b; x++)
                bottom[x] = 0;
        }
    }
    // One open column is enough to go on; this spares the projection work for a fully hidden
    // model.
    bool open = false;
    for (int32_t x = 0; x < width && !open; x++)
        open = top[x] < bottom[x];
    if (!open)
        return;
    // Without data for level 0 the sprite is drawn as a face sprite, with fixed size and shade and
    // the alignment bits removed.
    if (!voxelMipData[voxel][0])
    {
        surfaceDraw.shade = 32;
        s.xsize = 255;
        s.ysize = 255;
        faceSpriteFallback(s, i, cstat & ~0x30);
        return;
    }
    // The distance reciprocals exist only once the view pass has built them for voxels (a model in slot 0 or
    // stacked sectors); a model without data needs none of them.
    if (!renderDistanceRecip)
        return;

    int32_t yoffset = s.yoffset;
    if ((cstat & 0x8) && (s.cstat & 0x30))
        yoffset = -yoffset;
    // z grows downwards, so a positive offset raises the model: size 64 and offset 10 move it up
    // by 2560. The unsigned arithmetic lets an overflow wrap.
    s.z = (int32_t)((uint32_t)s.z - (uint32_t)(s.ysize * yoffset * 4));
    if ((source.cstat & 0x30) == 0x10)
    {
        // The horizontal offset slides the sprite along the line given by its angle and changes
        // sign when the sprite is mirrored.
        int32_t xoffset = (cstat & 0x4) ? -s.xoffset : s.xoffset;
        s.x = (int32_t)((uint32_t)s.x - (uint32_t)(((int64_t)s.xsize * SineTable[s.ang & 2047] * xoffset) >> 16));
        s.y = (int32_t)((uint32_t)s.y -
                        (uint32_t)(((int64_t)xoffset * s.xsize * SineTable[(s.ang + 1536) & 2047]) >> 16));
    }

    const Sector &sec = sectorArray[s.sectnum];
    int32_t vis = view.visibility;
    // A sector value of 0 leaves the view's visibility alone, 16 doubles it (32 / 16), and 240
    // wraps to 0, which removes the darkening by distance.
    if (sec.visibility)
        vis = (view.visibility * ((sec.visibility + 16) & 255)) >> 4;
    // Depth along the viewing direction, not the straight-line distance; its sign is dropped.
    int64_t dist = llabs((((int64_t)s.x - view.x) * view.cosAngle + ((int64_t)s.y - view.y) * view.sinAngle) >> 6);
    int32_t shade = clampInt(((dist * vis) >> 21 >> 8) + s.shade, 0, renderShadeCount() - 1);
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!table)
        return;
    setupColumnBlock(frameTarget.bytesPerLine, table + 256 * shade);

#if THORNVEL_GL
    // The limit scales with the smaller sprite size, so small models change to coarser levels
    // sooner. At size 64 it equals the limit of the other branch.
    int64_t threshold = ((int64_t)1310720 * (xsize < s.ysize ? xsize : s.ysize)) >> 6;
#else
    int64_t threshold = 1310720;
#endif
    int32_t chosen = 4;
    // Each level reaches twice as far as the one before. A distance of 3000000 is beyond 1310720
    // and 2621440 but below 5242880, so level 2 is chosen; beyond all five limits it stays 4.
    for (int32_t k = 0; k <= 4; k++)
        if (dist < (threshold << k))
        {
            chosen = k;
            break;
        }
    // When the chosen level has no data, or r_novoxmips is set, level 0 is drawn and m carries the
    // distance step instead. It halves the view vectors m times, which keeps far columns under the
    // depth limit. Widths are unaffected because lateral and depth shrink together, and the shift
    // by 12 + m corrects the heights.
    int32_t level, m;
    if (r_novoxmips)
        level = 0, m = chosen;
    else if (voxelMipData[voxel][chosen])
        level = chosen, m = 0;
    else
        level = 0, m = chosen;
    if (!voxelMipData[voxel][level])
        return;
    Level lv = readLevel(voxelMipData[voxel][level]);
    if (lv.nx <= 0 || lv.ny <= 0 || lv.nz <= 0)
        return;

    // 65536 means unscaled, and both branches agree there. The shift by level makes up for the
    // larger voxels of coarser levels.
    int32_t scale = voxelScale[voxel];
    int64_t xs, ys;
    if (scale == 65536)
    {
        xs = (int64_t)xsize << (level + 8);
        ys = (int64_t)s.ysize << (level + 8);
    }
    else
    {
        xs = (((int64_t)xsize << level) * scale) >> 8;
        ys = (((int64_t)s.ysize << level) * scale) >> 8;
    }
    // ys is a divisor further down, and a zero xs would give a voxel no width.
    if (ys == 0 || xs == 0)
        return;
    int64_t divisor = (int64_t)vw.width * 256;
    int32_t a = (int32_t)(((((xs * vw.xyAspect) >> 16) * vw.widthScale)) / divisor);
    int32_t b = (int32_t)((ys * (((int64_t)vw.projectionRangeRecip * vw.widthScale) >> 16)) / divisor);
    if (a == 0)
        return;
    // Reciprocal of the voxel width, used to turn world distances into grid distances; the test
    // above rules out a division by zero.
    int32_t r = (int32_t)((1u << 30) / (uint32_t)a);

    int32_t A = s.ang + spriteExtArray[s.owner < MAX_SPRITES ? s.owner : 0].angleOffset + 1536;
    int32_t cA = SineTable[(A + 512) & 2047], sA = SineTable[A & 2047];
    bool mirrored = (cstat & 0x4) != 0, upsideDown = (cstat & 0x8) != 0;
    int32_t nx = lv.nx, ny = lv.ny, nz = lv.nz, px = lv.px, py = lv.py;
    // The pivot is mirrored with the grid: with nx = 10, a pivot of 3 voxels (768) becomes 7
    // (1792).
    if (mirrored)
        px = (nx << 8) - px;
    bool aligned = (s.cstat & 0x30) == 0x30;
    // Distance from the model's top down to the sprite's z, with 1 << 15 per voxel. For nz = 20
    // and pz = 2560 it is 20 voxels, so z marks the bottom; with bit 0x80 it is 10, and z marks
    // the middle.
    int32_t ref = (nz << 14) + (lv.pz << 7);
    if (cstat & 0x80)
        ref = aligned ? nz << 14 : lv.pz << 7;
    // Rejects extreme height differences. It also bounds the quotient in eye: a gap under 1024 *
    // |ys|, shifted by 21 and divided by ys, stays below 2^31.
    if ((llabs((int64_t)view.z - s.z) >> 10) >= llabs(ys))
        return;

    int32_t cv = (view.cosAngle << 2) >> m, sv = (view.sinAngle << 2) >> m;
    int64_t V = vw.projectionRangeRecip;
    // The viewer's position in grid cells. It may lie outside the grid, so the passes use the
    // clamped cell while the face tests compare with the real one.
    int64_t ex = (((int64_t)view.x - s.x) * r) >> 16, ey = (((int64_t)view.y - s.y) * r) >> 16;
    int32_t bx = (int32_t)((px + ((cA * ex + sA * ey) >> 10)) >> 8);
    int32_t by = (int32_t)((py + ((cA * ey - sA * ex) >> 10)) >> 8);
    int32_t cbx = clampInt(bx, 0, nx - 1), cby = clampInt(by, 0, ny - 1);
    int32_t ux = (int32_t)(((int64_t)cA * a) >> 14), uy = (int32_t)(((int64_t)sA * a) >> 14);
    int64_t x0 = ((int64_t)s.x - view.x) - (((int64_t)px * ux - (int64_t)py * uy) >> 18);
    int64_t y0 = ((int64_t)s.y - view.y) - (((int64_t)py * ux + (int64_t)px * uy) >> 18);
    // One step in x adds gx to lateral and gy to depth; one step in y adds gy to lateral and takes
    // gx from depth. L0 and D0 are the same two values for the grid's origin.
    int32_t gx = (int32_t)(((int64_t)uy * cv - (int64_t)ux * sv) >> 10);
    int32_t gy = (int32_t)(((int64_t)ux * cv + (int64_t)uy * sv) >> 10);
    int64_t L0 = y0 * cv - x0 * sv, D0 = x0 * cv + y0 * sv;
    int32_t pad = (abs(gx) + abs(gy)) >> 1;

    // The viewer's height below the model's top, in the same units as ref, so a slab edge minus
    // eye is positive when it lies below the viewer.
    int64_t eye = ((((int64_t)view.z - s.z) << 21) / ys) + ref;
    int64_t modelTop = s.z + ((-(int64_t)ref * ys) >> 21);
    int64_t modelBottom = s.z + (((((int64_t)nz << 15) - ref) * ys) >> 21);
    // The model is cut at the ceiling and floor only where the low two flag bits are clear.
    if (!(sec.ceilingflags & 3) && modelTop < sec.ceilingz)
        modelTop = sec.ceilingz;
    if (!(sec.floorflags & 3) && modelBottom > sec.floorz)
        modelBottom = sec.floorz;
    int64_t topLimit = ((modelTop - view.z) << 21) / ys, bottomLimit = ((modelBottom - view.z) << 21) / ys;
    int32_t horizon = view.horizon;
    // The face bits describe the model as stored, so top and bottom trade places when it is drawn
    // upside down.
    int32_t T = upsideDown ? 32 : 16, B = upsideDown ? 16 : 32;

    // Ranges are inclusive and run from the grid's edge to the viewer's cell: first the four
    // quadrants, then the row, then the column through that cell. Nearer columns thus overwrite
    // farther ones. The loops stop only on equality, so an empty range has to be skipped or it
    // would run past the end.
    struct Pass
    {
        int32_t xFrom, xTo, yFrom, yTo;
        bool skip;
    } passes[8] = {
        {0, cbx - 1, 0, cby - 1, cbx <= 0 || cby <= 0},
        {nx - 1, cbx + 1, 0, cby - 1, nx - 1 <= cbx || cby <= 0},
        {0, cbx - 1, ny - 1, cby + 1, cbx <= 0 || ny - 1 <= cby},
        {nx - 1, cbx + 1, ny - 1, cby + 1, nx - 1 <= cbx || ny - 1 <= cby},
        {0, cbx, cby, cby, cbx < 0},
        {nx - 1, cbx, cby, cby, nx - 1 < cbx},
        {cbx, cbx, 0, cby, cby < 0},
        {cbx, cbx, ny - 1, cby, ny - 1 < cby},
    };
    // Left and right edge corners by (xf vs bx, yf vs by): <, =, >.
    static const int8_t corners[3][3][4] = {
        {{0, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}},
        {{0, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}},
    };
    for (const Pass &p : passes)
    {
        if (p.skip)
            continue;
        int32_t xf = p.xFrom, yf = p.yFrom;
        // Selects the side faces turned towards the viewer, which are the same for a whole pass:
        // bit 1 or 2 for x, 4 or 8 for y.
        int32_t mask = (bx > xf ? 2 : 1) + (by > yf ? 8 : 4);
        // A mirrored model is read with x reversed, so the two x bits swap: mask 6 becomes 5.
        if (mirrored)
            mask = (mask & 12) | ((mask & 1) << 1) | ((mask & 2) >> 1);
        const int8_t *c = corners[xf < bx ? 0 : xf == bx ? 1 : 2][yf < by ? 0 : yf == by ? 1 : 2];
        // Lateral and depth offsets of the cell corners that form its left and right outline from
        // this direction.
        int64_t ll = (int64_t)c[0] * gx + (int64_t)c[1] * gy, dl = (int64_t)c[0] * gy - (int64_t)c[1] * gx;
        int64_t lr = (int64_t)c[2] * gx + (int64_t)c[3] * gy, dr = (int64_t)c[2] * gy - (int64_t)c[3] * gx;
        int32_t xstep = p.xTo >= p.xFrom ? 1 : -1, ystep = p.yTo >= p.yFrom ? 1 : -1;
        for (int32_t x = p.xFrom;; x += xstep)
        {
            int32_t base = add32(low32(L0 + (int64_t)yf * gy), mul32(x, gx));
            int64_t lateral = (((int64_t)base * V) >> 16) + ((ll * V) >> 16);
            int64_t depth = D0 - (int64_t)yf * gx + (int64_t)x * gy;
            for (int32_t y = p.yFrom;; y += ystep)
            {
                const uint8_t *slab, *end;
                slabs(lv, mirrored ? nx - 1 - x : x, y, &slab, &end);
                // Skips columns too near, too deep for the reciprocal table, or without slabs.
                if (depth > renderNearLimit && depth <= 2146435071 && slab < end)
                {
                    // Depth in steps of 1 << 14 is the table index; the clamp keeps a corner that
                    // lies nearer or deeper than the column inside the table.
                    int32_t i1 = clampInt((depth + dl) >> 14, 1, 131071), i2 = clampInt((depth + dr) >> 14, 1, 131071);
                    int32_t sx1 =
                        vw.halfWidth + (int32_t)(((int64_t)(int32_t)(lateral >> 3) * renderDistanceRecip[i1]) >> 32);
                    if (sx1 < 0)
                        sx1 = 0;
                    int64_t right = lateral + (((lr - ll) * V) >> 16);
                    int32_t sx2 =
                        vw.halfWidth + (int32_t)(((int64_t)(int32_t)(right >> 3) * renderDistanceRecip[i2]) >> 32);
                    if (sx2 > vw.width)
                        sx2 = vw.width;
                    if (sx2 > sx1 && sx1 < width)
                    {
                        int32_t w = sx2 - sx1;
                        // Row scales for the near and far edge of the cell. A slab's horizontal
                        // face shows between them, and the difference gives it height on screen.
                        int64_t nearScale =
                            ((int64_t)b * renderDistanceRecip[clampInt((depth - pad) >> 14, 1, 131071)]) >> (12 + m);
                        int64_t farScale =
                            ((int64_t)b * renderDistanceRecip[clampInt((depth + pad) >> 14, 1, 131071)]) >> (12 + m);
                        int64_t limTop = 0, limBottom = INT32_MAX;
                        if (!aligned)
                        {
                            // Each limit uses the scale that places it farther out, so rounding to
                            // the cell does not cut the model short.
                            limTop = horizon + ((topLimit * (topLimit < 0 ? nearScale : farScale)) >> 32);
                            limBottom = horizon + ((bottomLimit * (bottomLimit >= 0 ? nearScale : farScale)) >> 32);
                        }
                        // The bounds of the leftmost column stand for the whole block. The test
                        // that sx1 is below width keeps this lookup inside the arrays.
                        int64_t upper = top[sx1] > limTop ? top[sx1] : limTop;
                        int64_t lower = bottom[sx1] < limBottom ? bottom[sx1] : limBottom;
                        while (slab + 3 <= end)
                        {
                            // A slab is a start height, a length, face bits and then one colour
                            // per voxel. The pointer moves on before any of the continue
                            // statements, otherwise a rejected slab would repeat forever.
                            int32_t t = slab[0], n = slab[1], f = slab[2];
                            const uint8_t *colours = slab + 3;
                            slab += 3 + n;
                            // Counts the start from the other end: with nz = 20, a slab at 2 of
                            // length 5 moves to 13.
                            if (upsideDown)
                                t = nz - t - n;
                            int32_t zt = low32((t << 15) - eye), zb = add32(zt, n << 15);
                            int64_t topRow, bottomRow;
                            // A slab below the eye can show its top, one above it its bottom, and
                            // one across eye level only its sides. The mask is widened to match,
                            // and slabs with no visible face are dropped.
                            if (zt >= 0)
                            {
                                if (!(f & (mask + T)))
                                    continue;
                                topRow = horizon + ((zt * farScale) >> 32);
                                bottomRow = horizon + ((zb * nearScale) >> 32);
                            }
                            else if (zb >= 0)
                            {
                                if (!(f & mask))
                                    continue;
                                topRow = horizon + ((zt * nearScale) >> 32);
                                bottomRow = horizon + ((zb * nearScale) >> 32);
                            }
                            else
                            {
                                if (!(f & (mask + B)))
                                    continue;
                                topRow = horizon + ((zt * nearScale) >> 32);
                                bottomRow = horizon + ((zb * farScale) >> 32);
                            }
                            int32_t v = 0, step = 0;
                            // A single voxel has one colour, so v and step stay 0 and clipping
                            // only moves the first row.
                            if (n == 1)
                            {
                                if (topRow < upper)
                                    topRow = upper;
                            }
                            else
                            {
                                int64_t h = bottomRow - topRow;
                                // Colour step per row with 16 fraction bits. Up to 1023 rows a
                                // table lookup replaces the division.
                                if (h > 1023)
                                    step = (int32_t)(((int64_t)n << 16) / h);
                                else if (h > 0)
                                    step = (n * LowReciprocalTable[h]) >> 8;
                                if (upper > topRow)
                                {
                                    // Skips the colours of the clipped rows: with a step of 16384,
                                    // 10 hidden rows start the column 2.5 colours in.
                                    v = (int32_t)((upper - topRow) * step);
                                    topRow = upper;
                                }
                                if (upsideDown)
                                {
                                    // Reads the colours backwards, starting one step before the
                                    // end. For n = 8 and a step of 16384 the start is 507904,
                                    // still within the last colour.
                                    v = (n << 16) - v - step;
                                    step = -step;
                                }
                            }
                            int64_t rows = (lower < bottomRow ? lower : bottomRow) - topRow;
                            // Tested before the row is used as an index into rowOffsets, and it
                            // keeps the block inside the frame's height.
                            if (rows > 0 && topRow >= 0 && topRow + rows <= frameTarget.height)
                                drawColumnBlock(w, v, (int32_t)rows, step, colours,
                                                renderFrameOffset + frameTarget.rowOffsets[topRow] + sx1);
                        }
                    }
                }
                if (y == p.yTo)
                    break;
                // Moves to the next y by addition alone, following the same formulas that set both
                // values before the loop.
                lateral += ystep * ((int64_t)gy * V >> 16);
                depth -= ystep * (int64_t)gx;
            }
            if (x == p.xTo)
                break;
        }
    }
}
