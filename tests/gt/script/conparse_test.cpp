// The command loop: the words of every compile class, blocks and branches, actors, states, records, defines, and
// the compile-time commands with the game tables they fill.
#include "confixture.h"
#include "playerstate.h"

#include "grpinfo.h"

namespace
{

// Compiles short script texts from memory and compares the emitted words, the marked pointer
// words, the messages and the game tables with values worked out by hand. Labels, counts and code
// start afresh with each compile(), so word indices in a test count from word 3 again. Quotes,
// levels, sounds and the script version are reset only before each test, and several checks rely
// on entries left by an earlier compile() in the same test. Most tests run a table of cases, where
// an exact error or warning count also proves that one mistake does not set off others.
class ConParse : public ConTest
{
};

// Line 1 holds a prologue, line 2 "actor 5", line 3 the body and line 4 "enda"; the expected words are computed
// by hand from word 3 on.
TEST_F(ConParse, WordsOfEveryCompileClass)
{
    const int32_t E = W(4, CON_ENDA);
    const struct
    {
        const char *prologue;
        const char *body;
        // Records made by the prologue come before the header: six words for an action, three for
        // an ai, two for a move. Optional arguments are filled with zeros, as in "palfrom 10 20",
        // and flag lists are combined into one word: "ifp 1 2 4" stores 7 and "move M1 8 1" stores
        // 9.
        std::vector<int32_t> words;
        // These are absolute script indices, not positions in the vector above. In "ifrnd 5
        // killit" the opcode is word 7, its argument word 8, and word 9 holds 11, the index just
        // past killit, so 9 is marked. With an else, the target of the if is the else opcode
        // itself. References to actions, moves and ais hold an index too but are not marked.
        std::vector<int32_t> marked;
    } cases[] = {
        {"", "killit", {0, 0, 0, 0, W(3, CON_KILLIT), E}, {}},
        {"", "rndmove", {0, 0, 0, 0, W(3, CON_RNDMOVE), E}, {}},
        {"", "strength 100", {0, 0, 0, 0, W(3, CON_STRENGTH), 100, E}, {}},
        {"", "mail 3", {0, 0, 0, 0, W(3, CON_FEATHERS), 3, E}, {}},
        {"", "feathers 3", {0, 0, 0, 0, W(3, CON_FEATHERS), 3, E}, {}},
        {"", "cstat 257", {0, 0, 0, 0, W(3, CON_CSTAT), 257, E}, {}},
        {"", "sizeat 40 41", {0, 0, 0, 0, W(3, CON_SIZEAT), 40, 41, E}, {}},
        {"", "hitradius 1 2 3 4 5", {0, 0, 0, 0, W(3, CON_HITRADIUS), 1, 2, 3, 4, 5, E}, {}},
        {"", "palfrom 10 20", {0, 0, 0, 0, W(3, CON_PALFROM), 10, 20, 0, 0, E}, {}},
        {"", "palfrom 1 2 3 4", {0, 0, 0, 0, W(3, CON_PALFROM), 1, 2, 3, 4, E}, {}},
        {"", "ifrnd 5 killit", {0, 0, 0, 0, W(3, CON_IFRND), 5, 11, W(3, CON_KILLIT), E}, {9}},
        {"", "ifpinventory 1 2 killit", {0, 0, 0, 0, W(3, CON_IFPINVENTORY), 1, 2, 12, W(3, CON_KILLIT), E}, {10}},
        {"", "ifdead killit", {0, 0, 0, 0, W(3, CON_IFDEAD), 10, W(3, CON_KILLIT), E}, {8}},
        {"", "ifp 1 2 4 killit", {0, 0, 0, 0, W(3, CON_IFP), 7, 11, W(3, CON_KILLIT), E}, {9}},
        {"define D 7", "ifcount D killit", {0, 0, 0, 0, W(3, CON_IFCOUNT), 7, 11, W(3, CON_KILLIT), E}, {9}},
        {"action A1 1 2 3 4 5", "action A1", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, W(3, CON_ACTION), 3, E}, {}},
        {"action A1 1",
         "ifaction A1 killit",
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, W(3, CON_IFACTION), 3, 17, W(3, CON_KILLIT), E},
         {15}},
        {"ai I1", "ai I1", {0, 0, 0, 0, 0, 0, 0, W(3, CON_AI), 3, E}, {}},
        {"ai I1", "ifai I1 killit", {0, 0, 0, 0, 0, 0, 0, W(3, CON_IFAI), 3, 14, W(3, CON_KILLIT), E}, {12}},
        {"move M1 10", "move M1 8 1", {10, 0, 0, 0, 0, 0, W(3, CON_MOVE), 3, 9, E}, {}},
        {"move M1 10", "move M1", {10, 0, 0, 0, 0, 0, W(3, CON_MOVE), 3, 0, E}, {}},
        {"move M1 10", "ifmove M1 killit", {10, 0, 0, 0, 0, 0, W(3, CON_IFMOVE), 3, 13, W(3, CON_KILLIT), E}, {11}},
        {"", "ifmove 1 killit", {0, 0, 0, 0, W(3, CON_IFMOVE), 1, 11, W(3, CON_KILLIT), E}, {9}},
        {"state S1 killit ends",
         "state S1",
         {W(1, CON_KILLIT), W(1, CON_ENDS), 0, 0, 0, 0, W(3, CON_STATE), 3, E},
         {10}},
        {"",
         "{ killit fall }",
         {0, 0, 0, 0, W(31337, CON_LEFTBRACE), W(3, CON_KILLIT), W(3, CON_FALL), W(31337, CON_RIGHTBRACE), E},
         {}},
        {"",
         "ifdead killit else fall",
         {0, 0, 0, 0, W(3, CON_IFDEAD), 10, W(3, CON_KILLIT), W(3, CON_ELSE), 13, W(3, CON_FALL), E},
         {8, 11}},
        {"",
         "ifdead { killit } fall",
         {0, 0, 0, 0, W(3, CON_IFDEAD), 12, W(31337, CON_LEFTBRACE), W(3, CON_KILLIT), W(31337, CON_RIGHTBRACE),
          W(3, CON_FALL), E},
         {8}},
        {"",
         "ifdead ifrnd 9 killit",
         {0, 0, 0, 0, W(3, CON_IFDEAD), 13, W(3, CON_IFRND), 9, 13, W(3, CON_KILLIT), E},
         {8, 11}},
        {"", "nullop", {0, 0, 0, 0, E}, {}},
        {"",
         "ifdead nullop else killit",
         {0, 0, 0, 0, W(3, CON_IFDEAD), 10, W(31337, CON_NULLOP), W(3, CON_ELSE), 13, W(3, CON_KILLIT), E},
         {8, 11}},
    };
    for (const auto &c : cases)
    {
        std::string out = compile(std::string(c.prologue) + "\nactor 5\n" + c.body + "\nenda\n");
        const std::string what = std::string(c.prologue) + " | " + c.body;
        EXPECT_EQ(c.words, words()) << what << "\n" << out;
        EXPECT_EQ(c.marked, marked()) << what;
    }
}

