// Fuzz target: any data opened as an ANM animation and its frames decoded forwards and once backwards: no read
// outside the data, no write outside the image.
#include "animdecoder.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    // A copy of exactly the input's length, so that the sanitizer sees a read past it.
    std::vector<uint8_t> file(data, data + size);
    if (anmOpen(file.data(), (int32_t)file.size()) == 0)
    {
        int32_t frames = anmFrameCount();
        if (frames > 64)
            frames = 64;
        for (int32_t n = 1; n <= frames; n++)
            anmDecodeFrame(n);
        anmDecodeFrame(1);
        anmDecodeFrame(-1);
    }
    anmClose();
    return 0;
}
