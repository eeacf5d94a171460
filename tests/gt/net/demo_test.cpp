// Demos of a level entered as the game enters it, with the sample actors' script: recorded tic by tic, played
// back with the same state hash every tic, seeking both ways, old ".dmo" demos made here, and damaged files.
#include "shell_fixture.h"

#include "../gameflags.h"
#include "concompile.h"
#include "conpriv.h"
#include "conscript.h"
#include "consolecmds.h"
#include "demo.h"
#include "faketransport.h"
#include "gamestate.h"
#include "gametic.h"
#include "gametiles.h"
#include "levelentry.h"
#include "levels.h"
#include "levelstate.h"
#include "mainloop.h"
#include "mapwriter.h"
#include "netcontrol.h"
#include "network.h"
#include "playerstate.h"
#include "samplelabels.h"
#include "savegame.h"
#include "snapshot.h"
#include "tables.h"
#include "view.h"

#include "blockstream.h"
#include "util.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no error, so an index into the result is
// only valid once the file is known to exist and to be long enough.
Bytes readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void setLevel(int32_t slot, const char *name, const char *file)
{
    // The record owns its strings: both are heap copies, and the old ones are freed before the new
    // ones are made. Passing a slot's own strings back in would therefore read freed memory. Null
    // for both empties the slot.
    LevelRecord &l = g_levels[slot];
    free(l.name);
    free(l.fileName);
    l.name = name ? strdup(name) : nullptr;
    l.fileName = file ? strdup(file) : nullptr;
}

// A define for every built-in sound label, which the sample script names.
std::string soundDefines(void)
{
    // The macro turns each SOUND_LABEL entry of the included list into one line of script text, so
    // the script's names and numbers come from the same list as the built-in ones.
    std::string s;
#define SOUND_LABEL(name, number) s += "define " #name " " #number "\n";
#include "soundlabels.h"
#undef SOUND_LABEL
    return s;
}

// The scripted input of tic t: walking, turning both ways, looking, firing and using now and then.
InputRecord scripted(int32_t t)
{
    // Zeroed first, so that fields not set here, such as movement, stay 0. An old record has no
    // bytes for movement and plays back as 0, which the comparison with old demos relies on.
    InputRecord r = {};
    // Integer division makes blocks of 40 tics: tics 0 to 39 give -700, tics 40 to 79 give 1200,
    // then it repeats. Everything here depends on t alone, so two runs over the same tics get the
    // same input.
    r.velocityX = (int16_t)((t / 40) % 2 ? 1200 : -700);
    r.velocityY = (int16_t)((t % 90) < 30 ? 500 : 0);
    // Turns and looks that the old 10-byte records can carry too.
    r.turning = ((t / 25) % 3 - 1) * 4 * 65536;
    r.horizon = (t % 50) < 10 ? 65536 : 0;
    r.bits = (t % 17 == 0 ? 0x4u : 0u) | (t % 29 == 0 ? 0x20000000u : 0u);
    return r;
}

// The old 10-byte record of an input record: turn / 2, look * 2, velocities and bits.
void putLegacyRecord(Bytes &out, const InputRecord &r)
{
    // A turn of 4 * 65536 is stored as 2, and playback multiplies by 2 * 65536 to get it back. A
    // turn that is not a multiple of 2 * 65536 would lose its remainder here and the runs would
    // part.
    out.push_back((uint8_t)(int8_t)(r.turning / (2 * 65536)));
    // A look of 65536 is stored as 2, and playback halves it again.
    out.push_back((uint8_t)(int8_t)((r.horizon / 65536) * 2));
    out.push_back((uint8_t)(r.velocityX & 0xFF));
    // The low byte goes first. The cast to unsigned before the shift keeps negative speeds exact:
    // -700 is 0xFD44 and is stored as 0x44, 0xFD.
    out.push_back((uint8_t)((uint16_t)r.velocityX >> 8));
    out.push_back((uint8_t)(r.velocityY & 0xFF));
    out.push_back((uint8_t)((uint16_t)r.velocityY >> 8));
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(r.bits >> (8 * i)));
}

int32_t appendBytes(void *user, const void *buffer, int32_t length)
{
    // Output callback for the LZW writer: user is the byte vector that grows. It reports the full
    // length because appending to a vector has no partial write.
    Bytes &out = *(Bytes *)user;
    out.insert(out.end(), (const uint8_t *)buffer, (const uint8_t *)buffer + length);
    return length;
}

// An old demo: its header fields, then the records (players per tic) in LZW blocks of 2520 / players tics.
struct LegacyDemo
{
    uint8_t format = 117;
    int16_t players = 1;
    int32_t recordCount = -1; // -1: the records' own count
    uint8_t episode = 0, level = 0, skill = 1, gameType = 0;
    uint8_t aim = 0;
    std::string mapName;
    bool terminateMap = true;
    Bytes records; // 10 bytes each
    Bytes bytes() const
    {
        // Builds the whole file in memory in the order it is read: a 542-byte header, the map name
        // part for format 117 alone, one aim byte per player, then the compressed records.
        Bytes h(542, 0);
        // Any negative recordCount falls back to the real number of records, so a negative count
        // in the file cannot be made through this field. The test that needs one writes it into
        // the finished bytes.
        const int32_t count = recordCount >= 0 ? recordCount : (int32_t)(records.size() / 10);
        writeLE32(&h[0], (uint32_t)count);
        h[4] = format;
        h[5] = episode;
        h[6] = level;
        h[7] = skill;
        h[8] = gameType;
        // Written as two raw bytes, so that a count of -1 reaches the file as 0xFF, 0xFF.
        h[10] = (uint8_t)(players & 0xFF);
        h[11] = (uint8_t)((uint16_t)players >> 8);
        // Sixteen names of 32 bytes starting at 30 end at 30 + 512 = 542, exactly the header's
        // size.
        for (int p = 0; p < 16; p++)
            snprintf((char *)&h[30 + 32 * p], 32, "Player %d", p);
        if (format == 117)
        {
            // Four zero bytes come before the name's 128. As the buffer starts zeroed, a name
            // shorter than 128 bytes is terminated without further work.
            Bytes extra(4 + 128, 0);
            memcpy(&extra[4], mapName.data(), mapName.size() < 128 ? mapName.size() : 128);
            // Filling all 128 bytes leaves no terminator inside the field, which is the damage
            // this switch is for.
            if (!terminateMap)
                memset(&extra[4], 'a', 128);
            h.insert(h.end(), extra.begin(), extra.end());
        }
        // A count outside 1 to 16 is still written to the header above, but the body is laid out
        // for one player. That keeps the divisions below away from zero and the sizes positive.
        const int32_t n = players > 0 && players <= 16 ? players : 1;
        for (int32_t p = 0; p < n; p++)
            h.push_back(aim);
        // One player gives 2520 tics per block, two give 1260; either way a full block holds 25200
        // bytes of records.
        const int32_t perBlock = 2520 / n;
        // Records that do not fill a whole tic are dropped by the second division.
        const int32_t tics = (int32_t)(records.size() / 10) / n;
        for (int32_t t = 0; t < tics; t += perBlock)
        {
            // The last block takes what is left: 300 tics of one player make a single block of
            // 300.
            const int32_t k = tics - t < perBlock ? tics - t : perBlock;
            // The element size is a whole tic, n * 10 bytes, and k counts tics, so the start
            // offset has to be scaled by both n and 10.
            lzwWriteStream(records.data() + (size_t)t * n * 10, n * 10, k, &h, appendBytes);
        }
        return h;
    }
};

