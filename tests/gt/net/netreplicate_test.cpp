// thornvel-gl's replication over a transport without sockets: the packets' bytes, lengths and indices, the
// sender taken from the peer, sprite snapshots and their differences, parked sprites, deaths, entering a running
// game, the wait for the server, kick and kickban.
#include "faketransport.h"

#include "actordata.h"
#include "capture.h"
#include "changecount.h"
#include "game.h"
#include "gamestate.h"
#include "gametic.h"
#include "levelsetup.h"
#include "netconnect.h"
#include "netreplicate.h"
#include "network.h"
#include "osd.h"
#include "playerlogic.h"
#include "playerstate.h"
#include "sectors.h"
#include "tilelabels.h"
#include "util.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using fakenet::fake;
using Bytes = std::vector<uint8_t>;

namespace
{

// Builds the ten-byte hello a peer sends after connecting. Version and response go low byte first,
// so a version of 0x0102 would stand as 2, 1 at offsets 1 and 2, and the response fills offsets 5
// to 8.
Bytes helloBytes(uint32_t response)
{
    // The version comes from the program itself, so a change of protocol number does not break the
    // joins in these tests.
    const uint16_t version = Net_ProtocolVersion();
    return {g_netProtocol.hello,      (uint8_t)version,          (uint8_t)(version >> 8),   1, 0, (uint8_t)response,
            (uint8_t)(response >> 8), (uint8_t)(response >> 16), (uint8_t)(response >> 24), 0};
}

// Copies the value's memory as it lies, padding included. T must therefore be trivially copyable,
// with its members laid out exactly as they go on the wire.
template <class T> Bytes bytesOf(const T &v)
{
    const uint8_t *b = (const uint8_t *)&v;
    return Bytes(b, b + sizeof(v));
}

// Writes in the machine's own byte order. The copy goes through memcpy because packet fields start
// at offsets such as 1 or 13, where a store through an int32_t pointer would be misaligned.
void putI32(uint8_t *at, int32_t v)
{
    memcpy(at, &v, 4);
}

// The counterpart of putI32 for reading. The caller must have checked that four bytes are there,
// which is why the tests assert a packet's size before they look into it.
int32_t getI32(const uint8_t *at)
{
    int32_t v;
    memcpy(&v, at, 4);
    return v;
}

// A world of a few sectors without walls: enough for the sprite lists.
void smallWorld(int32_t sectors)
{
    // The count is also the upper bound for valid sector numbers: with smallWorld(4) from SetUp,
    // sector 3 is the last good one and 4 is the first refused, which the record checks further
    // down use.
    sectorCount = (int16_t)sectors;
    memset(sectorArray, 0, sizeof(Sector) * MAX_SECTORS);
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        spriteClearRecord(i);
    // Rebuilding the lists makes the first insertion hand out sprite 0, which several tests assert
    // before they use that sprite as a bystander.
    spriteListsInitDefault();
    // Actor data lives in a global array, so what an earlier test left there would otherwise show
    // up in this test's snapshots.
    memset(g_actor, 0, sizeof(ActorData) * MAX_SPRITES);
}

// Inserts straight into the lists instead of going through Spawn_NewSprite, so no parked sprite is
// reused. Each sprite gets an x of its own from its index: sprite 3 stands at 300 and sprite 0 at
// 0.
int32_t addSprite(int32_t sector, int32_t status, int16_t picnum = 100)
{
    const int32_t i = spriteInsert(sector, status);
    Sprite &s = spriteArray[i];
    s.picnum = picnum;
    s.x = 100 * i;
    s.xsize = s.ysize = 32;
    return i;
}

// Counts by following the links. The bound on n ends the walk if the list has become a ring; the
// result is then MAX_SPRITES + 1, which no real list can have.
int32_t listLength(int32_t status)
{
    int32_t n = 0;
    for (int32_t i = spriteLists.statusHead[status]; i >= 0 && n <= MAX_SPRITES; i = spriteLists.statusNext[i])
        n++;
    return n;
}

// Walks the sector's links and does not look at sectnum, so it tells a sprite that was really
// relinked from one whose field alone was written. The bound guards against a ring as in
// listLength.
bool inSectorList(int32_t sprite, int32_t sector)
{
    for (int32_t i = spriteLists.sectorHead[sector], n = 0; i >= 0 && n <= MAX_SPRITES;
         i = spriteLists.sectorNext[i], n++)
        if (i == sprite)
            return true;
    return false;
}

// One process plays the server or the client over the fake transport. Incoming events are queued
// in fake and handled by a service call, and outgoing packets are collected for fake.take, so
// every exchange runs step by step without threads or timing.
struct NetReplicate : ::testing::Test
{
    // Collects console output; take() returns the text so far and empties it, so a test calls it
    // once beforehand to drop what came from its preparation.
    ConsoleCapture console;

    // The game keeps its state in globals that outlive a test, so each one a test here may have
    // changed is put back to a lone server player in slot 0.
    void SetUp() override
    {
        fake.reset();
        Net_SetTransport(&fakenet::transport);
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
        {
            g_player[i].connected = 0;
            g_player[i].readyCount = 0;
            snprintf(g_player[i].name, sizeof(g_player[i].name), "P%d", i);
        }
        // Clears the acknowledgements and the snapshot number together, so the first snapshot sent
        // in a test is number 1.
        g_netRep = NetReplication{};
        g_myPlayer = 0;
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_netSlotCount = 1;
        g_disconnectRequest = 0;
        g_quitState = 0;
        g_netPassword[0] = 0;
        Net_ControlPacketHook = nullptr;
        Net_ClearBans();
        smallWorld(4);
        g_spawnPointCount = 0;
        // The record must exist before the next line writes through g_playerState[0].
        Player_Allocate(0);
        g_playerState[0]->modeFlags = PLAYERMODE_GAME;
        crc32MakeTables();
    }
    void TearDown() override
    {
        // Events a test did not consume are dropped first, so closing the connections cannot come
        // upon them.
        fake.queue.clear();
        Net_CloseConnections();
        // The fake transport goes only after the connections are closed, while the handles made
        // through it still have their transport.
        Net_SetTransport(nullptr);
        Net_WaitFrameHook = nullptr;
    }

    // An ASSERT inside a helper leaves the helper alone; the calling test goes on after a failure
    // here.
    void startServer()
    {
        g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
        ASSERT_NE(nullptr, g_netServerHost);
    }
    // A full join; returns the peer's player index.
    int32_t join(int32_t peer)
    {
        // The connect and the hello take a service pass each: a peer holds no slot until its hello
        // has been read, so the hello is queued after the first pass.
        fake.connect(peer);
        Net_ServerService();
        fake.receive(peer, g_netProtocol.channelControl, helloBytes(0));
        Net_ServerService();
        // Drops the server's answers to the join, so that the test's next take() for this peer
        // starts with packets the test itself caused.
        fake.take(peer);
        // Slot 0 is the server's own player, so the first peer to join gets 1 and the second 2,
        // whatever their peer numbers are.
        return Net_PeerPlayer(peer);
    }
    // Queues one packet and services it at once, so its effect can be checked on return. The
    // default channel 1 suits ready and entered; player updates are passed with channel 0.
    void fromPeer(int32_t peer, Bytes packet, int32_t channel = 1)
    {
        fake.receive(peer, channel, std::move(packet));
        Net_ServerService();
    }
    // This program as the client in slot `slot` of a running game.
    void becomeClient(int32_t slot)
    {
        Net_JoinServer("server");
        ASSERT_TRUE(g_netClientConnected);
        // The slot is set by hand, since no handshake with a server is played out here. Whatever
        // the join sent is cleared at the end of this method.
        g_myPlayer = slot;
        g_numPlayers = g_settings.playerCount = 2;
        Player_Allocate(slot);
        g_player[slot].connected = 1;
        // Snapshot and sector differences are refused until the local player is in the game, so a
        // client left in the menu would ignore what the tests send it.
        g_playerState[slot]->modeFlags = PLAYERMODE_GAME;
        fake.sent.clear();
    }
    // Seen from a client, the server is peer 0 of the transport. As in fromPeer, the packet has
    // been handled when this returns.
    void fromServer(Bytes packet, int32_t channel = 1)
    {
        fake.receive(0, channel, std::move(packet));
        Net_ClientService();
    }
};

// ---- bytes on the wire ----

TEST_F(NetReplicate, EveryPacketGoesOutWithItsSizeChannelAndReliability)
{
    startServer();
    ASSERT_EQ(1, join(0));
    PlayerState *ps = g_playerState[0];
    // Four different bytes, so a wrong offset or a swapped order cannot give the same value by
    // chance.
    ps->position[0] = 0x11223344;
    // Only the low 16 bits of the angle go on the wire: 0x7FFF1234 must arrive as 0x1234, and the
    // high half is there to show that it is cut off.
    ps->angle = 0x7FFF1234;
    ps->spriteIndex = (int16_t)addSprite(0, 10);
    fake.sent.clear();

    Net_SendMapState();
    Net_BroadcastPlayerPosition(1);
    // The ready comes from the peer in slot 1, and the server answers it with a ready of its own;
    // that answer is the third packet expected below.
    uint8_t ready[2] = {NET_REP_READY, 1};
    fromPeer(0, Bytes(ready, ready + 2));
    std::vector<fakenet::Sent> got = fake.take(0);
    struct Want
    {
        uint8_t type;
        size_t size;
        int32_t channel;
        bool reliable;
    };
    // A map state is a 28-byte header and 145 bytes for each player, so two players make 318
    // bytes. It goes unreliably on channel 0, while the position and the ready answer are reliable
    // on channel 1.
    const Want want[] = {{0, 28 + 145 * 2, 0, false}, {5, 27, 1, true}, {9, 2, 1, true}};
    ASSERT_EQ(std::size(want), got.size());
    for (size_t k = 0; k < got.size(); k++)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(want[k].type, got[k].data[0]);
        EXPECT_EQ(want[k].size, got[k].data.size());
        EXPECT_EQ(want[k].channel, got[k].channel);
        EXPECT_EQ(want[k].reliable, got[k].reliable);
    }
    // The first record is the server's own: its position at record offset 95, the view angle's low bits at 36.
    const uint8_t *r = got[0].data.data() + 28;
    EXPECT_EQ(0x11223344, getI32(r + 95));
    EXPECT_EQ(0x1234, r[95 + 36] | (r[95 + 37] << 8));
    EXPECT_EQ(0, r[95 + 44]) << "player index";
    // The second record starts at 28 + 145 = 173. Its position block lies 95 further on and the
    // player index 44 into that, so byte 312 names slot 1.
    EXPECT_EQ(1, got[0].data[28 + 145 + 95 + 44]);
    EXPECT_EQ((int32_t)g_randomSeed, getI32(got[0].data.data() + 22)) << "value 7 is the generator";
}

