// The connection layer over a transport without sockets: the server's hello check, accepting, refusing,
// relaying and leaving; the client's join, its reactions and its checks of the server's packets; the hello's
// keyed response.
#include "faketransport.h"

#include "capture.h"
#include "game.h"
#include "gamestate.h"
#include "netconnect.h"
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fakenet::fake;
using Bytes = std::vector<uint8_t>;

namespace
{

// The lambdas that SetUp installs append here in call order. Tests compare the whole vector, so an
// extra or repeated sound or quote fails as surely as a missing one.
std::vector<std::string> g_sounds, g_quotes;
// The verdict controlHook hands back for a control packet: 1 lets a listed type be relayed, 0
// stops it.
int32_t g_controlAnswer = 0;
std::vector<int32_t> g_controlSenders;

// Stands in for the control handler: it notes which player index the connection layer passed and
// returns the preset verdict. The tests that install it are compiled out for thornvel-gl, which
// would otherwise leave it unused there.
[[maybe_unused]] int32_t controlHook(const uint8_t *, size_t, int32_t sender, bool)
{
    g_controlSenders.push_back(sender);
    return g_controlAnswer;
}

// Builds the ten-byte hello: type, version, sub-version, the four response bytes and a closing 0,
// with every number low byte first. Version 336 is 0x0150 and goes out as 0x50, 0x01.
Bytes helloBytes(uint16_t version, uint16_t sub, uint32_t response)
{
    return {g_netProtocol.hello,       (uint8_t)version,
            (uint8_t)(version >> 8),   (uint8_t)sub,
            (uint8_t)(sub >> 8),       (uint8_t)response,
            (uint8_t)(response >> 8),  (uint8_t)(response >> 16),
            (uint8_t)(response >> 24), 0};
}

// The network state lives in globals shared by the whole process, so the fixture sets each one it
// depends on before a test and closes the connections after it. Further helpers drive the server
// side one event at a time.
struct NetConnect : ::testing::Test
{
    ConsoleCapture console;

    void SetUp() override
    {
        fake.reset();
        Net_SetTransport(&fakenet::transport);
        // Known names let the tests match printed lines and quotes exactly, as in P4 leaving.
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
        {
            g_player[i].connected = 0;
            snprintf(g_player[i].name, sizeof(g_player[i].name), "P%d", i);
        }
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_netSlotCount = 1;
        g_disconnectRequest = 0;
        g_quitState = 0;
        g_netPassword[0] = 0;
        // Must come before the mode flags are written, since that line goes through the
        // g_playerState[0] pointer.
        Player_Allocate(0);
        g_playerState[0]->modeFlags = PLAYERMODE_MENU;
        g_sounds.clear();
        g_quotes.clear();
        g_controlSenders.clear();
        g_controlAnswer = 0;
        // Both hooks copy the text into a string, so the pointer they get need not outlive the
        // call.
        Net_PlaySoundHook = [](const char *label) { g_sounds.push_back(label); };
        Net_UserQuoteHook = [](const char *text) { g_quotes.push_back(text); };
        Net_ControlPacketHook = nullptr;
        crc32MakeTables();
    }
    void TearDown() override
    {
        // Events a test left undelivered are dropped first, so that closing does not meet them.
        fake.queue.clear();
        // The connections close while the fake transport is still installed. With the two lines
        // swapped, the close would have to do its work without it.
        Net_CloseConnections();
        Net_SetTransport(nullptr);
        Net_PlaySoundHook = nullptr;
        Net_UserQuoteHook = nullptr;
        Net_ControlPacketHook = nullptr;
    }

    // The password is in place before the host exists, so the first peer already meets it. A
    // failed ASSERT here leaves just this helper; the calling test carries on.
    void startServer(const char *password)
    {
        snprintf(g_netPassword, sizeof(g_netPassword), "%s", password);
        g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
        ASSERT_NE(nullptr, g_netServerHost);
    }
    // Connects the peer and returns the nonce of its hello request.
    Bytes connectPeer(int32_t peer)
    {
        // The connect event sits in the fake's queue until the service call delivers it, and the
        // server answers within that same call.
        fake.connect(peer);
        Net_ServerService();
        // Taking the packets also removes them, so a later take for this peer shows just what
        // followed the hello request.
        std::vector<fakenet::Sent> got = fake.take(peer);
        EXPECT_EQ(1u, got.size());
        // The EXPECT above has recorded any failure but does not stop. This guard keeps got[0]
        // from being read when nothing was sent, and returns a full-sized nonce because callers
        // pass its data on to Net_HelloResponse.
        if (got.size() != 1 || got[0].data.size() != NET_HELLO_REQUEST_NONCE_SIZE)
            return Bytes(NET_NONCE_SIZE);
        EXPECT_EQ(g_netProtocol.helloRequest, got[0].data[0]);
        EXPECT_EQ(g_netProtocol.channelControl, got[0].channel);
        // The nonce starts after two leading bytes, the packet type and one more.
        return Bytes(got[0].data.begin() + 2, got[0].data.end());
    }
    // A full join with the password; returns the peer's player index.
    int32_t join(int32_t peer, const char *password)
    {
        // The response depends on the nonce, so the hello can be built only after the server has
        // sent its request.
        Bytes nonce = connectPeer(peer);
        fake.receive(peer, g_netProtocol.channelControl,
                     helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse(password, nonce.data())));
        Net_ServerService();
        // Yields 0 for a peer that was not accepted. That cannot be mistaken for a joined peer,
        // because player 0 is the server itself.
        return Net_PeerPlayer(peer);
    }
    // The snapshot of what other programs can see of the server.
    std::string counts() const
    {
        // The first two numbers count the players present. The third counts slots and does not
        // drop when a player leaves: 4/4/4 becomes 3/3/4 once player 2 of 0 to 3 is gone.
        return std::to_string(g_numPlayers) + "/" + std::to_string(g_settings.playerCount) + "/" +
               std::to_string(g_netSlotCount);
    }
};

