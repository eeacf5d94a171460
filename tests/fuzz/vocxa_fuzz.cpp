// Fuzz target: the VOC block walker and the CD-XA sector walker on bytes behind a valid header, every block
// they hand over read whole, seeks between them.
#include "cache.h"
#include "drivers.h"
#include "fx.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

int quiet(const char *, ...)
{
    return 0;
}

// The header a walker needs before the fuzzed bytes: VOC's signature and first block offset, RIFF CDXA's 44
// bytes (the sectors are read from byte 20).
std::vector<uint8_t> image(bool voc, const uint8_t *body, size_t size)
{
    std::vector<uint8_t> out;
    if (voc)
    {
        const char signature[] = "Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11";
        out.assign(signature, signature + 26);
    }
    else
    {
        out.assign(44, 0);
        memcpy(out.data(), "RIFF\0\0\0\0CDXAfmt ", 16);
        memcpy(out.data() + 36, "data", 4);
    }
    out.insert(out.end(), body, body + size);
    return out;
}

volatile uint32_t sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const bool voc = options & 1;
    const std::vector<uint8_t> bytes = image(voc, data + 1, size - 1);
    MV_SetPrintHook(quiet);
    if (MV_Startup(SoundDriverNull, 44100, 2, 2, nullptr) != 0)
        return 0;
    const int32_t loop = options & 2 ? 0 : -1;
    const int32_t handle =
        voc ? MV_StartVOC(bytes.data(), (uint32_t)bytes.size(), loop, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0)
            : MV_StartXA(bytes.data(), (uint32_t)bytes.size(), loop, -1, 0, 255, 255, 255, 1, VOICE_VOLUME_UNITY, 0);
    Voice *voice = handle > 0 ? MV_GetVoice(handle) : nullptr;
    for (int call = 0; voice && call < 256; call++)
    {
        // Used up, as the mixer leaves a block before it asks for the next.
        voice->position = voice->blockLength;
        if (!voice->getBlock(voice))
            break;
        const size_t n = (size_t)(voice->blockLength >> 16) * voice->channels * (voice->bits / 8);
        uint32_t sum = 0;
        for (size_t i = 0; i < n; i++)
            sum += voice->block[i];
        sink = sum;
        if (!voc && (options & 4) && call % 7 == 3)
            MV_SeekVoice(handle, (uint32_t)(call * 2352 + options));
    }
    MV_Close();
    return 0;
}
