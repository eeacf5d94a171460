#include "game.h"

#include "util.h"

#include <gtest/gtest.h>

namespace
{

// Running out of memory ends through the game's exit routine: the message, then exit code 1 (a failure).
TEST(GameExit, OutOfMemoryEndsThroughGameExit)
{
    EXPECT_EXIT(
        {
            memorySetAllocFailedHandler(Game_OnOutOfMemory);
            memoryAllocFailed();
        },
        ::testing::ExitedWithCode(1), "Out of memory in \\?\\?\\?:0 \\(\\?\\?\\?\\)");
}

TEST(GameExit, BlankMessageShowsNoBox)
{
    EXPECT_EXIT(Game_Exit(" "), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
