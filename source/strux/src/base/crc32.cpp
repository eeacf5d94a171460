// CRC-32 (IEEE 802.3, reflected) with slice-by-4 tables.
#include "util.h"

#include <cstring>

static uint32_t crc32Table[4][256];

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
}

uint32_t crc32OfBuffer(const void *data, size_t length, uint32_t crc)
{
    const uint8_t *p = (const uint8_t *)data;
    crc = ~crc;
    while (length >= 4)
    {
        crc ^= (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        crc = crc32Table[3][crc & 0xFF] ^ crc32Table[2][(crc >> 8) & 0xFF] ^ crc32Table[1][(crc >> 16) & 0xFF] ^
              crc32Table[0][crc >> 24];
        p += 4;
        length -= 4;
    }
    while (length--)
        crc = crc32Table[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
