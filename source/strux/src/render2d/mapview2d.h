// The line-drawn two-dimensional map view: grid, walls, sprite markers, the viewer arrow, the tilted side view.
#pragma once

#include "maprecords.h"
#include "render2d.h"

#include <cstdint>

// How far out the grid reaches in map units, either way from 0.
constexpr int32_t MAP_GRID_EXTENT = 131072;
// Depth-key index of sprite i; walls use their own index.
constexpr int32_t SIDE_SPRITE_ITEM = 16384;

// The drawing area's centre (the two-dimensional video mode sets it).
extern int32_t render2dCentreX, render2dCentreY;

// Side view: the switch, the tilt angle and elevation (2048ths), and what the set-up derives from them.
extern int32_t render2dSideView;
extern int16_t render2dSideAngle;
extern int32_t render2dSideElevation;
extern int32_t render2dSinE, render2dCosE, render2dDepthQx, render2dDepthQy, render2dDepthQz;

// Hidden layers of stacked sectors: per-wall and per-sector bitmaps and the wall count.
extern uint8_t render2dGreyWallBits[MAX_WALLS / 8];
extern int32_t render2dGreyWallCount;
extern uint8_t render2dHiddenSectorBits[MAX_SECTORS / 8];

// Selection state of an editing front end: highlighted sprites, the items under the cursor, the editor flag,
// the display switches (cstat-based colours and hitscan walls; wall facing ticks).
extern uint8_t render2dHighlightBits[MAX_SPRITES / 8];
extern int32_t render2dHighlightCount;
extern int32_t render2dCursorWall, render2dCursorSprite;
extern int32_t render2dEditorFlag;
extern int32_t render2dShowCstat, render2dShowWallDirections;

// Side-view depth keys (wall i at i, sprite i at SIDE_SPRITE_ITEM + i), the sort list and the first screen
// point of each wall drawn in side view.
extern int32_t render2dDepthKeys[SIDE_SPRITE_ITEM + MAX_SPRITES];
extern int16_t render2dSortList[MAX_WALLS + MAX_SPRITES];
extern int32_t render2dSortCount;
extern int32_t render2dWallScreenPoints[MAX_WALLS][2];

// Per tile the marker colour found from its pixels, 0 until computed.
extern uint8_t render2dTileColours[MAX_TILES];

void render2dMapView(const WorldPosition *position, int16_t sector, int16_t angle, int32_t zoom, int16_t gridLevel);
void render2dGrid(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t zoom, int16_t gridLevel);
// The grid only when the level is above 0.
void render2dGridIfLevel(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t zoom, int16_t gridLevel);
// Flags: bit 0 grey, bit 1 layered.
void render2dWall(int32_t wall, int32_t x, int32_t y, int32_t z, int32_t zoom, int32_t flags);
void render2dSprite(int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t zoom);
int32_t render2dSpriteColour(int32_t sprite);

void render2dSideSetup(void);
// The set-up only when the side view is on.
void render2dSideSetupIfEnabled(void);
void render2dScreenPoint(int32_t *outX, int32_t *outY, int32_t dx, int32_t dy, int32_t zoom);
int32_t render2dSideHeight(int32_t h, int32_t zoom);
int32_t render2dSideScaleY(int32_t v);
// 0 with the point, 1 when the elevation's sine is 0.
int32_t render2dSideHeightPoint(int32_t *outX, int32_t *outY, int32_t h);
int32_t render2dSideDepthKey(int32_t item, int32_t sector);
// Two int16 items by ascending key: -1, 0 or 1.
int render2dSideCompare(const void *a, const void *b);
