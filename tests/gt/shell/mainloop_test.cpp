// The frame loop's timing on a clock the tests set by hand: tic batches, the clock step of a tic, the frame
// fraction at several display rates, and the game tic's counters, random draw and team rules.
#include "gamestate.h"
#include "gametic.h"
#include "mainloop.h"

#include "actordata.h"
#include "network.h"
#include "playerstate.h"
#include "tilelabels.h"

#include "baselayer.h"
#include "maprecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A single-player game in progress with every clock at 0.
struct FrameLoop : ::testing::Test
{
    // GoogleTest runs this before each test, and the first test also calls it between its cases.
    // The game type and the quote times aren't reset here, so the tests that change them put them
    // back at their end.
    void SetUp() override
    {
        memset(&totalclock, 0, sizeof(totalclock));
        memset(&g_lastTicClock, 0, sizeof(g_lastTicClock));
        memset(&g_lockClock, 0, sizeof(g_lockClock));
        g_settings.playerCount = 1;
        g_settings.pause = 0;
        g_settings.helpScreen = 0;
        g_settings.demoMode = 0;
        g_settings.cl_idplayers = 0;
        g_netServerHost = nullptr;
        g_myPlayer = 0;
        g_viewPlayer = 0;
        for (int32_t &n : g_playerListNext)
            n = -1;
        Player_Allocate(0);
        ps().modeFlags = PLAYERMODE_GAME;
        ps().spriteIndex = -1;
        g_player[0].inputFifoEnd = 0;
        g_inputReadPos = 0;
        g_ticsEnabled = 1;
        // With this at 0 the batch check refuses to run, however far the clock is ahead.
        g_frameDrawnSinceTics = 1;
        g_moveThingsCount = 0;
        g_randomSeed = 0;
        // An empty world: the tic's world update walks the sprite lists.
        spriteListsInitDefault();
    }
    static PlayerState &ps() { return *g_playerState[0]; }
    // Sets the clock to whole ticks plus a fraction of 1/65536 ticks.
    static void setClock(int32_t ticks, uint32_t fraction16 = 0)
    {
        totalclock.ticks = ticks;
        // Whole ticks fill the upper 32 bits and the fraction the top half of the lower 32, so 3
        // ticks and 58982 give 3 + 58982/65536, about 3.9. A fraction of 65536 or more would lose
        // its upper bits in the shift.
        totalclock.fixed = (int64_t)(((uint64_t)(uint32_t)ticks << 32) | (fraction16 << 16));
    }
    // One pass of the frame loop's tic step; the number of tics it ran.
    static int32_t runDueTics(void)
    {
        // The result is a difference, so earlier tics in the same test don't matter. A batch that
        // runs while a menu holds the game adds nothing to this counter and would show as 0.
        const int32_t before = g_moveThingsCount;
        if (Game_TicBatchDue())
            Game_RunTicBatch();
        return g_moveThingsCount - before;
    }
};

TEST_F(FrameLoop, ATicRunsOnceTheClockIsFourTicksAhead)
{
    struct Case
    {
        int32_t ticks;
        uint32_t fraction;
        int32_t tics;
    } cases[] = {
        {3, 58982, 0}, // 3.9 ticks
        {4, 0, 1},     {7, 65535, 1}, {8, 0, 2}, {12, 0, 3},
    };
    for (const Case &c : cases)
    {
        // Each case needs clocks at 0 and a drawn frame. Without this the 4-tick case would leave
        // the last tic clock at 4, and the next case, just under 8, would be less than a tic
        // ahead.
        SetUp();
        setClock(c.ticks, c.fraction);
        EXPECT_EQ(c.tics, runDueTics()) << c.ticks << " ticks and " << c.fraction << "/65536";
        EXPECT_EQ(c.tics * 4, g_lastTicClock.ticks) << "the last tic clock follows the tics";
        EXPECT_EQ(c.tics * 4, g_lockClock.ticks) << "game time advances 4 ticks a tic";
    }
}

