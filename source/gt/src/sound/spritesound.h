// Sounds that play on sprites.
#pragma once

#include <cstdint>

// Plays the sound at the sprite (a sprite index of 16384 or above: without position); the voice, or -1.
int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite);
// Stops that sound where it plays on the sprite (-1: on any sprite).
void S_StopSpriteSound(int32_t sound, int32_t sprite);
