// The fixture pass (status 6): cranes, fountains, burning props, trip bombs, cans, trash, drips, touch plates,
// view screens and the fixtures whose behaviour is their script.
#include "projectiles.h"

#include "private/fixturerules.h"
#include "private/passcommon.h"

#include "actorphysics.h"
#include "concompile.h"
#include "damage.h"
#include "debris.h"
#include "gametic.h"
#include "gametiles.h"
#include "geometry.h"
#include "grpinfo.h"
#include "playerlogic.h"
#include "sectorquery.h"
#include "sectors.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tiles.h"
#include "tilelabels.h"
#include "weapons.h"
#include "wrap32.h"

#include <cstdlib>

using namespace pass;

namespace
{

// Moves the status 6 sprites once a pass: World_MoveFixtures() stores each one's previous
// position, then picks a handler by picture, first by tile ranges and then by tile id in
// byTileId(). The handlers are small state machines that keep state, counters and saved positions
// in the sprite's script words, whose meaning differs from one handler to the next. A handler may
// delete its own sprite, so it returns at once after doing so. Tiles named in scriptOnly() just
// run their script. The owner values here tell what a crane carries: nothing, a player, or a
// sprite index from 0 up.
constexpr int16_t OWNER_NONE = -1, OWNER_PLAYER = -2;
constexpr int32_t GT_GRUNT_SOUND = 390;

int32_t gruntSound(void)
{
    return Game_IsGt() ? GT_GRUNT_SOUND : BRAX_GRUNT;
}

// ---- the crane ----

void craneMove(int i)
{
    const Sprite &s = spriteArray[i];
    const WorldPosition change = {(s.velx * cosOf(s.ang)) >> 14, (s.velx * sinOf(s.ang)) >> 14, s.velz};
    Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
}

// Raising toward the crane's top; at the top the crane goes on to the given state and stops.
void craneRaise(int i, int32_t top, int32_t nextState)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // Smaller z is higher, so the crane is done once it has passed the top; it may end up to one
    // step of 1536 above it.
    if (s.z < top)
    {
        a.scriptWord[0] = nextState;
        spriteTrackedSet(s.velx, 0);
    }
    else
        spriteTrackedSubInt(&s.z, 1536);
}

// Runs after the state step, so that the pole and the load follow the position the crane has just
// reached. The states that return early skip it for that pass.
void craneTail(int i, const int32_t (*entry)[2])
{
    Sprite &s = spriteArray[i];
    const int32_t pole = entry[2][1];
    // The pole's index comes from the set-up (-1 without a pole); one outside the sprites, or freed, is not moved.
    if (liveSprite(pole))
    {
        const WorldPosition at = {s.x, s.y, sub32(s.z, 8704)};
        spriteSetPosition((int16_t)pole, &at);
    }
    if (s.owner == OWNER_NONE)
        return;
    const int32_t p = Actor_NearestPlayer(i, nullptr);
    PlayerState *ps = playerOf(p);
    // A hit makes the crane drop its load and show its first picture, but the state in word 0 is
    // kept, so it finishes its round empty.
    if (Actor_ApplyPendingDamage(i) >= 0)
    {
        // The nearest player need not be the one carried, so the link is cleared only if it names
        // this crane.
        if (s.owner == OWNER_PLAYER && ps && ps->craneSprite == i)
            ps->craneSprite = -1;
        spriteTrackedSet(s.owner, OWNER_NONE);
        spriteTrackedSet(s.picnum, (int16_t)CRANE);
        return;
    }
    if (s.owner >= 0)
    {
        // A carried sprite that is gone (freed, or an index past the sprites) is let go.
        if (!liveSprite(s.owner))
        {
            spriteTrackedSet(s.owner, OWNER_NONE);
            return;
        }
        placeSprite(s.owner, s.x, s.y, s.z);
        spriteTrackedSet(s.velz, 0);
    }
    else if (s.owner == OWNER_PLAYER && ps)
    {
        // The player hangs a little behind the crane's centre, against the view direction, and 512
        // below it. Previous and current position are set alike, so the carrying leaves no
        // difference between them.
        const int32_t a = Game_RoundFixed(ps->angle);
        const int32_t x = sub32(s.x, cosOf(a) >> 6), y = sub32(s.y, sinOf(a) >> 6), z = add32(s.z, 512);
        ps->position[0] = ps->previousPosition[0] = x;
        ps->position[1] = ps->previousPosition[1] = y;
        ps->position[2] = ps->previousPosition[2] = z;
        if (liveSprite(ps->spriteIndex))
        {
            const WorldPosition at = {x, y, z};
            spriteSetPosition(ps->spriteIndex, &at);
            // The player's sector is taken from the sprite after it has been moved, which keeps
            // the two in step.
            ps->sector = spriteArray[ps->spriteIndex].sectnum;
        }
    }
}

