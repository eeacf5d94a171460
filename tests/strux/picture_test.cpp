// Picture decoders: real-tool fixtures against Pillow and djpeg, and small hand-made files with one oddity each.
#include "picture.h"
#include "imagetest.h"
#include "util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A file that can't be opened gives an empty vector, the same as an empty file, so callers test
// for emptiness to find a missing fixture.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool toolsPresent()
{
    // Each check passes on exit status 0. `command -v` is a shell builtin, so cjpeg and djpeg are
    // looked up on the PATH through system(), while convert must sit at its fixed path.
    return system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0 && access("/usr/bin/convert", X_OK) == 0 &&
           system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") == 0;
}

// The fixtures of this test process: ctest runs tests in parallel processes, each writes its own copy.
std::string fixtureDirectory; // defined before its cleanup, so destroyed after it

// The first successful call creates the directory and later calls return the same path. If mkdtemp
// fails the string stays empty and the next call tries again.
std::string fixtureDir()
{
    std::string &dir = fixtureDirectory;
    if (dir.empty())
    {
        // The build tree need not hold tests/strux yet: make it first.
        std::string parent = std::string(THORNVEL_BINARY_DIR) + "/tests/strux";
        // The results of both mkdir calls are ignored because an existing directory is the normal
        // case. mkdir doesn't create parents, so the outer directory has to come first.
        mkdir((std::string(THORNVEL_BINARY_DIR) + "/tests").c_str(), 0755);
        mkdir(parent.c_str(), 0755);
        std::string pattern = parent + "/picture_fixtures_XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable,
        // zero-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (mkdtemp(buffer.data()))
            dir = buffer.data();
    }
    return dir;
}

// Removes this process's fixtures at exit.
struct FixtureCleanup
{
    ~FixtureCleanup()
    {
        // The empty check keeps rm from running without a directory name. The outer if only
        // consumes the result of system(); a failed removal changes nothing.
        if (!fixtureDir().empty() && system(("rm -rf '" + fixtureDir() + "'").c_str()) != 0)
            return;
    }
} fixtureCleanup;

// One manifest record. The kind picks the check: "reject" files must be refused, "jpeg" files may
// differ slightly from their reference, and other kinds must match it exactly.
struct Fixture
{
    std::string name, kind;
    int width, height;
};

// Runs the Python script, which fills the fixture directory, then reads back its manifest. A
// failed script or an absent manifest gives an empty list, which the caller must treat as an
// error.
std::vector<Fixture> makeFixtures()
{
    std::string dir = fixtureDir();
    std::string cmd =
        "/usr/bin/python3 " + std::string(THORNVEL_SOURCE_DIR) + "/tests/strux/picture_fixtures.py " + dir;
    if (system(cmd.c_str()) != 0)
        return {};
    std::vector<Fixture> list;
    std::ifstream m(dir + "/manifest.txt");
    Fixture f;
    // Fields are split at whitespace, so names can't contain spaces. Reading stops at the first
    // incomplete record.
    while (m >> f.name >> f.kind >> f.width >> f.height)
        list.push_back(f);
    return list;
}

// Decodes into a buffer with a canary border; returns the result code.
int decodeInto(const std::vector<uint8_t> &file, int width, int height, std::vector<uint8_t> &pixels)
{
    // The buffer holds exactly width x height pixels of 4 bytes. The 0xAB fill makes a pixel the
    // decoder left out show up as a difference from the reference. The cast widens the product
    // before it is multiplied out.
    pixels.assign((size_t)width * height * 4, 0xAB);
    return imageDecode(file.data(), (int32_t)file.size(), pixels.data(), width * 4, width, height);
}

