// The 8-bit software frame buffer and its conversion into 2-, 3- and 4-byte window surfaces.
#include "screenbuffer.h"

#include "util.h"

#include <cstring>

namespace
{

// Lives from one mode set to the next; replaced by screenBufferCreate, cleared by screenBufferDestroy.
struct ScreenBuffer
{
    uint8_t *mapping = nullptr; // the 8-bit frame, then the column map
    size_t mappingSize = 0;
    // Points into mapping, behind the frame, so it is released with it and never on its own.
    uint16_t *columnMap = nullptr;
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t outputWidth = 0, outputHeight = 0;
    // The two ratios run in opposite directions: stepX is source columns per output pixel, stepY
    // output rows per source row. A 320x200 frame shown at 640x400 has stepX 32768 (0.5) and stepY
    // 131072 (2.0).
    uint32_t stepX = 0, stepY = 0; // 16.16
    uint32_t packed[256] = {};
} sb;

// Shift and width of a channel mask's contiguous run.
void maskLayout(uint32_t mask, int *shift, int *width)
{
    *shift = mask ? __builtin_ctz(mask) : 0;
    uint32_t run = mask >> *shift;
    int w = 0;
    while (run & 1)
    {
        w++;
        run >>= 1;
    }
    *width = w;
}

// Scales an 8-bit channel to the width of its mask and moves it into place; an empty mask gives 0.
// With mask 0xF800 (shift 11, width 5) the value 200 becomes 200 >> 3 = 25, then 25 << 11 =
// 0xC800.
uint32_t packChannel(uint8_t value, uint32_t mask)
{
    int shift, width;
    maskLayout(mask, &shift, &width);
    if (width == 0)
        return 0;
    uint32_t v = width >= 8 ? (uint32_t)value << (width - 8) : (uint32_t)value >> (8 - width);
    return (v << shift) & mask;
}

// A 3-byte pixel: the packed value's low three bytes in memory order (little-endian, as SDL lays them out).
struct Pixel24
{
    uint8_t b[3];
    explicit Pixel24(uint32_t v) : b{(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16)} {}
};
// Rows are written through a Pixel pointer, so any padding in the struct would shift each pixel
// after the first.
static_assert(sizeof(Pixel24) == 3, "a 24-bit surface pixel is three bytes");

// Each output pixel takes two lookups: columns gives the source column, and the colour index found
// there selects the ready-packed pixel.
template <typename Pixel>
void convertRow(const uint8_t *source, Pixel *out, const uint16_t *columns, const uint32_t *packed, int32_t width)
{
    int32_t x = 0;
    // Unrolled: presentation converts every pixel of the window each frame.
    for (; x + 64 <= width; x += 64)
        for (int i = 0; i < 64; i++)
            out[x + i] = (Pixel)packed[source[columns[x + i]]];
    for (; x < width; x++)
        out[x] = (Pixel)packed[source[columns[x]]];
}

// Without horizontal scaling the column map is the identity: skip the indirection.
template <typename Pixel>
void convertRowUnscaled(const uint8_t *source, Pixel *out, const uint32_t *packed, int32_t width)
{
    int32_t x = 0;
    for (; x + 64 <= width; x += 64)
        for (int i = 0; i < 64; i++)
            out[x + i] = (Pixel)packed[source[x + i]];
    for (; x < width; x++)
        out[x] = (Pixel)packed[source[x]];
}

template <typename Pixel> void convert(uint8_t *pixels, int32_t pitch)
{
    const int32_t rowBytes = sb.outputWidth * (int32_t)sizeof(Pixel);
    int32_t outRows = (int32_t)(((uint64_t)sb.stepY * (uint64_t)sb.sourceHeight) >> 16);
    if (outRows > sb.outputHeight)
        outRows = sb.outputHeight;
    uint32_t accumulator = 0;
    int32_t y = 0;
    for (int32_t row = 0; row < sb.sourceHeight && y < outRows; row++)
    {
        // The whole part says how many output rows this source row fills; the fraction carries
        // over to the next. From 200 to 300 rows stepY is 98304 (1.5), so the rows repeat 1, 2, 1,
        // 2 times.
        int32_t repeat = (int32_t)((accumulator + sb.stepY) >> 16);
        accumulator = (accumulator + sb.stepY) & 0xffff;
        // When the output is lower than the source, some rows fill nothing: at stepY 32768 every
        // second one is dropped.
        if (repeat <= 0)
            continue;
        // Keeps the copies below from running past the last output row.
        if (repeat > outRows - y)
            repeat = outRows - y;
        uint8_t *first = pixels + (size_t)y * (size_t)pitch;
        const uint8_t *source = sb.mapping + (size_t)row * (size_t)sb.sourceWidth;
        if (sb.stepX == 65536)
            convertRowUnscaled(source, (Pixel *)first, sb.packed, sb.outputWidth);
        else
            convertRow(source, (Pixel *)first, sb.columnMap, sb.packed, sb.outputWidth);
        // Repeated rows are copied from the converted one instead of being converted again;
        // rowBytes leaves any padding up to the pitch untouched.
        for (int32_t r = 1; r < repeat; r++)
            memcpy(first + (size_t)r * (size_t)pitch, first, (size_t)rowBytes);
        y += repeat;
    }
}

} // namespace

