// Map hacks (.mhk): any text as the file beside the map or, for inputs of odd length, as the file that the map's
// digest names among the map-info records; the per-sprite records take whatever the directives give.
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

void quiet(const char *) {}

char otherName[] = "other.mhk";
// Sorted by digest: a record without a file, the loaded map's, and one after it.
MapHackEntry entries[3] = {
    {nullptr, nullptr, {0x10}},
    {otherName, nullptr, {0x20, 1, 2, 3}},
    {otherName, nullptr, {0x30}},
};

bool writeBytes(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The engine's messages would drown the fuzzer's own output.
    if (!freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        char pattern[] = "/tmp/fuzz-maphack-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0)
            abort();
        osdSetEchoSink(quiet);
        ready = true;
    }
    if (size > (1 << 20))
        return 0;
    bool byDigest = size & 1;
    unlink("fuzz.mhk");
    unlink("other.mhk");
    if (!writeBytes(byDigest ? "other.mhk" : "fuzz.mhk", data, size))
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
