// The game shell's exit path: the orderly end of the program, the full shutdown, the quit request, the return
// to the menu and the window title.
#pragma once

#include <cstdint>

// Every orderly end of the program: closes demos, prints the message, runs the full shutdown when the game's
// video mode is set, and shows the message unless it is empty or a single blank. A normal end (an empty
// message, a single blank or the quick-exit keys) exits with 0; any other message reports a failure and exits
// with 1, and so does every end after a fatal signal.
[[noreturn]] void Game_Exit(const char *message);
// The allocation-failure callback: "Out of memory in %s:%d (%s)\n" through Game_Exit.
[[noreturn]] void Game_OnOutOfMemory(int32_t line, const char *file, const char *function);
// Saves the configuration, shuts the devices and the engine down and frees what the game holds.
void Game_Shutdown(void);
void Game_FreeMemory(void);
// The quit of the menu and the console: ends a single-player game at once; in a network game the first request
// arms a one-second deadline and a request after it asks the network layer to disconnect.
void Game_RequestQuit(void);
// Closes demo recording, then requests the quit.
void Game_StopDemoAndQuit(void);
// The shell's part of a fatal signal: the orderly quit, which then ends with 1. A second signal inside it ends
// the process at once with 1.
void Game_OnFatalSignal(void);
// Leaves the running game for the main menu.
void Game_EndToMenu(void);
void Game_ResendPlayerInfo(void);
// "%s - Thornvel" with the game data's name, else "Thornvel".
void Game_UpdateWindowTitle(void);

// Set by the quick-exit keys.
extern int32_t g_quickExit;
extern int32_t g_quitState;    // 0 none, 1 asked once
extern int32_t g_quitDeadline; // whole ticks of totalclock
// Set once the settings script has run: from then on the save list may be rescanned (and surplus autosaves
// deleted) at shutdown.
extern int32_t g_saveSettingsKnown;
// Set once the label tables were moved out of the compiler's scratch storage into allocations of their own.
extern int32_t g_labelTablesOwned;

// The version text of this program.
extern const char g_versionText[];
