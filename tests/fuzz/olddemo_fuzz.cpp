// Fuzz target: an old ".dmo" demo from bytes opened and played for up to 200 tics on a small running world: the
// header's counts and names are checked before anything is sized by them, the LZW blocks never pass their
// buffers. Every player the demo names stands where the world's player stands, as a level entry puts them.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "demo.h"
#include "gamestate.h"
#include "levels.h"
#include "osd.h"
#include "settings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<uint8_t> kept;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("olddemo");
    savegameWorldSetUp();
    // The first level of every episode exists, so that headers naming them open.
    for (int32_t e = 0; e < 8; e++)
        if (!g_levels[e * MAXLEVELS].fileName)
            g_levels[e * MAXLEVELS].fileName = strdup("level.map");
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("fuzz.dmo", data, size))
        return 0;
    Demo_SelectFile("fuzz.dmo");
    if (Demo_OpenForPlayback(1))
    {
        g_settings.demoMode = 2;
        for (int32_t p = 1; p < MAX_PLAYERS && g_playerState[p] && g_numPlayers > p; p++)
            *g_playerState[p] = *g_playerState[0];
        for (int t = 0; t < 200 && g_demoPlayback.currentTic < g_demoPlayback.totalTics; t++)
            if (Demo_PlayTic())
                break;
        Demo_ClosePlayback();
    }
    g_settings.demoMode = 0;
    g_demoPlayback = {};
    g_numPlayers = 1;
    g_bootMapName[0] = 0;
    for (int32_t &n : g_playerListNext)
        n = -1;
    sv_restoreimage(kept.data());
    return 0;
}
