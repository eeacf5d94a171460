// Fuzz target: the game-control dispatcher. Byte 0 picks the side (bit 0: a client hearing the server, else the
// server hearing its clients) and the player count (bits 1-4); then records of sender, length, bytes. Whatever
// arrives, the vote state, names, the user map and what goes out stay within their bounds.
#include "fuzzsupport.h"
#include "../gt/net/faketransport.h"

#include "funckeys.h"
#include "gamestate.h"
#include "levels.h"
#include "netconnect.h"
#include "netcontrol.h"
#include "network.h"
#include "osd.h"
#include "playerstate.h"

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

// Puts the three vote fields back to -1, the value the loop's check accepts as no initiator.
int32_t enterLevel(int32_t)
{
    g_voteInitiator = g_voteVolume = g_voteLevel = -1;
    return 0;
}

int32_t playTaunt(int32_t lump, int32_t)
{
    check(lump >= 1 && lump <= NET_TAUNT_COUNT);
    return 1;
}

// Text handed to the quote hook must end within 256 bytes, terminator included; strlen itself
// would run on if the terminator were missing.
void quote(const char *text)
{
    check(strlen(text) < 256);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    osdSetEchoSink(fuzzQuiet);
    fuzzSilenceStdout();
    fuzzEnterScratchFolder("net_control");
    // Set once per process and kept across inputs. The second entry sits at episode * MAXLEVELS +
    // level with both counted from 0, so e2l3 is MAXLEVELS + 2.
    g_levels[0].name = strdup("First");
    g_levels[MAXLEVELS + 2].fileName = strdup("e2l3.map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fake.reset();
    Net_SetTransport(&fakenet::transport);
    Net_InstallControl();
    Net_EnterLevelHook = enterLevel;
    Net_UserQuoteHook = quote;
    Net_PlaySoundHook = nullptr;
    g_functionKeyHooks.playTaunt = playTaunt;
    const bool fromServer = data[0] & 1;
    // Gives 1 to 16 players: a first byte of 0x07 is a client (bit 0) with 1 + 3 = 4 players.
    const int32_t players = 1 + ((data[0] >> 1) & 15);
    // A client takes slot 1, but with one player 1 % 1 leaves slot 0, so the index stays below the
    // count.
    g_myPlayer = fromServer ? 1 % players : 0;
    g_netServerHost = fromServer ? nullptr : reinterpret_cast<_ENetHost *>(&fake);
    g_netClientConnected = fromServer ? 1 : 0;
    g_numPlayers = g_settings.playerCount = g_netSlotCount = players;
    for (int32_t i = 0; i < MAX_PLAYERS; i++)
    {
        g_player[i].connected = i < players;
        snprintf(g_player[i].name, sizeof(g_player[i].name), "P%d", i);
        // Links the order through the connected slots: three players give 1, 2, -1, and -1 for the
        // rest.
        g_playerListNext[i] = i + 1 < players ? i + 1 : -1;
    }
    // Must come before the next line, which writes through this player's state pointer.
    Player_Allocate(g_myPlayer);
    g_playerState[g_myPlayer]->modeFlags = PLAYERMODE_MENU;
    Net_ResetControl();
    // Cleared per input, so a name found by the check in the loop came from this input's packets.
    g_bootMapName[0] = 0;
    size_t at = 1;
    while (at + 2 <= size)
    {
        const int32_t sender = fromServer ? 0 : data[at] % MAX_PLAYERS;
        size_t length = data[at + 1];
        at += 2;
        // Since at never exceeds size the subtraction cannot wrap; a stated length of 200 with 5
        // bytes left becomes 5.
        if (length > size - at)
            length = size - at;
        Net_HandleControlPacket(data + at, length, sender, fromServer);
        at += length;
        check(g_voteInitiator >= -1 && g_voteInitiator < MAX_PLAYERS);
        for (const PlayerSlot &s : g_player)
            check(memchr(s.name, 0, sizeof(s.name)) != nullptr);
        check(!g_bootMapName[0] || Net_UserMapNameAllowed(g_bootMapName));
        for (const fakenet::Sent &s : fake.sent)
            check(!s.data.empty() && s.data.size() <= 300);
        fake.sent.clear();
    }
    g_netServerHost = nullptr;
    g_netClientConnected = 0;
    Net_SetTransport(nullptr);
    return 0;
}
