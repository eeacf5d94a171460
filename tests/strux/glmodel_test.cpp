// thornvel-gl's model list: md2 and md3 files written by our own writer read back (frames, bounds, surfaces, names,
// the md2 conversion), damaged files refused, the tile bindings with palette variants and HUD placements, the
// .def words, and the animation step over clock times, speeds, play-once and smoothing.
#include "glmodelfixture.h"

#include "capture.h"
#include "defs.h"
#include "rotatesprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{

using datawriter::Bytes;

// Builds model files in memory, passes them through the loader and compares the global tables with
// the data they were made from. Bytes go through model_readMemory, or through a written file and
// model_loadFile, and registering a model gives it the id used by bindings, skins and animations.
// The fixtures stack up: Bindings registers the bear as model 0, and Animation adds a sprite on
// tile 100 and a clock set by hand. Model list, tile bindings and extra entries are global, so the
// order of calls within a test decides ids and entry numbers.
Md3Model *loadBytes(const Bytes &b, const char *name = "model")
{
    return model_readMemory(b.data(), (int64_t)b.size(), name);
}

// Passes a refused file on as -1, the same value the binding functions return for an unknown
// model, so callers have to check the id before using it.
int32_t registerBytes(const Bytes &b, const char *name = "model")
{
    Md3Model *m = loadBytes(b, name);
    return m ? model_register(&m->base) : -1;
}

