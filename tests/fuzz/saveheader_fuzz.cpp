// Fuzz target: a savegame header from bytes through the header check, the menus' preview and the save list scan.
#include "fuzzsupport.h"
#include "snapshotworld.h"

#include "osd.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("saveheader");
    savegameWorldSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!fuzzWriteFile("save0007.qsv", data, size))
        return 0;
    GroupHandle h = groupFileOpen("save0007.qsv", 0);
    if (h >= 0)
    {
        SaveHeader header;
        sv_checkheader(h, 0, &header);
        groupFileClose(h);
    }
    SaveHeader header;
    G_LoadSaveHeaderNew("save0007.qsv", &header);
    G_CollectSaveList();
    if (g_saveList.count > 1 || g_saveList.menuCount > g_saveList.count)
        abort();
    for (int32_t i = 0; i < g_saveList.menuCount; i++)
        if (!memchr(g_saveList.menu[i].name, 0, sizeof(g_saveList.menu[i].name)))
            abort(); // titles end within their 32 bytes
    return 0;
}
