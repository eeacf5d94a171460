// The emulated OPL3 FM chip: operators, envelopes, rhythm, mixing, the write buffer and the rate conversion.
#include "opl3.h"

#include <cmath>
#include <cstring>
#include <numbers>

// Filled once by the first reset. opl3LogSine holds a quarter wave as attenuation in 1/256
// octaves, from 2137 at the zero crossing down to 0 at the peak; opl3Exponent turns such values
// back into amplitude. Working with logarithms lets the envelope be added instead of multiplied.
uint16_t opl3LogSine[256];
uint16_t opl3Exponent[256];
int32_t opl3PanGain[256];

namespace
{

// Twice the frequency multiple of register values 0-15.
constexpr uint8_t multiplierTable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key-scale-level attenuation base by F-number bits 9-6, and the shift of each key-scale level.
constexpr uint8_t keyScaleBase[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
// Level 0 shifts by 8, which clears even the largest attenuation, 64 * 4 - 32 = 224, and so turns
// key scaling off.
constexpr uint8_t keyScaleShift[4] = {8, 1, 2, 0};
// Envelope increments of the fast rates by the low two rate bits and the envelope clock.
constexpr uint8_t incrementPattern[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
// First operator of each channel.
constexpr uint8_t operatorMap[OPL3_CHANNELS] = {0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19, 20, 24, 25, 26, 30, 31, 32};
// Operator of each register offset 0x00-0x1F within a bank; -1 addresses nothing.
constexpr int8_t offsetOperator[32] = {0,  1,  2,  3,  4,  5,  -1, -1, 6,  7,  8,  9,  10, 11, -1, -1,
                                       12, 13, 14, 15, 16, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Operators of the rhythm sounds.
constexpr int BASS_DRUM_1 = 12, HI_HAT = 13, TOM_TOM = 14, BASS_DRUM_2 = 15, SNARE = 16, TOP_CYMBAL = 17;

void buildTables()
{
    for (int i = 0; i < 256; i++)
    {
        // The half-step offset keeps the sine above zero at i = 0, where the logarithm would
        // otherwise be infinite.
        opl3LogSine[i] = (uint16_t)std::lround(-std::log2(std::sin((i + 0.5) * std::numbers::pi / 512.0)) * 256.0);
        opl3Exponent[i] = (uint16_t)std::lround(std::exp2((255 - i) / 256.0) * 1024.0);
        opl3PanGain[i] = (int32_t)std::trunc(std::sin(i * std::numbers::pi / 512.0) * 65536.0);
    }
}

int16_t clip16(int32_t v)
{
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// x is limited so that the shift stays below 32.
inline int32_t fmExp(uint32_t x)
{
    if (x > 8191)
        x = 8191;
    // The low eight bits select the fraction and the rest halves the result: x = 0 gives 2042 * 2
    // = 4084, x = 256 gives 2042.
    return ((int32_t)opl3Exponent[x & 255] << 1) >> (x >> 8);
}

// The negative half of a wave is the bitwise complement, so a silent negative half gives -1.
inline int16_t negated(int32_t v, bool negative)
{
    return (int16_t)(negative ? ~v : v);
}

// Folds a half wave onto the quarter-wave table: bit 8 marks the falling quarter, read backwards,
// so 0x100 gives 255 and 0x1FF gives 0.
inline uint32_t quarterIndex(uint32_t p)
{
    return (p & 0x100) ? (p & 0xFF) ^ 0xFF : p & 0xFF;
}

inline int16_t waveSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    // One envelope unit counts as 8 table units, so 32 envelope units halve the amplitude. An
    // envelope of 511 adds 4088, which shifts even the peak down to 0.
    return negated(fmExp(opl3LogSine[quarterIndex(p)] + e * 8), p & 0x200);
}

inline int16_t waveHalfSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    if (p & 0x200)
        return 0;
    return (int16_t)fmExp(opl3LogSine[quarterIndex(p)] + e * 8);
}

inline int16_t waveAbsSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    return (int16_t)fmExp(opl3LogSine[quarterIndex(p)] + e * 8);
}

inline int16_t waveQuarterSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    if (p & 0x100)
        return 0;
    return (int16_t)fmExp(opl3LogSine[p & 0xFF] + e * 8);
}

// The sine at twice the speed over the first half of the period.
inline int32_t doubleSpeed(uint32_t p, uint32_t e)
{
    // Doubling the position passes through the quarter table in 128 steps; bit 7 then mirrors it,
    // so 0x7F reads entry 254 and 0x80 reads entry 255.
    uint32_t i = (p << 1) & 0xFF;
    if (p & 0x80)
        i ^= 0xFF;
    return fmExp(opl3LogSine[i] + e * 8);
}

inline int16_t waveAlternatingSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    if (p & 0x200)
        return 0;
    // Bit 9 is already known to be clear here, so the test picks the second quarter of the period,
    // which holds the negative hump.
    return negated(doubleSpeed(p, e), (p & 0x300) == 0x100);
}

