// thornvel-gl's voxel models in a real X server with Mesa's llvmpipe: the engine's voxel of a .def file converted
// at the GL mode entry, and the sample L shape in each format drawn as a voxel sprite in a room (palettes,
// translucent, flipped); the frames are read back, checked for the voxels' colours, kept as PNGs in the build tree
// to look at, and compared with their checksums on the Mesa version of the golden list only.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "baselayer.h"
#include "cache.h"
#include "cache1d.h"
#include "capture.h"
#include "defs.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "glwindow.h"
#include "hightile.h"
#include "hooks.h"
#include "maprecords.h"
#include "maskedpass.h"
#include "palette.h"
#include "renderfixture.h"
#include "util.h"
#include "voxelwriter.h"
#include "voxmodel.h"
#include "worldbuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int32_t W = 640, H = 480;
constexpr int16_t VOXEL_TILE = 30, KV6_TILE = 31, VOX_TILE = 32, PLATE_TILE = 33;

RenderWorld *world = nullptr;
uint8_t basePalette[768];
std::vector<uint8_t> swappedShades; // palette 1: red and blue change places

using glwindow::GoldenFrame;
#include "golden/voxmodel_gl.inc"

// The L in the room's colours: red post, green foot, blue cap; the file palette is the base palette in 6 bits.
datawriter::VoxelShape roomColoured(datawriter::VoxelShape s)
{
    for (uint8_t &c : s.colours)
        c = c == 16 ? colour(1, 31) : c == 17 ? colour(2, 31) : c == 18 ? colour(3, 31) : c;
    for (int32_t i = 0; i < 768; i++)
        s.palette[(size_t)i] = (uint8_t)(basePalette[i] >> 2);
    return s;
}

std::string conversionMessages;

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const std::string folder = glwindow::scratchFolder("glvoxel");
    ASSERT_NE(folder, "");
    world = glwindow::paletteWorld();
    // Components in multiples of 4, so that true-colour KV6 texels match the palette's.
    for (int32_t i = 0; i < 768; i++)
        basePalette[i] = (uint8_t)(world->palette[i] & 0xFC);
    memcpy(basePalettes[0], basePalette, 768);
    swappedShades.assign(256 * (SHADES + 1), 0);
    for (int32_t s = 0; s < SHADES; s++)
        for (int32_t c = 0; c < 256; c++)
        {
            const int32_t hue = c / 32 == 1 ? 3 : c / 32 == 3 ? 1 : c / 32;
            swappedShades[(size_t)s * 256 + c] = shadeTables[0][s * 256 + (c == 255 ? 255 : hue * 32 + c % 32)];
        }
    shadeTables[1] = swappedShades.data();
    glwindow::readBackSettings();
    r_texcache = 0;
    std::string log;
    ASSERT_EQ(glwindow::enterMode(W, H, &log), 0) << log;
    glwindow::readBackSettings();
    r_texcache = 0;
    ConsoleCapture capture;

    // The L in all three formats; the .def binds the KVX as an engine voxel and the others as models.
    searchPathClear();
    ASSERT_EQ(searchPathAdd(folder.c_str(), 0), 0);
    const datawriter::VoxelShape l = roomColoured(datawriter::sampleVoxelL());
    ASSERT_TRUE(datawriter::writeFile("voxell.kvx", datawriter::kvxFileBytes(l)));
    ASSERT_TRUE(datawriter::writeFile("voxell.kv6", datawriter::kv6FileBytes(l)));
    ASSERT_TRUE(datawriter::writeFile("voxell.vox", datawriter::voxFileBytes(l)));
    // A plate of three layers: blue on top, red, green below; seen from above only its top shows.
    datawriter::VoxelShape plate = datawriter::emptyVoxelShape(4, 4, 3);
    for (int32_t i = 0; i < 4; i++)
        for (int32_t j = 0; j < 4; j++)
            for (int32_t k = 0; k < 3; k++)
                plate.at(i, j, k) = (uint8_t)(k == 0 ? 18 : k == 1 ? 16 : 17);
    ASSERT_TRUE(datawriter::writeFile("plate.vox", datawriter::voxFileBytes(roomColoured(plate))));
    static uint8_t pixels[4][32 * 32];
    for (int16_t t : {VOXEL_TILE, KV6_TILE, VOX_TILE, PLATE_TILE})
    {
        memset(pixels[t - VOXEL_TILE], colour(4, 20), sizeof pixels[0]);
        setTestTile(t, 32, 32, pixels[t - VOXEL_TILE]);
    }
    // The engine's voxel levels live in the memory cache.
    static void *cacheMemory = malloc(4 << 20);
    cacheInit(&engineCache, cacheMemory, 4 << 20);
    hightile_resetAll();
    r_models = 1;
    model_startup();
    // Each file from the same placement sequence, so that the three formats give the same atlas.
    const std::string defs[4] = {
        "voxel \"voxell.kvx\" { tile " + std::to_string(VOXEL_TILE) + " }\n",
        "model \"voxell.kv6\" { frame { name \"l\" tile " + std::to_string(KV6_TILE) + " } }\n",
        "model \"voxell.vox\" { frame { name \"l\" tile " + std::to_string(VOX_TILE) + " } }\n",
        "model \"plate.vox\" { frame { name \"p\" tile " + std::to_string(PLATE_TILE) + " } }\n"};
    for (int32_t i = 0; i < 4; i++)
    {
        const std::string name = "voxels" + std::to_string(i) + ".def";
        ASSERT_TRUE(datawriter::writeFile(name, datawriter::bytesOf(defs[i])));
        srand(3);
        ASSERT_EQ(0, defsLoadAll(name.c_str()));
    }
    (void)capture.take();
    ASSERT_EQ(3, modelCount);
    // The engine's voxel has its file but no GL model until the next GL mode entry.
    ASSERT_NE(defsVoxelFileNames[0], nullptr);
    ASSERT_EQ(defsVoxelModels[0], nullptr);
    srand(3);
    ASSERT_EQ(videoEnter3DMode(0, W, H, 32, 1), 0);
    conversionMessages = capture.take();
}

