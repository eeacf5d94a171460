// The console drawn in the game's font tiles, against a recording screen-tile drawer.
#include "consoledraw.h"

#include "baselayer.h"
#include "frame.h"
#include "glrenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct TileCall
{
    // Positions are 16.16 fixed point, so pixel 24 is recorded as 24 * 65536, and a zoom of 65536
    // means unscaled.
    int32_t x, y, zoom;
    int16_t angle, tile;
    int8_t shade;
    uint8_t palette;
    // The clip rectangle includes its far corner: a 640 x 480 screen gives 639 and 479.
    int32_t orientation, cx1, cy1, cx2, cy2;
};
std::vector<TileCall> calls;
int viewUpdates = 0;

void recordTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t palette,
                int32_t orientation, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    // The braces fill TileCall by position, so its fields must stay in the order of these
    // parameters.
    calls.push_back({x, y, zoom, angle, tile, shade, palette, orientation, cx1, cy1, cx2, cy2});
}
// The font's "W" is 8 wide and 7 high: 8 x 8 cells.
int32_t fontWidth(int32_t)
{
    return 8;
}
int32_t fontHeight(int32_t)
{
    // A height of 7 still gives rows 8 pixels apart in the expected positions.
    return 7;
}
uint8_t background(void)
{
    // Must differ from the 0xAA that the frame test fills with, or cleared bytes could not be told
    // from untouched ones.
    return 16;
}
void updateView(void)
{
    viewUpdates++;
}

class ConsoleDraw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The seam is global, so SetUp installs the recorders for each test and TearDown empties
        // it again.
        consoleDrawSeam = {recordTile, fontWidth, fontHeight, background, updateView};
        // The first two numbers are the tiles for '!' and '~': 2822 + 126 - 33 = 2915. The third
        // is the cursor tile. Resetting the whole struct here undoes any scale or factor an
        // earlier test changed.
        consoleFont = {2822, 2915, 2821, 1.0f, 1.0f, 1.0f, 1.0f};
        xdim = 640;
        ydim = 480;
        calls.clear();
    }
    void TearDown() override { consoleDrawSeam = {}; }
    // Changes both fields together, because scaleRecip has to remain 1 / scale.
    static void setScale(float s)
    {
        consoleFont.scale = s;
        consoleFont.scaleRecip = 1.0f / s;
    }
};

TEST_F(ConsoleDraw, LayoutFollowsScaleAndFontFactors)
{
    // Expected columns are 640 / (8 * scale) * layoutFactor, and zoom is 65536 * scale *
    // drawFactor. The third case gives 640 / 8 * 2 = 160 columns at zoom 32768.
    struct Case
    {
        float scale, drawFactor, layoutFactor;
        int32_t columns, rows, zoom;
        const char *why;
    } cases[] = {
        {1, 1, 1, 80, 60, 65536, "8 x 8 cells on 640 x 480"},
        {2, 1, 1, 40, 30, 131072, "osdscale 2"},
        {1, 0.5f, 2, 160, 120, 32768, "the GT games: layout doubled, drawing halved"},
        {3, 1, 1, 27, 20, 196608, "osdscale 3: 26.67 columns round to 27"},
    };
    for (const Case &c : cases)
    {
        setScale(c.scale);
        consoleFont.drawFactor = c.drawFactor;
        consoleFont.layoutFactor = c.layoutFactor;
        EXPECT_EQ(Console_ColumnsForWidth(640), c.columns) << c.why;
        EXPECT_EQ(Console_RowsForHeight(480), c.rows) << c.why;
        calls.clear();
        Console_DrawChar(0, 0, 'A', 0, 0);
        // Stops the test before calls[0] is read from an empty vector.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].zoom, c.zoom) << c.why;
    }
}

