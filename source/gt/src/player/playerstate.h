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
    int32_t horizon;       // 16.16
    int32_t horizonOffset; // 16.16
    int32_t levelTime;     // tics spent on the level
    int16_t spriteIndex;   // the player's own sprite
    int16_t decoySprite;   // -1 when none
    int16_t dead;
    int16_t quoteTimer;
    int16_t quoteNumber;
    uint8_t mode;         // PLAYERMODE_* bits
    uint8_t paletteIndex; // the palette the view is drawn with
    uint8_t team;
    uint8_t aimMode;
    uint8_t autoAim;
    uint8_t weaponSwitch;
};

// The players' records; null until a slot is first used.
extern PlayerState *g_playerState[MAX_PLAYERS];

// Allocates the slot's zeroed PlayerState and InputRecord when missing; a failed allocation ends the program.
void Player_Allocate(int32_t slot);
