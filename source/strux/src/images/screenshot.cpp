// Screenshots: indexed PNG and colour-mapped TGA writers over the 8-bit frame, and numbered file names.
#include "screenshot.h"

#include "baselayer.h"
#include "hooks.h"
#include "osd.h"
#include "palette.h"
#include "util.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Takes the current frame, picks a free numbered file name and writes the picture as PNG or TGA.
// The two public entry points both go through saveFrame, which locks the frame and hands it to a
// writer for the 8-bit frame or, in OpenGL builds with renderMode 3, to one that reads back RGB.
// Each writer obtains an exclusively created file from fileOpenNumberedExt and ends in
// imageScreenshotDone, which closes the stream, frees the name and advances the shared counter.
// PNG text and palette travel through the pending record, so they must be set before pngWriteFile,
// which empties it.
uint16_t screenshotCounter = 0;
const char *screenshotVersionText = "Thornvel";

namespace
{

// What the next PNG carries besides its pixels; consumed by each PNG written.
struct PendingChunks
{
    // Holds keyword, NUL and text as one block owned by this record. The text's own terminator is
    // not stored, so textLength is the only record of where it ends.
    uint8_t *text = nullptr;
    uint8_t textLength = 0;
    uint8_t *palette = nullptr;
    // Number of R, G, B entries, at most 256; the chunk is three times as many bytes.
    int32_t paletteCount = 0;
} pending;

// PNG stores its integers most significant byte first, so a length of 13 is written as 00 00 00 0D
// on any host.
void putBE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Creates name only when nothing (not even a dangling link) has that name.
FILE *createExclusive(const char *name, bool *taken)
{
    // O_EXCL makes the existence test and the creation one step, so an existing file is not
    // truncated. errno is read directly afterwards, before another call can change it.
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    *taken = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return nullptr;
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure
    // must it be closed here.
    FILE *f = fdopen(fd, "wb");
    if (!f)
        close(fd);
    return f;
}

// The copy of the pattern that receives the number; owned by the caller.
char *numberedName(const char *pattern, const char *extension)
{
    // Reserves room for the whole pattern plus the extension, so that fileOpenNumberedExt can
    // later replace a short extension by a longer one in place.
    size_t n = strlen(pattern) + strlen(extension) + 2;
    char *name = (char *)memoryAlloc(n);
    snprintf(name, n, "%s", pattern);
    return name;
}

bool writeAll(FILE *f, const void *data, size_t n)
{
    return fwrite(data, 1, n, f) == n;
}

} // namespace

// ---- PNG ---------------------------------------------------------------------------------------------------

void pngSetText(const char *keyword, const char *text)
{
    // The earlier text is dropped first, so a text that turns out too long leaves no tEXt chunk
    // pending rather than the old one.
    free(pending.text);
    pending.text = nullptr;
    pending.textLength = 0;
    size_t k = strlen(keyword), t = strlen(text);
    // The length is kept in one byte: keyword, NUL and text must fit.
    if (k + t + 1 > 255)
        return;
    // The copy of k + 1 bytes brings the keyword's NUL along as the separator. "Software" with
    // "Thornvel" gives 8 + 1 + 8 = 17 bytes.
    pending.text = (uint8_t *)memoryAlloc(k + t + 1);
    memcpy(pending.text, keyword, k + 1);
    memcpy(pending.text + k + 1, text, t);
    pending.textLength = (uint8_t)(k + t + 1);
}

void pngSetPalette(const uint8_t *colors, int32_t count)
{
    // A null or empty palette therefore just cancels the pending one. The colours are copied, so
    // the caller's array may go away before the PNG is written.
    free(pending.palette);
    pending.palette = nullptr;
    pending.paletteCount = 0;
    if (!colors || count <= 0)
        return;
    if (count > 256)
        count = 256;
    pending.palette = (uint8_t *)memoryAlloc((size_t)count * 3);
    memcpy(pending.palette, colors, (size_t)count * 3);
    pending.paletteCount = count;
}

