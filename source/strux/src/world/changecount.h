// Change counters of the sprites, sectors and walls, and the writers that count every change of a field.
// thornvel-gl keeps a counter per record so that its drawing caches can tell a stale entry; thornvel has no
// counters, and there the writers only apply their operation.
#pragma once

#include "maprecords.h"

#include <cstdint>
#include <type_traits>

constexpr int32_t SPRITE_CHANGE_COUNTERS = 16384;
constexpr int32_t SECTOR_CHANGE_COUNTERS = 4098; // the sectors of a map and two more entries
constexpr int32_t WALL_CHANGE_COUNTERS = 16896;  // the walls of a map and 512 more entries

#if THORNVEL_GL
// Cleared at every map load; a counter only ever grows (wrapping), so a differing value means a change.
extern int32_t spriteChangeCount[SPRITE_CHANGE_COUNTERS];
extern int32_t sectorChangeCount[SECTOR_CHANGE_COUNTERS];
extern int32_t wallChangeCount[WALL_CHANGE_COUNTERS];

// Zeroes the three arrays.
void changeCountersClear(void);
// Adds 1 to every counter: after a savegame load or demo seek replaced the arrays wholesale.
void changeCountersBumpAll(void);

// The missed-write check: a sweep compares the three record arrays with a shadow copy and reports every record
// that changed while its counter did not, then takes the current state as the new shadow. The first sweep (or
// changeSweepSnapshot) only takes the shadow. Returns the number of records reported; a null report prints.
enum ChangeKind
{
    CHANGE_SPRITE,
    CHANGE_SECTOR,
    CHANGE_WALL
};
void changeSweepSnapshot(void);
// Drops the shadow (a map load replaced every record); the next sweep takes a new one.
void changeSweepForget(void);
int32_t changeSweep(void (*report)(ChangeKind kind, int32_t index));

inline void changeCounterBump(int32_t *counters, int32_t entries, int32_t index)
{
    if ((uint32_t)index < (uint32_t)entries)
        counters[index] = (int32_t)((uint32_t)counters[index] + 1u);
}

// The record that holds a field: its byte distance from the array's start over the record size; -1 for an
// address outside the array.
inline int32_t changeRecordOf(const void *field, const void *array, int32_t records, int32_t size)
{
    const intptr_t d = (const uint8_t *)field - (const uint8_t *)array;
    if (d < 0 || d >= (intptr_t)records * size)
        return -1;
    return (int32_t)(d / size);
}
#endif

// Counts a change of one record; an index outside the counters is ignored.
inline void spriteChanged([[maybe_unused]] int32_t sprite)
{
#if THORNVEL_GL
    changeCounterBump(spriteChangeCount, SPRITE_CHANGE_COUNTERS, sprite);
#endif
}
inline void sectorChanged([[maybe_unused]] int32_t sector)
{
#if THORNVEL_GL
    changeCounterBump(sectorChangeCount, SECTOR_CHANGE_COUNTERS, sector);
#endif
}
inline void wallChanged([[maybe_unused]] int32_t wall)
{
#if THORNVEL_GL
    changeCounterBump(wallChangeCount, WALL_CHANGE_COUNTERS, wall);
#endif
}

// Counts a change of the record that holds the field; a field outside the arrays counts nothing.
inline void spriteFieldChanged([[maybe_unused]] const void *field)
{
#if THORNVEL_GL
    spriteChanged(changeRecordOf(field, spriteArray, MAX_SPRITES, (int32_t)sizeof(Sprite)));
#endif
}
inline void sectorFieldChanged([[maybe_unused]] const void *field)
{
#if THORNVEL_GL
    sectorChanged(changeRecordOf(field, sectorArray, MAX_SECTORS, (int32_t)sizeof(Sector)));
#endif
}
inline void wallFieldChanged([[maybe_unused]] const void *field)
{
#if THORNVEL_GL
    wallChanged(changeRecordOf(field, wallArray, MAX_WALLS, (int32_t)sizeof(Wall)));
#endif
}
// A field of any of the three arrays (an interpolated value, a handed-out address).
inline void worldFieldChanged(const void *field)
{
    spriteFieldChanged(field);
    sectorFieldChanged(field);
    wallFieldChanged(field);
}

