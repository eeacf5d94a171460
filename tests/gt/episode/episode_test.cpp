// The sample episode of every game kind, entered as a new game with the set's own script and tiles: each level
// runs scripted input with no error line, the same input gives the same state hash every tic, and drawing a frame
// after every tic changes nothing.
#include "episodeplay.h"

#include <cctype>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace
{

using namespace episodeplay;

TEST_F(Episode, TheFirstLevelPlaysToItsExitInEveryKind)
{
    for (const Kind &k : kinds)
    {
        SCOPED_TRACE(k.name);
        load(k);
        enter(0);
        g_settings.gameMessages = 1;
        PlayerState &ps = *g_playerState[0];
        run(gatehousePlay());
        EXPECT_NE(0, ps.modeFlags & PLAYERMODE_EOL) << "the exit button ends the level";
        EXPECT_GT(spriteArray[ps.spriteIndex].extra, 0) << "the player lives";
        const std::string text = log.take();
        size_t at = 0;
        for (const char *line : {"E2L1: Gatehouse", "Ammo picked up", "THE GUARD IS DOWN"})
        {
            const size_t found = text.find(line, at);
            ASSERT_NE(std::string::npos, found) << "missing (in order) \"" << line << "\" in:\n" << text;
            at = found;
        }
        EXPECT_EQ(std::string::npos, text.find("^10")) << text;
    }
}

// The works: the access switch of the locked door wants the red card, and opens the door once the player holds it;
// the lift takes its floor down to the exit's hall.
TEST_F(Episode, TheLockedDoorWantsItsCardAndTheLiftGoesDown)
{
    for (const Kind &k : {kinds[0], kinds[3]})
    {
        SCOPED_TRACE(k.name);
        load(k);
        enter(1);
        int32_t access = -1, locked = -1, lift = -1;
        for (int32_t i = 0; i < MAX_SPRITES; i++)
            if (spriteArray[i].statnum != MAX_STATUS && spriteArray[i].picnum == ACCESSSWITCH)
                access = i;
        for (int32_t s = 0; s < sectorCount; s++)
        {
            if ((sectorArray[s].lotag & 0xff) == 20)
                locked = s;
            if (sectorArray[s].lotag == 16)
                lift = s;
        }
        ASSERT_GE(access, 0);
        ASSERT_GE(locked, 0);
        ASSERT_GE(lift, 0);
        const int32_t shut = sectorArray[locked].ceilingz;
        PlayerState &ps = *g_playerState[0];
        Sector_ActivateSwitch(0, access, 1);
        run(std::vector<InputRecord>(40));
        EXPECT_EQ(shut, sectorArray[locked].ceilingz) << "no card, no door";
        if (Game_IsGt())
            ps.gtKeys[2] = 1;
        else
            ps.keyBits |= 2;
        Sector_ActivateSwitch(0, access, 1);
        run(std::vector<InputRecord>(120));
        EXPECT_LT(sectorArray[locked].ceilingz, shut - 8192) << "the card opens the door";
        const int32_t top = sectorArray[lift].floorz;
        Sector_Operate(lift, ps.spriteIndex);
        run(std::vector<InputRecord>(200));
        EXPECT_EQ(8192, sectorArray[lift].floorz) << "down from " << top << " to the hall of the exit";
    }
}

// The same recorded input twice into each level of the episode: the same state every tic for 3,000 tics.
TEST_F(Episode, TheSameInputGivesTheSameGameOnEveryLevel)
{
    const std::vector<InputRecord> input = recordedInput(3000);
    for (const Kind &k : {kinds[0], kinds[3]})
        for (int32_t level = 0; level < 3; level++)
        {
            SCOPED_TRACE(std::string(k.name) + " level " + std::to_string(level));
            if (level == 0)
                load(k);
            enter(level);
            std::vector<uint8_t> entered((size_t)sv_imagesize());
            sv_captureimage(entered.data());
            const std::vector<uint32_t> first = run(input);
            sv_restoreimage(entered.data());
            const std::vector<uint32_t> second = run(input);
            ASSERT_EQ(first.size(), second.size());
            for (size_t t = 0; t < first.size(); t++)
                if (first[t] != second[t])
                {
                    ADD_FAILURE() << "the state differs first at tic " << t + 1;
                    break;
                }
            EXPECT_NE(first.front(), first.back()) << "the game moved";
            EXPECT_EQ(std::string::npos, log.take().find("^10"));
        }
}

// ---- the real program ---------------------------------------------------------------------------------------

#if THORNVEL_GL
constexpr const char *kProgram = "thornvel-gl";
#else
constexpr const char *kProgram = "thornvel";
#endif

struct ProgramRun
{
    int status = -1;
    std::string log, tics, stderrText;
};

// Runs the program on the kind's set in the episode's first level for the tics (the lock-step hook ends it 30 tics
// later), with the recorded input when there is one and the console commands of autoexec.cfg.
ProgramRun runEpisode(const ShellTree &tree, const std::string &folder, datawriter::GameKind kind, int32_t tics,
                      const std::vector<InputRecord> &input, const std::string &autoexec)
{
    const datawriter::Bytes group = datawriter::groupFileBytes(datawriter::sampleSetFiles(kind));
    const std::string name = datawriter::sampleSetGroupName(kind);
    tree.write(folder + "/" + name, group);
    tree.write(folder + "/" + name.substr(0, name.size() - 4) + ".grpinfo", datawriter::sampleGrpinfoText(kind, group));
    tree.write(folder + "/autoexec.cfg", autoexec);
    std::string env = "THORNVEL_LOCKSTEP_LOG=tics.log THORNVEL_LOCKSTEP_TICS=" + std::to_string(tics);
    if (!input.empty())
    {
        tree.write(folder + "/input.bin",
                   datawriter::Bytes((const uint8_t *)input.data(), (const uint8_t *)(input.data() + input.size())));
        env += " THORNVEL_LOCKSTEP_INPUT=input.bin";
    }
    const std::string command = "cd '" + tree.path(folder) + "' && HOME='" + tree.root + "' " + env +
                                " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " THORNVEL_BINARY_DIR "/" + kProgram +
                                " -usecwd -nologo -v2 -l1 >out.txt 2>err.txt";
    ProgramRun r;
    const int raw = system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.log = tree.read(folder + "/thornvel.log");
    r.tics = tree.read(folder + "/tics.log");
    r.stderrText = tree.read(folder + "/err.txt");
    return r;
}

// The hash lines of the tic log ("tic hash"), without the position line at its end.
std::vector<std::string> ticHashes(const std::string &log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && isdigit((unsigned char)line[0]))
            lines.push_back(line);
    return lines;
}

