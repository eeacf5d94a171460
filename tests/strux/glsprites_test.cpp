// GL sprites on rooms built in code: the polygons and mappings face, wall and floor sprites hand to the drawer, the
// depth nudges, the wall-sprite cache, the model-then-voxel order and the state every sprite leaves.
#include "glsprites.h"

#include "changecount.h"
#include "defs.h"
#include "drawrooms.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "hooks.h"
#include "maskedpass.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace renderfixture;

struct Poly
{
    std::vector<float> xy;
    int32_t method;
    int16_t tile;
    double d[3], u[3], v[3];
    int32_t visibility;
    TileSize sizeDuringCall;
    uint8_t repeatU, repeatV;

    double depthAt(double x, double y) const { return d[0] * x + d[1] * y + d[2]; }
    double texU(double x, double y) const { return (u[0] * x + u[1] * y + u[2]) / depthAt(x, y); }
    double texV(double x, double y) const { return (v[0] * x + v[1] * y + v[2]) / depthAt(x, y); }
    double minX() const { return std::min(std::min(xy[0], xy[2]), std::min(xy[4], xy[6])); }
    double maxX() const { return std::max(std::max(xy[0], xy[2]), std::max(xy[4], xy[6])); }
    double minY() const { return std::min(std::min(xy[1], xy[3]), std::min(xy[5], xy[7])); }
    double maxY() const { return std::max(std::max(xy[1], xy[3]), std::max(xy[5], xy[7])); }
};

std::vector<Poly> polys;

void record(const float *xy, int32_t n, int32_t method)
{
    const GlDrawState &s = glDrawState;
    Poly p;
    p.xy.assign(xy, xy + n * 2);
    p.method = method;
    p.tile = s.tile;
    for (int i = 0; i < 3; i++)
        p.d[i] = s.depth[i], p.u[i] = s.u[i], p.v[i] = s.v[i];
    p.visibility = s.visibility;
    p.sizeDuringCall = tileSizes[s.tile];
    p.repeatU = s.repeatU;
    p.repeatV = s.repeatV;
    polys.push_back(p);
}

int32_t modelCalls = 0, voxelCalls = 0, modelResult = 0, voxelResult = 0;
int32_t stubModelDraw(Sprite *)
{
    modelCalls++;
    return modelResult;
}
int32_t stubVoxelDraw(void *, Sprite *)
{
    voxelCalls++;
    return voxelResult;
}
int32_t identityEntry(int32_t tile, int32_t)
{
    return tile;
}

// An odd-sized tile (33 x 47) beside the fixture's even ones.
constexpr int16_t TILE_ODD = 20;
uint8_t oddPixels[33 * 47];

class GlSprites : public ::testing::Test
{
  protected:
    RenderWorld world;
    Sprite sprite = {};
    Sprite *slots[1] = {&sprite};
    Sprite **savedOrder = nullptr;
    void (*savedSink)(const float *, int32_t, int32_t) = nullptr;
    int32_t savedVoxels = 0;