inline int16_t waveAlternatingAbsSine(uint32_t p, uint32_t e)
{
    p &= 1023;
    if (p & 0x200)
        return 0;
    return (int16_t)doubleSpeed(p, e);
}

inline int16_t waveSquare(uint32_t p, uint32_t e)
{
    p &= 1023;
    // Without a sine term the level depends on the envelope alone: at full volume the halves are
    // 4084 and -4085.
    return negated(fmExp(e * 8), p & 0x200);
}

inline int16_t waveLogSaw(uint32_t p, uint32_t e)
{
    p &= 1023;
    // The position itself serves as attenuation, which gives an exponential fall. The second half
    // runs the index backwards, from 511 at 0x200 to 0 at 0x3FF, so it grows from silence to the
    // negative peak.
    uint32_t x = (p & 0x200) ? (p & 0x1FF) ^ 0x1FF : p;
    return negated(fmExp(x * 8 + e * 8), p & 0x200);
}

// The terms of an operator that only register writes change: its key-scale attenuation, the fixed part of its
// envelope output, its phase increment without vibrato and what the key-scale code adds to its rates.
void updateOperatorTerms(FmOperator *op)
{
    const FmChannel *ch = op->channel;
    // With F-number 0x200 and block 4 this is 56 * 4 - 4 * 32 = 96. Low notes would go below zero
    // and are held at no attenuation.
    int32_t v = keyScaleBase[ch->fnumber >> 6] * 4 - (8 - ch->block) * 32;
    op->keyScaleAttenuation = (int16_t)(v > 0 ? v : 0);
    op->envelopeBase = (uint16_t)(op->totalLevel * 4 + (op->keyScaleAttenuation >> keyScaleShift[op->keyScaleLevel]));
    // The table holds doubled multiples so that register value 0 can mean one half; the last shift
    // removes the doubling. F-number 580 in block 4 with multiple 1 gives 4640.
    op->increment = ((((uint32_t)ch->fnumber << ch->block) >> 1) * op->multiplier) >> 1;
    // Without key-scale rate only a quarter of the code counts: code 13 adds 13 or 3 to the
    // envelope rate.
    op->keyScaleValue = (uint8_t)(ch->keyScaleCode >> (op->keyScaleRate ? 0 : 2));
}

// A release starts as soon as the last source is gone; an attack starts at the next step from the release.
void setKeySource(FmOperator *op, uint8_t source, bool on)
{
    // Melodic and rhythm keys are separate bits, so a note stays held while either one is set, and
    // clearing one does not cut off the other.
    op->keySources = on ? op->keySources | source : op->keySources & ~source;
    if (op->keySources == 0)
        op->envelopePhase = FM_RELEASE;
}

void keyChannel(FmChannel *ch, uint8_t source, bool on)
{
    setKeySource(ch->operators[0], source, on);
    setKeySource(ch->operators[1], source, on);
}

bool isFourOp(const FmChannel *ch)
{
    // A channel keeps its four-operator type while OPL3 mode is off, so both conditions must be
    // tested.
    return ch->chip->opl3Mode && (ch->type == FM_FOUR_OP_FIRST || ch->type == FM_FOUR_OP_SECOND);
}

void writeOperator(FmChip *chip, FmOperator *op, uint32_t group, uint8_t value)
{
    switch (group)
    {
    case 0x20:
        // The operator reads its tremolo through this pointer; with tremolo off it points to a
        // constant zero, so the sample loop needs no branch.
        op->tremolo = (value & 0x80) ? &chip->tremolo : &chip->zero;
        op->vibrato = (value >> 6) & 1;
        op->sustaining = (value >> 5) & 1;
        op->keyScaleRate = (value >> 4) & 1;
        op->multiplier = multiplierTable[value & 15];
        updateOperatorTerms(op);
        break;
    case 0x40:
        op->keyScaleLevel = value >> 6;
        op->totalLevel = value & 63;
        updateOperatorTerms(op);
        break;
    case 0x60:
        op->attack = value >> 4;
        op->decay = value & 15;
        break;
    case 0x80:
        // The envelope compares this with attenuation >> 4. Value 15 is widened to 31, so the
        // decay runs on to attenuation 496 instead of stopping at 240.
        op->sustainLevel = (value >> 4) == 15 ? 31 : value >> 4;
        op->release = value & 15;
        break;
    case 0xE0:
        // Outside OPL3 mode only the first four waveforms can be selected.
        op->waveform = value & (chip->opl3Mode ? 7 : 3);
        break;
    }
}

