// thornvel-gl's model drawing under llvmpipe (in an X server: tests/platform/xvfb-test): 200 animated md3 models
// of 1000 triangles and 4 frames, each on its own sprite, through vertex arrays on the ring of shared buffers
// (models/ours) against immediate triangles (models/reference); the same with a see-through skin, so that every
// surface is sorted far to near (models_sorted/...); and a 256 x 256 skin made from its image (skin/reference)
// against uploaded from the texture cache after a second start (skin/ours).
#include "sdl12layer.h"

#include "baselayer.h"
#include "cache1d.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwindow.h"
#include "hightile.h"
#include "hooks.h"
#include "maprecords.h"
#include "modelwriter.h"
#include "renderfixture.h"
#include "texcache.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

using namespace renderfixture;

// TILE is the first of two tiles: a model's sprites use TILE plus its id, so 100 shows the opaque
// one and 101 the see-through one.
constexpr int32_t MODELS = 200, TILE = 100;
RenderWorld *world = nullptr;
// The two models' ids: loaded in this order.
constexpr int32_t opaque = 0, seeThrough = 1;

// A ball of 1000 triangles: 20 rings of 25 quads (two triangles each), 4 frames that breathe.
datawriter::Md3Model ball(void)
{
    datawriter::Md3Model m;
    m.name = "ball";
    m.frameNames = {"a", "b", "c", "d"};
    datawriter::Md3Surface s;
    s.name = "ball";
    // One list of positions per frame; texture coordinates and triangles are shared by all four.
    s.xyz.resize(4);
    constexpr int32_t RINGS = 20, SIDES = 25;
    // Both loops include their end value, giving 21 * 26 = 546 vertices. The last vertex of a ring
    // lies where the first does but has u = 1 instead of 0, so the skin closes without running
    // backwards over the last quad.
    for (int32_t r = 0; r <= RINGS; r++)
        for (int32_t k = 0; k <= SIDES; k++)
        {
            const double a = M_PI * r / RINGS, b = 2 * M_PI * k / SIDES;
            s.uv.push_back({(float)k / SIDES, (float)r / RINGS});
            for (int32_t f = 0; f < 4; f++)
            {
                // The radius grows from 1600 to 1900 over the frames. The largest coordinate is
                // 1600 + 1900 = 3500, well within the 16 bits of a position.
                const double radius = 1600 + 100 * f;
                s.xyz[(size_t)f].push_back({(int16_t)lrint(radius * std::sin(a) * std::cos(b)),
                                            (int16_t)lrint(radius * std::sin(a) * std::sin(b)),
                                            (int16_t)lrint(1600 + radius * std::cos(a))});
            }
        }
    for (int32_t r = 0; r < RINGS; r++)
        for (int32_t k = 0; k < SIDES; k++)
        {
            // A ring has SIDES + 1 vertices, so j is the vertex just below i: for r = 1 and k = 2,
            // i is 28 and j is 54. Two triangles for each of 20 * 25 quads make the 1000.
            const int32_t i = r * (SIDES + 1) + k, j = i + SIDES + 1;
            s.triangles.push_back({i, j, i + 1});
            s.triangles.push_back({i + 1, j, j + 1});
        }
    m.surfaces = {s};
    return m;
}

// Sets up the window, the files and both models once, and returns the same answer to every later
// caller.
bool start(void)
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    // Set before anything can fail, so a failed start is remembered and the other benchmarks skip
    // instead of trying again.
    started = true;
    const std::string folder = glwindow::scratchFolder("modelbench");
    if (folder.empty())
        return false;
    world = glwindow::paletteWorld();
    r_texfilter = 0;
    r_projectionhack = 0;
    r_nofog = 1;
    ok = glwindow::enterMode(640, 480) == 0 && renderMode == 3;
    resetViewState();
    searchPathAdd(folder.c_str(), 0);
    timerStartup(120);
    hightile_resetAll();
    std::vector<uint8_t> texels, clear;
    for (int32_t y = 0; y < 256; y++)
        for (int32_t x = 0; x < 256; x++)
        {
            // Squares of 16 texels alternate between 100 and 180. The second image has the same
            // colours, but its alpha switches between 0 and 255 every 16 columns.
            const uint8_t v = (uint8_t)(((x / 16 + y / 16) % 2) * 80 + 100);
            texels.insert(texels.end(), {v, (uint8_t)(v / 2), 40, 255});
            clear.insert(clear.end(), {v, (uint8_t)(v / 2), 40, (uint8_t)((x / 16) % 2 ? 255 : 0)});
        }
    ok = ok && datawriter::writeFile("ball.md3", datawriter::md3FileBytes(ball())) &&
         datawriter::writeFile("ball.tga", datawriter::tgaFileBytes(256, 256, texels, false)) &&
         datawriter::writeFile("clear.tga", datawriter::tgaFileBytes(256, 256, clear, true));
    r_models = 1;
    model_startup();
    // The same file is loaded twice, and the ids must come out as 0 and 1 because the constants
    // are used as model ids and as indexes into modelList.
    ok = ok && model_loadFile("ball.md3") == opaque && model_loadFile("ball.md3") == seeThrough;
    for (int32_t m : {opaque, seeThrough})
    {
        model_setParameters(m, 1.0f, 0, 0.0f, 0.0f, 0);
        // The skin is the only thing that differs between the two models, so the sorted and
        // unsorted runs draw the same triangles.
        model_addSkin(m, m == opaque ? "ball.tga" : "clear.tga", 0, 0, 0, 1, 1, 1, 0);
        model_addAnimation(m, "a", "d", 262, 0);
        model_bindFrameToTile(m, "a", (int16_t)(TILE + m), 0, 0.0f, 0);
    }
    tileSizes[TILE] = tileSizes[TILE + 1] = {32, 32};
    return ok;
}

