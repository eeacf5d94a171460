// Vertical bounds: the lowest ceiling and highest floor within a mover's radius, and what each belongs to.
#include "collision.h"

#include "collision_priv.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tables.h"

using namespace clip;

namespace
{

// One query's inputs and results; the boxes are derived once.
struct Bounds
{
    WorldPosition pos;
    int32_t walldist;
    uint32_t cliptype;
    // These point at the caller's results and also hold the best values so far. z grows downwards,
    // so a lower ceiling is a greater number and a higher floor a smaller one.
    int32_t *ceilz, *ceilhit, *florz, *florhit;
    // The boxes are 64-bit so that position plus radius cannot overflow. For walldist 128 the
    // radii are 1153, 130 and 129: the outer box decides how far the walk spreads, the smaller two
    // which sectors give heights.
    int64_t oxmin, oymin, oxmax, oymax; // outer box: walldist + 1025
    int64_t ixmin, iymin, ixmax, iymax; // inner box: walldist + 2
    int64_t nxmin, nymin, nxmax, nymax; // the mover's square: walldist + 1
};

// The sectors met in the first walk, for the stacked-sector passes. Reset by every query.
struct StackList
{
    int16_t sectors[CLIP_MAX_SECTORS];
    int32_t count;
    uint8_t bits[MAX_SECTORS / 8];
} stackList;

void stackListAdd(int16_t s)
{
    // Repeats add nothing to the passes, which keep the first and strictly better sectors.
    if (s < 0 || s >= MAX_SECTORS || (stackList.bits[s >> 3] & (1 << (s & 7))) || stackList.count >= CLIP_MAX_SECTORS)
        return;
    // One bit per sector: sector 19 is bit 3 of byte 2.
    stackList.bits[s >> 3] |= (uint8_t)(1 << (s & 7));
    stackList.sectors[stackList.count++] = s;
}

void sectorListClear(void)
{
    sectorListReset(-1);
    // The explicit zero leaves the list empty, so a walk finds nothing until sectorListAdd puts
    // sectors in.
    clipSectorCount = 0;
}

bool beyondOneSide(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t xmin, int64_t ymin, int64_t xmax,
                   int64_t ymax)
{
    // Both ends must lie beyond the same side. A diagonal wall that passes a corner of the box is
    // not rejected here and is left to boxInFront.
    return (x1 < xmin && x2 < xmin) || (x1 > xmax && x2 > xmax) || (y1 < ymin && y2 < ymin) || (y1 > ymax && y2 > ymax);
}

// The far-corner test: the whole box lies in front of the wall.
bool boxInFront(int32_t x1, int32_t y1, int64_t dx, int64_t dy, int64_t xmin, int64_t ymin, int64_t xmax, int64_t ymax)
{
    // Picks the corner with the smallest cross product; if that one is in front, the whole box is.
    // For a wall from (0,0) to (10,0) and a box with ymin 5 the test is 50 >= 0, so it holds; with
    // ymin -1 it is -10 >= 0, so the box crosses the wall line.
    int64_t py = (dx <= 0 ? ymax : ymin) - y1;
    int64_t px = (dy <= 0 ? xmin : xmax) - x1;
    // Offsets from the 64-bit box times a 32-bit wall length can exceed 64 bits.
    return (__int128)py * dx >= (__int128)px * dy;
}

// Tells walkWalls which bound the level's sectors may tighten. Sprites and shapes do not look at
// it and are tested for both bounds in each walk.
enum WalkMode
{
    WALK_BOTH,
    WALK_CEILINGS,
    WALK_FLOORS,
};

// Spreads from sector to sector through open walls: sectorListAdd extends the list while the outer
// loop runs over it, so new neighbours are walked in turn. With shape -1 it walks the level and
// updates the bounds; with a shape it only gathers that shape's sectors for walkShapes.
void walkWalls(Bounds &q, WalkMode mode, bool firstWalk, int32_t shape)
{
    // The low half of cliptype selects blocking walls, the high half sprites.
    uint16_t wallMask = (uint16_t)q.cliptype;
    const WorldPosition &pos = q.pos;
    int16_t outer = shape >= 0 ? shapeOuterSector(shape) : -1;
    for (int32_t i = 0; i < clipSectorCount; i++)
    {
        int16_t s = clipSectorList[i];
        const Sector &sec = sectorArray[s];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            const Wall &wl = wallArray[w];
            int16_t back = wl.backsector;
            // A wall without a neighbour, or one that blocks this mover, ends the spread in its
            // direction.
            if (back < 0 || (wl.cstat & wallMask))
                continue;
            const Wall &nx = wallArray[wl.nextpoint];
            int32_t x1 = wl.x, y1 = wl.y, x2 = nx.x, y2 = nx.y;
            if (beyondOneSide(x1, y1, x2, y2, q.oxmin, q.oymin, q.oxmax, q.oymax))
                continue;
            // Leaves out walls the mover is behind: for a wall from (0,0) to (10,0) a mover at y
            // -5 gives -50 < 0. Together with the next test this keeps only walls whose line the
            // outer box reaches from the front.
            int64_t dx = sub32(x2, x1), dy = sub32(y2, y1);
            if (mul64(sub32(pos.y, y1), dx) < mul64(sub32(pos.x, x1), dy))
                continue;
            if (boxInFront(x1, y1, dx, dy, q.oxmin, q.oymin, q.oxmax, q.oymax))
                continue;
            const Sector &bs = sectorArray[back];
            // The outer sector is the space round the shape, and a sector with both flags set
            // would give walkShapes no surface.
            if (shape >= 0 && (back == outer || ((bs.ceilingflags & 1) && (bs.floorflags & 1))))
                continue;
            // A neighbour that closes in on the mover's height is no part of its bounds, nor what lies behind it.
            if ((!(bs.ceilingflags & 1) && (int64_t)pos.z <= (int64_t)bs.ceilingz + 768) ||
                (!(bs.floorflags & 1) && (int64_t)pos.z >= (int64_t)bs.floorz - 768))
                continue;
            // Added before the inner test on purpose: sprites in a sector up to the outer radius
            // away can still reach the mover, even where the sector's own heights do not count.
            sectorListAdd(back);
            if (shape >= 0)
                continue;
            if (beyondOneSide(x1, y1, x2, y2, q.ixmin, q.iymin, q.ixmax, q.iymax) ||
                boxInFront(x1, y1, dx, dy, q.nxmin, q.nymin, q.nxmax, q.nymax))
                continue;
            // Only the first walk records sectors, so the ceiling's stacked pass cannot change the
            // list that the floor's pass reads.
            if (firstWalk)
                stackListAdd(back);
            int32_t bc, bf;
            // Slopes are evaluated at the mover's centre, even though that point may lie outside
            // the neighbour.
            sectorCeilingFloorZAt(&bs, pos.x, pos.y, &bc, &bf);
            // A surface that belongs to a stack group is an opening into another sector, so it
            // does not bound the mover here.
            if (mode != WALK_FLOORS && bc > *q.ceilz && stackGetSectorGroup(back, 0) < 0)
            {
                *q.ceilz = bc;
                *q.ceilhit = HIT_SECTOR + back;
            }
            if (mode != WALK_CEILINGS && bf < *q.florz && stackGetSectorGroup(back, 1) < 0)
            {
                *q.florz = bf;
                *q.florhit = HIT_SECTOR + back;
            }
        }
    }
}

