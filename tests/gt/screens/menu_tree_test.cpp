// The menu tree: every screen with its type, parent and return transition, list texts, shared contents and the
// set-up that fills the lists from the data set.
#include "menufixture.h"

#include <algorithm>

using namespace menutest;

namespace
{
// One expected row of the screen table. Rows are compared with g_menuScreens by position, so a row
// out of place shows up as a run of wrong ids.
struct ScreenRow
{
    // The parent is a screen id, or -1 or -2, which are not ids in the table. ret is compared with
    // the screen's returnTransition.
    int32_t id, type, parent, ret;
};

// Builds the expected table in ascending id order, in three parts: the rows up to 803, the run
// from 960 to 992, then the ids from 1000 up. A new screen belongs at its place by id, not at the
// end, because the test walks both tables with one index.
std::vector<ScreenRow> expectedScreens()
{
    std::vector<ScreenRow> rows = {
        {0, 0, -2, 0},
        {50, 0, -2, 0},
        {100, 0, 0, 1},
        {101, 5, 100, 1},
        {110, 0, 100, 1},
        {200, 0, 202, 1},
        {202, 0, 0, 1},
        {203, 0, 234, 1},
        {204, 0, 220, 1},
        {205, 0, 220, 1},
        {206, 0, 220, 1},
        {207, 0, 206, 1},
        {208, 0, 206, 1},
        {209, 0, 204, 1},
        {210, 0, 205, 1},
        {212, 0, 205, 1},
        {213, 0, 208, 1},
        {220, 0, 202, 1},
#if THORNVEL_GL
        {230, 0, 234, 1},
#endif
        {231, 0, 234, 1},
        {232, 0, -2, 1},
        {233, 0, 234, 1},
        {234, 0, 202, 1},
        {300, 0, 0, 1},
        {350, 0, 0, 1},
        {400, 1, 0, 1},
        {401, 1, 0, 1},
        {402, 1, 0, 1},
        {500, 2, -1, 1},
        {501, 2, -1, 1},
        {502, 2, -2, 0},
        {600, 0, 0, 1},
        {601, 3, 0, 1},
        {603, 3, 0, 1},
        {700, 0, 202, 1},
        {701, 0, -2, 1},
        {702, 0, 700, 1},
        {703, 6, 700, 1},
        {750, 0, 202, 1},
        {751, 2, 750, 0},
        {800, 0, 200, 1},
        {801, 4, 800, 0},
        {802, 4, 800, 0},
        {803, 4, 800, 0},
    };
    // Both ends count, so this adds 33 rows that differ only in their id. With 44 rows before them
    // and 14 after, the table comes to 91 with THORNVEL_GL; without it screen 230 drops out and
    // leaves 90.
    for (int32_t id = 960; id <= 992; id++)
        rows.push_back({id, 1, 0, 1});
    const std::vector<ScreenRow> tail = {
        {1000, 2, 300, 0},    {1100, 2, 300, 0},    {1500, 2, -1, 1},     {2000, 2, 350, 0},   {2100, 2, 350, 0},
        {10001, 4, 200, 0},   {15000, 2, -2, 0},    {20001, 0, 0, 1},     {20002, 0, 202, 1},  {20004, 0, 20002, 1},
        {20010, 0, 20001, 1}, {20011, 0, 20001, 1}, {20012, 5, 20011, 1}, {20020, 0, 20001, 1}};
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// Gives the texts a list shows, in slot order. Null slots and gaps are left out, but an entry
// without a name gives an empty string, so it still counts in a comparison.
std::vector<std::string> labels(const MenuItemList &l)
{
    std::vector<std::string> out;
    // count is the number of slots, not of texts: the episode list has 4 slots, one of them a gap,
    // and gives 3 labels.
    for (int32_t i = 0; i < l.count; i++)
        if (l.items[i] && l.items[i]->type != MENUITEM_GAP)
            out.push_back(l.items[i]->name ? l.items[i]->name : "");
    return out;
}
} // namespace

TEST_F(Menus, EveryScreenByIdWithParentAndReturn)
{
    const std::vector<ScreenRow> rows = expectedScreens();
    // This has to stop the test on a mismatch, since the loop below uses the number of expected
    // rows to index g_menuScreens.
    ASSERT_EQ(g_menuScreenCount, (int32_t)rows.size());
    // The fixed totals catch a row lost from or added to both tables at once, which the comparison
    // above would let through.
    EXPECT_EQ(g_menuScreenCount, THORNVEL_GL ? 91 : 90);
    for (size_t i = 0; i < rows.size(); i++)
    {
        const MenuScreen &s = g_menuScreens[i];
        EXPECT_EQ(s.id, rows[i].id) << "row " << i;
        EXPECT_EQ(s.type, rows[i].type) << "screen " << s.id;
        EXPECT_EQ(s.parent, rows[i].parent) << "screen " << s.id;
        EXPECT_EQ(s.returnTransition, rows[i].ret) << "screen " << s.id;
        EXPECT_NE(s.content, nullptr) << "screen " << s.id;
        if (i > 0)
        {
            // Strictly less, so two screens with the same id fail as well as two in the wrong
            // order.
            EXPECT_LT(g_menuScreens[i - 1].id, s.id) << "the table is sorted";
        }
    }
}

// Some screens show the same content under different parents: 231 returns to 234 while 232 has
// parent -2, and 600 hangs under 0 while 20010 hangs under 20001. Comparing the content pointers
// shows it is one object, not two equal copies.
TEST_F(Menus, SharedContents)
{
    const struct
    {
        int32_t a, b;
    } pairs[] = {{231, 232}, {700, 701}, {600, 20010}, {101, 20012}};
    for (const auto &p : pairs)
    {
        const MenuScreen *a = Menu_FindScreen(p.a, 0, (uint16_t)(g_menuScreenCount - 1));
        const MenuScreen *b = Menu_FindScreen(p.b, 0, (uint16_t)(g_menuScreenCount - 1));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->content, b->content) << p.a << " and " << p.b;
    }
    // A selection made on one shows on the other.
    list(231).current = 3;
    // The 3 stays in the shared list after this test; the fixture's reset() puts each list back to
    // its first entry when the next test is set up.
    EXPECT_EQ(list(232).current, 3);
}

