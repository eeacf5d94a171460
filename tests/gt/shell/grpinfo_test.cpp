// Game data discovery: .grpinfo files, identification by size and CRC-32, the checksum cache, dependencies,
// selection, pruning and the user profile, on trees our writer makes.
#include "grpinfo.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <string>
#include <utime.h>
#include <vector>

namespace
{

using datawriter::Bytes;

// Wraps the text as GAME.CON, the single member of a group file. Changing the text changes the
// CRC, which is how the tests make data sets that identification can tell apart, even when the
// files have the same size, as with "a\n" and "b\n".
Bytes groupWith(const std::string &text)
{
    return datawriter::groupFileBytes({{"GAME.CON", datawriter::bytesOf(text)}});
}

// zlib's crc32 started at 0 is the reference value. The game's own checksum has to reproduce it,
// or no .grpinfo block built from this number would match its file.
uint32_t crcOf(const Bytes &b)
{
    return (uint32_t)crc32(0, b.data(), (uInt)b.size());
}

// A .grpinfo block for the bytes, the CRC written as a signed number.
std::string blockFor(const char *name, const Bytes &b, const char *flags, const char *dependency = "0")
{
    // Size and CRC are both taken from the bytes, so the block describes exactly this content. The
    // cast prints a CRC with its top bit set as a negative decimal, for example 0xFFFFFFFF as -1.
    // Flags and dependency are pasted in as raw text, so a caller may pass a symbol or a number;
    // the default "0" stands for no dependency.
    return std::string("grpinfo\n{\n    name \"") + name + "\"\n    crc " + std::to_string((int32_t)crcOf(b)) +
           "\n    size " + std::to_string(b.size()) + "\n    flags " + flags + "\n    dependency " + dependency +
           "\n    scriptname \"GAME.CON\"\n}\n";
}

// Fixture that runs the real start-up calls on a temporary tree and then reads the results from
// the global lists and names they fill. That state outlives a single start, so a test that starts
// twice calls resetShellState() in between; the files in the tree stay.
class DiscoveryTest : public ShellTest
{
  protected:
    // take() hands over the text logged since the previous take, so a second start can be checked
    // for the absence of a message that the first one printed.
    ConsoleLog log;
    // The start-up's order: working directory, profile paths, identification, selection.
    std::string startUp(bool useCwd = true)
    {
        // When -usecwd is not wanted, "-nologo" fills its place so that the argument count of 2
        // below stays right.
        const char *args[] = {"thornvel", useCwd ? "-usecwd" : "-nologo"};
        // This comes first because, without -usecwd, the profile set-up moves the process into the
        // profile directory (see UserProfile), and relative names would no longer resolve in the
        // current one.
        Grp_CheckUseCwd(2, args);
        Grp_SetupUserProfile();
        Grp_IdentifyGameData();
        Grp_SelectGameData(1);
        return log.take();
    }
    // Lists the file names from the head of the found list on. New finds go to the head, so the
    // result runs from the last found to the first.
    std::vector<std::string> foundNames()
    {
        std::vector<std::string> names;
        for (FoundGroup *fg = g_foundGroups; fg; fg = fg->next)
            names.push_back(fg->fileName);
        return names;
    }
    // Returns the first entry of that name from the head, or nullptr, so callers assert the result
    // before using it. Entries from .grpinfo files stand before the built-in ones and would win
    // over a built-in entry of the same name.
    GrpInfo *infoNamed(const char *name)
    {
        for (GrpInfo *g = g_grpInfoList; g; g = g->next)
            if (!strcmp(g->name, name))
                return g;
        return nullptr;
    }
};

TEST_F(DiscoveryTest, SampleIsIdentifiedThroughItsGrpinfo)
{
    Bytes sample = groupWith("gamestartup\n");
    tree.write("work/sample.grp", sample);
    tree.write("work/sample.grpinfo", blockFor("Thornvel sample GT", sample, "GAMEFLAG_GT"));
    std::string out = startUp();
    ASSERT_NE(nullptr, g_selectedGroup) << out;
    EXPECT_STREQ("sample.grp", g_selectedGroup->fileName);
    EXPECT_EQ(GAMEFLAG_GT, GameFlags);
    EXPECT_STREQ("sample.grp", g_mainGroupName);
    EXPECT_STREQ("Thornvel sample GT", g_gameDataName);
    EXPECT_STREQ("GAME.CON", g_conFileName);
    EXPECT_EQ(1, groupFileCount());
    EXPECT_NE(std::string::npos, out.find("Searching for game data...\n")) << out;
    EXPECT_NE(std::string::npos, out.find(" Checksumming sample.grp... Done\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Using \"sample.grp\" as main game data file.\n")) << out;
    char line[128];
    struct stat st;
    ASSERT_EQ(0, stat(tree.path("work/sample.grp").c_str(), &st));
    // Builds the expected cache line: quoted name, size, modification time, CRC. The whole cache
    // file is compared with it, so an extra line or a different order of the fields also fails.
    snprintf(line, sizeof(line), "\"sample.grp\" %d %d %d\n", (int)sample.size(), (int)st.st_mtime,
             (int32_t)crcOf(sample));
    EXPECT_EQ(line, tree.read("work/grpfiles.cache")) << "the CRC is cached as a signed number";

    // The second start takes the CRC from the cache.
    resetShellState();
    // The tree still holds the cache file written by the first start. The size and modification
    // time have not changed, so the file is identified without being read for a checksum.
    out = startUp();
    EXPECT_EQ(std::string::npos, out.find("Checksumming")) << out;
    ASSERT_NE(nullptr, g_selectedGroup);
    EXPECT_EQ(GAMEFLAG_GT, GameFlags);
}

// The CRC 12345 in the prepared cache lines is wrong on purpose, so the outcome shows which value
// was used. If the line is believed, 12345 matches no block and nothing is selected; if the file
// is checksummed again, the true CRC matches and the sample is selected.
TEST_F(DiscoveryTest, CacheEntriesAreCheckedAgainstTheFile)
{
    Bytes sample = groupWith("one\n");
    tree.write("work/sample.grp", sample);
    tree.write("work/sample.grpinfo", blockFor("Sample", sample, "GAMEFLAG_GTHT"));
    struct stat st;
    ASSERT_EQ(0, stat(tree.path("work/sample.grp").c_str(), &st));
    // The casts bring both numbers to the width used in the cache line, and the cases below then
    // shift one of them by 1 at a time.
    const int32_t size = (int32_t)sample.size(), mtime = (int32_t)st.st_mtime;
    struct Case
    {
        std::string cache;
        // Whether the start must read the file and announce a checksum. In this table it always
        // equals the next field, since believing the cache means taking the wrong CRC.
        bool checksummed;
        bool identified;
        const char *what;
    } cases[] = {
        {"\"sample.grp\" " + std::to_string(size) + " " + std::to_string(mtime) + " 12345\n", false, false,
         "a matching line is trusted"},
        {"\"sample.grp\" " + std::to_string(size + 1) + " " + std::to_string(mtime) + " 12345\n", true, true,
         "a size one byte off is checksummed again"},
        {"\"sample.grp\" " + std::to_string(size) + " " + std::to_string(mtime + 1) + " 12345\n", true, true,
         "another modification time is checksummed again"},
        {"\"SAMPLE.GRP\" " + std::to_string(size) + " " + std::to_string(mtime) + " 12345\n", true, true,
         "names compare exactly"},
        {"garbage { ] \"\n", true, true, "a damaged cache costs only time"},
        {"\"sample.grp\" 12\n", true, true, "a short line ends the cache"},
        {"\"" + std::string(300, 'x') + "\" 1 2 3\n\"sample.grp\" " + std::to_string(size) + " " +
             std::to_string(mtime) + " 12345\n",
         false, false, "a name too long for an entry is skipped, the next line still read"},
    };
    for (const Case &c : cases)
    {
        // Each case needs a fresh state and its own cache text, because the start before it may
        // have rewritten the cache file with the true CRC.
        resetShellState();
        tree.write("work/grpfiles.cache", c.cache);
        std::string out = startUp();
        EXPECT_EQ(c.checksummed, out.find("Checksumming sample.grp") != std::string::npos) << c.what;
        EXPECT_EQ(c.identified, g_selectedGroup != nullptr) << c.what;
        // Only a new checksum leads to a new line. Where the cache was believed, the wrong 12345
        // is simply left in place, so there is nothing to look for.
        if (c.checksummed)
        {
            EXPECT_NE(std::string::npos, tree.read("work/grpfiles.cache").find(std::to_string((int32_t)crcOf(sample))))
                << c.what << ": the cache line is replaced";
        }
    }
}

// Both files have the same content and match the same block, yet each gets its own entry in the
// found list. Without a wanted name the selection takes the head, here b.grp from the directory
// added by argument.
TEST_F(DiscoveryTest, TwoCopiesAreBothFoundTheLastAtTheHead)
{
    Bytes sample = groupWith("copy\n");
    tree.write("work/a.grp", sample);
    tree.write("other/b.grp", sample);
    tree.write("work/sample.grpinfo", blockFor("Copies", sample, "GAMEFLAG_GT"));
    // The directory has to be added before the start, which works through the list of extra
    // directories and then frees it.
    Grp_AddSearchPathArg(tree.path("other").c_str());
    startUp();
    EXPECT_EQ((std::vector<std::string>{"b.grp", "a.grp"}), foundNames());
    ASSERT_NE(nullptr, g_selectedGroup);
    EXPECT_STREQ("b.grp", g_selectedGroup->fileName);
}

// a.grp is not at the head of the list, so selecting it proves that the name decided and not the
// fallback. The second half asks for a name that is not there and gets the head, b.grp.
TEST_F(DiscoveryTest, MainGroupNameChoosesAmongFoundGroups)
{
    Bytes sample = groupWith("copy\n");
    tree.write("work/a.grp", sample);
    tree.write("work/b.grp", sample);
    tree.write("work/sample.grpinfo", blockFor("Copies", sample, "GAMEFLAG_GT"));
    // The wanted name is set before the start, because the selection at its end reads it. The
    // different case is deliberate.
    Grp_SetName256(&g_mainGroupName, "A.GRP");
    startUp();
    ASSERT_NE(nullptr, g_selectedGroup);
    EXPECT_STREQ("a.grp", g_selectedGroup->fileName) << "compared without case";
    resetShellState();
    Grp_SetName256(&g_mainGroupName, "absent.grp");
    startUp();
    ASSERT_NE(nullptr, g_selectedGroup);
    EXPECT_STREQ("b.grp", g_selectedGroup->fileName) << "the head when the name is not found";
}

// With an empty tree the start still completes: no group is selected, the game flags fall back to
// the first game, and its default main file is reported as missing. Since nothing was checksummed,
// no cache file is created.
TEST_F(DiscoveryTest, NothingFoundFallsBackToTheDefaultName)
{
    std::string out = startUp();
    EXPECT_EQ(nullptr, g_selectedGroup);
    EXPECT_NE(std::string::npos, out.find("Found no recognized game data!\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Warning: could not find main data file \"BRAX3D.GRP\"!\n")) << out;
    EXPECT_EQ(GAMEFLAG_BRAX, GameFlags);
    EXPECT_FALSE(tree.exists("work/grpfiles.cache"));
}

// Four sets form two chains. Addon needs base, which is there. Orphan needs CRC 12345, which no
// file has, so it goes; chained needs orphan and has to go as well. A single look at each set
// could miss the second case if chained were checked while orphan was still listed.
TEST_F(DiscoveryTest, DependenciesAndAddons)
{
    Bytes base = groupWith("base\n"), addon = groupWith("addon\n"), orphan = groupWith("orphan\n");
    Bytes chained = groupWith("chained\n");
    tree.write("work/base.grp", base);
    tree.write("work/addon.grp", addon);
    tree.write("work/orphan.grp", orphan);
    tree.write("work/chained.grp", chained);
    // A dependency names the needed set by its CRC, written signed in the same way as the crc
    // field.
    std::string dep = std::to_string((int32_t)crcOf(base));
    tree.write("work/sets.grpinfo",
               blockFor("Base", base, "GAMEFLAG_GT") + blockFor("Addon", addon, "GAMEFLAG_ADDON", dep.c_str()) +
                   blockFor("Orphan", orphan, "GAMEFLAG_ADDON", "12345") +
                   blockFor("Chained", chained, "GAMEFLAG_ADDON", std::to_string((int32_t)crcOf(orphan)).c_str()));
    Grp_SetName256(&g_mainGroupName, "addon.grp");
    std::string out = startUp();
    std::vector<std::string> names = foundNames();
    EXPECT_EQ((std::vector<std::string>{"base.grp", "addon.grp"}), names)
        << "an add-on without its base goes, and so does one that needs it";
    ASSERT_NE(nullptr, g_selectedGroup);
    EXPECT_STREQ("addon.grp", g_selectedGroup->fileName);
    // Both files are announced with the same wording, so the positions of the two messages in the
    // log show the order in which they were opened. The flags afterwards are those of the chosen
    // add-on, not of its base.
    size_t basePos = out.find("Using \"base.grp\" as main game data file.");
    size_t addonPos = out.find("Using \"addon.grp\" as main game data file.");
    ASSERT_NE(std::string::npos, basePos) << out;
    ASSERT_NE(std::string::npos, addonPos) << out;
    EXPECT_LT(basePos, addonPos) << "the base opens first";
    EXPECT_EQ(GAMEFLAG_ADDON, GameFlags);
}

// Each set needs the other. Both dependencies are present, so pruning keeps the two entries, but
// following the chain to a set that needs nothing would never finish. The selection has to notice
// this and fall back to the default main file.
TEST_F(DiscoveryTest, DependencyCycleEnds)
{
    Bytes a = groupWith("a\n"), b = groupWith("b\n");
    tree.write("work/a.grp", a);
    tree.write("work/b.grp", b);
    tree.write("work/cycle.grpinfo", blockFor("A", a, "GAMEFLAG_GT", std::to_string((int32_t)crcOf(b)).c_str()) +
                                         blockFor("B", b, "GAMEFLAG_GT", std::to_string((int32_t)crcOf(a)).c_str()));
    std::string out = startUp();
    EXPECT_EQ(2u, foundNames().size());
    EXPECT_EQ(GAMEFLAG_BRAX, GameFlags) << "a cycle opens no data set";
    EXPECT_NE(std::string::npos, out.find("Warning: could not find main data file")) << out;
}

TEST_F(DiscoveryTest, EmptyFilesAndBlockDefaults)
{
    tree.write("work/empty.grp", std::string());
    // Loose gives neither crc nor size and still must not match the empty file. Escapes tests
    // names that leave the game directory: the absolute path and the one with ".." are dropped,
    // while ok.rts and the block itself are kept. Its flags 0x1C0 are cut to 0xC0. In Broken, crc
    // has no value.
    tree.write("work/loose.grpinfo", "grpinfo { name \"Loose\" }\n"
                                     "grpinfo { name \"Defaults\" crc 0x1234 size 99 }\n"
                                     "grpinfo { name \"Escapes\" scriptname \"/etc/passwd\" defname \"../x.def\" "
                                     "rtsname \"ok.rts\" flags 0x1C0 }\n"
                                     "grpinfo { name \"Broken\" crc }\n"
                                     "grpinfo { name \"After\" }\n");
    std::string out = startUp();
    EXPECT_TRUE(foundNames().empty()) << "an empty file is never a data set";
    GrpInfo *d = infoNamed("Defaults");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0x1234u, d->crc);
    EXPECT_EQ(99, d->size);
    EXPECT_EQ(GAMEFLAG_BRAX, d->flags);
    EXPECT_EQ(grpBuiltinTable[0].crc, d->dependency) << "a first-game set that needs the standard main file";
    GrpInfo *e = infoNamed("Escapes");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->scriptName);
    EXPECT_EQ(nullptr, e->defName);
    EXPECT_STREQ("ok.rts", e->rtsName);
    EXPECT_EQ(0xC0, e->flags) << "low 8 bits";
    EXPECT_NE(std::string::npos, out.find("\"/etc/passwd\" in loose.grpinfo refused")) << out;
    EXPECT_NE(nullptr, infoNamed("Loose"));
    // The parser stops at the first block it cannot read. Blocks before it have already been added
    // and stay; After is well formed but is never reached.
    EXPECT_EQ(nullptr, infoNamed("Broken"));
    EXPECT_EQ(nullptr, infoNamed("After")) << "a block that does not parse ends the file";
    EXPECT_EQ(g_grpInfoList, infoNamed("Escapes")) << ".grpinfo entries come before the built-in ones";
}

