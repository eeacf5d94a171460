// Projectiles in flight (status 4) and the standing scripted fixtures (status 6).
#include "projectiles.h"

// The flight and fixture rules come with the projectile movers; until then both lists stand still.
void World_MoveProjectiles(void) {}
void World_MoveFixtures(void) {}
