// HUD primitives, status-bar digits and element drawers, on the recorded screen-tile calls.
#include "hudfixture.h"
#include "renderfixture.h"

#include <cstdlib>

namespace
{

using hudtest::calls;
using hudtest::callsOf;
using hudtest::TileCall;

// Checks the HUD drawing functions by what they send to the screen instead of by pixels. The base
// fixture points Screen_DrawTile at a recorder, so each drawing call appends a TileCall, and a
// test reads the list back through calls() or callsOf(). Positions are 16.16 fixed point on a 320
// x 200 screen, hence the shifts by 16 in the expected values. Tests that draw more than once
// clear the list between draws, since it otherwise keeps growing. Settings, label variables and
// tile sizes are globals that carry over from one table case to the next, so a case has to set
// whatever it depends on.
struct HudParts : hudtest::Hud
{
    void SetUp() override
    {
        // The base set-up must come first: it selects the game kind, which fills in the label
        // variables used as indices below.
        Hud::SetUp();
        tileSizes[BOTTOMSTATUSBAR] = {320, 34};
        tileSizes[WEAPONBAR] = {320, 40};
        for (int32_t icon : {FIRSTAID_ICON, STEROIDS_ICON, HOLOBRAX_ICON, JETPACK_ICON, HEAT_ICON, AIRTANK_ICON,
                             BOOT_ICON, ARROW, FRAGBAR})
            tileSizes[icon] = {20, 20};
    }
    // Each call's x and y in whole pixels (positions that land on pixels in these cases).
    static std::vector<std::pair<int32_t, int32_t>> positions(const std::vector<TileCall> &list)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const TileCall &c : list)
            out.push_back({c.x >> 16, c.y >> 16});
        return out;
    }
};

TEST_F(HudParts, Placement)
{
    // The order must match the fns array in the loop below, because the enumerator is used as its
    // index.
    enum Fn
    {
        X16,
        XRIGHT16,
        Y16,
        X,
        XRIGHT,
        Y
    };
    // At size 8 the scaled area is centred across and rests on the bottom edge: at 36 percent, x 0
    // becomes (320 - 115.2) / 2 = 102.4 pixels, or 6710886, while y 200 stays 200. At size 4 X
    // counts from the left edge and XRIGHT from the right: 10 becomes 3.6 pixels, 235929, and
    // 20971520 - 235929 = 20735591. Y then counts from the top, but Y16 still from the bottom.
    const struct
    {
        int32_t scale, size;
        Fn fn;
        int32_t arg, expected;
    } cases[] = {
        {100, 8, X16, 12345, 12345},
        {100, 8, XRIGHT16, 12345, 12345},
        {100, 8, Y16, 12345, 12345},
        {100, 8, X, 10, 10 << 16},
        {100, 8, Y, 10, 10 << 16},
        {36, 8, X16, 0, 6710886},
        {36, 8, Y, 200, 13107200},
        {36, 8, XRIGHT, 10, 6710886 + 235929},
        {36, 4, XRIGHT, 10, 20735591},
        {36, 4, X, 10, 235929},
        {36, 4, Y, 10, 235929},
        {36, 4, Y16, 0, 13107200 - 4718592},
        {100, 4, XRIGHT16, 65536, 20905984},
        {50, 0, X16, -65536, (20971520 - 10485760) / 2 - 32768},
    };
    for (const auto &c : cases)
    {
        g_settings.hud_scale = c.scale;
        g_settings.r_size = c.size;
        int32_t (*const fns[])(int32_t) = {Hud_ScaleX16, Hud_ScaleXRight16, Hud_ScaleY16,
                                           Hud_ScaleX,   Hud_ScaleXRight,   Hud_ScaleY};
        EXPECT_EQ(c.expected, fns[c.fn](c.arg)) << "scale " << c.scale << " size " << c.size << " fn " << c.fn;
    }
    // The quotient is cut toward zero, so -3.5 gives -3, and the second result needs more than 32
    // bits.
    EXPECT_EQ(-3, Hud_Divide64(-7, 2));
    EXPECT_EQ(3000000000LL, Hud_Divide64(300000000000LL, 100));
}