// The packet numbers and channels of thornvel; thornvel-gl routes by its own.
#if !THORNVEL_GL
TEST_F(NetConnect, AJoinGetsTheHelloRequestTheSlotAndTheServerInfoByteForByte)
{
    startServer("secret");
    EXPECT_TRUE(g_player[0].connected) << "the server is player 0";
    Bytes nonce = connectPeer(3);
    // The peer is connected but not yet accepted: it has been sent a nonce and holds no player
    // slot.
    EXPECT_EQ(NET_PEER_CONNECTED, Net_PeerState(3));
    // Searched for rather than compared whole, so other lines printed since the start do not
    // matter. The fake derives address and port from the peer number, here 3.
    EXPECT_NE(std::string::npos, console.take().find("A new client connected from 127.0.0.4:40003.\n"));
    fake.receive(3, 2, helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse("secret", nonce.data())));
    Net_ServerService();
    EXPECT_EQ(NET_PEER_ACCEPTED, Net_PeerState(3));
    EXPECT_EQ(1, Net_PeerPlayer(3));
    // connectPeer already took the hello request, so everything here is the server's answer to the
    // good hello.
    std::vector<fakenet::Sent> got = fake.take(3);
    ASSERT_EQ(3u, got.size());
    // After the type come the three counts, all 2 here, and the joined player's index, 1. With
    // equal counts this row cannot show which is which; the client test uses differing values for
    // that.
    EXPECT_EQ((Bytes{6, 2, 2, 2, 1, 1, 0}), got[0].data) << "server info: counts 2, the joined index, a server";
    EXPECT_EQ((Bytes{7, 1, 0}), got[1].data) << "player slot 1";
    EXPECT_EQ(14, got[2].data[0]) << "then the server's own player options";
    EXPECT_TRUE(got[0].reliable && got[1].reliable);
    EXPECT_EQ(2, got[0].channel);
    EXPECT_EQ("2/2/2", counts());
    EXPECT_TRUE(g_player[1].connected);
    EXPECT_NE(nullptr, g_playerState[1]);
    // g_playerListNext is a linked list of players in order: each entry names the next player and
    // -1 ends it.
    EXPECT_EQ(1, g_playerListNext[0]) << "the order is 0, 1";
    EXPECT_EQ(-1, g_playerListNext[1]);
    EXPECT_EQ(std::vector<std::string>{"BRAX_GETWEAPON2"}, g_sounds);

    // The first joiner sees the second arrive.
    join(5, "secret");
    // An earlier client gets two packets, not three: the slot packet goes to the joiner alone. The
    // server info now carries counts of 3 and the joined index 2.
    got = fake.take(3);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ((Bytes{6, 3, 3, 3, 2, 1, 0}), got[0].data);
    EXPECT_EQ(14, got[1].data[0]) << "and the server's player options again";
}

