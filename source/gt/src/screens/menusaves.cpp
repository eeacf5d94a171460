// The save and load menus built from the save list, the text fields' editing, saving under a title, the save
// prompts' answers, and the user-map browser of screens 101 and 20012.
#include "menus.h"

#include "baselayer.h"
#include "cache1d.h"
#include "control.h"
#include "game.h"
#include "gamestate.h"
#include "levelentry.h"
#include "levels.h"
#include "maprecords.h"
#include "menuinput.h"
#include "mixer.h"
#include "netcontrol.h"
#include "playerstate.h"
#include "savegame.h"
#include "settings.h"
#include "sounddevice.h"
#include "util.h"
#include "world.h"

#include <xxhash.h>

#include <cctype>
#include <cstring>

// Builds the load and save lists as rows over the save list, carries a title from the edit buffer
// into a written save, and walks a two-column directory listing. A fill must come first: it sets
// sm.count and the row arrays that the selection, preview and prompt code index. Save menu rows
// sit one below their saves, since row 0 makes a new one. Editing an existing save passes through
// prompt 2000 and ends in Menu_SaveWithTitle, which closes the menu. The browser's directory text
// grows into the path of the chosen map.
MenuSavePreview g_menuSavePreview = {};
// Hash of the title as it stood when editing an existing save began; 0 means no edit is pending.
// It has to outlive prompt 2000, so a refusal, a cancel or a finished save clears it.
uint32_t g_menuPendingSaveHash = 0;

using namespace menutree;

namespace
{
// One seed wherever a title is hashed: the hash only tells whether an automatic title was left as it was.
constexpr uint32_t kTitleHashSeed = 0x54484E56;
// The titles as the menus show and edit them: at most 31 characters, always terminated.
constexpr int32_t kTitleLength = SAVE_NAME_SIZE - 1;
// Editing copies at most this many characters of a field's value.
constexpr int32_t kEditLength = 141;

MenuLinkTarget loadTarget = {1000, 0};
// Stands in the load list when there are no saves, so that list always has at least one row. It is
// a label without an object and leads nowhere.
MenuItem emptyLoadEntry = {"", &MiniTextStyle, &saveEntryLayout, nullptr, MENUITEM_LABEL, 0, 0, 0};

// The entry arrays of the two menus; rebuilt at every fill, kept for the run.
struct SaveMenus
{
    MenuItem *loadEntries = nullptr;
    MenuItem *saveEntries = nullptr;
    MenuTextField *saveFields = nullptr;
    // Both the load rows and the save fields point into this array, so after a resize may have
    // moved it, they all have to be linked again.
    char (*titles)[SAVE_NAME_SIZE] = nullptr;
    MenuItem **loadSlots = nullptr;
    // One longer than the saves: slot 0 is newSaveGame and save i stands in slot i + 1.
    MenuItem **saveSlots = nullptr;
    int32_t count = 0; // the saves listed
} sm;

// The directory and file chains of the browser's directory; replaced at every read.
FileList browserList = {};

PlayerState *viewed(void)
{
    if (g_myPlayer < 0 || g_myPlayer >= MAX_PLAYERS)
        return nullptr;
    return g_playerState[g_myPlayer];
}

// The save of a menu row; null past the list.
const SaveEntry *saveAt(int32_t row)
{
    // Row -1 is a normal input here: save menu callers pass their row less one, and the new-save
    // row then yields null. The second count guards against a save list that has shrunk since the
    // last fill.
    if (row < 0 || row >= sm.count || row >= g_saveList.menuCount)
        return nullptr;
    return &g_saveList.menu[row];
}

void copyTitle(char *to, const char *from)
{
    // Clearing all 32 bytes terminates the title, wipes the automatic mark in the last byte and
    // gives the zero padding that Menu_SaveTitleHash depends on. The source must not lie inside
    // the target, as it is read after the clearing.
    memset(to, 0, SAVE_NAME_SIZE);
    if (from)
        memcpy(to, from, strnlen(from, kTitleLength));
}

void clearInput(void)
{
    // Queued characters, the last key and held keys go together; if one stayed, the press that
    // opened a field or answered a prompt could act again in what follows.
    inputResetCharQueue();
    controlLastKey = 0;
    memset(keyStatus, 0, sizeof(keyStatus));
}

template <class T> void resize(T *&array, int32_t count)
{
    // At least one element is requested, so an empty list still gets an array. The array may move
    // and added elements hold no defined content, so callers write each one before use.
    array = (T *)memoryRealloc(array, sizeof(T) * (size_t)(count > 0 ? count : 1));
}

// The current level's display name, at most 31 characters.
const char *currentLevelName(void)
{
    const int32_t slot = g_settings.episode * MAXLEVELS + g_settings.level;
    if (slot < 0 || slot >= LEVEL_SLOTS || !g_levels[slot].name)
        return "";
    return g_levels[slot].name;
}

FileListEntry *chainOf(const MenuFileBrowser *browser, int32_t column)
{
    // There are no chains until the first read has given the browser its list.
    if (!browser->fileList)
        return nullptr;
    return column == 0 ? browser->fileList->directories : browser->fileList->files;
}

FileListEntry *lastOf(FileListEntry *e)
{
    while (e && e->next)
        e = e->next;
    return e;
}

// The directory text with more appended, when it fits.
bool appendToDirectory(MenuFileBrowser *browser, const char *name, const char *after)
{
    char *dir = browser->directory;
    const size_t used = strlen(dir), more = strlen(name) + strlen(after);
    // Names that do not fit are refused: the path would be cut and name another place.
    if (used + more >= sizeof(g_bootMapName))
        return false;
    memcpy(dir + used, name, strlen(name));
    memcpy(dir + used + strlen(name), after, strlen(after) + 1);
    return true;
}
} // namespace

