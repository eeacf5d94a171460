// Frame time of the view pass along a fixed camera path through the sample grid map, beside a memset of the frame.
#include "drawloops.h"
#include "drawrooms.h"
#include "util.h"
#include "mapwriter.h"
#include "renderfixture.h"
#include "stacksector.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{

using namespace renderfixture;

// The sample grid map (34 x 34 linked rooms), its slopes flattened: sloped planes are drawn elsewhere.
void loadGrid(void)
{
    loadSample(datawriter::sampleMapVersion8(), {false, false, false});
}

// A walk diagonally across the grid, turning slowly.
constexpr int PATH_STEPS = 32;
void pathPoint(int step, int32_t *x, int32_t *y, int32_t *angle)
{
    *x = 300 + step * 400;
    *y = 300 + step * 300;
    *angle = (200 + step * 9) << 16;
}

void frame(benchmark::State &state, int32_t width, int32_t height, bool ours)
{
    static RenderWorld *world = new RenderWorld();
    world->setFrame(width, height);
    loadGrid();
    double overdraw = 0, crcValue = 0;
    if (ours)
    {
        // Pixels drawn per frame pixel over the whole path, counted by the inner loops, and a checksum of its
        // frames (a faster loop must not change them).
        drawPixelsCovered = 0;
        uint32_t crc = 0;
        for (int step = 0; step < PATH_STEPS; step++)
        {
            int32_t x, y, angle;
            pathPoint(step, &x, &y, &angle);
            drawrooms(x, y, -6144, angle, 100 << 16, 0);
            crc = crc32OfBuffer(world->frame, (size_t)width * height, crc);
        }
        overdraw = (double)drawPixelsCovered / ((double)PATH_STEPS * width * height);
        crcValue = crc;
    }
    int step = 0;
    for (auto _ : state)
    {
        if (ours)
        {
            int32_t x, y, angle;
            pathPoint(step, &x, &y, &angle);
            drawrooms(x, y, -6144, angle, 100 << 16, 0);
        }
        else
            memset(world->frame, step, (size_t)width * height);
        step = (step + 1) % PATH_STEPS;
        benchmark::DoNotOptimize(world->frame[0]);
        benchmark::ClobberMemory();
    }
    // Seconds per pixel, printed with its SI prefix (n: nanoseconds).
    state.counters["per_pixel"] = benchmark::Counter(
        (double)width * height, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (ours)
    {
        state.counters["overdraw"] = overdraw;
        state.counters["checksum"] = crcValue;
    }
}

} // namespace

int main(int argc, char **argv)
{
    static const int32_t sizes[3][2] = {{320, 200}, {640, 480}, {1920, 1080}};
    for (const auto &size : sizes)
    {
        std::string name = "grid/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
        int32_t w = size[0], h = size[1];
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [w, h](benchmark::State &state) { frame(state, w, h, true); });
        benchmark::RegisterBenchmark((name + "/reference").c_str(),
                                     [w, h](benchmark::State &state) { frame(state, w, h, false); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
