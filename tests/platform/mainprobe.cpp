// A stand-in game shell for the process-entry test: reports what main prepared, returns 7.
#include "sdlayer.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>

// Prints to stdout the arguments, the three SDL hints, the key table's entry for A and how many of
// four fatal signals are handled by sysOnFatalSignal, then returns 7, a status the caller can tell
// from an ordinary success.
int app_main(int argc, char **argv)
{
    printf("argc %d", argc);
    for (int i = 1; i < argc; i++)
        printf(" %s", argv[i]);
    printf("\n");
    for (const char *hint : {"SDL_NO_SIGNAL_HANDLERS", "SDL_VIDEO_HIGHDPI_DISABLED", "SDL_MOUSE_FOCUS_CLICKTHROUGH"})
        printf("%s %s\n", hint, SDL_GetHint(hint) ? SDL_GetHint(hint) : "(unset)");
    printf("key A 0x%x\n", inputKeyTranslation[SDL_SCANCODE_A]);
    int handlers = 0;
    for (int s : {SIGSEGV, SIGILL, SIGABRT, SIGFPE})
    {
        struct sigaction a;
        // A null new action makes sigaction only report the current handler.
        sigaction(s, nullptr, &a);
        handlers += a.sa_handler == sysOnFatalSignal;
    }
    printf("handlers %d\n", handlers);
    return 7;
}
