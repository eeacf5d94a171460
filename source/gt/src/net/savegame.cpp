// Savegames as the shell sees them: the save list and saving the running game.
#include "savegame.h"

#include "concompile.h"

SaveEntry g_lastUserSave = {}, g_quickLoadEntry = {};
int32_t g_quickSaveRequest = 0;

// The savegame layer writes the snapshot; until it exists the list is empty and no save succeeds.
void G_RefreshSaveList(void) {}

int32_t G_SaveUnlessMultiplayer(int32_t entry, int32_t flag)
{
    (void)entry;
    (void)flag;
    return -1;
}

const char *G_SaveEntryName(int32_t entry)
{
    (void)entry;
    return "";
}

uint16_t G_SaveByteVersion(void)
{
    return g_scriptVersion >= 14 ? 337 : 336;
}
