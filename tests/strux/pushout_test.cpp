// Push-out: clear positions, pushes along the normal, back sides, wedges, the list choice and the last walls.
#include "collision_fixture.h"

namespace
{

struct PushOut : CollisionTest
{
};

TEST_F(PushOut, ClearPositionStaysAndReturns0)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    WorldPosition p = {512, 512, -4096};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), 0);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 512);
    EXPECT_EQ(s, room);
}

TEST_F(PushOut, MovesOutAlongTheNormalInSteps)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    // 10 units in front of the east wall: the square of half size 60 touches it until x < 964.
    WorldPosition p = {1014, 512, -4096};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), 0);
    EXPECT_EQ(p.x, 1014 - 7 * 8) << "seven steps of 8 leave the square clear";
    EXPECT_EQ(p.y, 512);
    EXPECT_EQ(s, room);
}

TEST_F(PushOut, BackSideIsNotPushed)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    WorldPosition p = {1030, 512, -4096};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), 0);
    EXPECT_EQ(p.x, 1030);
}

TEST_F(PushOut, WedgeBetweenFacingWallsIsStuck)
{
    int room = b.sector(WorldBuilder::box(0, 0, 100, 1024), -8192, 0);
    WorldPosition p = {50, 512, -4096};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), -1);
    EXPECT_EQ(s, room);
}

TEST_F(PushOut, NegativeSector)
{
    WorldPosition p = {0, 0, 0};
    int16_t s = -1;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), -1);
}

TEST_F(PushOut, FreshListOrTheSlideMovesList)
{
    // A sector that overlaps the mover's room without a portal: only a list that names it lets its wall push.
    int room = b.sector(WorldBuilder::box(0, 0, 2048, 1024), -8192, 0);
    int other = b.sector(WorldBuilder::box(900, 0, 1100, 1024), -8192, 0);
    WorldPosition p = {950, 512, -4096};
    int16_t s = (int16_t)room;
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), 0);
    EXPECT_EQ(p.x, 950) << "a fresh list holds the room only";

    // As a slide move would have left it.
    clip::sectorListReset((int16_t)room);
    clip::sectorListAdd((int16_t)other);
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 0), 0);
    EXPECT_EQ(p.x, 950 + 2 * 8) << "pushed along the other sector's wall normal";
    EXPECT_EQ(s, room);
}

TEST_F(PushOut, BackwardPassAtTheEndOfTheWallArray)
{
    // A padding sector far away takes the first walls, so that the mover's room owns the last wall records.
    WorldBuilder::Loop pad;
    int n = MAX_WALLS - 4;
    for (int i = 0; i < n / 2; i++)
        pad.push_back({100000 + i * 4, 100000});
    for (int i = n / 2 - 1; i >= 0; i--)
        pad.push_back({100000 + i * 4, 100100});
    b.sector(pad, -8192, 0);
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    ASSERT_EQ(wallCount, MAX_WALLS);
    WorldPosition p = {1014, 512, -4096};
    int16_t s = (int16_t)room;
    // The first pass pushes, so a backward pass follows; it starts past the last wall record.
    EXPECT_EQ(clipPushOut(&p, &s, 64, 1024, 1024, CLIP_WALLS, 1), 0);
    EXPECT_EQ(p.x, 1014 - 7 * 8);
}

} // namespace
