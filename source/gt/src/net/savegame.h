// Savegames: the file header, saving and loading the running game, the save list with its pictures, the
// numbering and pruning of automatic saves, and the rebuild after a load.
#pragma once

#include "cache1d.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A save-list entry: its file and its 32-byte name, whose last byte 127 marks a name filled in automatically;
// then what the scan of the save list found. An entry without a file name is no entry.
constexpr int32_t SAVE_NAME_SIZE = 32;
struct SaveEntry
{
    char fileName[256];
    char name[SAVE_NAME_SIZE];
    uint8_t obsolete;  // another byte version, user version or script
    uint8_t unusable;  // unreadable, of another format, or without a title
    uint8_t automatic; // bit 7 of the header's pointer-size byte
    uint8_t onDisk;    // a regular file of the save directory (only these are ever deleted)
};
// The save the player made last and the one quick load loads.
extern SaveEntry g_lastUserSave, g_quickLoadEntry;
// Set by menus and the console: 1 quick save, 2 quick load; 0 otherwise.
extern int32_t g_quickSaveRequest;

// The header of savegames and demos.
#pragma pack(push, 1)
struct SaveHeader
{
    char magic[11];
    uint8_t majorVersion;
    uint8_t minorVersion;
    uint8_t pointerSize; // bit 7: an automatic save
    uint16_t byteVersion;
    uint32_t userVersion;
    uint32_t scriptCrc;
    uint8_t plainMax;
    uint8_t recordDiffs;
    uint8_t diffCompress;
    uint8_t inputFlags;
    int32_t ticCount;
    int32_t snapshotSize;
    char title[32];
    uint8_t numPlayers;
    uint8_t episode;
    uint8_t level;
    uint8_t skill;
    char mapName[256];
};
#pragma pack(pop)
static_assert(sizeof(SaveHeader) == 328);
static_assert(offsetof(SaveHeader, byteVersion) == 14 && offsetof(SaveHeader, scriptCrc) == 20);
static_assert(offsetof(SaveHeader, plainMax) == 24 && offsetof(SaveHeader, ticCount) == 28);
static_assert(offsetof(SaveHeader, snapshotSize) == 32 && offsetof(SaveHeader, title) == 36);
static_assert(offsetof(SaveHeader, numPlayers) == 68 && offsetof(SaveHeader, mapName) == 72);
constexpr int32_t SAVE_HEADER_SIZE = 328;
// The table-data offset follows the header; a picture, when there is one, follows the offset.
constexpr int32_t SAVE_PICTURE_OFFSET = 332;
// The menus' screenshot of the view and the preview tile of the save shown in the menu.
constexpr int32_t SAVE_SCREENSHOT_TILE = 30719;
constexpr int32_t SAVE_PREVIEW_TILE = 30717;
constexpr int32_t SAVE_PICTURE_COLUMNS = 200, SAVE_PICTURE_ROWS = 320;
// The longest path of a save file.
constexpr size_t SAVE_PATH_MAX = 254;

// The save list: every "*.qsv" file in name order, and the usable ones for the menus, newest name first.
struct SaveList
{
    SaveEntry *entries;
    uint16_t count;
    SaveEntry *menu;
    uint16_t menuCount;
    uint16_t nextAutoNumber;
};
extern SaveList g_saveList;

// The byte version of the running save format: 337 with a game script of version 14 or higher, else 336.
uint16_t G_SaveByteVersion(void);

// ---- files ----
// 0 current, 1 obsolete (same format, other edition or script), -1 short header, -2 foreign magic, -3 other
// format version, -4 other pointer size. spot >= 0 a savegame number, < 0 minus a demo number.
int32_t sv_checkheader(GroupHandle handle, int32_t spot, SaveHeader *header);
// Writes the header and a savegame (spot >= 0) or a demo's start (spot < 0); 0, or 1 when the snapshot did not
// end where expected.
int32_t sv_saveandmakesnapshot(FILE *file, const char *title, int32_t spot, int32_t diffs, int32_t diffCompress,
                               int32_t inputFlags, int32_t automatic);
// Reads the tables after the header; 0, the header check's code (demos), 5 a table failed, 6 the snapshot size did
// not match, 7 the table offset is missing, 8 it is out of place, 9 the demo's player count differs.
int32_t sv_loadsnapshot(GroupHandle handle, int32_t spot, SaveHeader *header);

// ---- saving and loading ----
// 0, or -1 on failure (nothing of a named save is replaced then).
int32_t G_SavePlayer(SaveEntry *entry, uint8_t automatic);
// The menus' save: entry indexes the menu list; any other value makes a new automatic save. 0 on success.
int32_t G_SaveUnlessMultiplayer(int32_t entry, int32_t flag);
int32_t G_SaveEntryUnlessMultiplayer(SaveEntry *entry, uint8_t automatic);
// 0 loaded, 1 refused (a quote tells why; the running game is untouched), -1 the file cannot be opened.
int32_t G_RestoreSavedGame(const SaveEntry *entry);
// The result of G_RestoreSavedGame, or 127 in a network game.
int32_t G_LoadUnlessMultiplayer(const SaveEntry *entry);
// Reads a header and its picture into the preview tile; 0, 1 (unreadable) or -1 (cannot open).
int32_t G_LoadSaveHeaderNew(const char *fileName, SaveHeader *header);
// The display name of a menu-list entry.
const char *G_SaveEntryName(int32_t entry);

// ---- the save list ----
void G_CollectSaveList(void);
// G_CollectSaveList, then the pruning of automatic saves when "cl_autosavedeletion" is on.
void G_RefreshSaveList(void);
int32_t G_NumObsoleteSaves(void);
void G_PurgeObsoleteSaves(void);
void G_PruneAutoSaves(void);
void G_RemoveSaveFile(const SaveEntry *entry);

// ---- after a load ----
// Rebuilds what the snapshot tables do not hold after a load: after a savegame (true), or after a demo load or a
// restore from the snapshot (false).
void G_RestoreAfterLoad(bool afterSavegame);
// Rebuilds the frame-interpolation list from the effectors and the sector animations.
void Interp_RebuildAfterLoad(void);
// Puts the four game clocks back to the values recorded when saving began.
void G_RestoreClocksAfterSave(void);

// Fills the function keys' save and load entries and registers "purgesaves"; at start-up.
void G_InstallSaveHooks(void);
