// thornvel-gl's snapshot send beside the 33 ms tic: 1,024 networked sprites, a tenth of them moving between sends;
// the fill of the new snapshot, one difference per peer (15 peers, each a few snapshots behind) and its LZ4 block.
#include "actordata.h"
#include "gamestate.h"
#include "maprecords.h"
#include "netreplicate.h"
#include "network.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstring>
#include <vector>

namespace
{

void makeWorld(void)
{
    sectorCount = 8;
    for (int32_t i = 0; i < MAX_SPRITES; i++)
        spriteClearRecord(i);
    spriteListsInitDefault();
    for (int32_t k = 0; k < 1024; k++)
    {
        const int32_t s = spriteInsert(k % 8, g_netReplicatedStatuses[k % 6]);
        spriteArray[s].picnum = (int16_t)(100 + k % 50);
        spriteArray[s].x = 64 * k;
        spriteArray[s].xsize = spriteArray[s].ysize = 32;
        g_actor[s].scriptWord[0] = k;
    }
}

void SnapshotSend(benchmark::State &state)
{
    makeWorld();
    g_netServerHost = reinterpret_cast<_ENetHost *>(&state);
    static std::vector<uint8_t> packet(LZ4_compressBound((int)NET_DIFF_MAX));
    int32_t number = 0;
    // Snapshots 1..8 exist to diff from.
    for (int32_t n = 1; n <= 8; n++)
        Net_FillSnapshot(Net_GetSnapshot(n, true));
    int64_t bytes = 0, sends = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int32_t k = (int32_t)(sends % 10); k < 1024; k += 10)
            spriteArray[k].x += 16;
        state.ResumeTiming();
        number = number >= 8 ? 1 : number + 1;
        NetSnapshot *s = Net_GetSnapshot(number, true);
        Net_ClearSnapshot(s);
        Net_FillSnapshot(s);
        for (int32_t peer = 0; peer < 15; peer++)
        {
            const int32_t from = 1 + (number + peer) % 8;
            const size_t length = Net_DiffSnapshots(from == number ? 0 : from, number);
            const int n = LZ4_compress_default((const char *)Net_DiffBuffer(), (char *)packet.data(), (int)length,
                                               (int)packet.size());
            benchmark::DoNotOptimize(n);
            bytes += 5 + n;
        }
        sends++;
    }
    g_netServerHost = nullptr;
    // The time per iteration is one send; the tic it runs in lasts 33 ms.
    state.counters["bytes per send"] = benchmark::Counter((double)bytes / (double)(sends ? sends : 1));
}
BENCHMARK(SnapshotSend)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
