// HT's motorcycle and boat: mounting, leaving, speed, engine sounds, the view bump, sliding, and what they hit.
#include "vehicles.h"
#include "playerlogic.h"
#include "playermovepriv.h"

#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"

#include "actordata.h"
#include "concompile.h"
#include "conscript.h"
#include "actorphysics.h"
#include "debris.h"
#include "gametiles.h"
#include "spawn.h"
#include "tilelabels.h"

#include "sounds.h"
#include "spritesound.h"

#include "baselayer.h"
#include "changecount.h"
#include "collision.h"
#include "geometry.h"
#include "maprecords.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace
{

bool validSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES;
}

bool inUse(int32_t i)
{
    // The range test runs first, so an out-of-range index never reaches the sprite array.
    return validSprite(i) && spriteArray[i].statnum != SPRITE_FREE;
}

bool isEnemyTile(int32_t picnum)
{
    // A picnum outside the tile table counts as no enemy, which keeps the table read in range.
    return picnum >= 0 && picnum < GAME_TILE_COUNT && (g_tile[picnum].flags & TILEFLAG_ENEMY_MASK) != 0;
}

bool playing(int32_t sprite, int32_t sound)
{
    return S_IsPlayingOnSprite(sprite, sound) != 0;
}

void playUnlessPlaying(int32_t sound, int32_t sprite)
{
    // Callers ask for these sounds tic after tic; without this test the sound would start over
    // each time instead of running on.
    if (!playing(sprite, sound))
        S_PlaySpriteSound(sound, sprite);
}

void stopWherePlaying(int32_t sound, int32_t sprite)
{
    if (playing(sprite, sound))
        S_StopSpriteSound(sound, sprite);
}

// The value of the next draw, the new seed >> 16.
int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

int32_t wholeAngle(const PlayerState *ps)
{
    return Game_RoundFixed(ps->angle) & 2047;
}

void setAngle(PlayerState *ps, int32_t a)
{
    // The mask wraps sums that leave the circle, so callers may pass a - 5 or a + 510 as they are:
    // -5 becomes 2043. The fraction of the old angle is lost.
    ps->angle = (a & 2047) << 16;
}

// v / 3 rounded to the nearest whole number.
int32_t roundThird(int32_t v)
{
    // The division truncates toward zero, so negative values are negated first to round the same
    // way: 70 gives 71 / 3 = 23 and -30 gives -10.
    return v >= 0 ? (v + 1) / 3 : -((-v + 1) / 3);
}

void pushSideways(PlayerState *ps, int32_t d, int32_t factor)
{
    // Adds to the velocity already there rather than replacing it, so a factor that was shifted
    // down to 0 leaves the course alone.
    ps->velocity[0] += 16 * Player_Cosine(d) * factor;
    ps->velocity[1] += 16 * Player_Sine(d) * factor;
}

void endBump(PlayerState *ps)
{
    // bumpCurrent is left as it is, so the view does not snap back; bumpView walks it to 0 over
    // the next tics.
    ps->bumpTarget = 0;
    ps->bumpActive = 0;
}

// The turn bits of this tic after the vehicle's own use of the input.
struct Steering
{
    bool left = false, right = false;
};

// Drunk veer: a player full of drink swerves now and then.
void veer(PlayerState *ps)
{
    // While a veer is still running no seed is drawn and no new swerve can start. Otherwise two of
    // 64 values start one, a chance of 1 in 32 per call.
    if (ps->drinkAmount <= 88 || ps->drunkVeer != 0)
        return;
    const int32_t r = draw() & 63;
    if (r == 1)
        ps->drunkVeer = -10;
    else if (r == 2)
        ps->drunkVeer = 10;
}

void settleVeer(PlayerState *ps, const Steering &st)
{
    // A veer of -10 takes ten calls to reach 0. The riding code calls this only on the ground, so
    // a swerve does not wear off here in the air.
    if (ps->drunkVeer < 0)
        ps->drunkVeer++;
    else if (ps->drunkVeer > 0 && !st.left)
        ps->drunkVeer--;
}

