// The change counters of thornvel-gl, the slope writer, and the check that finds writes that were not counted.
#include "changecount.h"

#include "osd.h"

#include <cstring>

#if THORNVEL_GL
// Counts changes to map records for the drawing caches and finds writes that skipped the counting.
// In thornvel-gl a sweep compares the record stores and counters with an earlier shadow, reports
// records whose bytes differ under an unchanged counter, and makes the present state the next
// shadow. The shadow must exist first, so a sweep without one only takes it. The slope writer at
// the end is built in both variants.
int32_t spriteChangeCount[SPRITE_CHANGE_COUNTERS];
int32_t sectorChangeCount[SECTOR_CHANGE_COUNTERS];
int32_t wallChangeCount[WALL_CHANGE_COUNTERS];

namespace
{

// Lives from one changeSweepSnapshot to the next; the records and counters as the last sweep saw them.
struct Shadow
{
    bool taken = false;
    Sprite sprites[MAX_SPRITES] = {};
    Sector sectors[MAX_SECTORS] = {};
    Wall walls[MAX_WALLS] = {};
    int32_t spriteCounts[SPRITE_CHANGE_COUNTERS] = {};
    int32_t sectorCounts[SECTOR_CHANGE_COUNTERS] = {};
    int32_t wallCounts[WALL_CHANGE_COUNTERS] = {};
} shadow;

void printMiss(ChangeKind kind, int32_t index)
{
    // Indexed by ChangeKind, so the order has to follow that enum.
    static const char *const names[] = {"sprite", "sector", "wall"};
    osdWriteFormatted("Change check: %s %d changed without its counter\n", names[kind], index);
}

// Compares raw bytes, so a difference in any field shows. A changed record whose counter went from
// 5 to 6 passes; one whose counter is still at 5 is reported.
template <class R>
int32_t compare(ChangeKind kind, const R *now, R *seen, int32_t records, const int32_t *counts, int32_t *seenCounts,
                void (*report)(ChangeKind, int32_t))
{
    int32_t missed = 0;
    for (int32_t i = 0; i < records; i++)
    {
        if (memcmp(&now[i], &seen[i], sizeof(R)) != 0 && counts[i] == seenCounts[i])
        {
            missed++;
            report(kind, i);
        }
        // Refreshed for a reported record too, so one missed write is reported once.
        seen[i] = now[i];
    }
    // Counters beyond the records, such as the extra sector and wall entries, are neither compared
    // nor refreshed.
    memcpy(seenCounts, counts, sizeof(int32_t) * (size_t)records);
    return missed;
}

} // namespace

void changeCountersClear(void)
{
    memset(spriteChangeCount, 0, sizeof(spriteChangeCount));
    memset(sectorChangeCount, 0, sizeof(sectorChangeCount));
    memset(wallChangeCount, 0, sizeof(wallChangeCount));
}

void changeCountersBumpAll(void)
{
    // The loops run over the counters, not the records, so the extra entries move too.
    for (int32_t i = 0; i < SPRITE_CHANGE_COUNTERS; i++)
        spriteChanged(i);
    for (int32_t i = 0; i < SECTOR_CHANGE_COUNTERS; i++)
        sectorChanged(i);
    for (int32_t i = 0; i < WALL_CHANGE_COUNTERS; i++)
        wallChanged(i);
}

void changeSweepSnapshot(void)
{
    memcpy(shadow.sprites, spriteStore, sizeof(shadow.sprites));
    memcpy(shadow.sectors, sectorStore, sizeof(shadow.sectors));
    memcpy(shadow.walls, wallStore, sizeof(shadow.walls));
    memcpy(shadow.spriteCounts, spriteChangeCount, sizeof(shadow.spriteCounts));
    memcpy(shadow.sectorCounts, sectorChangeCount, sizeof(shadow.sectorCounts));
    memcpy(shadow.wallCounts, wallChangeCount, sizeof(shadow.wallCounts));
    shadow.taken = true;
}

void changeSweepForget(void)
{
    shadow.taken = false;
}

int32_t changeSweep(void (*report)(ChangeKind kind, int32_t index))
{
    if (!shadow.taken)
    {
        changeSweepSnapshot();
        return 0;
    }
    if (!report)
        report = printMiss;
    // The stores, not the array pointers: a clip-map query may have the pointers on its own records.
    int32_t missed = compare(CHANGE_SPRITE, spriteStore, shadow.sprites, MAX_SPRITES, spriteChangeCount,
                             shadow.spriteCounts, report);
    missed += compare(CHANGE_SECTOR, sectorStore, shadow.sectors, MAX_SECTORS, sectorChangeCount, shadow.sectorCounts,
                      report);
    missed += compare(CHANGE_WALL, wallStore, shadow.walls, MAX_WALLS, wallChangeCount, shadow.wallCounts, report);
    return missed;
}
#endif

void sectorTrackedSetSlope(int32_t sector, bool floor, int16_t slope)
{
    if (sector < 0 || sector >= MAX_SECTORS)
        return;
    Sector &s = sectorArray[sector];
    uint16_t &stat = floor ? s.floorflags : s.ceilingflags;
    int16_t &value = floor ? s.floorslope : s.ceilingslope;
    // Counted without comparing, unlike sectorTrackedSet: in thornvel-gl each call raises the
    // counter by 2, even when the slope stays the same.
    sectorChanged(sector);
    stat = slope ? (uint16_t)(stat | SECTOR_SLOPED) : (uint16_t)(stat & ~SECTOR_SLOPED);
    sectorChanged(sector);
    value = slope;
}
