// PNG pictures made by code: 8-bit RGBA or RGB, one IDAT chunk through zlib.
#include "datawriter.h"

#include <zlib.h>

namespace datawriter
{

namespace
{

// Builds a whole PNG in memory: signature, header, compressed rows and end mark, each chunk framed
// by one helper that relies on big-endian 32-bit output.
void put32(Bytes &out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((uint8_t)(v >> s));
}

void chunk(Bytes &out, const char *type, const Bytes &data)
{
    put32(out, (uint32_t)data.size());
    // The length counts the data alone, while the CRC also covers the type, so its range starts
    // after the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

} // namespace

Bytes pngFileBytes(int32_t w, int32_t h, const std::vector<uint8_t> &rgba, bool alpha)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, (uint32_t)w);
    put32(header, (uint32_t)h);
    header.insert(header.end(), {8, (uint8_t)(alpha ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header);
    Bytes raw;
    const int32_t channels = alpha ? 4 : 3;
    for (int32_t y = 0; y < h; y++)
    {
        // Every row opens with filter type 0, meaning unfiltered bytes.
        raw.push_back(0);
        // The source has four bytes a pixel even when alpha is dropped.
        for (int32_t x = 0; x < w; x++)
            for (int32_t c = 0; c < channels; c++)
                raw.push_back(rgba[((size_t)y * w + x) * 4 + c]);
    }
    uLongf size = compressBound((uLong)raw.size());
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), (uLong)raw.size());
    // compress stored the real length in size; the buffer was the worst case.
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

} // namespace datawriter
