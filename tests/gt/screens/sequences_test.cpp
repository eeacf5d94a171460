// The sequences' building blocks: fades with their Space key and step faults, the waits, the sequel's level-end
// picture and the loading screen's layouts and bar.
#include "sequencefixture.h"

#include "levelsetup.h"
#include "palette.h"

#include <climits>
#include <map>
#include <set>

namespace
{
// Checks the helpers that the sequences are built from by running them under a simulated clock and
// counting event pumps, fade values and recorded tile calls. Most tests walk a table of cases, set
// the globals a helper reads, clear the records, call it and compare. The records pile up between
// calls, so pumps, fadeAtPump or hudtest::calls() must be emptied before a case that counts them.
// The two member functions and range() turn raw records and step rules into values that can be
// compared directly.
struct Helpers : seqtest::Sequence
{
    // The distinct fade intensities in the order the pumps saw them.
    std::vector<int32_t> fadeSteps() const
    {
        // Only neighbouring repeats are merged: 0, 0, 28, 28 gives 0, 28, while a value that comes
        // back later is listed again. A fade that reverses would thus remain visible.
        std::vector<int32_t> out;
        for (int32_t f : fadeAtPump)
            if (out.empty() || out.back() != f)
                out.push_back(f);
        return out;
    }
    // Glyphs drawn per text row (by y), the background and bar tiles left out.
    static std::map<int32_t, int32_t> textRows(void)
    {
        std::map<int32_t, int32_t> rows;
        // Screen coordinates are 16.16 fixed point, so the shift by 16 gives the whole layout row.
        // Counting glyphs per row checks the layout without fixing the letters or their x
        // positions.
        for (const hudtest::TileCall &c : hudtest::calls())
            if (c.tile != LOADSCREEN && c.tile != 929)
                rows[c.y >> 16]++;
        return rows;
    }
};

// Lists the values from start to end, end included when a step lands on it. range(0, 252, 28) has
// ten values and range(252, 0, -4) has 64. The step must not be 0, since a start at or above the
// end would then loop forever.
std::vector<int32_t> range(int32_t start, int32_t end, int32_t step)
{
    std::vector<int32_t> v;
    for (int32_t i = start; step > 0 ? i <= end : i >= end; i += step)
        v.push_back(i);
    return v;
}
} // namespace

TEST_F(Helpers, FadeStepwiseWalksItsSteps)
{
    struct Case
    {
        const char *what;
        uint8_t fadeSwitch;
        bool spaceHeld;
        int32_t start, end, step;
        int32_t pumps;              // event pumps the fade takes
        std::vector<int32_t> steps; // intensities the pumps see
        int32_t last;               // the fade left behind
    } cases[] = {
        {"out in steps of 28", 1, false, 0, 252, 28, 40, range(0, 252, 28), 252},
        {"in in steps of -4", 1, false, 252, 0, -4, 256, range(252, 0, -4), 0},
        {"switch off", 0, false, 0, 252, 28, 0, {}, 99},
        {"Space held", 1, true, 0, 252, 28, 0, {}, 252},
        {"step 0 is one fade to the end", 1, false, 0, 252, 0, 4, {252}, 252},
        {"a step of the wrong sign is one fade to the end", 1, false, 252, 0, 28, 4, {0}, 0},
    };
    for (const Case &c : cases)
    {
        g_sequence.screenFade = c.fadeSwitch;
        // The value 99 is none of the fade targets. Finding it afterwards proves that a
        // switched-off fade did not touch the palette.
        paletteSetFade(0, 0, 0, 99);
        keyStatus[0x39] = c.spaceHeld ? 1 : 0;
        pumps = 0;
        fadeAtPump.clear();
        Screen_FadeStepwise(0, 0, 0, c.start, c.end, c.step);
        EXPECT_EQ(c.pumps, pumps) << c.what;
        EXPECT_EQ(c.steps, fadeSteps()) << c.what;
        EXPECT_EQ(c.last, paletteFadeIntensity) << c.what;
        // Only the held case gives this check weight, as the key is already 0 in the others. A key
        // left set would cut the next fade short as well.
        EXPECT_EQ(0, keyStatus[0x39]) << c.what << ": Space is consumed";
    }
    // After Space the next fade runs normally.
    g_sequence.screenFade = 1;
    pumps = 0;
    Screen_FadeStepwise(0, 0, 0, 0, 252, 28);
    EXPECT_EQ(40, pumps);
}

