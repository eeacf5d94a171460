// thornvel-gl's SDL_mixer PCM driver: texts, buffer sizes, start and shutdown, the divisions in ring order
// through SDL's disk device, locks, and a tone from the mixer measured by numpy and sox.
#include "capture.h"
#include "sdlmixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Drives the SDL_mixer PCM driver directly and through the mixer, starting each test from a
// stopped SDL. Tests that check output switch from the dummy device to SDL's disk device, which
// writes the played stream to a raw file. The audio thread fills divisions or feeds voices and
// updates globals under a mutex, while the test thread waits on the matching condition variable.
// Playback is shut down before the file is read back and compared or measured. The globals outlive
// a test, so those that count services reset the counter before playback begins.
struct MixerDriverTest : ::testing::Test
{
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_WasInit(SDL_INIT_EVERYTHING))
            SDL_Quit();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once, so whatever it had running is closed here:
        // the mixer first, then the driver under it, and SDL last.
        MV_CloseIfOpen();
        MixerDriverClose();
        if (SDL_WasInit(SDL_INIT_EVERYTHING))
            SDL_Quit();
        // The environment outlives the test, so a disk or invalid driver name chosen by a test is
        // undone here.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// What the audio thread reports: service calls and the lengths SDL_mixer hands the channel's effects.
struct ThreadRecord
{
    std::mutex lock;
    std::condition_variable changed;
    int32_t services = 0;
    std::vector<int> lengths;
};
ThreadRecord record;

// Waits for the condition; the limit guards against a device that never plays, it is no timing assertion.
template <typename Condition> bool waitFor(Condition condition)
{
    std::unique_lock<std::mutex> hold(record.lock);
    // The condition runs with record.lock held, so it may read record directly but must not lock
    // it again. The result is the condition's last value, false once the 60 seconds are over.
    return record.changed.wait_for(hold, std::chrono::seconds(60), condition);
}

// Runs on the audio thread. The length is in bytes, and only the first 16 are kept so the vector
// stays small however long playback lasts.
void lengthEffect(int, void *, int length, void *)
{
    std::lock_guard<std::mutex> hold(record.lock);
    if (record.lengths.size() < 16)
        record.lengths.push_back(length);
}

// A ring whose every division the service fills with its own sequence number: division n of the stream holds
// samples 1000 + 64 * (n % 400) + (i % 64).
struct NumberedRing
{
    // The driver is handed this vector's raw pointer and the service writes through it on the
    // audio thread, so the storage and sizes may only change while nothing is playing.
    std::vector<uint8_t> bytes;
    int32_t divisionSize = 0, divisionCount = 0;
};
NumberedRing numbered;

// Values run from 1000 to 26599, so they fit 16 bits and are never zero, which keeps them distinct
// from leading silence. Example: division 401, sample 70 gives 1000 + 64 * 1 + 6 = 1070. The
// pattern repeats after 400 divisions, more than the stream check compares.
int16_t numberedSample(int32_t division, int32_t i)
{
    return (int16_t)(1000 + 64 * (division % 400) + (i % 64));
}

void numberingService(void)
{
    int32_t n;
    {
        // The number is taken under the lock but the samples are written after it, so a waiter can
        // see a division counted before it is filled.
        std::lock_guard<std::mutex> hold(record.lock);
        n = record.services++;
    }
    // The running number wraps onto the ring: with 8 divisions of 512 bytes, division 9 goes to
    // slot 1, at byte 512.
    int16_t *d = (int16_t *)(numbered.bytes.data() + (size_t)(n % numbered.divisionCount) * numbered.divisionSize);
    for (int32_t i = 0; i < numbered.divisionSize / 2; i++)
        d[i] = numberedSample(n, i);
    record.changed.notify_all();
}

// Returns the raw 16-bit samples with channels still interleaved. A file that cannot be opened
// gives an empty vector, which the callers' size checks then reject.
std::vector<int16_t> readSamples(const std::string &path)
{
    std::vector<int16_t> samples;
    if (FILE *f = fopen(path.c_str(), "rb"))
    {
        int16_t s;
        while (fread(&s, sizeof(s), 1, f) == 1)
            samples.push_back(s);
        fclose(f);
    }
    return samples;
}

} // namespace

