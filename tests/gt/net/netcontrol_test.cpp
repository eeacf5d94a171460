// The game-control packets over a transport without sockets: options applied into their pairs, the new game
// started everywhere, map votes counted, player options, the user map, taunts and chat; and a hostile client
// whose forged claims, lengths and values change nothing and reach nobody.
#include "faketransport.h"

#include "capture.h"
#include "funckeys.h"
#include "gamestate.h"
#include "keystate.h"
#include "levels.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "network.h"
#include "playerstate.h"
#include "screentext.h"
#include "util.h"

#include "baselayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using fakenet::fake;
using Bytes = std::vector<uint8_t>;

namespace
{

std::vector<std::string> g_quotes, g_sounds;
// g_entered holds each level start as episode times 100 plus level, so 102 is episode 1, level 2.
// g_taunts holds the taunt number, negated when it was played as a local one.
std::vector<int32_t> g_entered, g_taunts;

// Packet types are taken from the program's own table instead of literal numbers, so these tests
// hold for either numbering.
const NetControlTypes &T = g_netControlTypes;

// Thirteen bytes: type, caller, level, episode, skill, seven switches and the game type. The casts
// carry negative values as two's complement, so a skill of -1 travels as 0xFF.
Bytes options(uint8_t type, uint8_t caller, int8_t level, int8_t episode, int8_t skill = 2, int8_t gameType = 1)
{
    return {type, caller, (uint8_t)level, (uint8_t)episode, (uint8_t)skill, 1, 0, 1, 1, 0, 1, 0, (uint8_t)gameType};
}

// The name has no fixed width, so later fields are found from the end. After the name and its 0
// come aim, auto-aim, weapon switch, colour, team, ten weapon-order entries and the player index,
// which puts the team twelve bytes from the end.
Bytes playerOptions(const std::string &name, uint8_t index, uint8_t team = 2)
{
    Bytes b = {T.playerOptions};
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), {0, 1, 2, 4, 9, team, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, index});
    return b;
}

// Builds the two text packets. Chat has one extra byte, 255, before the text and no terminator;
// the user map has no extra byte but needs a 0 between name and index. Passing the wrong flag
// makes a malformed packet.
Bytes withIndex(uint8_t type, const std::string &text, uint8_t index, bool terminated)
{
    Bytes b = {type};
    if (type == T.chat)
        b.push_back(255);
    b.insert(b.end(), text.begin(), text.end());
    if (terminated)
        b.push_back(0);
    b.push_back(index);
    return b;
}

// Runs the real control handlers over the fake transport and replaces what lies beyond them, such
// as entering a level or playing a taunt, with hooks that record the call.
struct NetControl : ::testing::Test
{
    ConsoleCapture console;
    std::string dir;

    void SetUp() override
    {
        fake.reset();
        Net_SetTransport(&fakenet::transport);
        // Needed for every test, because TearDown clears the control hook and without one nothing
        // is handled or relayed.
        Net_InstallControl();
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
        {
            g_player[i].connected = 0;
            snprintf(g_player[i].name, sizeof(g_player[i].name), "P%d", i);
        }
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_netSlotCount = 1;
        g_netPassword[0] = 0;
        snprintf(g_playerName, sizeof(g_playerName), "%s", "Host");
        Player_Allocate(0);
        g_playerState[0]->modeFlags = PLAYERMODE_MENU;
        // Empties the player order so that the list holds the server alone.
        for (int32_t i = 0; i < 16; i++)
            g_playerListNext[i] = -1;
        Net_ResetControl();
        g_quotes.clear();
        g_sounds.clear();
        g_entered.clear();
        g_taunts.clear();
        Net_UserQuoteHook = [](const char *text) { g_quotes.push_back(text); };
        Net_PlaySoundHook = [](const char *label) { g_sounds.push_back(label); };
        // Records the start instead of loading a level. It also closes any open vote by setting
        // the three vote globals to -1, which tests rely on when they start a second game.
        Net_EnterLevelHook = [](int32_t mode)
        {
            g_entered.push_back(g_settings.episode * 100 + g_settings.level);
            g_voteInitiator = g_voteVolume = g_voteLevel = -1;
            return mode == 4 ? 0 : -1;
        };
        g_functionKeyHooks.playTaunt = [](int32_t lump, int32_t local)
        {
            g_taunts.push_back(local ? -lump : lump);
            return 1;
        };
        // The names are heap strings, so each is freed and then nulled. Left dangling, the pointer
        // would be freed again by TearDown or the next SetUp.
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
        {
            free(g_levels[i].name);
            g_levels[i].name = nullptr;
        }
        // The index is episode times MAXLEVELS plus level, both from zero. Just these two levels
        // have names, which matters to the votes for levels without one.
        g_levels[0 * MAXLEVELS + 0].name = strdup("Hollow");
        g_levels[1 * MAXLEVELS + 2].name = strdup("Thorn Gate");
        g_bootMapName[0] = 0;
        totalclock.ticks = 0;
        // The menu's pending choice. Accepting it starts episode 1, level 2 with skill 3, which
        // the start hook records as 102.
        g_settings.menuEpisode = 1;
        g_settings.menuLevel = 2;
        g_settings.menuSkill = 3;
        g_settings.menuGameType = 1;
    }
    void TearDown() override
    {
        fake.queue.clear();
        Net_CloseConnections();
        Net_SetTransport(nullptr);
        Net_UserQuoteHook = nullptr;
        Net_PlaySoundHook = nullptr;
        Net_ControlPacketHook = nullptr;
        g_functionKeyHooks.playTaunt = nullptr;
        for (int32_t i = 0; i < LEVEL_SLOTS; i++)
        {
            free(g_levels[i].name);
            g_levels[i].name = nullptr;
        }
    }