// Our BGRA bytes against RGBA reference bytes; returns the largest channel difference.
int largestDifference(const std::vector<uint8_t> &ours, int ourWidth, const std::vector<uint8_t> &rgba, int refWidth,
                      int width, int height, std::string *where)
{
    int worst = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
        {
            // The two images may have different row widths, so a decoded part can be compared with
            // the top-left corner of a larger reference.
            const uint8_t *o = &ours[((size_t)y * ourWidth + x) * 4];
            const uint8_t *r = &rgba[((size_t)y * refWidth + x) * 4];
            // Red and blue swap places between the two layouts, so index 2 is compared with index
            // 0 and the reverse. The bytes promote to int, so the differences can be negative
            // before abs.
            int d[4] = {abs(o[2] - r[0]), abs(o[1] - r[1]), abs(o[0] - r[2]), abs(o[3] - r[3])};
            for (int k = 0; k < 4; k++)
                if (d[k] > worst)
                {
                    // The text is rebuilt only when the maximum rises, so it names the first pixel
                    // in row order with the largest difference. With identical images the caller's
                    // string stays as it was.
                    worst = d[k];
                    std::ostringstream s;
                    s << "pixel (" << x << ", " << y << ") ours BGRA " << (int)o[0] << "," << (int)o[1] << ","
                      << (int)o[2] << "," << (int)o[3] << " reference RGBA " << (int)r[0] << "," << (int)r[1] << ","
                      << (int)r[2] << "," << (int)r[3];
                    *where = s.str();
                }
        }
    return worst;
}

TEST(PictureDecode, RealToolFixturesMatchTheirReference)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL, /usr/bin/convert, cjpeg and djpeg (tools/install-deps)";
    std::vector<Fixture> fixtures = makeFixtures();
    // Without this lower bound, an empty or shortened manifest would let the loop pass while
    // testing little or nothing.
    ASSERT_GT(fixtures.size(), 40u) << "the fixture script wrote no manifest";
    for (const Fixture &f : fixtures)
    {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> file = readFile(fixtureDir() + "/" + f.name);
        ASSERT_FALSE(file.empty());
        std::vector<uint8_t> pixels;
        if (f.kind == "reject")
        {
            // The manifest size isn't used for files to be refused; 64 x 64 is just a destination
            // to offer the decoder.
            EXPECT_EQ(decodeInto(file, 64, 64, pixels), -1) << "expected the decoder to refuse " << f.name;
            continue;
        }
        int32_t w = 0, h = 0;
        imageGetDimensions(file.data(), (int32_t)file.size(), &w, &h);
        EXPECT_EQ(w, f.width);
        EXPECT_EQ(h, f.height);
        std::vector<uint8_t> reference = readFile(fixtureDir() + "/" + f.name + ".rgba");
        // The reference is bare RGBA with no header, so its size must be exactly 4 bytes per pixel
        // before it can be indexed.
        ASSERT_EQ(reference.size(), (size_t)f.width * f.height * 4);
        ASSERT_EQ(decodeInto(file, f.width, f.height, pixels), 0);
        std::string where;
        int worst = largestDifference(pixels, f.width, reference, f.width, f.width, f.height, &where);
        // JPEG decoders may round the inverse transform and colour conversion differently, so 2
        // steps per channel are allowed. The other formats must give exact values.
        int tolerance = f.kind == "jpeg" ? 2 : 0;
        EXPECT_LE(worst, tolerance) << "largest difference at " << where;

        if (f.width <= 5 || f.height <= 3)
            continue;
        // A smaller destination receives the top-left part only, and nothing beyond it is touched.
        int sw = f.width - 5, sh = f.height - 3;
        // Two spare columns and one spare row surround the destination. A 37 x 23 picture gives a
        // 32 x 20 destination inside a 34 x 21 buffer, with a stride of 34 * 4 bytes.
        std::vector<uint8_t> part((size_t)(sw + 2) * (sh + 1) * 4, 0xCD);
        ASSERT_EQ(imageDecode(file.data(), (int32_t)file.size(), part.data(), (sw + 2) * 4, sw, sh), 0);
        worst = largestDifference(part, sw + 2, reference, f.width, sw, sh, &where);
        EXPECT_LE(worst, tolerance) << "smaller destination, largest difference at " << where;
        bool untouched = true;
        for (int y = 0; y < sh + 1; y++)
            for (int x = 0; x < sw + 2; x++)
                if ((x >= sw || y >= sh) && part[((size_t)y * (sw + 2) + x) * 4] != 0xCD)
                    untouched = false;
        EXPECT_TRUE(untouched) << "pixels outside the destination width and height were written";

        // Cut short, the file is refused or decoded without reading past its end.
        std::vector<uint8_t> cut(file.begin(), file.begin() + (long)(file.size() * 2 / 3));
        std::vector<uint8_t> scratch;
        int rc = decodeInto(cut, f.width, f.height, scratch);
        // For PCX and animated files no result is asserted, and the call only has to return. An
        // animated file, for one, may still hold its whole first frame after the cut.
        if (f.name.find(".pcx") == std::string::npos && f.name.find("animated") == std::string::npos)
        {
            EXPECT_EQ(rc, -1) << "a file cut to two thirds should be refused";
        }
    }
}

