// Moving through the menu tree: the current screen, changes by id, the per-frame preparation of entries and the
// start-up set-up that fills the run-time parts of the tree.
#include "menus.h"

#include "baselayer.h"
#include "cheats.h"
#include "concompile.h"
#include "consolecmds.h"
#include "config.h"
#include "control.h"
#include "demo.h"
#include "frame.h"
#include "game.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levels.h"
#include "mainloop.h"
#include "playerstate.h"
#include "conscript.h"
#include "glrenderer.h"
#include "music.h"
#include "soundvoices.h"
#include "tilelabels.h"
#include "tiles.h"
#include "view.h"

#include <climits>
#include <cstdio>
#include <cstring>

// The id and the screen pointer record the same position twice. The id decides: Menu_CurrentScreen
// looks the pointer up again when the two disagree. The previous pair is a history of one step,
// used by Menu_Change(-1).
int32_t g_currentMenu = 0;
MenuScreen *g_currentMenuScreen = &g_menuScreens[0];
int32_t g_previousMenu = 0;
MenuScreen *g_previousMenuScreen = &g_menuScreens[0];
// Raised at the end of Menu_Change, also after going back or closing the menu; its early returns
// leave it alone.
int32_t g_menuChanged;
MenuLook g_menuLook = {1, 4, 0, 1, 65536, 2 * 65536, 65536, -1, 32768, 32768};
float g_menuVisibilityReciprocal = 1.0f;
// One buffer serves the input forms in turn: prepareByType empties it and hands it to the form
// being opened, so typed text does not survive into the next form.
char g_menuTypedText[MENU_TYPED_TEXT_SIZE];

using menutree::cheatRows;
using menutree::enterCheat;
using menutree::episodeChoices;
using menutree::gameFunctions;
using menutree::gameTypes;
using menutree::levelChoices;
using menutree::macroFields;
using menutree::monsterChoices;
using menutree::offOn;
using menutree::offRunning;
using menutree::pages;
using namespace menutree;

namespace
{
// Turns whole units into 16.16 fixed point, so F(7) is 458752. Values above 32767 would overflow
// the 32-bit result.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// Gives null both for an index outside the player table and for an empty slot, so callers must
// test the result before using it.
PlayerState *localPlayer(void)
{
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return nullptr;
    return g_playerState[g_myPlayer];
}

bool inGame(void)
{
    const PlayerState *ps = localPlayer();
    return ps && (ps->modeFlags & PLAYERMODE_GAME);
}

// Handle 0 counts as a running demo; only negative values mean that none is playing.
bool demoPlaying(void)
{
    return g_demoPlaybackHandle >= 0;
}

bool demoRecording(void)
{
    return g_settings.demoMode != 0;
}

void setFlag(MenuItem &item, int32_t flag, bool on)
{
    if (on)
        item.flags |= flag;
    else
        item.flags &= ~flag;
}

// Disabled entries still count, so the selection may rest on them. Null is accepted because the
// key list holds null for functions without a name.
bool isSelectable(const MenuItem *item)
{
    return item && !(item->flags & MENUFLAG_HIDDEN) && item->type != MENUITEM_GAP;
}

// Buffers of the texts the set-up writes.
char functionNameRows[GAMEFUNC_COUNT][32];
const char *keyNames[256];
// The lists of the menu tree keep pointers to these entries, targets and texts, so they need
// static storage. Running the set-up again rewrites them in place.
MenuItem episodeEntries[MAXVOLUMES];
MenuLinkTarget episodeTargets[MAXVOLUMES];
MenuItem skillEntries[MAXSKILLS];
// Shared by the skill rows, so a change to this one target changes where they all lead.
MenuLinkTarget skillTarget = {MENU_NO_TARGET, 0};
MenuItem keyEntries[GAMEFUNC_COUNT];
MenuKeyBinding keyBindingsOf[GAMEFUNC_COUNT];
MenuItem mouseButtonEntries[12];
MenuChoice mouseButtonChoices[12];
MenuItem joystickButtonEntries[72];
MenuChoice joystickButtonChoices[72];
char joystickButtonNames[72][64];
MenuItem joystickAxisEntries[9];
char joystickAxisNames[9][33];
MenuLinkTarget toAxis = {213, 2};
MenuItem macroEntries[10];
char resolutionNames[MENU_MAX_RESOLUTIONS][32];

const MenuItemLayout episodeLayout = {F(7), 0, 0};
const MenuItemLayout miniRow = {F(2), 0, F(-260)};
const MenuItemLayout macroRow = {F(2), 0, F(60)};

// The cheat slots the rows of the cheat list request.
constexpr int32_t cheatRowSlots[21] = {7, 0, 1, 21, 8, 22, 23, 12, 4, 17, 6, 20, 2, 10, 13, 9, 11, 16, 19, 3, 24};
// (button, double click) of the mouse-button rows.
constexpr int32_t mouseButtonRows[12][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1},
                                            {4, 0}, {5, 0}, {3, 0}, {3, 1}, {6, 0}, {6, 1}};
} // namespace

