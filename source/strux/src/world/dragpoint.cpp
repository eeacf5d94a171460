// Moving a map point: walks around the point through back walls and across stacked levels.
#include "dragpoint.h"

#include "changecount.h"
#include "geometry.h"
#include "maprecords.h"
#include "osd.h"
#include "stacksector.h"

#include <cstring>

namespace
{

// Moves the walls that start at one map point, together with their partners on stacked levels.
// dragpoint works through a queue: each entry is followed around the point across back walls in
// both directions, while setPoint writes the position, marks the wall and queues its unmarked
// partners. The marks end the walks and keep duplicates out, and this limit stops an entry whose
// links never close.
constexpr int kStepLimit = 16384;

// Persists between calls: flag bit 0 continues the marks of the calls before.
struct DragState
{
    uint8_t touched[MAX_WALLS / 8] = {};
    // One more than the walls: partners are marked before they are queued, so each enters once,
    // and the starting wall is queued unmarked.
    int16_t queue[MAX_WALLS + 1] = {};
    int32_t queueLength = 0;
} drag;

inline bool marked(int wall)
{
    return drag.touched[wall >> 3] & (1 << (wall & 7));
}
inline void mark(int wall)
{
    drag.touched[wall >> 3] |= (uint8_t)(1 << (wall & 7));
}
inline bool validWall(int wall)
{
    return wall >= 0 && wall < wallCount;
}

void queueWall(int wall)
{
    if (drag.queueLength < MAX_WALLS + 1)
        drag.queue[drag.queueLength++] = (int16_t)wall;
}

void queuePartners(int wall)
{
    for (int cf = 0; cf < 2; cf++)
    {
        // A damaged chain of links may run in a circle; it cannot be longer than the walls.
        int w = stackGetNextWall(wall, cf);
        for (int guard = 0; validWall(w) && guard < wallCount; guard++)
        {
            if (!marked(w))
            {
                mark(w);
                queueWall(w);
            }
            w = stackGetNextWall(w, cf);
        }
    }
}

void setPoint(int wall, int32_t x, int32_t y)
{
    wallTrackedSet(wallArray[wall].x, x);
    wallTrackedSet(wallArray[wall].y, y);
    mark(wall);
    queuePartners(wall);
}

} // namespace

void dragpoint(int16_t wall, int32_t x, int32_t y, uint8_t flags)
{
    if (!validWall(wall))
        return;
    if (!(flags & 1))
        memset(drag.touched, 0, (size_t)(wallCount + 7) >> 3);
    drag.queueLength = 0;
    queueWall(wall);

    for (int q = 0; q < drag.queueLength; q++)
    {
        int c = drag.queue[q];
        int steps = 0;
        int f = c;
        for (;;)
        {
            if (++steps > kStepLimit)
            {
                osdWriteFormatted("dragpoint %d: infloop!\n", wall);
                return;
            }
            setPoint(f, x, y);
            int back = wallArray[f].backwall;
            if (!validWall(back))
                break;
            // The back wall runs the other way, so the wall after it starts at the same point.
            int next = wallArray[back].nextpoint;
            if (!validWall(next) || marked(next))
                break;
            f = next;
        }
        f = c;
        for (;;)
        {
            if (++steps > kStepLimit)
            {
                osdWriteFormatted("dragpoint %d: infloop!\n", wall);
                return;
            }
            // The wall before f ends at the point, so its back wall starts there. This direction
            // reaches walls the first walk missed when it stopped at a side without a back wall.
            int back = wallArray[wallPreviousInLoop((int16_t)f)].backwall;
            if (!validWall(back) || marked(back))
                break;
            f = back;
            setPoint(f, x, y);
        }
    }
}
