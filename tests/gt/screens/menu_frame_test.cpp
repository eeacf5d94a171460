// The menu frame driver under scripted input: keys, typed text, the pointer and its clicks, the wheel; slides,
// the menu-changed counter, selection movement, sliders and choices.
#include "menufixture.h"

#include "menuinput.h"
#include "sounds.h"

using namespace menutest;

namespace
{
// The scan codes double as indexes into keyStatus. Home, End and the arrows lie above 127 (Up is
// 200, or 0xC8), so the type has to be unsigned.
enum : uint8_t
{
    K_ESC = 1,
    K_Q = 0x10,
    K_Y = 0x15,
    K_N = 0x31,
    K_ENTER = 28,
    K_HOME = 0xC7,
    K_END = 0xCF,
    K_UP = 200,
    K_LEFT = 203,
    K_RIGHT = 205,
    K_DOWN = 208,
};
} // namespace

TEST_F(Menus, KeysMoveWrapAndFollowLinks)
{
    Menu_Change(0);
    const struct
    {
        uint8_t key;
        const char *selected;
    } steps[] = {{K_UP, "Quit"},       {K_DOWN, "New Game"},  {K_DOWN, "Load Game"}, {K_END, "Quit"},
                 {K_HOME, "New Game"}, {K_DOWN, "Load Game"}, {K_DOWN, "Options"}};
    // The steps build on each other, since the screen is not reset between them. Up wraps from New
    // Game to Quit and Down wraps back. The last step must end on Options, because the Enter below
    // follows that entry's link to 202.
    for (const auto &s : steps)
    {
        frameWithKey(s.key);
        // The cast makes a failure print the key as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(selectedName(), s.selected) << "after key " << (int)s.key;
        EXPECT_EQ(g_currentMenu, 0);
    }
    frameWithKey(K_ENTER);
    EXPECT_EQ(g_currentMenu, 202);
    EXPECT_EQ(g_menuSlide.length, 30) << "a forward slide";
    EXPECT_EQ(g_menuSlide.outOrigin, Menu_SlideForwardOut);
    frameWithKey(K_ESC);
    EXPECT_EQ(g_currentMenu, 0);
    EXPECT_EQ(g_menuSlide.outOrigin, Menu_SlideBackOut) << "Escape slides back";
    // Going back finds the entry that was left, not the first one.
    EXPECT_EQ(selectedName(), "Options");
}

TEST_F(Menus, EscapeOnTheMainMenuClosesIt)
{
    // The flags come before Menu_Change, which looks at them: with a game running, a request for
    // screen 0 lands on 50.
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    Menu_Change(0);
    EXPECT_EQ(g_currentMenu, 50);
    frameWithKey(K_ESC);
    EXPECT_FALSE(ps().modeFlags & PLAYERMODE_MENU);
    // Without a game the menu stays: the hide needs a game or a demo.
    ps().modeFlags = PLAYERMODE_MENU;
    Menu_Change(0);
    frameWithKey(K_ESC);
    EXPECT_TRUE(ps().modeFlags & PLAYERMODE_MENU);
}

TEST_F(Menus, QOpensTheQuitPromptUnlessInputIsTaken)
{
    const struct
    {
        int32_t screen;
        bool opens;
    } cases[] = {{202, true}, {0, true}, {801, false}, {501, false}};
    for (const auto &c : cases)
    {
        reset();
        Menu_Change(200);
        Menu_Change(800);
        Menu_Change(c.screen);
        frameWithKey(K_Q);
        // Comparing two truth values lets one check cover both kinds of case: the prompt must
        // appear for 202 and 0 and must stay away for 801 and 501.
        EXPECT_EQ(g_currentMenu == 500, c.opens) << c.screen;
    }
    // A text field being edited takes the Q as well.
    reset();
    Menu_Change(20002);
    MenuTextField *field = (MenuTextField *)selected()->object;
    // The cast above reads nothing from the object, so checking the type here is early enough:
    // field is first used on the next line.
    ASSERT_EQ(selected()->type, MENUITEM_TEXTFIELD);
    // A buffer that is not null puts the field in editing. It shares g_menuTypedText, which is
    // emptied so that only the q can be in it afterwards.
    field->editBuffer = g_menuTypedText;
    g_menuTypedText[0] = 0;
    // Both traces of a key press are given: the key status, which opens the prompt elsewhere, and
    // the character, which the field takes. The status is cleared by hand after the frame.
    keyStatus[K_Q] = 1;
    type("q");
    frame();
    keyStatus[K_Q] = 0;
    EXPECT_EQ(g_currentMenu, 20002);
    EXPECT_STREQ(g_menuTypedText, "q");
    // Editing ends here, so the field holds no buffer when the test is over.
    field->editBuffer = nullptr;
}

