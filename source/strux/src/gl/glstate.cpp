// The GL renderer's start and reset, the GL state it caches (program, texture unit, unit 0's texture, the
// palette on unit 2, the palette programs' uniforms), the shaders, the tile sheets and the vertex stream.
#include "glstate.h"

#include "baselayer.h"
#include "gl2d.h"
#include "glfuncs.h"
#include "glmodel.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glshaders.h"
#include "gltexture.h"
#include "palette.h"
#include "sheetpack.h"
#include "texcache.h"
#include "tiles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Keeps the GL state shared by the polygon drawers: the chosen palette program and its uniforms,
// the texture on unit 0, the palette on unit 2, the tile sheets and the vertex stream.
// glpoly_initRenderer builds it for each new context, in an order where later steps lean on
// earlier ones. The uniform setters store a value and send it at once; glpoly_usePaletteProgram
// sends the stored set again, because GL keeps uniforms per program. glpoly_drawStream appends
// small fans to one vertex buffer. When a GPU wait fails there, drawing stops until
// glpoly_endFrame sets the video mode again.
GlStreamState glStream = {};
GlSheets glSheets = {};
// glpoly_activeProgram is the palette program chosen for drawing (A or B), glpoly_currentProgram
// the one bound now. They differ while no program or the poly2 program is bound, and the uniform
// setters do nothing then.
uint32_t glpoly_programA = 0, glpoly_programB = 0, glpoly_programPoly2 = 0, glpoly_activeProgram = 0,
         glpoly_currentProgram = 0;