    void SetUp() override
    {
        resetViewState();
        world.setFrame(320, 200);
        glrecorder::install();
        glpoly_installScene();
        savedSink = glpoly_spriteSink;
        glpoly_spriteSink = record;
        savedOrder = renderSpriteOrder;
        renderSpriteOrder = slots;
        glpoly_viewRoll = 0;
        glpoly_preparingMirror = 0;
        glScenePass = GlScenePassState{};
        glView = GlViewState{};
        r_hightile = 1;
        r_models = 1;
        savedVoxels = r_voxels;
        r_voxels = 1;
        r_nofog = 1;
        memset(oddPixels, colour(3, 20), sizeof oddPixels);
        setTestTile(TILE_ODD, 33, 47, oddPixels);
        oneRoom();
        // As the map loader leaves them: the building's writes counted, then cleared.
        changeCountersClear();
        glpoly_resetSpriteCache();
        memset(spriteExtStore, 0, sizeof spriteExtStore);
        glpoly_spriteReport = GlSpriteReport{};
        look(0, 0, -8192, 0);
    }
    void TearDown() override
    {
        glpoly_spriteSink = savedSink;
        renderSpriteOrder = savedOrder;
        renderMode = 0;
        glRenderer.glpoly_renderRooms = nullptr;
        glRenderer.glpoly_renderMaskedWall = nullptr;
        glRenderer.glpoly_scanSectorQuick = nullptr;
        model_draw = nullptr;
        voxmodel_draw = nullptr;
        model_tileForPalette = nullptr;
        modelTileBindings[TILE_PANEL] = ModelTileBinding{-1, -1, -1, 0, {nullptr, nullptr}, 0, 0};
        defsVoxelModels[TILE_PANEL] = nullptr;
        tileVoxelIndex[TILE_PANEL] = -1;
        tileSetupSizeX[TILE_PANEL] = tileSetupSizeY[TILE_PANEL] = 0;
        tileSetupOffsetX[TILE_PANEL] = tileSetupOffsetY[TILE_PANEL] = 0;
        r_nofog = 0;
        r_voxels = savedVoxels;
    }
    // One room, 4096 square, ceiling 16384 above the floor at 0.
    static void oneRoom()
    {
        WorldBuilder b;
        const int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
        dressSector(s);
        finishWorld();
    }
    // The view of the pass (no bunch drawn: only the view terms are wanted).
    void look(int32_t x, int32_t y, int32_t z, int32_t angle)
    {
        renderMode = 3;
        glpoly_drawBunch = nullptr;
        drawrooms(x, y, z, angle << 16, 100 << 16, 0);
    }
    Sprite &place(int32_t x, int32_t y, int32_t z, uint16_t cstat, int16_t tile = TILE_PANEL)
    {
        sprite = Sprite{};
        sprite.x = x;
        sprite.y = y;
        sprite.z = z;
        sprite.cstat = cstat;
        sprite.picnum = tile;
        sprite.xsize = sprite.ysize = 32;
        sprite.sectnum = 0;
        sprite.owner = 7;
        return sprite;
    }
    // Draws a copy of the placed sprite (the drawing writes into the copy).
    const Poly *draw()
    {
        Sprite keep = sprite;
        polys.clear();
        glpoly_renderSprite(0);
        sprite = keep;
        return polys.empty() ? nullptr : &polys.back();
    }
    // A wall sprite 2 units inside the room from a point 100 along the wall from its midpoint.
    Sprite &besideWall(int32_t w)
    {
        const Wall &a = wallArray[w], &b = wallArray[a.nextpoint];
        const int32_t mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        if (a.x == b.x)
            return place(a.x > 0 ? a.x - 2 : a.x + 2, my + 100, -4096, 0x10);
        return place(mx + 100, a.y > 0 ? a.y - 2 : a.y + 2, -4096, 0x10);
    }
};

TEST_F(GlSprites, VisibilityTakesTheSectorsByteWithTheWrap)
{
    const int32_t V = renderView.visibility;
    const struct
    {
        uint8_t byte;
        int32_t expected;
    } cases[] = {{0, V}, {16, V * 2}, {240, 0}, {255, (V * 15) >> 4}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.byte);
        sectorArray[0].visibility = c.byte;
        place(1024, 0, -4096, 0);
        const Poly *p = draw();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->visibility, c.expected);
    }
}