// The view's bump toward its target, or the random shake of turbulence.
void bumpView(PlayerState *ps)
{
    // Turbulence takes over the view completely and the bump stands still meanwhile. A count of 12
    // gives eleven shaken tics, and the twelfth, at 1, levels the view and clears the bump.
    if (ps->turbulence != 0)
    {
        if (ps->turbulence == 1)
        {
            ps->horizon = 100 << 16;
            ps->bumpCurrent = ps->bumpTarget = 0;
            ps->turbulence = 0;
            return;
        }
        // The result is dropped, but the step still moves the shared seed, so taking it out would
        // shift the draws that follow.
        Game_NextSeed();
        const int32_t pitch = draw() & 15;
        // The pitch of 0 to 15 puts the horizon between 93 and 108, around the level value of 100.
        ps->horizon = (93 + pitch) << 16;
        ps->turbulence--;
        const int32_t sway = draw() & 3;
        // A draw of 0 to 3 becomes a veer of -2 to 1 and overwrites any drunken swerve in
        // progress.
        ps->drunkVeer = (int16_t)(sway - 2);
        return;
    }
    // Both directions clamp at the target, so a step of 6 cannot overshoot and swing back and
    // forth: from 0 to 70 it goes 6, 12, up to 66, then 70, in twelve tics.
    const int32_t step = ps->bumpFast ? 6 : 1;
    if (ps->bumpCurrent < ps->bumpTarget)
        ps->bumpCurrent = (int16_t)(ps->bumpCurrent + step > ps->bumpTarget ? ps->bumpTarget : ps->bumpCurrent + step);
    else if (ps->bumpCurrent > ps->bumpTarget)
        ps->bumpCurrent = (int16_t)(ps->bumpCurrent - step < ps->bumpTarget ? ps->bumpTarget : ps->bumpCurrent - step);
    // A third of the bump moves the horizon: 70 puts it at 123, -30 at 90.
    ps->horizon = (100 + roundThird(ps->bumpCurrent)) << 16;
    // Reaching the target sends the view home again: the target becomes 0 and the slow step of 1
    // is used, unless the riding code sets a new target next tic.
    if (ps->bumpCurrent == ps->bumpTarget)
    {
        ps->bumpTarget = 0;
        ps->bumpFast = 0;
    }
}

void motorcycleSounds(PlayerTic &t, bool throttle, bool brake)
{
    PlayerState *ps = t.ps;
    const int32_t me = t.sprite;
    if (throttle)
    {
        // From a standstill on the ground, throttle alone swaps sound 187 for 214, while throttle
        // with brake keeps 187 going. Once moving, 188 takes over, but below speed 50 it waits
        // until 214 has ended.
        if (ps->onGround && ps->vehicleSpeed == 0)
        {
            if (brake)
                playUnlessPlaying(187, me);
            else if (!playing(me, 214))
            {
                stopWherePlaying(187, me);
                S_PlaySpriteSound(214, me);
            }
        }
        else if (!(ps->vehicleSpeed < 50 && playing(me, 214)))
            playUnlessPlaying(188, me);
        return;
    }
    // Off the throttle, whichever driving sound is running is cut and 189 takes its place. Both
    // blocks may run, and the playing test keeps 189 from starting twice.
    if (playing(me, 214))
    {
        S_StopSpriteSound(214, me);
        playUnlessPlaying(189, me);
    }
    if (playing(me, 188))
    {
        S_StopSpriteSound(188, me);
        playUnlessPlaying(189, me);
    }
    // 187 waits for 189 to run out, so the two do not overlap here.
    if (!playing(me, 189) && !playing(me, 187))
        S_PlaySpriteSound(187, me);
}

