// The snapshot engine on a running world of 2,000 awake actors: the diff of one tic's changes, and the whole
// tables written to a file and read back.
#include "network.h"
#include "playerstate.h"
#include "snapshot.h"
#include "worldloop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

WorldLoop &world(void)
{
    static WorldLoop loop;
    static bool ready = false;
    if (!ready)
    {
        loop.setUp(2000);
        g_numPlayers = 1;
        g_playerListNext[0] = -1;
        g_playerState[0]->spriteIndex = (int16_t)loop.blasts[0];
        g_spriteQueueSize = 64;
        svplainmax = 8;
        svsnapsiz = 0;
        for (const SaveFieldSpec *t : svTables)
            svsnapsiz += sv_blocksize(t);
        ready = true;
    }
    return loop;
}

// One tic of the world runs outside the timing; the diff of its changes is timed.
void SnapshotDiff(benchmark::State &state)
{
    WorldLoop &loop = world();
    sv_allocbuffers(false);
    sv_writeplayerblocks(nullptr, svsnapshot);
    int t = 0;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        loop.tic(t++);
        state.ResumeTiming();
        bytes += sv_makediff();
    }
    state.counters["bytes/diff"] = (double)bytes / (double)state.iterations();
    sv_freebuffers();
}
BENCHMARK(SnapshotDiff)->Name("snapshotdiff/2000")->Iterations(200)->Unit(benchmark::kMillisecond);

std::string scratchFile(void)
{
    char pattern[] = "/tmp/thornvel-snapshot-bench-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/state.bin";
}

void SnapshotWrite(benchmark::State &state)
{
    world();
    const std::string path = scratchFile();
    for (auto _ : state)
    {
        FILE *f = fopen(path.c_str(), "wb");
        sv_writeplayerblocks(f, nullptr);
        fclose(f);
    }
}
BENCHMARK(SnapshotWrite)->Name("snapshotwrite/2000")->Unit(benchmark::kMillisecond);

int32_t readMemory(void *user, void *buffer, int32_t length)
{
    auto *in = (std::pair<const std::vector<uint8_t> *, size_t> *)user;
    size_t n = std::min((size_t)length, in->first->size() - in->second);
    memcpy(buffer, in->first->data() + in->second, n);
    in->second += n;
    return (int32_t)n;
}

void SnapshotRead(benchmark::State &state)
{
    world();
    const std::string path = scratchFile();
    FILE *f = fopen(path.c_str(), "w+b");
    sv_writeplayerblocks(f, nullptr);
    std::vector<uint8_t> bytes((size_t)ftell(f));
    rewind(f);
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        state.SkipWithError("short read");
    fclose(f);
    for (auto _ : state)
    {
        std::pair<const std::vector<uint8_t> *, size_t> in{&bytes, 0};
        SvReader r = {&in, readMemory};
        if (doloadplayer2(&r, nullptr))
            state.SkipWithError("the tables did not read back");
    }
    state.counters["file bytes"] = (double)bytes.size();
}
BENCHMARK(SnapshotRead)->Name("snapshotread/2000")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
