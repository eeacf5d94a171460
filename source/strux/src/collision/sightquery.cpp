// Line of sight between two points and the search for the nearest tagged wall, sector and sprite in view.
#include "collision.h"

#include "collision_priv.h"
#include "divide.h"
#include "geometry.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tables.h"

using namespace clip;

namespace
{

// Sectors the current line-of-sight test has reached; cleared by every call.
struct SightState
{
    uint8_t visited[MAX_SECTORS / 8];
} sightState;

inline bool visited(int s)
{
    // One bit stands for one sector: sector 13 is bit 5 of byte 1.
    return sightState.visited[s >> 3] & (1 << (s & 7));
}
inline void markVisited(int s)
{
    sightState.visited[s >> 3] |= (uint8_t)(1 << (s & 7));
}

// Adds an unvisited sector to the walk; a full list leaves it unvisited.
void visit(int s)
{
    if (s < 0 || s >= sectorCount || visited(s) || clipSectorCount >= CLIP_MAX_SECTORS)
        return;
    markVisited(s);
    clipSectorList[clipSectorCount++] = (int16_t)s;
}

// (a << 24) / b for the crossing fractions; 0 when b is 0.
inline int64_t fraction24(int64_t a, int64_t b)
{
    // Below 2^38 the numerator times 2^24 stays under 2^62 and fits 64 bits, and the divisor must
    // fit 32 bits. Larger values take the 128-bit path. For example, 1/4 gives 4194304.
    if (b > INT32_MIN && b <= INT32_MAX && a > -(1ll << 38) && a < (1ll << 38))
        return b ? divideCached64Engine(a * (1 << 24), (int32_t)b) : 0;
    return shlDiv(a, 24, b);
}

} // namespace

