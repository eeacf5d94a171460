// The game's sound definitions: one record per sound number, filled by the scripts and definition files.
#pragma once

#include <cstdint>

constexpr int32_t MAXSOUNDS = 4096;

// One voice of a sound: owner sprite (-1 none), voice handle (0 or less free), distance / 64, update count.
struct VoiceSlot
{
    int16_t owner;
    int16_t voice;
    uint16_t distance;
    uint16_t updateCount;
};
static_assert(sizeof(VoiceSlot) == 8, "a voice slot is 8 bytes");

struct SoundRecord
{
    char *data;     // the sound file's bytes in the memory cache, null until loaded
    char *fileName; // null: the sound is not defined
    int32_t volume; // the definition file's volume, a whole number
    int32_t voiceCount;
    int32_t size;
#if THORNVEL_GL
    float volumeScale; // 1.0 is unity
#else
    int32_t volumeScale; // 16.16 gain, 65536 is unity
#endif
    VoiceSlot slots[8];
    int16_t pitchLow, pitchHigh;
    int16_t distanceOffset;
    uint8_t priority;
    uint8_t flags; // 0x01 loops, 0x20 single instance (set exactly with 0x01)
};

extern SoundRecord g_sounds[MAXSOUNDS];
// The highest defined sound number, -1 while none is.
extern int32_t g_highestSoundIdx;
