// GL 2D drawing: built-in font text, screen lines and the overhead map's textured polygons.
#pragma once

#include <cstdint>

// The font texture (256 x 128: the 8x8 font above, the 4x6 font below); 0 until first used.
extern uint32_t glpoly_fontTexture;

// What the last polygon fill decided (tests read it).
struct GlFillReport
{
    int32_t path;       // 0 nothing drawn, 1 one fan, 2 the even-odd sweep
    int32_t removed;    // collinear points taken out
    int32_t trapezoids; // sent by the sweep
    float brightness;
    double map[6]; // u and v per x, per y, and at the origin
};
extern GlFillReport glpoly_lastFill;

void glpoly_enter2DProjection(void);
void glpoly_drawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b);
// 0 drawn; -1 the caller draws in software (not the GL renderer, not in the game's mode, no texture name).
int32_t glpoly_drawFontTextResult(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                                  uint8_t smallFont);
// The table's entry: the same.
int32_t glpoly_drawFontText(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                            uint8_t smallFont);
void glpoly_fillScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void glpoly_fillTexturedPolygon(int32_t n);
// The font image: 256 x 128 RGBA, set glyph bits opaque white.
void glpoly_buildFontImage(uint8_t *image);
// Deletes the font texture (the texture reset) and forgets its name.
void glpoly_freeFontTexture(void);
