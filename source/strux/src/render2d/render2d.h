// Screen-space map drawing: built-in font text, clipped lines, map polygons and the textured overhead map.
#pragma once

#include <cstdint>

// ---- built-in font text ----
// 256 glyphs of 8 rows each; bit 7 is the left column (the small font draws bits 6..3).
extern const uint8_t fontTable8x8[2048];
extern const uint8_t fontTable4x6[2048];
// Text at pixel (x, y); "^" and up to three digits change the colour (not in colour 0); background < 0: none.
void renderPrintText(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text, uint8_t smallFont);
// Makes the console's built-in-font hooks draw with renderPrintText and the palette's shade tables.
void renderConnectConsoleFont(void);

// ---- lines in 1/4096 pixel ----
void renderLineClipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
void renderLineShaded(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourIndex);
void renderLinePacked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t packedColour);

// ---- map polygons in 1/4096 pixel ----
constexpr int32_t MAP_POLYGON_POINTS = 6144;
struct MapPolygon
{
    int32_t x[MAP_POLYGON_POINTS], y[MAP_POLYGON_POINTS], next[MAP_POLYGON_POINTS];
    int32_t x2[MAP_POLYGON_POINTS], y2[MAP_POLYGON_POINTS], next2[MAP_POLYGON_POINTS];
    int16_t split[MAP_POLYGON_POINTS];
};
extern MapPolygon mapPolygon;
struct PolygonFillState
{
    int32_t originU, originV;
    int32_t rowStepU, rowStepV;
    uint8_t kind; // 0 opaque, 1 masked, 2 translucent
    const uint8_t *tilePixels;
};
extern PolygonFillState polygonFill;
// Per-row crossing lists, sized by the mode set (renderAllocateWorkArrays).
extern int16_t *polygonCrossings;
extern int32_t polygonCrossingCapacity, nodesPerLine;
void renderPolygonCrossingsResize(int32_t width, int32_t height);
// Crossings of one row that did not fit its slice in the last fill (they are left out).
extern int32_t polygonCrossingsDropped;

// Clips the polygon of n points to the view window; the new point count, 0 when fewer than 3 remain.
int32_t renderMapPolygonClip(int32_t n, int32_t outsideMask);
// Fills the polygon of n points (frame locked by the caller).
void renderMapPolygonFill(int32_t n);
// Whether the fill goes to the OpenGL renderer, which needs no 8-bit frame, rather than into the frame.
bool renderMapPolygonFillIsGl(void);

// ---- the textured overhead map ----
void renderOverheadMapTextured(int32_t x, int32_t y, int32_t zoom, int16_t angle);

// What the screen drawing sizes per video mode: the polygon crossing lists; and the console's font hooks.
void render2dModeSet(int32_t width, int32_t height);
// Sizes every drawing work array for a frame of xdim x ydim, the view's (renderAllocateViewArrays) and then the
// screen drawing's (render2dModeSet), each size at least 1; the platform layer calls it after every mode set,
// before renderBuildRowOffsets and renderSetViewWindow.
void renderAllocateWorkArrays(int32_t xdim, int32_t ydim);

// ---- the two-dimensional map view's primitives (integer pixels) ----
// Rows the map drawing may use (0: the whole frame) and the dash mask of lines (bit i & 31 per pixel).
extern int32_t render2dAreaHeight;
extern uint32_t render2dLinePattern;
// 1 drawn, 0 rejected; a negative colour -c blends c into the frame through blend table 0.
int32_t render2dLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void render2dCircle(int32_t x, int32_t y, int32_t radius, int32_t eccentricity, int32_t colour);
void render2dSpriteMarker(int32_t x, int32_t y, int32_t colour);
void render2dPolyline(const int32_t *xs, const int32_t *ys, int32_t count, int32_t colour);
void render2dPlotPixel(int32_t x, int32_t y, int32_t colour);
void render2dClearArea(void);
