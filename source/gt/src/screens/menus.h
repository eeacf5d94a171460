// The menus: the static menu tree, moving through it, its frame driver and input, and drawing its screens.
#pragma once

#include "savegame.h"
#include "screentext.h"

#include <cstdint>

// ---- records of the menu tree (static for the whole run; positions 16.16 on the 320 x 200 screen) ----

enum : int32_t
{
    MENU_ITEMLIST = 0,
    MENU_PAGE = 1,
    MENU_PROMPT = 2,
    MENU_NOTICE = 3,
    MENU_INPUTFORM = 4,
    MENU_FILEBROWSER = 5,
    MENU_TRACKLIST = 6,
};

enum : int32_t
{
    MENUITEM_LABEL = 0,
    MENUITEM_LINK = 1,
    MENUITEM_CHOICE = 2,
    MENUITEM_KEYBINDING = 3,
    MENUITEM_INTSLIDER = 4,
    MENUITEM_FLOATSLIDER = 5,
    MENUITEM_TEXTFIELD = 6,
    MENUITEM_GAP = 7,
};

enum : int32_t
{
    MENUFLAG_DISABLED = 1,
    MENUFLAG_MARKED = 2,
    MENUFLAG_HIDDEN = 4,
};

enum : int32_t
{
    MENU_CHANGE_AT_ONCE = 0,
    MENU_SLIDE_BACK = 1,
    MENU_SLIDE_FORWARD = 2,
};

constexpr int32_t MENU_NO_TARGET = INT32_MIN; // a link that acts through its handler
constexpr int32_t MENU_CHOICE_CYCLES = 2;     // choice-set feature: activating steps to the next option
constexpr int32_t MENU_MOUSE_ACTIVE_TICKS = 210;

struct MenuListLayout
{
    int32_t x, y, bottom; // bottom < 0: minus the lowest y, the margins shrink to fit
};

struct MenuItemLayout
{
    int32_t margin, indent, width;
};

struct MenuItem
{
    const char *name;
    TextStyle *style;
    const MenuItemLayout *layout;
    void *object;
    int32_t type, flags;
    int32_t top, bottom; // written by each layout pass
};

struct MenuItemList
{
    const char *title;
    MenuListLayout *layout;
    MenuItem **items;
    int32_t count, current, column, scroll;
};

struct MenuLinkTarget
{
    int32_t target, transition;
};

struct MenuChoiceSet
{
    const char **names;
    int32_t *values; // ascending; null: the index is the value
    MenuListLayout *listLayout;
    const MenuItemLayout *itemLayout;
    TextStyle *style;
    int32_t count;
    int32_t current; // selected line of the pop-up, -1 closed
    int32_t scroll;
    int32_t features;
};

struct MenuChoice
{
    TextStyle *style;
    MenuChoiceSet *set;
    int32_t *value; // null: the handlers read and write the setting
    int32_t index;  // -1 until looked up
};

struct MenuKeyBinding
{
    uint8_t *keys[2];
    const char **names; // 256
    TextStyle *style;
    int32_t nameCount, columnWidth, capture;
};

struct MenuIntSlider
{
    int32_t *value;
    TextStyle *style;
    int32_t min, max, hundred, steps, display;
};

struct MenuFloatSlider
{
    float *value;
    TextStyle *style;
    float min, max, hundred;
    int32_t steps, display;
};

struct MenuTextField
{
    char *editBuffer; // set while the entry is edited
    char *value;
    TextStyle *style;
    int32_t capacity, flags; // flags bit 0: digits only
};

struct MenuGap
{
    int32_t height;
};

struct MenuPage
{
    const char *title;
    int32_t previous, previousTransition, next, nextTransition;
};

// Prompts and notices.
struct MenuPrompt
{
    int32_t x, y, target, transition;
};

struct MenuInputForm
{
    char *buffer;
    const char *instructions;
    int32_t capacity, flags; // flags bit 0: masked
};

struct FileListEntry;
struct FileList;
struct MenuFileBrowser
{
    const char *title;
    MenuListLayout *layouts[2];
    TextStyle *styles[2];
    const char *pattern;
    char *directory;
    FileListEntry *current[2];
    int32_t scroll[2];
    int32_t spacing[2];
    FileList *fileList;
    int32_t column;
};

struct MenuScreen
{
    void *content;
    int32_t id, parent, returnTransition, type;
};

extern MenuScreen g_menuScreens[];
extern const int32_t g_menuScreenCount;