void writeFrequency(FmChip *chip, FmChannel *ch, bool high, uint8_t value)
{
    // The second channel of a four-operator pair follows the first.
    if (chip->opl3Mode && ch->type == FM_FOUR_OP_SECOND)
        return;
    if (high)
    {
        // The high register carries F-number bits 8-9, the block in bits 2-4 and the key in bit 5;
        // the low byte written earlier is kept.
        ch->fnumber = (uint16_t)((ch->fnumber & 0xFF) | ((value & 3) << 8));
        ch->block = (value >> 2) & 7;
    }
    else
    {
        ch->fnumber = (uint16_t)((ch->fnumber & 0x300) | value);
    }
    // The code is twice the block plus one F-number bit, bit 9 or, with note select, bit 8. Block
    // 4 with F-number 0x200 gives 9 or 8. It must be set before the operator terms, which are
    // derived from it.
    ch->keyScaleCode = (uint8_t)(ch->block * 2 + ((chip->noteSelect ? ch->fnumber >> 8 : ch->fnumber >> 9) & 1));
    updateOperatorTerms(ch->operators[0]);
    updateOperatorTerms(ch->operators[1]);
    bool fourOp = chip->opl3Mode && ch->type == FM_FOUR_OP_FIRST;
    if (fourOp)
    {
        // The pair's own frequency writes are ignored, so its copy has to be refreshed here for
        // its operators to follow the note.
        FmChannel *pair = ch->pair;
        pair->fnumber = ch->fnumber;
        pair->block = ch->block;
        pair->keyScaleCode = ch->keyScaleCode;
        updateOperatorTerms(pair->operators[0]);
        updateOperatorTerms(pair->operators[1]);
    }
    if (high)
    {
        // Only the high register changes the key; a low-byte write bends a held note without
        // restarting it.
        bool on = value & 0x20;
        keyChannel(ch, FM_KEY_MELODIC, on);
        if (fourOp)
            keyChannel(ch->pair, FM_KEY_MELODIC, on);
    }
}

void writeConnection(FmChip *chip, FmChannel *ch, uint8_t value)
{
    ch->feedback = (value >> 1) & 7;
    ch->connection = value & 1;
    if (chip->opl3Mode)
    {
        ch->outputA = (value & 0x10) ? 0xFFFF : 0;
        ch->outputB = (value & 0x20) ? 0xFFFF : 0;
    }
    else
    {
        ch->outputA = ch->outputB = 0xFFFF;
    }
    // With the stereo extension on, the gains belong to the 0xD0 registers and must not be
    // overwritten here. Otherwise they are all or nothing, where 65536 is unity because the mixer
    // shifts by 16.
    if (!chip->stereoExtension)
    {
        ch->leftGain = ch->outputA ? 65536 : 0;
        ch->rightGain = ch->outputB ? 65536 : 0;
    }
    OPL3Emu_SetupChannel(ch);
}

void setupAllChannels(FmChip *chip)
{
    for (FmChannel &ch : chip->channels)
        OPL3Emu_SetupChannel(&ch);
}

void writeRhythm(FmChip *chip, uint8_t value)
{
    chip->rhythm = value;
    // The tremolo triangle peaks at 105, so the shifts give a depth of 26 or 6 envelope units.
    chip->tremoloShift = (value & 0x80) ? 2 : 4;
    chip->vibratoShift = (value & 0x40) ? 0 : 1;
    FmOperator *op = chip->operators;
    if (value & 0x20)
    {
        // Channels 6-8 own operators 12-17 and belong to no four-operator pair, so changing their
        // type here cannot clash with the pair switches.
        for (int c = 6; c < 9; c++)
        {
            chip->channels[c].type = FM_RHYTHM;
            OPL3Emu_SetupChannel(&chip->channels[c]);
        }
        // The bass drum is a two-operator voice and needs both operators keyed; the other sounds
        // use one each.
        setKeySource(&op[BASS_DRUM_1], FM_KEY_RHYTHM, value & 0x10);
        setKeySource(&op[BASS_DRUM_2], FM_KEY_RHYTHM, value & 0x10);
        setKeySource(&op[SNARE], FM_KEY_RHYTHM, value & 0x08);
        setKeySource(&op[TOM_TOM], FM_KEY_RHYTHM, value & 0x04);
        setKeySource(&op[TOP_CYMBAL], FM_KEY_RHYTHM, value & 0x02);
        setKeySource(&op[HI_HAT], FM_KEY_RHYTHM, value & 0x01);
    }
    else
    {
        for (int c = 6; c < 9; c++)
        {
            chip->channels[c].type = FM_TWO_OP;
            OPL3Emu_SetupChannel(&chip->channels[c]);
        }
        // Only the rhythm key bits are dropped, so an operator also held by its channel's melodic
        // key keeps sounding.
        for (int o = BASS_DRUM_1; o <= TOP_CYMBAL; o++)
            setKeySource(&op[o], FM_KEY_RHYTHM, false);
    }
}

