// The configuration file and the settings script: defaults, key bindings, reading, saving, map times.
#include "config.h"

#include "baselayer.h"
#include "control.h"
#include "hud.h"
#include "osd.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Runs the configuration code against a temporary file tree and reads the results back from
// globals: g_settings for the parsed values, keyBindings and the control maps for what reached the
// control library, and log for console messages. Most tests follow one path: write
// work/thornvel.cfg or set the defaults, call the loader or saver, then compare globals or the
// written text. Function numbers and key codes are looked up by name, so few expectations depend
// on their numeric values. Bindings outlive a test, so TearDown removes them.
class ConfigTest : public ShellTest
{
  protected:
    ConsoleLog log;
    int32_t fn(const char *name) { return Config_FindGameFunction(name); }
    int32_t key(const char *name) { return Control_KeyCodeByName(name); }
    const char *binding(const char *keyName)
    {
        const char *c = keyBindings[key(keyName)].command;
        return c ? c : "<none>";
    }
    // The bindings and both crosshair colours are globals that this class cleans up itself. The
    // base class's TearDown runs last, after this cleanup.
    void TearDown() override
    {
        Control_RemoveAllBinds();
        g_crosshairColor = g_crosshairDefaultColor = {-1, -1, -1};
        ShellTest::TearDown();
    }
};

TEST_F(ConfigTest, GameFunctionNames)
{
    // The function number is the index used in keyPairs, in the default key tables and in the
    // button maps, so a changed number would shift all of them.
    EXPECT_EQ(9, fn("Jump"));
    EXPECT_EQ(9, fn("jump"));
    EXPECT_EQ(9, fn("JUMP")) << "a lower-case copy is looked up second";
    EXPECT_EQ(-1, fn("Nothing"));
    // Null and empty names give -1, the same answer as an unknown word, so callers need only one
    // test for "no function".
    EXPECT_EQ(-1, fn(nullptr));
    EXPECT_EQ(-1, fn(""));
    EXPECT_EQ(52, fn("Show_Console"));
#if THORNVEL_GL
    EXPECT_EQ(-1, fn("Third_Person_View")) << "thornvel-gl has 60 functions";
#else
    // Number 61 can exist only in the larger build: with 60 functions the numbers end at 59.
    EXPECT_EQ(61, fn("Toggle_Crouch"));
#endif
}

TEST_F(ConfigTest, DefaultKeysBecomeBindings)
{
    Config_SetDefaults();
    // Defaults have to arrive in two places: keyPairs holds up to two key codes for each function,
    // while keyBindings holds the command text for each key. The checks below look at both,
    // because one could be right without the other.
    EXPECT_EQ(key("W"), g_settings.keyPairs[0][0]);
    EXPECT_EQ(key("Kpad8"), g_settings.keyPairs[0][1]);
    EXPECT_STREQ("gamefunc_Move_Forward", binding("W"));
    EXPECT_STREQ("gamefunc_Move_Forward", binding("Kpad8"));
    EXPECT_STREQ("W", keyBindings[key("W")].keyName);
    EXPECT_EQ(1, keyBindings[key("W")].repeat);
    EXPECT_STREQ("gamefunc_Holo_Brax", binding("H"));
    EXPECT_STREQ("<none>", binding("`")) << "the console key carries no binding";
    EXPECT_EQ(key("`"), g_consoleToggleKey);
    EXPECT_STREQ("gamefunc_Turn_Right", binding("Kpad6")) << "key names compare without case";
    // 0xFF is the "no key" mark in keyPairs. Fire shows that it also fills the second place of a
    // function.
    EXPECT_EQ(0xFF, g_settings.keyPairs[fn("Mouse_Aiming")][0]) << "unlisted functions have no keys";
    EXPECT_EQ(0xFF, g_settings.keyPairs[fn("Fire")][1]);
#if !THORNVEL_GL
    EXPECT_STREQ("gamefunc_Third_Person_View", binding("F7"));
#else
    EXPECT_STREQ("<none>", binding("F7"));
#endif
}

