// What the screens show besides their entries: the questions over the darkened frame, the notices, the logo,
// the colour references, the network summary, the player preview and the credit and about pages.
#include "menufixture.h"

#include "concompile.h"
#include "levels.h"
#include "settings.h"

using namespace menutest;
using namespace menutree;

namespace
{
// Converts whole pixels to the 16.16 fixed point of the tile calls: F(2) is 131072. Inputs must
// stay within -32768 to 32767 or the product overflows.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// The frame's first pixel when each tile call was made: whether the frame was darkened by then.
std::vector<uint8_t> &frameAtCall()
{
    static std::vector<uint8_t> seen;
    return seen;
}

// The signature has to match the Screen_DrawTile hook. Each call adds one entry to the recorded
// calls and one to frameAtCall, so equal indexes describe the same call as long as both lists
// start empty together.
void recordWithFrame(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                     int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                     int32_t cy2)
{
    hudtest::record(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2);
    frameAtCall().push_back(menuFrame()[0]);
}

// Extends the menu fixture with a view of time within a frame. The blend table makes every
// darkening visible as a step of one in the frame's colour, and the drawing hook notes that colour
// with each tile, so a test can tell what was drawn before a darkening from what came after it.
struct Panels : Menus
{
    BlendTable *savedBlend = nullptr;
    std::vector<uint8_t> blend = std::vector<uint8_t>(65536, 0); // each darkening lowers a colour by one

    void SetUp() override
    {
        Menus::SetUp();
        // Row i holds i - 1 in all its 256 columns, so the result does not depend on the colour it
        // is blended with: 100 becomes 99, then 98. Row 0 keeps its zeros, which stops the colour
        // from wrapping round to 255.
        for (int32_t i = 1; i < 256; i++)
            std::fill(blend.begin() + i * 256, blend.begin() + i * 256 + 256, (uint8_t)(i - 1));
        savedBlend = blendTables[0];
        blendTables[0] = (BlendTable *)blend.data();
        // Set after the base class's setup, so that this hook has the last word.
        Screen_DrawTile = recordWithFrame;
    }

    void TearDown() override
    {
        // The table's memory belongs to this fixture and goes away with it, so the global pointer
        // must be put back first.
        blendTables[0] = savedBlend;
        Menus::TearDown();
    }

    void draw()
    {
        // The frame starts at a known 100, so tiles noted at 100 came before any darkening and
        // tiles at 99 after the first.
        frameAtCall().clear();
        std::fill(menuFrame().begin(), menuFrame().end(), 100);
        frame();
    }

    // The calls made while the frame had the given colour.
    std::vector<hudtest::TileCall> callsAt(uint8_t colour)
    {
        std::vector<hudtest::TileCall> out;
        // Pairs the two lists by index, which makes the result meaningful only after draw() and
        // before either list is cleared on its own.
        for (size_t i = 0; i < calls().size(); i++)
            if (frameAtCall()[i] == colour)
                out.push_back(calls()[i]);
        return out;
    }

    // A prompt opened from its parent screen, as the entries that lead to it open it.
    void openFromParent(int32_t id)
    {
        const MenuScreen *s = Menu_FindScreen(id, 0, (uint16_t)(g_menuScreenCount - 1));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(s, nullptr) << id;
        // A negative parent means that the screen opens from anywhere, so no stop on the way is
        // needed.
        if (s->parent >= 0)
            Menu_Change(s->parent);
        Menu_Change(id);
        ASSERT_EQ(g_currentMenu, id);
    }

