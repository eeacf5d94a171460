// Config scripts: parsing and its messages, typed getters, quoting, slots and the saved format.
#include "configscript.h"

#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Parses the text into a fresh script and returns the parse result and what was printed.
struct Parsed
{
    // Belongs to the caller, who must release it. There are only CONFIG_SCRIPT_SLOTS slots, and
    // the slot test expects all of them to be empty when it starts.
    ConfigScript handle;
    int32_t result;
    std::string output;
};
Parsed parse(const std::string &text)
{
    Parsed p;
    p.handle = Config_ScriptInit("test");
    // Capture starts after the script is created, so output holds only what the parser prints.
    // GoogleTest allows one capture of a stream at a time, so parse must not be called while
    // another is running.
    testing::internal::CaptureStdout();
    // The length is passed separately, and the cases without a final line end rely on it: the
    // parser must stop there and not look for a terminator.
    p.result = Config_ScriptParseText(p.handle, text.data(), (int32_t)text.size());
    p.output = testing::internal::GetCapturedStdout();
    return p;
}

class ConfigScriptTest : public ShellTest
{
};

TEST_F(ConfigScriptTest, ParsingMessagesAndResults)
{
    struct Case
    {
        const char *text;
        int32_t result;
        const char *output;
    } cases[] = {
        {"[Setup]\nA = 1\n", 0, ""},
        {"; comment\n[S]\nKey=Value ; not a comment\n", 0, ""},
        {"[S]\n9lives = 1\nok = 2\n", -1, "Illegal character (ASCII 57) on line 2.\n"},
        {"[S\nA = 1\n", -1, "Unexpected newline on line 1.\n"},
        {"[S]\nNoEquals\nB = 2\n", -1, "Unexpected newline on line 2.\n"},
        {"[S]\nKey ; x = 1\n", -1, "Unexpected comment on line 2.\nUnexpected newline on line 2.\n"},
        {"\r\n\r\n[S]\r\n#x\r\n", -1, "Illegal character (ASCII 35) on line 4.\n"},
        {"\r\r[S]\n$\n", -1, "Illegal character (ASCII 36) on line 4.\n"},
        // No line end at the end of the text: the scan stops at the given length.
        {"[S]\nKey", -1, "Unexpected newline on line 2.\n"},
        {"[S", -1, "Unexpected newline on line 1.\n"},
    };
    for (const Case &c : cases)
    {
        Parsed p = parse(c.text);
        EXPECT_EQ(c.result, p.result) << c.text;
        EXPECT_EQ(c.output, p.output) << c.text;
        // Released inside the loop, so the number of cases is not limited by the number of slots.
        Config_ScriptRelease(p.handle);
    }
}

TEST_F(ConfigScriptTest, WellFormedLinesAreStoredDespiteErrors)
{
    // The parser returns -1 for this text but keeps going after the bad line. Callers may
    // therefore use a script whose parse failed; only the bad line is missing, which is why one
    // entry is counted.
    Parsed p = parse("[S]\n9lives = 1\nok = 2\n");
    EXPECT_STREQ("2", Config_ScriptGetRaw(p.handle, "S", "ok"));
    EXPECT_EQ(1, Config_ScriptNumberOfEntries(p.handle, "S"));
    Config_ScriptRelease(p.handle);
}

TEST_F(ConfigScriptTest, KeysAreCaseBlindAndOrderIsKept)
{
    // The text covers the unusual shapes in one go: an entry before any header, a key repeated in
    // other letter case, spaces around and inside a value, an empty header and an empty value.
    Parsed p = parse("top = 1\n[Setup]\nKey = first\nkey = second\nother   =   spaced value  \t\n[]\n[Last]\nz=\n");
    EXPECT_EQ(0, p.result);
    EXPECT_STREQ("second", Config_ScriptGetRaw(p.handle, "SETUP", "KEY"));
    // Key and key are one entry whose value was replaced, so with other there are two, not three.
    EXPECT_EQ(2, Config_ScriptNumberOfEntries(p.handle, "setup"));
    EXPECT_STREQ("spaced value", Config_ScriptGetRaw(p.handle, "Setup", "other"));
    // Entries before the first header belong to a section with an empty name, which is also listed
    // first.
    EXPECT_STREQ("1", Config_ScriptGetRaw(p.handle, "", "top"));
    ASSERT_EQ(3, Config_ScriptNumberOfSections(p.handle));
    EXPECT_STREQ("", Config_ScriptSectionName(p.handle, 0));
    EXPECT_STREQ("Setup", Config_ScriptSectionName(p.handle, 1));
    EXPECT_STREQ("Last", Config_ScriptSectionName(p.handle, 2));
    EXPECT_STREQ("Last", Config_ScriptSectionName(p.handle, 99)) << "clamped to the last section";
    // Index 5 is past the two entries, so it gives the last one, the same clamping as for
    // sections. A loop over the names must therefore use the counts; it cannot wait for an empty
    // name.
    EXPECT_STREQ("other", Config_ScriptEntryName(p.handle, "Setup", 5));
    EXPECT_STREQ("", Config_ScriptGetRaw(p.handle, "Last", "z"));
    // A missing section and an empty value both read as "", so this getter cannot tell them apart.
    EXPECT_STREQ("", Config_ScriptGetRaw(p.handle, "Nope", "z"));
    Config_ScriptRelease(p.handle);
}