// The 75 bytes are the type, the acknowledgement at 1, twenty bytes of input from 5, and from 25
// the same 50-byte position block that ends each record of a map state.
TEST_F(NetReplicate, AClientsPlayerUpdateCarriesItsAcknowledgementInputAndPosition)
{
    becomeClient(2);
    g_netRep.acknowledged[2] = 17;
    InputRecord in = {};
    in.bits = 0xA5A5;
    // The slot points at a local variable. It is set back to null right after the send, so the
    // global does not outlive the record it points to.
    g_player[2].input = &in;
    g_playerState[2]->velocity[2] = -7;
    Net_SendPlayerUpdate();
    g_player[2].input = nullptr;
    std::vector<fakenet::Sent> got = fake.take(0);
    ASSERT_EQ(1u, got.size());
    const Bytes &p = got[0].data;
    ASSERT_EQ(75u, p.size());
    EXPECT_EQ(0, got[0].channel);
    EXPECT_FALSE(got[0].reliable);
    EXPECT_EQ(1, p[0]);
    EXPECT_EQ(17, getI32(&p[1]));
    EXPECT_EQ(0xA5A5, getI32(&p[5]));
    // The third velocity lies 32 bytes into the position block, so at byte 57 of the packet; a
    // negative value shows that the sign survives.
    EXPECT_EQ(-7, getI32(&p[25 + 32]));
    EXPECT_EQ(2, p[25 + 44]);
}

// ---- lengths and indices ----

// A player index names no sprite until level entry gives it a start: one who comes into a running game takes a
// start nobody holds (the map's hidden ones), else a new player sprite; map sprite 0 stays what it is.
TEST_F(NetReplicate, APlayerJoiningARunningGameTakesAFreeStartNeverMapSpriteZero)
{
    // A zeroed player record has spriteIndex 0, so this sprite is what a joiner would seize if the
    // index were believed before a start had been assigned.
    const int32_t sound = addSprite(1, 1, 5); // sprite 0: a door's sound in the gatehouse
    ASSERT_EQ(0, sound);
    int32_t starts[2];
    for (int32_t &i : starts)
    {
        i = addSprite(2, 10, (int16_t)APLAYER);
        spriteArray[i].owner = (int16_t)i;
        // The 0x8000 bit hides a start, which marks it as held by nobody. The first start is made
        // visible again just below and given to player 0.
        spriteArray[i].cstat = (int16_t)0x8000;
    }
    spriteArray[starts[0]].cstat = 257;
    g_playerState[0]->spriteIndex = (int16_t)starts[0];
    g_spawnPointCount = 1;
    // With both starts taken, the second joiner's new sprite is placed at this spawn point; sector
    // 3 and x 700 are checked for it at the end.
    g_spawnPoints[0] = SpawnPoint{700, 800, 900, 512, 3};
    startServer();

    ASSERT_EQ(1, join(0));
    EXPECT_EQ(starts[1], g_playerState[1]->spriteIndex) << "the hidden start";
    EXPECT_EQ(1, spriteArray[starts[1]].vely) << "its player number";
    EXPECT_EQ(starts[0], g_playerState[0]->spriteIndex);
    EXPECT_EQ(0, spriteArray[starts[0]].vely);

    // Start 0 belongs to the server's player and start 1 to the first peer, so this join has to
    // make a sprite.
    ASSERT_EQ(2, join(1));
    const int32_t made = g_playerState[2]->spriteIndex;
    ASSERT_TRUE(made > 0 && made < MAX_SPRITES);
    EXPECT_NE(sound, made);
    EXPECT_NE(starts[0], made);
    EXPECT_NE(starts[1], made);
    const Sprite &m = spriteArray[made];
    EXPECT_EQ(APLAYER, m.picnum);
    EXPECT_EQ(10, m.statnum);
    EXPECT_EQ(made, m.owner);
    EXPECT_EQ(2, m.vely);
    EXPECT_EQ(3, m.sectnum) << "at the level's first start";
    EXPECT_EQ(700, m.x);

    EXPECT_EQ(1, spriteArray[sound].statnum);
    EXPECT_EQ(5, spriteArray[sound].picnum);
    EXPECT_EQ(1, spriteArray[sound].sectnum);

    // Coming back into the same slot keeps the start it had.
    Player_TakeOwnSprite(1);
    EXPECT_EQ(starts[1], g_playerState[1]->spriteIndex);
    // Holds for a sprite made at the join as well as for a start of the map: asking again must not
    // make another.
    Player_TakeOwnSprite(2);
    EXPECT_EQ(made, g_playerState[2]->spriteIndex);
}

// Level entry on a map of one start with three players listed (a server and two clients on the gatehouse): the
// others get player sprites of their own there, where before they named map sprite 0 and moved it as theirs.
TEST_F(NetReplicate, AtLevelEntryPlayersBeyondTheMapsStartsGetPlayerSpritesOfTheirOwn)
{
    const int32_t sound = addSprite(1, 1, 5);
    ASSERT_EQ(0, sound);
    const int32_t start = addSprite(2, 10, (int16_t)APLAYER);
    spriteArray[start].x = 700;
    spriteArray[start].sectnum = 2;
    // SetUp does not reset the player list or the peak count, so both are saved here and put back
    // at the end.
    int32_t listed[MAX_PLAYERS];
    memcpy(listed, g_playerListNext, sizeof(listed));
    const int32_t peak = g_peakPlayerCount;
    // Links the players 0, 1 and 2 into a chain that ends in -1. Level entry has to see all three
    // although no peer has joined.
    g_playerListNext[0] = 1;
    g_playerListNext[1] = 2;
    g_playerListNext[2] = -1;
    g_peakPlayerCount = 0;
    g_numPlayers = 3;
    for (int32_t p : {1, 2})
    {
        Player_Allocate(p);
        g_playerState[p]->spriteIndex = 0; // as in a new player's record
    }
    Game_PlacePlayers(0);
    EXPECT_EQ(1, g_spawnPointCount);
    EXPECT_EQ(start, g_playerState[0]->spriteIndex);
    // Begins with the map's start, so the loop finds a player who shares it as well as two players
    // who were given the same new sprite.
    std::vector<int32_t> seen = {start};
    for (int32_t p : {1, 2})
    {
        SCOPED_TRACE(p);
        const int32_t i = g_playerState[p]->spriteIndex;
        ASSERT_TRUE(i > 0 && i < MAX_SPRITES);
        EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), i));
        seen.push_back(i);
        const Sprite &m = spriteArray[i];
        EXPECT_EQ(APLAYER, m.picnum);
        EXPECT_EQ(10, m.statnum);
        EXPECT_EQ(i, m.owner);
        EXPECT_EQ(p, m.vely);
        EXPECT_EQ(257, m.cstat);
        // The map's one start serves everybody as a place: the extra players stand at the same x
        // of 700 but each moves a sprite of its own.
        EXPECT_EQ(700, g_playerState[p]->position[0]);
        EXPECT_EQ(2, m.sectnum);
    }
    EXPECT_EQ(1, spriteArray[sound].statnum);
    EXPECT_EQ(5, spriteArray[sound].picnum);
    EXPECT_EQ(1, spriteArray[sound].sectnum);
    memcpy(g_playerListNext, listed, sizeof(listed));
    g_peakPlayerCount = peak;
}

