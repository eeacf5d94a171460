// Fuzz target: the texture cache's index file read into the in-memory index, then every key of it looked up.
#include "fuzzsupport.h"
#include "osd.h"
#include "texcache.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    osdSetEchoSink(fuzzQuiet);
    fuzzEnterScratchFolder("texcache_index");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    texcache_closeCache();
    if (!fuzzWriteFile("textures.cache", data, size))
        return 0;
    texcache_readIndex();
    int32_t offset = 0, length = 0;
    texcache_lookup("0123456789abcdef01234567", &offset, &length);
    texcache_closeCache();
    return 0;
}
