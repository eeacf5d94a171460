// The lock-step exchange over a transport without sockets: deltas of every field, the master's and the client's
// tic packets byte for byte, the lag reports with the delay and clock adaptation, the ready handshake, a player
// who leaves, and a hostile peer whose forged, oversized and early packets change nothing.
#include "faketransport.h"

#include "capture.h"
#include "game.h"
#include "gamestate.h"
#include "mainloop.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "netinput.h"
#include "network.h"
#include "playerstate.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using fakenet::fake;
using Bytes = std::vector<uint8_t>;

namespace
{

#if !THORNVEL_GL

InputRecord record(uint32_t bits, int16_t fwd, int16_t side, int32_t turn, int32_t horizon, uint8_t extra)
{
    InputRecord r = {};
    r.bits = bits;
    r.velocityX = fwd;
    r.velocityY = side;
    r.turning = turn;
    r.horizon = horizon;
    r.movement = extra;
    return r;
}

struct DeltaCase
{
    const char *what;
    InputRecord now;
    uint16_t mask;
    Bytes fields;
};

TEST(TicDelta, EachFieldHasItsMaskBitAndBytesInOrder)
{
    const InputRecord base = record(0x11223344u, 10, -20, 0x01020304, 0x05060708, 9);
    auto with = [&](auto change)
    {
        InputRecord r = base;
        change(r);
        return r;
    };
    const DeltaCase cases[] = {
        {"unchanged", base, 0, {}},
        {"forward", with([](InputRecord &r) { r.velocityX = -2; }), 0x001, {0xFE, 0xFF}},
        {"sideways", with([](InputRecord &r) { r.velocityY = 0x1234; }), 0x002, {0x34, 0x12}},
        {"turn", with([](InputRecord &r) { r.turning = -1; }), 0x004, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"bits byte 0", with([](InputRecord &r) { r.bits ^= 0x000000FFu; }), 0x008, {0xBB}},
        {"bits byte 1", with([](InputRecord &r) { r.bits ^= 0x0000FF00u; }), 0x010, {0xCC}},
        {"bits byte 2", with([](InputRecord &r) { r.bits ^= 0x00FF0000u; }), 0x020, {0xDD}},
        {"bits byte 3", with([](InputRecord &r) { r.bits ^= 0xFF000000u; }), 0x040, {0xEE}},
        {"horizon", with([](InputRecord &r) { r.horizon = 0x7F000001; }), 0x080, {0x01, 0x00, 0x00, 0x7F}},
        {"extra", with([](InputRecord &r) { r.movement = 0x80; }), 0x100, {0x80}},
        {"all, in field order",
         record(0xEEDDCCBBu, 1, 2, 3, 4, 5),
         0x1FF,
         {1, 0, 2, 0, 3, 0, 0, 0, 0xBB, 0xCC, 0xDD, 0xEE, 4, 0, 0, 0, 5}},
    };
    for (const DeltaCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint16_t mask = Net_InputDeltaMask(c.now, base);
        EXPECT_EQ(c.mask, mask);
        EXPECT_EQ(c.fields.size(), Net_InputDeltaBytes(mask));
        uint8_t out[32];
        const size_t n = Net_WriteInputDelta(mask, c.now, out);
        EXPECT_EQ(c.fields, Bytes(out, out + n));
        InputRecord back = base;
        EXPECT_EQ(n, Net_ReadInputDelta(mask, out, &back));
        EXPECT_EQ(0, memcmp(&back, &c.now, sizeof(back))) << "the receiver rebuilds the record";
    }
}

TEST(TicDelta, Crc16Vectors)
{
    Net_MakeCrc16Table();
    EXPECT_EQ(0x1021, g_netCrc16Table[1]);
    EXPECT_EQ(0x9188, g_netCrc16Table[0x80]);
    EXPECT_EQ(0x1021, Net_Crc16Add(0, 0x01));
    uint16_t crc = 0;
    for (const char *c = "123456789"; *c; c++)
        crc = Net_Crc16Add(crc, (uint8_t)*c);
    EXPECT_EQ(0x31C3, crc) << "CRC-16/XMODEM of the check string";
}

// The scripted local input of each gathered tic.
std::vector<InputRecord> g_script;
size_t g_scriptAt = 0;

void scriptedInput(int32_t)
{
    if (g_scriptAt < g_script.size())
        g_localInput = g_script[g_scriptAt++];
}

struct TicExchange : ::testing::Test
{
    ConsoleCapture console;

