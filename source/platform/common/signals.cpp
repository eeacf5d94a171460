// The fatal-signal handler with its backtrace and the stdout redirection of both platform layers.
#include "sysservices.h"

#include "baselayer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <initializer_list>
#include <strings.h>
#include <unistd.h>

void (*sysFatalSignalHook)(void) = nullptr;

// ---- fatal signals ------------------------------------------------------------------

void sysOnFatalSignal(int signalNumber)
{
    // This layer's own work is async-signal-safe: the faulting code may hold any lock (the allocator's, stdio's,
    // the display connection's). Ending the process closes the display connection, which drops the mouse grab
    // and relative mode.
    static const char header[] = "Fatal signal caught; backtrace:\n";
    (void)!write(STDERR_FILENO, header, sizeof(header) - 1);
    void *frames[32];
    int count = backtrace(frames, 32);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    (void)signalNumber;
    // The shell's quit path (the demo closed, the configuration saved) when it has installed one; a second fault
    // in it ends the process there.
    if (sysFatalSignalHook)
        sysFatalSignalHook();
    _exit(1);
}

void sysInstallSignalHandlers(void)
{
    // backtrace() loads its unwinder on first use, which allocates: do that now, outside any handler.
    void *warm[1];
    backtrace(warm, 1);
    struct sigaction action = {};
    action.sa_handler = sysOnFatalSignal;
    sigemptyset(&action.sa_mask);
    // A second fault inside the handler takes the default action instead of looping.
    action.sa_flags = (int)SA_RESETHAND;
    for (int s : {SIGSEGV, SIGILL, SIGABRT, SIGFPE})
        sigaction(s, &action, nullptr);
}

// ---- standard output ---------------------------------------------------------------

void sysRedirectStdoutBy(const char *variable)
{
    const char *value = getenv(variable);
    if (!value || strcasecmp(value, "TRUE"))
        return;
    FILE *stream = freopen("stdout.txt", "w", stdout);
    if (!stream)
    {
        stream = fopen("stdout.txt", "w");
        if (!stream)
            return;
        stdout = stream;
    }
    setvbuf(stream, nullptr, _IONBF, 0);
    fflush(stderr);
    dup2(fileno(stream), STDERR_FILENO);
}
