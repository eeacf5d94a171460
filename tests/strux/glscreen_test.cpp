// GL screen tiles without a context: the polygon, mapping, method and clip rotatesprite's tiles hand to the drawer,
// the matrices each tile leaves as it found them, and the screen models placed in front of the eye.
#include "glscreen.h"

#include "frame.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "hooks.h"
#include "maprecords.h"
#include "renderfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace renderfixture;

// One polygon as the sink received it. u and v are plane coefficients over screen pixels, so texU
// and texV give the texture position at any point, including those outside the clipped polygon.
struct Poly
{
    std::vector<float> xy;
    int32_t method;
    double u[3], v[3];
    float alpha;
    double texU(double x, double y) const { return u[0] * x + u[1] * y + u[2]; }
    double texV(double x, double y) const { return v[0] * x + v[1] * y + v[2]; }
};
std::vector<Poly> polys;

void record(const float *xy, int32_t n, int32_t method)
{
    // Points and mapping are copied during the call, as the next tile overwrites glDrawState. xy
    // holds n pairs, so 2 * n floats.
    Poly p;
    p.xy.assign(xy, xy + n * 2);
    p.method = method;
    for (int i = 0; i < 3; i++)
        p.u[i] = glDrawState.u[i], p.v[i] = glDrawState.v[i];
    p.alpha = glDrawState.alpha;
    polys.push_back(p);
}

int32_t pushes = 0, pops = 0;
void APIENTRY pushMatrix(void)
{
    pushes++;
}
void APIENTRY popMatrix(void)
{
    pops++;
}

// Copies of the sprites handed to the model drawer. recordModel returns 1, and the tests then
// expect no flat polygon for the tile.
std::vector<Sprite> modelSprites;
int32_t recordModel(Sprite *s)
{
    modelSprites.push_back(*s);
    return 1;
}
// Stands for the palette lookup: the tile maps to itself, so the binding made for TILE_PANEL is
// the one found.
int32_t identityEntry(int32_t tile, int32_t)
{
    return tile;
}

// Replaces the tile sink, the matrix stack calls and the model drawer with recorders. It owns the
// model placement that the tile's binding points to.
class GlScreen : public ::testing::Test
{
  protected:
    RenderWorld world;
    void (*savedSink)(const float *, int32_t, int32_t) = nullptr;
    HudModelPlacement placement = {0.5f, -0.25f, 1.0f, 2048 + 100, 0, -1};

    void SetUp() override
    {
        resetViewState();
        world.setFrame(320, 200);
        glrecorder::install();
        gl.PushMatrix = pushMatrix;
        gl.PopMatrix = popMatrix;
        pushes = pops = 0;
        // The sink in place is kept and put back in TearDown, so tests outside this fixture keep
        // theirs.
        savedSink = glpoly_screenTileSink;
        glpoly_screenTileSink = record;
        polys.clear();
        modelSprites.clear();
        glView = GlViewState{};
        // A marker that the frame would not produce, its own half width being 160, so a test can
        // tell a restored view from one left by the tile.
        glView.halfWidth = 77;
        glView.cosAngle = 1.0f / 16;
        r_models = 1;
        renderMode = 3;
    }
    void TearDown() override
    {
        glpoly_screenTileSink = savedSink;
        gl.PushMatrix = nullptr;
        gl.PopMatrix = nullptr;
        // The binding points at the fixture's placement member, so it must be cleared before the
        // fixture is destroyed.
        modelTileBindings[TILE_PANEL] = ModelTileBinding{-1, -1, -1, 0, {nullptr, nullptr}, 0, 0};
        model_draw = nullptr;
        model_tileForPalette = nullptr;
        modelsInitialised = 0;
        renderMode = 0;
    }
    // Plain pixel coordinates, the tile's corner at the position.
    static void tile(double x, double y, int32_t orientation, int32_t zoom = 65536, int16_t angle = 0, int32_t cx1 = 0,
                     int32_t cy1 = 0, int32_t cx2 = 319, int32_t cy2 = 199, uint8_t alpha = 0)
    {
        polys.clear();
        glpoly_drawRotatedTile((int32_t)(x * 65536), (int32_t)(y * 65536), zoom, angle, TILE_PANEL, 0, 0,
                               orientation | 0x18, alpha, 0, cx1, cy1, cx2, cy2, 0);
    }
    void bindModel(int16_t flags, int16_t fov = -1)
    {
        placement.flags = flags;
        placement.fov = fov;
        modelsInitialised = 1;
        model_tileForPalette = identityEntry;
        model_draw = recordModel;
        ModelTileBinding &b = modelTileBindings[TILE_PANEL];
        b.modelId = 0;
        b.frame = 0;
        // The binding keeps a pointer, not a copy, so a test can change placement after this call
        // and the next tile sees it.
        b.hud[0] = &placement;
        b.hud[1] = nullptr;
    }
};