    void SetUp() override
    {
        fake.reset();
        Net_SetTransport(&fakenet::transport);
        Net_InstallControl();
        Net_InstallTicExchange();
        Net_MakeCrc16Table();
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
        {
            g_player[i].connected = 0;
            g_player[i].readyCount = 0;
            g_playerListNext[i] = -1;
        }
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_netSlotCount = 1;
        g_netPassword[0] = 0;
        g_disconnectRequest = 0;
        g_quitState = 0;
        g_inputAverageCount = 1;
        Player_Allocate(0);
        g_playerState[0]->modeFlags = PLAYERMODE_MENU;
        Net_UserQuoteHook = [](const char *) {};
        Net_PlaySoundHook = [](const char *) {};
        Net_WaitFrameHook = [] {};
        g_buildLocalInput = scriptedInput;
        g_script.clear();
        g_scriptAt = 0;
        g_ticsEnabled = 1;
        memset(g_inputFifo, 0, sizeof(g_inputFifo));
        memset(&totalclock, 0, sizeof(totalclock));
    }
    void TearDown() override
    {
        fake.queue.clear();
        Net_CloseConnections();
        Net_SetTransport(nullptr);
        Net_UserQuoteHook = nullptr;
        Net_PlaySoundHook = nullptr;
        Net_ControlPacketHook = nullptr;
        Net_TicPacketHook = nullptr;
        Net_WaitFrameHook = nullptr;
        g_buildLocalInput = nullptr;
        g_netTic = NetTicState{};
    }