// Binary search between lo and hi, both inclusive, which needs g_menuScreens sorted by ascending
// id. Gives null when the id is absent or hi lies past the table.
MenuScreen *Menu_FindScreen(int32_t id, uint16_t lo, uint16_t hi)
{
    for (;;)
    {
        if (hi >= (uint16_t)g_menuScreenCount)
            return nullptr;
        const uint16_t mid = (uint16_t)((lo + hi) / 2);
        const int32_t at = g_menuScreens[mid].id;
        if (at == id)
            return &g_menuScreens[mid];
        if (lo == hi)
            return nullptr;
        if (id < at)
        {
            // The bounds are unsigned, so this test must come before the subtraction. With lo 0
            // and hi 1, mid is 0, and mid - 1 would wrap to 65535.
            if (lo == mid)
                return nullptr;
            hi = (uint16_t)(mid - 1);
        }
        else
        {
            if (hi == mid)
                return nullptr;
            lo = (uint16_t)(mid + 1);
        }
    }
}

// Returns the row of a value, or -1 when it is not in the set. Where the set has a value table,
// that table must be in ascending order for the halving to work.
int32_t Menu_FindChoiceIndex(const MenuChoice *choice, int32_t value, uint16_t lo, uint16_t hi)
{
    // Without a value table the rows are numbered by their values, so value 3 is row 3 as long as
    // it lies within lo and hi.
    const MenuChoiceSet *set = choice->set;
    if (!set->values)
        return value >= lo && value <= hi ? value : -1;
    if (set->count <= 0 || hi >= (uint16_t)set->count)
        return -1;
    for (;;)
    {
        const uint16_t mid = (uint16_t)((lo + hi) / 2);
        const int32_t at = set->values[mid];
        if (at == value)
            return mid;
        if (lo == hi)
            return -1;
        if (value < at)
        {
            if (lo == mid)
                return -1;
            hi = (uint16_t)(mid - 1);
        }
        else
        {
            if (hi == mid)
                return -1;
            lo = (uint16_t)(mid + 1);
        }
    }
}

// Compares ids on each call, so code that changes only g_currentMenu still gets the right screen.
// An unknown id yields the first screen but stays in g_currentMenu, so the search is repeated on
// the next call.
MenuScreen *Menu_CurrentScreen(void)
{
    if (!g_currentMenuScreen || g_currentMenuScreen->id != g_currentMenu)
    {
        MenuScreen *found =
            g_currentMenu >= 0 ? Menu_FindScreen(g_currentMenu, 0, (uint16_t)(g_menuScreenCount - 1)) : nullptr;
        g_currentMenuScreen = found ? found : &g_menuScreens[0];
    }
    return g_currentMenuScreen;
}

// The type decides what content points to, so the cast is valid only for these two types. Other
// screens give null.
MenuItemList *Menu_ListOf(const MenuScreen *screen)
{
    if (!screen || (screen->type != MENU_ITEMLIST && screen->type != MENU_TRACKLIST))
        return nullptr;
    return (MenuItemList *)screen->content;
}

// When the list's selection is not the way back to `from`, the first visible link to it becomes selected.
static void selectWayBack(MenuItemList *list, int32_t from)
{
    // What object points to depends on the entry's type, so the type must be tested before the
    // cast to a link target.
    auto linksTo = [from](const MenuItem *item)
    {
        return item && item->type == MENUITEM_LINK && item->object &&
               ((const MenuLinkTarget *)item->object)->target == from;
    };
    // Keeps the player's own choice when several entries lead to the same screen: if rows 1 and 4
    // both link to `from` and row 4 is selected, row 4 stays selected.
    if (list->current >= 0 && list->current < list->count && linksTo(list->items[list->current]))
        return;
    for (int32_t i = 0; i < list->count; i++)
        if (linksTo(list->items[i]) && !(list->items[i]->flags & MENUFLAG_HIDDEN))
        {
            list->current = i;
            Menu_LayoutAndScroll(list);
            return;
        }
}

// Fills what a screen shows from the live state. It has to run before prepareByType, which needs
// the load and save lists filled to pick a selectable entry. Edits on the video and sound screens
// go to g_menuPending, and Menu_PrepareScreen compares that with the live settings to enable the
// apply entries.
static void prepareById(MenuScreen *screen, int32_t from)
{
    switch (screen->id)
    {
    case 203:
        // Stays -1 when the current video size is not among the listed ones; Menu_PrepareScreen
        // then treats the choice as invalid and disables the fullscreen entry.
        g_menuPending.resolution = -1;
        for (int32_t i = 0; i < g_menuResolutionCount; i++)
            if (g_menuResolutions[i].width == videoWidth && g_menuResolutions[i].height == videoHeight)
            {
                g_menuPending.resolution = i;
                break;
            }
        g_menuPending.fullscreen = videoFullscreen;
        g_menuPending.vsync = videoVsync;
        g_menuPending.depthFlag = 0;
#if THORNVEL_GL
        g_menuPending.renderer = renderMode;
#endif
        break;
    case 300:
        Menu_RefreshLoadMenu();
        Menu_SelectRememberedSave(&loadGame, 0);
        break;
    case 350:
        // Coming back from these two screens keeps the list, the selection and the picture taken
        // when the save menu was first opened.
        if (from != 2000 && from != 2100)
        {
            Menu_RefreshSaveMenu();
            Menu_SelectRememberedSave(&saveGame, 1);
            if (inGame())
            {
                // The flag must be up only while this one view is drawn, so it is cleared straight
                // after the call.
                g_drawingSavePicture = 1;
                Screen_DrawPlayerView(g_myPlayer);
                g_drawingSavePicture = 0;
            }
        }
        break;
    case 702:
        g_menuPending.mixRate = g_settings.snd_mixrate;
        g_menuPending.voices = g_settings.snd_numvoices;
        g_menuPending.midiDriver = g_settings.mus_device;
        break;
    default:
        break;
    }
}

