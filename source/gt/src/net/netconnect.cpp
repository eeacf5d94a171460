// The network connections: joining a server, the server's hello check, accepting and leaving, closing.
#include "netconnect.h"
#include "playerlogic.h"

#include "game.h"
#include "gamestate.h"
#include "netcontrol.h"
#include "network.h"
#if THORNVEL_GL
#include "netreplicate.h"
#endif
#include "osd.h"
#include "playerstate.h"
#include "savegame.h"
#include "util.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if THORNVEL_GL
// No started-game refusal: a client may join a running game.
// Taunt (14) and chat (16) travel on the chat channel, player options (15) and the rest on the control channel.
const NetProtocol g_netProtocol = {2,          3, 4, 7, 8, 13, {14, 16}, {15, 17, 18, 19, 20}, 0, 1, 2, 1,
                                   UINT32_MAX, 2, 3, 4, 5, 6,  7};
#else
// Here the started-game reason is a real number, so serverCheckHello turns peers away while the
// server's own player is in a game.
const NetProtocol g_netProtocol = {6, 7, 8, 9, 10, 12, {13, 15}, {14, 16, 17, 18, 19}, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8};
#endif

// The hooks may stay null, and every call here tests for that. The sender is a player slot on the
// server and 0 on a client.
void (*Net_TicPacketHook)(const uint8_t *packet, size_t length, int32_t sender) = nullptr;
// On the server a result of 1 has the packet relayed to the other accepted peers.
int32_t (*Net_ControlPacketHook)(const uint8_t *packet, size_t length, int32_t sender, bool fromServer) = nullptr;
void (*Net_PlaySoundHook)(const char *label) = nullptr;
void (*Net_UserQuoteHook)(const char *text) = nullptr;
// One more than the highest slot handed out. It does not shrink when a player leaves; the freed
// slot is used again.
int32_t g_netSlotCount = 1;

