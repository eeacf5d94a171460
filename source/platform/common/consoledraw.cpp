// The console drawn in the game's font tiles: layout, glyphs, cursor and background.
#include "consoledraw.h"

#include "baselayer.h"
#include "frame.h"
#include "glrenderer.h"
#include "osd.h"
#include "rotatesprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

void drawScreenTile(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t palette,
                    int32_t orientation, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    rotatesprite(x, y, zoom, angle, tile, shade, palette, orientation, 0, 0, cx1, cy1, cx2, cy2);
}

} // namespace

ConsoleDrawSeam consoleDrawSeam = {drawScreenTile, nullptr, nullptr, nullptr, nullptr};
ConsoleFont consoleFont = {2822, 2915, 2821, 1.0f, 1.0f, 1.0f, 1.0f};

namespace
{

constexpr int32_t kScreenCoordinates = 24; // screen coordinates, top-left origin

int32_t nearest(float x)
{
    return (int32_t)std::lrint(x);
}

// The cell is the tile of "W"; an unloaded font still lays out, one pixel per cell.
int32_t cellWidth(void)
{
    int32_t w = consoleDrawSeam.tileWidth ? consoleDrawSeam.tileWidth(consoleFont.baseTile + 54) : 0;
    return std::max(w, 1);
}

int32_t cellHeight(void)
{
    int32_t h = consoleDrawSeam.tileHeight ? consoleDrawSeam.tileHeight(consoleFont.baseTile + 54) : 0;
    return std::max(h, 0) + 1;
}

float drawScale(void)
{
    return consoleFont.scale * consoleFont.drawFactor;
}

void drawGlyph(int32_t pixelX, int32_t pixelY, int32_t tile, int32_t shade, int32_t palette)
{
    if (!consoleDrawSeam.drawTile)
        return;
    float s = drawScale();
    consoleDrawSeam.drawTile(nearest(s * (float)pixelX * 65536.0f), nearest(s * (float)pixelY * 65536.0f),
                             nearest(s * 65536.0f), 0, (int16_t)tile, (int8_t)shade, (uint8_t)palette,
                             kScreenCoordinates, 0, 0, xdim - 1, ydim - 1);
}

void drawCharAt(int32_t pixelX, int32_t pixelY, char character, int32_t shade, int32_t palette)
{
    if (character == ' ' || character == '\t')
        return;
    int32_t tile = consoleFont.baseTile + (uint8_t)character - 33;
    if (tile < consoleFont.baseTile || tile > consoleFont.lastTile)
        return;
    drawGlyph(pixelX, pixelY, tile, shade, palette);
}

} // namespace

int32_t Console_ColumnsForWidth(int32_t width)
{
    return nearest((float)(width / cellWidth()) * consoleFont.scaleRecip * consoleFont.layoutFactor);
}

int32_t Console_RowsForHeight(int32_t height)
{
    return nearest((float)(height / cellHeight()) * consoleFont.scaleRecip * consoleFont.layoutFactor);
}

void Console_DrawChar(int32_t column, int32_t row, char character, int32_t shade, int32_t palette)
{
    drawCharAt(column * cellWidth(), row * cellHeight(), character, shade, palette);
}

void Console_DrawString(int32_t column, int32_t row, const char *text, int32_t length, int32_t shade, int32_t palette)
{
    int32_t x = column * cellWidth();
    for (int32_t i = 0; i < length; i++, x += cellWidth())
    {
        int32_t s = shade, p = palette;
        osdTextAttributes(text + i, &s, &p);
        drawCharAt(x, row * cellHeight(), text[i], s, p);
    }
}

void Console_DrawCursor(int32_t column, int32_t row, int32_t overwrite, int32_t lastKeyTime)
{
    // Shown for 64 ticks after each key press, then blinking every 64 ticks.
    if ((totalclock.ticks - lastKeyTime) & 0x40)
        return;
    int32_t x = column * cellWidth();
    if (overwrite)
        drawGlyph(x, row * cellHeight() - 1, consoleFont.cursorTile, 0, 8);
    else
        drawGlyph(x, row * cellHeight() + 2, consoleFont.baseTile + 62, 0, 8);
}

void Console_ClearRows(int32_t, int32_t rows)
{
    int32_t pixelRows = std::min(nearest(drawScale() * (float)cellHeight() * (float)(rows + 1)), ydim);
    if (pixelRows <= 0)
        return;
#if THORNVEL_GL
    // The GL renderer's frame is not the 8-bit one: the console darkens what GL has drawn instead.
    if (renderMode == 3 && videoModeMarker == 200 && glRenderer.glpoly_fillScreenRect)
    {
        constexpr int32_t kBandRows = 4;
        const int32_t bandTop = std::max(pixelRows - kBandRows, 0);
        glRenderer.glpoly_fillScreenRect(0, 0, xdim, bandTop, 0, 0, 0, 171); // 0.67 opacity
        glRenderer.glpoly_fillScreenRect(0, bandTop, xdim, pixelRows, 0, 0, 0, 255);
        return;
    }
#endif
    if (!frameTarget.pixels)
        return;
    uint8_t colour = consoleDrawSeam.backgroundColour ? consoleDrawSeam.backgroundColour() : 0;
    // Every byte gets the colour, also the tail of a row count that is not a whole number of words.
    memset(frameTarget.pixels, colour, (size_t)pixelRows * (size_t)frameTarget.bytesPerLine);
}

void Console_OnShow(int32_t shown)
{
    if (consoleDrawSeam.updateViewWindow)
        consoleDrawSeam.updateViewWindow();
    inputUpdateMouseCapture(shown ? 2 : 3);
}
