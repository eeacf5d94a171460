// A level entered through the group-file system: the map, its console script and its per-map ART file come out
// of one group file, then the map's tiles are read back whole and the level's art is restored. The input is two
// little-endian int32 lengths (script, ART), the script, the ART file, and the map file (the rest).
#include "fuzzsupport.h"
#include "cache1d.h"
#include "datawriter.h"
#include "divide.h"
#include "mapfile.h"
#include "osd.h"
#include "tables.h"
#include "tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{

uint32_t read32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

datawriter::Bytes slice(const uint8_t *&at, size_t &left, uint32_t want)
{
    size_t n = want < left ? want : left;
    datawriter::Bytes out(at, at + n);
    at += n;
    left -= n;
    return out;
}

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
        fuzzEnterScratchFolder("mapgroup");
        osdSetEchoSink(fuzzQuiet);
        engineBuildTables();
        divideTableInit();
        // No start-up ART: the per-map file alone gives tiles, over the memory cache set up here.
        loadpics("none%03i.art", 8 << 20);
        ready = true;
    }
    if (size < 8 || size > (4 << 20))
        return 0;
    const uint8_t *at = data + 8;
    size_t left = size - 8;
    datawriter::Bytes script = slice(at, left, read32(data));
    datawriter::Bytes art = slice(at, left, read32(data + 4));
    datawriter::Bytes map(at, at + left);
    // Without ART bytes the level has no per-map ART file (the quick way through the loader).
    std::vector<datawriter::NamedFile> entries = {{"LEVEL.MAP", map}, {"LEVEL.CFG", script}};
    if (!art.empty())
        entries.push_back({"LEVEL_00.ART", art});
    if (!datawriter::writeFile("level.grp", datawriter::groupFileBytes(entries)))
        return 0;
    if (groupFileAdd("level.grp") < 0)
        return 0;
    WorldPosition start;
    int16_t angle, sector;
    if (mapLoad("level.map", 0, &start, &angle, &sector) >= 0)
    {
        for (int32_t t = 0; t < TILE_COUNT; t++)
        {
            if (tileSizes[t].x <= 0 || tileSizes[t].y <= 0 || !tileEnsureLoaded(t))
                continue;
            volatile uint8_t sum = 0;
            for (int32_t i = 0; i < tileSizes[t].x * tileSizes[t].y; i++)
                sum = sum + tilePixels[t][i];
        }
    }
    tileResetMapArt();
    groupFilesShutdown();
    unlink("level.grp");
    return 0;
}