TEST_F(HudParts, StatusBarBackgroundRepair)
{
    // At 50 percent on 640 x 480 the bar area covers x 80 to 240 and y 100 to 200 of the virtual
    // screen, which is 160 to 479 and 240 to 479 in pixels, the far edges being inclusive. With
    // aspect set, 1920 x 1080 is treated as a centred 4:3 area 1440 wide; half of that is 720,
    // starting at (1920 - 720) / 2 = 600. GT halves the zoom but leaves the clip box whole.
    const struct
    {
        int32_t flags, width, height, scale, aspect;
        int32_t x, y, zoom, clip[4];
    } cases[] = {
        {0x01, 320, 200, 100, 0, 0, 166 << 16, 65536, {0, 0, 319, 199}},
        {0x01, 640, 480, 50, 0, 80 << 16, 183 << 16, 32768, {160, 240, 479, 479}},
        {0x01, 1920, 1080, 50, 1, 80 << 16, 183 << 16, 32768, {600, 540, 1319, 1079}},
        {0x40, 320, 200, 100, 0, 80 << 16, 183 << 16, 32768, {0, 0, 319, 199}},
    };
    for (const auto &c : cases)
    {
        useGame(c.flags);
        // useGame rewrites the label variables, so the bar's size is set again under the number
        // now in force.
        tileSizes[BOTTOMSTATUSBAR] = {320, 34};
        xdim = c.width;
        ydim = c.height;
        g_settings.hud_scale = c.scale;
        calls().clear();
        Hud_RedrawStatusBarArea(0, 0, 320, 200, c.aspect);
        ASSERT_EQ(1u, calls().size());
        const TileCall &t = calls()[0];
        EXPECT_EQ(BOTTOMSTATUSBAR, t.tile);
        EXPECT_EQ(c.x, t.x) << c.width;
        EXPECT_EQ(c.y, t.y) << c.width;
        EXPECT_EQ(c.zoom, t.zoom) << c.width;
        EXPECT_EQ(4, t.shade);
        EXPECT_EQ(0x5a, t.orientation);
        const int32_t clip[4] = {t.cx1, t.cy1, t.cx2, t.cy2};
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.clip[k], clip[k]) << c.width << " edge " << k;
    }
}

TEST_F(HudParts, FragBarHeightAndRows)
{
    g_numPlayers = 2;
    // The number of rows follows the last player's number, four to a row: player 5 gives 5 / 4 + 1
    // = 2. The height steps up just past each multiple of four instead, so player 4 gives 8 and
    // player 5 gives 16.
    const struct
    {
        std::vector<int32_t> players;
        int32_t height, rows;
    } cases[] = {
        {{0}, 0, 1}, {{0, 1}, 8, 1}, {{0, 4}, 8, 2}, {{0, 3, 5}, 16, 2}, {{0, 8}, 16, 3},
    };
    for (const auto &c : cases)
    {
        // The list is a chain of next indices starting at player 0 and ended by -1. Links from the
        // previous case must go, or the walk would run on into its players.
        for (int32_t &n : g_playerListNext)
            n = -1;
        for (size_t i = 0; i + 1 < c.players.size(); i++)
            g_playerListNext[c.players[i]] = c.players[i + 1];
        EXPECT_EQ(c.height, Hud_GetFragBarHeight()) << c.players.back();
        calls().clear();
        Hud_DrawFragBar();
        EXPECT_EQ((size_t)c.rows, callsOf(FRAGBAR).size()) << c.players.back();
    }
    // No frag bar: hidden, single player, a game type without frags, no screen.
    g_playerListNext[0] = 1;
    g_playerListNext[1] = -1;
    // Each case departs in one value from a state that does show the bar: flags 0, two players,
    // type 0, size 8.
    const struct
    {
        int32_t flags, players, type, size;
    } none[] = {{0x10, 2, 0, 8}, {0, 1, 0, 8}, {0, 2, 1, 8}, {0, 2, 0, 0}};
    for (const auto &c : none)
    {
        g_settings.statusBarFlags = c.flags;
        g_numPlayers = c.players;
        g_settings.gameType = c.type;
        g_settings.r_size = c.size;
        EXPECT_EQ(0, Hud_GetFragBarHeight()) << c.flags << " " << c.players << " " << c.type << " " << c.size;
    }
    g_settings.statusBarFlags = 0x10;
    calls().clear();
    Hud_DrawFragBarUnlessHidden();
    EXPECT_TRUE(calls().empty());
}

