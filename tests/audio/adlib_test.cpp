// The FM driver's register writes, read back from the chip's write buffer: reprogramming, voice allocation
// and stealing, controllers, pitch bend, pitch, volume and pan, resets; its tables and timbre bank.
#include "adlib_priv.h"
#include "capture.h"
#include "fmbank.h"
#include "midi_priv.h"
#include "midiwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using fmtest::Bank;

namespace
{

// Drives the FM driver with MIDI events and checks the register writes it queues, along with the
// voice and channel state it keeps in adlib. A test usually takes mark(), sends its events and
// passes the mark to writesSince(); keyedWord() and pitchWrites() build the pitch writes to
// expect. The bank and the stereo and additive settings are globals shared by the tests, so the
// fixture sets them before it starts the driver and puts them back afterwards. The later tests
// render a song through the mixer and compare the F-number table and the timbre bank with fixed
// values.
typedef std::pair<int, int> Write; // register (bit 8: bank 1), value
// Kept in queue order, so comparing two of these checks the order of the writes as well as their
// values.
typedef std::vector<Write> Writes;

// The writes queued since the mark, oldest first (the chip is not stepped, so none is lost).
Writes writesSince(uint32_t mark)
{
    Writes out;
    // The buffer is a ring, so the index wraps and the loop ends on equality, not on less-than. A
    // full turn of OPL3_WRITE_BUFFER writes would look like none. The mask keeps the register and
    // its bank bit and drops any higher bits.
    for (uint32_t i = mark; i != adlibChip.writeWrite; i = (i + 1) % OPL3_WRITE_BUFFER)
        out.push_back({adlibChip.writes[i].reg & 0x1FF, adlibChip.writes[i].value});
    return out;
}

// A position in the ring, not a count of writes: it has meaning only when passed to writesSince().
uint32_t mark(void)
{
    return adlibChip.writeWrite;
}

// The driver started as for a song, without a mixer; every test starts from the built-in bank and stereo.
struct AdLibTest : ::testing::Test
{
    MidiFuncs funcs = {};
    void SetUp() override
    {
        // Set before the start, because the start writes the stereo setting to the chip: register
        // 0x105 gets 3 with stereo on.
        mus_al_stereo = 1;
        mus_al_additivemode = 0;
        fmtest::loadBank(fmBuiltInBank);
        ASSERT_EQ(0, AdLib_MidiInit(&funcs));
        ASSERT_EQ(0, AdLib_MidiStart(AdLib_RenderMusic));
    }
    void TearDown() override
    {
        // The driver is halted before the bank is put back, so each test leaves the globals as the
        // next one expects them.
        AdLib_MidiHalt();
        fmtest::loadBank(fmBuiltInBank);
        mus_al_stereo = 1;
        mus_al_additivemode = 0;
    }
};

// The frequency word of a note (after the driver's octave offset), with the key-on bit.
int keyedWord(int note, int detune = 0)
{
    // The F-number fills the low ten bits, the block starts at bit 10 and the key-on bit lies
    // above it. Note 48 is column 0, block 4: 343 | 0x1000 | 0x2000 = 0x3157. The detune picks one
    // of 32 rows within the semitone.
    return adlibFNumbers[detune][note % 12] | (note / 12) * 1024 | ADLIB_KEY_ON;
}

// The low byte goes to 0xA0 + n first, then the high byte with block and key-on to 0xB0 + n. For
// 0x3157 on voice 0 of bank 1 that is {0x1A0, 0x57}, {0x1B0, 0x31}.
Writes pitchWrites(int bank, int n, int word)
{
    return {{bank | (0xA0 + n), word & 0xFF}, {bank | (0xB0 + n), word >> 8}};
}

} // namespace

