// The compile entry: the main file through the file system, includes on disk and in group files, modules, the
// verdict and its messages, repeated compilations, the program's end on failure, and the sample's scripts.
#include "confixture.h"

#include "game.h"
#include "grpinfo.h"
#include "samplelabels.h"
#include "sounds.h"
#include "../gameflags.h"

#include <set>
#include <string>
#include <vector>

namespace
{

// Compiles whole script programs from files and checks what comes out. A test writes scripts or a
// group file into a scratch directory on the search path, calls run(), then reads the status in
// result, the captured console text and the compiler's global tables. The base fixture resets game
// tables, search path and group files before a test, not between two runs inside it, so settings
// such as the script version or an opened group carry over to the next run(). Groups and modules
// must therefore be registered before the run() that is meant to see them.
class ConCompile : public ConTest
{
  protected:
    // As a member it outlives TearDown(), which clears the search path, so the directory is
    // removed only after the file system has let go of it.
    ConScratch scratch;
    void SetUp() override
    {
        ConTest::SetUp();
        // The base SetUp() clears the search path, so the directory has to be added after that
        // call; the other way round no test script would be found.
        ASSERT_EQ(0, searchPathAdd(scratch.path.c_str(), 0));
    }
    // Compiles the named main file, leaves its status in result and returns the console text of
    // this compilation alone. Lines about relocating the script array are filtered out, because
    // they depend on the allocator and would make exact comparisons unstable.
    std::string run(const char *main = "GAME.CON")
    {
        cap.take();
        result = Con_CompileProgram(main);
        return withoutRelocations(cap.take());
    }
};

TEST_F(ConCompile, IncludesOnDiskAreCompiledInPlaceAndChecksummed)
{
    const std::string main = "define A 1\ninclude \"PART1.CON\" define B 2\ninclude PART2.CON\nactor 5 state S enda\n";
    const std::string part1 = "// first part\ndefine P1 11\n";
    const std::string part2 = "define P2 22\nstate S\n  killit\nends\n";
    scratch.write("GAME.CON", main);
    scratch.write("PART1.CON", part1);
    scratch.write("PART2.CON", part2);
    std::string out = run();
    ASSERT_EQ(0, result) << out;
    // The whole output is compared, so a run without warnings or errors must print no summary
    // line. Words are four bytes each, hence g_scriptPtr * 4.
    EXPECT_EQ("Compiling: GAME.CON (" + std::to_string(main.size()) + " bytes)\n" + "Including: PART1.CON (" +
                  std::to_string(part1.size()) + " bytes)\n" + "Including: PART2.CON (" + std::to_string(part2.size()) +
                  " bytes)\n" + "Script compiled in 0ms, " + std::to_string(g_scriptPtr * 4) + " bytes\n",
              out);
    for (const char *name : {"A", "P1", "B", "P2", "S"})
        EXPECT_GE(label(name), 0) << name;
    // The quoted include resumed after its closing quote: B follows P1.
    EXPECT_LT(label("P1"), label("B"));
    // Each file's checksum seeds the next, in the order the files are opened. The main text is
    // counted once and in full before its includes, although its compilation resumes after them;
    // another order gives another value.
    uint32_t crc = crc32OfBuffer(main.data(), main.size(), 0);
    crc = crc32OfBuffer(part1.data(), part1.size(), crc);
    crc = crc32OfBuffer(part2.data(), part2.size(), crc);
    EXPECT_EQ(crc, g_scriptTextCrc);
    // The line each file's reading ended on: the last newline of a file is never reached.
    EXPECT_EQ(4 + 2 + 4, g_totalLines);
    // After a successful compilation the array is sized to the emitted words plus 8, no longer to
    // the initial size the fixture sets.
    EXPECT_EQ(g_scriptPtr + 8, g_scriptSize);
}

TEST_F(ConCompile, IncludesComeFromGroupFiles)
{
    // Only the group file is written to the scratch directory, so both the main file and its
    // include have to be read out of the group.
    scratch.write("set.grp", datawriter::groupFileBytes({
                                 {"GAME.CON", datawriter::bytesOf("include INNER.CON\nactor 9 killit enda\n")},
                                 {"INNER.CON", datawriter::bytesOf("define INNER 3\n")},
                             }));
    ASSERT_EQ(0, groupFileAdd("set.grp"));
    std::string out = run();
    ASSERT_EQ(0, result) << out;
    EXPECT_EQ(3, g_labelValue[label("INNER")]);
    EXPECT_NE(0u, g_tile[9].actorCode);
}

TEST_F(ConCompile, MissingIncludeIsOneErrorAndFailsTheCompilation)
{
    scratch.write("GAME.CON", "define A 1\ninclude NOWHERE.CON\ndefine B 2\n");
    std::string out = run();
    // Status -2 means the scripts were read but had errors; a main file that cannot be found gives
    // -1 instead.
    EXPECT_EQ(-2, result);
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("GAME.CON: At top level:\n"
                                          "GAME.CON:2: error: could not find file `NOWHERE.CON'.\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("Found 0 warning(s), 1 error(s).\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("Script compiled")) << out;
    // The failure message is the general one. The file, line and cause go to the console only.
    EXPECT_STREQ("Error compiling CON files.", Con_FailureMessage());
}

TEST_F(ConCompile, MessagesNameTheIncludedFileAndItsLine)
{
    scratch.write("GAME.CON", "include PART.CON\nfall bogus\n");
    scratch.write("PART.CON", "\n\nnullop killit\n");
    std::string out = run();
    EXPECT_NE(std::string::npos, out.find("PART.CON: At top level:\nPART.CON:3: warning: `nullop' found without "
                                          "`else'\nGAME.CON:2: error: expected a keyword but found `bogus'.\n"))
        << out;
}

TEST_F(ConCompile, UnterminatedCommentInAnIncludeClosesTheOpenActor)
{
    scratch.write("GAME.CON", "actor 5\ninclude PART.CON\nenda\n");
    scratch.write("PART.CON", "killit /* never closed\n");
    std::string out = run();
    EXPECT_EQ(-2, result);
    EXPECT_NE(std::string::npos, out.find("PART.CON:2: error: found `/*' with no `*/'.\n")) << out;
    EXPECT_NE(std::string::npos, out.find("GAME.CON:3: error: found `enda' without open `actor'.\n")) << out;
}

TEST_F(ConCompile, SelfIncludeStopsAtTheDepthBound)
{
    scratch.write("GAME.CON", "include LOOP.CON\n");
    scratch.write("LOOP.CON", "include LOOP.CON\n");
    std::string out = run();
    EXPECT_EQ(-2, result);
    // Stopping at the bound gives a single error: the enclosing levels unwind without each adding
    // one of its own.
    EXPECT_EQ(1, errors());
    EXPECT_NE(std::string::npos, out.find("LOOP.CON:1: error: includes nested deeper than 32 levels at `LOOP.CON'.\n"))
        << out;
}

TEST_F(ConCompile, ModulesAreCompiledAfterTheMainFileInOrder)
{
    scratch.write("GAME.CON", "define MAIN 1\n");
    scratch.write("ONE.CON", "define ONE 1\n");
    scratch.write("TWO.CON", "define TWO 2\n");
    Con_AddModule("ONE.CON");
    Con_AddModule("TWO.CON");
    std::string out = run();
    ASSERT_EQ(0, result) << out;
    // Labels are numbered in order of definition, so 0, 1 and 2 prove the order main file, first
    // module, second module.
    EXPECT_EQ(0, label("MAIN"));
    EXPECT_EQ(1, label("ONE"));
    EXPECT_EQ(2, label("TWO"));
    // The queue was emptied.
    run();
    // A queue that kept its modules would give three labels again. The count of 1 also shows that
    // the label table starts afresh with each compilation.
    EXPECT_EQ(1, g_labelCnt);
}

TEST_F(ConCompile, WarningsAloneCompileWithTheSummaryAndVersionSuffix)
{
    scratch.write("GAME.CON", "define A 1\ndefine A 2\nactor 5 killit enda\n");
    const struct
    {
        int32_t version;
        const char *suffix;
    } cases[] = {{9, ", v0.99 compatibility mode"},
                 {10, ", v1.0 compatibility mode"},
                 {11, ", v1.1 compatibility mode"},
                 {13, ", v1.3D compatibility mode"},
                 {14, ""},
                 {12, ""}};
    for (const auto &c : cases)
    {
        // The base fixture sets the version once per test, so each case has to set its own before
        // compiling.
        g_scriptVersion = c.version;
        std::string out = run();
        ASSERT_EQ(0, result) << out;
        // The searched text spans two lines and ends in a newline: the summary must stand directly
        // before the success line, and for versions 12 and 14 nothing may follow "bytes".
        EXPECT_NE(std::string::npos, out.find("Found 1 warning(s), 0 error(s).\nScript compiled in 0ms, " +
                                              std::to_string(g_scriptPtr * 4) + " bytes" + c.suffix + "\n"))
            << out;
    }
}

TEST_F(ConCompile, TwoCompilationsGiveTheSameProgram)
{
    std::string text = "action A 1 2\nmove M 3\nai I A M 4\nstate S ifdead { killit } else fall ends\n";
    // Tiles 10 to 39 get an actor each. Every one adds two marked words, the branch target of
    // ifcount and the address of state S, so the comparison covers pointer marks as well as plain
    // values.
    for (int i = 0; i < 30; i++)
        text += "actor " + std::to_string(i + 10) + " 5 A M\n ifcount 3 state S ai I\nenda\n";
    scratch.write("GAME.CON", text);
    std::string first = run();
    ASSERT_EQ(0, result) << first;
    // These are copies, because the second run() overwrites the same global tables.
    std::vector<int32_t> code = words();
    std::vector<int32_t> marks = marked();
    const int32_t labels = g_labelCnt;
    std::vector<int32_t> values(g_labelValue, g_labelValue + labels);
    std::vector<uint32_t> actors;
    for (int32_t i = 0; i < GAME_TILE_COUNT; i++)
        actors.push_back(g_tile[i].actorCode);
    const uint32_t crc = g_scriptTextCrc;

    std::string second = run();
    ASSERT_EQ(0, result) << second;
    // The comparison starts at the first newline, which leaves the "Compiling:" line out of it.
    EXPECT_EQ(first.substr(first.find('\n')), second.substr(second.find('\n')));
    EXPECT_EQ(code, words());
    EXPECT_EQ(marks, marked());
    EXPECT_EQ(labels, g_labelCnt);
    EXPECT_EQ(values, std::vector<int32_t>(g_labelValue, g_labelValue + labels));
    for (int32_t i = 0; i < GAME_TILE_COUNT; i++)
        ASSERT_EQ(actors[(size_t)i], g_tile[i].actorCode) << "tile " << i;
    // Equal checksums require the running value to restart with each program; one that carried on
    // from the first run would differ.
    EXPECT_EQ(crc, g_scriptTextCrc);
}

TEST_F(ConCompile, MissingMainFileMessages)
{
    // The comma operator makes run() finish before result is read.
    EXPECT_EQ(-1, (run("NONE.CON"), result));
    Grp_SetName256(&g_mainGroupName, "sample.grp");
    run("NONE.CON");
    EXPECT_STREQ("Required game data was not found.  A valid copy of \"sample.grp\" or other compatible data is "
                 "needed to run Quillon.\n\nYou must copy \"sample.grp\" to your game directory before continuing!",
                 Con_FailureMessage());
    scratch.write("any.grp", datawriter::groupFileBytes({{"X.TXT", datawriter::bytesOf("x")}}));
    // With a group open the game data counts as present, so the message names just the missing
    // script.
    ASSERT_EQ(0, groupFileAdd("any.grp"));
    run("NONE.CON");
    EXPECT_STREQ("CON file `NONE.CON' missing.", Con_FailureMessage());
    // Loading from group files only: the data itself is missing.
    g_loadFromGroupOnly = 1;
    run("NONE.CON");
    EXPECT_EQ(0, strncmp("Required game data was not found.", Con_FailureMessage(), 33));
}

// The program ends through its exit routine with a failure status and the message.
TEST_F(ConCompile, FailureEndsTheProgramWithStatusOne)
{
    scratch.write("GAME.CON", "actor 5 bogus enda\n");
    // The death test runs the call in a child process, so the exit and the failed compilation
    // leave this process's tables alone and the test can go on to compile OK.CON here.
    EXPECT_EXIT(Con_CompileScripts("GAME.CON"), ::testing::ExitedWithCode(1), "Error compiling CON files\\.");
    EXPECT_EXIT(Con_CompileScripts("NONE.CON"), ::testing::ExitedWithCode(1), "Required game data was not found");
    scratch.write("OK.CON", "actor 5 killit enda\n");
    Con_CompileScripts("OK.CON");
    EXPECT_NE(0u, g_tile[5].actorCode);
}

// The sample data set's scripts compile cleanly, and every sound they define is a playable file in the set.
TEST_F(ConCompile, SampleScriptsCompileWithoutWarnings)
{
    ASSERT_TRUE(datawriter::writeSampleGroups(scratch.path));
    ASSERT_EQ(0, groupFileAdd("sample.grp"));
    std::string out = run();
    ASSERT_EQ(0, result) << out;
    EXPECT_EQ(0, warnings()) << out;
    EXPECT_EQ(0, errors()) << out;
    EXPECT_NE(std::string::npos, out.find("Including: SOUNDS.CON")) << out;
    EXPECT_NE(std::string::npos, out.find("Including: QUOTES.CON")) << out;
    // The "Found" summary is printed only when there is something to count.
    EXPECT_EQ(std::string::npos, out.find("Found ")) << out;

    EXPECT_EQ("SAMPLE", text(g_levels[0].name));
    EXPECT_EQ("/sample7.map", text(g_levels[0].fileName));
    // Times are stored at 30 units a second: 1800 is one minute and 4500 is two and a half.
    EXPECT_EQ(1800, g_levels[0].parTime);
    EXPECT_EQ(4500, g_levels[0].designerTime);
    EXPECT_EQ("/level.mid", text(g_levels[0].musicFileName));
    // Slot 448 is 7 * 64, the first entry after seven volumes of 64 levels; it holds the music of
    // volume number 0 in the script.
    EXPECT_EQ("/title.mid", text(g_levels[448].musicFileName));
    EXPECT_EQ("Press Open or Open to Open", quote(13));
    EXPECT_EQ(4, g_skillCount);
    EXPECT_EQ(2, g_volumeCount) << "the sample volume and the episode";
    EXPECT_EQ("/e2l1.map", text(g_levels[64].fileName));
    EXPECT_EQ("Gatehouse", text(g_levels[64].name));
    EXPECT_EQ("/e2l3.map", text(g_levels[66].fileName));
    EXPECT_EQ(176, g_gravity);

    int32_t defined = 0;
    // The highest index is inclusive, and it is -1 when no sound is defined, so the loop then does
    // nothing. Gaps in the numbering have a null file name and are skipped.
    for (int32_t i = 0; i <= g_highestSoundIdx; i++)
    {
        if (!g_sounds[i].fileName)
            continue;
        defined++;
        GroupHandle h = groupFileOpen(g_sounds[i].fileName, 0);
        ASSERT_GE(h, 0) << g_sounds[i].fileName;
        // Twelve bytes reach just far enough: "RIFF", a four-byte length, and "WAVE" at offset 8.
        char header[12] = {};
        EXPECT_EQ(12, kread(h, header, 12));
        groupFileClose(h);
        EXPECT_EQ(0, memcmp(header, "RIFF", 4)) << g_sounds[i].fileName;
        EXPECT_EQ(0, memcmp(header + 8, "WAVE", 4)) << g_sounds[i].fileName;
    }
    EXPECT_GE(defined, 8);
    EXPECT_EQ(243, EXITMENUSOUND);
    EXPECT_NE(nullptr, g_sounds[EXITMENUSOUND].fileName) << "the menu sound is defined by its label";

    // What the game layer plays, each at the number its label holds, with its flags; soxi reads each file.
    const struct
    {
        const char *label;
        int32_t number;
        uint8_t flags;
    } played[] = {
        {"SWITCH_ON", 76, 0},
        {"ELEVATOR_ON", 71, SOUND_LOOP | SOUND_FAR | SOUND_ONCE},
        {"ELEVATOR_OFF", 73, 0},
        {"PISTOL_FIRE", 3, 0},
        {"SHOTGUN_FIRE", 109, 0},
        {"RPG_SHOOT", 7, 0},
        {"RPG_EXPLODE", 9, 0},
        {"PIPEBOMB_EXPLODE", 14, 0},
        {"LASERTRIP_EXPLODE", 17, 0},
        {"BONUS_SPEECH1", 195, SOUND_SPEECH},
        {"WIND_AMBIENCE", 91, SOUND_LOOP | SOUND_ONCE},
        {"THUNDER", 352, SOUND_GLOBAL},
    };
    // Collects the file names; two sounds sharing a file would leave the set smaller than the
    // table.
    std::set<std::string> files;
    for (const auto &p : played)
    {
        SCOPED_TRACE(p.label);
        const SoundRecord &s = g_sounds[p.number];
        ASSERT_NE(nullptr, s.fileName);
        EXPECT_EQ(p.flags, s.flags);
        files.insert(s.fileName);
        GroupHandle h = groupFileOpen(s.fileName, 0);
        ASSERT_GE(h, 0);
        std::vector<uint8_t> bytes((size_t)groupFileLength(h));
        EXPECT_EQ((int32_t)bytes.size(), kread(h, bytes.data(), (int32_t)bytes.size()));
        groupFileClose(h);
        const std::string path = scratch.path + "/played.wav";
        scratch.write("played.wav", bytes);
        // With -x grep must match the whole line, so a rate such as 110250 does not pass, and &&
        // gives status 0 only when both rate and channel count agree.
        const std::string command = "soxi -r '" + path + "' | grep -qx 11025 && soxi -c '" + path + "' | grep -qx 1";
        EXPECT_EQ(0, system(command.c_str()));
    }
    EXPECT_EQ(std::size(played), files.size()) << "every sound has a file of its own";
}

// Every game kind's label defines and the sample actors compile cleanly with the sample's main script.
TEST_F(ConCompile, SampleActorsCompileForEveryGameKind)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        SCOPED_TRACE(kind.name);
        // Has to be set before compiling, since the compiler reads some commands differently for
        // each game kind.
        GameFlags = formGameFlags(kind.gameFlags);
        for (const datawriter::NamedFile &f : datawriter::sampleScriptFiles())
            scratch.write(f.name, f.data);
        // Written after the sample files, so the definitions for this kind replace a DEFS.CON left
        // by the pass before.
        scratch.write("DEFS.CON", datawriter::defsConText(kind.kind));
        std::string out = run();
        ASSERT_EQ(0, result) << out;
        EXPECT_EQ(0, warnings()) << out;
        EXPECT_EQ(0, errors()) << out;
        EXPECT_NE(std::string::npos, out.find("Including: ACTORS.CON")) << out;
        const int32_t player = label("APLAYER");
        ASSERT_GE(player, 0);
        const int32_t tile = g_labelValue[player];
        EXPECT_EQ(datawriter::labelTile(kind.kind, "APLAYER"), tile);
        EXPECT_NE(0u, g_tile[tile].actorCode) << "APLAYER has actor code";
    }
    GameFlags = 0;
}

// Python's wave module reads every sound file of the sample as 8-bit mono PCM.
TEST_F(ConCompile, SampleSoundFilesAreValidWaveFiles)
{
    std::string names;
    for (const datawriter::NamedFile &f : datawriter::sampleScriptFiles())
    {
        // The length is tested first because size() - 4 is unsigned and would wrap round for a
        // shorter name.
        if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".wav"))
            continue;
        scratch.write(f.name, f.data);
        names += " '" + scratch.path + "/" + f.name + "'";
    }
    // Without this check an empty list would pass, as the Python loop would have nothing to assert
    // on.
    ASSERT_FALSE(names.empty());
    // A failed assert ends Python with a non-zero status. With one channel of one byte a frame is
    // one byte, so the length of the data read must equal the frame count, which catches a file
    // shorter than its header claims.
    const std::string command =
        "/usr/bin/python3 -c \"import wave,sys\n"
        "for n in sys.argv[1:]:\n"
        "  w = wave.open(n)\n"
        "  assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 1, 11025), n\n"
        "  assert w.getnframes() > 0 and len(w.readframes(w.getnframes())) == w.getnframes(), n\n"
        "\"" +
        names;
    EXPECT_EQ(0, system(command.c_str()));
}

} // namespace
