// Definition scripts whose keywords read files: include, artfile, voxel, raw palettes, shade and blend tables,
// picture and single-tile ART imports and loadgrp, all from a small group file made here. The input is the main
// script; what it changes is reset before the next input.
#include "fuzzsupport.h"
#include "cache.h"
#include "baselayer.h"
#include "cache1d.h"
#include "datawriter.h"
#include "defs.h"
#include "engine.h"
#include "imagedata.h"
#include "osd.h"
#include "palette.h"
#include "scriptfile.h"
#include "tiles.h"
#include "util.h"
#include "voxelcube.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using datawriter::Bytes;

namespace
{

constexpr size_t CACHE_SIZE = 8 << 20;
uint8_t *cacheMemory = nullptr;

// A 24-bit uncompressed TGA, bottom row first.
Bytes tgaPicture(int32_t w, int32_t h)
{
    // The 18-byte header holds type 2 (uncompressed true colour) and the sizes low byte first: 5
    // by 7 is stored as 5, 0, 7, 0.
    Bytes out = {0,  0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8),
                 24, 0};
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            out.insert(out.end(), {(uint8_t)(x * 40), (uint8_t)(y * 60), (uint8_t)((x + y) * 25)});
    return out;
}

// Two levels, of sizes 4 and 2, each behind its 32-bit byte count, then the 768 palette bytes that
// end a KVX file.
Bytes kvx()
{
    Bytes out;
    for (int32_t n : {4, 2})
    {
        Bytes level = voxelCubeModel(n, [](int32_t x, int32_t y, int32_t z) { return (uint8_t)(x + y + z); });
        datawriter::putLE32(out, (uint32_t)level.size());
        out.insert(out.end(), level.begin(), level.end());
    }
    out.insert(out.end(), 768, 9);
    return out;
}

// The modulo bounds the values: with 64 they stay within 0 to 63, entry 10 being 70 % 64 = 6.
Bytes ramp(size_t size, int32_t modulo)
{
    Bytes out(size);
    for (size_t i = 0; i < size; i++)
        out[i] = (uint8_t)(i * 7 % modulo);
    return out;
}

void writeGroup()
{
    datawriter::ArtFile extra;
    extra.first = 0;
    extra.tiles.push_back(datawriter::patternTile(8, 8, 1));
    extra.tiles.push_back(datawriter::patternTile(4, 2, 2));
    datawriter::ArtFile one;
    one.first = 0;
    one.tiles.push_back(datawriter::patternTile(6, 5, 3));
    one.tiles.back().anim = 0x01020304;
    std::vector<datawriter::NamedFile> inner = {{"INNER.DEF", datawriter::bytesOf("echo inner\n")}};
    // LOOP.DEF includes itself, so an input naming it tests the parser's handling of endless
    // includes. INNER.GRP is a group inside the group, which gives loadgrp something to open.
    std::vector<datawriter::NamedFile> files = {
        {"SUB.DEF", datawriter::bytesOf("echo sub\ndummytile 20 4 4\nartfile { file extra.art tile 40 }\n")},
        {"LOOP.DEF", datawriter::bytesOf("include loop.def\n")},
        {"EXTRA.ART", datawriter::artFileBytes(extra)},
        {"ONE.ART", datawriter::artFileBytes(one)},
        {"MODEL.KVX", kvx()},
        {"PAL.RAW", ramp(768, 64)},
        {"SHADES.RAW", ramp(32 * 256, 256)},
        {"BLEND.RAW", ramp(65536, 256)},
        {"PIC.TGA", tgaPicture(5, 7)},
        {"INNER.GRP", datawriter::groupFileBytes(inner)},
    };
    if (!datawriter::writeFile("defs.grp", datawriter::groupFileBytes(files)))
        abort();
}

// The colour model and tile store every input starts from.
void resetWorld()
{
    paletteFreeAll();
    uint8_t colors[768];
    for (int i = 0; i < 768; i++)
        colors[i] = (uint8_t)(i * 7);
    paletteSetBase(0, colors);
    paletteNearestIndex(basePalettes[0]);
    numshades = 32;
    // Storing the index as a byte makes each row of 256 map every colour to itself. The buffer is
    // freed right after the call, so the palette code must not keep this pointer.
    uint8_t *shades = (uint8_t *)memoryAlloc(32 * 256);
    for (int i = 0; i < 32 * 256; i++)
        shades[i] = (uint8_t)i;
    paletteCopyShadeTable(0, shades);
    free(shades);
    paletteLoadedFlags = PALETTE_LOADED_PALETTE | PALETTE_LOADED_SHADES;
    alphaTableCount = 0;
    // A fresh cache: voxel levels loaded into a slot again would reuse the lock bytes of the earlier loads.
    for (int32_t t = 0; t < TILE_COUNT; t++)
        if (tilePixels[t] >= cacheMemory && tilePixels[t] < cacheMemory + CACHE_SIZE)
            tilePixels[t] = nullptr;
    // This has to follow the loop: the cache starts again over the same memory, and a tile pointer
    // left into it would show whatever is loaded there next. Pointers outside the block are kept.
    cacheInit(&engineCache, cacheMemory, (int32_t)CACHE_SIZE);
    engineResetRenderState();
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
        // The folder comes first because writeGroup and groupFileAdd use the bare name defs.grp.
        // The group is written once and reopened for each input.
        fuzzEnterScratchFolder("deffiles");
        osdSetEchoSink(fuzzQuiet);
        crc32MakeTables();
        loadpics("none%03i.art", 1 << 20);
        cacheMemory = (uint8_t *)memoryAlloc(CACHE_SIZE);
        writeGroup();
        ready = true;
    }
    if (size > (1 << 16))
        return 0;
    resetWorld();
    if (groupFileAdd("defs.grp") < 0)
        abort();
    // The input has no terminator, so the string supplies one. Only a pointer is passed on,
    // without a length, so a zero byte inside the input ends the script there.
    std::string text((const char *)data, size);
    ScriptFile *sf = scriptOpenString(text.c_str());
    // A quit request is global and would otherwise carry over from an earlier input.
    sysQuitRequested = 0;
    defsParse(sf);
    scriptClose(sf);
    // Symbols, map hacks, skies, voxel slots and open groups outlive the script. They are dropped
    // here so that a result depends on one input alone and can be reproduced from it.
    scriptClearSymbols();
    defsFreeScratch();
    defsFreeMapHackEntries();
    defsFreeParallaxSkies();
    defsResetVoxelSlots();
    groupFilesShutdown();
    return 0;
}
