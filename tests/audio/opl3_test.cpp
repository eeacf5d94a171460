// The emulated FM chip: tables, levels, waveforms, envelopes, connections, rhythm, stereo and edge cases.
#include "opl3.h"
#include "opl3_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <xxhash.h>

using namespace opl3test;

namespace
{

// The start index counts values, not stereo frames, so on an interleaved vector 20 skips 10
// frames. It must lie below the vector's size: an empty range would make the dereferenced iterator
// the end.
int16_t maxOf(const std::vector<int16_t> &v, size_t from = 0)
{
    return *std::max_element(v.begin() + (ptrdiff_t)from, v.end());
}

int16_t minOf(const std::vector<int16_t> &v, size_t from = 0)
{
    return *std::min_element(v.begin() + (ptrdiff_t)from, v.end());
}

} // namespace

TEST(Opl3Tables, EntriesFollowTheirRules)
{
    auto chip = makeChip();
    for (int i = 0; i < 256; i++)
    {
        // The half step keeps the sine away from 0, where the logarithm has no finite value. Entry
        // 0 is -log2(sin(0.5 * pi / 512)) * 256, about 2137, and entry 255 rounds to 0. The unit
        // is 1/256 of an octave.
        double logSine = -std::log2(std::sin((i + 0.5) * std::numbers::pi / 512)) * 256;
        // The table runs downwards: entry 0 is 2^(255/256) * 1024, about 2042.46 and so 2042, and
        // entry 255 is exactly 1024.
        double exponent = std::pow(2.0, (255 - i) / 256.0) * 1024;
        double pan = std::sin(i * std::numbers::pi / 512) * 65536;
        EXPECT_EQ(opl3LogSine[i], (uint16_t)std::floor(logSine + 0.5)) << "log-sine entry " << i;
        EXPECT_EQ(opl3Exponent[i], (uint16_t)std::floor(exponent + 0.5)) << "exponent entry " << i;
        // Pan gains are cut off, not rounded like the other two tables: entry 128 is 65536 *
        // sin(pi / 4), about 46340.95, and must be stored as 46340.
        EXPECT_EQ(opl3PanGain[i], (int32_t)pan) << "pan entry " << i;
    }
    EXPECT_EQ(opl3PanGain[255], 65534);
    EXPECT_EQ(opl3PanGain[127], 46055);
    EXPECT_EQ(opl3PanGain[128], 46340);
    EXPECT_EQ(opl3Exponent[0], 2042) << "the full-level peak is twice this";
    EXPECT_EQ(opl3LogSine[255], 0);
}

// With no attenuation at all the loudest sample is twice exponent entry 0, 2 * 2042 = 4084. The
// negative half is made by flipping the bits, and ~4084 is -4085, so the two peaks differ by one
// throughout these tests.
TEST(Opl3Levels, FullLevelSinePeaksAtTwiceTheFirstExponent)
{
    auto chip = makeChip();
    writeAll(chip.get(), toneScript());
    // One second at the chip's rate, left side only. The first 100 samples are left out of the
    // peak so that the start of the note does not count.
    auto left = side(steps(chip.get(), 49716), 0);
    EXPECT_EQ(maxOf(left, 100), 4084);
    EXPECT_EQ(minOf(left, 100), -4085) << "the negative half is the bitwise complement";
}

// Envelope output e = total level * 4 + key-scale attenuation >> shift scales the peak by exp(8e).
TEST(Opl3Levels, TotalLevelAndKeyScaleLevelSetThePeak)
{
    struct Case
    {
        uint8_t level; // register 0x40
        int16_t peak;
    };
    // Worked through for the first row: e = 16 * 4 = 64, and 8e = 512 is two whole octaves of 256,
    // so the peak is 4084 / 4 = 1021. For the second, 8 * 104 = 832 is three octaves and 64 steps:
    // twice exponent entry 64, shifted right by 3, gives 429.
    const Case cases[] = {
        {0x10, 1021}, // total level 16
        {0xC0, 429},  // key-scale level 3 at F-number 580, block 4: attenuation 104
        {0x40, 1324}, // level 1: 104 >> 1
        {0x80, 2326}, // level 2: 104 >> 2
        {0x3F, 17},   // total level 63: 47 dB down, not silent
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.level = c.level;
        writeAll(chip.get(), toneScript(0, 580, 4, carrier));
        auto left = side(steps(chip.get(), 4000), 0);
        EXPECT_EQ(maxOf(left, 100), c.peak) << "register 0x40 = " << (int)c.level;
    }
}

TEST(Opl3Levels, AdditiveConnectionHearsBothOperators)
{
    auto chip = makeChip();
    RegScript s;
    addOperator(s, 0, OperatorPatch());
    addOperator(s, 3, OperatorPatch());
    // Bit 0 makes the connection additive and the feedback bits stay 0, so the first operator is
    // heard directly and does not modulate itself either.
    s.push_back({0xC0, 0x31});
    addFrequency(s, 0, 580, 4, true);
    writeAll(chip.get(), s);
    auto left = side(steps(chip.get(), 4000), 0);
    // Both operators restart together and neither modulates the other: every sample is doubled.
    EXPECT_EQ(maxOf(left, 10), 2 * 4084);
    EXPECT_EQ(minOf(left, 10), 2 * -4085);
}

// Measures the harmonics of one self-modulating operator for each of the eight feedback settings.
// Every setting gets a new chip, so that the ratio depends on the feedback bits alone.
TEST(Opl3Levels, FeedbackGrowsTheHarmonics)
{
    // F-number 512 at block 4 gives a period of exactly 128 chip samples.
    double previous = -1;
    for (int fb = 0; fb < 8; fb++)
    {
        // The phase grows by (512 << 4) >> 1 = 4096 a sample and a cycle is 2^19, which gives the
        // 128 samples. With a whole number of samples in a period, the sums below can separate the
        // harmonics without leakage.
        auto chip = makeChip();
        RegScript s;
        addOperator(s, 0, OperatorPatch());
        addOperator(s, 3, silentOperator());
        // The additive connection makes operator 0 audible while the second operator stays silent.
        // The feedback setting goes into bits 1 to 3.
        s.push_back({0xC0, (uint8_t)(0x31 | fb << 1)});
        addFrequency(s, 0, 512, 4, true);
        writeAll(chip.get(), s);
        auto left = side(steps(chip.get(), 128 * 80), 0);
        double energy[21] = {0};
        for (int k = 1; k <= 20; k++)
        {
            double re = 0, im = 0;
            // The first 16 periods let the attack and the feedback loop settle. The sums then
            // cover exactly 64 whole periods, so a steady harmonic k contributes to its own sum
            // only.
            for (int i = 128 * 16; i < 128 * 80; i++)
            {
                re += left[i] * std::cos(2 * std::numbers::pi * k * i / 128.0);
                im -= left[i] * std::sin(2 * std::numbers::pi * k * i / 128.0);
            }
            energy[k] = re * re + im * im;
        }
        double harmonics = 0;
        for (int k = 2; k <= 20; k++)
            harmonics += energy[k];
        double ratio = harmonics / energy[1];
        // Setting 0 has no predecessor to compare with. It must be almost free of harmonics, with
        // a small allowance for samples rounded to integers, and its ratio becomes the base that
        // setting 1 has to exceed.
        if (fb == 0)
        {
            EXPECT_LT(ratio, 1e-5) << "a plain sine without feedback";
        }
        else
        {
            EXPECT_GT(ratio, previous * 1.2) << "feedback " << fb << " adds harmonics over feedback " << fb - 1;
        }
        previous = ratio;
    }
}