// Each row is one hello against a freshly started server. Fields that are not at fault hold the
// right values, so a refusal can be traced to what the row's name says.
TEST_F(NetConnect, TheHelloCheckRefusesInItsOrderAndARefusalTakesNoSlot)
{
    struct Case
    {
        const char *name;
        bool started;
        int32_t version, sub; // -1: the server's own
        const char *clientPassword, *serverPassword;
        int32_t length; // the hello's bytes; -1 the full 10
        bool plainCrc;  // the client answers with the password's CRC despite the nonce
        // The number passed with the disconnect. 0 marks a row in which the hello must be
        // accepted.
        uint32_t reason;
        // Null where the row does not check the printed text.
        const char *message;
    };
    // The second row is wrong in version, sub-version and password at once and still expects
    // reason 2, which shows that the started game is tested first. Lengths 9 and 11 lie one byte
    // either side of the valid 10 and count as a version fault, reason 3.
    const Case cases[] = {
        {"started game", true, -1, -1, "pw", "pw", -1, false, 2, "Client attempted to connect to started game\n"},
        {"started before version", true, 1, 9, "x", "pw", -1, false, 2,
         "Client attempted to connect to started game\n"},
        {"other version", false, 335, -1, "pw", "pw", -1, false, 3, "Bad client protocol: version 335.1\n"},
        {"sub-version 2", false, -1, 2, "pw", "pw", -1, false, 3, nullptr},
        {"truncated", false, -1, -1, "pw", "pw", 9, false, 3, nullptr},
        {"oversize", false, -1, -1, "pw", "pw", 11, false, 3, nullptr},
        {"wrong password", false, -1, -1, "pX", "pw", -1, false, 1, "Bad password from client.\n"},
        {"no password to a server with one", false, -1, -1, "", "pw", -1, false, 1, "Bad password from client.\n"},
        {"a password to a server without", false, -1, -1, "pw", "", -1, false, 1, "Bad password from client.\n"},
        {"plain CRC against a nonce", false, -1, -1, "pw", "pw", -1, true, 1, "Bad password from client.\n"},
        {"empty passwords", false, -1, -1, "", "", -1, false, 0, nullptr},
        {"right password", false, -1, -1, "pw", "pw", -1, false, 0, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // All rows run inside one test, so the fixture is rebuilt by hand. Otherwise an accepted
        // or refused peer 0 from the last row would still be there when this row connects it
        // again.
        TearDown();
        SetUp();
        startServer(c.serverPassword);
        g_playerState[0]->modeFlags = c.started ? PLAYERMODE_GAME : PLAYERMODE_MENU;
        Bytes nonce = connectPeer(0);
        const uint16_t version = c.version < 0 ? Net_ProtocolVersion() : (uint16_t)c.version;
        const uint16_t sub = c.sub < 0 ? 1 : (uint16_t)c.sub;
        // The bare CRC is what a client sends when the request holds no nonce. This server sent
        // one, so that answer must fail even though the password is right.
        const uint32_t response = c.plainCrc ? crc32OfBuffer(c.clientPassword, strlen(c.clientPassword), 0)
                                             : Net_HelloResponse(c.clientPassword, nonce.data());
        Bytes hello = helloBytes(version, sub, response);
        // Shortening to 9 cuts the closing 0, and growing to 11 appends one more zero. The version
        // and response bytes stay correct, so length is the only fault.
        if (c.length >= 0)
            hello.resize((size_t)c.length, 0);
        // Discards the line about the new connection, so that the comparison below sees nothing
        // but the refusal's text.
        console.take();
        fake.receive(0, 2, hello);
        Net_ServerService();
        if (c.reason == 0)
        {
            EXPECT_TRUE(fake.disconnects.empty());
            EXPECT_EQ(1, Net_PeerPlayer(0));
            EXPECT_EQ("2/2/2", counts());
            continue;
        }
        // ASSERT rather than EXPECT, because the next line reads element 0. A failure here ends
        // the whole test, remaining rows included.
        ASSERT_EQ(1u, fake.disconnects.size());
        EXPECT_EQ(c.reason, fake.disconnects[0].second);
        if (c.message)
        {
            EXPECT_EQ(c.message, console.take());
        }
        EXPECT_EQ("1/1/1", counts());
        EXPECT_FALSE(g_player[1].connected);
        EXPECT_TRUE(fake.take(0).empty()) << "a refused peer gets no slot";
        // Nothing more is heard from a refused peer, not even a good hello.
        fake.receive(0, 2, helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse(c.serverPassword, nonce.data())));
        // The refused peer is still attached, as no disconnect event has come from the fake. The
        // hello just queued answers the right nonce with the right password, so only the earlier
        // refusal can keep it out.
        Net_ServerService();
        EXPECT_EQ("1/1/1", counts());
    }
}

TEST_F(NetConnect, TheSixteenthPlayerFillsTheServerAndTheNextIsRefusedAsFull)
{
    startServer("");
    // Fifteen peers take players 1 to 15, which with the server as player 0 makes sixteen. ASSERT
    // stops at the first failed join instead of repeating the error.
    for (int32_t p = 0; p < 15; p++)
        ASSERT_EQ(p + 1, join(p, ""));
    EXPECT_EQ("16/16/16", counts());
    // Removes the traffic of the fifteen joins, so that the last check sees only what the refused
    // one caused.
    fake.sent.clear();
    console.take();
    // This peer's password is right, so being full is the only ground for refusing it.
    EXPECT_EQ(0, join(15, ""));
    ASSERT_EQ(1u, fake.disconnects.size());
    // The pair is the peer and the reason. Reason 6 is the one a client prints as the full server.
    EXPECT_EQ((std::pair<int32_t, uint32_t>{15, 6}), fake.disconnects[0]);
    EXPECT_NE(std::string::npos, console.take().find("Refused peer; server full.\n"));
    EXPECT_EQ("16/16/16", counts());
    EXPECT_TRUE(fake.sent.empty()) << "the others hear nothing of a refused joiner";
}

TEST_F(NetConnect, ALeaverFreesItsSlotForTheNextJoinerAndOnlyAcceptedPeersLeave)
{
    startServer("pw");
    ASSERT_EQ(1, join(0, "pw"));
    ASSERT_EQ(2, join(1, "pw"));
    ASSERT_EQ(3, join(2, "pw"));
    // The escape byte could drive the terminal that shows the console. It comes out as a question
    // mark, while the printable characters after it stay as they are.
    snprintf(g_player[2].name, sizeof(g_player[2].name), "Bad\x1b[2Jname");
    fake.sent.clear();
    console.take();
    fake.disconnect(1);
    Net_ServerService();
    // Two counts fall to 3 but the slot count stays 4, since player 3 still uses the highest slot.
    EXPECT_EQ("3/3/4", counts());
    EXPECT_FALSE(g_player[2].connected);
    EXPECT_EQ("Bad?[2Jname disconnected.\n", console.take()) << "names from peers print as printable text";
    EXPECT_EQ(std::vector<std::string>{"Bad?[2Jname^00 is history!"}, g_quotes);
    for (int32_t p : {0, 2})
    {
        std::vector<fakenet::Sent> got = fake.take(p);
        ASSERT_EQ(1u, got.size());
        // The leave packet holds the leaver's index 2, then the counts 3 and 3 and the slot count
        // 4, so that clients end up with the same numbers as the server.
        EXPECT_EQ((Bytes{8, 2, 3, 3, 4, 0}), got[0].data);
    }
    // Peer 4 becomes player 2, which shows that peer numbers and player indices are independent.
    // Reusing the gap brings back 4/4/4 without adding a slot.
    EXPECT_EQ(2, join(4, "pw")) << "the freed slot is taken first";
    EXPECT_EQ("4/4/4", counts());

    // A peer that never passed its hello leaves without a trace.
    connectPeer(7);
    fake.sent.clear();
    fake.disconnect(7);
    Net_ServerService();
    EXPECT_EQ("4/4/4", counts());
    EXPECT_TRUE(fake.sent.empty());
    // The peer entry is freed even though there was no player slot to give back.
    EXPECT_EQ(NET_PEER_FREE, Net_PeerState(7));
}

