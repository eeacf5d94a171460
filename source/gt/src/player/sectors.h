// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#pragma once

#include <cstdint>

// The torch records of the level (GT).
extern int32_t g_torchCount;

void Sector_CheckPlayerSector(int32_t player);
void Sector_AnimateWalls(void);
void Sector_UpdateCyclers(void);
void Sector_FlickerTorches(void);
