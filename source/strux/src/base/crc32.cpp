// CRC-32 (IEEE 802.3, reflected) with slice-by-4 tables.
#include "util.h"

#include <cstring>

static uint32_t crc32Table[4][256];

// x^(8 * 2^k) modulo the polynomial, reflected: the register shift over 2^k bytes of zeros.
static uint32_t crc32BytePower[32];
// Counts the builds of the tables above, so that a basis made before the last build is made again.
static uint32_t crc32TableBuilds = 0;

// The product of two polynomials modulo the CRC polynomial, both reflected (x^0 in the top bit).
static uint32_t crc32MultiplyMod(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m; m >>= 1)
    {
        product ^= b & (0u - ((a & m) != 0));
        b = (b >> 1) ^ (0xEDB88320u & (0u - (b & 1)));
    }
    return product;
}

void crc32MakeTables(void)
{
    for (uint32_t i = 0; i < 256; i++)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crc32Table[0][i] = c;
    }
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 256; i++)
            crc32Table[k + 1][i] = (crc32Table[k][i] >> 8) ^ crc32Table[0][crc32Table[k][i] & 0xFF];
    uint32_t p = 1u << 23; // x^8
    for (int k = 0; k < 32; k++)
    {
        crc32BytePower[k] = p;
        p = crc32MultiplyMod(p, p);
    }
    crc32TableBuilds++;
}

// x^(8 * bytes) modulo the polynomial: the factor that carries a register over that many bytes of zeros.
static uint32_t crc32ShiftFactor(size_t bytes)
{
    uint32_t factor = 1u << 31;
    for (int k = 0; bytes; k++, bytes >>= 1)
        if (bytes & 1)
            factor = factor == 1u << 31 ? crc32BytePower[k] : crc32MultiplyMod(factor, crc32BytePower[k]);
    return factor;
}

static inline uint32_t crc32Step4(uint32_t crc, const uint8_t *p)
{
    crc ^= (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    return crc32Table[3][crc & 0xFF] ^ crc32Table[2][(crc >> 8) & 0xFF] ^ crc32Table[1][(crc >> 16) & 0xFF] ^
           crc32Table[0][crc >> 24];
}

// For the last part length: the factors that carry a register over one to seven parts, each times x^k for
// every bit k, so that every product below is a sum of independent terms. Buffers of one length come in runs
// (tiles, frames), so they live from one buffer to the next, one per thread; replaced when the part length
// changes or the tables are built again.
struct CombineBasis
{
    size_t part = 0;
    uint32_t builds = 0; // crc32TableBuilds when made
    uint32_t basis[7][32] = {};
};
static thread_local CombineBasis combineBasis;

// The product of a register with the factor whose basis is given.
static inline uint32_t crc32MultiplyBasis(uint32_t reg, const uint32_t *basis)
{
    uint32_t product = 0;
    for (int k = 0; k < 32; k++)
        product ^= basis[k] & (0u - ((reg >> (31 - k)) & 1));
    return product;
}

// Streams run side by side so that the table look-ups of one do not wait on another's; past this length the
// buffer is cut into that many equal parts and their registers are combined by shifting.
static constexpr int crc32Streams = 8;
static constexpr size_t crc32SplitLength = 1024;

uint32_t crc32OfBuffer(const void *data, size_t length, uint32_t crc)
{
    const uint8_t *p = (const uint8_t *)data;
    crc = ~crc;
    if (length >= crc32SplitLength)
    {
        // Parts are a multiple of 64 bytes so that the shift takes few products.
        size_t part = (length / crc32Streams) & ~(size_t)63;
        // Three pointers and the part length reach all eight parts in the address forms of common machines, so
        // that the registers stay in registers.
        const uint8_t *a = p, *b = p + 3 * part, *c = p + 6 * part;
        const uint8_t *end = p + part;
        uint32_t r0 = crc, r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0;
        for (; a < end; a += 4, b += 4, c += 4)
        {
            r0 = crc32Step4(r0, a);
            r1 = crc32Step4(r1, a + part);
            r2 = crc32Step4(r2, a + 2 * part);
            r3 = crc32Step4(r3, b);
            r4 = crc32Step4(r4, a + 4 * part);
            r5 = crc32Step4(r5, b + 2 * part);
            r6 = crc32Step4(r6, c);
            r7 = crc32Step4(r7, c + part);
        }
        // Every register is linear in its bytes: the whole is each part's register carried over the parts after
        // it, the eight products independent of each other.
        CombineBasis &cb = combineBasis;
        if (cb.part != part || cb.builds != crc32TableBuilds)
        {
            uint32_t one = crc32ShiftFactor(part), f = one;
            for (int j = 0; j < 7; j++)
            {
                uint32_t g = f;
                for (int k = 0; k < 32; k++)
                {
                    cb.basis[j][k] = g;
                    g = (g >> 1) ^ (0xEDB88320u & (0u - (g & 1)));
                }
                f = crc32MultiplyMod(f, one);
            }
            cb.part = part;
            cb.builds = crc32TableBuilds;
        }
        crc = r7 ^ crc32MultiplyBasis(r6, cb.basis[0]) ^ crc32MultiplyBasis(r5, cb.basis[1]) ^
              crc32MultiplyBasis(r4, cb.basis[2]) ^ crc32MultiplyBasis(r3, cb.basis[3]) ^
              crc32MultiplyBasis(r2, cb.basis[4]) ^ crc32MultiplyBasis(r1, cb.basis[5]) ^
              crc32MultiplyBasis(r0, cb.basis[6]);
        p += crc32Streams * part;
        length -= crc32Streams * part;
    }
    while (length >= 4)
    {
        crc = crc32Step4(crc, p);
        p += 4;
        length -= 4;
    }
    while (length--)
        crc = crc32Table[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
