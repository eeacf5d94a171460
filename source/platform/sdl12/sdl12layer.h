// The SDL 1.2 platform layer's own declarations, shared by its files and its tests.
#pragma once

#include "baselayer.h"
#include "keystate.h"
#include "osd.h"
#include "screenbuffer.h"
#include "sysservices.h"
#include "videosettings.h"

#include <SDL.h>
#include <cstdint>

// ---- system ---------------------------------------------------------------------

// Set when SDL does not start or the GL library does not load (or no 8-bit GL presentation is linked): frames
// then go through an SDL surface and only 8-bit modes exist. Never cleared.
extern uint8_t glUnavailable;
// Set when SDL_Init fails: no video at all. Never cleared.
extern uint8_t nonInteractive;

// The version check on a given linked version: 0 when it is at least 1.2.10, else -1 (both print).
int sysCheckSdlVersionOf(const SDL_version *linked);
int sysCheckSdlVersion(void);
void sysUninitialize(void);

// The console's print mutex; each returns 0, or -1 for a null argument or a mutex SDL cannot make.
int mutexCreate(SDL_mutex **mutex);
int mutexLock(SDL_mutex **mutex);
int mutexUnlock(SDL_mutex **mutex);
extern SDL_mutex *sysPrintMutex; // made by initsystem; prints before it run unlocked

// ---- video ------------------------------------------------------------------------

// Lives for the whole run; each mode set replaces the surface.
struct VideoLayer12
{
    SDL_Surface *surface;
    char title[256];
    int32_t lockCount;
    uint8_t modeChanged; // raised by every mode set, lowered by the first lock after it
    uint8_t forceReset;  // the next mode set happens even when the mode is unchanged
    uint8_t modesCollected;
    uint16_t desktopGamma[3][256];
    int32_t requestedInterval; // the swap interval of the next GL context
    int32_t currentInterval;   // the swap interval of the context that exists
    int32_t multisample;       // samples per pixel; 0 or less: none
    int32_t modeFlags;         // bit 0 fullscreen
    uint8_t mouseRegrab;       // the grab the mode change released
};
extern VideoLayer12 video12;

// SDL_ListModes, or a test's stand-in.
extern SDL_Rect **(*videoListModes)(SDL_PixelFormat *format, Uint32 flags);
// SDL_SetVideoMode, or a test's stand-in (the multisample retry and the interval change are counted through it).
extern SDL_Surface *(*videoSetVideoMode)(int width, int height, int bpp, Uint32 flags);

// Index of the exact or nearest listed mode (the size clamped and written back), or -1.
int32_t videoFindMode(int32_t *width, int32_t *height, int32_t bpp, int32_t fullscreen);
// 0 when the mode is already set, -1 when no usable mode is listed, else 1 after releasing the grab (regrab set
// when it was held) and the frame.
int videoPrepareModeChange(int32_t width, int32_t height, int32_t bpp, int32_t flags, uint8_t *regrab);
// 0 on success, -1 on failure, or the non-zero answer of videoPrepareModeChange.
int videoOpenWindow(int32_t width, int32_t height, int32_t bpp, int32_t flags);
void videoFinishModeSet(int32_t width, int32_t height, int32_t bpp, int32_t flags, uint8_t regrab);
void videoRelocateRenderer(void);

// The GL entry points the layer and its tests use, resolved by name at each GL mode set; an entry the driver
// lacks stays null and is never called.
struct GlEntryPoints
{
    void (*GetIntegerv)(unsigned int name, int *values);
    const unsigned char *(*GetString)(unsigned int name);
    void (*ReadBuffer)(unsigned int mode);
    void (*ReadPixels)(int x, int y, int width, int height, unsigned int format, unsigned int type, void *pixels);
    void (*ClearColor)(float r, float g, float b, float a);
    void (*Clear)(unsigned int mask);
    void (*Finish)(void);
};
extern GlEntryPoints glEntry;
void glLoadEntryPoints(void);

// ---- input ----------------------------------------------------------------------

// SDL 1.2 key symbol to engine scan code; read only below SDLK_LAST.
extern uint8_t inputKeyFromSym[SDLK_LAST];
void inputFillKeyTranslation(void);

struct MouseState12
{
    uint8_t appActive;  // the window has input focus
    uint8_t enabled;    // mouse input is on
    uint8_t grabbed;    // the current grab state
    uint8_t focus;      // focus after the last focus event that carried the mouse-focus bit
    int32_t absX, absY; // the last absolute position
    int32_t relX, relY; // motion since the control library last read it
    int32_t buttons;    // bit 0 left, 1 right, 2 middle, 3 and 6 the extra buttons, 4 and 5 the wheel
    uint8_t clickState; // 0 none, 1 pressed, 2 held, 3 released
};
extern MouseState12 mouse12;

// Per-axis dead zone and saturation of the joystick, on a scale of 10000.
void inputSetAxisDeadZone(int32_t axis, uint16_t deadZone, uint16_t saturation);
// The joystick axis value on -10000..10000 for SDL's raw value (dead zone and saturation applied).
int32_t inputAxisValue(int32_t raw, uint16_t deadZone, uint16_t saturation);
// Hundredths of a degree for SDL's hat bits, -1 when centred or impossible.
int32_t inputHatAngle(uint8_t bits);
// Limits SDL's counts as the joystick tables hold them.
void inputLimitJoystickCounts(int32_t axes, int32_t buttons, int32_t hats, int32_t out[3]);

int sysPollSdlEvents(void);
int sysHandleInputEvent(const SDL_Event *event);

// Two analog-axis helpers of the control library. device 2 is the joystick, any other value the mouse.
struct ControlAxisRecord
{
    int32_t analog, digital;
};
// Adds the axis value to the input total that its analog function (0..5, the first byte of the axis setting)
// names; any other function adds nothing.
void Control_ApplyAnalogAxis(int32_t value, int32_t function, int32_t totals[6]);
// The axis's digital direction from its analog value and the previous direction, with hysteresis.
void Control_UpdateDigitalAxis(ControlAxisRecord *current, const ControlAxisRecord *previous);

// ---- engine clock -----------------------------------------------------------------

// The clock's sources; tests install their own. A null entry uses the real source.
struct TimerSources12
{
    uint32_t (*milliseconds)(void); // SDL_GetTicks
    uint64_t (*counter)(void);      // the high-resolution counter
    uint32_t timebaseNumer, timebaseDenom;
};
void timerSetSources(const TimerSources12 *sources);
// Adds the ticks elapsed since the last advance to the engine clock.
void timerAdvance(void);
void timerAdvanceIfStarted(void);
// The timer reset of the shut-down: not started, no millisecond scale.
void timerReset(void);
// The r_maxfps change: 0 removes the limit; another value is clamped to 30..1000 and becomes the limit, and the
// frame interval becomes the counter frequency / value. Returns the value in force.
int32_t timerSetMaxFps(int32_t value);

struct TimerState12
{
    int32_t divisor; // 1000 once started; 0 before
    int32_t rate;
    int32_t lastTicks;
    uint32_t lastMilliseconds;
    double millisecondScale;
    uint64_t nextFrame;
    uint64_t frameInterval;
    int32_t pendingFrames;
};
extern TimerState12 timer12;