int32_t countNear(const std::vector<uint8_t> &rgba, int r, int g, int b)
{
    int32_t n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += std::abs(rgba[i] - r) < 24 && std::abs(rgba[i + 1] - g) < 24 && std::abs(rgba[i + 2] - b) < 24;
    return n;
}

struct Look
{
    uint16_t cstat = 0;
    uint8_t palette = 0;
    int16_t angle = 256;
    int16_t tile = VOXEL_TILE;
};

// The voxel sprite on the room's floor 1536 in front of the eye.
void drawVoxel(const Look &look)
{
    markedRoom();
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawrooms(-1536, 0, -6144, 0, 100 << 16, 0);
    Sprite s{};
    s.picnum = look.tile;
    s.xsize = s.ysize = 160;
    s.ang = look.angle;
    s.owner = 3;
    s.cstat = (uint16_t)(look.cstat | 0x30);
    s.palnum = look.palette;
    s.blend = 0;
    glDrawState.shade = 0;
    spriteArray[3].cstat = 0;
    spriteArray[3].palnum = look.palette;
    if (look.tile == VOXEL_TILE)
        EXPECT_EQ(1, voxmodel_draw(defsVoxelModels[0], &s));
    else
        EXPECT_EQ(1, model_draw(&s));
}

} // namespace

TEST(GlVoxels, TheEngineVoxelIsConvertedAtModeEntry)
{
    start();
    ASSERT_EQ(renderMode, 3);
    EXPECT_NE(conversionMessages.find("Generating voxel models for GLPoly. This may take a while...\n"),
              std::string::npos)
        << conversionMessages;
    ASSERT_NE(defsVoxelModels[0], nullptr);
    EXPECT_EQ(((VoxelModel *)defsVoxelModels[0])->base.kind, MODEL_KIND_VOXEL);
    // Nothing is pending at the next entry: the models are made again without the message.
    ConsoleCapture capture;
    srand(3);
    ASSERT_EQ(videoEnter3DMode(0, W, H, 32, 1), 0);
    EXPECT_EQ(capture.take().find("Generating"), std::string::npos);
    ASSERT_NE(defsVoxelModels[0], nullptr);
}

TEST(GlVoxels, VoxelSpritesInARoom)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    struct Frame
    {
        const char *name;
        Look look;
        // The colours that must show, with the least pixel count of each.
        int red, green, blue;
    } frames[] = {
        {"l-kvx", {}, 1000, 300, 30},
        {"l-kv6", {0, 0, 256, KV6_TILE}, 1000, 300, 30},
        {"l-vox", {0, 0, 256, VOX_TILE}, 1000, 300, 30},
        {"l-turned", {0, 0, 1024 + 256}, 800, 500, 30},
        {"l-palette1", {0, 1}, 30, 300, 1000}, // red and blue change places
        {"l-translucent", {0x2}, 0, 150, 0},   // blended with the wall behind
        {"l-xflipped", {0x4}, 1000, 300, 30},  // the cap on the other side
        {"l-yflipped", {0x8}, 1000, 300, 30},  // upside down in its box
        // Seen from above only the top of the layered plate and its sides show, not its floor (green).
        {"plate", {0, 0, 0, PLATE_TILE}, 200, 200, 400},
    };
    glwindow::GoldenList golden("voxmodel", voxmodelMesaVersion, voxmodelGolden);
    golden.reportNotCompared();
    std::vector<uint32_t> crcs;
    for (const Frame &fr : frames)
    {
        SCOPED_TRACE(fr.name);
        drawVoxel(fr.look);
        const std::vector<uint8_t> rgba = glwindow::readUpright(W, H);
        glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glvoxel_" + fr.name + ".png",
                            glimages::png(W, H, rgba, true));
        const int r = countNear(rgba, basePalette[63 * 3], basePalette[63 * 3 + 1], basePalette[63 * 3 + 2]);
        const int g = countNear(rgba, basePalette[95 * 3], basePalette[95 * 3 + 1], basePalette[95 * 3 + 2]);
        const int b = countNear(rgba, basePalette[127 * 3], basePalette[127 * 3 + 1], basePalette[127 * 3 + 2]);
        printf("%s: red %d, green %d, blue %d pixels\n", fr.name, r, g, b);
        EXPECT_GE(r, fr.red) << "build/glvoxel_" << fr.name << ".png";
        EXPECT_GE(g, fr.green) << "build/glvoxel_" << fr.name << ".png";
        EXPECT_GE(b, fr.blue) << "build/glvoxel_" << fr.name << ".png";
        const uint32_t crc = crc32OfBuffer(rgba.data(), rgba.size(), 0);
        crcs.push_back(crc);
        const uint32_t want = golden.add(fr.name, crc);
        if (golden.comparing())
        {
            EXPECT_EQ(crc, want) << "the frame differs from its golden checksum (build/glvoxel_" << fr.name << ".png)";
        }
    }
    // One model in three formats draws the same frame.
    EXPECT_EQ(crcs[0], crcs[1]);
    EXPECT_EQ(crcs[0], crcs[2]);
    if (golden.updating())
    {
        ASSERT_TRUE(golden.write(THORNVEL_SOURCE_DIR));
    }
}

