// Push-out: frees a mover that lies closer than its radius to a wall, in small steps along the wall's normal.
#include "collision.h"

#include "collision_priv.h"
#include "geometry.h"
#include "sectorquery.h"
#include "tables.h"

using namespace clip;

namespace
{

// The point of the wall segment nearest to (x, y), in 2^-30 steps along it.
void nearestOnWall(int32_t x, int32_t y, const Wall &w, const Wall &n, int32_t *px, int32_t *py)
{
    int64_t dx = sub32(n.x, w.x), dy = sub32(n.y, w.y);
    int64_t k = add64(mul64(dx, sub32(x, w.x)), mul64(dy, sub32(y, w.y)));
    // k is the dot product of the wall's direction with the offset to the point, so below 1 the
    // start is nearest. A zero-length wall also ends here with k = 0, which keeps the division
    // below from seeing a zero length.
    if (k < 1)
    {
        *px = w.x;
        *py = w.y;
        return;
    }
    int64_t len = dx * dx + dy * dy;
    if (k >= len)
    {
        *px = n.x;
        *py = n.y;
        return;
    }
    // t is k/len in 2^-30 units, from 0 to below 2^30. For a wall from (0, 0) to (100, 0) and the
    // point (25, 40), k = 2500 and len = 10000, so t = 2^28 and the result is (25, 0).
    int64_t t = shlDiv(k, 30, len);
    *px = add32(w.x, (int32_t)(mul64(dx, t) >> 30));
    *py = add32(w.y, (int32_t)(mul64(dy, t) >> 30));
}

} // namespace

// Returns 0 once a whole pass needs no push, and -1 for a bad start sector, a spent budget or a
// lost sector. On -1 after a push, pos keeps the steps made so far.
int32_t clipPushOut(WorldPosition *pos, int16_t *sector, int32_t walldist, int32_t ceildist, int32_t flordist,
                    uint32_t cliptype, uint8_t freshList)
{
    if (*sector < 0 || *sector >= sectorCount)
        return -1;
    uint16_t wallMask = (uint16_t)cliptype;
    int32_t direction = 1;
    int32_t budget = 32;
    int32_t result;
    do
    {
        result = 0;
        // With freshList set, each pass rebuilds the list from the mover's present sector.
        // Otherwise the walk starts from the entries the caller left there.
        if (freshList)
            sectorListReset(*sector);
        for (int32_t i = 0; i < clipSectorCount; i++)
        {
            int16_t s = clipSectorList[i];
            if (!validSector(s))
                continue;
            const Sector &sec = sectorArray[s];
            int32_t w = direction > 0 ? sec.firstwall : sec.firstwall + sec.wallcount;
            int32_t end = direction > 0 ? sec.firstwall + sec.wallcount : sec.firstwall;
            for (; direction > 0 ? w < end : w > end; w += direction)
            {
                // The backward pass starts one record past the sector's last wall; past the loaded walls
                // there is no record, and that index is passed over.
                if (w < 0 || w >= wallCount)
                    continue;
                if (clipBoxTouchesWall(pos, (int16_t)w, walldist - 4) != 1)
                    continue;
                const Wall &wl = wallArray[w];
                const Wall &nx = wallArray[wl.nextpoint];
                if (wl.backsector >= 0 && !(wl.cstat & wallMask))
                {
                    int32_t px, py;
                    nearestOnWall(pos->x, pos->y, wl, nx, &px, &py);
                    if (!clipPortalBlocked(s, wl.backsector, flordist, ceildist, px, py, pos->z))
                    {
                        // An open portal pushes nothing. Its far sector joins the list while the
                        // loop runs, so those walls are tested later in this same pass.
                        sectorListAdd(wl.backsector);
                        continue;
                    }
                }
                // For a wall direction a the step is (-sin a, cos a), at right angles to the wall.
                // The table's scale of 2^14 shifted by 11 makes it about 8 units long.
                int a = geomVectorAngle(sub32(nx.x, wl.x), sub32(nx.y, wl.y));
                int32_t stepx = SineTable[(a + 1024) & 2047] >> 11;
                int32_t stepy = SineTable[(a + 512) & 2047] >> 11;
                pos->x = add32(pos->x, stepx);
                pos->y = add32(pos->y, stepy);
                for (int32_t j = 0; j < 15 && clipBoxTouchesWall(pos, (int16_t)w, walldist - 4) != 0; j++)
                {
                    pos->x = add32(pos->x, stepx);
                    pos->y = add32(pos->y, stepy);
                }
                // The budget counts pushes over all passes, and the 32nd one gives up. This ends
                // the loop where two walls keep pushing the mover back and forth.
                if (--budget == 0)
                    return -1;
                clipupdatesector(pos->x, pos->y, sector, walldist);
                if (*sector < 0)
                    return -1;
                // A push can bring the mover against a wall this pass already tested, so another
                // pass must follow.
                result = -1;
            }
        }
        direction = -direction;
    } while (result != 0);
    return 0;
}
