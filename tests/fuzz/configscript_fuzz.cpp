// Fuzz target: any text parsed as a config script, every entry read back through the typed getters and stored
// again, without a crash or a read past the text.
#include "configscript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy: a read past the given length is caught.
    std::vector<char> text(data, data + size);
    ConfigScript h = Config_ScriptInit("fuzz");
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    Config_ScriptParseText(h, text.data(), (int32_t)text.size());
    fclose(stdout);
    stdout = saved;
    int32_t sections = Config_ScriptNumberOfSections(h);
    for (int32_t s = 0; s < sections; s++)
    {
        const char *section = Config_ScriptSectionName(h, s);
        int32_t entries = Config_ScriptNumberOfEntries(h, section);
        for (int32_t e = 0; e < entries; e++)
        {
            const char *key = Config_ScriptEntryName(h, section, e);
            int32_t n;
            char small[8], big[64];
            Config_ScriptGetNumber(h, section, key, &n);
            Config_ScriptGetBoolean(h, section, key, &n);
            Config_ScriptGetString(h, section, key, small, sizeof(small));
            Config_ScriptGetDoubleString(h, section, key, small, sizeof(small), big, sizeof(big));
            char *alloc = nullptr;
            Config_ScriptGetStringAlloc(h, section, key, &alloc);
            if (alloc)
            {
                Config_ScriptPutQuoted(h, section, key, alloc);
                char back[256];
                Config_ScriptGetString(h, section, key, back, sizeof(back));
                free(alloc);
            }
        }
    }
    Config_ScriptRelease(h);
    return 0;
}
