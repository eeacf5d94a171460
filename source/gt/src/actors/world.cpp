// The per-tic world update: the passes in their fixed order with the timing figures, and the sleeping actors.
#include "world.h"

#include "actordata.h"
#include "actormove.h"
#include "actorphysics.h"
#include "actorsounds.h"
#include "effectors.h"
#include "gametiles.h"
#include "projectiles.h"

#include "conscript.h"
#include "gamestate.h"
#include "grpinfo.h"
#include "levelsetup.h"
#include "playerstate.h"
#include "sectors.h"

#include "baselayer.h"
#include "changecount.h"
#include "collision.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tables.h"

double g_moveWorldTime = 0.0;
double g_moveActorsTime = 0.0;
int32_t g_gtWorldUpdateValue = 0;
void (*g_worldStepObserver)(int32_t step) = nullptr;

namespace
{

// Runs before the pass it names, so an observer sees the world as the previous step left it.
void beginStep(int32_t step)
{
    if (g_worldStepObserver)
        g_worldStepObserver(step);
}

double averaged(double old, long double start)
{
    const double sample = (double)(timerMillisecondsPrecise() - start);
    return 0.967 * old + 0.033 * sample;
}

// Each call uses up one seed, so adding, dropping or reordering draws changes what later draws
// return.
int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

// The unsigned compare turns a negative tile into a huge one, so one test guards both ends of
// g_tile.
bool isEnemyTile(int32_t tile)
{
    return (uint32_t)tile < (uint32_t)GAME_TILE_COUNT && (g_tile[tile].flags & TILEFLAG_ENEMY_MASK) != 0;
}

// The exclusive or lets an actor's own flag switch a tile's flag off as well as on: 0x200 in both
// gives 0.
int32_t effectiveFlags(int sprite)
{
    const int32_t tile = spriteArray[sprite].picnum;
    const int32_t tileFlags = (uint32_t)tile < (uint32_t)GAME_TILE_COUNT ? g_tile[tile].flags : 0;
    return tileFlags ^ g_actor[sprite].flags;
}

// The shade of a sprite that takes its light from the sky when the ceiling is parallaxed, else from the floor.
int8_t sectorLightShade(const Sector &sec)
{
    return (sec.ceilingflags & 1) ? sec.ceilingshade : sec.floorshade;
}

// Barrels and cans that wake up as fixtures, without a sound.
bool wakesAsFixture(int16_t id)
{
    switch (id)
    {
    case TILEID_WOODENHORSE:
    case TILEID_HORSEONSIDE:
    case TILEID_RUBBERCAN:
    case TILEID_NUKEBARREL:
    case TILEID_NUKEBARRELDENTED:
    case TILEID_NUKEBARRELLEAKED:
    case TILEID_CANWITHSOMETHING:
    case TILEID_EXPLODINGBARREL:
    case TILEID_FIREBARREL:
    case TILEID_FIREVASE:
        return true;
    case TILEID_TRIPBOMB:
    case TILEID_CANWITHSOMETHING2:
    case TILEID_CANWITHSOMETHING3:
    case TILEID_CANWITHSOMETHING4:
        return !Game_IsGt();
    default:
        return false;
    }
}

// The status change takes the sprite off the list being walked, so a caller in a loop must have
// read the next link first.
void wake(int sprite)
{
    g_actor[sprite].sleepTimer = 0;
    Actor_PlayWakeSound(sprite);
    spriteChangeStatus(sprite, 1);
}

enum class SightStep
{
    NextSprite,
    ShadeAndNoise,
};

// Steps 4 to 6 of a sleeper whose counter is due; what the pass does next.
SightStep sightTest(int i, const PlayerState &ps, int32_t *skip)
{
    const bool gt = Game_IsGt();
    Sprite &s = spriteArray[i];
    const bool enemy = isEnemyTile(s.picnum);
    const int32_t bx = ps.previousPosition[0], by = ps.previousPosition[1], bz = ps.previousPosition[2];
    int32_t sight = 0;
    if (enemy)
    {
        // Shifts the player's point by -63 to +64: a masked draw of 0 adds 64, one of 127
        // subtracts 63.
        const int32_t px = bx + 64 - (draw() & 127);
        const int32_t py = by + 64 - (draw() & 127);
        // The search works on a copy, so the player's own sector stays as it is. When the point
        // lies in no sector the sleeper is passed over with its counter kept, so it can be due
        // again on the next tic.
        int16_t playerSector = ps.sector;
        sectorFindForPoint(px, py, &playerSector);
        if (playerSector < 0)
            return SightStep::NextSprite;
        const int32_t sx = s.x + 64 - (draw() & 127);
        const int32_t sy = s.y + 64 - (draw() & 127);
        // A local copy: writing the refound sector into the sprite would bypass its sector list.
        int16_t spriteSector = s.sectnum;
        sectorFindForPoint(sx, sy, &spriteSector);
        const bool facingTest = gt && s.palnum != 33 && !(effectiveFlags(i) & TILEFLAG_GT_WAKE) &&
                                !(Game_IsHt() && s.picnum == MINION && s.palnum == 8);
        if (facingTest)
        {
            // The sign tells whether the player is in front. At angle 0 only the x difference
            // counts, so a player at a smaller x gives a negative result and is behind. The
            // products are 64 bits wide because a table value times a map distance can overflow
            // 32.
            const int64_t dot =
                (int64_t)SineTable[(s.ang + 512) & 2047] * (px - sx) + (int64_t)SineTable[s.ang & 2047] * (py - sy);
            if (dot < 0)
            {
                // A player behind the sleeper counts as unseen: the count starts again, and the
                // cleared skip flag lets later GT sleepers that are not due reach shadeAndNoise.
                g_actor[i].sleepTimer = 0;
                *skip = 0;
                return SightStep::ShadeAndNoise;
            }
        }
        // z grows downwards, so subtracting lifts both ends of the sight line by a random height.
        const int32_t playerZ = bz - (draw() & 8191);
        const int32_t spriteZ = s.z - (draw() % 13312);
        sight = engineLineOfSight(sx, sy, spriteZ, spriteSector, px, py, playerZ, ps.sector);
    }
    else
    {
        // The draws are stored first because C++ leaves the evaluation order of call arguments
        // open; here the player's height must take the first one.
        const int32_t r1 = draw();
        const int32_t r2 = draw();
        sight =
            engineLineOfSight(s.x, s.y, s.z - ((r2 & 31) << 8), s.sectnum, bx, by, bz - ((r1 & 31) << 8), ps.sector);
    }
    *skip = sight;
    if (!sight)
    {
        g_actor[i].sleepTimer = 0;
        return SightStep::ShadeAndNoise;
    }
    // World_MoveSleepers has already checked the sector number.
    const Sector &sec = sectorArray[s.sectnum];
    if (wakesAsFixture(GameTiles_IdOf(s.picnum)))
    {
        spriteTrackedSet(s.shade, sectorLightShade(sec));
        g_actor[i].sleepTimer = 0;
        spriteChangeStatus(i, 6);
    }
    else if (!((effectiveFlags(i) & 0x200) && (sec.lotag & 0x4000)))
        wake(i);
    // A GT sleeper that saw the player is finished for this tic, even if the sector rule above
    // kept it asleep. That one keeps its counter and stays due.
    return gt ? SightStep::NextSprite : SightStep::ShadeAndNoise;
}

void shadeAndNoise(int i, const PlayerState &ps)
{
    Sprite &s = spriteArray[i];
    if (isEnemyTile(s.picnum))
        spriteTrackedSet(s.shade, sectorLightShade(sectorArray[s.sectnum]));
    if (!Game_IsGt() || !ps.noiseActive)
        return;
    if (s.palnum == 30 || s.palnum == 32 || s.palnum == 33 || (Game_IsHt() && s.palnum == 8))
        return;
    // The noise reaches a square, edges excluded: centre 1000 and radius 500 cover 501 to 1499 on
    // each axis. 64 bits keep the sums from overflowing.
    const int64_t r = ps.noiseRadius;
    if ((int64_t)ps.noiseX - r < s.x && s.x < (int64_t)ps.noiseX + r && (int64_t)ps.noiseY - r < s.y &&
        s.y < (int64_t)ps.noiseY + r)
        wake(i);
}

} // namespace

