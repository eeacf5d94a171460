/*
 * Checks 16.16 fixed-point arithmetic, in which 65536 stands for 1.0, and its conversion to and
 * from decimal text. Tables of hand-picked values pin down the rounding of halves, the overflow
 * results and the accepted text forms. A seeded random run then compares multiplication and
 * division with a long double calculation. The plain operations answer FIX16_OVERFLOW when a
 * result does not fit, while the saturating ones give FIX16_MAX at the upper end and
 * FIX16_OVERFLOW at the lower. The tests share no state and can run in any order.
 */
#include "fix16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{

// The raw product is divided by 65536: 0x8000 * 1 is exactly one half and rounds to 1, while
// 0x7FFF * 1 falls just short and gives 0. 0x01000000 is 256.0, whose square of 65536.0 is beyond
// the 16.16 range.
TEST(Fixed, MulRoundsHalvesAwayFromZeroAndMarksOverflow)
{
    const struct
    {
        int32_t a, b, want;
    } cases[] = {
        {0x8000, 1, 1},
        {-0x8000, 1, -1},
        {0x10000, 0x10000, 0x10000},
        {0x01000000, 0x01000000, FIX16_OVERFLOW},
        {-0x01000000, 0x01000000, FIX16_OVERFLOW},
        {0x18000, 0x20000, 0x30000},
        {0x7FFF, 1, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(fixedMul(c.a, c.b), c.want) << std::hex << c.a << " * " << c.b;
    EXPECT_EQ(fixedMulSaturating(0x01000000, 0x01000000), FIX16_MAX);
    EXPECT_EQ(fixedMulSaturating(-0x01000000, 0x01000000), FIX16_OVERFLOW);
    EXPECT_EQ(fixedMulSaturating(0x20000, 0x30000), 0x60000);
}

TEST(Fixed, DivRoundsAndMarks)
{
    // The exact quotients are 21845.33 and 43690.67, so one case rounds down and the next one up.
    EXPECT_EQ(fixedDiv(1 << 16, 3 << 16), 21845);
    EXPECT_EQ(fixedDiv(2 << 16, 3 << 16), 43691);
    EXPECT_EQ(fixedDiv(-(2 << 16), 3 << 16), -43691);
    EXPECT_EQ(fixedDiv(12345, 0), FIX16_OVERFLOW);
    EXPECT_EQ(fixedDiv(0x40000000, 1), FIX16_OVERFLOW);
    EXPECT_EQ(fixedDivSaturating(0x40000000, 1), FIX16_MAX);
    EXPECT_EQ(fixedDivSaturating(5, 0), FIX16_MAX) << "b = 0 counts as positive";
    EXPECT_EQ(fixedDivSaturating(-5, 0), FIX16_OVERFLOW);
}

TEST(Fixed, MulAndDivMatchExactRoundingOnRandomValues)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; i++)
    {
        // The shift of 0 to 23 bits gives b sizes from the full 32 bits down to -256..255, so that
        // both fitting and overflowing results occur.
        int32_t a = (int32_t)rng(), b = (int32_t)rng() >> (rng() % 24);
        long double p = (long double)a * b / 65536.0L;
        // Rounds the magnitude and then restores the sign, because floorl(p + 0.5) alone would
        // take -0.5 to 0 instead of -1.
        long double r = p < 0 ? -floorl(-p + 0.5L) : floorl(p + 0.5L);
        // The constant is 2^47, which is 2^31 times the scale of 2^16. A product just below it can
        // still round up to 2^31, hence the extra range check on r.
        if (fabsl((long double)a * b) < 140737488355328.0L && r <= INT32_MAX && r >= INT32_MIN)
        {
            ASSERT_EQ(fixedMul(a, b), (int32_t)r) << a << " * " << b;
        }
        if (b != 0)
        {
            long double q = (long double)a * 65536.0L / b;
            long double rq = q < 0 ? -floorl(-q + 0.5L) : floorl(q + 0.5L);
            // The lower bound is strict: a quotient of exactly INT32_MIN is expected to come back
            // as FIX16_OVERFLOW.
            if (rq <= INT32_MAX && rq > INT32_MIN)
            {
                ASSERT_EQ(fixedDiv(a, b), (int32_t)rq) << a << " / " << b;
            }
            else
            {
                ASSERT_EQ(fixedDiv(a, b), FIX16_OVERFLOW);
            }
        }
    }
}