namespace
{

struct PeerRecord
{
    // Goes from free to connected at the transport's connect event, to accepted after a good
    // hello, to closing once a disconnect is asked for, and back to free at the disconnect event.
    NetPeerState state = NET_PEER_FREE;
    int32_t index = 0; // the player index; 0 (the server's own) until accepted
    uint32_t connectTime = 0;
    uint32_t address = 0;
    // Random for each connection; the hello must answer exactly this value.
    uint8_t nonce[NET_NONCE_SIZE] = {};
};

struct FailureRecord
{
    uint32_t address = 0;
    uint32_t windowStart = 0;
    // 0 marks the record as unused.
    int32_t count = 0;
};

// Lives for the program; the peer records are cleared when a host is created or destroyed.
struct Connection
{
    const NetTransport *transport = &g_enetTransport;
    // True from the creation of the client host until it is destroyed, even while no server has
    // answered.
    bool clientHost = false;
    // True only after the connect event; sending to the server depends on it.
    bool serverPeer = false;
    PeerRecord peers[NET_MAX_PEERS];
    // resetPeerRecords sets -1 for "no peer", because 0 is a valid peer number.
    int32_t peerOfPlayer[MAX_PLAYERS] = {};
    int32_t pendingJoins = 0;
    FailureRecord failures[NET_MAX_PEERS];
} net;

void putU16(uint8_t *at, uint32_t v)
{
    // Low byte first, whatever the machine's own order: 0x1234 is sent as 34 12.
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

uint32_t getU16(const uint8_t *at)
{
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8);
}

void playSound(const char *label)
{
    if (Net_PlaySoundHook)
        Net_PlaySoundHook(label);
}

// A name that came over the network, with everything but printable ASCII replaced.
void printableName(const char *name, char *out, size_t size)
{
    size_t n = 0;
    for (; n + 1 < size && name[n]; n++)
        out[n] = (name[n] >= 0x20 && name[n] < 0x7F) ? name[n] : '?';
    out[n] = 0;
}

void resetPeerRecords(void)
{
    for (PeerRecord &r : net.peers)
        r = PeerRecord{};
    for (int32_t &p : net.peerOfPlayer)
        p = -1;
    net.pendingJoins = 0;
}

void recomputeOrder(int32_t slots)
{
    // Three slots give the chain 0, 1, 2, -1. Free slots stay in it, and that is how
    // serverHandlePeer finds them.
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        g_playerListNext[i] = i + 1 < slots ? i + 1 : -1;
}

// The server's player and in-game counts are the number of slots taking part.
void countFromSlots(void)
{
    int32_t players = 0;
    // Slot 0 is the server's own player and counts without its connected flag.
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        if (i == 0 || g_player[i].connected)
            players++;
    g_numPlayers = players;
    g_settings.playerCount = players;
}

void becomeSinglePlayer(void)
{
    g_settings.playerCount = 1;
    g_netSlotCount = 1;
    g_numPlayers = 1;
    g_viewPlayer = 0;
    g_myPlayer = 0;
    g_netClientConnected = 0;
    recomputeOrder(1);
    // Comes last, when the counts and indices already describe a game of one.
    Game_EndToMenu();
}

void disconnectPeerLater(int32_t peer, uint32_t reason)
{
    net.transport->disconnectLater(peer, reason);
    // A closing peer's packets are ignored, it gets no more broadcasts, and its disconnect event
    // releases no slot.
    net.peers[peer].state = NET_PEER_CLOSING;
}

// Control packets reach the accepted peers only: a peer without the password reads nothing.
void sendToAccepted(int32_t channel, const uint8_t *data, size_t length, bool reliable, int32_t except)
{
    for (int32_t p = 0; p < NET_MAX_PEERS; p++)
        if (p != except && net.peers[p].state == NET_PEER_ACCEPTED)
            net.transport->send(p, channel, data, length, reliable);
}

bool listed(const uint8_t *types, size_t count, uint8_t type)
{
    for (size_t i = 0; i < count; i++)
        if (types[i] == type)
            return true;
    return false;
}

// Three wrong passwords from one address within a minute lock it out until the minute is over.
FailureRecord *failureRecord(uint32_t address, uint32_t now, bool create)
{
    FailureRecord *oldest = &net.failures[0];
    for (FailureRecord &f : net.failures)
    {
        if (f.count && f.address == address)
        {
            // The unsigned difference stays right when the clock wraps. An expired record is
            // emptied and can be taken again just below.
            if (now - f.windowStart >= NET_PASSWORD_WINDOW_MS)
                f = FailureRecord{};
            else
                return &f;
        }
        // Prefers an unused record, else the one with the oldest window. An unused one has window
        // start 0, so no used record can displace it.
        if (f.count == 0 || f.windowStart < oldest->windowStart)
            oldest = &f;
    }
    // A mere lookup must not use up a record; only a wrong password does.
    if (!create)
        return nullptr;
    *oldest = FailureRecord{address, now, 0};
    return oldest;
}

void sendPlayerSlot(int32_t index, int32_t peer)
{
    // Net_SendPlayerPacket and Net_DisconnectPlayer find the peer of a player through this entry.
    net.peerOfPlayer[index] = peer;
    const uint8_t packet[NET_PLAYER_SLOT_SIZE] = {g_netProtocol.playerSlot, (uint8_t)index, (uint8_t)g_myPlayer};
    net.transport->send(peer, g_netProtocol.channelControl, packet, sizeof(packet), true);
}

void serverHandlePeer(int32_t peer)
{
    // Leaves room for the newcomer: with 8 slots, 7 players admit one more and 8 refuse.
    if (net.pendingJoins + g_numPlayers > MAX_PLAYERS - 1)
    {
        disconnectPeerLater(peer, g_netProtocol.reasonFull);
        osdWriteString("Refused peer; server full.\n");
        return;
    }
    net.pendingJoins++;
    playSound("BRAX_GETWEAPON2");

    // Freed slots first, then a new one at the end of the order.
    int32_t index = 0;
    // Slot 0 is passed over because it is the server's. With slots 0 to 2 and slot 1 free, the
    // walk yields 1; with all three taken it yields 3 and the slot count becomes 4.
    while (index < MAX_PLAYERS && (index == 0 || g_player[index].connected))
    {
        const int32_t next = g_playerListNext[index];
        if (next < 0 || next >= MAX_PLAYERS)
        {
            index = g_netSlotCount++;
            break;
        }
        index = next;
    }
    PeerRecord &r = net.peers[peer];
    // Must precede the sends below: Net_SendServerInfo reaches accepted peers only, and the
    // newcomer has to be among them.
    r.state = NET_PEER_ACCEPTED;
    r.index = index;
    g_player[index].connected = 1;
    recomputeOrder(g_netSlotCount);
    Player_Allocate(index);

    // The newcomer is counted by its connected flag from here on, so it must not also count as
    // pending.
    net.pendingJoins--;
    // Before the server info, which carries these counts.
    countFromSlots();
    // The newcomer learns the counts and the order first, then its own slot. Both packets are
    // reliable and share a channel, so they arrive in this order.
    Net_SendServerInfo(index);
    sendPlayerSlot(index, peer);
    Net_SendPlayerOptions();
#if THORNVEL_GL
    // A client may join the running game: it starts the server's game at once, its player on a sprite of its own.
    const PlayerState *local = g_playerState[g_myPlayer];
    if (local && (local->modeFlags & PLAYERMODE_GAME))
    {
        Player_TakeOwnSprite(index);
        Net_SendGameSetup(false, peer);
    }
#endif
}

void serverCheckHello(int32_t peer, const uint8_t *packet, size_t length)
{
    PeerRecord &r = net.peers[peer];
    // A packet too short for a field reads as version 0 instead of past its end; the exact length
    // test below then refuses it.
    const uint32_t version = length >= 3 ? getU16(packet + 1) : 0;
    const uint32_t subVersion = length >= 5 ? getU16(packet + 3) : 0;
    const PlayerState *local = g_playerState[g_myPlayer];
    // UINT32_MAX as the reason switches this refusal off.
    if (g_netProtocol.reasonGameStarted != UINT32_MAX && local && (local->modeFlags & PLAYERMODE_GAME))
    {
        disconnectPeerLater(peer, g_netProtocol.reasonGameStarted);
        osdWriteString("Client attempted to connect to started game\n");
        return;
    }
    if (length != NET_HELLO_SIZE || version != Net_ProtocolVersion() || subVersion != NET_SUB_VERSION)
    {
        disconnectPeerLater(peer, g_netProtocol.reasonVersion);
        osdWriteFormatted("Bad client protocol: version %u.%u\n", version, subVersion);
        return;
    }
    const uint32_t now = net.transport->clock();
    // Only looks: a first correct hello leaves no record behind.
    FailureRecord *failures = failureRecord(r.address, now, false);
    uint8_t expected[4], got[4];
    // Computed with the nonce of this very connection, so an answer given on an earlier connection
    // does not match.
    const uint32_t want = Net_HelloResponse(g_netPassword, r.nonce);
    memcpy(got, packet + 5, 4);
    // Lays the number out low byte first, as sendHello writes it at offset 5.
    for (int i = 0; i < 4; i++)
        expected[i] = (uint8_t)(want >> (8 * i));
    const bool locked = failures && failures->count >= NET_PASSWORD_FAILURES;
    // The comparison takes the same time wherever the bytes differ. A locked address is refused
    // even with the right password, and is told the same reason.
    if (locked || sodium_memcmp(expected, got, 4) != 0)
    {
        // The window runs from the first failure: wrong tries at 0, 20 and 40 seconds lock the
        // address until second 60. Tries while locked do not add to the count.
        if (!locked)
            failureRecord(r.address, now, true)->count++;
        disconnectPeerLater(peer, g_netProtocol.reasonBadPassword);
        osdWriteString("Bad password from client.\n");
        return;
    }
    // The one place that leads to an accepted peer, after all checks above have passed.
    serverHandlePeer(peer);
}

void serverHandlePacket(const NetEvent &ev)
{
    PeerRecord &r = net.peers[ev.peer];
    // Drops what a closing peer still had on its way.
    if (r.state != NET_PEER_CONNECTED && r.state != NET_PEER_ACCEPTED)
        return;
    // The type is the first byte, so an empty packet has nothing to read.
    if (ev.length == 0 || ev.channel < 0 || ev.channel >= NET_CHANNELS)
        return;
    const uint8_t type = ev.data[0];
    if (r.state == NET_PEER_CONNECTED)
    {
        // Before a good hello a peer is heard on nothing else.
        if (type == g_netProtocol.hello && ev.channel == g_netProtocol.channelControl)
            serverCheckHello(ev.peer, ev.data, ev.length);
        return;
    }
#if THORNVEL_GL
    // The replication goes by its type, whatever the channel; the sender is the peer's slot.
    Net_RefreshLatency(r.index, ev.latency);
    if (Net_HandleReplicationPacket(ev.data, ev.length, r.index, false))
        return;
#endif
    if (ev.channel == g_netProtocol.channelTic)
    {
        if (Net_TicPacketHook)
            Net_TicPacketHook(ev.data, ev.length, r.index);
        return;
    }
    if (ev.channel != g_netProtocol.channelControl && ev.channel != g_netProtocol.channelChat)
        return;
    // A second hello, the connection packets and the new game are never a client's to send.
    const bool chat = ev.channel == g_netProtocol.channelChat;
    // Each channel has its own list: a chat type arriving on the control channel is dropped, and
    // so is the reverse.
    const bool relayed = chat ? listed(g_netProtocol.relayChat, sizeof(g_netProtocol.relayChat), type)
                              : listed(g_netProtocol.relayControl, sizeof(g_netProtocol.relayControl), type);
    if (!relayed || !Net_ControlPacketHook)
        return;
    // The handler may start a game, whose loading services the host: the relay sends a copy.
    uint8_t copy[NET_MAX_PACKET_SIZE];
    // Dropped whole, since a shortened packet would mean something else to its reader.
    if (ev.length > sizeof(copy))
        return;
    memcpy(copy, ev.data, ev.length);
    // The relay keeps the channel and the reliability of the original and leaves out the peer it
    // came from.
    if (Net_ControlPacketHook(copy, ev.length, r.index, false) == 1)
        sendToAccepted(ev.channel, copy, ev.length, ev.reliable, ev.peer);
}

void expireHellos(void)
{
    const uint32_t now = net.transport->clock();
    // Only peers still waiting to say hello can expire; accepted ones have no limit here.
    for (int32_t p = 0; p < NET_MAX_PEERS; p++)
        if (net.peers[p].state == NET_PEER_CONNECTED && now - net.peers[p].connectTime >= NET_HELLO_TIMEOUT_MS)
            disconnectPeerLater(p, 0);
}

void serverEvent(const NetEvent &ev)
{
    // The peer number indexes the records below, so it is checked before anything else.
    if (ev.peer < 0 || ev.peer >= NET_MAX_PEERS)
        return;
    PeerRecord &r = net.peers[ev.peer];
    if (r.index > MAX_PLAYERS - 1)
    {
        disconnectPeerLater(ev.peer, g_netProtocol.reasonInvalid);
        osdWriteFormatted("Invalid player id (%d) from client.\n", r.index);
        return;
    }
    switch (ev.type)
    {
    case NET_EVENT_CONNECT:
    {
        // Peer numbers are used again, so nothing of an earlier connection may remain.
        r = PeerRecord{};
        r.state = NET_PEER_CONNECTED;
        r.connectTime = net.transport->clock();
        r.address = ev.address;
#if THORNVEL_GL
        // Tested after the state and address are set; the refusal then moves the record on to
        // closing.
        if (Net_IsBanned(Net_ClientId(ev.address)))
        {
            disconnectPeerLater(ev.peer, g_netProtocol.reasonBanned);
            osdWriteFormatted("Refused banned host %x.\n", (unsigned)Net_ClientId(ev.address));
            break;
        }
#endif
        // Stored before the request goes out, because the hello is checked against this copy.
        randombytes_buf(r.nonce, sizeof(r.nonce));
        char text[33];
        net.transport->addressText(ev.peer, text, sizeof(text));
        osdWriteFormatted("A new client connected from %s:%u.\n", text, (unsigned)ev.port);
        uint8_t packet[NET_HELLO_REQUEST_NONCE_SIZE] = {g_netProtocol.helloRequest, (uint8_t)g_myPlayer};
        // The nonce follows the plain request, so the packet's length tells the client whether one
        // is present.
        memcpy(packet + NET_HELLO_REQUEST_SIZE, r.nonce, sizeof(r.nonce));
        net.transport->send(ev.peer, g_netProtocol.channelControl, packet, sizeof(packet), true);
        break;
    }
    case NET_EVENT_RECEIVE:
        serverHandlePacket(ev);
        break;
    case NET_EVENT_DISCONNECT:
    {
        // Only a peer that holds a slot frees one.
        if (r.state == NET_PEER_ACCEPTED && r.index > 0)
        {
            // Copied first, because r refers to the record that is cleared three lines on.
            const int32_t index = r.index;
            g_player[index].connected = 0;
            net.peerOfPlayer[index] = -1;
            r = PeerRecord{};
            // Taken while the slot is marked free: Net_PlayerLeft may mark it connected again
            // until the tic stream has removed the player.
            countFromSlots();
            Net_PlayerLeft(index);
            const uint8_t packet[NET_PLAYER_LEFT_SIZE] = {g_netProtocol.playerLeft, (uint8_t)index,
                                                          (uint8_t)g_numPlayers,    (uint8_t)g_settings.playerCount,
                                                          (uint8_t)g_netSlotCount,  (uint8_t)g_myPlayer};
            // The peer that left is already free in the records, so only the remaining ones are
            // told.
            sendToAccepted(g_netProtocol.channelControl, packet, sizeof(packet), true, -1);
            char name[32];
            printableName(g_player[index].name, name, sizeof(name));
            osdWriteFormatted("%s disconnected.\n", name);
        }
        // Also ends peers that were never accepted or were being closed; they held no slot to give
        // back.
        r = PeerRecord{};
        break;
    }
    default:
        break;
    }
}

// Packets from the server are checked before any of their numbers is used.
bool countOk(uint8_t count)
{
    return count >= 1 && count <= MAX_PLAYERS;
}

void receiveServerInfo(const uint8_t *packet)
{
    g_numPlayers = packet[1];
    g_netSlotCount = packet[2];
    g_settings.playerCount = packet[3];
    // 0 means that nobody joined, as slot 0 belongs to the server. The caller has checked that the
    // number is below the slot count.
    const int32_t joined = packet[4];
    if (joined)
    {
        g_player[joined].connected = 1;
        Player_Allocate(joined);
    }
    recomputeOrder(g_netSlotCount);
    playSound("BRAX_GETWEAPON2");
    // While this is still 0 the client has no slot of its own; receivePlayerSlot sends the options
    // once it has.
    if (g_myPlayer != 0)
        Net_SendPlayerOptions();
}

void receivePlayerSlot(const uint8_t *packet)
{
    g_myPlayer = packet[1];
    g_player[g_myPlayer].connected = 1;
    Player_Allocate(g_myPlayer);
    Net_SendPlayerOptions();
}

void sendHello(const uint8_t *nonce)
{
    if (!net.serverPeer)
        return;
    // Type, version at 1, sub-version at 3, the response at 5 to 8, the player index at 9;
    // serverCheckHello reads the same offsets.
    uint8_t packet[NET_HELLO_SIZE] = {g_netProtocol.hello};
    putU16(packet + 1, Net_ProtocolVersion());
    putU16(packet + 3, NET_SUB_VERSION);
    const uint32_t response = Net_HelloResponse(g_netPassword, nonce);
    // Two halves, low one first: 0x11223344 travels as 44 33 22 11.
    putU16(packet + 5, response & 0xFFFF);
    putU16(packet + 7, response >> 16);
    packet[9] = (uint8_t)g_myPlayer;
    net.transport->send(0, g_netProtocol.channelControl, packet, sizeof(packet), true);
}

void clientHandlePacket(const NetEvent &ev)
{
    if (ev.length == 0)
        return;
    const uint8_t *p = ev.data;
#if THORNVEL_GL
    // Tried before the channel is looked at, as on the server; a packet it takes goes no further.
    if (Net_HandleReplicationPacket(p, ev.length, 0, true))
        return;
#endif
    if (ev.channel == g_netProtocol.channelTic)
    {
        if (Net_TicPacketHook)
            Net_TicPacketHook(p, ev.length, 0);
        return;
    }
    if (ev.channel != g_netProtocol.channelControl && ev.channel != g_netProtocol.channelChat)
        return;
    const uint8_t type = p[0];
    if (type == g_netProtocol.serverInfo)
    {
        // The exact length is tested before the bytes are read. receiveServerInfo uses the numbers
        // as counts and indices without another check.
        if (ev.length == NET_SERVER_INFO_SIZE && countOk(p[1]) && countOk(p[2]) && countOk(p[3]) && p[4] < p[2])
            receiveServerInfo(p);
    }
    else if (type == g_netProtocol.playerSlot)
    {
        // Slot 0 is the server's and cannot be given to a client.
        if (ev.length == NET_PLAYER_SLOT_SIZE && p[1] > 0 && p[1] < MAX_PLAYERS)
            receivePlayerSlot(p);
    }
    else if (type == g_netProtocol.playerLeft)
    {
        if (ev.length == NET_PLAYER_LEFT_SIZE && p[1] < MAX_PLAYERS && countOk(p[2]) && countOk(p[3]) && countOk(p[4]))
        {
            Net_PlayerLeft(p[1]);
            g_numPlayers = p[2];
            g_settings.playerCount = p[3];
            g_netSlotCount = p[4];
            recomputeOrder(g_netSlotCount);
        }
    }
    else if (type == g_netProtocol.helloRequest)
    {
        // The length tells the two request forms apart; a request of another size gets no answer.
        if (ev.length == NET_HELLO_REQUEST_NONCE_SIZE)
            sendHello(p + NET_HELLO_REQUEST_SIZE);
        else if (ev.length == NET_HELLO_REQUEST_SIZE)
            sendHello(nullptr);
    }
    else if (Net_ControlPacketHook)
        Net_ControlPacketHook(p, ev.length, 0, true);
}

const char *reasonText(uint32_t reason)
{
    const NetProtocol &np = g_netProtocol;
    if (reason == np.reasonBadPassword)
        return "Bad password.\n";
    if (reason == np.reasonGameStarted)
        return "Game already started.\n";
    if (reason == np.reasonVersion)
        return "Version mismatch.\n";
    if (reason == np.reasonInvalid)
        return "Invalid data detected.\n";
    if (reason == np.reasonQuitting)
        return "The server is quitting.\n";
    if (reason == np.reasonFull)
        return "The server is full.\n";
    if (reason == np.reasonKicked)
        return "You have been kicked from the server.\n";
    if (reason == np.reasonBanned)
        return "You are banned from this server.\n";
    return "Disconnected.\n";
}

void clientDisconnected(const NetEvent &ev)
{
    // Only asks for the close: the host is still being serviced by the caller, and Net_PollNetwork
    // destroys it afterwards.
    g_disconnectRequest = 1;
    becomeSinglePlayer();
    osdWriteString(reasonText(ev.reason));
}

// A port is 1 to 65535 in decimal digits; 0 for anything else.
uint16_t parsePort(const char *text)
{
    // At most five digits keep the sum at 99999 or below, far from overflow. "00080" is accepted
    // as 80, while "70000" fails the range test at the end.
    if (!*text || strlen(text) > 5)
        return 0;
    uint32_t v = 0;
    for (const char *c = text; *c; c++)
    {
        if (*c < '0' || *c > '9')
            return 0;
        v = v * 10 + (uint32_t)(*c - '0');
    }
    return v >= 1 && v <= 65535 ? (uint16_t)v : 0;
}

} // namespace

