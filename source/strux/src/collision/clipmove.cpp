// Sliding movement: carries a mover through the map, stopping short of walls and blocking sprites and sliding along
// them.
#include "collision.h"

#include "collision_priv.h"
#include "divide.h"
#include "geometry.h"
#include "osd.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tables.h"

#include <cstdlib>

using namespace clip;

// Moves a point through the map in two stages. First it spreads from the start sector through open
// walls and turns each wall, sprite outline or clip map shape that could stop the mover into
// lines, pushed outward by the mover's size so that the mover can be treated as a point. Then it
// traces the move against those lines, stops at the nearest one, projects the rest of the move
// along it and repeats up to clipBounceCount times. Lines, sector list and sprite queue are
// globals reset for each move, so moves cannot be nested.
ClipLine clipLines[CLIP_MAX_LINES];
// Runs parallel to clipLines: HIT_WALL plus a wall number or HIT_SPRITE plus a sprite number,
// telling what the line of the same index stands for.
uint16_t clipObjectValue[CLIP_MAX_LINES];
#if !THORNVEL_GL
uint8_t clipLineCap[CLIP_MAX_LINES / 8];
#endif
int16_t clipLineCount = 0;
// Serves as both the visited set and the work queue: walls append the sectors behind them while
// clipSlideMoveCore is still looping over the list.
int16_t clipSectorList[CLIP_MAX_SECTORS];
int32_t clipSectorCount = 0;
// One bit per listed sector, for a quick duplicate test. Maintained only when THORNVEL_GL is off;
// the other build searches the list.
uint8_t clipSectorBits[MAX_SECTORS / 8];
// Bit 1 means the sector list was full, bit 2 that the line list was full. Cleared at the start of
// each move.
int32_t clipOverflowFlags = 0;
// The number of lines a move may hit before it ends. With 1 the mover stops at the first hit
// instead of sliding.
int32_t clipBounceCount = 3;