TEST_F(AdLibTest, EventTableAndRow)
{
    EXPECT_EQ(AdLib_NoteOff, funcs.noteOff);
    EXPECT_EQ(AdLib_NoteOn, funcs.noteOn);
    EXPECT_EQ(AdLib_ControlChange, funcs.controlChange);
    EXPECT_EQ(AdLib_ProgramChange, funcs.programChange);
    EXPECT_EQ(AdLib_PitchBend, funcs.pitchBend);
    // These events have no handler in this driver, so the table must hold null for them.
    EXPECT_EQ(nullptr, funcs.polyAftertouch);
    EXPECT_EQ(nullptr, funcs.channelAftertouch);
    EXPECT_EQ(nullptr, funcs.setVolume);
    EXPECT_EQ(nullptr, funcs.getVolume);
    AdLib_InstallDriver();
    const SoundDriver &row = soundDrivers[SoundDriverOPL3];
    EXPECT_STREQ("Kelvic OPL3 AdLib emulator", row.name);
    EXPECT_EQ(nullptr, row.pcmInit);
    EXPECT_EQ(nullptr, row.midiLock) << "no MIDI lock: the sequencer takes the mixer lock";
    EXPECT_EQ(nullptr, row.midiUnlock);
    for (int32_t code : {-2, -1, 0})
        EXPECT_STREQ("AdLib ok.", AdLib_ErrorString(code));
    EXPECT_STREQ("Unknown AdLib error.", AdLib_ErrorString(1));
    EXPECT_EQ(0, AdLib_GetError());
}

TEST_F(AdLibTest, StartResetsTheChipRegisters)
{
    // The start empties the chip, so its writes are the buffer's first.
    const Writes w = writesSince(0);
    // Four global writes, then ten for each of nine voices on two ports: 184. A voice takes two
    // pitch writes and four for each of its two operators.
    ASSERT_EQ(4u + 2 * 9 * 10, w.size());
    const Writes global = {{0x001, 0x20}, {0x008, 0x00}, {0x0BD, 0x00}, {0x105, 0x03}};
    EXPECT_EQ(global, Writes(w.begin(), w.begin() + 4));
    const Writes firstVoice = {{0x0A0, 0},    {0x0B0, 0}, {0x0E0, 0},    {0x060, 0xFF}, {0x080, 0xFF},
                               {0x040, 0xFF}, {0x0E3, 0}, {0x063, 0xFF}, {0x083, 0xFF}, {0x043, 0xFF}};
    EXPECT_EQ(firstVoice, Writes(w.begin() + 4, w.begin() + 14));
    // Index 94 is 4 + 9 * 10, the first write after the nine voices of the first bank.
    EXPECT_EQ((Write{0x1A0, 0}), w[94]) << "then the second port's bank";
    EXPECT_EQ((Write{0x155, 0xFF}), w.back()) << "the carrier of voice offset 8 is operator 17";

    // Before any start both ports are the first: nothing reaches bank 1.
    AdLib_MidiHalt();
    const uint32_t m = mark();
    AdLib_ResetVoices();
    // Sets up that state by hand: with both ports equal, the write that would go to 0x105 lands on
    // 0x005.
    adlib.ports[1] = ADLIB_FIRST_PORT;
    AdLib_ResetChip();
    for (const Write &x : writesSince(m))
        EXPECT_EQ(0, x.first & 0x100) << std::hex << x.first;
    EXPECT_EQ((Write{0x005, 0x03}), writesSince(m)[3]);
}

