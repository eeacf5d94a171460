// The spawn case of the sector effectors: what each type records of its sector when its level starts.
#include "spawncases.h"

#include "actorphysics.h"
#include "game.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "interp.h"
#include "sectorquery.h"
#include "sounds.h"
#include "spawn.h"
#include "stacksector.h"

#include "osd.h"

#include <cstdio>
#include <cstdlib>

namespace spawn
{
namespace
{

// One network server at most and at most one player.
bool singleForInterpolation(void)
{
    return g_netServerHost == nullptr && g_settings.playerCount <= 1;
}

// The statnum test keeps out slots whose statnum lies outside 0 to MAX_STATUS - 1, so a scan of
// the whole sprite array is not misled by a picnum left in an unused slot.
bool isEffector(int k)
{
    return spriteArray[k].statnum >= 0 && spriteArray[k].statnum < MAX_STATUS &&
           spriteArray[k].picnum == SECTOREFFECTOR;
}

// The search starts from 0, so negative shades never come out: walls of -5 and -3 give 0, walls of
// -5 and 12 give 12.
int32_t highestWallShade(const Sector &sec)
{
    int32_t highest = 0;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        if (wallArray[w].shade > highest)
            highest = wallArray[w].shade;
    return highest;
}

// Ceiling palette x 256 + floor palette as the owner field's 16-bit pattern (a palette of 128 or more passes
// the sign bit); the light movers read it back as that pattern, never as a sprite.
int16_t paletteOwner(const Sector &sec)
{
    // Ceiling palette 2 and floor palette 7 give 519. Ceiling palette 128 with floor palette 0
    // gives 32768, which is stored as -32768.
    return (int16_t)(uint16_t)(sec.ceilingpalnum * 256 + sec.floorpalnum);
}

// Callers count on this not returning: the append loop would otherwise go on to write behind the
// last table entry.
[[noreturn]] void tooManyMovingSectors(const Sprite &s)
{
    static char text[96];
    snprintf(text, sizeof(text), "Too many moving sectors at (%d,%d).\n", s.x, s.y);
    Game_Exit(text);
}

// Appends the first point of every wall of the sector, relative to the effector; word 1 keeps the first entry.
void registerMovingSector(int i)
{
    const Sprite &s = spriteArray[i];
    const Sector &sec = sectorArray[s.sectnum];
    MovingSectorPointTable &t = g_movingSectorPoints;
    // The start index is taken before the loop raises the count. Points follow in wall order, so
    // the point of wall firstwall + n sits at entry scriptWord[1] + n.
    g_actor[i].scriptWord[1] = t.count;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        // The previous append left the count at 2047 or below, so this entry is inside the table.
        // A map's far-apart points wrap as 32-bit arithmetic does.
        t.points[t.count][0] = (int32_t)((uint32_t)wallArray[w].x - (uint32_t)s.x);
        t.points[t.count][1] = (int32_t)((uint32_t)wallArray[w].y - (uint32_t)s.y);
        // The count is tested after each append, so even filling the last slot ends the game. That
        // is what guarantees room for the next append, whether in this sector or in a later
        // effector's.
        t.count++;
        if (t.count > MOVING_SECTOR_POINTS - 1)
            tooManyMovingSectors(s);
    }
}

// The first MUSICANDSFX of the sector below lotag 1000 gives its lotag, -1 when none.
int32_t sectorSoundLotag(int16_t sector)
{
    // A lotag of 0 counts as found, so callers must test for a negative result and not for zero.
    // With several matches the order of the sector's sprite list decides.
    for (int32_t k = spriteLists.sectorHead[sector]; k >= 0; k = spriteLists.sectorNext[k])
        if (spriteArray[k].picnum == MUSICANDSFX && spriteArray[k].lotag >= 0 && spriteArray[k].lotag < 1000)
            return spriteArray[k].lotag;
    return -1;
}

// Gives the whole stacked-sector group of the plane the height.
void setGroupPlane(int16_t sector, int cf, int32_t z)
{
    // A sector without a group on that side gives an index outside the range, and then nothing is
    // changed, not even the sector itself.
    const int group = stackGetSectorGroup(sector, cf);
    if (group < 0 || group >= stackGroupCount)
        return;
    // Chain 0 links sectors by their ceilings and chain 1 by their floors. Both get the same
    // height, so the two sides of the shared plane stay together.
    for (int16_t k = StackGroupChains.head[group][0]; k >= 0; k = StackGroupChains.next[k][0])
        sectorTrackedSet(sectorArray[k].ceilingz, z);
    for (int16_t k = StackGroupChains.head[group][1]; k >= 0; k = StackGroupChains.next[k][1])
        sectorTrackedSet(sectorArray[k].floorz, z);
}

// Subways, boss platforms and rising bridges: the neighbour sector the locators lead through.
void setupLocators(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    Sector &sec = sectorArray[s.sectnum];
    // The old hitag must be read before the next line replaces it with the effector's index. Only
    // the fact that it was not -1 survives, in extra.
    spriteTrackedSet(s.extra, sec.hitag != -1 ? 1 : 0);
    sectorTrackedSet(sec.hitag, i);

    int32_t found = -1;
    int16_t next = -1;
    // The first fitting wall in wall order wins. The wall is kept as well as the sector behind it,
    // because the stack lookup further down starts from the wall.
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        const int16_t n = wallArray[w].backsector;
        if (n < 0 || n >= sectorCount)
            continue;
        const Sector &ns = sectorArray[n];
        // A neighbour qualifies only with hitag 0, so a sector that already carries another
        // effector's nonzero index is passed over.
        if (ns.hitag == 0 && (ns.lotag <= 2 || (Game_IsHt() && ns.lotag == 160)))
        {
            found = w;
            next = n;
            break;
        }
    }
    // The code after this block indexes wallArray with the found wall, so it relies on Game_Exit
    // not coming back.
    if (found < 0)
    {
        a.scriptWord[9] = -1;
        static char text[128];
        snprintf(text, sizeof(text), "Subway found no zero'd sectors with locators\nat (%d,%d).\n", s.x, s.y);
        Game_Exit(text);
    }
    a.scriptWord[9] = -1;
    if (wallArray[found].backwall >= 0)
    {
        // The sector the stack lookup gives is recorded only when it holds no effector of the same
        // lotag. If it has one, scriptWord[9] stays -1 and its walls are not registered here.
        const int up = stackWallNextSector(found, 0);
        if (up >= 0 && up < sectorCount)
        {
            bool twin = false;
            for (int32_t k = spriteLists.sectorHead[up]; k >= 0; k = spriteLists.sectorNext[k])
                if (spriteArray[k].picnum == SECTOREFFECTOR && spriteArray[k].lotag == s.lotag)
                    twin = true;
            if (!twin)
            {
                Interp_SetSectorWalls(up, 1);
                a.scriptWord[9] = up;
            }
        }
    }
    spriteTrackedSet(s.owner, -1);
    a.scriptWord[0] = next;
    // Types 5, 6 and 14 keep their hitag in scriptWord[3]; type 30 leaves that word untouched.
    if (s.lotag != 30)
        a.scriptWord[3] = s.hitag;
}