// The same rule on the receiving side: the first position packet for a player without a sprite has
// to make one, because the index 0 in the record would otherwise move map sprite 0.
TEST_F(NetReplicate, AClientGivesANewPlayersPositionASpriteOfItsOwn)
{
    const int32_t sound = addSprite(1, 1, 5);
    ASSERT_EQ(0, sound);
    const int32_t start = addSprite(2, 10, (int16_t)APLAYER);
    spriteArray[start].owner = (int16_t)start;
    g_spawnPointCount = 1;
    g_spawnPoints[0] = SpawnPoint{700, 800, 900, 512, 3};
    becomeClient(1);
    g_playerState[1]->spriteIndex = (int16_t)start;
    spriteArray[start].vely = 1;
    Player_Allocate(2);
    g_playerState[2]->spriteIndex = 0; // as in a new player's record

    // Type and slot come first, then three coordinates at offsets 2, 6 and 10. The rest of the 27
    // bytes stays zero.
    uint8_t packet[NET_POSITION_SIZE] = {NET_REP_POSITION, 2};
    putI32(packet + 2, 1500);
    putI32(packet + 6, 1600);
    putI32(packet + 10, 1700);
    fromServer(Bytes(packet, packet + sizeof(packet)), g_netProtocol.channelControl);
    const int32_t own = g_playerState[2]->spriteIndex;
    ASSERT_TRUE(own > 0 && own < MAX_SPRITES);
    EXPECT_NE(sound, own);
    EXPECT_NE(start, own);
    EXPECT_EQ(APLAYER, spriteArray[own].picnum);
    EXPECT_EQ(2, spriteArray[own].vely);
    // The coordinates are the packet's and not the spawn point's 700, so the new sprite has been
    // moved after it was made.
    EXPECT_EQ(1500, spriteArray[own].x);
    EXPECT_EQ(1600, spriteArray[own].y);
    EXPECT_EQ(1, spriteArray[sound].statnum);
    EXPECT_EQ(5, spriteArray[sound].picnum);
    // Sprite 0 was inserted at 100 * 0, so an x still at 0 shows that the packet's 1500 did not
    // reach it.
    EXPECT_EQ(0, spriteArray[sound].x);
    EXPECT_EQ(start, g_playerState[1]->spriteIndex);
}

// Each packet type has one exact length, or for map states a header plus whole records. Anything
// shorter or longer must leave the state as it was, so every check compares with a value planted
// beforehand.
TEST_F(NetReplicate, PacketsOfAnyOtherLengthAreIgnored)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_playerState[1]->position[0] = 5;
    const int32_t sprite = addSprite(0, 10);
    g_playerState[1]->spriteIndex = (int16_t)sprite;
    // Packets to the server.
    for (size_t length : {74u, 76u, 1u})
    {
        // The full packet is 75 bytes. Resizing cuts it or pads it with zeros; in the 74 and 76
        // byte forms the 99 is still in place and would replace the 5 if the packet were read.
        NetPlayerPacket p = {};
        p.type = 1;
        p.position.position[0] = 99;
        Bytes b = bytesOf(p);
        b.resize(length, 0);
        fromPeer(0, b, 0);
        EXPECT_EQ(5, g_playerState[1]->position[0]) << length;
    }
    // Ready and entered are two bytes each, so one and three are the nearest wrong lengths.
    for (size_t length : {1u, 3u})
    {
        Bytes b(length, 0);
        b[0] = NET_REP_READY;
        fromPeer(0, b);
        EXPECT_EQ(0, g_player[1].readyCount) << length;
        b[0] = NET_REP_ENTERED;
        fromPeer(0, b);
        EXPECT_EQ(10, spriteArray[sprite].statnum) << length;
        EXPECT_EQ(5, g_playerState[1]->position[0]) << length;
    }
    // Packets to a client.
    Net_CloseConnections();
    becomeClient(1);
    Player_Allocate(0);
    g_playerState[0]->position[0] = 5;
    g_playerState[0]->spriteIndex = -1;
    struct Case
    {
        uint8_t type;
        size_t length;
    };
    // The right lengths are 28 plus whole records of 145 for type 0, 27 for type 5, 9 for type 6
    // and 2 for type 9. The cases lie just beside them: 319 is two records and one byte, 172 is
    // one record less a byte.
    const Case cases[] = {{0, 28 + 145 * 2 + 1},
                          {0, 27},
                          {0, 0 + 1},
                          {0, 28 + 144},
                          {5, 26},
                          {5, 28},
                          {6, 8},
                          {6, 10},
                          {9, 1},
                          {9, 3},
                          {11, 4}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.length));
        Bytes b(c.length, 0);
        b[0] = c.type;
        if (c.length > 1)
            b[1] = c.type == 0 ? 2 : 0;
        // A map state that was taken would overwrite this with the zeros of the packet's body, so
        // 1234 surviving means that not even the header was applied.
        g_netRep.randomSeed = 1234;
        fromServer(b, c.type == 0 ? 0 : 1);
        EXPECT_EQ(5, g_playerState[0]->position[0]);
        EXPECT_EQ(0, g_playerState[0]->deadCounter);
        EXPECT_EQ(1234, g_netRep.randomSeed);
        EXPECT_EQ(0, g_player[0].readyCount);
    }
}

// Each packet pairs the record under test with a good one behind it, so a bad record has to be
// skipped without ending the walk through the packet.
TEST_F(NetReplicate, AMapStateRecordWithABadIndexIsDroppedAndTheOthersApplied)
{
    becomeClient(1);
    Player_Allocate(0);
    Player_Allocate(3);
    struct Case
    {
        int16_t player;
        uint8_t killer, weapon;
        bool applied;
    };
    // Slots 0, 1 and 3 have records; 7 lies within the slots but has none, and 16 and -1 lie
    // outside. The killer follows the same rule, and weapon 16 is the last one accepted.
    const Case cases[] = {
        {0, 0, 0, true},   {3, 1, 16, true}, {16, 0, 0, false}, {-1, 0, 0, false},  {7, 0, 0, false},
        {0, 16, 0, false}, {0, 7, 0, false}, {0, 0, 17, false}, {0, 0, 255, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.player) + "/" + std::to_string(c.killer) + "/" + std::to_string(c.weapon));
        for (int32_t p : {0, 3})
            g_playerState[p]->ammo[2] = 1;
        // The header stands by itself: its generator value is taken in every case, even when the
        // first record is dropped.
        NetMapStateHeader h = {};
        h.count = 2;
        h.randomSeed = 777;
        NetMapPlayerRecord r[2] = {};
        r[0].position.player = c.player;
        r[0].killer = c.killer;
        r[0].currentWeapon = c.weapon;
        r[0].ammo[2] = 50;
        // The client moves its own player ahead of the server, so the position in its own record
        // must not pull it back, while fields such as ammo still come from the server.
        r[1].position.player = 1; // the local player: its fields apply, its position does not
        r[1].ammo[2] = 60;
        r[1].position.position[0] = 12345;
        Bytes b = bytesOf(h);
        for (const NetMapPlayerRecord &x : r)
        {
            Bytes rb = bytesOf(x);
            b.insert(b.end(), rb.begin(), rb.end());
        }
        fromServer(b, 0);
        EXPECT_EQ(777, g_netRep.randomSeed);
        // Checked just for the two slots whose ammo was set to 1 above; the other indices in the
        // table have no record to look at.
        if (c.player == 0 || c.player == 3)
            EXPECT_EQ(c.applied ? 50 : 1, g_playerState[c.player]->ammo[2]);
        EXPECT_EQ(60, g_playerState[1]->ammo[2]);
        EXPECT_NE(12345, g_playerState[1]->position[0]);
    }
    // More records claimed than the packet holds: only those present are read.
    NetMapStateHeader h = {};
    // The length of 28 + 145 = 173 bytes holds one whole record, so the packet passes the length
    // rule, and the reader has to stop after that record instead of trusting the count of 200.
    h.count = 200;
    NetMapPlayerRecord r = {};
    r.position.player = 3;
    r.ammo[2] = 99;
    Bytes b = bytesOf(h), rb = bytesOf(r);
    b.insert(b.end(), rb.begin(), rb.end());
    fromServer(b, 0);
    EXPECT_EQ(99, g_playerState[3]->ammo[2]);
}

