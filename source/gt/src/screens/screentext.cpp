// Screen text: the glyph layout of the three styles and their wrappers.
#include "screentext.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "hud.h"
#include "osd.h"
#include "frame.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"

#include <cstdio>
#include <cstring>

// clang-format off
TextStyle GameTextStyle = {5 << 16, 7 << 16, 0, 0, 65536, 10 << 16, 110 << 16, 32768, 65536, 65536, 0,
                           -1, 10, 0, 0, 10, 10, 16, 0, 0, 16};
// Spacings are 16.16 pixels before zoom, here 4 for a blank and 1 after each glyph and line. The
// tile of -1 is out of range, which makes Text_CompleteStyles put MINIFONT there.
TextStyle MiniTextStyle = {4 << 16, 5 << 16, 1 << 16, 1 << 16, 65536, 10 << 16, 110 << 16, 32768, 65536, 65536, 0,
                           -1, 10, 0, 0, 2, 2, 0, 0, 0, 16};
// TXF_CAPS_FONT picks the letter-first layout in Text_GlyphOffset, and TXF_UPPER maps lower-case
// letters before that lookup. The line height given here is replaced by Text_CompleteStyles.
TextStyle BigTextStyle = {5 << 16, 15 << 16, 0, 0, 65536, 20 << 16, 110 << 16, 65536, 65536, 65536,
                          TXF_CAPS_FONT | TXF_UPPER, -1, 10, 0, 0, 0, 0, 1, 0, 0, 1};
// clang-format on

namespace
{

// Text_Draw sets this bit itself when it is given a negative alpha.
constexpr int32_t ORIENT_TRANSLUCENT = 0x1;
// The wrap bounds are then the 320 x 200 screen instead of the clip rectangle.
constexpr int32_t ORIENT_VIRTUAL = 0x2;
// Positions, spacings and the returned extent are then already 16.16; without it they are whole
// pixels and get shifted on the way in and out.
constexpr int32_t ORIENT_FIXED = 0x800;
// A line copy longer than this is measured in its first part only; no text of the game comes near it.
constexpr int32_t LINE_COPY_SIZE = 1024;

// A glyph number is plain arithmetic on a character and can fall outside the tile table; such a
// glyph counts as 0 wide instead of reading past tileSizes.
int32_t tileWidth(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].x : 0;
}

int32_t tileHeight(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT ? tileSizes[tile].y : 0;
}

// Product of two 16.16 values, formed in 64 bits so the middle result does not overflow: 5 << 16
// at zoom 32768 gives 163840, which is 2.5 pixels.
int32_t mul16(int32_t a, int32_t b)
{
    return (int32_t)(((int64_t)a * b) >> 16);
}

// One of the eight products of the glyph placement, each cut to 32 bits on its own.
int32_t mul14(int32_t a, int32_t b)
{
    return (int32_t)(((int64_t)a * b) >> 14);
}

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(uint8_t c)
{
    return c == ' ' || c == '\t';
}

// Both flags together mean lower case: 'A' becomes 'a' and 'a' stays. Bytes outside the ASCII
// letters pass unchanged.
uint8_t applyCase(uint8_t c, int32_t flags)
{
    const bool upper = (flags & TXF_UPPER) != 0, swap = (flags & TXF_SWAP_CASE) != 0;
    const bool lowerLetter = c >= 'a' && c <= 'z', upperLetter = c >= 'A' && c <= 'Z';
    if (upper && swap)
        return upperLetter ? (uint8_t)(c + 32) : c;
    if (upper)
        return lowerLetter ? (uint8_t)(c - 32) : c;
    if (swap)
        return lowerLetter ? (uint8_t)(c - 32) : upperLetter ? (uint8_t)(c + 32) : c;
    return c;
}

// c is a by-value copy, so the blanking that Text_GlyphOffset may do does not reach the caller.
int32_t glyphOf(int32_t font, char c, int32_t flags)
{
    return Text_GlyphOffset(font, &c, flags);
}

// The walk over a text, forward or from the last character back: colour codes, case, the glyph.
struct Walker
{
    const char *text;
    int32_t length;
    int32_t step;
    int32_t index;
    int32_t flags;