// Sample statistics over one period of 128 chip samples (phases 0, 8, ... 1016).
TEST(Opl3Levels, WaveformShapes)
{
    struct Case
    {
        int waveform;
        int16_t min, max;
        int negatives, zeros;
        const char *shape;
    };
    // At a step of 8 phases each half wave has 64 samples and each quarter 32, from which the
    // counts follow. Waveform 4, for example, has one 32-sample positive lobe, one 32-sample
    // negative lobe and 64 zeros. The absolute sine never reaches zero: its least value, 12, comes
    // from log-sine entry 0.
    const Case cases[] = {
        {0, -4085, 4084, 64, 0, "sine"},
        {1, 0, 4084, 0, 64, "half sine: the negative half silent"},
        {2, 12, 4084, 0, 0, "absolute sine"},
        {3, 0, 4084, 0, 64, "quarter sine: every other quarter silent"},
        {4, -4085, 4084, 32, 64, "alternating sine: a double-speed sine, then silence"},
        {5, 0, 4084, 0, 64, "alternating absolute sine"},
        {6, -4085, 4084, 64, 0, "square"},
        {7, -3511, 4084, 64, 16, "logarithmic sawtooth"},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        // This must come before the waveform register is written: outside OPL3 mode the chip keeps
        // only the low two bits of the waveform, so shapes 4 to 7 would turn into 0 to 3.
        OPL3Emu_WriteRegister(chip.get(), 0x105, 1);
        OperatorPatch carrier;
        carrier.waveform = (uint8_t)c.waveform;
        writeAll(chip.get(), toneScript(0, 512, 4, carrier));
        auto left = side(steps(chip.get(), 128 * 11), 0);
        // The eleventh period is measured, ten periods after the key-on, when the full-level
        // envelope no longer changes.
        std::vector<int16_t> period(left.begin() + 128 * 10, left.end());
        int negatives = (int)std::count_if(period.begin(), period.end(), [](int16_t v) { return v < 0; });
        int zeros = (int)std::count(period.begin(), period.end(), 0);
        EXPECT_EQ(minOf(period), c.min) << c.shape;
        EXPECT_EQ(maxOf(period), c.max) << c.shape;
        EXPECT_EQ(negatives, c.negatives) << c.shape;
        EXPECT_EQ(zeros, c.zeros) << c.shape;
        if (c.waveform == 6)
        {
            EXPECT_EQ(std::count(period.begin(), period.end(), 4084), 64) << "the square has two levels only";
        }
        if (c.waveform == 7)
        {
            // The greater-than order permits equal neighbours, which the sawtooth needs: near the
            // end of the half its samples round to a run of zeros.
            EXPECT_TRUE(std::is_sorted(period.begin(), period.begin() + 64, std::greater<int16_t>()))
                << "the sawtooth falls through the first half";
        }
    }
}

// The reduction happens when the register is written, so the stored waveform can be read without
// running the chip. The upper five bits are set in every write to show that they do not get into
// the waveform.
TEST(Opl3Levels, WaveformsOutsideOpl3ModeAreReducedToTheFirstFour)
{
    auto chip = makeChip();
    for (int w = 0; w < 8; w++)
    {
        OPL3Emu_WriteRegister(chip.get(), 0xE0, (uint8_t)(0xF8 | w));
        EXPECT_EQ(chip->operators[0].waveform, w & 3) << "OPL2 mode, waveform " << w;
    }
    OPL3Emu_WriteRegister(chip.get(), 0x105, 1);
    for (int w = 0; w < 8; w++)
    {
        // Register 0x1E0 belongs to the second bank, whose first operator is number 18.
        OPL3Emu_WriteRegister(chip.get(), 0x1E0, (uint8_t)(0xF8 | w));
        EXPECT_EQ(chip->operators[18].waveform, w) << "OPL3 mode, waveform " << w;
    }
}

// Calls the waveform functions directly, with phases and attenuations beyond what a plain tone
// gives them.
TEST(Opl3Levels, WaveformsWrapThePhaseAndSilenceLargeAttenuations)
{
    auto chip = makeChip();
    for (int w = 0; w < 8; w++)
    {
        FmWaveform wave = opl3Waveforms[w];
        // A negative phase becomes a large unsigned number, and its low ten bits are still the
        // phase modulo 1024: -1 turns into 1023. The odd stride of 7 reaches phases of every
        // alignment in all four quarters.
        for (int p = -2048; p < 2048; p += 7)
            EXPECT_EQ(wave((uint32_t)p, 0), wave((uint32_t)p & 1023, 0)) << "waveform " << w << " phase " << p;
        // Attenuations far past 9 bits stay silent (the exponent's shift is limited).
        for (uint32_t e : {0x1FFu, 0x3FFu, 0xFFFFu, 0xFFFFFFu})
            for (uint32_t p = 0; p < 1024; p += 5)
            {
                int16_t v = wave(p, e);
                EXPECT_TRUE(v == 0 || v == -1) << "waveform " << w << " phase " << p << " attenuation " << e;
            }
    }
}

// Drives the mix far past 16 bits with all 36 operators in step, and separates the clipped output
// from the sum behind it.
TEST(Opl3Levels, EighteenChannelsClipAtSixteenBits)
{
    auto chip = makeChip();
    RegScript s;
    for (int ch = 0; ch < 18; ch++)
    {
        addOperator(s, firstOperator(ch), OperatorPatch());
        addOperator(s, secondOperator(ch), OperatorPatch());
        s.push_back({channelReg(0xC0, ch), 0x31});
    }
    // Every patch is in place before the first key-on. No sample is taken between the direct
    // writes, so all channels start at the same phase and their peaks coincide.
    for (int ch = 0; ch < 18; ch++)
        addFrequency(s, ch, 580, 4, true);
    writeAll(chip.get(), s);
    int16_t lowest = 0, highest = 0;
    int32_t largestSum = 0;
    for (int i = 0; i < 2000; i++)
    {
        int16_t out[2];
        OPL3Emu_Step(chip.get(), out);
        lowest = std::min({lowest, out[0], out[1]});
        highest = std::max({highest, out[0], out[1]});
        largestSum = std::max(largestSum, chip->leftSum);
    }
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);
    // 36 operators of 4084 give 147024, more than four times the largest output value. The sum
    // therefore needs its wider type, and clipping has to come after the last addition.
    EXPECT_EQ(largestSum, 18 * 2 * 4084) << "the sum itself is kept unclipped";
}

TEST(Opl3Envelope, AttackFifteenIsAtFullLevelWithinTwoSamples)
{
    auto chip = makeChip();
    writeAll(chip.get(), toneScript());
    // A reference into the live chip: each later read shows the state after the latest step. The
    // key-on has been written here, but the attenuation changes only when a sample is made.
    const FmOperator &carrier = chip->operators[3];
    ASSERT_EQ(carrier.attenuation, OPL3_SILENT);
    steps(chip.get(), 1);
    EXPECT_EQ(carrier.envelopeOutput, OPL3_SILENT) << "the key-on sample is heard from the level before its step";
    EXPECT_EQ(carrier.attenuation, 0) << "rate 15 jumps to full level at the key-on";
    EXPECT_EQ(carrier.envelopePhase, FM_DECAY);
    steps(chip.get(), 1);
    EXPECT_EQ(carrier.envelopeOutput, 0) << "the second sample is heard at full level";
    steps(chip.get(), 1);
    EXPECT_EQ(carrier.envelopePhase, FM_SUSTAIN) << "sustain level 0 is reached at once";
}

// Checks the course of the attack without fixing its speed: the attenuation may pause but never
// grow, it has to arrive at exactly 0, and it must take more than the two samples of attack 15.
TEST(Opl3Envelope, SlowerAttacksRiseStepByStepToFullLevel)
{
    for (int rate : {4, 8, 12, 14})
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.attackDecay = (uint8_t)(rate << 4);
        writeAll(chip.get(), toneScript(0, 580, 4, carrier));
        const FmOperator &op = chip->operators[3];
        int previous = OPL3_SILENT, samples = 0;
        // The second condition forces a first step, since the phase before the first sample need
        // not be the attack yet. Without it the loop could end before the envelope has run.
        while (op.envelopePhase == FM_ATTACK || samples == 0)
        {
            steps(chip.get(), 1);
            ASSERT_LE(op.attenuation, previous) << "attack " << rate << " only rises";
            previous = op.attenuation;
            // The bound turns an attack that never finishes into a failure instead of an endless
            // loop. Slow rates hold the level for many samples, hence the generous limit of about
            // four million.
            ASSERT_LT(++samples, 1 << 22) << "attack " << rate << " ends";
        }
        EXPECT_EQ(op.attenuation, 0) << "attack " << rate;
        EXPECT_GT(samples, 2) << "attack " << rate << " is not instant";
    }
}

TEST(Opl3Envelope, AttackCurve)
{
    // Attack 13 at key-scale code 0: step 1 every sample, so each sample adds (~a << 1) >> 4.
    auto chip = makeChip();
    // F-number 0 and block 0 make the key-scale code 0, so nothing is added to attack rate 13.
    OperatorPatch carrier;
    carrier.attackDecay = 0xD0;
    writeAll(chip.get(), toneScript(0, 0, 0, carrier));
    const FmOperator &op = chip->operators[3];
    int32_t a = OPL3_SILENT;
    int samples = 0;
    while (a != 0)
    {
        // The same step worked out independently of the chip. From 511 it gives 447, 391, 342 and
        // so on: large steps first, small ones near full level. The shift rounds downwards, so
        // even 1 still moves to 0. At 0 it would go on to -1, which is why the loop ends there.
        a += (~a * 2) >> 4;
        steps(chip.get(), 1);
        ASSERT_EQ(op.attenuation, a) << "sample " << samples;
        ASSERT_LT(++samples, 200);
    }
    EXPECT_EQ(op.envelopePhase, FM_DECAY);
    EXPECT_EQ(samples, 35);
}

