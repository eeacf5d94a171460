// The music driver's seams for its tests.
#pragma once

#include <cstdint>

constexpr int32_t MUSIC_CONFIG_FILE_COUNT = 3;

struct MusicSeams
{
    // The console's formatted print by default.
    int (*print)(const char *format, ...);
    // The MIDI configuration files tried at start-up, in order.
    const char *configFiles[MUSIC_CONFIG_FILE_COUNT];
};
extern MusicSeams musicSeams;

// The song file of the external command; "" before the first song written.
const char *MUSIC_SongFilePath(void);
