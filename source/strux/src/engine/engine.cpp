// The engine's life cycle: pre-init, start and shutdown, the engine cvars and the start-up resets.
#include "engine.h"

#include "baselayer.h"
#include "blockstream.h"
#include "cache1d.h"
#include "collision.h"
#include "defs.h"
#include "divide.h"
#include "hooks.h"
#include "maprecords.h"
#include "palette.h"
#include "tables.h"
#include "tiles.h"
#include "util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Brings the engine up in two stages and takes it down again. Pre-init does the one-time work:
// console settings, divider tables, platform, record pointers and the shutdown hook. The start
// runs pre-init itself when the flag is still 0, then builds the tables, resets the renderer state
// and loads the palette. The settings live in plain globals that the console reaches through one
// table of records. With THORNVEL_GL set, renderer work goes through function pointers in
// glRenderer, each tested for null before its call because that renderer is optional.
int32_t engineCompatMode = 0;
int32_t enginePreInitialised = 0;

// The display and gamma settings (baselayer.h): registered here, read by the platform layer. The window position
// and the refresh-rate cap come from the configuration file.
float vid_gamma = 1.0f, vid_contrast = 1.0f, vid_brightness = 0.0f;
int32_t r_displayindex = 0, r_borderless = 2, r_windowpositioning = 1;
int32_t videoWindowPosX = 0, videoWindowPosY = 0;
int32_t videoMaxRefreshFreq = 0;

#if !THORNVEL_GL
int32_t r_fpgrouscan = 1;
#endif
int32_t r_usenewaspect = 1;
uint32_t r_screenaspect = 0;
int32_t r_novoxmips = 1;
int32_t r_voxels = 1;
int32_t r_stack_nomaskpass = 1;

// ---- the renderer state that start-up resets ----

Sprite renderSpriteStore[RENDER_SPRITE_LIST_SIZE];
Sprite *renderSpriteList = renderSpriteStore;
int32_t renderSpriteCount = 0;
int32_t renderSpriteCapacity = RENDER_SPRITE_LIST_SIZE;
int32_t engineVisibility = 512;
int32_t engineSkyVisibility = 512;

void engineResetRenderState(void)
{
    // The mip pointers are dropped, not freed, and the defined bits are cleared below, so voxels
    // have to be set up after this reset, not before it.
    memset(voxelMipData, 0, sizeof(voxelMipData));
    memset(voxelMipLock, 0, sizeof(voxelMipLock));
    // -1 means no voxel for the tile; 0 would not do, because it is a valid index into the voxel
    // tables.
    for (int32_t i = 0; i < TILE_COUNT; i++)
        tileVoxelIndex[i] = -1;
    for (int32_t i = 0; i < MAX_VOXELS; i++)
        voxelScale[i] = 65536;
    memset(voxelDefined, 0, sizeof(voxelDefined));
    engineTickClock[0] = engineTickClock[1] = engineTickClock[2] = 0;
    engineVisibility = 512;
    engineSkyVisibility = 512;
    renderSpriteCapacity = RENDER_SPRITE_LIST_SIZE;
}

// ---- calls into the modules of other subsystems ----

namespace
{

void engineLoadPalette(void)
{
    loadpalette();
}

void engineApplyBrightness(int32_t brightness)
{
    paletteSetCurrent(brightness, 0, 0);
}

void engineFreeClipMap(void)
{
    clipMapFree();
}

// What the other modules allocated for the engine. Not reached from here: the renderer's wall-drawing buffers
// and its own sky records (the renderer library sits above this one) and the command-line definitions name.
void engineReleaseModules(void)
{
    tileReleaseArtCache();
    paletteFreeAll();
    defsFreeMapHackEntries();
    defsFreeParallaxSkies();
    // Pointer and size are cleared together, so a second shutdown frees null here and no stale
    // size outlives the buffer.
    free(sharedFileBuffer);
    sharedFileBuffer = nullptr;
    sharedFileBufferSize = 0;
}

} // namespace

// ---- cvars ----

