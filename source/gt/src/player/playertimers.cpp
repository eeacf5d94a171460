// The countdowns of a living player each tic: items running out, the quick kick, the key card, the toilet, the
// idle knuckles, GT's drink and food meters and the sequel's world timers.
#include "playerlogic.h"
#include "sectorhit.h"
#include "weapons.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "network.h"

#include "tilelabels.h"

#include "screentext.h"
#include "sounds.h"
#include "spritesound.h"

#include "baselayer.h"
#include "changecount.h"
#include "maprecords.h"

#include <cstdlib>

// Counts one player's timers down by a step per call and does what falls due when a counter
// reaches a set value. Player_UpdateTimers checks the slot and its sprite, then runs the steps in
// a fixed order; HT puts the world timers in front, while GT adds the meters and leaves out the
// inventory items. The order counts where one step feeds another: the idle timer starts the
// knuckle counter, which the last step advances in the same call. The countdowns live in the
// PlayerState, but the wind, the delayed tile change and the knuckle sound flag are globals shared
// by the players.
int32_t g_windDirection = 0;
int32_t g_htDelayedTileSprite = -1;

namespace
{

bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

void playUnlessPlaying(int32_t sound, int32_t sprite)
{
    if (!S_IsPlayingOnSprite(sprite, sound))
        S_PlaySpriteSound(sound, sprite);
}

// A sound the player makes for itself: heard when it is the viewed player or everyone hears every player.
bool audible(int32_t player)
{
    return player == g_viewPlayer || (Game_LiveTypeFlags() & 0x100) != 0;
}

bool singlePlayer(void)
{
    return g_numPlayers <= 1 && !Game_IsNetworkGame();
}

// 1
void runSequelTimers(int32_t player, PlayerState *ps)
{
    // With no wind, a call has a 1 in 128 chance of starting one. Its length is a multiple of 4
    // from 120 to 372, because the mask 252 clears the two low bits; its direction is 0 to 2047,
    // one full turn.
    if (g_windTime <= 0)
    {
        const uint32_t r = Game_NextSeed();
        if (((r >> 16) & 127) == 8)
        {
            const uint32_t time = Game_NextSeed();
            g_windTime = (int32_t)((time >> 14) & 252) + 120;
            const uint32_t direction = Game_NextSeed();
            g_windDirection = (int32_t)((direction >> 16) & 2047);
        }
    }
    else
        g_windTime--;
    // Acts once, on the step from 1 to 0, and then rests at 0 until it is set again.
    if (g_htCountdown > 0 && --g_htCountdown == 0)
    {
        // The sprite was stored by a switch some time ago: it changes only while it is still in use.
        const int32_t i = g_htDelayedTileSprite;
        if (validSprite(i) && spriteArray[i].statnum != SPRITE_FREE && spriteArray[i].picnum >= 0 &&
            spriteArray[i].picnum + 1 < 30720)
            spriteTrackedSet(spriteArray[i].picnum, (int16_t)(spriteArray[i].picnum + 1));
    }
    // Slot 0 alone counts this shared value, so it does not fall faster with more players.
    if (player == 0 && g_htTimerFlags > 0)
        g_htTimerFlags--;
    if (ps->dizzyTimer != 0 && --ps->dizzyTimer != 0)
        ps->swaying = 0;
}

// 2
void runMeters(PlayerState *ps)
{
    if (ps->gtItemCooldown > 0)
        ps->gtItemCooldown--;
    if (ps->dynamiteLit > 0)
    {
        ps->dynamiteLit++;
        ps->dynamiteFuse--;
    }
    // A timer of 0, as in a fresh record, is due on the first call; after that the meter loses one
    // unit every 1024 calls.
    if (--ps->drinkTimer <= 0)
    {
        ps->drinkTimer = 1024;
        if (ps->drinkAmount != 0)
            ps->drinkAmount--;
    }
    // The status bar only reads the meter: it is held at 100 here, so that a full meter empties below.
    if (ps->drinkAmount > 99)
    {
        // The formula below would give 399 for 100. In its range 0 rests at 1647, 50 gives 2047
        // and 51 wraps round to 7.
        ps->drinkAmount = 100;
        ps->drinkGaugeAngle = 400;
    }
    else
        ps->drinkGaugeAngle = (int16_t)((ps->drinkAmount * 8 + 1647) & 2047);
    // Read before the food timer runs, so an amount that drops to 0 in this call still takes the
    // longer path once.
    const bool hungry = ps->eatAmount == 0;
    if (--ps->eatTimer <= 0)
    {
        ps->eatTimer = 1024;
        if (ps->eatAmount != 0)
            ps->eatAmount--;
    }
    // An empty stomach has nothing to show or burp, but a full drink meter must still reach the
    // block that empties it.
    if (hungry && ps->drinkAmount != 100)
    {
        ps->eatGaugeAngle = 1647;
        return;
    }
    // A full drink meter falls from 100 to 91 and halves the food, for example 80 to 40. The drink
    // gauge was set above, so it follows on the next call.
    if (ps->drinkAmount == 100)
    {
        playUnlessPlaying(420, ps->spriteIndex);
        ps->drinkAmount -= 9;
        ps->eatAmount >>= 1;
    }
    ps->eatGaugeAngle = (int16_t)((ps->eatAmount * 8 + 1647) & 2047);
    if (ps->eatAmount > 99)
        ps->eatAmount = 100;
    if (ps->eatAmount < 31)
        return;
    // The draw must fall below the amount, so a fuller stomach burps more often: at 80 the values
    // 0 to 79 pass, at 40 only 0 to 39.
    if ((int32_t)(Game_NextSeed() >> 16) >= ps->eatAmount)
        return;
    const int32_t pick = (int32_t)(Game_NextSeed() >> 16) & 3;
    static const int16_t burps[4] = {404, 422, 423, 424};
    S_PlaySpriteSound(burps[pick], ps->spriteIndex);
    // In single player the burp also leaves a noise of radius 16384 where the player stands and
    // pushes the player; otherwise it is only heard.
    if (singlePlayer())
    {
        ps->noiseRadius = 16384;
        ps->noiseActive = 1;
        ps->noiseX = ps->position[0];
        ps->noiseY = ps->position[1];
        Player_PushAlongAngle(ps);
    }
    // At least 31 is left here, so 31 becomes 27, and the test above then stops further burps
    // until the amount rises again.
    ps->eatAmount = (int16_t)(ps->eatAmount > 4 ? ps->eatAmount - 4 : 0);
}

// 4
void runToilet(int32_t player, PlayerState *ps, bool gt)
{
    if (ps->gestureCooldown == 0)
        return;
    // The cues below compare with exact values, so each comes once per countdown, provided that it
    // starts above them.
    const int32_t n = --ps->gestureCooldown;
    if (gt)
    {
        if (ps->drinkAmount > 66 && n % 26 == 0)
            ps->drinkAmount--;
        if (!g_settings.parentalLock)
        {
            if (n == 4919 || n == 5472)
                S_PlaySpriteSound(433, ps->spriteIndex);
            else if (n == 5014 || n == 5567 || n == 5662)
                S_PlaySpriteSound(434, ps->spriteIndex);
            else if (n == 5072)
                S_PlaySpriteSound(435, ps->spriteIndex);
        }
    }
    // The weapon returns here, 26 tics after the non-GT sounds at 5694. The remaining 5668 tics
    // keep gestureCooldown non-zero.
    if (n == 5668)
    {
        ps->weaponHolstered = 0;
        ps->weaponRaise = 10;
    }
    if (!gt && n == 5694)
    {
        S_PlaySpriteSound(FLUSH_TOILET, ps->spriteIndex);
        if (audible(player))
            S_PlaySpriteSound(BRAX_PISSRELIEF, ps->spriteIndex);
    }
}

// 6
void runBooster(int32_t player, PlayerState *ps, bool gt)
{
    int16_t &amount = ps->inventoryAmount[0];
    // An amount of 400 or more is not counted: the item runs down here only after something else
    // has taken it below 400.
    if (amount < 1 || amount > 399)
        return;
    amount--;
    if (amount == 0)
    {
        Player_PickInventoryItem(ps);
        if (gt)
        {
            ps->drinkAmount = ps->eatAmount = 0;
            ps->drinkGaugeAngle = ps->eatGaugeAngle = 1647;
        }
        if (audible(player))
            S_PlaySpriteSound(gt ? BRAX_TAKEPILLS : BRAX_HARTBEAT, ps->spriteIndex);
        return;
    }
    if (!audible(player))
        return;
    // The mask 0xE ignores the lowest bit, so GT plays on two tics in a row out of 16, such as 33
    // and 32; the other branch plays on every eighth, such as 32 and 24.
    if (gt && !(amount & 0xE))
        S_PlaySpriteSound(BRAX_TAKEPILLS, ps->spriteIndex);
    else if (!gt && !(amount & 0x7))
        S_PlaySpriteSound(BRAX_HARTBEAT, ps->spriteIndex);
}

// 7: one inventory slot counted down while its item is on; true when it runs out on this step.
bool countDownSlot(PlayerState *ps, int32_t slot)
{
    // Only the exact step to 0 reports the end. An item must be switched on with at least 1 left,
    // since from 0 the slot would go to -1 unreported.
    return --ps->inventoryAmount[slot] == 0;
}

void runItems(PlayerState *ps, int32_t pal)
{
    const int32_t sprite = ps->spriteIndex;
    if (ps->nightVisionOn && countDownSlot(ps, 7))
    {
        // The flag goes first, so that the view tint chosen below is the one for a player without
        // the item.
        ps->nightVisionOn = 0;
        Player_PickInventoryItem(ps);
        S_PlaySpriteSound(NITEVISION_ONOFF, sprite);
        Player_UpdateViewPalette(ps);
    }
    if (ps->decoySprite != -1)
    {
        // The amount is tested as it was before the step, so the decoy ends from 1 and also from
        // 0, unlike the slots that use countDownSlot.
        const int32_t before = ps->inventoryAmount[3];
        ps->inventoryAmount[3]--;
        if (before <= 1)
        {
            S_PlaySpriteSound(TELEPORTER, sprite);
            ps->decoySprite = -1;
            Player_PickInventoryItem(ps);
        }
    }
    if (ps->jetpackOn && countDownSlot(ps, 4))
    {
        ps->jetpackOn = 0;
        Player_PickInventoryItem(ps);
        S_PlaySpriteSound(BRAX_JETPACK_OFF, sprite);
        S_StopSpriteSound(BRAX_JETPACK_IDLE, sprite);
        S_StopSpriteSound(BRAX_JETPACK_ON, sprite);
    }
    if (ps->quickKickTimer && pal != 1)
    {
        // Holds the timer's old value plus one, so it ends at 2 and fades over two more tics. The
        // kick itself lands once, on the step from 9 to 8. With palette 1 the timer stands still
        // while lastQuickKick keeps falling.
        ps->lastQuickKick = (uint8_t)(ps->quickKickTimer + 1);
        if (--ps->quickKickTimer == 8)
            Weapon_Shoot(sprite, KNEE);
    }
    else if (ps->lastQuickKick)
        ps->lastQuickKick--;
}

// The key-card bit a switch of this palette takes: palettes 0, 21 and 23.
uint16_t keyBitOf(int32_t pal)
{
    // Other palettes, and the -1 of an invalid switch, give 0, so that clearing the bit changes
    // nothing.
    return pal == 0 ? 0x1 : pal == 21 ? 0x2 : pal == 23 ? 0x4 : 0;
}

// 8
void runKeyCard(int32_t player, PlayerState *ps, int32_t pal)
{
    if (!ps->accessCounter || pal == 1)
        return;
    ps->accessCounter++;
    if (spriteArray[ps->spriteIndex].extra <= 0)
        ps->accessCounter = 12;
    // The switch is worked on step 12, and a stored sprite takes precedence over the wall.
    if (ps->accessCounter == 12)
    {
        if (ps->accessSprite >= 0)
        {
            const int32_t i = ps->accessSprite;
            // Read before the switch is worked, so the card taken matches the palette it had when
            // used: palette 21 turns keyBits 0x7 into 0x5.
            const int32_t switchPal = validSprite(i) ? spriteArray[i].palnum : -1;
            if (validSprite(i))
                Sector_TryActivateSwitch(player, i, 1);
            ps->keyBits &= (uint16_t)~keyBitOf(switchPal);
            ps->accessSprite = -1;
        }
        else
        {
            const int32_t w = ps->accessWall;
            const bool valid = w >= 0 && w < wallCount;
            const int32_t switchPal = valid ? wallArray[w].palnum : -1;
            if (valid)
                Sector_TryActivateSwitch(player, w, 0);
            ps->keyBits &= (uint16_t)~keyBitOf(switchPal);
        }
    }
    // The counter runs on for nine steps after the switch, and at 21 the weapon comes back up.
    if (ps->accessCounter > 20)
    {
        ps->accessCounter = 0;
        ps->weaponRaise = 10;
        ps->weaponFrame = 0;
    }
}

// 9
void runAir(PlayerState *ps)
{
    const bool validSector = ps->sector >= 0 && ps->sector < sectorCount;
    if (validSector && !ps->scubaOn)
    {
        // Only a sector tagged 2 uses up air. Leaving it does not refill airLeft here.
        if (sectorArray[ps->sector].lotag != 2)
            return;
        if (ps->inventoryAmount[2] > 0)
        {
            // Scuba gear goes on by itself before any air is lost; its slot starts to count on the
            // next call.
            ps->scubaOn = 1;
            ps->inventoryItem = 6;
            Text_ShowQuote(76, ps);
            return;
        }
        if (ps->airLeft > 0)
        {
            ps->airLeft--;
            return;
        }
        // Without gear or air the damage grows by 32 on every call.
        ps->pendingDamage += 32;
        if (ps->lastHealth < ps->maxHealth / 2 && ps->lastHealth % 4 == 0)
            S_PlaySpriteSound(BRAX_LONGTERM_PAIN, ps->spriteIndex);
        return;
    }
    // Reached with the gear on or the sector invalid. The gear runs down in whatever sector the
    // player is, and when it is empty the next call falls back on airLeft.
    if (ps->scubaOn && countDownSlot(ps, 2))
    {
        ps->scubaOn = 0;
        Player_PickInventoryItem(ps);
    }
}

// GT's level sound of the first knuckle crack, by episode and level.
int32_t knuckleLevelSound(bool ht)
{
    if (g_gtEndFlag)
        return 391;
    static const int16_t first[7] = {0, 64, 77, 80, 102, 103, 104};
    static const int16_t second[7] = {105, 176, 177, 198, 230, 255, 283};
    const int32_t level = g_settings.level;
    // Keeps the index inside both tables of seven.
    if (level < 0 || level > 6)
        return 391;
    // Level 0 is answered before the table is read, so the 0 that opens it is not used as a sound.
    if (g_settings.episode == 0)
        return level == 0 ? (ht ? 63 : 391) : first[level];
    if (g_settings.episode == 1)
        return second[level];
    return 391;
}

// 10
int32_t runKnuckles(int32_t player, PlayerState *ps, bool gt, bool ht)
{
    if (ps->knuckleCounter == 0)
        return 0;
    ps->knuckleCounter++;
    const int32_t sprite = ps->spriteIndex;
    // The sound comes on step 10 only. In GT the first crack plays the level's sound, and the
    // shared flag then leaves later ones to the branches below.
    if (ps->knuckleCounter == 10)
    {
        if (gt && !g_gtKnuckleSoundPlayed)
        {
            g_gtKnuckleSoundPlayed = 1;
            S_PlaySpriteSound(knuckleLevelSound(ht), sprite);
        }
        else if (totalclock.ticks <= 1024)
        {
            if (!gt)
                S_PlaySpriteSound(BRAX_CRACK_FIRST, sprite);
        }
        else if (audible(player))
        {
            // Which crack is heard changes nothing in the game: the system's random source chooses.
            S_PlaySpriteSound((rand() & 1) ? BRAX_CRACK2 : BRAX_CRACK, sprite);
            if (!gt)
                S_PlaySpriteSound(BRAX_CRACK_FIRST, sprite);
        }
    }
    const InputRecord *input = g_player[player].input;
    // Ends after step 22, or at once when input bit 0x4 is set; that last call still returns 1.
    if (ps->knuckleCounter == 22 || (input && (input->bits & 0x4)))
        ps->knuckleCounter = 0;
    return 1;
}

} // namespace

// Returns 1 while the knuckles are being cracked, otherwise 0. An empty slot or an invalid sprite
// index returns 0 with nothing counted.
int32_t Player_UpdateTimers(int32_t player)
{
    PlayerState *ps = player >= 0 && player < MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (!ps || !validSprite(ps->spriteIndex))
        return 0;
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    const int32_t pal = spriteArray[ps->spriteIndex].palnum;
    if (ht)
        runSequelTimers(player, ps);
    if (gt)
        runMeters(ps);
    // 3
    if (ps->inventoryShowTime > 0)
        ps->inventoryShowTime--;
    if (ps->tipCounter > 0)
        ps->tipCounter--;
    runToilet(player, ps, gt);
    // 5
    if (ps->idleTimer > 0 && --ps->idleTimer == 0)
    {
        // Started at 1 and advanced to 2 by runKnuckles in this same call. The reload repeats the
        // crack every 777 calls unless something else resets idleTimer.
        ps->knuckleCounter = 1;
        ps->idleTimer = 777;
    }
    runBooster(player, ps, gt);
    if (!gt)
        runItems(ps, pal);
    runKeyCard(player, ps, pal);
    runAir(ps);
    return runKnuckles(player, ps, gt, ht);
}
