// Line of sight and the nearest-tag search on small maps made for each case.
#include "collision_fixture.h"

namespace
{

// Builds tiny maps with the fixture's world builder and asks the engine two questions about them:
// whether one point sees another, and which tagged wall, sector or sprite lies nearest ahead. Each
// test adds sectors first and calls link() where rooms share a wall, then edits the global sector
// and wall arrays in place between queries. Heights grow downward: a ceiling at -8192 lies above a
// floor at 0.
struct Sight : CollisionTest
{
};

TEST_F(Sight, ConvexRoomAndConcaveCorner)
{
    int room = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    EXPECT_EQ(engineLineOfSight(100, 100, -4096, room, 900, 900, -4096, room), 1);
    // An L-shaped room: the inner corner hides one arm from the other.
    b = WorldBuilder();
    // Both arms are 256 wide. The line from (900, 128) to (128, 900) passes (514, 514), which lies
    // outside the L.
    int l = b.sector({{0, 0}, {1024, 0}, {1024, 256}, {256, 256}, {256, 1024}, {0, 1024}}, -8192, 0);
    EXPECT_EQ(engineLineOfSight(900, 128, -4096, l, 128, 900, -4096, l), 0);
    EXPECT_EQ(engineLineOfSight(900, 128, -4096, l, 128, 128, -4096, l), 1);
}

TEST_F(Sight, DoorwayBelowTheSegmentBlocks)
{
    int a = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    int c = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    EXPECT_EQ(engineLineOfSight(512, 512, -4096, a, 1500, 512, -4096, c), 1);
    // The opening of the far sector ends below the segment where it crosses.
    sectorArray[c].ceilingz = -2000;
    // The sight line runs level at -4096, while the far room now only opens between -2000 and 0,
    // so it meets the wall above the opening.
    EXPECT_EQ(engineLineOfSight(512, 512, -4096, a, 1500, 512, -4096, c), 0);
    // The full opening comes back first, so that only the wall's cstat can block the next query.
    sectorArray[c].ceilingz = -8192;
    wallArray[1].cstat = 0x20;
    EXPECT_EQ(engineLineOfSight(512, 512, -4096, a, 1500, 512, -4096, c), 0) << "cstat 0x20 blocks sight";
}

TEST_F(Sight, InvalidSectors)
{
    int a = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    EXPECT_EQ(engineLineOfSight(100, 100, 0, a, 200, 200, 0, -1), 0);
    EXPECT_EQ(engineLineOfSight(100, 100, 0, -1, 200, 200, 0, a), 0);
    EXPECT_EQ(engineLineOfSight(100, 100, 0, 4096, 200, 200, 0, a), 0);
    EXPECT_EQ(engineLineOfSight(100, 100, 0, a, 100, 100, 0, a), 1) << "coinciding points in the same sector";
}

TEST_F(Sight, StraightUpThroughAStackedCeiling)
{
    int lower = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    int upper = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -20000, -8192);
    sectorArray[lower].ceilingflags |= SECTOR_STACKED;
    sectorArray[upper].floorflags |= SECTOR_STACKED;
    // The flags alone are not queried directly: the groups are rebuilt after setting them so that
    // the walk can pass from one sector to the other.
    stackRebuildGroups(0);
    // Not exactly above: the walk restarts at the ceiling and ends in the sector above.
    EXPECT_EQ(engineLineOfSight(500, 500, -4096, lower, 520, 500, -12000, upper), 1);
    EXPECT_EQ(engineLineOfSight(500, 500, -4096, lower, 500, 500, -12000, upper), 0)
        << "coinciding x and y at once: only the start sector counts";
    stackRebuildGroups(1);
    EXPECT_EQ(engineLineOfSight(500, 500, -4096, lower, 520, 500, -12000, upper), 0)
        << "without the stacked link the sector above is not reached";
}

