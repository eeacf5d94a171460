// Shared set-up of the actor tests: two rooms built by code, the tile tables of a chosen game kind, a small
// compiled script with actor headers, the local player, and a hash of the sprites and the generator.
#pragma once

#include "actordata.h"
#include "actorscript.h"
#include "conscript.h"
#include "divide.h"
#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "../gameflags.h"
#include "maprecords.h"
#include "playerstate.h"
#include "stacksector.h"
#include "tables.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>

struct ActorWorld : ::testing::Test
{
    static void SetUpTestSuite()
    {
        engineBuildTables();
        divideTableInit();
    }

    // Room 0 from (0, 0) to (4096, 4096), room 1 east of it from (4096, 0) to (8192, 4096), joined by an
    // opening; floors at 0 and 2048, ceilings at -16384.
    void SetUp() override
    {
        sectorArray = sectorStore;
        wallArray = wallStore;
        spriteArray = spriteStore;
        engineHooks = {};
        memset(spriteStore, 0, sizeof(spriteStore));
        spriteListsInitDefault();
        WorldBuilder b;
        b.sector({{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}}, -16384, 0);
        b.sector({{4096, 0}, {8192, 0}, {8192, 4096}, {4096, 4096}}, -16384, 2048);
        b.link();
        memset(g_actor, 0, sizeof(g_actor));
        memset(script, 0, sizeof(script));
        g_script = script;
        g_scriptSize = SCRIPT_WORDS;
        scriptUsed = 8;
        g_gravity = 176;
        g_impactDamage = 0;
        g_settings = GameSettings{};
        g_settings.configHandle = 2;
        g_settings.configLoaded = 1;
        g_myPlayer = 0;
        g_netServerHost = nullptr;
        g_randomSeed = 17;
        Player_Allocate(0);
        *g_playerState[0] = PlayerState{};
        selectGame(0x01);
    }
    void TearDown() override
    {
        g_script = nullptr;
        g_scriptSize = 0;
        GameFlags = 0x01;
        GameTiles_InitIdMap();
    }

    // The tile tables of a game kind (GameFlags), with the built-in flags.
    static void selectGame(int32_t flags)
    {
        GameFlags = formGameFlags(flags);
        memset(g_tile, 0, sizeof(g_tile));
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
    }

    // Gives a tile actor code: a header of four words in the script; returns the header's word index.
    int32_t giveActor(int32_t tile, int32_t strength, int32_t action = 0, int32_t move = 0, int32_t moveFlags = 0)
    {
        int32_t at = scriptUsed;
        script[at] = strength;
        script[at + 1] = action;
        script[at + 2] = move;
        script[at + 3] = moveFlags;
        scriptUsed += 4;
        g_tile[tile].actorCode = (uint32_t)at;
        return at;
    }

    // A sprite as the map places it (the set-up has not seen it yet).
    static int mapSprite(int sector, int32_t x, int32_t y, int32_t z, int32_t tile, int16_t statnum = 0)
    {
        int i = spriteInsert(sector, statnum);
        Sprite &s = spriteArray[i];
        s = Sprite{};
        s.x = x;
        s.y = y;
        s.z = z;
        s.picnum = (int16_t)tile;
        s.xsize = s.ysize = 32;
        s.sectnum = (int16_t)sector;
        s.statnum = statnum;
        s.owner = -1;
        return i;
    }

    // FNV-1a over every sprite in use (record and ActorData) and the generator.
    static uint64_t worldHash(void)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void *p, size_t n)
        {
            for (size_t k = 0; k < n; k++)
                h = (h ^ ((const uint8_t *)p)[k]) * 1099511628211ull;
        };
        for (int i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != SPRITE_FREE)
            {
                mix(&i, sizeof(i));
                mix(&spriteArray[i], sizeof(Sprite));
                mix(&g_actor[i], sizeof(ActorData));
            }
        mix(&g_randomSeed, sizeof(g_randomSeed));
        return h;
    }

    // The generator's seed after n draws from seed.
    static uint32_t seedAfter(uint32_t seed, int n)
    {
        for (int k = 0; k < n; k++)
            seed = seed * 27584621u + 1u;
        return seed;
    }

    static constexpr int32_t SCRIPT_WORDS = 256;
    int32_t script[SCRIPT_WORDS];
    int32_t scriptUsed = 8;
};
