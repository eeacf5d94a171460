// Polygons per second through thornvel-gl's vertex stream, persistent against orphaning, with streams of 8 and
// 30,000 vertices, on a 32-bit GL mode under llvmpipe (in an X server: tests/platform/xvfb-test).
#include "sdl12layer.h"

#include "divide.h"
#include "engine.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "glwindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

bool start(void)
{
    // The outcome is kept in statics, so the mode is entered once for all runs and a failed start
    // is not tried again: each later call returns the same answer.
    static bool started = false, ok = false;
    if (started)
        return ok;
    // Set before the work begins, so that a return for lack of a scratch folder leaves ok false
    // for later calls too.
    started = true;
    if (glwindow::scratchFolder("glstream-bench").empty())
        return false;
    divideTableInit();
    ok = glwindow::enterMode(640, 480) == 0 && renderMode == 3;
    return ok;
}

void streamPolygons(benchmark::State &state, int32_t persistent)
{
    if (!start())
    {
        state.SkipWithError("no 32-bit GL mode (run under tests/platform/xvfb-test)");
        return;
    }
    // Both settings go in before glpoly_initRenderer, and glStream.persistent afterwards shows
    // which kind of stream came out of it.
    r_drawpolyVertsBufferLength = (int32_t)state.range(0);
    r_persistentStreamBuffer = persistent;
    glpoly_initRenderer();
    // Without this check a run could be timed under the name of the stream kind it did not get.
    if (glStream.persistent != persistent)
    {
        state.SkipWithError("the driver lacks persistent buffers");
        return;
    }
    gl.UseProgram(0);
    // Kept equal to the program just bound through gl.UseProgram, which the renderer's own record
    // would otherwise miss.
    glpoly_currentProgram = 0;
    gl.Disable(GL_TEXTURE_2D);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0, 640, 0, 480, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    constexpr int32_t kPolygons = 10000;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kPolygons; i++)
        {
            const float x = (float)(i % 600), y = (float)(i % 440);
            // Four corners of five floats each: x, y, z and a texture coordinate pair, making a 4
            // x 4 square. For i = 601 it starts at x = 1, y = 161.
            const float v[20] = {x, y, 0, 0, 0, x + 4, y, 0, 1, 0, x + 4, y + 4, 0, 1, 1, x, y + 4, 0, 0, 1};
            glpoly_drawStream(v, 4);
        }
        // Waits inside the timed loop, so that the drawing is counted and not just the queueing of
        // commands.
        gl.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kPolygons);
    r_drawpolyVertsBufferLength = 30000;
    r_persistentStreamBuffer = 1;
}

void BM_StreamPersistent(benchmark::State &state)
{
    streamPolygons(state, 1);
}
void BM_StreamOrphaning(benchmark::State &state)
{
    streamPolygons(state, 0);
}
// At four vertices a polygon, 8 vertices make two polygons and 30,000 make 7,500.
BENCHMARK(BM_StreamPersistent)->Arg(8)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamOrphaning)->Arg(8)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
