// thornvel-gl's 3D view in a real X server with Mesa's llvmpipe: views of maps built in code drawn by the GL scene
// pass (walls, portals, floors, ceilings, skies) and read back with glReadPixels, each compared with the polygons
// the same pass hands to the drawer painted with the texels their mappings name (the painting the headless tests
// compare with the software renderer). The frames are kept as PNGs in the build tree to look at; Mesa's version is
// printed. Fog off and nearest filtering: the test tiles keep a hue per region, which the comparison reads.
#include <gtest/gtest.h>

#include "sdl12layer.h"

#include "capture.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwalls.h"
#include "mirror.h"
#include "render2d.h"
#include "renderfixture.h"
#include "util.h"
#include "worldbuilder.h"

#include <cmath>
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
constexpr uint8_t NONE = 254, ANY = 253;

RenderWorld *world = nullptr;
void (*drawerSink)(const float *, int32_t, int32_t) = nullptr;

void presentNothing(void) {}

// The frames' checksums as the Mesa version named in the list drew them (another version is only reported);
// THORNVEL_UPDATE_GOLDEN=1 rewrites the list.
struct GoldenFrame
{
    const char *name;
    uint32_t crc;
};
#include "golden/glview_gl.inc"

struct Painted
{
    std::vector<float> xy;
    int16_t tile;
    double d[3], u[3], v[3];
    bool skyFill;
};
std::vector<Painted> painted;

void keep(const float *xy, int32_t n, int32_t method)
{
    if (method == -1)
        return;
    Painted p;
    p.xy.assign(xy, xy + n * 2);
    p.tile = glDrawState.tile;
    for (int i = 0; i < 3; i++)
        p.d[i] = glDrawState.depth[i], p.u[i] = glDrawState.u[i], p.v[i] = glDrawState.v[i];
    p.skyFill = glDrawState.drawingSky && p.u[0] == 0 && p.u[1] == 0 && p.u[2] == 0;
    painted.push_back(p);
}

