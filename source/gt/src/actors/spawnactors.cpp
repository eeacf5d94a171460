// The spawn cases of the built-in enemies, the pickup items and the player sprites.
#include "spawncases.h"

#include "actorphysics.h"
#include "actorsounds.h"
#include "concompile.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "spawn.h"
#include "tiles.h"

namespace spawn
{
namespace
{

// Names the tiles that go to firstGameEnemy when GT is not running. setupActorTile asks this
// before the item, other-actor and player cases, so an id listed here never reaches those in that
// game.
bool isFirstGameEnemy(int16_t id)
{
    return isOneOf(id, {TILEID_RAT,
                        TILEID_SHARK,
                        TILEID_LIZTROOP,
                        TILEID_LIZTROOPRUNNING,
                        TILEID_LIZTROOPSHOOT,
                        TILEID_LIZTROOPJETPACK,
                        TILEID_LIZTROOPONTOILET,
                        TILEID_LIZTROOPJUSTSIT,
                        TILEID_LIZTROOPDUCKING,
                        TILEID_OCTABRAIN,
                        TILEID_DRONE,
                        TILEID_COMMANDER,
                        TILEID_PIGCOP,
                        TILEID_LIZMAN,
                        TILEID_LIZMANSPITTING,
                        TILEID_LIZMANFEEDING,
                        TILEID_LIZMANJUMP,
                        TILEID_ORGANTIC,
                        TILEID_ROTATEGUN,
                        TILEID_GREENSLIME,
                        TILEID_BOSS1,
                        TILEID_BOSS2,
                        TILEID_BOSS3,
                        TILEID_BOSS4,
                        TILEID_LIZTROOPSTAYPUT,
                        TILEID_OCTABRAINSTAYPUT,
                        TILEID_COMMANDERSTAYPUT,
                        TILEID_PIGCOPSTAYPUT,
                        TILEID_PIGCOPDIVE,
                        TILEID_LIZMANSTAYPUT,
                        TILEID_BOSS1STAYPUT,
                        TILEID_BOSS4STAYPUT});
}

// Names the tiles that go to gtEnemy: a shared list first, then SBMOVE outside HT or the longer HT
// list within it. RAT, SHARK and DRONE are also in the first game's list, so the running game
// decides which set-up they get.
bool isGtEnemy(int16_t id)
{
    if (isOneOf(
            id,
            {TILEID_VIXEN,      TILEID_COOT,        TILEID_COW,         TILEID_UFO1,          TILEID_UFO2,
             TILEID_UFO3,       TILEID_UFO4,        TILEID_UFO5,        TILEID_MINION,        TILEID_PIG,
             TILEID_HEN,        TILEID_HULK,        TILEID_LTH,         TILEID_DOGRUN,        TILEID_BILLYRAY,
             TILEID_BILLYCOCK,  TILEID_TORNADO,     TILEID_BOULDER,     TILEID_BOULDER1,      TILEID_RAT,
             TILEID_SHARK,      TILEID_DRONE,       TILEID_COOTSTAYPUT, TILEID_MINIONSTAYPUT, TILEID_PIGSTAYPUT,
             TILEID_HENSTAYPUT, TILEID_HULKSTAYPUT, TILEID_BUBBASTAND,  TILEID_BRAYSNIPER,    TILEID_BILLYRAYSTAYPUT}))
        return true;
    if (!Game_IsHt())
        return id == TILEID_SBMOVE;
    return isOneOf(id, {TILEID_SBSWIPE, TILEID_CHEERSTAYPUT, TILEID_MAMA, TILEID_MAMACLOUD, TILEID_ROCK, TILEID_ROCK2,
                        TILEID_RABBIT, TILEID_CHEERBOAT, TILEID_HULKBOAT, TILEID_MINIONBOAT, TILEID_BILLYPLAY,
                        TILEID_COOTPLAY, TILEID_CHEER, TILEID_CHEERB, TILEID_MAKEOUT, TILEID_BIKER, TILEID_BIKERBV2,
                        TILEID_BIKERB});
}

// These ids get palette 22 in firstGameEnemy when they come without a palette of their own.
bool isTrooper(int16_t id)
{
    return isOneOf(id,
                   {TILEID_LIZTROOP, TILEID_LIZTROOPRUNNING, TILEID_LIZTROOPSTAYPUT, TILEID_LIZTROOPSHOOT,
                    TILEID_LIZTROOPJETPACK, TILEID_LIZTROOPONTOILET, TILEID_LIZTROOPJUSTSIT, TILEID_LIZTROOPDUCKING});
}

bool isBoss(int16_t id)
{
    return isOneOf(id,
                   {TILEID_BOSS1, TILEID_BOSS2, TILEID_BOSS3, TILEID_BOSS4, TILEID_BOSS1STAYPUT, TILEID_BOSS4STAYPUT});
}

// The spawned enemy's lotag is cleared first, so only a map enemy fails the skill test.
bool passesSkillAndMonsters(int j, int i)
{
    // At skill 2 a map enemy with lotag 3 is parked and one with lotag 2 stays. With monsters off,
    // spawned enemies are parked too. On false the caller must stop at once, since going on would
    // give the parked sprite a live status again.
    Sprite &s = spriteArray[i];
    if (j >= 0)
        spriteTrackedSet(s.lotag, 0);
    if (s.lotag > g_settings.skill || g_settings.monstersOff == 1)
    {
        removeFromPlay(i);
        return false;
    }
    return true;
}

// Sets up an enemy of the first game: palette and extra, then size, then the skill and monster
// test, then gravity, flags and status. The size has to come before the test, because parking a
// sprite works by zeroing its size and a later setSize would bring it back.
void firstGameEnemy(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // These variants remember the sector they start in.
    if (isOneOf(id, {TILEID_LIZTROOPSTAYPUT, TILEID_OCTABRAINSTAYPUT, TILEID_COMMANDERSTAYPUT, TILEID_PIGCOPSTAYPUT,
                     TILEID_PIGCOPDIVE, TILEID_LIZMANSTAYPUT, TILEID_BOSS1STAYPUT, TILEID_BOSS4STAYPUT}))
        a.stayPutSector = s.sectnum;
    if (id == TILEID_GREENSLIME)
        spriteTrackedSet(s.extra, 1);

    // An enemy without a palette is left alone unless it is a trooper. One with a palette has its
    // extra doubled under script versions up to 13, so 40 becomes 80; a GREENSLIME, just set to 1,
    // becomes 2.
    if (s.palnum == 0)
    {
        if (isTrooper(id))
            spriteTrackedSet(s.palnum, 22);
    }
    else if (g_scriptVersion <= 13)
        spriteTrackedSet(s.extra, s.extra * 2);

    if (isBoss(id))
    {
        // A boss from a RESPAWN sprite takes that sprite's palette before the size is chosen,
        // since palette 0 means the full 80 by 80 and any other the half size. The doubling above
        // has already been decided and does not see this palette.
        if (j >= 0 && spriteArray[j].picnum == RESPAWN)
            spriteTrackedSet(s.palnum, spriteArray[j].palnum);
        if (s.palnum == 0)
        {
            setSize(i, 80, 80);
            spriteTrackedSet(s.clipdist, 164);
        }
        else
        {
            setSize(i, 40, 40);
            spriteTrackedSet(s.clipdist, 80);
        }
    }
    else if (id == TILEID_SHARK)
    {
        setSize(i, 60, 60);
        spriteTrackedSet(s.clipdist, 40);
    }
    else
    {
        setSize(i, 40, 40);
        spriteTrackedSet(s.clipdist, 80);
    }

    if (!passesSkillAndMonsters(j, i))
        return;
    Actor_ApplyGravity(i);
    if (id == TILEID_RAT)
    {
        // A rat faces a random way, from 0 to 2047, and replaces the size given above. Its cleared
        // cstat means it does not block, and it is left out of the enemy count.
        const int32_t r = draw();
        spriteTrackedSet(s.ang, r & 2047);
        setSize(i, 48, 48);
        spriteTrackedSet(s.cstat, 0);
    }
    else
    {
        spriteTrackedOrShort(&s.cstat, 0x101);
        // Sharks block and can be shot like the rest but do not add to the player's enemy total.
        if (id != TILEID_SHARK)
            countEnemy();
    }
    if (id == TILEID_ORGANTIC)
        spriteTrackedOrShort(&s.cstat, 0x80);

    // An enemy of the map starts in status 2 without a sound. A spawned one goes straight to
    // status 1 with its wake sound.
    if (j < 0)
        spriteChangeStatus(i, 2);
    else
    {
        a.sleepTimer = 0;
        Actor_PlayWakeSound(i);
        spriteChangeStatus(i, 1);
    }
    // Done last so that no vertical speed from the gravity step above remains.
    if (id == TILEID_ROTATEGUN)
        spriteTrackedSet(s.velz, 0);
}

// Gives a GT enemy its size and, for most tiles, a clip distance scaled from the tile's width: at
// size 32 a tile 64 wide gets 32 * 64 / 128 = 16. The product is taken before the division to keep
// precision. Tiles matched by no branch, such as RAT and SHARK, keep 40 by 40 and their clip
// distance.
void gtEnemySize(int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    const int32_t w = tileWidth(s);
    const bool ht = Game_IsHt();
    auto sized = [&](int x, int y, int32_t clip)
    {
        setSize(i, x, y);
        spriteTrackedSet(s.clipdist, clip);
    };
    setSize(i, 40, 40);
    if (isOneOf(id, {TILEID_UFO1, TILEID_UFO2, TILEID_UFO3, TILEID_UFO4, TILEID_UFO5}))
    {
        sized(32, 32, 32 * w / 128);
        spriteTrackedSet(s.extra, 50);
    }
    else if (isOneOf(id, {TILEID_COW, TILEID_HULK, TILEID_HULKSTAYPUT}) || (ht && id == TILEID_CHEERBOAT))
        sized(32, 32, 32 * w / 128);
    else if (isOneOf(id, {TILEID_COOT, TILEID_COOTSTAYPUT}) || (ht && id == TILEID_COOTPLAY))
        sized(24, 18, (24 * w / 128) * 4);
    else if (id == TILEID_MINION || id == TILEID_MINIONSTAYPUT)
    {
        sized(16, 16, 16 * w / 128);
        // The HT level flag 1 turns minions red through palette 8; only the two plain minion tiles
        // take it, not MINIONBOAT.
        if (ht && g_levelFlags[1])
            spriteTrackedSet(s.palnum, 8);
    }
    else if (isOneOf(id, {TILEID_PIG, TILEID_DOGRUN}) || (ht && id == TILEID_MINIONBOAT))
        sized(16, 16, 16 * w / 128);
    else if (isOneOf(id, {TILEID_BUBBASTAND, TILEID_BRAYSNIPER, TILEID_BILLYRAY, TILEID_BILLYRAYSTAYPUT,
                          TILEID_BILLYCOCK}) ||
             (ht && (id == TILEID_BILLYPLAY || id == TILEID_SBSWIPE)))
        sized(25, 21, 25 * w / 128);
    else if (id == TILEID_HEN || id == TILEID_HENSTAYPUT)
    {
        // Palette 35 marks a hen of double size, whose clip distance follows the tile width; the
        // ordinary hen has a fixed 64.
        if (s.palnum == 35)
            sized(42, 30, 42 * w / 128);
        else
            sized(21, 15, 64);
    }
    else if (id == TILEID_VIXEN)
        sized(22, s.palnum == 34 ? 21 : 20, 22 * w / 128);
    else if (id == TILEID_LTH)
        sized(24, 22, 24 * w / 128);
    else if (id == TILEID_DRONE)
        sized(14, 7, 128);
    else if (id == TILEID_TORNADO)
    {
        // The mask keeps the clip distance below 64: a width of 256 gives 32, while 512 would give
        // 64 and wraps to 0. The cstat set next is only added to later, so gtEnemy ends with
        // 0x103.
        sized(64, 128, (w / 8) & 63);
        spriteTrackedSet(s.cstat, 2);
    }
    else if ((!ht && id == TILEID_SBMOVE) || (ht && id == TILEID_HULKBOAT))
        sized(48, 48, 48 * w / 128);
    else if (!ht)
        return;
    else if (id == TILEID_MAMA)
    {
        // The palette chooses among three sizes, with fixed clip distances that ignore the tile
        // width.
        if (s.palnum == 30)
            sized(26, 26, 75);
        else if (s.palnum == 31)
            sized(36, 36, 100);
        else
            sized(50, 50, 100);
    }
    else if (id == TILEID_MAMACLOUD)
    {
        setSize(i, 64, 64);
        spriteTrackedSet(s.cstat, 0x202);
        // Each axis is shifted by -1024 to 1023. The draws stand in separate statements to fix
        // their order as x, y, z, and they are used up even when the cloud is parked afterwards.
        const int32_t dx = (draw() & 2047) - 1024;
        spriteTrackedAddInt(&s.x, dx);
        const int32_t dy = (draw() & 2047) - 1024;
        spriteTrackedAddInt(&s.y, dy);
        const int32_t dz = (draw() & 2047) - 1024;
        spriteTrackedAddInt(&s.z, dz);
    }
    else if (id == TILEID_ROCK || id == TILEID_ROCK2)
        sized(64, 64, 64 * w / 128);
    else if (id == TILEID_RABBIT)
        sized(18, 18, 18 * w / 128);
    else if (id == TILEID_CHEER || id == TILEID_CHEERSTAYPUT)
        sized(20, 20, 20 * w / 128);
    else if (isOneOf(id, {TILEID_CHEERB, TILEID_BIKERB, TILEID_BIKERBV2}))
        sized(28, 22, 72);
    else if (id == TILEID_BIKER)
        sized(28, 22, 28 * w / 128);
    else if (id == TILEID_MAKEOUT)
        sized(26, 26, 26 * w / 128);
}

// The GT counterpart of firstGameEnemy, with the same need to size before the skill test. It
// leaves the palette and extra to gtEnemySize and counts an enemy by its flags.
void gtEnemy(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool ht = Game_IsHt();
    // These ids keep their starting sector; SBMOVE does so only outside HT, SBSWIPE and
    // CHEERSTAYPUT only in it.
    if (isOneOf(id, {TILEID_COOTSTAYPUT, TILEID_MINIONSTAYPUT, TILEID_PIGSTAYPUT, TILEID_HENSTAYPUT, TILEID_HULKSTAYPUT,
                     TILEID_BUBBASTAND, TILEID_BRAYSNIPER, TILEID_BILLYRAYSTAYPUT}) ||
        (!ht && id == TILEID_SBMOVE) || (ht && (id == TILEID_SBSWIPE || id == TILEID_CHEERSTAYPUT)))
        a.stayPutSector = s.sectnum;
    gtEnemySize(i, id);

    if (!passesSkillAndMonsters(j, i))
        return;
    Actor_ApplyGravity(i);
    if (id == TILEID_RAT)
    {
        const int32_t r = draw();
        spriteTrackedSet(s.ang, r & 2047);
        setSize(i, 48, 48);
        spriteTrackedSet(s.cstat, 0);
    }
    else
    {
        spriteTrackedOrShort(&s.cstat, 0x101);
        // Only tiles whose effective flags hold the counted bit add to the total. Those flags are
        // the tile's XORed with the sprite's own, so a sprite can switch the bit off or on for
        // itself.
        if (id != TILEID_SHARK && (effectiveFlags(i) & TILEFLAG_COUNTED))
            countEnemy();
    }

    if (j < 0)
        spriteChangeStatus(i, 2);
    else
    {
        a.sleepTimer = 0;
        Actor_PlayWakeSound(i);
        spriteChangeStatus(i, 1);
        // A spawned enemy takes over the light level of its spawner.
        spriteTrackedSet(s.shade, spriteArray[j].shade);
    }
}

// RECON, SPACEMARINE, the flying machines, EGG and the pipe bomb; false for any other tile.
bool otherActor(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt();
    switch (id)
    {
    case TILEID_RECON:
        // Only a map sprite can fail the skill test here, as a spawned one is let through by j.
        if (j < 0 && s.lotag > g_settings.skill)
        {
            removeFromPlay(i);
            return true;
        }
        if (!gt || (effectiveFlags(i) & TILEFLAG_COUNTED))
            countEnemy();
        g_actor[i].scriptWord[5] = 0;
        if (g_settings.monstersOff == 1)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedSet(s.extra, 130);
        spriteTrackedOrShort(&s.cstat, 0x101);
        // A palette other than 0 keeps the sprite out of single-player games. The same rule serves
        // the pipe bomb and the items below.
        if (singlePlayer() && s.palnum != 0)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedSet(s.shade, -17);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_SPACEMARINE:
        // Returning false hands the tile on to the player cases, then to the marker cases and the
        // default set-up.
        if (gt)
            return false;
        spriteTrackedSet(s.extra, 20);
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteChangeStatus(i, 2);
        return true;
    case TILEID_BLIMP:
    case TILEID_HELECOPT:
    case TILEID_BRAXCAR:
        if (gt)
            return false;
        // The other two tiles start from a cleared cstat with 1 extra and a set speed; BLIMP keeps
        // the values it came with and only gains the shared ones below.
        if (id != TILEID_BLIMP)
        {
            spriteTrackedSet(s.cstat, 0);
            spriteTrackedSet(s.extra, 1);
            spriteTrackedSet(s.velx, 292);
            spriteTrackedSet(s.velz, 360);
        }
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.clipdist, 128);
        spriteChangeStatus(i, 1);
        return true;
    case TILEID_EGG:
    {
        if (g_settings.monstersOff == 1)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedSet(s.clipdist, 24);
        const int32_t r = draw();
        // Bit 4 of the draw mirrors the picture, so eggs do not all look alike.
        spriteTrackedSet(s.cstat, 0x101 | (r & 4));
        spriteChangeStatus(i, 2);
        return true;
    }
    case TILEID_HEAVYHBOMB:
        // Outside GT a spawned bomb belongs to its spawner. In GT, or when placed by the map, it
        // belongs to itself.
        spriteTrackedSet(s.owner, j >= 0 && !gt ? j : i);
        setSize(i, 9, 9);
        spriteTrackedSet(s.vely, 4);
        spriteTrackedOrShort(&s.cstat, 0x101);
        if (singlePlayer() && s.palnum != 0)
        {
            removeFromPlay(i);
            return true;
        }
        spriteTrackedSet(s.shade, -17);
        // The palette has served its purpose in the test above and would otherwise tint the bomb.
        spriteTrackedSet(s.palnum, 0);
        spriteChangeStatus(i, 2);
        return true;
    default:
        return false;
    }
}

// Names the pickup tiles that go through item. ACCESSCARD is missing on purpose here:
// setupActorTile adds it, and item treats it apart.
bool isItem(int16_t id)
{
    if (isOneOf(id, {TILEID_FIRSTGUNSPRITE, TILEID_CHAINGUNSPRITE, TILEID_RPGSPRITE,     TILEID_FREEZESPRITE,
                     TILEID_SHRINKERSPRITE, TILEID_TRIPBOMBSPRITE, TILEID_SHOTGUNSPRITE, TILEID_DEVISTATORSPRITE,
                     TILEID_FREEZEAMMO,     TILEID_AMMO,           TILEID_BATTERYAMMO,   TILEID_DEVISTATORAMMO,
                     TILEID_RPGAMMO,        TILEID_GROWAMMO,       TILEID_CRYSTALAMMO,   TILEID_HBOMBAMMO,
                     TILEID_AMMOLOTS,       TILEID_SHOTGUNAMMO,    TILEID_COLA,          TILEID_SIXPAK,
                     TILEID_FIRSTAID,       TILEID_SHIELD,         TILEID_STEROIDS,      TILEID_AIRTANK,
                     TILEID_JETPACK,        TILEID_HEATSENSOR,     TILEID_BOOTS,         TILEID_ATOMICHEALTH,
                     TILEID_HOLOBRAX}))
        return true;
    if (Game_IsGt() && (id == TILEID_BOWLINGBALLSPRITE || id == TILEID_GTTILE43))
        return true;
    return Game_IsHt() && isOneOf(id, {TILEID_RPG2SPRITE, TILEID_MOTOAMMO, TILEID_BOATAMMO});
}

struct GtItemSize
{
    int16_t id;
    uint8_t x, y;
};
// Sizes that replace the general 16 or 32 in GT. item takes the first row with the id, so an id
// needs just one row, and an item without a row stays 32 by 32. The last three rows serve HT
// items, which isItem admits only there.
constexpr GtItemSize GT_ITEM_SIZES[] = {
    {TILEID_TRIPBOMBSPRITE, 11, 11},
    {TILEID_BOWLINGBALLSPRITE, 11, 11},
    {TILEID_HEATSENSOR, 6, 4},
    {TILEID_DEVISTATORAMMO, 10, 9},
    {TILEID_FIRSTAID, 8, 8},
    {TILEID_ATOMICHEALTH, 8, 8},
    {TILEID_FREEZESPRITE, 17, 16},
    {TILEID_AIRTANK, 19, 16},
    {TILEID_FIRSTGUNSPRITE, 16, 16},
    {TILEID_COLA, 5, 4},
    {TILEID_SIXPAK, 13, 9},
    {TILEID_STEROIDS, 13, 9},
    {TILEID_SHOTGUNAMMO, 18, 17},
    {TILEID_DEVISTATORSPRITE, 18, 17},
    {TILEID_GTTILE43, 12, 7},
    {TILEID_JETPACK, 8, 6},
    {TILEID_RPGSPRITE, 16, 14},
    {TILEID_BATTERYAMMO, 15, 15},
    {TILEID_ACCESSCARD, 11, 12},
    {TILEID_SHRINKERSPRITE, 22, 13},
    {TILEID_AMMO, 9, 9},
    {TILEID_RPG2SPRITE, 20, 20},
    {TILEID_BOATAMMO, 16, 16},
    {TILEID_MOTOAMMO, 23, 23},
};

// Sets up a pickup. A card skips the lotag, palette and skill steps and keeps its palette; the
// other items go through them. Size, shade and status follow for both, and GT then overrides size
// and shade.
void item(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt();
    if (id != TILEID_ACCESSCARD)
    {
        const bool ball = gt && id == TILEID_BOWLINGBALLSPRITE;
        if (j >= 0)
        {
            // Cleared so that a lotag on a spawned item cannot fail the skill test below.
            spriteTrackedSet(s.lotag, 0);
            if (!ball)
            {
                // z grows downward, so the item starts 8192 units higher with an upward speed of
                // 1024, and moveOnce takes its first step at once. The bowling ball is left at its
                // spawner's height.
                spriteTrackedSubInt(&s.z, 8192);
                spriteTrackedSet(s.velz, -1024);
            }
            moveOnce(i, ball ? 0 : s.velz);
            const int32_t r = draw();
            spriteTrackedSet(s.cstat, r & 4);
        }
        else
        {
            spriteTrackedSet(s.owner, i);
            spriteTrackedSet(s.cstat, 0);
        }
        if ((singlePlayer() && s.palnum != 0) || s.lotag > g_settings.skill)
        {
            removeFromPlay(i);
            return;
        }
        spriteTrackedSet(s.palnum, 0);
        // Follows the assignments to cstat in both branches above, which would wipe the bit.
        if (id == TILEID_ATOMICHEALTH)
            spriteTrackedOrShort(&s.cstat, 0x80);
    }
    else if (Game_IsNetworkGame() && !(Game_LiveTypeFlags() & 0x40))
    {
        removeFromPlay(i);
        return;
    }
    if (id == TILEID_AMMO)
        setSize(i, 16, 16);
    else
        setSize(i, 32, 32);
    spriteTrackedSet(s.shade, -17);
    if (j >= 0)
        spriteChangeStatus(i, 1);
    else
    {
        spriteChangeStatus(i, 2);
        // Only an item of the map gets a gravity step here; a spawned one already has its upward
        // speed.
        Actor_ApplyGravity(i);
    }
    if (!gt)
        return;
    for (const GtItemSize &row : GT_ITEM_SIZES)
        if (row.id == id)
        {
            setSize(i, row.x, row.y);
            break;
        }
    if (id == TILEID_TRIPBOMBSPRITE)
    {
        spriteTrackedSet(s.velx, 32);
        spriteTrackedSet(s.vely, 4);
    }
    // This assignment replaces the whole cstat, so the random mirroring of a spawned item is lost
    // for these two.
    if (Game_IsHt() && (id == TILEID_SIXPAK || id == TILEID_SHOTGUNAMMO))
        spriteTrackedSet(s.cstat, 0x100);
    // GT items take the light of their floor in place of the fixed -17.
    spriteTrackedSet(s.shade, sectorArray[s.sectnum].floorshade);
}

// The start positions, the player's float on the water and the dead player.
bool playerSprite(int j, int i, int16_t id)
{
    Sprite &s = spriteArray[i];
    switch (id)
    {
    case TILEID_APLAYER:
    {
        // The start marker has no size and is hidden; only its place in the world matters.
        setSize(i, 0, 0);
        spriteTrackedSet(s.cstat, 0x8000);
        // Lotag-1 starts serve the game types with bit 0x20 (cooperative play), lotag-0 starts the others.
        const int32_t coop = (Game_LiveTypeFlags() & 0x20) ? 1 : 0;
        // Status 10 keeps a start in use and 5 parks it. With bit 0x20 set coop is 1, so a lotag-1
        // start gets 10 and a lotag-0 start 5; a single-player game parks both.
        spriteChangeStatus(i, !singlePlayer() && coop == s.lotag ? 10 : 5);
        return true;
    }
    case TILEID_PLAYERONWATER:
        if (j >= 0)
        {
            setSize(i, spriteArray[j].xsize, spriteArray[j].ysize);
            spriteTrackedSet(s.velz, 128);
            // The float is shown from the start only in a lotag 2 sector; elsewhere it begins
            // hidden.
            if (sectorArray[s.sectnum].lotag != 2)
                spriteTrackedOrShort(&s.cstat, 0x8000);
        }
        spriteChangeStatus(i, 13);
        return true;
    case TILEID_BRAXLYINGDEAD:
        if (j >= 0 && spriteArray[j].picnum == APLAYER)
        {
            const Sprite &p = spriteArray[j];
            setSize(i, p.xsize, p.ysize);
            spriteTrackedSet(s.shade, p.shade);
            // The body takes the colour kept in the player's state, not that of the sprite. The
            // state pointer can be null, and then the palette stays as it was.
            if (const PlayerState *ps = playerOfSpawner(j))
                spriteTrackedSet(s.palnum, ps->colorPalette);
        }
        spriteTrackedSet(s.cstat, 0);
        spriteTrackedSet(s.extra, 1);
        spriteTrackedSet(s.velx, 292);
        spriteTrackedSet(s.velz, 360);
        // As cstat was cleared above, the result is exactly 0x101.
        spriteTrackedOrShort(&s.cstat, 0x101);
        spriteTrackedSet(s.clipdist, 128);
        spriteChangeStatus(i, 1);
        return true;
    default:
        return false;
    }
}

} // namespace

// Tries enemies, then items, then the remaining tiles, and returns true once a case has taken the
// tile, even if it parked the sprite. On false Spawn_Sprite goes on to the marker cases and then
// the default set-up.
bool setupActorTile(int j, int i, int16_t id)
{
    const bool gt = Game_IsGt();
    if (gt ? isGtEnemy(id) : isFirstGameEnemy(id))
    {
        if (gt)
            gtEnemy(j, i, id);
        else
            firstGameEnemy(j, i, id);
        return true;
    }
    if (id == TILEID_ACCESSCARD || isItem(id))
    {
        item(j, i, id);
        return true;
    }
    return otherActor(j, i, id) || playerSprite(j, i, id);
}

} // namespace spawn
