// Console scripts and the file commands: script files read through the group-file system, exec and fileinfo.
#include "osd.h"
#include "osdstate.h"

#include "baselayer.h"
#include "cache1d.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <xxhash.h>

namespace
{

// A script that executes itself must end; real scripts nest a level or two.
constexpr int32_t kMaxScriptDepth = 16;

} // namespace

// Returns 0 once the script has run, 1 if the path is null or the file cannot be opened, is empty
// or is not read in full, and -1 if scripts nest too deep. The whole file is read and closed
// before its first line runs, so nested scripts hold no open handles.
int osdRunScriptFile(const char *path)
{
    osdEnsure();
    if (!path)
        return 1;
    if (osd->scriptDepth >= kMaxScriptDepth)
    {
        // Every script of the chain stops: a script that runs itself twice would otherwise double its runs at
        // every level.
        osd->scriptOverflow = 1;
        osdWriteFormatted("%sScript \"%s\" not run: scripts nest deeper than %d levels.\n", osdErrorPrefix(), path,
                          kMaxScriptDepth);
        return -1;
    }
    GroupHandle h = groupFileOpen(path, 0);
    if (h < 0)
        return 1;
    int32_t length = groupFileLength(h);
    if (length <= 0)
    {
        groupFileClose(h);
        return 1;
    }
    osdWriteFormatted("Executing \"%s\"\n", path);
    // The extra byte holds the NUL that ends a last line without a line break.
    char *text = (char *)memoryAlloc((size_t)length + 1);
    int32_t got = kread(h, text, length);
    groupFileClose(h);
    if (got != length)
    {
        osdWriteFormatted("Error executing \"%s\"!\n", path);
        free(text);
        return 1;
    }
    text[length] = 0;
    osd->scriptDepth++;
    // Lines end at every carriage return and line feed; a NUL inside a line ends it there.
    char *p = text, *end = text + length;
    while (p < end)
    {
        // Each line is cut in place. "\r\n" yields an empty line between its two characters, which
        // the test for *line skips. On the last line the write lands on the extra byte and p ends
        // beyond end, which stops the loop.
        char *line = p;
        while (p < end && *p != '\r' && *p != '\n')
            p++;
        *p++ = 0;
        if (*line)
            osdExecuteLine(line);
        // A command may have dropped the console state, so osd is tested again after each line
        // before it is used.
        if (!osd || osd->scriptOverflow)
            break;
    }
    // The overflow mark stays set while the nested scripts unwind, each one breaking off its loop,
    // and is cleared when the outermost ends. The next script then starts fresh.
    if (osd && --osd->scriptDepth == 0)
        osd->scriptOverflow = 0;
    free(text);
    return 0;
}

// Returns 1 just for a wrong argument count. Result -1 prints nothing here, as osdRunScriptFile
// has already reported the nesting.
int cmdExec(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    int result = osdRunScriptFile(args->args[0]);
    if (result == 1)
        osdWriteFormatted("%sexec: file \"%s\" not found.\n", osdErrorPrefix(), args->args[0]);
    return 0;
}

// Reads the file twice, once for each checksum, so each time covers its own pass including the
// reading. The block size changes the number of reads, not the xxHash result.
int cmdFileInfo(const OsdArgs *args)
{
    if (args->count != 1)
        return 1;
    const char *name = args->args[0];
    GroupHandle h = groupFileOpen(name, 0);
    if (h < 0)
    {
        osdWriteFormatted("fileinfo: File \"%s\" not found.\n", name);
        return 0;
    }
#if THORNVEL_GL
    constexpr int32_t kBlock = 256;
#else
    constexpr int32_t kBlock = 65536;
#endif
    crc32MakeTables();
    uint8_t *buffer = (uint8_t *)memoryAlloc(kBlock);
    int32_t length = groupFileLength(h);
    int32_t n;

#if THORNVEL_GL
    uint32_t t0 = (uint32_t)timerMilliseconds();
#else
    long double t0 = timerMillisecondsPrecise();
#endif
    // The running value goes back in with each block, so the sum covers the whole file.
    uint32_t crc = 0;
    while ((n = kread(h, buffer, kBlock)) > 0)
        crc = crc32OfBuffer(buffer, (size_t)n, crc);
#if THORNVEL_GL
    uint32_t t1 = (uint32_t)timerMilliseconds();
#else
    long double t1 = timerMillisecondsPrecise();
#endif

    // The first pass left the position at the end; without the rewind the hash would cover no
    // data.
    klseek(h, 0, SEEK_SET);
    XXH32_state_t *state = XXH32_createState();
    // The seed is part of the result: another tool shows the same xxHash value only with this
    // seed.
    XXH32_reset(state, 0x1337);
    while ((n = kread(h, buffer, kBlock)) > 0)
        XXH32_update(state, buffer, (size_t)n);
    uint32_t hash = XXH32_digest(state);
    XXH32_freeState(state);
#if THORNVEL_GL
    uint32_t t2 = (uint32_t)timerMilliseconds();
#else
    long double t2 = timerMillisecondsPrecise();
#endif
    groupFileClose(h);
    free(buffer);

#if THORNVEL_GL
    // Whole milliseconds are divided into seconds here, so 250 prints as 0.25; the other branch
    // prints milliseconds with one decimal.
    osdWriteFormatted("fileinfo: %s\n  File size: %d\n  CRC-32:    %08X (%g sec)\n  xxHash:    %08X (%g sec)\n", name,
                      length, crc, (t1 - t0) / 1000.0, hash, (t2 - t1) / 1000.0);
#else
    osdWriteFormatted("fileinfo: %s\n  File size: %d bytes\n  CRC-32:    %08X (%.1fms)\n  xxHash:    %08X (%.1fms)\n",
                      name, length, crc, (double)(t1 - t0), hash, (double)(t2 - t1));
#endif
    return 0;
}
