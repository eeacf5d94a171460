// Built-in font text: the 8x8 and 4x6 fonts written straight into the frame, the console's use of them, and the
// screen drawing's share of a mode set.
#include "baselayer.h"
#include "frame.h"
#include "osd.h"
#include "palette.h"
#include "render2d.h"

#if THORNVEL_GL
#include "hooks.h"
#endif

namespace
{

const uint8_t columnMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

void printForConsole(int32_t x, int32_t y, int32_t colour, int32_t background, const char *text, int32_t smallFont)
{
    renderPrintText(x, y, (int16_t)colour, (int16_t)background, text, (uint8_t)(smallFont != 0));
}

int32_t shadeColour(int32_t palette, int32_t shade, int32_t colour)
{
    if (palette < 0 || palette >= PALETTE_COUNT || !shadeTables[palette])
        return colour;
    int32_t shades = numshades > 0 ? numshades : 1;
    if (shade < 0)
        shade = 0;
    if (shade >= shades)
        shade = shades - 1;
    return shadeTables[palette][shade * 256 + (colour & 255)];
}

} // namespace

void renderPrintText(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text, uint8_t smallFont)
{
    if (!text)
        return;
#if THORNVEL_GL
    // Outside the game's mode the GL drawer declines, and the text goes into the frame as in software.
    if (renderMode > 2 && glRenderer.glpoly_drawFontText &&
        glRenderer.glpoly_drawFontText(x, y, colour, background, text, smallFont) == 0)
        return;
#endif
    const uint8_t *font = smallFont ? fontTable4x6 : fontTable8x8;
    int32_t width = smallFont ? 4 : 8, firstBit = smallFont ? 6 : 7;
    videoLockFrame();
    uint8_t *pixels = frameTarget.pixels;
    for (const char *p = text; pixels && *p; p++)
    {
        if (*p == '^' && p[1] >= '0' && p[1] <= '9')
        {
            int32_t value = 0, digits = 0;
            while (digits < 3 && p[1] >= '0' && p[1] <= '9')
            {
                value = value * 10 + (p[1] - '0');
                p++;
                digits++;
            }
            if (colour)
                colour = (int16_t)value;
            continue;
        }
        int32_t x0 = smallFont ? x - 1 : x;
        if (x0 + width > frameTarget.width)
            break;
        const uint8_t *glyph = font + (uint8_t)*p * 8;
        for (int32_t r = 7; r >= 0; r--)
        {
            int32_t row = y + r;
            // The text is not clipped; rows and columns outside the frame are left alone rather than written.
            if (row < 0 || row >= frameTarget.height)
                continue;
            uint8_t *dest = pixels + frameTarget.rowOffsets[row];
            for (int32_t c = 0; c < width; c++)
            {
                int32_t column = x0 + c;
                if (column < 0)
                    continue;
                if (glyph[r] & columnMasks[firstBit - c])
                    dest[column] = (uint8_t)colour;
                else if (background >= 0)
                    dest[column] = (uint8_t)background;
            }
        }
        x += width;
    }
    videoUnlockFrame();
}

void renderConnectConsoleFont(void)
{
    static const OsdBuiltinFont font = {printForConsole, basePalettes[0], shadeColour};
    osdSetBuiltinFont(&font);
}

void render2dModeSet(int32_t width, int32_t height)
{
    renderPolygonCrossingsResize(width, height);
    renderConnectConsoleFont();
}

void renderAllocateWorkArrays(int32_t xdim, int32_t ydim)
{
    if (xdim < 1)
        xdim = 1;
    if (ydim < 1)
        ydim = 1;
    renderAllocateViewArrays(xdim, ydim);
    render2dModeSet(xdim, ydim);
}
