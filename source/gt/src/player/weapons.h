// Shots from sprites and the distances a shot would travel.
#pragma once

#include <cstdint>

struct PlayerState;
// The player's weapon animation and firing of one tic. Until the weapon rules exist, nothing fires.
void Weapon_ProcessFiring(int32_t player);
// The player touched the wall: it takes a hit 32 units ahead of the player.
void Weapon_HitWallInFront(PlayerState *ps, int32_t wall);
// Fires a projectile or hitscan of that tile from the sprite along its angle.
void Weapon_Shoot(int32_t sprite, int32_t tile);
// The distance along the sprite's angle to what a shot would hit, 0x40000000 when nothing; the hit sprite or -1.
int32_t Weapon_SpriteTargetDistance(int32_t sprite, int32_t *hitSprite);
// The clear distance ahead of the sprite.
int32_t Weapon_SpriteFrontDistance(int32_t sprite);
