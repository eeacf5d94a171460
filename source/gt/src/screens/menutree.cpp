// The static menu tree: every screen with its parent, every list with its entries, texts, layouts and ranges.
#include "baselayer.h"
#include "consolecmds.h"
#include "engine.h"
#include "gamestate.h"
#include "menus.h"
#include "settings.h"

#include <climits>

namespace
{
// Holds the menus as static data: layouts, choice sets, the objects behind each row, the rows, the
// lists and finally the table of screens. A screen names its list, page, prompt, form or browser
// by address, a list points to its rows, and a row points to a link, choice, slider, gap or text
// field that in turn points at the setting it changes. Links join screens by number. Several lists
// and sets start empty and must be filled before they are shown. Coordinates are 16.16 fixed
// point, which F makes from whole units: F(4) is 262144.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}
} // namespace

MenuResolution g_menuResolutions[MENU_MAX_RESOLUTIONS];
// How many places of g_menuResolutions are in use; the array, like the names in videoModeNames,
// holds at most MENU_MAX_RESOLUTIONS.
int32_t g_menuResolutionCount;
// Video and sound rows that need an Apply row change these copies, so browsing through the values
// leaves the running mode as it is.
MenuPending g_menuPending;

// Values the menus keep for settings that live elsewhere or have no cell of their own.
static int32_t statusBarSize;
// The join form edits these two arrays in place; the text given here is what the form shows at
// first.
static char serverName[256] = "localhost";
// Eight bytes for a field with a capacity of 6, so a full entry still leaves room for the
// terminator.
static char serverPort[8] = "19014";

