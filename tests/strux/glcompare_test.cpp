// The GL view against the software picture, headless: the polygons the span list lets through are painted with the
// texels their mappings name and compared, pixel by pixel, with the software renderer's frame of the same view. The
// test tiles keep a hue per region whatever the shade, so fog and shade steps (which differ by design) drop out.
#include "glwalls.h"

#include "drawrooms.h"
#include "glpaint.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glsprites.h"
#include "gltexture.h"
#include "maskedpass.h"
#include "mirror.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

using glpaint::ANY;
using glpaint::NONE;

// Draws each view twice, in software and in GL mode, and compares the two pictures by hue. The
// build functions each lay out one world, and a Case joins such a function and a camera position
// with the share of pixels allowed to differ. The fixture redirects the polygons of the span list,
// the masked walls and the sprites into glpaint, which paints them into a byte picture of the
// frame's size. compare() builds the world anew before each of the two drawings, runs the rooms
// and then the masked pass, and counts mismatched and uncovered pixels.
void buildPillar()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    // The hole is wound against the outer box. Its four walls follow the outer four, which is why
    // the marked tile goes on walls 4 to 7 of the sector.
    b.loop(s, {{-256, -256}, {-256, 256}, {256, 256}, {256, -256}});
    dressSector(s);
    for (int w = sectorArray[s].firstwall + 4; w < sectorArray[s].firstwall + 8; w++)
        wallArray[w].picnum = TILE_MARKS;
    finishWorld();
}

void buildSloped()
{
    markedRoom();
    // The slope values count only together with this flag, so both are set for floor and ceiling.
    sectorArray[0].floorflags = 2;
    sectorArray[0].floorslope = 600;
    sectorArray[0].ceilingflags = 2;
    sectorArray[0].ceilingslope = -400;
}

void buildRelative()
{
    WorldBuilder b;
    // A diamond, so the first wall runs diagonally and textures aligned to it are turned against
    // the world axes.
    int s = b.sector({{0, -3000}, {3000, 0}, {0, 3000}, {-3000, 0}}, -16384, 0);
    dressSector(s, TILE_BRICK, TILE_MARKS);
    sectorArray[s].floorflags = 64;
    // Flag 4 is added on the ceiling only, so floor and ceiling take different mappings.
    sectorArray[s].ceilingflags = 64 | 4;
    finishWorld();
}

void buildPanned()
{
    markedRoom();
    for (int w = 0; w < wallCount; w++)
    {
        // Each wall gets its own offsets, so a mapping taken from the wrong wall shows up. Odd
        // walls get cstat bit 8 and even ones 256, the two bits the "flipped" view further down
        // sets together.
        wallArray[w].xpan = (uint8_t)(w * 20);
        wallArray[w].ypan = (uint8_t)(w * 30);
        wallArray[w].cstat = (uint16_t)((w & 1) ? 8 : 256);
    }
    sectorArray[0].floorxpan = 40;
    sectorArray[0].floorypan = 90;
}

void freshSkies()
{
    // Views of one test share the sky settings, and buildSkyPanels changes those of TILE_BRICK.
    // Each sky view therefore starts from a cleared list.
    renderFreeParallaxSkies();
    renderGetParallaxSky(-1);
}

void buildSkyCeiling()
{
    markedRoom();
    freshSkies();
    sectorArray[0].ceilingflags = 1;
    sectorArray[0].ceilingpicnum = TILE_MARKS;
}

// Four panels, TILE_BRICK and TILE_MARKS in turn.
void buildSkyPanels()
{
    markedRoom();
    freshSkies();
    sectorArray[0].ceilingflags = 1;
    sectorArray[0].ceilingpicnum = TILE_BRICK;
    ParallaxSky *sky = renderGetParallaxSky(TILE_BRICK);
    // The panel count is given as a power of two: 2^2 = 4.
    sky->lognumtiles = 2;
    // Offsets are added to the ceiling's tile, so TILE_BRICK plus the difference gives TILE_MARKS.
    // They are unsigned bytes, so a panel's tile cannot come before the base tile.
    const uint8_t offsets[4] = {0, TILE_MARKS - TILE_BRICK, 0, TILE_MARKS - TILE_BRICK};
    for (int i = 0; i < 4; i++)
        sky->tileOffsets[i] = offsets[i];
}

void buildSkyFloor()
{
    markedRoom();
    freshSkies();
    sectorArray[0].floorflags = 1;
    sectorArray[0].floorpicnum = TILE_MARKS;
}

