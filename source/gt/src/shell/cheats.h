// Cheat codes: the running game's table and the typing that enters them.
#pragma once

#include <cstdint>

// A cheat the console asked for, carried out by the frame loop; -1 none.
extern int32_t g_consoleCheatRequest;

// Fills the cheat table for the running game.
void Cheat_SetupTable(void);
// Once per frame: the cheat being typed, and the console's request.
void Cheat_HandleTyping(void);
