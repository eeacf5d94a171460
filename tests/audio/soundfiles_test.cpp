// The sample sound files: as sox reads them, and each played through the capture row at its own rate and
// pitch, its loops found in the played stream.
#include "soundtest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace datawriter;

namespace
{

// Plays generated sample files through a capturing mixer and checks the PCM that comes out, after
// checking with sox and the tag tools that the files hold what the tests expect. The fixture
// writes the set once. Each playing test then opens a CaptureMixer at 48000 Hz, hands a file's
// whole image to Fx_PlaySample, pulls output and examines the captured frames. Positions count
// from kFirstFrame: output frame n of a sound is looked for at capture frame 768 + n.
constexpr size_t kFirstFrame = 768;

// The sample set is written once for all the tests here.
struct SoundFilesTest : ::testing::Test
{
    static TempDir *set;
    // Stays false when a tool is missing too, so SetUp must test for the tools before it asserts
    // this.
    static bool written;
    static void SetUpTestSuite()
    {
        // Made before the tools are looked for, so path() and the teardown have a directory even
        // when the tests are skipped.
        set = new TempDir;
        written = haveMeasuringTools() && haveEncoders() && writeSampleSounds(set->path);
    }
    static void TearDownTestSuite()
    {
        delete set;
        set = nullptr;
    }
    void SetUp() override
    {
        // The skip has to come first: without the tools nothing was written, and the assertion
        // below would turn a skip into a failure.
        if (!haveMeasuringTools() || !haveEncoders())
            GTEST_SKIP() << "needs python3 with numpy, sox, flac and oggenc (tools/install-deps)";
        ASSERT_TRUE(written);
        soundTestCache();
    }
    static std::string path(const std::string &name) { return set->file(name); }
};
TempDir *SoundFilesTest::set = nullptr;
bool SoundFilesTest::written = false;

// The value after "label :" in soxi's report.
std::string soxField(const std::string &report, const std::string &label)
{
    // From a line such as "Channels : 2" this gives "2". The value starts after the first colon
    // behind the label, so the colons inside a duration are kept. A missing label gives an empty
    // string, which fails the caller's comparison.
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return "";
    const size_t colon = report.find(':', at);
    const size_t end = report.find('\n', colon);
    std::string v = report.substr(colon + 1, end - colon - 1);
    while (!v.empty() && v.front() == ' ')
        v.erase(v.begin());
    return v;
}

} // namespace

TEST_F(SoundFilesTest, FilesAsSoxReadsThem)
{
    // The frame counts are half a second at the row's rate, rounded down: 11025 / 2 gives 5512 for
    // tone8s.wav.
    struct Case
    {
        const char *name;
        uint32_t rate;
        int channels;
        uint32_t frames; // 0: not compared (sox reads repeats and silences its own way)
    } cases[] = {
        {"tone8m.wav", 22050, 1, 11025},   {"tone8s.wav", 11025, 2, 5512},   {"tone16m.wav", 44100, 1, 22050},
        {"tone16s.wav", 48000, 2, 24000},  {"voc1.voc", 10000, 1, 5000},     {"voc81.voc", 16000, 2, 8000},
        {"voc9.voc", 22050, 1, 11025},     {"vocrep.voc", 10000, 1, 0},      {"loop16s.flac", 48000, 2, 24000},
        {"loop16m.flac", 44100, 1, 22050}, {"tone8m.flac", 22050, 1, 11025}, {"loop16s.ogg", 48000, 2, 24000},
        {"loop16m.ogg", 44100, 1, 22050},
    };
    for (const Case &c : cases)
    {
        const std::string file = path(c.name);
        const std::string report = runTool("/usr/bin/soxi " + file);
        EXPECT_EQ(std::to_string(c.rate), soxField(report, "Sample Rate")) << c.name;
        EXPECT_EQ(std::to_string(c.channels), soxField(report, "Channels")) << c.name;
        // sox's VOC reader reports no length: its decoded samples are counted instead.
        uint64_t frames = 0;
        const std::string duration = soxField(report, "Duration");
        // The duration reads like "00:00:00.50 = 11025 samples". The number starts two characters
        // after the equals sign, and strtoull stops at the space behind it.
        const size_t equals = duration.find("= ");
        if (equals != std::string::npos)
            frames = strtoull(duration.c_str() + equals + 2, nullptr, 10);
        // The decoded bytes are divided by two per sample and by the channels: voc81.voc gives
        // 32000 / (2 * 2) = 8000 frames. Rows without an expected count skip the decoding.
        if (frames == 0 && c.frames)
            frames = strtoull(runTool("/usr/bin/sox " + file + " -b 16 -e signed -t raw - | /usr/bin/wc -c").c_str(),
                              nullptr, 10) /
                     (uint64_t)(2 * c.channels);
        if (c.frames)
        {
            EXPECT_EQ(c.frames, frames) << c.name;
        }
    }
    for (const char *tag : {"LOOP_START=1000", "LOOP_END=2000"})
        EXPECT_NE(std::string::npos, runTool("/usr/bin/metaflac --export-tags-to=- " + path("loop16s.flac")).find(tag));
    EXPECT_NE(std::string::npos, runTool("/usr/bin/vorbiscomment -l " + path("loop16m.ogg")).find("LOOPLENGTH=500"));
}