TEST_F(HudParts, FragBarNamesAndCounts)
{
    g_numPlayers = 2;
    g_playerListNext[0] = 5;
    Player_Allocate(5);
    memset(g_playerState[5], 0, sizeof(PlayerState));
    strcpy(g_player[0].name, "A");
    strcpy(g_player[5].name, "B");
    // The count shown is frags less selfFrags, 5 - 2 = 3, which is why the test looks for the
    // glyph '3'. Player 5 stands in column 5 % 4 = 1 and row 5 / 4 = 1, with columns 73 pixels
    // apart.
    g_playerState[5]->frags = 5;
    g_playerState[5]->selfFrags = 2;
    g_playerState[5]->colorPalette = 9;
    Hud_DrawFragBar();
    const std::vector<TileCall> b = callsOf(MINIFONT + 'B' - '!');
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ((21 + 73) << 16, b[0].x) << "column 1";
    EXPECT_EQ(10 << 16, b[0].y) << "row 1";
    EXPECT_EQ(9, b[0].pal);
    const std::vector<TileCall> three = callsOf(MINIFONT + '3' - '!');
    ASSERT_EQ(1u, three.size());
    EXPECT_EQ((67 + 73) << 16, three[0].x);
    ASSERT_EQ(1u, callsOf(MINIFONT + '0' - '!').size()) << "player 0's count";
    EXPECT_EQ(65600, callsOf(FRAGBAR)[0].zoom);
    useGame(0x40);
    calls().clear();
    Hud_DrawFragBar();
    EXPECT_EQ(32800, callsOf(FRAGBAR)[0].zoom);
}

TEST_F(HudParts, SmallNumbers)
{
    const int32_t T = THREEBYFIVE;
    // The value is taken as a byte, so 256 draws a single 0. The units digit stands at x + 4 and
    // higher digits 4 pixels apart to its left: 255 at 152 gives 148, 152 and 156. A lone digit is
    // preceded by a shadow in palette 4, one pixel lower and one to the side. A negative x counts
    // by its size, and orientation bit 0x200 measures from the right edge without reversing the
    // digits.
    const struct
    {
        int32_t value, x, orientation;
        std::vector<std::array<int32_t, 4>> drawn; // tile, x, y, pal
    } cases[] = {
        {256, 152, 10, {{T, 157, 51, 4}, {T, 156, 50, 0}}},
        {7, -152, 10, {{T + 7, 157, 51, 4}, {T + 7, 156, 50, 0}}},
        {7, 152, 0x20a, {{T + 7, 320 - 149, 51, 4}, {T + 7, 320 - 148, 50, 0}}},
        {255, 152, 10, {{T + 2, 148, 50, 0}, {T + 5, 152, 50, 0}, {T + 5, 156, 50, 0}}},
        {42, 152, 10, {{T + 4, 152, 50, 0}, {T + 2, 156, 50, 0}}},
        {42, 152, 0x20a, {{T + 4, 320 - 152, 50, 0}, {T + 2, 320 - 148, 50, 0}}},
        {300, 152, 0x20a, {{T + 4, 320 - 152, 50, 0}, {T + 4, 320 - 148, 50, 0}}}, // 300 is 44 as a byte
    };
    // Size 4 is needed for the right-edge cases; at size 8 the XRIGHT functions do not mirror, as
    // Placement shows.
    g_settings.r_size = 4;
    for (const auto &c : cases)
    {
        calls().clear();
        Hud_DrawSmallNumber(c.x, 50, c.value, c.orientation);
        ASSERT_EQ(c.drawn.size(), calls().size()) << c.value;
        for (size_t i = 0; i < c.drawn.size(); i++)
        {
            EXPECT_EQ(c.drawn[i][0], calls()[i].tile) << c.value << " digit " << i;
            EXPECT_EQ(c.drawn[i][1] << 16, calls()[i].x) << c.value << " digit " << i;
            EXPECT_EQ(c.drawn[i][2] << 16, calls()[i].y) << c.value << " digit " << i;
            EXPECT_EQ(c.drawn[i][3], calls()[i].pal) << c.value << " digit " << i;
            EXPECT_EQ(c.orientation, calls()[i].orientation);
            EXPECT_EQ(65536, calls()[i].zoom);
        }
    }
    useGame(0x40);
    g_settings.r_size = 4;
    calls().clear();
    Hud_DrawSmallNumber(152, 50, 123, 10);
    ASSERT_EQ(3u, calls().size());
    EXPECT_EQ(49 << 16, calls()[0].y) << "in GT the first of three digits stands a pixel higher";
    EXPECT_EQ(50 << 16, calls()[1].y);
    EXPECT_EQ(32768, calls()[0].zoom) << "GT small numbers are half size";
}