// Begins at the remembered selection and goes round the list once. With 4 entries and current at 2
// it tries 2, 3, 0, 1, so a selection that is still usable is kept.
static void selectFirstEntry(MenuItemList *list)
{
    if (list->current < 0 || list->current >= list->count)
        list->current = 0;
    // A list not filled yet (the load menu before its saves, a controller's lists without a controller) has
    // nothing to choose; it opens empty rather than ending the program.
    if (list->count <= 0)
        return;
    const int32_t start = list->current;
    for (int32_t i = start;;)
    {
        if (i < list->count && isSelectable(list->items[i]))
        {
            list->current = i;
            return;
        }
        i = i + 1 >= list->count ? 0 : i + 1;
        // Back at the start means that no entry can be selected. A filled list of which nothing is
        // visible ends the program here.
        if (i == start)
            Game_Exit("Menu_Change: Attempted to show a menu with no entries.");
    }
}

static void prepareByType(MenuScreen *screen)
{
    switch (screen->type)
    {
    case MENU_ITEMLIST:
        selectFirstEntry((MenuItemList *)screen->content);
        // Comes after selectFirstEntry, so that the selection is settled before the preview is
        // loaded.
        if (screen->id == 300 || screen->id == 350)
            Menu_LoadSavePreview();
        break;
    case MENU_INPUTFORM:
        g_menuTypedText[0] = 0;
        ((MenuInputForm *)screen->content)->buffer = g_menuTypedText;
        break;
    case MENU_FILEBROWSER:
        Menu_FileBrowserRead((MenuFileBrowser *)screen->content);
        break;
    case MENU_TRACKLIST:
    {
        MenuItemList *list = (MenuItemList *)screen->content;
        // Track rows begin at music slot 2, so slot 5 selects row 3. A slot outside the list
        // selects row 0.
        const int32_t track = g_musicSlot - 2;
        list->current = track < 0 || track >= list->count ? 0 : track;
        selectFirstEntry(list);
        Menu_LoadSavePreview();
        break;
    }
    default:
        break;
    }
}

// Opens a screen by id; -1 goes back one step and -2 closes the menu for the local player. It
// returns 0 on success but also for an id without a screen, and 1 for other negative ids and for a
// refused prompt, so 0 does not prove that the screen changed.
int32_t Menu_Change(int32_t id)
{
    MenuScreen *const before = Menu_CurrentScreen();
    const int32_t fromId = g_currentMenu;
    if (id == -1)
    {
        // The previous pair is not touched here, so a second -1 in a row stays on the same screen
        // instead of going further back.
        g_currentMenuScreen = g_previousMenuScreen;
        g_currentMenu = g_previousMenu;
    }
    else if (id == -2)
        Menu_HideForPlayer(g_myPlayer);
    else if (id < 0)
        return 1;
    else
    {
        // During a game the main menu is replaced by the in-game menu, so callers can ask for 0 in
        // both situations.
        if (inGame() && id == 0)
            id = 50;
        const uint16_t last = (uint16_t)(g_menuScreenCount - 1);
        // Besides ending hopeless searches early, this guarantees that an id above the middle
        // screen's leaves at least one screen after it, so mid + 1 never passes last.
        if (id > g_menuScreens[last].id)
            return 0;
        // The middle screen is tested first and then one half is searched. The mid > 0 test keeps
        // mid - 1 from wrapping in a table of one or two screens.
        const uint16_t mid = (uint16_t)(last / 2);
        MenuScreen *found = nullptr;
        if (id == g_menuScreens[mid].id)
            found = &g_menuScreens[mid];
        else if (id < g_menuScreens[mid].id)
            found = mid > 0 ? Menu_FindScreen(id, 0, (uint16_t)(mid - 1)) : nullptr;
        else
            found = Menu_FindScreen(id, (uint16_t)(mid + 1), last);
        if (!found)
            return 0;
        // A prompt that names a parent opens only from that parent. The refusal comes before the
        // history is written, so the current and previous screens stay as they were.
        if (found->type == MENU_PROMPT && found->parent >= 0 && fromId != found->parent)
            return 1;
        g_previousMenuScreen = before;
        g_previousMenu = fromId;
        g_currentMenuScreen = found;
        g_currentMenu = found->id;
    }

    // Each branch may have changed the position, so the screen is read again. The way back is
    // selected first, because prepareByType starts its search for a usable entry from that
    // selection.
    MenuScreen *now = Menu_CurrentScreen();
    if (MenuItemList *list = now->type == MENU_ITEMLIST ? (MenuItemList *)now->content : nullptr)
        selectWayBack(list, fromId);
    prepareById(now, fromId);
    prepareByType(now);
    // Drops queued characters and held keys, so that the key press which opened the form does not
    // end up in its text.
    if (now->type == MENU_INPUTFORM)
    {
        inputResetCharQueue();
        memset(keyStatus, 0, sizeof(keyStatus));
    }
    g_menuChanged = 1;
    return 0;
}