void rideMotorcycle(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // 1
    if (ps->vehicleSpeed < 0)
        ps->vehicleSpeed = 0;
    const bool throttle = (t.bits & 0x1) != 0, brake = (t.bits & 0x2) != 0;
    // The throttle and brake bits are taken out once read, so code that looks at t.bits later in
    // the tic does not act on them a second time.
    t.bits &= ~0x3u;
    // 2
    motorcycleSounds(t, throttle, brake);
    // 3
    const bool reverse = (t.bits & 0x8) != 0;
    Steering st;
    st.left = (t.bits & 0x10) != 0;
    st.right = (t.bits & 0x40) != 0;
    // 0x58 is the reverse, left and right bits together; they are already saved above, so the
    // order of reading and clearing matters.
    t.bits &= ~0x58u;
    // 4
    veer(ps);
    // 5
    int32_t speed = ps->vehicleSpeed;
    // Throttle, brake, reverse and coasting work only on the ground; in the air the speed is
    // carried over unchanged.
    if (ps->onGround == 1)
    {
        if (brake && speed > 0)
        {
            // Oil halves the braking. Speed 3 would go to -1, which is cut to 0 and ends the bump;
            // as long as the result is not negative the view is pulled down instead.
            speed -= ps->onOil ? 2 : 4;
            if (speed < 0)
            {
                speed = 0;
                endBump(ps);
            }
            else
            {
                ps->bumpTarget = -30;
                ps->bumpActive = 1;
            }
        }
        else if (throttle && !brake)
        {
            // Pulling away at 39 or less lifts the view quickly, to a horizon of 123 if the full
            // 70 is reached.
            if (speed <= 39)
            {
                ps->bumpTarget = 70;
                ps->bumpFast = 1;
            }
            speed += 2;
            const int32_t limit = ps->notOnWater ? 120 : 80;
            // The limit applies at once: a bike that comes onto water at 120 drops to 80 on the
            // next throttled tic.
            if (speed >= limit)
            {
                speed = limit;
                if (ps->bumpActive)
                    endBump(ps);
            }
        }
        else
        {
            if (speed > 0)
                speed--;
            if (!brake && ps->bumpActive)
                endBump(ps);
        }
        // The negative speed lasts one tic, because step 1 sets it back to 0; holding reverse sets
        // -15 afresh each time. Left and right change places for travelling backwards.
        if (reverse && speed <= 0 && !brake)
        {
            speed = -15;
            std::swap(st.left, st.right);
        }
        // The seed is drawn only while the view is level, and one draw in four starts a new jolt.
        if (ps->bumpCurrent == 0 && ((Game_NextSeed() >> 16) & 3) == 2)
        {
            const int32_t r = draw();
            // The jolt grows with speed and replaces a target set above: at 120 it is 7 times -4
            // to 3, so -28 to 21. From 0 to 15 the shift gives 0 and there is no jolt.
            ps->bumpTarget = (int16_t)((speed >> 4) * ((r & 7) - 4));
        }
        settleVeer(ps, st);
    }
    ps->vehicleSpeed = (int16_t)speed;
    // 6
    bumpView(ps);
    // 7
    const int32_t a = wholeAngle(ps);
    const int32_t s = speed;
    if (s > 19 && ps->onGround == 1)
    {
        const bool mud = ps->onMud, oil = ps->onOil, water = !ps->notOnWater;
        if (st.left || st.right)
        {
            // 510 is just short of a quarter turn of 512. The push goes to the side opposite the
            // turn, so the bike drifts outward in a bend.
            const int32_t d = st.left ? a + 510 : a - 510;
            if (mud || oil || water)
            {
                // Oil counts double, with or without mud. At speed 80 oil gives k = 640, a push of
                // 5, or 20 with the bump active; mud or water gives 320, so 2 or 10.
                const int32_t k = mud ? (oil ? s * 8 : s * 4) : oil ? s * 8 : s * 4;
                pushSideways(ps, d, ps->bumpActive ? k >> 5 : k >> 7);
                if (ps->bumpActive)
                    setAngle(ps, st.left ? a - 87 : a + 88);
                else
                    setAngle(ps, st.left ? a - 5 : a + 6);
            }
            else if (!ps->bumpActive)
            {
                pushSideways(ps, d, s >> 7);
                setAngle(ps, st.left ? a - 2 : a + 3);
            }
            else
            {
                // A wheelie: the floor flags stay for the rest of the tic.
                pushSideways(ps, d, s >> 5);
                setAngle(ps, st.left ? a - 21 : a + 22);
                playUnlessPlaying(220, t.sprite);
                return;
            }
        }
        else if (mud || oil)
        {
            // Going straight on a slippery floor slides the bike to a random side without turning
            // it. At speed 100 the factor is 1000 >> 7 = 7 on oil and 500 >> 7 = 3 on mud.
            const uint32_t side = Game_NextSeed();
            const int32_t d = ((side >> 16) & 1) ? a + 510 : a - 510;
            pushSideways(ps, d, (oil ? s * 10 : s * 5) >> 7);
        }
    }
    // The floor flags are used up here, so oil or mud counts in a later tic only if it is set
    // again.
    ps->onOil = 0;
    ps->onMud = 0;
}

