// The nearest other living player, by the distance the world update and the scripts measure between players.
#include "playerlogic.h"

#include "gamestate.h"

#include "maprecords.h"

#include <cstdlib>

// Walks the linked player list from slot 0 and keeps the closest player who has a valid sprite
// with health above 0. With no candidate, or a bad player number, it returns the player itself and
// the largest distance. On a tie the earlier one in the list stays.
int32_t Player_FindNearestOther(int32_t player, int32_t *distance)
{
    int32_t best = player;
    int32_t bestDistance = 2147483647;
    const PlayerState *self = (uint32_t)player < (uint32_t)MAX_PLAYERS ? g_playerState[player] : nullptr;
    if (self)
        for (int32_t p = 0; p >= 0 && p < MAX_PLAYERS; p = g_playerListNext[p])
        {
            const PlayerState *other = g_playerState[p];
            if (p == player || !other || (uint32_t)other->spriteIndex >= (uint32_t)MAX_SPRITES ||
                spriteArray[other->spriteIndex].extra <= 0)
                continue;
            // Others are measured at their previous position against the player's current one.
            // Height counts a sixteenth: offsets of 300, 400 and 1600 give 300 + 400 + 100 = 800.
            const int64_t d = std::llabs((int64_t)other->previousPosition[0] - self->position[0]) +
                              std::llabs((int64_t)other->previousPosition[1] - self->position[1]) +
                              (std::llabs((int64_t)other->previousPosition[2] - self->position[2]) >> 4);
            // Clipped so the 64-bit sum fits the result; a player at the limit is not chosen.
            const int32_t clipped = d > 2147483647 ? 2147483647 : (int32_t)d;
            if (clipped < bestDistance)
            {
                best = p;
                bestDistance = clipped;
            }
        }
    if (distance)
        *distance = bestDistance;
    return best;
}