// A sloped ceiling over a wall-aligned sloped floor.
void buildSlopedRoom()
{
    markedRoom();
    sectorArray[0].ceilingflags = SECTOR_SLOPED;
    // The opposite signs tilt the ceiling and the floor differently, and the floor's texture
    // follows its first wall as well.
    sectorArray[0].ceilingslope = 640;
    sectorArray[0].floorflags = SECTOR_SLOPED | 0x40;
    sectorArray[0].floorslope = -384;
}

// Two rooms under one sky, the second lower with a higher sky line: the sky runs on across their portal.
void buildSkyPair()
{
    WorldBuilder b;
    int a = b.sector({{-2048, -2048}, {0, -2048}, {0, 2048}, {-2048, 2048}}, -16384, 0);
    // z grows downwards: -20480 is a higher ceiling than -16384, and 1024 a lower floor than 0.
    int c = b.sector({{0, -2048}, {2048, -2048}, {2048, 2048}, {0, 2048}}, -20480, 1024);
    // Joins the rooms along their common edge at x = 0, so both sectors must exist first.
    b.link();
    dressSector(a);
    dressSector(c, TILE_PANEL);
    for (int s : {a, c})
    {
        sectorArray[s].ceilingflags = 1;
        sectorArray[s].ceilingpicnum = TILE_MARKS;
    }
    finishWorld();
    freshSkies();
}

void sample7Slopes()
{
    // A failed load is recorded as a test failure, but the view is still drawn and compared.
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {true, true, false}));
}
void sample8Slopes()
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion8(), {true, true, false}));
}

void sample7()
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, false}));
}
void sample8()
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion8(), {false, false, false}));
}

struct Case
{
    View view;
    double limit; // the share of pixels whose hue may differ
};

class GlCompare : public ::testing::Test
{
  protected:
    // A new world for each test, so tiles a test adds have to be added again in the next one.
    RenderWorld world;
    void (*savedSink)(const float *, int32_t, int32_t) = nullptr;
    void (*savedMaskedSink)(const float *, int32_t, int32_t) = nullptr;
    void (*savedSpriteSink)(const float *, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        resetViewState();
        glrecorder::install();
        glpoly_installScene();
        // The sinks are saved after glpoly_installScene(), so teardown puts back the state that
        // call leaves.
        savedSink = glpoly_spanPolygonSink;
        // Polygons of the scene are kept apart from masked walls and sprites, which go to
        // keepOverlay.
        glpoly_spanPolygonSink = glpaint::keepScene;
        savedMaskedSink = glpoly_maskedWallSink;
        glpoly_maskedWallSink = glpaint::keepOverlay;
        savedSpriteSink = glpoly_spriteSink;
        glpoly_spriteSink = glpaint::keepOverlay;
        glRenderer.glpoly_renderSprite = glpoly_renderSprite;
        glpoly_viewRoll = 0;
        glpoly_preparingMirror = 0;
        glScenePass = GlScenePassState{};
        // Switched off for the comparison; teardown sets it to 1 rather than to a saved value.
        r_projectionhack = 0;
        renderFreeParallaxSkies();
        renderGetParallaxSky(-1);
    }
    void TearDown() override
    {
        // The sinks, hooks and modes are globals, so whatever the setup changed would otherwise
        // leak into later tests.
        glpoly_spanPolygonSink = savedSink;
        glpoly_maskedWallSink = savedMaskedSink;
        glpoly_spriteSink = savedSpriteSink;
        glRenderer.glpoly_renderSprite = nullptr;
        renderMode = 0;
        glpoly_drawBunch = nullptr;
        glRenderer.glpoly_renderRooms = nullptr;
        glRenderer.glpoly_renderMaskedWall = nullptr;
        r_projectionhack = 1;
        renderFreeParallaxSkies();
    }