TEST(PictureDecode, Adam7DecodesLikeItsNonInterlacedTwin)
{
    if (!toolsPresent())
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL and /usr/bin/convert (tools/install-deps)";
    // This test may run in a process of its own, where the fixtures don't exist yet. If the other
    // fixture test ran earlier in the same process, its files are reused.
    if (readFile(fixtureDir() + "/manifest.txt").empty())
        makeFixtures();
    for (const char *name : {"rgba8.png", "pal4.png", "grey1.png", "grey8.png", "rgb_trns.png"})
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> plain = readFile(fixtureDir() + "/" + name);
        std::vector<uint8_t> adam7 = readFile(fixtureDir() + "/adam7_" + name);
        ASSERT_FALSE(plain.empty());
        ASSERT_FALSE(adam7.empty());
        // The files must differ as bytes, otherwise the comparison below would compare one file
        // with itself.
        EXPECT_NE(plain, adam7);
        std::vector<uint8_t> a, b;
        // 37 x 23 isn't a multiple of 8 either way (4 * 8 + 5 and 2 * 8 + 7), so the Adam7 passes
        // also have to deal with partial 8 x 8 blocks at the right and bottom.
        ASSERT_EQ(decodeInto(plain, 37, 23, a), 0);
        ASSERT_EQ(decodeInto(adam7, 37, 23, b), 0);
        EXPECT_EQ(a, b);
    }
}

// ---- hand-made files ---------------------------------------------------------------------------------------

void putBE32(std::vector<uint8_t> &v, uint32_t x)
{
    // Most significant byte first, as PNG and zlib store their numbers: 0x01020304 becomes 1, 2,
    // 3, 4.
    for (int s = 24; s >= 0; s -= 8)
        v.push_back((uint8_t)(x >> s));
}

void pngChunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &body)
{
    // The length counts the body only, not the type or the CRC.
    putBE32(png, (uint32_t)body.size());
    // Exactly four characters are copied, so the type must have that length; the string's
    // terminator is left out.
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    putBE32(png, 0); // the decoder does not check chunk CRCs
}

// Signature plus IHDR, with no check of the values, so tests can build headers that PNG forbids.
// Callers append IDAT and IEND themselves.
std::vector<uint8_t> pngWithHeader(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0)
{
    std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr.push_back((uint8_t)depth);
    ihdr.push_back((uint8_t)colorType);
    // Compression method and filter method; PNG defines only 0 for both.
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back((uint8_t)interlace);
    pngChunk(png, "IHDR", ihdr);
    return png;
}

// A zlib stream of stored blocks (no compression) around raw bytes.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t> &raw, bool damageLength = false)
{
    // The zlib header for deflate with a 32 KB window. Read as one big-endian number it must be
    // divisible by 31: 0x7801 is 30721, or 31 * 991.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t done = 0;
    // The body runs at least once, so empty input still gives one final block of length 0.
    do
    {
        // A stored block has a 16-bit length, so longer input is split: 131071 bytes become blocks
        // of 65535, 65535 and 1.
        size_t n = std::min<size_t>(raw.size() - done, 65535);
        // Bit 0 marks the last block and the next two bits, both 0, mean "stored". The rest of the
        // byte is padding, because the length starts on a byte boundary.
        z.push_back(done + n == raw.size() ? 1 : 0);
        uint16_t len = (uint16_t)n, nlen = (uint16_t)~len;
        // One flipped bit is enough to break the rule that the second number is the complement of
        // the first.
        if (damageLength)
            nlen ^= 1;
        z.push_back((uint8_t)len);
        z.push_back((uint8_t)(len >> 8));
        z.push_back((uint8_t)nlen);
        z.push_back((uint8_t)(nlen >> 8));
        z.insert(z.end(), raw.begin() + (long)done, raw.begin() + (long)(done + n));
        done += n;
    } while (done < raw.size());
    // Zero stands in the place of the Adler-32 checksum. Streams that are expected to decode carry
    // it too, so these tests rely on a decoder that doesn't compare it.
    putBE32(z, 0);
    return z;
}

