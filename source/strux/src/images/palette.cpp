// Palettes: palette.dat and lookup.dat, shade and blend tables, the nearest-colour search, brightness and fades.
#include "palette.h"

#include "baselayer.h"
#include "cache1d.h"
#include "hooks.h"
#include "osd.h"
#include "tables.h"
#include "util.h"

#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
// Static storage for base palette 0. It never comes from the heap, so paletteFreeBase clears it
// instead of freeing it.
uint8_t basePaletteZero[768];
}

uint8_t *basePalettes[PALETTE_COUNT] = {basePaletteZero};
// An entry above 0 either owns its memory or shares the pointer of table 0. Compare with
// shadeTables[0] before freeing or writing through an entry.
ShadeTable *shadeTables[PALETTE_COUNT];
uint8_t shadeTableFlags[PALETTE_COUNT];
BlendTable *blendTables[PALETTE_COUNT];
int16_t numshades = 0;
uint8_t alphaTableCount = 0;
uint8_t paletteLoadedFlags = 0;
uint8_t paletteCurrent[1024];
// Four bytes a colour, red first, with the fourth kept at zero. This is the content that
// reapplyWhenChanged hashes.
uint8_t paletteFaded[1024];
int32_t paletteNumber = 0;
int32_t paletteBrightness = 0;
uint8_t paletteFadeColor[3];
int32_t paletteFadeIntensity = 0;
uint32_t paletteAppliedHash[2];
int32_t paletteBlackIndex = 0, paletteWhiteIndex = 0, paletteRedIndex = 0;
uint8_t paletteReferenceColors[256];
// One bit per colour index: index k is bit k & 7 of byte k >> 3.
uint8_t paletteFullbright[32];
// Zero means not measured yet; paletteFindStandardColors fills it only then, and a non-zero value
// is kept.
int32_t paletteVisibleShades = 0;
float paletteVisibleShadesFloat = 0;
int32_t paletteGameFlags = 0;
PaletteDrawState paletteDrawState = {0, nullptr, nullptr, 0, 0};

namespace
{

// The nearest-colour index: rebuilt for each palette searched, its answer cache emptied with it.
struct NearestIndex
{
    uint8_t palette[768] = {};
    uint8_t cellUsed[32768 / 8] = {};
    // Meaningful only where the cellUsed bit is set, because a rebuild clears the bits but not
    // these entries.
    uint8_t cellFirst[32768] = {};
    uint8_t next[256] = {}; // the next colour of the same cell, ascending; 0 ends (index 0 never follows)
    uint8_t hasNext[256 / 8] = {};
    int32_t squareR[513] = {}, squareG[513] = {}, squareB[513] = {}; // weight x d^2 for d = -256 .. 256
    int32_t offsets[27] = {};
    int32_t edgeDistance[8] = {};
    uint32_t cache[4096] = {}; // key | answer << 24
    int32_t cacheCount = 0;
    // Real keys have 24 bits and are never negative, so -1 matches no colour.
    int32_t lastKey = -1;
    int32_t lastAnswer = -1;
} nearest;

// Splits the colour cube into 32 steps an axis, each 8 values wide. (0,0,0) gives cell 0 and
// (255,255,255) gives 31 * 1024 + 31 * 32 + 31 = 32767.
inline int32_t cellOf(int32_t r, int32_t g, int32_t b)
{
    return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3);
}

// Counts only the real shades, not the spare zeroed row that paletteAllocLookupTable adds.
int32_t shadeTableBytes()
{
    return numshades > 0 ? numshades * 256 : 0;
}

} // namespace

// ---- nearest colour ----------------------------------------------------------------------------------------

void paletteNearestSetWeights(int32_t wr, int32_t wg, int32_t wb)
{
    // Both ends are included, which makes 513 entries. The offset of 256 lets a signed difference
    // serve as an index: with a green weight of 59, d = -3 puts 59 * 9 = 531 at squareG[253].
    for (int32_t d = -256; d <= 256; d++)
    {
        nearest.squareR[d + 256] = wr * d * d;
        nearest.squareG[d + 256] = wg * d * d;
        nearest.squareB[d + 256] = wb * d * d;
    }
}