bool inside(const Painted &p, double x, double y)
{
    const size_t n = p.xy.size() / 2;
    int sign = 0;
    for (size_t i = 0; i < n; i++)
    {
        const size_t j = (i + 1) % n;
        // A clipped polygon may repeat a point up to rounding: such an edge has no side.
        const double ex = p.xy[j * 2] - p.xy[i * 2], ey = p.xy[j * 2 + 1] - p.xy[i * 2 + 1];
        if (ex * ex + ey * ey < 1e-6)
            continue;
        const double c = (p.xy[j * 2] - p.xy[i * 2]) * (y - p.xy[i * 2 + 1]) -
                         (p.xy[j * 2 + 1] - p.xy[i * 2 + 1]) * (x - p.xy[i * 2]);
        if (c == 0)
            continue;
        const int s = c > 0 ? 1 : -1;
        if (sign && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// The colour index each pixel centre should show (hue only counts); rows top first.
std::vector<uint8_t> paint(void)
{
    std::vector<uint8_t> out((size_t)W * H, NONE);
    for (const Painted &p : painted)
    {
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (size_t i = 0; i < p.xy.size(); i += 2)
            x0 = std::min(x0, p.xy[i]), x1 = std::max(x1, p.xy[i]), y0 = std::min(y0, p.xy[i + 1]),
            y1 = std::max(y1, p.xy[i + 1]);
        for (int32_t y = std::max(0, (int32_t)y0); y < std::min(H, (int32_t)y1 + 1); y++)
            for (int32_t x = std::max(0, (int32_t)x0); x < std::min(W, (int32_t)x1 + 1); x++)
            {
                const double px = x + 0.5, py = y + 0.5;
                uint8_t &o = out[(size_t)y * W + x];
                if (o != NONE || !inside(p, px, py))
                    continue;
                const double d = p.d[0] * px + p.d[1] * py + p.d[2];
                const int32_t t = p.tile;
                if (p.skyFill || t < 0 || t >= TILE_COUNT || !tilePixels[t] || d <= 0)
                {
                    o = ANY;
                    continue;
                }
                const int32_t tw = tileSizes[t].x, th = tileSizes[t].y;
                int32_t rows = 1;
                while (rows < th)
                    rows <<= 1;
                int64_t iu = (int64_t)std::floor((p.u[0] * px + p.u[1] * py + p.u[2]) / d) % tw;
                int64_t iv = (int64_t)std::floor((p.v[0] * px + p.v[1] * py + p.v[2]) / d) % rows;
                iu += iu < 0 ? tw : 0;
                iv += iv < 0 ? rows : 0;
                o = iv < th ? tilePixels[t][iu * th + iv] : ANY;
            }
    }
    return out;
}

// The hue of a read-back colour: the palette entry nearest to it.
int32_t hueOf(const uint8_t *rgb)
{
    int32_t best = 0, bestDistance = 1 << 30;
    for (int32_t c = 0; c < 255; c++)
    {
        const uint8_t *p = world->palette + c * 3;
        const int32_t dr = p[0] - rgb[0], dg = p[1] - rgb[1], db = p[2] - rgb[2];
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance)
            bestDistance = distance, best = c;
    }
    return best / 32;
}

void start(void)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The renderer's start opens the texture cache files in the working directory: one of the test's own.
    static char folder[] = "/tmp/thornvel-glview-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    atexit([] { (void)!system((std::string("rm -rf '") + folder + "'").c_str()); });
    world = new RenderWorld();
    memcpy(basePalettes[0], world->palette, 768);
    memset(paletteFullbright, 0, sizeof paletteFullbright);
    drawerSink = glpoly_spanPolygonSink;
    glpoly_install();
    glRenderer.frameShaderPresent = presentNothing;
    r_texfilter = 0;
    r_useindexedcolortextures = 0;
    r_projectionhack = 0;
    r_nofog = 1;
    r_hightile = 0;
    ConsoleCapture capture;
    engineRegisterCvars();
    inputFillKeyTranslation();
    initsystem();
    ASSERT_EQ(videoEnter3DMode(0, W, H, 32, 1), 0);
    (void)capture.take();
    r_texfilter = 0;
    r_useindexedcolortextures = 0;
    printf("GL: %s | %s | %s\n", glinfo.vendor ? glinfo.vendor : "?", glinfo.renderer ? glinfo.renderer : "?",
           glinfo.version ? glinfo.version : "?");
}

void buildRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-2048, -2048, 2048, 2048), -16384, 0);
    dressSector(s, TILE_MARKS);
    finishWorld();
}

void buildSteps()
{
    WorldBuilder b;
    int a = b.sector({{-2048, -1024}, {0, -1024}, {0, -512}, {0, 512}, {0, 1024}, {-2048, 1024}}, -16384, 0);
    int m = b.sector(WorldBuilder::box(0, -512, 512, 512), -12288, -2048);
    int c = b.sector({{512, -1024}, {2560, -1024}, {2560, 1024}, {512, 1024}, {512, 512}, {512, -512}}, -20480, 1024);
    b.link();
    dressSector(a);
    dressSector(m, TILE_STEP);
    dressSector(c, TILE_PANEL);
    finishWorld();
}

void buildSloped()
{
    buildRoom();
    sectorArray[0].floorflags = 2;
    sectorArray[0].floorslope = 600;
    sectorArray[0].ceilingflags = 2;
    sectorArray[0].ceilingslope = -400;
}

void buildSky()
{
    buildRoom();
    renderFreeParallaxSkies();
    renderGetParallaxSky(-1);
    sectorArray[0].ceilingflags = 1;
    sectorArray[0].ceilingpicnum = TILE_MARKS;
}

void sample7()
{
    EXPECT_TRUE(loadSample(datawriter::sampleMapVersion7(), {false, false, false}));
}

} // namespace