// Plain assignments: a change is counted only when the value differs.
template <class T, class V> inline void spriteTrackedSet(T &field, V value)
{
#if THORNVEL_GL
    if (field != (T)value)
        spriteFieldChanged(&field);
#endif
    field = (T)value;
}
template <class T, class V> inline void sectorTrackedSet(T &field, V value)
{
#if THORNVEL_GL
    if (field != (T)value)
        sectorFieldChanged(&field);
#endif
    field = (T)value;
}
template <class T, class V> inline void wallTrackedSet(T &field, V value)
{
#if THORNVEL_GL
    if (field != (T)value)
        wallFieldChanged(&field);
#endif
    field = (T)value;
}

// The compound writers: each counts a change first (whatever the result), then applies its operation and
// returns the field's new value.
template <class T>
concept TrackedByteField = std::is_integral_v<T> && sizeof(T) == 1;
template <class T>
concept TrackedShortField = std::is_integral_v<T> && sizeof(T) == 2;
template <class T>
concept TrackedIntField = std::is_integral_v<T> && sizeof(T) == 4;

template <TrackedByteField T> inline T spriteTrackedAddByte(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(*field + value);
}
template <TrackedByteField T> inline T spriteTrackedSubByte(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(*field - value);
}
template <TrackedByteField T> inline T spriteTrackedMul4Byte(T *field)
{
    spriteFieldChanged(field);
    return *field = (T)(*field * 4);
}
template <TrackedShortField T> inline T spriteTrackedAddShort(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(*field + value);
}
template <TrackedShortField T> inline T spriteTrackedSubShort(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(*field - value);
}
template <TrackedShortField T> inline T spriteTrackedOrShort(T *field, int32_t bits)
{
    spriteFieldChanged(field);
    return *field = (T)(*field | bits);
}
template <TrackedShortField T> inline T spriteTrackedAndShort(T *field, int32_t mask)
{
    spriteFieldChanged(field);
    return *field = (T)(*field & mask);
}
// Only the low 5 bits of the count are used: 33 shifts by 1.
template <TrackedShortField T> inline T spriteTrackedShlShort(T *field, int32_t count)
{
    spriteFieldChanged(field);
    return *field = (T)((uint32_t)(uint16_t)*field << (count & 31));
}
// The field is taken as signed: the sign fills in from the left.
template <TrackedShortField T> inline T spriteTrackedShrShort(T *field, int32_t count)
{
    spriteFieldChanged(field);
    return *field = (T)((int32_t)(int16_t)*field >> (count & 31));
}
// Signed, truncating toward zero: -7 gives -2.
template <TrackedShortField T> inline T spriteTrackedDiv3Short(T *field)
{
    spriteFieldChanged(field);
    return *field = (T)((int32_t)(int16_t)*field / 3);
}
template <TrackedIntField T> inline T spriteTrackedAddInt(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(int32_t)((uint32_t)*field + (uint32_t)value);
}
template <TrackedIntField T> inline T spriteTrackedSubInt(T *field, int32_t value)
{
    spriteFieldChanged(field);
    return *field = (T)(int32_t)((uint32_t)*field - (uint32_t)value);
}
template <TrackedShortField T> inline T sectorTrackedOrShort(T *field, int32_t bits)
{
    sectorFieldChanged(field);
    return *field = (T)(*field | bits);
}
template <TrackedShortField T> inline T sectorTrackedXorShort(T *field, int32_t bits)
{
    sectorFieldChanged(field);
    return *field = (T)(*field ^ bits);
}
template <TrackedShortField T> inline T sectorTrackedToggleBit0(T *field)
{
    sectorFieldChanged(field);
    return *field = (T)(*field ^ 1);
}

// Sets the ceiling (floor false) or floor slope: a non-zero value sets the sloped bit of the stat and stores the
// value, zero clears the bit and stores 0. Both writes count.
void sectorTrackedSetSlope(int32_t sector, bool floor, int16_t slope);
