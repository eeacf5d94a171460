// The save and load menus on a save folder of header-only savegames: the entries built from the save list,
// automatic titles, saving under a title (never as an automatic save), the delete and load prompts, the preview;
// and the user-map browser on a temporary folder tree.
#include "menufixture.h"
#include "savefiles.h"

#include "levels.h"
#include "maprecords.h"
#include "settings.h"
#include "world.h"

#include <xxhash.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace menutest;
using namespace menutree;

namespace
{
// Turns whole pixels into 16.16 fixed point, so F(101) is 6619136. Multiplying instead of shifting
// also keeps negative values well defined; a v above 32767 would overflow int32_t.
constexpr int32_t F(int32_t v)
{
    return v * 65536;
}

// K_ENTER is handed to frameWithKey(), while the other codes index keyStatus through press() in
// the browser test. The uint8_t base lets them convert to that parameter without a cast.
enum : uint8_t
{
    K_ENTER = 28,
    K_HOME = 0xC7,
    K_PGUP = 0xC9,
    K_END = 0xCF,
    K_PGDN = 0xD1,
};

// Answers true for a folder as well as a file. A failing stat() of any kind counts as absent,
// including a path that may not be searched.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The menus and the save code keep their state in globals that outlive a test, so this fixture
// puts the ones the tests depend on into a known state before each test and forgets the remembered
// saves after it.
struct SaveMenus : Menus
{
    SaveFolder folder;
    // A second name for the folder's own directory, so paths built with dir.file() and the saves
    // written through folder refer to the same place.
    ScratchDirectory &dir = folder.dir;

    void SetUp() override
    {
        Menus::SetUp();
        folder.enter();
        g_settings.cl_autosavedeletion = 0;
        // Episode and level count from zero while titles count from one: episode 0 and level 1
        // read "Level 1-2", and skill 2 reads "Medium". The automatic titles and the running
        // game's description in the tests below depend on these three values.
        g_settings.episode = 0;
        g_settings.level = 1;
        g_settings.skill = 2;
        // The remembered entry decides which row a menu selects on opening, so a file name left
        // from an earlier test would move the selection in this one.
        g_lastUserSave = g_quickLoadEntry = SaveEntry{};
        g_menuPendingSaveHash = 0;
        g_saveList.nextAutoNumber = 0;
        // Assigned whole, not or-ed in: the menu is open over a running game and no other mode is
        // set. A save that closes the menu can then be checked against exactly PLAYERMODE_GAME.
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        console.take();
    }

    // The folder is left before the base fixture is torn down, the reverse of SetUp(). The
    // remembered entries are emptied because they name files of a folder that belongs to this
    // test.
    void TearDown() override
    {
        folder.leave();
        g_lastUserSave = g_quickLoadEntry = SaveEntry{};
        g_menuPendingSaveHash = 0;
        Menus::TearDown();
    }

    // The values after the file name and title are, in order, the older-version mark, the
    // automatic mark, whether there is a picture, then players, episode, level, skill and the user
    // map. Saves given later are listed first, so for a, b, c the menu shows c, b, a.
    void saves(std::initializer_list<SaveFile> files) { folder.saves(files); }

    // The cast is unchecked: the entry must be one whose object is a text field, which holds for
    // the entries of the save menu. The field is looked up on each call because opening the menu
    // builds the entries anew.
    MenuTextField &field(int32_t entry) { return *(MenuTextField *)saveGame.items[entry]->object; }

