// The level table that the scripts fill: per volume and level its times, names and music; volume and skill names.
#pragma once

#include <cstdint>

constexpr int32_t MAXVOLUMES = 7;
constexpr int32_t MAXSKILLS = 7;
constexpr int32_t MAXLEVELS = 64;
// Eight volume slots of 64 levels; slot 7 holds the music of the intro (448), the briefing and the loading screen.
constexpr int32_t LEVEL_SLOTS = 8 * MAXLEVELS;
constexpr int32_t LEVEL_NAME_LENGTH = 32;
// Music slots after the 7 volumes of levels.
constexpr int32_t MUSIC_SLOT_INTRO = MAXVOLUMES * MAXLEVELS;
constexpr int32_t MUSIC_SLOT_BRIEFING = MUSIC_SLOT_INTRO + 1;
constexpr int32_t MUSIC_SLOT_LOADING = MUSIC_SLOT_INTRO + 2;

struct LevelRecord
{
    int32_t parTime;      // tics
    int32_t designerTime; // tics
    char *name;           // owned texts, null when not set
    char *fileName;
    char *musicFileName; // a 256-byte buffer
    void *savedState;
};

// Index volume * 64 + level.
extern LevelRecord g_levels[LEVEL_SLOTS];

extern char g_volumeNames[MAXVOLUMES][LEVEL_NAME_LENGTH + 1];
extern int32_t g_volumeCount;
extern char g_skillNames[MAXSKILLS][LEVEL_NAME_LENGTH + 1];
extern int32_t g_skillCount;
