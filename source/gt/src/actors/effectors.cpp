// The sector effectors' per-tic pass (status 3) and the wave floors' tilt.
#include "effectors.h"

// The movers come with the effector rules; until then effectors stand still.
void World_MoveEffectors(void) {}
void World_TiltWaveFloors(void) {}
