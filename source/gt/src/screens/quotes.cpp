// Quotes and messages: the quote each player is shown, the six message lines and their fading.
#include "screentext.h"

#include "conscript.h"
#include "control.h"
#include "gamestate.h"
#include "gametic.h"
#include "hud.h"
#include "osd.h"
#include "palette.h"
#include "tables.h"

#include <cstring>

// Keeps two kinds of on-screen text: one numbered quote for each player, and a shared stack of
// message lines with the newest at index 0. Showing or pushing a text stores it with a time and
// echoes it to the console. Text_DrawQuotes then only reads these times each frame, turning what
// is left into fade, glow and height, so that lines below slide up as those above expire.
char g_userQuotes[USER_QUOTE_COUNT][USER_QUOTE_LENGTH] = {};

namespace
{

constexpr int32_t GAMEFUNC_OPEN = 6;
// Part of the quote number passed in; it is stripped before the lookup and only changes how the
// console echo is coloured.
constexpr int32_t QUOTE_ECHO_FLAG = 0x4000;
constexpr int32_t QUOTE_TIME = 100;
const char *const sourceName = "source/gt/src/screentext";

const char *quoteText(int32_t q)
{
    return q >= 0 && q < MAXQUOTES ? g_quotes[q] : nullptr;
}

// These quotes are drawn low, at 140, and do not push the message lines down.
bool isLowQuote(int32_t q)
{
    return q == 115 || q == 116 || q == 117;
}

// Alpha, orientation and shade of a line with t tics left; level2 is the last tic count of the second level.
struct Fade
{
    int32_t alpha, orientation, shade;
};

Fade fadeOf(int32_t t, int32_t alphaBase, int32_t level2)
{
    Fade f = {0, 0, SineTable[1792] >> 11};
    const bool glow = g_settings.hud_glowingquotes != 0;
    if (alphaTableCount > 14)
    {
        // Fully opaque until 32 tics are left, since the base is 8 for each tic; at 10 tics it is
        // 80 and alpha 175.
        f.alpha = 255 - (alphaBase < 255 ? alphaBase : 255);
        // The glow repeats every 16 tics and gives way to a steady shade for the last 29.
        if (glow && t > 29)
            f.shade = SineTable[(t << 7) & 2047] >> 11;
        return f;
    }
    // Without smooth alpha the fade has steps: solid above 4 tics, then 1, then 33 from level2
    // down.
    f.orientation = t > 4 ? 0 : t <= level2 ? 33 : 1;
    if (glow)
        f.shade = SineTable[(t << 7) & 2047] >> 11;
    return f;
}

} // namespace

void Text_ReplaceQuoteKeyWord(const char *word)
{
    char *quote = g_quotes[13];
    const int32_t n = (int32_t)strlen(word);
    if (!quote || n == 0)
        return;
    const char *name = GameFunctionNames[GAMEFUNC_OPEN];
    // The scan goes on below each match, so a name that holds the word cannot match again without end.
    for (int32_t i = MAXQUOTELEN - 2 - n; i >= 0; i--)
    {
        if (memcmp(quote + i, word, (size_t)n))
            continue;
        char text[MAXQUOTELEN * 2 + 32] = {};
        memcpy(text, quote, (size_t)i);
        const size_t nameLength = strnlen(name, 31);
        memcpy(text + i, name, nameLength);
        // The work buffer holds the lengthened text; only MAXQUOTELEN - 1 bytes go back, so an
        // overlong quote is cut and keeps its final zero.
        memcpy(text + i + nameLength, quote + i + n, strnlen(quote + i + n, MAXQUOTELEN - 1 - i - n));
        memset(quote, 0, MAXQUOTELEN);
        memcpy(quote, text, MAXQUOTELEN - 1);
    }
}