// Slots come from the connection, so a client cannot act for another player by writing a different
// number into byte 1.
TEST_F(NetReplicate, TheSenderIsThePeersSlotNeverTheByteItClaims)
{
    startServer();
    ASSERT_EQ(1, join(0));
    ASSERT_EQ(2, join(1));
    g_numPlayers = 3;
    // Made with status 1, so the change to 10 when the player enters can be seen.
    const int32_t sprite = addSprite(0, 1);
    g_playerState[2]->spriteIndex = (int16_t)sprite;
    g_playerState[0]->maxHealth = 100;
    // Three different sources are told apart by their values: 42 is the server's record, 1 belongs
    // to slot 1, which the packets must not touch.
    g_playerState[0]->frags = 42;
    g_playerState[1]->frags = 1;
    g_actor[sprite].scriptWord[2] = g_actor[sprite].scriptWord[3] = g_actor[sprite].scriptWord[4] = 9;
    fake.sent.clear();

    // Claims player 0 and 1; comes from slot 2.
    fromPeer(1, {NET_REP_READY, 1});
    EXPECT_EQ(1, g_player[2].readyCount);
    EXPECT_EQ(0, g_player[1].readyCount);
    // Entering copies the server's player record over the sender's, which is why slot 2 ends with
    // 42 frags. The sprite index is excepted from the copy, or both players would move one sprite.
    fromPeer(1, {NET_REP_ENTERED, 0});
    EXPECT_EQ(1, g_playerState[1]->frags) << "slot 1 untouched";
    EXPECT_EQ(42, g_playerState[2]->frags) << "the server's record over slot 2's";
    EXPECT_EQ(sprite, g_playerState[2]->spriteIndex) << "its own sprite kept";
    EXPECT_EQ(10, spriteArray[sprite].statnum);
    EXPECT_EQ(257, spriteArray[sprite].cstat);
    EXPECT_EQ(0, g_actor[sprite].scriptWord[2] | g_actor[sprite].scriptWord[3] | g_actor[sprite].scriptWord[4]);
    // Looks in what went to the other peer, since that is where the new player's position has to
    // arrive; byte 1 must be the sender's real slot 2.
    bool broadcast = false;
    for (const fakenet::Sent &s : fake.take(0))
        broadcast |= s.data.size() == NET_POSITION_SIZE && s.data[0] == NET_REP_POSITION && s.data[1] == 2;
    EXPECT_TRUE(broadcast) << "the position of the new player goes to everyone";

    // A peer before its hello holds no slot: nothing it sends is read.
    fake.connect(5);
    // The connect is serviced but no hello follows, so this peer stays without a slot. Its packets
    // claim slot 0, whose counters are checked.
    Net_ServerService();
    fromPeer(5, {NET_REP_READY, 0});
    fromPeer(5, {NET_REP_ENTERED, 0});
    EXPECT_EQ(0, g_player[0].readyCount);
    EXPECT_EQ(42, g_playerState[0]->frags);
}

// A client reports the last snapshot it holds, and the next difference starts from there. A number
// without a snapshot behind it is stored as 0, the base made at level entry that both sides have.
TEST_F(NetReplicate, AnAcknowledgementNamesASnapshotOnlyWhenOneWasMade)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_numPlayers = 2;
    Net_ReserveNetworkSprites();
    Net_SendWorldSnapshot(); // snapshot 1
    // Each pair is the number reported and the number stored. Only snapshot 1 has been made: 2 and
    // 63 are possible numbers but still empty, 64 and the negatives lie outside the range.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {0, 0}, {2, 0}, {63, 0}, {64, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto &c : cases)
    {
        NetPlayerPacket p = {};
        p.type = 1;
        p.acknowledged = c.first;
        // Planting 55 shows that the packet was handled: a result of 0 was written by the server
        // and is not just left over.
        g_netRep.acknowledged[1] = 55;
        fromPeer(0, bytesOf(p), 0);
        EXPECT_EQ(c.second, g_netRep.acknowledged[1]) << c.first;
    }
}

// ---- networked sprites ----

TEST_F(NetReplicate, LevelEntryParksHalfTheFreeSpritesAndDeletionParksSpawningReuses)
{
    startServer();
    // Odd k gives status 1 and even k status 10, so five of the ten sprites are replicated and
    // five are not.
    for (int32_t k = 0; k < 10; k++)
        addSprite(k % 4, k % 2 ? 1 : 10);
    Net_ReserveNetworkSprites();
    // Ten of 16384 sprites are in use, so 16374 are free and half of them, 8187, are parked.
    EXPECT_EQ((16384 - 10) / 2, listLength(NET_PARKED_STATUS));
    for (int32_t i = spriteLists.statusHead[NET_PARKED_STATUS]; i >= 0; i = spriteLists.statusNext[i])
        ASSERT_EQ(SPRITE_NO_SECTOR, spriteArray[i].sectnum);
    EXPECT_EQ(5, Net_GetSnapshot(0, false)->count) << "the base snapshot holds the five of status 1";

    // The first argument is the sector and the last the status. Parked sprites are in no sector
    // list, so the spawn has to link the sprite into sector 2 anew.
    const int32_t enemy = Spawn_NewSprite(2, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 1);
    EXPECT_EQ(1, spriteArray[enemy].statnum);
    EXPECT_TRUE(inSectorList(enemy, 2));
    const int32_t parked = listLength(NET_PARKED_STATUS);
    A_DeleteSprite(enemy);
    EXPECT_EQ(NET_PARKED_STATUS, spriteArray[enemy].statnum);
    EXPECT_EQ(SPRITE_NO_SECTOR, spriteArray[enemy].sectnum);
    EXPECT_FALSE(inSectorList(enemy, 2));
    EXPECT_EQ(parked + 1, listLength(NET_PARKED_STATUS));
    // A deleted sprite goes to the head of the parked list and the next spawn takes from the head,
    // so the same index comes back at once, here with another sector and status.
    EXPECT_EQ(enemy, Spawn_NewSprite(3, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 6)) << "the parked head is reused";
    EXPECT_EQ(6, spriteArray[enemy].statnum);
    EXPECT_TRUE(inSectorList(enemy, 3));

    // A status outside the list is deleted and inserted as ever.
    const int32_t player = Spawn_NewSprite(1, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 10);
    A_DeleteSprite(player);
    EXPECT_EQ(SPRITE_FREE, spriteArray[player].statnum);
    // Without a network nothing is parked.
    Net_CloseConnections();
    const int32_t alone = Spawn_NewSprite(1, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 1);
    A_DeleteSprite(alone);
    EXPECT_EQ(SPRITE_FREE, spriteArray[alone].statnum);
}

// The status order decides which sprites a full snapshot keeps, while the order inside the
// snapshot is by sprite index, whatever the walk was.
TEST_F(NetReplicate, TheStatusesAreReplicatedInTheirOrderAndSnapshotsAreSortedByIndex)
{
    startServer();
    const int16_t order[] = {4, 6, 1, 2, 5, 0, 1023};
    for (size_t k = 0; k < std::size(order); k++)
        EXPECT_EQ(order[k], g_netReplicatedStatuses[k]);
    // Status 1024 closes the list. It is the end mark and no replicated status, as the loop below
    // confirms.
    EXPECT_EQ(1024, g_netReplicatedStatuses[7]);
    for (int32_t s : {3, 7, 10, 1022, 1024})
        EXPECT_FALSE(Net_IsReplicatedStatnum(s)) << s;
    std::vector<int32_t> made;
    // Eight sprites are made, but statuses 10 and 3 are not in the list, so the snapshot holds
    // six.
    for (int32_t status : {0, 5, 2, 1, 6, 4, 10, 3})
        made.push_back(addSprite(1, status));
    NetSnapshot *s = Net_GetSnapshot(7, true);
    Net_FillSnapshot(s);
    ASSERT_EQ(6, s->count);
    for (int32_t k = 1; k < s->count; k++)
        EXPECT_LT(s->records[k - 1].index, s->records[k].index);
    // The first sprite made has the lowest index but status 0, which comes sixth in the walk; it
    // stands first only because the records are sorted.
    EXPECT_EQ(made[0], s->records[0].index);

    // More than 1024 networked sprites: the first 1024 of the walk are held.
    for (int32_t k = 0; k < 1100; k++)
        addSprite(0, 4);
    Net_FillSnapshot(s);
    EXPECT_EQ(NET_SNAPSHOT_RECORDS, s->count);
}

