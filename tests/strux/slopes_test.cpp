// Sloped planes and parallax skies in the view pass: golden frames, the fixed and float forms, the sky rules.
#include "slopes.h"

#include "drawrooms.h"
#include "engine.h"
#include "mapwriter.h"
#include "mirror.h"
#include "golden.h"
#include "renderfixture.h"
#include "renderwalls.h"
#include "sectorquery.h"
#include "sky.h"
#include "stacksector.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using namespace renderfixture;

constexpr int16_t TILE_SKY = 10;    // 64 x 128, panel 0
constexpr int16_t TILE_SKY2 = 11;   // 64 x 128, panel 1
constexpr int16_t TILE_CODES = 12;  // 16 x 16, colour = u * 16 + v
constexpr int16_t TILE_NOSIZE = 13; // no area

// A square room with a sloped ceiling and a wall-aligned sloped floor.
void slopedRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    sectorArray[s].ceilingflags = SECTOR_SLOPED;
    sectorArray[s].ceilingslope = 640;
    sectorArray[s].floorflags = SECTOR_SLOPED | 0x40;
    sectorArray[s].floorslope = -384;
    finishWorld();
}

// The sample maps with their slopes and marked floors, without sprites.
void sample7()
{
    loadSample(datawriter::sampleMapVersion7(), {true, true, false});
}
void sample8()
{
    loadSample(datawriter::sampleMapVersion8(), {true, true, false});
}

// The sky tile's record: four panels alternating between the two sky tiles.
void skyRecords(int32_t horizfrac = 65536)
{
    renderFreeParallaxSkies();
    renderGetParallaxSky(-1);
    ParallaxSky *sky = renderGetParallaxSky(TILE_SKY);
    sky->lognumtiles = 2;
    sky->horizfrac = horizfrac;
    for (int i = 0; i < 16; i++)
        sky->tileOffsets[i] = (uint8_t)(i & 1);
}

// A room under a parallax sky.
void skyRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    sectorArray[s].ceilingflags = 1;
    sectorArray[s].ceilingpicnum = TILE_SKY;
    finishWorld();
    skyRecords();
}

// Two rooms side by side under one sky; a lower room beyond has a flat ceiling.
void skyPair()
{
    WorldBuilder b;
    int a = b.sector({{-2048, -2048}, {0, -2048}, {0, 2048}, {-2048, 2048}}, -16384, 0);
    int c = b.sector({{0, -2048}, {2048, -2048}, {2048, 2048}, {0, 2048}}, -20480, 1024);
    b.link();
    dressSector(a);
    dressSector(c, TILE_PANEL);
    for (int s : {a, c})
    {
        sectorArray[s].ceilingflags = 1;
        sectorArray[s].ceilingpicnum = TILE_SKY;
    }
    finishWorld();
    skyRecords();
}

const View views[] = {
    {"sloped-room", slopedRoom, -1500, 300, -7000, 100 << 16, 100 << 16, 0},
    {"sloped-room-up", slopedRoom, 1200, -900, -9000, 1100 << 16, 160 << 16, 0},
    {"sample7-ramp", sample7, 3000, 1024, -6144, 0, 100 << 16, 2},
    {"sample8-slopes", sample8, 300, 300, -6144, 200 << 16, 100 << 16, 0},
    {"sky-room", skyRoom, -1500, 200, -6144, 300 << 16, 110 << 16, 0},
    {"sky-pair", skyPair, -1800, -300, -6144, 150 << 16, 90 << 16, 0},
};

// The checksums of the 8-bit frames (CRC-32); PNGs of the same frames are in tests/strux/golden/.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/render3d_golden_gl.inc"
#else
#include "golden/render3d_golden.inc"
#endif
};

struct Planes : ::testing::Test
{
    RenderWorld world;
    void SetUp() override
    {
        resetViewState();
        engineSkyVisibility = 0;
#if !THORNVEL_GL
        r_fpgrouscan = 1;
#endif
        world.tile(TILE_SKY, 64, 128, [](int32_t x, int32_t y) { return colour(3 + (x / 16) % 2, 8 + y / 6); });
        world.tile(TILE_SKY2, 64, 128, [](int32_t x, int32_t y) { return colour(5, 31 - y / 6 - (x % 8 == 0)); });
        world.tile(TILE_CODES, 16, 16,
                   [](int32_t x, int32_t y) { return (uint8_t)(x * 16 + y == 255 ? 254 : x * 16 + y); });
        setTestTile(TILE_NOSIZE, 0, 0, nullptr);
    }
    void TearDown() override
    {
        renderFreeParallaxSkies();
    }

    void draw(const View &v)
    {
        v.build();
        memset(world.frame, 255, (size_t)world.width * world.height);
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
    }
};

TEST_F(Planes, GoldenFramesWithEveryPixelWritten)
{
    golden::Run run(goldens, "render3d_golden", "render3d");
    for (const golden::Size &size : golden::sizes)
    {
        world.setFrame(size.width, size.height);
        for (const View &v : views)
        {
            draw(v);
            std::string name = golden::Run::name(v.name, size);
            EXPECT_EQ(world.count(255), 0) << name << ": walls, planes and skies leave no pixel of the view";
            run.frame(world, v.name, size);
        }
    }
    run.finish();
}

