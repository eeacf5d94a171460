// Integer geometry over the engine tables; results must match bit for bit, demos and network play depend on them.
#include "geometry.h"

#include "divide.h"
#include "maprecords.h"
#include "tables.h"
#include "wrap32.h"

#include <cstdlib>

namespace
{

#if THORNVEL_GL
// Works out angles, roots, rotations, nearest points and intersections in integers, with
// arctangents, sines and roots looked up in precomputed tables. The wall functions read wallArray
// and build on one another: the distance functions reduce to wallNearestPoint, and wallFacesPoint
// compares two geomVectorAngle results. The tables and the walls must therefore be filled before a
// call. THORNVEL_GL selects wider products and a plain division for the ray test.
inline int64_t wrapMul64(int64_t a, int64_t b)
{
    return (int64_t)((uint64_t)a * (uint64_t)b);
}
#endif

inline int64_t abs64(int64_t v)
{
    return v < 0 ? -v : v;
}

} // namespace

int geomVectorAngle(int32_t dx, int32_t dy)
{
    if ((dx | dy) == 0)
        return 0;
    if (dx == 0)
        return dy < 0 ? 1536 : 512;
    if (dy == 0)
        return dx < 0 ? 1024 : 0;
    if (dx == dy)
        return dx < 0 ? 1280 : 256;
    // Widened before negating, because the lowest int32 value has no 32-bit negative.
    if ((int64_t)dx == -(int64_t)dy)
        return dy < 0 ? 1792 : 768;
    if (abs64(dx) > abs64(dy))
    {
        // |dy| < |dx| here, so q stays within -159..159 and the index within 481..799; (2, 1)
        // gives q = 80 and entry 720. The mask wraps a negative angle round to just below 2048.
        int32_t q = (int32_t)(((int64_t)160 * dy) / dx);
        return ((ArctanTable[640 + q] >> 6) + (dx < 0 ? 1024 : 0)) & 2047;
    }
    // For steep vectors the ratio is inverted to stay in the table's range, and the angle is
    // measured back from the y axis, hence 640 - q and the added 512.
    int32_t q = (int32_t)(((int64_t)160 * dx) / dy);
    return (ArctanTable[640 - q] >> 6) + 512 + (dy < 0 ? 1024 : 0);
}

int geomSqrt(uint32_t v)
{
    // Small values index by v >> 12 (0..4095), larger ones by their top byte from 4097 up. The
    // entry's low byte is the shift that brings v into the root table, its high byte the shift
    // that scales the root back.
    uint32_t i = v < (1u << 24) ? v >> 12 : 4096 + (v >> 24);
    uint32_t s = SqrtShiftTable[i];
    return SqrtTable[v >> (s & 255)] >> (s >> 8);
}

void geomRotatePoint(int32_t px, int32_t py, int32_t x, int32_t y, int angle, int32_t out[2])
{
    // The cosine is the sine a quarter turn (512) ahead; the masks accept negative angles and
    // angles over a full turn.
    int64_t s = SineTable[angle & 2047], c = SineTable[(angle + 512) & 2047];
    int64_t dx = (int64_t)x - px, dy = (int64_t)y - py;
    out[0] = (int32_t)(px + ((dx * c - dy * s) >> 14));
    out[1] = (int32_t)(py + ((dy * c + dx * s) >> 14));
}

void wallNearestPoint(int32_t x, int32_t y, int16_t wall, int32_t out[2])
{
    const Wall &w = wallArray[wall];
    const Wall &e = wallArray[w.nextpoint];
    int64_t dx = (int64_t)e.x - w.x, dy = (int64_t)e.y - w.y;
    // Wide enough that coordinates anywhere in the int32 range cannot overflow.
    __int128 u = (__int128)((int64_t)x - w.x) * dx + (__int128)((int64_t)y - w.y) * dy;
    // Projects the point onto the wall. A wall of zero length has u = 0 and leaves here, so the
    // division below never meets a zero length.
    if (u <= 0)
    {
        out[0] = w.x;
        out[1] = w.y;
        return;
    }
    __int128 length = (__int128)dx * dx + (__int128)dy * dy;
    if (u >= length)
    {
        out[0] = e.x;
        out[1] = e.y;
        return;
    }
    // A 15-bit fraction below 32768. For a wall from (0, 0) to (100, 0) and the point (25, 40), u
    // = 2500 and length = 10000 give t = 8192 and the result (25, 0).
    int64_t t = (int64_t)((u * 32768) / length);
    out[0] = (int32_t)(w.x + ((dx * t) >> 15));
    out[1] = (int32_t)(w.y + ((dy * t) >> 15));
}

int32_t wallNearestPointDistance(int32_t x, int32_t y, int16_t wall, int32_t out[2])
{
    wallNearestPoint(x, y, wall, out);
    return (int32_t)(abs64((int64_t)out[0] - x) + abs64((int64_t)out[1] - y));
}

int32_t wallPointDistance(int32_t x, int32_t y, int16_t wall)
{
    int32_t p[2];
    return wallNearestPointDistance(x, y, wall, p);
}