TEST_F(SoundFilesTest, EverySoundPlaysAtItsRateAndPitch)
{
    // Lengths are in output frames at 48000 Hz, whatever the file's rate: the 5512 frames of
    // tone8s.wav at 11025 Hz become 5512 * 48000 / 11025, or 23997 whole frames. Stereo rows have
    // a different tone on each side, so swapped or merged channels would fail. For loop16m, 1632
    // output frames are about 1499 frames of the file at 44100 Hz.
    struct Case
    {
        const char *name;
        double left, right;  // frequencies (0: not measured)
        double tolerance;    // share of the frequency
        int64_t frames;      // played, in output frames; 0: loops
        int64_t measureFrom; // output frames measured: from, to
        int64_t measureTo;
    } cases[] = {
        {"tone8m.wav", 441, 441, 0.002, 24000, 0, 24000},
        {"tone8s.wav", 441, 661.5, 0.002, 23997, 0, 23997},
        {"tone16m.wav", 1000, 1000, 0.002, 24000, 0, 24000},
        {"tone16s.wav", 750, 1125, 0.002, 24000, 0, 24000},
        {"voc1.voc", 1000, 1000, 0.002, 24000, 0, 24000},
        {"voc81.voc", 500, 750, 0.002, 24000, 0, 24000},
        {"voc9.voc", 1000, 1000, 0.002, 24000, 0, 24000},
        {"vocrep.voc", 1000, 1000, 0.002, 19200, 0, 19200},
        {"xam37800.xa", 630, 630, 0.002, 27360, 0, 24000},
        {"xam18900.xa", 630, 630, 0.002, 27360, 0, 24000},
        {"xas37800.xa", 630, 945, 0.002, 27360, 0, 24000},
        {"xas18900.xa", 630, 945, 0.002, 27360, 0, 24000},
        {"tone8m.flac", 441, 441, 0.002, 24000, 0, 24000},
        {"sample.mod", 0, 0, 0, 46080, 0, 0},
        // Looping: measured before the loop end (Vorbis, lossy, over so short a stretch to within 1 %).
        {"loop16s.flac", 750, 1125, 0.002, 0, 0, 2000},
        {"loop16m.flac", 1000, 1000, 0.002, 0, 0, 1632},
        {"loop16s.ogg", 750, 1125, 0.01, 0, 0, 2000},
        {"loop16m.ogg", 1000, 1000, 0.01, 0, 0, 1632},
    };
    // Filled in step with the list below it: the capture at index i belongs to the row at index i.
    // Rows without a frequency are in neither, so these indexes are not those of the table.
    std::vector<std::string> captures;
    std::vector<const Case *> measured;
    for (const Case &c : cases)
    {
        // Made anew for each row, because the positions below take this row's sound to begin at
        // kFirstFrame.
        CaptureMixer m(48000, 8, 2);
        ASSERT_EQ(0, m.result);
        const Bytes image = readFileBytes(path(c.name));
        ASSERT_FALSE(image.empty()) << c.name;
        const int32_t h =
            Fx_PlaySample(image.data(), (uint32_t)image.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
        ASSERT_GT(h, 0) << c.name;
        if (c.frames)
        {
            // The limit of ten seconds only stops a voice that does not end; the next check then
            // reports it.
            captureUntilEnded(h, 10 * 48000);
            EXPECT_EQ(0, MV_IsVoiceActive(h)) << c.name;
            // Within one division of the length the file asks for.
            EXPECT_NEAR((double)c.frames, (double)soundingSpan(64).frames(), 256) << c.name;
        }
        else
        {
            // Two seconds are far longer than the looped stretch: with a loop of 1000 frames
            // ending at frame 2000, the 96000 frames hold 94 repeats. A voice that ignored its
            // tags would have to show up as ended or silent by then.
            captureRead((int32_t)kFirstFrame + 2 * 48000);
            EXPECT_EQ(1, MV_IsVoiceActive(h)) << c.name << " loops where its tags say";
            EXPECT_GT(soundingSpan(64).last, (int64_t)kFirstFrame + 2 * 48000 - 512) << c.name;
        }
        if (c.left > 0)
        {
            // A few frames in from either end: the edges carry the start and the cut.
            const size_t from = kFirstFrame + (size_t)c.measureFrom + 16;
            // 16 frames go at each end: for a range of 0 to 24000 this measures 23968 frames from
            // capture frame 784 on.
            const size_t frames = (size_t)(c.measureTo - c.measureFrom - 32);
            const std::vector<int16_t> &s = captureSamples();
            // Samples are interleaved in pairs, hence the factor of two. This must hold before the
            // pointer below is formed, or the WAV would be written from beyond the capture.
            ASSERT_LE((from + frames) * 2, s.size()) << c.name;
            const std::string file = set->file(std::string(c.name) + ".capture.wav");
            ASSERT_TRUE(writeWav(file, s.data() + from * 2, frames, 2, 48000));
            captures.push_back(file);
            measured.push_back(&c);
        }
    }
    // All captures are measured in one call after the loop, with one result per file and in it one
    // tone per channel.
    const std::vector<std::vector<ToneMeasure>> tones = measureWavs(captures);
    for (size_t i = 0; i < measured.size(); i++)
    {
        const Case &c = *measured[i];
        ASSERT_EQ(2u, tones[i].size()) << c.name;
        EXPECT_NEAR(c.left, tones[i][0].frequency, c.left * c.tolerance) << c.name;
        EXPECT_NEAR(c.right, tones[i][1].frequency, c.right * c.tolerance) << c.name;
    }
}

TEST_F(SoundFilesTest, LoopTagsAreFoundInTheStream)
{
    // LOOP_START=1000, LOOP_END=2000 at 48000 Hz: from frame 2000 on the stream repeats frames 1000..1999.
    for (const char *name : {"loop16s.flac", "loop16s.ogg"})
    {
        CaptureMixer m(48000, 8, 2);
        const Bytes image = readFileBytes(path(name));
        const int32_t h =
            Fx_PlaySample(image.data(), (uint32_t)image.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
        ASSERT_GT(h, 0) << name;
        // The fifth repeat ends at capture frame 768 + 7000 = 7768, so 8000 frames past the start
        // cover it.
        captureRead((int32_t)kFirstFrame + 8000);
        for (int32_t ch = 0; ch < 2; ch++)
        {
            const std::vector<int16_t> loop = capturedChannel(ch, kFirstFrame + 1000, 1000);
            for (size_t pass = 1; pass <= 5; pass++)
            {
                // Pass 1 starts at frame 2000 of the sound, the first one after the loop end, and
                // pass 5 at frame 6000.
                const std::vector<int16_t> again = capturedChannel(ch, kFirstFrame + 1000 + 1000 * pass, 1000);
                // capturedChannel returns fewer frames when the capture runs out, so the lengths
                // must agree before the samples are compared by index.
                ASSERT_EQ(loop.size(), again.size());
                double worst = 0;
                for (size_t i = 0; i < loop.size(); i++)
                    worst = std::max(worst, fabs((double)loop[i] - again[i]));
                // FLAC repeats its samples exactly; Vorbis decodes again after its seek, to within a little.
                EXPECT_LE(worst, std::string(name).find("flac") != std::string::npos ? 0.0 : 64.0)
                    << name << " channel " << ch << " pass " << pass;
            }
        }
    }
}

TEST_F(SoundFilesTest, SignatureOnlyModules)
{
    CaptureMixer m(48000, 8, 2);
    for (const char *name : {"sig.it", "sig.s3m", "sig.xm", "sig.mtm"})
    {
        const Bytes image = readFileBytes(path(name));
        // Recognising a module and loading it are separate steps: all four are sniffed as modules
        // here, though three of them are refused below.
        EXPECT_EQ(VoiceFormatModule, Fx_SniffFormat(image.data(), (uint32_t)image.size())) << name;
    }
    // libxmp loads the bare IT header (and the voice ends at once) but none of the others.
    const Bytes it = readFileBytes(path("sig.it"));
    const int32_t h = Fx_PlaySample(it.data(), (uint32_t)it.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
    EXPECT_GT(h, 0);
    // The handle only shows that the voice was started; output has to be pulled before its end can
    // be checked.
    captureRead(2048);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    for (const char *name : {"sig.s3m", "sig.xm", "sig.mtm"})
    {
        const Bytes image = readFileBytes(path(name));
        EXPECT_EQ(
            -2, Fx_PlaySample(image.data(), (uint32_t)image.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0))
            << name;
    }
}
