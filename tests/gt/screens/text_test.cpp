// Screen text: glyph mapping, measuring, colour codes, wrapping, spreading, angles and the wrappers.
#include "hudfixture.h"

namespace
{

using hudtest::calls;
using hudtest::TileCall;

// Lays short strings out with the test font and compares the returned extents and the tile draws
// recorded in calls() with sums worked by hand from the glyph widths. measure() and draw() fix the
// font, the full zoom, the spacing and the 320 by 200 bounds, so a test names just what it varies;
// a test that needs another spacing, palette or alpha calls Text_Measure or Text_Draw itself.
// Draws pile up in calls(), so the list is cleared between draws unless they are counted together.
struct Text : hudtest::Hud
{
    // Measures in pixels with the game font: blank 5, line 7, glyph gap 1, line gap 2.
    TextExtent measure(const char *text, int32_t flags, int32_t x = 0)
    {
        return Text_Measure(STARTALPHANUM, x, 0, 65536, 0, text, 0, 5, 7, 1, 2, flags, 0, 0, 319, 199);
    }
    TextExtent draw(const char *text, int32_t flags, int32_t x = 0, int32_t y = 0, int16_t angle = 0,
                    int32_t orientation = 0)
    {
        return Text_Draw(STARTALPHANUM, x, y, 65536, angle, 0, text, 0, 0, orientation, 0, 5, 7, 1, 2, flags, 0, 0, 319,
                         199);
    }
    // The font's first tile is '!', so 'A' (65) lies 32 tiles on. The cast keeps a character above
    // 127 from going negative where char is signed.
    static int32_t glyph(char c) { return STARTALPHANUM + (uint8_t)c - '!'; }
};

TEST_F(Text, GlyphMappingByFlags)
{
    const int32_t F = 1000;
    const int32_t caps = TXF_CAPS_FONT, shaded = TXF_SHADED_FONT;
    // In the caps font 'C' is F + 2 and 'c' comes 26 tiles later, at F + 28; the shaded font has
    // its 'c' below the base, at F - 24. A character without a big glyph, such as '#', gives F and
    // comes back as a blank, while 127 also gives F but stays itself.
    const struct
    {
        int32_t flags;
        char c;
        int32_t glyph;
        // What the caller's variable holds afterwards: Text_GlyphOffset takes a pointer and may
        // overwrite the character with a blank.
        char after;
    } cases[] = {
        {TXF_DIGIT_FONT, '7', F + 7, '7'},
        {TXF_DIGIT_FONT, '-', F - 3, '-'},
        {0, '!', F, '!'},
        {0, 'A', F + 'A' - '!', 'A'},
        {0, (char)200, F + 200 - '!', (char)200},
        {caps, '3', F - 7, '3'},
        {shaded, '3', F + 29, '3'},
        {caps, 'c', F + 28, 'c'},
        {shaded, 'c', F - 24, 'c'},
        {caps, 'C', F + 2, 'C'},
        {caps, '-', F - 11, '-'},
        {shaded, '_', F - 37, '_'},
        {caps, '\\', F + 68, '\\'},
        {shaded, '%', F + 43, '%'},
        {caps, '.', F + BIGPERIOD - BIGALPHANUM, '.'},
        {caps, '!', F + BIGX - BIGALPHANUM, '!'},
        {caps, '?', F + BIGQ - BIGALPHANUM, '?'},
        {caps, ':', F + BIGCOLIN - BIGALPHANUM, ':'},
        {shaded, '`', F + BIGAPPOS - BIGALPHANUM - 26, '`'},
        {caps, ' ', F, ' '},
        {caps, 127, F, 127},
        {caps, (char)8, F, ' '},
        {caps, (char)128, F, ' '},
        {caps, '#', F, ' '},
    };
    for (const auto &c : cases)
    {
        // A writable copy, since the call may change the character and the table is const.
        char ch = c.c;
        EXPECT_EQ(c.glyph, Text_GlyphOffset(F, &ch, c.flags)) << "flags " << c.flags << " char " << (int)(uint8_t)c.c;
        EXPECT_EQ(c.after, ch) << "char " << (int)(uint8_t)c.c;
    }
}

// Glyph widths of the test font: 'A' 3, 'B' 4, '.' 4, '0' 6, 127 5, all 7 high.
TEST_F(Text, MeasuredExtents)
{
    // The glyph gap counts between characters and not after the last: "AB" is 3 + 1 + 4 = 8, "A B"
    // is 3 + 1 + 5 + 1 + 4 = 14. The tab with the dot flag is 3 + 1 + 4 * (5 + 4) + 1 + 4 = 45;
    // with tile 127, 5 wide, in the dot's place it is 49. Under the spread flags the gap arguments
    // 1 and 2 are read as totals, so they come back unchanged.
    const struct
    {
        const char *text;
        int32_t flags;
        int32_t w, h;
    } cases[] = {
        {"", 0, 0, 0},
        {"AB", 0, 8, 7},
        {"A B", 0, 14, 7},
        {"A\tB", TXF_SPACE_DOT, 45, 7}, // a tab is four blanks of 5 + the '.' width
        {"A\tB", TXF_SPACE_DOT | TXF_SPACE_TILE127, 49, 7},
        {"A\nB", 0, 4, 16},              // 7 + line gap 2, then the second line
        {"A\n", 0, 3, 7},                // a break as the last thing takes its line gap back
        {"10", TXF_FIXED_DIGITS, 10, 7}, // two '0' widths less a pixel each, no gaps
        {"^12AB", 0, 8, 7},              // the colour code takes no room
        {"^12AB", TXF_RAW_CARETS, 8 + 4 + 7 + 6 + 3, 7},
        {"AB", TXF_NO_ADVANCE, 2, 7},
        {"A\nB", TXF_NO_LINE_HEIGHT, 4, 4},
        {"A B", TXF_LINE_CAPITAL, 14, 14},
        {"AB", TXF_SPREAD_X, 1, 7},
        {"AB", TXF_SPREAD_X | TXF_SPREAD_Y, 1, 2}, // the totals as passed
    };
    for (const auto &c : cases)
    {
        const TextExtent e = measure(c.text, c.flags);
        EXPECT_EQ(c.w, e.x) << '"' << c.text << "\" flags " << c.flags;
        EXPECT_EQ(c.h, e.y) << '"' << c.text << "\" flags " << c.flags;
    }
    EXPECT_EQ(0, Text_Measure(STARTALPHANUM, 0, 0, 65536, 0, nullptr, 0, 5, 7, 1, 2, 0, 0, 0, 319, 199).x);
    // With 0x800 the spacing arguments are taken as 16.16 already, so all four are shifted here by
    // hand; the result is the same 8 pixels as for "AB" above.
    const TextExtent fixed =
        Text_Measure(STARTALPHANUM, 0, 0, 65536, 0, "AB", 0x800, 5 << 16, 7 << 16, 1 << 16, 2 << 16, 0, 0, 0, 319, 199);
    EXPECT_EQ(8 << 16, fixed.x) << "with 0x800 the extent stays 16.16";
}

// A glyph number outside the tile range measures nothing.
TEST_F(Text, GlyphOutsideTheTilesMeasuresNothing)
{
    // '~' is 93 tiles after '!', which from this base lands 53 past TILE_COUNT. Two glyphs without
    // width still leave the gap between them, 0 + 1 + 0 = 1, but there is no glyph to give a
    // height.
    const TextExtent e = Text_Measure(TILE_COUNT - 40, 0, 0, 65536, 0, "~~", 0, 5, 7, 1, 2, 0, 0, 0, 319, 199);
    EXPECT_EQ(1, e.x);
    EXPECT_EQ(0, e.y);
}

TEST_F(Text, ColourCodes)
{
    // A code is a caret and at most two digits, so "^123" selects palette 12 and draws the '3'. A
    // caret with no digit after it is drawn as itself. Text starts in the palette passed to
    // Text_Draw, 3 here, and a code acts from its place on. TXF_KEEP_PAL still swallows the code
    // but ignores its number.
    const struct
    {
        const char *text;
        int32_t flags;
        std::vector<std::pair<char, int>> glyphs; // character, palette
    } cases[] = {
        {"^12ab", 0, {{'a', 12}, {'b', 12}}},
        {"^1x", 0, {{'x', 1}}},
        {"^123", 0, {{'3', 12}}},
        {"a^", 0, {{'a', 3}, {'^', 3}}},
        {"^12ab", TXF_RAW_CARETS, {{'^', 3}, {'1', 3}, {'2', 3}, {'a', 3}, {'b', 3}}},
        {"^12ab", TXF_KEEP_PAL, {{'a', 3}, {'b', 3}}},
        {"ab^2c", 0, {{'a', 3}, {'b', 3}, {'c', 2}}},
    };
    for (const auto &c : cases)
    {
        calls().clear();
        Text_Draw(STARTALPHANUM, 0, 0, 65536, 0, 0, c.text, 0, 3, 0, 0, 5, 7, 1, 2, c.flags, 0, 0, 319, 199);
        // Stops the test before the loop below could index past the recorded calls, as it would if
        // a glyph went missing.
        ASSERT_EQ(c.glyphs.size(), calls().size()) << c.text;
        for (size_t i = 0; i < c.glyphs.size(); i++)
        {
            EXPECT_EQ(glyph(c.glyphs[i].first), calls()[i].tile) << c.text << " glyph " << i;
            EXPECT_EQ(c.glyphs[i].second, calls()[i].pal) << c.text << " glyph " << i;
        }
    }
}

TEST_F(Text, CaseFlags)
{
    // Upper-casing comes before the swap: with both flags "aBc" becomes "ABC" and then "abc". The
    // other order would end in "ABC".
    const struct
    {
        int32_t flags;
        const char *expected;
    } cases[] = {{TXF_UPPER, "ABC"}, {TXF_UPPER | TXF_SWAP_CASE, "abc"}, {TXF_SWAP_CASE, "AbC"}, {0, "aBc"}};
    for (const auto &c : cases)
    {
        calls().clear();
        draw("aBc", c.flags);
        ASSERT_EQ(3u, calls().size());
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(glyph(c.expected[i]), calls()[i].tile) << "flags " << c.flags << " glyph " << i;
    }
}

// Placement: glyphs follow their advances; the arguments are pixels without 0x800.
TEST_F(Text, GlyphPositions)
{
    draw("A B", 0, 10, 20);
    ASSERT_EQ(2u, calls().size()) << "a blank is not drawn";
    EXPECT_EQ(10 << 16, calls()[0].x);
    EXPECT_EQ(20 << 16, calls()[0].y);
    EXPECT_EQ((10 + 3 + 1 + 5 + 1) << 16, calls()[1].x);

    calls().clear();
    // The reversed line still starts at x 10 and runs to the right: 'B' is placed first and 'A'
    // follows its advance, at 10 + 4 + 1 = 15.
    draw("AB", TXF_REVERSE, 10, 20);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(glyph('B'), calls()[0].tile);
    EXPECT_EQ((10 + 4 + 1) << 16, calls()[1].x);

    calls().clear();
    // 512 is a quarter of the 2048-unit turn, so the advance of 'A', 3 + 1, is added to y instead
    // of x.
    draw("AB", 0, 10, 20, 512);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(10 << 16, calls()[1].x) << "at 512 the line runs down";
    EXPECT_EQ((20 + 4) << 16, calls()[1].y);
    EXPECT_EQ(512, calls()[1].angle);

    calls().clear();
    // The block is 7 + 2 + 7 = 16 high, which puts its first line at y 84 and the second 9 lower,
    // at 93. The line widths 3 and 4 give x 97 and 96.
    draw("A\nB", TXF_ANCHOR_RIGHT | TXF_ANCHOR_BOTTOM, 100, 100);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ((100 - 3) << 16, calls()[0].x) << "each line anchored by its own width";
    EXPECT_EQ((100 - 16) << 16, calls()[0].y);
    EXPECT_EQ((100 - 4) << 16, calls()[1].x);
    EXPECT_EQ((100 - 16 + 9) << 16, calls()[1].y);
}

TEST_F(Text, WrapKeepsTheCrossingGlyphOnItsLine)
{
    // Bound 305: the second A ends at 308.
    const TextExtent e = draw("AAAA", TXF_WRAP, 300, 10);
    ASSERT_EQ(4u, calls().size());
    // The pen goes 300, 304, 308, and the bound is tested after a glyph is placed, so two glyphs
    // fit on a line. The next line returns to x 300 and drops by 7 + 2.
    const int32_t expected[4][2] = {{300, 10}, {304, 10}, {300, 19}, {304, 19}};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(expected[i][0] << 16, calls()[i].x) << "glyph " << i;
        EXPECT_EQ(expected[i][1] << 16, calls()[i].y) << "glyph " << i;
    }
    EXPECT_EQ(4, e.x);

