// Ray trace: follows a ray through the sectors to the first wall, sprite, ceiling or floor it meets.
#include "collision.h"

#include "collision_priv.h"
#include "divide.h"
#include "geometry.h"
#include "sectorquery.h"
#include "stacksector.h"

using namespace clip;

// Written only when tracePlane accepts a plane, so a wall or sprite accepted later leaves an older
// value here. clipTraceRay therefore reads it only when the hit names neither a wall nor a sprite.
int32_t traceLastPlaneSide = 0;

namespace
{

// State of one ray, shared by all the helpers. The record behind hit is both the result and the
// nearest distance so far, so each test reads it before replacing it. start moves when the ray
// crosses into another level, while the vector stays the same.
struct Trace
{
    WorldPosition start;
    int32_t vx, vy, vz;
    HitInfo *hit;
    uint32_t cliptype;
    int32_t shape;       // the clip-map shape being walked, -1 for the level
    int16_t shapeSprite; // its sprite
};

// Measured in x and y only. Candidates lie on one ray, so with a horizontal part in the vector
// this sum orders them as the true distance would, without a square root.
inline int64_t hitDistance(const Trace &t)
{
    return manhattan(t.hit->x, t.hit->y, t.start.x, t.start.y);
}

// Callers have already compared distances; this overwrites unconditionally. A sector of 0 or more
// is what tells clipTraceRay that something was met.
void setHit(Trace &t, int32_t x, int32_t y, int32_t z, int16_t sprite, int16_t wall, int16_t sector)
{
    t.hit->x = x;
    t.hit->y = y;
    t.hit->z = z;
    t.hit->sprite = sprite;
    t.hit->wall = wall;
    t.hit->sector = sector;
}

// Reports the sprite and its level sector, because clip-map sector and wall numbers mean nothing
// to the caller once the level view is back.
void hitShapeSprite(Trace &t, int32_t x, int32_t y, int32_t z)
{
    setHit(t, x, y, z, t.shapeSprite, -1, spriteArray[t.shapeSprite].sectnum);
}

// A ceiling (side -1) or floor (side +1); 1 when a sloped plane's first wall has no length.
int32_t tracePlane(Trace &t, int16_t s, uint16_t flags, int16_t slope, int32_t planez, int32_t side)
{
    const Sector &sec = sectorArray[s];
    const WorldPosition &st = t.start;
    int32_t px = 0, py = 0, pz = 0;
    bool have = false;
    if (flags & SECTOR_SLOPED)
    {
        const Wall &w = wallArray[sec.firstwall];
        const Wall &n = wallArray[w.nextpoint];
        int32_t dx = sub32(n.x, w.x), dy = sub32(n.y, w.y);
        int32_t len = geomSqrt((uint32_t)mul32(dx, dx) + (uint32_t)mul32(dy, dy));
        // Without a length the slope has no direction; the 1 makes traceSectors skip the rest of
        // this sector, walls and sprites included.
        if (len == 0)
            return 1;
        // The first wall is the hinge where the plane stands at planez. Away from it the height
        // changes by slope * distance / 256, so slope 4096 at distance 100 gives 1600.
        int32_t k = divideCached32(shl32(slope, 15), len);
        int64_t kx = mul64(dx, k), ky = mul64(dy, k);
        // j is how fast the ray closes on the plane and i the height gap at the start, both scaled
        // by 256, so i / j is the fraction of the vector needed to reach it. A j of 0 means the
        // ray runs parallel.
        int64_t j = sub64((int64_t)t.vz * 256, sub64(mul64(kx, t.vy), mul64(ky, t.vx)) >> 15);
        if (j != 0)
        {
            int64_t i = add64(((int64_t)planez - st.z) * 256,
                              sub64(mul64(kx, sub32(st.y, w.y)), mul64(ky, sub32(st.x, w.x))) >> 15);
            // Equal signs put the plane ahead of the start. The halved comparison accepts planes
            // less than two vector lengths away, which also keeps f below 2 << 30.
            if ((i ^ j) >= 0 && (abs64(i) >> 1) < abs64(j))
            {
                int64_t f = shlDiv(i, 30, j);
                px = add32(st.x, (int32_t)(mul64(t.vx, f) >> 30));
                py = add32(st.y, (int32_t)(mul64(t.vy, f) >> 30));
                pz = add32(st.z, (int32_t)(mul64(t.vz, f) >> 30));
                have = true;
            }
        }
    }
    else if ((int64_t)side * t.vz > 0 && (int64_t)side * st.z <= (int64_t)side * planez)
    {
        // z grows downward, so a floor (side 1) needs a positive vz and a start at or above it.
        // With d = 300 and vz = 200, 150 < 200 passes and f is 1.5 in 30-bit fixed point, so x and
        // y advance by one and a half vectors.
        int64_t d = (int64_t)planez - st.z;
        if ((abs64(d) >> 1) < (int64_t)side * t.vz)
        {
            int64_t f = shlDiv(d, 30, t.vz);
            px = add32(st.x, (int32_t)(mul64(t.vx, f) >> 30));
            py = add32(st.y, (int32_t)(mul64(t.vy, f) >> 30));
            pz = planez;
            have = true;
        }
    }
    // On a tie the earlier hit stays.
    if (!have || manhattan(px, py, st.x, st.y) >= hitDistance(t))
        return 0;
    if (t.shape < 0)
    {
        // The plane extends without limit; only the part within this sector's outline counts.
        if (sectorContainsPoint(px, py, s) != 1)
            return 0;
        setHit(t, px, py, pz, -1, -1, s);
    }
    else
    {
        // The outer sector's planes are solid where one of the shape's inner sectors lies.
        bool inside =
            s == shapeOuterSector(t.shape) ? shapeInnerContains(t.shape, px, py) : sectorContainsPoint(px, py, s) == 1;
        if (!inside)
            return 0;
        hitShapeSprite(t, px, py, pz);
    }
    // Maps -1 to 0 and 1 to 1. The outer sector of a shape is passed with its sides exchanged, so
    // its ceiling, struck from above, is recorded as a floor.
    traceLastPlaneSide = (side + 1) >> 1;
    return 0;
}

void traceWalls(Trace &t, int16_t s)
{
    const Sector &sec = sectorArray[s];
    const WorldPosition &st = t.start;
    uint16_t wallMask = (uint16_t)t.cliptype;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        const Wall &wl = wallArray[w];
        // One-sided walls of a shape have no sector behind them to compare heights with, so they
        // never stop the ray.
        if (t.shape >= 0 && wl.backsector < 0)
            continue;
        const Wall &nx = wallArray[wl.nextpoint];
        int32_t x1 = wl.x, y1 = wl.y, x2 = nx.x, y2 = nx.y;
        // Skips walls that face away from the start. From (0, 0), a wall from (10, -5) to (10, 5)
        // compares 50 with -50 and is kept; run the other way it compares -50 with 50 and is
        // skipped.
        if (mul32(sub32(x1, st.x), sub32(y2, st.y)) < mul32(sub32(x2, st.x), sub32(y1, st.y)))
            continue;
        int32_t ix, iy, iz;
        if (geomRayHitsSegment(st.x, st.y, st.z, t.vx, t.vy, t.vz, x1, y1, x2, y2, &ix, &iy, &iz) == -1)
            continue;
        if (manhattan(ix, iy, st.x, st.y) >= hitDistance(t))
            continue;
        int16_t back = wl.backsector;
        if (t.shape < 0)
        {
            if (back < 0 || (wl.cstat & wallMask))
            {
                setHit(t, ix, iy, iz, -1, (int16_t)w, s);
                continue;
            }
            int32_t c, f;
            // The ray passes only strictly between the ceiling and floor behind the wall. With c =
            // -8192 and f = 0, a crossing at -4096 queues the back sector, while one at 100
            // strikes the step and counts as a wall hit.
            sectorCeilingFloorZAt(&sectorArray[back], ix, iy, &c, &f);
            if (c < iz && iz < f)
                sectorListAddSearched(back);
            else
                setHit(t, ix, iy, iz, -1, (int16_t)w, s);
            continue;
        }
        if (wl.cstat & wallMask)
        {
            hitShapeSprite(t, ix, iy, iz);
            continue;
        }
        int32_t cb, fb, co, fo;
        sectorCeilingFloorZAt(&sectorArray[back], ix, iy, &cb, &fb);
        sectorCeilingFloorZAt(&sectorArray[shapeOuterSector(t.shape)], ix, iy, &co, &fo);
        // A shape's solid matter fills the space between the outer sector's planes and those of
        // the sector behind the wall. With co = -1000 and cb = -600, a crossing at -800 hits the
        // sprite; otherwise the walk continues into the back sector.
        if ((co <= iz && iz <= cb) || (fb <= iz && iz <= fo))
            hitShapeSprite(t, ix, iy, iz);
        else
            sectorListAddSearched(back);
    }
}