TEST_F(AdLibTest, ReprogrammingWritesInOrder)
{
    // An additive timbre: the modulator's level is written with the carrier's.
    Bank bank = fmBuiltInBank;
    // The low six bits of a level byte are attenuation and the top two are key scaling. The
    // carrier's 0x45 therefore gives 63 - 5 = 58 as the last factor below, and bit 0 of 0x0B makes
    // the timbre additive.
    bank[5] = {0x31, 0x22, 0x8A, 0x45, 0xF3, 0xE4, 0x26, 0x37, 0x01, 0x02, 0x0B, 0, 0};
    fmtest::loadBank(bank);
    AdLib_ProgramChange(3, 5);
    uint32_t m = mark();
    // The level registers count downwards, so they get 63 minus the computed level, with the
    // key-scale bits put back: 63 - 36 = 0x1B with 0x40 is 0x5B for the carrier, and 63 - 0 = 0x3F
    // with 0x80 is 0xBF for the modulator. The 228 is velocity 100 + 128.
    AdLib_NoteOn(3, 60, 100);
    // Voice 0 on the second port (bank 1), operators 0 and 3. Carrier level (90 x 228 x 58) >> 15 = 36; the
    // modulator's (36 x 90) >> 15 = 0; note 60 is F-number 343 in block 4.
    const Writes expected = {
        {0x1A0, 0},    {0x1B0, 0},    {0x180, 0xFF}, {0x160, 0xF3}, {0x180, 0x26}, {0x120, 0x31}, {0x1E0, 0x01},
        {0x140, 0x8A}, {0x1C0, 0x3B}, {0x143, 0x3F}, {0x183, 0xFF}, {0x163, 0xE4}, {0x183, 0x37}, {0x123, 0x22},
        {0x1E3, 0x02}, {0x143, 0x5B}, {0x140, 0xBF}, {0x1A0, 0x57}, {0x1B0, 0x31}, {0x1D0, 0x80},
    };
    EXPECT_EQ(expected, writesSince(m));

    // Around the voices once: the 19th note of the program finds voice 0 loaded and writes only volume,
    // pitch and pan.
    AdLib_NoteOff(3, 60, 0);
    // Voice 0 went to the tail of the free list when it was released, so these 17 notes take
    // voices 1 to 17. Their releases queue up behind voice 0, which is then at the head again.
    for (int key = 61; key < 78; key++)
        AdLib_NoteOn(3, key, 100);
    for (int key = 61; key < 78; key++)
        AdLib_NoteOff(3, key, 0);
    m = mark();
    AdLib_NoteOn(3, 60, 100);
    // The last five expected writes are the two levels, the two pitch bytes and the pan. The
    // key-off and the timbre registers before them are skipped because voice 0 still holds program
    // 5.
    EXPECT_EQ(Writes(expected.end() - 5, expected.end()), writesSince(m));
    EXPECT_EQ(0, adlib.channels[3].voices.head->number);
}

TEST_F(AdLibTest, ProgramTakesEffectAtTheNextNote)
{
    const uint32_t m = mark();
    AdLib_ProgramChange(0, 7);
    EXPECT_TRUE(writesSince(m).empty());
    AdLib_NoteOn(0, 60, 100);
    EXPECT_EQ(7, adlib.voices[0].timbre);
    // Index 5 is the modulator's character in the reprogramming order, after the two pitch writes,
    // the forced release, the attack and the sustain.
    EXPECT_EQ((Write{0x120, fmBuiltInBank[7].modulatorCharacter}), writesSince(m)[5]);
}

TEST_F(AdLibTest, NoteOffKeysTheVoiceOff)
{
    AdLib_NoteOn(0, 60, 100);
    AdLib_NoteOn(0, 64, 100);
    uint32_t m = mark();
    AdLib_NoteOff(0, 64, 0);
    // One write is enough: the high byte again without key-on, keeping block and F-number so the
    // release does not change pitch. Key 64 is note 52, F-number 432 in block 4, so the value
    // drops from 0x31 to 0x11.
    EXPECT_EQ((Writes{{0x1B1, (keyedWord(52) & ~ADLIB_KEY_ON) >> 8}}), writesSince(m));
    EXPECT_EQ(-1, adlib.voices[1].channel);
    EXPECT_EQ(&adlib.voices[1], adlib.freeVoices.tail) << "a freed voice joins the free list's tail";
    m = mark();
    AdLib_NoteOff(0, 64, 0);
    AdLib_NoteOff(16, 60, 0);
    AdLib_NoteOn(16, 60, 100);
    AdLib_ControlChange(-1, 7, 0);
    EXPECT_TRUE(writesSince(m).empty()) << "no voice has that key; channels above 15 are ignored";
    AdLib_NoteOn(0, 67, 0);
    EXPECT_TRUE(writesSince(m).empty()) << "velocity 0 is a note off";
    AdLib_NoteOn(0, 67, 90);
    AdLib_NoteOn(0, 69, 90);
    m = mark();
    // Keys 60, 67 and 69 are held at this point; 64 was released above.
    AdLib_ControlChange(0, 123, 0);
    EXPECT_EQ(3u, writesSince(m).size()) << "all notes off: one key-off each";
    EXPECT_EQ(nullptr, adlib.channels[0].voices.head);
}

