// The explosives the actor mover moves in code: pipe bombs, bounce mines, mortar shells, cheer bombs and kegs.
#include "actormovepriv.h"

#include "actorphysics.h"
#include "collision.h"
#include "concompile.h"
#include "damage.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectorhit.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"

namespace actormove
{
namespace
{

// A THORNVEL_GL build answers with a constant false, so the countdown on extra in moveBomb cannot
// run there; other builds read the flag at each call.
bool isTez(void)
{
#if THORNVEL_GL
    return false;
#else
    return (GameFlags & GAMEBIT_TEZ) != 0;
#endif
}

// An id without a blast in the running game gets 0, for example the bounce mine in GT. The cheer
// bomb borrows the mortar's radius, and only in HT.
int32_t blastRadius(int16_t id)
{
    const bool gt = Game_IsGt();
    switch (id)
    {
    case TILEID_HEAVYHBOMB:
        return g_blastRadiusPipeBomb;
    case TILEID_BOUNCEMINE:
        return gt ? 0 : g_blastRadiusBounceMine;
    case TILEID_MORTER:
        return g_blastRadiusMortar;
    case TILEID_CHEERBOMB:
        return Game_IsHt() ? g_blastRadiusMortar : 0;
    case TILEID_TRIPBOMBSPRITE:
        return gt ? g_blastRadiusTripBomb : 0;
    case TILEID_HBOMBAMMO:
        return gt ? g_blastRadiusPipeBomb : 0;
    default:
        return 0;
    }
}

bool validSprite(int k)
{
    // The range is tested before the read, so an owner of -1 gives false instead of indexing
    // outside spriteArray.
    return k >= 0 && k < MAX_SPRITES && spriteArray[k].statnum != SPRITE_FREE;
}

// The player that owns the bomb, when its owner is a player's sprite: that sprite's yvel names the player, 0
// when it is outside 0 to 15 (negative ones too).
PlayerState *owningPlayer(int i)
{
    const int o = spriteArray[i].owner;
    if (!validSprite(o) || spriteArray[o].picnum != APLAYER)
        return nullptr;
    int32_t p = spriteArray[o].vely;
    if (p < 0 || p > 15)
        p = 0;
    return playerOf(p);
}

// Word 3 marks the bomb as set off and word 4 is its fuse count, which moveBomb raises before
// testing it for 2. With tics 0 the blast comes in the next call; with tics 1 it comes in the same
// call.
void trigger(int i, int32_t tics)
{
    g_actor[i].scriptWord[3] = 1;
    g_actor[i].scriptWord[4] = tics;
    spriteTrackedSet(spriteArray[i].velx, 0);
}

// The bomb hides behind a red marker until the respawn time has run; its fuse starts over.
void waitToRespawn(int i)
{
    ActorData &a = g_actor[i];
    // moveBomb counts word 2 down while the 0x8000 bit is set. Words 3 and 4 must be cleared too,
    // or the bomb would go on exploding as soon as it came back.
    a.scriptWord[2] = g_markerRespawnTime;
    a.scriptWord[3] = 0;
    a.scriptWord[4] = 0;
    Spawn_Sprite(i, RESPAWNMARKERRED);
    spriteTrackedSet(spriteArray[i].cstat, 0x8000);
    // The blast sets ysize to 0, so the size has to be put back here for the bomb to be seen
    // again.
    spriteTrackedSet(spriteArray[i].ysize, 9);
}

// The bomb is picked up by the player; false when the bomb was deleted.
bool pickUp(int i, PlayerState *ps)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt();
    if (gt && s.palnum != 0)
        return true;
    const bool keepInPlace = (Game_LiveTypeFlags() & 0x2) != 0;
    if (keepInPlace && (gt || s.owner == i))
    {
        // The bomb stays in the level for others, so the player's history stops a second pick-up.
        // GT remembers the sprite itself; otherwise the tile is the key, so one remembered bomb
        // rules out others with the same tile.
        const int16_t key = gt ? (int16_t)i : s.picnum;
        const int count = ps->pickupHistoryCount < 255 ? ps->pickupHistoryCount : 255;
        for (int k = 0; k < count; k++)
            if (ps->pickupHistory[k] == key)
                return true;
        if (ps->pickupHistoryCount < 255)
            ps->pickupHistory[ps->pickupHistoryCount++] = key;
    }
    Player_AddAmmo(ps, HANDBOMB_WEAPON, 1);
    if (gt)
        Player_AddAmmo(ps, RPG_WEAPON, 1);
    S_PlaySpriteSound(BRAX_GET, ps->spriteIndex);
    // The weapon is given to a player who lacks it, and also to one taking back a bomb of their
    // own.
    if (!(ps->ownedWeapons & (1u << (HANDBOMB_WEAPON & 31))) || s.owner == ps->spriteIndex)
        Player_AddWeapon(ps, HANDBOMB_WEAPON);
    const bool ownerIsPlayer = validSprite(s.owner) && spriteArray[s.owner].picnum == APLAYER;
    if (!ownerIsPlayer)
    {
        ps->flash[0] = 0;
        ps->flash[1] = 32;
        ps->flash[2] = 0;
        ps->flash[3] = 32;
    }
    const bool respawn = g_settings.respawnItems != 0;
    if (!gt)
    {
        // Outside GT, a bomb that is its own owner may respawn or stay, while one owned by another
        // sprite is used up. The caller must not touch the sprite after false.
        if (s.owner != i)
            A_DeleteSprite(i);
        else if (respawn)
        {
            waitToRespawn(i);
            return true;
        }
        else if (!keepInPlace)
            A_DeleteSprite(i);
        else
            return true;
        return false;
    }
    if (validSprite(s.owner) && g_actor[s.owner].hitTile == HEAVYHBOMB && respawn)
    {
        waitToRespawn(i);
        return true;
    }
    // A GT bomb stays only if it still has the HEAVYHBOMB tile, has no player as owner and the
    // game keeps items in place.
    if (s.picnum != HEAVYHBOMB || ownerIsPlayer || !keepInPlace)
    {
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

} // namespace

// Each call runs in a fixed order: waiting to respawn, damage, movement, fuse and blast, then
// pick-up. The earlier steps may call trigger, and the fuse step below acts on it in the same
// call. Every path returns false.
bool moveBomb(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    const bool ht = Game_IsHt();
    const bool first = !gt;
    const int16_t id = idOf(i);
    const bool cheer = ht && id == TILEID_CHEERBOMB;
    const bool mine = first && id == TILEID_BOUNCEMINE;

    if (first && (id == TILEID_MORTER || mine))
    {
        const int k = Spawn_Sprite(i, FRAMEEFFECT1);
        if (k >= 0)
            g_actor[k].scriptWord[0] = 3;
    }
    if (s.cstat & 0x8000)
    {
        // The old value is tested, so a wait of 3 ends on the third call. Assigning 257 replaces
        // the whole cstat and so drops the hiding bit.
        if (a.scriptWord[2]-- <= 1)
        {
            S_PlaySpriteSound(TELEPORTER, i);
            Spawn_Sprite(i, TRANSPORTERSTAR);
            spriteTrackedSet(s.cstat, 257);
        }
        return false;
    }
    int32_t d = 0;
    PlayerState *ps = playerOf(Actor_NearestPlayer(i, &d));
    if (d >= 1220)
        spriteTrackedOrShort(&s.cstat, 0x101);
    else
        spriteTrackedAndShort(&s.cstat, ~0x101);

    bool hitNow = false;
    // A bomb already set off skips the damage check, since another trigger would restart its fuse.
    if (a.scriptWord[3] != 1 && Actor_ApplyPendingDamage(i) >= 0)
    {
        trigger(i, 0);
        hitNow = true;
    }
    if (!hitNow)
    {
        // Bounce mines skip gravity, bouncing and the ceiling check, but still go through the
        // forward move below.
        if (!mine)
        {
            Actor_ApplyGravity(i);
            const int16_t lotag = sectorLotag(i);
            // vely counts the bounces and the fourth is refused. Each is weaker: upward speeds of
            // 1024, 768 and 512 for counts 0, 1 and 2, quartered where the lotag is 2, so 1024
            // becomes 256.
            if (lotag != 1 && s.z >= a.floorZ - 256 && s.vely < 3 && !(ht && lotag == 160))
            {
                if (s.vely >= 1 || (s.vely == 0 && a.floorZ == sectorFloor(i)))
                {
                    // The count starts at 1, so the increment further down brings it to 2 and the
                    // cheer bomb blasts in this very call.
                    if (cheer)
                        trigger(i, 1);
                    else
                        S_PlaySpriteSound(PIPEBOMB_BOUNCE, i);
                }
                int32_t zvel = -(4 - s.vely) * 256;
                if (lotag == 2)
                    zvel >>= 2;
                spriteTrackedSet(s.velz, (int16_t)zvel);
                spriteTrackedAddShort(&s.vely, 1);
            }
            if (first)
            {
                if (s.z < a.ceilingZ)
                {
                    spriteTrackedSet(s.z, a.ceilingZ + 768);
                    spriteTrackedSet(s.velz, 0);
                }
            }
            else if (!cheer && s.z < a.ceilingZ + 4096 && lotag != 2)
            {
                spriteTrackedSet(s.z, a.ceilingZ + 4096);
                spriteTrackedSet(s.velz, 0);
            }
        }
        const int32_t r = moveForward(i);
        if (sectorLotag(i) == 1 && s.velz == 0)
        {
            spriteTrackedAddInt(&s.z, 8192);
            // Word 5 remembers that the splash was made; it is cleared once the bomb is out of
            // this state, so one entry makes one splash.
            if (a.scriptWord[5] == 0)
            {
                a.scriptWord[5] = 1;
                Spawn_Sprite(i, WATERSPLASH2);
                if (ht && id == TILEID_MORTER)
                    spriteTrackedSet(s.velx, 0);
            }
        }
        else
            a.scriptWord[5] = 0;
        // These kinds go off on contact or with a player nearer than 844. Testing word 3 for 0
        // keeps a running fuse from being reset.
        if (a.scriptWord[3] == 0 && (mine || id == TILEID_MORTER || cheer) && (r != 0 || d < 844))
            trigger(i, 0);
        if (s.velx > 0)
        {
            // Drag is 5 a call, or 15 where the lotag is 2, and stops at 0: a speed of 12 less 15
            // would be -3 and is stored as 0.
            int32_t v = s.velx - (sectorLotag(i) == 2 ? 15 : 5);
            spriteTrackedSet(s.velx, (int16_t)(v < 0 ? 0 : v));
            if (s.velx > 0 && (s.velx & 8))
                spriteTrackedSet(s.cstat, (uint16_t)(s.cstat ^ 4));
        }
        // The top two bits of the move result tell what was hit and the low 14 hold its index, so
        // 0x8005 means wall 5.
        if ((r & 0xC000) == 0x8000)
        {
            const int32_t wall = r & 0x3FFF;
            const WorldPosition at = {s.x, s.y, s.z};
            Sector_HitWall(i, wall, &at, s.picnum);
            if (cheer)
                trigger(i, 0);
            else
            {
                Actor_BounceAngle(&s.ang, wall);
                spriteTrackedSet(s.velx, (int16_t)(s.velx >> 1));
            }
        }
    }

    bool explode = a.scriptWord[3] == 1;
    if (!explode)
    {
        // An owner of the player tile that left the detonation flag clear has set the bomb off.
        const int o = s.owner;
        if (validSprite(o) && spriteArray[o].picnum == APLAYER)
            if (PlayerState *owner = owningPlayer(i); owner != nullptr && owner->bombOut == 0)
                explode = true;
    }
    // The countdown runs in extra: a value of 3 sets the bomb off on the third call.
    if (!explode && isTez() && id == TILEID_HEAVYHBOMB)
    {
        const int16_t was = s.extra;
        spriteTrackedSubShort(&s.extra, 1);
        if (was <= 1)
            explode = true;
    }
    if (explode)
    {
        // Started at 0, the count reaches 2 on the second call, which makes the blast once. The
        // sprite then lingers unseen with ysize 0 and is removed or sent to respawn when the count
        // reaches 21.
        a.scriptWord[4]++;
        if (a.scriptWord[4] == 2)
        {
            if (!(gt && sectorLotag(i) == 800))
            {
                const int32_t e = s.extra;
                // The four damage steps are a quarter, half, three quarters and all of extra; 140
                // gives 35, 70, 105 and 140.
                Actor_DamageInRadius(i, blastRadius(id), e >> 2, e >> 1, e - (e >> 2), e);
                const int k = Spawn_Sprite(i, EXPLOSION2);
                if (k >= 0)
                    S_PlaySpriteSound(PIPEBOMB_EXPLODE, k);
                if (cheer)
                    Spawn_Sprite(i, BURNING);
                if (first && s.velz == 0)
                    Spawn_Sprite(i, EXPLOSION2BOT);
                scrapPieces(i, 8);
            }
        }
        if (a.scriptWord[4] >= 2)
        {
            if (s.ysize != 0)
            {
                spriteTrackedSet(s.ysize, 0);
                return false;
            }
            if (a.scriptWord[4] > 20)
            {
                if (cheer)
                {
                    Spawn_Sprite(i, BURNING);
                    A_DeleteSprite(i);
                }
                else if (gt || s.owner != i || g_settings.respawnItems == 0)
                    A_DeleteSprite(i);
                else
                    waitToRespawn(i);
            }
        }
        return false;
    }

    // Word 0 must have reached 8, so a fresh bomb cannot be taken at once. The null and weapon
    // range tests have to stand before the reads they protect.
    if (id == TILEID_HEAVYHBOMB && ps != nullptr && d < 788 && a.scriptWord[0] >= 8 && s.velx == 0 &&
        HANDBOMB_WEAPON >= 0 && HANDBOMB_WEAPON < 17 && ps->ammo[HANDBOMB_WEAPON] < ps->maxAmmo[HANDBOMB_WEAPON] &&
        engineLineOfSight(s.x, s.y, s.z - 2048, s.sectnum, ps->position[0], ps->position[1], ps->position[2],
                          ps->sector))
    {
        if (!pickUp(i, ps))
            return false;
    }
    if (a.scriptWord[0] < 8)
        a.scriptWord[0]++;
    return false;
}

bool moveTripBomb(int i)
{
    Sprite &s = spriteArray[i];
    const int16_t lotag = sectorLotag(i);
    if (Game_IsHt() && (lotag == 1 || lotag == 160))
        return true;
    // The speed drops by 1 after each move, so a bomb at 3 moves at 3, 2 and 1 and then rests.
    if (s.velx != 0)
    {
        moveForward(i);
        spriteTrackedSubShort(&s.velx, 1);
    }
    return true;
}

} // namespace actormove
