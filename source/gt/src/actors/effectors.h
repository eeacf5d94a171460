// The sector effectors' per-tic pass (status 3) and the wave floors' tilt.
#pragma once

#include <cstdint>

// Runs every effector's per-tic rule by its lotag, in list order.
void World_MoveEffectors(void);
// Tilts the floors of the wave effectors (lotag 29).
void World_TiltWaveFloors(void);

// Kills every living player caught in the effector's too-low sector; with keepPrevious the previous position
// moves with it.
void World_SquishPlayers(int effector, int keepPrevious);
// Crushes the enemies of the effector's owner's sector that stand in the effector's sector, with that many guts.
void World_SquishEnemies(int effector, int guts);
// One tic of a rising or falling type-31 floor towards the goal.
void World_StepEffectorFloor(int effector, int setFloor, int32_t goal, int32_t direction, int32_t difference);

// The level's base visibility: what the lightning gives the viewed player back and the view steps toward.
extern int32_t g_defaultVisibility;