void writeControl(FmChip *chip, uint32_t bank, uint32_t low, uint8_t value)
{
    if (bank == 0)
    {
        // The stored key-scale codes are not recalculated; the new setting counts from a channel's
        // next frequency write.
        if (low == 0x08)
            chip->noteSelect = (value >> 6) & 1;
        return;
    }
    if (low == 0x04)
    {
        // Pairs 0/3, 1/4, 2/5 of each bank.
        static constexpr uint8_t firstOfPair[6] = {0, 1, 2, 9, 10, 11};
        // Bit 0 joins channels 0 and 3, bit 3 joins 9 and 12. Both types are set before either
        // channel is rewired, because the setup of a second channel is passed on to its first.
        for (int i = 0; i < 6; i++)
        {
            FmChannel *first = &chip->channels[firstOfPair[i]];
            bool on = (value >> i) & 1;
            first->type = on ? FM_FOUR_OP_FIRST : FM_TWO_OP;
            first->pair->type = on ? FM_FOUR_OP_SECOND : FM_TWO_OP;
            OPL3Emu_SetupChannel(first);
            OPL3Emu_SetupChannel(first->pair);
        }
    }
    else if (low == 0x05)
    {
        chip->opl3Mode = value & 1;
        chip->stereoExtension = (value >> 1) & 1;
        // Four-operator routing exists only in OPL3 mode.
        setupAllChannels(chip);
    }
}

inline void setOutputs(FmChannel *ch, const int16_t *a, const int16_t *b, const int16_t *c, const int16_t *d)
{
    ch->outputs[0] = a;
    ch->outputs[1] = b;
    ch->outputs[2] = c;
    ch->outputs[3] = d;
}

// Forces inlining whatever the compiler's size heuristics say, so the operator code is expanded
// into the sample loop.
#define FM_ALWAYS_INLINE inline __attribute__((always_inline))

// Advances the noise register n times, as once per operator: up to 8 steps at once take only bits that are
// already there, since the feedback reads bits 0 and 14 and the new bits enter at the top.
FM_ALWAYS_INLINE uint32_t advanceNoise(uint32_t noise, int n)
{
    for (; n > 0; n -= 8)
    {
        int k = n < 8 ? n : 8;
        // The register is 23 bits wide and each step puts bit 0 xor bit 14 in at the top. Starting
        // from 1, eight steps at once give 0x8000, the same as eight single ones.
        uint32_t feedback = (noise ^ (noise >> 14)) & ((1u << k) - 1);
        noise = (noise >> k) | (feedback << (23 - k));
    }
    return noise;
}

// What the operators of one chip sample share, kept out of the chip record while they are stepped.
struct SampleState
{
    // envelopeClock is the low two bits of the envelope counter and serves as the column of
    // incrementPattern.
    uint32_t envelopeState, envelopeStep, envelopeClock;
    uint32_t vibratoPosition, vibratoShift;
    uint32_t noise;
    bool rhythm;
};

// The envelope step of one operator; true when its attack restarted in this sample.
FM_ALWAYS_INLINE bool stepEnvelope(const SampleState &st, FmOperator *op)
{
    uint32_t phase = op->envelopePhase;
    uint32_t a = op->attenuation;
    bool restarted = false;
    if (op->keySources)
    {
        // A key found held during release starts a new attack. Since setKeySource only changes to
        // release, a key pressed again while still held does not retrigger.
        if (phase == FM_RELEASE)
        {
            phase = FM_ATTACK;
            restarted = true;
        }
    }
    else
    {
        // Silence in release stays silence: skip the rate.
        if (a == OPL3_SILENT)
        {
            op->envelopePhase = FM_RELEASE;
            return false;
        }
        phase = FM_RELEASE;
    }

    // A sustaining operator holds its level with rate 0; any other goes on fading at its release
    // rate even while the key is down.
    uint32_t rate = phase == FM_ATTACK    ? op->attack
                    : phase == FM_DECAY   ? op->decay
                    : phase == FM_SUSTAIN ? (op->sustaining ? 0 : op->release)
                                          : op->release;
    uint32_t step = 0;
    // Rate 0 freezes the envelope whatever the key scaling would add.
    if (rate != 0)
    {
        uint32_t effective = rate * 4 + op->keyScaleValue;
        uint32_t high = effective >> 2;
        // Key scaling can push the sum past the top: rate 15 with key-scale value 15 gives 75 >> 2
        // = 18, which is held at 15.
        if (high > 15)
            high = 15;
        uint32_t low = effective & 3;
        if (high < 12)
        {
            if (st.envelopeState)
            {
                // Slow rates move only when the counter's lowest set bit matches. For high = 8,
                // envelopeStep 4 gives the basic step once in 16 counts, while 5 and 6 add the
                // extra steps chosen by the low rate bits. One more in high doubles the pace.
                uint32_t s = high + st.envelopeStep;
                step = s == 12 ? 1 : s == 13 ? (low >> 1) : s == 14 ? (low & 1) : 0;
            }
        }
        else
        {
            // For high = 13 and low = 2 at clock 0 this is 1 + 1 = 2. A result of zero falls back
            // to envelopeState, which means a step of 1 on every second sample.
            step = (high & 3) + incrementPattern[low][st.envelopeClock];
            if (step >= 4)
                step = 3;
            else if (step == 0)
                step = st.envelopeState;
        }
        // The fastest attack jumps straight to full level, and the code below then enters decay in
        // the same sample.
        if (restarted && high == 15)
            a = 0;
    }

    if (phase == FM_ATTACK)
    {
        // The attack closes in on zero by a share of what is left: attenuation 511 with step 1
        // moves by -1024 >> 4 = -64 to 447. The shift rounds downwards, so small values still
        // move, and 1 lands exactly on 0.
        if (step > 0 && a != 0)
            a = (uint32_t)((int32_t)a + (((int32_t)~a * (1 << step)) >> 4));
        if (a == 0)
            phase = FM_DECAY;
    }
    else
    {
        if (step > 0)
        {
            // Decay and release are linear, adding 1, 2 or 4 for steps 1 to 3.
            a += 1u << (step - 1);
            // Near the floor the level snaps to silence.
            if (a >= 0x1F8)
                a = OPL3_SILENT;
        }
        // Testing for equality is enough because a step of at most 4 cannot jump over a band 16
        // units wide.
        if (phase == FM_DECAY && (a >> 4) == op->sustainLevel)
            phase = FM_SUSTAIN;
    }
    op->attenuation = (uint16_t)a;
    op->envelopePhase = (uint8_t)phase;
    return restarted;
}

