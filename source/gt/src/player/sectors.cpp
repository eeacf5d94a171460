// The sector logic that runs every tic: the sector under each player, animated walls, light cyclers, torches.
#include "sectors.h"

TorchEffect g_torches;
int32_t g_torchCount = 0;
LightningEffect g_lightnings;
int32_t g_lightningCount = 0;
MinecartSector g_minecarts;
int32_t g_minecartCount = 0;
JailDoorSector g_jailDoors;
int32_t g_jailDoorCount = 0;

// The level set-up scan fills the wall, cycler and torch tables; until it exists they stay empty.
void Sector_CheckPlayerSector(int32_t player)
{
    (void)player;
}

void Sector_AnimateWalls(void) {}

void Sector_UpdateCyclers(void) {}

void Sector_FlickerTorches(void) {}

// Doors, lifts, activators and respawners come with the sector logic; until then nothing operates.
void Sector_OperateWithActivators(int32_t sector, int32_t sprite)
{
    (void)sector;
    (void)sprite;
}

int32_t Sector_IsOperableTag(int32_t lotag)
{
    (void)lotag;
    return 0;
}

void Sector_OperateActivators(int32_t lotag, int32_t player)
{
    (void)lotag;
    (void)player;
}

void Sector_TriggerRespawns(int32_t tag)
{
    (void)tag;
}

// The sector-animation list and the lightning come with the sector operations; until then nothing moves.
void Sector_RunAnimations(void) {}

void Sector_UpdateLightning(void) {}
