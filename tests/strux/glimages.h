// Replacement pictures for the GL texture tests, made by code: PNG files (8-bit RGBA or RGB, one IDAT chunk
// through zlib) and their pixel patterns.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glimages
{

inline void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((uint8_t)(v >> s));
}

inline void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    put32(out, (uint32_t)data.size());
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

// rgba holds w x h texels of red, green, blue, alpha; alpha false writes colour type 2 (RGB).
inline std::vector<uint8_t> png(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, (uint32_t)w);
    put32(header, (uint32_t)h);
    header.insert(header.end(), {8, (uint8_t)(alpha ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    const int32_t channels = alpha ? 4 : 3;
    for (int32_t y = 0; y < h; y++)
    {
        raw.push_back(0);
        for (int32_t x = 0; x < w; x++)
            for (int32_t c = 0; c < channels; c++)
                raw.push_back(rgba[((size_t)y * w + x) * 4 + c]);
    }
    uLongf size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), (uLong)raw.size());
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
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
