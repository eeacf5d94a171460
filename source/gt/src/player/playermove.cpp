// One player's tic: entry, sector type, bounds, damage, level-end counters, death, look, and the closing steps.
#include "playerlogic.h"
#include "playermovepriv.h"
#include "world.h"
#include "sectorhit.h"
#include "sectors.h"
#include "vehicles.h"
#include "weapons.h"

#include "demo.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "network.h"

#include "actordata.h"
#include "actorphysics.h"
#include "conscript.h"
#include "debris.h"
#include "gametiles.h"
#include "spawn.h"
#include "tilelabels.h"

#include "screentext.h"
#include "sounddevice.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spritesound.h"

#include "changecount.h"
#include "collision.h"
#include "geometry.h"
#include "maprecords.h"
#include "mixer.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tables.h"

#include <cstdlib>

int32_t g_gtEndFlag = 0;

namespace
{

// Checks the range and nothing more: an index that passes can still name a free sprite, so
// runKnee, which keeps its target across tics, also tests statnum.
bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

// The limit is the map's own sector count, so with an empty map even sector 0 fails;
// Player_ProcessTic relies on that to give up.
bool validSector(int32_t s)
{
    return s >= 0 && s < sectorCount;
}

bool isEnemyTile(int32_t picnum)
{
    // The range test must come first, since picnum indexes g_tile.
    return picnum >= 0 && picnum < GAME_TILE_COUNT && (g_tile[picnum].flags & TILEFLAG_ENEMY_MASK) != 0;
}

WorldPosition viewOf(const PlayerState *ps)
{
    return {ps->position[0], ps->position[1], ps->position[2]};
}

void setView(PlayerState *ps, const WorldPosition &pos)
{
    // Moves the view position alone; the sector and previousPosition stay as they were, so a
    // caller that crosses into another sector must store that itself, as moveDead and
    // checkDeathSectors do.
    ps->position[0] = pos.x;
    ps->position[1] = pos.y;
    ps->position[2] = pos.z;
}

void endLevelForAll(void)
{
    // The players form a linked list starting at 0, and a link outside the valid range ends the
    // walk.
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        if (g_playerState[p])
            g_playerState[p]->modeFlags = PLAYERMODE_EOL;
}

// Step 4: the sector type and the probe radius.
void findSectorType(PlayerTic &t)
{
    // ps->sector must already be valid, which Player_ProcessTic ensures. t.type is a working copy
    // of the sector's lotag: later steps may change it for this tic without touching the map, and
    // code that needs the map's own tag reads sec.lotag instead.
    PlayerState *ps = t.ps;
    const Sector &sec = sectorArray[ps->sector];
    t.type = sec.lotag;
    if (t.gt)
    {
        // z grows downward, so this turns the type to 2 once the view is no higher than 2047 above
        // such a sprite. With the sprite at z 10000, a view z of 7953 or more counts.
        if (t.type == 867)
            for (int32_t j = spriteLists.sectorHead[ps->sector]; j >= 0; j = spriteLists.sectorNext[j])
                if (spriteArray[j].picnum == GTTILE380 && !(ps->position[2] < spriteArray[j].z - 2047))
                    t.type = 2;
        if (t.type == 7777 && g_settings.episode == 1 && g_settings.level == 6)
            g_gtEndFlag = 1;
        if (t.type == 848 && sec.floorpicnum == WATERTILE2)
            t.type = 1;
        // In a type 857 sector the player becomes narrow: clipdist 1 gives a probe radius of 4,
        // against 64 and 163 elsewhere. checkDeathSectors reads the same clipdist to choose its
        // push-out distance of 16 or 164.
        spriteTrackedSet(t.s->clipdist, (uint8_t)(t.type == 857 ? 1 : 64));
        t.probe = t.s->clipdist == 64 ? 163 : 4;
    }
    else
        t.probe = 163;
    // Cleared here every tic; judgeProbeHits sets it again while the floor probe still rests on a
    // flat blocking sprite.
    ps->onSpriteBridge = 0;
}

// Step 5.
void findBounds(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const WorldPosition pos = viewOf(ps);
    {
        // The inner braces end the guard's life right after the probe, before the rest of the step
        // runs.
        const PlayerSelfHidden hidden(t.s);
        clipVerticalBounds(&pos, ps->sector, &t.ceilingZ, &t.ceilingHit, &t.floorZ, &t.floorHit, t.probe,
                           CLIPTYPE_ACTOR);
    }
    // Two pairs of heights are kept. t.floorZ and t.ceilingZ come from the wide probe and may
    // belong to a sprite; ps->floorZ and ps->ceilingZ are taken at the exact point, and
    // judgeProbeHits falls back on the latter when it disregards a sprite overhead.
    stackCeilingFloorZAt(ps->sector, pos.x, pos.y, &ps->ceilingZ, &ps->floorZ);
    t.floorDistance = (int32_t)std::llabs((int64_t)pos.z - ps->floorZ);
    // The top two bits of a hit tell its kind: 0x4000 is a sector, 0xC000 a sprite. A player high
    // above a type 1 floor is handled as in an ordinary sector until he comes within PlayerHeight
    // + 4096 of it.
    if ((t.floorHit & 0xC000) == 0x4000 && t.type == 1 && t.floorDistance > PlayerHeight + 4096)
        t.type = 0;
    g_actor[t.sprite].floorZ = t.floorZ;
    g_actor[t.sprite].ceilingZ = t.ceilingZ;
    // Saved before the slope tilt, the decay and the look keys change both values, so these hold
    // the view as the tic found it.
    ps->previousHorizon = ps->horizon;
    ps->previousHorizonOffset = ps->horizonOffset;
}

// Step 6: a sloped floor tilts the view toward the slope ahead.
void tiltOnSlope(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const Sector &sec = sectorArray[ps->sector];
    if (ps->aimMode != 0 || !ps->onGround || t.type == 2 || !(sec.floorflags & 2))
        return;
    const int32_t a = Game_RoundFixed(ps->angle);
    // Samples the floor a short way ahead along the view angle and compares it with the floor
    // underfoot.
    const int32_t x = ps->position[0] + (Player_Cosine(a) >> 5);
    const int32_t y = ps->position[1] + (Player_Sine(a) >> 5);
    int16_t ahead = ps->sector;
    sectorFindForPoint(x, y, &ahead);
    if (ahead < 0)
        return;
    int32_t k = sectorFloorZAt(&sec, x, y);
    if (ahead != ps->sector)
    {
        const int32_t other = sectorFloorZAt(&sectorArray[ahead], x, y);
        // A step of more than 1024 at a sector border is a ledge, not a continuing slope, and
        // gives no tilt.
        if (std::llabs((int64_t)k - other) > 1024)
            return;
        k = other;
    }
    // Floor ahead that is 2048 higher has a z smaller by 2048, so the tilt is 2048 * 5 >> 11 = 5
    // whole horizon units upward; the product with 65536 turns it into 16.16 fixed point.
    const int64_t tilt = ((int64_t)ps->floorZ * 5 - (int64_t)k * 5) >> 11;
    ps->horizonOffset += (int32_t)(tilt * 65536);
}

// Step 7.
void decayHorizonOffset(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // Replays in the legacy demo format work in whole horizon units: an offset of 40 loses 40 / 8
    // + 1 = 6 and becomes 34. The fraction is rounded away first, so sharing the finer path below
    // would give different views.
    if (t.legacy)
    {
        int32_t h = Game_RoundFixed(ps->horizonOffset);
        if (h > 0)
            h -= (h >> 3) + 1;
        else if (h < 0)
            h += ((-h) >> 3) + 1;
        ps->horizonOffset = h * 65536;
        return;
    }
    int32_t h = ps->horizonOffset;
    if (h > 0)
    {
        // An eighth plus one whole unit, in 16.16 fixed point. The unit can overshoot when less
        // than that is left, hence the stop at zero; the whole-number branch above cannot
        // overshoot.
        h -= (h >> 3) + 65536;
        if (h < 0)
            h = 0;
    }
    else if (h < 0)
    {
        h += ((-h) >> 3) + 65536;
        if (h > 0)
            h = 0;
    }
    ps->horizonOffset = h;
}

// Steps 8 and 9: what the ceiling and floor probes hit.
void judgeProbeHits(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if ((t.ceilingHit & 0xC000) == 0xC000)
    {
        const Sprite &c = spriteArray[t.ceilingHit & 0x3FFF];
        if (c.statnum == 1 && c.extra >= 0)
        {
            // An actor overhead does not count as a ceiling: the plain sector ceiling takes its
            // place for the steps that follow.
            t.ceilingZ = ps->ceilingZ;
            t.ceilingHit = 0;
        }
        else if (t.gt && c.picnum == GTTILE3587)
        {
            // The timer is shared with the floor case below and runs down while such a sprite is
            // touched. At 0 it is set back to 10 and the input is tested in that same tic, so
            // after an attempt the next one comes on the tenth tic of contact.
            if (ps->passThroughTimer > 0)
                ps->passThroughTimer--;
            if (ps->passThroughTimer == 0)
            {
                ps->passThroughTimer = 10;
                if ((t.bits & 1) && !ps->onMotorcycle)
                {
                    t.ceilingZ = ps->ceilingZ;
                    t.ceilingHit = 0;
                }
            }
        }
    }
    if ((t.floorHit & 0xC000) != 0xC000)
        return;
    const Sprite &f = spriteArray[t.floorHit & 0x3FFF];
    // In the sprite's cstat, bit 0x1 means blocking and 0x20 floor-aligned. Standing on such a
    // sprite counts as ordinary ground, so the type of the sector beneath it no longer applies
    // this tic.
    if ((f.cstat & 0x21) == 0x21)
    {
        ps->onSpriteBridge = 1;
        ps->footprintCount = 0;
        t.type = 0;
    }
    else if (t.ht && (ps->onMotorcycle || ps->onBoat))
        Player_VehicleFloorSprite(t, t.floorHit & 0x3FFF);
    else if (isEnemyTile(f.picnum) && f.xsize > 24 && std::llabs((int64_t)t.s->z - f.z) < 21504)
    {
        // The angle points from the player to the enemy underfoot, and subtracting pushes him the
        // opposite way: an enemy at angle 0 lowers the x velocity. This makes him slide off
        // instead of standing on it.
        const int32_t a = geomVectorAngle(f.x - ps->position[0], f.y - ps->position[1]);
        ps->velocity[0] -= Player_Cosine(a) * 16;
        ps->velocity[1] -= Player_Sine(a) * 16;
    }
    if (t.gt && (t.bits & 2) && !ps->onMotorcycle)
    {
        if (f.picnum == GTTILE3587)
        {
            if (ps->passThroughTimer > 0)
                ps->passThroughTimer--;
            if (ps->passThroughTimer == 0)
            {
                ps->passThroughTimer = 10;
                // The sprite's height becomes the ceiling and the floor moves to 1024 below it, so
                // the surface he stood on no longer holds him up.
                t.ceilingZ = f.z;
                t.floorZ = f.z + 1024;
            }
        }
        else if (f.picnum == TOILET || f.picnum == GTTILE2121)
        {
            S_PlaySpriteSound(436, t.sprite);
            ps->gestureCooldown = 4000;
            // takeDamage runs next and reads this meter, so the damage share it gave is already
            // lost in this tic.
            ps->eatAmount = 0;
        }
    }
}

// Step 10: damage since the last tic, with the armor's (GT: booster's and meters') share.
void takeDamage(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    int32_t health = t.s->extra;
    // pendingDamage counts in 1/256 of a health point. An amount below 256 leaves health unchanged
    // and stays pending until further damage adds up to a whole point.
    if (health > 0)
        health -= ps->pendingDamage >> 8;
    if (health < ps->lastHealth)
    {
        // d is negative throughout: the change since lastHealth, covering both pending damage and
        // health that other code took straight from the sprite.
        int32_t d = health - ps->lastHealth;
        ps->pendingDamage = 0;
        if (!t.gt)
        {
            if (ps->inventoryAmount[1] > 0)
            {
                const int32_t r = Player_Random();
                // k is the armor's share and also negative. With a remainder of 10 and d = -20, it
                // is 30 * -20 / 100 = -6: health loses 14 and armor 6. If just 4 armor was left,
                // armor comes to -2, which goes back onto d for a loss of 16, and armor ends at 0.
                const int32_t k = ((r % 30) + 20) * d / 100;
                d -= k;
                int32_t armor = ps->inventoryAmount[1] + k;
                if (armor < 0)
                {
                    d += armor;
                    armor = 0;
                }
                ps->inventoryAmount[1] = (int16_t)armor;
            }
        }
        else
        {
            // Here the share is simply taken off the damage and costs no inventory. An amount of 0
            // or of 400 and above gives no protection.
            if (ps->inventoryAmount[0] >= 1 && ps->inventoryAmount[0] <= 399)
            {
                const int32_t r = Player_Random();
                d -= ((r % 30) + 20) * d / 100;
            }
            // A meter helps within 32 to 64 and not above it. For d = -10, one meter in range
            // leaves -7 and both leave -2.
            const bool drunk = ps->drinkAmount >= 32 && ps->drinkAmount <= 64;
            const bool fed = ps->eatAmount >= 32 && ps->eatAmount <= 64;
            // Three quarters or one quarter, truncated toward zero as integer division does.
            if (drunk && fed)
                d = d / 4;
            else if (drunk || fed)
                d = d * 3 / 4;
        }
        health = ps->lastHealth + d;
    }
    if (health <= 0)
    {
        health = 0;
        ps->inventoryAmount[1] = 0;
    }
    Player_SetHealth(t, health);
    // Kept equal to the sprite's health, so the next tic measures just what has changed since now.
    ps->lastHealth = (int16_t)health;
}

// Step 11; true when the tic ends.
bool runEndButton(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (ps->screenDropTimer > 0)
        ps->screenDropTimer--;
    // Zero means no end button was pressed. Once started, the counter rises by one per tic: the
    // blast and flash come at 28, the level change at 43.
    if (ps->endButtonCounter == 0)
        return false;
    ps->endButtonCounter++;
    if (ps->endButtonCounter == 28)
    {
        if (g_settings.demoMode == 1)
            G_CloseDemoWrite();
        S_PlayGlobalSound(PIPEBOMB_EXPLODE);
        ps->flash[0] = ps->flash[1] = ps->flash[2] = 64;
        ps->flash[3] = 48;
    }
    if (ps->endButtonCounter <= 42)
        return false;
    // The secret exit. The following ordinary level is stored in nextLevel, and secretLevel counts
    // from 1: on level 2 with secretLevel 7, nextLevel becomes 3 and level 6. Outside GT,
    // runExitCountdown later takes nextLevel to lead back from the secret level.
    if (ps->buttonPalette && g_settings.nextLevel == 0)
    {
        endLevelForAll();
        g_settings.nextLevel = (int16_t)(g_settings.level + 1);
        if (g_settings.secretLevel >= 1 && g_settings.secretLevel <= 64)
            g_settings.level = g_settings.secretLevel - 1;
        g_settings.menuLevel = g_settings.level;
    }
    else
        Game_AdvanceLevel();
    ps->endButtonCounter = 0;
    // In GT the rest of the tic still runs after the level change.
    return !t.gt;
}

// Step 12; true when the tic ends.
bool runExitCountdown(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // A value of 1 or less is idle, and the countdown comes to rest at 1. It stands still while
    // the player is dead.
    if (ps->exitCountdown <= 1 || ps->lastHealth <= 0)
        return false;
    ps->exitCountdown--;
    if (ps->exitCountdown == 130)
    {
        if (MV_StopAllVoices())
            g_musicRestart = 2;
        // The sound number comes from the map: only a defined sound is played.
        const int32_t sound = ps->exitSound;
        if (sound >= 0 && sound < MAXSOUNDS && sound <= g_highestSoundIdx && g_sounds[sound].fileName)
            S_PlayGlobalSound(sound);
        Text_ShowQuote(102, ps);
    }
    if (ps->exitCountdown != 1)
        return false;
    endLevelForAll();
    if (t.gt)
    {
        if (g_settings.episode == 0 && g_settings.level == 6)
            g_gtFinalLevel = 1;
        g_settings.level++;
    }
    else if (g_settings.nextLevel != 0)
    {
        g_settings.level = g_settings.nextLevel;
        g_settings.nextLevel = 0;
    }
    else
        g_settings.level++;
    // The level number stays within 0 to 63; past the end it starts again at 0.
    if (g_settings.level > 63)
        g_settings.level = 0;
    g_settings.menuLevel = g_settings.level;
    return true;
}

// Step 13.
void countDown(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // flash[0] to flash[2] hold the colour and flash[3] its strength, which fades by one per tic:
    // the end button's 48 is gone after 48 tics.
    if (ps->flash[3] > 0)
        ps->flash[3]--;
    if (ps->quoteTimer > 0 && --ps->quoteTimer == 0)
    {
        ps->quoteId = 0;
        g_redrawBorder = 1;
    }
    // The game tic counts the same timer down too: a quake lasts half as many tics per player.
    if (g_earthquakeTime > 0)
        g_earthquakeTime--;
}

// Step 14: a dead player sinks or falls, looks level and rolls.
void moveDead(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (g_settings.demoMode == 1 && g_numPlayers <= 1)
        G_CloseDemoWrite();
    // deadCounter is still 0 on the first tic of death, which is what starts the death handling.
    if (ps->deadCounter == 0)
        Player_ProcessDeath(t.player);
    WorldPosition pos = viewOf(ps);
    int16_t sector = ps->sector;
    if (t.type == 2)
    {
        // On a warping sector the body rises, as z grows downward; elsewhere in a type 2 sector
        // the view sinks by 348 per tic until it is within half of PlayerHeight of the floor.
        if (ps->onWarpingSector)
        {
            spriteTrackedSubInt(&t.s->z, 512);
            spriteTrackedSet(t.s->velz, -348);
        }
        else if (t.floorZ - pos.z > (PlayerHeight >> 1))
            pos.z += 348;
        const PlayerSelfHidden hidden(t.s);
        clipSlideMove(&pos, &sector, 0, 0, 164, 1024, 1024, CLIPTYPE_ACTOR);
    }
    setView(ps, pos);
    // Previous values are set equal to the current ones, so a comparison of the two shows no
    // movement but the push-out below.
    for (int k = 0; k < 3; k++)
        ps->previousPosition[k] = ps->position[k];
    ps->previousAngle = ps->angle;
    ps->previousViewBob = ps->viewBob;
    ps->horizon = 100 << 16;
    ps->horizonOffset = 0;
    sectorFindForPoint(pos.x, pos.y, &sector);
    {
        const PlayerSelfHidden hidden(t.s);
        clipPushOut(&pos, &sector, 128, 1024, 5120, CLIPTYPE_ACTOR, 1);
    }
    setView(ps, pos);
    ps->sector = sector;
    // The mask keeps the roll within one turn of 2048. With no more than 4096 between floor and
    // ceiling, the roll stays as it was.
    if (t.floorZ > t.ceilingZ + 4096 && t.s->palnum != 1)
        ps->viewRoll = (int16_t)((((t.floorZ + ps->position[2]) >> 7) + ps->deadCounter) & 2047);
    ps->onWarpingSector = 0;
}

// Step 17.
void lookAndRoll(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    int32_t roll = ps->viewRoll;
    // Half of the roll goes each tic: 24, 12, 6, 3, 2, 0. Halving alone would stick at 1, hence
    // the extra test.
    roll -= roll >> 1;
    if (roll == 1)
        roll = 0;
    int32_t look = ps->lookAngle;
    // A quarter goes each tic. For 1 to 3 the shifted quarter is 0 and the angle would never
    // return to centre, so those values step down by one. While a look key adds 152 per tic, the
    // angle settles at about 600.
    look -= look >> 2;
    if (look >= 1 && look <= 3)
        look--;
    const bool riding = t.ht && ps->onMotorcycle;
    if ((t.bits & 0x40) && !riding)
    {
        look -= 152;
        roll += 24;
    }
    if ((t.bits & 0x80) && !riding)
    {
        look += 152;
        roll -= 24;
    }
    // The roll changes direction as the timer passes 180 and 130 and is left alone below 20, while
    // the look angle jitters by -128 to 127 until the timer ends.
    if (t.ht && ps->dizzyTimer >= 1 && ps->dizzyTimer <= 249)
    {
        if (ps->dizzyTimer >= 180)
            roll += 24;
        else if (ps->dizzyTimer >= 130)
            roll -= 24;
        else if (ps->dizzyTimer >= 20)
            roll += 24;
        const int32_t r = Player_Random();
        look += (r & 255) - 128;
    }
    ps->viewRoll = (int16_t)roll;
    ps->lookAngle = (int16_t)look;
}

// Step 18: the speed measure (the sprite's x velocity) and the weapon sway.
void measureSpeed(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (ps->craneSprite >= 0)
        return;
    // velx still holds the speed measured in the previous tic. While walking, the sway follows the
    // bob; otherwise it moves by 96 per tic to the rest position 1024 and snaps to it when within
    // 96: 1200, 1104, 1024.
    if (t.s->velx >= 32 && ps->onGround && ps->bobCounter != 1024)
        ps->weaponSway = (int16_t)ps->bobCounter;
    else
    {
        const int32_t low = ps->weaponSway & 2047;
        if (low > 1120)
            ps->weaponSway -= 96;
        else if (low >= 928)
            ps->weaponSway = 1024;
        else
            ps->weaponSway += 96;
    }
    // bobOrigin is where rememberPosition last left the player, so the distance covers the
    // movement since then; this step must therefore run before that one. The sum is made in 64
    // bits and capped at 32, so a long jump across the map cannot overflow the root's argument.
    const int64_t dx = (int64_t)ps->position[0] - ps->bobOrigin[0];
    const int64_t dy = (int64_t)ps->position[1] - ps->bobOrigin[1];
    const uint64_t square = (uint64_t)(dx * dx + dy * dy);
    spriteTrackedSet(t.s->velx, (int16_t)geomSqrt(square > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)square));
    // Advances by half the distance covered, so a player standing still does not bob.
    if (ps->onGround)
        ps->bobCounter = (uint16_t)(ps->bobCounter + (t.s->velx >> 1));
}

