// The command line: files, long options in table order, single-letter switches, messages and help texts.
#include "cmdline.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Feeds made-up argument lists to Game_ParseCommandLine and checks the globals it sets and the
// console text it prints. run() adds the program name, parses, and hands back the text of that
// parse. The large table calls resetShellState before each row, because the parser's results stay
// in globals. Options that end the process are run as death tests, and the two help texts are
// caught from stderr and compared whole. The scan for -usecwd is a separate function and is tested
// by itself.
class CommandLineTest : public ShellTest
{
  protected:
    ConsoleLog log;
    std::string run(std::vector<const char *> args)
    {
        // Index 0 holds the program name, as in main's argv, so the rows list just the real
        // arguments.
        args.insert(args.begin(), "thornvel");
        // Text logged earlier is taken out first, so the returned string covers this parse alone.
        log.take();
        // The pointer array dies when run() returns, but the strings are literals in the tests, so
        // a global that kept a pointer to one can still be read by the checks.
        Game_ParseCommandLine((int32_t)args.size(), args.data());
        return log.take();
    }
};

// One row of the table: the arguments, a condition on the globals they should leave, and
// optionally a line they should print.
struct Case
{
    std::vector<const char *> args;
    // Called after the parse, so it reads the globals as the parser left them. A std::function is
    // used because some rows capture the settings reference and others capture nothing.
    std::function<bool()> holds;
    const char *printed; // a line the run prints, or null
    // Names the row in a failure message, since all rows share the same check.
    const char *what;
};

