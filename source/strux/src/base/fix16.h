// 16.16 fixed point: products and quotients rounded half away from zero, 0x80000000 marks overflow.
#pragma once

#include <cstdint>

constexpr int32_t FIX16_OVERFLOW = INT32_MIN;
constexpr int32_t FIX16_MAX = INT32_MAX;
constexpr int32_t FIX16_ONE = 0x10000;

int32_t fixedMul(int32_t a, int32_t b);
int32_t fixedMulSaturating(int32_t a, int32_t b);
int32_t fixedDiv(int32_t a, int32_t b);
int32_t fixedDivSaturating(int32_t a, int32_t b);
int32_t fixedAddOrOverflow(int32_t a, int32_t b);
int32_t fixedSubOrOverflow(int32_t a, int32_t b);
int32_t fixedAddSaturating(int32_t a, int32_t b);
int32_t fixedSubSaturating(int32_t a, int32_t b);
// (a * (2^k - f) + b * f) >> k with the low k bits of f as the fraction.
int32_t fixedLerp8(int32_t a, int32_t b, uint32_t f);
int32_t fixedLerp16(int32_t a, int32_t b, uint32_t f);
int32_t fixedLerp32(int32_t a, int32_t b, uint32_t f);
// Writes the value with decimals & 7 selecting 0..5 fraction digits; returns the buffer (13 bytes suffice).
char *fixedToString(int32_t value, char *buffer, int decimals);
// The value of the text, FIX16_OVERFLOW when it is not a number in range.
int32_t fixedFromString(const char *text);