TEST_F(MixerDriverTest, ErrorTextsAndBufferSizes)
{
    const struct
    {
        int32_t code;
        const char *text;
    } texts[] = {
        {0, "SDL Audio ok."},
        {1, "SDL Audio uninitialised."},
        {2, "SDL Audio: error in Init or InitSubSystem."},
        {3, "SDL Audio: error in OpenAudio."},
        {4, "Unknown SDL Audio error code."},
        {-1, "Unknown SDL Audio error code."},
    };
    for (const auto &t : texts)
        EXPECT_STREQ(t.text, MixerDriverErrorText(t.code)) << t.code;

    // The size steps up at 16000 and at 32000 Hz, and the rates sit directly on both sides of each
    // step.
    const struct
    {
        int32_t rate, frames;
    } sizes[] = {{8000, 512},   {11025, 512},  {15999, 512},  {16000, 1024},
                 {22050, 1024}, {31999, 1024}, {32000, 2048}, {44100, 2048}};
    for (const auto &s : sizes)
        EXPECT_EQ(s.frames, MixerDriverBufferFrames(s.rate)) << s.rate;

    // The table's rows: the null device and this driver.
    EXPECT_STREQ("No sound, Ok.", soundDrivers[SoundDriverNull].errorText(0));
    EXPECT_EQ(&MixerDriverInit, soundDrivers[SoundDriverSDL].pcmInit);
    EXPECT_EQ(&MixerDriverBegin, soundDrivers[SoundDriverSDL].pcmBeginPlayback);
    EXPECT_EQ(&MixerDriverLock, soundDrivers[SoundDriverSDL].pcmLock);
}

TEST_F(MixerDriverTest, BeginRefusesBeforeInitAndEmptyRings)
{
    // The ring really holds 2 divisions of 512 bytes, so the first call is refused only for the
    // missing init, and each later one only for its single bad argument.
    uint8_t ring[1024] = {};
    EXPECT_EQ(-1, MixerDriverBegin(ring, 512, 2, numberingService));
    EXPECT_EQ(MixerDriverUninitialised, MixerDriverGetError());

    int32_t rate = 22050, channels = 2;
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    EXPECT_EQ(-1, MixerDriverBegin(ring, 0, 2, numberingService));
    EXPECT_EQ(-1, MixerDriverBegin(ring, 512, 0, numberingService));
    EXPECT_EQ(-1, MixerDriverBegin(nullptr, 512, 2, numberingService));
    MixerDriverShutdown();
}

TEST_F(MixerDriverTest, StartsWhatIsNotRunningAndQuitsOnlyThat)
{
    int32_t rate = 22050, channels = 2;
    // Nothing running: SDL itself, quit again at shutdown.
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr)) << SDL_GetError();
    // The start mode records what shutdown must undo: 0 for all of SDL, 1 for the audio subsystem
    // alone, -1 for nothing.
    EXPECT_EQ(0, MixerDriverStartMode());
    MixerDriverShutdown();
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_EVERYTHING));

    // Another subsystem running: only audio is started and quit.
    ASSERT_EQ(0, SDL_Init(SDL_INIT_TIMER));
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    EXPECT_EQ(1, MixerDriverStartMode());
    MixerDriverShutdown();
    EXPECT_EQ((Uint32)SDL_INIT_TIMER, SDL_WasInit(SDL_INIT_EVERYTHING));
    SDL_Quit();

    // Audio already running: nothing started, nothing quit.
    // (SDL 1.2 itself quits audio when SDL_mixer closes it.)
    ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER));
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    EXPECT_EQ(-1, MixerDriverStartMode());
    MixerDriverShutdown();
    // Only the timer bit is compared, because whether audio is still up depends on the SDL
    // version.
    EXPECT_EQ((Uint32)SDL_INIT_TIMER, SDL_WasInit(SDL_INIT_EVERYTHING) & SDL_INIT_TIMER);
    SDL_Quit();

    // Started alone, then another subsystem came up: shutdown leaves that one running.
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    // The driver began in mode 0 here, yet quitting all of SDL at shutdown would take the timer
    // down with it.
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_TIMER));
    MixerDriverShutdown();
    EXPECT_EQ((Uint32)SDL_INIT_TIMER, SDL_WasInit(SDL_INIT_EVERYTHING));

    // Init twice shuts the first one down; an unknown audio driver is an open error.
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    MixerDriverShutdown();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // SDL picks its audio driver when audio starts, so it has to be down for the new name to
    // count.
    SDL_Quit();
    EXPECT_EQ(-1, MixerDriverInit(&rate, &channels, nullptr));
    EXPECT_NE(MixerDriverOk, MixerDriverGetError());
}

