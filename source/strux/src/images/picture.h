// Picture decoders: PNG, JPEG, GIF, BMP, PCX and TGA from memory into 32-bit pixels (0xAARRGGBB words).
#pragma once

#include <cstdint>

// Decodes the picture into pixels (pitch bytes between rows); only columns below width and rows below height
// are stored. 0 decoded, -1 not a supported picture or malformed. Not reentrant.
int imageDecode(const void *data, int32_t length, uint8_t *pixels, int32_t pitch, int32_t width, int32_t height);
// Width and height from the header; 0 x 0 when the format is not recognised.
void imageGetDimensions(const void *data, int32_t length, int32_t *width, int32_t *height);
// 1 when the first 18 bytes form a TGA header we accept.
int imageIsTga(const void *data, int32_t length);
// 0 x 0 for fewer than 16 bytes, else imageGetDimensions.
void imageQueryDimensions(const void *data, int32_t length, int32_t *width, int32_t *height);
// Decodes the first length bytes of the shared file buffer into a new buffer (pitch width x 4) that the caller
// frees; pixels null when decoding fails or the picture is too large to hold.
void imageLoadFromSharedBuffer(int32_t length, uint8_t **pixels, int32_t *width, int32_t *height);
// Reads the whole file into the shared file buffer and decodes it as above.
void imageLoadFile(const char *name, uint8_t **pixels, int32_t *width, int32_t *height);

// The background colour of the last PNG decoded with a bKGD chunk (0xAARRGGBB), 0 when it had none.
extern uint32_t imageBackgroundColor;

// The largest picture a load accepts: width x 4 x height must stay below 2^31 bytes.
constexpr int64_t IMAGE_MAX_BYTES = 0x7FFFFFFF;