namespace
{

#if THORNVEL_GL
// Reset by every slide move.
struct SlideState
{
    int32_t droppedReported = 0; // "!!clipnum" is printed once per move
} slideState;
#endif

inline int16_t sineAt(int32_t angle)
{
    // The mask also wraps negative angles: -256 reads entry 1792.
    return SineTable[angle & 2047];
}

inline int32_t signOf(int32_t v)
{
    return (v > 0) - (v < 0);
}

// The ray from the mover along its displacement meets the wall here; the mover's own point when it does not.
void portalTestPoint(const SlideWalk &k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t *tx, int32_t *ty)
{
    int32_t iz;
    if (geomRayHitsSegment(k.pos.x, k.pos.y, 0, k.dispx, k.dispy, 0, x1, y1, x2, y2, tx, ty, &iz) == -1)
    {
        *tx = k.pos.x;
        *ty = k.pos.y;
    }
}

void sectorHeightsNearest(int16_t sector, int32_t x, int32_t y, int32_t *ceilz, int32_t *florz)
{
    int32_t p[2] = {x, y};
    // p starts as the query point and is handed over to be adjusted to the sector, so that a slope
    // is evaluated at p and not extended to a point outside.
    sectorPointDistance(x, y, sector, p);
    sectorCeilingFloorZAt(&sectorArray[sector], p[0], p[1], ceilz, florz);
}

void addBlockingWall(const SlideWalk &k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t value, int cap)
{
    int32_t wd = k.walldist;
    // The sign follows the direction of movement and does two jobs: it puts the end lines on the
    // side the mover comes from and reverses them so that their front faces it.
    int32_t wdx = k.dispx < 0 ? -wd : wd;
    int32_t wdy = k.dispy < 0 ? -wd : wd;
    // The mover acts as a square of half width walldist, so each wall end gets one upright and one
    // level edge of such a square. With walldist 100 and a move to the right, the upright edge
    // lies at x1 - 100, from y1 - 100 to y1 + 100.
    clipAddLine(sub32(x1, wdx), sub32(y1, wdx), sub32(x1, wdx), add32(y1, wdx), value, cap);
    clipAddLine(sub32(x2, wdx), sub32(y2, wdx), sub32(x2, wdx), add32(y2, wdx), value, cap);
    clipAddLine(add32(x1, wdy), sub32(y1, wdy), sub32(x1, wdy), sub32(y1, wdy), value, cap);
    clipAddLine(add32(x2, wdy), sub32(y2, wdy), sub32(x2, wdy), sub32(y2, wdy), value, cap);
    int32_t dx = sub32(x2, x1), dy = sub32(y2, y1);
    // Shifts the wall toward its front by walldist on both axes, so the line runs through the
    // corner of the mover's square that would touch first. A wall with dx 200 and dy 100 moves by
    // (-100, +100).
    int32_t ox = dy > 0 ? -wd : wd;
    int32_t oy = dx < 0 ? -wd : wd;
    clipAddLine(add32(x1, ox), add32(y1, oy), add32(x2, ox), add32(y2, oy), value, 0);
}

void reportOverflow(void)
{
#if !THORNVEL_GL
    if (clipOverflowFlags & 1)
        osdWriteString("clipsectnum >= MAXCLIPSECTORS!\n");
    if (clipOverflowFlags & 2)
        osdWriteString("clipnum >= MAXCLIPNUM!\n");
#endif
}

void collectSprites(const SlideWalk &k, int16_t sector)
{
    // The upper half of cliptype selects sprites by their cstat bits; the lower half does the same
    // for walls in slideCollectWalls.
    uint16_t spriteMask = (uint16_t)(k.cliptype >> 16);
    if (!spriteMask)
        return;
    const WorldPosition &pos = k.pos;
    int32_t wd = k.walldist;
    for (int32_t i = spriteLists.sectorHead[sector]; i >= 0; i = spriteLists.sectorNext[i])
    {
        const Sprite &sp = spriteArray[i];
        if (!(sp.cstat & spriteMask))
            continue;
        // A sprite with a clip map shape is dealt with later, from the queue, and must not add its
        // plain outline here.
        if (clipMapQueueSprite(&sp, k.xmin, k.ymin, k.xmax, k.ymax))
            continue;
        uint16_t value = (uint16_t)(HIT_SPRITE + i);
        int32_t height = 0;
        int32_t bottom = add32(sp.z, spriteBottomOffset(&sp, &height, 1));
        int32_t top = sub32(bottom, height);
        // z grows downward. With top 0, bottom 8192, flordist 1024 and ceildist 512, the sprite
        // blocks for z from -1023 to 8703.
        bool heightOverlap = (int64_t)top - k.flordist < pos.z && pos.z < (int64_t)bottom + k.ceildist;
        switch (sp.cstat & SPRITE_ALIGN_MASK)
        {
        case 0:
        {
            if (!heightOverlap || sp.x < k.xmin || sp.x > k.xmax || sp.y < k.ymin || sp.y > k.ymax)
                break;
            // clipdist counts in steps of four units: walldist 164 and clipdist 32 give a half
            // width of 292. Only the two sides facing the movement get a line, since the others
            // cannot be entered from their front.
            int32_t r = wd + 4 * sp.clipdist;
            int32_t rx = k.dispx < 0 ? -r : r;
            int32_t ry = k.dispy < 0 ? -r : r;
            clipAddLine(sub32(sp.x, rx), sub32(sp.y, rx), sub32(sp.x, rx), add32(sp.y, rx), value, 0);
            clipAddLine(add32(sp.x, ry), sub32(sp.y, ry), sub32(sp.x, ry), sub32(sp.y, ry), value, 0);
            break;
        }
        case SPRITE_ALIGN_WALL:
        {
            if (!heightOverlap)
                break;
            int32_t x1 = sp.x, y1 = sp.y, x2, y2;
            spriteWallSegment(&sp, &x1, &x2, &y1, &y2);
            if (!clipBoxTouchesSegment(k.cx, k.cy, x1, y1, x2, y2, k.radius))
                break;
            // A vector of length walldist turned 256 units, an eighth of a circle, from the
            // sprite's angle. Adding it to one end and its quarter turn to the other moves the
            // line out and lengthens it at both ends in one step.
            int32_t ox = (int32_t)(((int64_t)wd * sineAt(sp.ang + 768)) >> 14);
            int32_t oy = (int32_t)(((int64_t)wd * sineAt(sp.ang + 256)) >> 14);
            // Tells which side of the sprite the mover is on. The front gets one line and the back
            // another with its ends swapped; a one-sided sprite (0x40) seen from behind leaves the
            // switch, so it adds no end line either.
            if (mul64(sub32(x1, pos.x), sub32(y2, pos.y)) >= mul64(sub32(x2, pos.x), sub32(y1, pos.y)))
                clipAddLine(add32(x1, ox), add32(y1, oy), add32(x2, oy), sub32(y2, ox), value, 0);
            else if (sp.cstat & 0x40)
                break;
            else
                clipAddLine(sub32(x2, ox), sub32(y2, oy), sub32(x1, oy), add32(y1, ox), value, 0);
            // A negative dot product means the mover is beyond this end of the sprite. The end
            // line joins the front and back lines there, closing the gap between them.
            if (add64(mul64(sub32(x2, x1), sub32(pos.x, x1)), mul64(sub32(y2, y1), sub32(pos.y, y1))) < 0)
                clipAddLine(sub32(x1, oy), add32(y1, ox), add32(x1, ox), add32(y1, oy), value, 1);
            else if (add64(mul64(sub32(x1, x2), sub32(pos.x, x2)), mul64(sub32(y1, y2), sub32(pos.y, y2))) < 0)
                clipAddLine(add32(x2, oy), sub32(y2, ox), sub32(x2, ox), sub32(y2, oy), value, 1);
            break;
        }
        case SPRITE_ALIGN_FLOOR:
        {
            if (!((int64_t)sp.z - k.flordist < pos.z && pos.z < (int64_t)sp.z + k.ceildist))
                break;
            if (sp.cstat & 0x40)
            {
                // For a one-sided floor sprite bit 0x8 selects the solid side: without it a mover
                // below the sprite passes, with it one at its height or above.
                if (!(sp.cstat & 0x8) ? pos.z > sp.z : pos.z <= sp.z)
                    break;
            }
            // Entry 0 is unused, so the indices match the corner numbers 1 to 4.
            int32_t x[5], y[5];
            x[1] = sp.x;
            y[1] = sp.y;
            spriteFloorCorners(&sp, 0, 0, &x[1], &x[2], &x[3], &x[4], &y[1], &y[2], &y[3], &y[4]);
            // Pushes each corner out diagonally, so that all four sides of the rectangle move
            // outward by the same amount.
            int32_t a = (int32_t)(((int64_t)wd * sineAt(sp.ang + 256)) >> 14);
            int32_t b = (int32_t)(((int64_t)wd * sineAt(sp.ang - 256)) >> 14);
            int32_t gx[5], gy[5];
            gx[1] = add32(x[1], a), gy[1] = add32(y[1], b);
            gx[2] = sub32(x[2], b), gy[2] = add32(y[2], a);
            gx[3] = sub32(x[3], a), gy[3] = sub32(y[3], b);
            gx[4] = add32(x[4], b), gy[4] = sub32(y[4], a);
            // True when the mover is on the outer side of the edge and the search box reaches it.
            // Opposite edges cannot both face the mover, hence the else branches and at most two
            // lines.
            auto faces = [&](int kk, int m)
            {
                return mul64(sub32(x[kk], pos.x), sub32(y[m], pos.y)) <
                           mul64(sub32(x[m], pos.x), sub32(y[kk], pos.y)) &&
                       clipBoxTouchesSegment(k.cx, k.cy, x[kk], y[kk], x[m], y[m], k.radius);
            };
            if (faces(1, 2))
                clipAddLine(gx[2], gy[2], gx[1], gy[1], value, 0);
            else if (faces(3, 4))
                clipAddLine(gx[4], gy[4], gx[3], gy[3], value, 0);
            if (faces(2, 3))
                clipAddLine(gx[3], gy[3], gx[2], gy[2], value, 0);
            else if (faces(4, 1))
                clipAddLine(gx[1], gy[1], gx[4], gy[4], value, 0);
            break;
        }
        default:
            break;
        }
    }
}

// Step 7: the listed sector that holds pos, else the map's sector whose span is nearest pos.z.
void findEndSector(const WorldPosition *pos, int16_t *sector)
{
    // The listed sectors were reached by this move, so they are preferred over others that overlap
    // the same spot at another height. The first match wins, and the start sector is first in the
    // list.
    for (int32_t i = 0; i < clipSectorCount; i++)
        if (sectorContainsPoint(pos->x, pos->y, clipSectorList[i]) == 1)
        {
            *sector = clipSectorList[i];
            return;
        }
    *sector = -1;
    int64_t best = INT64_MAX;
    for (int16_t s = (int16_t)(sectorCount - 1); s >= 0; s--)
    {
        if (sectorContainsPoint(pos->x, pos->y, s) != 1)
            continue;
        int32_t c, f;
        sectorCeilingFloorZAt(&sectorArray[s], pos->x, pos->y, &c, &f);
        // Measures how far z lies outside the sector's span: ceiling -8192, floor 0 and z 1024
        // give 1024. A value of 0 or less on both sides means inside and ends the scan. If no
        // sector contains the point, the result stays -1.
        int64_t d = (int64_t)c - pos->z;
        if (d <= 0)
        {
            d = (int64_t)pos->z - f;
            if (d <= 0)
            {
                *sector = s;
                return;
            }
        }
        if (d < best)
        {
            best = d;
            *sector = s;
        }
    }
}

struct Point
{
    int32_t x, y;
};

// The nearest line the move from pos to goal crosses from its front; -1 for none. *hit is the stopping point.
int32_t traceLines(Point pos, Point goal, Point *hit)
{
    *hit = goal;
    // Starts at the length of the whole move, so a line has to stop the mover short of the goal to
    // count.
    int64_t best = manhattan(goal.x, goal.y, pos.x, pos.y);
    int32_t found = -1;
    int64_t mx = sub32(goal.x, pos.x), my = sub32(goal.y, pos.y);
    for (int32_t i = clipLineCount - 1; i >= 0; i--)
    {
        const ClipLine &l = clipLines[i];
        int64_t dx = sub32(l.x2, l.x1), dy = sub32(l.y2, l.y1);
        int64_t top = sub64(mul64(dx, sub32(pos.y, l.y1)), mul64(sub32(pos.x, l.x1), dy));
        // Positive only if the start lies strictly in front. A mover on or behind a line is not
        // held by it and can move away.
        if (top <= 0)
            continue;
        if (mul64(dx, sub32(goal.y, l.y1)) > mul64(sub32(goal.x, l.x1), dy))
            continue;
        // The two ends must lie on different sides of the path. A path exactly through an end
        // counts for the first end but not for the second, so lines joined end to end are not both
        // hit there.
        if (mul64(mx, sub32(l.y1, pos.y)) > mul64(sub32(l.x1, pos.x), my))
            continue;
        if (!(mul64(mx, sub32(l.y2, pos.y)) > mul64(sub32(l.x2, pos.x), my)))
            continue;
        // Zero means the path and the line are parallel, and there is no crossing to divide for.
        int64_t bot = sub64(mul64(mx, dy), mul64(dx, my));
        if (bot == 0)
            continue;
        Point cand = pos;
        bool ok = false;
        for (int32_t tries = 0; tries < 256; tries++)
        {
            // The crossing is the fraction top / bot of the move. From (0, 0) to (200, 0) against
            // a line at x = 100 with length 100, top is 10000 and bot 20000, giving x = 100.
            cand.x = add32(pos.x, (int32_t)mulDiv(mx, top, bot));
            cand.y = add32(pos.y, (int32_t)mulDiv(my, top, bot));
            if (mul64(dx, sub32(cand.y, l.y1)) > mul64(sub32(cand.x, l.x1), dy))
            {
                ok = true;
                break;
            }
            // The rounded point can lie on the line or behind it, and the next pass would then
            // ignore that line. A smaller top pulls the point back toward the start until it is
            // strictly in front.
            top--;
        }
        if (!ok)
        {
            // No point in front of the line is left: the mover stays where it is.
            *hit = pos;
            return i;
        }
        int64_t d = manhattan(cand.x, cand.y, pos.x, pos.y);
        if (d < best)
        {
            best = d;
            *hit = cand;
            found = i;
        }
    }
    return found;
}

} // namespace

