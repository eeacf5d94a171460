// The inner column, span, walk and sloped-run loops that write every pixel, and the surface set-up for walls.
#pragma once

#include "maprecords.h"

#include <cstdint>

// Parameters shared by the loops; callers store what the loop they call reads, no loop resets them.
struct DrawLoopState
{
    int32_t destStep;         // row pitch of the current target
    const uint8_t *shade;     // walk loops, first column of the pair
    const uint8_t *shade2;    // second column of the pair
    const uint8_t *spanShade; // masked and translucent spans
    int32_t slopeAccumulator; // start of the sloped run's depth accumulator (shares the span shade's role)
    const uint8_t *spanShadeBase;
    const uint8_t *texture;
    int32_t columnShift;   // see the loops: row shift, log2 y size, or walk stride
    uint32_t columnHeight; // rows of a non-power-of-two column
    int32_t xBits;
    int32_t walkStepX, walkStepY;
    int32_t spanStepX, spanStepY;
    uint8_t *pairEnd; // column pair: the first destination byte past the column
    const uint8_t *blendTable;
    int32_t blendReversed;
    int32_t clampMask; // 0 or all ones
    int32_t slopeDestStep;
    int32_t slopeStepX, slopeStepY;
    const uint8_t *quadShade[4];
    const uint8_t *quadTexture[4];
    int32_t quadStep[4];
    uint32_t quadPos[4];
};
extern DrawLoopState drawLoop;

// Pixels the loops have covered since it was last cleared, see-through texels of masked and translucent loops
// included: the benchmark's overdraw (pixels drawn per frame pixel). One addition per call; nothing reads it.
extern uint64_t drawPixelsCovered;

// The surface the wall and masked passes are drawing.
struct SurfaceDrawState
{
    int16_t tile;
    int32_t orientation;
    int32_t shade;
    int32_t pal;
    int32_t xPanning, yPanning;
    int32_t visibility;
    int16_t shift; // 32 - log2 of the rounded-up y size; -1 when the tile has no height
    int32_t yScale;
    int64_t zStart;
    int32_t blend;
};
extern SurfaceDrawState surfaceDraw;

// ---- loops (count - 1 arguments draw count pixels) ----

uint32_t drawColumn(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                    uint8_t *dest);
uint32_t drawColumnMasked(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v, const uint8_t *column,
                          uint8_t *dest);
uint32_t drawColumnTranslucent(int32_t vstep, const uint8_t *shade, int32_t countMinus1, uint32_t v,
                               const uint8_t *column, uint8_t *dest);
void drawColumnQuad(int32_t rows, uint8_t *dest);
void drawColumnQuadMasked(int32_t rows, uint8_t *dest);
void drawColumnPairTranslucent(uint32_t v2, int32_t vstep1, const uint8_t *column1, const uint8_t *column2, uint32_t v1,
                               uint8_t *dest);
void drawColumnBlock(int32_t runWidth, int32_t v, int32_t rows, int32_t vstep, const uint8_t *column, uint8_t *dest);
void drawWalk(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest);
void drawWalkMasked(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest);
void drawWalkTranslucent(int32_t u, int32_t v, int32_t count, const uint8_t *texture, uint8_t *dest);
void drawSpanMasked(const uint8_t *texture, uint32_t x, int32_t count, int32_t unused, uint32_t y, uint8_t *dest);
void drawSpanTranslucent(const uint8_t *texture, uint32_t x, int32_t count, int32_t unused, uint32_t y, uint8_t *dest);
// Draws count pixels leftwards from dest.
void drawSpan(int32_t countMinus1, int32_t keepSteps, int32_t shadeOffset, uint32_t y, uint32_t x, uint8_t *dest);
// drawSpan without its vector code, which tests compare drawSpan against.
void drawSpanPlain(int32_t countMinus1, int32_t keepSteps, int32_t shadeOffset, uint32_t y, uint32_t x, uint8_t *dest);
void drawSlopeRun(uint8_t *dest, int32_t unused, const uint8_t *const *lastShade, int32_t count, int32_t xbase,
                  int32_t ybase);

// ---- set-up ----

void setupColumn(int32_t shift);
void setupColumnMasked(int32_t shift, int32_t clamp);
void setupColumnPair(int32_t shift, const uint8_t *shade1, const uint8_t *shade2);
void setupColumnBlock(int32_t destStep, const uint8_t *shade);
void setupWalk(const uint8_t *shade, int32_t xstep, int32_t ystep, int32_t stride);
void setupSpanBits(int32_t xbits, int32_t ybits);
void setupSpanSteps(int32_t xstep, int32_t ystep);
void setupSpanShadeBase(const uint8_t *table);
void setupSpanTexture(int32_t xbits, int32_t ybits, const uint8_t *texture);
void setBlendReversed(int32_t reversed);
void setBlendTable(const uint8_t *table);
void setDestStep(int32_t step);

// ---- surfaces ----

// The wall's tile (animated, rotated copy), panning, shade and palette into surfaceDraw.
void renderSetupWallTexture(const Wall *wall, int32_t tile);
// Visibility, texture shift, y scale and texture start of the wall's columns.
void renderSetupWallColumns(const Wall *wall, uint8_t sectorVisibility, int32_t firstZ, int32_t secondZ);
// Turns a 0..1 alpha into the translucent flags and blend number; non-zero means draw nothing.
int32_t renderAlphaToBlend(int32_t *flags, int32_t *blend, int32_t translucentBit, float alpha, int32_t reversedBit);
