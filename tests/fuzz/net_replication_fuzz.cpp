// Fuzz targets of thornvel-gl's replication, on a small world with parked sprites and a few snapshots made.
// fuzz_net_replication: byte 0 picks the side (bit 0: a client hearing the server, else the server hearing its
// clients); then records of sender, 16-bit length and the packet, handed to the replication's router.
// fuzz_net_replicationdiff (FUZZ_DIFF): the input is the body of a snapshot difference, compressed here and
// received as packet 11, so that the difference parser sees every shape. fuzz_net_kick (FUZZ_KICK): the input is
// the argument of "kick" and "kickban" on a server with two clients. Whatever arrives, the sprite lists stay whole.
#include "fuzzsupport.h"
#include "../gt/net/faketransport.h"

#include "actordata.h"
#include "gamestate.h"
#include "maprecords.h"
#include "netconnect.h"
#include "netreplicate.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"

#include <lz4.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using fakenet::fake;

namespace
{

void check(bool ok)
{
    if (!ok)
        abort();
}

// Every sprite is on exactly one status list, and a parked one in no sector.
void checkLists(void)
{
    static uint8_t seen[MAX_SPRITES];
    memset(seen, 0, sizeof(seen));
    for (int32_t status = 0; status <= MAX_STATUS; status++)
        for (int32_t i = spriteLists.statusHead[status], n = 0; i >= 0; i = spriteLists.statusNext[i], n++)
        {
            check(i < MAX_SPRITES && n < MAX_SPRITES && !seen[i]);
            seen[i] = 1;
            check(spriteArray[i].statnum == status);
            if (status == NET_PARKED_STATUS)
                check(spriteArray[i].sectnum == SPRITE_NO_SECTOR);
            else if (status != MAX_STATUS)
                check(spriteArray[i].sectnum >= 0 && spriteArray[i].sectnum < sectorCount);
        }
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        check(seen[i]);
}

// The prepared world of each side, kept after its first making and put back before every input.
struct Saved
{
    bool made = false;
    std::vector<Sprite> sprites;
    SpriteLists lists;
    std::vector<ActorData> actors;
    NetReplication rep;
    PlayerState players[3];
} saved[2];

void prepare(bool client);

void setUp(bool client)
{
    Saved &k = saved[client];
    if (!k.made)
    {
        prepare(client);
        k.sprites.assign(spriteArray, spriteArray + MAX_SPRITES);
        k.lists = spriteLists;
        k.actors.assign(g_actor, g_actor + MAX_SPRITES);
        k.rep = g_netRep;
        for (int32_t p = 0; p < 3; p++)
            k.players[p] = *g_playerState[p];
        k.made = true;
    }
    prepare(client);
}

void prepare(bool client)
{
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    sectorCount = 3;
    g_myPlayer = client ? 1 : 0;
    g_netServerHost = client ? nullptr : reinterpret_cast<_ENetHost *>(&fake);
    g_netClientConnected = client ? 1 : 0;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = 3;
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
    {
        g_player[p].connected = p < 3;
        g_player[p].readyCount = 0;
        g_playerListNext[p] = p + 1 < 3 ? p + 1 : -1;
    }
    const Saved &k = saved[client];
    if (!k.made)
    {
        for (int32_t i = 0; i < MAX_SPRITES; i++)
            spriteClearRecord(i);
        spriteListsInitDefault();
        memset(g_actor, 0, sizeof(ActorData) * MAX_SPRITES);
        g_netRep = NetReplication{};
    }
    if (k.made)
    {
        std::copy(k.sprites.begin(), k.sprites.end(), spriteArray);
        spriteLists = k.lists;
        std::copy(k.actors.begin(), k.actors.end(), g_actor);
        g_netRep = k.rep;
        for (int32_t p = 0; p < 3; p++)
            *g_playerState[p] = k.players[p];
        return;
    }
    for (int32_t p = 0; p < 3; p++)
    {
        Player_Allocate(p);
        g_playerState[p]->modeFlags = PLAYERMODE_GAME;
        const int32_t s = spriteInsert(p % 3, 10);
        spriteArray[s].picnum = 1405;
        g_playerState[p]->spriteIndex = (int16_t)s;
    }
    for (int32_t k = 0; k < 12; k++)
    {
        const int32_t s = spriteInsert(k % 3, g_netReplicatedStatuses[k % 6]);
        spriteArray[s].picnum = (int16_t)(100 + k);
    }
    Net_ReserveNetworkSprites();
    for (int32_t n = 1; n <= 3; n++)
    {
        NetSnapshot *s = Net_GetSnapshot(n, true);
        Net_ClearSnapshot(s);
        Net_FillSnapshot(s);
    }
}

void tearDown(void)
{
    g_netServerHost = nullptr;
    g_netClientConnected = 0;
    Net_SetTransport(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    osdSetEchoSink(fuzzQuiet);
    fuzzSilenceStdout();
    fuzzEnterScratchFolder("net_replication");
#if FUZZ_KICK
    Net_RegisterConsoleCommands();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#if FUZZ_KICK
    // A real server with two joined clients: the command reaches them through the connection layer.
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    Net_ClearBans();
    g_myPlayer = 0;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = 1;
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        g_player[p].connected = 0;
    g_netPassword[0] = 0;
    Player_Allocate(0);
    g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
    for (int32_t peer = 0; peer < 2; peer++)
    {
        fake.connect(peer);
        Net_ServerService();
        const uint16_t version = Net_ProtocolVersion();
        fake.receive(peer, g_netProtocol.channelControl,
                     {g_netProtocol.hello, (uint8_t)version, (uint8_t)(version >> 8), 1, 0, 0, 0, 0, 0, 0});
        Net_ServerService();
    }
    std::string argument((const char *)data, size);
    for (char &c : argument)
        if (c == 0 || c == '\n' || c == ';' || c == '\r')
            c = ' ';
    for (const char *command : {"kick ", "kickban "})
        osdExecuteLine((command + argument).c_str());
    for (const auto &d : fake.disconnects)
        check(d.first >= 0 && d.first < NET_MAX_PEERS && (d.second == 6 || d.second == 7));
    fake.queue.clear();
    Net_CloseConnections();
    Net_SetTransport(nullptr);
#elif FUZZ_DIFF
    if (size > NET_DIFF_MAX)
        return 0;
    setUp(true);
    g_netRep.acknowledged[1] = size >= 12 ? (int32_t)(data[8] & 63) : 0;
    std::vector<uint8_t> packet(5 + LZ4_compressBound((int)size));
    const int n =
        LZ4_compress_default((const char *)data, (char *)packet.data() + 5, (int)size, (int)packet.size() - 5);
    check(n > 0 || size == 0);
    packet.resize(5 + (size_t)(n > 0 ? n : 0));
    packet[0] = NET_REP_SNAPSHOT_DIFF;
    const uint32_t length = (uint32_t)size;
    memcpy(&packet[1], &length, 4);
    Net_HandleReplicationPacket(packet.data(), packet.size(), 0, true);
    checkLists();
    tearDown();
#else
    if (size < 1)
        return 0;
    const bool client = data[0] & 1;
    setUp(client);
    size_t at = 1;
    while (at + 3 <= size)
    {
        const uint8_t sender = data[at];
        size_t length = data[at + 1] | ((size_t)data[at + 2] << 8);
        at += 3;
        if (length > size - at)
            length = size - at;
        // The connection layer hands on a peer's slot only: 1 to 15.
        Net_HandleReplicationPacket(data + at, length, client ? 0 : 1 + sender % (MAX_PLAYERS - 1), client);
        at += length;
        check(g_netRep.acknowledged[1] >= 0 && g_netRep.acknowledged[1] < NET_SNAPSHOT_COUNT);
        fake.sent.clear();
    }
    checkLists();
    tearDown();
#endif
    return 0;
}
