// The console's text: colour codes, the log and its cut-off, error lines, layout, drawing, line editing,
// history, the queue, completion, the slide and secrets.
#include "console_fixture.h"

#include "tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// What the drawing hooks were asked to draw.
struct Drawn
{
    // Which meaning the other fields carry depends on this. For 'b', column and row are the column
    // and row counts given to the hook, not a position. For 'u', text is "#" in overwrite mode and
    // "_" otherwise, and shade holds the time of the last key press.
    char kind; // 'c' character, 's' string, 'u' cursor, 'b' background
    int32_t column, row;
    std::string text;
    int32_t shade, palette;
    // Filled just for the characters whose lookup succeeds, so it can be shorter than text. Check
    // its size before indexing it.
    std::vector<std::pair<int32_t, int32_t>> attributes; // per character of a string: shade, palette
};
// The hooks take no context pointer, so they record into this global. It outlives a test, which is
// why SetUp() empties it and render() empties it again before a frame.
std::vector<Drawn> drawn;
// Feeds the clock hook, which decides the pulse and the last-key time. The slide runs on
// nullPlatformMilliseconds instead, so a test can move one without the other.
int32_t fakeClock = 0;
std::vector<int32_t> shownCalls;

void hookChar(int32_t column, int32_t row, char c, int32_t shade, int32_t palette)
{
    drawn.push_back({'c', column, row, std::string(1, c), shade, palette, {}});
}
void hookString(int32_t column, int32_t row, const char *text, int32_t length, int32_t shade, int32_t palette)
{
    // The string is taken by its length, so the hook does not rely on a terminator after the drawn
    // part.
    Drawn d = {'s', column, row, std::string(text, (size_t)length), shade, palette, {}};
    for (int32_t i = 0; i < length; i++)
    {
        int32_t s = -1, p = -1;
        // The lookup takes a pointer into the text that the console passed in, so it is made here,
        // while that pointer is at hand, and not later on the copy in d.text.
        if (osdTextAttributes(text + i, &s, &p))
            d.attributes.push_back({s, p});
    }
    drawn.push_back(d);
}
void hookCursor(int32_t column, int32_t row, int32_t overwrite, int32_t lastKey)
{
    drawn.push_back({'u', column, row, overwrite ? "#" : "_", lastKey, 0, {}});
}
int32_t hookColumns(int32_t width)
{
    return width / 10;
}
int32_t hookRows(int32_t height)
{
    return height / 10;
}
void hookClear(int32_t columns, int32_t rows)
{
    drawn.push_back({'b', columns, rows, "", 0, 0, {}});
}
int32_t hookClock(void)
{
    return fakeClock;
}
void hookShow(int32_t shown)
{
    shownCalls.push_back(shown);
}

// Fixture for tests that look at what is drawn. The usual path is to write or type something, call
// render(), then read the frame back through stringAt() for text rows or promptRow() for the input
// row.
struct TextTest : ConsoleTest
{
    void SetUp() override
    {
        ConsoleTest::SetUp();
        drawn.clear();
        shownCalls.clear();
        fakeClock = 0;
        osdSetRenderHooks(hookChar, hookString, hookCursor, hookColumns, hookRows, hookClear, hookClock, hookShow);
        // 40 columns, row limit 30 - 2.
        osdSetScreenSize(400, 300);
        // Throws away whatever the setup printed, so that tests can compare the captured output
        // exactly.
        cap.take();
    }
    // Draws once and returns the string drawn at a row.
    static const Drawn *stringAt(int32_t row)
    {
        // The search reads what is already in drawn, so render() has to come first, and the
        // pointer holds only until drawn changes again. Strings that start past column 0, such as
        // the version text, are passed over.
        for (const Drawn &d : drawn)
            if (d.kind == 's' && d.row == row && d.column == 0)
                return &d;
        return nullptr;
    }
    // Rebuilds a row from single characters, since the prompt and the input arrive through the
    // character hook. Columns without a character stay blank and trailing blanks are cut, so an
    // empty row gives "" and a typed space at the end cannot be seen.
    static std::string promptRow(int32_t row)
    {
        std::string line(40, ' ');
        for (const Drawn &d : drawn)
            if (d.kind == 'c' && d.row == row && d.column >= 0 && d.column < 40)
                line[(size_t)d.column] = d.text[0];
        size_t end = line.find_last_not_of(' ');
        return end == std::string::npos ? "" : line.substr(0, end + 1);
    }
    static void render()
    {
        drawn.clear();
        osdRender();
    }
    static std::string trimmed(const std::string &s)
    {
        size_t end = s.find_last_not_of(' ');
        return end == std::string::npos ? "" : s.substr(0, end + 1);
    }
};

// Stands in for a real command: its handler keeps a copy of the raw line, which lets a test tell
// which lines ran, in what order and with what exact text. The list is static, so tests clear it
// before they count.
struct Recorded
{
    static std::vector<std::string> lines;
    static int handler(const OsdArgs *a)
    {
        lines.push_back(a->raw);
        return 0;
    }
};
std::vector<std::string> Recorded::lines;