// Decay speed in attenuation units per chip sample: 2^(high - 13) at low 0, times (4 + low) / 4 below high 15.
TEST(Opl3Envelope, DecayRates)
{
    struct Case
    {
        int rate, block, fnumber;
        bool keyScaleRate;
        double unitsPerSample;
    };
    // The fractions follow from the effective rate, four times the register's rate plus the
    // key-scale part. Decay 11 with code 1 gives high 11 and low 1, that is 1/4 * 5/4 = 5/16.
    // Without the key-scale-rate bit, code 15 counts as 15 >> 2 = 3, hence 7/16. High 15 ignores
    // the low part and stays at 4.
    const Case cases[] = {
        {1, 0, 0, false, 1.0 / 4096},
        {2, 0, 0, false, 1.0 / 2048},
        {3, 0, 0, false, 1.0 / 1024},
        {4, 0, 0, false, 1.0 / 512},
        {5, 0, 0, false, 1.0 / 256},
        {6, 0, 0, false, 1.0 / 128},
        {7, 0, 0, false, 1.0 / 64},
        {8, 0, 0, false, 1.0 / 32},
        {9, 0, 0, false, 1.0 / 16},
        {10, 0, 0, false, 1.0 / 8},
        {11, 0, 0, false, 1.0 / 4},
        {12, 0, 0, false, 1.0 / 2},
        {13, 0, 0, false, 1.0},
        {14, 0, 0, false, 2.0},
        {15, 0, 0, false, 4.0},
        // The key-scale code (block * 2 + F-number bit 9) adds to the rate: all of it with the key-scale-rate bit,
        // its top two bits without.
        {11, 0, 512, true, 5.0 / 16},
        {11, 1, 0, true, 6.0 / 16},
        {11, 1, 512, true, 7.0 / 16},
        {11, 7, 512, false, 7.0 / 16},
        {5, 2, 0, false, 5.0 / 1024},
        {12, 0, 512, true, 5.0 / 8},
        {12, 1, 0, true, 6.0 / 8},
        {12, 1, 512, true, 7.0 / 8},
        {13, 1, 512, true, 7.0 / 4},
        {14, 1, 512, true, 7.0 / 2},
        {15, 1, 512, true, 4.0},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.character = (uint8_t)(0x21 | (c.keyScaleRate ? 0x10 : 0));
        carrier.attackDecay = (uint8_t)(0xF0 | c.rate);
        // Sustain level 15 lies so far down that the decay is still running at the end of each
        // window, even at 4 units a sample.
        carrier.sustainRelease = 0xF0;
        writeAll(chip.get(), toneScript(0, c.fnumber, c.block, carrier));
        const FmOperator &op = chip->operators[3];
        // Eight samples take the envelope past the instant attack, so the start level read below
        // already belongs to the decay.
        steps(chip.get(), 8);
        ASSERT_EQ(op.envelopePhase, FM_DECAY);
        // Long enough for about 64 units at each speed: 262144 samples at 1/4096, 16 samples at 4.
        // It is then cut to a multiple of 8, for 5/16 from 204 to 200 samples.
        int window = (int)(64 / c.unitsPerSample);
        window -= window % 8;
        int start = op.attenuation;
        steps(chip.get(), window);
        double units = op.attenuation - start;
        // One unit of tolerance is needed because the attenuation is a whole number: 200 samples
        // at 5/16 would be 62.5 units.
        EXPECT_NEAR(units, window * c.unitsPerSample, 1.0)
            << "decay " << c.rate << " block " << c.block << " F-number " << c.fnumber << " over " << window;
    }
}

TEST(Opl3Envelope, RateZeroHoldsTheLevel)
{
    auto chip = makeChip();
    OperatorPatch carrier;
    carrier.attackDecay = 0xF0;    // decay 0
    carrier.sustainRelease = 0x80; // sustain level 8: never reached
    writeAll(chip.get(), toneScript(0, 580, 4, carrier));
    // Decay 1 takes 4096 samples a unit without key scaling, so 20000 samples would show at least
    // 4 units of movement. The note's key-scale code is 9, yet it must not lift rate 0 off the
    // spot.
    steps(chip.get(), 20000);
    EXPECT_EQ(chip->operators[3].attenuation, 0);
    EXPECT_EQ(chip->operators[3].envelopePhase, FM_DECAY);
    EXPECT_EQ(chip->operators[0].attenuation, OPL3_SILENT) << "attack 0 never starts";
}

// The sustaining bit, 0x20 of the first operator register, decides what happens once the sustain
// level is reached. With it the level is held; without it the level goes on falling at the release
// rate while the key is down.
TEST(Opl3Envelope, PercussiveSoundDecaysAtTheReleaseRateWhileKeyed)
{
    auto chip = makeChip();
    OperatorPatch carrier;
    carrier.character = 0x01; // not sustaining
    carrier.attackDecay = 0xF0;
    carrier.sustainRelease = 0x0D; // sustain level 0, release 13
    writeAll(chip.get(), toneScript(0, 580, 4, carrier));
    steps(chip.get(), 4);
    ASSERT_EQ(chip->operators[3].envelopePhase, FM_SUSTAIN);
    int start = chip->operators[3].attenuation;
    // High 13 with low 2 is 6/4 units a sample, so 100 samples add exactly 150.
    steps(chip.get(), 100);
    // Key-scale code 9 (block 4, F-number bit 9) adds 2 to the effective rate: high 13, low 2.
    EXPECT_EQ(chip->operators[3].attenuation - start, 150);
    // The key is still held, so the fall measured above cannot come from a key-off.
    EXPECT_EQ(chip->operators[3].keySources, FM_KEY_MELODIC);
}

TEST(Opl3Envelope, ReleaseEndsInSilence)
{
    struct Case
    {
        int waveform;
        bool minusOne; // the sine's negative half of silence is -1
    };
    for (Case c : {Case{0, true}, Case{2, false}})
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.waveform = (uint8_t)c.waveform;
        carrier.sustainRelease = 0x07;
        writeAll(chip.get(), toneScript(0, 580, 4, carrier));
        steps(chip.get(), 1000);
        // Block 4 and the top F-number bits (580 is 0x244) are repeated with the key bit 0x20 left
        // out, so the pitch stays the same during the release.
        OPL3Emu_WriteRegister(chip.get(), 0xB0, 0x12); // key off
        std::vector<uint16_t> seen;
        int samples = 0;
        // The loop waits for exact equality, so the release has to land on the silent value itself
        // and not step over it. The levels on the way are kept for the check after the loop.
        while (chip->operators[3].attenuation != OPL3_SILENT)
        {
            steps(chip.get(), 1);
            seen.push_back(chip->operators[3].attenuation);
            ASSERT_LT(++samples, 1 << 20);
        }
        for (uint16_t a : seen)
            EXPECT_FALSE(a >= 0x1F8 && a < OPL3_SILENT) << "the floor snaps to silence from " << a;
        auto left = side(steps(chip.get(), 2000), 0);
        EXPECT_EQ(maxOf(left), 0) << "waveform " << c.waveform;
        EXPECT_EQ(minOf(left), c.minusOne ? -1 : 0) << "waveform " << c.waveform;
        // After 2000 further samples the attenuation still has to stand at silence: a release that
        // kept adding would wrap or leave the range.
        EXPECT_EQ(chip->operators[3].attenuation, OPL3_SILENT);
    }
}

TEST(Opl3Envelope, SustainLevelFifteenDecaysToTheFloor)
{
    auto chip = makeChip();
    OperatorPatch carrier;
    carrier.attackDecay = 0xFC;
    carrier.sustainRelease = 0xF0;
    writeAll(chip.get(), toneScript(0, 580, 4, carrier));
    // Sustain level 15 is stored as 31, and the decay stops at the stored level times 16. That is
    // 496, where the sine gives nothing but 0 and -1; a stored 15 would stop at 240, still
    // audible.
    EXPECT_EQ(chip->operators[3].sustainLevel, 31);
    steps(chip.get(), 20000);
    EXPECT_EQ(chip->operators[3].envelopePhase, FM_SUSTAIN);
    EXPECT_GE(chip->operators[3].attenuation, 31 << 4);
    auto left = side(steps(chip.get(), 1000), 0);
    EXPECT_LE(maxOf(left), 0);
    EXPECT_GE(minOf(left), -1);
}

