// Voice calls on the game thread against the division service on a mixing thread (run under ThreadSanitizer).
#include "capture.h"
#include "osd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

std::atomic<int32_t> finished{0};

void countFinished(int32_t)
{
    finished.fetch_add(1);
}

// Stale handles are asked for on purpose: their messages are not wanted.
int quiet(const char *, ...)
{
    return 0;
}

} // namespace

TEST(MixerThreads, VoiceCallsAgainstTheMixingThread)
{
    const TestSound shortSound = sineSound(700.0, 22050, 300, 9000.0, 8);
    const TestSound longSound = sineSound(300.0, 44100, 5000, 12000.0, 16, 2);
    CaptureMixer m(48000, 16, 2);
    ASSERT_EQ(0, m.result);
    finished = 0;
    MV_SetFinishedCallback(countFinished);
    MV_SetPrintHook(quiet);

    // The device's thread: 600 divisions in callbacks of odd lengths, the device lock held around each.
    std::thread device(
        []
        {
            for (int i = 0; i < 300; i++)
                captureRead(512, 1000);
        });

    int32_t started = 0;
    for (int32_t i = 0; i < 1500; i++)
    {
        const bool loop = i % 5 == 0;
        const int32_t h = playTestSound(i % 2 ? shortSound : longSound,
                                        {.cents = (i % 7) * 100 - 300, .priority = i % 4, .loop = loop});
        if (h > 0)
            started++;
        MV_SetVoicePan(h, 200, i % 256, 255 - i % 256);
        MV_PlaceVoice3D(h, i, i % 300 - 20);
        MV_SetVoicePitchOffset(h, -(i % 1200));
        if (i % 3 == 0)
            MV_StopVoiceByHandle(h);
        if (i % 11 == 0)
            MV_SetVoicePaused(h, 1);
        if (i % 13 == 0)
            MV_StopLooping(h);
        MV_SetMasterVolume(i % 256);
        MV_SetEchoLevel(i % 97 == 0 ? 0 : 180);
        MV_IsVoiceActive(h);
        MV_CountPlayingVoices();
    }
    device.join();

    // Every started voice either ended once (its callback ran) or still plays.
    EXPECT_EQ(started, finished.load() + MV_CountPlayingVoices());
    EXPECT_EQ(300u * 512u * 2u, captureSamples().size());
    MV_Close();
    EXPECT_EQ(started, finished.load());
    MV_SetPrintHook(sysWriteFormatted);
}
