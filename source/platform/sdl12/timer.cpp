// The time base of thornvel-gl: the engine clock from SDL's millisecond counter, the high-resolution clock and
// the frame limiter that shows the frame drawn after its previous answer.
#include "sdl12layer.h"

#include "divide.h"
#include "rotatesprite.h"

#include <ctime>

TickClock totalclock = {};
// The same storage under the engine's name for it.
extern int32_t engineTickClock[3] __attribute__((alias("totalclock")));
int32_t sys_timer = 0;
int32_t timerMaxFps = 0;
double timerFramePeriod = 0;
TimerState12 timer12 = {0, 0, 0, 0, 0.0, 0, 17, 0};

namespace
{

// Process lifetime; the timebase is fetched on first use, the divider follows the divisor.
struct TimerSourceState
{
    TimerSources12 sources = {};
    uint32_t numer = 0, denom = 0; // denominator 0: not fetched yet
    DividerCache64 divider = {0, {}, 0};
    TimerTickHandler handler = nullptr; // kept for the caller; this program's clock never calls it
} src;

uint32_t nowMilliseconds(void)
{
    return src.sources.milliseconds ? src.sources.milliseconds() : SDL_GetTicks();
}

// Linux has no Mach clock: the monotonic clock in nanoseconds is the counter, with the timebase 1/1.
uint64_t nowCounter(void)
{
    if (src.sources.counter)
        return src.sources.counter();
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

void fetchTimebase(void)
{
    if (src.denom != 0)
        return;
    src.numer = src.sources.timebaseNumer ? src.sources.timebaseNumer : 1;
    src.denom = src.sources.timebaseDenom ? src.sources.timebaseDenom : 1;
}

int32_t ticksAt(uint32_t milliseconds)
{
    const int64_t product = (int64_t)milliseconds * (int64_t)timer12.rate;
    return (int32_t)divideCached64With(&src.divider, product, timer12.divisor);
}

} // namespace

void timerSetSources(const TimerSources12 *sources)
{
    src.sources = sources ? *sources : TimerSources12{};
    src.denom = 0;
}

uint64_t timerCounterFrequency(void)
{
    fetchTimebase();
    return (uint64_t)((int64_t)((uint64_t)src.denom * 1000000000u) / (int64_t)(uint64_t)src.numer);
}

int timerStartup(int32_t ticksPerSecond)
{
    if (timer12.divisor != 0)
        return 0;
    timer12.divisor = 1000;
    timer12.rate = ticksPerSecond;
    timer12.lastMilliseconds = nowMilliseconds();
    timer12.lastTicks = ticksAt(timer12.lastMilliseconds);
    timer12.millisecondScale = 1000.0 / (double)timerCounterFrequency();
    return 0;
}

void timerReset(void)
{
    timer12.divisor = 0;
    timer12.millisecondScale = 0;
}

void timerAdvance(void)
{
    const uint32_t ms = nowMilliseconds();
    const int32_t n = ticksAt(ms);
    timer12.lastMilliseconds = ms;
    if (n < timer12.lastTicks)
    {
        // The millisecond counter wrapped (after 2^32 ms): count on from the new base instead of stopping.
        timer12.lastTicks = n;
        return;
    }
    const int32_t elapsed = n - timer12.lastTicks;
    if (elapsed < 1)
        return;
    // Both words of the engine clock move together.
    totalclock.ticks += elapsed;
    totalclock.fixed += (int64_t)((uint64_t)(uint32_t)elapsed << 32);
    timer12.lastTicks = n;
}

void timerAdvanceIfStarted(void)
{
    if (timer12.divisor != 0)
        timerAdvance();
}

TimerTickHandler timerSetTickHandler(TimerTickHandler handler)
{
    TimerTickHandler previous = src.handler;
    src.handler = handler;
    return previous;
}

int32_t timerTickRate(void)
{
    return timer12.rate;
}

uint64_t timerReadCounter(void)
{
    return nowCounter();
}

long double timerMillisecondsPrecise(void)
{
    return (long double)((double)nowCounter() * timer12.millisecondScale);
}

uint64_t timerMilliseconds(void)
{
    return nowMilliseconds();
}

int32_t timerSetMaxFps(int32_t value)
{
    if (value != 0)
        value = value < 30 ? 30 : value > 1000 ? 1000 : value;
    timerMaxFps = value;
    timer12.frameInterval = value ? timerCounterFrequency() / (uint64_t)value : 0;
    return value;
}

int timerFrameLimiter(void)
{
    if (timer12.pendingFrames > 0)
    {
        timer12.pendingFrames--;
        renderPresentFrame();
    }
    const uint64_t now = nowCounter();
    if (timerMaxFps != 0 && now < timer12.nextFrame)
        return timer12.pendingFrames;
    // One frame and a fresh schedule after falling behind: never a burst of catch-up frames.
    timer12.nextFrame += timer12.frameInterval;
    if (timer12.nextFrame <= now)
        timer12.nextFrame = now + timer12.frameInterval;
    return ++timer12.pendingFrames;
}

int timerFrameDue(void)
{
    return timerMaxFps == 0 ? 1 : timerFrameLimiter();
}
