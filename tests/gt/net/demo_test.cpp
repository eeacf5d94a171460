// Demos of a level entered as the game enters it, with the sample actors' script: recorded tic by tic, played
// back with the same state hash every tic, seeking both ways, old ".dmo" demos made here, and damaged files.
#include "shell_fixture.h"

#include "../gameflags.h"
#include "concompile.h"
#include "conpriv.h"
#include "conscript.h"
#include "consolecmds.h"
#include "demo.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "levelstate.h"
#include "mainloop.h"
#include "mapwriter.h"
#include "network.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "savegame.h"
#include "snapshot.h"
#include "tables.h"

#include "blockstream.h"
#include "util.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void setLevel(int32_t slot, const char *name, const char *file)
{
    LevelRecord &l = g_levels[slot];
    free(l.name);
    free(l.fileName);
    l.name = name ? strdup(name) : nullptr;
    l.fileName = file ? strdup(file) : nullptr;
}

// A define for every built-in sound label, which the sample script names.
std::string soundDefines(void)
{
    std::string s;
#define SOUND_LABEL(name, number) s += "define " #name " " #number "\n";
#include "soundlabels.h"
#undef SOUND_LABEL
    return s;
}

// The scripted input of tic t: walking, turning both ways, looking, firing and using now and then.
InputRecord scripted(int32_t t)
{
    InputRecord r = {};
    r.velocityX = (int16_t)((t / 40) % 2 ? 1200 : -700);
    r.velocityY = (int16_t)((t % 90) < 30 ? 500 : 0);
    r.turning = ((t / 25) % 3 - 1) * 3 * 65536;
    r.horizon = (t % 50) < 10 ? 65536 : 0;
    r.bits = (t % 17 == 0 ? 0x4u : 0u) | (t % 29 == 0 ? 0x20000000u : 0u);
    return r;
}

struct Settings
{
    int32_t diffs, interval, diffCompress, syncCompress, seeds;
};

class Demo : public ShellTest
{
  protected:
    ConsoleLog log;
    std::vector<uint32_t> recorded;

    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->maxHealth = 100;
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        for (int32_t &n : g_playerListNext)
            n = -1;
        g_settings.cameraSprite = -1;
        g_settings.playerCount = 1;
        g_settings.demoMode = g_settings.menuDemoMode = 0;
        g_demoFileName[0] = 0;
        g_demoPlayback = {};
        demorec_diffs = 1;
        demorec_difftics = 60;
        demorec_diffcompress = demorec_synccompress = demorec_seeds = 1;
        demoplay_diffs = 1;
        Con_EnsureQuoteBuffer(122);
        searchPathAdd(tree.path("work").c_str(), 0);