// The effectors of types 40 to 50 that have set-ups of their own; true when the set-up ends there.
bool earlyTypes(int i)
{
    Sprite &s = spriteArray[i];
    const Sector &sec = sectorArray[s.sectnum];
    const bool gt = Game_IsGt();
    const int16_t type = s.lotag;
    // In GT these two types pass through here and end up with the general set-up, which has no
    // case of its own for them.
    if ((type == 40 || type == 41) && !gt)
    {
        // This assignment drops the 0x8000 bit that setupEffector has just set, and the size of 64
        // replaces its zero size.
        spriteTrackedSet(s.cstat, 0x20);
        setSize(i, 64, 64);
        spriteChangeStatus(i, 3);
        // Only sprites in use: a free slot keeps the fields of whatever it held before.
        for (int32_t k = 0; k < MAX_SPRITES; k++)
        {
            const Sprite &o = spriteArray[k];
            if (k != i && isEffector(k) && (o.lotag == 40 || o.lotag == 41) && o.hitag == s.hitag)
            {
                // The partner is the lowest slot of type 40 or 41 with the same hitag. Without
                // one, vely keeps its value.
                spriteTrackedSet(s.vely, k);
                break;
            }
        }
        return true;
    }
    if (type == 46 && gt)
    {
        spriteTrackedSet(s.vely, sec.extra);
        spriteChangeStatus(i, 3);
        return true;
    }
    // GT's type 46 has already returned above, so 46 here means the other games, while 49 and 50
    // come here in every game.
    if (type == 46 || type == 49 || type == 50)
    {
        if (type == 46)
            g_sectorViewFlags[s.sectnum] = 1;
        // One activator of either kind in the sector is enough to set the flag; further ones
        // change nothing.
        for (int32_t k = spriteLists.sectorHead[s.sectnum]; k >= 0; k = spriteLists.sectorNext[k])
            if (spriteArray[k].picnum == ACTIVATOR || spriteArray[k].picnum == ACTIVATORLOCKED)
                g_actor[i].flags |= 0x200;
        spriteChangeStatus(i, type == 46 ? 3 : 14);
        return true;
    }
    return false;
}