TEST_F(ConParse, CstatValuesAreAdjusted)
{
    std::string out = compile("actor 5\ncstat 32767\ncstat 49\nenda\n");
    EXPECT_EQ(0, result);
    EXPECT_EQ(2, warnings());
    // The header fills words 3 to 6 and the first cstat opcode word 7, so the two values are at 8
    // and 10. The value 49 is 32 + 16 + 1 and loses the bits 32 and 16, while 32767 is replaced as
    // a whole.
    EXPECT_EQ(32768, g_script[8]);
    EXPECT_EQ(1, g_script[10]);
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: warning: tried to set cstat 32767, using 32768 instead.\n"));
    EXPECT_NE(std::string::npos, out.find("GAME.CON:3: warning: tried to set cstat 49, using 1 instead.\n")) << out;
}

TEST_F(ConParse, ActorHeaderValues)
{
    compile("action A1 1\nmove M1 2 3\nactor 40 100 A1 M1 1 2 4\nenda\n");
    ASSERT_EQ(0, result);
    const int32_t h = (int32_t)g_tile[40].actorCode;
    // Six words of action and two of move follow word 3, so the header starts at 3 + 6 + 2 = 11.
    EXPECT_EQ(11, h);
    // Strength, the indices of the records A1 and M1, and the move flags 1, 2 and 4 combined to 7.
    EXPECT_EQ((std::vector<int32_t>{100, 3, 9, 7}), std::vector<int32_t>(g_script + h, g_script + h + 4));
    EXPECT_EQ(0, g_tile[40].flags);
    // The header refers to its records by index, yet none of its words may carry the pointer mark,
    // so a single marked word fails the test.
    for (int32_t m : marked())
        ADD_FAILURE() << "no header word is an address: " << m;

    // A move given as a constant other than 0 or 1 becomes 0.
    std::string out = compile("actor 40 100 0 5\nenda\n");
    EXPECT_EQ(1, warnings());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: warning: expected a move, found a constant.\n")) << out;
    // Word 2 of the header is the move. The constant costs a warning only, and the actor is still
    // compiled.
    EXPECT_EQ(0, g_script[g_tile[40].actorCode + 2]);
}

