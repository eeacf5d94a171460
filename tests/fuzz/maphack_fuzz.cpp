// Map hacks (.mhk): any text as the file beside the map or, for inputs of odd length, as the file that the map's
// digest names among the map-info records; the per-sprite records take whatever the directives give.
#include "fuzzsupport.h"
#include "defs.h"
#include "mapfile.h"
#include "maphack.h"
#include "maprecords.h"
#include "osd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

char otherName[] = "other.mhk";
// Sorted by digest: a record without a file, the loaded map's, and one after it.
MapHackEntry entries[3] = {
    {nullptr, nullptr, {0x10}},
    {otherName, nullptr, {0x20, 1, 2, 3}},
    {otherName, nullptr, {0x30}},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        fuzzEnterScratchFolder("maphack");
        osdSetEchoSink(fuzzQuiet);
        ready = true;
    }
    if (size > (1 << 20))
        return 0;
    bool byDigest = size & 1;
    unlink("fuzz.mhk");
    unlink("other.mhk");
    if (!fuzzWriteFile(byDigest ? "other.mhk" : "fuzz.mhk", data, size))
        return 0;
    memcpy(mapMd4, entries[1].md4, 16);
    mapHackEntries = entries;
    mapHackEntryCount = 3;
    char buffer[32];
    mhkLoadForMap(buffer, sizeof buffer, "fuzz.map");
    mapHackEntries = nullptr;
    mapHackEntryCount = 0;
    return 0;
}
