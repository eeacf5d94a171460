// The player's per-tic steps, resets and view palette as the game tic and the loops call them.
#pragma once

#include "playerstate.h"

#include <cstdint>

// New-game weapons: the pistol with up to 48 rounds, the knee and the remote (HT: the slingblade too).
void Player_ResetWeapons(int32_t player);
// New-game inventory: nothing but the starting armor (GT: the meters, keys and spawner limits too).
void Player_ResetInventory(int32_t player);
// The per-level reset of every counter and latch of the player, at level entry.
void Player_ResetForNewLevel(int32_t player);
// Chooses a spawn point and stands the player on it; with no spawn points the player stays where it is.
void Player_PlaceAtSpawnPoint(int32_t player);
// The action keys every player has, also while paused (they can end the pause).
void Player_ProcessActionKeys(int32_t player);
// Movement, weapons and the rest of one player's tic.
void Player_ProcessTic(int32_t player);
// Kills the player at once: a white flash, no health, an invisible sprite and its gibs (none in god mode).
void Player_Gib(PlayerState *ps);
// The timers and meters of one living player's tic; 1 while the knuckle animation runs (the tic then ends).
int32_t Player_UpdateTimers(int32_t player);
// The first tic of a dead player: the death view starts and, in a multiplayer game, the kill is credited.
void Player_ProcessDeath(int32_t player);
// Selects the first item with an amount left in the order 1, 2, 4, 3, 5, 6, 7; 0 when all are empty.
void Player_PickInventoryItem(PlayerState *ps);
// Honours a pending weapon request, or leaves a weapon that has run dry for the next by the weapon order.
void Player_PickNextWeapon(PlayerState *ps);

// GT: the limits of the alien spawner, set at every inventory and level reset.
extern int32_t g_gtSpawnLimit, g_gtSpawnCount, g_gtSpawnAllowance;
// HT: the timed switch's countdown (see g_htDelayedTileSprite); player 0's one-byte countdown, which also keeps
// the chicken's cluck from repeating; GT's once-per-level knuckle sound flag.
extern int32_t g_htCountdown;
extern uint8_t g_htTimerFlags;
extern uint8_t g_gtKnuckleSoundPlayed;
// GT: set when the game's last level is reached through its end sector.
extern int32_t g_gtEndFlag;

// A request to set the viewed player's palette again (the next frame carries it out).
extern int32_t g_restorePalette;

// Gives ammunition, at most the player's maximum for the weapon.
void Player_AddAmmo(PlayerState *ps, int32_t weapon, int32_t amount);
// Gives the weapon and selects it.
void Player_AddWeapon(PlayerState *ps, int32_t weapon);
// What a dying player leaves behind: a vehicle, the weapon's pickup or an explosion, GT's keys.
void Player_TossWeapon(int32_t player);
// Puts the player back at a spawn point with full health, new-game weapons and inventory.
void Player_Respawn(int32_t player);
// A player who comes into a running game has no sprite from level entry, and its index would name another (map
// sprite 0 by default): it takes a start sprite no listed player holds, else a new one at a spawn point. Nothing
// changes for a player whose sprite is its own (a player sprite of its number).
void Player_TakeOwnSprite(int32_t player);

// Player logic globals the actor scripts read and change; reset at level entry.
extern int32_t g_windTime;      // wind blows while above 0
extern int32_t g_windDirection; // HT: the wind's angle, chosen when it starts
// HT: the sprite whose picture steps on by one when g_htCountdown runs out (a switch sets both), -1 none.
extern int32_t g_htDelayedTileSprite;
extern int32_t g_rabbitCount;    // rabbits the mother may still spawn
extern int32_t g_fakeBubbaCount; // fake-bubba appearances so far
extern int32_t g_banjoSound;     // the banjo sound now current, 0 none
extern int32_t g_htChaseAngle;   // HT: the angle actors with move flag 0x4000 take

// GT spawn counters of the level, set from the skill at level entry: HULK drops left, UFO drops left and the UFO
// timer; and the sequel's end-sequence flag, which the player movement sets.
extern int32_t g_hulkDropsLeft;
extern int32_t g_ufoDropsLeft;
extern int32_t g_ufoTimer;
extern int32_t g_htEndSequence;
// HT: the level's pistons sound as they stop.
extern int32_t g_htPistonSound;
// The view screen whose camera picture is drawn, -1 none; set by the use key, released by the screen's fixture.
extern int32_t g_cameraScreenSprite;