TEST_F(FrameLoop, NoTicsWithoutAFrameDrawnSinceTheLastBatch)
{
    setClock(8);
    EXPECT_EQ(2, runDueTics());
    EXPECT_EQ(0, g_frameDrawnSinceTics);
    // The clock is again 8 ticks past the last tic, enough for two tics, so the drawn-frame flag
    // alone stops the batch. The ticks aren't lost: both tics run once the flag is set.
    setClock(16);
    EXPECT_EQ(0, runDueTics()) << "a frame must be drawn between two batches";
    g_frameDrawnSinceTics = 1;
    EXPECT_EQ(2, runDueTics());
}

TEST_F(FrameLoop, AMenuHoldsTheSinglePlayerGame)
{
    ps().modeFlags = PLAYERMODE_GAME | PLAYERMODE_MENU;
    setClock(12);
    EXPECT_FALSE(Game_TicsAllowed());
    EXPECT_EQ(0, runDueTics());
    // In the batch itself the game stands still, while the input and the clock bookkeeping go on.
    Game_RunTicBatch();
    EXPECT_EQ(0, g_moveThingsCount);
    // The direct call skips the due check, and the last tic clock moves by one tic of 4, not up to
    // the clock's 12.
    EXPECT_EQ(4, g_lastTicClock.ticks);
    EXPECT_EQ(1, g_player[0].inputFifoEnd);
    EXPECT_EQ(65536, Game_InterpolationFraction()) << "a held game is drawn at its last tic";
}

TEST_F(FrameLoop, AddingATicKeepsTheUpperFractionBits)
{
    TickClock c = {};
    c.ticks = 9;
    c.fixed = (int64_t)(((uint64_t)9 << 32) | 0xABCD1234u);
    Game_ClockAddTic(&c);
    EXPECT_EQ(13, c.ticks);
    EXPECT_EQ((int64_t)(((uint64_t)13 << 32) | 0xABCD0000u), c.fixed);
}