// A transparent pixel of a wall sprite's picture lets the ray pass; a picture that cannot be loaded is solid.
bool wallSpritePixelSolid(const Sprite &sp, int16_t sprite, int32_t along, int32_t bottom, int32_t height, int32_t iz)
{
    if (sp.picnum < 0 || sp.picnum >= MAX_TILES || !(tileAnims[sp.picnum].speedType & 0x20))
        return true;
    int32_t tile = sp.picnum + tileAnimFrameOffset(sp.picnum, sprite);
    if (tile < 0 || tile >= MAX_TILES)
        return true;
    if (!tilePixels[tile] && !tileEnsureLoaded(tile))
        return true;
    const uint8_t *pixels = tilePixels[tile];
    int64_t w = tileSizes[tile].x, h = tileSizes[tile].y;
    if (!pixels || height <= 0)
        return true;
    // rise is the height above the bottom edge in 1/65536 of the sprite, while rows count from the
    // top. With bottom 0, height 1000 and iz -250, rise is 16384, and a 64-row picture gives row
    // 48.
    int64_t rise = ((int64_t)bottom - iz) * 65536 / height;
    int64_t row = ((65536 - rise) * h) >> 16;
    int64_t col = (w * along) >> 16;
    // Rounding or an along of 65536 can land just outside the picture; this keeps the index below
    // in range and treats the edge as solid.
    if (row < 0 || row >= h || col < 0 || col >= w)
        return true;
    // Pixels are stored column by column, and 255 is the transparent index.
    return pixels[col * h + row] != 255;
}

