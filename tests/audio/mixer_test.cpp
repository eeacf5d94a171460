// The mixer: tables, gains, voice lists and handles, stealing, the division service and its exact output.
#include "capture.h"
#include "mixer_priv.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace
{

// Holds the values recordFinished receives, in the order the mixer reports them. The finished
// callback is a plain function pointer that carries no context, so the list has to be reachable
// without one. A function-local static gives that, and it lives on from test to test.
std::vector<int32_t> &finishedValues()
{
    static std::vector<int32_t> values;
    return values;
}

void recordFinished(int32_t value)
{
    finishedValues().push_back(value);
}

// Collects the mixer's printed messages one after another, so a test can compare the text of
// several calls as one string. It outlives a test just as finishedValues does.
std::string &printed()
{
    static std::string text;
    return text;
}

// Stands in as the print hook and appends each formatted message to printed(). The text is cut at
// 511 characters by the buffer, while the returned count is vsnprintf's full length before any
// cut.
int recordPrint(const char *format, ...)
{
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    printed() += buffer;
    return n;
}

struct MixerTest : ::testing::Test
{
    // Both recorders are statics, so they are emptied before each test; otherwise an exact
    // comparison would also see what an earlier test in the same process left behind. The finished
    // callback is not installed here: a test that wants it sets it itself.
    void SetUp() override
    {
        finishedValues().clear();
        printed().clear();
        MV_SetPrintHook(recordPrint);
    }
};

// The stream frame at which the capture first holds a non-zero sample, or -1.
int64_t firstSoundingFrame(int32_t channels)
{
    // The capture is interleaved, so the sample index divided by the channel count is the frame:
    // in stereo, sample 1537 is the right half of frame 768. Frames count from the last
    // captureClearSamples, or from the opening if there was none.
    const std::vector<int16_t> &s = captureSamples();
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] != 0)
            return (int64_t)(i / (size_t)channels);
    return -1;
}

// The playing list's handles in list order.
std::vector<int32_t> playingHandles(void)
{
    std::vector<int32_t> handles;
    // The list is circular and mixer.playingList is its sentinel, not a voice, so the walk ends
    // when it comes back to that address. An empty list links to itself and yields no handles. No
    // lock is taken here, which suits the finished callback that calls this as well as the tests.
    for (Voice *v = mixer.playingList.next; v != &mixer.playingList; v = v->next)
        handles.push_back(v->handle);
    return handles;
}

} // namespace

// Table entries lie two cents apart, so 1 cent gives the same scale as 0, and 1199 the same as
// 1198. Whole octaves are shifts of the entry: -1 cent is 1199 cents one octave down, 130920 / 2 =
// 65460, and -768 is 432 cents one octave down, 84110 / 2.
TEST_F(MixerTest, PitchTableAndCentsToScale)
{
    struct Case
    {
        int32_t cents;
        uint32_t scale;
    } cases[] = {
        {0, 65536},     {1, 65536},     {2, 65611},     {100, 69432},       {1198, 130920}, {1199, 130920},
        {1200, 131072}, {-1200, 32768}, {-1, 65460},    {-768, 84110 >> 1}, {2400, 262144}, {-2400, 16384},
        {600, 92681},   {31 * 1200, 0}, {INT32_MAX, 0}, {INT32_MIN, 0},
    };
    // The table's own entries: 0, 50 (a semitone) and 599.
    EXPECT_EQ(65536u, MV_CentsToScale(0));
    EXPECT_EQ(69432u, MV_CentsToScale(100));
    EXPECT_EQ(130920u, MV_CentsToScale(1198));
    // Beyond 16 octaves the scale is shifted out of 32 bits.
    for (const Case &c : cases)
        EXPECT_EQ(c.scale, MV_CentsToScale(c.cents)) << "cents " << c.cents;
}

// The product of rate and pitch scale is kept in 32 bits before the division by the output rate.
// At 44100 Hz the limit is crossed between 685 and 686 cents. At 1200 cents the product 5780275200
// wraps to 1485307904, so the rate scale is 30943 instead of 120422.
TEST_F(MixerTest, RateScaleWrapsTheProductAt32Bits)
{
    CaptureMixer m(48000);
    ASSERT_EQ(0, m.result);
    TestSound s = constantSound(0, 0, 64, 8, 1, 44100);
    struct Case
    {
        int32_t cents;
        bool wraps;
    } cases[] = {{0, false}, {684, false}, {685, false}, {686, true}, {1200, true}};
    for (const Case &c : cases)
    {
        const int32_t h = playTestSound(s, {.cents = c.cents});
        Voice *v = MV_GetVoice(h);
        ASSERT_NE(nullptr, v);
        // Computed in 64 bits so the test can tell whether the product really passes 2^32. The
        // cast below then cuts it to 32 bits before dividing, the order the expected value depends
        // on.
        const uint64_t exact = 44100ull * MV_CentsToScale(c.cents);
        EXPECT_EQ((uint32_t)(uint32_t)exact / 48000u, v->rateScale) << "cents " << c.cents;
        EXPECT_EQ(c.wraps, exact >= (1ull << 32)) << "cents " << c.cents;
        // The look-ahead is the distance from the first to the last frame of a 256-frame division:
        // 255 steps. Code that changes one of the two fields must keep the other in step.
        EXPECT_EQ(v->rateScale * 255u, v->lookAheadSpan);
        EXPECT_EQ(44100u, v->samplingRate);
        MV_StopVoiceByHandle(h);
    }
}

// The angle wraps at 128 steps: 128 reads as 0, 160 as 32 and -32 as 96. The level scales the row
// down, so 32 at level 64 gives 126 in place of 255, and level 127 silences both sides. The
// quadrants are not mirror images: 16 steps past 64 gives 128, but 16 steps past 96 gives 136.
TEST_F(MixerTest, PanTableRows)
{
    struct Case
    {
        int32_t angle, level;
        uint8_t left, right;
    } cases[] = {
        {0, 0, 255, 255},  {16, 0, 128, 255}, {32, 0, 0, 255}, {48, 0, 128, 255},  {64, 0, 255, 255},
        {80, 0, 255, 128}, {95, 0, 255, 0},   {96, 0, 255, 0}, {112, 0, 255, 136}, {127, 0, 255, 255},
        {32, 64, 0, 126},  {96, 64, 126, 0},  {0, 127, 0, 0},  {128, 0, 255, 255}, {160, 0, 0, 255},
        {-32, 0, 255, 0},  {1, 0, 248, 255},
    };
    for (const Case &c : cases)
    {
        // No case expects a 1, so an output that MV_GetPan left unwritten would show up as a
        // mismatch.
        uint8_t l = 1, r = 1;
        MV_GetPan(c.angle, c.level, &l, &r);
        EXPECT_EQ(c.left, l) << "angle " << c.angle << " level " << c.level;
        EXPECT_EQ(c.right, r) << "angle " << c.angle << " level " << c.level;
    }
}

