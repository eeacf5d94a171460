// A player's horizontal motion each tic: turning, hurting floors, walking with friction, the clipped move, the bob.
#include "playerlogic.h"
#include "playermovepriv.h"
#include "sectors.h"
#include "vehicles.h"
#include "weapons.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "gametic.h"
#include "sounds.h"

#include "actorphysics.h"
#include "gametiles.h"
#include "tilelabels.h"

#include "screentext.h"
#include "spritesound.h"

#include "changecount.h"
#include "collision.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "stacksector.h"

#include <cstdlib>

namespace
{

// Turns the tic's input into horizontal motion, in stages that share one PlayerTic. Player_Turn
// either freezes the player or sets the angle and the speed factor by which Player_Walk multiplies
// the input, so it has to run first. Player_Walk builds the velocity and wears it down with
// friction; Player_MoveHorizontal spends it on a clipped move and passes what was hit to hitSprite
// or hitWall. Those two, like Player_FloorDamage, can take health and start a flash.
// Player_BobView and Player_SpriteFollows then sway the view and bring the sprite to the new
// position.
void playUnlessPlaying(int32_t sound, int32_t sprite)
{
    if (!S_IsPlayingOnSprite(sprite, sound))
        S_PlaySpriteSound(sound, sprite);
}

void setFlash(PlayerState *ps, uint8_t r, uint8_t g, uint8_t b, uint8_t intensity)
{
    ps->flash[0] = r;
    ps->flash[1] = g;
    ps->flash[2] = b;
    ps->flash[3] = intensity;
}

// Scales by a 16.16 factor through 64 bits so the product cannot overflow; a factor of 32768
// halves v. The shift rounds down, so -1 stays -1 for factors from 1 to 65536, and Player_Walk
// needs its cutoff to bring negative speeds to rest.
int32_t fixedScale(int32_t v, int32_t factor)
{
    return (int32_t)(((int64_t)v * factor) >> 16);
}

// The boots take two from a hurting floor instead of the player.
void useBoots(PlayerState *ps)
{
    Text_ShowQuote(75, ps);
    ps->inventoryAmount[10] -= 2;
    // A last single unit gives -1, which is put back to 0 before another item is picked.
    if (ps->inventoryAmount[10] <= 0)
    {
        ps->inventoryAmount[10] = 0;
        Player_PickInventoryItem(ps);
    }
}

// A hurting floor: at random, boots or the pain with a flash and 1 to 4 health.
void hurtingFloor(PlayerTic &t, uint32_t above, uint8_t r, uint8_t g, uint8_t b, bool shortCircuit)
{
    PlayerState *ps = t.ps;
    // Drawn before the boots are checked, so the generator advances on each call. A limit of
    // 0xDEFFFFFF lets through seeds with a top byte of 0xDF or more, 33 of 256 values; 0xEEFFFFFF
    // lets through 17.
    const uint32_t seed = Game_NextSeed();
    if (seed <= above)
        return;
    if (ps->inventoryAmount[10] > 0)
    {
        useBoots(ps);
        return;
    }
    playUnlessPlaying(BRAX_LONGTERM_PAIN, t.sprite);
    setFlash(ps, r, g, b, 32);
    // A second draw, made only when no boots took the hit.
    const int32_t k = Player_Random();
    Player_SetHealth(t, t.s->extra - ((k & 3) + 1));
    if (shortCircuit)
        playUnlessPlaying(SHORT_CIRCUIT, t.sprite);
}

bool isThorny(int32_t picnum)
{
    const int32_t thorns[] = {GTTILE2430, GTTILE2431, GTTILE2432, GTTILE2443, GTTILE2446, GTTILE2451, GTTILE2455};
    for (int32_t tile : thorns)
        if (picnum == tile)
            return true;
    return false;
}

// Reacts to the sprite that stopped the move. The delay set with each hurt keeps a player who
// leans on a plant from losing 5 health every tic.
void hitSprite(PlayerTic &t, int32_t j)
{
    PlayerState *ps = t.ps;
    const Sprite &o = spriteArray[j];
    if (!t.ht)
    {
        if (o.picnum != CACTUS || ps->hurtDelay > 7)
            return;
        ps->hurtDelay = 16;
    }
    else
    {
        if (ps->onMotorcycle || ps->onBoat)
        {
            Player_VehicleHitSprite(t, j);
            return;
        }
        // The delay starts at 16 and Player_MoveHorizontal lowers it by one in a tic without a
        // hit, so nine such tics must pass before thorns hurt again, at 7.
        if (!isThorny(o.picnum) || ps->thornHurtDelay >= 8)
            return;
        ps->thornHurtDelay = 16;
    }
    Player_SetHealth(t, t.s->extra - 5);
    setFlash(ps, 32, 0, 0, 32);
    S_PlaySpriteSound(BRAX_LONGTERM_PAIN, t.sprite);
}

// Reacts to the wall that stopped the move. pos and sector are the caller's working copies, so a
// push-out here reaches the player when Player_MoveHorizontal writes them back.
void hitWall(PlayerTic &t, int32_t w, WorldPosition &pos, int16_t &sector)
{
    PlayerState *ps = t.ps;
    const Wall &wall = wallArray[w];
    // While the delay runs, force fields are skipped, but the vehicle and sliding wall rules below
    // still apply.
    if (ps->hurtDelay > 0)
        ps->hurtDelay--;
    else if (wall.cstat & 0x55)
    {
        int32_t over = wall.maskpicnum;
        // Three consecutive tiles count as one force field, so the lookup below needs just the
        // first.
        if (over == W_FORCEFIELD + 1 || over == W_FORCEFIELD + 2)
            over = W_FORCEFIELD;
        const int16_t id = GameTiles_IdOf(over);
        if (id == TILEID_BIGFORCE)
        {
            ps->hurtDelay = 26;
            Weapon_HitWallInFront(ps, w);
        }
        else if (id == TILEID_W_FORCEFIELD && !t.gt)
        {
            Player_SetHealth(t, t.s->extra - 5);
            ps->hurtDelay = 16;
            setFlash(ps, 32, 0, 0, 32);
            // Replaces the velocity with one opposite to the way the sprite faces, throwing the
            // player back off the field whatever direction he came from.
            ps->velocity[0] = -256 * Player_Cosine(t.s->ang);
            ps->velocity[1] = -256 * Player_Sine(t.s->ang);
            S_PlaySpriteSound(BRAX_LONGTERM_PAIN, t.sprite);
            Weapon_HitWallInFront(ps, w);
        }
    }
    if (t.ht && (ps->onMotorcycle || ps->onBoat))
    {
        Player_VehicleHitWall(t, w);
        return;
    }
    if (!t.gt)
        return;
    // Tags 40 to 43 move the wall one step; 44 goes straight to the push-out.
    if (wall.lotag >= 40 && wall.lotag <= 44)
    {
        if (wall.lotag <= 43)
            Sector_SlideWallsStep(w, sector, t.player);
        // The player's own sprite must not block here, or the push-out would collide with it.
        const PlayerSelfHidden hidden(t.s);
        clipPushOut(&pos, &sector, 172, 1024, 1024, CLIPTYPE_ACTOR, 1);
    }
}

} // namespace

