// The script conditions: each reads its operands, tests, and runs the branch its truth selects.
#include "convmpriv.h"

#include "actorphysics.h"
#include "collision.h"
#include "damage.h"
#include "gamestate.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "network.h"
#include "playerlogic.h"
#include "sectorquery.h"
#include "settings.h"
#include "spritesound.h"
#include "stacksector.h"
#include "tilelabels.h"

#include <cstdlib>

namespace
{

// The sprite's picnum goes through ConVM_TileId before the comparison, so id has to be a value
// that function returns, not a raw picnum.
bool isTile(const Sprite &s, int16_t id)
{
    return ConVM_TileId(s.picnum) == id;
}

bool isSpaceTile(int32_t tile)
{
    return tile == MOONSKY1 || tile == BIGORBIT1;
}

uint32_t inputBits(void)
{
    const int32_t p = g_vm.player;
    // Without a valid player index or an input record the result is 0, so tests that look for a
    // set bit simply fail instead of reading out of bounds.
    if (p < 0 || p >= MAX_PLAYERS || !g_player[p].input)
        return 0;
    return g_player[p].input->bits;
}

int32_t playerAngle(const PlayerState &ps)
{
    // The angle carries 16 fraction bits. Adding 32768 rounds to the nearest whole unit, and the
    // mask wraps it onto the 2048-unit circle: 2047.5 rounds up to 2048 and becomes 0.
    return ((ps.angle + 32768) >> 16) & 2047;
}

// After a player-distance test: a far actor without a sleep time gets one.
void sleepCheck(void)
{
    ActorData &a = vmActor();
    // A timer that is already running is left alone, so repeated distance tests don't restart it.
    if (g_vm.playerDistance > 16384 && a.sleepTimer == 0)
        a.sleepTimer = 1536;
}

// For the plain items truth means the amount differs from v, not that the player has some. Items 1
// and 6 ignore v.
bool inventoryHeld(int32_t item, int32_t v)
{
    const PlayerState &ps = vmPlayer();
    const Sprite &s = vmSprite();
    switch (item)
    {
    case 1:
        return ps.inventoryAmount[1] != ps.maxHealth;
    case 0:
    case 2:
    case 3:
    case 4:
    case 7:
    case 9:
    case 10:
        return ps.inventoryAmount[item] != v;
    case 6:
        // The sprite picks the key. Here lotag 100 to 103 selects gtKeys[1] to gtKeys[4], and the
        // range test must come first because it guards the index. Otherwise the palette selects
        // one bit of keyBits.
        if (Game_IsGt())
            return s.lotag >= 100 && s.lotag <= 103 && ps.gtKeys[s.lotag - 99] != 0;
        switch (s.palnum)
        {
        case 0:
            return (ps.keyBits & 1) != 0;
        case 21:
            return (ps.keyBits & 2) != 0;
        case 23:
            return (ps.keyBits & 4) != 0;
        default:
            return false;
        }
    default:
        // An unknown item is reported and then counts as false, so the script still takes its
        // false branch.
        ConVM_RangeError("inventory item", item);
        return false;
    }
}

// Each set bit asks for one test, and the first requested test that passes makes the whole result
// true. With bits 0x3, a speed of 10 and no run input, 0x1 fails but 0x2 passes. With no bits set
// the result is false.
bool playerFlags(uint32_t bits)
{
    const PlayerState &ps = vmPlayer();
    const Sprite &p = ConVM_PlayerSprite();
    const Sprite &s = vmSprite();
    const int32_t v = p.velx;
    const bool run = (inputBits() & 0x20) != 0;
    const int32_t small = Game_IsGt() ? 8 : 32;
    if ((bits & 0x1) && v >= 0 && v <= 7)
        return true;
    if ((bits & 0x2) && v >= 8 && !run)
        return true;
    if ((bits & 0x4) && v >= 8 && run)
        return true;
    // The crouch input and the toggle are compared for difference: with the toggle at 0 the input
    // must be held, with the toggle at 1 it must be released.
    if ((bits & 0x8) && ps.onGround && ((inputBits() >> 1) & 1) != ps.crouchToggle)
        return true;
    if ((bits & 0x10) && ps.jumpCounter == 0 && !ps.onGround && ps.velocity[2] > 2048)
        return true;
    if ((bits & 0x20) && ps.jumpCounter > 348)
        return true;
    // z grows downward, so this passes when the player is more than 12288 units above the actor.
    if ((bits & 0x40) && ps.position[2] < s.z - 12288)
        return true;
    if ((bits & 0x80) && v <= -8 && !run)
        return true;
    if ((bits & 0x100) && v <= -8 && run)
        return true;
    if ((bits & 0x200) && (ps.quickKickTimer != 0 || (ps.currentWeapon == KNEE_WEAPON && ps.weaponFrame != 0)))
        return true;
    // An xsize exactly equal to small satisfies neither this test nor 0x4000, which needs a larger
    // one.
    if ((bits & 0x400) && p.xsize < small)
        return true;
    if ((bits & 0x800) && ps.jetpackOn)
        return true;
    if ((bits & 0x1000) && ps.inventoryAmount[0] > 0 && ps.inventoryAmount[0] < 400)
        return true;
    if ((bits & 0x2000) && ps.onGround)
        return true;
    if ((bits & 0x4000) && p.xsize > small && p.extra > 0 && ps.exitCountdown == 0)
        return true;
    if ((bits & 0x8000) && p.extra <= 0)
        return true;
    if (bits & 0x10000)
    {
        // Passes when the player faces the actor to within 127 of 2048 units either way, about 22
        // degrees.
        const int32_t toSprite = geomVectorAngle(s.x - ps.position[0], s.y - ps.position[1]);
        const int32_t d = Actor_AngleDelta(playerAngle(ps), toSprite);
        if (d >= -127 && d <= 127)
            return true;
    }
    return false;
}

// Whether the actor sees its target (the player's sprite or its decoy); the point it saw is kept.
bool canSee(void)
{
    Sprite &s = vmSprite();
    ActorData &a = vmActor();
    const PlayerState &ps = vmPlayer();
    int32_t target = ps.spriteIndex;
    // A decoy with a valid index replaces the player as the target for both the sight line and the
    // stored point.
    if (ps.decoySprite >= 0 && ps.decoySprite < MAX_SPRITES)
        target = ps.decoySprite;
    // Drawn before the target is checked, so a call makes its draw even when the target turns out
    // to be invalid.
    const uint32_t r = ConVM_Draw();
    if (target < 0 || target >= MAX_SPRITES)
        return false;
    const Sprite &t = spriteArray[target];
    const int32_t rise = Game_IsGt() ? 7168 : 6144;
    // The mask 12032 raises the eye by a multiple of 256, from 0 up to 12032, so the viewing
    // height varies between calls.
    if (engineLineOfSight(s.x, s.y, s.z - (int32_t)(r & 12032), s.sectnum, t.x, t.y, t.z - rise, t.sectnum))
    {
        a.lastSeenX = t.x;
        a.lastSeenY = t.y;
        return true;
    }
    int32_t point[2];
    // When the direct line is blocked, a visible point found for the actor also counts as seeing.
    // That point is stored then, not the target's position.
    if (Actor_SeekVisiblePoint(g_vm.sprite, target, point) >= 0)
    {
        a.lastSeenX = point[0];
        a.lastSeenY = point[1];
        return true;
    }
    return false;
}

// A trace along the angle passes when it runs longer than the limit and meets no sprite of the actor's tile.
bool clearShot(int32_t distance, int32_t hit, int32_t limit)
{
    if (distance <= limit)
        return false;
    return !(hit >= 0 && hit < MAX_SPRITES && spriteArray[hit].picnum == vmSprite().picnum);
}

bool clearShotAt(int32_t turn, int32_t limit)
{
    Sprite &s = vmSprite();
    const int16_t angle = s.ang;
    // The trace service is given only a sprite index, so the turn has to be written into the
    // sprite itself and undone straight after. The mask keeps it on the circle: angle 10 turned by
    // -48 gives 2010.
    s.ang = (int16_t)((angle + turn) & 2047);
    int32_t hit = -1;
    const int32_t distance = g_conServices.targetDistance(g_vm.sprite, &hit);
    s.ang = angle;
    return clearShot(distance, hit, limit);
}

bool canShootTarget(void)
{
    // At 1024 or closer the shot is allowed without any trace.
    if (g_vm.playerDistance <= 1024)
        return true;
    const Sprite &s = vmSprite();
    int32_t hit = -1;
    const int32_t distance = g_conServices.targetDistance(g_vm.sprite, &hit);
    // This distance is accepted at once, before the hit sprite is looked at and without the two
    // side traces.
    if (distance == 0x40000000)
        return true;
    const bool big = ConVM_IsEnemyTile(s.picnum) && s.xsize > 56;
    const int32_t limit = big ? 3084 : 768, turn = big ? 48 : 16;
    // The traces run straight ahead, then to each side, and stop at the first that fails.
    return clearShot(distance, hit, limit) && clearShotAt(turn, limit) && clearShotAt(-turn, 768);
}

// With v zero this asks whether the tile is already in the player's pickup history; otherwise it
// adds the tile. Either way the answer is true only if the sprite owns itself, and outside the
// required network mode the history is neither read nor changed.
bool gotWeaponOnce(int32_t v)
{
    if (!(Game_LiveTypeFlags() & 2) || !Game_IsNetworkGame())
        return false;
    PlayerState &ps = vmPlayer();
    const Sprite &s = vmSprite();
    const bool ownedByRunner = s.owner == g_vm.sprite;
    if (v == 0)
    {
        for (int32_t k = 0; k < ps.pickupHistoryCount && k < 255; k++)
            if (ps.pickupHistory[k] == s.picnum)
                return ownedByRunner;
        return false;
    }
    // A full history records nothing more and gives false, which keeps the write below inside 255
    // entries.
    if (ps.pickupHistoryCount >= 255)
        return false;
    ps.pickupHistory[ps.pickupHistoryCount++] = s.picnum;
    return ownedByRunner;
}

bool squished(void)
{
    if (Game_IsGt())
        return false;
    const Sprite &s = vmSprite();
    if (!ConVM_ValidSector(s.sectnum))
        return false;
    const Sector &sec = sectorArray[s.sectnum];
    if (sec.lotag == 23)
        return false;
    int64_t floor = sec.floorz, ceiling = sec.ceilingz;
    // A see-through stacked floor or ceiling is an opening, so 8192 units of room are added on
    // that side. A gap of 2048 would squash, but with one open side it counts as 10240 and does
    // not.
    if (stackGetSectorGroup(s.sectnum, 1) >= 0 && !(sec.floorflags & SECTOR_STACK_OPAQUE))
        floor += 8192;
    if (stackGetSectorGroup(s.sectnum, 0) >= 0 && !(sec.ceilingflags & SECTOR_STACK_OPAQUE))
        ceiling -= 8192;
    const int64_t gap = floor - ceiling;
    // A gap of 5000 squashes only a sprite with palette 1, and only where the sector's lotag isn't
    // negative.
    return gap <= 3071 || (s.palnum == 1 && gap <= 8191 && sec.lotag >= 0);
}

// The sound conditions use the sprite's ang as a slot number in the ambient tables, so it must be
// checked before indexing.
bool ambientIndex(int32_t angle)
{
    return angle >= 0 && angle < AMBIENT_SOUND_SLOTS;
}

} // namespace

