// The menus as the shell opens them: by player and by menu id.
#pragma once

#include <cstdint>

// The menu shown now (-1 none).
extern int32_t g_currentMenu;
// The totalclock ticks of the menus' last mouse activity.
extern int32_t g_menuMouseTime;

void Menu_SetupAtStartup(void);
// Opens the menu for the player (sets its menu mode bit); hiding clears it.
void Menu_ShowForPlayer(int32_t player);
void Menu_HideForPlayer(int32_t player);
// Switches to the menu screen; -1 goes back, -2 closes the menu.
void Menu_Change(int32_t id);
// One menu frame for the viewed player: input, transitions and drawing; the frame overlays call it.
void Menu_RunFrame(void);
