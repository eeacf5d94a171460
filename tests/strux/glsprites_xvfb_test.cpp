// thornvel-gl's sprites, screen tiles, built-in fonts, screen tint, overhead map and 8-bit frame in a real X server
// with Mesa's llvmpipe, read back with glReadPixels: sprites against the polygons and mappings the sprite drawer
// handed over, screen tiles and both fonts against the software renderer pixel for pixel, the map's floors and
// lines against the software map, and the 8-bit frame against its palette exactly. The frames are kept as PNGs in
// the build tree to look at.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "baselayer.h"
#include "capture.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "gl2d.h"
#include "glframe8.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glpaint.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glscreen.h"
#include "glsetup.h"
#include "glspans.h"
#include "glsprites.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwindow.h"
#include "mapfile.h"
#include "maskedpass.h"
#include "render2d.h"
#include "renderfixture.h"
#include "rotatesprite.h"
#include "util.h"
#include "worldbuilder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int32_t W = 640, H = 480;

RenderWorld *world = nullptr;
void (*spanSink)(const float *, int32_t, int32_t) = nullptr;
void (*spriteSink)(const float *, int32_t, int32_t) = nullptr;

using glwindow::GoldenFrame;
#include "golden/glsprites_gl.inc"

// Every test's frames, listed as they are read back.
glwindow::GoldenList golden("glsprites", glspritesMesaVersion, glspritesGolden);

std::vector<uint8_t> readBack(int32_t w = W, int32_t h = H)
{
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    gl.ReadBuffer(GL_BACK);
    EXPECT_EQ(glpoly_readFrameRgb(rgb.data(), w, h), 0);
    return rgb;
}

void savePng(const std::string &name, const std::vector<uint8_t> &rgb, int32_t w = W, int32_t h = H)
{
    const uint32_t crc = crc32OfBuffer(rgb.data(), rgb.size(), 0);
    const uint32_t want = golden.add(name, crc);
    if (golden.comparing())
    {
        EXPECT_EQ(crc, want) << "the frame differs from its golden checksum (build/glsprites_" << name << ".png)";
    }
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++)
    {
        memcpy(&rgba[i * 4], &rgb[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glsprites_" + name + ".png",
                        glimages::png(w, h, rgba, true));
}

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ASSERT_NE(glwindow::scratchFolder("glsprites"), "");
    world = glwindow::paletteWorld();
    spanSink = glpoly_spanPolygonSink;
    spriteSink = glpoly_spriteSink;
    glwindow::readBackSettings();
    r_hightile = 0;
    r_models = 0;
    std::string log;
    ASSERT_EQ(glwindow::enterMode(W, H, &log), 0) << log;
    glwindow::readBackSettings();
    paletteSetCurrent(0, 0, 0);
    glwindow::printDriver();
    golden.reportNotCompared();
}

// A tile with transparent corners (index 255), odd in both sizes.
constexpr int16_t TILE_CUTOUT = 21;
uint8_t cutout[41 * 57];

void makeCutout(void)
{
    for (int32_t x = 0; x < 41; x++)
        for (int32_t y = 0; y < 57; y++)
        {
            const bool corner = (x < 6 && y < 6) || (x > 34 && y > 50);
            cutout[x * 57 + y] = corner ? 255 : colour((x / 8 + y / 8) & 1 ? 4 : 6, 20 + (y % 8));
        }
    setTestTile(TILE_CUTOUT, 41, 57, cutout);
}

void addSprite(int32_t x, int32_t y, int32_t z, uint16_t cstat, int16_t tile, int16_t ang, uint8_t repeat = 32)
{
    const int i = spriteInsert(0, 0);
    ASSERT_GE(i, 0);
    Sprite &s = spriteArray[i];
    s.x = x;
    s.y = y;
    s.z = z;
    s.cstat = cstat;
    s.picnum = tile;
    s.ang = ang;
    s.xsize = s.ysize = repeat;
    s.owner = (int16_t)i;
}

