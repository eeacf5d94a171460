// Level and game state words that savegames keep and whose rules come with later parts of the game: the current
// map's file name, the secret-level return, the cloud drift and the per-wall flags.
#pragma once

#include <cstdint>

struct LevelSaveState
{
    // ---- game settings kept with the game ----
    uint8_t userMapFlag;       // 1 when a user map is played as level 7 of episode 0; set by the save
    int16_t secretReturnLevel; // level + 1 to return to after a secret level, 0 for none
    uint8_t episodeEndCheat;   // set by a cheat, read and cleared by the episode-end screens; 0 at level entry
    int32_t spareSetting;      // a settings word that nothing reads
    char mapFileName[256];     // the current map: a user map's path, else the level's map

    // ---- level state ----
    int32_t cameraScreenWord;  // read by the camera screens and the effectors
    int16_t cloudX, cloudY;    // the drift of the cloudy sky the frame overlays draw
    uint8_t wallFlags[16384];  // read by the player's sector checks and the scripts
    int32_t inventoryWords[3]; // reset with a player's inventory
    int32_t levelProgress;     // read by the timers, the cheats and the bonus screens
    int16_t shortWords[5];
    uint8_t byteWords[4]; // the four level bytes before the HT level flags (actors/spawn.h)
};
extern LevelSaveState g_levelState;