TEST(Opl3Envelope, KeyOnInReleaseRestartsTheAttackAndThePhase)
{
    struct Case
    {
        int releaseSamples; // between key-off and key-on; 0 writes both between the same two samples
    };
    // Zero release samples is the hard case: the chip makes no sample between key-off and key-on,
    // yet the key-on must count as a new one.
    for (Case c : {Case{300}, Case{0}})
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.attackDecay = 0xF0;
        carrier.sustainRelease = 0x08;
        writeAll(chip.get(), toneScript(0, 580, 4, carrier));
        steps(chip.get(), 1000);
        OPL3Emu_WriteRegister(chip.get(), 0xB0, 0x12);
        steps(chip.get(), c.releaseSamples);
        const FmOperator &op = chip->operators[3];
        if (c.releaseSamples)
        {
            EXPECT_EQ(op.envelopePhase, FM_RELEASE);
            EXPECT_GT(op.attenuation, 0);
        }
        // A slow attack from the release level, so that the restart is seen in the attack phase.
        OPL3Emu_WriteRegister(chip.get(), 0x63, 0x40);
        // The same block and F-number bits as in the key-off, now with the key bit 0x20.
        OPL3Emu_WriteRegister(chip.get(), 0xB0, 0x32);
        // Read before the step, because the restart replaces the accumulator in the same sample
        // that still plays the old value. The output phase is the accumulator shifted right by 9.
        uint32_t before = op.phaseAccumulator;
        steps(chip.get(), 1);
        EXPECT_EQ(op.phaseOutput, before >> 9) << "the restart sample still plays the old phase";
        // With no release in between the level is still 0, so the attack has nothing to climb and
        // its phase cannot be relied on after the step. Only the phase restart is checked in that
        // case.
        if (c.releaseSamples)
        {
            EXPECT_EQ(op.envelopePhase, FM_ATTACK);
        }
        // 4640 is a single increment, (580 << 4) >> 1 at multiple 1, so the accumulator was set to
        // 0 and advanced once.
        EXPECT_EQ(op.phaseAccumulator, 4640u)
            << "the phase starts again from 0 after " << c.releaseSamples << " samples of release";
    }
}

namespace
{

// Four-operator pair 0/3 in OPL3 mode: operators 1-4 are chip operators 0, 3, 6 and 9.
const int fourOpOperators[4] = {0, 3, 6, 9};

// Builds a four-operator voice in which only the operator with index loud sounds. OPL3 mode is set
// before the pair bit, because the pair bit does nothing without it. Bit 1 of the algorithm goes
// to channel 0 and bit 0 to channel 3. Only channel 0 gets a frequency and a key-on, since channel
// 3 follows it.
RegScript fourOpScript(int algorithm, int loud)
{
    RegScript s = {{0x105, 1}, {0x104, 1}};
    for (int k = 0; k < 4; k++)
        addOperator(s, fourOpOperators[k], k == loud ? OperatorPatch() : silentOperator());
    s.push_back({0xC0, (uint8_t)(0x30 | (algorithm >> 1))});
    s.push_back({0xC3, (uint8_t)(0x30 | (algorithm & 1))});
    addFrequency(s, 0, 580, 4, true);
    return s;
}

} // namespace

TEST(Opl3Connections, FourOperatorAlgorithms)
{
    struct Case
    {
        int algorithm;      // connection of channel 0, then of channel 3
        bool heard[4];      // which operator alone is heard
        int modulatedBy[4]; // the operator (1-4) that modulates each, 0 for none, -1 for its own feedback
        const char *name;
    };
    // An operator is heard alone exactly when it ends a chain. In algorithm 2, operator 1 stands
    // by itself and operator 4 ends the chain 2 -> 3 -> 4, so those two are audible and 2 and 3
    // only modulate.
    const Case cases[] = {
        {0, {false, false, false, true}, {-1, 1, 2, 3}, "1 -> 2 -> 3 -> 4"},
        {1, {false, true, false, true}, {-1, 1, 0, 3}, "(1 -> 2) + (3 -> 4)"},
        {2, {true, false, false, true}, {-1, 0, 2, 3}, "1 + (2 -> 3 -> 4)"},
        {3, {true, false, true, true}, {-1, 0, 2, 0}, "1 + (2 -> 3) + 4"},
    };
    for (const Case &c : cases)
    {
        for (int loud = 0; loud < 4; loud++)
        {
            auto chip = makeChip();
            writeAll(chip.get(), fourOpScript(c.algorithm, loud));
            // The other three operators give exact zeros, so a modulator that is not heard leaves
            // a maximum of 0, and one that is heard keeps the undisturbed peak of 4084.
            auto out = steps(chip.get(), 2000);
            EXPECT_EQ(maxOf(out, 20) > 0, c.heard[loud]) << c.name << ": operator " << loud + 1 << " alone";
            if (c.heard[loud])
            {
                EXPECT_EQ(maxOf(out, 20), 4084) << c.name << ": operator " << loud + 1 << " at full level";
            }
            // The routing depends on the connection bits and not on which operator is loud, so it
            // is checked once for each algorithm.
            if (loud == 0)
            {
                for (int k = 0; k < 4; k++)
                {
                    const FmOperator &op = chip->operators[fourOpOperators[k]];
                    // Modulation inputs are pointers into the chip itself, so addresses are
                    // compared and not values. The table counts operators from 1, hence the minus
                    // one; 0 stands for the chip's constant zero.
                    const int16_t *expected = c.modulatedBy[k] < 0 ? &op.feedbackInput
                                              : c.modulatedBy[k] == 0
                                                  ? &chip->zero
                                                  : &chip->operators[fourOpOperators[c.modulatedBy[k] - 1]].output;
                    EXPECT_EQ(op.modulation, expected) << c.name << ": input of operator " << k + 1;
                }
                for (const int16_t *o : chip->channels[3].outputs)
                    EXPECT_EQ(o, &chip->zero) << c.name << ": the pair is heard through its first channel";
            }
        }
    }
}

TEST(Opl3Connections, PairFollowsItsFirstChannelOnlyInOpl3Mode)
{
    for (int mode : {1, 0})
    {
        auto chip = makeChip();
        OPL3Emu_WriteRegister(chip.get(), 0x105, (uint8_t)mode);
        OPL3Emu_WriteRegister(chip.get(), 0x104, 0x3F);
        // Channel 3 gets a frequency of its own first, 0x111 at block 1. Channel 0's later write
        // must then overwrite it when the two are paired, and leave it alone when they are not.
        OPL3Emu_WriteRegister(chip.get(), 0xA3, 0x11);
        OPL3Emu_WriteRegister(chip.get(), 0xB3, 0x05);
        OPL3Emu_WriteRegister(chip.get(), 0xA0, 0x44);
        OPL3Emu_WriteRegister(chip.get(), 0xB0, 0x32);
        const FmChannel &second = chip->channels[3];
        bool keyed[4];
        for (int k = 0; k < 4; k++)
            keyed[k] = chip->operators[fourOpOperators[k]].keySources == FM_KEY_MELODIC;
        if (mode)
        {
            EXPECT_EQ(second.fnumber, 580) << "the second channel takes the first one's F-number";
            EXPECT_EQ(second.block, 4);
            EXPECT_EQ(second.keyScaleCode, chip->channels[0].keyScaleCode);
            EXPECT_TRUE(keyed[0] && keyed[1] && keyed[2] && keyed[3]) << "one key-on keys all four operators";
        }
        else
        {
            EXPECT_EQ(second.fnumber, 0x111) << "OPL2 mode: channel 3 is a channel of its own";
            EXPECT_EQ(second.block, 1);
            EXPECT_TRUE(keyed[0] && keyed[1] && !keyed[2] && !keyed[3]);
            EXPECT_EQ(chip->operators[6].modulation, &chip->operators[6].feedbackInput);
            EXPECT_EQ(chip->operators[9].modulation, &chip->operators[6].output) << "two-operator routing";
        }
    }
}

// The six bits of register 0x104 pair each channel with the one three above it, three pairs in
// each bank. Checking all 18 channels for every bit also shows that no other pair is touched.
TEST(Opl3Connections, PairBitsSelectTheirChannels)
{
    const int pairs[6][2] = {{0, 3}, {1, 4}, {2, 5}, {9, 12}, {10, 13}, {11, 14}};
    for (int bit = 0; bit < 6; bit++)
    {
        auto chip = makeChip();
        OPL3Emu_WriteRegister(chip.get(), 0x105, 1);
        OPL3Emu_WriteRegister(chip.get(), 0x104, (uint8_t)(1 << bit));
        for (int ch = 0; ch < 18; ch++)
        {
            uint8_t expected = ch == pairs[bit][0]   ? FM_FOUR_OP_FIRST
                               : ch == pairs[bit][1] ? FM_FOUR_OP_SECOND
                                                     : FM_TWO_OP;
            EXPECT_EQ(chip->channels[ch].type, expected) << "bit " << bit << " channel " << ch;
        }
        // The pair's first channel's key-on keys both channels' operators.
        OPL3Emu_WriteRegister(chip.get(), channelReg(0xB0, pairs[bit][0]), 0x20);
        EXPECT_EQ(chip->operators[secondOperator(pairs[bit][1])].keySources, FM_KEY_MELODIC) << "bit " << bit;
        // Clearing the bit has to rebuild the routing too. While paired, the second channel's
        // outputs point at the constant zero, and it would stay mute if they were left there.
        OPL3Emu_WriteRegister(chip.get(), 0x104, 0);
        EXPECT_EQ(chip->channels[pairs[bit][1]].type, FM_TWO_OP);
        EXPECT_EQ(chip->channels[pairs[bit][1]].outputs[0], &chip->operators[secondOperator(pairs[bit][1])].output);
    }
}

