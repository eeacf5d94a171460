// The divider tables and the caches of the division routines.
#include "divide.h"

// Holds the records that the division routines of the header read, and fills the two tables. Small
// signed divisors index a table directly, so divideTableInit must run before the first such
// division; until then the zero records hand back the dividend. Other divisors may go through the
// one-entry caches.
libdivide_s32_t dividerTable32[DIVIDE_TABLE_SIZE];
libdivide_s64_t dividerTable64[DIVIDE_TABLE_SIZE];

// A divisor of 0 marks an empty cache: 0 itself is handled before the cache is consulted, so the
// first divisor that gets there finds no match.
DividerCache32 divideCache32 = {0, {0, 0}};
DividerCache64 divideCache64State = {0, {0, 0}, 0};
DividerCache64 divideCache64EngineState = {0, {0, 0}, 0};
DividerCache64 divideCache64HudState = {0, {0, 0}, 0};
DividerCacheU32 divideCacheU32 = {0, {0, 0}};
#if THORNVEL_GL
DividerCache64 divideCache64AltState = {0, {0, 0}, 0};
DividerCacheU32 divideCacheU32AltState = {0, {0, 0}};
DividerCacheU32 divideCacheU32Alt2State = {0, {0, 0}};
#endif

void divideTableInit(void)
{
    dividerTable32[0] = {0, 0};
    dividerTable64[0] = {0, 0};
    for (int32_t d = 1; d < DIVIDE_TABLE_SIZE; d++)
    {
        dividerTable32[d] = libdivide_s32_gen(d);
        dividerTable64[d] = libdivide_s64_gen(d);
    }
}

#if THORNVEL_GL
int64_t divideCached64(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&divideCache64State, numerator, divisor);
}

int64_t divideCached64Alt(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&divideCache64AltState, numerator, divisor);
}

int32_t divideCached32(int32_t numerator, int32_t divisor)
{
    return divideCached32With(&divideCache32, numerator, divisor);
}

// Alternating two different large divisors between this and divideCached32 makes a new record at
// every call.
int32_t divideCached32Alt(int32_t numerator, int32_t divisor)
{
    return divideCached32With(&divideCache32, numerator, divisor);
}

uint32_t divideCachedU32(uint32_t numerator, uint32_t divisor)
{
    return divideCachedU32With(&divideCacheU32, numerator, divisor);
}

uint32_t divideCachedU32Alt(uint32_t numerator, uint32_t divisor)
{
    return divideCachedU32With(&divideCacheU32AltState, numerator, divisor);
}

uint32_t divideCachedU32Alt2(uint32_t numerator, uint32_t divisor)
{
    return divideCachedU32With(&divideCacheU32Alt2State, numerator, divisor);
}
#endif