// The volume falls by one per unit of distance and ends at 0 from 255 on: distance 10 gives 245.
// The two sides follow the pan table at half the distance, so distance 128 gives 126, the value
// PanTableRows expects at level 64. INT32_MIN cannot be negated in 32 bits, hence its own case.
TEST_F(MixerTest, Placement3D)
{
    struct Case
    {
        int32_t angle, distance;
        int32_t volume, left, right;
    } cases[] = {
        // A negative distance is behind the listener: negated, and 64 (half a turn) added to the angle.
        {0, -10, 245, 244, 244}, {32, 0, 255, 0, 255},    {-32, -0, 255, 255, 0},
        {0, 300, 0, 0, 0},       {0, 255, 0, 0, 0},       {0, 128, 127, 126, 126},
        {32, -128, 127, 126, 0}, {0, INT32_MIN, 0, 0, 0}, {INT32_MAX, INT32_MAX, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        // The starting -1 lies outside every expected value, so each of the three outputs must
        // have been written for a case to pass.
        int32_t volume = -1, left = -1, right = -1;
        MV_Pan3D(c.angle, c.distance, &volume, &left, &right);
        EXPECT_EQ(c.volume, volume) << "angle " << c.angle << " distance " << c.distance;
        EXPECT_EQ(c.left, left) << "angle " << c.angle << " distance " << c.distance;
        EXPECT_EQ(c.right, right) << "angle " << c.angle << " distance " << c.distance;
    }
}

#if !THORNVEL_GL
// The factor falls as the rate rises, so that factor times rate stays near 4.5 million and a ramp
// takes about the same time at each rate. For example 103 at 44100 Hz becomes 205 at 22050 Hz,
// where half as many frames pass per second.
TEST_F(MixerTest, RampFactorByRate)
{
    struct Case
    {
        int32_t rate, factor;
    } cases[] = {{44100, 103}, {48000, 94}, {22050, 205}, {11025, 409}};
    for (const Case &c : cases)
    {
        // The factor depends on the rate the mixer was opened with, so each case opens its own
        // mixer, and the end of the loop body closes it before the next one opens.
        CaptureMixer m(c.rate);
        ASSERT_EQ(0, m.result);
        EXPECT_EQ(c.factor, mixer.rampFactor) << "rate " << c.rate;
    }
}

// Levels 0..255 become 16-bit gains by a factor of 257, which maps 255 exactly to 65535; 128
// becomes 32896. With one output channel both targets come from the volume, and left and right are
// ignored: volume 200 gives 51400 twice although left is 0.
TEST_F(MixerTest, GainTargets)
{
    struct Case
    {
        int32_t channels, swap, volume, left, right;
        int32_t leftTarget, rightTarget;
    } cases[] = {
        {2, 0, 0, 255, 128, 65535, 128 * 257},                                    // stereo: the volume is not used
        {2, 1, 0, 255, 128, 128 * 257, 65535},                                    // swapped
        {1, 0, 200, 0, 255, 200 * 257, 200 * 257}, {2, 0, 0, 1000, -5, 65535, 0}, // levels clamped to 0..255
        {1, 0, 4000, 0, 0, 65535, 65535},
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.channels);
        ASSERT_EQ(0, m.result);
        // The swap has to be set before the sound starts, because the targets read below are those
        // the start computed.
        MV_SetSwapStereo(c.swap);
        const int32_t h =
            playTestSound(constantSound(0, 0, 16), {.volume = c.volume, .left = c.left, .right = c.right});
        Voice *v = MV_GetVoice(h);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.leftTarget, v->leftTarget) << "case volume " << c.volume << " left " << c.left;
        EXPECT_EQ(c.rightTarget, v->rightTarget) << "case volume " << c.volume << " left " << c.left;
        // A new voice starts at its targets.
        EXPECT_EQ(v->leftTarget, v->leftGain);
        EXPECT_EQ(v->rightTarget, v->rightGain);
        // The swap is a setting of the mixer as a whole, so it is turned off again before the next
        // case or test.
        MV_SetSwapStereo(0);
    }
}

// Each frame moves a gain by its distance to the target times the ramp factor, divided by 65536
// and rounded down. A rising gain therefore stalls once the step rounds to 0: 636 x 103 = 65508 is
// below 65536, while 637 x 103 = 65611 still moves it by 1. A falling gain has a negative
// distance, which rounds to at least -1, so it gets all the way.
TEST_F(MixerTest, GainRampStopsShortRisingAndReachesFalling)
{
    CaptureMixer m(44100, 4, 2);
    ASSERT_EQ(0, m.result);
    // The sound loops because the 200 divisions below consume 51200 frames, far more than its
    // 4096; without the loop the voice would end and its gains would stop moving.
    const int32_t h = playTestSound(constantSound(1000, 1000, 4096), {.left = 0, .right = 255, .loop = true});
    Voice *v = MV_GetVoice(h);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0, v->leftGain);
    // A pan change ramps: the left gain rises, the right falls.
    ASSERT_EQ(0, MV_SetVoicePan(h, 0, 255, 0));
    // Setting the pan changes the targets alone. The gain itself moves when frames are mixed,
    // which avoids a click.
    EXPECT_EQ(0, v->leftGain);
    // The service called directly: 256 frames of ramping each.
    for (int i = 0; i < 200; i++)
        MV_MixNextDivision();
    // Steps of 1 near the end: the gain stops exactly where 636 x 103 < 65536.
    EXPECT_EQ(636, v->leftTarget - v->leftGain) << "a rising gain stops short of its target";
    EXPECT_EQ(0, v->rightGain) << "a falling gain reaches its target exactly";
    // After 1536 frames (about 1/30 s) the gain has closed a little over 90 % of the distance.
    ASSERT_EQ(0, MV_SetVoicePan(h, 0, 0, 255));
    for (int i = 0; i < 6; i++)
        MV_MixNextDivision();
    // Each frame leaves 1 - 103 / 65536 of the distance, so after 1536 frames about 8.9 % is left
    // and some 91 % is covered. The ramp starts at exactly 0, as checked above.
    EXPECT_GT(v->rightGain, 65535 * 0.90);
    EXPECT_LT(v->rightGain, 65535 * 0.92);
}

// The two full gains combine to 65534, not 65536, so every result lies a little below the source:
// 1000 x 65534 / 65536 = 999.97 becomes 999. Rounding goes down and not toward zero, which leaves
// -1000 at -1000. An 8-bit 255 is (255 - 128) x 256 = 32512 and comes out as 32511.
TEST_F(MixerTest, ExactSamplesOfTheGainChain)
{
    // Unity gains at level 255: gain 65535, master 255 x 257; out = floor(floor(g x eff / 65536) x s / 65536).
    struct Case
    {
        int32_t bits, channels, left, right, outChannels;
        int32_t expectLeft, expectRight;
    } cases[] = {
        {16, 1, 1000, 0, 2, 999, 999},
        {16, 1, -1000, 0, 2, -1000, -1000},
        {8, 1, 255, 0, 2, 32511, 32511},
        {8, 1, 0, 0, 2, -32767, -32767},
        {8, 1, 128, 0, 2, 0, 0},
        {16, 2, 1000, 3001, 1, 1999, 1999}, // stereo into mono: the two averaged
        {16, 2, -1, -2, 1, -2, -2},
        {8, 2, 129, 131, 1, 511, 511}, // ((1) + (3)) x 128
        {16, 2, 1000, -1000, 2, 999, -1000},
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.outChannels);
        ASSERT_EQ(0, m.result);
        // The source has 2048 frames, so it is still sounding at the frame compared below. A
        // stereo source into one output is averaged before the gain: 1000 and 3001 give 2000, then
        // 1999, and -1 and -2 give -2 because the halving rounds down as well.
        playTestSound(constantSound(c.left, c.right, 2048, c.bits, c.channels));
        captureRead(1024);
        const std::vector<int16_t> &s = captureSamples();
        // A new voice is first heard at frame 768, so frame 800 lies 32 frames into the sound. The
        // index counts samples, hence the factor for the output channels.
        const size_t frame = 800 * (size_t)c.outChannels;
        EXPECT_EQ(c.expectLeft, s[frame]) << "bits " << c.bits << " source " << c.left << "," << c.right;
        if (c.outChannels == 2)
        {
            EXPECT_EQ(c.expectRight, s[frame + 1]) << "bits " << c.bits << " source " << c.left << "," << c.right;
        }
    }
}
#else
// An entry is the 8-bit sample less its midpoint, times 256, scaled by level / 127 and cut toward
// zero. Level 64 at byte 131 is 3 x 256 x 64 / 127 = 387, and level 1 at byte 0 is -32768 / 127 =
// -258.
TEST_F(MixerTest, VolumeTables)
{
    CaptureMixer m(48000);
    ASSERT_EQ(0, m.result);
    struct Case
    {
        int32_t level, b, value;
    } cases[] = {{127, 0, -32768}, {127, 255, 32512}, {127, 128, 0}, {64, 0, -16513},
                 {64, 131, 387},   {0, 255, 0},       {1, 0, -258},  {1, 255, 256}};
    for (const Case &c : cases)
        EXPECT_EQ(c.value, volumeTables[c.level][c.b]) << "level " << c.level << " entry " << c.b;
    struct Pick
    {
        // A volume is clamped to 0..255 and halved to choose its level, so neighbours share a
        // table: 254 and 255 both use 127, and a volume of 1 already falls to the silent level 0.
        int32_t volume, level;
    } picks[] = {{255, 127}, {254, 127}, {128, 64}, {1, 0}, {0, 0}, {-3, 0}, {256, 127}, {9999, 127}};
    for (const Pick &p : picks)
        EXPECT_EQ(volumeTables[p.level], mixerVolumeTable(p.volume)) << "volume " << p.volume;
}

