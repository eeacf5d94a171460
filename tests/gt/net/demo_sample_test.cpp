// The sample demos of a data set: thornvel-mkdemos records them on the set's sample level, and the title loop's
// cycle plays both, the recording and the old demo of the same inputs, to their ends.
#include "shell_fixture.h"

#include "concompile.h"
#include "conscript.h"
#include "demo.h"
#include "gamestate.h"
#include "gametiles.h"
#include "levels.h"
#include "mainloop.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "snapshot.h"
#include "tables.h"

#include <cstring>
#include <string>

namespace
{

class SampleDemos : public ShellTest
{
  protected:
    ConsoleLog log;
    void TearDown() override
    {
        Demo_ClosePlayback();
        sv_freebuffers();
        free(g_script);
        g_script = nullptr;
        ShellTest::TearDown();
    }
};

TEST_F(SampleDemos, TheTitleLoopPlaysTheSetsDemos)
{
    tree.write("sets/brax/brax.grp",
               datawriter::groupFileBytes(datawriter::sampleSetFiles(datawriter::GameKind::Brax)));
    const std::string command =
        std::string(THORNVEL_MKDEMOS) + " '" + tree.path("sets") + "' brax > '" + tree.path("mkdemos.txt") + "' 2>&1";
    ASSERT_EQ(0, system(command.c_str())) << tree.read("mkdemos.txt");
    ASSERT_TRUE(tree.exists("sets/brax/qdemo001.qdm"));
    ASSERT_TRUE(tree.exists("sets/brax/demo2.dmo"));

    // The set as the game loads it.
    engineBuildTables();
    searchPathAdd(tree.path("sets/brax").c_str(), 0);
    ASSERT_LE(0, groupFileAdd("brax.grp"));
    GameFlags = 0x01;
    g_script = nullptr;
    Con_CompileScripts("GAME.CON");
    GameTiles_InitIdMap();
    GameTiles_SetDefaultFlags();
    Player_Allocate(0);
    memset(g_playerState[0], 0, sizeof(PlayerState));
    g_playerState[0]->maxHealth = 100;
    g_myPlayer = g_viewPlayer = 0;
    g_numPlayers = 1;
    for (int32_t &n : g_playerListNext)
        n = -1;
    g_settings.playerCount = 1;
    g_settings.cameraSprite = -1;
    g_demoFileName[0] = 0;
    g_demoNextNumber = 1;

    // Each demo as a profiling run, which plays a tic every frame (the tests' clock stands still).
    for (int32_t demo = 1; demo <= 2; demo++)
    {
        log.take();
        g_ticsEnabled = 0;
        Demo_RequestProfiling(1, 0);
        EXPECT_EQ(1, G_PlaybackDemo()) << demo;
        const std::string text = log.take();
        EXPECT_NE(std::string::npos, text.find("demo " + std::to_string(demo) + " duration: 0 min 20 sec\n")) << text;
        EXPECT_NE(std::string::npos, text.find("== demo " + std::to_string(demo) + ": 600 gametics\n")) << text;
        EXPECT_EQ(std::string::npos, text.find("corrupt")) << text;
        EXPECT_EQ(std::string::npos, text.find("errors opening")) << text;
        EXPECT_EQ(0, g_demoPlayback.outOfSync) << demo;
    }
    EXPECT_EQ(3, g_demoNextNumber);
}

} // namespace