TEST_F(ConParse, UserActorTypesSetEnemyFlags)
{
    const struct
    {
        const char *type;
        int32_t flags;
        int32_t warnings;
    } cases[] = {{"0", 0, 0}, {"1", 0x20, 0}, {"2", 0x8020, 0}, {"3", 0, 1}, {"-1", 0, 1}};
    // All cases use tile 77 in turn, so the 0 expected for type 3 also requires that the 0x8020 of
    // the case before is gone.
    for (const auto &c : cases)
    {
        std::string out = compile(std::string("useractor ") + c.type + " 77 100\nenda\n");
        EXPECT_EQ(0, result) << out;
        EXPECT_EQ(c.flags, g_tile[77].flags) << c.type;
        EXPECT_EQ(c.warnings, warnings()) << c.type;
        const int32_t h = (int32_t)g_tile[77].actorCode;
        EXPECT_EQ(3, h);
        EXPECT_EQ((std::vector<int32_t>{100, 0, 0, 0}), std::vector<int32_t>(g_script + h, g_script + h + 4));
    }
    std::string out = compile("useractor 5 77 enda\n");
    EXPECT_NE(
        std::string::npos,
        out.find("GAME.CON:1: warning: invalid useractor type. Must be 0, 1, 2 (notenemy, enemy, enemystayput).\n"))
        << out;
}