    // A server with players 1 .. n - 1 on peers 1 .. n - 1, the level's exchange reset.
    void serverWith(int32_t players)
    {
        g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
        ASSERT_NE(nullptr, g_netServerHost);
        for (int32_t p = 1; p < players; p++)
        {
            fake.connect(p);
            Net_ServerService();
            Bytes nonce(fake.sent.back().data.begin() + 2, fake.sent.back().data.end());
            const uint32_t r = Net_HelloResponse("", nonce.data());
            fake.receive(p, g_netProtocol.channelControl,
                         {g_netProtocol.hello, (uint8_t)Net_ProtocolVersion(), (uint8_t)(Net_ProtocolVersion() >> 8), 1,
                          0, (uint8_t)r, (uint8_t)(r >> 8), (uint8_t)(r >> 16), (uint8_t)(r >> 24), 0});
            Net_ServerService();
            ASSERT_EQ(p, Net_PeerPlayer(p));
        }
        ASSERT_EQ(players, g_settings.playerCount);
        g_playerState[0]->modeFlags = PLAYERMODE_GAME; // the level is being entered
        Net_ResetTicState();
        fake.sent.clear();
        console.take();
    }
    // The master's handshake with every client ready.
    void handshake(int32_t players)
    {
        for (int32_t p = 1; p < players; p++)
            tic(p, {(uint8_t)p, NET_TIC_READY});
        Net_WaitForPlayers();
        ASSERT_EQ(1, g_netTic.ticsOpen);
        fake.sent.clear();
        console.take();
    }
    // A client that holds the slot and sees the counts, its handshake done.
    void clientAs(int32_t index, int32_t players)
    {
        Net_JoinServer("127.0.0.1");
        ASSERT_EQ(1, g_netClientConnected);
        g_myPlayer = index;
        g_numPlayers = g_settings.playerCount = g_netSlotCount = players;
        for (int32_t i = 0; i < players; i++)
        {
            Player_Allocate(i);
            g_player[i].connected = 1;
            g_playerListNext[i] = i + 1 < players ? i + 1 : -1;
        }
        g_playerState[index]->modeFlags = PLAYERMODE_GAME;
        Net_ResetTicState();
        fake.receive(0, g_netProtocol.channelTic, {0, NET_TIC_READY});
        Net_WaitForPlayers();
        ASSERT_EQ(1, g_netTic.ticsOpen);
        fake.sent.clear();
        console.take();
    }
    void tic(int32_t peer, Bytes packet)
    {
        fake.receive(peer, g_netProtocol.channelTic, std::move(packet));
        if (g_netServerHost)
            Net_ServerService();
        else
            Net_ClientService();
    }
    std::vector<Bytes> sentTo(int32_t peer)
    {
        std::vector<Bytes> out;
        for (fakenet::Sent &s : fake.take(peer))
            if (s.channel == g_netProtocol.channelTic)
                out.push_back(s.data);
        return out;
    }
    // Runs a game tic's share of the exchange: the rows into the inputs, the count, the sync values.
    void runTic()
    {
        g_inputReadPos++;
        Net_StoreSyncValues();
    }
};

TEST_F(TicExchange, MasterWaitsWithNothingThenSendsEveryTicWithLagBytesEvery32nd)
{
    serverWith(2);
    handshake(2);
    g_script = {record(0x00010000u, 100, 0, 0, 0, 0), record(0x00010000u, 100, 0, 0, 0, 0)};
    Net_GatherTicInput();
    EXPECT_EQ((std::vector<Bytes>{{0, NET_TIC_NOTHING}}), sentTo(1)) << "the client's tic 0 is missing";

    // The client's tic 0: forward 7, then its sync bytes (none yet).
    tic(1, {1, NET_TIC_CLIENT, 0x01, 0x00, 7, 0});
    EXPECT_EQ(1, g_player[1].inputFifoEnd);
    EXPECT_EQ(7, g_inputFifo[0][1].velocityX);
    Net_GatherTicInput();
    // Tic 0 went with this gathering: lag byte (client 1 lags 0), masks of 0 and 1, their fields.
    const std::vector<Bytes> sent = sentTo(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((Bytes{0, NET_TIC_MASTER, 0, 0x21, 0x00, 0x01, 0x00, 100, 0, 0x01, 7, 0}), sent[0]);
    EXPECT_EQ(1, g_netTic.sendPosition);

    // Tic 1: unchanged records are two zero masks and no lag byte.
    tic(1, {1, NET_TIC_CLIENT, 0x00, 0x00});
    Net_GatherTicInput();
    EXPECT_EQ((std::vector<Bytes>{{0, NET_TIC_MASTER, 0, 0, 0, 0}}), sentTo(1));
}

TEST_F(TicExchange, MasterAppendsItsSyncBytesAtMostFourTics)
{
    serverWith(2);
    handshake(2);
    for (int32_t i = 0; i < 6; i++)
        runTic();
    // Six tics of sync values are pending; the first packet carries four, the next the other two.
    g_inputReadPos = 0;
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    std::vector<Bytes> sent = sentTo(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(2u + 1 + 4 + 4, sent[0].size());
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    sent = sentTo(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(2u + 4 + 2, sent[0].size());
}

TEST_F(TicExchange, ClientTakesTheMastersTicsAndSendsItsOwn)
{
    clientAs(1, 3);
    // Tic 0 from the master: lag bytes of players 1 and 2 (this client's is -3), masks of 0, 1, 2; fields of 0
    // and 2 (this client's own fields are skipped); one sync byte.
    tic(0,
        {0, NET_TIC_MASTER, 0xFD, 5, 0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x40, 0x00, 0x99, 0x00, 0x22, 0, 0, 0, 0xAB});
    EXPECT_EQ(-3, g_netTic.masterLagReport);
    EXPECT_EQ(1, g_player[0].inputFifoEnd);
    EXPECT_EQ(1, g_player[2].inputFifoEnd);
    EXPECT_EQ(0, g_player[1].inputFifoEnd) << "the local count is the gathering's";
    EXPECT_EQ(0x40, g_inputFifo[0][0].velocityY);
    EXPECT_EQ(0x22, g_inputFifo[0][2].turning);
    EXPECT_EQ(1, g_player[0].syncHead);
    EXPECT_EQ(0xAB, g_player[0].syncFifo[0][0]);
    EXPECT_EQ(1, g_netTic.sendPosition);

    g_script = {record(0x00000100u, 0, 30, 0, 0, 0)};
    Net_GatherTicInput();
    const std::vector<Bytes> sent = sentTo(0);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((Bytes{1, NET_TIC_CLIENT, 0x12, 0x00, 30, 0, 0x01}), sent[0]);

    // Tic 1: no lag bytes, the master's quit-free records unchanged.
    tic(0, {0, NET_TIC_MASTER, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(2, g_player[0].inputFifoEnd);
    EXPECT_EQ(0x40, g_inputFifo[1][0].velocityY) << "the previous tic's record carries on";
}

struct AdaptCase
{
    int32_t maximumLag, delay, expected;
};

TEST_F(TicExchange, DelayFollowsTheLargestLagEvery32Tics)
{
    serverWith(1);
    const AdaptCase cases[] = {{9, 1, 3}, {0, 3, 2}, {1, 1, 1}, {2, 3, 3}};
    for (const AdaptCase &c : cases)
    {
        g_player[0].inputFifoEnd = 32;
        g_inputReadPos = 32;
        g_netTic.maximumLag = c.maximumLag;
        g_inputJitter = c.delay;
        Net_GatherTicInput();
        EXPECT_EQ(c.expected, g_inputJitter) << "maximum lag " << c.maximumLag << " against delay " << c.delay;
        EXPECT_EQ(0, g_netTic.maximumLag);
    }
}

struct ClockCase
{
    int32_t difference, tics;
};

TEST_F(TicExchange, ClientMovesItsClockByTheLagReport)
{
    clientAs(1, 2);
    const ClockCase cases[] = {{12, 6}, {5, 1}, {2, 0}, {-2, 0}, {-5, -1}, {-12, -6}, {9, 4}};
    for (const ClockCase &c : cases)
    {
        g_player[1].inputFifoEnd = 32;
        g_inputReadPos = 32;
        g_player[0].inputFifoEnd = 0; // lagging 32: its measured lag stays the one set here
        g_player[0].minimumLag = 20 + c.difference;
        g_netTic.masterLagReport = 20;
        totalclock.fixed = ((int64_t)1000 << 32) | 0x12345678;
        totalclock.ticks = 1000;
        Net_GatherTicInput();
        EXPECT_EQ(1000 - 4 * c.tics, totalclock.ticks) << "difference " << c.difference;
        EXPECT_EQ(c.tics ? 0x12340000u : 0x12345678u, (uint32_t)totalclock.fixed);
        EXPECT_EQ(20 + c.tics, g_netTic.masterLagReport);
        EXPECT_EQ(INT32_MAX, g_player[0].minimumLag);
        fake.sent.clear();
    }
}

TEST_F(TicExchange, GatheringStopsAHundredTicsAhead)
{
    serverWith(1);
    g_player[0].inputFifoEnd = 150;
    g_inputReadPos = 50;
    Net_GatherTicInput();
    EXPECT_EQ(150, g_player[0].inputFifoEnd);
    g_inputReadPos = 51;
    Net_GatherTicInput();
    EXPECT_EQ(151, g_player[0].inputFifoEnd);
}

TEST_F(TicExchange, ReadyIsPrintedOnceAndEachMachineCountsHandshakes)
{
    serverWith(2);
    tic(1, {1, NET_TIC_READY});
    tic(1, {1, NET_TIC_READY});
    EXPECT_EQ("Player 1 is ready\n", console.take());
    EXPECT_EQ(2, g_player[1].readyCount);
    Net_WaitForPlayers();
    EXPECT_EQ(1, g_player[0].readyCount);
    EXPECT_EQ((std::vector<Bytes>{{0, NET_TIC_READY}}), sentTo(1));
    // A new game starts everyone from 0 again, so a player who joins later is not waited for with old counts.
    Net_ResetReadyCounts();
    EXPECT_EQ(0, g_player[0].readyCount);
    EXPECT_EQ(0, g_player[1].readyCount);
}

TEST_F(TicExchange, HandshakeEndsWhenTheServerGoes)
{
    clientAs(1, 2);
    Net_ResetTicState();
    fake.disconnect(0, g_netProtocol.reasonQuitting);
    Net_WaitForPlayers(); // returns: nobody is left to say ready
    EXPECT_EQ(0, g_netClientConnected);
    EXPECT_EQ(0, g_netTic.ticsOpen);
}

TEST_F(TicExchange, TicsOfTheLevelBeforeAreDroppedUntilTheMasterIsReady)
{
    clientAs(1, 2);
    Net_ResetTicState();
    g_player[1].readyCount++; // this machine's handshake of the new level has begun
    tic(0, {0, NET_TIC_MASTER, 0, 0, 0, 0, 0});
    EXPECT_EQ(0, g_player[0].inputFifoEnd) << "an old level's tic, sent before the master's ready";
    tic(0, {0, NET_TIC_READY});
    tic(0, {0, NET_TIC_MASTER, 0, 0, 0, 0, 0});
    EXPECT_EQ(1, g_player[0].inputFifoEnd);
}

// A level's first tic is a delta against row 255, which the last level may have left filled on one machine and
// not on another: the new level starts from empty rows.
TEST_F(TicExchange, ANewLevelsFirstTicDecodesAgainstAnEmptyRow)
{
    clientAs(1, 2);
    g_inputFifo[255][0].velocityY = 0x55;
    g_inputFifo[255][0].turning = 7;
    Net_ResetTicState();
    g_player[1].readyCount++;
    tic(0, {0, NET_TIC_READY});
    tic(0, {0, NET_TIC_MASTER, 0, 0x04, 0x00, 0x00, 0x00, 0x22, 0, 0, 0}); // a lag byte, the turn of player 0
    ASSERT_EQ(1, g_player[0].inputFifoEnd);
    EXPECT_EQ(0, g_inputFifo[0][0].velocityY) << "not the last level's row 255";
    EXPECT_EQ(0x22, g_inputFifo[0][0].turning);
}

struct HostileCase
{
    const char *what;
    Bytes packet;
};

TEST_F(TicExchange, HostileClientPacketsChangeNothing)
{
    serverWith(3);
    handshake(3);
    const HostileCase cases[] = {
        {"another player's tic", {2, NET_TIC_CLIENT, 0x01, 0, 9, 0}},
        {"another player's ready", {2, NET_TIC_READY}},
        {"a master tic from a client", {1, NET_TIC_MASTER, 0, 0, 0, 0, 0, 0}},
        {"a mask announcing more than is there", {1, NET_TIC_CLIENT, 0x84, 0x00, 1, 2, 3}},
        {"a short mask", {1, NET_TIC_CLIENT, 0x01}},
        {"five tics of sync bytes", {1, NET_TIC_CLIENT, 0, 0, 1, 2, 3, 4, 5}},
        {"a sender beyond the players", {16, NET_TIC_CLIENT, 0, 0}},
        {"a kind of no meaning", {1, 9, 0, 0}},
    };
    for (const HostileCase &c : cases)
    {
        tic(1, c.packet);
        EXPECT_EQ(0, g_player[1].inputFifoEnd) << c.what;
        EXPECT_EQ(0, g_player[2].inputFifoEnd) << c.what;
        EXPECT_EQ(1, g_player[2].readyCount) << c.what;
        EXPECT_EQ(0, g_player[1].syncHead) << c.what;
    }
    EXPECT_TRUE(fake.disconnects.empty());
    EXPECT_EQ(0, g_netTic.sendPosition);
}

TEST_F(TicExchange, ClientTicsFarAheadOfTheMasterDropTheClient)
{
    serverWith(2);
    handshake(2);
    for (int32_t i = 0; i < 500; i++)
        fake.receive(1, g_netProtocol.channelTic, {1, NET_TIC_CLIENT, 0, 0});
    Net_ServerService();
    // Tics 0 to 199 were taken; the 200th drops the client, whose quit record is the next unsent tic (0).
    EXPECT_EQ(1, g_player[1].inputFifoEnd) << "the queue never wraps over rows still needed";
    EXPECT_TRUE(g_inputFifo[0][1].bits & INPUT_BIT_QUIT);
    EXPECT_EQ(1, g_netTic.leaving[1]);
    ASSERT_EQ(1u, fake.disconnects.size());
    EXPECT_EQ(1, fake.disconnects[0].first);
    EXPECT_EQ(g_netProtocol.reasonInvalid, fake.disconnects[0].second);
}

TEST_F(TicExchange, ClientTakesTicPacketsOnlyFromTheMaster)
{
    clientAs(1, 3);
    tic(0, {2, NET_TIC_MASTER, 5, 0xFD, 0, 0, 0, 0, 0, 0});
    tic(0, {0, NET_TIC_CLIENT, 0, 0});
    tic(0, {2, NET_TIC_READY});
    tic(0, {0, NET_TIC_MASTER, 5, 0xFD, 0, 0, 0, 0}); // one mask short
    EXPECT_EQ(0, g_player[0].inputFifoEnd);
    EXPECT_EQ(0, g_player[2].inputFifoEnd);
    EXPECT_EQ(0, g_player[2].readyCount);
    EXPECT_EQ(0, g_netTic.masterLagReport);
}

TEST_F(TicExchange, LeavingPlayerQuitsAtTheNextUnsentTicEverywhere)
{
    serverWith(3);
    handshake(3);
    // Tic 0 from everyone.
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    tic(2, {2, NET_TIC_CLIENT, 0x01, 0, 3, 0});
    Net_GatherTicInput();
    ASSERT_EQ(1, g_netTic.sendPosition);
    sentTo(1);
    // Player 2 goes: the stream takes it out at tic 1, its in-game flag stays until that tic runs.
    fake.disconnect(2);
    Net_ServerService();
    EXPECT_EQ(1, g_player[2].connected);
    EXPECT_EQ(2, g_player[2].inputFifoEnd);
    EXPECT_TRUE(g_inputFifo[1][2].bits & INPUT_BIT_QUIT);
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    std::vector<Bytes> sent = sentTo(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((Bytes{0, NET_TIC_MASTER, 0, 0, 0, 0, 0x40, 0, 0x04}), sent[0]) << "player 2's quit bit";
    EXPECT_EQ(0, g_netTic.inStream[2]);
    // From tic 2 on the stream carries players 0 and 1; player 2 keeps its quit record.
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    sent = sentTo(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((Bytes{0, NET_TIC_MASTER, 0, 0, 0, 0}), sent[0]);
    EXPECT_EQ(3, g_player[2].inputFifoEnd) << "the game's tics do not wait for a player who left";
    EXPECT_TRUE(g_inputFifo[2][2].bits & INPUT_BIT_QUIT);

    InputRecord inputs[MAX_PLAYERS] = {};
    InputRecord *own[3];
    for (int32_t p = 0; p < 3; p++)
    {
        own[p] = g_player[p].input;
        g_player[p].input = &inputs[p];
    }
    inputs[2] = g_inputFifo[1][2];
    Net_TakeQuitRecords();
    EXPECT_EQ(0, g_player[2].connected) << "the quit record's tic takes the player out";
    EXPECT_EQ(1, g_player[1].connected);
    for (int32_t p = 0; p < 3; p++)
        g_player[p].input = own[p];
}

TEST_F(TicExchange, AMasterAHundredTicsAheadStillCarriesAPlayerWhoLeft)
{
    serverWith(2);
    handshake(2);
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    ASSERT_EQ(1, g_netTic.sendPosition);
    // The master gathered its own input as far ahead as it may while the client's tics stopped coming.
    g_player[0].inputFifoEnd = NET_GATHER_AHEAD;
    fake.disconnect(1);
    Net_ServerService();
    ASSERT_EQ(2, g_player[1].inputFifoEnd) << "the quit record at tic 1";
    Net_GatherTicInput();
    EXPECT_EQ(NET_GATHER_AHEAD, g_player[0].inputFifoEnd) << "no local input past the limit";
    EXPECT_EQ(NET_GATHER_AHEAD, g_netTic.sendPosition) << "the master sent every tic it holds";
    EXPECT_EQ(NET_GATHER_AHEAD, g_player[1].inputFifoEnd) << "the player who left is carried, so the tics can run";
}

TEST_F(TicExchange, AtTheMenuALeavingPlayerGoesAtOnce)
{
    serverWith(3);
    g_playerState[0]->modeFlags = PLAYERMODE_MENU;
    fake.disconnect(2);
    Net_ServerService();
    EXPECT_EQ(0, g_player[2].connected);
    EXPECT_EQ(0, g_netTic.leaving[2]);
}

TEST_F(TicExchange, ClientsOwnQuitRecordGoesToEveryoneAndEndsItsStream)
{
    serverWith(3);
    handshake(3);
    tic(1, {1, NET_TIC_CLIENT, 0x40, 0x00, 0x04}); // action bit 26
    tic(2, {2, NET_TIC_CLIENT, 0, 0});
    Net_GatherTicInput();
    // Both clients are a tic ahead of the master here: lag bytes of -1.
    const Bytes expected = {0, NET_TIC_MASTER, 0xFF, 0xFF, 0, 0, 0x40, 0, 0, 0, 0x04};
    EXPECT_EQ(std::vector<Bytes>{expected}, sentTo(1));
    EXPECT_EQ(std::vector<Bytes>{expected}, sentTo(2));
    EXPECT_EQ(0, g_netTic.inStream[1]);
    tic(1, {1, NET_TIC_CLIENT, 0, 0});
    EXPECT_EQ(1, g_player[1].inputFifoEnd) << "no tics after the quit record";
}

TEST_F(TicExchange, ClientSeesAQuitRecordAndKeepsThePlayerUntilItsTic)
{
    clientAs(1, 3);
    tic(0, {0, NET_TIC_MASTER, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x04}); // two lag bytes, three masks, one field
    EXPECT_EQ(0, g_netTic.inStream[2]);
    // The connection layer's word about the leaving arrives afterwards: the flag is the stream's to clear.
    fake.receive(0, g_netProtocol.channelControl, {g_netProtocol.playerLeft, 2, 2, 2, 3, 0});
    Net_ClientService();
    EXPECT_EQ(1, g_player[2].connected);
    // Tic 1 has two masks now.
    tic(0, {0, NET_TIC_MASTER, 0, 0, 0, 0});
    EXPECT_EQ(2, g_player[0].inputFifoEnd);
    EXPECT_EQ(2, g_player[2].inputFifoEnd);
    // The next level leaves the player out.
    Net_ResetTicState();
    EXPECT_EQ(0, g_player[2].connected);
    EXPECT_EQ(0, g_netTic.inStream[2]);
}

#else

TEST(TicExchangeGl, GatheringOnlyQueuesTheLocalInput)
{
    g_myPlayer = 0;
    g_player[0].inputFifoEnd = 0;
    g_buildLocalInput = [](int32_t) { g_localInput.velocityX = 5; };
    Net_GatherTicInput();
    g_buildLocalInput = nullptr;
    EXPECT_EQ(1, g_player[0].inputFifoEnd);
    EXPECT_EQ(5, g_inputFifo[0][0].velocityX);
}

#endif

} // namespace
