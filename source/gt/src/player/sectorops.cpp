// Operating doors, lifts, elevators and bridges by their sector type, their sounds and the type tests.
#include "sectors.h"

#include "actordata.h"
#include "changecount.h"
#include "conscript.h"
#include "gametiles.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "osd.h"
#include "playerstate.h"
#include "screentext.h"
#include "sectorquery.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"

#include <initializer_list>

// Runs a sector's door, lift, elevator or bridge when something uses it or an activator names it.
// Sector_Operate picks a helper by the type in the sector's lotag; the helper queues wall, floor
// or ceiling animations or sets words on the sector's effector sprites, and usually asks
// Sector_PlayOperateSound for the noise. Sector_OperateActivators reaches the same code by tag,
// then triggers the respawns with that tag. Lotag bit 0x8000 holds the open state and bit 0x4000
// the lock. This flag, set by type 26, makes one later sound request stay silent outside Gt.
bool g_operateSoundSkip = false;

namespace
{

bool sectorIndex(int32_t s)
{
    return s >= 0 && s < sectorCount;
}
bool wallIndex(int32_t w)
{
    return w >= 0 && w < wallCount;
}

// Map data names these sounds: only a defined one plays or stops.
bool definedSound(int32_t n)
{
    return n >= 0 && n < MAXSOUNDS && g_sounds[n].fileName != nullptr;
}
// An index out of range has no flags, so callers can test a map-supplied number directly.
uint8_t soundFlags(int32_t n)
{
    return n >= 0 && n < MAXSOUNDS ? g_sounds[n].flags : 0;
}
void play(int32_t n, int32_t sprite)
{
    if (definedSound(n))
        S_PlaySpriteSound(n, sprite);
}
void stop(int32_t n, int32_t sprite)
{
    if (definedSound(n))
        S_StopSpriteSound(n, sprite);
}

// XOR touches the top bit alone, so the type and the lock bit survive: 20 becomes 0x8014, and the
// next flip gives 20 again.
void flip(Sector &sec)
{
    sectorTrackedSet(sec.lotag, (int16_t)(sec.lotag ^ (int16_t)0x8000));
}
bool isOpen(const Sector &sec)
{
    return (sec.lotag & 0x8000) != 0;
}

// The neighbour nearest beyond z: by floors (which 1) or ceilings, below (direction 1) or above.
int16_t adjacent(int32_t s, int32_t z, int which, int direction)
{
    return sectorAdjacentByZ((int16_t)s, z, which, direction);
}

// A result of -1 makes floorDoor stay silent; the other callers here ignore the result.
int32_t animate(int32_t s, SectorAnimationKind kind, int32_t index, int32_t goal, int32_t speed)
{
    return Sector_SetAnimation(s, {kind, (int16_t)index}, goal, speed);
}

// The next link is read before the callback runs, so the callback may move the current sprite to
// another status list without cutting the walk short.
template <class F> void forEachInStatus(int status, F &&f)
{
    for (int j = spriteLists.statusHead[status], next; j >= 0; j = next)
    {
        next = spriteLists.statusNext[j];
        f(j, spriteArray[j]);
    }
}

// The sliding door that splits at its centre: the two points on the centre lines open or close.
void slidingDoor(int32_t s, int32_t sprite)
{
    Sector &sec = sectorArray[s];
    const int32_t first = sec.firstwall, count = sec.wallcount;
    // A sector without walls has no centre.
    if (count <= 0 || !wallIndex(first) || !wallIndex(first + count - 1))
        return;
    // Sums are 64-bit so that many large coordinates can't overflow before the division.
    int64_t sx = 0, sy = 0;
    for (int32_t w = first; w < first + count; w++)
    {
        sx += wallArray[w].x;
        sy += wallArray[w].y;
    }
    const int32_t cx = (int32_t)(sx / count), cy = (int32_t)(sy / count);
    int32_t w0 = -1, w1 = -1;
    // Finds the points lying on either centre line. The first match stays in w0, while w1 takes
    // the latest one; with fewer than two matches nothing moves.
    for (int32_t w = first; w < first + count; w++)
        if (wallArray[w].x == cx || wallArray[w].y == cy)
        {
            if (w0 < 0)
                w0 = w;
            else
                w1 = w;
        }
    if (w1 < 0)
        return;
    // Sliding doors move at a sixteenth of the sector's extra: 256 gives a speed of 16.
    const int32_t speed = sec.extra >> 4;
    for (const int32_t w : {w0, w1})
    {
        const int32_t prev = w == first ? first + count - 1 : w - 1;
        const int32_t next = wallArray[w].nextpoint;
        if (!wallIndex(next) || !wallIndex(wallArray[next].nextpoint))
            continue;
        const int32_t far = wallArray[next].nextpoint;
        const Wall &W = wallArray[w], &P = wallArray[prev], &N = wallArray[next], &F = wallArray[far];
        // The offset from the centre point to the midpoint of its two neighbours tells the axis of
        // travel: a non-zero dx means x, otherwise y. Two zeros give no direction, so the point is
        // left alone.
        const int32_t dx = ((P.x + N.x) >> 1) - W.x;
        const int32_t dy = ((P.y + N.y) >> 1) - W.y;
        if (dx == 0 && dy == 0)
            continue;
        // A point exactly at the centre belongs to a shut door, so this half opens. It travels the
        // distance from its next point to the one after that: with W.x 512, N.x 640 and F.x 1024,
        // e is 384, so W goes to 896 and N to 1024.
        if (W.x == cx && W.y == cy)
        {
            if (dx != 0)
            {
                const int32_t e = F.x - N.x;
                animate(s, ANIM_WALL_X, w, W.x + e, speed);
                animate(s, ANIM_WALL_X, prev, P.x + e, speed);
                animate(s, ANIM_WALL_X, next, N.x + e, speed);
            }
            else
            {
                const int32_t e = F.y - N.y;
                animate(s, ANIM_WALL_Y, w, W.y + e, speed);
                animate(s, ANIM_WALL_Y, prev, P.y + e, speed);
                animate(s, ANIM_WALL_Y, next, N.y + e, speed);
            }
        }
        else if (dx != 0)
        {
            // Closing sends the point to the centre and keeps its neighbours ahead by the same
            // offset. With W.x 0, both neighbours at 128 and cx 512, W goes to 512 and the
            // neighbours to 640.
            animate(s, ANIM_WALL_X, w, cx, speed);
            animate(s, ANIM_WALL_X, prev, cx + dx, speed);
            animate(s, ANIM_WALL_X, next, cx + dx, speed);
        }
        else
        {
            animate(s, ANIM_WALL_Y, w, cy, speed);
            animate(s, ANIM_WALL_Y, prev, cy + dy, speed);
            animate(s, ANIM_WALL_Y, next, cy + dy, speed);
        }
        Sector_PlayOperateSound(s, sprite);
    }
}

// Works only for a player sprite. An activator passes itself as the sprite, so elevators of this
// type don't respond to Sector_OperateActivators.
void warpElevator(int32_t s, int32_t sprite)
{
    if (sprite < 0 || sprite >= MAX_SPRITES || spriteArray[sprite].picnum != APLAYER)
        return;
    int32_t i = -1;
    for (int j = spriteLists.sectorHead[s]; j >= 0 && i < 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].picnum == SECTOREFFECTOR && spriteArray[j].lotag == 17)
            i = j;
    if (i < 0)
        return;
    if (spriteArray[sprite].sectnum == s)
    {
        // From inside the elevator, one direction is tried and a result of 1 leads to a request
        // for the opposite one.
        if (Sector_StartLinkedEffectors(i, -1) == 1)
            Sector_StartLinkedEffectors(i, 1);
        else if (Sector_StartLinkedEffectors(i, 1) == 1)
            Sector_StartLinkedEffectors(i, -1);
    }
    else
        Sector_StartLinkedEffectors(i, sectorArray[s].floorz > spriteArray[i].z ? -1 : 1);
}