TEST_F(Sight, CorridorLongerThanTheListStaysInBounds)
{
    // Sector i covers x from i * 64 to i * 64 + 64, so n * 64 + 32 is the middle of sector n.
    for (int i = 0; i < 600; i++)
        b.sector(WorldBuilder::box(i * 64, 0, i * 64 + 64, 64), -8192, 0);
    b.link();
    EXPECT_EQ(engineLineOfSight(32, 32, -4096, 0, 100 * 64 + 32, 32, -4096, 100), 1);
    EXPECT_EQ(engineLineOfSight(32, 32, -4096, 0, 599 * 64 + 32, 32, -4096, 599), 0)
        << "sectors past the list's 512 are not visited";
    EXPECT_EQ(clipSectorCount, CLIP_MAX_SECTORS);
}

// The results start at 0, a valid index, so an expected -1 must have been written by the search.
struct NearestTag : CollisionTest
{
    int16_t tsector = 0, twall = 0, tsprite = 0;
    int32_t dist = 0;
    void find(int sector, int32_t x, int32_t y, int32_t angle, uint32_t flags, TagSpriteFilter filter = nullptr)
    {
        engineFindNearestTag(x, y, -4096, (int16_t)sector, angle, &tsector, &twall, &tsprite, &dist, 2048, flags,
                             filter);
    }
};

TEST_F(NearestTag, WallAndSectorTagsOnOneWall)
{
    int a = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    int c = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    wallArray[1].lotag = 5;
    sectorArray[c].lotag = 9;
    // Wall 1 is the shared wall at x = 1024, hence the distance 1024 - 512 = 512. One hit reports
    // both its lotag and that of the sector behind it.
    find(a, 512, 512, 0, 1);
    EXPECT_EQ(tsector, c);
    EXPECT_EQ(twall, 1);
    EXPECT_EQ(tsprite, -1);
    EXPECT_EQ(dist, 512);
    find(a, 512, 512, 0, 2);
    EXPECT_EQ(twall, -1) << "only hitags asked for";
    EXPECT_EQ(tsector, -1);
    find(a, 512, 512, 1024, 1);
    EXPECT_EQ(twall, -1) << "looking away";
}

TEST_F(NearestTag, SpritesBehindATaggedWallAreNotReported)
{
    defineTile(1);
    int a = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    int c = b.sector(WorldBuilder::box(1024, 0, 2048, 1024), -8192, 0);
    b.link();
    wallArray[1].lotag = 5;
    // At 988 units the sprite is within the 2048 range, so distance is not what hides it.
    int behind = addSprite(c, 1500, 512, 0, 0);
    spriteArray[behind].lotag = 3;
    find(a, 512, 512, 0, 1);
    EXPECT_EQ(twall, 1);
    EXPECT_EQ(tsprite, -1);
    // This one is 800 - 512 = 288 away, nearer than the wall at 512.
    int front = addSprite(a, 800, 512, 0, 0);
    spriteArray[front].lotag = 3;
    find(a, 512, 512, 0, 1);
    EXPECT_EQ(tsprite, front);
    EXPECT_EQ(dist, 288);
    find(a, 512, 512, 0, 1 | 4);
    EXPECT_EQ(tsprite, -1) << "flag 4 ignores sprites";
    find(a, 512, 512, 0, 1, [](int32_t) -> int32_t { return 1; });
    EXPECT_EQ(tsprite, -1) << "the filter excludes it";
}

TEST_F(NearestTag, NothingForANegativeSectorOrNoTagKind)
{
    int a = b.sector(WorldBuilder::box(0, 0, 1024, 1024), -8192, 0);
    wallArray[1].lotag = 5;
    find(-1, 512, 512, 0, 1);
    EXPECT_EQ(twall, -1);
    // Flag 4 without 1 or 2 asks for no tags, so even the tagged wall ahead goes unreported.
    find(a, 512, 512, 0, 4);
    EXPECT_EQ(twall, -1);
    EXPECT_EQ(dist, 0);
}

} // namespace
