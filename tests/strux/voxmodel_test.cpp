// Voxel models: the three readers on files written by code, the solid fill, the merged faces against a brute-force
// face set, the atlas and its random placement, damaged files, the per-palette textures and the draw on the
// recording GL stand-in.
#include <gtest/gtest.h>

#include "capture.h"
#include "glmodelfixture.h"
#include "glrenderer.h"
#include "glstate.h"
#include "hightile.h"
#include "voxelwriter.h"
#include "voxmodel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using datawriter::Bytes;
using datawriter::VoxelShape;

// A unit face: direction (0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z) and the cell it belongs to.
typedef std::array<int32_t, 4> Face;

std::vector<Face> facesOfShape(const VoxelShape &s, const std::vector<uint8_t> *extraSolid = nullptr)
{
    auto solid = [&](int32_t i, int32_t j, int32_t k)
    {
        if (i < 0 || j < 0 || k < 0 || i >= s.x || j >= s.y || k >= s.z)
            return false;
        const size_t c = ((size_t)i * s.y + j) * s.z + k;
        return s.colours[c] != 255 || (extraSolid && (*extraSolid)[c]);
    };
    std::vector<Face> faces;
    for (int32_t i = 0; i < s.x; i++)
        for (int32_t j = 0; j < s.y; j++)
            for (int32_t k = 0; k < s.z; k++)
                if (solid(i, j, k))
                    for (int32_t d = 0; d < 6; d++)
                    {
                        int32_t p[3] = {i, j, k};
                        p[d / 2] += (d & 1) ? 1 : -1;
                        if (!solid(p[0], p[1], p[2]))
                            faces.push_back({d, i, j, k});
                    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The unit faces the quads cover, their direction read from the winding (counter-clockwise from outside).
std::vector<Face> facesOfQuads(const VoxelModel *m)
{
    std::vector<Face> faces;
    for (int32_t q = 0; q < m->quadCount; q++)
    {
        const VoxelVertex *v = m->quads[q].v;
        int32_t lo[3], hi[3];
        for (int32_t a = 0; a < 3; a++)
        {
            const int16_t c[4] = {a == 0   ? v[0].x
                                  : a == 1 ? v[0].y
                                           : v[0].z,
                                  a == 0   ? v[1].x
                                  : a == 1 ? v[1].y
                                           : v[1].z,
                                  a == 0   ? v[2].x
                                  : a == 1 ? v[2].y
                                           : v[2].z,
                                  a == 0   ? v[3].x
                                  : a == 1 ? v[3].y
                                           : v[3].z};
            lo[a] = *std::min_element(c, c + 4);
            hi[a] = *std::max_element(c, c + 4);
        }
        const int32_t e1[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
        const int32_t e2[3] = {v[2].x - v[1].x, v[2].y - v[1].y, v[2].z - v[1].z};
        const int32_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        int32_t a = lo[0] == hi[0] ? 0 : lo[1] == hi[1] ? 1 : 2;
        const bool plus = n[a] > 0;
        const int32_t d = a * 2 + (plus ? 1 : 0);
        int32_t p[3];
        for (int32_t i = lo[(a + 1) % 3]; i < hi[(a + 1) % 3]; i++)
            for (int32_t j = lo[(a + 2) % 3]; j < hi[(a + 2) % 3]; j++)
            {
                p[a] = plus ? lo[a] - 1 : lo[a];
                p[(a + 1) % 3] = i;
                p[(a + 2) % 3] = j;
                faces.push_back({d, p[0], p[1], p[2]});
            }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// Quads as sortable tuples.
std::vector<std::array<int16_t, 20>> sortedQuads(const VoxelModel *m)
{
    std::vector<std::array<int16_t, 20>> out;
    for (int32_t q = 0; q < m->quadCount; q++)
    {
        std::array<int16_t, 20> t;
        for (int32_t i = 0; i < 4; i++)
        {
            const VoxelVertex &v = m->quads[q].v[i];
            t[i * 5] = v.x, t[i * 5 + 1] = v.y, t[i * 5 + 2] = v.z, t[i * 5 + 3] = v.u, t[i * 5 + 4] = v.v;
        }
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The texel of the first quad's first cell: at the smallest texel coordinates of its corners.
int32_t firstTexel(const VoxelModel *m)
{
    int32_t u = 1 << 30, v = 1 << 30;
    for (const VoxelVertex &c : m->quads[0].v)
        u = std::min<int32_t>(u, c.u), v = std::min<int32_t>(v, c.v);
    return m->texels[v * m->textureWidth + u];
}

struct Rect
{
    int32_t x0, y0, x1, y1; // padded area, exclusive ends
};

std::vector<Rect> paddedAreas(const VoxelModel *m)
{
    std::vector<Rect> out;
    for (int32_t q = 0; q < m->quadCount; q++)
    {
        const VoxelVertex *v = m->quads[q].v;
        int32_t u0 = 1 << 30, u1 = -1, w0 = 1 << 30, w1 = -1;
        for (int32_t i = 0; i < 4; i++)
        {
            u0 = std::min<int32_t>(u0, v[i].u), u1 = std::max<int32_t>(u1, v[i].u);
            w0 = std::min<int32_t>(w0, v[i].v), w1 = std::max<int32_t>(w1, v[i].v);
        }
        out.push_back({u0 - 1, w0 - 1, u1 + 1, w1 + 1});
    }
    return out;
}

void expectAtlasValid(const VoxelModel *m)
{
    const std::vector<Rect> r = paddedAreas(m);
    for (size_t i = 0; i < r.size(); i++)
    {
        EXPECT_GE(r[i].x0, 0);
        EXPECT_GE(r[i].y0, 0);
        EXPECT_LE(r[i].x1, m->textureWidth);
        EXPECT_LE(r[i].y1, m->textureHeight);
        for (size_t j = i + 1; j < r.size(); j++)
        {
            const bool apart = r[i].x1 <= r[j].x0 || r[j].x1 <= r[i].x0 || r[i].y1 <= r[j].y0 || r[j].y1 <= r[i].y0;
            EXPECT_TRUE(apart) << "padded areas " << i << " and " << j << " overlap";
        }
    }
}

class VoxelModelTest : public ModelTest
{
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        voxmodel_install();
        srand(1);
    }
    void TearDown() override
    {
        voxmodel_draw = nullptr;
        ModelTest::TearDown();
    }
    static VoxelModel *read(const Bytes &b, const char *name)
    {
        return voxmodel_readMemory(b.data(), (int64_t)b.size(), name);
    }
    struct Owned
    {
        VoxelModel *m;
        ~Owned() { voxmodel_free(m); }
    };
};

// The file of a shape in each format.
Bytes fileOf(const VoxelShape &s, int32_t format)
{
    return format == 0   ? datawriter::voxFileBytes(s)
           : format == 1 ? datawriter::kvxFileBytes(s)
                         : datawriter::kv6FileBytes(s);
}
const char *const kNames[3] = {"model.vox", "model.KVX", "model.kv6"};

TEST_F(VoxelModelTest, ShapesGiveTheirFacesInEveryFormat)
{
    struct Case
    {
        const char *name;
        VoxelShape shape;
        int32_t quads;
        int32_t side; // of every quad, 0 when they differ
        int32_t atlasWidth, atlasHeight;
    };
    const Case cases[] = {
        {"single voxel", datawriter::sampleSingleVoxel(), 6, 1, 32, 32},
        {"3 x 3 x 3 cube", datawriter::sampleVoxelCube(), 6, 3, 32, 32},
        {"hollow box", datawriter::sampleHollowBox(), 12, 0, 0, 0},
        {"L shape", datawriter::sampleVoxelL(), 0, 0, 0, 0},
    };
    for (const Case &c : cases)
        for (int32_t f = 0; f < 3; f++)
        {
            SCOPED_TRACE(std::string(c.name) + " as " + kNames[f]);
            Owned o{read(fileOf(c.shape, f), kNames[f])};
            VoxelModel *m = o.m;
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->base.kind, MODEL_KIND_VOXEL);
            EXPECT_EQ(m->base.baseScale, 1.0f);
            EXPECT_EQ(m->base.scale, 1.0f);
            EXPECT_EQ(m->paletteBased, f != 2);
            EXPECT_EQ(std::make_tuple(m->xSize, m->ySize, m->zSize), std::make_tuple(c.shape.x, c.shape.y, c.shape.z));
            EXPECT_FLOAT_EQ(m->pivot[2], c.shape.z * 0.5f);
            if (c.quads)
            {
                EXPECT_EQ(m->quadCount, c.quads);
            }
            if (c.side)
                for (int32_t q = 0; q < m->quadCount; q++)
                {
                    const VoxelVertex *v = m->quads[q].v;
                    EXPECT_EQ(std::abs(v[0].u - v[2].u), c.side);
                    EXPECT_EQ(std::abs(v[0].v - v[2].v), c.side);
                }
            if (c.atlasWidth)
            {
                EXPECT_EQ(std::make_pair(m->textureWidth, m->textureHeight),
                          std::make_pair(c.atlasWidth, c.atlasHeight));
            }
            // Every exposed face once, none inside, wound outward.
            EXPECT_EQ(facesOfQuads(m), facesOfShape(c.shape));
            expectAtlasValid(m);
            // Quads are grouped by direction from the recorded first quads.
            for (int32_t d = 0; d < 6; d++)
                if (m->firstQuad[d] >= 0)
                {
                    EXPECT_LT(m->firstQuad[d], m->quadCount);
                }
            EXPECT_EQ(m->firstQuad[6], m->quadCount);
            for (int32_t q = 0; q < m->quadCount; q++)
            {
                const VoxelVertex *v = m->quads[q].v;
                EXPECT_EQ(v[3].x, v[0].x + v[2].x - v[1].x);
                EXPECT_EQ(v[3].u, v[0].u + v[2].u - v[1].u);
            }
        }
}

TEST_F(VoxelModelTest, OneModelInThreeFormatsGivesTheSameQuadsAndColours)
{
    const VoxelShape l = datawriter::sampleVoxelL();
    std::vector<std::array<int16_t, 20>> quads[3];
    std::vector<int32_t> texels[3];
    for (int32_t f = 0; f < 3; f++)
    {
        srand(5);
        Owned o{read(fileOf(l, f), kNames[f])};
        ASSERT_NE(o.m, nullptr);
        quads[f] = sortedQuads(o.m);
        texels[f].assign(o.m->texels, o.m->texels + o.m->textureWidth * o.m->textureHeight);
    }
    EXPECT_EQ(quads[0], quads[1]);
    EXPECT_EQ(quads[0], quads[2]);
    EXPECT_EQ(texels[0], texels[1]);
    // KV6 carries the colours themselves, without the palette index.
    ASSERT_EQ(texels[0].size(), texels[2].size());
    for (size_t i = 0; i < texels[0].size(); i++)
        ASSERT_EQ(texels[0][i] & 0xFFFFFF, texels[2][i]) << "texel " << i;
}

TEST_F(VoxelModelTest, TexelsCarryThePaletteIndexAndLowSixBits)
{
    VoxelShape s = datawriter::emptyVoxelShape(1, 1, 1);
    s.at(0, 0, 0) = 40;
    s.palette[40 * 3] = 0xFF;     // 63 once its high bits go
    s.palette[40 * 3 + 1] = 0x41; // 1
    s.palette[40 * 3 + 2] = 32;
    Owned o{read(datawriter::voxFileBytes(s), "c.vox")};
    ASSERT_NE(o.m, nullptr);
    const int32_t centre = firstTexel(o.m);
    EXPECT_EQ((uint32_t)centre, 40u << 24 | 252u << 16 | 4u << 8 | 128u);
    // The border repeats the face's texel.
    int32_t borderCount = 0;
    for (int32_t i = 0; i < o.m->textureWidth * o.m->textureHeight; i++)
        borderCount += o.m->texels[i] == centre;
    EXPECT_EQ(borderCount, 6 * 9);

    // In KVX the colour 255 is a voxel, its texel -1.
    s.at(0, 0, 0) = 255;
    std::vector<std::vector<datawriter::KvxSlab>> columns = {{{0, 0x3F, {255}}}};
    const uint32_t pivot[3] = {128, 128, 128};
    Owned k{read(datawriter::kvxColumnsBytes(1, 1, 1, pivot, columns, s.palette), "c.kvx")};
    ASSERT_NE(k.m, nullptr);
    EXPECT_EQ(k.m->quadCount, 6);
    EXPECT_EQ(firstTexel(k.m), -1);
}

TEST_F(VoxelModelTest, EmptyColourAndInteriorCellsAreNotFaces)
{
    // Colour 255 is empty: two cells, one of them empty, are a single voxel.
    VoxelShape s = datawriter::emptyVoxelShape(2, 1, 1);
    s.at(0, 0, 0) = 16;
    Owned a{read(datawriter::voxFileBytes(s), "a.vox")};
    ASSERT_NE(a.m, nullptr);
    EXPECT_EQ(a.m->quadCount, 6);
    EXPECT_EQ(a.m->xSize, 2);

    // The cube's interior cell has its own colour, which no texel shows.
    VoxelShape cube = datawriter::sampleVoxelCube();
    cube.at(1, 1, 1) = 99;
    for (int32_t f = 0; f < 2; f++)
    {
        Owned o{read(fileOf(cube, f), kNames[f])};
        ASSERT_NE(o.m, nullptr);
        for (int32_t i = 0; i < o.m->textureWidth * o.m->textureHeight; i++)
            ASSERT_NE((uint32_t)o.m->texels[i] >> 24, 99u) << kNames[f];
    }
}

TEST_F(VoxelModelTest, FillBelowSlabsAndVoxelsStaysInTheirColumn)
{
    // KVX: the hollow box whose inner columns hold only top and bottom is solid inside, so its faces are those of
    // a full 5 x 5 x 5 block.
    Owned box{read(datawriter::sampleFilledBoxKvx(), "fill.kvx")};
    ASSERT_NE(box.m, nullptr);
    VoxelShape full = datawriter::emptyVoxelShape(5, 5, 5);
    std::fill(full.colours.begin(), full.colours.end(), 16);
    EXPECT_EQ(facesOfQuads(box.m), facesOfShape(full));
    EXPECT_EQ(box.m->quadCount, 6);

    // KV6: a column whose first voxel (z = 3) lacks 0x10 is solid from z = 0; its neighbour's voxel at z = 1 has
    // the flag and stays alone; the filled cells were never recorded and show mid grey.
    Owned kv6{read(datawriter::sampleFilledColumnKv6(), "column.kv6")};
    ASSERT_NE(kv6.m, nullptr);
    VoxelShape expected = datawriter::emptyVoxelShape(2, 1, 5);
    for (int32_t k = 0; k <= 3; k++)
        expected.at(0, 0, k) = 16;
    expected.at(1, 0, 1) = 16;
    EXPECT_EQ(facesOfQuads(kv6.m), facesOfShape(expected));
    int32_t grey = 0, red = 0;
    for (int32_t i = 0; i < kv6.m->textureWidth * kv6.m->textureHeight; i++)
        grey += kv6.m->texels[i] == 0x808080, red += kv6.m->texels[i] == 0xFF0000;
    EXPECT_GT(grey, 0);
    EXPECT_GT(red, 0);

    // The same column in KVX: slabs lacking 0x10 fill from the end of the one before.
    std::vector<std::vector<datawriter::KvxSlab>> slabs = {{{0, 0x3F, {16}}, {3, 0x2F, {17}}}, {{1, 0x3F, {18}}}};
    const uint32_t kvxPivot[3] = {256, 128, 640};
    Owned kvx{read(datawriter::kvxColumnsBytes(2, 1, 5, kvxPivot, slabs, full.palette), "column.kvx")};
    ASSERT_NE(kvx.m, nullptr);
    EXPECT_EQ(facesOfQuads(kvx.m), facesOfShape(expected));
    EXPECT_FLOAT_EQ(kvx.m->pivot[2], 2.5f);
}

TEST_F(VoxelModelTest, PlacementFollowsTheSystemGeneratorOnly)
{
    const Bytes l = datawriter::kvxFileBytes(datawriter::sampleVoxelL());
    srand(11);
    Owned a{read(l, "l.kvx")};
    srand(11);
    Owned b{read(l, "l.kvx")};
    srand(12345);
    Owned c{read(l, "l.kvx")};
    ASSERT_TRUE(a.m && b.m && c.m);
    EXPECT_EQ(sortedQuads(a.m), sortedQuads(b.m));
    EXPECT_EQ(std::vector<int32_t>(a.m->texels, a.m->texels + a.m->textureWidth * a.m->textureHeight),
              std::vector<int32_t>(b.m->texels, b.m->texels + b.m->textureWidth * b.m->textureHeight));
    EXPECT_NE(sortedQuads(a.m), sortedQuads(c.m));
    expectAtlasValid(c.m);
    EXPECT_EQ(facesOfQuads(c.m), facesOfQuads(a.m));
}

TEST_F(VoxelModelTest, ManySmallRectanglesDoubleTheAtlas)
{
    // A checkerboard of 12 x 12 x 2: every voxel alone, six 1 x 1 faces each.
    VoxelShape s = datawriter::emptyVoxelShape(12, 12, 2);
    for (int32_t i = 0; i < 12; i++)
        for (int32_t j = 0; j < 12; j++)
            for (int32_t k = 0; k < 2; k++)
                if ((i + j + k) % 2 == 0)
                    s.at(i, j, k) = 16;
    Owned o{read(datawriter::voxFileBytes(s), "board.vox")};
    ASSERT_NE(o.m, nullptr);
    EXPECT_EQ(o.m->quadCount, 144 * 6);
    // 864 padded areas of 9 texels: 8 x w x h reaches 9 x the padded sum.
    EXPECT_GE((int64_t)o.m->textureWidth * o.m->textureHeight * 8, 9 * 9 * 864);
    EXPECT_LE(o.m->textureWidth, o.m->textureHeight * 2);
    EXPECT_LE(o.m->textureHeight, o.m->textureWidth);
    expectAtlasValid(o.m);
    EXPECT_EQ(facesOfQuads(o.m), facesOfShape(s));
}

TEST_F(VoxelModelTest, DamagedFilesAreRefusedWithAMessage)
{
    for (const datawriter::NamedFile &f : datawriter::brokenVoxelFiles())
    {
        ConsoleCapture console;
        EXPECT_EQ(read(f.data, f.name.c_str()), nullptr) << f.name;
        EXPECT_NE(console.take().find("Voxel model \"" + f.name + "\": "), std::string::npos) << f.name;
    }
    // Names without a voxel extension, short ones among them, are no voxel file at all.
    const Bytes vox = datawriter::voxFileBytes(datawriter::sampleVoxelCube());
    for (const char *name : {"", "x", "vox", ".vo", "cube.md3", "cube.voxx", "cubevox"})
    {
        ConsoleCapture console;
        EXPECT_EQ(read(vox, name), nullptr) << name;
        EXPECT_EQ(console.take(), "") << name;
    }
    EXPECT_EQ(voxmodel_loadFile("missing.kvx"), nullptr);
    EXPECT_EQ(voxmodel_loadFile(nullptr), nullptr);
    voxmodel_free(nullptr);
}

TEST_F(VoxelModelTest, AnAtlasPastTheLargestTextureIsRefused)
{
    // A 64 x 1 x 1 bar needs a 128-wide atlas.
    VoxelShape s = datawriter::emptyVoxelShape(1, 1, 64);
    std::fill(s.colours.begin(), s.colours.end(), 16);
    glfake::state().maxTextureSize = 64;
    ConsoleCapture console;
    EXPECT_EQ(read(datawriter::voxFileBytes(s), "bar.vox"), nullptr);
    EXPECT_NE(console.take().find("largest texture"), std::string::npos);
    glfake::state().maxTextureSize = 4096;
    Owned o{read(datawriter::voxFileBytes(s), "bar.vox")};
    ASSERT_NE(o.m, nullptr);
    EXPECT_EQ(o.m->textureWidth, 128);
}

TEST_F(VoxelModelTest, FilesLoadThroughTheModelList)
{
    for (const datawriter::NamedFile &f : datawriter::sampleVoxelFiles())
        writeBytes(f.name, f.data);
    const int32_t id = model_loadFile("voxell.kv6");
    ASSERT_GE(id, 0);
    EXPECT_EQ(modelList[id]->kind, MODEL_KIND_VOXEL);
    EXPECT_EQ(glRenderer.voxmodel_loadFile != nullptr, true);
    void *engine = glRenderer.voxmodel_loadFile("VOXCUBE.KVX");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(((VoxelModel *)engine)->quadCount, 6);
    glRenderer.voxmodel_free(engine);
}

TEST_F(VoxelModelTest, TexturesGoThroughShadeTableZeroAndBrightness)
{
    uint8_t base[768];
    for (int32_t i = 0; i < 256; i++)
        base[i * 3] = (uint8_t)i, base[i * 3 + 1] = (uint8_t)(255 - i), base[i * 3 + 2] = 7;
    uint8_t *saved = basePalettes[0];
    basePalettes[0] = base;
    std::vector<uint8_t> shades(256 * 33);
    for (int32_t i = 0; i < 256; i++)
        shades[i] = (uint8_t)((i + 1) & 255);
    ShadeTable *savedShades[2] = {shadeTables[0], shadeTables[5]};
    shadeTables[0] = shades.data();
    shadeTables[5] = nullptr;
    const int32_t texels[4] = {10 << 24 | 0x010203, 0x00FF8040, -1, 0};
    const uint32_t name = voxmodel_makeTexture(texels, 2, 2, 1, 5);
    ASSERT_NE(name, 0u);
    const glfake::Level &l = glfake::state().textures[name].levels[0];
    ASSERT_EQ(l.bytes.size(), 16u);
    EXPECT_EQ(l.width, 2);
    // Index 10 becomes 11 through palette 0's table (palette 5 has none).
    EXPECT_EQ(std::vector<uint8_t>(l.bytes.begin(), l.bytes.begin() + 4), (std::vector<uint8_t>{11, 244, 7, 255}));
    EXPECT_EQ(glfake::state().textures[name].params[GL_TEXTURE_MIN_FILTER], (float)GL_NEAREST);
    EXPECT_EQ(glfake::state().textures[name].params[GL_TEXTURE_MAG_FILTER], (float)GL_NEAREST);
    // True colour texels are used as they stand, through the brightness row.
    const int32_t previous = paletteBrightness;
    paletteBrightness = 8;
    const uint32_t kv6 = voxmodel_makeTexture(texels, 2, 2, 0, 0);
    const glfake::Level &k = glfake::state().textures[kv6].levels[0];
    EXPECT_EQ(k.bytes[4], BrightnessTable[8][0xFF]);
    EXPECT_EQ(k.bytes[5], BrightnessTable[8][0x80]);
    EXPECT_EQ(k.bytes[6], BrightnessTable[8][0x40]);
    EXPECT_EQ(k.bytes[7], 255);
    paletteBrightness = previous;
    basePalettes[0] = saved;
    shadeTables[0] = savedShades[0];
    shadeTables[5] = savedShades[1];
}

TEST_F(VoxelModelTest, DrawSetsTheStateAndDrawsEveryQuad)
{
    Owned o{read(datawriter::voxFileBytes(datawriter::sampleVoxelL()), "l.vox")};
    ASSERT_NE(o.m, nullptr);
    Sprite s{};
    s.x = 4096;
    s.xsize = s.ysize = 64;
    s.owner = 5;
    s.cstat = 0x20; // floor-aligned: skipped
    glmodelrec::clearCalls();
    EXPECT_EQ(voxmodel_drawSprite(o.m, &s), 0);
    EXPECT_TRUE(glmodelrec::state().calls.empty());
    EXPECT_EQ(voxmodel_drawSprite(nullptr, &s), 0);

    struct Case
    {
        const char *name;
        uint16_t cstat;
        int16_t extra;
        float mirror;
        const char *frontFace;
        bool blend;
    };
    const Case cases[] = {
        // Counter-clockwise as the grid winds; each mirror turns it over.
        {"plain", 0, 0, 1, "FrontFace 0x901", false},          {"x-flipped", 4, 0, 1, "FrontFace 0x900", false},
        {"y-flipped", 8, 0, 1, "FrontFace 0x900", false},      {"both flips", 12, 0, 1, "FrontFace 0x901", false},
        {"mirrored view", 0, 0, -1, "FrontFace 0x900", false}, {"translucent", 2, 0, 1, "FrontFace 0x901", true},
        {"shadow copy", 0, 1, 1, "FrontFace 0x901", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        s.cstat = c.cstat;
        s.extra = c.extra;
        glView.mirrorXScale = c.mirror / (160 * 1024);
        glmodelrec::clearCalls();
        EXPECT_EQ(voxmodel_drawSprite(o.m, &s), 1);
        EXPECT_EQ(glmodelrec::state().immediateVertices, o.m->quadCount * 4);
        EXPECT_EQ(glmodelrec::named("FrontFace"), std::vector<std::string>{c.frontFace});
        EXPECT_EQ(glmodelrec::named("Enable 0xb44").size(), 1u);  // culling on
        EXPECT_EQ(glmodelrec::named("Disable 0xb44").size(), 1u); // and off again
        EXPECT_EQ(glmodelrec::named("Enable 0xbe2").size(), c.blend ? 1u : 0u);
        EXPECT_EQ(glmodelrec::named("DepthFunc").size(), c.extra ? 2u : 0u);
        // The model-view matrix is identity again.
        EXPECT_EQ(glmodelrec::state().modelView, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    }
    // One texture for palette 0, made at the first draw only; palette 3 makes its own.
    EXPECT_NE(o.m->textures[0], 0u);
    const int32_t made = glfake::state().texImageCalls;
    s.cstat = 0;
    voxmodel_drawSprite(o.m, &s);
    EXPECT_EQ(glfake::state().texImageCalls, made);
    s.palnum = 3;
    voxmodel_drawSprite(o.m, &s);
    EXPECT_EQ(glfake::state().texImageCalls, made + 1);
    voxmodel_deleteTextures(o.m);
    EXPECT_EQ(o.m->textures[0], 0u);
    EXPECT_EQ(o.m->textures[3], 0u);
}

TEST_F(VoxelModelTest, ColourComesFromShadeTintAndAlpha)
{
    Owned o{read(datawriter::voxFileBytes(datawriter::sampleVoxelCube()), "c.vox")};
    ASSERT_NE(o.m, nullptr);
    Sprite s{};
    s.x = 4096;
    s.xsize = s.ysize = 64;
    s.owner = 5;
    s.palnum = 7;
    hightileTints[7].r = 255;
    hightileTints[7].g = 128;
    hightileTints[7].b = 0;
    glDrawState.shade = 8;
    o.m->base.shadeOffset = 8;
    voxmodel_drawSprite(o.m, &s);
    const float *c = glmodelrec::state().colour;
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f * 128 / 255);
    EXPECT_FLOAT_EQ(c[2], 0);
    EXPECT_FLOAT_EQ(c[3], 1);
    // The sprite extension's alpha, and a shade past the table, black.
    spriteExtArray[5].alpha = 0.25f;
    glDrawState.shade = 100;
    glmodelrec::clearCalls();
    voxmodel_drawSprite(o.m, &s);
    EXPECT_FLOAT_EQ(glmodelrec::state().colour[0], 0);
    EXPECT_FLOAT_EQ(glmodelrec::state().colour[3], 0.75f);
    EXPECT_EQ(glmodelrec::named("Enable 0xbe2").size(), 1u);
    spriteExtArray[5].alpha = 0;
}

TEST_F(VoxelModelTest, WallAlignedOwnersAndCentredSpritesChangeTheMatrix)
{
    Owned o{read(datawriter::voxFileBytes(datawriter::sampleVoxelCube()), "c.vox")};
    ASSERT_NE(o.m, nullptr);
    Sprite s{};
    s.x = 4096;
    s.picnum = 9;
    s.xsize = s.ysize = 64;
    s.owner = 5;
    tileSizes[9] = {32, 40};
    // The matrix the quads are drawn with (the draw loads identity again at its end).
    static std::vector<float> loaded;
    gl.LoadMatrixf = [](const GLfloat *m) { loaded.assign(m, m + 16); };
    auto matrix = [&]
    {
        loaded.clear();
        EXPECT_EQ(voxmodel_drawSprite(o.m, &s), 1);
        return loaded;
    };
    spriteArray[5].cstat = 0;
    const std::vector<float> plain = matrix();
    ASSERT_EQ(plain.size(), 16u);
    // A wall-aligned owner widens the model (grid x and y, columns 0 and 1) by 1.25; its height (column 2) stays.
    spriteArray[5].cstat = 0x10;
    const std::vector<float> wall = matrix();
    spriteArray[5].cstat = 0;
    ASSERT_EQ(wall.size(), 16u);
    for (int32_t r = 0; r < 3; r++)
    {
        EXPECT_NEAR(wall[r], plain[r] * 1.25f, 1e-6f);
        EXPECT_NEAR(wall[4 + r], plain[4 + r] * 1.25f, 1e-6f);
        EXPECT_NEAR(wall[8 + r], plain[8 + r], 1e-6f);
    }
    // Centred (cstat 0x80): the model moves down by y repeat x the tile's height x 2 in z units, so the matrix
    // places the grid's origin where the plain one places a point that much lower.
    s.cstat = 0x80;
    const std::vector<float> centred = matrix();
    ASSERT_EQ(centred.size(), 16u);
    for (int32_t r = 0; r < 12; r++)
        EXPECT_NEAR(centred[r], plain[r], 1e-6f);
    // The grid's z axis is column 2: a voxel is 64 x 4 z units, so 64 x 40 x 2 z units are 20 voxels.
    for (int32_t r = 0; r < 3; r++)
        EXPECT_NEAR(centred[12 + r], plain[12 + r] + 20.0f * plain[8 + r], 1e-4f);
}

TEST_F(VoxelModelTest, BoundVoxelModelsDrawThroughTheModelHook)
{
    for (const datawriter::NamedFile &f : datawriter::sampleVoxelFiles())
        writeBytes(f.name, f.data);
    const int32_t id = model_loadFile("voxcube.vox");
    ASSERT_GE(id, 0);
    ASSERT_EQ(model_bindFrameToTile(id, "", 40, 0, 0, 0), 0);
    Sprite s{};
    s.x = 4096;
    s.picnum = 40;
    s.xsize = s.ysize = 64;
    s.owner = 5;
    glmodelrec::clearCalls();
    EXPECT_EQ(model_draw(&s), 1);
    EXPECT_EQ(glmodelrec::state().immediateVertices, 24);
    // Resetting the GL textures deletes the voxel model's.
    EXPECT_NE(((VoxelModel *)modelList[id])->textures[0], 0u);
    model_freeTextures(1);
    EXPECT_EQ(((VoxelModel *)modelList[id])->textures[0], 0u);
}

} // namespace
