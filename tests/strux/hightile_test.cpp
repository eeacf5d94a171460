// thornvel-gl's replacement definitions: records per tile and palette, skyboxes, the reset, the lookups with their
// palette-0 fallback, the once-per-run empty-tile warning and the tint formulas.
#include <gtest/gtest.h>

#include "capture.h"
#include "hightile.h"
#include "tiles.h"

#include <string>

namespace
{

// The position in the array is the face's number: 3 is lf.png, 4 is up.png.
const char *const kFaces[6] = {"ft.png", "rt.png", "bk.png", "lf.png", "up.png", "dn.png"};

// The definitions live in globals shared by the whole run, so each test starts and ends with a
// reset.
class Hightile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        hightile_resetAll();
        // Tiles that have a size cause no empty-tile warning. Without these lines an earlier test
        // could use up the one warning that EmptyTileWarningOncePerRunInThreePieces waits for.
        tileSizes[0] = {8, 8};
        tileSizes[10] = {64, 64};
        tileSizes[30719] = {8, 8};
    }
    void TearDown() override { hightile_resetAll(); }
    // Counts the records linked from the tile's head, one for each palette defined.
    static int chainLength(int32_t tile)
    {
        int n = 0;
        for (HightileReplacement *r = hightileHeads[tile]; r; r = r->next)
            n++;
        return n;
    }
};

