// Our inflate (deflate decoder) over a 32 KiB window: zip entries and PNG image data.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t INFLATE_WINDOW_SIZE = 32768;

// Supplies more compressed bytes: points *data at them and returns their count (0 at the end).
typedef int32_t (*InflateFillFn)(void *user, const uint8_t **data);

struct InflateCode
{
    uint16_t symbol; // symbol, or the first entry of a second-level table
    uint8_t bits;    // code length; for a link, the second level's index bits
    uint8_t kind;    // 0 symbol, 1 link, 2 no code
};

struct InflateState
{
    InflateFillFn fill;
    void *user;
    const uint8_t *in;
    int32_t inLeft;
    bool inputEnded;
    uint64_t bitBuffer;
    int32_t bitCount;
    int32_t overrun; // zero bits supplied past the end of the input

    int32_t mode; // block header, stored, Huffman, done
    bool lastBlock;
    int32_t storedLeft;
    int32_t matchLeft, matchDistance;
    int32_t litBits, distBits;
    InflateCode lit[4096];
    InflateCode dist[4096];

    uint64_t produced; // bytes written into the window since the start
    uint8_t window[INFLATE_WINDOW_SIZE];
};

// Starts a new stream.
void inflateReset(InflateState *state, InflateFillFn fill, void *user);
// Inflates up to maxOut more bytes into the window (at produced mod 32768); returns the bytes made,
// 0 at the end of the stream, -1 on corrupt data.
int32_t inflateProduce(InflateState *state, int32_t maxOut);
// 1 once the final block has ended.
int32_t inflateFinished(const InflateState *state);
// A whole raw deflate stream into out; the bytes made (at most outSize), -1 on corrupt data.
int64_t inflateBuffer(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize);
