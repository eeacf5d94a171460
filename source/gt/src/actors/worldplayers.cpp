// The players' dummy sprites on the water surface, the players' own sprites and doubles, and the fallers.
#include "world.h"

#include "actordata.h"
#include "actorphysics.h"
#include "damage.h"
#include "debris.h"
#include "gametiles.h"

#include "concompile.h"
#include "conscript.h"
#include "convm.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "settings.h"

#include "changecount.h"
#include "geometry.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tables.h"

// Moves the sprites of three status lists: the water surface dummies (13), the players' sprites
// and doubles (10) and the fallers (12). The World_ functions each walk one list and fetch the
// next link before doing any work, because a step may delete the current sprite. Player steps join
// a sprite to its PlayerState through the player number in vely. Fallers keep their state in
// scriptWord[0], where one breaking faller can set its whole hitag group falling. Sprites can
// vanish inside scripts and clipped moves, so indices and sectors are checked again afterwards.
int32_t g_otherPlayer = 0;

namespace
{

bool spriteInUse(int32_t i)
{
    // The unsigned cast makes a negative index fail the range test too, so an owner of -1 gives
    // false without touching the array.
    return (uint32_t)i < (uint32_t)MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE;
}

bool validSector(int32_t sector)
{
    return (uint32_t)sector < (uint32_t)sectorCount;
}

int32_t draw(void)
{
    // Keeps the upper half of the seed; callers mask it down to the range they need.
    return (int32_t)(Game_NextSeed() >> 16);
}

PlayerState *playerOf(int32_t number)
{
    // May be null, so the caller has to test the result.
    return g_playerState[Game_PlayerOfSprite(number)];
}

bool isSkyTile(int32_t tile)
{
    return tile == MOONSKY1 || tile == BIGORBIT1;
}

WorldPosition moveAlongAngle(const Sprite &s)
{
    // Adding 512, a quarter of the 2048-step circle, turns the sine lookup into a cosine, and the
    // mask wraps it: angle 1800 reads entry 264. The shift by 14 removes the table's scale.
    return {(s.velx * SineTable[(s.ang + 512) & 2047]) >> 14, (s.velx * SineTable[s.ang & 2047]) >> 14, s.velz};
}

void relinkInPlace(int i)
{
    const WorldPosition at = {spriteArray[i].x, spriteArray[i].y, spriteArray[i].z};
    spriteSetPosition((int16_t)i, &at);
}

void followShade(Sprite &s)
{
    const Sector &sec = sectorArray[s.sectnum];
    // A sector whose ceiling has the parallax bit lights its sprites by the ceiling, otherwise the
    // floor decides.
    const int32_t target = (sec.ceilingflags & 1) ? sec.ceilingshade : sec.floorshade;
    const int32_t half = (target - s.shade) >> 1;
    // Closes half the gap per call. From 0 towards 10 the shade goes 5, 7, 8, 9, 10; the last step
    // needs the direct set, since half of 1 shifts to 0 and the shade would stall one short.
    spriteTrackedSet(s.shade, half == 0 ? target : s.shade + half);
}

// The double a player leaves behind (a player sprite without owner).
void moveDouble(int i, PlayerState &ps)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // The old position is stored before gravity or clipping changes it.
    a.prevX = s.x;
    a.prevY = s.y;
    a.prevZ = s.z;
    spriteTrackedSet(s.cstat, 0);
    // Width grows by 4 per call and is then held at 42; the double is drawn translucent (cstat 2)
    // only while it is still widening.
    if (s.xsize > 41)
        spriteTrackedSet(s.xsize, 42);
    else
    {
        spriteTrackedAddByte(&s.xsize, 4);
        spriteTrackedSet(s.cstat, 2);
    }
    const int16_t lotag = sectorArray[s.sectnum].lotag;
    // Height grows the same way up to 36. Gravity waits until then and is left out in lotag 2
    // sectors; with no vertical speed in a lotag 1 sector the double is pushed 8192 down instead.
    if (s.ysize > 35)
    {
        spriteTrackedSet(s.ysize, 36);
        if (lotag != 2)
            Actor_ApplyGravity(i);
        if (s.velz == 0 && lotag == 1)
            spriteTrackedAddInt(&s.z, 8192);
    }
    else
        spriteTrackedAddByte(&s.ysize, 4);
    // extra serves as a step counter: while it is 7 or less the double walks forward along the
    // player's angle. From 8 on it stays put and mirrors the player's turning, so a player angle
    // of 512 gives 1535.
    if (s.extra <= 7)
    {
        spriteTrackedSet(s.velx, 128);
        spriteTrackedSet(s.ang, Game_RoundFixed(ps.angle) & 2047);
        spriteTrackedAddShort(&s.extra, 1);
        const WorldPosition change = moveAlongAngle(s);
        Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
    }
    else
    {
        spriteTrackedSet(s.ang, (2047 - Game_RoundFixed(ps.angle)) & 2047);
        relinkInPlace(i);
    }
}