TEST_F(AdLibTest, NineteenthNoteTakesTheOldestDrum)
{
    struct Case
    {
        const char *what;
        std::vector<int> drums; // keys on the percussion channel, after the melodic notes
        int taken;              // voice of the 19th note, -1 when it is dropped
    } cases[] = {
        {"one drum", {38}, 17},
        {"two drums", {38, 42}, 16},
        {"no drums", {}, -1},
    };
    for (const Case &c : cases)
    {
        // The cases need voices handed out from 0 again, so that drums keyed last hold the highest
        // numbers: 17 melodic notes take 0 to 16 and the single drum gets 17.
        AdLib_ResetVoices();
        const int melodic = ADLIB_VOICES - (int)c.drums.size();
        for (int i = 0; i < melodic; i++)
            AdLib_NoteOn(0, 40 + i, 100);
        for (int key : c.drums)
            AdLib_NoteOn(ADLIB_PERCUSSION_CHANNEL, key, 100);
        const uint32_t m = mark();
        AdLib_NoteOn(1, 80, 100);
        const Writes w = writesSince(m);
        if (c.taken < 0)
        {
            EXPECT_TRUE(w.empty()) << c.what << ": dropped";
            EXPECT_EQ(nullptr, adlib.channels[1].voices.head) << c.what;
            continue;
        }
        const FmVoice &v = adlib.voices[c.taken];
        ASSERT_FALSE(w.empty()) << c.what;
        // A set portFlag stands for bank 0 here. Voice 17 is channel 17 % 9 = 8 of its bank, so
        // its key-off goes to 0x0B8.
        const int bank = v.portFlag ? 0 : 0x100;
        // Reprogramming itself begins with a write to 0xA0 + n, so finding 0xB0 + n first shows
        // that the drum got a key-off of its own.
        EXPECT_EQ(bank | (0xB0 + c.taken % 9), w[0].first) << c.what << ": the drum is keyed off first";
        EXPECT_EQ(0, w[0].second & 0x20) << c.what;
        EXPECT_EQ(1, v.channel) << c.what;
        EXPECT_EQ(80, v.key) << c.what;
        EXPECT_EQ(0, v.timbre) << c.what << ": reprogrammed from the drum's timbre";
        size_t drumsLeft = 0;
        for (FmVoice *d = adlib.channels[ADLIB_PERCUSSION_CHANNEL].voices.head; d; d = d->next)
            drumsLeft++;
        EXPECT_EQ(c.drums.size() - 1, drumsLeft) << c.what;
    }
}

TEST_F(AdLibTest, ResetControllerFreesEveryVoiceWithoutKeyOff)
{
    // Channel 5 gets settings of its own because the reset is sent on channel 2: it must put back
    // all channels, not just the one that received it.
    AdLib_ProgramChange(5, 9);
    AdLib_ControlChange(5, 7, 30);
    for (int key : {60, 64, 67})
        AdLib_NoteOn(2, key, 100);
    const uint32_t m = mark();
    AdLib_ControlChange(2, 121, 0);
    EXPECT_TRUE(writesSince(m).empty()) << "the notes keep sounding until their voices are used again";
    int n = 0;
    // The free list must come back in voice order from 0, with timbre -1 so that the next note on
    // a voice loads its registers in full.
    for (FmVoice *v = adlib.freeVoices.head; v; v = v->next, n++)
    {
        EXPECT_EQ(n, v->number);
        EXPECT_EQ(-1, v->channel);
        EXPECT_EQ(-1, v->timbre);
    }
    EXPECT_EQ(ADLIB_VOICES, n);
    for (const FmMidiChannel &c : adlib.channels)
    {
        EXPECT_EQ(nullptr, c.voices.head);
        EXPECT_EQ(90, c.volume);
        EXPECT_EQ(64, c.pan);
        EXPECT_EQ(0, c.program);
        EXPECT_EQ(200, c.bendRange);
        EXPECT_EQ(2, c.bendSemitones);
    }
}

