// The viewed player's weapon and first-person overlays, drawn over the 3D view once per frame.
#pragma once

#include <cstdint>

struct PlayerState;

// What the weapon display keeps from frame to frame; lives for the whole run, never reset by level changes.
// The HUD piece identifier of each piece is the engine's rotatespriteUniqueId.
struct WeaponDisplayState
{
    int32_t displayedWeapon = 0; // the weapon number last chosen by Weapon_DisplayWeapon
    int32_t fadeShade = 0;       // Weapon_DrawHudTile's current shade, shared by every piece
    int32_t fadePal = 0;         // the pal of the piece drawn last by Weapon_DrawHudTile
    int32_t shrunkPhase = 0;     // the swing of a shrunk player's hands
};
extern WeaponDisplayState g_weaponDisplay;

// Draws the viewed player's weapon and hand overlays for this frame.
void Weapon_DisplayWeapon(void);
// Draws one weapon piece at x, y of the 320x200 screen, scaled by hud_weaponscale (scale 16.16).
void Weapon_DrawTile(int32_t x, int32_t y, int16_t tile, int8_t shade, int32_t orientation, uint8_t pal, int32_t scale,
                     int32_t angle);
// The same with the shade fading toward the given one, angle 0.
void Weapon_DrawHudTile(int32_t x, int32_t y, int16_t tile, int8_t shade, int32_t orientation, uint8_t pal,
                        int32_t scale);
// Draws the scuba mask when the viewed player wears it.
void Player_DrawScubaMask(void);
// The pal that tints the player's hands: the floor pal of the player's sector, or 0.
int32_t Player_SectorFloorPal(const PlayerState *ps);
// Sets the screen palette again from the viewed player's view tint (flag 1: a tint above 7 becomes 0).
void Player_RestorePalette(int32_t flag);