// With its modulator silent the bass drum shows plainly that rhythm mode adds the carrier's output
// twice. The channel's own key stays off: 0xBD alone starts the drum, with bit 0x20 for rhythm
// mode and 0x10 for the drum.
TEST(Opl3Rhythm, BassDrumIsHeardTwice)
{
    auto chip = makeChip();
    RegScript s;
    addOperator(s, 12, silentOperator());
    addOperator(s, 15, OperatorPatch());
    s.push_back({0xC6, 0x31});
    addFrequency(s, 6, 580, 4, false);
    s.push_back({0xBD, 0x30});
    writeAll(chip.get(), s);
    auto left = side(steps(chip.get(), 4000), 0);
    EXPECT_EQ(maxOf(left, 10), 2 * 4084);
    EXPECT_EQ(minOf(left, 10), 2 * -4085);
}

// The bass drum takes both operators of channel 6, while each other drum takes a single operator
// of channels 7 and 8. All 36 operators are compared, so a key bit that reached a wrong operator
// would show.
TEST(Opl3Rhythm, KeyBitsKeyTheirDrums)
{
    struct Case
    {
        uint8_t bit;
        std::vector<int> operators;
        const char *drum;
    };
    const Case cases[] = {
        {0x10, {12, 15}, "bass drum"}, {0x08, {16}, "snare drum"}, {0x04, {14}, "tom-tom"},
        {0x02, {17}, "top cymbal"},    {0x01, {13}, "hi-hat"},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        OPL3Emu_WriteRegister(chip.get(), 0xBD, (uint8_t)(0x20 | c.bit));
        for (int op = 0; op < 36; op++)
        {
            bool expected = std::find(c.operators.begin(), c.operators.end(), op) != c.operators.end();
            EXPECT_EQ(chip->operators[op].keySources, expected ? FM_KEY_RHYTHM : 0) << c.drum << ", operator " << op;
        }
        // Without rhythm mode the key bits do nothing and the drums' keys are cleared.
        OPL3Emu_WriteRegister(chip.get(), 0xBD, c.bit);
        for (int op = 0; op < 36; op++)
        {
            EXPECT_EQ(chip->operators[op].keySources, 0) << c.drum << ", operator " << op;
            EXPECT_EQ(chip->operators[op].envelopePhase, FM_RELEASE) << c.drum << ", operator " << op;
        }
    }
}

// An operator remembers who holds its key as separate bits. It goes into release only when the
// last bit is cleared, so ending the drum must not cut off a note on the same channel.
TEST(Opl3Rhythm, MelodicKeyAndDrumKeyAreSeparateSources)
{
    auto chip = makeChip();
    OPL3Emu_WriteRegister(chip.get(), 0xBD, 0x30);
    OPL3Emu_WriteRegister(chip.get(), 0xB6, 0x20);
    EXPECT_EQ(chip->operators[15].keySources, FM_KEY_MELODIC | FM_KEY_RHYTHM);
    steps(chip.get(), 1);
    OPL3Emu_WriteRegister(chip.get(), 0xBD, 0x20);
    EXPECT_EQ(chip->operators[15].keySources, FM_KEY_MELODIC) << "the melodic key still holds the note";
    EXPECT_NE(chip->operators[15].envelopePhase, FM_RELEASE);
    OPL3Emu_WriteRegister(chip.get(), 0xB6, 0x00);
    EXPECT_EQ(chip->operators[15].envelopePhase, FM_RELEASE);
}

TEST(Opl3Rhythm, ChannelsReturnToMelodicRouting)
{
    auto chip = makeChip();
    OPL3Emu_WriteRegister(chip.get(), 0xBD, 0x20);
    for (int ch = 6; ch < 9; ch++)
        EXPECT_EQ(chip->channels[ch].type, FM_RHYTHM);
    // In rhythm mode channel 7 carries two separate drums, so its output slots lead to operators
    // 13 and 16 instead of a modulator and carrier pair.
    EXPECT_EQ(chip->channels[7].outputs[0], &chip->operators[13].output);
    EXPECT_EQ(chip->channels[7].outputs[3], &chip->operators[16].output);
    // Leaving rhythm mode must restore the types, the output slots and the modulation inputs
    // together; any one left over would make later notes on these channels sound wrong.
    OPL3Emu_WriteRegister(chip.get(), 0xBD, 0x00);
    for (int ch = 6; ch < 9; ch++)
    {
        EXPECT_EQ(chip->channels[ch].type, FM_TWO_OP);
        EXPECT_EQ(chip->channels[ch].outputs[0], &chip->operators[secondOperator(ch)].output);
        EXPECT_EQ(chip->channels[ch].outputs[1], &chip->zero);
        EXPECT_EQ(chip->operators[secondOperator(ch)].modulation, &chip->operators[firstOperator(ch)].output);
    }
}

TEST(Opl3Rhythm, NoiseStartsFromOne)
{
    auto chip = makeChip();
    EXPECT_EQ(chip->noise, 1u);
    steps(chip.get(), 1);
    // One chip sample advances the 23-bit register once per operator.
    uint32_t noise = 1;
    // Bits 0 and 14 are combined and fed back into bit 22. From 1 the first step gives 1 << 22. A
    // register of 0 would feed back 0 for ever, so the start value must not be 0.
    for (int i = 0; i < 36; i++)
        noise = (noise >> 1) | (((noise ^ (noise >> 14)) & 1) << 22);
    EXPECT_EQ(chip->noise, noise);
}

namespace
{

// The low five bits of keys choose the drums, as in register 0xBD. That register comes last, so
// that a drum starts with its patch and pitch in place even when the script is queued and its
// writes arrive one by one. The channel keys stay off, and each channel has its own pitch.
RegScript drumScript(uint8_t keys)
{
    RegScript s;
    for (int op = 12; op < 18; op++)
    {
        OperatorPatch p;
        p.attackDecay = 0xF4;
        p.sustainRelease = 0x75;
        addOperator(s, op, p);
    }
    s.push_back({0xC6, 0x30});
    s.push_back({0xC7, 0x30});
    s.push_back({0xC8, 0x30});
    addFrequency(s, 6, 400, 2, false);
    addFrequency(s, 7, 700, 5, false);
    addFrequency(s, 8, 550, 6, false);
    s.push_back({0xBD, (uint8_t)(0x20 | keys)});
    return s;
}

} // namespace

