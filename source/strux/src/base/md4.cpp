// MD4 message digest (RFC 1320); the map loader identifies map files by it.
#include "util.h"

#include <cstring>

namespace
{

// Computes a 16-byte digest over data given in one piece or several. Init sets the state, Update
// gathers input into 64-byte blocks and passes each full one to md4Transform, and Finish pads,
// writes the digest and clears the context. The context carries the chaining state, the bit count
// and the unfinished block, so calls must keep that order, and a finished context needs md4Init
// before reuse.
inline uint32_t rol(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (x & z) | (y & z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}

// Runs three rounds of 16 steps, then adds the result to the old state. Shifting a to d along
// after each step lets one loop body serve all four registers.
void md4Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = readLE32(block + i * 4);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    static const int r1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; i++)
    {
        uint32_t t = a + F(b, c, d) + x[i];
        a = d;
        d = c;
        c = b;
        b = rol(t, r1[i & 3]);
    }
    static const int r2[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; i++)
    {
        // Reads the words column by column: 0, 4, 8, 12, then 1, 5, 9, 13, and so on.
        int k = (i & 3) * 4 + (i >> 2);
        uint32_t t = a + G(b, c, d) + x[k] + 0x5A827999u;
        a = d;
        d = c;
        c = b;
        b = rol(t, r2[i & 3]);
    }
    static const int r3[4] = {3, 9, 11, 15};
    static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; i++)
    {
        uint32_t t = a + H(b, c, d) + x[order3[i]] + 0x6ED9EBA1u;
        a = d;
        d = c;
        c = b;
        b = rol(t, r3[i & 3]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void md4Init(Md4Context *context)
{
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
    context->count[0] = context->count[1] = 0;
}

void md4Update(Md4Context *context, const void *data, size_t length)
{
    const uint8_t *p = (const uint8_t *)data;
    // The count is in bits, so its low part also tells how many bytes wait in the buffer.
    uint32_t index = (context->count[0] >> 3) & 63;
    // Joining both halves in 64 bits carries an overflow of the low word into the high one.
    uint64_t bits = ((uint64_t)context->count[1] << 32 | context->count[0]) + (uint64_t)length * 8;
    context->count[0] = (uint32_t)bits;
    context->count[1] = (uint32_t)(bits >> 32);

    size_t fill = 64 - index;
    size_t i = 0;
    // With 60 bytes waiting and 10 arriving, fill is 4: the buffer is completed and transformed,
    // and the other 6 bytes go to its start. Later full blocks are read straight from the input.
    if (length >= fill)
    {
        memcpy(context->buffer + index, p, fill);
        md4Transform(context->state, context->buffer);
        for (i = fill; i + 63 < length; i += 64)
            md4Transform(context->state, p + i);
        index = 0;
    }
    memcpy(context->buffer + index, p + i, length - i);
}

void md4Finish(uint8_t digest[16], Md4Context *context)
{
    uint8_t bits[8];
    // The length is saved before padding, because md4Update counts the padding too.
    writeLE32(bits, context->count[0]);
    writeLE32(bits + 4, context->count[1]);
    uint32_t index = (context->count[0] >> 3) & 63;
    // Padding leaves 8 bytes for the length and is at least one byte: index 55 gives 1, index 56
    // gives 64.
    uint32_t padLen = index < 56 ? 56 - index : 120 - index;
    static const uint8_t padding[64] = {0x80};
    md4Update(context, padding, padLen);
    md4Update(context, bits, 8);
    for (int i = 0; i < 4; i++)
        writeLE32(digest + i * 4, context->state[i]);
    memset(context, 0, sizeof(*context));
}

void md4Digest(const void *data, size_t length, uint8_t digest[16])
{
    Md4Context c;
    md4Init(&c);
    md4Update(&c, data, length);
    md4Finish(digest, &c);
}
