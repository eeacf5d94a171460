// A real window under Xvfb: a palette test pattern shown at upscale 1 and 2 is read back from the X server.
// gtest before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include "sdlayer.h"

#include "../strux/renderfixture.h"
#include "../strux/worldbuilder.h"
#include "drawrooms.h"
#include "frame.h"
#include "mapfile.h"
#include "mapwriter.h"
#include "mirror.h"
#include "palette.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

namespace
{

// 16 colours far apart, so a pixel from a neighbouring block would show.
void setTestPalette(void)
{
    memset(paletteFaded, 0, sizeof(paletteFaded));
    for (int i = 0; i < 16; i++)
    {
        paletteFaded[i * 4 + 0] = (uint8_t)(i * 17);
        paletteFaded[i * 4 + 1] = (uint8_t)(255 - i * 17);
        paletteFaded[i * 4 + 2] = (uint8_t)((i * 5 % 16) * 17);
    }
}

uint8_t patternIndex(int32_t x, int32_t y)
{
    return (uint8_t)((x + 3 * y) & 15);
}

// Reads the window back from the X server and compares every pixel with the colour that the 8-bit frame
// (xdim x ydim, upscaled) shows there.
void expectWindowShows(const std::vector<uint8_t> &frame, int32_t upscale)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(videoLayer.window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display *display = info.info.x11.display;
    XSync(display, False);
    const int32_t w = xdim * upscale, h = ydim * upscale;
    XImage *image = XGetImage(display, info.info.x11.window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr) << "the window's contents could not be read";
    int wrong = 0;
    for (int32_t y = 0; y < h && wrong < 10; y++)
        for (int32_t x = 0; x < w && wrong < 10; x++)
        {
            unsigned long p = XGetPixel(image, x, y);
            uint8_t r = (uint8_t)((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            uint8_t g = (uint8_t)((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            uint8_t b = (uint8_t)((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            uint8_t index = frame[(size_t)(y / upscale) * xdim + x / upscale];
            const uint8_t *want = &paletteFaded[index * 4];
            if (r != want[0] || g != want[1] || b != want[2])
            {
                wrong++;
                ADD_FAILURE() << "window pixel (" << x << "," << y << ") is " << (int)r << "," << (int)g << ","
                              << (int)b << "; the " << upscale << "x" << upscale << " block of source (" << x / upscale
                              << "," << y / upscale << ", colour " << (int)index << ") should be " << (int)want[0]
                              << "," << (int)want[1] << "," << (int)want[2];
            }
        }
    XDestroyImage(image);
}

// Draws the loaded world from a viewpoint into the window's frame at upscale 1 and 2, shows it and reads
// the window back; the renderer tests' palette goes to the window first.
void drawAndReadBack(const renderfixture::RenderWorld &world, int32_t x, int32_t y, int32_t z, int32_t angle,
                     int32_t horizon, int16_t sector)
{
    r_usenewaspect = 1;
    engineVisibility = 512;
    renderMirrorActive = 0;
    for (int i = 0; i < 256; i++)
    {
        memcpy(&paletteFaded[i * 4], &world.palette[i * 3], 3);
        paletteFaded[i * 4 + 3] = 0;
    }
    for (int32_t upscale : {1, 2})
    {
        SCOPED_TRACE(upscale);
        ASSERT_EQ(videoEnter3DMode(0, 640, 400, 8, upscale), 0);
        videoReapplyPalette();
        videoLockFrame();
        memset(frameTarget.pixels, 255, (size_t)xdim * ydim);
        viewWindow.newAspectEnabled = 1;
        renderSetViewWindow(0, 0, xdim - 1, ydim - 1);
        drawrooms(x, y, z, angle, horizon, sector);
        std::vector<uint8_t> frame(frameTarget.pixels, frameTarget.pixels + (size_t)xdim * ydim);
        videoUnlockFrame();
        ASSERT_EQ(showframe(0), 0) << SDL_GetError();
        size_t unwritten = 0;
        for (uint8_t c : frame)
            unwritten += c == 255;
        EXPECT_EQ(unwritten, 0u) << "the renderer leaves no pixel of the view";
        expectWindowShows(frame, upscale);
    }
}

class Window : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        sysSetSdlHints();
        inputFillKeyTranslation();
        ASSERT_EQ(initsystem(), 0);
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    }
};

TEST_F(Window, PaletteTestPatternReadsBackInBlocks)
{
    setTestPalette();
    for (int32_t upscale : {1, 2})
    {
        SCOPED_TRACE(upscale);
        ASSERT_EQ(videoEnter3DMode(0, 640, 400, 8, upscale), 0);
        ASSERT_EQ(xdim, 640 / upscale);
        videoReapplyPalette();
        videoLockFrame();
        for (int32_t y = 0; y < ydim; y++)
            for (int32_t x = 0; x < xdim; x++)
                frameTarget.pixels[frameTarget.rowOffsets[y] + x] = patternIndex(x, y);
        videoUnlockFrame();
        ASSERT_EQ(showframe(0), 0) << SDL_GetError();

        std::vector<uint8_t> frame((size_t)xdim * ydim);
        for (int32_t y = 0; y < ydim; y++)
            for (int32_t x = 0; x < xdim; x++)
                frame[(size_t)y * xdim + x] = patternIndex(x, y);
        expectWindowShows(frame, upscale);
    }
}

TEST_F(Window, RenderedRoomReadsBack)
{
    // A room drawn by the renderer into the window's frame, with the renderer tests' palette and tiles.
    using namespace renderfixture;
    RenderWorld world;
    WorldBuilder builder;
    int s = builder.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    Sector &sector = sectorArray[s];
    sector.ceilingpicnum = TILE_CEILING;
    sector.floorpicnum = TILE_FLOOR;
    for (int w = sector.firstwall; w < sector.firstwall + sector.wallcount; w++)
    {
        wallArray[w].picnum = w == sector.firstwall ? TILE_MARKS : TILE_BRICK;
        wallArray[w].xtexscale = 8;
        wallArray[w].ytexscale = 8;
    }
    spriteListsInit();
    stackRebuildGroups(1);
    drawAndReadBack(world, -1500, 1400, -6000, 1792 << 16, 80 << 16, 0);
}

TEST_F(Window, SampleMapReadsBack)
{
    // The sample data's version-7 map, read by the map loader and drawn with the renderer tests' tiles.
    using namespace renderfixture;
    RenderWorld world;
    datawriter::Bytes bytes = datawriter::mapFileBytes(datawriter::sampleMapVersion7());
    WorldPosition start;
    int16_t angle = 0, startSector = -1;
    ASSERT_EQ(mapLoadFromMemory(bytes.data(), (int32_t)bytes.size(), "sample7.map", 0, &start, &angle, &startSector),
              0);
    ASSERT_GE(startSector, 0);
    for (int32_t i = 0; i < sectorCount; i++)
    {
        sectorArray[i].ceilingpicnum = TILE_CEILING;
        sectorArray[i].floorpicnum = TILE_FLOOR;
        // Flat and without sky: this test is about the window, not about every kind of plane.
        sectorArray[i].ceilingflags &= ~3;
        sectorArray[i].floorflags &= ~3;
    }
    for (int32_t i = 0; i < wallCount; i++)
        wallArray[i].picnum = (int16_t)(i % 3 == 2 ? TILE_MARKS : TILE_BRICK);
    drawAndReadBack(world, start.x, start.y, start.z - 4096, (int32_t)angle << 16, 100 << 16, startSector);
}

TEST_F(Window, RealDisplayAllowsMessageBoxes)
{
    EXPECT_EQ(sysHasMessageDisplay(), 1);
    EXPECT_EQ(sysNonInteractive, 0);
}

} // namespace
