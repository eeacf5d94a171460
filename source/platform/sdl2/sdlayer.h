// The SDL2 platform layer's own declarations, shared by its files and its tests.
#pragma once

#include "baselayer.h"
#include "keystate.h"
#include "osd.h"
#include "screenbuffer.h"
#include "sysservices.h"
#include "videosettings.h"

#include <SDL.h>
#include <cstdint>

// ---- process entry and system services ------------------------------------------

struct CpuInfo
{
    uint32_t vendor; // 0 other, 1 "GenuineIntel", 2 "AuthenticAMD"
    char vendorText[13];
    char brand[64];
    uint8_t flags; // bit 0: invariant time-stamp counter
};
enum : uint32_t
{
    CPU_VENDOR_OTHER = 0,
    CPU_VENDOR_INTEL = 1,
    CPU_VENDOR_AMD = 2,
};
extern CpuInfo sysCpuInfo;
// Set when video cannot start: no window, no gamma, no mode list.
extern uint8_t sysNonInteractive;

void sysSetSdlHints(void);
void sysUninitialize(void);
void sysRedirectStdout(void);
int sysCheckSdlVersion(void);
// The version check on given versions: 0 when the linked one is new enough, else -1.
int sysCheckSdlVersionOf(const SDL_version *linked, const SDL_version *compiled);
void sysCpuVendor(void);
// Fills the record from the processor's identification leaves (reg order eax, ebx, ecx, edx).
typedef void (*CpuidReader)(uint32_t leaf, uint32_t regs[4]);
void sysCpuVendorFrom(CpuidReader cpuid, CpuInfo *info);
// 1 when message boxes may be shown: a real display and an interactive run.
int sysHasMessageDisplay(void);

// ---- video modes and window -----------------------------------------------------

// Index of the exact or nearest listed mode, -1, or INT32_MAX for an unlisted windowed size that may be used;
// the size is clamped and written back.
int32_t videoFindMode(int32_t *width, int32_t *height, int32_t bpp, int32_t fullscreen, int32_t forced);

struct VideoLayerState
{
    SDL_Window *window;
    SDL_Surface *surface;
    SDL_Surface *icon;
    char title[256];
    int32_t lockCount;
    uint8_t forceModeSet;
    uint8_t modesValid;
    int32_t requestedUpscale;
    int32_t activeVsync;
};
extern VideoLayerState videoLayer;

// Opens (or keeps) the window for the mode; 0 or -1.
int videoOpenWindow(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen);
void videoDestroyWindow(void);
void videoRelocateRenderer(void);

// ---- input ----------------------------------------------------------------------

// SDL scan code to engine key code.
extern uint8_t inputKeyTranslation[512];
void inputFillKeyTranslation(void);

struct MouseState
{
    uint8_t enabled, captured, focus, inside;
    uint8_t wantCapture; // the capture last asked for; applied when focus returns
    int32_t relX, relY;
    int32_t absX, absY;
    int32_t buttons;
    uint8_t clickState; // 0 none, 1 pressed, 2 held, 3 released
};
extern MouseState mouse;

// Drains the window system's queue; the result of the last handled event (-1 for quit), else 0.
int sysPollSdlEvents(void);
int sysHandleInputEvent(const SDL_Event *event);
// The character a key-down event types, or 0 (before the console sees it).
uint8_t inputCharForKey(const SDL_KeyboardEvent *key);

// ---- engine clock ---------------------------------------------------------------

// Adds the elapsed ticks to totalclock and calls the tick handler once per tick; the event pump calls it.
void timerAdvance(void);
// Clock sources; tests install their own to drive the clock. A null entry uses the real source.
struct TimerSources
{
    uint64_t (*steadyNanoseconds)(void); // the tick clock and the millisecond clocks
    uint64_t (*counter)(void);           // every counter backend
    uint64_t counterFrequency;
};
void timerSetSources(const TimerSources *sources);
int timerOnBackendChange(const OsdArgs *args);
extern const char *const timerBackendNames[5];
uint64_t timerTscFrequency(void);