    // A server with players 1 .. n - 1 on peers 1 .. n - 1; the joins' packets are taken.
    void serverWith(int32_t players)
    {
        g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
        ASSERT_NE(nullptr, g_netServerHost);
        // Peers start at 1, so that peer number and player index are the same and a test can use
        // one number for both.
        for (int32_t p = 1; p < players; p++)
        {
            fake.connect(p);
            Net_ServerService();
            // The last packet sent is the hello request this peer has just received; its nonce
            // begins at the third byte.
            Bytes nonce(fake.sent.back().data.begin() + 2, fake.sent.back().data.end());
            const uint32_t r = Net_HelloResponse("", nonce.data());
            fake.receive(p, g_netProtocol.channelControl,
                         {g_netProtocol.hello, (uint8_t)Net_ProtocolVersion(), (uint8_t)(Net_ProtocolVersion() >> 8), 1,
                          0, (uint8_t)r, (uint8_t)(r >> 8), (uint8_t)(r >> 16), (uint8_t)(r >> 24), 0});
            Net_ServerService();
            ASSERT_EQ(p, Net_PeerPlayer(p));
        }
        ASSERT_EQ(players, g_settings.playerCount);
        // Starts the test with no packets or quotes left over from the joins.
        fake.sent.clear();
        g_quotes.clear();
    }
    // Sends on the channel and with the reliability the packet kind calls for: chat and taunts
    // unreliable on the chat channel, the rest reliable on the control channel.
    void fromPeer(int32_t peer, Bytes packet, bool chat = false)
    {
        fake.receive(peer, chat ? g_netProtocol.channelChat : g_netProtocol.channelControl, std::move(packet), !chat);
        Net_ServerService();
    }
    // A client that holds the slot and sees the counts.
    void clientAs(int32_t index, int32_t players)
    {
        // Only the connection is made through the join. Slot, counts and player list are written
        // directly, so no handshake packets are needed.
        Net_JoinServer("127.0.0.1");
        ASSERT_EQ(1, g_netClientConnected);
        g_myPlayer = index;
        g_numPlayers = g_settings.playerCount = g_netSlotCount = players;
        for (int32_t i = 0; i < players; i++)
        {
            Player_Allocate(i);
            g_player[i].connected = 1;
            // Links the players in index order and ends with -1: three players give 1, 2, -1.
            g_playerListNext[i] = i + 1 < players ? i + 1 : -1;
        }
        fake.sent.clear();
    }
    void fromServer(Bytes packet, bool chat = false)
    {
        fake.receive(0, chat ? g_netProtocol.channelChat : g_netProtocol.channelControl, std::move(packet), !chat);
        Net_ClientService();
    }
    // The types sent to the peer since the last take.
    std::vector<Bytes> sentTo(int32_t peer)
    {
        // Taking removes the packets, so two calls in a row give the new ones and then nothing.
        std::vector<Bytes> out;
        for (fakenet::Sent &s : fake.take(peer))
            out.push_back(s.data);
        return out;
    }
};

TEST_F(NetControl, OptionsAreSignExtendedIntoTheirPairsAndByteSevenIntoRespawnWeapons)
{
    // The values are chosen to show signs: a skill of -1 must not come back as 255, nor the later
    // 0xFE as 254.
    Bytes b = options(T.newGame, 0, 5, 1, -1);
    b[6] = 0; // respawn enemies
    b[7] = 1; // respawn weapons
    b[8] = 0xFE;
    NetGameOptions o;
    // Copies the bytes straight over the struct, so its fields must follow the packet's order
    // without padding. The comparison at the end depends on this too.
    memcpy(&o, b.data(), sizeof(o));
    // A value that the packet does not hold, so that an untouched setting can be told from a
    // written one.
    g_settings.respawnMonsters = g_settings.respawnItems = 7;
    // With true, just the pending menu values are written; the call below with false writes the
    // live ones as well.
    Net_ApplyGameOptions(&o, true);
    EXPECT_EQ(-1, g_settings.menuSkill);
    EXPECT_EQ(-2, g_settings.menuRespawnInventory);
    EXPECT_EQ(7, g_settings.respawnItems) << "pending only leaves the live values";
    Net_ApplyGameOptions(&o, false);
    EXPECT_EQ(0, g_settings.respawnMonsters);
    EXPECT_EQ(1, g_settings.respawnItems) << "live respawn enemies and weapons differ as bytes 6 and 7 do";
    EXPECT_EQ(5, g_settings.level);
    EXPECT_EQ(1, g_settings.episode);
    NetGameOptions back = {};
    Net_PackGameOptions(&back, false);
    // The type is filled in by the sender, not by the packing, so the test supplies it before
    // comparing.
    back.type = T.newGame;
    EXPECT_EQ(0, memcmp(&back, b.data(), sizeof(back))) << "packing the live settings gives the bytes back";
}