// Builds pairs of equal records and changes one field in the second. Status 6 ignores a change of
// x or of the z velocity, which alone would otherwise mark a moving sprite as changed in snapshot
// after snapshot.
TEST_F(NetReplicate, ARecordChangesOnTheFieldsItNamesAndStatusSixIgnoresMoving)
{
    NetSpriteRecord a = {};
    a.sprite.statnum = 1;
    struct Case
    {
        const char *what;
        void (*change)(NetSpriteRecord &);
        bool forStatus1, forStatus6;
    };
    // The actor part is addressed by byte offset, because the comparison covers chosen stretches
    // of it: byte 84 is left out between 83 and 86, and byte 88 before 89.
    const Case cases[] = {
        {"flags", [](NetSpriteRecord &r) { r.actor[41] = 1; }, true, true},
        {"floor", [](NetSpriteRecord &r) { r.actor[57] = 1; }, true, true},
        {"last seen y", [](NetSpriteRecord &r) { r.actor[70] = 1; }, true, true},
        {"hit owner", [](NetSpriteRecord &r) { r.actor[78] = 1; }, true, true},
        {"saved palette", [](NetSpriteRecord &r) { r.actor[83] = 1; }, true, true},
        {"stay-put sector", [](NetSpriteRecord &r) { r.actor[86] = 1; }, true, true},
        {"byte 89", [](NetSpriteRecord &r) { r.actor[89] = 1; }, true, true},
        {"owner", [](NetSpriteRecord &r) { r.sprite.owner = 3; }, true, true},
        {"sector", [](NetSpriteRecord &r) { r.sprite.sectnum = 3; }, true, true},
        {"tile", [](NetSpriteRecord &r) { r.sprite.picnum = 3; }, true, true},
        {"repeat", [](NetSpriteRecord &r) { r.sprite.ysize = 3; }, true, true},
        {"x", [](NetSpriteRecord &r) { r.sprite.x = 3; }, true, false},
        {"z velocity", [](NetSpriteRecord &r) { r.sprite.velz = 3; }, true, false},
        {"script word 0", [](NetSpriteRecord &r) { r.actor[0] = 1; }, false, false},
        {"sleep timer", [](NetSpriteRecord &r) { r.actor[84] = 1; }, false, false},
        {"byte 88", [](NetSpriteRecord &r) { r.actor[88] = 1; }, false, false},
        {"shade", [](NetSpriteRecord &r) { r.sprite.shade = 3; }, false, false},
        {"angle", [](NetSpriteRecord &r) { r.sprite.ang = 3; }, false, false},
    };
    for (const Case &c : cases)
        for (int16_t status : {1, 6})
        {
            NetSpriteRecord x = a, y = a;
            // Both records get the same status, so the status itself is no difference and the
            // result comes from the changed field alone.
            x.sprite.statnum = y.sprite.statnum = status;
            c.change(y);
            EXPECT_EQ(status == 1 ? c.forStatus1 : c.forStatus6, Net_SpriteRecordChanged(&x, &y) == 1)
                << c.what << " in status " << status;
        }
}

// Zero is kept for the base snapshot, so the running number goes from 63 back to 1. A wrap to 0
// would make a new snapshot look like the base.
TEST_F(NetReplicate, TheSnapshotNumberRunsFromOneToSixtyThreeAndNeverZero)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_numPlayers = 2;
    g_player[1].connected = 1;
    Net_ReserveNetworkSprites();
    std::vector<int32_t> numbers;
    // Sixty-five sends are enough to pass the wrap: the 63rd is number 63, the 64th is 1 and the
    // 65th is 2.
    for (int32_t k = 0; k < 65; k++)
    {
        Net_SendWorldSnapshot();
        numbers.push_back(g_netRep.snapshotNumber);
    }
    EXPECT_EQ(1, numbers[0]);
    EXPECT_EQ(63, numbers[62]);
    EXPECT_EQ(1, numbers[63]);
    EXPECT_EQ(2, numbers[64]);
    // Snapshots go out on every tenth tic.
    g_netRep.snapshotNumber = 0;
    int32_t sends = 0;
    // The global tic counter is itself the loop variable, since the replication reads it to decide
    // when to send. Forty tics at one send in ten make four.
    for (g_moveThingsCount = 1; g_moveThingsCount <= 40; g_moveThingsCount++)
    {
        const int32_t before = g_netRep.snapshotNumber;
        Net_ReplicationTic();
        sends += g_netRep.snapshotNumber != before;
    }
    EXPECT_EQ(4, sends);
}

// The server's world and the client's, in one process: the server fills its snapshots from the world, the
// world is then reset to what the client had, and the client applies what was sent.
TEST_F(NetReplicate, AClientAtFiveGetsTheDifferenceFiveToNineAndThenReportsNine)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_numPlayers = 2;
    Net_ReserveNetworkSprites();
    // The three sprites cover the three kinds of difference: a will be deleted, b moved, and c,
    // made after snapshot 5, is new.
    const int32_t a = Spawn_NewSprite(1, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 1);
    const int32_t b = Spawn_NewSprite(1, 0, 0, 0, 101, 0, 32, 32, 0, 0, 0, 0, 2);
    for (int32_t k = 1; k <= 5; k++)
        Net_SendWorldSnapshot();
    // Keeps the sprites together with their lists, since one without the other would leave links
    // that do not match the records when the client's world is put back.
    std::vector<Sprite> atFive(spriteArray, spriteArray + MAX_SPRITES);
    SpriteLists listsAtFive = spriteLists;
    const int32_t c = Spawn_NewSprite(2, 7, 8, 9, 102, 0, 32, 32, 0, 0, 0, 0, 6);
    A_DeleteSprite(a);
    spriteTrackedSet(spriteArray[b].x, 4444);
    // Stands in for the client's report, so each later difference starts at 5 instead of at the
    // one before it.
    g_netRep.acknowledged[1] = 5;
    for (int32_t k = 6; k <= 9; k++)
        Net_SendWorldSnapshot();
    // Taken while the server's world still stands; the same arrays are wound back to snapshot 5
    // below and then play the client.
    const uint32_t serverHash = Net_NetworkedSpritesHash();
    std::vector<fakenet::Sent> got = fake.take(0);
    ASSERT_FALSE(got.empty());
    const Bytes last = got.back().data;
    ASSERT_EQ(NET_REP_SNAPSHOT_DIFF, last[0]);
    // Behind the type byte comes the unpacked size in four bytes, and the LZ4 data starts at
    // offset 5.
    const uint32_t size = (uint32_t)getI32(&last[1]);
    Bytes diff(size);
    ASSERT_EQ((int)size,
              LZ4_decompress_safe((const char *)&last[5], (char *)diff.data(), (int)last.size() - 5, (int)size));
    EXPECT_EQ(2, getI32(&diff[0])) << "c new, b moved";
    EXPECT_EQ(1, getI32(&diff[4])) << "a gone";
    EXPECT_EQ(5, getI32(&diff[8]));
    EXPECT_EQ(9, getI32(&diff[12]));
    // Sixteen bytes of header, two records of 136 and one deleted index of four bytes make 292;
    // the deleted index therefore stands at 288.
    EXPECT_EQ(16u + 136 * 2 + 4, size);
    EXPECT_EQ(a, getI32(&diff[16 + 136 * 2]));

    // The client holds snapshot 5.
    Net_CloseConnections();
    std::copy(atFive.begin(), atFive.end(), spriteArray);
    spriteLists = listsAtFive;
    becomeClient(1);
    // A difference only makes sense on top of the snapshot it was taken from. With 4 held and 5
    // required it has to be left alone, and b stays at x 0.
    g_netRep.acknowledged[1] = 4;
    fromServer(last);
    EXPECT_EQ(4, g_netRep.acknowledged[1]) << "a difference from another snapshot is ignored";
    EXPECT_EQ(0, spriteArray[b].x);
    g_netRep.acknowledged[1] = 5;
    fromServer(last);
    EXPECT_EQ(9, g_netRep.acknowledged[1]);
    EXPECT_EQ(4444, spriteArray[b].x);
    EXPECT_EQ(6, spriteArray[c].statnum);
    EXPECT_TRUE(inSectorList(c, 2));
    EXPECT_EQ(NET_PARKED_STATUS, spriteArray[a].statnum);
    // Equal hashes cover the networked sprites together, beyond the few fields checked one by one
    // above.
    EXPECT_EQ(serverHash, Net_NetworkedSpritesHash());
    Net_SendPlayerUpdate();
    got = fake.take(0);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(9, getI32(&got[0].data[1])) << "the next update reports 9";
}

// A difference made by hand, with the records given.
Bytes diffPacket(int32_t from, int32_t to, const std::vector<NetSpriteRecord> &changed,
                 const std::vector<int32_t> &deleted, int32_t sizeDelta = 0)
{
    // The unpacked layout is four integers (changed count, deleted count, from, to), then the
    // 136-byte records, then the deleted indices.
    Bytes d(16 + 136 * changed.size() + 4 * deleted.size());
    putI32(&d[0], (int32_t)changed.size());
    putI32(&d[4], (int32_t)deleted.size());
    putI32(&d[8], from);
    putI32(&d[12], to);
    for (size_t k = 0; k < changed.size(); k++)
        memcpy(&d[16 + 136 * k], &changed[k], 136);
    for (size_t k = 0; k < deleted.size(); k++)
        putI32(&d[16 + 136 * changed.size() + 4 * k], deleted[k]);
    // LZ4_compressBound gives room for the worst case, so the compression cannot fail for lack of
    // space; the packet is cut to the real length afterwards.
    Bytes p(5 + LZ4_compressBound((int)d.size()));
    const int n = LZ4_compress_default((const char *)d.data(), (char *)&p[5], (int)d.size(), (int)p.size() - 5);
    p.resize(5 + (size_t)n);
    p[0] = NET_REP_SNAPSHOT_DIFF;
    // sizeDelta falsifies the claimed unpacked size while the compressed data stays good, for the
    // tests of refusal.
    putI32(&p[1], (int32_t)d.size() + sizeDelta);
    return p;
}