    // The top of the first glyph drawn in the game font while the frame had the colour, in pixels.
    int32_t firstGlyphY(uint8_t colour)
    {
        // Shadow, picture and mini-font tiles fall outside the 95 tiles of the game font and are
        // passed over. If no glyph is found the answer is -1, which fails the range checks of the
        // caller.
        for (const hudtest::TileCall &c : callsAt(colour))
            if (c.tile >= GameTextStyle.fontTile && c.tile < GameTextStyle.fontTile + 95)
                return c.y / 65536;
        return -1;
    }
};

TEST_F(Panels, QuestionsStandOverTheDarkenedPreviousScreen)
{
    const struct
    {
        int32_t id, obsolete;
        const char *text;
        int32_t y;
    } cases[] = {
        {500, 0, "Are you sure you want to quit?\n(Y/N)", 90},
        {501, 0, "End game and return to title screen?\n(Y/N)", 90},
        {1500, 0, "Abort this game?\n(Y/N)", 90},
        {2000, 0, "Overwrite previous saved game?\n(Y/N)", 90},
        {751, 3, "Delete 3 obsolete saves?\nThis action cannot be undone.\n(Y/N)", 90},
        {751, 0, "No obsolete saves found!", 90},
        {751, 1, "Delete 1 obsolete saves?\nThis action cannot be undone.\n(Y/N)", 90},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        reset();
        ps().modeFlags = PLAYERMODE_MENU | (c.id == 501 || c.id == 1500 || c.id == 2000 ? PLAYERMODE_GAME : 0);
        openFromParent(c.id);
        // Set after the prompt is opened, so the wording must follow the count as it stands when
        // drawn. Zero replaces the question with a notice, and one keeps the plural wording.
        g_menuObsoleteSaves = (int16_t)c.obsolete;
        draw();
        // The question is what was drawn after the last darkening, which came once, just before it.
        const uint8_t last = menuFrame()[0];
        // With one darkening the frame ends at 99: the question's glyphs are those noted at 99,
        // and text noted at 100 belongs to the screen behind. Only 751 and 2000 have such text;
        // for the other prompts the list at 100 must hold no game font glyphs.
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, callsAt(last)), glyphsOf(c.text));
        const bool behind = c.id == 751 || c.id == 2000;
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, callsAt((uint8_t)(last + 1))).empty(), !behind)
            << "the screen behind is drawn before the darkening";
        const int32_t top = firstGlyphY(last);
        EXPECT_GE(top, c.y - 8);
        EXPECT_LE(top, c.y + 8);
    }
    g_menuObsoleteSaves = 0;
}

TEST_F(Panels, NoticesAndHints)
{
    const struct
    {
        int32_t id;
        MenuItem *selected;
        const char *text;
    } cases[] = {
        {212, &digitalUpItem, "Digital axes are not for mouse look\nor for aiming up and down"},
        {212, &digitalRightItem, "Digital axes are not for mouse look\nor for aiming up and down"},
        {212, &axisAnalogItem, ""},
        {603, nullptr, "Waiting for votes"},
        {601, nullptr, "Waiting for master\nto select level"},
        {20004, nullptr, "Activate in-game with Shift-F#"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.id);
        calls().clear();
        // The panel is drawn directly, without opening its screen, so the hint can depend only on
        // the id and the selected item passed in. On 212 the two digital items bring up the hint
        // and the analog one leaves it out, which the empty text stands for.
        Menu_DrawPanel(c.id, c.selected, 0, 0);
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, calls()), glyphsOf(c.text));
    }
}

TEST_F(Panels, TheLogoOfEachGame)
{
    // The label of the logo (0 the in-game logo, 1 the HT logo) is looked up after the game kind is set.
    const struct
    {
        // Positions are in pixels and the zoom is in 16.16, where 65536 is full size and 23592
        // about 0.36. In each game the logo stands 4 pixels lower on screen 50 than on screen 0.
        int32_t kind, id, logo, x, y, zoom;
    } cases[] = {
        {0x01, 0, 0, 160, 28, 65536},  {0x01, 50, 0, 160, 32, 65536}, {0x40, 0, 0, 165, 24, 23592},
        {0x40, 50, 0, 165, 28, 23592}, {0xC0, 0, 1, 155, 57, 16592},  {0xC0, 50, 1, 155, 61, 16592},
    };
    for (const auto &c : cases)
    {
        useGame(c.kind);
        calls().clear();
        Menu_DrawPanel(c.id, nullptr, 0, 0);
        ASSERT_EQ(calls().size(), 1u) << c.kind << " " << c.id;
        const hudtest::TileCall &t = calls()[0];
        EXPECT_EQ(t.tile, c.logo ? THREEDEE : INGAMEBRAXTHREEDEE);
        EXPECT_EQ(t.x, F(c.x));
        EXPECT_EQ(t.y, F(c.y));
        EXPECT_EQ(t.zoom, c.zoom);
        EXPECT_EQ(t.orientation, 10);
    }
}

