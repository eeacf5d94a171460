// The model list of thornvel-gl's OpenGL renderer: md2 and md3 models (kept in the md3 form) beside the voxel
// models, the tile-to-model bindings with their palette variants and HUD placements, animation, skins, and the
// sprite matrix that the model and voxel drawers share.
#pragma once

#include <cstdint>

struct Sprite;
struct SpriteExt;
struct SpriteSmoothing;

enum : int32_t
{
    MODEL_KIND_VOXEL = 1,
    MODEL_KIND_MD3 = 3,
    MODEL_TILES = 30720,
    MODEL_BINDINGS = 34560,      // the tiles, then the extra entries of palette variants
    MODEL_LAST_BINDING = 34559,  // where bindings go once the extra entries run out
    MODEL_SPRITE_STATES = 16640, // per-sprite animation records; higher owners share the last
    MODEL_LIST_STEP = 256,
    MODEL_SKIN_SLOTS = 32,           // one skin texture per tint-effect combination
    MODEL_MAX_SURFACE_VERTS = 65536, // drawn through 16-bit indices
};

// ---- file records (little-endian on disk) ----

struct Md3Header
{
    char ident[4];   // "IDP3"
    int32_t version; // 15
    char name[64];   // replaced by the file path at load
    int32_t flags, frameCount, tagCount, surfaceCount, skinCount;
    int32_t frameOffset, tagOffset, surfaceOffset, endOffset;
};
static_assert(sizeof(Md3Header) == 108, "the md3 header is 108 bytes");

struct Md3Frame
{
    float min[3], max[3], origin[3];
    float radius;
    char name[16]; // not always terminated
};
static_assert(sizeof(Md3Frame) == 56, "an md3 frame is 56 bytes");

struct Md3Tag
{
    char name[64];
    float origin[3];
    float axis[3][3];
};
static_assert(sizeof(Md3Tag) == 112, "an md3 tag is 112 bytes");

// Offsets count from the surface's own start.
struct Md3SurfaceHeader
{
    char ident[4];
    char name[64];
    int32_t flags, frameCount, shaderCount, vertexCount, triangleCount;
    int32_t triangleOffset, shaderOffset, uvOffset, vertexOffset, endOffset;
};
static_assert(sizeof(Md3SurfaceHeader) == 108, "an md3 surface header is 108 bytes");

struct Md3Shader
{
    char name[64];
    int32_t index;
};
static_assert(sizeof(Md3Shader) == 68, "an md3 shader is 68 bytes");

struct Md3Triangle
{
    int32_t v[3];
};
static_assert(sizeof(Md3Triangle) == 12, "an md3 triangle is 12 bytes");

struct Md3TexCoord
{
    float s, t;
};
static_assert(sizeof(Md3TexCoord) == 8, "an md3 texture coordinate is 8 bytes");

// Positions in 1/64 units.
struct Md3Vertex
{
    int16_t x, y, z;
    uint16_t normal;
};
static_assert(sizeof(Md3Vertex) == 8, "an md3 vertex is 8 bytes");

struct Md2Header
{
    char ident[4];   // "IDP2"
    int32_t version; // 8
    int32_t skinWidth, skinHeight, frameSize, skinCount, vertexCount, uvCount, triangleCount, glCommandCount,
        frameCount;
    int32_t skinOffset, uvOffset, triangleOffset, frameOffset, glCommandOffset, endOffset;
};
static_assert(sizeof(Md2Header) == 68, "the md2 header is 68 bytes");

// The head of an md2 frame; frame-size bytes in all, the packed vertices (x, y, z, normal index) follow.
struct Md2FrameHead
{
    float scale[3], translate[3];
    char name[16];
};
static_assert(sizeof(Md2FrameHead) == 40, "an md2 frame head is 40 bytes");

struct Md2Triangle
{
    uint16_t v[3], uv[3];
};
static_assert(sizeof(Md2Triangle) == 12, "an md2 triangle is 12 bytes");

// ---- the model list ----

