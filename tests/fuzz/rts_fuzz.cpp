// Fuzz target: any data loaded as a taunt bank, then every taunt it could hold fetched and played on the null
// device with the finished voices drained: no overrun, no read outside the file, lock bytes that stay sane.
#include "fuzzsupport.h"

#include "cache.h"
#include "cache1d.h"
#include "fx.h"
#include "gametic.h"
#include "mixer.h"
#include "osd.h"
#include "rts.h"
#include "settings.h"
#include "sounddevice.h"
#include "soundvoices.h"

#include <vector>

namespace
{

int quiet(const char *, ...)
{
    return 0;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("rts");
    static std::vector<uint8_t> area(8 << 20);
    cacheInit(&engineCache, area.data(), (int32_t)area.size());
    check(searchPathAdd(".", 0) == 0);
    MV_SetPrintHook(quiet);
    check(MV_Startup(SoundDriverNull, 48000, 8, 2, nullptr) == 0);
    MV_SetFinishedCallback(S_VoiceFinished);
    g_settings.snd_enabled = 1;
    g_settings.snd_speech = 5;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("FUZZ.RTS", data, size))
        return 0;
    Rts_LoadBank("FUZZ.RTS");
    const int32_t count = Rts_LumpCount();
    check(count >= 0 && (int64_t)count * 16 <= (int64_t)size);
    for (int32_t n = -1; n <= 256 && n <= count; n++)
    {
        g_rtsPlayingTime = 0;
        const int32_t played = Rts_PlayLump(n, n & 1);
        check(played == 0 || (n >= 1 && n < count));
        if (played)
        {
            const RtsLump *l = Rts_Lump(n);
            check(l && l->size > 0 && (int64_t)l->position + l->size <= (int64_t)size);
        }
        uint8_t *lock = Rts_LumpLock(n);
        check(!lock || *lock == 0 || *lock >= 199);
    }
    MV_StopAllVoices();
    S_Cleanup();
    // The bank's lumps go back to the cache before the next input.
    Rts_LoadBank(nullptr);
    return 0;
}
