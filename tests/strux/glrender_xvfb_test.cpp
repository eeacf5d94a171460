// thornvel-gl's OpenGL renderer in a real X server with Mesa's llvmpipe: the first 32-bit mode set prints the GL
// header and starts the renderer, a palette-shaded tile read back from the back buffer before the swap, the bind
// cache after a delete, the compile and link logs, and the vertex stream drawing one image whatever its length
// and kind. ctest runs it twice: as the driver comes, and with sync objects, buffer storage, texture_rg and
// GL 3 withheld (the orphaning stream and GL_LUMINANCE sheets). Replacement textures go through the texture
// cache: llvmpipe compresses them, a second start uploads the stored levels and draws the same picture. The scene
// pass's GL state is read back, and polygons clipped by its span list reach the screen.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "capture.h"
#include "divide.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glpolygon.h"
#include "glscene.h"
#include "glspans.h"
#include "drawrooms.h"
#include "render2d.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "glimages.h"
#include "glwindow.h"
#include "hightile.h"
#include "texcache.h"
#include "cache1d.h"
#include "palette.h"
#include "sheetpack.h"
#include "tiles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int32_t kShades = 32, kTile = 5, kSide = 16;
const bool withheld = getenv("MESA_EXTENSION_OVERRIDE") != nullptr;

std::vector<uint8_t> tableZero, tableNine;
std::string startLog;

// The palette: a distinct colour per index; shade table 0 row s maps i to (i + 3s) mod 255 (255 stays 255);
// table 9 is table 0 reversed.
void makePalette(void)
{
    for (int32_t i = 0; i < 256; i++)
    {
        basePalettes[0][i * 3 + 0] = (uint8_t)i;
        basePalettes[0][i * 3 + 1] = (uint8_t)(255 - i);
        basePalettes[0][i * 3 + 2] = (uint8_t)(i * 7);
    }
    numshades = kShades;
    tableZero.assign(256 * (kShades + 1), 0);
    tableNine.assign(256 * (kShades + 1), 0);
    for (int32_t s = 0; s < kShades; s++)
        for (int32_t i = 0; i < 256; i++)
        {
            tableZero[s * 256 + i] = i == 255 ? 255 : (uint8_t)((i + 3 * s) % 255);
            tableNine[s * 256 + i] = i == 255 ? 255 : (uint8_t)(254 - (i + 3 * s) % 255);
        }
    shadeTables[0] = tableZero.data();
    shadeTables[9] = tableNine.data();
    memset(paletteFullbright, 0, sizeof paletteFullbright);
}

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ASSERT_NE(glwindow::scratchFolder("glwindow"), "");
    divideTableInit();
    makePalette();
    tileSizes[kTile] = {kSide, kSide};
    tileSizes[6] = {1, 1};
    tileSizes[7] = {3, 200};
    tileSizes[8] = {30000, 4}; // wider than any sheet: left out of the packing
    EXPECT_EQ(glwindow::enterMode(640, 480, &startLog), 0);
}

void ortho(void)
{
    gl.Viewport(0, 0, 640, 480);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0, 640, 0, 480, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.MatrixMode(GL_TEXTURE);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
}

