// The SDL2 platform layer's own declarations, shared by its files and its tests.
#pragma once

#include "baselayer.h"
#include "osd.h"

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
void sysInstallSignalHandlers(void);
void sysOnFatalSignal(int signalNumber);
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
// The gamma ramp for gamma g, contrast k and brightness b (already clamped).
void videoBuildGammaRamp(float g, float k, float b, uint16_t ramp[256]);

// ---- software frame buffer ------------------------------------------------------

// Replaces the buffer; returns 1.
int screenBufferCreate(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight);
void screenBufferDestroy(void);
// palette: 256 entries of red, green, blue and an ignored byte.
void screenBufferSetPalette(const uint8_t *palette, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
// Converts the frame into a surface of the given depth whose rows lie pitch bytes apart.
void screenBufferPresent(void *pixels, int32_t bitsPerPixel, int32_t pitch);
uint8_t *screenBufferPixels(void);
const uint32_t *screenBufferPackedPalette(void);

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

int sysHandleInputEvent(const SDL_Event *event);
// The character a key-down event types, or 0 (before the console sees it).
uint8_t inputCharForKey(const SDL_KeyboardEvent *key);

// ---- engine clock ---------------------------------------------------------------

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
