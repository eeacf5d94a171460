// Quotes and messages: who may replace a quote, the console echoes, the message list and the fading lines.
#include "hudfixture.h"

namespace
{

using hudtest::calls;
using hudtest::TileCall;

// Fixture that adds five known quotes to the HUD set-up. The held ones, 115 and 116, are there for
// the replacement cases, 5 and 20 as ordinary quotes.
struct Quotes : hudtest::Hud
{
    void SetUp() override
    {
        Hud::SetUp();
        for (int32_t q : {5, 20, 115, 116, 117})
            setQuote(q, ("quote " + std::to_string(q)).c_str());
        // Taking the console text also empties it, so each test compares only what its own calls
        // print.
        console.take();
    }
    // The y of each drawn line (the first glyph of each distinct y).
    std::vector<int32_t> lineYs()
    {
        std::vector<int32_t> ys;
        for (const TileCall &c : calls())
            if (ys.empty() || ys.back() != c.y)
                ys.push_back(c.y);
        return ys;
    }
};

TEST_F(Quotes, HeldQuotesAndRestarts)
{
    const struct
    {
        int32_t onShow, timer, next;
        int32_t expectedId, expectedTimer;
    } cases[] = {
        {115, 50, 20, 115, 50},                          // held
        {115, 50, 116, 116, 100},                        // the other held quote replaces it
        {116, 1, 20, 116, 1},     {115, 0, 20, 20, 100}, // once its timer ran out any quote replaces it
        {20, 30, 5, 5, 100},
    };
    for (const auto &c : cases)
    {
        // Id and timer are written directly, which makes each row independent of the one before
        // it.
        ps().quoteId = (int16_t)c.onShow;
        ps().quoteTimer = (int16_t)c.timer;
        Text_ShowQuote(c.next, &ps());
        EXPECT_EQ(c.expectedId, ps().quoteId) << c.onShow << " then " << c.next;
        EXPECT_EQ(c.expectedTimer, ps().quoteTimer) << c.onShow << " then " << c.next;
    }
}

TEST_F(Quotes, EchoesOncePerNewQuote)
{
    Text_ShowQuote(5, &ps());
    EXPECT_EQ("quote 5\n", console.take());
    // Lowered from 100 first, otherwise the check below could not tell a restart from an untouched
    // timer.
    ps().quoteTimer = 40;
    Text_ShowQuote(5, &ps());
    EXPECT_EQ(100, ps().quoteTimer) << "the same quote restarts its timer";
    EXPECT_EQ("", console.take()) << "without a second echo";
    // The 0x4000 bit is not part of the stored number: 16404 is kept as quote 20, and the echo
    // gains the ^00 prefix.
    Text_ShowQuote(0x4000 + 20, &ps());
    EXPECT_EQ(20, ps().quoteId);
    EXPECT_EQ("^00quote 20\n", console.take());

    // Another player's quote is not echoed here.
    Player_Allocate(1);
    // Without this flag the quote would be refused, and the empty console would prove nothing
    // about whose quote is echoed.
    g_playerState[1]->modeFlags = PLAYERMODE_GAME;
    Text_ShowQuote(5, g_playerState[1]);
    EXPECT_EQ(5, g_playerState[1]->quoteId);
    EXPECT_EQ("", console.take());
}

TEST_F(Quotes, RefusedAndAbsentQuotes)
{
    // Cleared before the three refused calls (negative number, messages off, player not in the
    // game), so a zero afterwards shows that none of them asked for a redraw.
    g_redrawStatusBar = 0;
    Text_ShowQuote(-1, &ps());
    g_settings.gameMessages = 0;
    Text_ShowQuote(5, &ps());
    g_settings.gameMessages = 1;
    ps().modeFlags = 0;
    Text_ShowQuote(5, &ps());
    EXPECT_EQ(0, ps().quoteTimer);
    EXPECT_EQ(0, g_redrawStatusBar);
    ps().modeFlags = PLAYERMODE_GAME;

    free(g_quotes[300]);
    g_quotes[300] = nullptr;
    Text_ShowQuote(300, &ps());
    EXPECT_EQ("^10^S0source/gt/src/screentext 1148 null quote 300\n", console.take());
    EXPECT_EQ(0, ps().quoteTimer);
    // The low 14 bits of 0x8005 are 5, an existing quote. The report of 32773 shows that the
    // number is not masked down to it.
    Text_ShowQuote(0x8005, &ps());
    EXPECT_EQ("^10^S0source/gt/src/screentext 1148 null quote 32773\n", console.take())
        << "a number above 16383 is an absent quote";

    Text_ShowQuote(5, &ps());
    EXPECT_EQ(1, g_redrawStatusBar);
    EXPECT_EQ(1, g_redrawBorder);
}

TEST_F(Quotes, MessageList)
{
    // The newest message sits at index 0, so message i ends at index 7 - i: message 2 at 5, and
    // message 1 has no slot left.
    for (int i = 1; i <= 7; i++)
        Text_PushUserQuote(("message " + std::to_string(i)).c_str());
    EXPECT_STREQ("message 7", g_userQuotes[0]);
    EXPECT_STREQ("message 2", g_userQuotes[5]) << "the seventh message pushes the first out";
    EXPECT_EQ(120, g_userQuoteTime[5]);
    console.take();

    const std::string longText(200, 'x');
    Text_PushUserQuote(longText.c_str());
    EXPECT_EQ(177u, strlen(g_userQuotes[0]));
    EXPECT_EQ(std::string(177, 'x') + "\n", console.take());

    g_settings.hud_messagetime = 0;
    // The earlier messages still have time left and would be drawn, so all times are cleared
    // before the push under test.
    memset(g_userQuoteTime, 0, sizeof(g_userQuoteTime));
    Text_PushUserQuote("never shown");
    calls().clear();
    Text_DrawQuotes(0);
    EXPECT_TRUE(calls().empty()) << "a message with no display time is not drawn";
}

// A message with 3 tics left draws translucent and moves the lines under it up by half its height.
TEST_F(Quotes, FadingMessageMovesTheLinesBelow)
{
    Text_PushUserQuote("A");
    Text_PushUserQuote("B");
    // Index 1 is drawn first, so calls()[0] is the fading "A" and calls()[1] the "B" below it.
    g_userQuoteTime[1] = 3; // "A", the older, above
    g_userQuoteTime[0] = 50;
    Text_DrawQuotes(0);
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(1, calls()[0].orientation & 0x21) << "translucent at 3 tics";
    EXPECT_EQ(0, calls()[1].orientation & 0x21);
    // Chat text at hud_textscale 200: zoom 0.5, 'A' 7 high -> 3.5 + 0.5 pixels, half of it below.
    const int32_t a = (7 << 15) + (200 << 16) / 400;
    // Here a is 229376 + 32768 = 262144, or 4 pixels. Doubled and shifted right by 2 it gives 2
    // pixels, which puts "B" at y 3.
    EXPECT_EQ((1 << 16) + ((a * 2) >> 2), calls()[1].y);
    EXPECT_EQ(5 << 16, calls()[0].x);
}

TEST_F(Quotes, QuoteFadeByTicsLeft)
{
    // With no alpha tables the fade shows in the orientation bits, 1 at 4 and 3 tics and 33 at 2.
    // With 16 tables those bits stay clear and the alpha value carries it.
    const struct
    {
        int32_t tics, alphaTables;
        int32_t orientationBits, alpha;
    } cases[] = {
        {50, 0, 0, 0}, {4, 0, 1, 0}, {3, 0, 1, 0}, {2, 0, 33, 0}, {10, 16, 0, 175}, {40, 16, 0, 0},
    };
    for (const auto &c : cases)
    {
        calls().clear();
        alphaTableCount = (uint8_t)c.alphaTables;
        ps().quoteId = 5;
        ps().quoteTimer = (int16_t)c.tics;
        Text_DrawQuotes(0);
        ASSERT_FALSE(calls().empty()) << c.tics;
        EXPECT_EQ(c.orientationBits, calls()[0].orientation & 0x21) << c.tics << " tics";
        EXPECT_EQ(c.alpha, calls()[0].alpha) << c.tics << " tics";
        EXPECT_EQ((1 << 16), calls()[0].y);
    }
    calls().clear();
    // The lower edge: 2 tics still draw in the table above.
    ps().quoteTimer = 1;
    Text_DrawQuotes(0);
    EXPECT_TRUE(calls().empty()) << "a quote with one tic left is not drawn";

    // Quotes 115 to 117 stand at 140 and leave the messages where they are.
    ps().quoteId = 116;
    ps().quoteTimer = 50;
    Text_PushUserQuote("A");
    calls().clear();
    Text_DrawQuotes(0);
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(140 << 16, calls()[0].y);
    // The last call belongs to the message, drawn after the quote. It keeps y 1, the row a normal
    // quote would have taken.
    EXPECT_EQ(1 << 16, calls().back().y);
}

TEST_F(Quotes, GlowingShade)
{
    ps().quoteId = 5;
    ps().quoteTimer = 40;
    Text_DrawQuotes(0);
    // 40 << 7 is 5120, which the mask wraps to table index 1024, so the shade follows the timer.
    EXPECT_EQ(SineTable[(40 << 7) & 2047] >> 11, calls()[0].shade);
    calls().clear();
    g_settings.hud_glowingquotes = 0;
    Text_DrawQuotes(0);
    EXPECT_EQ(-6, calls()[0].shade);
}

// A quote number from saved or received state that names no quote is reported, not read.
TEST_F(Quotes, DrawingAnAbsentQuote)
{
    // Set directly because Text_ShowQuote turns negative numbers away, which leaves the drawing
    // code to check the id itself.
    ps().quoteId = -7;
    ps().quoteTimer = 50;
    Text_DrawQuotes(0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ("^10^S0source/gt/src/screentext 1074 null quote -7\n", console.take());
}

TEST_F(Quotes, LinesStartBelowTheFragBar)
{
    g_numPlayers = 2;
    // Guards the premise: if game type 0 lacked this flag, the offset checked below would have no
    // frag bar behind it.
    ASSERT_NE(0, Game_LiveTypeFlags() & 4) << "game type 0 is a frag game";
    g_playerListNext[0] = 5;
    ps().quoteId = 5;
    ps().quoteTimer = 50;
    Text_DrawQuotes(0);
    EXPECT_EQ((16 + 1) << 16, calls()[0].y);
    // Back to one player, so the 32 expected below comes from the alternate HUD alone.
    g_numPlayers = 1;
    g_playerListNext[0] = -1;
    g_settings.r_size = 4;
    g_settings.hud_althud = 1;
    g_settings.hud_position = 1;
    calls().clear();
    Text_DrawQuotes(0);
    EXPECT_EQ(32 << 16, calls()[0].y) << "below the alternate HUD at the top";
}

} // namespace
