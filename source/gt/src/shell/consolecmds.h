// The game's console commands and cvars.
#pragma once

#include "osd.h"

// Registers the game's commands and cvars with the console; once, at start-up.
void Game_RegisterConsoleCommands(void);
// quit and exit: close the console and ask for the end of the program.
int GameCmd_Quit(const OsdArgs *args);