TEST_F(GlScreen, UnrotatedTilesCoverTheirSizeFromAFlooredCorner)
{
    // Corners are floored, not cut toward zero: 10.75 becomes 10, but -3.5 becomes -4. The wide
    // clip rectangle below keeps the negative corner from being cut off.
    const struct
    {
        double x, y;
        float left, top;
    } cases[] = {{10, 20, 10, 20}, {10.75, 20.25, 10, 20}, {-3.5, 7.5, -4, 7}};
    for (const auto &c : cases)
    {
        tile(c.x, c.y, 0, 65536, 0, -100, -100, 400, 400);
        ASSERT_EQ(polys.size(), 1u);
        const Poly &p = polys[0];
        ASSERT_EQ(p.xy.size(), 8u);
        const float expected[8] = {c.left, c.top, c.left + 32, c.top, c.left + 32, c.top + 48, c.left, c.top + 48};
        for (int i = 0; i < 8; i++)
            EXPECT_FLOAT_EQ(p.xy[i], expected[i]) << c.x << " " << i;
        // Texture coordinates stop 0.0001 short of the far edges.
        EXPECT_NEAR(p.texU(c.left, c.top), 0, 1e-6);
        EXPECT_NEAR(p.texU(c.left + 32, c.top), 32 - 0.0001, 1e-6);
        EXPECT_NEAR(p.texV(c.left, c.top + 48), 48 - 0.0001, 1e-6);
        EXPECT_NEAR(p.texV(c.left + 32, c.top), 0, 1e-6);
    }
    // A quarter turn stands the tile on its side; y-flip mirrors the origin and turns v.
    tile(100, 50, 0, 65536, 512);
    // The tile is 32 by 48. After the turn its width runs down from 50 to 82 and its height runs
    // left from 100 to 52.
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_FLOAT_EQ(polys[0].xy[2], 100);
    EXPECT_FLOAT_EQ(polys[0].xy[3], 82);
    EXPECT_FLOAT_EQ(polys[0].xy[6], 52);
    tile(100, 50, 4);
    // Flipped, the tile hangs above its position: 50 - 48 = 2. The texture's first row is then at
    // the bottom, y = 50.
    EXPECT_FLOAT_EQ(polys[0].xy[1], 2);
    EXPECT_NEAR(polys[0].texV(100, 2), 48 - 0.0001, 1e-6);
    EXPECT_NEAR(polys[0].texV(100, 50), 0, 1e-6);
}

TEST_F(GlScreen, OrientationPicksTheMethodAndAlpha)
{
    const struct
    {
        int32_t orientation, method;
    } cases[] = {{0, 5}, {0x40, 4}, {0x01, 6}, {0x21, 7}, {0x41, 4}};
    // 0x40 wins over the translucency bit 0x01, so 0x41 gives the same method as 0x40 alone; 0x20
    // matters here together with 0x01. The alpha is 51 / 255 = 0.2 whatever the method.
    for (const auto &c : cases)
    {
        tile(10, 10, c.orientation, 65536, 0, 0, 0, 319, 199, 51);
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(polys[0].method, c.method) << c.orientation;
        EXPECT_NEAR(polys[0].alpha, 0.2f, 1e-6);
    }
}

