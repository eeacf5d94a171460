// The inner loops: columns, column groups, walks, spans and sloped runs; the wall surface set-up.
#include "drawloops.h"

#include "divide.h"
#include "frame.h"
#include "rendertiles.h"
#include "tables.h"

#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Writes textured, shaded and blended palette pixels for columns, walks, spans and sloped runs,
// and prepares wall surfaces for them. Callers first fill the shared drawLoop state through the
// set-up functions and then call a loop, which copies what it needs into locals. Some fields serve
// several loops with different meanings: columnShift is a row shift for columns, a stride for
// walks and the y bit count for spans, so switching loop kinds needs a new set-up. Several loops
// also leave results in drawLoop for the next call. Wall set-up uses surfaceDraw, where the
// texture step must run before the column step that reads its tile, orientation and panning.
DrawLoopState drawLoop = {};
// Counts pixels walked over, see-through ones included, since the loops add to it before looking
// at texels. drawSpanPlain does not add to it.
uint64_t drawPixelsCovered = 0;
SurfaceDrawState surfaceDraw = {};

namespace
{

// Texel row of a column position: a power-of-two shift, or the high half of v * height.
inline uint32_t columnRow(uint32_t v)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so such shifts give row 0 directly. Shift
    // 0 means the height is not a power of two.
    if (drawLoop.columnShift)
        return drawLoop.columnShift >= 32 ? 0 : v >> drawLoop.columnShift;
    // The position is a 32-bit fraction of the height: with height 100, v = 0x80000000 gives row
    // 50.
    return (uint32_t)(((uint64_t)v * drawLoop.columnHeight) >> 32);
}

inline uint32_t shiftRight(uint32_t value, int32_t bits)
{
    // An axis with 0 bits asks for a shift of 32, which must give 0 here because the language
    // leaves it undefined.
    return bits >= 32 || bits < 0 ? 0 : value >> bits;
}

// The span loops' texel index from the two coordinates (logical shifts).
inline uint32_t spanTexel(uint32_t x, uint32_t y)
{
    // With 6 bits on both axes, x = 0x80000000 and y = 0x40000000 give (32 << 6) + 16 = 2064.
    return (shiftRight(x, 32 - drawLoop.xBits) << drawLoop.columnShift) + shiftRight(y, 32 - drawLoop.columnShift);
}

// The loops read their set-up into locals first: their stores go through byte pointers, which could alias the
// set-up, and would otherwise make the compiler load it again for every pixel.

// Texel row of a column position by a rule known at compile time: 0 the shift, 1 row 0 (a shift of 32 or more),
// 2 the high half of the product with the column height. rowRule picks columnRow's rule for the set-up.
template <int rule> inline uint32_t rowOf(uint32_t v, int32_t shift, uint32_t height)
{
    // Rule 0 is only defined for shifts 1 to 31; the other two rules exist for 0 and for 32 or
    // more.
    if (rule == 0)
        return v >> shift;
    if (rule == 1)
        return 0;
    return (uint32_t)(((uint64_t)v * height) >> 32);
}

inline int rowRule(int32_t shift)
{
    return shift == 0 ? 2 : shift >= 32 ? 1 : 0;
}

// Calls loop(rule, reversed) with both known at compile time (std::integral_constant), for the row rule of
// shift and the blend order of the set-up.
template <typename Loop> inline auto withRuleAndOrder(int32_t shift, Loop loop)
{
    using R0 = std::integral_constant<int, 0>;
    using R1 = std::integral_constant<int, 1>;
    using R2 = std::integral_constant<int, 2>;
    bool reversed = drawLoop.blendReversed != 0;
    // Three row rules times two blend orders give six instances of the loop, so neither choice is
    // tested per pixel. The calls must share one return type, as auto deduces a single one.
    switch (rowRule(shift))
    {
    case 0:
        return reversed ? loop(R0(), std::true_type()) : loop(R0(), std::false_type());
    case 1:
        return reversed ? loop(R1(), std::true_type()) : loop(R1(), std::false_type());
    default:
        return reversed ? loop(R2(), std::true_type()) : loop(R2(), std::false_type());
    }
}

// The blend of a source colour over a destination colour in a known order.
template <bool reversed> inline uint8_t blendIn(const uint8_t *table, uint8_t source, uint8_t destination)
{
    // Source 2 over destination 3 reads entry 3 * 256 + 2 = 770 in the normal order and 2 * 256 +
    // 3 = 515 in the reversed one.
    return reversed ? table[source * 256 + destination] : table[destination * 256 + source];
}

// The blend of a source colour over a destination colour, the set-up read once.
struct Blender
{
    const uint8_t *table;
    bool reversed;
    // Takes its copy when constructed, so the blend table and order must be set before the loop
    // builds it.
    Blender() : table(drawLoop.blendTable), reversed(drawLoop.blendReversed != 0) {}
    uint8_t operator()(uint8_t source, uint8_t destination) const
    {
        return reversed ? table[source * 256 + destination] : table[destination * 256 + source];
    }
};