TEST(Opl3Rhythm, DrumPhasesComeFromTheHiHatCymbalAndNoise)
{
    auto chip = makeChip();
    writeAll(chip.get(), drumScript(0x1F));
    std::vector<int> hiHat, snare, cymbal;
    for (int i = 0; i < 20000; i++)
    {
        // The hi-hat works with the cymbal's bits of the previous sample, the cymbal with its own.
        uint8_t tc3 = chip->tc3, tc5 = chip->tc5;
        steps(chip.get(), 1);
        uint32_t hiHatBits = (chip->hh3 ^ tc5) | (tc3 ^ tc5) | (chip->hh2 ^ chip->hh7);
        uint32_t cymbalBits = (chip->hh3 ^ chip->tc5) | (chip->tc3 ^ chip->tc5) | (chip->hh2 ^ chip->hh7);
        // Shifting right by 9 leaves the top bit of the ten-bit phase, which decides the half of
        // the wave the drum plays. The lower bits are covered by the lists of values at the end.
        ASSERT_EQ(chip->operators[13].phaseOutput >> 9, hiHatBits) << "sample " << i;
        ASSERT_EQ(chip->operators[17].phaseOutput >> 9, cymbalBits) << "sample " << i;
        ASSERT_EQ((chip->operators[16].phaseOutput >> 9) & 1, chip->hh8) << "sample " << i;
        hiHat.push_back(chip->operators[13].phaseOutput);
        snare.push_back(chip->operators[16].phaseOutput);
        cymbal.push_back(chip->operators[17].phaseOutput);
    }
    auto sorted = [](std::vector<int> v)
    {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    // Comparing whole sets proves two things: no other phase occurs, and each listed one does
    // occur within 20000 samples. The hi-hat's four values are two pairs that differ by 0x200, the
    // cymbal's two differ by the same bit.
    EXPECT_EQ(sorted(hiHat), (std::vector<int>{0x34, 0xD0, 0x234, 0x2D0}));
    EXPECT_EQ(sorted(snare), (std::vector<int>{0x000, 0x100, 0x200, 0x300}));
    EXPECT_EQ(sorted(cymbal), (std::vector<int>{0x80, 0x280}));
}

TEST(Opl3Stereo, AfterResetBothSidesAtUnityAndTheRightOneSampleLate)
{
    auto chip = makeChip();
    RegScript s = toneScript();
    // The write to 0xC0 is taken out so that the gains and the routing seen below are the ones the
    // reset left.
    s.erase(std::remove_if(s.begin(), s.end(), [](const RegWrite &w) { return w.reg == 0xC0; }), s.end());
    writeAll(chip.get(), s);
    EXPECT_EQ(chip->channels[0].leftGain, 65536);
    EXPECT_EQ(chip->channels[0].rightGain, 65536);
    auto out = steps(chip.get(), 3000);
    EXPECT_EQ(out[1], 0) << "the right output of the first step";
    // The right output repeats the left one of the step before. Other tests here therefore compare
    // one side at a time, or only look at peaks.
    for (size_t i = 1; i < out.size() / 2; i++)
        ASSERT_EQ(out[2 * i + 1], out[2 * (i - 1)]) << "sample " << i;
    EXPECT_EQ(maxOf(side(out, 1)), 4084);
}

TEST(Opl3Stereo, OutputBits)
{
    struct Case
    {
        int mode;           // register 0x105
        uint8_t connection; // register 0xC0
        int32_t left, right;
    };
    // In OPL3 mode bit 0x10 opens the left side and 0x20 the right, and with neither the channel
    // is mute. In OPL2 mode the bits are ignored and both sides stay at unity.
    const Case cases[] = {
        {1, 0x00, 0, 0},         {1, 0x10, 65536, 0},     {1, 0x20, 0, 65536},
        {1, 0x30, 65536, 65536}, {0, 0x00, 65536, 65536}, {0, 0x10, 65536, 65536},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        RegScript s = toneScript();
        // The mode goes to the front so that the connection register is already written in the
        // mode of the case.
        s.insert(s.begin(), {0x105, (uint8_t)c.mode});
        for (RegWrite &w : s)
            if (w.reg == 0xC0)
                w.value = c.connection;
        writeAll(chip.get(), s);
        EXPECT_EQ(chip->channels[0].leftGain, c.left) << "mode " << c.mode << " 0xC0 = " << (int)c.connection;
        EXPECT_EQ(chip->channels[0].rightGain, c.right) << "mode " << c.mode << " 0xC0 = " << (int)c.connection;
        auto out = steps(chip.get(), 2000);
        EXPECT_EQ(maxOf(side(out, 0)), c.left ? 4084 : 0);
        EXPECT_EQ(maxOf(side(out, 1)), c.right ? 4084 : 0);
    }
}

TEST(Opl3Stereo, PanExtension)
{
    struct Case
    {
        uint8_t pan;
        int32_t left, right;
    };
    // Right is table entry pan and left is entry 255 - pan. At 128 that is entries 128 and 127, so
    // the middle is not quite even, and no pan reaches the full gain of 65536.
    const Case cases[] = {
        {0, 65534, 0},
        {128, 46055, 46340},
        {255, 0, 65534},
        {64, 60392, 25079},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        RegScript s = toneScript();
        s.insert(s.begin(), {0x105, 3});
        s.push_back({0xD0, c.pan});
        writeAll(chip.get(), s);
        EXPECT_EQ(chip->channels[0].leftGain, c.left) << "pan " << (int)c.pan;
        EXPECT_EQ(chip->channels[0].rightGain, c.right) << "pan " << (int)c.pan;
        auto out = steps(chip.get(), 2000);
        // Gains are 16.16 factors and the product is cut off: at pan 0 the left peak is (4084 *
        // 65534) >> 16 = 4083, one less than without the extension.
        EXPECT_EQ(maxOf(side(out, 0)), (4084 * c.left) >> 16) << "pan " << (int)c.pan;
        EXPECT_EQ(maxOf(side(out, 1)), (4084 * c.right) >> 16) << "pan " << (int)c.pan;
        // The extension keeps the pan through later connection writes.
        OPL3Emu_WriteRegister(chip.get(), 0xC0, 0x00);
        EXPECT_EQ(chip->channels[0].leftGain, c.left) << "pan " << (int)c.pan;
    }
    auto chip = makeChip();
    OPL3Emu_WriteRegister(chip.get(), 0x105, 1);
    OPL3Emu_WriteRegister(chip.get(), 0xD0, 0);
    EXPECT_EQ(chip->channels[0].rightGain, 65536) << "pans need the stereo extension";
}

// The F-number's low byte serves as a marker that shows after which step each queued write has
// taken effect.
TEST(Opl3WriteBuffer, QueuedWritesReachTheChipTwoSamplesApart)
{
    auto chip = makeChip();
    OPL3Emu_QueueWrite(chip.get(), 0xA0, 0x11);
    OPL3Emu_QueueWrite(chip.get(), 0xA0, 0x22);
    std::vector<int> changes;
    uint16_t last = chip->channels[0].fnumber;
    for (int i = 0; i < 10; i++)
    {
        steps(chip.get(), 1);
        // The two values differ from each other and from the initial one, so each applied write is
        // seen as exactly one change.
        if (chip->channels[0].fnumber != last)
            changes.push_back(i);
        last = chip->channels[0].fnumber;
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1] - changes[0], 2);
    EXPECT_EQ(chip->channels[0].fnumber, 0x22);

    // A write long after the last one is due at once.
    steps(chip.get(), 100);
    OPL3Emu_QueueWrite(chip.get(), 0xA0, 0x33);
    steps(chip.get(), 1);
    EXPECT_EQ(chip->channels[0].fnumber, 0x33);
}

TEST(Opl3WriteBuffer, FullBufferAppliesTheOldestWriteAtOnce)
{
    auto chip = makeChip();
    // Each write carries its own number, so the F-number later tells which one was applied. Only
    // the low byte survives, hence the mask of 0xFF further down.
    for (int i = 0; i < OPL3_WRITE_BUFFER; i++)
        OPL3Emu_QueueWrite(chip.get(), 0xA0, (uint8_t)i);
    EXPECT_EQ(chip->channels[0].fnumber, 0) << "nothing applied yet";
    EXPECT_EQ(chip->sampleNumber, 0u);
    OPL3Emu_QueueWrite(chip.get(), 0xA0, 0xEE);
    EXPECT_EQ(chip->channels[0].fnumber, 0) << "the oldest write (value 0) is applied";
    EXPECT_EQ(chip->sampleNumber, 2u) << "the chip's time moves to its due time";
    // Each further write to the full buffer pushes out one more entry and moves the time on by
    // that entry's two samples.
    OPL3Emu_QueueWrite(chip.get(), 0xA0, 0xEF);
    EXPECT_EQ(chip->channels[0].fnumber, 1);
    EXPECT_EQ(chip->sampleNumber, 4u);
    // The rest arrive in order, two samples apart, the two newest last.
    std::vector<uint16_t> seen;
    for (int i = 0; i < 2 * OPL3_WRITE_BUFFER + 10; i++)
    {
        steps(chip.get(), 1);
        if (seen.empty() || seen.back() != chip->channels[0].fnumber)
            seen.push_back(chip->channels[0].fnumber);
    }
    // Value 1 is already applied when the loop begins. Then come 2 up to the buffer size minus 1
    // and the two late writes, which makes one more than the buffer size.
    ASSERT_EQ(seen.size(), (size_t)OPL3_WRITE_BUFFER + 1);
    EXPECT_EQ(seen[0], 1);
    for (int i = 2; i < OPL3_WRITE_BUFFER; i++)
        ASSERT_EQ(seen[i - 1], i & 0xFF) << "write " << i;
    EXPECT_EQ(seen[OPL3_WRITE_BUFFER - 1], 0xEE);
    EXPECT_EQ(seen[OPL3_WRITE_BUFFER], 0xEF);
}

TEST(Opl3WriteBuffer, QueuedScriptSoundsLikeTheDirectOneLater)
{
    auto direct = makeChip();
    auto queued = makeChip();
    RegScript s = toneScript();
    writeAll(direct.get(), s);
    queueAll(queued.get(), s);
    auto a = steps(direct.get(), 3000);
    auto b = steps(queued.get(), 3000);
    // The last write is due at sample 2 * size and applied at the end of that sample.
    size_t delay = 2 * s.size() + 1;
    // The script has 13 writes, so the delay is 27 samples. The key-on is the last of them and
    // restarts the phase, so the samples made while the earlier writes arrive do not shift the
    // tone.
    for (size_t i = 0; i + delay < 3000; i++)
        ASSERT_EQ(b[2 * (i + delay)], a[2 * i]) << "sample " << i;
}