TEST_F(HudParts, AmmoLines)
{
    Hud_DrawAmmoLine(1, 100, 200, 5, 12);
    // The first three calls are the label, here the index plus one, and two separating marks; the
    // digits of the two numbers follow. So 200 takes calls 3 to 5 and the 5 is call 6.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{89, 100},  {92, 100},  {109, 100}, {96, 100},
                                                               {100, 100}, {104, 100}, {121, 100}};
    EXPECT_EQ(expected, positions(calls()));
    EXPECT_EQ(THREEBYFIVE + 2, calls()[0].tile);
    EXPECT_EQ(2, calls()[0].shade);
    EXPECT_EQ(7, calls()[0].pal);
    EXPECT_EQ(THREEBYFIVE + 5, calls()[6].tile);
    EXPECT_EQ(12, calls()[6].shade);

    calls().clear();
    // The first number is aligned right, its units staying at 104. The second is not: a single
    // digit stands at 121, but two digits take 113 and 117.
    Hud_DrawAmmoLine(2, 100, 7, 48, -6);
    EXPECT_EQ(104, calls()[3].x >> 16);
    EXPECT_EQ(113, calls()[4].x >> 16);
    EXPECT_EQ(117, calls()[5].x >> 16);

    // The rows with the cap: 150 / 200 shows 99 / 99; the freeze row's label is the digit 0.
    calls().clear();
    Hud_DrawAmmoRow(-1, 135, 100, 150, 200, 12);
    const std::vector<std::pair<int32_t, int32_t>> row = {{128, 100}, {132, 100}, {144, 100}, {135, 100},
                                                          {139, 100}, {148, 100}, {152, 100}};
    EXPECT_EQ(row, positions(calls()));
    EXPECT_EQ(THREEBYFIVE, calls()[0].tile);
    for (int i = 3; i < 7; i++)
        EXPECT_EQ(THREEBYFIVE + 9, calls()[i].tile);
    // In a row the first number is aligned right, so a lone digit takes 139, and the second is
    // aligned left, so a lone digit takes 148.
    calls().clear();
    Hud_DrawAmmoRow(4, 135, 100, 3, 8, 12);
    EXPECT_EQ(139, calls()[3].x >> 16);
    EXPECT_EQ(148, calls()[4].x >> 16);

    // GT halves the small and digital numbers but not the ammunition lines.
    useGame(0x40);
    calls().clear();
    Hud_DrawAmmoLine(1, 100, 5, 5, 0);
    EXPECT_EQ(65536, calls()[0].zoom);
    calls().clear();
    Hud_DrawDigitalNumber(10, 10, 5, 0x1a);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(32768, calls()[0].zoom);
    EXPECT_EQ(DIGITALNUM + 5, calls()[0].tile);
    EXPECT_EQ(-16, calls()[0].shade);
    // Only the low twelve bits are compared: the caller's 0x1a with 0x800 added by the function.
    EXPECT_EQ(0x81a, calls()[0].orientation & 0xfff);
}

