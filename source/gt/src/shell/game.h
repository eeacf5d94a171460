// The game shell's process ending and the hooks it hands the engine at start-up.
#pragma once

#include <cstdint>

// Every orderly end of the program: prints the message and shows it unless it is empty or a single blank. A normal
// end passes one of those two and exits with 0; any other message reports a failure and exits with 1.
[[noreturn]] void Game_Exit(const char *message);
// The allocation-failure callback: "Out of memory in %s:%d (%s)\n" through Game_Exit.
[[noreturn]] void Game_OnOutOfMemory(int32_t line, const char *file, const char *function);

// The version text of this program.
extern const char g_versionText[];
