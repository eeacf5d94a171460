// Savegames as the shell sees them: the save list and saving the running game.
#pragma once

#include <cstdint>

// Rescans the save list (deleting surplus automatic saves when that is enabled).
void G_RefreshSaveList(void);
// Saves the game into the entry unless this is a network game; 0 on success.
int32_t G_SaveUnlessMultiplayer(int32_t entry, int32_t flag);
// The display name of a save entry.
const char *G_SaveEntryName(int32_t entry);

// A save-list entry: its file and its 32-byte name, whose last byte 127 marks a name filled in automatically.
// An entry without a file name is no entry.
constexpr int32_t SAVE_NAME_SIZE = 32;
struct SaveEntry
{
    char fileName[256];
    char name[SAVE_NAME_SIZE];
};
// The save the player made last and the one quick load loads.
extern SaveEntry g_lastUserSave, g_quickLoadEntry;
// Set by menus and the console: 1 quick save, 2 quick load; 0 otherwise.
extern int32_t g_quickSaveRequest;

// The byte version of the running save format: 337 with a game script of version 14 or higher, else 336.
uint16_t G_SaveByteVersion(void);

// Rebuilds what the snapshot tables do not hold after a load: after a savegame (true), or after a demo load or a
// restore from the snapshot (false).
void G_RestoreAfterLoad(bool afterSavegame);
// Rebuilds the frame-interpolation list from the effectors and the sector animations.
void Interp_RebuildAfterLoad(void);