// v + step, or the clamp mask ORed in when the addition carries out of 32 bits.
inline uint32_t advanceClampedBy(uint32_t v, uint32_t step, uint32_t clamp)
{
    // An unsigned sum smaller than v means a carry. From 0xFFFFFFF0 a step of 0x20 gives 0x10; a
    // clamp of all ones turns that into 0xFFFFFFFF, the last row, while a clamp of 0 lets it wrap.
    uint32_t next = v + step;
    return next | (clamp & (0u - (uint32_t)(next < v)));
}

} // namespace

// Returns the position after the last row, so a caller can continue the column from there. The
// count is one less than the pixels: 0 draws one, and a negative value draws none and returns v
// unchanged.
uint32_t drawColumn(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                    uint8_t *dest)
{
    drawPixelsCovered += countMinus1 >= 0 ? (uint64_t)countMinus1 + 1 : 0;
    int32_t step = drawLoop.destStep, shift = drawLoop.columnShift;
    // With the shift known to be valid, the loop can skip the tests columnRow makes for each
    // pixel.
    if (shift > 0 && shift < 32)
    {
        for (int32_t i = 0; i <= countMinus1; i++)
        {
            *dest = shade[column[v >> shift]];
            // Unsigned addition wraps and so repeats the texture: at shift 26, 0xFC000000 is row
            // 63, and a step of 0x04000000 leads back to row 0.
            v += (uint32_t)vstep;
            dest += step;
        }
        return v;
    }
    // Takes heights that are not a power of two, through the product with columnHeight, and shifts
    // of 32 or more.
    for (int32_t i = 0; i <= countMinus1; i++)
    {
        *dest = shade[column[columnRow(v)]];
        v += (uint32_t)vstep;
        dest += step;
    }
    return v;
}

namespace
{

template <int rule>
uint32_t columnMasked(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                      uint8_t *dest)
{
    const int32_t step = drawLoop.destStep, shift = drawLoop.columnShift;
    const uint32_t height = drawLoop.columnHeight, clamp = (uint32_t)drawLoop.clampMask;
    for (int32_t i = 0; i <= countMinus1; i++)
    {
        uint8_t texel = column[rowOf<rule>(v, shift, height)];
        // Texel 255 is see-through. It is tested before shading, because the shade table could map
        // another texel to 255 or 255 to a colour.
        if (texel != 255)
            *dest = shade[texel];
        // With the clamp mask set, a position past the end stays on the last row instead of
        // starting again at the top.
        v = advanceClampedBy(v, (uint32_t)vstep, clamp);
        dest += step;
    }
    return v;
}

template <int rule, bool reversed>
uint32_t columnTranslucent(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                           uint8_t *dest)
{
    const int32_t step = drawLoop.destStep, shift = drawLoop.columnShift;
    const uint32_t height = drawLoop.columnHeight;
    const uint8_t *table = drawLoop.blendTable;
    for (int32_t i = 0; i <= countMinus1; i++)
    {
        uint8_t texel = column[rowOf<rule>(v, shift, height)];
        // The source is shaded before the blend, while the destination is already a final colour
        // and is used as it is.
        if (texel != 255)
            *dest = blendIn<reversed>(table, shade[texel], *dest);
        // Positions only add and wrap here; clampMask has no effect on translucent columns.
        v += (uint32_t)vstep;
        dest += step;
    }
    return v;
}

} // namespace

uint32_t drawColumnMasked(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                          uint8_t *dest)
{
    drawPixelsCovered += countMinus1 >= 0 ? (uint64_t)countMinus1 + 1 : 0;
    // The rule is chosen once per column, which leaves the instantiated loop free of shift tests.
    switch (rowRule(drawLoop.columnShift))
    {
    case 0:
        return columnMasked<0>(vstep, shade, countMinus1, v, column, dest);
    case 1:
        return columnMasked<1>(vstep, shade, countMinus1, v, column, dest);
    default:
        return columnMasked<2>(vstep, shade, countMinus1, v, column, dest);
    }
}

uint32_t drawColumnTranslucent(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v,
                               const uint8_t *column, uint8_t *dest)
{
    drawPixelsCovered += countMinus1 >= 0 ? (uint64_t)countMinus1 + 1 : 0;
    // rule() and reversed() can be template arguments because their values are part of the
    // lambda's parameter types, not run-time data.
    return withRuleAndOrder(
        drawLoop.columnShift, [&](auto rule, auto reversed)
        { return columnTranslucent<rule(), reversed()>(vstep, shade, countMinus1, v, column, dest); });
}

