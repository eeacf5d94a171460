// thornvel-gl's tile textures on the GL stand-in: ART textures (true colour and indexed), replacement images with
// their tints, skybox faces and detail maps, the transparent-texel repair, the CPU mip chain, filters, stale
// marking, the level precache and the texture cache in between.
#include "gltexfixture.h"
#include "glimages.h"
#include "samplelabels.h"

#include "baselayer.h"
#include "defs.h"
#include "palette.h"
#include "tiles.h"

#include <cstring>
#include <vector>

namespace
{

// Number of real shade rows in the fixture's table. The table gets one row more, filled with
// zeros, so a buffer built for another shade count must also have that count plus one rows of 256
// bytes.
constexpr int32_t kShades = 4;

class GlTexture : public GlTextureTest
{
  protected:
    std::vector<uint8_t> table;
    // Owns the buffers that tilePixels points into. Adding another tile may move the inner
    // vectors, but a moved vector keeps its storage, so the pointers handed out earlier stay good.
    // Resizing one of the inner vectors would break that.
    std::vector<std::vector<uint8_t>> pixels;
    void SetUp() override
    {
        GlTextureTest::SetUp();
        videoHardwareGamma = 1;
        paletteNumber = 0;
        numshades = kShades;
        // Shade row s maps index i to i + s (255 stays), palette entry i is (i, 255 - i, i / 2), 255 black.
        table.assign(256 * (kShades + 1), 0);
        // The sum wraps at 255, not 256, so a visible index cannot turn into the transparent index
        // 255: in row 2, index 254 becomes 256 % 255 = 1.
        for (int32_t s = 0; s < kShades; s++)
            for (int32_t i = 0; i < 256; i++)
                table[s * 256 + i] = i == 255 ? 255 : (uint8_t)((i + s) % 255);
        // Points into table's own storage, so table must not be resized while a test runs.
        shadeTables[0] = table.data();
        for (int32_t i = 0; i < 255; i++)
        {
            basePalettes[0][i * 3] = (uint8_t)i;
            basePalettes[0][i * 3 + 1] = (uint8_t)(255 - i);
            basePalettes[0][i * 3 + 2] = (uint8_t)(i / 2);
        }
        memset(basePalettes[0] + 255 * 3, 0, 3);
        // With no fullbright bit set, ordinary tiles get no fullbright twin. A test that wants one
        // sets the bit itself.
        memset(paletteFullbright, 0, sizeof paletteFullbright);
        pixels.clear();
        ConsoleCapture quiet;
        restartCache();
        // Clears the low tile numbers, so a test sees nothing of the tiles an earlier test left
        // behind. Tests that use numbers from 40 up set those sizes themselves.
        for (int32_t t = 0; t < 40; t++)
        {
            tileSizes[t] = {0, 0};
            tilePixels[t] = nullptr;
        }
    }
    // The global pointers are cleared here because the vectors they point into die with the
    // fixture object, right after this. The skybox face goes back to 0 because a value left set
    // would turn later fetches into skybox fetches.
    void TearDown() override
    {
        for (int32_t t = 0; t < 40; t++)
            tilePixels[t] = nullptr;
        shadeTables[0] = nullptr;
        glpoly_skyboxFace = 0;
        GlTextureTest::TearDown();
    }
    // A tile whose column-major pixels come from f(x, y).
    void makeTile(int32_t tile, int32_t w, int32_t h, uint8_t (*f)(int32_t x, int32_t y))
    {
        // A new buffer is added even when the tile was made before, so the earlier one stays
        // allocated until the test ends.
        pixels.emplace_back((size_t)w * h);
        std::vector<uint8_t> &p = pixels.back();
        // One whole column follows another. In a tile 3 wide and 2 high, the pixel at x 2, y 1
        // lies at 2 * 2 + 1 = 5.
        for (int32_t x = 0; x < w; x++)
            for (int32_t y = 0; y < h; y++)
                p[(size_t)x * h + y] = f(x, y);
        tileSizes[tile] = {(int16_t)w, (int16_t)h};
        tilePixels[tile] = p.data();
    }
    static const glfake::Level &level0(const TextureCacheEntry *r, int32_t level = 0)
    {
        return glfake::state().textures[r->glName].levels[level];
    }
    // With no alpha function the picture is opaque. A failed assertion in here leaves only this
    // helper, so the test goes on and fails again where it needs the picture.
    void writePng(const std::string &name, int32_t w, int32_t h, uint8_t (*alpha)(int32_t, int32_t) = nullptr)
    {
        ASSERT_TRUE(glimages::writeFile(path(name), glimages::png(w, h, glimages::pattern(w, h, alpha), alpha)));
    }
};

// Index 255 is the transparent colour of ART tiles, so a tile made with this has no visible texel.
uint8_t all255(int32_t, int32_t)
{
    return 255;
}
// Stays below 200, so a tile made with this has no transparent texel, and adding a small shade
// cannot make one. At x 63, y 63 the sum 252 gives 52.
uint8_t byPosition(int32_t x, int32_t y)
{
    return (uint8_t)((x * 3 + y) % 200);
}

TEST_F(GlTexture, AllTransparentTileDrawnOpaque)
{
    makeTile(1, 4, 4, all255);
    TextureCacheEntry *r = glpoly_fetchTexture(1, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & PTH_HASALPHA);
    EXPECT_TRUE(r->flags & PTH_NOTRANSFIX) << "made for opaque drawing";
    const glfake::Level &l = level0(r);
    ASSERT_EQ(l.width, 4);
    // The OR of the four bytes is 0 only if each of them is, so one check covers colour and alpha
    // together.
    for (size_t i = 0; i < l.bytes.size(); i += 4)
        EXPECT_EQ(l.bytes[i] | l.bytes[i + 1] | l.bytes[i + 2] | l.bytes[i + 3], 0) << "black, alpha 0";
    EXPECT_EQ(l.internal, GL_RGBA8) << "ART is compressed only under r_texcompr 2";
    EXPECT_EQ(glpoly_fetchTexture(1, 0, 0, 0), r) << "found again";
}

TEST_F(GlTexture, TexelsThroughShadeTableAndPalette)
{
    makeTile(1, 3, 2, byPosition);
    // Tile shades are still off here, so the requested shade 2 is dropped and the record is filed
    // under shade 0. The same request with them on must then miss this record.
    TextureCacheEntry *r = glpoly_fetchTexture(1, 0, 2, 0);
    r_usetileshades = 1;
    TextureCacheEntry *shaded = glpoly_fetchTexture(1, 0, 2, 0);
    EXPECT_NE(r, shaded) << "the shade key makes a variant when tile shades are on";
    EXPECT_EQ(shaded->shade, 2);
    EXPECT_EQ(r->shade, 0);
    const glfake::Level &l = level0(shaded);
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 3; x++)
        {
            // Shade 2 adds 2 to the index. The largest index in this tile is 2 * 3 + 1 = 7, which
            // gives 9, so the wrap at 255 does not come into play.
            const int32_t n = byPosition(x, y) + 2;
            // The upload is row by row with blue first, unlike the column order of the tile. For x
            // 2, y 1 the index 9 gives red 9, green 246 and blue 4.
            const uint8_t *t = &l.bytes[((size_t)y * 3 + x) * 4];
            EXPECT_EQ(t[2], n) << "red";
            EXPECT_EQ(t[1], 255 - n) << "green";
            EXPECT_EQ(t[0], n / 2) << "blue";
            EXPECT_EQ(t[3], 255);
        }
}