// The return value tells whether id was handled here, not whether the condition held. The truth
// goes to ConVM_Branch, which must run once per condition and after the operands are read.
bool ConVM_Condition(int32_t id)
{
    Sprite &s = vmSprite();
    ActorData &a = vmActor();
    PlayerState &ps = vmPlayer();
    const int32_t i = g_vm.sprite;
    bool truth = false;
    switch (id)
    {
    // Script state and timers.
    case CON_IFAI:
        // Words 5, 4 and 1 must match the operand exactly; words 2 and 0 are counts that pass once
        // they reach it.
        truth = a.scriptWord[5] == ConVM_Operand();
        break;
    case CON_IFACTION:
        truth = a.scriptWord[4] == ConVM_Operand();
        break;
    case CON_IFACTIONCOUNT:
        truth = a.scriptWord[2] >= ConVM_Operand();
        break;
    case CON_IFMOVE:
        truth = a.scriptWord[1] == ConVM_Operand();
        break;
    case CON_IFCOUNT:
        truth = a.scriptWord[0] >= ConVM_Operand();
        break;
    case CON_IFRND:
    {
        const int32_t v = ConVM_Operand();
        const uint32_t seed = Game_NextSeed();
        // The top 8 seed bits give 0 to 255, so the chance is v + 1 in 256: v of 0 passes only on
        // 255, v of 127 passes half the time, and 255 or more always passes.
        truth = (int64_t)(seed >> 24) >= 255 - (int64_t)v;
        break;
    }
    case CON_IFACTORNOTSTAYPUT:
        truth = a.stayPutSector == -1;
        break;

    // The sprite.
    case CON_IFACTOR:
        truth = s.picnum == ConVM_Operand();
        break;
    case CON_IFSPRITEPAL:
        truth = s.palnum == ConVM_Operand();
        break;
    case CON_IFSTRENGTH:
        truth = s.extra <= ConVM_Operand();
        break;
    case CON_IFACTORHEALTHG:
        // The operand is cut to 16 bits before comparing, so 65535 is read as -1.
        truth = s.extra > (int16_t)ConVM_Operand();
        break;
    case CON_IFACTORHEALTHL:
        truth = s.extra < (int16_t)ConVM_Operand();
        break;
    case CON_IFDEAD:
        // The player tile is dead at 0 health or below, other sprites only below 0.
        truth = isTile(s, TILEID_APLAYER) ? s.extra - 1 < 0 : s.extra < 0;
        break;
    case CON_IFWASWEAPON:
    case CON_IFSPAWNEDBY:
        truth = a.hitTile == ConVM_Operand();
        break;
    case CON_IFSIZEDOWN:
        // The test itself shrinks the sprite by one each time it runs. From 6 it drops to 5 and
        // passes.
        s.xsize--;
        s.ysize--;
        truth = s.xsize <= 5;
        break;
    case CON_IFNOTMOVING:
        // Only the top two of the low 16 bits count: 0x8000 and 0xC000 pass, 0 and 0x4000 don't.
        truth = (a.moveResult & 0xC000) > 0x4000;
        break;
    case CON_IFHITWEAPON:
        // Asking the question is what applies the pending damage, so the test has a side effect.
        truth = Actor_ApplyPendingDamage(i) >= 0;
        break;
    case CON_IFBULLETNEAR:
        truth = Actor_DodgeProjectile(i) == 1;
        break;
    case CON_IFRESPAWN:
        if (ConVM_IsEnemyTile(s.picnum))
            truth = g_settings.respawnMonsters != 0;
        else if (Actor_IsInventoryTile(&s))
            truth = g_settings.respawnInventory != 0;
        else
            truth = g_settings.respawnItems != 0;
        break;
    case CON_IFHITTRUCK:
    case CON_IFTIPCOW:
        // Moving the mark from 1 to 2 makes this fire once; it fails afterwards until something
        // sets 1 again.
        truth = g_spriteSpecialHit[i] == 1;
        if (truth)
            g_spriteSpecialHit[i] = 2;
        break;
    case CON_IFNOSOUNDS:
        truth = !g_conServices.spriteHasSound(i);
        break;
    case CON_IFSOUNDID:
    {
        // Read into a local first, because an operand read placed after && would be skipped for a
        // bad slot and leave the script position wrong.
        const int32_t v = ConVM_Operand();
        truth = ambientIndex(s.ang) && g_ambientSoundNumbers[s.ang] == v;
        break;
    }
    case CON_IFSOUNDDIST:
    {
        const int32_t v = ConVM_Operand();
        // v of 0 asks whether the player is inside the sound's distance, 1 whether outside. An
        // equal distance or any other v gives false.
        if (ambientIndex(s.ang) && v == 0)
            truth = g_ambientSoundDistances[s.ang] > g_vm.playerDistance;
        else if (ambientIndex(s.ang) && v == 1)
            truth = g_ambientSoundDistances[s.ang] < g_vm.playerDistance;
        break;
    }

    // Space and sectors.
    case CON_IFINWATER:
        truth = ConVM_Sector().lotag == 2;
        break;
    case CON_IFONWATER:
        truth = ConVM_Sector().lotag == 1 && std::llabs((int64_t)s.z - ConVM_Sector().floorz) <= 8191;
        break;
    case CON_IFONMUD:
        // On the mud floor, and standing on it rather than flying over.
        truth = ConVM_ValidSector(s.sectnum) && ConVM_Sector().floorpicnum == GTTILE3073 &&
                std::llabs((int64_t)s.z - ConVM_Sector().floorz) <= 8191;
        break;
    case CON_IFOUTSIDE:
        truth = (ConVM_Sector().ceilingflags & 1) != 0;
        break;
    case CON_IFINSPACE:
    {
        const Sector &sec = ConVM_Sector();
        truth = (sec.ceilingflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.ceilingpicnum);
        break;
    }
    case CON_IFINOUTERSPACE:
    {
        const Sector &sec = ConVM_Sector();
        truth = (sec.floorflags & 1) && sec.ceilingpalnum == 0 && isSpaceTile(sec.floorpicnum);
        break;
    }
    case CON_IFFLOORDISTL:
        // Operands for these heights count in steps of 256 z units, so 32 means 8192. The 64-bit
        // arithmetic keeps large values from overflowing.
        truth = (int64_t)a.floorZ - s.z <= (int64_t)ConVM_Operand() * 256;
        break;
    case CON_IFCEILINGDISTL:
        truth = (int64_t)s.z - a.ceilingZ <= (int64_t)ConVM_Operand() * 256;
        break;
    case CON_IFGAPZL:
        // The division drops the remainder: a gap of 8191 gives 31 and passes an operand of 32,
        // while 8192 does not.
        truth = ((int64_t)a.floorZ - a.ceilingZ) / 256 < ConVM_Operand();
        break;
    case CON_IFAWAYFROMWALL:
        // All four corners of a square 108 units out must lie in the sprite's own sector, so a
        // border with a neighbouring sector fails it just as a solid wall does.
        truth = sectorContainsPoint(s.x + 108, s.y + 108, s.sectnum) == 1 &&
                sectorContainsPoint(s.x - 108, s.y - 108, s.sectnum) == 1 &&
                sectorContainsPoint(s.x + 108, s.y - 108, s.sectnum) == 1 &&
                sectorContainsPoint(s.x - 108, s.y + 108, s.sectnum) == 1;
        break;
    case CON_IFSQUISHED:
        truth = squished();
        if (truth)
        {
            g_conServices.showQuote(10, &ps);
            if (ConVM_IsEnemyTile(s.picnum))
                s.velx = 0;
        }
        break;

    // The player.
    case CON_IFPDISTL:
        truth = g_vm.playerDistance < ConVM_Operand();
        // The branch runs before the sleep check, so the check sees any timer the script has just
        // set. Returning here keeps the shared ConVM_Branch at the end from running a second time.
        ConVM_Branch(truth);
        sleepCheck();
        return true;
    case CON_IFPDISTG:
        truth = g_vm.playerDistance > ConVM_Operand();
        ConVM_Branch(truth);
        sleepCheck();
        return true;
    case CON_IFPHEALTHL:
        truth = ConVM_PlayerSprite().extra < ConVM_Operand();
        break;
    case CON_IFPINVENTORY:
    {
        // Two separate statements fix the reading order; C++ doesn't specify the order in which
        // function arguments are evaluated.
        const int32_t item = ConVM_Operand();
        const int32_t v = ConVM_Operand();
        truth = inventoryHeld(item, v);
        break;
    }
    case CON_IFP:
        truth = playerFlags((uint32_t)ConVM_Operand());
        break;
    case CON_IFHITSPACE:
        truth = (inputBits() & 0x20000000) != 0;
        break;
    case CON_IFGOTWEAPONCE:
        truth = gotWeaponOnce(ConVM_Operand());
        break;
    case CON_IFANGDIFFL:
    {
        const int32_t v = ConVM_Operand();
        truth = std::abs(Actor_AngleDelta(playerAngle(ps), s.ang)) <= v;
        break;
    }
    case CON_IFCANSEETARGET:
    {
        const uint32_t r = ConVM_Draw();
        // The mask 41 leaves eight possible eye heights, from 0 to 10496 units above the sprite's
        // z.
        truth = engineLineOfSight(s.x, s.y, s.z - (int32_t)((r & 41) << 8), s.sectnum, ps.position[0], ps.position[1],
                                  ps.position[2], ConVM_PlayerSprite().sectnum) != 0;
        ConVM_Branch(truth);
        // Set after the branch, so it replaces whatever timer value the branch left behind.
        if (truth)
            a.sleepTimer = 1536;
        return true;
    }
    case CON_IFCANSEE:
        truth = canSee();
        // Unlike the two conditions that trace directly to the player, this sets the timer before
        // the branch, so the branch can still change it.
        if (truth && (s.statnum == 1 || s.statnum == 6))
            a.sleepTimer = 1536;
        break;
    case CON_IFNOCOVER:
        truth = engineLineOfSight(s.x, s.y, s.z, s.sectnum, ps.position[0], ps.position[1], ps.position[2],
                                  ConVM_PlayerSprite().sectnum) != 0;
        ConVM_Branch(truth);
        if (truth)
            a.sleepTimer = 1536;
        return true;
    case CON_IFCANSHOOTTARGET:
        truth = canShootTarget();
        break;
    case CON_IFMULTIPLAYER:
        truth = Game_IsNetworkGame() || g_settings.playerCount > 1;
        break;
    case CON_IFCOOP:
        truth = (Game_LiveTypeFlags() & 1) || g_numPlayers > 2;
        break;
    case CON_IFONMOTO:
        truth = ps.onMotorcycle == 1;
        break;
    case CON_IFONBOAT:
        truth = ps.onBoat == 1;
        break;
    case CON_IFMOTOFAST:
        truth = ps.vehicleSpeed > 60;
        break;
    case CON_IFWIND:
        truth = g_windTime > 0;
        break;
    default:
        // An id not listed here runs no branch and reads no operand, leaving the script position
        // untouched for the caller.
        return false;
    }
    ConVM_Branch(truth);
    return true;
}
