// thornvel-gl's render-mode control, the GL driver's capabilities, the glinfo and setrendermode texts, the
// renderer's r_ console variables and the view roll.
#pragma once

#include "osd.h"

#include <cstdint>

// Filled after every GL mode set; the strings belong to the driver.
struct GlCapabilities
{
    const char *vendor, *renderer, *version, *extensions;
    float maxAnisotropy;
    uint8_t bgra, clampToEdge, textureCompression, npot, multisample, nvMultisampleHint, arbfp, depthTexture, shadow,
        fbo, rectangle, multitexture, envCombine, vbo, sm4, occlusionQuery, glsl, debugOutput, bufferStorage, sync;
    uint8_t printedOnce; // the first detection has printed the header
};
extern GlCapabilities glinfo;

struct GlFilterMode
{
    const char *name;
    int32_t min, mag;
};
extern const GlFilterMode glFilterModes[6];

extern float glpoly_viewRoll; // radians

// The renderer's variables (r_nofog lives with the engine's seams).
extern int32_t r_enableglpoly2, r_pogoDebug, r_animsmoothing, r_downsize, r_fullbrights, r_parallaxskyclamping,
    r_parallaxskypanning, r_detailmapping, r_glowmapping, r_polygonmode, r_texcache, r_memcache, r_texcompr,
    r_shadescale_unbounded, r_swapinterval, r_npotwallmode, r_anisotropy, r_texturemaxsize, r_texturemiplevel,
    r_texfilter, r_useindexedcolortextures, r_usenewshading, r_usetileshades, r_vbocount, r_persistentStreamBuffer,
    r_drawpolyVertsBufferLength, r_vertexarrays, r_projectionhack, r_models, r_hightile, r_preview_mouseaim;
extern float r_shadescale;

// The 33 rows in registration order.
extern const CvarRecord glpolyCvars[33];

void glpoly_registerConsoleVars(void);
int glpoly_onConsoleVarChange(const OsdArgs *args);
// Sets the flags from the four driver strings; compressedEntries says whether both compressed-texture entry
// points exist. Prints the caching warning and the one-time 3dfx message.
void glpoly_detectFromStrings(const char *vendor, const char *renderer, const char *version, const char *extensions,
                              bool compressedEntries);
void videoDetectGLCapabilities(void);
int videoSyncRenderModeToBpp(void);
// The setrendermode command's work for an accepted mode (0, 3 or 4); returns 0.
int glpoly_setRenderMode(int32_t mode);
void glpoly_printInfo(void);
void renderSetViewRoll(int32_t angle);
void glpoly_invalidateTile(int32_t tile);
// Marks a tile's textures stale (as glpoly_invalidateTilePalettes) only while GL draws.
void tileInvalidateTextures(int32_t tile, int32_t palette, int32_t mask);
// Fills the renderer's entries of glRenderer.
void glpoly_install(void);