TEST_F(Menus, PromptsAnswerWithKeys)
{
    const struct
    {
        uint8_t key;
        int32_t shown;
    } cases[] = {{K_N, 202}, {K_ESC, 202}, {K_Y, 100}, {K_ENTER, 100}};
    for (const auto &c : cases)
    {
        reset();
        Menu_Change(202);
        // The prompt is opened from 202, so N and Escape must lead back there, while Y and Enter
        // go on to 100.
        Menu_Change(1500);
        frameWithKey(c.key);
        EXPECT_EQ(g_currentMenu, c.shown) << (int)c.key;
    }
}

TEST_F(Menus, InputFormsTakeCapacityLessOneCharacters)
{
    // The capacities counted with the closing zero are 4 for form 802, 2 for 803 and 20 for 801,
    // so 801 keeps the 19 letters a to s. In the last case the backspace removes the b before the
    // c arrives.
    const struct
    {
        int32_t form;
        const char *typed, *kept;
    } cases[] = {{802, "1234", "123"},
                 {803, "34", "3"},
                 {801, "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrs"},
                 {801, "ab\bc", "ac"}};
    for (const auto &c : cases)
    {
        reset();
        Menu_Change(200);
        Menu_Change(800);
        Menu_Change(c.form);
        type(c.typed);
        // One frame works through the whole queue of typed characters.
        frame();
        EXPECT_STREQ(g_menuTypedText, c.kept) << c.form;
    }
    // Escape typed leaves the form for its parent.
    type("\x1b");
    frame();
    EXPECT_EQ(g_currentMenu, 800);
}

TEST_F(Menus, EditTypedTextDigitsAndResults)
{
    char buffer[16] = "";
    type("a1b2\r");
    // The result is 1 for Enter, -1 for Escape and 0 while the text is still being edited. With
    // the last argument 1 only digits are kept, so a1b2 becomes 12.
    EXPECT_EQ(Menu_EditTypedText(buffer, 10, 1), 1);
    EXPECT_STREQ(buffer, "12");
    type("x\x1b");
    // The text is added to what the buffer already holds, and Escape does not take it back: 12
    // becomes 12x.
    EXPECT_EQ(Menu_EditTypedText(buffer, 10, 0), -1);
    EXPECT_STREQ(buffer, "12x");
    EXPECT_EQ(Menu_EditTypedText(buffer, 10, 0), 0);
    // Escape also counts as a held key without a typed character. It is cleared once used, so that
    // one press cannot cancel twice.
    keyStatus[K_ESC] = 1;
    EXPECT_EQ(Menu_EditTypedText(buffer, 10, 0), -1);
    EXPECT_EQ(keyStatus[K_ESC], 0);
}

