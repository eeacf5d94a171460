// The sector effects of every tic: light cyclers, animated walls (screens and force fields), and GT's torches,
// lightning, mine carts, jail doors and the push of a movable block.
#include "sectorhitpriv.h"
#include "playerlogic.h"
#include "sectors.h"

#include "changecount.h"
#include "conscript.h"
#include "dragpoint.h"
#include "engine.h"
#include "levelsetup.h"
#include "palette.h"
#include "sectorquery.h"
#include "settings.h"
#include "tables.h"
#include "tilelabels.h"
#include "tiles.h"
#include "soundvoices.h"
#include "view.h"

#include <algorithm>
#include <cstring>

using namespace sectorrules;

// Drives the per-tic changes to sector shades, wall tiles and wall points, and puts their state
// back to its start for a new level. The updaters walk global record lists bounded by both count
// and array size, and records naming an invalid sector or wall change no geometry or shade. Carts
// and doors turn a direction and a step into wall moves through one shared helper, which ends in
// dragpoint. Draws from the gameplay generator are part of the game state, so their number and
// order must stay the same; torches and the choice of thunder sound use separate generators.
uint8_t g_spriteHitCounter[MAX_SPRITES];
LightningState g_lightning;

namespace
{

void setSectorShades(Sector &sec, int8_t shade, bool ceiling, bool floor)
{
    if (ceiling)
        sectorTrackedSet(sec.ceilingshade, shade);
    if (floor)
        sectorTrackedSet(sec.floorshade, shade);
}

// Every wall point of the sector moves by (dx, dy).
void moveSectorWalls(int32_t s, int32_t dx, int32_t dy)
{
    if (!sectorOk(s))
        return;
    const Sector &sec = sectorArray[s];
    // The range covers the sector's inner wall loops too. dragpoint also takes along the walls of
    // neighbouring sectors that share a point, so the map stays closed while the sector moves.
    for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        if (wallOk(w))
            dragpoint((int16_t)w, wallArray[w].x + dx, wallArray[w].y + dy, 0);
}

// Directions 10 y + step, 20 x - step, 30 y - step, 40 x + step.
void moveByDirection(int32_t s, int32_t direction, int32_t step)
{
    switch (direction)
    {
    case 10:
        moveSectorWalls(s, 0, step);
        break;
    case 20:
        moveSectorWalls(s, -step, 0);
        break;
    case 30:
        moveSectorWalls(s, 0, -step);
        break;
    case 40:
        moveSectorWalls(s, step, 0);
        break;
    default:
        break;
    }
}
int32_t reverse(int32_t direction)
{
    switch (direction)
    {
    case 10:
        return 30;
    case 30:
        return 10;
    case 20:
        return 40;
    case 40:
        return 20;
    default:
        return direction;
    }
}

// The bounding box of the sector's wall points, from -131072 to 131072 outwards.
struct Box
{
    int32_t minX = 131072, minY = 131072, maxX = -131072, maxY = -131072;
};
Box boxOf(int32_t s)
{
    Box b;
    if (!sectorOk(s))
        return b;
    const Sector &sec = sectorArray[s];
    for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
    {
        if (!wallOk(w))
            continue;
        b.minX = std::min(b.minX, wallArray[w].x);
        b.maxX = std::max(b.maxX, wallArray[w].x);
        b.minY = std::min(b.minY, wallArray[w].y);
        b.maxY = std::max(b.maxY, wallArray[w].y);
    }
    return b;
}

bool isScreen(int32_t tile)
{
    const int16_t id = idOf(tile);
    if (idIn(id, {TILEID_SCREENBREAK1, TILEID_SCREENBREAK2, TILEID_SCREENBREAK3, TILEID_SCREENBREAK4,
                  TILEID_SCREENBREAK5, TILEID_SCREENBREAK9, TILEID_SCREENBREAK10, TILEID_SCREENBREAK11,
                  TILEID_SCREENBREAK12, TILEID_SCREENBREAK13}))
        return true;
    return !Game_IsGt() && idIn(id, {TILEID_SCREENBREAK14, TILEID_SCREENBREAK15, TILEID_SCREENBREAK16,
                                     TILEID_SCREENBREAK17, TILEID_SCREENBREAK18, TILEID_SCREENBREAK19});
}
bool isLateScreen(int32_t tile)
{
    return idIn(idOf(tile), {TILEID_SCREENBREAK14, TILEID_SCREENBREAK15, TILEID_SCREENBREAK16, TILEID_SCREENBREAK17,
                             TILEID_SCREENBREAK18, TILEID_SCREENBREAK19});
}
bool isStatic(int32_t tile)
{
    return idIn(idOf(tile), {TILEID_SCREENBREAK6, TILEID_SCREENBREAK7, TILEID_SCREENBREAK8});
}

// Whether the map shows the tile on a ceiling, a floor or a wall, and the art has it. What the renderer drew
// differs between frame rates, renderers and a demo seek; the map is game state.
bool mapShows(int32_t tile)
{
    if (tile <= 0 || !tileOk(tile) || tileSizes[tile].x <= 0 || tileSizes[tile].y <= 0)
        return false;
    for (int32_t s = 0; s < sectorCount && s < MAX_SECTORS; s++)
        if (sectorArray[s].ceilingpicnum == tile || sectorArray[s].floorpicnum == tile)
            return true;
    for (int32_t w = 0; w < wallCount && w < MAX_WALLS; w++)
        if (wallArray[w].picnum == tile || wallArray[w].maskpicnum == tile)
            return true;
    return false;
}

// The torches' own generator (xorshift32), started at level entry: the system one is also drawn by the renderer,
// and draws from the gameplay one would move every other stream.
constexpr uint32_t TORCH_SEED = 0x9E3779B9u;
uint32_t torchRandom = TORCH_SEED;
uint32_t nextTorchRandom(void)
{
    // The state must not be zero, since shifts and exclusive ors of zero give zero for good; a
    // non-zero seed keeps it non-zero.
    uint32_t x = torchRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    torchRandom = x;
    return x;
}

int32_t viewPalette(void)
{
    const PlayerState *ps = playerOf(g_viewPlayer);
    return ps ? ps->viewPalette : 0;
}
int32_t viewVisibility(void)
{
    const PlayerState *ps = playerOf(g_viewPlayer);
    return ps ? ps->visibility : engineVisibility;
}

void lightningSectorShades(int32_t depth)
{
    for (int32_t k = 0; k < g_lightningCount && k < MAX_LIGHTNINGS; k++)
    {
        const int32_t s = g_lightnings.sector[k];
        if (!sectorOk(s))
            continue;
        Sector &sec = sectorArray[s];
        // A lower shade is brighter, so a depth of 8 turns a recorded shade of 10 into 2, and a
        // depth of 0 restores the recorded value. The walls take the sector's recorded shade, not
        // one of their own.
        const int8_t shade = (int8_t)(g_lightnings.shade[k] - depth);
        setSectorShades(sec, shade, true, true);
        for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            if (wallOk(w))
                wallTrackedSet(wallArray[w].shade, shade);
    }
}

} // namespace