// Without driver support the height 48 is raised to 64. The 16 new rows depend on the method: a
// repeating texture must go on with its own rows, while a clamped one must show nothing there, so
// the two need separate records.
TEST_F(GlTexture, NonPowerOfTwoTileWithoutDriverSupport)
{
    glinfo.npot = 0;
    makeTile(1, 64, 48, byPosition);
    TextureCacheEntry *repeating = glpoly_fetchTexture(1, 0, 0, DAMETH_MASK);
    TextureCacheEntry *clamped = glpoly_fetchTexture(1, 0, 0, DAMETH_MASK | DAMETH_CLAMPED);
    ASSERT_NE(repeating, clamped);
    const glfake::Level &a = level0(repeating), &b = level0(clamped);
    ASSERT_EQ(a.width, 64);
    ASSERT_EQ(a.height, 64);
    // A row is 64 texels of 4 bytes, 256 bytes. Row 48 must equal row 0, and row 63 must equal row
    // 15.
    for (int32_t y = 48; y < 64; y++)
        EXPECT_EQ(memcmp(&a.bytes[(size_t)y * 256], &a.bytes[(size_t)(y - 48) * 256], 256), 0) << "row " << y;
    for (int32_t y = 48; y < 64; y++)
        for (int32_t x = 0; x < 64; x++)
            EXPECT_EQ(b.bytes[((size_t)y * 64 + x) * 4 + 3], 0) << "transparent padding";
    // The tile itself has no transparent texel, so the alpha flag here comes from the padding
    // alone. The repeating variant has no such padding and stays without the flag.
    EXPECT_TRUE(clamped->flags & PTH_HASALPHA);
    EXPECT_FALSE(repeating->flags & PTH_HASALPHA);
}

TEST_F(GlTexture, IndexedTileSharesOneRecordAcrossPalettes)
{
    makeTile(1, 8, 4, byPosition);
    TextureCacheEntry *a = glpoly_fetchTexture(1, 0, 0, DAMETH_INDEXED);
    // An indexed texture holds colour numbers, not colours, so the palette has no part in its key
    // and this request finds the record made for palette 0.
    TextureCacheEntry *b = glpoly_fetchTexture(1, 3, 0, DAMETH_INDEXED);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->flags & PTH_INDEXED);
    EXPECT_EQ(glpoly_textureRecordCount(), 1);
    const glfake::Level &l = level0(a);
    // The column-major pixels go up unchanged, so the tile 8 wide and 4 high becomes a texture 4
    // wide and 8 high.
    EXPECT_EQ(l.width, 4) << "a tile column is a texture row";
    EXPECT_EQ(l.height, 8);
    // A tint that applies to ART turns the indexed request into a true-colour texture of that palette.
    hightile_setTint(3, 255, 255, 255, 0, 0, 0, HICTINT_USEONART | HICTINT_INVERT);
    TextureCacheEntry *c = glpoly_fetchTexture(1, 3, 0, DAMETH_INDEXED);
    EXPECT_NE(c, a);
    EXPECT_FALSE(c->flags & PTH_INDEXED);
    EXPECT_EQ(c->palette, 3);
    // Index 0 has red 0, so the inverted value is 255. Red is byte 2 of a texel because the order
    // is blue, green, red, alpha.
    EXPECT_EQ(level0(c).bytes[2], 255 - byPosition(0, 0)) << "inverted red";
}

// A transparent texel takes the mean colour of its visible neighbours, so that filtering does not
// pull a dark edge into the picture. The mean is worked out in integers, with a different rounding
// for each count of neighbours, and the cases pin those roundings.
TEST_F(GlTexture, TransparentTexelRepairRounding)
{
    struct Case
    {
        // How many of the values are used, counted from the front. The remaining neighbours stay
        // transparent and must not enter the mean.
        int32_t neighbours;
        uint8_t values[4];
        uint8_t want;
    };
    // A 3 x 3 picture whose centre is transparent; the neighbours left, right, above, below in that order.
    const Case cases[] = {{1, {9, 0, 0, 0}, 9},     {2, {10, 11, 0, 0}, 11}, // (21 + 1) / 2
                          {3, {10, 10, 11, 0}, 10},                          // (31 * 85 + 128) / 256 = 10.79 -> 10
                          {3, {100, 50, 1, 0}, 50},                          // (151 * 85 + 128) / 256 = 50.6 -> 50
                          {4, {1, 2, 2, 2}, 2},                              // (7 + 2) / 4
                          {4, {1, 1, 1, 2}, 1}};                             // (5 + 2) / 4
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.neighbours << " neighbours");
        uint8_t t[9 * 4] = {};
        // Byte offsets divided by 4 in a 3 x 3 picture: 3 is left of the centre, 5 right, 1 above
        // and 7 below. The centre itself is texel 4.
        const int32_t at[4] = {3, 5, 1, 7};
        for (int32_t i = 0; i < c.neighbours; i++)
        {
            t[at[i] * 4] = t[at[i] * 4 + 1] = t[at[i] * 4 + 2] = c.values[i];
            t[at[i] * 4 + 3] = 255;
        }
        glpoly_fixTransparency(t, 3, 3, 3, 3, 0);
        EXPECT_EQ(t[4 * 4], c.want);
        EXPECT_EQ(t[4 * 4 + 3], 0) << "alpha stays 0";
    }
    // Clamped: only the picture's area; the texel beside it stays as it was.
    uint8_t strip[3 * 4] = {50, 50, 50, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    // The sheet is 3 x 1 but the picture in it only 1 x 1, so texel 1 is padding. The clamped call
    // must run first: it leaves texel 1 at 0, while the repeating call after it writes 50 there.
    glpoly_fixTransparency(strip, 3, 1, 1, 1, 1);
    EXPECT_EQ(strip[4], 0);
    glpoly_fixTransparency(strip, 3, 1, 1, 1, 0);
    EXPECT_EQ(strip[4], 50);
}

