// What the definitions hand to thornvel-gl's OpenGL renderer: its definers, as hooks that the renderer sets.
#pragma once

#include <cstdint>

// The values of a model "skin", "detail", "glow", "specular" or "normal" block.
struct DefsSkinParameters
{
    int32_t kind; // the block's keyword id
    double param; // "intensity", "scale" or "detailscale"
    double specularPower;
    double specularFactor;
    int32_t flags; // 1 nocompress, 2 nodownsize, 4 forcefilter, 8 artquality
};

#if THORNVEL_GL
// Each is null until the renderer fills it; the definitions then only read and check their keywords.
// (tile, palette, file, alpha cut, x scale, y scale, specular power, specular factor, flags) -> 0 or negative.
extern int (*hightile_setReplacement)(int32_t, int32_t, const char *, float, float, float, float, float, int32_t);
// (tile, palette, six face file names, flags)
extern int (*hightile_setSkybox)(int32_t, int32_t, const char *const *, int32_t);
// (palette, red, green, blue, shade red, shade green, shade blue, flags)
extern void (*hightile_setTint)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
extern int (*hightile_removeReplacement)(int32_t, int32_t);
// The model id of an md2/md3 or voxel model file, -1 on failure.
extern int (*model_loadFile)(const char *);
// (model, scale, shade offset, z add, y offset, flags)
extern int (*model_setParameters)(int32_t, float, int32_t, float, float, int32_t);
// (model, frame name, tile, skin, smooth duration, palette)
extern int (*model_bindFrameToTile)(int32_t, const char *, int32_t, int32_t, float, int32_t);
// (model, first frame, last frame, frames per second x 1000, flags)
extern int (*model_addAnimation)(int32_t, const char *, const char *, int32_t, int32_t);
// (model, file, palette, skin number, surface, parameters)
extern int (*model_addSkin)(int32_t, const char *, int32_t, int32_t, int32_t, const DefsSkinParameters *);
// (model, tile, x add, y add, z add, angle add, flags, field of view)
extern int (*model_setHudPlacement)(int32_t, int32_t, float, float, float, int32_t, int32_t, int32_t);
extern void (*model_clearTileBinding)(int32_t);
// Frees the renderer's voxel model of a slot that the voxel loader reloads.
extern void (*voxmodel_free)(void *);
#endif
