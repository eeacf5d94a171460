// Stacked sectors: group and link tables, their rebuild after a load, and the lookups across levels.
#include "stacksector.h"

#include "changecount.h"
#include "sectorquery.h"

#include <climits>
#include <cstring>

// In both tables the second index is 0 for the ceiling side and 1 for the floor side, and -1 means
// no group or no link.
int16_t StackSectorGroups[MAX_SECTORS][2];
int16_t StackWallLinks[MAX_WALLS][2];
StackGroupChainTable StackGroupChains;
int32_t stackGroupCount = 0;

namespace
{

// The tables start empty (-1) before the first map load.
struct StackTablesInit
{
    StackTablesInit()
    {
        // Filling with 0xff bytes makes each int16_t -1; zero would not do, as 0 is a valid group,
        // wall and sector number.
        memset(StackSectorGroups, 0xff, sizeof(StackSectorGroups));
        memset(StackWallLinks, 0xff, sizeof(StackWallLinks));
        memset(&StackGroupChains, 0xff, sizeof(StackGroupChains));
    }
} stackTablesInit;

// The limit is the size of the table, not wallCount, so entries can be set for walls beyond the
// loaded ones. The sector test below works the same way.
inline bool validWall(int wall)
{
    return wall >= 0 && wall < MAX_WALLS;
}
inline bool validSectorSlot(int sector)
{
    return sector >= 0 && sector < MAX_SECTORS;
}

} // namespace

// Only the lowest bit of cf is used, so an odd value means the floor.
int stackGetSectorGroup(int sector, int cf)
{
    if (!validSectorSlot(sector))
        return -1;
    return StackSectorGroups[sector][cf & 1];
}

// Changes only the group number. The chains that stackFindSectorAcross walks stay as they are
// until stackRebuildGroups runs, with a mode other than 0 and 1 if the numbers set here are to
// survive.
void stackSetSectorGroup(int sector, int cf, int group)
{
    if (validSectorSlot(sector))
        StackSectorGroups[sector][cf & 1] = (int16_t)group;
}

void stackSetSectorGroups(int sector, int ceilingGroup, int floorGroup)
{
    stackSetSectorGroup(sector, 0, ceilingGroup);
    stackSetSectorGroup(sector, 1, floorGroup);
}

int stackGetNextWall(int wall, int cf)
{
    if (!validWall(wall))
        return -1;
    return StackWallLinks[wall][cf & 1];
}

void stackSetNextWall(int wall, int cf, int link)
{
    if (validWall(wall))
        StackWallLinks[wall][cf & 1] = (int16_t)link;
}

// The link is a wall on the other level, and its backsector is the neighbour there; a one-sided
// linked wall gives -1. The link is checked against wallCount because the table may hold a number
// beyond the loaded walls.
int stackWallNextSector(int wall, int cf)
{
    int link = stackGetNextWall(wall, cf);
    if (link < 0 || link >= wallCount)
        return -1;
    return wallArray[link].backsector;
}

// Takes the group from the sector table but the candidates from the chains, so both must be in
// step. For a sector whose floor is in group 3 and cf = 1, it walks the ceilings chained at
// head[3][0] and returns the first sector that holds (x, y).
int stackFindSectorAcross(int32_t x, int32_t y, int sector, int cf)
{
    int g = stackGetSectorGroup(sector, cf);
    if (g < 0 || g >= MAX_STACK_GROUPS)
        return -1;
    // Across a ceiling lie the sectors whose floor is in the group, and the other way round.
    int other = cf ? 0 : 1;
    // No chain can have more members than there are sectors, so this bound ends the walk even if
    // the links form a loop.
    int guard = MAX_SECTORS;
    for (int s = StackGroupChains.head[g][other]; s >= 0 && guard-- > 0; s = StackGroupChains.next[s][other])
        if (sectorContainsPoint(x, y, (int16_t)s) == 1)
            return s;
    return -1;
}

void stackCeilingFloorZAt(int sector, int32_t x, int32_t y, int32_t *ceilz, int32_t *florz)
{
    const Sector &s = sectorArray[sector];
    // Looks through one level only: the sector found is not searched for a further one. An opaque
    // surface, or no sector across at (x, y), leaves the sector's own height.
    int above = s.ceilingflags & SECTOR_STACK_OPAQUE ? -1 : stackFindSectorAcross(x, y, sector, 0);
    int below = s.floorflags & SECTOR_STACK_OPAQUE ? -1 : stackFindSectorAcross(x, y, sector, 1);
    *ceilz = sectorCeilingZAt(above >= 0 ? &sectorArray[above] : &s, x, y);
    *florz = sectorFloorZAt(below >= 0 ? &sectorArray[below] : &s, x, y);
}

// The panning byte holds a group number only while the stacked flag is set, so the flag is tested
// first.
int stackReadSectorGroupField(int sector, int cf)
{
    const Sector &s = sectorArray[sector];
    if (cf == 0)
        return s.ceilingflags & SECTOR_STACKED ? s.ceilingxpan : -1;
    return s.floorflags & SECTOR_STACKED ? s.floorxpan : -1;
}

