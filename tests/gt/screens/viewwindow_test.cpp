// The view window: its corners for screen sizes and HUD layouts, the screen-size steps, and the backdrop and
// border drawn around a reduced view.
#include "viewfixture.h"

#include <string>

namespace
{

using viewtest::ViewWorld;

// One call of the tile drawer, without the palette and the two other byte arguments that no test
// checks. x and y are 16.16 fixed point, while the cx and cy corners of the clip box are whole
// pixels.
struct TileCall
{
    int32_t x, y, zoom;
    int16_t angle, tile;
    int8_t shade;
    int32_t orientation;
    int32_t cx1, cy1, cx2, cy2;
};
// Filled by record, which is a plain function and has nowhere of its own to keep the calls.
std::vector<TileCall> drawn;

void record(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t, int32_t orientation,
            uint8_t, uint8_t, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    drawn.push_back({x, y, zoom, angle, tile, shade, orientation, cx1, cy1, cx2, cy2});
}

// The calls keep their drawing order, which the checks by index in BorderBandsStripsAndCorners
// depend on.
std::vector<TileCall> callsOf(int32_t tile)
{
    std::vector<TileCall> out;
    for (const TileCall &c : drawn)
        if (c.tile == tile)
            out.push_back(c);
    return out;
}

struct ViewWindowTest : ViewWorld
{
    void SetUp() override
    {
        ViewWorld::SetUp();
        drawn.clear();
        // With the drawer replaced, nothing is rendered and the tests read what would have been
        // drawn.
        Screen_DrawTile = record;
        // The window ends above the status bar, so the bar tile needs a height; 32 of 200 rows
        // leaves 168 for the view.
        tileSetSize(BOTTOMSTATUSBAR, 320, 32);
    }
    void TearDown() override
    {
        // Tile sizes are global, so the bar goes back to having none.
        tileSetSize(BOTTOMSTATUSBAR, 0, 0);
        ViewWorld::TearDown();
    }
    void screen(int32_t w, int32_t h) { world.setFrame(w, h, 0); }
};

// The bar is scaled with the screen: at 640x480 it takes 32 * 480 / 200 = 76.8 rows, leaving 403,
// so the last row is 402. At 1920x1080 size 16 insets the sides by 16 of 320 columns, times 6,
// which is 96.
TEST_F(ViewWindowTest, CornersForSizesAndLayouts)
{
    const struct Case
    {
        int32_t X, Y, size, scale, mode, barHeight, game;
        // Corners are inclusive, so a full 320-wide window ends at 319. storedSize is the setting
        // after the call has limited it: 70 becomes 64 and -3 becomes 0.
        int32_t x1, y1, x2, y2, storedSize;
    } cases[] = {
        {640, 480, 8, 100, 0, 32, 0x01, 0, 0, 639, 402, 8},
        {320, 200, 70, 100, 0, 32, 0x01, 112, 56, 207, 111, 64},
        {320, 200, -3, 100, 0, 32, 0x01, 0, 0, 319, 199, 0},
        {320, 200, 8, 50, 0, 32, 0x01, 0, 0, 319, 183, 8},
        {1920, 1080, 16, 100, 0, 32, 0x01, 96, 43, 1823, 863, 16},
        {320, 200, 12, 100, 1, 64, 0x40, 0, 0, 319, 199, 12},
        {320, 200, 12, 100, 0, 64, 0x40, 0, 0, 319, 162, 12},
        // A status bar as tall as the screen: no division by 200 - 200, the window keeps the full height.
        {320, 200, 16, 50, 0, 200, 0x01, 16, 0, 303, 99, 16},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        screen(c.X, c.Y);
        tileSetSize(BOTTOMSTATUSBAR, 320, c.barHeight);
        g_settings.r_size = c.size;
        g_settings.hud_scale = c.scale;
        g_settings.hud_statusbarmode = c.mode;
        // Cleared so that the 1s expected below come from this call.
        g_redrawBorder = g_redrawStatusBar = 0;
        // One queued persistent tile, which a size below 1 empties.
        persistentTiles[persistentHead].pagesLeft = 1;
        persistentTail = (persistentHead + 1) % PERSISTENT_TILE_COUNT;
        Screen_UpdateViewWindow();
        const std::string what = std::to_string(c.X) + "x" + std::to_string(c.Y) + " size " + std::to_string(c.size);
        EXPECT_EQ(c.x1, viewWindow.x1) << what;
        EXPECT_EQ(c.y1, viewWindow.y1) << what;
        EXPECT_EQ(c.x2, viewWindow.x2) << what;
        EXPECT_EQ(c.y2, viewWindow.y2) << what;
        EXPECT_EQ(c.storedSize, g_settings.r_size) << what;
        EXPECT_EQ(1, g_redrawBorder) << what;
        EXPECT_EQ(1, g_redrawStatusBar) << what;
        EXPECT_EQ(c.size < 1 ? 0 : 1, renderPersistentTileCount()) << what;
        // Empties the queue by hand, since for sizes of 1 and up the tile is still waiting.
        persistentTail = persistentHead;
    }
}

TEST_F(ViewWindowTest, OnlyTheGameModeRecomputes)
{
    g_settings.r_size = 16;
    videoModeMarker = 0;
    Screen_UpdateViewWindow();
    EXPECT_EQ(0, viewWindow.x1) << "outside the 3D mode the window stays";
    // 200 is the marker's value in the 3D mode. The same size 16 that was ignored before now moves
    // the left edge to 16.
    videoModeMarker = 200;
    Screen_UpdateViewWindow();
    EXPECT_EQ(16, viewWindow.x1);
}

// Steps within a row build on each other: each starts from the state the last one left. From size
// 8 a step of -4 first switches the bar mode, then goes to 4, then to the alternative HUD, then to
// 0, where it stops; positive steps go back the same way.
TEST_F(ViewWindowTest, StepsThroughTheLayouts)
{
    struct State
    {
        // The four settings that together make one layout. A step may change the size or one of
        // the others while the size stands still.
        int32_t size, mode, alt, custom;
    };
    const struct Case
    {
        const char *name;
        // flags go into statusBarFlags and rule layouts out; customCount says how many custom
        // layouts lie between the small HUD and size 8.
        int32_t game, flags, customCount;
        State start;
        std::vector<std::pair<int32_t, State>> steps;
    } cases[] = {
        {"down from the status bar and back",
         0x01,
         0,
         0,
         {8, 0, 0, 0},
         {{-4, {8, 1, 0, 0}},
          {-4, {4, 1, 0, 0}},
          {-4, {4, 1, 1, 0}},
          {-4, {0, 1, 1, 0}},
          {-4, {0, 1, 1, 0}},
          {4, {4, 1, 1, 0}},
          {4, {4, 1, 0, 0}},
          {4, {8, 1, 0, 0}},
          {4, {8, 0, 0, 0}},
          {4, {12, 0, 0, 0}},
          {0, {12, 0, 0, 0}}}},
        {"custom layouts",
         0x01,
         0,
         2,
         {4, 0, 0, 0},
         {{4, {4, 0, 0, 1}},
          {4, {4, 0, 0, 2}},
          {4, {8, 0, 0, 2}},
          {-4, {8, 1, 0, 2}},
          {-4, {4, 1, 0, 2}},
          {-4, {4, 1, 0, 1}}}},
        {"no full status bar: 12 down to the mini HUD", 0x01, 0x24, 0, {12, 0, 0, 0}, {{-4, {4, 0, 0, 0}}}},
        {"no mini HUD: 8 down to none, none up to 8",
         0x01,
         0x42,
         0,
         {8, 1, 0, 0},
         {{-4, {0, 1, 0, 0}}, {4, {8, 1, 0, 0}}}},
        {"no shrinking", 0x01, 0x08, 0, {12, 0, 0, 0}, {{4, {12, 0, 0, 0}}, {-4, {8, 0, 0, 0}}}},
        {"no size 0", 0x01, 0x41, 0, {4, 0, 1, 0}, {{-4, {4, 0, 1, 0}}}},
        {"GT",
         0x40,
         0,
         0,
         {8, 0, 0, 0},
         {{4, {12, 0, 0, 0}},
          {4, {16, 0, 0, 0}},
          {4, {20, 0, 0, 0}},
          {-4, {16, 0, 0, 0}},
          {-4, {12, 0, 0, 0}},
          {-4, {8, 0, 0, 0}}}},
        {"the top size", 0x01, 0, 0, {64, 0, 0, 0}, {{4, {64, 0, 0, 0}}, {-8, {56, 0, 0, 0}}}},
    };
    for (const Case &c : cases)
    {
        selectGame(c.game);
        g_settings.statusBarFlags = c.flags;
        g_viewSettings.customHudCount = c.customCount;
        g_settings.r_size = c.start.size;
        g_settings.hud_statusbarmode = c.start.mode;
        g_settings.hud_althud = c.start.alt;
        g_settings.hud_custom = c.start.custom;
        int step = 0;
        for (const auto &[delta, want] : c.steps)
        {
            Screen_StepViewSize(delta);
            const std::string what = std::string(c.name) + ", step " + std::to_string(++step);
            EXPECT_EQ(want.size, g_settings.r_size) << what;
            EXPECT_EQ(want.mode, g_settings.hud_statusbarmode) << what;
            EXPECT_EQ(want.alt, g_settings.hud_althud) << what;
            EXPECT_EQ(want.custom, g_settings.hud_custom) << what;
        }
    }
}

// The return value is what a caller needs to decide on the sound: 1 when any step was made, 0 when
// the layout stayed as it was.
TEST_F(ViewWindowTest, KeyStepTellsWhetherTheLayoutChanged)
{
    g_settings.r_size = 8;
    EXPECT_EQ(1, Screen_StepViewSizeKey(4));
    EXPECT_EQ(12, g_settings.r_size);
    g_settings.statusBarFlags = 0x08;
    EXPECT_EQ(0, Screen_StepViewSizeKey(4)) << "no shrinking: nothing changed, no sound";
    EXPECT_EQ(1, Screen_StepViewSizeKey(-4)) << "the other way still works";
}

TEST_F(ViewWindowTest, FullWindowDrawsNoBorder)
{
    giveTile(BIGHOLE, 64, 64, 7);
    Screen_UpdateViewWindow();
    // Screen_UpdateViewWindow has just set both flags, so they are cleared to show that drawing
    // the border sets them too.
    g_redrawBorder = g_redrawStatusBar = 0;
    Screen_DrawViewBorder();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(1, g_redrawBorder);
    EXPECT_EQ(1, g_redrawStatusBar);
}

// At size 16 the window is 16..303 by 8..159. The backdrop fills the bands around it and is
// clipped to them, and a four-pixel frame of strips and corners lies just outside the window.
TEST_F(ViewWindowTest, BorderBandsStripsAndCorners)
{
    giveTile(BIGHOLE, 64, 64, 7);
    giveTile(VIEWBORDER, 64, 4, 9);
    giveTile(VIEWBORDER + 1, 4, 4, 10);
    g_settings.r_size = 16;
    Screen_UpdateViewWindow();
    ASSERT_EQ(16, viewWindow.x1);
    ASSERT_EQ(8, viewWindow.y1);
    ASSERT_EQ(303, viewWindow.x2);
    ASSERT_EQ(159, viewWindow.y2);
    Screen_DrawViewBorder();

    // Top band: one row of five; sides: three rows of a left and a right tile; bottom: two rows of five.
    const std::vector<TileCall> backdrop = callsOf(BIGHOLE);
    // 5 for the top, 3 * 2 for the sides and 2 * 5 for the bottom. In drawing order the sides
    // start at index 5, left before right, and the bottom at 11.
    ASSERT_EQ(21u, backdrop.size());
    EXPECT_EQ(0, backdrop[0].y);
    EXPECT_EQ(6, backdrop[0].cy2) << "the top band ends a row above the window's edge";
    // 303 less 303 mod 64, which is 47, gives 256. Starting on a multiple of 64 keeps the pattern
    // joined to the other bands, and the clip at 304 cuts off what would cover the view.
    EXPECT_EQ(256 << 16, backdrop[6].x) << "the right band starts at x2 less x2 mod 64";
    EXPECT_EQ(304, backdrop[6].cx1);
    EXPECT_EQ(128 << 16, backdrop[11].y);
    EXPECT_EQ(160, backdrop[11].cy1);
    for (const TileCall &c : backdrop)
    {
        EXPECT_EQ(8, c.shade);
        EXPECT_EQ(88, c.orientation);
    }

    const std::vector<TileCall> strips = callsOf(VIEWBORDER);
    ASSERT_EQ(16u, strips.size()) << "three strips per side, five above and below";
    int left = 0, right = 0, top = 0, bottom = 0;
    for (const TileCall &c : strips)
    {
        // Each comparison adds 1 when it holds, so the four counters sort the strips by side. The
        // edges lie four pixels out: 16 - 4 = 12 on the left and 304 + 4 = 308 on the right.
        left += c.angle == 0 && c.x == 12 << 16;
        right += c.angle == 1024 && c.x == 308 << 16;
        top += c.angle == 512 && c.y == 4 << 16;
        bottom += c.angle == 1536 && c.y == 164 << 16;
        EXPECT_EQ(12, c.cx1);
        EXPECT_EQ(4, c.cy1);
        EXPECT_EQ(307, c.cx2);
        EXPECT_EQ(163, c.cy2);
    }
    EXPECT_EQ(3, left);
    EXPECT_EQ(3, right);
    EXPECT_EQ(5, top);
    EXPECT_EQ(5, bottom);

    const std::vector<TileCall> corners = callsOf(VIEWBORDER + 1);
    ASSERT_EQ(4u, corners.size());
    // Position and angle, clockwise from the top left, with a quarter turn of 512 more at each
    // corner.
    const int32_t want[4][3] = {{12, 4, 0}, {308, 4, 512}, {308, 164, 1024}, {12, 164, 1536}};
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(want[k][0] << 16, corners[k].x) << "corner " << k;
        EXPECT_EQ(want[k][1] << 16, corners[k].y) << "corner " << k;
        EXPECT_EQ(want[k][2], corners[k].angle) << "corner " << k;
    }
}