    // An empty text is done at once either way: index 0 is not below length 0, and the reverse
    // start is -1.
    Walker(const char *t, int32_t f) : text(t), length((int32_t)strlen(t)), flags(f)
    {
        step = (f & TXF_REVERSE) ? -1 : 1;
        index = step > 0 ? 0 : length - 1;
    }
    bool done() const { return index < 0 || index >= length; }
    // Gives 0 outside the text, so the look-ahead of colourCode finds no digit past either end.
    uint8_t at(int32_t i) const { return i >= 0 && i < length ? (uint8_t)text[i] : 0; }
    // A colour code at the current character: consumes it and gives its value, else -1.
    int32_t colourCode()
    {
        // A caret without a digit next to it in walking order is no code and is laid out as an
        // ordinary character.
        if ((flags & TXF_RAW_CARETS) || at(index) != '^' || !isDigit(at(index + step)))
            return -1;
        int32_t value = at(index + step) - '0';
        int32_t used = 2;
        // At most two digits are taken: "^123" gives 12 and leaves the 3 to be drawn. A reverse
        // walk takes the digits in the order it meets them, after the caret.
        if (isDigit(at(index + 2 * step)))
        {
            value = value * 10 + (at(index + 2 * step) - '0');
            used = 3;
        }
        // The index ends up past the whole code, so callers just continue their loop. As 0 is a
        // valid code, they must test for >= 0.
        index += used * step;
        return value;
    }
};

// Zoomed 16.16 spacings: s is the blank, h0 the line height, g the gap after a glyph and l the gap
// after a line.
struct Spacing
{
    int32_t s, h0, g, l;
};

Spacing zoomed(int32_t zoom, int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap)
{
    return {mul16(spaceWidth, zoom), mul16(lineHeight, zoom), mul16(glyphGap, zoom), mul16(lineGap, zoom)};
}

// Width of a character already mapped (c is the possibly blanked copy).
int32_t charWidth(int32_t font, uint8_t c, int32_t glyph, int32_t zoom, int32_t flags, int32_t s)
{
    if (c == '\n')
        return 0;
    // A blank is the style's space plus, on request, the width of the tile for 127 or for the dot;
    // the 127 flag wins when both are set. A tab is four of the result.
    if (isBlank(c))
    {
        int32_t w = s;
        if (flags & TXF_SPACE_TILE127)
            w += zoom * tileWidth(glyphOf(font, 127, flags));
        else if (flags & TXF_SPACE_DOT)
            w += zoom * tileWidth(glyphOf(font, '.', flags));
        return c == '\t' ? w * 4 : w;
    }
    // Each digit takes the width of '0' less one pixel, so a changing counter does not shift. A
    // '0' of 8 pixels at zoom 65536 advances by 7 << 16, and the walks add no glyph gap to it.
    if ((flags & TXF_FIXED_DIGITS) && isDigit(c))
        return zoom * (tileWidth(glyphOf(font, '0', flags)) - 1);
    // The tile width is in whole pixels and the zoom is 16.16, so the plain product is already
    // 16.16.
    return zoom * tileWidth(glyph);
}

// The least height a line break moves down, also used as the height of a blank. With a flag set,
// the height of the tile for 127 or 'A' is added to the line height rather than replacing it.
int32_t breakCandidate(int32_t font, int32_t zoom, int32_t flags, int32_t h0)
{
    if (flags & TXF_LINE_TILE127)
        return h0 + zoom * tileHeight(glyphOf(font, 127, flags));
    if (flags & TXF_LINE_CAPITAL)
        return h0 + zoom * tileHeight(glyphOf(font, 'A', flags));
    return h0;
}

// Whether the text may wrap at this block angle.
bool wrapAngle(int16_t angle)
{
    // Angles count 2048 to a full turn, so these four are the quarter turns, the directions
    // crossesWrapBound can test.
    const int32_t a = angle % 2048;
    return a == 0 || a == 512 || a == 1024 || a == 1536;
}

bool crossesWrapBound(int32_t x, int32_t y, int32_t p, int16_t angle, int32_t orientation, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2)
{
    // The text turns 14 pixels inside the clip rectangle. These bounds are 16.16 to match x, y and
    // the pen distance p.
    int32_t X1 = (x1 + 14) << 16, Y1 = (y1 + 14) << 16, X2 = (x2 - 14) << 16, Y2 = (y2 - 14) << 16;
    if (orientation & ORIENT_VIRTUAL)
    {
        X1 = Y1 = 0;
        X2 = 320 << 16;
        Y2 = 200 << 16;
    }
    // p runs along the text direction, so each quarter turn has its own edge: right at 0, bottom
    // at 512, left at 1024, top at 1536.
    switch (angle % 2048)
    {
    case 0:
        return x + p > X2;
    case 512:
        return y + p > Y2;
    case 1024:
        return x - p < X1;
    case 1536:
        return y - p < Y1;
    default:
        return false;
    }
}