TEST_F(HudParts, InventoryAmounts)
{
    // Amounts are divided down for display, and some divisors depend on the game: item 3 with 2400
    // shows 2400 / 24 = 100 in the first game and 2400 / 400 = 6 in GT. Item 1 is shown as it is,
    // and numbers outside 1 to 7 give -1.
    const struct
    {
        int32_t flags, item, amount, expected;
    } cases[] = {
        {0x01, 3, 2400, 100}, {0x40, 3, 2400, 6},   {0x01, 4, 1600, 100}, {0x40, 4, 1600, 16},
        {0x01, 7, 200, 100},  {0x40, 7, 200, 10},   {0x01, 1, 77, 77},    {0x01, 2, 400, 100},
        {0x01, 5, 120, 10},   {0x01, 6, 6400, 100}, {0x01, 0, 5, -1},     {0x01, 8, 5, -1},
    };
    // Maps an item number to its slot in inventoryAmount, since the two orders differ: item 1 is
    // slot 9 and item 7 slot 10. The zeros for items 0 and 8 are fillers.
    const int32_t entry[9] = {0, 9, 0, 3, 4, 7, 2, 10, 0};
    for (const auto &c : cases)
    {
        useGame(c.flags);
        ps().inventoryItem = (uint8_t)c.item;
        ps().inventoryAmount[entry[c.item]] = (int16_t)c.amount;
        EXPECT_EQ(c.expected, Hud_GetInventoryAmount(&ps())) << c.flags << " item " << c.item;
    }
    g_settings.hud_scale = 36;
    EXPECT_EQ(0, Hud_ScaleAboveMinimum(10));
    g_settings.hud_scale = 100;
    EXPECT_EQ(655360, Hud_ScaleAboveMinimum(10));
}

TEST_F(HudParts, AltHudNumbers)
{
    // Digits 7 wide: "25" is 16 wide with the gaps, centred on 40.
    g_settings.r_size = 4;
    g_settings.hud_numberpal = 3;
    Hud_DrawAltHudNumber(40, -178, 25, -8, 0x11a);
    const std::vector<std::pair<int32_t, int32_t>> left = {{32, 178}, {40, 178}};
    EXPECT_EQ(left, positions(calls()));
    EXPECT_EQ(BIGALPHANUM - 10 + 2, calls()[0].tile);
    EXPECT_EQ(3, calls()[0].pal);
    EXPECT_EQ(-8, calls()[0].shade);

    calls().clear();
    Hud_DrawAltHudNumber(-20, -178, 25, -16, 0x21a);
    const std::vector<std::pair<int32_t, int32_t>> right = {{320 - 28, 178}, {320 - 20, 178}};
    EXPECT_EQ(right, positions(calls())) << "from the right edge, still reading left to right";

    useGame(0x40);
    g_settings.r_size = 4;
    calls().clear();
    Hud_DrawAltHudNumber(40, -10, 25, 0, 0x11a);
    // Each digit now advances 4 pixels instead of 8, so the number is 8 wide and starts at 40 - 4
    // = 36.
    const std::vector<std::pair<int32_t, int32_t>> halved = {{36, 10}, {40, 10}};
    EXPECT_EQ(halved, positions(calls())) << "GT halves the digit widths";
    EXPECT_EQ(32768, calls()[0].zoom);

    // Must follow useGame, which sets hud_numbertile itself. The digits 1 and 2 land on the last
    // two tiles, while 3 and 4 would index at and past TILE_COUNT.
    g_settings.hud_numbertile = TILE_COUNT - 3;
    calls().clear();
    Hud_DrawAltHudNumber(40, -10, 1234, 0, 0x11a);
    ASSERT_EQ(2u, calls().size()) << "digits beyond the tiles are refused";
    EXPECT_EQ(TILE_COUNT - 2, calls()[0].tile);
}

