// Wall projection and ordering, ceiling and floor edge rows, wall texture columns, and the column and span
// set-up between the view pass and the inner loops.
#pragma once

#include <cstdint>

// Clips the view-space segment p1 (left) .. p2 (right) to the view wedge and the near limit; 1 with the first
// and last window column and their depths, else 0 with nothing written.
int32_t renderProjectWall(const int32_t p1[2], const int32_t p2[2], int32_t *sx1, int32_t *sy1, int32_t *sx2,
                          int32_t *sy2);
inline int32_t renderProjectWallSegment(const int32_t p1[2], const int32_t p2[2], int32_t *firstColumn,
                                        int32_t *firstDepth, int32_t *lastColumn, int32_t *lastDepth)
{
    return renderProjectWall(p1, p2, firstColumn, firstDepth, lastColumn, lastDepth);
}

// Rows (0 .. window height) where a flat plane at z relative to the eye meets each column of segment w;
// returns the leave-the-view bits (1, 2 above the top at the first, last column; 4, 8 below the bottom).
int32_t renderWallPlaneRowsFlat(int16_t *rows, int32_t w, int64_t z);
// The same for a sector's ceiling (side 0) or floor (side 1), slopes included.
int32_t renderWallPlaneRows(int16_t *rows, int32_t w, int16_t sector, int32_t side);
inline uint8_t renderWallBounds(int16_t *bounds, int32_t w, int32_t sector, int32_t side)
{
    return (uint8_t)renderWallPlaneRows(bounds, w, (int16_t)sector, side);
}
inline void renderPlaneBoundsAtHeight(int16_t *bounds, int32_t w, int64_t height)
{
    renderWallPlaneRowsFlat(bounds, w, height);
}

// Texture column and depth scale of every column of segment z into columnTexU and columnScale.
void renderComputeWallColumns(int32_t z, const uint16_t *cstat, uint8_t xtexscale);

// The current surface's tile as solid columns top[x] .. bottom[x] - 1 within the running bounds.
void renderWallScan(int32_t x1, int32_t x2, const int16_t *top, const int16_t *bottom, const int32_t *scale,
                    const int32_t *texcol);
inline void renderDrawWallColumns(int32_t x1, int32_t x2, const int16_t *top, const int16_t *bottom,
                                  const int32_t *scale, const int32_t *texcol)
{
    renderWallScan(x1, x2, top, bottom, scale, texcol);
}
// The prepared masked columns (columnTop .. columnBottom within the start bounds), colour 255 transparent.
void renderMaskedWallScan(int32_t x1, int32_t x2, int32_t saturate);
inline void renderMaskedWallColumns(int32_t x1, int32_t x2, int32_t clamp)
{
    renderMaskedWallScan(x1, x2, clamp);
}
// One prepared column through the selected blend table.
void renderTransColumn(uint32_t x);
inline void renderMaskedColumnTranslucent(int32_t x)
{
    renderTransColumn((uint32_t)x);
}
// The prepared columns through the selected blend table, two at a time where both are open.
void renderMaskedWallColumnsTranslucent(int32_t x1, int32_t x2, int32_t clamp);

// The flat plane's mapping (set by renderSetupPlaneTexture) and the floor sprite's span parameters.
struct PlaneMapping
{
    int32_t x1c, y1c, x2c, y2c;
    int32_t panX, panY;
};
extern PlaneMapping planeMapping;
struct FloorSpriteMapping
{
    // The two texture axes: u and v steps along view x (lateral) and view y (depth), 16.16 per 1/16 map unit;
    // the origin is SurfaceDrawState.xPanning, yPanning and zStart.
    int32_t uStepX, uStepY, vStepX, vStepY;
    int32_t xBits, yBits; // the tile's texture size bits
    int32_t width, height;
    const uint8_t *texture;
};
extern FloorSpriteMapping floorSpriteMapping;

// Row y of the current flat plane from planeRowStartColumn[y] to column xr.
void renderSpan(int32_t xr, int32_t y);
void renderSpanMasked(int32_t xr, int32_t y);
void renderFloorSpriteSpan(int32_t xr, int32_t y);
inline void renderPlaneSpanRow(int32_t xr, int32_t y)
{
    renderSpan(xr, y);
}
inline void renderPlaneSpanRowMasked(int32_t xr, int32_t y)
{
    renderSpanMasked(xr, y);
}

// The two plane texture shifts of the current surface's tile.
extern uint8_t renderTextureShiftX, renderTextureShiftY;
void renderSetTextureShifts(void);
inline void renderSetPlaneShifts(void)
{
    renderSetTextureShifts();
}

// The renderer's own one-entry division cache: a * b / c and (a << n) / b, truncating.
int64_t renderDivide(int64_t numerator, int32_t divisor);
