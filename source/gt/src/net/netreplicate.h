// thornvel-gl's network game: player updates, map state, numbered sprite snapshots and their differences, the
// networked (parked) sprites, entering a running game, the wait for the server and the ban list.
#pragma once

#include "inputrecord.h"
#include "maprecords.h"
#include "playerstate.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct NetPlayerPosition
{
    int32_t position[3];
    int32_t previousPosition[3];
    int32_t velocity[3];
    int16_t angle; // low 16 bits of the 32-bit values
    int16_t horizon;
    int16_t horizonOffset;
    uint16_t latency;
    int16_t player;
    int16_t deathValue;
    int16_t inGame;
};
static_assert(sizeof(NetPlayerPosition) == 50);

// ActorData bytes 0-89 (only the parts NET_ACTOR_PARTS names, the rest 0), the Sprite and its index.
struct NetSpriteRecord
{
    uint8_t actor[90];
    Sprite sprite;
    int16_t index;
};
static_assert(sizeof(NetSpriteRecord) == 136);

constexpr int32_t NET_SNAPSHOT_RECORDS = 1024;
struct NetSnapshot
{
    int32_t count;
    NetSpriteRecord records[NET_SNAPSHOT_RECORDS]; // sorted by sprite index
};
static_assert(sizeof(NetSnapshot) == 139268);

struct NetPlayerPacket
{
    uint8_t type;
    int32_t acknowledged;
    InputRecord input;
    NetPlayerPosition position;
};
static_assert(sizeof(NetPlayerPacket) == 75);

struct NetMapStateHeader
{
    uint8_t type;
    uint8_t count;
    int32_t value1;
    int16_t value2;
    int16_t value3;
    int32_t value4;
    int32_t value5;
    uint8_t value6;
    uint8_t unused[3];
    int32_t randomSeed; // value 7
    int16_t value8;
};
static_assert(sizeof(NetMapStateHeader) == 28);

struct NetMapPlayerRecord
{
    uint8_t extra;
    uint16_t cstat;
    int16_t hitOwner; // not applied
    int16_t hitTile;
    uint16_t weaponBits;
    uint8_t jetpackOn;
    uint8_t frags[16];
    int16_t inventory[11];
    int16_t ammo[17];
    uint8_t currentWeapon;
    uint8_t flags[3]; // weapon holstered, scuba, night vision
    uint8_t killer;
    uint8_t fragCount;
    uint8_t team;
    uint8_t airLeft; // low byte
    uint8_t palette;
    uint16_t latency;
    int16_t lastHealth;
    NetPlayerPosition position;
};
static_assert(sizeof(NetMapPlayerRecord) == 145);
static_assert(offsetof(NetMapPlayerRecord, currentWeapon) == 82 && offsetof(NetMapPlayerRecord, position) == 95);
// A sector's heights, its tag (whose top bit marks an open door) and the moves of its ceiling and floor toward
// their goals (velocity 0: not moving), as a door, lift or platform leaves them.
struct NetSectorRecord
{
    int16_t index;
    int16_t lotag;
    int32_t ceilingz;
    int32_t floorz;
    int32_t ceilingGoal;
    int32_t ceilingVelocity;
    int32_t floorGoal;
    int32_t floorVelocity;
};
static_assert(sizeof(NetSectorRecord) == 28);
#pragma pack(pop)

// Packet types and sizes of the replication.
enum NetReplicationType : uint8_t
{
    NET_REP_MAP_STATE = 0,
    NET_REP_PLAYER_UPDATE = 1,
    NET_REP_POSITION = 5,
    NET_REP_DEATH = 6,
    NET_REP_READY = 9,
    NET_REP_ENTERED = 10,
    NET_REP_SNAPSHOT_DIFF = 11,
    // The sectors changed between the same two snapshots as the sprite difference that follows it: uint8 12,
    // int32 from, int32 to, int32 count, then that many NetSectorRecords.
    NET_REP_SECTOR_DIFF = 12,
};
constexpr size_t NET_SECTOR_DIFF_HEADER = 13;
// A sector packet carries the sectors that changed and, as they are, those whose index is the snapshot number
// modulo this.
constexpr int32_t NET_SECTOR_REFRESH_STRIDE = 16;
constexpr size_t NET_SECTOR_DIFF_MAX = NET_SECTOR_DIFF_HEADER + sizeof(NetSectorRecord) * MAX_SECTORS;
constexpr size_t NET_POSITION_SIZE = 27;
constexpr size_t NET_DEATH_SIZE = 9;
constexpr size_t NET_READY_SIZE = 2;
constexpr size_t NET_ENTERED_SIZE = 2;
constexpr size_t NET_MAP_RECORD_SIZE = sizeof(NetMapPlayerRecord);
constexpr int32_t NET_SNAPSHOT_COUNT = 64;
constexpr int32_t NET_SNAPSHOT_TICS = 10;
// The largest difference: every record changed and every one deleted.
constexpr size_t NET_DIFF_MAX = 16 + sizeof(NetSpriteRecord) * NET_SNAPSHOT_RECORDS + 4 * NET_SNAPSHOT_RECORDS;
static_assert(NET_DIFF_MAX == 143376);
constexpr int16_t NET_PARKED_STATUS = 1023;
constexpr int32_t NET_BANNED_MAX = 256;

