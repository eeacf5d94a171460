// The in-game function keys.
#pragma once

// Once per frame: the function keys of the running game.
void Game_HandleFunctionKeys(void);
