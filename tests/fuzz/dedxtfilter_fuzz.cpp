// Fuzz target: the level streams of the texture cache. The first byte picks the block format, the LZ4 flag and
// the block count; the rest is read as the stored streams, and a level that reads back is filtered again.
#include "fuzzsupport.h"
#include "glfuncs.h"
#include "texcache.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int32_t formats[4] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                       GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    const int32_t format = formats[data[0] & 3];
    const int32_t compressed = (data[0] >> 2) & 1;
    const int32_t blocks = 1 + (data[0] >> 3);
    const int32_t stride =
        format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT ? 16 : 8;
    const TexcachePicture picture = {blocks * stride, format, 4, 4 * blocks, 0, 1};
    std::vector<uint8_t> out((size_t)picture.size);
    int64_t used = 0;
    if (dedxtfilter(picture, data + 1, (int64_t)size - 1, compressed, out.data(), &used) != 0)
        return 0;
    if (used < 0 || used > (int64_t)size - 1)
        __builtin_trap();
    std::vector<uint8_t> again;
    dxtfilter(picture, out.data(), compressed, again);
    std::vector<uint8_t> back((size_t)picture.size);
    if (dedxtfilter(picture, again.data(), (int64_t)again.size(), compressed, back.data(), nullptr) != 0 || back != out)
        __builtin_trap();
    return 0;
}
