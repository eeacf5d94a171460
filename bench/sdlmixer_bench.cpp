// thornvel-gl's sound output through SDL_mixer: the time the audio thread needs for one second of 44.1 kHz
// stereo (SDL_mixer's mixing, the effect copying the mixer's divisions, the mixer's service with eight voices),
// on SDL 1.2's disk device writing to /dev/null without delay. Below 1 s per second keeps up with real time.
#include "capture.h"
#include "mixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{

std::mutex lock;
std::condition_variable changed;
int64_t divisions = 0;

// A voice fed one 256-frame block a division: counts the divisions mixed.
void countingFeeder(const uint8_t **block, uint32_t *samples)
{
    static const std::vector<uint8_t> quiet(256, 130);
    *block = quiet.data();
    *samples = 256;
    std::lock_guard<std::mutex> hold(lock);
    divisions++;
    changed.notify_all();
}

void BM_SdlMixerSecondOfStereo(benchmark::State &state)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (MV_Startup(SoundDriverSDL, 44100, 16, 2, nullptr) != 0)
    {
        state.SkipWithError(MV_DescribeError(-1));
        return;
    }
    for (int32_t i = 0; i < 8; i++)
        playTestSound(sineSound(220.0 * (i + 1), 22050, 22050, 4000.0), {.loop = true});
    MV_PlayFromCallback(countingFeeder, 44100, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, -1);
    const int64_t perSecond = 44100 / 256;
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> hold(lock);
        const int64_t until = divisions + perSecond;
        const auto start = std::chrono::steady_clock::now();
        changed.wait(hold, [&] { return divisions >= until; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    MV_Close();
}
BENCHMARK(BM_SdlMixerSecondOfStereo)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