uint32_t Menu_SaveTitleHash(const char *title)
{
    // Reads exactly 31 bytes whatever the text's length, so the title must be zero-padded to that
    // size. The 32nd byte, where the automatic mark sits, stays out of the hash.
    return XXH32(title, (size_t)kTitleLength, kTitleHashSeed);
}

// ---- the two menus ----

void Menu_FillSaveLists(void)
{
    // The refresh comes first because the count and names below are taken from its result. The
    // lists' current rows are not touched, so a caller that removed a save must bring them back
    // into range itself.
    G_RefreshSaveList();
    const int32_t n = g_saveList.menuCount;
    sm.count = n;
    resize(sm.loadEntries, n);
    resize(sm.saveEntries, n);
    resize(sm.saveFields, n);
    resize(sm.titles, n);
    resize(sm.loadSlots, n > 0 ? n : 1);
    resize(sm.saveSlots, n + 1);

    // Starting an edit on the new-save row sets its label to null; each fill puts it back.
    newSaveGame.name = "(New Save Game)";
    sm.saveSlots[0] = &newSaveGame;
    for (int32_t i = 0; i < n; i++)
    {
        // Rows show and edit a copy, so a changed title does not alter the save list's own record.
        copyTitle(sm.titles[i], g_saveList.menu[i].name);
        sm.loadEntries[i] = {sm.titles[i], &MiniTextStyle, &saveEntryLayout, &loadTarget, MENUITEM_LINK, 0, 0, 0};
        sm.saveFields[i] = {nullptr, sm.titles[i], &MiniTextStyle, kTitleLength, 0};
        // The entry has no name of its own: the title is the text field's value and so can be
        // edited in place.
        sm.saveEntries[i] = {nullptr, &MiniTextStyle, &saveEntryLayout, &sm.saveFields[i], MENUITEM_TEXTFIELD, 0, 0, 0};
        sm.loadSlots[i] = &sm.loadEntries[i];
        // With two saves the slots are the new-save row, save 0 and save 1, which makes three
        // rows.
        sm.saveSlots[i + 1] = &sm.saveEntries[i];
    }
    if (n == 0)
        sm.loadSlots[0] = &emptyLoadEntry;
    loadGame.items = sm.loadSlots;
    loadGame.count = n > 0 ? n : 1;
    saveGame.items = sm.saveSlots;
    saveGame.count = n + 1;
}

void Menu_RefreshSaveMenu(void)
{
    // The fill rewrites the rows, so the flags are set after it. An obsolete save is marked here
    // but not disabled, unlike in the load menu, so it can still be chosen for overwriting.
    Menu_FillSaveLists();
    for (int32_t i = 0; i < sm.count; i++)
        if (g_saveList.menu[i].obsolete)
            sm.saveEntries[i].flags |= MENUFLAG_MARKED;
        else
            sm.saveEntries[i].flags &= ~MENUFLAG_MARKED;
}