namespace menutree
{
using S = MenuItemLayout;

// ---- entry layouts ----
static const S gapLayout = {0, 0, 0};
// A width of 0 centres the row. The two centred layouts differ in their first value alone, 4
// against 7 units.
static const S bigCentred4 = {F(4), 0, 0};
static const S bigCentred7 = {F(7), 0, 0};
static const S option260 = {F(4), 0, F(-260)};
// Matches option260 but for the 16 units of indent. It is used for rows that belong to the one
// above, such as a scale under the crosshair switch.
static const S option260Indent = {F(4), F(16), F(-260)};
static const S option240 = {F(4), 0, F(-240)};
static const S applyIndent = {F(4), F(16), 0};
static const S cheatLayout = {F(2), 0, F(-260)};
static const S playerLayout = {F(4), 0, F(90)};
static const S netLayout = {F(4), 0, F(112)};
static const S netLayoutIndent = {F(4), F(16), F(112)};
static const S joinLayout = {F(4), 0, F(168)};
static const S joinLayoutIndent = {F(4), F(16), F(168)};
static const S axisLayout = {F(4), 0, F(-260)};
static const S miniRow = {F(2), 0, F(-260)};
static const S keyRow = {F(2), 0, F(-260)};
static const S popupRow = {F(3), 0, F(-170)};
// Save titles start at the list's x, right of the preview; a width of 1 keeps them from being centred.
const S saveEntryLayout = {F(2), 0, 1};

// ---- list layouts ----
static MenuListLayout mainLayout = {F(160), F(55), F(-170)};
// The values are x, y and the bottom limit. The limit's size is what bounds the list; its sign
// carries something else, which is why the browser's scrolling takes the absolute value.
static MenuListLayout episodeLayout = {F(160), F(48), F(-190)};
static MenuListLayout skillLayout = {F(160), F(58), F(-190)};
static MenuListLayout setupLayout = {F(32), F(38), F(-190)};
static MenuListLayout optionsLayout = {F(160), F(38), F(-190)};
static MenuListLayout centredLayout = {F(160), F(55), F(-190)};
static MenuListLayout centred70 = {F(160), F(70), F(-190)};
static MenuListLayout listLayout = {F(32), F(37), F(190)};
static MenuListLayout colorLayout = {F(40), F(86), F(190)};
static MenuListLayout hostLayout = {F(40), F(38), F(-190)};
static MenuListLayout cheatListLayout = {F(32), F(37), F(170)};
static MenuListLayout playerListLayout = {F(32), F(37), F(170)};
static MenuListLayout netListLayout = {F(36), F(38), F(190)};
static MenuListLayout popupLayout = {F(100), F(51), F(152)};
// The x of 200 leaves the left part of the screen to the save preview.
static MenuListLayout saveListLayout = {F(200), F(49), F(145)};
// Index 0 is the directory column and index 1 the file column, in step with the browser's column
// number. Both share y and bottom, so they scroll over the same height.
static MenuListLayout browserLayouts[2] = {{F(40), F(45), F(162)}, {F(180), F(45), F(162)}};

// ---- choice sets ----
#define SET(names, values, features)                                                                                   \
    {                                                                                                                  \
        names, values, &popupLayout, &popupRow, &MiniTextStyle, (int32_t)(sizeof(names) / sizeof(names[0])), -1, 0,    \
            features                                                                                                   \
    }

// Used without a value array, so an entry's position is its value: Off is 0 and On is 1. The order
// of the names therefore matters.
static const char *offOnNames[] = {"Off", "On"};
static const char *noYesNames[] = {"No", "Yes"};
// The reverse of noYesNames, for settings in which 0 is to read as Yes.
static const char *yesNoNames[] = {"Yes", "No"};
static const char *autoAimNames[] = {"Never", "Always", "Hitscan only"};
// Names and values are matched by position, and the count of a set comes from its names alone. A
// name added without its value would make the menu read past this array.
static int32_t autoAimValues[] = {0, 1, 2};
static const char *aimNames[] = {"Toggle", "Hold"};
static const char *vsyncNames[] = {"Adaptive", "Off", "On"};
// Position and value differ here: the first entry, Adaptive, stores -1, Off stores 0 and On stores
// 1.
static int32_t vsyncValues[] = {-1, 0, 1};
#if THORNVEL_GL
static const char *fpsNames[] = {"None", "30 fps", "60 fps", "120 fps"};
// This build offers 0 for no limit; the other build's list has no such entry and starts at 30.
static int32_t fpsValues[] = {0, 30, 60, 120};
static const char *rendererNames[] = {"Classic", "OpenGL"};
// The second entry stores 3, not its position 1, so the stored number can't be used as an index
// into the names.
static int32_t rendererValues[] = {0, 3};
static const char *qualityNames[] = {"Full", "Half", "Barf"};
static const char *cacheNames[] = {"Off", "On", "Compr."};
#else
static const char *fpsNames[] = {"30 fps", "60 fps", "75 fps", "100 fps", "120 fps", "144 fps", "165 fps", "240 fps"};
// Eight values for the eight names above, in the same order; both have to change together.
static int32_t fpsValues[] = {30, 60, 75, 100, 120, 144, 165, 240};
#endif
static const char *upscaleNames[] = {"None", "2x", "4x"};
// The values are factors, so None is 1 and not 0.
static int32_t upscaleValues[] = {1, 2, 4};
static const char *analogNames[] = {"  -None-", "Turning", "Strafing", "Looking", "Moving"};
// The values are not consecutive: None is -1, Looking is 2, and Moving, the next entry, is 5.
static int32_t analogValues[] = {-1, 0, 1, 2, 5};
static const char *colourNames[] = {"Auto",       "Blue",  "Red",       "Green",      "Gray",  "Dark gray",
                                    "Dark green", "Brown", "Dark blue", "Bright red", "Yellow"};
// Eleven values for eleven names. The sixth entry, Dark gray, stores 13, and after Dark blue at 16
// the numbers jump to 21 and 23.
static int32_t colourValues[] = {0, 9, 10, 11, 12, 13, 14, 15, 16, 21, 23};
static const char *teamNames[] = {"Blue", "Red", "Green", "Gray"};
static const char *rateNames[] = {"22050Hz", "44100Hz", "48000Hz"};
static int32_t rateValues[] = {22050, 44100, 48000};
static const char *midiNames[] = {"OPL3"};
// A single driver, stored as 3 although it is entry 0.
static int32_t midiValues[] = {3};
static const char *onOffNames[] = {"On", "Off"};
static const char *offRunningNames[] = {"Off", "Running"};

// One set serves many rows, since the current value lives in each row's MenuChoice and not in the
// set. Changing this set changes all of those rows.
MenuChoiceSet offOn = SET(offOnNames, nullptr, MENU_CHOICE_CYCLES);
MenuChoiceSet offRunning = SET(offRunningNames, nullptr, MENU_CHOICE_CYCLES);
static MenuChoiceSet noYes = SET(noYesNames, nullptr, MENU_CHOICE_CYCLES);
static MenuChoiceSet yesNo = SET(yesNoNames, nullptr, MENU_CHOICE_CYCLES);
static MenuChoiceSet autoAim = SET(autoAimNames, autoAimValues, MENU_CHOICE_CYCLES);
static MenuChoiceSet aimType = SET(aimNames, nullptr, MENU_CHOICE_CYCLES);
static MenuChoiceSet vsync = SET(vsyncNames, vsyncValues, MENU_CHOICE_CYCLES);
// Built without MENU_CHOICE_CYCLES, as are the upscaling and analog sets, while the short switches
// above carry it.
static MenuChoiceSet fps = SET(fpsNames, fpsValues, 0);
static MenuChoiceSet upscale = SET(upscaleNames, upscaleValues, 0);
static MenuChoiceSet analog = SET(analogNames, analogValues, 0);
static MenuChoiceSet colours = SET(colourNames, colourValues, MENU_CHOICE_CYCLES);
static MenuChoiceSet teams = SET(teamNames, nullptr, MENU_CHOICE_CYCLES);
static MenuChoiceSet rates = SET(rateNames, rateValues, MENU_CHOICE_CYCLES);
static MenuChoiceSet midi = SET(midiNames, midiValues, MENU_CHOICE_CYCLES);
static MenuChoiceSet onOff = SET(onOffNames, nullptr, MENU_CHOICE_CYCLES);
#if THORNVEL_GL
static MenuChoiceSet renderers = SET(rendererNames, rendererValues, 0);
static MenuChoiceSet quality = SET(qualityNames, nullptr, 0);
static MenuChoiceSet cacheModes = SET(cacheNames, nullptr, 0);
#endif
#undef SET

// Sets filled at start-up.
#define RUNTIME_SET(names, values)                                                                                     \
    {                                                                                                                  \
        names, values, &popupLayout, &popupRow, &MiniTextStyle, 0, -1, 0, 0                                            \
    }
static const char *gameFunctionNames[GAMEFUNC_COUNT + 1];
// One place more than there are game functions, in step with the names, which leaves room for an
// entry that is no function.
static int32_t gameFunctionValues[GAMEFUNC_COUNT + 1];
// The runtime sets start with a count of 0, so they offer nothing until start-up has written the
// names, the values and the count.
MenuChoiceSet gameFunctions = RUNTIME_SET(gameFunctionNames, gameFunctionValues);
static const char *videoModeNames[MENU_MAX_RESOLUTIONS];
// Has no value array, so g_menuPending.resolution holds an entry's position, and the names must
// stand in the order of g_menuResolutions.
MenuChoiceSet videoModeSet = RUNTIME_SET(videoModeNames, nullptr);
static const char *gameTypeNames[16];
MenuChoiceSet gameTypes = RUNTIME_SET(gameTypeNames, nullptr);
static const char *episodeNames[8];
// Keeps the stored episode number apart from the entry's position, so entries can be left out
// without shifting the others.
static int32_t episodeValues[8];
MenuChoiceSet episodeChoices = RUNTIME_SET(episodeNames, episodeValues);
static const char *monsterNames[8];
MenuChoiceSet monsterChoices = RUNTIME_SET(monsterNames, nullptr);
static const char *levelNames[7][64];
// One set for each of seven episodes, with up to 64 level names in each. The level row points at
// one of them at a time.
MenuChoiceSet levelChoices[7] = {RUNTIME_SET(levelNames[0], nullptr), RUNTIME_SET(levelNames[1], nullptr),
                                 RUNTIME_SET(levelNames[2], nullptr), RUNTIME_SET(levelNames[3], nullptr),
                                 RUNTIME_SET(levelNames[4], nullptr), RUNTIME_SET(levelNames[5], nullptr),
                                 RUNTIME_SET(levelNames[6], nullptr)};
#undef RUNTIME_SET

// ---- entry objects and entries ----
#define LINK(var, target, transition) static MenuLinkTarget var = {target, transition}
// The set and the setting are bound by address, so the choice acts on the variable itself unless a
// pending copy is passed in its place.
#define CHOICE(var, style, set, value) static MenuChoice var = {style, &set, value, -1}
// The steps count the positions with both ends: 36 to 100 in 17 steps moves by (100 - 36) / 16 =
// 4. To keep a step size when a range grows, the count has to grow with it.
#define ISLIDER(var, value, min, max, hundred, steps, display)                                                         \
    static MenuIntSlider var = {value, &BigTextStyle, min, max, hundred, steps, display}
// Steps count as in ISLIDER: 0.5 to 16 in 32 steps moves by 15.5 / 31 = 0.5.
#define FSLIDER(var, value, min, max, steps, display)                                                                  \
    static MenuFloatSlider var = {value, &BigTextStyle, min, max, 0.0f, steps, display}
// Takes whole units and converts them itself, so passing F(6) here would scale the height twice.
#define GAP(var, h) static MenuGap var = {F(h)}
// The layout is given by name and its address taken here, while the object is passed as a pointer
// by the caller, which allows a null one.
#define ITEM(name, style, layout, object, type)                                                                        \
    {                                                                                                                  \
        name, style, &layout, object, type, 0, 0, 0                                                                    \
    }
#define BIG(name, layout, object, type) ITEM(name, &BigTextStyle, layout, object, type)

// Shared by the rows that do something in place of opening a screen, such as Apply Changes. The
// target says nothing about what such a row does; that has to be told from the row itself.
static MenuLinkTarget noTarget = {MENU_NO_TARGET, 0};

// 0 and 50, the main menus
LINK(toEpisodes, 100, 2);
// The main and the in-game menu use the same link object for loading, so a change of target here
// reaches both.
LINK(toLoad, 300, 2);
LINK(toOptions, 202, 2);
LINK(toHelp, 400, 2);
LINK(toCredits, 960, 2);
LINK(toQuit, 500, 2);
// Starting anew during a game goes to prompt 1500 first; that prompt's own target is 100, the
// episode list that the main menu opens directly.
LINK(toNewWhilePlaying, 1500, 2);
LINK(toSave, 350, 2);
// Leads to a prompt, so ending the game has to be confirmed.
LINK(toEndGame, 501, 2);
MenuItem mainNewGame = BIG("New Game", bigCentred4, &toEpisodes, MENUITEM_LINK);
static MenuItem mainLoad = BIG("Load Game", bigCentred4, &toLoad, MENUITEM_LINK);
static MenuItem mainOptions = BIG("Options", bigCentred4, &toOptions, MENUITEM_LINK);
static MenuItem mainHelp = BIG("Help", bigCentred4, &toHelp, MENUITEM_LINK);
static MenuItem mainCredits = BIG("Credits", bigCentred4, &toCredits, MENUITEM_LINK);
static MenuItem mainQuit = BIG("Quit", bigCentred4, &toQuit, MENUITEM_LINK);
static MenuItem *mainItems[] = {&mainNewGame, &mainLoad, &mainOptions, &mainHelp, &mainCredits, &mainQuit};
// The row count is written by hand here and in most lists below, so adding a row means changing
// both the array and the number.
MenuItemList mainMenu = {nullptr, &mainLayout, mainItems, 6, 0, 0, 0};

MenuItem inGameNewGame = BIG("New Game", bigCentred4, &toNewWhilePlaying, MENUITEM_LINK);
MenuItem inGameSave = BIG("Save Game", bigCentred4, &toSave, MENUITEM_LINK);
// A separate row from mainLoad although text and target agree, because flags are kept in the row:
// disabling one leaves the other alone.
MenuItem inGameLoad = BIG("Load Game", bigCentred4, &toLoad, MENUITEM_LINK);
static MenuItem inGameOptions = BIG("Options", bigCentred4, &toOptions, MENUITEM_LINK);
static MenuItem inGameHelp = BIG("Help", bigCentred4, &toHelp, MENUITEM_LINK);
MenuItem inGameEnd = BIG("End Game", bigCentred4, &toEndGame, MENUITEM_LINK);
static MenuItem inGameQuit = BIG("Quit Game", bigCentred4, &toQuit, MENUITEM_LINK);
static MenuItem *inGameItems[] = {&inGameNewGame, &inGameSave, &inGameLoad, &inGameOptions,
                                  &inGameHelp,    &inGameEnd,  &inGameQuit};
MenuItemList inGameMenu = {nullptr, &mainLayout, inGameItems, 7, 0, 0, 0};

// 100 episodes and 110 skills, filled at start-up
LINK(toUserMap, 101, 2);
MenuItem userMapLink = BIG("User Map", bigCentred7, &toUserMap, MENUITEM_LINK);
static MenuItem *episodeSlots[9];
// Starts with a count of 0; the nine slots bound how many rows the filling may add, the user-map
// link included.
MenuItemList episodes = {"Select An Episode", &episodeLayout, episodeSlots, 0, 0, 0, 0};
static MenuItem *skillSlots[7];
// The seven slots are the limit for the skills. With no skills the browser's Menu_UserMapChosen
// skips this screen and starts the game.
MenuItemList skills = {"Select Skill", &skillLayout, skillSlots, 0, 0, 0, 0};

// 200 game setup
CHOICE(parentalChoice, &BigTextStyle, offOn, &g_settings.parentalLock);
// Bound to the live setting, as are the other rows of this screen, which is why it has no Apply
// row.
CHOICE(autoAimChoice, &BigTextStyle, autoAim, &g_settings.cl_autoaim);
CHOICE(recordChoice, &BigTextStyle, offOn, &g_settings.menuDemoMode);
LINK(toCheats, 800, 2);
MenuItem parentalItem = BIG("Parental lock:", option260, &parentalChoice, MENUITEM_CHOICE);
MenuItem autoAimItem = BIG("Auto aim:", option260, &autoAimChoice, MENUITEM_CHOICE);
MenuItem recordDemo = BIG("Record demo:", option260, &recordChoice, MENUITEM_CHOICE);
static MenuItem cheatsLink = BIG("Cheats", option260, &toCheats, MENUITEM_LINK);
static MenuItem *gameSetupItems[] = {&parentalItem, &autoAimItem, &recordDemo, &cheatsLink};
MenuItemList gameSetup = {"Game Setup", &setupLayout, gameSetupItems, 4, 0, 0, 0};

// 202 options
LINK(toGameSetup, 200, 2);
LINK(toDisplaySetup, 234, 2);
LINK(toSoundSetup, 700, 2);
LINK(toPlayerSetup, 20002, 2);
LINK(toControlSetup, 220, 2);
static MenuItem optGame = BIG("Game Setup", bigCentred7, &toGameSetup, MENUITEM_LINK);
static MenuItem optDisplay = BIG("Display Setup", bigCentred7, &toDisplaySetup, MENUITEM_LINK);
static MenuItem optSound = BIG("Sound Setup", bigCentred7, &toSoundSetup, MENUITEM_LINK);
MenuItem playerSetupLink = BIG("Player Setup", bigCentred7, &toPlayerSetup, MENUITEM_LINK);
static MenuItem optControl = BIG("Control Setup", bigCentred7, &toControlSetup, MENUITEM_LINK);
static MenuItem *optionsItems[] = {&optGame, &optDisplay, &optSound, &playerSetupLink, &optControl};
MenuItemList options = {"Options", &optionsLayout, optionsItems, 5, 0, 0, 0};

// 203 video mode
CHOICE(resolutionChoice, &BigTextStyle, videoModeSet, &g_menuPending.resolution);
// Resolution, fullscreen and vsync act on g_menuPending, so nothing switches while the player is
// still choosing.
CHOICE(fullscreenChoice, &BigTextStyle, noYes, &g_menuPending.fullscreen);
CHOICE(vsyncChoice, &BigTextStyle, vsync, &g_menuPending.vsync);
// Unlike the rows above it, this one is bound to the limit itself, so a change does not wait for
// the Apply row.
CHOICE(fpsChoice, &BigTextStyle, fps, &timerMaxFps);
GAP(videoGap, 6);
MenuItem videoResolution = BIG("Resolution:", option260, &resolutionChoice, MENUITEM_CHOICE);
MenuItem videoFullscreenItem = BIG("Fullscreen:", option260, &fullscreenChoice, MENUITEM_CHOICE);
static MenuItem videoVsync = BIG("VSync:", option260, &vsyncChoice, MENUITEM_CHOICE);
MenuItem videoFps = BIG("Framerate limit:", option260, &fpsChoice, MENUITEM_CHOICE);
static MenuItem videoGapItem = BIG(nullptr, gapLayout, &videoGap, MENUITEM_GAP);
// A link without a target: the player stays on the screen while the pending values are put to use.
MenuItem videoApply = BIG("Apply Changes", applyIndent, &noTarget, MENUITEM_LINK);
#if THORNVEL_GL
CHOICE(rendererChoice, &BigTextStyle, renderers, &g_menuPending.renderer);
// Present in this build as a working choice and placed second in the list, which is why the two
// builds' lists differ in length.
MenuItem videoApplyRenderer = BIG("Renderer:", option260, &rendererChoice, MENUITEM_CHOICE);
static MenuItem *videoItems[] = {&videoResolution, &videoApplyRenderer, &videoFullscreenItem, &videoVsync,
                                 &videoFps,        &videoGapItem,       &videoApply};
MenuItemList videoMode = {"Video Mode", &setupLayout, videoItems, 7, 0, 0, 0};
#else
// Not part of videoItems in this build. It keeps the name defined for code that refers to the row
// in both builds.
MenuItem videoApplyRenderer = BIG("Renderer:", option260, nullptr, MENUITEM_LABEL);
static MenuItem *videoItems[] = {&videoResolution, &videoFullscreenItem, &videoVsync,
                                 &videoFps,        &videoGapItem,        &videoApply};
MenuItemList videoMode = {"Video Mode", &setupLayout, videoItems, 6, 0, 0, 0};
#endif

// 204 keyboard setup
LINK(toKeyConfig, 209, 2);
static MenuItem configureKeys = BIG("Configure Keys", bigCentred7, &toKeyConfig, MENUITEM_LINK);
// Both resets are links without a target and differ only in which row was activated, so their
// order in the list carries no meaning.
MenuItem resetKeys = BIG("Reset To Defaults", bigCentred7, &noTarget, MENUITEM_LINK);
MenuItem resetClassic = BIG("Reset To Classic", bigCentred7, &noTarget, MENUITEM_LINK);
static MenuItem *keyboardItems[] = {&configureKeys, &resetKeys, &resetClassic};
MenuItemList keyboardSetup = {"Keyboard Setup", &centredLayout, keyboardItems, 3, 0, 0, 0};

// 205 mouse setup
LINK(toMouseButtons, 210, 2);
LINK(toAdvancedMouse, 212, 2);
// From 0.5 to 16 in 32 positions, so each step is 0.5.
FSLIDER(sensitivitySlider, &sensitivity, 0.5f, 16.0f, 32, 1);
GAP(mouseGap, 2);
// Uses the reversed Yes and No, so a stored 0 reads as Yes for inverted aiming and a stored 1 as
// No.
CHOICE(flipChoice, &BigTextStyle, yesNo, &g_settings.in_mouseflip);
CHOICE(filterChoice, &BigTextStyle, noYes, &g_settings.in_mousesmoothing);
CHOICE(aimChoice, &BigTextStyle, aimType, &g_settings.in_aimmode);
CHOICE(verticalChoice, &BigTextStyle, noYes, &in_mousemode);
static MenuItem buttonAssignment = BIG("Button assignment", option260, &toMouseButtons, MENUITEM_LINK);
static MenuItem sensitivityItem = BIG("Sensitivity:", option260, &sensitivitySlider, MENUITEM_FLOATSLIDER);
static MenuItem mouseGapItem = BIG(nullptr, gapLayout, &mouseGap, MENUITEM_GAP);
static MenuItem flipItem = BIG("Invert aiming:", option260, &flipChoice, MENUITEM_CHOICE);
MenuItem filterItem = BIG("Filter input:", option260, &filterChoice, MENUITEM_CHOICE);
static MenuItem aimItem = BIG("Aiming type:", option260, &aimChoice, MENUITEM_CHOICE);
MenuItem verticalAiming = BIG("Vertical aiming:", option260, &verticalChoice, MENUITEM_CHOICE);
static MenuItem advancedMouseLink = BIG("Advanced setup", option260, &toAdvancedMouse, MENUITEM_LINK);
static MenuItem *mouseItems[] = {&buttonAssignment, &sensitivityItem, &mouseGapItem,   &flipItem,
                                 &filterItem,       &aimItem,         &verticalAiming, &advancedMouseLink};
MenuItemList mouseSetup = {"Mouse Setup", &setupLayout, mouseItems, 8, 0, 0, 0};

// 206 joystick setup
LINK(toJoystickButtons, 207, 2);
LINK(toJoystickAxes, 208, 2);
static MenuItem editButtons = BIG("Edit Buttons", bigCentred7, &toJoystickButtons, MENUITEM_LINK);
static MenuItem editAxes = BIG("Edit Axes", bigCentred7, &toJoystickAxes, MENUITEM_LINK);
static MenuItem *joystickItems[] = {&editButtons, &editAxes};
MenuItemList joystickSetup = {"Joystick Setup", &centred70, joystickItems, 2, 0, 0, 0};

// 207, 208, 209, 210 and 20004, filled at start-up
static MenuItem *joystickButtonSlots[72];
// The count is 0 until the buttons are known, and the array has room for 72 rows.
MenuItemList joystickButtons = {"Joystick Buttons", &listLayout, joystickButtonSlots, 0, 0, 0, 0};
static MenuItem *joystickAxisSlots[9];
MenuItemList joystickAxes = {"Joystick Axes", &listLayout, joystickAxisSlots, 0, 0, 0, 0};
static MenuItem *keySlots[GAMEFUNC_COUNT];
// Has a slot for each game function, and the count says how many of them are shown.
MenuItemList keyConfig = {"Key Configuration", &listLayout, keySlots, 0, 0, 0, 0};
static MenuItem *mouseButtonSlots[12];
MenuItemList mouseButtons = {"Mouse Buttons", &listLayout, mouseButtonSlots, 0, 0, 0, 0};
static MenuItem *macroSlots[10];
MenuItemList macros = {"Multiplayer Macros", &listLayout, macroSlots, 0, 0, 0, 0};
// Ten text fields for the ten macro slots. They are empty here, so each needs its value and
// capacity set before it can be edited.
MenuTextField macroFields[10];

// 212 advanced mouse
ISLIDER(xScaleSlider, &g_settings.mouseAnalogScale[0], 0, 65536, 65536, 63, 3);
// Runs from 0 to 65536 in 63 positions, about 1057 apart, and 65536 is also given as the value
// that counts as one hundred.
ISLIDER(yScaleSlider, &g_settings.mouseAnalogScale[1], 0, 65536, 65536, 63, 3);
GAP(advancedMouseGap, 8);
// The first index is the axis, 1 for vertical and 0 for horizontal; the second is the direction, 0
// for up or left and 1 for down or right.
CHOICE(digitalUp, &GameTextStyle, gameFunctions, &g_settings.mouseDigitalAxes[1][0]);
CHOICE(digitalDown, &GameTextStyle, gameFunctions, &g_settings.mouseDigitalAxes[1][1]);
CHOICE(digitalLeft, &GameTextStyle, gameFunctions, &g_settings.mouseDigitalAxes[0][0]);
CHOICE(digitalRight, &GameTextStyle, gameFunctions, &g_settings.mouseDigitalAxes[0][1]);
MenuItem xScaleItem = BIG("X-Scale:", option260, &xScaleSlider, MENUITEM_INTSLIDER);
MenuItem yScaleItem = BIG("Y-Scale:", option260, &yScaleSlider, MENUITEM_INTSLIDER);
static MenuItem advancedMouseGapItem = BIG(nullptr, gapLayout, &advancedMouseGap, MENUITEM_GAP);
MenuItem digitalUpItem = BIG("Digital Up", option260, &digitalUp, MENUITEM_CHOICE);
MenuItem digitalDownItem = BIG("Digital Down", option260, &digitalDown, MENUITEM_CHOICE);
MenuItem digitalLeftItem = BIG("Digital Left", option260, &digitalLeft, MENUITEM_CHOICE);
MenuItem digitalRightItem = BIG("Digital Right", option260, &digitalRight, MENUITEM_CHOICE);
static MenuItem *advancedMouseItems[] = {&xScaleItem,      &yScaleItem,      &advancedMouseGapItem, &digitalUpItem,
                                         &digitalDownItem, &digitalLeftItem, &digitalRightItem};
MenuItemList advancedMouse = {"Advanced Mouse", &listLayout, advancedMouseItems, 7, 0, 0, 0};

// 213 one joystick axis; the axis is chosen when the screen opens
CHOICE(axisAnalog, &BigTextStyle, analog, &g_settings.joystickAnalogAxes[0]);
// This object and the others of the screen point at axis 0 to begin with. They have to be pointed
// at the chosen axis before the screen shows, or the edits would land on axis 0.
static MenuIntSlider axisScale = {&g_settings.joystickAnalogScale[0], &BigTextStyle, -262144, 262144, 65536, 65, 3};
// From 0 to 1000000 in 33 positions, so one step is 31250. The saturation slider has the same
// range and step.
static MenuIntSlider axisDead = {&g_settings.joystickAnalogDead[0], &BigTextStyle, 0, 1000000, 0, 33, 2};
static MenuIntSlider axisSaturation = {&g_settings.joystickAnalogSaturate[0], &BigTextStyle, 0, 1000000, 0, 33, 2};
GAP(axisGap, 8);
// Index 0 is the negative and index 1 the positive direction of the axis, matching the labels of
// the two rows.
CHOICE(axisMinus, &BigTextStyle, gameFunctions, &g_settings.joystickDigitalAxes[0][0]);
CHOICE(axisPlus, &BigTextStyle, gameFunctions, &g_settings.joystickDigitalAxes[0][1]);
MenuItem axisAnalogItem = ITEM("Analog", &GameTextStyle, axisLayout, &axisAnalog, MENUITEM_CHOICE);
MenuItem axisScaleItem = ITEM("Scale", &GameTextStyle, axisLayout, &axisScale, MENUITEM_INTSLIDER);
MenuItem axisDeadItem = ITEM("Dead Zone", &GameTextStyle, axisLayout, &axisDead, MENUITEM_INTSLIDER);
MenuItem axisSaturationItem = ITEM("Saturation", &GameTextStyle, axisLayout, &axisSaturation, MENUITEM_INTSLIDER);
static MenuItem axisGapItem = ITEM(nullptr, &GameTextStyle, gapLayout, &axisGap, MENUITEM_GAP);
MenuItem axisMinusItem = ITEM("Digital -", &GameTextStyle, axisLayout, &axisMinus, MENUITEM_CHOICE);
MenuItem axisPlusItem = ITEM("Digital +", &GameTextStyle, axisLayout, &axisPlus, MENUITEM_CHOICE);
static MenuItem *axisItems[] = {&axisAnalogItem, &axisScaleItem, &axisDeadItem, &axisSaturationItem,
                                &axisGapItem,    &axisMinusItem, &axisPlusItem};
// Has no title of its own, because one list serves all the axes and the heading depends on which
// was chosen.
MenuItemList joystickAxis = {nullptr, &listLayout, axisItems, 7, 0, 0, 0};

// 220 control setup
LINK(toKeyboardSetup, 204, 2);
LINK(toMouseSetup, 205, 2);
LINK(toJoystickSetup, 206, 2);
static MenuItem keyboardLink = BIG("Keyboard Setup", bigCentred7, &toKeyboardSetup, MENUITEM_LINK);
static MenuItem mouseLink = BIG("Mouse Setup", bigCentred7, &toMouseSetup, MENUITEM_LINK);
MenuItem joystickSetupLink = BIG("Joystick Setup", bigCentred7, &toJoystickSetup, MENUITEM_LINK);
static MenuItem *controlItems[] = {&keyboardLink, &mouseLink, &joystickSetupLink};
MenuItemList controlSetup = {"Control Setup", &centredLayout, controlItems, 3, 0, 0, 0};

// 231 and 232 colour correction
FSLIDER(gammaSlider, &vid_gamma, 0.3f, 4.0f, 38, 1);
// From 0.1 to 2.7 in 53 positions, a step of 0.05.
FSLIDER(contrastSlider, &vid_contrast, 0.1f, 2.7f, 53, 1);
// Symmetrical around 0: 33 positions from -0.8 to 0.8 are 0.05 apart, and the 17th is exactly 0.
FSLIDER(brightnessSlider, &vid_brightness, -0.8f, 0.8f, 33, 1);
// The 32 positions are 0.125 apart, so the default-like value 1.0 can be hit exactly, at the
// eighth.
FSLIDER(visibilitySlider, &r_ambientlight, 0.125f, 4.0f, 32, 1);
GAP(colorGap, 8);
MenuItem gammaItem = BIG("Gamma:", option240, &gammaSlider, MENUITEM_FLOATSLIDER);
MenuItem contrast = BIG("Contrast:", option240, &contrastSlider, MENUITEM_FLOATSLIDER);
MenuItem brightness = BIG("Brightness:", option240, &brightnessSlider, MENUITEM_FLOATSLIDER);
MenuItem visibility = BIG("Visibility:", option240, &visibilitySlider, MENUITEM_FLOATSLIDER);
static MenuItem colorGapItem = BIG(nullptr, gapLayout, &colorGap, MENUITEM_GAP);
MenuItem colorReset = BIG("Reset To Defaults", option240, &noTarget, MENUITEM_LINK);
static MenuItem *colorItems[] = {&gammaItem, &contrast, &brightness, &visibility, &colorGapItem, &colorReset};
// Shared by screens 231 and 232, which differ in their parent. The selected row is kept in the
// list, so it carries over from one screen to the other.
MenuItemList colorCorrection = {"Color Correction", &colorLayout, colorItems, 6, 0, 0, 0};

// 233 HUD setup
static MenuIntSlider statusBarSlider = {&statusBarSize, &BigTextStyle, 0, 0, 0, 1, 128};
// From 36 to 100 in 17 positions, which makes each step 4.
ISLIDER(hudScaleSlider, &g_settings.hud_scale, 36, 100, 0, 17, 2);
CHOICE(crosshairChoice, &BigTextStyle, offOn, &g_settings.crosshair);
ISLIDER(crosshairScaleSlider, &g_settings.crosshairscale, 25, 100, 0, 16, 2);
CHOICE(statsChoice, &BigTextStyle, offOn, &g_settings.hud_stats);
// From 100 to 400 in 16 positions, which makes each step 20.
ISLIDER(textScaleSlider, &g_settings.hud_textscale, 100, 400, 0, 16, 2);
CHOICE(messagesChoice, &BigTextStyle, offOn, &g_settings.gameMessages);
// Its slider is bound to statusBarSize, a value of the menus' own, and is built with a range of 0
// to 0 and one step. The real range and the value have to be set before the row is of use.
MenuItem statusBar = BIG("Status bar:", option260, &statusBarSlider, MENUITEM_INTSLIDER);
MenuItem hudScale = BIG("Scale:", option260Indent, &hudScaleSlider, MENUITEM_INTSLIDER);
static MenuItem crosshairItem = BIG("Crosshair:", option260, &crosshairChoice, MENUITEM_CHOICE);
static MenuItem crosshairScaleItem = BIG("Scale:", option260Indent, &crosshairScaleSlider, MENUITEM_INTSLIDER);
static MenuItem statsItem = BIG("Level stats:", option260, &statsChoice, MENUITEM_CHOICE);
static MenuItem textScaleItem = BIG("Scale:", option260Indent, &textScaleSlider, MENUITEM_INTSLIDER);
static MenuItem messagesItem = BIG("Game messages:", option260, &messagesChoice, MENUITEM_CHOICE);
static MenuItem *hudItems[] = {&statusBar, &hudScale,      &crosshairItem, &crosshairScaleItem,
                               &statsItem, &textScaleItem, &messagesItem};
MenuItemList hudSetup = {"HUD Setup", &setupLayout, hudItems, 7, 0, 0, 0};

// 234 display setup
LINK(toHudSetup, 233, 2);
LINK(toColorCorrection, 231, 2);
LINK(toVideoMode, 203, 2);
CHOICE(widescreenChoice, &BigTextStyle, offOn, &r_usenewaspect);
#if !THORNVEL_GL
// Offers 75 to 120 in 10 positions, 5 apart. The slider and its row exist only in builds without
// OpenGL.
ISLIDER(fovSlider, &g_settings.fov, 75, 120, 0, 10, 1);
#endif
CHOICE(upscaleChoice, &BigTextStyle, upscale, &g_settings.r_upscalefactor);
static MenuItem hudSetupLink = BIG("HUD setup", option260, &toHudSetup, MENUITEM_LINK);
static MenuItem colorLink = BIG("Color Correction", option260, &toColorCorrection, MENUITEM_LINK);
static MenuItem videoModeLink = BIG("Video mode", option260, &toVideoMode, MENUITEM_LINK);
static MenuItem widescreenItem = BIG("Widescreen:", option260, &widescreenChoice, MENUITEM_CHOICE);
#if !THORNVEL_GL
static MenuItem fovItem = BIG("FOV:", option260, &fovSlider, MENUITEM_INTSLIDER);
#endif
MenuItem upscaling = BIG("Upscaling:", option260, &upscaleChoice, MENUITEM_CHOICE);
#if THORNVEL_GL
LINK(toGlSetup, 230, 2);
MenuItem glSetupLink = BIG("GLPoly setup", option260, &toGlSetup, MENUITEM_LINK);
static MenuItem *displayItems[] = {&hudSetupLink, &colorLink, &videoModeLink, &widescreenItem, &upscaling};
// Five rows here against six in the other build, where the FOV row stands before the upscaling
// row. The OpenGL link is defined but not in this array.
MenuItemList displaySetup = {"Display Setup", &setupLayout, displayItems, 5, 0, 0, 0};
#else
static MenuItem *displayItems[] = {&hudSetupLink, &colorLink, &videoModeLink, &widescreenItem, &fovItem, &upscaling};
MenuItemList displaySetup = {"Display Setup", &setupLayout, displayItems, 6, 0, 0, 0};
#endif

// 300 and 350, filled from the save list
static MenuItem *loadSlots[1];
// An empty shell: Menu_FillSaveLists points the list at its own slot array and sets the count,
// which is at least 1 from then on.
MenuItemList loadGame = {"Load Game", &saveListLayout, loadSlots, 0, 0, 0, 0};
// Has no value, since a new save has no title to start from or to write back to. The capacity of
// 31 equals kTitleLength, so a typed title fits a save's name.
static MenuTextField newSaveField = {nullptr, nullptr, &MiniTextStyle, 31, 0};
// Carries a label although it is a text field. Menu_StartTextEdit removes the label while typing,
// and a cancel or the next fill restores it.
MenuItem newSaveGame = ITEM("(New Save Game)", &MiniTextStyle, saveEntryLayout, &newSaveField, MENUITEM_TEXTFIELD);
static MenuItem *saveSlots[1] = {&newSaveGame};
// Begins with the new-save row alone. The fill keeps that row at index 0, and the save code counts
// on it when it takes one off the row number.
MenuItemList saveGame = {"Save Game", &saveListLayout, saveSlots, 1, 0, 0, 0};

// 600 and 20010 host network game
LINK(toNetOptions, 20011, 2);
static MenuItem netGameOptions = BIG("Game Options", option260, &toNetOptions, MENUITEM_LINK);
MenuItem launchGame = BIG("Launch Game", option260, &noTarget, MENUITEM_LINK);
static MenuItem *hostItems[] = {&netGameOptions, &launchGame};
// Used by screens 600 and 20010; the first returns to the main menu and the second to the network
// menu.
MenuItemList hostGame = {"Host Network Game", &hostLayout, hostItems, 2, 0, 0, 0};

// 700 and 701 sound setup
CHOICE(soundChoice, &BigTextStyle, offOn, &g_settings.snd_enabled);
CHOICE(musicChoice, &BigTextStyle, offOn, &g_settings.mus_enabled);
// The volume runs from 0 to 255 in 33 positions, so a step is a little under 8 and the stored
// values are rounded to whole numbers.
ISLIDER(volumeSlider, &g_settings.snd_fxvolume, 0, 255, 0, 33, 2);
ISLIDER(musicSlider, &g_settings.mus_volume, 0, 255, 0, 33, 2);
// Built without a variable, so it must be given one before the row can show or change anything.
CHOICE(talkChoice, &BigTextStyle, noYes, nullptr);
LINK(toAdvancedSound, 702, 2);
LINK(toTracks, 703, 2);
MenuItem soundOn = BIG("Sound:", option260, &soundChoice, MENUITEM_CHOICE);
MenuItem musicOn = BIG("Music:", option260, &musicChoice, MENUITEM_CHOICE);
MenuItem soundVolume = BIG("Volume:", option260, &volumeSlider, MENUITEM_INTSLIDER);
MenuItem musicVolume = BIG("Music:", option260, &musicSlider, MENUITEM_INTSLIDER);
MenuItem talk = BIG("Brax talk:", option260, &talkChoice, MENUITEM_CHOICE);
static MenuItem advancedSoundLink = BIG("Advanced", option260, &toAdvancedSound, MENUITEM_LINK);
// Not among the soundItems, so the list as built here does not show it. The track screen can be
// reached only through this link.
MenuItem trackLink = BIG("8 Track Player", option260, &toTracks, MENUITEM_LINK);
static MenuItem *soundItems[] = {&soundOn, &musicOn, &soundVolume, &musicVolume, &talk, &advancedSoundLink};
// Serves screens 700 and 701. Leaving 700 leads back to the options, while leaving 701 closes the
// menu.
MenuItemList soundSetup = {"Sound Setup", &setupLayout, soundItems, 6, 0, 0, 0};

// 702 advanced sound
CHOICE(rateChoice, &BigTextStyle, rates, &g_menuPending.mixRate);
// From 16 to 256 voices in 16 positions, 16 apart, kept as a pending value until it is applied.
ISLIDER(voicesSlider, &g_menuPending.voices, 16, 256, 0, 16, 1);
CHOICE(midiChoice, &BigTextStyle, midi, &g_menuPending.midiDriver);
GAP(soundGap, 2);
MenuItem sampleRate = BIG("Sample rate:", option260, &rateChoice, MENUITEM_CHOICE);
static MenuItem soundGap1 = BIG(nullptr, gapLayout, &soundGap, MENUITEM_GAP);
MenuItem voices = BIG("Voices:", option260, &voicesSlider, MENUITEM_INTSLIDER);
// The three gaps share one gap object but need a row each, since a row's own state can't stand for
// several places in a list.
static MenuItem soundGap2 = BIG(nullptr, gapLayout, &soundGap, MENUITEM_GAP);
static MenuItem midiItem = BIG("MIDI driver:", option260, &midiChoice, MENUITEM_CHOICE);
static MenuItem soundGap3 = BIG(nullptr, gapLayout, &soundGap, MENUITEM_GAP);
MenuItem advancedApply = BIG("Apply Changes", applyIndent, &noTarget, MENUITEM_LINK);
static MenuItem *advancedSoundItems[] = {&sampleRate, &soundGap1, &voices,       &soundGap2,
                                         &midiItem,   &soundGap3, &advancedApply};
MenuItemList advancedSound = {"Advanced Sound", &setupLayout, advancedSoundItems, 7, 0, 0, 0};

// 703 the eight tracks
static MenuItem track[8] = {
    BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK), BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK),
    BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK), BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK),
    BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK), BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK),
    BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK), BIG(nullptr, gapLayout, &noTarget, MENUITEM_LINK)};