std::vector<uint8_t> readBack(int32_t w, int32_t h)
{
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void quad(float x, float y, float size)
{
    const float v[20] = {x, y, 0, 0, 0, x + size, y, 0, 1, 0, x + size, y + size, 0, 1, 1, x, y + size, 0, 0, 1};
    glpoly_drawStream(v, 4);
}

TEST(GlRenderer, FirstModeSetStartsTheRenderer)
{
    start();
    ASSERT_EQ(glUnavailable, 0) << startLog;
    EXPECT_EQ(renderMode, 3);
    const std::string header =
        std::string("OpenGL information\n ") + glinfo.vendor + " " + glinfo.renderer + " " + glinfo.version + "\n";
    EXPECT_NE(startLog.find(header), std::string::npos) << startLog;
    EXPECT_EQ(startLog.find(" BGRA textures:"), std::string::npos) << "the first detection prints the header only";
    EXPECT_EQ(glinfo.printedOnce, 1);
    EXPECT_NE(strstr(glinfo.renderer, "llvmpipe"), nullptr) << glinfo.renderer;
    const bool failed =
        startLog.find("Compile Status") != std::string::npos || startLog.find("Link Status") != std::string::npos;
    EXPECT_FALSE(failed) << startLog;
    const char *fallback = "Your OpenGL implementation doesn't support the required extensions for persistent "
                           "stream buffers. Disabling...\n";
    EXPECT_EQ(startLog.find(fallback) != std::string::npos, withheld) << startLog;
    EXPECT_EQ(glStream.persistent, withheld ? 0 : 1);
    EXPECT_EQ(r_persistentStreamBuffer, withheld ? 0 : 1);
    EXPECT_EQ(glSheets.redFormat, withheld ? GL_LUMINANCE : GL_RED);
    EXPECT_EQ(glSheets.count, 1) << "only the sheets in use are made";
    EXPECT_GE(glSheets.side, 2048);
    for (int32_t t : {5, 6, 7})
        EXPECT_EQ(glpoly_sheetLookup(t + 1, nullptr), 1) << t;
    EXPECT_EQ(glpoly_sheetLookup(8 + 1, nullptr), 0);
    EXPECT_EQ(glpoly_sheetLookup(0, nullptr), 1) << "the blank";
    // A later glinfo prints everything, the whole extension list last.
    ConsoleCapture capture;
    osdExecuteLine("glinfo");
    const std::string all = capture.take();
    EXPECT_NE(all.find(" Sync:                    "), std::string::npos);
    const std::string ext = glinfo.extensions;
    ASSERT_GT(ext.size(), 2048u);
    EXPECT_NE(all.find(" Extensions:\n" + ext), std::string::npos);
}

// Every index through program A gives its palette entry exactly, through every shade row of two tables, and
// index 255 lets the background through; program B with detail and glow off draws the same.
TEST(GlRenderer, PaletteShadedTileReadsBackExactly)
{
    start();
    ASSERT_EQ(renderMode, 3);
    SheetPlacement p{};
    ASSERT_EQ(glpoly_sheetLookup(kTile + 1, &p), 1);
    std::vector<uint8_t> indices(kSide * kSide);
    for (int32_t i = 0; i < kSide * kSide; i++)
        indices[i] = (uint8_t)i; // sheet texel (x, y) holds y * 16 + x
    glpoly_setActiveTexture(GL_TEXTURE0);
    glpoly_bindTexture(GL_TEXTURE_2D, glSheets.textures[p.sheet]);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, kSide, kSide, glSheets.redFormat, GL_UNSIGNED_BYTE, indices.data());
    ortho();
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Color4f(1, 1, 1, 1);
    const float s = (float)glSheets.side;
    for (uint32_t program : {glpoly_programA, glpoly_programB})
        for (int32_t table : {0, 9})
            for (int32_t shade = 0; shade < kShades; shade++)
            {
                SCOPED_TRACE(testing::Message()
                             << (program == glpoly_programA ? "A" : "B") << " table " << table << " shade " << shade);
                gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
                gl.Clear(GL_COLOR_BUFFER_BIT);
                glpoly_bindStreamBuffer();
                glpoly_usePaletteProgram(program);
                glpoly_setTexturePosSize(p.x / s, p.y / s, kSide / s, kSide / s);
                glpoly_setFogUniform(0);
                glpoly_setPalswap(table, shade);
                quad(0, 0, kSide);
                const std::vector<uint8_t> rgba = readBack(kSide, kSide);
                const uint8_t *rows = shadeTables[table] + shade * 256;
                int32_t wrong = 0;
                for (int32_t py = 0; py < kSide; py++)
                    for (int32_t px = 0; px < kSide; px++)
                    {
                        const int32_t index = px * kSide + py;
                        const uint8_t *got = &rgba[(size_t)(py * kSide + px) * 4];
                        uint8_t want[3] = {0, 0, 255};
                        if (index != 255)
                            memcpy(want, basePalettes[0] + rows[index] * 3, 3);
                        if (memcmp(got, want, 3) && wrong++ < 4)
                            ADD_FAILURE() << "pixel " << px << "," << py << " index " << index << ": got "
                                          << (int)got[0] << " " << (int)got[1] << " " << (int)got[2] << " want "
                                          << (int)want[0] << " " << (int)want[1] << " " << (int)want[2];
                    }
                ASSERT_EQ(wrong, 0);
            }
    gl.Disable(GL_BLEND);
}