TEST_F(GlTexture, MipChainAveragesOnlyVisibleTexels)
{
    // The third texel has alpha 0 and a bright colour. If it were counted, the results would be
    // far above the ones wanted.
    const uint8_t source[2 * 2 * 4] = {10, 20, 30, 255, 20, 30, 40, 255, 200, 200, 200, 0, 40, 50, 61, 255};
    uint8_t out[4];
    glpoly_halveLevel(source, 2, 2, out);
    // Three visible texels are divided by 3 as times 85, plus 128, over 256. Red is 10 + 20 + 40 =
    // 70, which gives 6078 / 256 = 23.
    EXPECT_EQ(out[0], (70 * 85 + 128) / 256);
    EXPECT_EQ(out[2], (131 * 85 + 128) / 256);
    // 85 / 256 is slightly less than a third, so three full alphas give 65153 / 256 = 254 and not
    // 255.
    EXPECT_EQ(out[3], (765 * 85 + 128) / 256) << "alpha is averaged with the same rounding";
    const uint8_t hidden[4 * 4] = {9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0};
    glpoly_halveLevel(hidden, 2, 2, out);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0) << "no visible texel: all zero";
}

// Uploads one 256 x 64 picture under different settings and checks which level comes first and how
// many follow. A full chain runs until the longer side is 1, so a first width of 256 has 9 levels,
// 128 has 8 and 64 has 7.
TEST_F(GlTexture, UploadLevelsAndTheSizeExponent)
{
    struct Case
    {
        // The first five fields are the settings of a case, the last two the wanted width of the
        // first level and the wanted number of levels.
        int32_t texcache, filter, downsize, options, maxSize, firstWidth, levels;
    };
    const Case cases[] = {
        {2, 5, 0, 0, 4096, 256, 9},
        {0, 1, 0, 0, 4096, 256, 1},                 // no mipmaps, nothing skipped
        {0, 5, 0, 0, 4096, 256, 9},                 // mipmapped filter
        {2, 5, 2, UPLOAD_DOWNSIZABLE, 4096, 64, 7}, // r_downsize skips two levels
        {2, 5, 2, UPLOAD_DOWNSIZABLE | UPLOAD_NODOWNSIZE, 4096, 256, 9},
        {2, 5, 0, 0, 128, 128, 8}, // the driver's limit
        {0, 1, 0, 0, 128, 128, 1}, // one level that fits the limit
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "texcache " << c.texcache << " filter " << c.filter << " downsize "
                                        << c.downsize << " options " << c.options << " max " << c.maxSize);
        r_texcache = c.texcache;
        r_texfilter = c.filter;
        r_downsize = c.downsize;
        // Cleared for each case, so the exponent checked at the end belongs to this case's driver
        // limit: 4096 is 2 to the 12th, 128 is 2 to the 7th.
        r_texturemaxsize = 0;
        glfake::state().maxTextureSize = c.maxSize;
        std::vector<uint8_t> texels(256 * 64 * 4, 200);
        // A new texture for each case keeps the levels of the case before out of the count.
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        glpoly_uploadTexture(1, 256, 64, GL_BGRA, texels.data(), 256, 64, c.options);
        auto &t = glfake::state().textures[name];
        EXPECT_EQ((int32_t)t.levels.size(), c.levels);
        EXPECT_EQ(t.levels[0].width, c.firstWidth);
        // The highest level must match what was uploaded. GL treats a mipmapped texture as
        // incomplete if a level up to this number is missing.
        EXPECT_EQ(t.params[GL_TEXTURE_MAX_LEVEL], (float)(c.levels - 1));
        EXPECT_EQ(r_texturemaxsize, c.maxSize == 4096 ? 12 : 7) << "the exponent is stored";
    }
}

TEST_F(GlTexture, FiltersAndIndexedColourFollowTexfilter)
{
    makeTile(1, 4, 4, byPosition);
    // Fetched before the settings change, because the point is that glpoly_applyTextureFilters
    // also reaches textures that already exist.
    TextureCacheEntry *r = glpoly_fetchTexture(1, 0, 0, 0);
    glinfo.maxAnisotropy = 8.0f;
    struct Case
    {
        int32_t filter, anisotropy;
        int32_t indexed, wantAnisotropy;
        GLint min;
    };
    // An anisotropy of 0 asks for the driver's maximum, here 8, and 16 is cut to 8, while 4
    // stands. Filter 0 is the one case that turns indexed colour on. Filter 9 ends up with the
    // same minifying filter as 5.
    const Case cases[] = {{1, 0, 0, 8, GL_LINEAR},
                          {0, 16, 1, 8, GL_NEAREST},
                          {5, 4, 0, 4, GL_LINEAR_MIPMAP_LINEAR},
                          {9, 4, 0, 4, GL_LINEAR_MIPMAP_LINEAR}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter);
        r_texfilter = c.filter;
        r_anisotropy = c.anisotropy;
        glpoly_applyTextureFilters();
        EXPECT_EQ(r_useindexedcolortextures, c.indexed);
        EXPECT_EQ(r_anisotropy, c.wantAnisotropy);
        auto &params = glfake::state().textures[r->glName].params;
        EXPECT_EQ(params[GL_TEXTURE_MIN_FILTER], (float)c.min);
        EXPECT_EQ(params[GL_TEXTURE_MAX_ANISOTROPY_EXT], (float)c.wantAnisotropy);
    }
}

