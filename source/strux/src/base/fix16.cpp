// 16.16 fixed-point arithmetic and its text conversion.
#include "fix16.h"

#include <cctype>
#include <cstdio>

// Computes products, quotients, sums, blends and text forms of 16.16 numbers, with 65536 as 1.0.
// Results are formed in wider integers, so the arithmetic can test the range before narrowing.
// FIX16_OVERFLOW reports failure but is also the bit pattern of -32768.0, so callers cannot tell
// the two apart. The text conversions get their fraction digits through fixedMul and fixedDiv.
int32_t fixedMul(int32_t a, int32_t b)
{
    int64_t p = (int64_t)a * b;
    uint64_t m = p < 0 ? (uint64_t)-p : (uint64_t)p;
    if (m >= (1ull << 47))
        return FIX16_OVERFLOW;
    // Rounding the magnitude sends halves away from zero: raw 1 times 0x8000 gives 1, and -1 times
    // 0x8000 gives -1.
    uint64_t r = (m + 0x8000) >> 16;
    // A rounded magnitude of 2^31 wraps to the marker: the saturating forms rely on it to report overflow.
    return (int32_t)(uint32_t)(p < 0 ? (uint32_t)(0u - (uint32_t)r) : (uint32_t)r);
}

int32_t fixedMulSaturating(int32_t a, int32_t b)
{
    int32_t r = fixedMul(a, b);
    if (r == FIX16_OVERFLOW)
        return ((a >= 0) == (b >= 0)) ? FIX16_MAX : FIX16_OVERFLOW;
    return r;
}

int32_t fixedDiv(int32_t a, int32_t b)
{
    if (b == 0)
        return FIX16_OVERFLOW;
    int64_t n = (int64_t)a * 65536;
    uint64_t nm = n < 0 ? (uint64_t)-n : (uint64_t)n;
    uint64_t dm = b < 0 ? (uint64_t) - (int64_t)b : (uint64_t)b;
    // Adding half the divisor rounds to nearest: raw 1 divided by 2.0 is (131072 + 131072) /
    // 262144 = 1.
    uint64_t q = (2 * nm + dm) / (2 * dm);
    bool negative = (n < 0) != (b < 0);
    if (negative ? q > 0x80000000ull : q > 0x7FFFFFFFull)
        return FIX16_OVERFLOW;
    return negative ? (int32_t)(0u - (uint32_t)q) : (int32_t)q;
}

int32_t fixedDivSaturating(int32_t a, int32_t b)
{
    int32_t r = fixedDiv(a, b);
    // Division by zero arrives here too: a zero or positive dividend gives FIX16_MAX, a negative
    // one keeps the marker, which is the lowest value.
    if (r == FIX16_OVERFLOW && (a >= 0) == (b >= 0))
        return FIX16_MAX;
    return r;
}

int32_t fixedAddOrOverflow(int32_t a, int32_t b)
{
    int64_t s = (int64_t)a + b;
    return (s > INT32_MAX || s < INT32_MIN) ? FIX16_OVERFLOW : (int32_t)s;
}

int32_t fixedSubOrOverflow(int32_t a, int32_t b)
{
    int64_t s = (int64_t)a - b;
    return (s > INT32_MAX || s < INT32_MIN) ? FIX16_OVERFLOW : (int32_t)s;
}

int32_t fixedAddSaturating(int32_t a, int32_t b)
{
    int64_t s = (int64_t)a + b;
    // A sum leaves the range only when both operands have the same sign, so the sign of a tells
    // which limit was passed.
    if (s > INT32_MAX || s < INT32_MIN)
        return a < 0 ? FIX16_OVERFLOW : FIX16_MAX;
    return (int32_t)s;
}

int32_t fixedSubSaturating(int32_t a, int32_t b)
{
    int64_t s = (int64_t)a - b;
    if (s > INT32_MAX || s < INT32_MIN)
        return a < 0 ? FIX16_OVERFLOW : FIX16_MAX;
    return (int32_t)s;
}

int32_t fixedLerp8(int32_t a, int32_t b, uint32_t f)
{
    // Only the low 8 bits count: 255 stops just short of b, and 256 wraps round to a.
    int64_t t = f & 0xFF;
    return (int32_t)(((int64_t)a * (256 - t) + (int64_t)b * t) >> 8);
}

int32_t fixedLerp16(int32_t a, int32_t b, uint32_t f)
{
    int64_t t = f & 0xFFFF;
    return (int32_t)(((int64_t)a * (65536 - t) + (int64_t)b * t) >> 16);
}

int32_t fixedLerp32(int32_t a, int32_t b, uint32_t f)
{
    // The 2^32 weights need more than 64 bits before the shift.
    __int128 t = f;
    __int128 v = (__int128)a * (((__int128)1 << 32) - t) + (__int128)b * t;
    return (int32_t)(int64_t)(v >> 32);
}

// The buffer needs up to 13 bytes: sign, five digits, point, five decimals and the terminator.
char *fixedToString(int32_t value, char *buffer, int decimals)
{
    static const uint32_t scales[8] = {1, 10, 100, 1000, 10000, 100000, 100000, 100000};
    static const int digits[8] = {0, 1, 2, 3, 4, 5, 5, 5};
    char *p = buffer;
    uint32_t magnitude = (uint32_t)value;
    if (value < 0)
    {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    uint32_t scale = scales[decimals & 7];
    uint32_t fraction = (uint32_t)fixedMul((int32_t)(magnitude & 0xFFFF), (int32_t)scale);
    uint32_t whole = magnitude >> 16;
    // Rounding can fill the fraction: 1.999 with two decimals gives 100, which carries to 2.00.
    if (fraction >= scale)
    {
        whole++;
        fraction -= scale;
    }
    p += sprintf(p, "%u", whole);
    if (scale != 1)
        sprintf(p, ".%0*u", digits[decimals & 7], fraction);
    return buffer;
}

int32_t fixedFromString(const char *text)
{
    const char *p = text;
    while (isspace((unsigned char)*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        p++;
    }
    if (!isdigit((unsigned char)*p))
        return FIX16_OVERFLOW;
    int64_t whole = 0;
    int count = 0;
    while (isdigit((unsigned char)*p))
    {
        // Leading zeros count as well, so "000001" is refused.
        if (++count > 5)
            return FIX16_OVERFLOW;
        whole = whole * 10 + (*p++ - '0');
    }
    if (whole > (negative ? 32768 : 32767))
        return FIX16_OVERFLOW;
    int64_t value = whole << 16;
    if (*p == '.' || *p == ',')
    {
        p++;
        int32_t fraction = 0, scale = 1, n = 0;
        while (isdigit((unsigned char)*p) && n < 5)
        {
            fraction = fraction * 10 + (*p++ - '0');
            scale *= 10;
            n++;
        }
        while (isdigit((unsigned char)*p))
            p++;
        // Dividing the plain integers yields a 16.16 fraction: "5" gives 5 * 65536 / 10 = 32768.
        if (n > 0)
            value += fixedDiv(fraction, scale);
    }
    while (isspace((unsigned char)*p))
        p++;
    if (*p)
        return FIX16_OVERFLOW;
    if (negative)
        value = -value;
    // Catches text such as "-32768.5", whose whole part passed the earlier test.
    if (value > INT32_MAX || value < INT32_MIN)
        return FIX16_OVERFLOW;
    return (int32_t)value;
}