TEST_F(GlSprites, FaceSpritesCoverTheirTileAndShiftOddSizesByHalfATexel)
{
    place(1024, 0, -4096, 0);
    const Poly even = *draw();
    EXPECT_EQ(even.method, 5);
    // The texture reaches 0.001 pixel beyond each edge: the edges map to just inside 0 and tw.
    const double midY = (even.minY() + even.maxY()) / 2;
    EXPECT_NEAR(even.texU(even.minX(), midY), 0, 0.01);
    EXPECT_NEAR(even.texU(even.maxX(), midY), 32, 0.01);
    EXPECT_NEAR(even.texV(even.minX() + 1, even.minY()), 0, 0.01);
    EXPECT_NEAR(even.texV(even.minX() + 1, even.maxY()), 48, 0.01);
    const double xs = (even.maxX() - even.minX()) / 32;

    place(1024, 0, -4096, 0, TILE_ODD);
    const Poly odd = *draw();
    const double oddXs = (odd.maxX() - odd.minX()) / 33;
    EXPECT_NEAR(oddXs, xs, 1e-3);
    EXPECT_NEAR((odd.minX() + odd.maxX()) / 2 - (even.minX() + even.maxX()) / 2, xs / 2, 1e-3);
    EXPECT_NEAR(odd.maxY(), even.maxY(), 1e-3) << "not centred: no vertical shift";

    // Centred: an odd height moves down by half a texel.
    place(1024, 0, -4096, 128);
    const Poly centredEven = *draw();
    place(1024, 0, -4096, 128, TILE_ODD);
    const Poly centredOdd = *draw();
    const double ys = (centredOdd.maxY() - centredOdd.minY()) / 47;
    EXPECT_NEAR((centredOdd.minY() + centredOdd.maxY()) / 2 - (centredEven.minY() + centredEven.maxY()) / 2, ys / 2,
                1e-3);

    // Flips turn the mapping, not the polygon.
    place(1024, 0, -4096, 4 | 8);
    const Poly flipped = *draw();
    EXPECT_NEAR(flipped.texU(flipped.minX(), midY), 32, 0.01);
    EXPECT_NEAR(flipped.texV(flipped.minX() + 1, flipped.minY()), 48, 0.01);
}

TEST_F(GlSprites, TranslucencyPicksTheMethodAndPanningRepeats)
{
    const struct
    {
        uint16_t cstat;
        int32_t method;
    } cases[] = {{0, 5}, {2, 6}, {2 | 512, 7}, {512, 5}};
    for (const auto &c : cases)
    {
        place(1024, 0, -4096, c.cstat);
        const Poly *p = draw();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->method, c.method) << c.cstat;
        EXPECT_FALSE(p->repeatU);
    }
    spriteExtArray[7].xPanning = 51; // a fifth of the tile
    spriteExtArray[7].yPanning = 255;
    place(1024, 0, -4096, 0);
    const Poly *p = draw();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->repeatU);
    EXPECT_TRUE(p->repeatV);
    EXPECT_NEAR(p->texU(p->minX(), p->minY() + 1), -32 * 0.2, 0.01);
    EXPECT_FALSE(glDrawState.repeatU) << "the repeat flags are reset after the call";
}

TEST_F(GlSprites, NudgesDependOnTheOwnersLowSixBits)
{
    place(1024, 300, -4096, 0);
    sprite.owner = 5;
    draw();
    const double a = glpoly_spriteReport.nudge;
    sprite.owner = 69;
    draw();
    const double b = glpoly_spriteReport.nudge;
    sprite.owner = 6;
    draw();
    const double c = glpoly_spriteReport.nudge;
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(GlSprites, FaceSpritesAreCutOnlyByFlatSolidPlanes)
{
    // Tall enough to reach through the ceiling at -16384.
    const struct
    {
        const char *name;
        uint16_t flags;
        bool cut;
    } cases[] = {{"flat", 0, true}, {"sloped", 2, false}, {"parallax", 1, false}};
    look(-1500, 0, -8192, 0);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        sectorArray[0].ceilingflags = c.flags;
        place(1024, 0, 0, 0);
        sprite.ysize = 255;
        const Poly *p = draw();
        ASSERT_TRUE(p);
        const double depth = (1024.0 + 1500) * glView.cosAngleRange;
        const double line = glView.horizon + (-16384.0 + 8192) * glView.yxScale / depth;
        if (c.cut)
            EXPECT_NEAR(p->minY(), line, 0.5);
        else
            EXPECT_LT(p->minY(), line - 10);
    }
    sectorArray[0].ceilingflags = 0;
}

