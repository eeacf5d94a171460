// Fuzz target: any text run through the definitions loop changes tiles, palettes and records without a crash.
#include "fuzzsupport.h"
#include "baselayer.h"
#include "defs.h"
#include "osd.h"
#include "palette.h"
#include "scriptfile.h"
#include "tiles.h"
#include "util.h"

#include <string>

namespace
{

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    crc32MakeTables();
    osdSetEchoSink(fuzzQuiet);
    // A working colour model and tile store, so that the keywords reach their real work.
    uint8_t colors[768];
    for (int i = 0; i < 768; i++)
        colors[i] = (uint8_t)(i * 7);
    paletteSetBase(0, colors);
    paletteNearestIndex(basePalettes[0]);
    numshades = 32;
    uint8_t *shades = (uint8_t *)memoryAlloc(32 * 256);
    for (int i = 0; i < 32 * 256; i++)
        shades[i] = (uint8_t)i;
    paletteCopyShadeTable(0, shades);
    free(shades);
    paletteLoadedFlags = PALETTE_LOADED_PALETTE | PALETTE_LOADED_SHADES;
    loadpics("fuzz-none-%03i.art", 8 << 20);
    uint8_t pixels[64];
    for (int i = 0; i < 64; i++)
        pixels[i] = (uint8_t)(i * 5);
    for (int t = 0; t < 8; t++)
    {
        tileSetSize(t, 4 + t, 3);
        tileStoreCompressed(t, (4 + t) * 3, pixels);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpOnce();
    std::string text((const char *)data, size);
    ScriptFile *sf = scriptOpenString(text.c_str());
    sysQuitRequested = 0;
    defsParse(sf);
    scriptClose(sf);
    scriptClearSymbols();
    defsFreeScratch();
    defsFreeMapHackEntries();
    defsFreeParallaxSkies();
    defsResetVoxelSlots();
    return 0;
}