static MenuItem *trackItems[] = {&track[0], &track[1], &track[2], &track[3],
                                 &track[4], &track[5], &track[6], &track[7]};
// Eight rows that start without names. They are links without a target, so choosing a track keeps
// the player on the screen.
MenuItemList trackPlayer = {"8 Track Player", &setupLayout, trackItems, 8, 0, 0, 0};

// 750 save setup
CHOICE(autosaveChoice, &BigTextStyle, offOn, &g_settings.cl_autosave);
CHOICE(autoDeleteChoice, &BigTextStyle, noYes, &g_settings.cl_autosavedeletion);
// From 1 to 10 in 10 positions, so each whole number can be chosen and 0 can't.
ISLIDER(limitSlider, &g_settings.cl_maxautosaves, 1, 10, 0, 10, 1);
static MenuItem autosaveItem = BIG("Autosaves:", option260, &autosaveChoice, MENUITEM_CHOICE);
static MenuItem autoDeleteItem = BIG("Auto-Delete:", option260Indent, &autoDeleteChoice, MENUITEM_CHOICE);
MenuItem autosaveLimit = BIG("Limit:", option260Indent, &limitSlider, MENUITEM_INTSLIDER);
MenuItem cleanUp = BIG("Clean Up Saves", option260, &noTarget, MENUITEM_LINK);
static MenuItem *saveSetupItems[] = {&autosaveItem, &autoDeleteItem, &autosaveLimit, &cleanUp};
MenuItemList saveSetup = {"Save Setup", &setupLayout, saveSetupItems, 4, 0, 0, 0};

