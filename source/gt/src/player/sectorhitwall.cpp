// Shots and explosions meeting walls and ceilings: mirrors, windows, force fields, screens, panels and lights.
#include "sectorhit.h"
#include "sectorhitpriv.h"
#include "sectors.h"

#include "actordata.h"
#include "changecount.h"
#include "debris.h"
#include "geometry.h"
#include "sectorquery.h"
#include "tilelabels.h"

using namespace sectorrules;

namespace
{

// Turns a hit on a wall or ceiling into broken pictures, shards, sounds and messages to sector
// effectors. A wall hit is tried first as a mirror, then as the masked picture of a two-sided
// wall, then as the wall's own picture, and a stage that claims the hit ends it. A ceiling hit
// looks up one broken tile and stops when there is none. Existing effectors are found on status
// list 3 by matching tags and are told the outcome through their scriptWord slots. Random choices
// come from the gameplay seed, so the number and order of draws must stay as they are.
void setPicture(Wall &w, int32_t tile)
{
    wallTrackedSet(w.picnum, (int16_t)tile);
}

// The sector that holds the hit point, searched from the wall's own sector; -1 when none does.
int16_t sectorOfPoint(int32_t w, const WorldPosition *pos)
{
    // The wall's own sector is only the starting guess; the search replaces it with the sector
    // that really holds the point.
    int16_t s = (int16_t)wallGetSector((int16_t)w);
    sectorFindForPoint(pos->x, pos->y, &s);
    return sectorOk(s) ? s : -1;
}

// Zeroes every flag on both sides, so neither side stays masked or blocking. A one-sided wall has
// no valid back wall, and then only the near side changes.
void clearBothCstat(int32_t w)
{
    wallTrackedSet(wallArray[w].cstat, (uint16_t)0);
    const int16_t back = wallArray[w].backwall;
    if (wallOk(back))
        wallTrackedSet(wallArray[back].cstat, (uint16_t)0);
}

// A window breaks: glass along the wall and an effector that breaks the rest of its pane.
void breakGlass(int32_t spr, int32_t w, const WorldPosition *pos, bool singleTile)
{
    // The sector is settled before anything changes: a point outside the map leaves the pane
    // whole.
    const int16_t s = sectorOfPoint(w, pos);
    if (s < 0)
        return;
    wallTrackedSet(wallArray[w].maskpicnum, (int16_t)GLASS2);
    if (singleTile)
        Spawn_SingleTileShards(spr, w, 64);
    else
        Spawn_GlassShards(spr, w, 10);
    clearBothCstat(w);
    const PlayerState *p0 = playerOf(0);
    const int32_t a = p0 ? p0->angle : 0;
    // The angle is 16.16 fixed point, rounded to the nearest whole unit with halves away from
    // zero, then wrapped to the 2048-unit circle. For example 0x18000 (1.5) gives 2, and -0x18000
    // gives -2, which the mask turns into 2046.
    const int32_t rounded = (a >= 0 ? (a + 0x8000) >> 16 : -((-a + 0x8000) >> 16)) & 2047;
    const int e = Spawn_NewSprite(s, pos->x, pos->y, pos->z, (int16_t)SECTOREFFECTOR, 0, 0, 0, (int16_t)rounded, 0, 0,
                                  (int16_t)spr, 3);
    // With no sprite to be had, this wall is already open and its shards are out; only the
    // effector and its sound are lost.
    if (e < 0)
        return;
    spriteTrackedSet(spriteArray[e].lotag, (int16_t)128);
    // The effector gets its working values here: slot 1 differs by game, and slot 2 holds the
    // index of the wall that was hit, from which it carries on.
    g_actor[e].scriptWord[1] = Game_IsGt() ? 2 : 5;
    g_actor[e].scriptWord[2] = w;
    play(GLASS_BREAKING, e);
}

// Stage 2: the masked picture of a two-sided wall; true when a row acted.
bool maskedWall(int32_t spr, int32_t w, const WorldPosition *pos, int32_t atwith)
{
    Wall &wall = wallArray[w];
    // Only a wall with the masked bit 0x10 has a picture in its opening to hit. BIGFORCE is let
    // through by its tile alone, with or without that bit.
    if (!((wall.cstat & 0x10) || isLabel(wall.maskpicnum, BIGFORCE)))
        return false;
    const int16_t ns = wall.backsector;
    if (!sectorOk(ns))
        return false;
    const Sector &next = sectorArray[ns];
    // Heights grow downwards, so this keeps points above the floor of the sector beyond. When that
    // floor meets its ceiling, as in a shut door, there is no opening and the hit passes on to the
    // wall's own picture.
    if (!(pos->z < next.floorz) || next.floorz == next.ceilingz)
        return false;
    // Works on a copy: the two later force field frames are folded into the first for the tests
    // below, while the wall keeps the frame it shows.
    int32_t over = wall.maskpicnum;
    if (inFrames(over, W_FORCEFIELD, 1, 2))
        over = W_FORCEFIELD;
    const bool gt = Game_IsGt();
    if (isLabel(over, FANSPRITE))
    {
        wallTrackedSet(wall.maskpicnum, (int16_t)FANSPRITEBROKE);
        // Drops bits 0x1 and 0x40, which block movement and shots, but keeps the masked bit so
        // that the broken fan is still drawn. Both sides need it, since each wall carries its own
        // flags.
        wallTrackedSet(wall.cstat, (uint16_t)(wall.cstat & ~0x41));
        if (wallOk(wall.backwall))
        {
            Wall &b = wallArray[wall.backwall];
            wallTrackedSet(b.maskpicnum, (int16_t)FANSPRITEBROKE);
            wallTrackedSet(b.cstat, (uint16_t)(b.cstat & ~0x41));
        }
        play(VENT_BUST, spr);
        play(GLASS_BREAKING, spr);
        return true;
    }
    if (isLabel(over, GLASS))
    {
        breakGlass(spr, w, pos, false);
        return true;
    }
    if (gt && isLabel(over, GTTILE1973))
    {
        breakGlass(spr, w, pos, true);
        return true;
    }
    if (isLabel(over, STAINGLASS1))
    {
        // Returning true claims the hit although nothing breaks, so the wall's own picture is not
        // tried behind the glass.
        if (sectorOfPoint(w, pos) < 0)
            return true;
        Spawn_ColoredGlassShards(spr, w, 80);
        clearBothCstat(w);
        play(VENT_BUST, spr);
        play(GLASS_BREAKING, spr);
        return true;
    }
    // The mark in extra is set before the game test below, so a W_FORCEFIELD wall gets it in every
    // game; BIGFORCE never does.
    const bool field = isLabel(over, W_FORCEFIELD);
    if (field)
        wallTrackedSet(wall.extra, (int16_t)1);
    if (field || isLabel(over, BIGFORCE))
    {
        // GT shows no ripple, and returning false lets the wall's own picture still react.
        if (gt)
            return false;
        const int16_t s = sectorOfPoint(w, pos);
        if (s < 0)
            return true;
        // The ripple is 32 by 32 by default and 8 by 8 when no weapon tile is given. For CHAINGUN
        // it follows the hitting sprite: repeats of 8 and 12 give 24 and 28.
        uint8_t rx = 32, ry = 32;
        if (atwith == -1)
            rx = ry = 8;
        else if (isLabel(atwith, CHAINGUN) && spriteOk(spr))
        {
            rx = (uint8_t)(spriteArray[spr].xsize + 16);
            ry = (uint8_t)(spriteArray[spr].ysize + 16);
        }
        const int r =
            Spawn_NewSprite(s, pos->x, pos->y, pos->z, (int16_t)FORCERIPPLE, -127, rx, ry, 0, 0, 0, (int16_t)spr, 5);
        if (r < 0)
            return true;
        Sprite &rs = spriteArray[r];
        // The bits make the ripple translucent (0x2), aligned like a wall (0x10) and centred on
        // the hit point (0x80).
        spriteTrackedSet(rs.cstat, (uint16_t)(rs.cstat | 0x92));
        const Wall &second = wallArray[wall.nextpoint];
        // Takes the direction along the wall and turns it by 512, a quarter of the 2048-unit
        // circle, so the ripple faces out from the wall and lies flat against it.
        spriteTrackedSet(rs.ang, (int16_t)(geomVectorAngle(wall.x - second.x, wall.y - second.y) - 512));
        play(SOMETHINGHITFORCE, r);
        return true;
    }
    return false;
}

// The light rule of wall lights: the light breaks and the effectors of its tag learn it.
void lightRule(int32_t spr, int32_t w, int32_t broken)
{
    // The drawn value is dropped, and the sound is chosen from g_randomSeed itself on the next
    // line. The call must stay, as it moves the sequence on for later draws.
    draw();
    play(g_randomSeed > 0x7EFFFFFFu ? GLASS_HEAVYBREAK : GLASS_BREAKING, spr);
    Spawn_GlassShards(spr, w, 30);
    Wall &wall = wallArray[w];
    setPicture(wall, broken);
    // An untagged or one-sided light just breaks. Leaving here also skips the second draw, so such
    // a light uses one draw and a tagged one uses two.
    if (wall.lotag == 0 || !sectorOk(wall.backsector))
        return;
    const Sector &next = sectorArray[wall.backsector];
    // A higher shade is darker. The search starts at 0, so shades of -5, 12 and 7 give 12, while a
    // sector with only negative shades gives 0.
    int32_t darkest = 0;
    for (int k = next.firstwall; k < next.firstwall + next.wallcount; k++)
        if (wallOk(k) && wallArray[k].shade > darkest)
            darkest = wallArray[k].shade;
    // Drawn once before the loop, so that all effectors of the tag get the same bit, and drawn
    // even if none matches.
    const int32_t b = draw() & 1;
    for (int e = spriteLists.statusHead[3]; e >= 0; e = spriteLists.statusNext[e])
        if (spriteArray[e].hitag == wall.lotag && spriteArray[e].lotag == 3)
        {
            g_actor[e].scriptWord[2] = b;
            g_actor[e].scriptWord[3] = darkest;
            g_actor[e].scriptWord[4] = 1;
        }
}

// Picks one of several broken screens that follow each other from W_SCREENBREAK: two in HT, three
// otherwise. A draw of 8 gives W_SCREENBREAK + 0 in HT and W_SCREENBREAK + 2 elsewhere.
void screenRule(int32_t spr, int32_t w)
{
    Spawn_GlassShards(spr, w, 30);
    play(GLASS_HEAVYBREAK, spr);
    const int32_t r = draw();
    setPicture(wallArray[w], W_SCREENBREAK + r % (Game_IsHt() ? 2 : 3));
}

// A GTTILE3643 wall: the machine next to it spills scrap and gives way at its 25th hit.
void gtMachineWall(int32_t w)
{
    const int16_t back = wallArray[w].backwall;
    if (!wallOk(back))
        return;
    // Going to the back wall and through its backsector leads back to the side of the wall that
    // was hit, and that sector's sprites are searched. A one-sided wall has no such way round and
    // does nothing.
    const int16_t near = wallArray[back].backsector;
    if (!sectorOk(near))
        return;
    for (int k = spriteLists.sectorHead[near], next; k >= 0; k = next)
    {
        // The next link is read first, because the sprite may be deleted at the end of this pass.
        next = spriteLists.sectorNext[k];
        Sprite &s = spriteArray[k];
        if (s.lotag != 6)
            continue;
        Sector_SpreadScrapBurst(k, SCRAP6, 16);
        // The count is kept per sprite and tested for exactly 25: hits 1 to 24 only spill scrap,
        // and the 25th goes on to clear the tags and delete the sprite.
        if (++g_spriteHitCounter[k] != 25)
            continue;
        if (sectorOk(s.sectnum))
        {
            Sector &own = sectorArray[s.sectnum];
            // A one-sided wall has no sector beyond it to clear.
            for (int v = own.firstwall; v < own.firstwall + own.wallcount; v++)
                if (wallOk(v) && sectorOk(wallArray[v].backsector))
                    sectorTrackedSet(sectorArray[wallArray[v].backsector].lotag, (int16_t)0);
            sectorTrackedSet(own.lotag, (int16_t)0);
        }
        // The sprite's lotag doubles as the number of the sound to stop; only sprites tagged 6 get
        // this far.
        if (soundDefined(s.lotag))
            S_StopSpriteSound(s.lotag, -1);
        // Must come before the deletion, as the sound is played at this sprite.
        play(400, k);
        A_DeleteSprite(k);
    }
}

// Stage 3: the wall's own picture.
void wallPicture(int32_t spr, int32_t w)
{
    Wall &wall = wallArray[w];
    const bool gt = Game_IsGt(), ht = Game_IsHt();
    int32_t T = wall.picnum;
    // Three follow-on frames are folded into the base tile, so the single test further down
    // catches all four.
    if (gt && inFrames(T, GTTILE3643, 1, 3))
        T = GTTILE3643;
    const int16_t id = idOf(T);
    switch (id)
    {
    case TILEID_COLAMACHINE:
    case TILEID_VENDMACHINE:
        // The broken picture lies two tiles after the whole one. The helper already plays two
        // sounds, and the line below adds a third that depends on the game.
        Sector_BreakWallGlass(T + 2, spr, w);
        play(gt ? GLASS_BREAKING : VENT_BUST, spr);
        return;
    case TILEID_OJ:
    case TILEID_SCREENBREAK6:
    case TILEID_SCREENBREAK7:
    case TILEID_SCREENBREAK8:
        screenRule(spr, w);
        return;
    case TILEID_FEMPIC2:
    case TILEID_FEMPIC3:
    case TILEID_BORNTOBEWILDSCREEN:
    case TILEID_SCREENBREAK1:
    case TILEID_SCREENBREAK2:
    case TILEID_SCREENBREAK3:
    case TILEID_SCREENBREAK4:
    case TILEID_SCREENBREAK5:
    case TILEID_SCREENBREAK9:
    case TILEID_SCREENBREAK10:
    case TILEID_SCREENBREAK11:
    case TILEID_SCREENBREAK12:
    case TILEID_SCREENBREAK13:
    case TILEID_SCREENBREAK14:
    case TILEID_SCREENBREAK15:
    case TILEID_SCREENBREAK16:
    case TILEID_SCREENBREAK17:
    case TILEID_SCREENBREAK18:
    case TILEID_SCREENBREAK19:
        // The return is shared by all games, so in GT these pictures stay whole and the GT tables
        // below are not reached for them.
        if (!gt)
            screenRule(spr, w);
        return;
    case TILEID_W_TECHWALL5:
    case TILEID_W_TECHWALL6:
    case TILEID_W_TECHWALL7:
    case TILEID_W_TECHWALL8:
    case TILEID_W_TECHWALL9:
        if (!gt)
            Sector_BreakWallGlass(T + 1, spr, w);
        return;
    case TILEID_W_TECHWALL1:
    case TILEID_W_TECHWALL11:
    case TILEID_W_TECHWALL12:
    case TILEID_W_TECHWALL13:
    case TILEID_W_TECHWALL14:
        if (!gt)
            Sector_BreakWallGlass(W_HITTECHWALL1, spr, w);
        return;
    case TILEID_W_TECHWALL2:
    case TILEID_W_TECHWALL3:
    case TILEID_W_TECHWALL4:
    case TILEID_W_TECHWALL10:
    case TILEID_W_TECHWALL15:
    case TILEID_W_TECHWALL16:
    case TILEID_W_MILKSHELF:
        if (!gt)
            Sector_BreakWallGlass(id == TILEID_W_TECHWALL2    ? W_HITTECHWALL2
                                  : id == TILEID_W_TECHWALL3  ? W_HITTECHWALL3
                                  : id == TILEID_W_TECHWALL4  ? W_HITTECHWALL4
                                  : id == TILEID_W_TECHWALL10 ? W_HITTECHWALL10
                                  : id == TILEID_W_TECHWALL15 ? W_HITTECHWALL15
                                  : id == TILEID_W_TECHWALL16 ? W_HITTECHWALL16
                                                              : W_MILKSHELFBROKE,
                                  spr, w);
        return;
    case TILEID_ATM:
    {
        setPicture(wall, ATMBROKE);
        // One to eight pieces: low bits of 5 give 6. The draw is made even when there is no valid
        // sprite to throw them from, which keeps the sequence the same.
        const int32_t n = 1 + (draw() & 7);
        if (spriteOk(spr))
            Spawn_FlutteringPieces(spr, (int16_t)MONEY, n);
        play(GLASS_HEAVYBREAK, spr);
        return;
    }
    case TILEID_WALLLIGHT1:
        lightRule(spr, w, WALLLIGHTBUST1);
        return;
    case TILEID_WALLLIGHT2:
        if (!gt)
            lightRule(spr, w, WALLLIGHTBUST2);
        return;
    case TILEID_WALLLIGHT3:
        lightRule(spr, w, WALLLIGHTBUST3);
        return;
    case TILEID_WALLLIGHT4:
        lightRule(spr, w, WALLLIGHTBUST4);
        return;
    case TILEID_TECHLIGHT2:
        lightRule(spr, w, TECHLIGHTBUST2);
        return;
    case TILEID_TECHLIGHT4:
        lightRule(spr, w, TECHLIGHTBUST4);
        return;
    default:
        break;
    }
    if (!gt)
        return;
    struct Pair
    {
        // Points at the labels instead of copying them, so the tables read the running game's tile
        // numbers at the moment of the hit. A null target means the tile right after the whole
        // one.
        const int32_t *from, *to;
    };
    static const Pair lights[] = {
        {&GTTILE1814, &GTTILE1817}, {&GTTILE1939, &GTTILE2004}, {&GTTILE1986, &GTTILE1987}, {&GTTILE1988, &GTTILE2005},
        {&GTTILE2123, &GTTILE2124}, {&GTTILE2125, &GTTILE2126}, {&GTTILE2636, &GTTILE2637}, {&GTTILE2878, &GTTILE2879},
        {&GTTILE2898, &GTTILE2899}, {&GTTILE3200, nullptr},     {&GTTILE3202, nullptr},     {&GTTILE3204, nullptr},
        {&GTTILE3206, nullptr},     {&GTTILE3208, nullptr},
    };
    for (const Pair &p : lights)
        if (isLabel(T, *p.from))
        {
            lightRule(spr, w, p.to ? *p.to : T + 1);
            return;
        }
    if (isLabel(T, GTTILE3643))
    {
        gtMachineWall(w);
        return;
    }
    struct Row
    {
        const int32_t *from, *to;
        int32_t sound; // -1: GLASS_HEAVYBREAK
    };
    static const Row rows[] = {
        {&GTTILE7657, &GTTILE7659, -1},  {&GTTILE7859, &GTTILE5081, -1},  {&GTTILE8496, &GTTILE5061, -1},
        {&GTTILE7533, &GTTILE5035, 495}, {&GTTILE8497, &GTTILE5076, 495}, {&GTTILE8622, &GTTILE8623, 495},
        {&GTTILE8620, &GTTILE8621, 47},
    };
    // Covers the whole run of tiles from GTTILE8567 to GTTILE8571, both ends included, with one
    // broken picture for all.
    if (inFrames(T, GTTILE8567, 0, GTTILE8571 - GTTILE8567))
    {
        setPicture(wall, GTTILE5082);
        play(GLASS_HEAVYBREAK, spr);
        return;
    }
    for (const Row &r : rows)
        if (isLabel(T, *r.from))
        {
            setPicture(wall, *r.to);
            play(r.sound < 0 ? GLASS_HEAVYBREAK : r.sound, spr);
            return;
        }
    if (isLabel(T, GTTILE8617))
    {
        // With more than one player the wall stays as it is, and the hit still ends here.
        if (g_numPlayers <= 1)
        {
            setPicture(wall, GTTILE8618);
            play(47, spr);
        }
        return;
    }
    if (!ht)
        return;
    // Each row here needs a real target: unlike the lights loop, the loop below reads it without a
    // null test.
    static const Pair htWalls[] = {
        {&GTTILE7433, &GTTILE5018}, {&GTTILE7441, &GTTILE5016}, {&GTTILE7540, &GTTILE5023}, {&GTTILE7552, &GTTILE5021},
        {&GTTILE7553, &GTTILE5020}, {&GTTILE7554, &GTTILE5025}, {&GTTILE7555, &SBMOVE},     {&GTTILE7557, &GTTILE5019},
        {&GTTILE7558, &GTTILE5024}, {&GTTILE7559, &GTTILE5017}, {&GTTILE7561, &GTTILE5027}, {&GTTILE7568, &GTTILE5022},
        {&GTTILE7579, &GTTILE5026}, {&GTTILE7580, &GTTILE5037}, {&GTTILE8227, &GTTILE5070}, {&GTTILE8503, &GTTILE5079},
    };
    for (const Pair &p : htWalls)
        if (isLabel(T, *p.from))
        {
            setPicture(wall, *p.to);
            play(GLASS_HEAVYBREAK, spr);
            return;
        }
}

// Decides by weapon tile whether a mirror gives way. A tile without a label has id 0, which idIn
// refuses, so unlabelled weapons never match the list.
bool mirrorBreaker(int32_t atwith)
{
    if (Game_IsHt() && isLabel(atwith, RPG2))
        return true;
    return idIn(idOf(atwith), {TILEID_RPG, TILEID_RADIUSEXPLOSION, TILEID_HEAVYHBOMB, TILEID_HYDRENT, TILEID_SEENINE,
                               TILEID_OOZFILTER, TILEID_EXPLODINGBARREL});
}

} // namespace

