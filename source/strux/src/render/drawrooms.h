// The 3D view pass: drawrooms, the sector scan into wall segments and bunches, bunch drawing, flat planes.
#pragma once

#include "maprecords.h"

#include <cstdint>

constexpr int32_t MAX_WALL_SEGMENTS = 6144;
constexpr int32_t MAX_WALL_BUNCHES = 6144;
constexpr int32_t MAX_SPRITE_CLIP_RECORDS = 6144;
constexpr int32_t MAX_MASKED_WALLS = 6144;
constexpr int32_t SCAN_STACK_SIZE = 256;

// Visible wall segments of the current frame (parallel arrays), valid until the next drawrooms.
struct WallSegmentArrays
{
    int16_t wall[MAX_WALL_SEGMENTS];
    int16_t sector[MAX_WALL_SEGMENTS];
    int32_t x1[MAX_WALL_SEGMENTS], x2[MAX_WALL_SEGMENTS]; // window columns, inclusive
    int32_t depth1[MAX_WALL_SEGMENTS], depth2[MAX_WALL_SEGMENTS];
    int32_t viewX1[MAX_WALL_SEGMENTS], viewY1[MAX_WALL_SEGMENTS]; // end points in view space, unclipped
    int32_t viewX2[MAX_WALL_SEGMENTS], viewY2[MAX_WALL_SEGMENTS];
    int16_t next[MAX_WALL_SEGMENTS]; // -1 ends a bunch
};
extern WallSegmentArrays wallSegments;
extern int16_t renderSegmentCount;

struct WallBunchArrays
{
    int16_t first[MAX_WALL_BUNCHES];
    int16_t last[MAX_WALL_BUNCHES];
};
extern WallBunchArrays wallBunches;
extern int16_t renderBunchCount;
extern uint8_t renderBunchDone[MAX_WALL_BUNCHES];

// Sectors scanned or queued this frame (bit per sector); the game reads it after drawrooms.
extern uint8_t renderSectorSeen[MAX_SECTORS / 8];
extern int16_t renderColumnsOpen;
extern int32_t renderFrameClean;
// The window's top-left pixel in the locked frame.
extern uint8_t *renderFrameOffset;
// Sprites with cstat bit 15 are offered too while set.
extern uint8_t showInvisibleSprites;

// Per-column arrays of the wall pass and the masked pass (window columns; rows relative to the window top).
extern int16_t *ceilingBounds, *floorBounds, *columnTop, *columnBottom;
extern int32_t *columnTexU, *columnScale;
extern float *columnScaleFloat;
extern int32_t renderSpriteColumnsFlag;

// Flat-plane row tables: start columns per window row, and distance and step per row index
// (row - horizon + planeRowCenter, 4 x the target height entries).
extern int32_t *planeRowStartColumn;
extern int32_t planeRowCenter;
extern int32_t *planeRowDistance, *planeRowStep;

// Voxel distance reciprocals of the current window width, and the near limit.
extern int32_t *renderDistanceRecip;
extern int32_t renderNearLimit;

extern int16_t renderMaskedWallList[MAX_MASKED_WALLS];
extern int16_t renderMaskedWallCount;

struct SpriteClipRecord
{
    int32_t segment;
    uint8_t kind;  // 0 hides everything behind, 1 upper bounds follow, 2 lower bounds follow
    int32_t start; // first value in renderSpriteClipValues
};
extern SpriteClipRecord renderSpriteClipList[MAX_SPRITE_CLIP_RECORDS];
extern int32_t renderSpriteClipCount;
extern int16_t *renderSpriteClipValues;
extern int32_t renderSpriteClipValueCount;
extern int32_t renderSpriteClipCapacity; // 128 x the frame width

// Stacked-sector drawing state that the view pass reads (the stacked-sector drawing sets it).
extern int32_t renderStackActive;         // collection pass: bounds and sprites only, no pixels
extern int32_t renderStackSide;           // 0 ceilings, 1 floors, -1 none
extern int32_t renderStackLevel;          // 8 the viewer's level
extern int32_t renderStackGroup;          // group whose saved bounds a level starts from, -1 none
extern int32_t renderStackCollectSprites; // 0: the scan offers no sprites
extern int32_t renderStackScanQuick;      // 1: the scan returns after its first bunch
extern int32_t renderStackMaskPass;       // pass flag of the stacked-sector drawing
extern int32_t renderStackMaskPassUsed;   // set by pass 1 when a wall links across the level: pass 0 follows
extern int16_t *renderStackGroupTop, *renderStackGroupBottom; // group g at g x window width
extern int32_t renderStackGroupCapacity;                      // entries of each buffer
extern uint8_t renderStackGroupBoundsValid[256 / 8];
extern uint8_t renderStackDrawnSectors[MAX_SECTORS / 8]; // the sectors pass 1 drew; pass 0 skips their planes

// Draws the world from (x, y, z): angle in 1/65536 of a 2048th, horizon 16.16 (100 << 16 straight ahead);
// sector 4096 + s draws from s without a search. 1 when a mirror view was drawn, else 0.
int32_t drawrooms(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector);
// Adds the sector's visible walls as segments and bunches and offers its sprites; the sector must be valid.
void renderScanSector(int16_t sector);
void renderDrawBunch(int32_t bunch);
// 0: segment a is nearer, 1: b is nearer, -1: cannot tell, -2: they cross.
int32_t renderWallInFront(int32_t a, int32_t b);
// Offers a visible sprite of the sector: into renderSpriteList, or into the stacked-sector level lists while a
// stacked view is scanned; 1 when the list it goes to is full.
int32_t renderStackAddSprite(int16_t sprite, int16_t sector);
int32_t renderTopStepHidden(int32_t x1, int32_t x2);
int32_t renderBottomStepHidden(int32_t x1, int32_t x2);

// Flat ceiling or floor mapping for the bunch starting at column firstColumn; 1 when the tile has no area.
int renderSetupPlaneTexture(const Sector *sector, const uint8_t *visibility, int16_t tile, int8_t shade, uint16_t flags,
                            uint8_t xpan, uint8_t ypan, int32_t firstColumn);
// The plane z difference renderSetupPlaneTexture scales by (ceiling: plane - eye; floor: eye - plane).
extern int64_t renderPlaneZDelta;

// The sloped planes and skies of the bunch drawing (renderDrawSlopedPlane and renderDrawSky).
extern void (*renderDrawSlopedPlaneHook)(int32_t x1, int32_t x2, int32_t sector, int32_t floor);
extern void (*renderDrawSkyHook)(int32_t floor, int32_t bunch);

// Sizes the per-column and per-row arrays (mode set).
void renderSceneArraysResize(int32_t xdim, int32_t ydim);
