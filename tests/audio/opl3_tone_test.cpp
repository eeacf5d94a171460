// The emulated FM chip's pitches and modulation rates, measured in its output: zero crossings, numpy's FFT and sox.
#include "opl3.h"
#include "opl3_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace opl3test;

namespace
{

// Twice the frequency multiple of each multiplier register value.
const int twiceMultiple[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Frequency of an operator at the chip's rate: a phase increment per sample over a 2^19 period.
double chipFrequency(int fnumber, int block, int multiplier)
{
    // For 580 in block 4, the base is 9280 >> 1 = 4640, and multiplier 1 doubles and halves it
    // back to 4640. Multiplier 0 leaves 2320, an octave down. Each shift drops its low bit, so the
    // order of the steps matters for odd values.
    int increment = (((fnumber << block) >> 1) * twiceMultiple[multiplier]) >> 1;
    return increment * (double)OPL3_CHIP_RATE / (1 << 19);
}

// The resampler takes 1024 / ratio chip samples per output sample.
double outputFrequency(double chipHz, int32_t rate)
{
    // The division truncates, so 44100 gives 908 instead of about 908.33 and 48000 gives 988
    // instead of about 988.66. Rounding here would predict the wrong pitch.
    int32_t ratio = (int32_t)((int64_t)rate * 1024 / OPL3_CHIP_RATE);
    // Cycles per chip sample, times chip samples per output sample, times output samples per
    // second. A ratio cut short raises the result.
    return chipHz / OPL3_CHIP_RATE * 1024.0 / ratio * rate;
}

bool haveNumpy()
{
    // A missing interpreter and a missing module both give a nonzero status, so callers skip the
    // test instead of failing it.
    return system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") == 0;
}

bool haveSox()
{
    return system("sox --version >/dev/null 2>&1") == 0;
}

std::string quoted(const std::filesystem::path &p)
{
    // Keeps a path with spaces as one word for the shell.
    return "'" + p.string() + "'";
}

// One value per (mode, file) from the numpy helper.
std::vector<double> measure(const std::vector<std::pair<std::string, std::filesystem::path>> &jobs)
{
    std::string cmd = "/usr/bin/python3 " +
                      quoted(std::filesystem::path(THORNVEL_SOURCE_DIR) / "tests" / "audio" / "opl3_measure.py");
    // Values are matched to jobs by position alone, so the order of these argument pairs is the
    // order callers index by.
    for (const auto &[mode, file] : jobs)
        cmd += " " + mode + " " + quoted(file);
    std::vector<double> values;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return values;
    double v;
    // Stops at the end of output or at the first text that is not a number. A failed helper
    // therefore shows up as too few values, which callers must check before indexing.
    while (fscanf(p, "%lf", &v) == 1)
        values.push_back(v);
    pclose(p);
    return values;
}

// sox's "Rough frequency" of a file, -1 when it cannot be read.
double soxRoughFrequency(const std::filesystem::path &file)
{
    // The statistics come out on stderr, hence the redirect into the pipe; remix 1 keeps only the
    // left channel.
    std::string cmd = "sox " + quoted(file) + " -n remix 1 stat 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char line[256];
    double f = -1;
    // A space in the scanf pattern matches any run of blanks, so sox's column padding does not
    // matter. Without a match f stays -1.
    while (fgets(line, sizeof line, p))
        if (sscanf(line, "Rough frequency: %lf", &f) == 1)
            break;
    pclose(p);
    return f;
}

std::vector<int16_t> renderTone(int32_t rate, int frames, RegScript script = toneScript())
{
    auto chip = makeChip(rate);
    writeAll(chip.get(), script);
    // Two interleaved values, left and right, for each frame.
    std::vector<int16_t> out(2 * (size_t)frames);
    OPL3Emu_Render(chip.get(), out.data(), frames);
    return out;
}

} // namespace

TEST(Opl3Pitch, MultipliersAtTheChipRate)
{
    // Pins the formula to a known pitch first, since the loop below takes its expected values from
    // it.
    EXPECT_NEAR(chipFrequency(580, 4, 1), 439.99, 0.005);
    for (int m = 0; m < 16; m++)
    {
        OperatorPatch carrier;
        // The low four bits select the multiplier; 0x20 holds the envelope at its sustain level
        // while the key is on.
        carrier.character = (uint8_t)(0x20 | m);
        auto chip = makeChip();
        writeAll(chip.get(), toneScript(0, 580, 4, carrier));
        auto left = side(steps(chip.get(), OPL3_CHIP_RATE), 0);
        double measured = crossingFrequency(left, 100, left.size(), OPL3_CHIP_RATE);
        double expected = chipFrequency(580, 4, m);
        EXPECT_NEAR(measured, expected, expected * 1e-5) << "multiplier register " << m;
    }
}

TEST(Opl3Pitch, EachBlockDoubles)
{
    for (int block = 0; block < 8; block++)
    {
        auto chip = makeChip();
        writeAll(chip.get(), toneScript(0, 580, block));
        auto left = side(steps(chip.get(), OPL3_CHIP_RATE), 0);
        double measured = crossingFrequency(left, 100, left.size(), OPL3_CHIP_RATE);
        double expected = chipFrequency(580, block, 1);
        // 580 is even, so even block 0 loses nothing to the shift: its increment is 290, a
        // sixteenth of block 4's 4640, or about 27.5 Hz.
        EXPECT_NEAR(expected, 439.9915 * (1 << block) / 16, 0.001);
        // The floor of 0.002 Hz takes over below 200 Hz, in blocks 0 to 2, where the relative
        // tolerance would shrink to as little as 0.0003 Hz.
        EXPECT_NEAR(measured, expected, std::max(0.002, expected * 1e-5)) << "block " << block;
    }
}

TEST(Opl3Pitch, ResampledToneByCrossingsFftAndSox)
{
    if (!haveNumpy() || !haveSox())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy and sox (tools/install-deps)";
    auto dir = outputFolder();
    const int32_t rates[] = {44100, 48000};
    std::vector<std::filesystem::path> files;
    std::vector<double> expected;
    for (int32_t rate : rates)
    {
        auto out = renderTone(rate, 2 * rate);
        double want = outputFrequency(chipFrequency(580, 4, 1), rate);
        // The vector holds two values per frame, so half its size is the end of the left channel.
        EXPECT_NEAR(crossingFrequency(side(out, 0), 100, out.size() / 2, rate), want, 0.01) << "rate " << rate;
        files.push_back(dir / ("tone_" + std::to_string(rate) + ".wav"));
        ASSERT_TRUE(writeWav(files.back(), out, rate));
        expected.push_back(want);
    }
    // The 10-bit rate ratio puts the tone a little sharp of 439.99 Hz: 440.15 at 44100, 440.28 at 48000.
    EXPECT_NEAR(expected[0], 440.150, 0.001);
    EXPECT_NEAR(expected[1], 440.283, 0.001);
    auto fft = measure({{"pitch", files[0]}, {"pitch", files[1]}});
    // Guards the indexing below against a helper that printed too little.
    ASSERT_EQ(fft.size(), files.size());
    for (size_t i = 0; i < files.size(); i++)
    {
        EXPECT_NEAR(fft[i], expected[i], 0.05) << files[i];
        // sox gives only a rough estimate, hence the wider tolerance; an unreadable file's -1
        // still fails.
        EXPECT_NEAR(soxRoughFrequency(files[i]), expected[i], 2.0) << files[i];
    }
}

TEST(Opl3Pitch, TremoloAndVibratoRates)
{
    if (!haveNumpy())
        GTEST_SKIP() << "needs /usr/bin/python3 with numpy (tools/install-deps)";
    auto dir = outputFolder();
    struct Case
    {
        const char *mode, *name;
        uint8_t character; // carrier register 0x20: tremolo bit 7, vibrato bit 6
        // Both run about 5.4 seconds. With 20 or 33 full cycles in the recording, the modulation
        // falls exactly on a bin of a transform over its whole length.
        int frames;        // whole periods
        double rate;
    };
    // Both values keep 0x20 for the sustained envelope and multiplier 1, so only the modulation
    // bit differs: 0xA1 adds 0x80, 0x61 adds 0x40.
    const Case cases[] = {
        {"am", "tremolo", 0xA1, 20 * 13440, OPL3_CHIP_RATE / 13440.0},
        {"fm", "vibrato", 0x61, 33 * 8192, OPL3_CHIP_RATE / 8192.0},
    };
    std::vector<std::pair<std::string, std::filesystem::path>> jobs;
    for (int i = 0; i < 2; i++)
    {
        const Case &c = cases[i];
        OperatorPatch carrier;
        carrier.character = c.character;
        RegScript s = toneScript(0, 580, 4, carrier);
        s.push_back({0xBD, 0xC0}); // the deep tremolo and vibrato
        auto chip = makeChip();
        writeAll(chip.get(), s);
        jobs.push_back({c.mode, dir / (std::string(c.name) + ".wav")});
        // Recorded at the chip's own rate, so the resampler's truncated ratio cannot shift the
        // measured rates.
        ASSERT_TRUE(writeWav(jobs.back().second, steps(chip.get(), c.frames), OPL3_CHIP_RATE));
    }
    EXPECT_NEAR(cases[0].rate, 3.699, 0.001);
    EXPECT_NEAR(cases[1].rate, 6.069, 0.001);
    auto measured = measure(jobs);
    ASSERT_EQ(measured.size(), 2u);
    for (int i = 0; i < 2; i++)
        EXPECT_NEAR(measured[i], cases[i].rate, 0.01) << cases[i].name;
}