TEST(FrameFraction, StepsOncePerDisplayFrame)
{
    // At 60 Hz a frame lasts 2 ticks, half of a 4-tick tic, so the fraction steps 0, 32768, 65536.
    // At 144 Hz a frame is 54613.3 units; the division cuts that to 54613 and the added 1 carries
    // the delta over the step, giving 65536 * 30 / 144 = 13653.
    struct Case
    {
        int32_t rate;
        int64_t delta; // 16.16 ticks since the last tic
        int32_t fraction;
    } cases[] = {
        {60, 0, 0},
        {60, 2 * 65536 - 1, 0},
        {60, 2 * 65536, 32768},
        {60, 4 * 65536, 65536},
        {60, 9 * 65536, 65536}, // clamped
        {144, 65536 * 120 / 144 + 1, 13653},
        {144, 2 * 65536 * 120 / 144 + 1, 27306},
        {-1, 2 * 65536, 32768}, // no rate known: 60
        {0, 2 * 65536, 32768},  // a rate of 0 from the configuration: 60
        {60, -65536, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fraction, Game_FractionOfDelta(c.delta, c.rate)) << c.rate << " Hz, delta " << c.delta;
}

TEST_F(FrameLoop, PausedGameDrawsTheLastTic)
{
    setClock(2);
    EXPECT_EQ(32768, Game_InterpolationFraction());
    g_settings.pause = 1;
    EXPECT_EQ(65536, Game_InterpolationFraction());
}

TEST_F(FrameLoop, RandomGeneratorAdvancesOnlyWhenNotPaused)
{
    Game_RunTic();
    EXPECT_EQ(1u, g_randomSeed);
    EXPECT_EQ(0, g_globalRandom);
    Game_RunTic();
    // g_globalRandom is the upper half of the seed: 27584622 >> 16 is 420, while the first tic's 1
    // >> 16 is 0. A second draw within a tic would change both values.
    EXPECT_EQ(27584622u, g_randomSeed);
    EXPECT_EQ(420, g_globalRandom);
    g_settings.pause = 1;
    const int32_t moves = g_moveThingsCount;
    Game_RunTic();
    EXPECT_EQ(27584622u, g_randomSeed) << "a paused tic draws nothing";
    EXPECT_EQ(moves + 1, g_moveThingsCount) << "but it still counts";
}

TEST_F(FrameLoop, TicCountdownsAndInputs)
{
    g_settings.hud_messagetime = 120;
    g_userQuoteTime[0] = 500;
    g_userQuoteTime[1] = 1;
    g_noticeTime = 1;
    g_redrawBorder = g_redrawStatusBar = 0;
    g_inputFifo[0][0].bits = 0x1234;
    g_player[0].inputFifoEnd = 1;
    Game_RunTic();
    EXPECT_EQ(120, g_userQuoteTime[0]) << "a user quote shows no longer than hud_messagetime";
    EXPECT_EQ(0, g_userQuoteTime[1]);
    EXPECT_EQ(1, g_redrawBorder);
    EXPECT_EQ(1, g_redrawStatusBar);
    EXPECT_EQ(0x1234u, g_player[0].input->bits) << "the tic runs on the FIFO row of its read position";
    EXPECT_EQ(1, g_inputReadPos);
    g_userQuoteTime[0] = 0;
}

TEST(GameTic, PlayerSpriteNumbersOutsideThePlayersNamePlayerZero)
{
    const int32_t cases[][2] = {{0, 0}, {3, 3}, {15, 15}, {16, 0}, {20, 0}, {-1, 0}, {-32768, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(c[1], Game_PlayerOfSprite(c[0])) << "yvel " << c[0];
}

TEST(GameTic, RoundingHalvesAwayFromZero)
{
    // Adding a half and shifting right would turn -32768 into 0, so negative values have to be
    // rounded by their magnitude to reach -1.
    const int32_t cases[][2] = {{0, 0}, {32767, 0}, {32768, 1}, {-32768, -1}, {-32767, 0}, {3 << 16, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(c[1], Game_RoundFixed(c[0])) << c[0];
}

TEST_F(FrameLoop, TeamChangeKillsOnlyInATeamGame)
{
    spriteArray[5] = {};
    spriteArray[5].extra = 100;
    ps().spriteIndex = 5;
    ps().team = 0;
    // The wanted team is in g_player and the current one in the player state. The tic copies the
    // first to the second when the input carries the team change flag.
    g_player[0].team = 2;
    g_player[0].colour = 0;
    g_inputFifo[0][0].movement = INPUT_MOVE_TEAM_CHANGE;
    g_player[0].inputFifoEnd = 1;
    g_settings.gameType = 0; // no teams
    Game_RunTic();
    EXPECT_EQ(2, ps().team);
    EXPECT_EQ(100, spriteArray[5].extra) << "only the number is copied";

    ps().team = 0;
    // The first tic moved the read position on, so the second request goes into row 1. The team
    // was set back to 0 to make this a change again.
    g_inputFifo[1][0].movement = INPUT_MOVE_TEAM_CHANGE;
    g_settings.gameType = 3; // Team DM (Spawn)
    Game_RunTic();
    EXPECT_EQ(2, ps().team);
    EXPECT_EQ(0, spriteArray[5].extra) << "the player dies at once";
    EXPECT_NE(0, spriteArray[5].cstat & 0x8000);
    EXPECT_EQ(APLAYERTOP, g_actor[5].hitTile);
    EXPECT_EQ(11, g_player[0].colour) << "team 2 wears palette 11";
    EXPECT_EQ(11, ps().colorPalette);
    EXPECT_EQ(11, spriteArray[5].palnum);
    g_settings.gameType = 0;
    g_inputFifo[0][0].movement = g_inputFifo[1][0].movement = 0;
}

} // namespace
