// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#include "playerstate.h"

#include "util.h"

PlayerState *g_playerState[MAX_PLAYERS] = {};

void Player_Allocate(int32_t slot)
{
    if (slot < 0 || slot >= MAX_PLAYERS || g_playerState[slot])
        return;
    g_playerState[slot] = (PlayerState *)memoryCalloc(1, sizeof(PlayerState));
}
