#include "game.h"

#include "util.h"

#include <gtest/gtest.h>

namespace
{

// Running out of memory ends through the game's exit routine: the message, then exit code 0.
TEST(GameExit, OutOfMemoryEndsThroughGameExit)
{
    EXPECT_EXIT(
        {
            memorySetAllocFailedHandler(Game_OnOutOfMemory);
            memoryAllocFailed();
        },
        ::testing::ExitedWithCode(0), "Out of memory in \\?\\?\\?:0 \\(\\?\\?\\?\\)");
}

TEST(GameExit, BlankMessageShowsNoBox)
{
    EXPECT_EXIT(Game_Exit(" "), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
