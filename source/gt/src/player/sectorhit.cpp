// Shots and explosions meeting sprites: props break into their broken tiles, spill glass and scrap or catch
// fire; every other sprite takes the hit as damage for its script.
#include "sectorhit.h"
#include "sectorhitpriv.h"
#include "sectors.h"

#include "actordata.h"
#include "actorscript.h"
#include "changecount.h"
#include "collision.h"
#include "concompile.h"
#include "conscript.h"
#include "damage.h"
#include "debris.h"
#include "geometry.h"
#include "settings.h"
#include "soundvoices.h"
#include "spawn.h"
#include "tilelabels.h"
#include "weapons.h"

using namespace sectorrules;

namespace
{

// Decides what a shot or blast, sprite j, does to the sprite it meets, sprite i. Sector_HitSprite
// first tidies the index and the tile, then asks sharedRow, then gtRow in GT, and falls back to
// defaultRule when neither claims the hit. A row that returns true has dealt with the hit, even
// when it changed nothing; defaultRule instead adds the damage to the actor record. The helpers
// share the gameplay random stream, so the number and order of draws are part of the behaviour.
// Deleting the sprite comes last in a row, since the earlier steps still read it.
void setTile(Sprite &s, int32_t tile)
{
    spriteTrackedSet(s.picnum, (int16_t)tile);
}
void loseBlocking(Sprite &s)
{
    // Bits 1 and 0x100 are the engine's blocking and hitscan flags, so walkers and shots pass the
    // broken prop from now on while its other flags stay.
    spriteTrackedSet(s.cstat, (uint16_t)(s.cstat & ~0x101));
}
int spawnAt(int32_t i, int32_t tile)
{
    // A tile number that fails the check spawns nothing. Callers that go on to use the result test
    // it for -1.
    return tileOk(tile) ? Spawn_Sprite(i, tile) : -1;
}

// The scrap bursts: one draw per field, in the order z velocity, x velocity, angle, tile, position.
void smallBurst(int32_t i, int32_t base, int32_t count, int32_t tileMask = 15, uint8_t repeat = 48)
{
    const Sprite &s = spriteArray[i];
    if (!sectorOk(s.sectnum))
        return;
    for (int32_t k = 0; k < count; k++)
    {
        const int32_t zr = draw();
        // The pieces inherit a quarter of the sprite's vertical speed: a draw of 1000 with velz
        // 400 gives -1100. Negative is upwards, and the sum is negated as a whole, so a positive
        // velz throws them higher.
        const int32_t zv = -((zr & 4095) + (spriteArray[i].velz >> 2));
        const int32_t xr = draw();
        const int32_t xv = 64 + (xr & 63);
        const int32_t ang = draw() & 2047;
        const int32_t tile = base + (draw() & tileMask);
        Spawn_NewSprite(s.sectnum, s.x, s.y, s.z - 2048, (int16_t)tile, -8, repeat, repeat, (int16_t)ang, (int16_t)xv,
                        (int16_t)zv, (int16_t)i, 5);
    }
}
void spreadBurst(int32_t i, int32_t base, uint8_t repeat)
{
    const Sprite &s = spriteArray[i];
    if (!sectorOk(s.sectnum))
        return;
    for (int32_t k = 0; k < 16; k++)
    {
        // The draws are stored in locals one by one, because C++ leaves the order in which call
        // arguments are evaluated open and a different order would give other pieces.
        const int32_t zv = -512 - (draw() & 2047);
        const int32_t xv = 64 + (draw() & 63);
        const int32_t ang = draw() & 2047;
        const int32_t tile = base + (draw() & 15);
        const int32_t x = s.x + (draw() & 255) - 128;
        const int32_t y = s.y + (draw() & 255) - 128;
        const int32_t z = s.z - 2048 - (draw() & 8191);
        Spawn_NewSprite(s.sectnum, x, y, z, (int16_t)tile, -8, repeat, repeat, (int16_t)ang, (int16_t)xv, (int16_t)zv,
                        (int16_t)i, 5);
    }
}
void stackedBurst(int32_t i)
{
    const Sprite &s = spriteArray[i];
    if (!sectorOk(s.sectnum))
        return;
    const int32_t floor = sectorArray[s.sectnum].floorz;
    for (int32_t k = 0; k < 15; k++)
    {
        const int32_t zv = -256 - (draw() & 511);
        const int32_t xv = 64 + (draw() & 127);
        const int32_t ang = draw() & 2047;
        const int32_t tile = SCRAP1 + (draw() & 15);
        // The pieces stand in a column measured from the floor, not from the sprite, in steps of
        // 512 units from 3072 up to 10240 above it.
        Spawn_NewSprite(s.sectnum, s.x, s.y, floor - 3072 - 512 * k, (int16_t)tile, -8, 64, 64, (int16_t)ang,
                        (int16_t)xv, (int16_t)zv, (int16_t)i, 5);
    }
}
// CACTUS: 64 pieces of SCRAP3 with palette 8, each at a random height below the cactus.
void cactusBurst(int32_t i)
{
    const Sprite &s = spriteArray[i];
    if (!sectorOk(s.sectnum))
        return;
    for (int32_t k = 0; k < 64; k++)
    {
        const int32_t zr = draw();
        const int32_t zv = -((zr & 4095) + (spriteArray[i].velz >> 2));
        const int32_t xv = 64 + (draw() & 63);
        const int32_t ang = draw() & 2047;
        const int32_t tile = SCRAP3 + (draw() & 3);
        // z grows downwards, so with a non-negative draw the pieces start between the cactus's own
        // z and 12287 units above it.
        const int32_t z = s.z - draw() % 12288;
        const int n = Spawn_NewSprite(s.sectnum, s.x, s.y, z, (int16_t)tile, -8, 48, 48, (int16_t)ang, (int16_t)xv,
                                      (int16_t)zv, (int16_t)i, 5);
        if (n >= 0)
            spriteTrackedSet(spriteArray[n].palnum, (uint8_t)8);
    }
}

// The player a player sprite names in its y velocity; player 0 outside 0 to 15.
int32_t playerOfSprite(int32_t i)
{
    const int32_t p = spriteArray[i].vely;
    return p >= 0 && p < MAX_PLAYERS ? p : 0;
}

bool isFirstGame(void)
{
    return !Game_IsGt();
}

bool isTile(int32_t tile, std::initializer_list<int32_t> labels)
{
    for (int32_t l : labels)
        if (isLabel(tile, l))
            return true;
    return false;
}

// The rule of bottles, vases and statues once their own first step ran.
void shatter(int32_t i, int32_t shards)
{
    play(GLASS_BREAKING, i);
    // This draw is what separates the rule from bottle7. Joining the two would add or drop a draw
    // and shift the random results after it.
    const int32_t ang = draw() & 2047;
    spriteTrackedSet(spriteArray[i].ang, (int16_t)ang);
    Spawn_GlassShards(i, -1, shards);
    A_DeleteSprite(i);
}
void bottle7(int32_t i)
{
    play(GLASS_BREAKING, i);
    Spawn_GlassShards(i, -1, 10);
    A_DeleteSprite(i);
}

void spaceMarine(int32_t i, int32_t j)
{
    Sprite &s = spriteArray[i];
    // extra serves as health: 20 against a hit of 12 leaves 8 and the sprite stays as it was, and
    // a second such hit gives -4 and bursts it.
    spriteTrackedSet(s.extra, (int16_t)(s.extra - spriteArray[j].extra));
    if (s.extra > 0)
        return;
    for (int k = 0; k < 8; k++)
    {
        // Each of the four splats is shot twice, with a new random angle each time. The table
        // holds addresses because the labels are variables, whose values are read at the moment of
        // the hit.
        static const int32_t *const splats[4] = {&BLOODSPLAT1, &BLOODSPLAT2, &BLOODSPLAT3, &BLOODSPLAT4};
        const int32_t ang = draw() & 2047;
        spriteTrackedSet(s.ang, (int16_t)ang);
        Weapon_Shoot(i, *splats[k & 3]);
    }
    Actor_ScatterGuts(i, (int16_t)JIBS1, 1);
    Actor_ScatterGuts(i, (int16_t)JIBS2, 2);
    Actor_ScatterGuts(i, (int16_t)JIBS3, 3);
    Actor_ScatterGuts(i, (int16_t)JIBS4, 4);
    Actor_ScatterGuts(i, (int16_t)JIBS5, 1);
    Actor_ScatterGuts(i, (int16_t)JIBS3, 6);
    if (soundDefined(SQUISHED))
        S_PlayGlobalSound(SQUISHED);
    A_DeleteSprite(i);
}

// i is the sprite that was hit and j the one that struck it. A striking pool ball is dealt with
// without a draw; another striker costs one draw before its kind is looked at, so the order of
// these tests matters.
void balls(int32_t i, int32_t j)
{
    Sprite &s = spriteArray[i];
    Sprite &b = spriteArray[j];
    const bool gt = Game_IsGt();
    if (isTile(b.picnum, {QUEBALL, STRIPEBALL}))
    {
        // Half plus a quarter gives the striker about three quarters of the other's speed: 100
        // becomes 75.
        spriteTrackedSet(b.velx, (int16_t)((s.velx >> 1) + (s.velx >> 2)));
        // Uses the old angle of the struck ball, so it has to come before that angle is replaced
        // by the line between the two, less a quarter turn.
        spriteTrackedSet(b.ang, (int16_t)(b.ang - 1024 - 2 * s.ang));
        spriteTrackedSet(s.ang, (int16_t)(geomVectorAngle(s.x - b.x, s.y - b.y) - 512));
        // The bounds test must come first, since the sound number is a label value and indexes
        // g_sounds directly. The count keeps the click to two voices.
        if (POOLBALLHIT >= 0 && POOLBALLHIT < MAXSOUNDS && g_sounds[POOLBALLHIT].voiceCount < 2)
            play(POOLBALLHIT, i);
        return;
    }
    const int32_t r = draw();
    if (gt && (inFrames(b.picnum, GTTILE3440, 0, 1) || inFrames(b.picnum, HENSTAND, 0, 1)))
    {
        spriteTrackedSet(b.velx, (int16_t)((s.velx >> 1) + (s.velx >> 2)));
        const int32_t mask = inFrames(b.picnum, HENSTAND, 0, 1) ? 16 : 64;
        // The mask keeps a single bit, so the striker turns by either 0 or 16 (HENSTAND) or by 0
        // or 64 (GTTILE3440).
        spriteTrackedSet(b.ang, (int16_t)(b.ang - (((2 * s.ang) + r) & mask)));
        const int32_t r2 = draw();
        spriteTrackedSet(s.ang, (int16_t)((s.ang + r2) & 16));
        play(355, i);
        return;
    }
    // One hit in four is special: in the first game the sprite breaks, in GT it is left unmoved.
    // The other three send it off at speed 164 in the striker's direction.
    if ((r & 3) == 0)
    {
        if (!gt)
        {
            Spawn_GlassShards(i, -1, 3);
            A_DeleteSprite(i);
        }
        return;
    }
    spriteTrackedSet(s.velx, (int16_t)164);
    spriteTrackedSet(s.ang, b.ang);
}

// The projectiles that set trees, boxes and cacti alight.
bool fireStarter(int32_t p)
{
    if (isTile(p, {RPG, FIRELASER, HYDRENT, HEAVYHBOMB, RADIUSEXPLOSION}))
        return true;
    if (!Game_IsGt())
        return false;
    return isTile(p, {TRIPBOMBSPRITE, COOLEXPLOSION1, OWHIP, UWHIP}) || (Game_IsHt() && isLabel(p, RPG2));
}

// HT rows that change the tile and play one sound: a first tile, how many tiles from it, and what they become.
enum HtMode : uint8_t
{
    HT_TO,       // every tile of the range becomes the target
    HT_IN_ORDER, // the k-th tile of the range becomes target + k
    HT_STEP,     // tile + step
};
// A row holds addresses of labels rather than their values, so the table can be built before the
// labels have their numbers; htSimpleRow reads them at each hit. Which of target, step, sound and
// soundNumber counts depends on the mode and on whether sound is null.
struct HtRow
{
    const int32_t *first;
    const int32_t *last; // null: one tile
    HtMode mode;
    const int32_t *target; // HT_TO and HT_IN_ORDER
    int32_t step;          // HT_STEP
    const int32_t *sound;  // a sound label, or null for soundNumber
    int32_t soundNumber;
};
constexpr int32_t S47 = 47, S495 = 495, S472 = 472, S471 = 471;
// The short names spell out one HtRow each. ONE, RANGE and ORDER play GLASS_HEAVYBREAK, STEPS and
// TON take a sound number, and STEPL a sound label. They are undefined again after the table.
#define ONE(a, to)                                                                                                     \
    {                                                                                                                  \
        &a, nullptr, HT_TO, &to, 0, &GLASS_HEAVYBREAK, 0                                                               \
    }
#define RANGE(a, b, to)                                                                                                \
    {                                                                                                                  \
        &a, &b, HT_TO, &to, 0, &GLASS_HEAVYBREAK, 0                                                                    \
    }
#define ORDER(a, b, to)                                                                                                \
    {                                                                                                                  \
        &a, &b, HT_IN_ORDER, &to, 0, &GLASS_HEAVYBREAK, 0                                                              \
    }
#define STEPS(a, n, snd)                                                                                               \
    {                                                                                                                  \
        &a, nullptr, HT_STEP, nullptr, n, nullptr, snd                                                                 \
    }
#define STEPL(a, n, snd)                                                                                               \
    {                                                                                                                  \
        &a, nullptr, HT_STEP, nullptr, n, &snd, 0                                                                      \
    }
#define TON(a, to, snd)                                                                                                \
    {                                                                                                                  \
        &a, nullptr, HT_TO, &to, 0, nullptr, snd                                                                       \
    }
const HtRow htRows[] = {
    STEPL(GTTILE7638, 1, VENT_BUST),
    STEPL(GTTILE7644, 1, VENT_BUST),
    STEPL(GTTILE7646, 1, VENT_BUST),
    STEPL(GTTILE7650, 1, VENT_BUST),
    STEPL(GTTILE7653, 1, VENT_BUST),
    STEPL(GTTILE7655, 1, VENT_BUST),
    STEPL(GTTILE7691, 1, VENT_BUST),
    STEPL(GTTILE7876, 1, VENT_BUST),
    STEPL(GTTILE7881, 1, VENT_BUST),
    {&GTTILE7883, nullptr, HT_STEP, nullptr, 1, &VENT_BUST, 0},
    STEPL(GTTILE7640, 2, VENT_BUST),
    STEPL(GTTILE7636, 3, VENT_BUST),
    STEPL(GTTILE7875, 3, VENT_BUST),
    STEPS(GTTILE7648, 1, S47),
    STEPS(GTTILE7694, 1, S47),
    STEPS(GTTILE7700, 1, S47),
    STEPS(GTTILE7702, 1, S47),
    STEPS(GTTILE7711, 1, S47),
    TON(GTTILE7696, GTTILE7697, S47),
    TON(GTTILE7595, GTTILE7705, S495),
    TON(GTTILE7704, GTTILE7705, S495),
    TON(GTTILE8394, GTTILE5072, S495),
    TON(GTTILE8312, GTTILE5071, S472),
    STEPS(GTTILE8487, 1, S471),
    STEPS(GTTILE8489, 1, S471),
    ONE(GTTILE2445, GTTILE2450),
    RANGE(GTTILE8567, GTTILE8571, GTTILE5082),
    ONE(GTTILE7912, GTTILE5049),
    ONE(GTTILE7913, GTTILE5049),
    ONE(GTTILE8461, GTTILE5074),
    ONE(GTTILE8462, GTTILE5074),
    ONE(GTTILE3462, GTTILE5074),
    ONE(UWHIP, GTTILE5075),
    ONE(GTTILE8475, GTTILE5075),
    ONE(GTTILE8497, GTTILE5076),
    ONE(GTTILE3498, GTTILE5077),
    ONE(GTTILE8498, GTTILE5077),
    ONE(GTTILE3499, GTTILE5078),
    ONE(GTTILE8499, GTTILE5078),
    ONE(GTTILE7441, GTTILE5016),
    ONE(GTTILE7547, GTTILE5031),
    ONE(GTTILE7478, GTTILE5035),
    ONE(GTTILE7553, GTTILE5035),
    ONE(GTTILE7534, GTTILE5029),
    ONE(GTTILE7545, GTTILE5030),
    ONE(GTTILE7574, GTTILE5032),
    ONE(GTTILE7575, GTTILE5033),
    ONE(GTTILE7578, GTTILE5034),
    ONE(GTTILE7806, GTTILE5043),
    ONE(GTTILE7900, GTTILE5047),
    ONE(GTTILE7901, GTTILE5080),
    ONE(GTTILE7906, GTTILE5048),
    ONE(GTTILE8047, GTTILE5050),
    ONE(GTTILE8059, GTTILE5051),
    ONE(GTTILE8060, GTTILE5052),
    ORDER(GTTILE8215, GTTILE8218, GTTILE5064),
    ONE(GTTILE8220, GTTILE5068),
    ONE(GTTILE8221, GTTILE5069),
    ORDER(GTTILE8222, GTTILE8224, GTTILE5053),
    ORDER(GTTILE8370, GTTILE8373, GTTILE5056),
    STEPL(GTTILE8385, 1, GLASS_HEAVYBREAK),
    STEPL(GTTILE8387, 1, GLASS_HEAVYBREAK),
    STEPL(GTTILE8389, 1, GLASS_HEAVYBREAK),
    STEPL(GTTILE8391, 1, GLASS_HEAVYBREAK),
    ONE(GTTILE8395, GTTILE5072),
    ORDER(GTTILE8396, GTTILE8399, GTTILE5038),
    ONE(GTTILE8423, GTTILE5073),
    ONE(GTTILE8503, GTTILE5079),
    ONE(GTTILE8525, GTTILE5036),
    ONE(GTTILE8537, GTTILE5062),
    ONE(GTTILE8579, GTTILE5014),
    ONE(GTTILE8596, GTTILE8598),
    ONE(GTTILE8608, GTTILE5083),
    ONE(GTTILE8609, GTTILE5084),
    ONE(GTTILE8611, GTTILE5086),
    ONE(GTTILE8640, GTTILE5085),
    ONE(GTTILE8682, GTTILE8683),
};
#undef ONE
#undef RANGE
#undef ORDER
#undef STEPS
#undef STEPL
#undef TON

bool htSimpleRow(int32_t i)
{
    Sprite &s = spriteArray[i];
    const int32_t t = s.picnum;
    for (const HtRow &r : htRows)
    {
        const int32_t first = *r.first;
        const int32_t last = r.last ? *r.last : first;
        // A first label of zero or less switches the row off, so it cannot match tile 0.
        if (first <= 0 || t < first || t > last)
            continue;
        switch (r.mode)
        {
        case HT_TO:
            setTile(s, *r.target);
            break;
        case HT_IN_ORDER:
            // The third tile of a range becomes the target plus 2, which needs the target tiles to
            // lie in the same order as the first ones.
            setTile(s, *r.target + (t - first));
            break;
        case HT_STEP:
            setTile(s, t + r.step);
            break;
        }
        play(r.sound ? *r.sound : r.soundNumber, i);
        // The first matching row ends the search, so the tile just set is not tested against later
        // rows in the same hit.
        return true;
    }
    return false;
}

// Every sprite in use of the tile, palette 4 and the lotag.
template <class F> void forEachTagged(int32_t tile, int16_t lotag, F &&f)
{
    // Walks every slot instead of a status or sector list, so linked sprites are found wherever
    // they stand. The callback may change the sprite it is given, since the loop holds no links.
    for (int k = 0; k < MAX_SPRITES; k++)
        if (spriteOk(k) && spriteArray[k].picnum == tile && spriteArray[k].palnum == 4 && spriteArray[k].lotag == lotag)
            f(k);
}

void radiusDamage(int32_t i, int32_t radius)
{
    Actor_DamageInRadius(i, radius, 0, 0, 1, 1);
}

// The rows of GT-only labels; true when one acted.
bool gtRow(int32_t i, int32_t j, int32_t t)
{
    Sprite &s = spriteArray[i];
    const bool ht = Game_IsHt();
    const int16_t id = idOf(t);
    // Labels are variables and cannot be case values, so the tile is first turned into its fixed
    // TILEID.
    switch (id)
    {
    case TILEID_BOWLINGBALL:
    {
        Sprite &b = spriteArray[j];
        // The striker takes on about three quarters of the hit sprite's speed and then turns by 0
        // or 16. The hit sprite itself is left as it is.
        spriteTrackedSet(b.velx, (int16_t)((s.velx >> 1) + (s.velx >> 2)));
        const int32_t r = draw();
        spriteTrackedSet(b.ang, (int16_t)(b.ang - (r & 16)));
        play(355, i);
        return true;
    }
    case TILEID_GTTILE2156:
    case TILEID_GTTILE2158:
    case TILEID_GTTILE2160:
    case TILEID_GTTILE2175:
        setTile(s, t + 1);
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        return true;
    case TILEID_GTTILE2137:
    case TILEID_GTTILE2151:
    case TILEID_GTTILE2152:
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        setTile(s, t + 1);
        smallBurst(i, SCRAP6, 6);
        return true;
    case TILEID_GTTILE2893:
    case TILEID_GTTILE2915:
    case TILEID_GTTILE3115:
    case TILEID_GTTILE3171:
    case TILEID_GTTILE2030:
        setTile(s, id == TILEID_GTTILE2893   ? GTTILE2978
                   : id == TILEID_GTTILE2915 ? GTTILE2977
                   : id == TILEID_GTTILE3115 ? GTTILE3116
                   : id == TILEID_GTTILE3171 ? GTTILE3216
                                             : GTTILE2034);
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        return true;
    case TILEID_GTTILE2876:
    case TILEID_GTTILE3114:
    case TILEID_GTTILE3152:
    case TILEID_GTTILE3153:
        setTile(s, id == TILEID_GTTILE2876   ? GTTILE2990
                   : id == TILEID_GTTILE3114 ? GTTILE3117
                   : id == TILEID_GTTILE3152 ? GTTILE3218
                                             : GTTILE3219);
        return true;
    case TILEID_GTTILE3497:
        setTile(s, GTTILE5076);
        play(GLASS_HEAVYBREAK, i);
        return true;
    case TILEID_GTTILE2123:
        setTile(s, GTTILE2124);
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        return true;
    case TILEID_GTTILE2654:
    case TILEID_GTTILE2656:
        bottle7(i);
        return true;
    default:
        break;
    }
    if (!ht)
        return false;
    switch (id)
    {
    case TILEID_GTTILE3773:
        setTile(s, GTTILE8651);
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        return true;
    case TILEID_GTTILE3172:
        bottle7(i);
        return true;
    case TILEID_GTTILE1824:
        shatter(i, 8);
        return true;
    case TILEID_GTTILE2431:
        // Copies with palette 4 ignore a direct hit. They change through forEachTagged, when
        // another GTTILE2431 with the same non-zero lotag is hit.
        if (s.palnum == 4)
            return true;
        setTile(s, GTTILE2451);
        if (s.lotag != 0)
            forEachTagged(GTTILE2431, s.lotag, [](int k) { setTile(spriteArray[k], GTTILE2451); });
        return true;
    case TILEID_GTTILE2443:
        if (s.palnum != 19)
            setTile(s, GTTILE2455);
        return true;
    case TILEID_GTTILE2451:
    {
        if (s.palnum == 4)
            return true;
        play(SQUISHED, i);
        // The guts come from the sprite that was hit, once for each tagged copy, while the copies
        // are merely shrunk to nothing. The hit sprite does not have palette 4, so the scan passes
        // it by and it is shrunk separately below.
        auto gibs = [&]()
        {
            Actor_ScatterGuts(i, (int16_t)GTTILE2460, 12);
            Actor_ScatterGuts(i, (int16_t)GTTILE2465, 3);
        };
        if (s.lotag == 0)
            gibs();
        else
            forEachTagged(GTTILE2451, s.lotag,
                          [&](int k)
                          {
                              gibs();
                              spriteTrackedSet(spriteArray[k].xsize, (uint8_t)0);
                              spriteTrackedSet(spriteArray[k].ysize, (uint8_t)0);
                          });
        spriteTrackedSet(s.xsize, (uint8_t)0);
        spriteTrackedSet(s.ysize, (uint8_t)0);
        return true;
    }
    case TILEID_GTTILE2455:
        play(SQUISHED, i);
        Actor_ScatterGuts(i, (int16_t)GTTILE2465, 3);
        spriteDelete(i);
        return true;
    case TILEID_GTTILE2437:
        play(439, i);
        return true;
    case TILEID_GTTILE8099:
        // A sprite with another lotag swallows the hit. Clearing the 5 and changing the tile make
        // the effect happen once; it reaches every GTTILE8094 in use on the map, whatever its
        // lotag.
        if (s.lotag != 5)
            return true;
        spriteTrackedSet(s.lotag, (int16_t)0);
        setTile(s, GTTILE5087);
        play(340, i);
        for (int k = 0; k < MAX_SPRITES; k++)
            if (spriteOk(k) && isLabel(spriteArray[k].picnum, GTTILE8094))
                setTile(spriteArray[k], GTTILE5088);
        return true;
    case TILEID_GTTILE8679:
        // The tile changes before the blast, so anything the blast sets off already meets the
        // broken tile. Tagged copies change their tile without a sound or blast of their own.
        setTile(s, GTTILE8680);
        play(47, i);
        radiusDamage(i, 10);
        if (s.lotag != 0)
            forEachTagged(GTTILE8679, s.lotag, [](int k) { setTile(spriteArray[k], GTTILE8680); });
        return true;
    case TILEID_GTTILE7885:
    case TILEID_GTTILE7890:
    case TILEID_GTTILE7533:
    case TILEID_GTTILE7879:
    case TILEID_GTTILE7886:
    case TILEID_GTTILE3584:
        setTile(s, id == TILEID_GTTILE7885 || id == TILEID_GTTILE7890 ? GTTILE5045
                   : id == TILEID_GTTILE7533                          ? GTTILE5035
                   : id == TILEID_GTTILE7879                          ? t + 1
                   : id == TILEID_GTTILE7886                          ? GTTILE5046
                                                                      : GTTILE8681);
        play(495, i);
        radiusDamage(i, id == TILEID_GTTILE3584 ? 250 : 10);
        return true;
    case TILEID_GTTILE7887:
        setTile(s, GTTILE5044);
        play(GLASS_HEAVYBREAK, i);
        radiusDamage(i, 10);
        return true;
    default:
        break;
    }
    if (inFrames(t, GTTILE8162, 0, GTTILE8168 - GTTILE8162) || inFrames(t, GTTILE8589, 0, GTTILE8595 - GTTILE8589))
    {
        const bool first = inFrames(t, GTTILE8162, 0, GTTILE8168 - GTTILE8162);
        spriteChangeStatus(i, 5);
        setTile(s, first ? GTTILE5063 : GTTILE8588);
        play(GLASS_HEAVYBREAK, i);
        return true;
    }
    return htSimpleRow(i);
}

// The rows of labels both games have; true when one acted in the running game.
bool sharedRow(int32_t i, int32_t j, int32_t t)
{
    Sprite &s = spriteArray[i];
    const Sprite &b = spriteArray[j];
    const int32_t P = b.picnum;
    const bool gt = Game_IsGt();
    const uint8_t gtRepeat = gt ? 16 : 48;
    switch (idOf(t))
    {
    case TILEID_PANNEL1:
    case TILEID_PANNEL2:
    case TILEID_PANNEL3:
        // Returning false hands the tile on to gtRow and then to defaultRule, so GT does not break
        // these panels here.
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_GRATE1:
    case TILEID_CIRCLEPANNEL:
    {
        const int16_t id = idOf(t);
        setTile(s, id == TILEID_PANNEL1 || id == TILEID_PANNEL2 ? BPANNEL1
                   : id == TILEID_PANNEL3                       ? BPANNEL3
                   : id == TILEID_GRATE1                        ? BGRATE1
                                                                : CIRCLEPANNELBROKE);
        loseBlocking(s);
        play(VENT_BUST, i);
        return true;
    }
    case TILEID_FANSPRITE:
        setTile(s, FANSPRITEBROKE);
        loseBlocking(s);
        if (!gt && sectorOk(s.sectnum) && isLabel(sectorArray[s.sectnum].floorpicnum, FANSHADOW))
            sectorTrackedSet(sectorArray[s.sectnum].floorpicnum, (int16_t)FANSHADOWBROKE);
        play(GLASS_HEAVYBREAK, i);
        spreadBurst(i, SCRAP6, gtRepeat);
        return true;
    case TILEID_SATELITE:
    case TILEID_FUELPOD:
    case TILEID_SOLARPANNEL:
    case TILEID_ANTENNA:
    {
        ConActorHeader h;
        // Compares damage, not tiles: a hit worth exactly the script's strength for SHOTSPARK1 is
        // swallowed without effect. With no header for that actor the value is 0.
        const int32_t spark = Con_GetActorHeader(SHOTSPARK1, &h) ? h.strength : 0;
        if (b.extra == spark)
            return true;
        stackedBurst(i);
        spawnAt(i, EXPLOSION2);
        A_DeleteSprite(i);
        return true;
    }
    case TILEID_CHAIR1:
    case TILEID_CHAIR2:
        setTile(s, BROKENCHAIR);
        spriteTrackedSet(s.cstat, (uint16_t)0);
        return true;
    case TILEID_WATERFOUNTAIN:
        // GT keeps the tile, so each further hit spawns water again. Outside GT the broken tile
        // has its own row, where the next hit shatters it.
        if (!gt)
            setTile(s, WATERFOUNTAINBROKE);
        spawnAt(i, TOILETWATER);
        return true;
    case TILEID_WATERFOUNTAINBROKE:
        if (gt)
            return false;
        shatter(i, 8);
        return true;
    case TILEID_BOTTLE10:
    {
        const int32_t n = 4 + (draw() & 3);
        Spawn_FlutteringPieces(i, (int16_t)MONEY, n);
        shatter(i, 8);
        return true;
    }
    case TILEID_STATUE:
    case TILEID_STATUEFLASH:
        Spawn_ColoredGlassShards(i, -1, 40);
        play(GLASS_HEAVYBREAK, i);
        shatter(i, 8);
        return true;
    case TILEID_VASE:
        Spawn_GlassShards(i, -1, 40);
        shatter(i, 8);
        return true;
    case TILEID_BOTTLE1:
    case TILEID_BOTTLE2:
    case TILEID_BOTTLE3:
    case TILEID_BOTTLE4:
    case TILEID_BOTTLE5:
    case TILEID_BOTTLE6:
    case TILEID_BOTTLE8:
    case TILEID_BOTTLE11:
    case TILEID_BOTTLE12:
    case TILEID_BOTTLE13:
    case TILEID_BOTTLE14:
    case TILEID_BOTTLE15:
    case TILEID_BOTTLE16:
    case TILEID_BOTTLE17:
    case TILEID_BOTTLE18:
    case TILEID_BOTTLE19:
    case TILEID_DOMELITE:
    case TILEID_WAITTOBESEATED:
    case TILEID_SUSHIPLATE1:
    case TILEID_SUSHIPLATE2:
    case TILEID_SUSHIPLATE3:
    case TILEID_SUSHIPLATE4:
    case TILEID_SUSHIPLATE5:
        shatter(i, 8);
        return true;
    case TILEID_BOTTLE7:
        bottle7(i);
        return true;
    case TILEID_TOILET:
    case TILEID_STALL:
    {
        const bool toilet = idOf(t) == TILEID_TOILET;
        setTile(s, toilet ? TOILETBROKE : STALLBROKE);
        // About half of the broken ones are mirrored, 4 being the engine's x-flip flag. The draw
        // happens whether or not the flag is then set.
        if (draw() & 1)
            spriteTrackedSet(s.cstat, (uint16_t)(s.cstat | 4));
        loseBlocking(s);
        spawnAt(i, TOILETWATER);
        play(toilet ? GLASS_BREAKING : GLASS_HEAVYBREAK, i);
        return true;
    }
    case TILEID_PIPE1:
    case TILEID_PIPE2:
    case TILEID_PIPE3:
    case TILEID_PIPE4:
    case TILEID_PIPE5:
    case TILEID_PIPE6:
    {
        const int16_t id = idOf(t);
        setTile(s, id == TILEID_PIPE1   ? PIPE1B
                   : id == TILEID_PIPE2 ? PIPE2B
                   : id == TILEID_PIPE3 ? PIPE3B
                   : id == TILEID_PIPE4 ? PIPE4B
                   : id == TILEID_PIPE5 ? PIPE5B
                                        : PIPE6B);
        const int n = spawnAt(i, STEAM);
        // The steam is set 8192 units above the floor, whatever the height of the pipe. A failed
        // spawn leaves the pipe broken without steam.
        if (n >= 0 && sectorOk(s.sectnum))
            spriteTrackedSet(spriteArray[n].z, sectorArray[s.sectnum].floorz - 8192);
        return true;
    }
    case TILEID_HYDROPLANT:
    case TILEID_FETUS:
        if (gt)
            return false;
        setTile(s, idOf(t) == TILEID_HYDROPLANT ? BROKEHYDROPLANT : FETUSBROKE);
        play(GLASS_BREAKING, i);
        Spawn_GlassShards(i, -1, 10);
        return true;
    case TILEID_BROKEHYDROPLANT:
        if (gt)
            return false;
        // The blocking bit tells whether this is the first hit. That one lowers the plant by 4096
        // and clears the flags; later hits are swallowed.
        if (s.cstat & 1)
        {
            play(GLASS_BREAKING, i);
            spriteTrackedAddInt(&s.z, 4096);
            spriteTrackedSet(s.cstat, (uint16_t)0);
            Spawn_GlassShards(i, -1, 5);
        }
        return true;
    case TILEID_FETUSBROKE:
        if (gt)
            return false;
        for (int k = 0; k < 48; k++)
        {
            Weapon_Shoot(i, BLOODSPLAT1);
            // Turns by 333 of 2048, about 59 degrees, between shots, so the 48 splats go round
            // nearly eight times and do not repeat a direction.
            spriteTrackedSet(s.ang, (int16_t)(s.ang + 333));
        }
        play(GLASS_HEAVYBREAK, i);
        play(SQUISHED, i);
        bottle7(i);
        return true;
    case TILEID_HYDRENT:
        setTile(s, BROKEFIREHYDRENT);
        spawnAt(i, TOILETWATER);
        play(GLASS_HEAVYBREAK, i);
        return true;
    case TILEID_TRIPODCAMERA:
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_VACUUM:
    case TILEID_SCALE:
    case TILEID_CHAIR3:
    case TILEID_CAMERALIGHT:
    case TILEID_MOVIECAMERA:
    case TILEID_IVUNIT:
    case TILEID_POT1:
    case TILEID_POT2:
    case TILEID_POT3:
        play(GLASS_HEAVYBREAK, i);
        spreadBurst(i, SCRAP6, gtRepeat);
        A_DeleteSprite(i);
        return true;
    case TILEID_HANGLIGHT:
    case TILEID_GENERICPOLE2:
        if (gt)
            return false;
        smallBurst(i, SCRAP1, 6);
        play(GLASS_HEAVYBREAK, i);
        A_DeleteSprite(i);
        return true;
    case TILEID_OCEANSPRITE1:
    case TILEID_OCEANSPRITE2:
    case TILEID_OCEANSPRITE3:
    case TILEID_OCEANSPRITE4:
    case TILEID_OCEANSPRITE5:
        if (gt)
            return false;
        spawnAt(i, SMALLSMOKE);
        A_DeleteSprite(i);
        return true;
    case TILEID_CONE:
        if (gt)
            return false;
        [[fallthrough]];
    case TILEID_TREE1:
    case TILEID_TREE2:
    case TILEID_BOX:
    case TILEID_TIRE:
        // scriptWord[0] marks a prop that already burns, so one fire is spawned per prop. A hit
        // that does not set it alight is swallowed too, and no damage is recorded.
        if (fireStarter(P) && g_actor[i].scriptWord[0] == 0)
        {
            loseBlocking(s);
            g_actor[i].scriptWord[0] = 1;
            spawnAt(i, BURNING);
        }
        return true;
    case TILEID_CACTUS:
        if (fireStarter(P))
        {
            cactusBurst(i);
            setTile(s, CACTUSBROKE);
            loseBlocking(s);
        }
        return true;
    case TILEID_QUEBALL:
    case TILEID_STRIPEBALL:
    case TILEID_HENSTAND:
    case TILEID_GTTILE3440:
        balls(i, j);
        return true;
    case TILEID_FORCESPHERE:
    {
        spriteTrackedSet(s.xsize, (uint8_t)0);
        // The owner is map data: only a sprite in use takes the words.
        if (spriteOk(s.owner))
        {
            ActorData &o = g_actor[s.owner];
            // The owner gets 32 in word 0, a flip between 0 and 1 in word 1 and a running count of
            // hits in word 2.
            o.scriptWord[0] = 32;
            o.scriptWord[1] = o.scriptWord[1] == 0 ? 1 : 0;
            o.scriptWord[2]++;
        }
        spawnAt(i, EXPLOSION2);
        return true;
    }
    case TILEID_SPACEMARINE:
        if (gt)
            return false;
        spaceMarine(i, j);
        return true;
    case TILEID_MONK:
    case TILEID_INDY:
    case TILEID_LUKE:
    case TILEID_JURYGUY:
        if (gt)
            return false;
        // The sprite's lotag names its sound and its hitag a tile to spawn. Both happen on every
        // hit, before spaceMarine works out whether the sprite survives.
        play(s.lotag, i);
        spawnAt(i, s.hitag);
        spaceMarine(i, j);
        return true;
    default:
        return false;
    }
}

void defaultRule(int32_t i, int32_t j)
{
    Sprite &s = spriteArray[i];
    Sprite &b = spriteArray[j];
    const bool gt = Game_IsGt(), ht = Game_IsHt(), first = isFirstGame();
    const int32_t P = b.picnum;
    const int32_t T = s.picnum;
    // Skips a wall-aligned sprite (flag 0x10) in status 0 that carries no tags.
    if ((s.cstat & 0x10) && s.hitag == 0 && s.lotag == 0 && s.statnum == 0)
        return;
    // A shot does not hurt its own shooter. FREEZEBLAST gets past this test because
    // g_freezerHurtsOwner decides about it further down; SHRINKSPARK gets past in GT.
    if (b.owner == i && !(isLabel(P, FREEZEBLAST) || (gt && isLabel(P, SHRINKSPARK))))
        return;
    if (s.statnum == 4)
        return;
    const int32_t tileFlags = tileOk(T) && T < GAME_TILE_COUNT ? g_tile[T].flags : 0;
    // Exclusive or: a flag on the single actor reverses that of its tile. With 0x20 on both the
    // result is clear, and the enemy bleeds after all.
    const int32_t combined = tileFlags ^ g_actor[i].flags;
    if (tileFlags & TILEFLAG_ENEMY_MASK)
    {
        // The doubling is written into the shot itself, so the knockback and the recorded damage
        // below both use it.
        if (isLabel(P, RPG) || (ht && isLabel(P, RPG2)))
            spriteTrackedSet(b.extra, (int16_t)(b.extra * 2));
        const bool bloodless =
            isLabel(T, DRONE) ||
            (first && (isLabel(T, ROTATEGUN) || isLabel(T, COMMANDER) || inFrames(T, GREENSLIME, 0, 7)));
        if (!bloodless && !isLabel(P, FREEZEBLAST) && !(combined & 0x20))
        {
            // Spawned at the shot, not at the enemy, so the blood shows at the point of impact,
            // then moved 1024 units down.
            const int n = spawnAt(j, JIBS6);
            if (n >= 0)
            {
                Sprite &g = spriteArray[n];
                spriteTrackedAddInt(&g.z, 1024);
                if (s.palnum == 6)
                    spriteTrackedSet(g.palnum, (uint8_t)6);
                spriteTrackedSet(g.velx, (int16_t)16);
                spriteTrackedSet(g.xsize, (uint8_t)24);
                spriteTrackedSet(g.ysize, (uint8_t)24);
                const int32_t r = draw();
                spriteTrackedSet(g.ang, (int16_t)(g.ang + 32 - (r & 63)));
            }
        }
        const int32_t owner = b.owner;
        if (spriteOk(owner) && isLabel(spriteArray[owner].picnum, APLAYER) && !isLabel(T, DRONE) &&
            !(first && isLabel(T, ROTATEGUN)))
        {
            // Looks at the weapon the player holds at the moment of the hit, not at the one the
            // shot was fired with.
            const PlayerState *ps = playerOf(playerOfSprite(owner));
            if (ps && ps->currentWeapon == SHOTGUN_WEAPON)
            {
                Weapon_Shoot(i, BLOODSPLAT3);
                Weapon_Shoot(i, BLOODSPLAT1);
                Weapon_Shoot(i, BLOODSPLAT2);
                Weapon_Shoot(i, BLOODSPLAT4);
            }
        }
        if ((first || b.owner < 0) && !(combined & TILEFLAG_NO_KNOCKBACK))
        {
            // A facing sprite turns towards where the shot came from: an angle of 1500 becomes
            // 476. Its speed is then negative, -40 for a damage of 10, so it slides backwards
            // along the shot's path. Flat sprites keep their angle.
            if ((s.cstat & 0x30) == 0)
                spriteTrackedSet(s.ang, (int16_t)((b.ang + 1024) & 2047));
            spriteTrackedSet(s.velx, (int16_t)(-4 * b.extra));
            if (sectorOk(s.sectnum))
            {
                WorldPosition pos{s.x, s.y, s.z};
                int16_t sect = s.sectnum;
                // The push works on a local copy of position and sector. The sprite is relinked
                // through spriteChangeSector when the result lies in another valid sector, or the
                // sector lists would no longer match its place.
                clipPushOut(&pos, &sect, 128, 1024, 1024, 0x10001, 1);
                spriteTrackedSet(s.x, pos.x);
                spriteTrackedSet(s.y, pos.y);
                spriteTrackedSet(s.z, pos.z);
                if (sect != s.sectnum && sectorOk(sect))
                    spriteChangeSector(i, sect);
            }
        }
        // A hit moves an enemy from status 2 to 1 and gives it a fresh sleep timer. A non-enemy in
        // status 2 leaves through the branch below without damage.
        if (s.statnum == 2)
        {
            spriteChangeStatus(i, 1);
            g_actor[i].sleepTimer = 1536;
        }
        // The sprite is already small, or a SHARK, so the spark records no damage; blood,
        // knockback and waking above have happened by then.
        if (first && (s.xsize <= 23 || isLabel(T, SHARK)) && isLabel(P, SHRINKSPARK))
            return;
    }
    else if (s.statnum == 2)
        return;
    if (isLabel(P, FREEZEBLAST))
    {
        if (isLabel(T, APLAYER) && s.palnum == 1)
            return;
        if (g_freezerHurtsOwner == 0 && b.owner == i)
            return;
    }
    ActorData &a = g_actor[i];
    a.hitTile = (int16_t)P;
    // Damage adds up until it is taken out, so several hits in one tic all count, while tile,
    // angle and owner are those of the last hit.
    a.hitDamage = (int16_t)(a.hitDamage + b.extra);
    if (!(gt && isLabel(T, COW)))
        a.hitAngle = b.ang;
    a.hitOwner = b.owner;
    // From here on the sprite stands for a player, named by its vely. A hit pulls that player out
    // of a camera view.
    if (s.statnum != 10)
        return;
    PlayerState *ps = playerOf(playerOfSprite(i));
    if (ps && ps->cameraSprite >= 0)
        Player_LeaveCameraView(ps);
    if (first && s.xsize <= 23 && isLabel(P, SHRINKSPARK))
        return;
    // An attacker of -1, or a sprite not in use, is no player.
    const bool byPlayer = spriteOk(a.hitOwner) && isLabel(spriteArray[a.hitOwner].picnum, APLAYER);
    if (!byPlayer && g_settings.skill >= 3)
        spriteTrackedSet(b.extra, (int16_t)(b.extra + (b.extra >> 1)));
}

} // namespace