// Draws four neighbouring columns row by row, each with its own texture, shade table, position and
// step. Positions come from drawLoop.quadPos and go back there, so the next call continues below
// this one.
void drawColumnQuad(int32_t rows, uint8_t *dest)
{
    drawPixelsCovered += rows > 0 ? 4 * (uint64_t)rows : 0;
    int32_t shift = drawLoop.columnShift;
    // A shift outside 1 to 31, 0 included, becomes 32 and selects the branch that needs no shift.
    if (shift <= 0 || shift >= 32)
        shift = 32;
    const uint8_t *t0 = drawLoop.quadTexture[0], *t1 = drawLoop.quadTexture[1];
    const uint8_t *t2 = drawLoop.quadTexture[2], *t3 = drawLoop.quadTexture[3];
    const uint8_t *s0 = drawLoop.quadShade[0], *s1 = drawLoop.quadShade[1];
    const uint8_t *s2 = drawLoop.quadShade[2], *s3 = drawLoop.quadShade[3];
    uint32_t p0 = drawLoop.quadPos[0], p1 = drawLoop.quadPos[1], p2 = drawLoop.quadPos[2], p3 = drawLoop.quadPos[3];
    uint32_t d0 = (uint32_t)drawLoop.quadStep[0], d1 = (uint32_t)drawLoop.quadStep[1];
    uint32_t d2 = (uint32_t)drawLoop.quadStep[2], d3 = (uint32_t)drawLoop.quadStep[3];
    const int32_t step = drawLoop.destStep;
    if (shift == 32)
    {
        // Every row reads texel 0 of its column.
        const uint8_t c0 = s0[t0[0]], c1 = s1[t1[0]], c2 = s2[t2[0]], c3 = s3[t3[0]];
        for (int32_t r = 0; r < rows; r++, dest += step)
            dest[0] = c0, dest[1] = c1, dest[2] = c2, dest[3] = c3;
        // Positions must end where stepping row by row would leave them. The product modulo 2^32
        // equals the repeated additions, and zero or negative rows add nothing.
        p0 += d0 * (uint32_t)(rows > 0 ? rows : 0);
        p1 += d1 * (uint32_t)(rows > 0 ? rows : 0);
        p2 += d2 * (uint32_t)(rows > 0 ? rows : 0);
        p3 += d3 * (uint32_t)(rows > 0 ? rows : 0);
    }
    else
        for (int32_t r = 0; r < rows; r++)
        {
            dest[0] = s0[t0[p0 >> shift]], dest[1] = s1[t1[p1 >> shift]], dest[2] = s2[t2[p2 >> shift]],
            dest[3] = s3[t3[p3 >> shift]];
            p0 += d0;
            p1 += d1;
            p2 += d2;
            p3 += d3;
            dest += step;
        }
    // The loop worked on local copies; without this write-back the next call would start again
    // from the old positions.
    drawLoop.quadPos[0] = p0;
    drawLoop.quadPos[1] = p1;
    drawLoop.quadPos[2] = p2;
    drawLoop.quadPos[3] = p3;
}

namespace
{

// One masked texel: the destination keeps its colour where the texel is see-through.
inline void maskedTexel(uint8_t *dest, const uint8_t *shade, uint8_t texel)
{
    if (texel != 255)
        *dest = shade[texel];
}

// The four masked columns by a row rule (rowOf); clamped: positions that carry out of 32 bits take the clamp
// mask (advanceClampedBy), else they only add.
template <int rule, bool clamped> void quadMasked(int32_t rows, uint8_t *dest)
{
    const int32_t shift = drawLoop.columnShift, step = drawLoop.destStep;
    const uint32_t height = drawLoop.columnHeight, clamp = (uint32_t)drawLoop.clampMask;
    const uint8_t *t0 = drawLoop.quadTexture[0], *t1 = drawLoop.quadTexture[1];
    const uint8_t *t2 = drawLoop.quadTexture[2], *t3 = drawLoop.quadTexture[3];
    const uint8_t *s0 = drawLoop.quadShade[0], *s1 = drawLoop.quadShade[1];
    const uint8_t *s2 = drawLoop.quadShade[2], *s3 = drawLoop.quadShade[3];
    uint32_t p0 = drawLoop.quadPos[0], p1 = drawLoop.quadPos[1], p2 = drawLoop.quadPos[2], p3 = drawLoop.quadPos[3];
    const uint32_t d0 = (uint32_t)drawLoop.quadStep[0], d1 = (uint32_t)drawLoop.quadStep[1];
    const uint32_t d2 = (uint32_t)drawLoop.quadStep[2], d3 = (uint32_t)drawLoop.quadStep[3];
    for (int32_t r = 0; r < rows; r++)
    {
        maskedTexel(dest + 0, s0, t0[rowOf<rule>(p0, shift, height)]);
        maskedTexel(dest + 1, s1, t1[rowOf<rule>(p1, shift, height)]);
        maskedTexel(dest + 2, s2, t2[rowOf<rule>(p2, shift, height)]);
        maskedTexel(dest + 3, s3, t3[rowOf<rule>(p3, shift, height)]);
        // clamped is a template constant, so the choice between the two kinds of advance costs
        // nothing per row.
        if (clamped)
        {
            p0 = advanceClampedBy(p0, d0, clamp);
            p1 = advanceClampedBy(p1, d1, clamp);
            p2 = advanceClampedBy(p2, d2, clamp);
            p3 = advanceClampedBy(p3, d3, clamp);
        }
        else
        {
            p0 += d0;
            p1 += d1;
            p2 += d2;
            p3 += d3;
        }
        dest += step;
    }
    // Stores the position for the row after the last one drawn, clamped or wrapped just as the
    // loop left it.
    drawLoop.quadPos[0] = p0;
    drawLoop.quadPos[1] = p1;
    drawLoop.quadPos[2] = p2;
    drawLoop.quadPos[3] = p3;
}

// Whether any of the four positions carries out of 32 bits within rows steps: before its first carry a position
// equals its 64-bit sum, so the sum after the last step tells.
bool quadCarries(int32_t rows)
{
    // Without a clamp mask a carry merely wraps, so the plain additions already give the right
    // result.
    if (!drawLoop.clampMask || rows <= 0)
        return false;
    // From 0xF0000000 with step 0x08000000, one row reaches 0xF8000000 and does not carry, while
    // two rows reach 2^32 and do. The advance after the last row counts too, since its result is
    // stored in quadPos.
    for (int i = 0; i < 4; i++)
        if ((uint64_t)drawLoop.quadPos[i] + (uint64_t)(uint32_t)drawLoop.quadStep[i] * (uint64_t)rows >= (1ull << 32))
            return true;
    return false;
}

template <int rule> void quadMaskedBy(int32_t rows, uint8_t *dest)
{
    // When no position carries, both variants give the same pixels and positions, so the cheaper
    // one is used.
    if (quadCarries(rows))
        quadMasked<rule, true>(rows, dest);
    else
        quadMasked<rule, false>(rows, dest);
}

} // namespace