TEST_F(MixerDriverTest, DiskDeviceGetsTheDivisionsInRingOrder)
{
    const struct
    {
        int32_t rate, frames;
    } rates[] = {{11025, 512}, {16000, 1024}, {22050, 1024}, {32000, 2048}, {44100, 2048}};
    for (const auto &r : rates)
        for (int32_t channels = 1; channels <= 2; channels++)
        {
            SCOPED_TRACE(std::to_string(r.rate) + " Hz, " + std::to_string(channels) + " channels");
            TempDir dir;
            const std::string raw = dir.file("device.raw");
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "0", 1);
            {
                std::lock_guard<std::mutex> hold(record.lock);
                record.services = 0;
                record.lengths.clear();
            }
            // Init takes both values by pointer and may change them, so copies are passed and then
            // compared with the request.
            int32_t rate = r.rate, got = channels;
            ASSERT_EQ(0, MixerDriverInit(&rate, &got, nullptr)) << SDL_GetError();
            EXPECT_EQ(r.rate, rate);
            EXPECT_EQ(channels, got);
            // The mixer's ring: 4096 bytes of 256-frame divisions.
            numbered.divisionSize = 256 * 2 * channels;
            // Mono gives 8 divisions of 512 bytes, stereo 4 of 1024.
            numbered.divisionCount = 4096 / numbered.divisionSize;
            numbered.bytes.assign(4096, 0);
            Mix_RegisterEffect(MIXER_DRIVER_CHANNEL, lengthEffect, nullptr, nullptr);
            ASSERT_EQ(0, MixerDriverBegin(numbered.bytes.data(), numbered.divisionSize, numbered.divisionCount,
                                          numberingService));
            // Goes round the ring several times so that wrapping is covered: 64 divisions for
            // mono, 52 for stereo.
            const int32_t wanted = 3 * numbered.divisionCount + 40;
            ASSERT_TRUE(waitFor([&] { return record.services >= wanted; }));
            MixerDriverShutdown();

            {
                std::lock_guard<std::mutex> hold(record.lock);
                ASSERT_FALSE(record.lengths.empty());
                // Lengths are bytes although the table counts frames. At 11025 Hz stereo, a call
                // of 512 bytes covers half a 1024-byte division, so the driver must carry its
                // position from one call to the next.
                for (int length : record.lengths)
                    EXPECT_EQ(r.frames, length) << "the silent sample holds buffer-size bytes";
            }
            // Silence until the ring starts, then division after division; the last few may not be written.
            const std::vector<int16_t> stream = readSamples(raw);
            size_t start = 0;
            while (start < stream.size() && stream[start] == 0)
                start++;
            const size_t perDivision = (size_t)numbered.divisionSize / 2;
            ASSERT_GE(stream.size(), start + perDivision * (size_t)(wanted - 8));
            // Differences are summed so that a shifted stream gives one failure instead of
            // thousands. The last 8 divisions are left out, so 56 are compared for mono and 44 for
            // stereo.
            size_t mismatches = 0;
            for (int32_t n = 0; n < wanted - 8; n++)
                for (size_t i = 0; i < perDivision; i++)
                    mismatches += stream[start + n * perDivision + i] != numberedSample(n, (int32_t)i);
            EXPECT_EQ(0u, mismatches);
        }
}