// Step 19.
void rememberPosition(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // A floor with the MIRROR picture is no place to stand: the player goes back to his last
    // stored position, which is not advanced while he is there. Without a valid sector the same
    // happens, and noClip lifts the rule.
    if (g_settings.noClip || (validSector(ps->sector) && sectorArray[ps->sector].floorpicnum != MIRROR))
    {
        ps->previousPosition[0] = ps->position[0];
        ps->previousPosition[1] = ps->position[1];
    }
    else
    {
        ps->position[0] = ps->previousPosition[0];
        ps->position[1] = ps->previousPosition[1];
    }
    ps->bobOrigin[0] = ps->position[0];
    ps->bobOrigin[1] = ps->position[1];
    ps->previousPosition[2] = ps->position[2];
    ps->previousViewBob = ps->viewBob;
    ps->previousAngle = ps->angle;
    // Plays out a turn over several tics: -1024 takes eight steps of 128 and turns the view by
    // 1024, half a circle.
    if (ps->turnAroundCount < 0)
    {
        ps->turnAroundCount += 128;
        ps->angle += 128 << 16;
    }
}

// Step 20: GT lift sounds and HT sway.
void gtSectorSounds(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (t.type == 17 || (t.ht && t.type == 18))
    {
        // A running animation of the sector's floor height means the lift is moving. The sound is
        // started once and stopped when the animation has ended.
        if (ps->sector >= 0 && ps->sector < MAX_SECTORS && Sector_FindAnimation(&sectorArray[ps->sector].floorz) >= 0)
        {
            if (!S_IsPlayingOnSprite(t.sprite, 432))
                S_PlaySpriteSound(432, t.sprite);
        }
        else
            S_StopSpriteSound(432, -1);
    }
    if (t.ht && ps->swaying)
    {
        ps->bobPhase += 32;
        // One sway takes 64 tics (2048 / 32). The smaller shift makes it 32 times as strong while
        // the player is dizzy.
        ps->viewBob = (int16_t)(Player_Sine(ps->bobPhase) >> (ps->dizzyTimer > 0 ? 2 : 7));
    }
}

