// The JPEG decoder's inverse DCT and colour conversion, plain and in vector lanes.
#include "jpegkernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr int CONST_BITS = 13, PASS1_BITS = 2;
constexpr int32_t F0298 = 2446, F0390 = 3196, F0541 = 4433, F0765 = 6270, F0899 = 7373, F1175 = 9633, F1501 = 12299,
                  F1847 = 15137, F1961 = 16069, F2053 = 16819, F2562 = 20995, F3072 = 25172;

inline uint8_t clampSample(int64_t v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One pass's eight sums before rounding, outputs 0..7 in order, from inputs d[0..7] (64-bit: damaged streams may
// carry coefficients whose sums would overflow 32 bits).
void idctSums(const int64_t *d, int64_t *out)
{
    int64_t z2 = d[2], z3 = d[6];
    int64_t z1 = (z2 + z3) * F0541;
    int64_t tmp2 = z1 + z3 * -F1847;
    int64_t tmp3 = z1 + z2 * F0765;
    int64_t tmp0 = (d[0] + d[4]) * (1 << CONST_BITS);
    int64_t tmp1 = (d[0] - d[4]) * (1 << CONST_BITS);
    int64_t t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
    tmp0 = d[7];
    tmp1 = d[5];
    tmp2 = d[3];
    tmp3 = d[1];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    int64_t z5 = (z3 + z4) * F1175;
    tmp0 *= F0298;
    tmp1 *= F2053;
    tmp2 *= F3072;
    tmp3 *= F1501;
    z1 *= -F0899;
    z2 *= -F2562;
    z3 = z3 * -F1961 + z5;
    z4 = z4 * -F0390 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    out[0] = t10 + tmp3;
    out[7] = t10 - tmp3;
    out[1] = t11 + tmp2;
    out[6] = t11 - tmp2;
    out[2] = t12 + tmp1;
    out[5] = t12 - tmp1;
    out[3] = t13 + tmp0;
    out[4] = t13 - tmp0;
}

} // namespace

void jpegIdctPlain(const int16_t *coef, const uint16_t *quant, uint8_t *out, int outStride)
{
    int64_t work[64], d[8], sums[8];
    for (int col = 0; col < 8; col++)
    {
        const int16_t *in = coef + col;
        const uint16_t *q = quant + col;
        int64_t *w = work + col;
        if (!in[8] && !in[16] && !in[24] && !in[32] && !in[40] && !in[48] && !in[56])
        {
            int64_t dc = (int64_t)in[0] * q[0] * (1 << PASS1_BITS);
            for (int r = 0; r < 8; r++)
                w[r * 8] = dc;
            continue;
        }
        for (int k = 0; k < 8; k++)
            d[k] = in[k * 8] * q[k * 8];
        idctSums(d, sums);
        const int shift = CONST_BITS - PASS1_BITS;
        const int64_t round = 1 << (shift - 1);
        for (int k = 0; k < 8; k++)
            w[k * 8] = (sums[k] + round) >> shift;
    }
    const int shift = CONST_BITS + PASS1_BITS + 3;
    const int64_t round = (1 << (shift - 1)) + (128 << shift);
    for (int row = 0; row < 8; row++)
    {
        const int64_t *w = work + row * 8;
        uint8_t *o = out + row * outStride;
        if (!w[1] && !w[2] && !w[3] && !w[4] && !w[5] && !w[6] && !w[7])
        {
            uint8_t v = clampSample((w[0] + (1 << (PASS1_BITS + 2)) + (128 << (PASS1_BITS + 3))) >> (PASS1_BITS + 3));
            memset(o, v, 8);
            continue;
        }
        idctSums(w, sums);
        for (int k = 0; k < 8; k++)
            o[k] = clampSample((sums[k] + round) >> shift);
    }
}

#if defined(__SSE2__)

namespace
{

// Each pass is the plain one's arithmetic regrouped so that every product pairs two 16-bit inputs with two 16-bit
// constants (a multiply-add into 32 bits): z1 = (z2 + z3) * F0541 folds into the constants of z2 and z3, and so on.
// With every pass input within +-LIMIT, their pairwise sums fit 16 bits, and no 32-bit sum exceeds about
// 61,214 * LIMIT + 2^25 < 2^31 (the largest sum of constant magnitudes along any path is 61,214 per unit input),
// so each 32-bit result is the exact integer the 64-bit form computes.
constexpr int16_t LIMIT = 16383;

inline __m128i pairs(int32_t a, int32_t b)
{
    return _mm_setr_epi16((int16_t)a, (int16_t)b, (int16_t)a, (int16_t)b, (int16_t)a, (int16_t)b, (int16_t)a,
                          (int16_t)b);
}

// Lanes outside -LIMIT..LIMIT (as a mask).
inline __m128i outside(__m128i v)
{
    return _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(LIMIT)), _mm_cmplt_epi16(v, _mm_set1_epi16(-LIMIT)));
}

