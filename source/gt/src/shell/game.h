// The game shell's process ending and the hooks it hands the engine at start-up.
#pragma once

#include <cstdint>

// Every orderly end of the program: prints the message, shows it unless empty or a single blank, exits with 0.
[[noreturn]] void Game_Exit(const char *message);
// The allocation-failure callback: "Out of memory in %s:%d (%s)\n" through Game_Exit.
[[noreturn]] void Game_OnOutOfMemory(int32_t line, const char *file, const char *function);

// The version text of this program.
extern const char g_versionText[];