void traceSprites(Trace &t, int16_t s)
{
    uint16_t spriteMask = (uint16_t)(t.cliptype >> 16);
    if (!spriteMask)
        return;
    const WorldPosition &st = t.start;
    for (int32_t j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
    {
        const Sprite &sp = spriteArray[j];
        if (!(sp.cstat & spriteMask))
            continue;
        // A full queue leaves further shaped sprites to be tested as ordinary ones.
        if (spriteHasShape(&sp) && queueShapedSprite(&sp))
            continue;
        switch (sp.cstat & SPRITE_ALIGN_MASK)
        {
        case 0:
        {
            // Works on copies so that the whole hit changes together in setHit. Strict 0 lets a
            // sprite at equal distance replace the earlier hit.
            int32_t hx = t.hit->x, hy = t.hit->y, hz = t.hit->z;
            if (clipTraceFaceSprite(st.x, st.y, st.z, t.vx, t.vy, t.vz, &sp, 0, &hx, &hy, &hz))
                setHit(t, hx, hy, hz, (int16_t)j, -1, s);
            break;
        }
        case SPRITE_ALIGN_WALL:
        {
            int32_t x1 = sp.x, y1 = sp.y, x2, y2;
            spriteWallSegment(&sp, &x1, &x2, &y1, &y2);
            // Bit 0x40 makes the sprite one-sided, using the same facing test as traceWalls.
            if ((sp.cstat & 0x40) && mul32(sub32(x1, st.x), sub32(y2, st.y)) < mul32(sub32(x2, st.x), sub32(y1, st.y)))
                break;
            int32_t ix, iy, iz;
            int32_t along = geomRayHitsSegment(st.x, st.y, st.z, t.vx, t.vy, t.vz, x1, y1, x2, y2, &ix, &iy, &iz);
            // Only a greater distance is refused, unlike for walls. A sprite lying flat on a wall
            // thus wins the tie, since the sector's walls were traced before its sprites.
            if (along == -1 || manhattan(ix, iy, st.x, st.y) > hitDistance(t))
                break;
            int32_t height = 0;
            int32_t bottom = add32(sp.z, spriteBottomOffset(&sp, &height, 1));
            int32_t top = sub32(bottom, height);
            if (!(top < iz && iz < bottom))
                break;
            if (!wallSpritePixelSolid(sp, (int16_t)j, along, bottom, height, iz))
                break;
            setHit(t, ix, iy, iz, (int16_t)j, -1, s);
            break;
        }
        case SPRITE_ALIGN_FLOOR:
        {
            // A level ray never reaches a horizontal sprite, and opposite signs mean the sprite
            // lies behind the start.
            if (t.vz == 0 || (sub32(sp.z, st.z) ^ t.vz) < 0)
                break;
            if (sp.cstat & 0x40)
            {
                // A one-sided floor sprite without bit 0x8 is struck only from its own height or
                // above, and with the bit only from below.
                if (!(sp.cstat & 0x8) ? st.z > sp.z : st.z <= sp.z)
                    break;
            }
            int64_t dz = (int64_t)sp.z - st.z;
            int32_t px = add32(st.x, (int32_t)mulDiv(t.vx, dz, t.vz));
            int32_t py = add32(st.y, (int32_t)mulDiv(t.vy, dz, t.vz));
            if (manhattan(px, py, st.x, st.y) > hitDistance(t))
                break;
            int32_t x[5], y[5];
            x[1] = sp.x;
            y[1] = sp.y;
            // The corners are taken relative to (px, py), because clipPointInQuad tests the
            // origin. Element 0 of both arrays stays unused.
            spriteFloorCorners(&sp, px, py, &x[1], &x[2], &x[3], &x[4], &y[1], &y[2], &y[3], &y[4]);
            if (!clipPointInQuad(x[1], y[1], x[2], y[2], x[3], y[3], x[4], y[4]))
                break;
            setHit(t, px, py, sp.z, (int16_t)j, -1, s);
            break;
        }
        default:
            break;
        }
    }
}

// Walks the listed sectors (the list grows while walked).
void traceSectors(Trace &t)
{
    for (int32_t i = 0; i < clipSectorCount; i++)
    {
        int16_t s = clipSectorList[i];
        const Sector &sec = sectorArray[s];
        bool outer = t.shape >= 0 && s == shapeOuterSector(t.shape);
        // The shape's outer sector is solid above its ceiling and below its floor.
        int32_t ceilingSide = outer ? 1 : -1;
        // Planes come before walls so that a near floor or ceiling shortens the hit distance, and
        // walls beyond it neither count nor open further sectors.
        if (tracePlane(t, s, sec.ceilingflags, sec.ceilingslope, sec.ceilingz, ceilingSide) ||
            tracePlane(t, s, sec.floorflags, sec.floorslope, sec.floorz, -ceilingSide))
            continue;
        traceWalls(t, s);
        // Sprite lists are indexed by level sector, so they must not be read with a clip-map
        // sector number.
        if (t.shape < 0)
            traceSprites(t, s);
    }
}

void traceOnce(Trace &t, int16_t sector)
{
    // The level is walked first and shaped sprites are only queued, since their shapes live in
    // other sector and wall tables. The hit carries over, so a shape replaces it only when nearer.
    sectorListReset(sector);
    clipSpriteQueueCount = 0;
    t.shape = -1;
    traceSectors(t);
    if (clipSpriteQueueCount <= 0)
        return;
    MapView level;
    // From here sectorArray and wallArray refer to the clip map, as clipMapNextShape and
    // clipMapPlaceShape require. No path may leave before the swap back below, because
    // clipTraceRay goes on to read level sectors.
    clipMapSwapView(&level, &clipMapView);
    for (int32_t q = 0; q < clipSpriteQueueCount; q++)
    {
        int16_t sn = clipSpriteQueue[q];
        const Sprite *spr = &spriteArray[sn];
        for (int32_t shape = clipMapNextShape(spr, -1); shape >= 0; shape = clipMapNextShape(spr, shape))
        {
            int32_t count = 0;
            clipMapPlaceShape(shape, spr, &count, &t.start);
            t.shape = shape;
            t.shapeSprite = sn;
            traceSectors(t);
        }
    }
    t.shape = -1;
    clipMapSwapView(nullptr, &level);
}

} // namespace