void drawColumnQuadMasked(int32_t rows, uint8_t *dest)
{
    drawPixelsCovered += rows > 0 ? 4 * (uint64_t)rows : 0;
    // Shift 0 marks a column height that is not a power of two, as in the single-column loop.
    int32_t shift = drawLoop.columnShift;
    // The rule is picked here from the shift, and quadMaskedBy then decides whether clamping is
    // needed for this run of rows.
    if (shift == 0)
        quadMaskedBy<2>(rows, dest);
    else if (shift < 0 || shift >= 32)
        quadMaskedBy<1>(rows, dest);
    else
        quadMaskedBy<0>(rows, dest);
}

namespace
{

template <int rule, bool reversed>
void columnPairTranslucent(uint32_t v2, int32_t vstep1, const uint8_t *column1, const uint8_t *column2, uint32_t v1,
                           uint8_t *dest)
{
    // The second column's step arrives in spanStepX, while the first column's step is a parameter.
    const int32_t vstep2 = drawLoop.spanStepX, step = drawLoop.destStep, shift = drawLoop.columnShift;
    const uint32_t height = drawLoop.columnHeight;
    // The - 1 makes pairEnd an exclusive end and the + 1 counts the first row: a distance of 641
    // with a step of 320 gives 640 / 320 + 1 = 3 rows.
    int32_t rows = divideCached32((int32_t)(drawLoop.pairEnd - dest - 1), step) + 1;
    drawPixelsCovered += rows > 0 ? 2 * (uint64_t)rows : 0;
    const uint8_t *shade1 = drawLoop.shade, *shade2 = drawLoop.shade2, *table = drawLoop.blendTable;
    for (int32_t r = 0; r < rows; r++)
    {
        uint8_t texel = column1[rowOf<rule>(v1, shift, height)];
        if (texel != 255)
            dest[0] = blendIn<reversed>(table, shade1[texel], dest[0]);
        texel = column2[rowOf<rule>(v2, shift, height)];
        if (texel != 255)
            dest[1] = blendIn<reversed>(table, shade2[texel], dest[1]);
        v1 += (uint32_t)vstep1;
        v2 += (uint32_t)vstep2;
        dest += step;
    }
    // The end positions are handed back in the span step fields. This overwrites the second
    // column's step, so spanStepX must be set again before another pair is drawn.
    drawLoop.spanStepX = (int32_t)v1;
    drawLoop.spanStepY = (int32_t)v2;
}

} // namespace

void drawColumnPairTranslucent(uint32_t v2, int32_t vstep1, const uint8_t *column1, const uint8_t *column2, uint32_t v1,
                               uint8_t *dest)
{
    withRuleAndOrder(drawLoop.columnShift, [&](auto rule, auto reversed)
                     { columnPairTranslucent<rule(), reversed()>(v2, vstep1, column1, column2, v1, dest); });
}

// Magnifies one column: each row takes a single texel and repeats it over runWidth pixels.
void drawColumnBlock(int32_t runWidth, int32_t v, int32_t rows, int32_t vstep, const uint8_t *column, uint8_t *dest)
{
    drawPixelsCovered += runWidth > 0 && rows > 0 ? (uint64_t)runWidth * (uint64_t)rows : 0;
    if (runWidth <= 0)
        return;
    for (int32_t r = 0; r < rows; r++)
    {
        // v is 16.16 fixed point, so 0x00028000 reads row 2. Nothing wraps or masks it, so v >> 16
        // must stay inside the column for each row drawn.
        uint8_t colour = drawLoop.shade[column[v >> 16]];
        for (int32_t i = 0; i < runWidth; i++)
            dest[i] = colour;
        dest += drawLoop.destStep;
        v += vstep;
    }
}