// The routines of the waveform table, dispatched inline.
FM_ALWAYS_INLINE int16_t waveform(uint32_t w, uint32_t p, uint32_t e)
{
    // The cases must stay in the order of opl3Waveforms, because the same waveform number selects
    // from both.
    switch (w)
    {
    case 0:
        return waveSine(p, e);
    case 1:
        return waveHalfSine(p, e);
    case 2:
        return waveAbsSine(p, e);
    case 3:
        return waveQuarterSine(p, e);
    case 4:
        return waveAlternatingSine(p, e);
    case 5:
        return waveAlternatingAbsSine(p, e);
    case 6:
        return waveSquare(p, e);
    default:
        return waveLogSaw(p, e);
    }
}

enum OperatorRole
{
    ROLE_PLAIN,
    ROLE_HI_HAT,
    ROLE_SNARE,
    ROLE_TOP_CYMBAL
};

template <OperatorRole role> FM_ALWAYS_INLINE void stepOperator(FmChip *chip, SampleState &st, FmOperator *op)
{
    const FmChannel *ch = op->channel;

    int32_t output = op->output;
    // Averages the last two outputs for self-modulation and must run before the new output
    // replaces the old. Feedback 7 shifts the sum by 2, feedback 1 by 8.
    op->feedbackInput = ch->feedback ? (int16_t)((op->previousOutput + output) >> (9 - ch->feedback)) : 0;
    op->previousOutput = (int16_t)output;

    // Taken before stepEnvelope, so this sample sounds with the level left by the previous one.
    uint32_t envelope = op->attenuation + *op->tremolo + op->envelopeBase;
    op->envelopeOutput = (uint16_t)envelope;

    bool restarted = stepEnvelope(st, op);

    uint32_t increment = op->increment;
    uint32_t vib = st.vibratoPosition;
    // Positions 0 and 4 leave the pitch alone, odd ones use half the deviation, and 5-7 lower the
    // pitch. For F-number 0x200 the full deviation is 4, before the depth shift.
    if (op->vibrato && (vib & 3) != 0)
    {
        uint32_t f = ch->fnumber;
        uint32_t delta = (f >> 7) & 7;
        if (vib & 1)
            delta >>= 1;
        delta >>= st.vibratoShift;
        f = vib >= 4 ? f - delta : f + delta;
        // The same formula as in updateOperatorTerms but with the shifted F-number; the two must
        // be changed together.
        increment = (((f << ch->block) >> 1) * op->multiplier) >> 1;
    }
    uint32_t acc = op->phaseAccumulator;
    // The phase is read before a restart clears the accumulator, so a new attack begins at phase
    // zero one sample later.
    uint32_t phase = (acc >> 9) & 0x3FF;
    if (restarted)
        acc = 0;
    acc += increment;
    // The accumulator wraps at 19 bits, giving 1024 wave positions with nine fraction bits.
    op->phaseAccumulator = acc & 0x7FFFF;

    if constexpr (role == ROLE_HI_HAT)
    {
        // These bits are kept in the chip because the snare drum and the top cymbal read them
        // later in the same sample. The hi-hat itself sees the cymbal bits of the previous sample,
        // so the operator order matters.
        chip->hh2 = (phase >> 2) & 1;
        chip->hh3 = (phase >> 3) & 1;
        chip->hh7 = (phase >> 7) & 1;
        chip->hh8 = (phase >> 8) & 1;
    }
    if constexpr (role == ROLE_TOP_CYMBAL)
    {
        if (st.rhythm)
        {
            chip->tc3 = (phase >> 3) & 1;
            chip->tc5 = (phase >> 5) & 1;
        }
    }
    if constexpr (role != ROLE_PLAIN)
    {
        if (st.rhythm)
        {
            uint32_t noiseBit = st.noise & 1;
            uint32_t x = (chip->hh3 ^ chip->tc5) | (chip->tc3 ^ chip->tc5) | (chip->hh2 ^ chip->hh7);
            // x selects the half of the wave and the noise selects the place in it: x = 1 with
            // noise 1 gives 0x234, with noise 0 it gives 0x2D0.
            if constexpr (role == ROLE_HI_HAT)
                phase = (x << 9) | (x == noiseBit ? 0x34 : 0xD0);
            else if constexpr (role == ROLE_SNARE)
                phase = ((chip->hh8 ^ noiseBit) << 8) | (chip->hh8 << 9);
            else
                phase = (x << 9) | 0x80;
        }
    }
    op->phaseOutput = (uint16_t)phase;

    // The modulation may be negative; the mask wraps the sum into one period. Operators are
    // stepped in ascending order, so a modulator with a lower index has already produced this
    // sample's output.
    op->output = waveform(op->waveform, (uint32_t)((int32_t)phase + *op->modulation) & 1023, envelope);
}