// Raises the menu flag and takes the present pointer position as the last one, so the distance
// moved before the menu opened is not counted as movement.
void Menu_ShowForPlayer(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    g_playerState[player]->modeFlags |= PLAYERMODE_MENU;
    int32_t x = 0, y = 0;
    if (inputMouseScreenPosition(&x, &y))
    {
        g_menuMouse.lastX = x;
        g_menuMouse.lastY = y;
    }
    // Any clock value of 0 or more is at least MENU_MOUSE_ACTIVE_TICKS past this time.
    g_menuMouseTime = -MENU_MOUSE_ACTIVE_TICKS;
    g_menuMouse.idle = 0;
    inputUpdateMouseCapture(0);
}

// Does nothing when neither a game nor a demo is running behind the menu, since there would be
// nothing to return to.
void Menu_HideForPlayer(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    PlayerState *ps = g_playerState[player];
    if (!(ps->modeFlags & (PLAYERMODE_DEMO | PLAYERMODE_GAME)))
        return;
    ps->modeFlags &= (uint8_t)~PLAYERMODE_MENU;
    inputUpdateMouseCapture(1);
    // Only a local single-player game has its clock set back; network games, games with several
    // players and demo playback keep their time running on.
    if (!Game_IsNetworkGame() && g_settings.playerCount <= 1 && !demoPlaying())
    {
        g_ticsEnabled = 1;
        // Returning to the last tic's time keeps the time spent in the menu out of the game. The
        // mask clears the low 16 bits, the fraction of a tick: 0x2A8000 becomes 0x2A0000.
        totalclock.ticks = g_lastTicClock.ticks;
        totalclock.fixed = g_lastTicClock.fixed & ~(int64_t)0xFFFF;
        g_menuSlide.start = g_menuSlide.length = 0;
    }
    tileLocks[30719] = 199;
    Screen_UpdateViewWindow();
    // A game that was paused apart from the menu stays silent until that pause ends.
    if (!g_settings.pause)
        S_SetSoundsPaused(0);
}

// Call it after the new keys are in g_settings.keyPairs, with the former pair in old: the bind
// strings need both, the control layer only the new ones.
void Menu_RebindKeys(MenuItem *item, const uint8_t old[2])
{
    // The entry's place in keyEntries is its function number, so an item from another array must
    // be turned away before the subtraction.
    if (!item || item < keyEntries || item >= keyEntries + GAMEFUNC_COUNT)
        return;
    const int32_t f = (int32_t)(item - keyEntries);
    const uint8_t *keys = g_settings.keyPairs[f];
    Config_UpdateKeyBindStrings(f, keys[0], keys[1], old[0], old[1]);
    Control_SetFunctionKeys(f, keys[0], keys[1]);
}

// Returns the colour itself when it is allowed, otherwise -1. Since 0 is an allowed colour,
// callers must compare with -1 and not test for zero.
int32_t Menu_ValidatePlayerColor(int32_t colour)
{
    static const int32_t colours[] = {0, 9, 10, 11, 12, 13, 14, 15, 16, 21, 23};
    for (int32_t c : colours)
        if (c == colour)
            return colour;
    return -1;
}

static void prepareCheats(void)
{
    // Rows 16 to 18 take their names from the quotes on every call, so a changed quote pointer is
    // picked up.
    static const int32_t quoteOfRow[3] = {105, 99, 79};
    for (int32_t i = 0; i < 3; i++)
        cheatRows[16 + i].name = g_quotes[quoteOfRow[i]];
    const bool usable = g_numPlayers == 1 && inGame();
    for (int32_t i = 0; i < 21; i++)
    {
        const int32_t slot = cheatRowSlots[i];
        // The mask is numbered by row but the cheat strings by slot: row 3 is shown when bit 3 is
        // set and the string of slot 21 is not empty.
        const bool shown = (cl_cheatmask & (1u << i)) && g_cheatStrings[slot][0];
        setFlag(cheatRows[i], MENUFLAG_HIDDEN, !shown);
        setFlag(cheatRows[i], MENUFLAG_DISABLED, !usable);
    }
    // With every bit of the mask set, no further cheat row is left to unlock by typing.
    setFlag(enterCheat, MENUFLAG_DISABLED, cl_cheatmask == UINT32_MAX);
}