void walkSprites(Bounds &q)
{
    uint16_t spriteMask = (uint16_t)(q.cliptype >> 16);
    if (!spriteMask)
        return;
    const WorldPosition &pos = q.pos;
    int32_t wd = q.walldist;
    for (int32_t i = 0; i < clipSectorCount; i++)
    {
        int16_t s = clipSectorList[i];
        for (int32_t j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
        {
            const Sprite &sp = spriteArray[j];
            if (!(sp.cstat & spriteMask))
                continue;
            // Sprites taken into the queue have a shape map of their own; walkShapes handles them
            // after this loop instead of the tile outline.
            if (clipMapQueueSprite(&sp, (int32_t)q.oxmin, (int32_t)q.oymin, (int32_t)q.oxmax, (int32_t)q.oymax))
                continue;
            int32_t bottom, top;
            switch (sp.cstat & SPRITE_ALIGN_MASK)
            {
            case SPRITE_ALIGN_WALL:
            {
                int32_t x1 = sp.x, y1 = sp.y, x2, y2;
                spriteWallSegment(&sp, &x1, &x2, &y1, &y2);
                if (!clipBoxTouchesSegment(pos.x, pos.y, x1, y1, x2, y2, wd + 1))
                    continue;
                int32_t height = 0;
                // With z growing downwards, the bottom is the greater value and the top is found
                // by subtracting the height.
                bottom = add32(sp.z, spriteBottomOffset(&sp, &height, 1));
                top = sub32(bottom, height);
                break;
            }
            case SPRITE_ALIGN_FLOOR:
            {
                // One-sided sprites count only from their open side: without bit 0x8 the mover
                // must be at or above the sprite's z, with it strictly below.
                if (sp.cstat & 0x40)
                {
                    if (!(sp.cstat & 0x8) ? pos.z > sp.z : pos.z <= sp.z)
                        continue;
                }
                int32_t x[5], y[5];
                // Index 0 is unused so that the numbers match the corners. After the call they are
                // relative to the mover, which makes the tested point the origin.
                x[1] = sp.x;
                y[1] = sp.y;
                spriteFloorCorners(&sp, pos.x, pos.y, &x[1], &x[2], &x[3], &x[4], &y[1], &y[2], &y[3], &y[4]);
                // Each corner is pushed outwards along its diagonal by r. For walldist 128, r is
                // 132, and at angle 0 that is about 93 units on each axis.
                int32_t r = wd + 4;
                int32_t a = (int32_t)(((int64_t)r * SineTable[(sp.ang + 256) & 2047]) >> 14);
                int32_t b = (int32_t)(((int64_t)r * SineTable[(sp.ang - 256) & 2047]) >> 14);
                if (!clipPointInQuad(add32(x[1], a), add32(y[1], b), sub32(x[2], b), add32(y[2], a), sub32(x[3], a),
                                     sub32(y[3], b), add32(x[4], b), sub32(y[4], a)))
                    continue;
                // A floor sprite has no thickness, so one height serves as ceiling from below and
                // as floor from above.
                bottom = top = sp.z;
                break;
            }
            case 0:
            {
                // clipdist counts in units of 4: walldist 128 and clipdist 32 make a square
                // reaching 128 + 128 + 1 = 257 each way.
                int64_t r = (int64_t)wd + 4 * sp.clipdist + 1;
                if (abs64((int64_t)sp.x - pos.x) > r || abs64((int64_t)sp.y - pos.y) > r)
                    continue;
                int32_t height = 0;
                bottom = add32(sp.z, spriteBottomOffset(&sp, &height, 1));
                top = sub32(bottom, height);
                break;
            }
            default:
                continue;
            }
            // On a tie the sprite wins only where its sector's ceiling is stacked. The hit then no
            // longer names the sector, which keeps stackedPass from looking past the sprite.
            if (bottom < pos.z && (bottom > *q.ceilz || (bottom == *q.ceilz && stackGetSectorGroup(s, 0) >= 0)))
            {
                *q.ceilz = bottom;
                *q.ceilhit = HIT_SPRITE + j;
            }
            // The same rule for floors, with the comparisons turned round.
            if (top > pos.z && (top < *q.florz || (top == *q.florz && stackGetSectorGroup(s, 1) >= 0)))
            {
                *q.florz = top;
                *q.florhit = HIT_SPRITE + j;
            }
        }
    }
}

void walkShapes(Bounds &q, WalkMode mode)
{
    if (clipSpriteQueueCount <= 0)
        return;
    const WorldPosition &pos = q.pos;
    MapView level;
    // Between this swap and the one at the end, sector and wall numbers refer to the shape maps.
    // The level's view is held in the local variable, so no path may leave the function in
    // between.
    clipMapSwapView(&level, &clipMapView);
    for (int32_t n = 0; n < clipSpriteQueueCount; n++)
    {
        int16_t sn = clipSpriteQueue[n];
        const Sprite *spr = &spriteArray[sn];
        for (int32_t shape = clipMapNextShape(spr, -1); shape >= 0; shape = clipMapNextShape(spr, shape))
        {
            int32_t count = 0;
            clipMapPlaceShape(shape, spr, &count, &pos);
            // The bounds are not touched by this call; it extends the sector list that the loop
            // below reads.
            walkWalls(q, mode, false, shape);
            int16_t outer = shapeOuterSector(shape);
            int32_t oc, of;
            sectorCeilingFloorZAt(&sectorArray[outer], pos.x, pos.y, &oc, &of);
            for (int32_t i = 0; i < clipSectorCount; i++)
            {
                int16_t s = clipSectorList[i];
                if (s == outer)
                    continue;
                const Sector &sec = sectorArray[s];
                int32_t sc, sf;
                sectorCeilingFloorZAt(&sec, pos.x, pos.y, &sc, &sf);
                // The shape is solid between the outer sector's heights and the shape sector's.
                if (!(sec.ceilingflags & 1))
                {
                    // With oc -8000 and sc -4000, a mover at -9000 stands on -8000 and one at
                    // -2000 has its ceiling at -4000. One inside the solid part matches neither
                    // test and keeps its bounds.
                    if (pos.z < oc && oc < *q.florz)
                    {
                        *q.florz = oc;
                        *q.florhit = HIT_SPRITE + sn;
                    }
                    if (sc < pos.z && sc > *q.ceilz)
                    {
                        *q.ceilz = sc;
                        *q.ceilhit = HIT_SPRITE + sn;
                    }
                }
                // The lower solid part runs from sf down to of: its top can be a floor for a mover
                // above, its underside a ceiling for one below.
                if (!(sec.floorflags & 1))
                {
                    if (pos.z < sf && sf < *q.florz)
                    {
                        *q.florz = sf;
                        *q.florhit = HIT_SPRITE + sn;
                    }
                    if (of < pos.z && of > *q.ceilz)
                    {
                        *q.ceilz = of;
                        *q.ceilhit = HIT_SPRITE + sn;
                    }
                }
            }
        }
    }
    clipMapSwapView(nullptr, &level);
    // The list still holds numbers of the shape map, which mean nothing in the level.
    sectorListClear();
}

void walkAll(Bounds &q, WalkMode mode, bool firstWalk)
{
    // The order is fixed: walkWalls completes the sector list, walkSprites reads it and fills the
    // queue, and walkShapes empties the queue's work last because it overwrites the sector list.
    clipSpriteQueueCount = 0;
    walkWalls(q, mode, firstWalk, -1);
    walkSprites(q);
    walkShapes(q, mode);
}

// Looks through the start sector's stacked ceiling (cf 0) or floor (cf 1) into the level beyond.
void stackedPass(Bounds &q, int16_t sector, int cf, uint16_t selected)
{
    int32_t *z = cf ? q.florz : q.ceilz;
    int32_t *hit = cf ? q.florhit : q.ceilhit;
    // There is something to look through only while the start sector's own surface is still the
    // nearest; a closer sector or sprite already settles the bound.
    if (stackGetSectorGroup(sector, cf) < 0 || *hit != HIT_SECTOR + sector)
        return;
    for (int32_t i = 0; i < stackList.count; i++)
    {
        int16_t s = stackList.sectors[i];
        uint16_t flags = cf ? sectorArray[s].floorflags : sectorArray[s].ceilingflags;
        // One stacked surface among the sectors met that blocks this kind of mover closes the
        // opening for the whole pass.
        if (stackGetSectorGroup(s, cf) >= 0 && (flags & selected))
            return;
    }
    sectorListClear();
    bool found = false;
    for (int32_t i = 0; i < stackList.count; i++)
    {
        int g = stackGetSectorGroup(stackList.sectors[i], cf);
        if (g < 0)
            continue;
        // Across a ceiling lie the sectors whose floor is in the group, and the other way round.
        for (int t = StackGroupChains.head[g][cf ^ 1]; t >= 0; t = StackGroupChains.next[t][cf ^ 1])
        {
            if (sectorContainsPoint(q.pos.x, q.pos.y, (int16_t)t) != 1)
                continue;
            sectorListAdd((int16_t)t);
            int32_t c, f;
            sectorCeilingFloorZAt(&sectorArray[t], q.pos.x, q.pos.y, &c, &f);
            int32_t v = cf ? f : c;
            // The first sector found replaces the bound without a comparison, since its surface
            // normally lies farther away: a ceiling at -9000 beyond a stacked one at -1000 would
            // fail v > *z. Later ones must be nearer.
            if (!found || (cf ? v < *z : v > *z))
            {
                *z = v;
                *hit = HIT_SECTOR + t;
            }
            found = true;
        }
    }
    // If no sector beyond contains the mover's position, the start sector's surface stays the
    // bound. Otherwise the walk goes on from the sectors found and lets their neighbours tighten
    // this side only.
    if (found)
        walkAll(q, cf ? WALK_FLOORS : WALK_CEILINGS, false);
}

} // namespace

