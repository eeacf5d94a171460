// The HUD's crosshair colour as the settings keep it.
#include "hud.h"

CrosshairColor g_crosshairColor = {-1, -1, -1};
CrosshairColor g_crosshairDefaultColor = {-1, -1, -1};