void World_MoveSleepers(void)
{
    const bool gt = Game_IsGt();
    // The flag is carried from one sleeper to the next: in GT a sight test's result decides
    // whether the following sleepers that are not due are shaded and hear noise.
    int32_t skip = gt ? g_gtWorldUpdateValue : 0;
    for (int i = spriteLists.statusHead[2], next; i >= 0; i = next)
    {
        // Read before the sprite is handled, since waking moves it to another list.
        next = spriteLists.statusNext[i];
        const Sprite &s = spriteArray[i];
        if ((uint32_t)s.sectnum >= (uint32_t)sectorCount)
            continue;
        int32_t distance = 0;
        const int32_t p = Actor_NearestPlayer(i, &distance);
        const PlayerState *ps = (uint32_t)p < (uint32_t)MAX_PLAYERS ? g_playerState[p] : nullptr;
        if (!ps || (uint32_t)ps->spriteIndex >= (uint32_t)MAX_SPRITES || spriteArray[ps->spriteIndex].extra < 1)
            continue;
        bool due = false;
        if (distance < 30000)
        {
            // Nearer sleepers are tested sooner: at distance 10240 the counter must reach 40, at
            // 2560 only 10.
            g_actor[i].sleepTimer = (int16_t)(g_actor[i].sleepTimer + 1);
            due = g_actor[i].sleepTimer >= (distance >> 8);
        }
        if (due)
        {
            if (sightTest(i, *ps, &skip) == SightStep::NextSprite)
                continue;
        }
        else if (gt && skip != 0)
            continue;
        shadeAndNoise(i, *ps);
    }
}

