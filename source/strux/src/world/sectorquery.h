// Slope heights, point-in-sector tests, sector searches and the set-position operations of sprites.
#pragma once

#include "maprecords.h"

#include <cstdint>

// Heights at (x, y): sloped only while the flag bit 0x2 is set.
int32_t sectorFloorZAt(const Sector *sector, int32_t x, int32_t y);
int32_t sectorCeilingZAt(const Sector *sector, int32_t x, int32_t y);
// The slope formula without testing the flag.
int32_t sectorSlopedFloorZAt(const Sector *sector, int32_t x, int32_t y);
int32_t sectorSlopedCeilingZAt(const Sector *sector, int32_t x, int32_t y);
void sectorCeilingFloorZAt(const Sector *sector, int32_t x, int32_t y, int32_t *ceilz, int32_t *florz);
// Tilts the floor so that it passes through (x, y, z); the sloped bit follows the result.
void sectorAlignFloorSlope(int16_t sector, int32_t x, int32_t y, int32_t z);

// 1 inside, 0 outside, -1 for an invalid sector (the parity rule; a point on an edge has no special case).
int sectorContainsPoint(int32_t x, int32_t y, int16_t sector);
// Replaces *sector with the sector holding (x, y): itself, its neighbours, then all from the last; -1 when none.
void sectorFindForPoint(int32_t x, int32_t y, int16_t *sector);
// The same in 3D across ceilings, floors and stacked sectors; a start of 4096 + s skips s's own height test.
void sectorFindForPointZ(int32_t x, int32_t y, int32_t z, int16_t *sector);
// 0 when the sector holds the point, else the smallest |dx| + |dy| to its walls (and that nearest point).
int32_t sectorPointDistance(int32_t x, int32_t y, int16_t sector, int32_t *out);
// The neighbour whose floor (which 1) or ceiling is nearest beyond z: below it for direction 1, else above.
int16_t sectorAdjacentByZ(int16_t sector, int32_t z, int which, int direction);
// The sector that owns the wall; -1 for a wall outside the loaded walls.
int wallGetSector(int16_t wall);
// The sector whose wall range holds the wall.
int wallSectorBinarySearch(int16_t wall);

// A breadth-first sector search: the list of sectors found and a bitmap of those already listed. Init clears
// (bits + 7) / 8 bytes of the bitmap and starts the list with the first sector; Append adds a sector unless its
// bit is set. A sector outside the bitmap is never listed (the list then holds at most bits entries).
void sectorSearchInit(int16_t *list, uint8_t *bitmap, int32_t *count, int32_t bits, int16_t first);
void sectorSearchAppend(int16_t *list, uint8_t *bitmap, int32_t *count, int32_t bits, int16_t sector);

// Stores the position and relinks the sprite into the sector that holds it; -1 (sector kept) when none does.
int spriteSetPosition(int16_t sprite, const WorldPosition *pos);
int spriteSetPositionZ(int16_t sprite, const WorldPosition *pos);
