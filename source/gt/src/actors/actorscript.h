// The compiled game script as the actor code reads it: the script's words, the actor headers and the start-up
// settings, as the CON compiler left them.
#pragma once

#include <cstdint>

// The script's words (g_script, g_scriptSize) and its gamestartup settings (g_gravity, g_impactDamage).
#include "concompile.h"
#include "conscript.h"

// The four words that open an actor's code.
struct ConActorHeader
{
    int32_t strength;
    int32_t action; // word index of the first action, 0 none
    int32_t move;   // word index of the first move, 0 none
    int32_t moveFlags;
};

// Fills the header when the tile has actor code inside the script; 0 with the header untouched otherwise.
int Con_GetActorHeader(int32_t tile, ConActorHeader *header);