    calls().clear();
    draw("AAAA", TXF_WRAP | TXF_ANCHOR_HCENTRE, 300, 10);
    for (const TileCall &c : calls())
        EXPECT_EQ(10 << 16, c.y) << "a centred text never wraps";

    calls().clear();
    // The pen goes 314, 318, 322: the third glyph crosses 320 and stays, the fourth wraps.
    draw("AAAA", TXF_WRAP, 310, 10, 0, 2);
    EXPECT_EQ(10 << 16, calls()[2].y) << "with 0x2 the bound is 320";
    EXPECT_EQ(19 << 16, calls()[3].y);
}

TEST_F(Text, SpreadSpacing)
{
    // Total 40 for "ABA": widths 10, gaps (40 - 10) / 2.
    Text_Draw(STARTALPHANUM, 0, 0, 65536, 0, 0, "ABA", 0, 0, 0, 0, 5, 7, 40, 2, TXF_SPREAD_X, 0, 0, 319, 199);
    ASSERT_EQ(3u, calls().size());
    EXPECT_EQ((3 + 15) << 16, calls()[1].x);

    calls().clear();
    // A single character has no gap to stretch, so the total of 20 stands as the width: x is 100 -
    // 20 = 80, where the glyph's own width would give 97.
    const TextExtent e = Text_Draw(STARTALPHANUM, 100, 0, 65536, 0, 0, "A", 0, 0, 0, 0, 5, 7, 20, 2,
                                   TXF_SPREAD_X | TXF_ANCHOR_RIGHT, 0, 0, 319, 199);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(80 << 16, calls()[0].x) << "one character is anchored by the total";
    EXPECT_EQ(20, e.x);

    calls().clear();
    // Three lines have two gaps, hence the halving: (2 - 21) / 2 = -9.5, and the second line
    // starts at 7 - 9.5 = -2.5. A total smaller than the text makes the lines overlap.
    draw("A\nB\nA", TXF_SPREAD_Y, 0, 0);
    // Spread to a total of 2 pixels: (2 - measured 21) / 2 per line, truncated toward zero.
    ASSERT_EQ(3u, calls().size());
    EXPECT_EQ((7 << 16) + ((2 << 16) - (21 << 16)) / 2, calls()[1].y);
}

