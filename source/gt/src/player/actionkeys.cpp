// The action keys of a tic (pause, inventory, weapon choice, holster, quick kick and turn) and the inventory and
// weapon helpers: picking items, giving ammunition and weapons, the next weapon and what a dying player drops.
#include "playerlogic.h"
#include "playerstate.h"
#include "weapons.h"
#include "weaponspriv.h"

#include "gamestate.h"
#include "ticinput.h"
#include "network.h"
#include "settings.h"

#include "actordata.h"
#include "spawn.h"
#include "tilelabels.h"

#include "music.h"
#include "screentext.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spritesound.h"

#include "baselayer.h"
#include "changecount.h"

using namespace weapons;

namespace
{

// Covers the weapon nibble in bits 8 to 11 and the action bits named below except BIT_AIM. Aim is
// held down rather than pressed, so including it would keep the latch set and block the other
// keys.
constexpr uint32_t LATCH_MASK = 0xFB799F00u;
// These positions must match the ones the input code packs into the bits word.
constexpr uint32_t BIT_NIGHTVISION = 1u << 15, BIT_MEDKIT = 1u << 16, BIT_STEROIDS = 1u << 12;
constexpr uint32_t BIT_HOLSTER = 1u << 19, BIT_INV_LEFT = 1u << 20, BIT_PAUSE = 1u << 21, BIT_KICK = 1u << 22;
constexpr uint32_t BIT_AIM = 1u << 23, BIT_HOLO = 1u << 24, BIT_JETPACK = 1u << 25, BIT_INV_RIGHT = 1u << 27;
constexpr uint32_t BIT_TURN = 1u << 28, BIT_INVENTORY = 1u << 30;

// Item -> its amount slot and its selection quote.
constexpr int32_t ITEM_SLOT[8] = {-1, 9, 0, 3, 4, 7, 2, 10};
// Entry 0 stands for no item. walkInventory keeps its index in 1..7, so neither this entry nor the
// -1 in the slot table is reached from there.
constexpr int32_t ITEM_QUOTE[8] = {0, 3, 90, 91, 88, 101, 89, 6};

// The range test comes first because shifting by a negative or too large count is undefined.
bool owned(const PlayerState &ps, int32_t w)
{
    return w >= 0 && w < 17 && (ps.ownedWeapons & (1u << w)) != 0;
}

int32_t ammoOf(const PlayerState &ps, int32_t w)
{
    return w >= 0 && w < 17 ? ps.ammo[w] : 0;
}

bool usable(const PlayerState &ps, int32_t w)
{
    return owned(ps, w) && ammoOf(ps, w) > 0;
}

// Turns a slot number into the id the switches below work on. A slot outside 0..16 gives -1, which
// falls to their default case.
int32_t idOf(int32_t w)
{
    return w >= 0 && w < 17 ? WeaponIdMap[w] : -1;
}

// A player without a valid sprite reads as health 0, so the key handler treats him like a dead
// one.
int32_t health(const PlayerState &ps)
{
    return validSprite(ps.spriteIndex) ? spriteArray[ps.spriteIndex].extra : 0;
}

void setHealth(PlayerState &ps, int32_t h)
{
    if (validSprite(ps.spriteIndex))
        spriteTrackedSet(spriteArray[ps.spriteIndex].extra, (int16_t)h);
}

void refreshBar(int32_t player, PlayerState &ps)
{
    if (player == g_viewPlayer)
        Player_Extra(&ps).statusRefresh = 1;
}

// The weapon walk of next (+1) and previous (-1) from the current weapon; the target, or -1 for none.
int32_t walkWeapons(PlayerState &ps, int32_t step)
{
    // Works as a ring over slots 0 to 9, in which GROW_WEAPON shares the place of SHRINKER_WEAPON
    // when its bit in subWeapon is set. Besides returning a target, the walk can flip that bit.
    const bool gt = isGt();
    int32_t cur = ps.currentWeapon;
    if (isHt())
    {
        // The alternate weapons have no place of their own in the ring, so the walk starts from
        // the weapon they are paired with.
        if (cur == CHICKEN_WEAPON)
            cur = RPG_WEAPON;
        else if (cur == GROW_WEAPON)
            cur = SHRINKER_WEAPON;
        else if (cur == SLINGBLADE_WEAPON)
            cur = KNEE_WEAPON;
    }
    const int32_t growBit = 1 << GROW_WEAPON;
    auto inWalk = [&](int32_t c)
    { return (c >= 0 && c <= 9) || (!gt && c == GROW_WEAPON && (ps.subWeapon & growBit)); };
    // From a slot outside the ring, next gives slot 1 and previous gives -1, which the caller
    // takes as no choice.
    if (!inWalk(cur))
        return step > 0 ? step : -1;
    int32_t c = cur;
    int32_t refused = 0;
    // A walk that never meets its stop ends with the knee after ten refusals.
    while (inWalk(c) && refused < 10)
    {
        // Leaving GROW_WEAPON continues with the neighbours of the shrinker's place, since its own
        // number lies outside 0 to 9.
        if (c == GROW_WEAPON)
            c = step < 0 ? HANDBOMB_WEAPON : DEVISTATOR_WEAPON;
        else
        {
            c += step;
            if (!gt && c == SHRINKER_WEAPON && (ps.subWeapon & growBit))
                c = GROW_WEAPON;
        }
        // Closes the ring at both ends.
        if (c == -1)
            c = FREEZE_WEAPON;
        else if (c == 10)
            c = KNEE_WEAPON;
        if (usable(ps, c))
            return c;
        // With one half of the pair empty, the walk stops at the other half instead of passing
        // over the place. The bit is changed along with it so that subWeapon agrees with the
        // weapon returned.
        if (!gt && c == GROW_WEAPON && ammoOf(ps, c) <= 0 && usable(ps, SHRINKER_WEAPON))
        {
            ps.subWeapon &= (int16_t)~growBit;
            return SHRINKER_WEAPON;
        }
        if (!gt && c == SHRINKER_WEAPON && owned(ps, c) && ammoOf(ps, c) <= 0 && ammoOf(ps, GROW_WEAPON) > 0)
        {
            ps.subWeapon |= (int16_t)growBit;
            return GROW_WEAPON;
        }
        refused++;
        // The stop compares the slot number with the count of refusals. Going down from slot 4
        // with 3 and 2 unusable, slot 3 is refusal 1 and slot 2 is refusal 2, so the walk ends
        // with the knee there.
        if (c == refused)
            return KNEE_WEAPON;
    }
    return KNEE_WEAPON;
}

// Walks status list 1 for a bomb whose owner is this player's sprite. chooseWeapon uses it to
// offer the remote when the bombs in hand are gone but one is still lying in the world.
bool ownBombInWorld(const PlayerState &ps)
{
    for (int32_t i = spriteLists.statusHead[1]; i >= 0; i = spriteLists.statusNext[i])
        if (spriteArray[i].picnum == HEAVYHBOMB && spriteArray[i].owner == ps.spriteIndex)
            return true;
    return false;
}

// The weapon choice and holster of the tic; false when the tic's processing ends.
bool chooseWeapon(int32_t player, PlayerState &ps, uint32_t &bits)
{
    const bool gt = isGt(), ht = isHt();
    // A missing sprite counts as size 0, which fails the size test below and leaves the weapon
    // alone.
    const int32_t xr = validSprite(ps.spriteIndex) ? spriteArray[ps.spriteIndex].xsize : 0;
    // Returning true skips just the weapon choice and the holster; the caller goes on with the
    // item keys. The 4000 that the kick key puts in gestureCooldown is below the limit here and
    // does not block a choice by itself.
    if (ps.gestureCooldown > 5668 || ps.showEmptyWeapon || ps.weaponFrame || ps.quickKickTimer || ps.kneeCounter ||
        ps.accessCounter || xr <= (gt ? 8 : 32))
        return true;
    // Values 1 to 10 ask for slots 0 to 9, 11 is previous, 12 is next, and 13 and 14 ask for slots
    // 12 and 13. Zero and 15 choose nothing.
    const int32_t v = (int32_t)((bits >> 8) & 15);
    // A weapon is changed just at rest, either fully up (0) or fully holstered (-9). In between,
    // the request is dropped.
    if (ps.weaponRaise == 0 || (ps.weaponHolstered && ps.weaponRaise == -9))
    {
        if (ps.weaponHolstered)
        {
            // A holstered weapon is drawn instead of changed, and the requested slot is not looked
            // at. The added bit leads into the holster step below, whose drawing branch needs
            // weaponRaise at -9.
            bits |= BIT_HOLSTER;
            ps.weaponRaise = -9;
        }
        else
        {
            int32_t target = -1;
            if ((v >= 1 && v <= 10) || v == 13 || v == 14)
                target = v - 1;
            else if (v == 11 || v == 12)
                target = walkWeapons(ps, v == 12 ? 1 : -1);
            // The remote is granted here because the ownership test further down would otherwise
            // refuse it.
            if (target == HANDBOMB_WEAPON && ammoOf(ps, target) <= 0 && ownBombInWorld(ps))
            {
                target = HANDREMOTE_WEAPON;
                ps.ownedWeapons |= 1u << HANDREMOTE_WEAPON;
            }
            // The pairs.
            if (ht && target == KNEE_WEAPON)
            {
                refreshBar(player, ps);
                if (ps.currentWeapon == KNEE_WEAPON)
                {
                    target = SLINGBLADE_WEAPON;
                    ps.subWeapon = 2;
                }
                else if (ps.subWeapon & 2)
                    ps.subWeapon = 0;
            }
            else if (ht && target == RPG_WEAPON)
            {
                refreshBar(player, ps);
                // The second weapon of the pair is taken when the first is already in hand or has
                // no ammunition.
                if (ps.currentWeapon == RPG_WEAPON || ammoOf(ps, RPG_WEAPON) <= 0)
                {
                    target = CHICKEN_WEAPON;
                    ps.subWeapon = 4;
                    // With both weapons of the pair out of reach the whole tic ends, so the
                    // holster, med kit, jetpack and turn keys of this tic are not handled either.
                    if (ammoOf(ps, CHICKEN_WEAPON) <= 0)
                        return false;
                }
                else if ((ps.subWeapon & 4) || ammoOf(ps, CHICKEN_WEAPON) <= 0)
                    ps.subWeapon = 0;
            }
            else if (gt && (target == SHRINKER_WEAPON || target == TRIPBOMB_WEAPON))
            {
                refreshBar(player, ps);
                // Both pairs follow one rule: asking again for the weapon in hand, or for an empty
                // one, gives its partner. With the first weapon of the pair in hand, its key moves
                // to the partner, and from the partner the same key moves back if the first has
                // ammunition.
                const int32_t pair = target == SHRINKER_WEAPON ? GROW_WEAPON : BOWLINGBALL_WEAPON;
                const int16_t pairBit = (int16_t)(1 << pair);
                if (ps.currentWeapon == target || ammoOf(ps, target) <= 0)
                {
                    target = pair;
                    ps.subWeapon = pairBit;
                }
                else if ((ps.subWeapon & pairBit) || ammoOf(ps, pair) <= 0)
                    ps.subWeapon = 0;
            }
            else if (!gt && target == SHRINKER_WEAPON)
            {
                refreshBar(player, ps);
                const int16_t growBit = (int16_t)(1 << GROW_WEAPON);
                // The grow bit remembers which half of the pair was used last. Asking from either
                // half swaps to the other; asking from a third weapon returns to the remembered
                // half unless that one is empty and the other is not.
                if (ps.currentWeapon == GROW_WEAPON)
                    ps.subWeapon &= (int16_t)~growBit;
                else if (ps.currentWeapon == SHRINKER_WEAPON)
                {
                    ps.subWeapon |= growBit;
                    target = GROW_WEAPON;
                }
                else if (ammoOf(ps, GROW_WEAPON) <= 0)
                {
                    if (ammoOf(ps, SHRINKER_WEAPON) > 0)
                        ps.subWeapon &= (int16_t)~growBit;
                }
                else if ((ps.subWeapon & growBit) || ammoOf(ps, SHRINKER_WEAPON) <= 0)
                {
                    ps.subWeapon |= growBit;
                    target = GROW_WEAPON;
                }
            }
            // A pair that resolved to the weapon already in hand ends here without restarting its
            // raise.
            if (target >= 0 && target <= 16 && owned(ps, target) && target != ps.currentWeapon)
            {
                switch (idOf(target))
                {
                // This id is chosen without looking at ammunition.
                case 0:
                    Player_AddWeapon(&ps, target);
                    break;
                case 1:
                case 2:
                case 3:
                case 4:
                case 6:
                case 7:
                case 9:
                case 11:
                    // An empty weapon can still be selected. The old one is kept in
                    // lastFullWeapon, and while showEmptyWeapon is not zero the guard at the top
                    // of this function refuses further choices.
                    if (ammoOf(ps, target) <= 0)
                    {
                        ps.lastFullWeapon = (uint8_t)ps.currentWeapon;
                        ps.showEmptyWeapon = 32;
                    }
                    Player_AddWeapon(&ps, target);
                    break;
                case 12:
                case 16:
                    // Id 12 is taken just when isGt() holds and id 16 just when isHt() holds;
                    // otherwise the choice is ignored.
                    if ((idOf(target) == 12 && !gt) || (idOf(target) == 16 && !ht))
                        break;
                    if (ammoOf(ps, target) <= 0)
                    {
                        ps.lastFullWeapon = (uint8_t)ps.currentWeapon;
                        ps.showEmptyWeapon = 32;
                    }
                    Player_AddWeapon(&ps, target);
                    break;
                case 5:
                case 8:
                    // Unlike the group above, these ids are refused outright when empty.
                    if (ammoOf(ps, target) > 0)
                        Player_AddWeapon(&ps, target);
                    break;
                case 10:
                    // Switches without Player_AddWeapon, so lastWeapon is cleared and weaponRaise
                    // starts at 10, as when drawing from the holster.
                    ps.currentWeapon = (int8_t)target;
                    ps.lastWeapon = -1;
                    ps.weaponRaise = 10;
                    break;
                case 13:
                case 14:
                    if (!ht)
                        break;
                    // Here lastFullWeapon is left as it was.
                    if (ammoOf(ps, target) <= 0)
                        ps.showEmptyWeapon = 32;
                    Player_AddWeapon(&ps, target);
                    break;
                case 15:
                    if (!ht)
                        break;
                    // The sound is placed on the viewed player's sprite, whichever player makes
                    // the choice.
                    if (g_playerState[g_viewPlayer])
                        S_PlaySpriteSound(496, g_playerState[g_viewPlayer]->spriteIndex);
                    Player_AddWeapon(&ps, target);
                    break;
                default:
                    break;
                }
            }
        }
    }
    // The knee cannot be holstered. A weapon chosen earlier in this call has already moved
    // weaponRaise away from 0, so neither branch applies to it in the same tic.
    if ((bits & BIT_HOLSTER) && ps.currentWeapon > KNEE_WEAPON)
    {
        if (!ps.weaponHolstered && ps.weaponRaise == 0)
        {
            ps.weaponHolstered = 1;
            ps.weaponRaise = -1;
            Text_ShowQuote(73, &ps);
        }
        else if (ps.weaponHolstered && ps.weaponRaise == -9)
        {
            // Drawing has to wait until the weapon is all the way down at -9; pressing the key
            // while it is still sinking does nothing.
            ps.weaponHolstered = 0;
            ps.weaponRaise = 10;
            Text_ShowQuote(74, &ps);
        }
    }
    return true;
}

void walkInventory(PlayerState &ps, bool up)
{
    // With nothing selected the walk starts as if on item 1, so going up tries item 2 first and
    // item 1 last.
    int32_t item = ps.inventoryItem == 0 ? 1 : ps.inventoryItem;
    const int32_t step = up ? 1 : -1;
    // Nine steps are more than one full turn of the seven items, so the current item is tried
    // again and stays selected if it is the one item left. With nothing held, the selection does
    // not change.
    for (int32_t k = 0; k < 9; k++)
    {
        item += step;
        if (item > 7)
            item = 1;
        if (item < 1)
            item = 7;
        if (ps.inventoryAmount[ITEM_SLOT[item]] > 0)
        {
            ps.inventoryItem = (uint8_t)item;
            Text_ShowQuote(ITEM_QUOTE[item], &ps);
            return;
        }
    }
}

void useMedKit(PlayerState &ps)
{
    const int32_t h = health(ps), max = ps.maxHealth;
    // A reference, so the assignments below change the player's stock directly.
    int16_t &amount = ps.inventoryAmount[9];
    if (amount <= 0 || h >= max)
        return;
    if (!isGt())
    {
        // Uses just what is missing. With 70 of 100 health, a stock of 50 leaves 20 and full
        // health, while a stock of 25 gives 95 and is used up, after which another item is
        // selected.
        if (amount > max - h)
        {
            amount = (int16_t)(amount - (max - h));
            setHealth(ps, max);
            ps.inventoryItem = 1;
        }
        else
        {
            setHealth(ps, h + amount);
            amount = 0;
            Player_PickInventoryItem(&ps);
        }
        S_PlaySpriteSound(BRAX_USEMEDKIT, ps.spriteIndex);
        return;
    }
    // Here one use costs a fixed 10 even if less is missing: at 95 of 100 health, a stock of 40
    // falls to 30 and health stops at 100. The last 10 or fewer are spent together.
    if (amount > 10)
    {
        amount = (int16_t)(amount - 10);
        setHealth(ps, h + 10 > max ? max : h + 10);
        ps.inventoryItem = 1;
    }
    else
    {
        setHealth(ps, h + amount > max ? max : h + amount);
        amount = 0;
        Player_PickInventoryItem(&ps);
    }
    ps.drinkAmount = (int16_t)(ps.drinkAmount + 10);
    // The sound is left out once drinkAmount passes 100 or while it is already playing on this
    // sprite.
    if (ps.drinkAmount <= 100 && !S_IsPlayingOnSprite(ps.spriteIndex, BRAX_USEMEDKIT))
        S_PlaySpriteSound(BRAX_USEMEDKIT, ps.spriteIndex);
}

void useHolo(int32_t player, PlayerState &ps)
{
    if (isGt())
    {
        const int32_t h = health(ps);
        if (ps.inventoryAmount[3] > 0 && h < ps.maxHealth)
        {
            // Five health cost 400 units. The amount may drop below zero, as from 300 to -100,
            // which is why the tests for an empty slot use <= 0 and not == 0.
            ps.inventoryAmount[3] = (int16_t)(ps.inventoryAmount[3] - 400);
            setHealth(ps, h + 5 > ps.maxHealth ? ps.maxHealth : h + 5);
            ps.drinkAmount = (int16_t)(ps.drinkAmount + 5);
            ps.inventoryItem = 3;
            if (ps.inventoryAmount[3] <= 0)
                Player_PickInventoryItem(&ps);
            if (ps.drinkAmount <= 98 && !S_IsPlayingOnSprite(ps.spriteIndex, 425))
                S_PlaySpriteSound(425, ps.spriteIndex);
        }
        return;
    }
    if (ps.cameraSprite != -1)
        return;
    // A negative decoySprite means no decoy is out. One decoy is allowed at a time, so the same
    // key sends it out and calls it back.
    if (ps.decoySprite < 0 && ps.inventoryAmount[3] > 0)
    {
        ps.inventoryItem = 3;
        // Spawning needs a real sector, as the decoy is placed in the player's own.
        if (ps.sector < 0 || ps.sector >= sectorCount)
            return;
        const int32_t i =
            Spawn_NewSprite(ps.sector, ps.position[0], ps.position[1], ps.position[2] + 7680, (int16_t)APLAYER, -64, 0,
                            0, (int16_t)(roundQ16(ps.angle) & 2047), 0, 0, -1, 10);
        // If no sprite could be made, decoySprite stays negative and the key can be tried again.
        if (i < 0)
            return;
        ps.decoySprite = (int16_t)i;
        g_actor[i].scriptWord[3] = g_actor[i].scriptWord[4] = 0;
        // The player's number is stored in vely so the decoy can be traced back to him.
        spriteTrackedSet(spriteArray[i].vely, (int16_t)player);
        spriteTrackedSet(spriteArray[i].extra, (int16_t)0);
        Text_ShowQuote(47, &ps);
        S_PlaySpriteSound(TELEPORTER, i);
    }
    else if (ps.decoySprite >= 0)
    {
        S_PlaySpriteSound(TELEPORTER, ps.decoySprite);
        // Here the link alone is dropped; the sprite is not deleted in this function.
        ps.decoySprite = -1;
        Text_ShowQuote(48, &ps);
    }
    else
        Text_ShowQuote(49, &ps);
}

void useJetpack(PlayerState &ps)
{
    if (isGt())
    {
        const int32_t h = health(ps);
        if (ps.inventoryAmount[4] > 0 && h < ps.maxHealth)
        {
            if (!S_IsPlayingOnSprite(ps.spriteIndex, 429))
                S_PlaySpriteSound(429, ps.spriteIndex);
            // Five health cost 100 units. Eating also lowers drinkAmount by 5, not below 0, and
            // raises eatAmount by 5, not above 100.
            ps.inventoryAmount[4] = (int16_t)(ps.inventoryAmount[4] - 100);
            if (ps.drinkAmount > 0)
                ps.drinkAmount = (int16_t)(ps.drinkAmount - 5 < 0 ? 0 : ps.drinkAmount - 5);
            ps.eatAmount = (int16_t)(ps.eatAmount + 5 > 100 ? 100 : ps.eatAmount + 5);
            setHealth(ps, h + 5 > ps.maxHealth ? ps.maxHealth : h + 5);
            ps.inventoryItem = 4;
            if (ps.inventoryAmount[4] < 1)
                Player_PickInventoryItem(&ps);
        }
        return;
    }
    if (ps.cameraSprite != -1)
        return;
    if (ps.inventoryAmount[4] <= 0)
    {
        Text_ShowQuote(50, &ps);
        return;
    }
    ps.jetpackOn ^= 1;
    if (ps.jetpackOn)
    {
        ps.inventoryItem = 4;
        // A scream from falling is cut off, since the jetpack ends the fall.
        if (ps.screamVoice > 0)
            S_StopSoundVoices(BRAX_SCREAM, ps.spriteIndex);
        ps.screamVoice = -1;
        S_PlaySpriteSound(BRAX_JETPACK_ON, ps.spriteIndex);
        Text_ShowQuote(52, &ps);
    }
    else
    {
        // Clearing the vertical speed makes the drop after switching off start from rest.
        ps.hardLanding = 0;
        ps.velocity[2] = 0;
        S_PlaySpriteSound(BRAX_JETPACK_OFF, ps.spriteIndex);
        S_StopSpriteSound(BRAX_JETPACK_IDLE, ps.spriteIndex);
        S_StopSpriteSound(BRAX_JETPACK_ON, ps.spriteIndex);
        Text_ShowQuote(53, &ps);
    }
}

} // namespace