TEST_F(NetConnect, WhenTheLastClientLeavesTheServerPlaysTheLastPlayerSound)
{
    startServer("");
    join(0, "");
    // The join has played a sound of its own, which must go before the leaver's sound can be
    // compared.
    g_sounds.clear();
    fake.disconnect(0);
    Net_ServerService();
    // The slot count stays 2 although just the server is left: a leave does not shrink it, even
    // when the highest slot empties.
    EXPECT_EQ("1/1/2", counts());
    EXPECT_EQ(std::vector<std::string>{"GENERIC_AMBIENCE17"}, g_sounds);
}

// Every type on every channel from a peer without a good hello, and the connection packets and the new game
// from an accepted one: nothing is relayed, nothing changes.
TEST_F(NetConnect, HostilePacketsAreNeitherHandledNorRelayed)
{
    startServer("pw");
    ASSERT_EQ(1, join(0, "pw"));
    connectPeer(1);
    Net_ControlPacketHook = controlHook;
    g_controlAnswer = 1;
    fake.sent.clear();
    // Type 10 is left out because it is the hello. A malformed one would get the peer refused,
    // while this test expects it to stay connected after everything else.
    for (int32_t channel = 0; channel < 4; channel++)
        for (int32_t type = 0; type < 256; type++)
            if (type != 10)
                fake.receive(1, channel, Bytes{(uint8_t)type, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // One service call works through the whole queue of over a thousand packets.
    Net_ServerService();
    EXPECT_TRUE(fake.sent.empty());
    // The handler was not even asked, so a peer without a hello cannot reach its code.
    EXPECT_TRUE(g_controlSenders.empty());
    EXPECT_EQ("2/2/2", counts());
    EXPECT_EQ(NET_PEER_CONNECTED, Net_PeerState(1));

    // From the accepted peer: a second hello, 6 to 12 anywhere, and listed types on the wrong channel.
    Bytes nonce(NET_NONCE_SIZE);
    fake.receive(0, 2, helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse("pw", nonce.data())));
    for (int32_t channel = 0; channel < 4; channel++)
        for (uint8_t type : {6, 7, 8, 9, 10, 11, 12})
            fake.receive(0, channel, Bytes{type, 1, 1, 1, 1, 1, 1});
    // The next test shows 13 and 15 relayed on channel 3 and 14 on channel 2. Here each comes on
    // another channel and must be dropped although its type is a listed one.
    fake.receive(0, 2, Bytes{13, 1});
    fake.receive(0, 3, Bytes{14, 1});
    fake.receive(0, 0, Bytes{15, 1});
    Net_ServerService();
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ("2/2/2", counts());
    // The second hello neither moved the peer to another slot nor cost it the one it had.
    EXPECT_EQ(1, Net_PeerPlayer(0));
}

TEST_F(NetConnect, OnlyListedControlTypesTheHandlerAcceptedReachTheOtherAcceptedPeers)
{
    startServer("");
    join(0, "");
    join(1, "");
    join(2, "");
    connectPeer(3); // connected, no hello: hears nothing
    Net_ControlPacketHook = controlHook;
    struct Case
    {
        int32_t channel;
        uint8_t type;
        int32_t answer;
        bool reliable, relayed;
    };
    // A relay needs both a type listed for that channel and a handler that returns nonzero. Type
    // 15 on channel 3 passes with answer 1 and stops with 0; type 16 passes on channel 2 and stops
    // on 3; type 20 stops even with answer 1.
    const Case cases[] = {
        {3, 13, 1, false, true},  {3, 15, 1, false, true},  {2, 14, 1, true, true},    {2, 16, 1, true, true},
        {2, 19, 1, true, true},   {3, 15, 0, false, false}, {2, 17, 0, true, false},   {2, 20, 1, true, false},
        {3, 16, 1, false, false}, {2, 13, 1, true, false},  {3, 200, 1, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " on " + std::to_string(c.channel));
        fake.sent.clear();
        g_controlSenders.clear();
        g_controlAnswer = c.answer;
        // The packet comes from peer 1, which is player 2, so the second byte carries 2. Peer
        // number and player index differ on purpose, to catch one being used for the other.
        fake.receive(1, c.channel, Bytes{c.type, 2, 42}, c.reliable);
        Net_ServerService();
        if (!c.relayed)
        {
            EXPECT_TRUE(fake.sent.empty());
            continue;
        }
        EXPECT_EQ(std::vector<int32_t>{2}, g_controlSenders) << "the sender is the peer's index";
        // Four peers are connected: the sender and the one without a hello are left out, and two
        // remain.
        ASSERT_EQ(2u, fake.sent.size());
        for (const fakenet::Sent &s : fake.sent)
        {
            EXPECT_TRUE(s.peer == 0 || s.peer == 2) << "not to the sender, not to a peer without a hello";
            // The relay keeps the channel, the reliability and the bytes as they came, so an
            // unreliable packet is not turned into a reliable one.
            EXPECT_EQ(c.channel, s.channel);
            EXPECT_EQ(c.reliable, s.reliable);
            EXPECT_EQ((Bytes{c.type, 2, 42}), s.data);
        }
    }
    Net_ControlPacketHook = nullptr;
    fake.sent.clear();
    fake.receive(1, 3, Bytes{15, 2, 42}, false);
    Net_ServerService();
    EXPECT_TRUE(fake.sent.empty()) << "without a control handler nothing is relayed";
}

TEST_F(NetConnect, APeerWithoutAGoodHelloIsDroppedAfterTenSeconds)
{
    startServer("pw");
    // Both peers connect at the same fake time. Whatever happens to one and not the other
    // therefore depends on the hello and not on age.
    connectPeer(4);
    join(5, "pw");
    // One millisecond short of the limit nothing may happen; at exactly the limit the peer goes.
    // The clock is the fake's, so the test waits for nothing.
    fake.now += NET_HELLO_TIMEOUT_MS - 1;
    Net_ServerService();
    EXPECT_TRUE(fake.disconnects.empty());
    fake.now += 1;
    Net_ServerService();
    ASSERT_EQ(1u, fake.disconnects.size());
    EXPECT_EQ(4, fake.disconnects[0].first) << "the accepted peer stays";
    // The disconnect has been asked for but its event has not arrived. This state is what keeps
    // the next service call from dropping the peer a second time.
    EXPECT_EQ(NET_PEER_CLOSING, Net_PeerState(4));
    Net_ServerService();
    EXPECT_EQ(1u, fake.disconnects.size()) << "dropped once";
}

TEST_F(NetConnect, AReplayedHelloFailsAndWrongPasswordsLockAnAddressOutForAMinute)
{
    startServer("pw");
    Bytes nonce = connectPeer(0);
    // The response in these bytes is tied to the nonce given to peer 0.
    const Bytes captured = helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse("pw", nonce.data()));
    fake.receive(0, 2, captured);
    Net_ServerService();
    ASSERT_EQ(1, Net_PeerPlayer(0));
    // Peer 1 gets a nonce of its own, so the old response no longer matches and the refusal has
    // reason 1, a bad password. It also counts as the first failure of this address.
    connectPeer(1);
    fake.receive(1, 2, captured);
    Net_ServerService();
    ASSERT_EQ(1u, fake.disconnects.size());
    EXPECT_EQ((std::pair<int32_t, uint32_t>{1, 1}), fake.disconnects[0]) << "a captured hello is worth nothing";
    // The fake has to report the disconnect before the server frees the peer entry.
    fake.disconnect(1);
    Net_ServerService();

    // Two more failures from the same address make three; then even the right password is refused.
    fake.addresses[2] = fake.addresses[3] = fake.addresses[4] = fake.addresses[1];
    // The replay and these two make three failures. Each peer is disconnected before the next one
    // tries, so the count must be kept by address and outlive the peers.
    for (int32_t p : {2, 3})
    {
        connectPeer(p);
        fake.receive(p, 2, helloBytes(Net_ProtocolVersion(), 1, 12345));
        Net_ServerService();
        fake.disconnect(p);
        Net_ServerService();
    }
    // Leaves just the refusal of the next join to be counted.
    fake.disconnects.clear();
    EXPECT_EQ(0, join(4, "pw"));
    ASSERT_EQ(1u, fake.disconnects.size());
    // The locked address gets the same reason as a wrong password, so the client is not told that
    // it is locked out.
    EXPECT_EQ(1u, fake.disconnects[0].second);
    fake.disconnect(4);
    Net_ServerService();
    // The clock moves by exactly the window, so the lock must be over at the limit itself and not
    // one millisecond later.
    fake.now += NET_PASSWORD_WINDOW_MS;
    EXPECT_EQ(2, join(4, "pw")) << "a minute later the address may try again";
    fake.addresses[6] = 0x0200007Fu;
    EXPECT_EQ(3, join(6, "pw")) << "another address was never locked";
}