// Step 28; true when the tic ends.
bool checkDeathSectors(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const Sector &sec = sectorArray[ps->sector];
    if (t.gt && t.type == 800)
    {
        if (!t.ht)
        {
            Player_Gib(ps);
            return true;
        }
        // In HT the latch makes this happen once; with it set, later tics go on to the checks
        // below.
        if (!ps->deathSectorArmed)
        {
            ps->deathSectorArmed = 1;
            Player_Gib(ps);
            return true;
        }
    }
    // The train's sprite comes from the map's hitag: only a sprite in use counts.
    if (t.type <= 2 && !g_settings.noClip && sec.lotag == 31 && sec.hitag >= 0 && sec.hitag < MAX_SPRITES &&
        spriteArray[sec.hitag].statnum != SPRITE_FREE && spriteArray[sec.hitag].velx != 0 &&
        g_actor[sec.hitag].scriptWord[0] == 0)
    {
        Player_Gib(ps);
        return true;
    }
    // Tests the map's own tag beside t.type: the sector is tagged 1, but an earlier step, such as
    // standing on a flat sprite, has taken that type away for this tic.
    if (t.floorDistance < PlayerHeight && ps->onGround && t.type != 1 && !t.shrunk && sec.lotag == 1 &&
        !(t.ht && (ps->onMotorcycle || ps->onBoat)) && !S_IsPlayingOnSprite(t.sprite, BRAX_ONWATER))
        S_PlaySpriteSound(BRAX_ONWATER, t.sprite);
    // Brings the sprite into the player's sector before the checks below read t.s->sectnum.
    if (ps->sector != t.s->sectnum)
        spriteChangeSector(t.sprite, ps->sector);
    // The crushing checks from here on do not apply to a player without clipping.
    if (g_settings.noClip)
        return false;
    WorldPosition pos = viewOf(ps);
    int16_t sector = ps->sector;
    const int32_t walldist = t.gt && t.s->clipdist != 64 ? 16 : 164;
    int32_t pushed;
    {
        const PlayerSelfHidden hidden(t.s);
        pushed = clipPushOut(&pos, &sector, walldist, 1024, 1024, CLIPTYPE_ACTOR, 1);
    }
    setView(ps, pos);
    ps->sector = sector;
    auto operates = [](int32_t lotag) { return Sector_IsOpeningTag(lotag) || Sector_IsOperableTag(lotag); };
    // A negative result means the push-out failed. If there is also no clear way out, the player
    // is crushed; a door or lift he is stuck in is operated first, unless its lotag is negative.
    if (pushed < 0 && Actor_LongestClearAngle(t.sprite, 8) < 512)
    {
        const int32_t own = t.s->sectnum;
        if (validSector(own) && sectorArray[own].lotag < 0)
        {
            Player_Gib(ps);
            return true;
        }
        if (validSector(own) && operates(sectorArray[own].lotag))
            Sector_OperateWithActivators(own, t.sprite);
        Player_Gib(ps);
        return true;
    }
    const ActorData &a = g_actor[t.sprite];
    // Too little headroom operates the sector the player is in, such as a door closing on him,
    // without hurting him. The first test uses the heights stored for the actor, the second this
    // tic's probe.
    if (std::llabs((int64_t)a.floorZ - a.ceilingZ) < 12288)
    {
        const int32_t own = t.s->sectnum;
        if (validSector(own) && operates(sectorArray[own].lotag))
            Sector_OperateWithActivators(own, t.sprite);
    }
    else if (std::llabs((int64_t)t.floorZ - t.ceilingZ) < 8192 && validSector(ps->sector) &&
             operates(sectorArray[ps->sector].lotag))
        Sector_OperateWithActivators(ps->sector, t.sprite);
    if (t.gt && validSector(ps->sector) &&
        std::llabs((int64_t)sectorArray[ps->sector].floorz - sectorArray[ps->sector].ceilingz) <= 3071)
    {
        Player_Gib(ps);
        return true;
    }
    return false;
}