namespace
{

// The order must match kUniformNames, which is indexed by it. The five samplers come first and in
// the order of their texture units, because glpoly_initRenderer gives sampler S_TEXTURE + u the
// unit u.
enum Uniform
{
    S_TEXTURE,
    S_PALSWAP,
    S_PALETTE,
    S_DETAIL,
    S_GLOW,
    U_TEXTUREPOSSIZE,
    U_HALFTEXELSIZE,
    U_PALSWAPPOS,
    U_PALSWAPSIZE,
    U_SHADE,
    U_FOGENABLED,
    U_USEPALETTE,
    U_USECOLORONLY,
    U_USEDETAILMAPPING,
    U_USEGLOWMAPPING,
    U_NPOTEMULATION,
    U_NPOTEMULATIONFACTOR,
    U_NPOTEMULATIONXOFFSET,
    U_BRIGHTNESS,
    UNIFORM_COUNT
};
const char *const kUniformNames[UNIFORM_COUNT] = {"s_texture",
                                                  "s_palswap",
                                                  "s_palette",
                                                  "s_detail",
                                                  "s_glow",
                                                  "u_texturePosSize",
                                                  "u_halfTexelSize",
                                                  "u_palswapPos",
                                                  "u_palswapSize",
                                                  "u_shade",
                                                  "u_fogEnabled",
                                                  "u_usePalette",
                                                  "u_useColorOnly",
                                                  "u_useDetailMapping",
                                                  "u_useGlowMapping",
                                                  "u_npotEmulation",
                                                  "u_npotEmulationFactor",
                                                  "u_npotEmulationXOffset",
                                                  "u_brightness"};

// Valid while a GL mode is set; initRenderer and the helpers keep it.
struct CachedState
{
    // Holds the GL enum (GL_TEXTURE0 + n), not a plain index. glpoly_bindTexture reads it to tell
    // whether a bind concerns boundTexture0.
    int32_t activeUnit = GL_TEXTURE0;
    // Only unit 0 is remembered, so a direct gl.BindTexture on that unit would leave this stale
    // and a later bind could be skipped wrongly.
    uint32_t boundTexture0 = 0;
    int32_t boundPalette = -1; // the base palette bound on unit 2; -1 forces a bind
    // Locations in the palette program chosen last. They are looked up again at each switch, since
    // A and B may number the same uniform differently.
    int32_t location[UNIFORM_COUNT] = {};
    float texturePosSize[4] = {};
    float halfTexelSize[2] = {};
    float palswapPos[2] = {};
    float palswapSize[2] = {};
    float shade = 0;
    uint8_t fogEnabled = 1, usePalette = 1, useColorOnly = 0, useDetailMapping = 0, useGlowMapping = 0,
            npotEmulation = 0;
    float npotFactor = 0, npotXOffset = 0, brightness = 1;
    // What the uniforms already reflect; -1 makes the first glpoly_setPalswap send both.
    int32_t lastPalswap = -1, lastShade = -1;
    float palswapTableScale = 0;
    uint32_t palswapTexture = 0;
    // Indexed by base palette; 0 means no texture has been made yet in this context.
    uint32_t paletteTextures[256] = {};
    int32_t currentPalette = 0;
} cache;

// Lives for the whole run.
struct RunState
{
    uint8_t resetOnce = 0; // resetTextures has run once
    uint8_t toldWait = 0;  // the slow-wait message has been printed
    uint8_t glUp = 0;      // the renderer has started in the current context
} run;

// A wait longer than this many 0.5 ms slices counts as failed: a lost GPU never hangs the program.
constexpr int32_t kWaitSlices = 20000;
// A vertex is x, y, z, u, v as floats. The texture coordinates therefore start at byte 12 of 20,
// the offset used wherever pointers are set.
constexpr int32_t kFloatsPerVertex = 5, kVertexBytes = 20;
// Room for 8 vertices, the largest fan glpoly_drawStream accepts; raising that limit means
// enlarging this too.
float staging[8 * kFloatsPerVertex];

float flagValue(uint8_t f)
{
    return f ? (float)f : 0.0f;
}

// Sends every cached value except the samplers, which glpoly_initRenderer sets once per program.
// The locations must already belong to the bound program.
void sendAll(void)
{
    const int32_t *l = cache.location;
    gl.Uniform4f(l[U_TEXTUREPOSSIZE], cache.texturePosSize[0], cache.texturePosSize[1], cache.texturePosSize[2],
                 cache.texturePosSize[3]);
    gl.Uniform2f(l[U_HALFTEXELSIZE], cache.halfTexelSize[0], cache.halfTexelSize[1]);
    gl.Uniform2f(l[U_PALSWAPPOS], cache.palswapPos[0], cache.palswapPos[1]);
    gl.Uniform2f(l[U_PALSWAPSIZE], cache.palswapSize[0], cache.palswapSize[1]);
    gl.Uniform1f(l[U_SHADE], cache.shade);
    gl.Uniform1f(l[U_FOGENABLED], flagValue(cache.fogEnabled));
    gl.Uniform1f(l[U_USEPALETTE], flagValue(cache.usePalette));
    gl.Uniform1f(l[U_USECOLORONLY], flagValue(cache.useColorOnly));
    gl.Uniform1f(l[U_USEDETAILMAPPING], flagValue(cache.useDetailMapping));
    gl.Uniform1f(l[U_USEGLOWMAPPING], flagValue(cache.useGlowMapping));
    gl.Uniform1f(l[U_NPOTEMULATION], flagValue(cache.npotEmulation));
    gl.Uniform1f(l[U_NPOTEMULATIONFACTOR], cache.npotFactor);
    gl.Uniform1f(l[U_NPOTEMULATIONXOFFSET], cache.npotXOffset);
    gl.Uniform1f(l[U_BRIGHTNESS], cache.brightness);
}

// The test against 0 matters: before any program exists both names are 0 and would compare equal.
bool paletteProgramCurrent(void)
{
    return glpoly_activeProgram != 0 && glpoly_currentProgram == glpoly_activeProgram;
}

bool haveShaders(void)
{
    return gl.CreateShader && gl.ShaderSource && gl.CompileShader && gl.GetShaderiv && gl.CreateProgram &&
           gl.AttachShader && gl.LinkProgram && gl.GetProgramiv && gl.UseProgram && gl.GetUniformLocation &&
           gl.Uniform1i && gl.Uniform1f && gl.Uniform2f && gl.Uniform4f && gl.GetShaderInfoLog &&
           gl.GetProgramInfoLog && gl.BindAttribLocation;
}

bool haveBuffers(void)
{
    return gl.GenBuffers && gl.BindBuffer && gl.BufferData && gl.BufferSubData;
}

// A one-channel texture of w x h: GL_RED where the driver has it, else GL_LUMINANCE.
uint32_t makeOneChannel(int32_t w, int32_t h, const void *pixels)
{
    uint32_t t = 0;
    gl.GenTextures(1, &t);
    glpoly_bindTexture(GL_TEXTURE_2D, t);
    // Only level 0 is ever given. GL's default minifying filter expects mipmaps, and without this
    // line the texture would be incomplete and could not be sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, glSheets.redInternal, w, h, 0, glSheets.redFormat, GL_UNSIGNED_BYTE, pixels);
    return t;
}

// A whole name in the extension list: "GL_ARB_texture_rg" must not match "GL_ARB_texture_rgb10_a2ui".
bool listed(const char *extensions, const char *name)
{
    // Each hit must start the list or follow a space, and end at a space or the terminator. In
    // "GL_ARB_texture_rgb10_a2ui GL_ARB_texture_rg" the first hit is followed by 'b' and passed
    // over, and the second one counts. A null list gives false.
    const size_t n = strlen(name);
    for (const char *p = extensions; p && (p = strstr(p, name)); p += n)
        if ((p == extensions || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0))
            return true;
    return false;
}

bool versionAtLeast3(const char *version)
{
    // atoi stops at the first character that is no digit, so "4.6.0" gives 4. A string that starts
    // with letters gives 0, which leaves the choice to the extension list.
    return version && atoi(version) >= 3;
}

void packSheets(int32_t side)
{
    glpoly_sheetReset();
    // Item 0 is the 2 x 2 block that makeSheets fills with 255, which is why tile t goes in as
    // item t + 1. Lookups must use the same shift.
    glpoly_sheetAddItem(0, 2, 2);
    for (int32_t t = 0; t < TILE_COUNT; t++)
    {
        const int32_t w = tileSizes[t].x, h = tileSizes[t].y;
        // Sides beyond the sheet get textures of their own; left in, they would wait through all 64 sheets.
        if (w > 0 && h > 0 && w <= side && h <= side)
            glpoly_sheetAddItem(t + 1, (uint32_t)h, (uint32_t)w); // a tile column is a sheet row
    }
    // Sheets are opened one at a time until glpoly_sheetPack returns a nonzero low byte or
    // GLPOLY_MAX_SHEETS is reached. The count includes the sheet just packed, so it is the number
    // of textures makeSheets has to create.
    glSheets.count = 0;
    for (int32_t a = 0; a < GLPOLY_MAX_SHEETS; a++)
    {
        glpoly_sheetSetRoot(a, (uint32_t)side, (uint32_t)side);
        glSheets.count = a + 1;
        if (glpoly_sheetPack(a) & 0xff)
            break;
    }
    glSheets.packed = 1;
}

void makeSheets(void)
{
    // Needs the formats chosen and the sheets packed. When memory runs out at sheet a, the count
    // is cut to a, so the sheets made before it stay in use and later loops stop there.
    for (int32_t a = 0; a < glSheets.count; a++)
    {
        glSheets.textures[a] = makeOneChannel(glSheets.side, glSheets.side, nullptr);
        if (gl.GetError && gl.GetError() == GL_OUT_OF_MEMORY)
        {
            osdWriteFormatted("glpoly_initRenderer: out of memory for tile sheet %d of %d\n", a + 1, glSheets.count);
            glSheets.count = a;
            break;
        }
    }
    SheetPlacement blank{};
    // The blank block can be written only now, when its sheet has a texture to receive it.
    if (glSheets.count > 0 && glpoly_sheetLookup(0, &blank))
    {
        const uint8_t texels[4] = {255, 255, 255, 255};
        glpoly_bindTexture(GL_TEXTURE_2D, glSheets.textures[blank.sheet]);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, blank.x, blank.y, 2, 2, glSheets.redFormat, GL_UNSIGNED_BYTE, texels);
    }
}

