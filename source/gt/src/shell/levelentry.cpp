// Level entry: preparing the level the settings name for its first tic, and the clocks it resets.
#include "levelentry.h"

#include "gamestate.h"
#include "gametic.h"
#include "mainloop.h"
#include "menus.h"
#include "playerstate.h"

#include "baselayer.h"

#include <cstring>

void Game_ResetClocks(int32_t keepMoveCount)
{
    memset(&g_lockClock, 0, sizeof(g_lockClock));
    memset(&g_lastTicClock, 0, sizeof(g_lastTicClock));
    memset(&g_skyClock, 0, sizeof(g_skyClock));
    memset(&totalclock, 0, sizeof(totalclock));
    g_ticsEnabled = 1;
    g_levelTextTime = 85;
    if (!keepMoveCount)
        g_moveThingsCount = 0;
}

// Loading the map, placing the players and precaching come with level entry's own issue; until then a level is
// entered without a map: the game state is reset and the players are in the game.
int32_t Game_EnterLevel(int32_t mode)
{
    g_randomSeed = 17;
    g_settings.pause = 0;
    g_settings.cameraSprite = -1;
    g_settings.endOfGame = 0;
    g_viewPlayer = g_myPlayer;
    if (mode & (PLAYERMODE_EOL | PLAYERMODE_GAME))
        for (int32_t p = 0; p >= 0; p = g_playerListNext[p])
        {
            if (g_playerState[p])
                g_playerState[p]->modeFlags = PLAYERMODE_GAME;
            Menu_HideForPlayer(p);
        }
    g_everyOtherTime = 0;
    g_globalRandom = 0;
    g_settings.lastLevel = (int16_t)(g_settings.level + 1);
    Game_ResetClocks(0);
    return 0;
}

int32_t g_fogMode = 0;

// The fog tables are made at level entry in the sequel; until levels load no table is replaced.
void Game_SetFogMode(int32_t mode)
{
    g_fogMode = mode;
}