void Net_SetTransport(const NetTransport *transport)
{
    // Null brings back the ENet transport.
    net.transport = transport ? transport : &g_enetTransport;
}

NetPeerState Net_PeerState(int32_t peer)
{
    return peer >= 0 && peer < NET_MAX_PEERS ? net.peers[peer].state : NET_PEER_FREE;
}

int32_t Net_PeerPlayer(int32_t peer)
{
    return peer >= 0 && peer < NET_MAX_PEERS ? net.peers[peer].index : 0;
}

uint16_t Net_ProtocolVersion(void)
{
    // Tied to the save format's version: machines whose versions differ refuse each other at the
    // hello.
    return G_SaveByteVersion();
}

_ENetHost *Net_CreateServerHost(uint16_t port, int32_t peers, int32_t channels)
{
    // The nonces need the library's random source. An earlier initialisation gives 1, so only a
    // negative result is a failure.
    if (sodium_init() < 0)
        return nullptr;
    _ENetHost *host = net.transport->createServer(port, peers, channels);
    if (host)
    {
        // Only a new host resets the records; a failed creation leaves them as they were.
        resetPeerRecords();
        for (FailureRecord &f : net.failures)
            f = FailureRecord{};
        g_player[0].connected = 1;
        g_netSlotCount = 1;
    }
    return host;
}