TEST_F(GlTexture, StaleMarkingByTileAndType)
{
    makeTile(1, 4, 4, byPosition);
    writePng("rep.png", 8, 8);
    hightile_setReplacement(2, 0, "rep.png", -1.0f, 1, 1, 1, 1, 0);
    tileSizes[2] = {4, 4};
    TextureCacheEntry *repeating = glpoly_fetchTexture(1, 0, 0, 0);
    TextureCacheEntry *clamped = glpoly_fetchTexture(1, 0, 0, DAMETH_CLAMPED);
    TextureCacheEntry *indexed = glpoly_fetchTexture(1, 0, 0, DAMETH_INDEXED);
    TextureCacheEntry *hightile = glpoly_fetchTexture(2, 0, 0, 0);
    ASSERT_TRUE(hightile && (hightile->flags & PTH_HIGHTILE));
    // This order fixes the digits of the strings below: repeating, clamped, indexed, replacement.
    TextureCacheEntry *all[4] = {repeating, clamped, indexed, hightile};
    // Reads the marks and then clears them, so one check does not see the marks of the step
    // before. Calling it twice in a row gives "0000" the second time.
    auto stale = [&]
    {
        std::string s;
        for (TextureCacheEntry *r : all)
            s += (r->flags & PTH_INVALIDATED) ? '1' : '0';
        for (TextureCacheEntry *r : all)
            r->flags &= ~PTH_INVALIDATED;
        return s;
    };
    struct Case
    {
        int32_t type;
        const char *want;
    };
    // Type 0 marks everything, 1 leaves the replacement out, 2 leaves the indexed texture out, and
    // 3 leaves out both. Other values mark nothing.
    const Case types[] = {{0, "1111"}, {1, "1110"}, {2, "1101"}, {3, "1100"}, {4, "0000"}, {-1, "0000"}};
    for (const Case &c : types)
    {
        glpoly_markStaleByType(c.type);
        EXPECT_EQ(stale(), c.want) << "type " << c.type;
    }
    // Palette -1 stands for every palette. The indexed record was fetched without the clamp flag,
    // so it counts as repeating and is marked too. The last digit stays 0 because that record
    // belongs to tile 2.
    glpoly_markTileStale(1, -1, 1);
    EXPECT_EQ(stale(), "1010") << "mask bit 0: repeating records";
    glpoly_markTileStale(1, 0, 0x10);
    EXPECT_EQ(stale(), "0100") << "mask bit 4: clamped records";
    glpoly_markTileStale(1, 7, 0x11);
    EXPECT_EQ(stale(), "0000") << "another palette";
    renderMode = 0;
    tileInvalidateTextures(1, -1, 0x11);
    EXPECT_EQ(stale(), "0000") << "only while GL draws";
    renderMode = 3;
    tileInvalidateTextures(1, -1, 0x11);
    EXPECT_EQ(stale(), "1110");
    // A stale record is made again in place at its next fetch.
    glpoly_markTileStale(1, -1, 1);
    // The record pointer alone would not show that anything was uploaded, so the count of
    // sub-image calls is taken before the fetch and must have grown after it.
    const int32_t images = glfake::state().subImageCalls;
    EXPECT_EQ(glpoly_fetchTexture(1, 0, 0, 0), repeating);
    EXPECT_FALSE(repeating->flags & PTH_INVALIDATED);
    EXPECT_GT(glfake::state().subImageCalls, images) << "uploaded again into the same texture";
}

TEST_F(GlTexture, ReplacementImagesAndTheirTints)
{
    r_texcompr = 0; // texels as they were uploaded
    // The tile is half as large as the picture in both directions, which is where the scale of 2
    // below comes from.
    tileSizes[10] = {16, 8};
    writePng("opaque.png", 32, 16);
    ASSERT_EQ(hightile_setReplacement(10, 0, "opaque.png", -1.0f, 1, 1, 1, 1, 0), 0);
    hightile_setTint(5, 64, 128, 255, 0, 0, 0, HICTINT_COLORIZE);
    TextureCacheEntry *plain = glpoly_fetchTexture(10, 0, 0, 0);
    TextureCacheEntry *tinted = glpoly_fetchTexture(10, 5, 0, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(tinted, nullptr);
    EXPECT_NE(plain, tinted) << "the tinted texture is a variant of its own";
    EXPECT_EQ(plain->palette, 0);
    EXPECT_EQ(tinted->palette, 5);
    EXPECT_EQ(tinted->tintFlags, HICTINT_COLORIZE);
    EXPECT_EQ(plain->xScale, 2.0f);
    EXPECT_EQ(plain->yScale, 2.0f);
    EXPECT_EQ(plain->width, 32);
    EXPECT_TRUE(plain->flags & PTH_HIGHTILE);
    const std::vector<uint8_t> want = glimages::pattern(32, 16, nullptr);
    const glfake::Level &a = level0(plain), &b = level0(tinted);
    // The loop below reads 32 * 16 texels, so a wrong size has to stop the test here.
    ASSERT_EQ(a.bytes.size(), 32u * 16 * 4);
    for (size_t i = 0; i < 32 * 16; i++)
    {
        const uint8_t *w = &want[i * 4];
        // The wanted pattern has red first and the upload has blue first, so bytes 0 and 2 change
        // places.
        ASSERT_EQ(a.bytes[i * 4 + 2], w[0]) << "red of texel " << i;
        ASSERT_EQ(a.bytes[i * 4 + 0], w[2]) << "blue of texel " << i;
        // A tint value of 64 leaves a colour as it is and 128 doubles it, with the result held at
        // 255: green 127 gives 16256 / 64 = 254, and green 128 gives 16384, which is over the
        // bound, so 255.
        const int32_t red = w[0] * 64 > 16383 ? 255 : w[0] * 64 / 64;
        const int32_t green = w[1] * 128 > 16383 ? 255 : w[1] * 128 / 64;
        ASSERT_EQ(b.bytes[i * 4 + 2], red) << "colorized red of texel " << i;
        ASSERT_EQ(b.bytes[i * 4 + 1], green) << "colorized green of texel " << i;
    }
    EXPECT_EQ(a.internal, GL_RGBA8);
    // Palette 3 with no tint effect takes the palette-0 texture's key.
    EXPECT_EQ(glpoly_fetchTexture(10, 3, 0, 0), plain);
    // The exact tint flag stops the fallback: the ART tile is drawn.
    hightile_setTint(6, 255, 255, 255, 0, 0, 0, HICTINT_ALWAYSUSEART);
    // Up to here tile 10 had a size but no pixels. The fallback to ART needs pixels to draw from.
    makeTile(10, 16, 8, byPosition);
    TextureCacheEntry *art = glpoly_fetchTexture(10, 6, 0, 0);
    ASSERT_NE(art, nullptr);
    EXPECT_FALSE(art->flags & PTH_HIGHTILE);
}

// Columns 0 to 3 are transparent, 4 to 7 half visible and the rest opaque, so column 3 is the last
// one the repair can fill from its right neighbour.
uint8_t halfAlpha(int32_t x, int32_t)
{
    return x < 4 ? 0 : x < 8 ? 128 : 255;
}

TEST_F(GlTexture, AlphaPicturesAndTheArtQualityMark)
{
    // Exactly the size of the picture, which still counts as no larger and so earns the ART
    // quality mark. The mark sits on the replacement, not on the texture record.
    tileSizes[11] = {96, 40};
    writePng("alpha.png", 96, 40, halfAlpha);
    ASSERT_EQ(hightile_setReplacement(11, 0, "alpha.png", -1.0f, 1, 1, 1, 1, 0), 0);
    TextureCacheEntry *r = glpoly_fetchTexture(11, 0, 0, DAMETH_MASK);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & PTH_HASALPHA);
    EXPECT_TRUE(hightileHeads[11]->flags & HIGHTILE_ARTQUALITY) << "a picture no larger than the tile";
    EXPECT_EQ(level0(r).internal, GL_RGBA8) << "ART quality is compressed only under r_texcompr 2";
    // The repair gave the transparent texels beside the visible ones their colour.
    const uint8_t *t = &level0(r).bytes[(size_t)3 * 4];
    EXPECT_EQ(t[3], 0);
    EXPECT_EQ(t[2], 4 * 5) << "red of the visible texel to the right";
}

