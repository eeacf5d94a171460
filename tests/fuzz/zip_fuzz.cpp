// Damaged zip archives and deflate streams: refused or read, never read or written out of bounds.
#include "cache1d.h"
#include "inflate.h"
#include "zip.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string &scratchPath()
{
    static const std::string path = "/tmp/thornvel-fuzz-zip-" + std::to_string(getpid()) + ".zip";
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout))
        return 0;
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

    archiveAdd(path.c_str());
    archiveFindBegin("*");
    char name[ARCHIVE_FIND_OUT_SIZE];
    std::vector<std::string> entries;
    while (archiveFindNext(name) && entries.size() < 32)
        if (name[0] == '|')
            entries.push_back(name);
    std::vector<uint8_t> buf(70000);
    for (const std::string &e : entries)
    {
        if (!archiveOpen(e.c_str()))
            continue;
        int32_t length = archiveLength();
        for (int i = 0; i < 64 && archiveRead(buf.data(), 1000) > 0; i++)
        {
        }
        archiveSeek(length / 2, 0);
        archiveRead(buf.data(), (int32_t)buf.size());
        archiveSeek(0, 0);
        archiveRead(buf.data(), 100);
        archiveClose();
    }
    archiveFreeAll();
    // Removed every run: libFuzzer may end without running exit handlers.
    unlink(path.c_str());

    // The same bytes as a raw deflate stream.
    inflateBuffer(data, size, buf.data(), buf.size());
    return 0;
}