void Net_JoinServer(const char *address)
{
    snprintf(g_netJoinAddress, sizeof(g_netJoinAddress), "%s", address ? address : "");
    // A copy of its own, because it is cut at the colon below. Every return from here on must free
    // it.
    char *copy = strdup(address ? address : "");
    if (!copy)
        memoryAllocFailed();
    // The transport keeps one host at a time, so any earlier one has to go before the client's is
    // created.
    Net_CloseConnections();
    if (sodium_init() < 0 || net.transport->createClient(NET_CHANNELS) != 0)
    {
        osdWriteString("An error occurred while trying to create an ENet client host.\n");
        free(copy);
        return;
    }
    // Set at once, so that Net_CloseConnections destroys the host on each failure path below.
    net.clientHost = true;
    uint16_t port = g_netPort;
    // "host:8000" splits into the name and port 8000; without a colon the port is g_netPort.
    if (char *colon = strchr(copy, ':'))
    {
        *colon = 0;
        port = parsePort(colon + 1);
        if (!port)
        {
            osdWriteFormatted("Bad port \"%s\".\n", colon + 1);
            Net_CloseConnections();
            free(copy);
            return;
        }
    }
    int32_t started = net.transport->connect(copy, port, NET_CHANNELS);
    if (started != 0)
    {
        // A name that does not resolve fails at once; trying it again would not help.
        if (started == -1)
            osdWriteString("No available peers for initiating an ENet connection.\n");
        else
            osdWriteFormatted("Connection to %s:%d failed.\n", copy, (int)port);
        Net_CloseConnections();
        free(copy);
        return;
    }
    // Four waits of up to five seconds, so about 20 seconds at most. A round whose connect could
    // not start skips its wait.
    for (int32_t attempt = 0; attempt < 4; attempt++)
    {
        NetEvent ev = {};
        if (started == 0 && net.transport->service(&ev, 5000) > 0 && ev.type == NET_EVENT_CONNECT)
        {
            // From here packets may be sent. The hello is not sent yet: it answers the server's
            // request, which a later service call delivers.
            net.serverPeer = true;
            g_netClientConnected = 1;
            osdWriteFormatted("Connection to %s:%d succeeded.\n", copy, (int)port);
            free(copy);
            return;
        }
        if (started == 0)
        {
            net.transport->release(&ev);
            // The client has a single peer, and it must be free again before connect can use it.
            net.transport->resetPeer(0);
        }
        osdWriteFormatted("Connection to %s:%d failed.\n", copy, (int)port);
        osdWriteString("Retrying...\n");
        started = net.transport->connect(copy, port, NET_CHANNELS);
    }
    Net_CloseConnections();
    free(copy);
}

