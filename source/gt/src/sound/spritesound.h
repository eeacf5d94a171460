// Sounds that play on sprites.
#pragma once

#include <cstdint>

// Plays the sound at the sprite (a sprite index of 16384 or above: without position); the voice, or -1.
int32_t S_PlaySpriteSound(int32_t sound, int32_t sprite);
// Stops that sound where it plays on the sprite (-1: on any sprite).
void S_StopSpriteSound(int32_t sound, int32_t sprite);
// 1 when one of the sound's voices belongs to the sprite, else 0 (0 for a sound outside the table).
int32_t S_IsPlayingOnSprite(int32_t sprite, int32_t sound);
// Non-zero when any sound plays on the sprite.
int32_t S_SpriteHasSound(int32_t sprite);

// The ambient sounds of the level, indexed by an emitter's angle field: sound numbers and distances.
constexpr int32_t AMBIENT_SOUND_SLOTS = 64;
extern int16_t g_ambientSoundNumbers[AMBIENT_SOUND_SLOTS];
extern int16_t g_ambientSoundDistances[AMBIENT_SOUND_SLOTS];