// Step 29.
void lookUpAndDown(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const uint32_t b = t.bits;
    const int32_t run = (b & 0x20) ? 2 : 1;
    bool acted = false;
    // A nonzero counter pulls the view back to the middle, one step per tic.
    if ((b & 0x40000) || ps->hardLanding)
        ps->centerViewCounter = 9;
    // Bits 0x2000 and 0x4000 move the view by 12 units and let it return on release, because they
    // arm the counter; 0x8 and 0x10 move it by 6 and leave it there. Bit 0x20 doubles the step.
    if (b & 0x2000)
    {
        ps->horizon += (12 * run) << 16;
        ps->centerViewCounter = 9;
        acted = true;
    }
    else if (b & 0x4000)
    {
        ps->horizon -= (12 * run) << 16;
        ps->centerViewCounter = 9;
        acted = true;
    }
    else if (!(t.ht && ps->onMotorcycle) && (b & 0x8))
    {
        ps->horizon += (6 * run) << 16;
        acted = true;
    }
    else if (!(t.ht && ps->onMotorcycle) && (b & 0x10))
    {
        ps->horizon -= (6 * run) << 16;
        acted = true;
    }
    if (t.gt && ps->recoilHorizon != 0 && ps->weaponFrame == 0)
    {
        if (ps->recoilHorizon > 1)
        {
            // Half of the recoil, rounded up, comes off each tic: 7 gives steps of 4, 2 and 1, so
            // the view drops by exactly the recoil stored.
            const int32_t half = (ps->recoilHorizon + 1) >> 1;
            ps->recoilHorizon = (int16_t)(ps->recoilHorizon - half);
            ps->horizon -= half << 16;
        }
        else if (ps->recoilHorizon == 1)
        {
            ps->recoilHorizon = 0;
            ps->horizon -= 1 << 16;
        }
    }
    if (ps->centerViewCounter && !(b & (0x2000 | 0x4000)))
    {
        ps->centerViewCounter--;
        if (t.legacy)
        {
            const int32_t h = Game_RoundFixed(ps->horizon);
            // Closes about a third of the distance to the middle: 160 becomes 160 + 33 - 53 = 140.
            // Rounding can leave it just beside 100, which the snap at the end corrects.
            ps->horizon = (h + 33 - h / 3) << 16;
        }
        else
            ps->horizon = ps->horizon - ps->horizon / 3 + (33 << 16);
        acted = true;
    }
    if (ps->hardLanding)
    {
        ps->hardLanding--;
        // The counter drops first, so a landing of 3 lowers the view by 32, then 16, then 0.
        ps->horizon -= (ps->hardLanding * 16) << 16;
    }
    if (!t.legacy || ps->aimMode)
        ps->horizon += t.input->horizon;
    if (ps->horizon < -(99 << 16))
        ps->horizon = -(99 << 16);
    if (ps->horizon > (299 << 16))
        ps->horizon = 299 << 16;
    // Outside legacy replays the snap needs a look key or the centring in this tic; otherwise fine
    // aiming near the middle would keep being pulled to 100.
    const bool snap = t.legacy ? ps->aimMode == 0 : acted;
    if (snap && !(t.gt && ps->recoilHorizon != 0))
    {
        if (ps->horizon > (95 << 16) && ps->horizon < (105 << 16))
            ps->horizon = 100 << 16;
        if (ps->horizonOffset > -(5 << 16) && ps->horizonOffset < (5 << 16))
            ps->horizonOffset = 0;
    }
}

