// Slope heights, containment and sector searches: run for every moving sprite every tic.
#include "sectorquery.h"

#include "changecount.h"
#include "geometry.h"
#include "stacksector.h"
#include "wrap32.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Tests against the current sectorCount, not MAX_SECTORS, so while the clip-map swap is in force
// the valid range is that of the swapped records.
inline bool validSector(int sector)
{
    return sector >= 0 && sector < sectorCount;
}

// The sector's first wall is the hinge: z stays flatZ along its line and changes by slope / 256
// per map unit of distance from it. With that wall from (0, 0) to (1024, 0), slope 4096 and y =
// 512, i is 32768, j is 1024 * 512 >> 3 = 65536 and the result is flatZ + 8192. Making another
// wall the first one therefore tilts the plane about another line.
int32_t slopedZ(const Sector *sector, int32_t flatZ, int16_t slope, int32_t x, int32_t y)
{
    const Wall &w = wallArray[sector->firstwall];
    const Wall &e = wallArray[w.nextpoint];
    int32_t dx = sub32(e.x, w.x), dy = sub32(e.y, w.y);
    int32_t i = geomSqrt((uint32_t)mul32(dx, dx) + (uint32_t)mul32(dy, dy)) * 32;
    // A first wall without length gives no line to tilt about, and i is the divisor below.
    if (i == 0)
        return flatZ;
    // The products are 64-bit because two map distances multiplied can exceed 32 bits. The sign
    // tells the side of the hinge, so z grows on one side and shrinks on the other.
    int32_t j = (int32_t)(((int64_t)dx * ((int64_t)y - w.y) - (int64_t)dy * ((int64_t)x - w.x)) >> 3);
    return (int32_t)((int64_t)flatZ + ((int64_t)slope * j) / i);
}

// Ceiling and floor at (x, y) with ceiling <= z <= floor.
bool holdsHeight(int sector, int32_t x, int32_t y, int32_t z)
{
    int32_t c, f;
    sectorCeilingFloorZAt(&sectorArray[sector], x, y, &c, &f);
    return c <= z && z <= f;
}

} // namespace

int32_t sectorSlopedFloorZAt(const Sector *sector, int32_t x, int32_t y)
{
    return slopedZ(sector, sector->floorz, sector->floorslope, x, y);
}

int32_t sectorSlopedCeilingZAt(const Sector *sector, int32_t x, int32_t y)
{
    return slopedZ(sector, sector->ceilingz, sector->ceilingslope, x, y);
}

int32_t sectorFloorZAt(const Sector *sector, int32_t x, int32_t y)
{
    return sector->floorflags & SECTOR_SLOPED ? sectorSlopedFloorZAt(sector, x, y) : sector->floorz;
}

int32_t sectorCeilingZAt(const Sector *sector, int32_t x, int32_t y)
{
    return sector->ceilingflags & SECTOR_SLOPED ? sectorSlopedCeilingZAt(sector, x, y) : sector->ceilingz;
}

void sectorCeilingFloorZAt(const Sector *sector, int32_t x, int32_t y, int32_t *ceilz, int32_t *florz)
{
    *ceilz = sectorCeilingZAt(sector, x, y);
    *florz = sectorFloorZAt(sector, x, y);
}

// Solves the formula of slopedZ for the slope. With the first wall from (0, 0) to (1024, 0), the
// point (0, 512) and z 8192 more than floorz, i is 524288, r is 1024, lift is 2097152 and the
// slope becomes 4096. floorz is not changed, so the floor keeps its height along the first wall.
void sectorAlignFloorSlope(int16_t sector, int32_t x, int32_t y, int32_t z)
{
    Sector &s = sectorArray[sector];
    const Wall &w = wallArray[s.firstwall];
    const Wall &e = wallArray[w.nextpoint];
    int32_t dx = sub32(e.x, w.x), dy = sub32(e.y, w.y);
    int32_t i = sub32(mul32(sub32(y, w.y), dx), mul32(sub32(x, w.x), dy));
    // On the hinge line every slope gives floorz, so no slope could reach z there; the floor is
    // left as it was.
    if (i == 0)
        return;
    int32_t r = geomSqrt((uint32_t)mul32(dx, dx) + (uint32_t)mul32(dy, dy));
    int32_t lift = mul32(sub32(z, s.floorz), 256);
    sectorTrackedSetSlope(sector, true, (int16_t)(((int64_t)lift * r) / i));
}