// 800 cheats; rows 12 and 13 lead to the warp and skill forms
LINK(toCheatForm, 801, 0);
// The cheat forms are opened with transition 0, where the links of the other menus pass 2.
static MenuLinkTarget toWarpForm = {802, 0};
static MenuLinkTarget toSkillForm = {803, 0};
MenuItem enterCheat = ITEM("Enter Cheat Code", &BigTextStyle, option260, &toCheatForm, MENUITEM_LINK);
// Makes a row that acts at once. The macro passes a null name through, which the nameless rows
// below rely on.
#define CHEAT(name) ITEM(name, &GameTextStyle, cheatLayout, &noTarget, MENUITEM_LINK)
// A row's index identifies its cheat. Indices 16 to 18 have no name but keep their places, so that
// the last two rows stay at 19 and 20.
MenuItem cheatRows[21] = {CHEAT("Toggle Cashman"),
                          CHEAT("Toggle God Mode"),
                          CHEAT("Give Everything"),
                          CHEAT("Give Weapons"),
                          CHEAT("Give All Items"),
                          CHEAT("Give Inventory"),
                          CHEAT("Give Keys"),
                          CHEAT("Toggle Hyper"),
                          CHEAT("Toggle 3rd-Person View"),
                          CHEAT("Toggle Show Map"),
                          CHEAT("Toggle All Locks"),
                          CHEAT("Toggle Clipping"),
                          ITEM("Level Warp", &GameTextStyle, cheatLayout, &toWarpForm, MENUITEM_LINK),
                          ITEM("Change Skill", &GameTextStyle, cheatLayout, &toSkillForm, MENUITEM_LINK),
                          CHEAT("Toggle Monsters"),
                          CHEAT("Toggle Framerate Display"),
                          CHEAT(nullptr),
                          CHEAT(nullptr),
                          CHEAT(nullptr),
                          CHEAT("Toggle Coordinate Display"),
                          CHEAT("Toggle Debug Data Dump")};
