// Demo playback choices made before the game starts: which demo plays first and a profiling run.
#include "demo.h"

#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

DemoPlayback g_demoPlayback = {};

char g_demoFileName[256] = "";
int32_t g_demoProfileCount = 0;
int32_t g_demoProfileExit = 0;

void Demo_SelectFile(const char *text)
{
    if (!text)
        return;
    char *stop;
    long n = strtol(text, &stop, 10);
    size_t len = strlen(text);
    if (*text && !*stop && text[0] != '-' && text[0] != '+' && n >= 0 && n <= 999)
        snprintf(g_demoFileName, sizeof(g_demoFileName), "qdemo%03ld.qdm", n);
    else if (len >= 4 && !strcasecmp(text + len - 4, ".dmo"))
        snprintf(g_demoFileName, sizeof(g_demoFileName), "%s", text);
    else
        fileNameAddSuffix(g_demoFileName, sizeof(g_demoFileName), text, ".qdm");
}

void Demo_RequestProfiling(int32_t framesPerTic, int32_t exitAfter)
{
    g_demoProfileCount = -framesPerTic;
    g_demoProfileExit = exitAfter ? 1 : 0;
}

int32_t g_demoPlaybackHandle = -1;
uint8_t g_demoLegacyFormat = 0;

// Demos are recorded and played back once the savegame layer exists; until then nothing is recorded or played.
int32_t G_PlaybackDemo(void)
{
    return 0;
}

void G_BeginDemoWrite(void) {}

void G_CloseDemoWrite(void) {}

void Demo_RecordTic(void) {}