TEST_F(ConParse, ActorTileNamesAndRanges)
{
    // A define naming the tile becomes an actor label too.
    compile("define LIZ 1680\nactor LIZ enda\n");
    ASSERT_EQ(0, result);
    // Label types are bits, so one name can be both a define and an actor.
    EXPECT_EQ(LABEL_DEFINE | LABEL_ACTOR, g_labelType[label("LIZ")]);
    EXPECT_EQ(3u, g_tile[1680].actorCode);

    // 30720 is the first number past the last tile, and -3 below has a message of its own.
    std::string out = compile("actor 30720\nenda\n");
    EXPECT_EQ(-2, result);
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: error: `30720' value exceeds MAXTILES.  Maximum is 30719.\n"))
        << out;
    out = compile("actor -3\nenda\n");
    EXPECT_EQ(-2, result);
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: error: `-3' is not a tile number.\n")) << out;
    out = compile("actor 5 actor 6 enda\n");
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: error: found `actor' within an actor.\n")) << out;
}

TEST_F(ConParse, StructureMessages)
{
    // Counts are exact. A misplaced else, a state call naming a define and a duplicate record are
    // warnings and compilation goes on; an unknown state or an unbalanced block is an error.
    const struct
    {
        const char *text;
        const char *message;
        int32_t warnings;
        int32_t errors;
    } cases[] = {
        {"actor 5 else killit enda\n", "GAME.CON:1: warning: found `else' with no `if'.\n", 1, 0},
        {"enda\n", "GAME.CON:1: error: found `enda' without open `actor'.\n", 0, 1},
        {"ends\n", "GAME.CON:1: error: found `ends' without open `state'.\n", 0, 1},
        {"{ killit }\n", "GAME.CON:1: error: syntax error.\n", 0, 1},
        // The stray brace ends the top level: nothing after it is compiled.
        {"actor 5 killit }\nenda\n", "GAME.CON:1: error: found more `}' than `{'.\n", 0, 1},
        {"actor 5 { killit\nenda\n", "GAME.CON:2: error: found more `{' than `}' before `enda'.\n", 0, 1},
        {"state S1 ends actor 5 state S2 enda\n", "GAME.CON:1: error: state `S2' not found.\n", 0, 1},
        {"define D 1 actor 5 state D enda\n", "GAME.CON:1: warning: expected state, found define.\n", 1, 0},
        {"state killit ends\n", "GAME.CON:1: error: symbol `killit' is a keyword.\n", 0, 1},
        {"define fall 1\n", "GAME.CON:1: error: symbol `fall' is a keyword.\n", 0, 1},
        {"action A 1\naction A 2\n", "GAME.CON:2: warning: duplicate action `A' ignored.\n", 1, 0},
        {"ai I\nai I\n", "GAME.CON:2: warning: duplicate ai `I' ignored.\n", 1, 0},
        {"move M\nmove M\n", "GAME.CON:2: warning: duplicate move `M' ignored.\n", 1, 0},
        {"actor 5 ifpdrunk killit enda\n", "GAME.CON:1: error: `ifpdrunk' has no command and cannot be compiled.\n", 0,
         1},
    };
    for (const auto &c : cases)
    {
        std::string out = compile(c.text);
        EXPECT_NE(std::string::npos, out.find(c.message)) << c.text << "\n" << out;
        EXPECT_EQ(c.warnings, warnings()) << c.text << out;
        EXPECT_EQ(c.errors, errors()) << c.text << out;
    }
}

TEST_F(ConParse, ElseWithoutIfAndStateCallOfAnotherKindLeaveNoCall)
{
    compile("actor 5 else { killit fall } enda\n");
    // The whole body of a stray else is dropped, braces included, leaving the empty header and
    // enda.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, W(1, CON_ENDA)}), words());
    compile("define D 1\nactor 5 ifdead state D enda\n");
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, W(2, CON_IFDEAD), 10, W(0, CON_NULLOP), W(2, CON_ENDA)}), words());
}

TEST_F(ConParse, RecordsArePaddedToTheirSize)
{
    // Two of the records use A5, and I3 also names M one line too early. The flags 1, 2 and 4
    // after it are still read.
    compile("action A5 1 2 3 4 5\nai I0\nai I1 A5\nai I3 A5 M 1 2 4\nmove M 7\n");
    // M is defined after I3: the ai's move is an undefined name there.
    EXPECT_EQ(1, errors());
    EXPECT_EQ(3, g_labelValue[label("A5")]);
    EXPECT_EQ(9, g_labelValue[label("I0")]);
    EXPECT_EQ(12, g_labelValue[label("I1")]);
    EXPECT_EQ(15, g_labelValue[label("I3")]);
    EXPECT_EQ(18, g_labelValue[label("M")]);
    // The action takes words 3 to 8 with one zero of padding, the ais start at 9, 12 and 15, and
    // the move at 18. An ai holds action, move and flags: I3 has 3 for A5, 0 for the undefined M,
    // and 7.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 0, 0, 3, 0, 0, 3, 0, 7, 7, 0}), words());
    compile("action A 1 2 3 4 5 6 7\n");
    // An action takes six values at most, so the 7 is read as the next command.
    EXPECT_EQ(1, errors()) << "the seventh value is no keyword";
}