// The frag bar takes eight rows, so the window's top moves from 8 to 16 and the backdrop pattern
// moves down by 8 too. To fill the space above, the rows start nine tiles higher, at 8 - 576 =
// -568, and the clip box hides what is off the screen.
TEST_F(ViewWindowTest, FragBarShiftsTheBackdropGrid)
{
    giveTile(BIGHOLE, 64, 64, 7);
    g_numPlayers = 2;
    // Links a second player into the list after the first, which together with the game type gives
    // the frag bar its height.
    g_playerListNext[0] = 1;
    g_settings.gameType = 0;
    g_settings.r_size = 16;
    Screen_UpdateViewWindow();
    ASSERT_EQ(8, Hud_GetFragBarHeight());
    ASSERT_EQ(16, viewWindow.y1);
    Screen_DrawViewBorder();
    std::vector<int32_t> rows;
    // The clip edge picks out the top band and x 0 its first column, so each row of tiles is
    // counted once.
    for (const TileCall &c : callsOf(BIGHOLE))
        if (c.cy2 == viewWindow.y1 - 2 && c.x == 0)
            rows.push_back(c.y >> 16);
    ASSERT_EQ(10u, rows.size());
    EXPECT_EQ(8 - 64 * 9, rows.front());
    EXPECT_EQ(-56, rows[8]);
    EXPECT_EQ(8, rows[9]);
}

