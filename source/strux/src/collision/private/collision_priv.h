// Helpers that the collision modules share: wrapping arithmetic, the sector list and the tile facts they read.
#pragma once

#include "collision.h"
#include "maprecords.h"
#include "spriteshape.h"
#include "tiles.h"
#include "wrap32.h"

#include <cstdint>
#include <cstring>

namespace clip
{

// Integer arithmetic that wraps like the 32-bit machine (add32, sub32 and mul32 of wrap32.h beside these).
inline int32_t shl32(int32_t a, int s)
{
    return (int32_t)((uint32_t)a << s);
}
inline int64_t mul64(int64_t a, int64_t b)
{
    return (int64_t)((uint64_t)a * (uint64_t)b);
}
inline int64_t sub64(int64_t a, int64_t b)
{
    return (int64_t)((uint64_t)a - (uint64_t)b);
}
inline int64_t add64(int64_t a, int64_t b)
{
    return (int64_t)((uint64_t)a + (uint64_t)b);
}
inline int64_t abs64(int64_t v)
{
    return v < 0 ? (int64_t)(0 - (uint64_t)v) : v;
}
// a * b / c truncated toward zero, exact in 128 bits; 0 for c = 0, cut to 64 bits.
inline int64_t mulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return 0;
    __int128 p = (__int128)a * b;
    return (int64_t)(p / c);
}
// (a << s) / c, exact in 128 bits; 0 for c = 0.
inline int64_t shlDiv(int64_t a, int s, int64_t c)
{
    if (c == 0)
        return 0;
    __int128 p = (__int128)a * ((__int128)1 << s);
    return (int64_t)(p / c);
}
// |x - sx| + |y - sy|: hits are compared by this distance.
inline int64_t manhattan(int32_t x, int32_t y, int32_t sx, int32_t sy)
{
    return abs64((int64_t)x - sx) + abs64((int64_t)y - sy);
}

inline bool validSector(int sector)
{
    return sector >= 0 && sector < sectorCount;
}

// Empties the sector list and its membership bits (over the current sector count).
void sectorListReset(int16_t first);
// Adds a sector once; a full list drops it and sets overflow bit 0.
void sectorListAdd(int16_t sector);
// Adds a sector found by searching the list from its end (ray trace, sight and tag walks); a full list drops it.
void sectorListAddSearched(int16_t sector);

// One walk of the slide move's line collection over the listed sectors, from entry `from`; shape >= 0 walks a
// placed clip-map shape with the object value of its sprite.
struct SlideWalk
{
    WorldPosition pos;
    int32_t dispx, dispy; // the move's displacement
    int32_t walldist, ceildist, flordist;
    uint32_t cliptype;
    int32_t xmin, ymin, xmax, ymax; // the move box
    int32_t cx, cy, radius;
};
void slideCollectWalls(const SlideWalk &walk, int32_t sectorIndex, int32_t shape, int16_t spriteNumber);

} // namespace clip

// The clip map's own records for a walk: the shape's outer sector (the last queue entry), and whether a point
// lies in one of its inner sectors. Called while the clip map is current.
namespace clip
{
int16_t shapeOuterSector(int32_t shape);
bool shapeInnerContains(int32_t shape, int32_t x, int32_t y);
// Whether the sprite's tile has a shape of the sprite's alignment (read from the clip map's records).
bool spriteHasShape(const Sprite *spr);
// Queues a shaped sprite for the current query; false when the queue is full.
bool queueShapedSprite(const Sprite *spr);
} // namespace clip