TEST_F(GlScreen, ClipRectangleKeepsItsLastColumnAndRow)
{
    // A one-pixel rectangle keeps a polygon one pixel wide and high.
    tile(10, 10, 0, 65536, 0, 15, 30, 15, 30);
    ASSERT_EQ(polys.size(), 1u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (size_t i = 0; i < polys[0].xy.size(); i += 2)
    {
        x0 = std::min(x0, polys[0].xy[i]);
        x1 = std::max(x1, polys[0].xy[i]);
        y0 = std::min(y0, polys[0].xy[i + 1]);
        y1 = std::max(y1, polys[0].xy[i + 1]);
    }
    EXPECT_FLOAT_EQ(x0, 15);
    EXPECT_FLOAT_EQ(x1, 16);
    EXPECT_FLOAT_EQ(y0, 30);
    EXPECT_FLOAT_EQ(y1, 31);
    // The mapping is that of the whole tile.
    EXPECT_NEAR(polys[0].texU(15, 30), 5, 1e-4);
    // Outside the rectangle: nothing, and the matrices are still popped.
    pushes = pops = 0;
    tile(100, 100, 0, 65536, 0, 0, 0, 50, 50);
    EXPECT_TRUE(polys.empty());
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(pops, 2);
}

TEST_F(GlScreen, TilesRestoreTheViewAndMarkTheSceneRectangle)
{
    // Values unlike the tile's own go in first, so the checks below can tell restored fields from
    // fields never touched.
    glScenePass.rect[0] = 5;
    glDrawState.tile = 3;
    glDrawState.shade = 9;
    tile(10, 10, 0);
    EXPECT_EQ(glScenePass.rect[0], -1);
    EXPECT_EQ(glView.halfWidth, 77);
    EXPECT_EQ(glDrawState.tile, 3);
    EXPECT_EQ(glDrawState.shade, 9);
    EXPECT_EQ(glDrawState.visibility, 0);
    const std::vector<std::string> viewports = glrecorder::named("Viewport");
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back(), "Viewport 0 0 320 200");
    ASSERT_EQ(glrecorder::lastMatrix().size(), 16u);
    EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[0], 1);
    // 320 / 200, which makes up for the frame being wider than it is high.
    EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[5], 1.6f);
    EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[10], 1.0001f);
    EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[11], 1);
    EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[14], -0.0001f);
    // 2929 is GL_DEPTH_TEST.
    EXPECT_EQ(glrecorder::named("Disable 2929").size(), 1u) << "no depth test for screen tiles";
}

TEST_F(GlScreen, ScreenModelsTakeTheTilesPlaceAndClearDepthOncePerFrame)
{
    bindModel(0);
    modelAnimClock = 1000;
    // modelAnimClock tells frames apart: two tiles at 1000 share one depth clear, and the step to
    // 1016 brings the second.
    glpoly_screenModelClearedOnce = 0;
    tile(160, 100, 0);
    EXPECT_TRUE(polys.empty()) << "the model replaces the flat tile";
    ASSERT_EQ(modelSprites.size(), 1u);
    tile(160, 100, 0);
    EXPECT_EQ(glrecorder::named("Clear").size(), 1u) << "one depth clear a frame";
    modelAnimClock = 1016;
    tile(160, 100, 0);
    EXPECT_EQ(glrecorder::named("Clear").size(), 2u);
    const Sprite &s = modelSprites[0];
    EXPECT_EQ(s.xsize, 32);
    EXPECT_EQ(s.ysize, 32);
    EXPECT_EQ(s.picnum, TILE_PANEL);
    EXPECT_EQ(s.owner, 16384);

    // No depth test with flag 8: no clear either.
    bindModel(8);
    glrecorder::calls().clear();
    // A new clock value, so a depth clear would be due if the flag did not rule it out.
    modelAnimClock = 2000;
    tile(160, 100, 0);
    EXPECT_TRUE(glrecorder::named("Clear").empty());
    EXPECT_FALSE(glrecorder::named("Disable 2929").empty());

    // Hidden: nothing at all, no flat fall-back.
    bindModel(1);
    modelSprites.clear();
    tile(160, 100, 0);
    EXPECT_TRUE(modelSprites.empty());
    EXPECT_TRUE(polys.empty());
}