TEST_F(Hightile, TileAndPaletteBounds)
{
    struct Case
    {
        int32_t tile, palette, result;
    };
    // Tiles 0 to 30719 and palettes 0 to 255 are accepted; one step outside either range gives -1
    // from all three calls.
    const Case cases[] = {{30719, 255, 0}, {0, 0, 0}, {30720, 0, -1}, {0, 256, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tile " << c.tile << " palette " << c.palette);
        EXPECT_EQ(hightile_setReplacement(c.tile, c.palette, "a.png", -1.0f, 1, 1, 1, 1, 0), c.result);
        EXPECT_EQ(hightile_setSkybox(c.tile, c.palette, kFaces, 0), c.result);
        // For the accepted pairs this also takes away the record that the two calls above made.
        EXPECT_EQ(hightile_removeReplacement(c.tile, c.palette), c.result);
    }
    hightile_setTint(256, 1, 2, 3, 4, 5, 6, 7); // ignored
    hightile_setTint(-1, 1, 2, 3, 4, 5, 6, 7);
    // The ignored calls passed flags of 7, which would show here had they landed in some entry.
    for (const HightileTint &t : hightileTints)
        EXPECT_EQ(t.flags, 0);
}

TEST_F(Hightile, OneRecordPerPaletteAtTheChainHead)
{
    ASSERT_EQ(hightile_setReplacement(10, 0, "first.png", 0.5f, 1, 1, 1, 1, 0), 0);
    ASSERT_EQ(hightile_setSkybox(10, 0, kFaces, 0), 0);
    // The third definition for palette 0 rewrites the texture fields of the existing record and
    // leaves its skybox faces alone.
    ASSERT_EQ(hightile_setReplacement(10, 0, "second.png", 2.0f, 0.5f, 0.25f, 3, 4, HIGHTILE_NOCOMPRESS), 0);
    EXPECT_EQ(chainLength(10), 1) << "one record for (tile, palette)";
    HightileReplacement *r = hightileHeads[10];
    EXPECT_STREQ(r->fileName, "second.png");
    EXPECT_EQ(r->alphaCut, 1.0f) << "an alpha cut of 2.0 is stored as 1.0";
    EXPECT_EQ(r->xScale, 0.5f);
    EXPECT_EQ(r->yScale, 0.25f);
    EXPECT_EQ(r->specularPower, 3.0f);
    EXPECT_EQ(r->specularFactor, 4.0f);
    EXPECT_EQ(r->flags, HIGHTILE_NOCOMPRESS);
    ASSERT_NE(r->skyboxFaces, nullptr) << "the skybox of the palette survives";
    EXPECT_STREQ(r->skyboxFaces[4], "up.png");
    // From here r is no longer the head: the record of palette 3 stands before it.
    ASSERT_EQ(hightile_setReplacement(10, 3, "three.png", -1.0f, 1, 1, 1, 1, 0), 0);
    EXPECT_EQ(hightileHeads[10]->palette, 3) << "a new record goes to the head";
    EXPECT_EQ(hightileHeads[10]->alphaCut, -1.0f);
    EXPECT_EQ(chainLength(10), 2);
    // Texture and skybox of one palette go together.
    EXPECT_EQ(hightile_removeReplacement(10, 0), 0);
    // The record of palette 3 is the one left.
    EXPECT_EQ(chainLength(10), 1);
    // Palette 0 has nothing to fall back to, so the lookup gives null even though exact is 0.
    EXPECT_EQ(hightile_findSkybox(10, 0, 0), nullptr);
    EXPECT_EQ(hightile_removeReplacement(10, 0), 0) << "removing what is not there";
}

TEST_F(Hightile, SkyboxIsAllSixOrNothing)
{
    ASSERT_EQ(hightile_setSkybox(10, 0, kFaces, HIGHTILE_FORCEFILTER), 0);
    // One null among the six names refuses the whole set, and so does a null array.
    const char *partial[6] = {"a", "b", "c", nullptr, "e", "f"};
    EXPECT_EQ(hightile_setSkybox(10, 0, partial, 0), -1);
    EXPECT_EQ(hightile_setSkybox(10, 0, nullptr, 0), -1);
    HightileReplacement *r = hightile_findSkybox(10, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->skyboxFaces[3], "lf.png") << "the old definition stays";
    EXPECT_EQ(r->flags, HIGHTILE_FORCEFILTER);
    // A record made by a skybox alone has no texture name, so a user of the record has to expect
    // null here.
    EXPECT_EQ(r->fileName, nullptr);
    const char *other[6] = {"1", "2", "3", "4", "5", "6"};
    ASSERT_EQ(hightile_setSkybox(10, 0, other, 0), 0);
    // r was fetched before this definition and still shows the new names, so the record was
    // changed in place and not replaced.
    EXPECT_STREQ(r->skyboxFaces[5], "6") << "faces replaced in the same array";
}

TEST_F(Hightile, LookupsFallBackToPaletteZero)
{
    // Palette 0 gets a skybox alone and palette 4 a texture alone, so each kind of lookup meets a
    // record that lacks what it wants.
    ASSERT_EQ(hightile_setSkybox(10, 0, kFaces, 0), 0);
    ASSERT_EQ(hightile_setReplacement(10, 4, "four.png", -1.0f, 1, 1, 1, 1, 0), 0);
    struct Case
    {
        int32_t palette, exact;
        bool skybox;
        int32_t wantPalette; // -1: null
    };
    // Asked for a skybox, palette 4 falls back to 0 because its own record has none, and with
    // exact set it finds nothing. Asked for a texture, palette 5 falls back to the record of
    // palette 0, although that holds a skybox and no file name: hightile_find does not check for
    // one.
    const Case cases[] = {
        {1, 0, true, 0},  {7, 0, true, 0},  {1, 1, true, -1}, {0, 0, true, 0},  {4, 0, true, 0},
        {4, 1, true, -1}, {4, 0, false, 4}, {4, 1, false, 4}, {5, 0, false, 0}, {5, 1, false, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "palette " << c.palette << " exact " << c.exact << " skybox " << c.skybox);
        HightileReplacement *r =
            c.skybox ? hightile_findSkybox(10, c.palette, c.exact) : hightile_find(10, c.palette, c.exact);
        if (c.wantPalette < 0)
            EXPECT_EQ(r, nullptr);
        else
        {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->palette, c.wantPalette);
        }
    }
}

TEST_F(Hightile, ResetWhitensTintsKeepsShadeColoursAndCounts)
{
    // The counter rises at each reset, the fixture's own included, so it is compared with its
    // value just before.
    const int32_t before = hightileInitCount;
    hightile_setTint(5, 10, 20, 30, 40, 50, 60, HICTINT_COLORIZE | HICTINT_USEONART);
    ASSERT_EQ(hightile_setReplacement(10, 5, "x.png", -1.0f, 1, 1, 1, 1, 0), 0);
    hightile_resetAll();
    EXPECT_EQ(hightileInitCount, before + 1);
    const HightileTint &t = hightileTints[5];
    EXPECT_EQ(t.r, 255);
    EXPECT_EQ(t.g, 255);
    EXPECT_EQ(t.b, 255);
    EXPECT_EQ(t.flags, 0);
    // The shade colours outlast the reset, and so also reach the tests that run afterwards.
    EXPECT_EQ(t.shadeR, 40);
    EXPECT_EQ(t.shadeG, 50);
    EXPECT_EQ(t.shadeB, 60);
    EXPECT_EQ(hightileHeads[10], nullptr);
}