// x << 13 of eight 16-bit lanes as two halves of 32-bit lanes.
inline void widenScaled(__m128i x, __m128i *lo, __m128i *hi)
{
    const __m128i zero = _mm_setzero_si128();
    *lo = _mm_srai_epi32(_mm_unpacklo_epi16(zero, x), 16 - CONST_BITS);
    *hi = _mm_srai_epi32(_mm_unpackhi_epi16(zero, x), 16 - CONST_BITS);
}

// One pass over eight lanes: in[k] holds input k of every lane; out[k] output k, (sum + round) >> shift, packed to
// 16 bits with saturation.
template <int shift> void pass(const __m128i in[8], __m128i out[8], int32_t round)
{
    const __m128i r = _mm_set1_epi32(round);
    // Even part.
    __m128i e26lo = _mm_unpacklo_epi16(in[2], in[6]), e26hi = _mm_unpackhi_epi16(in[2], in[6]);
    const __m128i k3 = pairs(F0541 + F0765, F0541), k2 = pairs(F0541, F0541 - F1847);
    __m128i tmp3lo = _mm_madd_epi16(e26lo, k3), tmp3hi = _mm_madd_epi16(e26hi, k3);
    __m128i tmp2lo = _mm_madd_epi16(e26lo, k2), tmp2hi = _mm_madd_epi16(e26hi, k2);
    __m128i tmp0lo, tmp0hi, tmp1lo, tmp1hi;
    widenScaled(_mm_add_epi16(in[0], in[4]), &tmp0lo, &tmp0hi);
    widenScaled(_mm_sub_epi16(in[0], in[4]), &tmp1lo, &tmp1hi);
    // The rounding joins here: every output takes exactly one of tmp0 and tmp1.
    tmp0lo = _mm_add_epi32(tmp0lo, r);
    tmp0hi = _mm_add_epi32(tmp0hi, r);
    tmp1lo = _mm_add_epi32(tmp1lo, r);
    tmp1hi = _mm_add_epi32(tmp1hi, r);
    __m128i t10lo = _mm_add_epi32(tmp0lo, tmp3lo), t10hi = _mm_add_epi32(tmp0hi, tmp3hi);
    __m128i t13lo = _mm_sub_epi32(tmp0lo, tmp3lo), t13hi = _mm_sub_epi32(tmp0hi, tmp3hi);
    __m128i t11lo = _mm_add_epi32(tmp1lo, tmp2lo), t11hi = _mm_add_epi32(tmp1hi, tmp2hi);
    __m128i t12lo = _mm_sub_epi32(tmp1lo, tmp2lo), t12hi = _mm_sub_epi32(tmp1hi, tmp2hi);
    // Odd part: inputs 7, 5, 3, 1 as tmp0..tmp3 of the plain form.
    __m128i z3 = _mm_add_epi16(in[7], in[3]), z4 = _mm_add_epi16(in[5], in[1]);
    __m128i zlo = _mm_unpacklo_epi16(z3, z4), zhi = _mm_unpackhi_epi16(z3, z4);
    const __m128i kz3 = pairs(F1175 - F1961, F1175), kz4 = pairs(F1175, F1175 - F0390);
    __m128i z3lo = _mm_madd_epi16(zlo, kz3), z3hi = _mm_madd_epi16(zhi, kz3);
    __m128i z4lo = _mm_madd_epi16(zlo, kz4), z4hi = _mm_madd_epi16(zhi, kz4);
    __m128i p71lo = _mm_unpacklo_epi16(in[7], in[1]), p71hi = _mm_unpackhi_epi16(in[7], in[1]);
    __m128i p53lo = _mm_unpacklo_epi16(in[5], in[3]), p53hi = _mm_unpackhi_epi16(in[5], in[3]);
    const __m128i k0 = pairs(F0298 - F0899, -F0899), k3o = pairs(-F0899, F1501 - F0899);
    const __m128i k1 = pairs(F2053 - F2562, -F2562), k2o = pairs(-F2562, F3072 - F2562);
    __m128i o0lo = _mm_add_epi32(_mm_madd_epi16(p71lo, k0), z3lo);
    __m128i o0hi = _mm_add_epi32(_mm_madd_epi16(p71hi, k0), z3hi);
    __m128i o3lo = _mm_add_epi32(_mm_madd_epi16(p71lo, k3o), z4lo);
    __m128i o3hi = _mm_add_epi32(_mm_madd_epi16(p71hi, k3o), z4hi);
    __m128i o1lo = _mm_add_epi32(_mm_madd_epi16(p53lo, k1), z4lo);
    __m128i o1hi = _mm_add_epi32(_mm_madd_epi16(p53hi, k1), z4hi);
    __m128i o2lo = _mm_add_epi32(_mm_madd_epi16(p53lo, k2o), z3lo);
    __m128i o2hi = _mm_add_epi32(_mm_madd_epi16(p53hi, k2o), z3hi);
    auto put = [](__m128i lo, __m128i hi)
    { return _mm_packs_epi32(_mm_srai_epi32(lo, shift), _mm_srai_epi32(hi, shift)); };
    out[0] = put(_mm_add_epi32(t10lo, o3lo), _mm_add_epi32(t10hi, o3hi));
    out[7] = put(_mm_sub_epi32(t10lo, o3lo), _mm_sub_epi32(t10hi, o3hi));
    out[1] = put(_mm_add_epi32(t11lo, o2lo), _mm_add_epi32(t11hi, o2hi));
    out[6] = put(_mm_sub_epi32(t11lo, o2lo), _mm_sub_epi32(t11hi, o2hi));
    out[2] = put(_mm_add_epi32(t12lo, o1lo), _mm_add_epi32(t12hi, o1hi));
    out[5] = put(_mm_sub_epi32(t12lo, o1lo), _mm_sub_epi32(t12hi, o1hi));
    out[3] = put(_mm_add_epi32(t13lo, o0lo), _mm_add_epi32(t13hi, o0hi));
    out[4] = put(_mm_sub_epi32(t13lo, o0lo), _mm_sub_epi32(t13hi, o0hi));
}

