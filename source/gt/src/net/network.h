// The network game as the shell sees it: the player slots, the input queue, the per-tic exchange and the server.
#pragma once

#include "inputrecord.h"
#include "playerstate.h"

#include <cstdint>

// The host (optionally ":port") that the program joins as a client; "" for none.
extern char g_netJoinAddress[256];

// Joins a server as a client.
void Net_JoinServer(const char *address);

// One player's network block: its records, its counters, its options, its name and its sync values.
constexpr int32_t SYNC_FIFO_TICS = 1024;
constexpr int32_t SYNC_CHECK_SLOTS = 16;
struct PlayerSlot
{
    PlayerState *ps;
    InputRecord *input;   // the input of the tic being run
    int32_t inputFifoEnd; // input tics received for this player
    int32_t syncHead;     // sync entries written
    int32_t minimumLag;   // the smallest lag seen since the last report
    int32_t colour;
    int32_t team;
    uint8_t frags[MAX_PLAYERS]; // this player's kills of each player
    // The player's weapon order from its options, one byte per entry: 0 weapon 9, n weapon n - 1.
    uint8_t weaponOrder[10] = {3, 4, 5, 7, 8, 6, 0, 2, 9, 1};
    uint8_t further[7];
    uint8_t vote;
    uint8_t voteCast;
    uint8_t readyCount; // ready handshakes completed
    uint8_t connected;  // the player takes part
    uint8_t syncCompare;
    char name[32];
    uint8_t syncFifo[SYNC_FIFO_TICS][SYNC_CHECK_SLOTS]; // entry tic & 1023, one byte per check
};
extern PlayerSlot g_player[MAX_PLAYERS];

// 256 tics of input by 16 players; a tic's row is its number & 255.
constexpr int32_t INPUT_FIFO_TICS = 256;
extern InputRecord g_inputFifo[INPUT_FIFO_TICS][MAX_PLAYERS];
extern int32_t g_inputReadPos;  // the next tic to run
extern int32_t g_predictionPos; // the next tic to predict
extern int32_t g_inputJitter;   // tics of input kept back against network jitter
extern int32_t g_inputAverageCount;
// Set by the quit request of a network game; the network layer then disconnects and exits.
extern int32_t g_disconnectRequest;
// 1 while this program is connected to a server as a client.
extern int32_t g_netClientConnected;

// The map vote: the player who called it (-1 none), the volume and the level voted on.
extern int32_t g_voteInitiator, g_voteVolume, g_voteLevel;

// The network's CRC-16 (polynomial 0x1021, most significant bit first).
extern uint16_t g_netCrc16Table[256];
void Net_MakeCrc16Table(void);
uint16_t Net_Crc16Add(uint16_t crc, uint8_t byte);

struct _ENetHost;
// The server host on the port, or null when none could be created.
_ENetHost *Net_CreateServerHost(uint16_t port, int32_t peers, int32_t channels);

// One pass of network processing.
void Net_PollNetwork(void);
// Sends the local player's name and options (in single player: copies the name into the slot).
void Net_SendPlayerOptions(void);
// The local player's input of this tic, as the shell's input builder writes it for the player index.
extern InputRecord g_localInput;
extern void (*g_buildLocalInput)(int32_t player);

#include "netinput.h"