// Compares whole label vectors, so a missing, extra, renamed or reordered entry fails. Labels need
// not be unique within a list: 233 has "Scale:" three times and 700 has "Music:" twice, so a
// search by label there stops at the first.
TEST_F(Menus, ListTextsVerbatim)
{
    const struct
    {
        int32_t id;
        // A null title is an expectation too: the list must have none.
        const char *title;
        std::vector<std::string> entries;
    } cases[] =
    { {0, nullptr, {"New Game", "Load Game", "Options", "Help", "Credits", "Quit"}},
      {50, nullptr, {"New Game", "Save Game", "Load Game", "Options", "Help", "End Game", "Quit Game"}},
      {100, "Select An Episode", {"First Episode", "Second Episode", "User Map"}},
      {110, "Select Skill", {"Easy", "Medium", "Hard", "Brutal"}},
      {200, "Game Setup", {"Parental lock:", "Auto aim:", "Record demo:", "Cheats"}},
      {202, "Options", {"Game Setup", "Display Setup", "Sound Setup", "Player Setup", "Control Setup"}},
      {204, "Keyboard Setup", {"Configure Keys", "Reset To Defaults", "Reset To Classic"}},
      {205,
       "Mouse Setup",
       {"Button assignment",
        "Sensitivity:", "Invert aiming:", "Filter input:", "Aiming type:", "Vertical aiming:", "Advanced setup"}},
      {206, "Joystick Setup", {"Edit Buttons", "Edit Axes"}},
      {212, "Advanced Mouse", {"X-Scale:", "Y-Scale:", "Digital Up", "Digital Down", "Digital Left", "Digital Right"}},
      {213, nullptr, {"Analog", "Scale", "Dead Zone", "Saturation", "Digital -", "Digital +"}},
      {220, "Control Setup", {"Keyboard Setup", "Mouse Setup", "Joystick Setup"}},
      {231, "Color Correction", {"Gamma:", "Contrast:", "Brightness:", "Visibility:", "Reset To Defaults"}},
      {233, "HUD Setup", {"Status bar:", "Scale:", "Crosshair:", "Scale:", "Level stats:", "Scale:", "Game messages:"}},
#if THORNVEL_GL
      {234, "Display Setup", {"HUD setup", "Color Correction", "Video mode", "Widescreen:", "Upscaling:"}},
      {203, "Video Mode", {"Resolution:", "Renderer:", "Fullscreen:", "VSync:", "Framerate limit:", "Apply Changes"}},
#else
      {234, "Display Setup", {"HUD setup", "Color Correction", "Video mode", "Widescreen:", "FOV:", "Upscaling:"}},
      {203, "Video Mode", {"Resolution:", "Fullscreen:", "VSync:", "Framerate limit:", "Apply Changes"}},
#endif
      {300, "Load Game", {}},
      {350, "Save Game", {"(New Save Game)"}},
      {600, "Host Network Game", {"Game Options", "Launch Game"}},
      {700, "Sound Setup", {"Sound:", "Music:", "Volume:", "Music:", "Brax talk:", "Advanced"}},
      {702, "Advanced Sound", {"Sample rate:", "Voices:", "MIDI driver:", "Apply Changes"}},
      {750, "Save Setup", {"Autosaves:", "Auto-Delete:", "Limit:", "Clean Up Saves"}},
      {20001, "Network Game", {"Player Setup", "Join Game", "Host Game"}},
      {20002, "Player Setup", {"Name", "Color", "Team", "Multiplayer macros"}},
      {20011, "Net Game Options", {"Game Type", "Episode", "Level", "Monsters", "Markers", "Map Exits", "Accept"}},
      {20020, "Join Network Game", {"Server", "Port", "Connect"}},
    };
    for (const auto &c : cases)
    {
        const MenuItemList &l = list(c.id);
        if (c.title)
        {
            EXPECT_STREQ(l.title, c.title) << c.id;
        }
        else
        {
            EXPECT_EQ(l.title, nullptr) << c.id;
        }
        EXPECT_EQ(labels(l), c.entries) << "screen " << c.id;
    }
}

