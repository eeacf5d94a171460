// VOC block walks, WAV headers and loops, and the CD-XA sector decoder, on files made by code.
#include "soundtest.h"

#include "mixer_priv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace datawriter;

namespace
{

struct FormatsTest : ::testing::Test
{
    CaptureMixer m{48000, 8, 2};
    void SetUp() override
    {
        ASSERT_EQ(0, m.result);
        soundTestRecord();
    }
};

// One block a get-block call handed over.
struct Piece
{
    uint32_t rate;
    int bits, channels;
    uint32_t frames; // of this piece
    int64_t offset;  // of its first sample in the image
    bool operator==(const Piece &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Piece &p)
{
    return out << "{" << p.rate << " Hz, " << p.bits << " bits, " << p.channels << " ch, " << p.frames << " frames at "
               << p.offset << "}";
}

// Calls the voice's get-block routine as the service would, each piece used up before the next, until it
// reports the end or calls run out.
std::vector<Piece> walk(int32_t handle, const uint8_t *image, int calls, bool *ended = nullptr)
{
    std::vector<Piece> pieces;
    Voice *v = MV_GetVoice(handle);
    if (ended)
        *ended = false;
    if (!v)
        return pieces;
    MV_Lock();
    for (int i = 0; i < calls; i++)
    {
        v->position = v->blockLength;
        if (!v->getBlock(v))
        {
            if (ended)
                *ended = true;
            break;
        }
        pieces.push_back({v->samplingRate, v->bits, v->channels, v->blockLength >> 16, v->block - image});
    }
    MV_Unlock();
    return pieces;
}

Bytes samples8(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i);
    return b;
}

int32_t startVOC(const Bytes &image, bool loop)
{
    return MV_StartVOC(image.data(), (uint32_t)image.size(), loop ? 0 : -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY,
                       0);
}

// The offset of a block's first byte in a VOC image made by vocFileBytes.
int64_t vocBlockOffset(const std::vector<VocBlock> &blocks, size_t index)
{
    int64_t at = 26;
    for (size_t i = 0; i < index; i++)
        at += 4 + (int64_t)blocks[i].data.size();
    return at;
}

} // namespace