// Runs the stages in order and stops at the first that claims the hit. A bad wall index or a null
// point is refused up front, because the later stages use both unchecked.
void Sector_HitWall(int32_t spr, int32_t w, const WorldPosition *pos, int32_t atwith)
{
    if (!wallOk(w) || !pos)
        return;
    Wall &wall = wallArray[w];
    // Other weapons, or none (-1), do not break the mirror; the hit then goes on to the two later
    // stages like any other.
    if (isLabel(wall.maskpicnum, MIRROR) && atwith >= 0 && mirrorBreaker(atwith))
    {
        Spawn_GlassShards(spr, w, 70);
        play(GLASS_HEAVYBREAK, spr);
        // Without the masked bit, later hits on the broken mirror skip the masked stage and reach
        // the wall's own picture.
        wallTrackedSet(wall.cstat, (uint16_t)(wall.cstat & ~0x10));
        wallTrackedSet(wall.maskpicnum, (int16_t)MIRRORBROKE);
        return;
    }
    if (maskedWall(spr, w, pos, atwith))
        return;
    wallPicture(spr, w);
}

// Checks the wall itself, since callers elsewhere may pass any index. The sprite only places the
// sounds and shards here.
void Sector_BreakWallGlass(int32_t tile, int32_t spr, int32_t w)
{
    if (!wallOk(w))
        return;
    setPicture(wallArray[w], tile);
    play(VENT_BUST, spr);
    play(GLASS_HEAVYBREAK, spr);
    Spawn_GlassShards(spr, w, 10);
}