TEST_F(TextTest, ColourCodesSetPaletteAndShade)
{
    // A number after ^ takes at most two digits: "^1234" sets palette 12 and shows "34". "^S3"
    // gives a drawing shade of 3 * 2 = 6, while "^Sxy" swallows the x and shows "y". "^S3x"
    // expects palette 0 although the case before it set palette 2, so attributes must not carry
    // over a line end.
    struct Case
    {
        const char *text;
        const char *shown;
        int32_t palette0, shade0; // of the first shown character (drawing shade = shade * 2)
        int32_t paletteLast, shadeLast;
    } cases[] = {
        {"^10abc", "abc", 10, 0, 10, 0}, {"^21x", "x", 21, 0, 21, 0},  {"^2x", "x", 2, 0, 2, 0},
        {"^S3x", "x", 0, 6, 0, 6},       {"^s3^5x", "x", 5, 6, 5, 6},  {"^21a^Ob", "ab", 21, 0, 0, 0},
        {"^21a^ob", "ab", 21, 0, 0, 0},  {"^Sxy", "y", 0, 0, 0, 0},    {"^1234", "34", 12, 0, 12, 0},
        {"a^b", "a^b", 0, 0, 0, 0},      {"end^", "end^", 0, 0, 0, 0}, {"end^S", "end", 0, 0, 0, 0},
    };
    openConsole();
    for (const Case &c : cases)
    {
        osdWriteString(c.text);
        // The line feed finishes the line and leaves an empty current line on row 19, which puts
        // the tested text on row 18 in each round.
        osdWriteString("\n");
        render();
        const Drawn *line = stringAt(18); // the newest full line: line 1 of 20 rows
        ASSERT_NE(line, nullptr) << c.text;
        EXPECT_EQ(trimmed(line->text), c.shown) << c.text;
        size_t n = strlen(c.shown);
        ASSERT_GE(line->attributes.size(), n) << c.text;
        EXPECT_EQ(line->attributes[0].second, c.palette0) << c.text;
        EXPECT_EQ(line->attributes[0].first, c.shade0) << c.text;
        EXPECT_EQ(line->attributes[n - 1].second, c.paletteLast) << c.text;
        EXPECT_EQ(line->attributes[n - 1].first, c.shadeLast) << c.text;
    }

    // Removal follows a stricter rule than drawing for an incomplete shade code: "^Sxy" stays
    // whole here, whereas the console shows just "y" for it.
    struct Removal
    {
        const char *in, *out;
    } removals[] = {
        {"^10abc", "abc"}, {"^21x^Oy", "xy"}, {"^S3x", "x"},   {"^Sxy", "^Sxy"},
        {"^1234", "34"},   {"a^b^", "a^b^"},  {"^s9^o^0", ""}, {"plain", "plain"},
    };
    for (const Removal &r : removals)
    {
        char buffer[64];
        EXPECT_STREQ(osdRemoveColorCodes(buffer, r.in), r.out) << r.in;
    }
}

// A file that cannot be opened gives "<missing>", so a failed comparison shows whether the log was
// absent or merely empty.
std::string readFile(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    // Must be int, not char: EOF lies outside the byte range, and a narrower type could mix it up
    // with a real 0xFF byte.
    int c;
    while ((c = fgetc(f)) != EOF)
        text += (char)c;
    fclose(f);
    return text;
}

struct LogTest : ConsoleTest
{
    std::string path;
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // A writable array is needed, because mkstemp() puts the chosen name over the X
        // characters. The descriptor is closed at once, as just the name is wanted for
        // osdOpenLogFile().
        char templ[] = "/tmp/thornvel-log-XXXXXX";
        int fd = mkstemp(templ);
        close(fd);
        path = templ;
    }
    void TearDown() override
    {
        // Ends logging before the file is unlinked and before the base fixture takes the console
        // down.
        osdOpenLogFile(nullptr);
        unlink(path.c_str());
        ConsoleTest::TearDown();
    }
    // Ends the log before reading it, so that the whole text is on disk. Whatever is written
    // afterwards is not logged until a test opens the log again.
    std::string logText()
    {
        osdOpenLogFile(nullptr);
        return readFile(path);
    }
};

TEST_F(LogTest, LogHoldsTextWithoutColourCodes)
{
    osdOpenLogFile(path.c_str());
    osdWriteString("^10error ^S3shaded^O plain\n");
    // The format yields "^217". Since a code takes two digits at most, 21 is the palette and the 7
    // is text, so the log reads "value 7" while the console output keeps "^217".
    osdWriteFormatted("%s^21%d\n", "value ", 7);
    sysWriteFormatted("^Sxkept\n");
    EXPECT_EQ(logText(), "error shaded plain\nvalue 7\n^Sxkept\n");
    EXPECT_EQ(cap.take(), "^10error ^S3shaded^O plain\nvalue ^217\n^Sxkept\n") << "the console keeps the codes";
}

