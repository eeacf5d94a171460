// Damaged palette.dat and lookup.dat files: read at start-up, then the colour set-up that follows a sound load.
// Byte 0 chooses: bit 0 the input is lookup.dat (else palette.dat), bit 1 the other file is left out, bits 6 and 7
// the game's palette flags 0x40 and 0x80; the file is the rest. The other file is the sample data set's.
#include "fuzzsupport.h"
#include "cache1d.h"
#include "imagedata.h"
#include "osd.h"
#include "palette.h"
#include "tables.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

datawriter::Bytes samplePalette, sampleLookup;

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
        fuzzEnterScratchFolder("palette");
        osdSetEchoSink(fuzzQuiet);
        engineBuildTables();
        samplePalette = datawriter::paletteDatBytes(datawriter::samplePaletteDat());
        sampleLookup = datawriter::lookupDatBytes(datawriter::sampleLookupDat());
        ready = true;
    }
    if (size < 1 || size > (1 << 22))
        return 0;
    uint8_t choice = data[0];
    bool lookup = choice & 1;
    const char *fuzzed = lookup ? "lookup.dat" : "palette.dat", *other = lookup ? "palette.dat" : "lookup.dat";
    const datawriter::Bytes &sample = lookup ? samplePalette : sampleLookup;
    unlink(other);
    if (!fuzzWriteFile(fuzzed, data + 1, size - 1) ||
        (!(choice & 2) && !fuzzWriteFile(other, sample.data(), sample.size())))
        return 0;
    paletteGameFlags = choice & 0xC0;
    loadpalette();
    paletteLoadLookupFile();
    if (paletteVerifyLoaded() == 0)
    {
        paletteDedupShadeTables();
        paletteFixTransparentIndex();
        for (int32_t pal = 0; pal < PALETTE_COUNT; pal += 7)
            paletteSetCurrent(choice & 15, pal, 0);
        for (int32_t i = 0; i < 256; i += 51)
            paletteGetRgb(i);
    }
    paletteFreeAll();
    alphaTableCount = 0;
    numshades = 0;
    return 0;
}
