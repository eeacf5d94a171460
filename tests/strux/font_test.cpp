// Built-in font text: glyph bits, colour codes, backgrounds, the small font's cell and the right edge.
#include "render2dfixture.h"
#include "osd.h"
#include "osdstate.h"

#include <string>

using namespace render2dfixture;

namespace
{

// Compares drawn text with the font tables pixel by pixel, so the tests need no stored images.
struct FontText : Screen
{
    // The expected cell of a glyph at (x, y): colour where the glyph has a bit, else background (-1 keeps).
    void expectGlyph(const char *what, uint8_t ch, int32_t x, int32_t y, int colour, int background, bool small,
                     uint8_t under = 0)
    {
        const uint8_t *font = small ? fontTable4x6 : fontTable8x8;
        // The leftmost column of the cell is bit 7 in the 8x8 font but bit 6 in the small one. The
        // small cell begins at x - 1, which puts bit 5 at x itself.
        int32_t width = small ? 4 : 8, first = small ? 6 : 7, x0 = small ? x - 1 : x;
        for (int32_t r = 0; r < 8; r++)
            for (int32_t c = 0; c < width; c++)
            {
                bool set = font[ch * 8 + r] & (1 << (first - c));
                int expected = set ? colour : background < 0 ? under : background;
                ASSERT_EQ(at(x0 + c, y + r), expected) << what << ": glyph '" << ch << "' row " << r << " col " << c;
            }
    }
};

// A code takes up to three digits, so ^1234 sets colour 123 and draws the 4. A caret without a
// digit is drawn as text. With a base colour of 0 the code is still swallowed, but the colour
// stays 0.
TEST_F(FontText, ColourCodes)
{
    struct Case
    {
        const char *text;
        int16_t colour;
        const char *glyphs; // the glyphs drawn, in order
        int colours[3];
    } cases[] = {
        {"A^12B", 31, "AB", {31, 12}}, {"A^12B", 0, "AB", {0, 0}}, {"^5x", 40, "x", {5}},
        {"^x", 40, "^x", {40, 40}},    {"^1234", 40, "4", {123}},
    };
    for (const Case &c : cases)
    {
        clear(200);
        renderPrintText(16, 20, c.colour, 7, c.text, 0);
        for (int i = 0; c.glyphs[i]; i++)
            expectGlyph(c.text, (uint8_t)c.glyphs[i], 16 + 8 * i, 20, c.colours[i], 7, false);
        // The cell after the last glyph would show background 7 if anything more had been drawn,
        // so a pixel still at 200 proves the text ended there.
        EXPECT_EQ(at(16 + 8 * (int)strlen(c.glyphs), 20), 200) << c.text << ": nothing after the text";
    }
}

TEST_F(FontText, BackgroundNegativeKeepsPixels)
{
    clear(200);
    renderPrintText(0, 0, 31, -1, "M", 0);
    expectGlyph("background -1", 'M', 0, 0, 31, -1, false, 200);
    renderPrintText(0, 0, 31, 0, "M", 0);
    expectGlyph("background 0", 'M', 0, 0, 31, 0, false);
}

// The cells cover columns 10..13 and 14..17, which is why 9 and 18 are the nearest columns that
// must keep their colour.
TEST_F(FontText, SmallFontCellStartsOneColumnLeft)
{
    clear(200);
    renderPrintText(11, 30, 25, 3, "K7", 1);
    expectGlyph("small", 'K', 11, 30, 25, 3, true);
    expectGlyph("small", '7', 15, 30, 25, 3, true);
    EXPECT_EQ(at(9, 30), 200) << "column x - 2 untouched";
    EXPECT_EQ(at(18, 30), 200) << "two cells of 4 columns";
}

TEST_F(FontText, RightEdgeDropsTheRest)
{
    clear(200);
    renderPrintText(310, 0, 31, 0, "AB", 0);
    EXPECT_EQ(at(310, 3) == 200, false) << "310 + 8 <= 320: the first glyph is drawn";
    // The second glyph would end at 326, past the 320 columns. Had it run on into the next row it
    // would show at the left, so everything before column 310 is searched.
    int32_t written = 0;
    for (int32_t x = 0; x < 310; x++)
        for (int32_t y = 0; y < 8; y++)
            written += at(x, y) != 200;
    EXPECT_EQ(written, 0) << "the second glyph is dropped, not wrapped";
}

TEST_F(FontText, OffFrameRowsAndColumnsAreLeftAlone)
{
    clear(200);
    renderPrintText(-3, 196, 31, 0, "AB", 0); // would write above and below the frame without the bound
    // With x = -3, frame column 0 shows glyph column 3, which is bit 7 - 3 = 4. Of the eight rows
    // only the first four, 196..199, are on the frame.
    EXPECT_EQ(at(0, 196), (fontTable8x8['A' * 8] & (1 << 4)) ? 31 : 0) << "the visible part is drawn";
}

TEST_F(FontText, GlyphsHaveTheirLayout)
{
    int32_t nonEmpty8 = 0, nonEmpty4 = 0;
    for (int ch = 33; ch < 127; ch++)
    {
        uint8_t any8 = 0, any4 = 0, spare4 = 0;
        for (int r = 0; r < 8; r++)
        {
            any8 |= fontTable8x8[ch * 8 + r];
            any4 |= fontTable4x6[ch * 8 + r];
            // Mask 0x38 holds bits 5..3, the three columns a small glyph may use. Bits outside it,
            // or any bit in rows 6 and 7, end up in spare4.
            spare4 |= (uint8_t)(fontTable4x6[ch * 8 + r] & ~0x38) | (r >= 6 ? fontTable4x6[ch * 8 + r] : 0);
        }
        nonEmpty8 += any8 != 0;
        nonEmpty4 += any4 != 0;
        EXPECT_EQ(spare4, 0) << "small glyph " << ch << " stays in 3 columns and 6 rows";
    }
    // Codes 33 to 126 are 94 characters; the space is left out because its glyph would be empty.
    EXPECT_EQ(nonEmpty8, 94) << "every printable character has an 8x8 glyph";
    EXPECT_GE(nonEmpty4, 36 + 20) << "digits, letters and common signs have small glyphs";
}

TEST_F(FontText, ConsoleBuiltInFontDrawsThroughTheFontText)
{
    renderConnectConsoleFont();
    osdSetFastTextMode(1);
    clear(200);
    OsdDrawStringHook draw = osdActiveDrawString();
    ASSERT_NE(draw, nullptr);
    // The built-in string hook prints at column * 8 + 4, row * 8 + 4 once its colour is known.
    OsdDrawCursorHook cursor = osdActiveDrawCursor();
    if (cursor)
        cursor(0, 0, 0, 0);
    draw(1, 1, "W", 1, 0, 0);
    // Column 1 and row 1 start at 1 * 8 + 4 = 12, so the cell covers 12..19 both ways.
    int32_t written = 0;
    for (int32_t y = 12; y < 20; y++)
        for (int32_t x = 12; x < 20; x++)
            written += at(x, y) != 200;
    EXPECT_GT(written, 0) << "the console's text is drawn into the frame";
    // The mode outlives the test, so it is put back for the ones that follow.
    osdSetFastTextMode(0);
}

} // namespace
