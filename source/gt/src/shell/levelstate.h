// Level and game state words that savegames keep and whose rules come with later parts of the game: the current
// map's file name, the secret-level return, cloud skies, geometry links and the per-wall and per-sector flags.
#pragma once

#include <cstdint>

constexpr int32_t MAX_GEOMETRY_LINKS = 64;
constexpr int32_t MAX_CLOUD_SECTORS = 256;

struct LevelSaveState
{
    // ---- game settings kept with the game ----
    uint8_t userMapFlag;  // 1 when a user map is played as level 7 of episode 0; set by the save
    int32_t musicEpisode; // episode and level of the music that plays
    int32_t musicLevel;
    int16_t secretReturnLevel; // level + 1 to return to after a secret level, 0 for none
    int16_t secretLevel;       // the secret level to enter
    uint8_t episodeEndCheat;   // set by a cheat, read and cleared by the episode-end screens; 0 at level entry
    int32_t noExits;           // map exits are off
    int32_t spareSetting;      // a settings word that nothing reads
    char mapFileName[256];     // the current map: a user map's path, else the level's map

    // ---- level state ----
    int32_t cameraScreenWord; // read by the camera screens and the effectors
    int32_t cloudCount;       // the cloud-sky sectors set at level entry, drawn by the frame overlays
    int16_t cloudSectors[MAX_CLOUD_SECTORS];
    int16_t cloudX, cloudY;
    int32_t levelWords[2];
    uint8_t wallFlags[16384]; // read by the player's sector checks and the scripts
    uint8_t sectorFlags[4096];
    uint8_t sectorViewFlags[4096]; // read by the view, the weapon drawing and the actor scripts
    int32_t levelEntryWord;
    int32_t inventoryWords[3]; // reset with a player's inventory
    int32_t levelProgress;     // read by the timers, the cheats and the bonus screens
    int16_t shortWords[5];
    uint8_t byteWords[8]; // the last is the fog flag
};
extern LevelSaveState g_levelState;

// The geometry links of the level, read by the 3D view drawing.
struct GeometryLinkTable
{
    int32_t sector[MAX_GEOMETRY_LINKS], sectorWarp[MAX_GEOMETRY_LINKS], x[MAX_GEOMETRY_LINKS];
    int32_t y[MAX_GEOMETRY_LINKS], x2[MAX_GEOMETRY_LINKS], y2[MAX_GEOMETRY_LINKS];
    int32_t sectorWarp2[MAX_GEOMETRY_LINKS];
    int32_t count;
};
extern GeometryLinkTable g_geometryLinks;