// Word 0 is the state, word 1 the sector watched for a load, word 2 the closing delay and word 4
// the first of three table entries: where to set down, where to pick up, and the top height with
// the pole's sprite index. States run 0 to 9 and back to 0: find, travel, lower, grab, wait,
// raise, carry, lower and release, raise, pause.
void crane(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    int32_t *sw = a.scriptWord;
    // The crane's three table entries, checked: a word 4 outside the table leaves the crane standing.
    const int32_t c = sw[4];
    if (c < 0 || c + 2 >= MOVING_SECTOR_POINTS)
        return;
    const int32_t(*entry)[2] = &g_movingSectorPoints.points[c];
    const int32_t floor = sectorArray[s.sectnum].floorz;
    if (s.velx != 0)
        Actor_UpdateZLimits(i);
    switch (sw[0])
    {
    case 0:
        if (validSector(sw[1]))
            for (int32_t j = spriteLists.sectorHead[sw[1]]; j >= 0; j = spriteLists.sectorNext[j])
            {
                const int16_t st = spriteArray[j].statnum;
                if (st != 1 && st != 2 && st != 6 && st != 10)
                    continue;
                spriteTrackedSet(s.ang, (int16_t)geomVectorAngle(sub32(entry[1][0], s.x), sub32(entry[1][1], s.y)));
                const WorldPosition at = {entry[1][0], entry[1][1], spriteArray[j].z};
                // The load is pulled to the pick-up point, keeping its height, so the crane comes
                // down on it. Returning right away also means the sector list is not walked on
                // after the sprite has been moved.
                spriteSetPosition((int16_t)j, &at);
                sw[0] = 1;
                return;
            }
        break;
    case 1:
        // Speed builds by 8 a pass from 0 and stops growing at 184. The heading was set in state 0
        // and is not corrected on the way; entering the watched sector ends the trip.
        if (s.velx <= 183)
        {
            spriteTrackedSet(s.picnum, (int16_t)(CRANE + 1));
            spriteTrackedAddShort(&s.velx, 8);
        }
        craneMove(i);
        if (s.sectnum == sw[1])
            sw[0] = 2;
        break;
    case 2:
        spriteTrackedAddInt(&s.z, 1536);
        // Coming down, the claw picture steps back to CRANE within 16384 of the floor, and the
        // grab starts within 5120.
        if (floor - s.z < 16384)
        {
            if (s.picnum > CRANE)
                spriteTrackedSubShort(&s.picnum, 1);
            if (floor - s.z < 5120)
                sw[0] = 3;
        }
        break;
    case 3:
        spriteTrackedAddShort(&s.picnum, 1);
        if (s.picnum == CRANE + 2)
        {
            // A player standing in the sector is taken before any sprite. One in the air is passed
            // over.
            const int32_t p = firstPlayerInSector(sw[1]);
            PlayerState *ps = playerOf(p);
            if (ps && ps->onGround)
            {
                spriteTrackedSet(s.owner, OWNER_PLAYER);
                ps->craneSprite = (int16_t)i;
                S_PlaySpriteSound(gruntSound(), ps->spriteIndex);
                // Adding 1024 to the crane's angle is half a turn of 2048, so the player faces
                // against the crane's heading; the shift makes it 16.16 fixed point.
                ps->angle = (int32_t)((uint32_t)(s.ang + 1024) << 16);
            }
            else if (validSector(sw[1]))
                for (int32_t j = spriteLists.sectorHead[sw[1]]; j >= 0; j = spriteLists.sectorNext[j])
                    if (spriteArray[j].statnum == 1 || spriteArray[j].statnum == 6)
                        spriteTrackedSet(s.owner, (int16_t)j);
            sw[0] = 4;
            sw[2] = 0;
            return;
        }
        break;
    case 4:
        // Holds for eleven passes before rising.
        if (++sw[2] > 10)
            sw[0] = 5;
        break;
    case 5:
        craneRaise(i, entry[2][0], 6);
        break;
    case 6:
    {
        if (s.velx <= 191)
            spriteTrackedAddShort(&s.velx, 8);
        // Aimed afresh on each pass, unlike the trip out.
        spriteTrackedSet(s.ang, (int16_t)geomVectorAngle(sub32(entry[0][0], s.x), sub32(entry[0][1], s.y)));
        craneMove(i);
        // Squares are taken in 64 bits because map distances can overflow 32. The limit is just
        // under 128 squared (16384), so the crane counts as arrived within about 127 units.
        const int64_t dx = (int64_t)s.x - entry[0][0], dy = (int64_t)s.y - entry[0][1];
        if (dx * dx + dy * dy <= 16383)
            sw[0] = 7;
        break;
    }
    case 7:
        spriteTrackedAddInt(&s.z, 1536);
        if (floor - s.z < 16384)
        {
            if (s.picnum > CRANE)
                spriteTrackedSubShort(&s.picnum, 1);
            else
            {
                if (s.owner == OWNER_PLAYER)
                {
                    PlayerState *ps = playerOf(Actor_NearestPlayer(i, nullptr));
                    if (ps)
                    {
                        S_PlaySpriteSound(gruntSound(), ps->spriteIndex);
                        // Without this the player would stay tied to a crane that no longer
                        // carries him.
                        if (ps->craneSprite == i)
                            ps->craneSprite = -1;
                    }
                }
                sw[0] = 8;
                spriteTrackedSet(s.owner, OWNER_NONE);
            }
        }
        break;
    case 8:
        // The claw opens again only once it is more than 8192 above the floor.
        if (s.picnum <= CRANE + 1 && floor - s.z > 8192)
            spriteTrackedAddShort(&s.picnum, 1);
        // Empty at the top it waits one tic (state 9) before looking for a load again.
        craneRaise(i, entry[2][0], 9);
        break;
    case 9:
        sw[0] = 0;
        break;
    default:
        break;
    }
    craneTail(i, entry);
}

