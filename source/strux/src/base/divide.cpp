// The divider tables and the caches of the division routines.
#include "divide.h"

libdivide_s32_t dividerTable32[DIVIDE_TABLE_SIZE];
libdivide_s64_t dividerTable64[DIVIDE_TABLE_SIZE];

DividerCache32 divideCache32 = {0, {0, 0}};
DividerCache64 divideCache64State = {0, {0, 0}, 0};
DividerCache64 divideCache64EngineState = {0, {0, 0}, 0};
DividerCache64 divideCache64HudState = {0, {0, 0}, 0};
DividerCacheU32 divideCacheU32 = {0, {0, 0}};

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