TEST(PictureDecode, PngHeaderChecks)
{
    struct Case
    {
        const char *what;
        uint32_t width, height;
        int depth, colorType, interlace, expected;
    } cases[] = {
        {"16-bit RGB", 2, 2, 16, 2, 0, -1},
        {"width 0", 0, 2, 8, 2, 0, -1},
        {"width 2^31", 0x80000000u, 1, 8, 0, 0, -1},
        {"colour type 5", 2, 2, 8, 5, 0, -1},
        {"interlace method 2", 2, 2, 8, 2, 2, -1},
        {"row of 131072 bytes", 32768, 1, 8, 6, 0, -1},
        {"row of 131070 bytes", 43690, 1, 8, 2, 0, 0},
        {"grey 1-bit", 9, 1, 1, 0, 0, 0},
    };
    // The two long rows sit on either side of the 131072-byte mark: 32768 * 4 = 131072 must be
    // refused, 43690 * 3 = 131070 must decode.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> png = pngWithHeader(c.width, c.height, c.depth, c.colorType, c.interlace);
        // Adding 7 rounds up to whole bytes: 9 pixels of 1 bit take (9 + 7) / 8 = 2 bytes. The
        // 64-bit type is needed because a width of 2^31 at 8 bits overflows 32 bits.
        uint64_t rowBytes = ((uint64_t)c.width * (c.colorType == 2 ? 3 : c.colorType == 6 ? 4 : 1) * c.depth + 7) / 8;
        // One row of zeros with its leading filter byte. Above 200000 bytes a single byte is used
        // instead, so the 2^31 width doesn't allocate 2 GB.
        std::vector<uint8_t> raw(rowBytes < 200000 ? rowBytes + 1 : 1, 0);
        if (c.colorType == 0 && c.depth == 1)
            raw = {0, 0xA5, 0x80}; // 1010 0101 1: black and white alternate
        pngChunk(png, "IDAT", storedZlib(raw));
        pngChunk(png, "IEND", {});
        std::vector<uint8_t> pixels(16 * 4, 0);
        // The destination is 16 x 1, so the 43690-pixel row also has to be cut to fit.
        EXPECT_EQ(imageDecode(png.data(), (int32_t)png.size(), pixels.data(), 64, 16, 1), c.expected);
        if (c.colorType == 0 && c.depth == 1)
        {
            // 0xA5 gives 1 0 1 0 0 1 0 1 and the top bit of 0x80 gives the ninth pixel; its other
            // seven bits are padding. A 1 becomes 255.
            const uint8_t expect[9] = {255, 0, 255, 0, 0, 255, 0, 255, 255};
            for (int x = 0; x < 9; x++)
            {
                EXPECT_EQ(pixels[x * 4], expect[x]) << "pixel " << x;
                EXPECT_EQ(pixels[x * 4 + 1], expect[x]);
                EXPECT_EQ(pixels[x * 4 + 3], 255);
            }
        }
    }
}