// A long option must match by its full name; otherwise the letter after the dash is taken as a
// switch and the rest as its value. So "-mymap" is m, "-conversion" is c, and "-tez" falls to t in
// the build that has no such option. A word without a dash is sorted by its extension. In the
// "-conf" row, "-map" is the argument skipped, and "x.map" then becomes the boot map through its
// extension.
TEST_F(CommandLineTest, OptionsSwitchesAndFiles)
{
    // A reference, so the lambdas that capture it see the state after each parse and not the one
    // at the time the table is built.
    GameSettings &s = g_settings;
    // Episode, level and game type are typed from one and stored from zero: "-v2" gives 1, "-c2"
    // gives 1, and "-conversion" has no digits, so 0 - 1 = -1. "-l70" gives 69, of which the mask
    // leaves 69 - 64 = 5. Port 70000 keeps its low 16 bits, 70000 - 65536 = 4464. A profiled demo
    // stores its frames per tic as -1 - frames: 2 gives -3, and 20 is capped at 8 and gives -9.
    // The cache size is capped at the largest whole number of kB that fits a signed 32-bit byte
    // count.
    const Case cases[] =
    { {{"-x", "game2.con"},
       [] { return g_conFileName && !strcmp(g_conFileName, "game2.con"); },
       "Using CON file \"game2.con\".\n",
       "long option x takes the next argument"},
      {{"-xgame2.con"},
       [] { return g_conFileName && !strcmp(g_conFileName, "game2.con"); },
       "Using CON file \"game2.con\".\n",
       "switch x takes the rest"},
      {{"-map"}, [] { return g_bootMapName[0] == 0; }, nullptr, "an option without its argument does nothing"},
      {{"-map", "e1l1.map"}, [] { return !strcmp(g_bootMapName, "e1l1.map"); }, nullptr, "user map"},
      {{"mymap.MAP"}, [] { return !strcmp(g_bootMapName, "mymap.MAP"); }, nullptr, "map file by extension"},
      {{"-mymap"},
       [&] { return s.menuMonstersOff == 1 && s.skill == 0 && s.menuSkill == 0; },
       "Monsters off.\n",
       "-mymap is the switch m"},
      {{"-ma"}, [&] { return s.menuMonstersOff == 0 && s.skill == 2; }, nullptr, "m with a value starting a"},
      {{"-s7"}, [&] { return s.skill == 2 && s.menuSkill == 2; }, nullptr, "skill 7 mod 5"},
      {{"-s4"},
       [&] { return s.skill == 4 && s.respawnMonsters == 1 && s.menuRespawnMonsters == 1; },
       nullptr,
       "skill 4 respawns monsters"},
      {{"-s-3"}, [&] { return s.skill == -3; }, nullptr, "the sign is kept (checked where used)"},
      {{"-v0"},
       [&] { return s.episode == 3 && s.menuEpisode == 3 && s.startGame == 1; },
       nullptr,
       "episode computed unsigned"},
      {{"-v2"}, [&] { return s.episode == 1; }, nullptr, "episode 2"},
      {{"-l70"}, [&] { return s.level == 5 && s.menuLevel == 5 && s.startGame == 1; }, nullptr, "level masked"},
      {{"-lx"}, [&] { return s.startGame == 0 && s.level == 0; }, nullptr, "level needs a digit"},
      {{"-c2"}, [&] { return s.menuGameType == 1; }, nullptr, "game type"},
      {{"-conversion"}, [&] { return s.menuGameType == -1; }, nullptr, "-conversion is the switch c"},
      {{"-q1"},
       [&]
       {
           // One player is below the minimum of 2, so the count falls back, but the other effects
           // of the switch remain. Where a setting has a menu twin, both must agree.
           return s.playerCount == 1 && s.markers == 1 && s.menuMarkers == 1 && s.respawnItems == 1 &&
                  s.menuRespawnInventory == 1 && s.gameType == 0;
       },
       "Fake multiplayer mode: expected 2-16 players, falling back to 1.\n",
       "q 1 still sets markers and respawn"},
      {{"-q4"},
       [&] { return s.playerCount == 4 && g_localPlayers == 4; },
       "Fake multiplayer mode: 4 players.\n",
       "four local players"},
      {{"-q"},
       [&] { return s.playerCount == 1; },
       "Fake multiplayer mode: expected number after -q, falling back to 1 player.\n",
       "q without a number"},
      {{"-u12"},
       []
       {
           // The first two entries come from the argument, places three to nine repeat the 2, and
           // the tenth is 1. The order is kept twice, as numbers in g_localWeaponOrder and as
           // digits in wchoice, and both must match. The memcmp covers ten int32_t values, so the
           // global has to keep that element type.
           const int32_t order[10] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 1};
           return !memcmp(order, g_localWeaponOrder, sizeof(order)) && !strcmp(g_settings.wchoice, "1222222221") &&
                  g_weaponOrderGiven;
       },
       "Using favorite weapon order(s).\n",
       "a short order is completed"},
      {{"-u98765432101234"},
       [] { return !strcmp(g_settings.wchoice, "9876543210") && g_localWeaponOrder[9] == 0; },
       nullptr,
       "at most ten entries"},
      {{"-u1x2"}, [] { return !strcmp(g_settings.wchoice, "1222222221"); }, nullptr, "digits only"},
      {{"-u"},
       [] { return !strcmp(g_settings.wchoice, "3457860291") && g_localWeaponOrder[0] == 3; },
       "Using default weapon orders.\n",
       "the default order"},
      {{"-t2"}, [&] { return s.menuRespawnItems == 1 && s.menuRespawnMonsters == 0; }, "Respawn on.\n", "items"},
      {{"-tx"},
       [&] { return s.menuRespawnItems && s.menuRespawnMonsters && s.menuRespawnInventory; },
       nullptr,
       "all three"},
      {{"-a"}, [&] { return s.playerAi == 1; }, "Other player AI.\n", "player AI"},
      {{"-r"}, [&] { return s.menuDemoMode == 1; }, "Demo record mode on.\n", "demo recording"},
      {{"-w"}, [&] { return s.cl_showcoords == 1; }, nullptr, "coordinates"},
      {{"-z0"}, [] { return g_conDebug == 1; }, nullptr, "CON debug level 0 gives 1"},
      {{"-z3"}, [] { return g_conDebug == 3; }, nullptr, "CON debug level"},
      {{"-condebug"}, [] { return g_conDebug == 1; }, nullptr, "condebug"},
      {{"-ns"}, [] { return g_noSound == 2 && !g_noMusic; }, "Sound off.\n", "sound off"},
      {{"-NM"}, [] { return g_noMusic == 1; }, "Music off.\n", "music off"},
      {{"-k"}, [] { return true; }, "Warning: ignored application parameter \"-k\".\n", "unknown switch"},
      {{"readme.txt"},
       [] { return true; },
       "Warning: ignored application parameter \"readme.txt\".\n",
       "unknown file kind"},
      {{"noext"}, [] { return true; }, "Warning: ignored application parameter \"noext\".\n", "no extension"},
      {{"extra.GRP", "-gmore", "-grp", "third"},
       []
       {
           // Three routes fill the same list: a bare file name, the switch g and the option -grp.
           // The names stay in command-line order, and "extra.GRP" keeps its own spelling because
           // it already has an extension.
           return g_extraGroups.count == 3 && !strcmp(g_extraGroups.names[0], "extra.GRP") &&
                  !strcmp(g_extraGroups.names[1], "more.grp") && !strcmp(g_extraGroups.names[2], "third.grp");
       },
       nullptr,
       "group files; a name without a dot gets .grp"},
      {{"x.def"},
       [] { return g_defFileName && !strcmp(g_defFileName, "x.def"); },
       "Using DEF file \"x.def\".\n",
       "definitions file"},
      {{"-hy.def"}, [] { return g_defFileName && !strcmp(g_defFileName, "y.def"); }, nullptr, "switch h"},
      {{"bank.rts"},
       [] { return g_rtsFileName && !strcmp(g_rtsFileName, "bank.rts"); },
       "Using RTS file \"bank.rts\".\n",
       "taunt bank by extension"},
      {{"-rts", "b2.rts"}, [] { return g_rtsFileName && !strcmp(g_rtsFileName, "b2.rts"); }, nullptr, "rts option"},
      {{"-mx", "m.con", "-mh", "m.def", "-clipmap", "c.map"},
       []
       {
           // The list starts with the ten default clip maps, _clipshape0.map to _clipshape9.map,
           // so an added one makes eleven and lands at index 10.
           return g_extraConModules.count == 1 && defsModuleList.count == 1 && clipMapList.count == 11 &&
                  !strcmp(clipMapList.names[10], "c.map");
       },
       nullptr,
       "modules and clip maps"},
      {{"-j", "dir1", "-jdir2"}, [] { return g_extraDirectories.count == 2; }, nullptr, "search directories"},
      {{"-game_dir", "mods/one"},
       [] { return !strcmp(modDirectory, "mods/one") && g_extraDirectories.count == 1; },
       nullptr,
       "mod directory"},
      {{"-cfg", "my.cfg"}, [] { return !strcmp(g_configFileName, "my.cfg"); }, nullptr, "configuration file"},
      {{"-gamegrp", "A.GRP", "-gamegrp", "B.GRP"},
       [] { return !strcmp(g_mainGroupName, "B.GRP"); },
       nullptr,
       "main group"},
      {{"-addon", "2"}, [] { return g_addonChoice == 2 && g_commandSkipSetup == 1; }, nullptr, "add-on"},
      {{"-addon", "4"}, [] { return g_addonChoice == 0 && g_commandSkipSetup == 0; }, nullptr, "bad add-on"},
      {{"-setup", "-nosetup"}, [] { return g_commandSetup == 0 && g_commandSkipSetup == 1; }, nullptr, "set-up"},
      {{"-noautoload"}, [] { return g_noAutoLoad == 1; }, "Autoload disabled\n", "no autoload"},
      {{"-port", "70000"}, [] { return g_netPort == (uint16_t)70000; }, nullptr, "port in 16 bits"},
      {{"-server"}, [] { return g_netServerMode == 1 && g_noLogo && g_commandSkipSetup; }, nullptr, "server"},
      {{"-connect", "host:99"},
       [] { return !strcmp(g_netJoinAddress, "host:99") && g_noLogo && g_commandSkipSetup; },
       nullptr,
       "connect"},
      {{"-password", "0123456789012345678901234567890123456789"},
       [] { return !strcmp(g_netPassword, "0123456789012345678901234567890"); },
       nullptr,
       "password cut to 31 characters"},
      {{"-name", "Ann"}, [] { return !strcmp(g_commandLinePlayerName, "Ann"); }, nullptr, "player name"},
      {{"-nologo"}, [] { return g_noLogo == 1; }, nullptr, "no logo"},
      {{"-rotatesprite-no-widescreen"}, [] { return r_rotatespritenowidescreen == 1; }, nullptr, "no widescreen"},
      {{"-USECWD"}, [] { return g_useCwd == 1; }, nullptr, "use cwd, any case"},
      {{"-cachesize", "2048"}, [] { return g_tileCacheSize == 2048 * 1024; }, "Cache size: 2048kB\n", "cache"},
      {{"-cachesize", "0"}, [] { return g_tileCacheSize == 96 * 1024 * 1024; }, nullptr, "zero refused"},
      {{"-cachesize", "-5"}, [] { return g_tileCacheSize == 96 * 1024 * 1024; }, nullptr, "negative refused"},
      {{"-cachesize", "99999999"}, [] { return g_tileCacheSize == INT32_MAX / 1024 * 1024; }, nullptr, "capped"},
      {{"-conf", "-map", "x.map"}, [] { return !strcmp(g_bootMapName, "x.map"); }, nullptr, "conf skips one argument"},
      {{"-noconsole", "-noinstancechecking"}, [] { return true; }, nullptr, "ignored options"},
      {{"-d", "3"},
       [] { return !strcmp(g_demoFileName, "qdemo003.qdm") && g_demoProfileCount == 0; },
       "Play demo qdemo003.qdm.\n",
       "play a demo"},
      {{"-d", "3:2"},
       [] { return !strcmp(g_demoFileName, "qdemo003.qdm") && g_demoProfileCount == -3 && g_noLogo; },
       "Profile demo qdemo003.qdm, 2 frames/gametic, repeated 1x.\n",
       "profile a demo"},
      {{"-dmine:20,4"},
       [] { return !strcmp(g_demoFileName, "mine.qdm") && g_demoProfileCount == -9 && g_demoProfileExit == 1; },
       "Profile demo mine.qdm, 8 frames/gametic, repeated 1x.\n",
       "frames capped at 8"},
      {{"-d", "old.DMO"}, [] { return !strcmp(g_demoFileName, "old.DMO"); }, nullptr, "an old-format demo"},
      {{"-d", ":5"},
       [] { return !strcmp(g_demoFileName, ":5.qdm") && g_demoProfileCount == 0; },
       nullptr,
       "a colon first is part of the name"},
#if THORNVEL_GL
      {{"-dedicated"}, [] { return g_netServerMode == 3 && g_noLogo && g_commandSkipSetup; }, nullptr, "dedicated"},
      {{"-tez"},
       [&] { return GameFlags == GAMEFLAG_BRAX && s.menuRespawnMonsters == 1; },
       "Respawn on.\n",
       "no Tez kind in thornvel-gl: the switch t"},
#else
      {{"-tez"}, [] { return GameFlags == GAMEFLAG_TEZ; }, nullptr, "Tez"},
      {{"-cindra"}, [] { return GameFlags == GAMEFLAG_CINDRA; }, nullptr, "Cindra"},
      {{"-dedicated"},
       [&] { return g_netServerMode == 0 && s.menuDemoMode == 0; },
       nullptr,
       "no dedicated option in thornvel: the switch d with a value"},
#endif
    };
    for (const Case &c : cases)
    {
        // GoogleTest runs SetUp once for the whole table, so without this a row would see the
        // files, counts and flags of the row before it.
        resetShellState();
        std::string out = run(c.args);
        EXPECT_TRUE(c.holds()) << c.what;
        // A null means that the row makes no claim about the text. Otherwise the line is searched
        // for as a part of the output, so other lines may stand around it.
        if (c.printed)
        {
            EXPECT_NE(std::string::npos, out.find(c.printed)) << c.what << "\nprinted: " << out;
        }
    }
}