// Two levels of checking: a bad record is skipped while its difference still counts and moves the
// acknowledgement; a difference that is malformed as a whole changes nothing.
TEST_F(NetReplicate, ADifferencesRecordsAreCheckedOneByOne)
{
    becomeClient(1);
    Net_ReserveNetworkSprites();
    const int32_t player = addSprite(0, 10);
    const int32_t networked = Spawn_NewSprite(1, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 1);
    // The head of the free list is a sprite this client has not used yet. Applying a record to it
    // has to unlink it from there, which is checked after the loop.
    const int32_t freeOne = spriteLists.statusHead[SPRITE_FREE];
    auto record = [](int32_t index, int16_t status, int16_t sector, int16_t tile)
    {
        NetSpriteRecord r = {};
        r.index = (int16_t)index;
        r.sprite.statnum = status;
        r.sprite.sectnum = sector;
        r.sprite.picnum = tile;
        // Marks a record that was applied: no sprite here has an x of 777 beforehand.
        r.sprite.x = 777;
        return r;
    };
    struct Case
    {
        const char *what;
        NetSpriteRecord r;
        bool applied;
    };
    // The refused values sit at the edges: 4 is the first sector past the four of this world, and
    // a player's sprite with status 10 is not the server's to replace this way.
    const Case cases[] = {
        {"a networked sprite", record(networked, 2, 3, 5), true}, {"a free sprite", record(freeOne, 4, 1, 5), true},
        {"a player's sprite", record(player, 1, 1, 5), false},    {"index -1", record(-1, 1, 1, 5), false},
        {"status 10", record(networked, 10, 1, 5), false},        {"sector 4", record(networked, 1, 4, 5), false},
        {"sector 4096", record(networked, 1, 4096, 5), false},    {"tile 30720", record(networked, 1, 1, 30720), false},
        {"tile -1", record(networked, 1, 1, -1), false},
    };
    // Follows the client's acknowledgement. Each packet must start from the number the one before
    // it ended on, or it would be refused for that reason and not for its record.
    int32_t ack = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t index = c.r.index;
        const int32_t x = index >= 0 ? spriteArray[index].x : 0;
        fromServer(diffPacket(ack, ack + 1, {c.r}, {}));
        ASSERT_EQ(++ack, g_netRep.acknowledged[1]) << "the difference itself is taken";
        if (index >= 0)
            EXPECT_EQ(c.applied ? 777 : x, spriteArray[index].x);
        if (c.applied)
        {
            EXPECT_EQ(c.r.sprite.statnum, spriteArray[index].statnum);
            EXPECT_TRUE(inSectorList(index, c.r.sprite.sectnum));
        }
    }
    EXPECT_NE(freeOne, spriteLists.statusHead[SPRITE_FREE]) << "taken off the free list";
    // Deletions name networked sprites only.
    fromServer(diffPacket(ack, ack + 1, {}, {player, -5, 20000, networked}));
    EXPECT_EQ(10, spriteArray[player].statnum);
    EXPECT_EQ(NET_PARKED_STATUS, spriteArray[networked].statnum);
    ack++;

    // Differences refused whole.
    NetSpriteRecord ok = record(freeOne, 4, 2, 5);
    // All but the last two carry the good record ok, which would move the free sprite from sector
    // 1 to 2. Wrong are in turn the claimed size, a snapshot number outside 0 to 63, LZ4 data that
    // cannot be unpacked and a negative size.
    const Bytes refused[] = {
        diffPacket(ack, ack + 1, {ok}, {}, 1),
        diffPacket(ack, ack + 1, {ok}, {}, -1),
        diffPacket(ack, 64, {ok}, {}),
        diffPacket(64, ack, {ok}, {}),
        diffPacket(ack, -1, {ok}, {}),
        Bytes{NET_REP_SNAPSHOT_DIFF, 0x10, 0, 0, 0, 0xFF, 0xFF},
        Bytes{NET_REP_SNAPSHOT_DIFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
    };
    for (const Bytes &p : refused)
    {
        fromServer(p);
        EXPECT_EQ(ack, g_netRep.acknowledged[1]);
        EXPECT_EQ(4, spriteArray[freeOne].statnum);
        // The sprite already has status 4, as ok does, so it is the sector that tells whether a
        // refused packet was applied.
        EXPECT_TRUE(inSectorList(freeOne, 1));
    }
    // Counts that do not match the size.
    Bytes d = diffPacket(ack, ack + 1, {ok}, {});
    // Unpacks a good difference of 16 + 136 = 152 bytes, so its counts can be falsified and the
    // inner check called directly, without the packet's own size check before it.
    Bytes raw(16 + 136);
    LZ4_decompress_safe((const char *)&d[5], (char *)raw.data(), (int)d.size() - 5, (int)raw.size());
    putI32(&raw[0], 1025);
    EXPECT_EQ(-1, Net_ApplySnapshotDiff(raw.data(), raw.size()));
    putI32(&raw[0], 0);
    // Thirty-three deleted indices and no record need 16 + 132 = 148 bytes, four fewer than the
    // 152 given; 34 would have fitted exactly.
    putI32(&raw[4], 33);
    EXPECT_EQ(-1, Net_ApplySnapshotDiff(raw.data(), raw.size()));
    // Nothing is applied before the client's own game has started.
    g_playerState[1]->modeFlags = PLAYERMODE_MENU;
    fromServer(diffPacket(ack, ack + 1, {ok}, {}));
    EXPECT_EQ(ack, g_netRep.acknowledged[1]);
}

// The server diffs a pair once and can send the result to every client at that snapshot. Refilling
// a snapshot under the same number has to end that reuse, or clients would be sent the old
// content.
TEST_F(NetReplicate, TheSamePairIsDiffedOnceUntilASnapshotIsRefilled)
{
    startServer();
    Net_ReserveNetworkSprites();
    NetSnapshot *one = Net_GetSnapshot(1, true);
    Net_FillSnapshot(one);
    EXPECT_EQ(16u, Net_DiffSnapshots(0, 1));
    // The new sprite is in the world but not yet in snapshot 1, so the pair still differs by
    // nothing and the result is the bare 16-byte header.
    const int32_t s = Spawn_NewSprite(1, 0, 0, 0, 100, 0, 32, 32, 0, 0, 0, 0, 1);
    EXPECT_EQ(16u, Net_DiffSnapshots(0, 1)) << "the buffer still holds the pair";
    Net_ClearSnapshot(one);
    Net_FillSnapshot(one);
    EXPECT_EQ(16u + 136, Net_DiffSnapshots(0, 1)) << "a refilled snapshot is diffed again";
    // The sprite index is the last two bytes of the 136-byte record, at 134; the mask drops the
    // other two bytes that getI32 reads.
    EXPECT_EQ(s, getI32(Net_DiffBuffer() + 16 + 134) & 0xFFFF);
    EXPECT_EQ(0u, Net_DiffSnapshots(0, 64)) << "no such snapshot";
}

// ---- sectors ----

// A sector packet made by hand; countDelta puts a count the records do not match.
Bytes sectorPacket(int32_t from, int32_t to, const std::vector<NetSectorRecord> &records, int32_t countDelta = 0)
{
    // Unlike the sprite difference this packet is not compressed: type, from, to and count take 13
    // bytes, and the 28-byte records follow.
    Bytes p(13 + 28 * records.size());
    p[0] = NET_REP_SECTOR_DIFF;
    putI32(&p[1], from);
    putI32(&p[5], to);
    putI32(&p[9], (int32_t)records.size() + countDelta);
    for (size_t k = 0; k < records.size(); k++)
        memcpy(&p[13 + 28 * k], &records[k], 28);
    return p;
}

// A record of an open door with its floor at 4096. With the default velocity of 0 it describes a
// ceiling at rest, so applying it starts no move.
NetSectorRecord sectorRecord(int16_t index, int32_t ceilingz, int32_t ceilingGoal = 0, int32_t ceilingVelocity = 0)
{
    NetSectorRecord r = {};
    r.index = index;
    // The cast is needed because 20 | 0x8000 is 32788, more than an int16_t holds; it is stored as
    // -32748 with the same bits.
    r.lotag = (int16_t)(20 | 0x8000);
    r.ceilingz = ceilingz;
    r.floorz = 4096;
    r.ceilingGoal = ceilingGoal;
    r.ceilingVelocity = ceilingVelocity;
    return r;
}