TEST(PictureDecode, DamagedInflateStreamsAreRefused)
{
    // Filter type 0, then one RGB pixel: red 10, green 20, blue 30.
    std::vector<uint8_t> raw = {0, 10, 20, 30};
    // A stored block whose length and complement disagree.
    std::vector<uint8_t> png = pngWithHeader(1, 1, 8, 2);
    pngChunk(png, "IDAT", storedZlib(raw, true));
    pngChunk(png, "IEND", {});
    uint8_t pixel[4] = {};
    EXPECT_EQ(imageDecode(png.data(), (int32_t)png.size(), pixel, 4, 1, 1), -1);

    // A back-reference before the start of the stream (fixed Huffman: length 3, distance 1 as the first symbol).
    png = pngWithHeader(1, 1, 8, 2);
    // After the zlib header, the low bits of 0x03 say final block, fixed codes. The next seven
    // bits are 0000001, symbol 257 (length 3), and five zero bits give distance 1, while no output
    // exists yet.
    std::vector<uint8_t> z = {0x78, 0x01, 0x03, 0x02, 0x00, 0x00};
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", {});
    EXPECT_EQ(imageDecode(png.data(), (int32_t)png.size(), pixel, 4, 1, 1), -1);

    // A chunk whose length runs past the end of the data.
    png = pngWithHeader(1, 1, 8, 2);
    // The length claims 1000 bytes, but only the type and 3 bytes follow.
    putBE32(png, 1000);
    png.insert(png.end(), {'I', 'D', 'A', 'T', 1, 2, 3});
    EXPECT_EQ(imageDecode(png.data(), (int32_t)png.size(), pixel, 4, 1, 1), -1);

    // The good twin decodes.
    png = pngWithHeader(1, 1, 8, 2);
    pngChunk(png, "IDAT", storedZlib(raw));
    pngChunk(png, "IEND", {});
    // Success here shows that the stored-block refusal above comes from the damaged length, not
    // from the way the file is built. The output is BGRA with alpha 255, as the file has no alpha.
    ASSERT_EQ(imageDecode(png.data(), (int32_t)png.size(), pixel, 4, 1, 1), 0);
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 10);
    EXPECT_EQ(pixel[3], 255);
}

std::vector<uint8_t> pcxFile(int planes, int width, int height)
{
    std::vector<uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    // PCX stores the last column and row, not the size, so width 4 is written as 3. Only low bytes
    // are set, which limits this builder to 255 pixels each way.
    f[8] = (uint8_t)(width - 1);
    f[10] = (uint8_t)(height - 1);
    f[65] = (uint8_t)planes;
    f[66] = (uint8_t)width;
    // PCX marks a run by setting the top two bits of a byte. Masking with 0x3F keeps them clear,
    // so each byte is a literal and no run-length encoding is needed.
    for (int i = 0; i < width * height * planes; i++)
        f.push_back((uint8_t)(i & 0x3F));
    // The value 12 announces the 256-colour palette, which takes up the last 768 bytes of the
    // file.
    f.push_back(12);
    for (int i = 0; i < 768; i++)
        f.push_back((uint8_t)i);
    return f;
}

TEST(PictureDecode, PcxPlaneCounts)
{
    for (int planes : {1, 2, 3, 4})
    {
        SCOPED_TRACE(planes);
        std::vector<uint8_t> f = pcxFile(planes, 4, 2);
        // The 0x5A fill reveals a decoder that writes some pixels before it notices the
        // unsupported plane count.
        std::vector<uint8_t> pixels(4 * 2 * 4, 0x5A);
        int rc = imageDecode(f.data(), (int32_t)f.size(), pixels.data(), 16, 4, 2);
        if (planes == 1 || planes == 3)
        {
            EXPECT_EQ(rc, 0);
            continue;
        }
        EXPECT_EQ(rc, -1) << "a plane count we do not read must fail";
        EXPECT_EQ(pixels, std::vector<uint8_t>(32, 0x5A)) << "the destination must stay unchanged";
    }
}

// Writes only the low bytes of width and height, so a larger size needs bytes 13 and 15 set by the
// caller. In the descriptor, 0x10 means right to left and 0x20 top down; with 0 the rows run
// bottom up.
std::vector<uint8_t> tgaHeader(int type, int width, int height, int depth, int descriptor)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = (uint8_t)type;
    t[12] = (uint8_t)width;
    t[14] = (uint8_t)height;
    t[16] = (uint8_t)depth;
    t[17] = (uint8_t)descriptor;
    return t;
}