// The characters of one line starting at index, walking by step, copied in walking order (bounded).
int32_t copyLine(const char *text, int32_t length, int32_t index, int32_t step, char *out)
{
    // Stops one short of the buffer size to leave room for the NUL. A reverse line comes out in
    // walking order, so the copy must then be measured forward.
    int32_t n = 0;
    for (int32_t i = index; i >= 0 && i < length && text[i] != '\n' && n < LINE_COPY_SIZE - 1; i += step)
        out[n++] = text[i];
    out[n] = 0;
    return n;
}

// Bytes of the line up to its newline, colour codes included.
int32_t lineBytes(const char *text, int32_t length, int32_t index, int32_t step)
{
    // Unlike copyLine this has no length limit, as it only supplies the character count for
    // spreading.
    int32_t n = 0;
    for (int32_t i = index; i >= 0 && i < length && text[i] != '\n'; i += step)
        n++;
    return n;
}

// With one of these flags a line's start or glyph gap depends on its own width, so Text_Draw has
// to measure the line before drawing it.
bool spreadsOrAnchorsX(int32_t flags)
{
    return (flags & (TXF_ANCHOR_RIGHT | TXF_ANCHOR_HCENTRE | TXF_SPREAD_X)) != 0;
}

// Measuring in 16.16, with the spacings already shifted.
TextExtent measureFixed(int32_t font, int32_t x, int32_t y, int32_t zoom, int16_t blockAngle, const char *text,
                        int32_t orientation, int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap,
                        int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // This walk has to advance exactly as the loop in Text_Draw does, or anchors and spreads will
    // not fit the drawn text. A change to widths, gaps or breaks belongs in both.
    const Spacing sp = zoomed(zoom, spaceWidth, lineHeight, glyphGap, lineGap);
    const bool wraps =
        (flags & TXF_WRAP) && !(flags & (TXF_ANCHOR_RIGHT | TXF_ANCHOR_HCENTRE)) && wrapAngle(blockAngle);
    const bool noAdvance = (flags & TXF_NO_ADVANCE) != 0;
    const int32_t breakLine = breakCandidate(font, zoom, flags, sp.h0);
    // With TXF_SPREAD_Y the line gap carries the total height to fill, not a distance between
    // lines, so it must not be added at breaks.
    const int32_t lineGapAtBreak = (flags & TXF_SPREAD_Y) ? 0 : sp.l;
    // p is the pen on the current line, lineH that line's tallest character so far, and t the
    // height of the finished lines.
    int32_t p = 0, lineH = 0, widest = 0, t = 0, lastGap = 0, breakGap = 0;
    bool lastWasBreak = false;

    auto newLine = [&](int32_t lineWidth)
    {
        if (lineWidth > widest)
            widest = lineWidth;
        // A line is as tall as its tallest character but never less than breakLine, so an empty
        // line still moves down.
        if (!(flags & TXF_NO_LINE_HEIGHT))
            t += lineH > breakLine ? lineH : breakLine;
        t += lineGapAtBreak;
        breakGap = lineGapAtBreak;
        lastWasBreak = true;
        p = lineH = 0;
        lastGap = 0;
    };

    for (Walker w(text, flags); !w.done();)
    {
        // Colour codes take no room, so the extent is the same with or without them.
        if (w.colourCode() >= 0)
            continue;
        char c = (char)applyCase(w.at(w.index), flags);
        // The index moves on before the newline test, so the continue below cannot loop on the
        // same character.
        w.index += w.step;
        const int32_t glyph = Text_GlyphOffset(font, &c, flags);
        // Read after the glyph lookup, which may have turned an undrawable character into a blank;
        // the width below must follow that change.
        const uint8_t u = (uint8_t)c;
        if (u == '\n')
        {
            // The gap after the last glyph is not part of the line's width. With TXF_NO_ADVANCE
            // the pen keeps it.
            newLine(noAdvance ? p : p - lastGap);
            continue;
        }
        lastWasBreak = false;
        const int32_t width = charWidth(font, u, glyph, zoom, flags, sp.s);
        const int32_t candidate = isBlank(u) ? breakLine : zoom * tileHeight(glyph);
        if (candidate > lineH)
            lineH = candidate;
        // Fixed digits advance even under TXF_NO_ADVANCE and take no glyph gap.
        const bool fixedDigit = (flags & TXF_FIXED_DIGITS) && isDigit(u);
        const int32_t gap = fixedDigit || (flags & TXF_SPREAD_X) ? 0 : sp.g;
        const int32_t before = p;
        p += (noAdvance && !fixedDigit ? 0 : width) + gap;
        lastGap = gap;
        // The test comes after the advance, as in Text_Draw, so the character that crosses the
        // bound stays on its line and the next one opens the new line. The width recorded is the
        // pen before the crossing character.
        if (wraps && crossesWrapBound(x, y, p, blockAngle, orientation, x1, y1, x2, y2))
            newLine(before);
    }

    TextExtent e;
    const int32_t last = noAdvance ? p : p - lastGap;
    // The last line has no break to record it, so it is compared with the widest here.
    e.x = widest > last ? widest : last;
    if (flags & TXF_NO_LINE_HEIGHT)
        e.y = t + sp.l;
    else
        e.y = t - (lastWasBreak ? breakGap : 0) + lineH;
    // Negative line gaps can pull the sum below zero.
    if (e.y < 0)
        e.y = 0;
    // For a spread axis the zoomed spacing is the extent itself, whatever the walk found.
    if (flags & TXF_SPREAD_X)
        e.x = sp.g;
    if (flags & TXF_SPREAD_Y)
        e.y = sp.l;
    return e;
}