// GL gives -1 for a name the program doesn't use and ignores writes to that location, so A and B
// can share one list although their shaders differ.
void lookUpUniforms(uint32_t program)
{
    for (int32_t i = 0; i < UNIFORM_COUNT; i++)
        cache.location[i] = gl.GetUniformLocation(program, kUniformNames[i]);
}

// Both palette programs share one vertex shader object and differ in the fragment shader alone.
// The program name is returned even when linking failed; glpoly_linkProgram only logs that.
uint32_t linkPaletteProgram(uint32_t vertex, uint32_t fragment)
{
    uint32_t p = gl.CreateProgram();
    gl.AttachShader(p, vertex);
    gl.AttachShader(p, fragment);
    glpoly_linkProgram(p);
    return p;
}

} // namespace

void glpoly_loadFunctions(void)
{
// GLPOLY_FUNCTIONS applies this to each entry of its list: for Uniform1f it stores the address of
// "glUniform1f" in gl.Uniform1f. What the driver lacks is expected to be null, which haveShaders,
// haveBuffers and the tests in glpoly_initRenderer rely on.
#define GLPOLY_RESOLVE(name, type) gl.name = (type)videoGetGLProcAddress("gl" #name);
    GLPOLY_FUNCTIONS(GLPOLY_RESOLVE)
#undef GLPOLY_RESOLVE
    // GL 1.2's compressed-texture calls also go by their extension names.
    if (!gl.CompressedTexImage2D)
        gl.CompressedTexImage2D = (PFNGLCOMPRESSEDTEXIMAGE2DPROC)videoGetGLProcAddress("glCompressedTexImage2DARB");
    if (!gl.GetCompressedTexImage)
        gl.GetCompressedTexImage = (PFNGLGETCOMPRESSEDTEXIMAGEPROC)videoGetGLProcAddress("glGetCompressedTexImageARB");
}

GlFunctions gl = {};

// Every change of unit has to pass through here, or glpoly_bindTexture would credit a bind to the
// wrong unit.
void glpoly_setActiveTexture(int32_t unit)
{
    cache.activeUnit = unit;
    if (gl.ActiveTexture)
        gl.ActiveTexture((GLenum)unit);
}

void glpoly_bindTexture(uint32_t target, uint32_t texture)
{
    // A bind is skipped only on unit 0, in render mode 3, and for a nonzero name; on other units
    // nothing is remembered, so GL is called each time.
    if (texture == cache.boundTexture0 && texture != 0 && cache.activeUnit == GL_TEXTURE0 && renderMode == 3)
        return;
    gl.BindTexture(target, texture);
    if (cache.activeUnit == GL_TEXTURE0)
        cache.boundTexture0 = texture;
}

void glpoly_deleteTextures(int32_t count, const uint32_t *textures)
{
    // GL unbinds a deleted texture; a remembered name would skip the bind of a new texture given the same name.
    for (int32_t i = 0; i < count; i++)
        if (textures[i] == cache.boundTexture0)
            cache.boundTexture0 = 0;
    gl.DeleteTextures(count, textures);
}

// Returns 0 only when no shader object could be made. A shader that failed to compile is logged
// and still returned, so a nonzero result is no proof of success.
uint32_t glpoly_compileShader(uint32_t type, const char *source)
{
    uint32_t shader = gl.CreateShader(type);
    if (!shader)
        return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint status = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    osdWriteFormatted("Compile Status: %u\n", (unsigned)status);
    char log[4096] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (log[0])
        osdWriteFormatted("Log:\n%.2000s\n", log);
    return shader;
}

void glpoly_linkProgram(uint32_t program)
{
    gl.LinkProgram(program);
    GLint status = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return;
    // A failed shader still links (or fails to) without a word; its log says why nothing draws.
    osdWriteFormatted("Link Status: %u\n", (unsigned)status);
    char log[4096] = {};
    gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
    if (log[0])
        osdWriteFormatted("Log:\n%.2000s\n", log);
}