// Named parts of the tree that the navigation, set-up and handlers reach.
namespace menutree
{
extern MenuItemList mainMenu, inGameMenu, episodes, skills, gameSetup, options, videoMode, keyboardSetup, mouseSetup,
    joystickSetup, joystickButtons, joystickAxes, keyConfig, mouseButtons, advancedMouse, joystickAxis, controlSetup,
    colorCorrection, hudSetup, displaySetup, loadGame, saveGame, hostGame, soundSetup, advancedSound, trackPlayer,
    saveSetup, cheats, network, playerSetup, macros, netOptions, joinGame;
#if THORNVEL_GL
extern MenuItemList glSetup;
#endif
extern MenuItem mainNewGame, inGameNewGame, inGameSave, inGameLoad, inGameEnd, recordDemo, playerSetupLink,
    joystickSetupLink, videoResolution, videoFullscreenItem, videoApply, verticalAiming, contrast, brightness,
    visibility, soundVolume, musicVolume, talk, voices, sampleRate, advancedApply, autosaveLimit, enterCheat, netLevel,
    netUserMap, netMarkers, netExits, netFriendlyFire, netMonsters, netEpisode, netGameType, trackLink, soundOn,
    statusBar, hudScale, upscaling, newSaveGame, userMapLink, videoApplyRenderer;
// Entries the handlers recognise by their record.
extern MenuItem resetKeys, resetClassic, filterItem, xScaleItem, yScaleItem, digitalUpItem, digitalDownItem,
    digitalLeftItem, digitalRightItem, axisAnalogItem, axisScaleItem, axisDeadItem, axisSaturationItem, axisMinusItem,
    axisPlusItem, gammaItem, colorReset, parentalItem, autoAimItem, launchGame, musicOn, cleanUp, colourItem, teamItem,
    videoFps;
#if THORNVEL_GL
extern MenuItem glSetupLink;
extern MenuItem glItems[9]; // [1] "GL texture quality:"
#endif
// The layout of the save and load menus' entries.
extern const MenuItemLayout saveEntryLayout;
// The user-map browser of screens 101 and 20012; its directory text is the settings' user-map name.
extern MenuFileBrowser userMapBrowser;
extern MenuItem cheatRows[21];
extern MenuChoiceSet offOn, offRunning, gameFunctions, videoModeSet, gameTypes, episodeChoices, monsterChoices;
extern MenuChoiceSet levelChoices[7];
extern MenuPage pages[];
extern MenuTextField macroFields[10];
} // namespace menutree

// The resolution rows of the video-mode choice.
struct MenuResolution
{
    int32_t width, height, flags, depth; // flags 1: a fullscreen mode exists, 2: a windowed one
};
constexpr int32_t MENU_MAX_RESOLUTIONS = 64;
extern MenuResolution g_menuResolutions[MENU_MAX_RESOLUTIONS];
extern int32_t g_menuResolutionCount;

// Pending choices of the video and sound screens.
struct MenuPending
{
    int32_t resolution, fullscreen, vsync, renderer, depthFlag;
    int32_t mixRate, voices, midiDriver;
    int32_t talk;
};
extern MenuPending g_menuPending;

// The menus' look: background dimming, the shadow palette, the slider and scroll-bar pictures (16.16 zooms).
struct MenuLook
{
    uint8_t background; // dim the game behind the menu
    uint8_t shadowPal;  // dark boxes
    uint8_t sliderPal, sliderDisabledPal;
    int32_t sliderZoom, sliderMargin, knobScale;
    int32_t scrollbarTile; // -1: a dark box and SELECTDIR
    int32_t scrollbarZoom, scrollCursorZoom;
};
extern MenuLook g_menuLook;
// The renderer's reciprocal of the visibility the colour screen sets.
extern float g_menuVisibilityReciprocal;

// ---- navigation ----

// The current screen's id (0 the main menu) and screen; the previous screen.
extern int32_t g_currentMenu;
extern MenuScreen *g_currentMenuScreen;
extern int32_t g_previousMenu;
extern MenuScreen *g_previousMenuScreen;
// 1 after a successful change, counted up by the frame driver and cleared after 3.
extern int32_t g_menuChanged;
// The shared typed-text buffer of the input forms and text fields.
constexpr int32_t MENU_TYPED_TEXT_SIZE = 260; // the longest form (128) and field (256) with its NUL
extern char g_menuTypedText[MENU_TYPED_TEXT_SIZE];

