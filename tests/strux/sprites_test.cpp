// The masked pass and its sprites: the sort and its ties, culling, alpha, flips, floor sprites, masked walls, goldens.
#include "maskedpass.h"

#include "drawloops.h"
#include "drawrooms.h"
#include "engine.h"
#include "tiles.h"
#include "hooks.h"
#include "palette.h"
#include "golden.h"
#include "renderfixture.h"
#include "sprites.h"
#include "stacksector.h"
#include "voxelcube.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>

namespace
{

using namespace renderfixture;

constexpr int16_t TILE_GRATE = 14;  // 32 x 32 with see-through bars
constexpr int16_t TILE_FIGURE = 15; // 32 x 64, colour 255 around a body
constexpr int16_t TILE_RUG = 16;    // 64 x 32, hue 4 with a hue 6 mark in the first 16 columns and rows
constexpr int16_t TILE_BIG = 18;    // 128 x 128, hue 4 with a hue 6 border
constexpr int16_t TILE_ODD = 17;    // 24 x 40 in a buffer with hue 6 guard bytes on both sides

int addSprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t cstat = 0, int16_t stat = 0)
{
    int i = spriteInsert(sector, stat);
    Sprite &s = spriteArray[i];
    s.x = x;
    s.y = y;
    s.z = z;
    s.picnum = tile;
    s.cstat = cstat;
    s.xsize = 64;
    s.ysize = 64;
    s.owner = -1;
    spriteExtArray[i] = SpriteExt{};
    return i;
}

// Two rooms split by a see-through grate, with figures on both sides.
void grateRooms()
{
    WorldBuilder b;
    int a = b.sector({{-2048, -2048}, {0, -2048}, {0, 2048}, {-2048, 2048}}, -16384, 0);
    int c = b.sector({{0, -2048}, {2048, -2048}, {2048, 2048}, {0, 2048}}, -16384, 0);
    b.link();
    dressSector(a);
    dressSector(c, TILE_PANEL);
    for (int w = 0; w < wallCount; w++)
        if (wallArray[w].backsector >= 0)
        {
            wallArray[w].cstat = 0x10;
            wallArray[w].maskpicnum = TILE_GRATE;
        }
    finishWorld();
    addSprite(a, -600, -300, 0, TILE_FIGURE);
    addSprite(c, 700, -650, 0, TILE_FIGURE);
    addSprite(c, 1400, 900, 0, TILE_FIGURE, 0x4);
    addSprite(a, -1000, 500, -2048, TILE_FIGURE, 0x8);
}

// A room with wall sprites: facing the viewer, turned, flipped, one-sided from the back, and one crossing a pillar.
void wallSprites()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    b.loop(s, {{600, 300}, {600, 500}, {800, 500}, {800, 300}});
    dressSector(s);
    finishWorld();
    struct Placed
    {
        int32_t x, y;
        int16_t ang;
        uint16_t cstat;
    } placed[] = {
        {1200, -900, 1024, 0x10}, {1000, -200, 1200, 0x14}, {1500, 700, 1024, 0x18},
        {900, 1300, 0, 0x50},     {700, 400, 1024, 0x10},   {1300, 1400, 0, 0x10},
    };
    for (const Placed &p : placed)
    {
        int i = addSprite(s, p.x, p.y, 0, TILE_FIGURE, p.cstat);
        spriteArray[i].ang = p.ang;
    }
}

// An 8 x 8 x 8 voxel cube pivoted at its centre: one full slab per grid column, a colour per column.
std::vector<uint8_t> cubeModel;
void buildCubeModel()
{
    cubeModel = voxelCubeModel(8, [](int32_t x, int32_t y, int32_t z) { return colour(1 + (x + y) % 6, 12 + 2 * z); });
    voxelMipData[0][0] = cubeModel.data();
    voxelScale[0] = 65536;
}

// A room with the voxel cube on the viewer's axis.
void voxelRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    finishWorld();
    int i = addSprite(s, 800, 0, -2048, 0, 0x30);
    spriteArray[i].ang = 0;
}

// A room with floor sprites: plain, turned, x-flipped, translucent, one-sided, and one reaching under a wall.
void floorSprites()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s);
    finishWorld();
    struct Placed
    {
        int32_t x, y, z;
        int16_t ang;
        uint16_t cstat;
    } placed[] = {
        {600, -700, -16, 0, 0x20},      {900, 0, -512, 300, 0x20},  {700, 700, -16, 0, 0x24},
        {1300, -400, -16, 512, 0x22},   {1300, 900, -16, 0, 0x260}, {1900, 0, -16, 0, 0x20},
        {1000, -1200, -12000, 0, 0x20},
    };
    for (const Placed &p : placed)
    {
        int i = addSprite(s, p.x, p.y, p.z, TILE_RUG, p.cstat);
        spriteArray[i].ang = p.ang;
        spriteArray[i].xsize = spriteArray[i].ysize = 28;
    }
}

