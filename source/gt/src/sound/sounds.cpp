// The game's sound definitions and the built-in sound label table with its name hash.
#include "sounds.h"

#include "hash.h"

SoundRecord g_sounds[MAXSOUNDS] = {};
int32_t g_highestSoundIdx = -1;
int32_t g_soundErrorCode = 0;

#define SOUND_LABEL(name, number) int32_t name = number;
#include "soundlabels.h"
#undef SOUND_LABEL

const SoundLabelEntry g_soundLabels[SOUND_LABEL_COUNT + 1] = {
#define SOUND_LABEL(name, number) {#name, &name, number},
#include "soundlabels.h"
#undef SOUND_LABEL
    {nullptr, nullptr, -1},
};

namespace
{
// Built at the start of a compilation, released at its end.
HashTable labelHash = {512, nullptr};
} // namespace

void S_FillSoundLabelHash(void)
{
    hash_setup(&labelHash);
    for (int32_t i = 0; g_soundLabels[i].name; i++)
        hash_add(&labelHash, g_soundLabels[i].name, i, 0);
}

void S_FreeSoundLabelHash(void)
{
    hash_release(&labelHash);
}

void S_SetSoundByLabel(const char *name, int32_t number)
{
    if ((uint32_t)number > (uint32_t)(MAXSOUNDS - 1) || !name || !labelHash.items)
        return;
    int32_t row = hash_find(&labelHash, name);
    if (row >= 0)
        *g_soundLabels[row].variable = number;
}