// Checks the contents behind three kinds of entry and screen: the choice sets found by list and
// label, then the typed-text forms, then the prompts. It runs on the state left by the fixture's
// set-up, where episodes, skills and level names come from the test data.
TEST_F(Menus, ChoiceSetsRangesAndForms)
{
    // Finds a choice entry by its label and returns null if there is none. The type test comes
    // before the cast because object points to a different structure for each kind of entry.
    auto choiceOf = [&](int32_t id, const char *label) -> MenuChoice *
    {
        const MenuItemList &l = list(id);
        for (int32_t i = 0; i < l.count; i++)
            if (l.items[i] && l.items[i]->name && !strcmp(l.items[i]->name, label) &&
                l.items[i]->type == MENUITEM_CHOICE)
                return (MenuChoice *)l.items[i]->object;
        return nullptr;
    };
    const struct
    {
        int32_t id;
        const char *label;
        std::vector<std::string> names;
        // An empty list here means that the set must have a null values pointer, not an array of
        // no values.
        std::vector<int32_t> values;
        bool cycles;
    } sets[] = {
        {200, "Auto aim:", {"Never", "Always", "Hitscan only"}, {0, 1, 2}, true},
        {205, "Aiming type:", {"Toggle", "Hold"}, {}, true},
        {205, "Invert aiming:", {"Yes", "No"}, {}, true},
        {203, "VSync:", {"Adaptive", "Off", "On"}, {-1, 0, 1}, true},
#if THORNVEL_GL
        {203, "Framerate limit:", {"None", "30 fps", "60 fps", "120 fps"}, {0, 30, 60, 120}, false},
#else
        {203,
         "Framerate limit:",
         {"30 fps", "60 fps", "75 fps", "100 fps", "120 fps", "144 fps", "165 fps", "240 fps"},
         {30, 60, 75, 100, 120, 144, 165, 240},
         false},
        {234, "Upscaling:", {"None", "2x", "4x"}, {1, 2, 4}, false},
#endif
        {213, "Analog", {"  -None-", "Turning", "Strafing", "Looking", "Moving"}, {-1, 0, 1, 2, 5}, false},
        {20002,
         "Color",
         {"Auto", "Blue", "Red", "Green", "Gray", "Dark gray", "Dark green", "Brown", "Dark blue", "Bright red",
          "Yellow"},
         {0, 9, 10, 11, 12, 13, 14, 15, 16, 21, 23},
         true},
        {20002, "Team", {"Blue", "Red", "Green", "Gray"}, {}, true},
        {702, "Sample rate:", {"22050Hz", "44100Hz", "48000Hz"}, {22050, 44100, 48000}, true},
        {702, "MIDI driver:", {"OPL3"}, {3}, true},
        {20011, "Map Exits", {"On", "Off"}, {}, true},
        {20011, "Episode", {"First Episode", "Second Episode", "User Map"}, {0, 1, 7}, false},
        {20011, "Monsters", {"Easy", "Medium", "Hard", "Brutal", "None"}, {}, false},
        {20011, "Level", {"Level 1-1", "Level 1-2", "Level 1-3"}, {}, false},
    };
    for (const auto &s : sets)
    {
        MenuChoice *c = choiceOf(s.id, s.label);
        // A missing label ends the whole test here, so the forms and prompts further down are then
        // not checked either.
        ASSERT_NE(c, nullptr) << s.id << " " << s.label;
        const MenuChoiceSet &set = *c->set;
        // The names are an array of count pointers; copying them into strings makes the comparison
        // one of text and not of addresses.
        std::vector<std::string> names(set.names, set.names + set.count);
        EXPECT_EQ(names, s.names) << s.label;
        if (s.values.empty())
        {
            EXPECT_EQ(set.values, nullptr) << s.label;
        }
        else
            EXPECT_EQ(std::vector<int32_t>(set.values, set.values + set.count), s.values) << s.label;
        EXPECT_EQ((set.features & MENU_CHOICE_CYCLES) != 0, s.cycles) << s.label;
        EXPECT_EQ(set.listLayout->x, 100 * 65536);
        EXPECT_EQ(set.listLayout->y, 51 * 65536);
        EXPECT_EQ(set.listLayout->bottom, 152 * 65536);
        EXPECT_EQ(set.itemLayout->margin, 3 * 65536);
        EXPECT_EQ(set.itemLayout->width, -170 * 65536);
        EXPECT_EQ(set.style, &MiniTextStyle);
    }

    // The warp and skill forms take the digits their handlers read.
    const struct
    {
        int32_t id;
        const char *instructions;
        int32_t capacity, flags;
    } forms[] = {{801, "Enter Cheat Code:", 20, 0},
                 {802, "Enter Warp #:", 4, 0},
                 {803, "Enter Skill #:", 2, 0},
                 {10001, "Enter Password:", 128, 1}};
    for (const auto &f : forms)
    {
        // The cast holds because the ids listed are the type 4 screens of the expected table. A
        // screen of another type has a different content structure and must not be added here.
        const MenuInputForm *form =
            (const MenuInputForm *)Menu_FindScreen(f.id, 0, (uint16_t)(g_menuScreenCount - 1))->content;
        EXPECT_STREQ(form->instructions, f.instructions);
        EXPECT_EQ(form->capacity, f.capacity) << f.id;
        EXPECT_EQ(form->flags, f.flags) << f.id;
        EXPECT_LE(form->capacity, MENU_TYPED_TEXT_SIZE) << "the shared buffer holds the largest form";
    }
    // 142 leaves one place beyond the 141 characters for the closing zero. This asks for more than
    // the forms do, the largest of which takes 128.
    EXPECT_GE(MENU_TYPED_TEXT_SIZE, 142) << "and edits of up to 141 characters";

    // Prompts: cursor place and target.
    const struct
    {
        // The target is separate from the screen's parent: 1000 has parent 300 but target -2, and
        // 1500 has parent -1 but target 100.
        int32_t id, y, target, transition;
    } prompts[] = {{500, 120, -2, 0},   {501, 120, -2, 0},  {502, 120, -2, 0},  {1500, 120, 100, 2},
                   {2000, 120, 350, 0}, {751, 129, 750, 0}, {1000, 129, -2, 0}, {1100, 129, 300, 0},
                   {2100, 129, 350, 0}, {15000, 129, -2, 0}};
    for (const auto &p : prompts)
    {
        // As with the forms, the cast depends on the type: the ids above are the type 2 screens of
        // the expected table.
        const MenuPrompt *prompt =
            (const MenuPrompt *)Menu_FindScreen(p.id, 0, (uint16_t)(g_menuScreenCount - 1))->content;
        EXPECT_EQ(prompt->x, 160 * 65536) << p.id;
        EXPECT_EQ(prompt->y, p.y * 65536) << p.id;
        EXPECT_EQ(prompt->target, p.target) << p.id;
        EXPECT_EQ(prompt->transition, p.transition) << p.id;
    }
}