void Net_CloseConnections(void)
{
    NetEvent ev = {};
    if (net.clientHost)
    {
        if (net.serverPeer)
        {
            // Says goodbye, then handles what still arrives. Each wait lasts up to 3 seconds, and
            // the first one without an event ends the loop.
            net.transport->disconnectLater(0, 0);
            while (net.transport->service(&ev, 3000) > 0)
            {
                if (ev.type == NET_EVENT_DISCONNECT)
                    becomeSinglePlayer();
                net.transport->release(&ev);
            }
            // Covers a server that never confirmed; after a confirmed disconnect it has nothing
            // left to drop.
            net.transport->resetPeer(0);
        }
        net.serverPeer = false;
        net.transport->destroyHost();
        net.clientHost = false;
        g_netClientConnected = 0;
    }
    if (g_netServerHost)
    {
        for (int32_t p = 0; p < NET_MAX_PEERS; p++)
            if (net.peers[p].state != NET_PEER_FREE)
                net.transport->disconnectLater(p, g_netProtocol.reasonQuitting);
        // The last events are thrown away without serverEvent, so no slot is released one by one;
        // the loop below clears them all.
        while (net.transport->service(&ev, 3000) > 0)
            net.transport->release(&ev);
        net.transport->destroyHost();
        g_netServerHost = nullptr;
        // Starts at 1: the server's own player stays connected.
        for (int32_t i = 1; i < MAX_PLAYERS; i++)
            g_player[i].connected = 0;
        resetPeerRecords();
        g_numPlayers = 1;
        g_settings.playerCount = 1;
        g_netSlotCount = 1;
        recomputeOrder(1);
    }
}