TEST_F(Text, NumbersAndBigText)
{
    // The 13 pixels are halved in 16.16, so 13 << 15 is 6.5 and the first glyph starts at 93.5
    // without losing the half pixel.
    const TextExtent e = Text_DrawNumber(DIGITALNUM, 100 << 16, 50 << 16, -5, 0, 0, 0, 0, 0, 319, 199, 65536);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(DIGITALNUM - 3, calls()[0].tile) << "the minus sign through the digit mapping";
    EXPECT_EQ(DIGITALNUM + 5, calls()[1].tile);
    EXPECT_EQ((100 << 16) - (13 << 15), calls()[0].x) << "centred on x";
    EXPECT_EQ(13 << 16, e.x);

    useGame(0x40);
    calls().clear();
    // Drawn size and spacing use separate factors: 0.4 * 65536 is cut to 26214 for the glyph,
    // while the 10-pixel 'A' advances by 10 * 0.5 = 5.
    Text_DrawBigText(50 << 16, 50 << 16, 0, "AB", 0, 0);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(26214, calls()[0].zoom) << "GT glyphs at 0.4";
    EXPECT_EQ((50 << 16) + 5 * 65536, calls()[1].x) << "spaced at the style's 0.5";
    EXPECT_EQ(38 << 16, calls()[0].y) << "12 pixels up";
}

