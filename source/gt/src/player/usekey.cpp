// The one-shot triggers of the sector under each player and the use key that operates what the player faces.
#include "sectors.h"
#include "vehicles.h"
#include "playerlogic.h"

#include "actordata.h"
#include "actorphysics.h"
#include "changecount.h"
#include "collision.h"
#include "debris.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "levelentry.h"
#include "maprecords.h"
#include "network.h"
#include "playerstate.h"
#include "screentext.h"
#include "sounds.h"
#include "spritesound.h"
#include "tables.h"
#include "tilelabels.h"

#include <initializer_list>
#include "weapons.h"
#include "world.h"

#include <cstdlib>

// Indexed by sprite number. The use key only sets entries to 1; nothing here clears them.
uint8_t g_spriteUsedFlags[MAX_SPRITES] = {};
// Read and set by endLevel in HT, so that a second end trigger in the same level does not advance
// the level again.
uint8_t g_levelChangeChosen = 0;

namespace
{

// Bits of the input record. They are unsigned because the second is the top bit of 32.
constexpr uint32_t INPUT_OPEN = 0x20000000u;
constexpr uint32_t INPUT_ESCAPE = 0x80000000u;

bool sectorIndex(int32_t s)
{
    return s >= 0 && s < sectorCount;
}
bool spriteIndex(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}
bool definedSound(int32_t n)
{
    // The range test matters because numbers come from map tags: a lotag of 32000 asks for sound
    // 22000.
    return n >= 0 && n < MAXSOUNDS && g_sounds[n].fileName != nullptr;
}
int32_t roundedAngle(int32_t angle)
{
    // The angle has 16 fraction bits and 2048 steps to a turn. Adding 32768 rounds to the nearest
    // step, in 64 bits so that it cannot overflow, and the mask wraps: 511.5 gives 512, and 2047.5
    // gives 2048 and so 0.
    return (int32_t)(((int64_t)angle + 32768) >> 16) & 2047;
}
int16_t tileId(int32_t picnum)
{
    return picnum >= 0 && picnum < MAX_TILES ? TileIdMap[picnum] : 0;
}
bool gtOnly(void)
{
    // HT also counts as GT in these tests, so plain GT has to rule it out.
    return Game_IsGt() && !Game_IsHt();
}

HitInfo traceAlong(const PlayerState *ps)
{
    const int32_t a = roundedAngle(ps->angle);
    const WorldPosition at = {ps->position[0], ps->position[1], ps->position[2]};
    HitInfo hit = {};
    // Preset to none, so that an index the trace does not fill is not taken for wall, sprite or
    // sector 0.
    hit.sprite = hit.wall = hit.sector = -1;
    // A quarter turn is 512 steps, so the entry 512 further on is the cosine. The vertical part is
    // 0: the ray runs level whatever the player's view.
    clipTraceRay(&at, ps->sector, SineTable[(a + 512) & 2047], SineTable[a], 0, &hit, 0x10001);
    return hit;
}

// The level-end sector: every player's level ends and the next level is chosen (HT once per level).
void endLevel(void)
{
    if (!Game_IsHt())
    {
        Game_AdvanceLevel();
        return;
    }
    // The mode is overwritten, not added to, for every connected player. This comes before the
    // once-only test, so a further trigger still ends the level for all.
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (g_player[p].connected && g_playerState[p])
            g_playerState[p]->modeFlags = PLAYERMODE_EOL;
    if (g_levelChangeChosen)
        return;
    // Level 6 without a chosen next level goes to 7 directly instead of through Game_AdvanceLevel;
    // in episode 0 it also makes the ending due.
    if (g_settings.nextLevel == 0 && g_settings.level == 6)
    {
        g_settings.level = g_settings.menuLevel = 7;
        if (g_settings.episode == 0)
            g_htEndSequence = 1;
    }
    else
        Game_AdvanceLevel();
    g_levelChangeChosen = 1;
}

// 1 when a trigger of the sector fired (the routine ends).
bool sectorTrigger(int32_t player, PlayerState *ps)
{
    // The caller has checked ps->sector. Each trigger sets the lotag to 0 as it fires, which makes
    // it work once for all players.
    Sector &sec = sectorArray[ps->sector];
    const int32_t lotag = sec.lotag;
    if (lotag == -2)
    {
        sectorTrackedSet(sec.lotag, (int16_t)0);
        ps->exitCountdown = 208;
        ps->exitSound = sec.hitag;
        return true;
    }
    if (lotag == -1)
    {
        sectorTrackedSet(sec.lotag, (int16_t)0);
        endLevel();
        return true;
    }
    // Must be tested before the sound range below, which in GT has no upper limit and would take
    // 32767 for sound 22767.
    if (lotag == 32767)
    {
        sectorTrackedSet(sec.lotag, (int16_t)0);
        if (gtOnly())
            g_gtWorldUpdateValue = 0;
        Text_ShowQuote(9, ps);
        ps->secretsFound++;
        return true;
    }
    // The sound number is the lotag less 10000: 10123 plays sound 123.
    if (lotag >= 10000 && (Game_IsGt() || lotag <= 16382))
    {
        if (player == g_viewPlayer || (Game_LiveTypeFlags() & 0x100))
        {
            if (gtOnly())
                g_gtWorldUpdateValue = -1;
            if (definedSound(lotag - 10000))
                S_PlaySpriteSound(lotag - 10000, ps->spriteIndex);
        }
        // Outside the test of the viewed player, so the tag is spent whether or not the sound was
        // played. The result stays false, and the use key is still handled in this tic.
        sectorTrackedSet(sec.lotag, (int16_t)0);
    }
    return false;
}

// What the nearest-tag search found.
struct Found
{
    // Nothing was found when all three are negative. A repeated search starts from a fresh Found,
    // so that no old result mixes in.
    int16_t sector = -1, wall = -1, sprite = -1;
    int32_t distance = 0;
};

void nearTag(const PlayerState *ps, const WorldPosition &at, int16_t sector, uint32_t flags, Found &f)
{
    // Searches along the previous tic's angle with a reach of 1280, while Player_TraceDistance
    // uses the current angle.
    engineFindNearestTag(at.x, at.y, at.z, sector, roundedAngle(ps->previousAngle), &f.sector, &f.wall, &f.sprite,
                         &f.distance, 1280, flags, Sector_NearTagFilter);
}

bool hasActivator(int32_t s)
{
    // A MASTERSWITCH counts as well as an ACTIVATOR. The index must be valid, since it is used on
    // the list heads unchecked.
    for (int j = spriteLists.sectorHead[s]; j >= 0; j = spriteLists.sectorNext[j])
        if (spriteArray[j].picnum == ACTIVATOR || spriteArray[j].picnum == MASTERSWITCH)
            return true;
    return false;
}

// A door or lift the use key works: refused while activators work it or (GT) without its key.
void operateDoor(int32_t player, PlayerState *ps, int32_t s)
{
    if (hasActivator(s))
        return;
    // Asked last, because a fitting key unlocks the sector at once; a door left to its activators
    // must keep its lock.
    if (Game_IsGt() && !Player_HasKeyFor(player, s))
    {
        S_PlaySpriteSound(Sector_KeyByte(s) > 3 ? 99 : 419, ps->spriteIndex);
        Text_ShowQuote(41, ps);
        return;
    }
    Sector_Operate(s, ps->spriteIndex);
}

bool doorType(int32_t lotag)
{
    // The two top bits are flags and are masked off. The rest must match exactly: 0x8014 counts as
    // type 20, but 0x0114 does not.
    const int32_t t = lotag & 0x3fff;
    return t == 9 || (t >= 15 && t <= 23) || t == 25 || t == 26 || t == 29 || (t == 41 && Game_IsGt());
}

// The use-key cases of a found sprite; 1 when the routine ends.
bool useSprite(int32_t player, PlayerState *ps, int32_t s)
{
    // A true result ends the use even when the sprite did nothing, as with a fountain already in
    // use. False lets the caller go on to walls and doors.
    Sprite &me = spriteArray[ps->spriteIndex];
    Sprite &t = spriteArray[s];
    const int16_t id = tileId(t.picnum);
    const bool gt = Game_IsGt();
    if (!gt && id == TILEID_NUKEBUTTON)
    {
        int32_t w = -1;
        Player_TraceDistance(ps, &w);
        // The button works when the wall behind it has no maskpicnum and its first script word is
        // still 0, so it can be pressed once.
        if (w >= 0 && w < wallCount && wallArray[w].maskpicnum == 0 && g_actor[s].scriptWord[0] == 0)
        {
            // With exits forbidden in a game of several players, the button deals its user 250
            // damage instead of ending the level.
            if (g_settings.noExits && g_numPlayers > 1)
            {
                g_actor[ps->spriteIndex].hitTile = (int16_t)NUKEBUTTON;
                g_actor[ps->spriteIndex].hitDamage = 250;
            }
            else
            {
                g_actor[s].scriptWord[0] = 1;
                spriteTrackedSet(t.owner, ps->spriteIndex);
                ps->buttonPalette = t.palnum;
                // Only a button with a palette other than 0 leads to a secret level, and its lotag
                // names it.
                g_settings.secretLevel = t.palnum != 0 ? t.lotag : 0;
            }
        }
        return true;
    }
    if (!gt && (id == TILEID_VIEWSCREEN || id == TILEID_VIEWSCREEN2))
    {
        for (int j = spriteLists.statusHead[1]; j >= 0; j = spriteLists.statusNext[j])
        {
            Sprite &c = spriteArray[j];
            // The camera's lotag must equal the screen's hitag. A vely other than 0 marks a camera
            // already in use, so the next match is tried.
            if (c.picnum != CAMERA1 || c.vely != 0 || c.lotag != t.hitag)
                continue;
            spriteTrackedSet(c.vely, (int16_t)1);
            S_PlaySpriteSound(MONITOR_ACTIVE, ps->spriteIndex);
            spriteTrackedSet(t.owner, (int16_t)j);
            spriteTrackedSet(t.vely, (int16_t)1);
            g_cameraScreenSprite = s;
            const int16_t own = ps->sector;
            // The player's sector is swapped for the camera's only while the view palette is
            // worked out, and must be put back before anything else reads it.
            ps->sector = c.sectnum;
            Player_UpdateViewPalette(ps);
            ps->sector = own;
            ps->cameraSprite = (int16_t)j;
            return true;
        }
        // Reached when no free camera matches; a view already open is closed.
        Player_LeaveCameraViewAndClearEscape(ps);
        return true;
    }
    if (id == TILEID_WATERFOUNTAIN)
    {
        if (g_actor[s].scriptWord[0] != 1)
        {
            g_actor[s].scriptWord[0] = 1;
            spriteTrackedSet(t.owner, ps->spriteIndex);
            // One point of health for each use, up to the maximum.
            if (me.extra < ps->maxHealth)
            {
                spriteTrackedSet(me.extra, (int16_t)(me.extra + 1));
                S_PlaySpriteSound(BRAX_DRINKING, ps->spriteIndex);
                if (gtOnly())
                    g_gtWorldUpdateValue = -1;
            }
        }
        return true;
    }
    if (id == TILEID_TOILET || id == TILEID_STALL || id == TILEID_GTTILE2121 || id == TILEID_GTTILE2122)
    {
        // While the cooldown runs there is only the flush sound, not restarted while it plays, and
        // no health.
        if (ps->gestureCooldown != 0)
        {
            const int32_t flush = gt ? BRAX_GRUNT : FLUSH_TOILET;
            if (!S_IsPlayingOnSprite(s, flush))
                S_PlaySpriteSound(flush, s);
            return true;
        }
        if (!g_settings.parentalLock)
            S_PlaySpriteSound(gt ? 435 : BRAX_URINATE, ps->spriteIndex);
        ps->gestureCooldown = 5720;
        ps->transporterHold = 58;
        if (!ps->weaponHolstered)
        {
            ps->weaponHolstered = 1;
            ps->weaponRaise = -1;
        }
        // With a maximum of 100 a tenth is 10: health 85 becomes 95, 95 becomes 100, and anything
        // from 100 up stays.
        const int32_t tenth = ps->maxHealth / 10;
        if (me.extra <= ps->maxHealth - tenth)
        {
            spriteTrackedSet(me.extra, (int16_t)(me.extra + tenth));
            ps->lastHealth = me.extra;
        }
        else if (me.extra < ps->maxHealth)
            spriteTrackedSet(me.extra, (int16_t)ps->maxHealth);
        return true;
    }
    if (id == TILEID_PLUG)
    {
        S_PlaySpriteSound(SHORT_CIRCUIT, ps->spriteIndex);
        const int32_t r = (int32_t)(Game_NextSeed() >> 16);
        // Costs 2 to 5 points: the low two bits of the random number add 0 to 3.
        spriteTrackedSet(me.extra, (int16_t)(me.extra - 2 - (r & 3)));
        ps->flash[0] = 48;
        ps->flash[1] = 48;
        ps->flash[2] = 64;
        ps->flash[3] = 32;
        // False on purpose of the flow: after the shock the use key still tries the remaining
        // steps.
        return false;
    }
    if (Game_IsHt() && (t.picnum == EMPTYBOAT || t.picnum == EMPTYBIKE))
    {
        if (t.picnum == EMPTYBOAT)
            Player_EnterBoat(ps, s);
        else
            Player_EnterMotorcycle(ps, s);
        return true;
    }
    (void)player;
    return false;
}

} // namespace

