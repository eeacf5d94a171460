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