TEST(Fixed, AddSubAndLerp)
{
    EXPECT_EQ(fixedAddOrOverflow(INT32_MAX, 1), FIX16_OVERFLOW);
    EXPECT_EQ(fixedSubOrOverflow(INT32_MIN + 1, 2), FIX16_OVERFLOW);
    EXPECT_EQ(fixedAddOrOverflow(5, 6), 11);
    EXPECT_EQ(fixedAddSaturating(INT32_MAX, 1), FIX16_MAX);
    EXPECT_EQ(fixedAddSaturating(-5, INT32_MIN), FIX16_OVERFLOW);
    EXPECT_EQ(fixedSubSaturating(INT32_MAX, -1), FIX16_MAX);
    EXPECT_EQ(fixedSubSaturating(-2, INT32_MAX), FIX16_OVERFLOW);
    EXPECT_EQ(fixedLerp8(0, 256, 128), 128);
    EXPECT_EQ(fixedLerp8(0, 256, 0x180), 128) << "only the low 8 bits are the fraction";
    EXPECT_EQ(fixedLerp16(100, 200, 0x8000), 150);
    // The span is 2^32 - 1, too wide for 32 bits. Half of it, 2147483647.5, is cut to 2147483647,
    // and adding INT32_MIN gives -1.
    EXPECT_EQ(fixedLerp32(INT32_MIN, INT32_MAX, 0x80000000u), -1);
    EXPECT_EQ(fixedLerp32(INT32_MAX, INT32_MAX, 0xFFFFFFFFu), INT32_MAX);
    EXPECT_EQ(fixedLerp32(0, 1 << 20, 0x40000000u), 1 << 18);
}

// Halves round away from zero here too: 0.25 with one decimal prints 0.3, and -0.5 with none
// prints -1. 0xFFFF at two decimals carries into the whole part as 1.00. Seven decimals print as
// five, and eight print none.
TEST(Fixed, ToString)
{
    const struct
    {
        int32_t v;
        int decimals;
        const char *want;
    } cases[] = {
        {0x00018000, 2, "1.50"},        {-0x00008000, 0, "-1"}, {0x00010000, 7, "1.00000"}, {0x00010000, 5, "1.00000"},
        {0x00010000, 8, "1"},           {0, 3, "0.000"},        {0x0000FFFF, 2, "1.00"},    {INT32_MIN, 0, "-32768"},
        {0x7FFFFFFF, 5, "32767.99998"}, {0x00004000, 1, "0.3"},
    };
    for (auto &c : cases)
    {
        char buf[24];
        EXPECT_STREQ(fixedToString(c.v, buf, c.decimals), c.want) << std::hex << c.v << " decimals " << c.decimals;
    }
}

// Leading and trailing blanks and a decimal comma are accepted, but other trailing text or a
// missing digit before the point is not. Digits after the fifth decimal are dropped: 0.12345 *
// 65536 is 8090.4, giving 8090, where all nine digits would round to 8091.
TEST(Fixed, FromString)
{
    const struct
    {
        const char *text;
        int32_t want;
    } cases[] = {
        {"1.5", 0x18000},          {"  -2,25", -0x24000},      {"+3", 0x30000},       {"32767", 32767 << 16},
        {"32768", FIX16_OVERFLOW}, {"-32768", INT32_MIN},      {"0.000001", 0},       {"1.123456789", 0x10000 + 8090},
        {"7 ", 0x70000},           {"7x", FIX16_OVERFLOW},     {"-", FIX16_OVERFLOW}, {"+.5", FIX16_OVERFLOW},
        {"", FIX16_OVERFLOW},      {"123456", FIX16_OVERFLOW},
    };
    for (auto &c : cases)
        EXPECT_EQ(fixedFromString(c.text), c.want) << "\"" << c.text << "\"";
}

} // namespace
