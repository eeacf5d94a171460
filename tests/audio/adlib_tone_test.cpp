// MIDI songs rendered by the FM driver into the mixer's music area and captured: pitch by numpy's FFT and
// sox, note timing, pan, volume, the sample songs, and the same song giving the same samples.
#include "adlib_priv.h"
#include "capture.h"
#include "fmbank.h"
#include "midi_priv.h"
#include "midiwriter.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using datawriter::Bytes;
using datawriter::midiFileBytes;
using datawriter::MidiTrackWriter;

namespace
{

constexpr int32_t rate = 48000;

// The mixer on the capture device with the FM driver started and the test bank loaded.
struct MusicRenderTest : ::testing::Test
{
    TempDir dir;
    std::unique_ptr<CaptureMixer> mixer;
    std::vector<Bytes> songs;

    void SetUp() override
    {
        mus_al_stereo = 1;
        mus_al_additivemode = 0;
        mus_emidicard = -1;
        startMixer();
        ASSERT_EQ(0, MUSIC_Startup(SoundDriverOPL3));
        fmtest::loadBank(fmtest::testBank());
        MUSIC_ApplyVolume(255);
    }
    void TearDown() override
    {
        MUSIC_HaltSong();
        mixer.reset();
        fmtest::loadBank(fmBuiltInBank);
        mus_al_stereo = 1;
    }
    void startMixer()
    {
        mixer.reset();
        mixer = std::make_unique<CaptureMixer>(rate, 8, 2);
        ASSERT_EQ(0, mixer->result);
    }
    // Plays the song and captures the frames that follow (interleaved stereo).
    std::vector<int16_t> render(const Bytes &song, int32_t frames, int32_t loop = 0)
    {
        songs.push_back(song);
        EXPECT_EQ(0, MUSIC_PlaySong(songs.back().data(), (int32_t)songs.back().size(), loop));
        captureClearSamples();
        captureRead(frames);
        return captureSamples();
    }
    // numpy's measurements of frames [first, first + count) of a capture.
    std::vector<ToneMeasure> measure(const std::vector<int16_t> &samples, int32_t first, int32_t count)
    {
        const std::string path = dir.file("music.wav");
        EXPECT_TRUE(writeWav(path, samples.data() + 2 * first, (size_t)count, 2, rate));
        return measureWav(path);
    }
};

bool tools(void)
{
    return haveMeasuringTools();
}

// One held note on channel 0, program 1 (a sine in the test bank), or a drum.
Bytes heldNote(int channel, int key, int ticks)
{
    MidiTrackWriter t;
    t.program(0, channel, 1).noteOn(0, channel, key, 100).noteOff((uint32_t)ticks, channel, key).end();
    return midiFileBytes(0, 480, {t});
}

double rms(const std::vector<int16_t> &samples, int channel, int32_t first, int32_t count)
{
    double sum = 0;
    for (int32_t i = first; i < first + count; i++)
        sum += (double)samples[2 * (size_t)i + channel] * samples[2 * (size_t)i + channel];
    return std::sqrt(sum / count);
}

// The chip's pitch after the resampler's truncated rate ratio.
double outputFrequency(int fnumber, int block)
{
    const double chip = (double)((((fnumber << block) >> 1) * 2) >> 1) * OPL3_CHIP_RATE / (1 << 19);
    const int32_t ratio = (int32_t)((int64_t)rate * 1024 / OPL3_CHIP_RATE);
    return chip / OPL3_CHIP_RATE * 1024.0 / ratio * rate;
}

} // namespace

TEST_F(MusicRenderTest, NoteSixtyNineIsFNumber577InBlock4)
{
    if (!tools())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    const std::vector<int16_t> s = render(heldNote(0, 69, 480 * 4), rate * 3 / 2);
    const std::vector<ToneMeasure> m = measure(s, rate / 4, rate);
    ASSERT_EQ(2u, m.size());
    EXPECT_NEAR(437.7, m[0].frequency, 0.5);
    EXPECT_NEAR(outputFrequency(577, 4), m[0].frequency, 0.1);
    EXPECT_NEAR(m[0].frequency, m[1].frequency, 0.01);
    EXPECT_GT(m[0].acRms, 1000.0);
    EXPECT_NEAR(437.7, soxPeakFrequency(dir.file("music.wav"), 1), 12.0) << "within one of sox's bins";
}

TEST_F(MusicRenderTest, DrumKeysSoundTheirTimbresNote)
{
    if (!tools())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    // Both keys play note 35 (F-number 647, block 1): the key picks the timbre, the timbre the pitch.
    for (int key : {35, 36})
    {
        MUSIC_HaltSong();
        const std::vector<int16_t> s = render(heldNote(9, key, 480 * 4), rate * 5 / 4);
        const std::vector<ToneMeasure> m = measure(s, rate / 4, rate);
        ASSERT_EQ(2u, m.size()) << key;
        EXPECT_NEAR(outputFrequency(647, 1), m[0].frequency, 0.1) << key;
        EXPECT_NEAR(61.7, m[0].frequency, 0.5) << key << ": MIDI note 35";
    }
}