// Writes length, type, data and CRC in that order. With deflate set the data are packed into a
// temporary buffer first, because the length that precedes them must be the compressed one. The
// type must have four characters.
int pngWriteChunk(FILE *stream, uint32_t length, const char *type, const uint8_t *data, int deflate)
{
    uint8_t *packed = nullptr;
    if (deflate)
    {
        uLongf bound = compressBound(length);
        packed = (uint8_t *)memoryAlloc(bound);
        if (compress(packed, &bound, data, length) != Z_OK)
        {
            free(packed);
            return -1;
        }
        // From here on data and length describe the packed bytes, so the header, the CRC and the
        // write agree.
        data = packed;
        length = (uint32_t)bound;
    }
    uint8_t head[8];
    putBE32(head, length);
    memcpy(head + 4, type, 4);
    // The CRC covers the type and the stored data but not the length field; an empty chunk such as
    // IEND has the CRC of its type alone.
    uLong crc = crc32(0, (const Bytef *)type, 4);
    if (length)
        crc = crc32(crc, data, length);
    uint8_t tail[4];
    putBE32(tail, (uint32_t)crc);
    bool ok = writeAll(stream, head, 8) && (!length || writeAll(stream, data, length)) && writeAll(stream, tail, 4);
    free(packed);
    return ok ? 0 : -1;
}

// Expects rows without padding. The ok flag carries the first failure through, and later chunks
// are then skipped while the buffers are still freed.
int pngWriteFile(FILE *stream, int32_t width, int32_t height, int32_t colorType, const uint8_t *pixels)
{
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    bool ok = writeAll(stream, signature, 8);
    uint8_t ihdr[13];
    putBE32(ihdr, (uint32_t)width);
    putBE32(ihdr + 4, (uint32_t)height);
    // Eight bits per sample; the three zero bytes further down select the standard compression and
    // filtering and no interlacing.
    ihdr[8] = 8;
    ihdr[9] = (uint8_t)colorType;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    ok = ok && pngWriteChunk(stream, 13, "IHDR", ihdr, 0) == 0;
    if (pending.text)
        ok = ok && pngWriteChunk(stream, pending.textLength, "tEXt", pending.text, 0) == 0;
    // The palette has to come before the image data, so it is written ahead of IDAT.
    if (pending.palette)
        ok = ok && pngWriteChunk(stream, (uint32_t)pending.paletteCount * 3, "PLTE", pending.palette, 0) == 0;
    // Emptied even after a failed write, so that one picture's text and palette cannot end up in
    // the next.
    free(pending.text);
    free(pending.palette);
    pending = PendingChunks();

    // Each row gets one filter byte in front. An indexed 320 x 200 picture takes (320 + 1) x 200 =
    // 64200 bytes before compression.
    size_t rowBytes = (size_t)width * (colorType == 2 ? 3 : 1);
    size_t total = (rowBytes + 1) * (size_t)height;
    uint8_t *raw = (uint8_t *)memoryAlloc(total);
    for (int32_t y = 0; y < height; y++)
    {
        uint8_t *row = raw + (size_t)y * (rowBytes + 1);
        row[0] = 0; // filter: none
        memcpy(row + 1, pixels + (size_t)y * rowBytes, rowBytes);
    }
    ok = ok && pngWriteChunk(stream, (uint32_t)total, "IDAT", raw, 1) == 0;
    free(raw);
    ok = ok && pngWriteChunk(stream, 0, "IEND", nullptr, 0) == 0;
    return ok ? 0 : -1;
}

// ---- names -------------------------------------------------------------------------------------------------

