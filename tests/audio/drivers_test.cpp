// The driver table, its dispatch, the null device and the ring reader every PCM driver shares.
#include "drivers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Restores the selected rows after each test.
struct DriversTest : ::testing::Test
{
    // Initialised when gtest constructs the fixture, before the test body runs, so it holds the
    // selection from before the test. TearDown writes it back even after a failed assertion.
    int32_t pcm = AudDrv_PcmIndex();
#if !THORNVEL_GL
    int32_t midi = AudDrv_MidiIndex();
#endif
    void TearDown() override
    {
        AudDrv_SetPcmIndex(pcm);
#if !THORNVEL_GL
        AudDrv_SetMidiIndex(midi);
#endif
    }
};

} // namespace

#if !THORNVEL_GL
// Pins which index carries which name and which halves it implements. The dispatch tests below
// depend on this: rows 2, 3 and 4 have neither PCM nor MIDI, and SDL has PCM only.
TEST_F(DriversTest, TableRows)
{
    struct Row
    {
        int32_t index;
        const char *name;
        int32_t pcm, midi;
    } rows[] = {
        {0, "null sound device", 1, 1},          {1, "SDL", 1, 0},   {2, "DirectSound", 0, 0},
        {3, "Kelvic OPL3 AdLib emulator", 0, 0}, {4, "WinMM", 0, 0},
    };
    for (const Row &r : rows)
    {
        EXPECT_STREQ(r.name, AudDrv_Name(r.index));
        EXPECT_EQ(r.pcm, AudDrv_HasPcm(r.index)) << r.name;
        EXPECT_EQ(r.midi, AudDrv_HasMidi(r.index)) << r.name;
    }
    // Index 5 is one past the last row and -2 lies below the first. Both must give a null name,
    // and the capability queries answer 0 for such indices.
    EXPECT_EQ(nullptr, AudDrv_Name(5));
    EXPECT_EQ(nullptr, AudDrv_Name(-2));
    EXPECT_EQ(0, AudDrv_HasPcm(-1));
    EXPECT_EQ(0, AudDrv_HasMidi(99));
}
#endif

// Separates three outcomes: an index outside the table answers "No sound driver selected.", a row
// without the wanted half answers "Unsupported sound driver selected.", and a usable row gives its
// own text. Index 2 changes group with the build, because it is a row only when THORNVEL_GL is
// off.
TEST_F(DriversTest, ErrorTextsBySelection)
{
    struct Case
    {
        int32_t index;
        const char *text;
        int32_t error;
    } cases[] = {
        {SOUND_DRIVER_NONE, "No sound driver selected.", -1},
        {0, "No sound, Ok.", 0},
#if !THORNVEL_GL
        {1, "SDL Audio ok.", 0},
        {2, "Unsupported sound driver selected.", -1},
        {4, "Unsupported sound driver selected.", -1},
        {5, "No sound driver selected.", -1},
#else
        {2, "No sound driver selected.", -1},
#endif
        {7, "No sound driver selected.", -1},
    };
    for (const Case &c : cases)
    {
        AudDrv_SetPcmIndex(c.index);
        // Code 0 is passed for each selection, yet an index outside the table still gives its
        // error text: the selection is judged before the code.
        EXPECT_STREQ(c.text, AudDrv_PcmErrorText(0)) << "index " << c.index;
        EXPECT_EQ(c.error, AudDrv_PcmGetError()) << "index " << c.index;
    }
#if !THORNVEL_GL
    // The MIDI side: the null device answers, SDL has no MIDI output.
    struct Midi
    {
        int32_t index;
        const char *text;
        int32_t error;
    } midi[] = {{SOUND_DRIVER_NONE, "No sound driver selected.", -1},
                {0, "No sound, Ok.", 0},
                {1, "Unsupported sound driver selected.", -1},
                {3, "Unsupported sound driver selected.", -1},
                {9, "No sound driver selected.", -1}};
    for (const Midi &m : midi)
    {
        AudDrv_SetMidiIndex(m.index);
        // The code passed here is -1, and the null device still answers "No sound, Ok."; its text
        // does not depend on the code.
        EXPECT_STREQ(m.text, AudDrv_MidiErrorText(-1)) << "index " << m.index;
        EXPECT_EQ(m.error, AudDrv_MidiGetError()) << "index " << m.index;
    }
#endif
}

