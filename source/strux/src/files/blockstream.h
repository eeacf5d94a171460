// Runs of fixed-size elements stored compressed: one length-prefixed LZ4 block, or the older LZW stream.
#pragma once

#include <cstdint>
#include <cstdio>

// Acceleration of the LZ4 writer; the value cell of the cvar "lz4compressionlevel" (1..32).
extern int32_t lz4CompressionLevel;

// Reads up to length bytes into buffer; returns the bytes read (fewer means a short read).
typedef int32_t (*BlockReadFn)(void *user, void *buffer, int32_t length);
// Writes length bytes; returns the bytes written.
typedef int32_t (*BlockWriteFn)(void *user, const void *buffer, int32_t length);

// Writes an int32 compressed length and one raw LZ4 block of size * count bytes; 0, or -1 when writing fails.
int32_t fileWriteCompressed(const void *data, int32_t size, int32_t count, FILE *stream);
// Reads such a block into size * count bytes; the number of whole elements, or -1.
int32_t blockReadCompressed(void *destination, int32_t size, int32_t count, void *user, BlockReadFn read);
// The same through an open game file (a GroupHandle, read with kread).
int32_t fileReadCompressed(void *destination, int32_t size, int32_t count, int32_t handle);

// The LZW stream: blocks of at most 16 KiB, each element stored as the byte-wise delta from the one before.
int32_t lzwWriteStream(const void *data, int32_t size, int32_t count, void *user, BlockWriteFn write);
// Returns count, or -1 when a block is short or damaged.
int32_t lzwReadStream(void *destination, int32_t size, int32_t count, void *user, BlockReadFn read);
int32_t fileWriteLzw(const void *data, int32_t size, int32_t count, FILE *stream);
// Reads an LZW stream through an open game file (a GroupHandle); count, or -1.
int32_t fileReadLzw(void *destination, int32_t size, int32_t count, int32_t handle);

constexpr int32_t LZW_BLOCK_SIZE = 16384;
// Compresses n (1..16384) staged bytes into body (at least n + 16 bytes); returns the body size B.
int32_t lzwCompressBlock(const uint8_t *staged, int32_t n, uint8_t *body);
// Decodes a body of B bytes into out (room for 16384 bytes); returns its length N, or -1 when damaged.
int32_t lzwDecompressBlock(const uint8_t *body, int32_t bodySize, uint8_t *out);