    // Opens the save menu with the given entry selected and begins editing it.
    void editSaveEntry(int32_t entry)
    {
        // The menu is opened first because opening it rebuilds the entries and chooses a selection
        // of its own, which would undo the next line. Editing an existing save ends on prompt
        // 2000, so callers then answer yes and change back to 350 before they confirm a title.
        Menu_Change(350);
        saveGame.current = entry;
        Menu_StartTextEdit(saveGame.items[entry]);
    }
};

TEST_F(SaveMenus, WithoutSavesTheLoadMenuHasOneInertEntryAndTheSaveMenuOnlyANewSave)
{
    Menu_Change(300);
    ASSERT_EQ(loadGame.count, 1);
    EXPECT_EQ(loadGame.items[0]->type, MENUITEM_LABEL);
    EXPECT_STREQ(loadGame.items[0]->name, "");
    // The number of entries is not the number of saves: the placeholder makes loadGame.count 1
    // while this is 0. Code that acts on a row has to ask Menu_SaveCount().
    EXPECT_EQ(Menu_SaveCount(), 0);
    frameWithKey(K_ENTER);
    EXPECT_EQ(g_currentMenu, 300) << "the empty entry does nothing";

    Menu_Change(350);
    ASSERT_EQ(saveGame.count, 1);
    EXPECT_EQ(saveGame.items[0], &newSaveGame);
    EXPECT_STREQ(newSaveGame.name, "(New Save Game)");
}

TEST_F(SaveMenus, EntriesFollowTheSaveListNewestFirst)
{
    // Nine characters more than a title can hold, to show that the list cuts it to 31.
    const std::string full(40, 'T');
    saves({{"a.qsv", "Alpha"}, {"b.qsv", "Bravo", 1}, {"c.qsv", full.c_str()}, {"d.qsv", ""}, {"e.qsv", "Echo", 0, 1}});
    Menu_Change(300);
    // d.qsv has no title: the save list leaves it out.
    const struct
    {
        // The files are written a to e and expected back from e to a. Five are written and four
        // listed.
        const char *title;
        bool older;
    } rows[] = {{"Echo", false}, {"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", false}, {"Bravo", true}, {"Alpha", false}};
    ASSERT_EQ(Menu_SaveCount(), 4);
    ASSERT_EQ(loadGame.count, 4);
    for (int32_t i = 0; i < 4; i++)
    {
        const MenuItem *e = loadGame.items[i];
        EXPECT_STREQ(e->name, rows[i].title) << i;
        EXPECT_EQ(strlen(e->name), strlen(rows[i].title)) << "at most 31 characters";
        EXPECT_EQ(e->type, MENUITEM_LINK);
        EXPECT_EQ(((const MenuLinkTarget *)e->object)->target, 1000);
        EXPECT_EQ(((const MenuLinkTarget *)e->object)->transition, 0);
        EXPECT_EQ(e->style, &MiniTextStyle);
        EXPECT_EQ(e->layout, &saveEntryLayout);
        EXPECT_EQ((e->flags & MENUFLAG_DISABLED) != 0, rows[i].older) << "an older save is disabled for loading";
    }

    Menu_Change(350);
    // The new save takes entry 0, so row i of the save list is entry i + 1 here, while in the load
    // menu it is entry i.
    ASSERT_EQ(saveGame.count, 5);
    EXPECT_EQ(saveGame.items[0], &newSaveGame);
    for (int32_t i = 0; i < 4; i++)
    {
        const MenuItem *e = saveGame.items[i + 1];
        EXPECT_EQ(e->type, MENUITEM_TEXTFIELD);
        // A text field draws its own value, so the entry carries no name; in the load menu the
        // same title is the entry's name.
        EXPECT_EQ(e->name, nullptr);
        const MenuTextField &f = *(const MenuTextField *)e->object;
        EXPECT_STREQ(f.value, rows[i].title);
        // Titles lie in 32 bytes, but the last one is kept for the mark of an automatic title,
        // which leaves 31 for text.
        EXPECT_EQ(f.capacity, 31);
        EXPECT_EQ(f.editBuffer, nullptr);
        EXPECT_EQ((e->flags & MENUFLAG_MARKED) != 0, rows[i].older) << "an older save is only marked for saving";
        EXPECT_EQ(e->flags & MENUFLAG_DISABLED, 0);
    }
}

TEST_F(SaveMenus, TheRememberedSaveIsSelectedWhenAMenuOpens)
{
    saves({{"a.qsv", "Alpha"}, {"b.qsv", "Bravo"}, {"c.qsv", "Charlie"}});
    // The file name alone is enough to find the row; the title of the remembered entry stays empty
    // here. The list reads Charlie, Bravo, Alpha, so b.qsv is row 1.
    snprintf(g_quickLoadEntry.fileName, sizeof(g_quickLoadEntry.fileName), "b.qsv");
    Menu_Change(300);
    EXPECT_EQ(loadGame.current, 1);
    Menu_Change(350);
    EXPECT_EQ(saveGame.current, 2) << "one below it: the first entry is the new save";
}

TEST_F(SaveMenus, StartingAnEditCopiesTheTitleAndHashesIt)
{
    saves({{"a.qsv", "Alpha"}});
    Menu_Change(350);
    saveGame.current = 1;
    // Raised on purpose, since the 31 a save entry normally has would not reach the limit. It is
    // put back further down, before the field is used again.
    field(1).capacity = 200;
    Menu_StartTextEdit(saveGame.items[1]);
    EXPECT_EQ(field(1).capacity, 141) << "a capacity above 141 is lowered";
    EXPECT_EQ(field(1).editBuffer, g_menuTypedText);
    EXPECT_STREQ(g_menuTypedText, "Alpha");
    // The array is filled with zeros after the text, which matters because the hash covers 31
    // bytes and not just the string: five letters and 26 zeros. Stray bytes behind the terminator
    // would give another hash for the same title.
    char title[32] = "Alpha";
    EXPECT_EQ(g_menuPendingSaveHash, XXH32(title, 31, 0x54484E56)) << "31 bytes, one fixed seed";
    EXPECT_EQ(g_menuPendingSaveHash, Menu_SaveTitleHash(title));
    EXPECT_EQ(g_currentMenu, 2000) << "a save with a file asks before it is overwritten";
    field(1).capacity = 31;

    // No: the hash is forgotten and the editing ends.
    Menu_SavePromptAnswer(0);
    EXPECT_EQ(g_menuPendingSaveHash, 0u);
    EXPECT_EQ(field(1).editBuffer, nullptr);

    // The new save: its label goes while typing and there is no hash.
    reset();
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    // A stale value is planted, so that the zero found below proves the hash was cleared and not
    // merely left unset.
    g_menuPendingSaveHash = 5;
    editSaveEntry(0);
    EXPECT_EQ(newSaveGame.name, nullptr);
    EXPECT_EQ(g_menuPendingSaveHash, 0u);
    // A new save has no file to overwrite, so the prompt is skipped and editing goes on in the
    // save menu itself.
    EXPECT_EQ(g_currentMenu, 350);
    Menu_CancelNewSave();
    EXPECT_STREQ(newSaveGame.name, "(New Save Game)");
}

// The level's name is used, with mark 127 and result -1, in two situations: the text is empty, or
// a title already marked as automatic is confirmed unchanged. Any other text is the player's own
// and gives mark 0 and result 0, even when it is an unmarked old title left as it was.
TEST_F(SaveMenus, SavingUnderATitleWritesAUserSave)
{
    // The title typed, what the save gets and the mark; the level is "Level 1-2".
    const struct
    {
        int32_t entry;        // 0 new save, 1 the automatic save
        bool marked;          // byte 31 of the listed title is 127
        const char *typed;    // null: left as it was
        const char *title;    // the title saved
        int32_t mark, result; // byte 31 after saving, the result
    } cases[] = {
        {0, false, "", "Level 1-2", 127, -1},
        {0, false, "My own", "My own", 0, 0},
        {0, false, "A title of more than thirty-one letters", "A title of more than thirty-one", 0, 0},
        {1, true, nullptr, "Level 1-2", 127, -1},
        {1, true, "Changed", "Changed", 0, 0},
        {1, false, nullptr, "Old title", 0, 0},
        {1, true, "", "Level 1-2", 127, -1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.typed ? c.typed : "(untouched)") + " on entry " + std::to_string(c.entry));
        // Each round must begin with exactly one save, which the count below asserts. A round that
        // makes a new save removes just the file it wrote, so save0000.qsv may still be here.
        unlink(dir.file("save0000.qsv").c_str());
        saves({{"save0000.qsv", "Old title", 0, 1}});
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        g_menuPendingSaveHash = 0;
        Menu_Change(350);
        ASSERT_EQ(Menu_SaveCount(), 1);
        // The mark lies in byte 31, just past the 31 bytes that are hashed. Setting it therefore
        // leaves the title's hash alone, and an untouched title is still recognised as untouched.
        if (c.marked)
            g_saveList.menu[0].name[31] = (char)127;
        saveGame.current = c.entry;
        Menu_StartTextEdit(saveGame.items[c.entry]);
        // An existing save is edited by way of the overwrite prompt. After the yes the save menu
        // has to be current again, because Menu_SaveWithTitle() saves nothing from another menu.
        if (c.entry)
        {
            ASSERT_EQ(g_currentMenu, 2000);
            Menu_SavePromptAnswer(1);
            Menu_Change(350);
        }
        // Without a typed text the buffer keeps the title copied into it when the edit began,
        // which is how the untouched cases arise.
        if (c.typed)
            snprintf(g_menuTypedText, sizeof(g_menuTypedText), "%s", c.typed);
        const int32_t result = Menu_SaveWithTitle(g_menuTypedText);
        EXPECT_EQ(result, c.result);
        // The length is bounded because a title of 31 characters has no terminator of its own:
        // byte 31 holds the mark, which may be 127. An unbounded strlen() could then run past the
        // array.
        EXPECT_EQ(strnlen(g_lastUserSave.name, 31), strlen(c.title));
        EXPECT_EQ(std::string(g_lastUserSave.name, strnlen(g_lastUserSave.name, 31)), c.title);
        EXPECT_EQ((uint8_t)g_lastUserSave.name[31], c.mark);
        EXPECT_EQ(g_menuPendingSaveHash, 0u);
        EXPECT_EQ(ps().modeFlags, PLAYERMODE_GAME) << "saved: the menu closes";
        EXPECT_STREQ(g_quickLoadEntry.fileName, g_lastUserSave.fileName);
        ASSERT_TRUE(g_lastUserSave.fileName[0]);
        const SaveHeader h = readHeader(dir.file(g_lastUserSave.fileName));
        // The high bit of pointerSize flags an automatic save. For entry 1 the file being
        // overwritten was an automatic one, so the flag has to be dropped and not carried over.
        EXPECT_EQ(h.pointerSize & 0x80, 0) << "a save from the menu is never automatic";
        EXPECT_EQ(std::string(h.title, strnlen(h.title, 31)), c.title);
        if (c.entry)
        {
            EXPECT_STREQ(g_lastUserSave.fileName, "save0000.qsv") << "the save is overwritten";
        }
        unlink(dir.file(g_lastUserSave.fileName).c_str());
    }
}

