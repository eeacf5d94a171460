// The selected game data set as the engine sees it: its game-kind bits and its default definitions file.
#pragma once

#include <cstdint>

// GameFlags bits of the data set.
enum : int32_t
{
    GAMEFLAG_BRAX = 0x01,
    GAMEFLAG_TEZ = 0x02,
    GAMEFLAG_CINDRA = 0x06, // set with GAMEFLAG_TEZ
    GAMEFLAG_ADDON = 0x11,
    GAMEFLAG_GT = 0x40,
    GAMEFLAG_GTHT = 0xC0, // the sequel, set with GAMEFLAG_GT
};

// The game-kind bit word of the selected data set.
extern int32_t GameFlags;

// The name of the chosen main group file; "" while none is chosen.
extern char g_mainGroupName[256];
const char *Grp_MainGroupName(void);

// The default .def file of the current game (a constant string).
const char *Grp_BuiltinDefName(void);