TEST_F(NetConnect, ClosingTheServerDisconnectsEveryPeerAsQuittingAndLeavesASinglePlayer)
{
    startServer("");
    join(0, "");
    join(1, "");
    // This peer sends no hello, yet it is among those disconnected below: closing goes by
    // connection, not by player slot.
    connectPeer(2);
    fake.disconnects.clear();
    g_disconnectRequest = 1;
    // The request flag does nothing until the poll sees it. The poll then closes the server and
    // clears the flag, so the close happens once.
    Net_PollNetwork();
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{0, 5}, {1, 5}, {2, 5}}), fake.disconnects);
    EXPECT_EQ(nullptr, g_netServerHost);
    EXPECT_EQ(0, g_disconnectRequest);
    // Unlike a single leave, closing also brings the slot count back to 1.
    EXPECT_EQ("1/1/1", counts());
    EXPECT_FALSE(g_player[1].connected);
}

TEST_F(NetConnect, TheConsoleListsThePeersAndSetsThePasswordFromTheRawLine)
{
    // Commands are registered for the whole process, not for one test. The static flag prevents a
    // second registration if the test runs repeatedly in the same process.
    static bool registered = false;
    if (!registered)
        Net_RegisterConsoleCommands();
    registered = true;
    console.take();
    osdExecuteLine("listplayers");
    EXPECT_EQ("You are not the server.\n", console.take());
    // Set before the server starts, because the listing below shows player 0 as Host, where SetUp
    // had named it P0.
    snprintf(g_playerName, sizeof(g_playerName), "%s", "Host");
    startServer("");
    join(0, "");
    connectPeer(2);
    snprintf(g_player[1].name, sizeof(g_player[1].name), "%s", "Tab\tName");
    console.take();
    osdExecuteLine("listplayers");
    // Each line holds the raw address in hex with the first octet lowest, then the dotted form and
    // the player name. The tab in the first name prints as a question mark.
    EXPECT_EQ("Connected clients:\n100007f 127.0.0.1 Tab?Name\n300007f 127.0.0.3 Host\n", console.take())
        << "a peer before its hello carries player 0";

    // The command takes the rest of the line unsplit, so two words stay together. The 34 digits
    // are cut to 31 characters, and no argument at all clears the password.
    const std::pair<const char *, const char *> passwords[] = {
        {"password two words", "two words"},
        {"password 0123456789012345678901234567890123", "0123456789012345678901234567890"},
        {"password", ""},
    };
    for (const auto &c : passwords)
    {
        // Starting from a known old value makes the last row meaningful: an empty result shows
        // that the command cleared it.
        snprintf(g_netPassword, sizeof(g_netPassword), "%s", "old");
        osdExecuteLine(c.first);
        EXPECT_STREQ(c.second, g_netPassword) << c.first;
    }
    const OsdSymbol *symbol = osdFindSymbol("password");
    ASSERT_NE(nullptr, symbol);
    EXPECT_TRUE(symbol->flags & OSDSYM_SECRET) << "a typed password is never shown or kept";
}

