// The sequencer through a recording MIDI driver: song results, events per tick, tempo, EMIDI track choice,
// program and volume replacement, loops, song ends, resets, volume, pause and the console variable.
#include "adlib_priv.h"
#include "midi_priv.h"
#include "midiwriter.h"
#include "mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using datawriter::Bytes;
using datawriter::midiFileBytes;
using datawriter::MidiTrackWriter;

namespace
{

// The recording driver in row 4 of the table: each event as "tick text", the tick counted by the test.
struct Recorder
{
    std::vector<std::string> events;
    // Filled by recTempo even while recording is off, so the tempos sent during a start are kept
    // too. play() does not clear them, and a test that wants only later ones clears the list
    // itself.
    std::vector<std::pair<int32_t, int32_t>> tempos;
    uint32_t tick = 0;
    // Gate for add(). It is off after SetUp, and play() turns it on once the start has returned.
    // Tests that want the events of a start or a reset set it themselves.
    bool on = false;
    int32_t startResult = 0;
    int32_t initResult = 0;
    int32_t starts = 0, halts = 0;
    // Handed over by recStart and called by ticks() in place of a timer. It stays set after a
    // halt, so ticks keep entering the sequencer when a song is paused or over, and silence then
    // comes from the sequencer, not from a missing callback.
    PcmServiceRoutine routine = nullptr;
    int32_t volume = -1; // set through the volume entries when they are filled
};
Recorder rec;

// Declared apart from its definition because GCC does not take the attribute after the declarator
// of a definition. It lets the compiler check the arguments against the format.
void add(const char *format, ...) __attribute__((format(printf, 1, 2)));
void add(const char *format, ...)
{
    if (!rec.on)
        return;
    char text[80];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // The tick comes first and one space follows, for example "3 on 0 60 100". only() relies on
    // that first space to find where the event's text begins.
    rec.events.push_back(std::to_string(rec.tick) + " " + text);
}

void recNoteOff(int32_t c, int32_t k, int32_t v)
{
    add("off %d %d %d", c, k, v);
}
void recNoteOn(int32_t c, int32_t k, int32_t v)
{
    add("on %d %d %d", c, k, v);
}
void recPoly(int32_t c, int32_t k, int32_t p)
{
    add("poly %d %d %d", c, k, p);
}
void recControl(int32_t c, int32_t n, int32_t v)
{
    add("cc %d %d %d", c, n, v);
}
void recProgram(int32_t c, int32_t p)
{
    add("pc %d %d", c, p);
}
void recAftertouch(int32_t c, int32_t p)
{
    add("at %d %d", c, p);
}
void recBend(int32_t c, int32_t l, int32_t h)
{
    add("bend %d %d %d", c, l, h);
}
void recSetVolume(int32_t v)
{
    rec.volume = v;
    add("volume %d", v);
}
int32_t recGetVolume(void)
{
    return rec.volume;
}

// Read by recInit, so it takes effect at the next MUSIC_Startup. Setting it while the recorder is
// already started changes nothing.
bool withVolumeEntries = false;

int32_t recInit(MidiFuncs *f)
{
    *f = {};
    f->noteOff = recNoteOff;
    f->noteOn = recNoteOn;
    f->polyAftertouch = recPoly;
    f->controlChange = recControl;
    f->programChange = recProgram;
    f->channelAftertouch = recAftertouch;
    f->pitchBend = recBend;
    // With these two left null the sequencer has to scale the channel volumes itself through
    // controller 7. Most tests here check that path; DriverVolumeEntries checks the other.
    if (withVolumeEntries)
    {
        f->setVolume = recSetVolume;
        f->getVolume = recGetVolume;
    }
    return rec.initResult;
}
int32_t recStart(PcmServiceRoutine routine)
{
    // Counted before the result is known, so a start that fails through startResult counts as
    // well. The console variable tests compare this number to see whether a song was started
    // again.
    rec.starts++;
    rec.routine = routine;
    return rec.startResult;
}
void recHalt(void)
{
    rec.halts++;
}
void recTempo(int32_t tempo, int32_t division)
{
    rec.tempos.push_back({tempo, division});
}
void recVoid(void) {}

constexpr int32_t recorderRow = SoundDriverWinMM;

// Printed start-up messages.
std::string printed;
// Stands in for the print hook and gathers the pieces in one string, so a test can compare
// everything that a start-up printed. A piece longer than 255 characters is cut in the string,
// while the result is still the full length, as with printf.
int recordPrint(const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    printed += text;
    return n;
}

// The recorder in its row for each test; the song stopped and the settings put back after it.
struct SequencerTest : ::testing::Test
{
    // Copied when the fixture is built, before SetUp overwrites the row. TearDown writes this copy
    // back, so the driver table is unchanged for the tests that follow.
    SoundDriver saved = soundDrivers[recorderRow];
    std::vector<Bytes> songs; // kept alive while they play

