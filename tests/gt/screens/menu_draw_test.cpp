// Drawing the menus: cursor frames and pulses, titles, styled-text palettes, item-list layout with compression
// and scrolling, choice values, sliders drawn and set by the pointer, the back arrow.
#include "menufixture.h"

#include "cache1d.h"
#include "tables.h"

using namespace menutest;

namespace
{
// Whole screen units as 16.16 fixed point. The multiplication also serves negative values such as
// F(-260), where a left shift would be doubtful.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// Glyph calls of a font drawn since the last clear.
size_t glyphCalls(int32_t font, int32_t span = 96)
{
    // The range is half open, and calls() keeps growing, so a test clears it before the drawing it
    // wants to count.
    size_t n = 0;
    for (const hudtest::TileCall &c : calls())
        if (c.tile >= font && c.tile < font + span)
            n++;
    return n;
}

// Four entries of equal height to measure a list's layout with. The items, the slots and the list
// point into the object itself, so a copy would still refer to the original's members.
struct GapList
{
    MenuGap gap;
    MenuItemLayout layout;
    MenuItem items[4];
    MenuItem *slots[4];
    MenuListLayout listLayout;
    MenuItemList list;

    GapList(int32_t height, int32_t margin, int32_t y, int32_t bottom)
        : gap{height}, layout{margin, 0, 0}, listLayout{F(160), y, bottom}
    {
        // The four items share one gap and one layout, so height and margin apply to them all,
        // while flags and the computed top and bottom belong to each item.
        for (int32_t i = 0; i < 4; i++)
        {
            items[i] = {"x", &GameTextStyle, &layout, &gap, MENUITEM_GAP, 0, 0, 0};
            slots[i] = &items[i];
        }
        list = {nullptr, &listLayout, slots, 4, 0, 0, 0};
    }
};
} // namespace

// A frame lasts 8 ticks and the cycle has 7 frames, or 16 for kind 0x40. Tick 55 gives frame 6,
// and tick 56 wraps to 0. The reversed cursor shows the cycle length less the forward frame, so 1
// becomes 6 or 15, while 0 stays 0.
TEST_F(Menus, CursorFramesForwardAndReversed)
{
    const struct
    {
        int32_t game, clock, forward, reversed;
    } cases[] = {{0x01, 0, 0, 0}, {0x01, 8, 1, 6},  {0x01, 55, 6, 1},   {0x01, 56, 0, 0},
                 {0x40, 0, 0, 0}, {0x40, 8, 1, 15}, {0x40, 127, 15, 1}, {0x40, 128, 0, 0}};
    for (const auto &c : cases)
    {
        useGame(c.game);
        totalclock.ticks = c.clock;
        calls().clear();
        Menu_DrawCursor(F(10), F(10), 65536);
        Menu_DrawCursorReversed(F(10), F(10), 65536);
        ASSERT_EQ(calls().size(), 2u);
        EXPECT_EQ(calls()[0].tile, SPINNINGNUKEICON + c.forward) << c.game << " at " << c.clock;
        EXPECT_EQ(calls()[1].tile, SPINNINGNUKEICON + c.reversed) << c.game << " at " << c.clock;
        // The pulse repeats every 128 ticks whatever the number of frames: tick 128 has the shade
        // of tick 0.
        EXPECT_EQ(calls()[0].shade, (int8_t)(4 - (SineTable[(c.clock & 127) * 16 & 2047] >> 11)));
        EXPECT_EQ(calls()[0].orientation, 10);
    }
}

TEST_F(Menus, TitlesLoseOneColonAndStopAt63)
{
    const struct
    {
        std::string title;
        // One glyph is drawn for each character kept. The last title has 65 characters, and losing
        // its colon alone would leave 64, so 63 shows that the length limit applies to it as well.
        size_t glyphs;
    } cases[] = {
        {"Options", 7}, {"Sound:", 5}, {"A::", 2}, {std::string(70, 'W'), 63}, {std::string(64, 'W') + ":", 63}};
    for (const auto &c : cases)
    {
        calls().clear();
        Menu_DrawTitle(c.title.c_str(), 0, 0);
        EXPECT_EQ(glyphCalls(BigTextStyle.fontTile), c.glyphs) << c.title;
    }
}