struct Settings
{
    // The tests fill these by position, so the order matters: {1, 7, 1, 0, 1} means diffs on, one
    // every 7 tics, diffs compressed, input plain, seeds on.
    int32_t diffs, interval, diffCompress, syncCompress, seeds;
};

// Fixture with one local player and a one-level game. The usual path is use(), record(), open(),
// playAll() and expectSameRun(): a recording leaves a hash per tic in recorded, and the playback's
// hashes are compared with it one by one. The state is global, so SetUp and TearDown have to put
// it back between tests.
class Demo : public ShellTest
{
  protected:
    ConsoleLog log;
    // Entry i is the state after i + 1 tics. The playback counter starts at 1, so the state at
    // counter value c is entry c - 2, and the start itself has no entry.
    std::vector<uint32_t> recorded;

    void SetUp() override
    {
        ShellTest::SetUp();
        engineBuildTables();
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
            setLevel(i, nullptr, nullptr);
        // The player is allocated before it is cleared, and cleared so that nothing from an
        // earlier test gets into the state hashes.
        Player_Allocate(0);
        memset(g_playerState[0], 0, sizeof(PlayerState));
        g_playerState[0]->maxHealth = 100;
        g_myPlayer = g_viewPlayer = 0;
        g_numPlayers = 1;
        // -1 ends the player chain, so player 0 is the only one in it. The two-player tests link
        // player 1 in by hand.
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
        // The recording messages are written to quote 122, and hash() copies that buffer in and
        // out, so it has to exist before either runs.
        Con_EnsureQuoteBuffer(122);
        searchPathAdd(tree.path("work").c_str(), 0);

        GameFlags = formGameFlags(0x01);
        // The definitions and sound labels come before the sample script because the script uses
        // their names.
        const std::string text = datawriter::defsConText(datawriter::GameKind::Brax) + "\n" + soundDefines() +
                                 datawriter::sampleActorScript();
        // Cleared without being freed, which is only right because TearDown frees the script of
        // the test before.
        g_script = nullptr;
        g_scriptSize = CON_INITIAL_SCRIPT_SIZE;
        ASSERT_EQ(0, Con_CompileFromText("GAME.CON", text.data(), (int32_t)text.size())) << log.take();
        GameTiles_InitIdMap();
        GameTiles_SetDefaultFlags();
        // Slot 0 is the only level defined, which makes a demo naming any other level refer to an
        // undefined one.
        tree.write("work/level.map", datawriter::mapFileBytes(datawriter::sampleActorMap(datawriter::GameKind::Brax)));
        setLevel(0, "ACTORS", "/level.map");
    }
    void TearDown() override
    {
        // Both closes are harmless when nothing is open, so a test may stop at any point. They
        // come before the snapshot buffers are freed, so that no open demo is left holding on to
        // them.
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
        // Takes effect with the next recording. Playback follows the values stored in the demo's
        // own header, so changing these afterwards does not alter a finished file.
        demorec_diffs = s.diffs;
        demorec_difftics = s.interval;
        demorec_diffcompress = s.diffCompress;
        demorec_synccompress = s.syncCompress;
        demorec_seeds = s.seeds;
    }
    // The level entered as a new game; recording starts there when asked.
    void enter(bool record)
    {
        // The current and the menu values are set alike, so the same level is entered whichever of
        // the two the level entry reads.
        g_settings.episode = g_settings.menuEpisode = 0;
        g_settings.level = g_settings.menuLevel = 0;
        g_settings.skill = g_settings.menuSkill = 1;
        // This only asks for a recording; the level entry starts it and sets demoMode to 1, which
        // record() checks.
        g_settings.menuDemoMode = record ? 1 : 0;
        // A failed ASSERT in a helper returns from the helper only, and the calling test goes on.
        ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_GAME)) << log.take();
    }
    // The game's state without what only shows: the local player's mode and quote, and the demo quote's text.
    uint32_t hash()
    {
        // Recording and playback differ in the player's mode and in the demo messages although the
        // game is the same. Those parts are blanked for the moment of hashing and then put back,
        // so that hashing after every tic does not change the run.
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
        // The from argument continues the script at a later tic, so a run may be cut into pieces:
        // runGame(1, t) for rising t feeds the same inputs as one long call.
        std::vector<uint32_t> hashes;
        for (int32_t t = from; t < from + tics; t++)
        {
            // The queue is a ring and the mask wraps the read position into it, which needs
            // INPUT_FIFO_TICS to be a power of two.
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][0] = scripted(t);
            // Player 1 gets the same script 500 tics ahead, so the two players' inputs differ. In
            // one-player runs the entry is filled but belongs to nobody in the chain.
            g_inputFifo[g_inputReadPos & (INPUT_FIFO_TICS - 1)][1] = scripted(t + 500);
            // An end one past the read position offers exactly one tic of input. It has to be set
            // after the records are in place and before the tic runs.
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
        // Closing is part of making the file: the tic counter in the header is only filled in at
        // this point, and playback takes its length from it.
        G_CloseDemoWrite();
        ASSERT_EQ(0, g_settings.demoMode);
    }
    // 0 when a recording that can no longer write stops with its message.
    int recordUntilWriteFails()
    {
        // With the signal ignored, a write over the limit returns an error. By default the signal
        // would end the process before the recording could react.
        signal(SIGXFSZ, SIG_IGN);
        G_BeginDemoWrite();
        const bool started = g_settings.demoMode == 1;
        // The limit is the file's size just after the start plus 100 bytes, so the start is
        // already written and a later block of input is what hits it.
        const rlim_t size = (rlim_t)readBytes(tree.path("work/qdemo001.qdm")).size() + 100;
        // Both the soft and the hard limit are lowered and they last for the rest of the process,
        // so this must only run in a child process.
        struct rlimit limit = {size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The loop ends as soon as the recording stops itself; 3000 tics is the bound in case it
        // does not.
        for (int32_t t = 0; t < 3000 && g_settings.demoMode == 1; t++)
            runGame(1, t);
        const std::string text = log.take();
        const bool stopped = g_settings.demoMode == 0 && text.find("writing demo 1 failed") != std::string::npos &&
                             !strcmp(g_quotes[122], "DEMO RECORDING STOPPED");
        // The log was taken from the console, so it is passed to stderr to be seen when the
        // child's result is wrong.
        fprintf(stderr, "%s", text.c_str());
        return started && stopped ? 0 : 1;
    }
    // A profiling run of demo 1 that ends the program; the report goes to stderr.
    void profileAndExit()
    {
        // The exit test matches its pattern against stderr, so console text has to be sent there.
        osdSetEchoSink([](const char *text) { fputs(text, stderr); });
        Demo_RequestProfiling(2, 1);
        g_demoNextNumber = 1;
        g_ticsEnabled = 0;
        // As the outer loop does: a demo played to its end starts the cycle again, which ends the program.
        for (int i = 0; i < 3 && G_PlaybackDemo(); i++)
        {
        }
        // Reached only if the profiling run did not end the program. Exit code 3 then fails the
        // test, which expects 0.
        fprintf(stderr, "returned\n");
        exit(3);
    }
    bool open(int32_t number = 1)
    {
        // Opening restores the demo's start state. On failure the mode is left alone, so a refused
        // demo does not look like one being played.
        if (!Demo_OpenForPlayback(number))
            return false;
        g_settings.demoMode = 2;
        Demo_SetPlaybackFlags(false);
        return true;
    }
    // Plays until the demo's last tic or a code; the hashes of the tics played.
    int32_t playAll(std::vector<uint32_t> &hashes, bool *outOfSync = nullptr)
    {
        // The counter starts at 1 and the total is the number of tics plus 1: a demo of 1000 tics
        // has a total of 1001 and runs this loop 1000 times.
        while (g_demoPlayback.currentTic < g_demoPlayback.totalTics)
        {
            // A tic that ends with a code adds no hash, so the size of hashes is the number of
            // tics that played properly.
            const int32_t code = Demo_PlayTic();
            if (code)
                return code;
            hashes.push_back(hash());
            // The playback's flag can go back to false once a diff repairs the state, so a single
            // true is kept for the caller. The caller starts it at false.
            if (outOfSync && g_demoPlayback.outOfSync)
                *outOfSync = true;
        }
        return 0;
    }
    void expectSameRun(const std::vector<uint32_t> &played, const std::vector<uint32_t> &expected,
                       const std::string &what, size_t offset = 0)
    {
        // Keeps the index into expected in range. A played run that is too short still passes, so
        // callers check its length themselves.
        ASSERT_LE(played.size() + offset, expected.size()) << what;
        for (size_t i = 0; i < played.size(); i++)
            if (played[i] != expected[i + offset])
            {
                // Only the first difference is reported, since the tics after it start from a
                // state that is already wrong. The printed tic counts from 1, and offset is added
                // because played may start later than expected.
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
        int32_t tics;
        const char *name;
    } cases[] = {
        {{1, 60, 1, 1, 1}, 0, 1000, "diffs every 60, compressed, seeds, not applied"},
        {{1, 60, 1, 1, 1}, 1, 1000, "diffs every 60, compressed, seeds, applied"},
        {{1, 60, 0, 0, 1}, 1, 400, "diffs every 60, plain, applied"},
        {{0, 60, 1, 1, 0}, 1, 400, "no diffs, no seeds"},
        {{1, 7, 1, 0, 1}, 1, 200, "diffs every 7, plain input"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings must be in place before recording, and demoplay_diffs before opening.
        use(c.s);
        record(c.tics);
        EXPECT_TRUE(tree.exists("work/qdemo001.qdm"));
        demoplay_diffs = c.playDiffs;
        ASSERT_TRUE(open()) << log.take();
        EXPECT_EQ(c.tics + 1, g_demoPlayback.totalTics);
        std::vector<uint32_t> played;
        bool outOfSync = false;
        EXPECT_EQ(0, playAll(played, &outOfSync)) << log.take();
        EXPECT_EQ((size_t)c.tics, played.size());
        expectSameRun(played, recorded, c.name);
        EXPECT_FALSE(outOfSync);
        EXPECT_EQ(DEMO_TIC_END, Demo_PlayTic()) << "the recording ends there";
        Demo_ClosePlayback();
        // A recording takes the first free number. Without removing the file, the next case would
        // record demo 2 and then play this old demo 1.
        unlink(tree.path("work/qdemo001.qdm").c_str());
    }
}

TEST_F(Demo, AnIndependentReaderWalksTheBlocks)
{
    use({1, 60, 1, 1, 1});
    record(1000);
    const Bytes f = readBytes(tree.path("work/qdemo001.qdm"));
    // Guards the fixed header offsets read below.
    ASSERT_GT(f.size(), 340u);
    EXPECT_EQ(1, f[25]) << "diffs";
    EXPECT_EQ(1, f[26]) << "diff compression";
    // Seeds are on and input compression is on: 1 * 2 + 1 = 3.
    EXPECT_EQ(3, f[27]) << "seeds x 2 | input compression";
    EXPECT_EQ(1001u, readLE32(&f[28])) << "the tic counter, patched at the end";
    EXPECT_EQ(0u, readLE32(&f[328])) << "no picture";
    const std::string command = "/usr/bin/python3 " THORNVEL_SOURCE_DIR "/tests/gt/net/demoreader.py '" +
                                tree.path("work/qdemo001.qdm") + "' 1 > '" + tree.path("reader.txt") + "'";
    ASSERT_EQ(0, system(command.c_str()));
    // The 1000 tics split into a first block of 59, fifteen of 60 and a last one of 41: 59 + 900 +
    // 41 = 1000. That makes 17 blocks with 16 diffs between them.
    EXPECT_EQ("header diffs 1 pack 1 flags 3 tics 1001\n"
              "diffs at 61 121 181 241 count 16\n"
              "blocks 59 60 60 60 count 17\n"
              "recorded 1000 header less one 1000\n"
              "end True\n",
              tree.read("reader.txt"));
}

TEST_F(Demo, SeedsShowADivergedPlaybackAndAppliedDiffsBringItBack)
{
    use({1, 60, 1, 1, 1});
    record(200);
    for (int32_t applied : {1, 0})
    {
        SCOPED_TRACE(applied ? "diffs applied" : "diffs read only");
        demoplay_diffs = applied;
        ASSERT_TRUE(open());
        // Flips one bit in the seed's top byte right after the start is restored, so the very
        // first tic already disagrees with the recorded seeds.
        g_randomSeed ^= 0x01000000u;
        ASSERT_EQ(0, Demo_PlayTic());
        EXPECT_TRUE(g_demoPlayback.outOfSync) << "the seed's top byte differs";
        // Starts the list with the tic just played, so that played[i] and recorded[i] still mean
        // the same tic.
        std::vector<uint32_t> played = {hash()};
        EXPECT_EQ(0, playAll(played));
        ASSERT_EQ(200u, played.size());
        // Entry 58 is the state after tic 59, the end of the first input block. Up to there
        // nothing has repaired the changed seed, in either case.
        EXPECT_NE(recorded[58], played[58]) << "the last tic before the first diff";
        if (applied)
        {
            // Drops the 59 hashes from before the diff and compares the rest with recorded from
            // entry 59 on. The applied diff replaces the diverged values, the seed among them, so
            // all later tics must match.
            expectSameRun(std::vector<uint32_t>(played.begin() + 59, played.end()), recorded, "after the diff", 59);
            EXPECT_FALSE(g_demoPlayback.outOfSync);
        }
        else
            EXPECT_NE(recorded.back(), played.back());
        Demo_ClosePlayback();
    }
}

TEST_F(Demo, SeekingForwardAndBackMeetsTheStraightRun)
{
    use({1, 60, 1, 1, 1});
    record(1000);
    ASSERT_TRUE(open());
    // Needed for a goal of 1, the start itself, for which recorded has no entry.
    const uint32_t start = hash();
    DemoPlayback &d = g_demoPlayback;
    // A goal is reached by Demo_PlayTic alone; a goal behind by Demo_SeekBack first.
    auto seek = [&](int32_t goal, const char *what)
    {
        d.goalTic = goal;
        // Does nothing for a goal that lies ahead. For a goal behind, the counter moves back to a
        // restore point at or before it, and the loop plays the rest.
        ASSERT_EQ(0, Demo_SeekBack()) << what;
        while (d.currentTic < goal)
            ASSERT_EQ(0, Demo_PlayTic()) << what;
        EXPECT_EQ(goal, d.currentTic) << what;
        EXPECT_EQ(0, d.goalTic) << what << ": the goal is cleared when reached";
        // At counter 451 the state is the one after 450 tics, which is recorded[449].
        EXPECT_EQ(goal == 1 ? start : recorded[goal - 2], hash()) << what;
    };
    // A seek mutes the sound effects until its goal is reached.
    g_settings.snd_enabled = 1;
    // 450 tics at 30 per second are the 15 seconds; the extra 1 is the counter's start value. The
    // goal has to be set before muting, and playing up to it brings the sound back.
    d.goalTic = 451;
    Demo_MuteForSeek();
    EXPECT_EQ(0, g_settings.snd_enabled);
    seek(451, "15 s forward from the start");
    EXPECT_EQ(1, g_settings.snd_enabled) << "the sound effects come back at the goal";
    seek(700, "on to 700");
    // Diff points lie 60 tics apart, so the seeks below take different ways: 690 is still past the
    // last one, while 100 lies before it.
    seek(690, "back to the last diff point (660)");
    seek(100, "back before it: from the start");
    seek(1, "back to the very start");
    seek(1001, "to the end");
    EXPECT_EQ(DEMO_TIC_END, Demo_PlayTic());
}

TEST_F(Demo, AnOldDemoOfTheSameInputsGivesTheGamesStates)
{
    // The old header names the players; the game's own run has the same name.
    snprintf(g_player[0].name, sizeof(g_player[0].name), "Player 0");
    // The game's run starts as a new game too: fresh players, then the new game's weapons.
    memset(g_playerState[0], 0, sizeof(PlayerState));
    g_playerState[0]->maxHealth = 100;
    Game_BeginNewGame(0, 0, 1);
    enter(false);
    // Matches what the old demo's aim byte of 0 sets on playback. With other aiming the firing
    // tics would go differently and the hashes would part.
    g_playerState[0]->autoAim = 1;
    g_playerState[0]->aimMode = 0;
    const std::vector<uint32_t> game = runGame(300);

    LegacyDemo old;
    for (int32_t t = 0; t < 300; t++)
        putLegacyRecord(old.records, scripted(t));
    // The reference hashes are already taken, so the old demo may now overwrite the game.
    tree.write("work/demo2.dmo", old.bytes());
    // A new game starts from fresh players, as the game's run did.
    memset(g_playerState[0], 0, sizeof(PlayerState));
    g_playerState[0]->maxHealth = 100;
    Demo_SelectFile("demo2.dmo");
    ASSERT_TRUE(open()) << log.take();
    EXPECT_EQ(1, g_demoLegacyFormat);
    EXPECT_EQ(301, g_demoPlayback.totalTics) << "the counter starts at 1";
    // An old demo holds inputs but no snapshot, so its level has to be entered like a new game
    // before the first tic. The playback flags are then set once more, because open() set them
    // before this entry.
    ASSERT_EQ(0, Demo_EnterLegacyLevel()) << log.take();
    Demo_SetPlaybackFlags(false);
    EXPECT_EQ(1, g_playerState[0]->autoAim);
    std::vector<uint32_t> played;
    ASSERT_EQ(0, playAll(played)) << log.take();
    EXPECT_EQ(300u, played.size());
    expectSameRun(played, game, "old demo");
    // Seeking back starts the old demo again from its level's start.
    g_demoPlayback.goalTic = 120;
    // With no snapshots to return to, the way back is the start of the level: the counter goes to
    // 1 and 119 tics are played to reach 120.
    ASSERT_EQ(0, Demo_SeekBack());
    EXPECT_EQ(1, g_demoPlayback.currentTic);
    while (g_demoPlayback.currentTic < 120)
        ASSERT_EQ(0, Demo_PlayTic());
    // Entry 118 is the state after 119 tics, which is counter value 120.
    EXPECT_EQ(game[118], hash()) << "back at tic 120";
}

TEST_F(Demo, OldRecordsBecomeInputRecords)
{
    // Every turn byte and the looks around zero, odd ones included: look shifts arithmetically.
    LegacyDemo old;
    std::vector<std::pair<int32_t, int32_t>> turnLook;
    // The remainder takes the sign of the turn, so the looks run from -9 to 3 and cover odd and
    // even values on both sides of zero.
    for (int32_t turn = -128; turn <= 127; turn++)
        turnLook.push_back({turn, (turn % 7) - 3});
    for (const auto &tl : turnLook)
    {
        // Turn and look, then fixed low-byte-first values: 0x34, 0x12 is 0x1234, 0xFE, 0xFF is -2,
        // and the last four bytes are 0x12345678.
        const uint8_t r[10] = {
            (uint8_t)(int8_t)tl.first, (uint8_t)(int8_t)tl.second, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12};
        old.records.insert(old.records.end(), r, r + 10);
    }
    tree.write("work/demo3.dmo", old.bytes());
    Demo_SelectFile("demo3.dmo");
    ASSERT_TRUE(open()) << log.take();
    ASSERT_EQ(0, Game_EnterLevel(PLAYERMODE_DEMO)) << log.take();
    for (const auto &tl : turnLook)
    {
        // Taken before the tic because playing it moves the read position on. Afterwards the same
        // expression would name the next entry.
        const int32_t row = g_inputReadPos & (INPUT_FIFO_TICS - 1);
        ASSERT_EQ(0, Demo_PlayTic());
        const InputRecord &r = g_inputFifo[row][0];
        EXPECT_EQ(tl.first * 2 * 65536, r.turning) << tl.first;
        // The shift rounds down where a division would round towards zero: a look of -3 gives -2,
        // not -1.
        EXPECT_EQ((tl.second >> 1) * 65536, r.horizon) << tl.second;
        EXPECT_EQ(0x1234, r.velocityX);
        EXPECT_EQ(-2, r.velocityY);
        EXPECT_EQ(0x12345678u, r.bits);
        EXPECT_EQ(0, r.movement);
    }
}

TEST_F(Demo, UnusableOldHeadersAreRefused)
{
    Bytes tic;
    putLegacyRecord(tic, scripted(0));
    const struct
    {
        const char *name;
        void (*change)(LegacyDemo &);
    } cases[] = {
        {"players 0", [](LegacyDemo &o) { o.players = 0; }},
        {"players 17", [](LegacyDemo &o) { o.players = 17; }},
        {"players -1", [](LegacyDemo &o) { o.players = -1; }},
        {"records not whole tics",
         [](LegacyDemo &o)
         {
             // Three records for two players are one and a half tics, and a count has to be a
             // multiple of the players.
             o.players = 2;
             o.recordCount = 3;
         }},
        {"records negative", [](LegacyDemo &o) { o.recordCount = -5; }},
        {"format of GT data", [](LegacyDemo &o) { o.format = 108; }},
        {"foreign format", [](LegacyDemo &o) { o.format = 'x'; }},
        {"episode 8", [](LegacyDemo &o) { o.episode = 8; }},
        {"level 64", [](LegacyDemo &o) { o.level = 64; }},
        {"undefined level", [](LegacyDemo &o) { o.level = 5; }},
        {"skill 7", [](LegacyDemo &o) { o.skill = 7; }},
        {"game type 5", [](LegacyDemo &o) { o.gameType = 5; }},
        {"map name unterminated", [](LegacyDemo &o) { o.terminateMap = false; }},
        {"map name leaving the tree", [](LegacyDemo &o) { o.mapName = "../up.map"; }},
        {"map name absolute", [](LegacyDemo &o) { o.mapName = "/etc/x.map"; }},
        {"header short", [](LegacyDemo &o) { o.format = 0; }},
    };
    for (const auto &c : cases)
    {
        LegacyDemo o;
        o.records = tic;
        // Two records make one whole tic for two players as well, so a refusal comes from the
        // changed field and not from the data behind it.
        o.records.insert(o.records.end(), tic.begin(), tic.end());
        c.change(o);
        Bytes b = o.bytes();
        // These two cases cannot be set through LegacyDemo and are made in the finished bytes: a
        // file of 500 bytes, shorter than the 542-byte header, and a negative record count.
        if (!strcmp(c.name, "header short"))
            b.resize(500);
        else if (o.recordCount == -5)
            writeLE32(&b[0], (uint32_t)-5);
        tree.write("work/bad.dmo", b);
        Demo_SelectFile("bad.dmo");
        EXPECT_FALSE(open()) << c.name;
        // A refused demo must not leave its file open, and -1 is the handle's closed value.
        EXPECT_EQ(-1, g_demoPlaybackHandle) << c.name;
    }
    // Format 117 belongs to the first game's data: with GT data loaded it is refused, 108 taken.
    GameFlags = formGameFlags(0x40);
    // The default format is 117, so this demo differs from the one taken below in its format
    // number and the name part that comes with it.
    LegacyDemo first;
    first.records = tic;
    tree.write("work/first.dmo", first.bytes());
    Demo_SelectFile("first.dmo");
    EXPECT_FALSE(open());
    LegacyDemo gt;
    gt.format = 108;
    gt.records = tic;
    tree.write("work/gt.dmo", gt.bytes());
    Demo_SelectFile("gt.dmo");
    EXPECT_TRUE(open());
}

size_t findTag(const Bytes &b, const char *tag, size_t from)
{
    // Only the first four characters of tag are compared. Written as i + 4 <= size, the test also
    // holds for buffers shorter than four bytes, where size - 4 would wrap round.
    for (size_t i = from; i + 4 <= b.size(); i++)
        if (!memcmp(&b[i], tag, 4))
            return i;
    return std::string::npos;
}

TEST_F(Demo, DamagedDemosEndWithTheirCode)
{
    // Plain input and plain diffs, so that the blocks can be found and damaged by offset.
    use({1, 60, 0, 0, 1});
    record(130);
    const Bytes good = readBytes(tree.path("work/qdemo001.qdm"));
    // The start snapshot ends with the text savegame_end. Searching for its first four letters
    // from 332, behind the header, and adding the full length gives the offset of the first block.
    const size_t end = findTag(good, "save", 332) + strlen("savegame_end");
    ASSERT_EQ(0, memcmp(&good[end], "sYnC", 4));
    // From end on the file has a 4-byte tag, a 2-byte count, 59 seed bytes and then records of 20
    // bytes. The cuts below are worked out from this, so end + 6 + 59 + 20 * 30 stops after 30 of
    // the 59 records.
    ASSERT_EQ(59u, readLE16(&good[end + 4]));
    const size_t diff = findTag(good, "dIfF", end);
    ASSERT_NE(std::string::npos, diff);
    // Skips the diff's 4-byte tag, its 4-byte length and the body of that length, which only works
    // because diffs are stored plain here.
    const size_t afterDiff = diff + 8 + readLE32(&good[diff + 4]);
    ASSERT_EQ(0, memcmp(&good[afterDiff], "sYnC", 4));
    const struct
    {
        const char *name;
        // A std::function, since these changes capture the offsets found above; a plain function
        // pointer cannot hold them.
        std::function<void(Bytes &)> change;
        int32_t code;
    } cases[] = {
        {"no tag after the tables", [&](Bytes &b) { b.resize(end + 2); }, 2},
        {"a foreign tag", [&](Bytes &b) { memcpy(&b[end], "sYnK", 4); }, 12},
        {"count 0", [&](Bytes &b) { b[end + 4] = b[end + 5] = 0; }, 5},
        {"count 2521", [&](Bytes &b) { b[end + 4] = 2521 & 0xFF, b[end + 5] = 2521 >> 8; }, 5},
        {"count short", [&](Bytes &b) { b.resize(end + 5); }, 3},
        {"seeds short", [&](Bytes &b) { b.resize(end + 6 + 30); }, 3},
        {"records short", [&](Bytes &b) { b.resize(end + 6 + 59 + 20 * 30); }, 5},
        {"diff short", [&](Bytes &b) { b.resize(diff + 6); }, 6},
        {"diff larger than any", [&](Bytes &b) { writeLE32(&b[diff + 4], 0x7FFFFFF0u); }, 6},
        {"diff body short", [&](Bytes &b) { b.resize(diff + 8 + 10); }, 6},
        {"nothing after the diff", [&](Bytes &b) { b.resize(afterDiff + 2); }, 7},
        {"no records after the diff", [&](Bytes &b) { memcpy(&b[afterDiff], "EnD!", 4); }, 8},
        {"their count short", [&](Bytes &b) { b.resize(afterDiff + 5); }, 9},
        {"their records short", [&](Bytes &b) { b.resize(afterDiff + 6 + 60 + 20); }, 11},
    };
    for (const auto &c : cases)
    {
        Bytes b = good;
        c.change(b);
        tree.write("work/qdemo001.qdm", b);
        // Each change lies behind the start snapshot, so opening must still succeed and the code
        // has to come from playing.
        ASSERT_TRUE(open()) << c.name << ": " << log.take();
        std::vector<uint32_t> played;
        EXPECT_EQ(c.code, playAll(played)) << c.name << ": " << log.take();
        Demo_ClosePlayback();
    }
    {
        // Diffs not recorded: a diff tag is foreign.
        Bytes b = good;
        // Byte 25 is the header's diff setting. The blocks themselves stay as they were, so the
        // first 59 tics play before the diff tag is met.
        b[25] = 0;
        tree.write("work/qdemo001.qdm", b);
        ASSERT_TRUE(open());
        std::vector<uint32_t> played;
        EXPECT_EQ(12, playAll(played));
        EXPECT_EQ(59u, played.size());
        Demo_ClosePlayback();
    }
    {
        // Compressed records whose block is damaged.
        use({1, 60, 0, 1, 1});
        // Frees number 1, so that the new recording lands in the file read below.
        unlink(tree.path("work/qdemo001.qdm").c_str());
        record(10);
        Bytes b = readBytes(tree.path("work/qdemo001.qdm"));
        const size_t at = findTag(b, "save", 332) + strlen("savegame_end");
        ASSERT_EQ(10u, readLE16(&b[at + 4]));
        // Behind the tag and count come 10 seed bytes, one per tic, so this overwrites the first
        // four bytes of the compressed records.
        writeLE32(&b[at + 6 + 10], 3);
        tree.write("work/qdemo001.qdm", b);
        ASSERT_TRUE(open());
        std::vector<uint32_t> played;
        EXPECT_EQ(4, playAll(played)) << log.take();
        Demo_ClosePlayback();
    }
}

TEST_F(Demo, DamagedStartsAreRefused)
{
    use({1, 60, 0, 0, 1});
    record(20);
    const Bytes good = readBytes(tree.path("work/qdemo001.qdm"));
    const struct
    {
        const char *name;
        std::function<void(Bytes &)> change;
        int32_t code;
    } cases[] = {
        {"header short", [](Bytes &b) { b.resize(300); }, -1},
        {"foreign magic", [](Bytes &b) { b[0] = 'X'; }, -2},
        {"snapshot size 4: the tables do not fit", [](Bytes &b) { writeLE32(&b[32], 4); }, 5},
        {"snapshot size huge", [](Bytes &b) { writeLE32(&b[32], 0x7FFFFFFFu); }, 6},
        {"snapshot size negative", [](Bytes &b) { writeLE32(&b[32], 0xFFFFFFFFu); }, 6},
        {"two players in the header", [](Bytes &b) { b[68] = 2; }, 9},
        {"tables cut short", [](Bytes &b) { b.resize(2000); }, 5},
    };
    for (const auto &c : cases)
    {
        Bytes b = good;
        c.change(b);
        tree.write("work/qdemo001.qdm", b);
        // Empties the log, so that the message looked for below can only come from this case.
        log.take();
        // The running game differs from the demo's start, so that a half-read start would show.
        g_randomSeed += 12345;
        // Taken after the seed was changed: a start that was refused but partly restored would
        // give another hash.
        const uint32_t before = hash();
        EXPECT_FALSE(open()) << c.name;
        EXPECT_EQ(-1, g_demoPlaybackHandle) << c.name;
        EXPECT_EQ(before, hash()) << c.name << ": the game is as it was";
        EXPECT_NE(std::string::npos,
                  log.take().find("There were errors opening demo 1 (code: " + std::to_string(c.code) + ")."))
            << c.name;
    }
}

TEST_F(Demo, ARestoreThatFailsItsCheckPutsTheStartBack)
{
    use({1, 60, 0, 0, 1});
    record(130);
    ASSERT_TRUE(open());
    // The hash of the restored start is what the game has to fall back to at the end.
    const uint32_t start = hash();
    std::vector<uint32_t> played;
    // Counter value 128 lies past the second diff, so that diff's snapshot is the one a short step
    // back returns to.
    while (g_demoPlayback.currentTic < 128)
        ASSERT_EQ(0, Demo_PlayTic());
    // Back to the diff read at tic 120, whose snapshot is damaged: every index far out of range.
    g_demoPlayback.goalTic = 125;
    // Succeeds because it only prepares the return. The state is restored from svsnapshot by the
    // next Demo_PlayTic, so the damage below has to be done between the two calls.
    ASSERT_EQ(0, Demo_SeekBack());
    memset(svsnapshot, 0x7F, (size_t)svsnapsiz);
    EXPECT_EQ(-1, Demo_PlayTic());
    EXPECT_NE(std::string::npos, log.take().find("sv_updatestate() returned"));
    // The failed restore may have left bad indices behind. A valid state shows that the world was
    // rebuilt and not left half changed.
    EXPECT_EQ(0, sv_validatestate()) << "the world is whole";
    EXPECT_EQ(start, hash()) << "and it is the demo's start";
}

TEST_F(Demo, StartingAndStoppingARecordingShowsItsQuotes)
{
    g_settings.gameMessages = 1;
    enter(false);
    G_BeginDemoWrite();
    EXPECT_STREQ("DEMO 1 RECORDING STARTED", g_quotes[122]);
    EXPECT_EQ(122, g_playerState[0]->quoteId);
    EXPECT_EQ(1, g_settings.demoMode);
    EXPECT_EQ(1, g_settings.menuDemoMode);
    runGame(3);
    G_CloseDemoWrite();
    EXPECT_STREQ("DEMO RECORDING STOPPED", g_quotes[122]);
    EXPECT_EQ(0, g_settings.demoMode);
    EXPECT_EQ(0, g_settings.menuDemoMode);
    // Three tics on a counter that starts at 1 give 4.
    EXPECT_EQ(4u, readLE32(&readBytes(tree.path("work/qdemo001.qdm"))[28]));
    // The next recording takes the next free number; closing twice does nothing more.
    G_BeginDemoWrite();
    EXPECT_STREQ("DEMO 2 RECORDING STARTED", g_quotes[122]);
    G_CloseDemoWrite();
    // A marker text: if the second close did any work, it would replace this with its own message.
    snprintf(g_quotes[122], MAXQUOTELEN, "untouched");
    G_CloseDemoWrite();
    EXPECT_STREQ("untouched", g_quotes[122]);
}

TEST_F(Demo, ADeadPlayerRecordsNothing)
{
    enter(false);
    // A sprite with no health left in extra is how the recording sees a dead player.
    spriteArray[g_playerState[0]->spriteIndex].extra = 0;
    G_BeginDemoWrite();
    EXPECT_STREQ("CANNOT START DEMO RECORDING WHEN DEAD!", g_quotes[122]);
    EXPECT_EQ(0, g_settings.demoMode);
    EXPECT_FALSE(tree.exists("work/qdemo001.qdm"));
}

TEST_F(Demo, WithEveryNameTakenNothingStartsOrShows)
{
    enter(false);
    // Numbers 1 to 999 are all that fit the three-digit name, so no free one is left.
    for (int i = 1; i <= 999; i++)
    {
        char name[32];
        snprintf(name, sizeof(name), "work/qdemo%03d.qdm", i);
        tree.write(name, std::string("taken"));
    }
    snprintf(g_quotes[122], MAXQUOTELEN, "untouched");
    // Asked for by a level entry, which set the state already.
    g_settings.demoMode = g_settings.menuDemoMode = 1;
    G_BeginDemoWrite();
    EXPECT_EQ(0, g_settings.demoMode);
    EXPECT_EQ(0, g_settings.menuDemoMode);
    G_CloseDemoWrite();
    EXPECT_STREQ("untouched", g_quotes[122]) << "nothing started, nothing stopped";
    // The last name still has its old content, so running out of numbers did not overwrite a file.
    EXPECT_EQ("taken", tree.read("work/qdemo999.qdm"));
}

TEST_F(Demo, ASaveDirectoryTooLongFailsWithItsMessage)
{
    enter(false);
    snprintf(modDirectory, sizeof(modDirectory), "%s", std::string(250, 'd').c_str());
    G_BeginDemoWrite();
    // Put back at once, so that the long directory does not reach later tests.
    snprintf(modDirectory, sizeof(modDirectory), "/");
    EXPECT_NE(std::string::npos, log.take().find("Couldn't start demo writing: INTERNAL ERROR: file name too long\n"));
    EXPECT_STREQ("FAILED STARTING DEMO RECORDING. SEE OSD FOR DETAILS.", g_quotes[122]);
    EXPECT_EQ(0, g_settings.demoMode);
}

// The exit test runs its statement in a child process, so the ignored signal and the lowered file
// limit end with it and other tests can still write files.
TEST_F(Demo, AFailedWriteStopsTheRecording)
{
    enter(false);
    // In a child with a file size limit: the start is written, a later block is not.
    EXPECT_EXIT(exit(recordUntilWriteFails()), ::testing::ExitedWithCode(0), "");
}

TEST_F(Demo, AProfilingRunReportsAndEndsTheProgram)
{
    use({1, 60, 1, 1, 1});
    // 90 tics at 30 per second are the 3 seconds in the report. The measured times vary from run
    // to run, so the pattern only fixes their form.
    record(90);
    EXPECT_EXIT(profileAndExit(), ::testing::ExitedWithCode(0),
                "demo 1 duration: 0 min 3 sec\n"
                "== demo 1: 90 gametics\n"
                "== demo 1 game times: [0-9.]+ ms \\([0-9.]+ us/gametic\\)\n"
                "== demo 1: 180 frames \\(1 frames/gametic\\)\n"
                "== demo 1 drawrooms times: [0-9.]+ s \\([0-9.]+ ms/frame\\)\n"
                "== demo 1 drawrest times: [0-9.]+ s \\([0-9.]+ ms/frame\\)\n");
}

TEST_F(Demo, TwoPlayersPlayBackAndTheirBlocksHoldWholeTics)
{
    // The second player joins before the level is entered, so the recording's snapshot and header
    // both hold two players. The chain is then 0, 1, end.
    Player_Allocate(1);
    memset(g_playerState[1], 0, sizeof(PlayerState));
    g_playerState[1]->maxHealth = 100;
    g_numPlayers = 2;
    g_playerListNext[0] = 1;
    use({1, 60, 0, 0, 1});
    record(130);
    const Bytes good = readBytes(tree.path("work/qdemo001.qdm"));
    EXPECT_EQ(2, good[68]) << "the header's player count";
    const size_t end = findTag(good, "save", 332) + strlen("savegame_end");
    // The count is of records, not tics: 59 tics times two players.
    ASSERT_EQ(118u, readLE16(&good[end + 4])) << "59 tics of two players";
    ASSERT_TRUE(open()) << log.take();
    std::vector<uint32_t> played;
    EXPECT_EQ(0, playAll(played)) << log.take();
    expectSameRun(played, recorded, "two players");
    Demo_ClosePlayback();

    Bytes b = good;
    // One less than 118 leaves one player without a record in the last tic. The high byte is 0, so
    // changing the low byte is enough.
    b[end + 4] = 117;
    tree.write("work/qdemo001.qdm", b);
    ASSERT_TRUE(open());
    played.clear();
    EXPECT_EQ(5, playAll(played)) << "a count of half a tic";
    Demo_ClosePlayback();

    // The tables' chain must hold the header's players.
    g_numPlayers = 1;
    g_playerListNext[0] = -1;
    b = good;
    // The header now says one player while the snapshot's chain still links two, and opening has
    // to notice that they disagree.
    b[68] = 1;
    tree.write("work/qdemo001.qdm", b);
    log.take();
    EXPECT_FALSE(open());
    EXPECT_NE(std::string::npos, log.take().find("There were errors opening demo 1 (code: 9)."));
}

TEST_F(Demo, AGameStartedDuringPlaybackKeepsItsRecording)
{
    // A diff every 7 tics makes sure that a recording of only 20 tics contains one.
    use({1, 7, 0, 0, 1});
    record(20);
    ASSERT_TRUE(open());
    // A new game from the menu that records, then the cycle closing the demo it sees ended.
    enter(true);
    ASSERT_EQ(1, g_settings.demoMode);
    // The playback's own demo is gone by now. Closing it must not touch demoMode or the snapshot
    // buffers, which belong to the new recording.
    Demo_ClosePlayback();
    EXPECT_EQ(1, g_settings.demoMode);
    EXPECT_NE(nullptr, svsnapshot) << "the recording's snapshot stays";
    runGame(20);
    G_CloseDemoWrite();
    // Demo 1 is already on disk, so the new recording is number 2.
    const Bytes b = readBytes(tree.path("work/qdemo002.qdm"));
    EXPECT_NE(std::string::npos, findTag(b, "dIfF", 332)) << "its diffs were written";
}

TEST(DemoTimer, TheTimerTexts)
{
    // Times are whole seconds at 30 tics each, rounded down: 3725 tics are 124 seconds, shown as
    // 02:04. From 59 to 120 there are 61 tics left, shown as 2 seconds. Minutes do not roll over
    // into hours, as 60:00 shows.
    const struct
    {
        int32_t current, total;
        uint8_t paused;
        const char *elapsed, *remaining;
    } cases[] = {
        {3725, 3725, 0, "02:04", "-00:00"},
        {1, 1801, 1, "00:00", "-01:00   ^15PAUSED"},
        {59, 120, 0, "00:01", "-00:02"},
        {108000, 216030, 0, "60:00", "-60:01"},
    };
    for (const auto &c : cases)
    {
        g_demoPlayback = {};
        g_demoPlayback.currentTic = c.current;
        g_demoPlayback.totalTics = c.total;
        g_demoPlayback.paused = c.paused;
        char elapsed[16], remaining[32];
        Demo_TimerTexts(elapsed, remaining);
        EXPECT_STREQ(c.elapsed, elapsed) << c.current;
        EXPECT_STREQ(c.remaining, remaining) << c.current;
    }
    // The timer test has no fixture to clean up after it, so it clears the shared playback state
    // itself.
    g_demoPlayback = {};
}

// The cycle's menu frame serves the network: a client whose server starts the game in that frame is in the game
// when the cycle ends, its tics running and its menu closed.
TEST_F(Demo, AGameTheMenuFrameOfTheCycleEntersKeepsItsTics)
{
    enter(false);
    fakenet::fake.reset();
    Net_SetTransport(&fakenet::transport);
    // The control handlers have to be installed on the fake transport before joining, as the
    // packet below reaches the game through them.
    Net_InstallControl();
    Net_JoinServer("127.0.0.1");
    ASSERT_EQ(1, g_netClientConnected);
    // The client is player 1 and the server player 0, so the checks at the end look at player 1's
    // mode.
    g_myPlayer = 1;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = 2;
    for (int32_t i = 0; i < 2; i++)
    {
        Player_Allocate(i);
        g_player[i].connected = 1;
        g_playerListNext[i] = i + 1 < 2 ? i + 1 : -1;
    }
    g_playerState[1]->modeFlags = 0;
    // At the title no level was played: the new game shows no score sheet first.
    const int16_t lastLevel = g_settings.lastLevel;
    // Restored at the end along with the entry hook and the player counts, because other tests
    // share these globals.
    g_settings.lastLevel = -1;
    NetGameOptions o = {};
    o.type = g_netControlTypes.newGame;
    Net_PackGameOptions(&o, false);
    // Only queued here, as if sent by peer 0. It is handled when the network is served, which must
    // happen within the cycle's menu frame.
    fakenet::fake.receive(0, g_netProtocol.channelControl,
                          std::vector<uint8_t>((const uint8_t *)&o, (const uint8_t *)&o + sizeof(o)));
    // Static, so that the lambda can count without capturing. Only a lambda without captures
    // converts to the hook's plain function pointer. It is reset by hand because a static keeps
    // its value if the test runs again.
    static int32_t entered;
    entered = 0;
    int32_t (*const realEntry)(int32_t) = Net_EnterLevelHook;
    // What the level entry leaves behind that the cycle could undo.
    Net_EnterLevelHook = [](int32_t)
    {
        entered++;
        g_playerState[g_myPlayer]->modeFlags = PLAYERMODE_GAME;
        g_ticsEnabled = 1;
        return 0;
    };
    // Off beforehand, so a value of 1 at the end can only be what the level entry set and the
    // cycle left alone.
    g_ticsEnabled = 0;
    g_demoNextNumber = 1;
    EXPECT_EQ(0, G_PlaybackDemo());
    EXPECT_EQ(1, entered) << "the new game came in the cycle's menu frame";
    EXPECT_EQ(1, g_ticsEnabled);
    EXPECT_EQ(PLAYERMODE_GAME, g_playerState[1]->modeFlags);
    Net_EnterLevelHook = realEntry;
    g_settings.lastLevel = lastLevel;
    Net_CloseConnections();
    // Back to a single local player, which is the state TearDown and later tests expect.
    g_myPlayer = 0;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = 1;
    g_player[1].connected = 0;
    g_playerListNext[0] = -1;
}

TEST_F(Demo, TheCycleWithoutDemosOrWithOnlyDamagedOnesShowsTheMenu)
{
    enter(false);
    g_ticsEnabled = 0;
    g_demoNextNumber = 1;
    EXPECT_EQ(0, G_PlaybackDemo());
    EXPECT_NE(0, g_playerState[0]->modeFlags & PLAYERMODE_MENU);
    EXPECT_EQ(0, g_settings.demoMode);

    use({0, 60, 1, 1, 1});
    record(30);
    Bytes b = readBytes(tree.path("work/qdemo001.qdm"));
    const size_t end = findTag(b, "save", 332) + strlen("savegame_end");
    // The damage lies just behind the start snapshot, so the demo opens and then fails at its
    // first block with the code for an unknown tag.
    memcpy(&b[end], "junk", 4);
    tree.write("work/qdemo001.qdm", b);
    // The first cycle left the menu flag set. Clearing it makes the check below speak for the
    // second cycle.
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    g_ticsEnabled = 0;
    // A profiling run plays a tic every frame: the tests' clock stands still.
    Demo_RequestProfiling(1, 0);
    log.take();
    EXPECT_EQ(0, G_PlaybackDemo());
    EXPECT_NE(std::string::npos, log.take().find("^10^S0Demo 1 is corrupt (code 12).\n"));
    EXPECT_NE(0, g_playerState[0]->modeFlags & PLAYERMODE_MENU);
    EXPECT_EQ(-1, g_demoPlaybackHandle);
    EXPECT_EQ(0, g_settings.demoMode);
}

} // namespace
