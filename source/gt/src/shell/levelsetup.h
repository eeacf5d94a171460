// The level set-up scan: the map's editor markers become the level's tables, the sprites get their set-up and
// the players their spawn points; and the precache of the tiles the level shows.
#pragma once

#include "maprecords.h"

#include <cstdint>

constexpr int32_t MAX_CYCLERS = 1024;
constexpr int32_t MAX_ANIMATED_WALLS = 512;
constexpr int32_t MAX_MIRRORS = 64;
constexpr int32_t MAX_SPAWN_POINTS = 16;
constexpr int32_t MAX_AMBIENT_EFFECTS = 64;
constexpr int32_t MAX_CLOUDY_SKY_SECTORS = 256;

struct CyclerRecord
{
    int16_t sector, phase, shadeA, shadeB, tag, on;
};
struct AnimatedWall
{
    int16_t wall;
    int16_t tag;
};
struct MirrorRecord
{
    int16_t wall, sector;
};
#pragma pack(push, 1)
struct SpawnPoint
{
    int32_t x, y, z;
    int16_t angle, sector;
};
#pragma pack(pop)
static_assert(sizeof(SpawnPoint) == 16);
// Savegames carry both lists byte for byte.
static_assert(sizeof(CyclerRecord) == 12 && sizeof(AnimatedWall) == 4);

extern CyclerRecord g_cyclers[MAX_CYCLERS];
extern int32_t g_cyclerCount;
extern AnimatedWall g_animatedWalls[MAX_ANIMATED_WALLS];
extern int32_t g_animatedWallCount;
extern MirrorRecord g_mirrors[MAX_MIRRORS];
extern int32_t g_mirrorCount;
extern SpawnPoint g_spawnPoints[MAX_SPAWN_POINTS];
extern int32_t g_spawnPointCount;

// GT: the level's ambient sounds (the sound and distance tables are the sound layer's), numbered in the
// emitters' angle fields.
extern int32_t g_ambientEffectCount;
// The HT geometry links (GTTILE19) go into the view's geometry-sector table, the GT shade marks (GTTILE68)
// into the view's g_sectorShadeMark (screens/view.h).
// GT: the lock number of each sector (its GTTILE34 marker's lotag), read by the key checks.
extern uint8_t g_sectorLocks[MAX_SECTORS];
// The first game's sectors whose parallaxed ceiling shows the cloudy sky.
extern int16_t g_cloudySkySectors[MAX_CLOUDY_SKY_SECTORS];
extern int32_t g_cloudySkyCount;
// GT level flags the scan sets: a GTTILE2577 ceiling (thunder and lightning), a nuke button.
extern int32_t g_levelThunder;
extern int32_t g_levelNukeButton;

// HT: the sky records of the ceilings' tiles other than LA, MOONSKY1 and BIGORBIT1: a 512-wide tile two panels
// at half speed, a 1024-wide tile one panel at half speed.
void Sector_SetupSkyRecords(void);

// Steps of the scan before the map's start sprite is added: sectors, markers, sprite set-up, switches, walls.
void Game_ScanLevel(void);
// The spawn points from status list 10 and the players placed on them.
void Game_PlacePlayers(int32_t mode);

// The two kinds of marked tiles: 0 level surfaces, 1 sprites and screen tiles; the combined set is the
// renderer's tile bitmap.
extern uint8_t g_precacheBits[2][30720 / 8];
extern int32_t g_precacheCount;
// Marks the tile and its animation frames for precache.
void Game_MarkTilePrecache(int32_t tile, int32_t kind);
// Marks what the level shows and loads every marked tile that is not cached.
void Game_PrecacheTiles(void);
// Game_PrecacheTiles unless a demo is being played back.
void Game_PrecacheIfNotPlayback(void);
