// dragpoint: a point moves with every wall that shares it, once, across stacked levels too.
#include "dragpoint.h"

#include "capture.h"
#include "stacksector.h"
#include "worldbuilder.h"

#include <gtest/gtest.h>

namespace
{

struct Drag : ::testing::Test
{
    WorldBuilder b;
    // Three sectors meet at (0, 0): A top left, B top right, C below both.
    int a, bb, c;
    // Walls are numbered in the order they are added: 0 to 3, 4 to 7 and 8 to 12. C's top edge is
    // split at (0, 0) so that its two halves match the bottom edges of A and B.
    void SetUp() override
    {
        a = b.sector(WorldBuilder::box(-100, -100, 0, 0));                    // wall 2 starts at (0,0)
        bb = b.sector(WorldBuilder::box(0, -100, 100, 0));                    // wall 7
        c = b.sector({{-100, 0}, {0, 0}, {100, 0}, {100, 100}, {-100, 100}}); // wall 9
        b.link();
    }
    // Returns the wall numbers in ascending order, so tests can compare the result with a literal
    // list.
    std::vector<int> wallsAt(int x, int y)
    {
        std::vector<int> out;
        for (int w = 0; w < wallCount; w++)
            if (wallArray[w].x == x && wallArray[w].y == y)
                out.push_back(w);
        return out;
    }
};

TEST_F(Drag, SharedPointMovesInEverySector)
{
    ASSERT_EQ(wallsAt(0, 0), (std::vector<int>{2, 7, 9}));
    dragpoint(2, 5, 7, 0);
    EXPECT_EQ(wallsAt(5, 7), (std::vector<int>{2, 7, 9}));
    EXPECT_TRUE(wallsAt(0, 0).empty());
    // Wall 1 of A and wall 4 of B both start at (0, -100).
    EXPECT_EQ(wallsAt(0, -100).size(), 2u) << "other points stay";
    dragpoint(9, 0, 0, 0);
    EXPECT_EQ(wallsAt(0, 0), (std::vector<int>{2, 7, 9})) << "from any of the walls";
}

TEST_F(Drag, OneSidedLoopMovesOneWall)
{
    WorldBuilder w;
    w.sector(WorldBuilder::box(0, 0, 10, 10));
    dragpoint(2, 20, 30, 0);
    EXPECT_EQ(wallArray[2].x, 20);
    EXPECT_EQ(wallArray[2].y, 30);
    EXPECT_EQ(wallArray[1].x, 10) << "the previous wall ends there through nextpoint";
    EXPECT_EQ(wallArray[3].x, 0);
}

TEST_F(Drag, KeptMarksAreNotVisitedAgain)
{
    dragpoint(2, 5, 7, 0);
    // With 1 as the last argument the marks of the first call still count, so walls 7 and 9 are
    // passed over and the shared point comes apart.
    dragpoint(2, 9, 9, 1);
    EXPECT_EQ(wallArray[2].x, 9) << "the start wall is always set";
    EXPECT_EQ(wallsAt(5, 7), (std::vector<int>{7, 9})) << "walls moved by the earlier call stay";
    // With 0 the search starts afresh. Walls 7 and 9 are found although they no longer lie where
    // wall 2 does, so equal coordinates are not what joins them.
    dragpoint(2, 9, 9, 0);
    EXPECT_EQ(wallsAt(9, 9), (std::vector<int>{2, 7, 9}));
}

TEST_F(Drag, StackedPartnersMoveAlong)
{
    WorldBuilder w;
    w.sector(WorldBuilder::box(0, 0, 100, 100), 0, 1000);      // walls 0..3
    w.sector(WorldBuilder::box(0, 0, 100, 100), -1000, 0);     // walls 4..7, one level up
    w.sector(WorldBuilder::box(0, 0, 100, 100), -2000, -1000); // walls 8..11, two levels up
    // The links form a chain, 1 to 5 to 9, so wall 9 is reached through wall 5.
    stackSetNextWall(1, 0, 5);
    stackSetNextWall(5, 0, 9);
    dragpoint(1, 150, 0, 0);
    EXPECT_EQ(wallArray[1].x, 150);
    EXPECT_EQ(wallArray[5].x, 150) << "the linked wall on the level above";
    EXPECT_EQ(wallArray[9].x, 150) << "and the one above that";
    // Wall 6 is the far end of wall 5's edge and has no link, so it keeps its place.
    EXPECT_EQ(wallArray[6].x, 100);
    stackRebuildGroups(1);
}

TEST_F(Drag, CircularLinksEnd)
{
    WorldBuilder w;
    w.sector(WorldBuilder::box(0, 0, 100, 100));
    w.sector(WorldBuilder::box(0, 0, 100, 100));
    stackSetNextWall(1, 0, 5);
    stackSetNextWall(5, 0, 1); // a damaged circle of links
    ConsoleCapture cap;
    // The call has to return although the links lead from wall 5 back to wall 1; a walk that
    // ignored visited walls would not end.
    dragpoint(1, 150, 0, 0);
    EXPECT_EQ(wallArray[5].x, 150);
    stackRebuildGroups(1);
}

} // namespace