void Net_ServiceWait(uint32_t timeoutMs)
{
    // A requested disconnect, or no host at all, leaves nothing to wait for; the poll does the
    // closing.
    if (g_disconnectRequest || (!g_netServerHost && !net.clientHost))
    {
        Net_PollNetwork();
        return;
    }
    NetEvent ev = {};
    // Waits for one event at most; Net_PollNetwork then takes the others without waiting.
    if (net.transport->service(&ev, timeoutMs) > 0)
    {
        if (g_netServerHost)
            serverEvent(ev);
        else if (ev.type == NET_EVENT_DISCONNECT)
            clientDisconnected(ev);
        else if (ev.type == NET_EVENT_RECEIVE)
            clientHandlePacket(ev);
        // Only after the handler, because the event's data lies in the packet that this destroys.
        net.transport->release(&ev);
    }
    Net_PollNetwork();
}

uint32_t Net_ClientId(uint32_t address)
{
    // From network order to the machine's own, so that the hexadecimal id reads in the written
    // order: the bytes 1, 2, 3, 4 print as 1020304.
    return ntohl(address);
}

void Net_ServerService(void)
{
    // Runs before the events, so a silent peer expires even when no traffic arrives.
    expireHellos();
    NetEvent ev = {};
    while (net.transport->service(&ev, 0) > 0)
    {
        serverEvent(ev);
        net.transport->release(&ev);
    }
}

void Net_ClientService(void)
{
    NetEvent ev = {};
    // The flag is tested before each call, so a handler that closes the host also ends the loop.
    while (net.clientHost && net.transport->service(&ev, 0) > 0)
    {
        if (ev.type == NET_EVENT_DISCONNECT)
            clientDisconnected(ev);
        else if (ev.type == NET_EVENT_RECEIVE)
            clientHandlePacket(ev);
        net.transport->release(&ev);
    }
}

void Net_SendServerInfo(int32_t joined)
{
    const uint8_t packet[NET_SERVER_INFO_SIZE] = {g_netProtocol.serverInfo, (uint8_t)g_numPlayers,
                                                  (uint8_t)g_netSlotCount,  (uint8_t)g_settings.playerCount,
                                                  (uint8_t)joined,          1,
                                                  (uint8_t)g_myPlayer};
    sendToAccepted(g_netProtocol.channelControl, packet, sizeof(packet), true, -1);
}

void Net_SendControlPacket(int32_t peer, int32_t channel, const uint8_t *data, size_t length, bool reliable)
{
    if (g_netServerHost)
    {
        // On the server a negative number means all accepted peers, and a single peer must be
        // accepted too. A client ignores the number and sends to the server.
        if (peer < 0)
            sendToAccepted(channel, data, length, reliable, -1);
        else if (peer < NET_MAX_PEERS && net.peers[peer].state == NET_PEER_ACCEPTED)
            net.transport->send(peer, channel, data, length, reliable);
    }
    else if (net.clientHost && net.serverPeer)
        net.transport->send(0, channel, data, length, reliable);
}

