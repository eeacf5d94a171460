// Fixtures that blow up or spark: wall cracks, the fire extinguisher, the explosive generators with their blast,
// master switches, and the bolts.
#include "private/fixturerules.h"
#include "private/passcommon.h"

#include "actorphysics.h"
#include "concompile.h"
#include "damage.h"
#include "debris.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "sectors.h"
#include "sounds.h"
#include "spawn.h"
#include "spritesound.h"
#include "tilelabels.h"
#include "wrap32.h"

using namespace pass;

namespace
{

// Runs the fixtures that break, explode or flicker, one call for a sprite in each pass. A hit on a
// crack, an extinguisher or a generator can arm the generators that share its hitag by setting
// their shade to -32. From then on shade is the generator's state, until detonate() wakes the
// matching status 3 sprites and deletes the fixture. A master switch reaches the generators of its
// own sector through shade -31 instead. The two bolts stand apart: they flash at random and keep
// their size and dark time in script words.
bool isGenerator(int32_t tile)
{
    const int16_t id = GameTiles_IdOf(tile);
    return id == TILEID_OOZFILTER || id == TILEID_SEENINE;
}

// Ends by deleting the sprite, so a caller must read what it needs first and return straight
// after. Cases 13 and 18 write only to a zero word, which leaves an effect already under way
// undisturbed.
void detonate(int i)
{
    Sprite &s = spriteArray[i];
    const int32_t *sw = g_actor[i].scriptWord;
    g_earthquakeTime = 16;
    for (int j = spriteLists.statusHead[3]; j >= 0; j = spriteLists.statusNext[j])
    {
        const Sprite &e = spriteArray[j];
        if (e.hitag != s.hitag)
            continue;
        int32_t *ew = g_actor[j].scriptWord;
        switch (e.lotag)
        {
        case 13:
            if (ew[2] == 0)
                ew[2] = 1;
            break;
        case 8:
            ew[4] = 1;
            break;
        case 18:
            if (ew[0] == 0)
                ew[0] = 1;
            break;
        case 21:
            ew[0] = 1;
            break;
        default:
            break;
        }
    }
    // z grows downward, so this lifts the sprite before the explosion is spawned from it.
    spriteTrackedSubInt(&s.z, 8192);
    // A blast needs either a generator that was itself hit or switched (word 3, set in
    // generator()) and still has a size, or a fuse that ran out (-99). One armed by a neighbour
    // without a fuse goes with scrap alone.
    if ((sw[3] == 1 && s.xsize != 0) || s.lotag == -99)
    {
        const int e = Spawn_Sprite(i, EXPLOSION2);
        const int32_t x = s.extra;
        // Splits extra into about a quarter, a half, three quarters and the whole: 100 gives 25,
        // 50, 75 and 100.
        Actor_DamageInRadius(i, g_blastRadiusSeeNine, x >> 2, x - (x >> 1), x - (x >> 2), x);
        if (e >= 0)
            S_PlaySpriteSound(PIPEBOMB_EXPLODE, e);
    }
    if (s.xsize != 0)
        Spawn_ScrapPieces(i, 8);
    A_DeleteSprite(i);
}

void boltShades(int i, int32_t shade)
{
    Sector &sec = sectorArray[spriteArray[i].sectnum];
    sectorTrackedSet(sec.floorshade, (int8_t)shade);
    sectorTrackedSet(sec.ceilingshade, (int8_t)shade);
}

bool playerFar(int i)
{
    int32_t d = 0;
    Actor_NearestPlayer(i, &d);
    return d > 20480;
}

} // namespace

