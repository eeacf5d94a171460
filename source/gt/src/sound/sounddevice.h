// The game's sound devices: effects and music start-up and shut-down, the per-frame and per-tick upkeep.
#pragma once

#include <cstdint>

// The sound layer's error code; 2 after stopping all voices failed.
extern int32_t g_soundError;
// The CD-audio track playing in GT, -1 for none.
extern int32_t g_cdMusicTrack;
// The level record whose music plays (the 448 level slots, then the special ones); -1 none.
extern int32_t g_musicSlot;

// Maps the game's named sounds to their numbers for the running game.
void S_MakeDynamicSoundRemap(void);
// Starts the effects device with the configured voices, channels and mixing rate.
void S_InitSoundDevice(void);
// Stops the music and shuts the effects device down; a failing device ends the program.
void S_SoundShutdown(void);
void S_MusicStartup(void);
void S_StopMusicDevice(void);
// Drains the ring of finished voices (the engine clock's tick handler).
void S_Cleanup(void);
// Once per frame: the positional voices follow their sprites.
void S_UpdatePositionalVoices(void);