FM_ALWAYS_INLINE void stepOperators(FmChip *chip, SampleState &st, int from, int to)
{
    for (int i = from; i < to; i++)
        stepOperator<ROLE_PLAIN>(chip, st, &chip->operators[i]);
}

inline void stepEnvelopeClock(FmChip *chip)
{
    // A counter of zero has no lowest set bit and __builtin_ctzll is undefined for it, so the
    // previous step value is kept.
    if (chip->envelopeCounter != 0)
    {
        int lowest = __builtin_ctzll(chip->envelopeCounter);
        chip->envelopeStep = (uint8_t)(lowest <= 12 ? lowest + 1 : 0);
    }
    // The counter moves on every second sample. After its wrap at 36 bits the carry makes it move
    // on the very next sample as well.
    if (chip->envelopeState || chip->envelopeCarry)
    {
        chip->envelopeCounter = (chip->envelopeCounter + 1) & ((1ull << 36) - 1);
        chip->envelopeCarry = chip->envelopeCounter == 0;
    }
    chip->envelopeState ^= 1;
}

void applyDueWrites(FmChip *chip)
{
    for (;;)
    {
        FmWrite *w = &chip->writes[chip->writeRead];
        // Due times rise along the queue, so the first write that is free or still in the future
        // ends the search and the order of writes is kept.
        if (!(w->reg & OPL3_WRITE_PENDING) || w->due > chip->sampleNumber)
            break;
        w->reg &= ~OPL3_WRITE_PENDING;
        chip->writeRead = (chip->writeRead + 1) % OPL3_WRITE_BUFFER;
        OPL3Emu_WriteRegister(chip, w->reg, w->value);
    }
}

} // namespace

const FmWaveform opl3Waveforms[8] = {waveSine,        waveHalfSine,        waveAbsSine,
                                     waveQuarterSine, waveAlternatingSine, waveAlternatingAbsSine,
                                     waveSquare,      waveLogSaw};

void OPL3Emu_Reset(FmChip *chip, int32_t outputRate)
{
    // The static initialiser builds the tables once, at the first reset, so a chip must be reset
    // before it is stepped.
    static const bool tablesBuilt = (buildTables(), true);
    (void)tablesBuilt;

    // This also empties the write queue and sets the clock to zero. The pointers set below lead
    // into this same record, so a byte copy of a chip would still refer to the original.
    memset((void *)chip, 0, sizeof *chip);
    for (int c = 0; c < OPL3_CHANNELS; c++)
    {
        FmChannel *ch = &chip->channels[c];
        ch->chip = chip;
        ch->operators[0] = &chip->operators[operatorMap[c]];
        ch->operators[1] = &chip->operators[operatorMap[c] + 3];
        ch->operators[0]->channel = ch;
        ch->operators[1]->channel = ch;
        int inBank = c % 9;
        // Within a bank channels 0-2 pair with 3-5; channels 6-8 have no partner and get null.
        ch->pair = inBank < 3 ? ch + 3 : inBank < 6 ? ch - 3 : nullptr;
        ch->type = FM_TWO_OP;
        ch->outputA = ch->outputB = 0xFFFF;
        ch->leftGain = ch->rightGain = 65536;
    }
    // Needs the channel links from the loop above, because updateOperatorTerms reads the
    // operator's channel.
    for (FmOperator &op : chip->operators)
    {
        op.attenuation = OPL3_SILENT;
        op.envelopePhase = FM_RELEASE;
        op.tremolo = &chip->zero;
        op.multiplier = multiplierTable[0];
        updateOperatorTerms(&op);
    }
    // Sets the modulation and output pointers, which are null after the memset and are
    // dereferenced by each step.
    setupAllChannels(chip);
    // An all-zero noise register would feed back zeros for ever, so it starts with one bit set.
    chip->noise = 1;
    chip->tremoloShift = 4;
    chip->vibratoShift = 1;
    if (outputRate < OPL3_MIN_OUTPUT_RATE)
        outputRate = OPL3_MIN_OUTPUT_RATE;
    // The ratio is in 1/1024 units: 1024 means equal rates and 2048 one chip sample for two output
    // samples. It must stay above zero, since the resampler divides by it and subtracts it in a
    // loop.
    chip->rateRatio = (int32_t)(((int64_t)outputRate * 1024) / OPL3_CHIP_RATE);
}