    void SetUp() override
    {
        // The recorder and withVolumeEntries are reset before MUSIC_Startup because recInit reads
        // both while it starts. A failing initResult left by an earlier test would otherwise send
        // the start-up to the fallback driver.
        rec = {};
        withVolumeEntries = false;
        mus_emidicard = -1;
        installRecorder();
        MV_SetPrintHook(recordPrint);
        printed.clear();
        ASSERT_EQ(0, MUSIC_Startup(recorderRow));
        // The halt and the full volume give every test the same start: no song, no last error, and
        // channel volumes that reach the recorder unscaled, since v x 255 / 255 is v.
        MUSIC_HaltSong();
        MUSIC_ApplyVolume(255);
        // Every test starts from reset channels.
        MIDI_Reset();
    }
    void TearDown() override
    {
        // Comes first, while the songs still exist: the fixture's members are destroyed after
        // TearDown, and the sequencer must have let go of their data by then.
        MUSIC_HaltSong();
        MV_SetPrintHook(sysWriteFormatted);
        mus_emidicard = -1;
        soundDrivers[recorderRow] = saved;
    }
    void installRecorder()
    {
        // Starts from the real row, so the entries not replaced below keep their values. The
        // printed name is one of them, which is why a start of the recorder prints "WinMM".
        SoundDriver row = saved;
        row.getError = NullDrv_GetError;
        row.errorText = NullDrv_ErrorText;
        row.midiInit = recInit;
        row.midiShutdown = recVoid;
        row.midiStartPlayback = recStart;
        row.midiHaltPlayback = recHalt;
        row.midiSetTempo = recTempo;
        soundDrivers[recorderRow] = row;
    }
    // Plays the song (kept until the test ends) and records what follows.
    int32_t play(const Bytes &song, int32_t loop = 0)
    {
        // The sequencer plays from the caller's buffer, so the copy in songs is what it gets, and
        // a temporary passed as the argument may go away after the call.
        songs.push_back(song);
        const int32_t result = MIDI_PlaySong(songs.back().data(), (int32_t)songs.back().size(), loop);
        // In a second play of the same test recording is already on, and what the start sends
        // would be in the list. Clearing after the start leaves only the events of the ticks, and
        // the count begins at 0 again.
        rec.events.clear();
        rec.tick = 0;
        rec.on = true;
        return result;
    }
    void ticks(int32_t count)
    {
        for (int32_t i = 0; i < count; i++)
        {
            // Raised before the call, so the first call is tick 1. An event with no delay is
            // therefore recorded at tick 1, and one with a delay of 2 at tick 3.
            rec.tick++;
            // Null until a start has reached the recorder; the ticks are then only counted.
            if (rec.routine)
                rec.routine();
        }
    }
    // The recorded events whose text begins with the prefix.
    std::vector<std::string> only(const std::string &prefix) const
    {
        std::vector<std::string> out;
        // Compares from behind the first space, so the tick plays no part. The prefix need not end
        // at a word: "cc 0 11" finds controllers 110 and 111 alike, and "on" does not find "off".
        for (const std::string &e : rec.events)
            if (e.compare(e.find(' ') + 1, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }
};

Bytes song(const std::vector<MidiTrackWriter> &tracks, int division = 96, int format = -1)
{
    // With no format given, one track makes a format 0 file and several make format 1.
    return midiFileBytes(format < 0 ? (tracks.size() > 1 ? 1 : 0) : format, division, tracks);
}

// A single note of 4 ticks on channel 0 after the controllers.
MidiTrackWriter noteTrack(std::initializer_list<std::pair<int, int>> controls, int key = 60, int channel = 0)
{
    MidiTrackWriter t;
    for (auto [controller, value] : controls)
        t.control(0, channel, controller, value);
    // The controllers have no delay and run at tick 1, so the note sounds at tick 3 and ends at
    // tick 7. Tests that tick 3 or 4 times rely on this.
    t.noteOn(2, channel, key, 100).noteOff(4, channel, key).end();
    return t;
}

Bytes header(uint32_t length, uint32_t format, uint32_t tracks, uint32_t division)
{
    Bytes b = datawriter::bytesOf("MThd");
    // The fields go out high byte first, as MIDI files store them: a length of 1000 becomes 0, 0,
    // 3, 0xE8. The cast drops the upper bits of each shifted value.
    for (uint32_t v : {length >> 24, length >> 16, length >> 8, length})
        b.push_back((uint8_t)v);
    // Three fields of two bytes. With the id and the length the header takes 14 bytes, the offset
    // at which the tests find the first chunk. The length argument is only written, not obeyed, so
    // a test can claim 1000 bytes and supply 6.
    for (uint32_t v : {format, tracks, division})
    {
        b.push_back((uint8_t)(v >> 8));
        b.push_back((uint8_t)v);
    }
    return b;
}

} // namespace

// ---- song results ------------------------------------------------------------

TEST_F(SequencerTest, PlayResultsByHeaderAndChunks)
{
    const Bytes good = song({noteTrack({})});
    Bytes badChunk = good;
    badChunk[14 + 1] = 'X'; // "MXrk"
    Bytes cutChunk = header(6, 0, 2, 96);
    const Bytes one = song({noteTrack({})});
    // Skips the 14 header bytes of the good song and takes its one chunk, while the header made
    // above announces two.
    cutChunk.insert(cutChunk.end(), one.begin() + 14, one.end()); // the second chunk is missing
    Bytes longHeader = header(1000, 0, 1, 96);
    longHeader.insert(longHeader.end(), one.begin() + 14, one.end());
    Bytes paddedHeader = header(10, 1, 1, 96);
    // Four bytes beyond the six known ones. The first chunk is then at 8 + 10 = 18 and is found
    // only if the header's own length is used instead of a fixed 14.
    paddedHeader.insert(paddedHeader.end(), {1, 2, 3, 4});
    paddedHeader.insert(paddedHeader.end(), one.begin() + 14, one.end());
    struct Case
    {
        const char *what;
        Bytes data;
        int32_t result;
    } cases[] = {
        {"a good song", good, MidiOk},
        {"a header of 10 bytes, chunks after it", paddedHeader, MidiOk},
        {"not MThd", datawriter::bytesOf("RIFF0000WAVEfmt "), MidiNotMidi},
        {"a cut header", Bytes(good.begin(), good.begin() + 10), MidiNotMidi},
        {"format 2", header(6, 2, 1, 96), MidiBadFormat},
        {"no tracks", header(6, 1, 0, 96), MidiNoTracks},
        {"a chunk that is not MTrk", badChunk, MidiBadTrack},
        {"a missing chunk", cutChunk, MidiBadTrack},
        {"a header longer than the file", longHeader, MidiBadTrack},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.result, play(c.data)) << c.what;
        // The same data goes through the outer call, which folds every failure into -2.
        // DescribeError(-1) then gives the text of the last error, so it depends on this call
        // having come just before.
        EXPECT_EQ(c.result == MidiOk ? 0 : -2, MUSIC_PlaySong(c.data.data(), (int32_t)c.data.size(), 0)) << c.what;
        EXPECT_STREQ(c.result == MidiOk ? "Music ok." : "Error playing MIDI file.", MUSIC_DescribeError(-1)) << c.what;
        // This song plays from c.data and not from a copy in songs, so it has to be halted before
        // the cases go out of scope. The halt also clears the last error for the next case.
        MUSIC_HaltSong();
    }
}

TEST_F(SequencerTest, BadSongLeavesTheCurrentOnePlaying)
{
    const Bytes good = song({noteTrack({})});
    ASSERT_EQ(MidiOk, play(good));
    // Only the address is kept, to show below that the failed start replaced nothing.
    const uint8_t *playing = midiSong.data;
    Bytes bad = good;
    // Bytes 8 and 9 are the format, after the four bytes of the id and the four of the length.
    bad[8] = 0;
    bad[9] = 3; // format 3
    EXPECT_EQ(MidiBadFormat, play(bad));
    EXPECT_EQ(playing, midiSong.data);
    EXPECT_EQ(1, midiSong.loaded);
    // No tick has passed since the first start and play() has set the count back to 0, so the
    // first song's note is still due at tick 3.
    ticks(3);
    EXPECT_EQ(std::vector<std::string>{"3 on 0 60 100"}, only("on"));
}

TEST_F(SequencerTest, FailedDriverStartKeepsNothing)
{
    // Makes recStart refuse. The song itself is good, so the failure comes after it has been read,
    // when there are tracks to give back.
    rec.startResult = -1;
    EXPECT_EQ(MidiDriverFailed, play(song({noteTrack({})})));
    EXPECT_EQ(0, midiSong.loaded);
    EXPECT_EQ(0, MIDI_IsRunning());
    EXPECT_EQ(nullptr, midiSong.data) << "the caller frees the data after a failure";
    EXPECT_EQ(nullptr, midiSong.tracks);
    EXPECT_EQ(-2, MUSIC_PlaySong(songs.back().data(), (int32_t)songs.back().size(), 0));
    EXPECT_STREQ("Error playing MIDI file.", MUSIC_DescribeError(-2));
}

TEST_F(SequencerTest, ErrorTexts)
{
    struct Case
    {
        int32_t code;
        const char *text;
    } cases[] = {{0, "Music ok."},
                 {1, "Error playing MIDI file."},
                 {5, "Unknown Music error code."},
                 {-3, "Unknown Music error code."}};
    for (const Case &c : cases)
        EXPECT_STREQ(c.text, MUSIC_DescribeError(c.code)) << c.code;
    // A null song fails and becomes the last error. Codes -1 and -2 both ask for that error, while
    // the codes in the table have fixed texts or none.
    MUSIC_PlaySong(nullptr, 0, 0);
    EXPECT_STREQ("Error playing MIDI file.", MUSIC_DescribeError(-1));
    MUSIC_HaltSong();
    EXPECT_STREQ("Music ok.", MUSIC_DescribeError(-2)) << "a halt clears the last error";
}

// ---- start-up ------------------------------------------------------------------

TEST_F(SequencerTest, StartupSelectsAndFallsBack)
{
    // The result is 0 in every row, since a driver that cannot be used gives way to another. What
    // tells the cases apart is the row selected and the printed text: the recorder's own failure
    // prints nothing, a row without MIDI prints a line first.
    struct Case
    {
        const char *what;
        int32_t driver;
        int32_t initResult;
        int32_t result;
        int32_t selected;
        const char *printed;
    } cases[] = {
        {"the recorder", recorderRow, 0, 0, recorderRow, "WinMM\n"},
        {"the recorder failing", recorderRow, -1, 0, SoundDriverOPL3, "Kelvic OPL3 AdLib emulator\n"},
        {"a row without MIDI", SoundDriverDirectSound, 0, 0, SoundDriverOPL3,
         "Couldn't init DirectSound\nKelvic OPL3 AdLib emulator\n"},
        {"automatic", SOUND_DRIVER_NONE, 0, 0, SoundDriverOPL3, "Kelvic OPL3 AdLib emulator\n"},
        {"the FM driver", SoundDriverOPL3, 0, 0, SoundDriverOPL3, "Kelvic OPL3 AdLib emulator\n"},
        {"the null device", SoundDriverNull, 0, 0, SoundDriverNull, "null sound device\n"},
    };
    for (const Case &c : cases)
    {
        // Reaches the sequencer only in the cases that start the recorder, because recInit is what
        // returns it.
        rec.initResult = c.initResult;
        printed.clear();
        EXPECT_EQ(c.result, MUSIC_Startup(c.driver)) << c.what;
        EXPECT_EQ(c.selected, AudDrv_MidiIndex()) << c.what;
        EXPECT_EQ(c.printed, printed) << c.what;
    }
    // The loop ended on the null device, so the FM driver is started again before its row and its
    // error texts are looked at.
    ASSERT_EQ(0, MUSIC_Startup(SoundDriverOPL3));
    EXPECT_EQ(1, AudDrv_HasMidi(SoundDriverOPL3)) << "the FM driver fills its row";
    EXPECT_EQ(0, AudDrv_HasPcm(SoundDriverOPL3));
    EXPECT_STREQ("AdLib ok.", AudDrv_MidiErrorText(-1));
    EXPECT_STREQ("Unknown AdLib error.", AudDrv_MidiErrorText(3));
    EXPECT_EQ(0, AudDrv_MidiGetError());
}

TEST_F(SequencerTest, FailedStartupLeavesNoDriver)
{
    // Numbers for which no driver is started and no fallback is tried, in contrast to the rows of
    // the test above.
    for (int32_t driver : {5, 99, -1})
    {
        printed.clear();
        EXPECT_EQ(-1, MUSIC_Startup(driver)) << driver;
        EXPECT_EQ("failed!\n", printed) << driver;
        EXPECT_STREQ("Error playing MIDI file.", MUSIC_DescribeError(-1));
        const Bytes good = song({noteTrack({})});
        EXPECT_EQ(MidiNoDriver, MIDI_PlaySong(good.data(), (int32_t)good.size(), 0)) << driver;
        // Without a driver both calls answer 1. The second answer shows that the 100 was not kept
        // as a volume.
        EXPECT_EQ(1, MIDI_SetVolume(100));
        EXPECT_EQ(1, MIDI_GetVolume());
    }
}

// ---- events and time -------------------------------------------------------------

TEST_F(SequencerTest, EventsArriveAtTheirTicks)
{
    // The delays add up to the expected ticks: 0, 3, 2, 1 and 4 give ticks 1, 4, 6, 7 and 11. The
    // sysex, the text and the 0xF6 byte record nothing, but must be passed over by their exact
    // size or the events behind them would be misread.
    MidiTrackWriter t;
    t.noteOn(0, 0, 60, 100)
        .raw(3, {62, 90}) // running status: another note on
        .sysex(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        .meta(0, 0x01, datawriter::bytesOf("text"))
        .raw(2, {0xF6}) // a system byte without data
        .raw(0, {0xA1, 62, 30})
        .raw(0, {0xC1, 5})
        .raw(0, {0xD1, 44})
        .raw(1, {0xE2, 0, 80})
        .raw(0, {0xB3, 91, 33})
        .raw(0, {0xB3, 7, 80})
        .noteOff(4, 0, 60)
        .raw(0, {0x90, 62, 0})
        .end();
    ASSERT_EQ(MidiOk, play(song({t})));
    ticks(12);
    // The last event shows that a note on with velocity 0 goes to the driver as it is and is not
    // turned into a note off.
    const std::vector<std::string> expected = {
        "1 on 0 60 100", "4 on 0 62 90", "6 poly 1 62 30", "6 pc 1 5",       "6 at 1 44",
        "7 bend 2 0 80", "7 cc 3 91 33", "7 cc 3 7 80",    "11 off 0 60 64", "11 on 0 62 0",
    };
    EXPECT_EQ(expected, rec.events);
    EXPECT_EQ(0, MIDI_IsRunning()) << "a song without the loop flag stops at its end";
    EXPECT_EQ(1, midiSong.loaded);
}

TEST_F(SequencerTest, TracksPlayTogether)
{
    MidiTrackWriter a, b;
    a.noteOn(5, 0, 60, 100).noteOff(10, 0, 60).end();
    // The end lies at tick 1 + 5 + 5 + 30 = 41, so the song still runs after 20 ticks and is over
    // after 45. At tick 6 both tracks have a note, and the first track's comes first.
    b.noteOn(0, 9, 36, 120).noteOn(5, 9, 38, 120).noteOff(5, 9, 36).end(30);
    ASSERT_EQ(MidiOk, play(song({a, b})));
    ticks(20);
    const std::vector<std::string> expected = {"1 on 9 36 120", "6 on 0 60 100", "6 on 9 38 120", "11 off 9 36 64"};
    EXPECT_EQ(expected, std::vector<std::string>(rec.events.begin(), rec.events.begin() + 4));
    EXPECT_EQ("16 off 0 60 64", rec.events[4]);
    EXPECT_EQ(1, MIDI_IsRunning()) << "the second track has 30 more ticks";
    ticks(25);
    EXPECT_EQ(0, MIDI_IsRunning());
}

TEST_F(SequencerTest, MetaLengthIsOneByte)
{
    // A length byte of 0x90 with bit 7 set: 144 bytes are skipped, nothing more is read as a length.
    MidiTrackWriter t;
    // Read as a variable-length number, 0x90 would go on into the first 'x' and give 16 x 128 +
    // 120 = 2168 bytes, far past the note that follows the text.
    Bytes text = {0xFF, 0x01, 0x90};
    text.insert(text.end(), 144, 'x');
    t.raw(0, text).noteOn(2, 0, 61, 90).end();
    ASSERT_EQ(MidiOk, play(song({t})));
    ticks(4);
    EXPECT_EQ(std::vector<std::string>{"3 on 0 61 90"}, rec.events);
}

TEST_F(SequencerTest, MonoModeCarriesOneMoreByte)
{
    MidiTrackWriter t;
    // The last 0 is the extra byte. If it were left in place it would be taken for a delay, and
    // the real delay of 3 for data under running status, so the note would not come at tick 4.
    t.raw(0, {0xB0, 126, 1, 0}).noteOn(3, 0, 64, 80).control(0, 0, 127, 0).end();
    ASSERT_EQ(MidiOk, play(song({t})));
    ticks(5);
    EXPECT_EQ((std::vector<std::string>{"4 on 0 64 80", "4 cc 0 127 0"}), rec.events)
        << "126 is not passed on, and the delay after its extra byte is 3";
}

TEST_F(SequencerTest, DataBytesKeepSevenBits)
{
    MidiTrackWriter t;
    // Bit 7 is dropped from each data byte: 0xC8 is 200 and becomes 72, 0xE4 becomes 100, 0x87
    // becomes controller 7, and 0xFF becomes 127.
    t.raw(0, {0x90, 0xC8, 0xE4}).raw(0, {0xC0, 0xFF}).raw(0, {0xB0, 0x87, 0xFF}).raw(0, {0xE0, 0xFF, 0xFF}).end();
    ASSERT_EQ(MidiOk, play(song({t})));
    ticks(2);
    EXPECT_EQ((std::vector<std::string>{"1 on 0 72 100", "1 pc 0 127", "1 cc 0 7 127", "1 bend 0 127 127"}),
              rec.events);
}

TEST_F(SequencerTest, TempoMetaEvents)
{
    MidiTrackWriter t;
    // The event holds microseconds per quarter note, so 60000000 / 250000 gives 240 beats. The
    // event of zero would be a division by zero, and after it the tempo of 240 has to stand until
    // tick 3.
    t.tempo(0, 250000)                    // 240 beats per minute
        .raw(1, {0xFF, 0x51, 3, 0, 0, 0}) // no time per quarter note: ignored
        .tempo(1, 1000000)                // 60
        .end(1);
    ASSERT_EQ(MidiOk, play(song({t}, 480)));
    // The scan meets the tempo events too; the start sets 120.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{240, 480}, {60, 480}, {120, 480}}), rec.tempos);
    // The time of a tick is in parts of 65536 to a second. At 120 beats and division 480 there are
    // 960 ticks a second, which gives 68 after rounding down; at 240 beats it is 65536 / 1920 =
    // 34.
    EXPECT_EQ(65536 / 960, midiSong.timePerTick);
    rec.tempos.clear();
    ticks(2);
    EXPECT_EQ(65536 / (480 * 240 / 60), midiSong.timePerTick);
    ticks(1);
    EXPECT_EQ(65536 / 480, midiSong.timePerTick);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{240, 480}, {60, 480}}), rec.tempos);
    MUSIC_HaltSong();

    // The slowest tempo at one tick per quarter note: no tick per second, so no time per tick either.
    MidiTrackWriter slow;
    // 60000000 / 16777215 rounds down to 3 beats a minute, and 1 x 3 / 60 to 0 ticks a second.
    // Dividing 65536 by that must be avoided, hence the expected time of 0.
    slow.tempo(0, 0xFFFFFF).end(1);
    ASSERT_EQ(MidiOk, play(song({slow}, 1)));
    rec.tempos.clear();
    ticks(1);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{3, 1}}), rec.tempos);
    EXPECT_EQ(0, midiSong.timePerTick);
}