int32_t clipTraceFaceSprite(int32_t sx, int32_t sy, int32_t sz, int32_t vx, int32_t vy, int32_t vz, const Sprite *spr,
                            int32_t strict, int32_t *hx, int32_t *hy, int32_t *hz)
{
    int64_t ox = (int64_t)spr->x - sx, oy = (int64_t)spr->y - sy;
    // t / b is the fraction of the vector at which the ray passes closest to the sprite's centre.
    // Zero or less means the sprite is beside or behind the start.
    int64_t t = (int64_t)vx * ox + (int64_t)vy * oy;
    if (t <= 0)
        return 0;
    int64_t b = (int64_t)vx * vx + (int64_t)vy * vy;
    if (b == 0)
        return 0;
    int64_t iz = sz + mulDiv(vz, t, b);
    int32_t height = 0;
    int64_t bottom = (int64_t)spr->z + spriteBottomOffset(spr, &height, 1);
    int64_t top = bottom - height;
    if (iz < top || iz > bottom)
        return 0;
    // (offx, offy) is as long as the ray's closest distance to the centre. For vector (1000, 0)
    // and a sprite at offset (5000, 100), u is 100000, b is 1000000 and the length is 100.
    int64_t u = (int64_t)vx * oy - (int64_t)vy * ox;
    int64_t offx = mulDiv(vx, u, b), offy = mulDiv(vy, u, b);
    int64_t width = spr->picnum >= 0 && spr->picnum < MAX_TILES ? tileSizes[spr->picnum].x : 0;
    int64_t size = width * spr->xsize;
    // Compares squares, in 128 bits so the products cannot overflow. A tile 64 wide with xsize 64
    // gives size 4096 and a limit of 131072, a reach of about 362 units.
    if ((__int128)offx * offx + (__int128)offy * offy > (__int128)((size * size) >> 7))
        return 0;
    int32_t px = add32(sx, (int32_t)mulDiv(vx, t, b));
    int32_t py = add32(sy, (int32_t)mulDiv(vy, t, b));
    if (manhattan(px, py, sx, sy) + strict > manhattan(*hx, *hy, sx, sy))
        return 0;
    *hx = px;
    *hy = py;
    *hz = (int32_t)iz;
    return 1;
}

