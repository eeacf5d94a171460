// Moving through the menu tree: finding screens and choices, Menu_Change with its refusals and the way back,
// the preparation of entries from the game state, and opening and closing a player's menu.
#include "menufixture.h"

#include "consolecmds.h"
#include "gamestate.h"

using namespace menutest;

// The upper bound is inclusive, so the index of the last row is passed and not the row count. Each
// lookup must return the address of the table's own row.
TEST_F(Menus, FindScreenFindsEveryRowAndNothingElse)
{
    const uint16_t last = (uint16_t)(g_menuScreenCount - 1);
    for (int32_t i = 0; i < g_menuScreenCount; i++)
        EXPECT_EQ(Menu_FindScreen(g_menuScreens[i].id, 0, last), &g_menuScreens[i]) << g_menuScreens[i].id;
    for (int32_t id : {-5, 1, 49, 211, 399, 959, 993, 20003, 20021, 99999})
        EXPECT_EQ(Menu_FindScreen(id, 0, last), nullptr) << id;
    // A search bounded to part of the table misses rows outside it.
    EXPECT_EQ(Menu_FindScreen(0, 1, last), nullptr);
    // Together with the check above, this pins id 0 to the first row and 20020 to the last. A row
    // added behind 20020 moves the bound, and this search would then find it.
    EXPECT_EQ(Menu_FindScreen(20020, 0, (uint16_t)(last - 1)), nullptr);
}