TEST_F(AdLibTest, PitchBend)
{
    struct Case
    {
        int low, high;
        // The offset is in semitones and the detune in 32nds of a semitone. For these cases the
        // high byte divided by 32, less 2, is the offset and the remainder is the detune: 80 / 32
        // is 2 remainder 16, so offset 0 and detune 16.
        int offset, detune;
    } cases[] = {
        {0, 64, 0, 0},   // the centre changes nothing
        {0, 127, 1, 31}, // just under two semitones up
        {127, 127, 1, 31}, {0, 0, -2, 0}, {0, 96, 1, 0}, {0, 32, -1, 0}, {0, 80, 0, 16},
    };
    AdLib_ProgramChange(1, 1);
    AdLib_NoteOn(1, 60, 100);
    for (const Case &c : cases)
    {
        const uint32_t m = mark();
        AdLib_PitchBend(1, c.low, c.high);
        EXPECT_EQ(c.offset, adlib.channels[1].keyOffset) << c.high << " " << c.low;
        EXPECT_EQ(c.detune, adlib.channels[1].keyDetune) << c.high << " " << c.low;
        // A bend acts on the sounding note at once: both pitch bytes are rewritten with key-on
        // still set, and nothing else is.
        EXPECT_EQ(pitchWrites(0x100, 0, keyedWord(48 + c.offset, c.detune)), writesSince(m)) << c.high << " " << c.low;
    }

    // A range of 12 semitones and 50 cents through RPN 0; another RPN changes nothing.
    AdLib_ControlChange(1, 101, 0);
    AdLib_ControlChange(1, 100, 0);
    AdLib_ControlChange(1, 6, 12);
    AdLib_ControlChange(1, 38, 50);
    // The range is kept in cents: 12 * 100 + 50.
    EXPECT_EQ(1250, adlib.channels[1].bendRange);
    // Controller 101 selects another parameter, so the data entry that follows must leave the bend
    // range alone.
    AdLib_ControlChange(1, 101, 1);
    AdLib_ControlChange(1, 6, 2);
    EXPECT_EQ(1250, adlib.channels[1].bendRange);
    AdLib_PitchBend(1, 127, 127);
    EXPECT_EQ(12, adlib.channels[1].keyOffset);
    EXPECT_EQ(28, adlib.channels[1].keyDetune);
}

TEST_F(AdLibTest, NotePitch)
{
    Bank bank = fmtest::testBank();
    bank[3] = fmtest::pureSine;
    bank[3].transpose = -12;
    fmtest::loadBank(bank);
    struct Case
    {
        int channel, program, key;
        // The driver takes 12 off the key, adds the timbre's transposition and limits the result
        // to 0..95, the eight octaves of blocks 0 to 7. Key 127 would give 115 and becomes 95; key
        // 5 would give -7 and becomes 0.
        int note; // after the transposition and the driver's octave offset
    } cases[] = {
        {0, 1, 60, 48},  {0, 1, 69, 57}, // F-number 577, block 4
        {0, 2, 60, 60},  {0, 3, 60, 36}, // programs transposed an octave up and down
        {0, 1, 127, 95}, {0, 1, 5, 0},   // limited to the table
        {9, 0, 35, 23},  {9, 0, 36, 23}, // the test bank's drums both sound note 35
    };
    for (const Case &c : cases)
    {
        AdLib_ResetVoices();
        AdLib_ProgramChange(c.channel, c.program);
        const uint32_t m = mark();
        AdLib_NoteOn(c.channel, c.key, 100);
        const Writes w = writesSince(m);
        ASSERT_GE(w.size(), 3u);
        // The last write of a note is its pan, so the pitch pair lies just before it. This holds
        // whatever the number of timbre and level writes ahead of it.
        EXPECT_EQ(pitchWrites(0x100, 0, keyedWord(c.note)), Writes(w.end() - 3, w.end() - 1)) << c.key;
    }
    EXPECT_EQ(577, adlibFNumbers[0][57 % 12]);
    EXPECT_EQ(4, 57 / 12);

    // The built-in bank: percussion key 35 sounds note 35 (F-number 647, block 1).
    fmtest::loadBank(fmBuiltInBank);
    AdLib_ResetVoices();
    const uint32_t m = mark();
    AdLib_NoteOn(9, 35, 100);
    const Writes w = writesSince(m);
    // Key 35 is note 23 after the octave offset: column 11, block 1. 647 is 0x287, and with block
    // 0x400 and key-on 0x2000 the word is 0x2687.
    EXPECT_EQ((Writes{{0x1A0, 0x87}, {0x1B0, 0x26}}), Writes(w.end() - 3, w.end() - 1));
}

