// Service time per division of 32 and 128 looping 16-bit stereo voices at distinct pitches, mixed at 48000 Hz,
// against a plain floating-point mixer of the same voices. "budget_%" is the share of the 256 frames' play time
// (5.33 ms) the service takes.
#include "drivers.h"
#include "mixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t kMixRate = 48000;
constexpr uint32_t kSourceRate = 44100;
constexpr uint32_t kSourceFrames = 44100;
constexpr double kDivisionSeconds = 256.0 / kMixRate;

// One second of a stereo 16-bit tone.
std::vector<int16_t> makeTone(void)
{
    std::vector<int16_t> tone(kSourceFrames * 2);
    for (uint32_t i = 0; i < kSourceFrames; i++)
    {
        tone[i * 2] = (int16_t)lround(9000.0 * sin(2.0 * M_PI * 441.0 * i / kSourceRate));
        tone[i * 2 + 1] = (int16_t)lround(7000.0 * sin(2.0 * M_PI * 882.0 * i / kSourceRate));
    }
    return tone;
}

const std::vector<int16_t> &tone(void)
{
    static const std::vector<int16_t> t = makeTone();
    return t;
}

int32_t cents(int32_t voice)
{
    return voice * 17 - 600;
}

void startVoices(int32_t count)
{
    const uint8_t *data = (const uint8_t *)tone().data();
    for (int32_t i = 0; i < count; i++)
    {
        Voice *v = MV_TakeVoice(1);
        v->format = VoiceFormatRaw;
        v->bits = 16;
        v->channels = 2;
        v->getBlock = MV_FeedRawChunk;
        v->source = (void *)data;
        v->nextBlock = data;
        v->dataSize = kSourceFrames * 4;
        v->blockSamplesLeft = kSourceFrames;
        v->loopStart = data;
        v->loopEnd = nullptr;
        v->loopSize = kSourceFrames;
        v->loopCount = 0;
        v->paused = 0;
        v->position = 0;
        v->block = nullptr;
        v->blockLength = 0;
        v->priority = 1;
        v->callbackValue = i;
        MV_SetVoiceRateScale(v, kSourceRate, cents(i));
        MV_SetVoiceGains(v, 255, (i * 37) & 255, 255 - ((i * 37) & 255), VOICE_VOLUME_UNITY);
        MV_StartVoice(v);
    }
}

// The time per iteration as a share of one division's play time, in percent.
void budgetCounter(benchmark::State &state, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.counters["budget_%"] = 100.0 * seconds / (double)state.iterations() / kDivisionSeconds;
}

// The mixer's service, called as the device would call it (the null device never calls it itself).
void ours(benchmark::State &state)
{
    const int32_t count = (int32_t)state.range(0);
    if (MV_Startup(SoundDriverNull, kMixRate, count, 2, nullptr) != 0)
    {
        state.SkipWithError("mixer start-up failed");
        return;
    }
    startVoices(count);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        MV_MixNextDivision();
    budgetCounter(state, start);
    MV_Close();
}

// Each voice's float position and gains, summed in float and clamped at the end.
void reference(benchmark::State &state)
{
    const int32_t count = (int32_t)state.range(0);
    struct Plain
    {
        double position, step;
        float left, right;
    };
    std::vector<Plain> voices((size_t)count);
    for (int32_t i = 0; i < count; i++)
        voices[(size_t)i] = {0.0, kSourceRate * pow(2.0, cents(i) / 1200.0) / kMixRate, ((i * 37) & 255) / 255.0f,
                             (255 - ((i * 37) & 255)) / 255.0f};
    const int16_t *data = tone().data();
    std::vector<float> sum(512);
    std::vector<int16_t> out(512);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (Plain &v : voices)
        {
            for (int32_t f = 0; f < 256; f++)
            {
                const size_t i = (size_t)v.position;
                sum[(size_t)f * 2] += data[i * 2] * v.left;
                sum[(size_t)f * 2 + 1] += data[i * 2 + 1] * v.right;
                v.position += v.step;
                if (v.position >= kSourceFrames)
                    v.position -= kSourceFrames;
            }
        }
        for (size_t k = 0; k < sum.size(); k++)
            out[k] = (int16_t)std::fmax(-32768.0f, std::fmin(32767.0f, sum[k]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    budgetCounter(state, start);
}

} // namespace

BENCHMARK(ours)->Name("mixer_division/ours")->Arg(32)->Arg(128);
BENCHMARK(reference)->Name("mixer_division/reference")->Arg(32)->Arg(128);
BENCHMARK_MAIN();