// Turning detail mapping on in A switches to B, and the values set in A arrive there unchanged.
TEST(GlRenderer, DetailMappingSwitchesProgramsKeepingUniforms)
{
    start();
    ASSERT_NE(gl.GetUniformfv, nullptr);
    glpoly_bindStreamBuffer();
    glpoly_usePaletteProgram(glpoly_programA);
    glpoly_setTexturePosSize(0.25f, 0.5f, 0.125f, 0.0625f);
    glpoly_setColorOnlyUniform(1);
    glpoly_setDetailMapping(1);
    EXPECT_EQ(glpoly_activeProgram, glpoly_programB);
    float pos[4] = {}, colorOnly = 0, detail = 0;
    gl.GetUniformfv(glpoly_programB, gl.GetUniformLocation(glpoly_programB, "u_texturePosSize"), pos);
    gl.GetUniformfv(glpoly_programB, gl.GetUniformLocation(glpoly_programB, "u_useColorOnly"), &colorOnly);
    gl.GetUniformfv(glpoly_programB, gl.GetUniformLocation(glpoly_programB, "u_useDetailMapping"), &detail);
    EXPECT_EQ(pos[0], 0.25f);
    EXPECT_EQ(pos[1], 0.5f);
    EXPECT_EQ(pos[2], 0.125f);
    EXPECT_EQ(pos[3], 0.0625f);
    EXPECT_EQ(colorOnly, 1.0f);
    EXPECT_EQ(detail, 1.0f);
    glpoly_setDetailMapping(0);
    glpoly_setColorOnlyUniform(0);
    EXPECT_EQ(glpoly_activeProgram, glpoly_programB) << "B stays";
}

// A deleted texture's name handed out again is bound, not skipped by the cache.
TEST(GlRenderer, BindCacheForgetsDeletedNames)
{
    start();
    ASSERT_EQ(renderMode, 3);
    glpoly_setActiveTexture(GL_TEXTURE0);
    // A compatibility context makes a texture of any name bound: the name just deleted stands for a new one.
    uint32_t t = 0;
    gl.GenTextures(1, &t);
    glpoly_bindTexture(GL_TEXTURE_2D, t);
    glpoly_deleteTextures(1, &t);
    GLint bound = -1;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "GL reverts to texture 0";
    glpoly_bindTexture(GL_TEXTURE_2D, t);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, t) << "the new texture of the old name is bound";
    glpoly_deleteTextures(1, &t);
}

// A shader that does not compile prints its status and log, and so does the program that fails to link.
TEST(GlRenderer, CompileAndLinkLogsArePrinted)
{
    start();
    ConsoleCapture capture;
    uint32_t bad = glpoly_compileShader(GL_FRAGMENT_SHADER, "#version 110\nvoid main() { gl_FragColor = nope; }\n");
    EXPECT_NE(bad, 0u) << "still returned";
    std::string out = capture.take();
    EXPECT_EQ(out.rfind("Compile Status: 0\nLog:\n", 0), 0u) << out;
    uint32_t program = gl.CreateProgram();
    gl.AttachShader(program, bad);
    glpoly_linkProgram(program);
    out = capture.take();
    EXPECT_EQ(out.rfind("Link Status: 0\nLog:\n", 0), 0u) << out;
    EXPECT_GT(out.size(), strlen("Link Status: 0\nLog:\n\n"));
}

