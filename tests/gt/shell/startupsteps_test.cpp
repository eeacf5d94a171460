// The start-up steps that stand alone: the boot map's name, the player name, the game type of a multiplayer
// start, the video mode's fallback through the mode list, and the default skies.
#include "shell_fixture.h"

#include "gamestate.h"
#include "startup.h"

#include "baselayer.h"
#include "mirror.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Calls single start-up steps directly and compares what they return, print or leave in global
// variables. The name and game type tests run small tables of inputs and expected results. The
// video mode tests end the process, so they run in a child of their own and are judged by its exit
// code and its stderr; what they change in the settings does not reach the other tests.
TEST(BootMap, NameGetsASlashAndAMapSuffixWhenItsLastPartHasNoDot)
{
    struct Case
    {
        std::string argument, name;
    } cases[] = {
        {"e1l1", "/e1l1.map"},
        {"maps/e1l1.x", "/maps/e1l1.x"},
        {"dir.old/e1l1", "/dir.old/e1l1.map"},
        {"./maps/../e1l1", "/e1l1.map"},
        {std::string(250, 'a'), "/" + std::string(250, 'a') + ".map"},
    };
    for (const Case &c : cases)
    {
        // The longest case fills this buffer exactly: a slash, 250 letters, four characters of
        // suffix and the terminator make 256 bytes.
        char out[256];
        ASSERT_EQ(0, Game_MakeBootMapName(c.argument.c_str(), out, sizeof(out))) << c.argument;
        EXPECT_EQ(c.name, out) << c.argument;
    }
}

TEST(BootMap, ANameLongerThanItsBufferIsRefused)
{
    char out[256];
    const std::string name(252, 'b'); // "/" + 252 + ".map" needs 258 bytes
    EXPECT_EQ(-1, Game_MakeBootMapName(name.c_str(), out, sizeof(out)));
    // A refusal also empties the buffer, so no half-built name is left in it.
    EXPECT_STREQ("", out);
}