TEST_F(ConfigScriptTest, HeaderWithoutEntriesLeavesNoSection)
{
    Parsed p = parse("[Empty]\n[Full]\nx = 1\n");
    // A section comes into being with its first entry, so a header alone leaves no trace and would
    // not be written back.
    ASSERT_EQ(1, Config_ScriptNumberOfSections(p.handle));
    EXPECT_STREQ("Full", Config_ScriptSectionName(p.handle, 0));
    Config_ScriptRelease(p.handle);
}

TEST_F(ConfigScriptTest, Numbers)
{
    Parsed p = parse("[Setup]\nhex = 0x1F\nneg = -42\ntrail = 12abc\nword = abc\nbig = 0xFFFFFFFF\n"
                     "huge = 99999999999\nblank = 7 rest\nupper = 0X10\nempty =\n");
    // Result 0 means a clean number, 1 a problem. Text after a blank is ignored ("7 rest" gives
    // 7), but text stuck to the digits is not ("12abc" stores 12 and returns 1). 0xFFFFFFFF keeps
    // its 32 bits and becomes -1, while a decimal value that is too large stops at INT32_MAX.
    // "0X10" is not taken as hex: reading stops at the X and gives 0.
    struct Case
    {
        const char *key;
        int32_t result;
        int32_t value;
    } cases[] = {
        {"hex", 0, 31},         {"neg", 0, -42}, {"trail", 1, 12}, {"word", 1, 0},  {"big", 0, -1},
        {"huge", 0, INT32_MAX}, {"blank", 0, 7}, {"upper", 1, 0},  {"empty", 1, 0},
    };
    for (const Case &c : cases)
    {
        // 555 is a marker: a key that exists overwrites it even when the result is 1, as "word"
        // does with 0. Only a missing key, section or script leaves it alone, as checked after the
        // loop.
        int32_t v = 555;
        EXPECT_EQ(c.result, Config_ScriptGetNumber(p.handle, "Setup", c.key, &v)) << c.key;
        EXPECT_EQ(c.value, v) << c.key;
    }
    int32_t untouched = 555;
    EXPECT_EQ(1, Config_ScriptGetNumber(p.handle, "Setup", "missing", &untouched));
    EXPECT_EQ(555, untouched);
    EXPECT_EQ(1, Config_ScriptGetNumber(p.handle, "Other", "hex", &untouched));
    EXPECT_EQ(1, Config_ScriptGetNumber(19, "Setup", "hex", &untouched)) << "empty slot";
    EXPECT_EQ(1, Config_ScriptGetNumber(-1, "Setup", "hex", &untouched));
    EXPECT_EQ(1, Config_ScriptGetNumber(20, "Setup", "hex", &untouched));
    EXPECT_EQ(555, untouched);
    Config_ScriptRelease(p.handle);
}

