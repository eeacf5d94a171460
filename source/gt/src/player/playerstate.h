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

    // What the actor scripts read and change of the player.
    int16_t killCount;
    int16_t maxHealth;
    int16_t lastHealth;
    int16_t stompTarget;      // the sprite the player is stomping, -1 none
    uint8_t stompMarker;      // 255 while a stomp is marked
    int16_t kneeStompCounter; // 0 when no stomp runs
    int16_t quickKickCounter;
    int16_t currentWeapon;
    int16_t weaponAnimCounter;
    uint32_t ownedWeapons; // bit per weapon number
    int16_t ammo[17];
    int16_t maxAmmo[17];
    int16_t weaponsTakenOnce[255]; // tiles of the weapons taken once in a weapons-stay game
    int16_t weaponsTakenOnceCount;
    int16_t inventory[11]; // amounts by item: 0 steroids, 1 first aid, 2 scuba, 3 decoy, 4 jetpack, 6 keys, 7 heat
                           // goggles, 9 medkit, 10 boots
    uint8_t currentItem;
    uint8_t keyBits;   // the three key cards
    uint8_t gtKeys[5]; // GT: the keys of lotags 100 to 103 at entries 1 to 4
    uint8_t crouchToggle;
    uint8_t jetpackOn;
    uint8_t returnToCenter;
    uint8_t wacked;
    uint8_t paletteLookup;   // the player's colour
    uint8_t paletteFlash[4]; // intensity, red, green, blue
    int16_t screenTilt;
    int16_t lookAngle;
    int16_t timeBeforeExit;
    int16_t exitSound;
    int16_t tipCounter;
    int16_t drinkAmount;
    int16_t eatAmount;
    int16_t endingCounter;
    int32_t runSpeed;
    int32_t vehicleSpeed;
    int32_t cameraSavedPosition[3]; // where the player stood when a camera view started
};

// The players' records; null until a slot is first used.
extern PlayerState *g_playerState[MAX_PLAYERS];

// Allocates the slot's zeroed PlayerState and InputRecord when missing; a failed allocation ends the program.
void Player_Allocate(int32_t slot);
// Chooses the player's view tint for its situation.
void Player_UpdateViewPalette(PlayerState *ps);
// Ends a security-camera view: the player looks from its own position again.
void Player_LeaveCameraView(PlayerState *ps);