namespace
{

enum class WalkKind
{
    Opaque,
    Masked,
    Translucent
};

template <WalkKind kind> void walk(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest)
{
    // Also replaces the texture that a later drawSpan reads from drawLoop.
    drawLoop.texture = texture;
    // columnShift holds the texture's stride here, as setupWalk stores it, and is multiplied
    // rather than shifted by.
    const int32_t stride = drawLoop.columnShift, ustep = drawLoop.walkStepX, vstep = drawLoop.walkStepY;
    const int32_t step = drawLoop.destStep;
    const uint8_t *shade = drawLoop.shade;
    const Blender blend;
    // Starting at 1 draws count - 1 pixels, so a count of 1 draws nothing.
    for (int32_t i = 1; i < count; i++)
    {
        // Both coordinates are 16.16: u = 0x30000 and v = 0x50000 with stride 64 read texel 3 * 64
        // + 5 = 197.
        uint8_t texel = texture[(u >> 16) * stride + (v >> 16)];
        if (kind == WalkKind::Opaque)
            *dest = shade[texel];
        else if (texel != 255)
            *dest = kind == WalkKind::Masked ? shade[texel] : blend(shade[texel], *dest);
        u += ustep;
        v += vstep;
        dest += step;
    }
}

template <bool translucent> void span(const uint8_t *texture, uint32_t x, int32_t count, uint32_t y, uint8_t *dest)
{
    // Leaves the span's shade table in drawLoop.shade, so a later walk or block must set its own.
    drawLoop.shade = drawLoop.spanShade;
    // The upper 16 bits hold the pixel count less one, as a signed value: 0x00070000 means 8
    // pixels and 0xFFFF0000 means none.
    int32_t pixels = (int16_t)(count >> 16) + 1;
    const uint8_t *shade = drawLoop.spanShade;
    // Masked and translucent spans read spanStepX and spanStepY directly; the steps stored by
    // setupSpanSteps do not reach them.
    const uint32_t xstep = (uint32_t)drawLoop.spanStepX, ystep = (uint32_t)drawLoop.spanStepY;
    const int32_t xbits = drawLoop.xBits, ybits = drawLoop.columnShift;
    const Blender blend;
    for (int32_t i = 0; i < pixels; i++)
    {
        uint8_t texel = texture[(shiftRight(x, 32 - xbits) << ybits) + shiftRight(y, 32 - ybits)];
        // Pixels run upward from dest with added steps, whereas drawSpan runs downward and
        // subtracts them.
        if (texel != 255)
            dest[i] = translucent ? blend(shade[texel], dest[i]) : shade[texel];
        x += xstep;
        y += ystep;
    }
}

} // namespace

void drawWalk(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest)
{
    // Matches the loop in walk, which draws one pixel fewer than count.
    drawPixelsCovered += count > 1 ? (uint64_t)count - 1 : 0;
    walk<WalkKind::Opaque>(u, v, count, texture, dest);
}

void drawWalkMasked(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest)
{
    drawPixelsCovered += count > 1 ? (uint64_t)count - 1 : 0;
    walk<WalkKind::Masked>(u, v, count, texture, dest);
}

void drawWalkTranslucent(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest)
{
    drawPixelsCovered += count > 1 ? (uint64_t)count - 1 : 0;
    walk<WalkKind::Translucent>(u, v, count, texture, dest);
}

void drawSpanMasked(const uint8_t *texture, uint32_t x, int32_t count, int32_t, uint32_t y, uint8_t *dest)
{
    // Decodes the count as span does and stops at 0, so a negative value cannot wrap the unsigned
    // total.
    drawPixelsCovered += (uint64_t)((int16_t)(count >> 16) + 1 > 0 ? (int16_t)(count >> 16) + 1 : 0);
    span<false>(texture, x, count, y, dest);
}

void drawSpanTranslucent(const uint8_t *texture, uint32_t x, int32_t count, int32_t, uint32_t y, uint8_t *dest)
{
    drawPixelsCovered += (uint64_t)((int16_t)(count >> 16) + 1 > 0 ? (int16_t)(count >> 16) + 1 : 0);
    span<true>(texture, x, count, y, dest);
}