TEST_F(LogTest, CutOffWritesOneNoticeThenNothing)
{
    osdOpenLogFile(path.c_str());
    // The echo of this command is logged under the new limit and uses up one line. With "one" and
    // the blank line that makes three, so "three" brings the notice, which starts with a line feed
    // of its own, and "four" leaves no trace.
    run("osdlogcutoff 3");
    osdWriteString("one\n");
    osdWriteString("\n"); // a bare line feed is one blank line
    osdWriteString("three\n");
    osdWriteString("four\n");
    EXPECT_EQ(logText(), "osdlogcutoff 3\none\n\n\nLog file full! Consider increasing \"osdlogcutoff\".\n");
    EXPECT_EQ(cap.take(), "one\n\nthree\nfour\n") << "the console itself keeps everything";

    // The notice has already been given above, so the console is restarted before the zero limit
    // is tried. With 0 even the echo of the command no longer fits, and the notice is all the log
    // holds.
    osdShutdown();
    osdStartup();
    osdOpenLogFile(path.c_str());
    run("osdlogcutoff 0");
    osdWriteString("first\n");
    osdWriteString("second\n");
    EXPECT_EQ(logText(), "\nLog file full! Consider increasing \"osdlogcutoff\".\n");
}

TEST_F(LogTest, AnUnopenableLogLeavesTheConsoleWorking)
{
    osdOpenLogFile("/nonexistent-directory/thornvel.log");
    osdWriteString("still printed\n");
    EXPECT_EQ(cap.take(), "still printed\n");
}

TEST_F(LogTest, ErrorLinesAreCountedAndCapped)
{
    osdOpenLogFile(path.c_str());
    // The ^10 prefix marks a line as an error. Numbers 0 to 4095 are the 4096 lines that pass,
    // e4096 is replaced by the notice, and e4097 to e4099 vanish. A line without the prefix still
    // gets through afterwards.
    for (int i = 0; i < 4100; i++)
        osdWriteFormatted("^10e%d\n", i);
    osdWriteString("normal\n");
    std::string out = cap.take();
    EXPECT_NE(out.find("^10e4095\n"), std::string::npos);
    EXPECT_EQ(out.find("^10e4096"), std::string::npos) << "the 4097th error line is replaced";
    EXPECT_NE(out.find("^10e4095\n\nToo many errors. Logging errors stopped.\nnormal\n"), std::string::npos);
    std::string log = logText();
    EXPECT_NE(log.find("e4095\n\nToo many errors. Logging errors stopped.\nnormal\n"), std::string::npos);
    EXPECT_EQ(log.find("e4097"), std::string::npos);
}

TEST_F(ConsoleTest, FormattedPrintsAreCutToTheirBuffers)
{
    // Longer than either buffer. The results are 2048 - 1 and 8192 - 1, the room left beside the
    // terminator. Unlike snprintf(), the calls return the length actually written, not the length
    // that was wanted.
    std::string big(10000, 'x');
    EXPECT_EQ(sysWriteFormatted("%s", big.c_str()), 2047);
    EXPECT_EQ(cap.take().size(), 2047u);
    EXPECT_EQ(osdWriteFormatted("%s", big.c_str()), 8191);
    EXPECT_EQ(cap.take().size(), 8191u);
    EXPECT_EQ(sysWriteInteger(-123), 4);
    EXPECT_EQ(sysWriteInteger(0), 1);
    EXPECT_EQ(cap.take(), "-1230");
    EXPECT_EQ(osdWriteFormatted("%s", ""), 0);
    osdWriteString("");
    EXPECT_EQ(cap.take(), "");
}

TEST_F(TextTest, LayoutWrapsAndKeepsTheNewestLines)
{
    openConsole();
    osdWriteString(std::string(45, 'a').c_str());
    osdWriteString("\nlast\n");
    render();
    // 40 columns: 45 characters wrap after the 40th.
    EXPECT_EQ(trimmed(stringAt(19 - 1)->text), "last");
    // The rows count upwards from the empty current line on row 19: "last" is on 18, the 45 - 40 =
    // 5 leftover characters on 17 and the full 40 on 16.
    EXPECT_EQ(trimmed(stringAt(19 - 2)->text), "aaaaa");
    EXPECT_EQ(stringAt(19 - 3)->text, std::string(40, 'a'));

    // A narrower screen cuts each kept line to the new width.
    osdSetScreenSize(200, 300);
    render();
    // Row 16 still belongs to the same line: narrowing cuts lines and does not wrap them again,
    // otherwise the rest would have pushed the older rows up.
    EXPECT_EQ(stringAt(19 - 3)->text, std::string(20, 'a'));
    EXPECT_EQ(trimmed(stringAt(19 - 1)->text), "last");
    // The row limit lowers osdrows: 100 / 10 - 2.
    osdSetScreenSize(400, 100);
    EXPECT_EQ(cvarInt("osdrows"), 8);
    // Hooks that answer nonsense do not break the layout.
    osdSetRenderHooks(
        hookChar, hookString, hookCursor, [](int32_t) { return 0; }, [](int32_t) { return -5; }, hookClear, hookClock,
        hookShow);
    // These hooks report 0 columns and -5 rows, so the usual limit would come to -5 - 2 = -7. The
    // row count must stop at 1, and printing has to survive a width of zero.
    osdSetScreenSize(10, 10);
    osdWriteString("still fine\n");
    EXPECT_EQ(cvarInt("osdrows"), 1);
}