TEST_F(ConfigTest, GtChangesBothTables)
{
    Config_SetDefaults();
    // The changes stay in the tables: put them back for the other tests.
    ConfigKeyTable savedDefault, savedClassic;
    // The copies are taken before GameFlags changes, while the tables still hold their ordinary
    // contents. A copy taken after the second Config_SetDefaults would preserve the GT keys
    // instead.
    memcpy(savedDefault, g_defaultKeys, sizeof(savedDefault));
    memcpy(savedClassic, g_classicKeys, sizeof(savedClassic));
    GameFlags = GAMEFLAG_GT;
    Config_SetDefaults();
    // The first four checks read the tables themselves, the next three the bindings made from
    // them. Together they show that the tables are edited before the keys are bound, not
    // afterwards.
    EXPECT_STREQ("B", g_defaultKeys[fn("Holo_Brax")][0]);
    EXPECT_STREQ("M", g_defaultKeys[fn("Steroids")][0]);
    EXPECT_STREQ("V", g_classicKeys[fn("Show_Console")][0]);
    EXPECT_STREQ("W", g_classicKeys[fn("MedKit")][0]);
    EXPECT_STREQ("gamefunc_Holo_Brax", binding("B"));
    EXPECT_STREQ("gamefunc_MedKit", binding("R"));
    // R drives only MedKit now: Steroids moved to M, where MedKit was.
    EXPECT_STREQ("gamefunc_Steroids", binding("M"));
    // The checks above are all EXPECT, which lets the test go on after a failure, so these two
    // copies are reached even when one of them fails. With an ASSERT there, a failure would leave
    // the GT keys in the tables for later tests.
    memcpy(g_defaultKeys, savedDefault, sizeof(savedDefault));
    memcpy(g_classicKeys, savedClassic, sizeof(savedClassic));
}

TEST_F(ConfigTest, SharedKeyBindsHigherFunctionFirst)
{
    // Binds the ordinary defaults first, so that the last check has something to find removed: W
    // is bound here and must be unbound after the second call.
    Config_SetDefaults();
    // Starts with every key name empty, so only the two rows filled below can produce bindings.
    ConfigKeyTable table = {};
    snprintf(table[fn("Open")][0], 32, "Space");
    snprintf(table[fn("Jump")][0], 32, "Space");
    Config_SetDefaultKeys(table, 0);
    // One key can drive several functions; their commands are joined with "; " in a single
    // binding. Jump comes first although Open's row was filled first, so the order comes from the
    // position in the table.
    EXPECT_STREQ("gamefunc_Jump; gamefunc_Open", binding("Space"));
    EXPECT_STREQ("<none>", binding("W")) << "without keep-existing all bindings go first";
}

TEST_F(ConfigTest, KeepExistingLeavesBoundKeys)
{
    Config_SetDefaults();
    // Sets every key place to 0xFF, the "no key" mark. Without this, the defaults from the line
    // above would count as existing keys and the keep-existing call would have nothing to fill in.
    memset(g_settings.keyPairs, 0xFF, sizeof(g_settings.keyPairs));
    Control_RemoveAllBinds();
    // The script bound E to Fire; Open's default key is E.
    g_settings.keyPairs[fn("Fire")][0] = (uint8_t)key("E");
    // A bound key is recorded twice, as a code in keyPairs and as a command in keyBindings. The
    // test sets both to stand in for a script that has already run.
    Control_AssignKeyCommand(key("E"), "gamefunc_Fire", 1, "E");
    Config_SetDefaultKeys(g_defaultKeys, 1);
    // E is Open's default but already belongs to Fire. Open is therefore left without a key; E is
    // neither shared nor taken away from Fire.
    EXPECT_EQ(0xFF, g_settings.keyPairs[fn("Open")][0]) << "Open gets no keys";
    EXPECT_EQ(key("E"), g_settings.keyPairs[fn("Fire")][0]) << "a function with a key keeps it";
    EXPECT_STREQ("gamefunc_Fire", binding("E"));
    EXPECT_EQ(key("W"), g_settings.keyPairs[fn("Move_Forward")][0]) << "other functions get their defaults";
}