// Finds each slider by its label and compares its range, step count and display settings with
// fixed numbers.
TEST_F(Menus, SlidersAsShipped)
{
    const struct
    {
        int32_t id;
        const char *label;
        // Counting both ends as stops, 16 to 256 in 16 steps puts the voices (256 - 16) / 15 = 16
        // apart, and 1 to 10 in 10 steps moves the limit by 1. The status bar row expects an empty
        // range, 0 to 0, with a single step.
        int32_t min, max, steps, hundred, display;
    } sliders[] = {{233, "Status bar:", 0, 0, 1, 0, 128},
                   {212, "X-Scale:", 0, 65536, 63, 65536, 3},
                   {213, "Scale", -262144, 262144, 65, 65536, 3},
                   {213, "Dead Zone", 0, 1000000, 33, 0, 2},
                   {700, "Volume:", 0, 255, 33, 0, 2},
                   {750, "Limit:", 1, 10, 10, 0, 1},
                   {702, "Voices:", 16, 256, 16, 0, 1}};
    for (const auto &s : sliders)
    {
        const MenuItemList &l = list(s.id);
        const MenuIntSlider *found = nullptr;
        // Takes the first entry with the label and does not look at its type, so a row added to
        // the table must name an integer slider whose label comes first in its list.
        for (int32_t i = 0; i < l.count && !found; i++)
            if (l.items[i] && l.items[i]->name && !strcmp(l.items[i]->name, s.label))
                found = (const MenuIntSlider *)l.items[i]->object;
        ASSERT_NE(found, nullptr) << s.label;
        EXPECT_EQ(found->min, s.min) << s.label;
        EXPECT_EQ(found->max, s.max) << s.label;
        EXPECT_EQ(found->steps, s.steps) << s.label;
        EXPECT_EQ(found->hundred, s.hundred) << s.label;
        EXPECT_EQ(found->display, s.display) << s.label;
    }
}