// Opening raises the ceiling to the nearest higher neighbouring ceiling; closing lowers it to the
// floor, or to the z of a status 3 sprite with lotag 9 in the sector.
void ceilingDoor(int32_t s, int32_t sprite)
{
    Sector &sec = sectorArray[s];
    int32_t goal = 0;
    if (!isOpen(sec))
    {
        const int16_t a = adjacent(s, sec.ceilingz, 0, -1);
        // With no higher ceiling to open to, the door is marked open so that the next block picks
        // the closing goal instead. The flip afterwards clears the mark again.
        if (a >= 0)
            goal = sectorArray[a].ceilingz;
        else
            sectorTrackedSet(sec.lotag, (int16_t)(sec.lotag | (int16_t)0x8000));
    }
    if (isOpen(sec))
    {
        goal = sec.floorz;
        for (int j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
            if (spriteArray[j].statnum == 3 && spriteArray[j].lotag == 9)
            {
                goal = spriteArray[j].z;
                break;
            }
    }
    // Must follow the goal choice, because both blocks above read the old state.
    flip(sec);
    animate(s, ANIM_CEILING_Z, s, goal, sec.extra);
    Sector_PlayOperateSound(s, sprite);
}

// The floor itself is the door: shut means floor and ceiling at the same z. The direction is
// chosen from those heights or from the running animation's goal, not from the open bit.
void floorDoor(int32_t s, int32_t sprite)
{
    Sector &sec = sectorArray[s];
    const int32_t k = Sector_FindAnimationRef({ANIM_FLOOR_Z, (int16_t)s});
    if (k >= 0)
    {
        // A moving floor only turns round: the entry keeps its velocity.
        if (g_animations.goal[k] == sec.ceilingz)
        {
            // The search starts at the ceiling's z because that is where the shut floor rests, so
            // a reversed door gets the same open goal as one starting from rest.
            const int16_t a = adjacent(s, sec.ceilingz, 1, 1);
            if (a >= 0)
                g_animations.goal[k] = sectorArray[a].floorz;
        }
        else
            g_animations.goal[k] = sec.ceilingz;
        return;
    }
    int32_t goal = sec.ceilingz;
    if (sec.ceilingz == sec.floorz)
    {
        const int16_t a = adjacent(s, sec.ceilingz, 1, 1);
        // Leaving before the flip keeps the open bit unchanged when there is no lower floor to
        // open to.
        if (a < 0)
            return;
        goal = sectorArray[a].floorz;
    }
    flip(sec);
    if (animate(s, ANIM_FLOOR_Z, s, goal, sec.extra) != -1)
        Sector_PlayOperateSound(s, sprite);
}

void splittingDoor(int32_t s, int32_t sprite)
{
    Sector &sec = sectorArray[s];
    if (isOpen(sec))
    {
        // Closing brings floor and ceiling together halfway: a floor at 0 and a ceiling at -32768
        // meet at -16384.
        const int32_t m = (sec.floorz + sec.ceilingz) >> 1;
        animate(s, ANIM_FLOOR_Z, s, m, sec.extra);
        animate(s, ANIM_CEILING_Z, s, m, sec.extra);
        flip(sec);
        Sector_PlayOperateSound(s, sprite);
        return;
    }
    const int16_t f = adjacent(s, sec.floorz, 1, 1);
    const int16_t c = adjacent(s, sec.ceilingz, 0, -1);
    // Opening needs both a lower floor and a higher ceiling among the neighbours. If one is
    // missing, nothing moves and the open bit stays as it was, though the sound is still
    // requested.
    if (f >= 0 && c >= 0)
    {
        animate(s, ANIM_FLOOR_Z, s, sectorArray[f].floorz, sec.extra);
        animate(s, ANIM_CEILING_Z, s, sectorArray[c].ceilingz, sec.extra);
        flip(sec);
    }
    else
        osdWriteFormatted("WARNING: ST_22_SPLITTING_DOOR: null sector: floor neighbor=%d, ceiling neighbor=%d!\n",
                          (int)f, (int)c);
    Sector_PlayOperateSound(s, sprite);
}

// Turns every idle leaf sharing the hitag of this sector's first idle effector, so a double door
// swings as one. If the sector has no idle effector with lotag 11, the request is ignored, which
// keeps a leaf from being reversed in mid-swing.
void swingingDoor(int32_t s)
{
    int32_t i = -1;
    for (int j = spriteLists.statusHead[3]; j >= 0 && i < 0; j = spriteLists.statusNext[j])
        if (spriteArray[j].lotag == 11 && spriteArray[j].sectnum == s && g_actor[j].scriptWord[4] == 0)
            i = j;
    if (i < 0)
        return;
    // Taken before the loop, since the loop flips this sector too. Comparing the others with the
    // saved state leaves out linked leaves that are already in the opposite position.
    const bool open = isOpen(sectorArray[s]);
    bool sounded = false;
    forEachInStatus(3,
                    [&](int j, Sprite &t)
                    {
                        if (t.lotag != 11 || t.hitag != spriteArray[i].hitag || g_actor[j].scriptWord[4] != 0 ||
                            !sectorIndex(t.sectnum) || isOpen(sectorArray[t.sectnum]) != open)
                            return;
                        flip(sectorArray[t.sectnum]);
                        g_actor[j].scriptWord[4] = 1;
                        // Negating this word gives each swing the opposite sign from the one
                        // before; word 4 marks the leaf as busy.
                        g_actor[j].scriptWord[3] = -g_actor[j].scriptWord[3];
                        if (!sounded)
                            Sector_PlayOperateSound(s, j);
                        sounded = true;
                    });
}

// Unlike swingingDoor, this doesn't wait for idle effectors: linked doors still in motion are
// turned round at once.
void effectorSlidingDoor(int32_t s)
{
    int32_t i = -1;
    for (int j = spriteLists.statusHead[3]; j >= 0 && i < 0; j = spriteLists.statusNext[j])
        if (spriteArray[j].lotag == 15 && spriteArray[j].sectnum == s)
            i = j;
    if (i < 0)
        return;
    const int16_t hitag = spriteArray[i].hitag;
    forEachInStatus(3,
                    [&](int j, Sprite &t)
                    {
                        if (t.lotag != 15 || t.hitag != hitag || !sectorIndex(t.sectnum))
                            return;
                        Sector &js = sectorArray[t.sectnum];
                        flip(js);
                        // 1024 is half of the 2048-unit circle, so the effector faces the opposite
                        // way for the return trip.
                        spriteTrackedSet(t.ang, (int16_t)(t.ang + 1024));
                        // Each request normally switches the sound sprite between its start and
                        // stop sounds. A door reversed while word 4 is still set gets two, which
                        // leaves that switch where it was.
                        if (g_actor[j].scriptWord[4] != 0)
                            Sector_PlayOperateSound(t.sectnum, j);
                        Sector_PlayOperateSound(t.sectnum, j);
                        g_actor[j].scriptWord[4] = isOpen(js) ? 1 : 2;
                    });
}

void bridge(int32_t s, int32_t sprite)
{
    for (int j = spriteLists.statusHead[3]; j >= 0; j = spriteLists.statusNext[j])
        if ((spriteArray[j].lotag & 0xff) == 20 && spriteArray[j].sectnum == s)
        {
            Sector &sec = sectorArray[s];
            flip(sec);
            // The request depends on the state after the flip: 1 for opening, 2 for closing. Only
            // the first matching effector in the sector is used.
            g_actor[j].scriptWord[0] = isOpen(sec) ? 1 : 2;
            Sector_PlayOperateSound(s, sprite);
            return;
        }
}

// Takes the hitag of the first effector with low lotag byte 21 in the sector and starts every idle
// effector sharing that tag. Running ones aren't restarted, but the sound is requested either way.
void type28(int32_t s, int32_t sprite)
{
    int32_t h = -1;
    for (int j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].statnum == 3 && (spriteArray[j].lotag & 0xff) == 21)
        {
            h = spriteArray[j].hitag;
            break;
        }
    // -1 doubles as the "none found" mark, so a hitag of -1 counts as no effector.
    if (h == -1)
        return;
    forEachInStatus(3,
                    [&](int j, Sprite &t)
                    {
                        if ((t.lotag & 0xff) == 21 && t.hitag == h && g_actor[j].scriptWord[0] == 0)
                            g_actor[j].scriptWord[0] = 1;
                    });
    Sector_PlayOperateSound(s, sprite);
}

