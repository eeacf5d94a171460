// thornvel-gl's render-mode control, the GL driver's capabilities and the glinfo text, the r_ console variables
// with their change handler, and the view roll.
#include "glsetup.h"

#include "gl2d.h"
#include "glframe8.h"
#include "glmodel.h"
#include "voxmodel.h"
#include "glscene.h"
#include "glscreen.h"
#include "glsprites.h"

#include "baselayer.h"
#include "frame.h"
#include "glfuncs.h"
#include "glrenderer.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "texcache.h"
#include "palette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Holds the GL renderer's settings and the driver's capabilities in globals and ties both to the
// engine. glpoly_install fills glRenderer, the table of function pointers through which the engine
// reaches this renderer, so it has to run before such calls. After a GL mode set,
// videoDetectGLCapabilities drops what belonged to the old context, reloads the GL entry points
// and refills glinfo from the driver's strings. Console variables come from the glpolyCvars table:
// a new value is stored first, then the handler picks its side effects by name. The render mode
// itself is derived from videoBpp.
GlCapabilities glinfo = {"Unknown", "Unknown", "0.0.0", "", 1.0f, 0, 0, 0, 0, 0, 0, 0, 0,
                         0,         0,         0,       0,  0,    0, 0, 0, 0, 0, 0, 0, 0};

