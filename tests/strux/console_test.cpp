// The console's symbols: commands, cvars, aliases, the tokenizer, scripts, fileinfo and the settings lines.
#include "console_fixture.h"

#include "cache1d.h"
#include "datawriter.h"
#include "util.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Types lines into a freshly started console and compares the captured output with the exact text,
// then reads the stored values back. ConsoleTest restarts the console for each test; TypedCvars
// adds cvars backed by its own fields, and ScriptFiles adds a temporary folder as the search path.
// run drops earlier output before it executes a line, whereas direct calls such as
// osdRunScriptFile need cap.take() around them. Within one test the console keeps its state, so
// the order of the lines matters.
struct LineCase
{
    const char *line;
    const char *output;
    const char *cvar; // checked afterwards when set
    int32_t value;
};

// The rows share one console and build on each other. The bare osdtextpal shows 2 because the row
// before set it, and the osdrows checks after the // and nosuch rows expect the 4 left by an
// earlier row. That 4 also shows that an unknown word ends the line. The toggle row needs the text
// mode to be 0 beforehand.
TEST_F(ConsoleTest, LinesAndTheirEffects)
{
    // A screen tall enough that osdrows may reach 400 (built-in rows: height / 8, less 2).
    osdSetScreenSize(640, 402 * 8);
    const LineCase cases[] = {
        {"osdrows 500", "osdrows 400\n", "osdrows", 400},
        {"osdrows 0", "osdrows 1\n", "osdrows", 1},
        {"osdtextmode 7", "osdtextmode 1\n", "osdtextmode", 1},
        {"osdtextmode 0", "osdtextmode 0\n", "osdtextmode", 0},
        {"OSDROWS 5", "osdrows 5\n", "osdrows", 5},
        {"osdeditpal 300", "osdeditpal 255\n", "osdeditpal", 255},
        {"osdpromptshade -200", "osdpromptshade -128\n", "osdpromptshade", -128},
        {"osdtextpal \"4\"", "osdtextpal 4\n", "osdtextpal", 4},
        {"osdtextpal 5 6 7", "osdtextpal 5\n", "osdtextpal", 5},
        {"osdtextpal abc", "osdtextpal 0\n", "osdtextpal", 0},
        {"osdrows 6;osdtextpal 3", "osdrows 6\nosdtextpal 3\n", "osdtextpal", 3},
        {"osdrows 7 ; ; osdtextpal 2", "osdrows 7\nosdtextpal 2\n", "osdrows", 7},
        {"osdtextpal", "\"osdtextpal\" is \"2\"\nosdtextpal: sets the palette of the OSD text\n", nullptr, 0},
        {"echo a  b", "a  b\n", nullptr, 0},
        {"echo a; b", "a; b\n^21\"b\" is not a valid command or cvar\n", nullptr, 0},
        // echo prints the text behind its own word, also when it is not the line's first command.
        {"osdrows 4; echo hi there", "osdrows 4\nhi there\n", "osdrows", 4},
        {"echo", "\n", nullptr, 0},
        {"// osdrows 3", "", "osdrows", 4},
        {"nosuch // osdrows 3", "^21\"nosuch\" is not a valid command or cvar\n", "osdrows", 4},
        {"nosuch; osdrows 3", "^21\"nosuch\" is not a valid command or cvar\n", "osdrows", 4},
        {"gamefunc_Fire", "", nullptr, 0},
        {"gamefunc_", "^21\"gamefunc_\" is not a valid command or cvar\n", nullptr, 0},
        {"", "", nullptr, 0},
        {"   ;  ; ", "", nullptr, 0},
        {"help osdrows", "sets the number of visible lines of the OSD\n", nullptr, 0},
        {"help nosuch", "Error: no help for undefined symbol \"nosuch\"\n", nullptr, 0},
        {"help", "help: displays help for a cvar or command; \"listsymbols\" to show all commands\n", nullptr, 0},
        {"toggle osdtextmode", "", "osdtextmode", 1},
        {"toggle osdrows", "Bad cvar name or cvar not boolean\n", nullptr, 0},
        {"toggle nosuch", "Bad cvar name or cvar not boolean\n", nullptr, 0},
        {"toggle", "toggle: toggles the value of a boolean cvar\n", nullptr, 0},
        {"exec", "exec <scriptfile>: executes a script\n", nullptr, 0},
        {"exec a b", "exec <scriptfile>: executes a script\n", nullptr, 0},
        {"fileinfo", "fileinfo <file>: gets a file's information\n", nullptr, 0},
        {"unalias", "unalias: removes a command alias\n", nullptr, 0},
        {"unalias osdrows", "Invalid alias osdrows\n", nullptr, 0},
        {"unalias nosuch", "Invalid alias nosuch\n", nullptr, 0},
        {"listsymbols a b", "listsymbols: lists all registered functions, cvars and aliases\n", nullptr, 0},
        {"listsymbols zzz", "", nullptr, 0},
    };
    for (const LineCase &c : cases)
    {
        EXPECT_EQ(run(c.line), c.output) << "line: " << c.line;
        if (c.cvar)
        {
            EXPECT_EQ(cvarInt(c.cvar), c.value) << "after line: " << c.line;
        }
    }
}

