// The player's weapon firing: start rules and, per weapon and game kind, the frame-by-frame firing sequences.
#include "playerlogic.h"
#include "weapons.h"
#include "weaponspriv.h"

#include "gamestate.h"
#include "network.h"
#include "settings.h"

#include "actordata.h"
#include "actorphysics.h"
#include "spawn.h"
#include "tilelabels.h"

#include "screentext.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spritesound.h"

#include "baselayer.h"
#include "changecount.h"

#include <cstdlib>

using namespace weapons;

namespace
{

// Advances one player's weapon by one tic. Weapon_ProcessFiring deals with the lit dynamite, an
// early reload and the blocks on firing; then, at frame 0 with fire pressed, it asks startRule and
// sets weaponFrame to 1, or at a later frame it runs the sequence of the game in play. A sequence
// raises weaponFrame, branches on the weapon's WeaponIdMap row to shoot, spend and play sounds,
// and ends by putting the frame back to 0. That counter in the player record is the state tying
// the calls together, so a change to one frame number shifts whatever is timed after it.
constexpr uint32_t BIT_CROUCH = 0x2;
constexpr uint32_t BIT_FIRE = 0x4;
constexpr uint32_t BIT_HOLSTER = 0x80000;

// The tic being fired: the player, its record and sprite, its input bits.
struct FireTic
{
    int32_t player;
    // A reference to the live record: what the sequences write is seen at once by the code that
    // runs after them.
    PlayerState &ps;
    int32_t sprite;
    uint32_t bits;
    bool fire() const { return (bits & BIT_FIRE) != 0; }
};

void muzzleFlash(PlayerState &ps)
{
    ps.visibility = 0;
    // The deadline is an engine clock value 32 ticks ahead and is global, so a later flash from
    // any player replaces it.
    g_muzzleFlashDeadline = engineTickClock[0] + 32;
}

void noise(FireTic &t, int32_t radius)
{
    // The position is copied at the moment of the shot, and a new noise overwrites the previous
    // one.
    t.ps.noiseRadius = radius;
    t.ps.noiseActive = 1;
    t.ps.noiseX = t.ps.position[0];
    t.ps.noiseY = t.ps.position[1];
}

void recoil(FireTic &t, int32_t amount)
{
    // In a sector of lotag 857 firing does not push the player at all.
    if (t.ps.sector >= 0 && t.ps.sector < sectorCount && sectorArray[t.ps.sector].lotag == 857)
        return;
    const int32_t a = roundQ16(t.ps.angle);
    // Subtracting the facing direction pushes the player backwards; a larger amount pushes harder.
    t.ps.velocity[0] -= amount * cosA(a);
    t.ps.velocity[1] -= amount * sinA(a);
}

void shell(FireTic &t)
{
    const int32_t j = Spawn_Sprite(t.sprite, SHELL);
    if (j < 0)
        return;
    Sprite &s = spriteArray[j];
    // Turns the shell half round, wrapped to 0 to 2047: an angle of 1500 becomes 476.
    spriteTrackedSet(s.ang, (int16_t)((s.ang + 1024) & 2047));
    spriteTrackedAddShort(&s.velx, 32);
    spriteTrackedAddInt(&s.z, 768);
    Actor_CanMoveForward(j, 0x10001);
}

void shoot(FireTic &t, int32_t tile)
{
    Weapon_Shoot(t.sprite, tile);
}

void next(FireTic &t)
{
    Player_PickNextWeapon(&t.ps);
}

void spend(FireTic &t, int32_t weapon)
{
    // The bound guards the array only. Nothing stops the count from going below zero, so the
    // caller must know that a round is there.
    if (weapon >= 0 && weapon < 17)
        t.ps.ammo[weapon]--;
}

void refreshBar(FireTic &t)
{
    if (t.player == g_viewPlayer)
        Player_Extra(&t.ps).statusRefresh = 1;
}

int32_t currentId(const PlayerState &ps)
{
    // -1 for a number outside the table matches no case: startRule refuses it and both sequences
    // reset the frame to 0.
    return ps.currentWeapon >= 0 && ps.currentWeapon < 17 ? WeaponIdMap[ps.currentWeapon] : -1;
}

bool loaded(const PlayerState &ps)
{
    return ps.currentWeapon >= 0 && ps.currentWeapon < 17 && ps.ammo[ps.currentWeapon] > 0;
}

// A thrown bomb or trip bomb: the created sprite; fast selects GT's doubled speed.
int32_t throwObject(FireTic &t, int32_t tile, int32_t speed, int32_t xvel)
{
    PlayerState &ps = t.ps;
    if (ps.sector < 0 || ps.sector >= sectorCount)
        return -1;
    const int32_t H = viewUp(ps);
    const bool crouched = ps.onGround && (t.bits & BIT_CROUCH);
    // z grows downward, so a standing throw goes up and a crouched one follows the sign of H: with
    // H at 10 the values are -712 and 200.
    const int32_t zvel = crouched ? 20 * H : -20 * H - 512;
    const int32_t a = roundQ16(ps.angle) & 2047;
    const int32_t k =
        Spawn_NewSprite(ps.sector, ps.position[0] + (cosA(a) >> 6), ps.position[1] + (sinA(a) >> 6), ps.position[2],
                        (int16_t)tile, -16, 9, 9, (int16_t)a, (int16_t)xvel, (int16_t)zvel, (int16_t)t.sprite, 1);
    (void)speed;
    if (k < 0)
        return -1;
    Sprite &s = spriteArray[k];
    if (isTez())
    {
        const int32_t r = rnd();
        // A random addition to a base of 90: a draw of 8192 gives 105.
        spriteTrackedSet(s.extra, (int16_t)(90 + (r * 30) / 16384));
    }
    if (crouched)
    {
        spriteTrackedSet(s.vely, (int16_t)3);
        spriteTrackedAddInt(&s.z, 2048);
    }
    // With something less than 512 units ahead, the object is turned back toward the thrower at a
    // third of its speed: 140 becomes 46.
    if (Weapon_SpriteFrontDistance(t.sprite) < 512)
    {
        spriteTrackedSet(s.ang, (int16_t)((s.ang + 1024) & 2047));
        spriteTrackedSet(s.velx, (int16_t)(s.velx / 3));
        spriteTrackedSet(s.velz, (int16_t)(s.velz / 3));
    }
    return k;
}

int32_t throwSpeed(FireTic &t)
{
    return t.ps.onGround && (t.bits & BIT_CROUCH) ? 15 : 140;
}

// Called on every tic of the knee and the sling blade, so a weapon change asked for in mid-swing
// does not wait for the last frame.
void honourPending(FireTic &t)
{
    if (t.ps.pendingWeapon >= 0)
        next(t);
}

// Whether the start rule of the weapon holds; the frame becomes 1 then.
bool startRule(FireTic &t)
{
    PlayerState &ps = t.ps;
    const bool gt = isGt(), ht = isHt();
    // More than a test: some cases spend ammo, play a sound or change bombHoldDelay. Call it once
    // per attempted shot, and only when the weapon is free to start.
    switch (currentId(ps))
    {
    case 0:
    case 15:
        if (currentId(ps) == 15 && !ht)
            return false;
        // The knee waits for a running quick kick to finish. In HT both melee rows also need a
        // count above zero in their ammo slot.
        return ps.quickKickTimer == 0 && (!ht || loaded(ps));
    case 1:
        if (!loaded(ps))
            return false;
        // The pistol pays here, not in its sequence. The clip tests there therefore see the count
        // after this shot.
        spend(t, ps.currentWeapon);
        return true;
    case 2:
        return loaded(ps) && ps.meleeFrame == 0;
    case 3:
    case 4:
        return loaded(ps);
    case 5:
        // Restarts the charge that the sequence builds up while fire is held; without it the last
        // throw's strength would carry over.
        ps.bombHoldDelay = 0;
        return loaded(ps);
    case 6:
        if (!loaded(ps))
            return false;
        S_PlaySpriteSound(SHRINKER_FIRE, t.sprite);
        return true;
    case 7:
        if (!loaded(ps))
            return false;
        // Flips between 0 and 1 with each start, leaving a mark that alternates from shot to shot.
        ps.bombHoldDelay ^= 1;
        if (!gt)
            S_PlaySpriteSound(CAT_FIRE, t.sprite);
        return true;
    case 8:
    {
        if (gt)
            return loaded(ps);
        // Outside GT the place decides, and a yes also stops the player's vertical movement.
        return Weapon_CanPlantTripBomb(&ps);
    }
    case 9:
        if (!loaded(ps))
            return false;
        if (!gt)
            S_PlaySpriteSound(CAT_FIRE, t.sprite);
        return true;
    case 10:
        // No ammo is asked for here; only the charge is cleared.
        ps.bombHoldDelay = 0;
        return true;
    case 11:
        if (!loaded(ps))
            return false;
        S_PlaySpriteSound(gt ? 431 : EXPANDERSHOOT, t.sprite);
        return true;
    case 12:
        return gt && loaded(ps);
    case 13:
    case 14:
    case 16:
        return ht && loaded(ps);
    default:
        return false;
    }
}

void firstGameSequence(FireTic &t)
{
    PlayerState &ps = t.ps;
    const int32_t start = ps.weaponFrame;
    // start is the frame before this tic and f the one after, so start == 6 and f == 7 name the
    // same tic. Cases may overwrite weaponFrame, which leaves both copies as they were.
    const int32_t f = ++ps.weaponFrame;
    const bool tez = isTez();
    switch (currentId(ps))
    {
    case 0:
        if (f == 7)
            shoot(t, KNEE);
        else if (f == 14)
        {
            // Holding fire repeats the kick from frame 1 to 4, picked at random, so the kicks do
            // not come at a fixed rate.
            if (t.fire())
            {
                const int32_t r = rnd();
                ps.weaponFrame = (uint8_t)((r & 3) + 1);
            }
            else
                ps.weaponFrame = 0;
        }
        honourPending(t);
        break;
    case 1:
        if (f == 2)
        {
            shoot(t, SHOTSPARK1);
            S_PlaySpriteSound(PISTOL_FIRE, t.sprite);
            muzzleFlash(ps);
        }
        else if (f == 3)
            Spawn_Sprite(t.sprite, SHELL);
        if (f >= 5)
        {
            const int32_t clip = tez ? 20 : 12;
            const int32_t a = ps.ammo[ps.currentWeapon];
            // A count that is a multiple of the clip means the clip has just run empty. With a
            // clip of 12, 24 rounds left play the reload up to frame 27, while 23 end the shot at
            // frame 5. A count of 0 also ends at 5 and picks another weapon.
            if (a > 0 && a % clip == 0)
            {
                if (f == 5)
                    S_PlaySpriteSound(EJECT_CLIP, t.sprite);
                else if (f == 8)
                    S_PlaySpriteSound(INSERT_CLIP, t.sprite);
                else if (f >= (tez ? 50 : 27))
                {
                    ps.weaponFrame = 0;
                    next(t);
                }
            }
            else
            {
                ps.weaponFrame = 0;
                next(t);
            }
        }
        break;
    case 2:
        if (f == 4)
        {
            // Seven shots for the one round spent after the loop.
            for (int32_t k = 0; k < 7; k++)
                shoot(t, SHOTGUN);
            spend(t, ps.currentWeapon);
            S_PlaySpriteSound(SHOTGUN_FIRE, t.sprite);
            muzzleFlash(ps);
        }
        else if (f == 13)
            next(t);
        else if (f == 15)
            S_PlaySpriteSound(SHOTGUN_COCK, t.sprite);
        else if (f == 17 || f == 20)
            ps.weaponFrame++;
        else if (f == 24)
        {
            const int32_t j = Spawn_Sprite(t.sprite, SHOTGUNSHELL);
            if (j >= 0)
            {
                Sprite &s = spriteArray[j];
                // Reversed for the move call and then turned back, so the shell keeps its own
                // heading: 300 becomes 1324 and then 300 again.
                spriteTrackedSet(s.ang, (int16_t)((s.ang + 1024) & 2047));
                Actor_CanMoveForward(j, 0x10001);
                spriteTrackedSet(s.ang, (int16_t)((s.ang + 1024) & 2047));
            }
            ps.weaponFrame++;
        }
        else if (f == 31)
            ps.weaponFrame = 0;
        break;
    case 3:
        // Shots fall on frames 3, 6, 9 and 12, and letting go of fire is noticed only on those or
        // at 13. Going from 13 to frame 1 makes the next tics 2 and 3, which keeps the spacing at
        // three tics across the wrap.
        if (f <= 12 && f % 3 == 0)
        {
            spend(t, ps.currentWeapon);
            shell(t);
            S_PlaySpriteSound(CHAINGUN_FIRE, t.sprite);
            shoot(t, CHAINGUN);
            muzzleFlash(ps);
            next(t);
            if (!t.fire())
                ps.weaponFrame = 0;
        }
        else if (f == 13)
            ps.weaponFrame = t.fire() ? 1 : 0;
        break;
    case 4:
        if (f == 4)
        {
            spend(t, ps.currentWeapon);
            muzzleFlash(ps);
            shoot(t, RPG);
            next(t);
        }
        else if (f == 20)
            ps.weaponFrame = 0;
        break;
    case 5:
        if (f >= 2 && f <= 11 && t.fire())
            ps.bombHoldDelay++;
        if (start == 6)
        {
            if (t.fire())
            {
                // Keeps the arm drawn back: fireHeld makes Weapon_ProcessFiring return until fire
                // is released, and this tic is then run again with the button up, going on to
                // frame 7.
                ps.weaponFrame = 6;
                ps.fireHeld = 1;
            }
            else
                ps.weaponFrame = 7;
        }
        else if (f == 12)
        {
            spend(t, HANDBOMB_WEAPON);
            // Holding fire from frame 2 until the arm stops counts 6, so a standing throw has
            // speed 140 + 32 * 6 = 332.
            throwObject(t, HEAVYHBOMB, throwSpeed(t), throwSpeed(t) + 32 * ps.bombHoldDelay);
            ps.bombOut = 1;
        }
        else if (f == 20)
        {
            ps.weaponFrame = 0;
            if (tez)
                next(t);
            else
            {
                // The detonator takes over directly, without Player_PickNextWeapon; lastWeapon is
                // cleared because a value left there blocks firing.
                ps.currentWeapon = (int8_t)HANDREMOTE_WEAPON;
                ps.weaponRaise = 10;
                ps.lastWeapon = -1;
            }
        }
        break;
    case 6:
        if (tez)
        {
            if (f == 11)
            {
                spend(t, ps.currentWeapon);
                shoot(t, SHRINKER);
            }
            else if (start >= 30)
            {
                // In this game the flash and the weapon pick come at the end of the recovery, long
                // after the shot on frame 11.
                muzzleFlash(ps);
                next(t);
                ps.weaponFrame = 0;
            }
        }
        else if (start == 11)
        {
            spend(t, ps.currentWeapon);
            shoot(t, SHRINKER);
            muzzleFlash(ps);
            next(t);
            ps.weaponFrame = 0;
        }
        break;
    case 7:
        // One pull fires two rockets, and each spends its own round.
        if (f == 3 || f == 5)
        {
            muzzleFlash(ps);
            shoot(t, RPG);
            spend(t, ps.currentWeapon);
            next(t);
        }
        else if (f == 6)
            ps.weaponFrame = 0;
        break;
    case 8:
        if (f >= 2 && f <= 4)
        {
            // Holds the player's height through the frames up to the planting, so the bomb goes
            // where the start rule looked.
            ps.position[2] = ps.previousPosition[2];
            ps.velocity[2] = 0;
        }
        if (f == 4)
            shoot(t, HANDHOLDINGLASER);
        if (start == 16)
        {
            ps.weaponFrame = 0;
            next(t);
            // Puts the weapon below the screen so that it rises again after the planting.
            ps.weaponRaise = -9;
        }
        break;
    case 9:
        if (f == 3)
        {
            spend(t, ps.currentWeapon);
            muzzleFlash(ps);
            shoot(t, FREEZEBLAST);
            next(t);
        }
        // A player shrunk to 31 or less loses the sequence at once, even on the tic of the shot.
        if (f <= 4 && validSprite(t.sprite) && spriteArray[t.sprite].xsize <= 31)
            ps.weaponFrame = 0;
        else if (start >= 4)
        {
            if (t.fire())
            {
                // Back to frame 1 rather than 0, so held fire skips the start rule; that is why
                // the sound is played again here.
                ps.weaponFrame = 1;
                S_PlaySpriteSound(CAT_FIRE, t.sprite);
            }
            else
                ps.weaponFrame = 0;
        }
        break;
    case 10:
        if (f == 2)
            ps.bombOut = 0;
        else if (f == 10)
        {
            ps.weaponFrame = 0;
            // Once the detonator is done, the player gets back the weapon that belongs to it, if
            // there is ammo for it.
            const int32_t w = tez ? TRIPBOMB_WEAPON : HANDBOMB_WEAPON;
            if (ps.ammo[w] > 0)
                Player_AddWeapon(&ps, w);
            else
                next(t);
        }
        break;
    case 11:
        if (tez)
        {
            if (f == 3)
            {
                spend(t, ps.currentWeapon);
                shoot(t, GROWSPARK);
                // With more than one round left the recovery goes on from frame 4; otherwise the
                // sequence ends at once.
                ps.weaponFrame = ps.ammo[ps.currentWeapon] > 1 ? 4 : 0;
            }
            else if (start >= 30)
            {
                muzzleFlash(ps);
                next(t);
                next(t);
                ps.weaponFrame = 0;
            }
        }
        else if (start == 4)
        {
            spend(t, ps.currentWeapon);
            refreshBar(t);
            shoot(t, GROWSPARK);
            muzzleFlash(ps);
            next(t);
            ps.weaponFrame = 0;
        }
        break;
    default:
        // A row without a sequence must not keep a frame above 0, or the player could not start
        // another shot.
        ps.weaponFrame = 0;
        break;
    }
}

void gtSequence(FireTic &t)
{
    PlayerState &ps = t.ps;
    const int32_t start = ps.weaponFrame;
    const int32_t id = currentId(ps);
    if (id == 3)
    {
        // Each tic of this weapon raises the view by one 16.16 unit, and recoilHorizon counts the
        // units added.
        ps.horizon += 65536;
        ps.recoilHorizon++;
    }
    const int32_t f = ++ps.weaponFrame;
    switch (id)
    {
    case 0:
        if (f == 3)
            S_PlaySpriteSound(426, t.sprite);
        else if (f == 12)
        {
            shoot(t, KNEE);
            noise(t, 1024);
        }
        else if (f == 16)
            ps.weaponFrame = 0;
        honourPending(t);
        break;
    case 1:
        if (f == 2)
        {
            shoot(t, SHOTSPARK1);
            S_PlaySpriteSound(PISTOL_FIRE, t.sprite);
            noise(t, 8192);
            muzzleFlash(ps);
            recoil(t, 16);
        }
        else if (f == 3 && ps.ammo[ps.currentWeapon] <= 0)
        {
            ps.weaponFrame = 0;
            next(t);
            ps.weaponFrame++;
        }
        else if (f >= 22)
        {
            const int32_t a = ps.ammo[ps.currentWeapon];
            // Reloads after every sixth round: 18 left run on to frame 38, while 17 end the shot
            // at 22.
            if (a > 0 && a % 6 == 0)
            {
                if (f == 24)
                    S_PlaySpriteSound(EJECT_CLIP, t.sprite);
                else if (f == 30)
                    S_PlaySpriteSound(INSERT_CLIP, t.sprite);
                else if (f >= 38)
                {
                    ps.weaponFrame = 0;
                    next(t);
                }
            }
            else
            {
                ps.weaponFrame = 0;
                next(t);
            }
        }
        break;
    case 2:
        if (f == 4)
        {
            for (int32_t k = 0; k < 10; k++)
                shoot(t, SHOTGUN);
            spend(t, ps.currentWeapon);
            S_PlaySpriteSound(SHOTGUN_FIRE, t.sprite);
            noise(t, 8192);
            muzzleFlash(ps);
        }
        else if (f == 6)
        {
            // Holding fire on frame 6 adds the second barrel. The first round is already spent,
            // but the test asks for more than one left; shotgunReload must be 0, meaning that both
            // barrels were full at the start.
            if (ps.shotgunReload == 0 && ps.ammo[ps.currentWeapon] > 1 && t.fire())
                ps.shotgunBoth = 1;
        }
        else if (f == 7)
        {
            if (ps.shotgunBoth)
            {
                for (int32_t k = 0; k < 10; k++)
                    shoot(t, SHOTGUN);
                spend(t, ps.currentWeapon);
                S_PlaySpriteSound(SHOTGUN_FIRE, t.sprite);
                recoil(t, 32);
            }
            else
                recoil(t, 16);
        }
        // Three endings. Both barrels fired: reload and finish at 38. First barrel only: finish at
        // 16 and set shotgunReload, so the next shot counts as the second barrel. That second shot
        // reloads and finishes at 28, clearing the flag.
        if (ps.shotgunBoth)
        {
            if (f == 26)
                next(t);
            else if (f == 27)
                S_PlaySpriteSound(SHOTGUN_COCK, t.sprite);
            else if (f == 38)
            {
                ps.weaponFrame = 0;
                ps.shotgunReload = ps.shotgunBoth = 0;
            }
        }
        else if (ps.shotgunReload == 0)
        {
            if (f == 16)
            {
                next(t);
                ps.weaponFrame = 0;
                ps.shotgunReload = 1;
            }
        }
        else
        {
            if (f == 16)
                next(t);
            else if (f == 17)
                S_PlaySpriteSound(SHOTGUN_COCK, t.sprite);
            else if (f == 28)
            {
                ps.weaponFrame = 0;
                ps.shotgunReload = 0;
            }
        }
        break;
    case 3:
        if (f <= 12 && f % 3 == 0)
        {
            spend(t, ps.currentWeapon);
            shell(t);
            S_PlaySpriteSound(CHAINGUN_FIRE, t.sprite);
            shoot(t, CHAINGUN);
            noise(t, 8192);
            muzzleFlash(ps);
            recoil(t, 16);
            next(t);
            if (!t.fire())
                ps.weaponFrame = 0;
        }
        else if (f == 13)
            ps.weaponFrame = t.fire() ? 1 : 0;
        break;
    case 4:
    case 16:
        if (f == 4)
        {
            spend(t, ps.currentWeapon);
            // Rocket and dynamite counts go down together: 10 of each become 9 of each. The throw
            // in case 10 does the same from the other side, and the test for zero keeps the
            // partner's count from going negative.
            if (id == 4 && ps.ammo[HANDBOMB_WEAPON] > 0)
                spend(t, HANDBOMB_WEAPON);
            muzzleFlash(ps);
            shoot(t, id == 4 ? RPG : RPG2);
            noise(t, 32768);
            next(t);
        }
        else if (f == 16)
            S_PlaySpriteSound(450, t.sprite);
        else if (f == 34)
            ps.weaponFrame = 0;
        break;
    case 5:
        if (start == 1)
            S_PlayGlobalSound(401);
        else if (start == 6)
        {
            ps.weaponFrame = 7;
            // With fire still down the sequence waits at frame 7 until the button is released.
            if (t.fire())
                ps.fireHeld = 1;
        }
        else if (f == 20)
        {
            ps.weaponFrame = 0;
            ps.currentWeapon = (int8_t)HANDREMOTE_WEAPON;
            ps.weaponRaise = 10;
            ps.lastWeapon = -1;
            // From here the fuse is live: Weapon_ProcessFiring kills the player if it reaches 0
            // while weaponFrame is at most 4.
            ps.dynamiteFuse = 45;
            ps.dynamiteLit = 1;
            S_PlayGlobalSound(402);
        }
        break;
    case 10:
        if (ps.dynamiteFuse < 0)
            ps.bombOut = 0;
        if (f >= 1 && f <= 11 && t.fire())
            ps.bombHoldDelay++;
        if (f == 12)
        {
            spend(t, HANDBOMB_WEAPON);
            if (ps.ammo[RPG_WEAPON] > 0)
                spend(t, RPG_WEAPON);
            // Twice the first game's speed, with a longer charge: holding through frames 2 to 11
            // counts 10, so a standing throw has 2 * (140 + 320) = 920.
            const int32_t v = 2 * (throwSpeed(t) + 32 * ps.bombHoldDelay);
            throwObject(t, HEAVYHBOMB, throwSpeed(t), v);
            ps.bombOut = 1;
        }
        else if (f == 39)
        {
            ps.bombOut = 0;
            noise(t, 8192);
        }
        else if (f == 40)
        {
            ps.weaponFrame = 0;
            ps.currentWeapon = (int8_t)HANDBOMB_WEAPON;
            ps.lastWeapon = -1;
            ps.dynamiteLit = 0;
            // Resets the fuse along with the lit flag, so the next stick starts with the full 45.
            ps.dynamiteFuse = 45;
            if (ps.ammo[HANDBOMB_WEAPON] > 0)
            {
                Player_AddWeapon(&ps, HANDBOMB_WEAPON);
                ps.weaponRaise = -9;
            }
            else
                next(t);
        }
        break;
    case 6:
        if (start == 1)
        {
            spend(t, ps.currentWeapon);
            shoot(t, SHRINKSPARK);
            next(t);
        }
        else if (f == 21)
            ps.weaponFrame = 0;
        break;
    case 7:
    case 13:
    {
        const int32_t turn = id == 7 ? 16 : 4;
        bool keepTurning = true;
        // Frames run 1, 2, 3, 4 and back to 1, with a shot on every second tic. The view swings
        // one way at frame 2 and back by the same amount at frame 4, so a full round of frames
        // leaves the aim unchanged.
        if (start == 1 || start == 3)
        {
            muzzleFlash(ps);
            S_PlaySpriteSound(CHAINGUN_FIRE, t.sprite);
            shoot(t, id == 7 ? SHOTSPARK1 : CHAINGUN);
            noise(t, 16384);
            const int32_t had = ps.ammo[ps.currentWeapon];
            spend(t, ps.currentWeapon);
            // The row 13 weapon stops when its last round is fired: it neither picks another
            // weapon nor swings the view on that tic.
            if (id == 7 || had >= 2)
                next(t);
            else
            {
                ps.weaponFrame = 0;
                keepTurning = false;
            }
        }
        if (keepTurning && ps.weaponFrame == 2)
            ps.angle += turn << 16;
        else if (keepTurning && ps.weaponFrame == 4)
            ps.angle -= turn << 16;
        if (ps.weaponFrame == 5)
            ps.weaponFrame = 1;
        // Checked on every frame, so letting go stops the gun at once.
        if (!t.fire())
            ps.weaponFrame = 0;
        break;
    }
    case 8:
        if (start == 3)
        {
            refreshBar(t);
            spend(t, ps.currentWeapon);
            // Drops the weapon from the owned set as soon as the bomb is thrown; the switch to
            // another one waits until frame 21.
            ps.ownedWeapons &= ~(1u << ps.currentWeapon);
            const int32_t speed = ps.onGround && (t.bits & BIT_CROUCH) && !(isHt() && ps.onMotorcycle) ? 15 : 32;
            throwObject(t, TRIPBOMBSPRITE, speed, 2 * speed);
        }
        else if (f == 21)
        {
            ps.weaponFrame = 0;
            next(t);
        }
        break;
    case 9:
        // Five shots, on starts 6 to 10, cost the single round spent at frame 9.
        if (start >= 6 && start <= 10)
            shoot(t, FIRELASER);
        if (f == 5)
        {
            S_PlaySpriteSound(CAT_FIRE, t.sprite);
            noise(t, 2048);
        }
        else if (f == 9)
        {
            spend(t, ps.currentWeapon);
            muzzleFlash(ps);
            next(t);
        }
        else if (f == 12)
        {
            recoil(t, 16);
            // The kick lifts the view by 20 units in one tic and adds the same 20 to
            // recoilHorizon, keeping the two in step.
            ps.horizon += 20 << 16;
            ps.recoilHorizon += 20;
        }
        else if (f == 21)
            ps.weaponFrame = 0;
        break;
    case 11:
        if (start >= 3)
        {
            ps.weaponFrame = 0;
            spend(t, ps.currentWeapon);
            refreshBar(t);
            shoot(t, GROWSPARK);
            noise(t, 1024);
            next(t);
        }
        break;
    case 12:
        // The run-up pushes the player on each tic up to start 29; the ball leaves on the next
        // one.
        if (start <= 29)
            Player_PushAlongAngle(&ps);
        else if (start == 30)
        {
            spend(t, ps.currentWeapon);
            S_PlaySpriteSound(354, t.sprite);
            shoot(t, BOWLINGBALL);
            noise(t, 1024);
        }
        if (f == 41)
        {
            ps.weaponFrame = 0;
            ps.ownedWeapons &= ~(1u << ps.currentWeapon);
            next(t);
        }
        break;
    case 14:
        if (start == 3)
        {
            ps.vehicleSpeed -= 20;
            spend(t, ps.currentWeapon);
            shoot(t, GTTILE1790);
        }
        // Runs to start 20 while rounds remain; an empty weapon ends the sequence on the tic that
        // finds the count at 0.
        if (start > 19)
        {
            ps.weaponFrame = 0;
            next(t);
        }
        else if (ps.ammo[ps.currentWeapon] > 0)
            next(t);
        else
            ps.weaponFrame = 0;
        break;
    case 15:
        if (f == 3)
            S_PlaySpriteSound(252, t.sprite);
        else if (f == 8)
        {
            shoot(t, SLINGBLADE);
            noise(t, 1024);
        }
        else if (f == 16)
            ps.weaponFrame = 0;
        honourPending(t);
        break;
    default:
        ps.weaponFrame = 0;
        break;
    }
}

} // namespace

