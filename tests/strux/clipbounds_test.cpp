// Vertical bounds: own heights, steps within reach, the 768 margins, sprites and stacked sectors.
#include "collision_fixture.h"

namespace
{

// Checks which floor and ceiling a vertical query finds around a mover. Tests build sectors
// through the fixture's builder, call query, and compare the four members it fills: two heights
// and two hit codes, which the next query overwrites. z grows downward, so of two floors the one
// with the smaller z is the higher. A hit code is 0x4000 plus a sector or 0xC000 plus a sprite, or
// -1 when the start sector is negative. Where a test has neighbouring sectors, it links them
// before its first query.
struct Bounds : CollisionTest
{
    int32_t ceilz = 0, ceilhit = 0, florz = 0, florhit = 0;
    void query(int32_t x, int32_t y, int32_t z, int sector, int32_t walldist = 128, uint32_t cliptype = CLIP_WALLS)
    {
        WorldPosition p = {x, y, z};
        clipVerticalBounds(&p, (int16_t)sector, &ceilz, &ceilhit, &florz, &florhit, walldist, cliptype);
    }
};

TEST_F(Bounds, PlainRoomGivesItsOwnHeights)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    query(512, 512, -4096, room);
    EXPECT_EQ(ceilz, -8192);
    EXPECT_EQ(florz, 0);
    EXPECT_EQ(ceilhit, 0x4000 + room);
    EXPECT_EQ(florhit, 0x4000 + room);
}

TEST_F(Bounds, NegativeSectorGivesTheExtremes)
{
    query(0, 0, 0, -1);
    // The two heights are the ends of the signed 32-bit range. The cast is there because the
    // lowest value is written as an unsigned literal.
    EXPECT_EQ((uint32_t)ceilz, 0x80000000u);
    EXPECT_EQ(florz, 0x7FFFFFFF);
    EXPECT_EQ(ceilhit, -1);
    EXPECT_EQ(florhit, -1);
}

TEST_F(Bounds, AStepCountsOnlyWithinTheMoversReach)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -16384, 0);
    int step = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -16384, -200);
    b.link();
    struct Case
    {
        int32_t x;
        int32_t floor, hit;
    } cases[] = {
        {1024 - 300, 0, 0x4000 + room},    // 300 away: out of reach
        {1024 - 129, 0, 0x4000 + room},    // the square of half size 128 + 1 lies wholly in front
        {1024 - 128, -200, 0x4000 + step}, // and now reaches across the wall
        {1024 - 10, -200, 0x4000 + step},
    };
    for (const Case &c : cases)
    {
        query(c.x, 512, -4096, room);
        EXPECT_EQ(florz, c.floor) << "x " << c.x;
        EXPECT_EQ(florhit, c.hit) << "x " << c.x;
    }
}

TEST_F(Bounds, NeighboursClosingInWithin768AreIgnoredWithWhatLiesBehind)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -16384, 0);
    int near = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -16384, -4096 + 700);
    // From x 1000 a walldist of 1100 reaches 2101, past this sector's west wall at 2048, so
    // distance alone does not exclude it. Its floor at -2000 is higher than the room's 0 and would
    // win if the search got through the near sector.
    int beyond = b.sector(WorldBuilder::box(2048, 0, 3072, 1024), -16384, -2000);
    b.link();
    query(1000, 512, -4096, room, 1100);
    EXPECT_EQ(florz, 0) << "the near floor rises to 700 below the mover";
    EXPECT_EQ(florhit, 0x4000 + room);
    sectorArray[near].floorz = -4096 + 769;
    query(1000, 512, -4096, room, 1100);
    EXPECT_EQ(florz, -4096 + 769);
    EXPECT_EQ(florhit, 0x4000 + near);

    // A ceiling coming down to 768 above the mover hides the near sector and the one behind it.
    sectorArray[near].floorz = 0;
    sectorArray[near].ceilingz = -4096 - 768;
    query(1000, 512, -4096, room, 1100);
    EXPECT_EQ(ceilz, -16384);
    EXPECT_EQ(florz, 0) << "the sector behind is not reached";
    sectorArray[near].ceilingz = -4096 - 769;
    query(1000, 512, -4096, room, 1100);
    EXPECT_EQ(ceilz, -4096 - 769);
    EXPECT_EQ(ceilhit, 0x4000 + near);
    // The near floor is 0 by now, so once the near sector can be entered the higher floor behind
    // it wins.
    EXPECT_EQ(florz, -2000);
    EXPECT_EQ(florhit, 0x4000 + beyond);
}

TEST_F(Bounds, FaceSpriteLevelWithTheFloorNeedsAFloorGroup)
{
    // The picture has no height, so the sprite's top is its own z of 0, exactly the room's floor.
    defineTile(1, 32, 0);
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -16384, 0);
    int sprite = addSprite(room, 512, 512, 0, 1);
    query(512, 512, -4096, room, 128, CLIP_WALLS_SPRITES);
    EXPECT_EQ(florhit, 0x4000 + room) << "level with the floor and no group: the floor stays";
    stackSetSectorGroup(room, 1, 0);
    query(512, 512, -4096, room, 128, CLIP_WALLS_SPRITES);
    EXPECT_EQ(florhit, 0xC000 + sprite);
    EXPECT_EQ(florz, 0);
    stackSetSectorGroup(room, 1, -1);

    // A sprite higher than the floor is the floor; one above the mover is the ceiling.
    defineTile(1, 32, 16);
    // The query starts from -8192 because the sprite's top now lies 16 * 64 * 4 = 4096 above the
    // floor, which is the z of -4096 used before.
    query(512, 512, -8192, room, 128, CLIP_WALLS_SPRITES);
    EXPECT_EQ(florz, -16 * 64 * 4);
    EXPECT_EQ(florhit, 0xC000 + sprite);
    spriteArray[sprite].z = -12000;
    query(512, 512, -4096, room, 128, CLIP_WALLS_SPRITES);
    EXPECT_EQ(ceilz, -12000);
    EXPECT_EQ(ceilhit, 0xC000 + sprite);
    EXPECT_EQ(florhit, 0x4000 + room);
}

TEST_F(Bounds, StackedCeilingLooksIntoTheLevelAbove)
{
    int lower = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    int upper = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -20000, -8192);
    sectorArray[lower].ceilingflags |= SECTOR_STACKED;
    sectorArray[lower].ceilingxpan = 0;
    sectorArray[upper].floorflags |= SECTOR_STACKED;
    sectorArray[upper].floorxpan = 0;
    // Runs after the flags and pans are set on both sides of the shared height -8192, since the
    // groups are made from them.
    stackRebuildGroups(0);
    ASSERT_GT(stackGroupCount, 0);
    query(512, 512, -4096, lower);
    EXPECT_EQ(ceilz, -20000) << "the ceiling of the sector above";
    EXPECT_EQ(ceilhit, 0x4000 + upper);
    EXPECT_EQ(florhit, 0x4000 + lower);

    // A blocking bit that the wall mask selects keeps the own ceiling.
    sectorArray[lower].ceilingflags |= 0x200;
    query(512, 512, -4096, lower, 128, 1);
    EXPECT_EQ(ceilhit, 0x4000 + lower);
    query(512, 512, -4096, lower, 128, 0x40);
    EXPECT_EQ(ceilhit, 0x4000 + upper) << "0x200 is selected by wall-mask bit 0 only";
}

} // namespace