// Owner-declared cvars of every type.
struct TypedCvars : ConsoleTest
{
    float f = 1.5f;
    double d = 2.25;
    uint32_t u = 7;
    int32_t b = 0;
    char s[8] = "abc";
    int32_t ro = 42;
    // Each record points at a field above. The last two numbers are the limits; for the string the
    // upper one is the buffer size, terminator included. As members, the records and their values
    // outlive the osdShutdown in TearDown.
    CvarRecord records[6] = {
        {"t_float", "a float", &f, CVAR_FLOAT, -10, 10},
        {"t_double", "a double", &d, CVAR_DOUBLE, -10, 10},
        {"t_uint", "an unsigned", &u, CVAR_UINT, 5, 300},
        {"t_bool", "a boolean", &b, CVAR_BOOL, 0, 1},
        {"t_string", "a string", s, CVAR_STRING, 0, 8},
        {"t_readonly", "read only", &ro, CVAR_INT | CVAR_READONLY, 0, 100},
    };
    void SetUp() override
    {
        // The base SetUp shuts the console down and starts it again, so the cvars have to be added
        // after it.
        ConsoleTest::SetUp();
        for (CvarRecord &r : records)
            osdAddCvar(&r, osdCvarHandler);
    }
};

// A value outside the limits is clamped, and the confirmation shows the clamped value under the
// registered name, whatever case was typed. The read-only cvar refuses even to be shown.
TEST_F(TypedCvars, ShowSetClampAndConfirm)
{
    EXPECT_EQ(run("t_float"), "\"t_float\" is \"1.500000\"\nt_float: a float\n");
    EXPECT_EQ(run("t_double"), "\"t_double\" is \"2.250000\"\nt_double: a double\n");
    EXPECT_EQ(run("t_uint"), "\"t_uint\" is \"7\"\nt_uint: an unsigned\n");
    EXPECT_EQ(run("t_string"), "\"t_string\" is \"abc\"\nt_string: a string\n");
    EXPECT_EQ(run("t_readonly"), "Cvar \"t_readonly\" is read only.\n");
    EXPECT_EQ(run("t_readonly 5"), "Cvar \"t_readonly\" is read only.\n");
    EXPECT_EQ(ro, 42);

    EXPECT_EQ(run("t_float 99"), "t_float 10.000000\n");
    EXPECT_EQ(f, 10.0f);
    EXPECT_EQ(run("t_float -3.25"), "t_float -3.250000\n");
    EXPECT_EQ(f, -3.25f);
    EXPECT_EQ(run("t_double -20"), "t_double -10.000000\n");
    EXPECT_EQ(d, -10.0);
    EXPECT_EQ(run("t_uint 0x10"), "t_uint 16\n") << "unsigned values read C-style";
    EXPECT_EQ(run("t_uint 010"), "t_uint 8\n");
    EXPECT_EQ(run("t_uint 1"), "t_uint 5\n");
    EXPECT_EQ(run("t_uint -1"), "t_uint 300\n") << "compared unsigned";
    EXPECT_EQ(run("t_bool 5"), "t_bool 1\n");
    EXPECT_EQ(run("t_bool 0"), "t_bool 0\n");
    EXPECT_EQ(run("t_string \"hello world\""), "t_string hello w\n") << "cut to the buffer size less one";
    EXPECT_STREQ(s, "hello w");
    EXPECT_EQ(run("T_STRING x"), "t_string x\n");
}