// Works out flags and targets afresh from the current state on each call, so nothing has to be
// undone when a setting changes. Ids without a case are left alone.
void Menu_PrepareScreen(int32_t id)
{
    switch (id)
    {
    case 0:
    case 50:
    {
        const bool network = (Game_IsNetworkGame() || g_settings.playerCount > 1) && !demoPlaying();
        static MenuLinkTarget toNetwork = {20001, 2};
        // These statics are set once, on the first pass, before the lines below overwrite object.
        // Reading the targets on each call would pick up toNetwork after a network game and lose
        // the shipped ones.
        static MenuLinkTarget *mainTarget = (MenuLinkTarget *)mainNewGame.object;
        static MenuLinkTarget *inGameTarget = (MenuLinkTarget *)inGameNewGame.object;
        mainNewGame.object = network ? &toNetwork : mainTarget;
        inGameNewGame.object = network ? &toNetwork : inGameTarget;
        if (id == 50)
        {
            // On these skills neither loading nor saving is offered; outside them, demo playback
            // disables saving only.
            const bool locked =
                (Game_IsGt() && !Game_IsHt() && g_settings.skill == 5) || (Game_IsHt() && g_settings.skill == 4);
            setFlag(inGameLoad, MENUFLAG_DISABLED, locked);
            setFlag(inGameSave, MENUFLAG_DISABLED, locked || demoPlaying());
            setFlag(inGameEnd, MENUFLAG_DISABLED, Game_IsNetworkGame() || g_numPlayers > 1);
        }
        break;
    }
    case 200:
    {
        MenuChoice *choice = (MenuChoice *)recordDemo.object;
        // During a game the entry shows a running state and is usable only while a recording is
        // on, so a recording can be stopped but not begun there.
        choice->set = inGame() ? &offRunning : &offOn;
        setFlag(recordDemo, MENUFLAG_DISABLED, inGame() && !demoRecording());
        break;
    }
    case 202:
    case 220:
        setFlag(playerSetupLink, MENUFLAG_DISABLED, demoRecording());
        setFlag(joystickSetupLink, MENUFLAG_HIDDEN,
                !(g_settings.in_joystick && joystick.axisCount + joystick.buttonCount > 0));
        break;
    case 203:
    {
        const int32_t r = g_menuPending.resolution;
        const bool valid = r >= 0 && r < g_menuResolutionCount;
        // Bit 1 is set by setupVideoModes when at least one mode of this size is a fullscreen
        // mode.
        setFlag(videoFullscreenItem, MENUFLAG_DISABLED, !(valid && (g_menuResolutions[r].flags & 1)));
        const bool same = valid && g_menuResolutions[r].width == videoWidth &&
                          g_menuResolutions[r].height == videoHeight && g_menuPending.fullscreen == videoFullscreen &&
                          g_menuPending.vsync == videoVsync;
#if THORNVEL_GL
        // The OpenGL renderer needs a row deeper than 8 bits; the pending renderer counts as a change too.
        const bool glNeedsDepth = g_menuPending.renderer == 3 && !(valid && g_menuResolutions[r].depth > 8);
        setFlag(videoApply, MENUFLAG_DISABLED, glNeedsDepth || (same && g_menuPending.renderer == renderMode));
        // In OpenGL builds the case ends here; the simpler test below is the one for builds
        // without that renderer.
        break;
#endif
        setFlag(videoApply, MENUFLAG_DISABLED, same);
        break;
    }
    case 205:
        setFlag(verticalAiming, MENUFLAG_DISABLED, g_settings.in_aimmode != 0);
        break;
    case 231:
    case 232:
        setFlag(contrast, MENUFLAG_DISABLED, !videoHardwareGamma);
        setFlag(brightness, MENUFLAG_DISABLED, !videoHardwareGamma);
        break;
    case 700:
    case 701:
    case 702:
        setFlag(soundVolume, MENUFLAG_DISABLED, !g_settings.snd_enabled);
        setFlag(musicVolume, MENUFLAG_DISABLED, !g_settings.mus_enabled);
        setFlag(talk, MENUFLAG_DISABLED, !g_settings.snd_enabled);
        setFlag(voices, MENUFLAG_DISABLED, !g_settings.snd_enabled);
        setFlag(sampleRate, MENUFLAG_DISABLED, !g_settings.mus_enabled);
        setFlag(advancedApply, MENUFLAG_DISABLED,
                g_menuPending.mixRate == g_settings.snd_mixrate && g_menuPending.voices == g_settings.snd_numvoices &&
                    g_menuPending.midiDriver == g_settings.mus_device);
        break;
    case 750:
        setFlag(autosaveLimit, MENUFLAG_DISABLED, !g_settings.cl_autosavedeletion);
        break;
    case 800:
    case 801:
    case 802:
    case 803:
        prepareCheats();
        break;
    case 20011:
    {
        // Episode 7 stands for the user map, the value setupEpisodesAndSkills appends to the
        // choices. The range test below keeps it from being used as an index into levelChoices.
        netOptions.items[2] = g_settings.menuEpisode == 7 ? &netUserMap : &netLevel;
        if (g_settings.menuEpisode >= 0 && g_settings.menuEpisode < 7)
            ((MenuChoice *)netLevel.object)->set = &levelChoices[g_settings.menuEpisode];
        const int32_t type = g_settings.menuGameType;
        // A game type outside the table counts as having no flags, which turns the marker entry
        // into a disabled label and shows the exits entry.
        const int32_t flags = type >= 0 && type < GAME_TYPE_COUNT ? GameTypeTable[type].flags : 0;
        netMarkers.type = (flags & 0x800) ? MENUITEM_CHOICE : MENUITEM_LABEL;
        setFlag(netMarkers, MENUFLAG_DISABLED, !(flags & 0x800));
        netOptions.items[5] = (flags & (0x1000 | 0x10000)) ? &netFriendlyFire : &netExits;
        break;
    }
    default:
        break;
    }
#if THORNVEL_GL
    if (id == 234)
        displaySetup.items[4] = renderMode != 0 ? &glSetupLink : &upscaling;
#endif
}

// ---- start-up ----

