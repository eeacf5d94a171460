// The GL polygon drawer: shaded, textured convex polygons in screen space, and the band clipper.
#pragma once

#include <cstdint>

enum : int32_t
{
    GLPOLY_POLY_POINTS = 8, // the largest polygon a caller hands over
    // Each of the band's two lines and each strip cut adds at most one point per crossing.
    GLPOLY_CLIP_CAPACITY = 2 * GLPOLY_POLY_POINTS + 4,
    GLPOLY_MAX_TILE = 30720,
};

// The drawing state the callers set before glpoly_drawPoly; lives until they change it.
struct GlDrawState
{
    int16_t tile = 0;
    int32_t shade = 0, palette = 0, visibility = 0;
    uint8_t blend = 0;
    float alpha = 0; // 0 opaque
    uint8_t modulate[3] = {255, 255, 255};
    double depth[3] = {0, 0, 1}, u[3] = {}, v[3] = {}; // factors of x, of y, constant
    double altDepth[3] = {0, 0, 1}, altU[3] = {}, altV[3] = {};
    uint8_t clamp = 0, repeatU = 0, repeatV = 0, strips = 0, skyDepthFill = 0, noTileShade = 0;
    uint8_t suppress = 0;       // the renderer's drawing-suppression flag
    int32_t fullbrightPass = 0; // 0 none, 1 the twin follows, 2 drawing the twin
    int32_t depthFillPass = 0;  // 1 while the sky's depth fill repeats the polygon
    uint8_t drawingSky = 0;     // set while a parallax sky or skybox is drawn
};
extern GlDrawState glDrawState;

// What the last glpoly_drawPoly decided (tests read it).
struct GlPolyReport
{
    int32_t fans;      // triangle fans sent
    int32_t shadeKey;  // the texture's shade key
    int32_t method;    // the method after clamping and indexing
    float colour[4];   // the colour of the last fan
    float brightness;  // h
    int32_t alphaTest; // 1 when the alpha test was on
    float alphaCut;
};
extern GlPolyReport glpoly_lastPoly;

// Draws the convex polygon of count (x, y) points with the method (-1: nothing); returns the fans drawn.
int32_t glpoly_drawPoly(const float *xy, int32_t count, int32_t method);
// Keeps the part below the line (x0, top0)-(x1, top1) and above (x0, bottom0)-(x1, bottom1); count 0 when fewer
// than 3 points remain or the result would not fit capacity points.
void glpoly_clipToBand(float *xy, int32_t *count, int32_t capacity, float x0, float x1, float top0, float bottom0,
                       float top1, float bottom1);
// The brightness of a shade as the drawer computes it for a texture the shader does not shade.
float glpoly_shadeBrightness(int32_t shade);
// Whether the points run clockwise on the screen with an area (the drawer's first test).
int32_t glpoly_facesViewer(const float *xy, int32_t count);
