// thornvel-gl's frame time on the GT sample set's first level at 1920 x 1080: the GL renderer at 32 bits per pixel
// (glframe1080/ours) beside the software renderer's 8-bit frame shown through the palette program (glframe1080/
// reference), as the frame loop draws them while the game runs. Each run is a child process (app_main never
// returns); the frames are counted where they are shown. Needs an X server (tests/platform/xvfb-test).
#include "frame.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "samplelabels.h"
#include "sdl12layer.h"
#include "startup.h"
#include "scratchfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// showframe (int) under its C++ name: the link wraps it.
extern "C" int __real__Z9showframei(int32_t);

namespace
{

constexpr int32_t WIDTH = 1920, HEIGHT = 1080;
// Frames shown before the measured ones: the level's entry and its palette fade.
constexpr int WARM_UP_FRAMES = 30;
constexpr int MEASURED_FRAMES = 60;

// What the child measures.
struct Probe
{
    int pipe = -1;
    int bpp = 0;
    int frames = 0;
    std::chrono::steady_clock::time_point first;
} probe;

std::string setFolder(int bpp)
{
    // The GT set at 1920 x 1080 in each depth, written once.
    static ScratchFolder folder;
    std::string &dir = folder.dir;
    if (dir.empty())
    {
        if (!folder.make("glframes") || !datawriter::writeSampleSets(dir))
            abort();
        std::ifstream in(dir + "/gt/thornvel.cfg");
        std::stringstream text;
        text << in.rdbuf();
        const std::string cfg = text.str();
        for (const int depth : {8, 32})
        {
            const std::string set = dir + "/gt" + std::to_string(depth);
            if (system(("cp -r '" + dir + "/gt' '" + set + "'").c_str()) != 0)
                abort();
            std::string screen = "[Screen Setup]\nScreenBPP = " + std::to_string(depth) +
                                 "\nScreenWidth = " + std::to_string(WIDTH) +
                                 "\nScreenHeight = " + std::to_string(HEIGHT) + "\n";
            std::string rest = cfg;
            for (const char *key : {"ScreenBPP = ", "ScreenWidth = ", "ScreenHeight = "})
                for (size_t at; (at = rest.find(key)) != std::string::npos;)
                    rest.erase(at, rest.find('\n', at) + 1 - at);
            const size_t section = rest.find("[Screen Setup]\n");
            if (section == std::string::npos)
                abort();
            rest.replace(section, 15, screen);
            std::ofstream(set + "/thornvel.cfg") << rest;
        }
    }
    return dir + "/gt" + std::to_string(bpp);
}

// Runs the program in a child until it has shown the frames: the seconds of the measured ones, or a negative
// number when the level was not shown at 1920 x 1080 in the renderer asked for.
double runChild(int bpp)
{
    const std::string folder = setFolder(bpp);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        if (chdir(folder.c_str()) != 0)
            _exit(2);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        probe.pipe = fds[1];
        probe.bpp = bpp;
        // As the program's entry does before the engine starts.
        glpoly_install();
        inputFillKeyTranslation();
        char *argv[] = {(char *)"thornvel-gl", (char *)"-usecwd", (char *)"-nologo",
                        (char *)"-v1",         (char *)"-l1",     nullptr};
        app_main(5, argv);
        _exit(3);
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof(seconds)) != (ssize_t)sizeof(seconds))
        seconds = -1;
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void run(benchmark::State &state, int bpp)
{
    if (!getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X server (tests/platform/xvfb-test)");
        return;
    }
    for (auto _ : state)
    {
        const double seconds = runChild(bpp);
        if (seconds < 0)
        {
            state.SkipWithError("the level was not shown at 1920 x 1080 in that renderer");
            return;
        }
        state.SetIterationTime(seconds / MEASURED_FRAMES);
        state.counters["frames_per_second"] = MEASURED_FRAMES / seconds;
    }
}

void BM_Gl(benchmark::State &state)
{
    run(state, 32);
}
void BM_PaletteProgram(benchmark::State &state)
{
    run(state, 8);
}

} // namespace

BENCHMARK(BM_Gl)->Name("glframe1080/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteProgram)
    ->Name("glframe1080/reference")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Every shown frame passes here in the child: after the warm-up it times the measured frames, then reports and
// ends the child.
extern "C" int __wrap__Z9showframei(int32_t unused)
{
    const int result = __real__Z9showframei(unused);
    if (probe.pipe < 0)
        return result;
    const auto now = std::chrono::steady_clock::now();
    probe.frames++;
    if (probe.frames == WARM_UP_FRAMES)
    {
        // The mode asked for, in the renderer of that depth: 3 above 8 bits, 0 (through the palette program) at 8.
        const bool right = xdim == WIDTH && ydim == HEIGHT && (probe.bpp > 8 ? renderMode == 3 : renderMode == 0) &&
                           (probe.bpp > 8 || glRenderer.frameShaderPresent);
        if (!right)
        {
            const double failed = -1;
            (void)!write(probe.pipe, &failed, sizeof(failed));
            _exit(5);
        }
        probe.first = now;
    }
    else if (probe.frames == WARM_UP_FRAMES + MEASURED_FRAMES)
    {
        const double seconds = std::chrono::duration<double>(now - probe.first).count();
        if (write(probe.pipe, &seconds, sizeof(seconds)) != (ssize_t)sizeof(seconds))
            _exit(4);
        _exit(0);
    }
    return result;
}

BENCHMARK_MAIN();