// Distance is measured to the first point of each wall, not to the line. On a tie the lower wall
// index stays. Passing -1 as the exception skips nothing, and the result is -1 when no wall is
// left to compare.
int32_t nearestWall(const Sprite &s, const Sector &sec, int32_t except)
{
    int32_t best = -1, bestDistance = 0;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        if (w == except)
            continue;
        const int32_t d = Actor_ApproxDistance2D(wallArray[w].x - s.x, wallArray[w].y - s.y);
        if (best < 0 || d < bestDistance)
        {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}

// The set-up of one type; false when the effector was parked and the set-up ends.
bool byType(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const int16_t sect = s.sectnum;
    Sector &sec = sectorArray[sect];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    switch (s.lotag)
    {
    case 0:
    {
        // The sector's hitag leads back to this effector, and the floor height is saved. This
        // happens before the pivot search, so it holds even if the effector is parked below.
        if (sec.lotag == 30)
        {
            spriteTrackedSet(s.clipdist, s.palnum != 0 ? 1 : 0);
            a.scriptWord[3] = sec.floorz;
            sectorTrackedSet(sec.hitag, i);
        }
        int32_t pivot = -1;
        // Scanning from the top slot down means that the highest slot wins when several type 1
        // effectors share the hitag.
        for (int32_t k = MAX_SPRITES - 1; k >= 0; k--)
            if (isEffector(k) && spriteArray[k].lotag == 1 && spriteArray[k].hitag == s.hitag)
            {
                pivot = k;
                break;
            }
        if (pivot < 0)
        {
            osdWriteFormatted("^10^S0Found lonely Sector Effector (lotag 0) at (%d,%d)\n", s.x, s.y);
            // Returning false keeps this status: setupEffector would otherwise go on to its final
            // status change.
            spriteChangeStatus(i, 1);
            return false;
        }
        // The move must come before registerMovingSector, which stores points relative to the
        // effector. With a wall point at x 1100, an effector at 1000 and its pivot at 900, the
        // stored x is 200 and not 100.
        if (s.ang == 512)
        {
            spriteTrackedSet(s.x, spriteArray[pivot].x);
            spriteTrackedSet(s.y, spriteArray[pivot].y);
        }
        spriteTrackedSet(s.owner, pivot);
        registerMovingSector(i);
        break;
    }
    case 1:
        spriteTrackedSet(s.owner, -1);
        a.scriptWord[0] = 1;
        break;
    case 2:
        registerMovingSector(i);
        // The slope is saved before the floor is made flat; after the next line the sector no
        // longer holds it.
        a.scriptWord[5] = sec.floorslope;
        sectorTrackedSet(sec.floorslope, 0);
        break;
    case 3:
        // The floor shade has to be saved before the effector's own shade overwrites it. The wall
        // shades are overwritten without being saved here.
        a.scriptWord[3] = sec.floorshade;
        sectorTrackedSet(sec.floorshade, s.shade);
        sectorTrackedSet(sec.ceilingshade, s.shade);
        spriteTrackedSet(s.owner, paletteOwner(sec));
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            Wall &wall = wallArray[w];
            // An odd hitag exempts a wall from the new shade. The test below is separate, so the
            // wall behind can still be shaded when the front one is exempt.
            if (!(wall.hitag & 1))
                wallTrackedSet(wall.shade, s.shade);
            if ((wall.cstat & 2) && wall.backwall >= 0)
                wallTrackedSet(wallArray[wall.backwall].shade, s.shade);
        }
        break;
    case 4:
        a.scriptWord[2] = sec.floorshade;
        spriteTrackedSet(s.owner, paletteOwner(sec));
        a.scriptWord[3] = highestWallShade(sec);
        break;
    case 5:
    case 6:
    case 14:
    case 30:
        registerMovingSector(i);
        setupLocators(i);
        break;
    case 7:
    case 23:
    {
        // Type 23 is its own owner. Type 7 takes the lowest other slot of type 7 or 23 with its
        // hitag, and falls back to itself when there is none.
        int32_t partner = i;
        if (s.lotag == 7)
            for (int32_t k = 0; k < MAX_SPRITES; k++)
            {
                const Sprite &o = spriteArray[k];
                if (k != i && isEffector(k) && (o.lotag == 7 || o.lotag == 23) && o.hitag == s.hitag)
                {
                    partner = k;
                    break;
                }
            }
        spriteTrackedSet(s.owner, partner);
        a.scriptWord[4] = sec.floorz == s.z ? 1 : 0;
        spriteTrackedSet(s.cstat, 0);
        spriteChangeStatus(i, 9);
        return false;
    }
    case 9:
        // The difference must exceed 1024: a ceiling exactly 1024 from the effector leaves the
        // lotag unmarked. Type 9 then records the same shades as type 8.
        if (sec.lotag != 0 && abs(sec.ceilingz - s.z) > 1024)
            sectorTrackedOrShort(&sec.lotag, 0x8000);
        [[fallthrough]];
    case 8:
        a.scriptWord[0] = sec.floorshade;
        a.scriptWord[1] = sec.ceilingshade;
        a.scriptWord[2] = highestWallShade(sec);
        a.scriptWord[3] = 1;
        break;
    case 11:
        // The split lies just above 1024: angle 1024 gives -2, angle 1025 gives 2.
        a.scriptWord[3] = s.ang >= 1025 ? 2 : -2;
        registerMovingSector(i);
        break;
    case 47:
    case 48:
        // Outside HT the effector gets its status here and no shades are recorded; in HT both
        // types share the records of type 12.
        if (!ht)
        {
            spriteChangeStatus(i, 3);
            return false;
        }
        [[fallthrough]];
    case 12:
        a.scriptWord[1] = sec.floorshade;
        a.scriptWord[2] = sec.ceilingshade;
        break;
    case 13:
    {
        // Both heights are saved first because the branches below overwrite one or both of them.
        a.scriptWord[0] = sec.ceilingz;
        a.scriptWord[1] = sec.floorz;
        // With the ceiling at 0, the floor at 8192 and the effector at 2048, the distances are
        // 2048 and 6144, so owner becomes 1. Equal distances count as nearer the floor.
        const bool nearCeiling = abs(sec.ceilingz - s.z) < abs(sec.floorz - s.z);
        spriteTrackedSet(s.owner, nearCeiling ? 1 : 0);
        // At angle 512 only the nearer plane moves to the effector's height. At other angles both
        // planes go there, which leaves the sector with no height.
        if (s.ang == 512)
        {
            const int cf = nearCeiling ? 0 : 1;
            if (nearCeiling)
                sectorTrackedSet(sec.ceilingz, s.z);
            else
                sectorTrackedSet(sec.floorz, s.z);
            const int group = stackGetSectorGroup(sect, cf);
            // Only the chain of the moved plane is followed here, unlike setGroupPlane, which goes
            // through both.
            if (group >= 0 && group < stackGroupCount)
                for (int16_t k = StackGroupChains.head[group][cf]; k >= 0; k = StackGroupChains.next[k][cf])
                {
                    Sector &o = sectorArray[k];
                    int32_t &z = cf == 0 ? o.ceilingz : o.floorz;
                    uint16_t &stat = cf == 0 ? o.ceilingflags : o.floorflags;
                    sectorTrackedSet(z, s.z);
                    sectorTrackedSet(stat, (stat & ~0x100) | 0x0A80);
                }
        }
        else
        {
            sectorTrackedSet(sec.ceilingz, s.z);
            sectorTrackedSet(sec.floorz, s.z);
        }
        // The ceiling's lowest flag bit is cleared and noted in scriptWord[3], except at angle
        // 512, where the bit is put back and the word ends as 0.
        if (sec.ceilingflags & 1)
        {
            sectorTrackedSet(sec.ceilingflags, sec.ceilingflags & ~1);
            a.scriptWord[3] = 1;
            if (s.ang == 512)
            {
                sectorTrackedSet(sec.ceilingflags, sec.ceilingflags | 1);
                a.scriptWord[3] = 0;
            }
        }
        sectorTrackedSet(sec.ceilingshade, sec.floorshade);
        // The first neighbour whose ceiling has the lowest flag bit clear lends its ceiling
        // picture and shade. If there is none, the shade copied from the floor stands.
        if (s.ang == 512)
            for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            {
                const int16_t n = wallArray[w].backsector;
                if (n >= 0 && n < sectorCount && !(sectorArray[n].ceilingflags & 1))
                {
                    sectorTrackedSet(sec.ceilingpicnum, sectorArray[n].ceilingpicnum);
                    sectorTrackedSet(sec.ceilingshade, sectorArray[n].ceilingshade);
                    break;
                }
            }
        break;
    }
    case 15:
    case 16:
    case 26:
        registerMovingSector(i);
        if (s.lotag == 16)
            a.scriptWord[3] = sec.ceilingz;
        else if (s.lotag == 26)
        {
            a.scriptWord[3] = s.x;
            a.scriptWord[4] = s.y;
            // The effector's shade picks the sign of velz, so it has to be read before the next
            // line clears it.
            spriteTrackedSet(s.velz, s.shade == sec.floorshade ? -256 : 256);
            spriteTrackedSet(s.shade, 0);
        }
        break;
    case 17:
    {
        a.scriptWord[2] = sec.floorz;
        // The two neighbours supply the heights kept in scriptWord[3] and scriptWord[4]. When a
        // lookup fails, the sector's own height stands in and a warning is printed, so both words
        // are filled in either way.
        const int16_t above = sectorAdjacentByZ(sect, sec.floorz, -1, -1);
        if (above >= 0)
            a.scriptWord[3] = sectorArray[above].ceilingz;
        else
        {
            a.scriptWord[3] = sec.ceilingz;
            osdWriteFormatted("^10^S0WARNING: SE17 sprite %d using own sector's ceilingz to determine when to "
                              "warp. Sector %d adjacent to a door?\n",
                              i, sect);
        }
        const int16_t below = sectorAdjacentByZ(sect, sec.ceilingz, 1, 1);
        if (below >= 0)
            a.scriptWord[4] = sectorArray[below].floorz;
        else
        {
            a.scriptWord[4] = sec.floorz;
            osdWriteFormatted("^10^S0WARNING: SE17 sprite %d using own sector %d's floorz.\n", i, sect);
        }
        if (singleForInterpolation())
        {
            Interp_Add(&sec.floorz);
            Interp_Add(&sec.ceilingz);
        }
        break;
    }
    case 18:
        if (s.ang == 512)
        {
            // The original height is saved first; only an effector with a nonzero palette then
            // moves the plane to its own height.
            a.scriptWord[1] = sec.ceilingz;
            if (s.palnum != 0)
                sectorTrackedSet(sec.ceilingz, s.z);
        }
        else
        {
            a.scriptWord[1] = sec.floorz;
            if (s.palnum != 0)
                sectorTrackedSet(sec.floorz, s.z);
        }
        spriteTrackedSet(s.hitag, s.hitag * 4);
        break;
    case 19:
        spriteTrackedSet(s.owner, -1);
        break;
    case 20:
    {
        // A sector of one wall has no other wall: -1, which the mover skips.
        const int32_t first = nearestWall(s, sec, -1);
        // The first result is negative only for a sector without walls, and then the words become
        // 0 and -1.
        a.scriptWord[1] = first < 0 ? 0 : first;
        a.scriptWord[2] = first < 0 ? -1 : nearestWall(s, sec, first);
        break;
    }
    case 24:
        // This replaces the plain value setupEffector stored before calling byType: an extra of 10
        // ends as 20.
        spriteTrackedSet(s.vely, sec.extra * 2);
        break;
    case 25:
        // The meaning of scriptWord[4] depends on the game: the saved ceiling height in GT, the
        // constant 1 elsewhere, where the height goes to scriptWord[3].
        if (gt)
            a.scriptWord[4] = sec.ceilingz;
        else
        {
            a.scriptWord[3] = sec.ceilingz;
            a.scriptWord[4] = 1;
        }
        sectorTrackedSet(sec.ceilingz, s.z);
        Interp_Add(&sec.ceilingz);
        break;
    case 27:
        if (g_settings.demoMode == 1)
        {
            setSize(i, 64, 64);
            spriteTrackedSet(s.cstat, 0x8000);
        }
        break;
    case 28:
        if (!gt)
            a.scriptWord[5] = 65;
        break;
    case 31:
    case 32:
    {
        const int cf = s.lotag == 31 ? 1 : 0;
        // The reference binds to the sector's own field, so the writes and the interpolation entry
        // below act on the real plane and not on a copy.
        int32_t &plane = cf == 1 ? sec.floorz : sec.ceilingz;
        a.scriptWord[1] = plane;
        if (s.lotag == 32)
            a.scriptWord[2] = s.hitag;
        // At angle 1536 the plane and its group stay at the map's height; at other angles they
        // start at the effector's.
        if (s.ang != 1536)
        {
            sectorTrackedSet(plane, s.z);
            setGroupPlane(sect, cf, s.z);
        }
        // Walls with a nonzero hitag keep it.
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            if (wallArray[w].hitag == 0)
                wallTrackedSet(wallArray[w].hitag, 9999);
        Interp_Add(&plane);
        Interp_AddBunchPlanes(sect, cf);
        break;
    }
    case 35:
        sectorTrackedSet(sec.ceilingz, s.z);
        break;
    case 88:
        if (!ht)
        {
            spriteChangeStatus(i, 3);
            return false;
        }
        a.scriptWord[0] = sec.floorshade;
        a.scriptWord[1] = sec.ceilingshade;
        a.scriptWord[2] = highestWallShade(sec);
        a.scriptWord[3] = 1;
        break;
    default:
        break;
    }
    return true;
}

} // namespace

