// The FM driver's voices, channels and chip, shared by the driver's own file and its tests.
#pragma once

#include "adlib.h"
#include "opl3.h"

#include <array>
#include <cstdint>

// Bit 13 of a voice's frequency word becomes the key-on bit 5 of register 0xB0.
constexpr int32_t ADLIB_KEY_ON = 0x2000;

struct FmVoice
{
    FmVoice *next, *prev; // the free list or its channel's list
    int32_t number;
    int32_t key, velocity;
    int32_t channel;   // -1 when free
    int32_t frequency; // F-number | block x 1024, without the key-on bit
    int32_t timbre;    // -1: none loaded
    int32_t portFlag;  // 0: the second port (voices 0-8), 1: the first
    int32_t status;    // ADLIB_KEY_ON while the key is down
};

struct FmVoiceList
{
    FmVoice *head, *tail;
};

struct FmMidiChannel
{
    FmVoiceList voices;
    int32_t program;
    int32_t pitchBend;
    int32_t keyOffset; // semitones
    int32_t keyDetune; // 0-31, 1/32 semitone each
    int32_t volume;    // 0-127
    int32_t effectiveVolume;
    int32_t pan;
    int32_t detune; // controller 94
    int32_t rpn;
    int32_t bendRange;     // cents
    int32_t bendSemitones; // of the range
    int32_t bendCents;
};

// The driver; reset: voices and channels by AdLib_ResetVoices, the chip at every song start.
struct AdLibState
{
    FmVoice voices[ADLIB_VOICES] = {};
    FmVoiceList freeVoices = {};
    FmMidiChannel channels[16] = {};
    // The loaded timbre's level (63 - total level) and key-scale bits, by port flag and operator.
    uint8_t levels[2][18] = {};
    uint8_t keyScale[2][18] = {};
    int32_t ports[2] = {ADLIB_FIRST_PORT, ADLIB_FIRST_PORT};
    int32_t ticksPerSecond = -1;
    int32_t tickAccumulator = 0;
    // The stereo extension as last set: read on the audio thread, changed under the mixer lock.
    int32_t stereo = 1;
    int32_t chipReady = 0; // the chip has been reset once
    std::array<FmTimbre, FM_TIMBRE_COUNT> timbres = fmBuiltInBank;
    uint8_t noteSemitone[96] = {};
    uint8_t noteOctave[96] = {};
};
extern AdLibState adlib;
// The one chip of the program.
extern FmChip adlibChip;

// F-numbers by detune step (1/32 semitone) and semitone from C.
extern const uint16_t adlibFNumbers[32][12];
