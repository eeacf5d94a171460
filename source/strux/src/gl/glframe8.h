// The 8-bit frame shown through GL's palette program, the full-screen tint, the GL clears and the frame read-back.
#pragma once

#include <cstdint>

// Exists from frameShaderInit to frameShaderDestroy (only while the frame is 8-bit and GL is there).
struct GlFrame8
{
    uint8_t *pixels; // width x height palette indices, rows top to bottom, page-aligned
    int32_t width, height;
    uint32_t vertexBuffer, indexTexture, paletteTexture, program;
    int32_t textureLocation, paletteLocation;
    int32_t presents, paletteUploads; // counted for the tests
};
extern GlFrame8 glFrame8;

extern const char *const glpolyFrame8VertexSource;
extern const char *const glpolyFrame8FragmentSource;

// 1; frees an earlier set first.
int frameShaderInit(int32_t width, int32_t height);
void frameShaderDestroy(void);
// 256 x (red, green, blue, unused); nothing before frameShaderInit or for null.
void frameShaderSetPalette(const uint8_t *rgba);
void frameShaderPresent(void);
uint8_t *frameShaderBuffer(void);

void glpoly_drawScreenTint(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void glpoly_clearScreen(uint8_t colour);
void glpoly_clearViewArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// width x height RGB rows, top row first; 0, or -1 without a frame to read.
int glpoly_readFrameRgb(uint8_t *rgb, int32_t width, int32_t height);
