// Damaged TGA (colour maps, run-length packets, orientation): refused or decoded, never read or written out of bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // TGA has no signature: its header checks alone choose it.
    return fuzzPicture(data, size, nullptr, 0);
}