// The order is fixed: glUniform writes to the bound program, so it is bound first, then its
// locations are read, then the cached values go out. Program 0 is ignored and the previous choice
// stays.
void glpoly_usePaletteProgram(uint32_t program)
{
    if (!program)
        return;
    gl.UseProgram(program);
    glpoly_currentProgram = glpoly_activeProgram = program;
    lookUpUniforms(program);
    sendAll();
}

// While no palette program is bound, the call changes neither the cache nor GL: the value is
// dropped, not kept for later. The other uniform setters follow the same rule, so callers must set
// them after the program is bound.
void glpoly_setTexturePosSize(float x, float y, float w, float h)
{
    if (!paletteProgramCurrent())
        return;
    cache.texturePosSize[0] = x;
    cache.texturePosSize[1] = y;
    cache.texturePosSize[2] = w;
    cache.texturePosSize[3] = h;
    gl.Uniform4f(cache.location[U_TEXTUREPOSSIZE], x, y, w, h);
}

void glpoly_setHalfTexelSize(float x, float y)
{
    if (!paletteProgramCurrent())
        return;
    cache.halfTexelSize[0] = x;
    cache.halfTexelSize[1] = y;
    gl.Uniform2f(cache.location[U_HALFTEXELSIZE], x, y);
}

void glpoly_setUsePalette(uint8_t flag)
{
    if (!paletteProgramCurrent())
        return;
    cache.usePalette = flag;
    gl.Uniform1f(cache.location[U_USEPALETTE], flagValue(flag));
}

void glpoly_setColorOnlyUniform(uint8_t flag)
{
    if (!paletteProgramCurrent())
        return;
    cache.useColorOnly = flag;
    gl.Uniform1f(cache.location[U_USECOLORONLY], flagValue(flag));
}

void glpoly_setFogUniform(uint8_t flag)
{
    if (!paletteProgramCurrent())
        return;
    cache.fogEnabled = flag;
    gl.Uniform1f(cache.location[U_FOGENABLED], flagValue(flag));
}

void glpoly_setBrightness(float brightness)
{
    if (!paletteProgramCurrent())
        return;
    cache.brightness = brightness;
    gl.Uniform1f(cache.location[U_BRIGHTNESS], brightness);
}

int32_t glpoly_paletteProgramCurrent(void)
{
    return paletteProgramCurrent() ? 1 : 0;
}

void glpoly_setNpotEmulation(uint8_t flag, float factor, float xOffset)
{
    if (!paletteProgramCurrent())
        return;
    cache.npotEmulation = flag;
    cache.npotFactor = factor;
    cache.npotXOffset = xOffset;
    gl.Uniform1f(cache.location[U_NPOTEMULATION], flagValue(flag));
    gl.Uniform1f(cache.location[U_NPOTEMULATIONFACTOR], factor);
    gl.Uniform1f(cache.location[U_NPOTEMULATIONXOFFSET], xOffset);
}

// Turning the flag on while A is bound first moves to B, so that the uniform below reaches the
// program that will draw. Turning it off doesn't return to A. If no palette program is bound, the
// cached flag stays as it was and a later call with the same value tries again.
void glpoly_setDetailMapping(uint8_t flag)
{
    if (flag == cache.useDetailMapping)
        return;
    if (flag && glpoly_activeProgram == glpoly_programA && paletteProgramCurrent())
        glpoly_usePaletteProgram(glpoly_programB);
    if (!paletteProgramCurrent())
        return;
    cache.useDetailMapping = flag;
    gl.Uniform1f(cache.location[U_USEDETAILMAPPING], flagValue(flag));
}

// Works like glpoly_setDetailMapping. If detail mapping has already chosen B, no switch is needed
// and only the uniform changes.
void glpoly_setGlowMapping(uint8_t flag)
{
    if (flag == cache.useGlowMapping)
        return;
    if (flag && glpoly_activeProgram == glpoly_programA && paletteProgramCurrent())
        glpoly_usePaletteProgram(glpoly_programB);
    if (!paletteProgramCurrent())
        return;
    cache.useGlowMapping = flag;
    gl.Uniform1f(cache.location[U_USEGLOWMAPPING], flagValue(flag));
}

// Turns a palswap number into its place in the 2048 x 2048 sheet, eight tables to a row, and must
// agree with glpoly_uploadPalswapSheet. For p = 10 and 32 shades, f is 1.25, so x is 0.25 (texel
// 512) and y is 33 / 2048 (row 33). The added 1 / 4096 is half a texel and aims at the texel's
// centre.
void glpoly_palswapPosition(int32_t p, int32_t shades, float *x, float *y)
{
    const float f = (float)p * 0.125f;
    *x = f - floorf(f) + 1.0f / 4096.0f;
    *y = floorf(f) * (float)(shades + 1) / 2048.0f + 1.0f / 4096.0f;
}

