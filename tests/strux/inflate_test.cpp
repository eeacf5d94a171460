// Our inflate against zlib's deflate at every level and strategy, and on damaged streams.
#include "inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

typedef std::vector<uint8_t> Bytes;

// Packs the input with zlib into a bare deflate stream: the negative window bits leave out the
// zlib header and checksum, which inflateBuffer is not given.
Bytes rawDeflate(const Bytes &in, int level, int strategy)
{
    z_stream z = {};
    EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy));
    // deflateBound covers the worst case, so a single call with Z_FINISH can reach the stream's
    // end.
    Bytes out(deflateBound(&z, in.size()) + 16);
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inputs that drive the decoder in different ways: noise hardly packs, text gives many short
// matches, runs give long ones, and mixed changes its nature every 5000 bytes. The seed is fixed,
// so a failure repeats.
std::vector<std::pair<std::string, Bytes>> samples()
{
    std::mt19937 rng(5);
    Bytes noise(100000), text, runs, mixed;
    for (auto &b : noise)
        b = (uint8_t)rng();
    while (text.size() < 200000)
    {
        static const char *w[] = {"the ", "sector ", "engine ", "wall ", "\n", "tile ", "of "};
        const char *s = w[rng() % 7];
        text.insert(text.end(), s, s + strlen(s));
    }
    while (runs.size() < 150000)
        runs.insert(runs.end(), 1 + rng() % 1000, (uint8_t)(rng() % 3));
    for (int i = 0; i < 40; i++)
    {
        const Bytes &from = i % 3 == 0 ? noise : i % 3 == 1 ? text : runs;
        // The start is kept at least 5000 bytes before the end, so the slice fits.
        size_t at = rng() % (from.size() - 5000);
        mixed.insert(mixed.end(), from.begin() + (long)at, from.begin() + (long)at + 5000);
    }
    // Repeats of short patterns: matches nearer than their own length, at every small distance.
    Bytes periods;
    while (periods.size() < 120000)
    {
        // Periods of 2 to 15 bytes, each carried on for 3 to 602 more. A match at distance 2 then
        // copies bytes that it has itself just written.
        size_t period = 2 + rng() % 14, start = periods.size();
        for (size_t k = 0; k < period; k++)
            periods.push_back((uint8_t)rng());
        for (size_t k = 0, n = 3 + rng() % 600; k < n; k++)
            periods.push_back(periods[start + k % period]);
    }
    return {{"empty", {}},  {"one byte", {42}}, {"noise", noise},    {"text", text},
            {"runs", runs}, {"mixed", mixed},   {"periods", periods}};
}

TEST(Inflate, MatchesZlibAtEveryLevelAndStrategy)
{
    for (auto &[name, data] : samples())
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
            for (int level = 0; level <= 9; level += (strategy == Z_DEFAULT_STRATEGY ? 1 : 3))
            {
                Bytes packed = rawDeflate(data, level, strategy);
                // Ten bytes more than needed, filled with 0xEE. The decoder is told of them, so
                // the count it returns must come from the stream's end and not from the buffer's.
                Bytes out(data.size() + 10, 0xEE);
                int64_t n = inflateBuffer(packed.data(), packed.size(), out.data(), out.size());
                ASSERT_EQ((int64_t)data.size(), n) << name << " level " << level << " strategy " << strategy;
                EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()))
                    << name << " level " << level << " strategy " << strategy;
                EXPECT_EQ(0xEE, out[data.size()]) << "nothing is written past the stream's end";
            }
}

