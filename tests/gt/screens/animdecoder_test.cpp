// The ANM decoder on files our writer makes: the open checks, the records in order, going back, and malformed
// pages and runs that must stop inside the data and the image.
#include "animdecoder.h"
#include "anmwriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace datawriter;

namespace
{
struct Opened
{
    Bytes data;
    int32_t result;
    explicit Opened(Bytes bytes) : data(std::move(bytes)) { result = anmOpen(data.data(), (int32_t)data.size()); }
    ~Opened() { anmClose(); }
};

Bytes withPageCount(size_t size, uint16_t pages)
{
    Bytes b(size, 0);
    memcpy(b.data(), "LPF ", 4);
    b[6] = (uint8_t)pages;
    b[7] = (uint8_t)(pages >> 8);
    return b;
}

Bytes image(const Bytes &, int32_t n)
{
    const uint8_t *p = anmDecodeFrame(n);
    return Bytes(p, p + ANM_IMAGE_SIZE);
}
} // namespace

TEST(AnmDecoder, OpenChecksTheTablesFitTheFile)
{
    const struct
    {
        size_t size;
        uint16_t pages;
        int32_t expected;
    } cases[] = {
        {1023, 0, -1},  // shorter than the header tables
        {1300, 50, -2}, // 276 bytes after the first 1024, fewer than 300
        {1280, 0, 0},   // the palette ends at 0x500: no page is needed
        {1100, 0, -1},  // passes the size rule but ends inside its palette
        {1290, 3, -2},  // passes the rule from 1024 but its descriptors run past the end
        {1298, 3, 0},   // three descriptors end at 0x512
        {0x500 + 6 * 300, 300, 0},
    };
    for (const auto &c : cases)
    {
        Opened o(withPageCount(c.size, c.pages));
        EXPECT_EQ(c.expected, o.result) << c.size << " bytes with " << c.pages << " pages";
        if (o.result == 0)
        {
            EXPECT_NE(nullptr, anmDecodeFrame(1)) << "a file without records decodes to its image";
        }
    }
}

TEST(AnmDecoder, PaletteIsConvertedToRedGreenBlue)
{
    AnmImage a = sampleLogoAnm();
    a.palette[7][0] = 11;
    a.palette[7][1] = 22;
    a.palette[7][2] = 33;
    Opened o(anmFileBytes(a));
    ASSERT_EQ(0, o.result);
    const uint8_t *p = anmPalette();
    EXPECT_EQ(11, p[21]);
    EXPECT_EQ(22, p[22]);
    EXPECT_EQ(33, p[23]);
    EXPECT_EQ(6, anmFrameCount());
}

TEST(AnmDecoder, RecordsApplyInOrderAndGoingBackRestarts)
{
    Opened o(anmFileBytes(sampleLogoAnm()));
    ASSERT_EQ(0, o.result);
    const uint8_t *first = nullptr;
    for (int32_t n = 1; n <= 5; n++)
    {
        const uint8_t *p = anmDecodeFrame(n);
        EXPECT_EQ(sampleLogoFrame(n), Bytes(p, p + ANM_IMAGE_SIZE)) << "the image after records 0 to " << n - 1;
        if (!first)
            first = p;
        EXPECT_EQ(first, p) << "the image buffer stays the same";
    }
    // Frame 5 then frame 1: record 0 alone, over the last image (it covers every byte it writes).
    EXPECT_EQ(sampleLogoFrame(1), image(o.data, 1));
    // Jumping ahead applies every record between.
    EXPECT_EQ(sampleLogoFrame(4), image(o.data, 4));
}

TEST(AnmDecoder, ExtraDataIsSkippedRoundedToEven)
{
    // Record 2 carries three extra bytes: its runs start four bytes after the header.
    AnmImage a = sampleLogoAnm();
    ASSERT_EQ(3u, a.pages[0][2].extra.size());
    Opened o(anmFileBytes(a));
    image(o.data, 2);
    EXPECT_EQ(sampleLogoFrame(3), image(o.data, 3));
}

TEST(AnmDecoder, SkipsKeepThePreviousImage)
{
    AnmImage a;
    a.pages.resize(1);
    AnmRecord full;
    full.runs.longFill(0x3FFF, 5).longFill(0x3FFF, 5).longFill(0x3FFF, 5).longFill(0x3FFF, 5).fill(4, 5).end();
    AnmRecord spots;
    spots.runs.skip(10).copy({1, 2}).longSkip(1000).fill(3, 9).end();
    a.pages[0] = {full, spots};
    Opened o(anmFileBytes(a));
    image(o.data, 1);
    const Bytes got = image(o.data, 2);
    Bytes expected(ANM_IMAGE_SIZE, 5);
    expected[10] = 1;
    expected[11] = 2;
    expected[1012] = expected[1013] = expected[1014] = 9;
    EXPECT_EQ(expected, got);
}

TEST(AnmDecoder, MalformedRecordsStopInsideTheImageAndTheData)
{
    struct Case
    {
        const char *what;
        Bytes file;
        int32_t frame;
    };
    std::vector<Case> cases;
    {
        // Runs that would write far past the 65536-byte image.
        AnmImage a;
        a.pages.resize(1);
        AnmRecord r;
        for (int i = 0; i < 8; i++)
            r.runs.longFill(0x3FFF, 7).longCopy(Bytes(0x3FFF, 8));
        r.runs.end();
        a.pages[0] = {r};
        cases.push_back({"runs past the image", anmFileBytes(a), 1});
    }
    {
        // A record asked for that no page holds.
        AnmImage a = sampleLogoAnm();
        a.recordCount = 40;
        cases.push_back({"a missing page", anmFileBytes(a), 30});
    }
    {
        // The file ends in the middle of a copy run.
        Bytes f = anmFileBytes(sampleLogoAnm());
        f.resize(0xB00 + 0x10000 + 100);
        cases.push_back({"a cut second page", f, 5});
    }
    {
        // The second page's descriptor points past the data.
        Bytes f = anmFileBytes(sampleLogoAnm());
        f.resize(0xB00 + 0x10000);
        cases.push_back({"a page past the data", f, 5});
    }
    {
        // A record-size table that claims more records than the page has bytes.
        AnmImage a = sampleLogoAnm();
        Bytes f = anmFileBytes(a);
        f[0x500 + 2] = 0xFF;
        f[0x500 + 3] = 0x7F;
        f[0xB00 + 2] = 0xFF;
        f[0xB00 + 3] = 0x7F;
        cases.push_back({"a size table past the page", f, 3});
    }
    {
        // Skips that leave the image, then more codes.
        AnmImage a;
        a.pages.resize(1);
        AnmRecord r;
        r.runs.longSkip(0x7FFF).longSkip(0x7FFF).longSkip(0x7FFF).copy({1, 2, 3}).fill(200, 1).end();
        a.pages[0] = {r};
        cases.push_back({"skips past the image", anmFileBytes(a), 1});
    }
    for (Case &c : cases)
    {
        // A copy of exactly the file's length: a sanitizer run sees any read past it.
        Opened o(c.file);
        ASSERT_EQ(0, o.result) << c.what;
        for (int32_t n = 1; n <= c.frame; n++)
            EXPECT_NE(nullptr, anmDecodeFrame(n)) << c.what;
    }
}
