// The machines and props the actor mover moves in code: reactors, cameras, targets, crashing vehicles, respawn
// markers, billiard balls, GT bowling, hens and conveyor objects, and HT parked vehicles.
#include "actormovepriv.h"

#include "actorphysics.h"
#include "collision.h"
#include "concompile.h"
#include "damage.h"
#include "demo.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "network.h"
#include "playerstate.h"
#include "sectorhit.h"
#include "sectorquery.h"
#include "sectors.h"
#include "sounds.h"
#include "soundvoices.h"
#include "spawn.h"
#include "spritesound.h"
#include "tables.h"
#include "tilelabels.h"

#include <cstdlib>

namespace actormove
{
namespace
{

// Guards indices that come from a hit code or a player record: one inside the array is still
// refused while its slot is on the free list.
bool validSprite(int k)
{
    return k >= 0 && k < MAX_SPRITES && spriteArray[k].statnum != SPRITE_FREE;
}
// Rounds a 16.16 value to the nearest whole number, halves away from zero. Working on the
// magnitude keeps both signs symmetric, and 64 bits keep the negation and the added half from
// overflowing: 0x18000 (1.5) gives 2 and -0x18000 gives -2.
int32_t roundFix16(int32_t v)
{
    return v >= 0 ? (int32_t)(((int64_t)v + 0x8000) >> 16) : -(int32_t)((-(int64_t)v + 0x8000) >> 16);
}
// The input bit that asks to use or open.
constexpr uint32_t INPUT_USE = 0x20000000;

} // namespace

// Runs the reactor's life from scriptWord[1]: 0 while intact, 1 once damage takes extra below 0,
// then one step a call up to 20. At 20 scriptWord[4] becomes 1, and the call after that turns the
// sector to wreckage. Every path returns false.
bool moveReactor(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    if (a.scriptWord[4] == 1)
    {
        for (int k = spriteLists.sectorHead[s.sectnum]; k >= 0; k = spriteLists.sectorNext[k])
        {
            Sprite &o = spriteArray[k];
            switch (GameTiles_IdOf(o.picnum))
            {
            case TILEID_REACTOR2SPARK:
            case TILEID_REACTORSPARK:
                // Assigning the whole of cstat hides the spark and drops its blocking bits in one
                // write.
                spriteTrackedSet(o.cstat, 0x8000);
                break;
            case TILEID_REACTOR:
                spriteTrackedSet(o.picnum, (int16_t)REACTORBURNT);
                break;
            case TILEID_REACTOR2:
                spriteTrackedSet(o.picnum, (int16_t)REACTOR2BURNT);
                break;
            case TILEID_SECTOREFFECTOR:
                // Setting lotag to -1 also keeps this case from matching the same effector on a
                // later pass.
                if (o.lotag == 1)
                {
                    spriteTrackedSet(o.lotag, -1);
                    spriteTrackedSet(o.hitag, -1);
                }
                break;
            default:
                break;
            }
        }
        return false;
    }
    if (a.scriptWord[1] >= 20)
    {
        a.scriptWord[4] = 1;
        return false;
    }
    int32_t d = 0;
    const int32_t p = Actor_NearestPlayer(i, &d);
    PlayerState *ps = playerOf(p);
    a.scriptWord[2] = (a.scriptWord[2] + 1) & 3;
    if (d > 4095)
        a.scriptWord[3] = 0;
    else
    {
        // Within range, about one call in 16 hurts the nearest player: 16 of the 256 values pass.
        if ((draw() & 255) <= 15 && ps != nullptr)
        {
            const int ownSprite = ps->spriteIndex;
            if (!S_IsPlayingOnSprite(ownSprite, BRAX_LONGTERM_PAIN))
                S_PlaySpriteSound(BRAX_LONGTERM_PAIN, ownSprite);
            S_PlaySpriteSound(SHORT_CIRCUIT, i);
            if (validSprite(ownSprite))
                spriteTrackedSubShort(&spriteArray[ownSprite].extra, 1);
            ps->flash[0] = 32;
            ps->flash[1] = 0;
            ps->flash[2] = 0;
            ps->flash[3] = 32;
        }
        a.scriptWord[0] += 128;
        if (a.scriptWord[3] == 0)
            a.scriptWord[3] = 1;
    }
    if (a.scriptWord[1] != 0)
    {
        a.scriptWord[1]++;
        // scriptWord[4] holds the true height while z is scattered for the damage and scrap below.
        // It must be back at 0 before returning, because a leftover 1 would be read as the
        // finished state.
        a.scriptWord[4] = s.z;
        // A sector without height leaves the reactor where it is.
        const int32_t height = sectorFloor(i) - sectorCeiling(i);
        if (height != 0)
        {
            // The remainder puts z between ceiling and floor. With the floor at 0, the ceiling at
            // -32768 and a draw of 40000, the remainder is 7232 and z becomes -7232.
            const int32_t r = draw();
            spriteTrackedSet(s.z, sectorFloor(i) - r % height);
        }
        // The counter has already advanced in this call, so step 3 is met once, on the second call
        // of the blast. Master switches with the reactor's hitag are armed through vely, and those
        // already armed are left alone.
        if (a.scriptWord[1] == 3)
        {
            const int32_t hp = 4 * g_impactDamage;
            Actor_DamageInRadius(i, 4096, hp, hp, hp, hp);
            for (int k = spriteLists.statusHead[6]; k >= 0; k = spriteLists.statusNext[k])
                if (spriteArray[k].picnum == MASTERSWITCH && spriteArray[k].hitag == s.hitag &&
                    spriteArray[k].vely == 0)
                    spriteTrackedSet(spriteArray[k].vely, 1);
        }
        const int32_t t = a.scriptWord[1];
        // Each of these four steps removes at most one sprite from the sector. The walk stops
        // right after the deletion, since the links it was following are no longer valid.
        if (t == 4 || t == 7 || t == 10 || t == 15)
        {
            // A player's own sprite is never taken away with the wreckage.
            for (int k = spriteLists.sectorHead[s.sectnum]; k >= 0; k = spriteLists.sectorNext[k])
                if (k != i && spriteArray[k].picnum != APLAYER)
                {
                    A_DeleteSprite(k);
                    break;
                }
        }
        scrapPieces(i, 16);
        spriteTrackedSet(s.z, a.scriptWord[4]);
        a.scriptWord[4] = 0;
    }
    else if (Actor_ApplyPendingDamage(i) >= 0)
    {
        scrapPieces(i, 32);
        // The test is strictly below 0, so a reactor left with exactly 0 stands until the next
        // hit.
        if (s.extra < 0)
            a.scriptWord[1] = 1;
    }
    return false;
}

// Sweeps the view by a counter that grows 8 a call, with hitag as a quarter of the cycle. From 0
// with hitag 64 the angle rises 56 by count 56, falls 128 by 184 and rises 64 by 248. At 256 the
// count restarts at 8 and the angle gains 16, which lands exactly where the first call of the
// cycle had left it, so the sweep does not drift.
bool moveCamera(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    if (a.scriptWord[0] != 0)
        return false;
    a.scriptWord[1] += 8;
    // The switch is tested first, so pending damage is not consumed while cameras cannot be
    // destroyed.
    if (g_camerasDestructible && Actor_ApplyPendingDamage(i) >= 0)
    {
        a.scriptWord[0] = 1;
        spriteTrackedSet(s.cstat, 0x8000);
        scrapPieces(i, 5);
        return false;
    }
    const int32_t h = s.hitag;
    // Without a positive hitag the camera holds its angle, and the sweep below never sees a zero
    // quarter.
    if (h <= 0)
        return false;
    const int32_t t = a.scriptWord[1];
    if (t < h)
        spriteTrackedAddShort(&s.ang, 8);
    else if (t < 3 * h)
        spriteTrackedSubShort(&s.ang, 8);
    else if (t < 4 * h)
        spriteTrackedAddShort(&s.ang, 8);
    else
    {
        a.scriptWord[1] = 8;
        spriteTrackedAddShort(&s.ang, 16);
    }
    return false;
}

// Bit 0x20 of cstat is the target's state: 160 contains it and means down, 401 lacks it and means
// standing. A downed target ignores damage until it is up again.
bool moveTarget(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    if (s.cstat & 0x20)
    {
        // The count is compared before it is raised, so from 0 the target stands up on the 61st
        // call.
        if (a.scriptWord[0]++ >= 60)
        {
            a.scriptWord[0] = 0;
            spriteTrackedSet(s.cstat, 401);
            spriteTrackedSet(s.extra, 1);
        }
        return false;
    }
    if (Actor_ApplyPendingDamage(i) < 0)
        return false;
    spriteTrackedSet(s.cstat, 160);
    for (int k = spriteLists.statusHead[1]; k >= 0; k = spriteLists.statusNext[k])
    {
        const Sprite &o = spriteArray[k];
        // Targets sharing picture and lotag form a combination: a non-zero hitag must be down and
        // a zero hitag must be standing. With hitags 1, 0, 1 the group fires when the first and
        // third are down and the second is up. One mismatch ends the check, and it is repeated
        // only when another hit lands.
        if (o.picnum == s.picnum && o.lotag == s.lotag && (o.hitag != 0) != ((o.cstat & 0x20) != 0))
            return false;
    }
    Sector_OperateActivators(s.lotag, -1);
    Sector_ToggleForceFields(i, s.lotag);
    Sector_TriggerMasterSwitches(s.lotag);
    return false;
}

bool moveCrashingVehicle(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // Falling happens on each call, but the forward step below comes only on every fourth,
    // together with an explosion.
    spriteTrackedAddInt(&s.z, s.velz);
    a.scriptWord[0]++;
    if (a.scriptWord[0] == 4)
        S_PlaySpriteSound(WAR_AMBIENCE2, i);
    if (a.scriptWord[0] == 209)
    {
        g_earthquakeTime = 16;
        S_PlayGlobalSound(RPG_EXPLODE);
        scrapPieces(i, 32);
        // The sprite is gone after this, so the function must return before the code below uses
        // it.
        A_DeleteSprite(i);
        return false;
    }
    if ((a.scriptWord[0] & 3) == 0)
    {
        Spawn_Sprite(i, EXPLOSION2);
        moveForward(i);
    }
    return true;
}

// Ages the marker by one a call and recolours it by its share of the respawn time. With a time of
// 768 it is yellow from 384, green from 577, and deleted at 769; at exactly 576 neither branch
// applies and it keeps its yellow.
bool moveRespawnMarker(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    a.scriptWord[0]++;
    const int32_t T = g_markerRespawnTime;
    if (a.scriptWord[0] > T)
    {
        A_DeleteSprite(i);
        return false;
    }
    const int32_t t = a.scriptWord[0];
    if (t >= T / 2 && t < T / 2 + T / 4)
        spriteTrackedSet(s.picnum, (int16_t)RESPAWNMARKERYELLOW);
    else if (t > T / 2 + T / 4)
        spriteTrackedSet(s.picnum, (int16_t)RESPAWNMARKERGREEN);
    Actor_ApplyGravity(i);
    return true;
}

namespace
{

bool isBall(int k)
{
    const int16_t id = GameTiles_IdOf(spriteArray[k].picnum);
    return id == TILEID_QUEBALL || id == TILEID_STRIPEBALL;
}

// The facing test of a ball before the player: the turn from the player's heading to the ball.
bool inFacing(const PlayerState *ps, int k)
{
    const int32_t to = geomVectorAngle(spriteArray[k].x - ps->position[0], spriteArray[k].y - ps->position[1]);
    // A window of 63 units out of 2048 is about 11 degrees to either side. The heading is 16.16
    // fixed point, so it is rounded and masked before the comparison.
    return std::abs(Actor_AngleDelta(roundFix16(ps->angle) & 2047, to)) <= 63;
}

} // namespace

// A rolling ball is handled completely in the first branch and ignores players. Only a ball at
// rest can be struck or pushed, and either sets velx, so the next call takes the rolling branch.
bool moveBilliardBall(int i)
{
    Sprite &s = spriteArray[i];
    if (s.velx != 0)
    {
        for (int k = spriteLists.statusHead[0]; k >= 0; k = spriteLists.statusNext[k])
            if (spriteArray[k].picnum == POCKET &&
                Actor_ApproxDistance2D(spriteArray[k].x - s.x, spriteArray[k].y - s.y) <= 51)
            {
                A_DeleteSprite(i);
                return false;
            }
        WorldPosition pos = {s.x, s.y, s.z};
        int16_t sector = s.sectnum;
        // Adding 512, a quarter turn, reads the cosine from the sine table. The shift by 14
        // removes the table's scale, and 8192 converts the step to the finer units the clipped
        // move takes.
        const int32_t vx = ((s.velx * SineTable[(s.ang + 512) & 2047]) >> 14) * 8192;
        const int32_t vy = ((s.velx * SineTable[s.ang & 2047]) >> 14) * 8192;
        const int32_t r = clipSlideMove(&pos, &sector, vx, vy, 24, 1024, 1024, CLIPTYPE_RAY);
        spriteTrackedSet(s.x, pos.x);
        spriteTrackedSet(s.y, pos.y);
        if (sector >= 0 && sector < MAX_SECTORS && sector != s.sectnum)
            spriteChangeSector(i, sector);
        // The top two bits of the result tell what was hit and the low 14 bits which one: 0x8005
        // is wall 5 and 0xC005 is sprite 5.
        if ((r & 0xC000) == 0x8000)
            Actor_BounceAngle(&s.ang, r & 0x3FFF);
        else if ((r & 0xC000) == 0xC000)
            Sector_HitSprite(r & 0x3FFF, i);
        // Friction takes 1 a call, so a ball struck at 140 rests after 140 calls. The clamp keeps
        // velx from going below 0, where it would count as moving for good.
        spriteTrackedSet(s.velx, (int16_t)(s.velx > 1 ? s.velx - 1 : 0));
        if (idOf(i) == TILEID_STRIPEBALL)
            spriteTrackedSet(s.cstat, (uint16_t)(257 + (s.velx & 12)));
        return true;
    }
    int32_t d = 0;
    const int32_t p = Actor_NearestPlayer(i, &d);
    PlayerState *ps = playerOf(p);
    if (ps == nullptr || d >= 1596)
        return true;
    const InputRecord *in = g_player[p].input;
    if (inFacing(ps, i) && in != nullptr && (in->bits & INPUT_USE) && ps->toggleKeyFlag == 1)
    {
        const int32_t mine = Actor_ApproxDistance2D(s.x - ps->position[0], s.y - ps->position[1]);
        bool blocked = false;
        // Another ball in the same facing window but nearer the player takes the shot, so one
        // press cannot strike through it.
        for (int k = spriteLists.statusHead[1]; k >= 0 && !blocked; k = spriteLists.statusNext[k])
            if (k != i && isBall(k) && inFacing(ps, k) &&
                Actor_ApproxDistance2D(spriteArray[k].x - ps->position[0], spriteArray[k].y - ps->position[1]) < mine)
                blocked = true;
        if (!blocked)
        {
            spriteTrackedSet(s.velx, (int16_t)(s.palnum == 12 ? 164 : 140));
            spriteTrackedSet(s.ang, (int16_t)(roundFix16(ps->angle) & 2047));
            // Moving the flag off 1 makes the test above fail for other balls, so one press
            // strikes one ball.
            ps->toggleKeyFlag = 2;
        }
    }
    // Walking into a ball pushes it directly away from the player. This comes after the shot and
    // overrides it at this range.
    if (d < 512 && ps->sector == s.sectnum)
    {
        spriteTrackedSet(s.ang, (int16_t)geomVectorAngle(s.x - ps->position[0], s.y - ps->position[1]));
        spriteTrackedSet(s.velx, 48);
    }
    return true;
}

namespace
{

// The ball has reached a lane's end: the lane's ball returns and its controller wakes.
void ballAtLaneEnd(int i)
{
    const Sprite &s = spriteArray[i];
    // The outer walk finds the GTTILE281 marker in the ball's sector, and the inner walk acts on
    // the sprites of the same list that share its hitag. That hitag is what ties a lane's parts
    // together.
    for (int k = spriteLists.statusHead[105]; k >= 0; k = spriteLists.statusNext[k])
    {
        if (spriteArray[k].picnum != GTTILE281 || spriteArray[k].sectnum != s.sectnum)
            continue;
        const int16_t tag = spriteArray[k].hitag;
        for (int m = spriteLists.statusHead[105]; m >= 0; m = spriteLists.statusNext[m])
        {
            Sprite &o = spriteArray[m];
            if (o.hitag != tag)
                continue;
            if (o.picnum == GTTILE282)
                Spawn_Sprite(m, BOWLINGBALLSPRITE);
            else if (o.picnum == GTTILE280 && o.lotag == 0)
            {
                // A lotag of 100 marks the controller busy, so another ball arriving before it
                // returns to 0 neither counts in extra nor starts the ceiling again.
                spriteTrackedSet(o.lotag, 100);
                spriteTrackedAddShort(&o.extra, 1);
                Sector &sec = sectorArray[o.sectnum];
                // A ceiling already in motion is left alone. Without a neighbour at another height
                // the index is negative and nothing is animated.
                if (Sector_FindAnimation(&sec.ceilingz) < 0)
                {
                    const int16_t other = sectorAdjacentByZ(o.sectnum, sec.ceilingz, -1, -1);
                    if (other >= 0)
                        Sector_SetAnimationAt(o.sectnum, &sec.ceilingz, sectorArray[other].ceilingz, 64);
                }
            }
        }
    }
}

} // namespace

bool moveBowling(int i)
{
    Sprite &s = spriteArray[i];
    // Both tiles have a second frame, chosen at random at the end of this function. Mapping it
    // back to the base id keeps a wobbling sprite in its own branches on the next call.
    const int16_t id = (s.picnum == HENSTAND + 1)     ? TILEID_HENSTAND
                       : (s.picnum == GTTILE3440 + 1) ? TILEID_GTTILE3440
                                                      : idOf(i);
    if (id == TILEID_BOWLINGBALL)
    {
        if (s.velx == 0)
        {
            Spawn_Sprite(i, BOWLINGBALLSPRITE);
            A_DeleteSprite(i);
            return false;
        }
        if (!S_IsPlayingOnSprite(i, 356))
            S_PlaySpriteSound(356, i);
        if (sectorLotag(i) == 900)
            S_StopSpriteSound(356, i);
    }
    else if (id == TILEID_HENSTAND)
    {
        // The countdown runs whether or not the stand moves. A stand made below starts at 40 and
        // turns back into a hen on the 40th call.
        spriteTrackedSubShort(&s.lotag, 1);
        if (s.lotag == 0)
        {
            Spawn_Sprite(i, HEN);
            A_DeleteSprite(i);
            return false;
        }
    }
    // Sector lotag 900 swallows whatever arrives, but only the ball itself sets the lane going.
    if (sectorLotag(i) == 900)
    {
        spriteTrackedSet(s.velx, 0);
        if (id == TILEID_BOWLINGBALL)
            ballAtLaneEnd(i);
        A_DeleteSprite(i);
        return false;
    }
    if (s.velx == 0)
    {
        // A resting hen stand is cleared away while a demo plays back.
        if (id == TILEID_HENSTAND && g_demoPlaybackHandle >= 0)
        {
            A_DeleteSprite(i);
            return false;
        }
        return true;
    }
    Actor_ApplyGravity(i);
    const int32_t r = moveForward(i);
    if ((r & 0xC000) == 0x8000)
        Actor_BounceAngle(&s.ang, r & 0x3FFF);
    else if ((r & 0xC000) == 0xC000)
    {
        const int k = r & 0x3FFF;
        Sector_HitSprite(k, i);
        if (validSprite(k) && spriteArray[k].picnum == HEN)
        {
            // The stand is spawned from the hen, so the hen can be deleted only afterwards. It
            // slides off in the ball's direction; if the spawn fails, the hen is gone all the
            // same.
            const int stand = Spawn_Sprite(k, HENSTAND);
            A_DeleteSprite(k);
            if (stand >= 0)
            {
                spriteTrackedSet(spriteArray[stand].velx, 32);
                spriteTrackedSet(spriteArray[stand].lotag, 40);
                spriteTrackedSet(spriteArray[stand].ang, s.ang);
            }
        }
    }
    spriteTrackedSet(s.velx, (int16_t)(s.velx > 1 ? s.velx - 1 : 0));
    spriteTrackedSet(s.cstat, 257);
    if (id == TILEID_GTTILE3440 || id == TILEID_HENSTAND)
    {
        spriteTrackedSet(s.cstat, (uint16_t)(257 + (s.velx & 12)));
        const int32_t base = id == TILEID_HENSTAND ? HENSTAND : GTTILE3440;
        spriteTrackedSet(s.picnum, (int16_t)((draw() & 1) ? base + 1 : base));
    }
    return true;
}

bool moveConveyor(int i)
{
    Sprite &s = spriteArray[i];
    if (!g_gtSwitchFlag)
    {
        A_DeleteSprite(i);
        return false;
    }
    const int16_t id = idOf(i);
    // Deletes the sprite when the condition holds and hands the condition back. A caller that gets
    // true must return at once without touching the sprite.
    auto gone = [&](bool cond)
    {
        if (cond)
            A_DeleteSprite(i);
        return cond;
    };
    if (id == TILEID_GTTILE3190 || id == TILEID_GTTILE3191 || id == TILEID_GTTILE3192)
    {
        if (sectorLotag(i) == 903)
            Actor_ApplyGravity(i);
        const int32_t r = moveForward(i);
        // Read after the move, which may have carried the sprite into another sector. Lotags 901
        // and 902 change the picture, 903 lets it drop until close to the floor, and 904 removes
        // it at once.
        const int16_t lotag = sectorLotag(i);
        if (lotag == 902)
            spriteTrackedSet(s.picnum, (int16_t)GTTILE3192);
        else if (lotag == 901)
            spriteTrackedSet(s.picnum, (int16_t)GTTILE3191);
        else if (gone(lotag == 904 || (lotag == 903 && s.z >= sectorFloor(i) - 2048)))
            return false;
        return !gone((r & 0xC000) == 0x8000 || (r & 0xC000) == 0xC000);
    }
    if (id == TILEID_GTTILE3132)
    {
        Actor_ApplyGravity(i);
        moveForward(i);
        if (s.z >= sectorFloor(i) - 2048)
        {
            if (sectorLotag(i) == 1)
            {
                // The splash is spawned before the sprite is deleted because it takes its place
                // from it, and is then set on the floor height.
                const int k = Spawn_Sprite(i, WATERSPLASH2);
                if (k >= 0)
                    spriteTrackedSet(spriteArray[k].z, sectorFloor(i));
            }
            A_DeleteSprite(i);
            return false;
        }
        return true;
    }
    Actor_ApplyGravity(i);
    const int32_t r = moveForward(i);
    if (gone((r & 0xC000) == 0x8000 || (r & 0xC000) == 0xC000))
        return false;
    const int16_t lotag = sectorLotag(i);
    return !gone((lotag == 903 && s.z >= sectorFloor(i) - 1024) || lotag == 904);
}

bool moveParkedVehicle(int i)
{
    Actor_ApplyGravity(i);
    Actor_UpdateZLimits(i);
    // Z grows downwards, so an empty bike in a sector with lotag 1 sits 4096 below the floor. The
    // limits must be refreshed first, and this write replaces the height gravity has just set.
    if (idOf(i) == TILEID_EMPTYBIKE && sectorLotag(i) == 1)
        spriteTrackedSet(spriteArray[i].z, g_actor[i].floorZ + 4096);
    return true;
}

} // namespace actormove