void OPL3Emu_WriteRegister(FmChip *chip, uint32_t reg, uint8_t value)
{
    uint32_t bank = (reg >> 8) & 1;
    uint32_t low = reg & 0xFF;
    uint32_t group = low & 0xE0;
    switch (group)
    {
    case 0x00:
        writeControl(chip, bank, low, value);
        break;
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xE0:
    {
        // Register 0x148 is offset 8 in bank 1, which gives operator 6 + 18 = 24. Offsets that map
        // to -1 are ignored.
        int o = offsetOperator[low & 0x1F];
        if (o >= 0)
            writeOperator(chip, &chip->operators[o + 18 * bank], group, value);
        break;
    }
    case 0xA0:
    case 0xC0:
    {
        // 0xBD falls into the same group as the frequency registers, so it has to be caught before
        // the channel number is decoded.
        if (low == 0xBD)
        {
            if (bank == 0)
                writeRhythm(chip, value);
            break;
        }
        uint32_t n = low & 0x0F;
        if (n > 8)
            break;
        FmChannel *ch = &chip->channels[n + 9 * bank];
        switch (low & 0xF0)
        {
        case 0xA0:
            writeFrequency(chip, ch, false, value);
            break;
        case 0xB0:
            writeFrequency(chip, ch, true, value);
            break;
        case 0xC0:
            writeConnection(chip, ch, value);
            break;
        case 0xD0:
            if (chip->stereoExtension)
            {
                // The two gains run along a sine curve in opposite directions: value 0 gives 65534
                // left and 0 right.
                ch->leftGain = opl3PanGain[255 - value];
                ch->rightGain = opl3PanGain[value];
            }
            break;
        }
        break;
    }
    }
}

void OPL3Emu_SetupChannel(FmChannel *ch)
{
    FmChip *chip = ch->chip;
    const int16_t *zero = &chip->zero;
    if (isFourOp(ch))
    {
        if (ch->type == FM_FOUR_OP_SECOND)
        {
            // The first channel of the pair wires all four operators, so whichever channel is
            // written, the result is the same.
            OPL3Emu_SetupChannel(ch->pair);
            return;
        }
        FmChannel *pair = ch->pair;
        FmOperator *o1 = ch->operators[0], *o2 = ch->operators[1];
        FmOperator *o3 = pair->operators[0], *o4 = pair->operators[1];
        o1->modulation = &o1->feedbackInput;
        // The first channel carries the whole voice, and its gains therefore decide the stereo
        // position; leaving outputs on the pair would add them to the mix a second time.
        setOutputs(pair, zero, zero, zero, zero);
        switch ((ch->connection << 1) | pair->connection)
        {
        case 0: // 1 -> 2 -> 3 -> 4
            o2->modulation = &o1->output;
            o3->modulation = &o2->output;
            o4->modulation = &o3->output;
            setOutputs(ch, &o4->output, zero, zero, zero);
            break;
        case 1: // (1 -> 2) + (3 -> 4)
            o2->modulation = &o1->output;
            o3->modulation = zero;
            o4->modulation = &o3->output;
            setOutputs(ch, &o2->output, &o4->output, zero, zero);
            break;
        case 2: // 1 + (2 -> 3 -> 4)
            o2->modulation = zero;
            o3->modulation = &o2->output;
            o4->modulation = &o3->output;
            setOutputs(ch, &o1->output, &o4->output, zero, zero);
            break;
        default: // 1 + (2 -> 3) + 4
            o2->modulation = zero;
            o3->modulation = &o2->output;
            o4->modulation = zero;
            setOutputs(ch, &o1->output, &o3->output, &o4->output, zero);
            break;
        }
        return;
    }

    FmOperator *o1 = ch->operators[0], *o2 = ch->operators[1];
    // With feedback 0 the input is set to zero at each step, so this link needs no special case.
    o1->modulation = &o1->feedbackInput;
    if (ch->type == FM_RHYTHM)
    {
        int c = (int)(ch - chip->channels);
        if (c == 6)
        {
            // Bass drum: a two-operator voice heard twice.
            o2->modulation = ch->connection ? zero : &o1->output;
            setOutputs(ch, &o2->output, &o2->output, zero, zero);
        }
        else
        {
            // Hi-hat and snare drum, tom-tom and top cymbal: single operators, each heard twice.
            o2->modulation = zero;
            setOutputs(ch, &o1->output, &o1->output, &o2->output, &o2->output);
        }
        return;
    }
    if (ch->connection)
    {
        o2->modulation = zero;
        setOutputs(ch, &o1->output, &o2->output, zero, zero);
    }
    else
    {
        o2->modulation = &o1->output;
        setOutputs(ch, &o2->output, zero, zero, zero);
    }
}