const View views[] = {
    {"grate-sprites", grateRooms, -1800, 0, -6144, 0, 100 << 16, 0},
    {"grate-sprites-side", grateRooms, -1500, 1700, -7000, 1800 << 16, 110 << 16, 0},
    {"wall-sprites", wallSprites, -1200, 0, -6144, 0, 100 << 16, 0},
    {"voxel-cube", voxelRoom, -400, 0, -6144, 0, 100 << 16, 0},
    {"floor-sprites", floorSprites, -600, 0, -6144, 0, 130 << 16, 0},
};

// The checksums of the 8-bit frames (CRC-32); PNGs of the same frames are in tests/strux/golden/.
const golden::Entry goldens[] = {
#if THORNVEL_GL
#include "golden/sprites_golden_gl.inc"
#else
#include "golden/sprites_golden.inc"
#endif
};

struct Sprites : ::testing::Test
{
    RenderWorld world;
    void SetUp() override
    {
        resetViewState();
        renderStackCollectSprites = 1;
        alphaTableCount = 0;
        // No tile has a voxel; voxel 0 is the cube (the view pass keeps voxel tables while voxel 0 exists).
        for (int16_t &v : tileVoxelIndex)
            v = -1;
        buildCubeModel();
        world.tile(TILE_GRATE, 32, 32, [](int32_t x, int32_t) { return x % 8 < 3 ? colour(0, 26) : (uint8_t)255; });
        world.tile(TILE_FIGURE, 32, 64,
                   [](int32_t x, int32_t y)
                   {
                       int dx = x - 16;
                       bool head = y < 14 && dx * dx + (y - 7) * (y - 7) < 40;
                       bool body = y >= 14 && y < 64 && dx > -8 + (y > 40) * 3 && dx < 8 - (y > 40) * 3;
                       // A mark on the left side of the picture shows flips.
                       if (body && x < 11 && y < 30)
                           return colour(6, 30);
                       return head ? colour(4, 28) : body ? colour(1, 20 + y % 8) : (uint8_t)255;
                   });
        world.tile(TILE_RUG, 64, 32,
                   [](int32_t x, int32_t y)
                   { return x < 16 && y < 16 ? colour(6, 28) : colour(4, 16 + (x + y) % 12); });
        world.tile(TILE_BIG, 128, 128,
                   [](int32_t x, int32_t y)
                   { return x < 2 || y < 2 || x > 125 || y > 125 ? colour(6, 28) : colour(4, 16 + (x ^ y) % 12); });
        // The odd tile sits between guard bytes that a read past either end would show as hue 6.
        odd.assign(24 * 40 + 2 * 4096, colour(6, 31));
        for (int32_t x = 0; x < 24; x++)
            for (int32_t y = 0; y < 40; y++)
                odd[4096 + x * 40 + y] = colour(5, 14 + (x * 3 + y) % 16);
        setTestTile(TILE_ODD, 24, 40, odd.data() + 4096);
    }
    void TearDown() override { voxelMipData[0][0] = nullptr; }
    std::vector<uint8_t> odd;
    void draw(const View &v)
    {
        v.build();
        memset(world.frame, 255, (size_t)world.width * world.height);
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        renderMaskedPass();
    }
};

TEST_F(Sprites, GoldenFramesWithEveryPixelWritten)
{
    golden::Run run(goldens, "sprites_golden", "sprites");
    for (const golden::Size &size : golden::sizes)
    {
        world.setFrame(size.width, size.height);
        for (const View &v : views)
        {
            draw(v);
            std::string name = golden::Run::name(v.name, size);
            EXPECT_EQ(world.count(255), 0) << name << ": no pixel of the view is left";
            EXPECT_EQ(renderSpriteCount, 0);
            EXPECT_EQ(renderMaskedWallCount, 0);
            run.frame(world, v.name, size);
        }
    }
    run.finish();
}

// Slots hold copies with the given depth; returns the owners in slot order after the sort.
std::vector<int> sortOwners(const std::vector<Sprite> &copies, const std::vector<int32_t> &depths)
{
    renderSpriteCount = (int32_t)copies.size();
    for (size_t i = 0; i < copies.size(); i++)
        renderSpriteList[i] = copies[i];
    // The pass sizes its slot arrays; an empty pass does nothing else.
    int32_t n = renderSpriteCount;
    renderSpriteCount = 0;
    renderMaskedPass();
    renderSpriteCount = n;
    for (size_t i = 0; i < copies.size(); i++)
    {
        renderSpriteOrder[i] = &renderSpriteList[i];
        renderSpriteDepth[i] = SpriteDepth{0, depths[i], 0};
    }
    renderSortSprites(0, renderSpriteCount);
    std::vector<int> owners;
    for (size_t i = 0; i < copies.size(); i++)
        owners.push_back(renderSpriteOrder[i]->owner);
    renderSpriteCount = 0;
    return owners;
}

