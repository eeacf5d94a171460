// The interpolation list: world values drawn between their state at the last tic and their current state.
#pragma once

#include <cstdint>

constexpr int32_t INTERP_MAX = 16384;

struct InterpList
{
    int32_t count;
    int32_t *pointer[INTERP_MAX];
    int32_t oldValue[INTERP_MAX];
    int32_t backupValue[INTERP_MAX];
    int32_t applyDepth;
};
extern InterpList g_interpList;

// At the start of every tic: each entry's old value becomes its current value.
void Interp_RefreshOld(void);