static void setupStyles(void)
{
    // Only a style whose font tile is outside the tile range gets the default one. The line height
    // is the tile's height in fixed point, 8 pixels giving 524288, so the tile sizes must be known
    // by now.
    struct
    {
        TextStyle *style;
        int32_t label;
    } styles[] = {{&BigTextStyle, BIGALPHANUM}, {&GameTextStyle, STARTALPHANUM}, {&MiniTextStyle, MINIFONT}};
    for (auto &s : styles)
    {
        if (s.style->fontTile < 0 || s.style->fontTile >= TILE_COUNT)
            s.style->fontTile = (int16_t)s.label;
        if (s.style->fontTile >= 0 && s.style->fontTile < TILE_COUNT)
            s.style->lineHeight = tileSizes[s.style->fontTile].y * 65536;
    }
}

// Builds the display names and the set of assignable functions. It must run before setupControls,
// which uses both.
static void setupGameFunctions(void)
{
    static const struct
    {
        int32_t row;
        const char *name;
    } gtNames[] = {{32, "Beer"}, {33, "CowPie"}, {34, "Yeehaa"}, {35, "Whiskey"}, {48, "Moonshine"}, {49, "Pee"}};
    for (int32_t f = 0; f < GAMEFUNC_COUNT; f++)
    {
        // Stops one byte short of the row, so a name of 32 characters or more is cut to 31 and
        // still ends in a zero.
        const size_t length = strnlen(GameFunctionNames[f], sizeof(functionNameRows[f]) - 1);
        memcpy(functionNameRows[f], GameFunctionNames[f], length);
        functionNameRows[f][length] = 0;
        for (char *c = functionNameRows[f]; *c; c++)
            if (*c == '_')
                *c = ' ';
    }
    // Comes after the copy, since these names replace the general ones in their rows.
    if (Game_IsGt())
        for (const auto &n : gtNames)
            snprintf(functionNameRows[n.row], sizeof(functionNameRows[n.row]), "%s", n.name);
    MenuChoiceSet &set = gameFunctions;
    set.names[0] = "  -None-";
    // The -1 comes first and the function numbers follow in rising order, as Menu_FindChoiceIndex
    // requires. Nameless functions get no row, so a row number is not a function number; the value
    // is.
    set.values[0] = -1;
    set.count = 1;
    for (int32_t f = 0; f < GAMEFUNC_COUNT; f++)
        if (functionNameRows[f][0])
        {
            set.names[set.count] = functionNameRows[f];
            set.values[set.count] = f;
            set.count++;
        }
}

static void setupEpisodesAndSkills(void)
{
    int32_t named = 0;
    episodeChoices.count = 0;
    for (int32_t e = 0; e < MAXVOLUMES && e < g_volumeCount; e++)
    {
        // Skipped episodes leave no hole in the list. With episodes 0 and 2 named, the second row
        // is episodeEntries[2], and the choice value keeps the real number 2.
        if (!g_volumeNames[e][0])
            continue;
        episodeTargets[e] = {110, 2};
        episodeEntries[e] = {
            g_volumeNames[e], &BigTextStyle, &episodeLayout, &episodeTargets[e], MENUITEM_LINK, 0, 0, 0};
        episodes.items[named++] = &episodeEntries[e];
        episodeChoices.names[episodeChoices.count] = g_volumeNames[e];
        episodeChoices.values[episodeChoices.count++] = e;
        MenuChoiceSet &levels = levelChoices[e];
        levels.count = 0;
        for (int32_t l = 0; l < MAXLEVELS; l++)
        {
            const LevelRecord &level = g_levels[e * MAXLEVELS + l];
            // Levels keep their own index, so a missing one still takes a row. With files for
            // levels 0 and 3 the count becomes 4, and a missing name is an empty text, not null.
            levels.names[l] = level.name ? level.name : "";
            if (level.fileName && level.fileName[0])
                levels.count = l + 1;
        }
    }
    static MenuGap episodeGap = {F(4)};
    static const MenuItemLayout zero = {0, 0, 0};
    static MenuItem gapItem = {nullptr, &BigTextStyle, &zero, &episodeGap, MENUITEM_GAP, 0, 0, 0};
    // The gap and the user map link follow the last named episode, so the item table needs two
    // slots beyond the episodes.
    episodes.items[named] = &gapItem;
    episodes.items[named + 1] = &userMapLink;
    episodes.count = named + 2;
    // Each further episode moves the list up by 6 units to keep it centred; four episodes give
    // F(52).
    episodes.layout->y = F(76 - 6 * named);
    episodeChoices.names[episodeChoices.count] = "User Map";
    episodeChoices.values[episodeChoices.count++] = 7;
    // An episode the command line chose (-v) stays chosen for the game it starts.
    if (!g_settings.startGame)
        g_settings.menuEpisode = episodeChoices.count > 1 ? episodeChoices.values[0] : 7;

    int32_t count = 0;
    monsterChoices.count = 0;
    // The list ends at the first nameless skill, unlike the episodes, which skip over gaps.
    // Without skills the episode links lose their target, so they cannot lead to an empty skill
    // screen.
    if (g_skillCount > 0)
    {
        for (; count < g_skillCount && count < MAXSKILLS && g_skillNames[count][0]; count++)
        {
            skillEntries[count] = {
                g_skillNames[count], &BigTextStyle, &episodeLayout, &skillTarget, MENUITEM_LINK, 0, 0, 0};
            skills.items[count] = &skillEntries[count];
            monsterChoices.names[monsterChoices.count++] = g_skillNames[count];
        }
    }
    else
        for (int32_t e = 0; e < MAXVOLUMES; e++)
            episodeTargets[e].target = MENU_NO_TARGET;
    skills.count = count;
    skills.layout->y = F(82 - 6 * count);
    // The setting counts skills from 1, with 0 for none: 3 selects row 2, and 0 selects row 0.
    skills.current = g_settings.menuSkill > 0 ? g_settings.menuSkill - 1 : 0;
    if (count > 0)
        Menu_LayoutAndScroll(&skills);
    monsterChoices.names[monsterChoices.count++] = "None";
}

