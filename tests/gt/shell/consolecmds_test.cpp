// The game's console vocabulary: the cvar table, the game-function commands, the change handler and the
// commands that act on the game, run as console lines.
#include "shell_fixture.h"

#include "cheats.h"
#include "consolecmds.h"
#include "control.h"
#include "gamestate.h"
#include "levels.h"
#include "settings.h"

#include "hud.h"
#include "demo.h"
#include "menus.h"
#include "funckeys.h"
#include "conscript.h"

#include "playerstate.h"

#include "baselayer.h"
#include "cache1d.h"

#include <cstring>

namespace
{

// Runs the game's commands as a player would type them, then checks printed text and changed
// globals. SetUp starts the console, registers the commands and makes one player who is in a game
// on a known level, so a test has only to change what makes a command refuse. The run helper ties
// each line to its own output. Commands act on shared state such as key bindings, hooks, labels
// and demo settings; TearDown resets only the level name and the cheat request, so tests put other
// changes back themselves.
class GameConsole : public ::testing::Test
{
  protected:
    ConsoleLog log;
    // The level table keeps only a pointer to this array. It lives as long as the fixture, and
    // TearDown clears the pointer before the array goes away.
    char mapName[16] = "/e1l1.map";
    void SetUp() override
    {
        osdStartup();
        Game_RegisterConsoleCommands();
        g_myPlayer = 0;
        g_numPlayers = 1;
        Player_Allocate(0);
        // Zeroes the whole state first, so that the game flag set on the next line is the only
        // mode flag.
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->modeFlags = PLAYERMODE_GAME;
        // Gives the volume check in changelevel its upper limit; the expected message names the
        // range 1-3.
        g_volumeCount = 3;
        g_levels[0].fileName = mapName;
        // Drops whatever starting the console and registering the commands printed, so the first
        // test line starts with an empty log.
        log.take();
    }
    void TearDown() override
    {
        g_levels[0].fileName = nullptr;
        // -1 means that no cheat is requested. A request left here would still be pending for the
        // next test.
        g_consoleCheatRequest = -1;
        osdShutdown();
    }
    std::string run(const char *line)
    {
        // Discards output left by anything called outside run, so the returned text belongs to
        // this line alone and can be compared in full.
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
    // The smaller table has no such check: the position of fov is tested only in the build with 85
    // entries.
    EXPECT_STREQ("fov", GameCvarTable[27].name);
#endif
    EXPECT_STREQ("crosshair", GameCvarTable[0].name);
    EXPECT_STREQ("wchoice", GameCvarTable[GameCvarCount - 1].name);
    EXPECT_EQ(17, GameCvarTable[GameCvarCount - 1].max);
    // Having a row in the table is not enough; each name must also have been registered as a
    // console symbol.
    for (int32_t i = 0; i < GameCvarCount; i++)
        EXPECT_NE(nullptr, osdFindSymbol(GameCvarTable[i].name)) << GameCvarTable[i].name;
    OsdSymbol *f = osdFindSymbol("gamefunc_Move_Forward");
    ASSERT_NE(nullptr, f);
    // The symbol name is stored in lower case, while the help text keeps the original spelling.
    EXPECT_STREQ("gamefunc_move_forward", f->name);
    EXPECT_STREQ("gamefunc_Move_Forward: game button", f->help);
}

TEST_F(GameConsole, ChangedCvarsTakeEffect)
{
    run("r_maxfps 10");
    // A limit that is too low is raised to 30, but 0 is let through because it means no limit. The
    // frame period then becomes 0 as well.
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
    // The reciprocal of 0 would be infinite, so a light of 0 gives the fixed value 256. Other
    // values are simply inverted: 2 gives 0.5.
    EXPECT_EQ(256.0f, g_ambientLightReciprocal);
    run("r_ambientlight 2");
    EXPECT_EQ(0.5f, g_ambientLightReciprocal);
    struct Case
    {
        const char *line;
        // Places not named by a digit are filled with 2, and the last with 1. "3x9" stops at the
        // x, so only the 3 counts. It follows a line that set all ten places, which shows that the
        // rest are refilled, not left from the order before.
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
    // The limit was last set to 0 above and TearDown does not touch it, so the test ends by
    // setting one.
    run("r_maxfps 60");
}

TEST_F(GameConsole, CommandsRequestCheatsOrRefuse)
{
    // Each line runs with its own player count and game state. A request is the cheat number to
    // carry out, and -1 stands for a refusal; activatecheat passes its number on unchecked, even
    // -3. Volume and level are typed from 1 but stored from 0, so "changelevel 1 1" leaves 0 and 0
    // in the arguments.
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
        // Cleared before every line, since a refusal leaves the request alone and would otherwise
        // show the number from the previous case.
        g_consoleCheatRequest = -1;
        g_numPlayers = c.players;
        g_playerState[0]->modeFlags = c.inGame ? PLAYERMODE_GAME : 0;
        const std::string out = run(c.line);
        EXPECT_EQ(c.request, g_consoleCheatRequest) << c.line;
        // An empty text in the table means that the output is not compared, not that the command
        // must be silent.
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
    // Starts from zero so that the 1 below can come only from this command. It is cleared again
    // afterwards, or the press would still be counted later.
    controlAccumulators[f] = 0;
    run("gamefunc_Jump");
    EXPECT_EQ(1, controlAccumulators[f]);
    controlAccumulators[f] = 0;
}

TEST_F(GameConsole, MapNamesAFileThatExists)
{
    g_bootMapName[0] = 0;
    // The extension is added when none is typed, as the message shows. A name that is not found
    // must leave g_bootMapName empty, and a wildcard is answered with the usage text instead of a
    // search.
    EXPECT_NE(std::string::npos, run("map nowhere").find("map: file \"nowhere.map\" not found.\n"));
    EXPECT_STREQ("", g_bootMapName);
    EXPECT_NE(std::string::npos, run("map E1*").find("map <mapfile>: loads the given user map"));
}

TEST_F(GameConsole, PasswordSetsAndClears)
{
    // The words after the command are joined again with a space, so a password of two words needs
    // no quotes.
    run("password s3cret word");
    EXPECT_STREQ("s3cret word", g_netPassword);
    run("password");
    EXPECT_STREQ("", g_netPassword);
}

TEST_F(GameConsole, BindListsAssignsAndUnbinds)
{
    run("unbindall");
    // Cuts off the fixed heading and compares the rest. If the output were shorter than the
    // heading, substr would throw and the test would fail there.
    EXPECT_EQ("No binds found.\n", run("bind").substr(strlen("Current key bindings:\n")));
    const std::string bound = run("bind x norepeat say hello world");
    EXPECT_EQ("bind x norepeat say hello world\n", bound);
    const int32_t x = Control_KeyCodeByName("X");
    ASSERT_NE(nullptr, keyBindings[x].command);
    EXPECT_STREQ("say hello world", keyBindings[x].command);
    EXPECT_EQ(0, keyBindings[x].repeat);
    // Shown under the key's own name, whatever case was typed, and padded to ten columns. The echo
    // printed when binding repeats the typed spelling instead.
    EXPECT_EQ("X         norepeat \"say hello world\"\n", run("bind x"));
    run("bind MWHEELUP gamefunc_Jump");
    EXPECT_EQ("mwheelup  \"gamefunc_Jump\"\n", run("bind mwheelup"));
    EXPECT_EQ("Current key bindings:\nX         norepeat \"say hello world\"\nmwheelup  \"gamefunc_Jump\"\n",
              run("bind"));

    const int32_t jump = Config_FindGameFunction("Jump"), open = Config_FindGameFunction("Open");
    const int32_t n = Control_KeyCodeByName("N"), m = Control_KeyCodeByName("M");
    ASSERT_GE(jump, 0);
    ASSERT_GE(open, 0);
    run("bind m gamefunc_Jump");
    // One binding may hold several functions, and each of them gets the key. For Jump, n moves to
    // the front and m, bound just before, falls back to second place.
    run("bind n \"gamefunc_Jump; gamefunc_Open\"");
    EXPECT_EQ(n, g_settings.keyPairs[jump][0]);
    EXPECT_EQ(m, g_settings.keyPairs[jump][1]) << "the former first key becomes the second";
    EXPECT_EQ(n, g_settings.keyPairs[open][0]);
    run("bind f gamefunc_Show_Console");
    // Binding a key to Show_Console also moves the key that opens the console, which is held in a
    // variable of its own.
    EXPECT_EQ(Control_KeyCodeByName("F"), g_consoleToggleKey);
    // TearDown does not restore the toggle key, so it is set again here.
    Config_SetConsoleToggleKey(0x29);

    struct Case
    {
        const char *line;
        const char *printed;
    } cases[] = {
        {"unbind X", "unbound key X\n"},           {"unbind x", "X is unbound\n"}, // then shown by "bind x"
        {"unbind mwheelup", "unbound mwheelup\n"}, {"unbind nokey", "unbind <key>: unbinds a key"},
        {"unbind", "unbind <key>: unbinds a key"}, {"bind nokey say", "bind <key> <string>: associates a keypress"},
    };
    for (const Case &c : cases)
    {
        std::string out = run(c.line);
        // The comparison is sensitive to case, so it picks only the second, lower-case line. That
        // line unbinds a key that is already free, and its effect is shown by asking for the
        // binding.
        if (!strcmp(c.line, "unbind x"))
            out = run("bind x");
        EXPECT_NE(std::string::npos, out.find(c.printed)) << c.line << ": " << out;
    }
    EXPECT_EQ(nullptr, keyBindings[x].command);
    // Mouse controls share the array with the keys and start at 256; the wheel-up control is
    // number 4 among them.
    EXPECT_EQ(nullptr, keyBindings[256 + 4].command);
    EXPECT_EQ("mwheelup is unbound\n", run("bind mwheelup"));

    const std::string keys = run("bind showkeys");
    EXPECT_EQ(0u, keys.find(std::string(KeyNameTable[0].name) + "\n"));
    EXPECT_NE(std::string::npos, keys.find("\nmouse8\n"));

    run("bind n say hi");
    EXPECT_EQ("unbound all controls\n", run("unbindall"));
    EXPECT_EQ(nullptr, keyBindings[n].command);
    // unbindall has to clear the key places of every function as well as the commands, otherwise
    // the settings would still name keys that no longer do anything.
    for (int32_t f = 0; f < GAMEFUNC_COUNT; f++)
        EXPECT_TRUE(g_settings.keyPairs[f][0] == 0xFF && g_settings.keyPairs[f][1] == 0xFF) << f;
}

TEST_F(GameConsole, CrosshairColorTakesThreeStrictNumbers)
{
    // Without a crosshair tile the colour stays; the command still takes the line.
    EXPECT_EQ("crosshaircolor 10 258 -1\n", run("crosshaircolor 10 258 -1"));
    // Set by hand, because the command could not change the colour without a tile. The numbers are
    // the low eight bits of those typed above: 258 becomes 2 and -1 becomes 255.
    g_crosshairColor = {10, 2, 255};
    for (const char *line : {"crosshaircolor", "crosshaircolor 1 2", "crosshaircolor 1 2 3x", "crosshaircolor a b c"})
    {
        const std::string out = run(line);
        // A line that cannot be used prints the current colour first and the usage text after it,
        // and must leave the colour as it was.
        EXPECT_EQ(0u, out.find("crosshaircolor: r:10 g:2 b:255\n")) << line << ": " << out;
        EXPECT_NE(std::string::npos, out.find("crosshaircolor: changes the crosshair color")) << line;
        EXPECT_EQ(2, g_crosshairColor.g) << line;
    }
}

TEST_F(GameConsole, AddPathAndInitGroupFileUseTheFileSystem)
{
    ShellTree tree;
    tree.mkdirs("extra");
    tree.write("extra/pack.grp", datawriter::groupFileBytes({{"X.TXT", datawriter::bytesOf("x")}}));
    searchPathClear();
    run(("addpath " + tree.path("extra")).c_str());
    // An empty text starts the listing of search paths and null continues it, which is also how
    // the loop below counts them.
    ASSERT_NE(nullptr, searchPathNext(""));
    EXPECT_NE(std::string::npos, std::string(searchPathNext("")).find("extra"));
    run(("addpath " + tree.path("absent")).c_str());
    run(("addpath " + tree.path("extra/pack.grp")).c_str()); // no directory
    int32_t paths = 0;
    for (const char *p = searchPathNext(""); p; p = searchPathNext(nullptr))
        paths++;
    // Of the three addpath lines only the first named an existing directory. The missing path and
    // the group file were both left out.
    EXPECT_EQ(1, paths);
    EXPECT_NE(std::string::npos, run("addpath").find("addpath <path>: adds path to game filesystem"));

    run("initgroupfile absent.grp");
    EXPECT_EQ(0, groupFileCount());
    run("initgroupfile pack.grp"); // found on the search path
    EXPECT_EQ(1, groupFileCount());
    EXPECT_NE(std::string::npos,
              run("initgroupfile a b").find("initgroupfile <path>: adds a grp file into the game filesystem"));
    // Group files and search paths are global and refer to files in the tree, so both are cleared
    // before the tree goes out of scope.
    groupFilesShutdown();
    searchPathClear();
}

// The hooks below are lambdas without captures, so they report through these two globals. -1 means
// that no music was asked for.
int32_t g_musicStarted = -1;
int32_t g_musicAnnounced = 0;

TEST_F(GameConsole, MusicReadsEpisodeAndLevel)
{
    // The hooks are shared with the rest of the program and TearDown does not restore them, so the
    // originals are saved here and put back at the end.
    const FunctionKeyHooks saved = g_functionKeyHooks;
    g_functionKeyHooks.startLevelMusic = [](int32_t slot)
    {
        g_musicStarted = slot;
        // Returning 0 for the first slot plays the part of a level without music. The command must
        // then print its message and leave out the announcement.
        return slot == 0 ? 1 : 0; // nothing for E1L1
    };
    g_functionKeyHooks.announceMusic = [] { g_musicAnnounced++; };
    struct Case
    {
        // Each episode has 64 slots and both numbers are typed from 1, so e2l3 is 64 + 2 = 66 and
        // E7L64 is 6 * 64 + 63 = 447, the highest accepted here.
        const char *line;
        int32_t slot;
        int32_t announced;
        const char *printed;
    } cases[] = {
        {"music e2l3", 64 + 2, 1, ""},
        {"music E7L64", 6 * 64 + 63, 1, ""},
        {"music E8L1", -1, 0, "E8L1 is not a valid episode/level number pair\n"},
        {"music e1l65", -1, 0, "e1l65 is not a valid episode/level number pair\n"},
        {"music E1L1", 0, 0, "No music defined for E1L1\n"},
        {"music E1L1x", -1, 0, "music E<ep>L<lev>: change music"},
        {"music X1L1", -1, 0, "music E<ep>L<lev>: change music"},
        {"music E-1L1", -1, 0, "music E<ep>L<lev>: change music"},
        {"music", -1, 0, "music E<ep>L<lev>: change music"},
    };
    for (const Case &c : cases)
    {
        g_musicStarted = -1;
        g_musicAnnounced = 0;
        const std::string out = run(c.line);
        EXPECT_EQ(c.slot, g_musicStarted) << c.line;
        EXPECT_EQ(c.announced, g_musicAnnounced) << c.line;
        if (c.printed[0])
        {
            EXPECT_NE(std::string::npos, out.find(c.printed)) << c.line << ": " << out;
        }
    }
    g_functionKeyHooks = saved;
}

TEST_F(GameConsole, CmenuAndPrintTimes)
{
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    // Opening a menu this way also sets the player's menu flag, so the test hides the menu again
    // before it goes on. In multiplayer the command is refused and the open menu stays.
    run("cmenu 202"); // a screen of the menu tree
    EXPECT_EQ(202, g_currentMenu);
    EXPECT_TRUE(g_playerState[0]->modeFlags & PLAYERMODE_MENU);
    EXPECT_NE(std::string::npos, run("cmenu 5x").find("cmenu <#>: jumps to menu"));
    g_numPlayers = 2;
    EXPECT_EQ("Command not allowed in multiplayer\n", run("cmenu 3"));
    EXPECT_EQ(202, g_currentMenu);
    g_numPlayers = 1;
    Menu_HideForPlayer(0);
    g_currentMenu = -1;

    // With no times recorded, not even the heading is printed.
    EXPECT_EQ("", run("printtimes"));
    Con_UseScratchLabelTables();
    snprintf(g_labelName[0], LABEL_NAME_SIZE, "RAT");
    g_labelType[0] = LABEL_DEFINE; // not an actor label
    g_labelValue[0] = 7;
    snprintf(g_labelName[1], LABEL_NAME_SIZE, "GUARD");
    g_labelType[1] = LABEL_ACTOR;
    g_labelValue[1] = 9;
    g_labelCnt = 2;
    // The fields are total, shortest and longest time in milliseconds, then the number of calls.
    // The report multiplies by 1000 and works out the mean: 2.0 ms over 2 calls is 1000 us,
    // between 500 and 1500.
    g_actorTimes[7] = {2.0, 0.5, 1.5, 2};
    g_actorTimes[9] = {1.0, 1.0, 1.0, 1};
    // Tile 7 appears as a number although RAT has that value, because only labels of actor type
    // supply names; tile 9 is shown as GUARD.
    EXPECT_EQ("\nactor times: tile, total calls, total time [ms], {min,mean,max} time/call [us]\n"
              "                7,        2,     2.000,   500.000,  1000.000,  1500.000,\n"
              "            GUARD,        1,     1.000,  1000.000,  1000.000,  1000.000,\n",
              run("printtimes"));
    // The times are global, so they are zeroed to keep later reports empty.
    g_actorTimes[7] = {};
    g_actorTimes[9] = {};
    g_labelCnt = 0;
}

TEST_F(GameConsole, VidModeReadsStrictNumbersAndDepths)
{
    // Known values, so that a refused line can be seen to change nothing. A depth of 24, trailing
    // letters, and one, or more than four, arguments are all refused before any setting is
    // touched.
    g_settings.screenWidth = 640;
    g_settings.screenHeight = 480;
    g_settings.screenBpp = 8;
    for (const char *line : {"vidmode", "vidmode 100", "vidmode 640 480 24", "vidmode 640x 480", "vidmode 1 2 8 0 5",
                             "vidmode 800 600 8 1x"})
    {
        EXPECT_NE(std::string::npos, run(line).find("vidmode <xdim> <ydim> <bpp> <fullscreen>: change the video mode"))
            << line;
        EXPECT_EQ(640, g_settings.screenWidth) << line;
        EXPECT_EQ(8, g_settings.screenBpp) << line;
    }
    // This platform sets no mode, so the restore fails as well and the program ends.
    EXPECT_EXIT(
        run("vidmode 800 600"), [](int) { return true; }, "");
}

TEST_F(GameConsole, SpawnChecksItsArgumentsAndTile)
{
    Con_UseScratchLabelTables();
    snprintf(g_labelName[0], LABEL_NAME_SIZE, "BIGTILE");
    g_labelType[0] = LABEL_DEFINE;
    // The same tile number is used directly and through the label, so both ways of naming a tile
    // reach the same range check.
    g_labelValue[0] = 30704;
    g_labelCnt = 1;
    const char *help = "spawn <picnum> [palnum] [cstat] [ang] [x y z]: spawns a sprite";
    // The game state is tested before the arguments. Six arguments are refused because a position
    // needs x, y and z together, and "1x" is neither a clean number nor a known label.
    struct Case
    {
        const char *line;
        int32_t players;
        bool inGame;
        const char *printed;
    } cases[] = {
        {"spawn 1", 2, true, "spawn: Can't spawn sprites in multiplayer games or demos\n"},
        {"spawn 1", 1, false, "spawn: Can't spawn sprites in multiplayer games or demos\n"},
        {"spawn 1 2 3 4 5 6", 1, true, help},
        {"spawn", 1, true, help},
        {"spawn 1 2x", 1, true, help},
        {"spawn 1x", 1, true, help},
        {"spawn 30704", 1, true, "spawn: Invalid tile number\n"},
        {"spawn bigtile", 1, true, "spawn: Invalid tile number\n"}, // a label found without case
        {"spawn NOSUCH", 1, true, "spawn: Invalid tile label given\n"},
    };
    for (const Case &c : cases)
    {
        g_numPlayers = c.players;
        g_playerState[0]->modeFlags = c.inGame ? PLAYERMODE_GAME : 0;
        const std::string out = run(c.line);
        EXPECT_NE(std::string::npos, out.find(c.printed)) << c.line << ": " << out;
    }
    g_numPlayers = 1;
    // Empties the label table, which would otherwise still offer BIGTILE to later lookups.
    g_labelCnt = 0;
}

TEST_F(GameConsole, DemoSelectsAFileAndProfiling)
{
    const char *help = "demo <demofile or demonum>: starts the given demo";
    // A number is padded to three digits and becomes a file name, so 3 gives qdemo003.qdm, while a
    // word only gets the extension. The second argument n is stored as -(n + 1): 4 gives -5. A
    // large one is capped, so 99 gives -9, and a negative one leaves 0.
    struct Case
    {
        const char *line;
        int32_t players;
        bool inGame;
        const char *file; // null: unchanged
        int32_t profile;  // the stored (negated) count
        const char *printed;
    } cases[] = {
        {"demo 3", 1, false, "qdemo003.qdm", 0, ""},
        {"demo 3 4", 1, false, "qdemo003.qdm", -5, ""},
        {"demo run 99", 1, false, "run.qdm", -9, ""},
        {"demo run -7", 1, false, "run.qdm", 0, ""},
        {"demo run 2x", 1, false, nullptr, 0, help},
        {"demo", 1, false, nullptr, 0, help},
        {"demo 3", 2, false, nullptr, 0, "Command not allowed in multiplayer\n"},
        {"demo 3", 1, true, nullptr, 0, "demo: Must not be in a game.\n"},
    };
    for (const Case &c : cases)
    {
        // A marker that no command would produce, so an unchanged name can be told from one that
        // was set again.
        snprintf(g_demoFileName, sizeof(g_demoFileName), "before");
        g_demoProfileCount = 0;
        g_numPlayers = c.players;
        g_playerState[0]->modeFlags = c.inGame ? PLAYERMODE_GAME : 0;
        const std::string out = run(c.line);
        EXPECT_STREQ(c.file ? c.file : "before", g_demoFileName) << c.line;
        EXPECT_EQ(c.profile, g_demoProfileCount) << c.line;
        if (c.printed[0])
        {
            EXPECT_NE(std::string::npos, out.find(c.printed)) << c.line << ": " << out;
        }
    }
    g_numPlayers = 1;
    g_demoFileName[0] = 0;
    g_demoProfileCount = 0;
}

#if THORNVEL_GL
TEST_F(GameConsole, KickNeedsAServerAndOneId)
{
    // A valid line is refused because this program is not the server. The usage text still appears
    // for a wrong number of arguments, so the count is checked before the server role.
    EXPECT_EQ("You are not the server.\n", run("kick 7f000001"));
    EXPECT_EQ("You are not the server.\n", run("kickban 7f000001"));
    EXPECT_NE(std::string::npos, run("kick").find("kick <id>: kicks a multiplayer client.  See listplayers."));
    EXPECT_NE(std::string::npos, run("kickban a b").find("kickban <id>: kicks a multiplayer client and prevents"));
}
#endif

} // namespace
