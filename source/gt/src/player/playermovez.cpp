// A player's vertical motion each tic: swimming, the jetpack, falling and landing, standing, crouching and jumping.
#include "playerlogic.h"
#include "playermovepriv.h"
#include "vehicles.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "gametic.h"
#include "sounds.h"

#include "actordata.h"
#include "concompile.h"
#include "gametiles.h"
#include "spawn.h"
#include "tilelabels.h"

#include "sounddevice.h"
#include "spritesound.h"

#include "changecount.h"
#include "maprecords.h"
#include "mixer.h"
#include "stacksector.h"

#include <cstdlib>

namespace
{

// Moves the player up or down for one tic. Player_MoveVertical copies the view height, hands it to
// swim, fly or walkOrFall, and stores it back. walkOrFall calls fall or stand depending on the
// height above the floor, then applies the jump and adds the vertical velocity itself. z grows
// downward, so a negative velocity rises. The jump counter, fall counter and onGround flag carry a
// jump or fall from one tic to the next, and the probed floor and ceiling heights in PlayerTic
// must be filled in beforehand.
void playUnlessPlaying(int32_t sound, int32_t sprite)
{
    if (!S_IsPlayingOnSprite(sprite, sound))
        S_PlaySpriteSound(sound, sprite);
}

// Swims by the two lowest action bits, with up taking precedence. A motorcycle cannot rise and
// sinks as if down were held.
void swim(PlayerTic &t, int32_t &z)
{
    PlayerState *ps = t.ps;
    int32_t &zv = ps->velocity[2];
    ps->bobPhase += 32;
    ps->jumpCounter = 0;
    ps->viewBob = (int16_t)(Player_Sine(ps->bobPhase) >> 7);
    playUnlessPlaying(BRAX_UNDERWATER, t.sprite);
    const bool riding = t.ht && ps->onMotorcycle;
    const bool up = (t.bits & 1) && !riding;
    const bool down = (t.bits & 2) || riding;
    if (up)
    {
        // Speeds up by 348 a tic to at most 1536, and at least 348 at once: from a downward 1000
        // the first tic already gives -348, so the turn is immediate.
        zv = zv - 348 > -1536 ? zv - 348 : -1536;
        if (zv > -348)
            zv = -348;
    }
    else if (down)
    {
        zv = zv + 348 < 1536 ? zv + 348 : 1536;
        if (zv < 348)
            zv = 348;
    }
    else
    {
        // Tested before the slowing below, so a player plunging in fast is braked hard: 6144
        // becomes 5888, then 2944.
        const bool fast = zv >= 2305;
        if (zv < 0)
            zv = zv + 256 > 0 ? 0 : zv + 256;
        else if (zv > 0)
            zv = zv - 256 < 0 ? 0 : zv - 256;
        if (fast)
            zv >>= 1;
    }
    z += zv;
    // Near the floor the view is eased halfway back each tic, while the ceiling is a hard stop.
    if (z > t.floorZ - 3840)
        z += ((t.floorZ - 3840) - z) >> 1;
    if (z < t.ceilingZ + 1024)
    {
        z = t.ceilingZ + 1024;
        zv = 0;
    }
    if (!ps->scubaOn)
        return;
    const int32_t r = Player_Random();
    // Eight of 256 values pass, so a bubble appears in about one tic of 32.
    if ((r & 255) > 7)
        return;
    const int32_t j = Spawn_Sprite(t.sprite, WATERBUBBLE);
    if (j < 0 || j >= MAX_SPRITES)
        return;
    // The random bit puts the bubble 64 angle units to one side or the other of the view
    // direction.
    int32_t b = Game_RoundFixed(ps->angle) + 64 - (g_globalRandom & 128);
    if (t.gt)
        b += 128;
    Sprite &bubble = spriteArray[j];
    spriteTrackedAddInt(&bubble.x, Player_Sine(b + 512) >> 6);
    spriteTrackedAddInt(&bubble.y, Player_Sine(b) >> 6);
    spriteTrackedSet(bubble.xsize, 3);
    spriteTrackedSet(bubble.ysize, 2);
    spriteTrackedSet(bubble.z, z + 2048);
    if (t.gt)
        spriteTrackedSet(bubble.cstat, 514);
}

// Flies by moving z directly; the vertical velocity is not touched. Clearing the fall and jump
// counters means that switching the jetpack on ends a fall without its damage.
void fly(PlayerTic &t, int32_t &z)
{
    PlayerState *ps = t.ps;
    ps->onGround = 0;
    ps->jumpCounter = 0;
    ps->hardLanding = 0;
    ps->fallCounter = 0;
    ps->bobPhase += 32;
    ps->viewBob = (int16_t)(Player_Sine(ps->bobPhase) >> 7);
    if (ps->jetpackOn < 11)
    {
        // The start-up lifts the player a little more each tic until the counter reaches 11: from
        // 1, the steps run from 256 to 1408 and add up to 8320.
        ps->jetpackOn++;
        z -= ps->jetpackOn * 128;
    }
    if (ps->jetpackOn == 11)
        playUnlessPlaying(BRAX_JETPACK_IDLE, t.sprite);
    const int32_t j = t.shrunk ? 512 : 2048;
    if (t.bits & 1)
    {
        z -= j;
        ps->idleTimer = 777;
    }
    if (t.bits & 2)
    {
        z += j;
        ps->idleTimer = 777;
    }
    if (ps->scubaOn == 1)
        ps->scubaOn = 0;
    const int32_t margin = t.shrunk || t.type != 0 ? 4096 : 8192;
    // Hovers above the floor by closing half of the gap each tic, so holding down cannot settle
    // the player on the ground.
    if (z > t.floorZ - margin)
        z += ((t.floorZ - margin) - z) >> 1;
    const int32_t top = g_actor[t.sprite].ceilingZ + 4608;
    if (z < top)
        z = top;
}

// Footprints while they last, away from other footprints, on floors marked for them.
void printFootprint(PlayerTic &t, const Sector &sec)
{
    PlayerState *ps = t.ps;
    if (ps->footprintCount == 0 || (t.ht && !ps->onMotorcycle) || !ps->onGround || (sec.floorflags & 2))
        return;
    const int16_t tiles[4] = {(int16_t)FOOTPRINTS, (int16_t)FOOTPRINTS2, (int16_t)FOOTPRINTS3, (int16_t)FOOTPRINTS4};
    // An existing print within 384 units on both axes stops a new one, and the count is not spent.
    for (int32_t j = spriteLists.sectorHead[ps->sector]; j >= 0; j = spriteLists.sectorNext[j])
    {
        const Sprite &f = spriteArray[j];
        for (int16_t tile : tiles)
            if (f.picnum == tile && std::llabs((int64_t)f.x - ps->position[0]) < 384 &&
                std::llabs((int64_t)f.y - ps->position[1]) < 384)
                return;
    }
    // Spent before the floor is checked, so unmarked floors use up the prints too.
    ps->footprintCount--;
    const int group = stackGetSectorGroup(ps->sector, 1);
    const bool marked = (group >= 0 && (group & 0x8000)) || (sec.floorflags & 0x200);
    if (sec.lotag != 0 || sec.hitag != 0 || !marked)
        return;
    const int32_t r = Player_Random();
    const int32_t j = Spawn_Sprite(t.sprite, tiles[r & 3]);
    if (j < 0 || j >= MAX_SPRITES)
        return;
    spriteTrackedSet(spriteArray[j].palnum, ps->footprintPalette);
    spriteTrackedSet(spriteArray[j].shade, (int8_t)ps->footprintShade);
}

// Updates the falling speed and settles the landing. z is a copy: walkOrFall adds the velocity
// afterwards, so the landing is judged one tic ahead.
void fall(PlayerTic &t, int32_t z, int32_t margin, int32_t i)
{
    PlayerState *ps = t.ps;
    int32_t &zv = ps->velocity[2];
    const Sector &sec = sectorArray[ps->sector];
    // A grounded player on a floor with flag 2 who is less than 4096 past the margin and presses
    // neither key stays grounded, so small gaps there do not start a fall.
    if (!((t.bits & 3) || !ps->onGround || !(sec.floorflags & 2) || z < t.floorZ - margin - 4096))
        return;
    ps->onGround = 0;
    const bool riding = Player_IsRiding(ps);
    if (riding)
        Player_VehicleFall(t, z, i);
    else
        zv += g_gravity + 80;
    if (zv > 6144)
        zv = 6144;
    if (zv > 2400)
    {
        // Counts tics of fast falling and stops at 255 instead of wrapping. The landing below
        // turns this count into damage.
        if (ps->fallCounter < 255)
            ps->fallCounter++;
        if (ps->fallCounter > 36 && ps->fallCounter < 255 && ps->screamVoice <= 0)
        {
            // The handle is kept in 8 bits, so larger ones are not stored. A stored positive
            // handle prevents a second scream and lets stand stop this one.
            const int32_t voice = S_PlaySpriteSound(BRAX_SCREAM, t.sprite);
            if (voice <= 127)
                ps->screamVoice = (int8_t)voice;
        }
    }
    // Still above the standing height after this tic's move, or over water, which takes the fall
    // without harm.
    if (z + zv < t.floorZ - margin || sec.lotag == 1)
        return;
    if (riding)
        ps->vehicleOnGround = 1;
    if (ps->fallCounter >= 63 || (t.ht && ps->fallCounter >= 3 && sec.lotag == 802))
        Player_Gib(ps);
    else if (ps->fallCounter < 10)
    {
        if (riding)
            Player_VehicleLand(t);
        else if (zv > 2048)
            S_PlaySpriteSound(BRAX_LAND, t.sprite);
    }
    else
    {
        const int32_t r = Player_Random();
        // Counts from 10 to 62 cost that many health less 0 to 3: after 30 tics with a draw of 2,
        // health 100 becomes 72.
        const int32_t health = t.s->extra + (r & 3) - ps->fallCounter;
        Player_SetHealth(t, health);
        if (health <= 0)
            S_PlaySpriteSound(SQUISHED, t.sprite);
        else
        {
            S_PlaySpriteSound(BRAX_LAND, t.sprite);
            S_PlaySpriteSound(BRAX_LAND_HURT, t.sprite);
        }
        ps->flash[0] = 16;
        ps->flash[1] = ps->flash[2] = 0;
        ps->flash[3] = 32;
    }
}

// Settles the view at standing height and reads the crouch and jump keys.
void stand(PlayerTic &t, int32_t &z, int32_t i)
{
    PlayerState *ps = t.ps;
    int32_t &zv = ps->velocity[2];
    ps->fallCounter = 0;
    if (ps->screamVoice > 0)
    {
        if (MV_StopVoiceByHandle(ps->screamVoice))
            g_musicRestart = 2;
        S_Cleanup();
        ps->screamVoice = -1;
    }
    // Needs onGround from before this landing, so it must precede the line that sets it. Speeds
    // from 3073 to 6144 give 3 to 6, and Player_Turn holds the player while the value is not 0.
    if (t.type != 1 && t.type != 2 && ps->onGround == 0 && zv > 3072)
        ps->hardLanding = (uint8_t)(zv >> 10);
    ps->onGround = 1;
    if (i == 40)
    {
        // Half the way back to 10240 above the floor. Smaller corrections than 256 are left out,
        // so the view rests instead of creeping.
        const int32_t k = (t.floorZ - z - 10240) >> 1;
        if (std::abs(k) > 255)
        {
            z += k;
            zv -= 768;
            if (zv < 0)
                zv = 0;
        }
    }
    else if (ps->jumpCounter == 0)
    {
        z += (t.floorZ - i * 128 - z) >> 1;
        if (!ps->onWarpingSector && z > t.floorZ - 4096)
        {
            z = t.floorZ - 4096;
            zv >>= 1;
        }
    }
    ps->onWarpingSector = 0;
    const bool riding = t.ht && ps->onMotorcycle;
    if ((t.bits & 2) && !riding)
    {
        // Added every tic against the halving above: from standing height at rest the view sinks
        // 2816, 4224, 4928 and so on towards 5632.
        z += 2816;
        ps->idleTimer = 777;
    }
    if (t.bits & 1)
    {
        // The toggle demands that the key be released between jumps, and the gap between floor and
        // ceiling must exceed 14336.
        if (!riding && ps->jumpToggle == 0 && ps->jumpCounter == 0 && t.floorZ - t.ceilingZ > 14336)
        {
            ps->jumpCounter = 1;
            ps->jumpToggle = 1;
        }
    }
    else
        ps->jumpToggle = 0;
}

// Handles a player on foot or riding, in the dry or wading. The order matters: fall or stand sets
// the velocity, the jump alters it, and the ceiling check has the last word.
void walkOrFall(PlayerTic &t, int32_t &z)
{
    PlayerState *ps = t.ps;
    int32_t &zv = ps->velocity[2];
    const Sector &sec = sectorArray[ps->sector];
    ps->airLeft = 390;
    ps->scubaOn = 0;
    // i is the standing height in units of 256 and margin the same height in z: 40 * 256 = 10240,
    // 34 * 256 = 8704, 12 * 256 = 3072. Change them together.
    int32_t i = 40, margin = 10240;
    if (t.type == 1 && !ps->onSpriteBridge)
    {
        if (t.shrunk)
        {
            i = 12;
            margin = 3072;
        }
        else
        {
            i = 34;
            margin = 8704;
            ps->bobPhase += 32;
            ps->viewBob = (int16_t)(Player_Sine(ps->bobPhase) >> 6);
        }
        if (t.floorDistance <= PlayerHeight && ps->onGround)
        {
            if (ps->waterSurfaceSprite == -1)
                ps->waterSurfaceSprite = (int16_t)Spawn_Sprite(t.sprite, PLAYERONWATER);
            // Wading renews six footprints with the colour of this floor; printFootprint spends
            // them once the player leaves the water.
            ps->footprintCount = 6;
            ps->footprintPalette = sec.floorpicnum == FLOORSLIME ? 8 : 0;
            ps->footprintShade = t.ht && (sec.floorpicnum == GTTILE7756 || sec.floorpicnum == GTTILE7888) ? 40 : 0;
        }
    }
    else
        printFootprint(t, sec);

    if (z < t.floorZ - margin)
        fall(t, z, margin, i);
    else
        stand(t, z, i);

    const int32_t limit = t.gt ? 768 : 1280;
    if (ps->jumpCounter >= 1 && ps->jumpCounter < limit)
    {
        // Wading cuts a long jump short at 901, the first count past 768, and swaps the remaining
        // climb for a small hop.
        if (t.type == 1 && ps->jumpCounter > 768)
        {
            ps->jumpCounter = 0;
            zv = -512;
            z -= 512;
        }
        else
        {
            // The counter climbs 1, 181, 361 up to 1261, giving eight thrusts with the limit 1280
            // and five with 768. At the limit the velocity is cleared and gravity takes over.
            zv -= Player_Sine(ps->jumpCounter - 128) / 12;
            ps->jumpCounter += 180;
            ps->onGround = 0;
        }
    }
    else if (ps->jumpCounter >= limit)
    {
        ps->jumpCounter = 0;
        zv = 0;
    }
    z += zv;
    if (z < t.ceilingZ + 1024)
    {
        ps->jumpCounter = 0;
        // Hitting the ceiling while rising also stops horizontal motion.
        if (zv < 0)
            ps->velocity[0] = ps->velocity[1] = 0;
        zv = 128;
        z = t.ceilingZ + 1024;
    }
}

} // namespace

// Water comes before the jetpack, so a player with it switched on still swims under water.
void Player_MoveVertical(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    int32_t z = ps->position[2];
    if (t.type == 2)
        swim(t, z);
    else if (!t.gt && ps->jetpackOn)
        fly(t, z);
    else
        walkOrFall(t, z);
    ps->position[2] = z;
}
