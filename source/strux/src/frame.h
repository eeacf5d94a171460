// The 8-bit target every software drawing routine writes into, and its row-offset table.
#pragma once

#include <cstdint>

struct FrameTarget
{
    uint8_t *pixels;           // null while no frame is locked
    int32_t bytesPerLine;      // row pitch of the window's frame buffer
    int32_t width, height;
    int32_t *rowOffsets;       // entry r = r * pitch for r = 0 .. height
    int32_t rowOffsetCapacity; // entries allocated for rowOffsets
    uint8_t drawingToTile;     // 1 while the render-to-tile stack is not empty
};
extern FrameTarget frameTarget;

// Grows the row-offset table to height + 1 entries when needed and fills entry r with r * pitch.
void renderBuildRowOffsets(int32_t pitch, int32_t height);