// Outside quotes, spaces and semicolons split, while a tab stays inside its token. Inside quotes
// \n, \r and \" are escapes, an unknown one such as \q gives the bare letter, and a lone backslash
// at the end is dropped. The character right behind a closing quote is swallowed, so "x"yz gives x
// and z, but a semicolon there still separates.
TEST_F(ConsoleTest, TokenizerRules)
{
    struct Case
    {
        const char *line;
        const char *tokens; // tokens joined by |, ";" marks a separator
    } cases[] = {
        {"a b  c", "a|b|c"},
        {"a\tb c", "a\tb|c"},
        {"a;b", "a|;|b"},
        {"a ;b", "a|;|b"},
        {"\"x y\" z", "x y|z"},
        {"\"x\\ny\\r\\\"\\q\"", "x\ny\r\"q"},
        {"\"x\";y", "x|;|y"},
        {"\"x\"yz", "x|z"},
        {"\"unterminated", "unterminated"},
        {"\"ends with \\", "ends with "},
        {"", ""},
        {"   ", ""},
    };
    for (const Case &c : cases)
    {
        std::vector<char> buffer(c.line, c.line + strlen(c.line) + 1);
        std::string got;
        char *cursor = nullptr;
        bool first = true;
        for (int guard = 0; guard < 100; guard++)
        {
            int separator = 0;
            // As with strtok, the first call gets the text and the later ones null; the position
            // travels in cursor.
            char *t = osdNextToken(first ? buffer.data() : nullptr, &cursor, &separator);
            first = false;
            if (t)
                got += (got.empty() ? "" : "|") + std::string(t);
            if (separator)
                got += "|;";
            // Whether a separator arrives with its token or on a call of its own, the joined text
            // is the same: a;b gives a|;|b. So a null token ends the loop only without a
            // separator.
            if (!t && !separator)
                break;
            if (!cursor)
                break;
        }
        EXPECT_EQ(got, c.tokens) << "line: " << c.line;
    }
}

// Handlers are plain function pointers without a context, so what they saw goes into statics. It
// stays there until the handler runs again.
struct ArgsSeen
{
    static std::vector<std::string> args;
    static std::string raw;
    static int handler(const OsdArgs *a)
    {
        args.assign(a->args, a->args + a->count);
        raw = a->raw;
        return 0;
    }
    static int wantsHelp(const OsdArgs *) { return 1; }
};
std::vector<std::string> ArgsSeen::args;
std::string ArgsSeen::raw;

TEST_F(ConsoleTest, HandlersGetArgumentsRawLineAndHelp)
{
    EXPECT_EQ(osdAddCommand("seen", "seen: records", ArgsSeen::handler), 0);
    std::string line = "seen";
    // Arguments 0 to 299; the command's own word is not counted, so the 256 kept ones end with
    // index 255 holding "255".
    for (int i = 0; i < 300; i++)
        line += " " + std::to_string(i);
    line += "; echo next";
    EXPECT_EQ(run(line.c_str()), "next\n");
    ASSERT_EQ(ArgsSeen::args.size(), 256u) << "arguments past the 256th are dropped";
    EXPECT_EQ(ArgsSeen::args[255], "255");
    EXPECT_EQ(ArgsSeen::raw, line) << "raw is the whole line, further commands included";

    osdAddCommand("needy", "needy: help text", ArgsSeen::wantsHelp);
    EXPECT_EQ(run("needy"), "needy: help text\n");
    // Registering again replaces help and handler in place.
    osdAddCommand("needy", "needy: new help", ArgsSeen::handler);
    EXPECT_EQ(run("needy x"), "");
    EXPECT_EQ(run("help NEEDY"), "needy: new help\n");
    EXPECT_EQ(osdFindSymbol("NeEdY"), osdFindSymbol("needy"));
    EXPECT_EQ(osdFindSymbol("absent"), nullptr);
}