TEST_F(Helpers, FadeWaitsOneTicUnlessTheClockWouldOverflow)
{
    const struct
    {
        int32_t clock;
        int32_t step;
        // The wait is four ticks. From 100 in steps of 3 the clock reads 103, then 106, hence two
        // pumps. INT_MAX - 4 can still hold the sum, INT_MAX - 3 cannot. The overflow cases use a
        // stopped clock, so a wait that did start would never end.
        int32_t pumps;
    } cases[] = {{0, 1, 4}, {100, 3, 2}, {INT_MAX - 4, 1, 4}, {INT_MAX - 3, 0, 1}, {INT_MAX, 0, 1}};
    for (const auto &c : cases)
    {
        setClock(c.clock);
        clockStep = c.step;
        pumps = 0;
        Screen_FadeToAndWait(0, 0, 0, 63);
        EXPECT_EQ(c.pumps, pumps) << "clock " << c.clock;
        EXPECT_EQ(63, paletteFadeIntensity);
    }
}

TEST_F(Helpers, FullScreenTileFadeDrawsAtEachStep)
{
    g_sequence.screenFade = 0;
    Screen_FadeFullScreenTile(252, 0, -28, (int16_t)DBASTION);
    // From 252 down to 0 in steps of 28 there are ten intensities, both ends counted. With the
    // fade switch off the tile is still drawn for each, but nothing is pumped.
    const auto drawn = hudtest::callsOf(DBASTION);
    EXPECT_EQ(10u, drawn.size()) << "once per intensity, without presenting";
    EXPECT_EQ(0, pumps);
    for (const auto &c : drawn)
    {
        EXPECT_EQ(74, c.orientation);
        EXPECT_EQ(160 << 16, c.x);
        EXPECT_EQ(100 << 16, c.y);
        EXPECT_EQ(65536, c.zoom);
        EXPECT_EQ(319, c.cx2);
        EXPECT_EQ(199, c.cy2);
    }
    g_sequence.screenFade = 1;
    g_settings.hud_bgstretch = 1;
    hudtest::calls().clear();
    Screen_FadeFullScreenTile(0, 252, 28, (int16_t)DBASTION);
    EXPECT_EQ(10u, hudtest::callsOf(DBASTION).size());
    // The stretched form adds 1024 to the plain orientation: 74 + 1024 = 1098.
    EXPECT_EQ(1098, hudtest::callsOf(DBASTION)[0].orientation);
    EXPECT_EQ(40, pumps);
    EXPECT_EQ(252, paletteFadeIntensity);
}

TEST_F(Helpers, WaitsEndOnInput)
{
    keyAt(50);
    Screen_WaitForKey();
    EXPECT_EQ(50, totalclock.ticks);
    // The key that ended the wait must be used up, or the next wait would return at once.
    EXPECT_FALSE(MenuInput_AnyPending());

    soundLength = 20;
    const int32_t before = (int32_t)pumps;
    EXPECT_EQ(0, Screen_PlaySoundUntilKey(288));
    EXPECT_EQ(20, (int32_t)pumps - before) << "until the sound ends";
    // Five ticks is well inside the sound's length of 20, so the key arrives first and the result
    // is 1 instead of 0.
    keyAt(totalclock.ticks + 5);
    EXPECT_EQ(1, Screen_PlaySoundUntilKey(289));
    EXPECT_FALSE(MenuInput_AnyPending());
    EXPECT_EQ((std::vector<std::string>{"play 288", "play 289"}), plays());
}

TEST_F(Helpers, LevelEndBackgroundByVolumeAndLevel)
{
    useGame(0xC0);
    const struct
    {
        // In volume 0, levels 1 to 6 map to level - 1, and levels 0 and 7 share offset 6. In the
        // other volumes the offset is level + 6: level 3 of volume 2 gives 9.
        int32_t volume, level, offset;
    } cases[] = {{0, 1, 0}, {0, 6, 5}, {0, 0, 6}, {0, 7, 6}, {1, 1, 7}, {1, 6, 12}, {1, 7, -1}, {2, 3, 9}};
    for (const auto &c : cases)
    {
        hudtest::calls().clear();
        g_settings.episode = c.volume;
        g_settings.level = c.level;
        // The stretch setting is switched on so that the fixed orientation 202 below shows it is
        // ignored here.
        g_settings.hud_bgstretch = 1;
        Screen_DrawLevelEndBackground();
        ASSERT_EQ(1u, hudtest::calls().size());
        EXPECT_EQ(GTTILE8624 + c.offset, hudtest::calls()[0].tile) << c.volume << "/" << c.level;
        EXPECT_EQ(202, hudtest::calls()[0].orientation) << "never the stretched form";
    }
}

