// The script tokenizer: preparse, lines, typed readers, keywords, symbols and their messages.
#include "scriptfile.h"

#include "capture.h"
#include "files_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs a whole script through the tokenizer. Each token is copied into a std::string before
// scriptClose, because scriptNextToken hands out pointers into the script's own buffer. The loop
// ends on a null pointer and not on an empty token, so a \"\" b gives three strings.
std::vector<std::string> tokens(const std::string &text)
{
    ScriptFile *sf = scriptOpenString(text.c_str());
    std::vector<std::string> out;
    while (char *t = scriptNextToken(sf))
        out.push_back(t);
    scriptClose(sf);
    return out;
}

typedef std::vector<std::string> Tokens;

TEST(ScriptPreparse, CommentsQuotesAndEscapes)
{
    struct Case
    {
        const char *text;
        Tokens expect;
    } cases[] = {
        {"a/*x*/b", {"a", "b"}},
        {"a // note\nb", {"a", "b"}},
        {"a/*/b", {"a", "b"}}, // slash, star, slash open and close a comment
        {"a /* one\ntwo */ b", {"a", "b"}},
        {"say \"a b\"", {"say", "a b"}},
        {"abc\"def\"", {"abcdef"}},
        {"x \\\"q\\\" \"in \\\" side\"", {"x", "\"q\"", "in \" side"}},
        {"a\\b", {"a\\b"}},
        {"\"a // b\" c", {"a "}}, // a comment opener inside quotes still opens a comment
        {"a \"\" b", {"a", "", "b"}},
        {"  \t lead", {"lead"}},
        {"\n\nlead", {"lead"}},
        {"\"open\nnext", {"open", "next"}}, // a quote does not join tokens across a break
        {"", {}},
        {"   ", {}},
        {"// only a comment", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expect, tokens(c.text)) << "text: " << c.text;
}

TEST(ScriptPreparse, LineBreaksAndLines)
{
    struct Case
    {
        const char *text;
        int32_t lines;
        int32_t lineOfLast; // line of the last token
    } cases[] = {
        {"a\r\nb", 2, 2},   {"a\n\rb", 2, 2}, {"a\n\nb", 3, 3}, {"a\rb", 2, 2},
        {"a\r\r\nb", 3, 3}, {"a", 1, 1},      {"", 1, 1},       {"a\n/* x\ny */ b", 3, 3},
    };
    for (const Case &c : cases)
    {
        ScriptFile *sf = scriptOpenString(c.text);
        EXPECT_EQ(c.lines, sf->lineCount) << "text: " << c.text;
        char *last = nullptr;
        while (char *t = scriptNextToken(sf))
            last = t;
        EXPECT_EQ(c.lineOfLast, scriptLineAt(sf, last ? last : sf->cursor)) << "text: " << c.text;
        // The last entry of lineEnds is the offset of the text's end, even when no break closes
        // that line.
        EXPECT_EQ(sf->end - sf->text, sf->lineEnds[sf->lineCount - 1]);
        // The stored length is one more than the distance from text to end.
        EXPECT_EQ(sf->length, sf->end - sf->text + 1);
        scriptClose(sf);
    }
}

// A leading 0x reads as hex and a leading 0 as octal, so -010 gives -8. Values out of range clamp
// to the int32_t limits and still return 0.
TEST(ScriptReaders, Int32Tokens)
{
    ConsoleCapture capture;
    ScriptFile *sf = scriptOpenString("007 0x1F -010 99999999999 -99999999999\n\n12abc 5");
    int32_t v = 0;
    struct Step
    {
        // For 12abc the result is -2, yet the leading 12 is stored. The bad token is consumed
        // whole, so the next read returns 5.
        int32_t result, value;
    } steps[] = {{0, 7}, {0, 31}, {0, -8}, {0, INT32_MAX}, {0, INT32_MIN}, {-2, 12}, {0, 5}};
    for (const Step &s : steps)
    {
        EXPECT_EQ(s.result, scriptReadInt32(sf, &v));
        EXPECT_EQ(s.value, v);
    }
    // A script opened from a string has no file name, hence (null). The exact match also shows
    // that the two clamped numbers printed nothing.
    EXPECT_EQ("Error on line (null):3: expecting int32_t, got \"abc\"\n", capture.take());
    EXPECT_EQ(-1, scriptReadInt32(sf, &v));
    EXPECT_EQ("Error on line (null):3: unexpected eof\n", capture.take());
    scriptClose(sf);
    EXPECT_EQ(-1, scriptReadInt32(nullptr, &v));
}

// A lone sign or a lone dot reads as zero with result 0; only trailing characters, as in 1.5x,
// give -2. EXPECT_DOUBLE_EQ treats -0.0 and 0 as equal, so the sign of that zero is not checked.
TEST(ScriptReaders, DoubleTokens)
{
    ConsoleCapture capture;
    ScriptFile *sf = scriptOpenString("1.5 -2.5e2 3e2 +0.25 - . 1.5x 7");
    double d = 0;
    struct Step
    {
        int32_t result;
        double value;
    } steps[] = {{0, 1.5}, {0, -250}, {0, 300}, {0, 0.25}, {0, -0.0}, {0, 0}, {-2, 1.5}, {0, 7}};
    for (const Step &s : steps)
    {
        EXPECT_EQ(s.result, scriptReadDouble(sf, &d));
        EXPECT_DOUBLE_EQ(s.value, d);
    }
    EXPECT_EQ("Error on line (null):1: expecting float, got \"x\"\n", capture.take());
    scriptClose(sf);
}

TEST(ScriptReaders, SymbolsAndHexNumbers)
{
    // The symbol table is global and outlives a script, so it is emptied first; leftovers would
    // change the used count below.
    scriptClearSymbols();
    EXPECT_EQ(1, scriptDefineSymbol("GAMEFLAG_GT", 64));
    EXPECT_EQ(1, scriptDefineSymbol("other", 5));
    EXPECT_EQ(1, scriptDefineSymbol("gameflag_gt", 65)) << "a known name is set in place";
    // Each record takes its name's length plus 5: 11 + 5 and 5 + 5 make 26. The second GAMEFLAG_GT
    // adds nothing, as names match without regard to case.
    EXPECT_EQ((int32_t)(strlen("GAMEFLAG_GT") + 5 + strlen("other") + 5), scriptSymbols.used);
    EXPECT_EQ(256, scriptSymbols.capacity);
    ConsoleCapture capture;
    ScriptFile *sf = scriptOpenString("12 GameFlag_GT 0x10 0x100000000 undefined -3");
    int32_t v = 0;
    EXPECT_EQ(0, scriptReadSymbol(sf, &v));
    EXPECT_EQ(12, v);
    EXPECT_EQ(0, scriptReadSymbol(sf, &v));
    EXPECT_EQ(65, v);
    EXPECT_EQ(0, scriptReadSymbol(sf, &v));
    EXPECT_EQ(16, v);
    // Only the low 32 bits are kept, which are zero here. The read still succeeds and just prints
    // a warning.
    EXPECT_EQ(0, scriptReadSymbol(sf, &v));
    EXPECT_EQ(0, v);
    EXPECT_EQ("warning: number 0x0000000100000000 truncated to 32 bits.\n", capture.take());
    // An unknown name is consumed although it fails, so the following read gets -3.
    EXPECT_EQ(-2, scriptReadSymbol(sf, &v));
    EXPECT_EQ("Error on line (null):1: expecting symbol, got \"undefined\"\n", capture.take());
    EXPECT_EQ(0, scriptReadSymbol(sf, &v));
    EXPECT_EQ(-3, v);
    EXPECT_EQ(-1, scriptReadSymbol(sf, &v));
    EXPECT_EQ("", capture.take()) << "the end is silent";
    scriptClose(sf);
    // Growth doubles from 256 until the record fits.
    std::string longName(600, 'n');
    // This record needs 605 bytes, so 512 is too small and the capacity goes from 256 to 1024.
    scriptDefineSymbol(longName.c_str(), 1);
    EXPECT_EQ(1024, scriptSymbols.capacity);
    EXPECT_EQ(1, scriptLookupSymbolValue(longName.c_str(), &v));
    scriptClearSymbols();
    EXPECT_EQ(0, scriptLookupSymbolValue("other", &v));
    EXPECT_EQ(0, scriptSymbols.capacity);
}

TEST(ScriptReaders, StringsBlocksAndEnd)
{
    ConsoleCapture capture;
    ScriptFile *sf = scriptOpenString("name { a \"}\" { b } } after\n{ never closed");
    char *s = nullptr;
    ASSERT_EQ(0, scriptReadString(sf, &s));
    EXPECT_STREQ("name", s);
    char *blockEnd = nullptr;
    ASSERT_EQ(0, scriptExpectBlock(sf, &blockEnd));
    // Captures by reference, so each call uses the blockEnd set by the latest scriptExpectBlock.
    auto readBlock = [&]
    {
        Tokens inside;
        while (sf->cursor < blockEnd)
            inside.push_back(scriptNextToken(sf));
        return inside;
    };
    // The quoted "}" counts as a brace and ends the block; the parser's loop reads it as a token and stops.
    EXPECT_EQ(Tokens({"a", "}"}), readBlock());
    ASSERT_EQ(0, scriptExpectBlock(sf, &blockEnd));
    EXPECT_EQ(Tokens({"b", "}"}), readBlock());
    EXPECT_STREQ("}", scriptNextToken(sf));
    // On a token other than an opening brace the call fails without consuming it: after is still
    // the next token.
    EXPECT_EQ(-1, scriptExpectBlock(sf, &blockEnd));
    EXPECT_EQ("Error on line (null):1: expecting '{'\n", capture.take());
    EXPECT_STREQ("after", scriptNextToken(sf));
    ASSERT_EQ(0, scriptExpectBlock(sf, &blockEnd)) << "a block that never closes is empty";
    EXPECT_EQ(sf->end, blockEnd);
    EXPECT_EQ(sf->end, sf->cursor);
    EXPECT_EQ(1, scriptAtEnd(sf));
    // At the end this reader returns -2, where scriptReadInt32 returns -1, and it overwrites the
    // old pointer with null.
    EXPECT_EQ(-2, scriptReadString(sf, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ("Error on line (null):2: unexpected eof\n", capture.take());
    EXPECT_EQ(-1, scriptExpectBlock(sf, &blockEnd));
    scriptClose(sf);
    scriptClose(nullptr);
}

TEST(ScriptReaders, EmptyScriptEndsOnLineOne)
{
    ConsoleCapture capture;
    ScriptFile *sf = scriptOpenString("");
    int32_t v;
    EXPECT_EQ(1, sf->lineCount);
    EXPECT_EQ(-1, scriptReadInt32(sf, &v));
    EXPECT_EQ("Error on line (null):1: unexpected eof\n", capture.take());
    scriptClose(sf);
}

// The result is the matching row's value, not its index: alias sits at index 3 and gives 2. An
// unmatched token gives -1 and the end of the script -2, but a null script also gives -1.
TEST(ScriptKeywords, LastRowFirstAndCaseBlind)
{
    const KeywordEntry table[] = {{"tile", 1}, {"texture", 2}, {"TILE", 3}, {"alias", 2}};
    ScriptFile *sf = scriptOpenString("Tile alias unknown");
    EXPECT_EQ(3, scriptMatchKeyword(sf, table, 4)) << "two rows of the same text resolve to the later";
    EXPECT_EQ(2, scriptMatchKeyword(sf, table, 4));
    EXPECT_EQ(-1, scriptMatchKeyword(sf, table, 4));
    EXPECT_EQ(-2, scriptMatchKeyword(sf, table, 4));
    EXPECT_EQ(-1, scriptMatchKeyword(nullptr, table, 4));
    scriptClose(sf);
}

TEST(ScriptLines, BisectionOverManyLines)
{
    std::string text;
    for (int i = 1; i <= 37; i++)
        text += "t" + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    ScriptFile *sf = scriptOpenString(text.c_str());
    EXPECT_EQ(38, sf->lineCount);
    for (int i = 1; i <= 37; i++)
    {
        char *t = scriptNextToken(sf);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ("t" + std::to_string(i), t);
        EXPECT_EQ(i, scriptLineAt(sf, t));
    }
    scriptClose(sf);
}

TEST_F(FilesTest, ScriptsOpenThroughGroupFiles)
{
    scratch.write("s.grp", datawriter::groupFileBytes({{"GAME.DEF", datawriter::bytesOf("tile 12\nmusic x")}}));
    ASSERT_EQ(0, groupFileAdd("s.grp"));
    // The entry is stored as GAME.DEF, so the lookup ignores case, while fileName keeps the
    // spelling passed in.
    ScriptFile *sf = scriptOpenFile("game.def");
    ASSERT_NE(nullptr, sf);
    EXPECT_STREQ("game.def", sf->fileName);
    ConsoleCapture capture;
    int32_t v;
    EXPECT_STREQ("tile", scriptNextToken(sf));
    EXPECT_EQ(0, scriptReadInt32(sf, &v));
    EXPECT_STREQ("music", scriptNextToken(sf));
    EXPECT_EQ(-2, scriptReadInt32(sf, &v));
    EXPECT_EQ("Error on line game.def:2: expecting int32_t, got \"x\"\n", capture.take());
    scriptClose(sf);
    EXPECT_EQ(nullptr, scriptOpenFile("missing.def"));
}

TEST_F(FilesTest, ShortReadOfAScriptIsRefused)
{
    std::string body(5000, 'a');
    scratch.write("cut.grp", datawriter::groupFileBytes({{"CUT.DEF", datawriter::bytesOf(body)}}));
    ASSERT_EQ(0, groupFileAdd("cut.grp"));
    // The group file loses its tail after it was added: the entry can no longer be read whole.
    ASSERT_EQ(0, truncate(scratch.file("cut.grp").c_str(), 32 + 1000));
    ConsoleCapture capture;
    EXPECT_EQ(nullptr, scriptOpenFile("CUT.DEF"));
    EXPECT_EQ("Error reading \"CUT.DEF\": only 1000 of its 5000 bytes could be read\n", capture.take());
}

} // namespace