void teethDoor(int32_t s, int32_t sprite)
{
    Sector &sec = sectorArray[s];
    forEachInStatus(3,
                    [&](int j, Sprite &t)
                    {
                        if (t.lotag != 22 || t.hitag != sec.hitag)
                            return;
                        // Reversing the sign of the linked sector's extra makes it change
                        // direction on each use.
                        if (sectorIndex(t.sectnum))
                            sectorTrackedSet(sectorArray[t.sectnum].extra, (int16_t)-sectorArray[t.sectnum].extra);
                        g_actor[j].scriptWord[0] = s;
                        g_actor[j].scriptWord[1] = 1;
                    });
    Sector_PlayOperateSound(s, sprite);
    flip(sec);
    // The state was flipped just above, so here open means opening now: the ceiling rises to the
    // next higher ceiling. Closing lowers it to the nearest neighbouring floor below. If no
    // neighbour fits, the bit and the effectors have already changed by the time of the early
    // return.
    const int16_t a = isOpen(sec) ? adjacent(s, sec.ceilingz, 0, -1) : adjacent(s, sec.ceilingz, 1, 1);
    if (a < 0)
    {
        osdWriteFormatted("WARNING: ST29: null sector!\n");
        return;
    }
    animate(s, ANIM_CEILING_Z, s, isOpen(sec) ? sectorArray[a].ceilingz : sectorArray[a].floorz, sec.extra);
}

