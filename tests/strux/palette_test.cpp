// Palettes: both palette.dat layouts, lookup.dat, shade and blend tables, the nearest-colour search and fades.
#include "capture.h"
#include "util.h"
#include "hooks.h"
#include "imagedata.h"
#include "imagetest.h"
#include "palette.h"
#include "tables.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>

using namespace datawriter;

// The headless platform's count of palette sends.
extern int32_t nullPlatformPaletteSends;

namespace
{

// Puts the palette globals back to a blank state, because they outlive a test. A stale
// engineErrorText, for example, would satisfy the non-null check in DamagedPaletteFiles even if
// the current case had set nothing.
void resetPalettes()
{
    paletteFreeAll();
    numshades = 0;
    alphaTableCount = 0;
    paletteVisibleShades = 0;
    paletteGameFlags = 0;
    engineErrorText = nullptr;
}

// Byte i is i * 7 + seed modulo 256, so seed 1 starts 1, 8, 15. Tables made with the different
// seeds used here differ in every byte, which lets a memcmp tell which of them was stored.
Bytes tableOf(uint8_t seed)
{
    Bytes t(65536);
    for (size_t i = 0; i < t.size(); i++)
        t[i] = (uint8_t)(i * 7 + seed);
    return t;
}

TEST(Palette, LoadsTheNewLayoutWithExtraBlendTables)
{
    resetPalettes();
    ScratchDirectory dir;
    PaletteDat dat = samplePaletteDat();
    // Index 5 comes twice with different contents, so both the warning and the winner can be
    // checked; index 9 lies between them and must survive.
    dat.extraBlends = {{5, tableOf(1)}, {9, tableOf(2)}, {5, tableOf(3)}};
    // The file holds the logarithm: 3 must come out as 1 << 3 = 8 in alphaTableCount.
    dat.logAlphaTables = 3;
    writeFile("palette.dat", paletteDatBytes(dat));
    ConsoleCapture console;
    loadpalette();
    EXPECT_EQ(console.take(), "Warning: duplicate blending table index   5 encountered\n");
    EXPECT_EQ(paletteLoadedFlags, 7);
    EXPECT_EQ(numshades, 32);
    EXPECT_EQ(alphaTableCount, 8);
    // The right side is an int, so this holds only while the sample components stay below 64: 63
    // gives 252, but 64 would give 256, which no byte can equal.
    for (int i = 0; i < 768; i++)
        ASSERT_EQ(basePalettes[0][i], dat.colors[i] << 2) << "component " << i << " is shifted left by 2";
    EXPECT_EQ(memcmp(shadeTables[0], dat.shades.data(), 32 * 256), 0);
    EXPECT_EQ(memcmp(blendTables[0], dat.blend.data(), 65536), 0);
    ASSERT_NE(blendTables[5], nullptr);
    EXPECT_EQ(memcmp(blendTables[5], tableOf(3).data(), 65536), 0) << "the later table replaces the earlier";
    ASSERT_NE(blendTables[9], nullptr);
    EXPECT_EQ(paletteVerifyLoaded(), 0);
    // Pointers are compared, not contents: the draw state refers to the loaded tables themselves,
    // so it depends on their storage staying alive.
    EXPECT_EQ(paletteDrawState.shadeTable, shadeTables[0]);
    EXPECT_EQ(paletteDrawState.blendTable, blendTables[0]);
}

// Each case damages one part of a good file, then checks two stages: what loadpalette prints, and
// whether paletteVerifyLoaded accepts what was loaded. Damage after the main blend table costs
// only the extras, so verification still returns 0 there.
TEST(Palette, DamagedPaletteFiles)
{
    struct Case
    {
        const char *what;
        int numshades;
        // The cuts are sums of section sizes: 768 palette bytes and a 2-byte shade count make 770,
        // 32 shade rows of 256 add 8192, and the blend table adds 65536. The extra-table count
        // follows 12 bytes later, then an index byte, then the table.
        size_t cut; // bytes kept, 0 for all
        int extras, logAlpha;
        // The exact console output of loadpalette; empty means it must stay silent, as for the
        // cuts inside the main sections.
        std::string message;
        // The text paletteVerifyLoaded must report, without the "ERROR: " prefix and the newline;
        // empty means that verification succeeds.
        std::string missing;
    } cases[] = {
        {"one shade", 1, 0, 0, -1, "Warning: Invalid number of shades in \"palette.dat\"!\n", "No shade table found."},
        {"cut in the shade table", 32, 770 + 1000, 0, -1, "", "No shade table found."},
        {"cut in the blend table", 32, 770 + 8192 + 100, 0, -1, "", "No translucency table found."},
        {"cut in the palette", 32, 700, 0, -1, "", "No palette found."},
        {"no extra count", 32, 770 + 8192 + 65536 + 12, 1, -1,
         "Warning: failed reading additional blending table count\n", ""},
        {"no extra index", 32, 770 + 8192 + 65536 + 13, 1, -1,
         "Warning: failed reading additional blending table index\n", ""},
        {"short extra table", 32, 770 + 8192 + 65536 + 14 + 100, 1, -1,
         "Warning: failed reading additional blending table\n", ""},
        {"lognumalphatabs 9", 32, 0, 0, 9, "invalid lognumalphatabs value, must be in [1 .. 7]\n", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        resetPalettes();
        ScratchDirectory dir;
        PaletteDat dat = samplePaletteDat();
        dat.numshades = (int16_t)c.numshades;
        if (c.extras)
            dat.extraBlends = {{3, tableOf(4)}};
        dat.logAlphaTables = c.logAlpha;
        Bytes file = paletteDatBytes(dat);
        if (c.cut)
            file.resize(c.cut);
        writeFile("palette.dat", file);
        ConsoleCapture console;
        loadpalette();
        EXPECT_EQ(console.take(), c.message);
        int rc = paletteVerifyLoaded();
        // The first take() removed the loader's output, so this one holds only what
        // paletteVerifyLoaded printed.
        std::string said = console.take();
        if (c.missing.empty())
        {
            EXPECT_EQ(rc, 0);
        }
        else
        {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(said, "ERROR: " + c.missing + "\n");
            ASSERT_NE(engineErrorText, nullptr);
            EXPECT_STREQ(engineErrorText, c.missing.c_str());
        }
        // This covers the rejected logarithm too: 9 is outside 1 to 7 and must not leave a count
        // of 1 << 9 behind.
        EXPECT_EQ(alphaTableCount, 0);
    }
    // The last case passed verification and left its tables loaded, so they have to go before the
    // missing-file check can expect flags of 0.
    resetPalettes();
    ScratchDirectory empty;
    ConsoleCapture console;
    loadpalette();
    EXPECT_EQ(paletteLoadedFlags, 0) << "a missing file does nothing";
    EXPECT_EQ(console.take(), "");
}

TEST(Palette, OldLayoutGivesASymmetricBlendTable)
{
    resetPalettes();
    ScratchDirectory dir;
    PaletteDat dat = samplePaletteDat();
    dat.oldLayout = true;
    // The int16 at 768 must be 256 or more to be read as the old layout: the first shade entries say so.
    dat.shades[0] = 0x10;
    // Read low byte first, 0x10 and 0x02 make 0x0210 = 528, which is above the limit of 256.
    dat.shades[1] = 0x02;
    writeFile("palette.dat", paletteDatBytes(dat));
    loadpalette();
    EXPECT_EQ(numshades, 32);
    EXPECT_EQ(paletteLoadedFlags, 7);
    EXPECT_EQ(memcmp(shadeTables[0], dat.shades.data(), 32 * 256), 0);
    const uint8_t *t = blendTables[0];
    // Only the half above the diagonal is compared with the file's data. The half below is tied to
    // it by the symmetry check, so whatever the sample holds there does not matter.
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++)
        {
            if (r == c)
            {
                // r * 257 is r * 256 + r, the entry where row and column meet: r = 3 gives 771.
                ASSERT_EQ(t[r * 257], r) << "the diagonal is the identity";
            }
            else
            {
                ASSERT_EQ(t[r * 256 + c], t[c * 256 + r]);
            }
            if (c > r)
            {
                ASSERT_EQ(t[r * 256 + c], dat.blend[r * 256 + c]);
            }
        }
}

// A plain scan with the weights 30/59/11, lowest index on ties.
int scanNearest(const uint8_t *pal, int r, int g, int b, int limit, int *distance = nullptr)
{
    // The start value exceeds any possible distance, which is at most 100 * 255 * 255 = 6502500,
    // so the first entry scanned is always taken. With a limit of 0 nothing is scanned and -1
    // comes back.
    int best = -1, bestDistance = 1 << 30;
    for (int k = 0; k < limit; k++)
    {
        int d = 30 * (pal[k * 3] - r) * (pal[k * 3] - r) + 59 * (pal[k * 3 + 1] - g) * (pal[k * 3 + 1] - g) +
                11 * (pal[k * 3 + 2] - b) * (pal[k * 3 + 2] - b);
        // The strict comparison is what keeps the lowest index on a tie.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = k;
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

// The scratch directory lasts only for this call, while the loaded tables stay in globals. Callers
// that need lookup.dat therefore open a directory of their own afterwards.
void loadSamplePalette()
{
    resetPalettes();
    ScratchDirectory dir;
    writeFile("palette.dat", paletteDatBytes(samplePaletteDat()));
    loadpalette();
}

TEST(Palette, LookupFiles)
{
    struct Case
    {
        const char *what;
        int palettes;
        uint8_t firstLookup;
        std::string message;
        // Three stored palettes define 1, 2 and 4 rather than 1, 2 and 3, because the third one in
        // the file goes to number 4. Number 7 is expected only with all five.
        std::vector<int> defined, undefined;
    } cases[] = {
        {"five palettes", 5, 1, "", {1, 2, 3, 4, 5, 7}, {}},
        {"three palettes", 3, 1, "", {1, 2, 4}, {3, 5, 7}},
        {"reserved palette number",
         5,
         252,
         "ERROR: attempt to load lookup at reserved pal 252\n",
         {},
         {1, 2, 3, 4, 5, 7}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        loadSamplePalette();
        ScratchDirectory dir;
        LookupDat dat = sampleLookupDat();
        dat.palettes.resize((size_t)c.palettes);
        // Giving the first remap a reserved number must stop the load before the palettes are
        // stored: the file still holds five, yet none of them may be defined.
        dat.lookups[0].first = c.firstLookup;
        writeFile("lookup.dat", lookupDatBytes(dat));
        ConsoleCapture console;
        paletteLoadLookupFile();
        EXPECT_EQ(console.take(), c.message);
        for (int n : c.defined)
            EXPECT_NE(basePalettes[n], nullptr) << "palette " << n;
        for (int n : c.undefined)
            EXPECT_EQ(basePalettes[n], nullptr) << "palette " << n;
        if (c.palettes >= 3 && c.message.empty())
        {
            // Stored as palettes 1, 2, 4, 3, 5 in that order.
            EXPECT_EQ(basePalettes[4][0], (uint8_t)(dat.palettes[2][0] << 2));
            const Bytes &remap = dat.lookups[0].second;
            ASSERT_NE(shadeTables[1], nullptr);
            // The remap changes the column and leaves the shade row alone: if remap[10] were 20,
            // entry 10 of row 3 would come from table 0 at 3 * 256 + 20 = 788.
            for (int s = 0; s < numshades; s++)
                for (int k = 0; k < 256; k++)
                    ASSERT_EQ(shadeTables[1][s * 256 + k], shadeTables[0][s * 256 + remap[k]]);
        }
        if (c.palettes == 5 && c.message.empty())
        {
            ASSERT_NE(basePalettes[7], nullptr);
            // Palette 7 is palette 0 read one byte further on, so its byte i is byte i + 1 of
            // palette 0. The last byte has no successor and keeps palette 0's own value.
            EXPECT_EQ(memcmp(basePalettes[7], basePalettes[0] + 1, 767), 0);
            EXPECT_EQ(basePalettes[7][767], basePalettes[0][767]);
        }
    }
    loadSamplePalette();
    ScratchDirectory dir;
    Bytes cut = lookupDatBytes(sampleLookupDat());
    // 100 bytes cannot hold even one remap of 256 entries.
    cut.resize(100);
    writeFile("lookup.dat", cut);
    ConsoleCapture console;
    paletteLoadLookupFile();
    EXPECT_EQ(console.take(), "ERROR loading \"lookup.dat\": failed reading enough data.\n");
}

TEST(Palette, LookupOfPaletteZeroRemapsTheTableAsItWasBefore)
{
    // A reversing remap reads entries of the first half after the second half has been written.
    loadSamplePalette();
    ASSERT_NE(shadeTables[0], nullptr);
    std::vector<uint8_t> before(shadeTables[0], shadeTables[0] + numshades * 256);
    // 37 is odd, so the 256 entries of a row are all different, and i / 256 shifts each row by one
    // more. A wrong column or a wrong row therefore shows up.
    for (size_t i = 0; i < before.size(); i++)
        shadeTables[0][i] = before[i] = (uint8_t)(i * 37 + i / 256);
    ScratchDirectory dir;
    LookupDat dat;
    Bytes reverse(256);
    // Done in place, entry 0 would first receive old entry 255, and entry 255 would then read that
    // value back instead of old entry 0.
    for (int k = 0; k < 256; k++)
        reverse[k] = (uint8_t)(255 - k);
    dat.lookups = {{0, reverse}};
    writeFile("lookup.dat", lookupDatBytes(dat));
    ConsoleCapture console;
    paletteLoadLookupFile();
    EXPECT_EQ(console.take(), "");
    for (int s = 0; s < numshades; s++)
        for (int k = 0; k < 256; k++)
            ASSERT_EQ(shadeTables[0][s * 256 + k], before[s * 256 + 255 - k]) << "row " << s << " entry " << k;
}

TEST(Palette, DerivedTablesOfTheSecondGame)
{
    loadSamplePalette();
    ScratchDirectory dir;
    writeFile("lookup.dat", lookupDatBytes(sampleLookupDat()));
    // This must come after loadSamplePalette, whose reset clears the flags, and before the lookup
    // file is loaded, which is when the derived tables are made.
    paletteGameFlags = 0x40;
    paletteLoadLookupFile();
    for (int n : {7, 30, 31, 32, 33, 34, 35})
        EXPECT_NE(shadeTables[n], nullptr) << "table " << n;
    EXPECT_EQ(shadeTables[105], nullptr) << "only the sequel has table 105";
    const uint8_t *t0 = shadeTables[0];
    // The row stays the same on both sides and only the column moves: entry 5 of row 3 (773) takes
    // the value of column 37 (805).
    EXPECT_EQ(shadeTables[7][3 * 256 + 5], t0[3 * 256 + 37]);
    EXPECT_EQ(shadeTables[34][2 * 256 + 64], t0[2 * 256 + 62]);
    EXPECT_EQ(shadeTables[34][2 * 256 + 82], t0[2 * 256 + 42]);
    EXPECT_EQ(shadeTables[35][256 + 16], t0[256 + 208]);
    EXPECT_EQ(shadeTables[30][256 + 100], t0[256 + 100]);
}

TEST(Palette, NearestColour)
{
    loadSamplePalette();
    const uint8_t *pal = basePalettes[0];
    EXPECT_EQ(paletteFindNearest(pal[17 * 3], pal[17 * 3 + 1], pal[17 * 3 + 2], 255), 17);
    // The search agrees with a plain scan (weights 30/59/11, lowest index on ties) for many colours.
    std::mt19937 rng(5);
    // The fixed seed gives the same 3000 colours on each run, so a failure can be repeated.
    for (int i = 0; i < 3000; i++)
    {
        int r = (int)(rng() & 255), g = (int)(rng() & 255), b = (int)(rng() & 255);
        int bestDistance;
        int best = scanNearest(pal, r, g, b, 255, &bestDistance);
        int got = paletteFindNearest(r, g, b, 255);
        // The index is used to read the palette just below, so a -1 has to end the test here.
        ASSERT_GE(got, 0);
        int d = 30 * (pal[got * 3] - r) * (pal[got * 3] - r) + 59 * (pal[got * 3 + 1] - g) * (pal[got * 3 + 1] - g) +
                11 * (pal[got * 3 + 2] - b) * (pal[got * 3 + 2] - b);
        // Distances are compared rather than indices, so a different index that is equally near
        // also passes.
        ASSERT_EQ(d, bestDistance) << "colour " << r << "," << g << "," << b << " scan says " << best;
    }
}

TEST(Palette, NearestColourCacheHonoursTheLimit)
{
    // A palette whose only exact match of a colour is index 255, the transparent index.
    uint8_t pal[768];
    for (int i = 0; i < 256; i++)
    {
        // Index i is the red (i, 0, 0), and 255 is then changed to (255, 200, 200). Below 255 the
        // nearest to that colour is 254, at 30 * 1 + 70 * 40000 = 2800030.
        pal[i * 3] = (uint8_t)i;
        pal[i * 3 + 1] = 0;
        pal[i * 3 + 2] = 0;
    }
    pal[255 * 3 + 1] = 200;
    pal[255 * 3 + 2] = 200;
    paletteNearestSetWeights(30, 59, 11);
    paletteNearestInitOffsets();
    paletteNearestIndex(pal);
    // Asking with limit 256 first matters: it makes 255 the remembered answer, which the same
    // colour with limit 255 must then refuse.
    EXPECT_EQ(paletteFindNearest(255, 200, 200, 256), 255);
    int limited = paletteFindNearest(255, 200, 200, 255);
    EXPECT_LT(limited, 255) << "a cached answer must stay below the caller's limit";
    EXPECT_EQ(paletteFindNearest(255, 200, 200, 255), limited);
    EXPECT_EQ(paletteNearestSearch(255, 200, 200, 255), limited) << "the search itself keeps below the limit";
    EXPECT_EQ(paletteFindNearest(1, 2, 3, 0), -1) << "no index below 0";
}

TEST(Palette, ShadeTableBuilders)
{
    loadSamplePalette();
    paletteFindStandardColors();
    // A tint: row 0 keeps the colours, the last row is the tint colour.
    paletteCreateShadeTable(20, nullptr, 0, 255, 0, 3);
    ASSERT_NE(shadeTables[20], nullptr);
    EXPECT_EQ(shadeTableFlags[20], 3);
    int green = paletteFindNearest(0, 255, 0, 255);
    for (int k = 0; k < 255; k++)
    {
        const uint8_t *c = basePalettes[0] + k * 3;
        // The expected value is the nearest match of colour k, not k itself, because two equal
        // palette entries share one answer. Index 255 is left out as the transparent one.
        ASSERT_EQ(shadeTables[20][k], paletteFindNearest(c[0], c[1], c[2], 255));
        ASSERT_EQ(shadeTables[20][31 * 256 + k], green);
    }
    // No remap and no tint: an alias of table 0. A copy equal to table 0 becomes one by the dedup.
    paletteCreateShadeTable(21, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(shadeTables[21], shadeTables[0]);
    paletteCopyShadeTable(22, shadeTables[0]);
    // The copy has storage of its own although its contents equal table 0; only the dedup turns it
    // into an alias.
    ASSERT_NE(shadeTables[22], shadeTables[0]);
    paletteDedupShadeTables();
    EXPECT_EQ(shadeTables[22], shadeTables[0]);
    EXPECT_EQ(shadeTables[23], shadeTables[0]) << "missing tables become aliases too";
    EXPECT_EQ(shadeTableFlags[22], 1);
    EXPECT_NE(shadeTables[20], shadeTables[0]) << "the tinted table differs";
    paletteFreeShadeTable(0);
    EXPECT_EQ(shadeTables[22], nullptr) << "freeing table 0 clears its aliases";
    EXPECT_EQ(shadeTables[0], nullptr);
    // The tinted table owns its storage, so freeing table 0 must leave it alone.
    EXPECT_NE(shadeTables[20], nullptr);
}

// Own storage for a table: page-aligned, zeroed, (shades + 1) x 256 bytes; a shared table 0 is replaced, an own
// table kept.
TEST(Palette, LookupStorageOfItsOwn)
{
    loadSamplePalette();
    const int32_t page = memoryPageSize();
    paletteCreateShadeTable(30, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(shadeTables[30], shadeTables[0]) << "an alias of table 0";
    maybe_alloc_palookup(30);
    ASSERT_NE(shadeTables[30], nullptr);
    EXPECT_NE(shadeTables[30], shadeTables[0]) << "the shared table is replaced";
    EXPECT_EQ((uintptr_t)shadeTables[30] % (uintptr_t)page, 0u) << "page-aligned";
    // One row more than there are shades: 33 * 256 = 8448 bytes for 32 shades.
    const size_t bytes = (size_t)(numshades + 1) * 256;
    EXPECT_EQ(std::count(shadeTables[30], shadeTables[30] + bytes, 0), (std::ptrdiff_t)bytes) << "zeroed";
    // The marker shows that a second call neither replaces nor clears a table that is already
    // separate.
    shadeTables[30][5] = 9;
    ShadeTable *own = shadeTables[30];
    maybe_alloc_palookup(30);
    EXPECT_EQ(shadeTables[30], own) << "a table of its own is kept";
    EXPECT_EQ(shadeTables[30][5], 9);
    ShadeTable *zero = shadeTables[0];
    maybe_alloc_palookup(0);
    EXPECT_EQ(shadeTables[0], zero) << "table 0 is never shared";
    paletteFreeShadeTable(31);
    maybe_alloc_palookup(31);
    EXPECT_NE(shadeTables[31], nullptr) << "a missing table gets storage";
    resetPalettes();
}

TEST(Palette, TransparentIndexAndStandardColours)
{
    loadSamplePalette();
    Bytes extra = tableOf(9);
    // A second blend table has to be in place before paletteFixTransparentIndex runs, to show that
    // the fix reaches more than table 0.
    paletteSetBlendTable(4, extra.data());
    paletteFindStandardColors();
    const uint8_t *pal = basePalettes[0];
    EXPECT_EQ(paletteBlackIndex, scanNearest(pal, 0, 0, 0, 255));
    EXPECT_EQ(paletteWhiteIndex, scanNearest(pal, 255, 255, 255, 255));
    EXPECT_EQ(paletteRedIndex, scanNearest(pal, 255, 0, 0, 255));
    EXPECT_EQ(paletteReferenceColors[9], scanNearest(pal, 85, 85, 255, 239));
    // One bit per index: 240 is bit 0 of byte 30, and 254 is bit 6 of byte 31.
    for (int k = 240; k < 255; k++)
        EXPECT_TRUE(paletteFullbright[k >> 3] & (1 << (k & 7))) << "index " << k << " keeps its colour in every row";
    EXPECT_FALSE(paletteFullbright[10 >> 3] & (1 << (10 & 7))) << "the ramps darken";
    EXPECT_GT(paletteVisibleShades, 1);
    paletteFixTransparentIndex();
    int t = paletteBlackIndex;
    for (int s = 0; s < numshades; s++)
        ASSERT_EQ(shadeTables[0][s * 256 + 255], 255);
    for (int n : {0, 4})
    {
        const uint8_t *b = blendTables[n];
        // Row and column 255 must repeat those of the black index. The loop stops before the
        // corner where they cross, which is checked after it: 255 * 257 = 65535 must equal the
        // entry at row t, column t.
        for (int i = 0; i < 255; i++)
        {
            ASSERT_EQ(b[255 * 256 + i], b[t * 256 + i]);
            ASSERT_EQ(b[i * 256 + 255], b[i * 256 + t]);
        }
        EXPECT_EQ(b[255 * 257], b[t * 257]);
    }
    paletteSelectBlendTable(4, 1);
    EXPECT_EQ(paletteDrawState.blendTable, blendTables[4]);
    EXPECT_EQ(paletteDrawState.blendReversed, 1);
    paletteSelectBlendTable(77, 0);
    EXPECT_EQ(paletteDrawState.blendTable, blendTables[0]) << "a missing table selects table 0";
    EXPECT_EQ(paletteDrawState.blendReversed, 0);
}

TEST(Palette, CurrentPaletteBrightnessAndFade)
{
    engineBuildTables();
    loadSamplePalette();
    // The first argument is the brightness, limited from 20 to the last step, 15. The second is
    // the palette: number 3 would come from lookup.dat, which is not loaded here, so 0 is used.
    paletteSetCurrent(20, 3, 0);
    EXPECT_EQ(paletteNumber, 0) << "a missing palette selects 0";
    EXPECT_EQ(paletteBrightness, 15);
    for (int i = 0; i < 256; i++)
    {
        // The current and faded palettes take four bytes per colour and the base palettes three,
        // hence the different strides.
        ASSERT_EQ(paletteCurrent[i * 4], basePalettes[0][i * 3]);
        ASSERT_EQ(paletteFaded[i * 4 + 1], BrightnessTable[15][basePalettes[0][i * 3 + 1]]);
        ASSERT_EQ(paletteFaded[i * 4 + 3], 0);
    }
    paletteSetCurrent(2, 0, 4);
    EXPECT_EQ(paletteBrightness, 15) << "flag 4 keeps the brightness";
    paletteSetCurrent(0, 0, 0);
    paletteSetFade(255, 0, 0, 128);
    for (int i = 0; i < 256; i++)
    {
        int c = BrightnessTable[0][paletteCurrent[i * 4]];
        // An intensity of 128 goes half of the way to the target: 100 becomes 100 + (155 * 128 >>
        // 8) = 177.
        ASSERT_EQ(paletteFaded[i * 4], c + (((255 - c) * 128) >> 8));
        int g = BrightnessTable[0][paletteCurrent[i * 4 + 1]];
        // The target is 0, so the step is negative and the shift rounds it down: 101 becomes 101 -
        // 51 = 50.
        ASSERT_EQ(paletteFaded[i * 4 + 1], g + ((-g * 128) >> 8));
    }
    uint32_t hash = paletteAppliedHash[0];
    paletteSetCurrent(0, 0, 0x10);
    EXPECT_NE(paletteAppliedHash[0], hash) << "flag 0x10 keeps the fade at a quarter";
    // The stored intensity stays 128; the weaker fade shows only in the palette that is applied.
    EXPECT_EQ(paletteFadeIntensity, 128);
    paletteSetCurrent(0, 0, 0);
    EXPECT_EQ(paletteFadeIntensity, 0) << "without flag 0x10 the fade is reset";
}

TEST(Palette, SentToTheVideoLayerOnlyWhenItChanged)
{
    engineBuildTables();
    loadSamplePalette();
    paletteSetCurrent(3, 0, 0);
    // The count is read after a first call, so sends made by earlier tests or by the setup do not
    // matter.
    int32_t sends = nullPlatformPaletteSends;
    paletteSetCurrent(3, 0, 0);
    EXPECT_EQ(nullPlatformPaletteSends, sends) << "the same palette twice goes out once";
    paletteSetCurrent(4, 0, 0);
    EXPECT_EQ(nullPlatformPaletteSends, sends + 1);
    paletteSetFade(0, 0, 0, 0);
    EXPECT_EQ(nullPlatformPaletteSends, sends + 1) << "a fade of intensity 0 changes nothing";
    paletteSetFade(0, 0, 0, 64);
    EXPECT_EQ(nullPlatformPaletteSends, sends + 2);
}

// A global, because the frame hook is a plain function pointer and cannot carry a buffer with it.
std::vector<uint8_t> dimFrame;

int dimFrameAccess(ScreenFrame *frame)
{
    frame->pixels = dimFrame.data();
    frame->width = 3;
    frame->height = 2;
    // The pitch exceeds the width, so each row ends in two padding bytes (the 77s) and 2 * 5 = 10
    // bytes are needed. A loop that ignored the pitch would change them.
    frame->pitch = 5;
    return 0;
}

TEST(Palette, DimScreenGoesThroughBlendTableZero)
{
    loadSamplePalette();
    dimFrame = {1, 2, 3, 77, 77, 4, 5, 6, 77, 77};
    screenFrameAccess = dimFrameAccess;
#if THORNVEL_GL
    renderMode = 0;
#endif
    const uint8_t *b = blendTables[0];
    paletteDimScreen(0);
    EXPECT_EQ(dimFrame, (std::vector<uint8_t>{b[1], b[2], b[3], 77, 77, b[4], b[5], b[6], 77, 77}))
        << "each pixel p becomes entry [p]; the bytes past the width stay";
    dimFrame = {1, 2, 3, 77, 77, 4, 5, 6, 77, 77};
    paletteDimScreen(1);
    // With argument 1 the pixel selects the row instead of the column: pixel 1 becomes entry 256.
    // Byte 7 is column 2 of the second row (5 + 2) and holds 6, so it becomes entry 6 * 256 =
    // 1536.
    EXPECT_EQ(dimFrame[0], b[256]);
    EXPECT_EQ(dimFrame[7], b[6 * 256]);
    // Takes the hook out again, so that later code does not draw into this small buffer.
    screenFrameAccess = nullptr;
}

TEST(Palette, TheSampleDataSetHasAPaletteShadeTablesAndTiles)
{
    resetPalettes();
    ScratchDirectory dir;
    ASSERT_TRUE(writeSamplePalettes(dir.path));
    ASSERT_TRUE(writeSampleTiles(dir.path));
    ConsoleCapture console;
    loadpalette();
    paletteLoadLookupFile();
    EXPECT_EQ(paletteVerifyLoaded(), 0);
    EXPECT_NE(shadeTables[1], nullptr);
    EXPECT_NE(basePalettes[5], nullptr);
    loadpics("tiles%03i.art", 4 << 20);
    // Only messages from the tile loader count as failures; other console output is accepted.
    EXPECT_EQ(console.take().find("loadpics:"), std::string::npos);
    EXPECT_EQ(tileSizes[0].x, 64);
    EXPECT_EQ(tileSizes[6].x, 128) << "the second file";
    EXPECT_EQ(tileAnims[2].frames, 3);
    // Tile 6 lies in the second file, so this also shows that pixel data can be fetched from
    // beyond the first one.
    EXPECT_EQ(tileEnsureLoaded(6), 1);
    tileReleaseArtCache();
}

} // namespace
