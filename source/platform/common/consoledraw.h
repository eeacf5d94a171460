// The game's console drawing: the console's text in the game's font tiles through the screen-tile drawer.
#pragma once

#include <cstdint>

// What the callbacks draw with: the screen-tile drawer and what they read of the tiles and palette.
struct ConsoleDrawSeam
{
    // rotatesprite: x, y, zoom (16.16), angle, tile, shade, palette, orientation, clip rectangle.
    void (*drawTile)(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t palette,
                     int32_t orientation, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2);
    int32_t (*tileWidth)(int32_t tile);
    int32_t (*tileHeight)(int32_t tile);
    uint8_t (*backgroundColour)(void); // standard colour 16
    void (*updateViewWindow)(void);    // the game's view window follows the console
};
extern ConsoleDrawSeam consoleDrawSeam;

struct ConsoleFont
{
    int32_t baseTile; // the tile of "!"
    int32_t lastTile;
    int32_t cursorTile; // the overwrite cursor
    float drawFactor;   // 0.5 in the GT games
    float layoutFactor; // 2 in the GT games
    float scale;        // the osdscale cvar, 1..4
    float scaleRecip;   // 1 / scale, kept by osdscale's change handler
};
extern ConsoleFont consoleFont;

int32_t Console_ColumnsForWidth(int32_t width);
int32_t Console_RowsForHeight(int32_t height);
void Console_DrawChar(int32_t column, int32_t row, char character, int32_t shade, int32_t palette);
void Console_DrawString(int32_t column, int32_t row, const char *text, int32_t length, int32_t shade, int32_t palette);
void Console_DrawCursor(int32_t column, int32_t row, int32_t overwrite, int32_t lastKeyTime);
void Console_ClearRows(int32_t columns, int32_t rows);
void Console_OnShow(int32_t shown);
