// thornvel-gl's music driver: MIDI songs through SDL_mixer's music player, from memory or, with an external
// music command (QUILLON_MUSIC_CMD), from a file in a private directory of this run.
#pragma once

#include <cstdint>

// 0, or -1 with the reason printed or stored.
int32_t MUSIC_Startup(void);
// Plays the song (copied: the caller's data may go at once); repeats forever only for a loop flag of 1.
// Halts the current song first. 0, or -1.
int32_t MUSIC_PlaySong(const uint8_t *song, int32_t size, int32_t loop);
// Halts and frees the current song. -1 while SDL_mixer's audio is closed.
int32_t MUSIC_HaltSong(void);
void MUSIC_ResumeSong(void);
// Pauses the music while it plays.
void MUSIC_PauseSong(void);
// 0..255 (clamped); SDL_mixer's music volume is half of it.
void MUSIC_ApplyVolume(int32_t volume);
// Clears the music command, halts the song and removes this run's song file. 0.
int32_t MUSIC_Close(void);
// -1: the last error text; -2: ""; 0: "OK; no error."; 1: "MIDI error."; else "Unknown error.".
const char *MUSIC_DescribeError(int32_t code);