TEST_F(DriversTest, DispatchWithoutADriverDoesNothing)
{
    // Before any start-up the index is -2; rows may lack entries: nothing is called, -1 answers.
    uint8_t ring[64] = {};
    // Handed to PcmInit by pointer on each pass and compared after the loop, which shows that a
    // failed dispatch leaves the caller's request untouched.
    int32_t rate = 44100, channels = 2;
    // The first four values miss the table, SOUND_DRIVER_COUNT being the nearest one above it.
    // Rows 2 to 4 exist but have neither half, so they test the check for an absent entry instead
    // of the range check.
    for (int32_t index : {
             SOUND_DRIVER_NONE, -1, SOUND_DRIVER_COUNT, 1000
#if !THORNVEL_GL
                 ,
                 2, 3, 4
#endif
         })
    {
        AudDrv_SetPcmIndex(index);
        EXPECT_EQ(-1, AudDrv_PcmInit(&rate, &channels, nullptr)) << "index " << index;
        EXPECT_EQ(-1, AudDrv_PcmBeginPlayback(ring, 16, 4, nullptr)) << "index " << index;
        // These calls return nothing to compare. The test passes if they come back without calling
        // through an absent entry.
        AudDrv_PcmShutdown();
        AudDrv_PcmStopPlayback();
        AudDrv_Lock();
        AudDrv_Unlock();
#if !THORNVEL_GL
        AudDrv_SetMidiIndex(index);
        EXPECT_EQ(-1, AudDrv_MidiInit(nullptr)) << "index " << index;
        EXPECT_EQ(-1, AudDrv_MidiStart(nullptr)) << "index " << index;
        AudDrv_MidiShutdown();
        AudDrv_MidiHalt();
        AudDrv_MidiSetTempo(120, 96);
        AudDrv_MidiLock();
        AudDrv_MidiUnlock();
#endif
    }
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(2, channels);
}

TEST_F(DriversTest, NullDevice)
{
    // Static so that the lambda can count without a capture; only a captureless lambda converts to
    // a plain function pointer. It is reset by hand because a static keeps its value when the test
    // is repeated in one process.
    static int serviceCalls;
    serviceCalls = 0;
    AudDrv_SetPcmIndex(SoundDriverNull);
    int32_t rate = 11025, channels = 1;
    EXPECT_EQ(0, AudDrv_PcmInit(&rate, &channels, nullptr));
    EXPECT_EQ(11025, rate) << "the request is kept";
    EXPECT_EQ(1, channels);
    uint8_t ring[1024] = {};
    EXPECT_EQ(0, AudDrv_PcmBeginPlayback(ring, 256, 4, [] { serviceCalls++; }));
    EXPECT_EQ(0, serviceCalls) << "the null device never mixes";
    AudDrv_Lock();
    AudDrv_Unlock();
    AudDrv_PcmStopPlayback();
    AudDrv_PcmShutdown();
    for (int32_t code : {-2, -1, 0, 1, 3, 77})
        EXPECT_STREQ("No sound, Ok.", AudDrv_PcmErrorText(code));
#if !THORNVEL_GL
    AudDrv_SetMidiIndex(SoundDriverNull);
    MidiFuncs funcs;
    // Fills the struct with a nonzero pattern, so that a routine MidiInit leaves alone would
    // differ from the zeroed struct compared below.
    memset(&funcs, 0xab, sizeof(funcs));
    EXPECT_EQ(0, AudDrv_MidiInit(&funcs));
    MidiFuncs empty = {};
    EXPECT_EQ(0, memcmp(&empty, &funcs, sizeof(funcs))) << "the twelve routines are cleared";
    EXPECT_EQ(0, AudDrv_MidiStart([] {}));
    AudDrv_MidiSetTempo(120, 96);
    AudDrv_MidiLock();
    AudDrv_MidiUnlock();
    AudDrv_MidiHalt();
    AudDrv_MidiShutdown();
#endif
}