// Sets the turn and the walk's speed factor for this tic, or stops the player altogether while one
// of the holding states lasts.
void Player_Turn(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const bool tripbombArming =
        !t.gt && ps->currentWeapon == TRIPBOMB_WEAPON && (ps->weaponFrame == 2 || ps->weaponFrame == 3);
    if (ps->endButtonCounter || ps->transporterHold > 2 || ps->hardLanding || ps->accessCounter || ps->kneeCounter ||
        tripbombArming)
    {
        // A speed of 0 also makes Player_Walk ignore the input, so no new velocity builds up
        // during the hold.
        ps->velocity[0] = ps->velocity[1] = 0;
        t.speed = 0;
        return;
    }
    t.speed = 4;
    if (t.input->turning == 0)
        return;
    if (t.legacy)
    {
        // Legacy demos round to whole units before the underwater cut, and the division drops the
        // rest: 10 becomes 8, not 8.75. Changing the order would change the angles such a demo
        // replays.
        int32_t whole = Game_RoundFixed(t.input->turning);
        if (t.type == 2)
            whole = whole * 7 / 8;
        ps->turnVelocity = whole * 65536;
    }
    else
        ps->turnVelocity = t.type == 2 ? (int32_t)((int64_t)t.input->turning * 7 / 8) : t.input->turning;
    // The angle is 16.16 with 2048 units to a turn, and the mask wraps it both ways: one unit
    // below 0 becomes 2047 << 16. The sum is made in 64 bits so it cannot overflow first.
    ps->angle = (int32_t)(((int64_t)ps->angle + ps->turnVelocity) & ((2048 << 16) - 1));
    ps->idleTimer = 777;
}

