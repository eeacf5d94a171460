// Screenshots: numbered names, the PNG and TGA layouts, read back by Pillow and pngcheck, and failed writes.
#include "capture.h"
#include "hooks.h"
#include "imagetest.h"
#include "palette.h"
#include "screenshot.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{

struct TestFrame
{
    int32_t width, height, pitch;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette; // 256 x (R, G, B, 0)
};

TestFrame makeFrame(int32_t width, int32_t height, int32_t pitch)
{
    TestFrame f{width, height, pitch, std::vector<uint8_t>((size_t)pitch * height, 0xEE),
                std::vector<uint8_t>(1024, 0)};
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            f.pixels[(size_t)y * pitch + x] = (uint8_t)(x * 3 + y * 7);
    for (int i = 0; i < 256; i++)
    {
        f.palette[i * 4] = (uint8_t)i;
        f.palette[i * 4 + 1] = (uint8_t)(255 - i);
        f.palette[i * 4 + 2] = (uint8_t)(i * 5);
    }
    return f;
}

std::vector<std::string> chunkOrder(const std::vector<uint8_t> &png)
{
    std::vector<std::string> order;
    for (size_t pos = 8; pos + 8 <= png.size();)
    {
        uint32_t len = (uint32_t)png[pos] << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
        order.emplace_back((const char *)&png[pos + 4], 4);
        pos += 12 + len;
    }
    return order;
}

std::string runCapture(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p))
        out += buf;
    pclose(p);
    return out;
}

TEST(Screenshot, PngTakesTheNextFreeNumberAndReadsBack)
{
    ScratchDirectory dir;
    writeWholeFile("brax0000.png", {1});
    writeWholeFile("brax0001.png", {2});
    screenshotCounter = 0;
    TestFrame f = makeFrame(37, 19, 40);
    ConsoleCapture console;
    ASSERT_EQ(screenshotSavePng("brax0000.png", f.pixels.data(), f.width, f.height, f.pitch, f.palette.data(), 0), 0);
    EXPECT_EQ(console.take(), "Saved screenshot to brax0002.png\n");
    EXPECT_EQ(screenshotCounter, 3) << "counted past the two existing names and once for the screenshot";
    EXPECT_EQ(readWholeFile("brax0000.png"), std::vector<uint8_t>{1}) << "an existing file must not be touched";

    std::vector<uint8_t> png = readWholeFile("brax0002.png");
    std::vector<std::string> expected = {"IHDR", "tEXt", "PLTE", "IDAT", "IEND"};
    EXPECT_EQ(chunkOrder(png), expected) << "one IDAT, and the text before the palette";
    const char text[] = "Software\0Thornvel";
    EXPECT_NE(std::search(png.begin(), png.end(), text, text + sizeof(text) - 1), png.end());

    if (system("command -v pngcheck >/dev/null") == 0)
    {
        EXPECT_EQ(system("pngcheck -q brax0002.png >/dev/null"), 0) << "pngcheck refused the screenshot";
    }
    if (!pillowPresent())
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL (tools/install-deps) for the read-back";
    std::string info = runCapture("/usr/bin/python3 " + std::string(THORNVEL_SOURCE_DIR) +
                                  "/tests/strux/picture_readback.py brax0002.png");
    EXPECT_EQ(info, "P 37 19\n");
    std::vector<uint8_t> pixels = readWholeFile("brax0002.png.pixels");
    ASSERT_EQ(pixels.size(), (size_t)37 * 19);
    for (int y = 0; y < 19; y++)
        for (int x = 0; x < 37; x++)
            ASSERT_EQ(pixels[(size_t)y * 37 + x], f.pixels[(size_t)y * f.pitch + x]) << "pixel " << x << ", " << y;
    std::vector<uint8_t> palette = readWholeFile("brax0002.png.palette");
    ASSERT_EQ(palette.size(), 768u);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(palette[i * 3 + c], f.palette[i * 4 + c]) << "palette entry " << i;
}