Sprite copyOf(int16_t owner, int16_t stat = 0, int32_t x = 0, int32_t z = 0, uint16_t cstat = 0)
{
    Sprite s{};
    s.owner = owner;
    s.statnum = stat;
    s.x = x;
    s.z = z;
    s.cstat = cstat;
    s.picnum = TILE_FLOOR;
    s.xsize = s.ysize = 64;
    return s;
}

TEST_F(Sprites, SortOrdersByDepthThenStatusOwnerAndHeight)
{
    renderView.z = 0;
    struct Case
    {
        const char *what;
        std::vector<Sprite> copies;
        std::vector<int32_t> depths;
        std::vector<int> owners; // nearest first: the last drawn
    } cases[] = {
        {"depth ascending",
         {copyOf(1), copyOf(2), copyOf(3), copyOf(4), copyOf(5)},
         {900, 100, 500, 300, 700},
         {2, 4, 3, 5, 1}},
        {"lower status in front", {copyOf(1, 3), copyOf(2, 1), copyOf(3, 2)}, {400, 400, 400}, {2, 3, 1}},
        {"stacked duplicates: lower owner in front", {copyOf(9, 0, 5), copyOf(5, 0, 5)}, {400, 400}, {5, 9}},
        {"different alignment: by height",
         {copyOf(9, 0, 5, -20000), copyOf(5, 0, 5, -20000, 0x10)},
         {400, 400},
         {9, 5}},
        {"nearer the eye in front",
         {copyOf(1, 0, 1, -90000), copyOf(2, 0, 2, 60000), copyOf(3, 0, 3, -40000)},
         {400, 400, 400},
         {3, 2, 1}},
        {"ties only within equal depth", {copyOf(1, 5), copyOf(2, 0), copyOf(3, 5)}, {300, 301, 300}, {1, 3, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sortOwners(c.copies, c.depths), c.owners) << c.what;
}

TEST_F(Sprites, AlphaThresholds)
{
    struct Case
    {
        float alpha;
        uint16_t cstat, expected;
        int32_t hidden;
    } cases[] = {
        {0.0f, 0x200, 0x200, 0}, {0.2f, 0, 0, 0},         {0.3333333f, 0, 0, 0},     {0.33333334f, 0x200, 0x2, 0},
        {0.5f, 0, 0x2, 0},       {0.6666666f, 0, 0x2, 0}, {0.6666667f, 0, 0x202, 0}, {0.7f, 0, 0x202, 0},
        {1.0f, 0, 0, 1},         {1.0f, 0x2, 0x2, 0}, // already translucent: alpha is ignored
    };
    for (const Case &c : cases)
    {
        uint16_t cstat = c.cstat;
        uint8_t blend = 0;
        EXPECT_EQ(renderSpriteAlphaCstat(&cstat, &blend, c.alpha), c.hidden) << "alpha " << c.alpha;
        if (!c.hidden)
        {
            EXPECT_EQ(cstat, c.expected) << "alpha " << c.alpha;
        }
    }
}

TEST_F(Sprites, FaceSpriteAtTheEyeIsCulledAndThePassEmptiesItsLists)
{
    world.setFrame(320, 200);
    grateRooms();
    memset(world.frame, 255, 320 * 200);
    drawrooms(-600, -300, -6144, 0, 100 << 16, 0);
    std::vector<uint8_t> walls(world.frame, world.frame + 320 * 200);
    // Only the sprite at the eye is left: the others are moved out of the view.
    for (int32_t i = 0; i < renderSpriteCount; i++)
        if (renderSpriteList[i].x != -600)
            renderSpriteList[i].x = -2000, renderSpriteList[i].y = -2000;
    renderMaskedWallCount = 0;
    renderMaskedPass();
    EXPECT_EQ(std::vector<uint8_t>(world.frame, world.frame + 320 * 200), walls);
    EXPECT_EQ(renderSpriteCount, 0);
}

// The mark on the figure's left shows on the left of the sprite, or on its right with the x-flip.
TEST_F(Sprites, XFlipMirrorsTheColumns)
{
    world.setFrame(320, 200);
    for (uint16_t cstat : {0, 0x4})
    {
        WorldBuilder b;
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        finishWorld();
        addSprite(s, 800, 0, 0, TILE_FIGURE, cstat);
        memset(world.frame, 255, 320 * 200);
        drawrooms(0, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        int32_t left = 320, right = -1, markLeft = 320, markRight = -1;
        for (int32_t y = 0; y < 200; y++)
            for (int32_t x = 0; x < 320; x++)
            {
                uint8_t c = world.frame[y * 320 + x];
                if (c / 32 == 6)
                {
                    markLeft = std::min(markLeft, x);
                    markRight = std::max(markRight, x);
                }
                if (c / 32 == 4 || c / 32 == 6)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ASSERT_GE(markRight, 0) << "cstat " << cstat << ": the mark is drawn";
        int32_t middle = 160;
        if (cstat)
            EXPECT_GT(markLeft, middle) << "flipped: the mark on the right";
        else
            EXPECT_LT(markRight, middle) << "the mark on the left";
    }
}

// A figure behind the grate is crossed by its bars; one in front keeps every pixel it has without the grate.
TEST_F(Sprites, MaskedWallHidesSpritesBehindIt)
{
    world.setFrame(320, 200);
    auto frame = [&](int32_t x, bool grate, bool sprite)
    {
        grateRooms();
        spriteListsInit();
        if (!grate)
            for (int w = 0; w < wallCount; w++)
                wallArray[w].cstat = 0;
        if (sprite)
            addSprite(x < 0 ? 0 : 1, x, 0, 0, TILE_FIGURE);
        memset(world.frame, 255, 320 * 200);
        drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        return std::vector<uint8_t>(world.frame, world.frame + 320 * 200);
    };
    struct Case
    {
        int32_t x;
        bool crossed;
    } cases[] = {{-900, false}, {900, true}};
    for (const Case &c : cases)
    {
        std::vector<uint8_t> open = frame(c.x, false, true), empty = frame(c.x, false, false);
        std::vector<uint8_t> grated = frame(c.x, true, true);
        int32_t figure = 0, covered = 0;
        for (size_t i = 0; i < open.size(); i++)
            if (open[i] != empty[i])
            {
                figure++;
                covered += grated[i] != open[i];
            }
        EXPECT_GT(figure, 100) << "x " << c.x;
        if (c.crossed)
            EXPECT_GT(covered, 0) << "the grate's bars cross a figure behind it";
        else
            EXPECT_EQ(covered, 0) << "a figure in front of the grate covers it";
    }
}

// Translucent sprites and masked walls select their own blend table (number and reversal) for the column loops,
// also when nothing translucent was drawn before them.
TEST_F(Sprites, TranslucentSpritesAndMaskedWallsSelectTheirBlendTable)
{
    world.setFrame(320, 200);
    const uint8_t marked = colour(6, 3);
    std::vector<uint8_t> constant(65536, marked);
    BlendTable *saved = blendTables[1];
    blendTables[1] = constant.data();
    auto frame = [&](bool grate, uint16_t spriteCstat, uint8_t blend)
    {
        grateRooms();
        spriteListsInit();
        for (int w = 0; w < wallCount; w++)
        {
            wallArray[w].cstat = grate && wallArray[w].backsector >= 0 ? 0x10 | 0x80 : 0;
            wallBlend[w] = blend;
        }
        if (spriteCstat)
        {
            int i = addSprite(0, -900, 0, 0, TILE_FIGURE, spriteCstat);
            spriteArray[i].blend = blend;
        }
        // As at the start of a run: no blend table has reached the column loops yet.
        drawLoop.blendTable = nullptr;
        paletteDrawState.blendTable = nullptr;
        memset(world.frame, 255, 320 * 200);
        drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        return std::vector<uint8_t>(world.frame, world.frame + 320 * 200);
    };
    const std::vector<uint8_t> bare = frame(false, 0, 0);
    struct Case
    {
        const char *what;
        bool grate;
        uint16_t cstat;
    } cases[] = {{"translucent face sprite", false, 0x2}, {"translucent masked wall", true, 0}};
    for (const Case &c : cases)
    {
        std::vector<uint8_t> drawn = frame(c.grate, c.cstat, 1);
        int32_t changed = 0, fromTable = 0;
        for (size_t i = 0; i < drawn.size(); i++)
            if (drawn[i] != bare[i])
            {
                changed++;
                fromTable += drawn[i] == marked;
            }
        EXPECT_GT(changed, 100) << c.what;
        EXPECT_EQ(fromTable, changed) << c.what << ": every blended pixel comes from table 1";
    }
    // The reversal bit swaps source and destination in table 0.
    EXPECT_NE(frame(false, 0x2, 0), frame(false, 0x2 | 0x200, 0));
    blendTables[1] = saved;
    paletteSelectBlendTable(0, 0);
    for (int w = 0; w < wallCount; w++)
        wallBlend[w] = 0;
}

// Seen from its back a wall sprite shows its picture mirrored, unless it is one-sided; the x-flip mirrors it too.
TEST_F(Sprites, WallSpriteSidesAndFlips)
{
    world.setFrame(320, 200);
    struct Case
    {
        int16_t ang;
        uint16_t cstat;
        int markSide; // -1 left of the middle, 1 right, 0 not drawn
    } cases[] = {
        {1024, 0x10, -1}, {0, 0x10, 1}, {1024, 0x14, 1}, {0, 0x14, -1}, {1024, 0x50, -1}, {0, 0x50, 0},
    };
    for (const Case &c : cases)
    {
        WorldBuilder b;
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        finishWorld();
        int i = addSprite(s, 800, 0, 0, TILE_FIGURE, c.cstat);
        spriteArray[i].ang = c.ang;
        memset(world.frame, 255, 320 * 200);
        drawrooms(0, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        int32_t markLeft = 320, markRight = -1;
        for (int32_t y = 0; y < 200; y++)
            for (int32_t x = 0; x < 320; x++)
                if (world.frame[y * 320 + x] / 32 == 6)
                {
                    markLeft = std::min(markLeft, x);
                    markRight = std::max(markRight, x);
                }
        std::string what = "ang " + std::to_string(c.ang) + " cstat " + std::to_string(c.cstat);
        if (c.markSide == 0)
            EXPECT_LT(markRight, 0) << what << ": not drawn";
        else if (c.markSide < 0)
            EXPECT_TRUE(markRight >= 0 && markRight < 160) << what << ": the mark on the left";
        else
            EXPECT_GT(markLeft, 160) << what << ": the mark on the right";
    }
}

// Seen along its axis, the cube's pixels (where the frame differs from the empty room) are left-right symmetric.
TEST_F(Sprites, VoxelCubeInASymmetricViewIsSymmetric)
{
    world.setFrame(320, 200);
    std::vector<uint8_t> frames[2];
    for (int withCube = 0; withCube < 2; withCube++)
    {
        voxelRoom();
        if (!withCube)
            spriteListsInit();
        memset(world.frame, 255, 320 * 200);
        drawrooms(-400, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        frames[withCube].assign(world.frame, world.frame + 320 * 200);
    }
    int32_t cube = 0, asymmetric = 0;
    for (int32_t y = 0; y < 200; y++)
        for (int32_t x = 0; x < 320; x++)
        {
            bool a = frames[0][y * 320 + x] != frames[1][y * 320 + x];
            bool b = frames[0][y * 320 + 319 - x] != frames[1][y * 320 + 319 - x];
            cube += a;
            asymmetric += a != b;
        }
    EXPECT_GT(cube, 100) << "the cube is drawn";
    EXPECT_LE(asymmetric, cube / 10) << "pixels of the cube without their mirror image";
}

// A voxel without model data is drawn as a face sprite of its tile, dark and at repeats 255.
TEST_F(Sprites, VoxelWithoutDataFallsBackToAFaceSprite)
{
    world.setFrame(320, 200);
    // Pass 2 draws the voxel before any frame has built the voxel tables (no model in slot 0 yet).
    int32_t darkest[3], marks[3];
    for (int pass = 0; pass < 3; pass++)
    {
        int voxel = pass > 0;
        WorldBuilder b;
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        finishWorld();
        int i = addSprite(s, 1800, 0, -8192, TILE_FIGURE, (uint16_t)(0x80 | (voxel ? 0x30 : 0)));
        if (!voxel)
            spriteArray[i].xsize = spriteArray[i].ysize = 255;
        memset(world.frame, 255, 320 * 200);
        drawrooms(0, 0, -6144, 0, 100 << 16, 0);
        ASSERT_EQ(renderSpriteCount, 1);
        Sprite *copy = &renderSpriteList[0];
        int32_t *tables = renderDistanceRecip;
        if (pass == 2)
            renderDistanceRecip = nullptr;
        renderMaskedPass();
        renderDistanceRecip = tables;
        EXPECT_EQ(copy->xsize, 255);
        EXPECT_EQ(copy->ysize, 255);
        marks[pass] = 0;
        darkest[pass] = 31;
        for (int32_t p = 0; p < 320 * 200; p++)
            if (world.frame[p] / 32 == 6 && world.frame[p] != 255)
            {
                marks[pass]++;
                darkest[pass] = std::min(darkest[pass], world.frame[p] % 32);
            }
    }
    EXPECT_GT(marks[1], 0) << "the figure's mark is drawn";
    EXPECT_EQ(marks[1], marks[0]) << "the same face sprite";
    EXPECT_EQ(marks[2], marks[1]) << "the fallback needs no voxel tables";
    EXPECT_EQ(darkest[1], 0) << "at shade 32 the mark's colour 30 is darkened to the bottom";
    EXPECT_GT(darkest[0], 0) << "the same sprite at shade 0 is lighter";
}

#if THORNVEL_GL
// In the OpenGL mode masked walls and sprites go to the OpenGL renderer: sprites without bit 0x400 first, the
// others between the two sprite-state switches.
std::vector<std::string> handOffs;
TEST_F(Sprites, OpenGlModeHandsMaskedWallsAndSpritesOver)
{
    world.setFrame(320, 200);
    grateRooms();
    spriteListsInit();
    addSprite(0, -900, 0, 0, TILE_FIGURE, 0x400);
    addSprite(0, -1000, 300, 0, TILE_FIGURE);
    drawrooms(-1800, 0, -6144, 0, 100 << 16, 0);
    ASSERT_EQ(renderSpriteCount, 2);
    ASSERT_GT(renderMaskedWallCount, 0);
    int32_t walls = renderMaskedWallCount;
    handOffs.clear();
    glRenderer.glpoly_renderMaskedWall = [](int16_t) { handOffs.push_back("wall"); };
    glRenderer.glpoly_setSpriteState = [](int32_t after) { handOffs.push_back(after ? "after" : "before"); };
    glRenderer.glpoly_renderSprite = [](int32_t slot)
    { handOffs.push_back((renderSpriteOrder[slot]->cstat & 0x400) ? "sprite 400" : "sprite"); };
    memset(world.frame, 7, 320 * 200);
    renderMode = 3;
    renderMaskedPass();
    renderMode = 0;
    glRenderer.glpoly_renderMaskedWall = nullptr;
    glRenderer.glpoly_setSpriteState = nullptr;
    glRenderer.glpoly_renderSprite = nullptr;
    std::vector<std::string> expected(walls, "wall");
    for (const char *e : {"sprite", "before", "sprite 400", "after"})
        expected.push_back(e);
    EXPECT_EQ(handOffs, expected);
    EXPECT_EQ(world.count(7), 320 * 200) << "nothing drawn in software";
    EXPECT_EQ(renderSpriteCount, 0);
}
#endif

// One floor sprite in the dressed room, drawn from the given eye; the frame and the frame without the sprite.
struct FloorShot
{
    std::vector<uint8_t> frame, empty;
};
FloorShot floorShot(RenderWorld &world, int32_t z, uint16_t cstat, int32_t eyeZ, int16_t tile = TILE_RUG,
                    int8_t yoffset = 0, int32_t horizon = 130 << 16, uint8_t size = 16)
{
    FloorShot shot;
    for (int pass = 0; pass < 2; pass++)
    {
        WorldBuilder b;
        int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        finishWorld();
        if (pass == 0)
        {
            int i = addSprite(s, 900, 0, z, tile, cstat);
            spriteArray[i].xsize = spriteArray[i].ysize = size;
            spriteArray[i].yoffset = yoffset;
        }
        memset(world.frame, 255, (size_t)world.width * world.height);
        drawrooms(0, 0, eyeZ, 0, horizon, 0);
        renderMaskedPass();
        (pass == 0 ? shot.frame : shot.empty).assign(world.frame, world.frame + world.width * world.height);
    }
    return shot;
}

struct Extent
{
    int32_t count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    void add(int32_t x, int32_t y)
    {
        count++;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// The extent of the sprite's pixels (where the frame differs from the empty room) and of its hue 6 mark.
void extents(const FloorShot &shot, int32_t width, Extent *sprite, Extent *mark)
{
    for (size_t i = 0; i < shot.frame.size(); i++)
        if (shot.frame[i] != shot.empty[i])
        {
            sprite->add((int32_t)(i % width), (int32_t)(i / width));
            if (shot.frame[i] / 32 == 6)
                mark->add((int32_t)(i % width), (int32_t)(i / width));
        }
}

// The x-flip moves the rug's mark (its first texture columns) to the other end, from above and from below alike;
// the y-flip alone does not move it; one-sided rugs show only from their side; at eye height nothing is drawn.
TEST_F(Sprites, FloorSpriteFlipsSidesAndEyeHeight)
{
    world.setFrame(320, 200);
    enum Seen
    {
        NONE,
        PLAIN,
        MIRRORED
    };
    struct Case
    {
        int32_t z, eyeZ;
        uint16_t cstat;
        Seen mark;
    } cases[] = {
        {-16, -6144, 0x24, MIRRORED},   {-16, -6144, 0x60, PLAIN},   {-16, -6144, 0x68, NONE},
        {-16, -6144, 0x28, PLAIN},      {-6144, -6144, 0x20, NONE},  {-6144, -2048, 0x60, NONE},
        {-6144, -2048, 0x68, PLAIN},    {-6144, -2048, 0x28, PLAIN}, {-6144, -2048, 0x24, MIRRORED},
        {-6144, -2048, 0x2C, MIRRORED},
    };
    auto markCentre = [&](int32_t z, uint16_t cstat, int32_t eyeZ, Extent *sprite)
    {
        Extent mark;
        extents(floorShot(world, z, cstat, eyeZ, TILE_RUG, 0, 100 << 16, 8), 320, sprite, &mark);
        return std::make_pair(mark.left + mark.right, mark.top + mark.bottom);
    };
    for (const Case &c : cases)
    {
        Extent sprite, plainSprite;
        std::pair<int32_t, int32_t> plain = markCentre(c.z, 0x20, c.eyeZ == c.z ? -6144 : c.eyeZ, &plainSprite);
        std::pair<int32_t, int32_t> seen = markCentre(c.z, c.cstat, c.eyeZ, &sprite);
        std::string what =
            "z " + std::to_string(c.z) + " eye " + std::to_string(c.eyeZ) + " cstat " + std::to_string(c.cstat);
        if (c.mark == NONE)
        {
            EXPECT_EQ(sprite.count, 0) << what << ": not drawn";
            continue;
        }
        ASSERT_GT(sprite.count, 20) << what << ": drawn";
        EXPECT_EQ(sprite.count, plainSprite.count) << what << ": the same outline";
        int32_t moved = std::abs(seen.first - plain.first) + std::abs(seen.second - plain.second);
        if (c.mark == PLAIN)
            EXPECT_EQ(moved, 0) << what << ": the mark where the unflipped rug has it";
        else
            EXPECT_GT(moved, 6) << what << ": the mark at the other end";
    }
}

// The y-flip negates the y offset: the rug moves the other way along its length.
TEST_F(Sprites, FloorSpriteYFlipNegatesTheYOffset)
{
    world.setFrame(320, 200);
    Extent plain[2], flipped[2];
    for (int k = 0; k < 2; k++)
    {
        Extent ignore;
        extents(floorShot(world, -16, 0x20, -6144, TILE_RUG, k ? 8 : 0, 100 << 16, 32), 320, &plain[k], &ignore);
        extents(floorShot(world, -16, 0x28, -6144, TILE_RUG, k ? 8 : 0, 100 << 16, 32), 320, &flipped[k], &ignore);
    }
    ASSERT_GT(plain[0].count, 100);
    EXPECT_EQ(plain[0].top, flipped[0].top) << "without an offset the flip does not move the rug";
    EXPECT_NE(plain[1].top, plain[0].top) << "the offset moves the rug";
    EXPECT_EQ(plain[1].top - plain[0].top > 0, flipped[1].top - flipped[0].top < 0) << "the flip moves it back";
}

// A translucent rug blends every pixel of the opaque rug with the room behind it, in the order of bit 0x200.
TEST_F(Sprites, FloorSpriteTranslucency)
{
    world.setFrame(320, 200);
    FloorShot opaque = floorShot(world, -16, 0x20, -6144);
    for (uint16_t reversed : {0, 0x200})
    {
        FloorShot shot = floorShot(world, -16, (uint16_t)(0x22 | reversed), -6144);
        int32_t pixels = 0;
        for (size_t i = 0; i < shot.frame.size(); i++)
        {
            if (opaque.frame[i] == opaque.empty[i])
            {
                EXPECT_EQ(shot.frame[i], shot.empty[i]) << "pixel " << i << " outside the rug";
                continue;
            }
            pixels++;
            uint8_t src = opaque.frame[i], dst = opaque.empty[i];
            uint8_t want = reversed ? blendTables[0][src * 256 + dst] : blendTables[0][dst * 256 + src];
            EXPECT_EQ(shot.frame[i], want) << "pixel " << i << " reversed " << reversed;
        }
        EXPECT_GT(pixels, 100);
    }
}

// A rug under the viewer and far larger than the screen is clipped at the sides and the near edge: it covers
// all the floor the empty room shows.
TEST_F(Sprites, FloorSpriteLargerThanTheScreenFillsTheOpenFloor)
{
    for (const golden::Size &size : {golden::Size{320, 200}})
    {
        world.setFrame(size.width, size.height);
        FloorShot shot = floorShot(world, -1, 0x20, -6144, TILE_BIG, 0, (size.height / 2) << 16, 255);
        auto isFloor = [&](size_t i)
        {
            int hue = shot.empty[i] / 32;
            return (hue == 2 || hue == 7) && (int32_t)(i / size.width) >= size.height / 2;
        };
        int32_t floor = 0;
        for (size_t i = 0; i < shot.frame.size(); i++)
        {
            uint8_t h = shot.frame[i] / 32;
            if (isFloor(i))
            {
                floor++;
                ASSERT_TRUE(h == 4 || h == 6) << size.width << ": floor pixel " << i << " covered";
            }
            // Reaching past the walls it may show over them (their records lie behind its centre), but never
            // above the horizon.
            else if (shot.frame[i] != shot.empty[i])
            {
                ASSERT_GE((int32_t)(i / size.width), size.height / 2) << size.width << ": pixel " << i;
            }
        }
        EXPECT_GT(floor, size.width * size.height / 4);
    }
}

// A tile whose sizes are not powers of two is read inside its bounds, at any distance and size.
TEST_F(Sprites, FloorSpriteWithAnOddTileReadsOnlyTheTile)
{
    world.setFrame(320, 200);
    for (uint8_t size : {4, 16, 64, 255})
        for (uint16_t cstat : {0x20, 0x24, 0x22})
        {
            FloorShot shot = floorShot(world, -16, cstat, -6144, TILE_ODD, 0, 130 << 16, size);
            Extent sprite, guard;
            extents(shot, 320, &sprite, &guard);
            EXPECT_GT(sprite.count, 0) << "size " << (int)size << " cstat " << cstat;
            EXPECT_EQ(guard.count, 0) << "size " << (int)size << " cstat " << cstat << ": guard bytes read";
        }
}

// A face sprite whose tile height is not a power of two: the four-column and the single-column loops both scale
// onto the tile's rows and never read the guard bytes around it.
TEST_F(Sprites, FaceSpriteWithAnOddTileReadsOnlyTheTile)
{
    world.setFrame(320, 200);
    for (uint8_t size : {8, 40, 64, 200})
        for (uint16_t cstat : {0x0, 0x8, 0x2, 0x4})
        {
            WorldBuilder b;
            int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
            dressSector(s);
            finishWorld();
            memset(world.frame, 255, 320 * 200);
            drawrooms(-1200, 0, -6144, 0, 100 << 16, s);
            std::vector<uint8_t> empty(world.frame, world.frame + 320 * 200);
            int i = addSprite(s, 600, 0, 0, TILE_ODD, cstat);
            spriteArray[i].xsize = spriteArray[i].ysize = size;
            memset(world.frame, 255, 320 * 200);
            drawrooms(-1200, 0, -6144, 0, 100 << 16, s);
            renderMaskedPass();
            // Translucent pixels take the hue of the room behind them in the test blend table.
            int32_t body = 0, guard = 0;
            for (int32_t p = 0; p < 320 * 200; p++)
            {
                body += world.frame[p] != empty[p];
                guard += world.frame[p] / 32 == 6 && world.frame[p] != 255;
            }
            EXPECT_GT(body, 0) << "size " << (int)size << " cstat " << cstat;
            EXPECT_EQ(guard, 0) << "size " << (int)size << " cstat " << cstat << ": guard bytes read";
        }
}

// Clipped by a wall's record: a rug under the viewer reaching into the next room through the portal and one seen
// through a solid wall; the records keep the rug out of the wall's pixels.
TEST_F(Sprites, FloorSpriteClippedByWalls)
{
    world.setFrame(320, 200);
    struct Case
    {
        int32_t x, y;
        int sector;
    } cases[] = {{-300, 0, 0}, {300, 0, 1}, {0, 0, 0}, {0, 0, 1}};
    for (const Case &c : cases)
    {
        FloorShot shot;
        for (int pass = 0; pass < 2; pass++)
        {
            WorldBuilder b;
            int a = b.sector({{-2048, -2048}, {0, -2048}, {0, 2048}, {-2048, 2048}}, -16384, 0);
            int d = b.sector({{0, -2048}, {2048, -2048}, {2048, 2048}, {0, 2048}}, -16384, -4096);
            b.link();
            dressSector(a);
            dressSector(d);
            finishWorld();
            if (pass == 0)
            {
                int i = addSprite(c.sector == 0 ? a : d, c.x, c.y, -4200, TILE_RUG, 0x20);
                spriteArray[i].xsize = spriteArray[i].ysize = 32;
            }
            memset(world.frame, 255, 320 * 200);
            drawrooms(-1500, 0, -8192, 0, 100 << 16, 0);
            renderMaskedPass();
            (pass == 0 ? shot.frame : shot.empty).assign(world.frame, world.frame + 320 * 200);
        }
        Extent sprite, mark;
        extents(shot, 320, &sprite, &mark);
        std::string what = "x " + std::to_string(c.x) + " sector " + std::to_string(c.sector);
        EXPECT_GT(sprite.count, 50) << what;
        // Every changed pixel is a rug pixel; the step's face (brick hues 0 and 1) stays where it is drawn.
        for (size_t i = 0; i < shot.frame.size(); i++)
            if (shot.frame[i] != shot.empty[i])
            {
                ASSERT_TRUE(shot.frame[i] / 32 == 4 || shot.frame[i] / 32 == 6) << what << ": pixel " << i;
            }
    }
}

} // namespace