TEST_F(TextTest, DrawingPromptInputCursorAndVersion)
{
    // Fills SineTable, which the expected pulse below is read from, so it has to run before that
    // value is computed.
    engineBuildTables();
    osdSetVersionText("Thornvel 1.0", 10, 3);
    run("osdrows 5");
    openConsole();
    type("hello");
    // Set after typing and before drawing, so the pulse is computed for a known time, 40.
    fakeClock = 40;
    render();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].kind, 'b');
    EXPECT_EQ(drawn[0].column, 40);
    EXPECT_EQ(drawn[0].row, 6) << "background of rows + 1";
    EXPECT_EQ(promptRow(5), "  >hello");
    // The cursor follows the input; the version stands at the right of the prompt row.
    bool cursor = false, version = false;
    // The clock is scaled by 16 and wrapped to 2048 table steps, so the pulse repeats every 2048 /
    // 16 = 128 ticks. At 40 the index is 640.
    int32_t pulse = SineTable[(40 * 16) & 2047] >> 11;
    for (const Drawn &d : drawn)
    {
        if (d.kind == 'u')
        {
            cursor = true;
            // The prompt "  >" fills columns 0 to 2 and "hello" columns 3 to 7, so the cursor
            // stands at 8.
            EXPECT_EQ(d.column, 8);
            EXPECT_EQ(d.row, 5);
            EXPECT_EQ(d.text, "_");
        }
        if (d.kind == 's' && d.text == "Thornvel 1.0")
        {
            version = true;
            // The text has 12 characters and is set flush right: 40 - 12 = 28.
            EXPECT_EQ(d.column, 28);
            EXPECT_EQ(d.row, 5);
            EXPECT_EQ(d.shade, pulse) << "the version pulses";
            EXPECT_EQ(d.palette, 3);
        }
        if (d.kind == 'c' && d.text == ">")
        {
            EXPECT_EQ(d.shade, pulse) << "prompt shade 0 pulses";
        }
        if (d.kind == 'c' && d.text == "h")
        {
            EXPECT_EQ(d.palette, 0);
        }
    }
    EXPECT_TRUE(cursor);
    EXPECT_TRUE(version);

    // Insert toggles overwrite; caps lock and Shift show beside the prompt; scrolled back shows ^ or ~.
    osdOnKey(0xD2, 1);
    osdOnKey(0x3A, 1);
    osdOnKey(0x36, 1);
    // Gives the view something to scroll back over. Without older lines Page Up could not bring up
    // the ^ mark.
    for (int i = 0; i < 3; i++)
        osdWriteString("line\n");
    osdOnKey(0xC9, 1);
    render();
    EXPECT_EQ(promptRow(5), "^CH>hello") << "with Shift, caps lock and scroll-back the input moves right";
    osdOnKey(0x1D, 1);
    osdOnKey(0xC7, 1); // Ctrl+Home: the oldest line
    osdOnKey(0x1D, 0);
    // With Shift released its H goes away and the input moves back by one column, while the caps
    // lock mark stays.
    osdOnKey(0x36, 0);
    render();
    EXPECT_EQ(promptRow(5), "~C>hello");
    for (const Drawn &d : drawn)
        if (d.kind == 'u')
        {
            EXPECT_EQ(d.text, "#");
        }

    // A long input scrolls: the visible window follows the cursor.
    osdOnKey(0xD2, 1);
    type(std::string(50, 'z'));
    render();
    std::string row = promptRow(5);
    // "hello" and 50 more make 55 characters, too many for the row. The visible part ends in
    // column 38, and no character is drawn in column 39.
    EXPECT_EQ(row.size(), 39u) << row;
    EXPECT_EQ(row.substr(row.size() - 5), "zzzzz");
}

TEST_F(TextTest, ToggleKeySlideAndShowHook)
{
    run("osdrows 20");
    // The results tell the caller what became of the key: 2 means it was left alone, -1 that the
    // toggle was swallowed, and 0 that the open console used it. osdOnChar() returns the character
    // itself when it is not taken and 0 when it is.
    EXPECT_EQ(osdOnKey(0x1E, 1), 2) << "a closed console does not take keys";
    EXPECT_EQ(osdOnChar('a'), 'a');
    EXPECT_EQ(osdOnKey(0x29, 1), -1);
    EXPECT_EQ(osdOnKey(0x29, 0), -1) << "the release is swallowed too";
    EXPECT_EQ(osdCapturesInput(), 1);
    EXPECT_EQ(osdOnChar('a'), 0);
    EXPECT_TRUE(shownCalls.empty()) << "shown once the count passes 0";
    // 200 / 20 = 10 ms a row: 35 ms later the count moves 1 + 3 rows.
    nullPlatformMilliseconds = 35;
    // The slide advances while drawing, not on the key press. That is why the show hook stays
    // silent until this call.
    render();
    ASSERT_EQ(shownCalls.size(), 1u);
    EXPECT_EQ(shownCalls[0], 1);
    EXPECT_EQ(drawn[0].row, 5) << "0 + 4 rows, background of rows + 1";
    nullPlatformMilliseconds = 1000;
    render();
    EXPECT_EQ(drawn[0].row, 21) << "stops at osdrows";
    // Lowering osdrows while open shows the new count at once.
    run("osdrows 10");
    render();
    EXPECT_EQ(drawn[0].row, 11);
    // Escape closes; the slide reverses on the toggle key.
    EXPECT_EQ(osdOnKey(0x01, 1), 0);
    // Input is given up as soon as closing starts, although the rows are still on screen. The
    // toggle key can therefore turn the slide round halfway.
    EXPECT_EQ(osdCapturesInput(), 0);
    osdOnKey(0x29, 1);
    EXPECT_EQ(osdCapturesInput(), 1) << "reversed to opening";
    osdOnKey(0x29, 0);
    osdOnKey(0x29, 1);
    osdOnKey(0x29, 0);
    nullPlatformMilliseconds = 5000;
    render();
    // At a count of 0 not even the background is drawn, and the show hook reports 0 once.
    EXPECT_TRUE(drawn.empty());
    ASSERT_EQ(shownCalls.size(), 2u);
    EXPECT_EQ(shownCalls[1], 0);
}