TEST_F(ConsoleTest, TableHoldsFiveHundredTwelveSymbols)
{
    // The console is handed the c_str() of each name. Reserving room for all 600 keeps push_back
    // from moving the strings, and static storage keeps them alive through TearDown; clear makes a
    // repeated run start empty.
    static std::vector<std::string> names;
    names.clear();
    names.reserve(600);
    int registered = 0;
    for (int i = 0; i < 600; i++)
    {
        names.push_back("sym" + std::to_string(i));
        if (osdAddCommand(names.back().c_str(), "h", ArgsSeen::handler) == 0)
            registered++;
    }
    // The console's own 20 symbols come first.
    EXPECT_EQ(registered, 512 - 20);
    std::string out = cap.take();
    // The 492 free places take sym0 to sym491, so sym492 is the first of 108 refused names.
    EXPECT_NE(out.find("too many symbols to register \"sym492\""), std::string::npos) << out.substr(0, 200);
    EXPECT_EQ(run("sym491"), "");
    EXPECT_EQ(run("sym492"), "^21\"sym492\" is not a valid command or cvar\n");
}

TEST_F(ConsoleTest, AliasesDefineRunListAndRemove)
{
    EXPECT_EQ(run("alias"), "Alias listing:\nNo aliases found.\n");
    EXPECT_EQ(run("alias x \"osdeditpal 1; osdtextpal 2\""), "alias x \"osdeditpal 1; osdtextpal 2\"\n");
    EXPECT_EQ(run("x"), "osdeditpal 1\nosdtextpal 2\n");
    EXPECT_EQ(cvarInt("osdeditpal"), 1);
    EXPECT_EQ(cvarInt("osdtextpal"), 2);
    EXPECT_EQ(run("alias x"), "alias x \"osdeditpal 1; osdtextpal 2\"\n");
    EXPECT_EQ(run("alias"), "Alias listing:\n     x \"osdeditpal 1; osdtextpal 2\"\n");
    EXPECT_EQ(run("help x"), "osdeditpal 1; osdtextpal 2\n");
    EXPECT_EQ(run("unalias X"), "Removed alias x (\"osdeditpal 1; osdtextpal 2\")\n");
    // The name stays known as a placeholder after unalias, which is why no "not a valid command"
    // error appears, while a second unalias and the listing treat it as gone.
    EXPECT_EQ(run("x"), "") << "a removed alias does nothing";
    EXPECT_EQ(run("unalias x"), "Invalid alias x\n");
    EXPECT_EQ(run("alias"), "Alias listing:\nNo aliases found.\n");
    // Defining it again reuses the placeholder.
    run("alias x \"osdrows 3\"");
    EXPECT_EQ(run("x"), "osdrows 3\n");
    EXPECT_EQ(run("alias nothere"), "nothere is not an alias\n") << "no alias without text is made";
    EXPECT_EQ(osdFindSymbol("nothere"), nullptr);
#if THORNVEL_GL
    EXPECT_EQ(run("alias osdrows 5"), "Cannot override function \"osdrows\" with alias\n");
    EXPECT_EQ(run("alias OSDROWS"), "OSDROWS is a function, not an alias\n");
#else
    EXPECT_EQ(run("alias osdrows 5"), "Cannot override a function or cvar with an alias\n");
    EXPECT_EQ(run("alias OSDROWS"), "OSDROWS is not an alias\n");
#endif
    // An alias may redefine itself while it runs.
    run("alias self \"alias self \\\"echo second\\\"; echo first\"");
    // The running text is the old one and finishes with first; the new text counts from the next
    // call. The confirmation prints the raw line, so the second command shows up in it too.
    EXPECT_EQ(run("self"), "alias self \"echo second\"; echo first\nfirst\n");
    EXPECT_EQ(run("self"), "second\n");
}