TEST_F(Panels, ColourReferencesStandAtTheirCorners)
{
    for (int32_t kind : {0x01, 0x40})
    {
        useGame(kind);
        // The bar's place is computed from its tile size, so a known size is set for the check. At
        // zoom 16384 its 320 pixels shrink to 80, giving x = 160 - 40 = 120, and its height of 40
        // shrinks to 10, from y 72 to 82.
        tileSizes[BOTTOMSTATUSBAR] = {320, 40};
        calls().clear();
        Menu_DrawPanel(231, nullptr, 0, 0);
        const bool gt = kind == 0x40;
        ASSERT_EQ(calls().size(), gt ? 3u : 4u);
        EXPECT_EQ(calls()[0].tile, gt ? GTTILE403 : BONUSSCREEN);
        EXPECT_EQ(calls()[0].x, F(40));
        // The game of kind 0x01 draws one more picture, tile 3290, between the first and
        // LOADSCREEN, so the index of what follows moves by one.
        size_t i = 1;
        if (!gt)
        {
            EXPECT_EQ(calls()[1].tile, 3290);
            EXPECT_EQ(calls()[1].x, F(120));
            i = 2;
        }
        EXPECT_EQ(calls()[i].tile, LOADSCREEN);
        EXPECT_EQ(calls()[i].x, F(200));
        const hudtest::TileCall &bar = calls()[i + 1];
        EXPECT_EQ(bar.tile, BOTTOMSTATUSBAR);
        EXPECT_EQ(bar.zoom, gt ? 8192 : 16384);
        EXPECT_EQ(bar.x, F(160) - 320 * bar.zoom / 2);
        EXPECT_EQ(bar.y, F(82) - F(10));
        // At GT's zoom of 8192 the bar is only 5 pixels high and ends on 77, so this holds for the
        // other game alone.
        if (!gt)
        {
            EXPECT_EQ(bar.y + 40 * bar.zoom, F(82)) << "it ends on y 82";
        }
        for (const hudtest::TileCall &t : calls())
        {
            EXPECT_EQ(t.orientation, 26);
            EXPECT_EQ(t.y == F(32) || t.tile == BOTTOMSTATUSBAR, true);
        }
        tileSizes[BOTTOMSTATUSBAR] = {0, 0};
    }
}

TEST_F(Panels, TheNetworkSummary)
{
    g_settings.menuGameType = 0;
    g_settings.menuEpisode = 1;
    g_settings.menuLevel = 2;
    g_settings.menuMarkers = 1;
    g_settings.menuMonstersOff = 1;
    g_settings.menuSkill = 0;
    calls().clear();
    Menu_DrawPanel(600, nullptr, 0, 0);
    // Labels and values are told apart by palette alone, since both use the mini font. The user
    // map has a label but no value in this setup.
    const std::string labels = drawnText(MINIFONT, calls(), MiniTextStyle.palUnselected);
    EXPECT_EQ(labels,
              glyphsOf(std::string("Game Type") + "Episode" + "Level" + netMonsters.name + "Markers" + "User Map"));
    const std::string values = drawnText(MINIFONT, calls(), MiniTextStyle.palUnselectedRight);
    // Episode and level count from 0, so episode 1 with level 2 reads "Level 2-3". With monsters
    // off the row says "None", whatever the skill is.
    EXPECT_EQ(values, glyphsOf(std::string(gameTypes.names[0]) + "Second Episode" + "Level 2-3" + "None" + "On"));
    // The rows stand 8 pixels apart from y 90; labels at x 90, values at 150.
    bool label = false, value = false;
    for (const hudtest::TileCall &c : calls())
    {
        if (c.y == F(90) && c.x == F(90))
            label = true;
        if (c.y == F(90) && c.x == F(150))
            value = true;
        // The remainder is taken in fixed point, so even a fraction of a pixel off the 8-pixel
        // grid fails.
        EXPECT_EQ((c.y - F(90)) % F(8), 0);
    }
    EXPECT_TRUE(label);
    EXPECT_TRUE(value);

    // Friendly fire in game type 1, an empty row in others; a monster skill by its name.
    g_settings.menuGameType = 1;
    g_settings.menuFriendlyFire = 0;
    g_settings.menuMonstersOff = 0;
    g_settings.menuSkill = 2;
    calls().clear();
    Menu_DrawPanel(20010, nullptr, 0, 0);
    EXPECT_NE(drawnText(MINIFONT, calls(), MiniTextStyle.palUnselected).find(glyphsOf("Friendly Fire")),
              std::string::npos);
    // The last value, "Off", now belongs to friendly fire, which takes the row of the markers. The
    // markers are still set to 1 but must not show.
    EXPECT_EQ(
        drawnText(MINIFONT, calls(), MiniTextStyle.palUnselectedRight),
        glyphsOf(std::string(gameTypes.names[1]) + "Second Episode" + "Level 2-3" + monsterChoices.names[2] + "Off"));
    g_settings.menuGameType = 2;
    calls().clear();
    Menu_DrawPanel(600, nullptr, 0, 0);
    EXPECT_EQ(drawnText(MINIFONT, calls(), MiniTextStyle.palUnselected).find(glyphsOf("Markers")), std::string::npos);
    g_settings.menuGameType = 0;
    g_settings.menuEpisode = g_settings.menuLevel = 0;
}