void OPL3Emu_Step(FmChip *chip, int16_t *out)
{
    // The right output is the sum of the previous step while the left one below belongs to this
    // step, so right lags by one sample and starts at zero after a reset.
    out[1] = clip16(chip->rightSum);

    SampleState st = {chip->envelopeState,       chip->envelopeStep, (uint32_t)(chip->envelopeCounter & 3),
                      chip->vibratoPosition,     chip->vibratoShift, chip->noise,
                      (chip->rhythm & 0x20) != 0};
    // The noise register advances once per operator; the hi-hat and the snare drum read it after their own step.
    stepOperators(chip, st, 0, HI_HAT);
    // Fourteen steps cover operators 0-13, three more lead to the snare drum and the last call
    // makes up the rest of one step per operator. The top cymbal needs no advance, as its phase
    // does not use the noise.
    st.noise = advanceNoise(st.noise, HI_HAT + 1);
    stepOperator<ROLE_HI_HAT>(chip, st, &chip->operators[HI_HAT]);
    stepOperators(chip, st, TOM_TOM, SNARE);
    st.noise = advanceNoise(st.noise, SNARE - HI_HAT);
    stepOperator<ROLE_SNARE>(chip, st, &chip->operators[SNARE]);
    stepOperator<ROLE_TOP_CYMBAL>(chip, st, &chip->operators[TOP_CYMBAL]);
    stepOperators(chip, st, TOP_CYMBAL + 1, OPL3_OPERATORS);
    chip->noise = advanceNoise(st.noise, OPL3_OPERATORS - 1 - SNARE);

    int32_t left = 0, right = 0;
    for (const FmChannel &ch : chip->channels)
    {
        // The channel's outputs wrap at 16 bits before the gains.
        int32_t sum = (int16_t)(*ch.outputs[0] + *ch.outputs[1] + *ch.outputs[2] + *ch.outputs[3]);
        // A 16-bit sum times a gain of at most 65536 still fits in 32 bits; a larger gain could
        // overflow.
        left += (sum * ch.leftGain) >> 16;
        right += (sum * ch.rightGain) >> 16;
    }
    chip->leftSum = left;
    chip->rightSum = right;
    out[0] = clip16(left);

    // The position moves once in 64 samples and is folded into a triangle that rises to 105 and
    // falls again over 210 positions.
    if ((chip->sampleNumber & 63) == 63)
        chip->tremoloPosition = (uint8_t)((chip->tremoloPosition + 1) % 210);
    uint32_t t = chip->tremoloPosition;
    chip->tremolo = (int16_t)((t <= 104 ? t : 210 - t) >> chip->tremoloShift);
    if ((chip->sampleNumber & 1023) == 1023)
        chip->vibratoPosition = (chip->vibratoPosition + 1) & 7;

    stepEnvelopeClock(chip);
    // Runs after the operators, so a write due at this sample is first heard in the next one. The
    // sample number must be raised only afterwards, since due times are compared with it.
    applyDueWrites(chip);
    chip->sampleNumber++;
}

void OPL3Emu_StepResampled(FmChip *chip, int16_t *out)
{
    int32_t ratio = chip->rateRatio;
    // Makes as many chip samples as the position has passed: none for some output samples when the
    // output rate is higher, several when it is lower.
    while (chip->resamplePosition >= ratio)
    {
        chip->previous[0] = chip->current[0];
        chip->previous[1] = chip->current[1];
        OPL3Emu_Step(chip, chip->current);
        chip->resamplePosition -= ratio;
    }
    // The 64-bit position keeps the products below from overflowing. With ratio 2048 and position
    // 1024 the result is the mean of the two samples.
    int64_t pos = chip->resamplePosition;
    for (int s = 0; s < 2; s++)
        out[s] = (int16_t)((chip->previous[s] * (ratio - pos) + chip->current[s] * pos) / ratio);
    chip->resamplePosition += 1024;
}

// Writes interleaved left and right samples, so the buffer must hold 2 * count values; a count of
// zero or less writes nothing.
void OPL3Emu_Render(FmChip *chip, int16_t *buffer, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        OPL3Emu_StepResampled(chip, buffer + 2 * i);
}

void OPL3Emu_QueueWrite(FmChip *chip, uint32_t reg, uint8_t value)
{
    FmWrite *w = &chip->writes[chip->writeWrite];
    if (w->reg & OPL3_WRITE_PENDING)
    {
        // The buffer is full: the oldest write is applied now and the chip's time moves to it.
        w->reg &= ~OPL3_WRITE_PENDING;
        chip->writeRead = (chip->writeRead + 1) % OPL3_WRITE_BUFFER;
        if (w->due > chip->sampleNumber)
            chip->sampleNumber = w->due;
        OPL3Emu_WriteRegister(chip, w->reg, w->value);
    }
    // Writes are spaced at least two samples apart. If the last one was due at 50 and the clock is
    // at 100, three calls in a row get 100, 102 and 104.
    uint64_t due = chip->lastDue + 2;
    if (due < chip->sampleNumber)
        due = chip->sampleNumber;
    w->due = due;
    // The mask keeps the bank bit and the register number; the added flag marks the slot as
    // occupied until the write is applied.
    w->reg = (uint16_t)((reg & 0x1FF) | OPL3_WRITE_PENDING);
    w->value = value;
    chip->lastDue = due;
    chip->writeWrite = (chip->writeWrite + 1) % OPL3_WRITE_BUFFER;
}
