// Platform start-up and shut-down, processor identification, the stdout redirection's variable, message boxes
// and the console's print lock (the fatal signals and the folders are platform_common's).
#include "sdlayer.h"

#include "frame.h"
#include "osd.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Brings SDL up and down for the process and supplies the processor record, the print lock and the
// message boxes. initsystem identifies the processor, checks the SDL version, starts video and
// then starts the clock; of these only a too old SDL makes it fail. When video cannot start it
// sets sysNonInteractive instead, which the message boxes and the video code read later. It also
// registers sysUninitialize to run at exit.
CpuInfo sysCpuInfo = {};
uint8_t sysNonInteractive = 0;

// ---- the console's print lock -----------------------------------------------------

namespace
{

// A spin lock needs no start-up: prints work from the first line of main on, from any thread.
SDL_SpinLock printLock = 0;

} // namespace

// The lock is not recursive: a thread that takes it again before sysPrintUnlock spins forever.
void sysPrintLock(void)
{
    SDL_AtomicLock(&printLock);
#if defined(__SANITIZE_THREAD__)
    // SDL's spin lock is not instrumented: tell the race detector what it orders.
    __tsan_acquire(&printLock);
#endif
}

void sysPrintUnlock(void)
{
#if defined(__SANITIZE_THREAD__)
    // The release is announced before the real unlock; afterwards another thread could already
    // hold the lock.
    __tsan_release(&printLock);
#endif
    SDL_AtomicUnlock(&printLock);
}

// ---- start-up ---------------------------------------------------------------------

void sysSetSdlHints(void)
{
    // SDL reads these hints while it starts, so main sets them before app_main can reach
    // initsystem.
    SDL_SetHint("SDL_NO_SIGNAL_HANDLERS", "1");
    SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", "1");
    SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "0");
}

int sysCheckSdlVersionOf(const SDL_version *linked, const SDL_version *compiled)
{
    if (linked->major == compiled->major && linked->minor == compiled->minor && linked->patch == compiled->patch)
        sysWriteFormatted("Initializing SDL %d.%d.%d\n", linked->major, linked->minor, linked->patch);
    else
        sysWriteFormatted("Initializing SDL %d.%d.%d (built against SDL version %d.%d.%d)\n", linked->major,
                          linked->minor, linked->patch, compiled->major, compiled->minor, compiled->patch);
    // The version is packed into one number: 2.0.4 gives 2004 and is refused, 2.0.5 gives 2005 and
    // passes.
    if (linked->major * 1000 + linked->minor * 100 + linked->patch > 2004)
        return 0;
    sysWriteFormatted("You need at least v%d.%d.%d of SDL to run this game\n", 2, 0, 5);
    return -1;
}

int sysCheckSdlVersion(void)
{
    SDL_version linked, compiled;
    SDL_GetVersion(&linked);
    // The macro yields the version of the headers at build time, SDL_GetVersion that of the
    // library loaded now.
    SDL_VERSION(&compiled);
    return sysCheckSdlVersionOf(&linked, &compiled);
}