TEST_F(ConsoleDraw, CharacterTilesAndPositions)
{
    Console_DrawChar(3, 2, 'A', 5, 12);
    ASSERT_EQ(calls.size(), 1u);
    // This reference dies at the clear below, so every check through t has to come before it.
    const TileCall &t = calls[0];
    EXPECT_EQ(t.tile, 2822 + 'A' - 33);
    EXPECT_EQ(t.x, 3 * 8 * 65536);
    EXPECT_EQ(t.y, 2 * 8 * 65536);
    EXPECT_EQ(t.shade, 5);
    EXPECT_EQ(t.palette, 12);
    EXPECT_EQ(t.orientation, 24);
    EXPECT_EQ(t.angle, 0);
    EXPECT_EQ(t.cx1, 0);
    EXPECT_EQ(t.cy1, 0);
    EXPECT_EQ(t.cx2, 639);
    EXPECT_EQ(t.cy2, 479);

    calls.clear();
    // 0x1F lies below the font's range, and 0x7F would land on tile 2916, one past the last.
    for (char c : {' ', '\t', '\x1f', '\x7f'})
        Console_DrawChar(0, 0, c, 0, 0);
    EXPECT_TRUE(calls.empty()) << "blanks and characters outside the font draw nothing";
    Console_DrawChar(0, 0, '!', 0, 0);
    Console_DrawChar(0, 0, '~', 0, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tile, 2822);
    EXPECT_EQ(calls[1].tile, 2915) << "the last font tile";
}

TEST_F(ConsoleDraw, StringAdvancesOneCellPerCharacter)
{
    // Five characters from column 1 occupy columns 1 to 5. The space in column 2 and the tab in
    // column 4 draw nothing, leaving tiles in columns 1, 3 and 5.
    Console_DrawString(1, 4, "a b\tc", 5, 2, 7);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].x, 8 * 65536);
    EXPECT_EQ(calls[1].x, 3 * 8 * 65536) << "the space still takes its cell";
    EXPECT_EQ(calls[2].x, 5 * 8 * 65536);
    for (const TileCall &t : calls)
    {
        EXPECT_EQ(t.y, 4 * 8 * 65536);
        EXPECT_EQ(t.shade, 2) << "text outside the console's ring keeps the given shade";
        EXPECT_EQ(t.palette, 7);
    }
}

TEST_F(ConsoleDraw, CursorBlinksEvery64Ticks)
{
    struct Case
    {
        int32_t now;
        // Shown for elapsed ticks 0 to 63, hidden for 64 to 127, shown again from 128. The cases
        // sit on both sides of each change.
        bool shown;
    } cases[] = {{100, true}, {163, true}, {164, false}, {227, false}, {228, true}};
    for (const Case &c : cases)
    {
        totalclock.ticks = c.now;
        calls.clear();
        Console_DrawCursor(2, 3, 0, 100);
        EXPECT_EQ(calls.size(), c.shown ? 1u : 0u) << c.now - 100 << " ticks after the key press";
    }
    // Zero elapsed ticks puts both calls in the visible phase, so only the third argument, the
    // insert or overwrite mode, differs.
    totalclock.ticks = 100;
    calls.clear();
    Console_DrawCursor(2, 3, 0, 100);
    Console_DrawCursor(2, 3, 1, 100);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tile, 2822 + 62) << "insert mode draws \"_\"";
    EXPECT_EQ(calls[0].y, (3 * 8 + 2) * 65536) << "two pixels below the cell's top";
    EXPECT_EQ(calls[1].tile, 2821) << "overwrite mode draws the cursor tile";
    EXPECT_EQ(calls[1].y, (3 * 8 - 1) * 65536) << "one pixel above it";
    for (const TileCall &t : calls)
    {
        EXPECT_EQ(t.x, 2 * 8 * 65536);
        EXPECT_EQ(t.shade, 0);
        EXPECT_EQ(t.palette, 8);
    }
    // The clock is global, and the fixture does not reset it.
    totalclock = {};
}