#endif

// ---- the client ----

struct NetClient : NetConnect
{
    // Joins and then drops what the join sent. The fake answers the connect at once, so a single
    // call is enough. Packets from the server arrive as peer 0.
    void joined(const char *address = "127.0.0.1")
    {
        Net_JoinServer(address);
        ASSERT_EQ(1, g_netClientConnected);
        fake.sent.clear();
    }
    // Hands one packet to the client and runs its service at once, so that a test can check the
    // effect of each packet separately.
    void fromServer(Bytes packet, int32_t channel = 2)
    {
        fake.receive(0, channel, std::move(packet));
        Net_ClientService();
    }
};

#if !THORNVEL_GL
TEST_F(NetClient, AJoinAnswersTheHelloRequestAndTakesTheSlotAndTheCounts)
{
    // Set before the request arrives, because the client works out its response when it handles
    // that packet.
    snprintf(g_netPassword, sizeof(g_netPassword), "%s", "pw");
    Net_JoinServer("127.0.0.1:4000");
    EXPECT_EQ("Connection to 127.0.0.1:4000 succeeded.\n", console.take());
    Bytes request = {9, 0};
    // The bytes run 1, 8, 15 and so on. Neighbours differ, so a response computed from a shifted
    // nonce would not match.
    for (uint8_t i = 0; i < NET_NONCE_SIZE; i++)
        request.push_back((uint8_t)(i * 7 + 1));
    fromServer(request);
    std::vector<fakenet::Sent> got = fake.take(0);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(helloBytes(Net_ProtocolVersion(), 1, Net_HelloResponse("pw", request.data() + 2)), got[0].data);
    EXPECT_EQ(2, got[0].channel);
    EXPECT_TRUE(got[0].reliable);

    // A server of the older kind sends no nonce: the answer is the password's CRC-32.
    fromServer({9, 0});
    got = fake.take(0);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(helloBytes(Net_ProtocolVersion(), 1, crc32OfBuffer("pw", 2, 0)), got[0].data);

    // The slot packet alone makes the client player 3, marks that slot connected and allocates its
    // state; the counts come separately.
    fromServer({7, 3, 0});
    EXPECT_EQ(3, g_myPlayer);
    EXPECT_TRUE(g_player[3].connected);
    EXPECT_NE(nullptr, g_playerState[3]);
    // The slot count sits in the middle here: 4, 5, 4 gives 4/4/5. The next byte, 4, is the joined
    // player, which lies just inside the five slots.
    fromServer({6, 4, 5, 4, 4, 1, 0});
    EXPECT_EQ("4/4/5", counts());
    EXPECT_TRUE(g_player[4].connected);
    EXPECT_NE(nullptr, g_playerState[4]);
    EXPECT_EQ(4, g_playerListNext[3]);
    EXPECT_EQ(-1, g_playerListNext[4]);
    EXPECT_EQ(std::vector<std::string>{"BRAX_GETWEAPON2"}, g_sounds);
    // In the leave packet the leaver comes first and the slot count last: 3, 3, 5 gives 3/3/5. The
    // order differs from that of the server info.
    fromServer({8, 4, 3, 3, 5, 0});
    EXPECT_FALSE(g_player[4].connected);
    EXPECT_EQ("3/3/5", counts());
    EXPECT_EQ(std::vector<std::string>{"P4^00 is history!"}, g_quotes);
    fromServer({8, 0, 3, 3, 5, 0});
    EXPECT_EQ(1u, g_quotes.size()) << "player 0 never leaves";
}

