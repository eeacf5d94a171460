/*
 * Runs two compressed block formats, LZ4 and LZW, from writer to reader and checks the bytes in
 * between. The data go from a writer into a temporary file or into the in-memory Bytes stream and
 * come back through its read callback. An LZ4 stream is a 4-byte little-endian length and one
 * block; an LZW stream is a chain of blocks with a 2-byte length before each. Damaged inputs are
 * copies in a new Bytes, because reading moves the stream's position. Random data come from fixed
 * seeds, so a failure repeats.
 */
#include "blockstream.h"

#include "util.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

// An in-memory stream for the callback forms.
struct Bytes
{
    // Writes append here and ignore pos, so one object can be filled and then read from its start.
    std::vector<uint8_t> data;
    size_t pos = 0;
    static int32_t write(void *u, const void *b, int32_t n)
    {
        auto *s = (Bytes *)u;
        s->data.insert(s->data.end(), (const uint8_t *)b, (const uint8_t *)b + n);
        return n;
    }
    static int32_t read(void *u, void *b, int32_t n)
    {
        auto *s = (Bytes *)u;
        // Near the end this gives a short count, and then 0. The cut tests rely on that to imitate
        // a truncated file.
        size_t take = std::min<size_t>((size_t)n, s->data.size() - s->pos);
        // An empty vector's data() may be null, which memcpy must not get even for zero bytes.
        if (take)
            memcpy(b, s->data.data() + s->pos, take);
        s->pos += take;
        return (int32_t)take;
    }
};

std::vector<uint8_t> writeLz4(const void *data, int32_t size, int32_t count)
{
    FILE *f = tmpfile();
    EXPECT_EQ(0, fileWriteCompressed(data, size, count, f));
    // After writing, the position is the end of the file, so ftell gives the length. The temporary
    // file disappears at fclose.
    long len = ftell(f);
    rewind(f);
    std::vector<uint8_t> out((size_t)len);
    EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
    fclose(f);
    return out;
}

TEST(Lz4Block, RoundTripAndLibraryCompatibility)
{
    std::vector<uint8_t> zeros(1000, 0);
    auto file = writeLz4(zeros.data(), 4, 250);
    uint32_t len = readLE32(file.data());
    ASSERT_EQ(len + 4, file.size());

    // The block is a raw LZ4 block: the library reads it as it stands.
    std::vector<uint8_t> lib(1000, 0xFF);
    EXPECT_EQ(LZ4_decompress_safe((const char *)file.data() + 4, (char *)lib.data(), (int)len, 1000), 1000);
    EXPECT_EQ(lib, zeros);

    Bytes s{file};
    std::vector<uint8_t> back(1000, 0xFF);
    EXPECT_EQ(blockReadCompressed(back.data(), 4, 250, &s, Bytes::read), 250);
    EXPECT_EQ(back, zeros);

    // And a block the library made reads back through ours.
    std::vector<uint8_t> text(5000);
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (uint8_t)("thornvel"[i % 8] + i / 700);
    // LZ4_compressBound gives the worst case for the block; the 4 bytes more hold the length,
    // which is filled in once the compressed size is known.
    std::vector<uint8_t> packed(LZ4_compressBound(5000) + 4);
    int n = LZ4_compress_default((const char *)text.data(), (char *)packed.data() + 4, 5000, (int)packed.size() - 4);
    writeLE32(packed.data(), (uint32_t)n);
    packed.resize((size_t)n + 4);
    Bytes t{packed};
    std::vector<uint8_t> got(5000);
    EXPECT_EQ(blockReadCompressed(got.data(), 1, 5000, &t, Bytes::read), 5000);
    EXPECT_EQ(got, text);
}

TEST(Lz4Block, LargeBlocksUseTheirOwnBuffer)
{
    std::vector<uint8_t> noise(300000);
    std::mt19937 rng(5);
    for (auto &b : noise)
        b = (uint8_t)rng();
    auto file = writeLz4(noise.data(), 3, 100000);
    EXPECT_GT(file.size(), 131072u);
    Bytes s{file};
    std::vector<uint8_t> back(300000);
    EXPECT_EQ(blockReadCompressed(back.data(), 3, 100000, &s, Bytes::read), 100000);
    EXPECT_EQ(back, noise);
}