void Sector_UpdateCyclers(void)
{
    // Runs from the last record down, so where two running cyclers share a sector the lower index
    // is written last and wins.
    for (int32_t k = std::min(g_cyclerCount, MAX_CYCLERS) - 1; k >= 0; k--)
    {
        CyclerRecord &c = g_cyclers[k];
        if (!sectorOk(c.sector))
            continue;
        Sector &sec = sectorArray[c.sector];
        // The sine swings the shade around shadeB and the result is held between shadeA and
        // shadeB. With shadeA 0 and shadeB 20, a sine part of -8 gives 12, while a positive part
        // gives 20, so the light rests at shadeB for about half the cycle.
        const int32_t g = c.shadeB + (SineTable[c.phase & 2047] >> 10);
        const int8_t x = (int8_t)(g <= c.shadeA ? c.shadeA : std::min<int32_t>(g, c.shadeB));
        // The phase moves on even while the cycler is off, so one switched on again joins the
        // cycle where it would have been. The mask on the table index keeps a wrapped or negative
        // phase in range.
        c.phase = (int16_t)(c.phase + sec.extra);
        if (c.on == 0)
            continue;
        for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            if (!wallOk(w) || wallArray[w].hitag == 1)
                continue;
            wallTrackedSet(wallArray[w].shade, x);
            const int16_t back = wallArray[w].backwall;
            if ((wallArray[w].cstat & 2) && wallOk(back))
                wallTrackedSet(wallArray[back].shade, x);
        }
        setSectorShades(sec, x, true, true);
    }
}

