// The effect layer: format recognition, start-up with its music cvars, error texts and the failure rules of
// the play routines, and sounds placed by angle and distance.
#include "soundtest.h"

#include "fx_priv.h"
#include "mixer_priv.h"
#include "osd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace datawriter;

namespace
{

// The effect layer on the capture row for one test.
struct FxTest : ::testing::Test
{
    // Only prepares the capture device; each test calls Fx_Startup itself. The device has to be in
    // place first, so that the start-up reaches it and its counters see the initialisation.
    void SetUp() override
    {
        soundTestCache();
        captureInstall();
        soundTestRecord();
    }
    void TearDown() override
    {
        // The layer is closed while the capture device is still installed, so the shutdown goes to
        // that device. Closing is harmless for a test that already closed, since a second Fx_Close
        // answers 0. Clearing the callback keeps one set by a test from reaching the next.
        Fx_Close();
        MV_SetFinishedCallback(nullptr);
        captureRemove();
    }
};

// Builds a zero-filled image with each text copied to its offset. The copy is not bounds-checked,
// so offset plus text length must not exceed the length: "M.K." at 1080 needs 1084 bytes, and the
// 1083-byte case therefore passes only three characters.
Bytes sniffImage(size_t length, std::initializer_list<std::pair<size_t, std::string>> texts)
{
    Bytes b(length, 0);
    for (const auto &[at, text] : texts)
        memcpy(b.data() + at, text.data(), text.size());
    return b;
}

Bytes testWav(void)
{
    return wavFileBytes(toneSound(1000.0, 48000, 4800, 0.5, 16, 1));
}

} // namespace

// Asks two questions of each image, because the answers can differ. A RIFF file with "M.K." at
// 1080 and a bare 4-byte "IMPM" both count as tracker modules, while the format sniffer answers 0
// for them.
TEST(FxSniff, FormatsBySignature)
{
    // The signature sits at 44 to 47, so 48 bytes is the shortest image that can hold it. It
    // counts only together with the value 16 at byte 29, which the copy with 17 shows.
    Bytes s3m = sniffImage(48, {{44, "SCRM"}});
    s3m[29] = 16;
    Bytes s3mOther = s3m;
    s3mOther[29] = 17;
    Bytes mtm = sniffImage(16, {{0, "MTM"}});
    // The three letters alone are not enough: byte 3 must be 16, and the copy with 17 is refused.
    mtm[3] = 16;
    Bytes mtmOther = mtm;
    mtmOther[3] = 17;
    struct Case
    {
        const char *label;
        Bytes image;
        int32_t format, module;
    } cases[] = {
        {"11 bytes of a WAV header", sniffImage(11, {{0, "RIFF"}, {8, "WAV"}}), 0, 0},
        {"RIFF AVI", sniffImage(12, {{0, "RIFF"}, {8, "AVI "}}), 0, 0},
        {"RIFF WAVE", sniffImage(12, {{0, "RIFF"}, {8, "WAVE"}}), VoiceFormatWAV, 0},
        {"RIFF CDXA", sniffImage(12, {{0, "RIFF"}, {8, "CDXA"}}), VoiceFormatXA, 0},
        {"RIFF holding a module signature", sniffImage(1084, {{0, "RIFF"}, {8, "AVI "}, {1080, "M.K."}}), 0, 1},
        {"Crea", sniffImage(12, {{0, "Crea"}}), VoiceFormatVOC, 0},
        {"OggS", sniffImage(12, {{0, "OggS"}}), VoiceFormatVorbis, 0},
        {"fLaC", sniffImage(12, {{0, "fLaC"}}), VoiceFormatFLAC, 0},
        {"M.K. at 1080", sniffImage(1084, {{1080, "M.K."}}), VoiceFormatModule, 1},
        {"M.K. in 1083 bytes", sniffImage(1083, {{1080, "M.K"}}), 0, 0},
        {"32CH", sniffImage(1084, {{1080, "32CH"}}), VoiceFormatModule, 1},
        {"33CH", sniffImage(1084, {{1080, "33CH"}}), 0, 0},
        {"00CH", sniffImage(1084, {{1080, "00CH"}}), 0, 0},
        {"01CH", sniffImage(1084, {{1080, "01CH"}}), VoiceFormatModule, 1},
        {"8CHN", sniffImage(1084, {{1080, "8CHN"}}), VoiceFormatModule, 1},
        {"S3M", s3m, VoiceFormatModule, 1},
        {"S3M without 16 at byte 29", s3mOther, 0, 0},
        {"S3M signature in 47 bytes", Bytes(s3m.begin(), s3m.end() - 1), 0, 0},
        {"IT", sniffImage(12, {{0, "IMPM"}}), VoiceFormatModule, 1},
        {"IT of exactly 4 bytes", sniffImage(4, {{0, "IMPM"}}), 0, 1},
        {"XM", sniffImage(20, {{0, "Extended Module: "}}), VoiceFormatModule, 1},
        {"XM signature cut", sniffImage(16, {{0, "Extended Module:"}}), 0, 0},
        {"MTM", mtm, VoiceFormatModule, 1},
        {"MTM without 16", mtmOther, 0, 0},
        {"nothing", Bytes(2000, 0), 0, 0},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.format, Fx_SniffFormat(c.image.data(), (uint32_t)c.image.size())) << c.label;
        EXPECT_EQ(c.module, Fx_IsTrackerModule(c.image.data(), (uint32_t)c.image.size())) << c.label;
    }
    // A null image is refused even though the length claims 100 bytes.
    EXPECT_EQ(0, Fx_SniffFormat(nullptr, 100));

    // The play routines by format: none for unrecognised data and raw samples.
    EXPECT_EQ(nullptr, Fx_PlayRoutine(0));
    EXPECT_EQ(nullptr, Fx_PlayRoutine(VoiceFormatRaw));
    EXPECT_EQ(nullptr, Fx_PlayRoutine(8));
    EXPECT_EQ(&MV_StartVOC, Fx_PlayRoutine(VoiceFormatVOC));
    EXPECT_EQ(&MV_PlayXMP, Fx_PlayRoutine(VoiceFormatModule));
    EXPECT_EQ(&MV_StartXA3D, Fx_Play3DRoutine(VoiceFormatXA));
    EXPECT_EQ(&MV_StartFLAC3D, Fx_Play3DRoutine(VoiceFormatFLAC));
}

