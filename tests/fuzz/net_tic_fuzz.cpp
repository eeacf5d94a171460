// Fuzz target: the tic channel. Byte 0 picks the side (bit 0: a client hearing the master, else the master hearing
// its clients) and the player count (bits 1-4); bytes 1-2 the players the stream carries. Then records of sender,
// length, bytes (sender 255: the local machine gathers a tic). Whatever arrives, the counts stay inside the queue's
// reach, every sync head belongs to a player in the order, and no packet sent outgrows its buffer.
#include "fuzzsupport.h"
#include "../gt/net/faketransport.h"

#include "gamestate.h"
#include "mainloop.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "netinput.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"
#include "settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using fakenet::fake;

namespace
{

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    osdSetEchoSink(fuzzQuiet);
    fuzzSilenceStdout();
    fuzzEnterScratchFolder("net_tic");
    Net_MakeCrc16Table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    Net_UserQuoteHook = nullptr;
    Net_PlaySoundHook = nullptr;
    g_buildLocalInput = nullptr;
    const bool client = data[0] & 1;
    const int32_t players = 1 + ((data[0] >> 1) & 15);
    const uint32_t stream = data[1] | ((uint32_t)data[2] << 8);
    g_myPlayer = client ? 1 % players : 0;
    g_netServerHost = client ? nullptr : reinterpret_cast<_ENetHost *>(&fake);
    g_netClientConnected = client ? 1 : 0;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = players;
    g_inputAverageCount = 1;
    g_ticsEnabled = 1;
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
    {
        g_player[i].connected = i < players;
        g_player[i].readyCount = 0;
        g_playerListNext[i] = i + 1 < players ? i + 1 : -1;
    }
    memset(g_inputFifo, 0, sizeof(g_inputFifo));
    Net_ResetTicState();
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
        g_netTic.inStream[i] = i < players && (i == 0 || i == g_myPlayer || (stream >> i) & 1);
    g_netTic.ticsOpen = 1;
    size_t at = 3;
    while (at + 2 <= size)
    {
        const uint8_t sender = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        if (sender == 255)
        {
            if (g_player[g_myPlayer].inputFifoEnd - g_inputReadPos > 90)
                g_inputReadPos += 10;
            Net_GatherTicInput();
        }
        else
            Net_ReceiveTicPacket(data + at, length, client ? 0 : sender % MAX_PLAYERS);
        at += length;
        for (int32_t p = 0; p < MAX_PLAYERS; p++)
        {
            check(g_player[p].inputFifoEnd >= 0);
            check(p < players || g_player[p].syncHead == 0);
            if (!client && p != g_myPlayer)
                check(g_player[p].inputFifoEnd <= g_netTic.sendPosition + NET_CLIENT_AHEAD + 1);
        }
        for (const fakenet::Sent &s : fake.sent)
            check(!s.data.empty() && s.data.size() <= NET_MAX_TIC_PACKET + 1);
        fake.sent.clear();
    }
    g_netServerHost = nullptr;
    g_netClientConnected = 0;
    g_netTic = NetTicState{};
    Net_SetTransport(nullptr);
    return 0;
}