void boatSounds(PlayerTic &t, bool throttle, bool boost)
{
    PlayerState *ps = t.ps;
    const int32_t me = t.sprite;
    if (throttle && !boost)
    {
        if (ps->vehicleSpeed != 0)
        {
            // Below speed 50, sound 88 holds back until 89 has ended; above that it starts even
            // over 89.
            if (!playing(me, 88) && !(ps->vehicleSpeed < 50 && playing(me, 89)))
                S_PlaySpriteSound(88, me);
        }
        else if (!playing(me, 89))
        {
            stopWherePlaying(87, me);
            S_PlaySpriteSound(89, me);
        }
        return;
    }
    // One flag for both sounds, so 90 is asked for once however many were stopped.
    bool stopped = false;
    for (int32_t sound : {89, 88})
        if (playing(me, sound))
        {
            S_StopSpriteSound(sound, me);
            stopped = true;
        }
    if (stopped)
        playUnlessPlaying(90, me);
    if (!playing(me, 90) && !playing(me, 87))
        S_PlaySpriteSound(87, me);
}

void rideBoat(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const int32_t me = t.sprite;
    // 1
    if (ps->notOnWater)
        playUnlessPlaying(ps->vehicleSpeed <= 0 ? 87 : 88, me);
    // Last tic's reverse speed is cleared here, so reversing stops as soon as the key is let go.
    if (ps->vehicleSpeed < 0)
        ps->vehicleSpeed = 0;
    // 2
    const bool throttle = (t.bits & 0x1) != 0, brake = (t.bits & 0x2) != 0;
    // Throttle and brake together are a mode of their own: the speed settles near 25, going for
    // example 27, 25, 26, 24, 25. Throttle sounds are not played for it.
    const bool boost = throttle && brake;
    t.bits &= ~0x3u;
    boatSounds(t, throttle, boost);
    const bool reverse = (t.bits & 0x8) != 0;
    Steering st;
    st.left = (t.bits & 0x10) != 0;
    st.right = (t.bits & 0x40) != 0;
    t.bits &= ~0x58u;
    if ((st.left || st.right) && ps->vehicleSpeed > 30 && !ps->notOnWater)
        playUnlessPlaying(91, me);
    // 3
    if (!ps->notOnWater)
        veer(ps);
    // 4
    int32_t speed = ps->vehicleSpeed;
    if (ps->onGround == 1)
    {
        if (boost)
        {
            if (speed > 25)
            {
                speed -= 2;
                ps->bumpTarget = 30;
                ps->bumpActive = 1;
            }
            else
            {
                speed++;
                playUnlessPlaying(182, me);
            }
        }
        else if (brake)
        {
            // The separate case for 1 keeps a step of 2 from taking the speed below 0.
            if (speed > 1)
            {
                speed -= 2;
                ps->bumpTarget = 30;
                ps->bumpActive = 1;
            }
            else if (speed == 1)
                speed = 0;
        }
        else if (throttle)
        {
            if (!ps->notOnWater && speed < 40)
            {
                ps->bumpTarget = -30;
                ps->bumpFast = 1;
            }
            // Climbs by 1 to at most 120. Off water step 7 halves speeds over 50, so full throttle
            // on land climbs to 50, reaches 51 and falls back to 25.
            speed = speed + 1 > 120 ? 120 : speed + 1;
        }
        else
        {
            if (speed > 0)
                speed--;
            if (ps->bumpActive)
                endBump(ps);
        }
        // With the brake held there is no reverse. As on the bike, the negative value lasts one
        // tic and is set again while the key is down.
        if (reverse && speed == 0 && !brake)
        {
            speed = ps->notOnWater ? -20 : -25;
            std::swap(st.left, st.right);
        }
        // Jolts are rarer than on the bike, one draw in 16, and smaller: at speed 120 they run
        // from -14 to 7.
        if (ps->bumpCurrent == 0 && ((Game_NextSeed() >> 16) & 15) == 14)
        {
            const int32_t r = draw();
            ps->bumpTarget = (int16_t)((speed >> 4) * ((r & 3) - 2));
        }
        settleVeer(ps, st);
    }
    ps->vehicleSpeed = (int16_t)speed;
    // 5
    bumpView(ps);
    // 6
    const int32_t a = wholeAngle(ps);
    if (speed > 0 && ps->onGround == 1 && (st.left || st.right))
    {
        const int32_t d = st.left ? a + 510 : a - 510;
        // At speed 96 the push is 6 with the bump active and 3 without. Below 32 the unbumped push
        // is 0, yet the boat still turns.
        pushSideways(ps, d, ps->bumpActive ? speed >> 4 : speed >> 5);
        // 350 >> 5 is 10, so with the bump active the boat turns 10 to the left or 11 to the
        // right.
        if (ps->bumpActive)
            setAngle(ps, st.left ? a - (350 >> 5) : a + (350 >> 5) + 1);
        else
            setAngle(ps, st.left ? a - 5 : a + 6);
    }
    // 7
    if (ps->notOnWater && ps->vehicleSpeed > 50)
        ps->vehicleSpeed = (int16_t)(ps->vehicleSpeed >> 1);
}

