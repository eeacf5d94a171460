// Fuzz target: a demo file from bytes opened and played for up to 200 tics on a small running world; every
// state a diff puts in must be sound, and a demo that ends early ends with its code. The world is put back after
// every input.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "demo.h"
#include "gamestate.h"
#include "osd.h"

#include <cstdlib>
#include <vector>

namespace
{

std::vector<uint8_t> kept;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("demo");
    savegameWorldSetUp();
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("qdemo001.qdm", data, size))
        return 0;
    g_demoFileName[0] = 0;
    if (Demo_OpenForPlayback(1))
    {
        g_settings.demoMode = 2;
        Demo_SetPlaybackFlags(false);
        if (sv_validatestate() != 0)
            abort(); // an opened demo's start must be sound
        for (int t = 0; t < 200 && g_demoPlayback.currentTic < g_demoPlayback.totalTics; t++)
        {
            const int32_t code = Demo_PlayTic();
            if (sv_validatestate() != 0)
                abort(); // so must every tic's state, a failed restore included
            if (code)
                break;
        }
        Demo_ClosePlayback();
    }
    g_settings.demoMode = 0;
    g_demoPlayback = {};
    sv_restoreimage(kept.data());
    return 0;
}