// Gives the link as the map record stores it. Mode 0 of stackRebuildGroups moves links into
// StackWallLinks and resets these fields but leaves the cstat bits set, so read a moved link with
// stackGetNextWall.
int stackReadWallLinkField(int wall, int cf)
{
    const Wall &w = wallArray[wall];
    if (cf == 0)
        return w.cstat & WALL_STACK_CEILING ? w.lotag : -1;
    return w.cstat & WALL_STACK_FLOOR ? w.extra : -1;
}

// Mode 0 builds everything from the map records, mode 1 just empties the tables, and any other
// mode keeps the group and link tables and rebuilds the chains from them. Run mode 0 once per
// loaded map: it moves the wall links out of the records, so a second run would clear the tables
// and find no links to restore.
void stackRebuildGroups(int mode)
{
    memset(StackGroupChains.head, 0xff, sizeof(StackGroupChains.head));
    memset(StackGroupChains.next, 0xff, sizeof(StackGroupChains.next));
    if (mode == 0 || mode == 1)
    {
        stackGroupCount = 0;
        memset(StackSectorGroups, 0xff, sizeof(StackSectorGroups));
        memset(StackWallLinks, 0xff, sizeof(StackWallLinks));
    }
    else
    {
        // Entries beyond the loaded counts are emptied, so that a sector or wall added later does
        // not inherit an old group or link.
        for (int s = sectorCount; s < MAX_SECTORS; s++)
            StackSectorGroups[s][0] = StackSectorGroups[s][1] = -1;
        for (int w = wallCount; w < MAX_WALLS; w++)
            StackWallLinks[w][0] = StackWallLinks[w][1] = -1;
    }
    if (mode == 1)
        return;

    if (mode == 0)
    {
        // Group numbers are made dense: a used number drops by the count of unused numbers below it.
        bool used[MAX_STACK_GROUPS] = {};
        for (int s = 0; s < sectorCount; s++)
            for (int cf = 0; cf < 2; cf++)
            {
                int g = stackReadSectorGroupField(s, cf);
                if (g >= 0)
                    used[g] = true;
            }
        uint8_t renumber[MAX_STACK_GROUPS];
        int unused = 0;
        for (int g = 0; g < MAX_STACK_GROUPS; g++)
        {
            // With only groups 2 and 5 in use, 2 has two unused numbers below it and becomes 0,
            // and 5 has four and becomes 1.
            renumber[g] = (uint8_t)(g - unused);
            if (!used[g])
                unused++;
        }
        for (int s = 0; s < sectorCount; s++)
        {
            Sector &sec = sectorArray[s];
            // Records are rewritten before the loop below reads them, so tables, chains and
            // records all hold the dense numbers.
            if (sec.ceilingflags & SECTOR_STACKED)
                sectorTrackedSet(sec.ceilingxpan, renumber[sec.ceilingxpan]);
            if (sec.floorflags & SECTOR_STACKED)
                sectorTrackedSet(sec.floorxpan, renumber[sec.floorxpan]);
        }
    }

    // Each sector is pushed at the head of its chains, so going from the last sector down leaves
    // them in ascending order and the lowest-numbered match is found first.
    for (int s = sectorCount - 1; s >= 0; s--)
    {
        int groups[2];
        for (int cf = 0; cf < 2; cf++)
            groups[cf] = mode == 0 ? stackReadSectorGroupField(s, cf) : StackSectorGroups[s][cf];
        if (mode == 0)
        {
            StackSectorGroups[s][0] = (int16_t)groups[0];
            StackSectorGroups[s][1] = (int16_t)groups[1];
            const Sector &sec = sectorArray[s];
            for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            {
                Wall &wall = wallArray[w];
                // A link is moved only if the sector's surface on that side has a group; otherwise
                // the field keeps its value as an ordinary tag.
                if (groups[0] >= 0 && (wall.cstat & WALL_STACK_CEILING))
                {
                    StackWallLinks[w][0] = wall.lotag;
                    wallTrackedSet(wall.lotag, 0);
                }
                if (groups[1] >= 0 && (wall.cstat & WALL_STACK_FLOOR))
                {
                    StackWallLinks[w][1] = wall.extra;
                    wallTrackedSet(wall.extra, -1);
                }
            }
        }
        for (int cf = 0; cf < 2; cf++)
        {
            int g = groups[cf];
            if (g < 0 || g >= MAX_STACK_GROUPS)
                continue;
            // Tested before the head is set, so a group is counted once, when its first ceiling
            // arrives; a group that only floors use is not counted.
            if (mode == 0 && cf == 0 && StackGroupChains.head[g][0] < 0)
                stackGroupCount++;
            StackGroupChains.next[s][cf] = StackGroupChains.head[g][cf];
            StackGroupChains.head[g][cf] = (int16_t)s;
        }
    }
}