int32_t Weapon_CanPlantTripBomb(PlayerState *ps)
{
    if (!ps || !validSprite(ps->spriteIndex) || ps->sector < 0 || ps->sector >= sectorCount)
        return 0;
    // The -1 fields let a ray that finds nothing fail the test on hit.wall below.
    HitInfo hit = {ps->position[0], ps->position[1], ps->position[2], -1, -1, -1};
    WorldPosition from = {ps->position[0], ps->position[1], ps->position[2]};
    const int32_t a = roundQ16(ps->angle);
    clipTraceRay(&from, ps->sector, cosA(a), sinA(a), viewDown(*ps) * 32, &hit, 0x1000040);
    // The ray has to end on a wall; a sprite in the way refuses the spot.
    if (hit.wall < 0 || hit.sprite >= 0 || hit.sector < 0)
        return 0;
    const Wall &w = wallArray[hit.wall];
    // Masked walls, marked by bit 0x10, and force fields cannot carry a bomb.
    if ((w.cstat & 0x10) || w.maskpicnum == BIGFORCE)
        return 0;
    // Both sides of the wall count: a lotag above 2 in the sector hit or in the one behind it
    // refuses the spot.
    if (sectorArray[hit.sector].lotag > 2 || (w.backsector >= 0 && sectorArray[w.backsector].lotag > 2))
        return 0;
    for (int32_t j = spriteLists.sectorHead[hit.sector]; j >= 0; j = spriteLists.sectorNext[j])
    {
        const Sprite &s = spriteArray[j];
        if (s.picnum != TRIPBOMB || std::abs(s.z - hit.z) >= 3072)
            continue;
        const int64_t dx = s.x - hit.x, dy = s.y - hit.y;
        // 84099 is one less than 290 squared. A bomb already 289 units away (83521) is too close
        // and one at 290 is not, provided its height is within 3072.
        if (dx * dx + dy * dy < 84099)
            return 0;
    }
    const int64_t dx = hit.x - ps->position[0], dy = hit.y - ps->position[1];
    // The same figure limits the reach: a wall at 289 units is accepted, one at 290 (84100) is too
    // far. The products are 64-bit because map distances squared can exceed 32 bits.
    if (dx * dx + dy * dy > 84099)
        return 0;
    // Done only once every test has passed, so a refused spot leaves the player's movement alone.
    ps->position[2] = ps->previousPosition[2];
    ps->velocity[2] = 0;
    return 1;
}

