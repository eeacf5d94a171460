// The GL textures of tiles in palettes: one record per texture variant in a hash of 8192 buckets, made from the
// 8-bit ART tile or from the tile's replacement image, the palette textures and the palswap sheet.
#pragma once

#include "hightile.h"

#include <cstdint>

enum : uint16_t
{
    PTH_CLAMPED = 0x0001,
    PTH_HIGHTILE = 0x0002,
    PTH_SKYBOX = 0x0004,
    PTH_HASALPHA = 0x0008,
    PTH_HASFULLBRIGHT = 0x0010,
    PTH_NPOTWALL = 0x0020,
    PTH_FORCEFILTER = 0x0040,
    PTH_INVALIDATED = 0x0080,
    PTH_NOTRANSFIX = 0x0100, // made for opaque drawing
    PTH_INDEXED = 0x0200,
};

// The drawing method bits the drawing code passes.
enum : int32_t
{
    DAMETH_MASK = 1,
    DAMETH_TRANS1 = 2,
    DAMETH_TRANS2 = 3,
    DAMETH_MASKPROPS = 3,
    DAMETH_CLAMPED = 0x0004,
    DAMETH_WALL = 0x0020,
    DAMETH_INDEXED = 0x0200,
};

// The upload options between the texture makers and the uploader.
enum : int32_t
{
    UPLOAD_DOWNSIZABLE = 0x0001,
    UPLOAD_NODOWNSIZE = 0x0002,
    UPLOAD_NOTRANSFIX = 0x0004, // no alpha repair on the smaller levels
    UPLOAD_NOCOMPRESS = 0x0008,
    UPLOAD_ARTQUALITY = 0x0010, // compressed only under r_texcompr 2
    UPLOAD_HASALPHA = 0x0020,
    UPLOAD_ONEBITALPHA = 0x0040,
    UPLOAD_HASFULLBRIGHT = 0x0080,
    UPLOAD_NPOTWALL = 0x0100,
};

// One texture variant of a tile.
struct TextureCacheEntry
{
    TextureCacheEntry *next;
    TextureCacheEntry *fullbright;    // owned twin holding only the fullbright texels (flag 0x10)
    HightileReplacement *replacement; // the replacement it was made from; null for ART textures
    uint32_t glName;                  // a sheet's texture for an indexed tile placed on a sheet
    float xScale, yScale;             // replacement size / tile size (skybox face: face size / 64)
    int32_t width, height;            // replacement image size
    int16_t tile;
    uint16_t flags;
    int16_t tintFlags;
    uint8_t palette, shade, face;
};

enum : int32_t
{
    GLTEXTURE_BUCKETS = 8192,
};
extern TextureCacheEntry *textureBuckets[GLTEXTURE_BUCKETS];

// Set by the drawing code while a skybox face (1..6) is drawn; 0 otherwise.
extern int32_t glpoly_skyboxFace;
// Set while a level precache runs: only replacements are loaded.
extern int32_t glpoly_preloading;
// Set by the drawing code while a surface with the no-tile-shade flag is drawn.
extern int32_t glpoly_noTileShade;
// Set by the drawing code for a surface whose flags bit 1 forbids fullbright texels.
extern int32_t glpoly_surfaceNoFullbright;

// The record of a tile in a palette for a drawing method; null when nothing can be made.
TextureCacheEntry *glpoly_fetchTexture(int32_t tile, int32_t palette, int32_t shade, int32_t method);
TextureCacheEntry *glpoly_fetchArtTexture(int32_t tile, int32_t palette, int32_t shade, int32_t method);
// Makes and uploads an ART texture into the record (true colour, or indexed on the tile sheets).
void glpoly_makeArtTexture(int32_t tile, int32_t paletteKey, int32_t tintPalette, int32_t shade, int32_t method,
                           TextureCacheEntry *record, int32_t isNew);
// 0, -1 (cannot load this time) or -2 (bad image: the caller removes the replacement).
int32_t glpoly_makeReplacementTexture(int32_t tile, int32_t palette, int32_t face, HightileReplacement *replacement,
                                      int32_t method, TextureCacheEntry *record, int32_t isNew, int32_t tintFlags);
void glpoly_bindTileTexture(const TextureCacheEntry *record);
// Uploads BGRA (or RGBA) texels of width x height with the mip chain; picture sizes bound the repair.
void glpoly_uploadTexture(int32_t isNew, int32_t width, int32_t height, int32_t format, uint8_t *pixels,
                          int32_t pictureWidth, int32_t pictureHeight, int32_t options);
bool glpoly_isPowerOfTwo(int32_t v);
// The power of two at or above v (at most 2^30).
int32_t glpoly_nextPowerOfTwo(int32_t v);
// Whether the GL can take a picture of w x h: sides at most its largest (after r_downsize), the texture within
// IMAGE_MAX_BYTES.
bool glpoly_pictureFits(int32_t w, int32_t h);
void glpoly_setupTextureParams(int32_t method, int32_t filter);
void glpoly_setTextureFilter(uint32_t texture, int32_t filter);
void glpoly_applyTextureFilters(void);
void glpoly_refreshTextureFilters(void);
void glpoly_uploadIndexedRect(int32_t allocate, int32_t x, int32_t y, int32_t rows, int32_t columns,
                              const uint8_t *pixels);
void glpoly_uploadPaletteTexture(int32_t palette);
void glpoly_uploadPalswapSheet(int32_t palette);
void glpoly_updatePalswap(int32_t palette);
void glpoly_preloadTile(int32_t tile, int32_t palette, int32_t flags);
// Marks the records of a tile stale: palette -1 any, mask 255 any shade key... (see the invalidation rules).
void glpoly_markTileStale(int32_t tile, int32_t palette, int32_t mask);
// Marks stale by type: 0 all, 1 those without a replacement, 2 those not indexed, 3 both.
void glpoly_markStaleByType(int32_t type);
// Frees every record (and deletes its GL textures when deleteNames is set).
void glpoly_freeTextureRecords(int32_t deleteNames);
// Clears every record's pointer to a replacement that is being freed and marks those records stale.
void glpoly_forgetReplacement(const HightileReplacement *replacement);
// The record count (tests and the benchmark).
int32_t glpoly_textureRecordCount(void);

// Transparent texel repair over w x h texels (4 bytes each, alpha at byte 3), limited to the picture's area when
// clamped.
void glpoly_fixTransparency(uint8_t *texels, int32_t w, int32_t h, int32_t pictureWidth, int32_t pictureHeight,
                            int32_t clamped);
// One level of the CPU mip chain: the rounded average of the non-transparent texels of every 2 x 2 block.
void glpoly_halveLevel(const uint8_t *source, int32_t w, int32_t h, uint8_t *destination);