TEST_F(AdLibTest, VoiceVolume)
{
    struct Case
    {
        const char *what;
        int volume, velocity, offset;
        uint8_t carrierLevel, modulatorLevel, connection;
        int additiveMode;
        // The level is (volume * (velocity + offset + 128) * (63 - attenuation)) >> 15, and the
        // register gets 63 minus it. The loudest case gives (127 * 255 * 63) >> 15 = 62, so 1 is
        // written, not 0. Velocity plus offset is capped at 127 but may go below 0: 20 - 100 + 128
        // leaves a factor of 48, level 8 and register 0x37.
        int carrier, modulator; // register values; -1: not written
    } cases[] = {
        {"loudest", 127, 127, 0, 0x00, 0x00, 0x00, 0, 0x01, -1},
        {"volume 0", 0, 127, 0, 0x00, 0x00, 0x00, 0, 0x3F, -1},
        {"key-scale bits kept", 90, 100, 0, 0xC5, 0x00, 0x00, 0, 0xDB, -1},
        {"velocity offset up to 127", 90, 100, 50, 0x00, 0x00, 0x00, 0, 0x13, -1},
        {"velocity offset down", 90, 20, -100, 0x00, 0x00, 0x00, 0, 0x37, -1},
        {"additive: modulator from the carrier", 127, 127, 0, 0x00, 0x40, 0x01, 0, 0x01, 0x7F},
        {"additive: modulator from the velocity", 127, 127, 0, 0x00, 0x40, 0x01, 1, 0x01, 0x41},
    };
    for (const Case &c : cases)
    {
        Bank bank = fmBuiltInBank;
        bank[10] = fmtest::pureSine;
        bank[10].carrierLevel = c.carrierLevel;
        bank[10].modulatorLevel = c.modulatorLevel;
        bank[10].feedbackConnection = c.connection;
        bank[10].velocityOffset = (int8_t)c.offset;
        fmtest::loadBank(bank);
        // Mode 0 scales the carrier's finished level by the volume again: (62 * 127) >> 15 = 0, so
        // the modulator is silent at 0x7F. Mode 1 works out the modulator's level from the
        // velocity like the carrier's, which gives 0x41.
        mus_al_additivemode = c.additiveMode;
        AdLib_ResetVoices();
        AdLib_ProgramChange(4, 10);
        AdLib_ControlChange(4, 7, c.volume);
        const uint32_t m = mark();
        AdLib_NoteOn(4, 60, c.velocity);
        const Writes w = writesSince(m);
        ASSERT_GE(w.size(), 17u) << c.what;
        // The first 15 writes load the timbre, so the carrier's level is at index 15. Index 16 is
        // the modulator's level when connection bit 0 is set, otherwise the low pitch byte.
        EXPECT_EQ((Write{0x143, c.carrier}), w[15]) << c.what;
        if (c.modulator >= 0)
        {
            EXPECT_EQ((Write{0x140, c.modulator}), w[16]) << c.what;
        }
        else
        {
            EXPECT_EQ(0x1A0, w[16].first) << c.what << ": no modulator level";
        }
    }

    // A volume change re-levels the channel's voices.
    AdLib_ControlChange(4, 7, 200);
    // A controller value above 127 is limited, not stored as it came.
    EXPECT_EQ(127, adlib.channels[4].volume);
}

