// Ogg Vorbis, FLAC and module voices: what they play against what their libraries decode, the loop tags found
// in the played stream, formats, seek and position units, refused files and the messages.
#include "soundtest.h"

#include "cache.h"
#include "mixer_priv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

using namespace datawriter;

namespace
{

// The frame of the capture at which a voice started before the first read sounds first.
constexpr size_t kFirstFrame = 768;

struct CodecTest : ::testing::Test
{
    TempDir dir;
    CaptureMixer m{48000, 8, 2};
    void SetUp() override
    {
        if (!haveEncoders())
            GTEST_SKIP() << "needs flac and oggenc (tools/install-deps)";
        ASSERT_EQ(0, m.result);
        soundTestCache();
        soundTestRecord();
    }
};

// Mono 16-bit samples that tell every frame apart.
PcmSound markedSound(uint32_t frames, uint32_t rate)
{
    PcmSound s;
    s.rate = rate;
    for (uint32_t i = 0; i < frames; i++)
        s.samples.push_back((int16_t)((int32_t)((i * 7) % 60000) - 30000));
    return s;
}

// The frames a looping stream plays: all up to the loop end, then the loop over and over.
std::vector<int16_t> loopedStream(const std::vector<int16_t> &source, uint64_t start, uint64_t end, size_t frames)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; i++)
        out.push_back(i < end ? source[i] : source[start + (i - end) % (end - start)]);
    return out;
}

// Fails at the first frame that differs by more than the mixer's rounding.
void expectSamples(const std::vector<int16_t> &expected, const std::vector<int16_t> &got, const std::string &label)
{
    ASSERT_EQ(expected.size(), got.size()) << label;
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_NEAR(expected[i], got[i], 2) << label << ": frame " << i;
}

std::vector<int16_t> channelOf(const std::vector<int16_t> &interleaved, int channels, int channel)
{
    std::vector<int16_t> out;
    for (size_t i = (size_t)channel; i < interleaved.size(); i += (size_t)channels)
        out.push_back(interleaved[i]);
    return out;
}

int32_t play(SoundPlayRoutine routine, const Bytes &image, bool loop, int32_t cents = 0)
{
    return routine(image.data(), (uint32_t)image.size(), loop ? 0 : -1, -1, cents, 255, 255, 255, 1, VOICE_VOLUME_UNITY,
                   5);
}

// libvorbisfile's own decode of a whole image, interleaved 16-bit, from a file in the directory.
std::vector<int16_t> vorbisReference(const std::string &directory, const Bytes &image, int *channels)
{
    std::vector<int16_t> out;
    const std::string path = directory + "/reference.ogg";
    OggVorbis_File vf;
    if (!writeFile(path, image) || ov_fopen(path.c_str(), &vf) < 0)
        return out;
    *channels = ov_info(&vf, 0)->channels;
    char buffer[4096];
    int stream;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &stream)) > 0)
        out.insert(out.end(), (int16_t *)buffer, (int16_t *)(buffer + n));
    ov_clear(&vf);
    return out;
}

// libxmp's own frames of a module at 48000 Hz with spline interpolation, up to its end.
std::vector<int16_t> moduleReference(const Bytes &image)
{
    std::vector<int16_t> out;
    xmp_context x = xmp_create_context();
    if (xmp_load_module_from_memory(x, image.data(), (long)image.size()) == 0)
    {
        xmp_start_player(x, 48000, 0);
        xmp_set_player(x, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
        xmp_frame_info fi;
        while (xmp_play_frame(x) == 0)
        {
            xmp_get_frame_info(x, &fi);
            if (fi.loop_count > 0)
                break;
            const int16_t *b = (const int16_t *)fi.buffer;
            out.insert(out.end(), b, b + fi.buffer_size / 2);
        }
        xmp_end_player(x);
        xmp_release_module(x);
    }
    xmp_free_context(x);
    return out;
}

} // namespace

// ---- FLAC ----------------------------------------------------------------------------------------------------