// Handles one tic in a fixed order: aim and kick, the latch, pause, then items and weapons. Steps
// that return early cut off the later ones, so moving a block changes which keys work together.
void Player_ProcessActionKeys(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player] || !g_player[player].input)
        return;
    PlayerState &ps = *g_playerState[player];
    uint32_t bits = g_player[player].input->bits;
    const bool gt = isGt();
    if (ps.cheatPhase == 1)
        return;
    const uint8_t aim = (bits & BIT_AIM) ? 1 : 0;
    // Letting go of the aim key starts the return of the view to the centre. This stands before
    // the latch because it must see the release in the very tic it happens.
    if (ps.aimMode == 1 && aim == 0)
        ps.centerViewCounter = 9;
    ps.aimMode = aim;

    if (bits & BIT_KICK)
    {
        if (!gt)
        {
            // The kick stands before the latch, so its own timer keeps a held key from restarting
            // it. With the knee in hand it also waits for the running strike to end.
            if (ps.quickKickTimer == 0 && (ps.currentWeapon != KNEE_WEAPON || ps.weaponFrame == 0))
            {
                ps.quickKickTimer = 14;
                // The kick's message does not push out another message that is still showing.
                if (ps.quoteTimer == 0 || ps.quoteId == 80)
                    Text_ShowQuote(80, &ps);
            }
        }
        else if (ps.gestureCooldown == 0 && (!isHt() || health(ps) >= 1))
        {
            ps.gestureCooldown = 4000;
            if (!g_settings.parentalLock)
                S_PlaySpriteSound(437, ps.spriteIndex);
            const int32_t m = ps.maxHealth, h = health(ps);
            // Below or at nine tenths the gain is 2, above that health goes straight to the
            // maximum. With a maximum of 100, 90 becomes 92 and 91 becomes 100.
            if (h <= m - m / 10)
            {
                setHealth(ps, h + 2);
                ps.lastHealth = (int16_t)(h + 2);
            }
            else if (h < m)
                setHealth(ps, m);
        }
    }

    // The latch makes one press act once. It opens again when all latched bits are up, so a second
    // key pressed while the first is held does nothing.
    if (!(bits & LATCH_MASK))
    {
        ps.actionKeyHeld = 0;
        return;
    }
    if (ps.actionKeyHeld)
        return;
    ps.actionKeyHeld = 1;

    if (bits & BIT_PAUSE)
    {
        keyStatus[KEY_PAUSE_CODE] = 0;
        if (g_settings.pause == 0)
        {
            g_settings.pause = (keyStatus[0x2A] || keyStatus[0x36]) ? 2 : 1;
            S_SetMusicPaused(1);
            S_SetSoundsPaused(1);
        }
        else
        {
            g_settings.pause = 0;
            // Music resumes just when it is enabled in the settings, while the sounds resume
            // regardless.
            if (g_settings.mus_enabled)
                S_SetMusicPaused(0);
            S_SetSoundsPaused(0);
            Player_Extra(&ps).statusRefresh = 1;
        }
    }
    // Both tests follow the pause key, so a dead player can still pause and resume.
    if (g_settings.pause)
        return;
    if (health(ps) < 1)
        return;

    // The use key is turned into the key of the selected item, so the blocks below need no
    // separate path for it. Items 0, 6 and 7 map to no bit and cannot be used this way.
    if ((bits & BIT_INVENTORY) && ps.cameraSprite == -1)
    {
        const uint32_t use[8] = {0, BIT_MEDKIT, BIT_STEROIDS, BIT_HOLO, BIT_JETPACK, BIT_NIGHTVISION, 0, 0};
        if (ps.inventoryItem < 8)
            bits |= use[ps.inventoryItem];
    }
    // When isGt() holds, this same key is handled further down, after the weapon choice.
    if (!gt && (bits & BIT_NIGHTVISION) && ps.inventoryAmount[7] > 0)
    {
        ps.nightVisionOn ^= 1;
        Player_UpdateViewPalette(&ps);
        ps.inventoryItem = 5;
        S_PlaySpriteSound(NITEVISION_ONOFF, ps.spriteIndex);
        Text_ShowQuote(ps.nightVisionOn ? 106 : 107, &ps);
    }
    if (bits & BIT_STEROIDS)
    {
        // A dose starts just from a full 400. Dropping to 399 marks it as begun, so pressing again
        // selects the item without repeating the sound and message.
        if (ps.inventoryAmount[0] == 400)
        {
            ps.inventoryAmount[0] = 399;
            S_PlaySpriteSound(BRAX_TAKEPILLS, ps.spriteIndex);
            Text_ShowQuote(12, &ps);
        }
        if (ps.inventoryAmount[0] > 0)
            ps.inventoryItem = 2;
        // The steroids key ends the tic, so a weapon or item key pressed with it is passed over.
        return;
    }
    // A pending refresh acts like the left key, unless the right key is also down. It stays
    // pending while a camera is in use.
    if (ps.refreshInventory)
        bits |= BIT_INV_LEFT;
    if ((bits & (BIT_INV_LEFT | BIT_INV_RIGHT)) && ps.cameraSprite == -1)
    {
        ps.inventoryShowTime = 52;
        ps.refreshInventory = 0;
        walkInventory(ps, (bits & BIT_INV_RIGHT) != 0);
    }
    const int32_t v = (int32_t)((bits >> 8) & 15);
    // A choice made during the weapon's animation is kept for Player_PickNextWeapon, since
    // chooseWeapon refuses it now. A nibble of 4 stores slot 3; a nibble of 1, slot 0, is not
    // stored.
    if (v - 1 > 0 && ps.weaponFrame != 0)
        ps.pendingWeapon = (int8_t)(v - 1);
    if (!chooseWeapon(player, ps, bits))
        return;
    if (bits & BIT_HOLO)
        useHolo(player, ps);
    if (gt && (bits & BIT_NIGHTVISION) && ps.cameraSprite == -1 && ps.gtItemCooldown == 0)
    {
        ps.gtItemCooldown = 126;
        S_PlaySpriteSound(390, ps.spriteIndex);
        ps.noiseRadius = 16384;
        Player_MakeNoise(player);
        const int32_t h = health(ps);
        if (ps.sector >= 0 && ps.sector < sectorCount && sectorArray[ps.sector].lotag == 857)
        {
            // Sectors tagged 857 give 10 health up to the maximum, other places give 1. Health
            // already above the maximum is left alone rather than cut down to it.
            if (h <= ps.maxHealth)
                setHealth(ps, h + 10 > ps.maxHealth ? ps.maxHealth : h + 10);
        }
        else if (h < ps.maxHealth)
            setHealth(ps, h + 1);
    }
    if (bits & BIT_MEDKIT)
        useMedKit(ps);
    if (bits & BIT_JETPACK)
        useJetpack(ps);
    // Half of the 2048 units of a full circle. A turn still under way is not restarted.
    if ((bits & BIT_TURN) && ps.turnAroundCount == 0)
        ps.turnAroundCount = -1024;
}

