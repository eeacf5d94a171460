// thornvel-gl's surface-path presentation of a 1920x1080 frame (showframe: the conversion into the SDL 1.2
// surface and the flip) into 2- and 4-byte surfaces, against a plain per-pixel loop. On SDL's dummy driver, with
// surfaces of those depths made for the layer.
#include "sdl12layer.h"

#include "divide.h"
#include "frame.h"
#include "palette.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{

constexpr int32_t kWidth = 1920, kHeight = 1080;
// Depth of the next surface. setMode writes it before entering the mode, because makeSurface
// ignores the depth it is passed and reads this instead.
int surfaceBits = 32;
SDL_Surface *lastSurface = nullptr;

SDL_Surface *makeSurface(int w, int h, int, Uint32)
{
    // Drops the reference kept here since the previous call; SDL frees the pixels once the count
    // reaches zero.
    if (lastSurface)
        SDL_FreeSurface(lastSurface);
    lastSurface = surfaceBits == 16 ? SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0)
                                    : SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    // A new surface starts with a count of 1, so this makes 2: one the layer can give up, and one
    // that keeps lastSurface->pixels readable until the next call.
    lastSurface->refcount++; // the layer may free it as SDL's own screen
    return lastSurface;
}

void setMode(int bits)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        // SDL picks its video driver when video starts, so the variable has to be set before
        // initsystem.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        divideTableInit();
        initsystem();
    }
    surfaceBits = bits;
    videoSetVideoMode = makeSurface;
    // Both depths ask for the same 1920x1080 mode at 8 bits, so the arguments below cannot show
    // that the surface has to change.
    video12.forceReset = 1;
    videoEnter3DMode(0, kWidth, kHeight, 8, 1);
    for (int i = 0; i < 1024; i++)
        paletteFaded[i] = (uint8_t)(i * 37);
    videoReapplyPalette();
    videoLockFrame();
    // The row number shifts the pattern from row to row: the first pixel of row 1 has i = 1920,
    // giving 24961, stored as 129.
    for (int32_t i = 0; i < kWidth * kHeight; i++)
        frameTarget.pixels[i] = (uint8_t)(i * 13 + i / kWidth);
    videoUnlockFrame();
}

void ours(benchmark::State &state, int bits)
{
    setMode(bits);
    for (auto _ : state)
    {
        showframe(0);
        benchmark::DoNotOptimize(lastSurface->pixels);
        benchmark::ClobberMemory();
    }
}

template <typename Pixel> void reference(benchmark::State &state, int bits)
{
    // The same palette and frame as in ours, but the pixels go to a private vector and nothing is
    // flipped. Pixel has to be as wide as bits says.
    setMode(bits);
    std::vector<Pixel> surface((size_t)kWidth * kHeight);
    const uint32_t *packed = screenBufferPackedPalette();
    const uint8_t *source = screenBufferPixels();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kWidth * kHeight; i++)
            surface[i] = (Pixel)packed[source[i]];
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}

void present4(benchmark::State &s)
{
    ours(s, 32);
}
void present4Reference(benchmark::State &s)
{
    reference<uint32_t>(s, 32);
}
void present2(benchmark::State &s)
{
    ours(s, 16);
}
void present2Reference(benchmark::State &s)
{
    reference<uint16_t>(s, 16);
}

} // namespace

BENCHMARK(present4)->Name("sdl12_present_1080p_32bpp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(present4Reference)->Name("sdl12_present_1080p_32bpp/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(present2)->Name("sdl12_present_1080p_16bpp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(present2Reference)->Name("sdl12_present_1080p_16bpp/reference")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
