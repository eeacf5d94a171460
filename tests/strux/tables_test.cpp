/*
 * Checks the lookup tables that engineBuildTables fills. The fixture builds them once for the
 * suite and keeps what was printed meanwhile, so that the sine test can demand silence. The tests
 * read the shared global tables and compare them with fixed entries, checksums or values
 * recomputed in floating point. The one test that overwrites an entry puts it back, because the
 * tables outlive it.
 */
#include "tables.h"

#include "capture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Tables : ::testing::Test
{
    static std::string output;
    static void SetUpTestSuite()
    {
        // The capture has to be in place before the build, because a later call computes nothing
        // and would print nothing.
        ConsoleCapture cap;
        engineBuildTables();
        output = cap.take();
    }
};
std::string Tables::output;

TEST_F(Tables, SineMatchesItsChecksumAndShape)
{
    EXPECT_EQ(output, "") << "no checksum warning on an IEEE machine";
    EXPECT_EQ(SineTable[0], 0);
    EXPECT_EQ(SineTable[512], 16384);
    EXPECT_EQ(SineTable[1024], 0);
    EXPECT_EQ(SineTable[1536], -16384);
    EXPECT_EQ(SineTable[256], SineTable[768]);
    uint8_t bytes[4096];
    for (int i = 0; i < 2048; i++)
        writeLE16(bytes + 2 * i, (uint16_t)SineTable[i]);
    // The checksum runs over little-endian bytes, 2048 entries of 2 bytes, so it does not depend
    // on the byte order of the host.
    EXPECT_EQ(crc32OfBuffer(bytes, 4096, 0), SINE_TABLE_CRC);
}

TEST_F(Tables, Arctan)
{
    EXPECT_EQ(ArctanTable[0], (int16_t)(int32_t)(atanf(3.996875f) * -20860.755859375f));
    // The table is odd about its middle: entry 1279 mirrors entry 0, so the checksum below needs
    // just the first 640 entries.
    EXPECT_EQ(ArctanTable[1279], -ArctanTable[0]);
    uint8_t bytes[1280];
    for (int i = 0; i < 640; i++)
        writeLE16(bytes + 2 * i, (uint16_t)ArctanTable[i]);
    EXPECT_EQ(crc32OfBuffer(bytes, 1280, 0), ARCTAN_TABLE_CRC);
    EXPECT_EQ(ArctanFineTable[10239], -ArctanFineTable[0]);
    EXPECT_LT(ArctanFineTable[0], 0);
}

TEST_F(Tables, RootsAndShifts)
{
    EXPECT_EQ(SqrtShiftTable[0], 2560);
    EXPECT_EQ(SqrtShiftTable[1], 2306);
    EXPECT_EQ(SqrtShiftTable[3], 2306);
    EXPECT_EQ(SqrtShiftTable[4], 2052);
    EXPECT_EQ(SqrtShiftTable[4096], 1036);
    for (int j : {0, 1, 2, 100, 1000, 2047})
        EXPECT_EQ(ScaledRootTable[j], (int16_t)lround(1024.0 * sqrt((double)j))) << "j = " << j;
    for (int i : {1, 16, 1000, 4095})
    {
        // This is twice the root of the midpoint of step i, each step being 2^18 wide. For i = 1
        // that is 2 * sqrt(393216), about 1254.
        double want = 2.0 * sqrt(i * 262144.0 + 131072.0);
        EXPECT_NEAR(SqrtTable[i], want, 2.0) << "i = " << i;
        EXPECT_EQ(SqrtTable[i] & 1, 0);
    }
}

TEST_F(Tables, Reciprocals)
{
    EXPECT_EQ(ReciprocalTable[0], 1 << 30);
    // Entry j is 2^41 / (2048 + j) at both ends: j = 0 gives 2^30 and j = 2047 divides by 4095.
    // The dividend needs 64 bits.
    EXPECT_EQ(ReciprocalTable[2047], (int32_t)((1ll << 41) / 4095));
    EXPECT_EQ(LowReciprocalTable[1], 16777215);
    EXPECT_EQ(LowReciprocalTable[1023], 16777215 / 1023);
    // The lookup approximates 2^30 / k: check its sign and size at a few points.
    for (int k : {1, 2, 3, 100, 16383})
    {
        double want = 1073741824.0 / k;
        // The index is offset by 16384 so that negative k fits. The tolerance is 0.1 percent,
        // about 65 for k = 16383.
        EXPECT_NEAR(ReciprocalLookup[k + 16384], want, want * 0.001) << "k = " << k;
        EXPECT_LT(ReciprocalLookup[-k + 16384], 0);
    }
}

TEST_F(Tables, Brightness)
{
    for (int x = 0; x < 256; x++)
        EXPECT_EQ(BrightnessTable[0][x], x);
    for (int level = 0; level < 16; level++)
        EXPECT_EQ(BrightnessTable[level][0], 0);
    EXPECT_GT(BrightnessTable[15][32], BrightnessTable[1][32]) << "higher levels brighten the dark end";
}

TEST_F(Tables, BuiltOnce)
{
    SineTable[0] = 99;
    engineBuildTables();
    EXPECT_EQ(SineTable[0], 99) << "the ready flag prevents a second computation";
    // Restores the true value, since no later call would recompute it.
    SineTable[0] = 0;
}

} // namespace