// Here a voice holds pointers to its tables instead of numeric gains, and the swap exchanges the
// two pointers. With one output channel both come from the volume: 200 picks level 100 for left
// and right, whatever the pan says.
TEST_F(MixerTest, GainTablesOfVoices)
{
    struct Case
    {
        int32_t channels, swap, volume, left, right;
        int32_t leftLevel, rightLevel;
    } cases[] = {
        {2, 0, 0, 255, 128, 127, 64},
        {2, 1, 0, 255, 128, 64, 127},
        {1, 0, 200, 0, 255, 100, 100},
        {2, 0, 0, 1000, -5, 127, 0},
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.channels);
        ASSERT_EQ(0, m.result);
        MV_SetSwapStereo(c.swap);
        const int32_t h =
            playTestSound(constantSound(0, 0, 16), {.volume = c.volume, .left = c.left, .right = c.right});
        Voice *v = MV_GetVoice(h);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(volumeTables[c.leftLevel], v->leftTable) << "volume " << c.volume << " left " << c.left;
        EXPECT_EQ(volumeTables[c.rightLevel], v->rightTable) << "volume " << c.volume << " left " << c.left;
        MV_SetSwapStereo(0);
    }
}

// A 16-bit sample is looked up by its two bytes. For 1000 at level 64 the high byte 3 reads entry
// 131, 387; the low byte 232 reads 13416, which is 52 after dropping eight bits; with the fixed
// 128 that makes 567. At level 127 the same steps give 768 + 104 + 128 = 1000.
TEST_F(MixerTest, ExactSamplesOfTheTableChain)
{
    // Level 127 and unit gains reproduce a 16-bit sample; a lower level carries the split formula's offset.
    struct Case
    {
        int32_t bits, channels, left, right, level, outChannels;
        float voiceVolume;
        int32_t expectLeft, expectRight;
    } cases[] = {
        {16, 1, 1000, 0, 255, 2, 1.0f, 1000, 1000},    {16, 1, -1000, 0, 255, 2, 1.0f, -1000, -1000},
        {16, 1, 1000, 0, 128, 2, 1.0f, 567, 567},      {16, 1, 1000, 0, 255, 2, 0.5f, 500, 500},
        {8, 1, 255, 0, 255, 2, 1.0f, 32512, 32512},    {8, 1, 128, 0, 255, 2, 1.0f, 0, 0},
        {16, 2, 1000, 3000, 255, 1, 1.0f, 2000, 2000}, {16, 2, 1000, -1000, 255, 2, 1.0f, 1000, -1000},
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.outChannels);
        ASSERT_EQ(0, m.result);
        playTestSound(constantSound(c.left, c.right, 2048, c.bits, c.channels),
                      {.volume = c.level, .left = c.level, .right = c.level, .voiceVolume = c.voiceVolume});
        captureRead(1024);
        const std::vector<int16_t> &s = captureSamples();
        const size_t frame = 800 * (size_t)c.outChannels;
        EXPECT_EQ(c.expectLeft, s[frame]) << "bits " << c.bits << " source " << c.left << " level " << c.level;
        if (c.outChannels == 2)
        {
            EXPECT_EQ(c.expectRight, s[frame + 1]) << "bits " << c.bits << " source " << c.left;
        }
    }
}

TEST_F(MixerTest, MonoSourceSkipsASilentChannel)
{
    // Row 32 pans fully right: the silent left table would add the 16-bit formula's 128 if it were mixed.
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    const int32_t h = playTestSound(constantSound(1000, 0, 2048));
    // The placement comes before the first captureRead, so no frame of this voice has been mixed
    // with its original pan.
    ASSERT_EQ(0, MV_PlaceVoice3D(h, 32, 0));
    captureRead(1024);
    const std::vector<int16_t> &s = captureSamples();
    // Samples 1600 and 1601 are the left and right halves of frame 800, a little after the voice
    // becomes audible at 768.
    EXPECT_EQ(0, s[1600]);
    EXPECT_EQ(1000, s[1601]);
    // A stereo source mixes both channels through their tables, silent or not.
    MV_StopVoiceByHandle(h);
    // Emptying the capture restarts its indexes at 0, so that sample 1600 below again means frame
    // 800, counted from the second sound.
    captureClearSamples();
    const int32_t h2 = playTestSound(constantSound(1000, 1000, 2048, 16, 2));
    ASSERT_EQ(0, MV_PlaceVoice3D(h2, 32, 0));
    captureRead(1024);
    EXPECT_EQ(128, captureSamples()[1600]);
}
#endif

// The rows cover the eight combinations of one or two outputs, 8 or 16 bits and one or two source
// channels. The routine is read straight after the start, so it must already have been chosen
// before the voice reaches its first division.
TEST_F(MixerTest, MixRoutineByFormatAndOutput)
{
    struct Case
    {
        int32_t outChannels, bits, channels;
        VoiceMixRoutine routine;
    } cases[] = {
        {2, 8, 1, MV_Mix8MonoToStereo},     {1, 8, 1, MV_Mix8MonoToMono},     {2, 16, 1, MV_Mix16MonoToStereo},
        {1, 16, 1, MV_Mix16MonoToMono},     {2, 8, 2, MV_Mix8StereoToStereo}, {1, 8, 2, MV_Mix8StereoToMono},
        {2, 16, 2, MV_Mix16StereoToStereo}, {1, 16, 2, MV_Mix16StereoToMono},
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.outChannels);
        ASSERT_EQ(0, m.result);
        Voice *v = MV_GetVoice(playTestSound(constantSound(0, 0, 16, c.bits, c.channels)));
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.routine, v->mix) << "output " << c.outChannels << " bits " << c.bits << " channels " << c.channels;
    }
}

// A division is 256 frames of 16-bit samples, 1024 bytes in stereo and 512 in mono. The ring keeps
// its size in bytes, so mono gets twice as many divisions and twice the longest echo: 8 x 1024
// bytes hold 2048 stereo frames, and 16 x 512 bytes hold 4096 mono frames.
TEST_F(MixerTest, RingLayout)
{
    struct Case
    {
        int32_t channels, divisionSize, divisionCount, maxEcho;
    } cases[] = {
#if THORNVEL_GL
        {2, 1024, 4, 1024},
        {1, 512, 8, 2048},
#else
        {2, 1024, 8, 2048},
        {1, 512, 16, 4096},
#endif
    };
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.channels);
        ASSERT_EQ(0, m.result);
        EXPECT_EQ(c.divisionSize, mixer.divisionSize);
        EXPECT_EQ(c.divisionCount, mixer.divisionCount);
        EXPECT_EQ(c.maxEcho, MV_GetMaxEchoDelay());
        EXPECT_EQ(768, MV_GetEchoDelay()) << "three divisions";
        EXPECT_EQ(1, captureCounters().begins);
        // The driver plays the output half (thornvel) or the divisions themselves (thornvel-gl).