void Sector_AnimateWalls(void)
{
    const bool gt = Game_IsGt();
    if (Game_IsHt())
    {
        const PlayerState *ps = playerOf(g_viewPlayer);
        if (ps && ps->swaying == 1)
            for (int w = 0; w < wallCount; w++)
                if (isLabel(wallArray[w].picnum, GTTILE7873) || isLabel(wallArray[w].picnum, GTTILE7870))
                    wallTrackedSet(wallArray[w].xpan, (uint8_t)(wallArray[w].xpan + 6));
    }
    for (int32_t k = 0; k < g_animatedWallCount && k < MAX_ANIMATED_WALLS; k++)
    {
        AnimatedWall &a = g_animatedWalls[k];
        if (!wallOk(a.wall))
            continue;
        Wall &w = wallArray[a.wall];
        const int32_t t = w.picnum;
        if (isScreen(t))
        {
            // A screen turns to static with a chance of 16 in 256 per call. The tile it showed is
            // kept in tag, which is how the static branch finds its way back.
            if (((draw() & 255)) <= 15)
            {
                a.tag = w.picnum;
                wallTrackedSet(w.picnum, (int16_t)SCREENBREAK6);
            }
            continue;
        }
        if (gt && isLateScreen(t))
            continue;
        if (isStatic(t))
        {
            // Static with a remembered tile lasts one call and then returns to it. With a negative
            // tag, or on a FEMPIC2 or FEMPIC3 wall outside GT, it runs on through SCREENBREAK6, 7,
            // 8 and back to 6.
            const bool fem = !gt && (w.extra == FEMPIC2 || w.extra == FEMPIC3);
            if (a.tag >= 0 && !fem)
                wallTrackedSet(w.picnum, a.tag);
            else
                wallTrackedSet(w.picnum, (int16_t)(t == SCREENBREAK8 ? SCREENBREAK6 : t + 1));
            continue;
        }
        if (!(w.cstat & 0x10) || !inFrames(w.maskpicnum, W_FORCEFIELD, 0, 2))
            continue;
        // tag is the clock of the force field here, and its high bits set the scroll speed: 0 to
        // 1023 stands still, 1024 to 2047 moves by 1, 2048 to 3071 by 2. The pans wrap at 256.
        const int32_t shift = a.tag >> 10;
        wallTrackedSet(w.xpan, (uint8_t)(w.xpan - shift));
        wallTrackedSet(w.ypan, (uint8_t)(w.ypan - shift));
        if (w.extra == 1)
        {
            wallTrackedSet(w.extra, (int16_t)0);
            a.tag = 0;
            wallTrackedSet(w.maskpicnum, (int16_t)(W_FORCEFIELD + 1));
            continue;
        }
        // Adding 128 flips the tested bit on every call, so the two tiles alternate up to 2047.
        // After that the second tile holds until a draw below 32, 1 chance in 8, restarts the
        // clock at 128, 256, 512 or 1024.
        a.tag = (int16_t)(a.tag + 128);
        if (a.tag <= 2047)
            wallTrackedSet(w.maskpicnum, (int16_t)((a.tag & 128) ? W_FORCEFIELD : W_FORCEFIELD + 1));
        else if ((draw() & 255) >= 32)
            wallTrackedSet(w.maskpicnum, (int16_t)(W_FORCEFIELD + 1));
        else
        {
            const int32_t r = draw();
            a.tag = (int16_t)(128 << (r & 3));
        }
    }
}