// Gives the extent back in the caller's unit: whole pixels, rounded down, unless ORIENT_FIXED was
// set.
TextExtent shiftOut(TextExtent e, int32_t orientation)
{
    if (!(orientation & ORIENT_FIXED))
    {
        e.x >>= 16;
        e.y >>= 16;
    }
    return e;
}

// Clip edges are inclusive, so the last column is xdim - 1; fullClipY2 does the same for rows.
int32_t fullClipX2(void)
{
    return xdim - 1;
}

int32_t fullClipY2(void)
{
    return ydim - 1;
}

bool isGt(void)
{
    return (GameFlags & GAMEBIT_GT) != 0;
}

} // namespace

// Must run after tile sizes are known and before text is drawn with the styles. In the GT game
// each call doubles spaceWidth again, so it is meant for one call per set of styles.
void Text_CompleteStyles(int32_t miniLowerCase)
{
    TextStyle *styles[3] = {&GameTextStyle, &MiniTextStyle, &BigTextStyle};
    // Same order as styles, since k indexes both.
    const int32_t labels[3] = {STARTALPHANUM, MINIFONT, BIGALPHANUM};
    for (int k = 0; k < 3; k++)
    {
        TextStyle &st = *styles[k];
        // A font tile that is already in range is kept; the initial -1 takes the label.
        if (st.fontTile < 0 || st.fontTile >= TILE_COUNT)
            st.fontTile = (int16_t)labels[k];
        st.lineHeight = tileHeight(st.fontTile) << 16;
        // Zoom is set to a half and the blank doubled, so the blank keeps its size: 5 pixels
        // become 10 x 0.5 = 5. Glyphs do shrink.
        if (isGt())
        {
            st.zoom = 32768;
            st.spaceWidth *= 2;
            st.cursorZoom = k == 2 ? 13107 : 6553;
            st.cursorZoom2 = 6553;
        }
    }
    // Without lower-case glyphs, the mini text is mapped to capitals before the glyph lookup.
    if (!miniLowerCase)
        MiniTextStyle.textFlags |= TXF_UPPER;
}

// Turns a character into a tile number by one of four layouts, chosen by flags. TXF_DIGIT_FONT is
// tested first, then the plain ASCII layout applies unless the caps or shaded flag is set.
int32_t Text_GlyphOffset(int32_t font, char *cp, int32_t flags)
{
    const uint8_t c = (uint8_t)*cp;
    // '0' sits at the font tile itself, which puts the minus sign at font - 3.
    if (flags & TXF_DIGIT_FONT)
        return font + c - '0';
    // ASCII order starting at '!', so 'A' is font + 32. A blank lands at font - 1, but blanks are
    // never drawn.
    if (!(flags & (TXF_CAPS_FONT | TXF_SHADED_FONT)))
        return font + c - '!';
    // The caps and shaded layouts share the capitals at font; the shaded one has its punctuation
    // 26 tiles lower.
    const int32_t k = (flags & TXF_SHADED_FONT) ? 26 : 0;
    // Caps digits lie just before the capitals and shaded ones just after: '3' is font - 7 or font
    // + 29.
    if (isDigit(c))
        return font + (c - '0') + (k ? 26 : -10);
    // Lower case follows the capitals in the caps layout and precedes them in the shaded one: 'b'
    // is font + 27 or font - 25.
    if (c >= 'a' && c <= 'z')
        return font + (c - 'a') + (k ? -26 : 26);
    if (c >= 'A' && c <= 'Z')
        return font + (c - 'A');
    switch (c)
    {
    case '-':
    case '_':
        return font - 11 - k;
    case '/':
    case '\\':
        return font + 68 - k;
    case '%':
        return font + 69 - k;
    // The label differences are distances from BIGALPHANUM, so they also hold for a style whose
    // font tile lies elsewhere.
    case '.':
        return font + (BIGPERIOD - BIGALPHANUM) - k;
    case ',':
        return font + (BIGCOMMA - BIGALPHANUM) - k;
    case '!':
        return font + (BIGX - BIGALPHANUM) - k;
    case '?':
        return font + (BIGQ - BIGALPHANUM) - k;
    case ';':
        return font + (BIGSEMI - BIGALPHANUM) - k;
    case ':':
        return font + (BIGCOLIN - BIGALPHANUM) - k;
    case '"':
    case '\'':
    case '`':
        return font + (BIGAPPOS - BIGALPHANUM) - k;
    case ' ':
    case '\t':
    case '\n':
    case 127:
        return font;
    // A character without a glyph is rewritten as a blank, so the caller spaces over it and draws
    // nothing.
    default:
        *cp = ' ';
        return font;
    }
}

