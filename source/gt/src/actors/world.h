// The per-tic world update: the status-list passes in their fixed order, and the players' dummy sprites.
#pragma once

#include <cstdint>

// One tic of the world; runs when the game is not paused, after the players.
void G_MoveWorld(void);
// Keeps each player's dummy sprite (status list 13) on its player.
void World_MovePlayerDummies(void);

// The passes of G_MoveWorld that this library holds, each over one status list.
void World_MoveSleepers(void);      // 2: sleeping actors wake by sight or (GT) by noise
void World_MoveTransporters(void);  // 9: transporters move what stands in their sectors to their partners
void World_MovePlayerSprites(void); // 10: the players' sprites and their doubles
void World_MoveFallers(void);       // 12: hanging sprites that fall and break when blasted
void World_MoveMiscSprites(void);   // 5: loose sprites
void World_MoveEmitters(void);      // 11: sound emitters and respawners

// Running averages (milliseconds) of the whole world update and of the actor pass alone, for the frame-time
// display; new = 0.967 old + 0.033 sample.
extern double g_moveWorldTime;
extern double g_moveActorsTime;

// GT: the value the player's use logic leaves for the sleeping-actor pass (a sprite, 1, 0 or -1); the pass
// starts its skip flag from it. Reset at level entry.
extern int32_t g_gtWorldUpdateValue;

// The steps of G_MoveWorld in their order; a test may set the observer to see each step begin.
enum WorldStep : int32_t
{
    WORLD_STEP_SLEEPERS = 2,
    WORLD_STEP_PROJECTILES,
    WORLD_STEP_TRANSPORTERS,
    WORLD_STEP_PLAYER_SPRITES,
    WORLD_STEP_FALLERS,
    WORLD_STEP_MISC,
    WORLD_STEP_ACTORS,
    WORLD_STEP_STATUS14,
    WORLD_STEP_CONVEYORS,
    WORLD_STEP_EFFECTORS,
    WORLD_STEP_WAVE_FLOORS,
    WORLD_STEP_FIXTURES,
    WORLD_STEP_ANIMATIONS,
    WORLD_STEP_EMITTERS,
    WORLD_STEP_LIGHTNING,
};
extern void (*g_worldStepObserver)(int32_t step);

// The other player the player-sprite pass found nearest to the player it handled last.
extern int32_t g_otherPlayer;