// The effector named by the sector's hitag, when that is a sprite in use.
int32_t namedEffector(const Sector &sec)
{
    const int32_t e = sec.hitag;
    if (e < 0 || e >= MAX_SPRITES || spriteArray[e].statnum == SPRITE_FREE)
        return -1;
    return e;
}

// Starts each jail door whose tag equals the sector's hitag. States 0 and 2 are the resting ones
// and become 1 and 3; a door in another state is skipped, so using it again doesn't restart its
// travel.
void jailDoor(int32_t s)
{
    const int16_t tag = sectorArray[s].hitag;
    for (int32_t k = 0; k < g_jailDoorCount && k < MAX_JAIL_DOORS; k++)
    {
        if (g_jailDoors.tag[k] != tag || (g_jailDoors.state[k] != 0 && g_jailDoors.state[k] != 2))
            continue;
        g_jailDoors.state[k] = g_jailDoors.state[k] == 0 ? 1 : 3;
        // Reloads the full travel distance for each new move.
        g_jailDoors.remaining[k] = g_jailDoors.distance[k];
        const int32_t sound = g_jailDoors.sound[k];
        if (Game_IsHt() && sound == 0)
            continue;
        const PlayerState *ps = g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS ? g_playerState[g_viewPlayer] : nullptr;
        // The sound is attached to the viewed player's sprite, not to the door.
        if (ps)
            play(sound, ps->spriteIndex);
    }
}

} // namespace

