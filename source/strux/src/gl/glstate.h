// The GL renderer's start and reset, its cached GL state, the palette programs and the vertex stream.
#pragma once

#include <cstdint>

enum : int32_t
{
    GLPOLY_MAX_SHEETS = 64,
};

// Lives from one GL start to the next; glpoly_initRenderer refills it.
struct GlStreamState
{
    uint32_t buffer;
    uint32_t quadBuffer;
    uint8_t persistent;
    int32_t length; // N, vertices per part
    int32_t part;   // 0..2
    int32_t position;
    float *mapping; // the persistent mapping
    void *fences[3];
    uint8_t dropFrame; // a failed wait: the rest of the frame is dropped, the reset waits for its end
};
extern GlStreamState glStream;

struct GlSheets
{
    int32_t side;  // S, the driver's maximum texture size
    int32_t count; // sheets in use
    uint32_t textures[GLPOLY_MAX_SHEETS];
    uint8_t packed;                 // the packer has been fed in this run
    uint8_t made;                   // the sheet textures exist in the current context; every GL mode set clears it
    int32_t redFormat, redInternal; // GL_RED where the driver has it, else GL_LUMINANCE
};
extern GlSheets glSheets;

extern uint32_t glpoly_programA, glpoly_programB, glpoly_programPoly2, glpoly_activeProgram, glpoly_currentProgram;

void glpoly_initRenderer(void);
void glpoly_resetTextures(void);
void glpoly_resetVertexState(void);
void glpoly_bindStreamBuffer(void);
void glpoly_setActiveTexture(int32_t unit);
void glpoly_bindTexture(uint32_t target, uint32_t texture);
// Deletes textures through the bind cache, which forgets a deleted name.
void glpoly_deleteTextures(int32_t count, const uint32_t *textures);
void glpoly_usePaletteProgram(uint32_t program);
void glpoly_setTexturePosSize(float x, float y, float w, float h);
void glpoly_setHalfTexelSize(float x, float y);
void glpoly_setUsePalette(uint8_t flag);
void glpoly_setColorOnlyUniform(uint8_t flag);
void glpoly_setFogUniform(uint8_t flag);
// u_brightness of the palette program (while it is current).
void glpoly_setBrightness(float brightness);
// Whether a palette program is the current program.
int32_t glpoly_paletteProgramCurrent(void);
void glpoly_setNpotEmulation(uint8_t flag, float factor, float xOffset);
void glpoly_setDetailMapping(uint8_t flag);
void glpoly_setGlowMapping(uint8_t flag);
// The palswap sheet place of shade table p (a half texel in).
void glpoly_palswapPosition(int32_t p, int32_t shades, float *x, float *y);
void glpoly_setPalswap(int32_t p, int32_t shade);
uint32_t glpoly_compileShader(uint32_t type, const char *source);
// Links a program; a failed link prints its log.
void glpoly_linkProgram(uint32_t program);
void glpoly_waitForSubBuffer(int32_t part);
// Draws n (1..8) vertices of {x, y, z, u, v} as one triangle fan through the stream buffer.
void glpoly_drawStream(const float *vertices, int32_t n);
// Ends a frame: a reset a failed wait asked for happens here.
void glpoly_endFrame(void);
// One blend mode at one translucency level: its alpha and its source and destination factors (indices 0..9 of
// GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
// GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR).
struct GlBlendEntry
{
    float alpha;
    uint8_t source, destination, flags;
};
// Lives for the whole run: two thirds and one third over source alpha for every mode until definitions change it.
extern GlBlendEntry glpoly_blendTable[256][2];
// Not translucent: source alpha over one minus source alpha; translucent: the factors of the mode at the level.
void glpoly_setBlendFunc(int32_t translucent, int32_t blend, int32_t level);
float glpoly_fogDensity(int32_t shade, int32_t visibility, float factor);
void glpoly_invalidateTilePalettes(int32_t tile, int32_t palette, int32_t mask);
void glpoly_invalidateTexturesByType(int32_t type);
