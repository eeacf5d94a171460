// The SDL 1.2 layer's clocks on injected millisecond and counter sources: the engine clock's advance, the
// high-resolution milliseconds, the r_maxfps change and the frame limiter with its pending frame.
#include "sdl12_fixture.h"

#include "drawrooms.h"

#include <gtest/gtest.h>

namespace
{

uint32_t fakeMilliseconds = 0;
uint64_t fakeCounter = 0;
uint32_t readMilliseconds(void)
{
    return fakeMilliseconds;
}
uint64_t readCounter(void)
{
    return fakeCounter;
}

class Sdl12Timer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platformStart();
        timerReset();
        fakeMilliseconds = 0;
        fakeCounter = 0;
        const TimerSources12 sources = {readMilliseconds, readCounter, 1, 1};
        timerSetSources(&sources);
        totalclock = {};
        timerMaxFps = 0;
        timer12.nextFrame = 0;
        timer12.frameInterval = 17;
        timer12.pendingFrames = 0;
    }
    void TearDown() override
    {
        timerReset();
        timerSetSources(nullptr);
        timerMaxFps = 0;
    }
    // 1 when the call showed a frame.
    static int limiterShowed(int *result)
    {
        renderFrameClean = 0;
        *result = timerFrameLimiter();
        return renderFrameClean;
    }
};

} // namespace

TEST_F(Sdl12Timer, StartupOnceAndTheReset)
{
    fakeMilliseconds = 5000;
    EXPECT_EQ(timerStartup(120), 0);
    EXPECT_EQ(timer12.divisor, 1000);
    EXPECT_EQ(timerTickRate(), 120);
    EXPECT_EQ(timer12.lastTicks, 600) << "time before start-up is not counted";
    EXPECT_EQ(timerStartup(60), 0);
    EXPECT_EQ(timerTickRate(), 120) << "a second start-up leaves the first rate";
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, 0);
    timerReset();
    EXPECT_EQ(timer12.divisor, 0);
    fakeCounter = 123456789;
    EXPECT_EQ(timerMillisecondsPrecise(), 0) << "no scale after the reset";
    timerAdvanceIfStarted();
    EXPECT_EQ(totalclock.ticks, 0);
    EXPECT_EQ(timerStartup(60), 0);
    EXPECT_EQ(timerTickRate(), 60) << "after the reset start-up runs in full";
}

TEST_F(Sdl12Timer, AdvanceByWholeTicks)
{
    EXPECT_EQ(timerMillisecondsPrecise(), 0) << "0 before start-up";
    fakeMilliseconds = 1000;
    timerStartup(120);
    struct Step
    {
        uint32_t ms;
        int32_t clock, last;
    } steps[] = {
        {1008, 0, 120},   // under 8 1/3 ms: nothing moves
        {1009, 1, 121},   // 1009 x 120 / 1000 = 121.08
        {1016, 1, 121},   // 121.92: the fraction carries
        {1017, 2, 122},   // 122.04
        {2017, 122, 242}, // a pause of one second: 120 ticks at once
        {2017, 122, 242},
    };
    for (const Step &s : steps)
    {
        fakeMilliseconds = s.ms;
        timerAdvance();
        EXPECT_EQ(totalclock.ticks, s.clock) << "at " << s.ms << " ms";
        EXPECT_EQ(timer12.lastTicks, s.last) << "at " << s.ms << " ms";
        EXPECT_EQ(totalclock.fixed >> 32, totalclock.ticks) << "both words move together";
    }
    timerSetTickHandler(nullptr);
    EXPECT_EQ(timerSetTickHandler(nullptr), nullptr);
}

TEST_F(Sdl12Timer, WrapOfTheMillisecondCounterRebases)
{
    fakeMilliseconds = 0xFFFFFF00u;
    timerStartup(120);
    fakeMilliseconds = 0xFFFFFFF0u;
    timerAdvance();
    const int32_t before = totalclock.ticks;
    EXPECT_EQ(before, 29); // the whole ticks between 515396044.8 and 515396073.6
    fakeMilliseconds = 20; // the counter wrapped
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, before) << "no step backwards";
    fakeMilliseconds = 1020;
    timerAdvance();
    EXPECT_EQ(totalclock.ticks, before + 120) << "and the clock runs on";
}

