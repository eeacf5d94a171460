// The command line: files by extension, long options, then single-letter switches.
#pragma once

#include <cstdint>

void Game_ParseCommandLine(int32_t argc, char const *const *argv);
// The "-d" argument: a demo, optionally ":frames per tic,repeat count" for a profiling run.
void Game_ParsePlayDemoOption(const char *text);
// The two help texts, shown in a message box.
void Game_PrintUsage(void);
void Game_PrintDebugHelp(void);
extern const char g_usageText[];
extern const char g_debugHelpText[];