TEST_F(NetControl, TheServersAcceptSendsEveryonesOptionsThenTheNewGameAndEntersTheLevel)
{
    serverWith(3);
    Net_AcceptNewGameMenu();
    EXPECT_EQ(std::vector<int32_t>{102}, g_entered) << "episode 1 level 2 entered here";
    EXPECT_EQ(3, g_settings.skill);
    for (int32_t peer = 1; peer <= 2; peer++)
    {
        std::vector<Bytes> got = sentTo(peer);
        // Three player-option packets and then the new game. The order matters, since a client
        // starts on the new-game packet and must have everyone's options by then.
        ASSERT_EQ(4u, got.size());
        for (int32_t i = 0; i < 3; i++)
        {
            EXPECT_EQ(T.playerOptions, got[i][0]);
            EXPECT_EQ(i, got[i].back()) << "each in-game player's options, in the player order";
        }
        EXPECT_EQ(options(T.newGame, 0, 2, 1, 3, 1).size(), got[3].size());
        EXPECT_EQ(T.newGame, got[3][0]);
        // Bytes 2 to 4 are level, episode and skill, the menu's choice from SetUp.
        EXPECT_EQ((Bytes{2, 1, 3}), Bytes(got[3].begin() + 2, got[3].begin() + 5));
    }
}

// Options the server's player changed during a game wait for the next: its start carries them to everyone.
TEST_F(NetControl, TheServersOwnOptionsChangedInAGameComeWithTheNextStart)
{
    serverWith(2);
    g_settings.cl_autoaim = 1;
    // No game runs yet, so auto-aim 1 goes into the player state at once. That is the old value
    // the next check looks for.
    Net_SendPlayerOptions();
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    g_settings.cl_autoaim = 2;
    g_settings.cl_weaponswitch = 5;
    Net_SendPlayerOptions();
    EXPECT_EQ(1, g_playerState[0]->autoAim) << "not while the game runs";
    // Drops the two option packets sent so far, so that what is read below comes from the start
    // itself.
    fake.sent.clear();
    Net_AcceptNewGameMenu();
    const std::vector<Bytes> got = sentTo(1);
    ASSERT_LE(1u, got.size());
    ASSERT_EQ(T.playerOptions, got[0][0]);
    ASSERT_EQ(0, got[0].back());
    // Counted from the end because the name's length varies: the sixteen last bytes begin with the
    // aim mode.
    const size_t values = got[0].size() - 16; // aim, auto-aim, switch, ... after the name
    EXPECT_EQ(2, got[0][values + 1]) << "auto-aim";
    EXPECT_EQ(5, got[0][values + 2]) << "switch";
    EXPECT_EQ(2, g_playerState[0]->autoAim) << "and here as there";
    EXPECT_EQ(5, g_playerState[0]->weaponSwitchMode);
    g_playerState[0]->modeFlags = 0;
}

TEST_F(NetControl, AClientStartsOnTheNewGameAndSaysVoteSucceededWhenAVoteWasOpen)
{
    clientAs(1, 3);
    // Player 2 opens a vote, which leaves the client with an open initiator. The success message
    // depends on this state, not on the packet that starts the game.
    fromServer(options(T.mapVote, 2, 2, 1));
    ASSERT_EQ(2, g_voteInitiator);
    g_quotes.clear();
    fromServer(options(T.newGame, 0, 2, 1, 4, 2));
    EXPECT_EQ(std::vector<std::string>{"Vote Succeeded"}, g_quotes);
    EXPECT_EQ(std::vector<int32_t>{102}, g_entered);
    EXPECT_EQ(4, g_settings.skill);
    EXPECT_EQ(2, g_settings.gameType);
    g_quotes.clear();
    // The start hook has set the initiator back to -1, so this second start comes with no vote
    // open.
    fromServer(options(T.newGame, 0, 0, 0));
    EXPECT_TRUE(g_quotes.empty()) << "no vote open: no message";
    EXPECT_EQ(2u, g_entered.size());
}

