// What the weapon display and the weapon pictures share: the frame's placement of the held weapon.
#pragma once

#include "mapfile.h"
#include "playerstate.h"

#include <cstdint>

namespace weapondisplay
{

// The WeaponIdMap rows the per-weapon switches branch on (the same in every game).
enum WeaponRow : int32_t
{
    ROW_KNEE = 0,
    ROW_PISTOL = 1,
    ROW_SHOTGUN = 2,
    ROW_CHAINGUN = 3,
    ROW_RPG = 4,
    ROW_HANDBOMB = 5,
    ROW_SHRINKER = 6,
    ROW_DEVISTATOR = 7,
    ROW_TRIPBOMB = 8,
    ROW_FREEZE = 9,
    ROW_HANDREMOTE = 10,
    ROW_GROW = 11,
    ROW_BOWLINGBALL = 12,
    ROW_MOTORCYCLE = 13,
    ROW_BOAT = 14,
    ROW_SLINGBLADE = 15,
    ROW_CHICKEN = 16,
};

// The quantities a frame's weapon pieces are placed by, worked out once per frame from the viewed player.
struct Placement
{
    const PlayerState *ps = nullptr;
    int32_t weapon = 0;    // the displayed weapon number
    int32_t row = -1;      // its WeaponIdMap row, -1 outside the map
    int32_t weaponX = 0;   // weapon x offset
    int32_t lookArc = 0;   // |lookAngle| / 9
    int32_t halfLook = 0;  // lookAngle >> 1
    int32_t gunHeight = 0; // raise, sway and landing dip
    int32_t shade = 0;     // the weapon shade
    int32_t pal = 0;       // the pictures' pal
    bool jitter = false;   // the pictures may jitter this frame
};

// Sets the HUD piece identifier for the pieces drawn in its scope; the previous value comes back after.
struct PieceId
{
    int32_t saved;
    explicit PieceId(int32_t id) : saved(rotatespriteUniqueId) { rotatespriteUniqueId = id; }
    ~PieceId() { rotatespriteUniqueId = saved; }
};

// The sine table entry at a & 2047.
int32_t sinA(int32_t a);

// The WeaponIdMap row of a weapon number; -1 for a number that is no weapon (from a savegame or a peer).
int32_t weaponRow(int32_t weapon);

// Draws the pictures of the displayed weapon by weapon and frame.
void drawPictures(const Placement &p);

} // namespace weapondisplay
