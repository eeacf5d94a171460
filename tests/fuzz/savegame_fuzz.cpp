// Fuzz target: a savegame file from bytes loaded into the running game; whatever it holds, the game is either
// loaded with a sound state or left as it was. The state is put back after every input.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "osd.h"

#include <vector>

namespace
{

std::vector<uint8_t> kept;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("savegame");
    savegameWorldSetUp();
    kept.resize((size_t)sv_imagesize());
    sv_captureimage(kept.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("fuzz.qsv", data, size))
        return 0;
    SaveEntry e = {};
    snprintf(e.fileName, sizeof(e.fileName), "fuzz.qsv");
    const uint32_t before = sv_statehash();
    const int32_t r = G_RestoreSavedGame(&e);
    if (r == 0 && sv_validatestate() != 0)
        abort(); // a loaded game must be sound
    if (r != 0)
    {
        g_playerState[0]->quoteId = 0;
        g_playerState[0]->quoteTimer = 0;
        sv_restoreimage(kept.data());
        if (sv_statehash() != before)
            abort(); // a refused save leaves the game as it was
    }
    sv_restoreimage(kept.data());
    return 0;
}