TEST_F(Menus, ChoicesCycleStepAndOpenTheirList)
{
    Menu_Change(205);
    g_settings.in_aimmode = 0;
    list(205).current = 5; // "Aiming type:", cycles
    frame();               // drawing looks the option up
    frameWithKey(K_ENTER);
    // This choice has two options, so Enter goes from 0 to 1 and then round to 0 again.
    EXPECT_EQ(g_settings.in_aimmode, 1);
    frameWithKey(K_ENTER);
    EXPECT_EQ(g_settings.in_aimmode, 0) << "wraps to the first without a pop-up";
    frameWithKey(K_LEFT);
    EXPECT_EQ(g_settings.in_aimmode, 1) << "left before the first is the last";

    // A list that does not cycle opens its pop-up; Down, then Enter applies.
    reset();
    Menu_Change(213);
    MenuItem *analog = selected();
    ASSERT_STREQ(analog->name, "Analog");
    MenuChoice *choice = (MenuChoice *)analog->object;
    *choice->value = 0; // "Turning"
    frame();
    // The index is a place in the list and not the stored value: value 0 sits at index 1, and
    // index 2 stores 1.
    EXPECT_EQ(choice->index, 1);
    frameWithKey(K_ENTER);
    EXPECT_EQ(choice->set->current, 1) << "the pop-up opens at the current option";
    EXPECT_EQ(Menu_EntryState(analog), 2);
    // While the pop-up is open the screen reports its input as taken, and the arrows move inside
    // the list.
    EXPECT_TRUE(Menu_IsCapturingInput(Menu_CurrentScreen()));
    frameWithKey(K_DOWN);
    EXPECT_EQ(choice->set->current, 2);
    frameWithKey(K_ENTER);
    // A current of -1 means that the pop-up is closed.
    EXPECT_EQ(choice->set->current, -1);
    EXPECT_EQ(*choice->value, 1);
    // The list opens again at index 2, so three times Up gives 1, 0 and then 4, the last of five
    // options.
    frameWithKey(K_ENTER);
    frameWithKey(K_UP);
    frameWithKey(K_UP);
    frameWithKey(K_UP);
    EXPECT_EQ(choice->set->current, 4) << "up from the first wraps";
    frameWithKey(K_ESC);
    EXPECT_EQ(choice->set->current, -1);
    EXPECT_EQ(*choice->value, 1) << "Escape keeps the value";
    EXPECT_EQ(g_currentMenu, 213);
}

TEST_F(Menus, IntSliderSteps)
{
    int32_t value = 0;
    // The range 0 to 255 in 33 steps has 32 gaps of 7.97, cut to whole numbers: step 1 is 7, step
    // 2 is 15 and step 31 is 247.
    MenuIntSlider slider = {&value, &BigTextStyle, 0, 255, 0, 33, 2};
    MenuItem item = {"Test:", &BigTextStyle, nullptr, &slider, MENUITEM_INTSLIDER, 0, 0, 0};
    const struct
    {
        // Direction 16 steps down and 64 steps up. A value between two steps goes to the neighbour
        // on that side: 10 lies between 7 and 15, so it becomes 15 or 7. At the ends the value
        // stays.
        int32_t from, direction, to;
    } cases[] = {{0, 16, 0},     {0, 64, 7},     {7, 64, 15},    {10, 64, 15}, {10, 16, 7},
                 {255, 64, 255}, {255, 16, 247}, {250, 64, 255}, {3, 16, 0}};
    for (const auto &c : cases)
    {
        value = c.from;
        Menu_StepIntSlider(&item, &slider, c.direction);
        EXPECT_EQ(value, c.to) << c.from << " dir " << c.direction;
    }
    // A slider of no range or fewer than two steps keeps its value.
    MenuIntSlider flat = {&value, &BigTextStyle, 0, 0, 0, 1, 128};
    value = 0;
    Menu_StepIntSlider(&item, &flat, 64);
    EXPECT_EQ(value, 0);
    MenuIntSlider inverted = {&value, &BigTextStyle, 10, 5, 0, 5, 1};
    // The value 7 lies between the reversed ends 10 and 5, so holding it to either end would show
    // as a change.
    value = 7;
    Menu_StepIntSlider(&item, &inverted, 16);
    EXPECT_EQ(value, 7);
}

