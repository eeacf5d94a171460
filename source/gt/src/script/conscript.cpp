// The compiled CON program and the per-tile records that point actor tiles at their code.
#include "conscript.h"

GameTileInfo g_tile[GAME_TILE_COUNT] = {};