TEST_F(Helpers, LoadingScreenLayouts)
{
    static char levelName[] = "E1";
    struct Case
    {
        const char *what;
        int32_t game;
        int32_t demo;
        const char *userMap;
        int32_t volume, level, finalLevel;
        std::map<int32_t, int32_t> rows; // glyphs per row, the status text's row 180 included
    } cases[] = {
        {"first game", 0x01, 0, "", 0, 0, 0, {{90 - 12, 7}, {114 - 12, 2}, {180, 4}}},
        {"GT", 0x40, 0, "", 1, 0, 0, {{90 - 12, 8}, {180, 4}}},
        {"GT closing level", 0x40, 0, "", 0, 0, 1, {{90 - 12, 8}, {114 - 12, 15}, {180, 4}}},
        {"HT base line", 0xC0, 0, "", 0, 0, 0, {{140 - 12, 8}, {164 - 12, 2}, {180, 4}}},
        {"GT user map", 0x40, 0, "my.map", 0, 7, 0, {{90 - 12, 15}, {110 - 12, 6}, {180, 4}}},
        {"user map", 0x01, 0, "my.map", 0, 7, 0, {{90 - 12, 14}, {100, 6}, {180, 4}}},
        {"a level 7 of another volume", 0x01, 0, "my.map", 1, 7, 0, {{90 - 12, 7}, {180, 4}}},
        {"demo playback", 0x01, 2, "", 0, 0, 0, {{105 - 12, 10}, {180, 4}}},
        {"demo playback in HT", 0xC0, 2, "", 0, 0, 0, {{155 - 12, 7}, {180, 4}}},
    };
    for (const Case &c : cases)
    {
        useGame(c.game);
        hudtest::calls().clear();
        g_levels[0].name = levelName;
        g_settings.demoMode = c.demo;
        snprintf(g_bootMapName, sizeof(g_bootMapName), "%s", c.userMap);
        g_settings.episode = c.volume;
        g_settings.level = c.level;
        g_gtFinalLevel = c.finalLevel;
        // The palette is set again for each case because drawing resets it to 0 except during demo
        // playback.
        player().viewPalette = 5;
        Screen_DrawLoadingScreen("text", 50);
        EXPECT_EQ(c.rows, textRows()) << c.what;
        EXPECT_EQ(1u, hudtest::callsOf(LOADSCREEN).size()) << c.what;
        EXPECT_EQ(c.demo == 2 ? 5 : 0, player().viewPalette) << c.what << ": the palette";
        EXPECT_EQ(c.demo == 2 ? 0u : 4u, hudtest::callsOf(929).size()) << c.what << ": the bar";
    }
}

TEST_F(Helpers, LoadingBarClipsAtItsShare)
{
    const struct
    {
        // The expected clips fit nine tenths of the width times the percentage, less one and not
        // below 0. For 640 at 100 % that is 576 - 1 = 575; for 1920 at 37 % it is 639 - 1 = 638.
        int32_t width, percent, clip;
    } cases[] = {{640, 100, 575}, {640, 0, 0}, {320, 50, 143}, {1920, 37, 638}, {320, -1, -1}};
    for (const auto &c : cases)
    {
        xdim = c.width;
        ydim = c.width * 3 / 4;
        hudtest::calls().clear();
        Screen_DrawLoadingScreen("Loaded 50% (1/2 textures)", c.percent);
        const auto bar = hudtest::callsOf(929);
        if (c.clip < 0)
        {
            EXPECT_TRUE(bar.empty()) << "no bar at -1";
            continue;
        }
        ASSERT_EQ(4u, bar.size());
        // The bar is two tiles set 128 units apart, drawn twice. The darker pair at shade 15 comes
        // first, one unit right and down, so the bright pair lies over it like a bar over its
        // shadow.
        const int32_t expect[4][3] = {{31, 145, 15}, {159, 145, 15}, {30, 144, 0}, {158, 144, 0}};
        for (int i = 0; i < 4; i++)
        {
            EXPECT_EQ(expect[i][0] << 16, bar[i].x);
            EXPECT_EQ(expect[i][1] << 16, bar[i].y);
            EXPECT_EQ(expect[i][2], bar[i].shade);
            EXPECT_EQ(26, bar[i].orientation);
            EXPECT_EQ(0, bar[i].cx1);
            EXPECT_EQ(c.clip, bar[i].cx2) << c.width << " at " << c.percent << "%";
            EXPECT_EQ(ydim - 1, bar[i].cy2);
        }
    }
}

TEST_F(Helpers, PrecacheShowsItsProgressAboveEightBits)
{
    const struct
    {
        int32_t bpp;
        bool shown;
    } cases[] = {{8, false}, {32, true}};
    for (const auto &c : cases)
    {
        videoBpp = c.bpp;
        clockStep = 31; // more than 30 ticks between two pumps: every chance to draw is taken
        hudtest::calls().clear();
        console.take();
        Game_PrecacheTiles();
        const auto bars = hudtest::callsOf(929);
        EXPECT_EQ(c.shown, !hudtest::callsOf(LOADSCREEN).empty()) << c.bpp << " bits";
        // A picture has four bar pieces, so eight pieces mean at least two pictures.
        EXPECT_EQ(c.shown, bars.size() >= 8) << c.bpp << " bits: more than one picture of progress";
        // Four bar pieces per picture, each clipped further right than the last picture's.
        for (size_t i = 4; i < bars.size(); i += 4)
            EXPECT_GT(bars[i].cx2, bars[i - 4].cx2) << "the percentage only grows";
    }
    videoBpp = 8;
}