// The fields every model kind starts with (the voxel record too); model_setParameters sets them.
struct ModelBase
{
    int32_t kind;
    int32_t shadeOffset;
    float baseScale; // 0.01 for md2 and md3, 1.0 for voxels
    float scale, zAdd, yOffset;
    int32_t flags; // bit 0: drawn without the palette's tint
};

struct ModelAnimation
{
    int32_t firstFrame, lastFrame;
    int32_t speed; // frames per millisecond, 16.16
    int32_t flags; // bit 0: play once and stay on the last frame
    ModelAnimation *next;
};

struct ModelSkin
{
    uint8_t palette;
    uint8_t flags; // 0x01 nocompress, 0x02 forcefilter, 0x10 nodownsize, 0x20 artquality
    int32_t skinNumber, surface;
    char *fileName; // owned; emptied when the file was not found
    uint32_t textures[MODEL_SKIN_SLOTS];
    ModelSkin *next;
    float param; // detail scale or intensity
    float specularPower, specularFactor;
};

struct Md3Surface
{
    Md3SurfaceHeader header;
    uint8_t *block; // owned: the four arrays below
    Md3Triangle *triangles;
    Md3Shader *shaders;
    Md3TexCoord *uv;
    Md3Vertex *vertices; // frame-major: frame f's vertex v at f x vertex count + v
};

struct Md3Model
{
    ModelBase base;
    int32_t frameCount;
    int32_t currentFrame, nextFrame; // written by the animation step for each draw
    float interpolation;
    int32_t hasAlpha; // from the first skin loaded
    ModelAnimation *animations;
    ModelSkin *skins;
    int32_t skinUvMarker; // 0 until a skin scaled the texture coordinates, then its number + 1
    Md3Header header;
    Md3Frame *frames;
    Md3Tag *tags;
    Md3Surface *surfaces;
    float *md2Transforms; // md2 models: scale x, y, z, translate x, y, z per frame
    // Drawing scratch for the largest surface.
    uint32_t *triangleOrder;
    uint16_t *indices;
    float *depthKeys;
    uint32_t *surfaceBuffers; // GL buffers of the surfaces' texture coordinates; null until first drawn
};

// Owned by a binding; the second slot serves y-flipped screen tiles.
struct HudModelPlacement
{
    float xAdd, yAdd, zAdd;
    int16_t angleAdd; // stored with 2048 added
    int16_t flags;    // 0x1 hide, 0x2 no bobbing (ignore the screen position), 0x4 flipped, 0x8 no depth test
    int16_t fov;      // -1 when not given
};

struct ModelTileBinding
{
    int16_t modelId; // -1 none
    int16_t frame;
    int16_t next;            // the next palette variant, -1 none
    uint16_t smoothDuration; // seconds x 65535
    HudModelPlacement *hud[2];
    uint8_t skinNumber;
    uint8_t palette;
};

// Live from the first definition (or engine start) to model_resetAll.
extern ModelBase **modelList;
extern int32_t modelCount, modelCapacity;
extern int32_t modelsInitialised;
extern ModelTileBinding modelTileBindings[MODEL_BINDINGS];
extern int32_t modelExtraEntries; // the next extra entry; starts at 30720
// The largest vertex and triangle counts of any loaded surface: they size the shared drawing buffers.
extern int32_t modelMaxVertices, modelMaxTriangles;

// The voxel model code's share of the list; each entry is null until that code fills it.
struct VoxmodelEntries
{
    ModelBase *(*loadFile)(const char *fileName); // a new voxel model, or null when the file is none
    void (*deleteTextures)(ModelBase *model);     // one voxel model's per-palette textures
    void (*deleteEngineTextures)(void);           // those of every voxel of the engine's voxel table
};
extern VoxmodelEntries voxmodelEntries;

// The model clock's sprite records: the extension (animation start, current animation) and the smoothing
// record of a display sprite's owner (owners above the last record share it).
SpriteExt *model_spriteExt(int32_t owner);
SpriteSmoothing *model_spriteSmoothing(int32_t owner);

// ---- definitions ----