static void setupControls(void)
{
    for (int32_t k = 0; k < 256; k++)
        keyNames[k] = inputKeyNames[k];
    keyNames[255] = "  -";

    // The list has one slot per function and null where there is no name, so the row number equals
    // the function number. Code that walks it must check for null.
    keyConfig.count = GAMEFUNC_COUNT;
    for (int32_t f = 0; f < GAMEFUNC_COUNT; f++)
    {
        if (!functionNameRows[f][0])
        {
            keyConfig.items[f] = nullptr;
            continue;
        }
        // The binding points straight at the saved key pair, so editing the entry changes the
        // settings at once.
        keyBindingsOf[f] = {
            {&g_settings.keyPairs[f][0], &g_settings.keyPairs[f][1]}, keyNames, &MiniTextStyle, 256, F(54), 0};
        keyEntries[f] = {
            functionNameRows[f], &MiniTextStyle, &miniRow, &keyBindingsOf[f], MENUITEM_KEYBINDING, 0, 0, 0};
        keyConfig.items[f] = &keyEntries[f];
    }

    static const char *mouseNames[12] = {"Button 1", "Double Button 1", "Button 2", "Double Button 2",
                                         "Button 3", "Double Button 3", "Wheel Up", "Wheel Down",
                                         "Button 4", "Double Button 4", "Button 5", "Double Button 5"};
    for (int32_t r = 0; r < 12; r++)
    {
        // mouseNames and mouseButtonRows must stay in the same order. Row 6, "Wheel Up", writes to
        // button 4, single click.
        mouseButtonChoices[r] = {&MiniTextStyle, &gameFunctions,
                                 &g_settings.mouseButtons[mouseButtonRows[r][0]][mouseButtonRows[r][1]], -1};
        mouseButtonEntries[r] = {
            mouseNames[r], &MiniTextStyle, &miniRow, &mouseButtonChoices[r], MENUITEM_CHOICE, 0, 0, 0};
        mouseButtons.items[r] = &mouseButtonEntries[r];
    }
    mouseButtons.count = 12;

    // Two entries per button and per hat direction, as many as the slots hold.
    int32_t n = 0;
    // A button takes an even slot for the single press and the next odd one for the double: slot 5
    // is the double press of button 2. Hats go on after the buttons, so with 10 buttons hat 0 "Up"
    // uses slots 20 and 21, stored under joystickButtons[10].
    auto addButton = [&n](const char *name, const char *doubleFormat, int32_t hat, const char *direction)
    {
        for (int32_t twice = 0; twice < 2 && n < 72; twice++, n++)
        {
            if (hat < 0)
                snprintf(joystickButtonNames[n], sizeof(joystickButtonNames[n]), twice ? doubleFormat : "%s", name);
            else
                snprintf(joystickButtonNames[n], sizeof(joystickButtonNames[n]),
                         twice ? "Double Hat %d %s" : "Hat %d %s", hat, direction);
            joystickButtonChoices[n] = {&MiniTextStyle, &gameFunctions, &g_settings.joystickButtons[n / 2][n & 1], -1};
            joystickButtonEntries[n] = {
                joystickButtonNames[n], &MiniTextStyle, &miniRow, &joystickButtonChoices[n], MENUITEM_CHOICE, 0, 0, 0};
            joystickButtons.items[n] = &joystickButtonEntries[n];
        }
    };
    for (int32_t b = 0; b < joystick.buttonCount && n < 72; b++)
    {
        const char *name = inputControllerElementName(1, b);
        char fallback[24];
        if (!name)
        {
            // A local buffer is enough, because addButton copies the text into joystickButtonNames
            // before this pass of the loop ends.
            snprintf(fallback, sizeof(fallback), "Button %d", b + 1);
            name = fallback;
        }
        addButton(name, "Double %s", -1, nullptr);
    }
    static const char *directions[4] = {"Up", "Right", "Down", "Left"};
    for (int32_t h = 0; h < joystick.hatCount && n < 72; h++)
        for (int32_t d = 0; d < 4 && n < 72; d++)
            addButton(nullptr, nullptr, h, directions[d]);
    joystickButtons.count = n;

    int32_t axes = 0;
    for (int32_t a = 0; a < joystick.axisCount && axes < 9; a++, axes++)
    {
        const char *name = inputControllerElementName(0, a);
        // Names longer than 32 characters are cut, and an axis without a name gets an empty text.
        // The axis rows share one link target.
        snprintf(joystickAxisNames[a], sizeof(joystickAxisNames[a]), "%s", name ? name : "");
        joystickAxisEntries[a] = {joystickAxisNames[a], &MiniTextStyle, &miniRow, &toAxis, MENUITEM_LINK, 0, 0, 0};
        joystickAxes.items[a] = &joystickAxisEntries[a];
    }
    joystickAxes.count = axes;

    for (int32_t m = 0; m < 10; m++)
    {
        macroFields[m] = {nullptr, g_settings.tauntMacros[m], &GameTextStyle, TAUNT_MACRO_SIZE, 0};
        macroEntries[m] = {nullptr, &GameTextStyle, &macroRow, &macroFields[m], MENUITEM_TEXTFIELD, 0, 0, 0};
        macros.items[m] = &macroEntries[m];
    }
    macros.count = 10;
}

