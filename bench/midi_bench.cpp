// Rendering MIDI music at 48000 Hz: a 16-channel song with drums through the sequencer, the FM driver and the
// mixer's music area, against the bare chip rendering 18 keyed voices for the same time. "realtime" is how
// many seconds of music one second of work makes (the goal: 20).
#include "adlib_priv.h"
#include "midi.h"
#include "midiwriter.h"
#include "mixer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t rate = 48000;
// One second of output, in whole divisions.
constexpr int32_t divisions = (rate + MIXER_DIVISION_FRAMES - 1) / MIXER_DIVISION_FRAMES;

int quiet(const char *, ...)
{
    return 0;
}

void song(benchmark::State &state)
{
    MV_SetPrintHook(quiet);
    // The null device never mixes by itself: the benchmark runs the division service.
    if (MV_Startup(SoundDriverNull, rate, 8, 2, nullptr) != 0 || MUSIC_Startup(SoundDriverOPL3) != 0)
    {
        state.SkipWithError("no mixer or no FM driver");
        return;
    }
    const datawriter::Bytes data = datawriter::busyMidiSong(16);
    if (MUSIC_PlaySong(data.data(), (int32_t)data.size(), 1) != 0)
    {
        state.SkipWithError("the song did not start");
        return;
    }
    for (auto _ : state)
    {
        for (int32_t i = 0; i < divisions; i++)
            MV_MixNextDivision();
        benchmark::ClobberMemory();
    }
    MUSIC_HaltSong();
    MV_Close();
    state.counters["realtime"] = benchmark::Counter(
        (double)state.iterations() * divisions * MIXER_DIVISION_FRAMES / rate, benchmark::Counter::kIsRate);
}

// 18 two-operator voices keyed with the built-in piano, as many as the driver can sound at once.
void chip(benchmark::State &state)
{
    auto c = std::make_unique<FmChip>();
    OPL3Emu_Reset(c.get(), rate);
    OPL3Emu_WriteRegister(c.get(), 0x105, 3);
    const FmTimbre &t = fmBuiltInBank[0];
    static const uint8_t modulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    for (int voice = 0; voice < 18; voice++)
    {
        const uint32_t bank = voice < 9 ? 0x000 : 0x100;
        const uint32_t m = bank | modulator[voice % 9], k = m + 3, n = bank | (uint32_t)(voice % 9);
        const uint8_t regs[][2] = {{0x20, t.modulatorCharacter},
                                   {0x40, t.modulatorLevel},
                                   {0x60, t.modulatorAttackDecay},
                                   {0x80, t.modulatorSustainRelease},
                                   {0xE0, t.modulatorWaveform}};
        const uint8_t carrier[][2] = {{0x20, t.carrierCharacter},
                                      {0x40, 0x10},
                                      {0x60, t.carrierAttackDecay},
                                      {0x80, t.carrierSustainRelease},
                                      {0xE0, t.carrierWaveform}};
        for (const auto &r : regs)
            OPL3Emu_WriteRegister(c.get(), r[0] + m, r[1]);
        for (const auto &r : carrier)
            OPL3Emu_WriteRegister(c.get(), r[0] + k, r[1]);
        OPL3Emu_WriteRegister(c.get(), 0xC0 + n, (uint8_t)(0x30 | t.feedbackConnection));
        const int fnumber = adlibFNumbers[0][voice % 12];
        OPL3Emu_WriteRegister(c.get(), 0xA0 + n, (uint8_t)fnumber);
        OPL3Emu_WriteRegister(c.get(), 0xB0 + n, (uint8_t)(0x20 | ((2 + voice % 5) << 2) | (fnumber >> 8)));
    }
    std::vector<int16_t> out(2 * (size_t)divisions * MIXER_DIVISION_FRAMES);
    for (auto _ : state)
    {
        OPL3Emu_Render(c.get(), out.data(), divisions * MIXER_DIVISION_FRAMES);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(
        (double)state.iterations() * divisions * MIXER_DIVISION_FRAMES / rate, benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("midi_song_48000/ours", song)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("midi_song_48000/reference", chip)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