void Sector_SpreadScrapBurst(int32_t sprite, int32_t base, uint8_t repeat)
{
    // The public way into spreadBurst, which itself checks the sector but not the sprite index.
    if (spriteOk(sprite))
        spreadBurst(sprite, base, repeat);
}

void Sector_HitSprite(int32_t i, int32_t j)
{
    // The index may carry flag bits above bit 13.
    i &= 0x3FFF;
    if (!spriteOk(i) || !spriteOk(j))
        return;
    int32_t t = spriteArray[i].picnum;
    // The second frame of an animated prop is treated as the first, so both find the same row.
    // Only t is changed; defaultRule reads the sprite's own tile again.
    if (Game_IsGt())
    {
        if (inFrames(t, HENSTAND, 1, 1))
            t = HENSTAND;
        else if (inFrames(t, GTTILE3440, 1, 1))
            t = GTTILE3440;
    }
    if (inFrames(t, WATERFOUNTAIN, 1, 3))
        t = WATERFOUNTAIN;
    // This sprite passes the hit on to its owner and takes none itself. The hit goes straight to
    // defaultRule, past the prop rows.
    if (idOf(t) == TILEID_PLAYERONWATER)
    {
        const int32_t owner = spriteArray[i].owner;
        // The owner is map data: only a sprite in use takes the hit.
        if (spriteOk(owner))
            defaultRule(owner, j);
        return;
    }
    // The order counts: sharedRow returns false for tiles whose rule does not hold in GT, which
    // lets gtRow look at them next.
    if (sharedRow(i, j, t))
        return;
    if (Game_IsGt() && gtRow(i, j, t))
        return;
    defaultRule(i, j);
}
