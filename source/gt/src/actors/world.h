// The per-tic world update: the status-list passes in their fixed order, and the players' dummy sprites.
#pragma once

#include <cstdint>

// One tic of the world; runs when the game is not paused, after the players.
void G_MoveWorld(void);
// Keeps each player's dummy sprite (status list 13) on its player.
void World_MovePlayerDummies(void);
