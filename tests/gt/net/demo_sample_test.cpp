// The sample demos of a data set: thornvel-mkdemos records them on the set's sample level, and the title loop's
// cycle plays both, the recording and the old demo of the same inputs, to their ends; its two saves of the level's
// end are listed, the player's own with its picture, and load.
#include "shell_fixture.h"

#include "concompile.h"
#include "conscript.h"
#include "demo.h"
#include "gamestate.h"
#include "gametiles.h"
#include "levels.h"
#include "mainloop.h"
#include "playerstate.h"
#include "savegame.h"
#include "samplelabels.h"
#include "snapshot.h"
#include "cache.h"
#include "tables.h"
#include "tiles.h"

#include <cstring>
#include <string>
#include <vector>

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

    snprintf(modDirectory, sizeof(modDirectory), "%s", tree.path("sets/brax").c_str());
    G_CollectSaveList();
    ASSERT_EQ(2, g_saveList.menuCount);
    EXPECT_STREQ("save0001.qsv", g_saveList.menu[0].fileName);
    EXPECT_EQ(1, g_saveList.menu[0].automatic);
    EXPECT_STREQ("sample.qsv", g_saveList.menu[1].fileName);
    EXPECT_STREQ("Sample level", g_saveList.menu[1].name);
    EXPECT_EQ(0, g_saveList.menu[1].obsolete) << "bound to the set's script";
    std::vector<uint8_t> preview(64000, 1);
    tilePixels[SAVE_PREVIEW_TILE] = preview.data();
    SaveHeader header;
    EXPECT_EQ(0, G_LoadSaveHeaderNew("sample.qsv", &header));
    EXPECT_NE(std::vector<uint8_t>(64000, 0), preview) << "the picture";
    EXPECT_EQ(0, G_LoadSaveHeaderNew("save0001.qsv", &header));
    EXPECT_EQ(std::vector<uint8_t>(64000, 0), preview) << "no picture";
    tilePixels[SAVE_PREVIEW_TILE] = nullptr;
    // The level's precache loads its tiles into a memory cache, as in the program.
    static std::vector<uint8_t> cacheArea(32 << 20);
    cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
    for (int32_t i = 0; i < 2; i++)
    {
        log.take();
        EXPECT_EQ(0, G_RestoreSavedGame(&g_saveList.menu[i])) << g_saveList.menu[i].fileName << log.take();
        EXPECT_EQ(0, sv_validatestate());
    }
    free(g_saveList.entries);
    free(g_saveList.menu);
    g_saveList = SaveList{};
    modDirectory[0] = 0;
    engineCache.base = nullptr;
    engineCache.total = 0;
    engineCache.count = 0;
}

} // namespace
