// The game's own tokens of the .def files: group files, cache size, autoload, music, sounds and cutscenes.
#pragma once

#include "scriptfile.h"

#include <cstdint>

// The global game flags of the definitions (flag 4 keeps palette colour 255 as the data sets it).
extern int32_t g_globalGameFlags;

// Parses the file, then every definitions module of the command line, with the pass flag; 0.
int32_t Game_LoadDefFile(const char *path, int32_t prePass);
// Parses one file; a file that does not open is skipped.
void Game_IncludeDefFile(const char *path, int32_t prePass);
// The token loop; 0 at the end of the file.
int32_t Game_ParseDefTokens(ScriptFile *script, int32_t prePass);
// The command line's definitions file (g_defFileName, at most 255 characters).
void Game_SetDefFile(const char *path);
void Game_FreeDefFile(void);
