// Our inflate (deflate decoder) over a 32 KiB window: zip entries and PNG image data.
#include "inflate.h"

#include <cstddef>
#include <cstring>

namespace
{

// Turns a deflate stream into bytes, a requested amount at a time, by running a small state
// machine over block headers, stored runs and Huffman-coded data. inflateReset must come first;
// inflateProduce then pulls input through the fill callback into a 64-bit buffer, lowest bit
// first, and writes its output into a circular window. The caller takes the new bytes from the
// window before later output overwrites them, as inflateBuffer does. A broken stream stays broken
// until the next reset.
enum Mode : int32_t
{
    kHeader,
    kStored,
    kHuffman,
    kDone,
    kBroken,
};

// Codes of up to this many bits resolve in one lookup; longer ones go through a link to a
// second-level table. A larger root saves second lookups but costs a longer fill for each block.
constexpr int32_t kLitRoot = 10;
constexpr int32_t kDistRoot = 6;
constexpr int32_t kTableCapacity = 4096;
// Works as a wrap-around mask only while the window size is a power of two.
constexpr int32_t kWindowMask = INFLATE_WINDOW_SIZE - 1;

// Indexed by symbol minus 257, with the extra bits added to the base. Symbol 265 is index 8: base
// 11 and one extra bit, so length 11 or 12.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbol 10 has base 33 and four extra bits, so it covers distances 33 to 48.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed-code tables, built on first use.
struct FixedTables
{
    bool built = false;
    InflateCode lit[kTableCapacity] = {};
    InflateCode dist[kTableCapacity] = {};
} fixedTables;

// Huffman codes are assigned from their top bit down, but the bit buffer is consumed from the low
// end, so the tables are indexed by the reversed code. The 3-bit code 110 becomes 011.
uint32_t reverseBits(uint32_t code, int32_t length)
{
    uint32_t r = 0;
    for (int32_t i = 0; i < length; i++, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

// Canonical codes from lengths into a root table with second-level tables behind it. Incomplete codes
// are allowed (their holes decode as errors); over-subscribed ones are refused.
bool buildTable(const uint8_t *lengths, int32_t count, int32_t root, InflateCode *table)
{
    int32_t histogram[16] = {};
    for (int32_t i = 0; i < count; i++)
        histogram[lengths[i]]++;
    // Length 0 marks an unused symbol; counting it would shift the first code of every length
    // below.
    histogram[0] = 0;
    int32_t left = 1;
    for (int32_t len = 1; len <= 15; len++)
    {
        // Free codes double with each extra bit and each code used takes one. Lengths 1, 2, 2
        // leave 1 and then 0, a full set; three codes of length 1 give 2 - 3 = -1 and are refused.
        left = (left << 1) - histogram[len];
        if (left < 0)
            return false;
    }
    uint32_t next[16] = {};
    for (int32_t len = 1, code = 0; len <= 15; len++)
    {
        // First code of each length. Lengths 1, 2, 2 give next[1] = 0 and next[2] = (0 + 1) << 1 =
        // 2, so the codes are 0, 10 and 11.
        code = (code + histogram[len - 1]) << 1;
        next[len] = (uint32_t)code;
    }

    int32_t rootSize = 1 << root;
    // Kind 2 marks a hole, kind 0 a symbol and kind 1 a link. Whatever no code fills later stays a
    // hole and decodes as an error.
    for (int32_t i = 0; i < rootSize; i++)
        table[i] = {0, 0, 2};
    // Longest code under each root prefix sizes that prefix's second-level table.
    uint8_t longest[1 << kLitRoot] = {};
    // Set only for symbols with a non-zero length; the filling loop below skips the others, so no
    // unset element is read.
    uint32_t codes[320];
    {
        uint32_t n[16];
        memcpy(n, next, sizeof(n));
        for (int32_t s = 0; s < count; s++)
        {
            int32_t len = lengths[s];
            if (!len)
                continue;
            // Symbols of equal length take consecutive codes in symbol order, so this loop must
            // run upwards.
            codes[s] = reverseBits(n[len]++, len);
            if (len > root)
            {
                uint32_t prefix = codes[s] & (uint32_t)(rootSize - 1);
                if (len > longest[prefix])
                    longest[prefix] = (uint8_t)len;
            }
        }
    }
    int32_t used = rootSize;
    for (int32_t p = 0; p < rootSize; p++)
    {
        if (!longest[p])
            continue;
        int32_t subBits = longest[p] - root;
        // Second-level tables are packed one after another behind the root, and a set of lengths
        // that needs more than the capacity is refused.
        if (used + (1 << subBits) > kTableCapacity)
            return false;
        // A link keeps the start of its second-level table in symbol and that table's index width
        // in bits.
        table[p] = {(uint16_t)used, (uint8_t)subBits, 1};
        for (int32_t i = 0; i < (1 << subBits); i++)
            table[used + i] = {0, 0, 2};
        used += 1 << subBits;
    }
    for (int32_t s = 0; s < count; s++)
    {
        int32_t len = lengths[s];
        if (!len)
            continue;
        uint32_t code = codes[s];
        if (len <= root)
        {
            // The index bits above a short code belong to whatever follows it, so each of their
            // values must lead to the same symbol. A 3-bit code in a 10-bit root fills 128 slots,
            // 8 apart.
            for (uint32_t i = code; i < (uint32_t)rootSize; i += 1u << len)
                table[i] = {(uint16_t)s, (uint8_t)len, 0};
        }
        else
        {
            const InflateCode &link = table[code & (uint32_t)(rootSize - 1)];
            uint32_t high = code >> root;
            int32_t step = 1 << (len - root);
            // Same filling inside the second-level table, but the stored length is that of the
            // whole code, so the decoder shifts once for both levels. A 12-bit code behind a
            // 10-bit root, in a table 3 bits wide, fills 2 of its 8 slots, 4 apart.
            for (uint32_t i = high; i < (1u << link.bits); i += (uint32_t)step)
                table[link.symbol + i] = {(uint16_t)s, (uint8_t)len, 0};
        }
    }
    return true;
}

void buildFixedTables(void)
{
    uint8_t lengths[320];
    for (int32_t i = 0; i < 144; i++)
        lengths[i] = 8;
    for (int32_t i = 144; i < 256; i++)
        lengths[i] = 9;
    for (int32_t i = 256; i < 280; i++)
        lengths[i] = 7;
    // Symbols 286 and 287 take part so that the other codes come out right; the decoders refuse
    // them when they turn up.
    for (int32_t i = 280; i < 288; i++)
        lengths[i] = 8;
    buildTable(lengths, 288, kLitRoot, fixedTables.lit);
    // Only 30 of the 32 five-bit codes are given out; the other two remain holes and end the
    // stream as damage.
    for (int32_t i = 0; i < 30; i++)
        lengths[i] = 5;
    buildTable(lengths, 30, kDistRoot, fixedTables.dist);
    fixedTables.built = true;
}

// Tops the bit buffer up to at least 57 bits while input lasts.
inline void refill(InflateState *s)
{
    // A byte is added only while eight bits are free, so the count ends between 57 and 64.
    while (s->bitCount <= 56)
    {
        if (s->inLeft <= 0)
        {
            if (s->inputEnded)
                return;
            int32_t got = s->fill ? s->fill(s->user, &s->in) : 0;
            if (got <= 0)
            {
                // Remembered, so the callback is not asked again after it has reported the end.
                // Bits already buffered can still be used.
                s->inputEnded = true;
                return;
            }
            s->inLeft = got;
        }
        s->bitBuffer |= (uint64_t)*s->in++ << s->bitCount;
        s->inLeft--;
        s->bitCount += 8;
    }
}

// Takes n bits (n <= 32); false when the input ended first.
inline bool takeBits(InflateState *s, int32_t n, uint32_t *value)
{
    // With n = 0 this succeeds without any input, which lets callers ask for extra bits of symbols
    // that have none. On failure the bits present are not consumed.
    if (s->bitCount < n)
    {
        refill(s);
        if (s->bitCount < n)
            return false;
    }
    *value = (uint32_t)(s->bitBuffer & ((1ull << n) - 1));
    s->bitBuffer >>= n;
    s->bitCount -= n;
    return true;
}

// One symbol through a two-level table; -1 when no code matches or the input ended.
inline int32_t decodeSymbol(InflateState *s, const InflateCode *table, int32_t root)
{
    // A code is at most 15 bits long, so one refill is enough for both lookups.
    if (s->bitCount < 15)
        refill(s);
    InflateCode c = table[s->bitBuffer & ((1u << root) - 1)];
    if (c.kind == 1)
        c = table[c.symbol + ((s->bitBuffer >> root) & ((1u << c.bits) - 1))];
    // Near the end of the input the lookup may have used zero bits that were never read; a code
    // longer than the bits present is therefore rejected.
    if (c.kind != 0 || c.bits > s->bitCount)
        return -1;
    s->bitBuffer >>= c.bits;
    s->bitCount -= c.bits;
    return c.symbol;
}

bool readDynamicTables(InflateState *s)
{
    uint32_t hlit, hdist, hclen;
    if (!takeBits(s, 5, &hlit) || !takeBits(s, 5, &hdist) || !takeBits(s, 4, &hclen))
        return false;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    // The 5-bit fields can express up to 288 and 32, beyond the symbols that have a meaning.
    if (hlit > 286 || hdist > 30)
        return false;
    uint8_t clen[19] = {};
    for (uint32_t i = 0; i < hclen; i++)
    {
        uint32_t v;
        if (!takeBits(s, 3, &v))
            return false;
        // Lengths not sent stay 0. With the minimum of four, just symbols 16, 17, 18 and 0 can
        // have a code.
        clen[kCodeLengthOrder[i]] = (uint8_t)v;
    }
    // These lengths are 3-bit values, so no code exceeds the 7-bit root and no second-level table
    // is ever placed behind these 128 entries.
    InflateCode lengthTable[1 << 7];
    if (!buildTable(clen, 19, 7, lengthTable))
        return false;
    // Literal and distance lengths form one sequence, since a repeat may start in the first part
    // and run on into the second.
    uint8_t lengths[286 + 30] = {};
    uint32_t total = hlit + hdist;
    for (uint32_t i = 0; i < total;)
    {
        int32_t sym = decodeSymbol(s, lengthTable, 7);
        if (sym < 0)
            return false;
        if (sym < 16)
        {
            lengths[i++] = (uint8_t)sym;
            continue;
        }
        uint32_t repeat, value = 0;
        if (sym == 16)
        {
            // Symbol 16 repeats the previous length 3 to 6 times, so it cannot come first.
            if (i == 0 || !takeBits(s, 2, &repeat))
                return false;
            value = lengths[i - 1];
            repeat += 3;
        }
        else if (sym == 17)
        {
            if (!takeBits(s, 3, &repeat))
                return false;
            repeat += 3;
        }
        else
        {
            // Symbol 18 writes 11 to 138 zero lengths; symbol 17 above covers 3 to 10.
            if (!takeBits(s, 7, &repeat))
                return false;
            repeat += 11;
        }
        if (i + repeat > total)
            return false;
        while (repeat--)
            lengths[i++] = (uint8_t)value;
    }
    // A block that cannot end is damage.
    if (!lengths[256])
        return false;
    // Distance lengths may all be zero: the table is then all holes, and a block of literals alone
    // still decodes.
    return buildTable(lengths, (int32_t)hlit, kLitRoot, s->lit) &&
           buildTable(lengths + hlit, (int32_t)hdist, kDistRoot, s->dist);
}

// The running total doubles as the write position: its low bits give the slot in the window.
inline void putByte(InflateState *s, uint8_t b)
{
    s->window[s->produced & kWindowMask] = b;
    s->produced++;
}

// Copies a match within the window; the source may overlap the bytes being written.
inline void copyMatch(InflateState *s, int32_t length, int32_t distance)
{
    uint32_t to = (uint32_t)(s->produced & kWindowMask);
    // The unsigned subtraction may wrap and the mask brings it back: position 10 and distance 20
    // give 32758.
    uint32_t from = (to - (uint32_t)distance) & kWindowMask;
    if (to + length <= INFLATE_WINDOW_SIZE && from + length <= INFLATE_WINDOW_SIZE && distance >= length)
        memcpy(s->window + to, s->window + from, (size_t)length);
    else if (to + length <= INFLATE_WINDOW_SIZE && from < to)
    {
        uint8_t *d = s->window + to;
        const uint8_t *f = s->window + from;
        // Going forward one byte at a time lets the copy read what it has just written, which is
        // how a short distance repeats: distance 2 behind "ab" with length 5 gives "ababa".
        for (int32_t i = 0; i < length; i++)
            d[i] = f[i];
    }
    else
        for (int32_t i = 0; i < length; i++)
            s->window[(to + i) & kWindowMask] = s->window[(from + i) & kWindowMask];
    s->produced += (uint64_t)length;
}

// Goes through memcpy because neither address need be aligned.
inline void copy8(uint8_t *d, const uint8_t *f)
{
    uint64_t v;
    memcpy(&v, f, 8);
    memcpy(d, &v, 8);
}

// Copies a match forward within one run of memory, eight bytes at a time, never writing past its end. A source
// at least eight bytes behind never reads what the same chunk writes, and the last chunk may overlap the one
// before it; a short match apart from its source is two overlapping four-byte copies. A nearer source repeats
// with its distance as the period, so past the first bytes the copy reads a whole number of periods back.
inline void copyForward(uint8_t *d, const uint8_t *f, int32_t length)
{
    // Negative when the source lies beyond the target in the window, and 0 for a distance of the
    // full window, where each byte is copied onto itself.
    ptrdiff_t behind = d - f;
    if (behind >= 8 || -behind >= length)
    {
        if (length >= 8)
        {
            int32_t i = 0;
            for (; i + 8 <= length; i += 8)
                copy8(d + i, f + i);
            if (i < length)
                copy8(d + length - 8, f + length - 8);
            return;
        }
        if (length >= 4 && (behind >= length || -behind >= length))
        {
            uint32_t a, b;
            memcpy(&a, f, 4);
            // Both halves are loaded before either is stored. For length 6 they cover bytes 0 to 3
            // and 2 to 5.
            memcpy(&b, f + length - 4, 4);
            memcpy(d, &a, 4);
            memcpy(d + length - 4, &b, 4);
            return;
        }
    }
    else if (behind == 1)
    {
        memset(d, *f, (size_t)length);
        return;
    }
    else if (behind > 1)
    {
        // Smallest multiple of the distance that is at least 8, so a chunk never reads its own
        // output and the pattern stays in step. Distance 3 gives 9, distance 5 gives 10.
        int32_t period = (int32_t)((8 + behind - 1) / behind * behind);
        int32_t i = 0;
        for (; i < length && i < period; i++)
            d[i] = f[i];
        for (; i + 8 <= length; i += 8)
            copy8(d + i, d + i - period);
        for (; i < length; i++)
            d[i] = d[i - period];
        return;
    }
    // Short, or a source just ahead: byte by byte reads each source byte before it is written.
    for (int32_t i = 0; i < length; i++)
        d[i] = f[i];
}

// Literals and matches while every step has its input and its room at hand: enough input bytes for an eight-byte
// refill, a whole longest match before the request ends and before the window wraps. Stops at the end of the
// block, on damage (mode set) or when the margins run out; the slow path does the rest with the same checks.
void decodeFast(InflateState *s, const InflateCode *lit, const InflateCode *dist, uint64_t stop)
{
    // The state is worked on in local copies, so every way out of the loop has to pass the
    // write-back at the end.
    uint64_t bits = s->bitBuffer;
    int32_t count = s->bitCount;
    const uint8_t *in = s->in;
    uint64_t produced = s->produced;
    uint8_t *window = s->window;
    // The last position a step may start at: a longest match still fits before the request ends and before the
    // window wraps.
    uint64_t wrap = produced - (produced & kWindowMask) + INFLATE_WINDOW_SIZE;
    uint64_t limit = (stop < wrap ? stop : wrap);
    // Cannot underflow: the caller enters with room left in the request, and the wrap point is
    // always ahead of the position.
    if (limit - produced < 258 || s->inLeft < 8)
        return;
    limit -= 258;
    // Last input position from which eight bytes can still be loaded.
    const uint8_t *inEnd = in + s->inLeft - 8;
    while (produced <= limit && in <= inEnd)
    {
        uint32_t to = (uint32_t)(produced & kWindowMask);
        // Enough bits for a length code, its extra bits, a distance code and its extra bits: 48 at most. Bits
        // above the count are those of the next bytes or zero, so a byte-wise refill adds the same again.
        if (count < 48)
        {
            uint64_t v;
            memcpy(&v, in, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            v = __builtin_bswap64(v);
#endif
            bits |= v << count;
            // Counts only the whole bytes that fit, though the OR above may bring in part of
            // another. A count of 20 takes 5 bytes and becomes 60.
            int32_t took = (63 - count) >> 3;
            in += took;
            count += took * 8;
        }
        InflateCode c = lit[bits & ((1u << kLitRoot) - 1)];
        if (c.kind == 1)
            c = lit[c.symbol + ((bits >> kLitRoot) & ((1u << c.bits) - 1))];
        if (c.kind != 0)
        {
            s->mode = kBroken;
            break;
        }
        bits >>= c.bits;
        count -= c.bits;
        int32_t sym = c.symbol;
        if (sym < 256)
        {
            window[to] = (uint8_t)sym;
            produced++;
            // Literals come in runs: a second one from the same refill when its code is in the root table.
            if (count >= kLitRoot)
            {
                c = lit[bits & ((1u << kLitRoot) - 1)];
                // Anything but a root-table literal is left unconsumed, and the next round decodes
                // it in full. The 258-byte margin has room for both literals.
                if (c.kind == 0 && c.symbol < 256)
                {
                    bits >>= c.bits;
                    count -= c.bits;
                    window[to + 1] = (uint8_t)c.symbol;
                    produced++;
                }
            }
            continue;
        }
        if (sym == 256)
        {
            s->mode = kHeader;
            break;
        }
        sym -= 257;
        if (sym >= 29)
        {
            s->mode = kBroken;
            break;
        }
        int32_t extra = kLengthExtra[sym];
        int32_t length = kLengthBase[sym] + (int32_t)(bits & ((1u << extra) - 1));
        bits >>= extra;
        count -= extra;
        c = dist[bits & ((1u << kDistRoot) - 1)];
        if (c.kind == 1)
            c = dist[c.symbol + ((bits >> kDistRoot) & ((1u << c.bits) - 1))];
        if (c.kind != 0 || c.symbol >= 30)
        {
            s->mode = kBroken;
            break;
        }
        bits >>= c.bits;
        count -= c.bits;
        extra = kDistExtra[c.symbol];
        int32_t distance = kDistBase[c.symbol] + (int32_t)(bits & ((1u << extra) - 1));
        bits >>= extra;
        count -= extra;
        // Before this many bytes exist, the window holds nothing that belongs to this stream.
        if ((uint64_t)distance > produced)
        {
            s->mode = kBroken;
            break;
        }
        uint32_t from = (to - (uint32_t)distance) & kWindowMask;
        // The target cannot wrap here because of the loop's limit, so only the source needs the
        // test.
        if (from + (uint32_t)length <= (uint32_t)INFLATE_WINDOW_SIZE)
            copyForward(window + to, window + from, length);
        else
            for (int32_t i = 0; i < length; i++)
                window[to + i] = window[(from + i) & kWindowMask];
        produced += (uint64_t)length;
    }
    // Bits above the count must go: a stored block copies input past the bit buffer, and stale
    // bits would then mix with different bytes on the next refill. A count of 64 is kept apart
    // because a shift by 64 is undefined.
    s->bitBuffer = count < 64 ? bits & ((1ull << count) - 1) : bits;
    s->bitCount = count;
    // Uses the old input pointer, so it must run before that pointer is updated.
    s->inLeft -= (int32_t)(in - s->in);
    s->in = in;
    s->produced = produced;
}

} // namespace

// Leaves the window and the tables as they are. Old window bytes cannot leak into the output,
// since distances are checked against produced, which restarts at 0.
void inflateReset(InflateState *state, InflateFillFn fill, void *user)
{
    state->fill = fill;
    state->user = user;
    state->in = nullptr;
    state->inLeft = 0;
    state->inputEnded = false;
    state->bitBuffer = 0;
    state->bitCount = 0;
    state->overrun = 0;
    state->mode = kHeader;
    state->lastBlock = false;
    state->storedLeft = 0;
    state->matchLeft = 0;
    state->matchDistance = 0;
    state->litBits = kLitRoot;
    state->distBits = kDistRoot;
    state->produced = 0;
}

// Becomes true only once a call with room to spare has met the end of the last block. A stream
// that exactly fills the request needs one more call, which returns 0.
int32_t inflateFinished(const InflateState *state)
{
    return state->mode == kDone;
}

// Returns the bytes made, fewer than asked only at the end of the stream, or -1 on damage even if
// this call had already made some. They are the newest bytes in the window, so a request larger
// than the window would overwrite its own start.
int32_t inflateProduce(InflateState *s, int32_t maxOut)
{
    if (!fixedTables.built)
        buildFixedTables();
    uint64_t start = s->produced;
    uint64_t stop = start + (uint64_t)(maxOut > 0 ? maxOut : 0);
    // A call may resume in the middle of a block, so the tables are chosen again from the state; a
    // negative litBits stands for the fixed codes.
    const InflateCode *lit = s->mode == kHuffman && s->litBits < 0 ? fixedTables.lit : s->lit;
    const InflateCode *dist = s->mode == kHuffman && s->litBits < 0 ? fixedTables.dist : s->dist;
    while (s->produced < stop)
    {
        switch (s->mode)
        {
        case kHeader:
        {
            // The end of every block leads here, so the last-block flag is tested before another
            // header is read.
            if (s->lastBlock)
            {
                s->mode = kDone;
                break;
            }
            uint32_t head;
            if (!takeBits(s, 3, &head))
            {
                s->mode = kBroken;
                break;
            }
            // Lowest bit is the last-block flag, the two above are the type: 5 means last block,
            // type 2.
            s->lastBlock = head & 1;
            uint32_t type = head >> 1;
            if (type == 0)
            {
                // Stored: to the byte boundary, then the length and its complement.
                int32_t drop = s->bitCount & 7;
                // Input is loaded in whole bytes, so the count modulo 8 is what remains of the
                // current byte. With 45 bits, 5 are dropped.
                s->bitBuffer >>= drop;
                s->bitCount -= drop;
                uint32_t len, nlen;
                if (!takeBits(s, 16, &len) || !takeBits(s, 16, &nlen) || (len ^ 0xFFFF) != nlen)
                {
                    s->mode = kBroken;
                    break;
                }
                s->storedLeft = (int32_t)len;
                s->mode = kStored;
            }
            else if (type == 1)
            {
                s->litBits = -1;
                lit = fixedTables.lit;
                dist = fixedTables.dist;
                s->mode = kHuffman;
            }
            else if (type == 2)
            {
                if (!readDynamicTables(s))
                {
                    s->mode = kBroken;
                    break;
                }
                s->litBits = kLitRoot;
                lit = s->lit;
                dist = s->dist;
                s->mode = kHuffman;
            }
            else
                s->mode = kBroken;
            break;
        }
        case kStored:
        {
            while (s->storedLeft > 0 && s->produced < stop)
            {
                uint32_t b;
                // Bytes already in the bit buffer precede those at the input pointer, so they must
                // be used up first.
                if (s->bitCount >= 8)
                {
                    b = (uint32_t)(s->bitBuffer & 0xFF);
                    s->bitBuffer >>= 8;
                    s->bitCount -= 8;
                }
                else if (s->inLeft > 0)
                {
                    // Straight from the input: as much as the window and the request allow.
                    uint32_t to = (uint32_t)(s->produced & kWindowMask);
                    int64_t n = s->storedLeft;
                    if (n > s->inLeft)
                        n = s->inLeft;
                    if (n > (int64_t)(stop - s->produced))
                        n = (int64_t)(stop - s->produced);
                    // Stops at the window's end; the next round goes on from its start.
                    if (n > INFLATE_WINDOW_SIZE - to)
                        n = INFLATE_WINDOW_SIZE - to;
                    memcpy(s->window + to, s->in, (size_t)n);
                    s->in += n;
                    s->inLeft -= (int32_t)n;
                    s->produced += (uint64_t)n;
                    s->storedLeft -= (int32_t)n;
                    continue;
                }
                else if (!takeBits(s, 8, &b))
                {
                    s->mode = kBroken;
                    break;
                }
                putByte(s, (uint8_t)b);
                s->storedLeft--;
            }
            // Tested even when the request is full, so an empty or just finished block does not
            // hold up the next call. The mode check keeps a failure from being overwritten.
            if (s->mode == kStored && s->storedLeft == 0)
                s->mode = kHeader;
            break;
        }
        case kHuffman:
        {
            if (s->matchLeft > 0)
            {
                // A match can be cut by the end of the request: length 258 with room for 100
                // copies 100 now and leaves 158 for the next call.
                int32_t n = s->matchLeft;
                if ((uint64_t)n > stop - s->produced)
                    n = (int32_t)(stop - s->produced);
                copyMatch(s, n, s->matchDistance);
                s->matchLeft -= n;
                break;
            }
            decodeFast(s, lit, dist, stop);
            // What remains is too close to a margin for the fast loop, so one symbol is decoded
            // with full checks before the fast loop is tried again.
            if (s->mode != kHuffman || s->produced >= stop)
                break;
            int32_t sym = decodeSymbol(s, lit, kLitRoot);
            if (sym < 0)
            {
                s->mode = kBroken;
                break;
            }
            if (sym < 256)
            {
                putByte(s, (uint8_t)sym);
                break;
            }
            if (sym == 256)
            {
                s->mode = kHeader;
                break;
            }
            sym -= 257;
            uint32_t extra = 0, dextra = 0;
            if (sym >= 29 || !takeBits(s, kLengthExtra[sym], &extra))
            {
                s->mode = kBroken;
                break;
            }
            int32_t length = kLengthBase[sym] + (int32_t)extra;
            int32_t dsym = decodeSymbol(s, dist, kDistRoot);
            if (dsym < 0 || dsym >= 30 || !takeBits(s, kDistExtra[dsym], &dextra))
            {
                s->mode = kBroken;
                break;
            }
            int32_t distance = kDistBase[dsym] + (int32_t)dextra;
            // A distance reaching before the start of the stream is damage.
            if ((uint64_t)distance > s->produced)
            {
                s->mode = kBroken;
                break;
            }
            // Only noted here; the next round copies it, so one place handles matches cut by the
            // request.
            s->matchLeft = length;
            s->matchDistance = distance;
            break;
        }
        case kDone:
            return (int32_t)(s->produced - start);
        default:
            return -1;
        }
        // The breaks inside the switch leave only the switch; this one ends the loop.
        if (s->mode == kDone || s->mode == kBroken)
            break;
    }
    if (s->mode == kBroken)
        return -1;
    return (int32_t)(s->produced - start);
}

// Returns the bytes written, which may be fewer than outSize when the stream ends early, or -1 on
// damage. Decoding stops once the output is full, so anything the stream still holds is not looked
// at.
int64_t inflateBuffer(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize)
{
    struct Source
    {
        const uint8_t *data;
        size_t left;
        static int32_t fill(void *user, const uint8_t **data)
        {
            Source *src = (Source *)user;
            // The callback's result is 32-bit, so larger input is handed over in pieces of at most
            // 1 GiB. With nothing left it returns 0, which marks the end.
            int32_t n = src->left > 0x40000000 ? 0x40000000 : (int32_t)src->left;
            *data = src->data;
            src->data += n;
            src->left -= (size_t)n;
            return n;
        }
    } source = {in, inSize};
    InflateState *s = new InflateState;
    inflateReset(s, Source::fill, &source);
    size_t done = 0;
    int64_t result = 0;
    while (done < outSize)
    {
        // Half a window at most, so everything one call makes is still there to be copied.
        int32_t want = outSize - done > 16384 ? 16384 : (int32_t)(outSize - done);
        int32_t r = inflateProduce(s, want);
        if (r < 0)
        {
            result = -1;
            break;
        }
        // Space was asked for and none was used, so the stream has ended.
        if (r == 0)
            break;
        // The bytes just made are the last r bytes of the window.
        uint64_t from = s->produced - (uint64_t)r;
        for (int32_t k = 0; k < r;)
        {
            uint32_t at = (uint32_t)((from + k) & kWindowMask);
            // Copies up to the window's end at most; the loop takes any rest from its start.
            int32_t n = r - k;
            if (n > INFLATE_WINDOW_SIZE - (int32_t)at)
                n = INFLATE_WINDOW_SIZE - (int32_t)at;
            memcpy(out + done + k, s->window + at, (size_t)n);
            k += n;
        }
        done += (size_t)r;
    }
    delete s;
    return result < 0 ? -1 : (int64_t)done;
}
