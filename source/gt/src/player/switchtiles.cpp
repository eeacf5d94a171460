// The switch and door picture tests that the use key and shots ask, and the key test of GT's locked sectors
// (apart from sectorhit.cpp, so that tests may put their own hit handlers in its place).
#include "sectorhit.h"
#include "sectorhitpriv.h"
#include "sectors.h"

#include "levelsetup.h"
#include "tilelabels.h"

using namespace sectorrules;

int32_t Sector_TryActivateSwitch(int32_t player, int32_t index, int32_t kind)
{
    // A negative index means that nothing was found and gives 0, so callers may pass a search
    // result as it is.
    return index < 0 ? 0 : Sector_ActivateSwitch(player, index, kind);
}

int32_t Sector_IsUseTriggerTile(int32_t picnum)
{
    // Compares ids from idOf rather than tile numbers. Besides the use key, classOf asks this to
    // find its door class, so a picture added here also becomes usable as a switch through
    // Sector_ActivateSwitch.
    const int16_t id = idOf(picnum);
    if (idIn(id, {TILEID_DOORTILE1,  TILEID_DOORTILE2,  TILEID_DOORTILE3,  TILEID_DOORTILE4,  TILEID_DOORTILE5,
                  TILEID_DOORTILE6,  TILEID_DOORTILE7,  TILEID_DOORTILE8,  TILEID_DOORTILE9,  TILEID_DOORTILE10,
                  TILEID_DOORTILE11, TILEID_DOORTILE12, TILEID_DOORTILE14, TILEID_DOORTILE15, TILEID_DOORTILE16,
                  TILEID_DOORTILE17, TILEID_DOORTILE18, TILEID_DOORTILE19, TILEID_DOORTILE20, TILEID_DOORTILE21,
                  TILEID_DOORTILE22, TILEID_GTTILE1856, TILEID_GTTILE1877}))
        return 1;
    // DOORTILE23 counts as a door outside GT only.
    return id == TILEID_DOORTILE23 && !Game_IsGt() ? 1 : 0;
}

int32_t Sector_IsSwitchTile(int32_t tile)
{
    // Outside GT no picture passes, so the lists below hold for GT and HT only.
    if (!Game_IsGt())
        return 0;
    // Of the GTTILE3643 frames, +2 and +3 pass and the base picture is refused below; frame +1 is
    // left to the lists.
    if (inFrames(tile, GTTILE3643, 2, 3))
        return 1;
    if (isLabel(tile, GTTILE3643))
        return 0;
    const int16_t id = idOf(tile);
    if (idIn(id, {TILEID_GTTILE1792, TILEID_GTTILE1801, TILEID_GTTILE1805, TILEID_GTTILE1807, TILEID_GTTILE1808,
                  TILEID_GTTILE1812, TILEID_GTTILE1821, TILEID_GTTILE1826, TILEID_GTTILE1850, TILEID_GTTILE1851,
                  TILEID_GTTILE1856, TILEID_GTTILE1877, TILEID_GTTILE1938, TILEID_GTTILE1942, TILEID_GTTILE1944,
                  TILEID_GTTILE1945, TILEID_GTTILE1951, TILEID_GTTILE1961, TILEID_GTTILE1964, TILEID_GTTILE1985,
                  TILEID_GTTILE1995, TILEID_GTTILE2022, TILEID_GTTILE2052, TILEID_GTTILE2053, TILEID_GTTILE2060,
                  TILEID_GTTILE2074, TILEID_GTTILE2132, TILEID_GTTILE2136, TILEID_GTTILE2139, TILEID_GTTILE2150,
                  TILEID_GTTILE2178, TILEID_GTTILE2186, TILEID_GTTILE2319, TILEID_GTTILE2321, TILEID_GTTILE2326,
                  TILEID_GTTILE2329, TILEID_GTTILE2578, TILEID_GTTILE2581, TILEID_GTTILE2610, TILEID_GTTILE2613,
                  TILEID_GTTILE2621, TILEID_GTTILE2622, TILEID_GTTILE2676, TILEID_GTTILE2732, TILEID_GTTILE2831,
                  TILEID_GTTILE2832, TILEID_GTTILE2842, TILEID_GTTILE2940, TILEID_GTTILE2970, TILEID_GTTILE3083,
                  TILEID_GTTILE3100, TILEID_GTTILE3155, TILEID_GTTILE3195, TILEID_GTTILE3232, TILEID_GTTILE3600,
                  TILEID_GTTILE3631, TILEID_GTTILE3635, TILEID_GTTILE3637, TILEID_GTTILE3647, TILEID_GTTILE3652,
                  TILEID_GTTILE3653, TILEID_GTTILE3671, TILEID_GTTILE3673, TILEID_GTTILE3684, TILEID_GTTILE3708,
                  TILEID_GTTILE3714, TILEID_GTTILE3716, TILEID_GTTILE3723, TILEID_GTTILE3725, TILEID_GTTILE3737,
                  TILEID_GTTILE3754, TILEID_GTTILE3762, TILEID_GTTILE3763, TILEID_GTTILE3764, TILEID_GTTILE3765,
                  TILEID_GTTILE3767, TILEID_GTTILE3793, TILEID_GTTILE3814, TILEID_GTTILE3815, TILEID_GTTILE3819,
                  TILEID_GTTILE3827, TILEID_GTTILE3837}))
        return 1;
    // HT accepts these in addition to the GT list above, not in place of it.
    if (Game_IsHt() &&
        idIn(id, {TILEID_GTTILE1996, TILEID_GTTILE2382, TILEID_GTTILE2961, TILEID_GTTILE3804, TILEID_GTTILE7430,
                  TILEID_GTTILE7467, TILEID_GTTILE7469, TILEID_GTTILE7470, TILEID_GTTILE7475, TILEID_GTTILE7566,
                  TILEID_GTTILE7576, TILEID_GTTILE7716, TILEID_GTTILE8063, TILEID_GTTILE8067, TILEID_GTTILE8076,
                  TILEID_GTTILE8106, TILEID_GTTILE8379, TILEID_GTTILE8380, TILEID_GTTILE8565, TILEID_GTTILE8605}))
        return 1;
    return 0;
}

int32_t Sector_KeyByte(int32_t sector)
{
    // A sector outside the map reads as 0, which Player_HasKeyFor takes as unlocked.
    return sectorOk(sector) ? g_sectorLocks[sector] : 0;
}

int32_t Player_HasKeyFor(int32_t player, int32_t sector)
{
    // Not a pure question: a key that fits also takes the lock off the sector, so ask only when
    // the door is about to be operated. Lock bytes of 0 and of 7 or more need no key.
    const int32_t lock = Sector_KeyByte(sector);
    if (lock == 0 || lock >= 7)
        return 1;
    const PlayerState *ps = playerOf(player);
    // Locks 1 to 3 and 4 to 6 share the keys 1 to 3: lock 2 and lock 5 both ask for key 2.
    const int32_t k = lock <= 3 ? lock : lock - 3;
    if (!ps || ps->gtKeys[k] != 1)
        return 0;
    // Cleared for everyone, so the next player passes without a key. A refusal leaves the byte as
    // it was, and operateDoor reads it again to choose its sound.
    g_sectorLocks[sector] = 0;
    return 1;
}
