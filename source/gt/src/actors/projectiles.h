// Projectiles in flight (status 4) and the standing scripted fixtures (status 6).
#pragma once

void World_MoveProjectiles(void);
void World_MoveFixtures(void);