// ---- small fixtures ----

void fountain(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (sw[0] <= 0)
        return;
    if (sw[0] < 20)
    {
        sw[0]++;
        spriteTrackedAddShort(&s.picnum, 1);
        // Only the second and third pictures alternate while running; the first is the idle one.
        if (s.picnum == WATERFOUNTAIN + 3)
            spriteTrackedSet(s.picnum, (int16_t)(WATERFOUNTAIN + 1));
        return;
    }
    int32_t d = 0;
    Actor_NearestPlayer(i, &d);
    if (d > 512)
    {
        sw[0] = 0;
        spriteTrackedSet(s.picnum, (int16_t)WATERFOUNTAIN);
    }
    else
        sw[0] = 1;
}

void burning(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (sw[0] == 1)
    {
        // Burning advances on every fourth pass only.
        if ((++sw[1] & 3) != 0)
            return;
        // The count of 32 is a multiple of 4, so it gets past the test above. At that step the
        // tire leaves a darkened pool instead of growing darker itself.
        if (s.picnum == TIRE && sw[1] == 32)
        {
            spriteTrackedSet(s.cstat, 0);
            const int e = Spawn_Sprite(i, BLOODPOOL);
            if (e >= 0)
                spriteTrackedSet(spriteArray[e].shade, 127);
        }
        else if (s.shade > 63)
        {
            A_DeleteSprite(i);
            return;
        }
        else
            spriteTrackedAddByte(&s.shade, 1);
        // Each axis loses 0 to 7 a step. The limit is tested on the wide value before it goes into
        // the 8-bit size, so it cannot wrap: 5 less 7 is -2 and the sprite is deleted.
        const int32_t x = s.xsize - (draw() & 7);
        if (x <= 9)
        {
            A_DeleteSprite(i);
            return;
        }
        spriteTrackedSet(s.xsize, (uint8_t)x);
        const int32_t y = s.ysize - (draw() & 7);
        if (y <= 3)
        {
            A_DeleteSprite(i);
            return;
        }
        spriteTrackedSet(s.ysize, (uint8_t)y);
    }
    if (!Game_IsGt() && s.picnum == BOX)
    {
        Actor_ApplyGravity(i);
        g_actor[i].ceilingZ = sectorArray[s.sectnum].ceilingz;
    }
}

