// The JPEG decoder's integer inverse DCT: a plain form and a vector form that gives the same samples.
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