bool inSpace(const Sector &sec)
{
    // A nonzero ceiling palette rules the sector out, whatever its sky tiles are.
    if (sec.ceilingpalnum != 0)
        return false;
    return ((sec.ceilingflags & 1) && isSkyTile(sec.ceilingpicnum)) ||
           ((sec.floorflags & 1) && isSkyTile(sec.floorpicnum));
}

// The player's own sprite; false when its script removed it.
bool movePlayerSprite(int i, int32_t p, PlayerState &ps)
{
    Sprite &s = spriteArray[i];
    // While the player looks through a camera, the sprite is held at the player's previous
    // position, lowered by PlayerHeight because the player's z lies that far above the sprite's.
    // Script, damage and water steps are all skipped.
    if (ps.cameraSprite >= 0)
    {
        const WorldPosition at = {ps.previousPosition[0], ps.previousPosition[1],
                                  ps.previousPosition[2] + PlayerHeight};
        g_actor[i].prevZ = at.z;
        spriteTrackedSet(s.ang, Game_RoundFixed(ps.previousAngle) & 2047);
        spriteSetPosition((int16_t)i, &at);
        return true;
    }

    const int16_t lotag = sectorArray[s.sectnum].lotag;
    int32_t water = -1;
    if ((lotag == 1 || lotag == 2) && Actor_FindStackWaterSector(i, s.sectnum, lotag, &water))
    {
        ps.onWarpingSector = 1;
        const int moved = lotag == 1 ? Actor_PlayerDive(i, p, &ps, s.sectnum, water)
                                     : Actor_PlayerSurface(i, p, &ps, s.sectnum, water);
        // The -1 stands where the transporter code passes its partner sprite; stacked water has
        // none, and x and y need no shift.
        if (moved == 1)
            Actor_PlayerFinishWaterMove(i, &ps, lotag, -1, water);
    }

    const bool network = Game_IsNetworkGame();
    int32_t distance = 0;
    // Without a network game the player counts as its own nearest other at distance 0.
    // g_otherPlayer is set before the script runs, so it matches the distance handed to the
    // script.
    int32_t other = p;
    if (network)
        other = Player_FindNearestOther(p, &distance);
    g_otherPlayer = other;

    if ((uint32_t)s.picnum < (uint32_t)GAME_TILE_COUNT && g_tile[s.picnum].actorCode)
    {
        ConVM_RunActor(i, p, distance);
        // The script may have deleted the sprite or moved it to another status list; nothing below
        // may then use it as a player.
        if (!spriteInUse(i) || s.statnum != 10)
            return false;
    }

    const PlayerState *otherPs = g_playerState[other];
    if (network && otherPs && spriteInUse(otherPs->spriteIndex))
    {
        const Sprite &o = spriteArray[otherPs->spriteIndex];
        // Starts a knee stomp when the nearest player is alive, at most 31 high and closer than
        // 1400, this sprite is taller than 32, and no knee move is already running.
        if (o.extra > 0 && s.ysize > 32 && o.ysize <= 31 && distance <= 1399 && ps.kneeCounter == 0)
        {
            ps.kneeCounter = 1;
            ps.weaponRaise = -1;
            ps.squishTarget = otherPs->spriteIndex;
        }
    }

    const bool god = g_settings.godMode != 0;
    if (god)
    {
        // Health is refilled before the test below, so a positive maxHealth keeps the player on
        // the living branch. 257 sets the two blocking bits, for movement and for hitscan.
        spriteTrackedSet(s.extra, ps.maxHealth);
        spriteTrackedSet(s.cstat, 257);
        if (!Game_IsGt())
            ps.inventoryAmount[4] = 1599;
    }

    if (s.extra > 0)
    {
        g_actor[i].hitOwner = (int16_t)i;
        if (!god && inSpace(sectorArray[s.sectnum]))
            Player_Gib(&ps);
    }
    else
    {
        // For a dead player the view follows the body, 5120 above the sprite's z, and any camera
        // view is dropped.
        ps.position[0] = s.x;
        ps.position[1] = s.y;
        ps.position[2] = s.z - 5120;
        ps.cameraSprite = -1;
        const int32_t attacker = ps.lastAttacker;
        if (attacker >= 0 && attacker < MAX_SPRITES && spriteArray[attacker].statnum < SPRITE_FREE)
        {
            const Sprite &a = spriteArray[attacker];
            const int32_t towards = geomVectorAngle(a.x - s.x, a.y - s.y);
            // Turns the view by half the remaining angle to the attacker, so a difference of 200
            // turns it by 100 in this call.
            const int32_t turn = Actor_AngleDelta(Game_RoundFixed(ps.angle) & 2047, towards) >> 1;
            // The angle is 16.16 fixed point. The mask keeps 27 bits, exactly 2048 steps, so a
            // negative turn wraps round the circle correctly.
            ps.angle = (int32_t)(((uint32_t)ps.angle + ((uint32_t)turn << 16)) & 0x7FFFFFFu);
        }
    }
    spriteTrackedSet(s.ang, Game_RoundFixed(ps.angle) & 2047);
    return true;
}

