// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#include "sectors.h"

int32_t g_torchCount = 0;

// The level set-up scan fills the wall, cycler and torch tables; until it exists they stay empty.
void Sector_CheckPlayerSector(int32_t player)
{
    (void)player;
}

void Sector_AnimateWalls(void) {}

void Sector_UpdateCyclers(void) {}

void Sector_FlickerTorches(void) {}