TEST_F(Menus, StyledTextPalettesByStatus)
{
    // A copy, so the global style keeps its palettes. The six palettes all differ, which makes the
    // number drawn tell which field was read.
    TextStyle st = GameTextStyle;
    st.palSelected = 1;
    st.palUnselected = 2;
    st.palDisabled = 3;
    st.palSelectedRight = 4;
    st.palUnselectedRight = 5;
    st.palDisabledRight = 6;
    st.shade = 7;
    st.shadeDisabled = 5;
    const struct
    {
        // In the status, 1 means selected, 2 disabled, and 0x40 takes the palettes of the
        // right-hand side. Disabled text adds its own shade to the style's, 7 + 5 = 12, and
        // selected text takes its shade from the sine table.
        int32_t status, pal, shade;
    } cases[] = {{0, 2, 7},    {1, 1, SineTable[0] >> 12},    {2, 3, 12},
                 {0x40, 5, 7}, {0x41, 4, SineTable[0] >> 12}, {0x42, 6, 12}};
    // The selected shade pulses with the clock; at tick 0 it is the table's first entry.
    totalclock.ticks = 0;
    for (const auto &c : cases)
    {
        calls().clear();
        Menu_DrawStyledText(F(20), F(20), &st, "A", c.status, 0, 199);
        ASSERT_FALSE(calls().empty()) << c.status;
        EXPECT_EQ(calls()[0].pal, c.pal) << c.status;
        EXPECT_EQ(calls()[0].shade, c.shade) << c.status;
        // 2074 is 2048 + 16 + 8 + 2. The mask asks for these bits and lets others be set.
        EXPECT_EQ(calls()[0].orientation & 2074, 2074);
    }
}

TEST_F(Menus, ListScrollsOnlyPastItsBottom)
{
    // Four gaps of 10 with margins of 2: the content is 46 high, the last margin not counted.
    const struct
    {
        // The two cases lie one fixed-point unit apart, 1/65536 of a pixel, so they pin the exact
        // limit: content that ends on the bottom itself still fits.
        int32_t bottom;
        bool scrolls;
    } cases[] = {{F(20 + 46), false}, {F(20 + 46) - 1, true}};
    for (const auto &c : cases)
    {
        GapList g(F(10), F(2), F(20), c.bottom);
        // A last argument of 0 serves where only the layout is read, and 1 where the drawing is
        // checked.
        EXPECT_EQ(Menu_DrawItemList(Menu_CurrentScreen(), &g.list, nullptr, 0, 0, 0, 0), F(46));
        // Three steps of 10 + 2 below the start at 20 put the fourth entry at 56.
        EXPECT_EQ(g.items[3].top, F(20 + 36));
        EXPECT_EQ(g.items[3].bottom, F(20 + 46));
        tileSizes[SELECTDIR] = {8, 8};
        tileSizes[0] = {1, 1};
        calls().clear();
        Menu_DrawItemList(Menu_CurrentScreen(), &g.list, nullptr, 0, 0, 0, 1);
        EXPECT_EQ(!callsOf(SELECTDIR).empty(), c.scrolls) << "the scroll bar shows only for a long list";
    }
}

TEST_F(Menus, NegativeBottomCompressesMargins)
{
    // Four gaps of 10 from y 10; the spread is (|bottom| - 10 - 40) / 3.
    const struct
    {
        // The third entry lies two steps down, each a height plus the margin in effect. For -56
        // the spread is (56 - 10 - 40) / 3 = 2, which is less than the margin of 4, so its top is
        // 10 + 2 * 12 = 34.
        int32_t bottom, margin, thirdTop;
    } cases[] = {
        {-F(200), F(2), F(10 + 2 * 12)}, // plenty of room: margins kept
        {-F(50), F(4), F(10 + 2 * 14)},  // a spread of 0 keeps the margins
        {-F(56), F(4), F(10 + 2 * 12)},  // the spread 2 is smaller than the margin 4
        {-F(44), F(4), F(10 + 2 * 8)},   // a spread of -2: the entries overlap
        {F(44), F(4), F(10 + 2 * 14)},   // a positive bottom never compresses
    };
    for (const auto &c : cases)
    {
        GapList g(F(10), c.margin, F(10), c.bottom);
        Menu_DrawItemList(Menu_CurrentScreen(), &g.list, nullptr, 0, 0, 0, 0);
        EXPECT_EQ(g.items[2].top, c.thirdTop) << c.bottom / 65536;
    }
    // A hidden entry takes no room.
    GapList g(F(10), F(2), F(10), F(190));
    // Neither the entry's height nor its margin counts: three entries remain, 3 * 10 + 2 * 2 = 34,
    // and the third slot moves up to 10 + 12 = 22.
    g.items[1].flags = MENUFLAG_HIDDEN;
    EXPECT_EQ(Menu_DrawItemList(Menu_CurrentScreen(), &g.list, nullptr, 0, 0, 0, 0), F(34));
    EXPECT_EQ(g.items[2].top, F(22));
}

