// The scripted walker: a long deterministic walk through the generated maze, checked against its golden checksum.
#include "collision_fixture.h"
#include "collision_maze.h"

namespace
{

struct Walker : CollisionTest
{
};

// The trajectory checksum of 10,000 moves, the same for both program forms, every optimisation level and the
// sanitizer build. It changes only in a commit that says why.
constexpr uint64_t GOLDEN = 0x208d10b69728ae68ull;

TEST_F(Walker, TenThousandMovesMatchTheGoldenChecksum)
{
    ASSERT_EQ(mazeLoadClipMap("collision_walker_shape.map"), 0);
    Maze maze;
    maze.build(12, 0x5EED, 120, true);
    uint64_t first = mazeWalk(maze, 10000, 77);
    // The same walk again on a freshly built maze gives the same trajectory.
    maze.build(12, 0x5EED, 120, true);
    uint64_t second = mazeWalk(maze, 10000, 77);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, GOLDEN) << std::hex << "trajectory checksum 0x" << first;
}

} // namespace
