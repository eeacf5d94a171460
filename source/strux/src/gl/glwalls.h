// The GL bunch drawer and what it draws with: floors and ceilings, parallax skies and skyboxes, walls, portals,
// one-way walls and the masked walls of the masked pass.
#pragma once

#include <cstdint>

// The floor or ceiling being drawn; the bunch drawer sets it before each plane.
struct GlPlaneRecord
{
    int32_t sector = 0;
    int32_t picture = 0; // animated
    int32_t shade = 0, palette = 0;
    int32_t fogPalette = 0; // the sector's fog-palette byte
    int32_t z = 0;
    float xPan = 0, yPan = 0, slope = 0;
    int32_t stat = 0;
    int32_t (*heightAt)(int32_t sector, float x, float y) = nullptr;
};
extern GlPlaneRecord glPlane;

// What the bunch drawer refused this run (the tests read it); never reset but by the tests.
struct GlWallCounts
{
    int32_t maskedRefused = 0;    // masked walls beyond the masked-wall list's capacity
    int32_t skyPanelsSkipped = 0; // panels whose tile lies outside the tile range
    int32_t flatFallbacks = 0;    // planes drawn without their relative alignment or slope (degenerate geometry)
};
extern GlWallCounts glWallCounts;

// The panel-count logarithm override of every sky (-1 none) and the vertical offset added to every sky record.
extern int16_t glpoly_skyBitsOverride;
extern int32_t glpoly_skyYOffset;

// Plane heights at a point (the coordinates truncated toward zero).
int32_t glpoly_sectorFloorZ(int32_t sector, float x, float y);
int32_t glpoly_sectorCeilingZ(int32_t sector, float x, float y);
// The inverse square root by the bit trick and one Newton step.
float glpoly_fastInvSqrt(float value);
// A wall's vertical mapping from its reference height, y panning and y repeat, after its horizontal one is set.
void glpoly_setupWallTexGradients(int32_t refZ, int32_t yPan, int32_t yRepeat, float r0, float r1, float x0, float x1,
                                  int32_t panCorrect);
// The floor (sector + 4096) or ceiling of glPlane seen along one wall, into the span list.
void glpoly_drawFlatPlane(float m0x, float m0y, float m1x, float m1y, float ryp0, float ryp1, float x0, float x1,
                          float y0, float y1, int32_t sectorAndSide);
// The sky of the sector's floor (floor 1) or ceiling along one wall whose neighbour is ns (-1 none).
void glpoly_drawSky(int32_t floor, int32_t sector, int32_t ns, float x0, float x1, float y0, float y1);
// The bunch drawer of the scene pass.
void glpoly_drawWallBunch(int32_t bunch);
// Where masked walls go: the polygon drawer unless a test records them.
extern void (*glpoly_maskedWallSink)(const float *xy, int32_t count, int32_t method);
// Draws the masked wall of a scan of the masked pass.
void glpoly_renderMaskedWall(int16_t scan);