#if THORNVEL_GL
        EXPECT_EQ((uint8_t *)mixer.divisions[0] + MIXER_RING_BYTES,
                  (uint8_t *)mixer.divisions[c.divisionCount - 1] + c.divisionSize);
#else
        // In this build there are two sets of divisionCount divisions, so the last index is 2 x
        // divisionCount - 1, and the music area begins directly behind that division. A change to
        // the layout has to keep the two adjacent.
        EXPECT_EQ((uint8_t *)mixer.musicArea, (uint8_t *)mixer.divisions[2 * c.divisionCount - 1] + c.divisionSize);
#endif
        // Begin playback mixed one division: the one two ahead of the first played.
        EXPECT_EQ(2, mixer.current);
    }
}

// The level is clamped to 0..255 and halved, and the multiplier is the halved level times 516: 128
// is stored as 64 and gives 33024. Level 1 therefore turns the echo off. The longest echo
// multiplier, 65532, stays below 65536, so a repeat is weaker than its source.
TEST_F(MixerTest, EchoSettingsClamp)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    struct Level
    {
        int32_t level, echoLevel, echoVolume;
    } levels[] = {{1, 0, 0},        {0, 0, 0},         {-5, 0, 0},       {2, 1, 516},
                  {128, 64, 33024}, {255, 127, 65532}, {256, 127, 65532}};
    for (const Level &l : levels)
    {
        MV_SetEchoLevel(l.level);
        EXPECT_EQ(l.echoLevel, MV_GetEchoLevel()) << "level " << l.level;
        EXPECT_EQ(l.echoVolume, mixer.echoVolume) << "level " << l.level;
    }
    MV_SetEchoLevel(0);
    const int32_t longest = MV_GetMaxEchoDelay();
    struct Delay
    {
        // The delay is held between one division, 256 frames, and the longest the ring can hold.
        // The getter answers in frames while the field counts bytes, four to a 16-bit stereo
        // frame, so 1000 is kept as 4000.
        int32_t frames, stored;
    } delays[] = {
        {0, 256}, {-100, 256}, {1000, 1000}, {longest, longest}, {longest + 1, longest}, {INT32_MAX, longest}};
    for (const Delay &d : delays)
    {
        MV_SetEchoDelay(d.frames);
        EXPECT_EQ(d.stored, MV_GetEchoDelay()) << "frames " << d.frames;
        EXPECT_EQ(d.stored * 4, mixer.echoDelay) << "stored in bytes";
    }
}

// Code -1 stands for the last error, so its text follows the mixer's state, while the other codes
// have a fixed text except 2, which passes the question on to the driver. Codes outside the known
// range, 7 and -7 here, share one text.
TEST_F(MixerTest, ErrorTexts)
{
    struct Case
    {
        int32_t code;
        const char *text;
    } cases[] = {
        {0, "Tessivox ok."},
        {1, "Tessivox not installed."},
        {3, "No free voices available to Tessivox."},
        {4, "Out of memory in Tessivox."},
        {5, "No voice with matching handle found."},
        {6, "Invalid file passed in to Tessivox."},
        {7, "Unknown Tessivox error code."},
        {-7, "Unknown Tessivox error code."},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.text, MV_DescribeError(c.code)) << "code " << c.code;
    {
        // The inner scope matters: leaving it closes the mixer, and that is what changes the text
        // of code -1 in the check that follows.
        CaptureMixer m(48000);
        ASSERT_EQ(0, m.result);
        EXPECT_STREQ("Tessivox ok.", MV_DescribeError(-1));
    }
    EXPECT_STREQ("Tessivox not installed.", MV_DescribeError(-1)) << "after the close";
    // Code 2 is the driver's own text.
    CaptureSettings failing;
    // failing must be filled in before the mixer is constructed, because the constructor is what
    // opens the device.
    failing.failInit = 1;
    CaptureMixer m(48000, 4, 2, failing);
    EXPECT_EQ(-1, m.result);
    EXPECT_STREQ("Capture device: init refused.", MV_DescribeError(2));
    EXPECT_STREQ("Capture device: init refused.", MV_DescribeError(-1));
}

// Each failure has to undo exactly what had been opened by then. That is read from the shutdown
// count: 0 when the device refused to open, 1 when it opened and the startup failed later. Each
// case has its own scope so that one opening is finished before the next begins.
TEST_F(MixerTest, StartupFailures)
{
    {
        // Init refused: nothing installed, the block freed, the device not shut down (it never opened).
        CaptureSettings s;
        s.failInit = 1;
        CaptureMixer m(48000, 4, 2, s);
        EXPECT_EQ(-1, m.result);
        EXPECT_EQ(0, MV_Installed());
        EXPECT_EQ(nullptr, mixer.block);
        EXPECT_EQ(0, captureCounters().shutdowns);
        EXPECT_EQ(0, MV_CanPlayAtPriority(100)) << "no voices";
    }
    {
        // Playback refused: the mixer is closed again, error 2.
        CaptureSettings s;
        s.failBegin = 1;
        CaptureMixer m(48000, 4, 2, s);
        EXPECT_EQ(-1, m.result);
        EXPECT_EQ(0, MV_Installed());
        EXPECT_STREQ("Capture device: playback refused.", MV_DescribeError(-1));
        // The device had opened before playback was refused, so it has to be shut down once. The
        // counters start afresh with each CaptureMixer, which is why the next case expects 1 again
        // and not 2.
        EXPECT_EQ(1, captureCounters().shutdowns);
    }
    {
        // A device that reports rate 0 would divide every rate scale by zero.
        CaptureSettings s;
        s.obtainedRate = 0;
        CaptureMixer m(48000, 4, 2, s);
        EXPECT_EQ(-1, m.result);
        EXPECT_EQ(0, MV_Installed());
        EXPECT_EQ(1, captureCounters().shutdowns);
    }
    // The null device keeps the requested rate: 0 fails there too.
    EXPECT_EQ(-1, MV_Startup(SoundDriverNull, 0, 8, 2, nullptr));
    // The last error is the driver's, so the text below comes from the null device. It reads like
    // success because that device has no failure of its own to report; the startup was turned down
    // by the mixer.
    EXPECT_EQ(MixerDriverError, mixer.lastError);
    EXPECT_STREQ("No sound, Ok.", MV_DescribeError(-1));
    // A driver row outside the table or without PCM entries.
    EXPECT_EQ(-1, MV_Startup(9, 44100, 8, 2, nullptr));
    EXPECT_STREQ("No sound driver selected.", MV_DescribeError(-1));
#if !THORNVEL_GL
    EXPECT_EQ(-1, MV_Startup(SoundDriverWinMM, 44100, 8, 2, nullptr));
    EXPECT_STREQ("Unsupported sound driver selected.", MV_DescribeError(-1));
#endif
}

// The count is forced into 1..128 rather than refused, so a request of 0 or less still opens with
// one voice. Callers should read the real number back with MV_GetVoiceCount.
TEST_F(MixerTest, VoiceCountIsClamped)
{
    struct Case
    {
        int32_t asked, got;
    } cases[] = {{0, 1}, {-4, 1}, {1, 1}, {128, 128}, {129, 128}, {5000, 128}};
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, c.asked);
        ASSERT_EQ(0, m.result);
        EXPECT_EQ(c.got, MV_GetVoiceCount()) << "asked " << c.asked;
    }
}

