// The level table: per episode and level its names, times and music.
#include "levels.h"

LevelRecord g_levels[MAXVOLUMES * MAXLEVELS];