// Applies two separate kinds of damage: lava by the sprite's own sector, even in the air, then the
// floor under a player who stands close to it. A sprite bridge shields from both.
void Player_FloorDamage(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    if (ps->onSpriteBridge)
        return;
    const int32_t own = t.s->sectnum;
    if (!t.gt && own >= 0 && own < sectorCount &&
        (sectorArray[own].floorpicnum == PURPLELAVA || sectorArray[own].ceilingpicnum == PURPLELAVA))
    {
        // Lava costs one unit of boots per tic, or one health without them, with no random draw.
        if (ps->inventoryAmount[10] > 0)
        {
            ps->inventoryAmount[10]--;
            ps->inventoryItem = 7;
            if (ps->inventoryAmount[10] <= 0)
                Player_PickInventoryItem(ps);
        }
        else
        {
            playUnlessPlaying(BRAX_LONGTERM_PAIN, t.sprite);
            setFlash(ps, 0, 8, 0, 32);
            Player_SetHealth(t, t.s->extra - 1);
        }
    }
    if (!ps->onGround || t.floorDistance > PlayerHeight + 4096)
        return;
    const int32_t floor = sectorArray[ps->sector].floorpicnum;
    if (t.ht && (floor == GTTILE7768 || floor == GTTILE7820))
    {
        // Hurts when the low two bits are 1, one value in four. Boots are not consulted, and the
        // return skips the floors below.
        const int32_t r = Player_Random();
        if ((r & 3) == 1)
        {
            Player_SetHealth(t, t.s->extra - (ps->onMotorcycle ? 2 : 4));
            S_PlaySpriteSound(BRAX_LONGTERM_PAIN, t.sprite);
        }
        return;
    }
    const int16_t id = GameTiles_IdOf(floor);
    if (id == TILEID_HURTRAIL)
        hurtingFloor(t, 0xDEFFFFFFu, 64, 64, 64, true);
    else if (id == TILEID_FLOORPLASMA)
        hurtingFloor(t, 0xDEFFFFFFu, 8, 0, 0, false);
    else if (id == TILEID_FLOORSLIME)
        hurtingFloor(t, 0xEEFFFFFFu, 0, 8, 0, false);
}