// Returns the first MUSICANDSFX sprite in the sector with a lotag from 0 to 999 and hands that
// lotag back as the sound. Both results are -1 when there is none; sound may be null.
int32_t Sector_FindSoundSprite(int32_t sector, int32_t *sound)
{
    if (sound)
        *sound = -1;
    if (!sectorIndex(sector))
        return -1;
    for (int j = spriteLists.sectorHead[sector]; j >= 0; j = spriteLists.sectorNext[j])
    {
        const Sprite &t = spriteArray[j];
        if (t.picnum == MUSICANDSFX && t.lotag >= 0 && t.lotag < 1000)
        {
            if (sound)
                *sound = t.lotag;
            return j;
        }
    }
    return -1;
}

int32_t Sector_HasLotag13Effector(int32_t sector)
{
    if (!sectorIndex(sector))
        return 0;
    for (int j = spriteLists.sectorHead[sector]; j >= 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].statnum == 3 && spriteArray[j].lotag == 13)
            return 1;
    return 0;
}

// Alternates between two sounds kept on the sector's sound sprite: its lotag A and its hitag B.
// Word 0 says which comes next and word 5 which sprite played last, so the right one can be
// stopped. With A 74 and B 75, the first call plays 74, the second plays 75 and stops 74, and the
// third plays 74 again. Returns A, or -1 when skipped or without a sound sprite.
int32_t Sector_PlayOperateSound(int32_t sector, int32_t sprite)
{
    // The skip is used up by a single call, so the request after it is heard.
    if (!Game_IsGt() && g_operateSoundSkip)
    {
        g_operateSoundSkip = false;
        return -1;
    }
    int32_t A = -1;
    const int32_t q = Sector_FindSoundSprite(sector, &A);
    if (q < 0)
        return -1;
    // Without a sprite from the caller, the sound comes from the sound sprite itself.
    const int32_t p = sprite == -1 ? q : sprite;
    const int32_t B = spriteArray[q].hitag;
    ActorData &a = g_actor[q];
    if (a.scriptWord[0] == 0)
    {
        // A global start sound is not played here and doesn't advance the switch.
        if (soundFlags(A) & SOUND_GLOBAL)
            return A;
        if (A != 0)
        {
            play(A, p);
            if (B != 0 && B != A && B <= 4095)
                stop(B, a.scriptWord[5]);
            a.scriptWord[5] = p;
        }
        // Type 22 never advances the switch, so such doors repeat the start sound on opening and
        // closing alike.
        const int32_t own = spriteArray[q].sectnum;
        if (!sectorIndex(own) || (sectorArray[own].lotag & 0xff) != 22)
            a.scriptWord[0] = 1;
        return A;
    }
    // A hitag this large is no stop sound; the call ends without resetting the switch.
    if (B > 4095)
        return A;
    if (B != 0)
        play(B, p);
    // A looping start sound has to be stopped by hand. One that doesn't loop is cut off only when
    // a different stop sound replaces it, and otherwise plays out.
    if ((soundFlags(A) & SOUND_LOOP) || (B != 0 && B != A))
        stop(A, a.scriptWord[5]);
    a.scriptWord[5] = p;
    a.scriptWord[0] = 0;
    return A;
}