TEST_F(CodecTest, FlacPlaysItsSamplesExactly)
{
    struct Case
    {
        const char *label;
        PcmSound sound;
    } cases[] = {
        {"16-bit stereo", toneSound(750.0, 48000, 12000, 0.5, 16, 2)},
        {"8-bit mono, stored signed", toneSound(441.0, 48000, 6000, 0.8, 8, 1)},
    };
    for (const Case &c : cases)
    {
        CaptureMixer mixer(48000, 8, 2);
        const Bytes flac = encodeFlac(dir.path, wavFileBytes(c.sound));
        ASSERT_FALSE(flac.empty());
        const int32_t h = play(MV_PlayFLAC, flac, false);
        ASSERT_GT(h, 0) << c.label;
        EXPECT_EQ(c.sound.bits, MV_GetVoice(h)->bits) << c.label;
        captureUntilEnded(h, 100000);
        EXPECT_EQ(0, MV_IsVoiceActive(h)) << c.label;
        for (int ch = 0; ch < 2; ch++)
        {
            std::vector<int16_t> expect = channelOf(c.sound.samples, c.sound.channels, c.sound.channels == 2 ? ch : 0);
            if (c.sound.bits == 8)
                for (int16_t &v : expect)
                    v = (int16_t)(v * 256);
            expect.resize(expect.size() + 512, 0); // then silence
            expectSamples(expect, capturedChannel(ch, kFirstFrame, expect.size()), c.label);
        }
    }
}

TEST_F(CodecTest, FlacWidthsAndLongFrames)
{
    // 24-bit samples play as their upper 16 bits.
    const PcmSound tone = toneSound(500.0, 48000, 5000, 0.5, 16, 1);
    Bytes raw24;
    for (int16_t v : tone.samples)
    {
        const int32_t s = v * 256 + 0x5A;
        raw24.insert(raw24.end(), {(uint8_t)s, (uint8_t)(s >> 8), (uint8_t)(s >> 16)});
    }
    const Bytes flac24 = encodeFlacRaw(dir.path, raw24, 1, 24, 48000);
    ASSERT_FALSE(flac24.empty());
    int32_t h = play(MV_PlayFLAC, flac24, false);
    ASSERT_GT(h, 0);
    EXPECT_EQ(16, MV_GetVoice(h)->bits);
    captureUntilEnded(h, 100000);
    expectSamples(tone.samples, capturedChannel(0, kFirstFrame, tone.samples.size()), "24-bit");

    // Frames of 65535 samples are handed to the mixer in pieces of at most 32768.
    CaptureMixer mixer(48000, 8, 2);
    soundTestRecord();
    const PcmSound marked = markedSound(140000, 48000);
    const Bytes flac = encodeFlac(dir.path, wavFileBytes(marked), {"--lax", "--blocksize=65535"});
    ASSERT_FALSE(flac.empty());
    h = play(MV_PlayFLAC, flac, false);
    ASSERT_GT(h, 0);
    uint32_t longest = 0;
    while (MV_IsVoiceActive(h) && captureSamples().size() < 400000)
    {
        captureRead(256);
        if (const Voice *v = MV_GetVoice(h))
            longest = std::max(longest, v->blockLength >> 16);
    }
    captureRead(768);
    EXPECT_EQ(32768u, longest);
    expectSamples(marked.samples, capturedChannel(0, kFirstFrame, marked.samples.size()), "long frames");
}