FILE *fileOpenNumbered(uint16_t *counter, char *name, char *digits)
{
    // The counter moves only past names that exist, so the next call does not try them again. It
    // stays put on success, where imageScreenshotDone advances it. Once it passes 9999 no file is
    // opened.
    while (*counter <= 9999)
    {
        // Four digits with leading zeros: 42 becomes "0042". They overwrite the characters in name
        // itself, so name already holds the final file name when it is created.
        int n = *counter;
        digits[0] = (char)('0' + n / 1000 % 10);
        digits[1] = (char)('0' + n / 100 % 10);
        digits[2] = (char)('0' + n / 10 % 10);
        digits[3] = (char)('0' + n % 10);
        bool taken = false;
        FILE *f = createExclusive(name, &taken);
        if (f)
            return f;
        if (!taken)
            return nullptr; // not a name clash: every further number would fail the same way
        (*counter)++;
    }
    return nullptr;
}

FILE *fileOpenNumberedExt(uint16_t *counter, char *name, const char *extension)
{
    // The four characters before the last dot are overwritten whatever they are, so a name with
    // fewer than four there is refused.
    char *dot = strrchr(name, '.');
    if (!dot || dot - name < 4)
        return nullptr;
    strcpy(dot + 1, extension);
    return fileOpenNumbered(counter, name, dot - 4);
}

int imageScreenshotDone(char *name, FILE *stream, int written)
{
    // Flushing brings buffered write errors to light before the result is decided.
    bool ok = written && fflush(stream) == 0 && !ferror(stream);
    // fclose stands first in the condition so that the stream is closed even when ok is already
    // false; its own failure also counts as a failed write.
    ok = fclose(stream) == 0 && ok;
    int result = 0;
    if (ok)
    {
        osdWriteFormatted("Saved screenshot to %s\n", name);
        screenshotCounter++;
    }
    else
    {
        // The file is ours (created exclusively); a partial picture is no screenshot.
        unlink(name);
        osdWriteFormatted("Failed writing screenshot to %s\n", name);
        result = -1;
    }
    free(name);
    return result;
}

// ---- the two formats over a frame --------------------------------------------------------------------------

int screenshotSavePng(const char *pattern, const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      const uint8_t *palette, int invert)
{
    // The name belongs to this method until imageScreenshotDone takes it over, so only the early
    // return frees it.
    char *name = numberedName(pattern, "png");
    FILE *f = fileOpenNumberedExt(&screenshotCounter, name, "png");
    if (!f)
    {
        free(name);
        return -1;
    }
    // The frame's rows are pitch bytes apart while pngWriteFile wants them adjacent, so they are
    // packed first.
    uint8_t *rows = (uint8_t *)memoryAlloc((size_t)width * height);
    for (int32_t y = 0; y < height; y++)
        memcpy(rows + (size_t)y * width, pixels + (size_t)y * pitch, (size_t)width);
    // Drops the fourth byte of each palette entry. Inverting changes colours and not pixel
    // indices: a component of 60 becomes 195.
    uint8_t colors[768];
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            colors[i * 3 + c] = invert ? (uint8_t)(255 - palette[i * 4 + c]) : palette[i * 4 + c];
    pngSetPalette(colors, 256);
    pngSetText("Software", screenshotVersionText);
    int rc = pngWriteFile(f, width, height, 3, rows);
    free(rows);
    return imageScreenshotDone(name, f, rc == 0);
}

int screenshotSaveTga(const char *pattern, const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      const uint8_t *palette, int invert)
{
    char *name = numberedName(pattern, "tga");
    FILE *f = fileOpenNumberedExt(&screenshotCounter, name, "tga");
    if (!f)
    {
        free(name);
        return -1;
    }
    // The 18-byte header and the 256 three-byte colours are built as one block; fields not set
    // below stay zero.
    uint8_t head[18 + 768] = {};
    head[1] = 1; // colour map present
    head[2] = 1; // uncompressed, colour-mapped
    writeLE16(head + 5, 256);
    head[7] = 24;
    writeLE16(head + 12, (uint16_t)width);
    writeLE16(head + 14, (uint16_t)height);
    head[16] = 8;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
        {
            uint8_t v = palette[i * 4 + 2 - c]; // B, G, R
            head[18 + i * 3 + c] = invert ? (uint8_t)(255 - v) : v;
        }
    // The loop below writes rows straight from the frame, since pitch matters only for finding
    // each row, and stops at the first failed write.
    bool ok = writeAll(f, head, sizeof(head));
    // Rows from the bottom of the frame up.
    for (int32_t y = height - 1; y >= 0 && ok; y--)
        ok = writeAll(f, pixels + (size_t)y * pitch, (size_t)width);
    return imageScreenshotDone(name, f, ok);
}

