// Our PNG and JPEG decoders against libpng and libjpeg-turbo on the same files; nearest-colour searches.
#include "palette.h"
#include "picture.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr int W = 640, H = 480;

// A picture with smooth areas and detail, the same every run.
std::vector<uint8_t> makeRgb()
{
    std::vector<uint8_t> rgb((size_t)W * H * 3);
    // The fixed seed gives the same noise, and so the same files to decode, in every run.
    std::mt19937 rng(3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            uint8_t *p = &rgb[((size_t)y * W + x) * 3];
            // Red rises from left to right and green from top to bottom: at x = 320 red is 320 *
            // 255 / 640 = 127.
            p[0] = (uint8_t)(x * 255 / W);
            p[1] = (uint8_t)(y * 255 / H);
            // Blue is a chequerboard of 16-pixel squares, flat 200 where the two square numbers
            // add up to odd and noise of 0 to 63 elsewhere. The square at the top left is noise,
            // the one to its right flat.
            p[2] = (uint8_t)(((x / 16 + y / 16) & 1) ? 200 : (rng() & 63));
        }
    return rgb;
}

// libpng hands over the file in pieces; each is added to the end of the vector given to
// png_set_write_fn.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = (std::vector<uint8_t> *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

// Nothing to flush, since the pieces go straight into memory.
void pngFlush(png_structp) {}