TEST(GlView, FramesMatchTheMappingsTheyWereDrawnWith)
{
    start();
    ASSERT_EQ(renderMode, 3);
    resetViewState();
    world->setFrame(W, H);
    const View views[] = {
        {"room-axis", buildRoom, 0, 0, -8192, 0, 100 << 16, 0},
        {"room-corner", buildRoom, -1500, 1400, -6000, 1792 << 16, 100 << 16, 0},
        {"steps", buildSteps, -1800, 100, -6144, 0, 100 << 16, 0},
        {"sloped", buildSloped, -1000, 300, -7000, 100 << 16, 100 << 16, 0},
        {"sky-ceiling", buildSky, 0, 0, -16000, 100 << 16, 100 << 16, 0},
        {"sample7", sample7, 1024, 1024, -6144, 256 << 16, 100 << 16, 0},
    };
    const bool update = getenv("THORNVEL_UPDATE_GOLDEN") != nullptr;
    const bool sameMesa = glinfo.version && strcmp(glinfo.version, glviewMesaVersion) == 0;
    if (!sameMesa && !update)
        printf("GL %s, not the golden list's %s: the frames' checksums are not compared\n",
               glinfo.version ? glinfo.version : "?", glviewMesaVersion);
    std::string listing = std::string("const char *const glviewMesaVersion = \"") +
                          (glinfo.version ? glinfo.version : "") + "\";\nconst GoldenFrame glviewGolden[] = {\n";
    for (const View &v : views)
    {
        SCOPED_TRACE(v.name);
        v.build();
        painted.clear();
        glpoly_spanPolygonSink = keep;
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        const std::vector<uint8_t> expected = paint();

        glpoly_spanPolygonSink = drawerSink;
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        std::vector<uint8_t> rgba((size_t)W * H * 4);
        gl.ReadBuffer(GL_BACK);
        gl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> upright(rgba.size());
        for (int32_t y = 0; y < H; y++)
            memcpy(&upright[(size_t)y * W * 4], &rgba[(size_t)(H - 1 - y) * W * 4], (size_t)W * 4);
        glimages::writeFile(std::string(THORNVEL_BINARY_DIR) + "/glview_" + v.name + ".png",
                            glimages::png(W, H, upright, true));

        const uint32_t crc = crc32OfBuffer(upright.data(), upright.size(), 0);
        char line[96];
        snprintf(line, sizeof line, "    {\"%s\", 0x%08X},\n", v.name, crc);
        listing += line;
        if (sameMesa && !update)
        {
            uint32_t want = 0;
            for (const GoldenFrame &g : glviewGolden)
                if (strcmp(g.name, v.name) == 0)
                    want = g.crc;
            EXPECT_EQ(crc, want) << "the frame differs from its golden checksum (build/glview_" << v.name << ".png)";
        }

        size_t differ = 0, dark = 0;
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++)
            {
                const uint8_t *got = &upright[((size_t)y * W + x) * 4];
                // Shade rows near black carry no hue.
                if (got[0] + got[1] + got[2] < 60)
                {
                    dark++;
                    continue;
                }
                const int32_t hue = hueOf(got);
                bool near = false;
                for (int32_t dy = -1; dy <= 1 && !near; dy++)
                    for (int32_t dx = -1; dx <= 1 && !near; dx++)
                    {
                        const int32_t xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= W || yy >= H)
                            continue;
                        const uint8_t e = expected[(size_t)yy * W + xx];
                        near = e == ANY || (e != NONE && e / 32 == hue);
                    }
                differ += near ? 0 : 1;
            }
        const double share = (double)differ / (W * H);
        printf("%s: %.4f of pixels differ, %zu dark\n", v.name, share, dark);
        EXPECT_LE(share, 0.02);
        EXPECT_LE(dark, (size_t)W * H / 2) << "the frame is mostly drawn";
    }
    glpoly_spanPolygonSink = drawerSink;
    if (update)
    {
        listing += "};\n";
        FILE *f = fopen((std::string(THORNVEL_SOURCE_DIR) + "/tests/strux/golden/glview_gl.inc").c_str(), "w");
        ASSERT_TRUE(f);
        fputs(listing.c_str(), f);
        fclose(f);
    }
}