// The point one step ahead of the trip bomb along its beam angle, where the beam is measured from.
int32_t beamDistance(int i, int32_t *hitSprite)
{
    Sprite &s = spriteArray[i];
    const int32_t *sw = g_actor[i].scriptWord;
    const int16_t oldAngle = s.ang;
    const int32_t x = s.x, y = s.y;
    spriteTrackedSet(s.ang, (int16_t)sw[5]);
    WorldPosition at = {add32(x, cosOf(sw[5]) >> 9), add32(y, sinOf(sw[5]) >> 9), sub32(s.z, 768)};
    // Only the angle is put back before returning. The sprite stays at the measuring point, raised
    // by 768, until the caller calls restoreBomb(), and tripBomb() lays its beam from there in
    // between.
    spriteSetPosition((int16_t)i, &at);
    const int32_t d = Weapon_SpriteTargetDistance(i, hitSprite);
    spriteTrackedSet(s.ang, oldAngle);
    return d;
}

// Undoes beamDistance(): x and y must be those from before it, and the height is recovered by
// adding 768. Calling it without that partner would sink the bomb.
void restoreBomb(int i, int32_t x, int32_t y)
{
    Sprite &s = spriteArray[i];
    const WorldPosition at = {x, y, add32(s.z, 768)};
    spriteSetPosition((int16_t)i, &at);
}

constexpr int32_t NOTHING_AHEAD = 0x40000000;

// Word 0 is the arming count (33 means armed), word 2 the fuse, word 5 the beam angle, and
// lastSeenX holds the beam length measured at arming.
void tripBomb(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    int32_t *sw = a.scriptWord;
    if (sw[2] > 0)
    {
        // The blast comes when the fuse reaches 8, so a fuse of 16 from a hit takes eight passes
        // and one of 13 from a tripped beam takes five. While it runs, nothing below is reached.
        if (--sw[2] != 8)
            return;
        Spawn_ScrapPieces(i, 5);
        const int32_t x = s.extra;
        Actor_DamageInRadius(i, g_blastRadiusTripBomb, x >> 2, x >> 1, x - (x >> 2), x);
        const int e = Spawn_Sprite(i, EXPLOSION2);
        if (e >= 0)
        {
            Sprite &es = spriteArray[e];
            S_PlaySpriteSound(LASERTRIP_EXPLODE, e);
            spriteTrackedSet(es.ang, s.ang);
            spriteTrackedSet(es.velx, 348);
            const WorldPosition change = {(348 * cosOf(es.ang)) >> 14, (348 * sinOf(es.ang)) >> 14, es.velz};
            Actor_MoveClipped(e, &change, CLIPTYPE_ACTOR);
        }
        for (int j = spriteLists.statusHead[5], next; j >= 0; j = next)
        {
            next = spriteLists.statusNext[j];
            // Beam pieces are found by the hitag given to them when laid; here they lose their
            // width and are not deleted.
            if (spriteArray[j].picnum == LASERLINE && spriteArray[j].hitag == s.hitag)
                spriteTrackedSet(spriteArray[j].xsize, 0);
        }
        A_DeleteSprite(i);
        return;
    }

    const int16_t extra = s.extra, angle = s.ang;
    spriteTrackedSet(s.extra, 1);
    if (Actor_ApplyPendingDamage(i) >= 0)
        sw[2] = 16;
    spriteTrackedSet(s.extra, extra);
    spriteTrackedSet(s.ang, angle);

    if (sw[0] < 32)
    {
        int32_t d = 0;
        Actor_NearestPlayer(i, &d);
        // Up to 16 the count moves only while the nearest player is more than 768 away; from 17 on
        // it runs to 32 regardless.
        if (d > 768 || sw[0] > 16)
            sw[0]++;
    }
    if (sw[0] == 32)
    {
        sw[3] = s.x;
        sw[4] = s.y;
        int32_t hitSprite = -1;
        int32_t d = beamDistance(i, &hitSprite);
        // Keeps the raw distance, even the one for nothing ahead, so that later measurements
        // compare like with like.
        a.lastSeenX = d;
        // Nothing ahead reads as a distance of 2^30: a beam that long would fill the sprite table, so none is laid.
        if (d == NOTHING_AHEAD)
            d = 0;
        while (d > 0)
        {
            const int e = Spawn_Sprite(i, LASERLINE);
            if (e < 0)
                break;
            Sprite &line = spriteArray[e];
            const WorldPosition at = {line.x, line.y, line.z};
            spriteSetPosition((int16_t)e, &at);
            spriteTrackedSet(line.hitag, s.hitag);
            g_actor[e].scriptWord[1] = line.z;
            // The bomb itself is stepped along the beam, because each piece is spawned at its
            // position; words 3 and 4 hold the place to return to.
            spriteTrackedAddInt(&s.x, cosOf(sw[5]) >> 4);
            spriteTrackedAddInt(&s.y, sinOf(sw[5]) >> 4);
            if (d < 1024)
            {
                // The last piece is cut to what remains: a beam of 2560 gets two whole pieces and
                // one of 512, whose width is 512 >> 5 = 16.
                spriteTrackedSet(line.xsize, (uint8_t)(d >> 5));
                break;
            }
            d -= 1024;
        }
        sw[0] = 33;
        restoreBomb(i, sw[3], sw[4]);
        sw[3] = 0;
        // A sprite already in the beam at arming sets it off at once.
        if (hitSprite >= 0)
        {
            sw[2] = 13;
            S_PlaySpriteSound(LASERTRIP_ARMING, i);
        }
        else
            sw[2] = 0;
    }
    if (sw[0] == 33)
    {
        sw[1]++;
        const int32_t x = s.x, y = s.y;
        const int32_t d = beamDistance(i, nullptr);
        restoreBomb(i, x, y);
        // Any change in length trips it, longer as well as shorter, so a moved wall or door counts
        // like a body in the beam.
        if (d != a.lastSeenX)
        {
            sw[2] = 13;
            S_PlaySpriteSound(LASERTRIP_ARMING, i);
        }
    }
}

