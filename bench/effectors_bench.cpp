// One tic of the effector pass on a level of 500 moving sectors (rotating rooms with their riders and rolling
// platforms), beside the moving-sector step of the same 500 effectors alone, which the pass cannot do without.
#include "effectorscene.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int kMovingSectors = 500;

EffectorScene &scene(void)
{
    static EffectorScene s = []
    {
        EffectorScene made;
        made.setUp(kMovingSectors, {0, 26});
        return made;
    }();
    return s;
}

void EffectorPassOurs(benchmark::State &state)
{
    EffectorScene &s = scene();
    int t = 0;
    for (auto _ : state)
        s.tic(t++);
}
BENCHMARK(EffectorPassOurs)->Name("effectorpass/ours");

void EffectorPassReference(benchmark::State &state)
{
    EffectorScene &s = scene();
    for (auto _ : state)
        for (int e : s.effectors)
            Actor_DragSectorWalls(e);
}
BENCHMARK(EffectorPassReference)->Name("effectorpass/reference");

} // namespace
BENCHMARK_MAIN();