bool breaksHangingFaller(int32_t weapon)
{
    // A negative weapon means no damage was pending.
    if (weapon < 0)
        return false;
    return (weapon == FIREEXT && !Game_IsGt()) || weapon == RPG || (weapon == RPG2 && Game_IsHt()) ||
           weapon == RADIUSEXPLOSION || weapon == SEENINE || weapon == OOZFILTER;
}

void hangingFaller(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // Health is kept so that a hit from a weapon that can't break the faller can be undone.
    const int16_t health = s.extra;
    // The sprite is lifted by 4096 only while damage is applied; the last line lowers it again.
    // The angle is likewise parked in scriptWord[1] and put back.
    spriteTrackedSubInt(&s.z, 4096);
    a.scriptWord[1] = s.ang;
    const int32_t weapon = Actor_ApplyPendingDamage(i);
    if (breaksHangingFaller(weapon))
    {
        if (s.extra <= 0)
        {
            a.scriptWord[0] = 1;
            // Releases all fallers with the same hitag. Those later in the list already fall
            // during the current walk, the others on the next call. Steam tiles are made
            // invisible.
            for (int j = spriteLists.statusHead[12]; j >= 0; j = spriteLists.statusNext[j])
                if (spriteArray[j].hitag == s.hitag)
                {
                    g_actor[j].scriptWord[0] = 1;
                    spriteTrackedAndShort(&spriteArray[j].cstat, ~0x40);
                    if (spriteArray[j].picnum == CEILINGSTEAM || spriteArray[j].picnum == STEAM)
                        spriteTrackedOrShort(&spriteArray[j].cstat, 0x8000);
                }
        }
    }
    else if (weapon >= 0)
    {
        // Cancels the hit: with 10 health and a hit that left 4, extra goes back to 10.
        a.hitDamage = 0;
        spriteTrackedSet(s.extra, health);
    }
    spriteTrackedSet(s.ang, a.scriptWord[1]);
    spriteTrackedAddInt(&s.z, 4096);
}