TEST(Lz4Block, DamagedAndShortInputIsRefused)
{
    std::vector<uint8_t> data(4000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i * i);
    auto file = writeLz4(data.data(), 4, 1000);
    std::vector<uint8_t> back(4000);

    {
        // Fewer elements than the block holds: decompression fails and the count is below the request.
        Bytes s{file};
        EXPECT_LT(blockReadCompressed(back.data(), 4, 500, &s, Bytes::read), 500);
    }
    // The cuts leave nothing, half the length field, a length without a block, and a block that
    // stops early. A short stream has to give -1, not a smaller element count.
    for (size_t cut : {(size_t)0, (size_t)2, (size_t)4, file.size() / 2, file.size() - 1})
    {
        Bytes s{std::vector<uint8_t>(file.begin(), file.begin() + cut)};
        EXPECT_EQ(blockReadCompressed(back.data(), 4, 1000, &s, Bytes::read), -1) << "cut at " << cut;
    }
    // 0x7FFFFFFF is far more than the stream holds, and the last two values turn negative if taken
    // as signed 32-bit numbers.
    for (uint32_t badLen : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        auto bad = file;
        writeLE32(bad.data(), badLen);
        Bytes s{bad};
        EXPECT_EQ(blockReadCompressed(back.data(), 4, 1000, &s, Bytes::read), -1) << "length " << badLen;
    }
    // Random damage inside the block never writes past the destination (the sanitizer run checks).
    std::mt19937 rng(11);
    for (int i = 0; i < 300; i++)
    {
        auto bad = file;
        // The damage starts at offset 4, so the length stays right and the decoder itself meets
        // the bad bytes.
        for (int k = 0; k < 3; k++)
            bad[4 + rng() % (bad.size() - 4)] = (uint8_t)rng();
        Bytes s{bad};
        std::vector<uint8_t> exact(4000);
        int32_t r = blockReadCompressed(exact.data(), 4, 1000, &s, Bytes::read);
        EXPECT_LE(r, 1000);
    }
}

TEST(Lzw, ElementDeltasAsInTheExample)
{
    // Elements are stored as differences from the one before. The bytes 02 00 00 00 minus 01 00 00
    // 00 give 01 00 00 00, so the four values become the same four bytes repeated.
    int32_t v[4] = {1, 2, 3, 4};
    Bytes s;
    ASSERT_EQ(0, lzwWriteStream(v, 4, 4, &s, Bytes::write));
    // One block: B, then the body; its staged bytes are 01 00 00 00 four times.
    ASSERT_GE(s.data.size(), 6u);
    uint16_t b = readLE16(s.data.data());
    EXPECT_EQ(b + 2u, s.data.size());
    uint8_t staged[LZW_BLOCK_SIZE];
    ASSERT_EQ(lzwDecompressBlock(s.data.data() + 2, b, staged), 16);
    const uint8_t want[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(staged, want, 16));
    int32_t back[4] = {};
    // The direct look at s.data did not move pos, so this reads from the first block. Unlike
    // lzwDecompressBlock, it also undoes the deltas.
    EXPECT_EQ(lzwReadStream(back, 4, 4, &s, Bytes::read), 4);
    EXPECT_EQ(0, memcmp(back, v, sizeof(v)));
}

TEST(Lzw, StoredAndCompressedBlocks)
{
    uint8_t ten[10] = {9, 1, 8, 2, 7, 3, 6, 4, 5, 0};
    Bytes s;
    lzwWriteStream(ten, 10, 1, &s, Bytes::write);
    // B counts the two 2-byte fields N and D and the ten data bytes, but not itself: 2 + 2 + 10 =
    // 14.
    ASSERT_EQ(s.data.size(), 2u + 14u) << "one stored block: B = N + 4";
    EXPECT_EQ(readLE16(s.data.data()), 14);
    EXPECT_EQ(readLE16(s.data.data() + 2), 10);
    EXPECT_EQ(readLE16(s.data.data() + 4), 0) << "D = 0 marks stored data";

    std::vector<uint8_t> noise(16384);
    std::mt19937 rng(3);
    for (auto &x : noise)
        x = (uint8_t)rng();
    uint8_t body[LZW_BLOCK_SIZE + 16];
    // Noise gains nothing from LZW, so it is stored with its 4-byte header: 16384 + 4 = 16388. The
    // 16 spare bytes of body leave room for that.
    int32_t bsize = lzwCompressBlock(noise.data(), 16384, body);
    EXPECT_EQ(bsize, 16388);
    EXPECT_EQ(readLE16(body + 2), 0);

    std::vector<uint8_t> text(16384);
    // The phrase has 26 characters, so the index stays clear of its terminating zero. The pattern
    // repeats every 130 bytes, as 130 * 7 / 5 = 182 = 7 * 26.
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (uint8_t) "the quick brown fox jumps "[(i * 7 / 5) % 26];
    bsize = lzwCompressBlock(text.data(), 16384, body);
    EXPECT_LT(bsize, 8000);
    EXPECT_GT(readLE16(body + 2), 256);
    std::vector<uint8_t> out(16384);
    EXPECT_EQ(lzwDecompressBlock(body, bsize, out.data()), 16384);
    EXPECT_EQ(out, text);
}