// Counts, modulo 2, the walls that cross the horizontal line through the point on its smaller-x
// side; only bit 7 of each term, a sign bit, matters. In a square from 0 to 1024 the point (512,
// 512) has one such wall, at x = 0, so the result is 1. At y = 512, x = 0 gives 0 and x = 1024
// gives 1, so two squares sharing that edge do not both claim a point on it.
int sectorContainsPoint(int32_t x, int32_t y, int16_t sector)
{
    if (!validSector(sector))
        return -1;
    const Sector &s = sectorArray[sector];
    uint8_t inside = 0;
    for (int i = 0; i < s.wallcount; i++)
    {
        const Wall &w = wallArray[s.firstwall + i];
        const Wall &e = wallArray[w.nextpoint];
        int32_t y1 = sub32(w.y, y), y2 = sub32(e.y, y);
        // Ends on the same side of the line cannot cross it. Zero counts as positive, so where the
        // outline passes through the line at a vertex, just one of the two walls is counted.
        if ((y1 ^ y2) >= 0)
            continue;
        int32_t x1 = sub32(w.x, x), x2 = sub32(e.x, x);
        // With the ends on different sides in x, the cross product's sign against that of y2 tells
        // on which side the crossing lies; otherwise the sign of x1 is enough.
        if ((x1 ^ x2) < 0)
            inside ^= (uint8_t)((uint32_t)(sub32(mul32(x1, y2), mul32(x2, y1)) ^ y2) >> 24);
        else
            inside ^= (uint8_t)((uint32_t)x1 >> 24);
    }
    return inside >> 7;
}

// Where sectors overlap in plan the order decides: the start sector wins over its neighbours, and
// those win over a higher-numbered sector elsewhere.
void sectorFindForPoint(int32_t x, int32_t y, int16_t *sector)
{
    int16_t start = *sector;
    if (sectorContainsPoint(x, y, start) == 1)
        return;
    if (validSector(start))
    {
        const Sector &s = sectorArray[start];
        for (int i = 0; i < s.wallcount; i++)
        {
            // A one-sided wall has -1 here, which the containment test answers with -1, so it
            // needs no check of its own.
            int16_t n = wallArray[s.firstwall + i].backsector;
            if (sectorContainsPoint(x, y, n) == 1)
            {
                *sector = n;
                return;
            }
        }
    }
    for (int16_t i = (int16_t)(sectorCount - 1); i >= 0; i--)
    {
        if (sectorContainsPoint(x, y, i) == 1)
        {
            *sector = i;
            return;
        }
    }
    *sector = -1;
}