// The engine's voxel drawn by both renderers in the same view: the pixels where each frame differs from its own
// empty room are the model's; their outlines must agree. build/glvoxel_beside_software.png shows the GL frame, the
// software frame and the two outlines (red GL only, blue software only, white both).
TEST(GlVoxels, TheVoxelBesideTheSoftwareRenderer)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    renderStackCollectSprites = 1;
    voxelScale[0] = 65536; // as the engine's start sets every slot
    auto software = [&](bool withVoxel)
    {
        markedRoom();
        if (withVoxel)
        {
            const int32_t i = spriteInsert(0, 0);
            Sprite &s = spriteArray[i];
            s = Sprite{};
            s.sectnum = 0;
            s.picnum = 0; // the voxel slot
            s.cstat = 0x30;
            s.xsize = s.ysize = 160;
            s.ang = 256;
            s.owner = -1;
            spriteExtArray[i] = SpriteExt{};
        }
        // Above 8 bits per pixel the layer's frame lock hands out no 8-bit frame: the frame is kept as a tile's.
        renderMode = 0;
        memset(world->frame, 0, (size_t)W * H);
        frameTarget.drawingToTile = 1;
        frameTarget.pixels = world->frame;
        frameTarget.bytesPerLine = W;
        drawrooms(-1536, 0, -6144, 0, 100 << 16, 0);
        renderMaskedPass();
        frameTarget.drawingToTile = 0;
        renderMode = 3;
        std::vector<uint8_t> rgba((size_t)W * H * 4);
        for (size_t p = 0; p < (size_t)W * H; p++)
        {
            memcpy(&rgba[p * 4], &basePalette[world->frame[p] * 3], 3);
            rgba[p * 4 + 3] = 255;
        }
        return rgba;
    };
    auto glFrame = [&](bool withVoxel)
    {
        if (withVoxel)
            drawVoxel(Look{});
        else
        {
            markedRoom();
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawrooms(-1536, 0, -6144, 0, 100 << 16, 0);
        }
        return glwindow::readUpright(W, H);
    };
    const std::vector<uint8_t> swRoom = software(false), sw = software(true);
    const std::vector<uint8_t> glRoom = glFrame(false), glv = glFrame(true);
    std::vector<uint8_t> side((size_t)W * 3 * H * 4, 255);
    int32_t both = 0, glOnly = 0, swOnly = 0;
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++)
        {
            const size_t p = ((size_t)y * W + x) * 4;
            const bool g = memcmp(&glv[p], &glRoom[p], 3) != 0, s = memcmp(&sw[p], &swRoom[p], 3) != 0;
            both += g && s;
            glOnly += g && !s;
            swOnly += s && !g;
            uint8_t *row = &side[((size_t)y * W * 3) * 4];
            memcpy(&row[(size_t)x * 4], &glv[p], 4);
            memcpy(&row[((size_t)W + x) * 4], &sw[p], 4);
            uint8_t *d = &row[((size_t)2 * W + x) * 4];
            d[0] = g ? 255 : 0;
            d[1] = g && s ? 255 : 0;
            d[2] = s ? 255 : 0;
        }
    glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glvoxel_beside_software.png",
                        glimages::png(W * 3, H, side, true));
    const double overlap = (double)both / (double)std::max(1, both + glOnly + swOnly);
    printf("voxel pixels: both %d, GL only %d, software only %d; overlap %.3f\n", both, glOnly, swOnly, overlap);
    EXPECT_GT(both, 1000) << "build/glvoxel_beside_software.png";
    EXPECT_GT(overlap, 0.75) << "the renderers draw the voxel in different places (build/glvoxel_beside_software.png)";
}
