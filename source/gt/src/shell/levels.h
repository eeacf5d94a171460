// The level table: per episode and level its names, times and music.
#pragma once

#include <cstdint>

constexpr int32_t MAXVOLUMES = 8;
constexpr int32_t MAXLEVELS = 64;
// Music slots after the 7 episodes of levels.
constexpr int32_t MUSIC_SLOT_INTRO = 7 * MAXLEVELS;
constexpr int32_t MUSIC_SLOT_BRIEFING = MUSIC_SLOT_INTRO + 1;
constexpr int32_t MUSIC_SLOT_LOADING = MUSIC_SLOT_INTRO + 2;

struct LevelRecord
{
    int32_t parTime;
    int32_t designerTime;
    char *name; // owned texts, null when unset
    char *mapFileName;
    char *musicFileName;
    void *savedState;
};

// Indexed by episode * 64 + level.
extern LevelRecord g_levels[MAXVOLUMES * MAXLEVELS];