// 100,000 polygons of three to eight corners draw the same picture through a stream of 8 or 30,000 vertices,
// persistent (where the driver has it) or orphaning.
TEST(GlRenderer, StreamDrawsOneImageWhateverItsLength)
{
    start();
    struct Config
    {
        int32_t length, persistent;
    };
    const Config configs[] = {{8, 1}, {30000, 1}, {8, 0}, {30000, 0}};
    std::vector<uint8_t> first;
    for (const Config &c : configs)
    {
        SCOPED_TRACE(testing::Message() << "N " << c.length << " persistent " << c.persistent);
        r_drawpolyVertsBufferLength = c.length;
        r_persistentStreamBuffer = c.persistent;
        glpoly_initRenderer();
        EXPECT_EQ(glStream.persistent, c.persistent && !withheld ? 1 : 0);
        EXPECT_EQ(glStream.length, c.length);
        gl.UseProgram(0);
        glpoly_currentProgram = 0;
        gl.Disable(GL_TEXTURE_2D);
        ortho();
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        uint32_t seed = 99;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int32_t i = 0; i < 100000; i++)
        {
            const int32_t n = 3 + (int32_t)(next() % 6);
            const float cx = (float)(next() % 64), cy = (float)(next() % 64);
            float v[40];
            for (int32_t k = 0; k < n; k++)
            {
                const float a = 6.2831853f * (float)k / (float)n;
                v[k * 5 + 0] = cx + 3.0f * cosf(a);
                v[k * 5 + 1] = cy + 3.0f * sinf(a);
                v[k * 5 + 2] = 0;
                v[k * 5 + 3] = v[k * 5 + 4] = 0;
            }
            gl.Color4f((float)(i & 255) / 255.0f, (float)((i >> 8) & 255) / 255.0f, (float)(n * 30) / 255.0f, 1);
            glpoly_drawStream(v, n);
        }
        ASSERT_EQ(glStream.dropFrame, 0);
        const std::vector<uint8_t> image = readBack(64, 64);
        if (first.empty())
        {
            first = image;
            int32_t lit = 0;
            for (size_t k = 0; k < image.size(); k += 4)
                lit += image[k] | image[k + 1] | image[k + 2] ? 1 : 0;
            EXPECT_GT(lit, 64 * 64 * 9 / 10) << "the polygons cover the area";
        }
        else
            EXPECT_TRUE(image == first) << "the same picture";
    }
    r_drawpolyVertsBufferLength = 30000;
    r_persistentStreamBuffer = 1;
}

// A failed fence wait drops the rest of the frame (the caller still holds the old mapping) and sets the mode
// again at the frame's end, with persistent buffering off.
TEST(GlRenderer, FailedFenceWaitDropsTheFrameAndResetsAtItsEnd)
{
    start();
    if (withheld)
        GTEST_SKIP() << "no sync objects: nothing to wait on";
    r_drawpolyVertsBufferLength = 8;
    r_persistentStreamBuffer = 1;
    glpoly_initRenderer();
    ASSERT_EQ(glStream.persistent, 1);
    static int notASync;
    glStream.fences[1] = &notASync; // GL refuses to wait on it
    ConsoleCapture capture;
    const float v[40] = {};
    glpoly_drawStream(v, 8); // fills part 0
    glpoly_drawStream(v, 8); // moves to part 1 and waits
    const std::string out = capture.take();
    EXPECT_NE(out.find("glpoly_waitForSubBuffer: Wait failed! Error 0x"), std::string::npos) << out;
    EXPECT_NE(out.find(". Disabling r_persistentStreamBuffer.\n"), std::string::npos) << out;
    EXPECT_EQ(glStream.dropFrame, 1);
    EXPECT_EQ(r_persistentStreamBuffer, 0);
    const int32_t position = glStream.position;
    glpoly_drawStream(v, 3);
    EXPECT_EQ(glStream.position, position) << "the rest of the frame is dropped";
    glpoly_endFrame();
    EXPECT_EQ(glStream.dropFrame, 0);
    EXPECT_EQ(glStream.persistent, 0) << "the mode set restarted the renderer without persistent buffering";
    EXPECT_EQ(renderMode, 3);
    r_drawpolyVertsBufferLength = 30000;
    r_persistentStreamBuffer = 1;
}

// Draws a texture 1:1 into the lower left corner with the fixed-function path and reads it back.
std::vector<uint8_t> drawTexture(uint32_t texture, int32_t w, int32_t h)
{
    gl.UseProgram(0);
    glpoly_currentProgram = 0;
    glpoly_bindStreamBuffer();
    gl.UseProgram(0);
    glpoly_currentProgram = 0;
    ortho();
    gl.Disable(GL_BLEND);
    gl.Enable(GL_TEXTURE_2D);
    gl.Color4f(1, 1, 1, 1);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    glpoly_setActiveTexture(GL_TEXTURE0);
    glpoly_bindTexture(GL_TEXTURE_2D, texture);
    const float x = (float)w, y = (float)h;
    const float v[20] = {0, 0, 0, 0, 0, x, 0, 0, 1, 0, x, y, 0, 1, 1, 0, y, 0, 0, 1};
    glpoly_drawStream(v, 4);
    return readBack(w, h);
}

