// The running game's tile tables: tile ids, weapon ids, pickup and scrap tiles, the built-in tile flags.
#pragma once

#include "maprecords.h"
#include "tilelabels.h"

#include <cstdint>

// Built-in tile flag bits ORed into GameTileInfo flags (the CON compiler sets the lower ones).
constexpr int32_t TILEFLAG_ENEMY_TYPE = 0x20;            // enemy actor type (compiler)
constexpr int32_t TILEFLAG_STAYPUT = 0x8000;             // stay-put enemy (compiler)
constexpr int32_t TILEFLAG_BUILTIN_ENEMY_KIND = 0x40000; // every built-in enemy tile
constexpr int32_t TILEFLAG_NO_KNOCKBACK = 0x100000;
constexpr int32_t TILEFLAG_FLYING = 0x200000;
constexpr int32_t TILEFLAG_NEIGHBOUR = 0x800000; // found by the actor mover's scan for nearby actors
constexpr int32_t TILEFLAG_BUILTIN_ENEMY = 0x8000000;
constexpr int32_t TILEFLAG_COUNTED = 0x10000000; // GT: counts toward the level's enemy total
constexpr int32_t TILEFLAG_GT_WAKE = 0x20000000; // GT: the other wake-up path of sleeping actors
// A tile is an enemy when its flags have any of these bits.
constexpr int32_t TILEFLAG_ENEMY_MASK = TILEFLAG_ENEMY_TYPE | TILEFLAG_BUILTIN_ENEMY;

constexpr int32_t WEAPON_ID_MAP_SIZE = 32;
constexpr int32_t WEAPON_PICKUP_COUNT = 12;
constexpr int32_t SCRAP_ITEM_COUNT = 15;

// Tile number -> tile id: the first-game number of a shared label, minus the GT number of a GT-only label, 0
// for no label. Entry 0 is always 0.
extern int16_t TileIdMap[MAX_TILES];
// Weapon number of the running game -> weapon id.
extern int16_t WeaponIdMap[WEAPON_ID_MAP_SIZE];
// The pickup sprite of weapons 0 to 11.
extern int16_t WeaponPickupTiles[WEAPON_PICKUP_COUNT];
// The items a scrap tile may turn into.
extern int16_t ScrapItemTiles[SCRAP_ITEM_COUNT];
// A player's eye height above the floor.
extern int32_t PlayerHeight;

// Fills the label variables, TileIdMap, WeaponIdMap, WeaponPickupTiles, ScrapItemTiles and PlayerHeight for the
// game kind in GameFlags. Runs once at start-up, after the scripts compile and before the tiles load.
void GameTiles_InitIdMap(void);
// ORs the built-in flag bits into GameTileInfo; a second run changes nothing.
void GameTiles_SetDefaultFlags(void);
// The tile id of a tile number, 0 for a number outside the tile range.
int16_t GameTiles_IdOf(int32_t tile);
// 1 when the sprite's tile is one of the seven inventory items, else 0.
int Actor_IsInventoryTile(const Sprite *sprite);
// 1 when the sprite's tile is a switch or the "on" frame after one, else 0.
int GameTiles_IsSwitchTile(int sprite);