void Text_ShowQuote(int32_t q, PlayerState *ps)
{
    if (!g_settings.gameMessages || q < 0 || !ps || !(ps->modeFlags & PLAYERMODE_GAME))
        return;
    const bool echoFlag = (q & QUOTE_ECHO_FLAG) != 0;
    q &= ~QUOTE_ECHO_FLAG;
    const char *text = quoteText(q);
    if (!text)
    {
        osdWriteFormatted("^10^S0%s %d null quote %d\n", sourceName, 1148, q);
        return;
    }
    // Quotes 115 and 116 hold their place until their time is up; only 115 to 117 may replace
    // them.
    if (ps->quoteTimer > 0 && (ps->quoteId == 115 || ps->quoteId == 116) && q != 115 && q != 116)
        return;
    ps->quoteTimer = QUOTE_TIME;
    // Repeating the current quote renews its time without another console line.
    if (q != ps->quoteId)
    {
        if (g_viewPlayer >= 0 && g_viewPlayer < MAX_PLAYERS && ps == g_playerState[g_viewPlayer] && text[0])
            osdWriteFormatted(echoFlag ? "^00%s\n" : "%s\n", text);
        ps->quoteId = (int16_t)q;
    }
    g_redrawStatusBar = 1;
    g_redrawBorder = 1;
}

void Text_PushUserQuote(const char *text)
{
    if (!text)
        return;
    // Moves the oldest line first, so none is overwritten before it is copied; the last one drops
    // out.
    for (int32_t i = USER_QUOTE_COUNT - 1; i > 0; i--)
    {
        memcpy(g_userQuotes[i], g_userQuotes[i - 1], USER_QUOTE_LENGTH);
        g_userQuoteTime[i] = g_userQuoteTime[i - 1];
    }
    memset(g_userQuotes[0], 0, USER_QUOTE_LENGTH);
    strncpy(g_userQuotes[0], text, USER_QUOTE_LENGTH - 1);
    osdWriteFormatted("%s\n", g_userQuotes[0]);
    g_userQuoteTime[0] = g_settings.hud_messagetime;
    g_redrawBorder = 1;
}

void Text_DrawQuotes(int32_t player)
{
    if (player < 0 || player >= MAX_PLAYERS || !g_playerState[player])
        return;
    const PlayerState &ps = *g_playerState[player];
    int32_t y = Hud_GetFragBarHeight() << 16;
    if (g_settings.hud_position == 1 && g_settings.r_size == 4 && g_settings.hud_althud == 1)
        y += 32 << 16;
    else
        y += 1 << 16;

    const int32_t t = ps.quoteTimer;
    if (t > 1)
    {
        const int32_t q = ps.quoteId;
        const char *text = quoteText(q);
        if (!text)
            osdWriteFormatted("^10^S0%s %d null quote %d\n", sourceName, 1074, q);
        else
        {
            const Fade f = fadeOf(t, 8 * t, 2);
            const int32_t qy = isLowQuote(q) ? 140 << 16 : y;
            const TextExtent e =
                Text_DrawGameText(160 << 16, qy, text, f.shade, 0, f.orientation, f.alpha, TXF_ANCHOR_HCENTRE);
            if (!isLowQuote(q))
            {
                const int32_t h = e.y + (1 << 16);
                // Over the last 8 tics the space shrinks, from 7/8 of the height at 8 to 1/8 at 2,
                // so the lines below do not jump.
                y += t > 8 ? h : (h * (t - 1)) >> 3;
            }
        }
    }

    // Runs from the oldest line to the newest, which therefore ends up lowest.
    for (int32_t i = USER_QUOTE_COUNT - 1; i >= 0; i--)
    {
        const int32_t m = g_userQuoteTime[i];
        if (m <= 0)
            continue;
        const Fade f = fadeOf(m, 8 * m > 0 ? 8 * m : 0, 2);
        const TextExtent e = Text_DrawChatText(5 << 16, y, g_userQuotes[i], f.shade, f.orientation, f.alpha, TXF_WRAP);
        const int32_t a = e.y + (g_settings.hud_textscale << 16) / 400;
        // The same slide over the last 4 tics: 3/4 of the height at 4, nothing at 1.
        y += m > 4 ? a : (a * (m - 1)) >> 2;
    }
}