std::vector<std::vector<uint8_t>> compressedLevels(uint32_t texture)
{
    std::vector<std::vector<uint8_t>> levels;
    glpoly_bindTexture(GL_TEXTURE_2D, texture);
    for (int32_t level = 0; level < 16; level++)
    {
        GLint compressed = 0, size = 0, w = 0, h = 0;
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (compressed != GL_TRUE || size <= 0)
            break;
        levels.emplace_back((size_t)size);
        gl.GetCompressedTexImage(GL_TEXTURE_2D, level, levels.back().data());
        if (w <= 1 && h <= 1)
            break;
    }
    return levels;
}

std::string cwdFile(const char *name)
{
    char here[4096] = {};
    return std::string(getcwd(here, sizeof here) ? here : ".") + "/" + name;
}

long fileSize(const char *name)
{
    FILE *f = fopen(name, "rb");
    if (!f)
        return -1;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fclose(f);
    return n;
}

// Copies the read-back pictures side by side, top row first, into a PNG in the build tree to look at.
void writeStrip(const char *name, const std::vector<std::vector<uint8_t>> &pictures, int32_t w, int32_t h)
{
    const int32_t n = (int32_t)pictures.size();
    std::vector<uint8_t> rgba((size_t)w * n * h * 4);
    for (int32_t i = 0; i < n; i++)
        for (int32_t y = 0; y < h; y++)
            memcpy(&rgba[(((size_t)(h - 1 - y) * n * w) + (size_t)i * w) * 4], &pictures[(size_t)i][(size_t)y * w * 4],
                   (size_t)w * 4);
    for (size_t t = 3; t < rgba.size(); t += 4)
        rgba[t] = 255;
    glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/" + name, glimages::png(w * n, h, rgba, true));
}

class GlTextures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start();
        ASSERT_EQ(renderMode, 3);
        searchPathClear();
        char here[4096] = {};
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        searchPathAdd(here, 0);
        videoHardwareGamma = 1; // colours as the pictures give them
        r_texfilter = 0;
        r_hightile = 1;
        hightile_resetAll();
    }
    void TearDown() override
    {
        glpoly_skyboxFace = 0;
        r_texcompr = 1;
        r_texcache = 2;
        hightile_resetAll();
    }
};