TEST_F(SaveMenus, ConfirmingATitleEndsTheEditAndTheEntryShowsWhatWasSaved)
{
    saves({{"a.qsv", "Alpha"}});
    editSaveEntry(1);
    // Answering yes leaves the prompt; the save menu is then opened again so that the confirmed
    // text is accepted there.
    Menu_SavePromptAnswer(1);
    Menu_Change(350);
    snprintf(g_menuTypedText, sizeof(g_menuTypedText), "Renamed");
    Menu_TextFieldDone(saveGame.items[1]);
    EXPECT_EQ(field(1).editBuffer, nullptr);
    EXPECT_STREQ(field(1).value, "Renamed");

    // The first save closed the menu and left just the game flag, so the menu flag has to be set
    // again before the second edit.
    ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
    editSaveEntry(1);
    Menu_SavePromptAnswer(1);
    Menu_Change(350);
    g_menuTypedText[0] = 0;
    Menu_TextFieldDone(saveGame.items[1]);
    EXPECT_EQ(field(1).editBuffer, nullptr);
    // Closing the menu prepares the save screen again: its entries are read back from the files.
    EXPECT_STREQ(field(1).value, "Level 1-2");
}

TEST_F(SaveMenus, SavingOnlyOnTheSaveScreen)
{
    Menu_Change(300);
    // A result of 0 is also what a save under the player's own title returns, so it does not tell
    // the two apart. The checks on the remembered file name, the current menu and the folder do
    // that.
    EXPECT_EQ(Menu_SaveWithTitle("Anything"), 0);
    EXPECT_FALSE(g_lastUserSave.fileName[0]);
    EXPECT_EQ(g_currentMenu, 300);
    EXPECT_FALSE(exists(dir.file("save0000.qsv")));
}

TEST_F(SaveMenus, TypingAndEnterSaveANewGame)
{
    Menu_Change(350);
    frameWithKey(K_ENTER);
    MenuTextField &f = *(MenuTextField *)newSaveGame.object;
    // With no stored value to fall back on, the title of a new save can come only from the edit
    // buffer, which is the shared g_menuTypedText.
    EXPECT_EQ(f.value, nullptr) << "the new save's field has no value";
    ASSERT_EQ(f.editBuffer, g_menuTypedText);
    // Goes through the input queue instead of writing the buffer as the tests above do; the
    // carriage return at the end confirms the text.
    type("Typed\r");
    frame();
    EXPECT_EQ(f.editBuffer, nullptr);
    EXPECT_STREQ(g_lastUserSave.name, "Typed");
    EXPECT_TRUE(exists(dir.file(g_lastUserSave.fileName)));
}

TEST_F(SaveMenus, AClickOnTheEditedEntrySavesUnderItsTitle)
{
    saves({{"a.qsv", "Alpha"}, {"b.qsv", "Bravo"}});
    Menu_Change(350);
    frame();
    // The later b.qsv is listed first, so entry 1 is Bravo and entry 2 is Alpha in a.qsv.
    saveGame.current = 2;
    Menu_StartTextEdit(saveGame.items[2]);
    Menu_SavePromptAnswer(1);
    Menu_Change(350);
    snprintf(g_menuTypedText, sizeof(g_menuTypedText), "Clicked");
    // The click rebuilds the entries while the list is drawn.
    const MenuItem *entry = saveGame.items[2];
    // Layout positions are fixed point and the pointer takes pixels. The target is three pixels
    // inside the left edge and half way down the entry: a top of 40 pixels and a bottom of 48 give
    // y = 44.
    const int32_t x = saveGame.layout->x / 65536 + 3, y = (entry->top + entry->bottom) / 2 / 65536;
    tileSizes[CROSSHAIR] = {16, 16}; // the pointer is shown
    // The pointer first rests away from the entry, and a frame runs after each change so that the
    // menu sees every state separately: elsewhere, then on the entry with each button value.
    pointer(5, 5);
    frame();
    pointer(x, y, 1);
    frame();
    pointer(x, y, 3);
    frame();
    EXPECT_STREQ(g_lastUserSave.fileName, "a.qsv");
    EXPECT_STREQ(g_lastUserSave.name, "Clicked");
    EXPECT_EQ(std::string(readHeader(dir.file("a.qsv")).title), "Clicked");
    // Fetched through the menu again and not through the earlier entry pointer, because the
    // entries have been rebuilt since that was taken.
    EXPECT_STREQ(((MenuTextField *)saveGame.items[2]->object)->value, "Clicked");
    EXPECT_EQ(((MenuTextField *)saveGame.items[2]->object)->editBuffer, nullptr);
    // Tile sizes are shared by all tests; with a size of zero the pointer is not shown in the ones
    // that follow.
    tileSizes[CROSSHAIR] = {0, 0};
}

