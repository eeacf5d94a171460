// Damaged PCX (planes, run lengths, the palette at the end): refused or decoded, never read or written out of bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {0x0A, 0x05, 0x01, 0x08};
    return fuzzPicture(data, size, signature, sizeof(signature));
}