TEST_F(GlScreen, ScreenModelSpritesCarryTheOrientationAndAClampedOwner)
{
    bindModel(2); // ignore the screen position
    placement.xAdd = placement.yAdd = 0;
    const struct
    {
        // The id is clamped to 0..255 and added to 16384: 1000 becomes 16639 and -5 becomes 16384.
        // This keeps the index used for spriteExtArray within the screen tiles' own 256 entries.
        int32_t id, owner;
    } ids[] = {{0, 16384}, {100, 16484}, {255, 16639}, {1000, 16639}, {-5, 16384}};
    for (const auto &c : ids)
    {
        modelSprites.clear();
        glpoly_drawScreenTileModel(0, 0, 65536, 0, TILE_PANEL, 0, 0, 0, 102, 0, c.id);
        ASSERT_EQ(modelSprites.size(), 1u);
        EXPECT_EQ(modelSprites[0].owner, c.owner) << c.id;
        // The alpha reaches the model through the owner's extension entry: 102 / 255 = 0.4.
        EXPECT_NEAR(spriteExtArray[c.owner].alpha, 0.4f, 1e-6);
    }
    modelSprites.clear();
    glpoly_drawScreenTileModel(0, 0, 65536, 0, TILE_PANEL, 0, 0, 0x01 | 0x20, 0, 0, 0);
    // Reversed translucency, translucent, and the drawer's blending bit.
    EXPECT_EQ(modelSprites[0].cstat, 0x200 | 0x1 | 0x2);
    // z is 13107.2 units per screen half-height in front of the eye, rounded to even.
    placement.yAdd = 0.5f;
    modelSprites.clear();
    glpoly_drawScreenTileModel(0, 0, 65536, 0, TILE_PANEL, 0, 0, 0, 0, 0, 0);
    // Half of 13107.2 is 6553.6, which rounds to 6554. It is added because z grows downward.
    EXPECT_EQ(modelSprites[0].z, renderView.z + 6554);
}

TEST_F(GlScreen, FieldsOfViewWithoutATangentFallBackToTheDefault)
{
    // The tangent is taken of fov * 2.56 * 2 pi / 8192. At 0 that angle is 0 and at 1600 it is pi;
    // both tangents vanish and cannot divide the width. Such values, and those outside the range,
    // must give the plain width, as a tangent of 1 would.
    for (const int16_t fov : {(int16_t)-1, (int16_t)0, (int16_t)1600, (int16_t)3000})
    {
        bindModel(2, fov);
        glpoly_drawScreenTileModel(160 << 16, 100 << 16, 65536, 0, TILE_PANEL, 0, 0, 0x02, 0, 0, 0);
        ASSERT_EQ(glrecorder::lastMatrix().size(), 16u);
        EXPECT_FLOAT_EQ(glrecorder::lastMatrix()[5], (float)viewWindow.width) << fov;
    }
    bindModel(2, 512); // a quarter turn: tan 1.28 pi / 4
    glpoly_drawScreenTileModel(160 << 16, 100 << 16, 65536, 0, TILE_PANEL, 0, 0, 0x02, 0, 0, 0);
    // 512 gives an angle of 0.32 pi, or 57.6 degrees, with a tangent near 1.576; a width of 320
    // then gives about 203.
    EXPECT_NEAR(glrecorder::lastMatrix()[5], viewWindow.width / std::tan(512 * 2.56 * 2 * M_PI / 8192), 1e-3);
}

} // namespace
