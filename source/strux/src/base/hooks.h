// Seams to other subsystems: the network keep-alive, the engine's fatal shutdown, the frame the engine reads,
// and the OpenGL renderer's table (glrenderer.h). Each stays null until its owner fills it.
#pragma once

#include "glrenderer.h"

#include <cstdint>

struct Sprite;

// Services the network host once without waiting; does nothing until the network fills netKeepAliveHook.
void Net_KeepAlive(void);
extern void (*netKeepAliveHook)(void);

// The engine's orderly shutdown before a fatal exit; null until enginePreInit fills it.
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
// The model clock: milliseconds of the system tick counter, taken once per presented frame.
extern int32_t modelAnimClock;
// Set by the frame overlays every frame while the game stands still: no animation start then catches up.
extern uint8_t modelAnimPaused;
#endif

#if THORNVEL_GL
// The model seams of the game's drawing, beside renderMode; null until the model code fills them (no sprite is
// then drawn as a model). The entry of the tile's alternate-palette model chain whose palette matches, else the
// tile itself:
extern int32_t (*model_tileForPalette)(int32_t tile, int32_t palette);
// Non-zero when models are enabled and one is bound to an entry that model_tileForPalette gave.
extern int32_t (*model_entryHasModel)(int32_t entry);
// Sets the palette program's fog switch (0 to 255) when that program is current, and remembers it.
extern void (*glpoly_setFogUniformHook)(uint8_t flag);
// Draws a display sprite as its bound md2/md3 model; non-zero when it drew. Null until the model code starts.
extern int32_t (*model_draw)(Sprite *sprite);
// Draws a display sprite as a voxel model (an entry of defsVoxelModels); non-zero when it drew.
extern int32_t (*voxmodel_draw)(void *model, Sprite *sprite);
#endif