// Any hit breaks it. The scrap and the contents are spawned from the can, so it is deleted last.
void can(int i)
{
    const Sprite &s = spriteArray[i];
    Actor_ApplyGravity(i);
    if (Actor_ApplyPendingDamage(i) < 0)
        return;
    S_PlaySpriteSound(VENT_BUST, i);
    Spawn_ScrapPieces(i, 10);
    // The lotag names the tile found inside; one outside the tiles spawns nothing.
    if (s.lotag > 0 && s.lotag < MAX_TILES)
        Spawn_Sprite(i, s.lotag);
    A_DeleteSprite(i);
}

void doorShock(int i)
{
    Sprite &s = spriteArray[i];
    const Sector &sec = sectorArray[s.sectnum];
    // Sized afresh on each pass so that it follows the moving door: an opening of 32768 gives 64 +
    // 4 = 68.
    spriteTrackedSet(s.ysize, (uint8_t)((std::abs(sec.ceilingz - sec.floorz) >> 9) + 4));
    spriteTrackedSet(s.xsize, 16);
    spriteTrackedSet(s.z, sec.floorz);
}

void trash(int i)
{
    Sprite &s = spriteArray[i];
    // Starts still trash moving before the test for a blocked way, which deletes it.
    if (s.velx == 0)
        spriteTrackedSet(s.velx, 1);
    if (!Actor_CanMoveForward(i, CLIPTYPE_ACTOR))
    {
        A_DeleteSprite(i);
        return;
    }
    Actor_ApplyGravity(i);
    // Half of the passes push it upward against gravity, which makes it flutter. Its speed creeps
    // up by 0 to 3 a pass until it reaches 48.
    if (draw() & 1)
        spriteTrackedSubShort(&s.velz, 256);
    if (s.velx < 48)
    {
        const int32_t d = draw();
        spriteTrackedAddShort(&s.velx, d & 3);
    }
}