// With the null device voices start and can be looked up, but no time passes for them: a 16-frame
// sound stays active until the mixer is closed. Code that waits for the finished callback would
// wait until then.
TEST_F(MixerTest, NullDeviceAcceptsVoicesAndNeverMixes)
{
    ASSERT_EQ(0, MV_Startup(SoundDriverNull, 44100, 8, 2, nullptr));
    MV_SetFinishedCallback(recordFinished);
    TestSound s = constantSound(100, 0, 16);
    const int32_t h = playTestSound(s);
    EXPECT_EQ(2, h);
    EXPECT_EQ(1, MV_CountPlayingVoices());
    // With the capture device this is 2 after opening, because the start of playback mixes a
    // division; here it stays at its first value.
    EXPECT_EQ(1, mixer.current) << "the null device never calls the service";
    EXPECT_EQ(1, MV_IsVoiceActive(h));
    MV_Close();
    // The braces make a list with the single element 0, the sound's default callback value, and
    // not an empty list. So the close did report the voice.
    EXPECT_EQ(std::vector<int32_t>{0}, finishedValues());
    // The callback is taken off again, since it is set independently of opening and closing the
    // mixer.
    MV_SetFinishedCallback(nullptr);
}

// The sounds loop so that each keeps its voice and the next start has to search further. That
// shows the search order 2, 3, 4, 1; once 3 is stopped, it is the one handle free and is given out
// again.
TEST_F(MixerTest, HandlesStartAtTwo)
{
    CaptureMixer m(48000, 4);
    ASSERT_EQ(0, m.result);
    TestSound s = constantSound(0, 0, 16);
    std::vector<int32_t> handles;
    for (int i = 0; i < 4; i++)
        handles.push_back(playTestSound(s, {.loop = true}));
    EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 1}), handles) << "handle 1 only when 2..4 are playing";
    ASSERT_EQ(0, MV_StopVoiceByHandle(3));
    EXPECT_EQ(3, playTestSound(s, {.loop = true}));
    // Taking a voice leaves "not found" as the last error (its handle search asks for free handles).
    EXPECT_EQ(MixerVoiceNotFound, mixer.lastError);
}

// The playing list runs from least to most important, with the newest first among equals, and a
// voice is stolen from its front. With priorities 5, 3, 3 on handles 2, 3, 1 the front is handle
// 1, the later of the two threes.
TEST_F(MixerTest, StealingTakesTheNewestLeastImportant)
{
    CaptureMixer m(48000, 3);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(recordFinished);
    TestSound s = constantSound(0, 0, 16);
    playTestSound(s, {.priority = 5, .callbackValue = 10, .loop = true});
    playTestSound(s, {.priority = 3, .callbackValue = 11, .loop = true});
    playTestSound(s, {.priority = 3, .callbackValue = 12, .loop = true});
    // Equal priorities: the new voice goes in front of the older one. Three voices: handles 2, 3, then 1.
    EXPECT_EQ((std::vector<int32_t>{1, 3, 2}), playingHandles());

    // Priority 2 is below the lowest playing priority, 3. A refusal must change nothing, which the
    // empty finished list confirms after the attempt to take a voice.
    EXPECT_EQ(0, MV_CanPlayAtPriority(2));
    EXPECT_EQ(nullptr, MV_TakeVoice(2)) << "every voice is more important";
    EXPECT_TRUE(finishedValues().empty());

    // An equal priority is enough to steal, so a new sound can replace an older one of the same
    // importance.
    EXPECT_EQ(1, MV_CanPlayAtPriority(3));
    const int32_t h = playTestSound(s, {.priority = 3, .callbackValue = 13, .loop = true});
    EXPECT_EQ(std::vector<int32_t>{12}, finishedValues()) << "the newest of the two priority-3 voices";
    // The stolen voice's handle is reused at once. A caller that still holds the old 1 now refers
    // to the new sound, so the finished callback is the signal to forget a handle.
    EXPECT_EQ(1, h);
    playTestSound(s, {.priority = 9, .callbackValue = 14, .loop = true});
    // The sound with value 13 went in front of the older priority-3 voice and is therefore the
    // next to be taken. Value 11, the oldest of the threes, survives both steals.
    EXPECT_EQ((std::vector<int32_t>{12, 13}), finishedValues());
    EXPECT_EQ(3, MV_CountPlayingVoices());
}

// By priority the list reads 1, 4, 7, 91, 90 in callback values. The walk starts at its far end,
// passes over both music voices and stops 7, 4 and 1 in that order.
TEST_F(MixerTest, StopAllFromTheTailSparesTheMusicVoice)
{
    CaptureMixer m(48000, 8);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(recordFinished);
    TestSound s = constantSound(0, 0, 16);
    playTestSound(s, {.priority = MIXER_MUSIC_PRIORITY, .callbackValue = 90, .loop = true});
    playTestSound(s, {.priority = 1, .callbackValue = 1, .loop = true});
    playTestSound(s, {.priority = 7, .callbackValue = 7, .loop = true});
    playTestSound(s, {.priority = 4, .callbackValue = 4, .loop = true});
    playTestSound(s, {.priority = MIXER_MUSIC_PRIORITY, .callbackValue = 91, .loop = true});
    EXPECT_EQ(0, MV_StopAllVoices());
    EXPECT_EQ((std::vector<int32_t>{7, 4, 1}), finishedValues());
    EXPECT_EQ(2, MV_CountPlayingVoices());
    // The close stops the music voices too, in list order (newest first).
    finishedValues().clear();
    MV_Close();
    EXPECT_EQ((std::vector<int32_t>{91, 90}), finishedValues());
    EXPECT_EQ(-1, MV_StopAllVoices()) << "not installed";
    EXPECT_EQ(0, MV_CanPlayAtPriority(MIXER_MUSIC_PRIORITY)) << "no voices after the close";
    // With the mixer closed the count still reads 1 although no voice can be played, so it cannot
    // serve as a test for whether the mixer is open.
    EXPECT_EQ(1, MV_GetVoiceCount());
}

// Three situations give three answers: not installed is its own error, an out-of-range handle
// prints a message and leaves the last error alone, and a valid but idle handle sets error 5. The
// operations by handle hide the difference between the last two from their callers.
TEST_F(MixerTest, OperationsOnMissingVoices)
{
    // Not installed.
    EXPECT_EQ(-1, MV_PlayFromCallback(nullptr, 11025, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0));
    EXPECT_EQ(MixerNotInstalled, mixer.lastError);
    EXPECT_EQ(0, MV_CountPlayingVoices());
    EXPECT_EQ(0, MV_IsVoiceActive(2));
    EXPECT_EQ(-1, MV_SetVoicePan(2, 255, 255, 255));

    CaptureMixer m(48000, 4);
    ASSERT_EQ(0, m.result);
    // Calls made before the opening may have printed something, so the text is emptied to allow an
    // exact comparison below.
    printed().clear();
    // Set to a known value, because the point of the next checks is that an out-of-range handle
    // leaves it as it was.
    mixer.lastError = MixerOk;
    // Out of range: a message, the last error kept.
    EXPECT_EQ(nullptr, MV_GetVoice(0));
    EXPECT_EQ(nullptr, MV_GetVoice(5));
    EXPECT_EQ("MV_GetVoice(): bad handle (0)!\nMV_GetVoice(): bad handle (5)!\n", printed());
    EXPECT_EQ(MixerOk, mixer.lastError);
    EXPECT_EQ(0, MV_IsVoiceActive(5));
    // In range but not playing: error 5.
    EXPECT_EQ(nullptr, MV_GetVoice(3));
    EXPECT_EQ(MixerVoiceNotFound, mixer.lastError);
    mixer.lastError = MixerOk;
    // The by-handle operations answer -1 with error 5 either way.
    struct Op
    {
        // The operations differ in their parameters, so each is wrapped in a lambda without
        // captures, which converts to one common function pointer. An operation added to the mixer
        // can be covered by adding a row.
        const char *name;
        int32_t (*run)(int32_t);
    } ops[] = {
        {"stop", [](int32_t h) { return MV_StopVoiceByHandle(h); }},
        {"pan", [](int32_t h) { return MV_SetVoicePan(h, 1, 2, 3); }},
        {"3d", [](int32_t h) { return MV_PlaceVoice3D(h, 1, 2); }},
        {"pause", [](int32_t h) { return MV_SetVoicePaused(h, 1); }},
        {"loop", [](int32_t h) { return MV_StopLooping(h); }},
        {"rate", [](int32_t h) { return MV_SetVoiceRate(h, 8000); }},
        {"pitch", [](int32_t h) { return MV_SetVoicePitchOffset(h, 100); }},
        {"get rate",
         [](int32_t h)
         {
             uint32_t r;
             return MV_GetVoiceRate(h, &r);
         }},
        {"seek", [](int32_t h) { return MV_SeekVoice(h, 1); }},
        {"tell",
         [](int32_t h)
         {
             uint32_t p;
             return MV_TellVoice(h, &p);
         }},
    };
    for (const Op &op : ops)
        for (int32_t h : {3, 77})
        {
            // Reset for each run, since an error 5 left by the previous operation would otherwise
            // satisfy the check. Handle 3 is in range but idle, and 77 lies beyond the four
            // voices.
            mixer.lastError = MixerOk;
            EXPECT_EQ(-1, op.run(h)) << op.name << " handle " << h;
            EXPECT_EQ(MixerVoiceNotFound, mixer.lastError) << op.name << " handle " << h;
        }
    // A depth left above 0 would mean that a failing path returned while still holding the lock,
    // and the mixing thread would then be shut out.
    EXPECT_EQ(0, mixer.lockDepth) << "every failed acquire released the lock";
}

