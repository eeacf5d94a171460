// A scratch tree for the game shell's tests: HOME and the working directory inside it, shell and file-system
// state reset around each test.
#pragma once

#include "cache1d.h"
#include "config.h"
#include "configscript.h"
#include "datawriter.h"
#include "gamedef.h"
#include "grpinfo.h"
#include "osd.h"
#include "demo.h"
#include "network.h"
#include "rotatesprite.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Gives each shell test a throwaway directory and puts the shell's global state back to known
// values. A ShellTree makes its directory when constructed and deletes it when destroyed, so
// nothing may still be working inside it by then. ShellTest owns one, moves HOME and the working
// directory into it, and calls resetShellState both before and after the test body. ConsoleLog
// stands apart: while one lives, console output gathers in a single static string that take()
// hands over and empties.
struct ShellTree
{
    std::string root;
    ShellTree()
    {
        char templ[] = "/tmp/thornvel-shell-XXXXXX";
        root = mkdtemp(templ);
    }
    ~ShellTree()
    {
        // FTW_DEPTH visits a directory's contents before the directory itself, so each remove()
        // meets an empty one; FTW_PHYS keeps the walk from following symbolic links out of the
        // tree.
        auto remove = [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); };
        if (nftw(root.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS) != 0)
            ADD_FAILURE() << "could not remove " << root;
    }
    std::string path(const std::string &name) const { return root + "/" + name; }
    void mkdirs(const std::string &name) const
    {
        std::string p = path(name);
        // The search starts behind the root's own slash, so "a/b" makes root/a here and root/a/b
        // after the loop. Results are ignored because a folder that exists already is fine; the
        // stat below decides.
        for (size_t at = root.size() + 1; at != std::string::npos; at = p.find('/', at + 1))
            mkdir(p.substr(0, at).c_str(), 0755);
        mkdir(p.c_str(), 0755);
        struct stat st;
        ASSERT_TRUE(stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << "making " << name;
    }
    void write(const std::string &name, const datawriter::Bytes &data) const
    {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            mkdirs(name.substr(0, slash));
        ASSERT_TRUE(datawriter::writeFile(path(name), data)) << "writing " << name;
    }
    void write(const std::string &name, const std::string &text) const { write(name, datawriter::bytesOf(text)); }
    std::string read(const std::string &name) const
    {
        std::ifstream f(path(name), std::ios::binary);
        // A missing file gives a marker text, so a test can tell it from an empty file, which
        // reads as "".
        if (!f)
            return "<missing>";
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool exists(const std::string &name) const
    {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }
};

// Collects what the console prints while it lives.
struct ConsoleLog
{
    // The sink is a plain function pointer without a context argument, so the text has to be
    // static. Two logs alive at once would share it, and the first one destroyed would end the
    // capture for both.
    static std::string &text()
    {
        static std::string t;
        return t;
    }
    static void sink(const char *s) { text() += s; }
    ConsoleLog()
    {
        text().clear();
        osdSetEchoSink(sink);
    }
    ~ConsoleLog() { osdSetEchoSink(nullptr); }
    std::string take()
    {
        std::string t = text();
        text().clear();
        return t;
    }
};

// Resets what the shell's discovery, command line and configuration keep between runs.
inline void resetShellState()
{
    // The handle is kept in g_settings, so it has to be released before the structure is
    // overwritten below.
    if (g_settings.configHandle >= 0)
        Config_ScriptRelease(g_settings.configHandle);
    for (int32_t h = 0; h < CONFIG_SCRIPT_SLOTS; h++)
        Config_ScriptRelease(h);
    Grp_FreeLists();
    Grp_FreeCommandLineNames();
    Game_FreeDefFile();
    nameListFree(&g_extraGroups);
    nameListFree(&g_extraDirectories);
    nameListFree(&g_extraConModules);
    nameListFree(&defsModuleList);
    nameListFree(&clipMapList);
    g_useCwd = 0;
    g_addonChoice = 0;
    g_noAutoLoad = 0;
    g_lastExtraGroupHandle = -1;
    g_tileCacheSize = 96 * 1024 * 1024;
    GameFlags = GAMEFLAG_BRAX;
    g_workingDirectory[0] = 0;
    g_settings = GameSettings{};
    // Zero would count as an open handle, since the test above is for 0 or more; -1 means none.
    g_settings.configHandle = -1;
    g_settings.skill = g_settings.menuSkill = 2;
    g_settings.playerCount = 1;
    snprintf(g_configFileName, sizeof(g_configFileName), "thornvel.cfg");
    g_commandSkipSetup = 0;
    g_commandSetup = 0;
    g_bootMapName[0] = g_netPassword[0] = g_commandLinePlayerName[0] = 0;
    g_netPort = 23513;
    g_netServerMode = g_noLogo = g_noSound = g_noMusic = g_conDebug = g_localPlayers = g_weaponOrderGiven = 0;
    g_demoFileName[0] = g_netJoinAddress[0] = 0;
    g_demoProfileCount = g_demoProfileExit = 0;
    r_rotatespritenowidescreen = 0;
    snprintf(g_playerName, sizeof(g_playerName), "Player");
    for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
        groupFileClose(h);
    groupFilesShutdown();
    searchPathClear();
    pathSearchMode = 0;
    snprintf(modDirectory, sizeof(modDirectory), "/");
}

// Each test runs in tree/work with HOME at tree/home.
class ShellTest : public ::testing::Test
{
  protected:
    ShellTree tree;
    std::string savedCwd, savedHome;
    // Keeps an unset HOME apart from an empty one, so that TearDown restores the right state.
    bool hadHome = false;
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
        savedCwd = cwd;
        if (const char *h = getenv("HOME"))
            hadHome = true, savedHome = h;
        tree.mkdirs("work");
        tree.mkdirs("home");
        setenv("HOME", tree.path("home").c_str(), 1);
        // Values from the developer's own environment must not reach the code under test.
        unsetenv("BRAX3DGRP");
        unsetenv("BRAX3DDEF");
        ASSERT_EQ(0, chdir(tree.path("work").c_str()));
        resetShellState();
    }
    void TearDown() override
    {
        resetShellState();
        // Leaves the tree before its destructor deletes it. A failure is only recorded, so HOME is
        // still restored.
        if (chdir(savedCwd.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << savedCwd;
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
};
