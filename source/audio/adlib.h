// The FM MIDI driver: MIDI events become register writes of the emulated OPL3 chip, which it renders into the
// mixer's music area while running the sequencer's ticks.
#pragma once

#include "drivers.h"
#include "timbres.h"

#include <cstdint>

// Console settings the driver reads: the chip's stereo extension (pan per voice), and the additive timbres'
// modulator level taken from the velocity instead of the carrier level.
extern int32_t mus_al_stereo;
extern int32_t mus_al_additivemode;

constexpr int32_t ADLIB_VOICES = 18;
constexpr int32_t ADLIB_PERCUSSION_CHANNEL = 9;
constexpr int32_t ADLIB_FIRST_PORT = 0x388;
constexpr int32_t ADLIB_SECOND_PORT = 0x38A;

// Puts the driver's entries into its row of the driver table (the row keeps its name).
void AdLib_InstallDriver(void);

// ---- the driver row --------------------------------------------------------
// Resets voices, channels and chip registers and fills the event table. Always 0.
int32_t AdLib_MidiInit(MidiFuncs *funcs);
// Resets the chip at the mixer's rate, then attaches the renderer to the mixer. Always 0.
int32_t AdLib_MidiStart(PcmServiceRoutine renderer);
// Detaches the music renderer.
void AdLib_MidiHalt(void);
void AdLib_MidiShutdown(void);
// MIDI ticks per second = tempo x division / 60, at most the mix rate.
void AdLib_SetTempo(int32_t tempo, int32_t division);
int32_t AdLib_GetError(void);
const char *AdLib_ErrorString(int32_t code);

// The mixer's music renderer: one division of the chip's output, the sequencer ticked on the way. Audio thread.
void AdLib_RenderMusic(void);

// ---- MIDI events (audio thread, or with the mixer lock held) -------------
void AdLib_NoteOn(int32_t channel, int32_t key, int32_t velocity);
void AdLib_NoteOff(int32_t channel, int32_t key, int32_t velocity);
void AdLib_ControlChange(int32_t channel, int32_t controller, int32_t value);
void AdLib_ProgramChange(int32_t channel, int32_t program);
void AdLib_PitchBend(int32_t channel, int32_t low, int32_t high);

// ---- game thread -----------------------------------------------------------
// OPL3 mode, with the stereo extension when the flag is set. Takes the mixer lock.
void AdLib_SetStereoMode(int32_t flag);
// Copies FM_TIMBRE_BANK_BYTES bytes of 13-byte records over the bank.
void AdLib_LoadTimbreBank(const uint8_t *bank);

// Every voice free, every channel at its defaults; no key-off writes.
void AdLib_ResetVoices(void);
void AdLib_ResetChip(void);
// Silences the 9 voices of the port's bank.
void AdLib_ResetBank(int32_t port);