TEST(SlopeRecip, ApproximatesTwoToThe30OverV)
{
    engineBuildTables();
    for (int32_t v : {1, 3, 100, 1000, 65536, 1234567, -4096, -77777})
    {
        double expected = 1073741824.0 / v;
        EXPECT_NEAR(slopeRecip(v), expected, std::abs(expected) / 256 + 1) << "v = " << v;
    }
}

#if !THORNVEL_GL
// With distance shading off every pixel is its texel, whose colour names its u and v. Compared on the
// nearest rows, where texels are larger than pixels: a sloped plane of slope 0 matches the flat plane in the
// fixed form, and the float form matches the fixed form, within one texel.
int32_t pixelsApart(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    int32_t far = 0;
    for (int32_t i = 160 * 320; i < 200 * 320; i++)
    {
        int du = std::abs(a[i] / 16 - b[i] / 16), dv = std::abs(a[i] % 16 - b[i] % 16);
        du = du > 8 ? 16 - du : du;
        dv = dv > 8 ? 16 - dv : dv;
        far += du > 1 || dv > 1;
    }
    return far;
}

TEST_F(Planes, FloatFormIsWithinOneTexelOfTheFixedForm)
{
    world.setFrame(320, 200);
    engineVisibility = 0;
    struct Case
    {
        uint16_t flags;
        int16_t slope;
        int32_t x, y, angle;
        int32_t allowed; // pixels more than a texel apart (of 12800), at the edges of texels
    } cases[] = {
        {0, 0, -1000, 300, 100, 128},     {0x40, 0, 800, -700, 900, 128},
        {0x4 | 0x10, 0, 0, 0, 1700, 128}, {0x20 | 0x8, 0, -200, 1500, 1536, 1024},
        {0, -200, -1500, 300, 100, 128},
    };
    for (const Case &c : cases)
    {
        std::vector<uint8_t> frames[3]; // flat, fixed, float
        for (int form = 0; form < 3; form++)
        {
            slopedRoom();
            Sector &s = sectorArray[0];
            s.floorflags = (uint16_t)(c.flags | (form ? SECTOR_SLOPED : 0));
            s.floorslope = c.slope;
            s.floorpicnum = TILE_CODES;
            s.ceilingflags = 0;
            r_fpgrouscan = form == 2;
            memset(world.frame, 255, 320 * 200);
            drawrooms(c.x, c.y, -6144, c.angle << 16, 100 << 16, 0);
            frames[form].assign(world.frame, world.frame + 320 * 200);
        }
        if (c.slope == 0)
        {
            EXPECT_LE(pixelsApart(frames[0], frames[1]), 32) << "flags " << c.flags << ": fixed form against flat";
        }
        EXPECT_LE(pixelsApart(frames[1], frames[2]), c.allowed) << "flags " << c.flags << ": float against fixed";
        EXPECT_NE(frames[1], frames[2]) << "flags " << c.flags << ": the forms are different code";
    }
}
#endif

TEST_F(Planes, SlopedCeilingAtEyeHeightIsNotDrawn)
{
    world.setFrame(320, 200);
    for (int32_t dz : {0, 1})
    {
        slopedRoom();
        Sector &s = sectorArray[0];
        int32_t eye = sectorSlopedCeilingZAt(&s, 0, 0);
        memset(world.frame, 255, 320 * 200);
        drawrooms(0, 0, eye + dz, 0, 100 << 16, 0);
        EXPECT_EQ(world.frame[160] == 255, dz == 0) << "eye " << dz << " below the ceiling";
    }
}

TEST_F(Planes, TranslucentSlopesBlendThroughTableZero)
{
    world.setFrame(320, 200);
    // Table 1 would turn every blend into one colour.
    std::vector<uint8_t> other(65536, colour(6, 3));
    BlendTable *saved = blendTables[1];
    blendTables[1] = other.data();
    for (uint16_t mode : {0x100, 0x180})
    {
        std::vector<uint8_t> frames[2];
        for (int table = 0; table < 2; table++)
        {
            slopedRoom();
            sectorArray[0].floorflags = SECTOR_SLOPED | mode;
            renderSelectBlendTable(table, 0);
            memset(world.frame, 255, 320 * 200);
            drawrooms(-1500, 300, -6144, 100 << 16, 100 << 16, 0);
            frames[table].assign(world.frame, world.frame + 320 * 200);
        }
        EXPECT_EQ(frames[0], frames[1]) << "mode " << mode;
        EXPECT_EQ(std::count(frames[1].begin(), frames[1].end(), colour(6, 3)), 0) << "mode " << mode;
    }
    renderSelectBlendTable(0, 0);
    blendTables[1] = saved;
}

