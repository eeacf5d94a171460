// Replacement images of tiles per palette, six-face skyboxes and the per-palette tints of the .def scripts.
#pragma once

#include <cstdint>

enum : int32_t
{
    HIGHTILE_TILES = 30720,
    HIGHTILE_PALETTES = 256,
};

enum : uint8_t
{
    HIGHTILE_NOCOMPRESS = 0x01,
    HIGHTILE_FORCEFILTER = 0x02,
    HIGHTILE_NODOWNSIZE = 0x10,
    HIGHTILE_ARTQUALITY = 0x20,
};

enum : uint16_t
{
    HICTINT_GRAYSCALE = 0x0001,
    HICTINT_INVERT = 0x0002,
    HICTINT_COLORIZE = 0x0004,
    HICTINT_USEONART = 0x0008,
    HICTINT_APPLYOVERPALSWAP = 0x0010,
    HICTINT_APPLYOVERALTPAL = 0x0020,
    HICTINT_BLEND_SCREEN = 0x0040,
    HICTINT_BLEND_OVERLAY = 0x0080,
    HICTINT_BLEND_HARDLIGHT = 0x00C0,
    HICTINT_BLENDMASK = 0x00C0,
    HICTINT_ALWAYSUSEART = 0x0100,
    HICTINT_IN_MEMORY = 0x00C7, // the bits that make a tinted texture a variant of its own
    HICTINT_COLOUR_BITS = 0x00C4,
};

// One per tile and palette: a replacement image, a skybox, or both.
struct HightileReplacement
{
    HightileReplacement *next;
    char *fileName;     // owned; null when only a skybox is defined
    char **skyboxFaces; // owned array of six owned paths (front, right, back, left, top, bottom), or null
    float xScale, yScale;
    float alphaCut; // at most 1.0
    float specularPower, specularFactor;
    uint8_t palette;
    uint8_t flags;
};

struct HightileTint
{
    uint16_t flags;
    uint8_t r, g, b;
    uint8_t shadeR, shadeG, shadeB;
};

extern HightileReplacement *hightileHeads[HIGHTILE_TILES];
extern HightileTint hightileTints[HIGHTILE_PALETTES];
// 0 until the first reset; every reset adds one.
extern int32_t hightileInitCount;

// 0, or -1 for a tile above 30719 or a palette above 255 (both taken as unsigned).
int hightile_setReplacement(int32_t tile, int32_t palette, const char *fileName, float alphaCut, float xScale,
                            float yScale, float specularPower, float specularFactor, int32_t flags);
// 0, or -1 for a bad tile or palette or a missing face path (nothing changes then).
int hightile_setSkybox(int32_t tile, int32_t palette, const char *const *faces, int32_t flags);
// Removes the texture and skybox of (tile, palette); -1 only for a bad tile or palette.
int hightile_removeReplacement(int32_t tile, int32_t palette);
// Stores a palette's tint; a palette above 255 is ignored.
void hightile_setTint(int32_t palette, int32_t r, int32_t g, int32_t b, int32_t shadeR, int32_t shadeG, int32_t shadeB,
                      int32_t flags);
// 1 once the tables have been set up.
int32_t hightile_initialised(void);
// White tints (shade colours kept), every record freed, the counter up by one.
void hightile_resetAll(void);
// The record of (tile, palette) with a replacement image; on a miss with a non-zero palette and exact 0, palette
// 0's. Null when none.
HightileReplacement *hightile_find(int32_t tile, int32_t palette, int32_t exact);
// The same for a record with a skybox.
HightileReplacement *hightile_findSkybox(int32_t tile, int32_t palette, int32_t exact);
// Applies the tint's effects (greyscale, invert, colorize, blend) to one texel's red, green and blue.
void hightile_tintTexel(uint8_t *red, uint8_t *green, uint8_t *blue, const HightileTint &tint, uint16_t effects);
