// The 8-bit target every software drawing routine writes into, the 3D view window, projection and view angle.
#pragma once

#include <cstdint>

struct FrameTarget
{
    uint8_t *pixels;      // null while no frame is locked
    int32_t bytesPerLine; // row pitch of the window's frame buffer
    int32_t width, height;
    int32_t *rowOffsets;       // entry r = r * pitch for r = 0 .. height
    int32_t rowOffsetCapacity; // entries allocated for rowOffsets
    uint8_t drawingToTile;     // 1 while the render-to-tile stack is not empty
};
extern FrameTarget frameTarget;

struct ViewWindow
{
    int32_t x1, y1, x2, y2;         // corners, inclusive
    int32_t x1Fixed, y1Fixed;       // << 12
    int32_t x2EndFixed, y2EndFixed; // (corner + 1) << 12
    int32_t width, height;
    int32_t halfWidth;
    int32_t widthRecip; // 2^32 / width
    float widthFloat;
    int32_t projectionRange;      // 16.16
    int32_t projectionRangeRecip; // 2^32 / projectionRange
    int32_t yxAspect;             // 16.16
    int32_t xyAspect;             // 2^32 / yxAspect
    int32_t widthScale;           // yxAspect * width / 320
    int32_t screenScale;          // 320 * xyAspect / width
    int32_t newAspectEnabled;     // the game sets it around its 3D drawing
};
extern ViewWindow viewWindow;

// startUpper/startLower: per target column, the rows the wall pass may start from (upper > lower: nothing).
// upper/lower: per window column, the running bounds of the current 3D frame (rows relative to the window top).
struct ColumnBounds
{
    int16_t *startUpper, *startLower;
    int16_t *upper, *lower;
};
extern ColumnBounds columnBounds;

struct RenderView
{
    int16_t angle;              // 0..2047
    int32_t angleFine;          // 1/65536 of a 2048th, modulo 2048 * 65536
    int32_t cosAngle, sinAngle; // * 16384
    int32_t cosRange, sinRange; // (cos, sin * projectionRange) >> 16
    int32_t x, y, z;
    float xFloat, yFloat, zFloat;
    int32_t horizonInput; // 16.16 as passed
    int32_t horizonFixed; // 16.16 row of the horizon relative to the window top
    int32_t horizon;
    int32_t clipTop, clipBottom;
    int32_t visibility, planeVisibility, flatPlaneVisibility, skyVisibility;
    int16_t sector;
};
extern RenderView renderView;

// The renderer's size (the platform layer's mode set stores it).
extern int32_t xdim, ydim;

extern int32_t r_usenewaspect;
extern uint32_t r_screenaspect;

// The view's share of renderAllocateWorkArrays (render2d.h): the column bounds and the view pass's scene arrays
// for a frame of xdim x ydim (each at least 1), and the frame that screenshots read.
void renderAllocateViewArrays(int32_t xdim, int32_t ydim);
// Grows the row-offset table to height + 1 entries when needed and fills entry r with r * pitch.
void renderBuildRowOffsets(int32_t pitch, int32_t height);
// Sets the view window (inclusive corners), its projection and the column start bounds of the target.
void renderSetViewWindow(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void renderApplyScreenAspect(void);
void renderSetProjection(int32_t range, int32_t aspect);
// Fine angle in 1/65536 of a 2048th; may be negative.
void renderSetViewAngle(int32_t fineAngle);

void renderFillScreen(uint8_t colour);
// Only while the game's 8-bit mode is set.
void renderClearScreen(uint8_t colour);
// -1 means colour 0 and works also outside the game's 8-bit mode.
void renderClearViewArea(int32_t colour);

// Render-to-tile, three levels deep: the tile's pixels become the target, transposed (a target row is a
// tile column). Invalid pushes and a pop of an empty stack are ignored.
void renderPushTileTarget(int16_t tile, int32_t xsize, int32_t ysize);
void renderPopTarget(void);
int32_t renderTileTargetDepth(void);

// Column capacity of the per-column work arrays (at least the widest target since the last mode set).
extern int32_t renderColumnCapacity;
// Makes sure the per-column start bounds cover width columns (render-to-tile can be wider than the screen).
void renderEnsureColumnCapacity(int32_t width);
