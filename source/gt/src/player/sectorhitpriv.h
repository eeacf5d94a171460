// Small helpers the switch, hit, activator and sector-effect rules share: tile ids, checked indices and sounds.
#pragma once

#include "gamestate.h"
#include "gametiles.h"
#include "grpinfo.h"
#include "maprecords.h"
#include "playerstate.h"
#include "sounds.h"
#include "spritesound.h"

#include <initializer_list>

namespace sectorrules
{

inline bool sectorOk(int32_t s)
{
    return s >= 0 && s < sectorCount && s < MAX_SECTORS;
}
inline bool wallOk(int32_t w)
{
    return w >= 0 && w < wallCount && w < MAX_WALLS;
}
// A sprite in use: in range and on a status list.
inline bool spriteOk(int32_t i)
{
    return i >= 0 && i < MAX_SPRITES && spriteArray[i].statnum >= 0 && spriteArray[i].statnum < MAX_STATUS;
}
// Tiles named by map data: only 0 to 30719.
inline bool tileOk(int32_t t)
{
    return t >= 0 && t < MAX_TILES;
}
// The tile's TileIdMap id; 0 (no label) outside the tile range.
inline int16_t idOf(int32_t tile)
{
    return tileOk(tile) ? TileIdMap[tile] : 0;
}
inline bool idIn(int16_t id, std::initializer_list<int16_t> ids)
{
    if (id == 0)
        return false;
    for (int16_t k : ids)
        if (k == id)
            return true;
    return false;
}
// A label's tile in the running game: 0 for a label the game has not.
inline bool isLabel(int32_t tile, int32_t label)
{
    return label > 0 && tile == label;
}
inline bool inFrames(int32_t tile, int32_t label, int32_t first, int32_t last)
{
    return label > 0 && tile >= label + first && tile <= label + last;
}

// Map data names these sounds: only a defined one plays.
inline bool soundDefined(int32_t n)
{
    return n >= 0 && n < MAXSOUNDS && g_sounds[n].fileName != nullptr;
}
inline void play(int32_t n, int32_t sprite)
{
    if (soundDefined(n) && sprite >= 0 && sprite < MAX_SPRITES)
        S_PlaySpriteSound(n, sprite);
}

// A player index that names a player record.
inline PlayerState *playerOf(int32_t p)
{
    return p >= 0 && p < MAX_PLAYERS ? g_playerState[p] : nullptr;
}
// One gameplay draw: the value (seed >> 16).
inline int32_t draw(void)
{
    return (int32_t)(Game_NextSeed() >> 16);
}

} // namespace sectorrules
