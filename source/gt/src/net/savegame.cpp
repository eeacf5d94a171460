// Savegames as the shell sees them: the save list and saving the running game.
#include "savegame.h"

#include "concompile.h"
#include "changecount.h"
#include "gamestate.h"
#include "interp.h"
#include "levelentry.h"
#include "maprecords.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectoreffects.h"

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

void Interp_RebuildAfterLoad(void)
{
    InterpolationList &l = InterpList;
    l.count = 0;
    for (int32_t i = spriteLists.statusHead[3], steps = 0; i >= 0 && steps < MAX_SPRITES;
         i = spriteLists.statusNext[i], steps++)
    {
        const Sprite &s = spriteArray[i];
        if (s.sectnum < 0 || s.sectnum >= sectorCount)
            continue;
        Sector &sec = sectorArray[s.sectnum];
        switch (s.lotag)
        {
        case 32:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.ceilingz);
            break;
        case 17:
        case 25:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.floorz);
            Interp_Add(&sec.ceilingz);
            break;
        case 31:
            sectorChanged(s.sectnum);
            Interp_Add(&sec.floorz);
            break;
        case 0:
        case 5:
        case 6:
        case 11:
        case 14:
        case 15:
        case 16:
        case 26:
        case 30:
            Interp_SetSectorWalls(s.sectnum, 1);
            break;
        default:
            break;
        }
    }
    for (int32_t k = l.count - 1; k >= 0; k--)
        l.oldValues[k] = *l.values[k];
    for (int32_t k = g_sectorAnims.count - 1; k >= 0; k--)
        if (int32_t *value = Sector_ValueAtOffset(g_sectorAnims.valueOffset[k]))
            Interp_Add(value);
}

void G_RestoreAfterLoad(bool afterSavegame)
{
    (void)afterSavegame;
    g_viewPlayer = g_myPlayer;
    if (PlayerState *ps = g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS ? g_playerState[g_myPlayer] : nullptr)
        Player_UpdateViewPalette(ps);
    g_restorePalette = -1;
    Interp_RebuildAfterLoad();
    Game_ResetClocks(1);
}