// Adds the input to the velocity, then multiplies by friction, so holding a key approaches a top
// speed instead of accelerating without end. The floor, stance and size each change the factor.
void Player_Walk(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    int32_t *v = ps->velocity;
    const InputRecord &in = *t.input;
    if (v[0] == 0 && v[1] == 0 && in.velocityX == 0 && in.velocityY == 0)
        return;
    ps->idleTimer = 777;
    const Sector &sec = sectorArray[ps->sector];
    if (t.ht && ps->onGround && !ps->onSpriteBridge)
    {
        if (t.type == 1)
            ps->notOnWater = 0;
        else if (ps->onBoat)
            ps->notOnWater = t.type == 1234 ? 0 : 1;
        else
            ps->notOnWater = 1;
    }
    if (t.floorDistance <= PlayerHeight + 2047)
    {
        // The mask 13 drops bit 2, so the result is 1 when the shifted sine is 1 or 3: a sine of
        // 4096 to 8191 or 12288 to 16383. Outside these stretches the toggle counts down, which
        // gives one step sound per stretch.
        const int32_t step = (Player_Sine(ps->bobCounter) >> 12) & 13;
        if (step != 1)
        {
            if (ps->walkSoundToggle > 0)
                ps->walkSoundToggle--;
        }
        else if (ps->walkSoundToggle == 0 && ps->onGround && !ps->onSpriteBridge)
        {
            // Both top bits set mean the probe found a sprite, whose index is in the low 14 bits.
            // Its picture then counts as the floor walked on.
            const bool floorSprite = (t.floorHit & 0xC000) == 0xC000;
            const int32_t under = floorSprite ? spriteArray[t.floorHit & 0x3FFF].picnum : sec.floorpicnum;
            if (t.type == 0 && !t.gt &&
                (sec.floorpicnum == PANNEL1 || sec.floorpicnum == PANNEL2 || under == PANNEL1 || under == PANNEL2))
            {
                S_PlaySpriteSound(BRAX_WALKINDUCTS, t.sprite);
                ps->walkSoundToggle = 1;
            }
            else if (t.type == 1)
            {
                // The seed is drawn before quiet is tested, so silent riders advance the generator
                // just as walkers do. Bit 16 decides whether the splash is heard.
                const uint32_t seed = Game_NextSeed();
                const bool quiet = t.ht && (ps->onMotorcycle || ps->onBoat || sec.lotag == 321);
                if (!(seed & 0x10000) && !quiet)
                    S_PlaySpriteSound(BRAX_ONWATER, t.sprite);
                ps->walkSoundToggle = 1;
            }
        }
    }
    int32_t d = t.speed;
    if (!ps->jetpackOn && ps->inventoryAmount[0] >= 1 && ps->inventoryAmount[0] <= 399)
        d *= 2;
    v[0] += d * in.velocityX * 64;
    v[1] += d * in.velocityY * 64;

    // k is extra friction taken off the 16.16 factor: 8192 costs a further eighth of the speed
    // each tic, 5120 about a thirteenth.
    int32_t k = 0;
    const bool crouching = !t.ht && ps->onGround && (t.bits & 2);
    const bool kicking = ps->currentWeapon == KNEE_WEAPON && ps->weaponFrame > 10;
    if (crouching || kicking)
        k = 8192;
    else if (t.type == 2)
        k = 5120;
    v[0] = fixedScale(v[0], ps->runSpeed - k);
    v[1] = fixedScale(v[1], ps->runSpeed - k);

    const bool rider = t.ht && (ps->onMotorcycle || ps->onBoat);
    if (rider && ps->onGround)
    {
        // The vehicles slide on oil and mud for the rest of the tic.
        if (sec.floorpicnum == GTTILE7888)
            ps->onOil = 1;
        else if (sec.floorpicnum == GTTILE7889)
            ps->onMud = 1;
    }
    if (t.gt && ps->onMotorcycle && ps->onGround && (sec.floorpicnum == GTTILE3073 || sec.floorpicnum == GTTILE2702))
    {
        // A second scaling in the same tic, with 6144 more friction, on top of the one above.
        v[0] = fixedScale(v[0], ps->runSpeed - 6144);
        v[1] = fixedScale(v[1], ps->runSpeed - 6144);
    }
    else if (t.gt && !ps->onMotorcycle)
    {
        const int32_t floor = sec.floorpicnum;
        if (floor == GTTILE7889)
        {
            // Boots are spent one unit per tic here, and while they last the second scaling is
            // left out.
            if (ps->inventoryAmount[10] > 0)
                ps->inventoryAmount[10]--;
            else
            {
                v[0] = fixedScale(v[0], ps->runSpeed);
                v[1] = fixedScale(v[1], ps->runSpeed);
            }
        }
        else if (floor == GTTILE3073 || floor == GTTILE2702)
        {
            if (ps->inventoryAmount[10] > 0)
                ps->inventoryAmount[10]--;
            else
            {
                v[0] = fixedScale(v[0], ps->runSpeed - 6144);
                v[1] = fixedScale(v[1], ps->runSpeed - 6144);
            }
        }
    }
    // Ends the slow tail of the friction. Without it a negative remnant would stay at -1 or below
    // and, shifted right by 14, still move a player without clipping by one unit a tic. Both axes
    // must be slow, so a diagonal glide keeps its smaller part.
    if (std::abs(v[0]) <= 2047 && std::abs(v[1]) <= 2047)
        v[0] = v[1] = 0;
    if (t.shrunk)
    {
        // Three quarters of runSpeed in whole numbers: 40000 - 20000 + 10000 = 30000. It comes on
        // top of the ordinary friction.
        const int32_t f = ps->runSpeed - ps->runSpeed / 2 + ps->runSpeed / 4;
        v[0] = fixedScale(v[0], f);
        v[1] = fixedScale(v[1], f);
    }
}

