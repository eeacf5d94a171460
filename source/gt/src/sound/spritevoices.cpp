// Which sounds play on which sprites, and the level's ambient sound tables.
#include "spritesound.h"

#include "sounds.h"

// Answers who plays what by scanning voice slots; the sprite-wide query asks the per-sound one in
// turn and stops at the first hit.
int16_t g_ambientSoundNumbers[AMBIENT_SOUND_SLOTS] = {};
int16_t g_ambientSoundDistances[AMBIENT_SOUND_SLOTS] = {};

int32_t S_IsPlayingOnSprite(int32_t sprite, int32_t sound)
{
    if (sound < 0 || sound >= MAXSOUNDS)
        return 0;
    // An owner alone is no match: the slot's voice must be above 0.
    for (const VoiceSlot &slot : g_sounds[sound].slots)
        if (slot.voice > 0 && slot.owner == sprite)
            return 1;
    return 0;
}

int32_t S_SpriteHasSound(int32_t sprite)
{
    for (int32_t s = 0; s <= g_highestSoundIdx && s < MAXSOUNDS; s++)
        if (S_IsPlayingOnSprite(sprite, s))
            return 1;
    return 0;
}