// Tests the low byte alone, so the open and lock bits don't change the answer: 0x8014 counts as
// type 20.
int32_t Sector_IsOperableTag(int32_t lotag)
{
    const int32_t type = lotag & 0xff;
    return type == 9 || (type >= 15 && type <= 23) || type == 25 || type == 26 || type == 29 ||
           (type == 41 && Game_IsGt());
}

int32_t Sector_IsOpeningTag(int32_t lotag)
{
    const int32_t type = lotag & 0xff;
    return (type >= 15 && type <= 19) || type == 26 || (type == 22 && !Game_IsGt());
}

void Sector_Operate(int32_t s, int32_t sprite)
{
    if (!sectorIndex(s))
        return;
    Sector &sec = sectorArray[s];
    // The mask drops the open bit 0x8000 and the lock bit 0x4000, so 0x8014 still selects case 20.
    // A locked sector is therefore not refused here; callers must test the lock.
    switch (sec.lotag & 0x3fff)
    {
    case 7:
        if (!Game_IsGt())
            return;
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            if (!wallIndex(w))
                break;
            // Moves each wall point 1024 units along x together with its back wall's point, so
            // both sides of the boundary shift alike.
            animate(s, ANIM_WALL_X, w, wallArray[w].x + 1024, 4);
            const int32_t back = wallArray[w].backwall;
            if (wallIndex(back))
                animate(s, ANIM_WALL_X, back, wallArray[back].x + 1024, 4);
        }
        return;
    case 9:
        slidingDoor(s, sprite);
        return;
    case 15:
        warpElevator(s, sprite);
        return;
    case 16:
    case 17:
    {
        // A lift already on its way ignores further use.
        if (Sector_FindAnimationRef({ANIM_FLOOR_Z, (int16_t)s}) >= 0)
            return;
        // Types 16 and 17 prefer the nearest lower floor and go up only when there is none, so a
        // lift between two levels alternates between them.
        int16_t a = adjacent(s, sec.floorz, 1, 1);
        if (a < 0)
            a = adjacent(s, sec.floorz, 1, -1);
        if (a < 0)
            return;
        animate(s, ANIM_FLOOR_Z, s, sectorArray[a].floorz, sec.extra);
        Sector_PlayOperateSound(s, sprite);
        return;
    }
    case 18:
    case 19:
    {
        if (Sector_FindAnimationRef({ANIM_FLOOR_Z, (int16_t)s}) >= 0)
            return;
        // The same search as for types 16 and 17, but trying upwards first.
        int16_t a = adjacent(s, sec.floorz, 1, -1);
        if (a < 0)
            a = adjacent(s, sec.floorz, 1, 1);
        if (a < 0)
            return;
        const int32_t goal = sectorArray[a].floorz;
        // The ceiling keeps its distance from the floor so the cabin's height stays constant. With
        // floor 0, ceiling -8192 and goal 4096, d is -8192 and the ceiling goes to -4096.
        const int32_t d = sec.ceilingz - sec.floorz;
        animate(s, ANIM_FLOOR_Z, s, goal, sec.extra);
        animate(s, ANIM_CEILING_Z, s, goal + d, sec.extra);
        Sector_PlayOperateSound(s, sprite);
        return;
    }
    case 20:
        ceilingDoor(s, sprite);
        return;
    case 21:
        floorDoor(s, sprite);
        return;
    case 22:
        splittingDoor(s, sprite);
        return;
    case 23:
        swingingDoor(s);
        return;
    case 25:
        effectorSlidingDoor(s);
        return;
    case 26:
    {
        // A ceiling still moving blocks a new start, since the steps below would queue both
        // motions again.
        if (Sector_FindAnimationRef({ANIM_CEILING_Z, (int16_t)s}) >= 0)
            return;
        // Both passes ask for the operating sound; this silences the first one outside Gt.
        g_operateSoundSkip = true;
        // Type 26 is built from a splitting door followed by a sliding door. The low byte is
        // swapped for each pass and must be put back to 26 at the end. The high byte is kept each
        // time, so the open bit flipped by the first pass survives.
        sectorTrackedSet(sec.lotag, (int16_t)((sec.lotag & 0xff00) | 22));
        Sector_Operate(s, sprite);
        sectorTrackedSet(sec.lotag, (int16_t)((sec.lotag & 0xff00) | 9));
        Sector_Operate(s, sprite);
        sectorTrackedSet(sec.lotag, (int16_t)((sec.lotag & 0xff00) | 26));
        return;
    }
    case 27:
        bridge(s, sprite);
        return;
    case 28:
        type28(s, sprite);
        return;
    case 29:
        teethDoor(s, sprite);
        return;
    case 30:
    {
        const int32_t e = namedEffector(sec);
        if (e < 0)
            return;
        if (g_actor[e].savedPal == 0 || g_actor[e].savedPal == 256)
            Sector_PlayOperateSound(s, sprite);
        // Switches between two requests: 1 becomes 3, and whatever else is there becomes 1.
        spriteTrackedSet(spriteArray[e].extra, (int16_t)(spriteArray[e].extra == 1 ? 3 : 1));
        return;
    }
    case 31:
    {
        const int32_t e = namedEffector(sec);
        if (e < 0)
            return;
        // An effector already running isn't restarted, though the sound is requested all the same.
        if (g_actor[e].scriptWord[4] == 0)
            g_actor[e].scriptWord[4] = 1;
        Sector_PlayOperateSound(s, sprite);
        return;
    }
    case 41:
        if (Game_IsGt())
            jailDoor(s);
        return;
    default:
        return;
    }
}

