// Engine life cycle (pre-init, start, shutdown) and the engine's console variables.
#pragma once

#include "maprecords.h"
#include "osd.h"
#include "util.h"

#include <cstdint>

// The game stores 3 here just before engineStart; the world routines behave as for that value.
extern int32_t engineCompatMode;
// Set at the end of enginePreInit.
extern int32_t enginePreInitialised;

// The value cells of the engine cvars; "lz4compressionlevel" is lz4CompressionLevel (blockstream.h), the
// display and gamma cvars are the platform layer's settings (baselayer.h).
#if !THORNVEL_GL
extern int32_t r_fpgrouscan;
#endif
extern int32_t r_usenewaspect;
extern uint32_t r_screenaspect;
extern int32_t r_novoxmips;
extern int32_t r_voxels;
extern int32_t r_stack_nomaskpass;

// Registers the cvars, builds the divider tables, starts the platform and points the record arrays at
// their storage; 0 (a platform failure ends the program).
int enginePreInit(void);
// Pre-init when not yet done, the engine tables, the renderer resets and the palette; 0 or pre-init's result.
int engineStart(void);
// Frees what the engine allocated; the tables and the pre-initialised flag stay.
void engineShutdown(void);
// The engine cvars in their order, then the key translation table set to the identity.
void engineRegisterCvars(void);
// The gamma cvars' handler: the plain handler, then the brightness re-derived from vid_gamma.
int engineGammaCvarChanged(const OsdArgs *args);
// Stores and prints the message; returns -1.
int engineSetError(const char *message);

// ---- the renderer state that engineStart resets ----

constexpr int32_t RENDER_SPRITE_LIST_SIZE = 2560;
// The Sprite copies to draw in the current frame; each copy's owner is the index of the sprite it copies.
extern Sprite *renderSpriteList;
extern Sprite renderSpriteStore[RENDER_SPRITE_LIST_SIZE];
extern int32_t renderSpriteCount;
extern int32_t renderSpriteCapacity; // read by the game too
// Distance shading inputs (the game changes the first for lighting effects).
extern int32_t engineVisibility;
extern int32_t engineSkyVisibility;
// The resets of engineStart: the voxel tables, the engine tick clock, the visibilities, the sprite list's
// capacity.
void engineResetRenderState(void);