void Sector_HitCeiling(int32_t s)
{
    if (!sectorOk(s))
        return;
    Sector &sec = sectorArray[s];
    const bool gt = Game_IsGt();
    const int32_t T = sec.ceilingpicnum;
    // Stays -1 while no broken picture is known, and a ceiling that ends with -1 is left
    // untouched, with no sound and no draw.
    int32_t broken = -1;
    switch (idOf(T))
    {
    case TILEID_WALLLIGHT1:
        broken = WALLLIGHTBUST1;
        break;
    case TILEID_WALLLIGHT2:
        // In GT this label gives nothing here, which leaves the ceiling to the tile table below.
        broken = gt ? -1 : WALLLIGHTBUST2;
        break;
    case TILEID_WALLLIGHT3:
        broken = WALLLIGHTBUST3;
        break;
    case TILEID_WALLLIGHT4:
        broken = WALLLIGHTBUST4;
        break;
    case TILEID_TECHLIGHT2:
        broken = TECHLIGHTBUST2;
        break;
    case TILEID_TECHLIGHT4:
        broken = TECHLIGHTBUST4;
        break;
    default:
        break;
    }
    if (broken < 0 && gt)
    {
        static const int32_t *const pairs[][2] = {
            {&GTTILE1939, &GTTILE2004}, {&GTTILE1986, &GTTILE1987}, {&GTTILE1988, &GTTILE2005},
            {&GTTILE2123, &GTTILE2124}, {&GTTILE2125, &GTTILE2126}, {&GTTILE2878, &GTTILE2879},
            {&GTTILE2898, &GTTILE2899},
        };
        for (const auto &p : pairs)
            if (isLabel(T, *p[0]))
                broken = *p[1];
    }
    if (broken < 0)
        return;
    sectorTrackedSet(sec.ceilingpicnum, (int16_t)broken);
    // Every peer spawns the same shards: around player 0, not around the player of this machine.
    const PlayerState *p0 = playerOf(0);
    if (p0 && spriteOk(p0->spriteIndex))
        Spawn_FallingCeilingShards(p0->spriteIndex, (int16_t)s, 10);
    // Only the sound follows the player viewed on this machine.
    const PlayerState *view = playerOf(g_viewPlayer);
    if (view)
        play(GLASS_BREAKING, view->spriteIndex);
    // A ceiling without a tag looks inside its own sector for an effector of kind 12, or in HT
    // also 47 or 48, and borrows that effector's hitag. The first one found settles it.
    if (sec.hitag == 0)
    {
        for (int k = spriteLists.sectorHead[s]; k >= 0; k = spriteLists.sectorNext[k])
        {
            const Sprite &e = spriteArray[k];
            if (!isLabel(e.picnum, SECTOREFFECTOR))
                continue;
            if (e.lotag == 12 || (Game_IsHt() && (e.lotag == 47 || e.lotag == 48)))
            {
                for (int m = spriteLists.statusHead[3]; m >= 0; m = spriteLists.statusNext[m])
                    if (spriteArray[m].hitag == e.hitag)
                        g_actor[m].scriptWord[3] = 1;
                break;
            }
        }
    }
    // Reached for tagged and untagged ceilings alike, so each broken ceiling costs this one draw.
    // Matching goes by the sector's hitag, where wall lights use the wall's lotag, and slot 3 is
    // not written in this loop.
    const int32_t b = draw() & 1;
    for (int m = spriteLists.statusHead[3]; m >= 0; m = spriteLists.statusNext[m])
        if (spriteArray[m].hitag == sec.hitag && spriteArray[m].lotag == 3)
        {
            g_actor[m].scriptWord[2] = b;
            g_actor[m].scriptWord[4] = 1;
        }
}