TEST_F(Menus, FloatSliderSteps)
{
    float value = 1.0f;
    // The range 0.5 to 16 in 32 steps has 31 gaps of exactly 0.5, so every expected value is a
    // whole number of halves.
    MenuFloatSlider slider = {&value, &BigTextStyle, 0.5f, 16.0f, 0.0f, 32, 1};
    MenuItem item = {"Test:", &BigTextStyle, nullptr, &slider, MENUITEM_FLOATSLIDER, 0, 0, 0};
    Menu_StepFloatSlider(&item, &slider, 64);
    EXPECT_FLOAT_EQ(value, 1.5f) << "1.0 is a step: the next one";
    value = 0.5f;
    Menu_StepFloatSlider(&item, &slider, 16);
    EXPECT_FLOAT_EQ(value, 0.5f);
    value = 16.0f;
    Menu_StepFloatSlider(&item, &slider, 64);
    EXPECT_FLOAT_EQ(value, 16.0f);
    Menu_StepFloatSlider(&item, &slider, 16);
    EXPECT_FLOAT_EQ(value, 15.5f);
}

TEST_F(Menus, SlidersFollowKeysAndTheHeldWheel)
{
    Menu_Change(700);
    list(700).current = 2; // "Volume:"
    g_settings.snd_fxvolume = 0;
    frame(); // the drawn frame enables the entry
    frameWithKey(K_RIGHT);
    EXPECT_EQ(g_settings.snd_fxvolume, 7);
    frameWithKey(K_LEFT);
    EXPECT_EQ(g_settings.snd_fxvolume, 0);
    // A held button with the wheel turned down steps up while the pointer is idle.
    nullPlatformMouseButtons = 0x21;
    frame();
    EXPECT_EQ(g_settings.snd_fxvolume, 7);
    EXPECT_EQ(nullPlatformMouseButtons & 0x20, 0) << "the wheel is taken";
    nullPlatformMouseButtons = 0;
}

TEST_F(Menus, MenuChangedCounterRunsToThree)
{
    Menu_Change(202);
    // The change itself sets 1 and each frame adds one. The second frame reaches 3 while it draws
    // and clears the counter before it returns.
    EXPECT_EQ(g_menuChanged, 1);
    frame();
    EXPECT_EQ(g_menuChanged, 2);
    frame();
    EXPECT_EQ(g_menuChanged, 0) << "counted to 3 while drawing, then cleared";
}

TEST_F(Menus, SlidesRunThirtyUnitsAndCancelWhenTheClockGoesBack)
{
    // The clock is set first because the slide keeps it as its start; the positions below are
    // worked out from the time since then.
    totalclock.ticks = 1000;
    Menu_AnimateChange(202, MENU_SLIDE_FORWARD);
    EXPECT_EQ(g_menuSlide.start, 1000);
    EXPECT_EQ(g_menuSlide.length, 30);
    EXPECT_EQ(Menu_SlideForwardOut(&g_menuSlide), 0);
    EXPECT_EQ(Menu_SlideForwardIn(&g_menuSlide), 32768);
    // At 15 of 30 units the slide is half way, and half of 32768 is 16384. The two screens stay
    // 32768 apart throughout, and the slide back mirrors the signs.
    totalclock.ticks = 1015;
    EXPECT_EQ(Menu_SlideForwardOut(&g_menuSlide), -16384);
    EXPECT_EQ(Menu_SlideForwardIn(&g_menuSlide), 16384);
    EXPECT_EQ(Menu_SlideBackOut(&g_menuSlide), 16384);
    EXPECT_EQ(Menu_SlideBackIn(&g_menuSlide), -16384);
    // Both screens drawn side by side.
    frame();
    // This fails only if neither of the two tiles was drawn; one of them is enough.
    EXPECT_FALSE(callsOf(MENUSCREEN).empty() && callsOf(MENUBAR).empty());
    // The clock now lies 990 units before the slide's start. The next frame must drop the slide,
    // which would otherwise wait for the clock to catch up.
    totalclock.ticks = 10; // a new level reset the clock
    frame();
    EXPECT_EQ(g_menuSlide.length, 0);
    // A refused change or an unknown id starts no slide.
    Menu_AnimateChange(2000, MENU_SLIDE_FORWARD);
    EXPECT_EQ(g_menuSlide.length, 0);
    Menu_AnimateChange(4242, MENU_SLIDE_BACK);
    EXPECT_EQ(g_menuSlide.length, 0);
    EXPECT_EQ(g_currentMenu, 202);
}