// A character outside the big font's set is laid out as a blank; the caller's text is left alone.
TEST_F(Text, UnknownBigFontCharacterIsABlank)
{
    // The literal is split because B is a hex digit: written as one string, the escape would run
    // on and read as \x1B.
    char text[] = "A\x01"
                  "B";
    // The glyph mapping writes its blank through the pointer it gets, so the last check shows that
    // this never reaches the caller's array. 'A' is 10 wide and the blank 5, which puts 'B' at 15.
    Text_DrawBigText(0, 20 << 16, 0, text, 0, 0);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(BIGALPHANUM + 1, calls()[1].tile);
    EXPECT_EQ((10 + 5) << 16, calls()[1].x);
    EXPECT_EQ('\x01', text[1]);
}

TEST_F(Text, MiniTextOnTheHud)
{
    g_settings.r_size = 4;
    g_settings.hud_scale = 50;
    // At a HUD scale of 50 the x of 10 becomes 5 pixels, counted from 320. The line then advances
    // 1 + 0.5 + 1.5 = 3, and the end is returned in whole pixels.
    const int32_t end = minitext(10, 20, "AB", 0, 5, 0x1000 | 0x200 | 0x1a);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ((320 << 16) - (5 << 16), calls()[0].x) << "x from the right edge";
    EXPECT_EQ(0x800 | 0x200 | 0x1a, calls()[0].orientation) << "0x1000 is not passed on";
    EXPECT_EQ(32768, calls()[0].zoom);
    EXPECT_EQ(5, calls()[0].pal);
    EXPECT_EQ(315 + 3, end) << "mini glyphs 'A' 2 and 'B' 3 wide at half size, gap 0.5";

    EXPECT_EQ(0, minitext(0, 0, nullptr, 0, 0, 0));
    EXPECT_EQ("minitext: NULL text!\n", console.take());
}

