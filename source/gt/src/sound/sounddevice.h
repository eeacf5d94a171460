// The game's sound devices: effects and music start-up and shut-down, the per-frame and per-tick upkeep.
#pragma once

#include "cache1d.h"
#include "music.h"

#include <cstdint>

// The sound layer's error code; 2 after stopping all voices failed.
extern int32_t g_soundError;

// Maps each sound number a label holds to that label's default number.
void S_MakeDynamicSoundRemap(void);
// Starts the effects device with the configured voices, channels and mixing rate, frees every voice slot and
// loads the defined sounds; without a device the game plays on silent.
void S_InitSoundDevice(void);
// Stops the music and shuts the effects device down; a failing device ends the program. 0.
int32_t S_SoundShutdown(void);
// The "restartsound" command: shut-down, then start-up, which frees every slot and resets every counter.
void S_RegisterConsoleCommands(void);
// 2 when the music must be started again (stopping every voice may have stopped it); the music layer clears it.
extern int32_t g_musicRestart;
// Drains the ring of finished voices (the engine clock's tick handler).
void S_Cleanup(void);
// Once per frame: the positional voices follow their sprites.
void S_UpdatePositionalVoices(void);
