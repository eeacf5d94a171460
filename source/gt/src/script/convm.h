// The script VM's state as far as the compiler needs it, and the dump of compiled words around an address.
#pragma once

#include "maprecords.h"

#include <cstdint>

// The running actor's VM state; the actor run fills it before each run and clears the records after.
struct ConVMState
{
    int32_t sprite;         // index of the running sprite, -1 when none runs
    int32_t player;         // the player the actor refers to
    int32_t playerDistance; // the caller's distance from the actor to that player
    int32_t flags;          // run flags: 2 delete after the run, 4 stop for this tic, 8 delete after the move step
    Sprite *spriteRecord;   // the running sprite's map record, null when none runs
    int32_t *scriptWords;   // the sprite's script counters
    void *playerRecord;     // that player's PlayerState, null when none
    void *actorRecord;      // the sprite's ActorData
};
extern ConVMState g_vm;
// The instruction pointer: a word index into the script, 0 when no actor runs.
extern int32_t g_insPtr;
// Source line and keyword id of the command being executed.
extern int32_t g_errorLineNum;
extern int32_t g_tw;

// Prints the words from address - count / 2 to address + count / 2 (clipped to the script), opcodes with their
// line and keyword; nothing without a script, or without a running sprite and a player record.
void ConVM_PrintScriptContext(int32_t address, int32_t count);
