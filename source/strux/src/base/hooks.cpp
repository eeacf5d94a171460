// Seams to subsystems that come later; each stays empty until its owner fills it.
#include "hooks.h"

void (*netKeepAliveHook)(void) = nullptr;
void (*engineShutdownHook)(void) = nullptr;
int (*screenFrameAccess)(ScreenFrame *frame) = nullptr;

void Net_KeepAlive(void)
{
    if (netKeepAliveHook)
        netKeepAliveHook();
}

#if THORNVEL_GL
int32_t renderMode = 0;
void (*glpoly_fetchTexture)(int32_t tile, int32_t palette, int32_t shade, int32_t methodFlags) = nullptr;
void (*glpoly_invalidateTexturesByType)(int32_t type) = nullptr;
void (*glpoly_drawScreenTint)(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = nullptr;
int (*glpoly_readFrameRgb)(uint8_t *rgb, int32_t width, int32_t height) = nullptr;
int (*glpoly_setRenderMode)(int32_t mode) = nullptr;
void (*glpoly_printInfo)(void) = nullptr;
void (*glpoly_registerConsoleVars)(void) = nullptr;
#endif
