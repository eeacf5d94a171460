// Stacked-sector drawing: the levels seen through stacked ceilings and floors, drawn farthest first, each with
// its own masked pass and the sprites routed to it; the viewer's level last.
#pragma once

#include "maprecords.h"

#include <cstdint>

constexpr int32_t STACK_LEVEL_SLOTS = 17; // 0..7 above (through ceilings), 8 the viewer's level, 9..16 below
constexpr int32_t STACK_LEVEL_SPRITES = 2560;
constexpr int32_t STACK_VIEWER_LEVEL = 8;
// The picture that hides a stacked ceiling or floor while the level behind it is drawn.
constexpr int16_t STACK_HIDDEN_PICTURE = 13;

// Entry kinds of the level sprite lists (bits 14 and 15; the sprite number in bits 0..13).
constexpr uint16_t STACK_SPRITE_PLAIN = 0x0000;    // collected at this level outside any group pass
constexpr uint16_t STACK_SPRITE_UP = 0x4000;       // collected below, reaching up through a stacked ceiling
constexpr uint16_t STACK_SPRITE_DOWN = 0x8000;     // collected above, reaching down through a stacked floor
constexpr uint16_t STACK_SPRITE_IN_GROUP = 0xC000; // collected while group renderStackLevelSpriteGroups[] was scanned

extern uint16_t renderStackLevelSprites[STACK_LEVEL_SLOTS][STACK_LEVEL_SPRITES];
extern uint8_t renderStackLevelSpriteGroups[STACK_LEVEL_SLOTS][STACK_LEVEL_SPRITES];
extern uint16_t renderStackLevelSpriteCounts[STACK_LEVEL_SLOTS];

// Per group: the sector the space beyond it is drawn from (-1 none) and its distance key (low 16 bits).
extern int16_t renderStackGroupSector[256];
extern int16_t renderStackGroupDistance[256];

// The game's sprite hook, called before each level's masked pass: (x, y, z, angle 0..2047, smoothing).
typedef void (*StackSpriteHook)(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t smoothing);

// Starts a view; nothing on a map without stacked-sector groups.
void renderStackPrepare(void);
// Draws the levels beyond the groups that the view's drawrooms pass saw, then the viewer's level (mirror: the
// value that pass returned). Its masked pass is left to the caller.
void renderStackDrawLevels(StackSpriteHook hook, int16_t sector, int32_t mirror, int32_t smoothing);
// Appends the current level's sprites to renderSpriteList.
void renderStackCopyLevelSprites(void);
// mode 0 hides the pictures of the group's ceilings (side 0) or floors (side 1) behind tile 13, mode 1 restores them.
void renderStackSetGroupPictures(int32_t group, int32_t side, int32_t mode);
// For qsort: orders group numbers by decreasing distance key.
int renderStackCompareGroups(const void *a, const void *b);