namespace
{

void hardwareCpuid(uint32_t leaf, uint32_t regs[4])
{
#if defined(__x86_64__)
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
#else
    (void)leaf;
    // Zeros make sysCpuVendorFrom see no extended leaves, so vendor stays "other" and brand and
    // flags stay empty.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void sysCpuVendorFrom(CpuidReader cpuid, CpuInfo *info)
{
    *info = {};
    uint32_t r[4];
    cpuid(0, r);
    // The vendor text lies in ebx, edx, ecx, hence the index order 1, 3, 2: "Genu", "ineI",
    // "ntel".
    memcpy(info->vendorText + 0, &r[1], 4);
    memcpy(info->vendorText + 4, &r[3], 4);
    memcpy(info->vendorText + 8, &r[2], 4);
    info->vendorText[12] = 0;
    if (!memcmp(info->vendorText, "GenuineIntel", 13))
        info->vendor = CPU_VENDOR_INTEL;
    else if (!memcmp(info->vendorText, "AuthenticAMD", 13))
        info->vendor = CPU_VENDOR_AMD;

    // This leaf returns the highest extended leaf in eax; the later ones are read only if it
    // covers them.
    cpuid(0x80000000u, r);
    uint32_t highest = r[0];
    if (highest >= 0x80000004u)
    {
        // Three leaves of 16 bytes fill 48 of the 64 bytes; the rest stays zero from the reset
        // above and ends the string.
        for (uint32_t leaf = 0; leaf < 3; leaf++)
        {
            cpuid(0x80000002u + leaf, r);
            memcpy(info->brand + leaf * 16, r, 16);
        }
        // Trailing padding and punctuation are zeroed from the end; an all-zero brand runs down to
        // an empty string.
        for (int i = (int)sizeof(info->brand) - 1; i >= 0 && !isAlnum(info->brand[i]); i--)
            info->brand[i] = 0;
        sysWriteFormatted("CPU: %s\n", info->brand);
    }
    if (highest >= 0x80000007u)
    {
        cpuid(0x80000007u, r);
        // Bit 8 of edx becomes bit 0 of flags, which timerOnBackendChange requires for the RDTSC
        // backend.
        info->flags |= (r[3] >> 8) & 1;
    }
}

void sysCpuVendor(void)
{
    sysCpuVendorFrom(hardwareCpuid, &sysCpuInfo);
}

int initsystem(void)
{
    sysCpuVendor();
    if (sysCheckSdlVersion() < 0)
        return -1;
    // SDL counts subsystem starts, so a repeated initsystem does not start video a second time.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
    {
        sysWriteFormatted("SDL initialization failed! (%s)\nNon-interactive mode enabled.  This is probably not what "
                          "you want.\n",
                          SDL_GetError());
        sysNonInteractive = 1;
    }
    SDL_StopTextInput();
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        atexit(sysUninitialize);
    }
    // timerStartup clears the tick handler, so a handler must be installed after initsystem.
    timerStartup(120);
    frameTarget.pixels = nullptr;
    videoLayer.lockCount = 0;
    if (sysNonInteractive)
        return 0;
    if (const char *driver = SDL_GetCurrentVideoDriver())
        sysWriteFormatted("Using \"%s\" video driver\n", driver);
    videoSetWindowTitle(videoLayer.title);
    return 0;
}

// Controllers and icon go before SDL_Quit, while SDL is still up. Clearing the icon pointer keeps
// a direct call followed by the one at exit from freeing it twice.
void sysUninitialize(void)
{
    inputCloseControllers();
    if (videoLayer.icon)
    {
        SDL_FreeSurface(videoLayer.icon);
        videoLayer.icon = nullptr;
    }
    SDL_Quit();
}

// ---- message boxes ---------------------------------------------------------------------

int sysHasMessageDisplay(void)
{
    if (sysNonInteractive || !SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    const char *driver = SDL_GetCurrentVideoDriver();
    // These two drivers show nothing on a screen, so a box would have nobody to answer it.
    if (!driver || !strcmp(driver, "dummy") || !strcmp(driver, "offscreen"))
        return 0;
    return SDL_GetNumVideoDisplays() > 0;
}

namespace
{

void formatMessage(char *buffer, size_t size, const char *format, va_list va)
{
    vsnprintf(buffer, size, format, va);
}

} // namespace

int sysShowMessage(const char *title, const char *format, ...)
{
    char text[2048];
    va_list va;
    va_start(va, format);
    formatMessage(text, sizeof(text), format, va);
    va_end(va);
    // The text goes to stderr first, so it is kept even when no box can appear. Anything past 2047
    // characters is cut.
    fprintf(stderr, "%s: %s\n", title, text);
    if (sysHasMessageDisplay())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, videoLayer.window);
    return 0;
}

int sysAskYesNo(const char *title, const char *format, ...)
{
    char text[2048];
    va_list va;
    va_start(va, format);
    formatMessage(text, sizeof(text), format, va);
    va_end(va);
    fprintf(stderr, "%s: %s\n", title, text);
    // Without a display the answer is No at once, so an unattended run does not wait.
    if (!sysHasMessageDisplay())
        return 0;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, videoLayer.window, title, text, 2, buttons, nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) < 0)
        return 0;
    // Only the Yes button counts; a box closed in another way is a No.
    return chosen == 1;
}

void sysRedirectStdout(void)
{
    sysRedirectStdoutBy("QUILLON_LOGSTDOUT");
}