// A replacement that cannot be used must not cost the tile its picture: the fetch falls back to
// ART and takes the bad definition out, so the same file is not tried on later fetches. A file
// whose size cannot even be read keeps its definition.
TEST_F(GlTexture, BadReplacementsAreRemovedOnce)
{
    tileSizes[12] = {8, 8};
    makeTile(12, 8, 8, byPosition);
    ASSERT_TRUE(glimages::writeFile(path("headless.png"), {0x89, 'P', 'N', 'G', 1, 2, 3}));
    std::vector<uint8_t> broken = glimages::png(8, 8, glimages::pattern(8, 8, nullptr), false);
    // In a PNG the signature takes 8 bytes, the header chunk 25, and the next chunk's length and
    // type 8, so its data starts at byte 41. The last 16 bytes are that chunk's checksum and the
    // end chunk, which stay intact.
    for (size_t i = 41; i < broken.size() - 16; i++)
        broken[i] = 0xFF; // the picture data
    ASSERT_TRUE(glimages::writeFile(path("broken.png"), broken));
    std::vector<uint8_t> huge = glimages::png(8, 8, glimages::pattern(8, 8, nullptr), false);
    // The width is stored with its highest byte first, at offset 16: 65536 + 0x86 * 256 + 0xA0 =
    // 100000.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0; // width 100000
    ASSERT_TRUE(glimages::writeFile(path("huge.png"), huge));
    std::vector<uint8_t> cut = glimages::png(8, 8, glimages::pattern(8, 8, nullptr), false);
    cut.resize(cut.size() / 2); // the file ends inside the picture data
    ASSERT_TRUE(glimages::writeFile(path("cut.png"), cut));
    struct Case
    {
        const char *file;
        // The palette the image is defined for and the one asked for. They differ in the second
        // case, where palette 5 falls back to palette 0's image, and it is palette 0's definition
        // that must go.
        int32_t definedPalette, fetchPalette;
        const char *text;
        bool removed;
    };
    const Case cases[] = {{"missing.png", 0, 0, "hightile: missing.png (pic 12) not found\n", true},
                          {"missing.png", 0, 5, "hightile: missing.png (pic 12) not found\n", true},
                          {"broken.png", 4, 4, "", true},
                          {"huge.png", 0, 0, "", true},
                          {"cut.png", 0, 0, "", true},
                          {"headless.png", 0, 0, "", false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.file << " palette " << c.fetchPalette);
        ASSERT_EQ(hightile_setReplacement(12, c.definedPalette, c.file, -1.0f, 1, 1, 1, 1, 0), 0);
        ConsoleCapture capture;
        TextureCacheEntry *r = glpoly_fetchTexture(12, c.fetchPalette, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->flags & PTH_HIGHTILE) << "the ART tile instead";
        EXPECT_EQ(capture.take(), c.text);
        EXPECT_EQ(hightile_find(12, c.definedPalette, 1) == nullptr, c.removed)
            << "a bad image's own palette is removed; a size that cannot be read is tried again";
        if (c.removed)
        {
            glpoly_fetchTexture(12, c.fetchPalette, 0, 0);
            EXPECT_EQ(capture.take(), "") << "not tried again";
        }
        // The headless file's definition is still there at this point. Removing it and freeing the
        // records lets a case start without anything left by the one before, such as the ART
        // texture just made.
        hightile_removeReplacement(12, c.definedPalette);
        glpoly_freeTextureRecords(1);
    }
}

TEST_F(GlTexture, RemovedReplacementLeavesNoDanglingRecord)
{
    tileSizes[13] = {8, 8};
    makeTile(13, 8, 8, byPosition);
    writePng("r.png", 8, 8);
    hightile_setReplacement(13, 0, "r.png", -1.0f, 1, 1, 1, 1, 0);
    TextureCacheEntry *r = glpoly_fetchTexture(13, 0, 0, 0);
    // The record refers directly to the replacement's entry. Once that entry is removed the
    // pointer would lead nowhere, so removal has to clear it and mark the record stale.
    ASSERT_EQ(r->replacement, hightileHeads[13]);
    hightile_removeReplacement(13, 0);
    EXPECT_EQ(r->replacement, nullptr);
    EXPECT_TRUE(r->flags & PTH_INVALIDATED);
    TextureCacheEntry *art = glpoly_fetchTexture(13, 0, 0, 0);
    EXPECT_FALSE(art->flags & PTH_HIGHTILE);
    // Tile removal takes every palette's replacement with it.
    hightile_setReplacement(13, 0, "r.png", -1.0f, 1, 1, 1, 1, 0);
    hightile_setReplacement(13, 9, "r.png", -1.0f, 1, 1, 1, 1, 0);
    glpoly_install();
    tileRemove(13);
    // A null head means the tile's list is empty, so the entries of palette 0 and palette 9 are
    // both gone.
    EXPECT_EQ(hightileHeads[13], nullptr);
}

