// Register writes, buffered writes and rendering of the emulated FM chip in any order: no overrun, no undefined
// arithmetic, and the chip's state stays within its ranges.
#include "opl3.h"

#include <cstdlib>
#include <memory>

namespace
{

struct Reader
{
    const uint8_t *data;
    size_t size, pos;
    bool more() const { return pos < size; }
    uint32_t byte() { return pos < size ? data[pos++] : 0; }
};

void check(bool ok)
{
    if (!ok)
        abort();
}

void checkState(const FmChip &chip)
{
    for (const FmOperator &op : chip.operators)
    {
        check(op.attenuation <= OPL3_SILENT);
        check(op.phaseAccumulator < (1u << 19));
        check(op.phaseOutput < 1024);
        check(op.envelopePhase <= FM_RELEASE);
        check(op.waveform < 8);
    }
    check(chip.writeRead < OPL3_WRITE_BUFFER && chip.writeWrite < OPL3_WRITE_BUFFER);
    check(chip.tremoloPosition < 210 && chip.vibratoPosition < 8);
    check(chip.noise < (1u << 23) && chip.noise != 0);
}

} // namespace

// Input: an output-rate byte pair, then commands of four bytes: kind, register high, register low, value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static auto chip = std::make_unique<FmChip>();
    Reader in{data, size, 0};
    int32_t rate = (int32_t)(in.byte() | in.byte() << 8) * 4 - 20000;
    OPL3Emu_Reset(chip.get(), rate);
    int16_t buffer[2 * 256];
    int budget = 4000; // chip or output samples per input
    while (in.more() && budget > 0)
    {
        uint32_t kind = in.byte();
        uint32_t reg = (in.byte() << 8 | in.byte()) & 0x3FF;
        uint8_t value = (uint8_t)in.byte();
        switch (kind & 3)
        {
        case 0:
            OPL3Emu_WriteRegister(chip.get(), reg, value);
            break;
        case 1:
            OPL3Emu_QueueWrite(chip.get(), reg, value);
            break;
        case 2:
        {
            int count = 1 + (int)(kind >> 2) * 16;
            for (int i = 0; i < count; i++)
                OPL3Emu_Step(chip.get(), buffer);
            budget -= count;
            break;
        }
        default:
        {
            int count = 1 + (int)(kind >> 2) * 4;
            OPL3Emu_Render(chip.get(), buffer, count);
            budget -= count;
            break;
        }
        }
    }
    checkState(*chip);
    return 0;
}