TEST_F(ConParse, DefinesKeepTheirFirstValue)
{
    std::string out = compile("define X 5\ndefine X 6\n");
    EXPECT_EQ(1, warnings());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:2: warning: ignored redefinition of `X' to 6 (old: 5).\n")) << out;
    EXPECT_EQ(5, g_labelValue[label("X")]);
    compile("define X 5\ndefine X 5\n");
    // Defining a name again with the value it already has is silent and adds no second label.
    EXPECT_EQ(0, warnings());
    EXPECT_EQ(1, g_labelCnt);
    EXPECT_EQ((std::vector<int32_t>{}), words()) << "defines leave no code";
}

TEST_F(ConParse, LevelNamesAndTimes)
{
    compile("definelevelname 0 1 e1l2.map 01:30 02:00 Two Words\n");
    ASSERT_EQ(0, result);
    const LevelRecord &l = g_levels[1];
    // Minutes and seconds are stored at 30 units a second: 01:30 is 90 * 30 = 2700.
    EXPECT_EQ(2700, l.parTime);
    EXPECT_EQ(3600, l.designerTime);
    EXPECT_EQ("Two Words", text(l.name));
    EXPECT_EQ("/e1l2.map", text(l.fileName));
    // With both times given the version stays as it was.
    EXPECT_EQ(14, g_scriptVersion);

    g_scriptVersion = 10;
    // This is the last level of the last volume, index 6 * 64 + 63 = 447. The carriage return must
    // not end up in the name, and the path is reduced to /x.map.
    compile("definelevelname 6 63 maps/../x.map 10:05 Last\r\n");
    ASSERT_EQ(0, result);
    EXPECT_EQ(9, g_scriptVersion) << "no designer time: version 10 becomes 9";
    EXPECT_EQ(10 * 1800 + 5 * 30, g_levels[6 * 64 + 63].parTime);
    EXPECT_EQ("/x.map", text(g_levels[6 * 64 + 63].fileName));
    EXPECT_EQ("Last", text(g_levels[6 * 64 + 63].name));

    std::string out = compile("definelevelname 0 2 a.map 00:10 " + std::string(40, 'T') + "\n");
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: warning: truncating level name to 32 characters.\n")) << out;
    EXPECT_EQ(std::string(32, 'T'), text(g_levels[2].name));
}

TEST_F(ConParse, LevelNameErrors)
{
    // The volume and level numbers are tried just outside both ends or below zero. A bad time must
    // not let the rest of its line be read as commands, which would raise the error count above 1.
    const struct
    {
        std::string text;
        const char *message;
    } cases[] = {
        {"definelevelname 7 0 a.map 01:00 X\n", "error: volume number exceeds maximum volume count.\n"},
        {"definelevelname -1 0 a.map 01:00 X\n", "error: volume number exceeds maximum volume count.\n"},
        {"definelevelname 0 64 a.map 01:00 X\n", "error: level number exceeds maximum number of levels per episode.\n"},
        {"definelevelname 0 -2 a.map 01:00 X\n", "error: level number exceeds maximum number of levels per episode.\n"},
        {"definelevelname 0 0 " + std::string(300, 'f') + " 01:00 X\n",
         "error: level file name exceeds limit of 256 characters.\n"},
        {"definelevelname 0 0 a.map 1:00 X\n", "error: expected a time of the form MM:SS.\n"},
        {"definelevelname 0 0 a.map 01:00 02:x0 X\n", "error: expected a time of the form MM:SS.\n"},
        // The text ends inside the time: nothing is read past it.
        {"definelevelname 0 0 a.map 01:", "error: expected a time of the form MM:SS.\n"},
    };
    for (const auto &c : cases)
    {
        std::string out = compile(c.text);
        EXPECT_EQ(1, errors()) << c.text << out;
        // Each text is a single line, so the table can leave out the file and line prefix.
        EXPECT_NE(std::string::npos, out.find(std::string("GAME.CON:1: ") + c.message)) << c.text << out;
    }
}

TEST_F(ConParse, MusicNamesFillTheVolumeSlot)
{
    compile("music 0 a.mid b.mid\nmusic 1 e1l1.mid\n");
    ASSERT_EQ(0, result);
    // Music for volume 0 goes to the slot after the seven real volumes, index 7 * 64 = 448; any
    // other number n fills volume n - 1, so "music 1" starts at index 0.
    EXPECT_EQ("/a.mid", text(g_levels[7 * 64 + 0].musicFileName));
    EXPECT_EQ("/b.mid", text(g_levels[7 * 64 + 1].musicFileName));
    EXPECT_EQ("/e1l1.mid", text(g_levels[0].musicFileName));
    compile("music 8 x.mid\n");
    EXPECT_EQ("/x.mid", text(g_levels[7 * 64].musicFileName)) << "volumes 0 and 8 share the last slot";

    std::string out = compile("music 9 a.mid\n");
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON:1: error: volume number must be between 0 and MAXVOLUMES+1=8.\n"))
        << out;

    // Volume 2 fills indices 64 to 127. Of the 70 names m0 to m63 fit, and the six left over give
    // one warning between them.
    std::string many = "music 2";
    for (int i = 0; i < 70; i++)
        many += " m" + std::to_string(i) + ".mid";
    out = compile(many + "\n");
    EXPECT_EQ(0, errors());
    EXPECT_EQ(1, warnings());
    EXPECT_NE(std::string::npos,
              out.find("GAME.CON:1: warning: more than 64 music file names for one volume; the rest are ignored.\n"))
        << out;
    EXPECT_EQ("/m0.mid", text(g_levels[64].musicFileName));
    EXPECT_EQ("/m63.mid", text(g_levels[64 + 63].musicFileName));
    // Index 128 is where m64 would land if the limit were not kept.
    EXPECT_EQ("<none>", text(g_levels[128].musicFileName)) << "the next slot is untouched";
}

TEST_F(ConParse, QuotesVolumeAndSkillNames)
{
    // Spaces and tabs before the quote are skipped, and 16383 is the highest quote number
    // accepted.
    std::string out = compile("definequote 5   \tHello there\ndefinequote 16383 last\n"
                              "definevolumename 2 Third\ndefineskillname 0 Easy\ndefineskillname 1 Hard\n"
                              "defineskillname 3 Gap\n");
    ASSERT_EQ(0, result) << out;
    EXPECT_EQ("Hello there", quote(5));
    EXPECT_EQ("last", quote(16383));
    EXPECT_EQ("Third", std::string(g_volumeNames[2]));
    // Naming volume 2 alone gives a count of 3: the count follows the highest index, whether or
    // not lower volumes have names.
    EXPECT_EQ(3, g_volumeCount);
    // Skill 2 has no name, so counting stops there and skill 3 is left out.
    EXPECT_EQ(2, g_skillCount) << "the leading non-empty names";

    const struct
    {
        std::string text;
        const char *message;
        int32_t warnings;
        int32_t errors;
    } cases[] = {
        {"definequote 16384 x\n", "error: quote number exceeds limit of 16384.\n", 0, 1},
        {"definequote -1 x\n", "error: quote number exceeds limit of 16384.\n", 0, 1},
        {"definequote 9 " + std::string(130, 'q') + "\n", "warning: truncating quote text to 127 characters.\n", 1, 0},
        {"definevolumename 7 X\n", "error: volume number exceeds maximum volume count.\n", 0, 1},
        {"definevolumename 0 " + std::string(33, 'v') + "\n", "warning: truncating volume name to 32 characters.\n", 1,
         0},
        {"defineskillname 7 X\n", "error: skill number exceeds maximum skill count 7.\n", 0, 1},
        {"defineskillname 0 " + std::string(33, 's') + "\n", "warning: truncating skill name to 32 characters.\n", 1,
         0},
    };
    // Tables are not reset between cases, which is why the truncated quote 9 can still be read
    // after the loop.
    for (const auto &c : cases)
    {
        out = compile(c.text);
        EXPECT_NE(std::string::npos, out.find(std::string("GAME.CON:1: ") + c.message)) << c.text << out;
        EXPECT_EQ(c.warnings, warnings()) << c.text;
        EXPECT_EQ(c.errors, errors()) << c.text;
    }
    EXPECT_EQ(std::string(127, 'q'), quote(9));
}

TEST_F(ConParse, SoundDefinitions)
{
    // After the file name come the lowest and highest pitch, the priority, the flags and the
    // distance offset. Quotes allow a space in the name.
    compile("definesound 12 \"my sound.wav\" -10 20 150 1 -512\ndefinesound 3 plain.voc 0 0 4 0x22 0\n");
    ASSERT_EQ(0, result);
    const SoundRecord &s = g_sounds[12];
    EXPECT_EQ("my sound.wav", text(s.fileName));
    EXPECT_EQ(-10, s.pitchLow);
    EXPECT_EQ(20, s.pitchHigh);
    EXPECT_EQ(150, s.priority);
    // The script gives only flag 1; looping brings SOUND_ONCE with it.
    EXPECT_EQ(SOUND_LOOP | SOUND_ONCE, s.flags);
    EXPECT_EQ(-512, s.distanceOffset);
#if THORNVEL_GL
    EXPECT_EQ(1.0f, s.volumeScale);
#else
    EXPECT_EQ(65536, s.volumeScale);
#endif
    EXPECT_EQ("plain.voc", text(g_sounds[3].fileName));
    EXPECT_EQ(0x02, g_sounds[3].flags) << "0x20 only with looping";
    // Sound 3 is defined after sound 12, so this is the highest index seen and not the last one.
    EXPECT_EQ(12, g_highestSoundIdx);

    const struct
    {
        std::string text;
        const char *message;
    } cases[] = {
        {"definesound 4095 a.wav 0 0 0 0 0\n", "error: index exceeds sound limit of 4095.\n"},
        {"definesound -4 a.wav 0 0 0 0 0\n", "error: index exceeds sound limit of 4095.\n"},
        {"definesound 1 " + std::string(300, 'w') + " 0 0 0 0 0\n",
         "error: sound filename exceeds limit of 255 characters.\n"},
    };
    for (const auto &c : cases)
    {
        std::string out = compile(c.text);
        EXPECT_EQ(1, errors()) << c.text;
        EXPECT_NE(std::string::npos, out.find(std::string("GAME.CON:1: ") + c.message)) << c.text << out;
    }
    // Index 4095 is itself refused, which makes 4094 the highest usable one. The error does not
    // stop the definition from being stored.
    EXPECT_EQ("a.wav", text(g_sounds[4095].fileName)) << "an index out of range uses the last sound";
    // The 300 characters are cut to 255 and kept, although the compilation reports an error.
    EXPECT_EQ(255u, strlen(g_sounds[1].fileName));
}

TEST_F(ConParse, GameStartupValuesByGameKind)
{
    struct Expect
    {
        int32_t flags;
        int32_t count;
        int32_t weapon12, camera, queue, laser, weapon16;
    };
    // The values passed are 1001, 1002 and so on, so each number tells which position was read.
    // The first kind has no value for weapon 12, so its 26th value goes to the cameras; the other
    // two read weapon 12 there, and everything after it moves up by one, as the laser's 1030 and
    // 1031 show.
    const Expect cases[] = {
        {GAMEFLAG_BRAX, 30, 0, 1026, 1024, 1030, 0},
        {GAMEFLAG_GT, 31, 1026, 1027, 1024, 1031, 0},
        {GAMEFLAG_GTHT, 34, 1026, 1027, 1024, 1031, 1034},
    };
    for (const Expect &c : cases)
    {
        GameFlags = c.flags;
        // The base fixture does not clear this table, so without the memset a value from an
        // earlier pass or test could stand in for a weapon this kind does not read.
        memset(g_startupMaxAmmo, 0, sizeof(g_startupMaxAmmo));
        // The player has to exist before the compilation, as the startup values are also copied
        // into player 0. Zeroing the fields first makes sure the values checked come from this
        // pass.
        Player_Allocate(0);
        g_playerState[0]->maxHealth = g_playerState[0]->maxArmor = 0;
        memset(g_playerState[0]->maxAmmo, 0, sizeof(g_playerState[0]->maxAmmo));
        std::string list;
        for (int i = 1; i <= c.count; i++)
            list += " " + std::to_string(1000 + i);
        std::string out = compile("gamestartup" + list + "\ndefine AFTER 1\n");
        ASSERT_EQ(0, result) << out;
        EXPECT_GE(label("AFTER"), 0) << "a keyword after the list ends it";
        EXPECT_EQ(1002, g_impactDamage);
        EXPECT_EQ(1003, g_maxPlayerHealth);
        EXPECT_EQ(1003, g_playerState[0]->maxHealth) << "player 0's maximum health";
        EXPECT_EQ(1003, g_playerState[0]->maxArmor);
        EXPECT_EQ(1016, g_playerState[0]->maxAmmo[1]) << "player 0's maximum ammunition";
        EXPECT_EQ(c.weapon12, g_playerState[0]->maxAmmo[12]) << c.flags;
        EXPECT_EQ(1008, g_gravity);
        EXPECT_EQ(1009, g_blastRadiusRocket);
        EXPECT_EQ(1015, g_blastRadiusSeeNine);
        EXPECT_EQ(1016, g_startupMaxAmmo[1]);
        EXPECT_EQ(1024, g_startupMaxAmmo[9]);
        EXPECT_EQ(1025, g_startupMaxAmmo[11]);
        EXPECT_EQ(c.weapon12, g_startupMaxAmmo[12]) << c.flags;
        EXPECT_EQ(c.camera, g_camerasDestructible) << c.flags;
        // The 27th or 28th value would be 1027 or 1028, both above the limit.
        EXPECT_EQ(c.queue, g_spriteQueueSize) << "clamped to 1024";
        EXPECT_EQ(c.laser, g_tripbombLaserMode) << c.flags;
        EXPECT_EQ(c.weapon16, g_startupMaxAmmo[16]) << c.flags;
    }
    GameFlags = 0;
}

TEST_F(ConParse, DefaultQuotesFillOnlyEmptySlots)
{
    compile("definequote 13 Press OPEN or USE to use SPACE\ndefinequote 16256 our own obituary\n");
    ASSERT_EQ(0, result);
    // Slots 0 to 127 are filled even where the script defines nothing, with an empty string if
    // there is no default text.
    for (int i = 0; i < 128; i++)
        EXPECT_NE(nullptr, g_quotes[i]) << "slot " << i;
    EXPECT_EQ("", quote(0));
    // OPEN, USE and SPACE are each replaced by "Open". The lower-case "use" stays, so the match
    // depends on case.
    EXPECT_EQ("Press Open or Open to use Open", quote(13));
    EXPECT_EQ("our own obituary", quote(16256));
    EXPECT_EQ("^02%s^02 broke %s", quote(16257));
    EXPECT_EQ("^02%s^02 wrecked %s", quote(16303));
    EXPECT_EQ("^02%s^02 is excrement", quote(16352));
    EXPECT_EQ("^02%s^02 bled out", quote(16357));
    // Obituaries run from 16256 to 16303, which is 48, and those for a player's own death from
    // 16352 to 16357, which is 6. The script's own text in 16256 counts as one of them.
    EXPECT_EQ(48, g_numObituaries);
    EXPECT_EQ(6, g_numSelfObituaries);
    EXPECT_EQ(nullptr, g_quotes[128]);
}

TEST_F(ConParse, TooManyErrorsStopTheCompilation)
{
    std::string text = "actor 5\n";
    // Each line adds one error for its undefined name, so 100 lines go well past the limit of 64,
    // where the compilation is cut short and goes straight to the summary.
    for (int i = 0; i < 100; i++)
        text += "strength NOPE" + std::to_string(i) + "\n";
    std::string out = compile(text + "enda\n");
    EXPECT_EQ(-2, result);
    EXPECT_EQ(64, errors());
    EXPECT_NE(std::string::npos, out.find("fatal error: too many errors: Aborted\nFound 0 warning(s), 64 error(s).\n"))
        << out;
}

TEST_F(ConParse, DeepNestingIsRefused)
{
    std::string text = "actor 5\n";
    // Each ifdead is the body of the one before, so the branches nest without any braces. A
    // thousand of them pass the limit of 400, which must end in an error message instead of ever
    // deeper recursion.
    for (int i = 0; i < 1000; i++)
        text += "ifdead ";
    std::string out = compile(text + "killit\nenda\n");
    EXPECT_EQ(-2, result);
    EXPECT_NE(std::string::npos, out.find("error: blocks and branches nested deeper than 400 levels.\n")) << out;
}

} // namespace