// Walks from sect1 through each portal the segment passes at a height open on both sides, and
// through stacked ceilings and floors. Returns 1 when sect2 has been reached by the time the list
// runs out, and 0 as soon as something blocks the segment.
int32_t engineLineOfSight(int32_t x1, int32_t y1, int32_t z1, int16_t sect1, int32_t x2, int32_t y2, int32_t z2,
                          int16_t sect2)
{
    // The unsigned cast turns a negative sector into a large number, so a single comparison
    // rejects both ends of the range.
    if ((uint16_t)sect1 >= MAX_SECTORS || (uint16_t)sect2 >= MAX_SECTORS || sect1 >= sectorCount ||
        sect2 >= sectorCount)
        return 0;
    // Cleared once per call and not at a restart. A restart needs an unvisited sector, so the
    // marks kept from earlier rounds guarantee that the outer loop ends.
    memset(sightState.visited, 0, sizeof(sightState.visited));
    int16_t current = sect1;
    while (x1 != x2 || y1 != y2)
    {
        // The walk restarts from where the segment leaves through a stacked plane; the rest of it is measured
        // from there.
        int64_t sx = (int64_t)x2 - x1, sy = (int64_t)y2 - y1, sz = (int64_t)z2 - z1;
        markVisited(current);
        clipSectorList[0] = current;
        clipSectorCount = 1;
        bool restart = false;
        int16_t restartSector = -1;
        int32_t rx = 0, ry = 0, rz = 0;
        for (int32_t i = 0; i < clipSectorCount && !restart; i++)
        {
            int16_t s = clipSectorList[i];
            const Sector &sec = sectorArray[s];
            int up = stackGetSectorGroup(s, 0), down = stackGetSectorGroup(s, 1);
            int32_t c1, f1, c2, f2;
            sectorCeilingFloorZAt(&sec, x1, y1, &c1, &f1);
            sectorCeilingFloorZAt(&sec, x2, y2, &c2, &f2);
            for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            {
                const Wall &wl = wallArray[w];
                const Wall &nx = wallArray[wl.nextpoint];
                int64_t x3 = wl.x, y3 = wl.y, x4 = nx.x, y4 = nx.y;
                // W is the common denominator of both crossing fractions, and zero or less means a
                // parallel wall or one facing the other way. Take a segment from (0, 0) to (100,
                // 0) and a wall from (50, -10) to (50, 10): W = 2000, side = 1000 and T = 1000, so
                // they cross halfway along both.
                int64_t W = sub64(mul64(x3 - x4, sy), mul64(y3 - y4, sx));
                if (W <= 0)
                    continue;
                int64_t side = sub64(mul64(sy, x3 - x1), mul64(sx, y3 - y1));
                // The range includes the wall's first point and excludes its second, so a corner
                // shared by two consecutive walls counts for the one that starts there.
                if (side < 0 || side >= W)
                    continue;
                int64_t T = sub64(mul64(y3 - y1, x3 - x4), mul64(y3 - y4, x3 - x1));
                bool blocked = wl.backsector < 0 || (wl.cstat & 0x20);
                if (T >= 0 && T < W)
                {
                    // Without a stacked plane the segment cannot have left the sector before this
                    // wall, so the height need not be worked out.
                    if (up < 0 && down < 0 && blocked)
                        return 0;
                    int64_t f = fraction24(T, W);
                    int32_t cx = (int32_t)(x1 + (mul64(sx, f) >> 24));
                    int32_t cy = (int32_t)(y1 + (mul64(sy, f) >> 24));
                    int64_t z = z1 + (mul64(sz, f) >> 24);
                    int32_t cc, cf;
                    sectorCeilingFloorZAt(&sec, cx, cy, &cc, &cf);
                    // Heights grow downward, so a point inside the sector has a z above the
                    // ceiling's value and below the floor's.
                    if (cc < z && z < cf)
                    {
                        if (blocked)
                            return 0;
                        int32_t bc, bf;
                        sectorCeilingFloorZAt(&sectorArray[wl.backsector], cx, cy, &bc, &bf);
                        // The far sector must be open at the same point too; a raised floor or a
                        // lowered ceiling there ends the sight line.
                        if (!(bc < z && z < bf))
                            return 0;
                        visit(wl.backsector);
                        continue;
                    }
                    // Outside the sector's span at the wall: the segment must leave through a stacked plane first.
                    bool left = false;
                    // Side 0 tries the ceiling and side 1 the floor. Each test wants a stacked
                    // plane, a start on the inner side of it and a wall crossing at or beyond it.
                    // The last condition keeps the divisor of the fraction below from being zero.
                    for (int cfSide = 0; cfSide < 2 && !left; cfSide++)
                    {
                        int64_t p, q;
                        if (cfSide == 0)
                        {
                            if (!(up >= 0 && cc >= z && c1 <= z1 && (int64_t)c1 - cc != z1 - z))
                                continue;
                            p = c1, q = cc;
                        }
                        else
                        {
                            if (!(down >= 0 && z >= cf && f1 >= z1 && (int64_t)f1 - cf != z1 - z))
                                continue;
                            p = f1, q = cf;
                        }
                        // Segment and plane are both straight, so their gap shrinks evenly from
                        // the start to the wall. With z1 = 0, z = -300 and a flat ceiling at -100,
                        // g is 1/3 of the way to the wall. Multiplying by f turns that into a
                        // fraction of the whole segment.
                        int64_t g = fraction24(z1 - p, (z1 - z) - (p - q));
                        int64_t h = mul64(g, f) >> 24;
                        if (h < 0 || h > 0xFFFFFF)
                            continue;
                        int across = stackFindSectorAcross((int32_t)(x1 + (mul64(sx, h) >> 24)),
                                                           (int32_t)(y1 + (mul64(sy, h) >> 24)), s, cfSide);
                        if (across < 0)
                            continue;
                        // The sector across joins the current walk and is tested against the same
                        // whole segment, unlike the case below, which starts again from the
                        // crossing point.
                        visit(across);
                        left = true;
                    }
                    if (!left)
                        return 0;
                    continue;
                }
                // The segment ends before this wall; it may still leave through the ceiling or floor.
                for (int cfSide = 0; cfSide < 2 && !restart; cfSide++)
                {
                    int64_t p, q;
                    if (cfSide == 0)
                    {
                        // Here the plane is compared at both ends of the segment: the start lies
                        // inside and the end beyond. Differing slopes keep the divisor nonzero.
                        if (!(up >= 0 && z1 > c1 && z2 < c2 && (int64_t)z1 - z2 != (int64_t)c1 - c2))
                            continue;
                        p = c1, q = c2;
                    }
                    else
                    {
                        if (!(down >= 0 && z1 < f1 && z2 > f2 && (int64_t)z1 - z2 != (int64_t)f1 - f2))
                            continue;
                        p = f1, q = f2;
                    }
                    int64_t g = fraction24(z1 - p, ((int64_t)z1 - z2) - (p - q));
                    if (g < 0 || g > 0xFFFFFF)
                        continue;
                    int32_t gx = (int32_t)(x1 + (mul64(sx, g) >> 24)), gy = (int32_t)(y1 + (mul64(sy, g) >> 24));
                    int across = stackFindSectorAcross(gx, gy, s, cfSide);
                    if (across < 0 || across >= sectorCount || visited(across))
                        continue;
                    // The crossing is only noted here and takes effect after the remaining walls
                    // of this sector, which can still block the sight line. The first crossing
                    // found is kept, since the loop over both sides stops once restart is set.
                    markVisited(across);
                    restart = true;
                    restartSector = (int16_t)across;
                    rx = gx;
                    ry = gy;
                    rz = (int32_t)(z1 + (mul64(sz, g) >> 24));
                }
            }
        }
        if (!restart)
            return visited(sect2) ? 1 : 0;
        x1 = rx;
        y1 = ry;
        z1 = rz;
        current = restartSector;
    }
    // Reached when start and end share x and y, either from the beginning or after a restart. No
    // wall can be crossed then, so only the sector counts.
    return current == sect2 ? 1 : 0;
}