void clipVerticalBounds(const WorldPosition *pos, int16_t sector, int32_t *ceilz, int32_t *ceilhit, int32_t *florz,
                        int32_t *florhit, int32_t walldist, uint32_t cliptype)
{
    // An invalid sector gives unlimited bounds and hits of -1, with no walk.
    if (sector < 0 || sector >= sectorCount)
    {
        *ceilz = INT32_MIN;
        *ceilhit = -1;
        *florz = INT32_MAX;
        *florhit = -1;
        return;
    }
    Bounds q{};
    q.pos = *pos;
    q.walldist = walldist;
    q.cliptype = cliptype;
    q.ceilz = ceilz;
    q.ceilhit = ceilhit;
    q.florz = florz;
    q.florhit = florhit;
    int64_t ro = (int64_t)walldist + 1025, ri = (int64_t)walldist + 2, rn = (int64_t)walldist + 1;
    q.oxmin = pos->x - ro, q.oxmax = pos->x + ro, q.oymin = pos->y - ro, q.oymax = pos->y + ro;
    q.ixmin = pos->x - ri, q.ixmax = pos->x + ri, q.iymin = pos->y - ri, q.iymax = pos->y + ri;
    q.nxmin = pos->x - rn, q.nxmax = pos->x + rn, q.nymin = pos->y - rn, q.nymax = pos->y + rn;

    // The start sector's own surfaces are the first candidates, which the walks can only replace
    // by nearer ones until a stacked pass looks beyond them.
    sectorCeilingFloorZAt(&sectorArray[sector], pos->x, pos->y, ceilz, florz);
    *ceilhit = *florhit = HIT_SECTOR + sector;
    sectorListReset(sector);
    memset(stackList.bits, 0, sizeof(stackList.bits));
    stackList.count = 0;
    // walkWalls records only neighbours, so the start sector has to be entered here.
    stackListAdd(sector);

    walkAll(q, WALK_BOTH, true);

    if (stackGroupCount > 0)
    {
        uint16_t wallMask = (uint16_t)cliptype;
        // Translates wall-blocking bits into the matching surface flags: a mask of 0x41 gives
        // 0x200 | 0x800 = 0xA00.
        uint16_t selected = (uint16_t)((wallMask & 1 ? 0x200 : 0) | (wallMask & 0x40 ? 0x800 : 0));
        stackedPass(q, sector, 0, selected);
        stackedPass(q, sector, 1, selected);
    }
}