void sectorFindForPointZ(int32_t x, int32_t y, int32_t z, int16_t *sector)
{
    int32_t value = *sector;
    // A start outside 0..8191 goes straight to the full search. 4101 means sector 5 without its
    // own height test; what is written back is a plain sector number or -1.
    if (value >= 0 && value < 2 * MAX_SECTORS)
    {
        bool skipOwnHeight = value >= MAX_SECTORS;
        int16_t s = (int16_t)(skipOwnHeight ? value - MAX_SECTORS : value);
        if (validSector(s))
        {
            int32_t c, f;
            sectorCeilingFloorZAt(&sectorArray[s], x, y, &c, &f);
            // z grows downward, so z < c is above the ceiling. The stacked sectors come before the
            // start sector's own test, because a 4096 + s start would otherwise keep a point that
            // has already passed into the next level.
            if (z < c && stackGetSectorGroup(s, 0) >= 0)
            {
                int n = stackFindSectorAcross(x, y, s, 0);
                // Only the far ceiling is tested, not the far floor, so a z in a gap between the
                // two levels counts as the upper sector.
                if (n >= 0 && z >= sectorCeilingZAt(&sectorArray[n], x, y))
                {
                    *sector = (int16_t)n;
                    return;
                }
            }
            if (z > f && stackGetSectorGroup(s, 1) >= 0)
            {
                int n = stackFindSectorAcross(x, y, s, 1);
                if (n >= 0 && z <= sectorFloorZAt(&sectorArray[n], x, y))
                {
                    *sector = (int16_t)n;
                    return;
                }
            }
            if (sectorContainsPoint(x, y, s) == 1 && (skipOwnHeight || (c <= z && z <= f)))
            {
                *sector = s;
                return;
            }
            const Sector &sec = sectorArray[s];
            for (int i = 0; i < sec.wallcount; i++)
            {
                int16_t n = wallArray[sec.firstwall + i].backsector;
                if (sectorContainsPoint(x, y, n) == 1 && holdsHeight(n, x, y, z))
                {
                    *sector = n;
                    return;
                }
            }
        }
    }
    for (int16_t i = (int16_t)(sectorCount - 1); i >= 0; i--)
    {
        if (sectorContainsPoint(x, y, i) == 1 && holdsHeight(i, x, y, z))
        {
            *sector = i;
            return;
        }
    }
    *sector = -1;
}

// The sector must be a valid index: an invalid one gives -1 in the containment test, not 1, and
// its record is then read. A nearest point 3 units away in x and 4 in y counts as 7.
int32_t sectorPointDistance(int32_t x, int32_t y, int16_t sector, int32_t *out)
{
    if (sectorContainsPoint(x, y, sector) == 1)
    {
        if (out)
        {
            out[0] = x;
            out[1] = y;
        }
        return 0;
    }
    const Sector &s = sectorArray[sector];
    int64_t best = INT64_MAX;
    // Starting from the point itself covers a sector without walls: distance 0 and the point
    // unchanged.
    int32_t bestPoint[2] = {x, y};
    for (int i = 0; i < s.wallcount; i++)
    {
        int32_t p[2];
        wallNearestPoint(x, y, (int16_t)(s.firstwall + i), p);
        int64_t d = llabs((int64_t)p[0] - x) + llabs((int64_t)p[1] - y);
        if (d < best)
        {
            best = d;
            bestPoint[0] = p[0];
            bestPoint[1] = p[1];
        }
    }
    if (out)
    {
        out[0] = bestPoint[0];
        out[1] = bestPoint[1];
    }
    return best == INT64_MAX ? 0 : (int32_t)best;
}

// Compares the flat heights and ignores slopes. A height equal to z does not count, and of equal
// heights the first one met is kept. For z = 0, direction 1 and neighbour floors 2048, 1024 and 0,
// the sector at 1024 is returned; -1 when none qualifies.
int16_t sectorAdjacentByZ(int16_t sector, int32_t z, int which, int direction)
{
    const Sector &s = sectorArray[sector];
    int16_t found = -1;
    int32_t bestZ = 0;
    for (int i = 0; i < s.wallcount; i++)
    {
        int16_t n = wallArray[s.firstwall + i].backsector;
        if (n < 0)
            continue;
        int32_t h = which == 1 ? sectorArray[n].floorz : sectorArray[n].ceilingz;
        if (direction == 1)
        {
            if (h > z && (found < 0 || h < bestZ))
            {
                found = n;
                bestZ = h;
            }
        }
        else if (h < z && (found < 0 || h > bestZ))
        {
            found = n;
            bestZ = h;
        }
    }
    return found;
}