void glpoly_setPalswap(int32_t p, int32_t shade)
{
    if (renderMode != 3)
        return;
    if (paletteProgramCurrent())
    {
        const int32_t shades = numshades > 0 ? numshades : 1;
        // A switch between A and B doesn't upset this shortcut, because sendAll carries the cached
        // position and shade to the new program.
        if (p != cache.lastPalswap)
        {
            cache.lastPalswap = p;
            glpoly_palswapPosition(p, shades, &cache.palswapPos[0], &cache.palswapPos[1]);
            gl.Uniform2f(cache.location[U_PALSWAPPOS], cache.palswapPos[0], cache.palswapPos[1]);
        }
        // Shade is held to 0..shades - 1, then scaled below 1. With 32 shades, 40 becomes 31 and
        // is sent as 0.96875, and -5 becomes 0. With r_usetileshades at 0, the first row is used
        // for every shade.
        int32_t s = r_usetileshades == 0 ? 0 : shade < 0 ? 0 : shade > shades - 1 ? shades - 1 : shade;
        if (s != cache.lastShade)
        {
            cache.lastShade = s;
            cache.shade = (float)s / (float)shades;
            gl.Uniform1f(cache.location[U_SHADE], cache.shade);
        }
    }
    // A boundPalette of -1 never equals a palette number, so it forces this bind. This happens
    // even when the palette program isn't bound.
    if (cache.currentPalette != cache.boundPalette)
    {
        cache.boundPalette = cache.currentPalette;
        glpoly_setActiveTexture(GL_TEXTURE2);
        glpoly_bindTexture(GL_TEXTURE_2D, cache.paletteTextures[cache.currentPalette & 255]);
        // Back to unit 0, where callers bind their textures and where glpoly_bindTexture keeps its
        // record.
        glpoly_setActiveTexture(GL_TEXTURE0);
    }
}

// Puts back all that glpoly_drawStream counts on: the buffer, the vertex layout, the program and
// the textures on units 1 and 2. It has to run again after anything else has bound another array
// buffer or program.
void glpoly_bindStreamBuffer(void)
{
    if (!haveBuffers() || !glStream.buffer)
        return;
    // The buffer must be bound first: the pointer calls latch the buffer bound at that moment and
    // take their last argument as a byte offset into it.
    gl.BindBuffer(GL_ARRAY_BUFFER, glStream.buffer);
    gl.VertexPointer(3, GL_FLOAT, kVertexBytes, (const void *)0);
    // Detail (unit 3) and glow (unit 4) reuse the same coordinates as unit 0. The two settings are
    // read here, so a change to them takes effect at the next call.
    const int32_t units[3] = {0, r_detailmapping ? 3 : -1, r_glowmapping ? 4 : -1};
    for (int32_t u : units)
        if (u >= 0 && gl.ClientActiveTexture)
        {
            gl.ClientActiveTexture((GLenum)(GL_TEXTURE0 + u));
            gl.TexCoordPointer(2, GL_FLOAT, kVertexBytes, (const void *)12);
        }
    if (gl.ClientActiveTexture)
        gl.ClientActiveTexture(GL_TEXTURE0);
    if (renderMode == 3 && haveShaders())
    {
        // With r_enableglpoly2 set, the bound program is no palette program, so the uniform
        // setters stay idle until a palette program is bound again.
        glpoly_currentProgram = r_enableglpoly2 ? glpoly_programPoly2 : glpoly_activeProgram;
        gl.UseProgram(glpoly_currentProgram);
        glpoly_setActiveTexture(GL_TEXTURE1);
        glpoly_bindTexture(GL_TEXTURE_2D, cache.palswapTexture);
        glpoly_setActiveTexture(GL_TEXTURE2);
        glpoly_bindTexture(GL_TEXTURE_2D, cache.paletteTextures[cache.currentPalette & 255]);
        cache.boundPalette = cache.currentPalette;
        glpoly_setActiveTexture(GL_TEXTURE0);
    }
}

void glpoly_resetVertexState(void)
{
    // Forgotten before the call, because glpoly_bindStreamBuffer returns early without buffers;
    // the next glpoly_setPalswap then binds the palette instead.
    cache.boundPalette = -1;
    glpoly_bindStreamBuffer();
}

void glpoly_resetTextures(void)
{
    // The first call of the run only sets this flag and frees nothing; each later call does the
    // full release.
    if (!run.resetOnce)
    {
        run.resetOnce = 1;
        return;
    }
    glpoly_freeTextureRecords(gl.DeleteTextures != nullptr);
    glpoly_freeFontTexture();
    model_freeTextures(0);
    model_freeBuffers();
    // The sheets die with the context of the next mode set.
    cache.boundTexture0 = 0;
    cache.boundPalette = -1;
    texcache_freeEntries();
}