TEST_F(GlSprites, WallSpritesArePushedOffTheWallTheyLieOn)
{
    int32_t east = -1;
    for (int32_t w = 0; w < wallCount; w++)
        if (wallArray[w].x == 2048 && wallArray[wallArray[w].nextpoint].x == 2048)
            east = w;
    ASSERT_GE(east, 0);
    // Angle 0 runs the sprite along y, parallel to the east wall; 100 off the wall's midpoint in y.
    const struct
    {
        int32_t x;
        bool pushed;
    } cases[] = {{2045, false}, {2046, true}, {2048 - 40, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.x);
        glpoly_resetSpriteCache();
        place(c.x, 100, -4096, 0x10);
        sprite.ang = 0;
        const Poly *p = draw();
        ASSERT_TRUE(p);
        EXPECT_EQ(glpoly_spriteReport.pushed, c.pushed ? 1 : 0);
        EXPECT_EQ(glpoly_spriteReport.wall, c.x > 2040 ? east : -1);
    }
    // Level with the wall's midpoint in y (2 y = y1 + y2) it is always pushed.
    glpoly_resetSpriteCache();
    place(2045, 0, -4096, 0x10);
    draw();
    EXPECT_EQ(glpoly_spriteReport.pushed, 1);
}

TEST_F(GlSprites, TheWallCacheFollowsTheChangeCounters)
{
    // Beside wall 0 of the room: searched on every draw.
    besideWall(0);
    glpoly_spriteReport.wallSearches = 0;
    draw();
    EXPECT_EQ(glpoly_spriteReport.wall, 0);
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 2) << "wall 0 is never cached";

    // Beside wall 2: cached until the sprite's or the wall's counter moves.
    besideWall(2);
    sprite.owner = 8;
    glpoly_spriteReport.wallSearches = 0;
    draw();
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 1);
    EXPECT_EQ(glpoly_spriteWallCache[8].wall, 2);
    spriteChangeCount[8]++;
    draw();
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 2);
    wallChangeCount[2]++;
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 3);

    // In the middle of the room: no wall. Stored as -1 with the old counters, valid while they agree.
    place(0, 0, -4096, 0x10);
    sprite.owner = 9;
    glpoly_spriteReport.wallSearches = 0;
    draw();
    draw();
    EXPECT_EQ(glpoly_spriteWallCache[9].wall, -1);
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 1);
    spriteChangeCount[9]++;
    draw();
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 3) << "the counters stay old: the search repeats";

    // Display copies of owners past the map's sprites are not cached.
    place(0, 0, -4096, 0x10);
    sprite.owner = 16500;
    glpoly_spriteReport.wallSearches = 0;
    draw();
    draw();
    EXPECT_EQ(glpoly_spriteReport.wallSearches, 2);
}

TEST_F(GlSprites, WallSpritesSeenFromBehindAndClippedAtTheNearPlane)
{
    // Facing the viewer along y at angle 0 is seen from one side; angle 1024 from the other.
    for (const uint16_t oneSided : {0, 64})
        for (const int16_t ang : {0, 1024})
        {
            place(1024, 0, -4096, (uint16_t)(0x10 | oneSided));
            sprite.ang = ang;
            const bool drawn = draw() != nullptr;
            const bool front = ang == 1024; // at angle 0 the sprite's start is on the right
            EXPECT_EQ(drawn, front || !oneSided) << oneSided << " " << ang;
        }
    // Half behind the eye: cut at depth 1, u still follows the sprite.
    place(0, 0, -8192, 0x10);
    sprite.ang = 512; // along x through the eye
    sprite.xsize = 255;
    const Poly *p = draw();
    if (p)
        for (size_t i = 0; i < p->xy.size(); i += 2)
            EXPECT_TRUE(std::isfinite(p->xy[i]) && std::isfinite(p->xy[i + 1]));
    // Entirely behind: nothing.
    place(-1024, 0, -4096, 0x10);
    sprite.ang = 0;
    EXPECT_EQ(draw(), nullptr);
}