void Menu_RefreshLoadMenu(void)
{
    Menu_FillSaveLists();
    for (int32_t i = 0; i < sm.count; i++)
        if (g_saveList.menu[i].obsolete)
            sm.loadEntries[i].flags |= MENUFLAG_DISABLED;
        else
            sm.loadEntries[i].flags &= ~MENUFLAG_DISABLED;
}

int32_t Menu_SaveCount(void)
{
    // The count of the last fill, which is what the menu rows match, and not a fresh look at the
    // save list.
    return sm.count;
}

void Menu_SelectRememberedSave(MenuItemList *list, int32_t shift)
{
    if (!g_quickLoadEntry.fileName[0])
        return;
    for (int32_t i = 0; i < sm.count; i++)
        if (!strcmp(g_saveList.menu[i].fileName, g_quickLoadEntry.fileName))
        {
            // The shift turns a save index into a row: save 2 with a shift of 1 gives row 3, as
            // the save menu needs for its extra first row. Without a match the selection stays
            // where it was.
            list->current = i + shift;
            Menu_LayoutAndScroll(list);
            return;
        }
}

void Menu_LoadSavePreview(void)
{
    int32_t row = -1;
    if (g_currentMenu == 300)
        row = loadGame.current;
    else if (g_currentMenu == 350)
        row = saveGame.current > 0 ? saveGame.current - 1 : -1;
    const SaveEntry *e = saveAt(row);
    if (!e || !e->fileName[0])
        return;
    g_menuSavePreview.header = SaveHeader{};
    // A result of 0 means the header was read. On failure it is cleared again below, so a partly
    // filled header is not shown.
    g_menuSavePreview.loaded = G_LoadSaveHeaderNew(e->fileName, &g_menuSavePreview.header) == 0;
    if (!g_menuSavePreview.loaded)
        g_menuSavePreview.header = SaveHeader{};
    g_menuSavePreview.obsolete = e->obsolete;
}

// ---- text fields ----

void Menu_StartTextEdit(MenuItem *item)
{
    if (!item || item->type != MENUITEM_TEXTFIELD || !item->object)
        return;
    MenuTextField *field = (MenuTextField *)item->object;
    // strncpy adds no terminator when it stops at 141 characters; the cleared buffer supplies it,
    // which needs a buffer longer than kEditLength.
    memset(g_menuTypedText, 0, sizeof(g_menuTypedText));
    if (field->value)
        strncpy(g_menuTypedText, field->value, kEditLength);
    // A set edit buffer is what marks the field as being edited. The buffer is shared, so one
    // field at a time can be in use.
    field->editBuffer = g_menuTypedText;
    // The lowered capacity stays with the field: a field of 256 drops to 141, while one of 31 is
    // left alone.
    if (field->capacity > kEditLength)
        field->capacity = kEditLength;

    if (g_currentMenu == 350)
    {
        const int32_t s = saveGame.current;
        if (s > 0)
        {
            const SaveEntry *e = saveAt(s - 1);
            // Taken before anything is typed, so that saving can tell an untouched title from one
            // retyped.
            if (e && g_menuPendingSaveHash == 0)
                g_menuPendingSaveHash = Menu_SaveTitleHash(e->name);
            // The overwrite question comes before typing. The edit buffer is already set: a yes
            // goes on with the edit and a no removes it in Menu_SavePromptAnswer.
            if (e && e->fileName[0])
                Menu_Change(2000);
        }
        else if (s == 0)
        {
            newSaveGame.name = nullptr;
            g_menuPendingSaveHash = 0;
        }
    }
    clearInput();
}

