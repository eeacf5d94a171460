// The mixer's output measured by real tools: captured into WAV files, then numpy and sox give pitch and level.
#include "capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct MixOutputTest : ::testing::Test
{
    TempDir dir;
    void SetUp() override
    {
        if (!haveMeasuringTools())
            GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
        ASSERT_FALSE(dir.path.empty());
    }

    // Writes the captured stream from the frame on, frames long, and returns the file's path.
    std::string saveCapture(const std::string &name, size_t from, size_t frames)
    {
        const std::vector<int16_t> &s = captureSamples();
        const size_t channels = (size_t)captureChannels();
        EXPECT_LE((from + frames) * channels, s.size());
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeWav(path, s.data() + from * channels, frames, (int32_t)channels, (uint32_t)captureRate()));
        return path;
    }
};

double toDb(double rms)
{
    return 20.0 * log10(rms / 32768.0);
}

} // namespace

TEST_F(MixOutputTest, PitchOfAShiftedSine)
{
    // A 1 kHz sine sampled at 22050 Hz, one second that loops seamlessly, mixed at 44100 Hz. The expected
    // pitch follows from the voice's rate scale: the output advances rate scale / 65536 source samples a frame.
    const TestSound tone = sineSound(1000.0, 22050, 22050, 20000.0);
    for (int32_t cents : {0, 1200, -768})
    {
        CaptureMixer m(44100, 8, 2);
        ASSERT_EQ(0, m.result);
        const int32_t h = playTestSound(tone, {.cents = cents, .loop = true});
        Voice *v = MV_GetVoice(h);
        ASSERT_NE(nullptr, v);
        const double expected = 1000.0 / 22050.0 * (v->rateScale / 65536.0) * 44100.0;
        captureRead(1024 + 44100 * 2);
        const std::string path = saveCapture("tone" + std::to_string(cents) + ".wav", 1024, 88200);
        const std::vector<ToneMeasure> measured = measureWav(path);
        ASSERT_EQ(2u, measured.size());
        for (const ToneMeasure &c : measured)
            EXPECT_NEAR(expected, c.frequency, 0.1) << "cents " << cents;
        // sox's spectrum agrees to within one of its bins.
        EXPECT_NEAR(expected, soxPeakFrequency(path, 1), 44100.0 / 4096.0) << "cents " << cents;
        if (cents == 0)
        {
            EXPECT_DOUBLE_EQ(1000.0, expected);
        }
        if (cents == 1200)
        {
            EXPECT_DOUBLE_EQ(2000.0, expected);
        }
    }
}

TEST_F(MixOutputTest, ChannelLevelsFollowTheGainChain)
{
    // Per channel: the RMS of amplitude A x gain, where gain is what the levels make of unity.
    const double amplitude = 16000.0;
    const TestSound tone = sineSound(441.0, 44100, 44100, amplitude);
    struct Case
    {
        int32_t left, right;
    } cases[] = {{255, 255}, {255, 128}, {64, 200}, {0, 255}};
    for (const Case &c : cases)
    {
        CaptureMixer m(44100, 8, 2);
        ASSERT_EQ(0, m.result);
        playTestSound(tone, {.left = c.left, .right = c.right, .loop = true});
        captureRead(1024 + 44100);
        const std::string path = saveCapture("levels.wav", 1024, 44100);
        const std::vector<ToneMeasure> measured = measureWav(path);
        ASSERT_EQ(2u, measured.size());
        const int32_t levels[2] = {c.left, c.right};
        for (int32_t ch = 0; ch < 2; ch++)
        {
#if THORNVEL_GL
            const double gain = (levels[ch] >> 1) / 127.0;
#else
            // Level x 257, then the master gain 255 x 257, each a 16.16 product.
            const double gain = ((levels[ch] * 257 * 65535.0) / 65536.0) / 65536.0;
#endif
            const double expectedAc = amplitude * gain / sqrt(2.0);
            if (levels[ch] == 0)
            {
                EXPECT_EQ(0, measured[ch].peak) << "a silent channel";
                continue;
            }
            EXPECT_NEAR(expectedAc, measured[ch].acRms, expectedAc * 0.002)
                << "channel " << ch << " level " << levels[ch];
            // sox sees the same level, its mean included.
            EXPECT_NEAR(toDb(measured[ch].rms), soxRmsDb(path, ch + 1), 0.02) << "channel " << ch;
            EXPECT_NEAR(toDb(expectedAc), soxRmsDb(path, ch + 1), 0.05) << "channel " << ch;
        }
    }
}

