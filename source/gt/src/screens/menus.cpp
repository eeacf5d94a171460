// The menus as the shell opens them: by player and by menu id.
#include "menus.h"

#include "gamestate.h"
#include "playerstate.h"

#include <climits>

int32_t g_currentMenu = -1;
int32_t g_menuMouseTime = INT32_MIN / 2;

void Menu_SetupAtStartup(void)
{
    g_currentMenu = -1;
}

void Menu_ShowForPlayer(int32_t player)
{
    if (player >= 0 && player < MAX_PLAYERS && g_playerState[player])
        g_playerState[player]->modeFlags |= PLAYERMODE_MENU;
}

void Menu_HideForPlayer(int32_t player)
{
    if (player >= 0 && player < MAX_PLAYERS && g_playerState[player])
        g_playerState[player]->modeFlags &= (uint8_t)~PLAYERMODE_MENU;
}

// The menu screens come with the menu system; until then only the choice is kept and nothing is drawn.
void Menu_Change(int32_t id)
{
    g_currentMenu = id == -2 ? -1 : id;
}

// The menu screens come with the menu system; until then a frame draws nothing.
void Menu_RunFrame(void) {}
