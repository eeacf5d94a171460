// The 8-bit frame converted into 2-, 3- and 4-byte surfaces: scale steps, blocks, packed colours, pitch.
#include "screenbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// A palette whose entry i is (i, 255 - i, i / 2): every index packs to a different colour.
std::vector<uint8_t> rampPalette()
{
    // The 256 entries of four bytes take 1024 bytes. Entry 200, for example, becomes 200, 55, 100
    // and the filler byte.
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 256; i++)
    {
        p[i * 4 + 0] = (uint8_t)i;
        p[i * 4 + 1] = (uint8_t)(255 - i);
        p[i * 4 + 2] = (uint8_t)(i / 2);
        // The filler is non-zero so that it would show in the packed value if the conversion ever
        // read it.
        p[i * 4 + 3] = 0xEE; // ignored
    }
    return p;
}

// With these masks entry i packs to i << 16 | (255 - i) << 8 | i / 2, so entry 200 gives
// 0x00C83764.
constexpr uint32_t kR = 0x00FF0000, kG = 0x0000FF00, kB = 0x000000FF;

// Fills the frame with index (x * 7 + y * 13) & 255.
void fillPattern(int32_t w, int32_t h)
{
    // The frame has no gap between rows, so w must be the source width given to
    // screenBufferCreate, which has to run first.
    uint8_t *f = screenBufferPixels();
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            f[y * w + x] = (uint8_t)((x * 7 + y * 13) & 255);
}

// Repeats the formula of fillPattern so that a test can work out the index without reading the
// frame. Neighbours differ by 7 across and 13 down, modulo 256, so a pixel taken from one column
// or row too far is noticed. Column 40 of row 0 wraps from 280 to 24.
uint8_t patternAt(int32_t x, int32_t y)
{
    return (uint8_t)((x * 7 + y * 13) & 255);
}

// Holds a whole surface, padding included. The pitch is in bytes, not pixels.
struct Converted
{
    std::vector<uint8_t> bytes;
    int32_t pitch;
};

// Pixel sets the row length here while bpp is what the conversion sees, so the caller must keep
// the two in step. The output size must be the one given to screenBufferCreate, because the call
// passes no height. Bytes still holding the guard value afterwards were not written. For 60 x 40
// two-byte pixels with 24 bytes of padding the pitch is 144 and the surface 5760 bytes.
template <typename Pixel> Converted present(int32_t ow, int32_t oh, int32_t bpp, int32_t padding, uint8_t guard = 0xA5)
{
    Converted c;
    c.pitch = ow * (int32_t)sizeof(Pixel) + padding;
    c.bytes.assign((size_t)c.pitch * (size_t)oh, guard);
    screenBufferPresent(c.bytes.data(), bpp, c.pitch);
    return c;
}

// The copy through memcpy works at any address, aligned for Pixel or not.
template <typename Pixel> Pixel pixelAt(const Converted &c, int32_t x, int32_t y)
{
    Pixel p;
    memcpy(&p, c.bytes.data() + (size_t)y * (size_t)c.pitch + (size_t)x * sizeof(Pixel), sizeof(Pixel));
    return p;
}

class ScreenBuffer : public ::testing::Test
{
  protected:
    // Runs after a failed ASSERT as well, so no buffer carries over into the next test. One test
    // has already destroyed its buffer by then, so the call must also cope with having none.
    void TearDown() override { screenBufferDestroy(); }
};

// Each output pixel is traced back by integer division: with k = 4, output (7, 5) shows source (1,
// 1), which is index 20.
TEST_F(ScreenBuffer, IntegerUpscalesMakeBlocks)
{
    const std::vector<uint8_t> palette = rampPalette();
    // Steps that divide exactly; a factor of 3 truncates its step (the next test).
    for (int32_t k : {1, 2, 4})
    {
        SCOPED_TRACE(k);
        const int32_t sw = 40, sh = 25;
        // Creating again without a destroy in between replaces the buffer of the previous factor,
        // so palette and pattern are set anew each time.
        screenBufferCreate(sw, sh, sw * k, sh * k);
        screenBufferSetPalette(palette.data(), kR, kG, kB);
        fillPattern(sw, sh);
        Converted c = present<uint32_t>(sw * k, sh * k, 32, 0);
        // The expected colours come from the module's own table, so this checks where pixels land.
        // The packing itself is checked against literal values in other tests.
        const uint32_t *packed = screenBufferPackedPalette();
        for (int32_t y = 0; y < sh * k; y++)
            for (int32_t x = 0; x < sw * k; x++)
                ASSERT_EQ(pixelAt<uint32_t>(c, x, y), packed[patternAt(x / k, y / k)])
                    << "output (" << x << "," << y << ") should show source (" << x / k << "," << y / k << ")";
    }
}