TEST_F(DiscoveryTest, BuiltInTable)
{
    int32_t addons = 0;
    for (const GrpBuiltinRow &row : grpBuiltinTable)
    {
        // A file's size cannot be negative, so -1 keeps a row from matching during identification.
        // The rows still serve as entries that a dependency can name by CRC.
        EXPECT_EQ(-1, row.size) << row.name << ": no file matches a built-in row";
        if (row.flags == GAMEFLAG_ADDON)
        {
            addons++;
            // Looks through the whole table for a first-game row whose CRC is the one this add-on
            // depends on. The rows may stand in any order.
            bool baseIsFirstGame = false;
            for (const GrpBuiltinRow &b : grpBuiltinTable)
                baseIsFirstGame |= b.crc == row.dependency && b.flags == GAMEFLAG_BRAX;
            EXPECT_TRUE(baseIsFirstGame) << row.name;
        }
    }
    EXPECT_EQ(6, addons);
    // The tree has no .grpinfo files here, so the list holds exactly the built-in rows. They are
    // pushed at the head one after another, which leaves the last row first.
    Grp_SearchGameData();
    int32_t n = 0;
    for (GrpInfo *g = g_grpInfoList; g; g = g->next)
        n++;
    EXPECT_EQ(GRP_BUILTIN_ROWS, n);
    EXPECT_STREQ(grpBuiltinTable[GRP_BUILTIN_ROWS - 1].name, g_grpInfoList->name) << "the last row at the head";
}

