// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#pragma once

#include <cstdint>

constexpr int32_t MAX_PLAYERS = 16;

// One player's state (the fields the game logic reads so far).
struct PlayerState
{
    int32_t position[3];   // view point x, y, z
    int32_t angle;         // facing angle, 16.16 fixed point in 2048 units per turn
    int16_t sector;        // sector of the view point, -1 outside the map
    uint16_t enemiesTotal; // enemies counted at spawn on this level
};

// The players' records; null until a slot is first used.
extern PlayerState *g_playerState[MAX_PLAYERS];

// Allocates the slot's zeroed PlayerState when it has none; a failed allocation ends the program.
void Player_Allocate(int32_t slot);