// The empty text counts as one line, and "a\n" as two. The walk stops on p == end, so step has to
// land exactly on end.
int32_t Text_CountLines(const char *start, const char *end, int32_t step)
{
    int32_t lines = 1;
    for (const char *p = start; p != end && *p; p += step)
        if (*p == '\n')
            lines++;
    return lines;
}

int32_t Text_LineLength(const char *start, const char *end, int32_t step)
{
    int32_t n = 0;
    for (const char *p = start; p != end && *p && *p != '\n'; p += step)
        n++;
    return n;
}

TextExtent Text_Measure(int32_t font, int32_t x, int32_t y, int32_t zoom, int16_t blockAngle, const char *text,
                        int32_t orientation, int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap,
                        int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!text)
        return {0, 0};
    // With both axes spread the totals are the answer and the text need not be walked.
    if ((flags & TXF_SPREAD_X) && (flags & TXF_SPREAD_Y))
        return {glyphGap, lineGap};
    if (!(orientation & ORIENT_FIXED))
    {
        x <<= 16;
        y <<= 16;
        spaceWidth <<= 16;
        lineHeight <<= 16;
        glyphGap <<= 16;
        lineGap <<= 16;
    }
    return shiftOut(measureFixed(font, x, y, zoom, blockAngle, text, orientation, spaceWidth, lineHeight, glyphGap,
                                 lineGap, flags, x1, y1, x2, y2),
                    orientation);
}

