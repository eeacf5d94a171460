// The FM instrument record and the program's own bank of 256: 128 melodic programs, then one per percussion key.
#pragma once

#include <array>
#include <cstdint>

// One two-operator instrument, also the 13-byte record of the bank file "b3ftimbr.tmb".
struct FmTimbre
{
    uint8_t modulatorCharacter, carrierCharacter;           // register 0x20
    uint8_t modulatorLevel, carrierLevel;                   // 0x40: key-scale level bits 6-7, total level 0-5
    uint8_t modulatorAttackDecay, carrierAttackDecay;       // 0x60
    uint8_t modulatorSustainRelease, carrierSustainRelease; // 0x80
    uint8_t modulatorWaveform, carrierWaveform;             // 0xE0
    uint8_t feedbackConnection;                             // 0xC0 bits 0-3; bit 0 is the additive connection
    int8_t transpose;                                       // semitones; for a percussion key, the note it plays
    int8_t velocityOffset;                                  // added to the note's velocity
};
static_assert(sizeof(FmTimbre) == 13, "the bank file holds 13-byte records");

constexpr int32_t FM_TIMBRE_COUNT = 256;
constexpr int32_t FM_TIMBRE_BANK_BYTES = FM_TIMBRE_COUNT * 13;
// Percussion key k (MIDI channel index 9) plays entry FM_PERCUSSION_TIMBRES + k.
constexpr int32_t FM_PERCUSSION_TIMBRES = 128;

namespace fmbank
{

// Registers 0x20 to 0xC0 of one instrument, in record order (bytes 0-10).
typedef uint8_t Voicing[11];

// The sixteen families of eight melodic programs: piano, chromatic percussion, organ, guitar, bass, strings,
// ensemble, brass, reed, pipe, synth lead, synth pad, synth effects, ethnic, percussive, sound effects.
constexpr Voicing families[16] = {
    {0x21, 0x21, 0x8F, 0x06, 0xF2, 0xF2, 0x45, 0x76, 0x00, 0x00, 0x08},
    {0x07, 0x12, 0x4F, 0x00, 0xF2, 0xF2, 0x60, 0x72, 0x00, 0x00, 0x08},
    {0x21, 0x21, 0x1A, 0x00, 0xF1, 0xF1, 0x06, 0x06, 0x00, 0x00, 0x07},
    {0x01, 0x01, 0x1C, 0x00, 0xF3, 0xF2, 0x36, 0x56, 0x00, 0x00, 0x0A},
    {0x01, 0x01, 0x18, 0x00, 0xE4, 0xF2, 0x34, 0x86, 0x00, 0x00, 0x0C},
    {0x31, 0x21, 0x1B, 0x00, 0x73, 0x72, 0x15, 0x16, 0x00, 0x00, 0x0E},
    {0x71, 0x61, 0x1E, 0x00, 0x62, 0x64, 0x14, 0x15, 0x00, 0x00, 0x0C},
    {0x21, 0x21, 0x16, 0x00, 0x82, 0x72, 0x13, 0x14, 0x00, 0x00, 0x0E},
    {0x31, 0x22, 0x1D, 0x00, 0x85, 0x72, 0x24, 0x25, 0x01, 0x00, 0x0A},
    {0xE1, 0xE1, 0x25, 0x00, 0x71, 0x72, 0x15, 0x16, 0x00, 0x00, 0x0E},
    {0x22, 0x21, 0x10, 0x00, 0xF1, 0xF1, 0x04, 0x05, 0x02, 0x01, 0x0C},
    {0x61, 0x61, 0x19, 0x00, 0x43, 0x43, 0x13, 0x14, 0x00, 0x00, 0x0B},
    {0x63, 0x71, 0x0F, 0x00, 0x32, 0x43, 0x22, 0x23, 0x03, 0x00, 0x0E},
    {0x03, 0x01, 0x24, 0x00, 0xF5, 0xF4, 0x33, 0x54, 0x00, 0x00, 0x06},
    {0x02, 0x01, 0x0C, 0x00, 0xF8, 0xF6, 0x68, 0x77, 0x00, 0x00, 0x04},
    {0x0F, 0x01, 0x08, 0x00, 0xF4, 0xF3, 0x56, 0x47, 0x07, 0x00, 0x0E},
};

// The eight members of a family differ in the modulator's multiple, its level (so that no two are alike)
// and the feedback; the first member is the family's voicing itself.
constexpr int8_t multipleStep[8] = {0, 1, 0, 2, 1, 3, 0, 2};
constexpr int8_t levelStep[8] = {0, 4, 8, -4, 2, 6, 10, -2};
constexpr int8_t feedbackStep[8] = {0, 0, 1, 1, 2, 0, 1, 2};

enum DrumKind : uint8_t
{
    Kick,
    Snare,
    Tom,
    ClosedHat,
    OpenHat,
    Cymbal,
    Clap,
    Bell,
    Shaker,
    HandDrum,
    Whistle,
    Click,
};

constexpr Voicing drumKinds[12] = {
    {0x10, 0x11, 0x44, 0x00, 0xF8, 0xF3, 0x77, 0x06, 0x02, 0x00, 0x08},
    {0x0E, 0x00, 0x00, 0x00, 0xF8, 0xF6, 0x3A, 0x48, 0x00, 0x00, 0x0E},
    {0x02, 0x11, 0x07, 0x00, 0xF8, 0xF5, 0x57, 0x66, 0x00, 0x00, 0x04},
    {0x0F, 0x01, 0x00, 0x00, 0xF9, 0xF9, 0x3F, 0x2A, 0x00, 0x00, 0x0E},
    {0x0F, 0x01, 0x00, 0x00, 0xF6, 0xF5, 0x35, 0x25, 0x00, 0x00, 0x0E},
    {0x0E, 0x02, 0x03, 0x00, 0xF6, 0xF4, 0x25, 0x35, 0x00, 0x00, 0x0E},
    {0x0B, 0x01, 0x02, 0x00, 0xF8, 0xF7, 0x4A, 0x48, 0x00, 0x00, 0x0E},
    {0x05, 0x01, 0x10, 0x00, 0xF8, 0xF5, 0x55, 0x65, 0x00, 0x00, 0x06},
    {0x0F, 0x0F, 0x00, 0x00, 0xFA, 0xF9, 0x3C, 0x3B, 0x00, 0x00, 0x0E},
    {0x01, 0x11, 0x0A, 0x00, 0xF8, 0xF6, 0x57, 0x67, 0x00, 0x00, 0x06},
    {0x01, 0x01, 0x20, 0x00, 0x74, 0x82, 0x05, 0x06, 0x00, 0x00, 0x02},
    {0x04, 0x01, 0x08, 0x00, 0xFA, 0xF8, 0x6A, 0x7A, 0x00, 0x00, 0x0C},
};

struct DrumKey
{
    DrumKind kind;
    uint8_t note;
};

constexpr int32_t FIRST_DRUM_KEY = 35;
// Keys 35 (acoustic bass drum) to 81 (open triangle); the keys below and above sound a low and a high click.
constexpr DrumKey drumKeys[47] = {
    {Kick, 35},      {Kick, 36},     {Bell, 72},      {Snare, 60},  {Clap, 62},     {Snare, 64},    {Tom, 41},
    {ClosedHat, 84}, {Tom, 43},      {ClosedHat, 82}, {Tom, 45},    {OpenHat, 84},  {Tom, 47},      {Tom, 48},
    {Cymbal, 79},    {Tom, 50},      {Cymbal, 84},    {Cymbal, 77}, {Bell, 86},     {Shaker, 88},   {Cymbal, 81},
    {Bell, 69},      {Cymbal, 80},   {Shaker, 60},    {Cymbal, 86}, {HandDrum, 72}, {HandDrum, 67}, {HandDrum, 65},
    {HandDrum, 64},  {HandDrum, 60}, {Tom, 60},       {Tom, 55},    {Bell, 79},     {Bell, 74},     {Shaker, 90},
    {Shaker, 92},    {Whistle, 84},  {Whistle, 81},   {Shaker, 70}, {Shaker, 68},   {Bell, 91},     {Bell, 84},
    {Bell, 76},      {HandDrum, 76}, {HandDrum, 71},  {Bell, 95},   {Bell, 94},
};
constexpr uint8_t lowClickNote = 48;
constexpr uint8_t highClickNote = 84;

constexpr FmTimbre timbre(const Voicing &v, int8_t transpose)
{
    return FmTimbre{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], transpose, 0};
}