// A falling faller; false when it broke apart.
bool fallingFaller(int i)
{
    Sprite &s = spriteArray[i];
    const bool gt = Game_IsGt();
    if (s.lotag > 0)
    {
        // lotag is a delay counted down by 3 per call. A value of 7 goes to 4, 1 and -2, so the
        // fall starts on the fourth call.
        spriteTrackedSubShort(&s.lotag, 3);
        if (gt)
        {
            const int32_t x = (draw() + 64) & 127;
            spriteTrackedSet(s.velx, x);
            // In Gt each waiting call draws a new sideways speed and an upward speed from -1024 to
            // -2047; otherwise a single sideways speed of 0 to 63 is drawn when the delay runs
            // out.
            const int32_t z = -1024 - (draw() & 1023);
            spriteTrackedSet(s.velz, z);
        }
        else if (s.lotag <= 0)
        {
            const int32_t x = (draw() + 32) & 63;
            spriteTrackedSet(s.velx, x);
        }
        return true;
    }
    if (s.velx > 0)
    {
        spriteTrackedSubShort(&s.velx, gt ? 2 : 8);
        const WorldPosition change = moveAlongAngle(s);
        Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
        // The clipped move can remove the sprite or leave it without a sector, and the sector is
        // read next.
        if (!spriteInUse(i) || !validSector(s.sectnum))
            return false;
    }
    const Sector &sec = sectorArray[s.sectnum];
    int32_t gravity = g_gravity;
    // Unless the ceiling has a palette, a sky tile on a parallax floor means no gravity, and one
    // on a parallax ceiling a sixth of it.
    if ((sec.floorflags & 1) && isSkyTile(sec.floorpicnum) && sec.ceilingpalnum == 0)
        gravity = 0;
    else if ((sec.ceilingflags & 1) && isSkyTile(sec.ceilingpicnum) && sec.ceilingpalnum == 0)
        gravity = g_gravity / 6;
    // Falls only while more than 256 above the floor, with the speed capped at 6144.
    if (s.z < sec.floorz - 256)
    {
        const int32_t v = s.velz + gravity;
        spriteTrackedSet(s.velz, v > 6144 ? 6144 : v);
        spriteTrackedAddInt(&s.z, s.velz);
    }
    // Within 4096 of the floor it bursts into 1 to 8 pieces. They are spawned from the sprite, so
    // it is deleted last.
    if (sec.floorz - s.z < 4096)
    {
        const int32_t pieces = 1 + (draw() & 7);
        for (int k = 0; k < pieces; k++)
            Spawn_ScrapPiece(i);
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

} // namespace

void World_MovePlayerDummies(void)
{
    const bool gt = Game_IsGt();
    for (int i = spriteLists.statusHead[13], next; i >= 0; i = next)
    {
        next = spriteLists.statusNext[i];
        Sprite &s = spriteArray[i];
        // A dummy's owner is map data until the player logic set it: only a sprite in use names a player.
        if (!spriteInUse(s.owner))
            continue;
        PlayerState *ps = playerOf(spriteArray[s.owner].vely);
        if (!ps)
            continue;
        const bool sectorValid = validSector(ps->sector);
        const bool ownDead = !spriteInUse(ps->spriteIndex) || spriteArray[ps->spriteIndex].extra <= 0;
        // The dummy goes when its player dies or leaves lotag 1 water, and outside Gt also when a
        // crane holds the player. The player's index is cleared with it, so that it doesn't keep
        // pointing at a freed slot.
        if ((!gt && ps->craneSprite >= 0) || (sectorValid && sectorArray[ps->sector].lotag != 1) || ownDead)
        {
            ps->waterSurfaceSprite = -1;
            A_DeleteSprite(i);
            continue;
        }
        if (!validSector(s.sectnum))
            continue;
        int32_t z = s.z;
        if (ps->onGround && ps->onWarpingSector == 1 && sectorValid && sectorArray[ps->sector].lotag == 1)
        {
            spriteTrackedSet(s.cstat, 257);
            // The visible dummy sits 6912 below the ceiling of its own sector, which need not be
            // the player's.
            z = sectorArray[s.sectnum].ceilingz + 6912;
            spriteTrackedSet(s.ang, Game_RoundFixed(ps->angle));
            ActorData &a = g_actor[i];
            // Cycles through 0 to 8, nine steps in all.
            a.scriptWord[0] = a.scriptWord[0] == 8 ? 0 : a.scriptWord[0] + 1;
        }
        else
        {
            if (sectorArray[s.sectnum].lotag != 2)
                z = sectorArray[s.sectnum].floorz;
            spriteTrackedSet(s.cstat, 0x8000);
        }
        // Copies the player's last step rather than the position: if the player went from x 1000
        // to 1040, the dummy moves by 40 within its own sector.
        const WorldPosition at = {s.x + ps->position[0] - ps->previousPosition[0],
                                  s.y + ps->position[1] - ps->previousPosition[1], z};
        spriteSetPosition((int16_t)i, &at);
    }
}

void World_MovePlayerSprites(void)
{
    for (int i = spriteLists.statusHead[10], next; i >= 0; i = next)
    {
        next = spriteLists.statusNext[i];
        Sprite &s = spriteArray[i];
        if (!validSector(s.sectnum))
            continue;
        const int32_t p = Game_PlayerOfSprite(s.vely);
        PlayerState *ps = g_playerState[p];
        if (!ps)
            continue;
        if (s.owner < 0)
        {
            // A sprite without owner is a double, and lives only as long as the player still
            // records a decoy.
            if (ps->decoySprite == -1)
            {
                A_DeleteSprite(i);
                continue;
            }
            moveDouble(i, *ps);
        }
        else if (!movePlayerSprite(i, p, *ps))
            continue;
        // Moving may have removed the sprite or its sector, and followShade indexes the sector
        // unchecked.
        if (spriteInUse(i) && validSector(s.sectnum))
            followShade(s);
    }
}

void World_MoveFallers(void)
{
    for (int i = spriteLists.statusHead[12], next; i >= 0; i = next)
    {
        next = spriteLists.statusNext[i];
        if (!validSector(spriteArray[i].sectnum))
            continue;
        // 0 hangs and 1 falls; a faller in another state is left alone.
        switch (g_actor[i].scriptWord[0])
        {
        case 0:
            hangingFaller(i);
            break;
        case 1:
            fallingFaller(i);
            break;
        default:
            break;
        }
    }
}