// Checks what Menu_SetupAtStartup made of the fixture's data: two episodes, four skills and no
// controller. The expected counts and positions follow from those numbers and change with them.
TEST_F(Menus, StartUpFillsTheListsFromTheDataSet)
{
    // Two named episodes move the list up by 6 each; four skills likewise from 82.
    EXPECT_EQ(list(100).layout->y, (76 - 12) * 65536);
    // Two episodes, a gap at index 2 and the user map make 4 slots, though only 3 labels show. The
    // skill list has no gap, so its 4 slots are the 4 skills.
    EXPECT_EQ(list(100).count, 4);
    EXPECT_EQ(list(100).items[2]->type, MENUITEM_GAP);
    EXPECT_EQ(((MenuLinkTarget *)list(100).items[0]->object)->target, 110);
    EXPECT_EQ(list(110).layout->y, (82 - 24) * 65536);
    EXPECT_EQ(list(110).count, 4);

    // The key configuration: one binding per named function, 62 slots; key 255 reads "  -".
    const MenuItemList &keys = list(209);
    EXPECT_EQ(keys.count, 62);
    int32_t named = 0;
    for (int32_t f = 0; f < 62; f++)
    {
        // An unnamed function leaves a null slot and does not close the gap, so the slot index
        // stays equal to the function number. Code that walks this list must allow for null
        // entries.
        EXPECT_EQ(keys.items[f] != nullptr, GameFunctionNames[f][0] != 0) << f;
        if (keys.items[f])
        {
            named++;
            EXPECT_EQ(strchr(keys.items[f]->name, '_'), nullptr) << "underscores show as blanks";
            const MenuKeyBinding *b = (const MenuKeyBinding *)keys.items[f]->object;
            EXPECT_STREQ(b->names[255], "  -");
            EXPECT_EQ(b->columnWidth, 54 * 65536);
        }
    }
    EXPECT_GT(named, 0);
    const MenuChoiceSet &functions = menutree::gameFunctions;
    EXPECT_STREQ(functions.names[0], "  -None-");
    EXPECT_EQ(functions.values[0], -1);
    // The extra one is the "  -None-" choice at index 0 with value -1. Unlike the key list, this
    // set has no holes: it holds just the named functions after it.
    EXPECT_EQ(functions.count, named + 1);

    EXPECT_EQ(list(210).count, 12);
    EXPECT_STREQ(list(210).items[6]->name, "Wheel Up");
    EXPECT_STREQ(list(210).items[11]->name, "Double Button 5");
    EXPECT_EQ(list(20004).count, 10);
    EXPECT_EQ(list(800).count, 22);
    EXPECT_STREQ(list(800).items[0]->name, "Enter Cheat Code");
    EXPECT_EQ(((MenuLinkTarget *)list(800).items[13]->object)->target, 802);
    EXPECT_EQ(((MenuLinkTarget *)list(800).items[14]->object)->target, 803);

    // No controller on the headless platform: no button or axis entries.
    EXPECT_EQ(list(207).count, 0);
    EXPECT_EQ(list(208).count, 0);
}