void paletteNearestInitOffsets(void)
{
    int32_t k = 0;
    // The centre cell comes first so that a close match there tightens the bound before the 26
    // neighbours are visited.
    nearest.offsets[k++] = 0;
    for (int32_t dr = -1; dr <= 1; dr++)
        for (int32_t dg = -1; dg <= 1; dg++)
            for (int32_t db = -1; db <= 1; db++)
                if (dr || dg || db)
                    nearest.offsets[k++] = dr * 1024 + dg * 32 + db;
    // Indexed by the low three bits of a component: its distance to the nearer cell border. A
    // value of 4 lies mid-cell, while 0 lies on the border. The search turns these into its
    // starting bound.
    static const int32_t edge[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    memcpy(nearest.edgeDistance, edge, sizeof(edge));
}

void paletteNearestCacheClear(void)
{
    nearest.cacheCount = 0;
    nearest.lastKey = -1;
    nearest.lastAnswer = -1;
}

void paletteNearestIndex(const uint8_t *palette)
{
    memcpy(nearest.palette, palette, 768);
    memset(nearest.cellUsed, 0, sizeof(nearest.cellUsed));
    // cellFirst and next keep stale values from the previous palette; these two bitmaps decide
    // whether they are read.
    memset(nearest.hasNext, 0, sizeof(nearest.hasNext));
    // From 255 down, each colour goes to the head of its cell: the lists come out ascending.
    for (int32_t i = 255; i >= 0; i--)
    {
        int32_t cell = cellOf(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        if (nearest.cellUsed[cell >> 3] & (1 << (cell & 7)))
        {
            // The old head must be saved before it is replaced below. If colours 5 and 9 share a
            // cell, 9 becomes the head first, then 5 records 9 as its successor and takes over.
            nearest.next[i] = nearest.cellFirst[cell];
            nearest.hasNext[i >> 3] |= (uint8_t)(1 << (i & 7));
        }
        nearest.cellUsed[cell >> 3] |= (uint8_t)(1 << (cell & 7));
        nearest.cellFirst[cell] = (uint8_t)i;
    }
    paletteNearestCacheClear();
}

// Looks through the 27 cells around the colour, and scans the whole palette only when nothing
// there is close enough. Needs weights, offsets and an index set up beforehand. Returns -1 only
// when the limit is zero or less.
int32_t paletteNearestSearch(int32_t r, int32_t g, int32_t b, int32_t limit)
{
    r &= 255;
    g &= 255;
    b &= 255;
    const uint8_t *pal = nearest.palette;
    int32_t er = nearest.edgeDistance[r & 7], eg = nearest.edgeDistance[g & 7], eb = nearest.edgeDistance[b & 7];
    // The starting bound is the smallest weighted border distance. Colours outside the 27 cells
    // are at least 9 away on some axis, while edgeDistance is at most 4, so with positive weights
    // a hit under this bound cannot be beaten from outside.
    int32_t bound = nearest.squareR[er + 256];
    if (nearest.squareG[eg + 256] < bound)
        bound = nearest.squareG[eg + 256];
    if (nearest.squareB[eb + 256] < bound)
        bound = nearest.squareB[eb + 256];
    // Comparisons are strict, so one more lets a distance equal to the border still count. With
    // weights 30, 59, 11 and the colour (10,20,36), the border distances are 2, 4, 4, the squares
    // 120, 944, 176, and the bound 121. If a component is a multiple of 8, the bound is 1 and only
    // an exact match passes.
    bound++;
    int32_t answer = -1;
    int32_t centre = cellOf(r, g, b);
    for (int32_t k = 0; k < 27; k++)
    {
        // At the cube's faces an offset can wrap into an unrelated cell. That does no harm to the
        // result, since its colours are measured by their real distance; only indices outside the
        // arrays must be skipped.
        int32_t cell = centre + nearest.offsets[k];
        if ((uint32_t)cell >= 32768 || !(nearest.cellUsed[cell >> 3] & (1 << (cell & 7))))
            continue;
        int32_t i = nearest.cellFirst[cell];
        for (;;)
        {
            // Answers stay below the limit, as in the full scan (the limit keeps out the transparent index).
            if (i < limit)
            {
                // Green is added first, and the other channels only while the sum is still under
                // the bound, so distant colours are dropped early.
                int32_t d = nearest.squareG[pal[i * 3 + 1] - g + 256];
                if (d < bound)
                {
                    d += nearest.squareR[pal[i * 3] - r + 256];
                    if (d < bound)
                    {
                        d += nearest.squareB[pal[i * 3 + 2] - b + 256];
                        if (d < bound)
                        {
                            bound = d;
                            answer = i;
                        }
                    }
                }
            }
            if (!(nearest.hasNext[i >> 3] & (1 << (i & 7))))
                break;
            i = nearest.next[i];
        }
    }
    // A non-positive limit permits no colour at all, so the full scan is skipped and -1 goes back.
    if (answer >= 0 || limit <= 0)
        return answer;
    int32_t best = 0x7FFFFFFF;
    for (int32_t i = 0; i < limit && i < 256; i++)
    {
        int32_t d = nearest.squareG[pal[i * 3 + 1] - g + 256] + nearest.squareR[pal[i * 3] - r + 256] +
                    nearest.squareB[pal[i * 3 + 2] - b + 256];
        // Strictly less, so among equally distant colours the full scan keeps the lowest index.
        if (d < best)
        {
            best = d;
            answer = i;
        }
    }
    return answer;
}

// Tries the last answer, then the cache, then the real search. One colour can hold several
// entries, because a cached 245 is refused for a limit of 239 and the new answer is stored beside
// it.
int32_t paletteFindNearest(int32_t r, int32_t g, int32_t b, int32_t limit)
{
    int32_t key = (r & 255) | (g & 255) << 8 | (b & 255) << 16;
    // A cached answer counts only when the caller's limit allows it.
    if (key == nearest.lastKey && nearest.lastAnswer >= 0 && nearest.lastAnswer < limit)
        return nearest.lastAnswer;
    // cacheCount keeps growing past the array size, so it is capped here to the number of slots
    // filled.
    int32_t stored = nearest.cacheCount < 4096 ? nearest.cacheCount : 4096;
    for (int32_t i = 0; i < stored; i++)
        if ((int32_t)(nearest.cache[i] & 0xFFFFFF) == key && (int32_t)(nearest.cache[i] >> 24) < limit)
        {
            nearest.lastKey = key;
            nearest.lastAnswer = (int32_t)(nearest.cache[i] >> 24);
            return nearest.lastAnswer;
        }
    int32_t answer = paletteNearestSearch(r, g, b, limit);
    // A failed search is not cached: -1 would not fit the eight answer bits.
    if (answer < 0)
        return answer;
    // The cache is a ring: the 4097th store has count 4096, and 4096 & 4095 = 0 overwrites the
    // oldest slot.
    nearest.cache[nearest.cacheCount & 4095] = (uint32_t)key | (uint32_t)answer << 24;
    nearest.cacheCount++;
    nearest.lastKey = key;
    nearest.lastAnswer = answer;
    return answer;
}

// ---- tables ------------------------------------------------------------------------------------------------

void paletteSetBase(int32_t n, const uint8_t *colors)
{
    // The unsigned cast turns negative numbers into huge ones, so one comparison rejects both ends
    // of the range.
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    // Existing storage is reused, so pointers to this palette remain valid and see the new
    // colours.
    if (!basePalettes[n])
        basePalettes[n] = (uint8_t *)memoryAlloc(768);
    memcpy(basePalettes[n], colors, 768);
}

void paletteFreeBase(int32_t n)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    if (n == 0)
    {
        memset(basePaletteZero, 0, 768);
        return;
    }
    free(basePalettes[n]);
    basePalettes[n] = nullptr;
}

// Makes sure table n can be written without touching table 0: an empty entry or one sharing table
// 0 gets memory of its own. The shared pointer is just overwritten, as table 0 still owns it.
void maybe_alloc_palookup(int32_t n)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    if (shadeTables[n] && (n == 0 || shadeTables[n] != shadeTables[0]))
        return;
    paletteAllocLookupTable(n);
}

