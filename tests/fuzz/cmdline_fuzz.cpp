// Fuzz target: any argument vector (NUL-separated) parsed as the command line, without a crash or an overrun
// of the fixed buffers it fills. Arguments that end the program are left out.
#include "fuzzsupport.h"
#include "cache1d.h"
#include "cmdline.h"
#include "gamedef.h"
#include "grpinfo.h"
#include "netconnect.h"
#include "osd.h"
#include "settings.h"
#include "util.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

bool ends(const std::string &a)
{
    if (a.size() < 2 || a[0] != '-')
        return false;
    const char *o = a.c_str() + 1;
    for (const char *word : {"?", "help", "-help", "debughelp", "-debughelp", "net"})
        if (!strcasecmp(o, word))
            return true;
    // The switch n ends the program unless its value is s or m.
    return (o[0] == 'n' || o[0] == 'N') && strcasecmp(o + 1, "s") && strcasecmp(o + 1, "m") &&
           strcasecmp(o, "noautoload") && strcasecmp(o, "nosetup") && strcasecmp(o, "nologo") &&
           strcasecmp(o, "noinstancechecking") && strcasecmp(o, "noconsole") && strcasecmp(o, "name") &&
           strcasecmp(o, "net");
}

// -server and -connect reach the network: a transport without one, which refuses every host, keeps each run
// from waiting on sockets.
const NetTransport noNetwork = {
    [](uint16_t, int32_t, int32_t) -> _ENetHost * { return nullptr; },
    [](int32_t) -> int32_t { return -1; },
    [](const char *, uint16_t, int32_t) -> int32_t { return -1; },
    [] {},
    [](NetEvent *, uint32_t) -> int32_t { return -1; },
    [](NetEvent *) {},
    [](int32_t, int32_t, const uint8_t *, size_t, bool) -> int32_t { return -1; },
    [](int32_t, uint32_t) {},
    [](int32_t) {},
    [] {},
    [](int32_t, char *text, size_t size)
    {
        if (size)
            text[0] = 0;
    },
    []() -> uint32_t { return 0; },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Net_SetTransport(&noNetwork);
    osdSetEchoSink(fuzzQuiet);
    std::vector<std::string> args = {"thornvel"};
    std::string cur;
    for (size_t i = 0; i < size; i++)
    {
        if (data[i])
            cur.push_back((char)data[i]);
        else
        {
            args.push_back(cur);
            cur.clear();
        }
    }
    args.push_back(cur);
    std::vector<const char *> argv;
    for (const std::string &a : args)
        if (!ends(a))
            argv.push_back(a.c_str());
    Game_ParseCommandLine((int32_t)argv.size(), argv.data());
    if (strlen(g_settings.wchoice) >= sizeof(g_settings.wchoice))
        abort();
    Grp_FreeCommandLineNames();
    Game_FreeDefFile();
    nameListFree(&g_extraGroups);
    nameListFree(&g_extraDirectories);
    nameListFree(&g_extraConModules);
    nameListFree(&defsModuleList);
    nameListFree(&clipMapList);
    GameFlags = 1;
    snprintf(modDirectory, sizeof(modDirectory), "/");
    return 0;
}