TEST_F(NetClient, PacketsFromTheServerWithBadLengthsIndicesOrCountsChangeNothing)
{
    joined();
    // These two good packets set what must survive: the client is player 2, the counts are 3/3/3
    // and no player 1 has been announced.
    fromServer({7, 2, 0});
    fromServer({6, 3, 3, 3, 2, 1, 0});
    // Each packet has one fault. Index 3 with three slots is one past the end, 16 and 17 lie just
    // beyond the sixteen players, and slot 0 belongs to the server. Other rows are a byte short or
    // long, or carry part of a nonce.
    const Bytes bad[] = {{6, 3, 3, 3, 2, 1},
                         {6, 3, 3, 3, 2, 1, 0, 0},
                         {6, 17, 3, 3, 0, 1, 0},
                         {6, 3, 200, 3, 0, 1, 0},
                         {6, 3, 3, 0, 0, 1, 0},
                         {6, 3, 3, 3, 3, 1, 0},
                         {6, 3, 3, 3, 200, 1, 0},
                         {7, 16, 0},
                         {7, 0, 0},
                         {7, 2},
                         {8, 16, 3, 3, 3, 0},
                         {8, 1, 3, 3, 200, 0},
                         {8, 1, 0, 3, 3, 0},
                         {8, 1, 3, 3, 3},
                         {9},
                         {9, 0, 1, 2},
                         {6},
                         {}};
    fake.sent.clear();
    // State is not reset between the packets, so the checks after the loop cover the whole list. A
    // failure there does not tell which packet caused it.
    for (const Bytes &b : bad)
        fromServer(b);
    EXPECT_EQ("3/3/3", counts());
    EXPECT_EQ(2, g_myPlayer);
    EXPECT_TRUE(g_player[1].connected == 0 && g_player[2].connected == 1);
    EXPECT_EQ(-1, g_playerListNext[2]);
    // The malformed hello requests must go unanswered as well.
    EXPECT_TRUE(fake.sent.empty());
}

#endif