// llvmpipe makes the generic compressed format DXT5; the second start takes the same levels from the cache and
// draws the same picture, and the independent reader agrees with the files.
TEST_F(GlTextures, SecondStartLoadsReplacementsFromTheCache)
{
    ASSERT_EQ(glinfo.textureCompression, 1) << "llvmpipe offers texture compression";
    tileSizes[30] = {32, 32};
    const std::vector<uint8_t> picture = glimages::png(64, 64, glimages::pattern(64, 64, nullptr), false);
    ASSERT_TRUE(glimages::writeFile("rep.png", picture));
    ASSERT_EQ(hightile_setReplacement(30, 0, "rep.png", -1.0f, 1, 1, 1, 1, 0), 0);
    r_texcompr = 1;
    r_texcache = 2;
    ConsoleCapture capture;
    TextureCacheEntry *first = glpoly_fetchTexture(30, 0, 0, 0);
    ASSERT_NE(first, nullptr) << capture.take();
    glpoly_bindTexture(GL_TEXTURE_2D, first->glName);
    GLint format = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    EXPECT_EQ(texcache_entryCount(), 1) << capture.take();
    const std::vector<std::vector<uint8_t>> levels = compressedLevels(first->glName);
    EXPECT_EQ(levels.size(), 7u) << "64 x 64 down to 1 x 1";
    const std::vector<uint8_t> image = drawTexture(first->glName, 64, 64);
    const long stored = fileSize("textures");
    ASSERT_GT(stored, 20);

    // The second start.
    glpoly_resetTextures();
    glpoly_initRenderer();
    capture.take();
    TextureCacheEntry *second = glpoly_fetchTexture(30, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(capture.take().find("cache miss"), std::string::npos);
    EXPECT_EQ(fileSize("textures"), stored) << "nothing stored again: the texture came from the cache";
    EXPECT_TRUE(compressedLevels(second->glName) == levels) << "the stored levels uploaded as they were";
    EXPECT_TRUE(drawTexture(second->glName, 64, 64) == image) << "the first start's picture";
    EXPECT_EQ(second->xScale, 2.0f);

    // The Python reader recomputes the key and unpacks the levels the driver gave.
    if (system("/usr/bin/python3 -c 'import xxhash, lz4.block' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs python3-xxhash and python3-lz4";
    std::string line = "x rep.png " + std::to_string(picture.size()) + " 0 0";
    char key[TEXCACHE_KEY_SIZE];
    ASSERT_NE(texcache_makeKey(key, "rep.png", (int32_t)picture.size(), 0, 0), nullptr);
    line[0] = 0;
    line = std::string(key) + line.substr(1);
    for (const std::vector<uint8_t> &l : levels)
    {
        line += " ";
        static const char hex[] = "0123456789abcdef";
        for (uint8_t b : l)
            line += {hex[b >> 4], hex[b & 15]};
    }
    FILE *m = fopen("manifest", "wb");
    ASSERT_NE(m, nullptr);
    fprintf(m, "%s\n", line.c_str());
    fclose(m);
    const std::string command = "/usr/bin/python3 " + std::string(THORNVEL_SOURCE_DIR) +
                                "/tests/strux/texcache_reader.py " + cwdFile("textures") + " " + cwdFile("manifest");
    EXPECT_EQ(system(command.c_str()), 0) << command;
}

// Each tint mode reaches the screen exactly as the tint formulas give it; uncompressed, so texels stay exact.
TEST_F(GlTextures, TintModesReachTheScreen)
{
    r_texcompr = 0;
    tileSizes[31] = {16, 16};
    const std::vector<uint8_t> rgba = glimages::pattern(32, 32, nullptr);
    ASSERT_TRUE(glimages::writeFile("tint.png", glimages::png(32, 32, rgba, false)));
    ASSERT_EQ(hightile_setReplacement(31, 0, "tint.png", -1.0f, 1, 1, 1, 1, 0), 0);
    const uint16_t modes[] = {0,
                              HICTINT_GRAYSCALE,
                              HICTINT_INVERT,
                              HICTINT_COLORIZE,
                              HICTINT_BLEND_SCREEN,
                              HICTINT_BLEND_OVERLAY,
                              HICTINT_BLEND_HARDLIGHT,
                              HICTINT_GRAYSCALE | HICTINT_COLORIZE | HICTINT_BLEND_OVERLAY};
    std::vector<std::vector<uint8_t>> strip;
    for (int32_t i = 0; i < (int32_t)(sizeof modes / sizeof modes[0]); i++)
    {
        SCOPED_TRACE(testing::Message() << "tint flags 0x" << std::hex << modes[i]);
        const int32_t palette = 1 + i;
        hightile_setTint(palette, 200, 90, 30, 0, 0, 0, modes[i]);
        TextureCacheEntry *r = glpoly_fetchTexture(31, palette, 0, 0);
        ASSERT_NE(r, nullptr);
        const std::vector<uint8_t> got = drawTexture(r->glName, 32, 32);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 32; y++)
            for (int32_t x = 0; x < 32; x++)
            {
                const uint8_t *s = &rgba[((size_t)y * 32 + x) * 4];
                uint8_t want[3] = {s[0], s[1], s[2]};
                hightile_tintTexel(&want[0], &want[1], &want[2], hightileTints[palette], modes[i]);
                const uint8_t *g = &got[((size_t)y * 32 + x) * 4];
                if (memcmp(g, want, 3) && wrong++ < 3)
                    ADD_FAILURE() << "texel " << x << "," << y << ": got " << (int)g[0] << " " << (int)g[1] << " "
                                  << (int)g[2] << " want " << (int)want[0] << " " << (int)want[1] << " "
                                  << (int)want[2];
            }
        EXPECT_EQ(wrong, 0);
        strip.push_back(got);
    }
    writeStrip("gl_tints.png", strip, 32, 32);
}

// The six faces of a skybox each give their own picture.
TEST_F(GlTextures, SkyboxFacesReachTheScreen)
{
    r_texcompr = 0;
    tileSizes[32] = {64, 64};
    const char *names[6] = {"ft.png", "rt.png", "bk.png", "lf.png", "up.png", "dn.png"};
    std::vector<std::vector<uint8_t>> faces;
    for (int32_t f = 0; f < 6; f++)
    {
        std::vector<uint8_t> rgba((size_t)16 * 16 * 4, 255);
        for (size_t t = 0; t < rgba.size(); t += 4)
        {
            rgba[t] = (uint8_t)(40 * f);
            rgba[t + 1] = (uint8_t)(t / 4);
            rgba[t + 2] = (uint8_t)(255 - 40 * f);
        }
        faces.push_back(rgba);
        ASSERT_TRUE(glimages::writeFile(names[f], glimages::png(16, 16, rgba, false)));
    }
    ASSERT_EQ(hightile_setSkybox(32, 0, names, 0), 0);
    std::vector<std::vector<uint8_t>> strip;
    for (int32_t f = 1; f <= 6; f++)
    {
        SCOPED_TRACE(testing::Message() << "face " << f);
        glpoly_skyboxFace = f;
        TextureCacheEntry *r = glpoly_fetchTexture(32, 0, 0, DAMETH_CLAMPED);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->xScale, 16.0f / 64.0f);
        const std::vector<uint8_t> got = drawTexture(r->glName, 16, 16);
        int32_t wrong = 0;
        for (size_t t = 0; t < got.size(); t += 4)
            wrong += memcmp(&got[t], &faces[(size_t)f - 1][t], 3) != 0;
        EXPECT_EQ(wrong, 0);
        strip.push_back(got);
    }
    writeStrip("gl_skybox.png", strip, 16, 16);
    glpoly_skyboxFace = 0;
}

} // namespace