void Net_PlayerLeft(int32_t index)
{
    // Slot 0 is the server's own and never leaves this way.
    if (index <= 0 || index >= MAX_PLAYERS)
        return;
    // In a running level the tic stream takes the player out at a tic every machine shares.
    g_player[index].connected = Net_PlayerLeaving(index) ? 1 : 0;
    char name[32], text[64];
    printableName(g_player[index].name, name, sizeof(name));
    snprintf(text, sizeof(text), "%s^00 is history!", name);
    if (Net_UserQuoteHook)
        Net_UserQuoteHook(text);
    if (g_numPlayers == 1)
        playSound("GENERIC_AMBIENCE17");
}

void Net_SendPlayerPacket(int32_t player, int32_t channel, const uint8_t *data, size_t length)
{
    if (g_netServerHost)
    {
        if (player <= 0 || player >= MAX_PLAYERS)
            return;
        // The argument is a player slot, unlike the peer number of Net_SendControlPacket, so it is
        // translated first.
        const int32_t peer = net.peerOfPlayer[player];
        if (peer < 0 || peer >= NET_MAX_PEERS || net.peers[peer].state != NET_PEER_ACCEPTED)
            return;
        net.transport->send(peer, channel, data, length, true);
        // Pushes the packet out now instead of at the next service call.
        net.transport->keepAlive();
    }
    else if (net.clientHost && net.serverPeer && player == 0)
    {
        net.transport->send(0, channel, data, length, true);
        net.transport->keepAlive();
    }
}

void Net_DisconnectPlayer(int32_t player, uint32_t reason)
{
    if (!g_netServerHost || player <= 0 || player >= MAX_PLAYERS)
        return;
    const int32_t peer = net.peerOfPlayer[player];
    // A peer already closing is left alone, so its first reason stands.
    if (peer >= 0 && peer < NET_MAX_PEERS && net.peers[peer].state == NET_PEER_ACCEPTED)
    {
        disconnectPeerLater(peer, reason);
        // A closing peer's disconnect frees nothing later: the stream takes the player out now.
        Net_PlayerLeaving(player);
    }
}

void Net_PollNetwork(void)
{
    // The close happens here, outside the event loops, because it destroys the host that they are
    // servicing.
    if (g_disconnectRequest)
    {
        Net_CloseConnections();
        g_disconnectRequest = 0;
        // A quitting program ends only after the other side has been told.
        if (g_quitState)
            Game_Exit(" ");
        return;
    }
    if (g_netServerHost)
        Net_ServerService();
    else if (net.clientHost)
        Net_ClientService();
    // Tested again, since the servicing above may have closed the host. A game held back by a
    // packet starts here, after the event loop.
    if (net.clientHost)
        Net_StartPendingGame();
}

uint32_t Net_HelloResponse(const char *password, const uint8_t *nonce)
{
    // Only the first 31 characters count. An empty password gives 0 with or without a nonce, so
    // two sides without one agree.
    const size_t length = strnlen(password, 31);
    if (length == 0)
        return 0;
    // Answers a request in the short form, which carries no nonce.
    if (!nonce)
    {
        crc32MakeTables();
        return crc32OfBuffer(password, length, 0);
    }
    uint8_t mac[32];
    Net_HmacSha256((const uint8_t *)password, length, nonce, NET_NONCE_SIZE, mac);
    // The first four bytes of the code, low byte first, so both sides get the same number on any
    // machine.
    const uint32_t v = (uint32_t)mac[0] | ((uint32_t)mac[1] << 8) | ((uint32_t)mac[2] << 16) | ((uint32_t)mac[3] << 24);
    // Wipes the full code, of which only a part leaves this function.
    sodium_memzero(mac, sizeof(mac));
    return v;
}

void Net_HmacSha256(const uint8_t *key, size_t keyLength, const uint8_t *message, size_t length, uint8_t out[32])
{
    // The stepwise calls accept a key of any length, which a password needs; the one-call form
    // expects exactly 32 bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key, keyLength);
    crypto_auth_hmacsha256_update(&state, message, length);
    crypto_auth_hmacsha256_final(&state, out);
    sodium_memzero(&state, sizeof(state));
}

