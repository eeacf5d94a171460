// Division by precomputed libdivide records: tables for divisors 1..16383, a one-entry cache for the rest.
#pragma once

#include <cstdint>
#include <libdivide.h>

using libdivide::libdivide_s32_do;
using libdivide::libdivide_s32_gen;
using libdivide::libdivide_s32_t;
using libdivide::libdivide_s64_do;
using libdivide::libdivide_s64_gen;
using libdivide::libdivide_s64_t;
using libdivide::libdivide_u32_do;
using libdivide::libdivide_u32_gen;
using libdivide::libdivide_u32_t;

constexpr int DIVIDE_TABLE_SIZE = 16384;

extern libdivide_s32_t dividerTable32[DIVIDE_TABLE_SIZE];
extern libdivide_s64_t dividerTable64[DIVIDE_TABLE_SIZE];

struct DividerCache32
{
    int32_t divisor;
    libdivide_s32_t record;
};
struct DividerCache64
{
    int32_t divisor; // the last divisor
    libdivide_s64_t record;
    int32_t ready; // record is made for divisor
};
struct DividerCacheU32
{
    uint32_t divisor;
    libdivide_u32_t record;
};

// Each routine instance has a cache of its own (divideCached32Alt of thornvel-gl shares divideCache32). The
// caches are unguarded: the routines are for the main thread only.
extern DividerCache32 divideCache32;
extern DividerCache64 divideCache64State, divideCache64EngineState, divideCache64HudState;
extern DividerCacheU32 divideCacheU32;

// Fills entries 1..16383 of both tables; entry 0 stays zero so dividing by 0 gives the dividend.
void divideTableInit(void);

static inline int64_t divideCached64With(DividerCache64 *cache, int64_t numerator, int32_t divisor)
{
    // Negative divisors are 0x80000000 or more unsigned, so they always take the cache.
    if ((uint32_t)divisor < (uint32_t)DIVIDE_TABLE_SIZE)
        return libdivide_s64_do(numerator, &dividerTable64[divisor]);
    // Making a record costs a 128-bit division: a new divisor divides directly, and its record is made when it
    // comes again. Both give the truncated quotient.
    // -1 negates with wrap-around; its record would overflow on the largest numerators.
    if (divisor == -1)
        return (int64_t)(0 - (uint64_t)numerator);
    if (cache->divisor != divisor)
    {
        cache->divisor = divisor;
        cache->ready = 0;
        return numerator / divisor;
    }
    if (!cache->ready)
    {
        cache->record = libdivide_s64_gen(divisor);
        cache->ready = 1;
    }
    return libdivide_s64_do(numerator, &cache->record);
}

// Line of sight and sprite drawing.
static inline int64_t divideCached64Engine(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&divideCache64EngineState, numerator, divisor);
}
// Frame overlays.
static inline int64_t divideCached64Hud(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&divideCache64HudState, numerator, divisor);
}

static inline int32_t divideCached32With(DividerCache32 *cache, int32_t numerator, int32_t divisor)
{
    if ((uint32_t)divisor < (uint32_t)DIVIDE_TABLE_SIZE)
        return libdivide_s32_do(numerator, &dividerTable32[divisor]);
    if (cache->divisor != divisor)
    {
        cache->record = libdivide_s32_gen(divisor);
        cache->divisor = divisor;
    }
    return libdivide_s32_do(numerator, &cache->record);
}

// The divisor must not be 0.
static inline uint32_t divideCachedU32With(DividerCacheU32 *cache, uint32_t numerator, uint32_t divisor)
{
    if ((divisor & (divisor - 1)) == 0)
        return numerator >> __builtin_ctz(divisor);
    if (cache->divisor != divisor)
    {
        cache->record = libdivide_u32_gen(divisor);
        cache->divisor = divisor;
    }
    return libdivide_u32_do(numerator, &cache->record);
}

#if THORNVEL_GL
// thornvel-gl has the dividers as routines, with three more entries of the same kinds.
extern DividerCache64 divideCache64AltState;
extern DividerCacheU32 divideCacheU32AltState, divideCacheU32Alt2State;

int64_t divideCached64(int64_t numerator, int32_t divisor);
int32_t divideCached32(int32_t numerator, int32_t divisor);
// Shares the cache of divideCached32.
int32_t divideCached32Alt(int32_t numerator, int32_t divisor);
// A cache of its own.
int64_t divideCached64Alt(int64_t numerator, int32_t divisor);
// The divisor must not be 0; each of the three has a cache of its own.
uint32_t divideCachedU32(uint32_t numerator, uint32_t divisor);
uint32_t divideCachedU32Alt(uint32_t numerator, uint32_t divisor);
uint32_t divideCachedU32Alt2(uint32_t numerator, uint32_t divisor);
#else
static inline int64_t divideCached64(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&divideCache64State, numerator, divisor);
}
static inline int32_t divideCached32(int32_t numerator, int32_t divisor)
{
    return divideCached32With(&divideCache32, numerator, divisor);
}
// The divisor must not be 0.
static inline uint32_t divideCachedU32(uint32_t numerator, uint32_t divisor)
{
    return divideCachedU32With(&divideCacheU32, numerator, divisor);
}
#endif