// The warning is once per run: this test holds the run's first empty-tile definition.
TEST_F(Hightile, EmptyTileWarningOncePerRunInThreePieces)
{
    tileSizes[20] = {0, 0};
    tileSizes[21] = {16, 0};
    ConsoleCapture capture;
    ASSERT_EQ(hightile_setReplacement(20, 0, "e.png", -1.0f, 1, 1, 1, 1, 0), 0);
    ASSERT_EQ(hightile_setReplacement(21, 0, "f.png", -1.0f, 1, 1, 1, 1, 0), 0);
    // One line for two definitions: tile 21 adds nothing.
    EXPECT_EQ(capture.take(), "Warning: defined hightile replacement for empty tile 20. Maybe some tilesXXX.art are "
                              "not loaded?\n");
    EXPECT_NE(hightile_find(20, 0, 1), nullptr) << "the definition stays";
}

TEST(HightileTint, TexelFormulas)
{
    struct Case
    {
        uint16_t effects;
        // Channels in the order red, green, blue.
        uint8_t in[3], tint[3], out[3];
    };
    // Colorize is in * tint / 64, capped at 255, so 64 is the neutral tint: 100 * 100 / 64 = 156.
    // Screen is 255 - ((255 - in) * (255 - tint) >> 8): 0 with 128 gives 255 - 126 = 129. Overlay
    // doubles a product and picks the dark or light form by the texel, hard light by the tint: 64
    // with 100 gives 12800 >> 8 = 50 in both. Combined effects run in a fixed order: gray 153 is
    // then inverted to 102, where inverting first would give 101.
    const Case cases[] = {
        {0, {10, 20, 30}, {0, 0, 0}, {10, 20, 30}},
        {HICTINT_GRAYSCALE, {100, 200, 50}, {0, 0, 0}, {153, 153, 153}}, // 30 + 118 + 5.5 = 153.5
        {HICTINT_INVERT, {0, 100, 255}, {0, 0, 0}, {255, 155, 0}},
        {HICTINT_COLORIZE, {64, 128, 200}, {64, 255, 100}, {64, 255, 255}}, // 128 * 255 = 32640 > 16383
        {HICTINT_COLORIZE, {100, 10, 0}, {100, 64, 7}, {156, 10, 0}},
        {HICTINT_BLEND_SCREEN, {0, 128, 255}, {128, 128, 0}, {129, 192, 255}},
        {HICTINT_BLEND_OVERLAY, {64, 200, 127}, {100, 100, 255}, {50, 189, 253}},
        {HICTINT_BLEND_HARDLIGHT, {64, 200, 127}, {100, 200, 127}, {50, 232, 126}},
        {HICTINT_GRAYSCALE | HICTINT_INVERT, {100, 200, 50}, {0, 0, 0}, {102, 102, 102}},
        {HICTINT_INVERT | HICTINT_COLORIZE | HICTINT_BLEND_SCREEN,
         {255, 191, 0},
         {64, 64, 64},
         {255 - ((255 * 191) >> 8), 255 - (((255 - 64) * 191) >> 8), 255}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "effects 0x" << std::hex << c.effects);
        HightileTint t{};
        t.r = c.tint[0];
        t.g = c.tint[1];
        t.b = c.tint[2];
        uint8_t r = c.in[0], g = c.in[1], b = c.in[2];
        // The effects come from the argument; the flags in t stay 0. The texel is changed in
        // place.
        hightile_tintTexel(&r, &g, &b, t, c.effects);
        EXPECT_EQ(r, c.out[0]);
        EXPECT_EQ(g, c.out[1]);
        EXPECT_EQ(b, c.out[2]);
    }
}

} // namespace
