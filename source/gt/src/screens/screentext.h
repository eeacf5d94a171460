// Screen text, quotes and messages.
#pragma once

// Replaces every occurrence of the word in quote 13 with the name of the Open game function.
void Text_ReplaceQuoteKeyWord(const char *word);

#include "playerstate.h"

// Shows the quote to the player for 100 tics (and prints it to the console for the local player).
void Text_ShowQuote(int32_t quote, PlayerState *ps);
