// Damaged group files and SSI archives: refused or read, never read or written out of bounds.
#include "fuzzsupport.h"
#include "cache1d.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

const std::string &scratchPath()
{
    static const std::string path = "/tmp/thornvel-fuzz-group-" + std::to_string(getpid()) + ".grp";
    return path;
}

void readEverything(int32_t group)
{
    int32_t n = groupEntryCount(group);
    for (int32_t e = 0; e < n && e < 64; e++)
    {
        char name[13] = {};
        memcpy(name, groupEntryName(group, e), 12);
        GroupHandle h = groupFileOpen(name, 2);
        if (h < 0)
            continue;
        uint8_t buf[4096];
        while (kread(h, buf, 1000) > 0)
        {
        }
        klseek(h, -7, 2);
        kread(h, buf, sizeof(buf));
        klseek(h, -100, 0);
        kread(h, buf, 10);
        groupFileLength(h);
        groupFileClose(h);
        // An entry that is itself a group file is added as a nested group.
        if (groupFileCount() < GROUP_MAX_FILES)
        {
            int32_t nested = groupFileAdd(name);
            if (nested >= 0 && nested < GROUP_MAX_FILES && nested != group)
                readEverything(nested);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = scratchPath();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    pathSearchMode = 1;
    int32_t g = groupFileAdd(path.c_str());
    if (g >= 0 && g < GROUP_MAX_FILES)
        readEverything(g);
    groupFilesShutdown();
    // Removed every run: libFuzzer may end without running exit handlers.
    unlink(path.c_str());
    return 0;
}