TEST_F(ConsoleTest, AliasExpansionIsBounded)
{
    run("alias loop loop");
    std::string out = run("loop; echo after");
    EXPECT_EQ(out, "^10^S0alias \"loop\": aliases nest deeper than 32 levels; stopped.\n") << "the whole line stops";
    // Two calls per level would double at every level without the stop.
    run("alias fork \"echo x; fork; fork\"");
    // Each level echoes once and then enters the next through its first fork. The stop at the
    // limit ends the whole line, so no second fork gets to run: 32 echoes and the error make 33
    // line ends.
    out = run("fork");
    size_t lines = 0;
    for (char c : out)
        lines += c == '\n';
    EXPECT_EQ(lines, 33u) << "32 echoes and one error";
    // The stop must not outlast its line, or the console would stay blocked.
    EXPECT_EQ(run("echo still works"), "still works\n");
}

TEST_F(ConsoleTest, ListSymbolsInColumnsWithModifiedCvarsMarked)
{
    run("osdtextshade 3");
    // The colour code takes no column but the star does: osdtextpal is padded with 5 spaces,
    // *osdtextshade with 2 and osdtextmode with 4, each 15 wide.
    std::string out = run("listsymbols osdtext");
    // Longest name osdtextshade (12) + 3 = 15 columns; the modified cvar is marked.
    EXPECT_EQ(out, "^21Symbol listing for osdtext:\n"
                   "osdtextpal     ^21*osdtextshade  osdtextmode    \n"
                   "^21Found 3 symbols\n");
    out = run("listsymbols");
    // The same 20 that the table test subtracts from 512; a new built-in symbol changes both.
    EXPECT_NE(out.find("^21Found 20 symbols\n"), std::string::npos) << out;
    // 60 columns of 18 (osdhistorydepth + 3): three names a line.
    EXPECT_NE(out.find("\nosdeditpal        osdpromptpal      osdtextpal        \n"), std::string::npos) << out;
}

struct ScriptFiles : ConsoleTest
{
    std::string dir;
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/thornvel-console-XXXXXX";
        dir = mkdtemp(templ);
        searchPathClear();
        ASSERT_EQ(0, searchPathAdd(dir.c_str(), 0));
        cap.take();
    }
    void TearDown() override
    {
        // Open group handles are closed before the group files are shut down and the folder is
        // removed; the console goes last.
        for (GroupHandle h = 0; h < GROUP_MAX_HANDLES; h++)
            groupFileClose(h);
        groupFilesShutdown();
        searchPathClear();
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        ConsoleTest::TearDown();
    }
    void write(const std::string &name, const std::string &text)
    {
        // A failed ASSERT here leaves this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(datawriter::writeFile(dir + "/" + name, datawriter::bytesOf(text)));
    }
};

TEST_F(ScriptFiles, ScriptWithAliasesCvarsAndSemicolons)
{
    write("settings.cfg", "// settings\r\n"
                          "osdrows 7; osdtextpal 3\r\n"
                          "\r\n"
                          "alias both \"osdeditpal 4; osdpromptpal 5\"\n"
                          "both\n"
                          "echo from the script\r"
                          "osdeditshade 9 // clamped\n");
    // CR LF, LF and a lone CR each end a line of this script. An alias defined in it can be called
    // by the next line, and the 9 is clamped to 7.
    EXPECT_EQ(osdRunScriptFile("settings.cfg"), 0);
    // Confirmations and the alias echo are silent inside a script.
    EXPECT_EQ(cap.take(), "Executing \"settings.cfg\"\nfrom the script\n");
    EXPECT_EQ(cvarInt("osdrows"), 7);
    EXPECT_EQ(cvarInt("osdtextpal"), 3);
    EXPECT_EQ(cvarInt("osdeditpal"), 4);
    EXPECT_EQ(cvarInt("osdpromptpal"), 5);
    EXPECT_EQ(cvarInt("osdeditshade"), 7);
    EXPECT_EQ(osdIsExecutingScript(), 0);
}