    void compare(const Case *cases, size_t count)
    {
        const int32_t sizes[][2] = {{320, 200}, {640, 480}, {160, 100}};
        // If this variable names a directory, the pictures are written there; otherwise only the
        // shares are printed.
        const char *keepDir = getenv("THORNVEL_GL_COMPARE");
        for (size_t n = 0; n < count; n++)
        {
            const Case &c = cases[n];
            for (const auto &size : sizes)
            {
                const View &v = c.view;
                SCOPED_TRACE(std::string(v.name) + " " + std::to_string(size[0]));
                v.build();
                world.setFrame(size[0], size[1]);
                renderMode = 0;
                drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
                renderMaskedPass();
                // Copied out of the frame, so the second drawing cannot touch the reference.
                const std::vector<uint8_t> software(world.frame, world.frame + (size_t)size[0] * size[1]);

                // Both drawings must start from the same world, and the first may have changed it.
                v.build();
                renderMode = 3;
                // glpaint collects polygons across calls, so those of the previous view and size
                // have to go first.
                glpaint::clear();
                drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
                // Masked walls and sprites are collected during drawrooms and drawn here, over the
                // finished rooms.
                renderMaskedPass();
                const std::vector<uint8_t> gl = glpaint::paint(size[0], size[1]);

                // A pixel differs when no software pixel beside it (edges alias differently) has its hue.
                size_t differ = 0, strict = 0, uncovered = 0;
                const int32_t W = size[0], Hh = size[1];
                std::vector<uint8_t> diff(software.size());
                for (int32_t y = 0; y < Hh; y++)
                    for (int32_t x = 0; x < W; x++)
                    {
                        const size_t i = (size_t)y * W + x;
                        uncovered += gl[i] == NONE ? 1 : 0;
                        // Dividing by 32 drops the shade and keeps the hue: 130 and 158 are both
                        // hue 4 and agree. ANY agrees with everything, NONE with nothing. This
                        // strict count is only printed; the limit applies to the tolerant one.
                        strict += (gl[i] == NONE || (gl[i] != ANY && software[i] / 32 != gl[i] / 32)) ? 1 : 0;
                        // Searches the 3 x 3 software pixels around this one, skipping those
                        // outside the frame. A NONE pixel never finds a match, so a hole counts as
                        // a difference too.
                        bool near = gl[i] == ANY;
                        for (int32_t dy = -1; dy <= 1 && !near; dy++)
                            for (int32_t dx = -1; dx <= 1 && !near; dx++)
                            {
                                const int32_t xx = x + dx, yy = y + dy;
                                near = xx >= 0 && yy >= 0 && xx < W && yy < Hh && gl[i] != NONE &&
                                       software[(size_t)yy * W + xx] / 32 == gl[i] / 32;
                            }
                        differ += near ? 0 : 1;
                        diff[i] = near ? 0 : 255;
                    }
                const double share = (double)differ / (double)software.size();
                printf("%s %dx%d: %.4f of pixels differ (%.4f exactly), %zu uncovered\n", v.name, size[0], size[1],
                       share, (double)strict / (double)software.size(), uncovered);
                // At 320 x 200 a limit of 0.02 allows 1280 of the 64000 pixels to differ.
                EXPECT_LE(share, c.limit);
                // One pixel in a thousand: 64 at 320 x 200, 16 at 160 x 100.
                EXPECT_LE(uncovered, software.size() / 1000) << "the spans leave no holes";
                if (keepDir)
                {
                    // Software, GL and their difference side by side, as a plain PGM of hue levels.
                    const std::string name =
                        std::string(keepDir) + "/" + v.name + "-" + std::to_string(size[0]) + ".pgm";
                    FILE *f = fopen(name.c_str(), "wb");
                    // A picture that cannot be written is skipped; it does not affect the test's
                    // result.
                    if (f)
                    {
                        fprintf(f, "P5 %d %d 255\n", size[0] * 3, size[1]);
                        // The format stores whole rows, so each row takes its part of all three
                        // pictures in turn.
                        for (int32_t y = 0; y < size[1]; y++)
                            for (int32_t k = 0; k < 3; k++)
                                for (int32_t x = 0; x < size[0]; x++)
                                {
                                    const size_t i = (size_t)y * size[0] + x;
                                    const uint8_t p = k == 0 ? software[i] : k == 1 ? gl[i] : diff[i];
                                    // Hues are shown at the middle of their range: 152 / 32 = 4
                                    // gives 4 * 32 + 16 = 144. The difference picture is already
                                    // just 0 or 255.
                                    fputc(k == 2 ? p : (p / 32) * 32 + 16, f);
                                }
                        fclose(f);
                    }
                }
            }
        }
    }
};