void G_MoveWorld(void)
{
    const long double start = timerMillisecondsPrecise();

    beginStep(WORLD_STEP_SLEEPERS);
    World_MoveSleepers();
    beginStep(WORLD_STEP_PROJECTILES);
    World_MoveProjectiles();
    beginStep(WORLD_STEP_TRANSPORTERS);
    World_MoveTransporters();
    beginStep(WORLD_STEP_PLAYER_SPRITES);
    World_MovePlayerSprites();
    beginStep(WORLD_STEP_FALLERS);
    World_MoveFallers();
    beginStep(WORLD_STEP_MISC);
    World_MoveMiscSprites();

    beginStep(WORLD_STEP_ACTORS);
    // This inner timing covers G_MoveActors alone and is also part of the whole update's time.
    const long double actorsStart = timerMillisecondsPrecise();
    G_MoveActors();
    g_moveActorsTime = averaged(g_moveActorsTime, actorsStart);

    // Its sprites only need a walk of their own list.
    beginStep(WORLD_STEP_STATUS14);
    for (int i = spriteLists.statusHead[14], next; i >= 0; i = next)
        next = spriteLists.statusNext[i];

    // The effectors add the conveyors' push afresh.
    beginStep(WORLD_STEP_CONVEYORS);
    for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        if (PlayerState *ps = g_playerState[p])
            ps->pushVelocity[0] = ps->pushVelocity[1] = 0;

    beginStep(WORLD_STEP_EFFECTORS);
    World_MoveEffectors();
    beginStep(WORLD_STEP_WAVE_FLOORS);
    World_TiltWaveFloors();
    beginStep(WORLD_STEP_FIXTURES);
    World_MoveFixtures();
    beginStep(WORLD_STEP_ANIMATIONS);
    Sector_RunAnimations();
    beginStep(WORLD_STEP_EMITTERS);
    World_MoveEmitters();
    // The observer is told of this step only when the lightning really runs.
    if (Game_IsGt() && g_numPlayers <= 1 && g_levelThunder != 0)
    {
        beginStep(WORLD_STEP_LIGHTNING);
        Sector_UpdateLightning();
    }

    g_moveWorldTime = averaged(g_moveWorldTime, start);
}