TEST_F(FormatsTest, VocBlockWalks)
{
    const VocBlock a = vocSoundBlock(156, 0, samples8(10, 1));
    const VocBlock b = vocSoundBlock(156, 0, samples8(20, 2));
    const VocBlock c = vocSoundBlock(156, 0, samples8(30, 3));
    const VocBlock silence = vocSilenceBlock(100, 156);
    const VocBlock stereo16 = vocNewSoundBlock(22050, 16, 2, 4, samples8(400, 4));
    const VocBlock mono8 = vocNewSoundBlock(11025, 8, 1, 0, samples8(50, 5));
    const VocBlock pcm16Codec0 = vocNewSoundBlock(22050, 16, 1, 0, samples8(64, 6));
    const VocBlock rateZero = vocNewSoundBlock(0, 8, 1, 0, samples8(64, 7));
    const VocBlock codec1 = vocSoundBlock(156, 1, samples8(40, 8));
    const VocBlock continuation = vocContinuationBlock(samples8(40, 9));
    // Samples of a type 1 block start 6 bytes in, of type 9 16 bytes in, of type 2 4 bytes in.
    auto at = [](const std::vector<VocBlock> &blocks, size_t i, int64_t lead)
    { return vocBlockOffset(blocks, i) + lead; };
    struct Case
    {
        const char *label;
        std::vector<VocBlock> blocks;
        bool loop;
        int calls;
        std::vector<std::pair<size_t, Piece>> expect; // block index (for the offset) and piece
        bool ends;
    } cases[] = {
        {"type 1 at 156 plays at 10000 Hz", {a}, false, 5, {{0, {10000, 8, 1, 10, 6}}}, true},
        {"type 8 before 1: its time constant and stereo mode",
         {vocExtendedBlock(57536, 0, 1), vocSoundBlock(0x12, 0, samples8(200, 1))},
         false,
         5,
         {{1, {16000, 8, 2, 100, 6}}},
         true},
        {"type 8 mono", {vocExtendedBlock(40536, 0, 0), a}, false, 5, {{1, {10240, 8, 1, 10, 6}}}, true},
        {"type 9 data from its 13th byte",
         {stereo16, mono8},
         false,
         5,
         {{0, {22050, 16, 2, 100, 16}}, {1, {11025, 8, 1, 50, 16}}},
         true},
        {"unsupported type 9 and rate 0 skipped",
         {pcm16Codec0, rateZero, a},
         false,
         5,
         {{2, {10000, 8, 1, 10, 6}}},
         true},
        {"type 1 of another codec skipped", {codec1, a}, false, 5, {{1, {10000, 8, 1, 10, 6}}}, true},
        {"type 8 with stereo mode 2 skips its sound and resets the mode",
         {vocExtendedBlock(57536, 0, 2), vocSoundBlock(0, 0, samples8(20, 1)), a},
         false,
         5,
         {{2, {10000, 8, 1, 10, 6}}},
         true},
        {"continuation at the rate before it",
         {a, continuation},
         false,
         5,
         {{0, {10000, 8, 1, 10, 6}}, {1, {10000, 8, 1, 40, 4}}},
         true},
        {"repeat count 2 plays three times",
         {c, vocRepeatStartBlock(2), a, vocRepeatEndBlock(), b},
         false,
         10,
         {{0, {10000, 8, 1, 30, 6}},
          {2, {10000, 8, 1, 10, 6}},
          {2, {10000, 8, 1, 10, 6}},
          {2, {10000, 8, 1, 10, 6}},
          {4, {10000, 8, 1, 20, 6}}},
         true},
        {"an empty repeat is passed",
         {vocRepeatStartBlock(5), vocRepeatEndBlock(), b},
         false,
         5,
         {{2, {10000, 8, 1, 20, 6}}},
         true},
        {"type above 9 ends the voice", {a, VocBlock{10, {1, 2}}, b}, false, 5, {{0, {10000, 8, 1, 10, 6}}}, true},
        {"looping repeats the whole sound",
         {a, silence, b},
         true,
         6,
         {{0, {10000, 8, 1, 10, 6}},
          {2, {10000, 8, 1, 20, 6}},
          {0, {10000, 8, 1, 10, 6}},
          {2, {10000, 8, 1, 20, 6}},
          {0, {10000, 8, 1, 10, 6}},
          {2, {10000, 8, 1, 20, 6}}},
         false},
        {"a loop of nothing playable ends", {silence, codec1, silence}, true, 5, {}, true},
        {"a repeat for ever of nothing playable ends",
         {a, vocRepeatStartBlock(65535), silence, vocRepeatEndBlock()},
         false,
         5,
         {{0, {10000, 8, 1, 10, 6}}},
         true},
    };
    for (const Case &k : cases)
    {
        const Bytes image = vocFileBytes(k.blocks);
        const int32_t h = startVOC(image, k.loop);
        ASSERT_GT(h, 0) << k.label;
        bool ended = false;
        const std::vector<Piece> got = walk(h, image.data(), k.calls, &ended);
        std::vector<Piece> expect;
        for (const auto &[index, piece] : k.expect)
        {
            Piece p = piece;
            p.offset = at(k.blocks, index, piece.offset);
            expect.push_back(p);
        }
        EXPECT_EQ(expect, got) << k.label;
        EXPECT_EQ(k.ends, ended) << k.label;
        MV_StopVoiceByHandle(h);
    }

    // A repeat count of 65535 loops for ever.
    const std::vector<VocBlock> forever = {vocRepeatStartBlock(65535), a, vocRepeatEndBlock(), b};
    const Bytes image = vocFileBytes(forever);
    const int32_t h = startVOC(image, false);
    bool ended = true;
    const std::vector<Piece> got = walk(h, image.data(), 200, &ended);
    EXPECT_FALSE(ended);
    ASSERT_EQ(200u, got.size());
    for (const Piece &p : got)
        EXPECT_EQ(vocBlockOffset(forever, 1) + 6, p.offset);
}