TEST_F(SaveMenus, DeletingKeepsTheSelectionInsideTheList)
{
    // Saves before, the selected entry, the selection after.
    const struct
    {
        // The selection keeps its index, so the next save moves up under it, unless the last row
        // was deleted: {3, 2, 1} steps back by one. In the save menu {1, 1, 0} steps back onto the
        // new save.
        int32_t saves, selected, after;
    } load[] = {{3, 2, 1}, {3, 0, 0}, {3, 1, 1}, {1, 0, 0}}, save[] = {{3, 3, 2}, {3, 1, 1}, {1, 1, 0}};
    for (const auto &c : load)
    {
        SCOPED_TRACE("load " + std::to_string(c.saves) + " " + std::to_string(c.selected));
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        // One call per file, since the number varies and saves() takes a fixed list. The temporary
        // string lasts until the call returns, so the name pointer inside the list stays valid for
        // as long as it is read.
        for (int32_t i = 0; i < c.saves; i++)
            saves({{(std::string(1, (char)('a' + i)) + ".qsv").c_str(), "Title"}});
        Menu_Change(300);
        loadGame.current = c.selected;
        // The prompt acts on the row selected in the menu beneath it, so the selection has to be
        // set before the prompt opens.
        Menu_Change(1100);
        Menu_SavePromptAnswer(1);
        EXPECT_EQ(Menu_SaveCount(), c.saves - 1);
        EXPECT_EQ(loadGame.current, c.after);
        // Deleting the only save leaves the inert placeholder, so the count stays at 1 while
        // Menu_SaveCount() drops to 0.
        EXPECT_EQ(loadGame.count, c.saves > 1 ? c.saves - 1 : 1);
        for (int32_t i = 0; i < c.saves; i++)
            unlink(dir.file(std::string(1, (char)('a' + i)) + ".qsv").c_str());
    }
    for (const auto &c : save)
    {
        SCOPED_TRACE("save " + std::to_string(c.saves) + " " + std::to_string(c.selected));
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        for (int32_t i = 0; i < c.saves; i++)
            saves({{(std::string(1, (char)('a' + i)) + ".qsv").c_str(), "Title"}});
        Menu_Change(350);
        saveGame.current = c.selected;
        // Read before the deletion, because the list changes with it. The 1 is subtracted for the
        // new save at entry 0, so every case in this table must select at least entry 1.
        const std::string gone = g_saveList.menu[c.selected - 1].fileName;
        Menu_Change(2100);
        Menu_SavePromptAnswer(1);
        EXPECT_FALSE(exists(dir.file(gone))) << "the save above the selected entry";
        EXPECT_EQ(saveGame.current, c.after);
        // One save fewer plus the new save at the top: three saves leave 2 + 1 = 3 entries.
        EXPECT_EQ(saveGame.count, c.saves);
        for (int32_t i = 0; i < c.saves; i++)
            unlink(dir.file(std::string(1, (char)('a' + i)) + ".qsv").c_str());
    }
    // No: nothing is deleted.
    saves({{"a.qsv", "Title"}});
    Menu_Change(300);
    Menu_Change(1100);
    Menu_SavePromptAnswer(0);
    EXPECT_TRUE(exists(dir.file("a.qsv")));
}

TEST_F(SaveMenus, LoadingTheLastUserSaveKeepsTheRememberedSaves)
{
    saves({{"a.qsv", "Alpha"}, {"b.qsv", "Bravo"}});
    const struct
    {
        // Row 1 is a.qsv, the same file and title as the last user save set up below. Row 0 is
        // b.qsv, and loading it empties g_lastUserSave. In both cases g_quickLoadEntry names the
        // save that was loaded.
        int32_t row;
        bool kept;
    } cases[] = {{1, true}, {0, false}};
    for (const auto &c : cases)
    {
        snprintf(g_lastUserSave.fileName, sizeof(g_lastUserSave.fileName), "a.qsv");
        snprintf(g_lastUserSave.name, sizeof(g_lastUserSave.name), "Alpha");
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        Menu_Change(300);
        loadGame.current = c.row;
        Menu_Change(1000);
        // A key is held down artificially, so that the zero after the load shows the state was
        // cleared.
        keyStatus[30] = 1;
        Menu_SavePromptAnswer(1);
        EXPECT_EQ(keyStatus[30], 0) << "the keys are cleared";
        EXPECT_STREQ(g_quickLoadEntry.fileName, c.kept ? "a.qsv" : "b.qsv");
        EXPECT_STREQ(g_lastUserSave.fileName, c.kept ? "a.qsv" : "");
        EXPECT_STREQ(g_lastUserSave.name, c.kept ? "Alpha" : "");
    }
}

TEST_F(SaveMenus, AFailedLoadOfTheLastGameForgetsItAndCarriesOnAsNo)
{
    snprintf(g_quickLoadEntry.fileName, sizeof(g_quickLoadEntry.fileName), "missing.qsv");
    snprintf(g_quickLoadEntry.name, sizeof(g_quickLoadEntry.name), "Missing");
    const int32_t sprite = ps().spriteIndex;
    const int16_t health = spriteArray[sprite].extra;
    // The sprite's extra holds the player's health. A positive value makes the player count as
    // living, which decides where the menu goes after the failed load; the old value is put back
    // at the end.
    spriteArray[sprite].extra = 50;
    Menu_Change(15000);
    Menu_SavePromptAnswer(1);
    EXPECT_STREQ(g_quickLoadEntry.fileName, "");
    EXPECT_STREQ(g_quickLoadEntry.name, "");
    EXPECT_EQ(ps().modeFlags & PLAYERMODE_MENU, 0) << "a living player goes back to the game";
    spriteArray[sprite].extra = health;
}