TEST_F(MixerTest, LockNestsAndSurvivesAnExtraUnlock)
{
    CaptureMixer m(48000, 4);
    ASSERT_EQ(0, m.result);
    // Counts are compared with this starting value, since opening the mixer may already have taken
    // the device's lock.
    const int32_t locks = captureCounters().locks;
    MV_Lock();
    MV_Lock();
    MV_Unlock();
    MV_Unlock();
    EXPECT_EQ(locks + 1, captureCounters().locks) << "only the outermost take reaches the device";
    // One unlock too many is reported and the depth stays at 0. If it went to -1, the next lock
    // would raise it to 0, and nested calls would no longer agree on which one is the outermost.
    MV_Unlock();
    EXPECT_EQ("MV_Unlock(): lockdepth < 0!\n", printed());
    // The next take still reaches the device.
    MV_Lock();
    EXPECT_EQ(locks + 2, captureCounters().locks);
    MV_Unlock();
    EXPECT_EQ(0, mixer.lockDepth);
}

// Three divisions of 256 frames make 768, in mono as in stereo. The chunk sizes vary because the
// delay must depend on the frames played and not on how the device cuts its requests; 100 does not
// divide a division evenly, and 20000 is larger than the whole ring.
TEST_F(MixerTest, VoiceFirstSoundsThreeDivisionsIn)
{
    // Divisions 0 and 1 are played silent and 2 was mixed before the voice existed.
    struct Case
    {
        int32_t channels, chunk;
    } cases[] = {{2, 2048}, {2, 100}, {1, 1024}, {1, 20000}};
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 4, c.channels);
        ASSERT_EQ(0, m.result);
        playTestSound(constantSound(5000, 0, 4096));
        captureRead(2048, c.chunk);
        EXPECT_EQ(768, firstSoundingFrame(c.channels)) << "channels " << c.channels << " chunk " << c.chunk;
    }
}

// The 8-bit midpoint 128 must become exactly 0, whatever the gains. The pitch offset and the
// unequal pan make the source step by fractions and pass through gains other than full, where a
// leftover offset would show.
TEST_F(MixerTest, EightBitSilenceIsExactlyZero)
{
    for (int32_t channels : {1, 2})
    {
        CaptureMixer m(44100, 4, 2);
        ASSERT_EQ(0, m.result);
        playTestSound(constantSound(128, 128, 20000, 8, channels), {.cents = 300, .left = 200, .right = 17});
        captureRead(20000);
        EXPECT_EQ(-1, firstSoundingFrame(2)) << "source channels " << channels;
    }
}

// Voices of MIXER_MUSIC_PRIORITY are mixed as if the master volume were full, so the game can mute
// its sounds and keep the music. The byte 200 is (200 - 128) x 256 = 18432 at full level.
TEST_F(MixerTest, MusicPriorityIgnoresTheMasterVolume)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    MV_SetMasterVolume(0);
    EXPECT_EQ(0, MV_GetMasterVolume());
    // 8-bit samples: thornvel-gl's 16-bit formula keeps an offset of 128 at gain 0.
    playTestSound(constantSound(200, 0, 4096, 8), {.priority = 50});
    captureRead(1024);
    EXPECT_EQ(-1, firstSoundingFrame(2)) << "master volume 0 silences ordinary voices";
    captureClearSamples();
    playTestSound(constantSound(200, 0, 4096, 8), {.priority = MIXER_MUSIC_PRIORITY});
    captureRead(2048);
    // The first voice has 4096 frames and is still playing, but at master volume 0 it adds
    // nothing, so frame 1024 holds the music voice alone.
    const std::vector<int16_t> &s = captureSamples();
#if THORNVEL_GL
    EXPECT_EQ(18432, s[2 * 1024]);
#else
    // Gain 65535 and master 65536: floor(65535 x 72 x 256 / 65536).
    EXPECT_EQ(18431, s[2 * 1024]);
#endif
    // Values above 255 are clamped. This also brings the master volume back up after the 0 set at
    // the start.
    MV_SetMasterVolume(300);
    EXPECT_EQ(255, MV_GetMasterVolume());
}

TEST_F(MixerTest, SmallStereoBlocksPlayContinuously)
{
    // A decoder's stereo blocks that end one frame before a division does: the next block must not be mixed
    // past the division's end.
    struct Feed
    {
        std::vector<uint8_t> data;
        uint32_t given = 0;
    };
    // Static because getBlock is a plain function pointer: the lambda below cannot capture, so it
    // can reach the feed just through static storage. The reset that follows keeps a repeated run
    // from appending to the old data.
    static Feed feed;
    feed = {};
    const uint32_t total = 4000;
    for (uint32_t i = 0; i < total; i++)
        for (int c = 0; c < 2; c++)
        {
            // Each frame has its own value, so a skipped or repeated frame shows at once, and the
            // right channel differs from the left by 1. The largest, 3999 x 7 + 1 = 27994, still
            // fits 16 bits.
            const int16_t v = (int16_t)(i * 7 + c);
            // Low byte first, the order in which the 16-bit mix routines are given their samples.
            feed.data.push_back((uint8_t)(v & 0xff));
            feed.data.push_back((uint8_t)((uint16_t)v >> 8));
        }
    auto smallBlocks = [](Voice *voice) -> int32_t
    {
        // The first block ends at frame 255, one short of a division, and blocks of 64 follow.
        // After the first, each division thus needs several blocks, and their ends fall inside it.
        const uint32_t size = feed.given == 0 ? 255 : 64;
        // A block that would run past the data is refused and ends the voice. That happens after
        // 3967 frames, 255 + 58 x 64, well beyond the 2000 compared below.
        if (feed.given + size > total)
            return 0;
        voice->block = feed.data.data() + (size_t)feed.given * 4;
        // Positions and lengths are 16.16 fixed point. Taking off the old length, and not setting
        // 0, carries the distance already stepped past the end into the new block. It has to run
        // before blockLength is overwritten below. On the first call both are 0.
        voice->position -= voice->blockLength;
        voice->blockLength = size << 16;
        feed.given += size;
        return 1;
    };

    {
        CaptureMixer m(48000, 4, 2);
        ASSERT_EQ(0, m.result);
        feed.given = 0;
        // The voice is set up by hand to install a feeder of its own. MV_TakeVoice hands over an
        // idle voice, the fields are filled in while it is not yet playing, and MV_StartVoice
        // comes last, since from then on the mixing may read them.
        Voice *v = MV_TakeVoice(1);
        ASSERT_NE(nullptr, v);
        v->format = VoiceFormatRaw;
        v->bits = 16;
        v->channels = 2;
        v->getBlock = smallBlocks;
        v->block = nullptr;
        v->blockLength = 0;
        v->position = 0;
        v->paused = 0;
        v->priority = 1;
        v->callbackValue = 0;
        // The source rate equals the output rate and the pitch offset is 0, so the voice moves by
        // exactly one source frame per output frame, as the comparison below needs.
        MV_SetVoiceRateScale(v, 48000, 0);
        // Voice volume chosen so that the gain chain is exactly unity.
#if THORNVEL_GL
        MV_SetVoiceGains(v, 255, 255, 255, 1.0f);
#else
        // Rounded down at each step, 65535 x 65540 / 65536 is 65538, and that times 65535 / 65536
        // is 65536: a factor of exactly one, so samples come out unchanged.
        MV_SetVoiceGains(v, 255, 255, 255, 65540);
#endif
        MV_StartVoice(v);
        captureRead(3000);
        const std::vector<int16_t> &s = captureSamples();
        // The stream from frame 768 is the source, frame by frame.
        for (uint32_t i = 0; i < 2000; i++)
        {
            ASSERT_EQ((int16_t)(i * 7), s[(768 + i) * 2]) << "frame " << i;
            ASSERT_EQ((int16_t)(i * 7 + 1), s[(768 + i) * 2 + 1]) << "frame " << i;
        }
    }
}

