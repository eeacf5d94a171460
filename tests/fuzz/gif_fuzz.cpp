// Damaged GIF (tables, extensions, LZW, interlace): refused or decoded, never read or written out of bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {'G', 'I', 'F'};
    return fuzzPicture(data, size, signature, sizeof(signature));
}
