// The frame-time display: frame rate of the last second with its settling extremes, game-update and round-trip times.
#include "overlays.h"

#include "baselayer.h"
#include "frame.h"
#include "mainloop.h"
#include "palette.h"
#include "settings.h"
#include "world.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <string>

// Times the gap between successive calls of Screen_DrawFrameTimes and prints it, with rates built
// from it, at the top right of the view window. Each call adds its gap to g_frameTimes; when at
// least 1000 ms have gathered, a new rate is worked out and may widen the extremes. Drawing comes
// before that update, so the printed rate is that of the last finished period. The lowest values
// start at the largest float and double so that the first sample replaces them.
FrameTimeState g_frameTimes = {0, 0, 0, 0, 0, FLT_MAX, 0, 0, DBL_MAX};
int32_t (*Screen_ServerRoundTripHook)(ServerRoundTrip *out) = nullptr;

namespace
{

// The whole text however long the figures make it (the lowest rate starts as a 40-digit number).
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    // The measuring pass uses up a, so the writing pass needs its own copy, taken before a is
    // read.
    va_list a;
    va_start(a, fmt);
    va_list b;
    va_copy(b, a);
    const int n = vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    // A failed measurement (n below 0) gives an empty string. Otherwise the second pass writes n
    // characters and its terminator falls on the string's own closing zero.
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0)
        vsnprintf(s.data(), (size_t)n + 1, fmt, b);
    va_end(b);
    return s;
}

// One line right-aligned on the view window's right edge, over its shadow one pixel to the right.
void line(const std::string &text, int32_t shadowRow, int32_t textRow, bool red)
{
    const bool small = xdim <= 640;
    // Each character is taken as 4 or 8 pixels wide: ten characters at 640 columns start 40 pixels
    // left of the edge.
    const int32_t w = (int32_t)text.size() * (small ? 4 : 8);
    const int32_t x = viewWindow.x2 - w;
    Screen_PrintText(x + 1, viewWindow.y1 + shadowRow, 0, -1, text.c_str(), small ? 1 : 0);
    Screen_PrintText(x, viewWindow.y1 + textRow, (int16_t)(red ? paletteRedIndex : paletteWhiteIndex), -1, text.c_str(),
                     small ? 1 : 0);
}

void drawLines(double delta)
{
    FrameTimeState &f = g_frameTimes;
    const int32_t level = g_settings.r_showfps;
#if THORNVEL_GL
    line(format("%d ms (%3d fps)", (int32_t)delta, (int32_t)f.rate), 2, 1, f.rate < 30);
#else
    line(format("%.1f ms, %5.1f fps", delta, (double)f.rate), 2, 1, f.rate < 30);
#endif
    if (level >= 2)
    {
#if THORNVEL_GL
        line(format("max fps: %3d", (int32_t)f.highest), 12, 10, f.highest < 30);
        line(format("min fps: %3d", (int32_t)f.lowest), 22, 20, f.lowest < 30);
#else
        line(format("max: %5.1f fps", (double)f.highest), 12, 10, f.highest < 30);
        line(format("min: %5.1f fps", (double)f.lowest), 22, 20, f.lowest < 30);
#endif
    }
    if (level >= 3)
    {
        const double update = g_gameUpdateTime;
        if (update > f.highestUpdate)
            f.highestUpdate = update;
        if (update < f.lowestUpdate)
            f.lowestUpdate = update;
#if THORNVEL_GL
        line(format("Game Update: %2u ms GU & Draw: %2u ms", (uint32_t)update, (uint32_t)g_gameUpdateAndDrawTime), 32,
             30, g_gameUpdateAndDrawTime >= 33);
        line(format("Min GU: %2u ms Max GU: %2u ms Avg GU: %5.2f ms", (uint32_t)f.lowestUpdate,
                    (uint32_t)f.highestUpdate, (double)g_gameUpdateAvgTime),
             42, 40, f.highestUpdate >= 33);
#else
        line(format("Game Update: %2.2f ms + draw: %2.2f ms", update, g_gameUpdateAndDrawTime), 32, 30,
             g_gameUpdateAndDrawTime >= 33);
        line(format("GU min/max/avg: %5.2f/%5.2f/%5.2f ms", f.lowestUpdate, f.highestUpdate,
                    (double)g_gameUpdateAvgTime),
             42, 40, f.highestUpdate >= 33);
#endif
        line(format("G_MoveActors(): %.3e ms", g_moveActorsTime), 52, 50, false);
        line(format("G_MoveWorld(): %.3e ms", g_moveWorldTime), 62, 60, false);
    }
    ServerRoundTrip rtt{};
    // The hook is optional, and its figures count only when it returns nonzero. The text shows
    // midpoints: last 60 and smoothed 40 print as 50.
    if (Screen_ServerRoundTripHook && Screen_ServerRoundTripHook(&rtt))
        line(format("%d +- %d ms", (int32_t)((rtt.last + rtt.smoothed) / 2),
                    (int32_t)((rtt.lastVariance + rtt.smoothedVariance) / 2)),
             32, 31, rtt.last > 200);
}

} // namespace

void Screen_ResetFrameTimes(void)
{
    g_frameTimes = FrameTimeState{};
    g_frameTimes.lowest = FLT_MAX;
    g_frameTimes.lowestUpdate = DBL_MAX;
}

void Screen_DrawFrameTimes(void)
{
    FrameTimeState &f = g_frameTimes;
    const double now = (double)timerMillisecondsPrecise();
    const double delta = now - f.last;
    f.accumulated += delta;
    // A clock that stepped back: the frame is neither shown nor counted.
    if (delta < 0)
    {
        // Without this the gap would stay negative until the clock passed its old reading.
        f.last = now;
        return;
    }
    if (g_settings.r_showfps != 0)
        drawLines(delta);
    if (f.accumulated >= 1000)
    {
        f.rate = (float)(f.frames * 1000 / f.accumulated);
        // The frame that closes a period skips the increment below, so counting starts at 1: ten
        // gaps of 100 ms make nine increments, frames is 10 and the rate 10.
        f.frames = 1;
        f.accumulated = 0;
        if (g_settings.r_showfps > 1)
        {
            if (f.rate > f.highest)
                f.highest = f.rate;
            if (f.rate < f.lowest)
                f.lowest = f.rate;
            if (++f.periods >= g_settings.r_showfpsperiod)
            {
                // Pulls the extremes halfway to the present, so an old spike fades: a highest of
                // 120 at a rate of 60 becomes 90.
                f.highest = (f.highest + f.rate) / 2;
                f.lowest = (f.lowest + f.rate) / 2;
                f.highestUpdate = (f.highestUpdate + g_gameUpdateTime) / 2;
                f.lowestUpdate = (f.lowestUpdate + g_gameUpdateTime) / 2;
                f.periods = 0;
            }
        }
    }
    else
        f.frames++;
    f.last = now;
}