void roomWithSprites(int kind)
{
    WorldBuilder b;
    const int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s, TILE_BRICK);
    finishWorld();
    makeCutout();
    glpoly_resetSpriteCache();
    memset(spriteExtStore, 0, sizeof spriteExtStore);
    if (kind == 0)
    {
        addSprite(0, -300, -2000, 0, TILE_MARKS, 0);
        addSprite(600, 500, -4000, 128, TILE_CUTOUT, 0, 48);
        addSprite(300, 800, -1000, 4 | 8, TILE_PANEL, 0);
    }
    else if (kind == 1)
    {
        // On the far wall (x = 2048), one one-sided seen from the front, one free-standing at an angle.
        addSprite(2047, -600, -4000, 0x10 | 64, TILE_MARKS, 1024);
        addSprite(2047, 700, -6000, 0x10 | 4, TILE_CUTOUT, 1024, 48);
        addSprite(1000, 0, -3000, 0x10, TILE_PANEL, 1200);
    }
    else
    {
        addSprite(800, -400, 0, 0x20, TILE_MARKS, 0);
        addSprite(700, 600, -1, 0x20 | 4, TILE_CUTOUT, 300, 48);
        addSprite(1400, 0, -16384, 0x20, TILE_PANEL, 100);
    }
}

void drawScene(int kind, bool record)
{
    roomWithSprites(kind);
    glpaint::clear();
    glpoly_spanPolygonSink = record ? glpaint::keepScene : spanSink;
    glpoly_spriteSink = record ? glpaint::keepOverlay : spriteSink;
    if (!record)
    {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    drawrooms(-1500, 0, -6000, 0, 100 << 16, 0);
    renderMaskedPass();
    glpoly_spanPolygonSink = spanSink;
    glpoly_spriteSink = spriteSink;
}

// Pixels whose hue is not that of the painting within one pixel, as a share of the frame.
double differing(const std::vector<uint8_t> &rgb, const std::vector<uint8_t> &expected)
{
    return glpaint::hueDifference(rgb.data(), 3, expected, W, H, world->palette);
}

// Pixels of the read-back frame unlike the software frame's colour (sentinel 254: black).
size_t exactDifferences(const std::vector<uint8_t> &rgb, const uint8_t *indices, int32_t w, int32_t h)
{
    size_t n = 0;
    for (int32_t i = 0; i < w * h; i++)
    {
        uint8_t want[3] = {0, 0, 0};
        if (indices[i] != 254)
        {
            const uint32_t c = paletteGetRgb(indices[i]);
            want[0] = (uint8_t)c, want[1] = (uint8_t)(c >> 8), want[2] = (uint8_t)(c >> 16);
        }
        n += memcmp(want, &rgb[(size_t)i * 3], 3) != 0;
    }
    return n;
}

} // namespace

TEST(GlSpritesView, SpritesMatchTheMappingsTheyWereDrawnWith)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    const char *const names[] = {"face-sprites", "wall-sprites", "floor-sprites"};
    for (int kind = 0; kind < 3; kind++)
    {
        SCOPED_TRACE(names[kind]);
        drawScene(kind, true);
        EXPECT_GE(glpaint::overlay().size(), 3u) << "every sprite of the scene is drawn";
        const std::vector<uint8_t> expected = glpaint::paint(W, H);
        drawScene(kind, false);
        const std::vector<uint8_t> rgb = readBack();
        savePng(names[kind], rgb);
        const double share = differing(rgb, expected);
        printf("%s: %.4f of pixels differ\n", names[kind], share);
        EXPECT_LE(share, 0.02);
    }
}

// Draws into the fixture's 8-bit frame in software, which the frame lock of a 32-bit mode leaves alone only while
// it counts as a tile being drawn to; the frame, sentinel 254 where nothing was drawn.
template <typename F> std::vector<uint8_t> drawSoftware(F draw)
{
    renderMode = 0;
    memset(world->frame, 254, (size_t)W * H);
    frameTarget.pixels = world->frame;
    frameTarget.drawingToTile = 1;
    draw();
    frameTarget.drawingToTile = 0;
    return std::vector<uint8_t>(world->frame, world->frame + (size_t)W * H);
}