// Moves the player by the velocity that Player_Walk left, on local copies of position and sector
// that are written back at the end, after the hit handlers had their chance to change them.
void Player_MoveHorizontal(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const int32_t step = t.type == 1 || ps->onSpriteBridge ? ps->stepHeightLow : ps->stepHeight;
    if (g_settings.noClip)
    {
        // Velocity holds 14 fraction bits here: 32768 moves two units. Outside any sector the last
        // valid one is kept, because other steps index sectorArray with it.
        ps->position[0] += ps->velocity[0] >> 14;
        ps->position[1] += ps->velocity[1] >> 14;
        int16_t sector = ps->sector;
        sectorFindForPoint(ps->position[0], ps->position[1], &sector);
        if (sector >= 0)
        {
            ps->sector = sector;
            spriteChangeSector(t.sprite, sector);
        }
        return;
    }
    WorldPosition pos = {ps->position[0], ps->position[1], ps->position[2]};
    int16_t sector = ps->sector;
    const Sector &sec = sectorArray[sector];
    const int ceilingGroup = stackGetSectorGroup(sector, 0);
    const int floorGroup = stackGetSectorGroup(sector, 1);
    // Where the floor or ceiling belongs to a stack group and lacks flag 0x200, height decides
    // which sector the player is in, so it is looked up by z before the move. A failed search
    // keeps the old sector.
    const bool open =
        (ceilingGroup >= 0 && !(sec.ceilingflags & 0x200)) || (floorGroup >= 0 && !(sec.floorflags & 0x200));
    const bool onGroupedWater = floorGroup >= 0 && ps->onGround && sec.lotag == 1;
    if (open && !onGroupedWater)
    {
        int16_t found = (int16_t)(sector + 4096);
        sectorFindForPointZ(pos.x, pos.y, pos.z, &found);
        if (found >= 0)
            sector = found;
    }
    int32_t hit;
    {
        // The inner block restores the sprite's blocking bits before any hit handler runs.
        const PlayerSelfHidden hidden(t.s);
        hit = clipSlideMove(&pos, &sector, ps->velocity[0], ps->velocity[1], 164, 1024, step, CLIPTYPE_ACTOR);
    }
    // z grows downward, so this lowers a shrunk player's view by 8192 unless he flies or is in
    // water.
    if (!ps->jetpackOn && t.type != 1 && t.type != 2 && t.shrunk)
        pos.z += 8192;
    if (hit != 0 && hit != -1)
    {
        // The top two bits name the kind of obstacle, 0xC000 for a sprite and 0x8000 for a wall;
        // the low 14 bits are its index.
        if ((hit & 0xC000) == 0xC000)
            hitSprite(t, hit & 0x3FFF);
        else if ((hit & 0xC000) == 0x8000)
            hitWall(t, hit & 0x3FFF, pos, sector);
    }
    else if (t.ht && ps->thornHurtDelay > 0)
        ps->thornHurtDelay--;
    ps->position[0] = pos.x;
    ps->position[1] = pos.y;
    ps->position[2] = pos.z;
    if (sector >= 0)
        ps->sector = sector;
}

// Sways the view with the walking speed. In water the bob is left alone, since the vertical step
// writes it there.
void Player_BobView(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    const bool inWater = t.type == 1 || t.type == 2 || (t.ht && ps->swaying);
    if (t.s->velx < 17)
    {
        if (!inWater)
            ps->viewBob = 0;
        return;
    }
    if (ps->onGround && !inWater)
    {
        ps->bobPhase += 52;
        // The absolute value gives two bobs per sine period. With velx 100 and a sine of 16000 the
        // bob is 1600000 / 1596 = 1002.
        ps->viewBob = (int16_t)(std::abs(t.s->velx * Player_Sine(ps->bobPhase)) / 1596);
    }
}

void Player_SpriteFollows(PlayerTic &t)
{
    PlayerState *ps = t.ps;
    // The player's position is at eye height, and z grows downward, so the feet lie PlayerHeight
    // further along z.
    const WorldPosition feet = {ps->position[0], ps->position[1], ps->position[2] + PlayerHeight};
    spriteSetPosition((int16_t)t.sprite, &feet);
}