#if THORNVEL_GL
namespace
{

// The OpenGL frame as RGB: PNG colour type 2 (top row first, red and blue exchanged by invert) or a 24-bit TGA.
int screenshotSaveGl(const char *pattern, int invert, bool png, int32_t width, int32_t height)
{
    uint8_t *rgb = (uint8_t *)memoryAlloc((size_t)width * height * 3);
    // The frame is read before a file is created, so a failed read (non-zero) leaves no file
    // behind.
    if (glRenderer.glpoly_readFrameRgb(rgb, width, height))
    {
        free(rgb);
        return -1;
    }
    char *name = numberedName(pattern, png ? "png" : "tga");
    FILE *f = fileOpenNumberedExt(&screenshotCounter, name, png ? "png" : "tga");
    if (!f)
    {
        free(name);
        free(rgb);
        return -1;
    }
    bool ok;
    if (png)
    {
        if (invert)
            for (size_t i = 0; i < (size_t)width * height; i++)
            {
                uint8_t t = rgb[i * 3];
                rgb[i * 3] = rgb[i * 3 + 2];
                rgb[i * 3 + 2] = t;
            }
        pngSetText("Software", screenshotVersionText);
        ok = pngWriteFile(f, width, height, 2, rgb) == 0;
    }
    else
    {
        uint8_t head[18] = {};
        // Image type 2 is uncompressed true colour, so no colour map follows the header.
        head[2] = 2;
        writeLE16(head + 12, (uint16_t)width);
        writeLE16(head + 14, (uint16_t)height);
        head[16] = 24;
        ok = writeAll(f, head, sizeof(head));
        uint8_t *row = (uint8_t *)memoryAlloc((size_t)width * 3);
        for (int32_t y = height - 1; y >= 0 && ok; y--)
        {
            const uint8_t *src = rgb + (size_t)y * width * 3;
            for (int32_t x = 0; x < width; x++)
            {
                // TGA stores blue first, so red and blue change places on the way into the row
                // buffer.
                row[x * 3] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3];
            }
            ok = writeAll(f, row, (size_t)width * 3);
        }
        free(row);
    }
    free(rgb);
    return imageScreenshotDone(name, f, ok);
}

} // namespace
#endif

namespace
{

int saveFrame(const char *pattern, int invert, bool png)
{
    if (!screenFrameAccess)
        return -1;
    // Each way out after this must unlock the frame once. The OpenGL branch unlocks before it
    // reads the frame back and therefore returns directly.
    videoLockFrame();
    ScreenFrame frame;
    int rc = -1;
    if (screenFrameAccess(&frame) == 0 && frame.pixels && frame.width > 0 && frame.height > 0)
    {
#if THORNVEL_GL
        if (renderMode == 3 && glRenderer.glpoly_readFrameRgb)
        {
            videoUnlockFrame();
            return screenshotSaveGl(pattern, invert, png, frame.width, frame.height);
        }
#endif
        rc =
            png ? screenshotSavePng(pattern, frame.pixels, frame.width, frame.height, frame.pitch, paletteFaded, invert)
                : screenshotSaveTga(pattern, frame.pixels, frame.width, frame.height, frame.pitch, paletteFaded,
                                    invert);
    }
    videoUnlockFrame();
    return rc;
}

} // namespace

int imageSaveScreenshotPng(const char *pattern, int invert)
{
    return saveFrame(pattern, invert, true);
}

int imageSaveScreenshotTga(const char *pattern, int invert)
{
    return saveFrame(pattern, invert, false);
}
