// Sounds that play on sprites.
#include "spritesound.h"

#include "sounds.h"
#include "soundvoices.h"

// Passes a stop request on only for a sound within range that has voices.
void S_StopSpriteSound(int32_t sound, int32_t sprite)
{
    if ((uint32_t)sound > (uint32_t)g_highestSoundIdx || g_sounds[sound].voiceCount == 0)
        return;
    S_StopSoundVoices(sound, sprite);
}