TEST_F(SequencerTest, SongPositionFollowsTheMetre)
{
    MidiTrackWriter t;
    // The second number is a power of two: 3 means an eighth, and a beat is 96 x 4 / 8 = 48 ticks.
    // The second signature's power of 7 would be a 128th.
    t.timeSignature(0, 3, 3)      // 3/8: a beat of 48 ticks at division 96
        .timeSignature(110, 2, 7) // a unit of 2^7 is ignored: the beat stays an eighth
        .end(200);
    ASSERT_EQ(MidiOk, play(song({t}, 96)));
    ticks(1);
    // A reference, so the checks after each run of ticks see the position as it is then. Beats and
    // measures count from 1, ticks within a beat from 0.
    const MidiPosition &p = midiSong.position;
    EXPECT_EQ(3, p.beatsPerMeasure);
    EXPECT_EQ(8, p.beatUnit);
    EXPECT_EQ(48, p.ticksPerBeat);
    ticks(100); // 101 ticks: two beats of 48 and 5 ticks
    EXPECT_EQ(5, p.tick);
    EXPECT_EQ(3, p.beat);
    EXPECT_EQ(1, p.measure);
    // Tick 111, where the second signature is due. A 3/8 measure has 144 ticks, so the first is
    // cut short here: measure 2 begins and the tick itself is then counted, which leaves 1 and not
    // 0.
    ticks(10); // the second signature, not at a measure's start: the measure advances
    EXPECT_EQ(2, p.measure);
    EXPECT_EQ(1, p.beat);
    EXPECT_EQ(1, p.tick);
    EXPECT_EQ(2, p.beatsPerMeasure);
    EXPECT_EQ(8, p.beatUnit);
    EXPECT_EQ(48, p.ticksPerBeat);
    EXPECT_EQ(111u, p.totalTicks);
}

