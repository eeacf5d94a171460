// The compiled script's storage: keyword table, label kind names, quote buffers, hex printers, resizing.
#include "confixture.h"

#include "convm.h"

#include <set>

namespace
{

TEST(ConKeywords, TableHoldsIds0To147Except20And39SortedByText)
{
    std::set<int32_t> ids;
    for (int32_t i = 0; i < CON_KEYWORD_ROWS; i++)
    {
        ids.insert(g_keywordTable[i].id);
        if (i)
        {
            EXPECT_LT(strcmp(g_keywordTable[i - 1].text, g_keywordTable[i].text), 0)
                << g_keywordTable[i - 1].text << " before " << g_keywordTable[i].text;
        }
    }
    EXPECT_EQ(146u, ids.size()) << "147 rows, two of them sharing id 102";
    for (int32_t id = 0; id <= CON_MAX_KEYWORD_ID; id++)
        EXPECT_EQ(id != 20 && id != 39, ids.count(id) == 1) << "id " << id;
}

TEST(ConKeywords, NamesOfIds)
{
    const struct
    {
        int32_t id;
        const char *name;
    } cases[] = {
        {0, "else"},
        {4, "enda"},
        {7, "action"},
        {12, "break"},
        {17, "state"},
        {18, "ends"},
        {22, "killit"},
        {24, "ai"},
        {29, "{"},
        {30, "}"},
        {32, "move"},
        {102, "feathers"},
        {106, "nullop"},
        {20, "<invalid keyword>"},
        {39, "<invalid keyword>"},
        {148, "<invalid keyword>"},
        {-1, "<invalid keyword>"},
        {4095, "<invalid keyword>"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.name, Con_KeywordName(c.id)) << "id " << c.id;
}

TEST(ConKeywords, OpcodeWordCarriesLineAboveTheId)
{
    EXPECT_EQ(5 * 4096 + 22, Con_OpcodeWord(5, CON_KILLIT));
    EXPECT_EQ(31337 * 4096 + 29, Con_OpcodeWord(CON_FIXED_LINE, CON_LEFTBRACE));
    const int32_t w = Con_OpcodeWord(300000, CON_IFDEAD);
    EXPECT_EQ(300000, w >> 12);
    EXPECT_EQ(CON_IFDEAD, w & 0xFFF);
}

TEST(ConLabels, KindNamesJoinedByOr)
{
    const struct
    {
        int32_t kinds;
        const char *text;
    } cases[] = {
        {0, ""},
        {LABEL_DEFINE, "define"},
        {LABEL_DEFINE | LABEL_ACTOR, "define or actor"},
        {LABEL_DEFINE | LABEL_MOVE, "define or move"},
        {63, "define or state or actor or action or ai or move"},
        {64, ""},
    };
    for (const auto &c : cases)
    {
        char *t = Con_LabelTypeName(c.kinds);
        EXPECT_STREQ(c.text, t) << "kinds " << c.kinds;
        free(t);
    }
}

class ConStorage : public ConTest
{
};

TEST_F(ConStorage, EnsureQuoteBufferKeepsTheFirstBuffer)
{
    EXPECT_EQ(1, Con_EnsureQuoteBuffer(40));
    char *first = g_quotes[40];
    ASSERT_NE(nullptr, first);
    for (int i = 0; i < MAXQUOTELEN; i++)
        EXPECT_EQ(0, first[i]) << "cleared at " << i;
    strcpy(first, "kept");
    EXPECT_EQ(0, Con_EnsureQuoteBuffer(40));
    EXPECT_EQ(first, g_quotes[40]);
    EXPECT_EQ("kept", quote(40));
}

TEST_F(ConStorage, HexPrintersWriteEightLowerCaseDigits)
{
    cap.take();
    EXPECT_EQ(8, Con_PrintHex32(0x00ab00cdu));
    EXPECT_EQ("00ab00cd", cap.take());
    EXPECT_EQ(8, Con_PrintHex32(0));
    EXPECT_EQ("00000000", cap.take());
    EXPECT_EQ(17, Con_PrintHexBetween("PTR: 0x", 0xDEADBEEFu, ", "));
    EXPECT_EQ("PTR: 0xdeadbeef, ", cap.take());
    EXPECT_EQ(8, Con_PrintHexBetween("", 0xFFFFFFFFu, ""));
    EXPECT_EQ("ffffffff", cap.take());
}

// A script that outgrows a tiny capacity: every branch target, state call, record operand and actor address still
// names the same logical word, and the array ends shrunk to the used words + 8.
TEST_F(ConStorage, GrowthKeepsEveryAddress)
{
    std::string text = "action A1 1 2 3\nmove M1 10 20\nai I1 A1 M1 4\nstate S1 ifdead { killit } ends\n";
    for (int i = 0; i < 40; i++)
        text += "actor " + std::to_string(100 + i) + " 10 A1 M1\n ifcount " + std::to_string(i) +
                " { state S1 ai I1 } else { move M1 8 }\n ifrnd 3 ifdead killit\nenda\n";
    g_scriptSize = 64;
    std::string out = compile(text);
    ASSERT_EQ(0, result) << out;
    EXPECT_NE(std::string::npos, out.find("Script compiled")) << out;
    const int32_t used = g_scriptPtr;
    EXPECT_EQ(used + 8, g_scriptSize);

    std::vector<int32_t> grown = words();
    std::vector<int32_t> grownMarks = marked();
    std::vector<uint32_t> actors;
    for (int i = 0; i < 40; i++)
        actors.push_back(g_tile[100 + i].actorCode);

    // The same program in one roomy array: identical words, marks and actor addresses.
    g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
    ASSERT_EQ(0, (compile(text), result));
    EXPECT_EQ(grown, words());
    EXPECT_EQ(grownMarks, marked());
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(actors[(size_t)i], g_tile[100 + i].actorCode) << "tile " << 100 + i;

    // Every mark points at a word of the code; state calls at the state, targets past their branch.
    for (int32_t m : grownMarks)
    {
        const int32_t before = g_script[m - 1];
        if (before >= 4096 && (before & 0xFFF) == CON_STATE)
            EXPECT_EQ(g_labelValue[label("S1")], g_script[m]) << "state call at " << m;
        else
            EXPECT_GT(g_script[m], m) << "branch target at " << m;
        EXPECT_LE(g_script[m], used);
    }
    EXPECT_EQ(3, g_labelValue[label("A1")]);
    for (int i = 0; i < 40; i++)
    {
        const uint32_t h = actors[(size_t)i];
        ASSERT_GT(h, 0u);
        EXPECT_EQ(10, g_script[h]);
        EXPECT_EQ(g_labelValue[label("A1")], g_script[h + 1]);
        EXPECT_EQ(g_labelValue[label("M1")], g_script[h + 2]);
    }
}

// A second compilation starts from the shrunk size and grows again; both give the same code.
TEST_F(ConStorage, SecondCompilationStartsFromTheShrunkSize)
{
    std::string small = "actor 1 killit enda\n";
    ASSERT_EQ(0, (compile(small), result));
    EXPECT_EQ(g_scriptPtr + 8, g_scriptSize);
    const int32_t shrunk = g_scriptSize;
    std::string big;
    for (int i = 0; i < 200; i++)
        big += "actor " + std::to_string(i + 1) + " ifdead { killit } fall enda\n";
    cap.take();
    ASSERT_EQ(0, (compile(big), result));
    EXPECT_GT(g_scriptSize, shrunk);
    std::vector<int32_t> once = words();
    ASSERT_EQ(0, (compile(big), result));
    EXPECT_EQ(once, words());
}

TEST_F(ConStorage, ResizeClearsAddedWordsAndKeepsMarks)
{
    ASSERT_EQ(0, (compile("actor 2 ifdead killit enda\n"), result));
    std::vector<int32_t> before = words();
    std::vector<int32_t> marks = marked();
    const int32_t used = g_scriptPtr;
    Con_ResizeScript(4096);
    EXPECT_EQ(4096, g_scriptSize);
    EXPECT_EQ(before, words());
    EXPECT_EQ(marks, marked());
    for (int32_t i = used + 8; i < 4096; i++)
        ASSERT_EQ(0, g_script[i]) << "added word " << i;
}

// A marked word that points outside the array is an internal error, counted, and the resize completes.
TEST_F(ConStorage, MarkedWordOutsideTheScriptIsCountedAndReported)
{
    ASSERT_EQ(0, (compile("actor 2 ifdead killit enda\n"), result));
    const int32_t target = marked().at(0);
    const int32_t size = g_scriptSize;
    g_script[target] = size + 5;
    g_con.errorCount = 0;
    cap.take();
    Con_ResizeScript(size * 2);
    std::string out = cap.take();
    EXPECT_EQ(1, g_con.errorCount);
    char expected[96];
    snprintf(expected, sizeof(expected), "Internal compiler error at %d (0x%08x)\n", target, target);
    EXPECT_NE(std::string::npos, out.find(expected)) << out;
    EXPECT_EQ(size * 2, g_scriptSize);
}

// A moved array is announced with both bases' low 32 bits.
TEST_F(ConStorage, RelocationMessageNamesBothBases)
{
    ASSERT_EQ(0, (compile("actor 2 killit enda\n"), result));
    const uintptr_t old = (uintptr_t)g_script;
    // Held so that the grown array cannot stay where it is.
    void *blocker = malloc(64);
    cap.take();
    Con_ResizeScript(1 << 22);
    std::string out = cap.take();
    char expected[96];
    snprintf(expected, sizeof(expected), "Relocating compiled code from to 0x%08x to 0x%08x\n", (uint32_t)old,
             (uint32_t)(uintptr_t)g_script);
    if ((uintptr_t)g_script != old)
        EXPECT_EQ(expected, out);
    else
        EXPECT_EQ("", out);
    free(blocker);
}

// The start-up may copy the labels into tables of their own size; the next compilation writes its scratch again.
TEST_F(ConStorage, EveryCompilationWritesTheScratchLabelTables)
{
    char names[1][LABEL_NAME_SIZE] = {};
    int32_t types[1] = {}, values[1] = {};
    g_labelName = names;
    g_labelType = types;
    g_labelValue = values;
    ASSERT_EQ(0, (compile("define A 1\ndefine B 2\ndefine C 3\n"), result));
    EXPECT_NE(&names[0], &g_labelName[0]);
    EXPECT_EQ(3, g_labelCnt);
    EXPECT_STREQ("C", g_labelName[2]);
    EXPECT_EQ(3, g_labelValue[2]);
    EXPECT_STREQ("", names[0]);
}

// The dump prints nothing without a running actor or player; with a record it shows words and opcodes.
TEST_F(ConStorage, ContextDumpShowsOpcodesAndNumbers)
{
    ASSERT_EQ(0, (compile("actor 2 strength 77 killit enda\n"), result));
    cap.take();
    ConVM_PrintScriptContext(8, 4);
    EXPECT_EQ("", cap.take());
    int dummyPlayer = 0;
    g_vm.playerRecord = &dummyPlayer;
    ConVM_PrintScriptContext(8, 4);
    g_vm.playerRecord = nullptr;
    EXPECT_EQ("\n"
              "    6:  -2: 0\n"
              "    7:  -1:     1 strength\n"
              "    8:   0: 77\n"
              "    9:   1:     1 killit\n"
              "   10:   2:     1 enda\n"
              "\n",
              cap.take());
}

} // namespace