int32_t clipTraceRay(const WorldPosition *start, int16_t sector, int32_t vx, int32_t vy, int32_t vz, HitInfo *hit,
                     uint32_t cliptype)
{
    // Emptied before the sector check, so a refused call still leaves no stale hit; x, y and z are
    // not touched in that case.
    hit->sprite = hit->wall = -1;
    hit->sector = -1;
    if (sector < 0 || sector >= sectorCount)
        return -1;
    hit->x = hit->y = TRACE_FAR_GOAL;

    Trace t{};
    t.start = *start;
    t.vx = vx;
    t.vy = vy;
    t.vz = vz;
    t.hit = hit;
    t.cliptype = cliptype;
    t.shape = -1;
    uint16_t wallMask = (uint16_t)cliptype;
    // Plane flags that stop the ray at a level boundary: wall mask bit 1 selects 0x200 and bit
    // 0x40 selects 0x800.
    uint16_t selected = (uint16_t)((wallMask & 1 ? 0x200 : 0) | (wallMask & 0x40 ? 0x800 : 0));

    // The last two sectors the ray left through a plane; meeting a plane of either again ends the
    // trace there, so it cannot bounce between two levels.
    int16_t crossed[2] = {-1, -1};
    bool restarted = false;
    WorldPosition lastCrossing{};
    int16_t lastCrossedSector = -1;
    // Every crossing leads into another level; the bound only stops maps whose groups loop at one height.
    for (int32_t crossings = 0;; crossings++)
    {
        traceOnce(t, sector);
        if (hit->sector < 0)
        {
            // Nothing was met after a crossing, so the crossing point itself is reported instead
            // of an empty hit.
            if (restarted)
            {
                hit->x = lastCrossing.x;
                hit->y = lastCrossing.y;
                hit->z = lastCrossing.z;
                hit->sector = lastCrossedSector;
            }
            break;
        }
        if (stackGroupCount <= 0 || hit->sprite != -1 || hit->wall != -1)
            break;
        if (hit->sector == crossed[0] || hit->sector == crossed[1] || crossings >= MAX_SECTORS)
            break;
        const Sector &hs = sectorArray[hit->sector];
        // Valid here because the hit is a bare plane, so the last accepted hit came from
        // tracePlane.
        int side = traceLastPlaneSide;
        if ((side ? hs.floorflags : hs.ceilingflags) & selected)
            break;
        int next = stackFindSectorAcross(hit->x, hit->y, hit->sector, side);
        if (next < 0)
            break;
        crossed[1] = crossed[0];
        crossed[0] = hit->sector;
        lastCrossing = WorldPosition{hit->x, hit->y, hit->z};
        lastCrossedSector = hit->sector;
        restarted = true;
        // Distances and the two-vector reach of planes are now measured from the crossing point.
        // The hit must be emptied too, or the old plane would count as the nearest one.
        t.start = lastCrossing;
        sector = (int16_t)next;
        hit->sector = -1;
        hit->x = hit->y = TRACE_FAR_GOAL;
    }
    // Also returned when nothing was met; the caller recognises that by a sector of -1.
    return 0;
}