TEST_F(ConfigScriptTest, StringsBooleansAndQuoting)
{
    // Unquoted strings end at the first blank, quoted ones at the closing quote or, if it is
    // missing, at the end of the value.
    Parsed p = parse("[S]\nq = \"a\\\"b\"\nplain = first second\nesc = \"x\\ty\\nz\\\\\"\nempty =\n"
                     "t = TRUE!\nf = falsehood\none = 1\nzero = 0\tx\nother = yes\nten = 10\n"
                     "two = \"left one\" \"right one\"\nunclosed = \"abc\n");
    char buf[64];
    EXPECT_EQ(0, Config_ScriptGetString(p.handle, "S", "q", buf, sizeof(buf)));
    EXPECT_STREQ("a\"b", buf);
    Config_ScriptGetString(p.handle, "S", "plain", buf, sizeof(buf));
    EXPECT_STREQ("first", buf);
    Config_ScriptGetString(p.handle, "S", "esc", buf, sizeof(buf));
    EXPECT_STREQ("x\ty\nz\\", buf);
    Config_ScriptGetString(p.handle, "S", "unclosed", buf, sizeof(buf));
    EXPECT_STREQ("abc", buf);
    snprintf(buf, sizeof(buf), "kept");
    EXPECT_EQ(0, Config_ScriptGetString(p.handle, "S", "empty", buf, sizeof(buf)));
    // The result is still 0 here, so a caller that needs a default should put it in the buffer
    // before the call.
    EXPECT_STREQ("kept", buf) << "an empty value leaves the destination";
    char small[4];
    // The capacity includes the terminator: four bytes hold "fir" and the final zero.
    Config_ScriptGetString(p.handle, "S", "plain", small, sizeof(small));
    EXPECT_STREQ("fir", small) << "never more than the capacity";

    char *alloc = nullptr;
    EXPECT_EQ(0, Config_ScriptGetStringAlloc(p.handle, "S", "q", &alloc));
    EXPECT_STREQ("a\"b", alloc);
    // Passes the buffer from the first call again. It may be moved while growing, so only the
    // updated pointer is valid, and the caller frees it once at the end.
    EXPECT_EQ(0, Config_ScriptGetStringAlloc(p.handle, "S", "plain", &alloc));
    EXPECT_STREQ("first", alloc) << "a buffer given is grown to fit";
    free(alloc);

    char first[32] = "", second[32] = "";
    Config_ScriptGetDoubleString(p.handle, "S", "two", first, sizeof(first), second, sizeof(second));
    EXPECT_STREQ("left one", first);
    EXPECT_STREQ("right one", second);

    struct Case
    {
        const char *key;
        int32_t value;
    } booleans[] = {{"t", 1}, {"f", 0}, {"one", 1}, {"zero", 0}, {"other", -7}, {"ten", -7}};
    for (const Case &c : booleans)
    {
        // -7 shows which values are not recognised: "yes" and "10" leave it in place although the
        // result is 0. "TRUE!" and "falsehood" count because only the beginning of the word is
        // compared, without case.
        int32_t v = -7;
        EXPECT_EQ(0, Config_ScriptGetBoolean(p.handle, "S", c.key, &v)) << c.key;
        EXPECT_EQ(c.value, v) << c.key;
    }
    Config_ScriptRelease(p.handle);
}

TEST_F(ConfigScriptTest, PutsStoreTheirFormattedText)
{
    ConfigScript h = Config_ScriptInit("put");
    // The literal is split before the e because a hex escape takes every hex digit that follows;
    // written together, \x01e would be a single character. The control character itself is dropped
    // from the stored text, while tab, return, line feed, quote and backslash are escaped.
    Config_ScriptPutQuoted(h, "S", "tab",
                           "a\tb\"c\\d\r\n\x01"
                           "e");
    Config_ScriptPutQuoted(h, "S", "null", nullptr);
    Config_FormatValue(h, "S", "dec", -5, 0);
    Config_FormatValue(h, "S", "hex", 255, 1);
    Config_ScriptPutDouble(h, "S", "dbl", 0.5);
    Config_ScriptPutBoolean(h, "S", "yes", 7);
    Config_ScriptPutDoubleString(h, "S", "two", "a b", nullptr);
    // A null key stores nothing, which is why seven entries are counted below after eight puts.
    Config_ScriptPutString(h, "S", nullptr, "x");
    EXPECT_STREQ("\"a\\tb\\\"c\\\\d\\r\\ne\"", Config_ScriptGetRaw(h, "S", "tab"));
    EXPECT_STREQ("\"\"", Config_ScriptGetRaw(h, "S", "null"));
    EXPECT_STREQ("-5", Config_ScriptGetRaw(h, "S", "dec"));
    EXPECT_STREQ("0xFF", Config_ScriptGetRaw(h, "S", "hex"));
    EXPECT_STREQ("0.5", Config_ScriptGetRaw(h, "S", "dbl"));
    EXPECT_STREQ("1", Config_ScriptGetRaw(h, "S", "yes"));
    EXPECT_STREQ("\"a b\" \"\"", Config_ScriptGetRaw(h, "S", "two"));
    char buf[32];
    Config_ScriptGetString(h, "S", "tab", buf, sizeof(buf));
    EXPECT_STREQ("a\tb\"c\\d\r\ne", buf) << "quoting round-trips through the getter";
    EXPECT_EQ(7, Config_ScriptNumberOfEntries(h, "S"));
    Config_ScriptRelease(h);
}

TEST_F(ConfigScriptTest, TwentySlots)
{
    ConfigScript handles[CONFIG_SCRIPT_SLOTS];
    for (int32_t i = 0; i < CONFIG_SCRIPT_SLOTS; i++)
    {
        handles[i] = Config_ScriptInit("slot");
        // The handle is the slot number, and slots are given out from the lowest empty one. The
        // equality holds only if no earlier test kept a script.
        EXPECT_EQ(i, handles[i]);
    }
    EXPECT_EQ(-1, Config_ScriptInit("one too many"));
    // Loading needs a slot of its own, so with all twenty in use it fails before the file matters.
    // When a slot is free, a missing file gives an empty script instead.
    EXPECT_EQ(-1, Config_ScriptLoad("none.cfg"));
    Config_ScriptRelease(7);
    EXPECT_EQ(7, Config_ScriptInit("reused")) << "the first empty slot";
    // A bad handle gives null, unlike a missing key in a valid script, which gives "".
    EXPECT_EQ(nullptr, Config_ScriptGetRaw(-1, "S", "k"));
    // Slot 7 was released and handed out again under the same number, so its old handle in the
    // array releases the new script and no slot stays in use.
    for (ConfigScript h : handles)
        Config_ScriptRelease(h);
}

