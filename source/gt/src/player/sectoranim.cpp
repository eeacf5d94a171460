// The sector-animation list that moves heights and wall points toward their goals, and the warp-elevator links.
#include "sectors.h"

#include "actordata.h"
#include "changecount.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "interp.h"
#include "maprecords.h"
#include "playerstate.h"
#include "spritesound.h"
#include "sounds.h"
#include "tilelabels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

// Moves sector heights and wall coordinates step by step toward a goal, and starts or aligns
// groups of linked effectors. The list is a set of parallel arrays whose first count entries are
// live, in no fixed order, because a removed entry is replaced by the last one. An entry names its
// value by kind and index, and the address is looked up again at each use. Sector_SetAnimation
// adds or retargets an entry, and Sector_RunAnimations advances them all and drops those that have
// arrived.
SectorAnimationList g_animations = {};

namespace
{

bool sectorIndex(int32_t s)
{
    return s >= 0 && s < sectorCount;
}

// Kind and index together identify a value, so the ceiling and floor of one sector are separate
// entries.
bool sameRef(SectorAnimationRef a, SectorAnimationRef b)
{
    return a.kind == b.kind && a.index == b.index;
}

// The map value written through the tracked writer of its record.
void writeValue(SectorAnimationRef ref, int32_t *value, int32_t v)
{
    if (ref.kind == ANIM_WALL_X || ref.kind == ANIM_WALL_Y)
        wallTrackedSet(*value, v);
    else
        sectorTrackedSet(*value, v);
}

// Players standing on the floor and the sprites of its sector (effectors stay) ride the whole step.
void carryOnFloor(int32_t s, int32_t v)
{
    const Sector &sec = sectorArray[s];
    int steps = 0;
    // The list starts at player 0. The step count ends the walk even if the links should form a
    // loop.
    for (int p = 0; p >= 0 && p < MAX_PLAYERS && steps < MAX_PLAYERS; p = g_playerListNext[p], steps++)
    {
        PlayerState *ps = g_playerState[p];
        // Heights grow downward, so this is how far the eye is above the floor: with the floor at
        // 40960, an eye at 30720 rides along and one at 20480 does not.
        if (!ps || ps->sector != s || sec.floorz - ps->position[2] >= 16384)
            continue;
        if (ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES || spriteArray[ps->spriteIndex].owner < 0)
            continue;
        ps->position[2] += v;
        // Cleared so that a fall or jump does not add to the ride.
        ps->velocity[2] = 0;
    }
    for (int j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
    {
        Sprite &t = spriteArray[j];
        if (t.statnum == 3)
            continue;
        // The old height is kept before the sprite moves.
        g_actor[j].prevZ = t.z;
        spriteTrackedAddInt(&t.z, v);
        // The floor itself has not been written yet, so the step is added to its old height.
        g_actor[j].floorZ = sec.floorz + v;
    }
}

bool effectorLinks(const Sprite &j, int16_t hitag)
{
    // Effectors belong together when they share a hitag; tag 18 counts only in HT.
    return (j.lotag == 17 || (Game_IsHt() && j.lotag == 18)) && j.hitag == hitag;
}

} // namespace

// Returns null for an unknown kind or an index outside the loaded map. The callers here take that
// as a value that no longer exists.
int32_t *Sector_AnimationValue(SectorAnimationRef ref)
{
    switch (ref.kind)
    {
    case ANIM_CEILING_Z:
        return sectorIndex(ref.index) ? &sectorArray[ref.index].ceilingz : nullptr;
    case ANIM_FLOOR_Z:
        return sectorIndex(ref.index) ? &sectorArray[ref.index].floorz : nullptr;
    case ANIM_WALL_X:
        return ref.index >= 0 && ref.index < wallCount ? &wallArray[ref.index].x : nullptr;
    case ANIM_WALL_Y:
        return ref.index >= 0 && ref.index < wallCount ? &wallArray[ref.index].y : nullptr;
    default:
        return nullptr;
    }
}

// Works the reference out from the address: its distance into the array divided by the record size
// gives the index. Only the four fields that can move match; null, other fields and foreign
// addresses give kind -1.
SectorAnimationRef Sector_AnimationRefOf(const int32_t *value)
{
    const auto at = (const char *)value;
    const auto sectors = (const char *)sectorArray;
    const auto walls = (const char *)wallArray;
    if (value && at >= sectors && at < sectors + sizeof(Sector) * (size_t)sectorCount)
    {
        const size_t off = (size_t)(at - sectors);
        const int16_t s = (int16_t)(off / sizeof(Sector));
        if (value == &sectorArray[s].ceilingz)
            return {ANIM_CEILING_Z, s};
        if (value == &sectorArray[s].floorz)
            return {ANIM_FLOOR_Z, s};
    }
    if (value && at >= walls && at < walls + sizeof(Wall) * (size_t)wallCount)
    {
        const size_t off = (size_t)(at - walls);
        const int16_t w = (int16_t)(off / sizeof(Wall));
        if (value == &wallArray[w].x)
            return {ANIM_WALL_X, w};
        if (value == &wallArray[w].y)
            return {ANIM_WALL_Y, w};
    }
    return {-1, -1};
}

// Turns a reference into a byte offset that holds no address, as if MAX_SECTORS sectors were
// followed directly by the walls. The x of wall 2 is thus the size of all sectors, plus two Wall
// records, plus the offset of x. Indexes are checked against the array limits, not the loaded map,
// and -1 means no offset.
int32_t Sector_AnimationRefToOffset(SectorAnimationRef ref)
{
    constexpr int32_t walls = MAX_SECTORS * (int32_t)sizeof(Sector);
    switch (ref.kind)
    {
    case ANIM_CEILING_Z:
    case ANIM_FLOOR_Z:
        if (ref.index < 0 || ref.index >= MAX_SECTORS)
            return -1;
        return ref.index * (int32_t)sizeof(Sector) +
               (int32_t)(ref.kind == ANIM_CEILING_Z ? offsetof(Sector, ceilingz) : offsetof(Sector, floorz));
    case ANIM_WALL_X:
    case ANIM_WALL_Y:
        if (ref.index < 0 || ref.index >= MAX_WALLS)
            return -1;
        return walls + ref.index * (int32_t)sizeof(Wall) +
               (int32_t)(ref.kind == ANIM_WALL_X ? offsetof(Wall, x) : offsetof(Wall, y));
    default:
        return -1;
    }
}

// The inverse of the function above: the quotient is the index and the remainder must be exactly
// the offset of a movable field. Both must use the same start for the walls, or references would
// come back changed.
SectorAnimationRef Sector_AnimationRefFromOffset(int32_t offset)
{
    constexpr int32_t walls = MAX_SECTORS * (int32_t)sizeof(Sector);
    if (offset >= 0 && offset < walls)
    {
        const int16_t s = (int16_t)(offset / (int32_t)sizeof(Sector));
        const int32_t field = offset % (int32_t)sizeof(Sector);
        if (field == (int32_t)offsetof(Sector, ceilingz))
            return {ANIM_CEILING_Z, s};
        if (field == (int32_t)offsetof(Sector, floorz))
            return {ANIM_FLOOR_Z, s};
    }
    else if (offset >= walls && offset < walls + MAX_WALLS * (int32_t)sizeof(Wall))
    {
        const int16_t w = (int16_t)((offset - walls) / (int32_t)sizeof(Wall));
        const int32_t field = (offset - walls) % (int32_t)sizeof(Wall);
        if (field == (int32_t)offsetof(Wall, x))
            return {ANIM_WALL_X, w};
        if (field == (int32_t)offsetof(Wall, y))
            return {ANIM_WALL_Y, w};
    }
    return {-1, -1};
}

// Returns the entry's place in the list, or -1. The place holds only until the next removal, which
// may move another entry into it.
int32_t Sector_FindAnimationRef(SectorAnimationRef value)
{
    for (int32_t k = 0; k < g_animations.count; k++)
        if (sameRef(g_animations.value[k], value))
            return k;
    return -1;
}

int32_t Sector_FindAnimation(const int32_t *value)
{
    const SectorAnimationRef ref = Sector_AnimationRefOf(value);
    return ref.kind < 0 ? -1 : Sector_FindAnimationRef(ref);
}

int32_t Sector_SetAnimation(int32_t sector, SectorAnimationRef value, int32_t goal, int32_t speed)
{
    // A full list refuses even a value it already moves.
    if (g_animations.count >= MAX_SECTOR_ANIMATIONS)
        return -1;
    // Resolved before an entry is taken, so a bad reference leaves the list unchanged.
    int32_t *v = Sector_AnimationValue(value);
    if (!v)
        return -1;
    // A value already in motion is retargeted in place, which keeps it to one entry; two would
    // pull it toward different goals.
    int32_t k = Sector_FindAnimationRef(value);
    if (k < 0)
        k = g_animations.count++;
    g_animations.sector[k] = (int16_t)sector;
    g_animations.value[k] = value;
    g_animations.goal[k] = goal;
    // The sign comes from the present value, so speed is given as a positive number. From 1000 to
    // a goal of 600 at speed 64 the stored velocity is -64.
    g_animations.velocity[k] = goal < *v ? -speed : speed;
    Interp_Add(v);
    return k;
}

int32_t Sector_SetAnimationAt(int32_t sector, int32_t *value, int32_t goal, int32_t speed)
{
    const SectorAnimationRef ref = Sector_AnimationRefOf(value);
    return ref.kind < 0 ? -1 : Sector_SetAnimation(sector, ref, goal, speed);
}

// Stops the value where it stands, without moving it to its goal or playing the arrival sound.
void Sector_StopAnimation(SectorAnimationRef value)
{
    const int32_t k = Sector_FindAnimationRef(value);
    if (k < 0)
        return;
    if (int32_t *v = Sector_AnimationValue(value))
        Interp_Remove(v);
    // The last entry fills the gap; when the stopped entry is itself the last, it is only copied
    // onto itself.
    const int32_t last = --g_animations.count;
    g_animations.value[k] = g_animations.value[last];
    g_animations.goal[k] = g_animations.goal[last];
    g_animations.velocity[k] = g_animations.velocity[last];
    g_animations.sector[k] = g_animations.sector[last];
}

void Sector_ClearAnimations(void)
{
    // Values stay where they are, and their Interp entries are not removed here.
    g_animations.count = 0;
}

// Returns 0 when every entry points into the loaded map, otherwise empties the whole list and
// returns -1. The count is tested first, so that a bad one is not used to read the arrays.
int32_t Sector_CheckAnimations(void)
{
    bool ok = g_animations.count >= 0 && g_animations.count <= MAX_SECTOR_ANIMATIONS;
    for (int32_t k = 0; ok && k < g_animations.count; k++)
        ok = Sector_AnimationValue(g_animations.value[k]) && sectorIndex(g_animations.sector[k]);
    if (ok)
        return 0;
    g_animations.count = 0;
    return -1;
}

void Sector_RunAnimations(void)
{
    // Runs backward because a removal moves the last entry into the gap. That entry has already
    // had its step, whereas a forward walk would pass over it.
    for (int32_t k = g_animations.count - 1; k >= 0; k--)
    {
        const SectorAnimationRef ref = g_animations.value[k];
        int32_t *value = Sector_AnimationValue(ref);
        const int32_t s = g_animations.sector[k];
        const int32_t g = g_animations.goal[k];
        // One run moves four times the stored velocity: -64 takes 1000 to 744, then to 600.
        const int32_t v = g_animations.velocity[k] * 4;
        // Arrival is noticed on the run after the goal was reached, which works because the last
        // step lands exactly on it.
        if (!value || *value == g)
        {
            if (value)
                Interp_Remove(value);
            const int32_t last = --g_animations.count;
            g_animations.value[k] = g_animations.value[last];
            g_animations.goal[k] = g_animations.goal[last];
            g_animations.velocity[k] = g_animations.velocity[last];
            g_animations.sector[k] = g_animations.sector[last];
            // An entry whose value or sector is gone is dropped in silence.
            if (!value || !sectorIndex(s))
                continue;
            const int16_t lotag = sectorArray[s].lotag;
            // An elevator's ceiling arrives with its floor: only the floor sounds.
            const bool elevatorCeiling = (lotag == 18 || lotag == 19) && ref.kind == ANIM_CEILING_Z && ref.index == s;
            if ((lotag & 0xff) != 22 && !elevatorCeiling)
                Sector_PlayOperateSound(s, -1);
            continue;
        }
        const int32_t a = *value;
        // Clamped to the goal, so 744 - 256 gives 600 and not 488.
        const int32_t next = v > 0 ? std::min(g, a + v) : std::max(g, a + v);
        // Only an entry that moves its own sector's floor carries anything. This must come before
        // the write, since carryOnFloor reads the old floor height.
        if (ref.kind == ANIM_FLOOR_Z && ref.index == s && sectorIndex(s))
            carryOnFloor(s, v);
        writeValue(ref, value, next);
    }
}

// Sends every effector linked to sprite i in direction d. Returns 0 when they were started and 1
// when nothing was.
int32_t Sector_StartLinkedEffectors(int32_t i, int32_t d)
{
    if (i < 0 || i >= MAX_SPRITES || !sectorIndex(spriteArray[i].sectnum))
        return 1;
    const Sprite &e = spriteArray[i];
    const Sector &S = sectorArray[e.sectnum];
    bool found = false;
    for (int j = spriteLists.statusHead[3]; j >= 0 && !found; j = spriteLists.statusNext[j])
    {
        const Sprite &t = spriteArray[j];
        if (!effectorLinks(t, e.hitag))
            continue;
        // One linked effector is enough to start the group. Either the floor of i's sector is
        // further from its stored height than that effector's vely, or its sector's hitag is the
        // next one: with hitag 3 and d = 1 it must be 2, with d = -1 it must be 4.
        const bool away = std::abs(S.floorz - g_actor[i].scriptWord[2]) > t.vely;
        const bool next = sectorIndex(t.sectnum) && sectorArray[t.sectnum].hitag == S.hitag - d;
        found = away || next;
    }
    if (!found)
        return 1;
    S_PlaySpriteSound(ELEVATOR_ON, i);
    // A second pass over the list, because the search above stops at its first match while the
    // whole group has to receive d.
    for (int j = spriteLists.statusHead[3]; j >= 0; j = spriteLists.statusNext[j])
        if (effectorLinks(spriteArray[j], e.hitag))
            g_actor[j].scriptWord[0] = g_actor[j].scriptWord[1] = d;
    return 0;
}

void Sector_AlignLinkedEffectors(void)
{
    for (int i = spriteLists.statusHead[3]; i >= 0; i = spriteLists.statusNext[i])
    {
        const Sprite &e = spriteArray[i];
        // A shade above 16 marks the effector whose sector gives the heights. Only tag 17 counts
        // here, in HT too.
        if (e.lotag != 17 || e.shade <= 16 || !sectorIndex(e.sectnum))
            continue;
        for (int j = spriteLists.statusHead[3]; j >= 0; j = spriteLists.statusNext[j])
        {
            const Sprite &t = spriteArray[j];
            if (j == i || t.lotag != 17 || t.hitag != e.hitag || !sectorIndex(t.sectnum))
                continue;
            // If several in a group are marked, the first in the list decides: it overwrites the
            // others' sectors before their turn, so they pass its heights on.
            sectorTrackedSet(sectorArray[t.sectnum].floorz, sectorArray[e.sectnum].floorz);
            sectorTrackedSet(sectorArray[t.sectnum].ceilingz, sectorArray[e.sectnum].ceilingz);
        }
    }
}
