// Voxel models of thornvel-gl's OpenGL renderer: ".vox", KVX and KV6 files turned into merged textured quads with
// one texture atlas per model, per-palette textures, and the drawing of a voxel sprite.
#pragma once

#include "glmodel.h"

#include <cstdint>

struct Sprite;

enum : int32_t
{
    VOXMODEL_PALETTES = 256,
    VOXMODEL_DIRECTIONS = 6,    // -x, +x, -y, +y, -z, +z
    VOXMODEL_MAX_SIDE = 32767,  // grid corners are int16
    VOXMODEL_MAX_ATLAS = 16384, // texel coordinates are int16
};
// The most cells a model may have (256 cubed): the solid bitmap and the texel lists are sized from it.
constexpr int64_t VOXMODEL_MAX_CELLS = (int64_t)1 << 24;
// The largest voxel file read (a full 256-cubed model fits); it bounds the KVX hash from its byte count.
constexpr int64_t VOXMODEL_MAX_FILE = (int64_t)32 << 20;

// One corner of a quad: a voxel grid corner and its texel in the atlas.
struct VoxelVertex
{
    int16_t x, y, z, u, v;
};
static_assert(sizeof(VoxelVertex) == 10, "a voxel vertex is five int16");

// Vertex 3 is vertex 0 + vertex 2 - vertex 1.
struct VoxelQuad
{
    VoxelVertex v[4];
};
static_assert(sizeof(VoxelQuad) == 40, "a voxel quad is four vertices");

// Lives from its load to model_resetAll (or the engine voxel slot's reload).
struct VoxelModel
{
    ModelBase base;     // kind 1
    uint32_t *textures; // owned: a GL name per palette, 0 until made
    VoxelQuad *quads;   // owned, grouped by direction
    int32_t quadCount;
    int32_t firstQuad[VOXMODEL_DIRECTIONS + 1]; // -1 when a direction has none; the last is the quad count
    int32_t *texels; // owned: width x height; bits 24-31 palette index, then red, green, blue
    int32_t textureWidth, textureHeight;
    int32_t xSize, ySize, zSize;
    float pivot[3];
    int32_t paletteBased; // 1 for ".vox" and KVX, 0 for KV6
};

// A new voxel model, or null when the name has no voxel extension or the file cannot be read or is refused.
VoxelModel *voxmodel_loadFile(const char *fileName);
// Loads a voxel image from memory; the name's extension picks the format. Null when refused (with a message).
VoxelModel *voxmodel_readMemory(const uint8_t *data, int64_t length, const char *name);
// 1 when drawn, 0 when skipped (no model, floor-aligned sprite); the voxmodel_draw hook's work.
int32_t voxmodel_drawSprite(VoxelModel *model, Sprite *sprite);
// The GL name of a new texture of the texels for the palette.
uint32_t voxmodel_makeTexture(const int32_t *texels, int32_t width, int32_t height, int32_t paletteBased,
                              int32_t palette);
// Frees the texels, quads, texture-name array and record (the GL textures go with model_freeTextures).
void voxmodel_free(VoxelModel *model);
// Deletes one model's per-palette textures.
void voxmodel_deleteTextures(VoxelModel *model);
// Fills the voxel entries of glRenderer, voxmodelEntries and the voxmodel_draw hook.
void voxmodel_install(void);
