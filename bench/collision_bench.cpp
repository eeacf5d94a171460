// Sliding moves, ray traces and line-of-sight tests per second on the generated maze with 2000 sprites.
#include "collision.h"
#include "collision_maze.h"
#include "divide.h"
#include "sectorquery.h"
#include "tables.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Scatters starting points over a generated maze and feeds them in turn to four collision queries:
// sliding move, ray trace, sight line and vertical bounds. The Scene is built on first use and
// shared by all four benchmarks, which call scene() ahead of their timed loops. Each loop walks
// the 1,024 probes and wraps round by masking the index.
struct Probe
{
    WorldPosition pos;
    int16_t sector;
    int32_t ang;
};

// The maze, built once, and probes spread over its rooms.
struct Scene
{
    Maze maze;
    std::vector<Probe> probes;
    Scene()
    {
        engineBuildTables();
        divideTableInit();
        // The maze is built into the stores behind these pointers, so they are set before anything
        // reads through them.
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        clipMapFree();
        mazeLoadClipMap("collision_bench_shape.map");
        maze.build(24, 0xBE7C, 2000, true);
        // The fixed seed gives the same probes on every run, so timings can be compared.
        MazeRandom rnd{99};
        for (int i = 0; i < 1024; i++)
        {
            Probe p;
            // Rooms are numbered row by row and the number doubles as the sector: 50 is column 2,
            // row 2 of the 24 by 24 grid.
            int s = (int)(rnd.next() % (24 * 24));
            // Each offset falls between 200 and 799 in the cell, and the height is 8192 above the
            // room's floor, as z grows downwards.
            p.pos = {(s % 24) * MAZE_CELL + 200 + (int32_t)(rnd.next() % 600),
                     (s / 24) * MAZE_CELL + 200 + (int32_t)(rnd.next() % 600), sectorArray[s].floorz - 8192};
            p.sector = (int16_t)s;
            p.ang = (int32_t)(rnd.next() & 2047);
            probes.push_back(p);
        }
    }
};

Scene &scene()
{
    static Scene s;
    return s;
}

void slideMoves(benchmark::State &state)
{
    Scene &sc = scene();
    size_t i = 0;
    for (auto _ : state)
    {
        // A copy, because the move writes back the position and sector and would otherwise let the
        // probes drift from one round to the next.
        Probe p = sc.probes[i++ & 1023];
        int32_t r = clipSlideMove(&p.pos, &p.sector, SineTable[(p.ang + 512) & 2047] * 256,
                                  SineTable[p.ang & 2047] * 256, 128, 4 << 8, 32 << 8, CLIP_WALLS_SPRITES_MASK);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(slideMoves)->Name("clipmove/ours");

void rayTraces(benchmark::State &state)
{
    Scene &sc = scene();
    size_t i = 0;
    for (auto _ : state)
    {
        const Probe &p = sc.probes[i++ & 1023];
        HitInfo hit;
        // The vertical part follows from the heading, from -4096 at angle 0 to 4092 at angle 2047,
        // so the rays cover both upward and downward slopes.
        clipTraceRay(&p.pos, p.sector, SineTable[(p.ang + 512) & 2047], SineTable[p.ang & 2047], (p.ang - 1024) * 4,
                     &hit, CLIP_WALLS_SPRITES_MASK);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(rayTraces)->Name("hitscan/ours");

void sightTests(benchmark::State &state)
{
    Scene &sc = scene();
    size_t i = 0;
    for (auto _ : state)
    {
        const Probe &a = sc.probes[i & 1023];
        // The target index differs from i by 6i + 3, which is odd, so no probe is tested against
        // itself. For i = 200 the target is 379.
        const Probe &b = sc.probes[(i * 7 + 3) & 1023];
        i++;
        benchmark::DoNotOptimize(
            engineLineOfSight(a.pos.x, a.pos.y, a.pos.z, a.sector, b.pos.x, b.pos.y, b.pos.z, b.sector));
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(sightTests)->Name("cansee/ours");

void verticalBounds(benchmark::State &state)
{
    Scene &sc = scene();
    size_t i = 0;
    for (auto _ : state)
    {
        const Probe &p = sc.probes[i++ & 1023];
        int32_t cz, ch, fz, fh;
        clipVerticalBounds(&p.pos, p.sector, &cz, &ch, &fz, &fh, 128, CLIP_WALLS_SPRITES_MASK);
        benchmark::DoNotOptimize(fz);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(verticalBounds)->Name("getzrange/ours");

} // namespace

BENCHMARK_MAIN();
