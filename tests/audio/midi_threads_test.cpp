// The game thread's music calls against the mixing thread that renders the FM music (run under
// ThreadSanitizer).
#include "adlib.h"
#include "capture.h"
#include "midi.h"
#include "midiwriter.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MidiThreads, MusicCallsAgainstTheRenderingThread)
{
    CaptureMixer m(48000, 8, 2);
    ASSERT_EQ(0, m.result);
    ASSERT_EQ(0, MUSIC_Startup(SoundDriverOPL3));
    const datawriter::Bytes song = datawriter::busyMidiSong(4);
    ASSERT_EQ(0, MUSIC_PlaySong(song.data(), (int32_t)song.size(), 1));

    // The device's thread: 400 divisions in callbacks of odd lengths, the device lock held around each.
    std::thread device(
        []
        {
            for (int i = 0; i < 200; i++)
                captureRead(512, 1000);
        });
    for (int32_t i = 0; i < 3000; i++)
    {
        MUSIC_ApplyVolume(i % 256);
        MUSIC_GetVolume();
        if (i % 7 == 0)
            MUSIC_PauseSong();
        if (i % 7 == 3)
            MUSIC_ResumeSong();
        if (i % 101 == 0)
            AdLib_SetStereoMode(i % 2);
    }
    device.join();
    MUSIC_ResumeSong();
    captureRead(4096);
    EXPECT_EQ(200u * 512u * 2u + 4096u * 2u, captureSamples().size());
    EXPECT_EQ(1, MIDI_IsRunning());
    MUSIC_HaltSong();
    AdLib_SetStereoMode(1);
}
