// Set-up of the effector tests: the physics world with maps built by code around moving sectors, effectors placed
// and readied by hand as the level's set-up leaves them, and the pass run tic by tic.
#pragma once

#include "physicsworld.h"

#include "effectors.h"
#include "gametic.h"
#include "interp.h"
#include "levelsetup.h"
#include "playerlogic.h"
#include "sectorquery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct EffectorWorld : PhysicsWorld
{
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        memset(g_actor, 0, sizeof(g_actor));
        memset(g_spawnPoints, 0, sizeof(g_spawnPoints));
        g_movingSectorPoints.count = 0;
        g_earthquakeTime = 0;
        g_globalRandom = 0;
        g_hulkDropsLeft = g_ufoDropsLeft = g_ufoTimer = 0;
        g_htEndSequence = 0;
        g_settings.playerCount = 1;
        Interp_Clear();
    }
    void TearDown() override
    {
        Interp_Clear();
        PhysicsWorld::TearDown();
    }

    // A room from (0, 0) to (8192, 8192) with a square hole from (lo, lo) to (hi, hi) filled by sector 1; sector 0
    // is the room. Floors at 0, ceilings at -16384 unless given.
    static void buildRoomWithInner(int32_t lo, int32_t hi, int32_t innerCeiling = -16384, int32_t innerFloor = 0)
    {
        WorldBuilder b;
        b.sector(WorldBuilder::box(0, 0, 8192, 8192), -16384, 0);
        WorldBuilder::Loop hole = WorldBuilder::box(lo, lo, hi, hi);
        std::reverse(hole.begin(), hole.end());
        b.loop(0, hole);
        b.sector(WorldBuilder::box(lo, lo, hi, hi), innerCeiling, innerFloor);
        b.link();
    }

    // An effector as the set-up leaves it: invisible, its own owner, yvel the sector's extra, on status 3.
    int effector(int sector, int32_t x, int32_t y, int32_t z, int16_t lotag, int16_t hitag = 0)
    {
        const int i = mapSprite(sector, x, y, z, SECTOREFFECTOR, 3);
        g_actor[i] = ActorData{};
        Sprite &s = spriteArray[i];
        s.cstat = 0x8000;
        s.xsize = s.ysize = 0;
        s.lotag = lotag;
        s.hitag = hitag;
        s.owner = (int16_t)i;
        s.vely = sectorArray[sector].extra;
        g_actor[i].hitDamage = -1;
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        return i;
    }

    // The moving-sector registration: the sector's wall points relative to the effector, first entry in word 1.
    static void registerWalls(int e)
    {
        const Sprite &s = spriteArray[e];
        const Sector &sec = sectorArray[s.sectnum];
        g_actor[e].scriptWord[1] = g_movingSectorPoints.count;
        for (int k = sec.firstwall; k < sec.firstwall + sec.wallcount; k++)
        {
            g_movingSectorPoints.points[g_movingSectorPoints.count][0] = wallArray[k].x - s.x;
            g_movingSectorPoints.points[g_movingSectorPoints.count][1] = wallArray[k].y - s.y;
            g_movingSectorPoints.count++;
        }
    }

    // A prop resting on the floor of the sector (status 0), its floor height noted.
    int prop(int sector, int32_t x, int32_t y, int32_t z, int32_t tile = TEDDYBEAR, int16_t statnum = 0)
    {
        const int i = mapSprite(sector, x, y, z, tile, statnum);
        g_actor[i] = ActorData{};
        g_actor[i].floorZ = sectorArray[sector].floorz;
        g_actor[i].ceilingZ = sectorArray[sector].ceilingz;
        g_actor[i].hitDamage = -1;
        return i;
    }

    // A player standing on the floor of the sector.
    PlayerState &standingPlayer(int p, int sector, int32_t x, int32_t y)
    {
        addPlayer(p, sector, x, y, sectorArray[sector].floorz);
        PlayerState &ps = *g_playerState[p];
        ps.onGround = 1;
        ps.floorZ = sectorArray[sector].floorz;
        ps.ceilingZ = sectorArray[sector].ceilingz;
        ps.bobOrigin[0] = x;
        ps.bobOrigin[1] = y;
        return ps;
    }

    static void run(int tics)
    {
        for (int t = 0; t < tics; t++)
            World_MoveEffectors();
    }

    // The first points of the sector's walls.
    static std::vector<std::pair<int32_t, int32_t>> points(int sector)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        const Sector &sec = sectorArray[sector];
        for (int k = sec.firstwall; k < sec.firstwall + sec.wallcount; k++)
            out.push_back({wallArray[k].x, wallArray[k].y});
        return out;
    }

    static bool isFree(int sprite) { return spriteArray[sprite].statnum == SPRITE_FREE; }

    // The number of draws between two seeds (at most the limit).
    static int drawsBetween(uint32_t from, uint32_t to, int limit = 10000)
    {
        for (int n = 0; n <= limit; n++, from = from * 27584621u + 1u)
            if (from == to)
                return n;
        return -1;
    }
};
