// The sector effectors' per-tic pass (status 3) and the wave floors' tilt.
#pragma once

// Runs every effector's per-tic rule by its lotag, in list order.
void World_MoveEffectors(void);
// Tilts the floors of the wave effectors (lotag 29).
void World_TiltWaveFloors(void);
