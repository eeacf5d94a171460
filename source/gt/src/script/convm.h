// The script VM: its state, the run of compiled code for one actor, the per-actor run with its move step, and the
// dump of compiled words around an address.
#pragma once

#include "maprecords.h"

struct ActorData;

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

// ---- running ---------------------------------------------------------------------------------------------------

// Runs commands from the instruction pointer: one command at depth 0 (a block counts as one), to the end of the
// block or code at depth 1. Returns at a return keyword, when the depth is back to 0, or once flags & 7 is set.
void ConVM_Run(int32_t depth);
// One tic of the actor: its action frame, its script, then the move step its script chose (or its deletion).
void ConVM_RunActor(int32_t sprite, int32_t player, int32_t distance);
// Advances the action animation of the sprite.
void ConVM_StepActionFrame(int32_t sprite, ActorData *actor);

// Levels of ConVM_Run inside each other (blocks, branches and state calls) before the actor is stopped.
constexpr int32_t CONVM_MAX_DEPTH = 1024;
// Commands one actor may run in one tic before it is stopped.
constexpr int32_t CONVM_COMMAND_BUDGET = 1 << 15;

// ---- the services of the other subsystems ----------------------------------------------------------------------

struct PlayerState;
// What the script commands and conditions ask of the player, sector, weapon, screen and sound logic; filled with
// those subsystems' own routines, a test may put recorders in.
struct ConVMServices
{
    int32_t (*playSpriteSound)(int32_t sound, int32_t sprite);
    void (*stopSpriteSound)(int32_t sound, int32_t sprite);
    int32_t (*isPlayingOnSprite)(int32_t sprite, int32_t sound);
    int32_t (*spriteHasSound)(int32_t sprite);
    void (*showQuote)(int32_t quote, PlayerState *ps);
    void (*showMenuForPlayer)(int32_t player);
    void (*shoot)(int32_t sprite, int32_t tile);
    int32_t (*targetDistance)(int32_t sprite, int32_t *hitSprite);
    int32_t (*frontDistance)(int32_t sprite);
    void (*addAmmo)(PlayerState *ps, int32_t weapon, int32_t amount);
    void (*addWeapon)(PlayerState *ps, int32_t weapon);
    void (*tossWeapon)(int32_t player);
    void (*respawnPlayer)(int32_t player);
    void (*updateViewPalette)(PlayerState *ps);
    void (*leaveCameraView)(PlayerState *ps);
    void (*operateSector)(int32_t sector, int32_t sprite);
    int32_t (*isOperableTag)(int32_t lotag);
    void (*operateActivators)(int32_t lotag, int32_t player);
    void (*triggerRespawns)(int32_t tag);
};
extern ConVMServices g_conServices;
// The routines of the subsystems, as g_conServices starts.
extern const ConVMServices g_conDefaultServices;
