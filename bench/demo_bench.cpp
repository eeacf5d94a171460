// Demos on a running world of 2,000 awake actors: recording one tic (its record, a diff every 60 tics and the
// blocks' writes), and playing the recording back tic by tic (reading, putting the diffs in, the game tic).
#include "consolecmds.h"
#include "demo.h"
#include "gamestate.h"
#include "gametic.h"
#include "network.h"
#include "playerstate.h"
#include "snapshot.h"
#include "worldloop.h"

#include "cache1d.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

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
        g_myPlayer = 0;
        g_playerState[0]->spriteIndex = (int16_t)loop.blasts[0];
        g_playerState[0]->sector = 0;
        g_spriteQueueSize = 64;
        g_settings.playerCount = 1;
        g_settings.cameraSprite = -1;
        char pattern[] = "/tmp/thornvel-demo-bench-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0)
            abort();
        snprintf(modDirectory, sizeof(modDirectory), "/");
        searchPathAdd(pattern, 0);
        ready = true;
    }
    return loop;
}

// Records 600 tics; the world's own tic runs outside the timing.
void DemoRecord(benchmark::State &state)
{
    WorldLoop &loop = world();
    unlink("qdemo001.qdm");
    demorec_diffs = 1;
    demorec_difftics = 60;
    demorec_diffcompress = demorec_synccompress = demorec_seeds = 1;
    G_BeginDemoWrite();
    if (g_settings.demoMode != 1)
        state.SkipWithError("recording did not start");
    InputRecord &input = *g_player[0].input;
    int t = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        loop.tic(t);
        input.velocityX = (int16_t)(t * 13);
        input.bits = (uint32_t)t++;
        state.ResumeTiming();
        Demo_RecordTic();
    }
    G_CloseDemoWrite();
}
BENCHMARK(DemoRecord)->Name("demorecord/2000")->Iterations(600)->Unit(benchmark::kMicrosecond);

// Plays the recording back from its start, every tic a game tic, as a profiling run does.
void DemoPlay(benchmark::State &state)
{
    world();
    demoplay_diffs = 1;
    int64_t tics = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        g_demoFileName[0] = 0;
        if (!Demo_OpenForPlayback(1))
        {
            state.SkipWithError("no demo");
            break;
        }
        g_settings.demoMode = 2;
        state.ResumeTiming();
        while (g_demoPlayback.currentTic < g_demoPlayback.totalTics && Demo_PlayTic() == 0)
            tics++;
        state.PauseTiming();
        Demo_ClosePlayback();
        state.ResumeTiming();
    }
    state.counters["tics/s"] = benchmark::Counter((double)tics, benchmark::Counter::kIsRate);
}
BENCHMARK(DemoPlay)->Name("demoplay/2000")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