TEST(PictureDecode, Tga16BitColoursAndRunLengthPackets)
{
    // Two 5-5-5 pixels: each component is multiplied by 8; the top bit is not alpha.
    std::vector<uint8_t> t = tgaHeader(2, 2, 1, 16, 0);
    // Little-endian pairs: 0x801F and 0x7FE0. A full component of 31 becomes 31 * 8 = 248, not
    // 255.
    t.insert(t.end(), {0x1F, 0x80, 0xE0, 0x7F}); // blue 31 (with bit 15), red 31 green 31
    uint8_t px[8];
    ASSERT_EQ(imageDecode(t.data(), (int32_t)t.size(), px, 8, 2, 1), 0);
    EXPECT_EQ(px[0], 248);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[4], 0);
    EXPECT_EQ(px[5], 248);
    EXPECT_EQ(px[6], 248);

    // Run-length grey, right to left and top down: a run of 2, then one raw pixel, 3 x 1.
    t = tgaHeader(11, 3, 1, 8, 0x30);
    // 0x81 has the top bit set, so it is a run of 1 + 1 pixels of value 50; 0x00 is a raw packet
    // of one pixel, 200. File order 50, 50, 200 is stored right to left and so reads 200, 50, 50.
    t.insert(t.end(), {0x81, 50, 0x00, 200});
    uint8_t row[12];
    ASSERT_EQ(imageDecode(t.data(), (int32_t)t.size(), row, 12, 3, 1), 0);
    EXPECT_EQ(row[0], 200);
    EXPECT_EQ(row[4], 50);
    EXPECT_EQ(row[8], 50);

    // A run that needs more pixels than the file holds is refused.
    t = tgaHeader(10, 3, 3, 24, 0);
    // One raw packet delivers a single 3-byte pixel where the picture needs nine.
    t.insert(t.end(), {0x00, 1, 2, 3});
    uint8_t big[36];
    EXPECT_EQ(imageDecode(t.data(), (int32_t)t.size(), big, 12, 3, 3), -1);
}

TEST(PictureDecode, Recognition)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> header;
        int isTga;
    } cases[] = {
        {"true-colour TGA", tgaHeader(2, 1, 1, 24, 0), 1},
        {"TGA type 4", tgaHeader(4, 1, 1, 24, 0), 0},
        {"TGA depth 15", tgaHeader(2, 1, 1, 15, 0), 0},
        {"TGA interleaving bits", tgaHeader(2, 1, 1, 24, 0x40), 0},
        {"TGA colour map type 2",
         []
         {
             // The builder can't set the colour map type, so a lambda called on the spot patches
             // byte 1.
             auto t = tgaHeader(2, 1, 1, 24, 0);
             t[1] = 2;
             return t;
         }(),
         0},
    };
    for (Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The copy is taken before the header grows, so the same header is tested at exactly 18
        // bytes and again with one 24-bit pixel behind it.
        std::vector<uint8_t> exact18 = c.header;
        EXPECT_EQ(imageIsTga(exact18.data(), 18), 0) << "exactly 18 bytes is too short";
        c.header.insert(c.header.end(), {1, 2, 3});
        EXPECT_EQ(imageIsTga(c.header.data(), (int32_t)c.header.size()), c.isTga);
    }
    const uint8_t junk[20] = {'X', 'Y'};
    uint8_t px[4];
    EXPECT_EQ(imageDecode(junk, sizeof(junk), px, 4, 1, 1), -1);
    // Starting from 7 shows that the zeros below were written by the call.
    int32_t w = 7, h = 7;
    imageGetDimensions(junk, sizeof(junk), &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    std::vector<uint8_t> tga = tgaHeader(2, 9, 5, 24, 0);
    // The vector holds 18 bytes but the call is told 15, which cuts through the height field in
    // bytes 14 and 15.
    imageQueryDimensions(tga.data(), 15, &w, &h);
    EXPECT_EQ(w, 0) << "fewer than 16 bytes give 0 x 0";
    tga.push_back(0);
    imageQueryDimensions(tga.data(), (int32_t)tga.size(), &w, &h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 5);
}

