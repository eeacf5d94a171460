// LZ4 blocks for savegames and demos, and the engine's older LZW stream with byte deltas.
#include "blockstream.h"

#include "cache1d.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <lz4.h>

// Packs runs of fixed-size elements in two formats. The LZ4 path stores the whole run as one block
// behind a 4-byte length. The LZW path cuts the run into blocks of whole elements, turns each byte
// into its difference from the same byte of the previous element, and writes each packed block
// behind a 2-byte size; the reader undoes these steps in reverse. The readers and the LZW writer
// do their I/O through callbacks, which the file functions at the end bind to a FILE or a group
// handle. Working buffers are shared, so a callback must not call back into this code.
int32_t lz4CompressionLevel = 5;

namespace
{

constexpr int32_t kStagingSize = 131072;
// Each code written adds one dictionary entry and covers at least one byte, so a full block of
// 16384 bytes uses entries 256 to 16639 at most. That also fits the int16_t tables.
constexpr int32_t kMaxCodes = 256 + LZW_BLOCK_SIZE + 2;

// Shared by every call; nothing here is re-entrant.
struct BlockStreamState
{
    alignas(16) uint8_t staging[kStagingSize] = {};
    uint8_t lzwStaged[LZW_BLOCK_SIZE] = {};
    // The largest body is 16388 bytes and gets 8 zero bytes behind it, 16396 in all, which fits in
    // these 16400.
    uint8_t lzwBody[LZW_BLOCK_SIZE + 16] = {};
    // Compression: first child and next sibling per code; decompression: prefix and string length.
    int16_t child[kMaxCodes] = {};
    int16_t sibling[kMaxCodes] = {};
    int16_t prefix[kMaxCodes] = {};
    int16_t length[kMaxCodes] = {};
    uint8_t suffix[kMaxCodes] = {};
} bs;

// ORs the code in, lowest bit first, so the target bits must still be zero. Code 65 at bit 34 goes
// to byte 4 shifted by 2, as 260. Four bytes are touched whatever the code's width, so the body
// needs room past its last code.
void putCode(uint8_t *body, int32_t bitpos, int32_t code)
{
    uint8_t *p = body + (bitpos >> 3);
    writeLE32(p, readLE32(p) | ((uint32_t)code << (bitpos & 7)));
}

int32_t fileWriteFn(void *user, const void *buffer, int32_t length)
{
    return (int32_t)fwrite(buffer, 1, (size_t)length, (FILE *)user);
}

// The handle travels in the user value.
int32_t groupReadFn(void *user, void *buffer, int32_t length)
{
    return kread((GroupHandle)(intptr_t)user, buffer, length);
}

} // namespace

int32_t fileWriteCompressed(const void *data, int32_t size, int32_t count, FILE *stream)
{
    // Multiplied in 64 bits, so that a large run is caught by the limit check instead of wrapping
    // round.
    int64_t total = (int64_t)size * count;
    if (size <= 0 || count < 0 || total > LZ4_MAX_INPUT_SIZE)
        return -1;
    int32_t bound = LZ4_compressBound((int)total);
    uint8_t *out = bound <= kStagingSize ? bs.staging : (uint8_t *)memoryAllocAligned((size_t)bound);
    // The last argument is LZ4's acceleration: higher values run faster and compress less. With
    // bound bytes of room, the output fits even for data that do not compress.
    int32_t length = LZ4_compress_fast((const char *)data, (char *)out, (int)total, bound, lz4CompressionLevel);
    uint8_t header[4];
    writeLE32(header, (uint32_t)length);
    int32_t result = 0;
    if (length <= 0 || fwrite(header, 1, 4, stream) != 4 || fwrite(out, 1, (size_t)length, stream) != (size_t)length)
        result = -1;
    if (out != bs.staging)
        free(out);
    return result;
}

int32_t blockReadCompressed(void *destination, int32_t size, int32_t count, void *user, BlockReadFn read)
{
    uint8_t header[4];
    if (read(user, header, 4) != 4)
        return -1;
    int64_t total = (int64_t)size * count;
    if (size <= 0 || count < 0 || total > LZ4_MAX_INPUT_SIZE)
        return -1;
    // A stored length with its top bit set turns negative here and is refused along with 0.
    int32_t length = (int32_t)readLE32(header);
    // The length comes from a file: no valid block of this size is longer than LZ4's bound for it.
    if (length <= 0 || length > LZ4_compressBound((int)total))
        return -1;
    uint8_t *in = length <= kStagingSize ? bs.staging : (uint8_t *)memoryAllocAligned((size_t)length);
    int32_t result = -1;
    if (read(user, in, length) == length)
    {
        int r = LZ4_decompress_safe((const char *)in, (char *)destination, length, (int)total);
        // Counts whole elements only: 10 decoded bytes of size 4 give 2. A block that decodes to
        // less than expected is not an error here, so callers have to compare the result with
        // count.
        result = r < 0 ? -1 : r / size;
    }
    if (in != bs.staging)
        free(in);
    return result;
}

