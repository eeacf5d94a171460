// Fuzz target: console lines through the tokenizer and executor, then the same bytes typed into the input line.
#include "osd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

int32_t number = 0;
char text[16] = "";
CvarRecord cvars[] = {
    {"f_number", "a number", &number, CVAR_INT, -5, 5},
    {"f_text", "a text", text, CVAR_STRING, 0, sizeof(text)},
};
int count(const OsdArgs *args)
{
    return args->count > 3 ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    osdShutdown();
    osdStartup();
    // Quiet: nothing reaches standard output past the first notice.
    osdExecuteLine("osdlogcutoff 0");
    for (CvarRecord &c : cvars)
        osdAddCvar(&c, osdCvarHandler);
    osdAddCommand("count", "count: counts", count);
    osdAddCommand("secret", "secret: a password", count);
    osdMarkSecret("secret");

    std::string input((const char *)data, size);
    size_t start = 0;
    while (start <= input.size())
    {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(start, end - start);
        // Neither files nor scripts are touched.
        if (line.find("exec") == std::string::npos && line.find("fileinfo") == std::string::npos)
            osdExecuteLine(line.c_str());
        start = end + 1;
    }

    std::string copy = input.substr(0, strnlen(input.c_str(), input.size()));
    std::string stripped(copy.size() + 1, '\0');
    osdRemoveColorCodes(stripped.data(), copy.c_str());
    osdWriteString(copy.c_str());

    // The same bytes as keystrokes: high bytes are engine key codes, the rest characters.
    osdShowConsole(1);
    for (uint8_t b : input)
    {
        if (b >= 0xC0)
            osdOnKey(b, 1);
        else if (b != 0x29)
            osdOnChar(b);
    }
    osdRender();
    osdShutdown();
    return 0;
}
