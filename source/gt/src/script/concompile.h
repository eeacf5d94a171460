// Compiling the game's CON program at start-up, and the game tables its compile-time commands fill.
#pragma once

#include <cstdint>

// ---- compile entry ---------------------------------------------------------------------------------------------

// Compiles the main file, its includes and the queued modules; returns only on success, otherwise the program
// ends through Game_Exit with the failure's message.
void Con_CompileScripts(const char *mainFile);
// The same, returning 0 on success, -1 when the main file cannot be opened and -2 after compile errors, with
// the message to end the program with in Con_FailureMessage.
int32_t Con_CompileProgram(const char *mainFile);
const char *Con_FailureMessage(void);
// Compiles one file at the current point of the compilation; errors are counted.
void Con_IncludeFile(const char *fileName);
// Queues a CON module of the command line; the queue is compiled after the main file and emptied.
void Con_AddModule(const char *fileName);

// CRC-32 of the main text and then of every include, in the order read; kept for the savegame code.
extern uint32_t g_scriptTextCrc;
// Sum of the last line numbers of every compiled file.
extern int32_t g_totalLines;
// Compatibility suffix of the final message (default 14); the level names turn 10 into 9.
extern int32_t g_scriptVersion;
// 0 silent; above 0 keyword traces; above 1 also label, constant and comment traces.
extern int32_t g_scriptDebug;
// Stands in for the group-file system's load-from-group-only setting (the mode the main file is opened with).
extern int32_t g_loadFromGroupOnly;

// ---- game tables the compile-time commands fill ----------------------------------------------------------------

// Fills the empty quote slots 0 to 127, the key names in quote 13 and the obituaries; after every compilation.
void Con_SetDefaultQuotes(void);
// Replaces the music file name of a level in a volume slot (0 to 7) with a 256-byte copy (255 characters kept);
// a slot or level out of range changes nothing.
void Con_SetMusicFileName(int32_t slot, int32_t level, const char *name);
// Stores the gamestartup values (count of them read: 30, 31 or 34) by position; settings that the script
// did not reach keep their values.
void Con_ApplyGameStartup(const int32_t *values, int32_t count);

// The gamestartup settings, with their defaults; a script's gamestartup command sets them.
extern int32_t g_startupSharedSetting; // 1: a field of the shared game settings
extern int32_t g_impactDamage;         // 2
extern int32_t g_maxPlayerHealth;      // 3: also player 0's maximum and current-maximum health
extern int32_t g_startArmorAmount;     // 4: read by the player respawn
extern int32_t g_actorRespawnTime;     // 5
extern int32_t g_markerRespawnTime;    // 6
extern int32_t g_playerRunSpeed;       // 7: read by the level entry and the player respawn
extern int32_t g_gravity;              // 8
extern int32_t g_blastRadiusRocket;    // 9 to 15
extern int32_t g_blastRadiusPipeBomb;
extern int32_t g_blastRadiusShrinker;
extern int32_t g_blastRadiusTripBomb;
extern int32_t g_blastRadiusMortar;
extern int32_t g_blastRadiusBounceMine;
extern int32_t g_blastRadiusSeeNine;
// Player 0's maximum ammunition per weapon, until the player records take it over.
extern int16_t g_startupMaxAmmo[17];
// The five late values.
extern int32_t g_camerasDestructible;
extern int32_t g_freezeBounces;
extern int32_t g_freezerHurtsOwner;
extern int32_t g_spriteQueueSize; // 0 to 1024
extern int32_t g_tripbombLaserMode;
