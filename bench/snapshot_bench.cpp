// The snapshot engine on a running world of 2,000 awake actors: the diff of one tic's changes, the whole tables
// written to a file and read back, and a savegame of it saved and loaded.
#include "network.h"
#include "playerstate.h"
#include "savegame.h"
#include "snapshot.h"
#include "worldloop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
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

// A whole savegame of the same world written and loaded again, in a folder of its own.
void SaveAndLoad(benchmark::State &state, bool load)
{
    world();
    g_settings.playerCount = 1;
    g_settings.cameraSprite = -1;
    // Saves are named relative to the working folder.
    const std::string path = scratchFile();
    if (chdir(path.substr(0, path.size() - 10).c_str()) != 0)
        state.SkipWithError("no folder");
    SaveEntry e = {};
    snprintf(e.fileName, sizeof(e.fileName), "bench.qsv");
    snprintf(e.name, sizeof(e.name), "Bench");
    if (G_SavePlayer(&e, 0))
        state.SkipWithError("the save failed");
    for (auto _ : state)
        if ((load ? G_RestoreSavedGame(&e) : G_SavePlayer(&e, 0)) != 0)
            state.SkipWithError(load ? "the load failed" : "the save failed");
}
BENCHMARK_CAPTURE(SaveAndLoad, save, false)->Name("savegame/save/2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveAndLoad, load, true)->Name("savegame/load/2000")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
