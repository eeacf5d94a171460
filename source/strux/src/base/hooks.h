// Seams to subsystems that come later: the network keep-alive, the frame the engine reads, the OpenGL textures.
#pragma once

#include <cstdint>

// Services the network host once without waiting; does nothing until the network fills netKeepAliveHook.
void Net_KeepAlive(void);
extern void (*netKeepAliveHook)(void);

// The engine's orderly shutdown before a fatal exit; null until the engine life cycle fills it.
extern void (*engineShutdownHook)(void);

// The 8-bit frame that screenshots and the screen dimmer read; the renderer connects its frame target here.
struct ScreenFrame
{
    uint8_t *pixels;
    int32_t width, height, pitch;
};
// Fills the frame and returns 0, or -1 when there is no frame; null while no renderer is connected.
extern int (*screenFrameAccess)(ScreenFrame *frame);

#if THORNVEL_GL
// 0 the software renderer, 3 the OpenGL renderer; the OpenGL renderer sets it.
extern int32_t renderMode;
// The OpenGL renderer's texture seams; null until it fills them, and then called only in an OpenGL mode.
extern void (*glpoly_fetchTexture)(int32_t tile, int32_t palette, int32_t shade, int32_t methodFlags);
extern void (*glpoly_invalidateTexturesByType)(int32_t type);
extern void (*glpoly_drawScreenTint)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Reads the OpenGL frame buffer as width x height RGB rows, top row first; 0 on success.
extern int (*glpoly_readFrameRgb)(uint8_t *rgb, int32_t width, int32_t height);
// Switches the renderer to a mode (0 or 3); 0 when done. Null until the OpenGL renderer exists, and then
// only the software mode can be chosen.
extern int (*glpoly_setRenderMode)(int32_t mode);
// Prints the OpenGL driver's information.
extern void (*glpoly_printInfo)(void);
// Registers the OpenGL renderer's own console variables.
extern void (*glpoly_registerConsoleVars)(void);
#endif