namespace clip
{

void sectorListReset(int16_t first)
{
#if !THORNVEL_GL
    int32_t n = sectorCount > 0 ? sectorCount : 0;
    if (n > MAX_SECTORS)
        n = MAX_SECTORS;
    // Clears just the bytes needed for the current sectorCount, 3 bytes for 20 sectors, so the
    // view to be walked must be in place before this call.
    memset(clipSectorBits, 0, (size_t)(n + 7) >> 3);
    if (first >= 0 && first < MAX_SECTORS)
        clipSectorBits[first >> 3] |= (uint8_t)(1 << (first & 7));
#endif
    // Also done for first = -1, leaving a count of 1; a caller that wants an empty list has to set
    // the count to 0 itself.
    clipSectorList[0] = first;
    clipSectorCount = 1;
}

void sectorListAdd(int16_t sector)
{
    if (sector < 0 || sector >= MAX_SECTORS)
        return;
#if THORNVEL_GL
    for (int32_t i = clipSectorCount - 1; i >= 0; i--)
        if (clipSectorList[i] == sector)
            return;
    if (clipSectorCount >= CLIP_MAX_SECTORS)
        return;
#else
    if (clipSectorBits[sector >> 3] & (1 << (sector & 7)))
        return;
    // When the list is full the sector is not walked, so walls behind it add no lines. The flag
    // makes reportOverflow print this.
    if (clipSectorCount >= CLIP_MAX_SECTORS)
    {
        clipOverflowFlags |= 1;
        return;
    }
    clipSectorBits[sector >> 3] |= (uint8_t)(1 << (sector & 7));
#endif
    clipSectorList[clipSectorCount++] = sector;
}

// Searches the list itself and leaves clipSectorBits alone, so it does not depend on the bits
// matching the list.
void sectorListAddSearched(int16_t sector)
{
    for (int32_t i = clipSectorCount - 1; i >= 0; i--)
        if (clipSectorList[i] == sector)
            return;
    // The walk list is bounded: a sector beyond it is not visited.
    if (clipSectorCount >= CLIP_MAX_SECTORS)
    {
        clipOverflowFlags |= 1;
        return;
    }
    clipSectorList[clipSectorCount++] = sector;
}

// Adds lines for the blocking walls of one listed sector and appends the sectors behind the open
// ones. A shape of -1 means level walls; otherwise the clip map view must be in place with that
// shape placed, and hits are reported as spriteNumber.
void slideCollectWalls(const SlideWalk &k, int32_t index, int32_t shape, int16_t spriteNumber)
{
    int16_t s = clipSectorList[index];
    const Sector &sec = sectorArray[s];
    uint16_t wallMask = (uint16_t)k.cliptype;
    const WorldPosition &pos = k.pos;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        const Wall &wl = wallArray[w];
        const Wall &nx = wallArray[wl.nextpoint];
        int32_t x1 = wl.x, y1 = wl.y, x2 = nx.x, y2 = nx.y;
        if ((x1 < k.xmin && x2 < k.xmin) || (x1 > k.xmax && x2 > k.xmax) || (y1 < k.ymin && y2 < k.ymin) ||
            (y1 > k.ymax && y2 > k.ymax))
            continue;
        int32_t dx = sub32(x2, x1), dy = sub32(y2, y1);
        // The mover is behind the wall, so the wall cannot stop it. A mover exactly on the wall's
        // line is still handled.
        if (mul64(sub32(pos.y, y1), dx) < mul64(sub32(pos.x, x1), dy))
            continue;
        // Tests the corner of the search box that lies farthest behind the wall. If even that
        // corner is in front, the box does not reach across.
        if (mul64(sub32(dx <= 0 ? k.ymax : k.ymin, y1), dx) >= mul64(sub32(dy <= 0 ? k.xmin : k.xmax, x1), dy))
            continue;
        bool blocks = false;
        int32_t tx, ty;
        if (shape >= 0)
        {
            int16_t back = wl.backsector;
            // The outer rim of the shape's drawing has nothing behind it and is not an obstacle.
            if (back < 0)
                continue;
            portalTestPoint(k, x1, y1, x2, y2, &tx, &ty);
            int16_t outer = shapeOuterSector(shape);
            int32_t bc, bf, oc, of;
            sectorHeightsNearest(back, tx, ty, &bc, &bf);
            sectorHeightsNearest(outer, tx, ty, &oc, &of);
            const Sector &bs = sectorArray[back];
            // The mover overlaps a solid slab of the shape: below the back floor or above the back ceiling.
            blocks = (!(bs.floorflags & 1) && (int64_t)bf - k.flordist + 1 <= pos.z &&
                      pos.z <= (int64_t)of + k.flordist - 1) ||
                     (!(bs.ceilingflags & 1) && (int64_t)oc - k.ceildist + 1 <= pos.z &&
                      pos.z <= (int64_t)bc + k.ceildist - 1);
            if (!blocks)
                sectorListAdd(back);
        }
        else if (wl.backsector >= 0 && !(wl.cstat & wallMask))
        {
            portalTestPoint(k, x1, y1, x2, y2, &tx, &ty);
            if (clipPortalBlocked(s, wl.backsector, k.flordist, k.ceildist, tx, ty, pos.z))
                blocks = true;
            else
                sectorListAdd(wl.backsector);
        }
        else
        {
            blocks = true;
            // Translates wall mask bits into the matching ceiling flags: mask 0x41 gives 0xA00. A
            // stacked ceiling carrying a selected flag blocks and is not looked through.
            uint16_t selected = (uint16_t)((wallMask & 1 ? 0x200 : 0) | (wallMask & 0x40 ? 0x800 : 0));
            if (stackGetSectorGroup(s, 0) >= 0 && !(sec.ceilingflags & selected))
            {
                // A wall that continues on the level above through the stacked ceiling may be a passage.
                int32_t up = stackGetNextWall(w, 0);
                if (up >= 0 && up < wallCount && wallArray[up].backsector >= 0 && !(wallArray[up].cstat & wallMask))
                {
                    portalTestPoint(k, x1, y1, x2, y2, &tx, &ty);
                    if (!clipPortalBlocked(s, wallArray[up].backsector, k.flordist, k.ceildist, tx, ty, pos.z))
                    {
                        blocks = false;
                        sectorListAdd(wallArray[up].backsector);
                    }
                }
            }
        }
        if (blocks)
        {
            // Hits on a shape report the sprite that carries it, since the clip map's wall numbers
            // mean nothing in the level.
            uint16_t value = (uint16_t)(shape >= 0 ? HIT_SPRITE + spriteNumber : HIT_WALL + w);
            addBlockingWall(k, x1, y1, x2, y2, value, shape >= 0);
        }
    }
    reportOverflow();
}

} // namespace clip

void clipAddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t objectValue, int cap)
{
    if (clipLineCount >= CLIP_MAX_LINES)
    {
#if THORNVEL_GL
        if (!slideState.droppedReported)
        {
            osdWriteString("!!clipnum\n");
            slideState.droppedReported = 1;
        }
#else
        clipOverflowFlags |= 2;
#endif
        return;
    }
    int32_t i = clipLineCount++;
    clipLines[i] = ClipLine{x1, y1, x2, y2};
    clipObjectValue[i] = objectValue;
#if THORNVEL_GL
    (void)cap;
#else
    // Both cases write the bit, because resetting clipLineCount for a new move leaves the bits of
    // earlier lines behind.
    if (cap)
        clipLineCap[i >> 3] |= (uint8_t)(1 << (i & 7));
    else
        clipLineCap[i >> 3] &= (uint8_t) ~(1 << (i & 7));
#endif
}

// Tests a square of half width r around (cx, cy). Returns 0 for no contact, 1 if it crosses the
// segment with its centre in front or on the line, and 2 with the centre behind.
int32_t clipBoxTouchesSegment(int32_t cx, int32_t cy, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r)
{
    // Coordinates are shifted so that the square spans 0 up to g. With centre 1000 and r 100, x1 =
    // 950 becomes 50 in a range of 0 to 200.
    int64_t g = 2 * (int64_t)r;
    int64_t a = (int64_t)x1 - cx + r, b = (int64_t)x2 - cx + r;
    int64_t c = (int64_t)y1 - cy + r, d = (int64_t)y2 - cy + r;
    if ((a < 0 && b < 0) || (c < 0 && d < 0) || (a >= g && b >= g) || (c >= g && d >= g))
        return 0;
    int64_t ex = b - a, ey = d - c;
    bool front = mul64(sub32(cy, y1), sub32(x2, x1)) >= mul64(sub32(cx, x1), sub32(y2, y1));
    // Checks whether the corner farthest behind the line really is behind it. The operands can
    // each exceed 32 bits, so the products need 128.
    if (front)
        return (int64_t)((__int128)ex * (ex <= 0 ? g - c : -c) < (__int128)ey * (ey <= 0 ? -a : g - a)) ? 1 : 0;
    return (__int128)ex * (ex <= 0 ? -c : g - c) < (__int128)ey * (ey <= 0 ? g - a : -a) ? 0 : 2;
}

