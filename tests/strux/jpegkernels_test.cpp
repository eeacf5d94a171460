// The JPEG inner loops' vector forms against their plain forms.
#include "jpegkernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

struct Block
{
    int16_t coef[64];
    uint16_t quant[64];
};

// Both forms on one block; true when the vector form took it. Samples land in a wider buffer at an odd stride
// so that a write outside the 8 x 8 area shows.
bool compareForms(const Block &b, const char *what)
{
    constexpr int stride = 13;
    uint8_t plain[8 * stride], vec[8 * stride];
    memset(plain, 0xA5, sizeof plain);
    memset(vec, 0xA5, sizeof vec);
    jpegIdctPlain(b.coef, b.quant, plain, stride);
    bool took = jpegIdctVector(b.coef, b.quant, vec, stride);
    if (!took)
    {
        for (uint8_t v : vec)
            EXPECT_EQ(v, 0xA5) << what << ": a refused block wrote samples";
        jpegIdct(b.coef, b.quant, vec, stride);
    }
    EXPECT_EQ(memcmp(plain, vec, sizeof plain), 0) << what << (took ? " (vector form)" : " (plain form)");
    return took;
}

} // namespace

TEST(JpegIdct, VectorFormGivesThePlainSamples)
{
    std::mt19937 rng(31);
    int took = 0, refused = 0;
    // Coefficient magnitudes from what real pictures carry up to past where the vector form stops taking blocks;
    // quantisers from 1 to typical table values; dense and sparse blocks.
    static const int magnitudes[] = {4, 64, 1024, 2047, 4000, 16383, 32767};
    static const int quantisers[] = {1, 2, 16, 99, 255};
    for (int m : magnitudes)
        for (int qmax : quantisers)
            for (int density : {2, 10, 64})
                for (int trial = 0; trial < 40; trial++)
                {
                    Block b;
                    for (int i = 0; i < 64; i++)
                    {
                        b.quant[i] = (uint16_t)(1 + rng() % qmax);
                        int v = (int)(rng() % (2 * m + 1)) - m;
                        b.coef[i] = (int16_t)((int)(rng() % 64) < density || i == 0 ? v / (i ? 1 + i / 8 : 1) : 0);
                    }
                    (compareForms(b, "random block") ? took : refused)++;
                }
    EXPECT_GT(took, 1000);
    EXPECT_GT(refused, 100);

    // Extremes: every coefficient at one value and sign, which drives the sums furthest.
    for (int v : {-32768, -16384, -16383, -4096, -1, 0, 1, 2047, 4096, 16383, 16384, 32767})
        for (int q : {1, 2, 3, 255, 32767, 32768, 65535})
        {
            Block b;
            for (int i = 0; i < 64; i++)
            {
                b.coef[i] = (int16_t)(i % 2 && v > 0 ? -v : v);
                b.quant[i] = (uint16_t)q;
            }
            compareForms(b, "alternating block");
            for (int i = 0; i < 64; i++)
                b.coef[i] = (int16_t)v;
            compareForms(b, "uniform block");
            memset(b.coef, 0, sizeof b.coef);
            b.coef[0] = (int16_t)v;
            compareForms(b, "DC-only block");
        }
}

TEST(JpegIdct, TypicalBlocksTakeTheVectorForm)
{
#if defined(__SSE2__)
    Block b = {};
    for (int i = 0; i < 64; i++)
        b.quant[i] = (uint16_t)(8 + i);
    b.coef[0] = -40;
    b.coef[1] = 7;
    b.coef[8] = -3;
    b.coef[9] = 2;
    EXPECT_TRUE(compareForms(b, "typical block"));
    b.quant[63] = 40000; // read as negative by the 16-bit lanes
    EXPECT_FALSE(compareForms(b, "large quantiser"));
#else
    GTEST_SKIP() << "no vector form in this build";
#endif
}

TEST(JpegColour, VectorFormGivesThePlainPixels)
{
    static JpegColourTables tables;
    jpegBuildColourTables(&tables);
    std::mt19937 rng(7);
    // Rows of every length up to past two vector rounds, odd ones included, then one row that walks every luma
    // value against every chroma pair corner.
    for (int count = 0; count <= 70; count++)
        for (int trial = 0; trial < 20; trial++)
        {
            std::vector<uint8_t> y(count + 1), cb(count / 2 + 1), cr(count / 2 + 1);
            for (auto &v : y)
                v = (uint8_t)rng();
            for (size_t i = 0; i < cb.size(); i++)
            {
                cb[i] = (uint8_t)rng();
                cr[i] = (uint8_t)rng();
            }
            std::vector<uint8_t> plain(4 * count + 8, 0x5A), vec(4 * count + 8, 0x5A);
            jpegColourPairsPlain(tables, y.data(), cb.data(), cr.data(), count, plain.data());
            jpegColourPairs(tables, y.data(), cb.data(), cr.data(), count, vec.data());
            ASSERT_EQ(plain, vec) << count << " pixels";
        }
    // Every chroma value once against a rising and a falling partner.
    for (int flip = 0; flip < 2; flip++)
    {
        std::vector<uint8_t> y(512), cb(256), cr(256);
        for (int i = 0; i < 512; i++)
            y[i] = (uint8_t)(i * 7);
        for (int i = 0; i < 256; i++)
        {
            cb[i] = (uint8_t)i;
            cr[i] = (uint8_t)(flip ? 255 - i : (i * 5) & 255);
        }
        std::vector<uint8_t> plain(2048), vec(2048);
        jpegColourPairsPlain(tables, y.data(), cb.data(), cr.data(), 512, plain.data());
        jpegColourPairs(tables, y.data(), cb.data(), cr.data(), 512, vec.data());
        ASSERT_EQ(plain, vec) << "chroma sweep " << flip;
        jpegColourPairsPlain(tables, y.data(), cr.data(), cb.data(), 512, plain.data());
        jpegColourPairs(tables, y.data(), cr.data(), cb.data(), 512, vec.data());
        ASSERT_EQ(plain, vec) << "chroma sweep " << flip << ", swapped";
    }
    for (int u : {0, 1, 127, 128, 254, 255})
        for (int v : {0, 1, 127, 128, 254, 255})
        {
            std::vector<uint8_t> y(256), cb(128, (uint8_t)u), cr(128, (uint8_t)v);
            for (int i = 0; i < 256; i++)
                y[i] = (uint8_t)i;
            std::vector<uint8_t> plain(1024), vec(1024);
            jpegColourPairsPlain(tables, y.data(), cb.data(), cr.data(), 256, plain.data());
            jpegColourPairs(tables, y.data(), cb.data(), cr.data(), 256, vec.data());
            ASSERT_EQ(plain, vec) << "cb " << u << " cr " << v;
        }
}