int32_t Sector_NearTagFilter(int32_t tile)
{
    (void)tile;
    return 0;
}

int32_t Player_TraceDistance(const PlayerState *ps, int32_t *wall)
{
    *wall = -1;
    // The largest distance stands for no hit, so a caller's test against a reach fails by itself.
    if (!ps || !sectorIndex(ps->sector))
        return 2147483647;
    const HitInfo hit = traceAlong(ps);
    *wall = hit.wall;
    if (hit.wall < 0)
        return 2147483647;
    return Actor_ApproxDistance2D(hit.x - ps->position[0], hit.y - ps->position[1]);
}

void Sector_CheckPlayerSector(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_player[player].connected || !g_player[player].input)
        return;
    PlayerState *ps = g_playerState[player];
    if (!ps || !spriteIndex(ps->spriteIndex))
        return;
    // Triggers come before the health and key tests, so they also fire under a dead or typing
    // player. One that returns true uses up the tic.
    if (sectorIndex(ps->sector) && sectorTrigger(player, ps))
        return;

    Sprite &me = spriteArray[ps->spriteIndex];
    if ((ps->modeFlags & PLAYERMODE_TYPE) || me.extra <= 0)
        return;
    const InputRecord &in = *g_player[player].input;
    const bool open = (in.bits & INPUT_OPEN) != 0, escape = (in.bits & INPUT_ESCAPE) != 0;
    const bool gt = Game_IsGt(), ht = Game_IsHt();

    // 1
    if (g_settings.moneySpray && open)
    {
        Spawn_FlutteringPieces(ps->spriteIndex, (int16_t)MONEY, 2);
        if (gtOnly())
            g_gtWorldUpdateValue = -1;
    }
    // 2
    if (!gt && ps->cameraSprite >= 0 && (std::abs(in.velocityX) > 768 || std::abs(in.velocityY) > 768))
    {
        Player_LeaveCameraViewAndClearEscape(ps);
        return;
    }
    // 3
    if (!open && !escape)
    {
        // The latch opens only when both keys are up. Set further down, it limits a press to one
        // action however long the key is held.
        ps->toggleKeyFlag = 0;
        return;
    }
    if (ps->toggleKeyFlag)
        return;
    // Escape alone only closes a camera view. It returns before the latch is set, so an open press
    // that follows without a release still works.
    if (!gt && escape && !open)
    {
        if (ps->cameraSprite >= 0)
            Player_LeaveCameraViewAndClearEscape(ps);
        return;
    }
    // 4
    ps->toggleKeyFlag = 1;
    if (gtOnly() && sectorIndex(ps->sector))
    {
        const HitInfo hit = traceAlong(ps);
        // Keeps the upper 16 bits and puts the hit sector in the lower: 0x00050000 with sector 7
        // becomes 0x00050007, and a miss (-1) fills the lower half with ones.
        g_gtWorldUpdateValue = (int32_t)(((uint32_t)g_gtWorldUpdateValue & 0xffff0000u) | (uint16_t)hit.sector);
    }
    int32_t w = -1;
    const int32_t d = Player_TraceDistance(ps, &w);
    const bool hitWall = w >= 0 && w < wallCount;
    if (ht)
    {
        if (hitWall && wallArray[w].maskpicnum == MIRROR)
        {
            // Which of the five plays is a matter of sound only: the cosmetic source chooses it, and the wall ends
            // the routine whatever plays and whoever is viewed.
            static const int32_t mirrorSounds[5] = {27, 28, 29, 257, 258};
            bool playing = false;
            for (const int32_t n : mirrorSounds)
                playing = playing || S_IsPlayingOnSprite(ps->spriteIndex, n);
            if (player == g_viewPlayer && g_numPlayers == 1 && !Game_IsNetworkGame() && !playing)
                S_PlaySpriteSound(mirrorSounds[rand() % 5], ps->spriteIndex);
            return;
        }
        if (hitWall && (wallArray[w].cstat & 0x10) && wallArray[w].lotag != 0)
        {
            g_gtWorldUpdateValue = w * 32;
            return;
        }
    }
    else if (hitWall && (gt || d <= 1279))
    {
        const Wall &hw = wallArray[w];
        if (hw.maskpicnum == MIRROR && hw.lotag > 0 && !S_IsPlayingOnSprite(ps->spriteIndex, hw.lotag))
        {
            if (player == g_viewPlayer)
            {
                if (definedSound(hw.lotag))
                    S_PlaySpriteSound(hw.lotag, ps->spriteIndex);
                if (gtOnly())
                    g_gtWorldUpdateValue = -1;
                return;
            }
        }
        if ((hw.cstat & 0x10) && hw.lotag != 0)
            return;
    }
    if (ht && (ps->onMotorcycle || ps->onBoat))
    {
        // A moving vehicle keeps its rider.
        if (ps->vehicleSpeed < 20)
        {
            if (ps->onMotorcycle)
                Player_ExitMotorcycle(ps);
            else
                Player_ExitBoat(ps);
        }
        return;
    }
    if (gtOnly())
        g_gtWorldUpdateValue = -1;

    Found f;
    // Taken from the player's sprite. The search starts in this sector, and the later steps fall
    // back on it.
    const int16_t own = me.sectnum;
    if (ps->cameraSprite < 0)
    {
        WorldPosition at = {ps->position[0], ps->position[1], ps->position[2]};
        nearTag(ps, at, own, 1, f);
        // Heights grow downward, so adding looks lower. The order is eye height, 2048 below, then
        // 4096 below, each tried only if the one before found nothing at all.
        for (int32_t lower : {2048, 4096})
            if (f.sector < 0 && f.wall < 0 && f.sprite < 0)
            {
                f = Found{};
                at.z = ps->position[2] + lower;
                nearTag(ps, at, own, 1, f);
            }
        if (f.sector < 0 && f.wall < 0 && f.sprite < 0)
        {
            f = Found{};
            at.z = ps->position[2] + 4096;
            // This wider search serves only the sprites named below: it either ends the routine or
            // is thrown away by the reset after it, so its walls and sectors do not reach the
            // later steps.
            nearTag(ps, at, own, 3, f);
            if (spriteIndex(f.sprite))
            {
                const int16_t id = tileId(spriteArray[f.sprite].picnum);
                if (id == TILEID_NAKED1 || id == TILEID_STATUE || id == TILEID_FEM10 || id == TILEID_TOUGHGAL)
                    return;
                const bool fem = id == TILEID_PODFEM1 || id == TILEID_FEM1 || id == TILEID_FEM2 || id == TILEID_FEM3 ||
                                 id == TILEID_FEM4 || id == TILEID_FEM5 || id == TILEID_FEM6 || id == TILEID_FEM7 ||
                                 id == TILEID_FEM8 || id == TILEID_FEM9;
                if (fem && !gt)
                    return;
                if (id == TILEID_COW)
                {
                    // Marks the cow as used and stops.
                    g_spriteUsedFlags[f.sprite] = 1;
                    return;
                }
            }
            f = Found{};
        }
    }
    else
    {
        // While a camera is watched the position may not be the player's own, so the previous one
        // is used, with a single search.
        const WorldPosition at = {ps->previousPosition[0], ps->previousPosition[1], ps->previousPosition[2]};
        nearTag(ps, at, own, 1, f);
    }

    // 5
    if (ps->cameraSprite < 0 && f.sector < 0 && f.wall < 0 && f.sprite < 0 && sectorIndex(own))
    {
        // A player who faces nothing may be standing on a lift: types 15 to 19 and 26, and 22
        // outside GT, then count as found.
        const int32_t t = sectorArray[own].lotag & 0xff;
        if ((t >= 15 && t <= 19) || t == 26 || (t == 22 && !gt))
            f.sector = own;
    }
    // Bit 0x4000 in the lotag shuts the sector off from the use key, for the wall and sprite steps
    // too.
    if (sectorIndex(f.sector) && (sectorArray[f.sector].lotag & 0x4000))
        return;
    if (f.sprite < 0 && f.wall < 0 && sectorIndex(own) && sectorArray[own].lotag == 2)
    {
        int32_t s = -1;
        // In a sector of lotag 2 the sprite may also be found by aim, within the same reach of
        // 1280.
        if (Weapon_SpriteTargetDistance(ps->spriteIndex, &s) <= 1280)
            f.sprite = (int16_t)s;
    }

    // 6
    if (spriteIndex(f.sprite) && spriteArray[f.sprite].statnum != SPRITE_FREE)
    {
        if (gtOnly())
            g_gtWorldUpdateValue = player;
        // The switch is tried first. A 0 from it covers sprites that are no switch as well as
        // cases such as an incomplete dip combination, and useSprite then gets its turn.
        if (Sector_ActivateSwitch(player, f.sprite, 1) != 0 || useSprite(player, ps, f.sprite))
            return;
    }
    // 7
    if (!open)
        return;
    if (!gt && ps->cameraSprite >= 0)
    {
        Player_LeaveCameraViewAndClearEscape(ps);
        return;
    }
    // 8
    if (f.sector < 0 && f.wall < 0 && f.sprite < 0)
    {
        if (std::abs(Weapon_SpriteFrontDistance(ps->spriteIndex)) <= 511)
        {
            const int32_t r = (int32_t)(Game_NextSeed() >> 16);
            // 16 of 256 values, one in sixteen, choose BRAX_SEARCH2.
            S_PlaySpriteSound((r & 255) <= 15 ? BRAX_SEARCH2 : BRAX_SEARCH, ps->spriteIndex);
            if (gtOnly())
                g_gtWorldUpdateValue = hitWall ? -1 : player;
            return;
        }
    }
    // 9
    if (f.wall >= 0 && f.wall < wallCount && wallArray[f.wall].lotag > 0 &&
        Sector_IsUseTriggerTile(wallArray[f.wall].picnum))
    {
        // The tagged wall must be the one the ray hit, so a switch is not worked through another
        // wall; a ray without a hit is let through. The routine ends in either case.
        if (f.wall == w || !hitWall)
            Sector_ActivateSwitch(player, f.wall, 0);
        return;
    }
    if (!gt && ps->cameraSprite >= 0)
    {
        Player_LeaveCameraViewAndClearEscape(ps);
        return;
    }
    // 10
    if (sectorIndex(f.sector) && !(sectorArray[f.sector].lotag & 0x4000) && doorType(sectorArray[f.sector].lotag))
    {
        operateDoor(player, ps, f.sector);
        return;
    }
    // 11
    if (!sectorIndex(own) || (sectorArray[own].lotag & 0x4000))
        return;
    // The sector underfoot comes after the faced one and has the shorter list of types. Only when
    // it is no such lift is a found wall, whose picture is no door trigger, tried as a switch.
    const int32_t t = sectorArray[own].lotag & 0xff;
    if ((t >= 15 && t <= 19) || t == 26 || (t == 22 && !gt))
        operateDoor(player, ps, own);
    else if (f.wall >= 0)
        Sector_ActivateSwitch(player, f.wall, 0);
}