namespace
{

int commandConnect(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    Net_JoinServer(args->args[0]);
    Game_EndToMenu();
    return 0;
}

int commandDisconnect(const OsdArgs *args)
{
    (void)args;
    const PlayerState *local = g_playerState[g_myPlayer];
    // Works only while the menu is open, and only asks; the next Net_PollNetwork closes the
    // connections.
    if (local && (local->modeFlags & PLAYERMODE_MENU))
        g_disconnectRequest = 1;
    return 0;
}

int commandListPlayers(const OsdArgs *args)
{
    if (args->count > 0)
        return 1;
    if (!g_netServerHost)
    {
        osdWriteString("You are not the server.\n");
        return 0;
    }
    sysWriteString("Connected clients:\n");
    for (int32_t p = 0; p < NET_MAX_PEERS; p++)
    {
        const PeerRecord &r = net.peers[p];
        // Free and closing peers are not shown.
        if (r.state != NET_PEER_CONNECTED && r.state != NET_PEER_ACCEPTED)
            continue;
        char text[32], name[32];
        net.transport->addressText(p, text, sizeof(text));
        printableName(g_player[r.index].name, name, sizeof(name));
#if THORNVEL_GL
        // The id that kick and kickban take.
        sysWriteFormatted("%x %s %s\n", (unsigned)Net_ClientId(r.address), text, name);
#else
        sysWriteFormatted("%x %s %s\n", r.address, text, name);
#endif
    }
    return 0;
}

#if THORNVEL_GL
// kick and kickban: the peer whose 32-bit host address is the hexadecimal argument.
int kickPeer(const OsdArgs *args, bool ban)
{
    if (args->count != 1)
        return 1;
    if (!g_netServerHost)
    {
        osdWriteString("You are not the server.\n");
        return 0;
    }
    char *end = nullptr;
    const unsigned long wanted = strtoul(args->args[0], &end, 16);
    // The whole argument must be hexadecimal. The upper limit matters where unsigned long has 64
    // bits. An unreadable id skips the search and ends as "not found".
    const bool readable = end != args->args[0] && !*end && wanted <= UINT32_MAX;
    for (int32_t p = 0; readable && p < NET_MAX_PEERS; p++)
    {
        const PeerRecord &r = net.peers[p];
        if ((r.state != NET_PEER_CONNECTED && r.state != NET_PEER_ACCEPTED) || Net_ClientId(r.address) != wanted)
            continue;
        char name[32];
        printableName(g_player[r.index].name, name, sizeof(name));
        if (ban)
        {
            char text[32];
            net.transport->addressText(p, text, sizeof(text));
            osdWriteFormatted("Host %s is now banned.\n", text);
            // Recorded before the disconnect, so a quick return is already refused.
            Net_BanAddress(Net_ClientId(r.address));
        }
        osdWriteFormatted("Kicking %x (%s)\n", (unsigned)Net_ClientId(r.address), name);
        // Calls the transport directly, so the record stays accepted and the later disconnect
        // event frees the slot. disconnectPeerLater would mark it closing, and that event would
        // then free nothing.
        net.transport->disconnectLater(p, ban ? g_netProtocol.reasonBanned : g_netProtocol.reasonKicked);
        return 0;
    }
    osdWriteFormatted("Player %s not found!\n", args->args[0]);
    // listplayers takes no arguments, so it is handed an empty set instead of the id given here.
    const OsdArgs none = {0, "listplayers", nullptr, "listplayers"};
    commandListPlayers(&none);
    return 0;
}

int commandKick(const OsdArgs *args)
{
    return kickPeer(args, false);
}

int commandKickBan(const OsdArgs *args)
{
    return kickPeer(args, true);
}
#endif

int commandName(const OsdArgs *args)
{
    if (args->count != 1)
    {
        osdWriteFormatted("\"name\" is \"%s\"\n", g_playerName);
        return 1;
    }
    char text[256], plain[256];
    snprintf(text, sizeof(text), "%s", args->args[0]);
    // Shortens from the end until ten visible characters remain; colour codes do not count. A
    // plain name of twelve letters loses its last two.
    for (size_t n = strlen(text); n > 0 && strlen(osdRemoveColorCodes(plain, text)) > 10; n--)
        text[n - 1] = 0;
    snprintf(g_playerName, sizeof(g_playerName), "%s", text);
    osdWriteFormatted("name %s\n", g_playerName);
    // Lets a running session learn the new name.
    Net_SendPlayerOptions();
    return 0;
}

int commandPassword(const OsdArgs *args)
{
    // Cleared in full first, so no tail of a longer password stays behind; the command without an
    // argument simply removes it.
    memset(g_netPassword, 0, sizeof(g_netPassword));
    // "password " is 9 characters long. Taking the raw line after it keeps spaces: "password abc
    // def" sets "abc def".
    if (args->count >= 1 && strlen(args->raw) > 9)
        snprintf(g_netPassword, sizeof(g_netPassword), "%s", args->raw + 9);
    return 0;
}

} // namespace

void Net_RegisterConsoleCommands(void)
{
    osdAddCommand("connect", "connect: connects to a multiplayer game", commandConnect);
    osdAddCommand("disconnect", "disconnect: disconnects from the local multiplayer game", commandDisconnect);
#if THORNVEL_GL
    osdAddCommand("kick", "kick <id>: kicks a multiplayer client.  See listplayers.", commandKick);
    osdAddCommand("kickban",
                  "kickban <id>: kicks a multiplayer client and prevents them from reconnecting.  See listplayers.",
                  commandKickBan);
#endif
    osdAddCommand("listplayers", "listplayers: lists currently connected multiplayer clients", commandListPlayers);
    osdAddCommand("name", "name: change your multiplayer nickname", commandName);
    osdAddCommand("password", "password: sets multiplayer game password", commandPassword);
    // The console keeps a typed password out of its history and prints it masked.
    osdMarkSecret("password");
}

void Net_BlankPasswordArgument(int32_t argc, char **argv)
{
    // Stops one short of the end, because the option needs a value after it. The value is
    // overwritten in place and becomes empty, so the password must have been read before this
    // runs.
    for (int32_t i = 1; i + 1 < argc; i++)
        if (argv[i] && argv[i + 1] && !strcasecmp(argv[i], "-password"))
            sodium_memzero(argv[i + 1], strlen(argv[i + 1]));
}
