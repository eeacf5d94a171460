// The player records: one PlayerState per player slot, allocated on first use and kept until exit.
#include "playerstate.h"

#include "network.h"
#include "util.h"

PlayerState *g_playerState[MAX_PLAYERS] = {};
PlayerExtraState g_playerExtra[MAX_PLAYERS];
InputRecord *g_playerInput[MAX_PLAYERS] = {};

void Player_Allocate(int32_t slot)
{
    if (slot < 0 || slot >= MAX_PLAYERS)
        return;
    if (!g_playerState[slot])
    {
        g_playerState[slot] = (PlayerState *)memoryCalloc(1, sizeof(PlayerState));
        g_playerExtra[slot] = PlayerExtraState{};
    }
    if (!g_player[slot].input)
        g_player[slot].input = (InputRecord *)memoryCalloc(1, sizeof(InputRecord));
    g_player[slot].ps = g_playerState[slot];
}

PlayerExtraState &Player_Extra(const PlayerState *ps)
{
    for (int32_t p = 0; p < MAX_PLAYERS; p++)
        if (ps && g_playerState[p] == ps)
            return g_playerExtra[p];
    static PlayerExtraState scratch;
    scratch = PlayerExtraState{};
    return scratch;
}

void Player_UpdateViewPalette(PlayerState *ps)
{
    // The view tints come with the player view; until then every view is drawn untinted.
    (void)ps;
}

void Player_LeaveCameraView(PlayerState *ps)
{
    if (!ps)
        return;
    ps->cameraSprite = -1;
    for (int k = 0; k < 3; k++)
        ps->position[k] = ps->previousPosition[k];
    Player_UpdateViewPalette(ps);
}
