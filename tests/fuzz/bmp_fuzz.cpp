// Damaged BMP (headers, bit fields, palettes, row order): refused or decoded, never read or written out of bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {'B', 'M'};
    return fuzzPicture(data, size, signature, sizeof(signature));
}