TEST_F(MusicRenderTest, NotesStartOnTheBeat)
{
    // 120 beats per minute at 480 ticks per quarter note: a quarter note is 24000 frames at 48000 Hz.
    MidiTrackWriter t;
    t.tempo(0, 500000).program(0, 0, 1);
    for (int i = 0; i < 8; i++)
        t.noteOn(i ? 240 : 0, 0, 69, 100).noteOff(240, 0, 69);
    t.end();
    const std::vector<int16_t> s = render(midiFileBytes(0, 480, {t}), 8 * 24000 + 4000);
    std::vector<int32_t> onsets;
    const int32_t frames = (int32_t)(s.size() / 2);
    // A note starts where the output leaves a silence of 2000 frames or more (the capture starts silent).
    int32_t quiet = 2000;
    for (int32_t i = 0; i < frames; i++)
    {
        const bool sounding = std::abs((int32_t)s[2 * (size_t)i]) > 100;
        if (sounding && quiet >= 2000)
            onsets.push_back(i);
        quiet = sounding ? 0 : quiet + 1;
    }
    ASSERT_EQ(8u, onsets.size());
    // The chip takes the song start's reset writes two chip samples apart: the first note sounds a few
    // milliseconds late.
    EXPECT_NEAR(24000, onsets[1] - onsets[0], 2 * MIXER_DIVISION_FRAMES);
    for (size_t i = 2; i < onsets.size(); i++)
        EXPECT_NEAR(24000, onsets[i] - onsets[i - 1], 8) << "note " << i;
}

TEST_F(MusicRenderTest, PanAndStereoMode)
{
    MidiTrackWriter t;
    t.program(0, 0, 1).control(0, 0, 10, 0).noteOn(0, 0, 69, 100).end(480 * 4);
    const Bytes left = midiFileBytes(0, 480, {t});
    std::vector<int16_t> s = render(left, rate);
    EXPECT_GT(rms(s, 0, rate / 2, rate / 4), 1000.0);
    EXPECT_LT(rms(s, 1, rate / 2, rate / 4), 1.0) << "pan 0 is fully left";

    // Without the stereo extension both sides sound alike whatever the pan.
    MUSIC_HaltSong();
    mus_al_stereo = 0;
    s = render(left, rate);
    EXPECT_GT(rms(s, 0, rate / 2, rate / 4), 1000.0);
    EXPECT_NEAR(rms(s, 0, rate / 2, rate / 4), rms(s, 1, rate / 2, rate / 4), 1.0);
}

TEST_F(MusicRenderTest, MusicVolume)
{
    const Bytes note = heldNote(0, 69, 480 * 4);
    std::vector<int16_t> s = render(note, rate);
    const double full = rms(s, 0, rate / 2, rate / 4);
    MUSIC_HaltSong();
    MUSIC_ApplyVolume(64);
    s = render(note, rate);
    const double quarter = rms(s, 0, rate / 2, rate / 4);
    EXPECT_GT(quarter, 10.0);
    EXPECT_LT(quarter, full / 8) << "channel volume 90 x 64 / 255 = 22: 30 level steps of 0.75 dB less";
}

TEST_F(MusicRenderTest, SampleSongsPlay)
{
    std::vector<datawriter::NamedFile> files = datawriter::sampleMusicFiles();
    for (const datawriter::NamedFile &f : files)
        if (f.name == "b3ftimbr.tmb")
            AdLib_LoadTimbreBank(f.data.data());
    for (const datawriter::NamedFile &f : files)
    {
        if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".mid") != 0)
            continue;
        MUSIC_HaltSong();
        const std::vector<int16_t> s = render(f.data, rate * 3, 1);
        EXPECT_GT(rms(s, 0, rate, rate * 2), 300.0) << f.name;
        EXPECT_GT(rms(s, 1, rate, rate * 2), 300.0) << f.name;
        EXPECT_EQ(1, MIDI_IsRunning()) << f.name;
        if (f.name == "emidi.mid")
        {
            ASSERT_EQ(7, midiSong.trackCount);
            const uint8_t included[7] = {1, 1, 1, 1, 1, 0, 1};
            for (int i = 0; i < 7; i++)
                EXPECT_EQ(included[i], midiSong.tracks[i].included) << "the FM device's track " << i;
        }
    }
}

TEST_F(MusicRenderTest, SameSongSameSamples)
{
    const Bytes song = datawriter::busyMidiSong(2);
    uint64_t hashes[2];
    for (uint64_t &h : hashes)
    {
        startMixer();
        const std::vector<int16_t> s = render(song, rate * 2);
        EXPECT_GT(rms(s, 0, rate / 2, rate), 300.0);
        h = XXH64(s.data(), s.size() * sizeof(int16_t), 0);
        MUSIC_HaltSong();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