// Fills the lists from a controller with more inputs than they have room for and checks that
// filling stops at the last slot. The counts must be set before Menu_SetupAtStartup, which reads
// them.
TEST_F(Menus, JoystickButtonsStopAtTheirSlots)
{
    // 32 buttons and 4 hats would make 2 x (32 + 16) = 96 entries; the list holds 72.
    joystick.buttonCount = 32;
    joystick.hatCount = 4;
    joystick.axisCount = 12;
    Menu_SetupAtStartup();
    // Each button takes two entries, single and double, so button n starts at 2 x (n - 1) and 32
    // buttons fill 0 to 63. The 8 slots left hold the four directions of hat 0, ending with
    // "Double Hat 0 Left" at 71; hats 1 to 3 get none.
    EXPECT_EQ(list(207).count, 72);
    // The axis list is cut in the same way, to 9 of the 12 axes.
    EXPECT_EQ(list(208).count, 9);
    EXPECT_STREQ(list(207).items[0]->name, "Button 1");
    EXPECT_STREQ(list(207).items[1]->name, "Double Button 1");
    EXPECT_STREQ(list(207).items[64]->name, "Hat 0 Up");
    EXPECT_STREQ(list(207).items[65]->name, "Double Hat 0 Up");
    EXPECT_STREQ(list(207).items[71]->name, "Double Hat 0 Left");
    // The joystick state is global, so it is emptied and the lists are filled again; the start-up
    // test expects no entries in 207 and 208.
    joystick = JoystickState{};
    Menu_SetupAtStartup();
}

// Switches the game kind and repeats the set-up, then switches back. The way back matters as much:
// the set-up must undo the other game's labels, extra entry and page links, not only add them.
// useGame has to come first each time, as the set-up goes by the game then chosen.
TEST_F(Menus, GameKindsChangeLabelsPagesAndStyles)
{
    EXPECT_STREQ(menutree::talk.name, "Brax talk:");
    // Read before the switch, since the check below compares the new zoom with this one. The menus
    // are set up once by the fixture and again after the switch, so a halving on each set-up would
    // show here.
    const int32_t zoom = BigTextStyle.zoom;
    useGame(0x40);
    Menu_SetupAtStartup();
    EXPECT_STREQ(menutree::talk.name, "Orwin Talk:");
    EXPECT_EQ(labels(list(700)),
              (std::vector<std::string>{"8 Track Player", "Sound:", "Volume:", "Music:", "Orwin Talk:", "Advanced"}));
    EXPECT_EQ(BigTextStyle.zoom, zoom / 2) << "half zoom once, not halved again by the menus";
    const MenuChoiceSet &functions = menutree::gameFunctions;
    std::vector<std::string> names(functions.names, functions.names + functions.count);
    // These names must be somewhere among the functions; their order and their neighbours are not
    // checked.
    for (const char *gt : {"Beer", "CowPie", "Yeehaa", "Whiskey", "Moonshine", "Pee"})
        EXPECT_NE(std::find(names.begin(), names.end(), gt), names.end()) << gt;
    EXPECT_STREQ(menutree::pages[3].title, "Credits");
    // The numbers fit pages kept in id order of the type 1 screens: 400 to 402 at 0 to 2, then 960
    // at 3. So index 5 is 962 and leads to 963, 25 is 982 and 33 is 990. In this game 982 and 990
    // are linked to each other, passing over 983 to 989.
    EXPECT_EQ(menutree::pages[5].next, 963);
    EXPECT_EQ(menutree::pages[33].previous, 982);
    EXPECT_EQ(menutree::pages[25].next, 990);

    useGame(0x01);
    Menu_SetupAtStartup();
    EXPECT_STREQ(menutree::talk.name, "Brax talk:");
    EXPECT_EQ(labels(list(700))[0], "Sound:");
    // Back in the first game, page 982 leads to its direct neighbour 983 again.
    EXPECT_EQ(menutree::pages[25].next, 983);
}
