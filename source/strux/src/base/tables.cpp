// Builds the engine tables from their formulas and checks two of them against stored checksums.
#include "tables.h"

#include "osd.h"
#include "util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Fills the engine's lookup tables once, from formulas, so that other code can index instead of
// computing roots, reciprocals, sines, arctangents and brightness. engineBuildTables runs the
// builders, then compares checksums of the sine and arctangent tables with stored values. A
// mismatch only prints a warning, and the ready flag makes later calls return at once. Rounding
// and float width in the builders are part of the result, so changing them can alter the
// checksums.
int16_t SineTable[2048];
int16_t ArctanTable[1280];
int32_t ArctanFineTable[10240];
uint16_t SqrtTable[4096];
uint16_t SqrtShiftTable[4352];
int16_t ScaledRootTable[2048];
int32_t ReciprocalTable[2048];
int32_t ReciprocalLookup[32768];
uint8_t BrightnessTable[16][256];
int32_t LowReciprocalTable[1024];

int32_t engineTablesReady = 0;

namespace
{

// Finds the root bit by bit without multiplying. The result is twice the whole root, plus one when
// the last bit was not taken, so callers shift right by one: 0 gives 1, and 1 gives 2.
uint32_t rootBits(uint32_t v)
{
    uint32_t a = 1u << 30, b = 1u << 29;
    for (int i = 0; i < 15; i++)
    {
        if (v >= a)
        {
            v -= a;
            a += 4 * b;
        }
        a = (a - b) >> 1;
        b >>= 2;
    }
    if (v >= a)
        a++;
    return a;
}

void buildSqrtTables(void)
{
    for (int32_t i = 0; i < 4096; i++)
    {
        int32_t k = 0;
        // k is the number of base-4 digits of i: 5 gives 2, so the entry has 8 in its high byte
        // and 4 in its low byte.
        while ((1 << (2 * k)) <= i)
            k++;
        SqrtShiftTable[i] = (uint16_t)((10 - k) * 256 + 2 * k);
        if (i < 256)
            SqrtShiftTable[4096 + i] = (uint16_t)((4 - k) * 256 + 2 * k + 12);
        // About 1024 times the root of i + 0.5, always even: i = 1 gives 1254. The largest input
        // stays below 2^30, within reach of rootBits.
        SqrtTable[i] = (uint16_t)(2 * (rootBits((uint32_t)i * 262144u + 131072u) >> 1));
    }
}

void buildScaledRoots(void)
{
    for (int32_t j = 0; j < 2048; j++)
    {
        uint32_t d = (uint32_t)j << 20;
        uint32_t f = 128;
        // Newton steps toward the root of j * 2^20. For j = 0 the halving stops at 1, before f
        // could become a zero divisor.
        for (;;)
        {
            uint32_t g = (f + d / f) / 2;
            uint32_t diff = g > f ? g - f : f - g;
            f = g;
            if (diff <= 1)
                break;
        }
        // Newton may stop one off, so the loops below move to the neighbour whose square is
        // nearest.
        auto err = [d](int64_t x) { return std::llabs(x * x - (int64_t)d); };
        while (f > 0 && err((int64_t)f - 1) < err(f))
            f--;
        while (err((int64_t)f + 1) < err(f))
            f++;
        ScaledRootTable[j] = (int16_t)f;
    }
}

void buildReciprocals(void)
{
    for (int32_t i = 0; i < 2048; i++)
        ReciprocalTable[i] = (int32_t)((1ll << 41) / (2048 + i));
    for (int32_t k = -16384; k < 16384; k++)
    {
        float fk = (float)k;
        int32_t w;
        memcpy(&w, &fk, 4);
        // Takes the reciprocal from the float's bits: the top 11 mantissa bits choose the entry
        // and the exponent shifts it. For k = 3 that is entry 1024 shifted by 1, 357913941, or
        // 2^30 / 3. Negative k gets the complement of the positive result, and k = 0 yields 2^29
        // without a division.
        ReciprocalLookup[k + 16384] = (ReciprocalTable[(w >> 12) & 2047] >> (((w >> 23) - 127) & 31)) ^ (w >> 31);
    }
    LowReciprocalTable[0] = 0;
    for (int32_t i = 1; i < 1024; i++)
        LowReciprocalTable[i] = 16777215 / i;
}

void buildSine(void)
{
    const float c = 0.003067961661145091f;
    for (int32_t l = 0; l <= 512; l++)
    {
        // 512 steps make a quarter turn, with a peak of 16384. The other quarters are mirrored or
        // negated copies, so the symmetry is exact.
        float angle = (float)l * c;
        SineTable[l] = (int16_t)(int32_t)(16384.0f * sinf(angle));
    }
    for (int32_t m = 1; m < 512; m++)
        SineTable[512 + m] = SineTable[512 - m];
    for (int32_t l = 0; l < 1024; l++)
        SineTable[1024 + l] = (int16_t)-SineTable[l];
}

void buildArctan(void)
{
    const float scale = -20860.755859375f;
    for (int32_t m = 0; m < 640; m++)
    {
        // The half-step offset puts the samples on both sides of zero, so no entry is zero: 639
        // holds -65 and 640 holds 65.
        float x = ((float)(640 - m) - 0.5f) * 0.00625f;
        float v = atanf(x) * scale;
        ArctanTable[m] = (int16_t)(int32_t)v;
        ArctanTable[1279 - m] = (int16_t)-ArctanTable[m];
    }
    for (int32_t n = 0; n < 5120; n++)
    {
        float x = (float)(((5120 - n) - 0.5) * 0.00078125);
        double v = (double)atanf(x) * -20860.755859375 * 65536.0;
        // The same angles with 16 more fraction bits and eight times as many samples, rounded to
        // nearest where the coarse table truncates.
        ArctanFineTable[n] = v >= 0 ? (int32_t)(v + 0.5) : (int32_t)(v - 0.5);
        ArctanFineTable[10239 - n] = -ArctanFineTable[n];
    }
}

void buildBrightness(void)
{
    for (int32_t level = 0; level < 16; level++)
    {
        // Level 0 has exponent 1 and leaves values unchanged; higher levels lift the middle: level
        // 8 has exponent 0.5 and turns 64 into 127.
        float p = 8.0f / (float)(8 + level);
        float w = 255.0f / powf(255.0f, p);
        for (int32_t x = 0; x < 256; x++)
            BrightnessTable[level][x] = (uint8_t)(int32_t)(w * powf((float)x, p));
    }
}

} // namespace

void engineBuildTables(void)
{
    if (engineTablesReady)
        return;
    crc32MakeTables();
    buildSqrtTables();
    buildScaledRoots();
    buildReciprocals();
    buildSine();
    buildArctan();
    buildBrightness();

    uint8_t bytes[4096];
    // Fixed little-endian bytes make the checksum independent of the host's byte order.
    for (int32_t i = 0; i < 2048; i++)
        writeLE16(bytes + i * 2, (uint16_t)SineTable[i]);
    bool sineBad = crc32OfBuffer(bytes, 4096, 0) != SINE_TABLE_CRC;
    // The first half is enough, since the second is its negated mirror.
    for (int32_t i = 0; i < 640; i++)
        writeLE16(bytes + i * 2, (uint16_t)ArctanTable[i]);
    bool arctanBad = crc32OfBuffer(bytes, 1280, 0) != ARCTAN_TABLE_CRC;
    if (sineBad || arctanBad)
        sysWriteFormatted("WARNING: Calculated %s differ%s from original!\n",
                          sineBad && arctanBad ? "sine and arctangent tables"
                          : sineBad            ? "sine table"
                                               : "arctangent table",
                          sineBad && arctanBad ? "" : "s");
    engineTablesReady = 1;
}