TEST(Opl3Resampler, RateRatio)
{
    struct Case
    {
        int32_t rate, ratio;
    };
    // The ratio is rate * 1024 / 49716, cut off: 44100 gives 908.3 and so 908. Rates below 8000,
    // zero and negative ones included, get the ratio of 8000; 48 by itself would give 0.
    const Case cases[] = {
        {8000, 164},   {11025, 227}, {22050, 454}, {44100, 908}, {48000, 988},  {49716, 1024},
        {96000, 1977}, {7999, 164},  {48, 164},    {0, 164},     {-44100, 164},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip(c.rate);
        EXPECT_EQ(chip->rateRatio, c.ratio) << "rate " << c.rate;
        int16_t out[2];
        OPL3Emu_StepResampled(chip.get(), out);
    }
}

TEST(Opl3Resampler, ChipRateGivesTheChipSamplesLate)
{
    auto resampled = makeChip(OPL3_CHIP_RATE);
    auto plain = makeChip(OPL3_CHIP_RATE);
    writeAll(resampled.get(), toneScript());
    writeAll(plain.get(), toneScript());
    auto chipSamples = steps(plain.get(), 2000);
    std::vector<int16_t> out(2 * 2002);
    OPL3Emu_Render(resampled.get(), out.data(), 2002);
    // Four values are two stereo frames: the resampler holds back two chip samples even when no
    // conversion is needed. That is why 2002 frames are rendered to compare 2000.
    for (size_t i = 0; i < 2000 * 2; i++)
        ASSERT_EQ(out[i + 4], chipSamples[i]) << "value " << i;
}

TEST(Opl3Resampler, TwiceTheChipRateInterpolatesHalfway)
{
    auto resampled = makeChip(2 * OPL3_CHIP_RATE);
    auto plain = makeChip();
    ASSERT_EQ(resampled->rateRatio, 2048);
    writeAll(resampled.get(), toneScript());
    writeAll(plain.get(), toneScript());
    auto chipSamples = steps(plain.get(), 1000);
    std::vector<int16_t> out(2 * 2002);
    OPL3Emu_Render(resampled.get(), out.data(), 2002);
    // Each chip sample covers two output frames. Frame 2i + 2 is sample i - 1 itself and frame 2i
    // + 3 the mean of it and the next, so the last index used is 2 * 999 + 3 = 2001, the final
    // rendered frame.
    for (size_t i = 1; i < 1000; i++)
        for (int s = 0; s < 2; s++)
        {
            int16_t a = chipSamples[2 * (i - 1) + s], b = chipSamples[2 * i + s];
            ASSERT_EQ(out[2 * (2 * i + 2) + s], a) << "sample " << i;
            ASSERT_EQ(out[2 * (2 * i + 3) + s], (a + b) / 2) << "sample " << i;
        }
}

TEST(Opl3Resampler, RenderIsStepResampledRepeated)
{
    auto a = makeChip(44100);
    auto b = makeChip(44100);
    writeAll(a.get(), toneScript());
    writeAll(b.get(), toneScript());
    std::vector<int16_t> rendered(2 * 5000), stepped(2 * 5000);
    OPL3Emu_Render(a.get(), rendered.data(), 5000);
    for (int i = 0; i < 5000; i++)
        OPL3Emu_StepResampled(b.get(), &stepped[2 * i]);
    EXPECT_EQ(rendered, stepped);
    // Equal sound is not enough: both ways must also have moved the chip's time by the same
    // amount, about 5639 chip samples here.
    EXPECT_EQ(a->sampleNumber, b->sampleNumber);
    // 1024 / 908 chip samples per output sample.
    EXPECT_NEAR((double)a->sampleNumber, 5000 * 1024.0 / 908, 2);
}

namespace
{

// Copies the raw bytes, pointers included. Only snapshots of one and the same chip can be
// compared, because each chip's routing points into itself.
std::vector<uint8_t> snapshot(const FmChip &chip)
{
    std::vector<uint8_t> bytes(sizeof chip);
    memcpy(bytes.data(), (const void *)&chip, sizeof chip);
    return bytes;
}

// A chip with every operator and channel register written, so that an ignored write would show.
std::unique_ptr<FmChip> busyChip()
{
    auto chip = makeChip();
    OPL3Emu_WriteRegister(chip.get(), 0x105, 3);
    for (int ch = 0; ch < 18; ch++)
    {
        RegScript s = toneScript(ch, 300 + 20 * ch, ch % 8);
        writeAll(chip.get(), s);
    }
    steps(chip.get(), 100);
    return chip;
}

} // namespace

TEST(Opl3Registers, WritesThatAddressNothingAreIgnored)
{
    std::vector<uint16_t> ignored;
    for (int bank = 0; bank < 2; bank++)
    {
        // A bank has 18 operators in three groups of six, each group starting 8 offsets after the
        // one before. The gaps after each group and all offsets from 0x18 on belong to no
        // operator.
        for (int base : {0x20, 0x40, 0x60, 0x80, 0xE0})
            for (int offset : {0x06, 0x07, 0x0E, 0x0F, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F})
                ignored.push_back((uint16_t)(bank * 0x100 + base + offset));
        for (int base : {0xA0, 0xB0, 0xC0, 0xD0})
            for (int n = 9; n < 16; n++)
                if (bank == 1 || base + n != 0xBD)
                    ignored.push_back((uint16_t)(bank * 0x100 + base + n));
        // Timers, status, test and the OPL2 waveform enable are not modelled.
        for (int reg = 0x00; reg < 0x20; reg++)
            if (!(bank == 0 && reg == 0x08) && !(bank == 1 && (reg == 0x04 || reg == 0x05)))
                ignored.push_back((uint16_t)(bank * 0x100 + reg));
    }
    auto chip = busyChip();
    for (uint16_t reg : ignored)
    {
        // Clear, set and mixed bits: whatever the chip holds in a field, at least one of the
        // values would change it if the write got through.
        for (uint8_t value : {0x00, 0xFF, 0x5A})
        {
            auto before = snapshot(*chip);
            OPL3Emu_WriteRegister(chip.get(), reg, value);
            ASSERT_EQ(snapshot(*chip), before) << "register 0x" << std::hex << reg << " value 0x" << (int)value;
        }
    }
}

// The code is block * 2 plus one bit of the F-number: bit 9 normally, bit 8 with note select.
// F-number 0x100 at block 3 thus gives 6 or 7, and 0x200 the other way round.
TEST(Opl3Registers, NoteSelectChoosesTheKeyScaleBit)
{
    struct Case
    {
        int noteSelect, fnumber, block, code;
    };
    const Case cases[] = {
        {0, 0x100, 3, 6}, {1, 0x100, 3, 7}, {0, 0x200, 3, 7}, {1, 0x200, 3, 6}, {0, 0x3FF, 7, 15}, {1, 0x0FF, 0, 0},
    };
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        OPL3Emu_WriteRegister(chip.get(), 0x08, (uint8_t)(c.noteSelect << 6));
        RegScript s;
        addFrequency(s, 4, c.fnumber, c.block, false);
        writeAll(chip.get(), s);
        EXPECT_EQ(chip->channels[4].keyScaleCode, c.code)
            << "NTS " << c.noteSelect << " F-number " << c.fnumber << " block " << c.block;
    }
}

TEST(Opl3Registers, KeyScaleAttenuationFollowsTheFrequency)
{
    auto chip = makeChip();
    OPL3Emu_WriteRegister(chip.get(), 0x43, 0xC0);
    const FmOperator &op = chip->operators[3];
    struct Case
    {
        int fnumber, block, attenuation;
    };
    // Each block below 8 takes off 32, and the base depends on the F-number: 580 at block 7 gives
    // 58 * 4 - 32 = 200 and at block 1 only 8. F-number 0 would give -32 and is held at 0.
    const Case cases[] = {
        {580, 4, 104}, // base 58: 58 * 4 - 4 * 32
        {580, 7, 200}, {1023, 7, 224}, {580, 1, 8}, {0, 7, 0}, {64, 7, 96},
    };
    for (const Case &c : cases)
    {
        RegScript s;
        addFrequency(s, 0, c.fnumber, c.block, false);
        writeAll(chip.get(), s);
        EXPECT_EQ(op.keyScaleAttenuation, c.attenuation) << "F-number " << c.fnumber << " block " << c.block;
    }
}

