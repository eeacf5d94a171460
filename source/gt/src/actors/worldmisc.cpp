// The loose sprites of status list 5: glass, money, blood, shells, gibs, scrap, splashes, neon and short flashes.
#include "world.h"

#include "actordata.h"
#include "actorphysics.h"
#include "gametiles.h"
#include "spawn.h"

#include "concompile.h"
#include "conscript.h"
#include "convm.h"
#include "gamestate.h"
#include "gametic.h"
#include "grpinfo.h"
#include "playerstate.h"
#include "soundvoices.h"
#include "sounds.h"
#include "spritesound.h"

#include "changecount.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tables.h"

namespace
{

int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

bool spriteInUse(int32_t i)
{
    return (uint32_t)i < (uint32_t)MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE;
}

bool validSector(int32_t sector)
{
    return (uint32_t)sector < (uint32_t)sectorCount;
}

// GT: the sprite sank into a sector of deep water.
bool inDeepWater(const Sprite &s)
{
    const Sector &sec = sectorArray[s.sectnum];
    // The test starts 2048 units above the floor, so a sprite counts as sunk before it touches the
    // bottom.
    return sec.lotag == 800 && s.z >= sec.floorz - 2048;
}

// Turns angle and speed into a step. A circle has 2048 angle units and the table is scaled by
// 16384, hence the shift by 14. At angle 512 the x part reads entry 1024, which is 0, and the y
// part reads the peak at 512, so the sprite moves along y.
void moveClipped(int i)
{
    const Sprite &s = spriteArray[i];
    const WorldPosition change = {(s.velx * SineTable[(s.ang + 512) & 2047]) >> 14,
                                  (s.velx * SineTable[s.ang & 2047]) >> 14, s.velz};
    Actor_MoveClipped(i, &change, CLIPTYPE_ACTOR);
}

// Moves the sprite along its angle by xvel and down by zvel, without clipping.
void moveFreely(Sprite &s)
{
    // Only the coordinates change here; the sector stays the old one until relink is called.
    spriteTrackedAddInt(&s.x, (s.velx * SineTable[(s.ang + 512) & 2047]) >> 14);
    spriteTrackedAddInt(&s.y, (s.velx * SineTable[s.ang & 2047]) >> 14);
    spriteTrackedAddInt(&s.z, s.velz);
}

// Places the sprite where it already is, so that its sector is brought in line with coordinates
// that were changed directly. The sector may turn out invalid, so callers test it before using it
// as an index.
void relink(int i)
{
    const WorldPosition at = {spriteArray[i].x, spriteArray[i].y, spriteArray[i].z};
    spriteSetPosition((int16_t)i, &at);
}

// A speed of zero or less becomes 0. With a step above 1 the result can dip below zero for one
// tic: 3 with step 2 goes 1, -1, 0.
void decayVelocity(Sprite &s, int32_t step)
{
    spriteTrackedSet(s.velx, s.velx > 0 ? s.velx - step : 0);
}

void flash(PlayerState &ps, uint8_t red, uint8_t amount)
{
    ps.flash[0] = red;
    ps.flash[1] = 0;
    ps.flash[2] = 0;
    ps.flash[3] = amount;
}

// May return null, so callers must test the result; the player's number is stored only if asked
// for.
PlayerState *nearestPlayer(int i, int32_t *distance, int32_t *number = nullptr)
{
    const int32_t p = Actor_NearestPlayer(i, distance);
    if (number)
        *number = p;
    return (uint32_t)p < (uint32_t)MAX_PLAYERS ? g_playerState[p] : nullptr;
}

// Accepts null, so the result of nearestPlayer can be passed straight in.
Sprite *ownSprite(PlayerState *ps)
{
    return ps && spriteInUse(ps->spriteIndex) ? &spriteArray[ps->spriteIndex] : nullptr;
}

// Every tile without a rule of its own; only scrap pieces move. False when the piece is gone.
bool scrapRule(int i)
{
    Sprite &s = spriteArray[i];
    // A tile outside the scrap range is left as it is and reported as still there.
    if (s.picnum < SCRAP6 || s.picnum > SCRAP5 + 3)
        return true;
    decayVelocity(s, 1);
    // The sector is looked up again only while the fall speed passes through 1025 to 1279, not on
    // each tic.
    if (s.velz > 1024 && s.velz < 1280)
    {
        relink(i);
        if (!validSector(s.sectnum))
            return true;
    }
    if (s.z >= sectorArray[s.sectnum].floorz - 512)
    {
        // The piece's yvel names a tile it leaves behind; only a real tile number spawns.
        if (s.picnum == SCRAP1 && s.vely > 0 && s.vely < 30704)
        {
            const int j = Spawn_Sprite(i, s.vely);
            if (spriteInUse(j))
            {
                const WorldPosition at = {s.x, s.y, s.z};
                // Moves the new sprite to the piece's exact place. Its height limits are then
                // worked out for that place, and the tags are cleared so that it carries none of
                // its own.
                spriteSetPosition((int16_t)j, &at);
                Actor_UpdateZLimits(j);
                spriteTrackedSet(spriteArray[j].lotag, 0);
                spriteTrackedSet(spriteArray[j].hitag, 0);
            }
        }
        A_DeleteSprite(i);
        return false;
    }
    ActorData &a = g_actor[i];
    // scriptWord[1] makes a frame last two tics. scriptWord[0] is the frame, running 0 to 6 for
    // the first eight scrap tiles and 0 to 2 for the others.
    if (a.scriptWord[1] < 1)
        a.scriptWord[1]++;
    else
    {
        a.scriptWord[1] = 0;
        a.scriptWord[0]++;
        if (a.scriptWord[0] > (s.picnum <= SCRAP6 + 7 ? 6 : 2))
            a.scriptWord[0] = 0;
    }
    if (s.velz < 4096)
        spriteTrackedAddShort(&s.velz, g_gravity - 50);
    moveFreely(s);
    return true;
}

// scriptWord[0] is 0 until the button is pressed, then counts tics. The picture changes at 8 and
// 16, and at 16 the player's endButtonCounter is started. The last picture waits for that counter
// to reach 26, so it follows the player's clock and not this one.
void nukeButton(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // The owner names the player who pressed it; without a sprite in use there is no one to animate for.
    if (a.scriptWord[0] == 0 || !spriteInUse(s.owner))
        return;
    PlayerState *ps = g_playerState[Game_PlayerOfSprite(spriteArray[s.owner].vely)];
    a.scriptWord[0]++;
    if (a.scriptWord[0] == 8)
        spriteTrackedSet(s.picnum, NUKEBUTTON + 1);
    else if (a.scriptWord[0] == 16)
    {
        spriteTrackedSet(s.picnum, NUKEBUTTON + 2);
        if (ps)
            ps->endButtonCounter = 1;
    }
    if (ps && ps->endButtonCounter == 26)
        spriteTrackedSet(s.picnum, NUKEBUTTON + 3);
}

void neon(Sprite &s)
{
    // A lotag of -1 would divide by zero; it flickers as lotag 0 does.
    const int32_t divisor = s.lotag + 1 != 0 ? s.lotag + 1 : 1;
    // The lotag slows the flicker. With lotag 3 the divisor is 4: a g_globalRandom of 16 gives 4
    // and the dark shade 127, while 40 gives 10 and the bright shade -127. Five of the 32 possible
    // values are dark.
    spriteTrackedSet(s.shade, ((g_globalRandom / divisor) & 31) < 5 ? 127 : -127);
}

// scriptWord[0] counts bounces. Three are allowed, and on the tic after the third the piece is
// deleted.
bool glassPiece(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    Actor_ApplyGravity(i);
    if (s.velz > 4096)
        spriteTrackedSet(s.velz, 4096);
    // 256 above the floor is the resting height, so equality means the piece has landed.
    if (a.floorZ == s.z + 256 && a.scriptWord[0] <= 2)
    {
        // Negative is upwards, and later bounces are weaker: the first gives -768 to -1279, the
        // second -512 to -1023, the third -256 to -767. Sector lotag 2 halves this.
        int32_t zvel = a.scriptWord[0] * 256 - (draw() & 511) - 768;
        if (sectorArray[s.sectnum].lotag == 2)
            zvel >>= 1;
        spriteTrackedSet(s.velz, zvel);
        // Each bounce halves the size. A piece that starts at 4 goes 2, 1, 0, and moveLoose
        // deletes a sprite of xsize 0.
        spriteTrackedSet(s.xsize, s.xsize >> 1);
        spriteTrackedSet(s.ysize, s.ysize >> 1);
        if ((draw() >> 8) >= 159)
            relink(i);
        a.scriptWord[0]++;
    }
    else if (a.scriptWord[0] == 3)
    {
        A_DeleteSprite(i);
        return false;
    }
    decayVelocity(s, 2);
    // The two low bits of the falling speed become the two flip bits, so the piece seems to
    // tumble: speed 7 gives 12, both flips, and speed 5 gives 4, one flip. This replaces the whole
    // of cstat.
    spriteTrackedSet(s.cstat, (s.velx & 3) << 2);
    moveClipped(i);
    return true;
}

bool money(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    const int32_t flutter = draw() & 7;
    // scriptWord[0] is an angle that moves on by a random 0 to 63 each tic. Its sine sets the
    // sideways speed, which therefore swings between forwards and backwards.
    spriteTrackedSet(s.velx, (SineTable[a.scriptWord[0] & 2047] >> 9) + flutter);
    a.scriptWord[0] += draw() & 63;
    const int32_t phase = a.scriptWord[0] & 2047;
    const int32_t limit = sectorArray[s.sectnum].lotag == 2 ? 63 : 143;
    // Gravity acts only during part of the swing, so the note sinks in waves. The limit is tested
    // before the pull is added, so the speed can end slightly above it.
    if (phase > 512 && phase < 1596 && s.velz <= limit)
    {
        const int32_t fall = draw() & 7;
        spriteTrackedAddShort(&s.velz, (g_gravity >> 5) + fall);
    }
    moveClipped(i);
    // The sector is refreshed on about one tic in four, so it can lag behind the position.
    if ((draw() & 3) == 0)
        relink(i);
    if (!validSector(s.sectnum))
    {
        A_DeleteSprite(i);
        return false;
    }
    const int32_t floor = sectorFloorZAt(&sectorArray[s.sectnum], s.x, s.y);
    // Below the floor means landed. The piece is put on the floor and handed to the deletion
    // queue, which may remove a sprite at once, hence the test before it is touched again.
    if (floor < s.z)
    {
        spriteTrackedSet(s.z, floor);
        Actor_QueueForDeletion(i);
        if (!spriteInUse(i))
            return false;
        // The next tile is the lying picture. moveLoose knows it and just keeps it on the floor,
        // so the piece does not flutter again.
        spriteTrackedAddShort(&s.picnum, 1);
        // One blood pool nearer than 348 is enough to stain the note, so the search stops at the
        // first.
        for (int j = spriteLists.statusHead[5]; j >= 0; j = spriteLists.statusNext[j])
            if (GameTiles_IdOf(spriteArray[j].picnum) == TILEID_BLOODPOOL && Actor_SpriteDistance2D(j, i) < 348)
            {
                spriteTrackedSet(s.palnum, 2);
                break;
            }
    }
    if (gt && inDeepWater(s))
    {
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

// scriptWord[0] counts the three tics of a frame and scriptWord[1] the frames; after five frames,
// on the fifteenth tic, the splash is deleted.
bool splash(int i, bool mud)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    a.scriptWord[0]++;
    // The counter goes back to 0 after each frame, so this runs at the start of every frame and
    // not just once. A splash whose floor no longer fits goes then, and a sound that has ended is
    // started again.
    if (a.scriptWord[0] == 1)
    {
        const Sector &sec = sectorArray[s.sectnum];
        const bool stays =
            mud ? GameTiles_IdOf(sec.floorpicnum) == TILEID_GTTILE3073 : sec.lotag == 1 || sec.lotag == 2;
        if (!stays)
        {
            A_DeleteSprite(i);
            return false;
        }
        if (!S_IsSoundActive(i, ITEM_SPLASH))
            S_PlaySpriteSound(ITEM_SPLASH, i);
    }
    if (a.scriptWord[0] == 3)
    {
        a.scriptWord[0] = 0;
        a.scriptWord[1]++;
    }
    if (a.scriptWord[1] == 5)
    {
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

void runScript(int i)
{
    const int32_t tile = spriteArray[i].picnum;
    // A tile without a script is left alone. The range test must come before the table is read.
    if ((uint32_t)tile >= (uint32_t)GAME_TILE_COUNT || !g_tile[tile].actorCode)
        return;
    int32_t distance = 0;
    const int32_t p = Actor_NearestPlayer(i, &distance);
    ConVM_RunActor(i, p, distance);
}

// extra serves as the mark: the first call sets it to 999 and the second deletes the sprite.
bool oneTicFlash(int i)
{
    Sprite &s = spriteArray[i];
    if (s.extra == 999)
    {
        A_DeleteSprite(i);
        return false;
    }
    spriteTrackedSet(s.extra, 999);
    return true;
}

void bloodSplat(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // The splat runs for 182 tics and then stays as it is. It slides down 16 to 31 units a tic and
    // grows one step taller every ninth tic, 20 steps in all.
    if (a.scriptWord[0] == 182)
        return;
    spriteTrackedAddInt(&s.z, 16 + (draw() & 15));
    a.scriptWord[0]++;
    if (a.scriptWord[0] % 9 == 0)
        spriteTrackedAddByte(&s.ysize, 1);
}

bool shell(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    moveClipped(i);
    // The move can cost the sprite its place in the world, so both tests come before its sector is
    // used.
    if (!spriteInUse(i) || !validSector(s.sectnum))
        return false;
    if (!Game_IsGt() && s.z > sectorArray[s.sectnum].floorz + 6144)
    {
        A_DeleteSprite(i);
        return false;
    }
    a.scriptWord[1]++;
    if (sectorArray[s.sectnum].lotag == 2)
    {
        // In a sector with lotag 2 a frame lasts nine tics; elsewhere it lasts four.
        if (a.scriptWord[1] > 8)
        {
            a.scriptWord[1] = 0;
            a.scriptWord[0] = (a.scriptWord[0] + 1) & 3;
        }
        // The two branches hold the sinking speed near 127: above it the shell is braked by 64, at
        // or below it gravity pulls gently.
        if (s.velz > 127)
            spriteTrackedSubShort(&s.velz, 64);
        else
            spriteTrackedAddShort(&s.velz, g_gravity / 13);
        decayVelocity(s, 4);
        return true;
    }
    if (a.scriptWord[1] > 3)
    {
        a.scriptWord[1] = 0;
        a.scriptWord[0] = (a.scriptWord[0] + 1) & 3;
    }
    if (s.velz <= 511)
        spriteTrackedAddShort(&s.velz, g_gravity / 3);
    // On dry ground the forward speed is also the lifetime. A shell starting at 20 loses one a tic
    // and is deleted on the twenty-first. The branch for lotag 2 returns earlier, so this does not
    // apply there.
    if (s.velx < 1)
    {
        A_DeleteSprite(i);
        return false;
    }
    spriteTrackedSubShort(&s.velx, 1);
    return true;
}

bool forceSphere(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // A positive scriptWord[1] is a countdown to deletion; 0 means no time limit.
    if (a.scriptWord[1] > 0 && --a.scriptWord[1] == 0)
    {
        A_DeleteSprite(i);
        return false;
    }
    // The owner is the sphere's centre; without a sprite in use there is nothing to follow.
    if (!spriteInUse(s.owner))
        return true;
    const Sprite &o = spriteArray[s.owner];
    const ActorData &oa = g_actor[s.owner];
    int32_t size = s.xsize;
    if (oa.scriptWord[1] != 0 && a.scriptWord[0] > 64)
    {
        a.scriptWord[0]--;
        size -= 3;
    }
    // scriptWord[0] is the number of steps from the centre. While the owner's scriptWord[1] is 0
    // it grows by one a tic up to 64, and the size by 3.
    if (oa.scriptWord[1] == 0 && a.scriptWord[0] <= 63)
    {
        a.scriptWord[0]++;
        size += 3;
    }
    // Starting from the owner's place each tic keeps the steps below from adding up over time, and
    // makes the sphere follow its owner.
    spriteTrackedSet(s.x, o.x);
    spriteTrackedSet(s.y, o.y);
    spriteTrackedSet(s.z, o.z);
    spriteTrackedSet(s.ang, (s.ang + oa.scriptWord[0]) & 2047);
    // The lower bound matters: moveLoose deletes a sprite whose xsize is 0.
    size = size < 1 ? 1 : size > 64 ? 64 : size;
    spriteTrackedSet(s.xsize, size);
    spriteTrackedSet(s.ysize, size);
    // Smaller pieces are brighter: size 64 gives shade -16, size 1 gives -48.
    spriteTrackedSet(s.shade, (size >> 1) - 48);
    // Moves outwards in scriptWord[0] clipped steps rather than one long one, so walls are met on
    // the way. A step may remove the sprite, hence the test inside the loop.
    for (int32_t k = a.scriptWord[0]; k > 0; k--)
    {
        moveClipped(i);
        if (!spriteInUse(i))
            return false;
    }
    return true;
}

bool frameEffect(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    // Without an owner the effect neither ages nor changes.
    if (s.owner < 0)
        return true;
    a.scriptWord[0]++;
    // The effect lasts seven tics and goes on the eighth. It gains cstat bit 0x2 from the third
    // tic and 0x202 from the fifth.
    if (a.scriptWord[0] > 7)
    {
        A_DeleteSprite(i);
        return false;
    }
    if (a.scriptWord[0] > 4)
        spriteTrackedOrShort(&s.cstat, 0x202);
    else if (a.scriptWord[0] > 2)
        spriteTrackedOrShort(&s.cstat, 0x2);
    if (spriteInUse(s.owner))
    {
        spriteTrackedSet(s.xoffset, spriteArray[s.owner].xoffset);
        spriteTrackedSet(s.yoffset, spriteArray[s.owner].yoffset);
    }
    return true;
}

bool bloodPool(int i, bool puke)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    // Runs once, on the pool's first tic. A pool on a sloped floor is dropped, and one that stays
    // joins the deletion queue, which may remove it straight away.
    if (a.scriptWord[0] == 0)
    {
        a.scriptWord[0] = 1;
        if (sectorArray[s.sectnum].floorflags & 2)
        {
            A_DeleteSprite(i);
            return false;
        }
        Actor_QueueForDeletion(i);
        if (!spriteInUse(i))
            return false;
    }
    Actor_ApplyGravity(i);
    spriteTrackedSet(s.z, a.floorZ - 256);
    const bool tire = a.hitTile == TIRE;
    // The pool spreads for 32 tics by 0 to 3 a tic in each direction. Growth in both stops once
    // either size passes the limit, which is doubled when the pool lies on a tire. At 32 the
    // counter stops and marks the pool as full grown.
    if (a.scriptWord[2] <= 31)
    {
        a.scriptWord[2]++;
        const int32_t limit = tire ? 63 : 31;
        if (s.xsize <= limit && s.ysize <= limit)
        {
            spriteTrackedAddByte(&s.xsize, draw() & 3);
            spriteTrackedAddByte(&s.ysize, draw() & 3);
        }
    }
    int32_t distance = 0;
    PlayerState *ps = nearestPlayer(i, &distance);
    // Out of reach, or with the pool too small, the contact mark is cleared, so coming back counts
    // as a new step into it.
    if (distance > 843 || s.xsize < 7 || s.ysize < 7 || !ps)
        a.scriptWord[1] = 0;
    else
    {
        // Only palette 0 hurts, on about one tic in sixteen. If the player has any of inventory
        // item 10, one unit is used up instead of health and there is no pain or flash.
        if (s.palnum == 0 && (draw() & 255) <= 15 && (gt || !puke))
        {
            if (ps->inventoryAmount[10] < 1)
            {
                if (Sprite *own = ownSprite(ps))
                {
                    if (!S_IsPlayingOnSprite(ps->spriteIndex, BRAX_LONGTERM_PAIN))
                        S_PlaySpriteSound(BRAX_LONGTERM_PAIN, ps->spriteIndex);
                    spriteTrackedSubShort(&own->extra, 1);
                }
                flash(*ps, 16, 32);
            }
            else
                ps->inventoryAmount[10]--;
        }
        // Done once per contact: the player gets new footprints in the pool's colour and shade.
        if (a.scriptWord[1] != 1)
        {
            a.scriptWord[1] = 1;
            ps->footprintCount = tire ? 10 : 3;
            ps->footprintPalette = s.palnum;
            ps->footprintShade = (uint8_t)s.shade;
            // Each new step wears a full-grown pool down by 6. From 31 it goes 25, 19, 13, 7, 1,
            // and below 7 it no longer affects anyone. As sizes under 7 never get here, the
            // subtraction cannot reach 0.
            if (a.scriptWord[2] == 32)
            {
                spriteTrackedSubByte(&s.xsize, 6);
                spriteTrackedSubByte(&s.ysize, 6);
            }
        }
    }
    if (gt && inDeepWater(s))
    {
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

// Some gib tiles belong to one game only, so the answer depends on the running game as well as on
// the id.
bool isGib(int16_t id)
{
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    switch (id)
    {
    case TILEID_BRAXTORSO:
    case TILEID_BRAXGUN:
    case TILEID_BRAXLEG:
    case TILEID_JIBS1:
    case TILEID_JIBS2:
    case TILEID_JIBS3:
    case TILEID_JIBS4:
    case TILEID_JIBS5:
    case TILEID_JIBS6:
        return true;
    case TILEID_COOTJIBA:
    case TILEID_COOTJIBB:
    case TILEID_COOTJIBC:
    case TILEID_MINJIBA:
    case TILEID_MINJIBB:
    case TILEID_MINJIBC:
    case TILEID_HULKJIBA:
    case TILEID_HULKJIBB:
    case TILEID_HULKJIBC:
    case TILEID_BILLYJIBA:
    case TILEID_BILLYJIBB:
        return gt;
    case TILEID_MAMAJIBA:
    case TILEID_MAMAJIBB:
    case TILEID_RABBITJIBA:
    case TILEID_RABBITJIBB:
    case TILEID_RABBITJIBC:
    case TILEID_FBOATJIBA:
    case TILEID_FBOATJIBB:
    case TILEID_CHEERJIBA:
    case TILEID_CHEERJIBB:
    case TILEID_CHEERJIBC:
    case TILEID_CHEERJIBD:
    case TILEID_BIKERJIBA:
    case TILEID_BIKERJIBB:
    case TILEID_BIKERJIBC:
    case TILEID_BIKERJIBD:
    case TILEID_BIKEJIBA:
    case TILEID_BIKEJIBB:
    case TILEID_BIKEJIBC:
    case TILEID_GTTILE2460:
    case TILEID_GTTILE2465:
        return ht;
    case TILEID_HEADJIB1:
    case TILEID_ARMJIB1:
    case TILEID_LEGJIB1:
    case TILEID_LIZMANHEAD1:
    case TILEID_LIZMANARM1:
    case TILEID_LIZMANLEG1:
        return !gt;
    default:
        return false;
    }
}

bool gib(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    const int16_t id = GameTiles_IdOf(s.picnum);
    // Noted before the speed is reduced, because the lifetime rule below asks how the piece
    // entered this tic.
    const bool wasMoving = s.velx > 0;
    decayVelocity(s, 1);
    // After 300 counted tics the piece goes. In GT the count runs only while it has no forward
    // speed; in the other game it runs on every tic.
    if (!(wasMoving && gt))
    {
        if (a.scriptWord[5] > 299)
        {
            A_DeleteSprite(i);
            return false;
        }
        a.scriptWord[5]++;
    }
    // GT refreshes the sector on each tic, the other game only at these fall speeds. The sector is
    // checked right after, since the refresh may have lost it.
    if (gt || (s.velz > 1024 && s.velz < 1280))
        relink(i);
    int32_t ceiling = 0, floor = 0;
    if (!validSector(s.sectnum))
    {
        A_DeleteSprite(i);
        return false;
    }
    sectorCeilingFloorZAt(&sectorArray[s.sectnum], s.x, s.y, &ceiling, &floor);
    // No room between ceiling and floor at this spot, as in a closed door, so the piece is
    // removed.
    if (ceiling == floor)
    {
        A_DeleteSprite(i);
        return false;
    }
    const int16_t lotag = sectorArray[s.sectnum].lotag;
    // More than 512 above the floor the piece is still flying; otherwise it has landed and the
    // code after this block applies.
    if (s.z < floor - 512)
    {
        // A frame lasts three tics. In a sector with lotag 2 the count stays at 2 and the frame is
        // held.
        if (a.scriptWord[1] < 2)
            a.scriptWord[1]++;
        else if (lotag != 2)
        {
            a.scriptWord[1] = 0;
            const bool body = id == TILEID_BRAXLEG || id == TILEID_BRAXTORSO || id == TILEID_BRAXGUN;
            a.scriptWord[0]++;
            if (a.scriptWord[0] > (body ? 6 : 2))
                a.scriptWord[0] = 0;
        }
        if (s.velz < 6144)
        {
            if (lotag == 2)
                spriteTrackedSet(s.velz, s.velz > 1023 ? 1024 : s.velz + 48);
            else
                spriteTrackedAddShort(&s.velz, g_gravity - 50);
        }
        moveFreely(s);
        if (gt && (s.z >= sectorArray[s.sectnum].floorz || inDeepWater(s)))
        {
            A_DeleteSprite(i);
            return false;
        }
        return true;
    }
    if (Game_IsHt() || id == TILEID_GTTILE2465 || id == TILEID_GTTILE2560)
    {
        A_DeleteSprite(i);
        return false;
    }
    // The slope test is made once, on landing: a piece on a sloped floor is deleted, any other is
    // marked as settled.
    if (a.scriptWord[2] == 0)
    {
        if (sectorArray[s.sectnum].floorflags & 2)
        {
            A_DeleteSprite(i);
            return false;
        }
        a.scriptWord[2] = 1;
    }
    // Exactly 512 above the floor fails the flying test, so on the next tic the piece counts as
    // landed again and follows a moving floor.
    spriteTrackedSet(s.z, sectorFloorZAt(&sectorArray[s.sectnum], s.x, s.y) - 512);
    spriteTrackedSet(s.velx, 0);
    if (id == TILEID_JIBS6)
    {
        // The frame moves on every fourth tic, and on the twenty-first the piece is deleted.
        a.scriptWord[1]++;
        if ((a.scriptWord[1] & 3) == 0 && a.scriptWord[0] <= 6)
            a.scriptWord[0]++;
        if (a.scriptWord[1] > 20)
        {
            A_DeleteSprite(i);
            return false;
        }
    }
    else
    {
        // Any other piece turns into JIBS6 on landing. Its counters start from 0, because from the
        // next tic they time the JIBS6 branch above.
        spriteTrackedSet(s.picnum, JIBS6);
        a.scriptWord[0] = 0;
        a.scriptWord[1] = 0;
    }
    if (gt && inDeepWater(s))
    {
        A_DeleteSprite(i);
        return false;
    }
    return true;
}

// The tile whose rule a sprite follows: frames of a few tiles count as their first frame.
int32_t ruleTile(int32_t tile)
{
    // In GT these neighbouring tiles are not grouped, so each is looked up by its own number.
    if (Game_IsGt())
        return tile;
    if (tile >= NUKEBUTTON + 1 && tile <= NUKEBUTTON + 3)
        return NUKEBUTTON;
    if (tile == GLASSPIECES + 1 || tile == GLASSPIECES + 2)
        return GLASSPIECES;
    if (tile == INNERJAW + 1)
        return INNERJAW;
    return tile;
}

// Picks one rule by tile and game. A case that breaks out of the switch goes on to scrapRule,
// which leaves tiles that are not scrap untouched.
void moveLoose(int i)
{
    Sprite &s = spriteArray[i];
    ActorData &a = g_actor[i];
    const bool gt = Game_IsGt();
    // The rules below index sectorArray without testing again, so a bad sector must end here.
    if (!validSector(s.sectnum) || s.xsize == 0)
    {
        A_DeleteSprite(i);
        return;
    }
    // The old position must be saved before a rule moves the sprite.
    a.prevX = s.x;
    a.prevY = s.y;
    a.prevZ = s.z;

    // Pieces that have landed are set to the floor height each tic, so they ride a moving floor,
    // and no other rule applies.
    if (s.picnum == MONEY + 1 || (!gt && (s.picnum == MAIL + 1 || s.picnum == PAPER + 1)))
    {
        const int32_t floor = sectorFloorZAt(&sectorArray[s.sectnum], s.x, s.y);
        spriteTrackedSet(s.z, floor);
        a.floorZ = floor;
        if (gt && inDeepWater(s))
            A_DeleteSprite(i);
        return;
    }

    // The rule comes from the grouped tile, while the sprite keeps its own picture number.
    const int16_t id = GameTiles_IdOf(ruleTile(s.picnum));
    switch (id)
    {
    case TILEID_SHOTGUNSPRITE:
        if (gt && inDeepWater(s))
        {
            A_DeleteSprite(i);
            return;
        }
        break;
    case TILEID_NUKEBUTTON:
        if (gt)
            break;
        nukeButton(i);
        return;
    case TILEID_NEON1:
    case TILEID_NEON2:
    case TILEID_NEON3:
    case TILEID_NEON4:
    case TILEID_NEON5:
    case TILEID_NEON6:
        neon(s);
        return;
    case TILEID_POPCORN:
    case TILEID_GLASSPIECES:
        // Popcorn bounces like glass in GT only.
        if (id == TILEID_POPCORN && !gt)
            break;
        glassPiece(i);
        return;
    case TILEID_MAIL:
    case TILEID_PAPER:
        if (gt)
            break;
        [[fallthrough]];
    case TILEID_MONEY:
        money(i);
        return;
    case TILEID_WATERSPLASH2:
        splash(i, false);
        return;
    case TILEID_MUD:
        splash(i, true);
        return;
    case TILEID_TONGUE:
        A_DeleteSprite(i);
        return;
    case TILEID_SHRINKEREXPLOSION:
    case TILEID_FECES:
    case TILEID_EXPLOSION2BOT:
    case TILEID_BURNING2:
    case TILEID_LASERSITE:
        if (gt)
            break;
        runScript(i);
        return;
    case TILEID_WATERBUBBLE:
    case TILEID_TRANSPORTERBEAM:
    case TILEID_BLOOD:
    case TILEID_TRANSPORTERSTAR:
    case TILEID_FORCERIPPLE:
    case TILEID_EXPLOSION2:
    case TILEID_BURNING:
    case TILEID_SMALLSMOKE:
    case TILEID_EXPLOSION3:
        runScript(i);
        return;
    case TILEID_INNERJAW:
    {
        int32_t distance = 0;
        PlayerState *ps = nearestPlayer(i, &distance);
        // The jaw is handled on two tics, the one that marks it and the one that deletes it, so a
        // player who stays nearer than 512 loses 4 twice.
        if (ps && distance < 512)
        {
            flash(*ps, 32, 32);
            if (Sprite *own = ownSprite(ps))
                spriteTrackedSubShort(&own->extra, 4);
        }
        oneTicFlash(i);
        return;
    }
    case TILEID_COOLEXPLOSION1:
    case TILEID_UWHIP:
    case TILEID_OWHIP:
        if (!gt)
            break;
        oneTicFlash(i);
        return;
    case TILEID_FIRELASER:
        oneTicFlash(i);
        return;
    case TILEID_BLOODSPLAT1:
    case TILEID_BLOODSPLAT2:
    case TILEID_BLOODSPLAT3:
    case TILEID_BLOODSPLAT4:
        bloodSplat(i);
        return;
    case TILEID_SHELL:
    case TILEID_SHOTGUNSHELL:
        shell(i);
        return;
    case TILEID_FORCESPHERE:
        forceSphere(i);
        return;
    case TILEID_FRAMEEFFECT1:
        frameEffect(i);
        return;
    case TILEID_PUKE:
        if (gt)
            break;
        bloodPool(i, true);
        return;
    case TILEID_BLOODPOOL:
        bloodPool(i, false);
        return;
    default:
        if (isGib(id))
        {
            gib(i);
            return;
        }
        break;
    }
    scrapRule(i);
}

} // namespace

void World_MoveMiscSprites(void)
{
    for (int i = spriteLists.statusHead[5], next; i >= 0; i = next)
    {
        // Read first, because the rule may delete the sprite and with it the link.
        next = spriteLists.statusNext[i];
        moveLoose(i);
    }
}
