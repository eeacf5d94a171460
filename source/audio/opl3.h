// The emulated OPL3 FM chip: register writes become 49716 Hz stereo samples, resampled to the output rate.
#pragma once

#include <cstdint>

constexpr int32_t OPL3_CHIP_RATE = 49716;
constexpr int32_t OPL3_MIN_OUTPUT_RATE = 8000;
constexpr int OPL3_CHANNELS = 18;
constexpr int OPL3_OPERATORS = 36;
constexpr int OPL3_WRITE_BUFFER = 1024;
// Bit 9 of a buffered write's register marks the entry as not yet applied.
constexpr uint16_t OPL3_WRITE_PENDING = 0x200;
constexpr uint16_t OPL3_SILENT = 0x1FF;

enum FmEnvelopePhase : uint8_t
{
    FM_ATTACK,
    FM_DECAY,
    FM_SUSTAIN,
    FM_RELEASE
};

enum FmChannelType : uint8_t
{
    FM_TWO_OP,
    FM_FOUR_OP_FIRST,
    FM_FOUR_OP_SECOND,
    FM_RHYTHM
};

// Key-on sources of an operator.
constexpr uint8_t FM_KEY_MELODIC = 1;
constexpr uint8_t FM_KEY_RHYTHM = 2;

struct FmChannel;
struct FmChip;

struct FmOperator
{
    FmChannel *channel;
    int16_t output, previousOutput; // previous output feeds the feedback
    int16_t feedbackInput;
    const int16_t *modulation; // another operator's output, the feedback input or the chip's zero word
    uint16_t attenuation;      // 9 bits, OPL3_SILENT is silent
    uint16_t envelopeOutput;
    uint8_t envelopePhase; // FmEnvelopePhase
    uint8_t keySources;    // FM_KEY_MELODIC | FM_KEY_RHYTHM
    int16_t keyScaleAttenuation;
    const int16_t *tremolo; // the chip's tremolo value or its zero word
    uint8_t vibrato, sustaining, keyScaleRate;
    uint8_t multiplier; // twice the frequency multiple
    uint8_t keyScaleLevel, totalLevel, attack, decay;
    uint8_t sustainLevel; // 15 is kept as 31
    uint8_t release, waveform;
    uint32_t phaseAccumulator; // 19 bits
    uint16_t phaseOutput;      // 10 bits
    // Kept by the register writes: total level * 4 + key-scale attenuation >> shift, the phase increment and the
    // key-scale code >> (key-scale rate ? 0 : 2).
    uint16_t envelopeBase;
    uint8_t keyScaleValue;
    uint32_t increment;
};

struct FmChannel
{
    FmChip *chip;
    FmOperator *operators[2];
    FmChannel *pair; // the other channel of a four-operator pair
    uint16_t fnumber;
    uint8_t block, keyScaleCode, feedback, connection;
    uint8_t type;                // FmChannelType
    uint16_t outputA, outputB;   // 0 or 0xFFFF: the gains while the stereo extension is off
    const int16_t *outputs[4];   // summed into this channel's sample; the zero word when unused
    int32_t leftGain, rightGain; // 16.16
};

struct FmWrite
{
    uint64_t due; // chip sample number
    uint16_t reg; // with OPL3_WRITE_PENDING
    uint8_t value;
};

// Holds pointers into itself: never copied, only reset.
struct FmChip
{
    FmChip() = default;
    FmChip(const FmChip &) = delete;
    FmChip &operator=(const FmChip &) = delete;

    FmChannel channels[OPL3_CHANNELS];
    FmOperator operators[OPL3_OPERATORS];
    int16_t zero;

    uint8_t opl3Mode, stereoExtension, noteSelect;
    uint8_t rhythm; // register 0xBD
    uint8_t tremoloShift, vibratoShift;

    uint8_t tremoloPosition; // 0..209
    int16_t tremolo;
    uint8_t vibratoPosition; // 0..7
    uint32_t noise;          // 23-bit shift register

    uint64_t envelopeCounter; // 36 bits
    uint8_t envelopeCarry, envelopeState, envelopeStep;

    // Phase bits of the hi-hat (2, 3, 7, 8) and the top cymbal (3, 5) for the rhythm phases.
    uint8_t hh2, hh3, hh7, hh8, tc3, tc5;

    int32_t leftSum, rightSum;
    int16_t previous[2], current[2]; // the last two chip samples, for the interpolation

    int32_t rateRatio;        // (output rate * 1024) / 49716
    int32_t resamplePosition; // 1024 per output sample

    FmWrite writes[OPL3_WRITE_BUFFER];
    uint32_t writeRead, writeWrite;
    uint64_t lastDue;
    uint64_t sampleNumber;
};

// Filled by the first reset.
extern uint16_t opl3LogSine[256];
extern uint16_t opl3Exponent[256];
extern int32_t opl3PanGain[256];

// The eight waveforms: (phase, taken modulo 1024; envelope attenuation) -> sample.
using FmWaveform = int16_t (*)(uint32_t phase, uint32_t envelope);
extern const FmWaveform opl3Waveforms[8];

// Zeroes the chip and leaves every operator silent; output rates below 8000 are taken as 8000.
void OPL3Emu_Reset(FmChip *chip, int32_t outputRate);
// Applies a write to register 0x000-0x1FF at once (bit 8 selects the second bank).
void OPL3Emu_WriteRegister(FmChip *chip, uint32_t reg, uint8_t value);
// Buffers a write; buffered writes reach the chip two chip samples apart.
void OPL3Emu_QueueWrite(FmChip *chip, uint32_t reg, uint8_t value);
// One stereo sample at the chip's rate; the right side lags the left by one sample.
void OPL3Emu_Step(FmChip *chip, int16_t *out);
// One stereo sample at the output rate given to the reset.
void OPL3Emu_StepResampled(FmChip *chip, int16_t *out);
// count stereo samples at the output rate.
void OPL3Emu_Render(FmChip *chip, int16_t *buffer, int32_t count);
// Recomputes which operators modulate which and which are heard, after a connection or mode change.
void OPL3Emu_SetupChannel(FmChannel *channel);