TEST_F(CommandLineTest, DefaultsComeFirst)
{
    // Values other than the defaults go in first; finding the defaults afterwards shows that the
    // parser writes them itself and does not merely leave them untouched.
    g_settings.menuRespawnItems = 1;
    g_settings.skill = 0;
    g_settings.startGame = 1;
    // An empty list still passes the program name, so the count is 1 and no option is read.
    run({});
    EXPECT_EQ(0, g_settings.menuRespawnItems);
    // Skill 2 is the default that the "-ma" row in the table above also counts on.
    EXPECT_EQ(2, g_settings.skill);
    EXPECT_EQ(2, g_settings.menuSkill);
    EXPECT_EQ(0, g_settings.startGame);
    EXPECT_STREQ("3457860291", g_settings.wchoice);
    // An ASSERT, because the lines below read names up to index 9 and would go past the filled
    // entries if the list were shorter.
    ASSERT_EQ(10, clipMapList.count);
    EXPECT_STREQ("_clipshape0.map", clipMapList.names[0]);
    EXPECT_STREQ("_clipshape9.map", clipMapList.names[9]);
    EXPECT_EQ("", log.take()) << "nothing is printed without arguments";
}

TEST_F(CommandLineTest, ParametersArePrintedWithThePasswordMasked)
{
    std::string out = run({"-password", "hunter2", "-name", "Ann"});
    // The mask is eight asterisks for a password of seven characters, so the printed line does not
    // give away the length. The other arguments appear as typed, each followed by a space.
    EXPECT_NE(std::string::npos, out.find("Application parameters: -password ******** -name Ann \n")) << out;
    // Searches all the output, so the password may not turn up in another message either.
    EXPECT_EQ(std::string::npos, out.find("hunter2"));
    // The masking concerns the printed line alone; the stored password stays whole, as joining a
    // game needs it.
    EXPECT_STREQ("hunter2", g_netPassword);
}

