// The program's start on the GT sample set: app_main to the first frame shown, and the idle frame loop's rate.
// Each run is a child process (app_main never returns); the frames are counted where they are shown.
#include "samplelabels.h"
#include "sdlayer.h"
#include "startup.h"
#include "scratchfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// showframe (int) under its C++ name: the link wraps it.
extern "C" int __real__Z9showframei(int32_t);

namespace
{

// What the child measures: frames to show after the first one before it reports.
struct Probe
{
    int pipe = -1;
    int framesAfterFirst = 0;
    int frames = 0;
    std::chrono::steady_clock::time_point start, first;
} probe;

std::string &sampleFolder()
{
    // The sample data of the runs, written once.
    static ScratchFolder folder;
    std::string &dir = folder.dir;
    if (dir.empty())
    {
        if (!folder.make("bench") || !datawriter::writeSampleSets(dir))
            abort();
        // The same set in a 1920 x 1080 window, for the level's frame rate at that size.
        if (system(("cp -r '" + dir + "/gt' '" + dir + "/gt1080'").c_str()) != 0)
            abort();
        std::ifstream in(dir + "/gt1080/thornvel.cfg");
        std::stringstream text;
        text << in.rdbuf();
        std::string cfg = text.str();
        for (const auto &[from, to] : {std::pair<std::string, std::string>{"ScreenWidth = 1024", "ScreenWidth = 1920"},
                                       {"ScreenHeight = 768", "ScreenHeight = 1080"}})
        {
            const size_t at = cfg.find(from);
            if (at == std::string::npos)
                abort();
            cfg.replace(at, from.size(), to);
        }
        std::ofstream(dir + "/gt1080/thornvel.cfg") << cfg;
    }
    return dir;
}

// Runs the program in a child until it has shown the frames; the seconds to the first frame and after it.
bool runChild(int framesAfterFirst, double *toFirst, double *afterFirst, const char *set = "gt")
{
    // Made by the parent, which removes it at its end: a child ends with _exit.
    const std::string folder = sampleFolder() + "/" + set;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        if (chdir(folder.c_str()) != 0)
            _exit(2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        probe.pipe = fds[1];
        probe.framesAfterFirst = framesAfterFirst;
        probe.start = std::chrono::steady_clock::now();
        sysSetSdlHints();
        inputFillKeyTranslation();
        char *argv[] = {(char *)"thornvel", (char *)"-usecwd", (char *)"-map", (char *)"sample7.map", nullptr};
        app_main(4, argv);
        _exit(3);
    }
    close(fds[1]);
    double times[2] = {0, 0};
    const bool got = read(fds[0], times, sizeof(times)) == (ssize_t)sizeof(times);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    *toFirst = times[0];
    *afterFirst = times[1];
    return got;
}

void BM_StartToFirstFrame(benchmark::State &state)
{
    double toFirst = 0, after = 0;
    runChild(0, &toFirst, &after); // the first run writes the data cache
    for (auto _ : state)
    {
        if (!runChild(0, &toFirst, &after))
        {
            state.SkipWithError("the program showed no frame");
            return;
        }
        state.SetIterationTime(toFirst);
    }
}
BENCHMARK(BM_StartToFirstFrame)
    ->Name("startup/first_frame")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_IdleFrameLoop(benchmark::State &state)
{
    const int frames = 300;
    double toFirst = 0, after = 0;
    for (auto _ : state)
    {
        if (!runChild(frames, &toFirst, &after))
        {
            state.SkipWithError("the program showed too few frames");
            return;
        }
        state.SetIterationTime(after);
        state.counters["frames_per_second"] = frames / after;
    }
}
BENCHMARK(BM_IdleFrameLoop)
    ->Name("startup/idle_300_frames")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The sample level drawn at 1920 x 1080 with its status bar, as the frame loop draws it while the game runs.
void BM_SampleLevel1080(benchmark::State &state)
{
    const int frames = 120;
    double toFirst = 0, after = 0;
    runChild(0, &toFirst, &after, "gt1080"); // the first run writes the data cache
    for (auto _ : state)
    {
        if (!runChild(frames, &toFirst, &after, "gt1080"))
        {
            state.SkipWithError("the program showed too few frames");
            return;
        }
        state.SetIterationTime(after);
        state.counters["frames_per_second"] = frames / after;
    }
}
BENCHMARK(BM_SampleLevel1080)
    ->Name("startup/level_1920x1080_120_frames")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Every shown frame passes here in the child: the first one and the last one counted report and end it.
extern "C" int __wrap__Z9showframei(int32_t unused)
{
    const int result = __real__Z9showframei(unused);
    const auto now = std::chrono::steady_clock::now();
    if (probe.pipe < 0)
        return result;
    if (probe.frames++ == 0)
        probe.first = now;
    if (probe.frames > probe.framesAfterFirst)
    {
        const double times[2] = {std::chrono::duration<double>(probe.first - probe.start).count(),
                                 std::chrono::duration<double>(now - probe.first).count()};
        if (write(probe.pipe, times, sizeof(times)) != (ssize_t)sizeof(times))
            _exit(4);
        _exit(0);
    }
    return result;
}

BENCHMARK_MAIN();