// Selects the first item still held, with item 4 ranked before item 3, or 0 when nothing is left.
// It is called after an item runs out, so the selection does not rest on an empty slot.
void Player_PickInventoryItem(PlayerState *ps)
{
    if (!ps)
        return;
    const int32_t order[7] = {1, 2, 4, 3, 5, 6, 7};
    for (int32_t item : order)
        if (ps->inventoryAmount[ITEM_SLOT[item]] > 0)
        {
            ps->inventoryItem = (uint8_t)item;
            return;
        }
    ps->inventoryItem = 0;
}

void Player_AddAmmo(PlayerState *ps, int32_t weapon, int32_t amount)
{
    if (!ps || weapon < 0 || weapon > 16)
        return;
    // The sum is narrowed to 16 bits before the cap, so the caller must keep it within that range.
    // With 190 held, 20 added and a maximum of 200, the result is 200.
    int16_t total = (int16_t)(ps->ammo[weapon] + amount);
    if (total > ps->maxAmmo[weapon])
        total = ps->maxAmmo[weapon];
    ps->ammo[weapon] = total;
}

// Serves both picking up and selecting: a weapon already owned skips the granting part and is just
// brought into hand.
void Player_AddWeapon(PlayerState *ps, int32_t weapon)
{
    if (!ps || weapon < 0 || weapon > 16)
        return;
    const bool gt = isGt(), ht = isHt();
    const uint32_t bit = 1u << weapon;
    // On a vehicle the weapon is recorded but not taken in hand, because the vehicle's own weapon
    // must stay current.
    if (ht && (ps->onMotorcycle || ps->onBoat))
    {
        ps->ownedWeapons |= bit;
        if (weapon == SHRINKER_WEAPON)
        {
            ps->ownedWeapons |= 1u << GROW_WEAPON;
            ps->ammo[GROW_WEAPON] = 1;
        }
        else if (weapon == RPG_WEAPON)
            ps->ownedWeapons |= 1u << CHICKEN_WEAPON;
        else if (weapon == SLINGBLADE_WEAPON)
            ps->ammo[SLINGBLADE_WEAPON] = 1;
        return;
    }
    bool keepCurrent = false;
    if (!(ps->ownedWeapons & bit))
    {
        ps->ownedWeapons |= bit;
        if (weapon == SHRINKER_WEAPON)
        {
            ps->ownedWeapons |= 1u << GROW_WEAPON;
            if (gt)
                ps->ammo[GROW_WEAPON] = 1;
        }
        if (ht && weapon == RPG_WEAPON)
            ps->ownedWeapons |= 1u << CHICKEN_WEAPON;
        if (ht && weapon == SLINGBLADE_WEAPON)
            ps->ammo[SLINGBLADE_WEAPON] = 50;
        // A first pickup of hand bombs leaves the current weapon in hand when isGt() holds;
        // selecting them later switches as usual.
        keepCurrent = gt && weapon == HANDBOMB_WEAPON;
    }
    const int32_t previous = ps->currentWeapon;
    const int32_t chosen = keepCurrent ? previous : weapon;
    ps->meleeFrame = 0;
    // Out of the holster there is no old weapon to lower, so lastWeapon becomes -1 and the raise
    // begins at 10. Otherwise the previous weapon is remembered while the change runs.
    if (ps->weaponHolstered)
    {
        ps->weaponRaise = 10;
        ps->weaponHolstered = 0;
        ps->lastWeapon = -1;
    }
    else
    {
        ps->weaponRaise = -1;
        ps->lastWeapon = (int8_t)previous;
    }
    ps->weaponFrame = 0;
    ps->currentWeapon = (int8_t)chosen;
    int32_t sound = -1;
    // Goes by the weapon given, not the one in hand, so hand bombs that were just picked up sound
    // as themselves.
    switch (idOf(weapon))
    {
    case 0:
    case 5:
    case 8:
    case 10:
    case 15:
        break;
    case 1:
        sound = INSERT_CLIP;
        break;
    case 2:
        sound = SHOTGUN_COCK;
        break;
    default:
        sound = gt ? EJECT_CLIP : SELECT_WEAPON;
        break;
    }
    if (sound >= 0)
        S_PlaySpriteSound(sound, ps->spriteIndex);
}