void glpoly_initRenderer(void)
{
    // Every mode set makes a new context: nothing of the last one's state holds.
    glpoly_resetScenePass();
    glpoly_loadFunctions();
    if (!gl.GetIntegerv || !gl.GenTextures || !gl.BindTexture || !gl.TexImage2D || !gl.TexSubImage2D ||
        !gl.TexParameteri)
        return;
    // Old texture names and uniform locations mean nothing in a new context. Zeroed names make the
    // palette and palswap uploads below create their textures afresh.
    cache = CachedState{};
    // Stays 0 until the programs and buffers stand, so palette updates arriving earlier, or after
    // the early return above, do nothing.
    run.glUp = 0;
    if (gl.Hint && gl.Fogi && gl.BlendFunc && gl.PixelStorei)
    {
        gl.Hint(GL_FOG_HINT, GL_NICEST);
        gl.Fogi(GL_FOG_MODE, r_usenewshading < 2 ? GL_EXP2 : GL_LINEAR);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL's default alignment of 4 would expect padding after each row. The 2 x 2 blank block
        // and the one-channel sheets are tightly packed, so their rows would be misread.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    if (r_useindexedcolortextures == -1)
        r_texfilter = 0;
    // The format is settled before the first sheet is made, since makeOneChannel uses it both for
    // the sheets and for the palswap texture.
    if (glSheets.packed == 0)
    {
        const bool red = versionAtLeast3(glinfo.version) || listed(glinfo.extensions, "GL_ARB_texture_rg");
        glSheets.redFormat = red ? GL_RED : GL_LUMINANCE;
        glSheets.redInternal = red ? GL_R8 : GL_LUMINANCE8;
    }
    if (r_persistentStreamBuffer && (!glinfo.bufferStorage || !glinfo.sync || !gl.BufferStorage || !gl.MapBufferRange ||
                                     !gl.FenceSync || !gl.ClientWaitSync || !gl.DeleteSync))
    {
        osdWriteString("Your OpenGL implementation doesn't support the required extensions for persistent stream "
                       "buffers. Disabling...\n");
        r_persistentStreamBuffer = 0;
    }
    glStream = GlStreamState{};
    glStream.persistent = (uint8_t)(r_persistentStreamBuffer != 0);
    glStream.length = r_drawpolyVertsBufferLength;
    if (haveBuffers())
    {
        gl.GenBuffers(1, &glStream.buffer);
        gl.GenBuffers(1, &glStream.quadBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, glStream.buffer);
        // A part holds length vertices of 20 bytes. With a length of 1000 that is 20000 bytes; the
        // persistent buffer takes 60000, for three parts used in turn.
        const GLsizeiptr bytes = (GLsizeiptr)glStream.length * kVertexBytes;
        if (glStream.persistent)
        {
            const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
            gl.BufferStorage(GL_ARRAY_BUFFER, 3 * bytes, nullptr, access);
            glStream.mapping = (float *)gl.MapBufferRange(GL_ARRAY_BUFFER, 0, 3 * bytes, access);
            if (!glStream.mapping)
            {
                osdWriteString("Your OpenGL implementation doesn't support the required extensions for persistent "
                               "stream buffers. Disabling...\n");
                r_persistentStreamBuffer = 0;
                glStream.persistent = 0;
                // BufferStorage made the first buffer's storage immutable, so BufferData on it
                // would fail. A new name is needed for the ordinary buffer.
                gl.GenBuffers(1, &glStream.buffer);
                gl.BindBuffer(GL_ARRAY_BUFFER, glStream.buffer);
            }
        }
        // Not an else branch: it also serves the case where mapping failed just above and
        // persistent was cleared.
        if (!glStream.persistent)
            gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    }

    GLint side = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    glSheets.side = side > 0 ? side : 64;
    glpoly_setActiveTexture(GL_TEXTURE0);
    if (!glSheets.packed)
        packSheets(glSheets.side);
    // A sheet may be 256 MiB: a second start in the same context keeps the sheets it has.
    if (!glSheets.made)
        makeSheets();
    glSheets.made = 1;

    // Four vertices in triangle-strip order: x from -0.5 to 0.5, y from 0 to 1, z 0, with the
    // texture's v equal to y. Binding its buffer displaces the stream buffer until
    // glpoly_bindStreamBuffer runs below.
    const float quad[20] = {-0.5f, 1, 0, 0, 1, -0.5f, 0, 0, 0, 0, 0.5f, 1, 0, 1, 1, 0.5f, 0, 0, 1, 0};
    if (haveBuffers() && gl.VertexAttribPointer && gl.EnableVertexAttribArray)
    {
        gl.BindBuffer(GL_ARRAY_BUFFER, glStream.quadBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexBytes, (const void *)0);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexBytes, (const void *)12);
    }

    const int32_t shades = numshades > 0 ? numshades : 1;
    if (haveShaders())
    {
        uint32_t v2 = glpoly_compileShader(GL_VERTEX_SHADER, glpolyPoly2VertexSource);
        uint32_t f2 = glpoly_compileShader(GL_FRAGMENT_SHADER, glpolyPoly2FragmentSource);
        glpoly_programPoly2 = gl.CreateProgram();
        // Attribute locations take effect only at linking, so they must be named before
        // glpoly_linkProgram. 0 and 1 match the VertexAttribPointer calls above.
        gl.BindAttribLocation(glpoly_programPoly2, 0, "i_vertPos");
        gl.BindAttribLocation(glpoly_programPoly2, 1, "i_texCoord");
        gl.AttachShader(glpoly_programPoly2, v2);
        gl.AttachShader(glpoly_programPoly2, f2);
        glpoly_linkProgram(glpoly_programPoly2);

        uint32_t vertex = glpoly_compileShader(GL_VERTEX_SHADER, glpolyPaletteVertexSource);
        uint32_t fa = glpoly_compileShader(GL_FRAGMENT_SHADER, glpolyPaletteFragmentA);
        uint32_t fb = glpoly_compileShader(GL_FRAGMENT_SHADER, glpolyPaletteFragmentB);
        glpoly_programA = linkPaletteProgram(vertex, fa);
        glpoly_programB = linkPaletteProgram(vertex, fb);

        // Written straight into the cache because no palette program is bound yet; the next call
        // sends it along with the rest.
        cache.halfTexelSize[0] = cache.halfTexelSize[1] = 0.5f / (float)glSheets.side;
        glpoly_usePaletteProgram(glpoly_programB);
        // B reads five units, A below only the first three. Samplers aren't part of sendAll, so
        // each program gets them here while it is bound.
        for (int32_t u = 0; u < 5; u++)
            gl.Uniform1i(cache.location[S_TEXTURE + u], u);
        // 255 texels, not 256: a position starts at the centre of a table's first texel, and 0.5 +
        // 255 = 255.5 is the centre of its last.
        cache.palswapSize[0] = 255.0f / 2048.0f;
        cache.palswapSize[1] = (float)shades / 2048.0f;
        cache.palswapTableScale = 0.125f * (float)(shades + 1) / 2048.0f;
        // B is already bound and had its values sent before this size was known, so it needs its
        // own write. A receives it from the cache on the next line.
        gl.Uniform2f(cache.location[U_PALSWAPSIZE], cache.palswapSize[0], cache.palswapSize[1]);
        // Chosen last so that A remains the active program; B comes into use when detail or glow
        // mapping is turned on.
        glpoly_usePaletteProgram(glpoly_programA);
        for (int32_t u = 0; u < 3; u++)
            gl.Uniform1i(cache.location[S_TEXTURE + u], u);
        // No program stays bound here, but glpoly_activeProgram keeps A, and
        // glpoly_bindStreamBuffer binds it from there in render mode 3.
        gl.UseProgram(0);
        glpoly_currentProgram = 0;
    }
    cache.boundPalette = -1;

    // Must come before the palette loop, since glpoly_uploadPaletteTexture returns at once while
    // this is 0.
    run.glUp = 1;
    for (int32_t p = 0; p < 256; p++)
        if (basePalettes[p])
            glpoly_uploadPaletteTexture(p);
    if (glpoly_programA)
        for (int32_t p = 0; p < 256; p++)
            if (shadeTables[p])
                glpoly_uploadPalswapSheet(p);
    if (gl.EnableClientState)
    {
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Runs after the uploads, so that the palswap and palette textures it puts on units 1 and 2
    // already exist.
    glpoly_bindStreamBuffer();

    texcache_closeCache();
    texcache_readIndex();
    texcache_openCache();
    texcache_loadMemcache();
    texcache_checkGarbage();
}

// Blocks until the GPU has finished with a part of the persistent buffer. A part without a fence
// has not been drawn from and needs no wait. The fence is left in place; glpoly_drawStream deletes
// it when it sets the next one for that part.
void glpoly_waitForSubBuffer(int32_t part)
{
    void *fence = glStream.fences[part];
    if (!fence)
        return;
    for (int32_t slice = 0; slice < kWaitSlices; slice++)
    {
        // The flush bit sends the fence to the GPU; otherwise it could sit in the command queue
        // and never signal. The timeout is in nanoseconds: 500000 is 0.5 ms, so 20000 slices make
        // about 10 seconds.
        const GLenum r = gl.ClientWaitSync((GLsync)fence, GL_SYNC_FLUSH_COMMANDS_BIT, 500000);
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED)
            return;
        if (r == GL_TIMEOUT_EXPIRED)
        {
            if (!run.toldWait)
                osdWriteString("glpoly_waitForSubBuffer(): Had to wait for the drawpoly buffer to become available.  "
                               "For performance, try increasing buffer size with r_drawpolyVertsBufferLength.\n");
            run.toldWait = 1;
            continue;
        }
        if (r == GL_WAIT_FAILED)
            break;
    }
    osdWriteFormatted("glpoly_waitForSubBuffer: Wait failed! Error 0x%X. Disabling r_persistentStreamBuffer.\n",
                      gl.GetError ? gl.GetError() : 0u);
    // Takes effect when glpoly_initRenderer next runs and chooses the ordinary buffer.
    r_persistentStreamBuffer = 0;
    // The caller still holds the old mapping: the frame's rest is dropped and the mode is set again at its end.
    glStream.dropFrame = 1;
}

