// The compiled game script as the actor code reads it.
#include "actorscript.h"

#include "conscript.h"

int Con_GetActorHeader(int32_t tile, ConActorHeader *header)
{
    if (tile < 0 || tile >= GAME_TILE_COUNT || !g_script)
        return 0;
    uint32_t at = g_tile[tile].actorCode;
    if (at == 0 || at > (uint32_t)g_scriptSize || g_scriptSize - at < 4)
        return 0;
    header->strength = g_script[at];
    header->action = g_script[at + 1];
    header->move = g_script[at + 2];
    header->moveFlags = g_script[at + 3];
    return 1;
}
