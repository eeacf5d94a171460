// HT's motorcycle and boat: mounting and leaving them, and their rules inside the rider's tic.
#pragma once

#include "playerstate.h"

#include <cstdint>

struct PlayerTic;

// Mounts the motorcycle; sprite is the parked bike taken over (its place, angle and fuel), -1 for none. Nothing
// but the engine sound happens while the player rides already or stands in a sector of lotag 2.
void Player_EnterMotorcycle(PlayerState *ps, int32_t sprite);
// Boards the boat, as above without the sector test and the sound.
void Player_EnterBoat(PlayerState *ps, int32_t sprite);
// Leaves the vehicle, parking it where the player is with its fuel; the fuel, or 0 when the player did not ride.
int32_t Player_ExitMotorcycle(PlayerState *ps);
int32_t Player_ExitBoat(PlayerState *ps);

// The vehicle's rules at the start of a living rider's tic: the input bits they use are taken from t.bits.
void Player_RideVehicle(PlayerTic &t);
// A rider's vehicle runs over the floor sprite.
void Player_VehicleFloorSprite(PlayerTic &t, int32_t sprite);
// A rider in the air: the z velocity of this tic, in place of the gravity on foot. i is the standing height.
void Player_VehicleFall(PlayerTic &t, int32_t z, int32_t i);
// A rider lands with the z velocity of the fall; true when it replaces the landing sound on foot.
bool Player_VehicleLand(PlayerTic &t);
// A rider's vehicle runs into the sprite or the wall.
void Player_VehicleHitSprite(PlayerTic &t, int32_t sprite);
void Player_VehicleHitWall(PlayerTic &t, int32_t wall);
// True while the player rides either vehicle in HT.
bool Player_IsRiding(const PlayerState *ps);