TEST(Screenshot, TgaLayoutBottomRowFirst)
{
    ScratchDirectory dir;
    screenshotCounter = 0;
    TestFrame f = makeFrame(320, 200, 320);
    ConsoleCapture console;
    ASSERT_EQ(screenshotSaveTga("brax0000.png", f.pixels.data(), 320, 200, 320, f.palette.data(), 1), 0);
    EXPECT_EQ(console.take(), "Saved screenshot to brax0000.tga\n");
    std::vector<uint8_t> tga = readWholeFile("brax0000.tga");
    ASSERT_EQ(tga.size(), 18u + 768 + 64000);
    const uint8_t head[18] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 0x40, 1, 200, 0, 8, 0};
    EXPECT_EQ(memcmp(tga.data(), head, 18), 0);
    // invert: the colour map is complemented, in B, G, R order.
    EXPECT_EQ(tga[18 + 5 * 3], 255 - f.palette[5 * 4 + 2]);
    EXPECT_EQ(tga[18 + 5 * 3 + 2], 255 - f.palette[5 * 4]);
    EXPECT_EQ(memcmp(&tga[18 + 768], &f.pixels[199 * 320], 320), 0) << "the first row in the file is the bottom row";
    if (!pillowPresent())
        GTEST_SKIP() << "needs /usr/bin/python3 with PIL (tools/install-deps) for the read-back";
    std::string info = runCapture("/usr/bin/python3 " + std::string(THORNVEL_SOURCE_DIR) +
                                  "/tests/strux/picture_readback.py brax0000.tga");
    EXPECT_EQ(info, "P 320 200\n");
    EXPECT_EQ(readWholeFile("brax0000.tga.pixels"), f.pixels);
}