namespace
{

constexpr uint32_t CVAR_DISPLAY = CVAR_RESTARTVID;

// Each row holds name, help text, value cell, flags, minimum and maximum. The type flag has to
// match the C++ type of the cell, since the cell is passed as a bare address. The rows must
// outlive registration, because osdAddCvar is given their addresses.
const CvarRecord engineCvars[] = {
    {"lz4compressionlevel", "adjust LZ4 compression level used for savegames", &lz4CompressionLevel, CVAR_INT, 1, 32},
#if !THORNVEL_GL
    {"r_borderless", "borderless windowed mode: 0: never  1: always  2: if resolution matches desktop", &r_borderless,
     CVAR_INT | CVAR_DISPLAY, 0, 2},
    {"r_displayindex", "index of output display", &r_displayindex, CVAR_INT | CVAR_DISPLAY, 0, 10},
#endif
    {"r_usenewaspect", "enable/disable new screen aspect ratio determination code", &r_usenewaspect, CVAR_BOOL, 0, 1},
    {"r_screenaspect",
     "if using r_usenewaspect and in fullscreen, screen aspect ratio in the form XXYY, e.g. 1609 for 16:9",
     &r_screenaspect, CVAR_UINT, 0, 9999},
#if !THORNVEL_GL
    {"r_fpgrouscan", "use floating-point numbers for slope rendering", &r_fpgrouscan, CVAR_BOOL, 0, 1},
#endif
    {"r_novoxmips", "turn off/on the use of mipmaps when rendering 8-bit voxels", &r_novoxmips, CVAR_BOOL, 0, 1},
    {"r_voxels", "enable/disable automatic sprite->voxel rendering", &r_voxels, CVAR_BOOL, 0, 1},
    {"r_stack_nomaskpass", "enable/disable additional pass in stacked-sector software rendering", &r_stack_nomaskpass,
     CVAR_BOOL, 0, 1},
    {"r_windowpositioning", "enable/disable window position memory", &r_windowpositioning, CVAR_BOOL, 0, 1},
    {"vid_gamma", "adjusts gamma component of gamma ramp", &vid_gamma, CVAR_FLOAT | CVAR_FUNCPTR, 0, 10},
    {"vid_contrast", "adjusts contrast component of gamma ramp", &vid_contrast, CVAR_FLOAT | CVAR_FUNCPTR, 0, 10},
    {"vid_brightness", "adjusts brightness component of gamma ramp", &vid_brightness, CVAR_FLOAT | CVAR_FUNCPTR, 0, 10},
};

} // namespace

// The plain handler goes first, so that the code below works from the new value. When it returns
// nonzero, that result is passed on and the brightness stays as it was.
int engineGammaCvarChanged(const OsdArgs *args)
{
    int result = osdCvarHandler(args);
    if (result)
        return result;
    if (!strcasecmp(args->name, "vid_gamma") || !strcasecmp(args->name, "vid_brightness") ||
        !strcasecmp(args->name, "vid_contrast"))
    {
        // All three re-derive the brightness from vid_gamma alone. (vid_gamma - 1) x 10 is computed with the
        // product first: in single precision 1.8 then gives 8, where subtracting first leaves 7.9999995.
        float b = vid_gamma * 10.0f - 10.0f;
        // The cvar's range of 0 to 10 is wider than the brightness range, hence the clamp to
        // 0..15; fractions are cut off. A gamma of 1 or less gives 0, 1.85 gives 8.5 and so 8, and
        // 2.5 or more gives 15.
        int32_t brightness = b < 0 ? 0 : b > 15 ? 15 : (int32_t)b;
        engineApplyBrightness(brightness);
    }
    return 0;
}

#if THORNVEL_GL
static int engineSetRenderModeCommand(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    char *end = nullptr;
    // strtol leaves end at the start of the argument when it finds no digits, which is how a word
    // is told apart from a real 0.
    int32_t mode = (int32_t)strtol(args->args[0], &end, 10);
    // A word is no mode number; 4 is taken and becomes 3.
    if (end == args->args[0] || (mode != 0 && mode != 3 && mode != 4))
        return 1;
    // Without an OpenGL renderer only the software mode exists.
    if (glRenderer.glpoly_setRenderMode)
        return glRenderer.glpoly_setRenderMode(mode) ? 1 : 0;
    // Modes 3 and 4 passed the check above but need the OpenGL renderer, so they are refused here.
    if (mode != 0)
        return 1;
    renderMode = 0;
    return 0;
}

