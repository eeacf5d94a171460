// The game's sound devices: effects and music start-up and shut-down, the per-frame and per-tick upkeep.
#pragma once

#include "cache1d.h"

#include <cstdint>

// The sound layer's error code; 2 after stopping all voices failed.
extern int32_t g_soundError;
// The CD-audio track playing in GT, -1 for none.
extern int32_t g_cdMusicTrack;
// The level record whose music plays (the 448 level slots, then the special ones); -1 none.
extern int32_t g_musicSlot;
// The digital music voice, -1 for none.
extern int32_t g_musicVoice;

// Maps each sound number a label holds to that label's default number.
void S_MakeDynamicSoundRemap(void);
// Starts the effects device with the configured voices, channels and mixing rate, frees every voice slot and
// loads the defined sounds; without a device the game plays on silent.
void S_InitSoundDevice(void);
// Stops the music and shuts the effects device down; a failing device ends the program. 0.
int32_t S_SoundShutdown(void);
// The "restartsound" command: shut-down, then start-up, which frees every slot and resets every counter.
void S_RegisterConsoleCommands(void);
// Opens a sound or music file of the game data.
GroupHandle S_OpenSoundFile(const char *name, int32_t mode, int32_t flags);
void S_ApplyMusicVolume(int32_t volume);
void S_MusicStartup(void);
void S_StopMusicDevice(void);
// 2 when the music must be started again (stopping every voice may have stopped it); the music layer clears it.
extern int32_t g_musicRestart;
// Drains the ring of finished voices (the engine clock's tick handler).
void S_Cleanup(void);
// Once per frame: the positional voices follow their sprites.
void S_UpdatePositionalVoices(void);