// Replaces the pointer without freeing the old one, so the entry must be empty or shared, as
// maybe_alloc_palookup checks.
void paletteAllocLookupTable(int32_t n)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    // One zeroed row beyond the last shade: 32 shades take 33 * 256 = 8448 bytes. Without shades a
    // single row is still allocated.
    const size_t bytes = (size_t)(numshades > 0 ? numshades + 1 : 1) * 256;
    shadeTables[n] = (ShadeTable *)memoryAllocAligned(bytes);
    memset(shadeTables[n], 0, bytes);
}

void paletteCopyShadeTable(int32_t n, const uint8_t *data)
{
    if (!data || (uint32_t)n >= PALETTE_COUNT)
        return;
    maybe_alloc_palookup(n);
    // The source must hold numshades * 256 bytes; the spare row is left alone.
    memcpy(shadeTables[n], data, (size_t)shadeTableBytes());
}

// Three outcomes: with neither remap nor tint the entry shares table 0; with a remap alone it
// reorders the columns of table 0; with a tint it fades the palette's colours towards r, g, b. The
// flags are stored whichever path is taken, even when the function then returns early.
void paletteFillShadeTable(int32_t n, const uint8_t *remap, int32_t r, int32_t g, int32_t b, int32_t flags)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    shadeTableFlags[n] = (uint8_t)flags;
    bool tint = r || g || b;
    if (!tint && !remap)
    {
        if (n != 0)
        {
            // Frees a table of its own, or merely drops a shared pointer, before the entry is
            // pointed at table 0.
            paletteFreeShadeTable(n);
            shadeTables[n] = shadeTables[0];
        }
        return;
    }
    if (!shadeTables[0] || numshades <= 0)
        return;
    // Must come before the writes below, which would otherwise change table 0 through a shared
    // pointer.
    maybe_alloc_palookup(n);
    uint8_t *table = shadeTables[n];
    const uint8_t *base = shadeTables[0];
    uint8_t identity[256];
    if (!remap)
    {
        for (int32_t i = 0; i < 256; i++)
            identity[i] = (uint8_t)i;
        remap = identity;
    }
    if (!tint)
    {
        // A remap of table 0 itself reads every entry as the row was before the step: copy the row first.
        uint8_t row[256];
        for (int32_t s = 0; s < numshades; s++)
        {
            memcpy(row, base + s * 256, 256);
            for (int32_t k = 0; k < 256; k++)
                table[s * 256 + k] = row[remap[k]];
        }
        return;
    }
    // The tint starts from palette 0, while paletteFindNearest answers for the palette last given
    // to paletteNearestIndex, so the two must match for the indices to fit.
    const uint8_t *pal = basePalettes[0];
    // Makes the last shade reach the tint exactly, and avoids dividing by zero when there is just
    // one shade.
    int32_t steps = numshades > 1 ? numshades - 1 : 1;
    for (int32_t s = 0; s < numshades; s++)
    {
        // A 16.16 weight from 0 at shade 0 to 65536 at the last. With 32 shades, shade 16 gives 16
        // * 65536 / 31 = 33825; a component of 100 tinted towards 60 becomes 100 + ((-40 * 33825)
        // >> 16) = 100 - 21 = 79.
        int32_t w = (s * 65536) / steps;
        for (int32_t k = 0; k < 256; k++)
        {
            const uint8_t *c = pal + remap[k] * 3;
            int32_t R = c[0] + (((r - c[0]) * w) >> 16);
            int32_t G = c[1] + (((g - c[1]) * w) >> 16);
            int32_t B = c[2] + (((b - c[2]) * w) >> 16);
            // The limit of 255 keeps the transparent index out of the results.
            table[s * 256 + k] = (uint8_t)paletteFindNearest(R, G, B, 255);
        }
    }
}