// Rows become columns.
void transpose(__m128i v[8])
{
    __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

} // namespace

bool jpegIdctVector(const int16_t *coef, const uint16_t *quant, uint8_t *out, int outStride)
{
    // Dequantise, row by row: a product must fit 16 bits (the high half is the low half's sign) and lie within
    // the limit; a quantiser above 32767 would read as negative.
    __m128i in[8], bad = _mm_setzero_si128();
    for (int r = 0; r < 8; r++)
    {
        __m128i c = _mm_loadu_si128((const __m128i *)(coef + r * 8));
        __m128i q = _mm_loadu_si128((const __m128i *)(quant + r * 8));
        __m128i lo = _mm_mullo_epi16(c, q), hi = _mm_mulhi_epi16(c, q);
        bad = _mm_or_si128(bad, _mm_cmplt_epi16(q, _mm_setzero_si128()));
        bad = _mm_or_si128(bad, _mm_xor_si128(hi, _mm_srai_epi16(lo, 15)));
        bad = _mm_or_si128(bad, outside(lo));
        in[r] = lo;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF)
        return false;
    // Columns: lanes are columns, in[k] row k.
    __m128i work[8];
    pass<CONST_BITS - PASS1_BITS>(in, work, 1 << (CONST_BITS - PASS1_BITS - 1));
    bad = _mm_setzero_si128();
    for (int k = 0; k < 8; k++)
        bad = _mm_or_si128(bad, outside(work[k]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF)
        return false;
    // Rows: lanes are rows, work[k] column k after the transpose.
    transpose(work);
    constexpr int shift = CONST_BITS + PASS1_BITS + 3;
    __m128i samples[8];
    pass<shift>(work, samples, (1 << (shift - 1)) + (128 << shift));
    // Back to rows of samples, clamped to bytes by the unsigned pack.
    transpose(samples);
    for (int r = 0; r < 8; r += 2)
    {
        __m128i bytes = _mm_packus_epi16(samples[r], samples[r + 1]);
        _mm_storel_epi64((__m128i *)(out + r * outStride), bytes);
        _mm_storel_epi64((__m128i *)(out + (r + 1) * outStride), _mm_srli_si128(bytes, 8));
    }
    return true;
}

#else

bool jpegIdctVector(const int16_t *, const uint16_t *, uint8_t *, int)
{
    return false;
}

#endif

void jpegBuildColourTables(JpegColourTables *t)
{
    for (int i = 0; i < 256; i++)
    {
        int x = i - 128;
        t->crToR[i] = (int32_t)((1.40200 * 65536 + 0.5) * x + 32768) >> 16;
        t->cbToB[i] = (int32_t)((1.77200 * 65536 + 0.5) * x + 32768) >> 16;
        t->crToG[i] = -(int32_t)(0.71414 * 65536 + 0.5) * x;
        t->cbToG[i] = -(int32_t)(0.34414 * 65536 + 0.5) * x + 32768;
    }
    for (int v = -384; v < 640; v++)
        t->clamp[v + 384] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

void jpegColourPairsPlain(const JpegColourTables &t, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int count,
                          uint8_t *out)
{
    // The tables in locals: the pixel stores could alias them.
    const int32_t *cbToB = t.cbToB, *cbToG = t.cbToG, *crToG = t.crToG, *crToR = t.crToR;
    const uint8_t *clamp = t.clamp + 384;
    int x = 0;
    // Each pair of pixels shares its offsets.
    for (; x + 1 < count; x += 2, out += 8)
    {
        int u = cb[x >> 1], v = cr[x >> 1];
        int32_t b = cbToB[u], g = (cbToG[u] + crToG[v]) >> 16, r = crToR[v];
        int l0 = y[x], l1 = y[x + 1];
        uint8_t pixels[8] = {clamp[l0 + b], clamp[l0 + g], clamp[l0 + r], 255,
                             clamp[l1 + b], clamp[l1 + g], clamp[l1 + r], 255};
        memcpy(out, pixels, 8);
    }
    if (x < count)
    {
        int lum = y[x], u = cb[x >> 1], v = cr[x >> 1];
        uint8_t pixel[4] = {clamp[lum + cbToB[u]], clamp[lum + ((cbToG[u] + crToG[v]) >> 16)], clamp[lum + crToR[v]],
                            255};
        memcpy(out, pixel, 4);
    }
}

#if defined(__SSE2__)

void jpegColourPairs(const JpegColourTables &t, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int count,
                     uint8_t *out)
{
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi8((char)255), bias = _mm_set1_epi16(128);
    const __m128i round = _mm_set1_epi32(32768);
    const __m128i kb = _mm_setr_epi16(2, 29032, 2, 29032, 2, 29032, 2, 29032);
    const __m128i kr = _mm_setr_epi16(1, 22970, 1, 22970, 1, 22970, 1, 22970);
    const __m128i kg = _mm_setr_epi16(-22554, -23401, -22554, -23401, -22554, -23401, -22554, -23401);
    int x = 0;
    for (; x + 16 <= count; x += 16, out += 64)
    {
        // The eight pairs' offsets in 32-bit lanes, each product as a multiply-add of 16-bit pairs: the tables'
        // entries are exactly (116130 u + 32768) >> 16 for blue, (91881 v + 32768) >> 16 for red and
        // (-22554 u - 46802 v + 32768) >> 16 for green (u, v the chroma less 128), written here as
        // 2 u + 29032 (4 u), 1 v + 22970 (4 v) and -22554 u - 23401 (2 v).
        __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(cb + (x >> 1))), zero), bias);
        __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(cr + (x >> 1))), zero), bias);
        auto offsets = [&](__m128i a, __m128i b, __m128i k)
        {
            __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k);
            return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), 16),
                                   _mm_srai_epi32(_mm_add_epi32(hi, round), 16));
        };
        __m128i b = offsets(u, _mm_slli_epi16(u, 2), kb);
        __m128i r = offsets(v, _mm_slli_epi16(v, 2), kr);
        __m128i g = offsets(u, _mm_slli_epi16(v, 1), kg);
        __m128i l = _mm_loadu_si128((const __m128i *)(y + x));
        __m128i llo = _mm_unpacklo_epi8(l, zero), lhi = _mm_unpackhi_epi8(l, zero);
        __m128i b8 = _mm_packus_epi16(_mm_add_epi16(llo, _mm_unpacklo_epi16(b, b)),
                                      _mm_add_epi16(lhi, _mm_unpackhi_epi16(b, b)));
        __m128i g8 = _mm_packus_epi16(_mm_add_epi16(llo, _mm_unpacklo_epi16(g, g)),
                                      _mm_add_epi16(lhi, _mm_unpackhi_epi16(g, g)));
        __m128i r8 = _mm_packus_epi16(_mm_add_epi16(llo, _mm_unpacklo_epi16(r, r)),
                                      _mm_add_epi16(lhi, _mm_unpackhi_epi16(r, r)));
        __m128i bglo = _mm_unpacklo_epi8(b8, g8), bghi = _mm_unpackhi_epi8(b8, g8);
        __m128i ralo = _mm_unpacklo_epi8(r8, alpha), rahi = _mm_unpackhi_epi8(r8, alpha);
        _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(bglo, ralo));
        _mm_storeu_si128((__m128i *)(out + 16), _mm_unpackhi_epi16(bglo, ralo));
        _mm_storeu_si128((__m128i *)(out + 32), _mm_unpacklo_epi16(bghi, rahi));
        _mm_storeu_si128((__m128i *)(out + 48), _mm_unpackhi_epi16(bghi, rahi));
    }
    jpegColourPairsPlain(t, y + x, cb + (x >> 1), cr + (x >> 1), count - x, out);
}

#else

void jpegColourPairs(const JpegColourTables &t, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int count,
                     uint8_t *out)
{
    jpegColourPairsPlain(t, y, cb, cr, count, out);
}

#endif