// Measures the text first, then derives anchors and spread gaps from that extent, and only then
// walks the text to draw it. The returned extent is the given total on a spread axis and the
// measured one otherwise.
TextExtent Text_Draw(int32_t font, int32_t x, int32_t y, int32_t zoom, int16_t blockAngle, int16_t glyphAngle,
                     const char *text, int32_t shade, int32_t pal, int32_t orientation, int32_t alpha,
                     int32_t spaceWidth, int32_t lineHeight, int32_t glyphGap, int32_t lineGap, int32_t flags,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!text)
        return {0, 0};
    int32_t blend = 0;
    // A negative alpha selects a blend instead: -3 draws with blend 3, alpha 0 and the translucent
    // bit.
    if (alpha < 0)
    {
        blend = -alpha;
        orientation |= ORIENT_TRANSLUCENT;
        alpha = 0;
    }
    const int32_t callerOrientation = orientation;
    if (!(orientation & ORIENT_FIXED))
    {
        x <<= 16;
        y <<= 16;
        spaceWidth <<= 16;
        lineHeight <<= 16;
        glyphGap <<= 16;
        lineGap <<= 16;
    }
    // Anchored or spread text needs its lines fixed before drawing, so it breaks at newlines
    // alone. The bound test also knows just the quarter turns.
    if (spreadsOrAnchorsX(flags) || (flags & TXF_SPREAD_Y) || blockAngle % 512 != 0)
        flags &= ~TXF_WRAP;

    // Extent of the whole text, unspread.
    const int32_t measureFlags = flags & ~(TXF_SPREAD_X | TXF_SPREAD_Y);
    // On a spread axis the gap argument holds the total to fill, so 0 is passed to get the natural
    // size of the text.
    TextExtent extent = measureFixed(font, x, y, zoom, blockAngle, text, orientation | ORIENT_FIXED, spaceWidth,
                                     lineHeight, (flags & TXF_SPREAD_X) ? 0 : glyphGap,
                                     (flags & TXF_SPREAD_Y) ? 0 : lineGap, measureFlags, x1, y1, x2, y2);
    Spacing sp = zoomed(zoom, spaceWidth, lineHeight, glyphGap, lineGap);

    const int32_t length = (int32_t)strlen(text);
    const int32_t step = (flags & TXF_REVERSE) ? -1 : 1;
    const int32_t first = step > 0 ? 0 : length - 1;
    const int32_t lines = Text_CountLines(text, text + length, 1);
    const int32_t spreadTotalX = sp.g;
    char line[LINE_COPY_SIZE];

    // The width a line is anchored by, and the spread spacing for it.
    int32_t gap = sp.g;
    // Returns the line's offset from x and, as a side effect, sets gap for the glyphs of that
    // line. It must therefore run before the first glyph of each line when its result depends on
    // the line.
    auto anchorLine = [&](int32_t index, bool whole) -> int32_t
    {
        int32_t width;
        // A text of one line has already been measured as a whole, so no copy is needed.
        if (whole)
            width = extent.x;
        else
        {
            copyLine(text, length, index, step, line);
            width = measureFixed(font, x, y, zoom, blockAngle, line, orientation | ORIENT_FIXED, spaceWidth, lineHeight,
                                 (flags & TXF_SPREAD_X) ? 0 : glyphGap, (flags & TXF_SPREAD_Y) ? 0 : lineGap,
                                 measureFlags & ~TXF_REVERSE, x1, y1, x2, y2)
                        .x;
        }
        // The room left is shared among the gaps between characters: a total of 100 with 60 used
        // by 5 characters gives 40 / 4 = 10. A line of one character or none gets 0, which also
        // avoids dividing by zero.
        if (flags & TXF_SPREAD_X)
        {
            const int32_t chars = lineBytes(text, length, index, step);
            gap = chars <= 1 ? 0 : (spreadTotalX - width) / (chars - 1);
            width = spreadTotalX;
        }
        if (flags & TXF_ANCHOR_RIGHT)
            return -width;
        if (flags & TXF_ANCHOR_HCENTRE)
            return -(width / 2);
        return 0;
    };

    int32_t ox = 0, oy = 0;
    if (spreadsOrAnchorsX(flags))
    {
        // Recomputed below, so the total is read before the extent changes.
        ox = anchorLine(first, lines == 1);
        if (flags & TXF_SPREAD_X)
            extent.x = spreadTotalX;
    }
    // Same idea between lines: 3 lines of 24 in a total of 60 get (60 - 24) / 2 = 18 after each
    // break.
    if (flags & TXF_SPREAD_Y)
    {
        const int32_t total = sp.l;
        sp.l = lines == 1 ? 0 : (total - extent.y) / (lines - 1);
        extent.y = total;
    }
    // Comes after the spread so that the anchor uses the final height.
    if (flags & TXF_ANCHOR_BOTTOM)
        oy = -extent.y;
    else if (flags & TXF_ANCHOR_VCENTRE)
        oy = -(extent.y / 2);

    // cs is the cosine, sn the sine and ng the negated sine, read from one table by shifting the
    // angle a quarter or half turn.
    const int32_t cs = SineTable[(blockAngle + 512) & 2047], sn = SineTable[blockAngle & 2047],
                  ng = SineTable[(blockAngle + 1024) & 2047];
    const bool noAdvance = (flags & TXF_NO_ADVANCE) != 0;
    const int32_t breakLine = breakCandidate(font, zoom, flags, sp.h0);
    // Changes just the drawn size, to about 0.4; the pen still advances by zoom.
    const int32_t glyphZoom = (flags & TXF_GT_SMALL_GLYPHS) && isGt() ? 26214 : zoom;
    const int16_t angle = (int16_t)(blockAngle + glyphAngle);
    int32_t px = 0, py = 0, lineH = 0;
    // A colour code lasts until the next one, across line breaks too.
    int32_t currentPal = pal;

    auto lineBreak = [&]()
    {
        if (!(flags & TXF_NO_LINE_HEIGHT))
            py += lineH > breakLine ? lineH : breakLine;
        py += sp.l;
        px = lineH = 0;
    };

    for (Walker w(text, flags); !w.done();)
    {
        const int32_t code = w.colourCode();
        if (code >= 0)
        {
            // With TXF_KEEP_PAL the code is still consumed, so it is not drawn, but the palette
            // stays.
            if (!(flags & TXF_KEEP_PAL))
                currentPal = code;
            continue;
        }
        char c = (char)applyCase(w.at(w.index), flags);
        w.index += w.step;
        const int32_t glyph = Text_GlyphOffset(font, &c, flags);
        const uint8_t u = (uint8_t)c;
        if (u == '\n')
        {
            lineBreak();
            // The index is already past the newline, so this measures the line about to start.
            if (spreadsOrAnchorsX(flags))
                ox = anchorLine(w.index, false);
            continue;
        }
        // Blanks and character 127 are not drawn but still advance the pen below.
        if (!isBlank(u) && u != 127)
        {
            // Anchor offset and pen are kept unrotated and turned into screen axes here. At angle
            // 0 this is x + ox + px and y + oy + py.
            const int32_t X = x + mul14(ox, cs) + mul14(oy, ng) + mul14(px, cs) + mul14(py, ng);
            const int32_t Y = y + mul14(ox, sn) + mul14(oy, cs) + mul14(px, sn) + mul14(py, cs);
            Screen_DrawTile(X, Y, glyphZoom, angle, (int16_t)glyph, (int8_t)shade, (uint8_t)currentPal, orientation,
                            (uint8_t)alpha, (uint8_t)blend, x1, y1, x2, y2);
        }
        const int32_t width = charWidth(font, u, glyph, zoom, flags, sp.s);
        const int32_t candidate = isBlank(u) ? breakLine : zoom * tileHeight(glyph);
        if (candidate > lineH)
            lineH = candidate;
        const bool fixedDigit = (flags & TXF_FIXED_DIGITS) && isDigit(u);
        // gap replaces the plain glyph gap, since anchorLine may have spread it for this line.
        px += (noAdvance && !fixedDigit ? 0 : width) + (fixedDigit ? 0 : gap);
        if ((flags & TXF_WRAP) && wrapAngle(blockAngle) &&
            crossesWrapBound(x, y, px, blockAngle, orientation, x1, y1, x2, y2))
            lineBreak();
    }
    return shiftOut(extent, callerOrientation);
}