TEST_F(TextTest, ProtectedToggleNeedsLeftShift)
{
    osdSetAppearance(0, 0, 0, 12, 2, 12, "^10^S0", "^21", OSD_PROTECTED);
    EXPECT_EQ(osdOnKey(0x29, 1), 2) << "an ordinary key without left Shift";
    osdOnKey(0x29, 0);
    EXPECT_EQ(osdOnKey(0x36, 1), 2);
    EXPECT_EQ(osdOnKey(0x29, 1), 2) << "right Shift does not count";
    osdOnKey(0x36, 0);
    EXPECT_EQ(osdOnKey(0x2A, 1), 2);
    EXPECT_EQ(osdOnKey(0x29, 1), -1);
    EXPECT_EQ(osdCapturesInput(), 1);
    osdOnKey(0x2A, 0);
    osdOnKey(0x29, 0);
    // Left Shift was released two lines above, so this press shows that the modifier guards
    // opening but not closing.
    EXPECT_EQ(osdOnKey(0x29, 1), -1) << "while captured the key closes without Shift";
}

struct EditCase
{
    const char *typed; // characters; \x80 + key: see below
    const char *line;
};

// Runs one typed sequence: bytes 0x80..0xFF stand for the engine keys in the table below.
void typeSequence(const char *s)
{
    for (const char *p = s; *p; p++)
    {
        // The cast matters: where char is signed, a byte such as 0xF1 would be negative and match
        // no case. Keys are sent as presses only, apart from Ctrl, whose release has to be sent
        // because it changes what the arrow keys do.
        switch ((uint8_t)*p)
        {
        case 0xF1:
            osdOnKey(0xCB, 1);
            break; // Left
        case 0xF2:
            osdOnKey(0xCD, 1);
            break; // Right
        case 0xF3:
            osdOnKey(0xC7, 1);
            break; // Home
        case 0xF4:
            osdOnKey(0xCF, 1);
            break; // End
        case 0xF5:
            osdOnKey(0xD3, 1);
            break; // Delete
        case 0xF6:
            osdOnKey(0xD2, 1);
            break; // Insert
        case 0xF7:
            osdOnKey(0x1D, 1);
            break; // Ctrl down
        case 0xF8:
            osdOnKey(0x1D, 0);
            break; // Ctrl up
        default:
            osdOnChar((uint8_t)*p);
            break;
        }
    }
}

TEST_F(TextTest, LineEditing)
{
    // In the strings below a \x escape swallows all hex digits after it, so the letter typed next
    // must lie outside a-f. Cases that switch to overwrite switch back at the end, since the mode
    // would leak into the next case. In overwrite mode Backspace moves without deleting: from "got
    // abc" with the cursor before c, two steps and Z give "got Zbc".
    osdAddCommand("got", "got: records", Recorded::handler);
    const EditCase cases[] = {
        {"got abc", "got abc"},
        {"got abc\x08\x08", "got a"},
        {"got abc\xF1\xF1X", "got aXbc"},
        {"zzz abc\xF3\xF5\xF5\xF5got", "got abc"},
        {"ot abc\x01g\x05Z", "got abcZ"},
        {"got abc\x02\x02\x06Q", "got abQc"},
        {"got abc def\xF7\xF1\xF8X", "got abc Xdef"},
        {"got abc def\xF7\xF1\xF1\xF2\xF8Y", "got abc Ydef"},
        {"got abc def\x17", "got abc "},
        {"got abc def\x17\x17", "got "},
        {"got abc def\xF1\xF1\xF1\x0B", "got abc "},
        {"got abc def\xF1\xF1\xF1\x15got ", "got def"},
        {"got abc\xF1\xF1\xF6XY\xF6", "got aXY"},
        {"got abc\xF6\xF1\x08\x08Z\xF6", "got Zbc"},
        {"gox\x7ft x", "got x"},
        {"got tab\x01\x1f\x1e", "got tab"},
    };
    openConsole();
    for (const EditCase &c : cases)
    {
        Recorded::lines.clear();
        typeSequence(c.typed);
        // Enter just queues the line and leaves the input empty for the next case. The handler is
        // reached in osdRunQueuedCommands().
        osdOnChar(13);
        osdRunQueuedCommands();
        ASSERT_EQ(Recorded::lines.size(), 1u) << c.typed;
        EXPECT_EQ(Recorded::lines[0], c.line) << "typed: " << c.typed;
    }
    // Ctrl+C prints the line without running it.
    Recorded::lines.clear();
    cap.take();
    type("got never");
    osdOnChar(3);
    osdOnChar(13);
    osdRunQueuedCommands();
    EXPECT_TRUE(Recorded::lines.empty());
    // The output holds the line once: the Enter after Ctrl+C finds an empty input and neither
    // prints nor runs anything.
    EXPECT_EQ(cap.take(), "got never\n");
    // The line holds 511 characters.
    type("got " + std::string(600, 'x'));
    osdOnChar(13);
    osdRunQueuedCommands();
    // 4 + 600 = 604 characters were typed. The surplus is dropped at the end, and the line can
    // still be entered.
    ASSERT_EQ(Recorded::lines.size(), 1u);
    EXPECT_EQ(Recorded::lines[0].size(), 511u);
}

