// The player's per-tic steps, resets and view palette as the game tic and the loops call them.
#include "playerlogic.h"

#include "changecount.h"
#include "maprecords.h"

int32_t g_restorePalette = 0;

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
