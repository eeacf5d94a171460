// The JPEG decoder's inner loops, the inverse DCT and the colour conversion: plain forms and vector forms that
// give the same bytes.
#pragma once

#include <cstdint>

// Dequantises one block of 64 coefficients (natural order) and turns it into 8 x 8 samples at out, rows
// outStride apart. 13-bit constants, two passes, 64-bit intermediates: any coefficients give defined samples.
void jpegIdctPlain(const int16_t *coef, const uint16_t *quant, uint8_t *out, int outStride);

// The same transform eight columns (then eight rows) at a time in 16- and 32-bit lanes. It takes only blocks
// whose dequantised values and first-pass results stay where those lanes cannot overflow, and then gives exactly
// jpegIdctPlain's samples; false (out untouched) for any other block, or where no vector form is built.
bool jpegIdctVector(const int16_t *coef, const uint16_t *quant, uint8_t *out, int outStride);

// The vector form where it takes the block, else the plain one.
inline void jpegIdct(const int16_t *coef, const uint16_t *quant, uint8_t *out, int outStride)
{
    if (!jpegIdctVector(coef, quant, out, outStride))
        jpegIdctPlain(coef, quant, out, outStride);
}

// YCbCr to BGRA: the offsets each chroma value adds to luma, and the clamp of luma plus an offset to a byte
// (entry v + 384; the offsets stay within +-256).
struct JpegColourTables
{
    int32_t crToR[256], cbToB[256], crToG[256], cbToG[256];
    uint8_t clamp[1024];
};

void jpegBuildColourTables(JpegColourTables *t);

// Converts count pixels of one row whose chroma is sampled once per two pixels (cb and cr hold (count + 1) / 2
// samples) into blue, green, red, 255 at out.
void jpegColourPairsPlain(const JpegColourTables &t, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int count,
                          uint8_t *out);

// The same, sixteen pixels at a time where a vector form is built.
void jpegColourPairs(const JpegColourTables &t, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int count,
                     uint8_t *out);
