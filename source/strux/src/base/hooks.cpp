// Seams to other subsystems; each stays null until its owner fills it.
#include "hooks.h"

// Defines the function pointers and shared variables through which other subsystems connect. The
// hooks and the renderer table start null, so a caller has to test an entry before calling it, as
// Net_KeepAlive does.
void (*netKeepAliveHook)(void) = nullptr;
void (*engineShutdownHook)(void) = nullptr;
int (*screenFrameAccess)(ScreenFrame *frame) = nullptr;
#if THORNVEL_GL
int32_t modelAnimClock = 0;
uint8_t modelAnimPaused = 0;
#endif
GlRenderer glRenderer = {};
#if THORNVEL_GL
int32_t renderMode = 0;
int32_t r_nofog = 0;
int32_t lastGLRenderMode = 3;
int (*videoModeCommandHook)(const OsdArgs *args) = nullptr;
int32_t (*model_tileForPalette)(int32_t tile, int32_t palette) = nullptr;
int32_t (*model_entryHasModel)(int32_t entry) = nullptr;
void (*glpoly_setFogUniformHook)(uint8_t flag) = nullptr;
int32_t (*model_draw)(Sprite *sprite) = nullptr;
int32_t (*voxmodel_draw)(void *model, Sprite *sprite) = nullptr;
#endif

void Net_KeepAlive(void)
{
    // With no network connected this returns at once, so callers need no test.
    if (netKeepAliveHook)
        netKeepAliveHook();
}
