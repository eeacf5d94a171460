// The 8-bit software frame buffer and its conversion into 2-, 3- and 4-byte window surfaces; both platform layers
// present the 8-bit frame through it.
#pragma once

#include <cstdint>

// Replaces the buffer; returns 1.
int screenBufferCreate(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight);
void screenBufferDestroy(void);
// palette: 256 entries of red, green, blue and an ignored byte.
void screenBufferSetPalette(const uint8_t *palette, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
// Converts the frame into a surface of the given depth whose rows lie pitch bytes apart.
void screenBufferPresent(void *pixels, int32_t bitsPerPixel, int32_t pitch);
// The same by bytes per pixel: 2, 3 (SDL 1.2's 24-bit surfaces) or 4; other sizes do nothing.
void screenBufferPresentBytes(void *pixels, int32_t bytesPerPixel, int32_t pitch);
uint8_t *screenBufferPixels(void);
const uint32_t *screenBufferPackedPalette(void);