void paletteCreateShadeTable(int32_t n, const uint8_t *remap, int32_t r, int32_t g, int32_t b, int32_t flags)
{
    // A tint needs the palette and its nearest-colour index, and loadpalette has built both by the
    // time it sets this flag.
    if ((paletteLoadedFlags & PALETTE_LOADED_PALETTE) && n >= 0 && n <= 255)
        paletteFillShadeTable(n, remap, r, g, b, flags);
}

void paletteFreeShadeTable(int32_t n)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    if (n > 0)
    {
        if (shadeTables[n] != shadeTables[0])
            free(shadeTables[n]);
        shadeTables[n] = nullptr;
        return;
    }
    // Entries sharing table 0 must be cleared before it is freed, or they would point at released
    // memory.
    for (int32_t i = 1; i < PALETTE_COUNT; i++)
        if (shadeTables[i] == shadeTables[0])
            shadeTables[i] = nullptr;
    free(shadeTables[0]);
    shadeTables[0] = nullptr;
}

// Points each empty entry, and each table identical to table 0, at table 0 itself. Afterwards no
// entry is empty, so paletteAddTintedShadeTables, which looks for empty ones, has to run earlier.
void paletteDedupShadeTables(void)
{
    if (!shadeTables[0])
        return;
    for (int32_t n = 1; n < PALETTE_COUNT; n++)
    {
        if (shadeTables[n] == shadeTables[0])
            continue;
        if (shadeTables[n] && memcmp(shadeTables[n], shadeTables[0], (size_t)shadeTableBytes()))
            continue;
        // Reached for empty entries too, where free does nothing.
        free(shadeTables[n]);
        shadeTables[n] = shadeTables[0];
        shadeTableFlags[n] = 1;
    }
}

void paletteAddTintedShadeTables(void)
{
    // Finds the first four consecutive empty entries, for a grey, a red, a green and a blue tint.
    // Stopping at 252 keeps n + 3 within 255; without such a gap nothing is added.
    for (int32_t n = 1; n <= 252; n++)
    {
        if (shadeTables[n] || shadeTables[n + 1] || shadeTables[n + 2] || shadeTables[n + 3])
            continue;
        paletteCreateShadeTable(n, nullptr, 60, 60, 60, 1);
        paletteCreateShadeTable(n + 1, nullptr, 60, 0, 0, 1);
        paletteCreateShadeTable(n + 2, nullptr, 0, 60, 0, 1);
        paletteCreateShadeTable(n + 3, nullptr, 0, 0, 60, 1);
        return;
    }
}

void paletteFixTransparentIndex(void)
{
    for (int32_t n = 0; n < PALETTE_COUNT; n++)
    {
        // Entries sharing table 0 are skipped because the pass for n = 0 has already changed that
        // memory.
        if (!shadeTables[n] || (n && shadeTables[n] == shadeTables[0]))
            continue;
        for (int32_t s = 0; s < numshades; s++)
            shadeTables[n][s * 256 + 255] = 255;
    }
    // In the blend tables index 255 is made to behave like black, so paletteFindStandardColors
    // must have set paletteBlackIndex first.
    int32_t t = paletteBlackIndex & 255;
    for (int32_t n = 0; n < PALETTE_COUNT; n++)
    {
        uint8_t *table = blendTables[n];
        if (!table)
            continue;
        // Row 255 is copied from black's row before the columns are copied, so that the column
        // loop also covers the new row.
        memcpy(table + 255 * 256, table + t * 256, 256);
        for (int32_t i = 0; i < 256; i++)
            table[i * 256 + 255] = table[i * 256 + t];
        // t * 257 is t * 256 + t, the entry for black blended with black.
        table[255 * 256 + 255] = table[t * 257];
    }
}

void paletteSetBlendTable(int32_t n, const uint8_t *table)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    if (!blendTables[n])
        blendTables[n] = (BlendTable *)memoryAlloc(BLEND_TABLE_SIZE);
    memcpy(blendTables[n], table, BLEND_TABLE_SIZE);
}

void paletteFreeBlendTable(int32_t n)
{
    if ((uint32_t)n >= PALETTE_COUNT)
        return;
    free(blendTables[n]);
    blendTables[n] = nullptr;
}