// Copies a convex polygon of 1 to 8 vertices into the stream and draws it as a fan; other counts
// are dropped without a message. The stream buffer and its pointers must still be bound.
void glpoly_drawStream(const float *vertices, int32_t n)
{
    if (glStream.dropFrame || n < 1 || n > 8 || !glStream.buffer)
        return;
    const int32_t N = glStream.length;
    // position counts vertices from the start of the whole buffer, not of the part. With N = 1000
    // in part 0 and position 998, four vertices would end at 1002, so they go to the next part at
    // 1000 and the last two slots stay empty. A fan is never split.
    if (glStream.position + n > (glStream.part + 1) * N)
    {
        if (glStream.persistent)
        {
            if (glStream.fences[glStream.part])
                gl.DeleteSync((GLsync)glStream.fences[glStream.part]);
            // This fence follows every draw that read the part being left. When the ring returns
            // to it two parts later, waiting on the fence keeps new vertices from overwriting ones
            // the GPU still needs.
            glStream.fences[glStream.part] = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glStream.part = (glStream.part + 1) % 3;
            glStream.position = glStream.part * N;
            glpoly_waitForSubBuffer(glStream.part);
            if (glStream.dropFrame)
                return;
        }
        else
        {
            // Asking for the same size with no data gives the buffer fresh storage, while draws
            // already queued keep the old contents. Writing can restart at 0 without a wait.
            gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)N * kVertexBytes, nullptr, GL_STREAM_DRAW);
            glStream.position = 0;
        }
    }
    // The mapping is coherent, so a plain copy made before the draw is visible to the GPU and
    // needs no flush or unmapping.
    if (glStream.persistent)
        memcpy(glStream.mapping + (size_t)glStream.position * kFloatsPerVertex, vertices, (size_t)n * kVertexBytes);
    else
    {
        memcpy(staging, vertices, (size_t)n * kVertexBytes);
        // BufferSubData takes its copy before returning, so staging can be reused by the next
        // polygon.
        gl.BufferSubData(GL_ARRAY_BUFFER, (GLintptr)glStream.position * kVertexBytes, (GLsizeiptr)n * kVertexBytes,
                         staging);
    }
    gl.DrawArrays(GL_TRIANGLE_FAN, glStream.position, n);
    glStream.position += n;
}