TEST_F(GlCompare, ViewsMatchTheSoftwarePicture)
{
    // Each view gives the build function, x, y, z, angle, horizon and starting sector. Angles are
    // 16.16 with 2048 to the turn, so 256 << 16 looks 45 degrees away from +x. The sector must be
    // the one that holds the camera, which is why the views starting in sector 2 say so.
    const Case cases[] = {
        {{"room-axis", markedRoom, 0, 0, -8192, 0, 100 << 16, 0}, 0.02},
        {{"room-corner", markedRoom, -1500, 1400, -6000, 1792 << 16, 100 << 16, 0}, 0.02},
        {{"steps", stepRooms, -1800, 100, -6144, 0, 100 << 16, 0}, 0.02},
        {{"steps-back", stepRooms, 2400, -800, -8192, 1160 << 16, 100 << 16, 2}, 0.02},
        {{"pillar", buildPillar, -1800, -1500, -8192, 256 << 16, 100 << 16, 0}, 0.02},
        {{"sloped", buildSloped, -1000, 300, -7000, 100 << 16, 100 << 16, 0}, 0.02},
        {{"relative", buildRelative, -1000, 200, -8192, 300 << 16, 100 << 16, 0}, 0.02},
        {{"panned", buildPanned, 200, -300, -8192, 700 << 16, 100 << 16, 0}, 0.02},
        {{"sky-ceiling", buildSkyCeiling, 0, 0, -16000, 100 << 16, 100 << 16, 0}, 0.02},
        {{"sky-panels", buildSkyPanels, 0, 0, -16000, 1700 << 16, 100 << 16, 0}, 0.02},
        {{"sky-floor", buildSkyFloor, 0, 0, -400, 600 << 16, 100 << 16, 0}, 0.02},
        {{"sloped-room", buildSlopedRoom, -1500, 300, -7000, 100 << 16, 100 << 16, 0}, 0.02},
        {{"sky-pair", buildSkyPair, -1800, -300, -15000, 150 << 16, 100 << 16, 0}, 0.02},
        {{"sample7-ramp", sample7Slopes, 3000, 1024, -6144, 0, 100 << 16, 2}, 0.02},
        {{"sample8-slopes", sample8Slopes, 300, 300, -6144, 200 << 16, 100 << 16, 0}, 0.02},
        {{"sample7", sample7, 1024, 1024, -6144, 256 << 16, 100 << 16, 0}, 0.02},
        {{"sample7-east", sample7, 400, 1100, -6144, 0, 100 << 16, 0}, 0.02},
        {{"sample8", sample8, 300, 300, -6144, 200 << 16, 100 << 16, 0}, 0.02},
    };
    compare(cases, sizeof cases / sizeof cases[0]);
}

// A grate: bars of hue 4 with transparent holes.
constexpr int16_t TILE_GRATE = 7;

// Two rooms joined by a masked wall (the own room lower than the opening when cut is set).
void maskedRooms(uint16_t cstat, bool cut)
{
    WorldBuilder b;
    // With cut set, the near room's ceiling is lower and its floor higher than the opening (z
    // grows downwards), so its edges must clip the masked wall above and below.
    const int a = b.sector(WorldBuilder::box(-4096, -2048, 0, 2048), cut ? -12288 : -16384, cut ? -2048 : 0);
    const int n = b.sector(WorldBuilder::box(0, -2048, 4096, 2048), -16384, 0);
    b.link();
    dressSector(a);
    dressSector(n, TILE_STEP);
    finishWorld();
    // Looks for the one wall of the near room that leads into the other, so b.link() must have
    // run. Only this side gets the mask.
    for (int w = sectorArray[a].firstwall; w < sectorArray[a].firstwall + sectorArray[a].wallcount; w++)
        if (wallArray[w].backsector == n)
        {
            wallArray[w].cstat = cstat;
            wallArray[w].maskpicnum = TILE_GRATE;
            // Offsets and scales differ between the axes, so exchanging the two would show in the
            // picture.
            wallArray[w].xpan = 5;
            wallArray[w].ypan = 24;
            wallArray[w].xtexscale = 12;
            wallArray[w].ytexscale = 6;
        }
}

TEST_F(GlCompare, MaskedWallsMatchTheSoftwarePicture)
{
    world.tile(TILE_GRATE, 32, 32,
               [](int32_t x, int32_t y) { return (x % 8 < 3 || y % 16 < 4) ? colour(4, 24) : (uint8_t)255; });
    const Case cases[] = {
        {{"masked", [] { maskedRooms(0x10, false); }, -3000, 200, -8192, 0, 100 << 16, 0}, 0.02},
        {{"masked-oblique", [] { maskedRooms(0x10, false); }, -2500, -1500, -7000, 200 << 16, 100 << 16, 0}, 0.02},
        {{"translucent", [] { maskedRooms(0x90, false); }, -3000, 200, -8192, 0, 100 << 16, 0}, 0.02},
        {{"flipped", [] { maskedRooms(0x10 | 8 | 256, false); }, -3000, 200, -8192, 0, 100 << 16, 0}, 0.02},
        {{"bottom", [] { maskedRooms(0x10 | 4, false); }, -3000, 200, -8192, 0, 100 << 16, 0}, 0.02},
        {{"cut", [] { maskedRooms(0x10, true); }, -3000, 200, -7000, 0, 100 << 16, 0}, 0.02},
    };
    compare(cases, sizeof cases / sizeof cases[0]);
}