// Shows a screen (-1 the previous one, -2 closes the menu); 1 when refused, 0 otherwise (also for an id not in
// the table, which changes nothing).
int32_t Menu_Change(int32_t id);
// The screen of the id among the table rows lo to hi, or null.
MenuScreen *Menu_FindScreen(int32_t id, uint16_t lo, uint16_t hi);
// The index of value in the set among lo to hi; -1 when absent.
int32_t Menu_FindChoiceIndex(const MenuChoice *choice, int32_t value, uint16_t lo, uint16_t hi);
// Enables, hides and retargets the entries of the screen from the game state.
void Menu_PrepareScreen(int32_t id);
void Menu_ShowForPlayer(int32_t player);
void Menu_HideForPlayer(int32_t player);
// The colour when it is one of the player colours, else -1.
int32_t Menu_ValidatePlayerColor(int32_t colour);
void Menu_SetupAtStartup(void);
// The help and credit page chain as shipped.
void Menu_ResetPages(void);
// The control library's binding of a key-binding entry's function after its keys changed from old.
void Menu_RebindKeys(MenuItem *item, const uint8_t old[2]);
// The current screen as the id says (a caller may set g_currentMenu itself).
MenuScreen *Menu_CurrentScreen(void);
// The item list of a list-type screen, else null.
MenuItemList *Menu_ListOf(const MenuScreen *screen);

// ---- frame driver and input ----

// The mouse state of the menus (16.16 menu coordinates).
struct MenuMouse
{
    int32_t x, y;         // pointer
    int32_t lastX, lastY; // at the last movement
    int32_t downX, downY; // where the button last went down
    int32_t consumed, idle, hasPointer, backHover;
    int32_t clickState; // 1 pressed, 2 held, 3 released, 0 none
};
extern MenuMouse g_menuMouse;
// The engine clock of the last mouse movement; the mouse is active for 210 units after it.
extern int32_t g_menuMouseTime;

struct MenuSlide
{
    int32_t (*outOrigin)(const MenuSlide *);
    int32_t (*inOrigin)(const MenuSlide *);
    MenuScreen *previous, *current;
    int32_t start, length;
};
extern MenuSlide g_menuSlide;

void Menu_RunFrame(void);
int32_t Menu_MouseActive(void);
int32_t Menu_IsCapturingInput(const MenuScreen *screen);
int32_t Menu_EntryState(const MenuItem *item);
int32_t Menu_EditTypedText(char *buffer, int32_t maxLength, int32_t flags);
int32_t Menu_MouseBackClicked(void);
int32_t Menu_LeftEdge(void);
int32_t Menu_ScreenWidthOver(int32_t d);
void Menu_AnimateChange(int32_t id, int32_t transition);
void Menu_SlideBack(int32_t id);
int32_t Menu_SlideBackOut(const MenuSlide *s);
int32_t Menu_SlideBackIn(const MenuSlide *s);
int32_t Menu_SlideForwardOut(const MenuSlide *s);
int32_t Menu_SlideForwardIn(const MenuSlide *s);
MenuItem *Menu_MoveSelection(MenuItemList *list, int32_t mode);
MenuItem *Menu_ScrollToSelection(MenuItemList *list);
void Menu_LayoutAndScroll(MenuItemList *list);
void Menu_HandleSpecialKeys(MenuItem **selected);
void Menu_DrawScrollbar(const MenuScreen *screen, int32_t top, int32_t bottom, int32_t contentBottom, int32_t *scroll,
                        int32_t barX, int32_t originX, int32_t originY);
int32_t MenuInput_RightOrWheel(void);
int32_t MenuInput_LeftOrWheel(void);
void MenuInput_ClearRightAndWheel(void);
void MenuInput_ClearLeftAndWheel(void);
int32_t MenuInput_Advance(void);
void MenuInput_ClearAdvance(void);
void MenuInput_ClearBack(void);
// The menu sounds of the running game.
int32_t Menu_MoveSound(void);
int32_t Menu_SelectSound(void);
void Menu_PlaySound(int32_t sound);

// ---- drawing ----

void Menu_DrawScreen(MenuScreen *screen, int32_t originX, int32_t originY);
void Menu_DrawTitle(const char *text, int32_t originX, int32_t originY);
void Menu_DrawTitleBar(int32_t originX, int32_t originY);
void Menu_DrawBackdrop(int32_t originX, int32_t originY);
void Menu_DrawBackground(int32_t id, int32_t originX, int32_t originY);
void Menu_DrawCursor(int32_t x, int32_t y, int32_t zoom);
void Menu_DrawCursorReversed(int32_t x, int32_t y, int32_t zoom);
void Menu_DrawTextCursor(int32_t x, int32_t y, int32_t height, int32_t y1, int32_t y2);
void Menu_DrawDarkBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t orientation);
void Menu_DrawPulsingTile(int32_t x, int32_t y, int32_t zoom, int32_t tile, int32_t y1, int32_t y2);
void Menu_DrawFittedTile(int32_t x, int32_t y, int32_t tile, int32_t tileHeight, int32_t height, int32_t y1,
                         int32_t y2);
