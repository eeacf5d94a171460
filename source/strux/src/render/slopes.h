// Sloped ceilings and floors of the 3D view, drawn column by column in a fixed-point and a floating-point form.
#pragma once

#include <cstdint>

constexpr int32_t SLOPE_SHADE_ROWS = 16384;

// Shade-row pointers by screen row plus the per-column offset, filled lazily per plane.
extern const uint8_t *slopeShadeRows[SLOPE_SHADE_ROWS];

// Window columns x1 .. x2 of the sector's ceiling (floor 0) or floor (floor 1), within the bunch's bounds.
void renderDrawSlopedPlane(int32_t x1, int32_t x2, int32_t sector, int32_t floor);

// About 2^30 / v, through the engine's reciprocal table.
int32_t slopeRecip(int32_t v);
