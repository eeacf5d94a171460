// The script VM's state and its diagnostic dump of compiled words.
#include "convm.h"

#include "conscript.h"

#include "osd.h"

ConVMState g_vm = {-1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
int32_t g_insPtr = 0;
int32_t g_errorLineNum = 0;
int32_t g_tw = 0;

void ConVM_PrintScriptContext(int32_t address, int32_t count)
{
    if (!g_script || (!g_vm.spriteRecord && !g_vm.playerRecord))
        return;
    if (address)
    {
        sysWriteString("\n");
        int32_t first = address - count / 2, last = address + count / 2;
        if (first < 0)
            first = 0;
        if (last > g_scriptSize - 1)
            last = g_scriptSize - 1;
        for (int32_t i = first; i <= last; i++)
        {
            sysWriteFormatted("%5d: %3d: ", i, i - address);
            const int32_t w = g_script[i];
            if ((uint32_t)w >= 4096 && (w & 0xFFF) <= CON_MAX_KEYWORD_ID)
                sysWriteFormatted("%5d %s\n", w >> 12, Con_KeywordName(w & 0xFFF));
            else
                sysWriteFormatted("%d\n", w);
        }
        sysWriteString("\n");
    }
    if (address == g_insPtr)
    {
        if (g_vm.spriteRecord)
            sysWriteFormatted("current actor: %d (%d)\n", g_vm.sprite, g_vm.spriteRecord->picnum);
        sysWriteFormatted("g_errorLineNum: %d, g_tw: %d\n", g_errorLineNum, g_tw);
    }
}
