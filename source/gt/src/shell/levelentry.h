// Level entry: preparing the level the settings name for its first tic, and the clocks it resets.
#pragma once

#include <cstdint>

// Loads and prepares the level; 0 when ready, 1 when it is not defined or cannot be loaded.
int32_t Game_EnterLevel(int32_t mode);
// Zeroes the game's clocks and enables the tics; the move counter is kept when asked.
void Game_ResetClocks(int32_t keepMoveCount);
// Fog: mode 0 restores the shade tables fog replaced, 2 is the grey fog; any other mode only is stored.
void Game_SetFogMode(int32_t mode);
extern int32_t g_fogMode;
