// The level and game state words that savegames keep.
#include "levelstate.h"

LevelSaveState g_levelState = {};
