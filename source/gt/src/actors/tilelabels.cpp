// The label variables and the two label tables, made from the rows of tilelabels.h.
#include "tilelabels.h"

#define GAME_LABEL_DEFINE(label, first, gt) int32_t label = first;
GAME_TILE_LABELS(GAME_LABEL_DEFINE)
GAME_WEAPON_LABELS(GAME_LABEL_DEFINE)
#undef GAME_LABEL_DEFINE

#define GAME_TILE_ROW(label, first, gt) {#label, &label, first, -(gt)},
const TileLabelEntry g_tileLabelTable[TILE_LABEL_COUNT + 1] = {
    GAME_TILE_LABELS(GAME_TILE_ROW){nullptr, nullptr, -1, -1}};
#undef GAME_TILE_ROW

#define GAME_WEAPON_ROW(label, id, gt) {#label, &label, id, gt},
const WeaponLabelEntry g_weaponLabelTable[WEAPON_LABEL_COUNT + 1] = {
    GAME_WEAPON_LABELS(GAME_WEAPON_ROW){nullptr, nullptr, -1, -1}};
#undef GAME_WEAPON_ROW

// Every row is there exactly once.
#define GAME_LABEL_COUNT(label, first, gt) +1
static_assert(0 GAME_TILE_LABELS(GAME_LABEL_COUNT) == TILE_LABEL_COUNT);
static_assert(0 GAME_WEAPON_LABELS(GAME_LABEL_COUNT) == WEAPON_LABEL_COUNT);
#undef GAME_LABEL_COUNT