TEST_F(HudParts, WeaponBarMark)
{
    useGame(0x40);
    // Sizes are doubled because GT draws at half zoom: the bars come out 34 and 24 high, which
    // puts the weapon bar at 200 - 34 - 24 = 142.
    tileSizes[BOTTOMSTATUSBAR] = {640, 68};
    tileSizes[WEAPONBAR] = {640, 48};
    xdim = 640;
    ydim = 480;
    Hud_RedrawWeaponBarArea(126, 158, 142, 174);
    ASSERT_EQ(1u, calls().size());
    const TileCall &t = calls()[0];
    EXPECT_EQ(WEAPONBAR, t.tile);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ((200 - 34 - 24) << 16, t.y);
    EXPECT_EQ(32768, t.zoom);
    EXPECT_EQ(4, t.shade);
    EXPECT_EQ(0x5a, t.orientation);
    // The clip box is the given area in screen pixels, rounded down, with inclusive far edges: 158
    // * 480 / 200 is 379, and 174 * 480 / 200 - 1 is 416.
    EXPECT_EQ(126 * 640 / 320, t.cx1);
    EXPECT_EQ(158 * 480 / 200, t.cy1);
    EXPECT_EQ(142 * 640 / 320 - 1, t.cx2);
    EXPECT_EQ(174 * 480 / 200 - 1, t.cy2);
}

TEST_F(HudParts, InventoryStrip)
{
    ps().inventoryAmount[10] = 50; // boots only
    ps().inventoryItem = 7;
    g_settings.r_size = 6;
    Hud_DrawInventoryStrip(&ps());
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(BOOT_ICON, calls()[0].tile);
    // Icons are 22 pixels apart and the strip is centred on 160: one icon starts at 160 - 11 =
    // 149, and two at 160 - 22 = 138.
    EXPECT_EQ(149 << 16, calls()[0].x);
    EXPECT_EQ(171 << 16, calls()[0].y) << "the boots one pixel higher";
    EXPECT_EQ(ARROW, calls()[1].tile);
    EXPECT_EQ(169 << 16, calls()[1].x);
    EXPECT_EQ(191 << 16, calls()[1].y);
    EXPECT_EQ(1024, calls()[1].angle);
    EXPECT_EQ(-32, calls()[1].shade);
    EXPECT_EQ(0x12, calls()[1].orientation);

    // At size 8 the strip clears the status bar: 200 - (34 + 17 + 12) = 137, and 17 lower with
    // hud_statusbarmode 0. In GT the three parts are halved, 34 << 14 being 8.5 pixels, which
    // gives 168.5.
    const struct
    {
        int32_t flags, size, althud, statusbarmode, scale;
        int32_t x, y;
    } cases[] = {
        {0x01, 4, 1, 1, 100, 138 << 16, (172 << 16) - (22 << 16)},
        {0x01, 4, 0, 1, 100, (138 << 16) + (65 << 16), 172 << 16},
        {0x01, 8, 0, 1, 100, 138 << 16, (200 << 16) - ((34 << 16) + (17 << 16) + (12 << 16))},
        {0x01, 8, 0, 0, 100, 138 << 16, (200 << 16) - ((34 << 16) + (17 << 16) + (12 << 16)) + (17 << 16)},
        {0x40, 8, 0, 1, 100, 138 << 16, (200 << 16) - ((17 << 16) + (34 << 14) + (6 << 16))},
    };
    for (const auto &c : cases)
    {
        useGame(c.flags);
        tileSizes[BOTTOMSTATUSBAR] = {320, 34};
        g_settings.r_size = c.size;
        g_settings.hud_althud = c.althud;
        g_settings.hud_statusbarmode = c.statusbarmode;
        g_settings.hud_scale = c.scale;
        ps().inventoryAmount[9] = 10; // first aid and boots
        // With no item selected the arrow is not drawn, so the two calls expected are both icons.
        ps().inventoryItem = 0;
        calls().clear();
        Hud_DrawInventoryStrip(&ps());
        ASSERT_EQ(2u, calls().size());
        EXPECT_EQ(c.x, calls()[0].x) << c.flags << " size " << c.size;
        EXPECT_EQ(c.y, calls()[0].y) << c.flags << " size " << c.size << " althud " << c.althud;
        EXPECT_EQ(c.x + (22 << 16), calls()[1].x);
    }
}

} // namespace