constexpr std::array<FmTimbre, FM_TIMBRE_COUNT> build(void)
{
    std::array<FmTimbre, FM_TIMBRE_COUNT> bank{};
    for (int32_t p = 0; p < 128; p++)
    {
        FmTimbre t = timbre(families[p / 8], 0);
        const int32_t j = p % 8;
        t.modulatorCharacter =
            (uint8_t)((t.modulatorCharacter & 0xF0) | ((t.modulatorCharacter + multipleStep[j]) & 0x0F));
        t.modulatorLevel = (uint8_t)((t.modulatorLevel & 0xC0) | (((t.modulatorLevel & 0x3F) + levelStep[j]) & 0x3F));
        const int32_t feedback = ((t.feedbackConnection >> 1) + feedbackStep[j]) & 7;
        t.feedbackConnection = (uint8_t)((t.feedbackConnection & 0xF1) | (feedback << 1));
        bank[p] = t;
    }
    for (int32_t key = 0; key < 128; key++)
    {
        const int32_t d = key - FIRST_DRUM_KEY;
        if (d >= 0 && d < 47)
            bank[FM_PERCUSSION_TIMBRES + key] = timbre(drumKinds[drumKeys[d].kind], (int8_t)drumKeys[d].note);
        else
            bank[FM_PERCUSSION_TIMBRES + key] =
                timbre(drumKinds[Click], (int8_t)(d < 0 ? lowClickNote : highClickNote));
    }
    return bank;
}

} // namespace fmbank

// The built-in bank, used until a bank file replaces it.
inline constexpr std::array<FmTimbre, FM_TIMBRE_COUNT> fmBuiltInBank = fmbank::build();