std::vector<uint8_t> gifFile(const std::vector<uint8_t> &lzw, int minCode, int width, int height)
{
    // The flag 0x80 announces a global colour table, and its zero size bits mean two entries.
    // Sizes are written as low bytes, so they must stay below 256.
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', (uint8_t)width, 0, (uint8_t)height, 0, 0x80, 0, 0};
    // Entry 0 is black and entry 1 is red (255, 0, 0).
    for (int i = 0; i < 2; i++)
        g.insert(g.end(), {(uint8_t)(i * 255), 0, 0});
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, (uint8_t)width, 0, (uint8_t)height, 0, 0, (uint8_t)minCode});
    // The codes go into one sub-block whose length is a single byte, so they may take up at most
    // 255 bytes.
    g.push_back((uint8_t)lzw.size());
    g.insert(g.end(), lzw.begin(), lzw.end());
    // A zero length ends the sub-blocks and 0x3B ends the file.
    g.insert(g.end(), {0, 0x3B});
    return g;
}

TEST(PictureDecode, GifStreams)
{
    // Codes of 3 bits: clear (4), 1, 0, 1, end (5): pixels red, black, red.
    // Bits LSB first: 100 001 000 001 101 -> 0x0C, 0x52 (+ padding)
    std::vector<uint8_t> good = gifFile({0x0C, 0x52}, 2, 3, 1);
    uint8_t px[12];
    // By the end code the next free entry has reached 8, so a decoder may widen to 4 bits there.
    // The padding bit is 0, so the code reads as 5 either way.
    ASSERT_EQ(imageDecode(good.data(), (int32_t)good.size(), px, 12, 3, 1), 0);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[6], 0);
    EXPECT_EQ(px[10], 255);
    // A code beyond the next table entry: clear (4), 1, then 7 while the next free code is 6.
    std::vector<uint8_t> bad = gifFile({0xCC, 0x01}, 2, 3, 1);
    // Code 6, equal to the next free entry, would be legal in LZW, since it repeats the previous
    // string plus its first pixel. Code 7 has no meaning yet.
    EXPECT_EQ(imageDecode(bad.data(), (int32_t)bad.size(), px, 12, 3, 1), -1);
    // Something other than an image descriptor after the header.
    std::vector<uint8_t> noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B, 0, 0};
    // The flags are 0, so no colour table follows and the 0x3B stands exactly where the image
    // descriptor's 0x2C belongs.
    EXPECT_EQ(imageDecode(noImage.data(), (int32_t)noImage.size(), px, 4, 1, 1), -1);
}

TEST(PictureDecode, BmpHeaderChecks)
{
    // Builds a 2-pixel-wide BMP from the four fields the cases vary; the rest of the header stays
    // the same.
    auto bmp = [](int bits, int compression, int planes, int height)
    {
        // 14 + 40 header bytes, a palette of 256 entries of 4 bytes, and 64 bytes for pixels. Two
        // 8-bit rows padded to 4 bytes need 8 of those, while 100 rows of 32-bit pixels need 800.
        std::vector<uint8_t> b(54 + 1024 + 64, 0);
        b[0] = 'B';
        b[1] = 'M';
        writeLE32(&b[10], 54 + 1024);
        writeLE32(&b[14], 40);
        writeLE32(&b[18], 2);
        writeLE32(&b[22], (uint32_t)height);
        writeLE16(&b[26], (uint16_t)planes);
        writeLE16(&b[28], (uint16_t)bits);
        writeLE32(&b[30], (uint32_t)compression);
        return b;
    };
    struct Case
    {
        const char *what;
        std::vector<uint8_t> file;
        int expected;
    } cases[] = {
        {"8-bit", bmp(8, 0, 1, 2), 0},
        {"run-length 8-bit", bmp(8, 1, 1, 2), -1},
        {"run-length 4-bit", bmp(4, 2, 1, 2), -1},
        {"2 planes", bmp(8, 0, 2, 2), -1},
        {"height 0", bmp(8, 0, 1, 0), -1},
        {"2 bits per pixel", bmp(2, 0, 1, 2), -1},
        {"rows past the end of the file", bmp(32, 0, 1, 100), -1},
    };
    for (Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        uint8_t px[2 * 2 * 4];
        EXPECT_EQ(imageDecode(c.file.data(), (int32_t)c.file.size(), px, 8, 2, 2), c.expected);
    }
}