TEST_F(Menus, ScreenEdgesAndWidths)
{
    const struct
    {
        // Both expected values are 16.16 fixed point. At 640 by 480 the half width is 640 * 120 /
        // 480 = 160, so the left edge is 0; at 320 by 200 it is 192, which puts the edge at -32.
        // The 64-bit products are needed because 320 * 120 * 65536 no longer fits in 32 bits.
        int32_t w, h, left, over1;
    } cases[] = {{320, 200, 160 * 65536 - (int32_t)((int64_t)320 * 120 * 65536 / 200),
                  (int32_t)((int64_t)320 * 240 * 65536 / 200)},
                 {640, 480, 0, 320 * 65536},
                 {1920, 1080, (int32_t)(160 * 65536 - (int64_t)1920 * 120 * 65536 / 1080),
                  (int32_t)((int64_t)1920 * 240 * 65536 / 1080)}};
    for (const auto &c : cases)
    {
        xdim = c.w;
        ydim = c.h;
        EXPECT_EQ(Menu_LeftEdge(), c.left) << c.w;
        EXPECT_EQ(Menu_ScreenWidthOver(1), c.over1) << c.w;
        EXPECT_EQ(Menu_ScreenWidthOver(0), 0) << "no division by zero";
    }
    xdim = 320;
    ydim = 200;
}

TEST_F(Menus, PointerSelectsClicksAndFadesOut)
{
    tileSizes[CROSSHAIR] = {16, 16};
    Menu_Change(0);
    frame(); // lays the list out
    const MenuItem *options = list(0).items[2];
    // The frame above has filled in top and bottom, which are 16.16 fixed point; the division by
    // 65536 gives the middle of the row in whole units for pointer().
    const int32_t y = (options->top + options->bottom) / 2 / 65536;
    // Two positions are needed: the first movement only wakes the pointer, and the second one
    // selects.
    pointer(5, 5);
    frame(); // the mouse wakes up
    pointer(160, y);
    frame();
    EXPECT_EQ(selectedName(), "Options") << "moving onto an entry selects it";
    EXPECT_EQ(callsOf(CROSSHAIR).size(), 1u);
    EXPECT_EQ(callsOf(CROSSHAIR)[0].alpha, 85);
    // A click takes two frames, with state 1 and then state 3.
    pointer(160, y, 1);
    frame();
    pointer(160, y, 3);
    frame();
    EXPECT_EQ(g_currentMenu, 202) << "a click follows the link";

    // Left still, the pointer hides after 210 clock units.
    pointer(160, y, 0);
    frame();
    // 250 is well past the limit of 210, so the next frame must draw no crosshair.
    totalclock.ticks += 250;
    frame();
    EXPECT_TRUE(callsOf(CROSSHAIR).empty());
    EXPECT_FALSE(Menu_MouseActive());
    tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(Menus, DisabledEntryIsSelectedButNotActivated)
{
    tileSizes[CROSSHAIR] = {16, 16};
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    // A running game with two players is what disables End Game here; the flag is checked after
    // the frame, before anything is clicked.
    g_numPlayers = 2;
    Menu_Change(0);
    frame();
    const MenuItem *end = list(50).items[5];
    ASSERT_TRUE(end->flags & MENUFLAG_DISABLED);
    const int32_t y = (end->top + end->bottom) / 2 / 65536;
    pointer(5, 5);
    frame();
    pointer(160, y);
    frame();
    EXPECT_EQ(selectedName(), "End Game");
    pointer(160, y, 1);
    frame();
    pointer(160, y, 3);
    frame();
    EXPECT_EQ(g_currentMenu, 50);
    // The click was not used up either: a disabled entry takes the selection but leaves the button
    // alone.
    EXPECT_EQ(g_menuMouse.consumed, 0);
    g_numPlayers = 1;
    tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(Menus, DeleteOnTheNewSaveEntryDoesNothing)
{
    Menu_Change(350);
    // 0xD3 is the Delete key. The screen opens on the new save entry, which has no file behind it,
    // so no prompt may follow.
    frameWithKey(0xD3);
    EXPECT_EQ(g_currentMenu, 350);
}