void Menu_TextFieldDone(MenuItem *item)
{
    if (!item || item->type != MENUITEM_TEXTFIELD || !item->object)
        return;
    MenuTextField *field = (MenuTextField *)item->object;
    const char *typed = field->editBuffer;
    const bool saveScreen = g_currentMenu == 350;
    const int32_t entry = saveGame.current;
    // Away from screen 350 this saves nothing and returns 0, so the other text fields simply get
    // the typed text stored below.
    const int32_t r = Menu_SaveWithTitle(typed ? typed : "");
    // Saving closes the menu, which rebuilds the save screen's entries: the field is found again by its place.
    if (saveScreen)
    {
        const MenuItem *now = entry >= 0 && entry < saveGame.count ? saveGame.items[entry] : nullptr;
        if (!now || now->type != MENUITEM_TEXTFIELD || !now->object)
            return;
        field = (MenuTextField *)now->object;
    }
    // A result of -1 means the level's name replaced the typed title, so the typed text is not
    // stored. The new-save field has no value to store into.
    if (r == 0 && field->value && typed && field->capacity > 0)
        strncpy(field->value, typed, (size_t)field->capacity);
    field->editBuffer = nullptr;
}

void Menu_CancelNewSave(void)
{
    newSaveGame.name = "(New Save Game)";
    g_menuPendingSaveHash = 0;
}

// Returns 0 if the typed title was used or the save menu is not open, and -1 if the level's name
// took its place.
int32_t Menu_SaveWithTitle(const char *text)
{
    if (g_currentMenu != 350)
        return 0;
    if (!text)
        text = "";
    const int32_t s = saveGame.current;
    SaveEntry &record = g_lastUserSave;
    const SaveEntry *e = s > 0 ? saveAt(s - 1) : nullptr;
    if (e)
    {
        // Copies all 32 bytes, where copyTitle would clear the last one and lose the automatic
        // mark tested below. Keeping the file name makes the save replace the chosen one.
        memcpy(record.name, e->name, SAVE_NAME_SIZE);
        memcpy(record.fileName, e->fileName, sizeof(record.fileName));
    }
    else
    {
        copyTitle(record.name, text);
        record.fileName[0] = 0;
    }

    // An automatic title left untouched, like an empty one, becomes the current level's name again.
    const bool untouched = (uint8_t)record.name[kTitleLength] == 127 && !strncmp(record.name, text, kTitleLength) &&
                           Menu_SaveTitleHash(record.name) == g_menuPendingSaveHash;
    int32_t result = 0;
    if (!text[0] || untouched)
    {
        copyTitle(record.name, currentLevelName());
        // Set after copyTitle, which clears this byte. A name of 31 characters then has no
        // terminator, so readers must stop at kTitleLength as copyTitle does.
        record.name[kTitleLength] = (char)127;
        result = -1;
    }
    else
        copyTitle(record.name, text);

    // A save the player makes is never automatic, whatever its title: pruning leaves it alone.
    G_SaveEntryUnlessMultiplayer(&record, 0);
    // Copied after the save call, so that quick loading gets the record as that call left it.
    g_quickLoadEntry = record;
    if (PlayerState *ps = viewed())
        ps->modeFlags = PLAYERMODE_GAME;
    Menu_Change(-2);
    g_menuPendingSaveHash = 0;
    return result;
}

// ---- the save prompts ----