TEST_F(MixOutputTest, PanRows)
{
    // Row 0 and 64: both sides; 32: right only; 96: left only.
    const TestSound tone = sineSound(500.0, 48000, 48000, 12000.0);
    struct Case
    {
        int32_t angle;
        bool left, right;
    } cases[] = {{0, true, true}, {32, false, true}, {64, true, true}, {96, true, false}};
    for (const Case &c : cases)
    {
        CaptureMixer m(48000, 8, 2);
        ASSERT_EQ(0, m.result);
        const int32_t h = playTestSound(tone, {.loop = true});
        ASSERT_EQ(0, MV_PlaceVoice3D(h, c.angle, 0));
        // The gains ramp to the new pan first: measure the second second.
        captureRead(48000 * 2);
        const std::string path = saveCapture("pan.wav", 48000, 48000);
        const std::vector<ToneMeasure> measured = measureWav(path);
        ASSERT_EQ(2u, measured.size());
        const bool sounding[2] = {c.left, c.right};
        for (int32_t ch = 0; ch < 2; ch++)
        {
            if (sounding[ch])
            {
                EXPECT_NEAR(12000.0 / sqrt(2.0), measured[ch].acRms, 12000.0 * 0.01) << "angle " << c.angle;
                EXPECT_NEAR(500.0, measured[ch].frequency, 0.1) << "angle " << c.angle;
            }
            else
                EXPECT_EQ(0, measured[ch].peak) << "angle " << c.angle << " channel " << ch;
        }
        if (c.left && c.right)
        {
            EXPECT_NEAR(soxRmsDb(path, 1), soxRmsDb(path, 2), 0.01) << "angle " << c.angle;
        }
    }
}

TEST_F(MixOutputTest, TwoFullScaleVoicesSaturate)
{
    // Their sum would reach twice full scale: it is clipped to the 16-bit range, never wrapped.
    const TestSound tone = sineSound(250.0, 48000, 48000, 32767.0);
    CaptureMixer m(48000, 8, 2);
    ASSERT_EQ(0, m.result);
    playTestSound(tone, {.loop = true});
    playTestSound(tone, {.loop = true});
    captureRead(1024 + 48000);
    const std::string path = saveCapture("loud.wav", 1024, 48000);
    const std::vector<ToneMeasure> measured = measureWav(path);
    ASSERT_EQ(2u, measured.size());
    for (const ToneMeasure &c : measured)
    {
        EXPECT_EQ(32767, c.maximum);
        EXPECT_EQ(-32768, c.minimum);
        EXPECT_NEAR(250.0, c.frequency, 0.1);
    }
    // No sample has the sign opposite to the tone's (what a wrapped sum would give).
    const std::vector<int16_t> &s = captureSamples();
    for (size_t i = 0; i < 48000; i++)
    {
        // The voice sounds from stream frame 768.
        const double ideal = sin(2.0 * M_PI * 250.0 * (double)(i + 256) / 48000.0);
        const int16_t out = s[(1024 + i) * 2];
        if (fabs(ideal) > 0.01)
        {
            ASSERT_GT(out * ideal, 0) << "frame " << i;
        }
    }
    // Clipped, not scaled down: louder than a full-scale sine, as sox measures too.
    EXPECT_GT(measured[0].rms, 32767.0 / sqrt(2.0));
    EXPECT_GT(soxRmsDb(path, 1), toDb(32767.0 / sqrt(2.0)));
}

TEST_F(MixOutputTest, EchoDecaysAfterTheVoice)
{
    // A short tone, then the echo alone: each later window is quieter than the one before.
    const TestSound tone = sineSound(1000.0, 48000, 2048, 20000.0);
    CaptureMixer m(48000, 8, 2);
    ASSERT_EQ(0, m.result);
    MV_SetEchoLevel(200);
    playTestSound(tone);
    captureRead(768 + 48000);
    double previous = 1e9;
    for (int32_t w = 0; w < 4; w++)
    {
        const std::string path = saveCapture("echo" + std::to_string(w) + ".wav", 768 + 4096 + (size_t)w * 4096, 4096);
        const std::vector<ToneMeasure> measured = measureWav(path);
        ASSERT_EQ(2u, measured.size());
        EXPECT_LT(measured[0].acRms, previous * 0.8) << "window " << w;
        EXPECT_GT(measured[0].acRms, 0.0) << "window " << w;
        EXPECT_NEAR(1000.0, measured[0].frequency, 2.0) << "the echo repeats the tone";
        previous = measured[0].acRms;
    }
}