namespace
{

// The crosshair's base colour is the brightest of its pixels; recolouring skips the transparent ones and the
// colour applied last.
TEST_F(HudParts, CrosshairColour)
{
    static uint8_t palette[768];
    // The components of entry i add up to 255 + i / 2, so a higher index is brighter. Index 255
    // would therefore win among the test pixels if it were not skipped as transparent.
    for (int i = 0; i < 256; i++)
    {
        palette[i * 3] = (uint8_t)i;
        palette[i * 3 + 1] = (uint8_t)(255 - i);
        palette[i * 3 + 2] = (uint8_t)(i / 2);
    }
    uint8_t *saved = basePalettes[0];
    basePalettes[0] = palette;
    // The nearest-colour search has to be built from this palette before any recolouring, so that
    // a colour taken from entry i is matched back to index i.
    paletteNearestSetWeights(30, 59, 11);
    paletteNearestInitOffsets();
    paletteNearestIndex(palette);
    static uint8_t pixels[4] = {10, 200, 255, 37};
    setTestTile(CROSSHAIR, 2, 2, pixels);
    // Clears what an earlier crosshair call may have left, so the base colour is worked out here
    // and the first recolouring is not skipped as a repeat.
    g_crosshairColor = g_crosshairDefaultColor = {-1, -1, -1};
    g_crosshairLastKey = -1;

    Hud_InitCrosshairBaseColor();
    EXPECT_EQ(200, g_crosshairDefaultColor.r) << "index 200 is the brightest: 200 + 55 + 100";
    EXPECT_EQ(55, g_crosshairDefaultColor.g);
    EXPECT_EQ(100, g_crosshairDefaultColor.b);

    // This is exactly entry 10 of the palette: 10, 255 - 10 and 10 / 2. The tile uses the pixels
    // array itself, so the change can be read there.
    Hud_SetCrosshairColor(10, 245, 5);
    EXPECT_EQ(10, pixels[0]);
    EXPECT_EQ(10, pixels[1]);
    EXPECT_EQ(255, pixels[2]) << "a transparent pixel stays";
    EXPECT_EQ(10, pixels[3]);
    EXPECT_EQ(10 + (245 << 8) + (5 << 16), g_crosshairLastKey);
    // A marker written by hand: a second recolouring would turn it back into 10.
    pixels[0] = 77;
    Hud_SetCrosshairColor(10, 245, 5);
    EXPECT_EQ(77, pixels[0]) << "the same colour twice changes nothing";
    Hud_SetCrosshairColor(200, 55, 100);
    EXPECT_EQ(200, pixels[0]);
    EXPECT_EQ(200, g_crosshairDefaultColor.r) << "the base colour is found once";

    // The base fixture restores neither the tile nor the palette pointer, so it is done here. The
    // checks above are all EXPECT, which does not leave the function, so this also runs after a
    // failed one.
    tilePixels[CROSSHAIR] = nullptr;
    tileLocks[CROSSHAIR] = 0;
    tileSizes[CROSSHAIR] = {0, 0};
    basePalettes[0] = saved;
}

} // namespace