TEST(GlSpritesView, ScreenTilesAndBothFontsEqualTheSoftwareRenderer)
{
    start();
    resetViewState();
    world->setFrame(W, H);
    makeCutout();
    struct Tile
    {
        int32_t x, y;
        int16_t tile;
        int32_t orientation;
    } hud[] = {{10, 10, TILE_MARKS, 0x10},   {100, 20, TILE_CUTOUT, 0x10},         {200, 30, TILE_PANEL, 0x10 | 0x04},
               {300, 300, TILE_BRICK, 0x10}, {450, 200, TILE_CUTOUT, 0x10 | 0x40}, {600, 400, TILE_MARKS, 0x10}};
    auto drawHud = [&hud]
    {
        for (const Tile &t : hud)
            rotatespriteRender(t.x << 16, t.y << 16, 65536, 0, t.tile, 0, 0, t.orientation | 8, 0, 0, 0, 0, W - 1,
                               H - 1);
        // Both fonts, every glyph, in rows of 32.
        for (int32_t row = 0; row < 8; row++)
        {
            char text[33] = {};
            for (int32_t i = 0; i < 32; i++)
                text[i] = (char)(row * 32 + i == 0 ? ' ' : row * 32 + i);
            // A caret followed by a digit is a colour code: the glyph then stands alone.
            for (char &c : text)
                if (c == '^')
                    c = ' ';
            renderPrintText(8, 120 + row * 10, 31, -1, text, 0);
            renderPrintText(300, 120 + row * 8, 63, -1, text, 1);
        }
        renderPrintText(8, 210, 95, 3, "boxed", 0);
    };

    std::vector<uint8_t> software = drawSoftware(drawHud);
    world->writePng(std::string(THORNVEL_BINARY_DIR) + "/glsprites_screentiles-fonts-software.png");

    renderMode = 3;
    videoModeMarker = 200;
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawHud();
    const std::vector<uint8_t> rgb = readBack();
    savePng("screentiles-fonts", rgb);
    const size_t differ = exactDifferences(rgb, software.data(), W, H);
    printf("screen tiles and fonts: %zu pixels differ\n", differ);
    EXPECT_EQ(differ, 0u);

    // Fog is off while a tile is drawn, and on again afterwards only without r_nofog.
    ASSERT_TRUE(glpoly_paletteProgramCurrent());
    auto fogUniform = []
    {
        float v = -1;
        gl.GetUniformfv(glpoly_currentProgram, gl.GetUniformLocation(glpoly_currentProgram, "u_fogEnabled"), &v);
        return v;
    };
    for (const int32_t nofog : {1, 0})
    {
        r_nofog = nofog;
        glpoly_setFogUniform(1);
        rotatespriteRender(10 << 16, 10 << 16, 65536, 0, TILE_MARKS, 0, 0, 0x18, 0, 0, 0, 0, W - 1, H - 1);
        EXPECT_EQ(fogUniform(), nofog ? 0.0f : 1.0f) << nofog;
    }
    r_nofog = 1;
    videoModeMarker = 0;
}

TEST(GlSpritesView, TheScreenTintCoversOrLeavesTheFrame)
{
    start();
    resetViewState();
    world->setFrame(W, H);
    drawScene(0, false);
    const std::vector<uint8_t> before = readBack();
    glpoly_drawScreenTint(200, 10, 10, 0);
    EXPECT_EQ(readBack(), before) << "alpha 0 leaves the picture";
    glpoly_drawScreenTint(200, 10, 10, 255);
    const std::vector<uint8_t> after = readBack();
    savePng("tint-255", after);
    size_t plain = 0;
    for (size_t i = 0; i < after.size(); i += 3)
        plain += after[i] == 200 && after[i + 1] == 10 && after[i + 2] == 10;
    EXPECT_EQ(plain, (size_t)W * H);
    // The clears fill the screen and the view window in a palette colour.
    glpoly_clearScreen(colour(2, 26));
    glpoly_clearViewArea(10, 20, 109, 69, colour(5, 30));
    const std::vector<uint8_t> cleared = readBack();
    std::vector<uint8_t> want((size_t)W * H, colour(2, 26));
    for (int32_t y = 20; y <= 69; y++)
        for (int32_t x = 10; x <= 109; x++)
            want[(size_t)y * W + x] = colour(5, 30);
    EXPECT_EQ(exactDifferences(cleared, want.data(), W, H), 0u);
}

// The overhead map's world: a room with a hole in it beside a relatively aligned sector, every sector seen, and a
// floor sprite of a tile of its own in the room.
void overheadWorld(void)
{
    WorldBuilder b;
    const int room = b.sector({{-2048, -2048}, {0, -2048}, {2048, -2048}, {2048, 2048}, {-2048, 2048}});
    b.loop(room, {{-512, -512}, {-512, 512}, {512, 512}, {512, -512}});
    const int aligned = b.sector({{2048, -2048}, {4096, -1024}, {4096, 1024}, {2048, 2048}});
    b.link();
    sectorArray[room].floorpicnum = TILE_FLOOR;
    sectorArray[aligned].floorpicnum = TILE_MARKS;
    sectorArray[aligned].floorflags = 0x40;
    finishWorld();
    for (int s = 0; s < sectorCount; s++)
        automapSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
    memset(spriteExtStore, 0, sizeof spriteExtStore);
    addSprite(-1300, 1300, -1, 0x20, TILE_PANEL, 200, 64);
}