void paletteSelectBlendTable(int32_t n, int32_t reversed)
{
    // A missing or out-of-range table falls back to table 0, which may itself be empty; blendTable
    // is then null.
    if ((uint32_t)n >= PALETTE_COUNT || !blendTables[n])
        n = 0;
    if (n != paletteDrawState.blendNumber || !paletteDrawState.blendTable)
    {
        paletteDrawState.blendTable = blendTables[n];
        paletteDrawState.blendNumber = n;
    }
    paletteDrawState.blendReversed = reversed ? 1 : 0;
}

void paletteFreeAll(void)
{
    for (int32_t n = 1; n < PALETTE_COUNT; n++)
    {
        paletteFreeShadeTable(n);
        paletteFreeBase(n);
        paletteFreeBlendTable(n);
    }
    paletteFreeShadeTable(0);
    paletteFreeBlendTable(0);
    paletteFreeBase(0);
    paletteLoadedFlags = 0;
    // The draw state holds pointers into the tables just freed, so it is reset along with them.
    paletteDrawState = PaletteDrawState{0, nullptr, nullptr, 0, 0};
}

// ---- palette.dat and lookup.dat ----------------------------------------------------------------------------

namespace
{

bool readExactly(GroupHandle fh, void *buffer, int32_t count)
{
    // A short read counts as failure, though part of the buffer may already be overwritten.
    return kread(fh, buffer, count) == count;
}

// The old layout's blend table holds only the part above the diagonal.
void readTriangularBlend(GroupHandle fh, uint8_t *table)
{
    // Row r supplies columns r + 1 to 255: 255 bytes for row 0, down to one byte for row 254. A
    // short read returns before the loaded flag is set, and paletteVerifyLoaded then reports the
    // missing table.
    for (int32_t r = 0; r < 255; r++)
        if (!readExactly(fh, table + r * 256 + r + 1, 255 - r))
            return;
    // The lower half mirrors the upper one, so the order of the two colours does not matter in
    // this layout.
    for (int32_t r = 0; r < 256; r++)
        for (int32_t c = r + 1; c < 256; c++)
            table[c * 256 + r] = table[r * 256 + c];
    // The diagonal is not in the file: a colour blended with itself stays itself.
    for (int32_t j = 0; j < 256; j++)
        table[j * 257] = (uint8_t)j;
    paletteLoadedFlags |= PALETTE_LOADED_BLEND;
}

} // namespace

// Reads palette, shades and blend tables in turn, setting a loaded flag after each. An early
// return keeps what was loaded, and paletteVerifyLoaded later turns a missing flag into an error.
void loadpalette(void)
{
    paletteNearestSetWeights(30, 59, 11);
    paletteNearestInitOffsets();
    GroupHandle fh = groupFileOpen("palette.dat", 0);
    if (fh < 0)
        return;
    uint8_t colors[768];
    if (!readExactly(fh, colors, 768))
    {
        groupFileClose(fh);
        return;
    }
    // Scales the file's components by four, so 63 becomes 252.
    for (int32_t i = 0; i < 768; i++)
        basePaletteZero[i] = (uint8_t)(colors[i] << 2);
    basePalettes[0] = basePaletteZero;
    paletteNearestIndex(basePaletteZero);
    paletteLoadedFlags |= PALETTE_LOADED_PALETTE;

    uint8_t counts[4] = {};
    bool oldLayout = false;
    if (readExactly(fh, counts, 4))
    {
        // A newer file stores its shade count here, while the older layout starts its shade rows
        // at once. A first row beginning with the bytes 0, 1, 2, 3 reads as 256 and 770, which
        // settles the case where the first value is exactly 256.
        int16_t at768 = (int16_t)readLE16(counts), at770 = (int16_t)readLE16(counts + 2);
        oldLayout = at768 >= 256 && (at768 > 256 || at770 == 770);
        numshades = oldLayout ? 32 : at768;
    }
    else
        numshades = 0;
    if (numshades < 2)
    {
        osdWriteString("Warning: Invalid number of shades in \"palette.dat\"!\n");
        numshades = 0;
        groupFileClose(fh);
        return;
    }
    // The probe read four bytes, so go back to the first shade row: right after the palette in the
    // old layout, after the two-byte count in the new one.
    if (klseek(fh, oldLayout ? 768 : 770, 0) < 0)
    {
        osdWriteString("Warning: klseek() failed in loadpalette()!\n");
        groupFileClose(fh);
        return;
    }
    // Table 0 is allocated anew because its size depends on the shade count just read. This also
    // clears the entries that shared it.
    paletteFreeShadeTable(0);
    maybe_alloc_palookup(0);
    if (!readExactly(fh, shadeTables[0], shadeTableBytes()))
    {
        groupFileClose(fh);
        return;
    }
    paletteLoadedFlags |= PALETTE_LOADED_SHADES;

    if (!blendTables[0])
        blendTables[0] = (BlendTable *)memoryCalloc(BLEND_TABLE_SIZE, 1);
    if (oldLayout)
    {
        readTriangularBlend(fh, blendTables[0]);
        groupFileClose(fh);
        return;
    }
    if (!readExactly(fh, blendTables[0], BLEND_TABLE_SIZE))
    {
        groupFileClose(fh);
        return;
    }
    paletteLoadedFlags |= PALETTE_LOADED_BLEND;

    // Remembered so that, if the tag does not match, the bytes read for it can be read again as
    // the alpha value.
    int32_t afterBlend = groupFileTell(fh);
    char tag[12];
    if (readExactly(fh, tag, 12) && !memcmp(tag, "MoreBlendTab", 12))
    {
        uint8_t count;
        if (!readExactly(fh, &count, 1))
        {
            osdWriteString("Warning: failed reading additional blending table count\n");
            groupFileClose(fh);
            return;
        }
        // Tables are read into a scratch buffer first, so a truncated one does not overwrite a
        // table already in place.
        uint8_t *table = (uint8_t *)memoryAlloc(BLEND_TABLE_SIZE);
        for (int32_t i = 0; i < count; i++)
        {
            uint8_t index;
            if (!readExactly(fh, &index, 1))
            {
                osdWriteString("Warning: failed reading additional blending table index\n");
                free(table);
                groupFileClose(fh);
                return;
            }
            if (!readExactly(fh, table, BLEND_TABLE_SIZE))
            {
                osdWriteString("Warning: failed reading additional blending table\n");
                free(table);
                groupFileClose(fh);
                return;
            }
            // A duplicate index only warns; the later table replaces the earlier one.
            if (blendTables[index])
                osdWriteFormatted("Warning: duplicate blending table index %3d encountered\n", index);
            paletteSetBlendTable(index, table);
        }
        free(table);
    }
    else
        klseek(fh, afterBlend, 0);
    uint8_t logAlpha;
    if (readExactly(fh, &logAlpha, 1))
    {
        // The stored value is a power of two: 1 to 7 gives 2 to 128 tables. If the byte is absent
        // or out of range, alphaTableCount keeps its previous value.
        if (logAlpha >= 1 && logAlpha <= 7)
            alphaTableCount = (uint8_t)(1 << logAlpha);
        else
            osdWriteString("invalid lognumalphatabs value, must be in [1 .. 7]\n");
    }
    groupFileClose(fh);
}

