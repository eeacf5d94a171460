// The game's console vocabulary: the cvar table, the game-function commands, the change handler and the
// commands that act on the game, run as console lines.
#include "shell_fixture.h"

#include "cheats.h"
#include "consolecmds.h"
#include "control.h"
#include "gamestate.h"
#include "levels.h"
#include "settings.h"

#include "playerstate.h"

#include "baselayer.h"

#include <cstring>

namespace
{

class GameConsole : public ::testing::Test
{
  protected:
    ConsoleLog log;
    char mapName[16] = "/e1l1.map";
    void SetUp() override
    {
        osdStartup();
        Game_RegisterConsoleCommands();
        g_myPlayer = 0;
        g_numPlayers = 1;
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->modeFlags = PLAYERMODE_GAME;
        g_volumeCount = 3;
        g_levels[0].fileName = mapName;
        log.take();
    }
    void TearDown() override
    {
        g_levels[0].fileName = nullptr;
        g_consoleCheatRequest = -1;
        osdShutdown();
    }
    std::string run(const char *line)
    {
        log.take();
        osdExecuteLine(line);
        return log.take();
    }
};

TEST_F(GameConsole, TheCvarTableInOrderWithItsRanges)
{
#if THORNVEL_GL
    EXPECT_EQ(80, GameCvarCount);
#else
    EXPECT_EQ(85, GameCvarCount);
    EXPECT_STREQ("fov", GameCvarTable[27].name);
#endif
    EXPECT_STREQ("crosshair", GameCvarTable[0].name);
    EXPECT_STREQ("wchoice", GameCvarTable[GameCvarCount - 1].name);
    EXPECT_EQ(17, GameCvarTable[GameCvarCount - 1].max);
    for (int32_t i = 0; i < GameCvarCount; i++)
        EXPECT_NE(nullptr, osdFindSymbol(GameCvarTable[i].name)) << GameCvarTable[i].name;
    OsdSymbol *f = osdFindSymbol("gamefunc_Move_Forward");
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ("gamefunc_move_forward", f->name);
    EXPECT_STREQ("gamefunc_Move_Forward: game button", f->help);
}

TEST_F(GameConsole, ChangedCvarsTakeEffect)
{
    run("r_maxfps 10");
    EXPECT_EQ(30, timerMaxFps);
    EXPECT_GT(timerFramePeriod, 0.0);
    run("r_maxfps 0");
    EXPECT_EQ(0, timerMaxFps);
    EXPECT_EQ(0.0, timerFramePeriod);
    run("vid_gamma 3.0");
    EXPECT_EQ(60, g_settings.brightness);
    run("vid_gamma 0.5");
    EXPECT_EQ(0, g_settings.brightness);
    run("r_ambientlight 0");
    EXPECT_EQ(256.0f, g_ambientLightReciprocal);
    run("r_ambientlight 2");
    EXPECT_EQ(0.5f, g_ambientLightReciprocal);
    struct Case
    {
        const char *line;
        int32_t order[10];
    } cases[] = {
        {"wchoice 12", {1, 2, 2, 2, 2, 2, 2, 2, 2, 1}},
        {"wchoice 3457860291", {3, 4, 5, 7, 8, 6, 0, 2, 9, 1}},
        {"wchoice 3x9", {3, 2, 2, 2, 2, 2, 2, 2, 2, 1}}, // digits only
    };
    for (const Case &c : cases)
    {
        run(c.line);
        for (int32_t i = 0; i < 10; i++)
            EXPECT_EQ(c.order[i], g_localWeaponOrder[i]) << c.line << " at " << i;
    }
    run("r_maxfps 60");
}

TEST_F(GameConsole, CommandsRequestCheatsOrRefuse)
{
    struct Case
    {
        const char *line;
        int32_t players;
        bool inGame;
        int32_t request;
        const char *printed;
    } cases[] = {
        {"god", 1, true, 0, ""},
        {"god", 2, true, -1, "god: Not in a single-player game.\n"},
        {"noclip", 1, true, 20, ""},
        {"noclip", 1, false, -1, "noclip: Not in a single-player game.\n"},
        {"activatecheat 14", 1, true, 14, ""},
        {"activatecheat -3", 1, true, -3, ""},
        {"give all", 1, true, 1, ""},
        {"give WEAPONS", 1, true, 21, ""},
        {"give keys", 1, true, 23, ""},
        {"give inventory", 1, true, 22, ""},
        {"give all", 2, true, -1, "give: Cannot give while dead or not in a single-player game.\n"},
        {"changelevel 1 1", 1, true, 2, ""},
        {"changelevel 9 1", 1, true, -1, "changelevel: invalid volume number (range 1-3)\n"},
        {"changelevel 1 65", 1, true, -1, "changelevel: invalid level number\n"},
        {"changelevel 1 1x", 1, true, -1, "changelevel <volume> <level>: warps to the given level"},
        {"quicksave", 1, false, -1, "quicksave: not in a game.\n"},
    };
    for (const Case &c : cases)
    {
        g_consoleCheatRequest = -1;
        g_numPlayers = c.players;
        g_playerState[0]->modeFlags = c.inGame ? PLAYERMODE_GAME : 0;
        const std::string out = run(c.line);
        EXPECT_EQ(c.request, g_consoleCheatRequest) << c.line;
        if (c.printed[0])
        {
            EXPECT_NE(std::string::npos, out.find(c.printed)) << c.line << ": " << out;
        }
        if (c.request == 2)
        {
            EXPECT_EQ(0, g_consoleCheatArgs[0]);
            EXPECT_EQ(0, g_consoleCheatArgs[1]);
        }
    }
    g_numPlayers = 1;
}

TEST_F(GameConsole, GameFunctionCommandsPressTheirFunction)
{
    const int32_t f = Config_FindGameFunction("Jump");
    ASSERT_GE(f, 0);
    controlAccumulators[f] = 0;
    run("gamefunc_Jump");
    EXPECT_EQ(1, controlAccumulators[f]);
    controlAccumulators[f] = 0;
}

TEST_F(GameConsole, MapNamesAFileThatExists)
{
    g_bootMapName[0] = 0;
    EXPECT_NE(std::string::npos, run("map nowhere").find("map: file \"nowhere.map\" not found.\n"));
    EXPECT_STREQ("", g_bootMapName);
    EXPECT_NE(std::string::npos, run("map E1*").find("map <mapfile>: loads the given user map"));
}

TEST_F(GameConsole, PasswordSetsAndClears)
{
    run("password s3cret word");
    EXPECT_STREQ("s3cret word", g_netPassword);
    run("password");
    EXPECT_STREQ("", g_netPassword);
}

} // namespace
