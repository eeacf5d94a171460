// The tag listeners beside the activators: the light cyclers of a tag and the force-field walls.
#include "sectorhitpriv.h"
#include "sectors.h"

#include "changecount.h"
#include "levelsetup.h"
#include "tilelabels.h"

#include <algorithm>

using namespace sectorrules;

// Flips the on state of each cycler with this tag and paints shadeB over its sector's ceiling,
// floor and walls, whichever way the flip went.
void Sector_ToggleCyclers(int32_t tag)
{
    // Records run from last to first, so when two cyclers of one tag share a sector, the
    // lower-numbered one's shade is what remains.
    for (int32_t k = std::min(g_cyclerCount, MAX_CYCLERS) - 1; k >= 0; k--)
    {
        CyclerRecord &c = g_cyclers[k];
        if (c.tag != tag)
            continue;
        c.on = c.on == 0 ? 1 : 0;
        if (!sectorOk(c.sector))
            continue;
        Sector &sec = sectorArray[c.sector];
        const int8_t shade = (int8_t)c.shadeB;
        sectorTrackedSet(sec.ceilingshade, shade);
        sectorTrackedSet(sec.floorshade, shade);
        for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            if (wallOk(w))
                wallTrackedSet(wallArray[w].shade, shade);
    }
}

void Sector_ToggleForceFields(int32_t sprite, int32_t tag)
{
    const bool down =
        spriteOk(sprite) && isLabel(spriteArray[sprite].picnum, SECTOREFFECTOR) && spriteArray[sprite].lotag == 30;
    for (int32_t k = 0; k < g_animatedWallCount && k < MAX_ANIMATED_WALLS; k++)
    {
        AnimatedWall &a = g_animatedWalls[k];
        if (!wallOk(a.wall))
            continue;
        Wall &w = wallArray[a.wall];
        // A tag of -1 takes in the force fields of any tag.
        if (tag != -1 && w.lotag != tag)
            continue;
        const bool field =
            isLabel(w.maskpicnum, BIGFORCE) || (!Game_IsGt() && inFrames(w.maskpicnum, W_FORCEFIELD, 0, 2));
        if (!field)
            continue;
        a.tag = 0;
        // cstat itself holds the state: 0 is raised to 85, anything else drops to 0.
        if (w.cstat == 0)
            wallTrackedSet(w.cstat, (uint16_t)85);
        else
        {
            wallTrackedSet(w.cstat, (uint16_t)0);
            // With its lotag cleared, the wall no longer answers a later call with its old nonzero
            // tag.
            if (down)
                wallTrackedSet(w.lotag, (int16_t)0);
        }
    }
}