TEST_F(AdLibTest, StereoAndPan)
{
    AdLib_ProgramChange(1, 1);
    uint32_t m = mark();
    AdLib_SetStereoMode(0);
    // Turning stereo off clears bit 1 and leaves bit 0 set, so the second bank stays in use.
    EXPECT_EQ((Writes{{0x105, 0x01}}), writesSince(m));
    m = mark();
    AdLib_NoteOn(1, 60, 100);
    AdLib_ControlChange(1, 10, 0);
    for (const Write &w : writesSince(m))
        EXPECT_NE(0x1D0, w.first) << "no pan without the stereo extension";
    // The pan is still remembered while the extension is off, though it is not written to the
    // chip.
    EXPECT_EQ(0, adlib.channels[1].pan);

    m = mark();
    AdLib_SetStereoMode(1);
    AdLib_ControlChange(1, 10, 0);
    EXPECT_EQ((Writes{{0x105, 0x03}, {0x1D0, 0x00}}), writesSince(m)) << "pan 0 is fully left";
    AdLib_ControlChange(1, 10, 127);
    // The mark plus 2 skips the two writes checked just above. The register takes twice the pan:
    // 127 becomes 254 and the centre, 64, becomes 128.
    EXPECT_EQ((Writes{{0x1D0, 254}}), writesSince(m + 2));
    m = mark();
    AdLib_NoteOn(9, 36, 100);
    AdLib_ControlChange(9, 10, 0);
    const Writes w = writesSince(m);
    EXPECT_EQ((Write{0x1D1, 128}), w.back()) << "the percussion channel keeps its centre";
    EXPECT_EQ(64, adlib.channels[9].pan);
}

TEST_F(AdLibTest, TempoToTicksPerSecond)
{
    struct Case
    {
        // Ticks per second are tempo * division / 60, so 120 * 480 / 60 = 960. The third case
        // comes to 65535000000, which does not fit 32 bits and is limited to INT32_MAX.
        int32_t tempo, division, ticks;
    } cases[] = {{120, 480, 960}, {240, 65535, 262140}, {60000000, 65535, INT32_MAX}, {0, 480, 0}};
    for (const Case &c : cases)
    {
        // A non-zero value beforehand shows that setting the tempo clears the accumulator.
        adlib.tickAccumulator = 77;
        AdLib_SetTempo(c.tempo, c.division);
        EXPECT_EQ(c.ticks, adlib.ticksPerSecond) << c.tempo << " x " << c.division;
        EXPECT_EQ(0, adlib.tickAccumulator);
    }
    // At most one tick per output frame.
    CaptureMixer mixer(48000, 8, 2);
    ASSERT_EQ(0, mixer.result);
    AdLib_SetTempo(60000000, 65535);
    EXPECT_EQ(48000, adlib.ticksPerSecond);
    AdLib_SetTempo(120, 480);
    EXPECT_EQ(960, adlib.ticksPerSecond);
}

TEST(AdLibRender, TicksAtTheSongTempoAndOutputTimesEight)
{
    CaptureMixer mixer(48000, 8, 2);
    ASSERT_EQ(0, mixer.result);
    ASSERT_EQ(0, MUSIC_Startup(SoundDriverOPL3));
    fmtest::loadBank(fmtest::testBank());
    // Twelve loud sines at once, held far beyond the rendering.
    datawriter::MidiTrackWriter t;
    t.program(0, 0, 1).control(0, 0, 7, 127);
    for (int i = 0; i < 12; i++)
        t.noteOn(0, 0, 48 + 5 * i, 127);
    t.end(100000);
    const datawriter::Bytes song = datawriter::midiFileBytes(0, 480, {t});
    ASSERT_EQ(0, MUSIC_PlaySong(song.data(), (int32_t)song.size(), 0));
    ASSERT_EQ(960, adlib.ticksPerSecond);

    // 960 ticks per second at 48000 Hz: a tick every 50 frames, the first at frame 50.
    int32_t clipped = 0, odd = 0;
    for (int32_t d = 0; d < 100; d++)
    {
        AdLib_RenderMusic();
        const int16_t *area = MV_GetMusicArea();
        // The area size is in bytes, hence the division by 2 for 16-bit samples.
        for (int32_t i = 0; i < MV_GetMusicAreaSize() / 2; i++)
        {
            clipped += area[i] == 32767 || area[i] == -32768;
            // Samples that were not limited are multiples of 8. The upper limit 32767 is not one
            // and has to be excepted; the lower limit -32768 is.
            odd += area[i] % 8 != 0 && area[i] != 32767;
        }
    }
    // The last frame rendered has index N - 1, so a tick due at frame N itself is not counted: 100
    // frames would hold one tick, 101 frames two.
    const uint32_t ticks = (100u * MIXER_DIVISION_FRAMES - 1) / 50;
    EXPECT_EQ(ticks, midiSong.ticks);
    EXPECT_GT(clipped, 0) << "the chip's output times 8 is limited to 16 bits";
    EXPECT_EQ(0, odd);

    MUSIC_PauseSong();
    for (int32_t d = 0; d < 10; d++)
        AdLib_RenderMusic();
    EXPECT_EQ(ticks, midiSong.ticks) << "no ticks while paused";
    MUSIC_HaltSong();
    // This test does not use the fixture, so it has to put the built-in bank back itself.
    fmtest::loadBank(fmBuiltInBank);
}