// The model id, or -1 when the file cannot be opened or is no model.
int32_t model_loadFile(const char *fileName);
// Loads an md2 or md3 image from memory (name: the file path); null when refused.
Md3Model *model_readMemory(const uint8_t *data, int64_t length, const char *name);
// Registers a model at the end of the list; its id.
int32_t model_register(ModelBase *model);
// 0; -1 bad model.
int32_t model_setParameters(int32_t model, float scale, int32_t shadeOffset, float zAdd, float yOffset, int32_t flags);
// The frame index (0 for voxels); -1 bad model, -2 bad tile, -3 no such frame.
int32_t model_bindFrameToTile(int32_t model, const char *frameName, int32_t tile, int32_t skinNumber,
                              float smoothDuration, int32_t palette);
// 0; -1 bad model, -2 no first frame, -3 no last frame or one before the first.
int32_t model_addAnimation(int32_t model, const char *firstFrame, const char *lastFrame, int32_t speed, int32_t flags);
// 0; -1 bad model, -2 no file name, -3 palette above 255.
int32_t model_addSkin(int32_t model, const char *fileName, int32_t palette, int32_t skinNumber, int32_t surface,
                      float param, float specularPower, float specularFactor, int32_t flags);
// 0; -1 bad model, -2 bad tile.
int32_t model_setHudPlacement(int32_t model, int32_t tile, float xAdd, float yAdd, float zAdd, int32_t angleAdd,
                              int32_t flags, int32_t fov);
// 0; -1 bad tile.
int32_t model_clearTileBinding(int32_t tile);
// 0; -1 bad model: clears every binding to it and frees it.
int32_t model_undefine(int32_t model);
// The binding entry of the tile for the palette, else the tile itself (model_tileForPalette's work).
int32_t model_paletteEntry(int32_t tile, int32_t palette);
// Non-zero when models are on and initialised and a model is bound to the entry (model_entryHasModel's work).
int32_t model_entryBound(int32_t entry);
// The placement a screen tile draws as a model: the entry of (tile, palette) with a model and a frame, its
// placement for the flip (0 or 1); null when there is none or it is hidden.
const HudModelPlacement *model_screenPlacement(int32_t tile, int32_t palette, int32_t flipped);
// The first frame of that name (case-sensitive), or the frame count.
int32_t model_frameIndex(const Md3Model *model, const char *name);
// The animation step: the model's current and next frames and interpolation for the sprite.
void model_updateAnimation(Md3Model *model, const Sprite *sprite, int32_t palette);
void model_resetAll(void);
void model_startup(void);
// Deletes the GL textures of all models (md skins kept when keepMd is set) and of the engine's voxels.
void model_freeTextures(int32_t keepMd);
// Deletes the models' GL buffers and the shared buffers.
void model_freeBuffers(void);
// Clears every md skin's reference to the GL texture.
void model_forgetTexture(uint32_t name);
// Re-applies the texture filter to every skin texture.
void model_applyTextureFilters(void);
// Loads the skins of the tile's model for the palette (the level preload).
void model_preloadSkins(int32_t tile, int32_t palette);

// ---- drawing ----

// 1 when drawn; 0 when the bound model is neither md3 nor voxel (a voxel model gives voxmodel_draw's result).
int32_t model_drawSprite(Sprite *sprite);
// The bound GL texture of the skin for (number, palette, surface), or 0.
uint32_t model_loadSkin(Md3Model *model, int32_t skinNumber, int32_t palette, int32_t surface);
void model_growBuffers(void);
// Deletes the shared buffer pairs (their count becomes 0).
void model_freeSharedBuffers(void);
// Frees the shared vertex scratch array (its size becomes 0).
void model_freeDrawScratch(void);
// The sprite's model-view matrix (column-major) for translation t and scale k; elements 3, 7, 11 and 15 are
// left to the caller.
void model_spriteMatrix(const Sprite *sprite, const float *t, float k, float *m);
// Immediate triangles when indexOut is null (a texture coordinate on every unit whose bit is set in unitMask,
// bit 0 unit 0), else the 16-bit indices (last triangle first, or in sortOrder).
void model_drawTriangles(const Md3Surface *surface, uint16_t *indexOut, int32_t unitMask, const uint32_t *sortOrder);

// Fills the model entries of glRenderer and the model hooks.
void model_install(void);
