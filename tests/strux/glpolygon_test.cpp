// The GL polygon drawer on the GL stand-in: what it refuses, the shade key, translucency, the sky's depth fill,
// strips that never sample a texture's extra columns and the fullbright second pass.
#include "gltexfixture.h"

#include "glpolygon.h"
#include "glrecorder.h"
#include "glscene.h"
#include "palette.h"
#include "tiles.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Checks the polygon drawer through the fan count glpoly_drawPoly returns (0 for a refusal) and
// through what it leaves in glpoly_lastPoly, glDrawState and the recorded GL calls. Before each
// test the fixture sets up four shade rows, a 16 by 16 tile of colour 7 and a default draw state;
// the test then alters the state or a render setting, draws and compares. These globals outlive a
// test, so TearDown puts the draw state back and clears the pointers into the fixture's own
// memory.
constexpr int32_t kShades = 4;

class GlPolygon : public GlTextureTest
{
  protected:
    std::vector<uint8_t> table;
    // Owns the texels tilePixels points into. When the outer vector grows, the inner ones are
    // moved and keep their buffers, so pointers from earlier makeTile calls stay valid.
    std::vector<std::vector<uint8_t>> pixels;
    GlDrawState saved;

    void SetUp() override
    {
        GlTextureTest::SetUp();
        glrecorder::install();
        numshades = kShades;
        // One row more than numshades, left at zero. In rows 0 to 3 colour 7 at shade 2 becomes 9,
        // and 254 at shade 1 wraps to 0.
        table.assign(256 * (kShades + 1), 0);
        for (int32_t s = 0; s < kShades; s++)
            for (int32_t i = 0; i < 256; i++)
                table[s * 256 + i] = i == 255 ? 255 : (uint8_t)((i + s) % 255);
        shadeTables[0] = table.data();
        memset(paletteFullbright, 0, sizeof paletteFullbright);
        ConsoleCapture quiet;
        restartCache();
        for (int32_t t = 0; t < 40; t++)
        {
            tileSizes[t] = {0, 0};
            tilePixels[t] = nullptr;
        }
        makeTile(1, 16, 16, 7);
        glView.halfWidth = 160;
        glView.horizon = 100;
        glView.invHalfWidth1024 = 1.0f / (160 * 1024);
        glView.mirrorXScale = glView.invHalfWidth1024;
        saved = glDrawState;
        glDrawState = GlDrawState{};
        glDrawState.tile = 1;
        r_usenewshading = 3;
        r_usetileshades = 1;
        r_fullbrights = 1;
    }
    void TearDown() override
    {
        glDrawState = saved;
        for (int32_t t = 0; t < 40; t++)
            tilePixels[t] = nullptr;
        shadeTables[0] = nullptr;
        memset(paletteFullbright, 0, sizeof paletteFullbright);
        GlTextureTest::TearDown();
    }
    void makeTile(int32_t tile, int32_t w, int32_t h, uint8_t colour)
    {
        pixels.emplace_back((size_t)w * h, colour);
        tileSizes[tile] = {(int16_t)w, (int16_t)h};
        tilePixels[tile] = pixels.back().data();
    }
};

const float kSquare[] = {10, 10, 60, 10, 60, 60, 10, 60};

