// Damaged copies of the GT sample set's group file, CON script, palette and ART files, run by the real program
// headless: each case ends with its message and exit status, or the damaged file is refused and the level is
// entered all the same; no case may end in a signal or a sanitizer report.
#include "shell_fixture.h"

#include "mapwriter.h"
#include "samplelabels.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

using datawriter::Bytes;

#if THORNVEL_GL
constexpr const char *kProgram = "thornvel-gl";
#else
constexpr const char *kProgram = "thornvel";
#endif

void setLE32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

void setLE16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

Bytes cut(const Bytes &b, size_t length)
{
    return Bytes(b.begin(), b.begin() + (ptrdiff_t)std::min(length, b.size()));
}

std::string textOf(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// The text with its first `from' replaced by `to'.
Bytes replaced(const Bytes &b, const std::string &from, const std::string &to)
{
    std::string t = textOf(b);
    const size_t at = t.find(from);
    EXPECT_NE(std::string::npos, at) << "the sample text holds \"" << from << "\"";
    if (at != std::string::npos)
        t.replace(at, from.size(), to);
    return datawriter::bytesOf(t);
}

// Where a case ends: the program's exit status and the texts its log (in order) and its message box show.
struct Outcome
{
    int status;
    std::vector<std::string> log;
    std::string message; // a part of stderr; empty: stderr stays empty
};

struct DamageCase
{
    const char *name;
    const char *file; // the group entry to damage; null: the group file's own bytes
    std::function<Bytes(const Bytes &)> damage;
    Outcome outcome;
    bool staleGrpinfo = false; // the set keeps the .grpinfo of the undamaged group
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const kNotFound = "Required game data was not found.";
const char *const kEntered = "E1L1: SAMPLE";

const DamageCase kCases[] = {
    // The group file: refused whole, and without it there is no game data.
    {"GroupCutInsideItsHeader",
     nullptr,
     [](const Bytes &g) { return cut(g, 10); },
     {1, {"Warning: could not find main data file \"gt.grp\"!"}, kNotFound}},
    {"GroupCutInsideItsDirectory",
     nullptr,
     [](const Bytes &g) { return cut(g, 16 + 16 * 40); },
     {1, {"Group file \"gt.grp\" is damaged: a directory of ", " entries does not fit in 656 bytes."}, kNotFound}},
    {"GroupCountTooLarge",
     nullptr,
     [](const Bytes &g)
     {
         Bytes d = g;
         setLE32(d, 12, 0x7FFFFFFF);
         return d;
     },
     {1, {"Group file \"gt.grp\" is damaged: a directory of 2147483647 entries does not fit in "}, kNotFound}},
    {"GroupEntryRunsPastTheEnd",
     nullptr,
     [](const Bytes &g)
     {
         Bytes d = g;
         setLE32(d, 16 + 12, 0xFFFFFFF0);
         return d;
     },
     {1, {"Group file \"gt.grp\" is damaged: entry 0 (GAME.CON) of 4294967280 bytes runs past its end."}, kNotFound}},
    {"GroupCutInsideItsData",
     nullptr,
     [](const Bytes &g) { return cut(g, g.size() / 2); },
     {1, {"Group file \"gt.grp\" is damaged: entry ", " runs past its end."}, kNotFound}},
    {"GroupWrongSignature",
     nullptr,
     [](const Bytes &g)
     {
         Bytes d = g;
         d[0] = 'X';
         return d;
     },
     {1, {"Warning: could not find main data file \"gt.grp\"!"}, kNotFound}},
    {"GroupChangedUnderItsGrpinfo",
     nullptr,
     [](const Bytes &g)
     {
         Bytes d = g;
         d[d.size() - 1] ^= 0x55;
         return d;
     },
     {1, {"Warning: could not find main data file \"BRAX3D.GRP\"!"}, kNotFound},
     true},

    // The CON script: every syntax error ends the program after the compiler's report.
    {"ConUnknownWord",
     "GAME.CON",
     [](const Bytes &c) { return replaced(c, "music 0", "frobnicate 12\nmusic 0"); },
     {1,
      {"GAME.CON: At top level:", "error: expected a keyword but found `frobnicate'.",
       "Found 0 warning(s), 1 error(s).", "Error compiling CON files."},
      "Error compiling CON files."}},
    {"ConCutInsideAWord",
     "ACTORS.CON",
     [](const Bytes &c) { return cut(c, textOf(c).find("ifcount") + 4); },
     {1,
      {"ACTORS.CON: In actor `APLAYER':", "error: expected a keyword but found `ifco'.", "Error compiling CON files."},
      "Error compiling CON files."}},
    {"ConMissingInclude",
     "GAME.CON",
     [](const Bytes &c) { return replaced(c, "include ACTORS.CON", "include NOWHERE.CON"); },
     {1, {"error: could not find file `NOWHERE.CON'.", "Error compiling CON files."}, "Error compiling CON files."}},
    {"ConEndaClosingAState",
     "ACTORS.CON",
     [](const Bytes &c) { return replaced(c, "ends", "enda"); },
     {1,
      {"ACTORS.CON: In state `dronehurt':", "error: found `enda' without open `actor'.", "Error compiling CON files."},
      "Error compiling CON files."}},
    {"ConMoreClosingBraces",
     "ACTORS.CON",
     [](const Bytes &c) { return replaced(c, "ifcount 16", "} ifcount 16"); },
     {1, {"error: found more `}' than `{'.", "Error compiling CON files."}, "Error compiling CON files."}},
    {"ConMoreOpeningBraces",
     "ACTORS.CON",
     [](const Bytes &c) { return replaced(c, "ifcount 16", "{ ifcount 16"); },
     {1,
      {"error: found more `{' than `}' before `enda'.", "Error compiling CON files."},
      "Error compiling CON files."}},

    // Numbers a script gives the game's tables are checked against them.
    {"ConQuoteNumberTooLarge",
     "GAME.CON",
     [](const Bytes &c) { return replaced(c, "music 0", "definequote 99999 HELLO\nmusic 0"); },
     {1, {"error: quote number exceeds limit of 16384.", "Error compiling CON files."}, "Error compiling CON files."}},
    {"ConSoundNumberTooLarge",
     "GAME.CON",
     [](const Bytes &c) { return replaced(c, "music 0", "definesound 99999 kick.wav 0 0 0 0 0\nmusic 0"); },
     {1, {"error: index exceeds sound limit of 4095.", "Error compiling CON files."}, "Error compiling CON files."}},
    {"ConLevelOutsideTheVolumes",
     "GAME.CON",
     [](const Bytes &c) { return replaced(c, "definelevelname 0 0", "definelevelname 40 0"); },
     {1,
      {"error: volume number exceeds maximum volume count.", "Error compiling CON files."},
      "Error compiling CON files."}},
    {"ConActorTileTooLarge",
     "ACTORS.CON",
     [](const Bytes &c) { return replaced(c, "actor APLAYER", "actor 99999"); },
     {1,
      {"error: `99999' value exceeds MAXTILES.  Maximum is 30719.", "Error compiling CON files."},
      "Error compiling CON files."}},

    // The palette: without a whole one there is no engine.
    {"PaletteCutShort",
     "palette.dat",
     [](const Bytes &p) { return cut(p, 500); },
     {6, {"No palette found."}, "There was a problem initializing the Strux engine: No palette found."}},

    // A map the level's set-up cannot play: the game ends with the set-up's message.
    {"MapSubwayWithoutLocators",
     "sample7.map",
     [](const Bytes &)
     {
         datawriter::MapImage m = datawriter::sampleLevelMap(datawriter::GameKind::Gt);
         const int room = m.addRoom(40960, 40960, 45056, 45056, -16384, 0); // no neighbour to travel through
         const int e = m.addSprite(room, 43008, 43008, 0,
                                   (int16_t)datawriter::labelTile(datawriter::GameKind::Gt, "SECTOREFFECTOR"));
         m.sprites[e].lotag = 6;
         return datawriter::mapFileBytes(m);
     },
     {1,
      {"Subway found no zero'd sectors with locators\nat (43008,43008)."},
      "Subway found no zero'd sectors with locators"}},

    // ART files: a damaged header or size table refuses that file, the rest of the set plays; pixels past the end of
    // a file read as colour 0.
    {"ArtCutInsideItsHeader",
     "tiles000.art",
     [](const Bytes &a) { return cut(a, 10); },
     {0, {"loadpics: Invalid art file version in tiles000.art", kEntered}, ""}},
    {"ArtWrongVersion",
     "tiles000.art",
     [](const Bytes &a)
     {
         Bytes d = a;
         setLE32(d, 0, 7);
         return d;
     },
     {0, {"loadpics: Invalid art file version in tiles000.art", kEntered}, ""}},
    {"ArtTileRangeOutsideTheTable",
     "tiles000.art",
     [](const Bytes &a)
     {
         Bytes d = a;
         setLE32(d, 12, 2000000);
         return d;
     },
     {0, {"loadpics: Invalid localtilestart or localtileend in tiles000.art", kEntered}, ""}},
    {"ArtNegativeFirstTile",
     "tiles000.art",
     [](const Bytes &a)
     {
         Bytes d = a;
         setLE32(d, 8, (uint32_t)-5);
         return d;
     },
     {0, {"loadpics: Invalid localtilestart or localtileend in tiles000.art", kEntered}, ""}},
    {"ArtLastTileBeforeTheFirst",
     "tiles000.art",
     [](const Bytes &a)
     {
         Bytes d = a;
         setLE32(d, 8, 300);
         setLE32(d, 12, 290);
         return d;
     },
     {0, {"loadpics: localtileend < localtilestart in tiles000.art", kEntered}, ""}},
    {"ArtCutInsideItsSizeTable",
     "tiles000.art",
     [](const Bytes &a) { return cut(a, 20); },
     {0, {"loadpics: Invalid art file, tiles000.art", kEntered}, ""}},
    {"ArtCutInsideItsPixels", "tiles000.art", [](const Bytes &a) { return cut(a, a.size() / 2); }, {0, {kEntered}, ""}},
    {"ArtTileLargerThanTheFile",
     "tiles000.art",
     [](const Bytes &a)
     {
         Bytes d = a;
         setLE16(d, 16, 32000);
         return d;
     },
     {0, {kEntered}, ""}},
};

struct RunResult
{
    int status = -1;
    int signal = 0;
    std::string log, stderrText;
};

// Writes the GT set with the case's damage and runs the program there: a set that starts enters the sample level
// and ends after a few tics through the lock-step test hook.
RunResult runDamaged(const ShellTree &tree, const DamageCase &c)
{
    const datawriter::GameKind kind = datawriter::GameKind::Gt;
    std::vector<datawriter::NamedFile> files = datawriter::sampleSetFiles(kind);
    bool found = c.file == nullptr;
    for (datawriter::NamedFile &f : files)
        if (c.file && f.name == c.file)
        {
            f.data = c.damage(f.data);
            found = true;
        }
    EXPECT_TRUE(found) << c.file << " is in the sample set";
    const Bytes whole = datawriter::groupFileBytes(files);
    const Bytes group = c.file ? whole : c.damage(whole);
    const std::string name = datawriter::sampleSetGroupName(kind);
    tree.write("set/" + name, group);
    tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo",
               datawriter::sampleGrpinfoText(kind, c.staleGrpinfo ? whole : group));
    tree.write("set/autoexec.cfg", std::string());
    const std::string command = "cd '" + tree.path("set") + "' && HOME='" + tree.root +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy THORNVEL_LOCKSTEP_LOG=tics.txt "
                                "THORNVEL_LOCKSTEP_TICS=8 " THORNVEL_BINARY_DIR "/" +
                                kProgram + " -usecwd -map sample7.map >out.txt 2>err.txt";
    RunResult r;
    const int raw = system(command.c_str());
    if (WIFEXITED(raw))
        r.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        r.signal = WTERMSIG(raw);
    r.log = tree.read("set/thornvel.log");
    r.stderrText = tree.read("set/err.txt");
    return r;
}

::testing::AssertionResult inOrder(const std::string &text, const std::vector<std::string> &parts)
{
    size_t at = 0;
    for (const std::string &p : parts)
    {
        const size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order) \"" << p << "\" in:\n" << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

class BadDataProgram : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(BadDataProgram, EndsWithItsMessageOrRefusesTheFile)
{
    const DamageCase &c = GetParam();
    ShellTree tree;
    const RunResult r = runDamaged(tree, c);
    EXPECT_EQ(0, r.signal) << "ended by a signal:\n" << r.stderrText;
    EXPECT_EQ(c.outcome.status, r.status) << r.stderrText << "\n" << r.log;
    EXPECT_TRUE(inOrder(r.log, c.outcome.log));
    EXPECT_EQ(std::string::npos, r.stderrText.find("runtime error:")) << r.stderrText;
    EXPECT_EQ(std::string::npos, r.stderrText.find("Sanitizer")) << r.stderrText;
    if (c.outcome.message.empty())
    {
        EXPECT_EQ("", r.stderrText);
    }
    else
    {
        EXPECT_NE(std::string::npos, r.stderrText.find(c.outcome.message)) << r.stderrText;
    }
    if (c.outcome.status == 0)
    {
        EXPECT_NE(std::string::npos, tree.read("set/tics.txt").find("\n8 ")) << "the level ran its tics";
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, BadDataProgram, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

} // namespace
