// What the engine and the game ask of the platform layer: start-up, events, input, video, frame locking, gamma,
// clock and system services.
// thornvel's SDL2 layer and thornvel-gl's SDL 1.2 layer each define these (a layer's own internals stay in its own
// header, such as sdlayer.h); tests link the headless stand-in tests/support/nullplatform.cpp.
#pragma once

#include <cstdint>

// Platform start-up, called once by enginePreInit; 0 on success.
int initsystem(void);
// Processes pending events once (and the engine clock's tick handler per elapsed tick).
int sysProcessEvents(void);
// Set when the platform reports a quit event (window closed).
extern uint8_t sysQuitRequested;
// The shell's orderly quit, run by the fatal-signal handler after the backtrace; the process then ends with 1.
extern void (*sysFatalSignalHook)(void);

// Video
void videoCollectModes(void);
extern int32_t videoModeCount;
void videoApplyVsyncSetting(void);
extern int32_t videoModeMarker; // 200 while the game's 8-bit mode is set
extern int32_t videoPageCount;  // 1 in 8-bit modes, 2 when the mode has more bits per pixel
extern int32_t videoFullscreen;
extern uint8_t videoRowOffsetsStale;
// Begin and end drawing into the frame (nested).
void videoLockFrame(void);
void videoUnlockFrame(void);
// Presents the 8-bit frame; 0 or the window system's error code.
int showframe(int32_t unused);
// Applies the configured gamma through the window's gamma ramp (nothing without video).
void videoApplyGamma(void);
// In 8-bit mode re-sends the faded palette to the window's screen buffer.
void videoReapplyPalette(void);
// 1 while the window's gamma ramp is in use: the palette then goes out raw.
extern int32_t videoHardwareGamma;

// Input and clock
extern uint8_t keyTranslation[256];
// The engine tick clock (totalclock below) seen as its whole ticks and the two words of its fixed-point value.
extern int32_t engineTickClock[3];

// Steady-clock milliseconds: precise for timings, whole for the console's animation.
long double timerMillisecondsPrecise(void);
uint64_t timerMilliseconds(void);

// Mouse capture (window grab with relative motion); the capture the game wants, restored when the console
// closes; the queue of typed characters.
int inputSetMouseCapture(int32_t on);
extern uint8_t inputMouseWantedCapture;
void inputResetCharQueue(void);
// A frame was shown or a tic's input taken: every key down has been seen, and a key let go meanwhile goes up at the
// next event pump.
void inputKeysSeen(void);

// ---- system services -------------------------------------------------------

// The console's print lock, taken around every print from any thread; not recursive, and usable before
// initsystem. thornvel's layer takes an SDL spin lock, thornvel-gl's an SDL mutex.
void sysPrintLock(void);
void sysPrintUnlock(void);

