// The GL fog state of a surface from its shade, its sector's visibility and its palette.
#pragma once

#include <cstdint>

// Lives for the whole run: the fog colour per palette (red, green, blue, alpha), set by the palette set-up.
extern float glpoly_fogColours[256][4];

// The engine's flags word as the GL renderer reads it: bit 0 keeps the tile shade whole for fog.
extern int32_t glpoly_globalFlags;

// What the last fog call decided (modes 0 and 1 keep the density in start).
struct GlFogResult
{
    float colour[4];
    float start, end;
};
extern GlFogResult glpoly_fog;

void glpoly_applyFog(int32_t tile, int32_t shade, int32_t vis, int32_t pal);
// For parallax skies: no distance term; factor scales the density of modes 0 and 1 only.
void glpoly_applyFogFactor(int32_t tile, int32_t shade, int32_t vis, int32_t pal, float factor);