// The old buffer goes first, even when the new sizes are then refused. A size below 1 also returns
// 1 but leaves no mapping, so screenBufferPixels gives null and presenting does nothing.
int screenBufferCreate(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight)
{
    screenBufferDestroy();
    if (sourceWidth < 1 || sourceHeight < 1 || outputWidth < 1 || outputHeight < 1)
        return 1;
    sb.sourceWidth = sourceWidth;
    sb.sourceHeight = sourceHeight;
    sb.outputWidth = outputWidth;
    sb.outputHeight = outputHeight;
    // Widened to 64 bits, as a size shifted left by 16 can overflow 32.
    sb.stepX = (uint32_t)(((uint64_t)sourceWidth << 16) / (uint64_t)outputWidth);
    sb.stepY = (uint32_t)(((uint64_t)outputHeight << 16) / (uint64_t)sourceHeight);
    // Rounded up to a multiple of 16 so that the 16-bit column map behind the frame starts
    // aligned: 64200 bytes become 64208.
    size_t frameBytes = ((size_t)sourceWidth * (size_t)sourceHeight + 15) & ~(size_t)15;
    sb.mappingSize = frameBytes + 2 * (size_t)outputWidth;
    sb.mapping = (uint8_t *)memoryMapAnonymous(nullptr, sb.mappingSize);
    if (!sb.mapping)
        memoryAllocFailed();
    sb.columnMap = (uint16_t *)(sb.mapping + frameBytes);
    for (int32_t x = 0; x < outputWidth; x++)
    {
        uint64_t column = ((uint64_t)x * sb.stepX) >> 16;
        sb.columnMap[x] = (uint16_t)(column < (uint64_t)sourceWidth ? column : (uint64_t)sourceWidth - 1);
    }
    return 1;
}

// Can be called with no buffer present. The packed colours stay, but pointers from
// screenBufferPixels are invalid afterwards.
void screenBufferDestroy(void)
{
    if (sb.mapping)
        memoryUnmap(sb.mapping, sb.mappingSize);
    sb.mapping = nullptr;
    sb.mappingSize = 0;
    sb.columnMap = nullptr;
    sb.sourceWidth = sb.sourceHeight = sb.outputWidth = sb.outputHeight = 0;
    sb.stepX = sb.stepY = 0;
}

// Packs the colours once per palette change, so that converting a pixel is a mere table lookup.
// Needs an existing buffer; without one the call is dropped.
void screenBufferSetPalette(const uint8_t *palette, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    if (!sb.mapping || !palette)
        return;
    for (int i = 0; i < 256; i++)
    {
        const uint8_t *c = palette + i * 4;
        sb.packed[i] = packChannel(c[0], redMask) | packChannel(c[1], greenMask) | packChannel(c[2], blueMask);
    }
}

// A depth of 24 bits is taken as four bytes per pixel here; surfaces with three-byte pixels must
// go through screenBufferPresentBytes.
void screenBufferPresent(void *pixels, int32_t bitsPerPixel, int32_t pitch)
{
    switch (bitsPerPixel)
    {
    case 15:
    case 16:
        screenBufferPresentBytes(pixels, 2, pitch);
        break;
    case 24:
    case 32:
        screenBufferPresentBytes(pixels, 4, pitch);
        break;
    default:
        break;
    }
}

void screenBufferPresentBytes(void *pixels, int32_t bytesPerPixel, int32_t pitch)
{
    // A pitch smaller than one output row, negative ones included, is refused, since rows would
    // overlap.
    if (!sb.mapping || !pixels || bytesPerPixel < 2 || bytesPerPixel > 4 || pitch < sb.outputWidth * bytesPerPixel)
        return;
    if (bytesPerPixel == 2)
        convert<uint16_t>((uint8_t *)pixels, pitch);
    else if (bytesPerPixel == 3)
        convert<Pixel24>((uint8_t *)pixels, pitch);
    else
        convert<uint32_t>((uint8_t *)pixels, pitch);
}

uint8_t *screenBufferPixels(void)
{
    return sb.mapping;
}

const uint32_t *screenBufferPackedPalette(void)
{
    return sb.packed;
}
