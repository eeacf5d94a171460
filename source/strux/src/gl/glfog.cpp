// The GL fog terms: fog start, end or density and colour from shade, visibility and palette in each shading mode.
#include "glfog.h"

#include "drawrooms.h"
#include "engine.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "palette.h"

// Turns a surface's shade, visibility byte and palette into GL fog state, with the formula chosen
// by r_usenewshading. Both entry points put the palette's colour into glpoly_fog, compute the
// terms there and then hand values to GL through the small send helpers. Below mode 2 the result
// is a density; from mode 2 up it is a start and end pair, which GL's linear fog reads as an
// unfogged share of (end - distance) / (end - start), clamped to 0..1. Many odd-looking constants
// below exist to steer that fraction.
float glpoly_fogColours[256][4] = {};
GlFogResult glpoly_fog = {};

int32_t glpoly_globalFlags = 0;

namespace
{

float shadesReal(void)
{
    // A palette with no shade rows would divide by zero: one row.
    return paletteVisibleShadesFloat > 0 ? paletteVisibleShadesFloat : 1.0f;
}

int32_t shadesRealInt(void)
{
    return paletteVisibleShades > 0 ? paletteVisibleShades : 1;
}

bool tileHasReplacement(int32_t tile, int32_t pal)
{
    // The unsigned cast lets one comparison turn away negative tiles as well, since -1 becomes
    // 4294967295.
    if (!r_hightile || (uint32_t)tile >= (uint32_t)HIGHTILE_TILES)
        return false;
    const int32_t exact = (hightileTints[pal & 255].flags & HICTINT_ALWAYSUSEART) ? 1 : 0;
    return hightile_find(tile, pal, exact) != nullptr;
}

// The fog shade of modes 0 to 3: halved for a positive shade the palette program darkens itself.
int32_t fogShade(int32_t tile, int32_t shade, int32_t pal)
{
    // Halving rounds down, so shade 9 gives 4 and shade 1 gives 0. The replacement lookup stands
    // last and runs only when all the plain tests have passed.
    if (shade > 0 && renderMode == 3 && r_usetileshades == 1 && !(glpoly_globalFlags & 1) &&
        !tileHasReplacement(tile, pal))
        return shade >> 1;
    return shade;
}

void copyColour(int32_t pal)
{
    const float *c = glpoly_fogColours[pal & 255];
    for (int i = 0; i < 4; i++)
        glpoly_fog.colour[i] = c[i];
}

void sendStartEnd(float start, float end)
{
    if (gl.Fogf)
    {
        gl.Fogf(GL_FOG_START, start);
        gl.Fogf(GL_FOG_END, end);
    }
}

// Sends what copyColour stored in glpoly_fog, so copyColour has to run before it.
void sendColour(void)
{
    if (gl.Fogfv)
        gl.Fogfv(GL_FOG_COLOR, glpoly_fog.colour);
}

// Modes 2 and 3: start and end from the distance term d = v x G.
void linearTerms(int32_t shade, int32_t v)
{
    // Both factors become floats before the product, because 255 times a large visibility would
    // overflow an int.
    const float d = (float)v * (float)engineVisibility;
    const int32_t N = numshades;
    if (d != 0)
    {
        // At the last shade row the general formula would put end at 0, equal to mode 3's start,
        // and the fog fraction would divide by zero. The pair -1 and 0 gives a share of 0 at every
        // distance from 0 on, which is full fog.
        if (r_usenewshading == 3 && shade >= N - 1)
        {
            glpoly_fog.start = -1;
            glpoly_fog.end = 0;
        }
        else
        {
            // With N = 32, shade 10 and d = 8192, mode 2 gets start -0.73 and end 1.54, so a
            // surface at distance 0 already keeps only 21/31 of its colour. Mode 3 starts at 0 for
            // a positive shade, so there the shade only brings the end nearer.
            glpoly_fog.start = (r_usenewshading == 3 && shade > 0) ? 0 : -600.0f * (float)shade / d;
            glpoly_fog.end = 600.0f * (float)(N - 1 - shade) / d;
        }
    }
    else if (r_usenewshading == 2 && shade > 0)
    {
        // Without a distance term the shade must still darken. Both ends are so far away that
        // distance hardly counts, and the unfogged share stays (N - 1 - shade) / (N - 1): 21/31
        // for shade 10 of 32 rows, as in the case above at distance 0.
        glpoly_fog.start = -2.9e30f;
        glpoly_fog.end = 2.9e30f * (float)(N - 1 - shade) / (float)shade;
    }
    else
    {
        // Start lies beyond any drawn distance, so nothing is fogged.
        glpoly_fog.start = 2.9e30f;
        glpoly_fog.end = 3e30f;
    }
}

} // namespace