// ---- LZW -----------------------------------------------------------------

int32_t lzwCompressBlock(const uint8_t *staged, int32_t n, uint8_t *body)
{
    memset(body, 0, (size_t)n + 16);
    for (int i = 0; i < 256; i++)
        bs.child[i] = -1;
    int32_t width = 8, limit = 256, bitpos = 32, pos = 0, c = 256, code = 0;
    for (;;)
    {
        // Longest string already in the dictionary that starts here.
        code = staged[pos];
        while (pos + 1 < n)
        {
            int32_t k = bs.child[code];
            while (k >= 0 && bs.suffix[k] != staged[pos + 1])
                k = bs.sibling[k];
            if (k < 0)
                break;
            code = k;
            pos++;
        }
        bs.suffix[c] = pos + 1 < n ? staged[pos + 1] : 0;
        bs.child[c] = -1;
        bs.sibling[c] = bs.child[code];
        bs.child[code] = (int16_t)c;

        putCode(body, bitpos, code);
        // Only codes below c exist, so a code whose low bits exceed those of c - 1 cannot have its
        // top bit set, and that bit is left out. With c = 257 the width is 9: code 65 takes 8
        // bits, because 321 does not exist yet, while 0 and 256 share their low bits and take all
        // 9.
        int32_t mask = (limit >> 1) - 1;
        bitpos += width - (((code & mask) > ((c - 1) & mask)) ? 1 : 0);
        pos++;
        // Once the codes fill n bytes, packing cannot win; the size test below then picks the
        // stored form.
        if (pos >= n || bitpos >= 8 * n)
            break;
        c++;
        if (c > limit)
        {
            width++;
            limit <<= 1;
        }
    }
    // The last code once more, which no reader reads; it only settles the packed size.
    putCode(body, bitpos, code);
    int32_t mask = (limit >> 1) - 1;
    int32_t final = bitpos + width - (((code & mask) > (c & mask)) ? 1 : 0);
    int32_t packed = (final + 7) / 8;
    writeLE16(body, (uint16_t)n);
    // The count written is one past the last entry, so at least 257, which leaves 0 free to mark a
    // block stored as it is.
    if (packed < n)
    {
        writeLE16(body + 2, (uint16_t)(c + 1));
        return packed;
    }
    writeLE16(body + 2, 0);
    memcpy(body + 4, staged, (size_t)n);
    return n + 4;
}

int32_t lzwDecompressBlock(const uint8_t *body, int32_t bodySize, uint8_t *out)
{
    if (bodySize < 4 || bodySize > LZW_BLOCK_SIZE + 4)
        return -1;
    // Read as signed, so values from 32768 up become negative and fail the range checks.
    int32_t n = (int16_t)readLE16(body);
    int32_t d = (int16_t)readLE16(body + 2);
    if (n < 1 || n > LZW_BLOCK_SIZE)
        return -1;
    if (d == 0)
    {
        if (bodySize < n + 4)
            return -1;
        memcpy(out, body + 4, (size_t)n);
        return n;
    }
    if (d <= 256 || d > 256 + n + 1)
        return -1;
    // A padded copy, so that the 32-bit code reads never run past the body.
    uint8_t *src = bs.lzwBody;
    memcpy(src, body, (size_t)bodySize);
    memset(src + bodySize, 0, 8);
    int32_t width = 8, limit = 256, bitpos = 32, nfc = 256, outpos = 0;
    while (nfc < d)
    {
        // The last code may be one bit shorter than width, so one bit past the end is allowed; the
        // zero padding supplies it.
        if (bitpos + width > 8 * bodySize + 1)
            return -1;
        int32_t code = (int32_t)((readLE32(src + (bitpos >> 3)) >> (bitpos & 7)) & ((1u << width) - 1));
        int32_t mask = (limit >> 1) - 1;
        // The mirror of the writer's rule: low bits above those of nfc - 1 mean a shortened code,
        // and the extra bit read belongs to the next one. Both sides must widen at the same entry
        // number or the stream falls out of step.
        if ((code & mask) > ((nfc - 1) & mask))
        {
            code &= mask;
            bitpos += width - 1;
        }
        else
            bitpos += width;
        // Codes must name existing entries, so prefixes lead only to earlier ones and the walk
        // below ends at a single byte.
        if (code >= nfc)
            return -1;
        int32_t len = code < 256 ? 1 : bs.length[code];
        if (outpos + len > n)
            return -1;
        int32_t p = code;
        for (int32_t i = len - 1; i >= 0; i--)
        {
            if (p < 256)
            {
                out[outpos + i] = (uint8_t)p;
                break;
            }
            out[outpos + i] = bs.suffix[p];
            p = bs.prefix[p];
        }
        uint8_t first = out[outpos];
        bs.prefix[nfc] = (int16_t)code;
        bs.length[nfc] = (int16_t)(len + 1);
        // Provisional: the true last byte is the first byte of the next string, filled in one
        // round later. If the very next code is this entry, as in a run of equal bytes, its string
        // starts with the same byte, so the provisional value is already right.
        bs.suffix[nfc] = first;
        if (nfc > 256)
            bs.suffix[nfc - 1] = first;
        outpos += len;
        nfc++;
        if (nfc > limit)
        {
            width++;
            limit <<= 1;
        }
    }
    return outpos == n ? n : -1;
}

