// Platform start-up and shut-down of thornvel-gl: the SDL version check, SDL and the GL library, the console's
// print mutex, message boxes on stderr.
#include "sdl12layer.h"

#include "frame.h"
#include "glrenderer.h"
#include "osd.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

uint8_t glUnavailable = 0;
uint8_t nonInteractive = 0;
SDL_mutex *sysPrintMutex = nullptr;

// ---- the console's print mutex ---------------------------------------------------------

int mutexCreate(SDL_mutex **mutex)
{
    if (!mutex)
        return -1;
    *mutex = SDL_CreateMutex();
    return *mutex ? 0 : -1;
}

int mutexLock(SDL_mutex **mutex)
{
    return mutex && *mutex ? SDL_mutexP(*mutex) : -1;
}

int mutexUnlock(SDL_mutex **mutex)
{
    return mutex && *mutex ? SDL_mutexV(*mutex) : -1;
}

void sysPrintLock(void)
{
    if (sysPrintMutex)
        mutexLock(&sysPrintMutex);
}

void sysPrintUnlock(void)
{
    if (sysPrintMutex)
        mutexUnlock(&sysPrintMutex);
}

// ---- start-up ---------------------------------------------------------------------------

int sysCheckSdlVersionOf(const SDL_version *linked)
{
    sysWriteFormatted("Initializing SDL system interface (compiled against SDL version %d.%d.%d, found version "
                      "%d.%d.%d)\n",
                      SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL, linked->major, linked->minor,
                      linked->patch);
    if (linked->major * 1000 + linked->minor * 100 + linked->patch >= 1210)
        return 0;
    sysWriteFormatted("You need at least v%d.%d.%d of SDL to run this game\n", 1, 2, 10);
    return -1;
}

int sysCheckSdlVersion(void)
{
    return sysCheckSdlVersionOf(SDL_Linked_Version());
}

int initsystem(void)
{
    if (!sysPrintMutex)
        mutexCreate(&sysPrintMutex);
    if (sysCheckSdlVersion() < 0)
        return -1;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        sysWriteFormatted("Initialization failed! (%s)\nNon-interactive mode enabled\n", SDL_GetError());
        nonInteractive = 1;
        glUnavailable = 1;
    }
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        atexit(sysUninitialize);
    }
    frameTarget.pixels = nullptr;
    video12.lockCount = 0;
    if (nonInteractive)
        return 0;
    if (SDL_GL_LoadLibrary(nullptr) < 0)
    {
        sysWriteFormatted("Failed loading OpenGL driver. GL modes will be unavailable.\n");
        glUnavailable = 1;
    }
    else if (!glRenderer.frameShaderPresent)
        // Without the GL presentation of the 8-bit frame, frames go through the SDL surface.
        glUnavailable = 1;
    char driver[32];
    if (SDL_VideoDriverName(driver, sizeof(driver)))
        sysWriteFormatted("Using \"%s\" video driver\n", driver);
    videoSetWindowTitle(video12.title);
    return 0;
}

void sysUninitialize(void)
{
    inputCloseControllers();
    timerReset();
    // The desktop's gamma comes back at shut-down too, not only at the next mode set.
    if (video12.surface && videoHardwareGamma)
    {
        SDL_SetGammaRamp(video12.desktopGamma[0], video12.desktopGamma[1], video12.desktopGamma[2]);
        videoHardwareGamma = 0;
    }
    SDL_Quit();
    video12.surface = nullptr;
}

// ---- message boxes: SDL 1.2 has none, so the text goes to stderr ---------------------------

int sysShowMessage(const char *title, const char *format, ...)
{
    char text[2048];
    va_list va;
    va_start(va, format);
    vsnprintf(text, sizeof(text), format, va);
    va_end(va);
    fprintf(stderr, "%s: %s\n", title, text);
    return 0;
}

int sysAskYesNo(const char *title, const char *format, ...)
{
    char text[2048];
    va_list va;
    va_start(va, format);
    vsnprintf(text, sizeof(text), format, va);
    va_end(va);
    fprintf(stderr, "%s: %s\n", title, text);
    return 0;
}