TEST_F(TextTest, HistoryQueueAndBrowsing)
{
    osdAddCommand("got", "got: records", Recorded::handler);
    openConsole();
    Recorded::lines.clear();
    type("got one");
    osdOnChar(13);
    type("got one");
    osdOnChar(13);
    type("got two");
    osdOnChar(13);
    EXPECT_TRUE(Recorded::lines.empty()) << "entered lines wait for the main loop";
    osdRunQueuedCommands();
    EXPECT_EQ(Recorded::lines, (std::vector<std::string>{"got one", "got one", "got two"}))
        << "a repeated line runs twice, oldest first";
    EXPECT_EQ(run("history"), "^21Command history:\n   1 \"got one\"\n   2 \"got two\"\n")
        << "a repeated line is stored once";

    // Browsing: Up goes back, Down forward, past the newest the line is empty.
    Recorded::lines.clear();
    // Only two lines are stored, so the third press stays on the oldest, "got one". Entering it
    // stores it again, because it differs from the newest line, "got two".
    osdOnKey(0xC8, 1);
    osdOnKey(0xC8, 1);
    osdOnKey(0xC8, 1);
    osdOnChar(13);
    osdOnKey(0xC8, 1);
    osdOnKey(0xD0, 1);
    osdOnKey(0xD0, 1);
    type("got typed");
    osdOnChar(13);
    osdOnChar(16); // Ctrl+P: older
    osdOnChar(16);
    osdOnChar(14); // Ctrl+N: newer
    osdOnChar(13);
    osdRunQueuedCommands();
    EXPECT_EQ(Recorded::lines, (std::vector<std::string>{"got one", "got typed", "got typed"}));

    // With the depth at 32 the 33rd distinct line drops the oldest.
    for (int i = 0; i < 33; i++)
    {
        // Lines are run one at a time here, so the queue never fills and the history depth alone
        // is tested.
        type("got " + std::to_string(i));
        osdOnChar(13);
        osdRunQueuedCommands();
    }
    std::string h = run("history");
    EXPECT_EQ(h.find("\"got 0\""), std::string::npos);
    EXPECT_NE(h.find("\"got 1\""), std::string::npos);
    // Four lines were stored before the loop: "got one", "got two", "got one" and "got typed". The
    // loop's lines thus take numbers 5 to 37, and dropping an old line does not renumber the rest.
    EXPECT_NE(h.find("  37 \"got 32\"\n"), std::string::npos) << "numbered by all lines ever entered: " << h;

    // A full queue refuses more lines.
    cap.take();
    // Nothing is run between these lines, so 32 fill the queue and the 33rd is refused with the
    // message.
    for (int i = 0; i < 33; i++)
    {
        type("got q" + std::to_string(i));
        osdOnChar(13);
    }
    EXPECT_EQ(cap.take(), "Buffer full! Consider increasing \"osdhistorydepth\" beyond 32.\n");
    Recorded::lines.clear();
    osdRunQueuedCommands();
    EXPECT_EQ(Recorded::lines.size(), 32u);

    // Showing the depth keeps the history; setting it drops the history.
    run("osdhistorydepth");
    EXPECT_NE(run("history").find("got q31"), std::string::npos);
    run("osdhistorydepth 40");
    EXPECT_EQ(run("history"), "^21Command history:\n");
    // A line queued before the history is dropped still runs.
    type("osdhistorydepth 50; got after");
    osdOnChar(13);
    Recorded::lines.clear();
    osdRunQueuedCommands();
    // The recorded text is the whole entered line, as raw is not cut down to the command after the
    // semicolon.
    EXPECT_EQ(Recorded::lines, (std::vector<std::string>{"osdhistorydepth 50; got after"}));
}

