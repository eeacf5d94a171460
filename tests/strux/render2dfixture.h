// Shared set-up of the screen-drawing tests: the renderer fixture plus small tiles of one colour.
#pragma once

#include "renderfixture.h"
#include "rotatesprite.h"
#include "render2d.h"
#include "baselayer.h"

#include <gtest/gtest.h>

namespace render2dfixture
{

using namespace renderfixture;

enum : int16_t
{
    TILE_SOLID = 20, // 16 x 16 of one colour
    TILE_TALL = 21,  // 8 x 300
    TILE_ARROW = 22, // 24 x 32, a distinct colour per texel region, transparent corner
    TILE_HOLE = 23,  // 16 x 16 with colour 255 in the middle
};

constexpr uint8_t SOLID = 3 * 32 + 20; // colour(3, 20)

struct Screen : ::testing::Test
{
    RenderWorld world;

    void SetUp() override
    {
        r_usenewaspect = 1;
        r_screenaspect = 0;
        r_rotatespritenowidescreen = 0;
        videoPageCount = 1;
        videoModeMarker = 200;
        renderFrameClean = 1;
        alphaTableCount = 0;
        surfaceDraw.orientation = 0;
        renderClearPersistentTiles();
        world.tile(TILE_SOLID, 16, 16, [](int32_t, int32_t) { return SOLID; });
        world.tile(TILE_TALL, 8, 300, [](int32_t x, int32_t y) { return colour(4, (x + y / 20) % 32); });
        world.tile(TILE_ARROW, 24, 32,
                   [](int32_t x, int32_t y)
                   {
                       if (x < 4 && y < 4)
                           return (uint8_t)255;
                       return colour(1 + (y / 8) % 6, 10 + x % 20);
                   });
        world.tile(TILE_HOLE, 16, 16,
                   [](int32_t x, int32_t y)
                   { return (x >= 4 && x < 12 && y >= 4 && y < 12) ? (uint8_t)255 : colour(2, 25); });
        world.setFrame(320, 200, 0);
    }

    uint8_t at(int32_t x, int32_t y) const { return world.frame[(size_t)y * world.width + x]; }
    void clear(uint8_t c = 0) { memset(world.frame, c, (size_t)world.width * world.height); }
};

} // namespace render2dfixture
