// Quote 13's key words replaced by the Open function's name.
#include "screentext.h"

#include "conscript.h"
#include "control.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

std::string replaced(const std::string &text, const char *word)
{
    Con_EnsureQuoteBuffer(13);
    memset(g_quotes[13], 0, MAXQUOTELEN);
    memcpy(g_quotes[13], text.data(), text.size() < MAXQUOTELEN ? text.size() : MAXQUOTELEN - 1);
    Text_ReplaceQuoteKeyWord(word);
    return g_quotes[13];
}

TEST(QuoteKeyWord, EveryOccurrenceBecomesTheOpenFunctionName)
{
    const struct
    {
        std::string text;
        const char *word;
        std::string expected;
    } cases[] = {
        {"Press SPACE to open", "SPACE", "Press Open to open"},
        {"USE USE and USE", "USE", "Open Open and Open"},
        {"USEFUL", "USE", "OpenFUL"},
        {"use is not USE", "use", "Open is not USE"},
        {"nothing here", "OPEN", "nothing here"},
        {"", "OPEN", ""},
        {std::string(121, 'x') + " USE", "USE", std::string(121, 'x') + " Open"},
        // The scan starts where the word would end on the 127th character, so a word there stays.
        {std::string(123, 'x') + " USE", "USE", std::string(123, 'x') + " USE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, replaced(c.text, c.word)) << "\"" << c.text << "\" " << c.word;
}

// A quote that grows past 127 characters is cut there.
TEST(QuoteKeyWord, GrowingQuoteIsCut)
{
    std::string uses;
    for (int i = 0; i < 42; i++)
        uses += "USE";
    std::string out = replaced(uses, "USE");
    EXPECT_EQ(127u, out.size());
    EXPECT_EQ(0, out.compare(0, 8, "OpenOpen")) << out;
}

// A word found in the name itself would match again after every replacement: the scan still ends.
TEST(QuoteKeyWord, WordInsideTheNameEnds)
{
    std::string out = replaced("pen and Open", "pen");
    EXPECT_LE(out.size(), 127u);
    EXPECT_NE(std::string::npos, out.find("and")) << out;
}

// An Open function renamed to hold the word itself: each match is replaced once and the scan goes on below it.
TEST(QuoteKeyWord, NameHoldingTheWordEnds)
{
    char saved[32];
    memcpy(saved, GameFunctionNames[6], sizeof(saved));
    strcpy(GameFunctionNames[6], "USE it");
    EXPECT_EQ("Press USE it or USE it", replaced("Press USE or USE", "USE"));
    strcpy(GameFunctionNames[6], "SPACE SPACE");
    EXPECT_EQ("Hit SPACE SPACE", replaced("Hit SPACE", "SPACE"));
    memcpy(GameFunctionNames[6], saved, sizeof(saved));
}

TEST(QuoteKeyWord, NoQuoteNoChange)
{
    free(g_quotes[13]);
    g_quotes[13] = nullptr;
    Text_ReplaceQuoteKeyWord("USE");
    EXPECT_EQ(nullptr, g_quotes[13]);
}

TEST(ChatScale, ValueTimesTheSettingOver400)
{
    const struct
    {
        int32_t value, setting, expected;
    } cases[] = {
        {65536, 200, 32768},
        {65536, 400, 65536},
        {65536, 100, 16384},
        {3, 200, 1},
        {-3, 200, -1}, // truncated toward zero
        {0x7FFFFFFF, 400, 0x7FFFFFFF},
        {0x40000000, 300, 0x30000000}, // the product passes 32 bits
    };
    const int32_t saved = g_settings.hud_textscale;
    for (const auto &c : cases)
    {
        g_settings.hud_textscale = c.setting;
        EXPECT_EQ(Text_ScaleForChat(c.value), c.expected) << c.value << " at " << c.setting;
    }
    g_settings.hud_textscale = saved;
}

} // namespace
