// Sloped ceilings and floors: per-column texture and depth walks with lazily shared shade rows.
#include "slopes.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "geometry.h"
#include "hooks.h"
#include "maprecords.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "sectorquery.h"
#include "tables.h"
#include "util.h"
#include "wrap32.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Draws sloped ceilings and floors column by column, from the bottom visible row upwards.
// renderDrawSlopedPlane derives texture direction and depth for the first column plus their
// per-column steps, in fixed point or float, then divides by depth along the column to find
// texels. Shade rows are indexed by screen row plus a drifting offset, so that one index keeps
// about the same depth across columns and its shade is worked out once. The pixel walks read their
// texture and steps from the shared drawLoop, which must be filled first.
const uint8_t *slopeShadeRows[SLOPE_SHADE_ROWS];

namespace
{

// A tile smaller than its power-of-two texture window, repeated to fill it, so that no read leaves the tile.
uint8_t *slopeScratch = nullptr;
int32_t slopeScratchSize = 0;

// Shifting a 32-bit value by 32 is undefined in C++. Here it yields 0, which is the right index
// for a texture axis of zero bits.
inline uint32_t shiftRight(uint32_t value, int32_t bits)
{
    return bits >= 32 || bits < 0 ? 0 : value >> bits;
}

// Nearest integer, halves to even; values beyond int32 (or not numbers) saturate so that a plane seen
// edge-on cannot make the conversion undefined.
inline int32_t nint(float v)
{
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31, so whatever passes both tests fits in int32.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)lrintf(v);
}

struct PlaneShades
{
    const uint8_t *table;
    int32_t shade;
    int32_t visibility;
};

// m is the row's depth term, linear in the screen row, so its reciprocal grows with distance. The
// two shifts drop 32 bits in all, and the clamp keeps the returned 256-byte row inside the table.
inline const uint8_t *shadeRow(const PlaneShades &p, int32_t m)
{
    int64_t s = ((((int64_t)slopeRecip(m) * p.visibility) >> 24) >> 8) + p.shade;
    int32_t last = renderShadeCount() - 1;
    if (s < 0)
        s = 0;
    else if (s > last)
        s = last;
    return p.table + 256 * s;
}

enum class Kind
{
    Opaque,
    Masked,
    Blend,
    BlendReversed
};

// Transparency is tested on the raw texel, so a shaded result of 255 is still written. The two
// blend kinds differ only in which colour picks the table row: with 3 on screen and 5 drawn, Blend
// reads entry 773 and BlendReversed entry 1283. A null blend table falls back to plain masking.
inline void writePixel(Kind kind, uint8_t *dest, const uint8_t *shade, uint8_t texel, const uint8_t *blend)
{
    if (kind == Kind::Opaque)
    {
        *dest = shade[texel];
        return;
    }
    if (texel == 255)
        return;
    uint8_t s = shade[texel];
    if (kind == Kind::Masked || !blend)
        *dest = s;
    else if (kind == Kind::Blend)
        *dest = blend[*dest * 256 + s];
    else
        *dest = blend[s * 256 + *dest];
}