TEST_F(ConfigScriptTest, SaveFormatAndReload)
{
    ConfigScript h = Config_ScriptInit("save");
    Config_ScriptPutString(h, "", "top", "0");
    Config_ScriptPutString(h, "A", "x", "1");
    Config_ScriptPutString(h, "A", "y", "\"two\"");
    Config_ScriptPutString(h, "B", "z", "3");
    ASSERT_EQ(0, Config_ScriptSave(h, "out.cfg"));
    // Entries of the nameless section come first and without a header, otherwise they would join
    // another section on reading. Values are written as stored, so the quotes around "two" survive
    // the trip.
    EXPECT_EQ("top = 0\n\n[A]\nx = 1\ny = \"two\"\n\n[B]\nz = 3\n", tree.read("work/out.cfg"));
    Config_ScriptRelease(h);

    ConfigScript back = Config_ScriptLoad("out.cfg");
    ASSERT_GE(back, 0);
    EXPECT_STREQ("0", Config_ScriptGetRaw(back, "", "top"));
    EXPECT_STREQ("\"two\"", Config_ScriptGetRaw(back, "A", "y"));
    EXPECT_STREQ("3", Config_ScriptGetRaw(back, "B", "z"));
    EXPECT_EQ(-1, Config_ScriptSave(back, "no/such/dir/out.cfg")) << "a file that cannot be written is reported";
    EXPECT_EQ(-1, Config_ScriptSave(back, nullptr));
    EXPECT_EQ(-1, Config_ScriptSave(15, "x.cfg"));
    Config_ScriptRelease(back);

    ConfigScript missing = Config_ScriptLoad("missing.cfg");
    EXPECT_GE(missing, 0) << "a file that cannot be opened gives an empty script";
    EXPECT_EQ(0, Config_ScriptNumberOfSections(missing));
    // An empty script from a missing file still occupies a slot and has to be released like any
    // other.
    Config_ScriptRelease(missing);
}

// The plain subset (sections, keys, values without quotes) reads the same in Python's configparser.
TEST_F(ConfigScriptTest, PlainSubsetMatchesConfigParser)
{
    ConfigScript h = Config_ScriptInit("plain");
    Config_ScriptPutString(h, "Screen Setup", "ScreenWidth", "1024");
    Config_ScriptPutString(h, "Screen Setup", "ScreenMode", "0");
    Config_ScriptPutString(h, "Misc", "Executions", "12");
    ASSERT_EQ(0, Config_ScriptSave(h, "plain.cfg"));
    Config_ScriptRelease(h);
    // Python lower-cases key names unless optionxform is replaced, so the helper sets it to str;
    // otherwise ScreenWidth would be printed as screenwidth and the comparison would fail. The
    // helper also adds a key and writes a second file, which tests the opposite direction.
    tree.write("work/read.py", "import configparser, sys\n"
                               "c = configparser.ConfigParser()\n"
                               "c.optionxform = str\n"
                               "c.read('plain.cfg')\n"
                               "for s in c.sections():\n"
                               "    for k in c[s]:\n"
                               "        print(s + '|' + k + '|' + c[s][k])\n"
                               "c['Misc']['Added'] = 'by python'\n"
                               "with open('python.cfg', 'w') as f: c.write(f)\n");
    // The script name is relative, so this relies on the current directory being the tree's work
    // directory, where the file was just written.
    FILE *p = popen("/usr/bin/python3 read.py", "r");
    ASSERT_NE(nullptr, p);
    std::string out;
    char line[256];
    while (fgets(line, sizeof(line), p))
        out += line;
    // The output is read to its end first, then the exit status is checked. Zero also means that
    // python.cfg was written, which the second half needs.
    ASSERT_EQ(0, pclose(p));
    EXPECT_EQ("Screen Setup|ScreenWidth|1024\nScreen Setup|ScreenMode|0\nMisc|Executions|12\n", out);

    ConfigScript back = Config_ScriptLoad("python.cfg");
    EXPECT_STREQ("by python", Config_ScriptGetRaw(back, "Misc", "Added"));
    EXPECT_STREQ("1024", Config_ScriptGetRaw(back, "Screen Setup", "ScreenWidth"));
    Config_ScriptRelease(back);
}

} // namespace
