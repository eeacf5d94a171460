// The frame-time display on a millisecond clock the test moves: the lines per level, their places and colours,
// the counting per second, a clock that steps back, and the settling extremes.
#include "overlayfixture.h"

#include <cfloat>

namespace
{

using overlaytest::TextCall;
using overlaytest::texts;

struct FrameTimes : overlaytest::OverlayWorld
{
    int32_t savedWhite = paletteWhiteIndex, savedRed = paletteRedIndex;

    void SetUp() override
    {
        OverlayWorld::SetUp();
        viewWindow.x1 = 0;
        viewWindow.y1 = 8;
        viewWindow.x2 = 319;
        paletteWhiteIndex = 31;
        paletteRedIndex = 40;
        g_gameUpdateTime = 0;
        g_gameUpdateAndDrawTime = 0;
        g_gameUpdateAvgTime = -1;
    }

    void TearDown() override
    {
        paletteWhiteIndex = savedWhite;
        paletteRedIndex = savedRed;
        xdim = world.width;
        OverlayWorld::TearDown();
    }

    // One frame at the clock time ms; the text calls it drew (shadows apart).
    std::vector<TextCall> at(uint64_t ms)
    {
        nullPlatformMilliseconds = ms;
        texts().clear();
        Screen_DrawFrameTimes();
        std::vector<TextCall> shown;
        for (const TextCall &t : texts())
            if (t.colour != 0)
                shown.push_back(t);
        return shown;
    }
};

TEST_F(FrameTimes, LinesPerLevelRightAlignedOverTheirShadows)
{
    // Level 1 before the first completed second: 0.0 fps, red below 30, the small font on a 320-wide screen.
    g_settings.r_showfps = 1;
    at(1000);
    std::vector<TextCall> shown = at(1016);
    ASSERT_EQ(shown.size(), 1u);
#if THORNVEL_GL
    EXPECT_EQ(shown[0].text, "16 ms (  0 fps)");
#else
    EXPECT_EQ(shown[0].text, "16.0 ms,   0.0 fps");
#endif
    EXPECT_EQ(shown[0].colour, 40);
    EXPECT_EQ(shown[0].small, 1);
    EXPECT_EQ(shown[0].x, 319 - 4 * (int32_t)shown[0].text.size());
    EXPECT_EQ(shown[0].y, 8 + 1);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[0].colour, 0);
    EXPECT_EQ(texts()[0].x, shown[0].x + 1);
    EXPECT_EQ(texts()[0].y, 8 + 2);

    // Level 3: every line at its row; the lowest rate prints whole however long it is.
    g_settings.r_showfps = 3;
    g_gameUpdateTime = 40;
    g_gameUpdateAndDrawTime = 12.5;
    g_gameUpdateAvgTime = 3.25f;
    shown = at(1032);
    std::vector<int32_t> rows;
    for (const TextCall &t : shown)
        rows.push_back(t.y - 8);
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 10, 20, 30, 40, 50, 60}));
#if !THORNVEL_GL
    char lowest[64];
    snprintf(lowest, sizeof lowest, "min: %5.1f fps", (double)FLT_MAX);
    EXPECT_EQ(shown[2].text, lowest);
    EXPECT_GT(shown[2].text.size(), 40u);
    EXPECT_EQ(shown[3].text, "Game Update: 40.00 ms + draw: 12.50 ms");
    EXPECT_EQ(shown[4].text, "GU min/max/avg: 40.00/40.00/ 3.25 ms");
    EXPECT_EQ(shown[5].text, "G_MoveActors(): 0.000e+00 ms");
#endif
    EXPECT_EQ(shown[3].colour, 31) << "drawing under 33 ms";
    EXPECT_EQ(shown[4].colour, 40) << "an update of 40 ms";
    EXPECT_EQ(shown[6].colour, 31);
}

TEST_F(FrameTimes, FontByScreenWidth)
{
    g_settings.r_showfps = 1;
    for (const auto &[width, small] : {std::pair{640, 1}, std::pair{641, 0}})
    {
        xdim = width;
        viewWindow.x2 = width - 1;
        const std::vector<TextCall> shown = at(2000 + (uint64_t)width);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].small, small) << width;
        EXPECT_EQ(shown[0].x, width - 1 - (small ? 4 : 8) * (int32_t)shown[0].text.size());
    }
}

TEST_F(FrameTimes, RoundTripLineOfANetworkClient)
{
    Screen_ServerRoundTripHook = [](ServerRoundTrip *out)
    {
        *out = {250, 150, 10, 21};
        return (int32_t)1;
    };
    g_settings.r_showfps = 3;
    const std::vector<TextCall> shown = at(100);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.back().text, "200 +- 15 ms");
    EXPECT_EQ(shown.back().y, 8 + 31) << "over the game-update line at row 30";
    EXPECT_EQ(shown.back().colour, 40) << "the last round trip is above 200";
}

TEST_F(FrameTimes, CountsFramesPerSecondAndSkipsABackwardStep)
{
    // Frames every 100 ms: the frame at 1000 ends the first second with the 10 frames before it.
    for (uint64_t t = 0; t <= 900; t += 100)
        at(t);
    EXPECT_EQ(g_frameTimes.frames, 10);
    at(1000);
    EXPECT_FLOAT_EQ(g_frameTimes.rate, 10.0f);
    EXPECT_EQ(g_frameTimes.frames, 1);
    EXPECT_EQ(g_frameTimes.accumulated, 0);

    // A step back of 50 ms: neither drawn nor counted, and the period's time shrinks by it.
    g_settings.r_showfps = 1;
    at(1200);
    EXPECT_EQ(g_frameTimes.frames, 2);
    EXPECT_TRUE(at(1150).empty());
    EXPECT_EQ(g_frameTimes.frames, 2);
    EXPECT_DOUBLE_EQ(g_frameTimes.accumulated, 150);
    EXPECT_DOUBLE_EQ(g_frameTimes.last, 1150);
}

TEST_F(FrameTimes, ExtremesSettleTowardTheCurrentRate)
{
    g_settings.r_showfps = 2;
    struct Case
    {
        int32_t period;
        std::vector<float> highest, lowest; // after each of three seconds at 10, 20 and 5 fps
    } cases[] = {
        {0, {10, 20, 12.5f}, {10, 15, 5}},
        {2, {10, 20, 20}, {10, 15, 5}},
    };
    for (const Case &c : cases)
    {
        Screen_ResetFrameTimes();
        g_settings.r_showfpsperiod = c.period;
        uint64_t t = 0;
        at(t);
        std::vector<float> highest, lowest;
        for (int32_t fps : {10, 20, 5})
        {
            // fps frames in the second, the last of them ending it.
            for (int32_t i = 0; i < fps; i++)
            {
                t += (uint64_t)(1000 / fps);
                at(t);
            }
            highest.push_back(g_frameTimes.highest);
            lowest.push_back(g_frameTimes.lowest);
        }
        EXPECT_EQ(highest, c.highest) << "period " << c.period;
        EXPECT_EQ(lowest, c.lowest) << "period " << c.period;
    }
}

} // namespace
