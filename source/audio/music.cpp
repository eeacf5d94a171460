// The music calls of the game's music layer: driver start-up with its fallback to the FM driver, songs,
// volume, pause and error texts.
#include "adlib.h"
#include "midi_priv.h"
#include "mixer.h"

namespace
{

// The sequencer's event table, filled by the started driver.
MidiFuncs musicFuncs;

// The hook is fetched again on each call, so a change of hook takes effect at the next message.
// With no hook set the text is dropped, and a null name becomes an empty string so that "%s" gets
// a valid pointer.
void print(const char *format, const char *name)
{
    MixerPrintHook hook = MV_GetPrintHook();
    if (hook)
        hook(format, name ? name : "");
}

// Leaves no function table published and stores the code that MUSIC_DescribeError later turns into
// text.
void fail(void)
{
    print("%s", "failed!\n");
    midiSong.lastError = MusicMidiError;
    midiSong.funcs = nullptr;
}

// The table is published only after a successful MidiInit, so midiSong.funcs points to a filled
// table or is null.
int32_t started(int32_t index)
{
    print("%s\n", AudDrv_Name(index));
    midiSong.funcs = &musicFuncs;
    return 0;
}

} // namespace

int32_t MUSIC_Startup(int32_t driver)
{
    AdLib_InstallDriver();
    // The unsigned cast also rejects negative numbers; SOUND_DRIVER_NONE is let through by its own
    // test.
    if ((uint32_t)driver >= (uint32_t)SOUND_DRIVER_COUNT && driver != SOUND_DRIVER_NONE)
    {
        fail();
        return -1;
    }
    if (driver != SOUND_DRIVER_NONE)
    {
        if (AudDrv_HasMidi(driver))
        {
            AudDrv_SetMidiIndex(driver);
            if (AudDrv_MidiInit(&musicFuncs) == 0)
                return started(driver);
        }
        else
        {
            print("Couldn't init %s\n", AudDrv_Name(driver));
        }
    }
    // Reached for SOUND_DRIVER_NONE, for a driver without MIDI and for one whose start failed; the
    // FM driver then gets two attempts.
    AudDrv_SetMidiIndex(SoundDriverOPL3);
    for (int32_t attempt = 0; attempt < 2; attempt++)
    {
        if (AudDrv_MidiInit(&musicFuncs) == 0)
            return started(SoundDriverOPL3);
    }
    fail();
    return -1;
}

int32_t MUSIC_PlaySong(const uint8_t *song, int32_t size, int32_t loop)
{
    midiSong.lastError = MusicOk;
    if (MIDI_PlaySong(song, size, loop) != MidiOk)
    {
        midiSong.lastError = MusicMidiError;
        return -2;
    }
    return 0;
}

int32_t MUSIC_HaltSong(void)
{
    MIDI_StopSong();
    midiSong.lastError = MusicOk;
    return 0;
}

int32_t MUSIC_Close(void)
{
    MIDI_StopSong();
    return 0;
}

void MUSIC_PauseSong(void)
{
    MIDI_PauseSong();
}

void MUSIC_ResumeSong(void)
{
    MIDI_ContinueSong();
}

int32_t MUSIC_GetVolume(void)
{
    return MIDI_GetVolume();
}

void MUSIC_ApplyVolume(int32_t volume)
{
    // Limits the volume to 0-255, so -5 becomes 0 and 300 becomes 255.
    MIDI_SetVolume(volume < 0 ? 0 : (volume > 255 ? 255 : volume));
}

const char *MUSIC_DescribeError(int32_t code)
{
    if (code == MusicErrorText || code == MusicErrorLast)
        code = midiSong.lastError;
    switch (code)
    {
    case MusicOk:
        return "Music ok.";
    case MusicMidiError:
        return "Error playing MIDI file.";
    default:
        return "Unknown Music error code.";
    }
}