TEST_F(ModelTest, Md3ReadsBackWhatTheWriterWrote)
{
    // The structure stays around as the expected result: everything below is compared with it and
    // not with literals where possible.
    const datawriter::Md3Model in = datawriter::sampleBearModel();
    writeBytes("bear.md3", datawriter::md3FileBytes(in));
    ASSERT_EQ(0, model_loadFile("bear.md3"));
    const Md3Model *m = md3(0);
    EXPECT_EQ(MODEL_KIND_MD3, m->base.kind);
    EXPECT_FLOAT_EQ(0.01f, m->base.baseScale);
    EXPECT_STREQ("bear.md3", m->header.name) << "the name becomes the path";
    EXPECT_EQ(15, m->header.version);
    ASSERT_EQ(4, m->frameCount);
    ASSERT_EQ(1, m->header.tagCount);
    EXPECT_STREQ("tag_head", m->tags[0].name);
    ASSERT_EQ(2, m->header.surfaceCount);
    for (int32_t f = 0; f < 4; f++)
    {
        // A frame name may fill all 16 bytes without a NUL, so the length is bounded before the
        // string is made.
        EXPECT_EQ(in.frameNames[(size_t)f], std::string(m->frames[f].name, strnlen(m->frames[f].name, 16)));
        // The file's bounds are zero: the loader computes them from every surface's vertices.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        // One box spans all surfaces of the frame. The starting values lie far outside any 16-bit
        // coordinate, so the first vertex replaces both ends.
        for (const datawriter::Md3Surface &s : in.surfaces)
            for (const auto &p : s.xyz[(size_t)f])
                for (int c = 0; c < 3; c++)
                    lo[c] = std::min(lo[c], (float)p[c]), hi[c] = std::max(hi[c], (float)p[c]);
        float radius = 0;
        // A second pass is needed because the radius is measured from the centre of the finished
        // box: it is the distance to the farthest vertex of any surface.
        for (const datawriter::Md3Surface &s : in.surfaces)
            for (const auto &p : s.xyz[(size_t)f])
            {
                float d = 0;
                for (int c = 0; c < 3; c++)
                    d += ((float)p[c] - (lo[c] + hi[c]) / 2) * ((float)p[c] - (lo[c] + hi[c]) / 2);
                radius = std::max(radius, std::sqrt(d));
            }
        for (int c = 0; c < 3; c++)
        {
            EXPECT_FLOAT_EQ(lo[c], m->frames[f].min[c]) << "frame " << f;
            EXPECT_FLOAT_EQ(hi[c], m->frames[f].max[c]) << "frame " << f;
            EXPECT_FLOAT_EQ((lo[c] + hi[c]) / 2, m->frames[f].origin[c]) << "frame " << f;
        }
        EXPECT_FLOAT_EQ(radius, m->frames[f].radius) << "frame " << f;
    }
    for (int32_t i = 0; i < 2; i++)
    {
        const datawriter::Md3Surface &s = in.surfaces[(size_t)i];
        const Md3Surface &got = m->surfaces[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, got.header.name);
        ASSERT_EQ((int32_t)s.uv.size(), got.header.vertexCount);
        ASSERT_EQ((int32_t)s.triangles.size(), got.header.triangleCount);
        ASSERT_EQ(1, got.header.shaderCount);
        EXPECT_EQ(s.shaders[0], got.shaders[0].name);
        for (size_t t = 0; t < s.triangles.size(); t++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(s.triangles[t][(size_t)k], got.triangles[t].v[k]);
        for (size_t v = 0; v < s.uv.size(); v++)
        {
            EXPECT_EQ(s.uv[v][0], got.uv[v].s);
            EXPECT_EQ(s.uv[v][1], got.uv[v].t);
            for (int32_t f = 0; f < 4; f++)
            {
                // Vertices are stored frame after frame, so the index is frame x vertex count +
                // vertex: with 24 vertices, vertex 5 of frame 2 is number 53.
                const Md3Vertex &p = got.vertices[(size_t)f * s.uv.size() + v];
                EXPECT_EQ(s.xyz[(size_t)f][v][0], p.x);
                EXPECT_EQ(s.xyz[(size_t)f][v][1], p.y);
                EXPECT_EQ(s.xyz[(size_t)f][v][2], p.z);
            }
        }
    }
    EXPECT_EQ(24, modelMaxVertices);
    EXPECT_EQ(12, modelMaxTriangles);
}

TEST_F(ModelTest, ALongPathIsCutToSixtyThreeCharacters)
{
    const std::string name(100, 'n');
    // The MD3 name field has 64 bytes, so 63 characters and the closing NUL are all that fits.
    Md3Model *m = loadBytes(datawriter::md3FileBytes(datawriter::sampleBearModel()), name.c_str());
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(name.substr(0, 63), m->header.name);
    // Registering puts the model into the global list, which model_resetAll empties; otherwise
    // nothing would hold the pointer after the test.
    model_register(&m->base);
}

TEST_F(ModelTest, Md2BecomesOneSurfaceOfThreeVerticesPerTriangle)
{
    const datawriter::Md2Model in = datawriter::sampleGunModel();
    // The model needs a folder of its own here, because the skin's path is expected to start with
    // it. The folder must exist before the file is written.
    ASSERT_EQ(0, mkdir(path("guns").c_str(), 0755));
    writeBytes("guns/gun.md2", datawriter::md2FileBytes(in));
    ASSERT_EQ(0, model_loadFile("guns/gun.md2"));
    const Md3Model *m = md3(0);
    EXPECT_EQ(MODEL_KIND_MD3, m->base.kind);
    // The ident is four characters without a NUL, so it is compared as bytes and not as a string.
    EXPECT_EQ(0, memcmp(m->header.ident, "IDP3", 4));
    EXPECT_EQ(15, m->header.version);
    ASSERT_EQ(2, m->frameCount);
    ASSERT_EQ(1, m->header.surfaceCount);
    const Md3Surface &s = m->surfaces[0];
    EXPECT_STREQ("Dummy surface from MD2", s.header.name);
    ASSERT_EQ(10, s.header.triangleCount);
    ASSERT_EQ(30, s.header.vertexCount) << "ten triangles, three vertices of their own each";
    for (int32_t t = 0; t < 10; t++)
        for (int32_t k = 0; k < 3; k++)
        {
            // Nothing is shared between triangles, so the indices simply count up: triangle 2 uses
            // 6, 7 and 8.
            EXPECT_EQ(t * 3 + k, s.triangles[t].v[k]);
            // An md2 triangle holds six indices, three positions and then three texture
            // coordinates, so corner 1 takes its position from [1] and its coordinate from [4]. As
            // the two are indexed separately, each corner gets a vertex of its own. Texel
            // coordinates become fractions: 32 of 64 is 0.5.
            const auto &uv = in.uv[in.triangles[(size_t)t][(size_t)(3 + k)]];
            EXPECT_FLOAT_EQ((float)uv[0] / 64, s.uv[t * 3 + k].s);
            EXPECT_FLOAT_EQ((float)uv[1] / 64, s.uv[t * 3 + k].t);
            for (int32_t f = 0; f < 2; f++)
            {
                const datawriter::Md2Frame &fr = in.frames[(size_t)f];
                const auto &p = fr.vertices[in.triangles[(size_t)t][(size_t)k]];
                const Md3Vertex &v = s.vertices[f * 30 + t * 3 + k];
                // Byte positions are scaled and moved by the frame, then stored in the 1/64 units
                // of md3, cut towards zero. A byte of 10 with scale 0.5 and translation 1 gives 6,
                // stored as 384.
                EXPECT_EQ((int16_t)(((float)p[0] * fr.scale[0] + fr.translate[0]) * 64), v.x);
                EXPECT_EQ((int16_t)(((float)p[1] * fr.scale[1] + fr.translate[1]) * 64), v.y);
                EXPECT_EQ((int16_t)(((float)p[2] * fr.scale[2] + fr.translate[2]) * 64), v.z);
            }
        }
    for (int32_t f = 0; f < 2; f++)
    {
        EXPECT_EQ(in.frames[(size_t)f].name, m->frames[f].name);
        // Each frame keeps six floats, the scale and then the translation: for frame 1 the scale's
        // z is at index 8 and the translation's x at 9.
        EXPECT_FLOAT_EQ(in.frames[(size_t)f].translate[0], m->md2Transforms[f * 6 + 3]);
        EXPECT_FLOAT_EQ(in.frames[(size_t)f].scale[2], m->md2Transforms[f * 6 + 2]);
    }
    ASSERT_NE(nullptr, m->skins);
    EXPECT_STREQ("guns/gunskin.tga", m->skins->fileName) << "the model's folder and the first skin name";
    EXPECT_EQ(0, m->skins->palette);
    EXPECT_EQ(nullptr, m->skins->next);
    EXPECT_EQ(30, modelMaxVertices);
    EXPECT_EQ(10, modelMaxTriangles);

    // The folder ends at the last slash of either kind.
    Md3Model *b = loadBytes(datawriter::md2FileBytes(in), "a\\b/c\\gun.md2");
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("a\\b/c\\gunskin.tga", b->skins->fileName);
    model_register(&b->base);
}

TEST_F(ModelTest, DamagedModelsAreRefused)
{
    std::vector<datawriter::NamedFile> broken = datawriter::brokenModelFiles();
    // More triangles than 16-bit indices reach once each has three vertices of its own.
    datawriter::Md2Model many = datawriter::sampleGunModel();
    // 21846 triangles need 65538 vertices, two more than 16-bit indices can tell apart; 21845 need
    // 65535, with 65534 as the highest index.
    while (many.triangles.size() < 21846)
        many.triangles.push_back(many.triangles[0]);
    broken.push_back({"md2-21846triangles.md2", datawriter::md2FileBytes(many)});
    datawriter::Md2Model fits = many;
    fits.triangles.resize(21845);
    broken.push_back({"not-a-model.md3", datawriter::bytesOf("IDP4 is no model at all")});
    // The largest model that fits is tried as well, so that the limit is checked from both sides
    // and a loader refusing too early fails here.
    Md3Model *largest = loadBytes(datawriter::md2FileBytes(fits));
    ASSERT_NE(nullptr, largest) << "21845 triangles still fit";
    model_register(&largest->base);
    for (const datawriter::NamedFile &f : broken)
    {
        SCOPED_TRACE(f.name);
        writeBytes(f.name, f.data);
        // Taken anew for each file, since a refused load must neither add a slot nor remove the
        // model registered above.
        const int32_t count = modelCount;
        EXPECT_EQ(-1, model_loadFile(f.name.c_str()));
        EXPECT_EQ(count, modelCount);
    }
    // A file that cannot be found and a null name give the same -1 as a damaged file.
    EXPECT_EQ(-1, model_loadFile("absent.md3"));
    EXPECT_EQ(-1, model_loadFile(nullptr));
}

TEST_F(ModelTest, NamesWithoutTheirEndAreComparedWithinTheirField)
{
    datawriter::Md3Model in = datawriter::sampleBearModel();
    in.frameNames[1] = "abcdefghijklmnop"; // all 16 bytes, no NUL
    const int32_t id = registerBytes(datawriter::md3FileBytes(in));
    ASSERT_GE(id, 0);
    EXPECT_EQ(1, model_frameIndex(md3(id), "abcdefghijklmnop"));
    // The bear has frames 0 to 3, so 4, the frame count, means not found. The two near misses, one
    // character longer and one shorter, catch a comparison that looks only at the field's 16 bytes
    // or only at the shorter text.
    EXPECT_EQ(4, model_frameIndex(md3(id), "abcdefghijklmnopq"));
    EXPECT_EQ(4, model_frameIndex(md3(id), "abcdefghijklmno"));
    EXPECT_EQ(4, model_frameIndex(md3(id), "IDLE1")) << "case-sensitive";
}

// Starts each test with the bear as model 0. Several tests write that 0 as a literal, so the
// set-up stops if registration gives any other id, which would happen if the list were not empty.
class Bindings : public ModelTest
{
  protected:
    int32_t bear = -1;
    void SetUp() override
    {
        // The base set-up has to run first, since the registration below needs the tables it
        // prepares.
        ModelTest::SetUp();
        bear = registerBytes(datawriter::md3FileBytes(datawriter::sampleBearModel()));
        ASSERT_EQ(0, bear);
    }
};

TEST_F(Bindings, PaletteVariantsTakeExtraEntries)
{
    // Palette 0, then 5: the tile's entry and the first extra entry; 5 again reuses it.
    EXPECT_EQ(0, model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0));
    EXPECT_EQ(1, model_bindFrameToTile(bear, "idle2", 100, 0, 0.0f, 5));
    // Extra entries are numbered from 30720, directly after the last tile 30719, and
    // modelExtraEntries is the next free one.
    EXPECT_EQ(30721, modelExtraEntries);
    // The result is the index of the named frame. Binding palette 5 again overwrites the frame in
    // entry 30720 and takes no new one.
    EXPECT_EQ(2, model_bindFrameToTile(bear, "idle3", 100, 0, 0.0f, 5));
    EXPECT_EQ(30721, modelExtraEntries);
    EXPECT_EQ(100, model_paletteEntry(100, 0));
    EXPECT_EQ(30720, model_paletteEntry(100, 5));
    EXPECT_EQ(2, modelTileBindings[30720].frame);
    EXPECT_EQ(100, model_paletteEntry(100, 9)) << "no variant: the tile itself";
    // The tile's own entry leads to its variants through next, the chain a palette lookup has to
    // follow.
    EXPECT_EQ(30720, modelTileBindings[100].next);

    // A first binding of palette 5 makes the tile's own entry the palette-5 one.
    EXPECT_EQ(0, model_bindFrameToTile(bear, "idle1", 200, 0, 0.0f, 5));
    EXPECT_EQ(200, model_paletteEntry(200, 5));
    // Palette 0 has no entry here, so the lookup falls back to the tile, whose own entry now
    // belongs to palette 5.
    EXPECT_EQ(200, model_paletteEntry(200, 0));
    EXPECT_EQ(5, modelTileBindings[200].palette);
    EXPECT_EQ(30721, modelExtraEntries);

    // Clearing the tile leaves the extra entry allocated and unreachable.
    EXPECT_EQ(0, model_clearTileBinding(100));
    EXPECT_EQ(-1, modelTileBindings[100].modelId);
    EXPECT_EQ(100, model_paletteEntry(100, 5));
    EXPECT_EQ(bear, modelTileBindings[30720].modelId);
    EXPECT_EQ(30721, modelExtraEntries);
    // Only tile numbers can be cleared, so the number of an extra entry is refused even though
    // that entry still holds a model.
    EXPECT_EQ(-1, model_clearTileBinding(30720));
}