// Input handed over in pieces of odd sizes and output taken in requests of odd sizes cross every margin of the
// decoder: refills at each piece's end, requests ending inside matches, the window wrapping under matches.
TEST(Inflate, PiecewiseInputAndOutputMatchTheWhole)
{
    // Hands out the packed stream in pieces of 1 to 700 bytes. Once all is given, the piece has
    // length 0, which tells the decoder that the input is over.
    struct Feed
    {
        const Bytes *packed;
        size_t at;
        std::mt19937 rng;
        static int32_t fill(void *user, const uint8_t **data)
        {
            Feed *f = (Feed *)user;
            size_t n = std::min<size_t>(1 + f->rng() % 700, f->packed->size() - f->at);
            *data = f->packed->data() + f->at;
            f->at += n;
            return (int32_t)n;
        }
    };
    std::mt19937 rng(21);
    for (auto &[name, data] : samples())
        for (int level : {1, 6, 9})
        {
            Bytes packed = rawDeflate(data, level, Z_DEFAULT_STRATEGY);
            Feed feed = {&packed, 0, std::mt19937(level)};
            InflateState *s = new InflateState;
            inflateReset(s, Feed::fill, &feed);
            Bytes out;
            for (;;)
            {
                // About a third of the requests are for 1 to 40 bytes, the others for up to 20000.
                int32_t want = 1 + (int32_t)(rng() % 3 == 0 ? rng() % 40 : rng() % 20000);
                // May give fewer bytes than asked for; 0 ends the loop.
                int32_t r = inflateProduce(s, want);
                ASSERT_GE(r, 0) << name << " level " << level;
                ASSERT_LE(r, want) << name << " level " << level;
                if (r == 0)
                    break;
                // produced counts all output so far, so the newest r bytes end there. The window
                // is a ring, and the mask turns a running position into a cell. They are copied
                // out before the next call, which may write over them.
                for (uint64_t k = s->produced - (uint64_t)r; k < s->produced; k++)
                    out.push_back(s->window[k & (INFLATE_WINDOW_SIZE - 1)]);
            }
            // Asked separately, because a result of 0 alone does not show that the stream's own
            // end was reached.
            EXPECT_EQ(1, inflateFinished(s)) << name << " level " << level;
            EXPECT_TRUE(out == data) << name << " level " << level << ": " << out.size() << " bytes of " << data.size();
            delete s;
        }
}

TEST(Inflate, StopsAtTheOutputSize)
{
    Bytes data(50000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i % 251);
    Bytes packed = rawDeflate(data, 6, Z_DEFAULT_STRATEGY);
    Bytes out(1234);
    // A full output buffer is no error: the call returns the 1234 bytes that fit, though the
    // stream holds 50000.
    EXPECT_EQ(1234, inflateBuffer(packed.data(), packed.size(), out.data(), out.size()));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

// Each damaged stream ends with -1 and never writes past the output.
TEST(Inflate, DamagedStreamsAreErrors)
{
    Bytes text(20000);
    // The squares modulo 7 repeat, so the text is abecceb over and over and packs into long
    // matches.
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (uint8_t) "abcdefgh"[i * i % 7];
    Bytes good = rawDeflate(text, 9, Z_DEFAULT_STRATEGY);
    struct Case
    {
        const char *what;
        // In 0x07 the two type bits are both set. The stored blocks give a length of 5, whose
        // complement is FA FF: one has zeros there, the other only two of its five bytes. The
        // fixed block opens with a match of length 3 at distance 1. In 0xFD the dynamic header
        // asks for 31 + 257 = 288 literal and length codes, where the format allows 286.
        Bytes stream;
    } cases[] = {
        {"reserved block type", {0x07}},
        {"stored length without its complement", {0x01, 0x05, 0x00, 0x00, 0x00, 'a'}},
        {"stored block cut short", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}},
        // Fixed block: distance 1 before any byte was written.
        {"distance before the start", {0x03, 0x02, 0x00}},
        {"nothing at all", {}},
        {"cut in half", Bytes(good.begin(), good.begin() + (long)good.size() / 2)},
        {"dynamic header with too many codes", {0xFD, 0xFF, 0xFF}},
    };
    for (const Case &c : cases)
    {
        Bytes out(text.size() + 64, 0xEE);
        // The decoder is told of text.size() bytes, so the 64 behind them must keep their 0xEE.
        int64_t n = inflateBuffer(c.stream.data(), c.stream.size(), out.data(), text.size());
        // With no input at all, 0 is as good an answer as -1.
        if (c.stream.empty())
            EXPECT_LE(n, 0) << c.what;
        else
            EXPECT_EQ(-1, n) << c.what;
        EXPECT_EQ(0xEE, out[text.size()]) << c.what;
    }
}

TEST(Inflate, RandomDamageNeverOverruns)
{
    std::mt19937 rng(77);
    Bytes text(30000);
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (uint8_t)(rng() % 16 + 'a');
    Bytes good = rawDeflate(text, 9, Z_DEFAULT_STRATEGY);
    for (int trial = 0; trial < 300; trial++)
    {
        Bytes bad = good;
        // The xor value is 1 to 255, never 0, so each hit changes its byte.
        for (int k = 0; k < 3; k++)
            bad[rng() % bad.size()] ^= (uint8_t)(1 + rng() % 255);
        Bytes out(text.size() + 1, 0xEE);
        int64_t n = inflateBuffer(bad.data(), bad.size(), out.data(), text.size());
        // Damage can still leave a stream that decodes, so -1 is not demanded; the count just has
        // to stay within the buffer.
        EXPECT_LE(n, (int64_t)text.size());
        EXPECT_EQ(0xEE, out[text.size()]);
    }
}

} // namespace
