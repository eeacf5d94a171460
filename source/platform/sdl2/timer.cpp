// The engine clock: totalclock at 120 ticks a second, the tick handler, the counter backends, the frame limiter.
#include "sdlayer.h"

#include "osd.h"

#include <libdivide.h>

#include <chrono>
#include <cmath>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

// Converts elapsed nanoseconds into whole ticks and a fraction in totalclock, calls the tick
// handler for the whole ones, and paces frames with a separately chosen counter. timerStartup sets
// the rate and starting time, and timerAdvance does nothing until it has run. The tick and
// millisecond clocks use the steady clock whatever sys_timer says; only timerReadCounter and
// timerCounterFrequency follow that setting. The state is shared in ts, where installed sources
// can replace both clocks.
TickClock totalclock = {};
// The same storage under the engine's name for it.
extern int32_t engineTickClock[3] __attribute__((alias("totalclock")));
int32_t sys_timer = 0;
int32_t timerMaxFps = 0;
double timerFramePeriod = 0;

// Indexed by sys_timer, so the order must match the cases in timerReadCounter and
// timerCounterFrequency.
const char *const timerBackendNames[5] = {"auto", "QueryPerformanceCounter", "SDL", "std::chrono", "RDTSC instruction"};

namespace
{

constexpr int64_t kNanosPerSecond = 1000000000;

// Process lifetime; the rate, last tick time and handler are reset by every timerStartup.
struct TimerState
{
    int32_t rate = 0;
    // The time of the last whole tick, not of the last call; the part of a tick since then is
    // still owed.
    uint64_t lastTickNs = 0;
    TimerTickHandler handler = nullptr;
    bool registered = false;
    uint64_t tscFrequency = 0;
    uint64_t sdlFrequency = 0;
    bool divisorReady = false;
    libdivide::libdivide_s64_t byBillion = {};
    uint64_t lastFrameCounter = 0;
    // Counter units that must pass after lastFrameCounter before the next frame is due.
    double frameBudget = 0;
    TimerSources sources = {};
} ts;

uint64_t steadyNow(void)
{
    if (ts.sources.steadyNanoseconds)
        return ts.sources.steadyNanoseconds();
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ignores installed sources, so calibration measures the machine even when a test drives the
// clock.
uint64_t realSteadyNow(void)
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t readTsc(void)
{
#if defined(__x86_64__)
    // The fences let earlier memory accesses finish, so the counter is not read ahead of them.
    _mm_mfence();
    _mm_lfence();
    return __rdtsc();
#else
    return 0;
#endif
}

void calibrateTsc(void)
{
#if defined(__x86_64__)
    // Always against the real clock: the counter's frequency is a property of the machine.
    uint64_t deadline = realSteadyNow() + 100000000;
    uint64_t c0 = readTsc();
    while (realSteadyNow() < deadline)
    {
    }
    uint64_t c1 = readTsc();
    // Two reads in a row measure the cost of one. If c1 - c0 is 300000050 and c2 - c1 is 50, the
    // result is 3000000000, or 3 GHz.
    uint64_t c2 = readTsc();
    // The count over 100 ms less the cost of one read, scaled to one second.
    ts.tscFrequency = 10 * ((c1 - c0) - (c2 - c1));
#endif
}

CvarRecord sysTimerCvar = {"sys_timer",
                           "engine frame timing backend:\n   0: auto\n   2: SDL timer\n   3: std::chrono\n   4: "
                           "RDTSC instruction\n",
                           &sys_timer,
                           CVAR_INT | CVAR_FUNCPTR,
                           0,
                           4};

// Packs the tick count into the upper 32 bits and the 16-bit fraction just below: 5 ticks and
// 0x8000 give 0x580000000, five and a half.
void setFraction(uint32_t fraction16)
{
    int32_t whole = totalclock.ticks;
    uint32_t low = fraction16 << 16;
    if (whole < 0)
        low = (uint32_t) - (int32_t)low;
    totalclock.fixed = (int64_t)(((uint64_t)(uint32_t)whole << 32) | low);
}

} // namespace

void timerSetSources(const TimerSources *sources)
{
    ts.sources = sources ? *sources : TimerSources{};
    // Readings from different counters cannot be compared, so the limiter starts afresh.
    // lastTickNs is left alone; timerStartup moves it to the new clock.
    ts.lastFrameCounter = 0;
    ts.frameBudget = 0;
}

uint64_t timerTscFrequency(void)
{
    return ts.tscFrequency;
}

int timerStartup(int32_t ticksPerSecond)
{
    // Registration and calibration, a busy wait of about 100 ms, happen on the first call only.
    // Later calls restart the timing but leave totalclock as it is.
    if (!ts.registered)
    {
        ts.registered = true;
        osdAddCvar(&sysTimerCvar, timerOnBackendChange);
        SDL_InitSubSystem(SDL_INIT_TIMER);
        if (ts.tscFrequency == 0)
            calibrateTsc();
    }
    ts.rate = ticksPerSecond;
    ts.lastTickNs = steadyNow();
    ts.handler = nullptr;
    return 0;
}

TimerTickHandler timerSetTickHandler(TimerTickHandler handler)
{
    TimerTickHandler previous = ts.handler;
    ts.handler = handler;
    return previous;
}

void timerAdvance(void)
{
    if (!ts.divisorReady)
    {
        ts.byBillion = libdivide::libdivide_s64_gen(kNanosPerSecond);
        ts.divisorReady = true;
    }
    if (ts.rate <= 0)
        return;
    // A clock reading earlier than the last tick counts as no time passed, so ticks never run
    // backwards here.
    int64_t elapsed = (int64_t)(steadyNow() - ts.lastTickNs);
    if (elapsed < 0)
        elapsed = 0;
    // At 120 ticks a second, 20 ms gives d = 2400000000: n is 2, and the remaining 0.4 tick
    // becomes the fraction 26214.
    int64_t d = (int64_t)ts.rate * elapsed;
    int64_t n = libdivide::libdivide_s64_do(d, &ts.byBillion);
    // The fraction serves frame interpolation; it moves on every call, even without a whole tick.
    uint32_t fraction = (uint32_t)libdivide::libdivide_s64_do((d - n * kNanosPerSecond) * 65536, &ts.byBillion);
    setFraction(fraction & 0xffff);
    if (n < 1)
        return;
    totalclock.ticks += (int32_t)n;
    // setFraction encodes by the sign of the tick count, which the addition may have changed, so
    // the fraction is built again.
    setFraction(fraction & 0xffff);
    // Moves on by whole ticks rather than to the present, which keeps the remainder for the next
    // call. Doing it before the handlers run keeps a nested timerAdvance from counting these ticks
    // again.
    ts.lastTickNs += (uint64_t)n * (uint64_t)(kNanosPerSecond / ts.rate);
    // The handler may replace or clear itself: its pointer is read again before every call.
    for (int64_t i = 0; i < n; i++)
    {
        TimerTickHandler handler = ts.handler;
        // A handler that clears itself ends the calls, but totalclock already holds all n ticks.
        if (!handler)
            break;
        handler();
    }
}

int32_t timerTickRate(void)
{
    return ts.rate;
}

// Readings mean something only together with timerCounterFrequency for the same backend.
uint64_t timerReadCounter(void)
{
    if (ts.sources.counter)
        return ts.sources.counter();
    switch (sys_timer)
    {
    case 3:
        return realSteadyNow();
    case 4:
        return readTsc();
    default:
        return SDL_GetPerformanceCounter();
    }
}

uint64_t timerCounterFrequency(void)
{
    if (ts.sources.counter)
        return ts.sources.counterFrequency;
    switch (sys_timer)
    {
    case 3:
        return (uint64_t)kNanosPerSecond;
    case 4:
        return ts.tscFrequency;
    default:
        if (!ts.sdlFrequency)
            ts.sdlFrequency = SDL_GetPerformanceFrequency();
        return ts.sdlFrequency;
    }
}

long double timerMillisecondsPrecise(void)
{
    return (long double)steadyNow() / 1000000.0L;
}

uint64_t timerMilliseconds(void)
{
    return steadyNow() / 1000000;
}

int timerFrameDue(void)
{
    // With no limit set the limiter is bypassed, and its state stays as it was.
    if (timerMaxFps == 0)
        return 1;
    return timerFrameLimiter();
}

// timerFramePeriod must be in units of the current counter. With period and budget both 1000, a
// frame at 1003 sets the next budget to 997; one at 2500 leaves it at 1000.
int timerFrameLimiter(void)
{
    uint64_t now = timerReadCounter();
    double elapsed = (double)(now - ts.lastFrameCounter);
    if (elapsed < std::floor(ts.frameBudget))
        return 0;
    // A late frame shortens the next interval; after a stall of more than a period the schedule restarts.
    if (elapsed <= ts.frameBudget + timerFramePeriod)
        ts.frameBudget = ts.frameBudget + timerFramePeriod - elapsed;
    ts.lastFrameCounter = now;
    return 1;
}

int timerOnBackendChange(const OsdArgs *args)
{
    int result = osdCvarHandler(args);
    if (result == 0)
    {
        // Value 1 has a name but no case of its own in the counter switches, so it becomes auto.
        if (sys_timer == 1)
            sys_timer = 0;
        // Without an invariant counter the rate may vary with the processor's speed, and the
        // one-time calibration would not hold. The flag comes from sysCpuVendor, which initsystem
        // runs before the clock starts.
        if (sys_timer == 4 && !(sysCpuInfo.flags & 1))
        {
            sys_timer = 0;
            osdWriteFormatted("Invariant TSC support not detected.\n");
        }
        if (sys_timer == 0 && osdIsExecutingScript())
            return result;
    }
    osdWriteFormatted("Using \"%s\" timer with %g MHz frequency\n", timerBackendNames[sys_timer],
                      (double)timerCounterFrequency() / 1000000.0);
    return result;
}
