// Sounds that play on sprites.
#include "spritesound.h"

void S_StopSpriteSound(int32_t sound, int32_t sprite)
{
    // No voice plays until the sound devices start; there is nothing to stop.
    (void)sound;
    (void)sprite;
}