TEST_F(ConfigTest, DefaultMouseAndJoystickMaps)
{
    Config_SetDefaults();
    // A reference, not a copy, so the checks always read the current settings.
    const GameSettings &s = g_settings;
    // The first index is the button and the second the kind of press: 0 for a click, 1 for a
    // double click. The value is a function number, or -1 for none.
    EXPECT_EQ(fn("Fire"), s.mouseButtons[0][0]);
    EXPECT_EQ(fn("Jetpack"), s.mouseButtons[1][0]);
    EXPECT_EQ(fn("MedKit"), s.mouseButtons[2][0]);
    EXPECT_EQ(-1, s.mouseButtons[3][0]);
    EXPECT_EQ(fn("Previous_Weapon"), s.mouseButtons[4][0]);
    EXPECT_EQ(fn("Next_Weapon"), s.mouseButtons[5][0]);
    EXPECT_EQ(-1, s.mouseButtons[0][1]);
    EXPECT_EQ(fn("Inventory"), s.joystickButtons[1][1]);
    EXPECT_EQ(fn("Look_Left"), s.joystickButtons[35][0]);
    // For a digital axis the second index is the direction. Direction 0 is the negative one, as
    // the check on controlJoystickAxes[3].negative further down confirms.
    EXPECT_EQ(fn("Run"), s.joystickDigitalAxes[3][0]);
    EXPECT_EQ(1, s.joystickAnalogAxes[2]);
    EXPECT_EQ(-1, s.joystickAnalogAxes[3]);
    EXPECT_EQ(5, s.mouseAnalogAxes[1]);
    EXPECT_EQ(9500, s.joystickAnalogSaturate[8]);
    EXPECT_EQ(fn("Fire"), controlMouseButtons[0].single) << "handed to the control library";
    // The settings mark an unused button with -1, the control library with CONTROL_NONE. The pair
    // of checks on button 3 covers the translation between them.
    EXPECT_EQ(CONTROL_NONE, controlMouseButtons[3].single);
    EXPECT_EQ(fn("Run"), controlJoystickAxes[3].negative);
    EXPECT_EQ(5, controlJoystickAxes[1].analog);
    EXPECT_EQ(8, s.screenBpp);
    EXPECT_EQ(1, s.fullscreen);
    EXPECT_STREQ("Player", g_playerName);
    EXPECT_STREQ("BRAX.RTS", s.rtsName);
    EXPECT_EQ(4.0f, sensitivity);
    EXPECT_EQ(90, s.fov);
    EXPECT_EQ(-2, s.mus_device);
}

TEST_F(ConfigTest, ReadingTheFile)
{
    // The file mixes good values with ones that must be corrected or ignored: a cache size and a
    // colour depth that are too small, an overlong name, an unknown function, an empty function
    // and an unknown axis word. WindowPosY is left out on purpose to show what an absent key
    // gives.
    tree.write("work/thornvel.cfg",
               "[Setup]\nConfigVersion = 300\nCacheSize = 1000\nNoAutoLoad = 0\n"
               "[Screen Setup]\nScreenBPP = 4\nScreenWidth = 800\nScreenMode = 0\n"
               "WindowPosX = 30\n"
               "[Comm Setup]\nPlayerName = \"^12Twelve^0Letters\"\nCommbatMacro#3 = \"Hi there\"\n"
               "[Controls]\nJoystickButton5 = \"Jump\"\nMouseButton3 = \"NotAFunction\"\n"
               "MouseButton0 = \"\"\nMouseDigitalAxes0_0 = \"Bogus\"\nMouseDigitalAxes0_1 = \"Fire\"\n"
               "MouseAnalogAxes1 = \"analog_strafing\"\nMouse_Sensitivity = 7.5\n"
               "JoystickAnalogDead2 = 500\n"
               "[Misc]\nExecutions = 41\n");
    g_settings.mouseDigitalAxes[0][0] = 12;
    ASSERT_EQ(0, Config_Load());
    const GameSettings &s = g_settings;
    EXPECT_EQ(300, s.configVersion);
    // The file asks for 1000 bytes, less than the 96 MB (100663296 bytes) already set, so the
    // request is ignored. The next test asks for 200000000, which is larger and is taken.
    EXPECT_EQ(96 * 1024 * 1024, g_tileCacheSize) << "the cache size only grows";
    EXPECT_EQ(0, s.noAutoLoad);
    EXPECT_EQ(32, s.screenBpp) << "a depth below 8 reads as 32";
    EXPECT_EQ(800, s.screenWidth);
    EXPECT_EQ(0, s.fullscreen);
    EXPECT_EQ(30, videoWindowPosX);
    EXPECT_EQ(-1, videoWindowPosY) << "set to -1 before reading";
    EXPECT_EQ(41, s.executions);
    EXPECT_STREQ("Hi there", s.tauntMacros[3]);
    EXPECT_STREQ(g_defaultTauntMacros[4], s.tauntMacros[4]);
    char visible[64];
    // The name has 13 visible characters, "TwelveLetters", and is cut to ten, "TwelveLett". The
    // codes ^12 and ^0 do not count towards the ten, so the stored text is 15 characters long.
    EXPECT_STREQ("TwelveLett", osdRemoveColorCodes(visible, g_playerName)) << "ten visible characters remain";
    EXPECT_STREQ("^12Twelve^0Lett", g_playerName) << "colour codes are kept";

    // The [Controls] values are checked only after these two calls, which read the mouse and
    // joystick keys from the script that Config_Load opened and pass the button functions on to
    // the control library.
    Config_ReadMouseSettings();
    Config_ReadJoystickSettings();
    EXPECT_EQ(fn("Jump"), s.joystickButtons[5][0]);
    EXPECT_EQ(fn("Jump"), controlJoystickButtons[5].single);
    // Buttons and digital axes treat a bad name differently: a button loses its function, while an
    // axis keeps the value it had.
    EXPECT_EQ(-1, s.mouseButtons[3][0]) << "a word that is no function gives none";
    EXPECT_EQ(-1, s.mouseButtons[0][0]) << "an empty name gives none";
    EXPECT_EQ(CONTROL_NONE, controlMouseButtons[0].single);
    EXPECT_EQ(-1, s.mouseDigitalAxes[0][0]) << "an unknown digital-axis name keeps the current value";
    EXPECT_EQ(fn("Fire"), s.mouseDigitalAxes[0][1]);
    EXPECT_EQ(1, s.mouseAnalogAxes[1]);
    EXPECT_EQ(7.5f, sensitivity);
    EXPECT_EQ(500, s.joystickAnalogDead[2]);
}