// Replicated statuses in walk order, ended by 1024.
extern const int16_t g_netReplicatedStatuses[8];

// Lives for the program; the per-level parts are reset by Net_ReserveNetworkSprites.
struct NetReplication
{
    int32_t acknowledged[MAX_PLAYERS] = {}; // the snapshot each slot holds (the local one: this machine's)
    uint16_t latency[MAX_PLAYERS] = {};
    int32_t snapshotNumber = 0; // the server's last filled snapshot
    int32_t ticCounter = 0;     // tics of the level, for the every-tenth-tic send
    int32_t diffFrom = -1;      // the pair the difference buffer holds, -1 none
    int32_t diffTo = -1;
    size_t diffLength = 0;
    int32_t randomSeed = 0;              // value 7 as last received
    InputRecord input[MAX_PLAYERS] = {}; // each remote player's last input
};
extern NetReplication g_netRep;

bool Net_IsNetworked(void);
bool Net_IsReplicatedStatnum(int32_t status);
bool Net_IsReplicatedSprite(int32_t sprite);
void Net_ParkSprite(int32_t sprite);
int32_t Net_TakeParkedSprite(int32_t sector, int32_t status);
void Net_ReserveNetworkSprites(void);

NetSnapshot *Net_GetSnapshot(int32_t number, bool create);
void Net_ClearSnapshot(NetSnapshot *snapshot);
void Net_FillSnapshot(NetSnapshot *snapshot);
void Net_CaptureSpriteRecord(int32_t sprite, NetSpriteRecord *record);
void Net_ApplySpriteRecord(int32_t sprite, const NetSpriteRecord *record);
int32_t Net_SpriteRecordChanged(const NetSpriteRecord *a, const NetSpriteRecord *b);
// Writes the difference into the buffer; its length, 0 when a snapshot is missing.
size_t Net_DiffSnapshots(int32_t from, int32_t to);
const uint8_t *Net_DiffBuffer(void);
// Marks a refilled snapshot: a difference involving it is made again.
void Net_SnapshotRefilled(int32_t number);
// Checks and applies a decompressed difference; 1 applied, 0 ignored (not from the acknowledgement), -1 refused.
int32_t Net_ApplySnapshotDiff(const uint8_t *diff, size_t length);
// The sectors of snapshot n, taken with its sprites (the base at level entry): a client joining the running game
// gets the doors and lifts as the server has them.
void Net_FillSectorState(int32_t number);
// Writes the sector packet from one snapshot to another into its buffer: the sectors that changed and every
// sixteenth one (index = `to` modulo 16); its length, 0 when there is no record or a snapshot is missing.
size_t Net_DiffSectorStates(int32_t from, int32_t to);
// Checks and applies a sector packet; 1 applied, 0 ignored (not from the acknowledgement), -1 refused. A record
// of a sector the map lacks is skipped, and so is a move whose velocity or heights no map has; a plane the record
// has still (velocity 0) stops moving here.
int32_t Net_ApplySectorDiff(const uint8_t *packet, size_t length);

void Net_CapturePlayerPosition(NetPlayerPosition *record, int32_t player);
void Net_ApplyPlayerPosition(const NetPlayerPosition *record, bool positionOnly);

// The game tic's parts.
void Net_SendPlayerUpdate(void);
void Net_SendMapState(void);
void Net_SendWorldSnapshot(void);
void Net_ReplicationTic(void);
void Net_BroadcastPlayerPosition(int32_t player);
// The death processing's parts: before its draw (a client takes the server's generator) and after it.
void Net_DeathBeforeDraw(void);
void Net_DeathAfterDraw(int32_t player);
// A client has started the server's game.
void Net_EnteredGame(void);

// The receive side; each checks the packet's length and indices before anything is used. Routed by the
// connection layer: the server's sender is the peer's slot.
void Net_ReceivePlayerUpdate(const uint8_t *packet, size_t length, int32_t sender);
void Net_ReceiveMapState(const uint8_t *packet, size_t length);
void Net_ReceivePosition(const uint8_t *packet, size_t length);
void Net_ReceiveDeath(const uint8_t *packet, size_t length);
void Net_ReceiveReady(const uint8_t *packet, size_t length, int32_t sender, bool fromServer);
void Net_ReceiveEnteredGame(const uint8_t *packet, size_t length, int32_t sender);
void Net_ReceiveSnapshotDiff(const uint8_t *packet, size_t length);
// The connection layer's entry: 1 when the type is the replication's.
int32_t Net_HandleReplicationPacket(const uint8_t *packet, size_t length, int32_t sender, bool fromServer);
// The connection layer's word after each packet from a slot.
void Net_RefreshLatency(int32_t player, uint32_t latency);

// Addresses kickban refused (host order), for the run.
void Net_BanAddress(uint32_t address);
bool Net_IsBanned(uint32_t address);
void Net_ClearBans(void);

// A state hash of the networked sprites, for the tests' logs.
uint32_t Net_NetworkedSpritesHash(void);
