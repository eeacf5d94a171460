// Sounds started on sprites.
#include "spritesound.h"

int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite)
{
    // No voice plays until the sound devices start.
    (void)sound;
    (void)sprite;
    return -1;
}
