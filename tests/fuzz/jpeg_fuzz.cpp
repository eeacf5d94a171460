// Damaged JPEG (segments, Huffman, progressive scans, restarts): refused or decoded, never read or written out of
// bounds.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t signature[] = {0xFF, 0xD8};
    return fuzzPicture(data, size, signature, sizeof(signature));
}
