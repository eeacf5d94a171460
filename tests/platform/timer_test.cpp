// The engine clock with a driven clock: ticks, the fraction, the tick handler, the frame limiter, backends.
#include "sdlayer.h"

#include "../strux/capture.h"

#include <gtest/gtest.h>

namespace
{

// The test's steady clock in nanoseconds. Time stands still until a test changes it, so results do
// not depend on the machine's speed.
uint64_t fakeNs = 0;
// The separate counter read by the frame limiter; SetUp declares it as 1000000 counts a second, so
// one count is a microsecond.
uint64_t fakeCounter = 0;
uint64_t readFakeNs(void)
{
    return fakeNs;
}
uint64_t readFakeCounter(void)
{
    return fakeCounter;
}

int handlerCalls = 0;
void countTick(void)
{
    handlerCalls++;
}

class Timer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fakeNs = 5000000000ull; // any start: only differences count
        fakeCounter = 0;
        // The sources go in before timerStartup, which takes its starting point from the clock in
        // force at that moment. The tests rely on totalclock starting at zero and on no frame cap.
        TimerSources s = {readFakeNs, readFakeCounter, 1000000};
        timerSetSources(&s);
        timerStartup(120);
        totalclock = {};
        handlerCalls = 0;
        timerMaxFps = 0;
        timerFramePeriod = 0;
    }
    // Null gives the real clocks back, so a later test does not run on a frozen one.
    void TearDown() override { timerSetSources(nullptr); }
    // The top 16 of the 32 fraction bits, in units of 1/65536 tick.
    static uint32_t fraction16() { return (uint32_t)totalclock.fixed >> 16; }
    static int32_t wholeOfFixed() { return (int32_t)(totalclock.fixed >> 32); }
};

TEST_F(Timer, OneSecondIs120TicksAndAsManyHandlerCalls)
{
    timerSetTickHandler(countTick);
    // A whole second passes in one step: the handler runs once for each tick counted, not once for
    // each timerAdvance.
    fakeNs += 1000000000;
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 120);
    EXPECT_EQ(wholeOfFixed(), 120) << "the fixed-point value's high word is the whole ticks";
    EXPECT_EQ(handlerCalls, 120);
    EXPECT_EQ(timerTickRate(), 120);
}

TEST_F(Timer, FractionMovesBetweenTicks)
{
    struct Step
    {
        uint64_t atMs;
        int32_t ticks;
        // Rounded down. At 9 ms one tick of 8333333 ns is taken off, leaving 666667 ns: 666667 *
        // 120 * 65536 / 1e9 = 5242.88, stored as 5242.
        uint32_t fraction;
    } steps[] = {
        {4, 0, 31457}, // 4 ms = 0.48 of a tick: (480000000 * 65536) / 1e9
        {8, 0, 62914}, // 0.96 of a tick, still none whole
        {9, 1, 5242},  // 1.08 ticks
    };
    const uint64_t start = fakeNs;
    for (const Step &s : steps)
    {
        // Set from the common start, not from the step before, so atMs is the total time elapsed.
        fakeNs = start + s.atMs * 1000000;
        timerAdvance();
        EXPECT_EQ(totalclock.ticks, s.ticks) << "at " << s.atMs << " ms";
        EXPECT_EQ(fraction16(), s.fraction) << "at " << s.atMs << " ms";
        EXPECT_EQ((uint32_t)totalclock.fixed & 0xffff, 0u) << "the fraction's lower 16 bits stay zero";
    }
}

TEST_F(Timer, TickLengthIsTheTruncatedQuotient)
{
    // At 120 a second a counted tick moves the tick start by 8333333 ns (not the rounded 8333334).
    fakeNs += 8333334;
    // 8333334 * 120 is just over 1e9, so a tick is due; one nanosecond less would give 999999960
    // and none.
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 1);
    fakeNs += 8333332; // 16666666 in all: 8333333 since the tick start, a hair short of a tick
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 1);
    fakeNs += 1;
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 2);
}

int selfClearingCalls = 0;
// Removes itself in the middle of a timerAdvance, during the third of ten ticks.
void clearsItselfOnThird(void)
{
    if (++selfClearingCalls == 3)
        timerSetTickHandler(nullptr);
}
int secondHandlerCalls = 0;
void secondHandler(void)
{
    secondHandlerCalls++;
}
void replacesItself(void)
{
    selfClearingCalls++;
    timerSetTickHandler(secondHandler);
}

TEST_F(Timer, HandlerPointerIsReadBeforeEveryCall)
{
    selfClearingCalls = 0;
    timerSetTickHandler(clearsItselfOnThird);
    // 8333334 is the tick length rounded up, so ten of them are sure to hold ten whole ticks; the
    // truncated length would fall just short.
    fakeNs += 10 * 8333334ull;
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 10);
    EXPECT_EQ(selfClearingCalls, 3) << "the calls stop once no handler is set";

    selfClearingCalls = secondHandlerCalls = 0;
    timerSetTickHandler(replacesItself);
    fakeNs += 5 * 8333334ull;
    timerAdvance();
    EXPECT_EQ(selfClearingCalls, 1);
    // The first of the five ticks goes to replacesItself, the other four to the handler it
    // installed.
    EXPECT_EQ(secondHandlerCalls, 4) << "the replacement takes the remaining ticks";
}