TEST_F(SaveMenus, ThePreviewReadsTheSelectedSave)
{
    saves({{"a.qsv", "Alpha", 0, 0, 1, 2, 1, 4, 3}, {"b.qsv", "Bravo", 1}});
    Menu_Change(300);
    // Row 1 is a.qsv, which has a picture, two players and level 4. It is read before the older
    // save so that the picture tile holds something the next step has to wipe.
    loadGame.current = 1;
    Menu_LoadSavePreview();
    ASSERT_TRUE(g_menuSavePreview.loaded);
    EXPECT_FALSE(g_menuSavePreview.obsolete);
    EXPECT_EQ(g_menuSavePreview.header.numPlayers, 2);
    EXPECT_EQ(g_menuSavePreview.header.level, 4);
    ASSERT_NE(tilePixels[SAVE_PREVIEW_TILE], nullptr);
    EXPECT_EQ(tilePixels[SAVE_PREVIEW_TILE][7], savePictureTexel(0, 7)) << "the picture";

    loadGame.current = 0;
    Menu_LoadSavePreview();
    EXPECT_TRUE(g_menuSavePreview.obsolete);
    EXPECT_EQ(tilePixels[SAVE_PREVIEW_TILE][7], 0) << "no picture: an empty one";

    // The new save and rows past the saves read nothing.
    Menu_Change(350);
    // A value neither save holds as its level. It survives a call on the new save, which shows
    // that nothing was read, and gives way to the 4 of a.qsv once entry 2 is selected.
    g_menuSavePreview.header.level = 9;
    saveGame.current = 0;
    Menu_LoadSavePreview();
    EXPECT_EQ(g_menuSavePreview.header.level, 9);
    saveGame.current = 2;
    Menu_LoadSavePreview();
    EXPECT_EQ(g_menuSavePreview.header.level, 4);
}

// ---- the user-map browser ----

struct Browser : SaveMenus
{
    // The browser is one global object shared by all tests, so any pointer a test puts into it
    // must be replaced before the test's own data goes away.
    MenuFileBrowser &b = userMapBrowser;

    void SetUp() override
    {
        SaveMenus::SetUp();
        // Replaces the flags set by the base fixture: the browser is tested from the menu with no
        // game running.
        ps().modeFlags = PLAYERMODE_MENU;
        // A parent has to exist before its subfolder, so maps comes before maps/more. The folder
        // named empty gives the case of a listing without files.
        ASSERT_EQ(mkdir(dir.file("maps").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("maps/more").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0700), 0);
        // The maps hold dummy text, as the browser tests need just their names. notes.txt is there
        // to be left out of the listing, which the expected names of /maps/ confirm.
        for (const char *f :
             {"top.map", "maps/alpha.map", "maps/beta.map", "maps/gamma.map", "maps/more/deep.map", "maps/notes.txt"})
            dir.write(f, std::string("map"));
    }

    // Choosing a map writes the menu's episode and level, and these settings would otherwise reach
    // the next test.
    void TearDown() override
    {
        g_settings.menuEpisode = g_settings.menuLevel = 0;
        SaveMenus::TearDown();
    }

    // Column 0 is the folders and any other value the files. The names are copied into strings, so
    // the result stays usable after the browser has read another folder and replaced its list.
    std::vector<std::string> names(int32_t column)
    {
        std::vector<std::string> out;
        for (FileListEntry *e = column ? b.fileList->files : b.fileList->directories; e; e = e->next)
            out.push_back(e->name);
        return out;
    }

    // An entry's type is its zero-based position in its column. Scrolling multiplies it by the
    // height of a row, so a gap or a repeated number would put the selection in the wrong place.
    void numbered(int32_t column)
    {
        int32_t i = 0;
        for (FileListEntry *e = column ? b.fileList->files : b.fileList->directories; e; e = e->next)
            EXPECT_EQ(e->type, i++) << e->name;
    }

    // Selects the named entry as a player would and confirms it. The function returns straight
    // after Menu_FileBrowserEnter(), since entering a folder rereads the list and the entry being
    // walked must not be used again. A missing name records a failure but lets the test go on.
    void enter(const char *name)
    {
        for (int32_t c = 0; c < 2; c++)
            for (FileListEntry *e = c ? b.fileList->files : b.fileList->directories; e; e = e->next)
                if (!strcmp(e->name, name))
                {
                    b.column = c;
                    b.current[c] = e;
                    Menu_FileBrowserEnter(&b);
                    return;
                }
        ADD_FAILURE() << "no entry " << name;
    }
};

TEST_F(Browser, AnEmptyDirectoryTextReadsTheTopFolder)
{
    g_bootMapName[0] = 0;
    Menu_Change(100);
    Menu_Change(101);
    EXPECT_STREQ(g_bootMapName, "/") << "\"./\" normalised";
    EXPECT_EQ(names(1), std::vector<std::string>({"top.map"}));
    EXPECT_EQ(names(0), std::vector<std::string>({"empty", "maps"}));
    EXPECT_EQ(b.column, 1) << "files: the file column";
    EXPECT_EQ(b.current[0], b.fileList->directories);
    EXPECT_EQ(b.current[1], b.fileList->files);
    numbered(0);
    numbered(1);
}

TEST_F(Browser, EnteringFoldersRereadsAndChoosingAMapOpensTheSkills)
{
    Menu_Change(100);
    Menu_Change(101);
    enter("maps");
    EXPECT_STREQ(g_bootMapName, "/maps/");
    // The way up is offered in a subfolder but not in the top folder, whose listing held just the
    // two real folders.
    EXPECT_EQ(names(0), std::vector<std::string>({"..", "more"}));
    EXPECT_EQ(names(1), std::vector<std::string>({"alpha.map", "beta.map", "gamma.map"}));
    EXPECT_EQ(b.column, 1);
    EXPECT_EQ(b.scroll[0], 0);
    EXPECT_EQ(b.scroll[1], 0);
    numbered(0);
    numbered(1);

    enter("..");
    EXPECT_STREQ(g_bootMapName, "/");
    enter("empty");
    EXPECT_STREQ(g_bootMapName, "/empty/");
    EXPECT_TRUE(names(1).empty());
    EXPECT_EQ(b.column, 0) << "no files: the folder column";
    enter("..");
    enter("maps");
    // Both are given values that differ from the expected ones, so that the slot found afterwards
    // must have been written by the choice of the map.
    g_settings.menuEpisode = 1;
    g_settings.menuLevel = 2;
    enter("beta.map");
    EXPECT_STREQ(g_bootMapName, "/maps/beta.map");
    EXPECT_EQ(g_settings.menuEpisode, 0);
    EXPECT_EQ(g_settings.menuLevel, 7) << "the user-map slot";
    EXPECT_EQ(g_currentMenu, 110) << "the skills open";
}