int paletteVerifyLoaded(void)
{
    const char *missing = nullptr;
    if (!(paletteLoadedFlags & PALETTE_LOADED_PALETTE))
        missing = "No palette found.";
    else if (!(paletteLoadedFlags & PALETTE_LOADED_SHADES))
        missing = "No shade table found.";
    else if (!(paletteLoadedFlags & PALETTE_LOADED_BLEND))
        missing = "No translucency table found.";
    if (missing)
    {
        osdWriteFormatted("ERROR: %s\n", missing);
        engineErrorText = missing;
        return -1;
    }
    // Needs the palette and tables checked above, so it runs only once all three are present.
    paletteFindStandardColors();
    return 0;
}

// Returns -1 on a short read and -2 on a reserved number; tables created before the failure stay.
// On success the handle is left just after the last table, where paletteLoadLookupFile goes on
// reading palettes.
int paletteReadLookups(int32_t handle)
{
    uint8_t count;
    if (!readExactly(handle, &count, 1))
        return -1;
    uint8_t remap[256];
    for (int32_t i = 0; i < count; i++)
    {
        uint8_t pal;
        if (!readExactly(handle, &pal, 1))
            return -1;
        if (pal > PALETTE_LOOKUP_MAX)
        {
            osdWriteFormatted("ERROR: attempt to load lookup at reserved pal %d\n", pal);
            return -2;
        }
        if (!readExactly(handle, remap, 256))
            return -1;
        paletteCreateShadeTable(pal, remap, 0, 0, 0, 0);
    }
    return 0;
}

