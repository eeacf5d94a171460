// The in-game function keys.
#include "funckeys.h"

// The function keys come with the menus and savegames they open; until then no key has a function here.
void Game_HandleFunctionKeys(void) {}
