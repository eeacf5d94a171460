// The game's sound definitions and its built-in sound labels: what the scripts and definition files define.
#pragma once

#include <cstdint>

constexpr int32_t MAXSOUNDS = 4096;

// One of a sound's eight simultaneous voices; a free slot reads {-1, 0, 65535, 0}.
struct VoiceSlot
{
    int16_t owner;        // sprite, -1 when the voice has none
    int16_t voice;        // mixer handle; 0 or less: free
    uint16_t distance;    // last listener distance / 64
    uint16_t updateCount; // per-frame updates since the start
};
static_assert(sizeof(VoiceSlot) == 8);

// Sound flag bits.
enum : uint8_t
{
    SOUND_LOOP = 0x01,
    SOUND_FAR = 0x02,
    SOUND_SPEECH = 0x04,
    SOUND_PARENTAL = 0x08,
    SOUND_GLOBAL = 0x10,
    SOUND_ONCE = 0x20, // set exactly when SOUND_LOOP is
};

// One sound definition. Lives only in memory (never in a file), so its pointers stay pointers.
struct SoundRecord
{
    uint8_t *data;      // the file's bytes in the memory cache; null until loaded
    char *fileName;     // a 256-byte buffer; null: the sound is not defined
    int32_t volume;     // the definition file's volume, a whole number
    int32_t voiceCount; // voices now playing, 0 to 8
    int32_t size;       // bytes of the loaded file
#if THORNVEL_GL
    float volumeScale; // 1.0 = unity
#else
    int32_t volumeScale; // 16.16, 65536 = unity
#endif
    VoiceSlot slots[8];
    int16_t pitchLow; // cents
    int16_t pitchHigh;
    int16_t distanceOffset; // added to the listener distance (negative: louder)
    uint8_t priority;
    uint8_t flags;
};

constexpr int32_t SOUND_NAME_SIZE = 256;

extern SoundRecord g_sounds[MAXSOUNDS];
// The highest defined sound number, -1 while none is.
extern int32_t g_highestSoundIdx;
// The sound layer's error code: 2 after stopping every voice failed.
extern int32_t g_soundErrorCode;

// The built-in sound labels: each names a global holding the running game's number of that sound.
#define SOUND_LABEL(name, number) extern int32_t name;
#include "soundlabels.h"
#undef SOUND_LABEL

struct SoundLabelEntry
{
    const char *name; // null in the last row
    int32_t *variable;
    int16_t number; // default number; -1 in the last row
};
constexpr int32_t SOUND_LABEL_COUNT = 138;
extern const SoundLabelEntry g_soundLabels[SOUND_LABEL_COUNT + 1];

// The label-name hash (name to row), present while scripts compile.
void S_FillSoundLabelHash(void);
void S_FreeSoundLabelHash(void);
// Stores the number into the label's variable when the number is at most 4095 and the name is a label.
void S_SetSoundByLabel(const char *name, int32_t number);
