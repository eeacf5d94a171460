// The network connections: the hosts, joining, the hello check, accepting and leaving, and the transport beneath.
#pragma once

#include <cstddef>
#include <cstdint>

struct _ENetHost;

// One program's packet numbers, channels and disconnect reasons.
struct NetProtocol
{
    uint8_t serverInfo, playerSlot, playerLeft, helloRequest, hello;
    uint8_t newGame;         // the new-game packet, from the server only
    uint8_t relayChat[2];    // relayed on the chat channel after the control handler accepted them
    uint8_t relayControl[5]; // relayed on the control channel after the control handler accepted them
    int32_t channelTic, channelControl, channelChat;
    uint32_t reasonBadPassword, reasonGameStarted, reasonVersion, reasonInvalid, reasonQuitting, reasonFull,
        reasonKicked, reasonBanned;
};
extern const NetProtocol g_netProtocol;

constexpr int32_t NET_CHANNELS = 4;
constexpr int32_t NET_MAX_PEERS = 16;
constexpr uint16_t NET_DEFAULT_PORT = 23513;
constexpr uint16_t NET_SUB_VERSION = 1;
constexpr size_t NET_NONCE_SIZE = 16;
// ENet's own limits are 32 MB; no packet of ours comes near these.
constexpr size_t NET_MAX_PACKET_SIZE = 4096;
constexpr size_t NET_MAX_WAITING_DATA = 65536;
#if THORNVEL_GL
// A client of thornvel-gl receives compressed sprite differences (at most 143,959 bytes each).
constexpr size_t NET_MAX_CLIENT_PACKET_SIZE = 160 * 1024;
constexpr size_t NET_MAX_CLIENT_WAITING_DATA = NET_MAX_WAITING_DATA + 4 * NET_MAX_CLIENT_PACKET_SIZE;
#else
constexpr size_t NET_MAX_CLIENT_PACKET_SIZE = NET_MAX_PACKET_SIZE;
constexpr size_t NET_MAX_CLIENT_WAITING_DATA = NET_MAX_WAITING_DATA;
#endif
// A peer that has not passed its hello by then is dropped.
constexpr uint32_t NET_HELLO_TIMEOUT_MS = 10000;
// Wrong passwords allowed from one address within the window.
constexpr int32_t NET_PASSWORD_FAILURES = 3;
constexpr uint32_t NET_PASSWORD_WINDOW_MS = 60000;

// The wire sizes of the connection packets (type byte included).
constexpr size_t NET_SERVER_INFO_SIZE = 7;
constexpr size_t NET_PLAYER_SLOT_SIZE = 3;
constexpr size_t NET_PLAYER_LEFT_SIZE = 6;
constexpr size_t NET_HELLO_REQUEST_SIZE = 2;
constexpr size_t NET_HELLO_REQUEST_NONCE_SIZE = NET_HELLO_REQUEST_SIZE + NET_NONCE_SIZE;
constexpr size_t NET_HELLO_SIZE = 10;

enum NetEventType : int32_t
{
    NET_EVENT_NONE = 0,
    NET_EVENT_CONNECT,
    NET_EVENT_RECEIVE,
    NET_EVENT_DISCONNECT,
};

// One event of the host; the packet stays valid until the next service call or release.
struct NetEvent
{
    NetEventType type;
    int32_t peer; // the host's peer number, 0 .. NET_MAX_PEERS - 1 (a client's server peer is 0)
    int32_t channel;
    const uint8_t *data;
    size_t length;
    bool reliable;
    uint32_t reason;  // the data of a disconnect
    uint32_t address; // the peer's IPv4 address as ENet stores it
    uint16_t port;
    uint32_t latency; // the mean of the peer's two round-trip measures, in milliseconds
};

