// The engine's 32-bit arithmetic: results wrap modulo 2^32 as on the machine it was written for, so that they stay
// defined for every input and equal plain arithmetic wherever plain arithmetic does not overflow.
#pragma once

#include <cstdint>

inline int32_t add32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}
inline int32_t sub32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a - (uint32_t)b);
}
inline int32_t mul32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a * (uint32_t)b);
}
inline int32_t neg32(int32_t a)
{
    return (int32_t)(0u - (uint32_t)a);
}
inline int32_t abs32(int32_t a)
{
    return a < 0 ? neg32(a) : a;
}
// The low 32 bits of a wider value.
inline int32_t low32(__int128 v)
{
    return (int32_t)(uint32_t)(unsigned __int128)v;
}