class EpisodeProgram : public ::testing::TestWithParam<Kind>
{
};

// Each kind's set starts, is identified by its own .grpinfo, enters the episode's first level and runs 600 tics
// with no error line.
TEST_P(EpisodeProgram, StartsAndRuns600TicsOfTheFirstLevel)
{
    const Kind &k = GetParam();
#if THORNVEL_GL
    // thornvel-gl runs the Brax Ferro and GT games only.
    if (k.kind == datawriter::GameKind::Tez || k.kind == datawriter::GameKind::Cindra)
        GTEST_SKIP();
#endif
    ShellTree tree;
    const ProgramRun r = runEpisode(tree, "set", k.kind, 600, {}, "");
    EXPECT_EQ(0, r.status) << r.stderrText;
    const std::string group = datawriter::sampleSetGroupName(k.kind);
    for (const std::string &line : {"Using \"" + group + "\" as main game data file.",
                                    std::string("Including: EPISODE.CON"), std::string("E2L1: Gatehouse")})
        EXPECT_NE(std::string::npos, r.log.find(line)) << line << " in:\n" << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("^10")) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("Found ")) << "the scripts compile without warnings:\n" << r.log;
    const std::vector<std::string> hashes = ticHashes(r.tics);
    ASSERT_GE(hashes.size(), 600u);
    EXPECT_EQ(0u, hashes[599].rfind("600 ", 0)) << hashes[599];
}

// The recorded play of the first level, given to the program twice: once drawing as often as it can, once drawing
// one frame a second; every tic's state hash is the same in both.
TEST_P(EpisodeProgram, DrawingFramesChangesNoTic)
{
    const Kind &k = GetParam();
    if (k.kind != datawriter::GameKind::Brax && k.kind != datawriter::GameKind::Gt)
        GTEST_SKIP() << "two kinds are enough for the program";
    ShellTree tree;
    const std::vector<InputRecord> input = gatehousePlay();
    const int32_t tics = 300;
    const ProgramRun drawn = runEpisode(tree, "drawn", k.kind, tics, input, "r_maxfps 0\n");
    const ProgramRun sparse = runEpisode(tree, "sparse", k.kind, tics, input, "r_maxfps 1\n");
    EXPECT_EQ(0, drawn.status) << drawn.stderrText;
    EXPECT_EQ(0, sparse.status) << sparse.stderrText;
    const std::vector<std::string> a = ticHashes(drawn.tics), b = ticHashes(sparse.tics);
    ASSERT_GE(a.size(), (size_t)tics);
    ASSERT_GE(b.size(), (size_t)tics);
    for (int32_t t = 0; t < tics; t++)
        if (a[(size_t)t] != b[(size_t)t])
        {
            ADD_FAILURE() << "the state differs first at " << a[(size_t)t] << " / " << b[(size_t)t];
            break;
        }
    EXPECT_NE(a.front().substr(a.front().find(' ')), a[(size_t)tics - 1].substr(a[(size_t)tics - 1].find(' ')));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EpisodeProgram, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<Kind> &i) { return std::string(i.param.name); });

} // namespace