namespace fixture
{

// The walk includes a calling generator, which is how one that was hit leaves its own waiting
// state.
void armGenerators(int32_t hitag)
{
    for (int j = spriteLists.statusHead[6]; j >= 0; j = spriteLists.statusNext[j])
        if (spriteArray[j].hitag == hitag && isGenerator(spriteArray[j].picnum))
            spriteTrackedSet(spriteArray[j].shade, -32);
}

void crack(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (s.hitag == 0)
        return;
    // Angle and cstat are kept over the damage call and put back below, so a hit that does not
    // break the crack leaves it looking and facing as before.
    sw[0] = s.cstat;
    sw[1] = s.ang;
    const int32_t with = Actor_ApplyPendingDamage(i);
    if (with >= 0)
    {
        const int16_t id = GameTiles_IdOf(with);
        if (id == TILEID_OOZFILTER || id == TILEID_SEENINE || id == TILEID_RADIUSEXPLOSION || id == TILEID_RPG ||
            (!Game_IsGt() && id == TILEID_FIREEXT))
        {
            // Arming comes first because detonate() deletes the crack whose hitag is passed.
            armGenerators(s.hitag);
            detonate(i);
            return;
        }
    }
    spriteTrackedSet(s.cstat, (uint16_t)sw[0]);
    spriteTrackedSet(s.ang, (int16_t)sw[1]);
    spriteTrackedSet(s.extra, 0);
}

void fireExtinguisher(int i)
{
    Sprite &s = spriteArray[i];
    if (Actor_ApplyPendingDamage(i) < 0)
        return;
    for (int k = 0; k < 16; k++)
    {
        // Each draw has a statement of its own, since C++ does not fix the order in which call
        // arguments are evaluated and the random sequence would otherwise depend on it.
        const int32_t zvel = -((draw() & 4095) + (s.velz >> 2));
        const int32_t xvel = 64 + (draw() & 63);
        const int32_t angle = draw() & 2047;
        const int32_t tile = SCRAP3 + (draw() & 3);
        const int32_t z = sub32(s.z, draw() % 12288);
        const int e = Spawn_NewSprite(s.sectnum, s.x, s.y, z, (int16_t)tile, -8, 48, 48, (int16_t)angle, (int16_t)xvel,
                                      (int16_t)zvel, (int16_t)i, 5);
        if (e >= 0)
            spriteTrackedSet(spriteArray[e].palnum, 2);
    }
    const int e = Spawn_Sprite(i, EXPLOSION2);
    if (e >= 0)
    {
        S_PlaySpriteSound(PIPEBOMB_EXPLODE, e);
        S_PlaySpriteSound(GLASS_HEAVYBREAK, e);
    }
    // A hitag ties the extinguisher to generators and effects: it blasts by its extra, and
    // detonate() removes it. Without one it does a small fixed blast and is deleted here.
    if (s.hitag > 0)
    {
        armGenerators(s.hitag);
        const int32_t x = s.extra;
        Actor_DamageInRadius(i, g_blastRadiusPipeBomb, x >> 2, x - (x >> 1), x - (x >> 2), x);
        const int e2 = Spawn_Sprite(i, EXPLOSION2);
        if (e2 >= 0)
            S_PlaySpriteSound(PIPEBOMB_EXPLODE, e2);
        detonate(i);
        return;
    }
    Actor_DamageInRadius(i, g_blastRadiusSeeNine, 10, 15, 20, 25);
    A_DeleteSprite(i);
}

void generator(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (s.shade != -32 && s.shade != -33)
    {
        const bool hit = s.xsize != 0 && Actor_ApplyPendingDamage(i) >= 0;
        // Clearing the fuse makes a directly hit generator skip the countdown; one started by a
        // master switch (-31) keeps its lotag.
        if (hit)
            spriteTrackedSet(s.lotag, 0);
        if (hit || s.shade == -31)
        {
            sw[3] = 1;
            armGenerators(s.hitag);
        }
        return;
    }
    if (s.shade == -32)
    {
        // The fuse loses 3 a pass. A lotag of 7 goes 4, 1, then -2, which is stored as -99 to mark
        // it as run out; the next pass moves on to shade -33.
        if (s.lotag > 0)
        {
            spriteTrackedSubShort(&s.lotag, 3);
            if (s.lotag <= 0)
                spriteTrackedSet(s.lotag, -99);
        }
        else
            spriteTrackedSet(s.shade, -33);
        return;
    }
    if (s.xsize == 0)
    {
        detonate(i);
        return;
    }
    // Acts on every third pass. A SEENINE turns to SEENINEDEAD, then to the tile after it, then
    // detonates, nine passes in all; an OOZFILTER detonates at the first step.
    if (++sw[2] != 3)
        return;
    if (s.picnum == OOZFILTER)
    {
        sw[2] = 0;
        detonate(i);
    }
    else if (s.picnum == SEENINEDEAD + 1)
        detonate(i);
    else
    {
        sw[2] = 0;
        spriteTrackedAddShort(&s.picnum, s.picnum == SEENINE ? SEENINEDEAD - SEENINE : 1);
    }
}

void masterSwitch(int i)
{
    Sprite &s = spriteArray[i];
    if (s.vely != 1)
        return;
    // hitag is the delay, counted down once a pass after vely has become 1.
    if (spriteTrackedSubShort(&s.hitag, 1) > 0)
        return;
    Sector_Operate(s.sectnum, i);
    for (int j = spriteLists.sectorHead[s.sectnum]; j >= 0; j = spriteLists.sectorNext[j])
    {
        Sprite &o = spriteArray[j];
        int32_t *ow = g_actor[j].scriptWord;
        if (o.statnum == 3)
        {
            if (o.lotag == 2 || o.lotag == 21 || o.lotag == 31 || o.lotag == 32 || o.lotag == 36)
                ow[0] = 1;
            else if (o.lotag == 3)
                ow[4] = 1;
        }
        else if (o.statnum == 6 && isGenerator(o.picnum))
            spriteTrackedSet(o.shade, -31);
    }
    A_DeleteSprite(i);
}

void bolt(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (playerFar(i))
        return;
    if (sw[3] == 0)
        sw[3] = sectorArray[s.sectnum].floorshade;
    // Word 2 counts the dark passes, during which the sector is held at shade 20.
    if (sw[2] != 0)
    {
        sw[2]--;
        boltShades(i, 20);
        return;
    }
    // A size of zero on both axes means the bolt was hidden, so the size saved in words 0 and 1
    // comes back.
    if (s.xsize == 0 && s.ysize == 0)
    {
        spriteTrackedSet(s.xsize, (uint8_t)sw[0]);
        spriteTrackedSet(s.ysize, (uint8_t)sw[1]);
    }
    else if ((draw() & 8) == 0)
    {
        sw[0] = s.xsize;
        sw[1] = s.ysize;
        // The result is 0 or 4. With 4 the bolt is dark for this pass and three more; with 0 the
        // size is put back at once.
        sw[2] = g_globalRandom & 4;
        spriteTrackedSet(s.xsize, 0);
        spriteTrackedSet(s.ysize, 0);
        if (sw[2] != 0)
        {
            sw[2]--;
            boltShades(i, 20);
            return;
        }
        spriteTrackedSet(s.xsize, (uint8_t)sw[0]);
        spriteTrackedSet(s.ysize, (uint8_t)sw[1]);
    }
    spriteTrackedAddShort(&s.picnum, 1);
    spriteTrackedSet(s.xsize, (uint8_t)((g_globalRandom & 7) + 8));
    if (g_globalRandom & 1)
        spriteTrackedSet(s.cstat, (uint16_t)(s.cstat ^ 2));
    if (s.picnum == BOLT1 + 1)
    {
        // Drawn before the floor is tested, so the random sequence does not depend on the floor
        // tile.
        const int32_t d = draw();
        const bool spark = Game_IsGt() ? (d & 1) == 1 : (d & 7) == 0;
        if (spark && sectorArray[s.sectnum].floorpicnum == HURTRAIL)
            S_PlaySpriteSound(SHORT_CIRCUIT, i);
    }
    // Four pictures make the cycle; the parity of the tile number then lights or darkens the
    // sector.
    if (s.picnum == BOLT1 + 4)
        spriteTrackedSet(s.picnum, (int16_t)BOLT1);
    boltShades(i, (s.picnum & 1) ? 0 : 20);
}

void sideBolt(int i)
{
    Sprite &s = spriteArray[i];
    int32_t *sw = g_actor[i].scriptWord;
    if (playerFar(i))
        return;
    if (sw[2] != 0)
    {
        sw[2]--;
        return;
    }
    // Ends on the first draw with bit 3 set; the generator's low bits cycle, so such a draw always comes.
    for (;;)
    {
        if (s.xsize == 0 && s.ysize == 0)
        {
            spriteTrackedSet(s.xsize, (uint8_t)sw[0]);
            spriteTrackedSet(s.ysize, (uint8_t)sw[1]);
        }
        if ((draw() & 8) != 0)
            break;
        sw[0] = s.xsize;
        sw[1] = s.ysize;
        // With 0 here the loop goes round again, restores the size just saved and makes another
        // draw; with 4 the pass ends dark. Unlike bolt(), this leaves the sector shades alone.
        sw[2] = g_globalRandom & 4;
        spriteTrackedSet(s.xsize, 0);
        spriteTrackedSet(s.ysize, 0);
        if (sw[2] != 0)
        {
            sw[2]--;
            return;
        }
    }
    spriteTrackedAddShort(&s.picnum, 1);
    const int32_t d = draw();
    if ((d & 1) == 1 && sectorArray[s.sectnum].floorpicnum == HURTRAIL)
        S_PlaySpriteSound(SHORT_CIRCUIT, i);
    if (s.picnum == SIDEBOLT1 + 4)
        spriteTrackedSet(s.picnum, (int16_t)SIDEBOLT1);
}

} // namespace fixture