// Takes the printer as a function pointer so that both help texts go through the same capture.
// GoogleTest allows one stderr capture at a time, and GetCapturedStderr ends it, so each call must
// finish before the next begins.
std::string shownText(void (*show)(void))
{
    testing::internal::CaptureStderr();
    show();
    return testing::internal::GetCapturedStderr();
}

TEST_F(CommandLineTest, HelpTextsByteForByte)
{
    // Tabs, line ends and the blank line at the close all count in the comparison, so a change to
    // the printed help needs the same change here. The adjacent literals are joined into one
    // string, and each carries its own line end.
    const std::string usage = "Thornvel r(?): Usage: thornvel [files] [options]\n"
                              "Example: thornvel -usecwd -cfg myconfig.cfg -map ferroland.map\n"
                              "\n"
                              "Files can be of type [grp|zip|map|con|def]\n"
                              "\n"
                              "-cfg [file.cfg]\tUse an alternate configuration file\n"
                              "-clipmap [file.map]\tLoad an additional clipping map for use with clipshape\n"
                              "-connect [host]\tConnect to a multiplayer game\n"
                              "-c#\t\tMultiplayer mode #, 1 = DM, 2 = Co-op, 3 = DM(no spawn)\n"
                              "-d [file.qdm or #]\tPlay a demo\n"
                              "-g [file.grp]\tLoad additional game data\n"
                              "-h [file.def]\tLoad an alternate definitions file\n"
                              "-j [dir]\t\tAdd a directory to Thornvel's search list\n"
                              "-l#\t\tStart game on level #, see -v\n"
                              "-map [file.map]\tLoad an external map file\n"
                              "-mh [file.def]\tInclude an additional definitions module\n"
                              "-mx [file.con]\tInclude an additional CON script module\n"
                              "-m\t\tDisable enemies\n"
                              "-rts [file.rts]\tLoad a custom Jeer Relay sound bank\n"
                              "-r\t\tRecord demo\n"
                              "-s#\t\tStart game on skill level #\n"
                              "-server\t\tStart a multiplayer server\n"
                              "-t#\t\tRespawn mode: 1 = enemies, 2 = weapons, 3 = items, x = all\n"
                              "-usecwd\t\tRead data and configuration from current directory\n"
                              "-u#########\tUser's favorite weapon order (default: 3425689071)\n"
                              "-v#\t\tStart game on episode #, see -l\n"
                              "-x [game.con]\tLoad custom CON script\n"
                              "-#\t\tLoad and run a game from slot # (0-9)\n"
                              "\n"
                              "See thornvel -debughelp for additional parameters for debugging\n\n";
    EXPECT_EQ(usage, shownText(Game_PrintUsage));
    // Starts with the same usage line as the text above, but goes on to the debugging options
    // without the example and the file types.
    const std::string debug = "Thornvel r(?): Usage: thornvel [files] [options]\n"
                              "\n"
                              "-cachesize #\tSet cache size in kB\n"
                              "-game_dir [dir]\tSpecify game data directory\n"
                              "-gamegrp   \tSelect main grp file\n"
                              "-name [name]\tPlayer name in multiplayer\n"
                              "-noautoload\tDisable loading from autoload directory\n"
                              "-nologo\t\tSkip intro anim\n"
                              "-ns\t\tDisable sound\n"
                              "-nm\t\tDisable music\n"
                              "-q#\t\tFake multiplayer with # players\n"
                              "-z#/-condebug\tEnable line-by-line CON compile debugging at level #\n"
                              "-conversion YYYYMMDD\tSelects CON script version for compatibility with older mods\n"
                              "-rotatesprite-no-widescreen\tStretch screen drawing from scripts to fullscreen\n\n";
    EXPECT_EQ(debug, shownText(Game_PrintDebugHelp));
}

