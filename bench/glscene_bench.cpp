// thornvel-gl's scene pass without GL: the sector scan, the nearest-first bunch order and the span list of one
// frame (glscene/ours) against the software renderer's whole view pass of the same frame (glscene/reference), on a
// room with pillars and on a grid of 2,000 sectors; the bunch comparisons a frame takes are reported.
#include "glrecorder.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glspans.h"
#include "renderfixture.h"
#include "worldbuilder.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace renderfixture;

// Closes each bunch's columns as the bunch drawer would and enters the portals behind it.
void drawBunch(int32_t bunch)
{
    int32_t i = glScans.bunchFirst[bunch];
    for (int32_t steps = 0; i >= 0 && steps <= glScans.numScans; steps++, i = glScans.next[i])
    {
        const float x0 = (float)std::max(glScans.leftX[i], -2.0), x1 = (float)std::min(glScans.rightX[i], 330.0);
        const int32_t ns = wallArray[glScans.wall[i]].backsector;
        if (ns >= 0)
        {
            glpoly_drawBoundary(x1, 60, x0, 60, 0, -1, 0, -1);
            glpoly_drawBoundary(x0, 140, x1, 140, 0, -1, 0, -1);
            if (!((renderSectorSeen[ns >> 3] >> (ns & 7)) & 1))
                glpoly_scanSector(ns);
        }
        else
            glpoly_drawBoundary(x0, 60, x1, 60, 0, -1, 0, -1);
    }
}

void pillars(void)
{
    WorldBuilder b;
    int s = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), -16384, 0);
    for (int px = -3; px <= 3; px += 2)
        for (int py = -3; py <= 3; py += 2)
            b.loop(s, {{px * 1024 - 128, py * 1024 - 128},
                       {px * 1024 - 128, py * 1024 + 128},
                       {px * 1024 + 128, py * 1024 + 128},
                       {px * 1024 + 128, py * 1024 - 128}});
    dressSector(s);
    finishWorld();
}

void grid(void)
{
    WorldBuilder b;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 50; x++)
            dressSector(b.sector(WorldBuilder::box(x * 512, y * 512, (x + 1) * 512, (y + 1) * 512),
                                 -16384 - (x % 3) * 1024, (y % 4) * 256));
    b.link();
    finishWorld();
}

struct Scene
{
    void (*build)(void);
    int32_t x, y, angle;
};
const Scene scenes[] = {{pillars, -3800, -3700, 256}, {grid, 300, 10000, 0}};

void runPass(benchmark::State &state, bool ours)
{
    static RenderWorld world;
    resetViewState();
    world.setFrame(320, 200);
    glrecorder::install();
    glpoly_installScene();
    glpoly_drawBunch = drawBunch;
    glpoly_spanPolygonSink = nullptr;
    const Scene &s = scenes[state.range(0)];
    s.build();
    renderMode = ours ? 3 : 0;
    int64_t compares = 0;
    for (auto _ : state)
    {
        glrecorder::calls().clear();
        drawrooms(s.x, s.y, -8192, s.angle << 16, 100 << 16, 0);
        compares += glScenePass.bunchFrontCalls;
    }
    renderMode = 0;
    if (ours)
        state.counters["bunchFront/frame"] = (double)compares / (double)state.iterations();
}

void Ours(benchmark::State &state)
{
    runPass(state, true);
}
void Reference(benchmark::State &state)
{
    runPass(state, false);
}

} // namespace

BENCHMARK(Ours)->Name("glscene/ours")->Arg(0)->Arg(1);
BENCHMARK(Reference)->Name("glscene/reference")->Arg(0)->Arg(1);
BENCHMARK_MAIN();
