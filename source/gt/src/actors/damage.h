// Damage: pending hits applied by their victims, and explosions that break ceilings and walls and hit sprites.
#pragma once

#include <cstdint>

// Applies the sprite's pending hit; the weapon tile of the applied hit, or -1 when nothing was applied (an
// invalid hit is cleared, a hit the rules refuse for now stays pending).
int32_t Actor_ApplyPendingDamage(int sprite);
// The explosion of the source sprite: breaks ceilings and walls within the radius and writes pending hits,
// damage in three bands between hp1 and hp4, into every sprite in reach.
void Actor_DamageInRadius(int source, int32_t radius, int32_t hp1, int32_t hp2, int32_t hp3, int32_t hp4);