TEST(BootMap, AMissingMapIsForgotten)
{
    ShellTree tree;
    char cwd[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    tree.write("e1l1.map", std::string("map"));
    // No fixture is used here, so the test changes directory itself and has to go back before the
    // tree is deleted. The map lies directly in this directory and is still found as "/e1l1.map".
    ASSERT_EQ(0, chdir(tree.root.c_str()));
    ConsoleLog log;
    snprintf(g_bootMapName, sizeof(g_bootMapName), "e1l1");
    // The argument is the very global that receives the result, so the function has to cope with
    // input and output sharing one buffer.
    Game_SetBootMap(g_bootMapName);
    EXPECT_STREQ("/e1l1.map", g_bootMapName);
    snprintf(g_bootMapName, sizeof(g_bootMapName), "nothere");
    Game_SetBootMap(g_bootMapName);
    EXPECT_STREQ("", g_bootMapName);
    // Taking the log empties it, so both messages are checked in this one copy.
    const std::string text = log.take();
    EXPECT_NE(std::string::npos, text.find("Using level: \"/e1l1.map\".\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Level \"/nothere.map\" not found.\n")) << text;
    ASSERT_EQ(0, chdir(cwd));
}

TEST(PlayerName, KeepsColourCodesAndTenVisibleCharacters)
{
    struct Case
    {
        const char *given, *kept;
    } cases[] = {
        {"Short", "Short"},
        {"ExactlyTen", "ExactlyTen"},
        {"TwelveLetter", "TwelveLett"},
        {"^02Abcdef^12ghijkl", "^02Abcdef^12ghij"},
    };
    for (const Case &c : cases)
    {
        char out[32];
        // A caret with its two digits does not count as visible: in the last case "Abcdef" gives
        // six characters and "ghij" four, so 16 characters are kept in all.
        Game_TrimPlayerName(c.given, out, sizeof(out));
        EXPECT_STREQ(c.kept, out) << c.given;
    }
}

TEST(MultiplayerStart, GameTypeIsClampedIntoTheTable)
{
    const int32_t cases[][2] = {{-1, 0}, {0, 0}, {3, 3}, {4, 4}, {7, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(c[1], Game_ClampGameType(c[0])) << c[0];
    // Ties the upper limit to the table itself: 7 becomes 4, and entry 4 has to be the one with
    // this name.
    EXPECT_STREQ("Team DM (No Spawn)", GameTypeTable[Game_ClampGameType(7)].name);
}

// EXPECT_EXIT matches its pattern against the child's stderr, so the console's text has to be sent
// there.
void echoToStderr(const char *text)
{
    fputs(text, stderr);
}

// The headless platform sets no mode at all: the fallback walks the list windowed, then in 8 bits, then ends.
TEST(VideoMode, FallbackTriesTheListWindowedThenInEightBits)
{
    auto run = []
    {
        osdSetEchoSink(echoToStderr);
        videoModeCount = 3;
        // The request for 640x480x32 fullscreen fails first. The 640x480 and 320x200 entries then
        // follow windowed at 32 bits and again at 8, which makes five failures before the fatal
        // error; the 1024x768 entry is not tried.
        videoModes[0] = VideoMode{1024, 768, 8, 1};
        videoModes[1] = VideoMode{640, 480, 8, 0};
        videoModes[2] = VideoMode{320, 200, 8, 0};
        g_settings.fullscreen = 1;
        g_settings.screenWidth = 640;
        g_settings.screenHeight = 480;
        g_settings.screenBpp = 32;
        Game_SetVideoModeWithFallback();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
                "Failure setting video mode 640x480x32 fullscreen! Trying next mode...\n"
                "Failure setting video mode 640x480x32 windowed! Trying next mode...\n"
                "Failure setting video mode 320x200x32 windowed! Trying next mode...\n"
                "Failure setting video mode 640x480x8 windowed! Trying next mode...\n"
                "Failure setting video mode 320x200x8 windowed! Trying next mode...\n"
                "Fatal error: unable to set any video mode!");
}

TEST(VideoMode, AnEmptyListLeavesOnlyTheEightBitRetry)
{
    // The caret at the pattern's start ties it to the beginning of the output, so the single
    // failure line is proved to be the first and to be followed directly by the fatal error.
    EXPECT_EXIT(
        {
            osdSetEchoSink(echoToStderr);
            videoModeCount = 0;
            g_settings.fullscreen = 0;
            g_settings.screenWidth = 800;
            g_settings.screenHeight = 600;
            g_settings.screenBpp = 8;
            Game_SetVideoModeWithFallback();
        },
        ::testing::ExitedWithCode(1),
        "^Failure setting video mode 800x600x8 windowed! Trying next mode...\nFatal error: unable to set any video "
        "mode!");
}

TEST(Skies, DefaultRecordsOfTheFourSkyTiles)
{
    Game_SetDefaultSkies(78, 80, 84, 89);
    // Index -1 gives the default record; the others are looked up by the tile numbers passed
    // above.
    const ParallaxSky *def = renderGetParallaxSky(-1);
    EXPECT_EQ(0x8000, def->horizfrac);
    EXPECT_EQ(3, def->lognumtiles);
    EXPECT_EQ(0x10000, renderGetParallaxSky(78)->horizfrac);
    const ParallaxSky *moon = renderGetParallaxSky(80);
    const uint8_t moonPanels[8] = {0, 2, 3, 0, 2, 0, 1, 0};
    EXPECT_EQ(0, memcmp(moon->tileOffsets, moonPanels, 8));
    const ParallaxSky *la = renderGetParallaxSky(89);
    const uint8_t laPanels[8] = {1, 2, 1, 3, 4, 0, 2, 3};
    EXPECT_EQ(0x4400, la->horizfrac);
    EXPECT_EQ(0, memcmp(la->tileOffsets, laPanels, 8));
    const uint8_t orbitPanels[8] = {0, 0, 4, 0, 0, 1, 2, 3};
    EXPECT_EQ(0, memcmp(renderGetParallaxSky(84)->tileOffsets, orbitPanels, 8));
}

} // namespace