// The bike or boat left behind: at the player's sprite, along the view, carrying the fuel.
int32_t park(PlayerState *ps, int32_t tile, int32_t weapon)
{
    const int32_t a = wholeAngle(ps);
    // All riding state is reset here, so the next ride starts level, at rest and without old
    // shaking.
    ps->horizon = 100 << 16;
    ps->bumpActive = 0;
    ps->vehicleSpeed = 0;
    ps->vehicleLean = 0;
    ps->drunkVeer = 0;
    ps->bumpCurrent = 0;
    ps->bumpTarget = 0;
    ps->turbulence = 0;
    ps->vehicleInputLock = 0;
    // The player is pushed backwards, against the view, while the vehicle left behind is pushed
    // forwards, so the two move apart.
    ps->velocity[0] = -128 * Player_Cosine(a);
    ps->velocity[1] = -128 * Player_Sine(a);
    // The fuel is read before anything can fail, so the caller gets it back even when no sprite
    // could be placed.
    const int32_t fuel = ps->ammo[weapon];
    if (!validSprite(ps->spriteIndex))
        return fuel;
    const int32_t j = Spawn_Sprite(ps->spriteIndex, tile);
    if (!validSprite(j))
        return fuel;
    Sprite &v = spriteArray[j];
    spriteTrackedSet(v.ang, (int16_t)a);
    // The sprite's velocities are whole units: the push of 128 units along the angle.
    spriteTrackedSet(v.velx, (int16_t)(v.velx + ((128 * Player_Cosine(a)) >> 14)));
    spriteTrackedSet(v.vely, (int16_t)(v.vely + ((128 * Player_Sine(a)) >> 14)));
    // The fuel travels in extra, where board reads it back into the ammo when someone mounts this
    // sprite again.
    spriteTrackedSet(v.extra, (int16_t)fuel);
    return fuel;
}

void board(PlayerState *ps, int32_t sprite, int32_t weapon, bool engineSprite)
{
    // Without a usable sprite the player still boards, staying in place and keeping the ammo he
    // has for that weapon.
    if (inUse(sprite))
    {
        const Sprite &v = spriteArray[sprite];
        ps->position[0] = v.x;
        ps->position[1] = v.y;
        ps->angle = (v.ang & 2047) << 16;
        // Position, angle and fuel must be copied before the delete below, since v refers to the
        // sprite that is going away.
        ps->ammo[weapon] = v.extra;
        if (engineSprite)
            A_DeleteSprite(sprite);
        else
            spriteDelete(sprite);
    }
    ps->thirdPerson = 0;
    // The weapon in hand has to be saved before it is overwritten; leaving the vehicle brings it
    // back from here.
    ps->lastFullWeapon = (uint8_t)ps->currentWeapon;
    ps->currentWeapon = (int8_t)weapon;
    ps->ownedWeapons |= 1u << weapon;
    ps->velocity[0] = ps->velocity[1] = 0;
    ps->horizon = 100 << 16;
}

// Its wall direction against the rider's angle, 0 to 2047.
int32_t wallAngle(int32_t a, int32_t wall)
{
    const Wall &w = wallArray[wall];
    // A next point outside the wall table falls back to the wall itself, which keeps the read in
    // range but gives a direction vector of zero length.
    const int32_t next = w.nextpoint >= 0 && w.nextpoint < wallCount ? w.nextpoint : wall;
    const int32_t dir = geomVectorAngle(wallArray[next].x - w.x, wallArray[next].y - w.y);
    // Values near 0 or 1024 mean riding along the wall, and near 512 straight into it: angle 600
    // against direction 100 gives 500.
    return std::abs(a - dir) & 2047;
}

} // namespace