// With a value table the answer is the value's position: 4 gives 1, and 5 matches nothing and
// gives -1. Without one the value is its own index if it lies within the bounds. The plain set has
// 3 names, yet 3 is accepted because hi is 3: the bound decides, not the count.
TEST_F(Menus, FindChoiceIndexWithAndWithoutValues)
{
    static const char *names[] = {"a", "b", "c"};
    static int32_t values[] = {-1, 4, 9};
    MenuChoiceSet withValues = {names, values, nullptr, nullptr, &MiniTextStyle, 3, -1, 0, 0};
    MenuChoiceSet plain = {names, nullptr, nullptr, nullptr, &MiniTextStyle, 3, -1, 0, 0};
    MenuChoice a = {&MiniTextStyle, &withValues, nullptr, -1}, b = {&MiniTextStyle, &plain, nullptr, -1};
    const struct
    {
        MenuChoice *choice;
        int32_t value, hi, index;
    } cases[] = {{&a, -1, 2, 0}, {&a, 4, 2, 1}, {&a, 9, 2, 2},  {&a, 5, 2, -1}, {&a, 10, 2, -1},
                 {&b, 0, 3, 0},  {&b, 3, 3, 3}, {&b, 4, 3, -1}, {&b, -1, 3, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(Menu_FindChoiceIndex(c.choice, c.value, 0, (uint16_t)c.hi), c.index) << c.value;
}

// A result of 0 does not prove that the screen changed: the unknown id 5 returns 0 and leaves 202
// showing. A result of 1 is a refusal, as for prompt 2000 asked for from 202. Each row therefore
// gives the result and the shown screen separately.
TEST_F(Menus, ChangeResults)
{
    const struct
    {
        int32_t from, to, result, shown;
        bool inGame;
    } cases[] = {
        {202, 0, 0, 50, true},                                    // the in-game main menu
        {202, 0, 0, 0, false},                                    //
        {202, 2000, 1, 202, false},                               // a prompt only from its parent
        {350, 2000, 0, 2000, false},   {234, 500, 0, 500, false}, // parent -1: from anywhere
        {234, 1500, 0, 1500, false},   {234, 502, 0, 502, false}, // parent -2: from anywhere
        {234, 15000, 0, 15000, false}, {202, 1100, 1, 202, false},
        {202, 5, 0, 202, false},     // no such screen: nothing changes
        {202, 30000, 0, 202, false}, // above the last row
        {202, -3, 1, 202, false},
    };
    for (const auto &c : cases)
    {
        reset();
        ps().modeFlags = (uint8_t)(PLAYERMODE_MENU | (c.inGame ? PLAYERMODE_GAME : 0));
        ASSERT_EQ(Menu_Change(c.from), 0);
        // Opening the starting screen is a change too, so the mark is cleared and a 1 below can
        // only come from the second call.
        g_menuChanged = 0;
        EXPECT_EQ(Menu_Change(c.to), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(g_currentMenu, c.shown) << c.from << " -> " << c.to;
        EXPECT_EQ(Menu_CurrentScreen()->id, c.shown);
        if (c.shown != c.from)
        {
            EXPECT_EQ(g_menuChanged, 1);
            EXPECT_EQ(g_previousMenu, c.from);
        }
    }
}

TEST_F(Menus, BackTwiceShowsTheSameScreen)
{
    Menu_Change(202);
    Menu_Change(234);
    // The previous screen is 202 here, and going back does not store 234 in its place. The second
    // -1 therefore asks for 202 again; a swap would lead to 234.
    Menu_Change(-1);
    EXPECT_EQ(g_currentMenu, 202);
    Menu_Change(-1);
    EXPECT_EQ(g_currentMenu, 202) << "the previous screen is not swapped";
}

TEST_F(Menus, TheWayBackSelectsTheLinkThatLedAway)
{
    Menu_Change(202);
    list(202).current = 0;
    // No entry is activated, so the selection must be worked out from the screen being left: 234
    // picks the entry linking to 234, 700 the one linking to 700.
    Menu_Change(234);
    Menu_Change(202);
    EXPECT_EQ(selectedName(), "Display Setup");
    Menu_Change(700);
    Menu_Change(202);
    EXPECT_EQ(selectedName(), "Sound Setup");
}

TEST_F(Menus, SelectionSkipsHiddenGapsAndMissingSlots)
{
    Menu_Change(205);
    list(205).current = 2; // the gap
    Menu_Change(205);
    EXPECT_EQ(selectedName(), "Invert aiming:");
    // An index past the end of the list must be replaced before it is used to read an item.
    list(205).current = 99;
    Menu_Change(205);
    EXPECT_EQ(selectedName(), "Button assignment");
}

TEST_F(Menus, AListWithNothingToShowEndsTheProgram)
{
    MenuItemList &l = list(206);
    // The block runs in a child process, so the hidden flags it sets on shared items do not reach
    // other tests.
    EXPECT_EXIT(
        {
            for (int32_t i = 0; i < l.count; i++)
                l.items[i]->flags |= MENUFLAG_HIDDEN;
            Menu_Change(206);
        },
        ::testing::ExitedWithCode(1), "Menu_Change: Attempted to show a menu with no entries.");
}

TEST_F(Menus, EveryScreenOpensPreparesAndDrawsInAndOutOfAGame)
{
    for (bool game : {false, true})
        for (int32_t i = 0; i < g_menuScreenCount; i++)
        {
            reset();
            ps().modeFlags = (uint8_t)(PLAYERMODE_MENU | (game ? PLAYERMODE_GAME : 0));
            const MenuScreen &s = g_menuScreens[i];
            // A prompt with a parent opens from it.
            if (s.type == MENU_PROMPT && s.parent >= 0)
                Menu_Change(s.parent);
            EXPECT_EQ(Menu_Change(s.id), 0) << s.id;
            // In a game id 0 lands on 50. The preparation below still gets the table's id, so it
            // must cope with 0 during a game as well.
            const int32_t expected = game && s.id == 0 ? 50 : s.id;
            EXPECT_EQ(g_currentMenu, expected);
            Menu_PrepareScreen(s.id);
            calls().clear();
            frame();
            EXPECT_TRUE(ps().modeFlags & PLAYERMODE_MENU) << s.id;
        }
}

TEST_F(Menus, HideKeepsTheMenuOfAPlayerInNeitherDemoNorGame)
{
    ps().modeFlags = PLAYERMODE_MENU;
    Menu_HideForPlayer(0);
    EXPECT_TRUE(ps().modeFlags & PLAYERMODE_MENU);
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    g_ticsEnabled = 0;
    // The clock reads 900 when the menu closes and must return to the last tic's 700. The fraction
    // loses its low 16 bits on the way, so 0x12345 becomes 0x10000.
    g_lastTicClock = TickClock{700, ((int64_t)700 << 32) | 0x12345};
    totalclock.ticks = 900;
    g_menuSlide.length = 30;
    Menu_HideForPlayer(0);
    EXPECT_FALSE(ps().modeFlags & PLAYERMODE_MENU);
    EXPECT_EQ(g_ticsEnabled, 1);
    EXPECT_EQ(totalclock.ticks, 700);
    EXPECT_EQ(totalclock.fixed, ((int64_t)700 << 32) | 0x10000);
    EXPECT_EQ(g_menuSlide.length, 0);
    EXPECT_EQ(tileLocks[30719], 199);
}

TEST_F(Menus, ShowMarksTheMouseInactive)
{
    ps().modeFlags = PLAYERMODE_GAME;
    // Both mouse values start different from what is expected, so the test passes only if opening
    // the menu writes them.
    g_menuMouseTime = 5000;
    g_menuMouse.idle = 1;
    Menu_ShowForPlayer(0);
    EXPECT_TRUE(ps().modeFlags & PLAYERMODE_MENU);
    EXPECT_EQ(g_menuMouseTime, -210);
    EXPECT_EQ(g_menuMouse.idle, 0);
}

TEST_F(Menus, ValidatePlayerColor)
{
    for (int32_t c = -2; c < 30; c++)
    {
        // A valid colour comes back unchanged and the rest become -1: 16 stays 16, while 8, 17 and
        // 22 are refused.
        const bool valid = c == 0 || (c >= 9 && c <= 16) || c == 21 || c == 23;
        EXPECT_EQ(Menu_ValidatePlayerColor(c), valid ? c : -1) << c;
    }
}

TEST_F(Menus, PreparationFollowsTheGameState)
{
    const struct
    {
        const char *what;
        void (*set)();
        int32_t screen;
        MenuItem *item;
        int32_t flag;
        bool on;
    } cases[] = {
        {"vertical aiming off while holding", [] { g_settings.in_aimmode = 1; }, 205, &menutree::verticalAiming,
         MENUFLAG_DISABLED, true},
        {"vertical aiming on while toggling", [] { g_settings.in_aimmode = 0; }, 205, &menutree::verticalAiming,
         MENUFLAG_DISABLED, false},
        {"volume without sound", [] { g_settings.snd_enabled = 0; }, 700, &menutree::soundVolume, MENUFLAG_DISABLED,
         true},
        {"music slider with music", [] { g_settings.mus_enabled = 1; }, 701, &menutree::musicVolume, MENUFLAG_DISABLED,
         false},
        {"autosave limit without deletion", [] { g_settings.cl_autosavedeletion = 0; }, 750, &menutree::autosaveLimit,
         MENUFLAG_DISABLED, true},
        {"joystick hidden without a controller", [] { g_settings.in_joystick = 1; }, 220, &menutree::joystickSetupLink,
         MENUFLAG_HIDDEN, true},
        {"player setup while recording", [] { g_settings.demoMode = 1; }, 202, &menutree::playerSetupLink,
         MENUFLAG_DISABLED, true},
        {"end game with two players", [] { g_numPlayers = 2; }, 50, &menutree::inGameEnd, MENUFLAG_DISABLED, true},
        {"cheats hidden without mask", [] { cl_cheatmask = 0; }, 800, &menutree::cheatRows[0], MENUFLAG_HIDDEN, true},
        {"enter cheat disabled with every cheat", [] { cl_cheatmask = UINT32_MAX; }, 800, &menutree::enterCheat,
         MENUFLAG_DISABLED, true},
    };
    const uint32_t mask = cl_cheatmask;
    for (const auto &c : cases)
    {
        c.set();
        Menu_PrepareScreen(c.screen);
        EXPECT_EQ((c.item->flags & c.flag) != 0, c.on) << c.what;
        // These two are put back after each row because they could affect later rows. The other
        // settings carry over, so the rows on vertical aiming set the mode both ways.
        g_settings.demoMode = 0;
        g_numPlayers = 1;
    }
    cl_cheatmask = mask;

    // GT at skill 5 may neither load nor save; HT at skill 4.
    useGame(0x40);
    g_settings.skill = 5;
    Menu_PrepareScreen(50);
    EXPECT_TRUE(menutree::inGameLoad.flags & MENUFLAG_DISABLED);
    EXPECT_TRUE(menutree::inGameSave.flags & MENUFLAG_DISABLED);
    useGame(0xC0);
    // The skill is still 5, which GT refused and HT accepts. Each game compares with its own
    // skill, so a shared rule of 4 and above would fail here.
    Menu_PrepareScreen(50);
    EXPECT_FALSE(menutree::inGameLoad.flags & MENUFLAG_DISABLED);
    g_settings.skill = 4;
    Menu_PrepareScreen(50);
    EXPECT_TRUE(menutree::inGameLoad.flags & MENUFLAG_DISABLED);
    useGame(0x01);
    g_settings.skill = 1;

    // The new game of both main menus leads to the network menu in a network game.
    g_settings.playerCount = 2;
    Menu_PrepareScreen(0);
    EXPECT_EQ(((MenuLinkTarget *)menutree::mainNewGame.object)->target, 20001);
    g_settings.playerCount = 1;
    Menu_PrepareScreen(0);
    EXPECT_EQ(((MenuLinkTarget *)menutree::mainNewGame.object)->target, 100);
    // The in-game entry goes to the question on 1500 first, not straight to the new game screen.
    EXPECT_EQ(((MenuLinkTarget *)menutree::inGameNewGame.object)->target, 1500);
}

TEST_F(Menus, NetOptionsSwapTheirSlots)
{
    MenuItemList &l = list(20011);
    // Episode 7 puts the user map into slot 2. With another episode the level entry takes the
    // slot, and its choices must be switched to that episode's set.
    g_settings.menuEpisode = 7;
    Menu_PrepareScreen(20011);
    EXPECT_EQ(l.items[2], &menutree::netUserMap);
    g_settings.menuEpisode = 1;
    Menu_PrepareScreen(20011);
    EXPECT_EQ(l.items[2], &menutree::netLevel);
    EXPECT_EQ(((MenuChoice *)menutree::netLevel.object)->set, &menutree::levelChoices[1]);
    for (int32_t t = 0; t < GAME_TYPE_COUNT; t++)
    {
        g_settings.menuGameType = t;
        Menu_PrepareScreen(20011);
        const int32_t flags = GameTypeTable[t].flags;
        // Slot 5 is shared in the same way, by game type flags. The markers keep their item, but
        // turn into a plain label where the type lacks 0x800.
        EXPECT_EQ(l.items[5], (flags & 0x11000) ? &menutree::netFriendlyFire : &menutree::netExits) << t;
        EXPECT_EQ(menutree::netMarkers.type, (flags & 0x800) ? MENUITEM_CHOICE : MENUITEM_LABEL) << t;
    }
    g_settings.menuGameType = 0;
}
