// Damaged ART files, loaded at start-up and as per-map art: refused with a message or loaded, and every tile
// read from them stays within its block.
#include "cache1d.h"
#include "osd.h"
#include "tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

void quiet(const char *) {}

bool writeArt(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// Every tile with pixels: loaded, then read back whole.
void touchTiles()
{
    for (int32_t t = 0; t < TILE_COUNT; t++)
    {
        if (tileSizes[t].x <= 0 || tileSizes[t].y <= 0)
            continue;
        if (tileEnsureLoaded(t))
        {
            volatile uint8_t sum = 0;
            for (int32_t i = 0; i < tileSizes[t].x * tileSizes[t].y; i++)
                sum = sum + tilePixels[t][i];
        }
        tileAnimFrameOffset(t, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        // One scratch directory for the run: the ART files are written there and found through "./".
        char pattern[] = "/tmp/fuzz-art-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0)
            abort();
        osdSetEchoSink(quiet);
        ready = true;
    }
    if (size > (1 << 18))
        return 0;
    if (size >= 16)
    {
        int32_t first, last, count;
        tileCheckArtHeader(data, &first, &last, &count);
    }
    tileCheckSingleArt(data, (int32_t)size);
    if (!writeArt("tiles000.art", data, size) || !writeArt("fuzz_00.art", data, size))
        return 0;
    tileResetMapArt();
    for (int32_t t = 0; t < TILE_COUNT; t++)
        tileRemove(t);
    loadpics("tiles%03i.art", 1 << 20);
    touchTiles();
    tileLoadMapArt("fuzz.map");
    touchTiles();
    tileResetMapArt();
    return 0;
}