TEST_F(NetClient, EachDisconnectReasonPrintsItsTextAndEndsAsASinglePlayer)
{
    // The two programs number the reasons differently: thornvel-gl has no started-game reason, so
    // its texts from the version mismatch on lie one number lower. Numbers outside the table, such
    // as 0 and 9, fall back to the plain text.
    const std::pair<uint32_t, const char *> cases[] = {
#if THORNVEL_GL
        {1, "Bad password.\n"},
        {2, "Version mismatch.\n"},
        {3, "Invalid data detected.\n"},
        {4, "The server is quitting.\n"},
        {5, "The server is full.\n"},
        {6, "You have been kicked from the server.\n"},
        {7, "You are banned from this server.\n"},
        {8, "Disconnected.\n"},
#else
        {1, "Bad password.\n"},
        {2, "Game already started.\n"},
        {3, "Version mismatch.\n"},
        {4, "Invalid data detected.\n"},
        {5, "The server is quitting.\n"},
        {6, "The server is full.\n"},
        {7, "You have been kicked from the server.\n"},
        {8, "You are banned from this server.\n"},
#endif
        {0, "Disconnected.\n"},
        {9, "Disconnected.\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.second);
        // Each row needs a new join, because the poll at the end of the last one destroyed the
        // client's host.
        joined();
        // Puts the counts above 1, so that the return to a single player is visible.
        g_numPlayers = g_settings.playerCount = g_netSlotCount = 3;
        console.take();
        fake.disconnect(0, c.first);
        Net_ClientService();
        EXPECT_EQ(c.second, console.take());
        // Leaving takes two steps. Handling the event resets the players and raises this flag,
        // while the host stays alive until the poll acts on the flag.
        EXPECT_EQ(1, g_disconnectRequest);
        EXPECT_EQ("1/1/1", counts());
        EXPECT_EQ(0, g_myPlayer);
        EXPECT_TRUE(g_playerState[0]->modeFlags & PLAYERMODE_MENU);
        Net_PollNetwork();
        EXPECT_EQ(0, g_disconnectRequest);
        EXPECT_EQ(0, g_netClientConnected);
        EXPECT_FALSE(fake.host) << "the next poll destroys the host";
    }
}

TEST_F(NetClient, AnUnansweredJoinTriesFourTimesFiveSecondsEachAndEndsAlone)
{
    fake.answerConnect = false;
    const uint32_t start = fake.now;
    Net_JoinServer("10.1.2.3");
    // The wait runs on the fake clock: four tries of 5000 ms give exactly 20000, with no real time
    // spent.
    EXPECT_EQ(fake.now - start, 20000u);
    std::string expected;
    // The retry line follows the fourth failure too, although no fifth attempt comes.
    for (int i = 0; i < 4; i++)
        expected += "Connection to 10.1.2.3:23513 failed.\nRetrying...\n";
    EXPECT_EQ(expected, console.take());
    // One reset for each failed attempt, so that no half-open connection is left behind when the
    // next one begins.
    EXPECT_EQ(4, fake.resets);
    EXPECT_EQ(0, g_netClientConnected);
    EXPECT_FALSE(fake.host);
}

TEST_F(NetClient, AJoinThatCannotStartEndsAtOnce)
{
    // Both results are failures to begin connecting, as opposed to a server that does not answer.
    // They must end the join after one attempt, with no retry line.
    const std::pair<int32_t, const char *> cases[] = {
        {-1, "No available peers for initiating an ENet connection.\n"},
        {-2, "Connection to nowhere:23513 failed.\n"},
    };
    for (const auto &c : cases)
    {
        fake.connectResult = c.first;
        fake.connects = 0;
        console.take();
        Net_JoinServer("nowhere");
        EXPECT_EQ(c.second, console.take());
        EXPECT_EQ(1, fake.connects);
        EXPECT_EQ(0, g_netClientConnected);
        EXPECT_FALSE(fake.host);
    }
    // The failed connect result is still set but is not reached: without a host the join stops
    // earlier, with its own message.
    fake.failCreate = true;
    Net_JoinServer("nowhere");
    EXPECT_EQ("An error occurred while trying to create an ENet client host.\n", console.take());
    EXPECT_STREQ("nowhere", g_netJoinAddress);
}

TEST_F(NetClient, APortIsOneToFiveDigitsFrom1To65535)
{
    // The digits are checked as text before their value counts. A sign or a space is refused
    // though a plain number parser might take it, 000001 is refused for having six digits, and
    // 99999 has five but exceeds 65535.
    const std::pair<const char *, bool> cases[] = {
        {"h:1", true},   {"h:65535", true}, {"h:0", false},  {"h:65536", false},  {"h:", false},      {"h:+1", false},
        {"h:-1", false}, {"h:1a", false},   {"h: 1", false}, {"h:000001", false}, {"h:99999", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.first);
        fake.connects = 0;
        console.take();
        Net_JoinServer(c.first);
        // A bad port stops the join before any connection is tried.
        EXPECT_EQ(c.second ? 1 : 0, fake.connects);
        EXPECT_EQ(c.second ? 1 : 0, g_netClientConnected);
        if (!c.second)
        {
            // The message quotes what follows the colon, which is empty for the fifth row. Every
            // row has a colon, so the search cannot return null.
            EXPECT_EQ(std::string("Bad port \"") + (strchr(c.first, ':') + 1) + "\".\n", console.take());
        }
        Net_CloseConnections();
    }
}

TEST_F(NetClient, AQuitRequestEndsTheProgramAfterThePollClosesTheConnection)
{
    joined();
    g_disconnectRequest = 1;
    g_quitState = 1;
    // The statement runs in a child process, since it ends the program. This process keeps its
    // connection and its flags, which is why the quit state is put back by hand below.
    EXPECT_EXIT(Net_PollNetwork(), ::testing::ExitedWithCode(0), "");
    g_quitState = 0;
}

// ---- the keyed response ----

Bytes hexBytes(const char *hex)
{
    Bytes out;
    // Reads two digits at a time and tests both for the end of the text, so an odd last digit
    // would be ignored rather than read past.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back((uint8_t)std::stoi(std::string(hex + i, 2), nullptr, 16));
    return out;
}

// Takes the characters without a closing zero, which would change the MAC if it were included.
Bytes textBytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

TEST(NetHmac, MatchesTheSha256VectorsOfRfc4231)
{
    // This key text is used as data. The keys in those two rows are 131 bytes, longer than the
    // 64-byte block of SHA-256, so they are hashed first; the shorter keys take the other path and
    // are padded.
    const std::string longKeyText = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string longDataText = "This is a test using a larger than block-size key and a larger than block-size "
                                     "data. The key needs to be hashed before being used by the HMAC algorithm.";
    Bytes key25;
    for (uint8_t i = 1; i <= 25; i++)
        key25.push_back(i);
    struct Case
    {
        Bytes key, data;
        const char *mac;
    };
    const Case cases[] = {
        {Bytes(20, 0x0b), Bytes{'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'},
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes{'J', 'e', 'f', 'e'}, textBytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {Bytes(131, 0xaa), Bytes(longKeyText.begin(), longKeyText.end()),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {Bytes(131, 0xaa), Bytes(longDataText.begin(), longDataText.end()),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case &c : cases)
    {
        uint8_t mac[32];
        Net_HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
        EXPECT_EQ(hexBytes(c.mac), Bytes(mac, mac + 32)) << c.mac;
    }
    // Test case 5 is the same function cut to 128 bits.
    const std::string t5 = "Test With Truncation";
    uint8_t mac[32];
    // The temporary key lives until the end of this full expression, so its pointer stays valid
    // for the call.
    Net_HmacSha256(Bytes(20, 0x0c).data(), 20, (const uint8_t *)t5.data(), t5.size(), mac);
    EXPECT_EQ(hexBytes("a3b6167473100ee06e0c796c2955552b"), Bytes(mac, mac + 16));

    // The hello's four bytes are the MAC's first four, little-endian.
    uint8_t nonce[NET_NONCE_SIZE] = {1, 2, 3};
    Net_HmacSha256((const uint8_t *)"pw", 2, nonce, sizeof(nonce), mac);
    // MAC bytes 78 56 34 12 would give 0x12345678. The casts come before the shifts because a byte
    // is promoted to a signed int, whose sign bit a shift by 24 could reach.
    EXPECT_EQ((uint32_t)mac[0] | (uint32_t)mac[1] << 8 | (uint32_t)mac[2] << 16 | (uint32_t)mac[3] << 24,
              Net_HelloResponse("pw", nonce));
    EXPECT_EQ(0u, Net_HelloResponse("", nonce)) << "the empty password answers 0, as its CRC";
}

TEST_F(NetConnect, TwoJoinsNeverSendTheSameResponse)
{
    startServer("pw");
    // Both peers are connected before either answers, so the server has to keep a separate nonce
    // for each.
    Bytes first = connectPeer(0), second = connectPeer(1);
    EXPECT_NE(first, second);
    EXPECT_NE(Net_HelloResponse("pw", first.data()), Net_HelloResponse("pw", second.data()));
}

TEST(NetVersion, TheProtocolVersionIsTheSaveByteVersion)
{
    // Ties the two numbers together: a new save version also shuts out clients of the old one,
    // since the hello check compares this value.
    EXPECT_EQ(G_SaveByteVersion(), Net_ProtocolVersion());
    EXPECT_TRUE(Net_ProtocolVersion() == 336 || Net_ProtocolVersion() == 337);
}

} // namespace