namespace
{

// drawSpan's loop; vector: the texel indices of eight pixels at a time in vector lanes where they are built (the
// same shifts and mask for every lane, so the same indices), then the two lookups a pixel.
template <bool vector>
void spanOpaque(int32_t countMinus1, int32_t keepSteps, int32_t shadeOffset, uint32_t y, uint32_t x, uint8_t *dest)
{
    // Zero takes the current span steps and leaves them in the walk steps; nonzero reuses what
    // setupSpanSteps or an earlier call put there.
    if (!keepSteps)
    {
        drawLoop.walkStepX = drawLoop.spanStepX;
        drawLoop.walkStepY = drawLoop.spanStepY;
    }
    // shadeOffset is a byte offset into the table given to setupSpanShadeBase.
    const uint8_t *colours = drawLoop.spanShadeBase + shadeOffset;
    const uint8_t *texture = drawLoop.texture;
    uint32_t xstep = (uint32_t)drawLoop.walkStepX, ystep = (uint32_t)drawLoop.walkStepY;
    int32_t xshift = 32 - drawLoop.xBits, yshift = 32 - drawLoop.columnShift, ybits = drawLoop.columnShift;
    // Bit counts that would need a shift outside 1 to 31 go through spanTexel, whose shiftRight
    // handles them; the faster paths below shift directly.
    if (xshift < 1 || xshift > 31 || yshift < 1 || yshift > 31)
    {
        // dest is the last pixel of the span, and the walk goes toward lower addresses while the
        // coordinates step backward.
        for (int32_t i = 0; i <= countMinus1; i++)
        {
            *dest-- = colours[texture[spanTexel(x, y)]];
            x -= xstep;
            y -= ystep;
        }
        return;
    }
    if (xshift >= ybits)
    {
        // (x >> xshift) << ybits as one shift and a mask: two variable shifts a pixel instead of three.
        const int32_t xdown = xshift - ybits;
        // With 6 bits on both axes, xdown is 20 and high clears the low 6 bits. For x =
        // 0x80000000, x >> 20 is 2048, the same as 32 << 6. The test above keeps xdown from going
        // negative.
        const uint32_t high = ~((1u << ybits) - 1);
#if defined(__SSE2__)
        // A vector group needs eight pixels, so shorter spans go straight to the pair loop.
        if (vector && countMinus1 >= 7)
        {
            // Lane k holds the coordinates of pixel k of the group (k = 0..7), wrapping as the scalar walk does.
            auto lanes = [](uint32_t start, uint32_t step, uint32_t first)
            {
                return _mm_setr_epi32((int32_t)(start - first * step), (int32_t)(start - (first + 1) * step),
                                      (int32_t)(start - (first + 2) * step), (int32_t)(start - (first + 3) * step));
            };
            __m128i xa = lanes(x, xstep, 0), xb = lanes(x, xstep, 4);
            __m128i ya = lanes(y, ystep, 0), yb = lanes(y, ystep, 4);
            const __m128i dx = _mm_set1_epi32((int32_t)(8 * xstep)), dy = _mm_set1_epi32((int32_t)(8 * ystep));
            const __m128i mask = _mm_set1_epi32((int32_t)high);
            // The shift instructions take one count for the four lanes from the low part of a
            // register. They shift in zeros, like the unsigned scalar shifts.
            const __m128i xcount = _mm_cvtsi32_si128(xdown), ycount = _mm_cvtsi32_si128(yshift);
            // Each group takes 8 off the count and the rest is left to the pair loop: 20 pixels
            // start at 19, go to 11 and then 3, so two groups run and 4 pixels remain.
            for (; countMinus1 >= 7; countMinus1 -= 8)
            {
                // _mm_store_si128 requires 16-byte alignment for both halves of the array.
                alignas(16) uint32_t index[8];
                __m128i ia = _mm_add_epi32(_mm_and_si128(_mm_srl_epi32(xa, xcount), mask), _mm_srl_epi32(ya, ycount));
                __m128i ib = _mm_add_epi32(_mm_and_si128(_mm_srl_epi32(xb, xcount), mask), _mm_srl_epi32(yb, ycount));
                _mm_store_si128((__m128i *)index, ia);
                _mm_store_si128((__m128i *)(index + 4), ib);
                // SSE2 has no table lookup by lane, so the indices go through memory and the two
                // lookups stay scalar.
                for (int k = 0; k < 8; k++)
                    dest[-k] = colours[texture[index[k]]];
                xa = _mm_sub_epi32(xa, dx);
                xb = _mm_sub_epi32(xb, dx);
                ya = _mm_sub_epi32(ya, dy);
                yb = _mm_sub_epi32(yb, dy);
                // The scalar coordinates follow the lanes so that the remaining pixels continue
                // exactly where the last group ended.
                x -= 8 * xstep;
                y -= 8 * ystep;
                dest -= 8;
            }
        }
#endif
        int32_t i = 0;
        // Draws two pixels per turn. After an exact multiple of eight the count is -1, and neither
        // this loop nor the single pixel below runs.
        for (; i < countMinus1; i += 2)
        {
            uint32_t x1 = x - xstep, y1 = y - ystep;
            dest[0] = colours[texture[((x >> xdown) & high) + (y >> yshift)]];
            dest[-1] = colours[texture[((x1 >> xdown) & high) + (y1 >> yshift)]];
            x = x1 - xstep;
            y = y1 - ystep;
            dest -= 2;
        }
        // True only for an odd number of pixels: with countMinus1 = 4 the loop draws four and
        // stops at i = 4, leaving the fifth.
        if (i == countMinus1)
            *dest = colours[texture[((x >> xdown) & high) + (y >> yshift)]];
        return;
    }
    // Reached when the two bit counts add up to more than 32. The x part then needs a left shift
    // overall, so the combined right shift cannot be used.
    for (int32_t i = 0; i <= countMinus1; i++)
    {
        *dest-- = colours[texture[((x >> xshift) << ybits) + (y >> yshift)]];
        x -= xstep;
        y -= ystep;
    }
}

} // namespace

