// The picture fuzz targets' shared body: the format's signature is kept, the rest comes from the fuzzer.
#pragma once

#include "picture.h"

#include <cstring>
#include <vector>

// Decodes data (with its first bytes replaced by the format's signature) into a bounded destination.
inline int fuzzPicture(const uint8_t *data, size_t size, const uint8_t *signature, size_t signatureLength)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> file(data, data + size);
    if (file.size() < signatureLength)
        file.resize(signatureLength, 0);
    if (signatureLength)
        memcpy(file.data(), signature, signatureLength);
    int32_t w = 0, h = 0;
    imageGetDimensions(file.data(), (int32_t)file.size(), &w, &h);
    // The destination is the picture's size, capped: the decoders decode the rest without storing it.
    w = w < 1 ? 1 : w > 256 ? 256 : w;
    h = h < 1 ? 1 : h > 256 ? 256 : h;
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    imageDecode(file.data(), (int32_t)file.size(), pixels.data(), w * 4, w, h);
    return 0;
}