// Each path returns true, including the parked ones. Types with a set-up of their own finish in
// earlyTypes; the rest go through byType and then get their interpolation, sound and final status
// here.
bool setupEffector(int j, int i)
{
    (void)j;
    Sprite &s = spriteArray[i];
    spriteTrackedOrShort(&s.cstat, 0x8000);
    setSize(i, 0, 0);
    // An effector outside the valid sectors keeps its status and gets no further set-up, since
    // everything below indexes sectorArray.
    if (s.sectnum < 0 || s.sectnum >= sectorCount)
        return true;
    if (earlyTypes(i))
        return true;
    const Sector &sec = sectorArray[s.sectnum];
    // The default must be stored before byType runs, because type 24 overwrites it.
    spriteTrackedSet(s.vely, sec.extra);
    if (!byType(i))
        return true;

    const int16_t type = s.lotag;
    if (type >= 0 && type <= 30)
    {
        // These types register their walls in any game session; types 6, 14 and 30 do so further
        // down, under the singleForInterpolation condition.
        if (type == 0 || type == 1 || type == 5 || type == 11 || type == 15 || type == 16 || type == 26)
            Interp_SetSectorWalls(s.sectnum, 1);
        if (type == 6 || type == 14)
        {
            // A sound placed in the sector takes precedence. Without one, a GT sector with floor
            // palette 7 gets 456 and others get SUBWAY. The number is kept in lastSeenX, which
            // holds no position for these types.
            int32_t sound = sectorSoundLotag(s.sectnum);
            if (sound < 0)
                sound = Game_IsGt() && sec.floorpalnum == 7 ? 456 : SUBWAY;
            g_actor[i].lastSeenX = sound;
        }
        if ((type == 6 || type == 14 || type == 30) && singleForInterpolation())
            Interp_SetSectorWalls(s.sectnum, 1);
    }
    // In HT, types 150 to 155 go to status 15; the others that reach this line go to 3.
    spriteChangeStatus(i, Game_IsHt() && type >= 150 && type <= 155 ? 15 : 3);
    return true;
}

} // namespace spawn

// Follows the same two chains as setGroupPlane, so that the planes that function moves together
// are also registered together. It passes the addresses of the sector fields, not their present
// heights, and does nothing for a sector without a group.
void Interp_AddBunchPlanes(int16_t sector, int which)
{
    const int group = stackGetSectorGroup(sector, which);
    if (group < 0 || group >= stackGroupCount)
        return;
    for (int16_t k = StackGroupChains.head[group][0]; k >= 0; k = StackGroupChains.next[k][0])
        Interp_Add(&sectorArray[k].ceilingz);
    for (int16_t k = StackGroupChains.head[group][1]; k >= 0; k = StackGroupChains.next[k][1])
        Interp_Add(&sectorArray[k].floorz);
}