TEST_F(Browser, ANameThatDoesNotFitIsRefused)
{
    Menu_Change(100);
    Menu_Change(101);
    // name + directory: 255 characters fit the 256 bytes with their terminator, 256 do not.
    const struct
    {
        size_t directory;
        bool taken;
    } cases[] = {{245, true}, {246, false}, {254, false}};
    // The name adds ten characters: 245 + 10 = 255 and a terminator fill the 256 bytes exactly,
    // while 246 + 10 = 256 leaves no room for it. A refusal must leave both the path and the level
    // setting untouched.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.directory);
        std::string name = "alpha.map!"; // ten characters
        // The entry points into the string above and is not a copy, so shortening file.name
        // further down changes that string too.
        FileListEntry file = {name.data(), 0, 0, nullptr, nullptr};
        FileList files = {nullptr, &file, 0, 1};
        FileList *kept = b.fileList;
        b.fileList = &files;
        b.column = 1;
        b.current[1] = &file;
        // A slash and directory - 1 letters make a path of exactly the wanted length.
        const std::string before = "/" + std::string(c.directory - 1, 'd');
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", before.c_str());
        g_menuSlide = MenuSlide{};
        g_settings.menuLevel = 0;
        Menu_FileBrowserEnter(&b);
        EXPECT_EQ(strlen(g_bootMapName), c.taken ? c.directory + 10 : c.directory);
        EXPECT_EQ(g_settings.menuLevel, c.taken ? 7 : 0);
        if (!c.taken)
        {
            // A folder of nine characters and its '/': entering it would read the list this test owns.
            b.column = 0;
            // Cuts "alpha.map!" to the nine characters of "alpha.map". With the slash added for a
            // folder that is ten again, so the same limit applies as for the file.
            file.name[9] = 0;
            b.current[0] = &file;
            snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", before.c_str());
            Menu_FileBrowserEnter(&b);
            EXPECT_EQ(std::string(g_bootMapName), before) << "a folder that does not fit is not entered";
        }
        b.fileList = kept;
        // Both may still point at this round's entry, which is gone once the round ends.
        b.current[0] = b.current[1] = nullptr;
    }
}

TEST_F(Browser, KeysMoveInsideTheColumnAndScrollFollows)
{
    char name[64];
    // Together with alpha, beta and gamma this makes 33 files: m00.map is at position 3 and
    // m29.map, the last, at 32.
    for (int32_t i = 0; i < 30; i++)
    {
        snprintf(name, sizeof(name), "maps/m%02d.map", i);
        dir.write(name, std::string("map"));
    }
    // The text is set before the browser opens, because it decides which folder is read.
    snprintf(g_bootMapName, sizeof(g_bootMapName), "/maps/");
    Menu_Change(100);
    Menu_Change(101);
    ASSERT_EQ(b.column, 1);
    auto at = [&] { return std::string(b.current[1]->name); };
    // The key is released again after the move, so that the next press is the only key down. The 1
    // returned means the browser made use of the key.
    auto press = [&](uint8_t key)
    {
        keyStatus[key] = 1;
        EXPECT_EQ(Menu_FileBrowserMove(&b), 1);
        keyStatus[key] = 0;
    };
    press(K_END);
    EXPECT_EQ(at(), "m29.map");
    // A page is six rows: from 32 up to 26, which is m23.map, and below from 0 down to 6, which is
    // m03.map.
    press(K_PGUP);
    EXPECT_EQ(at(), "m23.map");
    press(K_HOME);
    EXPECT_EQ(at(), "alpha.map");
    press(K_PGDN);
    EXPECT_EQ(at(), "m03.map");
    inputCharQueuePut('B');
    EXPECT_EQ(Menu_FileBrowserMove(&b), 1);
    EXPECT_EQ(at(), "beta.map") << "a typed letter finds the first name with it";
    // No name begins with this letter, so the call reports 0 and the selection stays where it was.
    // The capital B above shows that case does not matter.
    inputCharQueuePut('z');
    EXPECT_EQ(Menu_FileBrowserMove(&b), 0);
    EXPECT_EQ(at(), "beta.map");

    // Scrolling: the current entry stays between the layout's top and its bottom.
    const MenuListLayout *layout = b.layouts[1];
    // The height of a row in fixed point, and below it the distance between rows with the spacing
    // added. The product needs 64 bits: a zoom of 32768 times a line height of 524288 is
    // 17179869184, and the shift brings it back to 262144, or four pixels.
    const int64_t h = ((int64_t)MiniTextStyle.zoom * MiniTextStyle.lineHeight) >> 16;
    const int64_t p = h + (((int64_t)MiniTextStyle.zoom * b.spacing[1]) >> 16);
    // A layout may give its bottom as a negative number; its magnitude is the position meant here.
    const int64_t bottom = layout->bottom < 0 ? -(int64_t)layout->bottom : layout->bottom;
    for (FileListEntry *e = b.fileList->files; e; e = e->next)
    {
        // Every entry is selected in turn from the top down, so the scroll position of one step is
        // the starting point of the next. Both edges are checked, since scrolling too far would
        // push the entry out at the top.
        b.current[1] = e;
        Menu_FileBrowserScroll(&b);
        const int64_t top = layout->y + p * e->type - b.scroll[1];
        EXPECT_GE(top, layout->y) << e->name;
        EXPECT_LE(top + h, bottom) << e->name;
    }
    // A position far down a long listing does not wrap around.
    FileListEntry far = *b.fileList->files;
    far.type = 100000;
    b.current[1] = &far;
    Menu_FileBrowserScroll(&b);
    // The unclamped value puts the entry's lower edge on the layout's bottom. With rows eight
    // pixels apart the product alone would be 524288 * 100000 = 52428800000, far beyond 32 bits,
    // so the result has to stop at INT32_MAX.
    EXPECT_EQ(b.scroll[1], (int32_t)std::min<int64_t>(INT32_MAX, layout->y + p * 100000 + h - bottom));
    // The local copy is about to go out of scope, so the selection returns to an entry of the
    // list.
    b.current[1] = b.fileList->files;
}

} // namespace

