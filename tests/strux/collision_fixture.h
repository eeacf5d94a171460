// Shared set-up of the collision tests: engine tables, an empty world, tiles for sprites and small helpers.
#pragma once

#include "collision.h"
#include "collision_priv.h"
#include "divide.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tables.h"
#include "tiles.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

#include <cstring>

struct CollisionTest : ::testing::Test
{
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
        spriteListsInitDefault();
        clipMapFree();
        memset(tileSizes, 0, sizeof(tileSizes));
        memset(tileAnims, 0, sizeof(tileAnims));
        memset(tilePixels, 0, sizeof(tilePixels));
        b = WorldBuilder();
        clipBounceCount = 3;
    }
    void TearDown() override
    {
        clipMapFree();
        // Pixels set by a test are its own buffers, not cache blocks.
        memset(tilePixels, 0, sizeof(tilePixels));
    }

    WorldBuilder b;

    // A 64 x 64 tile for sprites, unless given otherwise.
    static void defineTile(int tile, int16_t w = 64, int16_t h = 64)
    {
        tileSizes[tile].x = w;
        tileSizes[tile].y = h;
    }

    // A sprite in the sector's list; alignment and blocking through cstat.
    static int addSprite(int sector, int32_t x, int32_t y, int32_t z, uint16_t cstat, int16_t picnum = 1,
                         uint8_t clipdist = 32, int16_t ang = 0)
    {
        int i = spriteInsert(sector, 0);
        Sprite &s = spriteArray[i];
        s.x = x;
        s.y = y;
        s.z = z;
        s.cstat = cstat;
        s.picnum = picnum;
        s.clipdist = clipdist;
        s.xsize = 64;
        s.ysize = 64;
        s.ang = ang;
        s.sectnum = (int16_t)sector;
        return i;
    }

    // The hole of an inner loop runs the other way round.
    static WorldBuilder::Loop hole(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    }
};

constexpr uint32_t CLIP_WALLS = 1;                   // cstat bit 0 of walls blocks
constexpr uint32_t CLIP_WALLS_SPRITES = 1 | 1 << 16; // and sprites with cstat bit 0
