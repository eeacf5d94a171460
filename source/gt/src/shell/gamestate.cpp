// The running game's settings, its game types, the local player and the gameplay random generator.
#include "gamestate.h"

// Holds the session state the other modules share and derives the live type's flags and the
// network test from it.
const GameTypeRow GameTypeTable[GAME_TYPE_COUNT] = {
    {"BraxMatch (Spawn)", 0x4C1C}, {"Cooperative Play", 0xB3E3},    {"BraxMatch (No Spawn)", 0x401E},
    {"Team DM (Spawn)", 0x34C1C},  {"Team DM (No Spawn)", 0x3401E},
};

int32_t g_myPlayer = 0;
int32_t g_numPlayers = 1;
int32_t g_viewPlayer = 0;
// No links yet: a walk from player 0 visits that player and stops.
int32_t g_playerListNext[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t g_peakPlayerCount = 1;
_ENetHost *g_netServerHost = nullptr;
uint32_t g_randomSeed = 0;
int32_t g_globalRandom = 0;

// An invalid type yields 0, so every flag test fails instead of reading past the table.
int32_t Game_LiveTypeFlags(void)
{
    int32_t t = g_settings.gameType;
    return t >= 0 && t < GAME_TYPE_COUNT ? GameTypeTable[t].flags : 0;
}

bool Game_IsNetworkGame(void)
{
    return g_netServerHost != nullptr || g_settings.playerCount > 1;
}