void drip(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    int32_t *sw = a.scriptWord;
    // Word 1 is the wait between drops, with the sprite hidden; it is shown again when the count
    // reaches 0.
    if (sw[1] != 0)
    {
        if (--sw[1] == 0)
            spriteTrackedAndShort(&s.cstat, ~0x8000);
        return;
    }
    Actor_ApplyGravity(i);
    Actor_CanMoveForward(i, CLIPTYPE_ACTOR);
    if (s.velx > 0)
        spriteTrackedSubShort(&s.velx, 2);
    // Tested after gravity has been applied: no fall speed means the drop has landed.
    if (s.velz != 0)
        return;
    spriteTrackedOrShort(&s.cstat, 0x8000);
    if (s.palnum != 2 && (Game_IsGt() || s.hitag == 0))
        S_PlaySpriteSound(SOMETHING_DRIPPING, i);
    // An owner index that names no sprite is no source: the drip ends like any other that lands.
    if (!validIndex(s.owner) || spriteArray[s.owner].picnum != WATERDRIP)
    {
        A_DeleteSprite(i);
        return;
    }
    // Back to the starting height in word 0. prevZ goes with it, so the jump up from the floor
    // does not count as movement. The next drop falls after 48 to 79 passes.
    spriteTrackedSet(s.z, sw[0]);
    a.prevZ = sw[0];
    sw[1] = 48 + (draw() & 31);
}

void touchPlate(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    Sector &sec = sectorArray[s.sectnum];
    // Word 1 is set while the plate moves and word 3 is the direction, 1 for down to word 2 and
    // otherwise up to the sprite's own z. The sector's extra is the step, and a player found in
    // the sector is moved along with the floor.
    if (sw[1] == 1 && s.hitag >= 0)
    {
        const int32_t f = sec.floorz, e = sec.extra;
        PlayerState *ps = playerOf(firstPlayerInSector(s.sectnum));
        if (sw[3] == 1)
        {
            if (sw[2] <= f)
                sw[1] = 0;
            else
            {
                sectorTrackedSet(sec.floorz, add32(f, e));
                if (ps)
                    ps->position[2] = add32(ps->position[2], e);
            }
        }
        else if (s.z >= f)
        {
            sectorTrackedSet(sec.floorz, s.z);
            sw[1] = 0;
        }
        else
        {
            sectorTrackedSet(sec.floorz, sub32(f, e));
            if (ps)
                ps->position[2] = sub32(ps->position[2], e);
        }
        return;
    }
    // Tested after the movement, so the last allowed press still lets the plate finish its travel.
    if (sw[5] == 1)
        return;
    const int32_t p = firstPlayerInSector(s.sectnum);
    const PlayerState *ps = playerOf(p);
    if (ps && (ps->onGround || s.ang == 512))
    {
        // Word 0 is a latch: standing on the plate fires it once, and it is released only when no
        // player is pressing.
        if (sw[0] == 0 && Sector_IsActivatorBusy(s.lotag) == 0)
        {
            sw[0] = 1;
            sw[1] = 1;
            sw[3] = sw[3] == 0 ? 1 : 0;
            Sector_TriggerMasterSwitches(s.lotag);
            Sector_OperateActivators(s.lotag, p);
            // A hitag above 0 is the number of presses left: 2 allows two, and the second sets
            // word 5. With 0 there is no limit.
            if (s.hitag > 0)
            {
                spriteTrackedSubShort(&s.hitag, 1);
                if (s.hitag == 0)
                    sw[5] = 1;
            }
        }
    }
    else
        sw[0] = 0;
    // Plates with the same lotag are given the same movement and direction, so they travel
    // together.
    if (sw[1] == 1)
        for (int j = spriteLists.statusHead[6]; j >= 0; j = spriteLists.statusNext[j])
            if (j != i && spriteArray[j].picnum == TOUCHPLATE && spriteArray[j].lotag == s.lotag)
            {
                g_actor[j].scriptWord[1] = 1;
                g_actor[j].scriptWord[3] = sw[3];
            }
}

void viewScreen(int i)
{
    Sprite &s = spriteArray[i];
    if (s.xsize == 0)
    {
        A_DeleteSprite(i);
        return;
    }
    const PlayerState *ps = playerOf(Actor_NearestPlayer(i, nullptr));
    // Only the screen now in use goes further; it is switched off when the nearest player is 8192
    // or more away.
    if (!ps || !liveSprite(ps->spriteIndex) || g_cameraScreenSprite != i)
        return;
    if (Actor_SpriteDistance3D(ps->spriteIndex, i) <= 8191)
        return;
    g_cameraScreenSprite = -1;
    spriteTrackedSet(s.vely, 0);
    g_actor[i].scriptWord[0] = 0;
    tileLocks[30714] = 199;
    tileLocks[30715] = 199;
}