TEST_F(TextTest, CompletionListsExtendsAndCycles)
{
    fakeClock = 7;
    openConsole();
    type("osdt");
    osdOnChar(9);
    // The three matches share "osdtext", so the first TAB extends the word that far and lists
    // them. Names are padded to 15 characters, three more than the longest.
    EXPECT_EQ(cap.take(), "^21Found 3 possible completions for \"osdt\":\n"
                          "  osdtextpal     osdtextshade   \n"
                          "  osdtextmode    \n"
                          "^21Press TAB again to cycle through matches\n");
    render();
    EXPECT_EQ(promptRow(20), "  >osdtext");
    // The matches are listed as pal, shade, mode. Cycling begins with the second of them and wraps
    // round after the last.
    const char *cycle[] = {"osdtextshade", "osdtextmode", "osdtextpal", "osdtextshade"};
    for (const char *expected : cycle)
    {
        osdOnChar(9);
        render();
        EXPECT_EQ(promptRow(20), std::string("  >") + expected);
    }
    EXPECT_EQ(cap.take(), "") << "cycling prints nothing";
    // Any other character ends the cycle; the rest of the line after the word is dropped.
    type(" 3");
    // Ctrl+E moves to the end and Ctrl+U removes everything before the cursor, which leaves an
    // empty line for the next part.
    osdOnChar(5);
    osdOnChar(21);
    type("echo osdr");
    osdOnChar(9);
    render();
    EXPECT_EQ(promptRow(20), "  >echo osdrows");
    for (const Drawn &d : drawn)
        if (d.kind == 'u')
        {
            // The clock has stood at 7 since before the first key was typed, so that is the time
            // the cursor hook must receive.
            EXPECT_EQ(d.shade, 7) << "the cursor gets the time of the last key press";
        }
    // No match and an empty word do nothing.
    osdOnChar(' ');
    osdOnChar(9);
    type("qqq");
    osdOnChar(9);
    render();
    EXPECT_EQ(promptRow(20), "  >echo osdrows qqq");
}

int secretHandler(const OsdArgs *a)
{
    Recorded::lines.push_back(a->raw);
    return 0;
}