TEST_F(ScriptFiles, MissingEmptyDamagedAndSelfRunningScripts)
{
    // 1 means that nothing was run, for a missing and for an empty file; the exec command is what
    // reports the missing one.
    EXPECT_EQ(osdRunScriptFile("absent.cfg"), 1);
    write("empty.cfg", "");
    EXPECT_EQ(osdRunScriptFile("empty.cfg"), 1);
    EXPECT_EQ(cap.take(), "") << "missing and empty files are skipped silently";
    EXPECT_EQ(run("exec absent.cfg"), "^10^S0exec: file \"absent.cfg\" not found.\n");

    // Binary junk, a NUL inside a line, unterminated quotes and an endless line: errors, never a crash.
    std::string junk = "osdrows 3\n\"unterminated \\\n";
    // The NUL is appended as a char, since inside the literal it would end the text early. osdrows
    // 9 lies behind it, which is why osdrows is still 3 below.
    junk += std::string("osdtextpal 2") + '\0' + "osdrows 9\n";
    junk += std::string(100000, 'x') + "\n";
    for (int i = 1; i < 256; i++)
        junk += (char)i;
    junk += "\n";
    write("junk.cfg", junk);
    EXPECT_EQ(osdRunScriptFile("junk.cfg"), 0);
    EXPECT_EQ(cvarInt("osdrows"), 3);
    EXPECT_EQ(cvarInt("osdtextpal"), 2) << "the text after a NUL in a line is ignored";

    write("self.cfg", "echo again\nexec self.cfg\n");
    cap.take();
    EXPECT_EQ(osdRunScriptFile("self.cfg"), 0);
    std::string out = cap.take();
    EXPECT_NE(out.find("^10^S0Script \"self.cfg\" not run: scripts nest deeper than 16 levels.\n"), std::string::npos)
        << out.substr(0, 300);
    EXPECT_EQ(out.find("not found"), std::string::npos) << "the nesting stop is not reported as a missing file";

    // Two runs of itself per level would double at every level: the stop ends the whole chain.
    write("fork.cfg", "echo x\nexec fork.cfg\nexec fork.cfg\n");
    cap.take();
    EXPECT_EQ(osdRunScriptFile("fork.cfg"), 0);
    out = cap.take();
    size_t runs = 0, stops = 0;
    // Steps to the closing line end of the match, since that may open the next one.
    for (size_t at = 0; (at = out.find("\nx\n", at)) != std::string::npos; at += 2)
        runs++;
    for (size_t at = 0; (at = out.find("nest deeper", at)) != std::string::npos; at++)
        stops++;
    // Each level prints x and then enters the next through its first exec; the stop keeps the
    // second exec of every level from running, so 16 levels give 16 runs, not 65535.
    EXPECT_EQ(runs, 16u) << "one run per level";
    EXPECT_EQ(stops, 1u);
    write("after.cfg", "echo after\n");
    cap.take();
    osdRunScriptFile("after.cfg");
    EXPECT_EQ(cap.take(), "Executing \"after.cfg\"\nafter\n") << "the next script runs whole";
}

TEST_F(ScriptFiles, ScriptInsideAGroupFile)
{
    // The name is stored in capitals and asked for in small letters, so this also checks that case
    // does not matter.
    datawriter::Bytes grp = datawriter::groupFileBytes({{"AUTOEXEC.CFG", datawriter::bytesOf("osdrows 11\n")}});
    ASSERT_TRUE(datawriter::writeFile(dir + "/data.grp", grp));
    ASSERT_GE(groupFileAdd("data.grp"), 0);
    cap.take();
    EXPECT_EQ(run("exec autoexec.cfg"), "Executing \"autoexec.cfg\"\n");
    EXPECT_EQ(cvarInt("osdrows"), 11);
}