TEST_F(DiscoveryTest, GrpinfoSymbolsNameTheBuiltInCrcs)
{
    tree.write("work/sym.grpinfo", "grpinfo { name \"Sym\" crc HT_CRC dependency GT_CRC flags GAMEFLAG_GTHT }\n");
    Grp_SearchGameData();
    GrpInfo *g = infoNamed("Sym");
    ASSERT_NE(nullptr, g);
    // The expected numbers are looked up in the symbol table itself, so the test keeps working
    // when a CRC in that table changes.
    for (const GrpCrcSymbol &s : grpCrcSymbols)
    {
        if (!strcmp(s.name, "HT_CRC"))
        {
            EXPECT_EQ(s.crc, g->crc);
        }
        if (!strcmp(s.name, "GT_CRC"))
        {
            EXPECT_EQ(s.crc, g->dependency);
        }
    }
    EXPECT_EQ(GAMEFLAG_GTHT & 0xFF, g->flags);
    int32_t value;
    // A return of 0 means that the symbol is unknown. Symbols left defined after the file was read
    // would still be visible to a later script.
    EXPECT_EQ(0, scriptLookupSymbolValue("GT_CRC", &value)) << "the symbols are cleared after each file";
}

TEST_F(DiscoveryTest, DefaultNames)
{
    struct Case
    {
        int32_t flags;
        // Expected names for the definition file, the main group file and the script. With flags
        // of two games at once, as in GT together with BRAX, the first game's names win.
        const char *def, *group, *con;
    } cases[] = {
        {GAMEFLAG_BRAX, "brax3d.def", "BRAX3D.GRP", "GAME.CON"},
        {GAMEFLAG_ADDON, "brax3d.def", "BRAX3D.GRP", "GAME.CON"},
        {GAMEFLAG_GT, "gt.def", "GULCHER.GRP", "GAME.CON"},
        {GAMEFLAG_GTHT, "gtht.def", "GULCHER.GRP", "GAME.CON"},
        {GAMEFLAG_GT | GAMEFLAG_BRAX, "brax3d.def", "BRAX3D.GRP", "GAME.CON"},
#if !THORNVEL_GL
        {GAMEFLAG_TEZ, "brax3d.def", "BRAX3D.GRP", "GAME.CON"},
        {GAMEFLAG_CINDRA, "brax3d.def", "BRAX3D.GRP", "GAME.CON"},
#endif
    };
    for (const Case &c : cases)
    {
        GameFlags = c.flags;
        EXPECT_STREQ(c.def, Grp_DefaultDefName()) << c.flags;
        EXPECT_STREQ(c.def, Grp_BuiltinDefName()) << c.flags;
        EXPECT_STREQ(c.group, Grp_DefaultGroupName()) << c.flags;
        EXPECT_STREQ(c.con, Grp_DefaultConName()) << c.flags;
    }
#if !THORNVEL_GL
    // The script name also depends on which files exist. With TEZ.CON alone, both games use it;
    // once CINDRA.CON is there as well, CINDRA takes its own file and TEZ stays with TEZ.CON. In
    // the loop above neither file existed, so both got GAME.CON.
    tree.write("work/TEZ.CON", "x");
    GameFlags = GAMEFLAG_CINDRA;
    EXPECT_STREQ("TEZ.CON", Grp_DefaultConName());
    tree.write("work/CINDRA.CON", "x");
    EXPECT_STREQ("CINDRA.CON", Grp_DefaultConName());
    GameFlags = GAMEFLAG_TEZ;
    EXPECT_STREQ("TEZ.CON", Grp_DefaultConName());
#endif
    Grp_SetConFile("mine.con");
    EXPECT_STREQ("mine.con", Grp_ConName());
}

