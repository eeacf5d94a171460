// Taunt banks (RTS files): the bank the running game uses by default.
#include "rts.h"

#include "cache1d.h"
#include "grpinfo.h"

#include <cstdio>

const char *Rts_DefaultFileName(void)
{
    if (GameFlags & GAMEBIT_BRAX)
        return "BRAX.RTS";
#if !THORNVEL_GL
    if (GameFlags & GAMEBIT_CINDRA)
        return fileCanOpen("CINDRA.RTS", 0) ? "CINDRA.RTS" : fileCanOpen("TEZ.RTS", 0) ? "TEZ.RTS" : "CINDRA.RTS";
    if (GameFlags & GAMEBIT_TEZ)
        return fileCanOpen("TEZ.RTS", 0) ? "TEZ.RTS" : fileCanOpen("CINDRA.RTS", 0) ? "CINDRA.RTS" : "TEZ.RTS";
#endif
    if (GameFlags & GAMEBIT_GT)
        return "GULCHER.RTS";
    return "BRAX.RTS";
}

char g_rtsBankName[256] = "";

void Rts_LoadBank(const char *fileName)
{
    snprintf(g_rtsBankName, sizeof(g_rtsBankName), "%s", fileName ? fileName : "");
}

uint8_t *Rts_LumpLock(int32_t lump)
{
    // The bank's lumps load once taunts play from it.
    (void)lump;
    return nullptr;
}