TEST_F(GlPolygon, RefusedPolygons)
{
    struct Case
    {
        const char *name;
        void (*set)(GlDrawState &s);
        int32_t method;
        bool reversed;
    };
    // Each row breaks one condition of the draw accepted at the end. In the last, depth is 1 -
    // 0.05x: 0.5 at x = 10 but -2 at x = 60, so the good corners do not save the polygon.
    const Case cases[] = {
        {"method -1", [](GlDrawState &) {}, -1, false},
        {"drawing suppressed", [](GlDrawState &s) { s.suppress = 1; }, 0, false},
        {"negative tile", [](GlDrawState &s) { s.tile = -1; }, 0, false},
        {"tile 30720", [](GlDrawState &s) { s.tile = 30720; }, 0, false},
        {"facing away", [](GlDrawState &) {}, 0, true},
        {"depth gradient 0", [](GlDrawState &s) { s.depth[2] = 0; }, 0, false},
        {"depth gradient negative at a vertex", [](GlDrawState &s) { s.depth[0] = -0.05; }, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        glDrawState = GlDrawState{};
        glDrawState.tile = 1;
        c.set(glDrawState);
        float xy[8];
        memcpy(xy, kSquare, sizeof xy);
        // Swapping the second and fourth points reverses the winding and keeps the same corners.
        if (c.reversed)
            for (int i = 0; i < 2; i++)
            {
                std::swap(xy[2 + i], xy[6 + i]);
            }
        EXPECT_EQ(glpoly_drawPoly(xy, 4, c.method), 0);
    }
    // The same square in a default state must draw, or the refusals above would prove nothing.
    glDrawState = GlDrawState{};
    glDrawState.tile = 1;
    EXPECT_EQ(glpoly_drawPoly(kSquare, 4, 0), 1);
    EXPECT_GE(tileLocks[1], 199);
    EXPECT_TRUE(tileDrawnBits[0] & 2);
}

TEST_F(GlPolygon, ShadeKeyTakesVisibilityUnlessTold)
{
    struct Case
    {
        const char *name;
        int32_t mode, shade, visibility;
        uint8_t noTileShade;
        int32_t key;
    };
    // The key is shade + visibility / 2048, held within 0 to 3: 1 + 4096 / 2048 = 3, while 1 +
    // 8192 / 2048 = 5 comes back as 3. The last two rows keep visibility 4096, so a key of 3 there
    // would mean it was wrongly added.
    const Case cases[] = {
        {"shade alone", 3, 1, 0, 0, 1},
        {"visibility / 2048 added", 3, 1, 4096, 0, 3},
        {"clamped to the last shade", 3, 1, 8192, 0, kShades - 1},
        {"clamped to 0", 3, -5, 0, 0, 0},
        {"the surface's no-tile-shade bit", 3, 1, 4096, 1, 1},
        {"shading mode 4 takes none", 4, 1, 4096, 0, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        r_usenewshading = c.mode;
        glDrawState.shade = c.shade;
        glDrawState.visibility = c.visibility;
        glDrawState.noTileShade = c.noTileShade;
        ASSERT_EQ(glpoly_drawPoly(kSquare, 4, 0), 1);
        EXPECT_EQ(glpoly_lastPoly.shadeKey, c.key);
    }
}

TEST_F(GlPolygon, TranslucencyAlphaAndDepthFill)
{
    struct Case
    {
        const char *name;
        int32_t method;
        float surfaceAlpha;
        uint8_t depthFill;
        int32_t fans;
        float alpha;
        int32_t alphaTest;
    };
    // Surface alpha counts as transparency: 0.25 leaves 1 - 0.25 = 0.75. The depth-fill row sees
    // the second of its two fans, which has alpha test on although method 0 alone leaves it off.
    const Case cases[] = {
        {"opaque", 0, 0, 0, 1, 1.0f, 0},
        {"masked", 1, 0, 0, 1, 1.0f, 1},
        {"first translucent level", 2, 0, 0, 1, 0.66f, 1},
        {"second translucent level", 3, 0, 0, 1, 0.33f, 1},
        {"surface alpha", 0, 0.25f, 0, 1, 0.75f, 0},
        {"the sky's depth fill repeats nearly transparent", 0, 0, 1, 2, 0.01f, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        glDrawState.alpha = c.surfaceAlpha;
        glDrawState.skyDepthFill = c.depthFill;
        // Differs from the default depth[2] of 1, so gradients left swapped after the depth fill
        // would show in the last check.
        glDrawState.altDepth[2] = 2;
        EXPECT_EQ(glpoly_drawPoly(kSquare, 4, c.method), c.fans);
        EXPECT_FLOAT_EQ(glpoly_lastPoly.colour[3], c.alpha);
        EXPECT_EQ(glpoly_lastPoly.alphaTest, c.alphaTest);
        EXPECT_EQ(glDrawState.depthFillPass, 0);
        EXPECT_EQ(glDrawState.depth[2], 1) << "the gradients are restored";
    }
}

// The stream takes 8 vertices a fan: a band-clipped polygon of more points goes whole, as fans sharing a vertex.
TEST_F(GlPolygon, PolygonsOverEightPointsGoAsSeveralFans)
{
    struct Case
    {
        int32_t points, fans;
    };
    // A further fan repeats two points already used and adds up to 6, so 14 points fit in two fans
    // (8 + 6) and 15 need a third.
    for (const Case &c : {Case{8, 1}, Case{9, 2}, Case{14, 2}, Case{15, 3}, Case{GLPOLY_CLIP_CAPACITY, 3}})
    {
        SCOPED_TRACE(c.points);
        std::vector<float> xy;
        for (int32_t i = 0; i < c.points; i++)
        {
            // The growing angle gives the same winding as kSquare; the other way round would be
            // refused as facing away.
            const double a = 2 * M_PI * i / c.points;
            xy.push_back((float)(100 + 50 * std::cos(a)));
            xy.push_back((float)(100 + 50 * std::sin(a)));
        }
        EXPECT_EQ(glpoly_drawPoly(xy.data(), c.points, 0), c.fans);
    }
    std::vector<float> tooMany(2 * (GLPOLY_CLIP_CAPACITY + 1), 0);
    EXPECT_EQ(glpoly_drawPoly(tooMany.data(), GLPOLY_CLIP_CAPACITY + 1, 0), 0) << "over the staging array: refused";
}

TEST_F(GlPolygon, StripsPerRepetitionWithoutPowerOfTwoTextures)
{
    glinfo.npot = 0;
    makeTile(2, 48, 64, 9);
    glDrawState.tile = 2;
    glDrawState.u[0] = 1; // u = x
    glDrawState.strips = 1;
    // At u = x, 143 columns stay just under three repetitions of 48 (144), hence three strips.
    const float wide[] = {0, 10, 143, 10, 143, 60, 0, 60};
    EXPECT_EQ(glpoly_drawPoly(wide, 4, 0), 3);
    glDrawState.strips = 0;
    EXPECT_EQ(glpoly_drawPoly(wide, 4, 0), 1);
    // A 64-wide tile has no extra columns: one fan.
    makeTile(3, 64, 64, 9);
    glDrawState.tile = 3;
    glDrawState.strips = 1;
    EXPECT_EQ(glpoly_drawPoly(wide, 4, 0), 1);
}

TEST_F(GlPolygon, FullbrightTwinDrawsAgainWhereTheDepthIsEqual)
{
    // Marks colour 7, the only one in tile 1, as fullbright: byte 0, bit 7.
    paletteFullbright[7 >> 3] |= 1 << (7 & 7);
    const int32_t indexed = r_useindexedcolortextures;
    r_useindexedcolortextures = 0; // indexed textures carry their fullbright texels themselves
    ConsoleCapture quiet;
    glpoly_freeTextureRecords(0);
    TextureCacheEntry *r = glpoly_fetchTexture(1, 0, 0, 1);
    ASSERT_NE(r, nullptr);
    if (!(r->flags & PTH_HASFULLBRIGHT) || !r->fullbright)
        GTEST_SKIP() << "the texture maker made no fullbright twin for this tile";
    glrecorder::calls().clear();
    EXPECT_EQ(glpoly_drawPoly(kSquare, 4, 1), 2);
    const std::vector<std::string> depth = glrecorder::named("DepthFunc");
    // The twin has the same points and depth, so GL_EQUAL passes it just where the first fan's
    // depth stands. GL_LEQUAL must follow, or later polygons would be held to the equal test.
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_EQ(depth[0], "DepthFunc " + std::to_string(GL_EQUAL));
    EXPECT_EQ(depth[1], "DepthFunc " + std::to_string(GL_LEQUAL));
    EXPECT_EQ(glDrawState.fullbrightPass, 0);
    EXPECT_EQ(glDrawState.shade, 0);
    r_fullbrights = 0;
    EXPECT_EQ(glpoly_drawPoly(kSquare, 4, 1), 1);
    r_useindexedcolortextures = indexed;
}

} // namespace
