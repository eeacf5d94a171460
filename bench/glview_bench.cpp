// Frame time of the 3D view: thornvel-gl's GL pass under llvmpipe (glview/ours, finished with glFinish) beside
// the software renderer drawing the same view into a tile of the same size (glview/reference), at 640 x 480 and
// 1920 x 1080, on a room and a sample map (in an X server: tests/platform/xvfb-test).
#include "sdl12layer.h"

#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glspans.h"
#include "glwindow.h"
#include "mirror.h"
#include "render2d.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace renderfixture;

constexpr int32_t MODE_W = 1920, MODE_H = 1080;
constexpr int16_t TARGET_TILE = 30000;
RenderWorld *world = nullptr;
std::vector<uint8_t> target;

bool start(void)
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    started = true;
    if (glwindow::scratchFolder("glview-bench").empty())
        return false;
    world = glwindow::paletteWorld();
    r_texfilter = 0;
    r_projectionhack = 0;
    ok = glwindow::enterMode(MODE_W, MODE_H) == 0 && renderMode == 3;
    renderAllocateWorkArrays(MODE_W, MODE_H);
    resetViewState();
    target.assign((size_t)MODE_W * MODE_H, 0);
    setTestTile(TARGET_TILE, MODE_H, MODE_W, target.data());
    return ok;
}

void sample7()
{
    loadSample(datawriter::sampleMapVersion7(), {true, false, false});
}

const View views[] = {
    {"room", markedRoom, -1500, 1400, -6000, 1792 << 16, 100 << 16, 0},
    {"sample7", sample7, 1024, 1024, -6144, 256 << 16, 100 << 16, 0},
};

void glView(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
        return;
    }
    const View &v = views[state.range(0)];
    const int32_t w = (int32_t)state.range(1), h = (int32_t)state.range(2);
    v.build();
    renderMode = 3;
    renderSetViewWindow(0, 0, w - 1, h - 1);
    for (auto _ : state)
    {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
        gl.Finish();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void softwareView(benchmark::State &state)
{
    if (!start())
    {
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
        return;
    }
    const View &v = views[state.range(0)];
    const int32_t w = (int32_t)state.range(1), h = (int32_t)state.range(2);
    v.build();
    renderMode = 3;
    renderSetViewWindow(0, 0, MODE_W - 1, MODE_H - 1);
    // A tile of the frame's size as the target: the software renderer draws it whatever the video mode.
    renderPushTileTarget(TARGET_TILE, h, w);
    for (auto _ : state)
        drawrooms(v.x, v.y, v.z, v.angle, v.horizon, v.sector);
    renderPopTarget();
    renderMode = 3;
    state.SetItemsProcessed(state.iterations() * w * h);
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int64_t view = 0; view < 2; view++)
    {
        b->Args({view, 640, 480});
        b->Args({view, 1920, 1080});
    }
    b->ArgNames({"view", "w", "h"});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(glView)->Name("glview/ours")->Apply(sizes);
BENCHMARK(softwareView)->Name("glview/reference")->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