namespace
{

// Takes record.lock itself, so it must not be called from a waitFor condition, which already holds
// that lock.
int32_t servicesSoFar(void)
{
    std::lock_guard<std::mutex> hold(record.lock);
    return record.services;
}

void spin(void)
{
    // Volatile keeps the compiler from removing the loop, whose only use is to give the audio
    // thread time to run.
    volatile int32_t sink = 0;
    for (int32_t i = 0; i < 20000; i++)
        sink = sink + i;
}

} // namespace

// The game thread's nested locks against the running effect: while any depth is held no service runs.
TEST_F(MixerDriverTest, NestedLocksKeepTheServiceOut)
{
    int32_t rate = 44100, channels = 2;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    TempDir dir;
    setenv("SDL_DISKAUDIOFILE", dir.file("device.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(0, MixerDriverInit(&rate, &channels, nullptr));
    numbered.divisionSize = 1024;
    numbered.divisionCount = 4;
    numbered.bytes.assign(4096, 0);
    {
        std::lock_guard<std::mutex> hold(record.lock);
        record.services = 0;
    }
    ASSERT_EQ(0, MixerDriverBegin(numbered.bytes.data(), 1024, 4, numberingService));
    size_t moved = 0;
    for (int32_t round = 0; round < 200; round++)
    {
        MixerDriverLock();
        MixerDriverLock();
        // Read only after the locks are taken, since until then the audio thread may still raise
        // the count.
        const int32_t before = servicesSoFar();
        spin();
        moved += servicesSoFar() != before;
        MixerDriverUnlock();
        // One of the two locks is still held. A driver that released everything at the first
        // unlock would let the service in during this spin.
        spin();
        moved += servicesSoFar() != before;
        MixerDriverUnlock();
    }
    EXPECT_EQ(0u, moved);
    const int32_t target = servicesSoFar() + 8;
    ASSERT_TRUE(waitFor([&] { return record.services >= target; })) << "the effect runs again after the unlocks";
    MixerDriverStop();
    MixerDriverShutdown();
}

namespace
{

struct ToneSignals
{
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    int32_t after = 0;
};
ToneSignals tone;

void toneEnded(int32_t)
{
    std::lock_guard<std::mutex> hold(tone.lock);
    tone.ended = true;
    tone.changed.notify_all();
}

void silentFeeder(const uint8_t **block, uint32_t *samples)
{
    // 128 is the zero level of unsigned 8-bit sound. The block is static because the mixer reads
    // it after this function has returned.
    static const std::vector<uint8_t> silence(256, 128);
    *block = silence.data();
    *samples = 256;
    std::lock_guard<std::mutex> hold(tone.lock);
    tone.after++;
    tone.changed.notify_all();
}

template <typename Condition> bool waitForTone(Condition condition)
{
    std::unique_lock<std::mutex> hold(tone.lock);
    return tone.changed.wait_for(hold, std::chrono::seconds(60), condition);
}

} // namespace

TEST_F(MixerDriverTest, MixerToneThroughSdlMixer)
{
    if (!haveMeasuringTools())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    TempDir dir;
    const std::string raw = dir.file("device.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 8, 2, nullptr)) << MV_DescribeError(-1);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks SDL_mixer what the device was really opened with; the WAV header below is built from
    // these values.
    ASSERT_NE(0, Mix_QuerySpec(&rate, &format, &channels));
    ASSERT_EQ(44100, rate);
    ASSERT_EQ(2, channels);
    MV_SetFinishedCallback(toneEnded);
    const double amplitude = 12000.0;
    ASSERT_GT(playTestSound(sineSound(1000.0, 44100, 22050, amplitude)), 0);
    ASSERT_TRUE(waitForTone([] { return tone.ended; }));
    // The tone's end is reported when it is mixed, before the device has written it all. A silent
    // voice keeps the mixer busy, and eight more feeder calls of 256 samples push the rest out.
    ASSERT_GT(MV_PlayFromCallback(silentFeeder, 44100, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, -1), 0);
    ASSERT_TRUE(waitForTone([] { return tone.after >= 8; }));
    MV_Close();

    std::vector<int16_t> stream = readSamples(raw);
    size_t start = 0;
    // Steps by whole frames so that start stays on a left sample, and stops at the first frame
    // where either channel is not zero.
    while (start < stream.size() && stream[start] == 0 && stream[start + 1] == 0)
        start += 2;
    ASSERT_GE(stream.size(), start + 2 * 20000);
    // Wrapped as WAV in the format SDL granted.
    const std::string wav = dir.file("tone.wav");
    // Skips 1000 frames and takes 16000, so the measured part ends near frame 17000 of 22050,
    // clear of both ends of the tone.
    ASSERT_TRUE(writeWav(wav, stream.data() + start + 2 * 1000, 16000, channels, (uint32_t)rate));
    EXPECT_EQ("2\n", runTool("/usr/bin/soxi -c " + wav));
    EXPECT_EQ("44100\n", runTool("/usr/bin/soxi -r " + wav));
    const std::vector<ToneMeasure> measured = measureWav(wav);
    ASSERT_EQ(2u, measured.size());
    for (int32_t ch = 0; ch < 2; ch++)
    {
        EXPECT_NEAR(1000.0, measured[ch].frequency, 0.5) << ch;
        // A sine of amplitude 12000 has an RMS of about 8485, so the accepted range is roughly
        // 7637 to 8570.
        EXPECT_GT(measured[ch].acRms, amplitude / sqrt(2.0) * 0.9) << ch;
        EXPECT_LT(measured[ch].acRms, amplitude / sqrt(2.0) * 1.01) << ch;
        EXPECT_NEAR(1000.0, soxPeakFrequency(wav, ch + 1), 44100.0 / 4096.0) << ch;
        // 8485 of 32768 is about -11.7 dB, just above this limit.
        EXPECT_GT(soxRmsDb(wav, ch + 1), -12.0) << ch;
    }
}

namespace
{

// The finished-voice reports: from the game thread's stops and from voices ending in the service.
struct Reports
{
    // Atomics rather than a mutex, because a lock in the callback would make the reports take
    // turns and hide the very overlap being looked for.
    std::atomic<int32_t> inside{0};
    std::atomic<int32_t> overlaps{0};
    std::atomic<int32_t> count{0};
};
Reports reports;

void report(int32_t)
{
    // fetch_add returns the value before the addition, so anything but 0 means another thread is
    // still inside a report.
    if (reports.inside.fetch_add(1) != 0)
        reports.overlaps++;
    // A consumer's ring write takes a moment; an overlap would show here.
    volatile int32_t sink = 0;
    for (int32_t i = 0; i < 50000; i++)
        sink = sink + i;
    reports.inside.fetch_sub(1);
    reports.count++;
}

} // namespace

TEST_F(MixerDriverTest, StopReportsNeverOverlapTheServiceReports)
{
    TempDir dir;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("device.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(0, MV_Startup(SoundDriverSDL, 44100, 32, 2, nullptr)) << MV_DescribeError(-1);
    MV_SetFinishedCallback(report);
    const TestSound shortSound = constantSound(100, 100, 64);
    const TestSound longSound = constantSound(100, 100, 44100);
    int32_t started = 0;
    for (int32_t round = 0; round < 300; round++)
    {
        // Short voices end on the audio thread while the game thread stops long ones.
        if (playTestSound(shortSound) > 0)
            started++;
        const int32_t handle = playTestSound(longSound);
        // Only voices that really started are counted, as the final check expects exactly one
        // report for each.
        if (handle > 0)
        {
            started++;
            MV_StopVoiceByHandle(handle);
        }
    }
    // The callback stays set until the mixer is closed, so that voices ended by closing can still
    // be reported and counted.
    MV_Close();
    MV_SetFinishedCallback(nullptr);
    EXPECT_EQ(0, reports.overlaps.load());
    EXPECT_EQ(started, reports.count.load()) << "every voice reported once";
}
