// Reading CON text: blanks and comments, keywords, values and numbers, label names, branch checks and messages.
#include "confixture.h"

namespace
{

class ConTokens : public ConTest
{
  protected:
    // Compiles the body inside "actor 5" (line 1) and returns the words after the 4-word header.
    std::vector<int32_t> actorBody(const std::string &body, std::string *out = nullptr)
    {
        std::string o = compile("actor 5\n" + body + "\nenda\n");
        if (out)
            *out = o;
        std::vector<int32_t> w = words();
        // Skipping the header needs at least four words, since an iterator past the end would be
        // undefined. A shorter script comes back whole, and the caller's comparison then fails
        // visibly.
        return w.size() >= 4 ? std::vector<int32_t>(w.begin() + 4, w.end()) : w;
    }
};

TEST_F(ConTokens, ParenthesesCommasAndSemicolonsAreBlanks)
{
    std::vector<int32_t> plain = actorBody("ifpdistl 1024 killit");
    ASSERT_EQ(0, result);
    std::vector<int32_t> dressed = actorBody("ifpdistl (1024) , killit ;");
    ASSERT_EQ(0, result);
    EXPECT_EQ(plain, dressed);
    // Opcode at 7, operand 1024 at 8, target at 9 and `killit` at 10, so the target is 11, the
    // position of `enda`, where control goes when the distance test fails.
    EXPECT_EQ((std::vector<int32_t>{W(2, CON_IFPDISTL), 1024, 11, W(2, CON_KILLIT), W(3, CON_ENDA)}), plain);
}

TEST_F(ConTokens, CommentsAreSkippedAndLinesCounted)
{
    std::vector<int32_t> w = actorBody("// a line comment killit\n/* a block\n over two lines */ fall // more\nkillit");
    ASSERT_EQ(0, result);
    EXPECT_EQ((std::vector<int32_t>{W(4, CON_FALL), W(5, CON_KILLIT), W(6, CON_ENDA)}), w);
}

TEST_F(ConTokens, MalformedCommentIsOneErrorAndSkipsTheLine)
{
    std::string out;
    // The rest of the line holds a real keyword. Were it not skipped, the words after the lone
    // slash would be read as script and could raise further errors.
    actorBody("/ not a comment killit\nfall", &out);
    EXPECT_EQ(-2, result);
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: malformed comment.\n")) << out;
}

TEST_F(ConTokens, BraceWrittenAgainstAKeywordNeedsWhitespace)
{
    std::string out;
    actorBody("fall {killit", &out);
    EXPECT_EQ(1, errors()) << out;
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: expected whitespace between `{' and `killit'.\n")) << out;
}

// Each number as a strength operand: the emitted word, the warnings and their text.
TEST_F(ConTokens, NumbersTable)
{
    // Values are kept as the low 32 bits, so 4294967295 becomes -1 without a warning, while
    // -2147483649 wraps to 2147483647 with one. The 23-digit number is clamped before it is cut:
    // its own low 32 bits would not be -1, but those of the largest 64-bit integer are.
    const struct
    {
        const char *text;
        int32_t word;
        int32_t warnings;
        // Null stands for a row with no text to look for; the warning count is compared for all
        // rows.
        const char *message;
    } cases[] = {
        {"-5", -5, 0, nullptr},
        {"0x7FFFFFFF", 2147483647, 0, nullptr},
        {"0X10", 16, 0, nullptr},
        {"4294967295", -1, 0, nullptr},
        {"2147483648", INT32_MIN, 0, nullptr},
        {"-2147483648", INT32_MIN, 0, nullptr},
        {"4294967296", 0, 1, "warning: number out of the range of a 32-bit integer encountered.\n"},
        {"-2147483649", 2147483647, 1, "warning: number out of the range of a 32-bit integer encountered.\n"},
        {"99999999999999999999999", -1, 1, "warning: number out of the range of a 32-bit integer encountered.\n"},
        {"0x123456789", 0x23456789, 1, "warning: number 0x123456789 truncated to 32 bits.\n"},
        {"0xFFFFFFFF", -1, 0, nullptr},
        {"12a", 12, 1, "warning: invalid character `a' in definition!\n"},
        {"-", 0, 0, nullptr},
        {"5-3", 5, 1, "warning: invalid character `-' in definition!\n"},
    };
    for (const auto &c : cases)
    {
        std::string out;
        std::vector<int32_t> w = actorBody(std::string("strength ") + c.text, &out);
        // Warnings alone leave the result at 0, so even the out-of-range and malformed numbers
        // must compile.
        ASSERT_EQ(0, result) << c.text << "\n" << out;
        // Stops the test before `w[1]` is read from a vector that is too short.
        ASSERT_GE(w.size(), 2u) << c.text;
        EXPECT_EQ(W(2, CON_STRENGTH), w[0]) << c.text;
        EXPECT_EQ(c.word, w[1]) << c.text;
        EXPECT_EQ(c.warnings, warnings()) << c.text << "\n" << out;
        if (c.message)
        {
            EXPECT_NE(std::string::npos, out.find(std::string("GAME.CON:2: ") + c.message)) << c.text << "\n" << out;
        }
    }
}

TEST_F(ConTokens, KeywordAsValueIsTwoErrors)
{
    std::string out;
    // The emitted words remain readable after a failed compilation, which lets the test check how
    // reading resumed as well as the messages.
    std::vector<int32_t> w = actorBody("strength killit\nfall", &out);
    EXPECT_EQ(-2, result);
    EXPECT_EQ(2, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: symbol `killit' is a keyword.\n"
                                          "GAME.CON:2: error: parameter `killit' is undefined.\n"))
        << out;
    // The keyword was the value: a 0 is emitted and the text goes on after it.
    EXPECT_EQ((std::vector<int32_t>{W(2, CON_STRENGTH), 0, W(3, CON_FALL), W(4, CON_ENDA)}), w);
}

TEST_F(ConTokens, UndefinedNameIsAnErrorAndEmitsZero)
{
    std::string out;
    std::vector<int32_t> w = actorBody("spawn NOSUCHTILE", &out);
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: parameter `NOSUCHTILE' is undefined.\n")) << out;
    EXPECT_EQ(0, w.at(1));
}

// A label of the wrong kind emits 0 and names what was expected and what was found.
TEST_F(ConTokens, LabelOfTheWrongKindWarnsWithBothKindNames)
{
    const struct
    {
        const char *body;
        const char *message;
    } cases[] = {
        {"ai A1", "warning: expected ai, found action.\n"},
        {"ifmove A1 killit", "warning: expected define or move, found action.\n"},
        {"action M1", "warning: expected action, found move.\n"},
        {"strength S1", "warning: expected define, found state.\n"},
    };
    for (const auto &c : cases)
    {
        std::string out =
            compile(std::string("action A1 1\nmove M1 2\nstate S1 ends\nactor 5\n") + c.body + "\nenda\n");
        EXPECT_EQ(0, result) << out;
        EXPECT_EQ(1, warnings()) << c.body;
        EXPECT_NE(std::string::npos, out.find(std::string("GAME.CON:5: ") + c.message)) << c.body << "\n" << out;
        // The action, move and state emit code ahead of the actor, so its header is found through
        // the tile. Four header words and one opcode come before the first operand, hence the
        // offset of 5.
        const int32_t header = (int32_t)g_tile[5].actorCode;
        EXPECT_EQ(0, g_script[header + 5]) << c.body;
    }
}

TEST_F(ConTokens, DefineLabelsGiveTheirValues)
{
    // Without a definition the name is an error. The compilation after it must return 0, which
    // shows that the error count does not carry over.
    std::vector<int32_t> w = actorBody("strength D", nullptr);
    EXPECT_EQ(1, errors());
    compile("define D 1234\nactor 5\nstrength D\nenda\n");
    ASSERT_EQ(0, result);
    EXPECT_EQ(1234, g_script[g_tile[5].actorCode + 5]);
}

TEST_F(ConTokens, NonKeywordAtTopLevelEndsTheFile)
{
    std::string out = compile("define A 1\nbogus\ndefine B 2\n");
    EXPECT_EQ(-2, result);
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: expected a keyword but found `bogus'.\n")) << out;
    EXPECT_GE(label("A"), 0);
    EXPECT_EQ(-1, label("B")) << "nothing after the word is compiled";
}

// The header names the block once, before its first message.
TEST_F(ConTokens, MessagesArePrecededByTheirBlockHeaderOnce)
{
    const std::string text = "define A 1\ndefine A 2\ndefine A 3\nactor 5\nnullop killit\nnullop killit\nenda\nstate "
                             "S\nnullop killit\nends\n";
    std::string out = compile(text);
    EXPECT_EQ(0, result);
    // Both redefinitions report 1 as the old value, because an ignored `define` does not replace
    // the first. Comparing the whole text also proves that no header is repeated; the cut leaves
    // out the closing report.
    EXPECT_EQ("Compiling: GAME.CON (" + std::to_string(text.size()) +
                  " bytes)\n"
                  "GAME.CON: At top level:\n"
                  "GAME.CON:2: warning: ignored redefinition of `A' to 2 (old: 1).\n"
                  "GAME.CON:3: warning: ignored redefinition of `A' to 3 (old: 1).\n"
                  "GAME.CON: In actor `5':\n"
                  "GAME.CON:5: warning: `nullop' found without `else'\n"
                  "GAME.CON:6: warning: `nullop' found without `else'\n"
                  "GAME.CON: In state `S':\n"
                  "GAME.CON:9: warning: `nullop' found without `else'\n"
                  "Found 5 warning(s), 0 error(s).\n",
              out.substr(0, out.find("Script compiled")));
}

TEST_F(ConTokens, DebugTracesOnlyBeforeTheFirstMessage)
{
    g_scriptDebug = 2;
    std::string out = compile("define A 0x10 // note\nactor 5 strength A enda\n");
    EXPECT_EQ(0, result);
    // Each line is searched for by itself, so neither their order nor other traces between them
    // matter. The constant written as 0x10 is traced in decimal.
    for (const char *line :
         {"GAME.CON:1: debug: keyword `define'.\n", "GAME.CON:1: debug: label `A'.\n",
          "GAME.CON:1: debug: constant 16.\n", "GAME.CON:1: debug: got comment.\n",
          "GAME.CON:2: debug: define label `A'.\n", "GAME.CON:2: debug: keyword `enda'.\n", "1/11264 labels\n"})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
    g_scriptDebug = 1;
    out = compile("define A 1\ndefine A 2\nactor 5 enda\n");
    EXPECT_EQ(std::string::npos, out.find("debug: keyword `actor'")) << "silent after the first warning\n" << out;
    EXPECT_NE(std::string::npos, out.find("debug: keyword `define'")) << out;
}

TEST_F(ConTokens, OverlongWordsAndNamesAreOneErrorEach)
{
    std::string out =
        compile("define " + std::string(70, 'N') + " 5\nactor 5 strength " + std::string(2000, '7') + " enda\n");
    EXPECT_EQ(-2, result);
    EXPECT_EQ(2, errors()) << out;
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: error: label name exceeds limit of 63 characters.\n")) << out;
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: error: word exceeds limit of 1023 characters.\n")) << out;
    // The label is still entered after the error, with its 70 characters cut to the 63 that fit.
    EXPECT_EQ(std::string(63, 'N'), g_labelName[0]);
}

// The 11,265th label is refused before anything is written past the tables.
TEST_F(ConTokens, LabelTableFullRefusesTheNextLabel)
{
    std::string text;
    // The inclusive bound writes one label more than the table holds: L0 to L11263 fill it and
    // L11264 is refused.
    for (int i = 0; i <= MAXLABELS; i++)
        text += "define L" + std::to_string(i) + " " + std::to_string(i) + "\n";
    std::string out = compile(text);
    EXPECT_EQ(-2, result);
    EXPECT_EQ(1, errors());
    EXPECT_EQ(MAXLABELS, g_labelCnt);
    EXPECT_NE(std::string::npos, out.find("error: too many labels: `L11264' exceeds the limit of 11264.\n")) << out;
}

// Empty branches of conditions without side effects are dropped; braces leave a nullop behind.
TEST_F(ConTokens, EmptyBranches)
{
    // The `nullop` left by braces carries the fixed line instead of its source line, so it is the
    // same word wherever the braces stand.
    const int32_t nullopFixed = W(CON_FIXED_LINE, CON_NULLOP);
    const struct
    {
        const char *body;
        // In the `else` row the body starts at word 7: `ifdead` jumps to 10, the `else` opcode,
        // whose own target at 11 is 13, just past `killit`.
        std::vector<int32_t> words;
        int32_t warnings;
    } cases[] = {
        // ifrnd's test draws a random number: it stays with its empty branch.
        {"ifrnd 5 { }", {W(2, CON_IFRND), 5, 11, nullopFixed, W(3, CON_ENDA)}, 0},
        {"ifdead { }", {W(3, CON_ENDA)}, 1},
        {"ifcount 5 { }", {W(3, CON_ENDA)}, 1},
        // The operand two words before the emit position looks like an else opcode: it stays.
        {"ifcount 4096 { }", {W(2, CON_IFCOUNT), 4096, 11, nullopFixed, W(3, CON_ENDA)}, 0},
        // An else follows: the empty then-branch stays and a nullop follows the target.
        {"ifdead { } else killit",
         {W(2, CON_IFDEAD), 10, nullopFixed, W(2, CON_ELSE), 13, W(2, CON_KILLIT), W(3, CON_ENDA)},
         0},
        {"ifdead enda", {W(2, CON_ENDA), W(3, CON_ENDA)}, 1},
    };
    for (const auto &c : cases)
    {
        std::string out;
        std::vector<int32_t> w = actorBody(c.body, &out);
        EXPECT_EQ(c.words, w) << c.body << "\n" << out;
        EXPECT_EQ(c.warnings, warnings()) << c.body << "\n" << out;
    }
    // The message comes after the look-ahead at the next keyword, on the line of that keyword.
    std::string out;
    actorBody("ifdead { }", &out);
    EXPECT_NE(std::string::npos, out.find("GAME.CON:3: warning: empty `ifdead' branch\n")) << out;
    actorBody("ifdead enda", &out);
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: warning: malformed `ifdead' branch\n")) << out;
}

TEST_F(ConTokens, ReportCountsNamesLabelsStringsAndActors)
{
    g_scriptDebug = 1;
    std::string out = compile("define A 1\ndefinequote 3 hello\nactor 5 enda\nactor 6 enda\n");
    ASSERT_EQ(0, result);
    // The quote is number 3 yet counts as one string, so the report gives how many are defined and
    // not the highest number. Neither quotes nor actors add to the label count.
    EXPECT_NE(std::string::npos, out.find("1/11264 labels\n1 strings, 2 actors\n")) << out;
}

} // namespace
