// thornvel-gl's model drawing on the recording GL stand-in: the choice of skin records, the skin textures (from
// images, ART tiles, the preload memory and the texture cache), the one-time scaling of texture coordinates, and
// the draw itself (colour, alpha and blending, face order, far-to-near triangles, the ring of shared buffers,
// immediate triangles, clamped frames, the shadow copy and the voxel hand-over).
#include "glmodelfixture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using datawriter::Bytes;

// Repeats one RGBA colour for w x h texels, four bytes each with no row padding, as the picture
// data handed to the TGA writer. An 8 x 8 picture gives 256 bytes.
std::vector<uint8_t> filled(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> t;
    for (int32_t i = 0; i < w * h; i++)
        t.insert(t.end(), {r, g, b, a});
    return t;
}

// Starts each test with two loaded models, the bear as model 0 and the gun as model 1, and a
// sprite on tile 100. SetUp neither adds skin records nor binds a model to a tile, so a test does
// both before it draws, often through bearWithSkins.
class ModelDraw : public ModelTest
{
  protected:
    int32_t bear = -1, gun = -1;
    Sprite sprite{};

    void SetUp() override
    {
        ModelTest::SetUp();
        writeSampleModels();
        bear = load("bear.md3");
        gun = load("gun.md2");
        // The tests rely on these two ids: a model loaded later is expected to get id 2, and the
        // second-start test names model 0 directly.
        ASSERT_EQ(0, bear);
        ASSERT_EQ(1, gun);
        // Tiles 100 and 200 are the ones the tests bind models to. The sizes live in a global
        // table, so TearDown sets them back to 0 x 0.
        tileSizes[100] = {32, 32};
        tileSizes[200] = {32, 32};
        // Zeroed first, so cstat 0 means no flips and no translucency, and extra 0 means the
        // sprite is not a shadow copy. Tests that need one of these set the field themselves.
        sprite = Sprite{};
        sprite.x = 2048;
        sprite.picnum = 100;
        sprite.xsize = sprite.ysize = 64;
        // The owner links the sprite to spriteArray[5] and spriteExtArray[5]. The colour test
        // changes the palette through spriteArray[5].palnum, not through this sprite's own palnum.
        sprite.owner = 5;
        spriteArray[5].palnum = 0;
        ConsoleCapture quiet;
        restartCache();
    }
    // Undoes this class's own changes before the base class takes its part down, the reverse of
    // SetUp. The hightile reset also drops the tints that the colour test sets for palettes 3 and
    // 255.
    void TearDown() override
    {
        tileSizes[100] = tileSizes[200] = {0, 0};
        hightile_resetAll();
        ModelTest::TearDown();
    }
    // A model file loaded at scale 1, as the .def words leave it.
    static int32_t load(const char *name)
    {
        const int32_t id = model_loadFile(name);
        // A failed load passes its negative id on to the caller's check and never reaches
        // model_setParameters.
        if (id >= 0)
            model_setParameters(id, 1.0f, 0, 0.0f, 0.0f, 0);
        return id;
    }
    // Puts the body on surface 0 and the halo on surface 1, both as palette 0, number 0, then
    // shows frame idle1 on tile 100. The halo's clear texels are what make this bear a blended
    // model in the draw tests.
    void bearWithSkins()
    {
        model_addSkin(bear, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
        model_addSkin(bear, "bearhalo.tga", 0, 0, 1, 1, 1, 1, 0);
        model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    }
    // The record that holds the texture name, or -1.
    static int32_t recordOf(const Md3Model *m, uint32_t name, int32_t slot = 0)
    {
        int32_t i = 0;
        for (const ModelSkin *s = m->skins; s; s = s->next, i++)
            if (name && s->textures[slot] == name)
                return i;
        return -1;
    }
    // Finds recorded GL calls by the start of their text, for counting and comparing them. The
    // function called below instead wants the whole line, arguments included.
    static std::vector<std::string> calls(const std::string &prefix) { return glmodelrec::named(prefix); }
    static bool called(const std::string &line)
    {
        const std::vector<std::string> &c = glmodelrec::state().calls;
        return std::find(c.begin(), c.end(), line) != c.end();
    }
};

// ---- skins ----

TEST_F(ModelDraw, SkinRecordsAreChosenByRank)
{
    // Six separate files, though their pixels are alike: each record then gets a texture name of
    // its own, and recordOf can tell from the name which record was chosen.
    const char *files[] = {"r0.tga", "r1.tga", "r2.tga", "r3.tga", "r4.tga", "r5.tga"};
    for (const char *f : files)
        writeBytes(f, datawriter::tgaFileBytes(8, 8, filled(8, 8, 9, 9, 9, 255), false));
    // The list keeps the definition order.
    struct Record
    {
        int32_t palette, number, surface;
    } records[] = {{0, 0, 0}, {0, 1, 0}, {3, 0, 1}, {0, 0, 1}, {3, 2, 0}, {254, 1, 0}};
    // Mind the argument order: model_addSkin takes the palette before the number, while
    // model_loadSkin in the loop below takes the number before the palette.
    for (int32_t i = 0; i < 6; i++)
        model_addSkin(bear, files[i], records[i].palette, records[i].number, records[i].surface, 1, 1, 1, 0);
    // Number 1, palette 7, surface 1 shows the ranking at work: record 1 has the right number but
    // surface 0, record 3 the right surface but number 0, and record 3 wins.
    struct Case
    {
        int32_t number, palette, surface, record; // -1: no skin
        const char *why;
    } cases[] = {
        {0, 0, 0, 0, "exact"},
        {1, 0, 0, 1, "exact"},
        {1, 5, 0, 1, "palette 0, the number and the surface"},
        {0, 3, 1, 2, "exact"},
        {1, 3, 1, 2, "the palette, number 0 and the surface outrank palette 0, number 0 and the surface"},
        {1, 7, 1, 3, "palette 0, number 0 and the surface outrank palette 0 and the number on any surface"},
        {4, 3, 1, 2, "the palette, number 0 and the surface"},
        {1, 7, 2, 1, "palette 0 and the number on any surface"},
        {4, 3, 2, 2, "the palette and number 0 on any surface"},
        {4, 7, 2, 0, "palette 0, number 0, on any surface: the first found"},
        {2, 3, 0, 4, "exact"},
        {1, 254, 0, 5, "a glow map exactly"},
        {0, 254, 0, -1, "a glow map for skin 1 is not skin 0's"},
        {1, 255, 0, -1, "maps count only exactly"},
        {0, 256, 0, -1, "no palette above 255"},
    };
    for (const Case &c : cases)
    {
        const uint32_t name = model_loadSkin(md3(bear), c.number, c.palette, c.surface);
        EXPECT_EQ(c.record, recordOf(md3(bear), name))
            << c.number << " " << c.palette << " " << c.surface << ": " << c.why;
    }
    // Loading the same file again makes a separate model with an empty skin list; the records
    // added to the first bear do not carry over.
    const int32_t bare = model_loadFile("bear.md3");
    EXPECT_EQ(0u, model_loadSkin(md3(bare), 0, 0, 0)) << "a model without skin records";
}

TEST_F(ModelDraw, MapsOfOneFileShareATexture)
{
    model_addSkin(bear, "bearglow.tga", 254, 0, 0, 1, 1, 1, 0);
    model_addSkin(gun, "BEARGLOW.TGA", 254, 0, 0, 1, 1, 1, 0);
    const uint32_t first = model_loadSkin(md3(bear), 0, 254, 0);
    ASSERT_NE(0u, first);
    // Counted after the first load, so a texture made for the gun's record would show as a higher
    // number below.
    const size_t textures = glfake::state().textures.size();
    EXPECT_EQ(first, model_loadSkin(md3(gun), 0, 254, 0)) << "the same file, any case";
    EXPECT_EQ(textures, glfake::state().textures.size());
    EXPECT_EQ(first, md3(gun)->skins->next->textures[0]) << "after the skin the md2 file names";
    // Skins proper are not shared: the gun's own body texture is made.
    model_addSkin(bear, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(gun, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    EXPECT_NE(model_loadSkin(md3(bear), 0, 0, 0), model_loadSkin(md3(gun), 0, 0, 0));
}

TEST_F(ModelDraw, SkinFileFaults)
{
    // One capture serves the whole test. Each take() hands over the text printed since the one
    // before, which is how the second, silent attempt at the missing file is told from the first.
    ConsoleCapture console;
    model_addSkin(bear, "missing.tga", 0, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(0u, model_loadSkin(md3(bear), 0, 0, 0));
    EXPECT_EQ("Skin \"missing.tga\" not found.\n", console.take());
    EXPECT_EQ(0u, model_loadSkin(md3(bear), 0, 0, 0));
    EXPECT_EQ("", console.take()) << "the name is cleared: not tried again";

    // Not an image and no ART tile; an ART tile one byte short of its pixels; a picture no GL could take.
    writeText("junk.tga", "not a picture at all, just words");
    const Bytes art = datawriter::singleTileArtBytes(4, 4, Bytes(16, 7));
    writeBytes("short.art", Bytes(art.begin(), art.end() - 1));
    writeBytes("whole.art", art);
    Bytes huge = datawriter::tgaFileBytes(1, 1, filled(1, 1, 1, 1, 1, 255), false);
    // Bytes 12 to 15 of a TGA header are width and height, low byte first: 0x1170 is 17 x 256 +
    // 112 = 4464. The file still holds the data of a single pixel, so only the header claims the
    // large size.
    huge[12] = 0x70, huge[13] = 0x11, huge[14] = 0x70, huge[15] = 0x11; // 4464 x 4464
    writeBytes("huge.tga", huge);
    struct Case
    {
        const char *file;
        bool loads;
    } cases[] = {{"junk.tga", false}, {"short.art", false}, {"whole.art", true}, {"huge.tga", false}};
    for (int32_t i = 0; i < 4; i++)
    {
        // The loop index doubles as the skin number, so each load asks for exactly the record just
        // added and not for one left by an earlier round.
        model_addSkin(gun, cases[i].file, 0, i, 0, 1, 1, 1, 0);
        const uint32_t name = model_loadSkin(md3(gun), i, 0, 0);
        EXPECT_EQ(cases[i].loads, name != 0) << cases[i].file;
        const std::string printed = console.take();
        const std::string failed = "Failed loading skin file \"" + std::string(cases[i].file) + "\".\n";
        // A failed load must end its output with the message; other text may come before it. Since
        // find returns the first match, the message may also appear only once. For a file that
        // loads, the message must not appear at all.
        EXPECT_EQ(cases[i].loads ? std::string::npos : printed.size() - failed.size(), printed.find(failed)) << printed;
    }
    // The ART skin goes through the base palette, colour 255 clear (seen uncompressed).
    glinfo.textureCompression = 0;
    // The ART file's 16 pixels all hold index 7, and a palette entry takes three bytes, so the
    // colour sits at bytes 21 to 23.
    basePalettes[0][7 * 3] = 200;
    basePalettes[0][7 * 3 + 1] = 100;
    basePalettes[0][7 * 3 + 2] = 50;
    // A new record under palette 9, because whole.art was already loaded as number 2 before the
    // palette entry changed. Skins proper are not shared between records, so this one is converted
    // afresh with the new colour.
    model_addSkin(gun, "whole.art", 9, 0, 0, 1, 1, 1, 0);
    const uint32_t name = model_loadSkin(md3(gun), 0, 9, 0);
    ASSERT_NE(0u, name);
    const glfake::Level &level = glfake::state().textures[name].levels[0];
    ASSERT_GE(level.bytes.size(), 4u);
    EXPECT_EQ(50, level.bytes[0]) << "BGRA";
    EXPECT_EQ(100, level.bytes[1]);
    EXPECT_EQ(200, level.bytes[2]);
}

TEST_F(ModelDraw, TextureCoordinatesAreScaledOnceForTheFirstPaddedSkin)
{
    // Without textures of free size a skin is padded up to powers of two, and only then do the
    // coordinates need scaling. The texture cache is off so that the images themselves are
    // decoded.
    glinfo.npot = 0;
    r_texcache = 0;
    writeBytes("wide.tga", datawriter::tgaFileBytes(48, 32, filled(48, 32, 1, 2, 3, 255), false));
    writeBytes("odd.tga", datawriter::tgaFileBytes(40, 24, filled(40, 24, 1, 2, 3, 255), false));
    model_addSkin(bear, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(bear, "wide.tga", 0, 1, 0, 1, 1, 1, 0);
    model_addSkin(bear, "odd.tga", 0, 2, 0, 1, 1, 1, 0);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    // The model as it was written to the file, kept as the unscaled reference for the comparisons
    // below.
    const datawriter::Md3Model in = datawriter::sampleBearModel();
    // A power-of-two skin first: nothing scaled; the surfaces' buffers are made on this draw.
    ASSERT_EQ(1, model_drawSprite(&sprite));
    ASSERT_NE(nullptr, md3(bear)->surfaceBuffers);
    EXPECT_EQ(0, md3(bear)->skinUvMarker);
    EXPECT_FLOAT_EQ(in.surfaces[0].uv[1][0], md3(bear)->surfaces[0].uv[1].s);
    // Skin 1 is 48 x 32 in a 64 x 32 texture.
    ASSERT_NE(0u, model_loadSkin(md3(bear), 1, 0, 0));
    EXPECT_EQ(2, md3(bear)->skinUvMarker);
    // Both surfaces must be scaled, although the skin was defined for surface 0 only. The picture
    // fills 48 of 64 columns, so s shrinks by 0.75; it fills all 32 rows, so t stays.
    for (int32_t s = 0; s < 2; s++)
        for (size_t v = 0; v < in.surfaces[(size_t)s].uv.size(); v++)
        {
            EXPECT_FLOAT_EQ(in.surfaces[(size_t)s].uv[v][0] * 0.75f, md3(bear)->surfaces[s].uv[v].s);
            EXPECT_FLOAT_EQ(in.surfaces[(size_t)s].uv[v][1], md3(bear)->surfaces[s].uv[v].t);
        }
    // The buffers made before hold the scaled coordinates too.
    const std::vector<uint8_t> &b = glmodelrec::state().buffers[md3(bear)->surfaceBuffers[0]];
    // Eight bytes a vertex: two floats, s and t.
    ASSERT_EQ(b.size(), in.surfaces[0].uv.size() * 8);
    EXPECT_EQ(0, memcmp(b.data(), md3(bear)->surfaces[0].uv, b.size()));
    // A later padded skin changes nothing.
    ASSERT_NE(0u, model_loadSkin(md3(bear), 2, 0, 0));
    // This 40 x 24 skin would need 0.625 and 0.75 in a 64 x 32 texture, but the model has one set
    // of coordinates for all its skins. Scaling again would multiply the factors and spoil the
    // first padded skin.
    EXPECT_EQ(2, md3(bear)->skinUvMarker);
    EXPECT_FLOAT_EQ(in.surfaces[0].uv[1][0] * 0.75f, md3(bear)->surfaces[0].uv[1].s);
}

TEST_F(ModelDraw, ASecondStartTakesSkinsFromTheTextureCache)
{
    glinfo.npot = 0;
    // Alpha 128 in each texel makes this the skin that must set the model's hasAlpha, both when
    // decoded and when taken from the cache.
    writeBytes("wide.tga", datawriter::tgaFileBytes(48, 32, filled(48, 32, 1, 2, 3, 128), true));
    model_addSkin(bear, "wide.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(bear, "bearbody.tga", 0, 0, 1, 1, 1, 1, 0);
    {
        ConsoleCapture quiet;
        restartCache();
    }
    ASSERT_NE(0u, model_loadSkin(md3(bear), 0, 0, 0));
    EXPECT_EQ(1, md3(bear)->hasAlpha);
    ASSERT_NE(0u, model_loadSkin(md3(bear), 0, 0, 1));
    EXPECT_EQ(2, texcache_entryCount());
    // Copied out now, because the model that holds it goes away with model_resetAll.
    const float scaled = md3(bear)->surfaces[0].uv[1].s;

    // The next start: textures gone, the cache read again, a fresh model list.
    model_resetAll();
    modelsInitialised = 0;
    model_startup();
    {
        ConsoleCapture quiet;
        restartCache();
    }
    ASSERT_EQ(0, model_loadFile("bear.md3"));
    model_addSkin(0, "wide.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(0, "bearbody.tga", 0, 0, 1, 1, 1, 1, 0);
    // Zeroed after the restart, so the counters cover the skin loads below and nothing from the
    // first start.
    glfake::state().texImageCalls = 0;
    glfake::state().compressedUploads = 0;
    // The opaque skin goes first on purpose: hasAlpha belongs to the model, so once the
    // see-through skin has set it, it could no longer be shown that the opaque one leaves it at 0.
    ASSERT_NE(0u, model_loadSkin(md3(0), 0, 0, 1));
    EXPECT_EQ(0, md3(0)->hasAlpha) << "from the entry's flags";
    ASSERT_NE(0u, model_loadSkin(md3(0), 0, 0, 0));
    EXPECT_EQ(1, md3(0)->hasAlpha);
    EXPECT_EQ(0, glfake::state().texImageCalls) << "nothing decoded or uploaded from the images";
    EXPECT_GT(glfake::state().compressedUploads, 0);
    EXPECT_FLOAT_EQ(scaled, md3(0)->surfaces[0].uv[1].s) << "the cached sizes scale the coordinates alike";
    EXPECT_EQ(2, texcache_entryCount());
}

TEST_F(ModelDraw, ThePreloadKeepsTheLastDecodedSkin)
{
    // With the texture cache on, the gun's skin could come from there, and the test would say
    // nothing about the preload memory.
    r_texcache = 0;
    model_addSkin(bear, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(gun, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_addSkin(gun, "bearhalo.tga", 0, 1, 0, 1, 1, 1, 0);
    // Names the same file as skin 0. The preload does not load it, so it can show at the end that
    // the remembered picture is gone.
    model_addSkin(gun, "bearbody.tga", 0, 2, 0, 1, 1, 1, 0);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    model_bindFrameToTile(gun, "fire1", 200, 0, 0.0f, 0);
    glpoly_preloading = 1;
    model_preloadSkins(100, 0);
    // The file now holds no picture: the gun's skin of that name comes from the memory all the same.
    writeText("bearbody.tga", "no longer a picture");
    ConsoleCapture console;
    model_preloadSkins(200, 0);
    glpoly_preloading = 0;
    EXPECT_NE(0u, md3(gun)->skins->textures[0]);
    EXPECT_EQ("", console.take());
    // A decode outside a preload forgets the memory.
    EXPECT_NE(0u, model_loadSkin(md3(gun), 1, 0, 0));
    EXPECT_EQ(0u, model_loadSkin(md3(gun), 2, 0, 0));
    EXPECT_EQ("Failed loading skin file \"bearbody.tga\".\n", console.take());
}

// ---- the draw ----

TEST_F(ModelDraw, ADrawOnBuffersWithAnAlphaSkin)
{
    bearWithSkins();
    // The alpha test's threshold comes from this value: 64 / 255 = 0.25098, the number expected in
    // the AlphaFunc call below.
    tileAlphaHack[100] = 64;
    // The hook the sprite drawer calls draws it.
    ASSERT_NE(nullptr, model_draw);
    // The first draw loads the skins and learns from them that the model has alpha. The calls are
    // cleared after it, so the checks see a second draw that knows this from the start.
    ASSERT_EQ(1, model_draw(&sprite));
    EXPECT_EQ(1, md3(bear)->hasAlpha) << "the halo has clear texels";
    glmodelrec::clearCalls();
    ASSERT_EQ(1, model_draw(&sprite));
    for (const std::string &c : glmodelrec::state().calls)
        EXPECT_EQ(std::string::npos, c.find("OVERRUN")) << c;
    EXPECT_TRUE(called("Enable 0xbc0")) << "alpha test";
    EXPECT_TRUE(called("AlphaFunc 0x204 0.25098"));
    EXPECT_TRUE(called("Enable 0xbe2")) << "blending";
    EXPECT_TRUE(called("Disable 0xbc0")) << "the alpha test goes off at the end";
    EXPECT_TRUE(called("FrontFace 0x900")) << "clockwise";
    // 0xb44 is GL_CULL_FACE: culling is switched on for the draw and off again after it.
    EXPECT_TRUE(called("Enable 0xb44"));
    EXPECT_TRUE(called("Disable 0xb44"));
    // Two surfaces, positions and indices through two different pairs of the ring.
    const std::vector<std::string> pointers = calls("VertexPointer");
    ASSERT_EQ(2u, pointers.size());
    EXPECT_NE(pointers[0], pointers[1]);
    EXPECT_EQ(std::string::npos, pointers[0].find("memory"));
    // Three indices for each of the body's 12 and the halo's 4 triangles, 48 in all.
    EXPECT_EQ(3 * (12 + 4), glmodelrec::state().drawnIndices);
    // The halo's triangles far to near: the keys (nearest vertex) fall.
    const glmodelrec::State &s = glmodelrec::state();
    ASSERT_EQ(16u, s.modelView.size());
    ASSERT_EQ(12u, s.lastIndices.size());
    // Takes the triangle's three corners through the model-view matrix and returns the squared
    // distance from the eye to the nearest one. The root is left out, as it would not change the
    // order. The recorder keeps the last surface drawn, here the halo with its 4 triangles.
    auto key = [&](int32_t t)
    {
        float best = INFINITY;
        for (int32_t k = 0; k < 3; k++)
        {
            const float *o = &s.lastPositions[(size_t)s.lastIndices[(size_t)(t * 3 + k)] * 3];
            float d = 0;
            for (int32_t r = 0; r < 3; r++)
            {
                // GL stores matrices by column, so row r is made of elements r, 4 + r, 8 + r and
                // 12 + r.
                const float e =
                    s.modelView[r] * o[0] + s.modelView[4 + r] * o[1] + s.modelView[8 + r] * o[2] + s.modelView[12 + r];
                d += e * e;
            }
            best = std::min(best, d);
        }
        return best;
    };
    for (int32_t t = 1; t < 4; t++)
        EXPECT_GE(key(t - 1), key(t)) << t;
}

// The gun needs no added skin, as its md2 file names one. With no alpha there is no sorting by
// distance: the stored list is simply walked from its end.
TEST_F(ModelDraw, OpaqueModelsKeepTheirTrianglesLastFirst)
{
    model_bindFrameToTile(gun, "fire1", 100, 0, 0.0f, 0);
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_FALSE(called("Enable 0xbc0"));
    EXPECT_TRUE(called("Disable 0xbe2")) << "no blending";
    const Md3Surface &s = md3(gun)->surfaces[0];
    const std::vector<uint16_t> &indices = glmodelrec::state().lastIndices;
    ASSERT_EQ((size_t)s.header.triangleCount * 3, indices.size());
    // Drawn triangle t is stored triangle count - 1 - t, while its three corners keep their stored
    // order. Reversing the corners as well would turn the face round and have it culled.
    for (int32_t t = 0; t < s.header.triangleCount; t++)
        for (int32_t k = 0; k < 3; k++)
            EXPECT_EQ(s.triangles[s.header.triangleCount - 1 - t].v[k], indices[(size_t)(t * 3 + k)]);
}

TEST_F(ModelDraw, TheBufferRingIsRemadeForALargerModel)
{
    r_vbocount = 2;
    bearWithSkins();
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_EQ(2u, calls("BufferData elements").size()) << "two pairs";
    // The ring is sized for all loaded models, not just the one drawn: the vertex size comes from
    // the gun and the index size from the bear, each taking the larger of the two.
    EXPECT_TRUE(called("BufferData array 360")) << "the gun's 30 vertices x 12 bytes";
    EXPECT_TRUE(called("BufferData elements 72")) << "the body's 12 triangles x 6 bytes";
    // A model of 300 vertices and 300 triangles arrives later.
    datawriter::Md3Model big;
    big.name = "big";
    big.frameNames = {"only"};
    datawriter::Md3Surface s;
    s.name = "s";
    s.xyz.resize(1);
    for (int32_t v = 0; v < 300; v++)
    {
        s.uv.push_back({0.5f, 0.5f});
        s.xyz[0].push_back({(int16_t)(v * 4), (int16_t)(v % 7), (int16_t)(v % 13)});
        // The indices wrap at the end, so triangle 299 is 299, 0, 1 and stays within the 300
        // vertices.
        s.triangles.push_back({v, (v + 1) % 300, (v + 2) % 300});
    }
    big.surfaces = {s};
    writeBytes("big.md3", datawriter::md3FileBytes(big));
    const int32_t id = load("big.md3");
    ASSERT_EQ(2, id);
    model_addSkin(id, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_bindFrameToTile(id, "only", 200, 0, 0.0f, 0);
    glmodelrec::clearCalls();
    sprite.picnum = 200;
    // This draw has to notice that the ring is too small and remake it before filling it: 300
    // vertices x 12 bytes are 3600, 300 triangles x 6 bytes are 1800.
    ASSERT_EQ(1, model_drawSprite(&sprite));
    for (const std::string &c : glmodelrec::state().calls)
        EXPECT_EQ(std::string::npos, c.find("OVERRUN")) << c;
    EXPECT_TRUE(called("BufferData array 3600"));
    EXPECT_TRUE(called("BufferData elements 1800"));
    EXPECT_EQ(900, glmodelrec::state().drawnIndices);
    // The ring goes round: three surfaces drawn on two pairs.
    glmodelrec::clearCalls();
    sprite.picnum = 100;
    ASSERT_EQ(1, model_drawSprite(&sprite));
    const std::vector<std::string> pointers = calls("VertexPointer");
    ASSERT_EQ(2u, pointers.size());
    EXPECT_NE(pointers[0], pointers[1]);
}

// Steps down through the two fallbacks on one model: first arrays read from plain memory, then
// single vertices between Begin and End. The second step keeps vbo at 0 from the first, and both
// must give the bear's 48 corners.
TEST_F(ModelDraw, WithoutBuffersOrArrays)
{
    bearWithSkins();
    glinfo.vbo = 0;
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_EQ("VertexPointer memory", calls("VertexPointer").at(0));
    EXPECT_TRUE(calls("GenBuffers").empty());
    r_vertexarrays = 0;
    glmodelrec::clearCalls();
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_TRUE(calls("DrawElements").empty());
    EXPECT_EQ(2u, calls("Begin").size());
    EXPECT_EQ(3 * (12 + 4), glmodelrec::state().immediateVertices);
}

TEST_F(ModelDraw, OutOfRangeFramesAndInterpolationAreClamped)
{
    // A one-frame model is not animated: what its record holds is drawn clamped.
    datawriter::Md3Model one;
    one.name = "one";
    one.frameNames = {"only"};
    datawriter::Md3Surface s;
    s.name = "s";
    s.uv = {{0, 0}, {1, 0}, {0, 1}};
    // MD3 files store positions in units of 1/64, hence the division by 64 in the factor c further
    // down.
    s.xyz = {{{64, 128, 192}, {-64, 0, 64}, {0, -128, 0}}};
    s.triangles = {{0, 1, 2}};
    one.surfaces = {s};
    writeBytes("one.md3", datawriter::md3FileBytes(one));
    const int32_t id = load("one.md3");
    ASSERT_EQ(2, id);
    model_addSkin(id, "bearbody.tga", 0, 0, 0, 1, 1, 1, 0);
    model_bindFrameToTile(id, "only", 100, 0, 0.0f, 0);
    // Immediate drawing records the final positions in the order they are sent, nine floats for
    // the one triangle.
    r_vertexarrays = 0;
    ASSERT_EQ(1, model_drawSprite(&sprite));
    const std::vector<float> reference = glmodelrec::state().immediate;
    ASSERT_EQ(9u, reference.size());
    // One value above the range 0 to 1, one below it, and NaN, which compares false with both
    // bounds and so slips through a clamp made of two plain comparisons. Frame 7 and frame -2 lie
    // on either side of the only frame, 0.
    for (const float f : {5.0f, -3.0f, NAN})
    {
        md3(id)->interpolation = f;
        md3(id)->currentFrame = 7;
        md3(id)->nextFrame = -2;
        glmodelrec::clearCalls();
        ASSERT_EQ(1, model_drawSprite(&sprite));
        const std::vector<float> &drawn = glmodelrec::state().immediate;
        ASSERT_EQ(9u, drawn.size());
        for (size_t i = 0; i < 9; i++)
            EXPECT_NEAR(reference[i], drawn[i], 1e-6f) << f << " " << i;
    }
    // The positions follow the vertex formula: out0 = -k M c p.y, out1 = h O c p.z, out2 = -k M c p.x.
    const float k = 33554432.0f / (320.0f * 65536.0f), h = 32.0f / 320.0f, c = 0.01f / 64.0f, M = 1.0f;
    // The last triangle first; its vertices in stored order.
    EXPECT_NEAR(-k * M * c * 128, reference[0], 1e-6f);
    // With k = 1.6, h = 0.1 and c = 0.00015625 the three results are -0.032, 0.003 and -0.016.
    EXPECT_NEAR(h * M * c * 192, reference[1], 1e-6f);
    EXPECT_NEAR(-k * M * c * 64, reference[2], 1e-6f);
}

TEST_F(ModelDraw, ColourFromShadeTintAndAlpha)
{
    bearWithSkins();
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 3);
    numshades = 32;
    glDrawState.shade = 8;
    hightile_setTint(3, 255, 128, 0, 0, 0, 0, 0);
    // Draws the bear with the given palette and returns the colour sent to GL. It returns a copy,
    // since the next draw overwrites the recorder's values.
    auto colour = [&](int32_t palette)
    {
        spriteArray[5].palnum = (uint8_t)palette;
        glmodelrec::clearCalls();
        EXPECT_EQ(1, model_drawSprite(&sprite));
        const float *c = glmodelrec::state().colour;
        return std::vector<float>{c[0], c[1], c[2], c[3]};
    };
    // Shade 8 + the model's offset 0 of 32: 0.75.
    std::vector<float> c = colour(0);
    EXPECT_FLOAT_EQ(0.75f, c[0]);
    EXPECT_FLOAT_EQ(0.75f, c[2]);
    EXPECT_FLOAT_EQ(1.0f, c[3]);
    c = colour(3);
    EXPECT_FLOAT_EQ(0.75f, c[0]);
    // The tint's green, 128 of 255, multiplies the light: 0.75 x 0.502 is about 0.376.
    EXPECT_FLOAT_EQ(0.75f * 128 / 255, c[1]);
    EXPECT_FLOAT_EQ(0.0f, c[2]);
    // The model's shade offset; never below full light.
    model_setParameters(bear, 1, 8, 0, 0, 0);
    // Shade 8 plus offset 8 is 16 of 32, which leaves half the light.
    EXPECT_FLOAT_EQ(0.5f, colour(0)[0]);
    model_setParameters(bear, 1, -100, 0, 0, 0);
    // Shade 8 plus offset -100 is -92, which the formula would turn into 3.875; the light is held
    // at 1.
    EXPECT_FLOAT_EQ(1.0f, colour(0)[0]);
    // Untinted models: the light alone, and the skins without effects in slot 0.
    hightile_setTint(3, 255, 128, 0, 0, 0, 0, HICTINT_GRAYSCALE);
    model_setParameters(bear, 1, 0, 0, 0, 1);
    c = colour(3);
    // The palette 3 tint would bring green down to about 0.376, so 0.75 shows that it was left
    // out.
    EXPECT_FLOAT_EQ(0.75f, c[1]);
    EXPECT_NE(0u, md3(bear)->skins->textures[0]);
    EXPECT_EQ(0u, md3(bear)->skins->textures[1]);
    model_setParameters(bear, 1, 0, 0, 0, 0);
    colour(3);
    EXPECT_NE(0u, md3(bear)->skins->textures[1]) << "grey: slot 1 of its own";
    // Colorize tints the skin, not the colour; palette 255's tint colours everything.
    hightile_setTint(3, 255, 128, 0, 0, 0, 0, HICTINT_COLORIZE);
    EXPECT_FLOAT_EQ(0.75f, colour(3)[1]);
    hightile_setTint(255, 255, 255, 0, 0, 0, 0, 0);
    c = colour(0);
    EXPECT_FLOAT_EQ(0.75f, c[0]);
    EXPECT_FLOAT_EQ(0.0f, c[2]);
    // Back to white, so that the alpha checks below run without a tint on everything.
    hightile_setTint(255, 255, 255, 255, 0, 0, 0, 0);
    // Translucent: the blend's alpha; the extension's alpha takes its share.
    sprite.cstat = 2;
    spriteExtArray[5].alpha = 0.5f;
    c = colour(0);
    EXPECT_FLOAT_EQ(glpoly_blendTable[0][0].alpha * 0.5f, c[3]);
    // Bit 0x200 picks the second entry of the blend table's first row, where translucency alone
    // picks the first.
    sprite.cstat = 2 | 0x200;
    EXPECT_FLOAT_EQ(glpoly_blendTable[0][1].alpha * 0.5f, colour(0)[3]);
}

// A flip on either axis and a mirrored view each turn the triangles' winding round, so the face
// order depends on whether their number is odd or even. Bits 4 and 8 are the flips: cstat 12 in a
// mirror makes three turns and ends counter-clockwise, 0x901.
TEST_F(ModelDraw, FaceOrderFollowsFlipsAndMirror)
{
    bearWithSkins();
    struct Case
    {
        uint16_t cstat;
        bool mirrored;
        bool clockwise;
    } cases[] = {{0, false, true}, {4, false, false}, {8, false, false}, {12, false, true},
                 {0, true, false}, {4, true, true},   {8, true, true},   {12, true, false}};
    for (const Case &c : cases)
    {
        sprite.cstat = c.cstat;
        // The sign of this scale alone tells the draw that the view is mirrored; the size is the
        // same in both cases.
        glView.mirrorXScale = c.mirrored ? -1.0f / (160 * 1024) : 1.0f / (160 * 1024);
        glmodelrec::clearCalls();
        ASSERT_EQ(1, model_drawSprite(&sprite));
        EXPECT_EQ(c.clockwise ? "FrontFace 0x900" : "FrontFace 0x901", calls("FrontFace").at(0))
            << c.cstat << " " << c.mirrored;
    }
}

TEST_F(ModelDraw, DetailAndGlowMapsButNotOnTheShadowCopy)
{
    bearWithSkins();
    model_addSkin(bear, "beardetl.tga", 255, 0, 0, 0.5f, 1, 1, 0);
    model_addSkin(bear, "bearglow.tga", 254, 0, 0, 1, 1, 1, 0);
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_TRUE(called("ClientActiveTexture 3"));
    EXPECT_TRUE(called("ClientActiveTexture 4"));
    EXPECT_FALSE(called("DepthFunc 0x203"));
    // The shadow copy: the depth test lets equal depths pass, no maps.
    sprite.extra = 1;
    // The first draw's calls must go, or the absence of units 3 and 4 could not be checked.
    glmodelrec::clearCalls();
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_TRUE(called("DepthFunc 0x203"));
    EXPECT_FALSE(called("ClientActiveTexture 3"));
    EXPECT_FALSE(called("ClientActiveTexture 4"));
    // Maps off by their switches.
    sprite.extra = 0;
    // The sprite is an ordinary one again at this point; on a shadow copy the maps would be
    // missing anyway and the switches would prove nothing.
    r_detailmapping = 0;
    r_glowmapping = 0;
    glmodelrec::clearCalls();
    ASSERT_EQ(1, model_drawSprite(&sprite));
    EXPECT_FALSE(called("ClientActiveTexture 3"));
    EXPECT_FALSE(called("ClientActiveTexture 4"));
}

TEST_F(ModelDraw, WhatIsNotDrawn)
{
    bearWithSkins();
    sprite.picnum = 101;
    EXPECT_EQ(0, model_drawSprite(&sprite)) << "no model on the tile";
    // A voxel model goes to the voxel drawer.
    glRenderer.voxmodel_free = [](void *m) { free(m); };
    // A zeroed record with only its kind filled in is enough here, since the model drawing passes
    // a voxel model on without drawing it itself.
    ModelBase *voxel = (ModelBase *)memoryCalloc(1, sizeof(ModelBase));
    voxel->kind = MODEL_KIND_VOXEL;
    const int32_t id = model_register(voxel);
    model_bindFrameToTile(id, "", 101, 0, 0.0f, 0);
    // An earlier test in the same process may have left the voxel drawer installed: this record is no voxel model.
    voxmodel_draw = nullptr;
    EXPECT_EQ(0, model_drawSprite(&sprite)) << "no voxel drawer yet";
    // Static because the hook is a plain function pointer: the lambda cannot capture, so it can
    // only reach a variable that is not local to the call.
    static ModelBase *handed;
    voxmodel_draw = [](void *m, Sprite *) -> int32_t
    {
        handed = (ModelBase *)m;
        // A value other than the usual 0 and 1, so the check shows that the voxel drawer's own
        // result is returned.
        return 7;
    };
    EXPECT_EQ(7, model_drawSprite(&sprite));
    EXPECT_EQ(voxel, handed);
    // The hook is global and would otherwise stay installed for the tests that follow.
    voxmodel_draw = nullptr;
    // A skin that cannot be loaded skips its surface, not the draw.
    sprite.picnum = 100;
    // The file must go before the bear's first draw in this test; a halo already loaded would
    // still be drawn from its texture.
    ASSERT_EQ(0, remove(path("bearhalo.tga").c_str()));
    ConsoleCapture quiet;
    glmodelrec::clearCalls();
    EXPECT_EQ(1, model_drawSprite(&sprite));
    EXPECT_EQ(1u, calls("DrawElements").size());
    // Models off or not started.
    modelsInitialised = 0;
    // The bear is still bound to tile 100 and was drawn a moment ago, so only the cleared
    // modelsInitialised can account for the 0.
    EXPECT_EQ(0, model_drawSprite(&sprite));
}

} // namespace