TEST_F(CodecTest, FlacLoopsWhereItsTagsSay)
{
    const PcmSound marked = markedSound(6000, 48000);
    const Bytes wav = wavFileBytes(marked);
    struct Case
    {
        std::vector<std::string> tags;
        bool callerLoops;
        uint64_t start, end; // end 0: does not loop
    } cases[] = {
        {{"LOOP_START=1000", "LOOP_END=2000"}, false, 1000, 2000},
        {{"LOOPSTART=1000", "LOOPLENGTH=500"}, false, 1000, 1500},
        {{"LOOP_END=2000", "LOOP_LENGTH=500"}, true, 0, 2000},
        {{"LOOP_START=0"}, false, 0, 6000},
        {{"LOOP_START=-5"}, false, 0, 0},
        {{"LOOP_STARTED=100", "loop=4500"}, false, 4500, 6000},
        {{"LOOP_START=5000", "LOOP_END=3000"}, false, 5000, 6000},
        {{}, true, 0, 6000},
        {{}, false, 0, 0},
    };
    for (const Case &c : cases)
    {
        CaptureMixer mixer(48000, 8, 2);
        soundTestRecord();
        std::vector<std::string> options;
        std::string label;
        for (const std::string &t : c.tags)
        {
            options.insert(options.end(), {"-T", t});
            label += t + " ";
        }
        label += c.callerLoops ? "(looped)" : "(once)";
        const Bytes flac = encodeFlac(dir.path, wav, options);
        ASSERT_FALSE(flac.empty());
        const int32_t h = play(MV_PlayFLAC, flac, c.callerLoops);
        ASSERT_GT(h, 0) << label;
        const size_t frames = 14000;
        captureRead((int32_t)(kFirstFrame + frames));
        std::vector<int16_t> expect = c.end ? loopedStream(marked.samples, c.start, c.end, frames) : marked.samples;
        if (!c.end)
            expect.resize(frames, 0);
        expectSamples(expect, capturedChannel(0, kFirstFrame, frames), label);
        EXPECT_EQ(c.end != 0, MV_IsVoiceActive(h) == 1) << label << soundTestPrinted();
    }
}