TEST_F(Panels, ThePlayerPreviewTurnsInsideItsOwnPictures)
{
    tileSizes[APLAYER] = {40, 64};
    const struct
    {
        // The picture changes every 16 ticks, in steps of 5 tiles. Kind 0x01 has 4 steps and GT
        // has 8, and step 0 shows the highest tile: clock 16 gives step 1 and 1426, clock 64 wraps
        // to step 0 and 1441. Negative clocks round down, so -1 belongs to step 3 and shows 1436,
        // where a division towards zero would give step 0.
        int32_t kind, clock, tile;
    } cases[] = {
        {0x01, 0, 1441},  {0x01, 16, 1426},  {0x01, 32, 1431},  {0x01, 48, 1436},  {0x01, 64, 1441},
        {0x01, 15, 1441}, {0x01, -16, 1436}, {0x01, -1, 1436},  {0x01, -64, 1441}, {0x40, 0, 3881},
        {0x40, 16, 3846}, {0x40, 32, 3851},  {0x40, 112, 3876}, {0x40, 128, 3881}, {0x40, -16, 3876},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.clock));
        useGame(c.kind);
        tileSizes[APLAYER] = {40, 64};
        totalclock.ticks = c.clock;
        g_settings.color = 9;
        calls().clear();
        Menu_DrawPanel(20002, nullptr, 0, 0);
        ASSERT_EQ(calls().size(), 1u);
        const hudtest::TileCall &t = calls()[0];
        EXPECT_EQ(t.tile, c.tile);
        const bool gt = c.kind == 0x40;
        EXPECT_GE(t.tile, gt ? 3846 : 1426);
        EXPECT_LE(t.tile, gt ? 3881 : 1441);
        EXPECT_EQ(t.x, F(260));
        EXPECT_EQ(t.y, F(24) + (gt ? F(16) : F(32)));
        EXPECT_EQ(t.zoom, gt ? 24576 : 49152);
        EXPECT_EQ(t.pal, 9);
        EXPECT_EQ(t.orientation, 10);
        tileSizes[APLAYER] = {0, 0};
    }
    // The team entry shows the team's palette while it is selected.
    useGame(0x01);
    const uint8_t pals[5] = {3, 10, 11, 12, 9};
    for (int32_t team = 0; team < 5; team++)
    {
        g_settings.team = team;
        calls().clear();
        // The selected item alone decides the palette: the team item shows pals[team], and the
        // colour item shows the player's colour 9 whatever the team is.
        Menu_DrawPanel(20002, &teamItem, 0, 0);
        EXPECT_EQ(calls()[0].pal, pals[team]) << team;
        calls().clear();
        Menu_DrawPanel(20002, &colourItem, 0, 0);
        EXPECT_EQ(calls()[0].pal, 9) << team;
    }
    g_settings.team = 0;
    g_settings.color = 0;
    totalclock.ticks = 0;
}

