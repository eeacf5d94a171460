// What the movement steps of one player's tic share: the tic's player, input, sector type, bounds and flags.
#pragma once

#include "inputrecord.h"
#include "playerstate.h"

#include "maprecords.h"

#include <cstdint>

// One player's tic as the steps see it; filled by the entry steps.
struct PlayerTic
{
    int32_t player = 0;
    PlayerState *ps = nullptr;
    int32_t sprite = -1;
    Sprite *s = nullptr;
    const InputRecord *input = nullptr;
    uint32_t bits = 0;    // the tic's action bits (0 while a cheat is typed)
    int32_t type = 0;     // the sector type: 2 under water, 1 wading, else the sector's lotag
    int32_t probe = 163;  // radius of the floor and ceiling probe
    int32_t ceilingZ = 0; // the probed ceiling and floor, with what each belongs to
    int32_t ceilingHit = 0;
    int32_t floorZ = 0;
    int32_t floorHit = 0;
    int32_t floorDistance = 0; // |view z - the true floor|
    bool shrunk = false;
    bool legacy = false; // a legacy demo plays: some rules work in whole units
    bool gt = false, ht = false;
    int32_t speed = 4; // the input's speed factor of the walk
};

// While it lives, the player's own sprite does not block: its picture stands around the view, and the player's
// probes and moves must neither stand on it nor bump into it. The bits come back unchanged, so no record changes.
struct PlayerSelfHidden
{
    explicit PlayerSelfHidden(Sprite *s) : sprite(s), cstat(s->cstat) { sprite->cstat = (uint16_t)(cstat & ~0x101); }
    ~PlayerSelfHidden() { sprite->cstat = cstat; }
    PlayerSelfHidden(const PlayerSelfHidden &) = delete;
    PlayerSelfHidden &operator=(const PlayerSelfHidden &) = delete;
    Sprite *sprite;
    uint16_t cstat;
};

// Steps 21 to 27 of the tic: vertical motion, turning, floor damage, walking, the horizontal move, the view bob and
// the sprite following the view.
void Player_MoveVertical(PlayerTic &t);
void Player_Turn(PlayerTic &t);
void Player_FloorDamage(PlayerTic &t);
void Player_Walk(PlayerTic &t);
void Player_MoveHorizontal(PlayerTic &t);
void Player_BobView(PlayerTic &t);
void Player_SpriteFollows(PlayerTic &t);

// A draw from the gameplay generator: its value (the new seed >> 16).
int32_t Player_Random(void);
// Sets the player's health (its sprite's extra).
void Player_SetHealth(PlayerTic &t, int32_t health);
// sine and cosine of the engine's table.
int32_t Player_Sine(int32_t a);
int32_t Player_Cosine(int32_t a);
