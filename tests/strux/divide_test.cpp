/*
 * Checks the table-driven and cached integer divisions against C's truncating division. The suite
 * builds the divisor tables once, then the tests call the division entries and read the global
 * tables and cache records directly. Divisors such as 16383 are answered from a table, while
 * negative ones and those from 16384 up go through a record holding the last divisor. These
 * records are shared state, so a test that inspects one first makes the call that fills it.
 */
#include "divide.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace
{

struct Divide : ::testing::Test
{
    static void SetUpTestSuite() { divideTableInit(); }
};

TEST_F(Divide, TableEntryZeroGivesTheDividend)
{
    // Entry zero makes division by zero a defined case that returns the numerator, where C's own
    // operator has no defined result.
    EXPECT_EQ(dividerTable32[0].magic, 0);
    EXPECT_EQ(dividerTable32[0].more, 0);
    EXPECT_EQ(dividerTable64[0].magic, 0);
    EXPECT_EQ(divideCached32(12345, 0), 12345);
    EXPECT_EQ(divideCached64(-98765432101ll, 0), -98765432101ll);
}

TEST_F(Divide, NegativeDivisorsTruncateThroughTheCache)
{
    EXPECT_EQ(divideCached64(-7, 2), -3);
    EXPECT_EQ(divideCached64(7, -2), -3);
    EXPECT_EQ(divideCache64State.divisor, -2) << "negative divisors take the cache";
    EXPECT_EQ(divideCached32(7, -2), -3);
    EXPECT_EQ(divideCache32.divisor, -2);
}

TEST_F(Divide, TableAndCacheAgreeAtTheBoundary)
{
    // 16383 and 16384 lie on either side of the table limit. The last numerator, 268419072, is
    // 16383 * 16384 itself.
    for (int64_t n : {0ll, 1ll, -1ll, 16383ll, 16384ll, 1ll << 40, -(1ll << 40), 268419072ll})
    {
        EXPECT_EQ(divideCached64(n * 16383, 16383), n);
        EXPECT_EQ(divideCached64(n * 16384, 16384), n);
        EXPECT_EQ(divideCache64State.divisor, 16384);
    }
}

TEST_F(Divide, InstancesKeepTheirOwnCaches)
{
    // Three different divisors show the separation: with one common record, the last call would
    // leave 40000 in all of them.
    divideCached64(100, 20000);
    divideCached64Engine(100, 30000);
    divideCached64Hud(100, 40000);
    EXPECT_EQ(divideCache64State.divisor, 20000);
    EXPECT_EQ(divideCache64EngineState.divisor, 30000);
    EXPECT_EQ(divideCache64HudState.divisor, 40000);
}

// A divisor out of the tables divides directly the first time and through its record after: the quotients agree,
// also for the one quotient that overflows (wrapping, as the record gives it).
TEST_F(Divide, FirstAndRepeatedCachedDivisionsAgree)
{
    const int64_t numerators[] = {INT64_MIN, INT64_MIN + 1, -(1ll << 40) - 3, -1, 0, 1, 99999, INT64_MAX};
    for (int32_t d : {-1, -2, -16384, 16384, 16385, 123457, INT_MIN, INT_MAX})
        for (int64_t n : numerators)
        {
            // INT64_MIN / -1 does not fit in int64_t, so the expected value is negated in unsigned
            // arithmetic, which wraps back to INT64_MIN.
            int64_t want = d == -1 ? (int64_t)(0 - (uint64_t)n) : n / d;
            divideCached64(1, 99991); // another divisor first: the next call divides directly
            // Call 0 meets a record holding 99991 and divides directly; calls 1 and 2 find d
            // already cached.
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(divideCached64(n, d), want) << n << " / " << d << ", call " << k;
        }
}

// The sweep: random pairs and the edge values against C's truncating division.
TEST_F(Divide, SweepEqualsCDivision)
{
    std::vector<int32_t> edges = {INT_MIN, INT_MIN + 1, -16384, -16383, -2,    -1,    1,
                                  2,       3,           7,      16383,  16384, 16385, INT_MAX};
    std::vector<int32_t> numerators = {INT_MIN, INT_MIN + 1, -16384, -1, 0, 1, 16383, 16384, INT_MAX};
    std::mt19937 rng(99);
    for (int i = 0; i < 4000; i++)
    {
        // Shifting by 0 to 30 bits spreads the magnitudes, so small divisors turn up as well as
        // huge ones. It can also yield 0, which the loop below skips.
        edges.push_back((int32_t)rng() >> (rng() % 31));
        numerators.push_back((int32_t)rng() >> (rng() % 31));
    }
    for (int32_t d : edges)
    {
        if (d == 0)
            continue;
        // The stride of 1 to 8 depends on the divisor and keeps the sweep short; d = -1 gives 7 +
        // 1 = 8.
        for (size_t i = 0; i < numerators.size(); i += (d & 7) + 1)
        {
            int32_t n = numerators[i];
            // Odd indexes scale the numerator by 65536, taking the 64-bit entry well past the
            // 32-bit range.
            int64_t n64 = (int64_t)n * ((i & 1) ? 65536 : 1);
            ASSERT_EQ(divideCached64(n64, d), n64 / d) << n64 << " / " << d;
            // INT_MIN / -1 overflows a 32-bit int, so the check itself would be undefined. The
            // 64-bit division above can hold 2147483648.
            if (!(n == INT_MIN && d == -1))
            {
                ASSERT_EQ(divideCached32(n, d), n / d) << n << " / " << d;
            }
            if (d > 0)
            {
                // The casts turn negative numerators into large unsigned ones, -1 into 4294967295.
                ASSERT_EQ(divideCachedU32((uint32_t)n, (uint32_t)d), (uint32_t)n / (uint32_t)d);
            }
        }
    }
}

TEST_F(Divide, UnsignedPowersOfTwoShift)
{
    EXPECT_EQ(divideCachedU32(0xFFFFFFFFu, 1), 0xFFFFFFFFu);
    EXPECT_EQ(divideCachedU32(0xFFFFFFFFu, 0x80000000u), 1u);
    EXPECT_EQ(divideCachedU32(100, 3), 33u);
    EXPECT_EQ(divideCachedU32(0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
}

#if THORNVEL_GL
// The extra entries of thornvel-gl: each divides as C does, and the shared and own caches are the ones named.
TEST_F(Divide, ExtraEntriesDivideAndKeepTheirCaches)
{
    const int32_t divisors[] = {1, 3, 16383, 16384, 99991, -7, INT_MIN, INT_MAX};
    const int32_t numerators[] = {0, 1, -1, 1000003, -1000003, INT_MAX, INT_MIN + 1};
    for (int32_t d : divisors)
        for (int32_t n : numerators)
        {
            EXPECT_EQ(divideCached32Alt(n, d), n / d) << n << " / " << d;
            const int64_t big = (int64_t)n << 20;
            EXPECT_EQ(divideCached64Alt(big, d), big / d) << big << " / " << d;
            if (d > 0)
            {
                EXPECT_EQ(divideCachedU32Alt((uint32_t)n, (uint32_t)d), (uint32_t)n / (uint32_t)d);
                EXPECT_EQ(divideCachedU32Alt2((uint32_t)n, (uint32_t)d), (uint32_t)n / (uint32_t)d);
            }
        }

    // Both calls write one record, so the later divisor, 20002, is the one left in it.
    divideCached32(1, 20001);
    divideCached32Alt(1, 20002);
    EXPECT_EQ(divideCache32.divisor, 20002) << "the second signed 32-bit entry shares the cache";
    // Here the first record must still hold 30001 after the second call.
    divideCached64(1, 30001);
    divideCached64Alt(1, 30002);
    EXPECT_EQ(divideCache64State.divisor, 30001);
    EXPECT_EQ(divideCache64AltState.divisor, 30002);
    divideCachedU32(1, 40001);
    divideCachedU32Alt(1, 40002);
    divideCachedU32Alt2(1, 40003);
    EXPECT_EQ(divideCacheU32.divisor, 40001u);
    EXPECT_EQ(divideCacheU32AltState.divisor, 40002u);
    EXPECT_EQ(divideCacheU32Alt2State.divisor, 40003u);
}
#endif

} // namespace