TEST_F(Panels, CreditLinesUseTheMiniFontWithAShadow)
{
    for (int32_t kind : {0x01, 0x40})
    {
        useGame(kind);
        calls().clear();
        Menu_DrawCreditHeading(F(160), F(50), "Ab");
        // Two letters drawn twice make four calls: 0 and 1 are the shadow, 2 and 3 the line
        // itself. The checks below rely on this order.
        ASSERT_EQ(calls().size(), 4u) << "the shadow, then the line";
        for (const hudtest::TileCall &c : calls())
        {
            // Masking lets other orientation bits be set, but the bits of 2074 must all be there.
            EXPECT_EQ(c.orientation & 2074, 2074);
            EXPECT_EQ(c.zoom, kind == 0x40 ? 32768 : 65536);
        }
        EXPECT_EQ(calls()[0].pal, 4);
        EXPECT_EQ(calls()[0].shade, 127);
        EXPECT_EQ(calls()[2].pal, 8);
        EXPECT_EQ(calls()[2].shade, 0);
        // The shadow's offset shrinks with the text: at half zoom it is half a pixel.
        EXPECT_EQ(calls()[0].x - calls()[2].x, kind == 0x40 ? F(1) / 2 : F(1)) << "the shadow one pixel off";
        EXPECT_EQ(calls()[0].y - calls()[2].y, kind == 0x40 ? F(1) / 2 : F(1));
        const int32_t headingX = calls()[2].x;
        calls().clear();
        Menu_DrawCreditEntry(F(160), F(50), "Ab");
        EXPECT_EQ(calls()[2].pal, 12);
        EXPECT_EQ(calls()[2].x, F(160)) << "an entry starts at x";
        EXPECT_LT(headingX, F(160)) << "a heading is centred on x";
    }
}

TEST_F(Panels, CreditPagesOfEachGame)
{
    // GT and HT: one block of capitals per page, centred, its top at the page's y.
    for (int32_t kind : {0x40, 0xC0})
    {
        useGame(kind);
        const int32_t last = kind == 0x40 ? 982 : 989;
        std::string previous;
        for (int32_t id = 960; id <= last; id++)
        {
            calls().clear();
            Menu_DrawPanel(id, nullptr, 0, 0);
            const std::string page = drawnText(GameTextStyle.fontTile, calls());
            EXPECT_FALSE(page.empty()) << id;
            // Only neighbouring pages are compared, which is enough to catch an id that falls back
            // to the page before it.
            EXPECT_NE(page, previous) << id;
            previous = page;
            const int32_t top = calls().empty() ? 0 : calls()[0].y / 65536;
            EXPECT_GE(top, 40) << id;
            EXPECT_LE(top, 90) << id;
        }
        calls().clear();
        Menu_DrawPanel(kind == 0x40 ? 982 : 989, nullptr, 0, 0);
        EXPECT_NE(drawnText(GameTextStyle.fontTile, calls()).find("thornvelproject"), std::string::npos)
            << "each set ends with the project's own closing block";
    }
    // HT: a page outside 961..989 shows the first block.
    useGame(0xC0);
    calls().clear();
    Menu_DrawPanel(960, nullptr, 0, 0);
    const std::string first = drawnText(GameTextStyle.fontTile, calls());
    calls().clear();
    Menu_DrawPanel(961, nullptr, 0, 0);
    EXPECT_NE(drawnText(GameTextStyle.fontTile, calls()), first);

    // The first game: text pages for older scripts, in two columns from y 33.
    useGame(0x01);
    const int32_t version = g_scriptVersion;
    g_scriptVersion = 13;
    // The x of the left and right column on each page; the second page has its right column 20
    // pixels further left.
    const int32_t columns[2][2] = {{20, 180}, {20, 160}};
    for (int32_t page = 0; page < 2; page++)
    {
        calls().clear();
        Menu_DrawPanel(960 + page, nullptr, 0, 0);
        bool left = false, right = false;
        for (const hudtest::TileCall &c : calls())
        {
            ASSERT_GE(c.tile, MINIFONT);
            // Palette 12 is that of credit entries, so shadows and headings on the same row are
            // left out. A column counts as found once any glyph starts exactly at its x.
            if (c.pal == 12 && c.y == F(33))
            {
                left |= c.x == F(columns[page][0]);
                right |= c.x == F(columns[page][1]);
            }
        }
        EXPECT_TRUE(left && right) << page;
    }
    calls().clear();
    Menu_DrawPanel(962, nullptr, 0, 0);
    EXPECT_FALSE(drawnText(GameTextStyle.fontTile, calls()).empty());
    // Script version 13 still gets text pages and 14 does not, so this pins the limit between the
    // two.
    g_scriptVersion = 14;
    calls().clear();
    Menu_DrawPanel(960, nullptr, 0, 0);
    EXPECT_TRUE(calls().empty()) << "newer scripts show the credit pictures instead";
    g_scriptVersion = version;
}

