// The sample episode of every game kind, entered as a new game with the set's own script and tiles: each level
// runs scripted input with no error line, the same input gives the same state hash every tic, and drawing a frame
// after every tic changes nothing.
#include "shell_fixture.h"

#include "../gameflags.h"
#include "actordata.h"
#include "concompile.h"
#include "conscript.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "mapwriter.h"
#include "network.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "sectors.h"
#include "snapshot.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"
#include "tilelabels.h"
#include "maprecords.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace
{

struct Kind
{
    datawriter::GameKind kind;
    int32_t flags;
    const char *name;
};
const Kind kinds[] = {
    {datawriter::GameKind::Brax, 0x01, "brax"},     {datawriter::GameKind::Tez, 0x02, "tez"},
    {datawriter::GameKind::Cindra, 0x06, "cindra"}, {datawriter::GameKind::Gt, 0x40, "gt"},
    {datawriter::GameKind::Ht, 0xC0, "ht"},
};

void PrintTo(const Kind &k, std::ostream *os)
{
    *os << k.name;
}

// The action bits of the input record: fire and open.
constexpr uint32_t INPUT_FIRE = 0x4u;
constexpr uint32_t INPUT_OPEN = 0x20000000u;

// The episode's volume in the sample script.
constexpr int32_t EPISODE = 1;

// The recorded input of one tic: a walk east with turns both ways, strafing, firing, using and jumping now and
// then; the same list for every level and kind.
std::vector<InputRecord> recordedInput(int32_t tics)
{
    std::vector<InputRecord> in((size_t)tics);
    for (int32_t t = 0; t < tics; t++)
    {
        InputRecord &r = in[(size_t)t];
        r.velocityX = (int16_t)((t / 90) % 3 == 2 ? -600 : 1400);
        r.velocityY = (int16_t)((t % 120) < 20 ? 700 : (t % 120) > 100 ? -700 : 0);
        r.turning = ((t / 50) % 4 == 1 ? 3 : (t / 50) % 4 == 3 ? -3 : 0) * 65536;
        r.horizon = (t % 70) < 8 ? 65536 : (t % 70) > 62 ? -65536 : 0;
        r.bits = (t % 9 < 3 ? 0x4u : 0u) | (t % 37 == 0 ? 0x20000000u : 0u) | (t % 151 == 0 ? 0x1u : 0u);
    }
    return in;
}

// The lock-step hook's state hash (sectors, walls, sprites, ActorData, PlayerState and the random seed) over the
// sprites in use only, so that thousands of tics hash quickly; what drawing writes is left out as there.
uint32_t stateHash(void)
{
    uint32_t crc = 0;
    crc = crc32OfBuffer(&g_randomSeed, sizeof(g_randomSeed), crc);
    crc = crc32OfBuffer(&g_globalRandom, sizeof(g_globalRandom), crc);
    crc = crc32OfBuffer(sectorArray, sizeof(Sector) * (size_t)sectorCount, crc);
    crc = crc32OfBuffer(wallArray, sizeof(Wall) * (size_t)wallCount, crc);
    for (int32_t i = 0; i < MAX_SPRITES; i++)
    {
        if (spriteArray[i].statnum == MAX_STATUS)
            continue;
        crc = crc32OfBuffer(&i, sizeof(i), crc);
        crc = crc32OfBuffer(&spriteArray[i], sizeof(Sprite), crc);
        ActorData a = g_actor[i];
        a.playerResetWord = 0;
        crc = crc32OfBuffer(&a, sizeof(a), crc);
    }
    PlayerState ps = *g_playerState[0];
    ps.visibility = 0;
    return crc32OfBuffer(&ps, sizeof(ps), crc);
}

class Episode : public ShellTest
{
  protected:
    ConsoleLog log;

    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        g_player[0].connected = 1;
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_settings.cameraSprite = -1;
        g_settings.playerCount = 1;
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        searchPathAdd(tree.path("work").c_str(), 0);
    }
    void TearDown() override
    {
        sv_freebuffers();
        free(g_script);
        g_script = nullptr;
        ShellTest::TearDown();
    }
    // The kind's whole set as loose files, its script compiled and its tiles read as the start-up does.
    void load(const Kind &k)
    {
        GameFlags = formGameFlags(k.flags);
        for (const datawriter::NamedFile &f : datawriter::sampleSetFiles(k.kind))
            tree.write("work/" + f.name, f.data);
        free(g_script);
        g_script = nullptr;
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        ASSERT_EQ(0, Con_CompileProgram("GAME.CON")) << k.name << ": " << log.take();
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        ASSERT_EQ(0, loadpics("tiles%03i.art", 8 << 20)) << k.name;
        g_playerState[0]->maxHealth = (int16_t)g_maxPlayerHealth;
    }
    // Level n of the episode entered as a new game at the second skill.
    void enter(int32_t level)
    {
        g_settings.episode = g_settings.menuEpisode = EPISODE;
        g_settings.level = g_settings.menuLevel = level;
        g_settings.skill = g_settings.menuSkill = 1;
        // A new game's weapons and inventory, as the menu's new game gives them.
        Player_ResetWeapons(0);
        Player_ResetInventory(0);
        ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    }
    // Runs the input as the game does, the state hash after each tic.
    std::vector<uint32_t> run(const std::vector<InputRecord> &input)
    {
        std::vector<uint32_t> hashes;
        for (const InputRecord &r : input)
        {
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = r;
            g_player[0].inputFifoEnd = g_inputReadPos + 1;
            Game_RunTic();
            hashes.push_back(stateHash());
        }
        return hashes;
    }
};

// The input a player gives the first level: walk to the door and open it, fire until the guard is down, walk to
// the switch and press it, along the wall to the second door and through it to the exit button.
std::vector<InputRecord> gatehousePlay(void)
{
    std::vector<InputRecord> in;
    auto add = [&](int32_t tics, int16_t x, int16_t y, uint32_t bits)
    {
        InputRecord r = {};
        r.velocityX = x;
        r.velocityY = y;
        r.bits = bits;
        in.insert(in.end(), (size_t)tics, r);
    };
    add(90, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(60, 0, 0, 0);
    add(150, 0, 0, INPUT_FIRE);
    add(150, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(60, 0, 0, 0);
    add(90, 0, 1200, 0);
    add(150, 1200, 0, 0);
    add(1, 0, 0, INPUT_OPEN);
    add(10, 0, 0, 0);
    return in;
}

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