TEST_F(Text, ChatTextScalesWithTextScale)
{
    // 400 is the full size: the scaled value is value * hud_textscale / 400, so 400 stays 400 here
    // and becomes 100 at a setting of 100.
    g_settings.hud_textscale = 400;
    Text_DrawChatText(0, 0, "A", 0, 0, 0, 0);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(65536, calls()[0].zoom);
    EXPECT_EQ(0x81a, calls()[0].orientation);
    EXPECT_EQ(400, Text_ScaleByTextScale(400));
    g_settings.hud_textscale = 100;
    EXPECT_EQ(100, Text_ScaleByTextScale(400));
    // Back to the full size, at which 'A' measures its unscaled 3 pixels.
    g_settings.hud_textscale = 400;
    EXPECT_EQ(3 << 16, Text_MeasureChatText("A", 0).x);
}

TEST_F(Text, NegativeAlphaIsABlendTable)
{
    // An ordinary draw goes first and is counted too, so the draw under test is calls()[1].
    draw("A", 0, 0, 0, 0, 0);
    // An alpha of -3 selects blend table 3: the sign is dropped, orientation bit 1 is set, and the
    // alpha passed on is 0.
    Text_Draw(STARTALPHANUM, 0, 0, 65536, 0, 0, "A", 0, 0, 0, -3, 5, 7, 1, 2, 0, 0, 0, 319, 199);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(3, calls()[1].blend);
    EXPECT_EQ(1, calls()[1].orientation & 1);
    EXPECT_EQ(0, calls()[1].alpha);
}

TEST_F(Text, StylesCompletedForTheGame)
{
    EXPECT_EQ(STARTALPHANUM, GameTextStyle.fontTile);
    EXPECT_EQ(7 << 16, GameTextStyle.lineHeight);
    EXPECT_EQ(0, MiniTextStyle.textFlags & TXF_UPPER);
    // Put back to its starting form, so that the flag tested next comes from this
    // Text_CompleteStyles call.
    MiniTextStyle = miniStyle0();
    Text_CompleteStyles(0);
    EXPECT_NE(0, MiniTextStyle.textFlags & TXF_UPPER) << "no lower-case mini glyphs";
    // The zooms are 16.16 fractions cut to whole numbers: 32768 is 0.5, 13107 is 0.2 and 6553 is
    // 0.1.
    useGame(0x40);
    EXPECT_EQ(32768, BigTextStyle.zoom);
    EXPECT_EQ(10 << 16, GameTextStyle.spaceWidth);
    EXPECT_EQ(13107, BigTextStyle.cursorZoom);
    EXPECT_EQ(6553, MiniTextStyle.cursorZoom2);
}

} // namespace