// ---- EMIDI ------------------------------------------------------------------------

TEST_F(SequencerTest, EmidiTrackChoice)
{
    struct Case
    {
        const char *what;
        // Run in order at tick 1 on the first track. Among several 110 one match is enough,
        // whatever the others name. Between 110 and 111 the later one decides, as the last two
        // rows show with the same pair in both orders.
        std::initializer_list<std::pair<int, int>> controls;
        bool plays;
    } cases[] = {
        {"no EMIDI controllers", {}, true},
        {"110 names the device", {{110, 4}}, true},
        {"110 names another", {{110, 2}}, false},
        {"110 names all", {{110, 127}}, true},
        {"110 another, then the device", {{110, 2}, {110, 4}}, true},
        {"110 the device, then another", {{110, 4}, {110, 2}}, true},
        {"110 another twice", {{110, 2}, {110, 3}}, false},
        {"111 names the device", {{111, 4}}, false},
        {"111 names all", {{111, 127}}, false},
        {"111 names another", {{111, 2}}, true},
        {"110 and 111 name the device", {{110, 4}, {111, 4}}, false},
        {"111 the device, then 110 the device", {{111, 4}, {110, 4}}, true},
    };
    // Forces device 4 for the whole table. A value of 4 then names the current device, 2 and 3
    // name others, and 127 names all.
    mus_emidicard = 4;
    for (const Case &c : cases)
    {
        // On another channel and without controllers, so it sounds in every case and shows that
        // leaving out the first track does not touch its neighbour. Its note comes at tick 4, the
        // last one run.
        MidiTrackWriter always;
        always.noteOn(3, 1, 40, 50).end();
        ASSERT_EQ(MidiOk, play(song({noteTrack(c.controls), always})));
        ticks(4);
        EXPECT_EQ(c.plays ? 1u : 0u, only("on 0 60").size()) << c.what;
        EXPECT_EQ(1u, only("on 1 40").size()) << c.what;
        EXPECT_TRUE(only("cc 0 11").empty()) << "110 and 111 are consumed";
        MUSIC_HaltSong();
    }
}