#undef CHEAT
// Room for the code entry row and the 21 cheats. Only the first slot is set here; the others are
// null until they are filled.
static MenuItem *cheatSlots[22] = {&enterCheat};
// The count is already the full 22, so the slots must be filled, or the count lowered, before this
// list is shown.
MenuItemList cheats = {"Cheats", &cheatListLayout, cheatSlots, 22, 0, 0, 0};

// 20001 network game
LINK(toJoin, 20020, 2);
LINK(toHost, 20010, 2);
static MenuItem netPlayerSetup = BIG("Player Setup", bigCentred7, &toPlayerSetup, MENUITEM_LINK);
static MenuItem joinLink = BIG("Join Game", bigCentred7, &toJoin, MENUITEM_LINK);
static MenuItem hostLink = BIG("Host Game", bigCentred7, &toHost, MENUITEM_LINK);
static MenuItem *networkItems[] = {&netPlayerSetup, &joinLink, &hostLink};
MenuItemList network = {"Network Game", &centred70, networkItems, 3, 0, 0, 0};

// 20002 player setup
static MenuTextField nameField = {nullptr, g_playerName, &GameTextStyle, 32, 0};
GAP(playerGap4, 4);
GAP(playerGap8, 8);
// Stores the colour number from colourValues and not the entry's position: choosing Red, the third
// entry, stores 10.
CHOICE(colourChoice, &GameTextStyle, colours, &g_settings.color);
// The team set has no values, so the positions 0 to 3 are stored.
CHOICE(teamChoice, &GameTextStyle, teams, &g_settings.team);
LINK(toMacros, 20004, 2);
static MenuItem nameItem = ITEM("Name", &GameTextStyle, playerLayout, &nameField, MENUITEM_TEXTFIELD);
static MenuItem playerGapA = ITEM(nullptr, &GameTextStyle, gapLayout, &playerGap4, MENUITEM_GAP);
MenuItem colourItem = ITEM("Color", &GameTextStyle, playerLayout, &colourChoice, MENUITEM_CHOICE);
static MenuItem playerGapB = ITEM(nullptr, &GameTextStyle, gapLayout, &playerGap4, MENUITEM_GAP);
MenuItem teamItem = ITEM("Team", &GameTextStyle, playerLayout, &teamChoice, MENUITEM_CHOICE);
static MenuItem playerGapC = ITEM(nullptr, &GameTextStyle, gapLayout, &playerGap8, MENUITEM_GAP);
static MenuItem macrosLink = ITEM("Multiplayer macros", &GameTextStyle, playerLayout, &toMacros, MENUITEM_LINK);
static MenuItem *playerItems[] = {&nameItem, &playerGapA, &colourItem, &playerGapB,
                                  &teamItem, &playerGapC, &macrosLink};
