// The running world of the snapshot fuzz targets and their seed writer: the actor tests' world loop with a few
// actors, one player and the snapshot buffers sized for it.
#pragma once

#include "../gt/actors/worldloop.h"

#include "network.h"
#include "playerstate.h"
#include "conscript.h"
#include "savegame.h"
#include "tiles.h"
#include "snapshot.h"

inline WorldLoop &snapshotWorld(void)
{
    static WorldLoop loop;
    return loop;
}

// Builds the world once and takes its snapshot sizes; the state the targets put back after every input.
inline void snapshotWorldSetUp(void)
{
    WorldLoop &loop = snapshotWorld();
    loop.setUp(16);
    g_numPlayers = 1;
    g_playerListNext[0] = -1;
    g_myPlayer = 0;
    g_playerState[0]->spriteIndex = (int16_t)loop.blasts[0];
    g_playerState[0]->sector = 0;
    g_spriteQueueSize = 64;
    svplainmax = 8;
    svdiffpacked = 0;
    svsnapsiz = 0;
    for (const SaveFieldSpec *t : svTables)
        svsnapsiz += sv_blocksize(t);
}

// The world as a single-player game that saves and loads: quotes the loader shows, a preview tile of its own.
inline void savegameWorldSetUp(void)
{
    snapshotWorldSetUp();
    g_settings.playerCount = 1;
    g_settings.gameMessages = 1;
    g_settings.cameraSprite = -1;
    g_playerState[0]->modeFlags = PLAYERMODE_GAME;
    for (int q : {114, 122, 124})
        Con_EnsureQuoteBuffer(q);
    static uint8_t preview[SAVE_PICTURE_COLUMNS * SAVE_PICTURE_ROWS];
    tilePixels[SAVE_PREVIEW_TILE] = preview;
}