// Fires the activators in the sector, then may operate the sector itself. Outside Gt, finding an
// activator replaces the direct operation; in Gt the sector is operated as well, unless its lotag
// is exactly 22.
void Sector_OperateWithActivators(int32_t sector, int32_t sprite)
{
    if (!sectorIndex(sector))
        return;
    int32_t found = 0;
    for (int j = spriteLists.sectorHead[sector], next; j >= 0; j = next)
    {
        // Read in advance, because operating activators can change the sector's sprite list.
        next = spriteLists.sectorNext[j];
        if (spriteArray[j].picnum == ACTIVATOR)
        {
            Sector_OperateActivators(spriteArray[j].lotag, -1);
            found++;
        }
    }
    if (Game_IsGt() ? sectorArray[sector].lotag != 22 : found == 0)
        Sector_Operate(sector, sprite);
}

// Works through the status 8 sprites carrying the tag: locked activators toggle their sector's
// lock, plain ones operate their sector. Pass a negative player to lock or unlock without a
// message.
void Sector_OperateActivators(int32_t tag, int32_t player)
{
    Sector_ToggleCyclers(tag);
    int32_t k = -1;
    forEachInStatus(8,
                    [&](int j, Sprite &a)
                    {
                        if (a.lotag != tag || !sectorIndex(a.sectnum))
                            return;
                        Sector &S = sectorArray[a.sectnum];
                        if (a.picnum == ACTIVATORLOCKED)
                        {
                            sectorTrackedSet(S.lotag, (int16_t)(S.lotag ^ 0x4000));
                            // The bit has just been toggled, so quote 4 announces a sector now
                            // locked and quote 8 one now unlocked.
                            if (player >= 0 && player < g_numPlayers && player < MAX_PLAYERS && g_playerState[player])
                                Text_ShowQuote(S.lotag & 0x4000 ? 4 : 8, g_playerState[player]);
                            return;
                        }
                        if (a.picnum != ACTIVATOR)
                            return;
                        const bool closed = S.floorz == S.ceilingz;
                        // The hitag limits the activator to one direction: 1 acts only while floor
                        // and ceiling meet, 2 only while they are apart, and other values act in
                        // both cases.
                        if ((a.hitag == 1 && !closed) || (a.hitag == 2 && closed))
                            return;
                        if (S.lotag <= 2)
                            for (int e = spriteLists.sectorHead[a.sectnum]; e >= 0; e = spriteLists.sectorNext[e])
                            {
                                const Sprite &t = spriteArray[e];
                                if (t.statnum != 3)
                                    continue;
                                if (t.lotag == 31 || t.lotag == 32 || t.lotag == 36 || (t.lotag == 18 && !Game_IsHt()))
                                {
                                    // Swaps the effector's word between 0 and 1, so each
                                    // activation starts or reverses its request.
                                    g_actor[e].scriptWord[0] = 1 - g_actor[e].scriptWord[0];
                                    Sector_PlayOperateSound(a.sectnum, e);
                                }
                            }
                        // k keeps the first sound found, so a tag shared by several type 22 doors
                        // makes this extra request only until one of them has a sound.
                        if (k == -1 && (S.lotag & 0xff) == 22)
                            k = Sector_PlayOperateSound(a.sectnum, j);
                        Sector_Operate(a.sectnum, j);
                    });
    Sector_TriggerRespawns(tag);
}