// Shows the question with "Yes" and "No"; 1 for Yes. Without a display the answer is No.
int sysAskYesNo(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Folders; each result is newly allocated (the caller frees it) or null when there is none.
// A non-zero user argument asks for the user's own folder, zero for the machine-wide one.
char *sysApplicationsDirectory(int user);
char *sysApplicationSupportDirectory(int user);
char *sysHomeDirectory(void);
char *sysBundleResourcesDirectory(void);

// ---- video -------------------------------------------------------------------

struct VideoMode
{
    int32_t width, height;
    uint8_t bpp;        // always 8 here
    uint8_t fullscreen; // 1 fullscreen, 0 windowed
};
constexpr int VIDEO_MAX_MODES = 256;
extern VideoMode videoModes[VIDEO_MAX_MODES];

// Sets the game's video mode with an integer upscale of the frame; 0, or -1 when the mode cannot be set.
int videoEnter3DMode(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp, int32_t upscale);
// The two-dimensional map mode: the mode value (x << 16) | y, and the map view's area height and centre.
void videoEnter2DMode(int32_t x, int32_t y);
// Keeps at most 255 characters and applies them to the window.
void videoSetWindowTitle(const char *title);
// Builds and applies the gamma ramp from vid_gamma, vid_contrast and vid_brightness; 0 or negative.
int videoSetGamma(void);
// Forces the next mode set and a rebuild of the mode list.
void videoInvalidateMode(void);
void videoResetForVsync(int32_t value);
// Re-sets the mode for a new vsync value when it differs; returns the value in use.
int32_t videoChangeVsync(int32_t value);

extern uint8_t *videoMirrorBuffer; // the mirror target, xdim x ydim, reallocated at every mode set
extern int32_t videoRefreshRate;   // Hz; -1 when setting it failed
// The current mode: window size, bits per pixel, upscale.
extern int32_t videoWidth, videoHeight, videoBpp, videoUpscale;
extern int32_t videoVsync; // configured vsync value
// Settings that the engine defines and registers as cvars (engine.cpp), the configuration file sets and the
// platform layer reads.
extern float vid_gamma, vid_contrast, vid_brightness;
extern int32_t r_displayindex, r_borderless, r_windowpositioning;
extern int32_t videoWindowPosX, videoWindowPosY;
extern int32_t videoMaxRefreshFreq; // MaxRefreshFreq of the configuration; 0 means none

// ---- input -------------------------------------------------------------------

// Key state by engine key code, 1 while down.
extern uint8_t keyStatus[256];
typedef void (*InputKeyCallback)(int32_t code, int32_t pressed);
typedef void (*InputMouseCallback)(int32_t button, int32_t pressed);
extern InputKeyCallback inputKeyCallback;
extern InputMouseCallback inputMouseCallback;
// Set by the control library when it has read the wheel; the next pump then releases the wheel buttons.
extern uint8_t inputMouseWheelRead;
// Names of the engine key codes, for bindings and menus.
extern char inputKeyNames[256][24];

enum : uint8_t
{
    INPUT_KEYBOARD = 1,
    INPUT_MOUSE = 2,
    INPUT_JOYSTICK = 4,
};
extern uint8_t inputDevices;

constexpr int JOYSTICK_MAX_AXES = 9;
constexpr int JOYSTICK_MAX_HATS = 9;
struct JoystickState
{
    int32_t axes[JOYSTICK_MAX_AXES];
    int32_t hats[JOYSTICK_MAX_HATS]; // hundredths of degrees, -1 centred
    int32_t buttons;                 // one bit per button
    int32_t axisCount, buttonCount, hatCount;
    uint8_t isGameController;
    uint16_t deadZone[JOYSTICK_MAX_AXES]; // on a scale of 10000
    uint16_t saturation[JOYSTICK_MAX_AXES];
};
extern JoystickState joystick;

int inputInitialize(void);
void inputOpenControllers(void);
void inputCloseControllers(void);
// 1 when a key-down event is waiting.
int inputKeyDownPending(void);
// Next typed character, or 0.
uint8_t inputNextChar(void);
// 1 while a typed character waits in the queue.
int inputCharPending(void);
// Bit 0: capture wanted; bit 1 set: keep the capture, only refresh the cursor's visibility.
void inputUpdateMouseCapture(int32_t mode);
void inputMouseStop(void);
void inputMouseStart(void);
int32_t inputMouseButtonBits(void);
// Releases the buttons of the bits in the raw button word (whatever the filter of inputMouseButtonBits says).
void inputClearMouseButtons(int32_t bits);
void inputTakeMouseMotion(int32_t *x, int32_t *y);
// 1 while a click is pressed, held or just released; advances the click state.
int inputMouseClickStep(void);
// The pointer in 16.16 coordinates of the 320 x 200 screen; 1 when a position is available.
int inputMouseScreenPosition(int32_t *x, int32_t *y);
void inputJoystickButtonBits(int32_t *bits);
// Name of a controller element (kind 0 axis, 1 button, 2 hat), or null past the element count.
const char *inputControllerElementName(int32_t kind, int32_t index);

// ---- engine clock -------------------------------------------------------------

// Whole ticks, and the same as 32.32 fixed point with the fraction of the current tick (negated when the
// whole ticks are negative). Packed: the engine also sees it as three words (engineTickClock).
struct __attribute__((packed, aligned(4))) TickClock
{
    int32_t ticks;
    int64_t fixed;
};
static_assert(sizeof(TickClock) == 12, "TickClock is the whole ticks and two words");
extern TickClock totalclock; // 120 ticks per second

typedef void (*TimerTickHandler)(void);
// Starts or restarts the clock at the rate; drops the tick handler.
int timerStartup(int32_t ticksPerSecond);
// Returns the previous handler.
TimerTickHandler timerSetTickHandler(TimerTickHandler handler);
int32_t timerTickRate(void);
uint64_t timerReadCounter(void);
uint64_t timerCounterFrequency(void);
// 1 when a frame may be drawn now.
int timerFrameDue(void);
// 1 when the next frame is due (and schedules the one after).
int timerFrameLimiter(void);
extern int32_t sys_timer;       // counter backend: 0 auto, 2 SDL, 3 steady clock, 4 time-stamp counter
extern int32_t timerMaxFps;     // the r_maxfps cap; 0 draws every frame
extern double timerFramePeriod; // counter units per frame, 0 unlimited; written by the game

#if THORNVEL_GL
// The address of an entry point of the loaded GL library; null without a library or without that entry.
void *videoGetGLProcAddress(const char *name);
#endif