// ---- what the save screens show ----

namespace
{
// Counts drawn tiles of the large font. Blanks and line breaks draw nothing, so
// "Previous\nVersion" counts 8 + 7 = 15, "Empty" 5 and "New" 3.
size_t bigGlyphs(void)
{
    size_t n = 0;
    for (const hudtest::TileCall &c : calls())
        if (c.tile >= BIGALPHANUM - 11 && c.tile < BIGALPHANUM + 70)
            n++;
    return n;
}

bool drew(int32_t tile)
{
    return !callsOf(tile).empty();
}

// The game-font glyphs whose top stands at y (in pixels).
std::vector<hudtest::TileCall> lineAt(int32_t y)
{
    // The window is eight pixels high. The text lines checked below stand at least ten pixels
    // apart, for instance at 104 and 114, so one line's glyphs do not slip into another's.
    std::vector<hudtest::TileCall> out;
    for (const hudtest::TileCall &c : calls())
        if (c.tile >= GameTextStyle.fontTile && c.tile < GameTextStyle.fontTile + 95 && c.y / 65536 >= y &&
            c.y / 65536 < y + 8)
            out.push_back(c);
    return out;
}

TEST_F(SaveMenus, TheLoadPreviewDescribesTheSelectedSave)
{
    // The level table keeps this pointer, so the text is static. The entry is cleared after the
    // loop, because g_levels is shared with other tests.
    static char userMap[] = "User Map";
    g_levels[7].name = userMap;
    saves({{"a.qsv", "One player", 0, 0, 1, 1, 1, 2, 3},
           {"b.qsv", "Two players", 0, 0, 1, 2, 0, 0, 1},
           {"c.qsv", "No level name", 0, 0, 0, 1, 1, 5, 2},
           {"d.qsv", "A user map", 0, 0, 0, 1, 0, 7, 4, "/maps/mine.map"},
           {"e.qsv", "Older", 1, 0, 0, 1, 0, 0, 1}});
    const struct
    {
        // Rows run opposite to the files: row 4 is a.qsv and row 0 is e.qsv. For a.qsv, episode 1,
        // level 2 and skill 3 in the header become "Level 2-3 / Hard".
        int32_t row;
        const char *level; // the level line, null: none
        bool players, map, older;
    } cases[] = {
        {4, "Level 2-3 / Hard", false, false, false},
        {3, "Level 1-1 / Easy", true, false, false},
        {2, "unnamed / Medium", false, false, false},
        {1, "User Map / Brutal", false, true, false},
        {0, nullptr, false, false, true},
    };
    Menu_Change(300);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.row);
        loadGame.current = c.row;
        Menu_LoadSavePreview();
        // The recorded calls are dropped after the preview is read, so that what follows sees just
        // the tiles this panel draws.
        calls().clear();
        Menu_DrawPanel(300, nullptr, 0, 0);
        EXPECT_TRUE(drew(SAVE_PREVIEW_TILE));
        const std::vector<hudtest::TileCall> picture = callsOf(SAVE_PREVIEW_TILE);
        EXPECT_EQ(picture[0].x, F(101));
        EXPECT_EQ(picture[0].y, F(97));
        EXPECT_EQ(picture[0].zoom, 32768);
        EXPECT_EQ(picture[0].angle, 512);
        EXPECT_EQ(picture[0].shade, -32);
        EXPECT_EQ(picture[0].orientation, 78);
        EXPECT_EQ(callsOf(WINDOWBORDER1).size(), 2u);
        EXPECT_EQ(callsOf(WINDOWBORDER2).size(), 2u);
        const std::vector<hudtest::TileCall> level = lineAt(168);
        // Only glyphs can be compared, so the expected text goes through glyphsOf(): blanks draw
        // no tile and capitals read as small letters, and "Level 2-3 / Hard" becomes
        // "level2-3/hard".
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, level), c.level ? glyphsOf(c.level) : "");
        if (c.row == 2)
        {
            // Restricting the comparison to one palette shows that just the placeholder is set
            // apart; the skill after it is drawn in another palette.
            EXPECT_EQ(drawnText(GameTextStyle.fontTile, level, 10), "unnamed") << "in palette 10";
        }
        const std::vector<hudtest::TileCall> players = lineAt(156);
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, players), c.players ? "players:2" : "");
        if (c.players)
        {
            EXPECT_LT(players.back().x, F(160)) << "the blanks move the line left of the centre";
        }
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, lineAt(180)), c.map ? "/maps/mine.map" : "");
        if (c.older)
        {
            EXPECT_EQ(bigGlyphs(), 15u) << "\"Previous\\nVersion\"";
            char saved[64], ours[64];
            // The version mark of e.qsv makes its byte version differ from the program's by one,
            // which is why the two lines show different numbers.
            snprintf(saved, sizeof(saved), "Saved: 1.7.%d.0 32-bit", G_SaveByteVersion() + 1);
            snprintf(ours, sizeof(ours), "Our: 1.7.%d.0 32-bit", G_SaveByteVersion());
            EXPECT_EQ(drawnText(GameTextStyle.fontTile, lineAt(104)), glyphsOf(saved));
            EXPECT_EQ(drawnText(GameTextStyle.fontTile, lineAt(114)), glyphsOf(ours));
            EXPECT_EQ(lineAt(104)[0].x, F(31));
            EXPECT_EQ(lineAt(114)[0].x, F(47));
        }
    }
    g_levels[7].name = nullptr;

    // Past the saves: "Empty" in the picture's place.
    loadGame.current = 5;
    calls().clear();
    Menu_DrawPanel(300, nullptr, 0, 0);
    EXPECT_FALSE(drew(SAVE_PREVIEW_TILE));
    EXPECT_EQ(bigGlyphs(), 5u);
}

