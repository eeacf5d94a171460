// Fuzz target: any data played as a MIDI song through the FM driver and the emulated chip (parse, scan, 10,000
// ticks, rendered music): no overrun, no undefined arithmetic, no endless tick, and the song and voice records
// stay consistent.
#include "adlib_priv.h"
#include "midi_priv.h"
#include "mixer.h"

#include <cstdlib>
#include <vector>

namespace
{

int quiet(const char *, ...)
{
    return 0;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    MV_SetPrintHook(quiet);
    // The null device never calls the mixer: the target mixes divisions itself.
    check(MV_Startup(SoundDriverNull, 48000, 8, 2, nullptr) == 0);
    check(MUSIC_Startup(SoundDriverOPL3) == 0);
}

// Walks a voice list; its length, or -1 when it is longer than the voices.
int listLength(const FmVoiceList &list)
{
    int n = 0;
    for (const FmVoice *v = list.head; v; v = v->next)
        if (++n > ADLIB_VOICES)
            return -1;
    return n;
}

void checkState()
{
    const MidiSong &s = midiSong;
    check(s.activeTracks >= 0 && s.activeTracks <= s.trackCount);
    int active = 0;
    for (int32_t i = 0; i < s.trackCount; i++)
    {
        const MidiTrack &t = s.tracks[i];
        check(t.position >= t.start && t.position <= t.end);
        active += t.active ? 1 : 0;
    }
    check(active == s.activeTracks);
    int voices = listLength(adlib.freeVoices);
    check(voices >= 0);
    for (const FmMidiChannel &c : adlib.channels)
    {
        const int n = listLength(c.voices);
        check(n >= 0);
        voices += n;
        check(c.keyDetune >= 0 && c.keyDetune < 32);
    }
    check(voices == ADLIB_VOICES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpOnce();
    if (size > (1u << 20))
        return 0;
    // An exact copy: a read past the song's end is an overrun.
    std::vector<uint8_t> song(data, data + size);
    mus_emidicard = (int32_t)(size / 2 % 12) - 1;
    if (MUSIC_PlaySong(song.data(), (int32_t)song.size(), (int32_t)(size & 1)) == 0)
    {
        for (int i = 0; i < 10000; i++)
        {
            MIDI_ServiceRoutine();
            if (i % 1000 == 0)
                checkState();
        }
        for (int i = 0; i < 4; i++)
            MV_MixNextDivision();
        checkState();
        MUSIC_ApplyVolume((int32_t)size % 256);
        MUSIC_PauseSong();
        MUSIC_ResumeSong();
    }
    MUSIC_HaltSong();
    return 0;
}