void Sector_FlickerTorches(void)
{
    // One draw serves every torch, so they flicker together by either 0 or 8 shades.
    const int32_t r = (int32_t)((nextTorchRandom() >> 16) & 8);
    for (int32_t k = 0; k < g_torchCount && k < MAX_TORCHES; k++)
    {
        const int32_t s = g_torches.sector[k];
        if (!sectorOk(s))
            continue;
        Sector &sec = sectorArray[s];
        const int8_t c = (int8_t)(g_torches.shade[k] - r);
        const int32_t type = g_torches.type[k];
        // Type 0 lights ceiling, floor and walls, 1 ceiling and walls, 2 floor and walls, 3 walls,
        // 4 ceiling, 5 floor. Another type changes nothing.
        setSectorShades(sec, c, type == 0 || type == 1 || type == 4, type == 0 || type == 2 || type == 5);
        if (type >= 0 && type <= 3)
            for (int w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
                if (wallOk(w) && wallArray[w].lotag != 1)
                    wallTrackedSet(wallArray[w].shade, c);
    }
}

void Sector_UpdateLightning(void)
{
    if (!Game_IsGt())
        return;
    LightningState &l = g_lightning;
    // The flashes start from what the map shows, not from what was drawn, so that their gameplay draws and the
    // sector shades follow the tics alone. Which thunder sound plays is heard only.
    if (l.skyFlash)
    {
        // From 256 in steps of 4, the countdown passes below zero on the 65th call after the
        // start.
        l.skyCounter -= 4;
        if (l.skyCounter < 0)
        {
            l.brightness = g_settings.brightness >> 2;
            l.skyFlash = 0;
            paletteSetCurrent((uint8_t)l.brightness, (uint8_t)viewPalette(), 0);
            engineVisibility = viewVisibility();
        }
    }
    else if (mapShows(GTTILE2577))
    {
        engineVisibility = 256;
        // The upper 16 bits must exceed 65000, which leaves 535 of 65536 values, about one tic in
        // 122. The map test comes first, so a map without the tile uses up no draw here.
        if (Game_NextSeed() > 0xFDE8FFFFu)
        {
            l.skyCounter = 256;
            l.skyFlash = 1;
            const int32_t n = 351 + (int32_t)(Screen_CosmeticRandom() % 3);
            if (soundDefined(n))
                S_PlayGlobalSound(n);
        }
    }
    else
    {
        l.brightness = g_settings.brightness >> 2;
        engineVisibility = viewVisibility();
    }

    if (l.sectorFlash)
    {
        l.sectorCounter -= 4;
        if (l.sectorCounter < 0)
        {
            l.sectorFlash = 0;
            lightningSectorShades(0);
        }
    }
    else if (mapShows(GTTILE2562) && Game_NextSeed() > 0xFDE8FFFFu)
    {
        l.sectorCounter = 256;
        l.sectorFlash = 1;
        const int32_t n = 351 + (int32_t)(Screen_CosmeticRandom() % 3);
        if (soundDefined(n))
            S_PlayGlobalSound(n);
    }

    // A flash started above already flickers in the same call, and one that just ended is skipped,
    // so the restored palette and visibility stand.
    if (l.skyFlash)
    {
        const uint32_t v = Game_NextSeed();
        // Brightness climbs by 0 or 4 and falls back to 0 once it passes 8, for example 0, 4, 8,
        // 0.
        l.brightness += (int32_t)((v >> 16) & 4);
        engineVisibility = 2048;
        if (l.brightness > 8)
            l.brightness = 0;
        paletteSetCurrent((uint8_t)l.brightness, (uint8_t)viewPalette(), 0);
    }
    if (l.sectorFlash)
    {
        // The depth is the random part alone: the torch record the old rule added is stale without torches.
        const uint32_t v = Game_NextSeed();
        lightningSectorShades((int32_t)((v >> 16) & 8));
    }
}

void Sector_MoveMinecarts(void)
{
    MinecartSector &m = g_minecarts;
    for (int32_t k = 0; k < g_minecartCount && k < MAX_MINECARTS; k++)
    {
        const int32_t step = std::max(m.speed[k], 2);
        if (m.state[k] == 1)
        {
            m.remaining[k] -= step;
            // The step that would use up the distance is not taken. With distance 100 and step 30
            // the cart moves at 70, 40 and 10, then turns; the way back drops the same last step,
            // so it ends where it began.
            if (m.remaining[k] > 0)
                moveByDirection(m.sector[k], m.direction[k], step);
            else
            {
                m.remaining[k] = m.distance[k];
                m.state[k] = 2;
                m.direction[k] = reverse(m.direction[k]);
            }
        }
        // Not an else: a cart that turned just above takes its first step back in this same call,
        // while a turn from state 2 to 1 waits for the next call.
        if (m.state[k] == 2)
        {
            m.remaining[k] -= step;
            if (m.remaining[k] > 0)
                moveByDirection(m.sector[k], m.direction[k], step);
            else
            {
                m.remaining[k] = m.distance[k];
                m.state[k] = 1;
                m.direction[k] = reverse(m.direction[k]);
            }
        }
        const int32_t inner = m.innerSector[k];
        if (!sectorOk(inner))
            continue;
        // Enemies in the inner sector are put at the middle of its box on each call, so they ride
        // with the cart; their height is kept.
        const Box b = boxOf(inner);
        const bool none = sectorArray[inner].wallcount <= 0;
        const int32_t cx = none ? 0 : (b.minX + b.maxX) >> 1;
        const int32_t cy = none ? 0 : (b.minY + b.maxY) >> 1;
        // Moving a sprite relinks it: take the next link first.
        for (int j = spriteLists.sectorHead[inner], next; j >= 0; j = next)
        {
            next = spriteLists.sectorNext[j];
            const int32_t tile = spriteArray[j].picnum;
            if (tile < 0 || tile >= GAME_TILE_COUNT || !(g_tile[tile].flags & TILEFLAG_ENEMY_MASK))
                continue;
            const WorldPosition pos{cx, cy, spriteArray[j].z};
            spriteSetPosition((int16_t)j, &pos);
        }
    }
}

void Sector_MoveJailDoors(void)
{
    JailDoorSector &d = g_jailDoors;
    for (int32_t k = 0; k < g_jailDoorCount && k < MAX_JAIL_DOORS; k++)
    {
        if (d.state[k] != 1 && d.state[k] != 3)
            continue;
        const int32_t step = std::max(d.speed[k], 2);
        d.remaining[k] -= step;
        if (d.remaining[k] > 0)
            moveByDirection(d.sector[k], d.direction[k], step);
        else
        {
            // Unlike a cart, a door stops here: state 1 ends in 2 and state 3 in 0. remaining
            // stays 0, so a new move has to set the distance along with the state. The direction
            // is already turned for the way back.
            d.remaining[k] = 0;
            d.state[k] = d.state[k] == 1 ? 2 : 0;
            d.direction[k] = reverse(d.direction[k]);
        }
    }
}

void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player)
{
    if (!Game_IsGt() || !wallOk(wall) || !sectorOk(sector))
        return;
    // The block is the sector beyond the wall: a one-sided wall has none.
    const int32_t block = wallArray[wall].backsector;
    if (!sectorOk(block))
        return;
    int32_t a = sectorArray[sector].hitag;
    if (a > 16)
        a = 16;
    if (a == 0)
        a = 4;
    const int32_t f = a + 1;
    const Box b = boxOf(block);
    const bool free = sectorContainsPoint(b.minX - f, b.minY - f, (int16_t)sector) == 1 &&
                      sectorContainsPoint(b.maxX + f, b.minY - f, (int16_t)sector) == 1 &&
                      sectorContainsPoint(b.minX - f, b.maxY + f, (int16_t)sector) == 1 &&
                      sectorContainsPoint(b.maxX + f, b.maxY + f, (int16_t)sector) == 1;
    // The block advances by a when its box, widened by a + 1, has all four corners inside the
    // sector. Otherwise it backs off by a - 2, so with a of 4 it goes 4 forward or 2 back.
    const int32_t d = free ? a : -(a - 2);
    int32_t dx = 0, dy = 0;
    switch (wallArray[wall].lotag)
    {
    case 40:
        dy = -d;
        break;
    case 41:
        dx = -d;
        break;
    case 42:
        dy = d;
        break;
    case 43:
        dx = d;
        break;
    default:
        break;
    }
    if (free)
    {
        const PlayerState *ps = playerOf(player);
        if (ps && !S_IsPlayingOnSprite(ps->spriteIndex, 389))
            play(389, ps->spriteIndex);
    }
    moveSectorWalls(block, dx, dy);
}

void Sector_PlaySoundAtPlayer(int32_t sound, int32_t player)
{
    const PlayerState *ps = playerOf(player);
    if (ps)
        play(sound, ps->spriteIndex);
}

void Sector_ResetLevelEffects(void)
{
    memset(g_spriteHitCounter, 0, sizeof(g_spriteHitCounter));
    g_lightning = LightningState{};
    g_lightning.brightness = g_settings.brightness >> 2;
    // Restarting the seed gives the torches the same flicker sequence in each run of a level.
    torchRandom = TORCH_SEED;
    g_htCountdown = 0;
    g_htDelayedTileSprite = -1;
}
