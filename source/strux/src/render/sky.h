// Parallax skies of the 3D view: a panorama of tiles around the horizon, drawn as wall-like columns.
#pragma once

#include <cstdint>

// Panorama column and vertical scale of each window column of the current sky run.
extern int32_t *skyColumnU;
extern int32_t *skyColumnScale;

// The sky of the bunch's ceiling (floor 0) or floor (floor 1).
void renderDrawSky(int32_t floor, int32_t bunch);
