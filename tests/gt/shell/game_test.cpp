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

// A normal end passes no message or a single blank; any other message reports a failure.
TEST(GameExit, StatusTellsNormalEndsFromFailures)
{
    EXPECT_EXIT(Game_Exit(""), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(Game_Exit(nullptr), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(Game_Exit("Error compiling CON files."), ::testing::ExitedWithCode(1), "Error compiling CON files");
}

} // namespace