// The sound is one frame long, 65536 units. With a step of 65535 the position after the first
// frame is 65535, still inside the block, so a second frame is mixed, and the next step to 131070
// leaves it. If the mixing took that last unit for no frames at all, the service would make no
// progress.
TEST_F(MixerTest, PositionNearTheBlockEndStillAdvances)
{
    // A stereo voice whose position lands one unit before its block's end: it must step over that end.
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(recordFinished);
    TestSound s = constantSound(3000, -3000, 1, 16, 2);
    const int32_t h = playTestSound(s, {.callbackValue = 42});
    Voice *v = MV_GetVoice(h);
    ASSERT_NE(nullptr, v);
    // Overwritten after the start and before the first captureRead, so the voice's first division
    // already uses it. The look-ahead span must change with it, being 255 steps.
    v->rateScale = 65535;
    v->lookAheadSpan = 65535u * 255;
    captureRead(1024);
    EXPECT_EQ(std::vector<int32_t>{42}, finishedValues()) << "the voice ended in its first division";
    const std::vector<int16_t> &out = captureSamples();
    EXPECT_NE(0, out[768 * 2]);
    EXPECT_NE(0, out[769 * 2]) << "the frame mixed to step past the end";
    EXPECT_EQ(0, out[770 * 2]);
}

TEST_F(MixerTest, CallbackFedVoiceEndsWhenTheFeederRunsDry)
{
    // Static, since the feeder is a function pointer without captures. The blocks must also stay
    // valid after the feeder returns, because the mixer reads them later.
    static int calls;
    static uint8_t blocks[3][100];
    calls = 0;
    for (int b = 0; b < 3; b++)
        for (int i = 0; i < 100; i++)
            blocks[b][i] = (uint8_t)(129 + b);
    auto feeder = [](const uint8_t **block, uint32_t *samples)
    {
        if (calls < 3)
        {
            *block = blocks[calls];
            *samples = 100;
        }
        else
            *samples = 0;
        // Counting the empty answer too, the test can expect exactly 4 calls: three blocks and one
        // that ends the voice. A mixer that kept asking after the end would raise the count.
        calls++;
    };
    CaptureMixer m(48000, 4, 1);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(recordFinished);
    // With one output channel the volume alone sets the gain, so left and right can be 0 and the
    // voice is still heard.
    const int32_t h = MV_PlayFromCallback(feeder, 48000, 0, 255, 0, 0, 1, VOICE_VOLUME_UNITY, 77);
    EXPECT_EQ(2, h);
    captureRead(2048);
    EXPECT_EQ(std::vector<int32_t>{77}, finishedValues());
    EXPECT_EQ(4, calls);
    const std::vector<int16_t> &out = captureSamples();
    // 300 frames of three levels, then silence.
    EXPECT_EQ(0, out[767]);
    // The bytes 129, 130 and 131 lie 1, 2 and 3 steps above the midpoint, so the three blocks rise
    // in level. Each lasts 100 output frames because source and output rates match, and index and
    // frame are the same in mono.
    EXPECT_GT(out[768], 0);
    EXPECT_LT(out[768], out[768 + 100]);
    EXPECT_LT(out[768 + 100], out[768 + 200]);
    EXPECT_EQ(out[768 + 299], out[768 + 200]);
    EXPECT_EQ(0, out[768 + 300]);
}

// The delay of 512 frames is twice the length of the sound, so each repeat is 256 frames of echo
// followed by 256 of silence. Each repeat is made from the one before: 19999 x 65532 / 65536
// rounds down to 19997, and so on.
TEST_F(MixerTest, EchoRepeatsTheEarlierOutputAndDecays)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    // One division of sound, then nothing but the echo.
#if THORNVEL_GL
    MV_SetEchoLevel(128); // level 64; level 127's table would repeat the samples unchanged
#else
    MV_SetEchoLevel(255);
#endif
    MV_SetEchoDelay(512);
    playTestSound(constantSound(20000, 0, 256));
    // The reading covers 14 delays after the start of the sound, enough for the twelfth repeat and
    // the gap behind it.
    captureRead(768 + 512 * 14);
    const std::vector<int16_t> &s = captureSamples();
    int32_t previous = s[768 * 2];
    ASSERT_GT(previous, 19000);
    for (int repeat = 1; repeat <= 12; repeat++)
    {
        const size_t frame = 768 + (size_t)repeat * 512;
        const int32_t echo = s[frame * 2];
#if THORNVEL_GL
        EXPECT_EQ(mixerEchoSample(volumeTables[64], (int16_t)previous), echo) << "repeat " << repeat;
#else
        EXPECT_EQ((int32_t)(((int64_t)previous * 65532) >> 16), echo) << "repeat " << repeat;
#endif
        EXPECT_LT(echo, previous) << "repeat " << repeat;
#if !THORNVEL_GL
        // (thornvel-gl's split formula turns silence into a small offset.)
        EXPECT_EQ(0, s[(frame + 256) * 2]) << "the gap between repeats stays silent";
#endif
        // The next repeat is compared with the echo actually heard, so rounding losses add up as
        // they do in the ring.
        previous = echo;
    }
}

#if !THORNVEL_GL
namespace
{
void renderMusic(void)
{
    int16_t *area = MV_GetMusicArea();
    // The size is in bytes and a stereo frame takes four, so the loop fills the whole area with a
    // constant, loud on both sides and of opposite sign.
    for (int32_t i = 0; i < MV_GetMusicAreaSize() / 4; i++)
    {
        area[2 * i] = 30000;
        area[2 * i + 1] = -30000;
    }
}
} // namespace

// The voice's 256 frames equal the echo delay, so its repeats join up without gaps. Music that
// leaked into the echo would then keep sounding after the renderer is gone, and the level would
// exceed the voice's 10000.
TEST_F(MixerTest, MusicIsAddedToTheOutputOnlyWithSaturation)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    MV_SetEchoLevel(255);
    MV_SetEchoDelay(256);
    // The division mixed when playback began is already finished at this point, so music and voice
    // both enter at frame 768.
    MV_AttachMusicRenderer(renderMusic);
    playTestSound(constantSound(10000, -10000, 256, 16, 2));
    captureRead(768 + 768);
    MV_DetachMusicRenderer();
    captureRead(2048);
    const std::vector<int16_t> &s = captureSamples();
    EXPECT_EQ(0, s[767 * 2]) << "mixed before the renderer was attached";
    // 10000 + 30000 = 40000 is held at 32767, and -40000 at -32768. Plain 16-bit arithmetic would
    // wrap to the opposite sign.
    EXPECT_EQ(32767, s[768 * 2]) << "voice plus music saturates";
    EXPECT_EQ(-32768, s[768 * 2 + 1]);
    // Once the divisions mixed with music have played, only the voice's echo is left: the music never fed it.
    const size_t after = (768 + 768 + 512) * 2;
    for (size_t i = after; i < s.size(); i += 2)
    {
        // The left side loses about 1 per repeat to rounding, so it stays just under 10000. On the
        // right, rounding down keeps the echo from rising toward zero, which is why the bound
        // there is so close to -10000.
        ASSERT_LT(s[i], 10000) << "sample " << i;
        ASSERT_GT(s[i], 9900) << "sample " << i;
        ASSERT_GT(s[i + 1], -10001) << "sample " << i + 1;
    }
}
#endif