bool Player_IsRiding(const PlayerState *ps)
{
    return ps && Game_IsHt() && (ps->onMotorcycle || ps->onBoat);
}

void Player_EnterMotorcycle(PlayerState *ps, int32_t sprite)
{
    if (!ps)
        return;
    // The sector index is checked before its lotag is read; a lotag of 2 keeps the player from
    // mounting.
    const bool water = ps->sector >= 0 && ps->sector < sectorCount && sectorArray[ps->sector].lotag == 2;
    if (!ps->onMotorcycle && !ps->onBoat && !water)
    {
        board(ps, sprite, MOTORCYCLE_WEAPON, true);
        ps->onMotorcycle = 1;
    }
    if (validSprite(ps->spriteIndex))
        playUnlessPlaying(186, ps->spriteIndex);
}

void Player_EnterBoat(PlayerState *ps, int32_t sprite)
{
    if (!ps || ps->onMotorcycle || ps->onBoat)
        return;
    board(ps, sprite, BOAT_WEAPON, false);
    ps->onBoat = 1;
}

int32_t Player_ExitMotorcycle(PlayerState *ps)
{
    // Returns 0 when there is nothing to leave, otherwise the fuel from park, which may also be 0.
    if (!ps || !ps->onMotorcycle)
        return 0;
    const int32_t me = ps->spriteIndex;
    if (validSprite(me))
    {
        // The engine sounds belong to the player's sprite and would run on after he has got off.
        for (int32_t sound : {188, 187, 186, 214})
            stopWherePlaying(sound, me);
        playUnlessPlaying(42, me);
    }
    ps->onMotorcycle = 0;
    // The vehicle's weapon is taken away and the saved one restored before the next weapon is
    // picked, so that choice starts from the state on foot.
    ps->ownedWeapons &= ~(1u << MOTORCYCLE_WEAPON);
    ps->currentWeapon = (int8_t)ps->lastFullWeapon;
    Player_PickNextWeapon(ps);
    return park(ps, EMPTYBIKE, MOTORCYCLE_WEAPON);
}

int32_t Player_ExitBoat(PlayerState *ps)
{
    if (!ps || !ps->onBoat)
        return 0;
    ps->onBoat = 0;
    ps->ownedWeapons &= ~(1u << BOAT_WEAPON);
    ps->currentWeapon = (int8_t)ps->lastFullWeapon;
    Player_PickNextWeapon(ps);
    return park(ps, EMPTYBOAT, BOAT_WEAPON);
}

void Player_RideVehicle(PlayerTic &t)
{
    // A dead rider's input bits are left untouched, as neither ride function runs.
    if (!t.ht || t.s->extra <= 0)
        return;
    if (t.ps->onMotorcycle)
        rideMotorcycle(t);
    else if (t.ps->onBoat)
        rideBoat(t);
}

void Player_VehicleFloorSprite(PlayerTic &t, int32_t sprite)
{
    if (!inUse(sprite) || !isEnemyTile(spriteArray[sprite].picnum))
        return;
    PlayerState *ps = t.ps;
    ActorData &a = g_actor[sprite];
    a.hitTile = (int16_t)MOTOHIT;
    // Even a standing vehicle does 2 damage; at speed 100 it does 52. The damage is taken before
    // the speed drops by a sixteenth, to 94.
    a.hitDamage = (int16_t)((ps->vehicleSpeed >> 1) + 2);
    ps->vehicleSpeed = (int16_t)(ps->vehicleSpeed - (ps->vehicleSpeed >> 4));
}

void Player_VehicleFall(PlayerTic &t, int32_t z, int32_t i)
{
    PlayerState *ps = t.ps;
    int32_t &zv = ps->velocity[2];
    // z grows downward, so this is the gap to the floor. Close to the ground the vehicle is simply
    // pulled down and does not count as airborne.
    if (t.floorZ - z <= 2 * (i << 8))
    {
        zv += g_gravity + 80;
        return;
    }
    if (ps->vehicleOnGround)
    {
        // Off a ramp: the nose lifts and the speed throws the vehicle up.
        ps->bumpTarget = 80;
        ps->bumpFast = 1;
        // Negative velocity is upward. At speed 80 the lift is five times gravity; below 16 there
        // is none. Clearing the ground flag next makes this happen once per jump.
        zv -= (ps->vehicleSpeed >> 4) * g_gravity;
        ps->vehicleOnGround = 0;
        stopWherePlaying(188, t.sprite);
        playUnlessPlaying(189, t.sprite);
        return;
    }
    // Speed is taken off the pull, so a fast vehicle comes down more slowly than a slow one.
    zv += g_gravity - ps->vehicleSpeed + 40;
    if (!playing(t.sprite, 189) && !playing(t.sprite, 190))
        S_PlaySpriteSound(190, t.sprite);
}

