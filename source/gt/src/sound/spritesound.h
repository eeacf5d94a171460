// Sounds that play on sprites.
#pragma once

#include <cstdint>

// Stops that sound where it plays on the sprite (-1: on any sprite).
void S_StopSpriteSound(int32_t sound, int32_t sprite);
