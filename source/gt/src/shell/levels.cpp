// The level table that the scripts fill, and the volume and skill names.
#include "levels.h"

LevelRecord g_levels[LEVEL_SLOTS] = {};
char g_volumeNames[MAXVOLUMES][LEVEL_NAME_LENGTH + 1] = {};
int32_t g_volumeCount = 0;
char g_skillNames[MAXSKILLS][LEVEL_NAME_LENGTH + 1] = {};
int32_t g_skillCount = 0;