void paletteLoadLookupFile(void)
{
    GroupHandle fh = groupFileOpenModDirFirst("lookup.dat", 0);
    if (fh < 0)
        fh = groupFileOpenModDirFirst("lookup.dat", 1);
    if (fh < 0)
        return;
    int rc = paletteReadLookups(fh);
    if (rc)
    {
        // For -2 paletteReadLookups has already written its own message.
        if (rc == -1)
            osdWriteString("ERROR loading \"lookup.dat\": failed reading enough data.\n");
        groupFileClose(fh);
        return;
    }
    // Base palette numbers in file order: the third palette read goes to 4 and the fourth to 3.
    static const int32_t order[5] = {1, 2, 4, 3, 5};
    uint8_t colors[768];
    int32_t loaded = 0;
    for (; loaded < 5; loaded++)
    {
        if (!readExactly(fh, colors, 768))
            break;
        for (int32_t i = 0; i < 768; i++)
            colors[i] = (uint8_t)(colors[i] << 2);
        paletteSetBase(order[loaded], colors);
    }
    groupFileClose(fh);
    // Palettes read before the file ran out remain set, but palette 7 and the extra tables below
    // are skipped.
    if (loaded < 5)
        return;

    // Palette 7 is palette 0 moved down by one byte. Only 767 bytes can be copied from offset 1,
    // so the last byte is filled in separately.
    memcpy(colors, basePalettes[0] + 1, 767);
    colors[767] = basePalettes[0][767];
    paletteSetBase(7, colors);

    if (!(paletteGameFlags & 0x40))
        return;
    uint8_t r[256];
    auto identity = [&]
    {
        for (int32_t i = 0; i < 256; i++)
            r[i] = (uint8_t)i;
    };
    identity();
    for (int32_t i = 0; i < 32; i++)
        r[i] = (uint8_t)(32 + i);
    paletteCreateShadeTable(7, r, 0, 0, 0, 0);
    identity();
    // An identity remap is still a remap, so each of these gets its own copy of table 0 rather
    // than sharing it.
    for (int32_t n : {30, 31, 32, 33})
        paletteCreateShadeTable(n, r, 0, 0, 0, 0);
    if (paletteGameFlags & 0x80)
        paletteCreateShadeTable(105, r, 0, 0, 0, 0);
    identity();
    // Colours 64 to 79 map backwards to 62 down to 47; further down, 82 to 95 map to 42 to 55.
    for (int32_t i = 0; i < 16; i++)
        r[64 + i] = (uint8_t)(62 - i);
    r[80] = 80;
    r[81] = 81;
    for (int32_t i = 0; i < 14; i++)
        r[82 + i] = (uint8_t)(42 + i);
    for (int32_t i = 0; i < 32; i++)
        r[i] = (uint8_t)(32 + i);
    paletteCreateShadeTable(34, r, 0, 0, 0, 0);
    identity();
    for (int32_t i = 0; i < 16; i++)
    {
        r[i] = (uint8_t)(129 + i);
        r[16 + i] = (uint8_t)(208 + i);
    }
    paletteCreateShadeTable(35, r, 0, 0, 0, 0);
    if ((paletteGameFlags & 0x80) && shadeTables[8])
    {
        // The first 256 bytes of table 8 are its shade 0 row, which serves here as the remap
        // beneath a grey tint.
        memcpy(r, shadeTables[8], 256);
        paletteCreateShadeTable(54, r, 128, 128, 128, 0);
    }
}

