// thornvel-gl's missed-write check over the projectile and fixture passes: every sprite and sector write counts.
#include "physicsworld.h"

#include "changecount.h"
#include "concompile.h"
#include "gametic.h"
#include "projectiles.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

// Sets up projectiles and fixtures in two sectors, then runs both passes for sixty tics and checks
// after each that changed records were counted. collect gathers the names of missed records in
// this set, which the last check prints once each. Everything is placed before the snapshot, since
// later set-up writes would be mixed with those of the passes.
std::set<std::string> missed;

void collect(ChangeKind kind, int32_t index)
{
    // The position of each name must equal its ChangeKind value.
    static const char *const names[] = {"sprite", "sector", "wall"};
    missed.insert(std::string(names[kind]) + " " + std::to_string(index));
}

struct PassSweep : PhysicsWorld
{
    // Fills in by hand the sprite and actor fields the passes start from. No hit is pending
    // (hitDamage is -1), and the floor and ceiling heights come from the sector's own values, not
    // from a slope.
    int place(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t status, int16_t ang = 0,
              int16_t xvel = 0, int16_t zvel = 0)
    {
        const int i = mapSprite(sector, x, y, z, tile, status);
        Sprite &s = spriteArray[i];
        s.ang = ang;
        s.velx = xvel;
        s.velz = zvel;
        s.vely = -1;
        s.extra = 30;
        g_actor[i].hitDamage = -1;
        g_actor[i].stayPutSector = -1;
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        return i;
    }
};

TEST_F(PassSweep, EveryWriteOfTheProjectileAndFixturePassesIsCounted)
{
    g_blastRadiusRocket = 1780;
    g_blastRadiusSeeNine = 2048;
    addPlayer(0, 0, 2000, 2000, 0);
    // The mirror wall, the sloped floor and the HURTRAIL floor give the projectiles special
    // surfaces to meet besides plain ones.
    wallArray[3].picnum = (int16_t)MIRROR;
    sectorArray[1].floorslope = 2048;
    sectorArray[0].floorpicnum = (int16_t)HURTRAIL;
    for (int k = 0; k < 6; k++)
    {
        // Angle and vertical speed vary with k, from angle 0 and zvel -400 to angle 1500 and zvel
        // 600, so the shots spread out and meet different surfaces.
        place(0, 500 + k * 500, 1000, -4096, RPG, 4, (int16_t)(k * 300), 500, (int16_t)(k * 200 - 400));
        place(0, 500 + k * 500, 3000, -4096, FREEZEBLAST, 4, (int16_t)(k * 350 + 100), 700, 600);
        place(1, 5000 + k * 400, 2000, -4096, FIRELASER, 4, (int16_t)(k * 340), 300, 50);
    }
    const int owner = place(0, 3000, 3000, -2000, LIZTROOP, 1, 700);
    const int tongue = place(0, 3000, 3000, -9000, TONGUE, 4);
    // place takes no owner, so the link from the tongue to its LIZTROOP is made afterwards.
    spriteArray[tongue].owner = (int16_t)owner;
    place(0, 2100, 2000, -4000, BOLT1, 6);
    place(0, 2200, 2000, -4000, SIDEBOLT1, 6);
    place(0, 1500, 1500, -100, TRASH, 6);
    const int tire = place(0, 2500, 2500, 0, TIRE, 6);
    g_actor[tire].scriptWord[0] = 1;
    const int nine = place(0, 3000, 3000, 0, SEENINE, 6);
    spriteArray[nine].shade = -31;
    spriteArray[nine].lotag = 6;
    const int shock = place(1, 6000, 3000, 2048, DOORSHOCK, 6);
    (void)shock;

    missed.clear();
    changeSweepSnapshot();
    for (int t = 0; t < 60; t++)
    {
        // Drawn once per tic ahead of both passes, so they share one value and each tic gets a new
        // one.
        g_globalRandom = (int32_t)(Game_NextSeed() >> 16);
        World_MoveProjectiles();
        World_MoveFixtures();
        EXPECT_EQ(changeSweep(collect), 0) << "tic " << t;
    }
    std::string list;
    for (const std::string &m : missed)
        list += m + "; ";
    EXPECT_TRUE(missed.empty()) << "changed without a count: " << list;
}

} // namespace