TEST_F(SequencerTest, EmidiDeviceByDriver)
{
    // Without a forced instrument set the recorder's tracks are those of device 0.
    ASSERT_EQ(MidiOk, play(song({noteTrack({{110, 0}}), noteTrack({{110, 4}}, 70)})));
    EXPECT_EQ(0, midiSong.emidiDevice);
    ticks(4);
    EXPECT_EQ(1u, only("on 0 60").size());
    EXPECT_EQ(0u, only("on 0 70").size());
    // The first event's delay of 0 has been lowered once in each of the four ticks, although none
    // of the track's events was carried out.
    EXPECT_EQ(-4, midiSong.tracks[1].delay) << "an excluded track's delay runs down with the others";
    MUSIC_HaltSong();
    mus_emidicard = 4;
    ASSERT_EQ(MidiOk, play(song({noteTrack({{110, 0}}), noteTrack({{110, 4}}, 70)})));
    EXPECT_EQ(4, midiSong.emidiDevice);
    ticks(4);
    EXPECT_EQ(0u, only("on 0 60").size());
    EXPECT_EQ(1u, only("on 0 70").size());
}

TEST_F(SequencerTest, EmidiProgramAndVolume)
{
    MidiTrackWriter emidi, plain;
    // The program change to 10 and the volume of 127 stand before or between the replacing
    // controllers, yet neither is sent. The replacements must therefore be known before the first
    // tick.
    emidi.program(0, 0, 10).control(0, 0, 112, 20).control(0, 0, 7, 127).control(0, 0, 113, 51).end(1);
    plain.program(0, 1, 30).control(0, 1, 7, 102).end(1);
    ASSERT_EQ(MidiOk, play(song({emidi, plain})));
    MUSIC_ApplyVolume(128);
    // Applying the volume sends controller 7 on all 16 channels; those events are not under test
    // here.
    rec.events.clear();
    ticks(1);
    // Volumes are scaled by 128 / 255 and rounded down: 51 gives 25 and 102 gives 51. The stored
    // channel volumes checked below stay unscaled, so a later master volume starts from the full
    // value.
    const std::vector<std::string> expected = {"1 pc 0 20", "1 cc 0 7 25", "1 pc 1 30", "1 cc 1 7 51"};
    EXPECT_EQ(expected, rec.events) << "a track's 112 replaces its program changes, its 113 its volume";
    EXPECT_EQ(51, midiSong.channelVolume[0]);
    EXPECT_EQ(102, midiSong.channelVolume[1]);
}

// ---- loops ------------------------------------------------------------------------

