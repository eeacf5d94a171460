// Sounds started on sprites.
#include "spritesound.h"

#include "maprecords.h"
#include "sounds.h"
#include "soundvoices.h"

// Starts a sound at its sprite's position, or through S_PlayGlobalSound when the sprite index is
// out of range; a bad sound number returns -1.
int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite)
{
    if ((uint32_t)sound > (uint32_t)g_highestSoundIdx)
        return -1;
    if ((uint32_t)sprite >= (uint32_t)MAX_SPRITES)
        return S_PlayGlobalSound(sound);
    const Sprite &s = spriteArray[sprite];
    const int32_t position[3] = {s.x, s.y, s.z};
    return S_PlaySpatialSound(sound, sprite, position);
}
