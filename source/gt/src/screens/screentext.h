// Screen text, quotes and messages.
#pragma once

// Replaces every occurrence of the word in quote 13 with the name of the Open game function.
void Text_ReplaceQuoteKeyWord(const char *word);