TEST_F(DiscoveryTest, PruningByGame)
{
    struct Case
    {
        int32_t flags;
        // Flags of the paths that must remain, in the order they were added. Paths with flag 0
        // belong to no single game and stay in each case; the path with flag 1 goes in each case.
        std::vector<int32_t> kept;
    } cases[] = {
        {GAMEFLAG_BRAX, {0}},
        {GAMEFLAG_GT, {0, 4}},
        {GAMEFLAG_GTHT, {0, 8}},
#if !THORNVEL_GL
        {GAMEFLAG_TEZ, {0, 2}},
#endif
    };
    for (const Case &c : cases)
    {
        // Pruning removes paths for good, so the list is built again for each game.
        searchPathClear();
        for (int32_t f : {0, 1, 2, 4, 8})
        {
            std::string dir = "paths/flag" + std::to_string(f);
            tree.mkdirs(dir);
            ASSERT_EQ(0, searchPathAdd(tree.path(dir).c_str(), f));
        }
        GameFlags = c.flags;
        Grp_PruneByGame();
        std::vector<int32_t> kept;
        // An empty string starts the walk and nullptr continues it. The walk begins with the path
        // added last, so each flag is inserted at the front to get back the order of adding. The
        // number is read from the directory name, for example 4 from "paths/flag4".
        for (const char *p = searchPathNext(""); p; p = searchPathNext(nullptr))
            kept.insert(kept.begin(), std::stoi(strstr(p, "flag") + 4));
        EXPECT_EQ(c.kept, kept) << c.flags;
    }
}