TEST_F(Bindings, ResultsAndStoredValues)
{
    // Results of 0 and up are the frame index; -1 is an unknown model, -2 a tile outside 0 to
    // 30719, and -3 a null or unknown frame name. The rows try both ends of the tile range and one
    // step beyond each.
    struct Case
    {
        int32_t model;
        const char *frame;
        int32_t tile;
        int32_t result;
    } cases[] = {
        {0, "idle4", 0, 3},      {0, "idle1", 30719, 0}, {1, "idle1", 5, -1}, {-1, "idle1", 5, -1},
        {0, "idle1", 30720, -2}, {0, "idle1", -1, -2},   {0, nullptr, 5, -3}, {0, "idle5", 6, -3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, model_bindFrameToTile(c.model, c.frame, c.tile, 7, 0.5f, 0))
            << (c.frame ? c.frame : "(null)") << " on " << c.tile;
    // Only the first row reaches tile 0, so its values are still there after the whole table has
    // run.
    const ModelTileBinding &b = modelTileBindings[0];
    EXPECT_EQ(3, b.frame);
    EXPECT_EQ(7, b.skinNumber);
    // The product is exactly 32767.5, and lrintf in its default mode rounds a tie to the even
    // neighbour.
    EXPECT_EQ(32768, b.smoothDuration) << "lrintf(0.5 x 65535)";
    EXPECT_EQ(-1, modelTileBindings[6].modelId) << "no such frame binds nothing";
    EXPECT_EQ(0, modelTileBindings[6].palette) << "but the entry took its palette";
    model_bindFrameToTile(0, "idle1", 1, 0, 1.0f, 0);
    EXPECT_EQ(65535, modelTileBindings[1].smoothDuration);
    model_bindFrameToTile(0, "idle1", 2, 0, 0.1f, 0);
    // 0.1f is not exact, so the expected value is computed by the same expression instead of being
    // written out.
    EXPECT_EQ(lrintf(0.1f * 65535), modelTileBindings[2].smoothDuration);
}

TEST_F(Bindings, ExtraEntriesRunOut)
{
    // Each p gives a new pair of tile and palette: 199 is tile 10 with palette 200, and 200 is
    // tile 11 with palette 1. The first palette on a tile uses the tile's own entry and the
    // following ones take extra entries, until the last is reached.
    for (int32_t p = 1; modelExtraEntries < MODEL_LAST_BINDING; p++)
        ASSERT_GE(model_bindFrameToTile(bear, "idle1", 10 + p / 200, 0, 0, p % 200 + 1), 0);
    // Tile 9 lies below the tiles used by the loop, so this binding takes the tile's own entry and
    // needs no extra one. The next binding, for palette 3, does need one.
    model_bindFrameToTile(bear, "idle1", 9, 0, 0, 0);
    ConsoleCapture console;
    // The call still returns the frame index. The binding is written to the last entry but not
    // linked to the tile, and the counter stays where it is.
    EXPECT_EQ(1, model_bindFrameToTile(bear, "idle2", 9, 0, 0, 3));
    EXPECT_EQ("warning: max EXTRATILES reached\n", console.take());
    EXPECT_EQ(1, modelTileBindings[MODEL_LAST_BINDING].frame);
    EXPECT_EQ(9, model_paletteEntry(9, 3)) << "such a binding reaches no tile";
    EXPECT_EQ(MODEL_LAST_BINDING, modelExtraEntries);
}

TEST_F(Bindings, AnimationsSkinsAndPlacements)
{
    // Two animations from one frame: the one defined last comes first.
    EXPECT_EQ(0, model_addAnimation(bear, "idle1", "idle2", 100, 0));
    EXPECT_EQ(0, model_addAnimation(bear, "idle1", "idle4", 200, 1));
    // The list is headed by the second definition, from idle1 to idle4, hence last frame 3 and
    // speed 200.
    EXPECT_EQ(3, md3(bear)->animations->lastFrame);
    EXPECT_EQ(200, md3(bear)->animations->speed);
    // -1 stands for the model, -2 for the start frame and -3 for the end frame, which must exist
    // and not lie before the start.
    EXPECT_EQ(-2, model_addAnimation(bear, "none", "idle2", 1, 0));
    EXPECT_EQ(-3, model_addAnimation(bear, "idle1", "none", 1, 0));
    EXPECT_EQ(-3, model_addAnimation(bear, "idle3", "idle2", 1, 0)) << "an animation ending before its start";
    EXPECT_EQ(0, model_addAnimation(bear, "idle3", "idle3", 1, 0)) << "a single frame is a length";
    EXPECT_EQ(-1, model_addAnimation(4, "idle1", "idle2", 1, 0));

    // Skins: one record per (palette, number, surface), the file replaced in place.
    EXPECT_EQ(0, model_addSkin(bear, "a.png", 0, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(0, model_addSkin(bear, "b.png", 0, 0, 1, 1, 1, 1, 0));
    // The key (0, 0, 0) is that of a.png, so this call changes the first record and b.png, on
    // surface 1, stays second. The list below therefore has two records after three successful
    // calls.
    EXPECT_EQ(0, model_addSkin(bear, "c.png", 0, 0, 0, 2, 3, 4, 0x20));
    EXPECT_EQ(-2, model_addSkin(bear, "", 0, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(-2, model_addSkin(bear, nullptr, 0, 0, 0, 1, 1, 1, 0));
    // Palettes end at 255, so 256 is the first one refused.
    EXPECT_EQ(-3, model_addSkin(bear, "d.png", 256, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(-1, model_addSkin(9, "d.png", 0, 0, 0, 1, 1, 1, 0));
    const ModelSkin *s = md3(bear)->skins;
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("c.png", s->fileName);
    EXPECT_EQ(0x20, s->flags);
    EXPECT_FLOAT_EQ(3, s->specularPower);
    ASSERT_NE(nullptr, s->next);
    EXPECT_STREQ("b.png", s->next->fileName);
    EXPECT_EQ(nullptr, s->next->next);

    // Placements: slot 1 for flipped tiles, angle with 2048 set; a second one replaces the first.
    EXPECT_EQ(0, model_setHudPlacement(bear, 50, 1, 2, 3, 100, 0x2, 90));
    // With these flags the placement goes to slot 1. The calls before and after it use 0x2 and
    // share slot 0, where the later one wins.
    EXPECT_EQ(0, model_setHudPlacement(bear, 50, 4, 5, 6, 10, 0x4 | 0x8, -1));
    EXPECT_EQ(0, model_setHudPlacement(bear, 50, 7, 8, 9, 20, 0x2, 60));
    EXPECT_EQ(-2, model_setHudPlacement(bear, 30720, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(-1, model_setHudPlacement(5, 50, 0, 0, 0, 0, 0, 0));
    const ModelTileBinding &b = modelTileBindings[50];
    ASSERT_NE(nullptr, b.hud[0]);
    ASSERT_NE(nullptr, b.hud[1]);
    EXPECT_FLOAT_EQ(7, b.hud[0]->xAdd);
    // The angle is 20 with bit 2048 set, 2068 in all.
    EXPECT_EQ(20 | 2048, b.hud[0]->angleAdd);
    EXPECT_EQ(60, b.hud[0]->fov);
    EXPECT_EQ(0xC, b.hud[1]->flags);
    EXPECT_EQ(-1, b.hud[1]->fov);

    // A screen tile finds its placement only through a bound model with a frame, and never a hidden one.
    EXPECT_EQ(nullptr, model_screenPlacement(50, 0, 0));
    // Binding a frame after the placements were made keeps them, so definitions may come in either
    // order. The last argument of the lookup picks the slot.
    model_bindFrameToTile(bear, "idle1", 50, 0, 0, 0);
    EXPECT_EQ(b.hud[0], model_screenPlacement(50, 0, 0));
    EXPECT_EQ(b.hud[1], model_screenPlacement(50, 0, 1));
    model_setHudPlacement(bear, 50, 0, 0, 0, 0, 0x1, -1);
    EXPECT_EQ(nullptr, model_screenPlacement(50, 0, 0));
    EXPECT_EQ(1, model_entryBound(50));
    // Turning models off hides the binding from the query without removing it.
    r_models = 0;
    EXPECT_EQ(0, model_entryBound(50));
}

TEST_F(Bindings, UndefiningClearsEveryBindingToTheModel)
{
    const int32_t gun = registerBytes(datawriter::md2FileBytes(datawriter::sampleGunModel()));
    model_bindFrameToTile(bear, "idle1", 10, 0, 0, 0);
    // Palette 4 goes into the first extra entry, 30720, so the undefinition has to clear more than
    // the tiles themselves.
    model_bindFrameToTile(bear, "idle1", 10, 0, 0, 4);
    model_bindFrameToTile(gun, "fire1", 11, 0, 0, 0);
    model_setHudPlacement(bear, 10, 0, 0, 0, 0, 0, -1);
    EXPECT_EQ(0, model_undefine(bear));
    EXPECT_EQ(-1, modelTileBindings[10].modelId);
    EXPECT_EQ(nullptr, modelTileBindings[10].hud[0]);
    EXPECT_EQ(-1, modelTileBindings[30720].modelId);
    EXPECT_EQ(gun, modelTileBindings[11].modelId);
    EXPECT_EQ(nullptr, modelList[bear]);
    // The count stays at 2 and the bear's slot is left empty, because the gun must keep its id 1
    // for the binding on tile 11 to remain valid.
    EXPECT_EQ(2, modelCount);
    // Id 2 is the first past the count, unlike the empty slot 0 used next; both are refused.
    EXPECT_EQ(-1, model_undefine(2));
    EXPECT_EQ(-1, model_bindFrameToTile(bear, "idle1", 12, 0, 0, 0)) << "an empty slot is no model";
    // The .def parser's entry also drops the last model from the count.
    ASSERT_NE(nullptr, glRenderer.model_undefine);
    EXPECT_EQ(0, glRenderer.model_undefine(gun));
    EXPECT_EQ(1, modelCount);
}

TEST_F(Bindings, VoxelModelsTakeFrameZeroAndIgnoreSkinsAndAnimations)
{
    // The base is the first member, so a pointer to it is also the address of the allocated block,
    // which is what the hook below passes to free.
    struct Voxel
    {
        ModelBase base;
    };
    // The hook is a plain function pointer and its lambda can capture nothing, so the counter has
    // to be static. It is set to zero on every run because a static outlives the test.
    static int32_t freed = 0;
    freed = 0;
    glRenderer.voxmodel_free = [](void *m)
    {
        freed++;
        free(m);
    };
    // The block must come from the malloc family, since the hook releases it with free; zeroed
    // memory gives the other base fields a defined start.
    Voxel *v = (Voxel *)calloc(1, sizeof(Voxel));
    v->base.kind = MODEL_KIND_VOXEL;
    const int32_t id = model_register(&v->base);
    // Any frame name is accepted and gives frame 0, and the skin number 3 passed here is stored as
    // 0.
    EXPECT_EQ(0, model_bindFrameToTile(id, "anything", 20, 3, 0.5f, 0));
    EXPECT_EQ(0, modelTileBindings[20].frame);
    EXPECT_EQ(0, modelTileBindings[20].skinNumber);
    // Skins and animations are reported as done although the frame names mean nothing to a voxel
    // model, so a caller sees no error.
    EXPECT_EQ(0, model_addAnimation(id, "a", "b", 1, 0));
    EXPECT_EQ(0, model_addSkin(id, "a.png", 0, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(0, model_setParameters(id, 2.0f, 3, 1.0f, 2.0f, 1));
    EXPECT_FLOAT_EQ(2.0f, v->base.scale);
    EXPECT_EQ(-1, model_setParameters(id + 1, 2.0f, 3, 1.0f, 2.0f, 1));
    model_resetAll();
    EXPECT_EQ(1, freed);
    EXPECT_EQ(MODEL_TILES, modelExtraEntries);
    EXPECT_EQ(0, modelCount);
}

TEST_F(ModelTest, TablesBeforeTheFirstDefinition)
{
    // The reset empties the list first; clearing the flag then makes the tables count as not yet
    // set up.
    model_resetAll();
    modelsInitialised = 0;
    EXPECT_EQ(0, model_clearTileBinding(5)) << "never set up: nothing to clear";
    EXPECT_EQ(0, model_undefine(0));
    EXPECT_EQ(77, model_paletteEntry(77, 3));
    EXPECT_EQ(0, model_entryBound(77));
    // The load fails, yet it sets the tables up before it finds out.
    EXPECT_EQ(-1, model_loadFile("absent.md3"));
    EXPECT_EQ(1, modelsInitialised) << "the first definer sets the tables up";
    // Unbound entries must hold -1, since 0 is a valid model id.
    EXPECT_EQ(-1, modelTileBindings[77].modelId);
}

// ---- the .def words ----

TEST_F(ModelTest, TheSampleDefinitionsDefineTheModels)
{
    writeSampleModels();
    // The three numbers are the tiles the script works on: 100 for the bear, 200 for the HUD
    // placements, and 300 for the model made with definemodel.
    writeText("models.def", datawriter::sampleModelDef(100, 200, 300));
    ConsoleCapture console;
    ASSERT_EQ(0, defsLoadAll("models.def"));
    EXPECT_EQ("Loading \"models.def\"\nWarning: undefmodelof: currently non-functional.\n\n", console.take());
    ASSERT_EQ(3, modelCount);
    Md3Model *bear = md3(0), *gun = md3(1);
    EXPECT_EQ(2, bear->base.shadeOffset);
    EXPECT_FLOAT_EQ(1.0f, bear->base.scale);
    // fps 4 as frames per millisecond in 16.16, truncated.
    ASSERT_NE(nullptr, bear->animations);
    // 4 x 65536 / 1000 is 262.144, cut to 262. The 131 of the gun is what 2 fps gives, 131.072.
    EXPECT_EQ(262, bear->animations->speed);
    EXPECT_EQ(3, bear->animations->lastFrame);
    EXPECT_EQ(1, gun->animations->flags);
    EXPECT_EQ(131, gun->animations->speed);
    // The tile and its palette-2 variant; the smooth duration of the frame block.
    EXPECT_EQ(0, modelTileBindings[100].modelId);
    EXPECT_EQ(lrintf(0.1f * 65535), modelTileBindings[100].smoothDuration);
    const int32_t variant = model_paletteEntry(100, 2);
    EXPECT_NE(100, variant);
    EXPECT_EQ(lrintf(0.1f * 65535), modelTileBindings[variant].smoothDuration) << "the block's default";
    // The map blocks arrive as palettes 255 to 252, the detail scale as its reciprocal, flags as for textures.
    int32_t palettes[256] = {};
    // The checks go by palette and surface and not by position, so the order of the skin list does
    // not matter.
    for (ModelSkin *s = bear->skins; s; s = s->next)
    {
        palettes[s->palette]++;
        if (s->palette == 255)
        {
            // A scale of 0.5 in the script is stored as 2.
            EXPECT_FLOAT_EQ(2.0f, s->param);
        }
        if (s->palette == 254)
        {
            EXPECT_EQ(HIGHTILE_NODOWNSIZE, s->flags);
        }
        if (s->palette == 253)
        {
            EXPECT_EQ(HIGHTILE_ARTQUALITY, s->flags);
        }
        if (s->palette == 2 && s->surface == 0)
        {
            EXPECT_EQ(HIGHTILE_NOCOMPRESS, s->flags);
        }
        if (s->palette == 2 && s->surface == 1)
        {
            EXPECT_EQ(HIGHTILE_FORCEFILTER, s->flags);
        }
    }
    // The conditions in the loop pass silently when no such skin exists; these counts show that
    // the map palettes were really there.
    EXPECT_EQ(2, palettes[0]);
    EXPECT_EQ(2, palettes[2]);
    for (int32_t p = 252; p < 256; p++)
        EXPECT_EQ(1, palettes[p]) << p;
    // HUD placements of the weapon tile: plain and flipped.
    ASSERT_NE(nullptr, modelTileBindings[200].hud[0]);
    ASSERT_NE(nullptr, modelTileBindings[200].hud[1]);
    EXPECT_EQ(0x2, modelTileBindings[200].hud[0]->flags);
    EXPECT_EQ(-1, modelTileBindings[200].hud[0]->fov);
    EXPECT_EQ(90, modelTileBindings[200].hud[1]->fov);
    EXPECT_EQ(0x4 | 0x8, modelTileBindings[200].hud[1]->flags);
    // Angle 1024 with bit 2048 set, as in the placement test: 3072.
    EXPECT_EQ(1024 | 2048, modelTileBindings[200].hud[1]->angleAdd);
    EXPECT_EQ(0x1, modelTileBindings[300].hud[0]->flags);
    // definemodel: the frame on 300 (301 undefined again), the skin with the model's skin number 0.
    EXPECT_EQ(2, modelTileBindings[300].modelId);
    EXPECT_EQ(-1, modelTileBindings[301].modelId);
    EXPECT_STREQ("gunskin.tga", md3(2)->skins->fileName);
    EXPECT_EQ(64, tileAlphaHack[100]);
    EXPECT_EQ(128, tileAlphaHack[301]);
}

TEST_F(ModelTest, DefinitionErrorsAndRefusals)
{
    writeSampleModels();
    // The signature is right but the rest of the header is missing, so the file gets past the kind
    // check and is refused by the reader.
    writeText("bad.md3", "IDP3 but nothing else");
    // models is the count left after the script. An error inside a model block removes the model
    // again, leaving 0, while the definemodel commands report an error and keep it, leaving 1. A
    // duration out of range is only a warning.
    struct Case
    {
        const char *script, *printed;
        int32_t models;
    } cases[] = {
        {"model \"bad.md3\" { scale 2 }", "Warning: Failed loading MD2/MD3 model \"bad.md3\"\n", 0},
        {"definemodel \"bad.md3\" 1 0 definemodelframe \"idle1\" 5 5 definemodelanim \"a\" \"b\" 1 0",
         "Warning: Failed loading MD2/MD3 model \"bad.md3\"\nWarning: Ignoring frame definition.\n"
         "Warning: Ignoring animation definition.\n",
         0},
        {"model \"bear.md3\" {\nanim { frame0 \"idle1\" }\n}",
         "Error: missing 'end frame' for anim definition near line models.def:2\nRemoving model 0 due to errors.\n", 0},
        {"model \"bear.md3\" {\nframe { name \"idle9\" tile 5 }\n}",
         "Invalid frame name on line models.def:2\nRemoving model 0 due to errors.\n", 0},
        {"model \"bear.md3\" {\nanim { frame0 \"idle3\" frame1 \"idle2\" }\n}",
         "Invalid ending frame name on line models.def:2\nRemoving model 0 due to errors.\n", 0},
        {"model \"bear.md3\" {\nskin { pal 300 file \"bearbody.tga\" }\n}",
         "Invalid palette number on line models.def:2\nRemoving model 0 due to errors.\n", 0},
        {"model \"bear.md3\" {\nframe { name \"idle1\" tile 5 smoothduration 2 }\n}",
         "Warning: smoothduration out of range on line models.def:2.\n", 1},
        {"definemodel \"bear.md3\" 1 0\ndefinemodelframe \"idle9\" 5 6\ndefinemodelanim \"x\" \"idle2\" 1 0\n"
         "definemodelanim \"idle1\" \"x\" 1 0\ndefinemodelskin 300 \"bearbody.tga\"",
         "Invalid frame name on line models.def:2\nInvalid starting frame name on line models.def:3\n"
         "Invalid ending frame name on line models.def:4\nInvalid palette number on line models.def:5\n",
         1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.script);
        // Each script starts from an empty list, which the expected texts rely on when they speak
        // of model 0.
        model_resetAll();
        writeText("models.def", c.script);
        ConsoleCapture console;
        defsLoadAll("models.def");
        std::string printed = console.take();
        // The table holds only the messages, so the heading line is cut off here and one of two
        // closing newlines below.
        const std::string head = "Loading \"models.def\"\n";
        if (printed.compare(0, head.size(), head) == 0)
            printed = printed.substr(head.size());
        if (printed.size() && printed.back() == '\n' && printed.size() >= 2 && printed[printed.size() - 2] == '\n')
            printed.pop_back();
        EXPECT_EQ(c.printed, printed);
        EXPECT_EQ(c.models, modelCount);
    }
    EXPECT_EQ(65535, modelTileBindings[5].smoothDuration) << "a duration above one second is one second";
}

TEST_F(ModelTest, DefinedSkinsAdvanceAfterFrames)
{
    writeSampleModels();
    // A skin defined after a frame opens the next skin number: fire1 on tile 7 belongs to number
    // 0, the second definemodelskin moves on to 1 for tile 8, and selectmodelskin sets 5 outright
    // for tile 9.
    writeText("models.def", "definemodel \"gun.md2\" 1 0\n"
                            "definemodelskin 0 \"gunskin.tga\"\n"
                            "definemodelframe \"fire1\" 7 7\n"
                            "definemodelskin 0 \"bearbody.tga\"\n"
                            "definemodelframe \"fire2\" 8 8\n"
                            "selectmodelskin 5\n"
                            "definemodelframe \"fire2\" 9 9\n");
    ASSERT_EQ(0, defsLoadAll("models.def"));
    EXPECT_EQ(0, modelTileBindings[7].skinNumber);
    EXPECT_EQ(1, modelTileBindings[8].skinNumber) << "frames since the last skin: the next skin number";
    EXPECT_EQ(5, modelTileBindings[9].skinNumber);
    int32_t skins = 0;
    // Counts only records with both the new number and the new file, so a second skin that had
    // replaced the first under number 0 would give 0.
    for (ModelSkin *s = md3(0)->skins; s; s = s->next)
        skins += s->skinNumber == 1 && !strcmp(s->fileName, "bearbody.tga");
    EXPECT_EQ(1, skins);
}

// ---- the animation step ----

class Animation : public Bindings
{
  protected:
    Sprite sprite{};
    void SetUp() override
    {
        Bindings::SetUp();
        // The owner picks the entry of the sprite tables, and ext() and smoothing() below use the
        // same 5.
        sprite.owner = 5;
        sprite.picnum = 100;
        ext().modelAnimFrame = -1; // no animation running yet
    }

  public:
    // A copy of the step's result, needed because the model's own fields are overwritten by the
    // next step. It is public so that expectSteps, outside the class, can use it.
    struct Frames
    {
        int32_t current, next;
        float interpolation;
    };

  protected:
    // Sets the clock and runs one step. Start time and smoothing state carry over between calls,
    // so a row of calls acts like successive draws and its order matters.
    Frames at(int32_t now)
    {
        modelAnimClock = now;
        Md3Model *m = md3(bear);
        model_updateAnimation(m, &sprite, 0);
        return {m->currentFrame, m->nextFrame, m->interpolation};
    }
    SpriteExt &ext() { return spriteExtArray[5]; }
    SpriteSmoothing &smoothing() { return spriteSmoothingArray[5]; }
};

struct Expected
{
    int32_t now;
    int32_t current, next;
    // Kept as an integer so that the tables can show the fixed-point sums the result comes from.
    int32_t progress; // the interpolation x 65536
    int32_t start;    // the animation start time after the step
};

void expectSteps(const std::vector<Expected> &steps, const std::function<Animation::Frames(int32_t)> &at,
                 const std::function<int32_t()> &start)
{
    for (const Expected &e : steps)
    {
        // The step has to run before start() is read, because it can move the start time.
        const Animation::Frames f = at(e.now);
        EXPECT_EQ(e.current, f.current) << "at " << e.now;
        EXPECT_EQ(e.next, f.next) << "at " << e.now;
        EXPECT_FLOAT_EQ((float)e.progress / 65536.0f, f.interpolation) << "at " << e.now;
        EXPECT_EQ(e.start, start()) << "at " << e.now;
    }
}

TEST_F(Animation, LoopingPlayOnceAndCatchingUp)
{
    // fps 4: 262 / 65536 frames a millisecond; four frames of 65536 make the loop.
    model_addAnimation(bear, "idle1", "idle4", 262, 0);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    auto f = [this](int32_t now) { return at(now); };
    auto s = [this] { return ext().modelAnimTime; };
    // At 1500 the progress is 262 x 500 = 131000, frame 1 with 65464 left over. At 1999 the frame
    // is 3 and the next wraps to 0. At 3200 the progress of 314400 is over one loop but under two,
    // so the start stays.
    expectSteps({{1000, 0, 0, 0, 1000},
                 {1250, 0, 1, 65500, 1000},
                 {1500, 1, 2, 131000 - 65536, 1000},
                 {1999, 3, 0, 262 * 999 - 3 * 65536, 1000},
                 {2100, 0, 1, 262 * 1100 - 262144, 1000},
                 // Past two loops the start catches up by one loop (262144 / 262 = 1000 ms); this draw wraps.
                 {3100, 0, 1, (262 * 2100 - 262144) % 262144, 2000},
                 {3200, 0, 1, 262 * 1200 - 262144, 2000}},
                f, s);
    // The clock running backwards starts the animation again.
    expectSteps({{1500, 0, 1, 0, 1500}}, f, s);
    // Paused: no catching up.
    modelAnimPaused = 1;
    // 262 x 3500 = 917000 is more than three loops, but the start stays at 1500. What is left
    // after the loops is 130568: frame 1 with 65032.
    expectSteps({{5000, 1, 2, (262 * 3500 - 262144) % 262144 - 65536, 1500}}, f, s);
    EXPECT_EQ(0, ext().modelAnimFrame);

    // Played once, the animation stays on its last frame.
    model_resetAll();
    // The reset dropped the bear along with its looping animation, so a new one is registered
    // before the play-once animation is added.
    bear = registerBytes(datawriter::md3FileBytes(datawriter::sampleBearModel()));
    model_addAnimation(bear, "idle1", "idle4", 262, 1);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    // Clearing alone would leave frame 0 as the running animation, so the field is set back to -1
    // right after.
    memset(&ext(), 0, sizeof(SpriteExt));
    ext().modelAnimFrame = -1;
    modelAnimPaused = 0;
    // The last frame is reached at 3 x 65536 = 196608: 750 ms give 196500, still frame 2, and 751
    // ms give 196762. From there on the interpolation is 0, so nothing blends towards frame 0. At
    // 9000 the start moves by one loop of 1000 ms, not by all that have passed.
    expectSteps({{1000, 0, 0, 0, 1000},
                 {1500, 1, 2, 131000 - 65536, 1000},
                 {1750, 2, 3, 262 * 750 - 131072, 1000},
                 {1751, 3, 0, 0, 1000},
                 // Played once too, the start catches up; the frame stays the last.
                 {9000, 3, 0, 0, 2000}},
                f, s);
}

TEST_F(Animation, SmoothingBetweenBoundFrames)
{
    // Smoothing over 0.1 s: speed lrintf(66 / (6554 / 65535)) = 660 a millisecond, so about 99 ms.
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.1f, 0);
    model_bindFrameToTile(bear, "idle3", 101, 0, 0.1f, 0);
    auto f = [this](int32_t now) { return at(now); };
    auto s = [this] { return ext().modelAnimTime; };
    expectSteps({{1000, 0, 0, 0, 0}}, f, s);
    EXPECT_EQ(0, smoothing().active) << "source and target are the frame: nothing to smooth";
    sprite.picnum = 101;
    // The new tile shows frame 2, so a transition from 0 to 2 starts at 2000; after 50 ms it
    // stands at 50 x 660 = 33000.
    expectSteps({{2000, 0, 2, 0, 2000}, {2050, 0, 2, 33000, 2000}}, f, s);
    EXPECT_EQ(1, smoothing().active);
    EXPECT_EQ(2, smoothing().targetFrame);
    // Back to frame 0 halfway: the source takes the old target.
    sprite.picnum = 100;
    expectSteps({{2060, 2, 0, 0, 2060}}, f, s);
    EXPECT_EQ(2, smoothing().sourceFrame);
    EXPECT_EQ(0, smoothing().targetFrame);
    // The transition ends past 65535.
    expectSteps({{2159, 2, 0, 660 * 99, 2060}, {2160, 0, 0, 0, 2160}}, f, s);
    // 99 ms give 65340, still within the transition; 100 ms give 66000, which ends it. Source and
    // target are then both frame 0 and the start is the moment of the end.
    EXPECT_EQ(0, smoothing().active);
    EXPECT_EQ(0, smoothing().sourceFrame);
    expectSteps({{3000, 0, 0, 0, 2160}}, f, s);

    // Without r_animsmoothing a frame is shown as it is.
    r_animsmoothing = 0;
    sprite.picnum = 101;
    // The change from tile 100 to 101 would otherwise start a transition; now frame 2 appears at
    // once and the start time is left alone.
    expectSteps({{4000, 2, 2, 0, 2160}}, f, s);
}

TEST_F(Animation, SmoothingIntoAnAnimation)
{
    model_addAnimation(bear, "idle1", "idle4", 262, 0);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.1f, 0);
    // Makes the sprite look as if it had just been showing frame 2, so that entering the animation
    // has something to blend from.
    smoothing().sourceFrame = 2;
    ext().modelAnimFrame = -1;
    auto f = [this](int32_t now) { return at(now); };
    auto s = [this] { return ext().modelAnimTime; };
    // The transition runs first and the animation waits. At 1100 the smoothing has reached 66000
    // and ends, and the animation starts from that moment, so 1350 is 250 ms into it: 262 x 250 =
    // 65500.
    expectSteps({{1000, 2, 0, 0, 1000}, {1050, 2, 0, 33000, 1000}, {1100, 0, 0, 0, 1100}, {1350, 0, 1, 65500, 1100}}, f,
                s);
    EXPECT_EQ(0, smoothing().active);

    // A source from a model with more frames is drawn as frame 0.
    smoothing().sourceFrame = 9;
    ext().modelAnimFrame = -1;
    expectSteps({{5000, 0, 0, 0, 5000}}, f, s);

    // A binding without smoothing ends a running transition at once (its duration would divide by zero).
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    // The transition is switched on by hand, because a binding with duration 0 would not start
    // one.
    smoothing().active = 1;
    smoothing().sourceFrame = 2;
    expectSteps({{5010, 0, 0, 0, 5010}}, f, s);
    EXPECT_EQ(0, smoothing().active);
}

TEST_F(Animation, SlowSpeedsAtLowTickRatesStandStill)
{
    // 3 x 30 / 120 is 0 in integers: no progress and no catching up by a division by it.
    timerStartup(30);
    // The low tick rate must be in force before the steps, as it scales the speed. Even after 899
    // seconds the progress is 0 and the start is unchanged.
    model_addAnimation(bear, "idle1", "idle4", 3, 0);
    model_bindFrameToTile(bear, "idle1", 100, 0, 0.0f, 0);
    auto f = [this](int32_t now) { return at(now); };
    auto s = [this] { return ext().modelAnimTime; };
    expectSteps({{1000, 0, 0, 0, 1000}, {900000, 0, 1, 0, 1000}}, f, s);
    // The tick rate is global. At 120 the factor is 120 / 120 = 1, which the sums in the other
    // animation tests rely on.
    timerStartup(120);
}

TEST_F(Animation, TheFramePresentationMovesStandingAnimations)
{
    videoModeMarker = 0;
    nullPlatformMilliseconds = 1000;
    // The first presentation only sets the clock; later ones move start times by the difference,
    // so without it the 40 ms below would have no base.
    renderPresentFrame();
    EXPECT_EQ(1000, modelAnimClock);
    // Three cases: sprite 1 is running, sprite 2 has its model animation switched off by flag 0x2,
    // and sprite 3 has no start time.
    spriteExtArray[1].modelAnimTime = 500;
    spriteExtArray[2].modelAnimTime = 500;
    spriteExtArray[2].flags = 0x2;
    spriteExtArray[3].modelAnimTime = 0;
    nullPlatformMilliseconds = 1040;
    renderPresentFrame();
    EXPECT_EQ(1040, modelAnimClock);
    EXPECT_EQ(500, spriteExtArray[1].modelAnimTime);
    EXPECT_EQ(540, spriteExtArray[2].modelAnimTime) << "no model animation: the start moves along";
    modelAnimPaused = 1;
    nullPlatformMilliseconds = 1100;
    renderPresentFrame();
    // The step is 1100 - 1040 = 60 ms, now added to both started sprites: 500 becomes 560 and 540
    // becomes 600. Moving the start along with the clock keeps the elapsed time, and so the pose,
    // the same.
    EXPECT_EQ(560, spriteExtArray[1].modelAnimTime) << "paused: every started animation stands";
    EXPECT_EQ(600, spriteExtArray[2].modelAnimTime);
    EXPECT_EQ(0, spriteExtArray[3].modelAnimTime) << "one never started stays unstarted";
}

} // namespace