// Draws on a cleared GL frame as the 32-bit mode stands (its frame lock hands out no pixels) and reads it back.
template <typename F> std::vector<uint8_t> drawGl(F draw)
{
    renderMode = 3;
    videoModeMarker = 200;
    frameTarget.pixels = nullptr;
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    videoModeMarker = 0;
    return readBack();
}

size_t drawnPixels(const std::vector<uint8_t> &software)
{
    size_t drawn = 0;
    for (uint8_t i : software)
        drawn += i != 254;
    return drawn;
}

size_t litPixels(const std::vector<uint8_t> &rgb)
{
    size_t lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        lit += rgb[i] + rgb[i + 1] + rgb[i + 2] >= 60;
    return lit;
}

// The pixels of each hue, away from black (which carries none): the software frame's by its indices, the GL
// frame's by the nearest palette colour.
std::vector<size_t> hueCounts(const std::vector<uint8_t> &software)
{
    std::vector<size_t> n(8);
    for (uint8_t i : software)
        if (i != 254 && world->palette[i * 3] + world->palette[i * 3 + 1] + world->palette[i * 3 + 2] >= 60)
            n[i / 32]++;
    return n;
}
std::vector<size_t> hueCountsRgb(const std::vector<uint8_t> &rgb)
{
    std::vector<size_t> n(8);
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] + rgb[i + 1] + rgb[i + 2] >= 60)
            n[glpaint::hueOf(world->palette, &rgb[i])]++;
    return n;
}

// The textured overhead map: its floors through the polygon fill (a fan for convex sectors, the sweep for the
// room with a hole), against the software fill by hue and by the share of the screen they cover.
TEST(GlSpritesView, OverheadMapFloorsMatchTheSoftwareFill)
{
    start();
    resetViewState();
    world->setFrame(W, H);
    overheadWorld();
    const struct
    {
        const char *name;
        int32_t zoom;
        int16_t angle;
    } views[] = {{"overhead-axis", 1024, 0}, {"overhead-turned", 1400, 300}};
    for (const auto &v : views)
    {
        SCOPED_TRACE(v.name);
        auto map = [&v] { renderOverheadMapTextured(-1000, 0, v.zoom, v.angle); };
        const std::vector<uint8_t> software = drawSoftware(map);
        const std::vector<uint8_t> rgb = drawGl(map);
        savePng(v.name, rgb);
        const size_t drawn = drawnPixels(software), lit = litPixels(rgb);
        EXPECT_GT(drawn, (size_t)W * H / 10) << "the software map covers the screen";
        EXPECT_GE(lit, drawn * 95 / 100) << "the GL floors cover what the software floors cover";
        EXPECT_LE(lit, drawn * 105 / 100) << "and no more";
        const double share = differing(rgb, software);
        printf("%s: %zu of %zu floor pixels lit, %.4f of pixels differ\n", v.name, lit, drawn, share);
        EXPECT_LE(share, 0.02);
        // Each tile's hues as much as in software: the floor sprite shows its own tile, not the floor's.
        const std::vector<size_t> want = hueCounts(software), got = hueCountsRgb(rgb);
        for (size_t h = 0; h < want.size(); h++)
            EXPECT_NEAR((double)got[h], (double)want[h], 200 + want[h] * 0.05) << "pixels of hue " << h;
    }
}