TEST_F(DiscoveryTest, UserProfile)
{
    const char *args[] = {"thornvel"};
    Grp_CheckUseCwd(1, args);
    Grp_SetupUserProfile();
    std::string profile = tree.path("home/.config/thornvel");
    struct stat st;
    ASSERT_EQ(0, stat(profile.c_str(), &st));
    // The profile directory is created with access for its owner alone.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    char cwd[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ(profile, cwd) << "relative names resolve in the profile";

    // The first half left the process inside the profile. The marker file is looked for in the
    // current directory, so the test has to go back to work first; with the marker there, the
    // set-up leaves the directory unchanged.
    ASSERT_EQ(0, chdir(tree.path("work").c_str()));
    resetShellState();
    tree.write("work/user_profiles_disabled", "");
    Grp_CheckUseCwd(1, args);
    Grp_SetupUserProfile();
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ(tree.path("work"), cwd);
}

TEST_F(DiscoveryTest, SearchPathArgumentsAndEnvironment)
{
    tree.write("work/notadir", "x");
    Grp_AddSearchPathArg("notadir");
    Grp_AddSearchPathArg("absent");
    // The variable is removed again right after the set-up has read it, so that later tests in the
    // same process do not inherit a main group name.
    setenv("BRAX3DGRP", "env.grp", 1);
    const char *args[] = {"thornvel", "-usecwd"};
    Grp_CheckUseCwd(2, args);
    Grp_SetupUserProfile();
    unsetenv("BRAX3DGRP");
    std::string out = log.take();
    EXPECT_NE(std::string::npos, out.find("Failed adding notadir for game data: not a directory\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Failed adding absent for game data: no such directory\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Using \"env.grp\" as main GRP file\n")) << out;
    EXPECT_STREQ("env.grp", g_mainGroupName);
    EXPECT_EQ(0, g_extraDirectories.count) << "the list is freed";
}

