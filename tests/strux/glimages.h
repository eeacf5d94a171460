// Replacement pictures for the GL texture tests, made by code: PNG files (the sample-data writer's) and their
// pixel patterns.
#pragma once

#include "datawriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glimages
{

// rgba holds w x h texels of red, green, blue, alpha; alpha false writes colour type 2 (RGB).
inline std::vector<uint8_t> png(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha)
{
    return datawriter::pngFileBytes(w, h, rgba, alpha);
}

// A pattern that tells every texel apart: red x * 5, green y * 7, blue (x ^ y) * 3; alpha from the rule given.
inline std::vector<uint8_t> pattern(int32_t w, int32_t h, uint8_t (*alpha)(int32_t x, int32_t y))
{
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
        {
            uint8_t *t = &rgba[((size_t)y * w + x) * 4];
            t[0] = (uint8_t)(x * 5);
            t[1] = (uint8_t)(y * 7);
            t[2] = (uint8_t)((x ^ y) * 3);
            t[3] = alpha ? alpha(x, y) : 255;
        }
    return rgba;
}

inline bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

} // namespace glimages
