// The lock-step game: the per-tic input exchange, the ready handshake, the sync checks and client prediction.
#pragma once

#include "network.h"

#include <cstddef>
#include <cstdint>

// The tic packet kinds (byte 1; byte 0 is the sender's index).
enum NetTicKind : uint8_t
{
    NET_TIC_MASTER = 0,
    NET_TIC_CLIENT = 1,
    NET_TIC_NOTHING = 4,
    NET_TIC_READY = 5,
};

// Action bit 26: the player quits.
constexpr uint32_t INPUT_BIT_QUIT = 1u << 26;
// Lag bytes travel with every 32nd tic; sync bytes of at most 4 tics with any packet.
constexpr int32_t NET_LAG_REPORT_TICS = 32;
constexpr int32_t NET_MAX_SYNC_TICS = 4;
// Gathering stays at most this many tics ahead of the game.
constexpr int32_t NET_GATHER_AHEAD = 100;
// The master takes a client's tic only this close to the oldest row it still needs (the queue holds 256).
constexpr int32_t NET_CLIENT_AHEAD = 200;
constexpr int32_t NET_MAX_TIC_PACKET = 2 + MAX_PLAYERS + MAX_PLAYERS * 2 + MAX_PLAYERS * 18 + 4 * 16;

// The exchange's own state; reset with each level by Net_ResetTicState.
struct NetTicState
{
    int32_t sendPosition = 0; // master: next tic to send; client: tics received from the master
    int32_t maximumLag = 0;
    int32_t masterLagReport = 0;
    int32_t sumForward = 0, sumSideways = 0, sumTurn = 0, sumHorizon = 0;
    uint32_t orBits = 0;
    uint8_t orExtra = 0;
    // Players whose records the tic stream carries; a quit record takes a player out.
    uint8_t inStream[MAX_PLAYERS] = {};
    // A player whose connection ended while the stream carried it; it leaves the game at its quit record.
    uint8_t leaving[MAX_PLAYERS] = {};
    uint8_t running = 0;  // a level's stream exists (from the reset on)
    uint8_t ticsOpen = 0; // tic packets of this level are taken (after the handshake)
};
extern NetTicState g_netTic;

// The engine clock's units per game tic.
constexpr int32_t NET_TIC_UNITS = 4;

// One record as a delta against the previous tic: the 16-bit mask and the bytes of the fields it names.
uint16_t Net_InputDeltaMask(const InputRecord &now, const InputRecord &previous);
// The bytes the fields of a mask take.
size_t Net_InputDeltaBytes(uint16_t mask);
// Writes the fields of the mask; returns the bytes written.
size_t Net_WriteInputDelta(uint16_t mask, const InputRecord &now, uint8_t *out);
// Replaces the fields of the mask in the record from the bytes; returns the bytes read (the caller checks that
// Net_InputDeltaBytes(mask) are there).
size_t Net_ReadInputDelta(uint16_t mask, const uint8_t *in, InputRecord *record);

// Once per elapsed tic from the frame loop while the input gate is open.
void Net_GatherTicInput(void);
// Sends [local index, bytes] on the tic channel: the server to the player's peer, a client to the server.
void Net_SendTicPacket(int32_t player, const uint8_t *bytes, size_t length);
// Everything that arrives on the tic channel; the sender is the index the connection layer knows for the peer.
void Net_ReceiveTicPacket(const uint8_t *packet, size_t length, int32_t sender);
// The ready handshake at level entry and after a save or a load.
void Net_WaitForPlayers(void);
// Clears the exchange when a level's state is cleared.
void Net_ResetTicState(void);
// Every ready count back to 0: a game starts (on every machine).
void Net_ResetReadyCounts(void);
// The connection layer's word that a player's connection ended; 1 when the stream takes it out at a tic of its
// own (its in-game flag stays until then).
int32_t Net_PlayerLeaving(int32_t index);
// The game tic's part: players whose record of the tic being run quits leave the game.
void Net_TakeQuitRecords(void);
// Fills the connection layer's tic-packet seam (start-up).
void Net_InstallTicExchange(void);
// The test hook of the lock-step game, read from the environment at start-up (THORNVEL_LOCKSTEP_INPUT, _LOG,
// _PLAYERS, _TICS, _NUDGE, _PREDICT, _FRAMES, _QUOTES); its frame part and its part at the end of every game tic.
// With _QUOTES=1 the log gets "quote <tic> <number>" for every quote the local player is shown, so that a window
// test can wait on what the game tells the player.
void Net_InstallLockstepScript(void);
void Net_LockstepFrame(void);
void Net_LockstepTicDone(void);
// A frame was drawn at the current tic: logged as "frame <tic>" (with THORNVEL_LOCKSTEP_FRAMES=1), so that a window
// test can wait for a frame of a given tic to be on show (under load many tics may run between two frames).
void Net_LockstepFrameDrawn(void);
// The hash of the game state every machine of a lock-step game shares (the values drawing writes left out).
uint32_t Net_LockstepStateHash(void);
// Puts in the handshake's frame (the waiting screen); tests put in their own.
extern void (*Net_WaitFrameHook)(void);

// ---- sync checks ----
// The six checks in table order, and their names.
constexpr int32_t NET_SYNC_CHECKS = 6;
extern const char *const g_netSyncCheckNames[NET_SYNC_CHECKS];
int32_t Net_CheckRandomSync(void);
int32_t Net_CheckPlayerSync(void);
int32_t Net_CheckPlayerSync2(void);
int32_t Net_CheckWeaponSync(void);
int32_t Net_CheckActorSync(void);
int32_t Net_CheckMapSync(void);

struct NetSyncState
{
    int32_t checksPerTic = 1;
    int32_t localTail = 0;       // next local entry to send
    int32_t comparePosition = 0; // next tic to compare
    uint8_t outOfSync[SYNC_CHECK_SLOTS] = {};
    char failText[SYNC_CHECK_SLOTS][60] = {};
    uint8_t failLatch = 0;
    int32_t failTic = 0;
};
// Reset with each level by Net_ResetTicState.
extern NetSyncState g_netSync;

// After every game tic: the six checks into the local slot's sync entry.
void Net_StoreSyncValues(void);
// Appends the pending local sync bytes (at most 4 tics) at out; returns the bytes written.
size_t Net_WriteSyncBytes(uint8_t *out);
// Takes a packet's sync bytes from the position on for the sender, then compares what is complete.
void Net_ReadSyncBytes(const uint8_t *packet, size_t length, size_t position, int32_t sender);
// Every frame from the overlays: the out-of-sync texts.
void Net_ShowOutOfSync(void);
// Clears the flags, texts and positions of the comparison.
void Net_ResetSyncState(void);

// ---- client prediction ----
// The predicted copy of the local player's movement state, and the history of predicted tics.
struct NetPrediction
{
    int32_t position[3] = {}, previousPosition[3] = {}, velocity[3] = {};
    int32_t angle = 0, previousAngle = 0;
    int32_t horizon = 0, previousHorizon = 0, horizonOffset = 0, previousHorizonOffset = 0;
    int16_t sector = -1;
    uint8_t onGround = 0, jumpToggle = 0;
    int16_t jumpCounter = 0;
    int32_t historyPosition[256][3] = {};
    int32_t historyHorizon[256] = {};
    int32_t historyAngle[256] = {};
};
extern NetPrediction g_netPrediction;
// Turns the client's prediction on (1, the default) or off.
extern int32_t g_netPredictionEnabled;

void Net_CopyPlayerToPrediction(void);
void Net_PredictOneTic(void);
void Net_ReplayPrediction(void);