TEST_F(SequencerTest, TrackLoops)
{
    struct Case
    {
        const char *what;
        int start, endValue;
        // The start value counts the repeats after the first pass, so 2 gives three notes. With 0
        // the note comes at ticks 3, 13, 23 and so on up to 193, which is 20 within the 200 ticks.
        uint32_t plays; // of the looped note within 200 ticks
    } cases[] = {
        {"value 2 plays three times", 2, 127, 3},
        {"value 1 plays twice", 1, 127, 2},
        {"value 0 loops for ever", 0, 127, 20},
        {"an end other than 127 is ignored", 2, 100, 1},
    };
    for (const Case &c : cases)
    {
        MidiTrackWriter t;
        t.noteOn(0, 0, 50, 90)
            .control(1, 0, 116, c.start)
            .noteOn(1, 0, 60, 90)
            .noteOff(5, 0, 60)
            .control(4, 0, 117, c.endValue);
        t.noteOn(0, 0, 70, 90).end(2);
        ASSERT_EQ(MidiOk, play(song({t})));
        ticks(200);
        const auto looped = only("on 0 60");
        EXPECT_EQ(c.plays, looped.size()) << c.what;
        if (looped.size() >= 2)
        {
            EXPECT_EQ("13 on 0 60 90", looped[1]) << c.what << ": the loop body is 10 ticks";
        }
        EXPECT_EQ(1u, only("on 0 50").size()) << c.what;
        // Only the endless loop has 20 plays, and it never gets to the note behind the loop end.
        EXPECT_EQ(c.plays == 20 ? 0u : 1u, only("on 0 70").size()) << c.what;
        MUSIC_HaltSong();
    }
}

TEST_F(SequencerTest, SongLoopMovesEveryTrack)
{
    MidiTrackWriter a, b;
    // The loop runs from tick 1 to tick 9, so a pass is 8 ticks and the start value of 2 makes
    // three. Track b has no loop controllers; its note 41 falls at ticks 5, 13 and 21, and its own
    // end at 15 would come only if it were not taken back.
    a.control(0, 0, 118, 2).noteOn(2, 0, 60, 90).control(6, 0, 119, 127).noteOn(0, 0, 61, 90).end();
    b.noteOn(0, 1, 40, 90).noteOn(4, 1, 41, 90).end(10);
    ASSERT_EQ(MidiOk, play(song({a, b})));
    ticks(60);
    EXPECT_EQ(3u, only("on 0 60").size());
    EXPECT_EQ(3u, only("on 1 40").size()) << "the second track returns with the first";
    EXPECT_EQ(3u, only("on 1 41").size());
    EXPECT_EQ(1u, only("on 0 61").size());
    const std::vector<std::string> starts = only("on 1 40");
    EXPECT_EQ((std::vector<std::string>{"1 on 1 40 90", "9 on 1 40 90", "17 on 1 40 90"}), starts);
}

TEST_F(SequencerTest, LoopWithoutTicksEnds)
{
    // Loop start and end in the same tick, for ever: the end is ignored instead of looping inside the tick.
    for (int controller : {116, 118})
    {
        MidiTrackWriter t;
        // The value 0 asks for an endless loop, the case that could keep a single tick from
        // returning. The last note, at tick 4, shows that the song goes on behind the ignored end.
        t.control(0, 0, controller, 0)
            .noteOn(0, 0, 60, 90)
            .control(0, 0, controller + 1, 127)
            .noteOn(3, 0, 62, 90)
            .end();
        ASSERT_EQ(MidiOk, play(song({t})));
        ticks(10);
        EXPECT_EQ(1u, only("on 0 60").size()) << controller;
        EXPECT_EQ(1u, only("on 0 62").size()) << controller;
        MUSIC_HaltSong();
    }
}

TEST_F(SequencerTest, ContextSwitchMovesNothing)
{
    MidiTrackWriter t;
    // Controllers 114 and 115 take up their delays but are not passed to the driver: the notes
    // keep their ticks 2 and 4 and no "cc" is recorded.
    t.control(0, 0, 114, 1).noteOn(1, 0, 60, 90).control(2, 0, 115, 1).noteOn(0, 0, 62, 90).end();
    ASSERT_EQ(MidiOk, play(song({t})));
    ticks(10);
    EXPECT_EQ((std::vector<std::string>{"2 on 0 60 90", "4 on 0 62 90"}), rec.events);
}

// ---- song ends ---------------------------------------------------------------------

TEST_F(SequencerTest, SongEnds)
{
    // The song is 2 + 4 + 4 = 10 ticks long, so when looping its note comes at ticks 3, 13 and 23
    // within the 30 ticks. With every track excluded a loop would have nothing to play, so the
    // song ends even with the flag set.
    struct Case
    {
        const char *what;
        bool excluded;
        int32_t loop;
        int32_t runningAfter; // after 30 ticks
        uint32_t notes;
    } cases[] = {
        {"plays once", false, 0, 0, 1},
        {"loops", false, 1, 1, 3},
        {"every track excluded", true, 0, 0, 0},
        {"every track excluded, looping", true, 1, 0, 0},
    };
    mus_emidicard = 4;
    for (const Case &c : cases)
    {
        MidiTrackWriter t;
        if (c.excluded)
            t.control(0, 0, 110, 2);
        t.noteOn(2, 0, 60, 90).noteOff(4, 0, 60).end(4);
        ASSERT_EQ(MidiOk, play(song({t}), c.loop));
        ticks(1);
        if (c.excluded)
        {
            EXPECT_EQ(0, MIDI_IsRunning()) << c.what << ": ends at its first tick";
        }
        ticks(29);
        EXPECT_EQ(c.runningAfter, MIDI_IsRunning()) << c.what;
        EXPECT_EQ(c.notes, only("on").size()) << c.what;
        // Ending is not halting: the song stays loaded until MUSIC_HaltSong.
        EXPECT_EQ(1, midiSong.loaded) << c.what;
        MUSIC_HaltSong();
    }
}

TEST_F(SequencerTest, LoopingSongOfNoTimeIsBounded)
{
    // Every track ends at tick 0: each tick plays the song once and starts it once more, no more.
    MidiTrackWriter t;
    t.noteOn(0, 0, 60, 90).end();
    ASSERT_EQ(MidiOk, play(song({t}), 1));
    ticks(5);
    EXPECT_EQ(10u, only("on 0 60").size());
    EXPECT_EQ(1, MIDI_IsRunning());
}

// ---- resets, volume, pause ---------------------------------------------------------------