// Follows a door through three situations: the server sends the change, repeats sectors in turn
// although nothing changed, and a client applies the packet to a map as it was at level entry.
TEST_F(NetReplicate, AnOpenedDoorGoesToAClientBeforeTheSpritesFromItsAcknowledgement)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_numPlayers = 2;
    Sector_ClearAnimations();
    for (int32_t k = 0; k < sectorCount; k++)
        sectorArray[k].floorz = 4096;
    sectorArray[2].lotag = 20;
    sectorArray[2].ceilingz = 4096;
    // Makes the base snapshot while the door is still closed, so the opening that follows counts
    // as a difference. Opened before this call, the door would be part of the base.
    Net_ReserveNetworkSprites();
    // The server's player opens the door: its tag marks it open and its ceiling starts up.
    sectorArray[2].lotag = (int16_t)(20 | 0x8000);
    sectorArray[2].ceilingz = 3000;
    // The call takes a speed of 64 without direction. The goal of -8192 lies below 3000 in value,
    // so the stored velocity becomes -64, as the packet shows.
    ASSERT_LE(0, Sector_SetAnimation(2, {ANIM_CEILING_Z, 2}, -8192, 64));
    fake.take(0);
    Net_SendWorldSnapshot();
    std::vector<fakenet::Sent> got = fake.take(0);
    // The sectors have to come first, because the sprite difference that follows moves the
    // acknowledgement on.
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(NET_REP_SNAPSHOT_DIFF, got[1].data[0]);
    const Bytes door = got[0].data;
    ASSERT_EQ(NET_REP_SECTOR_DIFF, door[0]);
    EXPECT_EQ(g_netProtocol.channelControl, got[0].channel);
    EXPECT_TRUE(got[0].reliable);
    // The header of 13 and two records of 28 make 69 bytes. The door is there because it changed,
    // sector 1 because snapshot 1 is its turn.
    ASSERT_EQ(13u + 2 * 28, door.size()) << "sector 1 in its turn, then the door";
    EXPECT_EQ(0, getI32(&door[1]));
    EXPECT_EQ(1, getI32(&door[5]));
    EXPECT_EQ(2, getI32(&door[9]));
    NetSectorRecord r;
    memcpy(&r, &door[13], sizeof(r));
    EXPECT_EQ(1, r.index);
    EXPECT_EQ(4096, r.floorz) << "as it is";
    memcpy(&r, &door[13 + 28], sizeof(r));
    EXPECT_EQ(2, r.index);
    EXPECT_EQ((int16_t)(20 | 0x8000), r.lotag);
    EXPECT_EQ(3000, r.ceilingz);
    EXPECT_EQ(4096, r.floorz);
    EXPECT_EQ(-8192, r.ceilingGoal);
    EXPECT_EQ(-64, r.ceilingVelocity);
    EXPECT_EQ(0, r.floorVelocity);
    // Once the client holds snapshot 1, a door that has not changed goes again in its turn: every sixteenth
    // snapshot, as a sector the client may have moved on its own.
    for (int32_t n = 2; n <= 18; n++)
    {
        SCOPED_TRACE(n);
        // The client is kept one snapshot behind, and nothing moves between the two, so the
        // sectors sent are those whose turn it is.
        g_netRep.acknowledged[1] = n - 1;
        Net_SendWorldSnapshot();
        got = fake.take(0);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(NET_REP_SNAPSHOT_DIFF, got.back().data[0]);
        // The turn is n % 16. With four sectors, snapshots 2, 3, 16, 17 and 18 carry one, sectors
        // 2, 3, 0, 1 and 2, and the ones between carry none.
        if (n % 16 >= sectorCount)
        {
            EXPECT_EQ(1u, got.size()) << "only the sprites";
            continue;
        }
        ASSERT_EQ(2u, got.size());
        ASSERT_EQ(13u + 28, got[0].data.size());
        EXPECT_EQ(n, getI32(&got[0].data[5]));
        memcpy(&r, &got[0].data[13], sizeof(r));
        EXPECT_EQ(n % 16, r.index);
        if (r.index == 2)
            EXPECT_EQ(3000, r.ceilingz);
    }

    // A client joining with the map as it was at level entry.
    Net_CloseConnections();
    Sector_ClearAnimations();
    sectorArray[2].lotag = 20;
    sectorArray[2].ceilingz = 4096;
    becomeClient(1);
    g_netRep.acknowledged[1] = 5;
    fromServer(door);
    EXPECT_EQ(4096, sectorArray[2].ceilingz) << "a packet from another snapshot is ignored";
    g_netRep.acknowledged[1] = 0;
    const int32_t before = sectorChangeCount[2];
    fromServer(door);
    // Both packets are made from the same snapshot. If the sector packet moved the number on, the
    // sprite difference behind it would no longer match and would be dropped.
    EXPECT_EQ(0, g_netRep.acknowledged[1]) << "the sprite difference moves the acknowledgement";
    EXPECT_EQ(3000, sectorArray[2].ceilingz);
    EXPECT_EQ((int16_t)(20 | 0x8000), sectorArray[2].lotag);
    EXPECT_NE(before, sectorChangeCount[2]) << "through the change counters";
    const int32_t k = Sector_FindAnimationRef({ANIM_CEILING_Z, 2});
    ASSERT_LE(0, k) << "the ceiling goes on up here";
    EXPECT_EQ(-8192, g_animations.goal[k]);
    EXPECT_EQ(-64, g_animations.velocity[k]);
    // The record's floor velocity is 0, so only the ceiling gets an animation.
    EXPECT_EQ(-1, Sector_FindAnimationRef({ANIM_FLOOR_Z, 2}));

    // This machine closed the door on its own (a remote player there stood in it): the server's record, where the
    // ceiling stands still, puts it back and ends the move without the sound of an arrival.
    sectorArray[2].ceilingz = 1000;
    // The client's own move runs the wrong way, down to 4096. A record with a ceiling velocity of
    // 0 has to end it, or the ceiling would leave the server's height again on the next tics.
    ASSERT_LE(0, Sector_SetAnimation(2, {ANIM_CEILING_Z, 2}, 4096, 64));
    ASSERT_LE(0, Sector_SetAnimation(3, {ANIM_FLOOR_Z, 3}, 0, 64));
    NetSectorRecord still = {};
    still.index = 2;
    still.lotag = (int16_t)(20 | 0x8000);
    still.ceilingz = -8192;
    still.floorz = 4096;
    g_netRep.acknowledged[1] = 0;
    fromServer(sectorPacket(0, 2, {still}));
    EXPECT_EQ(-8192, sectorArray[2].ceilingz);
    EXPECT_EQ(-1, Sector_FindAnimationRef({ANIM_CEILING_Z, 2}));
    EXPECT_LE(0, Sector_FindAnimationRef({ANIM_FLOOR_Z, 3})) << "another sector's move goes on";
    Sector_ClearAnimations();
}