TextExtent Menu_DrawStyledText(int32_t x, int32_t y, const TextStyle *style, const char *text, int32_t status,
                               int32_t y1, int32_t y2);
int32_t Menu_DrawCentredGameText(int32_t xOffset, int32_t y, const char *text, int32_t flags);
int32_t Menu_DrawGameText(int32_t x, int32_t y, const char *text);
// Lays out (draw 0) or draws an item list; returns its content height.
int32_t Menu_DrawItemList(MenuScreen *screen, MenuItemList *list, MenuItem *selected, int32_t state, int32_t originX,
                          int32_t originY, int32_t draw);
// The spinning cursor's tile.
int32_t Menu_CursorTile(void);

// ---- entry handlers ----

void Menu_ActivateLink(MenuItem *item);
int32_t Menu_ActivateChoice(MenuItem *item, MenuChoice *choice);
int32_t Menu_ApplyChoice(MenuItem *item, MenuChoice *choice, int32_t index);
void Menu_StepIntSlider(MenuItem *item, MenuIntSlider *slider, int32_t direction);
void Menu_StepFloatSlider(MenuItem *item, MenuFloatSlider *slider, int32_t direction);
int32_t Menu_IntSliderChanged(MenuItem *item, int32_t newValue);
int32_t Menu_FloatSliderChanged(MenuItem *item);
void Menu_ScrollChoiceList(MenuChoiceSet *set);
void Menu_PromptAnswer(int32_t yes);
int32_t Menu_WarpFromText(const char *text);
int32_t Menu_SkillFromText(const char *text);
void Menu_RequestCheat(int32_t cheat);
void Menu_StartNewGame(void);
// The action of a confirmed input form (801 cheat code, 802 warp, 803 skill, 10001 password).
void Menu_InputFormDone(int32_t id, const char *text);
// The count "Delete %d obsolete saves?" shows.
extern int16_t g_menuObsoleteSaves;

// ---- panels, prompts and pages ----

// What a screen shows besides its entries: logos, hints, the save preview, questions, pages.
void Menu_DrawPanel(int32_t id, MenuItem *selected, int32_t originX, int32_t originY);
// One line of a credit or about page: a heading centred on x, an entry starting at x.
void Menu_DrawCreditHeading(int32_t x, int32_t y, const char *text);
void Menu_DrawCreditEntry(int32_t x, int32_t y, const char *text);

// ---- save and load menus, text fields and the user-map browser ----

// The saves of the menus: the save list's menu rows, refilled when a save menu opens.
void Menu_FillSaveLists(void);
void Menu_RefreshLoadMenu(void);
void Menu_RefreshSaveMenu(void);
// Selects the entry of the save last saved or loaded (shift: the entries before the first save).
void Menu_SelectRememberedSave(MenuItemList *list, int32_t shift);
// Reads the selected save's header and picture for the preview.
void Menu_LoadSavePreview(void);
void Menu_StartTextEdit(MenuItem *item);
void Menu_TextFieldDone(MenuItem *item);
// Saves the running game under the title on the save screen; -1 when an automatic title was used, else 0.
int32_t Menu_SaveWithTitle(const char *text);
// The answers of prompts 1000, 1100, 2000, 2100 and 15000.
void Menu_SavePromptAnswer(int32_t yes);
// The saves the menus list; the new-save title given up while typing.
int32_t Menu_SaveCount(void);
void Menu_CancelNewSave(void);
void Menu_FileBrowserRead(MenuFileBrowser *browser);
void Menu_FileBrowserNumberEntries(FileListEntry *entry);
void Menu_FileBrowserEnter(MenuFileBrowser *browser);
void Menu_FileBrowserScroll(MenuFileBrowser *browser);
// A browser key moved the selection (the caller scrolls and plays the move sound); 0 when none was pressed.
int32_t Menu_FileBrowserMove(MenuFileBrowser *browser);
void Menu_UserMapChosen(int32_t chosen);

// The preview of the selected save: its header, whether one was read, and whether it is of an older format.
struct MenuSavePreview
{
    SaveHeader header;
    int32_t loaded;   // the header was read
    int32_t obsolete; // the save is of an older format
};
extern MenuSavePreview g_menuSavePreview;
// The hash over the first 31 title bytes of the save being overwritten (0 none).
extern uint32_t g_menuPendingSaveHash;
// XXH32 over the first 31 bytes of a title with the menus' seed.
uint32_t Menu_SaveTitleHash(const char *title);
