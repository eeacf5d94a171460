// The lock-step game's costs: the bytes a client sends per tic idle and moving, the master's tic for 15 clients,
// and the six sync checks on a running world of 2,000 awake actors.
#include "mainloop.h"
#include "netinput.h"
#include "network.h"
#include "playerstate.h"
#include "settings.h"
#include "worldloop.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

#if !THORNVEL_GL

// One client's tic packet: mask, fields and one sync byte, with the sender and kind bytes in front.
void ClientTicBytes(benchmark::State &state)
{
    const bool moving = state.range(0) != 0;
    InputRecord previous = {}, now = {};
    int64_t bytes = 0, tics = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            now.velocityX = (int16_t)(tics % 3 ? 1200 : -800);
            now.turning = (int32_t)((tics % 5) << 16);
            now.bits = tics % 7 == 0 ? 4u : 0u;
        }
        uint8_t out[32];
        const uint16_t mask = Net_InputDeltaMask(now, previous);
        const size_t n = 2 + 2 + Net_WriteInputDelta(mask, now, out) + 1;
        benchmark::DoNotOptimize(out);
        bytes += (int64_t)n;
        previous = now;
        tics++;
    }
    state.counters["bytes/tic"] = (double)bytes / (double)tics;
}
BENCHMARK(ClientTicBytes)->Name("ticbytes/idle")->Arg(0);
BENCHMARK(ClientTicBytes)->Name("ticbytes/moving")->Arg(1);

// The master gathers its own tic and builds the tic of all 16 players (no peers: nothing leaves the machine).
void MasterTic(benchmark::State &state)
{
    static char handle;
    g_netServerHost = reinterpret_cast<_ENetHost *>(&handle);
    g_settings.playerCount = 1; // no polling inside the timing
    g_myPlayer = 0;
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
    {
        g_player[p].connected = 1;
        g_playerListNext[p] = p + 1 < MAX_PLAYERS ? p + 1 : -1;
    }
    Net_ResetTicState();
    g_netTic.ticsOpen = 1;
    int32_t t = 0;
    for (auto _ : state)
    {
        for (int32_t p = 1; p < MAX_PLAYERS; p++)
        {
            InputRecord &r = g_inputFifo[t & 255][p];
            r.velocityX = (int16_t)(t * p);
            r.turning = (t % 3) << 16;
            g_player[p].inputFifoEnd = t + 1;
        }
        Net_GatherTicInput();
        g_inputReadPos = ++t;
    }
    g_netServerHost = nullptr;
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        g_playerListNext[p] = -1;
}
BENCHMARK(MasterTic)->Name("mastertic/15");

// The six checks of one tic, stored as the game tic stores them, on a world that moves between the timed parts.
void SyncChecks(benchmark::State &state)
{
    static WorldLoop loop;
    static bool ready = false;
    if (!ready)
    {
        loop.setUp(2000);
        ready = true;
    }
    Net_MakeCrc16Table();
    g_numPlayers = 1;
    g_playerListNext[0] = -1;
    g_settings.playerCount = 2; // the values are stored with more than one player
    g_myPlayer = 0;
    int t = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        loop.tic(t++);
        state.ResumeTiming();
        Net_StoreSyncValues();
    }
}
BENCHMARK(SyncChecks)->Name("syncchecks/2000")->Iterations(200)->Unit(benchmark::kMillisecond);

#endif

} // namespace
BENCHMARK_MAIN();