TEST_F(MixerTest, PausedVoicesAreSkipped)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    const int32_t h = playTestSound(constantSound(1000, 0, 4096));
    // Paused before the first captureRead, so no division has been mixed with this voice and the
    // capture must stay fully silent.
    ASSERT_EQ(0, MV_SetVoicePaused(h, 1));
    captureRead(2048);
    EXPECT_EQ(-1, firstSoundingFrame(2));
    ASSERT_EQ(0, MV_SetVoicePaused(h, 0));
    captureRead(1024);
    // The samples were not cleared, so frames still count from the opening. The sound can appear
    // no earlier than the divisions mixed after the resume, which lie beyond the 2048 frames
    // already read.
    EXPECT_GT(firstSoundingFrame(2), 2048);
    EXPECT_EQ(1, MV_IsVoiceActive(h));
}

// 48000 frames repeat the 300-frame sound 160 times without a finished callback. MV_StopLooping
// does not cut the sound: the current pass runs to its end, and the voice then finishes like one
// that was started without a loop.
TEST_F(MixerTest, LoopingAndStopLooping)
{
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(recordFinished);
    const int32_t h = playTestSound(constantSound(1000, 0, 300), {.callbackValue = 5, .loop = true});
    captureRead(48000);
    EXPECT_TRUE(finishedValues().empty()) << "a looping voice plays on";
    ASSERT_EQ(0, MV_StopLooping(h));
    captureRead(2048);
    EXPECT_EQ(std::vector<int32_t>{5}, finishedValues());
    EXPECT_EQ(0, MV_IsVoiceActive(h));
}

TEST_F(MixerTest, FormatRoutinesAndRates)
{
    static std::vector<std::string> calls;
    calls.clear();
    // The test puts its own routines into the global format table. The saved entry goes back after
    // the checks, so later tests see the real one again.
    VoiceFormatRoutines saved = voiceFormatRoutines[VoiceFormatVorbis];
    voiceFormatRoutines[VoiceFormatVorbis] = {
        [](Voice *) { calls.push_back("release"); },
        [](Voice *, uint32_t p) { calls.push_back("seek " + std::to_string(p)); },
        [](Voice *, uint32_t *p)
        {
            calls.push_back("tell");
            *p = 1234;
        },
    };
    {
        CaptureMixer m(48000, 4, 2);
        ASSERT_EQ(0, m.result);
        Voice *v = MV_TakeVoice(1);
        ASSERT_NE(nullptr, v);
        v->format = VoiceFormatVorbis;
        v->bits = 16;
        v->channels = 1;
        // A rate of 0 marks it as not yet known, which makes the first MV_GetVoiceRate fetch a
        // block to find out.
        v->samplingRate = 0;
        v->blockLength = 0;
        v->position = 0;
        v->paused = 1;
        v->priority = 1;
        v->callbackValue = 0;
        // A decoded format learns its rate from the first block.
        v->getBlock = [](Voice *voice) -> int32_t
        {
            calls.push_back("block");
            voice->samplingRate = 22050;
            return 1;
        };
        MV_SetVoiceGains(v, 255, 255, 255, VOICE_VOLUME_UNITY);
        MV_StartVoice(v);
        uint32_t rate = 0, position = 0;
        EXPECT_EQ(0, MV_GetVoiceRate(v->handle, &rate));
        EXPECT_EQ(22050u, rate);
        // The second question is answered from the stored rate. The call list shows this by
        // holding one "block" for the two calls.
        EXPECT_EQ(0, MV_GetVoiceRate(v->handle, &rate));
        EXPECT_EQ(-1, MV_GetVoiceRate(v->handle, nullptr));
        EXPECT_EQ(0, MV_SeekVoice(v->handle, 99));
        EXPECT_EQ(0, MV_TellVoice(v->handle, &position));
        EXPECT_EQ(1234u, position);
        EXPECT_EQ(0, MV_SetVoicePitchOffset(v->handle, 1200));
        // A pitch offset changes the scale and leaves the sampling rate alone: 1200 cents is one
        // octave, 2 x 65536 = 131072.
        EXPECT_EQ(22050u, v->samplingRate);
        EXPECT_EQ(131072u, v->pitchScale);
        EXPECT_EQ(0, MV_SetVoiceRate(v->handle, 11025));
        // Setting a rate drops the earlier pitch offset, so a caller who wants both has to set the
        // pitch afterwards. The rate scale is then 11025 x 65536 / 48000 = 15052.
        EXPECT_EQ(65536u, v->pitchScale);
        EXPECT_EQ(11025u * 65536u / 48000u, v->rateScale);
        EXPECT_EQ(0, mixer.lockDepth);
    }
    // Compared after the inner scope has closed the mixer, because the close is what releases the
    // voice and adds the last entry.
    EXPECT_EQ((std::vector<std::string>{"block", "seek 99", "tell", "release"}), calls);
    voiceFormatRoutines[VoiceFormatVorbis] = saved;

    // A raw voice has no seek or position: the out value stays.
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    const int32_t h = playTestSound(constantSound(0, 0, 16), {.loop = true});
    uint32_t position = 77;
    // Both calls report success although the format has no such routine, so a caller cannot tell
    // from the result that nothing was sought or written. Position should be given a value
    // beforehand.
    EXPECT_EQ(0, MV_SeekVoice(h, 5));
    EXPECT_EQ(0, MV_TellVoice(h, &position));
    EXPECT_EQ(77u, position);
}

// A finished callback must suit both builds: it may run with the mixer's lock held and its own
// voice still counted as playing, or with neither.
TEST_F(MixerTest, CallbackOrderOfAStop)
{
    // thornvel tells the game while the voice is still playing (under the lock); thornvel-gl after the
    // voice is free and the lock released.
    static int32_t playingDuringCallback;
    static int32_t depthDuringCallback;
    // The value -1 cannot come from the callback, so a callback that did not run is told apart
    // from one that saw 0 voices.
    playingDuringCallback = -1;
    depthDuringCallback = -1;
    CaptureMixer m(48000, 4, 2);
    ASSERT_EQ(0, m.result);
    MV_SetFinishedCallback(
        [](int32_t)
        {
            playingDuringCallback = (int32_t)playingHandles().size();
            depthDuringCallback = mixer.lockDepth;
        });
    const int32_t h = playTestSound(constantSound(0, 0, 16), {.loop = true});
    ASSERT_EQ(0, MV_StopVoiceByHandle(h));
#if THORNVEL_GL
    EXPECT_EQ(0, playingDuringCallback);
    EXPECT_EQ(0, depthDuringCallback);
#else
    EXPECT_EQ(1, playingDuringCallback);
    EXPECT_EQ(1, depthDuringCallback);
#endif
    // A voice that ends inside the service.
    playingDuringCallback = -1;
    // This sound does not loop, so its 16 frames end while captureRead is mixing. It is the one
    // voice at that time, the earlier one having been stopped.
    playTestSound(constantSound(1, 0, 16));
    captureRead(2048);
#if THORNVEL_GL
    EXPECT_EQ(0, playingDuringCallback);
#else
    EXPECT_EQ(1, playingDuringCallback);
#endif
}
