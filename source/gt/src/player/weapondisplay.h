// The viewed player's weapon and first-person overlays, drawn over the 3D view once per frame.
#pragma once

#include <cstdint>

struct PlayerState;

// Draws the viewed player's weapon and hand overlays for this frame.
void Weapon_DisplayWeapon(void);
// Draws the scuba mask when the viewed player wears it.
void Player_DrawScubaMask(void);