TEST_F(SaveMenus, SaveHeadersOutOfRangeShowUnnamedOrNothing)
{
    saves({{"a.qsv", "Far", 0, 0, 0, 1, 200, 200, 0}, {"b.qsv", "Skill", 0, 0, 0, 1, 0, 0, 250}});
    Menu_Change(300);
    // Row 0 is b.qsv, whose level is valid and whose skill 250 has no name, so the text ends after
    // the slash. Row 1 is a.qsv: episode and level 200 lie outside the level table and must not be
    // used to index it. Skill 0 has no name either.
    for (int32_t row = 0; row < 2; row++)
    {
        loadGame.current = row;
        Menu_LoadSavePreview();
        calls().clear();
        Menu_DrawPanel(300, nullptr, 0, 0);
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, lineAt(168)), row ? "unnamed/" : "level1-1/") << row;
    }
}

TEST_F(SaveMenus, TheSavePreviewShowsTheRunningGameWhileTyping)
{
    saves({{"a.qsv", "With picture", 0, 0, 1}, {"b.qsv", "Older", 1}});
    // The running game's picture needs a size to be drawn in this test; the size is set back to
    // zero at the end.
    tileSizes[SAVE_SCREENSHOT_TILE] = {200, 320};
    g_numPlayers = 1;
    Menu_Change(350);
    // b.qsv is row 0 (entry 1), a.qsv row 1 (entry 2).
    const struct
    {
        int32_t entry;
        bool typing;
        int32_t tile;   // the picture, -1 none
        size_t big;     // glyphs in the picture's place
        bool levelLine; // the running game's lines
    } cases[] = {
        {0, false, -1, 3, true},                  // "New"
        {2, false, SAVE_PREVIEW_TILE, 0, true},   // the save's picture, the running game described
        {1, false, SAVE_PREVIEW_TILE, 15, false}, // an older save: the block and nothing else
        {2, true, SAVE_SCREENSHOT_TILE, 0, true}, // typing: the running game's picture
        {0, true, SAVE_SCREENSHOT_TILE, 0, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.entry) + (c.typing ? " typing" : ""));
        saveGame.current = c.entry;
        Menu_LoadSavePreview();
        MenuTextField &f = *(MenuTextField *)saveGame.items[c.entry]->object;
        // Typing is imitated by setting the edit buffer alone, which is what the panel goes by. It
        // is cleared right after the drawing so that the next round does not start in the middle
        // of an edit.
        f.editBuffer = c.typing ? g_menuTypedText : nullptr;
        calls().clear();
        Menu_DrawPanel(350, saveGame.items[c.entry], 0, 0);
        f.editBuffer = nullptr;
        EXPECT_EQ(drew(SAVE_PREVIEW_TILE), c.tile == SAVE_PREVIEW_TILE);
        EXPECT_EQ(drew(SAVE_SCREENSHOT_TILE), c.tile == SAVE_SCREENSHOT_TILE);
        EXPECT_EQ(bigGlyphs(), c.big);
        // The line comes from the current settings, episode 0, level 1 and skill 2, even when the
        // picture above it belongs to the selected save.
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, lineAt(168)), c.levelLine ? glyphsOf("Level 1-2 / Medium") : "");
        EXPECT_TRUE(lineAt(156).empty()) << "one player: no player line";
    }
    tileSizes[SAVE_SCREENSHOT_TILE] = {0, 0};
}

TEST_F(SaveMenus, SavePromptsNameTheirSave)
{
    saves({{"a.qsv", "Alpha"}, {"b.qsv", "Bravo", 1}});
    // These read "Level 2-1 / Hard". The load prompt for b.qsv shows them because an older save
    // cannot be loaded and a new game is offered in its place.
    g_settings.episode = 1;
    g_settings.level = 0;
    g_settings.skill = 3;
    snprintf(g_quickLoadEntry.name, sizeof(g_quickLoadEntry.name), "Quick one");
    const struct
    {
        int32_t parent, row, prompt;
        const char *text;
    } cases[] = {
        {300, 1, 1000, "Load game:\n\"Alpha\"\n(Y/N)"},
        {300, 0, 1000, "Start new game:\nLevel 2-1 / Hard\n(Y/N)"},
        {300, 1, 1100, "Delete saved game:\n\"Alpha\"?\n(Y/N)"},
        {350, 2, 2100, "Delete saved game:\n\"Alpha\"?\n(Y/N)"},
        {350, 1, 2100, "Delete saved game:\n\"Bravo\"?\n(Y/N)"},
        {50, 0, 15000, "Load last game:\n\"Quick one\"\n(Y/N)"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        reset();
        ps().modeFlags = PLAYERMODE_MENU | PLAYERMODE_GAME;
        Menu_Change(c.parent);
        (c.parent == 300 ? loadGame : saveGame).current = c.row;
        // Set directly and not through Menu_Change(), so that only the drawing of the prompt is
        // exercised.
        g_currentMenu = c.prompt;
        calls().clear();
        Menu_DrawPanel(c.prompt, nullptr, 0, 0);
        EXPECT_EQ(drawnText(GameTextStyle.fontTile, calls()), glyphsOf(c.text));
    }

    // A title of 31 characters whose byte 31 is 127 shows its 31 characters.
    Menu_Change(300);
    loadGame.current = 1;
    // Fills the title completely, so none of its 32 bytes is a terminator. The prompt has to stop
    // after 31 characters, or it would show the mark and whatever lies behind it.
    memset(g_saveList.menu[1].name, 'x', 31);
    g_saveList.menu[1].name[31] = (char)127;
    g_currentMenu = 1000;
    calls().clear();
    Menu_DrawPanel(1000, nullptr, 0, 0);
    EXPECT_EQ(drawnText(GameTextStyle.fontTile, calls()), "loadgame:\"" + std::string(31, 'x') + "\"(y/n)");
    // Copied as 32 bytes because a string copy would look for a terminator that is not there. The
    // mark travels along and puts the last-game prompt to the same test.
    memcpy(g_quickLoadEntry.name, g_saveList.menu[1].name, 32);
    g_currentMenu = 15000;
    calls().clear();
    Menu_DrawPanel(15000, nullptr, 0, 0);
    EXPECT_EQ(drawnText(GameTextStyle.fontTile, calls()), "loadlastgame:\"" + std::string(31, 'x') + "\"(y/n)");
}
} // namespace