int32_t lzwWriteStream(const void *data, int32_t size, int32_t count, void *user, BlockWriteFn write)
{
    const uint8_t *src = (const uint8_t *)data;
    if (size <= 0 || count <= 0)
        return 0;
    int64_t elements = count;
    if (size > LZW_BLOCK_SIZE)
    {
        // Too large for one block: the data become single-byte elements.
        elements = (int64_t)count * size;
        size = 1;
    }
    // Blocks hold whole elements: size 100 gives 163 per block, or 16300 bytes.
    int32_t perBlock = LZW_BLOCK_SIZE / size;
    uint8_t *body = (uint8_t *)memoryAlloc(LZW_BLOCK_SIZE + 16);
    int32_t result = 0;
    for (int64_t e = 0; e < elements && result == 0; e += perBlock)
    {
        int32_t inBlock = (int32_t)(elements - e < perBlock ? elements - e : perBlock);
        int32_t n = inBlock * size;
        const uint8_t *cur = src + e * size;
        for (int32_t i = 0; i < n; i++)
        {
            int64_t at = e * size + i;
            // The first element is stored unchanged. Differences wrap modulo 256: 3 after 5 is
            // stored as 254, and the reader gets 259, which is 3 again. They reach back across
            // block boundaries, so blocks cannot be decoded on their own.
            bs.lzwStaged[i] = at < size ? cur[i] : (uint8_t)(cur[i] - *(cur + i - size));
        }
        int32_t b = lzwCompressBlock(bs.lzwStaged, n, body);
        uint8_t head[2];
        writeLE16(head, (uint16_t)b);
        if (write(user, head, 2) != 2 || write(user, body, b) != b)
            result = -1;
    }
    free(body);
    return result;
}

int32_t lzwReadStream(void *destination, int32_t size, int32_t count, void *user, BlockReadFn read)
{
    uint8_t *dst = (uint8_t *)destination;
    // Mirrors the writer, which writes nothing for such arguments, so nothing is read either.
    if (size <= 0 || count <= 0)
        return count < 0 ? -1 : count;
    int64_t elements = count;
    int32_t esize = size;
    if (esize > LZW_BLOCK_SIZE)
    {
        elements = (int64_t)count * size;
        esize = 1;
    }
    int32_t perBlock = LZW_BLOCK_SIZE / esize;
    uint8_t *body = (uint8_t *)memoryAlloc(LZW_BLOCK_SIZE + 16);
    uint8_t *out = (uint8_t *)memoryAlloc(LZW_BLOCK_SIZE);
    int32_t result = count;
    for (int64_t e = 0; e < elements; e += perBlock)
    {
        int32_t inBlock = (int32_t)(elements - e < perBlock ? elements - e : perBlock);
        int32_t expect = inBlock * esize;
        uint8_t head[2];
        if (read(user, head, 2) != 2)
        {
            result = -1;
            break;
        }
        int32_t b = readLE16(head);
        // The size is checked before the read, which keeps it within the body buffer. The decoded
        // length must match exactly, so size and count have to be those used for writing. On
        // failure the earlier blocks are already in the destination.
        if (b < 4 || b > LZW_BLOCK_SIZE + 4 || read(user, body, b) != b || lzwDecompressBlock(body, b, out) != expect)
        {
            result = -1;
            break;
        }
        uint8_t *cur = dst + e * esize;
        // Must run upwards, since each byte adds to one of the previous element that has to be
        // restored already.
        for (int32_t i = 0; i < expect; i++)
        {
            int64_t at = e * esize + i;
            cur[i] = at < esize ? out[i] : (uint8_t)(out[i] + *(cur + i - esize));
        }
    }
    free(out);
    free(body);
    return result;
}

int32_t fileWriteLzw(const void *data, int32_t size, int32_t count, FILE *stream)
{
    return lzwWriteStream(data, size, count, stream, fileWriteFn);
}

int32_t fileReadCompressed(void *destination, int32_t size, int32_t count, int32_t handle)
{
    return blockReadCompressed(destination, size, count, (void *)(intptr_t)handle, groupReadFn);
}

int32_t fileReadLzw(void *destination, int32_t size, int32_t count, int32_t handle)
{
    return lzwReadStream(destination, size, count, (void *)(intptr_t)handle, groupReadFn);
}
