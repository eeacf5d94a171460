// The emulated OPL3 chip against a plain bank of 36 table sines: one second of chip samples (18 keyed channels,
// with and without the drums) and one second of output at 48000 Hz. "realtime" is how many seconds of sound
// one second of work makes.
#include "opl3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Maps operator 0-35 to its register: 18 per bank, in rows of six that start 8 apart. Operator 7
// with base 0x20 gives 0x20 + 8 + 1 = 0x29; operator 20 lies in the second bank at 0x122.
uint16_t operatorReg(int base, int op)
{
    int k = op % 18;
    return (uint16_t)((op / 18) * 0x100 + base + (k / 6) * 8 + k % 6);
}

// Channels are contiguous, nine to a bank: channel 10 with base 0xA0 gives 0x1A1.
uint16_t channelReg(int base, int ch)
{
    return (uint16_t)((ch / 9) * 0x100 + base + ch % 9);
}

// Every channel keyed with both operators sounding (feedback, several waveforms, vibrato and tremolo on some);
// with drums, channels 6-8 play the five rhythm sounds instead.
std::unique_ptr<FmChip> busyChip(int32_t rate, bool drums)
{
    auto chip = std::make_unique<FmChip>();
    OPL3Emu_Reset(chip.get(), rate);
    OPL3Emu_WriteRegister(chip.get(), 0x105, 3);
    for (int op = 0; op < 36; op++)
    {
        // Every fourth operator gets the two top bits as well, and the low bits cycle through 0-4:
        // operator 4 is written 0xE4, operator 5 just 0x20.
        OPL3Emu_WriteRegister(chip.get(), operatorReg(0x20, op), (uint8_t)(0x20 | (op % 4 == 0 ? 0xC0 : 0) | (op % 5)));
        OPL3Emu_WriteRegister(chip.get(), operatorReg(0x40, op), (uint8_t)(op % 3 == 0 ? 0x10 : 0x04));
        OPL3Emu_WriteRegister(chip.get(), operatorReg(0x60, op), 0xF2);
        OPL3Emu_WriteRegister(chip.get(), operatorReg(0x80, op), 0x24);
        OPL3Emu_WriteRegister(chip.get(), operatorReg(0xE0, op), (uint8_t)(op % 8));
    }
    for (int ch = 0; ch < 18; ch++)
    {
        // Feedback cycles through 0-6 and the lowest bit, the connection, alternates: channel 17
        // gets 0x30 | 6 | 1 = 0x37.
        OPL3Emu_WriteRegister(chip.get(), channelReg(0xC0, ch), (uint8_t)(0x30 | ((ch % 7) << 1) | (ch & 1)));
        OPL3Emu_WriteRegister(chip.get(), channelReg(0xD0, ch), (uint8_t)(ch * 14));
        // Runs from 300 to 827, so it fits in ten bits: the low eight go to 0xA0, the top two to
        // 0xB0.
        int fnumber = 300 + ch * 31;
        OPL3Emu_WriteRegister(chip.get(), channelReg(0xA0, ch), (uint8_t)fnumber);
        // Comes last for the channel because it keys the note, when operators and pitch are
        // already set. Channel 17 has number 827 (0x33B) and block 4, so it writes 0x3B above and
        // 0x33 here.
        OPL3Emu_WriteRegister(chip.get(), channelReg(0xB0, ch), (uint8_t)(0x20 | ((2 + ch % 5) << 2) | (fnumber >> 8)));
    }
    if (drums)
        OPL3Emu_WriteRegister(chip.get(), 0xBD, 0xFF);
    return chip;
}

// The reference: 36 oscillators through a 1024-entry sine table, summed into two sides.
struct SineBank
{
    int16_t table[1024];
    // Phases are 19-bit counters whose top ten bits index the table. Each oscillator has its own
    // increment, from 3000 to 21095.
    uint32_t phase[36], increment[36];
    SineBank()
    {
        for (int i = 0; i < 1024; i++)
            table[i] = (int16_t)std::lround(std::sin(i * 2 * std::numbers::pi / 1024) * 4084);
        for (int i = 0; i < 36; i++)
        {
            phase[i] = 0;
            increment[i] = 3000u + 517u * (uint32_t)i;
        }
    }
    void step(int16_t *out)
    {
        int32_t left = 0, right = 0;
        for (int i = 0; i < 36; i++)
        {
            // The mask wraps the phase at one full cycle. Oscillator 0 first moves to 3000, and
            // 3000 >> 9 reads table entry 5.
            phase[i] = (phase[i] + increment[i]) & 0x7FFFF;
            int32_t v = table[phase[i] >> 9];
            left += v;
            right += (i & 1) ? v : v >> 1;
        }
        // Even with all 36 at their peak the sum is 147024, and an eighth of it, 18378, fits in 16
        // bits.
        out[0] = (int16_t)(left >> 3);
        out[1] = (int16_t)(right >> 3);
    }
};

// One iteration makes OPL3_CHIP_RATE stereo samples, one second of sound, so iterations per second
// is the realtime figure. Both sides share the loop and its branch.
void chipSamples(benchmark::State &state, bool drums, bool ours)
{
    auto chip = busyChip(48000, drums);
    SineBank bank;
    std::vector<int16_t> out(2 * OPL3_CHIP_RATE);
    for (auto _ : state)
    {
        for (int i = 0; i < OPL3_CHIP_RATE; i++)
        {
            if (ours)
                OPL3Emu_Step(chip.get(), &out[2 * i]);
            else
                bank.step(&out[2 * i]);
        }
        // Keeps the compiler from dropping samples nobody reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * OPL3_CHIP_RATE);
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void output48000(benchmark::State &state, bool ours)
{
    auto chip = busyChip(48000, false);
    SineBank bank;
    std::vector<int16_t> out(2 * 48000);
    for (auto _ : state)
    {
        if (ours)
        {
            OPL3Emu_Render(chip.get(), out.data(), 48000);
        }
        else
        {
            // The same chip-sample count (about 1.04 per output sample) and the interpolation's divide.
            int16_t previous[2] = {0, 0}, current[2] = {0, 0};
            // Position counts in 1/988 of a chip sample, and each output sample adds 1024. Output
            // 1 takes one step and leaves 36; the remainder grows by 36 each time until output 28
            // takes two steps and leaves 20.
            int32_t position = 0;
            for (int i = 0; i < 48000; i++)
            {
                while (position >= 988)
                {
                    previous[0] = current[0];
                    previous[1] = current[1];
                    bank.step(current);
                    position -= 988;
                }
                // The loop above leaves position below 988, so the two weights are never negative
                // and add up to 988.
                for (int s = 0; s < 2; s++)
                    out[2 * i + s] = (int16_t)((previous[s] * (988 - position) + current[s] * position) / 988);
                position += 1024;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 48000);
    state.counters["realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv)
{
    for (bool ours : {true, false})
    {
        const char *side = ours ? "/ours" : "/reference";
        // The lambda copies the flag, since it runs long after this loop variable is gone.
        benchmark::RegisterBenchmark((std::string("opl3_step_melodic") + side).c_str(),
                                     [ours](benchmark::State &state) { chipSamples(state, false, ours); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("opl3_step_rhythm") + side).c_str(),
                                     [ours](benchmark::State &state) { chipSamples(state, true, ours); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("opl3_render_48000") + side).c_str(),
                                     [ours](benchmark::State &state) { output48000(state, ours); })
            ->Unit(benchmark::kMillisecond);
    }
    // Comes after the registrations, which RunSpecifiedBenchmarks then filters and runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