// ---- wrappers ----

TextExtent Text_DrawGameText(int32_t x, int32_t y, const char *text, int32_t shade, int32_t pal, int32_t orientation,
                             int32_t alpha, int32_t flags)
{
    // 0x81a includes ORIENT_FIXED and ORIENT_VIRTUAL, so x and y must be 16.16 on the 320 x 200
    // screen, and the extent comes back in 16.16.
    const TextStyle &st = GameTextStyle;
    return Text_Draw(st.fontTile, x, y, st.zoom, 0, 0, text, shade, pal, orientation | 0x81a, alpha, st.spaceWidth,
                     st.lineHeight, st.glyphGap, st.lineGap, flags | st.textFlags, 0, 0, fullClipX2(), fullClipY2());
}

// A setting of 400 leaves the value as it is; at 200 a zoom of 65536 becomes 32768.
int32_t Text_ScaleByTextScale(int32_t value)
{
    return (int32_t)((int64_t)value * g_settings.hud_textscale / 400);
}

TextExtent Text_DrawChatText(int32_t x, int32_t y, const char *text, int32_t shade, int32_t orientation, int32_t alpha,
                             int32_t flags)
{
    const TextStyle &st = GameTextStyle;
    return Text_Draw(st.fontTile, x, y, Text_ScaleByTextScale(st.zoom), 0, 0, text, shade, st.pal, orientation | 0x81a,
                     alpha, st.spaceWidth, st.lineHeight, st.glyphGap, st.lineGap, flags | st.textFlags, 0, 0,
                     fullClipX2(), fullClipY2());
}

// Uses the zoom, spacings and flags of Text_DrawChatText, so the two must change together for
// sizes to match what is drawn.
TextExtent Text_MeasureChatText(const char *text, int32_t flags)
{
    const TextStyle &st = GameTextStyle;
    return Text_Measure(st.fontTile, 0, 0, Text_ScaleByTextScale(st.zoom), 0, text, 0x81a, st.spaceWidth, st.lineHeight,
                        st.glyphGap, st.lineGap, flags | st.textFlags, 0, 0, fullClipX2(), fullClipY2());
}

int32_t minitext(int32_t x, int32_t y, const char *text, int32_t shade, int32_t pal, int32_t orientation)
{
    if (!text)
    {
        osdWriteFormatted("minitext: NULL text!\n");
        return 0;
    }
    const TextStyle &st = MiniTextStyle;
    // The HUD scaling below works on 16.16, so whole pixels are shifted first.
    if (!(orientation & ORIENT_FIXED))
    {
        x <<= 16;
        y <<= 16;
    }
    int32_t zoom = st.zoom;
    // Bit 0x1000 asks for HUD scaling, with 0x200 choosing the right-hand variant for x. hud_scale
    // is a percentage: 50 halves the zoom.
    if (orientation & 0x1000)
    {
        x = (orientation & 0x200) ? Hud_ScaleXRight16(x) : Hud_ScaleX16(x);
        y = Hud_ScaleY16(y);
        zoom = (int32_t)((int64_t)st.zoom * g_settings.hud_scale / 100);
    }
    // The mask drops 0x1000 and other high bits used here or not meant for drawing, keeping the
    // low twelve and 0x40000000. ORIENT_FIXED is added because x and y are 16.16 by now.
    const TextExtent e = Text_Draw(st.fontTile, x, y, zoom, 0, 0, text, shade, pal,
                                   (orientation & 0x40000FFF) | ORIENT_FIXED, 0, st.spaceWidth, st.lineHeight,
                                   st.glyphGap, st.lineGap, st.textFlags, 0, 0, fullClipX2(), fullClipY2());
    // Built from the x after HUD scaling, so the result is a scaled position when 0x1000 was set.
    const int32_t end = x + e.x;
    return (orientation & ORIENT_FIXED) ? end : end >> 16;
}