void glpoly_applyFog(int32_t tile, int32_t shade, int32_t vis, int32_t pal)
{
    // The sum wraps within a byte: vis 0 gives 16, while vis 240 gives 0, which the code below
    // treats as no distance fog.
    const int32_t v = (vis + 16) & 255;
    const int32_t G = engineVisibility;
    copyColour(pal);
    if (r_usenewshading == 4)
    {
        const float S = shadesReal();
        glpoly_fog.start = 0;
        // With start 0 and a hugely negative end the fraction stays at about 1, so no fog shows,
        // and the division by v x G is avoided.
        if (v == 0 || G <= 0)
            glpoly_fog.end = -1e37f;
        else
        {
            // For S = 32, v = 16 and G = 512 the range is 1024; shade 8 takes off a quarter of it,
            // so the fog is full at 768.
            const float range = S * 262144.0f / ((float)v * (float)G);
            glpoly_fog.end = range - ((float)shade / S) * range;
        }
        sendStartEnd(glpoly_fog.start, glpoly_fog.end);
        sendColour();
        return;
    }
    shade = fogShade(tile, shade, pal);
    if (r_usenewshading < 2)
    {
        // Only start is written here; end keeps its value from an earlier call.
        glpoly_fog.start = glpoly_fogDensity(shade, vis, 1.0f);
        sendColour();
        if (gl.Fogf)
            gl.Fogf(GL_FOG_DENSITY, glpoly_fog.start);
        return;
    }
    linearTerms(shade, v);
    sendColour();
    sendStartEnd(glpoly_fog.start, glpoly_fog.end);
}

void glpoly_applyFogFactor(int32_t tile, int32_t shade, int32_t vis, int32_t pal, float factor)
{
    const int32_t v = (vis + 16) & 255;
    copyColour(pal);
    if (r_usenewshading == 4)
    {
        const float S = shadesReal();
        // The sky's fog depends on shade and the visibility byte alone; engineVisibility plays no
        // part in this mode.
        const int32_t term = shade + v / 8;
        if (v == 0 || term <= 0)
        {
            glpoly_fog.start = 0;
            glpoly_fog.end = -1e37f;
        }
        else
        {
            float h = (float)term / S;
            // Takes the shade's own part out of h and rescales the rest. With S = 32, shade 8 and
            // v = 16, h goes from 10/32 to 2/24. The upper bound on shade keeps the divisor above
            // zero.
            if (shade > 0 && shade < shadesRealInt())
                h = (h - (float)shade / S) / (1 - (float)shade / S);
            // The ends lie exactly 1e37 apart, so at any real distance the unfogged share is 1 - h
            // and the whole sky gets the same fog.
            glpoly_fog.start = -h * 1e37f;
            glpoly_fog.end = (1 - h) * 1e37f;
        }
        sendStartEnd(glpoly_fog.start, glpoly_fog.end);
        sendColour();
        return;
    }
    shade = fogShade(tile, shade, pal);
    if (r_usenewshading < 2)
    {
        glpoly_fog.start = glpoly_fogDensity(shade, vis, 1.0f);
        sendColour();
        // The factor goes into the value sent to GL only; glpoly_fog.start keeps the unscaled
        // density.
        if (gl.Fogf)
            gl.Fogf(GL_FOG_DENSITY, glpoly_fog.start * factor);
        return;
    }
    linearTerms(shade, v);
    sendColour();
    // Skies take no distance fog in these modes.
    sendStartEnd(2.9e30f, 3e30f);
}