int32_t clipBoxTouchesWall(const WorldPosition *pos, int16_t wall, int32_t r)
{
    const Wall &w = wallArray[wall];
    const Wall &n = wallArray[w.nextpoint];
    return clipBoxTouchesSegment(pos->x, pos->y, w.x, w.y, n.x, n.y, r);
}

int32_t clipPortalBlocked(int16_t sector, int16_t backsector, int32_t flordist, int32_t ceildist, int32_t x, int32_t y,
                          int32_t z)
{
    const Sector &s = sectorArray[sector];
    const Sector &b = sectorArray[backsector];
    int32_t c, f, bc, bf;
    sectorCeilingFloorZAt(&s, x, y, &c, &f);
    sectorCeilingFloorZAt(&b, x, y, &bc, &bf);
    if (clipFloorStepCheck(sector, backsector, flordist, z, x, y))
        return 1;
    // A ceiling behind the wall that hangs at most 256 lower than this one does not block, and
    // neither does a higher one.
    if ((int64_t)c + 256 >= bc)
        return 0;
    if (b.ceilingflags & 1)
        return 0;
    // With a back ceiling of -4096 and ceildist 512, a mover at z -3585 or above it is blocked,
    // and one at -3584 passes below.
    return (int64_t)bc + ceildist - 1 < z ? 0 : 1;
}