TEST_F(ScriptFiles, FileInfoChecksums)
{
    std::string data;
    // The second term shifts the pattern every 512 bytes: byte 0 is 0, byte 512 is 1. Neighbouring
    // blocks therefore differ, and reading one in place of the other changes the data that is
    // summed.
    for (int i = 0; i < 200000; i++)
        data += (char)(i * 7 + (i >> 9));
    write("big.bin", data);
    crc32MakeTables();
    uint32_t crc = crc32OfBuffer(data.data(), data.size(), 0);
    // The seed must equal the one fileinfo hashes with.
    uint32_t hash = XXH32(data.data(), data.size(), 0x1337);
    char expected[256];
#if THORNVEL_GL
    snprintf(expected, sizeof(expected), "fileinfo: big.bin\n  File size: 200000\n  CRC-32:    %08X (", crc);
    std::string out = run("fileinfo big.bin");
    EXPECT_EQ(out.substr(0, strlen(expected)), expected);
    char hashLine[64];
    snprintf(hashLine, sizeof(hashLine), "  xxHash:    %08X (", hash);
    EXPECT_NE(out.find(hashLine), std::string::npos) << out;
#else
    // The headless clock stands still: both passes take 0 ms.
    snprintf(expected, sizeof(expected),
             "fileinfo: big.bin\n  File size: 200000 bytes\n  CRC-32:    %08X (0.0ms)\n  xxHash:    %08X (0.0ms)\n",
             crc, hash);
    EXPECT_EQ(run("fileinfo big.bin"), expected);
#endif
    EXPECT_EQ(run("fileinfo nothere.bin"), "fileinfo: File \"nothere.bin\" not found.\n");
}

// Settings written by osdSaveCvars and osdSaveAliases.
std::string saved(void (*save)(FILE *))
{
    // tmpfile leaves no file behind after fclose; rewind is also what allows reading after writing
    // on the same stream.
    FILE *f = tmpfile();
    save(f);
    std::string text;
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF)
        text += (char)c;
    fclose(f);
    return text;
}

TEST_F(TypedCvars, SavedOnlyWhenModifiedAndReadBackUnchanged)
{
    int32_t hidden = 3;
    CvarRecord nosave = {"t_nosave", "not saved", &hidden, CVAR_INT | CVAR_NOSAVE, 0, 10};
    osdAddCvar(&nosave, osdCvarHandler);
    // Only the string (always written) at first.
    EXPECT_EQ(saved(osdSaveCvars), "t_string \"abc\"\n");
    // osdrows goes to 5 and back to its default 20, so it is not written; t_nosave changes and is
    // held back by its flag.
    run("t_nosave 9; osdrows 5; osdrows 20; t_uint 200; t_float 2.5; t_double -1.5");
    run("toggle t_bool; toggle t_bool");
    // Typed with escapes for the backslash and the quote, stored without them, and written escaped
    // again by osdSaveCvars.
    run("t_string \"a\\\\b\\\"c\"");
    EXPECT_STREQ(s, "a\\b\"c");
    std::string cvars = saved(osdSaveCvars);
    // osdrows is back at its default; the toggled boolean is written although it is at its default again.
    EXPECT_EQ(cvars, "t_float \"2.500000\"\nt_double \"-1.500000\"\nt_uint \"200\"\nt_bool \"0\"\n"
                     "t_string \"a\\\\b\\\"c\"\n");

    run("alias greet \"echo hi; echo \\\"there\\\"\"");
    std::string aliases = saved(osdSaveAliases);
    EXPECT_EQ(aliases, "alias \"greet\" \"echo hi; echo \\\"there\\\"\"\n");

    // Reading the settings back gives the same values and the same text.
    f = 0;
    // The values are spoiled first, so that the checks below can pass only through the lines read
    // back.
    d = 0;
    u = 0;
    strcpy(s, "zz");
    run("unalias greet");
    size_t start = 0;
    std::string all = cvars + aliases;
    while (start < all.size())
    {
        size_t end = all.find('\n', start);
        osdExecuteLine(all.substr(start, end - start).c_str());
        start = end + 1;
    }
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, -1.5);
    EXPECT_EQ(u, 200u);
    EXPECT_STREQ(s, "a\\b\"c");
    // Equal text also shows that the cvars still count as modified after being read back.
    EXPECT_EQ(saved(osdSaveCvars), cvars);
    EXPECT_EQ(saved(osdSaveAliases), aliases);
    // echo prints the rest of the raw line, so the first echo shows the second command too.
    EXPECT_EQ(run("greet"), "hi; echo \"there\"\n\"there\"\n");
}

TEST_F(ConsoleTest, ToggleFindsCvarsByAnyCase)
{
    // A successful toggle prints nothing, so the value has to be read back.
    EXPECT_EQ(run("toggle OSDTEXTMODE"), "");
    EXPECT_EQ(cvarInt("osdtextmode"), 1);
}

} // namespace