TEST_F(FormatsTest, VocImagesCutShort)
{
    const VocBlock a = vocSoundBlock(156, 0, samples8(10, 1));
    // The last block says 1000 bytes but the image holds 50: 48 samples after its two leading bytes.
    Bytes cut = vocFileBytes({a}, false);
    const Bytes tail = vocFileBytes({vocSoundBlock(156, 0, samples8(998, 2))}, false);
    cut.insert(cut.end(), tail.begin() + 26, tail.begin() + 26 + 4 + 50);
    int32_t h = startVOC(cut, false);
    bool ended = false;
    std::vector<Piece> got = walk(h, cut.data(), 5, &ended);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(48u, got[1].frames);
    EXPECT_TRUE(ended);
    MV_StopVoiceByHandle(h);

    // A block header cut after two bytes, a repeat start without its count, a sound block without samples.
    for (const Bytes &end : {Bytes{1, 5}, Bytes{6, 2, 0, 0, 7}, Bytes{1, 2, 0, 0, 156, 0}})
    {
        Bytes image = vocFileBytes({a}, false);
        image.insert(image.end(), end.begin(), end.end());
        h = startVOC(image, false);
        got = walk(h, image.data(), 5, &ended);
        EXPECT_EQ(1u, got.size()) << "tail of " << end.size() << " bytes";
        EXPECT_TRUE(ended);
        MV_StopVoiceByHandle(h);
        // Looping, the walk goes back to the first block.
        h = startVOC(image, true);
        got = walk(h, image.data(), 3, &ended);
        EXPECT_EQ(3u, got.size());
        EXPECT_FALSE(ended);
        MV_StopVoiceByHandle(h);
    }

    // Headers too short for the signature and the first block's offset: error 6, no voice taken.
    const Bytes good = vocFileBytes({a});
    for (size_t length : {size_t(0), size_t(19), size_t(21)})
    {
        MV_SetErrorCode(MixerOk);
        EXPECT_EQ(-1, MV_StartVOC(good.data(), (uint32_t)length, -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0));
        EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode()) << length;
        EXPECT_EQ(8, freeVoiceCount());
    }
    Bytes wrong = good;
    wrong[3] = 'X';
    EXPECT_EQ(-1, startVOC(wrong, false));
    EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
    EXPECT_EQ(8, freeVoiceCount());
}

TEST_F(FormatsTest, TinyStereoBlocksAreNotReadPast)
{
    // Two stereo frames, looped, with loud bytes right behind them: no division may read a frame past the
    // block (found by fuzzing: the mixer's look-ahead after a block change was a frame short for stereo).
    Bytes image = vocFileBytes({vocExtendedBlock(57536, 0, 1), vocSoundBlock(0, 0, {138, 138, 138, 138})});
    image.insert(image.end(), {0xFF, 0xFF, 0x00, 0x00});
    const int32_t h = startVOC(image, true);
    ASSERT_GT(h, 0);
    captureRead(48000);
    EXPECT_EQ(1, MV_IsVoiceActive(h));
    const std::vector<int16_t> &s = captureSamples();
    int32_t loudest = 0;
    for (int16_t v : s)
        loudest = std::max(loudest, abs(v));
    // 10 x 256 at the gains of level 255 (2559 here, 2560 through thornvel-gl's tables), nothing louder.
    EXPECT_GE(loudest, 2559);
    EXPECT_LE(loudest, 2560);
}

TEST_F(FormatsTest, VocBlocksOver32768SamplesComeInPieces)
{
    const std::vector<VocBlock> blocks = {vocSoundBlock(156, 0, samples8(40000, 1))};
    const Bytes image = vocFileBytes(blocks);
    const int32_t h = startVOC(image, false);
    bool ended = false;
    const std::vector<Piece> got = walk(h, image.data(), 5, &ended);
    const std::vector<Piece> expect = {{10000, 8, 1, 32768, 32}, {10000, 8, 1, 7232, 32 + 32768}};
    EXPECT_EQ(expect, got);
    EXPECT_TRUE(ended);
}

