// The sample-data writer: exact group-file layout, a sample set the engine reads, deterministic output.
#include "datawriter.h"
#include "imagedata.h"
#include "samplelabels.h"

#include "cache1d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace datawriter;

namespace
{

TEST(GroupWriter, LayoutIsSignatureCountEntriesThenData)
{
    // The second name has 13 characters, one more than the field holds.
    Bytes g = groupFileBytes({{"A.TXT", bytesOf("abc")}, {"TWELVECHARS1X", bytesOf("de")}});
    Bytes expect = bytesOf("StruxArchive");
    expect.insert(expect.end(), {2, 0, 0, 0});
    Bytes a = bytesOf("A.TXT");
    // Shorter names are filled up with zero bytes to 12.
    a.resize(12, 0);
    expect.insert(expect.end(), a.begin(), a.end());
    // An entry holds its size but no offset, so a reader finds the data by adding up the sizes
    // before it. With two entries the data starts at 16 + 2 * 16 = 48, and "de" at 51.
    expect.insert(expect.end(), {3, 0, 0, 0});
    Bytes b = bytesOf("TWELVECHARS1"); // cut to the 12-byte field
    expect.insert(expect.end(), b.begin(), b.end());
    expect.insert(expect.end(), {2, 0, 0, 0});
    Bytes data = bytesOf("abcde");
    expect.insert(expect.end(), data.begin(), data.end());
    EXPECT_EQ(expect, g);
}

TEST(SsiWriter, HeaderSizesOfBothVersions)
{
    SsiHeader h;
    // The size checked below would grow if the title were written at its full length.
    h.title = std::string(40, 't'); // cut to the area
    EXPECT_EQ(254u, ssiFileBytes(h, {}).size());
    h.version = 2;
    // Version 2 has a 267-byte header and 121 bytes for each file, so one file without data gives
    // 388.
    EXPECT_EQ(267u + 121, ssiFileBytes(h, {{"X", {}}}).size());
}

// A missing file yields a text with its path and not an empty string. Two missing files in
// different folders therefore compare as different, and the comparison fails instead of passing on
// nothing.
std::string slurp(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing " + path + ">";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

TEST(SampleData, CommandWritesTheSameBytesEveryTime)
{
    // mkdtemp replaces the X characters in place, so these have to be writable arrays and not
    // pointers to literals.
    char a[] = "/tmp/thornvel-mkdata-XXXXXX", b[] = "/tmp/thornvel-mkdata-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(a));
    ASSERT_NE(nullptr, mkdtemp(b));
    std::string command = THORNVEL_BINARY_DIR "/tools/thornvel-mkdata ";
    ASSERT_EQ(0, system((command + a).c_str()));
    ASSERT_EQ(0, system((command + b).c_str()));
    for (const char *kind : {"brax", "tez", "cindra", "gt", "ht"})
    {
        // For "gt" this is "/gt/gt", to which the folder goes in front and the extension behind.
        const std::string set = std::string("/") + kind + "/" + kind;
        std::string first = slurp(a + set + ".grp");
        EXPECT_EQ(first, slurp(b + set + ".grp")) << kind;
        EXPECT_EQ(0, first.compare(0, 12, "StruxArchive")) << kind;
        EXPECT_EQ(slurp(a + set + ".grpinfo"), slurp(b + set + ".grpinfo")) << kind;
        // Python's zlib agrees with the .grpinfo's size and signed CRC-32.
        const std::string check =
            "/usr/bin/python3 -c \"import re,sys,zlib\n"
            "d=open(sys.argv[1],'rb').read(); t=open(sys.argv[2]).read()\n"
            "c=zlib.crc32(d); c=c-2**32 if c>=2**31 else c\n"
            "sys.exit(0 if re.search(r'crc %d\\n' % c, t) and re.search(r'size %d\\n' % len(d), t) "
            "else 1)\" '" +
            std::string(a) + set + ".grp' '" + a + set + ".grpinfo'";
        // The script exits with 0 only if both the CRC and the size are found. A CRC of 2^31 or
        // more is expected as a negative number, so FFFFFFFF would be written as -1.
        EXPECT_EQ(0, system(check.c_str())) << kind << ": " << slurp(a + set + ".grpinfo");
        EXPECT_NE(std::string::npos, slurp(std::string(a) + "/" + kind + "/thornvel.cfg").find("ScreenMode = 0"));
    }

    // The engine reads the GT set.
    ASSERT_EQ(0, searchPathAdd((std::string(a) + "/gt").c_str(), 0));
    // The first group added gets number 0.
    ASSERT_EQ(0, groupFileAdd("gt.grp"));
    GroupHandle h = groupFileOpen("GAME.CON", 0);
    ASSERT_GE(h, 0);
    char text[64] = {};
    // The expected text has 31 characters and one more byte is read, which the comparison leaves
    // out.
    EXPECT_EQ(32, kread(h, text, 32));
    EXPECT_EQ(0, strncmp(text, "// Thornvel sample game script.", 31)) << text;
    groupFileClose(h);
    // The groups and the search path are shared by the whole process, so they are cleared before
    // the folders go and before another test adds its own.
    groupFilesShutdown();
    searchPathClear();
    EXPECT_NE(0, system((command + "/nonexistent-dir/x 2>/dev/null").c_str())) << "a failure is reported";

    // A configuration the player changed stays.
    ASSERT_TRUE(writeFile(std::string(a) + "/gt/thornvel.cfg", bytesOf("mine\n")));
    // The command runs again over a folder that is already filled, and has to succeed while
    // leaving the changed file alone.
    ASSERT_EQ(0, system((command + a).c_str()));
    EXPECT_EQ("mine\n", slurp(std::string(a) + "/gt/thornvel.cfg"));
    EXPECT_EQ(0, system(("rm -rf " + std::string(a) + " " + b).c_str()));
}

// Asking for help or giving no single folder writes nothing, in the folder the command runs in.
TEST(SampleData, CommandUsageWritesNothing)
{
    char dir[] = "/tmp/thornvel-mkdata-usage-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const struct
    {
        // The empty string passes no argument at all, while the two quotes pass one empty
        // argument. Both have to end with status 2.
        const char *arguments;
        int status;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"", 2}, {"one two", 2}, {"''", 2}};
    for (const auto &c : cases)
    {
        // The command runs inside the new folder, so a file written to a relative path by mistake
        // would be found by the listing below.
        const std::string command = std::string("cd ") + dir + " && " THORNVEL_BINARY_DIR "/tools/thornvel-mkdata " +
                                    c.arguments + " >out.txt 2>err.txt";
        const int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(c.status, WEXITSTATUS(status)) << c.arguments;
        // Requested help goes to standard output, and the usage text after a wrong call goes to
        // standard error.
        const std::string said = slurp(std::string(dir) + (c.status == 0 ? "/out.txt" : "/err.txt"));
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the text.
        EXPECT_EQ(0u, said.rfind("usage: thornvel-mkdata <outdir>", 0)) << c.arguments << ": " << said;
        DIR *d = opendir(dir);
        ASSERT_NE(nullptr, d);
        std::vector<std::string> names;
        // The two text files come from the shell's redirection and do not count as written by the
        // command.
        while (const dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && strcmp(e->d_name, "out.txt") &&
                strcmp(e->d_name, "err.txt"))
                names.push_back(e->d_name);
        closedir(d);
        // The message is built only when the check fails, so names[0] is not reached while the
        // list is empty.
        EXPECT_TRUE(names.empty()) << c.arguments << " wrote " << names[0];
    }
    EXPECT_EQ(0, system((std::string("rm -rf ") + dir).c_str()));
}

// The sample group with a group inside it, which the file system opens as a group too.
TEST(SampleData, NestedGroupIsReadFromTheSampleGroup)
{
    char a[] = "/tmp/thornvel-nested-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(a));
    ASSERT_TRUE(writeSampleGroups(a));
    ASSERT_EQ(0, searchPathAdd(a, 0));
    ASSERT_EQ(0, groupFileAdd("sample.grp"));
    // The inner group is looked up through the files already added, so the sample group has to
    // come first. It gets the next number, 1.
    ASSERT_EQ(1, groupFileAdd("NESTED.GRP"));
    GroupHandle h = groupFileOpen("inner.txt", 0);
    ASSERT_GE(h, 0);
    char text[64] = {};
    // The buffer is larger than the file, so the count of 22 is the file's whole length, and the
    // zeroed rest ends the string.
    EXPECT_EQ(22, kread(h, text, sizeof(text)));
    EXPECT_STREQ("from the nested group\n", text);
    groupFileClose(h);
    groupFilesShutdown();
    searchPathClear();
    EXPECT_EQ(0, system((std::string("rm -rf ") + a).c_str()));
}

// Every kind's set holds the HUD's glyphs and pictures at its own label numbers, the HUD's lookups and quotes.
TEST(SampleData, HudTilesLookupsAndQuotes)
{
    for (int k = 0; k < gameKindCount; k++)
    {
        const GameKind kind = gameKinds[k].kind;
        // Maps each tile number to its width across all art files of the set. A tile's number is
        // its file's first number plus its place in that file.
        std::map<int32_t, int> width;
        for (const ArtFile &a : sampleSetArt(kind))
            for (size_t t = 0; t < a.tiles.size(); t++)
                width[a.first + (int32_t)t] = a.tiles[t].width;
        auto has = [&](const char *label, int32_t first, int32_t last)
        {
            const int32_t base = labelTile(kind, label);
            // A fatal assertion leaves only the lambda, so one missing label does not stop the
            // checks of the others.
            ASSERT_GT(base, 0) << gameKinds[k].name << " " << label;
            // Looking up a number that no art file holds inserts a width of 0, so a missing tile
            // fails in the same way as an empty one.
            for (int32_t i = first; i <= last; i++)
                EXPECT_GT(width[base + i], 0) << gameKinds[k].name << " " << label << " + " << i;
        };
        // The glyphs start at '!', which is 33, so the last offset is 94 and 95 tiles are checked.
        has("STARTALPHANUM", 0, 127 - '!');
        has("MINIFONT", 0, 'z' - '!');
        // This range starts below the label, so the 11 tiles before it have to exist as well.
        has("BIGALPHANUM", -11, 51);
        has("BIGALPHANUM", 68, 69);
        has("DIGITALNUM", 0, 9);
        has("THREEBYFIVE", 0, 11);
        for (const char *label :
             {"BIGPERIOD",     "BIGCOMMA",        "BIGX",         "BIGQ",       "BIGSEMI",      "BIGCOLIN",
              "BIGAPPOS",      "BOTTOMSTATUSBAR", "FRAGBAR",      "CROSSHAIR",  "HEALTHBOX",    "AMMOBOX",
              "INVENTORYBOX",  "KILLSICON",       "ACCESS_ICON",  "ACCESSCARD", "ARROW",        "FIRSTAID_ICON",
              "STEROIDS_ICON", "HOLOBRAX_ICON",   "JETPACK_ICON", "HEAT_ICON",  "AIRTANK_ICON", "BOOT_ICON",
              "COLA",          "SHIELD",          "JETPACK"})
            has(label, 0, 0);
        // Only the tile after the label is needed; the label's own tile is not checked here.
        has("SPINNINGNUKEICON", 1, 1);
        if (isGtKind(kind))
        {
            has("WEAPONBAR", 0, 0);
            has("AMMO_ICON", 0, 10);
            for (const char *label :
                 {"GUTMETER", "GUTMETER_LIGHT1", "GUTMETER_LIGHT2", "GUTMETER_LIGHT3", "GUTMETER_LIGHT4"})
                has(label, 0, 0);
        }
    }
    std::set<int> lookups;
    for (const auto &l : sampleLookupDat().lookups)
        lookups.insert(l.first);
    for (int pal : {2, 4, 6, 7, 8, 10, 12, 15, 21, 23})
        EXPECT_TRUE(lookups.count(pal)) << "lookup " << pal;
    std::string quotes;
    // If the script is missing, the string stays empty and the searches below fail.
    for (const NamedFile &f : sampleScriptFiles())
        if (f.name == "QUOTES.CON")
            quotes.assign(f.data.begin(), f.data.end());
    EXPECT_NE(std::string::npos, quotes.find("definequote 13 Press OPEN or SPACE to USE\n"));
    // The space after the number keeps 115 from matching a longer number such as 1150.
    for (const char *q : {"definequote 115 ", "definequote 116 ", "definequote 117 "})
        EXPECT_NE(std::string::npos, quotes.find(q)) << q;
}

} // namespace
