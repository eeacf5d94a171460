// The per-tic input of one player, as the input builders make it and demos and the network carry it.
#pragma once

#include <cstddef>
#include <cstdint>

struct InputRecord
{
    uint32_t bits;     // action bits
    int16_t velocityX; // world velocity wanted this tic
    int16_t velocityY;
    int32_t turning;  // 16.16 change of the view angle
    int32_t horizon;  // 16.16 change of the view horizon
    uint8_t movement; // movement bits; 0x40 asks for a change of team, 0x80 alone marks a blocked record
    uint8_t reserved[3];
};
static_assert(sizeof(InputRecord) == 20, "the input record is 20 bytes");
static_assert(offsetof(InputRecord, turning) == 8 && offsetof(InputRecord, movement) == 16);

// Bit 0x40 of the movement bits: the player asks for a change of team.
constexpr uint8_t INPUT_MOVE_TEAM_CHANGE = 0x40;