TEST(PictureDecode, JpegSegmentChecks)
{
    // A Huffman table with three codes of length 1 cannot exist.
    std::vector<uint8_t> dht = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x16, 0x00, 3};
    // JPEG lists 16 counts, one per code length, and here the first is 3 although one bit
    // distinguishes only two codes. The segment length 0x16 is consistent: 2 + 1 + 16 + 3 = 22.
    dht.insert(dht.end(), 15, 0);
    dht.insert(dht.end(), {1, 2, 3});
    dht.insert(dht.end(), {0xFF, 0xD9});
    uint8_t px[4];
    EXPECT_EQ(imageDecode(dht.data(), (int32_t)dht.size(), px, 4, 1, 1), -1);
    // A scan before any frame header.
    std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9};
    // The scan header itself is well formed (length 8 = 2 + 1 + 2 + 3), but no frame has set a
    // size or components for it to use.
    EXPECT_EQ(imageDecode(scanFirst.data(), (int32_t)scanFirst.size(), px, 4, 1, 1), -1);
    // A segment length past the end of the data.
    std::vector<uint8_t> longSegment = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2, 3};
    // The segment claims 0x4000 = 16384 bytes, and 5 are left.
    EXPECT_EQ(imageDecode(longSegment.data(), (int32_t)longSegment.size(), px, 4, 1, 1), -1);
}

TEST(PictureDecode, LoadsThroughTheSharedBufferAndRefusesHugeSizes)
{
    ScratchDirectory dir;
    // A 3 x 2 true-colour TGA.
    std::vector<uint8_t> tga = tgaHeader(2, 3, 2, 24, 0x20);
    // Pixel i has blue i, green 2i and red 3i. Descriptor 0x20 stores rows top down, so pixel 5 is
    // also the last one in the result, with blue 5 and red 15.
    for (int i = 0; i < 6; i++)
        tga.insert(tga.end(), {(uint8_t)i, (uint8_t)(i * 2), (uint8_t)(i * 3)});
    writeWholeFile("small.tga", tga);
    uint8_t *pixels = nullptr;
    int32_t w = 0, h = 0;
    imageLoadFile("small.tga", &pixels, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels[5 * 4], 5);
    EXPECT_EQ(pixels[5 * 4 + 2], 15);
    // The loaded pixels belong to the caller, who releases them with free.
    free(pixels);

    std::vector<uint8_t> hugeTga = tgaHeader(2, 255, 255, 24, 0);
    // Sets the high bytes, giving 255 * 256 + 255 = 65535 each way.
    hugeTga[13] = hugeTga[15] = 255;
    struct Case
    {
        const char *what;
        std::vector<uint8_t> file;
        // The file is padded with zeros or cut to this length. At 4 bytes per pixel the three
        // large pictures don't fit in 32 bits: 2^30 x 4 needs 2^34 bytes, whose low 32 bits are 0
        // and would pass for an empty picture.
        size_t length;
    } cases[] = {
        {"PNG of 2^30 x 4", pngWithHeader(1u << 30, 4, 8, 6), 64},
        {"PNG of 40000 x 40000", pngWithHeader(40000, 40000, 8, 0), 64},
        {"TGA of 65535 x 65535", hugeTga, 64},
        {"not a picture", std::vector<uint8_t>(40, 'x'), 40},
        {"fewer than 16 bytes", tgaHeader(2, 1, 1, 24, 0), 15},
    };
    for (Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        c.file.resize(c.length, 0);
        writeWholeFile("big.bin", c.file);
        // A non-null marker, so the check below proves that the loader itself stored the null. It
        // must never be read or freed.
        pixels = (uint8_t *)1;
        imageLoadFile("big.bin", &pixels, &w, &h);
        EXPECT_EQ(pixels, nullptr) << "the load must refuse, not allocate or overflow";
    }
    imageLoadFile("missing.png", &pixels, &w, &h);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
}

} // namespace
