// A stand-in game shell for the process-entry test of thornvel-gl: reports what main prepared, returns 7.
#include "sdl12layer.h"

#include "glrenderer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// Prints the arguments, r_nofog, the threading variable, the key table's entry for SDLK_a and how
// many of four fatal signals reach sysOnFatalSignal, then returns 7. The calling test compares
// this text whole, so wording and order must change in both places together.
int app_main(int argc, char **argv)
{
    printf("argc %d", argc);
    for (int i = 1; i < argc; i++)
        printf(" %s", argv[i]);
    printf("\n");
    printf("r_nofog %d\n", r_nofog);
    const char *threaded = getenv("__GL_THREADED_OPTIMIZATIONS");
    printf("__GL_THREADED_OPTIMIZATIONS %s\n", threaded ? threaded : "(unset)");
    printf("key a 0x%x\n", inputKeyFromSym[SDLK_a]);
    int handlers = 0;
    for (int s : {SIGSEGV, SIGILL, SIGABRT, SIGFPE})
    {
        struct sigaction a;
        sigaction(s, nullptr, &a);
        handlers += a.sa_handler == sysOnFatalSignal;
    }
    printf("handlers %d\n", handlers);
    return 7;
}