// Step 30; true when the tic ends.
bool runEmptyWeapon(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (ps->showEmptyWeapon == 0)
        return false;
    ps->showEmptyWeapon--;
    // Outside GT the switch comes when the counter reaches 0, in GT one tic earlier at 1; the tic
    // after that merely clears it.
    if (!t.gt && ps->showEmptyWeapon == 0)
    {
        // GROW_WEAPON's bit in subWeapon is set or cleared first, so that it is in place when
        // Player_AddWeapon selects the weapon.
        if (ps->lastFullWeapon == GROW_WEAPON)
            ps->subWeapon = (int16_t)(ps->subWeapon | (1 << GROW_WEAPON));
        else if (ps->lastFullWeapon == SHRINKER_WEAPON)
            ps->subWeapon = (int16_t)(ps->subWeapon & ~(1 << GROW_WEAPON));
        Player_AddWeapon(ps, ps->lastFullWeapon);
        return true;
    }
    if (t.gt && ps->showEmptyWeapon == 1)
    {
        Player_AddWeapon(ps, ps->lastFullWeapon);
        return true;
    }
    return false;
}

// Expects a tile id from GameTiles_IdOf, not a picnum. For these props runKnee triggers the
// respawns linked to the sprite and counts no kill.
bool isRespawnedProp(int16_t id, bool gt)
{
    if (id == TILEID_NAKED1 || id == TILEID_STATUE || id == TILEID_FEM10)
        return true;
    if (gt)
        return false;
    const int16_t women[] = {TILEID_PODFEM1, TILEID_FEM1, TILEID_FEM2, TILEID_FEM3, TILEID_FEM4,
                             TILEID_FEM5,    TILEID_FEM6, TILEID_FEM7, TILEID_FEM8, TILEID_FEM9};
    for (int16_t w : women)
        if (id == w)
            return true;
    return false;
}