MenuItemList playerSetup = {"Player Setup", &playerListLayout, playerItems, 7, 0, 0, 0};

// 20011 net game options; slots 2 and 5 are swapped by the preparation
CHOICE(gameTypeChoice, &GameTextStyle, gameTypes, &g_settings.menuGameType);
CHOICE(episodeChoice, &GameTextStyle, episodeChoices, &g_settings.menuEpisode);
// Begins with the levels of the first episode. When another episode is chosen the set has to be
// changed too, or the names would belong to the wrong one.
CHOICE(levelChoice, &GameTextStyle, levelChoices[0], &g_settings.menuLevel);
// Has no variable yet; one must be set before the row is used.
CHOICE(monsterChoice, &GameTextStyle, monsterChoices, nullptr);
CHOICE(markersChoice, &GameTextStyle, offOn, &g_settings.menuMarkers);
// The setting says that exits are off while the row says that they are on, so the On and Off set
// is used: 0 reads as On and 1 as Off.
CHOICE(exitsChoice, &GameTextStyle, onOff, &g_settings.menuNoExits);
CHOICE(friendlyChoice, &GameTextStyle, offOn, &g_settings.menuFriendlyFire);
LINK(toNetUserMap, 20012, 2);
LINK(toHostFromOptions, 20010, 2);
MenuItem netGameType = ITEM("Game Type", &GameTextStyle, netLayout, &gameTypeChoice, MENUITEM_CHOICE);
MenuItem netEpisode = ITEM("Episode", &GameTextStyle, netLayout, &episodeChoice, MENUITEM_CHOICE);
MenuItem netLevel = ITEM("Level", &GameTextStyle, netLayout, &levelChoice, MENUITEM_CHOICE);
// Not in the array below, like the friendly fire row: the two are the spare rows for the swap of
// slots 2 and 5.
MenuItem netUserMap = ITEM("User Map", &GameTextStyle, netLayout, &toNetUserMap, MENUITEM_LINK);
MenuItem netMonsters = ITEM("Monsters", &GameTextStyle, netLayout, &monsterChoice, MENUITEM_CHOICE);
MenuItem netMarkers = ITEM("Markers", &GameTextStyle, netLayout, &markersChoice, MENUITEM_CHOICE);
MenuItem netExits = ITEM("Map Exits", &GameTextStyle, netLayout, &exitsChoice, MENUITEM_CHOICE);
MenuItem netFriendlyFire = ITEM("Fr. Fire", &GameTextStyle, netLayout, &friendlyChoice, MENUITEM_CHOICE);
static MenuItem netAccept = ITEM("Accept", &GameTextStyle, netLayoutIndent, &toHostFromOptions, MENUITEM_LINK);
static MenuItem *netOptionItems[] = {&netGameType, &netEpisode, &netLevel, &netMonsters,
                                     &netMarkers,  &netExits,   &netAccept};