TEST_F(Menus, ChoiceValuesLookedUpFromTheSetting)
{
    // The talk entry reads bit 0 of the talk setting.
    Menu_Change(700);
    MenuChoice *talk = (MenuChoice *)menutree::talk.object;
    // The order makes the expected index alternate, 1, 0, 1, 0, so a frame that does not look the
    // value up again is caught.
    for (int32_t speech : {1, 2, 3, 0})
    {
        g_settings.snd_speech = speech;
        frame();
        EXPECT_EQ(talk->index, speech & 1) << speech;
    }
    // A set without values matches its own count and shows nothing; a value outside keeps the old index.
    static const char *names[] = {"One", "Two"};
    MenuChoiceSet set = {names, nullptr, nullptr, nullptr, &MiniTextStyle, 2, -1, 0, 0};
    // The set has two names, so 2 is one past the last index. It is accepted as the set's own
    // count, and there is no name to draw for it.
    int32_t value = 2;
    MenuChoice choice = {&MiniTextStyle, &set, &value, -1};
    const MenuItemLayout layout = {0, 0, F(100)};
    MenuItem item = {nullptr, &GameTextStyle, &layout, &choice, MENUITEM_CHOICE, 0, 0, 0};
    MenuItem *slot = &item;
    MenuListLayout listLayout = {F(20), F(20), F(190)};
    MenuItemList l = {nullptr, &listLayout, &slot, 1, 0, 0, 0};
    calls().clear();
    Menu_DrawItemList(Menu_CurrentScreen(), &l, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(choice.index, 2);
    EXPECT_EQ(glyphCalls(MiniTextStyle.fontTile), 0u) << "an empty value";
    // With no match the index stays at 2 from the draw before, but the text becomes "Custom", six
    // glyphs.
    value = 7;
    calls().clear();
    Menu_DrawItemList(Menu_CurrentScreen(), &l, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(choice.index, 2);
    EXPECT_EQ(glyphCalls(MiniTextStyle.fontTile), 6u) << "\"Custom\"";
}

TEST_F(Menus, SlidersDrawTheirKnobWithoutDividingByZero)
{
    // The test gives the bar and the knob sizes of its own, as their positions are computed from
    // them. The sizes are global and go back to 0 at the end.
    tileSizes[SLIDEBAR] = {60, 8};
    tileSizes[SLIDEBAR + 1] = {6, 8};
    Menu_Change(233);
    frame();
    std::vector<hudtest::TileCall> knobs = callsOf(SLIDEBAR + 1);
    ASSERT_GE(knobs.size(), 4u);
    const std::vector<hudtest::TileCall> bars = callsOf(SLIDEBAR);
    // "Status bar:" (0 to 0) stands at the start of its travel, as a slider at its minimum does.
    g_settings.hud_scale = 36;
    frame();
    knobs = callsOf(SLIDEBAR + 1);
    EXPECT_EQ(knobs[0].x - callsOf(SLIDEBAR)[0].x, knobs[1].x - callsOf(SLIDEBAR)[1].x);
    g_settings.hud_scale = 100;
    frame();
    // The bar itself does not move, so the difference between the knob's places at 36 and at 100
    // is its travel.
    const int32_t travel = callsOf(SLIDEBAR + 1)[1].x - knobs[1].x;
    EXPECT_GT(travel, 0) << "the maximum stands at the end";
    tileSizes[SLIDEBAR] = tileSizes[SLIDEBAR + 1] = {0, 0};
}

TEST_F(Menus, PointerSetsSliders)
{
    tileSizes[SLIDEBAR] = {60, 8};
    tileSizes[SLIDEBAR + 1] = {6, 8};
    tileSizes[CROSSHAIR] = {16, 16};
    Menu_Change(700);
    // A value between the ends, so that both the jump to 0 and the jump to 255 are real changes.
    g_settings.snd_fxvolume = 100;
    frame();
    const hudtest::TileCall bar = callsOf(SLIDEBAR)[0];
    const MenuItem &volume = menutree::soundVolume;
    // Readable only after a frame, because drawing the menu fills in the item's top and bottom.
    const int32_t y = (volume.top + volume.bottom) / 2 / 65536;
    const int32_t barX = bar.x / 65536;
    // The pointer first rests away from the slider with no button down, so the press that follows
    // is a new one.
    pointer(5, 5);
    frame();
    // Pressing on the left margin sets the minimum at once; on the right margin the maximum.
    pointer(barX + 1, y, 1);
    frame();
    EXPECT_EQ(g_settings.snd_fxvolume, 0);
    EXPECT_EQ(selectedName(), "Volume:");
    // The button is still held, state 2 after the press in state 1. 59 is the last pixel of the
    // 60-wide bar.
    pointer(barX + 59, y, 2);
    frame();
    EXPECT_EQ(g_settings.snd_fxvolume, 255);
    // In the travel the value follows the pointer without snapping.
    pointer(barX + 30, y, 2);
    frame();
    // The middle of the bar stands for about half of 255. The bounds are wide because the margins
    // and the knob's width shift the exact value.
    EXPECT_GT(g_settings.snd_fxvolume, 100);
    EXPECT_LT(g_settings.snd_fxvolume, 160);
    EXPECT_NE(g_settings.snd_fxvolume % 8, 0) << "no snapping without flag 0x80";
    pointer(barX + 30, y, 0);
    frame();
    tileSizes[SLIDEBAR] = tileSizes[SLIDEBAR + 1] = tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(Menus, BackArrowNeverOnTheMainMenu)
{
    tileSizes[SELECTDIR] = {8, 12};
    tileSizes[CROSSHAIR] = {16, 16};
    for (int32_t id : {0, 202})
    {
        reset();
        Menu_Change(id);
        pointer(100, 100);
        frame();
        // The pointer moves by a pixel between the frames, so the menu sees it in use when the
        // arrow is looked for.
        pointer(101, 100);
        frame();
        bool arrow = false;
        // The tile also serves other parts of a menu, such as the scroll bar, so the angle tells
        // the arrow apart: 512 is a quarter of a 2048 turn.
        for (const hudtest::TileCall &c : callsOf(SELECTDIR))
            arrow |= c.angle == 512;
        EXPECT_EQ(arrow, id != 0) << id;
    }
    // A click on the arrow leaves the screen.
    const int32_t x = Menu_LeftEdge() / 65536 + 1;
    // Menu 202 is still open from the loop. A click takes two frames, the press in state 1 and the
    // release in state 3, and leads back to menu 0.
    pointer(x, 2, 1);
    frame();
    pointer(x, 2, 3);
    frame();
    EXPECT_EQ(g_currentMenu, 0);
    tileSizes[SELECTDIR] = tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(Menus, OpenPopupAndKeyCaptureDrawTheirTexts)
{
    Menu_Change(213);
    MenuChoice *analog = (MenuChoice *)selected()->object;
    // A current line of 0 or more means that the popup is open, and -1 that it is closed. The set
    // belongs to the menu tree and outlives the test, so it is closed again below.
    analog->set->current = 0;
    frame();
    EXPECT_FALSE(callsOf(Menu_CursorTile()).empty()) << "cursors beside the current line";
    EXPECT_GT(glyphCalls(GameTextStyle.fontTile), 40u) << "the function picker's three lines";
    analog->set->current = -1;

    reset();
    Menu_Change(209);
    MenuKeyBinding *binding = (MenuKeyBinding *)selected()->object;
    // Set directly, which puts the entry in the state of waiting for a key without going through
    // the menu's own input.
    binding->capture = 1;
    frame();
    EXPECT_GT(glyphCalls(GameTextStyle.fontTile), 40u) << "the key-capture prompt";
    frameWithKey(1);
    EXPECT_EQ(binding->capture, 0) << "Escape ends the capture";
    EXPECT_EQ(g_currentMenu, 209);
}

TEST_F(Menus, BrowserCutsLongNamesAndFollowsThePointer)
{
    const struct
    {
        std::string name;
        // The limit is 25 characters: a name of 25 is drawn whole, and one of 26 or 40 is cut to
        // it.
        size_t glyphs;
    } cases[] = {{std::string(25, 'm'), 25}, {std::string(26, 'm'), 25}, {std::string(40, 'm'), 25}, {"e1l1", 4}};
    tileSizes[CROSSHAIR] = {16, 16};
    Menu_Change(100);
    Menu_Change(101);
    MenuFileBrowser *browser = (MenuFileBrowser *)Menu_CurrentScreen()->content;
    for (const auto &c : cases)
    {
        std::string name = c.name;
        // The entry and the list are locals of this pass and the browser holds only pointers to
        // them, so fileList is cleared before they go out of scope.
        FileListEntry file = {name.data(), 0, 0, nullptr, nullptr};
        FileList files = {nullptr, &file, 0, 1};
        browser->fileList = &files;
        browser->current[1] = nullptr;
        calls().clear();
        frame();
        // The mini font draws the name only: the path and title use the other fonts.
        EXPECT_EQ(glyphCalls(MiniTextStyle.fontTile), c.glyphs) << c.name;
        browser->fileList = nullptr;
    }

    // A click on a file makes it the current entry of the file column.
    std::string name = "e1l1.map";
    FileListEntry file = {name.data(), 0, 0, nullptr, nullptr};
    FileList files = {nullptr, &file, 0, 1};
    browser->fileList = &files;
    // Starts in the other column, so the click has to change both the column and the current
    // entry.
    browser->column = 0;
    const int32_t x = browser->layouts[1]->x / 65536 + 1;
    const int32_t y = browser->layouts[1]->y / 65536 + 2;
    pointer(5, 5);
    frame();
    pointer(x, y, 1);
    frame();
    pointer(x, y, 3);
    frame();
    EXPECT_EQ(browser->current[1], &file);
    EXPECT_EQ(browser->column, 1);
    // The browser must not keep pointers to this test's locals.
    browser->fileList = nullptr;
    browser->current[1] = nullptr;
    browser->column = 0;
    tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(Menus, PromptOverTheSaveMenuShowsItBehind)
{
    tileSizes[MENUSCREEN] = {320, 200};
    tileSizes[MENUBAR] = {320, 20};
    // The save menu has to be opened first, since the prompt draws the menu it came from behind
    // itself.
    Menu_Change(350);
    Menu_Change(2000);
    ASSERT_EQ(g_currentMenu, 2000);
    frame();
    EXPECT_FALSE(callsOf(MENUSCREEN).empty()) << "the save menu's backdrop";
    EXPECT_FALSE(callsOf(MENUBAR).empty()) << "and its title bar";
    tileSizes[MENUSCREEN] = tileSizes[MENUBAR] = {0, 0};
}

TEST_F(Menus, PressedSliderSnapsOnlyWithItsFlag)
{
    tileSizes[SLIDEBAR] = {60, 8};
    tileSizes[SLIDEBAR + 1] = {6, 8};
    for (int32_t display : {0x80, 0x01})
    {
        int32_t value = 0;
        // Five positions from 0 to 100 lie 25 apart, so with flag 0x80 the value must be a
        // multiple of 25. The pointer is placed so that the unsnapped value is not one.
        MenuIntSlider slider = {&value, &BigTextStyle, 0, 100, 0, 5, display};
        const MenuItemLayout layout = {0, 0, F(-260)};
        MenuItem item = {"Snap:", &BigTextStyle, &layout, &slider, MENUITEM_INTSLIDER, 0, 0, 0};
        MenuItem *slot = &item;
        MenuListLayout listLayout = {F(32), F(40), F(190)};
        MenuItemList l = {nullptr, &listLayout, &slot, 1, 0, 0, 0};
        // The first draw only lays the item out: its top and bottom are needed below to put the
        // pointer on the row.
        Menu_DrawItemList(Menu_CurrentScreen(), &l, &item, 0, 0, 0, 0);
        // The bar ends at 292 and is 60 wide; the travel starts 2 in, a quarter knob further for the pointer.
        g_menuMouse.hasPointer = 1;
        // The list's x of 32 and the width of 260 put the bar's end at 292, and 292 - 60 = 232 is
        // its start. The pointer stands at 253, inside the travel.
        g_menuMouse.x = F(232 + 2 + 19);
        g_menuMouse.y = (item.top + item.bottom) / 2;
        // The last position equals the current one, so the press alone sets the value, with no
        // movement of the pointer.
        g_menuMouse.lastX = g_menuMouse.x;
        g_menuMouse.lastY = g_menuMouse.y;
        g_menuMouse.clickState = 1;
        g_menuMouse.consumed = 0;
        g_menuMouseTime = totalclock.ticks;
        Menu_DrawItemList(Menu_CurrentScreen(), &l, &item, 0, 0, 0, 1);
        if (display & 0x80)
        {
            EXPECT_EQ(value % 25, 0) << value;
        }
        else
        {
            EXPECT_NE(value % 25, 0) << value;
        }
        EXPECT_GT(value, 0);
        // The slider marks the press as used, so nothing else drawn in the same frame reacts to
        // it.
        EXPECT_EQ(g_menuMouse.consumed, 1);
    }
    g_menuMouse = MenuMouse{};
    tileSizes[SLIDEBAR] = tileSizes[SLIDEBAR + 1] = {0, 0};
}

TEST_F(Menus, ScrollBarFromItsTilesFollowsADrag)
{
    // Four tiles in a row make the bar: the middle piece, the two caps at + 1 and + 2, and the
    // thumb at + 3.
    const int32_t base = 3000;
    for (int32_t t = 0; t < 4; t++)
        tileSizes[base + t] = {8, 8};
    // The menu look is global, so the whole of it is saved and put back after the test.
    const MenuLook saved = g_menuLook;
    g_menuLook.scrollbarTile = base;
    g_menuLook.scrollbarZoom = 65536;
    int32_t scroll = 0;
    calls().clear();
    // A band from 20 to 100 over content to 180: the scroll runs 0 to 80.
    Menu_DrawScrollbar(Menu_CurrentScreen(), F(20), F(100), F(180), &scroll, F(320), 0, 0);
    EXPECT_EQ(callsOf(base + 1).size(), 1u);
    EXPECT_EQ(callsOf(base + 2).size(), 1u);
    EXPECT_EQ(callsOf(base + 3).size(), 1u);
    // The band is 80 high, and the two caps of 8 leave 64 for the middle.
    EXPECT_EQ(callsOf(base).size(), 8u) << "the middle between the caps, 64 high in steps of 8";
    EXPECT_EQ(callsOf(base + 3)[0].y, F(20)) << "the thumb at the top";

    g_menuMouse.hasPointer = 1;
    g_menuMouse.x = F(316);
    // Far below the band's end at 100, with the button held, so the scroll has to be limited to
    // 80, the content's 160 less the band's 80.
    g_menuMouse.y = F(200);
    g_menuMouse.clickState = 2;
    g_menuMouseTime = totalclock.ticks;
    Menu_DrawScrollbar(Menu_CurrentScreen(), F(20), F(100), F(180), &scroll, F(320), 0, 0);
    EXPECT_EQ(scroll, F(80)) << "dragged past the end: the last position";
    EXPECT_EQ(g_menuMouse.consumed, 1);
    // Content that fits draws nothing.
    calls().clear();
    // The content ends exactly where the band does, so there is nothing to scroll.
    Menu_DrawScrollbar(Menu_CurrentScreen(), F(20), F(100), F(100), &scroll, F(320), 0, 0);
    EXPECT_TRUE(calls().empty());
    g_menuLook = saved;
    g_menuMouse = MenuMouse{};
    for (int32_t t = 0; t < 4; t++)
        tileSizes[base + t] = {0, 0};
}