TEST_F(LogTest, SecretLinesStayOutOfHistoryLogAndSettings)
{
    osdAddCommand("password", "password: sets multiplayer game password", secretHandler);
    EXPECT_EQ(osdMarkSecret("password"), 0);
    EXPECT_EQ(osdMarkSecret("absent"), -1);
    osdOpenLogFile(path.c_str());
    openConsole();
    Recorded::lines.clear();
    type("password hunter2");
    osdOnChar(13);
    osdRunQueuedCommands();
    // Masking touches what is shown and stored, not what runs: the handler still receives the real
    // text.
    EXPECT_EQ(Recorded::lines, (std::vector<std::string>{"password hunter2"})) << "the line still runs";
    EXPECT_EQ(run("history"), "^21Command history:\n");
    // With an empty history Up brings nothing back, so this Enter must not reach the handler
    // again.
    osdOnKey(0xC8, 1);
    osdOnChar(13);
    osdRunQueuedCommands();
    EXPECT_EQ(Recorded::lines.size(), 1u) << "it cannot be browsed back";

    // The secret name is matched without regard to case, and also when it is not the first command
    // of the line.
    type("echo x; PASSWORD hunter2");
    osdOnChar(3);
    std::string out = cap.take();
    // The mask has to reach into the quoted body of an alias too. The last command leaves the
    // alias defined, so the empty save below is due to the secret and not to a lack of aliases.
    for (const char *line : {"alias join \"password hunter2; echo joined\"", "alias", "alias join", "unalias join",
                             "alias join \"password hunter2\""})
        out += run(line);
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    EXPECT_NE(out.find("alias join \"password ********\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("echo x; PASSWORD ********\n"), std::string::npos) << out;
    FILE *f = tmpfile();
    osdSaveAliases(f);
    EXPECT_EQ(ftell(f), 0) << "an alias that carries a secret is not saved";
    fclose(f);
    EXPECT_EQ(logText().find("hunter2"), std::string::npos);

    // A secret string cvar is shown and confirmed masked and never saved.
    static char key[16] = "";
    // Registered by address, and its value lives in key. Both are static so that the addresses
    // stay valid after the test body has returned.
    static CvarRecord keyCvar = {"net_key", "network key", key, CVAR_STRING, 0, 16};
    osdAddCvar(&keyCvar, osdCvarHandler);
    osdMarkSecret("net_key");
    EXPECT_EQ(run("net_key s3cret"), "net_key ********\n");
    EXPECT_STREQ(key, "s3cret");
    EXPECT_EQ(run("net_key"), "\"net_key\" is \"********\"\nnet_key: network key\n");
    f = tmpfile();
    osdSaveCvars(f);
    EXPECT_EQ(ftell(f), 0);
    fclose(f);
}

struct FontCall
{
    int32_t x, y, colour;
    std::string text;
};
std::vector<FontCall> fontCalls;

TEST_F(TextTest, FastTextModeDrawsWithTheBuiltInFont)
{
    static uint8_t palette[768];
    // Builds a grey ramp, where entry i is (i, i, i). For entry 220 the distance is 32 + 0 + 32 =
    // 64, and for 221 it is 33 + 1 + 31 = 65, so the search has a single best answer.
    for (int i = 0; i < 256; i++)
        palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (uint8_t)i;
    // The nearest entry to (188, 220, 252): index 220 (distance 64); a later equal one does not win.
    OsdBuiltinFont font = {
        [](int32_t x, int32_t y, int32_t colour, int32_t, const char *text, int32_t) {
            // The length argument is ignored and the text is read up to its terminator. It can run
            // on past the drawn part, so the check below compares just the first two characters.
            fontCalls.push_back({x, y, colour, text});
        },
        palette,
        [](int32_t pal, int32_t shade, int32_t colour) { return colour + pal * 1000 + shade * 100000; },
    };
    osdSetBuiltinFont(&font);
    fontCalls.clear();
    run("osdtextmode 1");
    // The built-in columns and rows take over at the next layout: 640 / 8 - 1 and 480 / 8 - 2.
    osdSetScreenSize(640, 480);
    // The screen size has to be set first: 30 rows would not fit under the limit of 28 that the
    // earlier size allowed.
    run("osdrows 30");
    EXPECT_EQ(cvarInt("osdrows"), 30);
    openConsole();
    osdWriteString("^5hi\n");
    render();
    EXPECT_TRUE(fontCalls.empty()) << "the first cursor call only looks for the colour";
    render();
    ASSERT_FALSE(fontCalls.empty());
    bool text = false, cursor = false, prompt = false;
    for (const FontCall &c : fontCalls)
    {
        if (c.text.substr(0, 2) == "hi")
        {
            text = true;
            EXPECT_EQ(c.x, 4);
            EXPECT_EQ(c.y, 28 * 8 + 4);
            // The lookup above puts palette and shade into higher decimal places. Had the ^5 code
            // been applied to the string, the result would have been 220 + 5 * 1000 = 5220.
            EXPECT_EQ(c.colour, 220) << "the string is drawn in the text's palette and shade as given";
        }
        if (c.text == "_")
        {
            cursor = true;
            EXPECT_EQ(c.x, 3 * 8 + 4);
            EXPECT_EQ(c.y, 30 * 8 + 6);
            EXPECT_EQ(c.colour, 220);
        }
        if (c.text == ">")
            prompt = true;
    }
    EXPECT_TRUE(text);
    EXPECT_TRUE(cursor);
    EXPECT_TRUE(prompt);
    // Back to the game's hooks.
    run("osdtextmode 0");
    osdSetScreenSize(400, 300);
    fontCalls.clear();
    render();
    EXPECT_TRUE(fontCalls.empty());
    EXPECT_FALSE(drawn.empty());
}

} // namespace

namespace
{

TEST_F(TextTest, ClearScrollBackAndAppearance)
{
    run("osdrows 4");
    openConsole();
    EXPECT_EQ(shownCalls, (std::vector<int32_t>{1}));
    for (int i = 0; i < 6; i++)
        osdWriteFormatted("line %d\n", i);
    // Page Up stops at the oldest line: the view's bottom row shows the first line printed.
    for (int i = 0; i < 20; i++)
        osdOnKey(0xC9, 1);
    render();
    // This is the echo of the first command of the test, the oldest line there is. Twenty presses
    // are far more than the seven printed lines need, so the view has to stop here.
    EXPECT_EQ(trimmed(stringAt(3)->text), "osdrows 4");
    EXPECT_EQ(promptRow(4), "~ >");
    osdOnKey(0xD1, 1);
    render();
    EXPECT_EQ(trimmed(stringAt(3)->text), "line 0");
    // One step away from the oldest line the mark changes from ~ to ^, and it disappears once the
    // view is back at the newest.
    EXPECT_EQ(promptRow(4), "^ >");
    for (int i = 0; i < 20; i++)
        osdOnKey(0xD1, 1);
    render();
    EXPECT_EQ(trimmed(stringAt(2)->text), "line 5");
    EXPECT_EQ(promptRow(4), "  >");

    // clear (and Ctrl+L) empty the text: one line in use, nothing drawn above it.
    run("clear");
    render();
    int strings = 0;
    for (const Drawn &d : drawn)
        strings += d.kind == 's';
    // The one remaining string is the current line, which is drawn even when it is empty.
    EXPECT_EQ(strings, 1);
    osdWriteString("after\n");
    osdOnChar(12);
    render();
    strings = 0;
    for (const Drawn &d : drawn)
        strings += d.kind == 's';
    EXPECT_EQ(strings, 1);

    // The game's prefixes and colours.
    osdSetAppearance(0, 0, 0, 12, 2, 12, "^10^S0", "^21", 0);
    EXPECT_EQ(run("history"), "^21Command history:\n");
    EXPECT_EQ(run("exec nothere.cfg"), "^10^S0exec: file \"nothere.cfg\" not found.\n");
    osdWriteString("text\n");
    render();
    ASSERT_FALSE(stringAt(2)->attributes.empty());
    EXPECT_EQ(stringAt(2)->attributes[0], std::make_pair(4, 12)) << "text shade 2 (drawn as 4) and palette 12";

    // Hiding from the quit path closes at once; the next toggle opens again.
    osdShowConsole(0);
    EXPECT_EQ(osdCapturesInput(), 0);
    render();
    // The platform clock was not moved since hiding, so the console must vanish without a slide.
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(shownCalls.back(), 0);
    // Hiding has to reset the direction as well. If the console still counted as open, this press
    // would close it.
    osdOnKey(0x29, 1);
    EXPECT_EQ(osdCapturesInput(), 1);
}

} // namespace