// The seven rows stay seven through the swap, since a slot gets another row in place of its own.
MenuItemList netOptions = {"Net Game Options", &netListLayout, netOptionItems, 7, 0, 0, 0};

// 20020 join network game
static MenuTextField serverField = {nullptr, serverName, &GameTextStyle, 256, 0};
// The capacity of 6 is enough for a port number of up to five digits and one character more.
static MenuTextField portField = {nullptr, serverPort, &GameTextStyle, 6, 1};
static MenuItem serverItem = ITEM("Server", &GameTextStyle, joinLayout, &serverField, MENUITEM_TEXTFIELD);
static MenuItem portItem = ITEM("Port", &GameTextStyle, joinLayout, &portField, MENUITEM_TEXTFIELD);
static MenuItem connectItem = ITEM("Connect", &GameTextStyle, joinLayoutIndent, &noTarget, MENUITEM_LINK);
static MenuItem *joinItems[] = {&serverItem, &portItem, &connectItem};
MenuItemList joinGame = {"Join Network Game", &hostLayout, joinItems, 3, 0, 0, 0};

#if THORNVEL_GL
// 230 the OpenGL options
static int32_t glTrueColor, glQuality, glPreload, glCache, glDetail, glGlow, glModels, glPalette;
// The rows of this screen work on integers of the menus' own, so the renderer's values have to be
// copied in before it opens and back out after a change.
CHOICE(glTrueColorChoice, &BigTextStyle, noYes, &glTrueColor);
CHOICE(glQualityChoice, &BigTextStyle, quality, &glQuality);
CHOICE(glPreloadChoice, &BigTextStyle, offOn, &glPreload);
CHOICE(glCacheChoice, &BigTextStyle, cacheModes, &glCache);
CHOICE(glDetailChoice, &BigTextStyle, noYes, &glDetail);
CHOICE(glGlowChoice, &BigTextStyle, noYes, &glGlow);
CHOICE(glModelsChoice, &BigTextStyle, noYes, &glModels);
CHOICE(glPaletteChoice, &BigTextStyle, offOn, &glPalette);
GAP(glGap, 4);
// The order is fixed by index: 6 is the gap, so the models row is 7 and the palette row 8. Code
// that picks a row by number has to count the gap.
MenuItem glItems[9] = {BIG("True color textures:", option260, &glTrueColorChoice, MENUITEM_CHOICE),
                       BIG("GL texture quality:", option260, &glQualityChoice, MENUITEM_CHOICE),
                       BIG("Pre-load map textures:", option260, &glPreloadChoice, MENUITEM_CHOICE),
                       BIG("On-disk texture cache:", option260, &glCacheChoice, MENUITEM_CHOICE),
                       BIG("Detail textures:", option260, &glDetailChoice, MENUITEM_CHOICE),
                       BIG("Glow textures:", option260, &glGlowChoice, MENUITEM_CHOICE),
                       BIG(nullptr, gapLayout, &glGap, MENUITEM_GAP),
                       BIG("3D models:", option260, &glModelsChoice, MENUITEM_CHOICE),
                       BIG("Palette emulation:", option260, &glPaletteChoice, MENUITEM_CHOICE)};
static MenuItem *glSlots[] = {&glItems[0], &glItems[1], &glItems[2], &glItems[3], &glItems[4],
                              &glItems[5], &glItems[6], &glItems[7], &glItems[8]};
MenuItemList glSetup = {"GLPoly Setup", &setupLayout, glSlots, 9, 0, 0, 0};
#endif

#undef LINK
#undef CHOICE
#undef ISLIDER
#undef FSLIDER
#undef GAP
#undef ITEM
#undef BIG

// ---- pages, prompts, notices, forms and the browser ----
// Index 0 to 2 the help pages 400 to 402, 3 to 35 the credit pages 960 to 992.
MenuPage pages[36] = {
    {nullptr, 401, 1, 401, 2},
    {nullptr, 400, 1, 400, 2},
    {nullptr, 401, 1, 400, 2},
};

// Each prompt screen has an object of its own even where the contents agree, as in these three, so
// one can be changed without the others. Target -2 closes the menu.
static MenuPrompt prompt120Close = {F(160), F(120), -2, 0};
static MenuPrompt prompt120Close501 = {F(160), F(120), -2, 0};
static MenuPrompt prompt120Close502 = {F(160), F(120), -2, 0};
// A yes goes on to screen 100, the same place as New Game in the main menu.
static MenuPrompt prompt1500 = {F(160), F(120), 100, 2};
// Both the target and the screen's parent are 350, so either answer leads back to the save list.
// The difference is made by Menu_SavePromptAnswer, which drops the edit on a no.
static MenuPrompt prompt2000 = {F(160), F(120), 350, 0};
static MenuPrompt prompt751 = {F(160), F(129), 750, 0};
static MenuPrompt prompt1000 = {F(160), F(129), -2, 0};
// Returns to the load list, which Menu_SavePromptAnswer has rebuilt by then, with the selection
// brought back into range.
static MenuPrompt prompt1100 = {F(160), F(129), 300, 0};
static MenuPrompt prompt2100 = {F(160), F(129), 350, 0};
static MenuPrompt prompt15000 = {F(160), F(129), -2, 0};
// A notice has no target: it stays up until something other than an answer changes the screen.
static MenuPrompt notice601 = {F(304), F(186), MENU_NO_TARGET, 0};
static MenuPrompt notice603 = {F(304), F(186), MENU_NO_TARGET, 0};