TEST_F(FormatsTest, WavHeaders)
{
    const PcmSound m8 = toneSound(500, 11025, 1000, 0.5, 8, 1);
    const PcmSound s16 = toneSound(500, 44100, 1000, 0.5, 16, 2);
    Bytes list = bytesOf("LIST");
    putLE32(list, 4);
    const Bytes withList = wavFileBytes(s16,
                                        [&]
                                        {
                                            Bytes l = list;
                                            l.insert(l.end(), {'I', 'N', 'F', 'O'});
                                            return l;
                                        }());
    auto edit = [](Bytes b, size_t at, std::initializer_list<uint8_t> v)
    {
        std::copy(v.begin(), v.end(), b.begin() + (long)at);
        return b;
    };
    const Bytes good16 = wavFileBytes(s16);
    // A fmt chunk of 18 bytes: "data" follows at 38.
    Bytes fmt18 = good16;
    fmt18[16] = 18;
    fmt18.insert(fmt18.begin() + 36, {0, 0});
    struct Case
    {
        const char *label;
        Bytes image;
        int32_t bits, channels;
        uint32_t rate, samples;
    } valid[] = {
        {"8-bit mono", wavFileBytes(m8), 8, 1, 11025, 1000},
        {"16-bit stereo", good16, 16, 2, 44100, 1000},
        {"fmt of 18 bytes", fmt18, 16, 2, 44100, 1000},
        {"size past the end", edit(good16, 40, {0x00, 0x00, 0x10, 0x00}), 16, 2, 44100, 1000},
        {"odd byte count", Bytes(good16.begin(), good16.end() - 3), 16, 2, 44100, 999},
    };
    for (const Case &c : valid)
    {
        const int32_t h =
            MV_StartWAV(c.image.data(), (uint32_t)c.image.size(), -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
        ASSERT_GT(h, 0) << c.label;
        const Voice *v = MV_GetVoice(h);
        EXPECT_EQ(c.bits, v->bits) << c.label;
        EXPECT_EQ(c.channels, v->channels) << c.label;
        EXPECT_EQ(c.rate, v->samplingRate) << c.label;
        EXPECT_EQ(c.samples, v->blockSamplesLeft) << c.label;
        EXPECT_EQ(nullptr, v->loopStart) << c.label;
        MV_StopVoiceByHandle(h);
    }

    const Bytes invalid[] = {
        withList,                                   // "LIST" between "fmt " and "data"
        edit(good16, 20, {3, 0}),                   // not PCM
        edit(good16, 22, {3, 0}),                   // three channels
        edit(good16, 34, {24, 0}),                  // 24 bits
        edit(good16, 24, {0, 0, 0, 0}),             // rate 0
        edit(good16, 40, {0, 0, 0, 0x80}),          // negative size
        edit(good16, 16, {0xF0, 0xFF, 0xFF, 0xFF}), // fmt size past the end
        edit(good16, 8, {'W', 'A', 'V', 'F'}),      // not WAVE
        Bytes(good16.begin(), good16.begin() + 35), // the header cut
        Bytes(good16.begin(), good16.begin() + 42), // the data chunk's size cut
    };
    for (size_t i = 0; i < sizeof(invalid) / sizeof(invalid[0]); i++)
    {
        MV_SetErrorCode(MixerOk);
        EXPECT_EQ(-1, MV_StartWAV(invalid[i].data(), (uint32_t)invalid[i].size(), -1, -1, 0, 255, 255, 255, 1,
                                  VOICE_VOLUME_UNITY, 0))
            << "case " << i;
        EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode()) << "case " << i;
        EXPECT_EQ(8, freeVoiceCount()) << "case " << i;
    }
}

TEST_F(FormatsTest, WavLoopsFromTheFirstSample)
{
    // A ramp, so each captured sample names its source sample.
    PcmSound ramp;
    ramp.rate = 48000;
    for (int i = 0; i < 3000; i++)
        ramp.samples.push_back((int16_t)(i * 8 + 100));
    const Bytes image = wavFileBytes(ramp);
    struct Case
    {
        int32_t loopStart, loopEnd;
        uint32_t loopSize;
    } cases[] = {{1000, 1999, 1000}, {0, 0, 3000}, {0, 99999, 3000}, {1999, 1000, 3000}, {0, -1, 3000}};
    for (const Case &c : cases)
    {
        CaptureMixer mixer(48000, 4, 2);
        const int32_t h = MV_StartWAV(image.data(), (uint32_t)image.size(), c.loopStart, c.loopEnd, 0, 255, 255, 255, 1,
                                      VOICE_VOLUME_UNITY, 0);
        ASSERT_GT(h, 0);
        const Voice *v = MV_GetVoice(h);
        EXPECT_EQ(c.loopSize, v->loopSize) << c.loopStart << " " << c.loopEnd;
        captureRead(768 + 3000 + 2 * c.loopSize + 100);
        const std::vector<int16_t> left = capturedChannel(0, 768, 3000 + 2 * c.loopSize);
        ASSERT_EQ(3000 + 2 * c.loopSize, left.size());
        for (size_t i = 0; i < left.size(); i++)
        {
            const size_t source = i < 3000 ? i : (i - 3000) % c.loopSize;
            ASSERT_NEAR(ramp.samples[source], left[i], 2)
                << "frame " << i << " loop " << c.loopStart << ".." << c.loopEnd;
        }
    }

    // An empty sound asked to loop ends at once.
    CaptureMixer mixer(48000, 4, 2);
    soundTestRecord();
    PcmSound empty;
    const Bytes none = wavFileBytes(empty);
    const int32_t h =
        MV_StartWAV(none.data(), (uint32_t)none.size(), 0, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 9);
    ASSERT_GT(h, 0);
    captureRead(2048);
    EXPECT_EQ(0, MV_IsVoiceActive(h));
    EXPECT_EQ(std::vector<int32_t>{9}, soundTestFinished());
}