// One room with sprites of one kind; each build starts them afresh (the drawing writes into the display copies only).
void spriteRoom(int kind)
{
    WorldBuilder b;
    const int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    finishWorld();
    // Drops what was cached for the sprites of an earlier build, so that this view starts from its
    // own.
    glpoly_resetSpriteCache();
    memset(spriteExtStore, 0, sizeof spriteExtStore);
    struct Placed
    {
        int32_t x, y, z;
        uint16_t cstat;
        int16_t tile, ang;
        uint8_t repeat;
    };
    // The three sprites of a set differ in cstat, tile and size, so each view covers several
    // variants at once.
    const Placed face[] = {{0, -500, -2000, 0, TILE_MARKS, 0, 32},
                           {600, 500, -4000, 128, TILE_PANEL, 0, 48},
                           {300, 900, -1000, 4 | 8, TILE_GRATE, 0, 40}};
    // The first two hang one unit in front of the wall at x = 2048 and face the camera at angle
    // 1024, towards -x. The third stands free in the room, turned a little further.
    const Placed wall[] = {{2047, -700, -4000, 0x10 | 64, TILE_MARKS, 1024, 32},
                           {2047, 800, -6000, 0x10 | 4, TILE_PANEL, 1024, 40},
                           {1000, 0, -3000, 0x10, TILE_MARKS, 1200, 32}};
    // One lies on the floor, one a unit above it and one at ceiling height, so both the upper and
    // the lower side come into view.
    const Placed floor[] = {{700, -500, 0, 0x20, TILE_MARKS, 0, 32},
                            {600, 700, -1, 0x20 | 4, TILE_PANEL, 300, 40},
                            {1200, 0, -16384, 0x20, TILE_MARKS, 100, 32}};
    const Placed grate[] = {{2047, 0, -4000, 0x10, TILE_GRATE, 1024, 64},
                            {800, -600, -3000, 0x10 | 0x40, TILE_GRATE, 1024, 48},
                            {900, 600, -2000, 0x02, TILE_GRATE, 0, 40}};
    // The order fixes the meaning of kind: 0 face, 1 wall, 2 floor, 3 grate. No other value is
    // valid.
    const Placed *const sets[] = {face, wall, floor, grate};
    // Each set must hold exactly three entries to match this bound.
    for (int i = 0; i < 3; i++)
    {
        const Placed &p = sets[kind][i];
        const int n = spriteInsert(s, 0);
        Sprite &sp = spriteArray[n];
        sp.x = p.x;
        sp.y = p.y;
        sp.z = p.z;
        sp.cstat = p.cstat;
        sp.picnum = p.tile;
        sp.ang = p.ang;
        sp.xsize = sp.ysize = p.repeat;
        // Each sprite is its own owner, so its number leads back to the sprite itself.
        sp.owner = (int16_t)n;
    }
}

TEST_F(GlCompare, SpritesMatchTheSoftwarePicture)
{
    // No tile stands for a voxel here (the engine's start clears the map; the tests never ran it).
    memset(tileVoxelIndex, 0xFF, sizeof tileVoxelIndex);
    // Defined again here because the tile belongs to this test's own world.
    world.tile(TILE_GRATE, 32, 32,
               [](int32_t x, int32_t y) { return (x % 8 < 3 || y % 16 < 4) ? colour(4, 24) : (uint8_t)255; });
    // The far walls' mortar lines alias at 160 x 100 to 2.7 % on their own; the sprites add next to nothing.
    const Case cases[] = {
        {{"face-sprites", [] { spriteRoom(0); }, -1500, 0, -6000, 0, 100 << 16, 0}, 0.03},
        {{"wall-sprites", [] { spriteRoom(1); }, -1500, 0, -6000, 0, 100 << 16, 0}, 0.03},
        {{"wall-sprites-oblique", [] { spriteRoom(1); }, -1200, -1500, -7000, 200 << 16, 100 << 16, 0}, 0.03},
        {{"floor-sprites", [] { spriteRoom(2); }, -1500, 0, -6000, 0, 100 << 16, 0}, 0.03},
        {{"grate-sprites", [] { spriteRoom(3); }, -1500, 0, -6000, 0, 100 << 16, 0}, 0.03},
    };
    compare(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