TEST_F(GlTexture, SkyboxFacesAndDetailMaps)
{
    tileSizes[14] = {64, 64};
    const char *faces[6] = {"f1.png", "f2.png", "f3.png", "f4.png", "f5.png", "f6.png"};
    for (int i = 0; i < 6; i++)
        writePng(faces[i], 128, 128);
    ASSERT_EQ(hightile_setSkybox(14, 0, faces, 0), 0);
    // A face other than 0 makes the fetch look for a skybox instead of a plain picture. Palette 2
    // has none of its own here and uses the one defined for palette 0.
    glpoly_skyboxFace = 3;
    TextureCacheEntry *r = glpoly_fetchTexture(14, 2, 0, DAMETH_CLAMPED);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->face, 3);
    EXPECT_TRUE(r->flags & PTH_SKYBOX);
    EXPECT_EQ(r->xScale, 2.0f) << "face size / 64";
    glpoly_skyboxFace = 4;
    EXPECT_NE(glpoly_fetchTexture(14, 2, 0, DAMETH_CLAMPED), r) << "each face its own record";
    // In a skybox fetch a tile without a skybox gives null. There is no fallback to the ART tile
    // as in a plain fetch.
    EXPECT_EQ(glpoly_fetchTexture(15, 0, 0, DAMETH_CLAMPED), nullptr) << "no skybox: nothing";
    glpoly_skyboxFace = 0;
    // Detail maps of one file share one texture.
    tileSizes[16] = tileSizes[17] = {8, 8};
    writePng("detail.png", 16, 16);
    hightile_setReplacement(16, 255, "detail.png", -1.0f, 1, 1, 1, 1, 0);
    // The name differs from the first one only in case and must still be recognised as the same
    // file.
    hightile_setReplacement(17, 255, "DETAIL.PNG", -1.0f, 1, 1, 1, 1, 0);
    TextureCacheEntry *d1 = glpoly_fetchTexture(16, 255, 0, 0);
    const int32_t images = glfake::state().texImageCalls;
    TextureCacheEntry *d2 = glpoly_fetchTexture(17, 255, 0, 0);
    ASSERT_TRUE(d1 && d2);
    EXPECT_NE(d1, d2);
    // Two records with their own tile numbers share one GL texture, so a change to that texture
    // shows in both.
    EXPECT_EQ(d1->glName, d2->glName);
    EXPECT_EQ(d2->tile, 17);
    EXPECT_EQ(glfake::state().texImageCalls, images) << "nothing uploaded for the copy";
    EXPECT_EQ(glpoly_fetchTexture(18, 255, 0, 0), nullptr) << "palettes above 251 have no ART texture";
}

TEST_F(GlTexture, PreloadLoadsOnlyReplacements)
{
    makeTile(20, 8, 8, byPosition);
    tileSizes[21] = {8, 8};
    writePng("pre.png", 8, 8);
    hightile_setReplacement(21, 0, "pre.png", -1.0f, 1, 1, 1, 1, 0);
    hightile_setTint(0, 0, 0, 0, 0, 0, 0, 0);
    // Tile 20 could be made from its ART pixels, but a preload must leave that to the first real
    // fetch.
    glpoly_preloadTile(20, 0, 1);
    EXPECT_EQ(glpoly_textureRecordCount(), 0) << "no replacement: nothing";
    glpoly_preloadTile(21, 0, 1);
    EXPECT_EQ(glpoly_textureRecordCount(), 1);
    renderMode = 0;
    glpoly_preloadTile(21, 0, 0);
    EXPECT_EQ(glpoly_textureRecordCount(), 1) << "only in GL modes";
}