// Merges modes of equal size into one row. A fullscreen 640 x 480 mode at 8 bits and a windowed
// one at 32 bits give a single row with flags 3 and depth 32.
static void setupVideoModes(void)
{
    g_menuResolutionCount = 0;
    for (int32_t i = 0; i < videoModeCount && i < VIDEO_MAX_MODES; i++)
    {
        const VideoMode &mode = videoModes[i];
        int32_t row = 0;
        while (row < g_menuResolutionCount &&
               (g_menuResolutions[row].width != mode.width || g_menuResolutions[row].height != mode.height))
            row++;
        if (row == g_menuResolutionCount)
        {
            // Goes on instead of stopping, because later modes may still add flags or depth to
            // rows that are already in the full table.
            if (row >= MENU_MAX_RESOLUTIONS)
                continue;
            g_menuResolutions[row] = {mode.width, mode.height, 0, 0};
            g_menuResolutionCount++;
        }
        MenuResolution &r = g_menuResolutions[row];
        r.flags |= mode.fullscreen ? 1 : 2;
        if (mode.bpp > r.depth)
            r.depth = mode.bpp;
    }
    for (int32_t row = 0; row < g_menuResolutionCount; row++)
    {
        const MenuResolution &r = g_menuResolutions[row];
        // Sizes without a fullscreen mode are marked "Win". Names and resolutions share their row
        // numbers, so the chosen row can index g_menuResolutions directly.
        snprintf(resolutionNames[row], sizeof(resolutionNames[row]), "%d x %d%s", r.width, r.height,
                 (r.flags & 1) ? "" : "Win");
        menutree::videoModeSet.names[row] = resolutionNames[row];
    }
    menutree::videoModeSet.count = g_menuResolutionCount;
}

// Fills the tree in order of need: function names come before the control lists that show them.
// Names, counts and entries are set again on each run, so little depends on an earlier one.
void Menu_SetupAtStartup(void)
{
    Menu_ResetPages();
    setupStyles();
    setupGameFunctions();
    setupControls();
    setupEpisodesAndSkills();

    gameTypes.count = 0;
    for (int32_t t = 0; t < GAME_TYPE_COUNT && t < 16; t++)
        if (GameTypeTable[t].name[0])
        {
            gameTypes.names[t] = GameTypeTable[t].name;
            // The count reaches to the last named type and nameless ones before it get an empty
            // text, so the row number stays equal to the game type number.
            gameTypes.count = t + 1;
        }
        else
            gameTypes.names[t] = "";

    // Slot 0 keeps the entry it already has, and the 21 cheat rows follow it, which makes 22.
    for (int32_t i = 0; i < 21; i++)
        cheats.items[i + 1] = &cheatRows[i];
    cheats.count = 22;

    setupVideoModes();

    // The shipped sound entries and talk label, which a game kind may replace.
    static MenuItem *const soundEntries[2] = {soundSetup.items[0], soundSetup.items[1]};
    // The static above holds the pointers found on the first run, before the GT branch replaces
    // them, so a later run for another game kind gets the shipped entries back.
    soundSetup.items[0] = soundEntries[0];
    soundSetup.items[1] = soundEntries[1];
    MenuItem *talkItem = &talk;
    talkItem->name = "Brax talk:";
    if (Game_IsGt())
        talkItem->name = "Orwin Talk:";
#if !THORNVEL_GL
    else if (GameFlags & GAMEBIT_CINDRA)
        talkItem->name = "CINDRA Talk:";
    else if (GameFlags & GAMEBIT_TEZ)
        talkItem->name = "TEZ Talk:";
#endif
    // The styles' GT zoom, spacing and cursor zooms come with their completion at start-up.
    if (Game_IsGt())
    {
        soundSetup.items[0] = &trackLink;
        soundSetup.items[1] = &soundOn;
        for (int32_t i = 3; i <= 5; i++)
            pages[i].title = "Credits";
        pages[5].next = 963;
        // Makes screens 400 and 401 lead to each other in both directions; the HT branch below
        // opens that loop to take in 402.
        pages[0].previous = pages[0].next = 401;
        pages[1].previous = pages[1].next = 400;
        if (Game_IsHt())
        {
            pages[0].previous = 402;
            pages[1].next = 402;
            pages[33].previous = 989;
        }
        else
        {
            pages[33].previous = 982;
            pages[25].next = 990;
        }
    }
    else if (g_scriptVersion < 14)
        for (int32_t i = 3; i <= 5; i++)
            pages[i].title = "Credits";
}