void Menu_SavePromptAnswer(int32_t yes)
{
    switch (g_currentMenu)
    {
    case 1000:
    {
        const SaveEntry *selected = yes ? saveAt(loadGame.current) : nullptr;
        if (!selected)
            break;
        // A copy, because closing the menu rebuilds the save list and the pointer into it would no
        // longer be good for the load.
        const SaveEntry e = *selected;
        if (!strcmp(e.fileName, g_lastUserSave.fileName))
            g_quickLoadEntry = g_lastUserSave;
        else
        {
            g_quickLoadEntry = SaveEntry{};
            memcpy(g_quickLoadEntry.name, e.name, SAVE_NAME_SIZE);
            memcpy(g_quickLoadEntry.fileName, e.fileName, sizeof(e.fileName));
            memset(g_lastUserSave.name, 0, sizeof(g_lastUserSave.name));
            memset(g_lastUserSave.fileName, 0, sizeof(g_lastUserSave.fileName));
        }
        clearInput();
        Menu_Change(-2);
        G_LoadUnlessMultiplayer(&e);
        break;
    }
    case 1100:
    {
        const SaveEntry *e = yes ? saveAt(loadGame.current) : nullptr;
        if (!e)
            break;
        const int32_t selected = loadGame.current;
        G_RemoveSaveFile(e);
        Menu_RefreshLoadMenu();
        // Deleting the only save leaves the empty entry, index 0.
        const int32_t last = sm.count - 1;
        // With three saves left, last is 2: row 1 stays, and row 3, deleted at the end of four,
        // becomes 2.
        loadGame.current = selected <= 0 ? 0 : selected < last ? selected : last > 0 ? last : 0;
        break;
    }
    case 2000:
        if (!yes)
        {
            g_menuPendingSaveHash = 0;
            const int32_t s = saveGame.current;
            if (s >= 0 && s < saveGame.count && saveGame.items[s] && saveGame.items[s]->type == MENUITEM_TEXTFIELD)
                ((MenuTextField *)saveGame.items[s]->object)->editBuffer = nullptr;
        }
        break;
    case 2100:
    {
        const int32_t s = saveGame.current;
        const SaveEntry *e = yes ? saveAt(s - 1) : nullptr;
        if (!e)
            break;
        G_RemoveSaveFile(e);
        Menu_RefreshSaveMenu();
        // Rows run from 0 to the count. Deleting row 3 of three saves selects row 2, and deleting
        // the single save falls back to row 0, the new save.
        saveGame.current = s < sm.count ? s : sm.count;
        break;
    }
    case 15000:
        if (yes)
        {
            clearInput();
            if (MV_StopAllVoices() != 0)
                g_musicRestart = 2;
            if (G_LoadUnlessMultiplayer(&g_quickLoadEntry) == 0)
                break;
            // A failed load forgets the quick save and goes on as if the answer had been no: play
            // resumes if the player's sprite has a positive extra, and otherwise the level is
            // entered again.
            memset(g_quickLoadEntry.name, 0, sizeof(g_quickLoadEntry.name));
            memset(g_quickLoadEntry.fileName, 0, sizeof(g_quickLoadEntry.fileName));
        }
        {
            const PlayerState *ps = viewed();
            const int32_t sprite = ps ? ps->spriteIndex : -1;
            if (sprite >= 0 && sprite < MAX_SPRITES && spriteArray[sprite].extra > 0)
                Menu_Change(-2);
            else if (Game_EnterLevel(PLAYERMODE_GAME))
                Game_EndToMenu();
        }
        break;
    default:
        break;
    }
}

// ---- the user-map browser ----

void Menu_FileBrowserNumberEntries(FileListEntry *entry)
{
    if (!entry)
        return;
    FileListEntry *first = entry;
    while (first->prev)
        first = first->prev;
    int32_t position = 0;
    // The type field is reused as the entry's position, which Menu_FileBrowserScroll multiplies by
    // the row pitch. Unnumbered entries would scroll to the wrong place.
    for (FileListEntry *e = first; e; e = e->next)
        e->type = position++;
}

void Menu_FileBrowserRead(MenuFileBrowser *browser)
{
    if (!browser || !browser->directory)
        return;
    if (!browser->fileList)
        browser->fileList = &browserList;
    fileListClear(browser->fileList);
    if (!browser->directory[0])
        snprintf(browser->directory, sizeof(g_bootMapName), "./");
    pathNormalize(browser->directory, 1);
    fileListScan(browser->fileList, browser->directory, browser->pattern, 0, 0);
    // The old selections pointed into the chains just cleared, so both columns restart at their
    // first entries.
    browser->current[0] = browser->fileList->directories;
    browser->current[1] = browser->fileList->files;
    browser->scroll[0] = browser->scroll[1] = 0;
    Menu_FileBrowserNumberEntries(browser->current[0]);
    Menu_FileBrowserNumberEntries(browser->current[1]);
    browser->column = browser->fileList->files ? 1 : 0;
    inputResetCharQueue();
}

void Menu_FileBrowserEnter(MenuFileBrowser *browser)
{
    if (!browser || !browser->directory || browser->column < 0 || browser->column > 1)
        return;
    const FileListEntry *e = browser->current[browser->column];
    if (!e || !e->name)
        return;
    if (browser->column == 1)
    {
        // Appending the file name turns the directory text, and with it g_bootMapName, into the
        // map's full path.
        if (appendToDirectory(browser, e->name, ""))
            Menu_UserMapChosen(1);
        return;
    }
    if (!appendToDirectory(browser, e->name, "/"))
        return;
    pathNormalize(browser->directory, 1);
    Menu_FileBrowserRead(browser);
}

