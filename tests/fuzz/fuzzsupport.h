// What the fuzz targets share: a quiet console, stdout out of the way, a scratch folder, inputs written to files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// An echo sink for the console that drops every line.
inline void fuzzQuiet(const char *) {}

// The engine's messages would drown the fuzzer's own output.
inline void fuzzSilenceStdout(void)
{
    if (!freopen("/dev/null", "w", stdout))
        return;
}

// Works in a fresh folder under /tmp named for the target; a target that cannot make one stops at once.
inline void fuzzEnterScratchFolder(const char *target)
{
    char pattern[128];
    snprintf(pattern, sizeof(pattern), "/tmp/fuzz-%s-XXXXXX", target);
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
        abort();
}

// Writes the bytes into the named file; false when any of them could not be written.
inline bool fuzzWriteFile(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}
