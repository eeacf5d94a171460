// The game shell's exit path, in the form the engine's start-up already needs.
#include "game.h"

#include "osd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char g_versionText[] = "r(?)";

void Game_Exit(const char *message)
{
    const bool normal = !message || !*message || !strcmp(message, " ");
    if (message && *message)
    {
        osdWriteString(message);
        if (!normal)
            sysShowMessage("Thornvel", "%s", message);
    }
    fflush(stdout);
    exit(normal ? 0 : 1);
}

void Game_OnOutOfMemory(int32_t line, const char *file, const char *function)
{
    static char buffer[128];
    snprintf(buffer, sizeof(buffer), "Out of memory in %s:%d (%s)\n", file, line, function);
    Game_Exit(buffer);
}