TEST_F(ScreenBuffer, ThreeTimesWidthUsesTheTruncatedStep)
{
    // 320 -> 960: the horizontal step is 21845, so output columns 0..3 show source column 0, 4..6 column 1.
    screenBufferCreate(320, 200, 960, 600);
    const std::vector<uint8_t> palette = rampPalette();
    screenBufferSetPalette(palette.data(), kR, kG, kB);
    fillPattern(320, 200);
    Converted c = present<uint32_t>(960, 600, 32, 0);
    const uint32_t *packed = screenBufferPackedPalette();
    // Column x shows source column x * 21845 >> 16. Column 3 gives 65535, one short of 65536, and
    // stays at 0; column 6 gives 131070 and stays at 1; column 7 gives 152915 and reaches 2.
    const int expectedColumn[8] = {0, 0, 0, 0, 1, 1, 1, 2};
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(pixelAt<uint32_t>(c, x, 0), packed[patternAt(expectedColumn[x], 0)]) << "output column " << x;
    // Every source row fills three output rows.
    for (int y = 0; y < 600; y++)
        ASSERT_EQ(pixelAt<uint32_t>(c, 5, y), packed[patternAt(1, y / 3)]) << "output row " << y;
}

TEST_F(ScreenBuffer, SixteenBitMasksPack)
{
    screenBufferCreate(4, 1, 4, 1);
    std::vector<uint8_t> palette(1024, 0);
    const uint8_t colours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Three bytes per colour are copied; the fourth stays zero, as do the entries from 4 up.
    for (int i = 0; i < 4; i++)
        memcpy(&palette[i * 4], colours[i], 3);
    screenBufferSetPalette(palette.data(), 0xF800, 0x07E0, 0x001F);
    uint8_t *f = screenBufferPixels();
    for (int i = 0; i < 4; i++)
        f[i] = (uint8_t)i;
    Converted c = present<uint16_t>(4, 1, 16, 0);
    // A component of 255 fills its mask completely, so each pure colour equals its mask and white
    // is all three together.
    const uint16_t expected[4] = {0xFFFF, 0xF800, 0x07E0, 0x001F};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pixelAt<uint16_t>(c, i, 0), expected[i]) << "palette entry " << i;
}

TEST_F(ScreenBuffer, HonoursTheSurfacePitch)
{
    // Rows of the surface lie further apart than width x pixel size: the padding must stay untouched and
    // every row must start at its pitch.
    const std::vector<uint8_t> palette = rampPalette();
    for (int32_t bpp : {16, 32})
    {
        SCOPED_TRACE(bpp);
        screenBufferCreate(30, 20, 60, 40);
        screenBufferSetPalette(palette.data(), bpp == 16 ? 0xF800 : kR, bpp == 16 ? 0x07E0 : kG,
                               bpp == 16 ? 0x001F : kB);
        fillPattern(30, 20);
        const int32_t padding = 24;
        const uint32_t *packed = screenBufferPackedPalette();
        if (bpp == 16)
        {
            Converted c = present<uint16_t>(60, 40, 16, padding);
            // The packed table has 32-bit entries, but these masks use just the low 16 bits, so
            // the cast below loses nothing.
            for (int32_t y = 0; y < 40; y++)
            {
                for (int32_t x = 0; x < 60; x++)
                    ASSERT_EQ(pixelAt<uint16_t>(c, x, y), (uint16_t)packed[patternAt(x / 2, y / 2)]);
                // Pixels end at byte 60 * 2 = 120 and the pitch is 144, which leaves 24 guard
                // bytes to check.
                for (int32_t b = 120; b < c.pitch; b++)
                    ASSERT_EQ(c.bytes[(size_t)y * c.pitch + b], 0xA5) << "padding of row " << y << " overwritten";
            }
        }
        else
        {
            Converted c = present<uint32_t>(60, 40, 32, padding);
            for (int32_t y = 0; y < 40; y++)
            {
                for (int32_t x = 0; x < 60; x++)
                    ASSERT_EQ(pixelAt<uint32_t>(c, x, y), packed[patternAt(x / 2, y / 2)]);
                // Here the pixels end at 60 * 4 = 240 and the pitch is 264.
                for (int32_t b = 240; b < c.pitch; b++)
                    ASSERT_EQ(c.bytes[(size_t)y * c.pitch + b], 0xA5) << "padding of row " << y << " overwritten";
            }
        }
    }
}