TEST_F(ConsoleDraw, ClearRowsDarkensTheConsoleArea)
{
    std::vector<uint8_t> frame(642 * 480, 0xAA);
    frameTarget.pixels = frame.data();
    frameTarget.bytesPerLine = 642; // not a whole number of words a row
    xdim = 642;
    // Nine text rows cover 80 pixel rows: 9 * 8 = 72, plus 8 more.
    Console_ClearRows(80, 9);
    for (size_t i = 0; i < 80 * 642; i++)
        ASSERT_EQ(frame[i], 16) << "byte " << i << " of the first 80 rows";
    EXPECT_EQ(frame[80 * 642], 0xAA) << "row 80 is below the console";

    // Refilled so that the last byte can only be 16 if the next call reached it.
    std::fill(frame.begin(), frame.end(), 0xAA);
    // A hundred text rows would need over 800 pixel rows, but the buffer holds 480, so an
    // unlimited fill would run past its end.
    Console_ClearRows(80, 100);
    EXPECT_EQ(frame.back(), 16) << "limited to the frame's height";
    frameTarget.pixels = nullptr;
    Console_ClearRows(80, 9); // no frame locked: nothing happens
}

#if THORNVEL_GL
struct RectCall
{
    // Here x2 and y2 are exclusive, unlike the tile clip rectangle: full width is 640, not 639.
    int32_t x1, y1, x2, y2;
    uint8_t r, g, b, a;
};
// At namespace scope so that the lambda below can reach it without a capture.
std::vector<RectCall> rects;

TEST_F(ConsoleDraw, ClearRowsInTheGLRendererDarkensWithGL)
{
    // At 32 bits per pixel there is no 8-bit frame to fill: the GL renderer must darken the rows itself.
    rects.clear();
    glRenderer.glpoly_fillScreenRect = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g,
                                          uint8_t b, uint8_t a) {
        rects.push_back({x1, y1, x2, y2, r, g, b, a});
    };
    const int32_t savedMode = renderMode, savedMarker = videoModeMarker;
    frameTarget.pixels = nullptr;
    xdim = 640;
    renderMode = 3;
    videoModeMarker = 200;
    Console_ClearRows(80, 9);
    renderMode = 0;
    Console_ClearRows(80, 9); // the software renderer without a frame: nothing
    // Globals are restored before the first ASSERT, since a failing ASSERT leaves the test at
    // once.
    renderMode = savedMode;
    videoModeMarker = savedMarker;
    glRenderer.glpoly_fillScreenRect = nullptr;
    // Both rectangles come from the first call, the darkened area and then the band. A larger
    // count would mean that the call with renderMode 0 drew too.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x1, 0);
    EXPECT_EQ(rects[0].y1, 0);
    EXPECT_EQ(rects[0].x2, 640);
    EXPECT_EQ(rects[0].y2, rects[1].y1) << "the band lies along the lower edge";
    // 0.67 * 255 = 170.85, rounded to 171.
    EXPECT_EQ(rects[0].a, 171) << "black at 0.67 opacity";
    // The bytes are added as int, so the sum is 0 only when all three are 0.
    EXPECT_EQ(rects[0].r + rects[0].g + rects[0].b, 0);
    EXPECT_EQ(rects[1].x2, 640);
    EXPECT_EQ(rects[1].y2, 80) << "the same 80 rows as in software";
    EXPECT_LT(rects[1].y1, 80);
    EXPECT_EQ(rects[1].a, 255) << "the band is solid";
    EXPECT_EQ(rects[1].r + rects[1].g + rects[1].b, 0);
}
#endif

TEST_F(ConsoleDraw, OnShowUpdatesTheView)
{
    // SetUp leaves this counter alone, so the test zeroes it itself.
    viewUpdates = 0;
    Console_OnShow(1);
    Console_OnShow(0);
    EXPECT_EQ(viewUpdates, 2);
}

} // namespace