TEST_F(ConfigTest, CacheSizeGrowsAndSelectedGroupIsRead)
{
    tree.write("work/thornvel.cfg", "[Setup]\nCacheSize = 200000000\nSelectedGRP = \"mine.grp\"\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_EQ(200000000, g_tileCacheSize);
    EXPECT_STREQ("mine.grp", g_mainGroupName);
    // Forgets the group chosen by the first load. Without the reset "mine.grp" would count as
    // already chosen and the empty value in the second file would not be seen at work.
    resetShellState();
    tree.write("work/thornvel.cfg", "[Setup]\nSelectedGRP = \"\"\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_STREQ("BRAX3D.GRP", g_mainGroupName) << "an empty value gives the default group";
    resetShellState();
    // Stands in for a group picked before the file is read, for example by an earlier choice of
    // the player. The file's SelectedGRP must then lose.
    Grp_SetName256(&g_mainGroupName, "chosen.grp");
    tree.write("work/thornvel.cfg", "[Setup]\nSelectedGRP = \"mine.grp\"\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_STREQ("chosen.grp", g_mainGroupName) << "a group chosen before is kept";
}

TEST_F(ConfigTest, ModDirectoryFromTheFile)
{
    // The directory has to exist before the load, because a ModDir that cannot be found is
    // refused, as the second part shows.
    tree.mkdirs("work/mods");
    tree.write("work/thornvel.cfg", "[Setup]\nModDir = \"mods\"\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_STREQ("mods", modDirectory);
    resetShellState();
    tree.write("work/thornvel.cfg", "[Setup]\nModDir = \"absent\"\n");
    ASSERT_EQ(0, Config_Load());
    // "/" is the value that means no mod directory. A bad name is reported but does not make the
    // load fail: Config_Load still returns 0.
    EXPECT_STREQ("/", modDirectory);
    EXPECT_NE(std::string::npos, log.take().find("Invalid mod dir in cfg!\n"));
    resetShellState();
    // The mods directory exists, so only this flag can explain why the third load leaves
    // modDirectory at "/".
    g_commandSkipSetup = 1;
    tree.write("work/thornvel.cfg", "[Setup]\nModDir = \"mods\"\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_STREQ("/", modDirectory) << "skip-setup keeps the mod directory";
}

TEST_F(ConfigTest, NewFileSectionOrderAndVersion)
{
    // A missing file returns -1, yet the defaults are usable afterwards; the text saved below is
    // made from them.
    EXPECT_EQ(-1, Config_Load()) << "no file: the defaults stay";
    // Joystick keys are checked in the written text, so the joystick is switched on before saving.
    // It is switched on again after the load below for the same reason.
    g_settings.in_joystick = 1;
    ASSERT_EQ(0, Config_Save(CONFIG_SAVE_STARTUP_KEYS));
    EXPECT_EQ(-1, g_settings.configHandle) << "flag 1 closes the script";
    EXPECT_FALSE(tree.exists("work/settings.cfg")) << "flag 1 writes only the configuration";
    ASSERT_EQ(0, Config_Load());
    g_settings.in_joystick = 1;
    // Keeping the script open matters here: the map time is written into the open script and
    // reaches the disk only with the next Config_Save.
    ASSERT_EQ(0, Config_Save(CONFIG_SAVE_KEEP_OPEN));
    EXPECT_GE(g_settings.configHandle, 0);
    uint8_t md4[16] = {1, 2, 3};
    ASSERT_EQ(0, Config_WriteMapTime(md4, 99));
    ASSERT_EQ(0, Config_Save(0));
    std::string text = tree.read("work/thornvel.cfg");
    size_t at = 0;
    for (const char *header : {"[Misc]", "[Setup]", "[Screen Setup]", "[Controls]", "[Comm Setup]", "[MapTimes]"})
    {
        size_t p = text.find(header);
        ASSERT_NE(std::string::npos, p) << header;
        // Positions must not go backwards. The 1 is added because the first header stands at
        // position 0 and "at" also starts at 0, so a plain greater-than would fail on "[Misc]".
        EXPECT_GT(p + 1, at) << header << " in order";
        at = p;
    }
    // Being found at position 0 means that the file begins with this text, not merely that it
    // contains it.
    EXPECT_EQ(0u, text.find("[Misc]\nExecutions = 0\n"));
    EXPECT_NE(std::string::npos, text.find("ConfigVersion = 336\n"));
    EXPECT_NE(std::string::npos, text.find("MouseButton0 = \"Fire\"\n"));
    EXPECT_NE(std::string::npos, text.find("MouseButton3 = \"\"\n")) << "none is written empty";
    EXPECT_EQ(std::string::npos, text.find("MouseButtonClicked8")) << "double clicks written for 0 to 7";
    EXPECT_NE(std::string::npos, text.find("JoystickDigitalAxes3_0 = \"Run\"\n"));
    EXPECT_EQ(std::string::npos, text.find("JoystickAnalogAxes3")) << "no analog function, no key";
    EXPECT_EQ(std::string::npos, text.find("MouseAnalogScale")) << "default scales are not written";
    EXPECT_NE(std::string::npos, text.find("PlayerName = \"Player\"\n"));
    EXPECT_NE(std::string::npos, log.take().find("Wrote thornvel.cfg\n"));
    EXPECT_TRUE(tree.exists("work/settings.cfg"));
}

TEST_F(ConfigTest, KeysTheGameDoesNotWriteSurvive)
{
    // Every entry here is one that this save must not touch: a mod directory that does not exist,
    // mouse keys while the mouse is off, an unknown section and a map time. They survive because
    // saving changes the loaded script instead of writing a new one from the settings.
    tree.write("work/thornvel.cfg", "[Setup]\nModDir = \"nowhere\"\n[Controls]\nMouse_Sensitivity = 2\n"
                                    "MouseButton9 = \"Jump\"\n[Other]\nForeign = keep me\n"
                                    "[MapTimes]\nMD4_00000000000000000000000000000000 = 5\n");
    ASSERT_EQ(0, Config_Load());
    // Set after the load and before the save, so that it governs only what is written.
    g_settings.in_mouse = 0;
    g_settings.executions = 7;
    ASSERT_EQ(0, Config_Save(0));
    std::string text = tree.read("work/thornvel.cfg");
    for (const char *kept : {"ModDir = \"nowhere\"", "Mouse_Sensitivity = 2", "MouseButton9 = \"Jump\"",
                             "Foreign = keep me", "MD4_00000000000000000000000000000000 = 5", "Executions = 7"})
        EXPECT_NE(std::string::npos, text.find(kept)) << kept;
    EXPECT_EQ(std::string::npos, text.find("MouseButton0")) << "mouse keys are not written with in_mouse off";
}

TEST_F(ConfigTest, SettingsScriptNames)
{
    // The name is cut at the first dot after the last slash, then "_settings.cfg" is added:
    // "my.game.cfg" gives "my_settings.cfg". Dots in the directory part do not count, as
    // "./my.cfg" and "dir.v2/my.cfg" show, and a name without a dot is used whole. Only the
    // standard thornvel.cfg gives plain settings.cfg.
    struct Case
    {
        const char *config;
        const char *settings;
    } cases[] = {
        {"thornvel.cfg", "settings.cfg"},
        {"my.cfg", "my_settings.cfg"},
        {"my.game.cfg", "my_settings.cfg"},
        {"./my.cfg", "./my_settings.cfg"},
        {"dir.v2/my.cfg", "dir.v2/my_settings.cfg"},
        {"plain", "plain_settings.cfg"},
    };
    for (const Case &c : cases)
    {
        snprintf(g_configFileName, sizeof(g_configFileName), "%s", c.config);
        char name[320];
        Config_SettingsScriptName(name, sizeof(name));
        EXPECT_STREQ(c.settings, name) << c.config;
    }
}

TEST_F(ConfigTest, SettingsScriptText)
{
    // The command holds a quote, a line break and a backslash, the characters that need escaping
    // inside a quoted word. The 0 turns key repeat off, which must appear as "norepeat" in the
    // script.
    Control_AssignKeyCommand(key("Q"), "say \"hi\"\nquit \\o/", 0, "Q");
    Control_AssignKeyCommand(key("W"), "gamefunc_Move_Forward", 1, "W");
    Control_AssignMouseCommand(2, "echo mouse", 1, "MOUSE3");
    g_crosshairDefaultColor = {255, 255, 255};
    // The crosshair line is written only when the colour differs from the default, so the two are
    // set apart here and made equal for the second write.
    g_crosshairColor = {10, 20, 30};
    ASSERT_EQ(0, Config_WriteBindings());
    std::string text = tree.read("work/settings.cfg");
    // The script starts with unbindall, so running it replaces the existing bindings instead of
    // adding to them. Keys come before mouse buttons.
    EXPECT_EQ(0u, text.find("// this file is automatically generated by Thornvel\nunbindall\n"
                            "bind \"Q\" norepeat \"say \\\"hi\\\"\\nquit \\\\o/\"\n"
                            "bind \"W\" \"gamefunc_Move_Forward\"\n"
                            "bind \"MOUSE3\" \"echo mouse\"\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("crosshaircolor 10 20 30\n"));
    EXPECT_NE(std::string::npos, log.take().find("Wrote settings.cfg\n"));

    // The console reads the quoted command back as it was bound, on one line.
    size_t line = text.find("bind \"Q\"");
    // Takes the text up to the line break, without it. This works only because the break inside
    // the command was written as the two characters \n; a real one would cut the command short.
    std::string first = text.substr(line, text.find('\n', line) - line);
    char *cursor = nullptr;
    int separator = 0;
    std::string words[4];
    // The tokenizer needs writable text, so it works on this separate string and leaves the script
    // text alone. Each word is copied out before the next call.
    char *work = first.data();
    for (int i = 0; i < 4; i++)
    {
        // The text is passed only on the first call; null afterwards means to go on from the
        // cursor. The four words are bind, the key, norepeat and the command.
        char *t = osdNextToken(i ? nullptr : work, &cursor, &separator);
        ASSERT_NE(nullptr, t);
        words[i] = t;
    }
    EXPECT_EQ("say \"hi\"\nquit \\o/", words[3]);

    g_crosshairColor = g_crosshairDefaultColor;
    snprintf(g_configFileName, sizeof(g_configFileName), "my.cfg");
    ASSERT_EQ(0, Config_WriteBindings());
    EXPECT_EQ(std::string::npos, tree.read("work/my_settings.cfg").find("crosshaircolor")) << "the default colour";
    snprintf(g_configFileName, sizeof(g_configFileName), "nodir/my.cfg");
    EXPECT_EQ(-1, Config_WriteBindings());
    EXPECT_NE(std::string::npos, log.take().find("Error writing nodir/my_settings.cfg: "));
}

TEST_F(ConfigTest, SaveFailureIsReported)
{
    snprintf(g_configFileName, sizeof(g_configFileName), "missing/dir/x.cfg");
    // The result is not checked, as there is no such file to read. The point is the save that
    // follows.
    Config_Load();
    EXPECT_EQ(-1, Config_Save(0));
    std::string out = log.take();
    EXPECT_NE(std::string::npos, out.find("Error writing missing/dir/x.cfg: ")) << out;
    // The success message must not appear after a failed write, or the player would be told that
    // the settings were kept.
    EXPECT_EQ(std::string::npos, out.find("Wrote missing/dir/x.cfg"));
}

TEST_F(ConfigTest, ImportQuestionsAreNoWithoutABox)
{
    tree.write("work/thornvel.cfg", "[Misc]\nExecutions = 3\n");
    snprintf(g_configFileName, sizeof(g_configFileName), "other.cfg");
    // Without a message box the question goes to the standard error stream, where the test can
    // collect it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, Config_Load());
    std::string asked = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              asked.find("Import Configuration Settings: The configuration file \"other.cfg\" was not found. Import "
                         "configuration data from \"thornvel.cfg\"?"));
    // The other file holds Executions = 3, so a 0 shows that nothing was imported.
    EXPECT_EQ(0, g_settings.executions);
}

TEST_F(ConfigTest, MapTimes)
{
    uint8_t md4[16];
    for (int i = 0; i < 16; i++)
        md4[i] = (uint8_t)(i * 17);
    char keyText[48];
    Config_MapTimeKey(keyText, md4);
    EXPECT_STREQ("MD4_00112233445566778899aabbccddeeff", keyText);
    EXPECT_EQ(-1, Config_ReadMapTime("x.map", md4)) << "not loaded";
    tree.write("work/thornvel.cfg", "[MapTimes]\ne1l1.map = 77\n");
    ASSERT_EQ(0, Config_Load());
    // The map's directory and letter case are ignored for the lookup by name: "maps/E1L1.MAP"
    // finds the entry e1l1.map.
    EXPECT_EQ(77, Config_ReadMapTime("maps/E1L1.MAP", md4)) << "the file name stands in for a missing digest";
    EXPECT_EQ(77, Config_ReadMapTime("/e1l1.map", md4)) << "leading slashes are dropped";
    EXPECT_EQ(-1, Config_ReadMapTime("other.map", md4));
    ASSERT_EQ(0, Config_WriteMapTime(md4, 1234));
    // Both entries now exist, 77 under the file name and 1234 under the digest. The digest wins,
    // so the name is only a fallback.
    EXPECT_EQ(1234, Config_ReadMapTime("maps/e1l1.map", md4));
}

TEST_F(ConfigTest, ParentalPasswordIsHashed)
{
    Config_SetDefaults();
    EXPECT_EQ(0, Config_ParentalPasswordIsSet());
    // With no password set, the empty text matches. Once one is set, the empty text is refused
    // like any other wrong one.
    EXPECT_EQ(1, Config_ParentalPasswordMatches(""));
    ASSERT_EQ(0, Config_SetParentalPassword("letmein"));
    // A leading '$' marks a stored hash. It is how the loader tells a hash from a password in
    // clear text, as the second half of this test relies on.
    EXPECT_EQ('$', g_settings.parentalPassword[0]);
    EXPECT_EQ(nullptr, strstr(g_settings.parentalPassword, "letmein"));
    EXPECT_EQ(1, Config_ParentalPasswordMatches("letmein"));
    EXPECT_EQ(0, Config_ParentalPasswordMatches("letmeout"));
    EXPECT_EQ(0, Config_ParentalPasswordMatches(""));
    std::string first = g_settings.parentalPassword;
    Config_SetParentalPassword("letmein");
    // Hashing the same password twice gives different texts, so two stored values cannot be
    // compared directly; a check has to go through Config_ParentalPasswordMatches.
    EXPECT_NE(first, g_settings.parentalPassword) << "salted";

    // A password saved in the clear by an older program is read as its hash, and saved so.
    tree.write("work/thornvel.cfg", "[Screen Setup]\nPassword = \"plain\"\nOut = 1\n");
    ASSERT_EQ(0, Config_Load());
    EXPECT_EQ(1, g_settings.parentalLock);
    EXPECT_EQ(1, Config_ParentalPasswordMatches("plain"));
    ASSERT_EQ(0, Config_Save(0));
    std::string text = tree.read("work/thornvel.cfg");
    EXPECT_EQ(std::string::npos, text.find("\"plain\""));
    EXPECT_NE(std::string::npos, text.find("Password = \"$"));
    // Loads the file just saved, in which the password is already a hash. If the loader hashed it
    // again, the match below would fail.
    ASSERT_EQ(0, Config_Load());
    EXPECT_EQ(1, Config_ParentalPasswordMatches("plain"));
}

} // namespace
