// Set-up of the actor mover's tests: the physics world with a player, actors in status lists built by code,
// the level globals the mover reads put back, and the gameplay generator mirrored for expected draws.
#pragma once

#include "physicsworld.h"

#include "actormove.h"
#include "cheats.h"
#include "concompile.h"
#include "gametic.h"
#include "sectors.h"
#include "tiles.h"

#include <gtest/gtest.h>

struct MoverWorld : PhysicsWorld
{
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        g_monsterToggle = 0;
        g_enemyResize = 0;
        g_gtSwitchFlag = 0;
        g_slotMachinePrizes = 0;
        g_earthquakeTime = 0;
        g_everyOtherTime = 0;
        g_markerRespawnTime = 128;
        g_settings.playerCount = 1;
        // Every tile has a size, so that a sprite's own height keeps its floor query off itself.
        for (TileSize &t : tileSizes)
            t = {16, 16};
        player = addPlayer(0, 0, 3000, 3000, 0);
    }
    void TearDown() override
    {
        g_monsterToggle = 0;
        g_gtSwitchFlag = 0;
        PhysicsWorld::TearDown();
    }

    // A sprite of the status list with the ActorData a spawned actor starts with.
    int actorAt(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t statnum = 1)
    {
        const int i = mapSprite(sector, x, y, z, tile, statnum);
        ActorData &a = g_actor[i];
        a = ActorData{};
        a.hitDamage = -1;
        a.hitTile = -1;
        a.hitOwner = -1;
        a.stayPutSector = -1;
        a.floorZ = sectorArray[sector].floorz;
        a.ceilingZ = sectorArray[sector].ceilingz;
        spriteArray[i].clipdist = 32;
        return i;
    }
    // Gives the tile a script that ends at once (its move step counts word 0 up).
    void giveScript(int32_t tile)
    {
        giveActor(tile, 0);
        script[scriptUsed++] = CON_ENDA;
    }
    // Runs the mover n times.
    static void tics(int n)
    {
        for (int k = 0; k < n; k++)
            G_MoveActors();
    }
    static bool used(int i) { return spriteArray[i].statnum != SPRITE_FREE; }
    // The sprites in use with the tile.
    static int countTile(int32_t tile)
    {
        int n = 0;
        for (int i = 0; i < MAX_SPRITES; i++)
            if (used(i) && spriteArray[i].picnum == tile)
                n++;
        return n;
    }
    static int firstOfTile(int32_t tile)
    {
        for (int i = 0; i < MAX_SPRITES; i++)
            if (used(i) && spriteArray[i].picnum == tile)
                return i;
        return -1;
    }
    // A mirror of the gameplay generator from a seed.
    struct Draws
    {
        uint32_t seed;
        int32_t next()
        {
            seed = seed * 27584621u + 1u;
            return (int32_t)(seed >> 16);
        }
    };
    void hitWith(int i, int32_t tile, int16_t damage)
    {
        g_actor[i].hitTile = (int16_t)tile;
        g_actor[i].hitDamage = damage;
        g_actor[i].hitOwner = (int16_t)player;
    }
    PlayerState &ps0(void) { return *g_playerState[0]; }

    int player = -1;
};