void paletteFindStandardColors(void)
{
    paletteDrawState.shadeNumber = 0;
    paletteDrawState.shadeTable = shadeTables[0];
    paletteDrawState.blendTable = blendTables[0];
    paletteDrawState.blendNumber = 0;

    paletteBlackIndex = paletteFindNearest(0, 0, 0, 255);
    paletteWhiteIndex = paletteFindNearest(255, 255, 255, 255);
    paletteRedIndex = paletteFindNearest(255, 0, 0, 255);
    static const uint8_t reference[16][3] = {
        {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
        {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
        {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
    };
    // The limit of 239 restricts these answers to indices 0 to 238.
    for (int32_t i = 0; i < 16; i++)
        paletteReferenceColors[i] = (uint8_t)paletteFindNearest(reference[i][0], reference[i][1], reference[i][2], 239);

    memset(paletteFullbright, 0, sizeof(paletteFullbright));
    const uint8_t *table = shadeTables[0];
    const uint8_t *pal = basePalettes[0];
    if (!table || numshades <= 0)
        return;
    for (int32_t k = 0; k < 255; k++)
    {
        int32_t index = table[k];
        // Black is excluded: it stays the same through the shades without being bright.
        if (!pal[index * 3] && !pal[index * 3 + 1] && !pal[index * 3 + 2])
            continue;
        bool same = true;
        for (int32_t s = 1; s < numshades && same; s++)
            same = table[s * 256 + k] == index;
        // An index counts as fullbright when each shade maps it to the same colour.
        if (same)
            paletteFullbright[k >> 3] |= (uint8_t)(1 << (k & 7));
    }
    if (paletteVisibleShades == 0)
    {
        int32_t count = 1;
        const uint8_t *black = pal + (paletteBlackIndex & 255) * 3;
        // Walks up from the second darkest shade to the first with a colour that is neither
        // fullbright nor black. With 32 shades, if 28 to 30 are all black and 27 is not, the count
        // is 28. If none qualifies it stays 1.
        for (int32_t s = numshades - 2; s >= 1 && count == 1; s--)
            for (int32_t k = 0; k < 255; k++)
            {
                int32_t index = table[s * 256 + k];
                if (paletteFullbright[index >> 3] & (1 << (index & 7)))
                    continue;
                if (memcmp(pal + index * 3, black, 3))
                {
                    count = s + 1;
                    // Leaves only the inner loop; the outer one stops because count is no longer
                    // 1.
                    break;
                }
            }
        paletteVisibleShades = count;
        paletteVisibleShadesFloat = (float)count;
    }
}

// ---- current palette, brightness and fades -----------------------------------------------------------------

namespace
{

// Re-sends the faded palette to the video layer when its content changed.
bool reapplyWhenChanged()
{
    uint32_t hash = XXH32(paletteFaded, sizeof(paletteFaded), 1024);
    bool changed = hash != paletteAppliedHash[0] || hash != paletteAppliedHash[1];
    if (changed)
        videoReapplyPalette();
    paletteAppliedHash[0] = paletteAppliedHash[1] = hash;
    return changed;
}

} // namespace

uint32_t paletteEntryToRgb(int32_t i)
{
    // The mask keeps the row within the 16 brightness levels.
    const uint8_t *row = BrightnessTable[paletteBrightness & 15];
    const uint8_t *c = paletteCurrent + (i & 255) * 4;
    return (uint32_t)row[c[0]] | (uint32_t)row[c[1]] << 8 | (uint32_t)row[c[2]] << 16;
}

uint32_t paletteGetRgb(int32_t i)
{
    if (videoHardwareGamma)
    {
        // With hardware gamma the colours are returned unadjusted, without the brightness table.
        const uint8_t *c = paletteCurrent + (i & 255) * 4;
        return (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16;
    }
    return paletteEntryToRgb(i);
}

// Starts from paletteCurrent each time, so repeated fades do not build up on one another.
void paletteBlendToFade(int32_t intensity)
{
    for (int32_t i = 0; i < 256; i++)
    {
        uint32_t rgb = videoHardwareGamma ? readLE32(paletteCurrent + i * 4) & 0xFFFFFF : paletteEntryToRgb(i);
        for (int32_t c = 0; c < 3; c++)
        {
            int32_t v = (int32_t)((rgb >> (8 * c)) & 255);
            // Moves v towards the fade colour by intensity / 256: 200 towards 0 at 128 gives 200 -
            // 100 = 100. Even at 255 a rise from 0 towards 255 stops at 254.
            paletteFaded[i * 4 + c] = (uint8_t)(v + (((paletteFadeColor[c] - v) * intensity) >> 8));
        }
        paletteFaded[i * 4 + 3] = 0;
    }
}

// Flag 4 keeps the present brightness, 0x10 keeps the fade, and 2 and 8 each skip one kind of
// texture invalidation. An unusable palette number selects palette 0.
void paletteSetCurrent(int32_t brightness, int32_t palette, int32_t flags)
{
    if ((uint32_t)palette >= PALETTE_COUNT || !basePalettes[palette])
        palette = 0;
    int32_t previousNumber = paletteNumber;
    paletteNumber = palette;
    if (!(flags & 4))
        paletteBrightness = brightness < 0 ? 0 : brightness > 15 ? 15 : brightness;
    videoApplyGamma();
    const uint8_t *base = basePalettes[palette];
    const uint8_t *row = BrightnessTable[videoHardwareGamma ? 0 : paletteBrightness];
    for (int32_t i = 0; i < 256; i++)
    {
        for (int32_t c = 0; c < 3; c++)
        {
            paletteCurrent[i * 4 + c] = base[i * 3 + c];
            paletteFaded[i * 4 + c] = row[base[i * 3 + c]];
        }
        paletteCurrent[i * 4 + 3] = paletteFaded[i * 4 + 3] = 0;
    }
    // A kept fade is applied at a quarter of its stored intensity, so 200 acts as 50; the stored
    // value is unchanged.
    if ((flags & 0x10) && paletteFadeIntensity)
        paletteBlendToFade(paletteFadeIntensity >> 2);
    bool changed = reapplyWhenChanged();
    if (!(flags & 0x10))
    {
        paletteFadeColor[0] = paletteFadeColor[1] = paletteFadeColor[2] = 0;
        paletteFadeIntensity = 0;
    }
#if THORNVEL_GL
    // The palette number is compared as well, so a switch between palettes with equal colours
    // still invalidates textures.
    if (renderMode == 3 && glRenderer.glpoly_invalidateTexturesByType && (changed || previousNumber != palette))
    {
        if (!(flags & 2))
            glRenderer.glpoly_invalidateTexturesByType(2);
        if (!(flags & 8))
            glRenderer.glpoly_invalidateTexturesByType(3);
    }
#else
    (void)changed;
    (void)previousNumber;
#endif
}

void paletteSetFade(int32_t r, int32_t g, int32_t b, int32_t intensity)
{
    paletteFadeColor[0] = (uint8_t)r;
    paletteFadeColor[1] = (uint8_t)g;
    paletteFadeColor[2] = (uint8_t)b;
    // The clamped intensity is stored as well as used, so a later paletteSetCurrent with flag 0x10
    // can apply the fade again.
    paletteFadeIntensity = intensity < 0 ? 0 : intensity > 255 ? 255 : intensity;
    paletteBlendToFade(paletteFadeIntensity);
    reapplyWhenChanged();
}

void paletteDimScreen(int32_t flag)
{
#if THORNVEL_GL
    if (renderMode == 3)
    {
        if (glRenderer.glpoly_drawScreenTint)
            glRenderer.glpoly_drawScreenTint(0, 0, 0, 128);
        return;
    }
#endif
    const uint8_t *table = blendTables[0];
    // Checked before locking, so this return has no lock to release.
    if (!table || !screenFrameAccess)
        return;
    videoLockFrame();
    ScreenFrame frame;
    if (screenFrameAccess(&frame) == 0 && frame.pixels)
        for (int32_t y = 0; y < frame.height; y++)
        {
            // Row by row over the pitch: the frame buffer's rows may be longer than the frame is wide.
            uint8_t *p = frame.pixels + (size_t)y * frame.pitch;
            for (int32_t x = 0; x < frame.width; x++)
                p[x] = table[flag ? p[x] * 256 : p[x]];
        }
    videoUnlockFrame();
}
