// The interpolation list: world values that move between tics, drawn part of the way from their last state.
#pragma once

#include <cstdint>

constexpr int32_t INTERP_MAX = 16384;

// The registered values with their state at the start of the tic and the true value while a frame shows an
// interpolated one. Entries 0 to count - 1 are in use, in no particular order; no value is registered twice.
struct InterpolationList
{
    int32_t count;
    int32_t *values[INTERP_MAX];
    int32_t oldValues[INTERP_MAX];
    int32_t backupValues[INTERP_MAX];
    int32_t applyDepth; // nested applies; only the outermost one changes values
};
extern InterpolationList InterpList;

// Registers the value: 1 when the list is full (nothing changes), else 0 (also when it was registered already).
int Interp_Add(int32_t *value);
// Unregisters the value; the last entry takes its slot. An unregistered value changes nothing.
void Interp_Remove(int32_t *value);
// Registers (flag non-zero) or unregisters the wall's x and y; 1 when the list filled before y found a place.
int Interp_SetWall(int32_t wall, int32_t flag);
// The same for every wall of the sector and the far side of each two-sided wall; a full list drops the rest.
void Interp_SetSectorWalls(int32_t sector, int32_t flag);
// Shows every value at the fraction (16.16, 65536 = the last tic's state) of its way from the old value.
void Interp_Apply(int32_t fraction);
// Puts the true values back when the outermost apply ends.
void Interp_Restore(void);
// Takes every value's current state as its old one; at the start of each tic.
void Interp_RefreshOldValues(void);
// Empties the list; at level entry.
void Interp_Clear(void);