// Tests whether the origin lies in the quad, so corners must be given relative to the point of
// interest. It counts edge crossings to one side using sign bits, with bit 7 holding the parity.
int32_t clipPointInQuad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    const int32_t xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    uint8_t inside = 0;
    for (int i = 0; i < 4; i++)
    {
        int32_t ax = xs[i], ay = ys[i], bx = xs[(i + 1) & 3], by = ys[(i + 1) & 3];
        // Both ends have the same sign in y, so the edge does not cross the axis.
        if ((ay ^ by) >= 0)
            continue;
        // With ends on both sides in x, the sign of the cross product decides on which side the
        // crossing lies; otherwise the sign of ax is enough. For a square from -10 to 10, just the
        // left edge flips the parity, so the result is 1.
        if ((ax ^ bx) < 0)
            inside ^= (uint8_t)((uint32_t)(sub32(mul32(ax, by), mul32(bx, ay)) ^ by) >> 24);
        else
            inside ^= (uint8_t)((uint32_t)ax >> 24);
    }
    return inside >> 7;
}

// The result depends on the position and the sector passed in; walldist has no influence.
void clipupdatesector(int32_t x, int32_t y, int16_t *sector, int32_t walldist)
{
    (void)walldist;
    sectorFindForPoint(x, y, sector);
}

