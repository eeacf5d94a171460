// The HUD's crosshair colour as the settings keep it.
#pragma once

#include <cstdint>

struct CrosshairColor
{
    int32_t r, g, b; // r is -1 while no colour has been set
};
// The colour set by the crosshaircolor command, and the tile's own colour it started from.
extern CrosshairColor g_crosshairColor;
extern CrosshairColor g_crosshairDefaultColor;

// Takes the crosshair tile's own colour as the base; recolours the crosshair (nothing when unchanged).
void Hud_InitCrosshairBaseColor(void);
void Hud_SetCrosshairColor(int32_t r, int32_t g, int32_t b);
