// The player's per-tic steps, resets and view palette as the game tic and the loops call them.
#pragma once

#include "playerstate.h"

#include <cstdint>

void Player_ResetWeapons(int32_t player);
void Player_ResetInventory(int32_t player);
// The action keys every player has, also while paused (they can end the pause).
void Player_ProcessActionKeys(int32_t player);
// Movement, weapons and the rest of one player's tic.
void Player_ProcessTic(int32_t player);
// Kills the player at once.
void Player_Gib(PlayerState *ps);

// A request to set the viewed player's palette again (the next frame carries it out).
extern int32_t g_restorePalette;

// Gives ammunition, at most the player's maximum for the weapon.
void Player_AddAmmo(PlayerState *ps, int32_t weapon, int32_t amount);
// Gives the weapon and selects it.
void Player_AddWeapon(PlayerState *ps, int32_t weapon);
// Drops the current weapon's pickup.
void Player_TossWeapon(int32_t player);
// Puts the player back at a spawn point.
void Player_Respawn(int32_t player);

// Player logic globals the actor scripts read and change; reset at level entry.
extern int32_t g_windTime;       // wind blows while above 0
extern int32_t g_rabbitCount;    // rabbits the mother may still spawn
extern int32_t g_fakeBubbaCount; // fake-bubba appearances so far
extern int32_t g_banjoSound;     // the banjo sound now current, 0 none
extern int32_t g_htChaseAngle;   // HT: the angle actors with move flag 0x4000 take
// The view screen whose camera picture is drawn, -1 none; set by the use key, released by the screen's fixture.
extern int32_t g_cameraScreenSprite;