void Player_PickNextWeapon(PlayerState *ps)
{
    if (!ps)
        return;
    // A choice stored during the animation comes first. It is cleared before it is tested, so an
    // unusable one is forgotten and not tried again.
    if (ps->pendingWeapon >= 0)
    {
        const int32_t w = ps->pendingWeapon;
        ps->pendingWeapon = -1;
        if (w == ps->currentWeapon)
            return;
        if (usable(*ps, w))
        {
            Player_AddWeapon(ps, w);
            return;
        }
    }
    if (usable(*ps, ps->currentWeapon))
        return;
    // Without a valid sprite the player cannot be looked up, and the order of player 0 is used.
    const int32_t slot = validSprite(ps->spriteIndex) ? playerNumberOf(ps->spriteIndex) : 0;
    const uint8_t *order = g_player[slot].weaponOrder;
    int32_t choice = KNEE_WEAPON;
    for (int32_t k = 0; k < 10; k++)
    {
        // Only the bytes 0..10 from the peer's options name weapons.
        const int32_t b = order[k];
        if (b > 10)
            continue;
        // Byte 0 stands for slot 9 and bytes 1 to 10 for slots 0 to 9, so byte 3 means slot 2.
        const int32_t w = b == 0 ? 9 : b - 1;
        // The knee ends the search, so weapons listed after it are never picked automatically.
        if (w == KNEE_WEAPON)
            break;
        if (usable(*ps, w))
        {
            choice = w;
            break;
        }
    }
    // The change is made by hand instead of through Player_AddWeapon, so no selection sound is
    // played.
    ps->lastWeapon = ps->currentWeapon;
    ps->meleeFrame = 0;
    ps->weaponFrame = 0;
    ps->currentWeapon = (int8_t)choice;
    if (ps->weaponHolstered)
    {
        ps->weaponHolstered = 0;
        ps->weaponRaise = 10;
    }
    else
        ps->weaponRaise = -1;
}

