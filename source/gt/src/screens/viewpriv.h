// The small helpers the view's files share: sprite checks, fixed-point products and rounding.
#pragma once

#include "maprecords.h"
#include "playerstate.h"

#include <cstdint>

namespace viewpriv
{

// A map sprite index that is in range and in use.
inline bool liveSprite(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES && spriteArray[i].statnum != SPRITE_FREE;
}
inline bool validSector(int32_t s)
{
    return s >= 0 && s < sectorCount;
}
inline int32_t mulscale16(int32_t a, int32_t b)
{
    return (int32_t)(((int64_t)a * b) >> 16);
}
// A 16.16 value in whole units, halves away from zero.
inline int32_t whole(int32_t v)
{
    return v >= 0 ? (int32_t)(((int64_t)v + 32768) >> 16) : (int32_t)(((int64_t)v - 32768) / 65536);
}
// The player a player sprite's y velocity names: 0 when not 0..15.
inline int32_t playerOfSprite(int32_t yvel)
{
    return yvel >= 0 && yvel < MAX_PLAYERS ? yvel : 0;
}
inline PlayerState *playerState(int32_t p)
{
    return p >= 0 && p < MAX_PLAYERS ? g_playerState[p] : nullptr;
}

// A tile's width, 0 for a number outside the tiles (such a picture is not drawn).
int32_t tileWidthOf(int32_t tile);
int32_t tileHeightOf(int32_t tile);

// What the sprite pass knows while it works on one list; the cases read it and leave frame choices in it.
struct SpritePass
{
    int32_t x = 0, y = 0, z = 0, a = 0, r = 65536;
    int32_t clock = 0;
    bool gt = false, ht = false, first = true;
    PlayerState *viewed = nullptr;
    // Set by a case for the actor frames of this entry: another action with frame counter 0, or no frame.
    int32_t frameAction = -1;
    bool noFrames = false;
};

enum class CaseEnd
{
    Done,   // the entry is finished
    Floor,  // the floor palette, then the actor frames
    Frames, // the actor frames
};

// The common rules: k, with the x-flip set or cleared on the entry.
int32_t fiveFrame(int32_t d, Sprite &t);
int32_t sevenFrame(int32_t d, Sprite &t);
// The bearing of the map sprite from the camera.
int32_t bearing(const SpritePass &p, const Sprite &s);
void hide(Sprite &t);
// Appends a copy of the entry when the list has room below the limit; null when it has not.
Sprite *appendCopy(const Sprite &t, int32_t limit);
// The tile flags of the sprite's picture exclusive-or its own flag word.
int32_t combinedFlags(const Sprite &s, int32_t owner);
bool isEnemyPicture(int32_t picnum);

// The cases by picture before the actor frames, and the late cases after the shadow.
CaseEnd viewSpriteCase(Sprite &t, const Sprite &s, int32_t owner, SpritePass &p);
void viewSpriteLateCase(Sprite &t, const Sprite &s, int32_t owner, SpritePass &p);

} // namespace viewpriv
