// The program's start-up: app_main with its steps in their fixed order, and the callbacks it hands to the
// console, the control library, the engine timer and the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

// The game's entry: brings the system up and enters the main loop, which never returns; returns 4 only when a
// quit request arrives while the game data is being chosen.
int app_main(int argc, char **argv);

// The whole ticks of totalclock: the console's and the control library's clock.
int32_t Game_ClockCallback(void);
// Registered with atexit as the very first step; does nothing.
void Game_AtExit(void);
// "Built <date> <time>, GCC <major>.<minor>.<patch>, <bits>-bit \n".
void Game_PrintCompileInfo(void);
// The engine-start and palette failure: message box, game memory freed, a line on standard error, exit code 6.
[[noreturn]] void Game_StartupFailure(void);
// The parallax-sky records of the default sky and of the four sky tiles.
void Game_SetDefaultSkies(int32_t cloudy, int32_t moon, int32_t orbit, int32_t la);

// The map the command line names: "/" + the argument, ".map" appended when its last part has no ".", the
// path normalised, at most 255 characters (longer ones are refused). 0, or -1 when it does not fit.
int32_t Game_MakeBootMapName(const char *argument, char *out, size_t size);
// Step 25: sets g_bootMapName from the argument when the file exists, with the console lines.
void Game_SetBootMap(const char *argument);
// The player name: colour codes kept, cut from the end until at most 10 visible characters remain, at most
// 31 characters stored.
void Game_TrimPlayerName(const char *text, char *out, size_t size);
// The menu game type of a multiplayer start clamped into the table (negative: 0, above the table: the last).
int32_t Game_ClampGameType(int32_t type);
// Sets the configured video mode, falling back through the mode list windowed and then in 8 bits; ends the
// program when no mode can be set. A mode that works becomes the configured one.
void Game_SetVideoModeWithFallback(void);

// Set when the mini font has its lower-case letters.
extern int32_t g_miniFontHasLowerCase;