// The warp and skill forms take the whole text their handlers read: three digits and one digit.
static MenuInputForm cheatForm = {nullptr, "Enter Cheat Code:", 20, 0};
static MenuInputForm warpForm = {nullptr, "Enter Warp #:", 4, 0};
static MenuInputForm skillForm = {nullptr, "Enter Skill #:", 2, 0};
static MenuInputForm passwordForm = {nullptr, "Enter Password:", 128, 1};

// Serves screens 101 and 20012, so directory, selection and scroll are common to both. The
// directory is g_bootMapName itself, which is how a chosen file becomes the map to start. The list
// pointer is null until the first read gives it one, and the selections are null until then as
// well.
MenuFileBrowser userMapBrowser = {"Select A User Map",
                                  {&browserLayouts[0], &browserLayouts[1]},
                                  {&MiniTextStyle, &MiniTextStyle},
                                  "*.map",
                                  g_bootMapName,
                                  {nullptr, nullptr},
                                  {0, 0},
                                  {F(3), F(3)},
                                  nullptr,
                                  0};
} // namespace menutree

using namespace menutree;

// The macros put the screen's number first for reading, while the structure starts with the
// object's address. The list is taken by name, so it has to be visible in menutree.
#define LIST(id, list, parent)                                                                                         \
    {                                                                                                                  \
        &list, id, parent, 1, MENU_ITEMLIST                                                                            \
    }
// Takes an index into pages, which is not the screen's number: 400 is index 0 and 960 is index 3.
#define PAGE(id, n)                                                                                                    \
    {                                                                                                                  \
        &pages[n], id, 0, 1, MENU_PAGE                                                                                 \
    }
// The fourth value is passed in here, because prompts differ in it, where the other macros fix it
// at 1 or, for forms, at 0.
#define PROMPT(id, p, parent, ret)                                                                                     \
    {                                                                                                                  \
        &p, id, parent, ret, MENU_PROMPT                                                                               \
    }
#define NOTICE(id, p)                                                                                                  \
    {                                                                                                                  \
        &p, id, 0, 1, MENU_NOTICE                                                                                      \
    }
#define FORM(id, f, parent)                                                                                            \
    {                                                                                                                  \
        &f, id, parent, 0, MENU_INPUTFORM                                                                              \
    }

// The table that gives each screen number its object and its parent. Going back from one joystick
// axis runs 213, 208, 206, 220, 202 and 0, whose parent -2 closes the menu. A number may share its
// object with another, as 231 and 232 do. The rows stand in ascending order of number, and a new
// one should keep to it. The last value must fit the object, since it tells what the address
// points to.
MenuScreen g_menuScreens[] = {
    {&mainMenu, 0, -2, 0, MENU_ITEMLIST},
    {&inGameMenu, 50, -2, 0, MENU_ITEMLIST},
    LIST(100, episodes, 0),
    {&userMapBrowser, 101, 100, 1, MENU_FILEBROWSER},
    LIST(110, skills, 100),
    LIST(200, gameSetup, 202),
    LIST(202, options, 0),
    LIST(203, videoMode, 234),
    LIST(204, keyboardSetup, 220),
    LIST(205, mouseSetup, 220),
    LIST(206, joystickSetup, 220),
    LIST(207, joystickButtons, 206),
    LIST(208, joystickAxes, 206),
    LIST(209, keyConfig, 204),
    LIST(210, mouseButtons, 205),
    LIST(212, advancedMouse, 205),
    LIST(213, joystickAxis, 208),
    LIST(220, controlSetup, 202),
#if THORNVEL_GL
    LIST(230, glSetup, 234),
#endif
    LIST(231, colorCorrection, 234),
    LIST(232, colorCorrection, -2),
    LIST(233, hudSetup, 234),
    LIST(234, displaySetup, 202),
    LIST(300, loadGame, 0),
    LIST(350, saveGame, 0),
    PAGE(400, 0),
    PAGE(401, 1),
    PAGE(402, 2),
    PROMPT(500, prompt120Close, -1, 1),
    PROMPT(501, prompt120Close501, -1, 1),
    PROMPT(502, prompt120Close502, -2, 0),
    LIST(600, hostGame, 0),
    NOTICE(601, notice601),
    NOTICE(603, notice603),
    LIST(700, soundSetup, 202),
    LIST(701, soundSetup, -2),
    LIST(702, advancedSound, 700),
    {&trackPlayer, 703, 700, 1, MENU_TRACKLIST},
    LIST(750, saveSetup, 202),
    PROMPT(751, prompt751, 750, 0),
    LIST(800, cheats, 200),
    FORM(801, cheatForm, 800),
    FORM(802, warpForm, 800),
    FORM(803, skillForm, 800),
    PAGE(960, 3),
    PAGE(961, 4),
    PAGE(962, 5),
    PAGE(963, 6),
    PAGE(964, 7),
    PAGE(965, 8),
    PAGE(966, 9),
    PAGE(967, 10),
    PAGE(968, 11),
    PAGE(969, 12),
    PAGE(970, 13),
    PAGE(971, 14),
    PAGE(972, 15),
    PAGE(973, 16),
    PAGE(974, 17),
    PAGE(975, 18),
    PAGE(976, 19),
    PAGE(977, 20),
    PAGE(978, 21),
    PAGE(979, 22),
    PAGE(980, 23),
    PAGE(981, 24),
    PAGE(982, 25),
    PAGE(983, 26),
    PAGE(984, 27),
    PAGE(985, 28),
    PAGE(986, 29),
    PAGE(987, 30),
    PAGE(988, 31),
    PAGE(989, 32),
    PAGE(990, 33),
    PAGE(991, 34),
    PAGE(992, 35),
    PROMPT(1000, prompt1000, 300, 0),
    PROMPT(1100, prompt1100, 300, 0),
    PROMPT(1500, prompt1500, -1, 1),
    PROMPT(2000, prompt2000, 350, 0),
    PROMPT(2100, prompt2100, 350, 0),
    FORM(10001, passwordForm, 200),
    PROMPT(15000, prompt15000, -2, 0),
    LIST(20001, network, 0),
    LIST(20002, playerSetup, 202),
    LIST(20004, macros, 20002),
    LIST(20010, hostGame, 20001),
    LIST(20011, netOptions, 20001),
    {&userMapBrowser, 20012, 20011, 1, MENU_FILEBROWSER},
    LIST(20020, joinGame, 20001),
};
// Counted from the array because the OpenGL build has one screen more.
const int32_t g_menuScreenCount = (int32_t)(sizeof(g_menuScreens) / sizeof(g_menuScreens[0]));

#undef LIST
#undef PAGE
#undef PROMPT
#undef NOTICE
#undef FORM

// The page chain as shipped; the start-up set-up adjusts it per game.
void Menu_ResetPages(void)
{
    // A page holds its title, the previous page with its transition and the next page with its
    // transition. Pages 400 and 401 lead to each other both ways.
    pages[0] = {nullptr, 401, 1, 401, 2};
    pages[1] = {nullptr, 400, 1, 400, 2};
    // Screen 402 leads on to 400 and back to 401, but neither of them leads here, so it stays out
    // of the chain until 401 and 400 are relinked.
    pages[2] = {nullptr, 401, 1, 400, 2};
    // The credits form a ring: back from 960 leads to 992, and forward from 992 leads to 960.
    pages[3] = {nullptr, 992, 1, 961, 2};
    pages[4] = {nullptr, 960, 1, 962, 2};
    // Forward from 962 goes to 990 and skips 963 to 989. To bring those in, this next link and the
    // previous link of 990 have to change together.
    pages[5] = {nullptr, 961, 1, 990, 2};
    // Fills indices 6 to 32: screen 963 is 963 - 957 = 6 and 989 is 32. The pages are linked among
    // themselves, with 962 before the first and 990 after the last, so they are ready to be joined
    // to the ring.
    for (int32_t id = 963; id <= 989; id++)
        pages[id - 957] = {"Credits", id - 1, 1, id + 1, 2};
    // Goes back to 962 and not to 989, matching the skip above.
    pages[33] = {"About Thornvel", 962, 1, 991, 2};
    pages[34] = {"About Quillon", 990, 1, 992, 2};
    pages[35] = {"About Quillon", 991, 1, 960, 2};
}
