// Sprite shapes: the corners of floor sprites, the ends of wall sprites and the picture height.
#include "spriteshape.h"

#include "tables.h"
#include "tiles.h"

#include <gtest/gtest.h>

namespace
{

// Checks the sprite shape helpers against hand-worked numbers for one 64 x 64 picture in tile 7,
// on a sprite at (1000, 2000). The engine tables are built once before the first test; SetUp then
// fills the tile and the sprite, and the tests change just the fields they are about. TearDown
// clears the tile because the tile tables are global and outlive the fixture.
struct SpriteShape : ::testing::Test
{
    static void SetUpTestSuite() { engineBuildTables(); }
    Sprite s{};
    void SetUp() override
    {
        tileSizes[7] = {64, 64};
        tileAnims[7] = {};
        s.picnum = 7;
        s.xsize = s.ysize = 64;
        s.x = 1000;
        s.y = 2000;
    }
    void TearDown() override
    {
        tileSizes[7] = {0, 0};
        tileAnims[7] = {};
    }
};

TEST_F(SpriteShape, FloorCorners)
{
    struct Case
    {
        int16_t ang;
        uint16_t cstat;
        int8_t xoffset, tileXOffset;
        int32_t want[8]; // x1..x4, y1..y4 relative to (1000, 2000)
    } cases[] = {
        {0, 0, 0, 0, {512, 512, -512, -512, -512, 512, 512, -512}},
        {512, 0, 0, 0, {512, -512, -512, 512, 512, 512, -512, -512}},
        // An x offset of 4 texels at size 64 moves the picture by 4 x 64 / 4 units; mirrored, the other way.
        {0, 0, 4, 0, {512, 512, -512, -512, -576, 448, 448, -576}},
        {0, 0x4, 0, 4, {512, 512, -512, -512, -448, 576, 576, -448}},
    };
    for (const Case &c : cases)
    {
        s.ang = c.ang;
        s.cstat = c.cstat;
        s.xoffset = c.xoffset;
        tileAnims[7].xOffset = c.tileXOffset;
        int32_t x[4], y[4];
        x[0] = s.x;
        y[0] = s.y;
        // The first x and y go in as the sprite's position and come back as corner 1, so they are
        // loaded anew for each case. The picture is 64 x 64 / 4 = 1024 units wide, which puts the
        // corners 512 units from the centre.
        spriteFloorCorners(&s, 1000, 2000, &x[0], &x[1], &x[2], &x[3], &y[0], &y[1], &y[2], &y[3]);
        for (int i = 0; i < 4; i++)
        {
            EXPECT_EQ(x[i], c.want[i]) << "ang " << c.ang << " cstat " << c.cstat << " x" << i + 1;
            EXPECT_EQ(y[i], c.want[4 + i]) << "ang " << c.ang << " cstat " << c.cstat << " y" << i + 1;
        }
    }
}

TEST_F(SpriteShape, WallSegmentEnds)
{
    int32_t x1 = s.x, y1 = s.y, x2, y2;
    spriteWallSegment(&s, &x1, &x2, &y1, &y2);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(x2, 1000);
    EXPECT_EQ(y1, 2512);
    EXPECT_EQ(y2, 1488);
    s.ang = 512;
    // Eight texels at size 64 are 8 x 64 / 4 = 128 units, added to the half width of 512 to give
    // the 640 below.
    s.xoffset = 8;
    x1 = s.x;
    y1 = s.y;
    spriteWallSegment(&s, &x1, &x2, &y1, &y2);
    EXPECT_EQ(x1, 1000 - 640) << "the offset shifts both ends";
    EXPECT_EQ(x2, 1000 - 640 + 1024);
    EXPECT_EQ(y1, 2000);
    EXPECT_EQ(y2, 2000);
}

TEST_F(SpriteShape, BottomOffset)
{
    int32_t height = 0;
    s.ysize = 32;
    s.cstat = 0x80;
    // The height is 64 texels x 32 x 4 = 8192, and centring moves the bottom by half of that.
    EXPECT_EQ(spriteBottomOffset(&s, &height, 0), 4096) << "a centred sprite";
    EXPECT_EQ(height, 8192);
    s.cstat = 0;
    EXPECT_EQ(spriteBottomOffset(&s, nullptr, 0), 0);
    tileAnims[7].yOffset = 3;
    EXPECT_EQ(spriteBottomOffset(&s, nullptr, 1), -32 * 3 * 4);
    s.picnum = -1;
    EXPECT_EQ(spriteBottomOffset(&s, &height, 1), 0) << "an invalid tile has an empty picture";
    EXPECT_EQ(height, 0);
}

} // namespace
