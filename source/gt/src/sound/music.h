// The game's music: the song of a level or special slot, GT's CD tracks and user maps' songs, MIDI or digital,
// one source at a time, and the replacement files found for every sound and music name.
#pragma once

#include "cache1d.h"

#include <cstdint>

// The menu's music slot (episode index 7, level 0).
constexpr int32_t MUSIC_SLOT_MENU = 448;
// Bytes of every name buffer the replacement probes write into: a group file's name and a 256-byte music name
// with "music/", '/', '_' and an extension fit.
constexpr int32_t MUSIC_PROBE_NAME_SIZE = 1024;

// The last requested CD track (2..10); -1 before the first one in GT.
extern int32_t g_cdMusicTrack;
// The level record whose music is current (episode x 64 + level); -1 none.
extern int32_t g_musicSlot;
// The digital music voice, -1 for none, and whether it is the current music.
extern int32_t g_musicVoice;
extern uint8_t g_musicVoiceActive;
extern uint8_t g_musicPaused;

// Loads and starts a music file: MIDI songs ("MThd") through the music driver, anything else as one looping
// digital voice. 0; 2 cannot open, 3 under 4 bytes, 4 short read, 5 the player refused it. A failure leaves
// the previous music playing.
int32_t S_PlayMusic(const char *name, int32_t loop);
// The music of a slot: 0 when it plays (or would, with music off) and the slot is current; 1 in GT, for a slot
// without music, outside 0..511, or when the song cannot start.
int32_t S_StartLevelMusic(int32_t slot);
int32_t S_StartSpecialMusic(int32_t slot);
// The same; on failure the music stops and a valid slot still becomes current.
int32_t S_LevelMusicOrSilence(int32_t slot);
int32_t S_SpecialMusicOrSilence(int32_t slot);
// The current level's music in a running game (no demo playback), else the menu's.
void S_ResumeContextMusic(void);
// 1 when music plays from the file the slot names already (the same name as the current slot's).
int32_t S_IsMusicFilePlaying(int32_t slot);
// Stops both sources and frees the music file.
void S_HaltMusic(void);
void S_StopMusicDevice(void);
// Track 2..9 ("track%.2d.ogg"), 10 only when asked for, -1 the next one. The play's result, or 0 with music off.
int32_t S_PlayCdTrack(int32_t track);
// S_PlayCdTrack in GT only.
void S_MaybePlayCdTrack(int32_t track);
// Once per frame in GT: a CD track that ended moves on to the next.
void S_AdvanceCdTrackIfDone(void);
void S_SetMusicPaused(int32_t flag);
// 0..255, for the digital voice and the music driver.
void S_ApplyMusicVolume(int32_t volume);
// Position of the digital music voice (its format's unit); nothing, or 0, for MIDI.
void S_SeekMusic(uint32_t position);
uint32_t S_TellMusic(void);
// Starts the music driver with mus_device, its volume and (thornvel) the FM timbre bank file.
void S_MusicStartup(void);
// A user map's music: name.flac, name.ogg or name.mid beside the map file, else "dethtoll.mid", stored as the
// slot's music file name; buffer holds 256 bytes.
void S_MusicForMapFile(char *buffer, const char *mapFile, int32_t slot);
// Opens a sound (flag 0) or music (flag 1) file, a replacement first when snd_tryformats allows.
GroupHandle S_OpenSoundFile(const char *name, int32_t mode, int32_t flags);
// The replacement probes over a buffer of MUSIC_PROBE_NAME_SIZE bytes; -1 when none opens.
GroupHandle S_ProbeAlternateName(char *buffer, int32_t mode, int32_t flags);
GroupHandle S_ProbeFlacOgg(char *buffer, int32_t position, int32_t mode);
// Puts the music and taunt routines into the shell's function-key table.
void S_InstallFunctionKeyHooks(void);
