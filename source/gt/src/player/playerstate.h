// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#pragma once

#include <cstdint>

constexpr int32_t MAX_PLAYERS = 16;

// One player's state (the fields the game logic reads so far, in the record's order).
struct PlayerState
{
    int32_t position[3];         // view point x, y, z
    int32_t previousPosition[3]; // position at the start of the tic
    int32_t velocity[3];         // x and y moved by velocity >> 14 per tic; z in height units per tic
    int32_t angle;               // facing angle, 16.16 fixed point in 2048 units per turn
    int16_t sector;              // sector of the view point, -1 outside the map
    uint16_t enemiesTotal;       // enemies counted at spawn on this level
    int32_t horizon;             // 16.16
    int32_t horizonOffset;       // 16.16
    int32_t levelTime;           // tics spent on the level
    int16_t spriteIndex;         // the player's own sprite
    int16_t decoySprite;         // -1 when none
    int16_t dead;
    int16_t quoteTimer;
    int16_t quoteNumber;
    int16_t lastAttacker;    // sprite that last hurt the player, -1 none
    int16_t cameraSprite;    // sprite whose view replaces the player's, -1 none
    int16_t jumpCounter;     // jump phase, 0 when not jumping
    int16_t transporterHold; // transporter lock counter
    uint8_t mode;            // PLAYERMODE_* bits
    uint8_t paletteIndex;    // the palette the view is drawn with
    uint8_t team;
    uint8_t aimMode;
    uint8_t autoAim;
    uint8_t weaponSwitch;
    uint8_t lastAttackerPlayer; // player credited with this player's death
    uint8_t jumpToggle;         // jump key latch
    uint8_t onGround;
    uint8_t onMotorcycle;     // HT
    uint8_t onBoat;           // HT
    uint8_t vehicleInputLock; // HT: no throttle, brake or reverse while set
    // What the per-tic input builders and the function keys read and keep.
    int32_t pushVelocity[2]; // added to the velocity each tic's input asks for
    int32_t previousAngle;   // angle at the start of the tic, 16.16
    uint8_t movementLock;    // 1 forward, 2 backward, 4 left, 8 right blocked
    uint8_t crouchToggle;    // the crouch-toggle latch
    uint8_t crouchCancel;    // non-zero in a state that cancels crouching
    uint8_t onSpriteBridge;  // standing on a floor-aligned blocking sprite
    int16_t specialMove;     // GT special-move counter
    int16_t vehicleSpeed;    // HT
    int16_t steering;        // HT steering counter, -10 to 10
    int32_t speedFactor;     // HT: 16.16 factor of the steering turn
    int8_t cheatPhase;       // 1 while a cheat is being typed
    uint8_t thirdPerson;     // the over-the-shoulder view
    uint16_t mapZoom;        // the overhead map's zoom
};

// The players' records; null until a slot is first used.
extern PlayerState *g_playerState[MAX_PLAYERS];

// Allocates the slot's zeroed PlayerState and InputRecord when missing; a failed allocation ends the program.
void Player_Allocate(int32_t slot);
// Chooses the player's view tint for its situation.
void Player_UpdateViewPalette(PlayerState *ps);
// Ends a security-camera view: the player looks from its own position again.
void Player_LeaveCameraView(PlayerState *ps);
