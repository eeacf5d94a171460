// thornvel-gl's start-up: from starting the program on the GT sample set (its first level at 32 bits per pixel)
// until its second game tic has run, by which the first frames are drawn (the lock-step test hook logs each tic).
// glstartup/ours keeps the texture cache of the previous start; glstartup/reference deletes it first. Each start
// is ended once measured. Needs an X server (tests/platform/xvfb-test).
#include "scratchfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

std::string folder;    // the sample set, made once
ScratchFolder scratch; // its temporary folder, removed at exit

bool prepare(void)
{
    if (!folder.empty())
        return true;
    if (!scratch.make("glstartup"))
        return false;
    if (std::system(("'" THORNVEL_MKDATA "' '" + scratch.dir + "/sample' >/dev/null").c_str()) != 0)
        return false;
    folder = scratch.dir + "/sample/gt";
    // The set's screen section takes the depth of the GL renderer.
    std::ifstream in(folder + "/thornvel.cfg");
    std::stringstream text;
    text << in.rdbuf();
    std::string cfg = text.str();
    const std::string section = "[Screen Setup]\n";
    const size_t at = cfg.find(section);
    if (at == std::string::npos)
        return false;
    cfg.insert(at + section.size(), "ScreenBPP = 32\n");
    std::ofstream(folder + "/thornvel.cfg") << cfg;
    return true;
}

bool logged(const std::string &log, const char *line)
{
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(line, 0) == 0)
            return true;
    return false;
}

// One start, in seconds; negative when the program ended or never got there.
double startOnce(void)
{
    const std::string log = folder + "/tics.log";
    std::remove(log.c_str());
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        setenv("STRUX_LOGSTDOUT", "TRUE", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("THORNVEL_LOCKSTEP_LOG", log.c_str(), 1);
        setenv("THORNVEL_LOCKSTEP_TICS", "2", 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(THORNVEL_GL_PROGRAM, "thornvel-gl", "-usecwd", "-nologo", "-v1", "-l1", (char *)nullptr);
        _exit(127);
    }
    if (pid < 0)
        return -1;
    double seconds = -1;
    for (int tries = 0; tries < 60000; tries++)
    {
        if (logged(log, "2 "))
        {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void run(benchmark::State &state, bool warm)
{
    if (!getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X server (tests/platform/xvfb-test)");
        return;
    }
    if (!prepare())
    {
        state.SkipWithError("the sample set could not be written");
        return;
    }
    if (warm && startOnce() < 0) // fills the cache
    {
        state.SkipWithError("thornvel-gl did not start");
        return;
    }
    for (auto _ : state)
    {
        if (!warm)
        {
            std::remove((folder + "/textures").c_str());
            std::remove((folder + "/textures.cache").c_str());
        }
        const double seconds = startOnce();
        if (seconds < 0)
        {
            state.SkipWithError("thornvel-gl did not start");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartWarm(benchmark::State &state)
{
    run(state, true);
}
void BM_StartCold(benchmark::State &state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_StartWarm)->Name("glstartup/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartCold)->Name("glstartup/reference")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