void Menu_FileBrowserScroll(MenuFileBrowser *browser)
{
    if (!browser)
        return;
    const int32_t c = browser->column & 1;
    const FileListEntry *e = browser->current[c];
    if (!e)
        return;
    const MenuListLayout *layout = browser->layouts[c];
    const TextStyle *style = browser->styles[c];
    const int64_t bottomLimit = layout->bottom < 0 ? -(int64_t)layout->bottom : layout->bottom;
    const int64_t z = style->zoom;
    // A 16.16 product, done in 64 bits because it would overflow 32 before the shift.
    const int64_t h = (z * style->lineHeight) >> 16;
    const int64_t p = h + ((z * browser->spacing[c]) >> 16);
    // 64-bit: a long listing's offsets outgrow 16.16.
    const int64_t offset = p * e->type;
    const int64_t top = layout->y + offset, bottom = top + h;
    int64_t scroll = browser->scroll[c];
    // Scrolls just far enough. With y 45, limit 162, line height 7 and pitch 10, entry 12 ends at
    // 172, so the scroll becomes 10; going back to entry 0 makes it 0.
    if (bottom - scroll > bottomLimit)
        scroll = bottom - bottomLimit;
    else if (top - scroll < layout->y)
        scroll = offset;
    browser->scroll[c] = scroll > INT32_MAX ? INT32_MAX : (int32_t)scroll;
}

int32_t Menu_FileBrowserMove(MenuFileBrowser *browser)
{
    if (!browser)
        return 0;
    enum : uint8_t
    {
        KEY_HOME = 0xC7,
        KEY_PGUP = 0xC9,
        KEY_END = 0xCF,
        KEY_PGDN = 0xD1,
    };
    auto take = [](uint8_t code)
    {
        if (!keyStatus[code])
            return false;
        // Clearing the key makes one press move the selection once.
        keyStatus[code] = 0;
        return true;
    };
    int32_t c = browser->column & 1;
    // A reference, so the assignments below store straight into the browser's selection for this
    // column.
    FileListEntry *&current = browser->current[c];
    FileListEntry *first = chainOf(browser, c);
    if (MenuInput_Left() || MenuInput_Right())
    {
        MenuInput_ClearLeft();
        MenuInput_ClearRight();
        if (!chainOf(browser, c ^ 1))
            return 0;
        browser->column = c ^ 1;
        return 1;
    }
    if (!first)
        return 0;
    if (take(KEY_HOME))
        current = first;
    else if (take(KEY_END))
        current = lastOf(first);
    else if (take(KEY_PGUP))
        for (int32_t i = 0; i < 6 && current && current->prev; i++)
            current = current->prev;
    else if (take(KEY_PGDN))
        for (int32_t i = 0; i < 6 && current && current->next; i++)
            current = current->next;
    else if (MenuInput_Up())
    {
        MenuInput_ClearUp();
        // Up from the first entry wraps to the last, and Down from the last wraps to the first; a
        // missing selection is treated the same way.
        current = current && current->prev ? current->prev : lastOf(first);
    }
    else if (MenuInput_Down())
    {
        MenuInput_ClearDown();
        current = current && current->next ? current->next : first;
    }
    else if (inputCharPending())
    {
        const int ch = tolower(inputNextChar());
        if (!isalnum(ch))
            return 0;
        FileListEntry *e = first;
        // The search starts at the top each time, so a letter selects the first entry that begins
        // with it. The cast keeps tolower away from negative characters.
        while (e && !(e->name && tolower((unsigned char)e->name[0]) == ch))
            e = e->next;
        if (!e)
            return 0;
        current = e;
    }
    else
        return 0;
    if (!current)
        current = first;
    return 1;
}

void Menu_UserMapChosen(int32_t chosen)
{
    if (g_currentMenu != 101 && g_currentMenu != 20012)
        return;
    // Runs for a cancelled choice as well, since the test of chosen comes after it.
    if (g_currentMenu == 20012 && (g_netServerHost || g_settings.playerCount > 1))
        Net_ShareUserMap();
    if (!chosen)
        return;
    g_settings.menuEpisode = 0;
    g_settings.menuLevel = 7;
    // Without skills there is nothing to ask and the game starts at once; otherwise screen 110
    // follows.
    if (g_skillCount <= 0)
        Menu_StartNewGame();
    else
        Menu_AnimateChange(110, MENU_SLIDE_FORWARD);
}