TEST_F(ScreenBuffer, WritesNothingItCannotConvert)
{
    const std::vector<uint8_t> palette = rampPalette();
    screenBufferCreate(8, 8, 8, 8);
    screenBufferSetPalette(palette.data(), kR, kG, kB);
    fillPattern(8, 8);
    // The first two cases have a pitch wide enough for their depth, so the depth alone must stop
    // them. The last two have a valid depth and a pitch of 28 against 32 bytes, and 15 against 16.
    struct Case
    {
        int32_t bpp, pitch;
        const char *why;
    } cases[] = {
        {8, 8 * 4, "an 8-bit surface"},
        {12, 8 * 4, "an unknown depth"},
        {32, 8 * 4 - 4, "a pitch shorter than a row"},
        {16, 8 * 2 - 1, "a 2-byte pitch shorter than a row"},
    };
    for (const Case &k : cases)
    {
        std::vector<uint8_t> out(8 * 8 * 4, 0x5A);
        screenBufferPresent(out.data(), k.bpp, k.pitch);
        for (uint8_t b : out)
            ASSERT_EQ(b, 0x5A) << "nothing should be written for " << k.why;
    }
    // From here on the module has no buffer, and the pixel pointer must be null rather than stale.
    screenBufferDestroy();
    EXPECT_EQ(screenBufferPixels(), nullptr);
    std::vector<uint8_t> out(64, 0x5A);
    screenBufferPresent(out.data(), 32, 32); // no buffer: nothing happens
    EXPECT_EQ(out[0], 0x5A);
}

TEST_F(ScreenBuffer, EqualSizesMapPixelForPixel)
{
    const std::vector<uint8_t> palette = rampPalette();
    screenBufferCreate(33, 17, 33, 17); // odd sizes: the unrolled loop's tail
    screenBufferSetPalette(palette.data(), kR, kG, kB);
    fillPattern(33, 17);
    // A depth of 24 given to screenBufferPresent means four-byte pixels with the top byte zero,
    // hence uint32_t. Packed three-byte pixels go through screenBufferPresentBytes.
    Converted c = present<uint32_t>(33, 17, 24, 0);
    const uint32_t *packed = screenBufferPackedPalette();
    for (int32_t y = 0; y < 17; y++)
        for (int32_t x = 0; x < 33; x++)
            ASSERT_EQ(pixelAt<uint32_t>(c, x, y), packed[patternAt(x, y)]);
    // Entry 3 of the ramp is (3, 252, 1): the fourth byte of a palette entry is ignored.
    EXPECT_EQ(packed[3], 0x0003FC01u);
}

TEST_F(ScreenBuffer, ThreeBytePixelsByBytesPerPixel)
{
    const std::vector<uint8_t> palette = rampPalette();
    screenBufferCreate(33, 5, 66, 10); // scaled both ways, odd width: the unrolled loop's tail
    screenBufferSetPalette(palette.data(), kR, kG, kB);
    fillPattern(33, 5);
    const int32_t padding = 3;
    // The pitch is 201, an odd number, so every second row starts at an odd offset.
    const int32_t pitch = 66 * 3 + padding;
    std::vector<uint8_t> out((size_t)pitch * 10, 0xA5);
    screenBufferPresentBytes(out.data(), 3, pitch);
    const uint32_t *packed = screenBufferPackedPalette();
    for (int32_t y = 0; y < 10; y++)
    {
        for (int32_t x = 0; x < 66; x++)
        {
            // The lowest byte of the packed colour comes first: 0x00C83764 is stored as 64, 37,
            // C8.
            const uint8_t *p = out.data() + (size_t)y * pitch + (size_t)x * 3;
            const uint32_t v = packed[patternAt(x / 2, y / 2)];
            ASSERT_EQ(p[0] | p[1] << 8 | p[2] << 16, (int)(v & 0xFFFFFF)) << "pixel " << x << "," << y;
        }
        for (int32_t b = 66 * 3; b < pitch; b++)
            ASSERT_EQ(out[(size_t)y * pitch + b], 0xA5) << "the row's padding stays untouched";
    }
    // Other byte counts and a pitch too short for three-byte rows write nothing.
    std::vector<uint8_t> guard(1024, 0x5A);
    // A pitch of 1024 would hold 66 pixels of either size, so the byte count alone must stop these
    // two calls. The third has a valid count but 197 bytes for rows of 198.
    screenBufferPresentBytes(guard.data(), 1, 1024);
    screenBufferPresentBytes(guard.data(), 5, 1024);
    screenBufferPresentBytes(guard.data(), 3, 66 * 3 - 1);
    EXPECT_EQ(std::vector<uint8_t>(1024, 0x5A), guard);
}

} // namespace