void drawSpan(int32_t countMinus1, int32_t keepSteps, int32_t shadeOffset, uint32_t y, uint32_t x, uint8_t *dest)
{
    drawPixelsCovered += countMinus1 >= 0 ? (uint64_t)countMinus1 + 1 : 0;
    spanOpaque<true>(countMinus1, keepSteps, shadeOffset, y, x, dest);
}

// Takes the scalar path to the same pixels as drawSpan, without adding to drawPixelsCovered.
void drawSpanPlain(int32_t countMinus1, int32_t keepSteps, int32_t shadeOffset, uint32_t y, uint32_t x, uint8_t *dest)
{
    spanOpaque<false>(countMinus1, keepSteps, shadeOffset, y, x, dest);
}

void drawSlopeRun(uint8_t *dest, int32_t, const uint8_t *const *lastShade, int32_t count, int32_t xbase, int32_t ybase)
{
    drawPixelsCovered += count > 0 ? (uint64_t)count : 0;
    // Works on a copy that is not written back, so each run starts from the accumulator stored in
    // drawLoop.
    int32_t accumulator = drawLoop.slopeAccumulator;
    const int32_t step = drawLoop.spanStepX >> 3, destStep = drawLoop.slopeDestStep;
    const uint32_t ustep = (uint32_t)drawLoop.slopeStepX, vstep = (uint32_t)drawLoop.slopeStepY;
    const int32_t xbits = drawLoop.xBits, ybits = drawLoop.columnShift;
    const uint8_t *texture = drawLoop.texture;
    const uint8_t *const *shade = lastShade;
    for (int32_t i = 0; i < count; i++)
    {
        // The table covers -16384 .. 16383; an index beyond it takes the nearest end.
        int32_t index = (accumulator >> 6) + 16384;
        // An accumulator of 640 gives 10 + 16384 = 16394. Values outside the table are held at its
        // first or last entry to keep the read in bounds.
        if (index < 0)
            index = 0;
        else if (index > 32767)
            index = 32767;
        int32_t r = ReciprocalLookup[index];
        accumulator += step;
        // Each coordinate is a step times the reciprocal plus a base. Unsigned arithmetic lets it
        // wrap, which repeats the texture.
        uint32_t u = ustep * (uint32_t)r + (uint32_t)xbase;
        uint32_t v = vstep * (uint32_t)r + (uint32_t)ybase;
        *dest = (*shade)[texture[(shiftRight(u, 32 - xbits) << ybits) + shiftRight(v, 32 - ybits)]];
        // The shade table pointers are read backward, one per pixel, so lastShade must have count
        // - 1 valid entries before it.
        shade--;
        dest += destStep;
    }
}

// ---- set-up ----

void setupColumn(int32_t shift)
{
    // A shift of 0 makes the row depend on drawLoop.columnHeight, which must then be set as well.
    drawLoop.columnShift = shift;
}

void setupColumnMasked(int32_t shift, int32_t clamp)
{
    drawLoop.columnShift = shift;
    // Any nonzero clamp becomes all ones, because advanceClampedBy ORs the mask into the position
    // to reach the last row.
    drawLoop.clampMask = clamp ? -1 : 0;
}

void setupColumnPair(int32_t shift, const uint8_t *shade1, const uint8_t *shade2)
{
    drawLoop.columnShift = shift;
    // The pair loop also needs pairEnd, the second step in spanStepX and the blend set-up, which
    // are set elsewhere.
    drawLoop.shade = shade1;
    drawLoop.shade2 = shade2;
}

void setupColumnBlock(int32_t destStep, const uint8_t *shade)
{
    // destStep is shared with the column and walk loops, so it stays changed for them after a
    // block.
    drawLoop.destStep = destStep;
    drawLoop.shade = shade;
}

void setupWalk(const uint8_t *shade, int32_t xstep, int32_t ystep, int32_t stride)
{
    drawLoop.shade = shade;
    drawLoop.walkStepX = xstep;
    drawLoop.walkStepY = ystep;
    // The stride replaces the column shift, so a column drawn after a walk needs its own set-up
    // call first.
    drawLoop.columnShift = stride;
}

void setupSpanBits(int32_t xbits, int32_t ybits)
{
    drawLoop.xBits = xbits;
    // The y bit count also serves as the left shift of the x part in the texel index.
    drawLoop.columnShift = ybits;
}

void setupSpanSteps(int32_t xstep, int32_t ystep)
{
    // drawSpan keeps these steps only when keepSteps is nonzero; otherwise it overwrites them with
    // the span steps.
    drawLoop.walkStepX = xstep;
    drawLoop.walkStepY = ystep;
}

void setupSpanShadeBase(const uint8_t *table)
{
    drawLoop.spanShadeBase = table;
}

void setupSpanTexture(int32_t xbits, int32_t ybits, const uint8_t *texture)
{
    drawLoop.xBits = xbits;
    drawLoop.columnShift = ybits;
    // drawSpan and drawSlopeRun read the texture from here, while the masked and translucent spans
    // take theirs as a parameter.
    drawLoop.texture = texture;
}

