// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#pragma once

#include <cstdint>

// The torch records of the level (GT).
extern int32_t g_torchCount;

void Sector_CheckPlayerSector(int32_t player);
void Sector_AnimateWalls(void);
void Sector_UpdateCyclers(void);
void Sector_FlickerTorches(void);

// Opens or closes the sector as a door or lift, with its activators, for the sprite.
void Sector_OperateWithActivators(int32_t sector, int32_t sprite);
// Non-zero when the lotag is a door or lift type.
int32_t Sector_IsOperableTag(int32_t lotag);
// Operates every activator with that lotag (player or -1).
void Sector_OperateActivators(int32_t lotag, int32_t player);
// Non-zero when the lotag (its low byte) is a door type that opens toward a player stuck in it.
int32_t Sector_IsOpeningTag(int32_t lotag);
// The index of the live sector-animation entry for that value, -1 when none.
int32_t Sector_FindAnimation(int32_t value);
// GT: one push step of the block beyond the wall, inside the sector, by the player.
void Sector_SlideWallsStep(int32_t wall, int32_t sector, int32_t player);
// Triggers the respawners of that tag.
void Sector_TriggerRespawns(int32_t tag);
// Steps every entry of the sector-animation list (doors, lifts, floors on their way).
void Sector_RunAnimations(void);
// GT: the lightning flashes of a level that has them.
void Sector_UpdateLightning(void);