TEST(FxStreams, InMemoryReadsAndSeeks)
{
    const uint8_t image[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Read
    {
        // Each row gives the starting position, the item size and count asked for, the number of
        // items answered and the position afterwards. From 8, two items of 4 bytes find only 2
        // bytes left: the cut item counts, giving 1, and the position stops at 10.
        uint64_t from;
        size_t size, count, result;
        uint64_t after;
    } reads[] = {
        {0, 4, 2, 2, 8},  // whole items
        {8, 4, 2, 1, 10}, // a cut last item counts when the end is reached
        {10, 4, 2, 0, 10}, {0, 4, 0, 0, 0}, {0, 3, 3, 3, 9}, {0, 5, 2, 2, 10}, {3, 1, 100, 7, 10},
    };
    for (const Read &r : reads)
    {
        MemoryStream s = {image, sizeof(image), r.from};
        uint8_t out[64] = {};
        // Any nonzero value would do; it makes the clearing visible in the check below.
        errno = 5;
        EXPECT_EQ(r.result, memoryStreamRead(&s, out, r.size, r.count))
            << "from " << r.from << " " << r.size << "x" << r.count;
        EXPECT_EQ(r.after, s.position);
        EXPECT_EQ(0, errno) << "the error indicator is cleared";
        // The buffer starts zeroed, so a read beginning at the end, position 10, must leave out[0]
        // at 0.
        EXPECT_EQ(r.from < 10 ? image[r.from] : 0, out[0]);
    }
    struct Seek
    {
        // The whence values 0, 1 and 2 count from the start, the current position and the end.
        // Results stay within 0 to 10, but a seek from the end that passes the start lands on the
        // end: -11 gives 10, not 0. In the last row the low 32 bits of the offset are 0xFFFFFFFD,
        // which is -3, so it gives 7.
        uint64_t from;
        int64_t offset;
        int whence;
        uint64_t to;
    } seeks[] = {
        {0, 4, 0, 4},  {0, 20, 0, 10}, {5, -3, 0, 0},   {4, 3, 1, 7},  {7, -20, 1, 0},           {7, 100, 1, 10},
        {0, -3, 2, 7}, {0, -10, 2, 0}, {0, -11, 2, 10}, {0, 5, 2, 10}, {0, 0x1FFFFFFFDll, 2, 7}, // the offset from the
                                                                                                 // end is taken as 32
                                                                                                 // bits
    };
    for (const Seek &k : seeks)
    {
        MemoryStream s = {image, sizeof(image), k.from};
        EXPECT_EQ(k.to, memoryStreamSeek(&s, k.offset, k.whence)) << k.from << " " << k.offset << " " << k.whence;
        EXPECT_EQ(k.to, s.position);
    }
}

TEST(FxLoopTags, KindsKeysAndValues)
{
    struct Case
    {
        std::vector<std::string> comments;
        // Says whether the caller already asked for looping. An end tag without a start takes
        // effect only then, with the loop starting at frame 0.
        bool callerLoops;
        uint32_t flag;
        uint64_t start, end;
    } cases[] = {
        {{"LOOP_START=1000", "LOOPLENGTH=500"}, false, 1, 1000, 1500},
        {{"LOOPSTART=1000", "LOOP_END=2000", "LOOP_LENGTH=500"}, false, 1, 1000, 2000},
        {{"LOOP_END=2000", "LOOP_LENGTH=500"}, true, 1, 0, 2000},
        {{"LOOP_END=2000", "LOOP_LENGTH=500"}, false, 0, 0, 0}, // an end only when looping
        {{"LOOP_START=0"}, false, 1, 0, 0},
        {{"LOOP_START=-5"}, false, 0, 0, 0},
        {{"LOOP_STARTED=100", "LOOPS=4"}, false, 0, 0, 0},
        {{"loop=7"}, false, 1, 7, 0},
        {{"LoopStart=3", "LOOP_START=9"}, false, 1, 3, 0},     // the first of a kind counts
        {{"LOOP_START=x", "LOOP_START=9"}, false, 0, 0, 0},    // even when it holds no number
        {{"LOOP_START=100", "LOOP_END=50"}, false, 1, 100, 0}, // an end before the start is ignored
        {{"LOOP_START=100", "LOOPLENGTH=0"}, false, 1, 100, 0},
        {{"LOOPEND=0"}, true, 1, 0, 0},
        {{"LOOP_START", "LOOP_START= 12"}, false, 1, 12, 0},
        {{"LOOP_START=5000000000", "LOOP_LENGTH=1"}, false, 1, 5000000000ull, 5000000001ull},
    };
    for (const Case &c : cases)
    {
        // The tags are collected first and applied once at the end, since a length has meaning
        // only with a start: 1000 and 500 give an end of 1500. When an explicit end is present as
        // well, it wins over the length, so the second row ends at 2000.
        LoopTags tags;
        for (const std::string &comment : c.comments)
            loopTagsAdd(&tags, comment.c_str(), comment.size());
        Voice v = {};
        // Here loopSize serves as the looping flag, 1 or 0, for the caller's wish going in and for
        // the result coming out.
        v.loopSize = c.callerLoops ? 1 : 0;
        loopTagsApply(&tags, &v);
        const std::string label = c.comments.empty() ? "" : c.comments[0];
        EXPECT_EQ(c.flag, v.loopSize) << label;
        EXPECT_EQ(c.start, voiceLoopStartFrame(&v)) << label;
        EXPECT_EQ(c.end, voiceLoopEndFrame(&v)) << label;
    }
}

TEST_F(FxTest, StartupUsesDriverOneAndRestarts)
{
    ASSERT_EQ(0, Fx_Startup(8, 2, 44100, nullptr));
    EXPECT_EQ(1, Fx_Installed());
    EXPECT_EQ(SoundDriverSDL, AudDrv_PcmIndex());
    EXPECT_EQ(1, captureCounters().inits);
    EXPECT_EQ(44100, MV_GetMixRate());
    EXPECT_EQ(8, MV_GetVoiceCount());

    // A second start-up closes the running mixer and starts it with the new settings.
    ASSERT_EQ(0, Fx_Startup(4, 1, 22050, nullptr));
    // Two initialisations against one shutdown show that the restart closed the first device by
    // itself; the test never called Fx_Close in between.
    EXPECT_EQ(2, captureCounters().inits);
    EXPECT_EQ(1, captureCounters().shutdowns);
    EXPECT_EQ(22050, MV_GetMixRate());
    EXPECT_EQ(1, MV_GetOutputChannels());
    EXPECT_EQ(0, Fx_Close());
    EXPECT_EQ(0, Fx_Installed());
    EXPECT_EQ(0, MV_Installed());
    EXPECT_EQ(0, Fx_Close()) << "closing twice";
}

TEST_F(FxTest, StartupFailureAndErrorTexts)
{
    EXPECT_STREQ("Fx ok.", Fx_DescribeError(FxOk));
    EXPECT_STREQ("Unknown Fx error code.", Fx_DescribeError(5));
    EXPECT_STREQ("Unknown Fx error code.", Fx_DescribeError(1));

    // Installs the capture device again, now set to refuse its first initialisation. This must
    // come before Fx_Startup, which is where the device is opened.
    captureInstall({.failInit = 1});
    EXPECT_EQ(-1, Fx_Startup(8, 2, 48000, nullptr));
    EXPECT_EQ(0, Fx_Installed());
    EXPECT_EQ(FxMixerError, Fx_GetError());
    // Error 2 is the mixer's text, which is the driver's.
    EXPECT_STREQ("Capture device: init refused.", Fx_DescribeError(FxMixerError));
    // After this failure the codes -1 and -2 lead to the same text as FxMixerError.
    EXPECT_STREQ("Capture device: init refused.", Fx_DescribeError(-1));
    EXPECT_STREQ("Capture device: init refused.", Fx_DescribeError(-2));
}

#if !THORNVEL_GL
// The cvars are global and outlive the test, which expects the defaults -1, 1 and 0 at its start.
// That is why it puts them back at its end.
TEST_F(FxTest, MusicCvarsAreRegisteredOnTheFirstStartupOnly)
{
    // Static because the handler below must be captureless to fit a plain function pointer; it is
    // cleared for repeated runs.
    static std::vector<std::string> changed;
    changed.clear();
    ASSERT_EQ(0, Fx_Startup(8, 2, 48000, nullptr));
    struct Cvar
    {
        const char *name;
        int32_t value;
        const char *help;
    } cvars[] = {
        {"mus_emidicard", -1, "force a specific EMIDI instrument set"},
        {"mus_al_stereo", 1, "enable/disable OPL3 stereo mode"},
        {"mus_al_additivemode", 0, "enable/disable alternate additive AdLib timbre mode"},
    };
    for (const Cvar &c : cvars)
    {
        const OsdSymbol *s = osdFindSymbol(c.name);
        ASSERT_NE(nullptr, s) << c.name;
        EXPECT_STREQ(c.help, s->help) << c.name;
    }
    EXPECT_EQ(-1, mus_emidicard);
    EXPECT_EQ(1, mus_al_stereo);
    EXPECT_EQ(0, mus_al_additivemode);

    // The music driver's handler sees mus_emidicard and mus_al_stereo; mus_al_additivemode has the plain one.
    Fx_MusicCvarHandler = [](const OsdArgs *args)
    {
        changed.push_back(args->name);
        // Passing the change on is what stores the value; without it the checks below would still
        // see the old settings.
        return osdCvarHandler(args);
    };
    osdExecuteLine("mus_emidicard 12");
    osdExecuteLine("mus_al_stereo 0");
    osdExecuteLine("mus_al_additivemode 1");
    EXPECT_EQ(10, mus_emidicard) << "clamped to the range";
    EXPECT_EQ(0, mus_al_stereo);
    EXPECT_EQ(1, mus_al_additivemode);
    // The additive mode did change to 1 but is absent from the list, which shows that it bypasses
    // this handler.
    EXPECT_EQ((std::vector<std::string>{"mus_emidicard", "mus_al_stereo"}), changed);

    // A later start-up registers nothing again: the values stay.
    Fx_Close();
    ASSERT_EQ(0, Fx_Startup(8, 2, 48000, nullptr));
    // 10 is the value set from the console before closing. Registering again with the default
    // would have brought back -1.
    EXPECT_EQ(10, mus_emidicard);
    // Takes the recording lambda out of the global before the values are restored, so it does not
    // stay active in later tests.
    Fx_MusicCvarHandler = MIDI_CvarChanged;
    osdExecuteLine("mus_emidicard -1");
    osdExecuteLine("mus_al_stereo 1");
    osdExecuteLine("mus_al_additivemode 0");
    EXPECT_EQ(-1, mus_emidicard);
}
#endif

// Covers the common rule of the play routines: a positive handle on success, -2 on any failure
// shown here, whether the data is unknown, the file is refused, no voice is free or the layer is
// closed.
TEST_F(FxTest, PlaySampleFailuresAnswerMinusTwo)
{
    ASSERT_EQ(0, Fx_Startup(4, 2, 48000, nullptr));
    const Bytes noise(64, 0x33);
    // Gives the mixer's error a known value, so the check after the failed call can tell that the
    // mixer was never reached.
    MV_SetErrorCode(MixerOk);
    EXPECT_EQ(-2,
              Fx_PlaySample(noise.data(), (uint32_t)noise.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0));
    EXPECT_EQ(FxMixerError, Fx_GetError());
    EXPECT_EQ(MixerOk, MV_GetErrorCode()) << "unrecognised data leaves the mixer's error alone";
    EXPECT_EQ(-2, Fx_PlaySample3D(noise.data(), 11, 0, 0, 0, 0, 1, VOICE_VOLUME_UNITY, 0));

    // A recognised file that its routine refuses.
    Bytes wav = testWav();
    // Byte 20 starts the format tag of a plain WAV header, where 1 is integer PCM and 3 is float.
    // The RIFF and WAVE signatures stay intact, so the file is still recognised and the refusal
    // comes from the WAV routine.
    wav[20] = 3; // float samples
    EXPECT_EQ(-2, Fx_PlaySample(wav.data(), (uint32_t)wav.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0));
    EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
    EXPECT_STREQ("Invalid file passed in to Tessivox.", Fx_DescribeError(FxMixerError));
    EXPECT_EQ(0, MV_CountPlayingVoices());

    const Bytes good = testWav();
    const int32_t h =
        Fx_PlaySample(good.data(), (uint32_t)good.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 42);
    EXPECT_GT(h, 0);
    EXPECT_EQ(1, MV_IsVoiceActive(h));

    // Raw samples and callback-fed voices through the same rule.
    const Bytes raw(1000, 200);
    EXPECT_GT(Fx_PlayRawOnce(raw.data(), (uint32_t)raw.size(), 11025, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 1), 0);
    EXPECT_GT(Fx_PlayRawLooped(raw.data(), (uint32_t)raw.size(), raw.data() + 100, raw.data() + 199, 11025, 0, 255, 255,
                               255, 1, VOICE_VOLUME_UNITY, 2),
              0);
    // A callback that delivers zero bytes does not make the start fail: the voice still gets a
    // handle and takes up a voice.
    EXPECT_GT(Fx_PlayFromCallback([](const uint8_t **, uint32_t *n) { *n = 0; }, 11025, 0, 255, 255, 255, 1,
                                  VOICE_VOLUME_UNITY, 3),
              0);
    // The WAV, the two raw sounds and the callback voice fill all four voices from Fx_Startup.
    // They play at priority 1, so a request at priority 0 cannot displace one.
    EXPECT_EQ(-2, Fx_PlayRawOnce(raw.data(), (uint32_t)raw.size(), 11025, 0, 255, 255, 255, 0, VOICE_VOLUME_UNITY, 4))
        << "no voice free at priority 0 (four playing at 1)";
    EXPECT_EQ(MixerNoVoices, MV_GetErrorCode());
    Fx_Close();
    EXPECT_EQ(-2, Fx_PlayRawOnce(raw.data(), (uint32_t)raw.size(), 11025, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 4));
}

TEST_F(FxTest, RawVoicesPlayOnceOrLoop)
{
    ASSERT_EQ(0, Fx_Startup(4, 2, 48000, nullptr));
    Bytes raw(4800, 128);
    // Samples are unsigned bytes around 128, so the wave switches between 68 and 188. Each level
    // lasts 24 samples, giving a period of 48.
    for (size_t i = 0; i < raw.size(); i++)
        raw[i] = (uint8_t)(128 + ((i / 24) & 1 ? 60 : -60)); // 1 kHz square at 48000 Hz
    const int32_t once =
        Fx_PlayRawOnce(raw.data(), (uint32_t)raw.size(), 48000, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 1);
    ASSERT_GT(once, 0);
    captureUntilEnded(once, 48000);
    // The sound and the mixer both run at 48000 Hz, so each sample should give one output frame;
    // one frame of tolerance is left at the edges.
    EXPECT_NEAR(4800, soundingSpan().frames(), 1);

    captureClearSamples();
    // The loop covers samples 0 to 479, ten whole periods of the square wave. The end pointer
    // names the last sample inside the loop, not the one after it, hence the loopSize of 480
    // checked below.
    const int32_t looped = Fx_PlayRawLooped(raw.data(), (uint32_t)raw.size(), raw.data(), raw.data() + 479, 48000, 0,
                                            255, 255, 255, 1, VOICE_VOLUME_UNITY, 2);
    ASSERT_GT(looped, 0);
    // Asks for ten times the 4800 samples of the sound, so a voice that did not loop would have
    // ended by then.
    captureRead(48000);
    EXPECT_EQ(1, MV_IsVoiceActive(looped)) << "the loop keeps the voice";
    EXPECT_EQ(480u, MV_GetVoice(looped)->loopSize);
}

TEST_F(FxTest, PlacementByAngleAndDistance)
{
    const Bytes wav = testWav();
    const Bytes xa = xaFileBytes(toneSound(630.0, 37800, 4032, 0.5, 16, 1));
    // Before start-up: -1; the decoded formats also set the mixer's error 1.
    struct NotInstalled
    {
        SoundPlay3DRoutine play;
        int32_t error;
    } before[] = {
        {MV_StartVOC3D, MixerOk},
        {MV_StartWAV3D, MixerOk},
        {MV_StartXA3D, MixerNotInstalled},
        {MV_StartVorbis3D, MixerNotInstalled},
        {MV_StartFLAC3D, MixerNotInstalled},
        {MV_StartXMP3D, MixerNotInstalled},
    };
    for (const NotInstalled &n : before)
    {
        // Reset on each pass, so that an error left by one routine cannot be taken for the result
        // of the next.
        MV_SetErrorCode(MixerOk);
        EXPECT_EQ(-1, n.play(wav.data(), (uint32_t)wav.size(), 0, 0, 0, 0, 1, VOICE_VOLUME_UNITY, 0));
        EXPECT_EQ(n.error, MV_GetErrorCode());
    }

    ASSERT_EQ(0, Fx_Startup(8, 2, 48000, nullptr));
    struct Case
    {
        int32_t angle, distance;
    } cases[] = {{0, 0}, {32, 100}, {0, -10}, {96, 300}, {200, 40}};
    for (const Case &c : cases)
    {
        int32_t volume, left, right;
        // MV_Pan3D supplies the expected levels, so the loop checks that the play routines apply
        // its result to the voice. The values themselves are checked only at the end of the test.
        MV_Pan3D(c.angle, c.distance, &volume, &left, &right);
        for (int32_t format : {VoiceFormatWAV, VoiceFormatXA})
        {
            const Bytes &image = format == VoiceFormatWAV ? wav : xa;
            const int32_t h = Fx_PlaySample3D(image.data(), (uint32_t)image.size(), -1, 0, c.angle, c.distance, 1,
                                              VOICE_VOLUME_UNITY, 0);
            ASSERT_GT(h, 0);
            // The voice is examined straight after the start, before any output is read, while its
            // levels are still those set by the placement.
            const Voice *v = MV_GetVoice(h);
            ASSERT_NE(nullptr, v);
#if THORNVEL_GL
            EXPECT_EQ(mixerVolumeTable(left), v->leftTable) << c.angle << " " << c.distance;
            EXPECT_EQ(mixerVolumeTable(right), v->rightTable) << c.angle << " " << c.distance;
#else
            // Here a voice holds its target level in 16-bit range: multiplying by 257 maps 0 to 0
            // and 255 to exactly 65535. The other build keeps a volume table for each side
            // instead.
            EXPECT_EQ(left * 257, v->leftTarget) << c.angle << " " << c.distance;
            EXPECT_EQ(right * 257, v->rightTarget) << c.angle << " " << c.distance;
#endif
            // Five placements with two formats make ten sounds, more than the eight voices
            // started, so each one is stopped before the next.
            MV_StopVoiceByHandle(h);
        }
    }
    // Behind the listener: angle + 64 and the distance negated.
    int32_t volume, left, right, volume2, left2, right2;
    MV_Pan3D(0, -10, &volume, &left, &right);
    MV_Pan3D(64, 10, &volume2, &left2, &right2);
    EXPECT_EQ(volume2, volume);
    // 245 is 255 less the distance of 10, so the negative sign only turns the direction and does
    // not make the sound louder.
    EXPECT_EQ(245, volume);
    EXPECT_EQ(left2, left);
    EXPECT_EQ(right2, right);
}