TEST_F(SequencerTest, ResetSequence)
{
    // Set by hand because no song is played here. The events carry tick 0 for the same reason.
    rec.on = true;
    MIDI_Reset();
    // Three rounds over the 16 channels: four controllers that silence the notes, eleven events of
    // settings, and one volume. The index ranges below follow from this: the settings of channel 0
    // are events 64 to 74.
    ASSERT_EQ(16u * 4 + 16u * 11 + 16u, rec.events.size());
    const std::vector<std::string> notesOff(rec.events.begin(), rec.events.begin() + 4);
    EXPECT_EQ((std::vector<std::string>{"0 cc 0 64 0", "0 cc 0 66 0", "0 cc 0 123 0", "0 cc 0 120 0"}), notesOff);
    const std::vector<std::string> channel(rec.events.begin() + 64, rec.events.begin() + 75);
    // The order matters to a synthesizer: 100 and 101 select the bend range before 6 and 38 set it
    // to 2 semitones, and the bank in 0 and 32 has to precede the program change.
    EXPECT_EQ((std::vector<std::string>{"0 cc 0 121 0", "0 cc 0 100 0", "0 cc 0 101 0", "0 cc 0 6 2", "0 cc 0 38 0",
                                        "0 cc 0 10 64", "0 cc 0 91 40", "0 cc 0 93 0", "0 cc 0 0 0", "0 cc 0 32 0",
                                        "0 pc 0 0"}),
              channel);
    EXPECT_EQ("0 cc 15 7 90", rec.events.back());
}

TEST_F(SequencerTest, ResetOnlyWhenNoneSinceTheLastStart)
{
    // A reset sends controller 121 once on each channel, so counting it on one channel counts the
    // resets. The counts add up over the test because MIDI_PlaySong is called directly; play()
    // would clear the events.
    auto resets = [&] { return only("cc 5 121").size(); };
    const Bytes a = song({noteTrack({})});
    rec.on = true;
    // The set-up's halt reset the channels: the first start does not.
    songs.push_back(a);
    ASSERT_EQ(MidiOk, MIDI_PlaySong(songs.back().data(), (int32_t)a.size(), 0));
    EXPECT_EQ(0u, resets());
    // A start while a song is loaded ends it, which resets once.
    ASSERT_EQ(MidiOk, MIDI_PlaySong(songs.back().data(), (int32_t)a.size(), 0));
    EXPECT_EQ(1u, resets());
    // A start after a failed one resets: nothing has since.
    rec.startResult = -1;
    MUSIC_HaltSong();
    EXPECT_EQ(2u, resets());
    EXPECT_EQ(MidiDriverFailed, MIDI_PlaySong(songs.back().data(), (int32_t)a.size(), 0));
    // The halt just before had reset the channels, so this start sent none. It still uses up that
    // reset, which is why the next start brings the count to 3.
    EXPECT_EQ(2u, resets());
    rec.startResult = 0;
    ASSERT_EQ(MidiOk, MIDI_PlaySong(songs.back().data(), (int32_t)a.size(), 0));
    EXPECT_EQ(3u, resets());
}

TEST_F(SequencerTest, MasterVolumeScalesChannelVolumes)
{
    MidiTrackWriter t;
    t.control(0, 2, 7, 100).end(1);
    ASSERT_EQ(MidiOk, play(song({t})));
    // Applied before the first tick, so every channel still has the reset volume of 90. The song's
    // own 100 on channel 2 is scaled when its event arrives: 100 x 128 / 255 gives 50.
    MUSIC_ApplyVolume(128);
    EXPECT_EQ(16u, rec.events.size());
    EXPECT_EQ("0 cc 0 7 45", rec.events[0]) << "90 x 128 / 255";
    EXPECT_EQ(128, MUSIC_GetVolume());
    rec.events.clear();
    ticks(1);
    EXPECT_EQ(std::vector<std::string>{"1 cc 2 7 50"}, rec.events);
    auto recorded = [&](const std::string &e) { return std::count(rec.events.begin(), rec.events.end(), e); };
    // Values outside 0 to 255 are brought to the nearer limit. Channel 2 returns to exactly 100,
    // which shows that the scaling starts from the stored volume and not from the 50 sent last.
    MUSIC_ApplyVolume(300);
    EXPECT_EQ(255, MUSIC_GetVolume());
    EXPECT_EQ(1, recorded("1 cc 2 7 100"));
    MUSIC_ApplyVolume(-5);
    EXPECT_EQ(0, MUSIC_GetVolume());
    EXPECT_EQ(1, recorded("1 cc 2 7 0"));
}

TEST_F(SequencerTest, DriverVolumeEntries)
{
    withVolumeEntries = true;
    // Started a second time because SetUp ran recInit without the volume entries.
    ASSERT_EQ(0, MUSIC_Startup(recorderRow));
    rec.on = true;
    MUSIC_ApplyVolume(77);
    EXPECT_EQ(std::vector<std::string>{"0 volume 77"}, rec.events) << "the driver's own volume, no channel volumes";
    // Changed behind the sequencer's back, so the 33 can only come from asking the driver, not
    // from the 77 remembered from the last call.
    rec.volume = 33;
    EXPECT_EQ(33, MUSIC_GetVolume());
}

TEST_F(SequencerTest, PauseAndResume)
{
    MidiTrackWriter t;
    t.noteOn(0, 0, 60, 90).noteOn(5, 0, 62, 90).end(5);
    ASSERT_EQ(MidiOk, play(song({t})));
    // The second note is due at song tick 6. Two ticks run before the pause, ten pass during it
    // and four after it, so the test's count stands at 16 when the song reaches 6.
    ticks(2);
    MUSIC_PauseSong();
    EXPECT_EQ(0, MIDI_IsRunning());
    EXPECT_EQ(16u * 4, only("cc").size()) << "all notes off on every channel";
    ticks(10);
    EXPECT_EQ(1u, only("on").size()) << "paused: no events";
    MUSIC_ResumeSong();
    ticks(2);
    EXPECT_EQ(1u, only("on").size());
    ticks(2);
    EXPECT_EQ("16 on 0 62 90", only("on").back()) << "the song goes on where it was";
    MUSIC_HaltSong();
    // The halt has sent its own reset events; without this the check for an empty list would fail.
    rec.events.clear();
    MUSIC_PauseSong();
    MUSIC_ResumeSong();
    EXPECT_TRUE(rec.events.empty()) << "nothing to pause without a song";
    EXPECT_EQ(0, MIDI_IsRunning());
}

// ---- the console variable -------------------------------------------------------------------

