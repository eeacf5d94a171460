// Cached division against the hardware divide, CRC-32 against zlib's crc32.
#include "divide.h"
#include "util.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace
{

// Times the project's division and CRC routines against the plain operator and zlib on identical
// input. Each benchmark is a template whose Ours flag picks the routine at compile time, so both
// versions share the same loop. The divisors, numerators and bytes come from generators with fixed
// seeds and are made before timing starts.
std::vector<int32_t> makeDivisors(int32_t limit, bool repeat)
{
    std::mt19937 rng(42);
    std::vector<int32_t> v(4096);
    // The repeat form gives 16 runs of 256 equal divisors, 40000 to 40015; element 300 is 40001.
    // The other form gives 1 to limit, so no divisor is zero.
    for (size_t i = 0; i < v.size(); i++)
        v[i] = repeat ? 40000 + (int32_t)(i / 256) : 1 + (int32_t)(rng() % (uint32_t)limit);
    return v;
}

std::vector<int64_t> makeNumerators()
{
    std::mt19937_64 rng(7);
    std::vector<int64_t> v(4096);
    // The shift leaves 44 bits, and taking away 2^43 centres them on zero, so numerators of both
    // signs occur.
    for (auto &x : v)
        x = (int64_t)(rng() >> 20) - (1ll << 43);
    return v;
}

template <bool Ours> void divide64(benchmark::State &state)
{
    // divideCached64 depends on these tables, so they are filled before the loop.
    divideTableInit();
    auto d = makeDivisors(16383, state.range(0) == 1);
    auto n = makeNumerators();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (size_t i = 0; i < d.size(); i++)
            sum += Ours ? divideCached64(n[i], d[i]) : n[i] / d[i];
        // Using the sum keeps the compiler from dropping the divisions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)d.size());
}

template <bool Ours> void divide32(benchmark::State &state)
{
    divideTableInit();
    auto d = makeDivisors(16383, state.range(0) == 1);
    auto n = makeNumerators();
    for (auto _ : state)
    {
        int32_t sum = 0;
        // The cast keeps the low 32 bits of the same numerators, again of either sign.
        for (size_t i = 0; i < d.size(); i++)
            sum += Ours ? divideCached32((int32_t)n[i], d[i]) : (int32_t)n[i] / d[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)d.size());
}

template <bool Ours> void crc(benchmark::State &state)
{
    // Only our routine needs these; zlib brings its own tables.
    crc32MakeTables();
    std::vector<uint8_t> buf((size_t)state.range(0));
    std::mt19937 rng(1);
    for (auto &b : buf)
        b = (uint8_t)rng();
    for (auto _ : state)
    {
        uint32_t c = Ours ? crc32OfBuffer(buf.data(), buf.size(), 0) : (uint32_t)crc32(0, buf.data(), (uInt)buf.size());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)buf.size());
}

} // namespace

// Argument 0: divisors from the tables; 1: large divisors in runs, through the one-entry cache.
BENCHMARK(divide64<true>)->Name("divide64/ours")->Arg(0)->Arg(1);
BENCHMARK(divide64<false>)->Name("divide64/reference")->Arg(0)->Arg(1);
BENCHMARK(divide32<true>)->Name("divide32/ours")->Arg(0)->Arg(1);
BENCHMARK(divide32<false>)->Name("divide32/reference")->Arg(0)->Arg(1);
BENCHMARK(crc<true>)->Name("crc32/ours")->Arg(4096)->Arg(1 << 20);
BENCHMARK(crc<false>)->Name("crc32/reference")->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