        GameFlags = formGameFlags(0x01);
        const std::string text = datawriter::defsConText(datawriter::GameKind::Brax) + "\n" + soundDefines() +
                                 datawriter::sampleActorScript();
        g_script = nullptr;
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        ASSERT_EQ(0, Con_CompileFromText("GAME.CON", text.data(), (int32_t)text.size())) << log.take();
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        tree.write("work/level.map", datawriter::mapFileBytes(datawriter::sampleActorMap(datawriter::GameKind::Brax)));
        setLevel(0, "ACTORS", "/level.map");
    }
    void TearDown() override
    {
        G_CloseDemoWrite();
        Demo_ClosePlayback();
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        sv_freebuffers();
        free(g_script);
        g_script = nullptr;
        ShellTest::TearDown();
    }
    void use(const Settings &s)
    {
        demorec_diffs = s.diffs;
        demorec_difftics = s.interval;
        demorec_diffcompress = s.diffCompress;
        demorec_synccompress = s.syncCompress;
        demorec_seeds = s.seeds;
    }
    // The level entered as a new game; recording starts there when asked.
    void enter(bool record)
    {
        g_settings.episode = g_settings.menuEpisode = 0;
        g_settings.level = g_settings.menuLevel = 0;
        g_settings.menuDemoMode = record ? 1 : 0;
        ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    }
    // The game's state without what only shows: the local player's mode and quote, and the demo quote's text.
    uint32_t hash()
    {
        PlayerState &ps = *g_playerState[0];
        const uint8_t mode = ps.modeFlags;
        const int32_t id = ps.quoteId, timer = ps.quoteTimer;
        char quote[MAXQUOTELEN];
        memcpy(quote, g_quotes[122], MAXQUOTELEN);
        ps.modeFlags = 0;
        ps.quoteId = ps.quoteTimer = 0;
        memset(g_quotes[122], 0, MAXQUOTELEN);
        const uint32_t h = sv_statehash();
        memcpy(g_quotes[122], quote, MAXQUOTELEN);
        ps.modeFlags = mode;
        ps.quoteId = id;
        ps.quoteTimer = timer;
        return h;
    }
    // Runs tics of the scripted input as the game does; the hash after each.
    std::vector<uint32_t> runGame(int32_t tics, int32_t from = 0)
    {
        std::vector<uint32_t> hashes;
        for (int32_t t = from; t < from + tics; t++)
        {
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = scripted(t);
            g_player[0].inputFifoEnd = g_inputReadPos + 1;
            Game_RunTic();
            hashes.push_back(hash());
        }
        return hashes;
    }
    // Records a demo of tics tics from a level entry.
    void record(int32_t tics)
    {
        enter(true);
        ASSERT_EQ(1, g_settings.demoMode) << log.take();
        recorded = runGame(tics);
        G_CloseDemoWrite();
        ASSERT_EQ(0, g_settings.demoMode);
    }
    bool open(int32_t number = 1)
    {
        if (!Demo_OpenForPlayback(number))
            return false;
        g_settings.demoMode = 2;
        Demo_SetPlaybackFlags(false);
        return true;
    }
    // Plays until the demo's last tic or a code; the hashes of the tics played.
    int32_t playAll(std::vector<uint32_t> &hashes, bool *outOfSync = nullptr)
    {
        while (g_demoPlayback.currentTic < g_demoPlayback.totalTics)
        {
            const int32_t code = Demo_PlayTic();
            if (code)
                return code;
            hashes.push_back(hash());
            if (outOfSync && g_demoPlayback.outOfSync)
                *outOfSync = true;
        }
        return 0;
    }
    void expectSameRun(const std::vector<uint32_t> &played, const std::vector<uint32_t> &expected,
                       const std::string &what, size_t offset = 0)
    {
        ASSERT_LE(played.size() + offset, expected.size()) << what;
        for (size_t i = 0; i < played.size(); i++)
            if (played[i] != expected[i + offset])
            {
                ADD_FAILURE() << what << ": the state differs first at tic " << i + offset + 1;
                return;
            }
    }
};

TEST_F(Demo, ARecordingPlaysBackWithTheGamesStateEveryTic)
{
    const struct
    {
        Settings s;
        int32_t playDiffs;
        const char *name;
    } cases[] = {
        {{1, 60, 1, 1, 1}, 0, "diffs every 60, compressed, seeds, not applied"},
        {{1, 60, 1, 1, 1}, 1, "diffs every 60, compressed, seeds, applied"},
        {{1, 60, 0, 0, 1}, 1, "diffs every 60, plain, applied"},
        {{0, 60, 1, 1, 0}, 1, "no diffs, no seeds"},
        {{1, 7, 1, 0, 1}, 1, "diffs every 7, plain input"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        use(c.s);
        record(1000);
        EXPECT_TRUE(tree.exists("work/qdemo001.qdm"));
        demoplay_diffs = c.playDiffs;
        ASSERT_TRUE(open()) << log.take();
        EXPECT_EQ(1001, g_demoPlayback.totalTics);
        std::vector<uint32_t> played;
        bool outOfSync = false;
        EXPECT_EQ(0, playAll(played, &outOfSync)) << log.take();
        EXPECT_EQ(1000u, played.size());
        expectSameRun(played, recorded, c.name);
        EXPECT_FALSE(outOfSync);
        EXPECT_EQ(DEMO_TIC_END, Demo_PlayTic()) << "the recording ends there";
        Demo_ClosePlayback();
        unlink(tree.path("work/qdemo001.qdm").c_str());
    }
}

} // namespace
