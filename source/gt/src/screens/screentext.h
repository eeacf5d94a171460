// Screen text, quotes and messages.
#pragma once

// Replaces every occurrence of the word in quote 13 with the name of the Open game function.
void Text_ReplaceQuoteKeyWord(const char *word);

#include "playerstate.h"

// A size of chat text: value x hud_textscale / 400, truncated toward zero.
int32_t Text_ScaleForChat(int32_t value);

// Shows the quote to the player for 100 tics (and prints it to the console for the local player).
void Text_ShowQuote(int32_t quote, PlayerState *ps);
