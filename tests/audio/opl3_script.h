// Register scripts for the emulated FM chip, sample capture, WAV files and pitch measurement for its tests.
#pragma once

#include "opl3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace opl3test
{

struct RegWrite
{
    uint16_t reg;
    uint8_t value;
};
using RegScript = std::vector<RegWrite>;

inline std::unique_ptr<FmChip> makeChip(int32_t rate = 48000)
{
    auto chip = std::make_unique<FmChip>();
    OPL3Emu_Reset(chip.get(), rate);
    return chip;
}

// Register offset of an operator within its bank (6 operators per group of 8 offsets), plus the bank bit.
inline uint16_t operatorOffset(int op)
{
    int k = op % 18;
    return (uint16_t)((op / 18) * 0x100 + (k / 6) * 8 + k % 6);
}

inline uint16_t operatorReg(int base, int op)
{
    return (uint16_t)(base + operatorOffset(op));
}

inline uint16_t channelReg(int base, int ch)
{
    return (uint16_t)((ch / 9) * 0x100 + base + ch % 9);
}

// First and second operator of a channel.
inline int firstOperator(int ch)
{
    static const int map[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
    return (ch / 9) * 18 + map[ch % 9];
}

inline int secondOperator(int ch)
{
    return firstOperator(ch) + 3;
}

// One operator's sound: registers 0x20, 0x40, 0x60, 0x80 and 0xE0.
struct OperatorPatch
{
    uint8_t character = 0x21; // sustaining, multiple 1
    uint8_t level = 0x00;     // key-scale level and total level
    uint8_t attackDecay = 0xF0;
    uint8_t sustainRelease = 0x00;
    uint8_t waveform = 0;
};

// Attack 0 keeps the operator silent; the absolute sine adds exact zeros (the sine's negative half gives -1).
inline OperatorPatch silentOperator()
{
    OperatorPatch p;
    p.character = 0x01;
    p.level = 0x3F;
    p.attackDecay = 0x00;
    p.waveform = 2;
    return p;
}

inline void addOperator(RegScript &s, int op, const OperatorPatch &p)
{
    s.push_back({operatorReg(0x20, op), p.character});
    s.push_back({operatorReg(0x40, op), p.level});
    s.push_back({operatorReg(0x60, op), p.attackDecay});
    s.push_back({operatorReg(0x80, op), p.sustainRelease});
    s.push_back({operatorReg(0xE0, op), p.waveform});
}

inline void addFrequency(RegScript &s, int ch, int fnumber, int block, bool keyOn)
{
    s.push_back({channelReg(0xA0, ch), (uint8_t)(fnumber & 0xFF)});
    s.push_back({channelReg(0xB0, ch), (uint8_t)((keyOn ? 0x20 : 0) | (block << 2) | (fnumber >> 8))});
}

// The test tone: a silent modulator and a full-level sine carrier, keyed on.
inline RegScript toneScript(int ch = 0, int fnumber = 580, int block = 4, OperatorPatch carrier = OperatorPatch())
{
    RegScript s;
    addOperator(s, firstOperator(ch), silentOperator());
    addOperator(s, secondOperator(ch), carrier);
    s.push_back({channelReg(0xC0, ch), 0x30});
    addFrequency(s, ch, fnumber, block, true);
    return s;
}

inline void writeAll(FmChip *chip, const RegScript &s)
{
    for (const RegWrite &w : s)
        OPL3Emu_WriteRegister(chip, w.reg, w.value);
}

inline void queueAll(FmChip *chip, const RegScript &s)
{
    for (const RegWrite &w : s)
        OPL3Emu_QueueWrite(chip, w.reg, w.value);
}

// Interleaved stereo samples at the chip's rate.
inline std::vector<int16_t> steps(FmChip *chip, int count)
{
    std::vector<int16_t> out(2 * (size_t)count);
    for (int i = 0; i < count; i++)
        OPL3Emu_Step(chip, &out[2 * (size_t)i]);
    return out;
}

inline std::vector<int16_t> side(const std::vector<int16_t> &stereo, int s)
{
    std::vector<int16_t> v(stereo.size() / 2);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = stereo[2 * i + s];
    return v;
}

// Frequency from the rising zero crossings between two sample indices, interpolated between samples.
inline double crossingFrequency(const std::vector<int16_t> &v, size_t from, size_t to, double rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < v.size(); i++)
    {
        // The negative half is the complement, so -1 is the wave's zero.
        double a = v[i - 1] + 0.5, b = v[i] + 0.5;
        if (a < 0 && b >= 0)
        {
            double t = (double)(i - 1) + a / (a - b);
            if (first < 0)
                first = t;
            last = t;
            crossings++;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * rate / (last - first);
}

// The test's own folder for files kept for listening (one per program form and test).
inline std::filesystem::path outputFolder()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    std::filesystem::path dir = std::filesystem::path(THORNVEL_BINARY_DIR) / "tests" / "audio" / "opl3-output" /
                                (THORNVEL_GL ? "gl" : "sw") / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// 16-bit stereo PCM.
inline bool writeWav(const std::filesystem::path &path, const std::vector<int16_t> &stereo, int32_t rate)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto put32 = [f](uint32_t v)
    {
        uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
        fwrite(b, 1, 4, f);
    };
    auto put16 = [f](uint16_t v)
    {
        uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
        fwrite(b, 1, 2, f);
    };
    uint32_t bytes = (uint32_t)(stereo.size() * 2);
    fwrite("RIFF", 1, 4, f);
    put32(36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(2);
    put32((uint32_t)rate);
    put32((uint32_t)rate * 4);
    put16(4);
    put16(16);
    fwrite("data", 1, 4, f);
    put32(bytes);
    for (int16_t s : stereo)
        put16((uint16_t)s);
    return fclose(f) == 0;
}

} // namespace opl3test