namespace
{

void registerMusicCvars(void)
{
    // Several tests call this in one process, and the flag keeps the variables from being
    // registered twice. The records are static too, so the addresses given to osdAddCvar outlast
    // the call.
    static bool done = false;
    static const CvarRecord records[] = {
        {"mus_emidicard", "force a specific EMIDI instrument set", &mus_emidicard, CVAR_INT, -1, 10},
        {"mus_al_stereo", "enable/disable OPL3 stereo mode", &mus_al_stereo, CVAR_BOOL, 0, 1},
    };
    if (done)
        return;
    done = true;
    for (const CvarRecord &r : records)
        osdAddCvar(&r, MIDI_CvarChanged);
}

} // namespace

TEST_F(SequencerTest, EmidiCardChangeRestartsTheSong)
{
    registerMusicCvars();
    ASSERT_EQ(MidiOk, play(song({noteTrack({{110, 0}}), noteTrack({{110, 4}}, 70)})));
    ticks(4);
    EXPECT_EQ(1u, only("on 0 60").size());
    osdExecuteLine("mus_emidicard 4");
    EXPECT_EQ(4, mus_emidicard);
    EXPECT_EQ(4, midiSong.emidiDevice) << "the tracks are chosen again";
    // Recording was on during the restart, so its events are dropped here. The new start plays
    // from the beginning, and with the count back at 0 the other track's note is expected at tick
    // 3.
    rec.events.clear();
    rec.tick = 0;
    ticks(4);
    EXPECT_EQ(std::vector<std::string>{"3 on 0 70 100"}, only("on"));
    const int32_t starts = rec.starts;
    osdExecuteLine("mus_emidicard");
    EXPECT_EQ(starts, rec.starts) << "showing the value restarts nothing";
    // A value other than the current 4, so that the command is a change and brings exactly one
    // more start.
    osdExecuteLine("MUS_EMIDICARD 2");
    EXPECT_EQ(starts + 1, rec.starts) << "names are matched in any case";
}

TEST_F(SequencerTest, StereoChangeReachesTheChip)
{
    registerMusicCvars();
    // The recorder is the driver in use, yet the change callback still updates the chip's state.
    // TearDown does not put this variable back, so it keeps the 1 set by the last command.
    osdExecuteLine("mus_al_stereo 0");
    EXPECT_EQ(0, mus_al_stereo);
    EXPECT_EQ(0, adlib.stereo);
    osdExecuteLine("mus_al_stereo 1");
    EXPECT_EQ(1, adlib.stereo);
}

TEST_F(SequencerTest, EmidiCardChangeAfterTheSongIsGone)
{
    registerMusicCvars();
    // A stopped song's data is freed by its owner: a later change must not start it again.
    auto owned = std::make_unique<Bytes>(song({noteTrack({})}));
    // Not through play(), which would keep a copy alive in songs. Here the data really is gone
    // after the reset, and the halt has to come before it.
    ASSERT_EQ(MidiOk, MIDI_PlaySong(owned->data(), (int32_t)owned->size(), 0));
    MUSIC_HaltSong();
    owned.reset();
    const int32_t starts = rec.starts;
    osdExecuteLine("mus_emidicard 3");
    EXPECT_EQ(starts, rec.starts);
    EXPECT_EQ(0, midiSong.loaded);

    // Neither is a song whose start failed kept: the one playing before it restarts.
    const Bytes kept = song({noteTrack({}, 66)});
    ASSERT_EQ(MidiOk, play(kept));
    // A separate buffer of its own, so that it can be freed while the playing song's data stays.
    // The byte changed is the last letter of the chunk's id.
    auto failed = std::make_unique<Bytes>(kept);
    (*failed)[14 + 3] = '!';
    EXPECT_EQ(MidiBadTrack, MIDI_PlaySong(failed->data(), (int32_t)failed->size(), 0));
    failed.reset();
    osdExecuteLine("mus_emidicard 4");
    // The restart must use the buffer of the song that was playing; the pointer to the failed one
    // is dangling by now.
    EXPECT_EQ(songs.back().data(), midiSong.data);
    rec.tick = 0;
    ticks(3);
    EXPECT_EQ(std::vector<std::string>{"3 on 0 66 100"}, only("on"));
}

// ---- damaged songs --------------------------------------------------------------------------

TEST_F(SequencerTest, DamagedTracksStopAtTheirEnd)
{
    struct Case
    {
        const char *what;
        // The bytes of one track, delay first. 0x81 announces another delay byte that is not
        // there; 0x8F 0x7F is a length of 15 x 128 + 127 = 2047; the meta length 0x7F claims 127
        // bytes where two follow.
        Bytes events;
    } cases[] = {
        {"a delay cut short", {0x00, 0x90, 60, 100, 0x81}},
        {"a note cut short", {0x00, 0x90, 60}},
        {"a system message longer than the track", {0x00, 0xF0, 0x8F, 0x7F, 1, 2}},
        {"a meta event longer than the track", {0x00, 0xFF, 0x01, 0x7F, 1, 2}},
        {"a meta event without its length", {0x00, 0xFF}},
        {"a tempo without its data", {0x00, 0xFF, 0x51, 0x03, 0x07}},
        {"no end-of-track event", {0x00, 0x90, 60, 100, 0x05, 0x80, 60, 0}},
        {"an empty track", {}},
    };
    for (const Case &c : cases)
    {
        // The chunk is exactly as long as its events and ends the buffer, so reading past it is seen.
        Bytes data = header(6, 0, 1, 96);
        for (uint8_t b : datawriter::bytesOf("MTrk"))
            data.push_back(b);
        // The true length, written high byte first, so the damage is inside the events and the
        // chunk itself is valid. That is why the start is expected to succeed and only the playing
        // has to stop.
        const uint32_t n = (uint32_t)c.events.size();
        for (uint32_t v : {n >> 24, n >> 16, n >> 8, n})
            data.push_back((uint8_t)v);
        data.insert(data.end(), c.events.begin(), c.events.end());
        ASSERT_EQ(MidiOk, play(data)) << c.what;
        ticks(20);
        EXPECT_EQ(0, MIDI_IsRunning()) << c.what;
        MUSIC_HaltSong();
    }

    // A chunk claiming more bytes than the file holds ends with the file.
    Bytes data = song({noteTrack({})});
    // Cuts the end-of-track event off the file, so the track has to end where the data does.
    data.resize(data.size() - 4);
    // Byte 18 is the top byte of the chunk's length, after the 14 header bytes and the four of the
    // id. The chunk then claims more than two thousand million bytes.
    data[18] = 0x7F;
    ASSERT_EQ(MidiOk, play(data));
    ticks(20);
    EXPECT_EQ(1u, only("on 0 60").size());
    EXPECT_EQ(0, MIDI_IsRunning());
}