void Player_TossWeapon(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    PlayerState &ps = *g_playerState[player];
    if (!validSprite(ps.spriteIndex))
        return;
    if (isHt() && (Game_IsNetworkGame() || g_numPlayers > 1) && (ps.onMotorcycle || ps.onBoat))
    {
        const bool bike = ps.onMotorcycle != 0;
        const int32_t w = bike ? MOTORCYCLE_WEAPON : BOAT_WEAPON;
        const int32_t j = Spawn_Sprite(ps.spriteIndex, bike ? EMPTYBIKE : EMPTYBOAT);
        // The player leaves the vehicle below even if the empty one could not be spawned.
        if (j >= 0)
        {
            spriteTrackedSet(spriteArray[j].ang, (int16_t)(roundQ16(ps.angle) & 2047));
            // Mounting reads the fuel from extra, as the dismount stores it.
            spriteTrackedSet(spriteArray[j].extra, ps.ammo[w]);
        }
        if (bike)
            ps.onMotorcycle = 0;
        else
            ps.onBoat = 0;
        // The vehicle's weapon goes with the vehicle, and the motion state is reset so nothing of
        // the ride carries over.
        ps.ownedWeapons &= ~(1u << w);
        // This is 100 in 16.16 fixed point.
        ps.horizon = 100 << 16;
        ps.vehicleSpeed = 0;
        ps.vehicleLean = 0;
        ps.vehicleOnGround = 0;
    }
    const int32_t w = ps.currentWeapon;
    if (w >= 0 && w <= 16)
    {
        const int32_t r = rnd();
        // One random bit decides: odd drops the pickup if the weapon has one, even may set off an
        // explosion instead, so the two never happen together.
        if (r & 1)
        {
            const int32_t tile = w < WEAPON_PICKUP_COUNT ? WeaponPickupTiles[w] : 0;
            if (tile > 0)
                Spawn_Sprite(ps.spriteIndex, tile);
        }
        else
        {
            const int32_t id = idOf(w);
            // Just these ids explode; for the others an even roll drops nothing.
            if (id == 4 || id == 5 || (isHt() && id == 16))
                Spawn_Sprite(ps.spriteIndex, EXPLOSION2);
        }
    }
    if (isGt())
    {
        for (int32_t k = 0; k < 5; k++)
        {
            if (ps.gtKeys[k] != 1)
                continue;
            const int32_t j = Spawn_Sprite(ps.spriteIndex, ACCESSCARD);
            // Cards 1 to 4 get tags 100 to 103 so that they stay distinct on the floor. Card 0
            // keeps the tag it was spawned with.
            if (j >= 0 && k >= 1)
                spriteTrackedSet(spriteArray[j].lotag, (int16_t)(99 + k));
        }
    }
}