TEST_F(GlTexture, SecondStartTakesTexturesFromTheCache)
{
    tileSizes[22] = {16, 16};
    writePng("cached.png", 64, 64);
    hightile_setReplacement(22, 0, "cached.png", -1.0f, 1, 1, 1, 1, 0);
    TextureCacheEntry *first = glpoly_fetchTexture(22, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(texcache_entryCount(), 1);
    // A copy, since the texture it comes from is freed before the comparison.
    const std::vector<uint8_t> stored = level0(first).bytes;
    // A second start: textures reset, the cache read again.
    glpoly_freeTextureRecords(1);
    restartCache();
    // The counters are set to 0 after the restart, so they show what the second fetch alone does.
    glfake::state().texImageCalls = 0;
    glfake::state().compressedUploads = 0;
    TextureCacheEntry *second = glpoly_fetchTexture(22, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(glfake::state().texImageCalls, 0) << "nothing decoded or uploaded from the image";
    // One upload for each level of a 64 x 64 picture: 64, 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(glfake::state().compressedUploads, 7);
    EXPECT_TRUE(level0(second).bytes == stored);
    EXPECT_EQ(second->xScale, 4.0f);
    // ART tiles under r_texcompr 2: the key holds every pixel, so a changed tile of the same start misses.
    r_texcompr = 2;
    makeTile(23, 8, 8, byPosition);
    glpoly_fetchTexture(23, 0, 0, 0);
    EXPECT_EQ(texcache_entryCount(), 2);
    // Changes one pixel of the tile made last: 40 is x 5, y 0, whose index goes from 15 to 14.
    pixels.back()[40] ^= 1;
    // Without the mark the next fetch would return the record it already has and not look at the
    // changed pixels.
    glpoly_markTileStale(23, -1, 0x11);
    glfake::state().compressedUploads = 0;
    glpoly_fetchTexture(23, 0, 0, 0);
    EXPECT_EQ(glfake::state().compressedUploads, 0) << "the changed tile is not taken from the cache";
    // The changed tile is stored under a key of its own, and the entry for the old pixels stays in
    // the cache.
    EXPECT_EQ(texcache_entryCount(), 3);
}

} // namespace

namespace
{

// The sample sets' own GL pictures: their definitions bind the wall replacement, the skybox and the tint; the wall's
// texture goes into the cache on the first start and comes back from it on the second.
TEST_F(GlTexture, TheSampleSetsPicturesAndTheCache)
{
    tileSizes[30] = {64, 64};
    tileSizes[31] = {64, 64};
    makeTile(30, 64, 64, byPosition);
    for (const datawriter::NamedFile &f : datawriter::sampleGlPictureFiles())
        ASSERT_TRUE(glimages::writeFile(path(f.name), f.data)) << f.name;
    writeText("gl.def", datawriter::sampleGlPictureDef(30, 31));
    // The definition words act through the renderer's table, so it has to be installed before the
    // script is loaded.
    glpoly_install();
    ConsoleCapture capture;
    defsLoadAll("gl.def");
    // An exact match, so a warning about a missing picture or an unknown word fails the test as
    // well.
    EXPECT_EQ(capture.take(), "Loading \"gl.def\"\n\n") << "every picture found, every word known";
    ASSERT_NE(hightile_find(30, 0, 1), nullptr);
    const HightileReplacement *sky = hightile_findSkybox(31, 0, 1);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(hightileTints[2].r, 255);
    EXPECT_EQ(hightileTints[2].g, 200);
    EXPECT_EQ(hightileTints[2].b, 160);

    TextureCacheEntry *first = glpoly_fetchTexture(30, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->flags & PTH_HIGHTILE) << "the PNG, not the ART tile";
    EXPECT_EQ(texcache_entryCount(), 1) << "written on the first start";
    const std::vector<uint8_t> stored = level0(first).bytes;
    glpoly_freeTextureRecords(1);
    restartCache();
    glfake::state().texImageCalls = 0;
    TextureCacheEntry *second = glpoly_fetchTexture(30, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(glfake::state().texImageCalls, 0) << "read from the cache, not decoded again";
    EXPECT_TRUE(level0(second).bytes == stored) << "the same texels";
}

// A sky tile fetched as a plain surface (the level's preload does so for every ceiling) has no picture of its own:
// it is drawn from its ART tile, or from palette 0's picture, and its skybox is still there for the sky.
TEST_F(GlTexture, ASkyboxOnlyTileFetchedAsASurfaceKeepsItsSkybox)
{
    makeTile(31, 64, 64, byPosition);
    for (const datawriter::NamedFile &f : datawriter::sampleGlPictureFiles())
        ASSERT_TRUE(glimages::writeFile(path(f.name), f.data)) << f.name;
    // The order is front, right, back, left, up, down, which makes face 1 the front.
    const char *faces[6] = {"skyft.png", "skyrt.png", "skybk.png", "skylf.png", "skyup.png", "skydn.png"};
    struct Case
    {
        int32_t skyboxPalette, fetchPalette;
        bool picture; // palette 0 also has a wall picture
        bool replaced;
    };
    // In order: the skybox's own palette, a palette that falls back to it, a skybox on palette 3
    // itself, and the same with a picture on palette 0. Only the last has a picture for a plain
    // surface.
    const Case cases[] = {{0, 0, false, false}, {0, 3, false, false}, {3, 3, false, false}, {3, 3, true, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skybox of palette " << c.skyboxPalette << ", fetched with palette "
                                        << c.fetchPalette << (c.picture ? ", palette 0 has a picture" : ""));
        ASSERT_EQ(hightile_setSkybox(31, c.skyboxPalette, faces, 0), 0);
        if (c.picture)
        {
            ASSERT_EQ(hightile_setReplacement(31, 0, "glwall.png", -1.0f, 1, 1, 1, 1, 0), 0);
        }
        ConsoleCapture capture;
        TextureCacheEntry *plain = glpoly_fetchTexture(31, c.fetchPalette, 0, 0);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ((plain->flags & PTH_HIGHTILE) != 0, c.replaced);
        // The skybox entry has no picture of its own. Treating it as a plain replacement would
        // look for a file that does not exist, print a message and remove the entry together with
        // its skybox.
        EXPECT_EQ(capture.take(), "") << "no file looked for";
        ASSERT_NE(hightile_findSkybox(31, c.skyboxPalette, 1), nullptr) << "the skybox stays";
        glpoly_skyboxFace = 1;
        TextureCacheEntry *face = glpoly_fetchTexture(31, c.fetchPalette, 0, 0);
        glpoly_skyboxFace = 0;
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->flags & PTH_SKYBOX) << "the front face";
        // Both palettes are cleared, since the last case defines a skybox on 3 and a picture on 0.
        hightile_removeReplacement(31, c.skyboxPalette);
        hightile_removeReplacement(31, 0);
        glpoly_freeTextureRecords(1);
    }
}

// The .def words reach the definers through the renderer table: replacements with their values and map blocks,
// skyboxes, tints (clamped) and removals.
TEST_F(GlTexture, DefinitionScriptWords)
{
    for (int32_t t = 50; t <= 54; t++)
        tileSizes[t] = {32, 32};
    writePng("t50.png", 8, 8);
    // The values are chosen to show the conversions: xscale 2 is stored as 0.5, yscale 4 as 0.25,
    // and blue 300 is held at 255. Tile 54 is defined and then undefined, so its list must end up
    // empty.
    writeText("main.def",
              "texture 50 { pal 0 { file \"t50.png\" alphacut 0.25 xscale 2.0 yscale 4 nocompress }\n"
              "  pal 3 { file \"t50.png\" forcefilter } detail { file \"t50.png\" } glow { file \"t50.png\" } }\n"
              "definetexture 51 0 0 0 32 32 \"t50.png\"\n"
              "skybox { tile 52 pal 0 ft \"t50.png\" rt \"t50.png\" bk \"t50.png\" lf \"t50.png\"\n"
              "  up \"t50.png\" dn \"t50.png\" nocompress }\n"
              "defineskybox 53 0 0 \"t50.png\" \"t50.png\" \"t50.png\" \"t50.png\" \"t50.png\" \"t50.png\"\n"
              "tint { pal 7 red 10 green 20 blue 300 shadered 1 flags 4 }\n"
              "definetint 8 1 2 3 65\n"
              "definetexture 54 0 0 0 32 32 \"t50.png\"\n"
              "undeftexture 54\n");
    glpoly_install();
    ConsoleCapture capture;
    defsLoadAll("main.def");
    const std::string said = capture.take();
    const HightileReplacement *a = hightile_find(50, 0, 1);
    ASSERT_NE(a, nullptr) << said;
    EXPECT_STREQ(a->fileName, "t50.png");
    EXPECT_EQ(a->alphaCut, 0.25f);
    EXPECT_EQ(a->xScale, 0.5f) << "the reciprocal of the script's scale";
    EXPECT_EQ(a->yScale, 0.25f);
    EXPECT_EQ(a->flags, HIGHTILE_NOCOMPRESS);
    ASSERT_NE(hightile_find(50, 3, 1), nullptr);
    EXPECT_EQ(hightile_find(50, 3, 1)->flags, HIGHTILE_FORCEFILTER);
    EXPECT_NE(hightile_find(50, 255, 1), nullptr) << "detail map";
    EXPECT_NE(hightile_find(50, 254, 1), nullptr) << "glow map";
    // The glow block gives no alphacut, and -1 is what stands for a value not given.
    EXPECT_EQ(hightile_find(50, 254, 1)->alphaCut, -1.0f);
    EXPECT_NE(hightile_find(51, 0, 1), nullptr);
    ASSERT_NE(hightile_findSkybox(52, 0, 1), nullptr);
    EXPECT_EQ(hightile_findSkybox(52, 0, 1)->flags, HIGHTILE_NOCOMPRESS);
    EXPECT_NE(hightile_findSkybox(53, 0, 1), nullptr);
    EXPECT_EQ(hightileHeads[54], nullptr) << "undeftexture";
    const HightileTint &t = hightileTints[7];
    EXPECT_EQ(t.r, 10);
    EXPECT_EQ(t.g, 20);
    EXPECT_EQ(t.b, 255);
    EXPECT_EQ(t.shadeR, 1);
    EXPECT_EQ(t.flags, HICTINT_COLORIZE);
    EXPECT_EQ(hightileTints[8].flags, 65);
    EXPECT_EQ(hightileTints[8].b, 3);
}

} // namespace

namespace
{

// Shade tables go to their place on the palswap sheet; one whose rows would pass the sheet's bottom is refused.
TEST_F(GlTexture, PalswapSheetPlacesAndRefuses)
{
    struct Case
    {
        int32_t shades, palette;
        bool fits;
    };
    // Whether a table fits depends on both numbers: 32 shades leave room for table 255, while 64
    // shades leave room for table 247 but not for 255.
    const Case cases[] = {{32, 0, true}, {32, 255, true}, {64, 255, false}, {64, 247, true}, {2047, 8, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shades << " shades, table " << c.palette);
        numshades = (int16_t)c.shades;
        // Sized for this case's shade count plus the extra row. It lives for one round only, so
        // the slots of the other palettes are cleared at the end of the round.
        std::vector<uint8_t> rows((size_t)256 * (c.shades + 1), 7);
        shadeTables[c.palette] = rows.data();
        ConsoleCapture capture;
        const int32_t before = glfake::state().subImageCalls;
        glpoly_uploadPalswapSheet(c.palette);
        EXPECT_EQ(glfake::state().subImageCalls - before, c.fits ? 1 : 0);
        EXPECT_EQ(capture.take(), c.fits ? "" : "GLPoly: palswaps are too large for palswap tilesheet!\n");
        if (c.palette != 0)
            shadeTables[c.palette] = nullptr;
    }
    // The first case pointed slot 0 at its own rows, so the fixture's table and shade count are
    // put back here.
    shadeTables[0] = table.data();
    numshades = kShades;
}

} // namespace

namespace
{

uint8_t twoColours(int32_t x, int32_t)
{
    return x == 0 ? 200 : 10; // column 0 fullbright
}

// Fullbright texels give the record a twin holding only them; a wall tile of odd height is extended to a power of
// two by repeating its rows.
TEST_F(GlTexture, FullbrightTwinAndWallHeightExtension)
{
    // One bit for each colour, eight to a byte: colour 200 is bit 0 of byte 25.
    paletteFullbright[200 >> 3] |= 1 << (200 & 7);
    makeTile(1, 2, 2, twoColours);
    TextureCacheEntry *r = glpoly_fetchTexture(1, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & PTH_HASFULLBRIGHT);
    ASSERT_NE(r->fullbright, nullptr);
    const glfake::Level &twin = level0(r->fullbright);
    // The twin keeps column 0 and is transparent in column 1, so drawing it over the tile adds the
    // fullbright texels and nothing else.
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 2; x++)
            EXPECT_EQ(twin.bytes[((size_t)y * 2 + x) * 4 + 3], x == 0 ? 255 : 0) << "texel " << x << "," << y;
    EXPECT_TRUE(r->fullbright->flags & PTH_HASALPHA);

    r_hightile = 0;
    r_npotwallmode = 1;
    // The height 6 is not a power of two, and the next one is 8. The plain fetch keeps the tile as
    // it is, and the wall fetch must not be given that record.
    makeTile(2, 4, 6, byPosition);
    TextureCacheEntry *plain = glpoly_fetchTexture(2, 0, 0, 0);
    EXPECT_FALSE(plain->flags & PTH_NPOTWALL);
    TextureCacheEntry *wall = glpoly_fetchTexture(2, 0, 0, DAMETH_WALL);
    EXPECT_NE(plain, wall) << "a wall asks for the extended variant";
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->flags & PTH_NPOTWALL);
    const glfake::Level &l = level0(wall);
    ASSERT_EQ(l.height, 8) << "2 to the power of the height code + 1";
    // A row is 4 texels of 4 bytes, 16 bytes. Row 6 repeats row 0 and row 7 repeats row 1.
    for (int32_t y = 6; y < 8; y++)
        EXPECT_EQ(memcmp(&l.bytes[(size_t)y * 16], &l.bytes[(size_t)(y - 6) * 16], 16), 0) << "row " << y;
    EXPECT_EQ(glpoly_fetchTexture(2, 0, 0, DAMETH_WALL), wall);
}

} // namespace