TEST_F(Timer, RestartDropsTheHandlerAndKeepsTheClock)
{
    timerSetTickHandler(countTick);
    fakeNs += 500000000;
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 60);
    fakeNs += 300000000; // not counted: the restart measures from now
    timerStartup(120);
    // timerSetTickHandler returns the handler it replaces, so null here means none was left.
    EXPECT_EQ(timerSetTickHandler(nullptr), nullptr) << "timerStartup clears the handler";
    fakeNs += 100000000;
    timerAdvance();
    // 60 ticks from the first 500 ms and 12 from the last 100 ms; the 300 ms before the restart
    // are lost. The handler count stays at 60.
    EXPECT_EQ(totalclock.ticks, 72);
    EXPECT_EQ(handlerCalls, 60);
}

TEST_F(Timer, NegativeClockStoresTheFractionNegated)
{
    totalclock.ticks = -5;
    fakeNs += 4000000;
    timerAdvance();
    EXPECT_EQ(wholeOfFixed(), -5);
    // 4 ms is a fraction of 31457, or 0x7AE10000 in the low word; below zero its two's complement
    // 0x851F0000 is stored, while the high word remains -5.
    EXPECT_EQ((uint32_t)totalclock.fixed, (uint32_t) - (int32_t)(31457u << 16));
}

TEST_F(Timer, MillisecondClocksFollowTheSteadyClock)
{
    fakeNs = 1500000;
    // 1500000 ns is 1.5 ms; the integer clock drops the half.
    EXPECT_EQ(timerMilliseconds(), 1u);
    EXPECT_DOUBLE_EQ((double)timerMillisecondsPrecise(), 1.5);
}

TEST_F(Timer, FrameLimiterHoldsSixtyFramesASecond)
{
    timerMaxFps = 60;
    // 1000000 / 60, about 16666.7 counts. Requests come only every 1000 counts, hence the
    // tolerance of one frame either way.
    timerFramePeriod = (double)timerCounterFrequency() / 60.0;
    int frames = 0;
    // Frames requested every millisecond for two seconds; the first second settles the schedule.
    for (int ms = 0; ms < 2000; ms++)
    {
        fakeCounter = (uint64_t)ms * 1000;
        int due = timerFrameDue();
        if (ms >= 1000)
            frames += due;
    }
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
}

TEST_F(Timer, FrameLimiterRestartsAfterAStall)
{
    timerMaxFps = 60;
    timerFramePeriod = 16000; // counter units (microseconds here)
    fakeCounter = 1000000;
    EXPECT_EQ(timerFrameLimiter(), 1);
    // Only 1000 counts of the 16000 period pass before the second call, leaving the budget of
    // 15000 that the later steps are measured against.
    fakeCounter += 1000;
    EXPECT_EQ(timerFrameLimiter(), 1) << "the first interval sets the budget";
    fakeCounter += 10000;
    EXPECT_EQ(timerFrameLimiter(), 0) << "10 ms after a frame with a 15 ms budget";
    // 10000 + 5000 reaches the 15000 budget exactly, which is enough.
    fakeCounter += 5000;
    EXPECT_EQ(timerFrameLimiter(), 1);
    fakeCounter += 200000; // a stall of many periods
    EXPECT_EQ(timerFrameLimiter(), 1);
    fakeCounter += 1000;
    EXPECT_EQ(timerFrameLimiter(), 0) << "no catching up: the budget stays after a stall";
}

TEST_F(Timer, WithoutACapEveryFrameIsDue)
{
    timerMaxFps = 0;
    // A period this long would hold back every frame if it were consulted; a cap of 0 takes
    // precedence.
    timerFramePeriod = 1e12;
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(timerFrameDue(), 1);
}

TEST_F(Timer, BackendCvarFallsBackWhereThePlatformCannotServe)
{
    // The backend commands are tried on the real clocks, not on the fake ones from SetUp.
    timerSetSources(nullptr);
    ConsoleCapture capture;
    uint8_t savedFlags = sysCpuInfo.flags;

    osdExecuteLine("sys_timer 1");
    EXPECT_EQ(sys_timer, 0) << "value 1 names a backend this platform lacks";

    sysCpuInfo.flags = 0;
    // Discards the output of the previous command, so the search below sees only what this one
    // prints.
    capture.take();
    osdExecuteLine("sys_timer 4");
    EXPECT_EQ(sys_timer, 0);
    EXPECT_NE(capture.take().find("Invariant TSC support not detected.\n"), std::string::npos);

    osdExecuteLine("sys_timer 3");
    EXPECT_EQ(sys_timer, 3);
    EXPECT_NE(capture.take().find("Using \"std::chrono\" timer with 1000 MHz frequency\n"), std::string::npos);
    EXPECT_EQ(timerCounterFrequency(), 1000000000u);
    uint64_t a = timerReadCounter(), b = timerReadCounter();
    EXPECT_LE(a, b);

    // Sets the invariant-counter flag by hand, so the result does not depend on the processor
    // running the test.
    sysCpuInfo.flags = 1;
    osdExecuteLine("sys_timer 4");
    EXPECT_EQ(sys_timer, 4) << "with an invariant counter the time-stamp counter is served";
    EXPECT_EQ(timerCounterFrequency(), timerTscFrequency());

    // The flags and the timer choice are shared by the whole process, so both are put back for the
    // tests that follow.
    sysCpuInfo.flags = savedFlags;
    osdExecuteLine("sys_timer 0");
}

} // namespace