TEST(Opl3Modulation, TremoloIsATriangleOf210PositionsEvery64Samples)
{
    for (int deep : {0, 1})
    {
        auto chip = makeChip();
        OPL3Emu_WriteRegister(chip.get(), 0xBD, (uint8_t)(deep << 7));
        std::vector<int16_t> values;
        for (int i = 0; i < 2 * 13440; i++)
        {
            // Stored before the step, so index i is the value in force when sample i is made.
            values.push_back(chip->tremolo);
            steps(chip.get(), 1);
        }
        int top = deep ? 26 : 6;
        EXPECT_EQ(*std::max_element(values.begin(), values.end()), top);
        EXPECT_EQ(values[0], 0);
        // The position climbs to 105 and falls again, so position 209 counts as 1. It is shifted
        // right by 2 when deep and by 4 otherwise: 105 becomes 26 or 6. A full turn is 210 * 64 =
        // 13440 samples.
        EXPECT_EQ(values[64 * 104], 104 >> (deep ? 2 : 4));
        EXPECT_EQ(values[64 * 105], 105 >> (deep ? 2 : 4));
        EXPECT_EQ(values[64 * 209], 1 >> (deep ? 2 : 4));
        for (int i = 0; i < 13440; i++)
            ASSERT_EQ(values[i], values[i + 13440]) << "period of 13440 samples, sample " << i;
    }
}

TEST(Opl3Modulation, TremoloDepthIsHeard)
{
    for (int deep : {0, 1})
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        // Bit 0x80 switches tremolo on for this operator; without it the depth in 0xBD would have
        // no effect on the tone.
        carrier.character = 0xA1;
        RegScript s = toneScript(0, 580, 4, carrier);
        s.push_back({0xBD, (uint8_t)(deep << 7)});
        writeAll(chip.get(), s);
        auto left = side(steps(chip.get(), 13440 + 200), 0);
        // The peak of each cycle (113 samples) over one tremolo period.
        int16_t quietest = 4084;
        // A window of one whole cycle always holds a crest. The deep tremolo stays at 26 for three
        // positions, 192 samples, so with a stride of 16 some window lies wholly inside and its
        // maximum is the exact peak there.
        for (size_t i = 100; i + 113 < left.size(); i += 16)
            quietest =
                std::min(quietest, *std::max_element(left.begin() + (ptrdiff_t)i, left.begin() + (ptrdiff_t)i + 113));
        EXPECT_EQ(maxOf(left), 4084);
        // The deepest point adds 6 (1.1 dB) or 26 (4.9 dB) to the envelope.
        EXPECT_EQ(quietest, deep ? 2 * opl3Exponent[208] : 2 * opl3Exponent[48]) << "deep " << deep;
    }
}

TEST(Opl3Modulation, VibratoStepsThroughEightPositions)
{
    for (int deep : {0, 1})
    {
        auto chip = makeChip();
        OperatorPatch carrier;
        carrier.character = 0x61;
        RegScript s = toneScript(0, 580, 4, carrier);
        s.push_back({0xBD, (uint8_t)(deep << 6)});
        writeAll(chip.get(), s);
        auto left = side(steps(chip.get(), 8 * 1024), 0);
        // F-number 580: (580 >> 7) & 7 = 4, halved on odd positions, halved again unless deep, negated for 4-7.
        const int delta[8] = {0, 1, 2, 1, 0, -1, -2, -1};
        // Each position lasts 1024 samples. The measurement keeps clear of both ends, so no cycle
        // with a change of pitch in the middle is counted.
        for (int pos = 0; pos < 8; pos++)
        {
            int d = delta[pos] * (deep ? 2 : 1);
            // One F-number unit is 8 phase units a sample, about 0.76 Hz, so the tolerance of 0.25
            // Hz still tells neighbouring steps apart. The undisturbed pitch is about 440 Hz.
            double expected = 4640.0 * (580 + d) / 580 * OPL3_CHIP_RATE / (1 << 19);
            double measured =
                crossingFrequency(left, (size_t)pos * 1024 + 40, (size_t)pos * 1024 + 1010, OPL3_CHIP_RATE);
            EXPECT_NEAR(measured, expected, 0.25) << "position " << pos << " deep " << deep;
        }
    }
}

namespace
{

// Every part of the chip: melodic voices on both banks with several waveforms and feedback, a four-operator
// voice, the drums, pans, vibrato and tremolo, note-offs; all through the write buffer.
RegScript mixedScript()
{
    // The mode comes first because waveforms 4 to 7, the four-operator pair and the pans used
    // below all depend on it.
    RegScript s = {{0x105, 3}, {0x104, 0x01}, {0x08, 0x40}};
    for (int k = 0; k < 4; k++)
    {
        OperatorPatch p;
        p.character = (uint8_t)(0x20 | (k + 1));
        p.level = (uint8_t)(k * 6);
        p.attackDecay = 0xD3;
        p.waveform = (uint8_t)(k + 4);
        addOperator(s, fourOpOperators[k], p);
    }
    s.push_back({0xC0, 0x3D});
    s.push_back({0xC3, 0x30});
    s.push_back({0xD0, 40});
    addFrequency(s, 0, 345, 4, true);
    // Channels 0 and 3 are left out as the four-operator voice and 6 to 8 as the drums. The last
    // three lie in the second bank.
    for (int ch : {1, 2, 4, 5, 9, 13, 17})
    {
        OperatorPatch mod, car;
        mod.character = (uint8_t)(0xC0 | (ch % 16));
        mod.level = (uint8_t)(0x40 | (ch * 3));
        mod.attackDecay = 0xA5;
        mod.sustainRelease = 0x36;
        mod.waveform = (uint8_t)(ch % 8);
        car.attackDecay = (uint8_t)(0x80 | ch);
        car.sustainRelease = 0x47;
        car.waveform = (uint8_t)((ch * 3) % 8);
        addOperator(s, firstOperator(ch), mod);
        addOperator(s, secondOperator(ch), car);
        s.push_back({channelReg(0xC0, ch), (uint8_t)(0x30 | (ch % 7) << 1)});
        // The pans spread with the channel number up to 17 * 15 = 255, which is fully right and
        // still fits the register.
        s.push_back({channelReg(0xD0, ch), (uint8_t)(ch * 15)});
        addFrequency(s, ch, 200 + ch * 37, ch % 8, true);
    }
    for (const RegWrite &w : drumScript(0x1F))
        s.push_back(w);
    // The upper bits keep rhythm mode and make tremolo and vibrato deep. Keys 0x15 hold the bass
    // drum, tom-tom and hi-hat, so this write also releases the snare drum and the cymbal.
    s.push_back({0xBD, 0xE0 | 0x15});
    addFrequency(s, 2, 300, 3, false);
    addFrequency(s, 13, 600, 5, false);
    return s;
}

// Goes the full way from queued writes through the resampler, on a new chip each time so that no
// state carries over.
std::vector<int16_t> renderMixed(int32_t rate, int frames)
{
    auto chip = makeChip(rate);
    queueAll(chip.get(), mixedScript());
    std::vector<int16_t> out(2 * (size_t)frames);
    OPL3Emu_Render(chip.get(), out.data(), frames);
    return out;
}

// Hashes the samples as they lie in memory, so a difference of one in a single sample is enough to
// change the result.
uint64_t hashOf(const std::vector<int16_t> &v)
{
    return XXH64(v.data(), v.size() * sizeof(int16_t), 0);
}

} // namespace

// Two separate chips must agree first, which shows that the output depends on the writes alone;
// only then does a fixed hash mean anything.
TEST(Opl3Determinism, SameWritesGiveTheSameSamples)
{
    auto first = renderMixed(44100, 44100);
    auto second = renderMixed(44100, 44100);
    EXPECT_EQ(hashOf(first), hashOf(second));
    EXPECT_GT(maxOf(first), 1000) << "the script is heard";
    writeWav(outputFolder() / "mixed.wav", first, 44100);
    // Golden: changes only with a deliberate change of the chip's sound.
    EXPECT_EQ(hashOf(first), 0x8288bf4e2fc9d77cull) << std::hex << hashOf(first);
}

TEST(Opl3Determinism, DrumsGolden)
{
    struct Case
    {
        uint8_t key;
        const char *drum;
        uint64_t hash;
    };
    const Case cases[] = {
        {0x10, "bass_drum", 0x65fe50d2437f3ce2ull}, {0x08, "snare_drum", 0x22b1089118028451ull},
        {0x04, "tom-tom", 0xd9b40d5de86ab739ull},   {0x02, "top_cymbal", 0xff52fd5e3c8cd3e4ull},
        {0x01, "hi-hat", 0x02b785df73ecfa18ull},
    };
    // Asked for once, before the loop: each call empties the folder, so a call for every drum
    // would delete the files of the ones before.
    auto dir = outputFolder();
    for (const Case &c : cases)
    {
        auto chip = makeChip();
        writeAll(chip.get(), drumScript(c.key));
        // Taken straight from the chip at its own rate, so these hashes do not depend on the
        // resampler, and a mismatch here points at the drums themselves.
        auto out = steps(chip.get(), 16384);
        EXPECT_GT(maxOf(out), 500) << c.drum << " is heard";
        writeWav(dir / (std::string(c.drum) + ".wav"), out, OPL3_CHIP_RATE);
        EXPECT_EQ(hashOf(out), c.hash) << c.drum << ": 0x" << std::hex << hashOf(out);
    }
}
