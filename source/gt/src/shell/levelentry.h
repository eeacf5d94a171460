// Level entry: preparing the level the settings name for its first tic, and the small level helpers.
#pragma once

#include <cstdint>

// Loads and prepares the level; 0 when ready, 1 when it is not defined or cannot be loaded.
int32_t Game_EnterLevel(int32_t mode);
// episode * 64 + level of the first level of volumes 0 to 6 whose map file is the name (any case); 448 when none.
int32_t Game_FindLevelByMapName(const char *file);
// Zeroes the game's clocks and enables the tics; the move counter is kept when asked.
void Game_ResetClocks(int32_t keepMoveCount);
// Empties the input state of the tics: the local input, the FIFO and every slot's current input.
void Game_ClearLevelState(void);
// Fog: mode 0 restores the shade tables fog replaced, 2 is the grey fog; any other mode only is stored.
void Game_SetFogMode(int32_t mode);
extern int32_t g_fogMode;
// Every connected player ends the level; the requested next level, else the next one (0 after 63), is entered.
void Game_AdvanceLevel(void);
// Chooses the sky record the level's parallaxed ceilings name; 0, the default sky, when none.
void Game_SelectLevelSky(void);
extern int32_t g_levelSkyIndex;
// The GT grid tiles: four copies of the grid tile, each with ten dots of the dot tile.
void Game_ComposeGridTiles(void);

// Set by the game logic when the last GT level leads to the closing level.
extern int32_t g_gtFinalLevel;
// The window title of the running level.
extern char g_windowTitle[256];
// The user map's name kept for savegames.
extern char g_savedBootMapName[256];
// The bitmap of switch tags the set-up scan fills; made at entry.
extern uint8_t *g_switchTagBits;
