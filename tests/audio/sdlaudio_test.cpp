// thornvel's SDL2 audio driver: texts, device names, start-up and shutdown, and a tone through SDL's disk device.
#include "capture.h"
#include "sdlaudio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

std::string &printed()
{
    static std::string text;
    return text;
}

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

// Each test starts with SDL's audio subsystem stopped and the dummy device chosen.
struct SdlAudioTest : ::testing::Test
{
    void SetUp() override
    {
        printed().clear();
        MV_SetPrintHook(recordPrint);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_WasInit(SDL_INIT_AUDIO))
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void TearDown() override
    {
        MV_CloseIfOpen();
        MV_SetFinishedCallback(nullptr);
        if (SDL_WasInit(SDL_INIT_AUDIO))
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

} // namespace

TEST_F(SdlAudioTest, ErrorTexts)
{
    struct Case
    {
        int32_t code;
        const char *text;
    } cases[] = {
        {0, "SDL Audio ok."},
        {1, "SDL Audio uninitialised."},
        {2, "SDL Audio: error in Init or InitSubSystem."},
        {3, "SDL Audio: error in OpenAudio."},
        {4, "Unknown SDL Audio error code."},
        {-3, "Unknown SDL Audio error code."},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.text, SdlAudio_ErrorText(c.code)) << "code " << c.code;
    // Playback before init: error 1, which -1 and -2 then name.
    uint8_t ring[1024] = {};
    EXPECT_EQ(-1, SdlAudio_BeginPlayback(ring, 256, 4, [] {}));
    EXPECT_EQ(SdlAudioUninitialised, SdlAudio_GetError());
    EXPECT_STREQ("SDL Audio uninitialised.", SdlAudio_ErrorText(-1));
    EXPECT_STREQ("SDL Audio uninitialised.", SdlAudio_ErrorText(-2));
}

TEST_F(SdlAudioTest, DeviceLabels)
{
    struct Case
    {
        const char *name;
        const char *label;
    } cases[] = {
        {"Built-in Output (Speakers)", "Speakers"},
        {"Speakers", "Speakers"},
        {"HDMI (port 2", "port 2"},
        {"A (B) (C)", "B"},
        {"()", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case &c : cases)
    {
        char out[64] = "x";
        SdlAudio_DeviceLabel(c.name, out, sizeof(out));
        EXPECT_STREQ(c.label, out) << (c.name ? c.name : "(null)");
    }
    char small[4];
    SdlAudio_DeviceLabel("Long name", small, sizeof(small));
    EXPECT_STREQ("Lon", small);
}

TEST_F(SdlAudioTest, StartsOnTheDummyDeviceAndQuitsWhatItStarted)
{
    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 8, 2, nullptr)) << MV_DescribeError(-1);
    EXPECT_EQ(0u, printed().find("SDL DUMMY driver on ")) << printed();
    EXPECT_EQ('\n', printed().back());
    EXPECT_EQ(44100, MV_GetMixRate());
    EXPECT_EQ(2, MV_GetOutputChannels());
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_AUDIO));
    MV_Close();
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO)) << "the driver started the subsystem, so it quits it";

    // Started elsewhere: left running.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_AUDIO));
    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 22050, 8, 1, nullptr));
    EXPECT_EQ(1, MV_GetOutputChannels());
    MV_Close();
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_AUDIO));
}

TEST_F(SdlAudioTest, RestartsDoNotLeakDevices)
{
    // SDL keeps at most 16 devices open: every restart must close its own.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_AUDIO));
    for (int i = 0; i < 24; i++)
    {
        ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 4, 2, nullptr))
            << "restart " << i << ": " << MV_DescribeError(-1);
        MV_Close();
    }
}

TEST_F(SdlAudioTest, UnusableChannelCountFails)
{
    // Only the rate may change: three channels cannot be mixed and the device is closed again.
    EXPECT_EQ(-1, MV_Startup(SoundDriverSDL, 44100, 8, 3, nullptr));
    EXPECT_STREQ("SDL Audio: error in OpenAudio.", MV_DescribeError(-1));
    EXPECT_EQ(0, MV_Installed());
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO)) << "nothing left running after the failed init";
    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 8, 2, nullptr));
}