// The map's lines in their palette colours, whatever tile the drawing before them left bound: the floors, or a
// screen tile with transparent corners (its texels are no part of a line).
TEST(GlSpritesView, OverheadMapLinesShowInTheirColours)
{
    start();
    resetViewState();
    world->setFrame(W, H);
    overheadWorld();
    makeCutout();
    const struct
    {
        int32_t x1, y1, x2, y2;
        int32_t colour;
    } lines[] = {{20, 30, 600, 30, colour(4, 30)},
                 {40, 60, 40, 450, colour(6, 28)},
                 {100, 440, 620, 100, colour(2, 31)},
                 {630, 470, 300, 250, colour(7, 29)}};
    const struct
    {
        const char *name;
        bool floors, tile, indexed;
    } before[] = {{"lines-alone", false, false, false},
                  {"lines-after-a-screen-tile", false, true, false},
                  {"lines-after-an-indexed-screen-tile", false, true, true},
                  {"lines-over-the-floors", true, false, false}};
    for (const auto &b : before)
    {
        SCOPED_TRACE(b.name);
        r_useindexedcolortextures = b.indexed;
        auto draw = [&]
        {
            if (b.tile)
                for (const int32_t flip : {0, 4, 8})
                    rotatespriteRender(560 << 16, 400 << 16, 65536, 0, TILE_CUTOUT, 0, 0, 0x10 | 8 | flip, 0, 0, 0, 0,
                                       W - 1, H - 1);
            if (b.floors)
                renderOverheadMapTextured(-1000, 0, 1024, 0);
            for (const auto &l : lines)
                renderLineShaded(l.x1 << 12, l.y1 << 12, l.x2 << 12, l.y2 << 12, l.colour);
        };
        const std::vector<uint8_t> software = drawSoftware(draw);
        const std::vector<uint8_t> rgb = drawGl(draw);
        savePng(b.name, rgb);
        // Every line's own pixels: those the software drew in its colour, matched by the GL frame within a pixel.
        for (const auto &l : lines)
        {
            const uint32_t c = paletteGetRgb(l.colour);
            const uint8_t want[3] = {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16)};
            size_t own = 0, shown = 0;
            for (int32_t y = 1; y < H - 1; y++)
                for (int32_t x = 1; x < W - 1; x++)
                {
                    if (software[(size_t)y * W + x] != l.colour)
                        continue;
                    own++;
                    bool near = false;
                    for (int32_t dy = -1; dy <= 1 && !near; dy++)
                        for (int32_t dx = -1; dx <= 1 && !near; dx++)
                            near = memcmp(&rgb[((size_t)(y + dy) * W + x + dx) * 3], want, 3) == 0;
                    shown += near;
                }
            EXPECT_GT(own, 200u) << "the software line of colour " << l.colour;
            EXPECT_GE(shown, own * 98 / 100) << "the GL line of colour " << l.colour << " shows in it";
        }
    }
}

// Last: the frame program replaces the renderer's programs.
TEST(GlSpritesView, EightBitFramesShowThroughThePaletteExactly)
{
    start();
    constexpr int32_t FW = 322, FH = 200;
    uint8_t palette[1024];
    for (int32_t i = 0; i < 256; i++)
    {
        palette[i * 4] = (uint8_t)i;
        palette[i * 4 + 1] = (uint8_t)(255 - i);
        palette[i * 4 + 2] = (uint8_t)(i * 37);
        palette[i * 4 + 3] = 0;
    }
    ASSERT_EQ(frameShaderInit(FW, FH), 1);
    ASSERT_EQ(frameShaderInit(FW, FH), 1) << "a second call leaves one set";
    frameShaderSetPalette(palette);
    uint8_t *frame = frameShaderBuffer();
    ASSERT_NE(frame, nullptr);
    for (int32_t y = 0; y < FH; y++)
        for (int32_t x = 0; x < FW; x++)
            frame[y * FW + x] = (uint8_t)(x + y * 3);
    gl.Viewport(0, 0, FW, FH);
    auto check = [&](const char *name, const uint8_t *pal)
    {
        frameShaderPresent();
        std::vector<uint8_t> rgb((size_t)FW * FH * 3);
        gl.ReadBuffer(GL_BACK);
        ASSERT_EQ(glpoly_readFrameRgb(rgb.data(), FW, FH), 0);
        savePng(name, rgb, FW, FH);
        size_t differ = 0;
        for (int32_t i = 0; i < FW * FH; i++)
            differ += memcmp(&rgb[(size_t)i * 3], pal + frame[i] * 4, 3) != 0;
        EXPECT_EQ(differ, 0u) << name;
    };
    check("frame8", palette);
    // A new palette shows on the next frame.
    uint8_t second[1024];
    for (int32_t i = 0; i < 1024; i++)
        second[i] = (uint8_t)(palette[i] ^ 0x5A);
    frameShaderSetPalette(second);
    check("frame8-second", second);
    frameShaderDestroy();
    EXPECT_EQ(frameShaderBuffer(), nullptr);
    frameShaderDestroy();

    if (golden.updating())
    {
        ASSERT_TRUE(golden.write(THORNVEL_SOURCE_DIR));
    }
}
