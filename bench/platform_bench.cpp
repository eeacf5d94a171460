// Presenting a 1920x1080 window: our converter (column map, unrolled rows, copied repeats) against a plain
// per-pixel loop, at upscale 1 to 4, into 2- and 4-byte surfaces.
#include "sdlayer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int32_t kWidth = 1920, kHeight = 1080;

// Owns the source frame for one benchmark call: the constructor creates and fills the screen
// buffer, the destructor destroys it. The buffer is reached through global functions, so only one
// Frame may live at a time, and pointers into the buffer must not outlive it.
struct Frame
{
    int32_t sw, sh;
    std::vector<uint8_t> palette;
    // The division is exact for upscales 1 to 4; 3 gives a 640x360 source and 4 gives 480x270.
    Frame(int32_t upscale) : sw(kWidth / upscale), sh(kHeight / upscale), palette(1024)
    {
        for (int i = 0; i < 1024; i++)
            palette[i] = (uint8_t)(i * 37);
        screenBufferCreate(sw, sh, kWidth, kHeight);
        screenBufferSetPalette(palette.data(), 0xFF0000, 0x00FF00, 0x0000FF);
        uint8_t *f = screenBufferPixels();
        for (int32_t i = 0; i < sw * sh; i++)
            f[i] = (uint8_t)(i * 13 + i / sw);
    }
    ~Frame() { screenBufferDestroy(); }
};

template <typename Pixel> void ours(benchmark::State &state)
{
    Frame frame((int32_t)state.range(0));
    std::vector<Pixel> surface((size_t)kWidth * kHeight);
    for (auto _ : state)
    {
        // The last argument is the row length in bytes, not pixels: 3840 for 2-byte surfaces and
        // 7680 for 4-byte ones.
        screenBufferPresent(surface.data(), sizeof(Pixel) == 2 ? 16 : 32, kWidth * (int32_t)sizeof(Pixel));
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}

// Every output pixel computes its source pixel and looks it up.
template <typename Pixel> void reference(benchmark::State &state)
{
    Frame frame((int32_t)state.range(0));
    std::vector<Pixel> surface((size_t)kWidth * kHeight);
    const uint32_t *packed = screenBufferPackedPalette();
    const uint8_t *source = screenBufferPixels();
    // Source pixels per output pixel, with 16 fraction bits. At upscale 2 the step is 32768, so
    // output pixels 2 and 3 both read source pixel 1. The largest product in the loops, 1919 *
    // 65536 at upscale 1, still fits 32 bits.
    const uint32_t stepX = (uint32_t)(((uint64_t)frame.sw << 16) / kWidth);
    const uint32_t stepY = (uint32_t)(((uint64_t)frame.sh << 16) / kHeight);
    for (auto _ : state)
    {
        for (int32_t y = 0; y < kHeight; y++)
        {
            const uint8_t *row = source + (size_t)((y * stepY) >> 16) * frame.sw;
            Pixel *out = surface.data() + (size_t)y * kWidth;
            for (int32_t x = 0; x < kWidth; x++)
                out[x] = (Pixel)packed[row[(x * stepX) >> 16]];
        }
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}

void present4(benchmark::State &s)
{
    ours<uint32_t>(s);
}
void present4Reference(benchmark::State &s)
{
    reference<uint32_t>(s);
}
void present2(benchmark::State &s)
{
    ours<uint16_t>(s);
}
void present2Reference(benchmark::State &s)
{
    reference<uint16_t>(s);
}

} // namespace

// DenseRange runs the benchmark once for each upscale from 1 to 4, which arrives as
// state.range(0).
BENCHMARK(present4)->Name("present_1080p_4byte/ours")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(present4Reference)->Name("present_1080p_4byte/reference")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(present2)->Name("present_1080p_2byte/ours")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(present2Reference)->Name("present_1080p_2byte/reference")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
