// The running game's settings, its game types, the local player and the gameplay random generator.
#pragma once

#include <cstdint>

// The game's settings and the state of the running game (the fields the game logic reads so far).
struct GameSettings
{
    int32_t skill;       // 0 to 3 (4 with respawning monsters)
    int32_t playerCount; // configured players, 1 in single player
    int32_t gameType;    // live game type, an index into GameTypeTable
    int32_t monstersOff; // live option: 1 removes the enemies from play
};
extern GameSettings g_gameSettings;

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
