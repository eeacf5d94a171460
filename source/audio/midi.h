// The MIDI sequencer with the EMIDI extensions, and the music calls of the game's music layer.
#pragma once

#include "drivers.h"
#include "osd.h"

#include <cstdint>

// The EMIDI instrument set whose tracks play; -1 lets the selected driver choose.
extern int32_t mus_emidicard;

// The EMIDI device of the FM driver's instrument set.
constexpr int32_t MIDI_EMIDI_FM_DEVICE = 4;
constexpr int32_t MIDI_EMIDI_ALL_DEVICES = 127;

enum
{
    MusicErrorLast = -2, // -1 and -2 both ask for the last error's text
    MusicErrorText = -1,
    MusicOk = 0,
    MusicMidiError = 1,
};

// Results of MIDI_PlaySong.
enum
{
    MidiOk = 0,
    MidiNoDriver = 1,
    MidiNotMidi = 2,
    MidiBadFormat = 3,
    MidiNoTracks = 4,
    MidiBadTrack = 5,
    MidiDriverFailed = 7,
};

// ---- music calls -----------------------------------------------------------

// Starts the MIDI driver of the table row, or (for -2 and on failure) the FM driver. 0, or -1.
int32_t MUSIC_Startup(int32_t driver);
// Plays a song held whole in memory; the data must stay valid until the song is stopped. 0, or -2.
int32_t MUSIC_PlaySong(const uint8_t *song, int32_t size, int32_t loop);
int32_t MUSIC_HaltSong(void);
int32_t MUSIC_Close(void);
void MUSIC_PauseSong(void);
void MUSIC_ResumeSong(void);
int32_t MUSIC_GetVolume(void);
// 0..255.
void MUSIC_ApplyVolume(int32_t volume);
const char *MUSIC_DescribeError(int32_t code);

// ---- the sequencer (game thread unless said otherwise) --------------------

// 1 without a started driver, 2 when the data is no MIDI file, else the result of MIDI_StartSong.
int32_t MIDI_PlaySong(const uint8_t *song, int32_t size, int32_t loop);
// Parses, scans and starts the song: 0, 3 (format above 1), 4 (no tracks), 5 (a bad track chunk: the
// previous song plays on) or 7 (the driver did not start).
int32_t MIDI_StartSong(const uint8_t *song, int32_t size, int32_t loop);
// Starts the loaded song again from its beginning (its tracks chosen again for the EMIDI device).
void MIDI_RestartSong(void);
void MIDI_StopSong(void);
void MIDI_EndSong(void);
void MIDI_PauseSong(void);
void MIDI_ContinueSong(void);
// 0, or 1 without a driver.
int32_t MIDI_SetVolume(int32_t volume);
// The volume, or 1 without a driver.
int32_t MIDI_GetVolume(void);
// Sends volume x master volume / 255 (audio thread, or with the mixer lock held).
void MIDI_SendChannelVolume(int32_t channel, int32_t volume);
void MIDI_SendAllChannelVolumes(void);
int32_t MIDI_AllNotesOff(void);
int32_t MIDI_Reset(void);
// The driver's tempo and the song's time per tick (audio thread, or with the mixer lock held).
void MIDI_SetTempo(int32_t beatsPerMinute);
// Rewinds every track to its start.
void MIDI_ResetTracks(void);
// One MIDI tick of the song (the driver's thread).
void MIDI_ServiceRoutine(void);
// MIDI_ServiceRoutine while the song runs: the tick routine of drivers that keep their own clock.
void MIDI_TimerCallback(void);
void MIDI_AdvanceTick(void);
// 1 while the song advances.
int32_t MIDI_IsRunning(void);
// Change handler of mus_emidicard and mus_al_stereo.
int MIDI_CvarChanged(const OsdArgs *args);
