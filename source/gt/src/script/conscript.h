// The compiled CON program and the per-tile records that point actor tiles at their code.
#pragma once

#include <cstdint>

// Per-tile record: where the tile's actor code starts and its tile flag bits. Code addresses are word
// indices into the compiled script (0 = none), so the record keeps its 16-byte layout on a 64-bit host.
struct GameTileInfo
{
    uint32_t actorCode;  // word index of the actor header, 0 when the tile has no actor code
    uint32_t secondCode; // never set; relocated with the first
    int32_t flags;       // tile flag bits; enemy when flags & 0x8000020
    int32_t spare;
};
static_assert(sizeof(GameTileInfo) == 16);

constexpr int32_t GAME_TILE_COUNT = 30720;

// One record per tile; cleared by every compilation, then filled by the compiler and the tile set-up.
extern GameTileInfo g_tile[GAME_TILE_COUNT];