// ---- tables and the bank -----------------------------------------------------------

TEST(AdLibTables, FNumbers)
{
    const int first[12] = {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};
    // Row 31 is the last step before the next semitone, so each value stays just below the
    // following column of row 0: 362 is followed by 363. The last, 684, stays below 2 * 343, where
    // the next block takes over.
    const int last[12] = {362, 383, 407, 431, 456, 484, 512, 543, 575, 610, 646, 684};
    for (int column = 0; column < 12; column++)
    {
        EXPECT_EQ(first[column], adlibFNumbers[0][column]) << column;
        EXPECT_EQ(last[column], adlibFNumbers[31][column]) << column;
        for (int row = 0; row < 32; row++)
        {
            const double rule = std::floor(342.95 * std::pow(2.0, (column + row / 32.0) / 12.0));
            // The tolerance of 1 allows for table entries that are rounded differently from this
            // rule.
            EXPECT_NEAR(rule, adlibFNumbers[row][column], 1.0) << row << " " << column;
        }
    }
}

TEST(AdLibTables, BuiltInBank)
{
    const uint8_t program0[13] = {0x21, 0x21, 0x8F, 0x06, 0xF2, 0xF2, 0x45, 0x76, 0x00, 0x00, 0x08, 0x00, 0x00};
    const uint8_t key35[13] = {0x10, 0x11, 0x44, 0x00, 0xF8, 0xF3, 0x77, 0x06, 0x02, 0x00, 0x08, 0x23, 0x00};
    EXPECT_EQ(0, memcmp(program0, &fmBuiltInBank[0], 13));
    // Record 163 is 128 + 35, as percussion keys follow the 128 programs. Its byte 11, 0x23, is
    // the note 35 that the drum sounds.
    EXPECT_EQ(0, memcmp(key35, &fmBuiltInBank[163], 13));
    std::set<std::vector<uint8_t>> distinct;
    for (const FmTimbre &t : fmBuiltInBank)
    {
        const uint8_t *b = (const uint8_t *)&t;
        std::vector<uint8_t> record(b, b + 13);
        EXPECT_NE(std::vector<uint8_t>(13, 0), record) << "no record is all zero";
        distinct.insert(record);
    }
    // The set drops repeated records, so this fixes the number of different timbres, not the size
    // of the bank.
    EXPECT_EQ(177u, distinct.size());

    // The bank file is the built-in bank, record by record.
    const datawriter::Bytes file = datawriter::timbreBankBytes();
    ASSERT_EQ((size_t)FM_TIMBRE_BANK_BYTES, file.size());
    EXPECT_EQ(0, memcmp(file.data(), fmBuiltInBank.data(), file.size()));
}

TEST_F(AdLibTest, LoadedBankReplacesTheBuiltInOne)
{
    datawriter::Bytes file = datawriter::timbreBankBytes();
    // Records are 13 bytes long and byte 1 is the carrier's character, so this changes one field
    // of program 7.
    file[13 * 7 + 1] = 0x2A; // program 7's carrier character
    AdLib_LoadTimbreBank(file.data());
    EXPECT_EQ(0x2A, adlib.timbres[7].carrierCharacter);
    EXPECT_EQ(0, memcmp(file.data(), adlib.timbres.data(), file.size()));
    AdLib_MidiStart(AdLib_RenderMusic);
    EXPECT_EQ(0x2A, adlib.timbres[7].carrierCharacter) << "a song start keeps the loaded bank";
}
