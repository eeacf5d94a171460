// The player's per-tic steps, resets and view palette as the game tic and the loops call them.
#include "playerlogic.h"

#include "changecount.h"
#include "maprecords.h"

int32_t g_restorePalette = 0;
int32_t g_windTime = 0;
int32_t g_cameraScreenSprite = -1;
int32_t g_rabbitCount = 0;
int32_t g_fakeBubbaCount = 0;
int32_t g_banjoSound = 0;
int32_t g_htChaseAngle = 0;

// Movement, weapons and inventory come with the player logic; until then a player stands still and owns nothing.
void Player_ResetWeapons(int32_t player)
{
    (void)player;
}

void Player_ResetInventory(int32_t player)
{
    (void)player;
}

void Player_ProcessActionKeys(int32_t player)
{
    (void)player;
}

void Player_ProcessTic(int32_t player)
{
    (void)player;
}

void Player_Gib(PlayerState *ps)
{
    if (!ps || ps->spriteIndex < 0 || ps->spriteIndex >= MAX_SPRITES)
        return;
    spriteTrackedSet(spriteArray[ps->spriteIndex].extra, 0);
    spriteTrackedOrShort(&spriteArray[ps->spriteIndex].cstat, 0x8000);
}

void Player_AddAmmo(PlayerState *ps, int32_t weapon, int32_t amount)
{
    if (!ps || weapon < 0 || weapon > 16)
        return;
    int64_t total = (int64_t)ps->ammo[weapon] + amount;
    if (total > ps->maxAmmo[weapon])
        total = ps->maxAmmo[weapon];
    if (total < 0)
        total = 0;
    ps->ammo[weapon] = (int16_t)total;
}

void Player_AddWeapon(PlayerState *ps, int32_t weapon)
{
    if (!ps || weapon < 0 || weapon > 16)
        return;
    ps->ownedWeapons |= 1u << weapon;
    ps->currentWeapon = (int16_t)weapon;
}

// Weapon pickups and spawn points come with the player logic; until then nothing is dropped or moved.
void Player_TossWeapon(int32_t player)
{
    (void)player;
}

void Player_Respawn(int32_t player)
{
    (void)player;
}
