// Savegames as the shell sees them: the save list and saving the running game.
#pragma once

#include <cstdint>

// Rescans the save list (deleting surplus automatic saves when that is enabled).
void G_RefreshSaveList(void);
// Saves the game into the entry unless this is a network game; 0 on success.
int32_t G_SaveUnlessMultiplayer(int32_t entry, int32_t flag);
// The display name of a save entry.
const char *G_SaveEntryName(int32_t entry);

// The byte version of the running save format: 337 with a game script of version 14 or higher, else 336.
uint16_t G_SaveByteVersion(void);
