// The HUD: placement on the 320x200 layout, the status-bar background and frag bar, the crosshair colour, the
// status-bar digits, the element drawers, the status bar and the reduced HUDs.
#pragma once

#include "playerstate.h"

#include <cstdint>

// Draws one screen tile; rotatesprite unless a test records the calls.
typedef void (*ScreenTileDrawer)(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade,
                                 uint8_t pal, int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1,
                                 int32_t cy1, int32_t cx2, int32_t cy2);
extern ScreenTileDrawer Screen_DrawTile;

struct CrosshairColor
{
    int32_t r, g, b; // r is -1 while no colour has been set
};
// The colour set by the crosshaircolor command, and the tile's own colour it started from.
extern CrosshairColor g_crosshairColor;
extern CrosshairColor g_crosshairDefaultColor;

// Takes the crosshair tile's brightest colour as its base colour.
void Hud_FindCrosshairBaseColor(void);
// Finds the base colour unless it is known.
void Hud_InitCrosshairBaseColor(void);
// Recolours the crosshair tile (nothing when the colour is the one applied last).
void Hud_SetCrosshairColor(int32_t r, int32_t g, int32_t b);
// The colour key applied last; -1 makes the next recolouring happen.
extern int32_t g_crosshairLastKey;

// ---- placement: 16.16 screen positions of the 320x200 layout shrunk by hud_scale ----
int32_t Hud_ScaleX16(int32_t x);
int32_t Hud_ScaleXRight16(int32_t x);
int32_t Hud_ScaleY16(int32_t y);
int32_t Hud_ScaleX(int32_t x);
int32_t Hud_ScaleXRight(int32_t x);
int32_t Hud_ScaleY(int32_t y);
int64_t Hud_Divide64(int64_t numerator, int64_t divisor);

// Redraws the status-bar background over the layout rectangle; aspect: a 4:3 reference width.
void Hud_RedrawStatusBarArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t aspect);
// Pixels the frag bar takes at the top of the screen.
int32_t Hud_GetFragBarHeight(void);
void Hud_DrawFragBar(void);
void Hud_DrawFragBarUnlessHidden(void);

// ---- status-bar digits ----
void Hud_DrawSmallNumber(int32_t x, int32_t y, int32_t value, int32_t orientation);
void Hud_DrawAmmoLine(int32_t weaponDigit, int32_t y, int32_t current, int32_t maximum, int32_t shade);
void Hud_DrawDigitalNumber(int32_t x, int32_t y, int32_t value, int32_t orientation);

// Whether the alternate HUD draws shadows: thornvel-gl's OpenGL renderer with hud_shadows on; never in thornvel.
bool Hud_AltHudShadows(void);

// ---- element drawers ----
// The selected item's amount figure; -1 for no item or an item above 7.
int32_t Hud_GetInventoryAmount(const PlayerState *ps);
int32_t Hud_ScaleAboveMinimum(int32_t length);
void Hud_DrawAmmoRow(int32_t label, int32_t x, int32_t y, int32_t ammo, int32_t maxAmmo, int8_t shade);
// A number of the alternate digit set centred on |x|; x below 0 measures from the right edge.
void Hud_DrawAltHudNumber(int32_t x, int32_t negatedY, int32_t value, int8_t shade, int32_t orientation);
void Hud_RedrawWeaponBarArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Hud_DrawInventoryStrip(const PlayerState *ps);

// ---- the status bar and the reduced HUDs ----
// Item number -> icon tile, -1 none; filled on the first status-bar frame.
extern int32_t InventoryIconTable[8];
// Weapon number -> ammunition icon of the alternate HUD, first game and GT; -1 none.
extern int32_t AltHudAmmoIconsFirst[17];
extern int32_t AltHudAmmoIconsGt[17];
// The frag counts the frag bar last saw.
extern int16_t FragCountCache[MAX_PLAYERS];
void Hud_DrawStatusBar(int32_t player);
// Forgets the filled icon tables (a new game kind's labels fill them again).
void Hud_ResetTables(void);