int32_t clipSlideMove(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                      int32_t ceildist, int32_t flordist, uint32_t cliptype)
{
    // A zero vector returns before anything is reset, so the lines of the previous move remain.
    if ((xvect | yvect) == 0)
        return 0;
    return clipSlideMoveCore(pos, sector, xvect, yvect, walldist, ceildist, flordist, cliptype);
}

int32_t clipSlideMoveOptioned(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                              int32_t ceildist, int32_t flordist, uint32_t cliptype, uint8_t noSlide)
{
    int32_t saved = clipBounceCount;
    // With a count of 1 the loop in clipSlideMoveCore ends after one hit, at the stopping point.
    // The old value is put back before returning.
    if (noSlide)
        clipBounceCount = 1;
    int32_t result = clipSlideMove(pos, sector, xvect, yvect, walldist, ceildist, flordist, cliptype);
    clipBounceCount = saved;
    return result;
}

int32_t clipSlideMoveCore(WorldPosition *pos, int16_t *sector, int32_t xvect, int32_t yvect, int32_t walldist,
                          int32_t ceildist, int32_t flordist, uint32_t cliptype)
{
    if (*sector < 0 || *sector >= sectorCount)
        return 0;

    SlideWalk k{};
    k.pos = *pos;
    // Vectors carry 14 fraction bits: 1638400 is a move of 100 units.
    k.dispx = xvect >> 14;
    k.dispy = yvect >> 14;
    k.walldist = walldist;
    k.ceildist = ceildist;
    k.flordist = flordist;
    k.cliptype = cliptype;
    Point goal = {add32(pos->x, k.dispx), add32(pos->y, k.dispy)};
    k.cx = (int32_t)(((int64_t)pos->x + goal.x) >> 1);
    k.cy = (int32_t)(((int64_t)pos->y + goal.y) >> 1);
    uint32_t v = (uint32_t)(mul32(k.dispx, k.dispx) + (uint32_t)mul32(k.dispy, k.dispy));
    // Search radius around the middle of the move. Walldist 164 and a move of (300, 400) give 164
    // + 1032 + 500 = 1696.
    k.radius = add32(add32(walldist, 1032), geomSqrt(v));
    k.xmin = sub32(k.cx, k.radius);
    k.xmax = add32(k.cx, k.radius);
    k.ymin = sub32(k.cy, k.radius);
    k.ymax = add32(k.cy, k.radius);

    clipLineCount = 0;
    clipSpriteQueueCount = 0;
    clipOverflowFlags = 0;
#if THORNVEL_GL
    slideState.droppedReported = 0;
#endif
    sectorListReset(*sector);

    // clipSectorCount grows inside the loop, so this visits each sector reached through an open
    // wall.
    for (int32_t i = 0; i < clipSectorCount; i++)
    {
        slideCollectWalls(k, i, -1, -1);
        collectSprites(k, clipSectorList[i]);
    }

    if (clipSpriteQueueCount > 0)
    {
        // Shapes are walked in the clip map's own records, with a list of their own.
        int16_t savedList[CLIP_MAX_SECTORS];
        uint8_t savedBits[MAX_SECTORS / 8];
        int32_t savedCount = clipSectorCount;
        memcpy(savedList, clipSectorList, sizeof(savedList));
        memcpy(savedBits, clipSectorBits, sizeof(savedBits));
        MapView level;
        // Swapped only after the level walk is complete, because the same sector numbers mean
        // other records from here on.
        clipMapSwapView(&level, &clipMapView);
        for (int32_t q = 0; q < clipSpriteQueueCount; q++)
        {
            int16_t sn = clipSpriteQueue[q];
            const Sprite *spr = &spriteArray[sn];
            for (int32_t shape = clipMapNextShape(spr, -1); shape >= 0; shape = clipMapNextShape(spr, shape))
            {
                int32_t count = 0;
                // Resets the sector list for this shape, which is why the level's list was copied
                // first. The walk below uses up the placed walls before the next shape overwrites
                // them.
                clipMapPlaceShape(shape, spr, &count, pos);
                for (int32_t i = 0; i < clipSectorCount; i++)
                    slideCollectWalls(k, i, shape, sn);
            }
        }
        clipMapSwapView(nullptr, &level);
        // findEndSector needs the level's list again, as the one left by the shapes holds clip map
        // sector numbers.
        memcpy(clipSectorList, savedList, sizeof(savedList));
        memcpy(clipSectorBits, savedBits, sizeof(savedBits));
        clipSectorCount = savedCount;
    }

    // Slide passes.
    constexpr int32_t MAX_PASSES = 64;
    int64_t passSigns[MAX_PASSES];
    int32_t passes = 0;
    int32_t cnt = clipBounceCount;
    int32_t result = 0;
    Point at = {pos->x, pos->y};
    int32_t vx = xvect, vy = yvect;
    int32_t hitLine;
    do
    {
        if (clipLineCount == 0)
        {
            at = goal;
            break;
        }
        Point hit;
        hitLine = traceLines(at, goal, &hit);
        if (hitLine < 0)
        {
            at = goal;
            break;
        }
        const ClipLine &l = clipLines[hitLine];
        int64_t dx = sub32(l.x2, l.x1), dy = sub32(l.y2, l.y1);
        int64_t len = dx * dx + dy * dy;
        // The squared length is used as a 32-bit divisor. A line of zero length or beyond that
        // range gives no slide, and the goal becomes the hit point.
        if (len >= 1 && len <= 0x7FFFFFFE)
        {
            int64_t t = add64(mul64(dx, sub32(goal.x, hit.x)), mul64(dy, sub32(goal.y, hit.y)));
            // Keeps the quotient below 2048, so that f with its 20 fraction bits fits 32 bits.
            if ((abs64(t) >> 11) < len)
            {
                // Projects the rest of the move onto the line. For a line of (100, 0) and a
                // remainder of (50, 30), t is 5000, len 10000 and f one half, so the goal becomes
                // (50, 0) from the hit.
                int64_t f = divideCached64((int64_t)((uint64_t)t << 20), (int32_t)len);
                goal.x = add32(hit.x, (int32_t)(mul64(dx, f) >> 20));
                goal.y = add32(hit.y, (int32_t)(mul64(dy, f) >> 20));
            }
            else
                goal = hit;
        }
        else
            goal = hit;

        // The slide turned back against a wall met earlier in this move: a corner, stop at this pass's start.
        int32_t sgn = (int32_t)(add64(mul64(dx, xvect), mul64(dy, yvect)) >> 6);
        for (int32_t j = 0; j < passes; j++)
            if (((int32_t)passSigns[j] ^ sgn) < 0)
            {
                pos->x = at.x;
                pos->y = at.y;
                sectorFindForPoint(pos->x, pos->y, sector);
                return result;
            }

        // Keep the goal strictly in front of the line.
        int32_t ox = signOf(-(int32_t)dy), oy = signOf((int32_t)dx);
        bool first = abs64(dy) >= abs64(dx);
        // Each step moves the goal toward the front; the bound only matters for coordinates that wrap.
        for (int32_t step = 0; step < 65536 && mul64(sub32(goal.x, l.x1), dy) >= mul64(sub32(goal.y, l.y1), dx); step++)
        {
            if (first)
                goal.y = add32(goal.y, oy);
            else
                goal.x = add32(goal.x, ox);
            first = !first;
        }

        // What is left of the move; if it is zero in both axes the loop ends at the hit point.
        vx = shl32(sub32(goal.x, hit.x), 14);
        vy = shl32(sub32(goal.y, hit.y), 14);
        // True in the first pass only, so the result names what was struck first and not what the
        // mover slid into later.
        if (cnt == clipBounceCount)
            result = clipObjectValue[hitLine];
        if (passes < MAX_PASSES)
            passSigns[passes++] = sgn;
        at = hit;
        cnt--;
    } while ((vx | vy) != 0 && cnt > 0);

    pos->x = at.x;
    pos->y = at.y;
    // Uses the final position but the unchanged z, and can set the sector to -1 if no sector
    // contains the point.
    findEndSector(pos, sector);
    return result;
}

// True when the floor of b is a step too high for a mover coming from a. z grows downward, so a
// higher floor has the smaller value.
bool clipFloorStepCheck(int16_t a, int16_t b, int32_t distance, int32_t z, int32_t x, int32_t y)
{
    const Sector &to = sectorArray[b];
    if (to.floorflags & 1)
        return false;
    const int64_t floorB = sectorFloorZAt(&to, x, y);
    // The mover is high enough to clear the floor: with floor -4096 and distance 1024, any z below
    // -5119 passes.
    if ((int64_t)z < floorB - distance + 1)
        return false;
    // A rise of exactly 256 is still allowed; 257 blocks.
    return floorB < (int64_t)sectorFloorZAt(&sectorArray[a], x, y) - 256;
}