namespace
{

// A ring whose every division is stamped with the number of the service call that "mixed" it.
struct StampedRing
{
    // The ring is 8 * 1024 = 8192 bytes. The test reads about five times that, so each slot is
    // reused and a late or early service call shows up as a wrong stamp.
    static constexpr int32_t kDivisionSize = 1024, kDivisions = 8;
    std::vector<uint8_t> ring = std::vector<uint8_t>(kDivisionSize * kDivisions);
    int32_t calls = 0;
    int32_t next = 2; // the division two ahead of the one played first
};
// The service takes no argument, so it finds its ring through this pointer. It must be set before
// pcmRingBegin, which already calls the service once.
StampedRing *stamped;

void stampService(void)
{
    StampedRing &s = *stamped;
    // The stamp is the call number counted from 1, which leaves 0 to mean a division that was
    // never mixed.
    memset(s.ring.data() + s.next * StampedRing::kDivisionSize, (uint8_t)(s.calls + 1), StampedRing::kDivisionSize);
    s.calls++;
    s.next = (s.next + 1) % StampedRing::kDivisions;
}

} // namespace

TEST_F(DriversTest, RingReaderServesOncePerDivisionWhateverTheLength)
{
    // Device lengths shorter than a division, equal to it, and longer than the whole ring.
    for (int32_t length : {100, 1024, 20000})
    {
        StampedRing ring;
        stamped = &ring;
        PcmRingReader reader = {};
        pcmRingBegin(&reader, ring.ring.data(), StampedRing::kDivisionSize, StampedRing::kDivisions, stampService);
        EXPECT_EQ(1, ring.calls) << "the first division is mixed before the device starts";

        // This is 41260 bytes: 40 whole divisions and 300 bytes of the next, so the reading stops
        // in the middle of a division.
        const int32_t total = 40 * StampedRing::kDivisionSize + 300;
        std::vector<uint8_t> stream;
        std::vector<uint8_t> buffer((size_t)length);
        for (int32_t done = 0; done < total; done += length)
        {
            // The last request is cut to what remains. With a length of 20000 the requests are
            // 20000, 20000 and 1260 bytes.
            const int32_t n = std::min(length, total - done);
            pcmRingRead(&reader, buffer.data(), n);
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + n);
        }
        // The service ran once for each division used up, and only when the next byte was needed.
        EXPECT_EQ(1 + 40, ring.calls) << "length " << length;
        // Divisions 0 and 1 were never mixed; division 2 holds the first call, 3 the second, and so on.
        for (int32_t d = 0; d < 41; d++)
        {
            // Division 40 expects 39: it is slot 0 again (40 % 8), and call 39 wrote slot (39 + 1)
            // % 8 = 0.
            const uint8_t expected = d < 2 ? 0 : (uint8_t)(d - 1);
            EXPECT_EQ(expected, stream[(size_t)d * StampedRing::kDivisionSize])
                << "length " << length << " division " << d;
            // Checks the last byte of the division too. For division 40 only 300 bytes were read,
            // so the offset becomes 1024 - 1 - 724 = 299.
            EXPECT_EQ(expected, stream[(size_t)d * StampedRing::kDivisionSize + StampedRing::kDivisionSize - 1 -
                                       (d == 40 ? StampedRing::kDivisionSize - 300 : 0)])
                << "length " << length << " division " << d;
        }
    }
}

TEST_F(DriversTest, RingReaderIgnoresEmptyRequests)
{
    static int calls;
    calls = 0;
    uint8_t ring[256] = {};
    // Nonzero contents, because the ring is all zeros: a read that wrongly copied anything would
    // change out[0] from 1 to 0.
    uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    PcmRingReader reader = {};
    pcmRingRead(&reader, out, 8); // no ring yet
    EXPECT_EQ(1, out[0]);
    pcmRingBegin(&reader, ring, 64, 4, [] { calls++; });
    pcmRingRead(&reader, out, 0);
    pcmRingRead(&reader, out, -5);
    EXPECT_EQ(1, out[0]);
    // The single call is the one pcmRingBegin makes itself; the requests of 0 and -5 bytes added
    // none.
    EXPECT_EQ(1, calls);
    reader.service = nullptr;
    pcmRingRead(&reader, out, 8);
    EXPECT_EQ(1, out[0]) << "no service, no output";
}
