// A headless platform layer for the engine's tests: nothing is shown, no event ever arrives.
#include "baselayer.h"
#include "osd.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

uint8_t sysQuitRequested = 0;
uint8_t keyTranslation[256];

// A test sets this to make the platform start-up fail.
int32_t nullPlatformInitResult = 0;
int initsystem(void)
{
    return nullPlatformInitResult;
}
// Called at every event pump when set, so that tests can move the clock and hand in input as events would.
void (*nullPlatformEventHook)(void) = nullptr;
int sysProcessEvents(void)
{
    if (nullPlatformEventHook)
        nullPlatformEventHook();
    return 0;
}
void videoCollectModes(void) {}
void videoApplyVsyncSetting(void) {}
// Called at every frame lock when set, so that tests can hand out the frame as a platform layer does (the mirror
// buffer while a mirror is drawn).
void (*nullPlatformLockHook)(void) = nullptr;
void videoLockFrame(void)
{
    if (nullPlatformLockHook)
        nullPlatformLockHook();
}
void videoUnlockFrame(void) {}
// Called at every showframe when set, so that tests can see the frame as it is shown.
void (*nullPlatformShowHook)(void) = nullptr;
int showframe(int32_t)
{
    if (nullPlatformShowHook)
        nullPlatformShowHook();
    return 0;
}
void videoApplyGamma(void) {}
// Counts the palette sends, so that tests can see when the palette goes out.
int32_t nullPlatformPaletteSends = 0;
void videoReapplyPalette(void)
{
    nullPlatformPaletteSends++;
}

// ---- system services: messages go to stderr ------------------------------------------------

// The print lock is a real lock here too: the console's thread test runs on this layer.
namespace
{
std::atomic_flag printLock = ATOMIC_FLAG_INIT;
} // namespace

void sysPrintLock(void)
{
    while (printLock.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void sysPrintUnlock(void)
{
    printLock.clear(std::memory_order_release);
}

static void writeMessage(const char *title, const char *format, va_list va)
{
    char text[2048];
    vsnprintf(text, sizeof(text), format, va);
    fprintf(stderr, "%s: %s\n", title, text);
}

int sysShowMessage(const char *title, const char *format, ...)
{
    va_list va;
    va_start(va, format);
    writeMessage(title, format, va);
    va_end(va);
    return 0;
}

int sysAskYesNo(const char *title, const char *format, ...)
{
    va_list va;
    va_start(va, format);
    writeMessage(title, format, va);
    va_end(va);
    return 0;
}

// The user's folders follow HOME (as the platform's XDG defaults do), so that tests can give the program a
// home of their own; the machine-wide folders are none.
static char *underHome(const char *path)
{
    const char *home = getenv("HOME");
    if (!home || !*home)
        return nullptr;
    size_t n = strlen(home) + strlen(path) + 2;
    char *p = (char *)malloc(n);
    snprintf(p, n, "%s%s%s", home, *path ? "/" : "", path);
    return p;
}

char *sysApplicationsDirectory(int user)
{
    return user ? underHome(".local/share") : nullptr;
}
char *sysApplicationSupportDirectory(int user)
{
    return user ? underHome(".config") : nullptr;
}
char *sysHomeDirectory(void)
{
    return underHome("");
}
char *sysBundleResourcesDirectory(void)
{
    return nullptr;
}

// ---- video: no mode can be set ----------------------------------------------------------------

// Answers the mode sets when a test sets it (the menus' video changes); without it every mode set fails.
int (*nullPlatformEnter3DModeHook)(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp,
                                   int32_t upscale) = nullptr;
int videoEnter3DMode(int32_t fullscreen, int32_t width, int32_t height, int32_t bpp, int32_t upscale)
{
    return nullPlatformEnter3DModeHook ? nullPlatformEnter3DModeHook(fullscreen, width, height, bpp, upscale) : -1;
}
void videoSetWindowTitle(const char *) {}
int videoSetGamma(void)
{
    return -1;
}
void videoInvalidateMode(void) {}
void videoResetForVsync(int32_t value)
{
    videoVsync = value;
}
int32_t videoChangeVsync(int32_t value)
{
    return value;
}

// ---- input: no device, no event ---------------------------------------------------------------

uint8_t inputMouseWheelRead = 0;
uint8_t inputDevices = 0;
JoystickState joystick = {};

int inputInitialize(void)
{
    return 0;
}
void inputOpenControllers(void) {}
void inputCloseControllers(void) {}
int inputKeyDownPending(void)
{
    return 0;
}
// Tests stand in for the mouse: its button word and its motion.
int32_t nullPlatformMouseButtons = 0;
int32_t nullPlatformMouseMotion[2] = {0, 0};
void inputUpdateMouseCapture(int32_t) {}
void inputMouseStop(void) {}
void inputMouseStart(void) {}
int32_t inputMouseButtonBits(void)
{
    return nullPlatformMouseButtons;
}
void inputClearMouseButtons(int32_t bits)
{
    nullPlatformMouseButtons &= ~bits;
}
void inputTakeMouseMotion(int32_t *x, int32_t *y)
{
    *x = nullPlatformMouseMotion[0];
    *y = nullPlatformMouseMotion[1];
    nullPlatformMouseMotion[0] = nullPlatformMouseMotion[1] = 0;
}
// Tests stand in for the menus' pointer: whether one is shown, its 16.16 menu position and the click step.
int32_t nullPlatformPointer[3] = {0, 0, 0};
int32_t nullPlatformClickStep = 0;
int inputMouseClickStep(void)
{
    return nullPlatformClickStep;
}
int inputMouseScreenPosition(int32_t *x, int32_t *y)
{
    if (!nullPlatformPointer[0])
        return 0;
    *x = nullPlatformPointer[1];
    *y = nullPlatformPointer[2];
    return 1;
}
void inputJoystickButtonBits(int32_t *bits)
{
    *bits = joystick.buttons;
}
const char *inputControllerElementName(int32_t, int32_t)
{
    return nullptr;
}

// ---- clock: stands still unless a test moves it -----------------------------------------------

TickClock totalclock = {};
extern int32_t engineTickClock[3] __attribute__((alias("totalclock")));
int32_t sys_timer = 0;
int32_t timerMaxFps = 0;
double timerFramePeriod = 0;
static int32_t nullTickRate = 0;
static TimerTickHandler nullTickHandler = nullptr;

int timerStartup(int32_t ticksPerSecond)
{
    nullTickRate = ticksPerSecond;
    nullTickHandler = nullptr;
    return 0;
}
TimerTickHandler timerSetTickHandler(TimerTickHandler handler)
{
    TimerTickHandler previous = nullTickHandler;
    nullTickHandler = handler;
    return previous;
}
int32_t timerTickRate(void)
{
    return nullTickRate;
}
uint64_t timerReadCounter(void)
{
    return 0;
}
uint64_t timerCounterFrequency(void)
{
    return 1;
}
int timerFrameDue(void)
{
    return 1;
}
int timerFrameLimiter(void)
{
    return 1;
}

// The clock stands still unless a test moves it.
uint64_t nullPlatformMilliseconds = 0;
long double timerMillisecondsPrecise(void)
{
    return (long double)nullPlatformMilliseconds;
}
uint64_t timerMilliseconds(void)
{
    return nullPlatformMilliseconds;
}

uint8_t inputMouseWantedCapture = 0;
int inputSetMouseCapture(int32_t)
{
    return 0;
}

#if THORNVEL_GL
void *videoGetGLProcAddress(const char *)
{
    return nullptr;
}
#endif
