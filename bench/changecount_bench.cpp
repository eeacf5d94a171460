// Tics of the world update loop with 2,000 actors, and sprite field writes through the tracked writers. Built in
// both program forms: changecount_bench_gl counts every change, changecount_bench writes plainly.
#include "worldloop.h"

#include <benchmark/benchmark.h>

namespace
{

// The same number of tics from the same start in both forms: the world changes as it runs.
void WorldLoopTic(benchmark::State &state)
{
    static WorldLoop loop;
    loop.setUp(2000);
    int t = 0;
    for (auto _ : state)
        loop.tic(t++);
#if THORNVEL_GL
    // How many counted changes a tic makes: the writes the comparison is about.
    int64_t bumps = 0;
    for (int32_t c : spriteChangeCount)
        bumps += (uint32_t)c;
    for (int32_t c : sectorChangeCount)
        bumps += (uint32_t)c;
    for (int32_t c : wallChangeCount)
        bumps += (uint32_t)c;
    state.counters["counted/tic"] = (double)bumps / (double)(t ? t : 1);
#endif
    loop.tearDown();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WorldLoopTic)->Name("WorldLoopTic")->Iterations(300)->Unit(benchmark::kMicrosecond);

// Eight field writes on each of 2,000 sprites: the moves, turns and flag changes of a tic.
void SpriteWrites(benchmark::State &state)
{
    for (int i = 0; i < 2000; i++)
        spriteStore[i] = Sprite{};
    int32_t step = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < 2000; i++)
        {
            Sprite &s = spriteArray[i];
            spriteTrackedAddInt(&s.x, step);
            spriteTrackedAddInt(&s.y, -step);
            spriteTrackedSet(s.z, s.z + (step & 1));
            spriteTrackedAddShort(&s.ang, 3);
            spriteTrackedOrShort(&s.cstat, 0x100);
            spriteTrackedSet(s.velx, (int16_t)(step & 255));
            spriteTrackedSubByte(&s.shade, 1);
            spriteTrackedSet(s.extra, 40);
        }
        step++;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 8);
}
BENCHMARK(SpriteWrites)->Name("SpriteWrites")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
