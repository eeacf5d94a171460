// thornvel-gl's replacement textures under llvmpipe (in an X server: tests/platform/xvfb-test): a 256 x 256
// picture made into a compressed texture from the image (decode, mip chain, the driver's compression, the store)
// against uploaded from the texture cache (memcache on: texture/ours; off: texture_nomemcache/ours), and a fetch
// of a texture already made.
#include "sdl12layer.h"

#include "cache1d.h"
#include "divide.h"
#include "engine.h"
#include "glfuncs.h"
#include "glimages.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "glwindow.h"
#include "hightile.h"
#include "texcache.h"
#include "tiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

bool start(void)
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    started = true;
    const std::string folder = glwindow::scratchFolder("texbench");
    if (folder.empty())
        return false;
    divideTableInit();
    ok = glwindow::enterMode(640, 480) == 0 && renderMode == 3 && glinfo.textureCompression;
    searchPathAdd(folder.c_str(), 0);
    videoHardwareGamma = 1;
    tileSizes[100] = {64, 64};
    ok = ok && glimages::writeFile("bench.png", glimages::png(256, 256, glimages::pattern(256, 256, nullptr), false));
    hightile_setReplacement(100, 0, "bench.png", -1.0f, 1, 1, 1, 1, 0);
    r_texcache = 2;
    r_texcompr = 1;
    return ok;
}

// A second start as the program makes one: the textures reset, the cache read again.
void restart(int32_t memcache)
{
    r_memcache = memcache;
    glpoly_resetTextures();
    texcache_closeCache();
    texcache_readIndex();
    texcache_openCache();
    texcache_loadMemcache();
}

void fromImage(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no GL with texture compression");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        texcache_discardAndReopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(glpoly_fetchTexture(100, 0, 0, 0));
        gl.Finish();
    }
}

void fromCache(benchmark::State &state, int32_t memcache)
{
    if (!start())
    {
        state.SkipWithError("no GL with texture compression");
        return;
    }
    texcache_discardAndReopen();
    glpoly_fetchTexture(100, 0, 0, 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        restart(memcache);
        state.ResumeTiming();
        benchmark::DoNotOptimize(glpoly_fetchTexture(100, 0, 0, 0));
        gl.Finish();
    }
    if (texcache_entryCount() != 1)
        state.SkipWithError("the texture was not taken from the cache");
}

void cachedFetch(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no GL with texture compression");
        return;
    }
    glpoly_fetchTexture(100, 0, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(glpoly_fetchTexture(100, 0, 0, 0));
}

} // namespace

BENCHMARK(fromImage)->Name("texture/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fromCache, memcache, 1)->Name("texture/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(fromImage)->Name("texture_nomemcache/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fromCache, file, 0)->Name("texture_nomemcache/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(cachedFetch)->Name("fetch/cached");
BENCHMARK_MAIN();