TEST(Lzw, LargeElementsBecomeBytesInTwoBlocks)
{
    std::vector<uint8_t> big(20000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(i * 3 + (i >> 9));
    Bytes s;
    ASSERT_EQ(0, lzwWriteStream(big.data(), 20000, 1, &s, Bytes::write));
    size_t blocks = 0;
    // A step skips the length field and the body it counts. The 20000 bytes split into 16384 and
    // 3616.
    for (size_t at = 0; at < s.data.size(); at += 2 + readLE16(s.data.data() + at))
        blocks++;
    EXPECT_EQ(blocks, 2u);
    // Every byte after the first is a delta: the first block's staged data start with the raw byte 0, then 3s.
    uint8_t staged[LZW_BLOCK_SIZE];
    ASSERT_EQ(lzwDecompressBlock(s.data.data() + 2, readLE16(s.data.data()), staged), 16384);
    EXPECT_EQ(staged[0], big[0]);
    EXPECT_EQ(staged[1], (uint8_t)(big[1] - big[0]));
    std::vector<uint8_t> back(20000);
    EXPECT_EQ(lzwReadStream(back.data(), 20000, 1, &s, Bytes::read), 1);
    EXPECT_EQ(back, big);
}

TEST(Lzw, RoundTripsManyShapes)
{
    std::mt19937 rng(21);
    for (int trial = 0; trial < 40; trial++)
    {
        int32_t size = 1 + (int32_t)(rng() % 40);
        int32_t count = 1 + (int32_t)(rng() % 3000);
        std::vector<uint8_t> data((size_t)size * count);
        // Mode 0 is noise, mode 1 has runs of 17 equal bytes, and mode 2 repeats the same element,
        // so its deltas after the first element are zero.
        int mode = trial % 3;
        for (size_t i = 0; i < data.size(); i++)
            data[i] = mode == 0 ? (uint8_t)rng() : mode == 1 ? (uint8_t)(i / 17) : (uint8_t)((i % size) * 5);
        Bytes s;
        ASSERT_EQ(0, lzwWriteStream(data.data(), size, count, &s, Bytes::write));
        std::vector<uint8_t> back(data.size());
        ASSERT_EQ(lzwReadStream(back.data(), size, count, &s, Bytes::read), count) << size << " x " << count;
        ASSERT_EQ(back, data);
    }
}

TEST(Lzw, ShortAndDamagedStreamsAreRefused)
{
    std::vector<uint8_t> text(30000);
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (uint8_t)(i % 251 < 100 ? i % 7 : i % 13);
    Bytes s;
    lzwWriteStream(text.data(), 2, 15000, &s, Bytes::write);
    std::vector<uint8_t> back(30000);
    for (size_t cut : {(size_t)0, (size_t)1, (size_t)5, s.data.size() / 2, s.data.size() - 1})
    {
        Bytes t{std::vector<uint8_t>(s.data.begin(), s.data.begin() + cut)};
        EXPECT_EQ(lzwReadStream(back.data(), 2, 15000, &t, Bytes::read), -1) << "cut at " << cut;
    }
    std::mt19937 rng(8);
    for (int i = 0; i < 500; i++)
    {
        auto bad = s.data;
        // Unlike the LZ4 test, the damage may also hit length fields. The result must be all or
        // nothing: a stream that still parses gives the full count, even if its data are wrong.
        for (int k = 0; k < 1 + i % 4; k++)
            bad[rng() % bad.size()] = (uint8_t)rng();
        Bytes t{bad};
        int32_t r = lzwReadStream(back.data(), 2, 15000, &t, Bytes::read);
        EXPECT_TRUE(r == -1 || r == 15000);
    }
    // A body claiming more data than a block can hold.
    uint8_t body[8] = {0xFF, 0x7F, 0x00, 0x00, 1, 2, 3, 4};
    uint8_t out[LZW_BLOCK_SIZE];
    // The first field reads 0x7FFF, which is 32767 and above the 16384 bytes of a full block.
    EXPECT_EQ(lzwDecompressBlock(body, 8, out), -1);
}

TEST(Lzw, FileWriter)
{
    int16_t v[3] = {100, -100, 7};
    FILE *f = tmpfile();
    ASSERT_EQ(0, fileWriteLzw(v, 2, 3, f));
    long len = ftell(f);
    rewind(f);
    Bytes s;
    // The file's bytes become a memory stream with pos 0, so the stream reader checks what the
    // file writer laid down.
    s.data.resize((size_t)len);
    ASSERT_EQ(fread(s.data.data(), 1, s.data.size(), f), s.data.size());
    fclose(f);
    int16_t back[3];
    EXPECT_EQ(lzwReadStream(back, 2, 3, &s, Bytes::read), 3);
    EXPECT_EQ(0, memcmp(back, v, sizeof(v)));
}

} // namespace