// With no game running the whole screen is background: the menu picture if that tile has a size,
// otherwise the repeated backdrop.
TEST_F(ViewWindowTest, BackdropWithoutAGame)
{
    ps().modeFlags = 0;
    // A background tile without size would step by nothing: nothing is drawn and the call returns.
    tileSetSize(BIGHOLE, 0, 0);
    Screen_DrawViewBorder();
    EXPECT_TRUE(drawn.empty());

    giveTile(BIGHOLE, 64, 64, 7);
    Screen_DrawViewBorder();
    // 320 / 64 is 5 columns, and 200 / 64 is a little over 3, so a fourth row is needed to reach
    // the bottom.
    EXPECT_EQ(20u, callsOf(BIGHOLE).size()) << "five columns by four rows";
    EXPECT_EQ(8, drawn[0].shade);

    drawn.clear();
    giveTile(MENUSCREEN, 320, 200, 3);
    for (int stretch = 0; stretch < 2; stretch++)
    {
        drawn.clear();
        g_settings.hud_bgstretch = stretch;
        Screen_DrawViewBorder();
        ASSERT_EQ(1u, drawn.size());
        EXPECT_EQ(160 << 16, drawn[0].x);
        EXPECT_EQ(100 << 16, drawn[0].y);
        EXPECT_EQ(16, drawn[0].shade);
        // The stretch setting adds one bit to the orientation, 74 + 1024 = 1098; position and
        // shade stay the same.
        EXPECT_EQ(stretch ? 1098 : 74, drawn[0].orientation);
    }
    // While this tile has a size it replaces the repeated backdrop, so the size is taken away
    // again.
    tileSetSize(MENUSCREEN, 0, 0);
}

} // namespace