TextExtent Text_DrawBigText(int32_t x, int32_t y, int32_t shade, const char *text, int32_t orientation, int32_t flags)
{
    // x and y are 16.16, and the text starts 12 pixels above the given y. Raw carets keep '^' from
    // being read as a colour code.
    const TextStyle &st = BigTextStyle;
    return Text_Draw(st.fontTile, x, y - (12 << 16), st.zoom, 0, 0, text, shade, st.pal, orientation | ORIENT_FIXED, 0,
                     st.spaceWidth, st.lineHeight, st.glyphGap, st.lineGap,
                     flags | st.textFlags | TXF_GT_SMALL_GLYPHS | TXF_RAW_CARETS, 0, 0, fullClipX2(), fullClipY2());
}

TextExtent Text_DrawMenuTitle(int32_t x, int32_t y, const char *text)
{
    // 0x1000a is raw carets with horizontal and vertical centring, so x and y name the middle,
    // again lifted by 12 pixels.
    const TextStyle &st = BigTextStyle;
    return Text_Draw(st.fontTile, x, y - (12 << 16), st.zoom, 0, 0, text, 0, (uint8_t)g_settings.menuTitlePal, 0x81a, 0,
                     st.spaceWidth, st.lineHeight, st.glyphGap, st.lineGap, st.textFlags | 0x1000a, 0, 0, fullClipX2(),
                     fullClipY2());
}

TextExtent Text_DrawShadowed(int32_t dx, int32_t dy, int32_t font, int32_t x, int32_t y, int32_t zoom,
                             int16_t blockAngle, int16_t glyphAngle, const char *text, int32_t shade, int32_t pal,
                             int32_t orientation, int32_t alpha, int32_t spaceWidth, int32_t lineHeight,
                             int32_t glyphGap, int32_t lineGap, int32_t flags, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2)
{
    // The shift to 16.16 happens here because the shadow offset is scaled too. Both draws then get
    // ORIENT_FIXED, or they would shift a second time.
    const bool fixed = (orientation & ORIENT_FIXED) != 0;
    if (!fixed)
    {
        dx <<= 16;
        dy <<= 16;
        x <<= 16;
        y <<= 16;
        spaceWidth <<= 16;
        lineHeight <<= 16;
        glyphGap <<= 16;
        lineGap <<= 16;
    }
    // Drawn first so the text covers it. The offset follows the zoom: 1 pixel at zoom 32768 is
    // half a pixel.
    Text_Draw(font, x + mul16(dx, zoom), y + mul16(dy, zoom), zoom, blockAngle, glyphAngle, text, 127, 4,
              orientation | ORIENT_FIXED, alpha, spaceWidth, lineHeight, glyphGap, lineGap, flags, x1, y1, x2, y2);
    const TextExtent e =
        Text_Draw(font, x, y, zoom, blockAngle, glyphAngle, text, shade, pal, orientation | ORIENT_FIXED, alpha,
                  spaceWidth, lineHeight, glyphGap, lineGap, flags, x1, y1, x2, y2);
    return shiftOut(e, orientation);
}

TextExtent Text_DrawNumber(int32_t font, int32_t x, int32_t y, int32_t number, int32_t shade, int32_t pal,
                           int32_t orientation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t zoom)
{
    // The longest int, -2147483648, needs 11 characters and the NUL.
    char text[16];
    snprintf(text, sizeof(text), "%d", number);
    // The spacings are pixels: with 0x800 set they must be given in 16.16.
    return Text_Draw(font, x, y, zoom, 0, 0, text, shade, pal, orientation | 0x802, 0, 4 << 16, 8 << 16, 1 << 16, 0,
                     TXF_DIGIT_FONT | TXF_ANCHOR_HCENTRE, x1, y1, x2, y2);
}

int32_t Text_ScaleForChat(int32_t value)
{
    // Formed in 64 bits: a 16.16 zoom times the setting passes 32 bits.
    return (int32_t)((int64_t)value * g_settings.hud_textscale / 400);
}