int16_t wallPreviousInLoop(int16_t wall)
{
    if (wall > 0 && wallArray[wall - 1].nextpoint == wall)
        return (int16_t)(wall - 1);
    int16_t w = wall;
    for (int steps = 0;; steps++)
    {
        int16_t n = wallArray[w].nextpoint;
        if (n == wall)
            return w;
        // The step limit ends a walk caught in a cycle that never returns to this wall.
        if (steps >= wallCount - 1 || n < 0 || n >= wallCount)
            return wall;
        w = n;
    }
}

int32_t geomRayHitsSegment(int32_t x1, int32_t y1, int32_t z1, int32_t vx, int32_t vy, int32_t vz, int32_t x3,
                           int32_t y3, int32_t x4, int32_t y4, int32_t *ix, int32_t *iy, int32_t *iz)
{
#if THORNVEL_GL
    // thornvel-gl computes the three terms with 64-bit products.
    int64_t dy34 = (int64_t)y3 - y4, dx34 = (int64_t)x3 - x4;
    int64_t dx31 = (int64_t)x3 - x1, dy31 = (int64_t)y3 - y1;
    int64_t bot = wrapMul64(dy34, vx) - wrapMul64(dx34, vy);
    if (bot == 0)
        return -1;
    int64_t topt = wrapMul64(dy34, dx31) - wrapMul64(dx34, dy31);
    int64_t topu = wrapMul64(dy31, vx) - wrapMul64(dx31, vy);
#else
    int32_t dy34 = sub32(y3, y4), dx34 = sub32(x3, x4);
    int32_t dx31 = sub32(x3, x1), dy31 = sub32(y3, y1);
    int32_t bot = sub32(mul32(dy34, vx), mul32(dx34, vy));
    if (bot == 0)
        return -1;
    int32_t topt = sub32(mul32(dy34, dx31), mul32(dx34, dy31));
    int32_t topu = sub32(mul32(dy31, vx), mul32(dx31, vy));
#endif
    // Compares numerators with bot instead of dividing, so the tests are mirrored for a negative
    // bot. There is no upper limit on topt: the ray may reach beyond v.
    if (bot > 0)
    {
        if (topt < 0 || topu < 0 || topu >= bot)
            return -1;
    }
    else if (topt > 0 || topu > 0 || topu <= bot)
        return -1;
#if THORNVEL_GL
    int32_t t = (int32_t)(((int64_t)((uint64_t)topt << 16)) / bot);
    int32_t along = (int32_t)(((int64_t)((uint64_t)topu << 16)) / bot);
#else
    int32_t t = (int32_t)divideCached64((int64_t)topt * 65536, bot);
    int32_t along = (int32_t)divideCached64((int64_t)topu * 65536, bot);
#endif
    *ix = add32(x1, (int32_t)(((int64_t)vx * t) >> 16));
    *iy = add32(y1, (int32_t)(((int64_t)vy * t) >> 16));
    *iz = add32(z1, (int32_t)(((int64_t)vz * t) >> 16));
    return along;
}

int geomLineHitsSegment(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t x3, int32_t y3,
                        int32_t x4, int32_t y4, int32_t *ix, int32_t *iy, int32_t *iz)
{
    int32_t vx = sub32(x2, x1), vy = sub32(y2, y1);
    int32_t wx = sub32(x4, x3), wy = sub32(y4, y3);
    int32_t dx = sub32(x3, x1), dy = sub32(y3, y1);
    int32_t topu = sub32(mul32(vy, dx), mul32(vx, dy));
    int32_t bot = sub32(mul32(vx, wy), mul32(wx, vy));
    if (bot == 0)
        return 0;
    int32_t topt = sub32(mul32(wy, dx), mul32(dy, wx));
    // Sign bits, not signs: an intersection at point 1 (topt = 0) counts only when bot is positive.
    if ((bot ^ topt) < 0 || (bot ^ topu) < 0)
        return 0;
    // A numerator larger than bot means a fraction above 1. Equality passes, so unlike the ray
    // test this one can hit the far end of the wall.
    if (abs64(bot) < abs64(topt) || abs64(bot) < abs64(topu))
        return 0;
    int64_t t = divideCached64((int64_t)topt * (1 << 24), bot);
    *ix = add32(x1, (int32_t)(((int64_t)vx * t) >> 24));
    *iy = add32(y1, (int32_t)(((int64_t)vy * t) >> 24));
    *iz = add32(z1, (int32_t)(((int64_t)sub32(z2, z1) * t) >> 24));
    return 1;
}

int wallFacesPoint(int32_t x, int32_t y, int16_t wall)
{
    const Wall &w = wallArray[wall];
    const Wall &e = wallArray[w.nextpoint];
    int a1 = geomVectorAngle(sub32(w.x, x), sub32(w.y, y));
    int a2 = geomVectorAngle(sub32(e.x, x), sub32(e.y, y));
    // Seen from (0, 0), a wall from (10, -10) to (10, 10) has angles 1792 and 256; the masked
    // difference is 512, so it faces the point. Reversed, it is 1536 and does not.
    return ((a2 - a1) & 2047) <= 1024;
}