// Step 31: the knee animation and what it squashes at its end.
void runKnee(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (ps->kneeCounter == 0)
        return;
    // Runs after lookUpAndDown, so the view dips by 48 each tic and the counter set here starts to
    // bring it back in the next one.
    ps->horizon -= 48 << 16;
    ps->centerViewCounter = 9;
    ps->kneeCounter++;
    // The target is a sprite index kept across tics: it is read only while it names a sprite.
    const int32_t target = ps->squishTarget;
    const bool valid = validSprite(target) && spriteArray[target].statnum != SPRITE_FREE;
    if (ps->kneeCounter > 15)
    {
        ps->kneeCounter = 0;
        ps->weaponHolstered = 0;
        // Turns a lowered weapon's negative position into a positive one, from which raiseWeapon
        // counts down to 0: -9 becomes 9.
        ps->weaponRaise = (int8_t)std::abs(ps->weaponRaise);
        // Distance is judged at the end of the animation, so a target that has got away by then is
        // spared. Guts, blood and sound take their place from the target and must come before it
        // is deleted.
        if (valid && Actor_SpriteDistance3D(t.sprite, target) < 1400)
        {
            Actor_ScatterGuts(target, (int16_t)JIBS6, 7);
            Spawn_Sprite(target, BLOODPOOL);
            S_PlaySpriteSound(SQUISHED, target);
            Sprite &v = spriteArray[target];
            const int16_t id = GameTiles_IdOf(v.picnum);
            if (isRespawnedProp(id, t.gt))
            {
                if (v.vely)
                    Sector_TriggerRespawns(v.vely);
                A_DeleteSprite(target);
            }
            else if (v.picnum == APLAYER)
            {
                // A player's sprite carries his player number in vely. It is not deleted like the
                // others; the player is gibbed and the attacker noted.
                const int32_t other = Game_PlayerOfSprite(v.vely);
                if (g_playerState[other])
                {
                    Player_Gib(g_playerState[other]);
                    g_playerState[other]->lastAttackerPlayer = (uint8_t)t.player;
                }
            }
            else
            {
                if (isEnemyTile(v.picnum))
                    ps->enemiesKilled++;
                A_DeleteSprite(target);
            }
        }
        ps->squishTarget = -1;
    }
    else if (valid)
    {
        const Sprite &v = spriteArray[target];
        const int32_t a = Game_RoundFixed(ps->angle);
        const int32_t to = geomVectorAngle(v.x - ps->position[0], v.y - ps->position[1]);
        // Turns a quarter of the remaining angle toward the target per tic: 256 apart gives 64,
        // then 192 gives 48.
        ps->angle += (Actor_AngleDelta(a, to) >> 2) << 16;
    }
}