namespace
{

// During a preload the last decoded picture is kept for the next variant of the same file, untinted: a second
// tint starts from the picture, not from the first tint's result.
TEST_F(GlTexture, PreloadKeepsThePictureUntinted)
{
    r_texcompr = 0;
    tileSizes[24] = {8, 8};
    writePng("keep.png", 8, 8);
    hightile_setReplacement(24, 0, "keep.png", -1.0f, 1, 1, 1, 1, 0);
    hightile_setTint(5, 255, 0, 0, 0, 0, 0, HICTINT_COLORIZE);
    hightile_setTint(6, 255, 255, 255, 0, 0, 0, HICTINT_INVERT);
    const std::vector<uint8_t> want = glimages::pattern(8, 8, nullptr);
    // This flag is what makes the first fetch keep its decoded picture. It is cleared again before
    // the assertions, so a failed one cannot leave it set for later tests.
    glpoly_preloading = 1;
    TextureCacheEntry *five = glpoly_fetchTexture(24, 5, 0, 0);
    // The file is gone: the second variant can only come from the kept picture.
    ASSERT_EQ(::unlink(path("keep.png").c_str()), 0);
    // The name exists again but holds plain text, so decoding it a second time could not give a
    // replacement texture.
    writeText("keep.png", "not a picture any more");
    TextureCacheEntry *six = glpoly_fetchTexture(24, 6, 0, 0);
    glpoly_preloading = 0;
    ASSERT_TRUE(five && six);
    ASSERT_TRUE(six->flags & PTH_HIGHTILE);
    const glfake::Level &l = level0(six);
    for (size_t i = 0; i < 64; i++)
    {
        // The green check tells the two sources apart. The first tint leaves green at 0, so
        // starting from its result would give 255 in every texel instead of 255 minus the
        // picture's green.
        ASSERT_EQ(l.bytes[i * 4 + 2], 255 - want[i * 4]) << "inverted red of texel " << i;
        ASSERT_EQ(l.bytes[i * 4 + 1], 255 - want[i * 4 + 1]) << "inverted green of texel " << i;
    }
    EXPECT_EQ(level0(five).bytes[2 * 4 + 1], 0) << "colorized by (255, 0, 0): no green";
}

} // namespace
