// Damaged ART files, loaded at start-up and as per-map art: refused with a message or loaded, and every tile
// read from them stays within its block.
#include "fuzzsupport.h"
#include "cache1d.h"
#include "osd.h"
#include "tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

bool writeArt(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// The tiles an ART image can give: its header's range (after the optional signature), clamped to the tables;
// empty when the header is refused.
void touchedRange(const uint8_t *data, size_t size, int32_t *from, int32_t *to)
{
    *from = 0;
    *to = -1;
    if (size >= 8 && !memcmp(data, "STRUXART", 8))
    {
        data += 8;
        size -= 8;
    }
    int32_t first, last, count;
    if (size < 16 || tileCheckArtHeader(data, &first, &last, &count))
        return;
    *from = first < 0 ? 0 : first;
    *to = last >= TILE_COUNT ? TILE_COUNT - 1 : last;
}

// Every tile of the range with pixels: loaded, then read back whole.
void touchTiles(int32_t from, int32_t to)
{
    for (int32_t t = from; t <= to; t++)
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
        fuzzEnterScratchFolder("art");
        osdSetEchoSink(fuzzQuiet);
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
    // loadpics starts every tile afresh, and only the header's range can hold tiles from the input: the other
    // 30720 tiles are neither cleared nor walked again here.
    tileResetMapArt();
    loadpics("tiles%03i.art", 1 << 20);
    int32_t from, to;
    touchedRange(data, size, &from, &to);
    touchTiles(from, to);
    tileLoadMapArt("fuzz.map");
    touchTiles(from, to);
    tileResetMapArt();
    return 0;
}