// The fixed-point walk of drawSlopeRun with texel 255 transparent or blended pixels.
void slopeRunMasked(Kind kind, uint8_t *dest, const uint8_t *const *shade, int32_t count, int32_t xbase, int32_t ybase,
                    const uint8_t *blend)
{
    // Transparent pixels are counted too. A negative count adds nothing, where the bare cast would
    // add a huge number.
    drawPixelsCovered += count > 0 ? (uint64_t)count : 0;
    int32_t accumulator = drawLoop.slopeAccumulator;
    // spanStepX holds the negated depth change of eight rows, so an eighth of it moves one row up.
    int32_t step = drawLoop.spanStepX >> 3;
    for (int32_t i = 0; i < count; i++)
    {
        // Entry 16384 stands for depth zero, with negative depths below it: an accumulator of 6400
        // reads entry 16484. The clamp keeps depths beyond the table at its ends.
        int32_t index = (accumulator >> 6) + 16384;
        if (index < 0)
            index = 0;
        else if (index > 32767)
            index = 32767;
        int32_t r = ReciprocalLookup[index];
        accumulator += step;
        // Unsigned arithmetic wraps at 2^32, which is one full texture window, so the texture
        // repeats without a separate mask.
        uint32_t u = (uint32_t)drawLoop.slopeStepX * (uint32_t)r + (uint32_t)xbase;
        uint32_t v = (uint32_t)drawLoop.slopeStepY * (uint32_t)r + (uint32_t)ybase;
        // Texels are stored column by column. The top xBits of u pick the column and the top
        // columnShift bits of v the row within it.
        uint32_t t =
            (shiftRight(u, 32 - drawLoop.xBits) << drawLoop.columnShift) + shiftRight(v, 32 - drawLoop.columnShift);
        writePixel(kind, dest, *shade, drawLoop.texture[t], blend);
        // Shade pointer and destination move up together, one table entry per screen row.
        shade--;
        dest += drawLoop.slopeDestStep;
    }
}

// First and last row, both included; y1 greater than y2 means nothing is visible in the column.
struct ColumnRows
{
    int32_t y1, y2;
};

// The plane's edge is cut by the running bounds of the column. For a ceiling with upper 10, edge
// 50 and lower 40 the rows are 10 .. 39.
inline ColumnRows visibleRows(int32_t x, int32_t floor)
{
    const int16_t *upper = columnBounds.upper, *lower = columnBounds.lower;
    if (!floor)
        return {upper[x], (ceilingBounds[x] < lower[x] ? ceilingBounds[x] : lower[x]) - 1};
    return {floorBounds[x] > upper[x] ? floorBounds[x] : upper[x], lower[x] - 1};
}

} // namespace

// Reads the reciprocal from the float's bits: the top 11 mantissa bits pick the table entry and
// the exponent is the shift. 4096 and 8192 both use entry 0, shifted by 12 and 13, so the second
// result is half the first. A negative v gives the complement of the positive result, and 0 gives
// entry 0 shifted by 1 without dividing.
int32_t slopeRecip(int32_t v)
{
    float f = (float)v;
    int32_t b;
    memcpy(&b, &f, sizeof(b));
    return (ReciprocalTable[(b >> 12) & 2047] >> (((b >> 23) - 127) & 31)) ^ (b >> 31);
}