namespace
{

// The vertical overlap of two sectors along a wall from p to q.
int32_t overlapScore(int a, int b, int32_t px, int32_t py, int32_t qx, int32_t qy)
{
    int64_t overlap[2];
    int32_t ends[2][2] = {{px, py}, {qx, qy}};
    for (int e = 0; e < 2; e++)
    {
        int32_t ca, fa, cb, fb;
        sectorCeilingFloorZAt(&sectorArray[a], ends[e][0], ends[e][1], &ca, &fa);
        sectorCeilingFloorZAt(&sectorArray[b], ends[e][0], ends[e][1], &cb, &fb);
        // Each range is sorted, so a ceiling that lies below its floor still gives a proper
        // interval.
        int64_t loA = ca < fa ? ca : fa, hiA = ca < fa ? fa : ca;
        int64_t loB = cb < fb ? cb : fb, hiB = cb < fb ? fb : cb;
        overlap[e] = (hiA < hiB ? hiA : hiB) - (loA > loB ? loA : loB);
    }
    int64_t score;
    if ((overlap[0] < 0) == (overlap[1] < 0))
        score = overlap[0] + overlap[1];
    else
        score = overlap[0] > overlap[1] ? overlap[0] : overlap[1];
    // A larger sum is cut to one less than the INT32_MAX that wallRelink gives to sectors sharing
    // a group, so those stay ahead.
    if (score > INT32_MAX)
        return INT32_MAX - 1;
    if (score < INT32_MIN)
        return INT32_MIN;
    return (int32_t)score;
}

// Compares both surfaces of one sector with both of the other, so a ceiling group also matches a
// floor group. It reads the group table, which must be filled beforehand.
bool shareGroup(int a, int b)
{
    for (int cf = 0; cf < 2; cf++)
        for (int df = 0; df < 2; df++)
        {
            int g = StackSectorGroups[a][cf];
            if (g >= 0 && g == StackSectorGroups[b][df])
                return true;
        }
    return false;
}

} // namespace

// Finds the wall that runs between the same two points in the opposite direction and links the
// pair. The result is the number of candidates, not success: it is 0 both when the existing link
// is already right and when nothing matches. A negative sector only counts, though an outdated
// link is still cleared.
int wallRelink(int16_t wall, int16_t sector)
{
    Wall &w = wallArray[wall];
    const Wall &next = wallArray[w.nextpoint];
    int32_t px = w.x, py = w.y, qx = next.x, qy = next.y;
    bool searchAll = true;
    int only = -1;
    if (w.backwall >= 0 && w.backwall < wallCount)
    {
        Wall &b = wallArray[w.backwall];
        const Wall &bn = wallArray[b.nextpoint];
        if (b.x == qx && b.y == qy && bn.x == px && bn.y == py)
            return 0;
        // The old partner is released too, or it would go on naming a wall that no longer faces
        // it.
        wallTrackedSet(b.backwall, -1);
        wallTrackedSet(b.backsector, -1);
    }
    else if (w.backsector >= 0 && w.backsector < sectorCount)
    {
        // With a neighbouring sector known but no wall, only that sector is searched.
        searchAll = false;
        only = w.backsector;
    }
    wallTrackedSet(w.backwall, -1);
    wallTrackedSet(w.backsector, -1);

    int count = 0;
    int best = -1, bestSector = -1;
    int32_t bestScore = 0;
    for (int s = searchAll ? 0 : only; s < (searchAll ? sectorCount : only + 1); s++)
    {
        if (s == sector)
            continue;
        const Sector &sec = sectorArray[s];
        for (int c = sec.firstwall; c < sec.firstwall + sec.wallcount; c++)
        {
            const Wall &cw = wallArray[c];
            const Wall &cn = wallArray[cw.nextpoint];
            if (cw.x != qx || cw.y != qy || cn.x != px || cn.y != py)
                continue;
            // A wall already paired with another one is passed over, so no existing pair is
            // broken.
            if (cw.backwall != -1 && cw.backwall != wall)
                continue;
            count++;
            // Sectors of one stacked group always belong together.
            if (sector < 0)
                continue;
            int32_t score = shareGroup(sector, s) ? INT32_MAX : overlapScore(sector, s, px, py, qx, qy);
            // The first candidate is taken whatever its score, even a negative one; after that
            // only a strictly higher score replaces it, so the earlier wall wins a tie.
            if (best < 0 || score > bestScore)
            {
                best = c;
                bestSector = s;
                bestScore = score;
            }
        }
    }
    if (best < 0 || sector == -2)
        return count;
    bool linked = stackGetNextWall(wall, 0) >= 0 || stackGetNextWall(wall, 1) >= 0;
    // A wall with a link to another level is joined only to a sector whose height range really
    // overlaps; otherwise it stays one-sided, as its old link was cleared above.
    if (linked && bestScore <= 0)
        return count;
    // Both sides are written together because wallGetSector reads a wall's owner from its
    // partner's backsector; the sector passed in must therefore be the one that owns the wall.
    wallTrackedSet(w.backwall, best);
    wallTrackedSet(w.backsector, bestSector);
    wallTrackedSet(wallArray[best].backwall, wall);
    wallTrackedSet(wallArray[best].backsector, sector);
    return count;
}
