// Shots from sprites, the player's weapon firing and the distances a shot would travel.
#pragma once

#include "collision.h"
#include "maprecords.h"

#include <cstdint>

struct PlayerState;
// The player's weapon animation and firing of one tic.
void Weapon_ProcessFiring(int32_t player);
// The player touched the wall: it takes a hit 32 units ahead of the player.
void Weapon_HitWallInFront(PlayerState *ps, int32_t wall);
// Fires one shot of the tile from the sprite; the created projectile, or -1 (hitscan, melee, nothing kept).
int32_t Weapon_Shoot(int32_t sprite, int32_t tile);
// The trace of hitscan and melee shots with the shooter's cstat mask bits hidden; in HT it goes on through
// water surfaces. 1 when no sector was hit.
int32_t Weapon_HitscanThroughWater(int32_t sprite, int32_t cstatMask, const WorldPosition *start, int32_t zslope,
                                   int32_t angle, HitInfo *hit);
// 1 for the switch pictures bullets flip.
int32_t Weapon_IsShootableSwitch(int32_t picnum);
// The distance along the sprite's angle to what a shot would hit, 0x40000000 when nothing; the hit sprite or -1.
int32_t Weapon_SpriteTargetDistance(int32_t sprite, int32_t *hitSprite);
// The clear distance ahead of the sprite.
int32_t Weapon_SpriteFrontDistance(int32_t sprite);
// The engine clock value until which the player view shows the muzzle flash.
extern int32_t g_muzzleFlashDeadline;
// First game: 1 when a trip bomb can be planted on the wall in view (the player then holds still).
int32_t Weapon_CanPlantTripBomb(PlayerState *ps);
// Weapon_Shoot as the script VM's shoot entry, which keeps no result.
void Weapon_ShootService(int32_t sprite, int32_t tile);