namespace
{

// Signals from SDL's audio thread: the tone's end (finished callback), and the divisions mixed after it (the
// feeder of a silent voice, called once per division).
struct AudioThreadSignals
{
    std::mutex lock;
    std::condition_variable changed;
    bool toneEnded = false;
    int32_t divisionsAfter = 0;
};
AudioThreadSignals signals;

void signalEnd(int32_t)
{
    std::lock_guard<std::mutex> hold(signals.lock);
    signals.toneEnded = true;
    signals.changed.notify_all();
}

void silentFeeder(const uint8_t **block, uint32_t *samples)
{
    static const std::vector<uint8_t> silence(256, 128);
    *block = silence.data();
    *samples = 256;
    std::lock_guard<std::mutex> hold(signals.lock);
    signals.divisionsAfter++;
    signals.changed.notify_all();
}

// Waits for the condition; the limit guards against a device that never plays, it is no timing assertion.
template <typename Condition> bool waitFor(Condition condition)
{
    std::unique_lock<std::mutex> hold(signals.lock);
    return signals.changed.wait_for(hold, std::chrono::seconds(60), condition);
}

} // namespace

TEST_F(SdlAudioTest, ToneThroughTheDiskDevice)
{
    if (!haveMeasuringTools())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string raw = dir.file("device.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 8, 2, nullptr)) << MV_DescribeError(-1);
    EXPECT_EQ(0u, printed().find("SDL DISK driver on ")) << printed();
    ASSERT_EQ(44100, MV_GetMixRate());
    {
        std::lock_guard<std::mutex> hold(signals.lock);
        signals.toneEnded = false;
        signals.divisionsAfter = 0;
    }
    MV_SetFinishedCallback(signalEnd);
    // Half a second of 440 Hz; the voice ends by itself on the audio thread.
    const double amplitude = 16000.0;
    ASSERT_GT(playTestSound(sineSound(440.0, 44100, 22050, amplitude), {.right = 128}), 0);
    ASSERT_TRUE(waitFor([] { return signals.toneEnded; }));
    // The device plays two divisions behind the service and writes its buffer after each callback: once eight
    // more divisions are mixed, the whole tone is in the file.
    ASSERT_GT(MV_PlayFromCallback(silentFeeder, 44100, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, -1), 0);
    ASSERT_TRUE(waitFor([] { return signals.divisionsAfter >= 8; }));
    MV_Close();

    // Where the tone starts in the device's stream (its first sample is the sine's zero).
    FILE *f = fopen(raw.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<int16_t> stream;
    int16_t sample[2];
    while (fread(sample, sizeof(sample), 1, f) == 1)
        stream.insert(stream.end(), sample, sample + 2);
    fclose(f);
    size_t start = 0;
    while (start < stream.size() / 2 && stream[start * 2] == 0)
        start++;
    ASSERT_GE(stream.size() / 2, start + 22000) << "the device wrote the whole tone";
    EXPECT_EQ(0, stream[(start + 22049) * 2]) << "the tone ends after its 22050 frames";

    const std::string wav = dir.file("tone.wav");
    int status = 0;
    runTool("/usr/bin/sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw + " " + wav + " trim " + std::to_string(start) +
                "s 22000s",
            &status);
    ASSERT_EQ(0, status);
    const std::vector<ToneMeasure> measured = measureWav(wav);
    ASSERT_EQ(2u, measured.size());
    const int32_t levels[2] = {255, 128};
    for (int32_t ch = 0; ch < 2; ch++)
    {
        const double gain = ((levels[ch] * 257 * 65535.0) / 65536.0) / 65536.0;
        const double expectedRms = amplitude * gain / sqrt(2.0);
        EXPECT_NEAR(440.0, measured[ch].frequency, 0.1) << "channel " << ch;
        EXPECT_NEAR(expectedRms, measured[ch].acRms, expectedRms * 0.005) << "channel " << ch;
        EXPECT_NEAR(20.0 * log10(expectedRms / 32768.0), soxRmsDb(wav, ch + 1), 0.05) << "channel " << ch;
        EXPECT_NEAR(440.0, soxPeakFrequency(wav, ch + 1), 44100.0 / 4096.0) << "channel " << ch;
    }
}
