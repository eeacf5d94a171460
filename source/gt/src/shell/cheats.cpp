// Cheat codes: the running game's table and the typing that enters them.
#include "cheats.h"

int32_t g_consoleCheatRequest = -1;

// The cheat codes come with their own issue; until then the table is empty and nothing can be typed.
void Cheat_SetupTable(void) {}

void Cheat_HandleTyping(void)
{
    g_consoleCheatRequest = -1;
}
