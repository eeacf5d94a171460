// Renderer and voxel state that engineStart and the map reader reset; the renderer's modules take it over.
#pragma once

#include "maprecords.h"

#include <cstdint>

constexpr int32_t MAX_VOXELS = 1024;
constexpr int32_t VOXEL_MIP_LEVELS = 5;
constexpr int32_t RENDER_SPRITE_LIST_SIZE = 2560;

// The Sprite copies to draw in the current frame; each copy's owner is the index of the sprite it copies.
extern Sprite *renderSpriteList;
extern Sprite renderSpriteStore[RENDER_SPRITE_LIST_SIZE];
extern int32_t renderSpriteCount;
extern int32_t renderSpriteCapacity; // read by the game too

// A value that the projection set-up derives; -1 until first computed.
extern int32_t renderProjectionDerived;
// The 320 x 200 screen-coordinate scale and offset of the screen-tile coordinate transform.
extern int32_t rotatespriteCoordScale;
extern int32_t rotatespriteCoordOffset;
// The screen-tile identifier that the weapon drawing sets and the screen-tile drawer reads.
extern int32_t rotatespriteUniqueId;
// A renderer byte flag that start-up clears.
extern uint8_t renderStartFlag;
// Two masked-pass values that start-up sets to 0 and -1.
extern int32_t renderMaskedPassValue0;
extern int32_t renderMaskedPassValue1;
// Distance shading inputs (the game changes the first for lighting effects).
extern int32_t engineVisibility;
extern int32_t engineSkyVisibility;

// Voxel models: five detail levels per voxel with their cache locks, the tile-to-voxel table, the scales
// and the set of defined voxels.
extern uint8_t *voxelMipData[MAX_VOXELS][VOXEL_MIP_LEVELS];
extern uint8_t voxelMipLock[MAX_VOXELS][VOXEL_MIP_LEVELS];
extern int16_t tileVoxelIndex[MAX_TILES];
extern int32_t voxelScale[MAX_VOXELS];
extern uint8_t voxelDefined[MAX_VOXELS / 8];

// Sectors the game's overhead map shows (set by the game, cleared by the map reader).
extern uint8_t automapSectorSeen[MAX_SECTORS / 8];
// Per-wall and per-sprite marks that the map reader clears.
extern uint8_t mapWallMarks[MAX_WALLS / 8];
extern uint8_t mapSpriteMarks[MAX_SPRITES / 8];

// The resets of engineStart's renderer and voxel state, with the start-up values.
void engineResetRenderState(void);