void Sector_TriggerRespawns(int32_t tag)
{
    // The respawn sprite's hitag is the tile tested below; a tile marked as an enemy is held back
    // when monsters are off.
    forEachInStatus(11,
                    [&](int j, Sprite &r)
                    {
                        if (r.lotag != tag)
                            return;
                        if (r.picnum == RESPAWN)
                        {
                            const bool enemy = r.hitag >= 0 && r.hitag < GAME_TILE_COUNT &&
                                               (g_tile[r.hitag].flags & TILEFLAG_ENEMY_MASK) != 0;
                            if (g_settings.monstersOff && enemy)
                                return;
                            const int star = Spawn_Sprite(j, TRANSPORTERSTAR);
                            // Negative z is up, so the star appears above the respawn point. A
                            // failed spawn skips this but still marks the respawn sprite.
                            if (star >= 0)
                                spriteTrackedAddInt(&spriteArray[star].z, -8192);
                            spriteTrackedSet(r.extra, (int16_t)54);
                        }
                        else if (Game_IsHt() && r.picnum == GTTILE7424 && !g_settings.monstersOff)
                            spriteChangeStatus(j, 119);
                    });
}

void Sector_TriggerMasterSwitches(int32_t tag)
{
    forEachInStatus(6,
                    [&](int, Sprite &m)
                    {
                        // A switch with vely already set is left alone, so repeated triggers don't
                        // start it over.
                        if (m.picnum == MASTERSWITCH && m.lotag == tag && m.vely == 0)
                            spriteTrackedSet(m.vely, (int16_t)1);
                    });
}

// Returns 1 as soon as a sector holding an activator with this tag has a queued animation or a
// working effector. Locked activators count too, as the picture isn't tested.
int32_t Sector_IsActivatorBusy(int32_t tag)
{
    for (int a = spriteLists.statusHead[8]; a >= 0; a = spriteLists.statusNext[a])
    {
        const Sprite &act = spriteArray[a];
        if (act.lotag != tag || !sectorIndex(act.sectnum))
            continue;
        for (int32_t k = 0; k < g_animations.count; k++)
            if (g_animations.sector[k] == act.sectnum)
                return 1;
        // Effector motion doesn't show in the animation table, so the effectors' own words are
        // read: word 0 for lotags 20, 31 and 32, and for 18 outside Ht; word 4 for 11 and 30.
        for (int e = spriteLists.statusHead[3]; e >= 0; e = spriteLists.statusNext[e])
        {
            const Sprite &t = spriteArray[e];
            if (t.sectnum != act.sectnum)
                continue;
            const ActorData &d = g_actor[e];
            if (((t.lotag == 20 || t.lotag == 31 || t.lotag == 32) && d.scriptWord[0] != 0) ||
                ((t.lotag == 11 || t.lotag == 30) && d.scriptWord[4] != 0) ||
                (!Game_IsHt() && t.lotag == 18 && d.scriptWord[0] != 0))
                return 1;
        }
    }
    return 0;
}
