// The frame target and its row-offset table.
#include "frame.h"

#include "util.h"

#include <cstdlib>

FrameTarget frameTarget = {};

void renderBuildRowOffsets(int32_t pitch, int32_t height)
{
    if (height < 0)
        height = 0;
    if (frameTarget.rowOffsetCapacity < height + 1)
    {
        // The table only grows: it lives from the first mode set to shutdown.
        free(frameTarget.rowOffsets);
        frameTarget.rowOffsets = (int32_t *)memoryAllocAligned((size_t)(height + 1) * sizeof(int32_t));
        frameTarget.rowOffsetCapacity = height + 1;
    }
    for (int32_t r = 0; r <= height; r++)
        frameTarget.rowOffsets[r] = r * pitch;
}