// The operations the connection layer needs of a host. The ENet transport is the program's; tests and fuzz
// targets put in one of their own.
struct NetTransport
{
    // Creates the host; the returned handle stands for it in g_netServerHost. Null on failure.
    _ENetHost *(*createServer)(uint16_t port, int32_t peers, int32_t channels);
    int32_t (*createClient)(int32_t channels); // 0 or -1
    // Starts a connection to the server: 0, -1 no peer free, -2 the host name does not resolve.
    int32_t (*connect)(const char *host, uint16_t port, int32_t channels);
    void (*destroyHost)(void);
    // 1 and an event, 0 when none arrived within the time, -1 on failure.
    int32_t (*service)(NetEvent *event, uint32_t timeoutMs);
    void (*release)(NetEvent *event);
    int32_t (*send)(int32_t peer, int32_t channel, const uint8_t *data, size_t length, bool reliable);
    void (*disconnectLater)(int32_t peer, uint32_t reason);
    void (*resetPeer)(int32_t peer);
    void (*keepAlive)(void); // one service that neither waits nor hands out events
    // The peer's address as text.
    void (*addressText)(int32_t peer, char *text, size_t size);
    uint32_t (*clock)(void); // milliseconds
};
extern const NetTransport g_enetTransport;
// Replaces the transport (null: ENet's); only while no host exists.
void Net_SetTransport(const NetTransport *transport);

// Seams to the subsystems that come later; each is null until its owner fills it.
// The per-tic input exchange: a packet on the tic channel from the player.
extern void (*Net_TicPacketHook)(const uint8_t *packet, size_t length, int32_t sender);
// The game-control packets: 1 when the packet is well formed and every sender byte is the sender's index;
// only then does the server relay it.
extern int32_t (*Net_ControlPacketHook)(const uint8_t *packet, size_t length, int32_t sender, bool fromServer);
// A global sound by its label; the message shown to the local player.
extern void (*Net_PlaySoundHook)(const char *label);
extern void (*Net_UserQuoteHook)(const char *text);

// Player slots in use (highest index + 1), 1 when alone.
extern int32_t g_netSlotCount;

void Net_CloseConnections(void);
// One service of the host that waits up to the time for an event, then a poll of the rest.
void Net_ServiceWait(uint32_t timeoutMs);
constexpr uint32_t NET_WAIT_SERVICE_MS = 5;
// A client's id: its IPv4 address as one number, the first byte highest (127.0.0.2 is 7f000002).
uint32_t Net_ClientId(uint32_t address);
void Net_ServerService(void);
void Net_ClientService(void);
void Net_SendServerInfo(int32_t joined);
void Net_PlayerLeft(int32_t index);
// Sends to a player: the server to that player's peer, a client to the server (player 0); then services the host
// at once.
void Net_SendPlayerPacket(int32_t player, int32_t channel, const uint8_t *data, size_t length);
// The server drops the player's peer with the reason.
void Net_DisconnectPlayer(int32_t player, uint32_t reason);
// A client sends to the server; the server to the peer, or to every accepted peer for -1.
void Net_SendControlPacket(int32_t peer, int32_t channel, const uint8_t *data, size_t length, bool reliable);

// The state of the server's peer record.
enum NetPeerState : uint8_t
{
    NET_PEER_FREE = 0,
    NET_PEER_CONNECTED, // waiting for its hello
    NET_PEER_ACCEPTED,  // holds a player slot
    NET_PEER_CLOSING,   // refused or dropped, the disconnect is on its way
};
NetPeerState Net_PeerState(int32_t peer);
int32_t Net_PeerPlayer(int32_t peer);

// The four bytes a client answers the hello request with: 0 for an empty password; the CRC-32 of the password
// when the request brings no nonce; else the first four bytes of HMAC-SHA-256 (password, nonce), little-endian.
uint32_t Net_HelloResponse(const char *password, const uint8_t *nonce);
// HMAC-SHA-256 of the message under the key.
void Net_HmacSha256(const uint8_t *key, size_t keyLength, const uint8_t *message, size_t length, uint8_t out[32]);

// The protocol version: the savegame byte version.
uint16_t Net_ProtocolVersion(void);

// The console commands connect, disconnect, listplayers, name and password.
void Net_RegisterConsoleCommands(void);
// Blanks the text after -password in the program's arguments, so the process list does not show it.
void Net_BlankPasswordArgument(int32_t argc, char **argv);