// Needs firstwall to ascend with the sector number. The halving only gets near and the walks
// finish the search: with 8 sectors s starts at 4, moves by 2 and then by 1, and so stays within
// 1..7.
int wallSectorBinarySearch(int16_t wall)
{
    if (sectorCount <= 0)
        return -1;
    int s = sectorCount / 2, step = s;
    if (sectorCount > 3)
    {
        do
        {
            step >>= 1;
            if (sectorArray[s].firstwall < wall)
                s += step;
            else
                s -= step;
        } while (step > 1);
    }
    // Bounded walks: a wall outside every range ends at the first or last sector.
    while (s > 0 && wall < sectorArray[s].firstwall)
        s--;
    while (s < sectorCount - 1 && wall >= sectorArray[s].firstwall + sectorArray[s].wallcount)
        s++;
    return s;
}

int wallGetSector(int16_t wall)
{
    if (wall < 0 || wall >= wallCount)
        return -1;
    // The opposite wall's backsector already names this wall's owner, which saves the search. This
    // relies on both sides of a link being kept in step.
    int16_t back = wallArray[wall].backwall;
    if (back >= 0 && back < MAX_WALLS)
        return wallArray[back].backsector;
    return wallSectorBinarySearch(wall);
}

int spriteSetPosition(int16_t sprite, const WorldPosition *pos)
{
    Sprite &s = spriteArray[sprite];
    // A caller may pass the sprite's own first 12 bytes as pos. Storing the fields onto themselves
    // could not show a change, so that case reports it directly.
    if ((const void *)pos != (const void *)&s)
    {
        spriteTrackedSet(s.x, pos->x);
        spriteTrackedSet(s.y, pos->y);
        spriteTrackedSet(s.z, pos->z);
    }
    else
        spriteChanged(sprite); // written through the handed-out address
    // The search works on a copy because spriteChangeSector unlinks from the list that s.sectnum
    // names; storing the new number first would make it unlink from the wrong list.
    int16_t sector = s.sectnum;
    sectorFindForPoint(pos->x, pos->y, &sector);
    // The position is stored by now, so on -1 the sprite stands at the new place while still
    // linked to its old sector.
    if (sector < 0)
        return -1;
    if (sector != s.sectnum)
        spriteChangeSector(sprite, sector);
    return 0;
}

int spriteSetPositionZ(int16_t sprite, const WorldPosition *pos)
{
    Sprite &s = spriteArray[sprite];
    if ((const void *)pos != (const void *)&s)
    {
        spriteTrackedSet(s.x, pos->x);
        spriteTrackedSet(s.y, pos->y);
        spriteTrackedSet(s.z, pos->z);
    }
    else
        spriteChanged(sprite); // written through the handed-out address
    // A copy again, so that the record still names the old list when the sprite is relinked.
    int16_t sector = s.sectnum;
    sectorFindForPointZ(pos->x, pos->y, pos->z, &sector);
    if (sector < 0)
        return -1;
    if (sector != s.sectnum)
        spriteChangeSector(sprite, sector);
    return 0;
}

void sectorSearchInit(int16_t *list, uint8_t *bitmap, int32_t *count, int32_t bits, int16_t first)
{
    memset(bitmap, 0, (size_t)((bits > 0 ? bits : 0) + 7) / 8);
    *count = 0;
    // The count must be 0 before this, since the append stores at list[*count]. With bits = 9 two
    // bytes were cleared; with bits of 0 or less none were, and the first sector is refused.
    sectorSearchAppend(list, bitmap, count, bits, first);
}

void sectorSearchAppend(int16_t *list, uint8_t *bitmap, int32_t *count, int32_t bits, int16_t sector)
{
    // The number comes from map data: one outside the bitmap would mark and list past both arrays.
    if (sector < 0 || sector >= bits)
        return;
    // Sector 10 is bit 2 (value 4) of byte 1.
    const uint8_t bit = (uint8_t)(1 << (sector & 7));
    if (bitmap[sector >> 3] & bit)
        return;
    bitmap[sector >> 3] |= bit;
    list[(*count)++] = sector;
}