TEST_F(Planes, SkyColumnFollowsTheViewAngle)
{
    world.setFrame(320, 200);
    struct Case
    {
        int32_t width;
        uint8_t lognumtiles;
        int32_t angleFine;
    } cases[] = {
        {64, 2, 300 << 16},   // k = 27 - 6 - 2 = 19
        {64, 0, 1000 << 16},  // k = 21
        {256, 3, 1999 << 16}, // k = 16
        {128, 4, 12345678},   // k = 16, an angle between whole units
        {32, 30, 512 << 16},  // 27 - 5 - 30 < 0: k = 0
    };
    for (const Case &c : cases)
    {
        skyRoom();
        world.tile(TILE_SKY, c.width, 128, [](int32_t x, int32_t y) { return colour(3, (x + y) % 32); });
        renderGetParallaxSky(TILE_SKY)->lognumtiles = c.lognumtiles;
        drawrooms(0, 0, -6144, c.angleFine, 100 << 16, 0);
        int32_t xClass = renderTileSizeClass(TILE_SKY) & 15;
        int32_t k = 27 - xClass - c.lognumtiles;
        if (k < 0)
            k = 0;
        uint32_t expected = ((uint32_t)renderView.angleFine & ((1u << 27) - 1)) >> k;
        EXPECT_EQ((uint32_t)skyColumnU[viewWindow.halfWidth], expected) << "width " << c.width;
        // One column further right is (projectionRange / width) of a fine unit further round.
        int32_t n = (int32_t)(((int64_t)viewWindow.projectionRange * viewWindow.widthRecip) >> 16);
        uint32_t next = (uint32_t)((((int64_t)n >> 7) + renderView.angleFine) & ((1 << 27) - 1)) >> k;
        EXPECT_EQ((uint32_t)skyColumnU[viewWindow.halfWidth + 1], next) << "width " << c.width;
    }
}

// Rows above the walls of a big room are sky only.
TEST_F(Planes, HorizonFractionAnchorsTheSky)
{
    world.setFrame(320, 200);
    auto topRows = [&](int32_t horizfrac, int32_t horizon)
    {
        skyRoom();
        skyRecords(horizfrac);
        memset(world.frame, 255, 320 * 200);
        drawrooms(0, 0, -6144, 0, horizon, 0);
        return std::vector<uint8_t>(world.frame, world.frame + 320 * 10);
    };
    // 0 keeps the sky at the middle row whatever the view's horizon; 65536 moves it with the view.
    EXPECT_EQ(topRows(0, 100 << 16), topRows(0, 130 << 16));
    EXPECT_NE(topRows(65536, 100 << 16), topRows(65536, 130 << 16));
    // 32768 moves it half way toward the middle row: the same sky as a view whose horizon lies there.
    topRows(32768, 160 << 16);
    int32_t viewRow = renderView.horizon, middle = viewWindow.height >> 1;
    std::vector<uint8_t> half = topRows(32768, 160 << 16);
    int32_t skyRow = (int32_t)((((int64_t)viewRow - middle) * 32768) >> 16) + middle;
    int32_t input = -1;
    for (int32_t h = 100 << 16; h <= 160 << 16 && input < 0; h += 1 << 12)
    {
        topRows(65536, h);
        if (renderView.horizon == skyRow)
            input = h;
    }
    ASSERT_GE(input, 0) << "a view with its horizon at row " << skyRow;
    EXPECT_EQ(half, topRows(65536, input));
    topRows(32768, 160 << 16);
    EXPECT_EQ(renderView.horizon, viewRow) << "the view's horizon is restored";
}

TEST_F(Planes, SkyContinuesAcrossASkyPortal)
{
    world.setFrame(640, 480);
    // The same sky rows over the pair of rooms and over one room of their joint outline.
    skyPair();
    memset(world.frame, 255, 640 * 480);
    drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
    std::vector<uint8_t> pair(world.frame, world.frame + 640 * 40);
    {
        WorldBuilder b;
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        sectorArray[s].ceilingflags = 1;
        sectorArray[s].ceilingpicnum = TILE_SKY;
        finishWorld();
    }
    memset(world.frame, 255, 640 * 480);
    drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
    std::vector<uint8_t> single(world.frame, world.frame + 640 * 40);
    EXPECT_EQ(pair, single);
    EXPECT_EQ(std::count(pair.begin(), pair.end(), 255), 0);

    // A one-way portal: the near room's sky covers its columns too.
    skyPair();
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector >= 0)
        {
            wallArray[w].cstat |= 0x20;
            wallArray[w].maskpicnum = TILE_BRICK;
        }
    memset(world.frame, 255, 640 * 480);
    drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
    EXPECT_EQ(world.count(255), 0);
}

TEST_F(Planes, SkyTileWithoutHeightDrawsNothing)
{
    world.setFrame(320, 200);
    skyRoom();
    sectorArray[0].ceilingpicnum = TILE_NOSIZE;
    memset(world.frame, 255, 320 * 200);
    drawrooms(0, 0, -6144, 0, 100 << 16, 0);
    EXPECT_EQ(world.frame[160], 255) << "the sky's columns stay open";
    EXPECT_NE(world.frame[199 * 320 + 160], 255) << "the floor is still drawn";
}

} // namespace