void Weapon_ProcessFiring(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    PlayerState &ps = *g_playerState[player];
    if (!validSprite(ps.spriteIndex))
        return;
    const InputRecord *in = g_player[player].input;
    // A player without an input record counts as pressing nothing, so a running sequence still
    // goes on.
    FireTic t{player, ps, ps.spriteIndex, in ? in->bits : 0u};
    const bool gt = isGt();

    if (gt && ps.dynamiteLit > 0)
    {
        if (g_settings.godMode)
        {
            ps.dynamiteFuse = 45;
            ps.dynamiteLit = 0;
        }
        else if (ps.dynamiteFuse <= 0 && ps.weaponFrame <= 4)
        {
            S_PlayGlobalSound(PIPEBOMB_EXPLODE);
            Player_Gib(&ps);
        }
    }
    if (isTez() && (t.bits & BIT_HOLSTER) && ps.currentWeapon == PISTOL_WEAPON && ps.ammo[PISTOL_WEAPON] > 20)
    {
        // Early reload: the rounds left in the open clip are lost, so 47 becomes 40. Frame 3 lies
        // past the shot on frame 2, and since 40 is a multiple of 20 the sequence goes into its
        // reload at frame 5.
        ps.ammo[PISTOL_WEAPON] = (int16_t)(ps.ammo[PISTOL_WEAPON] - ps.ammo[PISTOL_WEAPON] % 20);
        ps.weaponFrame = 3;
        return;
    }
    const int32_t id = currentId(ps);
    // Advances on every tic these weapons are held, firing or not, since it stands before the
    // returns below.
    if (id == 6 || id == 11 || (gt && (id == 8 || id == 12)) || (isHt() && (id == 0 || id == 15)))
        ps.meleeFrame += 64;
    // Freezes the sequence at its current frame until fire is released; the tic of the release
    // goes on below.
    if (ps.fireHeld)
    {
        if (t.fire())
            return;
        ps.fireHeld = 0;
    }
    if (spriteArray[ps.spriteIndex].ysize < (gt ? 8 : 32) || ps.tipCounter || ps.accessCounter)
        return;

    if (t.fire() && ps.weaponFrame == 0)
    {
        // lastWeapon other than -1 means a weapon change is under way, and no shot may start
        // during it.
        if (ps.endButtonCounter || ps.lastWeapon != -1)
            return;
        if (ps.weaponRaise == 0)
        {
            ps.idleTimer = 777;
            if (!ps.weaponHolstered && startRule(t))
                ps.weaponFrame = 1;
        }
        else if (ps.weaponHolstered && ps.weaponRaise == -9 && ps.gestureCooldown <= 5668)
        {
            ps.idleTimer = 777;
            ps.weaponHolstered = 0;
            ps.weaponRaise = 10;
            Text_ShowQuote(74, &ps);
        }
        // A shot that starts here does not advance on this tic, so the first frame a sequence sees
        // as f is 2.
        return;
    }
    if (ps.weaponFrame > 0)
    {
        if (gt)
            gtSequence(t);
        else
            firstGameSequence(t);
    }
}