// ---- CD-XA -------------------------------------------------------------------------------------------------

namespace
{

// A RIFF CDXA image of raw sectors; each sector as the decoder addresses it from byte 24 of the sector.
struct XaSector
{
    uint8_t submode = 0x64, coding = 0;
    uint8_t groups[18][128] = {};
};

Bytes xaImage(const std::vector<XaSector> &sectors)
{
    Bytes out = xaFileBytes(PcmSound{}, {}); // the 44-byte RIFF header of an empty sound
    out.resize(44);
    for (const XaSector &s : sectors)
    {
        Bytes sector(2352, 0);
        sector[18] = sector[22] = s.submode;
        sector[19] = sector[23] = s.coding;
        for (int g = 0; g < 18; g++)
            memcpy(&sector[24 + g * 128], s.groups[g], 128);
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

// Unit u of a group: its parameter and its 28 nibbles.
void setUnit(uint8_t *group, int u, uint8_t parameter, const std::vector<int> &nibbles)
{
    group[4 + u] = parameter;
    for (size_t i = 0; i < nibbles.size(); i++)
    {
        uint8_t &b = group[16 + 4 * i + (u >> 1)];
        const uint8_t n = (uint8_t)(nibbles[i] & 15);
        b = (uint8_t)(u & 1 ? (b & 0x0F) | n << 4 : (b & 0xF0) | n);
    }
}

int32_t startXA(const Bytes &image, bool loop)
{
    return MV_StartXA(image.data(), (uint32_t)image.size(), loop ? 0 : -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY,
                      0);
}

std::vector<int16_t> blockSamples(const Voice *v, size_t n)
{
    const int16_t *s = (const int16_t *)v->block;
    return std::vector<int16_t>(s, s + n);
}

} // namespace

TEST_F(FormatsTest, XaDecodesUnitsExactly)
{
    XaSector s;
    // Filter 0, shift 0 and 12: the nibble times the step.
    setUnit(s.groups[0], 0, 0x0C, {1, -1, 7, -8});
    setUnit(s.groups[0], 1, 0x00, {1, -1});
    // Filter 1 (60/64), shift 0: products floored; x / 2 toward zero (-15 gives -7).
    setUnit(s.groups[0], 2, 0x1C, {-8, 0, 0, 0});
    // Filter 0 with zeros clears the history for the next unit.
    setUnit(s.groups[0], 3, 0x0C, {});
    // Filter 1, shift 12: 40960 x 61440 outgrows 32 bits before its shift.
    setUnit(s.groups[0], 4, 0x10, {5, 0});
    setUnit(s.groups[0], 5, 0x0C, {});
    // Filter 1, shift 12: the second sample saturates, the history keeps 72704.
    setUnit(s.groups[0], 6, 0x10, {2, 7, -7});
    // A shift below 0 (range 13) is taken as 0.
    setUnit(s.groups[0], 7, 0x0D, {3});
    const Bytes image = xaImage({s});
    const int32_t h = startXA(image, false);
    ASSERT_GT(h, 0);
    bool ended = false;
    const std::vector<Piece> pieces = walk(h, image.data(), 1, &ended);
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ(37800u, pieces[0].rate);
    EXPECT_EQ(1, pieces[0].channels);
    EXPECT_EQ(4032u, pieces[0].frames);
    const std::vector<int16_t> out = blockSamples(MV_GetVoice(h), 4032);
    auto unit = [&](int u, size_t n)
    { return std::vector<int16_t>(out.begin() + u * 28, out.begin() + u * 28 + (long)n); };
    EXPECT_EQ((std::vector<int16_t>{1, -1, 7, -8}), unit(0, 4));
    EXPECT_EQ((std::vector<int16_t>{4096, -4096, 0}), unit(1, 3));
    EXPECT_EQ((std::vector<int16_t>{-8, -7, -7, -7}), unit(2, 4));
    EXPECT_EQ((std::vector<int16_t>{20480, 19200, 18000}), unit(4, 3));
    EXPECT_EQ((std::vector<int16_t>{8192, 32767, 5408}), unit(6, 3));
    EXPECT_EQ((std::vector<int16_t>{3, 0}), unit(7, 2));
    EXPECT_EQ(walk(h, image.data(), 1, &ended).size(), 0u);
    EXPECT_TRUE(ended) << "a non-looping voice ends after its last sector";
}

TEST_F(FormatsTest, XaCodingRatesChannelsAndScan)
{
    struct Case
    {
        uint8_t coding;
        uint32_t rate;
        int channels;
    } cases[] = {{0, 37800, 1}, {1, 37800, 2}, {4, 18900, 1}, {5, 18900, 2},
                 {2, 37800, 1}, {3, 37800, 1}, {8, 37800, 1}, {12, 37800, 1}};
    for (const Case &c : cases)
    {
        XaSector data;
        data.submode = 0x08;
        XaSector audio;
        audio.coding = c.coding;
        setUnit(audio.groups[0], 0, 0x00, {1});
        setUnit(audio.groups[0], 1, 0x00, {-1});
        // Not audio, audio, not audio: one block, then the end.
        const Bytes image = xaImage({data, audio, data});
        const int32_t h = startXA(image, false);
        bool ended = false;
        const std::vector<Piece> pieces = walk(h, image.data(), 3, &ended);
        ASSERT_EQ(1u, pieces.size()) << "coding " << (int)c.coding;
        EXPECT_EQ(c.rate, pieces[0].rate) << "coding " << (int)c.coding;
        EXPECT_EQ(c.channels, pieces[0].channels) << "coding " << (int)c.coding;
        EXPECT_EQ(c.channels == 2 ? 2016u : 4032u, pieces[0].frames);
        const std::vector<int16_t> out = blockSamples(MV_GetVoice(h), 2);
        // Stereo: unit 0 is the left channel and unit 1 the right, interleaved; mono: one after the other.
        if (c.channels == 2)
            EXPECT_EQ((std::vector<int16_t>{4096, -4096}), out);
        else
            EXPECT_EQ((std::vector<int16_t>{4096, 0}), out);
        EXPECT_TRUE(ended);
        MV_StopVoiceByHandle(h);
    }
}

TEST_F(FormatsTest, XaLoopSeekAndTell)
{
    XaSector first, second;
    // Filter 1 on the first unit: its first sample shows the history the sector starts with.
    setUnit(first.groups[0], 0, 0x1C, {4, 0});
    // The last sample of the second sector leaves a history behind.
    std::vector<int> last(28, 0);
    last[27] = 5;
    setUnit(second.groups[17], 7, 0x0C, last);
    const Bytes image = xaImage({first, second});
    const int32_t h = startXA(image, true);
    uint32_t position = 0;
    EXPECT_EQ(0, MV_TellVoice(h, &position));
    EXPECT_EQ(20u, position);
    bool ended = false;
    std::vector<Piece> pieces = walk(h, image.data(), 1, &ended);
    const std::vector<int16_t> firstPass = blockSamples(MV_GetVoice(h), 2);
    EXPECT_EQ((std::vector<int16_t>{4, 3}), firstPass);
    MV_TellVoice(h, &position);
    EXPECT_EQ(20u + 2352u, position);
    walk(h, image.data(), 1, &ended);
    MV_TellVoice(h, &position);
    EXPECT_EQ(20u, position) << "a looping voice restarts at byte 20 after its last sector";
    walk(h, image.data(), 1, &ended);
    EXPECT_EQ(firstPass, blockSamples(MV_GetVoice(h), 2)) << "with a cleared history";
    EXPECT_FALSE(ended);

    // Seeks below 20 or past the end go to 20; others are taken as they are.
    for (uint32_t target : {5u, (uint32_t)image.size(), 20u + 2352u, 100000u})
    {
        EXPECT_EQ(0, MV_SeekVoice(h, target));
        MV_TellVoice(h, &position);
        const uint32_t expect = target < 20 || target >= image.size() ? 20 : target;
        EXPECT_EQ(expect, position) << target;
    }
}

TEST_F(FormatsTest, XaShortImages)
{
    XaSector s;
    const Bytes image = xaImage({s});
    for (uint32_t length : {0u, 19u})
    {
        MV_SetErrorCode(MixerOk);
        EXPECT_EQ(-1, MV_StartXA(image.data(), length, -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0));
        EXPECT_EQ(MixerInvalidFile, MV_GetErrorCode());
        EXPECT_EQ(8, freeVoiceCount());
    }
    // 20 to 66 bytes hold no sector: the voice ends at its first block.
    for (uint32_t length : {20u, 66u})
    {
        const int32_t h = MV_StartXA(image.data(), length, -1, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
        ASSERT_GT(h, 0);
        bool ended = false;
        EXPECT_TRUE(walk(h, image.data(), 1, &ended).empty());
        EXPECT_TRUE(ended);
        MV_StopVoiceByHandle(h);
    }
    // A cut last sector decodes what it holds and silence after it, not what the sector before left behind.
    XaSector loud, quiet;
    for (int g = 0; g < 18; g++)
        for (int u = 0; u < 8; u++)
            setUnit(loud.groups[g], u, 0x00, std::vector<int>(28, 7));
    Bytes cut = xaImage({loud, quiet});
    cut.resize(44 + 2352 + 200);
    const int32_t h = startXA(cut, false);
    bool ended = false;
    ASSERT_EQ(1u, walk(h, cut.data(), 1, &ended).size());
    EXPECT_EQ(28672, blockSamples(MV_GetVoice(h), 1)[0]);
    ASSERT_EQ(1u, walk(h, cut.data(), 1, &ended).size());
    const std::vector<int16_t> rest = blockSamples(MV_GetVoice(h), 4032);
    EXPECT_EQ(std::vector<int16_t>(4032, 0), rest);
    EXPECT_TRUE(walk(h, cut.data(), 1, &ended).empty());
    EXPECT_TRUE(ended);
}

TEST_F(FormatsTest, XaEncoderRoundTrip)
{
    // Our encoder's files decode back to their sound, and the sample sound uses all four filters.
    struct Case
    {
        int channels;
        uint32_t rate;
    } cases[] = {{1, 37800}, {2, 37800}, {1, 18900}, {2, 18900}};
    for (const Case &c : cases)
    {
        const PcmSound tone = xaSampleSound(c.rate, c.channels);
        uint32_t filters[4];
        const Bytes image = xaFileBytes(tone, {.leadingDataSector = true}, filters);
        for (int f = 0; f < 4; f++)
            EXPECT_GT(filters[f], 0u) << "filter " << f << " channels " << c.channels;
        const int32_t h = startXA(image, false);
        ASSERT_GT(h, 0);
        Voice *v = MV_GetVoice(h);
        double signal = 0, noise = 0;
        size_t at = 0;
        bool ended = false;
        while (!walk(h, image.data(), 1, &ended).empty())
        {
            EXPECT_EQ(c.rate, v->samplingRate);
            EXPECT_EQ(c.channels, v->channels);
            const size_t n = (v->blockLength >> 16) * (size_t)c.channels;
            const int16_t *s = (const int16_t *)v->block;
            for (size_t i = 0; i < n && at < tone.samples.size(); i++, at++)
            {
                signal += (double)tone.samples[at] * tone.samples[at];
                noise += ((double)s[i] - tone.samples[at]) * ((double)s[i] - tone.samples[at]);
            }
        }
        EXPECT_EQ(tone.samples.size(), at) << "the last sector's padding aside";
        EXPECT_GT(10.0 * log10(signal / noise), 30.0) << "signal to noise, channels " << c.channels;
    }
}
