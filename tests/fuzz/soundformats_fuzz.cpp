// Fuzz target: any bytes as a sound image, recognised and played on the null device, a bounded number of
// divisions mixed (decoders included), a seek and a position asked, then the mixer closed.
#include "cache.h"
#include "drivers.h"
#include "fx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

int quiet(const char *, ...)
{
    return 0;
}

// The memory cache the Vorbis states live in; set up once.
std::vector<uint8_t> cacheArea;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (cacheArea.empty())
    {
        cacheArea.resize(8 << 20);
        cacheInit(&engineCache, cacheArea.data(), (int32_t)cacheArea.size());
    }
    if (size < 1)
        return 0;
    // The first byte chooses the output and the play arguments; a copy of the rest ends where it ends.
    const uint8_t options = data[0];
    const std::vector<uint8_t> image(data + 1, data + size);
    MV_SetPrintHook(quiet);
    if (MV_Startup(SoundDriverNull, options & 1 ? 22050 : 48000, 4, options & 2 ? 1 : 2, nullptr) != 0)
        return 0;
    const int32_t handle = Fx_PlaySample(image.data(), (uint32_t)image.size(), options & 4 ? 0 : -1, -1,
                                         options & 8 ? 300 : 0, 255, 200, 100, 1, VOICE_VOLUME_UNITY, 0);
    for (int division = 0; division < 48 && handle > 0 && MV_IsVoiceActive(handle); division++)
    {
        if (division == 16 && (options & 16))
            MV_SeekVoice(handle, image.size() > 8 ? image[image.size() / 2] * 977u : 0u);
        MV_MixNextDivision();
    }
    uint32_t position = 0;
    if (handle > 0)
        MV_TellVoice(handle, &position);
    MV_Close();
    return 0;
}
