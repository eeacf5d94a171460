// Damaged PNG (chunks, inflate, filters, Adam7): refused or decoded, never read or written out of bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return fuzzPicture(data, size, signature, sizeof(signature));
}