TEST_F(Sdl12Timer, CounterFrequencyAndMilliseconds)
{
    struct Case
    {
        uint32_t numer, denom;
        uint64_t frequency;
    } cases[] = {{1, 1, 1000000000u}, {125, 3, 24000000u}, {3, 125, 41666666666u}};
    for (const Case &c : cases)
    {
        const TimerSources12 sources = {readMilliseconds, readCounter, c.numer, c.denom};
        timerSetSources(&sources);
        EXPECT_EQ(timerCounterFrequency(), c.frequency) << c.numer << "/" << c.denom;
    }
    const TimerSources12 sources = {readMilliseconds, readCounter, 1, 1};
    timerSetSources(&sources);
    timerStartup(120);
    fakeCounter = 2500000000u;
    EXPECT_DOUBLE_EQ((double)timerMillisecondsPrecise(), 2500.0);
}

TEST_F(Sdl12Timer, MaxFpsChange)
{
    struct Case
    {
        int32_t value, stored;
        uint64_t interval;
    } cases[] = {{0, 0, 0}, {20, 30, 33333333}, {5000, 1000, 1000000}, {60, 60, 16666666}, {-5, 30, 33333333}};
    for (const Case &c : cases)
    {
        EXPECT_EQ(timerSetMaxFps(c.value), c.stored) << c.value;
        EXPECT_EQ(timerMaxFps, c.stored);
        EXPECT_EQ(timer12.frameInterval, c.interval) << c.value;
    }
}

TEST_F(Sdl12Timer, UnlimitedLimiterShowsThePreviousFrame)
{
    int result = 0;
    EXPECT_EQ(limiterShowed(&result), 0) << "the first call shows nothing";
    EXPECT_EQ(result, 1);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(limiterShowed(&result), 1) << "every later call shows the frame drawn since the previous one";
        EXPECT_EQ(result, 1);
    }
}

// A screen that shows the frame it drew after the limiter's answer has shown the held-back frame: the next call
// shows nothing (a second swap would bring up the stale back buffer), the one after that the next frame again.
TEST_F(Sdl12Timer, AFrameTheCallerShowsIsNotShownAgain)
{
    int result = 0;
    limiterShowed(&result);
    ASSERT_EQ(result, 1);
    showframe(0);
    EXPECT_EQ(limiterShowed(&result), 0) << "the frame was shown by its screen";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(limiterShowed(&result), 1) << "a frame left to the limiter is shown at its next call";
}

TEST_F(Sdl12Timer, LimitedSchedule)
{
    timerSetMaxFps(100); // 10 ms
    struct Step
    {
        uint64_t now;
        int result, showed;
        uint64_t next;
    } steps[] = {
        {1000, 1, 0, 10000000},     // first call: due (next was 0); one interval on from 0 is still ahead
        {2000, 0, 1, 10000000},     // shows the pending frame, not due yet
        {10001000, 1, 0, 20000000}, // due: the next one interval on
        {20001000, 1, 1, 30000000},
        {55000000, 1, 1, 65000000}, // more than two intervals late: one frame, a fresh schedule from now
        {56000000, 0, 1, 65000000}, // no burst of catch-up frames
        {64999999, 0, 0, 65000000},
    };
    for (const Step &s : steps)
    {
        fakeCounter = s.now;
        int result = 0;
        EXPECT_EQ(limiterShowed(&result), s.showed) << "at " << s.now;
        EXPECT_EQ(result, s.result) << "at " << s.now;
        EXPECT_EQ(timer12.nextFrame, s.next) << "at " << s.now;
    }
    EXPECT_EQ(timerFrameDue(), 0);
    fakeCounter = 65000000;
    EXPECT_EQ(timerFrameDue(), 1);
}

TEST_F(Sdl12Timer, IntervalBeforeMaxFpsIsSetIsSeventeen)
{
    timerMaxFps = 60; // as configured, but never passed through the change
    fakeCounter = 100;
    int result = 0;
    limiterShowed(&result);
    EXPECT_EQ(timer12.nextFrame, 117u);
    fakeCounter = 116;
    limiterShowed(&result);
    EXPECT_EQ(result, 0);
    fakeCounter = 117;
    limiterShowed(&result);
    EXPECT_EQ(result, 1);
}
