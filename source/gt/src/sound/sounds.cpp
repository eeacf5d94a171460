// The game's sound definitions: one record per sound number, filled by the scripts and definition files.
#include "sounds.h"

SoundRecord g_sounds[MAXSOUNDS];
int32_t g_highestSoundIdx = -1;