void renderDrawSlopedPlane(int32_t x1, int32_t x2, int32_t sectorIndex, int32_t floor)
{
    if (renderStackActive || sectorIndex < 0 || sectorIndex >= sectorCount)
        return;
    const Sector &sec = sectorArray[sectorIndex];
    const RenderView &view = renderView;
    const ViewWindow &vw = viewWindow;
    uint16_t flags = floor ? sec.floorflags : sec.ceilingflags;
    int32_t planeZ = floor ? sec.floorz : sec.ceilingz;
    int32_t slope = floor ? sec.floorslope : sec.ceilingslope;

    // Height of the plane at the eye's own position. Z grows downwards, so a floor is drawn only
    // with the eye above it and a ceiling only with the eye below; an eye exactly in the plane
    // draws nothing.
    int32_t z0 = planeZ;
    if (flags & 2)
        z0 = floor ? sectorSlopedFloorZAt(&sec, view.x, view.y) : sectorSlopedCeilingZAt(&sec, view.x, view.y);
    if (floor ? !(view.z < z0) : !(view.z > z0))
        return;

    int32_t tile = floor ? sec.floorpicnum : sec.ceilingpicnum;
    if (tile < 0 || tile >= MAX_TILES)
        tile = 0;
    if (renderTileAnimType(tile))
    {
        int32_t animated = tile + renderTileAnimOffset(tile, 0);
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
    }
    surfaceDraw.orientation = flags;
    surfaceDraw.tile = (int16_t)tile;
    surfaceDraw.shade = floor ? sec.floorshade : sec.ceilingshade;
    surfaceDraw.pal = floor ? sec.floorpalnum : sec.ceilingpalnum;
    renderTileMarkDrawn(tile);
    int32_t width = renderTileWidth(tile), height = renderTileHeight(tile);
    if (width <= 0 || height <= 0)
        return;
    if (!renderTilePixels(tile) && !renderTileLoad(tile))
        return;
    uint8_t xpan = floor ? sec.floorxpan : sec.ceilingxpan, ypan = floor ? sec.floorypan : sec.ceilingypan;

    // The sector's first wall is the hinge of the slope, and also the texture's origin and
    // direction when flag 0x40 is set.
    const Wall &fw = wallArray[sec.firstwall];
    const Wall &fw2 = wallArray[fw.nextpoint];
    int32_t wX = low32((int64_t)fw2.x - fw.x), wY = low32((int64_t)fw2.y - fw.y);
    int32_t length = geomSqrt((uint32_t)wX * (uint32_t)wX + (uint32_t)wY * (uint32_t)wY);
    uint8_t sizeClass = renderTileSizeClass(tile);
    int32_t xClass = sizeClass & 15, yClass = sizeClass >> 4;
    // The shifts of the flat planes: a tile wider than the window of a shift gets 0 instead of a negative one.
    renderSetPlaneShifts();
    int32_t shiftU = renderTextureShiftX, shiftV = renderTextureShiftY;
    uint8_t sectorVis = sec.visibility;
    int32_t vis = view.visibility;
    if (sectorVis)
        vis = (vis * ((sectorVis + 16) & 255)) >> 4;

#if THORNVEL_GL
    const bool floatForm = false;
#else
    const bool floatForm = r_fpgrouscan != 0;
#endif

    // The per-column values; the float form keeps uCol, vCol, uStep, vStep and zx as floats.
    int32_t uBase, vBase, l, shinc, visibility;
    // Depth change per screen row, with 16 fraction bits.
    int64_t zd = (int64_t)vw.screenScale << 9;
    int32_t iuCol = 0, ivCol = 0, iuStep = 0, ivStep = 0, izx = 0, izStep = 0;
    float fuCol = 0, fvCol = 0, fuStep = 0, fvStep = 0, fzx = 0, fzStep = 0;
    int32_t first = x1;
    ColumnRows firstRows = visibleRows(first, floor);
    int32_t m1;

    if (!floatForm)
    {
        // Slope divided by wall length, multiplied back onto the wall vector, gives the plane's
        // tilt along each map axis. Slope 0 makes wx and wy zero, and the depth then no longer
        // varies across columns.
        int32_t r = slopeRecip(length);
        int32_t i = low32(((int64_t)slope * r) >> 21);
        int32_t wx = (int32_t)((uint32_t)wX * (uint32_t)i), wy = (int32_t)((uint32_t)wY * (uint32_t)i);
        int32_t uStep = neg32(low32(((int64_t)view.sinAngle * vw.widthRecip) >> 19));
        int32_t vStep = low32(((int64_t)view.cosAngle * vw.widthRecip) >> 19);
        uBase = (int32_t)((uint32_t)view.x << 8);
        vBase = (int32_t)(0u - ((uint32_t)view.y << 8));
        int32_t k = (int32_t)((uint32_t)(first - vw.halfWidth) * (uint32_t)vw.widthRecip);
        // uCol and vCol are the view ray's direction through the first column. The per-column
        // steps carry 8 more fraction bits, which is why later shifts on them are larger by 8, as
        // with 20 and 28.
        int32_t uCol = low32((int64_t)low32((((int64_t)view.cosAngle << 4) * vw.projectionRangeRecip) >> 16) -
                             low32(((int64_t)k * view.sinAngle) >> 27));
        int32_t vCol = low32((int64_t)low32((((int64_t)view.sinAngle << 4) * vw.projectionRangeRecip) >> 16) +
                             low32(((int64_t)k * view.cosAngle) >> 27));
        // Depth term at row 0 of the first column. It and zStep need the directions in map axes,
        // so they must be computed before the flag blocks below rotate, swap or mirror them.
        int32_t zx = low32((int64_t)low32(((int64_t)(1 - view.horizon) * zd) >> 10) -
                           low32(((int64_t)wx * vCol - (int64_t)wy * uCol) >> 17));
        int32_t zStep = neg32(low32(((int64_t)wx * vStep - (int64_t)wy * uStep) >> 25));

        // Turns base, direction and step into the wall's axes, so u runs along the first wall. The
        // v axis is stretched by s / 4096 to follow the slope's surface: slope 0 gives 1, slope
        // 4096 about 1.41.
        if (flags & 0x40)
        {
            int32_t dx = low32(((int64_t)wX * r) >> 14), dy = low32(((int64_t)wY * r) >> 14);
            int32_t s = geomSqrt((uint32_t)((int64_t)slope * slope + (1 << 24)));
            auto f = [&](int32_t &a, int32_t &b)
            {
                int32_t na = low32(((int64_t)a * dx + (int64_t)b * dy) >> 16);
                int32_t nb = low32(((int64_t)low32(((int64_t)(-b) * dx + (int64_t)a * dy) >> 16) * s) >> 12);
                a = na;
                b = nb;
            };
            f(uStep, vStep);
            f(uCol, vCol);
            int64_t ox = ((int64_t)fw.x - view.x) << 8, oy = ((int64_t)fw.y - view.y) << 8;
            uBase = low32(((-ox) * dx + (-oy) * dy) >> 16);
            vBase = low32(((int64_t)low32(((-oy) * dx + ox * dy) >> 16) * s) >> 12);
        }
        // Swaps the axes. Directions and steps change sign but the bases do not, because v is
        // later multiplied by -pd while u is multiplied by pd.
        if (flags & 0x4)
        {
            int32_t t = uStep;
            uStep = neg32(vStep);
            vStep = neg32(t);
            t = uBase;
            uBase = vBase;
            vBase = t;
            t = uCol;
            uCol = neg32(vCol);
            vCol = neg32(t);
        }
        // Mirroring needs base, direction and step negated together; missing one would shift or
        // skew the texture.
        if (flags & 0x10)
        {
            uBase = neg32(uBase);
            uCol = neg32(uCol);
            uStep = neg32(uStep);
        }
        if (flags & 0x20)
        {
            vBase = neg32(vBase);
            vCol = neg32(vCol);
            vStep = neg32(vStep);
        }
        // Plane height relative to the eye, carried along the slope from the first wall to the
        // eye's position, with 8 fraction bits. It turns ray directions into texture distances.
        int32_t pd = low32(((((int64_t)fw.x - view.x) * wy - ((int64_t)fw.y - view.y) * wx) >> 9) +
                           (((int64_t)planeZ - view.z) << 8));
        uCol = low32(((int64_t)uCol * pd) >> 20);
        uStep = low32(((int64_t)uStep * pd) >> 28);
        vCol = low32(((int64_t)vCol * -(int64_t)pd) >> 20);
        vStep = low32(((int64_t)vStep * -(int64_t)pd) >> 28);
        // The product can outgrow 64 bits before the final shift, hence the 128-bit step.
        visibility = low32(((__int128)(((int64_t)pd * vis) >> 13) * vw.screenScale) >> 16);
        l = low32(zd >> 16);
        // Drift of the shade-row index per column, in 1/32768 of a row. It matches the sideways
        // change in depth, so a flat plane has no drift at all.
        shinc = low32(((int64_t)zStep * vw.widthScale) >> 16);
        m1 = add32(add32(low32(((int64_t)firstRows.y1 * zd) >> 16), zx >> 6), abs32(l));
        iuCol = (int32_t)((uint32_t)uCol << shiftU);
        iuStep = (int32_t)((uint32_t)uStep << shiftU);
        ivCol = (int32_t)((uint32_t)vCol << shiftV);
        ivStep = (int32_t)((uint32_t)vStep << shiftV);
        izx = zx;
        izStep = zStep;
    }
    else
    {
        // The float form follows the fixed-point steps, with divisions by powers of two in place
        // of the shifts (2^21, 2^19, 2^27), so a change to one form belongs in the other. A wall
        // of zero length gives r = 0 and so no tilt.
        float r = length ? 1073741824.0f / (float)length : 0.0f;
        float i = (float)slope * r / 2097152.0f;
        float wx = (float)wX * i, wy = (float)wY * i;
        float sinA = (float)view.sinAngle, cosA = (float)view.cosAngle;
        float uStep = -(sinA * (float)vw.widthRecip / 524288.0f);
        float vStep = cosA * (float)vw.widthRecip / 524288.0f;
        uBase = (int32_t)((uint32_t)view.x << 8);
        vBase = (int32_t)(0u - ((uint32_t)view.y << 8));
        float k = (float)(first - vw.halfWidth) * (float)vw.widthRecip;
        float prr = (float)vw.projectionRangeRecip;
        float uCol = cosA * 16.0f * prr / 65536.0f - k * sinA / 134217728.0f;
        float vCol = sinA * 16.0f * prr / 65536.0f + k * cosA / 134217728.0f;
        float zdf = (float)zd;
        float zx = (float)(1 - view.horizon) * zdf / 1024.0f - (wx * vCol - wy * uCol) / 131072.0f;
        float zStep = -((wx * vStep - wy * uStep) / 33554432.0f);
        if (flags & 0x40)
        {
            float dx = (float)wX * r / 16384.0f, dy = (float)wY * r / 16384.0f;
            float s = (float)geomSqrt((uint32_t)((int64_t)slope * slope + (1 << 24)));
            auto f = [&](float &a, float &b)
            {
                float na = (a * dx + b * dy) / 65536.0f;
                float nb = ((-b * dx + a * dy) / 65536.0f) * s / 4096.0f;
                a = na;
                b = nb;
            };
            f(uStep, vStep);
            f(uCol, vCol);
            float ox = (float)((int64_t)fw.x - view.x) * 256.0f, oy = (float)((int64_t)fw.y - view.y) * 256.0f;
            // The bases stay integers in this form as well, so their rounding goes through the
            // saturating nint.
            uBase = nint((-ox * dx - oy * dy) / 65536.0f);
            vBase = nint(((-oy * dx + ox * dy) / 65536.0f) * s / 4096.0f);
        }
        if (flags & 0x4)
        {
            float t = uStep;
            uStep = -vStep;
            vStep = -t;
            int32_t ti = uBase;
            uBase = vBase;
            vBase = ti;
            t = uCol;
            uCol = -vCol;
            vCol = -t;
        }
        if (flags & 0x10)
        {
            uBase = neg32(uBase);
            uCol = -uCol;
            uStep = -uStep;
        }
        if (flags & 0x20)
        {
            vBase = neg32(vBase);
            vCol = -vCol;
            vStep = -vStep;
        }
        float pd = ((float)((int64_t)fw.x - view.x) * wy - (float)((int64_t)fw.y - view.y) * wx) / 512.0f +
                   (float)((int64_t)planeZ - view.z) * 256.0f;
        // Floats cannot be shifted, so the texture scale is multiplied in here, where the fixed
        // form shifts left.
        float su = (float)(1u << shiftU), sv = (float)(1u << shiftV);
        fuCol = uCol * pd / 1048576.0f * su;
        fuStep = uStep * pd / 268435456.0f * su;
        fvCol = vCol * -pd / 1048576.0f * sv;
        fvStep = vStep * -pd / 268435456.0f * sv;
        float product = pd * (float)vis;
        // Converting a float outside the int64 range is undefined, so large products are pinned
        // first; 9.2e18 lies just under 2^63.
        int64_t truncated = product >= 9.2e18f ? INT64_MAX : product <= -9.2e18f ? INT64_MIN : (int64_t)product;
        visibility = low32(((__int128)(truncated >> 13) * vw.screenScale) >> 16);
        l = nint(zdf / 65536.0f);
        shinc = nint(zStep * (float)vw.widthScale / 65536.0f);
        m1 = add32(nint(zdf * (float)firstRows.y1 / 65536.0f + zx / 64.0f), abs32(l));
        fzx = zx;
        fzStep = zStep;
    }
    // Puts the coordinates at the top of 32 bits, where overflow means a texture repeat. Panning
    // has 256 steps per window: 64 adds 2^30, a quarter.
    uBase = (int32_t)(((uint32_t)uBase << (shiftU + 12)) + ((uint32_t)xpan << 24));
    vBase = (int32_t)(((uint32_t)vBase << (shiftV + 12)) + ((uint32_t)ypan << 24));
    surfaceDraw.visibility = visibility;

    PlaneShades shades;
    shades.table = renderShadeTable(surfaceDraw.pal);
    // A palette without its own shade table uses that of palette 0; with neither, the plane is not
    // drawn.
    if (!shades.table)
        shades.table = renderShadeTable(0);
    if (!shades.table)
        return;
    shades.shade = surfaceDraw.shade;
    shades.visibility = visibility;

    const uint8_t *pixels = renderTilePixels(tile);
    int32_t needed = 1 << (xClass + yClass);
    if (needed > width * height)
    {
        // The buffer is kept between calls and only grows.
        if (needed > slopeScratchSize)
        {
            free(slopeScratch);
            slopeScratch = (uint8_t *)memoryAlloc((size_t)needed);
            slopeScratchSize = needed;
        }
        // Repeats the tile's bytes in storage order: 6 bytes filling a window of 8 end with bytes
        // 0 and 1 again.
        for (int32_t t = 0; t < needed; t++)
            slopeScratch[t] = pixels[t % (width * height)];
        pixels = slopeScratch;
    }
    drawLoop.texture = pixels;
    drawLoop.xBits = xClass;
    drawLoop.columnShift = yClass;
    // Columns are drawn from the bottom row up, so the step between pixels is negative.
    drawLoop.slopeDestStep = -frameTarget.bytesPerLine;
    if (!floatForm)
        drawLoop.spanStepX = neg32(low32(zd >> 13));

    // Starts the offset at the end it will drift away from: at 4 when it rises, otherwise at 16380
    // minus the window height, for example 16180 at height 200. This leaves the most room before
    // an index runs out of the table.
    int32_t o15 = shinc > 0 ? 4 * 32768 : (int32_t)((uint32_t)(16380 - vw.height) * 32768u);
    int32_t m2 = add32(m1, l);
    // Entries strictly between lo and hi are filled, none at the start. m1 is the depth for entry
    // lo and m2 for entry hi, so each pair must move together.
    int32_t lo = firstRows.y1 + (o15 >> 15), hi = lo + 1;

    Kind kind;
#if THORNVEL_GL
    // In this build flag 0x80 matters only together with 0x100; alone it leaves the plane opaque.
    kind = !(flags & 0x100) ? Kind::Opaque : (flags & 0x80) ? Kind::BlendReversed : Kind::Blend;
#else
    int32_t orient = flags & 0x180;
    kind = orient == 0       ? Kind::Opaque
           : orient == 0x80  ? Kind::Masked
           : orient == 0x100 ? Kind::Blend
                             : Kind::BlendReversed;
#endif
    // Translucent planes blend through table 0 whatever table is selected.
    const uint8_t *blend = blendTables[0];
    int32_t limit = (frameTarget.width < vw.width ? frameTarget.width : vw.width) - 1;
    if (x2 > limit)
        x2 = limit;

    for (int32_t x = x1; x <= x2; x++)
    {
        ColumnRows rows = visibleRows(x, floor);
        int32_t offset = o15 >> 15;
        int32_t iTop = rows.y1 + offset, iBottom = rows.y2 + offset;
        // A plane whose row offset drifts out of the shade-row table leaves such columns undrawn.
        if (rows.y1 <= rows.y2 && iTop >= 0 && iBottom < SLOPE_SHADE_ROWS && lo < SLOPE_SHADE_ROWS && hi >= 0)
        {
            // Extends the filled range just far enough to cover this column's rows; entries from
            // earlier columns are reused. lo only falls and hi only rises, so the tests on them
            // above keep both first writes inside the table.
            while (lo >= iTop)
            {
                slopeShadeRows[lo] = shadeRow(shades, m1);
                lo--;
                m1 = (int32_t)((uint32_t)m1 - (uint32_t)l);
            }
            while (hi <= iBottom)
            {
                slopeShadeRows[hi] = shadeRow(shades, m2);
                hi++;
                m2 = add32(m2, l);
            }
            int32_t count = rows.y2 - rows.y1 + 1;
            uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[rows.y2] + x;
            // Entry of the bottom row; the pixel walks count down from here.
            const uint8_t *const *shade = &slopeShadeRows[iBottom];
            if (!floatForm)
            {
                drawLoop.slopeStepX = iuCol >> 10;
                drawLoop.slopeStepY = ivCol >> 10;
                // Depth term at the bottom visible row, where the walk starts. The opaque run is
                // also handed its starting reciprocal, while slopeRunMasked looks up its own from
                // the accumulator.
                int32_t t0 = add32(low32(((int64_t)rows.y2 * zd) >> 16), izx >> 6);
                drawLoop.slopeAccumulator = t0;
                if (kind == Kind::Opaque)
                    drawSlopeRun(dest, slopeRecip(t0 >> 3), shade, count, uBase, vBase);
                else
                    slopeRunMasked(kind, dest, shade, count, uBase, vBase, blend);
            }
            else
            {
                float z = (float)zd * (float)rows.y2 / 65536.0f + fzx / 64.0f;
                // A zero depth yields infinity or a NaN here, which nint turns into a limit or 0.
                int32_t u = nint(fuCol * 1024.0f / z), v = nint(fvCol * 1024.0f / z);
                uint32_t u0 = (uint32_t)uBase >> 16, v0 = (uint32_t)vBase >> 16;
                float zRun = -16.0f * (float)zd / 65536.0f;
                int32_t xs = 16 - xClass, ys = 16 - yClass;
                // The exact division is done once per 16 rows, with even steps in between. A count
                // of 40 makes blocks of 16, 16 and 8, and the short one still steps by a sixteenth
                // of the full distance.
                for (int32_t remaining = count; remaining > 0; remaining -= 16)
                {
                    z += zRun;
                    int32_t un = nint(fuCol * 1024.0f / z), vn = nint(fvCol * 1024.0f / z);
                    int32_t su = (int32_t)((uint32_t)un - (uint32_t)u) >> 4;
                    int32_t sv = (int32_t)((uint32_t)vn - (uint32_t)v) >> 4;
                    int32_t k = remaining < 16 ? remaining : 16;
                    // Coordinates keep 16 bits, one texture window, so the mask makes them repeat
                    // and keeps the index within the window.
                    uint32_t U = (u0 + (uint32_t)u) & 0xFFFF, V = (v0 + (uint32_t)v) & 0xFFFF;
                    for (int32_t p = 0; p < k; p++)
                    {
                        uint8_t texel = pixels[(shiftRight(U, xs) << yClass) + shiftRight(V, ys)];
                        writePixel(kind, dest, *shade, texel, blend);
                        shade--;
                        dest += drawLoop.slopeDestStep;
                        U = (U + (uint32_t)su) & 0xFFFF;
                        V = (V + (uint32_t)sv) & 0xFFFF;
                    }
                    // Advances by what was actually stepped, not to un. If the difference is 35,
                    // su is 2 and u moves by 32; the remaining 3 enter the next block's difference
                    // instead of being lost.
                    u = (int32_t)((uint32_t)u + (uint32_t)(su * k));
                    v = (int32_t)((uint32_t)v + (uint32_t)(sv * k));
                }
            }
            if ((x & 15) == 0)
                Net_KeepAlive();
        }
        // These run for undrawn columns too, since later columns depend on the accumulated values.
        if (floatForm)
        {
            fuCol += fuStep;
            fvCol += fvStep;
            fzx += fzStep;
        }
        else
        {
            iuCol = add32(iuCol, iuStep);
            ivCol = add32(ivCol, ivStep);
            izx = add32(izx, izStep);
        }
        o15 = add32(o15, shinc);
    }
}