bool Player_VehicleLand(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const int32_t zv = ps->velocity[2];
    // Makes the next ramp launch possible again, since Player_VehicleFall throws the vehicle up
    // only while this is set.
    ps->vehicleOnGround = 1;
    // A fall faster than 2048 with fallCounter already at 3 or more matches neither branch, so no
    // landing sound or shaking starts here.
    if (ps->fallCounter < 3 && zv > 2048)
    {
        if (ps->onMotorcycle)
        {
            stopWherePlaying(190, t.sprite);
            S_PlaySpriteSound(191, t.sprite);
            ps->turbulence = 12;
        }
        else
            S_PlaySpriteSound(BRAX_LAND, t.sprite);
    }
    else if (ps->onMotorcycle && zv >= 1024 && zv <= 2048)
    {
        S_PlaySpriteSound(BRAX_LAND, t.sprite);
        ps->turbulence = 12;
    }
    return true;
}

void Player_VehicleHitSprite(PlayerTic &t, int32_t sprite)
{
    if (!inUse(sprite))
        return;
    PlayerState *ps = t.ps;
    Sprite &o = spriteArray[sprite];
    ActorData &a = g_actor[sprite];
    const bool bike = ps->onMotorcycle != 0;
    const int32_t speed = ps->vehicleSpeed;
    // At speed 100 the bike does 50 damage and the boat 25.
    const int32_t damage = bike ? speed >> 1 : speed >> 2;
    bool struck = false;
    if (isEnemyTile(o.picnum))
    {
        a.hitTile = (int16_t)MOTOHIT;
        a.hitDamage = (int16_t)damage;
        // Only in a single-player game is the enemy also shoved along, in the direction of the
        // view shifted by 20 for each unit of lean.
        if (g_numPlayers <= 1 && !Game_IsNetworkGame())
        {
            const int32_t angle = (wholeAngle(ps) + 20 * ps->vehicleLean) & 2047;
            // The larger shift halves the boat's shove: a full cosine of 16384 gives 64 for the
            // bike and 32 for the boat.
            const int32_t shift = bike ? 8 : 9;
            const WorldPosition move = {Player_Cosine(angle) >> shift, Player_Sine(angle) >> shift, o.velz};
            Actor_MoveClipped(sprite, &move, CLIPTYPE_ACTOR);
        }
        struck = true;
    }
    else if (o.picnum == APLAYER && sprite != t.sprite)
    {
        a.hitTile = (int16_t)MOTOHIT;
        a.hitDamage = (int16_t)damage;
        // The rider is recorded as the owner of the hit only when the victim is another player.
        a.hitOwner = (int16_t)t.sprite;
        struck = true;
    }
    if (struck)
    {
        // A quarter of the speed is lost, 100 becoming 75. The local speed keeps the value from
        // before the impact for the test against 45 below.
        ps->vehicleSpeed = (int16_t)(speed - (speed >> 2));
        ps->turbulence = 6;
    }
    if (!bike)
        return;
    const int32_t tile = o.picnum;
    if ((tile == GTTILE2431 || tile == GTTILE2443 || tile == GTTILE2451 || tile == GTTILE2455) && speed > 45)
    {
        S_PlaySpriteSound(SQUISHED, sprite);
        // A nonzero lotag ties sprites together: those with the same tile and lotag and palette 4
        // vanish along with the one that was hit.
        if ((tile == GTTILE2431 || tile == GTTILE2451) && o.lotag != 0)
            for (int32_t k = 0; k < MAX_SPRITES; k++)
            {
                Sprite &m = spriteArray[k];
                if (m.statnum != SPRITE_FREE && m.picnum == tile && m.palnum == 4 && m.lotag == o.lotag)
                {
                    spriteTrackedSet(m.xsize, (uint8_t)0);
                    spriteTrackedSet(m.ysize, (uint8_t)0);
                }
            }
        Actor_ScatterGuts(sprite, (int16_t)GTTILE2460, 12);
        Actor_ScatterGuts(sprite, (int16_t)GTTILE2465, 3);
        Actor_ScatterGuts(sprite, (int16_t)GTTILE2465, 3);
        // The sprite is shrunk to nothing rather than deleted, so o can still be read and changed
        // further down.
        spriteTrackedSet(o.xsize, (uint8_t)0);
        spriteTrackedSet(o.ysize, (uint8_t)0);
    }
    else if (tile == GTTILE3410)
    {
        Player_Gib(ps);
        S_PlaySpriteSound(446, sprite);
    }
    // This does not depend on speed. Clearing the palette first means the same sprite gives its
    // effect and full health only once.
    if (tile == GTTILE2443 && o.palnum == 19)
    {
        spriteTrackedSet(o.palnum, (uint8_t)0);
        ps->drugMode = 5;
        ps->drugTimer = totalclock.ticks;
        Player_SetHealth(t, ps->maxHealth);
    }
}

