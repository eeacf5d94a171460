// The interpolation list: world values that move between tics, drawn part of the way from their last state.
#include "interp.h"

#include "changecount.h"
#include "maprecords.h"

InterpolationList InterpList = {};

int Interp_Add(int32_t *value)
{
    InterpolationList &l = InterpList;
    if (l.count >= INTERP_MAX)
        return 1;
    for (int32_t k = 0; k < l.count; k++)
        if (l.values[k] == value)
            return 0;
    // The value is written through its address from now on: its record counts as changed.
    worldFieldChanged(value);
    l.values[l.count] = value;
    l.oldValues[l.count] = *value;
    l.count++;
    return 0;
}

void Interp_Remove(int32_t *value)
{
    InterpolationList &l = InterpList;
    // The entry moved into a matched slot is not compared again: values are registered once.
    for (int32_t k = 0; k < l.count; k++)
    {
        if (l.values[k] != value)
            continue;
        l.count--;
        l.values[k] = l.values[l.count];
        l.oldValues[k] = l.oldValues[l.count];
        l.backupValues[k] = l.backupValues[l.count];
    }
}

int Interp_SetWall(int32_t wall, int32_t flag)
{
    if (wall < 0 || wall >= wallCount)
        return 0;
    Wall &w = wallArray[wall];
    if (!flag)
    {
        Interp_Remove(&w.x);
        Interp_Remove(&w.y);
        return 0;
    }
    if (InterpList.count >= INTERP_MAX)
        return 1;
    Interp_Add(&w.x);
    if (InterpList.count >= INTERP_MAX)
        return 1;
    Interp_Add(&w.y);
    return 0;
}

void Interp_SetSectorWalls(int32_t sector, int32_t flag)
{
    if (sector < 0 || sector >= sectorCount)
        return;
    const Sector &sec = sectorArray[sector];
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        Interp_SetWall(w, flag);
        const int16_t back = wallArray[w].backwall;
        if (back >= 0 && back < wallCount)
        {
            Interp_SetWall(back, flag);
            Interp_SetWall(wallArray[back].nextpoint, flag);
        }
    }
}

void Interp_Apply(int32_t fraction)
{
    InterpolationList &l = InterpList;
    if (l.applyDepth++ != 0)
        return;
    // Entries with the delta of the one before share its offset.
    int64_t lastDelta = 0, lastOffset = 0;
    for (int32_t k = 0; k < l.count; k++)
    {
        int32_t *value = l.values[k];
        const int32_t current = *value;
        l.backupValues[k] = current;
        const int64_t delta = (int64_t)current - l.oldValues[k];
        if (delta != lastDelta)
        {
            lastDelta = delta;
            // Formed without overflow for any fraction; rounded toward negative infinity.
            lastOffset = (int64_t)((uint64_t)delta * (uint64_t)(int64_t)fraction) >> 16;
        }
        *value = (int32_t)(l.oldValues[k] + lastOffset);
    }
}

void Interp_Restore(void)
{
    InterpolationList &l = InterpList;
    // A restore without its apply leaves the depth at 0, so that the next frame interpolates again.
    if (l.applyDepth <= 0 || --l.applyDepth != 0)
        return;
    for (int32_t k = l.count - 1; k >= 0; k--)
        *l.values[k] = l.backupValues[k];
}

void Interp_RefreshOldValues(void)
{
    InterpolationList &l = InterpList;
    for (int32_t k = l.count - 1; k >= 0; k--)
        l.oldValues[k] = *l.values[k];
}

void Interp_Clear(void)
{
    InterpList.count = 0;
}
