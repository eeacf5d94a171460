// The OpenGL renderer's contract: every operation the shared engine code hands to it, in one table.
// thornvel leaves every entry null; in thornvel-gl the OpenGL renderer fills the table when it starts. The engine
// calls an entry only in thornvel-gl, only when it is set, and (where the entry says so) only in render mode 3.
#pragma once

#include <cstdint>

struct Sprite;

// The values of a model "skin", "detail", "glow", "specular" or "normal" block (the map blocks arrive as palettes
// 255 to 252, the detail map's parameter as 1 / scale).
struct DefsSkinParameters
{
    int32_t kind; // the block's keyword id
    double param; // "intensity", "scale" or "detailscale"
    double specularPower;
    double specularFactor;
    int32_t flags; // as for replacement textures: 0x01 nocompress, 0x02 forcefilter, 0x10 nodownsize, 0x20 artquality
};

struct GlRenderer
{
    // ---- drawing hand-offs (render mode 3 unless said otherwise) ----

    // Draws the rooms of the view that drawrooms has set up (x, y, z, angle, horizon, start sector).
    void (*glpoly_renderRooms)(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector);
    // Draws one masked wall of the masked pass (its wall segment).
    void (*glpoly_renderMaskedWall)(int16_t segment);
    // Draws one entry of renderSpriteList (face, wall and floor sprites, voxels and models).
    void (*glpoly_renderSprite)(int32_t slot);
    // Sets the blend state around the sprites of the masked pass: 0 before them, 1 after them.
    void (*glpoly_setSpriteState)(int32_t after);
    // Scans a sector for the stacked-sector start search; the number of wall runs it formed (0: none).
    int32_t (*glpoly_scanSectorQuick)(int16_t sector);
    // Draws one screen tile as rotatesprite would, the game's screen-tile id last (any OpenGL render mode).
    void (*glpoly_drawRotatedTile)(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade,
                                   uint8_t pal, int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1,
                                   int32_t cy1, int32_t cx2, int32_t cy2, int32_t uniqueId);
    // Draws built-in font text as renderPrintText would (any OpenGL render mode); 0 when drawn, non-zero when the
    // caller must draw it in software.
    int32_t (*glpoly_drawFontText)(int32_t x, int32_t y, int16_t colour, int16_t background, const char *text,
                                   uint8_t smallFont);
    // Draws a screen line between points in 1/4096 pixel in the given colour (render modes above 2).
    void (*glpoly_drawLine2D)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b);
    // Fills the current map polygon of n points (mapPolygon, polygonFill) (render modes above 2, game mode set).
    void (*glpoly_fillTexturedPolygon)(int32_t n);
    // Clears the whole screen to a palette colour.
    void (*glpoly_clearScreen)(uint8_t colour);
    // Clears the view window (inclusive corners) to a palette colour.
    void (*glpoly_clearViewArea)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
    // Draws one blended full-screen quad in the colour (the screen dimmer).
    void (*glpoly_drawScreenTint)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Fills the pixel rectangle x1..x2-1, y1..y2-1 with the colour blended at alpha a (255 opaque) (render mode 3).
    void (*glpoly_fillScreenRect)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b,
                                  uint8_t a);
    // Reads the frame buffer as width x height RGB rows, top row first; 0 on success.
    int (*glpoly_readFrameRgb)(uint8_t *rgb, int32_t width, int32_t height);

    // ---- texture cache ----

    // Finds or makes the cached texture of a tile (palette, shade, method flags); after a tile loads.
    void (*glpoly_fetchTexture)(int32_t tile, int32_t palette, int32_t shade, int32_t methodFlags);
    // The texture filtering mode (r_texfilter, 0..5), and setting it (clamped) with the filters applied at once.
    int32_t (*glpoly_textureFilterMode)(void);
    void (*glpoly_setTextureFilterMode)(int32_t mode);
    // Marks cached textures stale: 0 all, 1 those without a replacement, 2 those without flag 0x200, 3 both.
    void (*glpoly_invalidateTexturesByType)(int32_t type);
    // Marks the cached textures of a tile stale after the renderer drew into it.
    void (*glpoly_invalidateTile)(int32_t tile);
    // Forgets every cached sprite drawing (any render mode); the map loader calls it after clearing the counters.
    void (*glpoly_resetSpriteCache)(void);
    // Loads a tile's replacement (and model skins) for a palette while a level is entered; flags bit 0: masked.
    void (*glpoly_preloadTile)(int32_t tile, int32_t palette, int32_t flags);
    // Marks a tile's textures stale for a palette (-1 all) and mask (bit 0 repeating, bit 4 clamped).
    void (*tileInvalidateTextures)(int32_t tile, int32_t palette, int32_t mask);
    // Copies a changed shade table into the palswap sheet.
    void (*glpoly_updatePalswap)(int32_t palette);
    // Deletes and recreates the texture cache files (the texture-quality change).
    void (*texcache_discardAndReopen)(void);
    // Names the texture cache data file "<mod directory>/textures".
    void (*texcache_setModDirectory)(const char *directory);

    // ---- definitions (the .def keywords; thornvel reads and checks them only) ----

    // (tile, palette, file, alpha cut, x scale, y scale, specular power, specular factor, flags) -> 0 or negative.
    int (*hightile_setReplacement)(int32_t, int32_t, const char *, float, float, float, float, float, int32_t);
    // (tile, palette, six face file names, flags) -> 0 or negative: a six-face skybox.
    int (*hightile_setSkybox)(int32_t, int32_t, const char *const *, int32_t);
    // (palette, red, green, blue, shade red, shade green, shade blue, flags): the tint of replacement textures.
    void (*hightile_setTint)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    // (tile, palette) -> 0 or negative: removes a replacement texture.
    int (*hightile_removeReplacement)(int32_t, int32_t);
    // Frees every replacement and skybox, whitens the tints (engine start when never set up, shutdown).
    void (*hightile_resetAll)(void);
    // 1 once the replacement tables have been set up.
    int32_t (*hightile_initialised)(void);
    // The model id of an md2/md3 or voxel model file, -1 on failure.
    int (*model_loadFile)(const char *);
    // (model, scale, shade offset, z add, y offset, flags) -> 0 or negative.
    int (*model_setParameters)(int32_t, float, int32_t, float, float, int32_t);
    // (model, frame name, tile, skin, smooth duration, palette) -> 0 or negative.
    int (*model_bindFrameToTile)(int32_t, const char *, int32_t, int32_t, float, int32_t);
    // (model, first frame, last frame, frames per millisecond in 16.16 (fps x 65.536), flags) -> 0 or negative.
    int (*model_addAnimation)(int32_t, const char *, const char *, int32_t, int32_t);
    // (model, file, palette, skin number, surface, parameters) -> 0 or negative.
    int (*model_addSkin)(int32_t, const char *, int32_t, int32_t, int32_t, const DefsSkinParameters *);
    // (model, tile, x add, y add, z add, angle add, flags, field of view) -> 0 or negative.
    int (*model_setHudPlacement)(int32_t, int32_t, float, float, float, int32_t, int32_t, int32_t);
    // Removes a tile's model and HUD bindings.
    void (*model_clearTileBinding)(int32_t);
    // Frees a model whose definition had errors and every binding to it; the last model also leaves the count.
    int (*model_undefine)(int32_t);
    // Sets the model tables up (engine start).
    void (*model_startup)(void);
    // Frees every model and clears the bindings (engine shutdown).
    void (*model_resetAll)(void);
    // Frees the voxel model of a slot that the voxel loader reloads (null does nothing).
    void (*voxmodel_free)(void *);
    // A new voxel model of a ".vox", ".kvx" or ".kv6" file, or null (the GL mode entry converts the engine's voxels).
    void *(*voxmodel_loadFile)(const char *);
    // Draws a display sprite as the voxel model; 1 when drawn, 0 when skipped.
    int32_t (*voxmodel_draw)(void *, Sprite *);

    // ---- the platform layer's mode set and presentation (thornvel-gl's SDL 1.2 layer calls these) ----

    // Reads the driver's capabilities after every GL mode set.
    void (*videoDetectGLCapabilities)(void);
    // (Re)creates the 8-bit frame shown through GL for the render size; 0 on success.
    int (*frameShaderInit)(int32_t width, int32_t height);
    // Frees the 8-bit frame and its GL resources.
    void (*frameShaderDestroy)(void);
    // Uploads the faded palette (256 x red, green, blue, ignored byte).
    void (*frameShaderSetPalette)(const uint8_t *palette);
    // Draws the 8-bit frame through the palette into the back buffer. While null, frames go through an SDL
    // surface and only 8-bit modes are offered.
    void (*frameShaderPresent)(void);
    // The 8-bit frame shown through GL; null before it exists.
    uint8_t *(*frameShaderBuffer)(void);

    // ---- console ----

    // Switches the renderer to mode 0 or 3; 0 when done. While null only the software mode can be chosen.
    int (*glpoly_setRenderMode)(int32_t mode);
    // Prints the OpenGL driver's information (the glinfo command).
    void (*glpoly_printInfo)(void);
    // Registers the OpenGL renderer's own console variables, after the engine's.
    void (*glpoly_registerConsoleVars)(void);

    // ---- start, reset and render mode ----

    // Starts the renderer after a GL mode set above 8 bits per pixel (after glpoly_resetTextures).
    void (*glpoly_initRenderer)(void);
    // Deletes every cached GL texture; the first call of the run only prepares the cache.
    void (*glpoly_resetTextures)(void);
    // The view roll in 2048ths of a turn, read by the GL projection.
    void (*renderSetViewRoll)(int32_t angle);
    // Render mode 0 at 8 bits per pixel, else 3 with the vertex state re-established; returns 0.
    int (*videoSyncRenderModeToBpp)(void);
};
extern GlRenderer glRenderer;

#if THORNVEL_GL
// 0 the software renderer, 3 the OpenGL renderer; the OpenGL renderer sets it.
extern int32_t renderMode;
// Non-zero turns the OpenGL renderer's fog off; the environment's STRUX_NOFOG sets it at start-up.
extern int32_t r_nofog;
// The GL render mode a mode set above 8 bits per pixel restores; 3.
extern int32_t lastGLRenderMode;
// The game's vidmode command, which changes the colour depth and sets the mode; null until the game sets it.
struct OsdArgs;
extern int (*videoModeCommandHook)(const OsdArgs *args);
#endif
