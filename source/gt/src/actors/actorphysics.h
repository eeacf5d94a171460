// Physics helpers of the actors: distances and angles, the clipped move, gravity and the floor and ceiling limits,
// the nearest player, dodging and ray searches, the water changes of players, rigid sector moves and the
// deletion ring.
#pragma once

#include "maprecords.h"

#include <cstdint>

struct PlayerState;

// Clip types of ordinary actor moves and floor searches, and of the ray searches.
constexpr uint32_t CLIPTYPE_ACTOR = 0x10001;
constexpr uint32_t CLIPTYPE_RAY = 0x1000040;

// ---- distances and angles ----

// M - M/16 + S/4 + S/8 over the largest of |dx|, |dy|, |dz >> 4| (M) and the sum of the other two (S).
int32_t Actor_ApproxDistance3D(int32_t dx, int32_t dy, int32_t dz);
// The planar estimate; exact along an axis.
int32_t Actor_ApproxDistance2D(int32_t dx, int32_t dy);
// The estimates between two sprites (a minus b); the planar one is 1 longer unless the engine runs mode 0.
int32_t Actor_SpriteDistance3D(int a, int b);
int32_t Actor_SpriteDistance2D(int a, int b);
// The signed turn from a to b, at most half a turn either way.
int32_t Actor_AngleDelta(int32_t a, int32_t b);
// Reflects the angle off the wall's direction; returns the new angle.
int16_t Actor_BounceAngle(int16_t *angle, int32_t wall);

// ---- players ----

// The player the sprite should care about, with the distance stored when asked for. Single player: the local
// player. Otherwise the nearest living connected player by the previous-tic position; player 0 at distance
// 2147483647 when none lives.
int32_t Actor_NearestPlayer(int sprite, int32_t *distance);

// ---- moves ----

// Moves the sprite by the change (x and y per tic, z halved) with clipping and the actor rules; the hit code.
int32_t Actor_MoveClipped(int sprite, const WorldPosition *change, uint32_t clipType);
// Moves the sprite along its angle by its xvel and zvel; 1 when nothing was hit.
int Actor_CanMoveForward(int sprite, uint32_t clipType);

// ---- floors and ceilings ----

// One tic of gravity: the sprite falls toward its floor, or lands on it.
void Actor_ApplyGravity(int sprite);
// Refreshes the sprite's floor and ceiling heights for its status, and slides it off an actor it stands on.
void Actor_UpdateZLimits(int sprite);
// The ceiling and floor heights around the sprite into its ActorData, with what each belongs to.
void Actor_QueryZRange(int sprite, int32_t *ceilingHit, int32_t *floorHit, int32_t wallDistance);
// The floor and ceiling heights under and over the running script's sprite, seen through stacked planes.
int32_t Actor_FloorZUnderCurrent(void);
int32_t Actor_CeilingZAboveCurrent(void);
// The water sector across the floor (lotag 1) or ceiling (any other lotag) of the sector at the sprite; 1 found.
int Actor_FindStackWaterSector(int sprite, int sector, int lotag, int32_t *out);

// ---- searches ----

// Turns the actor away from a projectile coming at it in its sector; 1 when it turned.
int Actor_DodgeProjectile(int sprite);
// A point near the target that the actor can see, for one tic in 64; the point's sector, or -1.
int32_t Actor_SeekVisiblePoint(int actor, int target, int32_t out[2]);
// The direction, of count tested around the sprite, with the longest clear line.
int32_t Actor_LongestClearAngle(int sprite, int32_t count);

// ---- players between water and air ----

// The player goes under the water of the other sector; 1 when it does.
int Actor_PlayerDive(int playerSprite, int player, PlayerState *ps, int sector, int otherSector);
// The player comes up out of the water into the other sector; 1 when it does.
int Actor_PlayerSurface(int playerSprite, int player, PlayerState *ps, int sector, int otherSector);
// Completes the change into the new sector, with its splash and bubbles.
void Actor_PlayerFinishWaterMove(int playerSprite, PlayerState *ps, int lotag, int transporter, int newSector);

// ---- effectors ----

// Moves the effector along its angle and redraws its sector's walls around it, turned by its word 2.
void Actor_DragSectorWalls(int effector);

// ---- the deletion ring ----

// The sprites queued for removal: the oldest is shrunk away when the ring wraps onto it.
constexpr int32_t DELETION_RING_MAX = 1024;
struct DeletionRingState
{
    int16_t sprites[DELETION_RING_MAX]; // -1 empty
    int32_t writePosition;
};
extern DeletionRingState DeletionRing;

// Empties the ring; at level entry.
void Actor_ClearDeletionRing(void);
// Queues the sprite; with a ring size of 0 it is deleted at once.
void Actor_QueueForDeletion(int sprite);
