// The exit path: every end's status and message, the full shutdown in the game's video mode, the quit request
// of a network game, and the end after a fatal signal.
#include "shell_fixture.h"

#include "game.h"
#include "gamestate.h"

#include "baselayer.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace
{

// The console's text goes to standard error too, where the exit tests read it.
void echoToStderr(const char *text)
{
    fputs(text, stderr);
}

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

// What each end prints (through the console) and shows (in the box, which a headless run writes to stderr).
TEST(GameExit, EachEndsMessageAndStatus)
{
    struct Case
    {
        const char *message;
        int32_t quick;
        int status;
        const char *output; // the console line, then the box
    } cases[] = {
        {"", 0, 0, "^$"},
        {" ", 0, 0, "^ \n$"},
        {" x", 0, 1, "^ x\nThornvel r\\(\\?\\):  x\n$"},
        {"Quick Exit.", 1, 0, "^Quick Exit\\.\nThornvel r\\(\\?\\): Quick Exit\\.\n$"},
        {"%s%n%s", 0, 1, "^%s%n%s\nThornvel r\\(\\?\\): %s%n%s\n$"}, // a message is never a format
    };
    for (const Case &c : cases)
        EXPECT_EXIT(
            {
                osdSetEchoSink(echoToStderr);
                g_quickExit = c.quick;
                Game_Exit(c.message);
            },
            ::testing::ExitedWithCode(c.status), c.output)
            << "message \"" << c.message << "\"";
}

// In the game's video mode the end runs the full shutdown, which saves the configuration.
TEST(GameExit, TheGamesVideoModeRunsTheShutdown)
{
    ShellTree tree;
    EXPECT_EXIT(
        {
            if (chdir(tree.root.c_str()) != 0)
                _exit(9);
            osdSetEchoSink(echoToStderr);
            g_settings.configLoaded = 1;
            videoModeMarker = 200;
            Game_Exit(" ");
        },
        ::testing::ExitedWithCode(0), "Wrote thornvel\\.cfg\n");
    EXPECT_TRUE(tree.exists("thornvel.cfg"));
}

// A fatal signal ends through the orderly quit, with a failure status.
TEST(GameExit, FatalSignalQuitsInOrderWithStatusOne)
{
    ShellTree tree;
    EXPECT_EXIT(
        {
            if (chdir(tree.root.c_str()) != 0)
                _exit(9);
            osdSetEchoSink(echoToStderr);
            g_settings.configLoaded = 1;
            videoModeMarker = 200;
            Game_OnFatalSignal();
        },
        ::testing::ExitedWithCode(1), "Wrote thornvel\\.cfg\n");
    EXPECT_TRUE(tree.exists("thornvel.cfg"));
}

struct NetworkQuit : ::testing::Test
{
    void SetUp() override
    {
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_playerListNext[0] = 1;
        g_quitState = 0;
        g_disconnectRequest = 0;
        totalclock.ticks = 1000;
    }
    void TearDown() override
    {
        g_playerListNext[0] = -1;
        g_quitState = 0;
        g_disconnectRequest = 0;
        totalclock.ticks = 0;
    }
};

TEST_F(NetworkQuit, ASecondRequestAfterTheDeadlineDisconnects)
{
    Game_RequestQuit();
    EXPECT_EQ(1, g_quitState);
    EXPECT_EQ(1120, g_quitDeadline);
    totalclock.ticks = 1060;
    Game_RequestQuit();
    EXPECT_EQ(0, g_disconnectRequest) << "within the second nothing happens";
    totalclock.ticks = 1121;
    Game_RequestQuit();
    EXPECT_EQ(1, g_disconnectRequest);
}

// In a network game the first fatal signal only asks to leave; a second one in the quit path ends at once.
TEST_F(NetworkQuit, ASecondFatalSignalEndsAtOnce)
{
    EXPECT_EXIT(
        {
            Game_OnFatalSignal();
            fputs("asked to leave\n", stderr);
            Game_OnFatalSignal();
            _exit(7);
        },
        ::testing::ExitedWithCode(1), "^asked to leave\n$");
}

} // namespace