// Does nothing in a normal frame. After a failed wait it sets the same video mode again, by now
// with r_persistentStreamBuffer at 0; if even that fails, the program ends.
void glpoly_endFrame(void)
{
    if (!glStream.dropFrame)
        return;
    glStream.dropFrame = 0;
    videoInvalidateMode();
    if (videoEnter3DMode(videoFullscreen, videoWidth, videoHeight, videoBpp, videoUpscale) < 0)
    {
        osdWriteString("glpoly_waitForSubBuffer: Video reset failed.  Please ensure r_persistentStreamBuffer = 0 and "
                       "try restarting the game.\n");
        exit(1);
    }
}

float glpoly_fogDensity(int32_t shade, int32_t visibility, float factor)
{
    float density;
    if (r_usenewshading == 1)
    {
        const float s = (float)shade * 0.9f;
        // Visibility counts from 16 and wraps at 256: 239 gives 255 and 240 gives 0, before the
        // shade's share is added.
        density =
            visibility >= 240 ? factor * ((float)visibility - 240.0f + s) : factor * ((float)visibility + 16.0f + s);
    }
    else
    {
        // Negative shades weigh 3.5 and positive ones 0.66. From 240 up, the sum is also divided
        // by the distance to 256: shade 10 at visibility 248 gives (8 + 6.6) / 8 = 1.825 times the
        // factor.
        const float s = shade < 0 ? (float)shade * 3.5f : (float)shade * 0.66f;
        density = visibility >= 240 ? factor * ((float)visibility - 240.0f + s) / fabsf((float)visibility - 256.0f)
                                    : factor * ((float)visibility + 16.0f + s);
    }
    // A visibility of 256 divides by zero: an infinite density is 100, a 0 / 0 one (not a number) 0.001.
    return !(density >= 0.001f) ? 0.001f : density > 100.0f ? 100.0f : density;
}

void glpoly_invalidateTilePalettes(int32_t tile, int32_t palette, int32_t mask)
{
    glpoly_markTileStale(tile, palette, mask);
}

void glpoly_invalidateTexturesByType(int32_t type)
{
    glpoly_markStaleByType(type);
    // Model textures go through this call whatever the type is.
    model_freeTextures(1);
}

void glpoly_uploadPaletteTexture(int32_t p)
{
    if (!run.glUp || (uint32_t)p > 255u || !basePalettes[p])
        return;
    uint8_t texels[256 * 4];
    const uint8_t *pal = basePalettes[p];
    for (int32_t i = 0; i < 256; i++)
    {
        texels[i * 4 + 0] = pal[i * 3 + 0];
        texels[i * 4 + 1] = pal[i * 3 + 1];
        texels[i * 4 + 2] = pal[i * 3 + 2];
        // Alpha carries the fullbright flag, one bit per colour, low bit first: colour 241 is bit
        // 1 of byte 30.
        texels[i * 4 + 3] = (paletteFullbright[i >> 3] >> (i & 7)) & 1 ? 255 : 0;
    }
    const bool made = cache.paletteTextures[p] != 0;
    if (!made)
        gl.GenTextures(1, &cache.paletteTextures[p]);
    glpoly_bindTexture(GL_TEXTURE_2D, cache.paletteTextures[p]);
    // A texture that exists already has its size and parameters, so only its texels are replaced,
    // and its name stays valid wherever it is bound.
    if (made)
    {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        return;
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

void glpoly_uploadPalswapSheet(int32_t p)
{
    if ((uint32_t)p > 255u || !shadeTables[p])
        return;
    // Made on first use. glpoly_bindStreamBuffer is what puts it on unit 1.
    if (!cache.palswapTexture)
        cache.palswapTexture = makeOneChannel(2048, 2048, nullptr);
    const int32_t shades = numshades > 0 ? numshades : 1;
    // Each table takes 256 x shades texels plus one spare row. With 32 shades all 256 tables fit;
    // with 64, tables from 248 on would end at row 2015 + 64 = 2079 and are refused below.
    const int32_t x = (p & 7) * 256, y = (p >> 3) * (shades + 1);
    if (y >= 2048 || y + shades > 2048)
    {
        osdWriteString("GLPoly: palswaps are too large for palswap tilesheet!\n");
        return;
    }
    glpoly_bindTexture(GL_TEXTURE_2D, cache.palswapTexture);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, 256, shades, glSheets.redFormat, GL_UNSIGNED_BYTE, shadeTables[p]);
}

// Adds the test for a started renderer that glpoly_uploadPalswapSheet itself doesn't make, so
// tables may change before there is a context; glpoly_initRenderer uploads them later.
void glpoly_updatePalswap(int32_t p)
{
    if (run.glUp && (uint32_t)p <= 255u && shadeTables[p])
        glpoly_uploadPalswapSheet(p);
}