// The scene pass's GL state read back, then a floor and a ceiling line through the span list: the textured
// polygons fill above the ceiling and below the floor and leave the open band between them untouched.
TEST(GlScene, PassStateAndSpanClippedPolygonsReadBack)
{
    start();
    ASSERT_EQ(renderMode, 3);
    renderAllocateWorkArrays(640, 480);
    renderSetViewWindow(0, 0, 639, 479);
    renderView.horizonFixed = 240 << 16;
    renderView.sector = -1; // the pass sets its state and the span list, then finds nothing to scan
    const int32_t hack = r_projectionhack, indexed = r_useindexedcolortextures;
    r_projectionhack = 0;
    r_useindexedcolortextures = 0;
    gl.UseProgram(0);
    glpoly_currentProgram = 0;
    glpoly_renderRooms();

    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    GLfloat projection[16] = {};
    gl.GetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 480);
    EXPECT_FLOAT_EQ(projection[5], 640);
    EXPECT_FLOAT_EQ(projection[11], 480);
    EXPECT_FLOAT_EQ(projection[14], -1);
    GLint depthFunc = 0, polygonMode[2] = {};
    gl.GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    gl.GetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_TRUE(gl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl.IsEnabled(GL_BLEND));
    EXPECT_TRUE(gl.IsEnabled(GL_TEXTURE_2D));

    static std::vector<uint8_t> texels(kSide * kSide, 10);
    tilePixels[kTile] = texels.data();
    tileLocks[kTile] = 255;
    glDrawState = GlDrawState{};
    glDrawState.tile = kTile;
    // The eye 64 units away: in front of the projection's near limit.
    glDrawState.depth[2] = 1.0 / 64;
    gl.ClearColor(0, 0, 1, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Disable(GL_DEPTH_TEST);
    gl.Color4f(1, 1, 1, 1);
    glpoly_drawBoundary(0, 300, 640, 300, 0, -1, 0, -1); // floor: fills below 300
    glpoly_drawBoundary(640, 100, 0, 100, 0, -1, 0, -1); // ceiling: fills above 100
    const std::vector<uint8_t> upright = glwindow::readUpright(640, 480);
    glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glscene_spans.png",
                        glimages::png(640, 480, upright, true));
    auto at = [&](int32_t x, int32_t y) { return &upright[((size_t)y * 640 + x) * 4]; };
    const uint8_t *tile = basePalettes[0] + shadeTables[0][10] * 3;
    struct Probe
    {
        int32_t x, y;
        bool filled;
    };
    for (const Probe &p : {Probe{5, 50, true}, Probe{600, 10, true}, Probe{320, 200, false}, Probe{5, 299, false},
                           Probe{320, 400, true}, Probe{630, 470, true}})
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const uint8_t *got = at(p.x, p.y);
        if (p.filled)
        {
            EXPECT_NEAR(got[0], tile[0], 2);
            EXPECT_NEAR(got[1], tile[1], 2);
            EXPECT_NEAR(got[2], tile[2], 2);
        }
        else
        {
            EXPECT_EQ(got[0], 0);
            EXPECT_EQ(got[1], 0);
            EXPECT_EQ(got[2], 255);
        }
    }
    tilePixels[kTile] = nullptr;
    r_projectionhack = hack;
    r_useindexedcolortextures = indexed;
    gl.Enable(GL_DEPTH_TEST);
}