TEST_F(DiscoveryTest, ExtraGroupsAndAutoload)
{
    Bytes sample = groupWith("main\n");
    tree.write("work/sample.grp", sample);
    tree.write("work/sample.grpinfo", blockFor("Sample", sample, "GAMEFLAG_GT"));
    // early.grp lies directly in autoload, while late.zip lies in a folder named after the main
    // group, sample.grp. Both are opened. The zip's content is not a real archive, but the message
    // is expected all the same.
    tree.write("work/autoload/early.grp", datawriter::groupFileBytes({{"A.TXT", datawriter::bytesOf("a")}}));
    tree.write("work/autoload/sample.grp/late.zip", std::string("not really a zip"));
    tree.write("work/more.grp", datawriter::groupFileBytes({{"B.TXT", datawriter::bytesOf("b")}}));
    // The argument has no extension and is found as more.grp. A name that cannot be found is
    // reported, and the start goes on.
    Grp_AddGroupArg("more");
    Grp_AddGroupArg("missing.grp");
    std::string out = startUp();
    EXPECT_NE(std::string::npos, out.find("Using group file \"autoload/early.grp\".\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Using group file \"autoload/sample.grp/late.zip\".\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Using file \"more.grp\" as game data.\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Could not find file \"missing.grp\".\n")) << out;
    EXPECT_GE(g_lastExtraGroupHandle, 0);
    EXPECT_EQ(0, g_extraGroups.count);
    EXPECT_EQ(0, pathSearchMode) << "the search mode is restored";
}

TEST_F(DiscoveryTest, ChecksumOverManyReadsMatchesZlib)
{
    // 9 MiB and 123 bytes: far more than one read delivers, with an odd rest at the end, so the
    // CRC has to be carried from read to read and the short last one counted correctly.
    Bytes big(9 * 1024 * 1024 + 123);
    uint32_t x = 1;
    for (uint8_t &b : big)
    {
        // A fixed generator started at 1 gives the same bytes on each run. The top 8 bits are
        // taken because the low bits of such a generator repeat quickly; the first byte is 65.
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 24);
    }
    tree.write("work/big.dat", big);
    // This test calls the checksum directly and not through startUp(), so it builds the tables
    // itself beforehand.
    crc32MakeTables();
    int fd = open(tree.path("work/big.dat").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    uint32_t crc = 0;
    EXPECT_EQ(0, Grp_ChecksumFile(fd, &crc));
    close(fd);
    EXPECT_EQ(crcOf(big), crc);
}

} // namespace