// Lists the ids that need nothing but their script. A tile in neither this list nor a case of
// byTileId() is left alone.
bool scriptOnly(int16_t id, bool gt)
{
    switch (id)
    {
    case TILEID_WATERBUBBLEMAKER:
    case TILEID_WOODENHORSE:
    case TILEID_TOILETWATER:
    case TILEID_HORSEONSIDE:
    case TILEID_RUBBERCAN:
    case TILEID_NUKEBARREL:
    case TILEID_NUKEBARRELDENTED:
    case TILEID_NUKEBARRELLEAKED:
    case TILEID_EXPLODINGBARREL:
    case TILEID_FIREBARREL:
    case TILEID_STEAM:
    case TILEID_CEILINGSTEAM:
    case TILEID_FIREVASE:
        return true;
    case TILEID_FLOORFLAME:
        return !gt;
    default:
        return false;
    }
}

void byTileId(int i)
{
    const bool gt = Game_IsGt();
    // Later pictures of a bolt are turned into its first tile, so the animation stays with the
    // same handler throughout its cycle.
    int32_t tile = spriteArray[i].picnum;
    if (!gt && tile > SIDEBOLT1 && tile <= SIDEBOLT1 + 3)
        tile = SIDEBOLT1;
    if (tile > BOLT1 && tile <= BOLT1 + 3)
        tile = BOLT1;
    const int16_t id = GameTiles_IdOf(tile);
    switch (id)
    {
    case TILEID_CANWITHSOMETHING:
        can(i);
        return;
    case TILEID_CANWITHSOMETHING2:
    case TILEID_CANWITHSOMETHING3:
    case TILEID_CANWITHSOMETHING4:
        if (!gt)
            can(i);
        return;
    case TILEID_DOORSHOCK:
        doorShock(i);
        return;
    case TILEID_BOLT1:
        fixture::bolt(i);
        return;
    case TILEID_SIDEBOLT1:
        if (!gt)
            fixture::sideBolt(i);
        return;
    case TILEID_TRASH:
        trash(i);
        return;
    case TILEID_WATERDRIP:
        drip(i);
        return;
    case TILEID_TOUCHPLATE:
        touchPlate(i);
        return;
    case TILEID_VIEWSCREEN:
    case TILEID_VIEWSCREEN2:
        if (!gt)
            viewScreen(i);
        return;
    default:
        if (scriptOnly(id, gt))
            runScript(i);
        return;
    }
}

} // namespace

void World_MoveFixtures(void)
{
    const bool gt = Game_IsGt();
    for (int i = spriteLists.statusHead[6], next; i >= 0; i = next)
    {
        // Read before the handler runs, since the handler may delete this sprite and unlink it.
        next = spriteLists.statusNext[i];
        Sprite &s = spriteArray[i];
        // A sector outside the map (negative or past the last sector) is a sprite lost from the world.
        if (!validSector(s.sectnum))
        {
            A_DeleteSprite(i);
            continue;
        }
        ActorData &a = g_actor[i];
        a.prevX = s.x;
        a.prevY = s.y;
        a.prevZ = s.z;
        const int32_t t = s.picnum;
        if (t >= CRANE && t <= CRANE + 3)
            crane(i);
        else if (t >= WATERFOUNTAIN && t <= WATERFOUNTAIN + 3)
            fountain(i);
        else if (t == BOX || t == TREE1 || t == TREE2 || t == TIRE || t == CONE)
            burning(i);
        else if (!gt && t == TRIPBOMB)
            tripBomb(i);
        else if (t >= CRACK1 && t <= CRACK4)
            fixture::crack(i);
        else if (!gt && t == FIREEXT)
            fixture::fireExtinguisher(i);
        else if (t == OOZFILTER || t == SEENINE || t == SEENINEDEAD || t == SEENINEDEAD + 1)
            fixture::generator(i);
        else if (t == MASTERSWITCH)
            fixture::masterSwitch(i);
        else
            byTileId(i);
    }
}