// A record with a bad index or height is dropped whole; one with a bad goal or velocity still sets
// the heights but starts no move. A packet with bad counts or numbers is refused before any record
// is read.
TEST_F(NetReplicate, ASectorPacketIsCheckedWholeAndRecordByRecord)
{
    becomeClient(1);
    Sector_ClearAnimations();
    for (int32_t k = 0; k < sectorCount; k++)
        sectorArray[k].ceilingz = 7;
    struct Case
    {
        const char *what;
        NetSectorRecord r;
        bool heights, move;
    };
    // Heights and goals have to stay within 2^30 either way and velocities within 2^16. INT32_MIN
    // is a case of its own, because its negation does not fit in 32 bits and a check that first
    // takes the absolute value could miss it.
    const Case cases[] = {
        {"a door moving", sectorRecord(1, 100, -500, 32), true, true},
        {"the last sector", sectorRecord(3, 100), true, false},
        {"sector 4", sectorRecord(4, 100), false, false},
        {"sector -1", sectorRecord(-1, 100), false, false},
        {"a ceiling past 2^30", sectorRecord(1, 1 << 30), false, false},
        {"a ceiling below -2^30", sectorRecord(1, -(1 << 30)), false, false},
        {"a goal past 2^30", sectorRecord(1, 100, 1 << 30, 32), true, false},
        {"a velocity past 2^16", sectorRecord(1, 100, -500, (1 << 16) + 1), true, false},
        {"the lowest velocity", sectorRecord(1, 100, -500, INT32_MIN), true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t index = c.r.index;
        // The table also names sectors 4 and -1, which must not be used as an index here.
        if (index >= 0 && index < sectorCount)
            sectorArray[index].ceilingz = 7;
        Sector_ClearAnimations();
        // A good record beside it is taken all the same.
        fromServer(sectorPacket(0, 1, {c.r, sectorRecord(0, 55)}));
        EXPECT_EQ(55, sectorArray[0].ceilingz);
        sectorArray[0].ceilingz = 7;
        if (index >= 0 && index < sectorCount)
        {
            EXPECT_EQ(c.heights ? 100 : 7, sectorArray[index].ceilingz);
        }
        // The animations were cleared just before and the record beside it starts none, so a move
        // that was accepted holds entry 0.
        EXPECT_EQ(c.move ? 0 : -1, Sector_FindAnimationRef({ANIM_CEILING_Z, c.r.index}));
    }
    // Packets refused whole.
    sectorArray[1].ceilingz = 7;
    // In turn: a count one too high and one too low, snapshot 64, snapshot -1, a count of -1, a
    // count of 4097 without records, and a packet of 12 bytes, one short of the header.
    const Bytes refused[] = {
        sectorPacket(0, 1, {sectorRecord(1, 100)}, 1),
        sectorPacket(0, 1, {sectorRecord(1, 100)}, -1),
        sectorPacket(0, 64, {sectorRecord(1, 100)}),
        sectorPacket(-1, 1, {sectorRecord(1, 100)}),
        sectorPacket(0, 1, {}, -1),
        sectorPacket(0, 1, {}, 4097),
        Bytes{NET_REP_SECTOR_DIFF, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const Bytes &p : refused)
    {
        // Tried directly for the return value and then through the service, the way a received
        // packet comes in.
        EXPECT_EQ(-1, Net_ApplySectorDiff(p.data(), p.size()));
        fromServer(p);
        EXPECT_EQ(7, sectorArray[1].ceilingz);
    }
    EXPECT_EQ(1, Net_ApplySectorDiff(sectorPacket(0, 1, {}).data(), 13)) << "no record is no fault";
    // Nothing is applied before the client's own game has started.
    g_playerState[1]->modeFlags = PLAYERMODE_MENU;
    fromServer(sectorPacket(0, 1, {sectorRecord(1, 100)}));
    EXPECT_EQ(7, sectorArray[1].ceilingz);
    Sector_ClearAnimations();
}

// ---- deaths ----

TEST_F(NetReplicate, ADeathDrawsTheSameValueOnTheServerAndOnAClient)
{
    startServer();
    ASSERT_EQ(1, join(0));
    g_numPlayers = 2;
    PlayerState *ps = g_playerState[1];
    ps->spriteIndex = (int16_t)addSprite(0, 10);
    ps->lastAttackerPlayer = 0;
    g_actor[ps->spriteIndex].hitTile = 0x1234;
    // The death packet carries the generator's value from before the draw, so the client can start
    // from the same value and arrive at the same deadCounter.
    g_randomSeed = 0xC0FFEE;
    fake.sent.clear();
    Player_ProcessDeath(1);
    const int16_t drawn = ps->deadCounter;
    std::vector<fakenet::Sent> got = fake.take(0);
    Bytes death;
    for (const fakenet::Sent &s : got)
        if (s.data[0] == NET_REP_DEATH)
            death = s.data;
    ASSERT_EQ(9u, death.size());
    EXPECT_EQ(1, death[1]);
    EXPECT_EQ(0, death[2]) << "the killer";
    // The attacking tile 0x1234 is sent with its low byte first, so 0x34 stands at offset 3.
    EXPECT_EQ(0x34, death[3]);
    EXPECT_EQ((int32_t)0xC0FFEE, getI32(&death[4]));

    Net_CloseConnections();
    // The same process now plays a third player who only watches the death of player 1.
    becomeClient(2);
    // Set back to 0, as the value drawn by the server would otherwise still be there and the
    // comparison would prove nothing.
    ps->deadCounter = 0;
    spriteArray[ps->spriteIndex].palnum = 0;
    // Another generator value than the server's, so the equal result can only come from the one in
    // the packet.
    g_randomSeed = 99;
    fromServer(death);
    EXPECT_EQ(drawn, ps->deadCounter);
    // A killer outside the slots drops the packet.
    death[2] = 16;
    ps->deadCounter = 0;
    fromServer(death);
    EXPECT_EQ(0, ps->deadCounter);
}

// ---- the wait ----

TEST_F(NetReplicate, TheWaitSendsReadyEachFrameAndEndsOnAnyChangeOfTheServersCount)
{
    becomeClient(1);
    // Static because the hook is a plain function pointer, and a lambda can become one only
    // without captures.
    static int32_t frames;
    frames = 0;
    Net_WaitFrameHook = [] { frames++; };
    // The count is one byte, so from 255 the server's answer takes it to 0. A wait for a larger
    // number would not end there; the wait has to look for any difference.
    for (uint8_t start : {0, 255})
    {
        g_player[0].readyCount = start;
        fake.sent.clear();
        // The first pass finds nothing; the server's answer comes with the second.
        fake.queue.push_back({NET_EVENT_NONE, 0, 0, {}, true, 0});
        fake.receive(0, 1, {NET_REP_READY, 0});
        // Returns only once the server's count has changed, so the answer must already be in the
        // queue: nobody else could put it there while this call runs.
        Net_WaitForPlayers();
        EXPECT_EQ((uint8_t)(start + 1), g_player[0].readyCount);
        std::vector<fakenet::Sent> got = fake.take(0);
        ASSERT_GE(got.size(), 1u);
        for (const fakenet::Sent &s : got)
            EXPECT_EQ(Bytes({NET_REP_READY, 1}), s.data);
    }
    EXPECT_GE(frames, 2);
    // The server never waits.
    Net_CloseConnections();
    startServer();
    g_numPlayers = g_settings.playerCount = 2;
    // Nothing is queued and no peer is connected, so coming back from this call is the whole
    // check.
    Net_WaitForPlayers();
}

// ---- kick and kickban ----

TEST_F(NetReplicate, KickDropsTheClientOfThatIdAndKickbanRefusesItsReturn)
{
    // The console commands stay registered for the life of the process while the test may run
    // again in it, so they are registered once.
    static bool registered = false;
    if (!registered)
        Net_RegisterConsoleCommands();
    registered = true;
    console.take();
    // The id is the client's address written in hexadecimal: 7f000001 is 127.0.0.1. Fake peer 0
    // has that address and peer 1 has 127.0.0.2.
    osdExecuteLine("kick 7f000001");
    EXPECT_EQ("You are not the server.\n", console.take());
    startServer();
    ASSERT_EQ(1, join(0)); // 127.0.0.1
    ASSERT_EQ(2, join(1)); // 127.0.0.2
    snprintf(g_player[1].name, sizeof(g_player[1].name), "%s", "Ann");
    snprintf(g_player[2].name, sizeof(g_player[2].name), "%s", "Bob");
    console.take();
    osdExecuteLine("listplayers");
    EXPECT_EQ("Connected clients:\n7f000001 127.0.0.1 Ann\n7f000002 127.0.0.2 Bob\n", console.take());

    osdExecuteLine("kick 7f000001");
    EXPECT_EQ("Kicking 7f000001 (Ann)\n", console.take());
    ASSERT_EQ(1u, fake.disconnects.size());
    // The pair is the peer and the reason it is given: 6 for a kick, 7 for a ban.
    EXPECT_EQ(std::make_pair(0, 6u), fake.disconnects[0]);

    osdExecuteLine("kick 7f000009");
    EXPECT_EQ(0u, console.take().find("Player 7f000009 not found!\nConnected clients:\n"));
    // Not a hexadecimal number, nine digits, a negative number and a value past 32 bits. If the
    // last were cut to 32 bits it would be taken for ffffffff instead of being refused.
    for (const char *bad : {"kick zz", "kick 7f0000011", "kick -1", "kick 1ffffffff"})
    {
        osdExecuteLine(bad);
        EXPECT_EQ(0u, console.take().find("Player ")) << bad;
    }
    EXPECT_EQ(1u, fake.disconnects.size());

    // Capital letters in the id have to find the same client as the small ones that listplayers
    // prints.
    osdExecuteLine("kickban 7F000002");
    EXPECT_EQ("Host 127.0.0.2 is now banned.\nKicking 7f000002 (Bob)\n", console.take());
    ASSERT_EQ(2u, fake.disconnects.size());
    EXPECT_EQ(std::make_pair(1, 7u), fake.disconnects[1]);
    // Plays the end of the old connection, so that the peer is gone on the server's side before it
    // connects again from the same address.
    fake.disconnect(1);
    Net_ServerService();
    fake.disconnects.clear();
    fake.connect(1);
    Net_ServerService();
    ASSERT_EQ(1u, fake.disconnects.size()) << "the banned address is refused at connect";
    EXPECT_EQ(std::make_pair(1, 7u), fake.disconnects[0]);
    EXPECT_TRUE(fake.take(1).empty()) << "no hello request for it";
    // The others still join.
    fake.connect(4);
    // Peer 4 comes from an address that is not banned, so the ban holds for the one host and not
    // for every new connection.
    Net_ServerService();
    EXPECT_EQ(NET_PEER_CONNECTED, Net_PeerState(4));
}

} // namespace
