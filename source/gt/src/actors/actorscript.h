// The compiled game script as the actor code reads it: the script's words, the actor headers and the start-up
// settings. The CON compiler fills these.
#pragma once

#include <cstdint>

// The compiled script: its words and their count. Code addresses are word indices; 0 is none.
extern int32_t *g_script;
extern int32_t g_scriptSize;

// Start-up settings of the script's gamestartup values.
extern int32_t g_gravity;       // sprite gravity, 176 unless the script sets it
extern int32_t g_startupValue2; // the second value: the health of fallers and of some breakable props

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