TEST_F(Panels, AboutPagesLayout)
{
    const struct
    {
        int32_t id;
        std::vector<int32_t> headings, names;
    } pages[] = {
        {990, {48, 78, 108}, {63, 93, 123, 133, 143, 153}},
        {991, {43, 73, 130, 150}, {53, 60, 83, 90, 140, 160}},
    };
    for (const auto &p : pages)
    {
        calls().clear();
        Menu_DrawPanel(p.id, nullptr, 0, 0);
        std::vector<int32_t> headings, names;
        for (const hudtest::TileCall &c : calls())
        {
            const int32_t y = c.y / 65536;
            // A line gives one call per glyph, all with the same y, so a row is added only when y
            // differs from the last one. The test for an empty list has to come first, because
            // back() needs an element. For the names, palette 8 keeps the shadow glyphs out.
            if (c.tile >= GameTextStyle.fontTile && c.tile < GameTextStyle.fontTile + 95 &&
                (headings.empty() || headings.back() != y))
                headings.push_back(y);
            if (c.tile >= MINIFONT && c.tile < MINIFONT + 95 && c.pal == 8 && (names.empty() || names.back() != y))
                names.push_back(y);
        }
        EXPECT_EQ(headings, p.headings) << p.id;
        EXPECT_EQ(names, p.names) << p.id;
    }

    calls().clear();
    Menu_DrawPanel(992, nullptr, 0, 0);
    std::vector<std::pair<int32_t, int32_t>> starts; // the first glyph of each mini-font line
    int32_t lastY = -1, lastX = 1 << 30;
    for (const hudtest::TileCall &c : calls())
        if (c.tile >= MINIFONT && c.tile < MINIFONT + 95 && c.pal == 8)
        {
            const int32_t x = c.x / 65536, y = c.y / 65536;
            // A new line starts when y changes, or when x jumps back on the same row. The starting
            // values, y -1 and a huge x, make the first glyph count as a start.
            if (y != lastY || x < lastX)
                starts.push_back({x, y});
            lastY = y;
            lastX = x;
        }
    // Five notice lines (two are empty), thirty names in three columns, the closing line.
    ASSERT_EQ(starts.size(), 5u + 30u + 1u);
    // The rows are 7 pixels apart; the jump from 63 to 77 is an empty line at 70, which draws no
    // glyph.
    const int32_t noticeRows[5] = {42, 49, 56, 63, 77};
    for (int32_t i = 0; i < 5; i++)
        EXPECT_EQ(starts[i].second, noticeRows[i]);
    for (int32_t i = 0; i < 30; i++)
    {
        // Names run down each column before the next begins. Name 13 is row 3 of the second
        // column: y = 91 + 21 = 112, centred on x = 66 + 93 = 159, so its first glyph must lie
        // between 99 and 159.
        EXPECT_EQ(starts[5 + i].second, 91 + 7 * (i % 10)) << i;
        EXPECT_LT(starts[5 + i].first, 66 + 93 * (i / 10)) << "centred on its column";
        EXPECT_GT(starts[5 + i].first, 66 + 93 * (i / 10) - 60) << i;
    }
    EXPECT_EQ(starts.back().second, 168);
}

} // namespace