// Step 33.
void raiseWeapon(PlayerState *ps)
{
    // At -9 the weapon is fully lowered. A pending change in lastWeapon brings the next one up
    // from 10, even if holstered; with none pending, a holstered weapon stays down. Other values
    // fall by one per tic, resting at 0 when coming from above and at -9 from below.
    if (ps->weaponRaise == -9)
    {
        if (ps->lastWeapon >= 0)
        {
            ps->weaponRaise = 10;
            ps->lastWeapon = -1;
        }
        else if (!ps->weaponHolstered)
            ps->weaponRaise = 10;
    }
    else if (ps->weaponRaise != 0)
        ps->weaponRaise--;
}

} // namespace

int32_t Player_Random(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

void Player_SetHealth(PlayerTic &t, int32_t health)
{
    spriteTrackedSet(t.s->extra, (int16_t)health);
}

int32_t Player_Sine(int32_t a)
{
    // A full turn is 2048, and the mask wraps any angle into it, negative ones too: -512 reads
    // entry 1536.
    return SineTable[a & 2047];
}

int32_t Player_Cosine(int32_t a)
{
    // Cosine is the sine a quarter turn, 512, further on.
    return SineTable[(a + 512) & 2047];
}

// Runs one tic in a fixed order, with the PlayerTic t carrying the sector type, probe heights and
// input from step to step. Surroundings and damage come first, then the level-end counters, which
// may end the tic. A dead player or one watching through a camera leaves early. The living go on
// to look, movement and crushing checks, and finish with the weapon. Steps that return true have
// ended the tic, so nothing after them may run.
void Player_ProcessTic(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_player[player].connected)
        return;
    PlayerState *ps = g_playerState[player];
    const InputRecord *input = g_player[player].input;
    if (!ps || !input || !validSprite(ps->spriteIndex))
        return;
    PlayerTic t;
    t.player = player;
    t.ps = ps;
    t.sprite = ps->spriteIndex;
    t.s = &spriteArray[t.sprite];
    t.input = input;
    t.gt = Game_IsGt();
    t.ht = Game_IsHt();
    t.legacy = g_settings.demoMode == 2 && g_demoLegacyFormat;

    // 1
    ps->levelTime++;
    // During a cheat phase the bits read as 0, so the steps that test t.bits see no key held.
    t.bits = ps->cheatPhase > 0 ? 0 : input->bits;
    if (t.gt)
        g_gtWorldUpdateValue = t.ht ? 1 : player;
    // 2
    if (t.ht && (ps->onMotorcycle || ps->onBoat))
        Player_RideVehicle(t);
    // 3
    if (ps->sector == -1)
    {
        // Sector -1 means the player has left the map, which kills him unless he is already dead
        // or has clipping off. Sector 0 then stands in, because the steps below index sectorArray
        // with it.
        if (t.s->extra > 0 && !g_settings.noClip)
        {
            Player_Gib(ps);
            S_PlaySpriteSound(SQUISHED, t.sprite);
        }
        ps->sector = 0;
    }
    if (!validSector(ps->sector))
        ps->sector = 0;
    if (!validSector(ps->sector))
        return;
    t.shrunk = t.s->ysize < (t.gt ? 8 : 32);
    // 4 to 10
    findSectorType(t);
    findBounds(t);
    tiltOnSlope(t);
    decayHorizonOffset(t);
    judgeProbeHits(t);
    takeDamage(t);
    // 11 to 13
    if (runEndButton(t) || runExitCountdown(t))
        return;
    countDown(t);
    // 14
    if (t.s->extra <= 0)
    {
        // Health is tested after takeDamage, so a player killed in this tic is already handled as
        // dead here.
        moveDead(t);
        return;
    }
    // 15
    if (ps->transporterHold > 0)
    {
        // Counts back to 0 from either side. On a warping sector it goes from 1 to 2 instead of 0,
        // so the hold lasts until the player has left it.
        if (--ps->transporterHold == 0 && ps->onWarpingSector)
            ps->transporterHold = 2;
    }
    else if (ps->transporterHold < 0)
        ps->transporterHold++;
    // 16
    if (ps->cameraSprite != -1)
    {
        // While a camera is watched the player does not move; the timers run on, and the hand
        // remote can still be fired.
        Player_SnapToViewSprite(ps);
        Player_UpdateTimers(player);
        if (ps->currentWeapon == HANDREMOTE_WEAPON)
            Weapon_ProcessFiring(player);
        return;
    }
    // 17 to 20
    lookAndRoll(t);
    measureSpeed(t);
    // Must follow measureSpeed, which needs the old bobOrigin, and precede the movement steps, so
    // that the previous values hold the state before the move.
    rememberPosition(t);
    if (t.gt)
        gtSectorSounds(t);
    // 21 to 27
    Player_MoveVertical(t);
    Player_Turn(t);
    Player_FloorDamage(t);
    Player_Walk(t);
    Player_MoveHorizontal(t);
    Player_BobView(t);
    Player_SpriteFollows(t);
    // 28 to 34
    if (checkDeathSectors(t))
        return;
    lookUpAndDown(t);
    if (runEmptyWeapon(t))
        return;
    runKnee(t);
    if (Player_UpdateTimers(player))
        return;
    raiseWeapon(ps);
    Weapon_ProcessFiring(player);
}