void buildRoom()
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-8192, -8192, 8192, 8192), -32768, 0);
    dressSector(s, TILE_MARKS);
    finishWorld();
}

// 200 model sprites in a 20 x 10 grid in front of the eye, drawn after the room; each frame 16 ms later.
void drawModels(benchmark::State &state, int32_t model)
{
    if (!start())
    {
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
        return;
    }
    // The benchmark's argument picks the path: 1 for vertex arrays, 0 for immediate triangles.
    r_vertexarrays = (int32_t)state.range(0);
    buildRoom();
    Sprite sprites[MODELS] = {};
    for (int32_t i = 0; i < MODELS; i++)
    {
        Sprite &s = sprites[i];
        // The grid spans x from 1024 to 7324 and y from -7000 to 6300, inside the room's walls at
        // 8192 and ahead of the eye at x = -4096.
        s.x = 1024 + (i / 20) * 700;
        s.y = (i % 20 - 10) * 700;
        s.picnum = (int16_t)(TILE + model);
        s.xsize = s.ysize = 32;
        s.ang = (int16_t)(i * 97 & 2047);
        s.owner = (int16_t)i;
        // Puts back the animation state that an earlier run left in this slot, so each run starts
        // alike.
        spriteExtArray[i].modelAnimFrame = -1;
    }
    // One untimed frame: the skin, the surfaces' buffers and the ring are made on the first draw.
    for (Sprite &s : sprites)
        model_draw(&s);
    int32_t clock = 0, drawn = 0;
    for (auto _ : state)
    {
        // The clock starts from 0 in every run, so both paths draw the same series of animation
        // poses.
        modelAnimClock = clock += 16;
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(-4096, 0, -12000, 0, 100 << 16, 0);
        for (Sprite &s : sprites)
            drawn += model_draw(&s);
        // Waits until the drawing is done; without it the time could cover little more than
        // queueing the commands.
        gl.Finish();
    }
    // Each model_draw must have returned 1, so ten frames have to add up to 2000. A run that left
    // models out would look fast, and is reported as an error instead.
    if (drawn != MODELS * (int32_t)state.iterations())
        state.SkipWithError("a model was not drawn");
    // Items are triangles, 200,000 a frame.
    state.SetItemsProcessed(state.iterations() * MODELS * 1000);
}

void skinFromImage(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
        return;
    }
    // With the cache off, each load has to make the texture from the image file.
    r_texcache = 0;
    Md3Model *m = (Md3Model *)modelList[opaque];
    for (auto _ : state)
    {
        state.PauseTiming();
        // Freed outside the timing, so that the load below has to build the skin anew.
        model_freeTextures(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(model_loadSkin(m, 0, 0, 0));
        gl.Finish();
    }
}

void skinFromCache(benchmark::State &state)
{
    if (!start() || !glinfo.textureCompression)
    {
        state.SkipWithError("no GL with texture compression (run under tests/platform/xvfb-test)");
        return;
    }
    r_texcache = 2;
    r_texcompr = 1;
    // Starts from an empty cache; the untimed load below then stores the one skin that the loop
    // reads back.
    texcache_discardAndReopen();
    Md3Model *m = (Md3Model *)modelList[opaque];
    model_freeTextures(0);
    model_loadSkin(m, 0, 0, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        // A second start: textures gone, the cache read again.
        model_freeTextures(0);
        texcache_closeCache();
        texcache_readIndex();
        texcache_openCache();
        texcache_loadMemcache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(model_loadSkin(m, 0, 0, 0));
        gl.Finish();
    }
    // One skin was stored, so exactly one entry should be there at the end.
    if (texcache_entryCount() != 1)
        state.SkipWithError("the skin was not taken from the cache");
    // Switched off again so that a benchmark run after this one does not use the cache.
    r_texcache = 0;
}

void paths(benchmark::internal::Benchmark *b)
{
    // Wall-clock time, because llvmpipe draws on threads of its own, whose work the main thread's
    // CPU time leaves out.
    b->ArgNames({"arrays"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// The words buffers and immediate are only labels; Arg is what selects the path, and the last
// capture argument selects the model.
BENCHMARK_CAPTURE(drawModels, buffers, opaque)->Name("models/ours")->Arg(1)->Apply(paths);
BENCHMARK_CAPTURE(drawModels, immediate, opaque)->Name("models/reference")->Arg(0)->Apply(paths);
BENCHMARK_CAPTURE(drawModels, buffers, seeThrough)->Name("models_sorted/ours")->Arg(1)->Apply(paths);
BENCHMARK_CAPTURE(drawModels, immediate, seeThrough)->Name("models_sorted/reference")->Arg(0)->Apply(paths);
BENCHMARK(skinFromImage)->Name("skin/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(skinFromCache)->Name("skin/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
