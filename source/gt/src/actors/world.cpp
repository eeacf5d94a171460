// The per-tic world update: the status-list passes in their fixed order, and the players' dummy sprites.
#include "world.h"

#include "actorphysics.h"

#include "engine.h"
#include "maprecords.h"

#include <cstdlib>

// The status-list movers come with the actor passes; until then the world stands still.
void G_MoveWorld(void) {}

// Dummies are spawned by the player logic, which comes later; until then status list 13 stays empty.
void World_MovePlayerDummies(void) {}