void Player_VehicleHitWall(PlayerTic &t, int32_t wall)
{
    if (wall < 0 || wall >= wallCount)
        return;
    PlayerState *ps = t.ps;
    const bool bike = ps->onMotorcycle != 0;
    const int32_t s = ps->vehicleSpeed;
    const int32_t a = wholeAngle(ps);
    // Measured from the angle before the random turn below, so the severity depends on how the
    // rider really met the wall.
    const int32_t w = wallAngle(a, wall);
    const int32_t turn = bike ? s >> 1 : s >> 2;
    const uint32_t side = Game_NextSeed();
    // The vehicle is thrown to a random side, harder the faster it goes: at speed 100 by 50 on the
    // bike and 25 in the boat.
    setAngle(ps, ((side >> 16) & 1) ? a + turn : a - turn);
    int32_t speed, sound;
    if (bike)
    {
        int32_t damage;
        // The narrow band lies inside the wider one, so it has to be tested first. Head-on at
        // speed 100 stops the bike and costs 10000 >> 8 = 39 health.
        if (w >= 441 && w <= 581)
        {
            speed = 0;
            damage = (s * s) >> 8;
            sound = 238;
        }
        else if (w >= 311 && w <= 711)
        {
            // At speed 100 this leaves 25 and costs 10000 >> 11 = 4 health.
            speed = s - s / 2 - s / 4;
            damage = (s * s) >> 11;
            sound = 238;
        }
        else if (w < 111 || w > 911)
        {
            // A graze at speed 100 keeps 88 and costs nothing, as 10000 >> 15 is 0.
            speed = s - (s >> 3);
            damage = (s * s) >> 15;
            sound = 240;
        }
        else
        {
            speed = s - (s >> 1);
            damage = (s * s) >> 14;
            sound = 239;
        }
        ps->vehicleSpeed = (int16_t)speed;
        playUnlessPlaying(sound, t.sprite);
        // Worked out once, so the test below sees the unclamped result, which may be negative.
        const int32_t health = t.s->extra - damage;
        Player_SetHealth(t, health);
        if (health <= 0)
        {
            S_PlaySpriteSound(SQUISHED, t.sprite);
            ps->flash[0] = 63;
            ps->flash[1] = ps->flash[2] = 0;
            ps->flash[3] = 63;
        }
        else if (damage != 0)
            S_PlaySpriteSound(BRAX_LAND_HURT, t.sprite);
        return;
    }
    if (w >= 441 && w <= 581)
    {
        // The boat takes no damage from walls, only loses speed: head-on, 100 becomes 75 >> 2 =
        // 18.
        speed = ((s >> 1) + (s >> 2)) >> 2;
        sound = 178;
    }
    else if (w >= 311 && w <= 711)
    {
        // At speed 100 the loss is 75 >> 3 = 9, leaving 91.
        speed = s - (((s >> 2) + (s >> 1)) >> 3);
        sound = 179;
    }
    else if (w < 111 || w > 911)
    {
        speed = s - (s >> 6);
        sound = 181;
    }
    else
    {
        speed = s - (s >> 4);
        sound = 180;
    }
    ps->vehicleSpeed = (int16_t)speed;
    // The type only decides about the sound; the turn and the loss of speed have already been
    // applied either way.
    if (t.type == 1)
        playUnlessPlaying(sound, t.sprite);
}
