// The HUD's crosshair colour as the settings keep it.
#include "hud.h"

CrosshairColor g_crosshairColor = {-1, -1, -1};
CrosshairColor g_crosshairDefaultColor = {-1, -1, -1};

void Hud_InitCrosshairBaseColor(void) {}

// The crosshair is drawn with the HUD; until then only the colour is kept.
void Hud_SetCrosshairColor(int32_t r, int32_t g, int32_t b)
{
    g_crosshairColor = {r, g, b};
}
