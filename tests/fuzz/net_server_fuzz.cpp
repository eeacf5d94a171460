// Fuzz target: event sequences of three peers against the server's connection layer through a transport
// without sockets. Each record: operation, peer, channel, length, bytes. Whatever arrives, the counts match the
// slots, nobody without a slot hears anything but the hello request, and nothing unlisted is relayed.
#include "fuzzsupport.h"
#include "../gt/net/faketransport.h"

#include "gamestate.h"
#include "netconnect.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "util.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using fakenet::fake;

namespace
{

// The low bit of the packet's second byte decides the answer, so the input itself steers both
// outcomes; a packet shorter than two bytes is refused before that byte is read.
int32_t acceptSome(const uint8_t *packet, size_t length, int32_t, bool)
{
    return length > 1 && (packet[1] & 1);
}

void check(bool ok)
{
    if (!ok)
        abort();
}

// Runs after every service call. Slot 0 counts even without its connected flag, because the set-up
// clears all flags and the server plays there: with slots 2 and 5 connected both counts must be 3.
void checkState()
{
    int32_t flagged = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        flagged += (i == 0 || g_player[i].connected) ? 1 : 0;
    check(g_numPlayers == flagged && g_settings.playerCount == flagged);
    check(g_netSlotCount >= 1 && g_netSlotCount <= MAX_PLAYERS);
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        check(g_playerListNext[i] >= -1 && g_playerListNext[i] < MAX_PLAYERS);
    for (const fakenet::Sent &s : fake.sent)
    {
        check(!s.data.empty());
        // This is the peer's state after the service call, not at the moment of sending, so a
        // packet other than a hello request passes only if its peer is still accepted by now.
        const NetPeerState state = Net_PeerState(s.peer);
        if (s.data[0] == g_netProtocol.helloRequest)
            continue;
        check(state == NET_PEER_ACCEPTED);
        const uint8_t t = s.data[0];
        // Treats the types from the first chat entry to the fifth control entry as one unbroken
        // range, with newGame cut out of it; reordering those protocol numbers changes what passes
        // here.
        check(t == g_netProtocol.serverInfo || t == g_netProtocol.playerSlot || t == g_netProtocol.playerLeft ||
              (t >= g_netProtocol.relayChat[0] && t <= g_netProtocol.relayControl[4] && t != g_netProtocol.newGame));
    }
    // Emptied so that the next round judges only what was sent since.
    fake.sent.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    osdSetEchoSink(fuzzQuiet);
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    crc32MakeTables();
    // The slots are globals that outlive an input; a flag left over from the previous one would
    // upset the count in checkState.
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        g_player[i].connected = 0;
    g_myPlayer = 0;
    Player_Allocate(0);
    g_playerState[0]->modeFlags = PLAYERMODE_MENU;
    // The hello built below computes its response from the same word, so the two must change
    // together.
    snprintf(g_netPassword, sizeof(g_netPassword), "%s", "pw");
    Net_ControlPacketHook = acceptSome;
    g_netServerHost = Net_CreateServerHost(NET_DEFAULT_PORT, NET_MAX_PEERS, NET_CHANNELS);
    std::vector<uint8_t> nonces[3];

    size_t at = 0;
    while (at + 4 <= size)
    {
        // The remainders make every byte a usable choice: 7, 4, 6 gives operation 2 (disconnect),
        // peer 1, channel 2.
        const uint8_t op = data[at] % 5, peer = data[at + 1] % 3, channel = data[at + 2] % 4;
        size_t length = data[at + 3];
        at += 4;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        switch (op)
        {
        case 0:
            fake.connect(peer);
            break;
        case 1:
            fake.receive(peer, channel, bytes, channel != 3);
            break;
        case 2:
            fake.disconnect(peer, length ? bytes[0] : 0);
            // An empty record has no first byte to read, so the disconnect then carries 0.
            break;
        case 3:
            // The clock moves by the clamped length, so time costs input bytes: 20 bytes present
            // add 2000, and 255 add the most, 25500.
            fake.now += (uint32_t)length * 100;
            break;
        default:
        {
            // A good hello, answering the nonce the peer was sent.
            std::vector<uint8_t> hello = {10, (uint8_t)Net_ProtocolVersion(), (uint8_t)(Net_ProtocolVersion() >> 8), 1,
                                          0};
            const uint32_t r = nonces[peer].size() == NET_NONCE_SIZE ? Net_HelloResponse("pw", nonces[peer].data()) : 0;
            // Appends the response lowest byte first: 0x11223344 goes out as 44 33 22 11. With the
            // closing zero the hello is ten bytes long.
            for (int i = 0; i < 4; i++)
                hello.push_back((uint8_t)(r >> (8 * i)));
            hello.push_back(0);
            fake.receive(peer, 2, hello);
            break;
        }
        }
        for (const fakenet::Sent &s : fake.sent)
            if (s.peer < 3 && s.data.size() == NET_HELLO_REQUEST_NONCE_SIZE && s.data[0] == g_netProtocol.helloRequest)
                nonces[s.peer].assign(s.data.begin() + 2, s.data.end());
        Net_ServerService();
        checkState();
    }
    // Events not yet delivered are dropped first, then the connections close while the fake
    // transport is still set; it is taken away last.
    fake.queue.clear();
    Net_CloseConnections();
    Net_ControlPacketHook = nullptr;
    Net_SetTransport(nullptr);
    return 0;
}