// Encodes the picture on the first call and keeps the file; a vector that is not empty means the
// work is done. The reference is to a static, so it stays valid.
const std::vector<uint8_t> &pngFile()
{
    static std::vector<uint8_t> file;
    if (!file.empty())
        return file;
    std::vector<uint8_t> rgb = makeRgb();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, pngWrite, pngFlush);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < H; y++)
        png_write_row(png, &rgb[(size_t)y * W * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

const std::vector<uint8_t> &jpegFile(bool progressive)
{
    // One file for each kind, picked by the flag as an index: 0 baseline, 1 progressive.
    static std::vector<uint8_t> files[2];
    std::vector<uint8_t> &file = files[progressive];
    if (!file.empty())
        return file;
    std::vector<uint8_t> rgb = makeRgb();
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null makes jpeg_mem_dest allocate the buffer itself. It then belongs to this
    // function, which copies it into the vector before freeing it.
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression change
    // the defaults and so come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // The library advances next_scanline itself with each row written.
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = &rgb[(size_t)c.next_scanline * W * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    file.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return file;
}

// The reading place in a PNG file held in memory; the bytes are borrowed, not owned.
struct PngInput
{
    const uint8_t *data;
    size_t pos;
};

// libpng expects exactly length bytes from each call, so data must hold a whole PNG file.
void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto *in = (PngInput *)png_get_io_ptr(png);
    memcpy(out, in->data + in->pos, length);
    in->pos += length;
}

void decodePng(benchmark::State &state, bool ours)
{
    // Fetched before the loop, so the encoding on first use is not timed.
    const std::vector<uint8_t> &file = pngFile();
    std::vector<uint8_t> pixels((size_t)W * H * 4);
    for (auto _ : state)
    {
        if (ours)
            imageDecode(file.data(), (int32_t)file.size(), pixels.data(), W * 4, W, H);
        else
        {
            // The same output: 32-bit pixels, blue first, alpha 255.
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            // A new reader for each iteration, starting again at the first byte.
            PngInput in = {file.data(), 0};
            png_set_read_fn(png, &in, pngRead);
            png_read_info(png, info);
            png_set_bgr(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            // Makes the two conversions above take effect on the row layout: rows become 640 * 4 =
            // 2,560 bytes, the step used between them in pixels.
            png_read_update_info(png, info);
            for (int y = 0; y < H; y++)
                png_read_row(png, &pixels[(size_t)y * W * 4], nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts the decoded pixels and not the file: 640 * 480 * 4 = 1,228,800 bytes an iteration, so
    // the decoders compare directly.
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels.size());
}

void decodeJpeg(benchmark::State &state, bool ours, bool progressive)
{
    const std::vector<uint8_t> &file = jpegFile(progressive);
    std::vector<uint8_t> pixels((size_t)W * H * 4);
    for (auto _ : state)
    {
        if (ours)
            imageDecode(file.data(), (int32_t)file.size(), pixels.data(), W * 4, W, H);
        else
        {
            jpeg_decompress_struct d;
            jpeg_error_mgr err;
            d.err = jpeg_std_error(&err);
            jpeg_create_decompress(&d);
            jpeg_mem_src(&d, file.data(), file.size());
            jpeg_read_header(&d, TRUE);
            // An output format of libjpeg-turbo that gives the same blue-first 32-bit pixels. It
            // has to be chosen after the header is read, which sets the defaults, and before
            // decompression starts.
            d.out_color_space = JCS_EXT_BGRA;
            // Repeats the colour samples instead of smoothing between them, which is less work for
            // the library.
            d.do_fancy_upsampling = FALSE;
            jpeg_start_decompress(&d);
            while (d.output_scanline < d.output_height)
            {
                JSAMPROW row = &pixels[(size_t)d.output_scanline * W * 4];
                jpeg_read_scanlines(&d, &row, 1);
            }
            jpeg_finish_decompress(&d);
            jpeg_destroy_decompress(&d);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels.size());
}

// A palette of ramps like a game's: 8 hues of 32 shades.
void setUpPalette()
{
    uint8_t pal[768];
    static const int hues[8][3] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0},   {0, 255, 255}, {255, 0, 255}, {255, 128, 0}};
    // Steps run from 1 to 32, so no ramp starts at black: entry 32, the first red, is 255 * 1 / 32
    // = 7 and entry 63 is the full 255.
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            pal[i * 3 + c] = (uint8_t)(hues[i / 32][c] * (i % 32 + 1) / 32);
    // The same three weights are written out in the plain scan in nearest; changing one place
    // alone would make the two searches answer different questions.
    paletteNearestSetWeights(30, 59, 11);
    paletteNearestInitOffsets();
    paletteNearestIndex(pal);
    // Needed for the plain scan, which reads its colours from basePalettes[0].
    paletteSetBase(0, pal);
}

void nearest(benchmark::State &state, bool ours)
{
    setUpPalette();
    // The fixed seed gives both searches the same 4,096 colours.
    std::mt19937 rng(9);
    std::vector<uint32_t> colors(4096);
    for (auto &c : colors)
        c = rng() & 0xFFFFFF;
    const uint8_t *pal = basePalettes[0];
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (uint32_t c : colors)
        {
            // Red is the lowest byte: 0x123456 gives r = 86, g = 52, b = 18. The mask on the
            // random numbers keeps b within a byte.
            int r = (int)(c & 255), g = (int)(c >> 8 & 255), b = (int)(c >> 16);
            if (ours)
                sum += paletteNearestSearch(r, g, b, 255);
            else
            {
                // A plain scan of the palette with the same weights.
                int best = 0, bestDistance = 1 << 30;
                // Stops at entry 254, so the last colour of the palette is never an answer.
                for (int k = 0; k < 255; k++)
                {
                    int dr = pal[k * 3] - r, dg = pal[k * 3 + 1] - g, db = pal[k * 3 + 2] - b;
                    int d = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
                    // Strictly less, so of equally near colours the one with the lowest index
                    // stays.
                    if (d < bestDistance)
                    {
                        bestDistance = d;
                        best = k;
                    }
                }
                sum += best;
            }
        }
        // The sum depends on each answer, so the compiler cannot drop any of the searches.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)colors.size());
}

} // namespace

// The arguments after the case name go to the function behind the state; Name then replaces the
// label made from them.
BENCHMARK_CAPTURE(decodePng, ours, true)->Name("png640x480/ours");
BENCHMARK_CAPTURE(decodePng, reference, false)->Name("png640x480/reference");
BENCHMARK_CAPTURE(decodeJpeg, ours, true, false)->Name("jpeg640x480/ours");
BENCHMARK_CAPTURE(decodeJpeg, reference, false, false)->Name("jpeg640x480/reference");
BENCHMARK_CAPTURE(decodeJpeg, ours, true, true)->Name("jpeg640x480progressive/ours");
BENCHMARK_CAPTURE(decodeJpeg, reference, false, true)->Name("jpeg640x480progressive/reference");
BENCHMARK_CAPTURE(nearest, ours, true)->Name("nearestcolour/ours");
BENCHMARK_CAPTURE(nearest, reference, false)->Name("nearestcolour/reference");

BENCHMARK_MAIN();
