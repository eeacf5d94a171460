// Screen text, quotes and messages.
#include "screentext.h"

#include "conscript.h"
#include "gamestate.h"
#include "osd.h"

#include <cstring>

namespace
{
// The Open function's name in the game-function name table, which the control library will own.
const char *openFunctionName(void)
{
    return "Open";
}
} // namespace

void Text_ReplaceQuoteKeyWord(const char *word)
{
    char *quote = g_quotes[13];
    const int32_t n = (int32_t)strlen(word);
    if (!quote || n == 0)
        return;
    const char *name = openFunctionName();
    // Each match restarts the scan from the top; a name that holds the word could match again forever, and a
    // quote of 127 characters cannot hold more genuine matches than this.
    int32_t replacementsLeft = MAXQUOTELEN;
    for (int32_t i = MAXQUOTELEN - 2 - n; i >= 0; i--)
    {
        if (memcmp(quote + i, word, (size_t)n))
            continue;
        char text[MAXQUOTELEN * 3] = {};
        memcpy(text, quote, (size_t)i);
        strcat(text, name);
        strcat(text, quote + i + n);
        memset(quote, 0, MAXQUOTELEN);
        memcpy(quote, text, MAXQUOTELEN - 1);
        if (--replacementsLeft == 0)
            return;
        i = MAXQUOTELEN - 2 - n;
    }
}

void Text_ShowQuote(int32_t quote, PlayerState *ps)
{
    const int32_t number = quote & (MAXQUOTES - 1);
    if (!ps)
        return;
    ps->quoteNumber = (int16_t)number;
    ps->quoteTimer = 100;
    if (ps == g_playerState[g_myPlayer] && g_quotes[number])
        osdWriteFormatted("%s\n", g_quotes[number]);
}

int32_t Text_ScaleForChat(int32_t value)
{
    // Formed in 64 bits: a 16.16 zoom times the setting passes 32 bits.
    return (int32_t)((int64_t)value * g_settings.hud_textscale / 400);
}