// EXPECT_EXIT runs its statement in a child process, so the exit and any changed globals do not
// reach the test itself. The pattern is matched against the child's stderr, which is where the
// help has to be printed.
TEST_F(CommandLineTest, ExitingOptions)
{
    const char *help[] = {"thornvel", "-?"};
    EXPECT_EXIT(Game_ParseCommandLine(2, help), ::testing::ExitedWithCode(0), "Usage: thornvel");
    // Two dashes and upper case must both be accepted for the long form.
    const char *helpLong[] = {"thornvel", "--HELP"};
    EXPECT_EXIT(Game_ParseCommandLine(2, helpLong), ::testing::ExitedWithCode(0), "Usage: thornvel");
    const char *debug[] = {"thornvel", "-debughelp"};
    // Both help texts contain the usage line, so the pattern is an option listed only in the
    // debugging text, which proves that the right one was shown.
    EXPECT_EXIT(Game_ParseCommandLine(2, debug), ::testing::ExitedWithCode(0), "-cachesize #");
    const char *badN[] = {"thornvel", "-nx"};
    // The switch n knows s and m; another letter prints the same usage as "-?", and the exit code
    // 255 in place of 0 tells the mistake from a request for help.
    EXPECT_EXIT(Game_ParseCommandLine(2, badN), ::testing::ExitedWithCode(255), "Usage: thornvel");
    const char *net[] = {"thornvel", "-net"};
    // Stops with code 1 and a message of its own, so an old command line fails visibly and does
    // not start a local game.
    EXPECT_EXIT(Game_ParseCommandLine(2, net), ::testing::ExitedWithCode(1), "no longer supported");
}

// Grp_CheckUseCwd looks for one option only and passes over the rest: "-map" and its argument come
// first here and must neither stop the scan nor be acted on.
TEST_F(CommandLineTest, UseCwdPreScan)
{
    const char *args[] = {"thornvel", "-map", "x.map", "-UseCwd"};
    Grp_CheckUseCwd(4, args);
    EXPECT_EQ(1, g_useCwd);
    // The stored directory ends in a slash, which the path from the fixture's tree lacks.
    // Converting to std::string compares the characters and not the pointers.
    EXPECT_EQ(tree.path("work") + "/", std::string(g_workingDirectory));
    // Clears the flag set by the first scan; otherwise the check for 0 below would read that old
    // 1.
    resetShellState();
    // A longer word that merely begins with the option's name must not count as a match.
    const char *none[] = {"thornvel", "-usecwdx"};
    Grp_CheckUseCwd(2, none);
    EXPECT_EQ(0, g_useCwd);
}

} // namespace
