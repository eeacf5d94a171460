// The per-tic input builders: the devices and the game functions folded into the local player's InputRecord.
#pragma once

#include "inputrecord.h"

#include <cstdint>

// Game function numbers the builders, the function keys and the menus read.
enum : int32_t
{
    GAMEFUNC_MOVE_FORWARD = 0,
    GAMEFUNC_MOVE_BACKWARD = 1,
    GAMEFUNC_TURN_LEFT = 2,
    GAMEFUNC_TURN_RIGHT = 3,
    GAMEFUNC_STRAFE = 4,
    GAMEFUNC_FIRE = 5,
    GAMEFUNC_OPEN = 6,
    GAMEFUNC_RUN = 7,
    GAMEFUNC_AUTORUN = 8,
    GAMEFUNC_JUMP = 9,
    GAMEFUNC_CROUCH = 10,
    GAMEFUNC_LOOK_UP = 11,
    GAMEFUNC_LOOK_DOWN = 12,
    GAMEFUNC_LOOK_LEFT = 13,
    GAMEFUNC_LOOK_RIGHT = 14,
    GAMEFUNC_STRAFE_LEFT = 15,
    GAMEFUNC_STRAFE_RIGHT = 16,
    GAMEFUNC_AIM_UP = 17,
    GAMEFUNC_AIM_DOWN = 18,
    GAMEFUNC_WEAPON_1 = 19,
    GAMEFUNC_INVENTORY = 29,
    GAMEFUNC_INVENTORY_LEFT = 30,
    GAMEFUNC_INVENTORY_RIGHT = 31,
    GAMEFUNC_HOLO_BRAX = 32,
    GAMEFUNC_JETPACK = 33,
    GAMEFUNC_NIGHTVISION = 34,
    GAMEFUNC_MEDKIT = 35,
    GAMEFUNC_TURNAROUND = 36,
    GAMEFUNC_SEND_MESSAGE = 37,
    GAMEFUNC_MAP = 38,
    GAMEFUNC_SHRINK_SCREEN = 39,
    GAMEFUNC_ENLARGE_SCREEN = 40,
    GAMEFUNC_CENTER_VIEW = 41,
    GAMEFUNC_HOLSTER_WEAPON = 42,
    GAMEFUNC_SHOW_OPPONENTS_WEAPON = 43,
    GAMEFUNC_MAP_FOLLOW_MODE = 44,
    GAMEFUNC_SEE_COOP_VIEW = 45,
    GAMEFUNC_MOUSE_AIMING = 46,
    GAMEFUNC_TOGGLE_CROSSHAIR = 47,
    GAMEFUNC_STEROIDS = 48,
    GAMEFUNC_QUICK_KICK = 49,
    GAMEFUNC_NEXT_WEAPON = 50,
    GAMEFUNC_PREVIOUS_WEAPON = 51,
    GAMEFUNC_DPAD_SELECT = 54,
    GAMEFUNC_DPAD_AIMING = 55,
    GAMEFUNC_ALT_WEAPON = 56,
    GAMEFUNC_LAST_WEAPON = 57,
    GAMEFUNC_QUICK_SAVE = 58,
    GAMEFUNC_QUICK_LOAD = 59,
    GAMEFUNC_THIRD_PERSON_VIEW = 60,
    GAMEFUNC_TOGGLE_CROUCH = 61,
};

// The platform's key code of the pause key.
constexpr int32_t KEY_PAUSE_CODE = 0x59;

// Write g_localInput for the player (the local one) on foot, on the motorcycle, in the boat.
void Control_ComposeFootInput(int32_t player);
void Control_ComposeMotorcycleInput(int32_t player);
void Control_ComposeBoatInput(int32_t player);
// The builder of the player's vehicle, or of the player on foot; what the network's gathering calls.
void Control_ComposeLocalInput(int32_t player);

// The builders' state kept between tics (program lifetime); tests start from a known one.
struct TicInputState
{
    uint8_t mouseAiming;     // mouse aiming is on
    uint8_t lastMouseAiming; // the Mouse_Aiming state of the tic before
    int32_t strafeRemainder; // the mouse's sideways motion not yet turned into steps, -7 to 7
    int32_t turnHeld;        // clock ticks Turn_Left or Turn_Right has been held
    int32_t lastClock;       // the clock at the last tic
    int32_t vehicleTurnHeld; // the same for the vehicles' steering
};
extern TicInputState g_ticInput;
