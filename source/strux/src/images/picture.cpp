// Picture decoders: PNG (with its inflate), JPEG, GIF, BMP, PCX and TGA from memory into 32-bit pixels.
#include "picture.h"

#include "cache1d.h"
#include "inflate.h"
#include "jpegkernels.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Turns a picture held in memory into 32-bit pixels, and can also read its size without decoding
// it. imageDecode picks a decoder from the leading bytes and tries TGA last, since that format has
// no signature at its start. Each decoder returns 0, or -1 on data it refuses, by which time some
// pixels may already be written. The size functions test formats in the same order, so a caller
// asks for the size, allocates, then decodes, as imageLoadFromSharedBuffer does. The palette, JPEG
// state and inflate state are shared at file scope, so two decodes must not overlap.
uint32_t imageBackgroundColor = 0;

namespace
{

// ---- shared state ------------------------------------------------------------------------------------------

// The palette of output words for indexed formats; refilled by each decode.
uint32_t pictureColors[256];

// Where a decoder draws. The pixels belong to the caller; pitch is in bytes and imageDecode has
// checked that it is at least width x 4. Width and height are the clipping limits and may differ
// from the size stated in the picture.
struct Destination
{
    uint8_t *pixels;
    int32_t pitch, width, height;
};

// Writes one pixel, dropping it when it falls outside the destination. Decoders lean on this for
// pictures larger than the buffer and for GIF frames placed partly off the screen.
inline void putPixel(const Destination &d, int64_t x, int64_t y, uint32_t c)
{
    // The unsigned cast folds two tests into one: x = -1 becomes a huge number and fails the same
    // comparison as x = width.
    if ((uint64_t)x >= (uint64_t)d.width || (uint64_t)y >= (uint64_t)d.height)
        return;
    // The offset is built in size_t because row times pitch can pass 32 bits. Storing byte by byte
    // fixes the memory order as blue, green, red, alpha on any host.
    uint8_t *p = d.pixels + (size_t)y * (size_t)d.pitch + (size_t)x * 4;
    p[0] = (uint8_t)c;
    p[1] = (uint8_t)(c >> 8);
    p[2] = (uint8_t)(c >> 16);
    p[3] = (uint8_t)(c >> 24);
}

// Packs without masking, so each argument must already be 0..255; a larger value would spill into
// the neighbouring channel.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Assembles bytes one at a time, so the pointer needs no alignment. The caller must have checked
// that four bytes are there.
inline uint32_t readBE32(const uint8_t *p)
{
    // The cast comes before the shift because a byte of 128 or more, promoted to signed int, would
    // run into the sign bit when shifted by 24.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint32_t readBE16(const uint8_t *p)
{
    return (uint32_t)p[0] << 8 | p[1];
}

// A heap buffer freed on every return path.
struct Scratch
{
    uint8_t *data = nullptr;
    // A size of zero still asks for one byte, so an empty request does not depend on what the
    // allocator does with 0. The memory starts zeroed.
    explicit Scratch(size_t size) : data((uint8_t *)memoryCalloc(size ? size : 1, 1)) {}
    ~Scratch() { free(data); }
    // Copying is disabled because two owners of the same pointer would both free it.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// ---- the image data stream, through the zip reader's inflate ---------------------------------------------

constexpr int FAST_BITS = 9;

// What is left of the joined IDAT data for inflate to consume. It points into a buffer owned by
// decodePng, so it is usable only while that call runs.
struct IdatInput
{
    const uint8_t *data;
    int32_t left;
};

// The input callback given to inflateReset. The first call hands over the whole remaining buffer
// at once; a later call finds left at 0 and returns 0, meaning that there is no more input.
int32_t idatFill(void *user, const uint8_t **data)
{
    IdatInput *in = (IdatInput *)user;
    int32_t n = in->left;
    *data = in->data;
    in->data += n;
    in->left = 0;
    return n;
}

// One inflate state for the process; reset at the start of each image.
struct ImageStream
{
    InflateState state;
    IdatInput input;
} * imageStream;

// Produces exactly want bytes into out; the count made (less at the end of the stream) or -1.
int64_t inflateRead(uint8_t *out, size_t want)
{
    InflateState *s = &imageStream->state;
    size_t done = 0;
    while (done < want)
    {
        // Asking for at most 16384 bytes at a time lets each batch be copied out of the circular
        // window before further output overwrites it.
        size_t step = want - done < 16384 ? want - done : 16384;
        int32_t r = inflateProduce(s, (int32_t)step);
        if (r < 0)
            return -1;
        // Zero bytes made means the stream has ended. The short count goes back to the caller, and
        // decodePng treats anything but a full row as a failure.
        if (r == 0)
            break;
        // The bytes just made are the last r bytes of the window.
        uint32_t from = (uint32_t)((s->produced - (uint64_t)r) & (INFLATE_WINDOW_SIZE - 1));
        // The batch may wrap past the end of the window. The first copy takes what lies before the
        // end and the second takes the rest from the window's start; without a wrap the second
        // copy has length 0.
        size_t first =
            (size_t)r < (size_t)(INFLATE_WINDOW_SIZE - from) ? (size_t)r : (size_t)(INFLATE_WINDOW_SIZE - from);
        memcpy(out + done, s->window + from, first);
        memcpy(out + done + first, s->window, (size_t)r - first);
        done += (size_t)r;
    }
    return (int64_t)done;
}

// ---- PNG ---------------------------------------------------------------------------------------------------

const uint8_t pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The predictor with the distances written out (p - a = b - c, p - b = a - c, p - c = both), as selects.
inline int paeth(int a, int b, int c)
{
    // Example: a = 10, b = 20, c = 12 gives toA = 8, toB = -2, so the distances are 8, 2 and 6 and
    // b is chosen.
    int toA = b - c, toB = a - c;
    int pa = abs(toA), pb = abs(toB), pc = abs(toA + toB);
    int nearer = pb <= pc ? b : c;
    // The order of the comparisons settles ties: a wins over b, and b over c. PNG encoders assume
    // this order, so changing a <= to < would corrupt pixels.
    return pa <= pb && pa <= pc ? a : nearer;
}

// Reverses the filter of one row in place; bpp is the byte distance to the left neighbour.
int pngUnfilter(uint8_t *row, const uint8_t *prior, size_t length, int bpp, int filter)
{
    switch (filter)
    {
    case 0:
        break;
    case 1:
        // Runs from left to right because each byte adds its left neighbour after that one was
        // restored. The first bpp bytes have no neighbour and stay as they are.
        for (size_t i = (size_t)bpp; i < length; i++)
            row[i] = (uint8_t)(row[i] + row[i - bpp]);
        break;
    case 2:
        // For the first row of a pass prior is all zeros, so this leaves the bytes unchanged.
        for (size_t i = 0; i < length; i++)
            row[i] = (uint8_t)(row[i] + prior[i]);
        break;
    case 3:
    {
        // The first pixel has no left neighbour (0).
        size_t first = (size_t)bpp < length ? (size_t)bpp : length;
        for (size_t i = 0; i < first; i++)
            row[i] = (uint8_t)(row[i] + (prior[i] >> 1));
        // The sum is taken as int before halving, so the carry survives: 200 and 100 give 150, not
        // the 22 that an 8-bit sum would give.
        for (size_t i = first; i < length; i++)
            row[i] = (uint8_t)(row[i] + ((row[i - bpp] + prior[i]) >> 1));
        break;
    }
    case 4:
    {
        // With no left neighbours (a = c = 0) the predictor is the byte above.
        size_t first = (size_t)bpp < length ? (size_t)bpp : length;
        for (size_t i = 0; i < first; i++)
            row[i] = (uint8_t)(row[i] + prior[i]);
        for (size_t i = first; i < length; i++)
            row[i] = (uint8_t)(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
        break;
    }
    default:
        // The filter number is a byte from the file, so values above 4 can turn up; the caller
        // gives up on the picture.
        return -1;
    }
    return 0;
}

// The header fields decodePng needs later. The transparent colour is meaningful only when
// hasTransparentColor is set, which happens for colour type 2 alone.
struct PngInfo
{
    uint32_t width, height;
    int depth, colorType, interlace;
    int channels;
    int hasTransparentColor;
    uint8_t transparent[3];
};

// Works in two walks over the chunks. The first checks every length and gathers header, palette
// and transparency; the second joins the IDAT bodies. Rows are then inflated, unfiltered and drawn
// one at a time, so only two rows are held at once.
int decodePng(const uint8_t *data, size_t length, const Destination &dest)
{
    if (length < 8 || memcmp(data, pngSignature, 8))
        return -1;
    PngInfo info = {};
    bool haveHeader = false;
    // Cleared for each PNG so that a picture without a bKGD chunk leaves 0 rather than the colour
    // of an earlier one.
    imageBackgroundColor = 0;
    // Opaque black for entries the palette does not define, so an index beyond a short PLTE still
    // draws something definite.
    for (int i = 0; i < 256; i++)
        pictureColors[i] = 0xFF000000;

    // First pass over the chunks: header, palette, transparency and the size of the image data.
    size_t idatTotal = 0;
    size_t pos = 8;
    // Only the position is kept here. The chunk is applied after the walk, once the final palette
    // is in place.
    const uint8_t *trns = nullptr;
    uint32_t trnsLength = 0;
    while (pos + 8 <= length)
    {
        uint32_t len = readBE32(data + pos);
        const uint8_t *type = data + pos + 4;
        const uint8_t *body = data + pos + 8;
        // Subtracting from length avoids the overflow that adding a file-supplied length to pos
        // could cause. The loop condition guarantees that the subtraction does not go below zero.
        // The second walk relies on this check and does not repeat it.
        if (len > length - pos - 8)
            return -1;
        if (!memcmp(type, "IHDR", 4))
        {
            // A second IHDR is refused, since changing the size or depth halfway would invalidate
            // what was derived from the first.
            if (len < 13 || haveHeader)
                return -1;
            info.width = readBE32(body);
            info.height = readBE32(body + 4);
            info.depth = body[8];
            info.colorType = body[9];
            info.interlace = body[12];
            if (info.width == 0 || info.height == 0 || info.width >= 0x80000000u || info.height >= 0x80000000u)
                return -1;
            if (body[10] != 0 || body[11] != 0 || info.interlace > 1)
                return -1;
            // Samples of 16 bits are refused here, so the row code below has to deal with at most
            // one byte per sample.
            if (info.depth != 1 && info.depth != 2 && info.depth != 4 && info.depth != 8)
                return -1;
            switch (info.colorType)
            {
            case 0:
                info.channels = 1;
                break;
            case 3:
                info.channels = 1;
                break;
            case 2:
                info.channels = 3;
                break;
            case 4:
                info.channels = 2;
                break;
            case 6:
                info.channels = 4;
                break;
            default:
                return -1;
            }
            // Multi-channel pictures exist only with 8 or 16 bits per sample.
            if (info.channels > 1 && info.depth != 8)
                return -1;
            haveHeader = true;
        }
        else if (!memcmp(type, "PLTE", 4))
        {
            // Capped at 256 because that is the size of pictureColors; further entries in an
            // overlong chunk are ignored.
            uint32_t n = len / 3 < 256 ? len / 3 : 256;
            for (uint32_t i = 0; i < n; i++)
                pictureColors[i] = argb(255, body[i * 3], body[i * 3 + 1], body[i * 3 + 2]);
        }
        else if (!memcmp(type, "tRNS", 4))
        {
            trns = body;
            trnsLength = len;
        }
        else if (!memcmp(type, "bKGD", 4))
        {
            // Looks the colour up while the palette is still opaque, since transparency is folded
            // in after this walk. The result therefore carries alpha 255.
            if (info.colorType == 3 && len >= 1)
                imageBackgroundColor = pictureColors[body[0]];
            else if ((info.colorType == 0 || info.colorType == 4) && len >= 2)
                imageBackgroundColor = argb(255, body[1], body[1], body[1]);
            else if (len >= 6)
                imageBackgroundColor = argb(255, body[1], body[3], body[5]);
        }
        else if (!memcmp(type, "IDAT", 4))
            idatTotal += len;
        else if (!memcmp(type, "IEND", 4))
            break;
        // Each chunk is its body plus 12 bytes: length, type and the trailing checksum, which is
        // stepped over without being checked.
        pos += 12 + (size_t)len;
    }
    // Two bytes is the least that allows the zlib header to be skipped below; with less, the
    // remaining length would go negative.
    if (!haveHeader || idatTotal < 2)
        return -1;

    // Greyscale goes through the same table as indexed colour, so both share one drawing path. Any
    // PLTE entries in this range are overwritten.
    if (info.colorType == 0)
    {
        int maxValue = (1 << info.depth) - 1;
        // Spreads the samples over 0..255. At depth 2 the highest value is 3 and the scale 85,
        // giving 0, 85, 170 and 255.
        int scale = 255 / maxValue;
        for (int v = 0; v <= maxValue; v++)
            pictureColors[v] = argb(255, v * scale, v * scale, v * scale);
    }
    if (trns)
    {
        if (info.colorType == 3)
        {
            // Replaces alpha and keeps the colour. Entries past the end of a short tRNS chunk
            // remain opaque.
            for (uint32_t i = 0; i < trnsLength && i < 256; i++)
                pictureColors[i] = (pictureColors[i] & 0x00FFFFFF) | (uint32_t)trns[i] << 24;
        }
        else if (info.colorType == 2 && trnsLength >= 6)
        {
            // The chunk stores 16-bit samples, high byte first. With 8-bit pictures the value is
            // in the low bytes, at offsets 1, 3 and 5.
            info.hasTransparentColor = 1;
            info.transparent[0] = trns[1];
            info.transparent[1] = trns[3];
            info.transparent[2] = trns[5];
        }
        else if (info.colorType == 0 && trnsLength >= 2)
        {
            uint32_t grey = readBE16(trns);
            // The grey level is a 16-bit number from the file. Comparing it with the range of the
            // depth keeps it inside the table, which is indexed by unscaled samples.
            if (grey < (1u << info.depth))
                pictureColors[grey] &= 0x00FFFFFF;
        }
    }

    // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The 64-bit arithmetic
    // holds even the largest width the header check allows.
    uint64_t rowBytes = ((uint64_t)info.width * info.channels * info.depth + 7) / 8;
    // Bounds the row buffers and passRow. With four 8-bit channels, 32767 pixels make 131068 bytes
    // and pass, while 32768 make 131072 and are refused.
    if (rowBytes > 131071)
        return -1;

    // The image data is one zlib stream over every IDAT chunk.
    Scratch stream(idatTotal);
    size_t filled = 0;
    for (pos = 8; pos + 8 <= length;)
    {
        uint32_t len = readBE32(data + pos);
        if (!memcmp(data + pos + 4, "IDAT", 4))
        {
            memcpy(stream.data + filled, data + pos + 8, len);
            filled += len;
        }
        else if (!memcmp(data + pos + 4, "IEND", 4))
            break;
        pos += 12 + (size_t)len;
    }
    // Allocated on the first PNG and kept for later ones, so this function must not free it.
    if (!imageStream)
        imageStream = (ImageStream *)memoryAlloc(sizeof(ImageStream));
    // The two zlib header bytes are stepped over so that inflate starts at the deflate data
    // itself. The input must be set before inflateReset, which is handed its address.
    imageStream->input = {stream.data + 2, (int32_t)(idatTotal - 2)};
    inflateReset(&imageStream->state, idatFill, &imageStream->input);

    // Two rows, each with one extra byte in front for the filter number that precedes every row in
    // the stream.
    Scratch rows((size_t)(rowBytes + 1) * 2);
    uint8_t *current = rows.data, *prior = rows.data + rowBytes + 1;
    // Rounded up so that pictures with less than 8 bits per pixel use a distance of one byte; the
    // filters work on bytes, not pixels.
    int bpp = (info.channels * info.depth + 7) / 8;

    // The seven Adam7 passes: the first pixel of each pass and the steps between its pixels,
    // across and down.
    static const int passX0[7] = {0, 4, 0, 2, 0, 1, 0}, passY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int passDX[7] = {8, 8, 4, 4, 2, 2, 1}, passDY[7] = {8, 8, 8, 4, 4, 2, 2};
    int passes = info.interlace ? 7 : 1;
    for (int pass = 0; pass < passes; pass++)
    {
        int x0 = 0, y0 = 0, dx = 1, dy = 1;
        if (info.interlace)
        {
            x0 = passX0[pass];
            y0 = passY0[pass];
            dx = passDX[pass];
            dy = passDY[pass];
        }
        // Counts the pixels of this pass, rounding up. With width 5, the pass that starts at 4
        // with step 8 gives (5 + 4 - 1) / 8 = 1; with width 4 it gives 0.
        uint64_t passWidth = (info.width + (uint32_t)(dx - x0) - 1) / (uint32_t)dx;
        uint64_t passHeight = (info.height + (uint32_t)(dy - y0) - 1) / (uint32_t)dy;
        if (info.width <= (uint32_t)x0)
            passWidth = 0;
        if (info.height <= (uint32_t)y0)
            passHeight = 0;
        // An empty pass has no bytes in the stream, not even filter numbers. Reading a row for it
        // would put every later pass out of step.
        if (!passWidth || !passHeight)
            continue;
        size_t passRow = (size_t)((passWidth * info.channels * info.depth + 7) / 8);
        // Each pass is filtered as a picture of its own, so its first row must see zeros above it
        // and not the last row of the previous pass.
        memset(prior, 0, passRow + 1);
        for (uint64_t r = 0; r < passHeight; r++)
        {
            uint64_t y = (uint64_t)y0 + r * (uint64_t)dy;
            // Without interlacing the rows below the destination need not be decoded at all.
            if (!info.interlace && y >= (uint64_t)dest.height)
                return 0;
            if (inflateRead(current, passRow + 1) != (int64_t)(passRow + 1))
                return -1;
            // Unfiltering covers the whole row even if the destination is narrower, because the
            // next row is predicted from all of it.
            if (pngUnfilter(current + 1, prior + 1, passRow, bpp, current[0]))
                return -1;
            const uint8_t *s = current + 1;
            for (uint64_t c = 0; c < passWidth; c++)
            {
                uint64_t x = (uint64_t)x0 + c * (uint64_t)dx;
                if (x >= (uint64_t)dest.width)
                    break;
                uint32_t color;
                switch (info.colorType)
                {
                case 0:
                case 3:
                {
                    uint32_t index;
                    if (info.depth == 8)
                        index = s[c];
                    else
                    {
                        // Samples narrower than a byte are packed from the high bit down. Pixel 3
                        // at depth 2 starts at bit 6, so byte 0 is shifted right by 8 - 2 - 6 = 0
                        // and masked with 3.
                        uint64_t bit = c * (uint64_t)info.depth;
                        index = (uint32_t)(s[bit >> 3] >> (8 - info.depth - (bit & 7))) & ((1u << info.depth) - 1);
                    }
                    color = pictureColors[index];
                    break;
                }
                case 2:
                {
                    const uint8_t *p = s + c * 3;
                    color = argb(255, p[0], p[1], p[2]);
                    // An exact match with the tRNS colour clears alpha only; the colour itself is
                    // kept.
                    if (info.hasTransparentColor && p[0] == info.transparent[0] && p[1] == info.transparent[1] &&
                        p[2] == info.transparent[2])
                        color &= 0x00FFFFFF;
                    break;
                }
                case 4:
                {
                    const uint8_t *p = s + c * 2;
                    color = argb(p[1], p[0], p[0], p[0]);
                    break;
                }
                default:
                {
                    const uint8_t *p = s + c * 4;
                    color = argb(p[3], p[0], p[1], p[2]);
                    break;
                }
                }
                putPixel(dest, (int64_t)x, (int64_t)y, color);
            }
            // Swapping the pointers makes the row just restored the prior one without copying it.
            uint8_t *t = current;
            current = prior;
            prior = t;
        }
    }
    return 0;
}

// Finds IHDR and reads the size from it. When the data runs out first, the outputs are left as the
// caller set them, which is 0 x 0 in imageGetDimensions.
void pngDimensions(const uint8_t *data, size_t length, int32_t *width, int32_t *height)
{
    size_t pos = 8;
    while (pos + 8 <= length)
    {
        uint32_t len = readBE32(data + pos);
        if (!memcmp(data + pos + 4, "IHDR", 4))
        {
            // Checks the eight bytes actually read, since the general length test below comes
            // after this branch.
            if (len >= 8 && pos + 16 <= length)
            {
                *width = (int32_t)readBE32(data + pos + 8);
                *height = (int32_t)readBE32(data + pos + 12);
            }
            return;
        }
        if (len > length - pos - 8)
            return;
        pos += 12 + (size_t)len;
    }
}

// ---- JPEG --------------------------------------------------------------------------------------------------

const uint8_t zigzag[64 + 16] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34,
                                 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37,
                                 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
                                 // a run past 63 in a damaged stream lands here harmlessly
                                 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Decoding tables for one Huffman code. Codes of up to FAST_BITS bits are found by a single
// lookup, longer ones by comparing with maxCode length by length. Since every stored length is at
// least 1, a zero in fast cannot be a real entry.
struct JpegHuffman
{
    uint16_t fast[1 << FAST_BITS]; // symbol << 4 | length, 0 when longer
    int32_t maxCode[18];           // largest code of each length (left-aligned check), -1 none
    int32_t valueOffset[18];
    uint8_t values[256];
    int defined;
};

// One colour component. h and v are its sampling factors, and blocksWide is also the stride used
// to index the coefficient store. The coefficients are allocated at the first scan and freed by
// JpegCleanup.
struct JpegComponent
{
    int id, h, v, quant;
    int dcTable, acTable;
    int blocksWide, blocksHigh; // blocks in the coefficient store (whole MCUs)
    int dcPredictor;
    int16_t *coefficients; // 64 per block, natural order
};

// Everything one decode needs, from the tables to the bit reader. The unread bits sit at the top
// of bits, with bitCount telling how many are valid; pos is the next byte to fetch.
struct JpegState
{
    int width, height;
    int progressive;
    int componentCount;
    JpegComponent components[3];
    int hMax, vMax;
    int mcusWide, mcusHigh;
    int restartInterval;
    uint16_t quant[4][64]; // natural order
    JpegHuffman dc[4], ac[4];
    // entropy decoder
    const uint8_t *data;
    size_t length, pos;
    uint32_t bits;
    int bitCount;
    int markerHit;
    int paddingBytes; // zero bytes fed after the end of the entropy-coded data
    int eobRun;
    // direct decoding: the store holds one row of MCUs and is turned into pixels row by row
    int direct;
    uint8_t *scratch; // the rendering's sample planes, grown as needed
    size_t scratchSize;
};

// The JPEG decoder's tables; reset at the start of each decode.
JpegState jpeg;

// YCbCr conversion tables, made at the first JPEG decode.
struct
{
    int built = 0;
    JpegColourTables t;
} colorTables;

// Builds the conversion tables once; later pictures reuse them because they do not depend on the
// file.
void buildColorTables()
{
    if (colorTables.built)
        return;
    jpegBuildColourTables(&colorTables.t);
    colorTables.built = 1;
}

// Assigns canonical codes: they count upwards within a length and double when moving to the next.
// counts holds 16 entries and values holds total bytes; the caller has checked that total is at
// most 256 and equals the sum of the counts.
int jpegBuildHuffman(JpegHuffman *h, const uint8_t *counts, const uint8_t *values, int total)
{
    memset(h, 0, sizeof(*h));
    memcpy(h->values, values, (size_t)total);
    int code = 0, k = 0;
    for (int len = 1; len <= 16; len++)
    {
        // The difference turns a code into a position in values. With one 2-bit code and two 3-bit
        // codes, the latter are 2 and 3 and the offset is 1 - 2 = -1, giving positions 1 and 2.
        h->valueOffset[len] = k - code;
        for (int i = 0; i < counts[len - 1]; i++, k++, code++)
        {
            // More codes than this length holds: an over-subscribed table.
            if (code >= (1 << len))
                return -1;
            if (len <= FAST_BITS)
            {
                // A short code owns every 9-bit pattern that begins with it. Code 2 of length 3
                // has shift 6 and fills entries 128 to 191.
                int shift = FAST_BITS - len;
                for (int j = 0; j < (1 << shift); j++)
                    h->fast[(code << shift) | j] = (uint16_t)(values[k] << 4 | len);
            }
        }
        if (code > (1 << len))
            return -1;
        // With no codes of this length the limit is -1, which no bit pattern is less than or equal
        // to, so the decoder passes on to the next length.
        h->maxCode[len] = counts[len - 1] ? code - 1 : -1;
        code <<= 1;
    }
    h->maxCode[17] = 0x7FFFFFFF;
    h->defined = 1;
    return 0;
}

// Tops the bit buffer up to at least 25 bits, enough for the longest code or a 16-bit value. It
// goes on supplying zero bytes after the data ends, so callers need no end test here and check
// jpegOverrun after each block.
void jpegFill(JpegState *j)
{
    while (j->bitCount <= 24)
    {
        uint32_t b = 0;
        if (!j->markerHit && j->pos < j->length)
        {
            b = j->data[j->pos];
            if (b == 0xFF)
            {
                // In entropy-coded data a 0xFF byte is followed by a stuffed 0, and both are
                // consumed for one data byte. A 0xFF at the very end is taken as the end marker.
                // On a marker pos stays where it is, so the restart and segment code can find it.
                uint8_t next = j->pos + 1 < j->length ? j->data[j->pos + 1] : 0xD9;
                if (next == 0)
                    j->pos += 2;
                else
                {
                    // A marker ends the entropy-coded data; zeros follow until the scan is done.
                    j->markerHit = 1;
                    b = 0;
                    j->paddingBytes++;
                }
            }
            else
                j->pos++;
        }
        else
            j->paddingBytes++;
        // Places the new byte directly below the valid bits. With 20 bits held it is shifted by 4
        // and fills bits 4 to 11.
        j->bits |= b << (24 - j->bitCount);
        j->bitCount += 8;
    }
}

inline uint32_t jpegGetBits(JpegState *j, int n)
{
    // Returns early because shifting a 32-bit value by 32 is undefined.
    if (!n)
        return 0;
    if (j->bitCount < n)
        jpegFill(j);
    uint32_t v = j->bits >> (32 - n);
    j->bits <<= n;
    j->bitCount -= n;
    return v;
}

// True once more than a few bits beyond the end of the scan data were consumed: the data is cut short.
inline bool jpegOverrun(const JpegState *j)
{
    // Padding still in the buffer has not been used yet, so it is subtracted. Four padding bytes
    // with 15 bits left mean 17 were consumed, which is over the limit; with 16 left the data
    // still passes.
    return j->paddingBytes * 8 - j->bitCount > 16;
}

// A correction bit for a coefficient already nonzero: moves it one step away from zero unless that bit is set.
// The bits are close to random, so the choice is made by selects, not jumps.
inline void refineCoefficient(int16_t *coef, uint32_t bit, int p1, int m1)
{
    int c = *coef;
    // p1 and m1 are plus and minus the bit being refined. The test of c & p1 keeps a coefficient
    // that already has this bit from being moved a second time.
    int step = c >= 0 ? p1 : m1;
    *coef = (int16_t)(c + (((bit != 0) & ((c & p1) == 0)) ? step : 0));
}

// Maps an n-bit number to its signed value: a clear top bit means negative. For n = 3, the values
// 4..7 stand for themselves, while 0..3 become -7..-4, so 2 gives 2 - 8 + 1 = -5.
inline int jpegExtend(uint32_t v, int n)
{
    return n && v < (1u << (n - 1)) ? (int)v - (1 << n) + 1 : (int)v;
}

inline int jpegDecode(JpegState *j, const JpegHuffman *h)
{
    // Sixteen bits must be present before peeking, because the slow path may look at a code of
    // that length without refilling.
    if (j->bitCount < 16)
        jpegFill(j);
    uint32_t e = h->fast[j->bits >> (32 - FAST_BITS)];
    if (e)
    {
        int len = e & 15;
        j->bits <<= len;
        j->bitCount -= len;
        return e >> 4;
    }
    // Reached when the code is longer than FAST_BITS or matches nothing. The first length whose
    // limit is not exceeded is the right one, because canonical codes grow with length.
    for (int len = FAST_BITS + 1; len <= 16; len++)
    {
        int32_t code = (int32_t)(j->bits >> (32 - len));
        if (code <= h->maxCode[len])
        {
            j->bits <<= len;
            j->bitCount -= len;
            return h->values[(code + h->valueOffset[len]) & 255];
        }
    }
    return -1;
}

// Decodes one whole block of a sequential JPEG. It stores only the coefficients the data names, so
// the block must be zeroed beforehand: the store is fresh from calloc, or is cleared for each row
// in direct mode.
int jpegDecodeBlockBaseline(JpegState *j, JpegComponent *c, int16_t *block)
{
    const JpegHuffman *dc = &j->dc[c->dcTable], *ac = &j->ac[c->acTable];
    int t = jpegDecode(j, dc);
    if (t < 0 || t > 16)
        return -1;
    int diff = jpegExtend(jpegGetBits(j, t), t);
    // The DC value is coded as a difference from the previous block of the same component. The
    // casts wrap the sum to 16 bits, so damaged data cannot make it grow without limit.
    c->dcPredictor = (int16_t)(uint16_t)(c->dcPredictor + diff);
    block[0] = (int16_t)c->dcPredictor;
    for (int k = 1; k < 64;)
    {
        int rs = jpegDecode(j, ac);
        if (rs < 0)
            return -1;
        // The high four bits are the number of zero coefficients to skip, the low four the size of
        // the value that follows.
        int r = rs >> 4, s = rs & 15;
        if (!s)
        {
            // Size 0 has two meanings: with run 15 it skips sixteen zeros, otherwise the rest of
            // the block is zero.
            if (r != 15)
                break;
            k += 16;
            continue;
        }
        k += r;
        if (k > 63)
            return -1;
        block[zigzag[k]] = (int16_t)jpegExtend(jpegGetBits(j, s), s);
        k++;
    }
    return 0;
}

// The parameters of one scan: its components, the band of coefficients ss..se in zigzag order, and
// the bit positions for successive approximation. ah is 0 in the first scan of a band; al is the
// lowest bit this scan supplies.
struct ScanInfo
{
    int count;
    JpegComponent *components[3];
    int ss, se, ah, al;
};

// Adds what one progressive scan knows about a block. Values from earlier scans must still be in
// the block, since refinement scans read them to decide what to do, which is why progressive
// pictures keep the full coefficient store.
int jpegDecodeBlockProgressive(JpegState *j, const ScanInfo &scan, JpegComponent *c, int16_t *block)
{
    if (scan.ss == 0)
    {
        if (scan.ah == 0)
        {
            int t = jpegDecode(j, &j->dc[c->dcTable]);
            if (t < 0 || t > 16)
                return -1;
            c->dcPredictor = (int16_t)(uint16_t)(c->dcPredictor + jpegExtend(jpegGetBits(j, t), t));
            // Multiplied rather than shifted because the predictor may be negative. The predictor
            // itself stays unscaled, as later differences are in the same units.
            block[0] = (int16_t)(c->dcPredictor * (1 << scan.al));
        }
        else if (jpegGetBits(j, 1))
            block[0] = (int16_t)(block[0] | (1 << scan.al));
        return 0;
    }
    const JpegHuffman *ac = &j->ac[c->acTable];
    if (scan.ah == 0)
    {
        // An earlier block announced that this one is empty in the band, so there is nothing in
        // the stream for it.
        if (j->eobRun)
        {
            j->eobRun--;
            return 0;
        }
        for (int k = scan.ss; k <= scan.se;)
        {
            int rs = jpegDecode(j, ac);
            if (rs < 0)
                return -1;
            int r = rs >> 4, s = rs & 15;
            if (!s)
            {
                if (r < 15)
                {
                    // The run counts blocks including this one, so one is taken off at once. With
                    // r = 2 and extra bits of 3, the total is 4 + 3 = 7 blocks and 6 remain.
                    j->eobRun = (1 << r) - 1;
                    if (r)
                        j->eobRun += (int)jpegGetBits(j, r);
                    break;
                }
                k += 16;
                continue;
            }
            k += r;
            if (k > 63)
                return -1;
            block[zigzag[k]] = (int16_t)(jpegExtend(jpegGetBits(j, s), s) * (1 << scan.al));
            k++;
        }
        return 0;
    }
    // Refinement: one more bit of every coefficient already non-zero, and newly non-zero ones of magnitude 1.
    int p1 = 1 << scan.al, m1 = -(1 << scan.al);
    int k = scan.ss;
    if (!j->eobRun)
    {
        for (; k <= scan.se; k++)
        {
            int rs = jpegDecode(j, ac);
            if (rs < 0)
                return -1;
            int r = rs >> 4, s = rs & 15;
            int value = 0;
            if (s)
            {
                // A coefficient that becomes nonzero in a refinement scan can only have magnitude
                // 1 at this bit, so any other size means damaged data.
                if (s != 1)
                    return -1;
                value = jpegGetBits(j, 1) ? p1 : m1;
            }
            else if (r != 15)
            {
                // Unlike in the first scan, nothing is subtracted here: this block still has
                // nonzero coefficients to correct in the loop below, which takes off its share of
                // the run.
                j->eobRun = 1 << r;
                if (r)
                    j->eobRun += (int)jpegGetBits(j, r);
                break;
            }
            // The run r counts only coefficients that are still zero. Nonzero ones met on the way
            // each consume a correction bit and do not count, so the bit reads must stay in this
            // order.
            while (k <= scan.se)
            {
                int16_t *coef = &block[zigzag[k]];
                if (*coef)
                    refineCoefficient(coef, jpegGetBits(j, 1), p1, m1);
                else
                {
                    if (r == 0)
                    {
                        // With run 15 and size 0, value is 0: the loop stops on the sixteenth zero
                        // and leaves it as it is.
                        if (value)
                            *coef = (int16_t)value;
                        break;
                    }
                    r--;
                }
                k++;
            }
        }
    }
    if (j->eobRun)
    {
        // Within an end-of-band run no new coefficients appear, but those already nonzero still
        // have one correction bit each in the stream.
        for (; k <= scan.se; k++)
        {
            int16_t *coef = &block[zigzag[k]];
            if (*coef)
                refineCoefficient(coef, jpegGetBits(j, 1), p1, m1);
        }
        j->eobRun--;
    }
    return 0;
}

// Turns the MCU rows first..last-1 of the coefficient store into pixels; storeRow0 is the MCU row that the
// store's first row holds.
void jpegRenderRows(JpegState *j, int first, int last, int storeRow0, const Destination &dest)
{
    buildColorTables();
    // An MCU covers 8 x hMax by 8 x vMax pixels, for example 16 by 16 when luma is sampled at 2 x
    // 2.
    int mcuW = 8 * j->hMax, mcuH = 8 * j->vMax;
    size_t planeWidth = (size_t)j->mcusWide * mcuW;
    size_t planeBytes = planeWidth * mcuH;
    size_t sampleBytes = 0;
    for (int ci = 0; ci < j->componentCount; ci++)
    {
        // The sample area is shared by the components in turn, so it needs only the size of the
        // largest.
        size_t n = (size_t)j->components[ci].blocksWide * 64 * j->components[ci].v;
        sampleBytes = n > sampleBytes ? n : sampleBytes;
    }
    // One scratch area per decode: the sample planes, then one component's transformed blocks.
    size_t need = planeBytes * j->componentCount + sampleBytes;
    // Direct decoding comes here once per MCU row with the same sizes, so only the first call
    // allocates.
    if (need > j->scratchSize)
    {
        j->scratch = (uint8_t *)memoryRealloc(j->scratch, need);
        j->scratchSize = need;
    }
    uint8_t *planes = j->scratch, *samples = j->scratch + planeBytes * j->componentCount;
    int wide = j->width < dest.width ? j->width : dest.width;
    // True when both chroma components have half the horizontal resolution. Their planes then stay
    // half width and jpegColourPairs uses each sample for two pixels, so the widening step and the
    // conversion must agree on this flag.
    bool chromaPairs = j->componentCount == 3 && j->hMax == 2 * j->components[1].h && j->hMax == 2 * j->components[2].h;
    for (int my = first; my < last; my++)
    {
        int64_t y0 = (int64_t)my * mcuH;
        if (y0 >= dest.height || y0 >= j->height)
            return;
        for (int ci = 0; ci < j->componentCount; ci++)
        {
            JpegComponent *c = &j->components[ci];
            uint8_t *plane = planes + (size_t)ci * planeBytes;
            // These divide without remainder because the frame header check allows only factors of
            // 1, 2 and 4.
            int sx = j->hMax / c->h, sy = j->vMax / c->v;
            size_t compStride = (size_t)c->blocksWide * 8;
            for (int by = 0; by < c->v; by++)
                for (int bx = 0; bx < c->blocksWide; bx++)
                {
                    // Direct decoding passes storeRow0 equal to my, so the row is just by; with a
                    // full store it is counted from the top of the picture.
                    int row = (my - storeRow0) * c->v + by;
                    int16_t *block = c->coefficients + ((size_t)row * c->blocksWide + bx) * 64;
                    jpegIdct(block, j->quant[c->quant], samples + (size_t)by * 8 * compStride + (size_t)bx * 8,
                             (int)compStride);
                }
            // Chroma planes are widened to the luma sampling by repeating samples.
            for (int y = 0; y < mcuH; y++)
            {
                // Dividing by sy repeats rows: with sy = 2, output rows 0 and 1 both read sample
                // row 0.
                const uint8_t *src = samples + (size_t)(y / sy) * compStride;
                uint8_t *dst = plane + (size_t)y * planeWidth;
                if (sx == 1)
                    memcpy(dst, src, planeWidth);
                else if (sx == 2 && chromaPairs)
                    memcpy(dst, src, planeWidth / 2); // the conversion reads each sample for its pair
                else if (sx == 2)
                    for (size_t x = 0; x < planeWidth / 2; x++)
                        dst[2 * x] = dst[2 * x + 1] = src[x];
                else
                    for (size_t x = 0; x < planeWidth; x++)
                        dst[x] = src[x / (size_t)sx];
            }
        }
        for (int y = 0; y < mcuH; y++)
        {
            int64_t py = y0 + y;
            // The last MCU row usually extends below the picture; its padding rows must not reach
            // the destination.
            if (py >= dest.height || py >= j->height)
                break;
            const uint8_t *yp = planes + (size_t)y * planeWidth;
            uint8_t *out = dest.pixels + (size_t)py * (size_t)dest.pitch;
            if (j->componentCount == 1)
            {
                for (int x = 0; x < wide; x++, out += 4)
                {
                    out[0] = out[1] = out[2] = yp[x];
                    out[3] = 255;
                }
            }
            else
            {
                const uint8_t *cb = yp + planeBytes, *cr = cb + planeBytes;
                if (chromaPairs)
                {
                    jpegColourPairs(colorTables.t, yp, cb, cr, wide, out);
                    continue;
                }
                // The tables in locals: the pixel stores could alias them.
                const int32_t *cbToB = colorTables.t.cbToB, *cbToG = colorTables.t.cbToG;
                const int32_t *crToG = colorTables.t.crToG, *crToR = colorTables.t.crToR;
                // The pointer is set 384 entries into the table so that sums below zero still land
                // inside it and come out clamped.
                const uint8_t *clamp = colorTables.t.clamp + 384;
                for (int x = 0; x < wide; x++, out += 4)
                {
                    int lum = yp[x], u = cb[x], v = cr[x];
                    // The bytes are in blue, green, red, alpha order, matching putPixel. The two
                    // green terms are added in 16-bit fixed point before the shift, so rounding
                    // happens once.
                    uint8_t pixel[4] = {clamp[lum + cbToB[u]], clamp[lum + ((cbToG[u] + crToG[v]) >> 16)],
                                        clamp[lum + crToR[v]], 255};
                    memcpy(out, pixel, 4);
                }
            }
        }
    }
}

// Skips to the restart marker expected after an interval; resets the predictors.
void jpegRestart(JpegState *j)
{
    // An interval ends on a byte boundary, so leftover bits are padding and are dropped. The
    // marker and padding counts must be cleared too, or jpegFill would go on supplying zeros.
    j->bits = 0;
    j->bitCount = 0;
    j->markerHit = 0;
    j->paddingBytes = 0;
    while (j->pos + 1 < j->length &&
           !(j->data[j->pos] == 0xFF && j->data[j->pos + 1] >= 0xD0 && j->data[j->pos + 1] <= 0xD7))
    {
        if (j->data[j->pos] == 0xFF && j->data[j->pos + 1] != 0 && j->data[j->pos + 1] != 0xFF)
            break; // another marker: leave it for the segment walk
        j->pos++;
    }
    // Steps over a restart marker only. If the search stopped at some other marker, pos stays
    // there, the next fill meets it, and decoding soon fails the overrun test.
    if (j->pos + 1 < j->length && j->data[j->pos + 1] >= 0xD0 && j->data[j->pos + 1] <= 0xD7)
        j->pos += 2;
    // DC prediction starts anew after each marker, which is what confines damage to one interval.
    for (int i = 0; i < j->componentCount; i++)
        j->components[i].dcPredictor = 0;
    j->eobRun = 0;
}

// Decodes the entropy-coded data of one scan from j->pos into the coefficient store and, in direct
// mode, draws each MCU row as soon as it is complete. The caller has set pos and allocated the
// store.
int jpegDecodeScan(JpegState *j, const ScanInfo &scan, const Destination &dest)
{
    j->bits = 0;
    j->bitCount = 0;
    j->markerHit = 0;
    j->paddingBytes = 0;
    j->eobRun = 0;
    for (int i = 0; i < j->componentCount; i++)
        j->components[i].dcPredictor = 0;
    for (int i = 0; i < scan.count; i++)
    {
        JpegComponent *c = scan.components[i];
        // A DC refinement scan uses raw bits and needs no table. The check has to come before
        // decoding, since an undefined table is all zeros.
        bool needDc = scan.ss == 0 && scan.ah == 0, needAc = scan.se > 0;
        if ((needDc && !j->dc[c->dcTable].defined) || (needAc && !j->ac[c->acTable].defined))
            return -1;
    }
    int todo = 0;
    if (scan.count == 1)
    {
        // A scan of one component covers that component's own blocks, one block per MCU.
        JpegComponent *c = scan.components[0];
        int wide = (int)(((int64_t)j->width * c->h / j->hMax + 7) / 8);
        int high = (int)(((int64_t)j->height * c->v / j->vMax + 7) / 8);
        for (int by = 0; by < high; by++)
        {
            // Direct decoding happens only for one-component pictures here, whose MCU is one block.
            int storeRow = j->direct ? 0 : by;
            // The single store row still holds the previous row's values, and the block decoder
            // does not write zeros, so it must be cleared first.
            if (j->direct)
                memset(c->coefficients, 0, (size_t)c->blocksWide * 64 * sizeof(int16_t));
            for (int bx = 0; bx < wide; bx++)
            {
                // Tested before a block rather than after it, so no marker is looked for after the
                // last one. An interval of 0 means the picture has no restart markers.
                if (j->restartInterval && todo == j->restartInterval)
                {
                    jpegRestart(j);
                    todo = 0;
                }
                int16_t *block = c->coefficients + ((size_t)storeRow * c->blocksWide + bx) * 64;
                int rc = j->progressive ? jpegDecodeBlockProgressive(j, scan, c, block)
                                        : jpegDecodeBlockBaseline(j, c, block);
                if (rc || jpegOverrun(j))
                    return -1;
                todo++;
            }
            if (j->direct)
            {
                jpegRenderRows(j, by, by + 1, by, dest);
                // Everything visible has been drawn, so the remaining rows are not decoded.
                if ((int64_t)(by + 1) * 8 >= dest.height)
                    return 0;
            }
        }
        return 0;
    }
    for (int my = 0; my < j->mcusHigh; my++)
    {
        int storeRow = j->direct ? 0 : my;
        if (j->direct)
            for (int i = 0; i < j->componentCount; i++)
                memset(j->components[i].coefficients, 0,
                       (size_t)j->components[i].blocksWide * j->components[i].v * 64 * sizeof(int16_t));
        for (int mx = 0; mx < j->mcusWide; mx++)
        {
            if (j->restartInterval && todo == j->restartInterval)
            {
                jpegRestart(j);
                todo = 0;
            }
            // An interleaved MCU holds h x v blocks of each component in turn, in the order the
            // scan header lists them. The bit stream has no other separators, so this nesting must
            // not change.
            for (int i = 0; i < scan.count; i++)
            {
                JpegComponent *c = scan.components[i];
                for (int by = 0; by < c->v; by++)
                    for (int bx = 0; bx < c->h; bx++)
                    {
                        size_t row = (size_t)storeRow * c->v + by;
                        // Block columns advance by h per MCU. With h = 2, MCU 3 covers columns 6
                        // and 7 of its component.
                        int16_t *block = c->coefficients + (row * c->blocksWide + (size_t)mx * c->h + bx) * 64;
                        int rc = j->progressive ? jpegDecodeBlockProgressive(j, scan, c, block)
                                                : jpegDecodeBlockBaseline(j, c, block);
                        if (rc || jpegOverrun(j))
                            return -1;
                    }
            }
            todo++;
        }
        if (j->direct)
        {
            jpegRenderRows(j, my, my + 1, my, dest);
            if ((int64_t)(my + 1) * 8 * j->vMax >= dest.height)
                return 0;
        }
    }
    return 0;
}

// Releases the decoder's buffers on every way out of decodeJpeg. Clearing the pointers matters
// because jpeg outlives the call and the next decode wipes it with memset, which would lose a
// buffer still owned.
struct JpegCleanup
{
    ~JpegCleanup()
    {
        for (auto &c : jpeg.components)
        {
            free(c.coefficients);
            c.coefficients = nullptr;
        }
        free(jpeg.scratch);
        jpeg.scratch = nullptr;
        jpeg.scratchSize = 0;
    }
};

// Walks the marker segments, collecting tables and the frame header, and decodes each scan as it
// comes. A single scan holding all components is drawn directly; otherwise the coefficients gather
// over several scans and are drawn after the last one.
int decodeJpeg(const uint8_t *data, size_t length, const Destination &dest)
{
    JpegState *j = &jpeg;
    JpegCleanup cleanup;
    memset(j, 0, sizeof(*j));
    j->data = data;
    j->length = length;
    size_t pos = 2;
    bool frame = false, anyScan = false;
    while (pos + 4 <= length)
    {
        if (data[pos] != 0xFF)
        {
            pos++; // stray bytes between segments
            continue;
        }
        uint8_t marker = data[pos + 1];
        if (marker == 0xFF)
        {
            pos++;
            continue;
        }
        if (marker == 0xD9)
            break;
        // These markers stand alone without a length field, so reading one would misinterpret the
        // bytes that follow.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            pos += 2;
            continue;
        }
        size_t segLength = readBE16(data + pos + 2);
        // The length counts its own two bytes, so anything under 2 is invalid and would make n
        // wrap around.
        if (segLength < 2 || pos + 2 + segLength > length)
            return -1;
        const uint8_t *s = data + pos + 4;
        size_t n = segLength - 2;
        size_t next = pos + 2 + segLength;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
        {
            // A second frame header is refused because the sizes of the store are derived from the
            // first.
            if (frame || n < 6)
                return -1;
            j->progressive = marker == 0xC2;
            j->height = (int)readBE16(s + 1);
            j->width = (int)readBE16(s + 3);
            j->componentCount = s[5];
            if (j->width == 0 || j->height == 0 || (j->componentCount != 1 && j->componentCount != 3) ||
                n < 6 + 3 * (size_t)j->componentCount)
                return -1;
            j->hMax = j->vMax = 1;
            for (int i = 0; i < j->componentCount; i++)
            {
                JpegComponent *c = &j->components[i];
                c->id = s[6 + i * 3];
                c->h = s[7 + i * 3] >> 4;
                c->v = s[7 + i * 3] & 15;
                // Masked to 0..3 because there are four quantization tables; a file cannot index
                // beyond them.
                c->quant = s[8 + i * 3] & 3;
                if ((c->h != 1 && c->h != 2 && c->h != 4) || (c->v != 1 && c->v != 2 && c->v != 4))
                    return -1;
                j->hMax = c->h > j->hMax ? c->h : j->hMax;
                j->vMax = c->v > j->vMax ? c->v : j->vMax;
            }
            // A one-component picture has one block per MCU whatever sampling it declares.
            if (j->componentCount == 1)
                j->components[0].h = j->components[0].v = j->hMax = j->vMax = 1;
            // Rounded up to whole MCUs: a width of 17 with hMax = 2 gives (17 + 15) / 16 = 2.
            j->mcusWide = (j->width + 8 * j->hMax - 1) / (8 * j->hMax);
            j->mcusHigh = (j->height + 8 * j->vMax - 1) / (8 * j->vMax);
            for (int i = 0; i < j->componentCount; i++)
            {
                JpegComponent *c = &j->components[i];
                c->blocksWide = j->mcusWide * c->h;
                c->blocksHigh = j->mcusHigh * c->v;
            }
            frame = true;
        }
        else if (marker == 0xC4)
        {
            size_t p = 0;
            // One segment may define several tables back to back, each with a 17-byte header
            // followed by its values.
            while (p + 17 <= n)
            {
                int tc = s[p] >> 4, th = s[p] & 15;
                int total = 0;
                for (int i = 0; i < 16; i++)
                    total += s[p + 1 + i];
                // The limit of 256 protects the values array, which jpegBuildHuffman fills with
                // total bytes.
                if (tc > 1 || th > 3 || total > 256 || p + 17 + (size_t)total > n)
                    return -1;
                if (jpegBuildHuffman(tc ? &j->ac[th] : &j->dc[th], s + p + 1, s + p + 17, total))
                    return -1;
                p += 17 + (size_t)total;
            }
        }
        else if (marker == 0xDB)
        {
            size_t p = 0;
            while (p < n)
            {
                int precision = s[p] >> 4, id = s[p] & 15;
                size_t size = precision ? 128 : 64;
                if (id > 3 || precision > 1 || p + 1 + size > n)
                    return -1;
                // The file lists the entries in zigzag order; storing them in natural order lets
                // them line up with the coefficients.
                for (int k = 0; k < 64; k++)
                    j->quant[id][zigzag[k]] = precision ? (uint16_t)readBE16(s + p + 1 + 2 * k) : s[p + 1 + k];
                p += 1 + size;
            }
        }
        else if (marker == 0xDD)
        {
            if (n < 2)
                return -1;
            j->restartInterval = (int)readBE16(s);
        }
        else if (marker == 0xDA)
        {
            if (!frame)
                return -1;
            if (n < 1)
                return -1;
            ScanInfo scan = {};
            scan.count = s[0];
            // The count is also limited by the frame's component count, which is at most 3, the
            // size of the scan's array.
            if (scan.count < 1 || scan.count > j->componentCount || n < 4 + 2 * (size_t)scan.count)
                return -1;
            for (int i = 0; i < scan.count; i++)
            {
                int id = s[1 + i * 2];
                JpegComponent *c = nullptr;
                for (int k = 0; k < j->componentCount; k++)
                    if (j->components[k].id == id)
                        c = &j->components[k];
                if (!c)
                    return -1;
                c->dcTable = s[2 + i * 2] >> 4 & 3;
                c->acTable = s[2 + i * 2] & 3;
                scan.components[i] = c;
            }
            const uint8_t *t = s + 1 + 2 * scan.count;
            scan.ss = t[0];
            scan.se = t[1];
            scan.ah = t[2] >> 4;
            scan.al = t[2] & 15;
            // The upper limit on se keeps the band inside a block. The limit on al keeps the
            // shifted values within the range the decoders work with.
            if (scan.ss > 63 || scan.se > 63 || scan.ss > scan.se || scan.al > 13)
                return -1;
            // Progressive AC scans carry a single component, because end-of-band runs count that
            // component's blocks.
            if (j->progressive && scan.ss > 0 && scan.count != 1)
                return -1;
            // A sequential scan must cover the full band at full precision, as the baseline block
            // decoder reads nothing less.
            if (!j->progressive && (scan.ss != 0 || scan.se != 63 || scan.ah || scan.al))
                return -1;
            if (!anyScan)
            {
                // A first scan that is complete for every component goes straight to pixels.
                j->direct = scan.ss == 0 && scan.se == 63 && scan.ah == 0 && scan.al == 0 &&
                            scan.count == j->componentCount && !j->progressive;
                // The sizes come from the file: a store beyond what a picture load may hold is refused.
                uint64_t storeBytes = 0;
                for (int i = 0; i < j->componentCount; i++)
                {
                    JpegComponent *c = &j->components[i];
                    // A block takes 128 bytes: 64 coefficients of two bytes. Direct mode holds v
                    // block rows, the others the full height. The sum is made for all components
                    // before any of them is allocated.
                    storeBytes += (uint64_t)c->blocksWide * (j->direct ? c->v : c->blocksHigh) * 128;
                }
                if (storeBytes > (uint64_t)IMAGE_MAX_BYTES)
                    return -1;
                for (int i = 0; i < j->componentCount; i++)
                {
                    JpegComponent *c = &j->components[i];
                    size_t blocks = (size_t)c->blocksWide * (j->direct ? c->v : c->blocksHigh);
                    c->coefficients = (int16_t *)memoryCalloc(blocks * 64, sizeof(int16_t));
                }
                anyScan = true;
            }
            else if (j->direct)
                return 0; // a later scan of a frame already drawn
            j->pos = next;
            if (jpegDecodeScan(j, scan, dest))
                return -1;
            // Continue the walk at the marker that ended the entropy-coded data.
            next = j->pos;
            while (next + 1 < length &&
                   !(data[next] == 0xFF && data[next + 1] != 0 && !(data[next + 1] >= 0xD0 && data[next + 1] <= 0xD7)))
                next++;
            if (j->direct)
                return 0;
        }
        else if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return -1; // lossless, hierarchical and arithmetic-coded frames
        pos = next;
    }
    if (!anyScan)
        return -1;
    // Without direct drawing nothing has reached the destination so far. A file that ends between
    // scans is still drawn with the coefficients it did supply.
    if (!j->direct)
        jpegRenderRows(j, 0, j->mcusHigh, 0, dest);
    return 0;
}

// Walks the segments up to the frame header without decoding. It gives up at the first scan or the
// end marker, leaving the outputs as they were.
void jpegDimensions(const uint8_t *data, size_t length, int32_t *width, int32_t *height)
{
    size_t pos = 2;
    while (pos + 4 <= length)
    {
        if (data[pos] != 0xFF)
            return;
        uint8_t marker = data[pos + 1];
        if (marker == 0xFF)
        {
            pos++;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
        {
            pos += 2;
            continue;
        }
        size_t segLength = readBE16(data + pos + 2);
        // Both sizes lie within nine bytes of the marker, so the frame header is read before the
        // segment length is looked at.
        if ((marker == 0xC0 || marker == 0xC1 || marker == 0xC2) && pos + 9 <= length)
        {
            *height = (int32_t)readBE16(data + pos + 5);
            *width = (int32_t)readBE16(data + pos + 7);
            return;
        }
        if (segLength < 2)
            return;
        pos += 2 + segLength;
    }
}

// ---- GIF ---------------------------------------------------------------------------------------------------

int decodeGif(const uint8_t *data, size_t length, const Destination &dest)
{
    if (length < 13 || memcmp(data, "GIF", 3))
        return -1;
    for (int i = 0; i < 256; i++)
        pictureColors[i] = 0xFF000000;
    size_t pos = 13;
    uint8_t flags = data[10];
    if (flags & 0x80)
    {
        // The size field gives a power of two from 2 to 256: a value of 7 means 2 << 7 = 256
        // entries, exactly the size of pictureColors.
        size_t n = (size_t)2 << (flags & 7);
        if (pos + n * 3 > length)
            return -1;
        for (size_t i = 0; i < n; i++)
            pictureColors[i] = argb(255, data[pos + i * 3], data[pos + i * 3 + 1], data[pos + i * 3 + 2]);
        pos += n * 3;
    }
    int transparent = -1;
    while (pos < length && data[pos] == 0x21)
    {
        if (pos + 2 > length)
            return -1;
        uint8_t label = data[pos + 1];
        pos += 2;
        // A graphic control block with its lowest flag bit set names a transparent index. It is
        // only remembered here, because a local colour table may still replace the palette.
        if (label == 0xF9 && pos + 5 <= length && data[pos] >= 4 && (data[pos + 1] & 1))
            transparent = data[pos + 4];
        // Extension data comes in sub-blocks, each led by its length; a length of 0 ends the list,
        // and the increment after the loop steps over it.
        while (pos < length && data[pos])
            pos += 1 + (size_t)data[pos];
        pos++;
    }
    if (pos + 10 > length || data[pos] != 0x2C)
        return -1;
    int left = (int)readLE16(data + pos + 1), top = (int)readLE16(data + pos + 3);
    int width = (int)readLE16(data + pos + 5), height = (int)readLE16(data + pos + 7);
    uint8_t imageFlags = data[pos + 9];
    pos += 10;
    if (imageFlags & 0x80)
    {
        size_t n = (size_t)2 << (imageFlags & 7);
        if (pos + n * 3 > length)
            return -1;
        // A local table replaces the global one completely, so global colours must not show
        // through past its end.
        for (int i = 0; i < 256; i++)
            pictureColors[i] = 0xFF000000;
        for (size_t i = 0; i < n; i++)
            pictureColors[i] = argb(255, data[pos + i * 3], data[pos + i * 3 + 1], data[pos + i * 3 + 2]);
        pos += n * 3;
    }
    // Applied after both colour tables, since filling in either of them sets alpha back to 255.
    if (transparent >= 0)
        pictureColors[transparent] &= 0x00FFFFFF;
    bool interlaced = imageFlags & 0x40;
    if (pos >= length)
        return -1;
    int minCodeSize = data[pos++];
    // The first codes are one bit wider than this, so 11 is the largest value that keeps them
    // within 12 bits and the 4096-entry tables.
    if (minCodeSize < 1 || minCodeSize > 11)
        return -1;

    // LZW: prefix and suffix tables of up to 4096 codes, strings unrolled into a stack.
    static uint16_t prefix[4096];
    static uint8_t suffix[4096], stack[4097];
    // Codes below clear stand for single bytes; clear resets the table, end finishes the data, and
    // new strings start at clear + 2.
    int clear = 1 << minCodeSize, end = clear + 1;
    int codeSize = minCodeSize + 1, next = clear + 2;
    int previous = -1;
    uint8_t firstByte = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    size_t blockLeft = 0;
    int64_t total = (int64_t)width * height, done = 0;
    int x = 0, y = 0, pass = 0;
    static const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    for (int i = 0; i < clear; i++)
    {
        prefix[i] = 0xFFFF;
        suffix[i] = (uint8_t)i;
    }
    while (done < total)
    {
        // Codes are packed low bit first and may straddle the boundary between sub-blocks, so
        // bytes are gathered one by one and each block length is consumed when the previous block
        // runs out.
        while (bitCount < codeSize)
        {
            if (!blockLeft)
            {
                if (pos >= length || !data[pos])
                    return -1; // the data ended before the picture was complete
                blockLeft = data[pos++];
            }
            if (pos >= length)
                return -1;
            bitBuffer |= (uint32_t)data[pos++] << bitCount;
            bitCount += 8;
            blockLeft--;
        }
        int code = (int)(bitBuffer & ((1u << codeSize) - 1));
        bitBuffer >>= codeSize;
        bitCount -= codeSize;
        if (code == clear)
        {
            // After a clear the table is empty again, and previous = -1 tells the next round that
            // there is no string to extend.
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return -1;
        int sp = 0;
        int walk;
        if (previous < 0)
        {
            // The first code after a clear must be a plain byte, since no strings exist yet.
            if (code >= clear)
                return -1;
            walk = code;
        }
        else if (code < next)
            walk = code;
        else if (code == next)
        {
            // The encoder may use a code in the same step that defines it. Its string is the
            // previous one followed by that string's own first byte, so the byte is pushed first
            // and comes out last.
            stack[sp++] = firstByte;
            walk = previous;
        }
        else
            return -1;
        // Following the prefixes yields the string from its last byte to its first, which is why
        // it goes through a stack.
        while (walk >= clear)
        {
            if (sp >= 4096)
                return -1;
            stack[sp++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[sp++] = (uint8_t)walk;
        firstByte = (uint8_t)walk;
        if (previous >= 0 && next < 4096)
        {
            // The new entry is the previous string plus the first byte of the current one. Once
            // 4096 entries exist the table stays frozen until a clear code.
            prefix[next] = (uint16_t)previous;
            suffix[next] = firstByte;
            next++;
            // The width grows as soon as the next free code no longer fits, and stops at 12 bits.
            // Growing one step early or late would misread every following code.
            if (next == (1 << codeSize) && codeSize < 12)
                codeSize++;
        }
        previous = code;
        while (sp && done < total)
        {
            putPixel(dest, (int64_t)left + x, (int64_t)top + y, pictureColors[stack[--sp]]);
            done++;
            if (++x == width)
            {
                x = 0;
                if (interlaced)
                {
                    y += passStep[pass];
                    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4,
                    // every 4th from 2, every 2nd from 1. It is a loop because small pictures skip
                    // passes: with height 3, going past row 0 leads through start 4 to row 2.
                    while (y >= height && pass < 3)
                    {
                        pass++;
                        y = passStart[pass];
                    }
                }
                else
                    y++;
            }
        }
    }
    return 0;
}

// ---- BMP ---------------------------------------------------------------------------------------------------

struct BitField
{
    uint32_t mask;
    int shift, bits;
};

BitField makeField(uint32_t mask)
{
    BitField f = {mask, 0, 0};
    // An empty mask must return here, because the loop below looks for a set bit and would not
    // find one.
    if (!mask)
        return f;
    while (!((mask >> f.shift) & 1))
        f.shift++;
    // The mask 0x3E0 yields shift 5 and 5 bits. The test against 32 comes first so that a mask
    // reaching the top bit does not cause a shift by 32.
    while (f.shift + f.bits < 32 && ((mask >> (f.shift + f.bits)) & 1))
        f.bits++;
    return f;
}

inline uint32_t fieldValue(const BitField &f, uint32_t v)
{
    if (!f.mask)
        return 0;
    uint32_t x = (v & f.mask) >> f.shift;
    // Wider channels keep their top 8 bits: a 10-bit value is shifted right by 2.
    if (f.bits >= 8)
        return x >> (f.bits - 8);
    // Fewer than 8 bits: scale to the full range (truncating, as the common viewers do).
    return x * 255 / ((1u << f.bits) - 1);
}

// Reads uncompressed BMPs with the 12-byte or the 40-byte and longer headers, and those with
// explicit channel masks. Run-length compression is refused.
int decodeBmp(const uint8_t *data, size_t length, const Destination &dest)
{
    if (length < 26 || data[0] != 'B' || data[1] != 'M')
        return -1;
    uint32_t offset = readLE32(data + 10);
    uint32_t headerSize = readLE32(data + 14);
    int64_t width, height;
    int bits;
    uint32_t compression = 0;
    size_t paletteStart = 14 + (size_t)headerSize;
    int entrySize = 4;
    if (headerSize == 12)
    {
        width = readLE16(data + 18);
        // Read as signed, since a negative height marks a picture stored from the top down.
        height = (int16_t)readLE16(data + 20);
        if (readLE16(data + 22) != 1)
            return -1;
        bits = readLE16(data + 24);
        entrySize = 3;
    }
    else
    {
        if (headerSize < 40 || length < 54)
            return -1;
        width = (int32_t)readLE32(data + 18);
        height = (int32_t)readLE32(data + 22);
        if (readLE16(data + 26) != 1)
            return -1;
        bits = readLE16(data + 28);
        compression = readLE32(data + 30);
    }
    if (width < 1 || height == 0 || height == INT32_MIN)
        return -1;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return -1;
    if (compression != 0 && compression != 3)
        return -1;
    // The usual layouts for pictures without masks: five bits per channel at 16 bits, eight at 32.
    // Pictures of 24 bits or fewer than 16 do not use these fields.
    BitField red = makeField(bits == 16 ? 0x7C00 : 0xFF0000), green = makeField(bits == 16 ? 0x3E0 : 0xFF00),
             blue = makeField(bits == 16 ? 0x1F : 0xFF);
    if (compression == 3)
    {
        if (length < 66)
            return -1;
        red = makeField(readLE32(data + 54));
        green = makeField(readLE32(data + 58));
        blue = makeField(readLE32(data + 62));
        // With a 40-byte header the three masks follow it and push the palette back by 12 bytes;
        // longer headers contain them already.
        if (headerSize == 40)
            paletteStart += 12;
    }
    if (bits <= 8)
    {
        for (int i = 0; i < 256; i++)
            pictureColors[i] = 0xFF000000;
        // The palette is read only up to the pixel data, so a short palette does not take pixels
        // for colours. What is left stays opaque black.
        size_t end = offset < length ? offset : length;
        for (size_t i = 0; i < 256 && paletteStart + (i + 1) * (size_t)entrySize <= end; i++)
        {
            const uint8_t *p = data + paletteStart + i * entrySize;
            pictureColors[i] = argb(255, p[2], p[1], p[0]);
        }
    }
    bool bottomUp = height > 0;
    if (height < 0)
        height = -height;
    // Rows are padded to four bytes. Five pixels of 24 bits make 120 bits, and (120 + 31) / 32 * 4
    // = 16 bytes.
    size_t rowBytes = (size_t)((width * bits + 31) / 32 * 4);
    // Dividing what remains of the file by the row size avoids a product that could overflow.
    // After this check every row lies completely inside the data, so the loops need no further
    // tests.
    if (offset > length || (uint64_t)height > (length - offset) / rowBytes)
        return -1;
    for (int64_t r = 0; r < height; r++)
    {
        // Rows of a bottom-up picture are stored last row first, so row 0 of the file lands on
        // line height - 1.
        int64_t y = bottomUp ? height - 1 - r : r;
        if (y >= dest.height)
            continue;
        uint64_t start = (uint64_t)offset + (uint64_t)r * rowBytes;
        const uint8_t *row = data + start;
        int64_t wide = width < dest.width ? width : dest.width;
        for (int64_t x = 0; x < wide; x++)
        {
            uint32_t c;
            switch (bits)
            {
            case 1:
                // The leftmost of eight pixels is in the highest bit.
                c = pictureColors[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // The even pixel is in the high half of the byte, the odd one in the low half.
                c = pictureColors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                c = pictureColors[row[x]];
                break;
            case 24:
                c = argb(255, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                break;
            default:
            {
                uint32_t v = bits == 16 ? readLE16(row + x * 2) : readLE32(row + x * 4);
                c = argb(255, fieldValue(red, v), fieldValue(green, v), fieldValue(blue, v));
                break;
            }
            }
            putPixel(dest, x, y, c);
        }
    }
    return 0;
}

// Reads the size for both header kinds with fewer checks than decodeBmp, so a size given here does
// not mean the picture will decode.
void bmpDimensions(const uint8_t *data, size_t length, int32_t *width, int32_t *height)
{
    if (length < 26)
        return;
    uint32_t headerSize = readLE32(data + 14);
    if (headerSize == 12)
    {
        if (readLE16(data + 22) == 1)
        {
            *width = readLE16(data + 18);
            int16_t h = (int16_t)readLE16(data + 20);
            *height = h < 0 ? -h : h;
        }
    }
    else if (length >= 30 && readLE16(data + 26) == 1)
    {
        *width = (int32_t)readLE32(data + 18);
        int32_t h = (int32_t)readLE32(data + 22);
        // A top-down picture stores its height negated; the picture is as tall either way.
        *height = h < 0 && h != INT32_MIN ? -h : h;
    }
}

// ---- PCX ---------------------------------------------------------------------------------------------------

int decodePcx(const uint8_t *data, size_t length, const Destination &dest)
{
    if (length < 128)
        return -1;
    // The header gives the first and last coordinates, both inclusive: 0 and 319 make 320 pixels.
    int64_t width = (int64_t)readLE16(data + 8) - readLE16(data + 4) + 1;
    int64_t height = (int64_t)readLE16(data + 10) - readLE16(data + 6) + 1;
    int planes = data[65];
    size_t bytesPerLine = readLE16(data + 66);
    // A line must be at least as wide as the picture, because the pixel loop indexes each plane by
    // x.
    if (width < 1 || height < 1 || (int64_t)bytesPerLine < width)
        return -1;
    // Only 256-colour and 24-bit pictures are read; any other plane count is refused.
    if (planes != 1 && planes != 3)
        return -1;
    if (planes == 1)
    {
        if (length < 128 + 769)
            return -1;
        // The 256-colour palette is the last 768 bytes of the file, not part of the header.
        const uint8_t *p = data + length - 768;
        for (int i = 0; i < 256; i++)
            pictureColors[i] = argb(255, p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
    }
    size_t lineBytes = bytesPerLine * (size_t)planes;
    Scratch line(lineBytes);
    size_t pos = 128;
    // Stops the run data short of the palette and the byte before it, so colours cannot be read as
    // runs.
    size_t end = planes == 1 ? length - 769 : length;
    int runLeft = 0;
    uint8_t runValue = 0;
    for (int64_t y = 0; y < height; y++)
    {
        if (y >= dest.height)
            break;
        for (size_t i = 0; i < lineBytes; i++)
        {
            // Runs may continue across line ends.
            if (!runLeft)
            {
                if (pos >= end)
                    return -1;
                uint8_t b = data[pos++];
                // A byte with both top bits set is a count: 0xC5 repeats the next byte 5 times.
                // Any lower byte stands for itself, once.
                if (b >= 192)
                {
                    if (pos >= end)
                        return -1;
                    runLeft = b & 63;
                    runValue = data[pos++];
                    if (!runLeft)
                    {
                        // A run of length 0 produces nothing, so the decrement cancels the loop's
                        // increment. At i = 0 the unsigned value wraps round and the increment
                        // brings it back to 0.
                        i--;
                        continue;
                    }
                }
                else
                {
                    runLeft = 1;
                    runValue = b;
                }
            }
            line.data[i] = runValue;
            runLeft--;
        }
        int64_t wide = width < dest.width ? width : dest.width;
        for (int64_t x = 0; x < wide; x++)
        {
            uint32_t c = planes == 1
                             ? pictureColors[line.data[x]]
                             : argb(255, line.data[x], line.data[bytesPerLine + x], line.data[2 * bytesPerLine + x]);
            putPixel(dest, x, y, c);
        }
    }
    return 0;
}

// ---- TGA ---------------------------------------------------------------------------------------------------

inline uint32_t tgaColor(const uint8_t *p, int depth)
{
    switch (depth)
    {
    case 15:
    case 16:
    {
        uint32_t v = readLE16(p);
        // The five-bit channels are multiplied by 8, so the brightest value is 248. The top bit of
        // the word is not used as alpha.
        return argb(255, ((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
    }
    case 24:
        return argb(255, p[2], p[1], p[0]);
    case 32:
        return argb(p[3], p[2], p[1], p[0]);
    default:
        return 0xFF000000;
    }
}

// Decodes mapped, true-colour and grey pictures, plain or run-length coded. The header is read
// without a length check, because imageDecode calls this only after imageIsTga has accepted the
// data.
int decodeTga(const uint8_t *data, size_t length, const Destination &dest)
{
    int mapType = data[1], type = data[2];
    int mapFirst = readLE16(data + 3), mapLength = readLE16(data + 5), mapDepth = data[7];
    int64_t width = readLE16(data + 12), height = readLE16(data + 14);
    int depth = data[16], descriptor = data[17];
    // The header is 18 bytes, followed by an identification field whose length is in the first
    // byte.
    size_t pos = 18 + (size_t)data[0];
    // The run-length types 9, 10 and 11 are 1, 2 and 3 with bit 3 set, so the mask leaves the kind
    // of picture.
    int baseType = type & 7;
    if (baseType == 1)
    {
        if (mapType != 1 || (depth != 8 && depth != 16) ||
            (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32))
            return -1;
    }
    else if (baseType == 2)
    {
        if (depth == 8)
            return -1;
    }
    else if (depth != 8)
        return -1;
    uint32_t map[65536 / 64]; // enough for one-byte indices; two-byte ones look up through the file
    size_t mapPos = pos;
    int mapBytes = (mapDepth + 7) / 8;
    if (mapType == 1)
    {
        // A map is stepped over whenever there is one, even for true-colour pictures that do not
        // use it. The check also covers the map reads below.
        size_t mapSize = (size_t)mapLength * mapBytes;
        if (pos + mapSize > length)
            return -1;
        pos += mapSize;
    }
    for (int i = 0; i < 1024; i++)
        map[i] = 0xFF000000;
    if (baseType == 1)
        for (int i = 0; i < mapLength && i < 1024; i++)
            map[i] = tgaColor(data + mapPos + (size_t)i * mapBytes, mapDepth);
    int pixelBytes = (depth + 7) / 8;
    bool rle = type & 8;
    bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    int64_t total = width * height;
    int packetLeft = 0;
    bool packetRepeat = false;
    uint32_t repeatColor = 0;
    // Reads one pixel at pos and moves past it, or returns false if the data ends first. Plain
    // pixels, raw packets and the single colour of a repeat packet all come through here.
    auto readColor = [&](uint32_t *out) -> bool
    {
        if (pos + (size_t)pixelBytes > length)
            return false;
        const uint8_t *p = data + pos;
        pos += (size_t)pixelBytes;
        if (baseType == 1)
        {
            // Indices count from mapFirst, so it is subtracted first; anything outside the map
            // becomes opaque black.
            int index = (depth == 8 ? p[0] : readLE16(p)) - mapFirst;
            if (index < 0 || index >= mapLength)
                *out = 0xFF000000;
            else if (index < 1024)
                *out = map[index];
            else
                *out = tgaColor(data + mapPos + (size_t)index * mapBytes, mapDepth);
        }
        else if (baseType == 3)
            *out = argb(255, p[0], p[0], p[0]);
        else
            *out = tgaColor(p, depth);
        return true;
    };
    for (int64_t i = 0; i < total; i++)
    {
        uint32_t color;
        if (rle)
        {
            if (!packetLeft)
            {
                if (pos >= length)
                    return -1;
                uint8_t h = data[pos++];
                // The low seven bits hold the count less one: 0x83 means four pixels, and the high
                // bit says they share one colour.
                packetLeft = (h & 127) + 1;
                packetRepeat = h & 128;
                if (packetRepeat && !readColor(&repeatColor))
                    return -1;
            }
            // Packets are tracked by pixel and not by line, so one may run on into the next row.
            if (packetRepeat)
                color = repeatColor;
            else if (!readColor(&color))
                return -1;
            packetLeft--;
        }
        else if (!readColor(&color))
            return -1;
        int64_t x = i % width, y = i / width;
        if (rightToLeft)
            x = width - 1 - x;
        // The default origin is the bottom left, so rows are flipped unless the descriptor says
        // top down.
        if (!topDown)
            y = height - 1 - y;
        putPixel(dest, x, y, color);
    }
    return 0;
}

} // namespace

// ---- entry points ------------------------------------------------------------------------------------------

int imageIsTga(const void *data, int32_t length)
{
    const uint8_t *p = (const uint8_t *)data;
    if (!p || length <= 18)
        return 0;
    if (p[1] > 1)
        return 0;
    int type = p[2];
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return 0;
    int depth = p[16];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return 0;
    // Refuses headers with either of the two top descriptor bits set.
    return p[17] < 64;
}

// Decodes into a buffer supplied by the caller; returns 0 on success and -1 for bad arguments, an
// unknown format or refused data. The buffer is not cleared first.
int imageDecode(const void *data, int32_t length, uint8_t *pixels, int32_t pitch, int32_t width, int32_t height)
{
    const uint8_t *p = (const uint8_t *)data;
    // The pitch is compared in 64 bits, since width x 4 can exceed the range of int32_t. Passing
    // this check is what lets putPixel compute offsets without further tests.
    if (!p || length < 2 || !pixels || width < 0 || height < 0 || pitch < 0 || (int64_t)pitch < (int64_t)width * 4)
        return -1;
    Destination dest = {pixels, pitch, width, height};
    size_t n = (size_t)length;
    if (p[0] == 0x89 && p[1] == 0x50)
        return decodePng(p, n, dest);
    if (p[0] == 0xFF && p[1] == 0xD8)
        return decodeJpeg(p, n, dest);
    if (n >= 3 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F')
        return decodeGif(p, n, dest);
    if (p[0] == 'B' && p[1] == 'M')
        return decodeBmp(p, n, dest);
    if (n >= 4 && p[0] == 0x0A && p[1] == 0x05 && p[2] == 0x01 && p[3] == 0x08)
        return decodePcx(p, n, dest);
    if (imageIsTga(p, length))
        return decodeTga(p, n, dest);
    return -1;
}

// Reports the size from the header alone, or 0 x 0 for unknown data. The values are whatever the
// file claims, possibly negative for a PCX whose last coordinate lies before its first, so callers
// must check them.
void imageGetDimensions(const void *data, int32_t length, int32_t *width, int32_t *height)
{
    const uint8_t *p = (const uint8_t *)data;
    *width = *height = 0;
    if (!p || length < 2)
        return;
    size_t n = (size_t)length;
    if (p[0] == 0x89 && p[1] == 0x50)
        pngDimensions(p, n, width, height);
    else if (p[0] == 0xFF && p[1] == 0xD8)
        jpegDimensions(p, n, width, height);
    else if (n >= 10 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F')
    {
        *width = readLE16(p + 6);
        *height = readLE16(p + 8);
    }
    else if (p[0] == 'B' && p[1] == 'M')
        bmpDimensions(p, n, width, height);
    else if (n >= 12 && p[0] == 0x0A && p[1] == 0x05 && p[2] == 0x01 && p[3] == 0x08)
    {
        *width = readLE16(p + 8) - readLE16(p + 4) + 1;
        *height = readLE16(p + 10) - readLE16(p + 6) + 1;
    }
    else if (imageIsTga(p, length))
    {
        *width = readLE16(p + 12);
        *height = readLE16(p + 14);
    }
}

// Adds a minimum length of 16 bytes to imageGetDimensions; a negative length also ends up as 0 x
// 0.
void imageQueryDimensions(const void *data, int32_t length, int32_t *width, int32_t *height)
{
    if (length < 16)
    {
        *width = *height = 0;
        return;
    }
    imageGetDimensions(data, length, width, height);
}

// Sizes, allocates and decodes the picture in sharedFileBuffer. On success the caller receives a
// buffer to free; on failure pixels is null, but width and height may still hold the size from the
// header, so the pointer is what to test.
void imageLoadFromSharedBuffer(int32_t length, uint8_t **pixels, int32_t *width, int32_t *height)
{
    *pixels = nullptr;
    imageQueryDimensions(sharedFileBuffer, length, width, height);
    int32_t w = *width, h = *height;
    // The sizes come from the file: refuse what cannot be held rather than let width x 4 x height overflow.
    if (w <= 0 || h <= 0 || (int64_t)w * 4 * (int64_t)h > IMAGE_MAX_BYTES)
        return;
    // Zeroed because a decoder may leave pixels untouched, for example around a GIF image smaller
    // than its screen; those come out fully transparent.
    uint8_t *buffer = (uint8_t *)memoryCalloc((size_t)w * 4 * (size_t)h, 1);
    // A partly drawn picture is thrown away when decoding fails, so the caller does not see half
    // an image.
    if (imageDecode(sharedFileBuffer, length, buffer, w * 4, w, h))
    {
        free(buffer);
        return;
    }
    *pixels = buffer;
}

// The file passes through the shared buffer, replacing what was there. A load that yields fewer
// than 16 bytes ends with null pixels and a size of 0 x 0.
void imageLoadFile(const char *name, uint8_t **pixels, int32_t *width, int32_t *height)
{
    int32_t length = fileLoadToSharedBuffer(name);
    imageLoadFromSharedBuffer(length, pixels, width, height);
}