// Follows a ray of length range through the portals it meets and shortens it at every tagged hit,
// so later hits have to lie on the part that is left. Each hit writes its own output and hitdist,
// and outputs set by earlier hits stay set. Flag 1 looks at lotag, flag 2 at hitag, and flag 4
// leaves sprites out.
void engineFindNearestTag(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t angle, int16_t *tagsector,
                          int16_t *tagwall, int16_t *tagsprite, int32_t *hitdist, int32_t range, uint32_t flags,
                          TagSpriteFilter filter)
{
    *tagsector = *tagwall = *tagsprite = -1;
    *hitdist = 0;
    if (sector < 0 || sector >= sectorCount || !(flags & 3))
        return;
    int32_t cosa = SineTable[(angle + 512) & 2047], sina = SineTable[angle & 2047];
    // Table values carry a scale of 2^14, which the shift removes: range 1024 with a cosine of
    // 8192 gives 512.
    int32_t dirx = (int32_t)(((int64_t)range * cosa) >> 14), diry = (int32_t)(((int64_t)range * sina) >> 14);
    int32_t ex = add32(x, dirx), ey = add32(y, diry), ez = 0;
    auto tagged = [flags](int16_t lotag, int16_t hitag) { return ((flags & 1) && lotag) || ((flags & 2) && hitag); };
    // The hit's offset is projected on the ray's direction, which yields the length along the ray
    // without a square root.
    auto distance = [&](int32_t ix, int32_t iy)
    { return (int32_t)(add64(mul64(sub32(ix, x), cosa), mul64(sub32(iy, y), sina)) >> 14); };
    clipSectorList[0] = sector;
    clipSectorCount = 1;
    for (int32_t i = 0; i < clipSectorCount; i++)
    {
        int16_t s = clipSectorList[i];
        const Sector &sec = sectorArray[s];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            const Wall &wl = wallArray[w];
            const Wall &nx = wallArray[wl.nextpoint];
            int16_t back = wl.backsector;
            // Bit 1 stands for a tagged sector behind the wall and bit 2 for the wall itself. A
            // solid wall without a matching tag is passed over and does not shorten the ray.
            int bits = 0;
            if (back < 0)
            {
                if (tagged(wl.lotag, wl.hitag))
                    bits = 2;
                else
                    continue;
            }
            else
            {
                if (tagged(sectorArray[back].lotag, sectorArray[back].hitag))
                    bits |= 1;
                if (tagged(wl.lotag, wl.hitag))
                    bits |= 2;
            }
            // A negative cross product of the offsets to the wall's two ends means that it faces
            // away from the start point.
            if (mul64(sub32(wl.x, x), sub32(nx.y, y)) < mul64(sub32(nx.x, x), sub32(wl.y, y)))
                continue;
            int32_t ix, iy, iz;
            if (!geomLineHitsSegment(x, y, z, ex, ey, ez, wl.x, wl.y, nx.x, nx.y, &ix, &iy, &iz))
                continue;
            if (bits)
            {
                if (bits & 1)
                    *tagsector = back;
                if (bits & 2)
                    *tagwall = (int16_t)w;
                *hitdist = distance(ix, iy);
                ex = ix;
                ey = iy;
            }
            // Portals lead on even when they or the sector behind them were tagged, because walls
            // and sprites beyond can still be tested against the shortened ray.
            if (back >= 0)
                sectorListAddSearched(back);
        }
        if (flags & 4)
            continue;
        for (int32_t j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
        {
            if (filter && filter(j))
                continue;
            const Sprite &sp = spriteArray[j];
            if (!tagged(sp.lotag, sp.hitag))
                continue;
            // The trace works on copies of the ray's end, which replace the real end only when the
            // sprite is hit.
            int32_t hx = ex, hy = ey, hz = ez;
            if (clipTraceFaceSprite(x, y, z, dirx, diry, 0, &sp, 1, &hx, &hy, &hz))
            {
                *tagsprite = (int16_t)j;
                ex = hx;
                ey = hy;
                *hitdist = distance(hx, hy);
            }
        }
    }
}