// A new game that reaches a client still starting up waits for the main loop; the first poll after that starts it.
TEST_F(NetControl, ANewGameDuringTheClientsStartUpIsHeldUntilTheStartUpIsDone)
{
    clientAs(1, 2);
    // Marks the client as still starting up. The packet is then kept rather than acted on, and
    // polling for a pending game does nothing.
    g_netStartupDone = 0;
    fromServer(options(T.newGame, 0, 2, 1, 4, 2));
    Net_StartPendingGame();
    EXPECT_TRUE(g_entered.empty()) << "held during the start-up";
    g_netStartupDone = 1;
    Net_StartPendingGame();
    EXPECT_EQ(std::vector<int32_t>{102}, g_entered);
    // The skill comes from the held packet, so its options were kept along with the request to
    // start.
    EXPECT_EQ(4, g_settings.skill);
    // Starting consumes the held game; without that each later poll would enter the level again.
    Net_StartPendingGame();
    EXPECT_EQ(1u, g_entered.size()) << "started once";
}

TEST_F(NetControl, AVoteNeedsTwoWithTwoPlayersElseHalfRoundedUp)
{
    // Half rounded up gives 2 for three players and 3 for five. For two it would give 1, which the
    // caller's own yes would meet, so two players need both votes.
    const int32_t needed[][2] = {{2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {16, 8}};
    for (const auto &c : needed)
        EXPECT_EQ(c[1], Net_VotesNeeded(c[0])) << c[0] << " players";
}

TEST_F(NetControl, TheServerStartsTheGameWhenYesReachesTheNeedAndFailsWhenAllAnsweredWithout)
{
    struct Case
    {
        int32_t players;
        std::vector<uint8_t> votes; // choices of players 2, 3, ... after the caller (player 1) said yes
        int32_t serverVote;         // the server's own, -1 none
        bool started;
        bool failed;
    };
    // With five players three yes votes are needed. The caller and one more make two, so the vote
    // stays open while the server has not answered, and fails once it says no. With four, two are
    // enough, so one no does not prevent the start.
    const Case cases[] = {
        {2, {}, -1, false, false},      {2, {}, 1, true, false},      {2, {}, 0, false, true},
        {3, {1}, -1, true, false},      {4, {0, 1}, -1, true, false}, {5, {1, 0, 0}, -1, false, false},
        {5, {1, 0, 0}, 0, false, true}, {5, {1, 1}, -1, true, false}, {4, {0, 0}, -1, false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.players << " players, server vote " << c.serverVote);
        // Each row needs its own number of players and no vote left open, so the fixture is
        // rebuilt by hand.
        TearDown();
        SetUp();
        serverWith(c.players);
        // Calling the vote also counts as the caller's yes, which is why no vote from player 1 is
        // sent below.
        fromPeer(1, options(T.mapVote, 1, 2, 1));
        EXPECT_EQ(1, g_voteInitiator);
        // With two players the caller is the only client, so there is nobody to relay to.
        if (c.players > 2)
        {
            EXPECT_EQ(T.mapVote, sentTo(2).at(0)[0]) << "relayed to the others";
        }
        EXPECT_TRUE(sentTo(1).empty()) << "not back to the caller";
        for (size_t v = 0; v < c.votes.size(); v++)
        {
            // The first entry belongs to player 2. The packet names the voter twice, before and
            // after the choice, and both must match the sending peer.
            const uint8_t voter = (uint8_t)(2 + v);
            fromPeer(voter, {T.voteCast, voter, c.votes[v], voter});
        }
        if (c.serverVote >= 0)
            Net_CastMapVote(c.serverVote);
        bool sawNewGame = false, sawCancel = false;
        // The caller's packets may mix relayed votes, player options and the outcome, so they are
        // searched instead of compared in order.
        for (const Bytes &b : sentTo(1))
        {
            sawNewGame |= b[0] == T.newGame;
            // A failed vote goes out as a cancel by player 0. A cancel by the caller would carry
            // the caller's index.
            sawCancel |= b == Bytes{T.voteCancel, 0};
        }
        EXPECT_EQ(c.started, sawNewGame);
        EXPECT_EQ(c.started, !g_entered.empty());
        EXPECT_EQ(c.failed, sawCancel) << "a failed vote names the server";
    }
}

TEST_F(NetControl, TheCallerHearsConfirmationsAndVoteFailedWhileOthersSeeTheCancel)
{
    clientAs(1, 3);
    // The same menu action that starts a game on the server sends a vote on a client.
    Net_AcceptNewGameMenu();
    std::vector<Bytes> got = sentTo(0);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(options(T.mapVote, 1, 2, 1, 3, 1).size(), got[0].size());
    EXPECT_EQ(T.mapVote, got[0][0]);
    EXPECT_EQ(1, got[0][1]);
    // The caller's state is set when the vote is sent, without waiting for the server.
    EXPECT_EQ(1, g_voteInitiator);
    fromServer(options(T.mapVote, 1, 2, 1));
    // Episode and level count from zero inside and from one in the text, so episode 1, level 2
    // reads E2L3.
    EXPECT_EQ("P1^00 has called a vote to change map to Thorn Gate (E2L3)", g_quotes.at(0));
    EXPECT_EQ("Press F1 to Accept, F2 to Decline", g_quotes.at(1));
    g_quotes.clear();
    // The choice in this packet is 0, a no, and the caller still sees a confirmation: the text
    // reports that a vote arrived, not what it was.
    fromServer({T.voteCast, 2, 0, 2});
    EXPECT_EQ(std::vector<std::string>{"Confirmed vote from P2"}, g_quotes);
    g_quotes.clear();
    fromServer({T.voteCancel, 0});
    EXPECT_EQ(std::vector<std::string>{"Vote Failed"}, g_quotes) << "a failed vote names the server, not the caller";

    // Another client: a cancel naming someone else leaves its vote state; one naming the caller ends it.
    g_myPlayer = 2;
    // The client now acts as player 2, so the same vote is another player's to it, and the same
    // cancel has to be read differently.
    fromServer(options(T.mapVote, 1, 2, 1));
    g_quotes.clear();
    fromServer({T.voteCancel, 0});
    EXPECT_TRUE(g_quotes.empty());
    EXPECT_EQ(1, g_voteInitiator);
    fromServer({T.voteCancel, 1});
    EXPECT_EQ(std::vector<std::string>{"P1^00 has canceled the vote"}, g_quotes);
    EXPECT_EQ(-1, g_voteInitiator);
}

TEST_F(NetControl, PlayerOptionsFillTheSlotAndAreHeldBackWhileAGameRuns)
{
    serverWith(2);
    fromPeer(1, playerOptions("Bob", 1));
    EXPECT_STREQ("Bob", g_player[1].name);
    // The values follow the packet's tail: aim 1, auto-aim 2, switch 4, colour 9. The colour is
    // kept in both the slot and the player state, and the two have to agree.
    EXPECT_EQ(1, g_playerState[1]->aimMode);
    EXPECT_EQ(2, g_playerState[1]->autoAim);
    EXPECT_EQ(4, g_playerState[1]->weaponSwitchMode);
    EXPECT_EQ(9, g_player[1].colour);
    EXPECT_EQ(9, g_playerState[1]->colorPalette);
    EXPECT_EQ(2, g_player[1].team);
    EXPECT_EQ(0, memcmp((const uint8_t[]){1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, g_player[1].weaponOrder, 10));
    // The server takes its own player's mode as the sign that a game is running.
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    fromPeer(1, playerOptions("Robert", 1, 3));
    EXPECT_STREQ("Robert", g_player[1].name) << "names change during a game";
    EXPECT_EQ(2, g_player[1].team) << "the team waits for the next game";
}

// The level's loading polls the network after the players took their colours: options that come then must not
// change the server's colour of the player while the clients keep the one the placement gave.
TEST_F(NetControl, OptionsThatComeWhileALevelIsEnteredWaitForTheNextGame)
{
    serverWith(2);
    fromPeer(1, playerOptions("Bob", 1, 3));
    g_player[1].colour = g_playerState[1]->colorPalette = 10; // the colour the placement picked
    // The mode flags still say menu here, so this flag alone has to hold the options back.
    g_netEnteringLevel = 1;
    fromPeer(1, playerOptions("Bob", 1, 1));
    // Clearing the flag applies nothing; the held options stay held until the next start.
    g_netEnteringLevel = 0;
    EXPECT_EQ(10, g_player[1].colour);
    EXPECT_EQ(10, g_playerState[1]->colorPalette);
    EXPECT_EQ(3, g_player[1].team);
    Net_AcceptNewGameMenu();
    EXPECT_EQ(1, g_player[1].team) << "taken at the next start";
}

// A vote starts the next game while the clients still run the last: the options the server sends before its
// new-game packet, the client's own among them, are what every machine starts with.
TEST_F(NetControl, OptionsThatCameDuringAGameAreTakenAtTheNextStartOnEveryMachine)
{
    {
        SCOPED_TRACE("client");
        clientAs(1, 3);
        g_playerState[1]->modeFlags = PLAYERMODE_GAME;
        g_playerState[0]->colorPalette = g_player[0].colour = 9; // left by the last game's placement
        // Differs from the 2 in the packets, so auto-aim shows when the held options are taken.
        g_playerState[1]->autoAim = 1;
        // The server repeats each player's options, the client's own included. Both packets must
        // be held, not just those about others.
        fromServer(playerOptions("Host", 0, 1));
        fromServer(playerOptions("Alice", 1, 3));
        EXPECT_EQ(9, g_playerState[0]->colorPalette) << "not while the game runs";
        EXPECT_EQ(1, g_playerState[1]->autoAim);
        fromServer(options(T.newGame, 0, 2, 1, 3, 1));
        ASSERT_EQ(std::vector<int32_t>{102}, g_entered);
        for (int32_t p : {0, 1})
        {
            EXPECT_EQ(9, g_player[p].colour) << p;
            EXPECT_EQ(9, g_playerState[p]->colorPalette) << p;
            EXPECT_EQ(2, g_playerState[p]->autoAim) << p << ": its own too";
        }
        EXPECT_EQ(1, g_player[0].team);
        EXPECT_EQ(3, g_player[1].team);
        g_playerState[1]->modeFlags = 0;
        // Rebuilds the fixture so that the server half does not inherit the client's connection or
        // its held options.
        TearDown();
        SetUp();
    }
    SCOPED_TRACE("server");
    serverWith(2);
    g_player[1].team = 0;
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    fromPeer(1, playerOptions("Bob", 1, 3));
    EXPECT_EQ(0, g_player[1].team) << "the team waits for the next game";
    fake.sent.clear();
    Net_AcceptNewGameMenu();
    EXPECT_EQ(3, g_player[1].team);
    EXPECT_EQ(2, g_playerState[1]->autoAim);
    const std::vector<Bytes> got = sentTo(1);
    ASSERT_LE(2u, got.size());
    ASSERT_EQ(T.playerOptions, got[1][0]);
    ASSERT_EQ(1, got[1].back());
    // The team is twelve bytes from the end, before the ten weapon entries and the index. A 3 here
    // means the held options were applied before the packets were built.
    EXPECT_EQ(3, got[1][got[1].size() - 12]) << "the start carries the held team";
    g_playerState[0]->modeFlags = 0;
}

TEST_F(NetControl, AUserMapMissingHereIsClearedAndAnsweredEmpty)
{
    // The process number keeps test runs at the same time out of each other's folder.
    dir = ::testing::TempDir() + "netcontrol_usermap_" + std::to_string(getpid());
    ASSERT_EQ(0, system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/maps'").c_str()));
    FILE *f = fopen((dir + "/maps/here.map").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("map", f);
    fclose(f);
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    // The map names are relative, so the working directory decides whether a file is found. The
    // old one is restored before the folder is removed.
    ASSERT_EQ(0, chdir(dir.c_str()));
    clientAs(1, 2);
    fromServer(withIndex(T.userMap, "maps/here.map", 0, true));
    EXPECT_STREQ("maps/here.map", g_bootMapName);
    EXPECT_TRUE(sentTo(0).empty());
    // Level 7 of episode 0 stands for the chosen user map in the menu. It has to be left when the
    // map is cleared, or the menu would point at a map that is not there.
    g_settings.menuEpisode = 0;
    g_settings.menuLevel = 7;
    fromServer(withIndex(T.userMap, "maps/gone.map", 0, true));
    EXPECT_STREQ("", g_bootMapName);
    // The packet is the type, the 0 that ends an empty name, and this client's index 1.
    EXPECT_EQ((std::vector<Bytes>{{T.userMap, 0, 1}}), sentTo(0)) << "an empty name tells the others";
    EXPECT_EQ(0, g_settings.menuLevel) << "the user-map entry falls back to the first level";
    ASSERT_EQ(0, chdir(cwd));
    system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(NetControl, UserMapNamesFromPeersMustBeRelativeMapsWithoutParentSteps)
{
    // The extension may be in either case but needs a name before it. Two dots are refused as a
    // whole path step, with either slash as separator, so ..x.map passes as an ordinary name. A
    // colon, a leading slash or a control byte is refused.
    const std::pair<const char *, int32_t> cases[] = {
        {"maps/here.map", 1}, {"HERE.MAP", 1}, {"../../x.map", 0}, {"a/../b.map", 0},
        {"/etc/x.map", 0},    {"x.cfg", 0},    {"c:x.map", 0},     {"a\x01.map", 0},
        {".map", 0},          {"..x.map", 1},  {"a/..\\b.map", 0}, {"\\abs\\x.map", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.second, Net_UserMapNameAllowed(c.first)) << c.first;
}

TEST_F(NetControl, TauntsInRangePlayOnReceiptAndTheServerKeepsEachSendersCoolDown)
{
    serverWith(3);
    fromPeer(1, {T.taunt, 3, 1}, true);
    fromPeer(1, {T.taunt, 4, 1}, true);
    // The clock counts four ticks to a tic, so this is exactly seven tics after the first taunt,
    // and the sender may taunt again.
    totalclock.ticks = 7 * 4;
    fromPeer(1, {T.taunt, 5, 1}, true);
    // Player 2 taunts at the same moment as player 1 and is heard, so the cool-down belongs to the
    // sender and not to the server as a whole.
    fromPeer(2, {T.taunt, 6, 2}, true);
    EXPECT_EQ((std::vector<int32_t>{3, 5, 6}), g_taunts) << "the second within seven tics is dropped";
    EXPECT_EQ(2u, sentTo(2).size()) << "only the played ones are relayed";
    EXPECT_EQ(1u, sentTo(1).size());
    Net_ResetControl();
    g_taunts.clear();
    // The clock moves on 100 ticks after each one, so the cool-down cannot be what drops them; the
    // number alone is at fault.
    for (uint8_t n : {0, 11, 200})
        fromPeer(1, {T.taunt, n, 1}, true), totalclock.ticks += 100;
    EXPECT_TRUE(g_taunts.empty());
}

TEST_F(NetControl, ChatIsAttributedToItsSenderAndCutAtTheFirstControlByte)
{
    snprintf(g_player[2].name, sizeof(g_player[2].name), "%s", "Bob");
    // A line that already begins with the sender's own name form is kept; anything else gets the
    // name in front. Bobby begins with Bob but lacks the colon, so it is prefixed. Cutting at the
    // line break removes a second line that would seem to come from Alice.
    const std::pair<std::string, std::string> cases[] = {
        {"Bob: ^00hi", "Bob: ^00hi"},
        {"* Bob^00 waves", "* Bob^00 waves"},
        {"Alice: ^00hi", "Bob: Alice: ^00hi"},
        {"Bobby: x", "Bob: Bobby: x"},
        {"Bob: hi\nAlice: bye", "Bob: hi"},
        {std::string("Bob: a\x01z"), "Bob: a"},
        {"", "Bob: "},
    };
    for (const auto &c : cases)
    {
        char out[USER_QUOTE_LENGTH];
        // The length is passed separately because packet text has no terminator.
        Net_AttributeChat((const uint8_t *)c.first.data(), c.first.size(), 2, out, sizeof(out));
        EXPECT_EQ(c.second, out) << c.first;
    }
    clientAs(1, 3);
    // A client attributes the line itself by the index in the packet, as the server does, instead
    // of showing the text as it came.
    fromServer(withIndex(T.chat, "Alice: ^00hi", 2, false), true);
    EXPECT_EQ(std::vector<std::string>{"Bob: Alice: ^00hi"}, g_quotes);
    EXPECT_EQ(std::vector<std::string>{"EXITMENUSOUND"}, g_sounds);
}

TEST_F(NetControl, TypedChatGoesToAllAtOnceWithTwoPlayersAndMeBecomesAnAction)
{
    struct Case
    {
        const char *typed;
        const char *line;
    };
    // The command is matched in either case and turns the line into an action with a star; other
    // text gets the name and a colon.
    const Case cases[] = {{"/me waves", "* Ann^00 waves"}, {"/ME x", "* Ann^00 x"}, {"hello", "Ann: ^00hello"}};
    for (const Case &c : cases)
    {
        TearDown();
        SetUp();
        clientAs(1, 2);
        snprintf(g_player[1].name, sizeof(g_player[1].name), "%s", "Ann");
        g_playerState[1]->modeFlags = PLAYERMODE_GAME | PLAYERMODE_TYPE;
        for (const char *p = c.typed; *p; p++)
            inputCharQueuePut((uint8_t)*p);
        // 13 is the Enter key, which ends the typing.
        inputCharQueuePut(13);
        // The first call reads the typed line and moves on to choosing a recipient. With two
        // players the second call needs no key and sends the line to all.
        Net_ChatInput();
        EXPECT_TRUE(g_playerState[1]->modeFlags & PLAYERMODE_CHOOSE);
        Net_ChatInput();
        std::vector<fakenet::Sent> got = fake.take(0);
        ASSERT_EQ(1u, got.size()) << c.typed;
        EXPECT_EQ(withIndex(T.chat, c.line, 1, false), got[0].data);
        EXPECT_EQ(g_netProtocol.channelChat, got[0].channel);
        EXPECT_FALSE(got[0].reliable);
        // The sender's own screen shows the line at once, as the server does not send it back.
        EXPECT_EQ(std::vector<std::string>{c.line}, g_quotes);
        // Compared for equality, so the typing and choosing bits must both be gone and the game
        // bit kept.
        EXPECT_EQ(PLAYERMODE_GAME, g_playerState[1]->modeFlags) << "both bits cleared";
        EXPECT_EQ(-1, g_chatRecipient);
    }
}

TEST_F(NetControl, WithThreePlayersTheRecipientMenuChoosesAllOrAPlayerWhoseLineIsNotSent)
{
    // Each key comes with the number of packets it should cause: a and Enter send to all, while a
    // player's number and Escape (27) end the menu without sending.
    const std::pair<uint8_t, size_t> keys[] = {{'a', 1}, {13, 1}, {'3', 0}, {27, 0}};
    for (const auto &k : keys)
    {
        TearDown();
        SetUp();
        clientAs(1, 3);
        g_playerState[1]->modeFlags = PLAYERMODE_GAME | PLAYERMODE_TYPE;
        inputCharQueuePut('x');
        inputCharQueuePut(13);
        Net_ChatInput();
        // The second call finds no key waiting. With three players it must keep the line and wait
        // rather than send to all.
        Net_ChatInput();
        EXPECT_TRUE(fake.take(0).empty()) << "the menu waits for a key";
        inputCharQueuePut(k.first);
        Net_ChatInput();
        EXPECT_EQ(k.second, fake.take(0).size()) << (int)k.first;
        EXPECT_EQ(PLAYERMODE_GAME, g_playerState[1]->modeFlags);
    }
}

// A client that passed the password but forges: every claim of another slot, a new game, values outside their
// tables, lengths that do not match. Nothing of it changes the server or reaches another client.
TEST_F(NetControl, AHostileClientsForgedPacketsChangeNothingAndAreNeverRelayed)
{
    serverWith(3);
    fromPeer(1, playerOptions("Alice", 1));
    fromPeer(2, playerOptions("Bob", 2));
    fake.sent.clear();
    const std::string forty(40, 'N');
    Bytes longName = playerOptions(forty, 2);
    Bytes badWeapon = playerOptions("Bob", 2);
    // The byte before the index is the last weapon-order entry. The valid entries used here run
    // from 0 to 9, so 10 is the first value outside.
    badWeapon[badWeapon.size() - 2] = 10;
    Bytes shortOptions = playerOptions("Bob", 2);
    // Removes one weapon entry, leaving the packet a single byte short with its index still in
    // last place.
    shortOptions.erase(shortOptions.end() - 3);
    // The bool selects the chat channel. Everything is sent by peer 2, so index 1 is a false
    // claim, in either of the two places where a vote names its voter. The other rows have a bad
    // level, episode, game type or choice, or a wrong length.
    const std::vector<std::pair<Bytes, bool>> forged = {
        {playerOptions("Mallory", 1), false},
        {{T.voteCast, 1, 1, 1}, false},
        {{T.voteCast, 2, 1, 1}, false},
        {{T.voteCancel, 1}, false},
        {options(T.newGame, 0, 0, 0), false},
        {options(T.mapVote, 1, 0, 0), false},
        {options(T.mapVote, 2, 0, -1), false},
        {options(T.mapVote, 2, (int8_t)200, 0), false},
        {options(T.mapVote, 2, 0, 0, 2, 99), false},
        {options(T.mapVote, 2, 5, 0), false},
        {{T.taunt, 200, 2}, true},
        {{T.taunt, 3, 1}, true},
        {withIndex(T.chat, "Alice: ^00hi", 1, false), true},
        {withIndex(T.userMap, "x.map", 1, true), false},
        {withIndex(T.userMap, "x.map", 2, false), false},
        {longName, false},
        {badWeapon, false},
        {shortOptions, false},
        {{T.voteCast, 2, 1}, false},
        {{T.voteCast, 2, 7, 2}, false},
        {{T.voteCancel, 2, 2}, false},
    };
    // The packets run one after another without a reset, so something slipping through would still
    // show in the checks below.
    for (const auto &f : forged)
        fromPeer(2, f.first, f.second);
    EXPECT_TRUE(fake.sent.empty()) << "nothing relayed";
    EXPECT_STREQ("Alice", g_player[1].name);
    EXPECT_STREQ("Bob", g_player[2].name);
    EXPECT_EQ(-1, g_voteInitiator);
    EXPECT_TRUE(g_entered.empty());
    EXPECT_TRUE(g_taunts.empty());
    EXPECT_TRUE(g_quotes.empty());
    // No vote is open, so even a vote cast under the right index must leave no mark.
    for (const PlayerSlot &s : g_player)
        EXPECT_EQ(0, s.voteCast);

    // The same player's own chat claiming to be Alice reaches the others with Bob's name in front.
    fromPeer(2, withIndex(T.chat, "Alice: ^00hi", 2, false), true);
    EXPECT_EQ(std::vector<std::string>{"Bob: Alice: ^00hi"}, g_quotes);
    EXPECT_EQ(1u, sentTo(1).size());
    // A path outside the user-map folder is treated as absent.
    fromPeer(2, withIndex(T.userMap, "../../x.map", 2, true));
    EXPECT_STREQ("", g_bootMapName);
}

TEST_F(NetControl, TheServerRelaysAtMostOneChatLinePerSenderInItsInterval)
{
    serverWith(3);
    // All five arrive at clock 0. The first is relayed and the rest fall within the interval.
    for (int32_t i = 0; i < 5; i++)
        fromPeer(1, withIndex(T.chat, "P1: ^00spam", 1, false), true);
    EXPECT_EQ(1u, sentTo(2).size());
    // The interval is in tics and the clock in ticks, four to a tic. The clock is set to the exact
    // limit, so the line must pass at the interval itself.
    totalclock.ticks = NET_CHAT_INTERVAL_TICS * 4;
    fromPeer(1, withIndex(T.chat, "P1: ^00again", 1, false), true);
    EXPECT_EQ(1u, sentTo(2).size());
    // The clock is now behind the time noted for the last line, so the elapsed time would come out
    // negative. The check must treat that as a restart rather than as too early.
    totalclock.ticks = 0;
    fromPeer(1, withIndex(T.chat, "P1: ^00after the level began", 1, false), true);
    EXPECT_EQ(1u, sentTo(2).size()) << "a clock restarted by a level entry does not silence the sender";
}

} // namespace