TEST(Screenshot, TextChunkOnlyWhenSetAgain)
{
    ScratchDirectory dir;
    uint8_t pixels[4] = {1, 2, 3, 4};
    uint8_t colors[6] = {0, 0, 0, 255, 255, 255};
    FILE *a = fopen("a.png", "wb");
    pngSetText("Software", "first");
    pngSetPalette(colors, 2);
    ASSERT_EQ(pngWriteFile(a, 2, 2, 3, pixels), 0);
    fclose(a);
    FILE *b = fopen("b.png", "wb");
    ASSERT_EQ(pngWriteFile(b, 4, 1, 0, pixels), 0);
    fclose(b);
    EXPECT_EQ(chunkOrder(readWholeFile("a.png")), (std::vector<std::string>{"IHDR", "tEXt", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(chunkOrder(readWholeFile("b.png")), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}))
        << "the pending text and palette are consumed by the first PNG";
    // A keyword and text of 255 bytes or more cannot be stored with a one-byte length.
    pngSetText("Software", std::string(250, 'x').c_str());
    FILE *c = fopen("c.png", "wb");
    ASSERT_EQ(pngWriteFile(c, 4, 1, 0, pixels), 0);
    fclose(c);
    EXPECT_EQ(chunkOrder(readWholeFile("c.png")), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(Screenshot, NeverFollowsALinkOrClobbersAFile)
{
    ScratchDirectory dir;
    ASSERT_EQ(symlink((dir.path + "/victim").c_str(), "brax0000.png"), 0);
    writeWholeFile("brax0001.png", {9, 9});
    screenshotCounter = 0;
    TestFrame f = makeFrame(8, 8, 8);
    ConsoleCapture console;
    ASSERT_EQ(screenshotSavePng("brax0000.png", f.pixels.data(), 8, 8, 8, f.palette.data(), 0), 0);
    EXPECT_EQ(console.take(), "Saved screenshot to brax0002.png\n");
    struct stat st;
    EXPECT_NE(lstat("victim", &st), 0) << "the dangling link's target must not be created";
    EXPECT_EQ(readWholeFile("brax0001.png"), (std::vector<uint8_t>{9, 9}));
}

TEST(Screenshot, NoFreeNameAndFailedWrites)
{
    ScratchDirectory dir;
    TestFrame f = makeFrame(8, 8, 8);
    writeWholeFile("brax9999.png", {1});
    screenshotCounter = 9999;
    ConsoleCapture console;
    EXPECT_EQ(screenshotSavePng("brax0000.png", f.pixels.data(), 8, 8, 8, f.palette.data(), 0), -1);
    EXPECT_EQ(console.take(), "") << "nothing is written when every number is taken";

    // A stream that cannot take the data: the file is removed and no success is printed.
    writeWholeFile("brax0005.png", {});
    FILE *full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::vector<uint8_t> big(300000, 7);
    int rc = pngWriteFile(full, 1000, 300, 0, big.data());
    EXPECT_EQ(imageScreenshotDone(memoryStrdup("brax0005.png"), full, rc == 0), -1);
    std::string said = console.take();
    EXPECT_EQ(said.find("Saved screenshot"), std::string::npos) << said;
    EXPECT_NE(said.find("brax0005.png"), std::string::npos) << said;
    struct stat st;
    EXPECT_NE(stat("brax0005.png", &st), 0) << "the partial file is removed";

    // A directory that cannot be written gives -1 at once.
    EXPECT_EQ(screenshotSavePng("/nonexistent-dir/brax0000.png", f.pixels.data(), 8, 8, 8, f.palette.data(), 0), -1);
}

TestFrame *connectedFrame;

int frameOfTest(ScreenFrame *frame)
{
    if (!connectedFrame)
        return -1;
    frame->pixels = connectedFrame->pixels.data();
    frame->width = connectedFrame->width;
    frame->height = connectedFrame->height;
    frame->pitch = connectedFrame->pitch;
    return 0;
}

TEST(Screenshot, ThinEntryReadsTheConnectedFrameWithTheFadedPalette)
{
    ScratchDirectory dir;
    screenshotCounter = 0;
    screenFrameAccess = nullptr;
    EXPECT_EQ(imageSaveScreenshotPng("brax0000.png", 0), -1) << "no renderer connected";
    TestFrame f = makeFrame(16, 4, 20);
    connectedFrame = &f;
    screenFrameAccess = frameOfTest;
    for (int i = 0; i < 1024; i++)
        paletteFaded[i] = (uint8_t)(i * 3);
    ConsoleCapture console;
#if THORNVEL_GL
    renderMode = 0;
#endif
    ASSERT_EQ(imageSaveScreenshotTga("brax0000.png", 0), 0);
    std::vector<uint8_t> tga = readWholeFile("brax0000.tga");
    ASSERT_EQ(tga.size(), 18u + 768 + 64);
    EXPECT_EQ(tga[18 + 3 * 7], paletteFaded[7 * 4 + 2]);
    EXPECT_EQ(memcmp(&tga[18 + 768], &f.pixels[3 * 20], 16), 0);
    screenFrameAccess = nullptr;
    connectedFrame = nullptr;
}

#if THORNVEL_GL
int readGlFrame(uint8_t *rgb, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < width * height; i++)
    {
        rgb[i * 3] = (uint8_t)i;
        rgb[i * 3 + 1] = 100;
        rgb[i * 3 + 2] = 200;
    }
    return 0;
}

TEST(Screenshot, OpenGlModeWritesTrueColour)
{
    ScratchDirectory dir;
    screenshotCounter = 0;
    TestFrame f = makeFrame(4, 3, 4);
    connectedFrame = &f;
    screenFrameAccess = frameOfTest;
    glRenderer.glpoly_readFrameRgb = readGlFrame;
    renderMode = 3;
    ASSERT_EQ(imageSaveScreenshotPng("brax0000.png", 1), 0);
    std::vector<uint8_t> png = readWholeFile("brax0000.png");
    EXPECT_EQ(chunkOrder(png), (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"})) << "no palette";
    EXPECT_EQ(png[8 + 8 + 9], 2) << "colour type 2";
    ASSERT_EQ(imageSaveScreenshotTga("brax0000.png", 0), 0);
    std::vector<uint8_t> tga = readWholeFile("brax0001.tga");
    ASSERT_EQ(tga.size(), 18u + 4 * 3 * 3);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[16], 24);
    // First row in the file is the bottom row (pixels 8..11), in B, G, R order.
    EXPECT_EQ(tga[18], 200);
    EXPECT_EQ(tga[19], 100);
    EXPECT_EQ(tga[20], 8);
    renderMode = 0;
    glRenderer.glpoly_readFrameRgb = nullptr;
    screenFrameAccess = nullptr;
    connectedFrame = nullptr;
}
#endif

} // namespace
