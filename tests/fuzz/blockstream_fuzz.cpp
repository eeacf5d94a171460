// Damaged LZ4 blocks and LZW streams: refused or decoded, never read or written out of bounds.
#include "blockstream.h"

#include <cstring>
#include <vector>

namespace
{

struct Input
{
    const uint8_t *data;
    size_t size, pos;
};

int32_t readInput(void *user, void *buffer, int32_t length)
{
    Input *in = (Input *)user;
    size_t take = std::min((size_t)length, in->size - in->pos);
    if (take)
        memcpy(buffer, in->data + in->pos, take);
    in->pos += take;
    return (int32_t)take;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the element shape.
    int32_t elementSize = 1 + data[0] % 24;
    int32_t count = 1 + data[1] * 37;
    std::vector<uint8_t> out((size_t)elementSize * count);
    Input lz4 = {data + 2, size - 2, 0};
    blockReadCompressed(out.data(), elementSize, count, &lz4, readInput);
    Input lzw = {data + 2, size - 2, 0};
    lzwReadStream(out.data(), elementSize, count, &lzw, readInput);
    return 0;
}