static int engineGlInfoCommand(const OsdArgs *)
{
    if (glRenderer.glpoly_printInfo)
        glRenderer.glpoly_printInfo();
    return 0;
}
#endif

void engineRegisterCvars(void)
{
    // Rows flagged CVAR_FUNCPTR get the gamma handler, which calls the plain one itself; a new
    // cvar with a side effect needs both the flag and a branch in that handler.
    for (const CvarRecord &c : engineCvars)
        osdAddCvar(&c, c.flags & CVAR_FUNCPTR ? engineGammaCvarChanged : osdCvarHandler);
#if THORNVEL_GL
    osdAddCommand("setrendermode",
                  "setrendermode <number>: sets the engine's rendering mode.\n"
                  "Mode numbers are:\n"
                  "   0 - Classic Strux software\n"
                  "   3 - Polygonal OpenGL\n",
                  engineSetRenderModeCommand);
    osdAddCommand("glinfo", "glinfo: shows OpenGL information about the current OpenGL mode", engineGlInfoCommand);
    if (glRenderer.glpoly_registerConsoleVars)
        glRenderer.glpoly_registerConsoleVars();
#endif
    for (int32_t i = 0; i < 256; i++)
        keyTranslation[i] = (uint8_t)i;
}

int engineSetError(const char *message)
{
    engineErrorText = message;
    sysWriteFormatted("ERROR: %s\n", message);
    return -1;
}

// ---- life cycle ----

int enginePreInit(void)
{
    engineRegisterCvars();
    divideTableInit();
    // A nonzero result is fatal: the message is printed and shown, then the program exits. The
    // shutdown hook is not installed yet at this point, so nothing is released here through it.
    if (initsystem())
    {
        const char *text = "Failure in initsystem()!\n";
        sysWriteFormatted("fatal_exit(%s) at %s:%d in %s()\n", text, "source/strux/src/engine", __LINE__,
                          "enginePreInit");
        sysShowMessage("Fatal Error", "%s", text);
        exit(1);
    }
    // The records are reached through these pointers, so they have to be aimed at their static
    // stores before a map is read or a sprite is listed.
    sectorArray = sectorStore;
    wallArray = wallStore;
    spriteArray = spriteStore;
    renderSpriteList = renderSpriteStore;
    spriteExtArray = spriteExtStore;
    spriteSmoothingArray = spriteSmoothingStore;
    wallBlend = wallBlendStore;
    // Zeroed first so that collecting the modes starts from an empty list.
    videoModeCount = 0;
    videoCollectModes();
    crc32MakeTables();
    engineFreeClipMap();
    // The fatal paths of the resource modules shut the engine down through this.
    engineShutdownHook = engineShutdown;
    // Set last, so that 1 means every step above has run. Only engineStart tests it; calling
    // enginePreInit directly a second time would repeat all the steps, cvar registration included.
    enginePreInitialised = 1;
    return 0;
}

int engineStart(void)
{
    // The flag survives engineShutdown, so a later start skips pre-init and redoes only the
    // tables, the resets and the palette.
    if (!enginePreInitialised)
    {
        int result = enginePreInit();
        if (result)
            return result;
    }
    engineBuildTables();
    engineResetRenderState();
    engineLoadPalette();
#if THORNVEL_GL
    // The reset runs only when the renderer reports that its hightile state is not initialised
    // yet, so state set up before the start is kept.
    if (glRenderer.hightile_initialised && glRenderer.hightile_resetAll && !glRenderer.hightile_initialised())
        glRenderer.hightile_resetAll();
    if (glRenderer.model_startup)
        glRenderer.model_startup();
#endif
    return 0;
}

// Runs by direct call or through engineShutdownHook. The renderer drops its textures, hightile
// state and models first, while the art cache and palettes still exist; engineReleaseModules frees
// those last.
void engineShutdown(void)
{
#if THORNVEL_GL
    if (glRenderer.glpoly_resetTextures)
        glRenderer.glpoly_resetTextures();
    if (glRenderer.hightile_resetAll)
        glRenderer.hightile_resetAll();
    if (glRenderer.model_resetAll)
        glRenderer.model_resetAll();
#endif
    engineReleaseModules();
}
