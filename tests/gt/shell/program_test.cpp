// The real program (thornvel, or thornvel-gl in that form) on our sample sets: each game kind starts and quits from
// autoexec.cfg, and a set without its palette or its main script fails with the right status and message.
// Headless (dummy SDL drivers).
#include "shell_fixture.h"

#include "samplelabels.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

#if THORNVEL_GL
constexpr const char *kProgram = "thornvel-gl";
#else
constexpr const char *kProgram = "thornvel";
#endif

struct RunResult
{
    int status;
    std::string log, stdoutText, stderrText;
};

// Writes the kind's set into a folder of its own, without the named file, and runs the program there.
RunResult runSet(const ShellTree &tree, datawriter::GameKind kind, const std::string &drop,
                 const std::string &autoexec = "quit\n", const std::string &mapScript = "")
{
    std::vector<datawriter::NamedFile> files;
    for (datawriter::NamedFile &f : datawriter::sampleSetFiles(kind))
        if (f.name != drop)
            files.push_back(f);
    const datawriter::Bytes group = datawriter::groupFileBytes(files);
    const std::string name = datawriter::sampleSetGroupName(kind);
    tree.write("set/" + name, group);
    tree.write("set/" + name.substr(0, name.size() - 4) + ".grpinfo", datawriter::sampleGrpinfoText(kind, group));
    tree.write("set/autoexec.cfg", autoexec);
    if (!mapScript.empty())
        tree.write("set/sample7.cfg", mapScript);
    const std::string command = "cd '" + tree.path("set") + "' && HOME='" + tree.root +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " THORNVEL_BINARY_DIR "/" + kProgram +
                                " -usecwd -map sample7.map >out.txt 2>err.txt";
    RunResult r;
    const int raw = system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.log = tree.read("set/thornvel.log");
    r.stdoutText = tree.read("set/out.txt");
    r.stderrText = tree.read("set/err.txt");
    return r;
}

// Each text found after the one before it.
::testing::AssertionResult inOrder(const std::string &text, const std::vector<std::string> &parts)
{
    size_t at = 0;
    for (const std::string &p : parts)
    {
        size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order) \"" << p << "\" in:\n" << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(Program, EverySampleSetStartsAndQuitsFromAutoexec)
{
    for (int k = 0; k < datawriter::gameKindCount; k++)
    {
        const datawriter::GameKindInfo &kind = datawriter::gameKinds[k];
        SCOPED_TRACE(kind.name);
#if THORNVEL_GL
        // thornvel-gl runs the Brax Ferro and GT games only.
        if (kind.kind == datawriter::GameKind::Tez || kind.kind == datawriter::GameKind::Cindra)
            continue;
#endif
        ShellTree tree;
        RunResult r = runSet(tree, kind.kind, "");
        EXPECT_EQ(0, r.status) << r.stdoutText << r.stderrText;
        EXPECT_TRUE(
            inOrder(r.log, {"Using \"" + datawriter::sampleSetGroupName(kind.kind) + "\" as main game data file.",
                            "Compiling: GAME.CON", "Using level: \"/sample7.map\".", "Executing \"autoexec.cfg\""}));
        EXPECT_EQ(std::string::npos, r.log.find("Found ")) << "the scripts compile without warnings:\n" << r.log;
        EXPECT_EQ("", r.stderrText) << "a normal quit shows no message";
    }
}

TEST(Program, MissingPaletteEndsWithStatusSix)
{
    ShellTree tree;
    RunResult r = runSet(tree, datawriter::GameKind::Gt, "palette.dat");
    EXPECT_EQ(6, r.status) << r.stdoutText;
    EXPECT_NE(std::string::npos, r.stderrText.find("G_Startup: There was a problem initializing the Strux engine: "))
        << r.stderrText;
    EXPECT_NE(std::string::npos, r.log.find("No palette found.")) << r.log;
}

TEST(Program, MissingMainScriptEndsWithStatusOne)
{
    ShellTree tree;
    RunResult r = runSet(tree, datawriter::GameKind::Gt, "GAME.CON");
    EXPECT_EQ(1, r.status) << r.stdoutText;
    EXPECT_NE(std::string::npos, r.log.find("CON file `GAME.CON' missing.")) << r.log;
    EXPECT_NE(std::string::npos, r.stderrText.find("CON file `GAME.CON' missing.")) << "shown in the message box";
}

// Every map load runs the map's own console script: a quit there ends the program inside the level entry.
TEST(Program, TheMapsConsoleScriptRunsAtTheLevelsLoad)
{
    ShellTree tree;
    RunResult r = runSet(tree, datawriter::GameKind::Gt, "", "", "quit\n");
    EXPECT_EQ(0, r.status) << r.stdoutText << r.stderrText;
    EXPECT_TRUE(inOrder(r.log, {"Using level: \"/sample7.map\".", "Executing \"/sample7.cfg\"", "Wrote thornvel.cfg"}));
    EXPECT_EQ(std::string::npos, r.log.find("E1L1: SAMPLE")) << "the quit came before the level was entered";
}

} // namespace
