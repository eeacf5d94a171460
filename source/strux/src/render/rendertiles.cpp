// The renderer's view of the palette's blend table selection.
#include "rendertiles.h"

#include "drawloops.h"

void renderSelectBlendTable(int32_t n, int32_t reversed)
{
    paletteSelectBlendTable(n, reversed);
    drawLoop.blendTable = paletteDrawState.blendTable;
    drawLoop.blendReversed = paletteDrawState.blendReversed;
}
