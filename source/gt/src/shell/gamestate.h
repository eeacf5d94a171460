// The running game's settings, its game types, the local player and the gameplay random generator.
#pragma once

#include <cstdint>

// The game's settings and the running game's state (skill, player count, live game type, monsters).
#include "settings.h"

struct GameTypeRow
{
    char name[33];
    int32_t flags; // 0x400 items respawn, 0x10000 a team game; the other bits belong to the player and world logic
};
constexpr int GAME_TYPE_COUNT = 5;
extern const GameTypeRow GameTypeTable[GAME_TYPE_COUNT];
// The flags of the live game type; 0 for a type outside the table.
int32_t Game_LiveTypeFlags(void);

// The local player's index.
extern int32_t g_myPlayer;
// The player whose view is drawn.
extern int32_t g_viewPlayer;
// The connected players as a list from player 0: the next player of each, -1 at the end.
extern int32_t g_playerListNext[16];

// The network server's host while a server runs, else null.
struct _ENetHost;
extern _ENetHost *g_netServerHost;
// A network game: a server host exists or more than one player is configured.
bool Game_IsNetworkGame(void);

// The gameplay random generator, part of the synchronised game state.
extern uint32_t g_randomSeed;
// Advances the generator and returns the new seed; a draw's value is the new seed >> 16.
static inline uint32_t Game_NextSeed(void)
{
    g_randomSeed = g_randomSeed * 27584621u + 1u;
    return g_randomSeed;
}