TEST_F(CodecTest, FlacSeekTellAndRefusals)
{
    const PcmSound marked = markedSound(30000, 48000);
    const Bytes flac = encodeFlac(dir.path, wavFileBytes(marked));
    int32_t h = play(MV_PlayFLAC, flac, false);
    captureRead(2048);
    // The position is the decoder's byte offset in the image.
    uint32_t position = 0;
    EXPECT_EQ(0, MV_TellVoice(h, &position));
    EXPECT_GT(position, 0u);
    EXPECT_LT(position, (uint32_t)flac.size());
    const uint32_t before = position;
    EXPECT_EQ(0, MV_SeekVoice(h, 20000));
    MV_TellVoice(h, &position);
    EXPECT_GT(position, before) << "a seek forward moves the byte position on";
    captureRead(4096);
    // The frames from 20000 on follow at a division boundary.
    const std::vector<int16_t> after = capturedChannel(0, 2048 + 512, 1024);
    std::vector<int16_t> from20000(marked.samples.begin() + 20000, marked.samples.begin() + 20000 + 100);
    bool found = false;
    for (size_t at = 0; at + 100 <= after.size() && !found; at += 256)
    {
        found = true;
        for (size_t i = 0; i < 100 && found; i++)
            found = abs(after[at + i] - from20000[i]) <= 2;
    }
    EXPECT_TRUE(found) << "the sound goes on from sample 20000";
    MV_StopVoiceByHandle(h);

    // Three channels: refused after the voice was taken; the voice is free again.
    Bytes raw3(3 * 2 * 1000, 0);
    const Bytes flac3 = encodeFlacRaw(dir.path, raw3, 3, 16, 48000);
    ASSERT_FALSE(flac3.empty());
    MV_SetErrorCode(MixerOk);
    EXPECT_EQ(-1, play(MV_PlayFLAC, flac3, false));
    EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
    EXPECT_EQ(8, freeVoiceCount());

    // A start tag beyond the stream switches looping on; at the end the seek fails and the voice ends.
    const Bytes far = encodeFlac(dir.path, wavFileBytes(markedSound(3000, 48000)), {"-T", "LOOP_START=5000000000"});
    soundTestRecord();
    h = play(MV_PlayFLAC, far, false);
    ASSERT_GT(h, 0);
    captureUntilEnded(h, 100000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    EXPECT_NE(std::string::npos, soundTestPrinted().find(
                                     "MV_GetNextFLACBlock FLAC__stream_decoder_seek_absolute: LOOP_START 5000000000\n"))
        << soundTestPrinted();

    // A stream cut in half plays what it holds and ends.
    Bytes half(flac.begin(), flac.begin() + (long)flac.size() / 2);
    h = play(MV_PlayFLAC, half, false);
    ASSERT_GT(h, 0);
    captureUntilEnded(h, 200000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
}

// ---- Vorbis --------------------------------------------------------------------------------------------------

TEST_F(CodecTest, VorbisPlaysWhatLibvorbisfileDecodes)
{
    const Bytes ogg = encodeVorbis(dir.path, wavFileBytes(toneSound(750.0, 48000, 12000, 0.5, 16, 2)));
    ASSERT_FALSE(ogg.empty());
    int channels = 0;
    const std::vector<int16_t> reference = vorbisReference(dir.path, ogg, &channels);
    ASSERT_EQ(2, channels);
    const int32_t h = play(MV_PlayVorbis, ogg, false);
    ASSERT_GT(h, 0);
#if !THORNVEL_GL
    EXPECT_EQ(255, MV_GetVoice(h)->stateLock) << "the state is held while the voice plays";
#endif
    captureUntilEnded(h, 100000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    for (int ch = 0; ch < 2; ch++)
    {
        std::vector<int16_t> expect = channelOf(reference, 2, ch);
        expect.resize(expect.size() + 512, 0);
        expectSamples(expect, capturedChannel(ch, kFirstFrame, expect.size()), "channel " + std::to_string(ch));
    }
}

TEST_F(CodecTest, VorbisLoopsWhereItsTagsSay)
{
    const Bytes wav = wavFileBytes(markedSound(6000, 48000));
    struct Case
    {
        std::vector<std::string> tags;
        bool callerLoops;
        uint64_t start, end;
    } cases[] = {
        {{"LOOP_START=1000", "LOOP_END=2000"}, false, 1000, 2000},
        {{"LOOP_START=1000", "LOOPLENGTH=500"}, false, 1000, 1500},
        {{"LOOPEND=3000"}, true, 0, 3000},
        {{"LOOP_START=-5"}, false, 0, 0},
        {{"Loop_Start=100"}, false, 100, 6000},
    };
    for (const Case &c : cases)
    {
        CaptureMixer mixer(48000, 8, 2);
        std::vector<std::string> options;
        std::string label;
        for (const std::string &t : c.tags)
        {
            options.insert(options.end(), {"-c", t});
            label += t + " ";
        }
        const Bytes ogg = encodeVorbis(dir.path, wav, options);
        ASSERT_FALSE(ogg.empty());
        int channels = 0;
        const std::vector<int16_t> reference = vorbisReference(dir.path, ogg, &channels);
        ASSERT_EQ(6000u, reference.size());
        const int32_t h = play(MV_PlayVorbis, ogg, c.callerLoops);
        ASSERT_GT(h, 0) << label;
        const size_t frames = 14000;
        captureRead((int32_t)(kFirstFrame + frames));
        std::vector<int16_t> expect = c.end ? loopedStream(reference, c.start, c.end, frames) : reference;
        if (!c.end)
            expect.resize(frames, 0);
        // Decoding after a seek may differ from a decode from the start by a little.
        const std::vector<int16_t> got = capturedChannel(0, kFirstFrame, frames);
        ASSERT_EQ(expect.size(), got.size());
        for (size_t i = 0; i < frames; i++)
            ASSERT_NEAR(expect[i], got[i], 40) << label << ": frame " << i;
        EXPECT_EQ(c.end != 0, MV_IsVoiceActive(h) == 1) << label;
    }
}

TEST_F(CodecTest, VorbisFormatPerLogicalStream)
{
    // Two chained streams: mono at 22050 Hz, then stereo at 44100 Hz.
    Bytes chained = encodeVorbis(dir.path, wavFileBytes(toneSound(500.0, 22050, 11025, 0.5, 16, 1)));
    const Bytes second = encodeVorbis(dir.path, wavFileBytes(toneSound(500.0, 44100, 22050, 0.5, 16, 2)), {"-s", "9"});
    chained.insert(chained.end(), second.begin(), second.end());
    const int32_t h = play(MV_PlayVorbis, chained, false);
    ASSERT_GT(h, 0);
    Voice *v = MV_GetVoice(h);
    EXPECT_EQ(1, v->channels);
    EXPECT_EQ(22050u, v->samplingRate);
    captureRead(30000);
    v = MV_GetVoice(h);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(2, v->channels);
    EXPECT_EQ(44100u, v->samplingRate);
    uint32_t rate = 0;
    EXPECT_EQ(0, MV_GetVoiceRate(h, &rate));
    EXPECT_EQ(44100u, rate);
    captureUntilEnded(h, 200000);
    // Half a second of each at its own rate.
    EXPECT_NEAR(48000, soundingSpan(50).frames(), 256);
}

TEST_F(CodecTest, VorbisSeekTellAndRefusals)
{
    const Bytes ogg = encodeVorbis(dir.path, wavFileBytes(markedSound(30000, 48000)));
    int32_t h = play(MV_PlayVorbis, ogg, false);
    captureRead(2048);
    uint32_t position = 0;
    EXPECT_EQ(0, MV_TellVoice(h, &position));
    EXPECT_GT(position, 0u);
    EXPECT_LE(position, 30000u);
    EXPECT_EQ(0, MV_SeekVoice(h, 12345));
    MV_TellVoice(h, &position);
    EXPECT_EQ(12345u, position) << "positions are sample frames";
    MV_StopVoiceByHandle(h);

    // Three channels: refused, without a message, the voice free again.
    const Bytes ogg3 = encodeVorbisRaw(dir.path, Bytes(3 * 2 * 4000, 0), 3, 48000);
    ASSERT_FALSE(ogg3.empty());
    soundTestRecord();
    MV_SetErrorCode(MixerOk);
    EXPECT_EQ(-1, play(MV_PlayVorbis, ogg3, false));
    EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
    EXPECT_EQ("", soundTestPrinted());
    EXPECT_EQ(8, freeVoiceCount());

    // Not a Vorbis stream at all.
    Bytes junk(200, 0x41);
    memcpy(junk.data(), "OggS", 4);
    EXPECT_EQ(-1, play(MV_PlayVorbis, junk, false));
    EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
    EXPECT_EQ(0u, soundTestPrinted().find("MV_PlayVorbis: err -")) << soundTestPrinted();
    EXPECT_EQ(8, freeVoiceCount());

    // A start beyond the stream: the seek at its end fails (a 64-bit value in the message) and the voice ends.
    const Bytes far = encodeVorbis(dir.path, wavFileBytes(markedSound(3000, 48000)), {"-c", "LOOP_START=5000000000"});
    soundTestRecord();
    h = play(MV_PlayVorbis, far, false);
    ASSERT_GT(h, 0);
    captureUntilEnded(h, 100000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    EXPECT_NE(std::string::npos,
              soundTestPrinted().find("MV_GetNextVorbisBlock ov_pcm_seek: LOOP_START 5000000000, err -"))
        << soundTestPrinted();

    // A start at the very end: the seek succeeds and reads nothing; the voice ends instead of seeking for ever.
    const Bytes atEnd = encodeVorbis(dir.path, wavFileBytes(markedSound(3000, 48000)), {"-c", "LOOP_START=3000"});
    h = play(MV_PlayVorbis, atEnd, false);
    captureUntilEnded(h, 100000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
}

#if !THORNVEL_GL
TEST_F(CodecTest, VorbisStateStaysWithItsVoiceRecordInTheCache)
{
    CaptureMixer one(48000, 1, 2);
    soundTestRecord();
    const Bytes ogg = encodeVorbis(dir.path, wavFileBytes(toneSound(500.0, 48000, 4800, 0.5, 16, 1)));
    int32_t h = play(MV_PlayVorbis, ogg, false);
    Voice *v = MV_GetVoice(h);
    ASSERT_NE(nullptr, v);
    const void *state = v->source;
    MV_StopVoiceByHandle(h);
    EXPECT_EQ(199, v->stateLock) << "an ended voice leaves its state to the cache";
    h = play(MV_PlayVorbis, ogg, false);
    EXPECT_EQ(state, MV_GetVoice(h)->source) << "the next Vorbis sound of the record reuses it";
    MV_StopVoiceByHandle(h);

    // The record plays a WAV; the cache reclaims the state meanwhile: the WAV's data stays where it is.
    const Bytes wav = wavFileBytes(toneSound(500.0, 48000, 48000, 0.5, 16, 1));
    h = play(MV_StartWAV, wav, true);
    v = MV_GetVoice(h);
    void *filler = nullptr;
    uint8_t fillerLock = 1;
    allocateBlock(&filler, engineCache.total, &fillerLock);
    fillerLock = 0;
    EXPECT_EQ(wav.data(), v->source);
    captureRead(4096);
    EXPECT_EQ(1, MV_IsVoiceActive(h));
    MV_StopVoiceByHandle(h);
    captureRead(1024);
    // A new state is made for the next Vorbis sound.
    captureClearSamples();
    h = play(MV_PlayVorbis, ogg, false);
    ASSERT_GT(h, 0);
    captureUntilEnded(h, 100000);
    EXPECT_NEAR(4800, soundingSpan(50).frames(), 256);

    // A refused stream leaves the state to the cache at once.
    const Bytes ogg3 = encodeVorbisRaw(dir.path, Bytes(3 * 2 * 4000, 0), 3, 48000);
    EXPECT_EQ(-1, play(MV_PlayVorbis, ogg3, false));
    EXPECT_EQ(1, mixer.voices[0].stateLock);
}
#endif

// ---- modules -------------------------------------------------------------------------------------------------

TEST_F(CodecTest, ModulePlaysFrameExactly)
{
    const Bytes mod = modFileBytes(sampleModSong());
    const std::vector<int16_t> reference = moduleReference(mod);
    ASSERT_EQ(48u * 960u * 2u, reference.size()) << "48 ticks of 960 frames at 125 BPM";
    const int32_t h = play(MV_PlayXMP, mod, false);
    ASSERT_GT(h, 0);
    EXPECT_EQ(65536u, MV_GetVoice(h)->rateScale);
    EXPECT_EQ(48000u, MV_GetVoice(h)->samplingRate);
    captureUntilEnded(h, 200000);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    for (int ch = 0; ch < 2; ch++)
    {
        std::vector<int16_t> expect = channelOf(reference, 2, ch);
        expect.resize(expect.size() + 512, 0);
        expectSamples(expect, capturedChannel(ch, kFirstFrame, expect.size()), "channel " + std::to_string(ch));
    }

    // Looping: the module starts again right after its last frame.
    CaptureMixer mixer(48000, 8, 2);
    const int32_t looped = play(MV_PlayXMP, mod, true);
    captureRead((int32_t)(kFirstFrame + 46080 + 2000));
    EXPECT_EQ(1, MV_IsVoiceActive(looped));
    std::vector<int16_t> twice = channelOf(reference, 2, 0);
    twice.insert(twice.end(), twice.begin(), twice.begin() + 2000);
    expectSamples(twice, capturedChannel(0, kFirstFrame, twice.size()), "looped");

    // Positions are milliseconds of the last rendered frame; a pitch offset scales the rate.
    uint32_t position = 0;
    EXPECT_EQ(0, MV_TellVoice(looped, &position));
    EXPECT_NEAR(2000.0 / 48.0 + 20.0, position, 40);
    EXPECT_EQ(0, MV_SeekVoice(looped, 0));
    MV_StopVoiceByHandle(looped);
    const int32_t sharp = play(MV_PlayXMP, mod, false, 100);
    EXPECT_EQ(MV_CentsToScale(100), MV_GetVoice(sharp)->rateScale);
}

TEST_F(CodecTest, ModuleRefusals)
{
    // Signatures alone: libxmp refuses S3M, XM and MTM images; an IT image loads and ends at once.
    for (const char *kind : {"S3M", "XM", "MTM"})
    {
        soundTestRecord();
        MV_SetErrorCode(MixerOk);
        EXPECT_EQ(-1, play(MV_PlayXMP, moduleSignatureBytes(kind), false)) << kind;
        EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode()) << kind;
        EXPECT_EQ(0u, soundTestPrinted().find("MV_PlayXMP: xmp_load_module_from_memory failed (-"))
            << soundTestPrinted();
        EXPECT_EQ(8, freeVoiceCount());
    }
    const Bytes it = moduleSignatureBytes("IT");
    const int32_t h = play(MV_PlayXMP, it, true);
    ASSERT_GT(h, 0);
    captureRead(2048);
    EXPECT_EQ(0, MV_IsVoiceActive(h)) << "a module with nothing to play ends, looping or not";
}
