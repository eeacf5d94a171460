// Set-up of the player tests: rooms built by code, the tile tables of a chosen game kind, players standing in
// them with their inputs, tics run one by one, the draws they took and a hash of the players and the world.
#pragma once

#include "../gameflags.h"

#include "actordata.h"
#include "concompile.h"
#include "conscript.h"
#include "divide.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "levelsetup.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "tilelabels.h"

#include "engine.h"
#include "maprecords.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

struct PlayerWorld : ::testing::Test
{
    static constexpr int32_t RUN_SPEED = 53200;

    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }

    void SetUp() override
    {
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        stackRebuildGroups(1);
        memset(g_actor, 0, sizeof(g_actor));
        g_settings = GameSettings{};
        g_settings.configHandle = 2;
        g_settings.configLoaded = 1;
        g_gravity = 176;
        g_startArmorAmount = 0;
        g_playerRunSpeed = RUN_SPEED;
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_netServerHost = nullptr;
        g_randomSeed = 17;
        g_globalRandom = 0;
        g_earthquakeTime = 0;
        g_spawnPointCount = 0;
        g_windTime = g_windDirection = 0;
        g_htCountdown = 0;
        g_htDelayedTileSprite = -1;
        g_htTimerFlags = 0;
        g_gtKnuckleSoundPlayed = 0;
        g_gtEndFlag = 0;
        for (int p = 0; p < MAX_PLAYERS; p++)
        {
            g_playerListNext[p] = -1;
            g_player[p].connected = 0;
        }
        selectGame(0x01);
    }

    void TearDown() override
    {
        memset(tileSizes, 0, sizeof(tileSizes));
        GameFlags = 0x01;
        GameTiles_InitIdMap();
        g_numPlayers = 1;
        for (int p = 0; p < MAX_PLAYERS; p++)
            g_playerListNext[p] = -1;
    }

    static void selectGame(int32_t flags)
    {
        GameFlags = formGameFlags(flags);
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        // The player's picture is as short as the sample set's: its top lies below the view, where a sprite of
        // anyone else would be a floor.
        memset(tileSizes, 0, sizeof(tileSizes));
        tileSizes[APLAYER].x = 32;
        tileSizes[APLAYER].y = 32;
    }

    // One square room about the origin, 8192 on a side; its index.
    static int room(int32_t ceilingz, int32_t floorz, int16_t lotag = 0)
    {
        WorldBuilder b;
        const int s = b.sector(WorldBuilder::box(-4096, -4096, 4096, 4096), ceilingz, floorz);
        sectorArray[s].lotag = lotag;
        return s;
    }

    // A connected player with its sprite standing in the sector, the view at z; its record.
    PlayerState &addPlayer(int p, int sector, int32_t x, int32_t y, int32_t viewZ, int16_t health = 100)
    {
        Player_Allocate(p);
        PlayerState &ps = *g_playerState[p];
        ps = PlayerState{};
        *g_player[p].input = InputRecord{};
        g_player[p].connected = 1;
        const int i = spriteInsert(sector, 10);
        Sprite &s = spriteArray[i];
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = viewZ + PlayerHeight;
        s.picnum = (int16_t)APLAYER;
        s.cstat = 257;
        s.xsize = Game_IsGt() ? 24 : 42;
        s.ysize = Game_IsGt() ? 17 : 36;
        s.clipdist = 64;
        s.sectnum = (int16_t)sector;
        s.statnum = 10;
        s.owner = (int16_t)i;
        s.vely = (int16_t)p;
        s.extra = health;
        ps.spriteIndex = (int16_t)i;
        ps.sector = (int16_t)sector;
        const int32_t view[3] = {x, y, viewZ};
        for (int k = 0; k < 3; k++)
            ps.position[k] = ps.previousPosition[k] = view[k];
        ps.bobOrigin[0] = x;
        ps.bobOrigin[1] = y;
        ps.horizon = ps.previousHorizon = 100 << 16;
        ps.lastHealth = health;
        ps.maxHealth = 100;
        ps.runSpeed = RUN_SPEED;
        ps.stepHeight = 5120;
        ps.stepHeightLow = 1024;
        ps.onGround = 1;
        ps.cameraSprite = ps.squishTarget = ps.craneSprite = ps.waterSurfaceSprite = -1;
        ps.lastAttacker = ps.decoySprite = ps.attachedSprite = ps.accessSprite = -1;
        ps.lastWeapon = ps.pendingWeapon = -1;
        ps.screamVoice = -1;
        return ps;
    }

    // Connects the players in this order as the list from player 0.
    static void linkPlayersInOrder(const std::vector<int> &order)
    {
        for (int p = 0; p < MAX_PLAYERS; p++)
            g_playerListNext[p] = -1;
        for (size_t k = 0; k + 1 < order.size(); k++)
            g_playerListNext[order[k]] = order[k + 1];
    }

    static InputRecord input(uint32_t bits, int16_t forward = 0, int16_t side = 0, int32_t turning = 0,
                             int32_t horizon = 0)
    {
        InputRecord r{};
        r.bits = bits;
        r.velocityX = forward;
        r.velocityY = side;
        r.turning = turning;
        r.horizon = horizon;
        return r;
    }

    // Runs one tic of the player with the input; the number of draws it took from the generator.
    static int tic(const InputRecord &in, int p = 0)
    {
        *g_player[p].input = in;
        const uint32_t before = g_randomSeed;
        Player_ProcessTic(p);
        return drawsBetween(before, g_randomSeed);
    }

    static int drawsBetween(uint32_t from, uint32_t to)
    {
        for (int n = 0; n < 64; n++, from = from * 27584621u + 1u)
            if (from == to)
                return n;
        return -1;
    }

    static uint32_t seedAfter(uint32_t seed, int n)
    {
        for (int k = 0; k < n; k++)
            seed = seed * 27584621u + 1u;
        return seed;
    }

    static int16_t health(int p = 0) { return spriteArray[g_playerState[p]->spriteIndex].extra; }

    // FNV-1a over the players' records, every sprite in use and the generator.
    static uint64_t stateHash(void)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void *p, size_t n)
        {
            for (size_t k = 0; k < n; k++)
                h = (h ^ ((const uint8_t *)p)[k]) * 1099511628211ull;
        };
        for (int p = 0; p < MAX_PLAYERS; p++)
            if (g_playerState[p] && g_player[p].connected)
                mix(g_playerState[p], sizeof(PlayerState));
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
            {
                mix(&i, sizeof(i));
                mix(&spriteArray[i], sizeof(Sprite));
            }
        mix(&g_randomSeed, sizeof(g_randomSeed));
        return h;
    }
};
