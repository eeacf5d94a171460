// Arbitrary script text through every reader of the tokenizer: no read past the text, no endless loop.
#include "scriptfile.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    scriptDefineSymbol("GAMEFLAG_GT", 64);
    scriptDefineSymbol("tile", 3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const KeywordEntry keywords[] = {{"tile", 1}, {"define", 2}, {"{", 3}, {"TILE", 4}};
    // The first byte chooses the order of the readers.
    uint8_t selector = data[0];
    std::string text((const char *)data + 1, size - 1);
    // The text passed on ends at its first zero byte, so a zero inside the input cuts the script
    // short there.
    ScriptFile *sf = scriptOpenString(text.c_str());
    for (int step = 0; step < 100000 && !scriptAtEnd(sf); step++)
    {
        char *before = sf->cursor;
        int32_t i;
        double d;
        char *s;
        char *blockEnd;
        // The reader changes with every step: a selector of 5 starts with the block, then comes
        // the line lookup, then the keyword match.
        switch ((selector + step) % 7)
        {
        case 0:
            scriptMatchKeyword(sf, keywords, 4);
            break;
        case 1:
            scriptReadInt32(sf, &i);
            break;
        case 2:
            scriptReadDouble(sf, &d);
            break;
        case 3:
            scriptReadSymbol(sf, &i);
            break;
        case 4:
            scriptReadString(sf, &s);
            break;
        case 5:
            // Walks the block token by token; a null token ends the walk even if blockEnd has not
            // been reached.
            if (scriptExpectBlock(sf, &blockEnd) == 0)
                while (sf->cursor < blockEnd && scriptNextToken(sf))
                {
                }
            break;
        default:
            scriptLineAt(sf, sf->cursor);
            break;
        }
        // When a reader leaves the cursor where it was, one token is skipped, so that the next
        // reader meets new text instead of the same spot.
        if (sf->cursor == before)
            scriptNextToken(sf);
    }
    scriptClose(sf);
    return 0;
}
