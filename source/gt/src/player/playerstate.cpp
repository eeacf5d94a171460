// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#include "playerstate.h"

#include "network.h"
#include "util.h"

PlayerState *g_playerState[MAX_PLAYERS] = {};

void Player_Allocate(int32_t slot)
{
    if (slot < 0 || slot >= MAX_PLAYERS)
        return;
    if (!g_playerState[slot])
        g_playerState[slot] = (PlayerState *)memoryCalloc(1, sizeof(PlayerState));
    if (!g_player[slot].input)
        g_player[slot].input = (InputRecord *)memoryCalloc(1, sizeof(InputRecord));
    g_player[slot].ps = g_playerState[slot];
}