// Indexed by r_texfilter, so the row order is the meaning of the saved number and must not change.
// GL has no mipmapped magnification filter, which is why the third column holds plain GL_NEAREST
// or GL_LINEAR even in the mipmap rows.
const GlFilterMode glFilterModes[6] = {
    {"GL_NEAREST", GL_NEAREST, GL_NEAREST},
    {"GL_LINEAR", GL_LINEAR, GL_LINEAR},
    {"GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {"GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
    {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    {"GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
};

// Written by renderSetViewRoll, which converts from the engine's angle units; zero is an upright
// view.
float glpoly_viewRoll = 0.0f;

// These need static storage because glpolyCvars keeps their addresses. The values here are the
// ones in force until the console or a caller changes them; the allowed ranges stand in the table,
// not here.
int32_t r_enableglpoly2 = 0, r_pogoDebug = 0, r_animsmoothing = 1, r_downsize = 0, r_fullbrights = 1,
        r_parallaxskyclamping = 1, r_parallaxskypanning = 1, r_detailmapping = 1, r_glowmapping = 1, r_polygonmode = 0,
        r_texcache = 2, r_memcache = 1, r_texcompr = 1, r_shadescale_unbounded = 0, r_swapinterval = 0,
        r_npotwallmode = 2, r_anisotropy = 0, r_texturemaxsize = 0, r_texturemiplevel = 0, r_texfilter = 0,
        r_useindexedcolortextures = -1, r_usenewshading = 4, r_usetileshades = 2, r_vbocount = 64,
        r_persistentStreamBuffer = 1, r_drawpolyVertsBufferLength = 30000, r_vertexarrays = 1, r_projectionhack = 1,
        r_models = 1, r_hightile = 1, r_preview_mouseaim = 1;
// A float, so its row must carry kFloat: the record holds just an address, and the flag tells the
// console code how to read it.
float r_shadescale = 1.0f;

namespace
{

// kInvalidateArt is this file's own bit beside the CVAR_ flags; glpoly_registerConsoleVars reads
// it to choose tileShadesChanged. It must not overlap a CVAR_ bit, since both travel in the same
// flags field.
constexpr uint32_t kBool = CVAR_BOOL, kInt = CVAR_INT, kFloat = CVAR_FLOAT, kNoSave = CVAR_NOSAVE,
                   kHandler = CVAR_FUNCPTR, kInvalidateArt = 0x1000;

// Lives for the whole run.
struct SetupState
{
    // The row's range is 0 to 5, so -1 cannot be mistaken for a real setting.
    int32_t appliedDownsize = -1; // the r_downsize last applied; -1 none
    uint8_t told3dfx = 0;         // the 3dfx message has been printed
} setup;

// A case-sensitive substring search in the driver's one long extension string; a null list counts
// as having no extensions. The result goes into the uint8_t flags of glinfo as 0 or 1.
bool has(const char *extensions, const char *name)
{
    return extensions && strstr(extensions, name) != nullptr;
}

const char *yesNo(uint8_t flag)
{
    return flag ? "supported" : "not supported";
}

// glGetString hands out unsigned bytes and may return null on an error. The text is not copied, so
// the result stays the driver's memory.
const char *driverString(const GLubyte *s, const char *fallback)
{
    return s ? (const char *)s : fallback;
}

// r_usetileshades: a change makes every texture made from an ART tile stale.
int tileShadesChanged(const OsdArgs *args)
{
    // Read before osdCvarHandler stores the new value, as there would be nothing to compare with
    // afterwards.
    const int32_t before = r_usetileshades;
    const int result = osdCvarHandler(args);
    // Typing the value already in force, say 2 over 2, keeps the textures, while 2 to 1 drops
    // those of type 1. The entry in glRenderer is tested because a console change can come before
    // glpoly_install has filled it.
    if (result == 0 && r_usetileshades != before)
        if (glRenderer.glpoly_invalidateTexturesByType)
            glRenderer.glpoly_invalidateTexturesByType(1);
    return result;
}

void applyTextureFilters(void)
{
    glpoly_applyTextureFilters();
}

int32_t textureFilterMode(void)
{
    return r_texfilter;
}

// Clamping keeps r_texfilter a valid index into glFilterModes: -3 becomes 0 and 9 becomes 5. In
// classic mode (renderMode 0) the value is kept without touching GL. This path bypasses the
// console handler, so it prints no message.
void setTextureFilterMode(int32_t mode)
{
    r_texfilter = mode < 0 ? 0 : mode > 5 ? 5 : mode;
    if (renderMode != 0)
        applyTextureFilters();
}

// The glRenderer entry needs a function of exactly this type, with four int32_t arguments and no
// result, so the call is wrapped here.
void fetchTextureEntry(int32_t tile, int32_t palette, int32_t shade, int32_t method)
{
    glpoly_fetchTexture(tile, palette, shade, method);
}

} // namespace

// Columns are name, help text, variable, type and behaviour flags, minimum and maximum. A row with
// kHandler needs a matching name branch in glpoly_onConsoleVarChange, otherwise the change is
// stored without a side effect. The size 33 is repeated in the header and the registration loop
// visits every slot, so adding a row means raising both numbers.
const CvarRecord glpolyCvars[33] = {
    {"r_enableglpoly2", "enable/disable glpoly2", &r_enableglpoly2, kBool, 0, 0},
    {"r_pogoDebug", "", &r_pogoDebug, kBool | kNoSave, 0, 1},
    {"r_animsmoothing", "enable/disable model animation smoothing", &r_animsmoothing, kBool, 0, 1},
    {"r_downsize", "controls downsizing factor (quality) for hires textures", &r_downsize, kInt | kHandler, 0, 5},
    {"r_fullbrights", "enable/disable fullbright textures", &r_fullbrights, kBool, 0, 1},
    {"r_parallaxskyclamping", "enable/disable parallaxed floor/ceiling sky texture clamping", &r_parallaxskyclamping,
     kBool, 0, 1},
    {"r_parallaxskypanning", "enable/disable parallaxed floor/ceiling panning when drawing a parallaxing sky",
     &r_parallaxskypanning, kBool, 0, 1},
    {"r_detailmapping", "enable/disable detail mapping", &r_detailmapping, kBool, 0, 1},
    {"r_glowmapping", "enable/disable glow mapping", &r_glowmapping, kBool, 0, 1},
    {"r_polygonmode", "debugging feature", &r_polygonmode, kInt | kNoSave, 0, 3},
    {"r_texcache", "enable/disable OpenGL compressed texture cache", &r_texcache, kInt, 0, 2},
    {"r_memcache", "enable/disable texture cache memory cache", &r_memcache, kBool, 0, 1},
    {"r_texcompr", "enable/disable OpenGL texture compression: 0: off  1: hightile only  2: ART and hightile",
     &r_texcompr, kInt, 0, 2},
    {"r_shadescale", "multiplier for shading", &r_shadescale, kFloat, 0, 10},
    {"r_shadescale_unbounded", "enable/disable allowance of complete blackness", &r_shadescale_unbounded, kBool, 0, 1},
    {"r_swapinterval", "sets the GL swap interval (VSync)", &r_swapinterval, kInt | kHandler, -1, 1},
    {"r_npotwallmode", "enable/disable emulation of walls with non-power-of-two height textures (GLPoly, r_hightile 0)",
     &r_npotwallmode, kInt, 0, 2},
    {"r_anisotropy", "changes the OpenGL texture anisotropy setting", &r_anisotropy, kInt | kHandler, 0, 16},
    {"r_texturemaxsize", "changes the maximum OpenGL texture size limit", &r_texturemaxsize, kInt | kNoSave, 0, 4096},
    {"r_texturemiplevel", "changes the highest OpenGL mipmap level used", &r_texturemiplevel, kInt, 0, 6},
    {"r_texfilter", "changes the texture filtering settings (may require restart)", &r_texfilter, kInt | kHandler, 0,
     5},
    {"r_useindexedcolortextures", "enable/disable indexed color texture rendering", &r_useindexedcolortextures, kInt, 0,
     1},
    {"r_usenewshading",
     "visibility/fog code: 0: orig. GLPoly   1: 07/2011   2: linear 12/2012   3: no neg. start 03/2014   4: base "
     "constant on shade table 11/2017",
     &r_usenewshading, kInt | kHandler, 0, 4},
    {"r_usetileshades", "enable/disable GLPoly tile shade textures", &r_usetileshades, kInt | kInvalidateArt, 0, 2},
    {"r_vbocount", "sets the number of Vertex Buffer Objects to use when drawing models", &r_vbocount, kInt, 1, 256},
    {"r_persistentStreamBuffer", "enable/disable persistent stream buffering (requires renderer restart)",
     &r_persistentStreamBuffer, kBool, 0, 1},
    {"r_drawpolyVertsBufferLength",
     "sets the size of the vertex buffer for glpoly's streaming VBO rendering (requires renderer restart)",
     &r_drawpolyVertsBufferLength, kInt, 8, 1000000},
    {"r_vertexarrays", "enable/disable using vertex arrays when drawing models", &r_vertexarrays, kBool, 0, 1},
    {"r_projectionhack", "enable/disable projection hack", &r_projectionhack, kInt, 0, 1},
    {"r_models", "enable/disable model rendering", &r_models, kBool, 0, 1},
    {"r_nofog", "enable/disable GL fog", &r_nofog, kBool, 0, 1},
    {"r_hightile", "enable/disable hightile texture rendering", &r_hightile, kBool, 0, 1},
    {"r_preview_mouseaim", "toggles mouse aiming preview, use this to calibrate yxaspect in GLPoly Gridsmith",
     &r_preview_mouseaim, kBool, 0, 1},
};

// Passes the address of the table row itself, which lasts for the whole run. kHandler is tested
// first, so a row with both flags would get glpoly_onConsoleVarChange and not tileShadesChanged.
void glpoly_registerConsoleVars(void)
{
    for (const CvarRecord &c : glpolyCvars)
        osdAddCvar(&c, c.flags & kHandler         ? glpoly_onConsoleVarChange
                       : c.flags & kInvalidateArt ? tileShadesChanged
                                                  : osdCvarHandler);
}

// Lets osdCvarHandler do the generic work, then applies the consequence for the variable named in
// args. The side effects need a video mode, so before one is set, or when the generic handler
// reports a nonzero result, the function stops there and passes that result on.
int glpoly_onConsoleVarChange(const OsdArgs *args)
{
    // osdCvarHandler may overwrite r_texfilter before the r_texfilter branch looks at the
    // argument, so the old mode is kept for a filter name that matches no row.
    const int32_t filterBefore = r_texfilter;
    const int result = osdCvarHandler(args);
    if (xdim == 0 || ydim == 0 || videoBpp == 0 || result != 0)
        return result;
    // Console names are compared without regard to case, as strcasecmp does below.
    const char *name = args->name;
    // The variable takes the value videoChangeVsync returns, so it shows the outcome of the
    // request and not just what was typed.
    if (!strcasecmp(name, "r_swapinterval"))
        r_swapinterval = videoChangeVsync(r_swapinterval);
    else if (!strcasecmp(name, "r_downsize"))
    {
        // The first change of a run only records its value, because appliedDownsize is still -1.
        // Going from 1 to 2 afterwards restarts the video mode, provided videoModeMarker is 200;
        // entering 2 again does nothing.
        if (setup.appliedDownsize != -1 && videoModeMarker == 200 && setup.appliedDownsize != r_downsize)
        {
            // The texture cache is discarded before the mode is set again, since its contents were
            // made with the old downsizing factor. The same size and depth are requested again, so
            // videoInvalidateMode comes first to mark the current mode as no longer valid.
            texcache_discardAndReopen();
            videoInvalidateMode();
            if (videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, videoUpscale) < 0)
                osdWriteString("restartvid: Reset failed...\n");
        }
        // Recorded even when no restart was due or the restart failed, so repeating the same value
        // does not try again.
        setup.appliedDownsize = r_downsize;
    }
    else if (!strcasecmp(name, "r_anisotropy"))
    {
        // Under the classic renderer there are no GL filters to set, so the new value just stays
        // in the variable.
        if (renderMode != 0)
            applyTextureFilters();
    }
    else if (!strcasecmp(name, "r_texfilter"))
    {
        // One argument sets the mode; any other count prints the current mode and the list of
        // names.
        if (args->count == 1)
        {
            const char *arg = args->args[0];
            char *end = nullptr;
            // strtoul leaves end at arg when the text does not begin with a number, and that
            // separates "3" from "GL_LINEAR". A number above 5 is cut to 5, so "9" selects
            // GL_LINEAR_MIPMAP_LINEAR; "gl_linear" is found by name and gives 1.
            unsigned long v = strtoul(arg, &end, 10);
            int32_t mode = filterBefore;
            if (end != arg)
                mode = v > 5 ? 5 : (int32_t)v;
            else
                for (int32_t i = 0; i < 6; i++)
                    if (!strcasecmp(arg, glFilterModes[i].name))
                        mode = i;
            // Replaces whatever the generic handler stored, so that names work as well as numbers.
            r_texfilter = mode;
            if (renderMode != 0)
                applyTextureFilters();
            osdWriteFormatted("Texture filtering mode changed to %s\n", glFilterModes[r_texfilter].name);
        }
        else
        {
            osdWriteFormatted("Current texturing mode is %s\n", glFilterModes[r_texfilter].name);
            osdWriteString("  Vaild modes are:\n");
            for (int32_t i = 0; i < 6; i++)
                osdWriteFormatted("     %d - %s\n", i, glFilterModes[i].name);
        }
    }
    else if (!strcasecmp(name, "r_usenewshading"))
    {
        // Settings 0 and 1 use exponential-squared fog, 2 to 4 linear fog. The entry is null until
        // the GL functions are loaded.
        if (gl.Fogi)
            gl.Fogi(GL_FOG_MODE, r_usenewshading < 2 ? GL_EXP2 : GL_LINEAR);
    }
    return result;
}

// Works from its arguments alone and makes no GL calls. glinfo keeps the pointers without copying,
// so the strings must outlive it; null ones are replaced by literals. A second call resets the
// flags, so nothing remains of an earlier driver except r_nofog and the 3dfx note.
void glpoly_detectFromStrings(const char *vendor, const char *renderer, const char *version, const char *extensions,
                              bool compressedEntries)
{
    glinfo.vendor = vendor ? vendor : "Unknown";
    glinfo.renderer = renderer ? renderer : "Unknown";
    glinfo.version = version ? version : "0.0.0";
    glinfo.extensions = extensions ? extensions : "";
    const char *e = glinfo.extensions;
    // 1.0 means no anisotropic filtering; videoDetectGLCapabilities replaces it after this call
    // when the limit can be queried.
    glinfo.maxAnisotropy = 1.0f;
    glinfo.bgra = 0;
    glinfo.clampToEdge = 1;
    glinfo.multitexture = 1;
    // Either the desktop or the OpenGL ES name of the extension is enough; fbo below is treated
    // the same way.
    glinfo.npot = has(e, "GL_ARB_texture_non_power_of_two") || has(e, "GL_OES_texture_npot");
    glinfo.multisample = has(e, "GL_ARB_multisample");
    glinfo.nvMultisampleHint = has(e, "GL_NV_multisample_filter_hint");
    glinfo.arbfp = has(e, "GL_ARB_fragment_program");
    glinfo.depthTexture = has(e, "GL_ARB_depth_texture");
    glinfo.shadow = has(e, "GL_ARB_shadow");
    glinfo.fbo = has(e, "GL_EXT_framebuffer_object") || has(e, "GL_OES_framebuffer_object");
    // Stays 0 unless the extension is listed, the vendor string differs from the excluded one and
    // both entry points exist. The warning is printed only when the entry points are the missing
    // part.
    glinfo.textureCompression = 0;
    if (has(e, "GL_ARB_texture_compression") && strcmp(glinfo.vendor, "ATI Technologies Inc."))
    {
        if (compressedEntries)
            glinfo.textureCompression = 1;
        else
            osdWriteString("Warning: the GL driver lacks necessary functions to use caching\n");
    }
    glinfo.bgra = has(e, "GL_EXT_bgra");
    glinfo.clampToEdge = has(e, "GL_EXT_texture_edge_clamp") || has(e, "GL_SGIS_texture_edge_clamp");
    glinfo.rectangle = has(e, "GL_NV_texture_rectangle") || has(e, "GL_EXT_texture_rectangle");
    glinfo.multitexture = has(e, "GL_ARB_multitexture");
    glinfo.envCombine = has(e, "GL_ARB_texture_env_combine");
    glinfo.vbo = has(e, "GL_ARB_vertex_buffer_object");
    glinfo.sm4 = has(e, "GL_EXT_gpu_shader4");
    glinfo.occlusionQuery = has(e, "GL_ARB_occlusion_query");
    glinfo.glsl = has(e, "GL_ARB_shader_objects");
    glinfo.debugOutput = has(e, "GL_ARB_debug_output");
    glinfo.bufferStorage = has(e, "GL_ARB_buffer_storage");
    glinfo.sync = has(e, "GL_ARB_sync");
    if (has(e, "WGL_3DFX_gamma_control"))
    {
        // Set again on each detection, unlike the message, which told3dfx limits to one per run. A
        // later detection without this extension does not turn fog back on.
        r_nofog = 1;
        if (!setup.told3dfx)
            osdWriteString("3dfx card detected: OpenGL fog disabled\n");
        setup.told3dfx = 1;
    }
}

// Needs a current GL context. Order matters: old shader and texture objects are dropped first,
// then the function pointers are reloaded, and only then is the new driver asked anything.
void videoDetectGLCapabilities(void)
{
    if (glRenderer.frameShaderDestroy)
        glRenderer.frameShaderDestroy();
    glpoly_resetTextures();
    glSheets.made = 0; // a new context: the sheets of the old one are gone
    glpoly_loadFunctions();
    // Without GetString nothing can be detected, so glinfo keeps its earlier contents and no
    // header is printed.
    if (!gl.GetString)
        return;
    // This starting state is set as a block or not at all: one missing entry point skips the five
    // calls.
    if (gl.Enable && gl.Disable && gl.ShadeModel && gl.ClearColor && gl.Hint)
    {
        gl.Enable(GL_TEXTURE_2D);
        gl.ShadeModel(GL_SMOOTH);
        gl.ClearColor(0, 0, 0, 1);
        gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        gl.Disable(GL_DITHER);
    }
    const char *vendor = driverString(gl.GetString(GL_VENDOR), "Unknown");
    const char *renderer = driverString(gl.GetString(GL_RENDERER), "Unknown");
    const char *version = driverString(gl.GetString(GL_VERSION), "0.0.0");
    const char *extensions = driverString(gl.GetString(GL_EXTENSIONS), "");
    // Compression counts as usable only if compressed images can be both uploaded and read back,
    // which a cache of them needs.
    glpoly_detectFromStrings(vendor, renderer, version, extensions,
                             gl.CompressedTexImage2D != nullptr && gl.GetCompressedTexImage != nullptr);
    if (gl.GetFloatv)
    {
        // A failed query leaves the variable untouched, so the initial 1.0 then reads as no
        // anisotropic filtering.
        float a = 1.0f;
        gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
        if (gl.GetError)
            gl.GetError(); // a driver without the extension only flags the query
        glinfo.maxAnisotropy = a;
    }
    if (!glinfo.printedOnce)
    {
        // glpoly_printInfo refuses to report at 8 bits, so videoBpp is 32 for the length of the
        // call and then gets its real value back.
        const int32_t bpp = videoBpp;
        videoBpp = 32;
        glpoly_printInfo();
        // Set after the call on purpose: the first print sees 0 and stops after the header, while
        // later ones give the full list.
        glinfo.printedOnce = 1;
        videoBpp = bpp;
    }
}

void glpoly_printInfo(void)
{
    if (videoBpp == 8)
    {
        osdWriteString("glinfo: not in OpenGL mode!\n");
        return;
    }
    osdWriteFormatted("OpenGL information\n %s %s %s\n", glinfo.vendor, glinfo.renderer, glinfo.version);
    // Before the first detection has finished, just the header lines above are shown.
    if (!glinfo.printedOnce)
        return;
    osdWriteFormatted(" BGRA textures:           %s\n", yesNo(glinfo.bgra));
    osdWriteFormatted(" Non-power-of-2 textures: %s\n", yesNo(glinfo.npot));
    osdWriteFormatted(" Clamp-to-edge:           %s\n", yesNo(glinfo.clampToEdge));
    osdWriteFormatted(" Multi-texturing:         %s\n", yesNo(glinfo.multitexture));
    osdWriteFormatted(" Framebuffer objects:     %s\n", yesNo(glinfo.fbo));
    osdWriteFormatted(" Texture compression:     %s\n", yesNo(glinfo.textureCompression));
    osdWriteFormatted(" Multi-sampling:          %s\n", yesNo(glinfo.multisample));
    osdWriteFormatted(" NVIDIA multisample hint: %s\n", yesNo(glinfo.nvMultisampleHint));
    osdWriteFormatted(" ARBfp fragment programs: %s\n", yesNo(glinfo.arbfp));
    osdWriteFormatted(" Depth textures:          %s\n", yesNo(glinfo.depthTexture));
    osdWriteFormatted(" Shadow textures:         %s\n", yesNo(glinfo.shadow));
    osdWriteFormatted(" Rectangle textures:      %s\n", yesNo(glinfo.rectangle));
    osdWriteFormatted(" env_combine:             %s\n", yesNo(glinfo.envCombine));
    osdWriteFormatted(" Vertex buffer objects:   %s\n", yesNo(glinfo.vbo));
    osdWriteFormatted(" Shader model 4:          %s\n", yesNo(glinfo.sm4));
    osdWriteFormatted(" Occlusion queries:       %s\n", yesNo(glinfo.occlusionQuery));
    osdWriteFormatted(" GLSL:                    %s\n", yesNo(glinfo.glsl));
    osdWriteFormatted(" Debug output:            %s\n", yesNo(glinfo.debugOutput));
    osdWriteFormatted(" Buffer storage:          %s\n", yesNo(glinfo.bufferStorage));
    osdWriteFormatted(" Sync:                    %s\n", yesNo(glinfo.sync));
    // A limit of 16 prints as 16.0; exactly 1 prints as 1.0 with the remark added.
    osdWriteFormatted(" Maximum anisotropy:      %.1f%s\n", glinfo.maxAnisotropy,
                      glinfo.maxAnisotropy > 1.0f ? "" : " (no anisotropic filtering)");
    // The formatted print holds under 2048 bytes; a driver's extension list is often longer.
    osdWriteString(" Extensions:\n");
    const char *e = glinfo.extensions;
    for (size_t left = strlen(e); left > 0;)
    {
        // A list of 2500 bytes goes out as 1024, 1024 and 452. The precision argument of %.*s must
        // be an int, hence the cast, and an empty list skips the loop.
        const int piece = left > 1024 ? 1024 : (int)left;
        osdWriteFormatted("%.*s", piece, e);
        e += piece;
        left -= (size_t)piece;
    }
}

// Makes renderMode follow the colour depth: 8 bits gives 0, any other depth 3. lastGLRenderMode is
// written only in the GL case, so it survives a switch to classic. Call it after videoBpp has
// changed.
int videoSyncRenderModeToBpp(void)
{
    if (videoBpp == 8)
        renderMode = 0;
    else
    {
        renderMode = 3;
        lastGLRenderMode = 3;
        glpoly_resetVertexState();
    }
    // The next palette set applies the palette even when it is unchanged.
    paletteAppliedHash[0] = ~paletteAppliedHash[1];
    return 0;
}

// Only zero or nonzero matters in mode; the final renderMode comes from the depth actually in
// force. Asking for 4 at 32 bits therefore switches nothing and ends with renderMode 3, and a
// depth switch that did not happen leaves the mode matching the old depth.
int glpoly_setRenderMode(int32_t mode)
{
    const bool wantsClassic = mode == 0;
    // True when the request and the current depth disagree, for example mode 0 at 32 bits, which
    // issues "vidmode 8". Without a hook the depth stays as it is.
    if (wantsClassic != (videoBpp == 8) && videoModeCommandHook)
    {
        // The arguments imitate a typed console command. They live on the stack, so they are valid
        // only during the hook call.
        const char *depth[1] = {wantsClassic ? "8" : "32"};
        OsdArgs a = {1, "vidmode", depth, wantsClassic ? "vidmode 8" : "vidmode 32"};
        videoModeCommandHook(&a);
    }
    videoSyncRenderModeToBpp();
    osdWriteFormatted("Rendering method changed to %s\n", renderMode == 0   ? "classic software (C)"
                                                          : renderMode == 3 ? "polygonal OpenGL"
                                                                            : "other");
    return 0;
}

// A full turn is 2048 units, so 512 becomes pi/2, about 1.571. The product is formed in double and
// rounded to float once.
void renderSetViewRoll(int32_t angle)
{
    glpoly_viewRoll = (float)((double)angle * M_PI / 1024.0);
}

// Acts in any render mode, unlike tileInvalidateTextures, which first checks that GL is drawing.
void glpoly_invalidateTile(int32_t tile)
{
    glpoly_invalidateTilePalettes(tile, -1, 255);
}

// videoSyncRenderModeToBpp sets 3 for GL and 0 for classic, so under the classic renderer this
// does nothing.
void tileInvalidateTextures(int32_t tile, int32_t palette, int32_t mask)
{
    if (renderMode >= 3)
        glpoly_invalidateTilePalettes(tile, palette, mask);
}

// Some callers, such as tileShadesChanged, test an entry for null and skip the work until this has
// run. Entries whose type or behaviour differs from the plain function go through the small
// wrappers near the top.
void glpoly_install(void)
{
    glRenderer.videoDetectGLCapabilities = videoDetectGLCapabilities;
    glRenderer.glpoly_setRenderMode = glpoly_setRenderMode;
    glRenderer.glpoly_printInfo = glpoly_printInfo;
    glRenderer.glpoly_registerConsoleVars = glpoly_registerConsoleVars;
    glRenderer.glpoly_invalidateTexturesByType = glpoly_invalidateTexturesByType;
    glRenderer.glpoly_invalidateTile = glpoly_invalidateTile;
    glRenderer.glpoly_initRenderer = glpoly_initRenderer;
    glRenderer.glpoly_resetTextures = glpoly_resetTextures;
    glRenderer.renderSetViewRoll = renderSetViewRoll;
    glRenderer.videoSyncRenderModeToBpp = videoSyncRenderModeToBpp;
    glRenderer.glpoly_fetchTexture = fetchTextureEntry;
    glRenderer.glpoly_preloadTile = glpoly_preloadTile;
    glRenderer.tileInvalidateTextures = tileInvalidateTextures;
    glRenderer.glpoly_updatePalswap = glpoly_updatePalswap;
    glRenderer.hightile_setReplacement = hightile_setReplacement;
    glRenderer.hightile_setSkybox = hightile_setSkybox;
    glRenderer.hightile_setTint = hightile_setTint;
    glRenderer.hightile_removeReplacement = hightile_removeReplacement;
    glRenderer.hightile_resetAll = hightile_resetAll;
    glRenderer.hightile_initialised = hightile_initialised;
    glRenderer.texcache_discardAndReopen = texcache_discardAndReopen;
    glRenderer.texcache_setModDirectory = texcache_setModDirectory;
    glRenderer.glpoly_textureFilterMode = textureFilterMode;
    glRenderer.glpoly_setTextureFilterMode = setTextureFilterMode;
    glRenderer.glpoly_renderSprite = glpoly_renderSprite;
    glRenderer.glpoly_setSpriteState = glpoly_setSpriteState;
    glRenderer.glpoly_resetSpriteCache = glpoly_resetSpriteCache;
    glRenderer.glpoly_drawRotatedTile = glpoly_drawRotatedTile;
    glRenderer.glpoly_drawFontText = glpoly_drawFontText;
    glRenderer.glpoly_drawLine2D = glpoly_drawLine2D;
    glRenderer.glpoly_fillTexturedPolygon = glpoly_fillTexturedPolygon;
    glRenderer.glpoly_drawScreenTint = glpoly_drawScreenTint;
    glRenderer.glpoly_fillScreenRect = glpoly_fillScreenRect;
    glRenderer.glpoly_clearScreen = glpoly_clearScreen;
    glRenderer.glpoly_clearViewArea = glpoly_clearViewArea;
    glRenderer.glpoly_readFrameRgb = glpoly_readFrameRgb;
    glRenderer.frameShaderInit = frameShaderInit;
    glRenderer.frameShaderDestroy = frameShaderDestroy;
    glRenderer.frameShaderSetPalette = frameShaderSetPalette;
    glRenderer.frameShaderPresent = frameShaderPresent;
    glRenderer.frameShaderBuffer = frameShaderBuffer;
    // These install functions run after the assignments above.
    glpoly_installScene();
    model_install();
    voxmodel_install();
}
