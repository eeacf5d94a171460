// Fuzz target: packets from the server to a joined client through a transport without sockets. Each record:
// channel, length, bytes; a record of channel 255 is a disconnect. Whatever arrives, the client's index, counts
// and player order stay within the sixteen players.
#include "fuzzsupport.h"
#include "../gt/net/faketransport.h"

#include "gamestate.h"
#include "netconnect.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "util.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

using fakenet::fake;

namespace
{

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    osdSetEchoSink(fuzzQuiet);
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    crc32MakeTables();
    g_myPlayer = 0;
    Player_Allocate(0);
    snprintf(g_netPassword, sizeof(g_netPassword), "%s", "pw");
    Net_JoinServer("127.0.0.1:23513");
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t channel = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        if (channel == 255)
            fake.disconnect(0, length);
        else
            fake.receive(0, channel % 4, std::vector<uint8_t>(data + at, data + at + length));
        at += length;
        Net_PollNetwork();
        check(g_myPlayer >= 0 && g_myPlayer < MAX_PLAYERS);
        check(g_numPlayers >= 1 && g_numPlayers <= MAX_PLAYERS);
        check(g_settings.playerCount >= 1 && g_settings.playerCount <= MAX_PLAYERS);
        check(g_netSlotCount >= 1 && g_netSlotCount <= MAX_PLAYERS);
        for (int32_t i = 0; i < MAX_PLAYERS; i++)
            check(g_playerListNext[i] >= -1 && g_playerListNext[i] < MAX_PLAYERS);
        // A client sends its hello, and once it has a slot its own control packets (its options).
        for (const fakenet::Sent &s : fake.sent)
        {
            check(!s.data.empty());
            if (s.data[0] == g_netProtocol.hello)
                check(s.data.size() == NET_HELLO_SIZE);
            else
                check(std::find(std::begin(g_netProtocol.relayControl), std::end(g_netProtocol.relayControl),
                                s.data[0]) != std::end(g_netProtocol.relayControl) ||
                      std::find(std::begin(g_netProtocol.relayChat), std::end(g_netProtocol.relayChat), s.data[0]) !=
                          std::end(g_netProtocol.relayChat));
        }
        fake.sent.clear();
    }
    fake.queue.clear();
    Net_CloseConnections();
    Net_SetTransport(nullptr);
    g_disconnectRequest = 0;
    return 0;
}