TEST_F(GlSprites, FloorSpritesKeepOffTheirPlanes)
{
    const struct
    {
        int32_t z;
        int32_t owner;
        int32_t expected;
    } cases[] = {{0, 3, -2}, {-1, 3, -2}, {-3, 3, -3}, {-16384, 3, -16382}, {-16383, 40, -16382}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.z);
        place(1024, 0, c.z, 0x20);
        sprite.owner = (int16_t)c.owner;
        polys.clear();
        glpoly_renderSprite(0);
        EXPECT_EQ(sprite.z, c.expected);
    }
    // The owner's low five bits move a sprite on its floor further: two owners draw apart.
    place(1024, 0, 0, 0x20);
    sprite.owner = 0;
    const Poly p0 = *draw();
    sprite.owner = 31;
    const Poly p31 = *draw();
    EXPECT_LT(p31.maxY(), p0.maxY());
}

TEST_F(GlSprites, OneSidedFloorSpritesShowOneFace)
{
    const struct
    {
        const char *name;
        int32_t spriteZ;
        uint16_t yflip;
        bool drawn;
    } cases[] = {
        {"below the eye, plain", -100, 0, true},
        {"below the eye, flipped", -100, 8, false},
        {"above the eye, plain", -14000, 0, false},
        {"above the eye, flipped", -14000, 8, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        place(1024, 0, c.spriteZ, (uint16_t)(0x20 | 64 | c.yflip));
        EXPECT_EQ(draw() != nullptr, c.drawn);
        // Two-sided ones show from both sides.
        place(1024, 0, c.spriteZ, (uint16_t)(0x20 | c.yflip));
        EXPECT_NE(draw(), nullptr);
    }
}

TEST_F(GlSprites, FloorSpriteTexelsLieOnTheFloor)
{
    place(1024, 0, -100, 0x20, TILE_MARKS);
    sprite.ang = 0;
    const Poly *p = draw();
    ASSERT_TRUE(p);
    // Every corner of the polygon maps to a corner of the tile, within the fast inverse square root's 0.2 %.
    for (size_t i = 0; i < p->xy.size(); i += 2)
    {
        const double u = p->texU(p->xy[i], p->xy[i + 1]), v = p->texV(p->xy[i], p->xy[i + 1]);
        EXPECT_TRUE(std::fabs(u) < 0.15 || std::fabs(u - 64) < 0.15) << u;
        EXPECT_TRUE(std::fabs(v) < 0.15 || std::fabs(v - 64) < 0.15) << v;
    }
}

TEST_F(GlSprites, ModelsComeBeforeVoxelsAndBitZeroSkipsBoth)
{
    model_draw = stubModelDraw;
    voxmodel_draw = stubVoxelDraw;
    model_tileForPalette = identityEntry;
    static int voxel;
    const struct
    {
        const char *name;
        bool bound;
        int32_t modelResult, voxelResult;
        uint16_t cstat;
        uint8_t extFlags;
        int32_t models, voxels;
        bool flat;
    } cases[] = {
        {"model draws", true, 1, 1, 0, 0, 1, 0, false},
        {"model fails: flat, no voxel", true, 0, 1, 0, 0, 1, 0, true},
        {"no model: the tile's voxel", false, 0, 1, 0, 0, 0, 1, false},
        {"no model, voxel fails: flat", false, 0, 0, 0, 0, 0, 1, true},
        {"voxel sprite: its voxel, never flat", false, 0, 0, 0x30, 0, 0, 1, false},
        {"bit 0: neither", true, 1, 1, 0, 1, 0, 0, true},
        {"bit 0, voxel sprite: nothing", false, 1, 1, 0x30, 1, 0, 0, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        modelTileBindings[TILE_PANEL].modelId = c.bound ? 0 : -1;
        modelTileBindings[TILE_PANEL].frame = c.bound ? 0 : -1;
        defsVoxelModels[TILE_PANEL] = &voxel;
        tileVoxelIndex[TILE_PANEL] = TILE_PANEL;
        modelResult = c.modelResult;
        voxelResult = c.voxelResult;
        modelCalls = voxelCalls = 0;
        spriteExtArray[7].flags = c.extFlags;
        place(1024, 0, -4096, c.cstat);
        const bool flat = draw() != nullptr;
        EXPECT_EQ(modelCalls, c.models);
        EXPECT_EQ(voxelCalls, c.voxels);
        EXPECT_EQ(flat, c.flat);
    }
    // A voxel sprite's tile past the 1024 voxel slots finds no voxel.
    modelTileBindings[TILE_PANEL].modelId = -1;
    spriteExtArray[7].flags = 0;
    voxelCalls = 0;
    place(1024, 0, -4096, 0x30, 5000);
    draw();
    EXPECT_EQ(voxelCalls, 0);
    spriteExtArray[7].flags = 0;
}

TEST_F(GlSprites, SetupTileSizesCountOnlyWithReplacementsOnAndOnlyDuringTheCall)
{
    place(1024, 0, -4096, 0);
    const Poly plain = *draw();
    tileSetupSizeX[TILE_PANEL] = 64;
    tileSetupSizeY[TILE_PANEL] = 96;
    const Poly big = *draw();
    EXPECT_NEAR(big.maxX() - big.minX(), 2 * (plain.maxX() - plain.minX()), 1e-3);
    EXPECT_EQ(big.sizeDuringCall.x, 64);
    EXPECT_EQ(big.sizeDuringCall.y, 96);
    EXPECT_EQ(tileSizes[TILE_PANEL].x, 32);
    EXPECT_EQ(tileSizes[TILE_PANEL].y, 48);
    r_hightile = 0;
    const Poly off = *draw();
    EXPECT_NEAR(off.maxX() - off.minX(), plain.maxX() - plain.minX(), 1e-3);
}

TEST_F(GlSprites, EverySpriteLeavesSourceAlphaBlendingAndLessDepth)
{
    const struct
    {
        const char *name;
        int16_t owner, picnum, sector;
    } cases[] = {{"drawn", 7, TILE_PANEL, 0},
                 {"no owner", -1, TILE_PANEL, 0},
                 {"tile past the range", 7, 30720, 0},
                 {"sector outside the map", 7, TILE_PANEL, 50}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        place(1024, 0, -4096, 0, c.picnum);
        sprite.owner = c.owner;
        sprite.sectnum = c.sector;
        glrecorder::calls().clear();
        const bool drawn = draw() != nullptr;
        EXPECT_EQ(drawn, c.owner == 7 && c.picnum == TILE_PANEL && c.sector == 0);
        const std::vector<std::string> &calls = glrecorder::calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "BlendFunc 770 771");
        EXPECT_EQ(calls.back(), "DepthFunc 513");
    }
    // An animation carried past the last tile draws nothing.
    place(1024, 0, -4096, 0, 30719);
    tileAnims[30719].frames = 5;
    tileAnims[30719].speedType = TILE_ANIM_FORWARD;
    tileAnimClock = 3;
    EXPECT_EQ(draw(), nullptr);
    tileAnims[30719] = TileAnim{};
}

TEST(GlSpriteSegments, CrossingIsTheEnginesUnsignedTest)
{
    const struct
    {
        int32_t a, b, c, d, e, f, g, h;
        int32_t crosses;
    } cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, 1}, // an X
        {0, 0, 10, 0, 0, 5, 10, 5, 0},   // parallel
        {0, 0, 4, 4, 5, 0, 5, 10, 0},    // stops short
        {0, 0, 10, 0, 5, -5, 5, 5, 1},   // through the middle
        {0, 0, 10, 0, 0, 5, 0, -5, 1},   // at the first's start with D > 0: 0 counts
        {0, 0, 10, 0, 10, 5, 10, -5, 0}, // at the first's end with D > 0: D does not
        {0, 0, 10, 0, 0, -5, 0, 5, 0},   // at the first's start with D < 0: 0 does not
        {10, 0, 0, 0, 5, -5, 5, 5, 1},   // the other way round
        {0, 0, 10, 10, 10, 0, 0, 10, 1}, // both reversed
    };
    for (const auto &c : cases)
        EXPECT_EQ(glpoly_segmentsCross(c.a, c.b, c.c, c.d, c.e, c.f, c.g, c.h), c.crosses)
            << c.a << "," << c.b << "-" << c.c << "," << c.d << " / " << c.e << "," << c.f << "-" << c.g << "," << c.h;
}

} // namespace