void setBlendReversed(int32_t reversed)
{
    drawLoop.blendReversed = reversed;
}
void setBlendTable(const uint8_t *table)
{
    // Indexed with two bytes, so the table must hold 65536 entries.
    drawLoop.blendTable = table;
}
void setDestStep(int32_t step)
{
    drawLoop.destStep = step;
}

// ---- surfaces ----

void renderSetupWallTexture(const Wall *wall, int32_t tile)
{
    surfaceDraw.orientation = wall->cstat;
    // An index outside the tile range falls back to tile 0 before any per-tile lookup uses it.
    if (tile < 0 || tile >= MAX_TILES)
        tile = 0;
    if (renderTileAnimType(tile))
    {
        int32_t animated = tile + renderTileAnimOffset(tile, 0x4000);
        // An animation running past the last tile keeps the tile itself.
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
    }
    // Done after the animation step, so the rotated counterpart belongs to the frame being shown.
    // A result of -1 leaves the tile as it is.
    if ((wall->cstat & 0x1000) && renderTileRotated(tile) != -1)
        tile = renderTileRotated(tile);
    surfaceDraw.tile = (int16_t)tile;
    surfaceDraw.xPanning = wall->xpan;
    surfaceDraw.yPanning = wall->ypan;
    surfaceDraw.shade = wall->shade;
    // A palette without a shade table falls back to palette 0.
    surfaceDraw.pal = renderShadeTable(wall->palnum) ? wall->palnum : 0;
}

void renderSetupWallColumns(const Wall *wall, uint8_t sectorVisibility, int32_t firstZ, int32_t secondZ)
{
    // Uses the tile chosen by renderSetupWallTexture, which may differ from the wall's own through
    // animation or rotation.
    int32_t tile = surfaceDraw.tile;
    int32_t ysize = renderTileHeight(tile);
    if (ysize == 0)
    {
        // Marks a tile without height. The other column fields keep their earlier values, so a
        // shift of -1 has to be checked before they are used.
        surfaceDraw.shift = -1;
        return;
    }
    surfaceDraw.visibility = renderView.visibility;
    // Sixteenths of the view's visibility: a sector value of 16 gives 32 / 16, twice as much, and
    // 240 wraps to 0. A value of 0 leaves the view's visibility unchanged.
    if (sectorVisibility)
        surfaceDraw.visibility = (renderView.visibility * ((sectorVisibility + 16) & 255)) >> 4;
    // Rounds the height up to a power of two: with 6 in the upper bits, height 64 keeps n = 6 and
    // shift 26, while height 100 gets n = 7 and shift 25.
    int32_t n = renderTileSizeClass(tile) >> 4;
    if ((1 << n) != ysize)
        n++;
    surfaceDraw.shift = (int16_t)(32 - n);
    // Tiles taller than 2^13 would need a negative shift; they scale down instead.
    surfaceDraw.yScale = n <= 13 ? wall->ytexscale << (13 - n) : wall->ytexscale >> (n - 13);
    // Orientation bit 0x4 chooses which of the two heights the texture is aligned to.
    int32_t reference = (surfaceDraw.orientation & 0x4) ? secondZ : firstZ;
    // Computed in 64 bits, since the distance times the scale can exceed 32. Panning counts in
    // 1/256 of the texture: 128 << 24 is 0x80000000, half of the 32-bit range.
    surfaceDraw.zStart =
        (((int64_t)renderView.z - reference) * surfaceDraw.yScale) * 256 + ((int64_t)surfaceDraw.yPanning << 24);
    if (surfaceDraw.orientation & 0x100)
    {
        // Turns the texture upside down. Step and start are negated together so that the flip
        // stays anchored at the same reference height.
        surfaceDraw.yScale = -surfaceDraw.yScale;
        surfaceDraw.zStart = -surfaceDraw.zStart;
    }
}

int32_t renderAlphaToBlend(int32_t *flags, int32_t *blendNumber, int32_t translucentBit, float alpha,
                           int32_t reversedBit)
{
    int32_t n = renderAlphaTableCount();
    // The tables cover half the alpha range, and reversing the blend order covers the rest. An odd
    // count adds one step: 31 tables give 63, so steps 31 and 32 both use table 31.
    int32_t c = 2 * n + (n % 2);
    int32_t f = (int32_t)lrintf(alpha * (float)c);
    int32_t newFlags = *flags | translucentBit;
    int32_t table;
    // With 32 tables c is 64: alpha 0.25 gives step 16 and table 16, while alpha 0.75 gives step
    // 48 and table 16 with the reversed bit set.
    if (f > n)
    {
        table = c - f;
        newFlags |= reversedBit;
    }
    else
    {
        table = f;
        newFlags &= ~reversedBit;
    }
    if (table > 0)
    {
        *flags = newFlags;
        *blendNumber = table;
        return 0;
    }
    // Table 0 means no blend applies, and both outputs stay untouched. The reversed bit is
    // returned at the opaque end, such as alpha 1 with 32 tables, and 0 at the invisible end; a
    // successful blend also returns 0.
    return newFlags & reversedBit;
}
