// Set-up of the physics, damage and interpolation tests: the actor world with its players, queues and tile sizes
// put back, and builders of the worlds these tests need (a corridor of sectors, a stacked pair, rooms apart).
#pragma once

#include "actorworld.h"

#include "actorphysics.h"
#include "collision.h"
#include "engine.h"
#include "network.h"
#include "spawn.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

struct PhysicsWorld : ActorWorld
{
    void SetUp() override
    {
        ActorWorld::SetUp();
        for (int p = 0; p < MAX_PLAYERS; p++)
        {
            g_playerListNext[p] = -1;
            if (g_playerState[p])
                *g_playerState[p] = PlayerState{};
            if (g_player[p].input)
                *g_player[p].input = InputRecord{};
        }
        Player_Allocate(0);
        g_viewPlayer = 0;
        engineCompatMode = 0;
        g_spriteQueueSize = 64;
        DeletionRing.writePosition = 0;
        Actor_ClearDeletionRing();
        g_movingSectorPoints.count = 0;
        memset(tileSizes, 0, sizeof(tileSizes));
    }
    void TearDown() override
    {
        memset(tileSizes, 0, sizeof(tileSizes));
        g_playerListNext[0] = -1;
        ActorWorld::TearDown();
    }

    // A player with a sprite at the position (the sprite's feet; the view PlayerHeight above them).
    int addPlayer(int p, int sector, int32_t x, int32_t y, int32_t z, int16_t health = 100)
    {
        Player_Allocate(p);
        PlayerState &ps = *g_playerState[p];
        ps = PlayerState{};
        int i = mapSprite(sector, x, y, z, APLAYER, 10);
        spriteArray[i].vely = (int16_t)p;
        spriteArray[i].extra = health;
        spriteArray[i].owner = (int16_t)i;
        ps.spriteIndex = (int16_t)i;
        ps.sector = (int16_t)sector;
        ps.cameraSprite = -1;
        ps.lastAttacker = -1;
        int32_t view[3] = {x, y, z - PlayerHeight};
        for (int k = 0; k < 3; k++)
            ps.position[k] = ps.previousPosition[k] = view[k];
        return i;
    }

    // Connects the players in this order as the list from player 0.
    static void linkPlayers(const std::vector<int> &order)
    {
        for (int p = 0; p < MAX_PLAYERS; p++)
            g_playerListNext[p] = -1;
        for (size_t k = 0; k + 1 < order.size(); k++)
            g_playerListNext[order[k]] = order[k + 1];
    }

    // n square sectors of the side in a row along x from (0, 0), each joined to the next; every sector has the
    // given floor and ceiling. The walls of sector k are k*4 + 0 (north), 1 (east), 2 (south), 3 (west).
    static void buildCorridor(int n, int32_t side = 256, int32_t ceilingz = -8192, int32_t floorz = 0)
    {
        WorldBuilder b;
        for (int k = 0; k < n; k++)
            b.sector(WorldBuilder::box(k * side, 0, (k + 1) * side, side), ceilingz, floorz);
        // Joined by hand: the builder's search over all walls is slow for long rows.
        for (int k = 0; k + 1 < n; k++)
        {
            Wall &east = wallArray[k * 4 + 1];
            Wall &west = wallArray[(k + 1) * 4 + 3];
            east.backwall = (int16_t)((k + 1) * 4 + 3);
            east.backsector = (int16_t)(k + 1);
            west.backwall = (int16_t)(k * 4 + 1);
            west.backsector = (int16_t)k;
        }
    }

    // Sector 0 (upper, floor 0) stacked over sector 1 (lower, ceiling 0, floor 8192), both over (0..4096)^2.
    static void buildStackedPair(int16_t upperLotag, int16_t lowerLotag)
    {
        WorldBuilder b;
        b.sector(WorldBuilder::box(0, 0, 4096, 4096), -16384, 0);
        b.sector(WorldBuilder::box(0, 0, 4096, 4096), 0, 8192);
        sectorArray[0].floorflags |= SECTOR_STACKED;
        sectorArray[0].floorxpan = 0;
        sectorArray[1].ceilingflags |= SECTOR_STACKED;
        sectorArray[1].ceilingxpan = 0;
        sectorArray[0].lotag = upperLotag;
        sectorArray[1].lotag = lowerLotag;
        stackRebuildGroups(0);
    }
};
