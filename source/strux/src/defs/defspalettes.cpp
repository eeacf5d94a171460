// Definition keywords for palettes: base palettes, shade tables, blend tables, fog and tint tables, 2D colours.
#include "defs_priv.h"

#include "cache1d.h"
#include "osd.h"
#include "palette.h"
#include "tiles.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Reads the palette keywords of a definition script and applies them at once to the engine's base
// palettes, shade tables, blend tables and 2D colour arrays. defsPaletteKeyword picks the work by
// keyword id and hands the larger blocks to their own readers, which loop over the inner words
// until the cursor reaches the block's end and share readRawBlock, readRawFile and readColorBlock.
// Slot 0 of the three table kinds is special: copying data into it or dropping it also sets or
// clears a bit in paletteLoadedFlags. Later words test those bits, so tints in a "palookup" block
// need the shade tables loaded first.
uint8_t tileSpriteColors[TILE_COUNT][2];
// Red, green and blue per index. "2dcol" writes them as script values of 0..63 times 4, so the
// largest it stores is 252.
uint8_t map2dColors[256][3];
uint8_t map2dColorIndex[256];

namespace
{

// These words act in script order, so one block may hold several and a later one overrides the
// earlier.
const KeywordEntry basePaletteKeywords[] = {
    {"raw", DEFS_RAW},
    {"copy", DEFS_COPY},
    {"undef", DEFS_UNDEF},
};
// Shared by the raw blocks of "basepalette", "palookup" and "blendtable", though not every word
// counts in each: the shift is applied to base palettes alone, and "noshades" is looked at by
// "palookup" alone.
const KeywordEntry rawKeywords[] = {
    {"file", DEFS_FILE},
    {"offset", DEFS_OFFSET},
    {"shiftleft", DEFS_SHIFTLEFT},
    {"noshades", DEFS_NOSHADES},
};
const KeywordEntry palookupKeywords[] = {
    {"raw", DEFS_RAW},
    {"copy", DEFS_COPY},
    {"undef", DEFS_UNDEF},
    {"fogpal", DEFS_FOGPAL},
    {"makepalookup", DEFS_MAKEPALOOKUP},
    {"floorpal", DEFS_FLOORPAL},
    {"nofloorpal", DEFS_NOFLOORPAL},
};
// Long and short spellings share an id. The same table serves the tint blocks inside "palookup"
// and the top-level "makepalookup"; the "pal" word matters to the latter alone, as inside
// "palookup" the number is already known.
const KeywordEntry colorKeywords[] = {
    {"red", DEFS_RED},           {"r", DEFS_RED},
    {"green", DEFS_GREEN},       {"g", DEFS_GREEN},
    {"blue", DEFS_BLUE},         {"b", DEFS_BLUE},
    {"remappal", DEFS_REMAPPAL}, {"remapself", DEFS_REMAPSELF},
    {"pal", DEFS_PAL},           {"nofloorpal", DEFS_NOFLOORPAL},
};
const KeywordEntry blendTableKeywords[] = {
    {"raw", DEFS_RAW},
    {"copy", DEFS_COPY},
    {"undef", DEFS_UNDEF},
    {"glblend", DEFS_GLBLEND},
};
const KeywordEntry glBlendKeywords[] = {
    {"forward", DEFS_FORWARD},
    {"reverse", DEFS_REVERSE},
    {"both", DEFS_BOTH},
};
// Several spellings name the same side of the blend. The table exists so that skipGlBlend knows
// which kind of value follows each word.
const KeywordEntry glBlendSideKeywords[] = {
    {"src", DEFS_SRC},     {"sfactor", DEFS_SRC}, {"top", DEFS_SRC},     {"dst", DEFS_DST},
    {"dfactor", DEFS_DST}, {"bottom", DEFS_DST},  {"alpha", DEFS_ALPHA},
};

// Needs low <= high. With 0..63, a script value of 70 becomes 63 and -5 becomes 0.
int32_t clampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// The format must take a string and then an integer, in that order: the script's name and the line
// that position falls on.
void lineError(const char *format, ScriptFile *sf, const char *position)
{
    sysWriteFormatted(format, defsScriptName(sf), defsLineOf(sf, position));
}

// The "raw" block's words.
struct RawSpec
{
    // Null means that no file was given; readRawFile reports that, so the block reader need not.
    const char *file = nullptr;
    int32_t offset = 0;
    int32_t shift = 0;
    bool noShades = false;
};

// Returns -1 when no block follows the word. The values are gathered without checks, and a
// repeated word replaces the earlier value; readRawFile judges the result later, when it can name
// the outer keyword in its messages.
int readRawBlock(ScriptFile *sf, RawSpec *raw)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return -1;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, rawKeywords, DEFS_ROWS(rawKeywords)))
        {
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                raw->file = text;
            break;
        case DEFS_OFFSET:
            scriptReadInt32(sf, &raw->offset);
            break;
        case DEFS_SHIFTLEFT:
            scriptReadInt32(sf, &raw->shift);
            break;
        case DEFS_NOSHADES:
            raw->noShades = true;
            break;
        default:
            break;
        }
    }
    return 0;
}

// Opens, seeks and reads up to size bytes of a raw file with the keyword's messages; the byte count read, or -1
// after an error (the file is closed on every path).
int32_t readRawFile(const char *keyword, const RawSpec &raw, uint8_t *buffer, int32_t size, int32_t minimum,
                    ScriptFile *sf, const char *position)
{
    // Name and line are worked out once because nearly every failure below reports them.
    const char *name = defsScriptName(sf);
    int32_t line = defsLineOf(sf, position);
    if (!raw.file)
    {
        sysWriteFormatted("Error: %s: No filename provided on line %s:%d\n", keyword, name, line);
        return -1;
    }
    if (raw.offset < 0)
    {
        sysWriteFormatted("Error: %s: Invalid file offset on line %s:%d\n", keyword, name, line);
        return -1;
    }
    // The range is checked here although the caller does the shifting. Callers that have no use
    // for a shift set it to 0 first, so that a stray value in the script does not refuse their
    // file.
    if (raw.shift < 0 || raw.shift > 7)
    {
        sysWriteFormatted("Error: %s: Invalid left shift provided on line %s:%d\n", keyword, name, line);
        return -1;
    }
    if (!defsCheckPath(raw.file, sf, position))
        return -1;
    GroupHandle h = groupFileOpen(raw.file, 0);
    if (h < 0)
    {
        sysWriteFormatted("Error: %s: Failed opening \"%s\" on line %s:%d\n", keyword, raw.file, name, line);
        return -1;
    }
    // Landing anywhere but the asked offset counts as a failure. The handle is open from here on,
    // so this early return has to close it.
    if (klseek(h, raw.offset, 0) != raw.offset)
    {
        sysWriteFormatted("Error: %s: Seek failed on line %s:%d\n", keyword, name, line);
        groupFileClose(h);
        return -1;
    }
    int32_t got = 0;
    // A single read may return less than asked, so reading goes on until the buffer is full or a
    // call returns 0 or a negative value. What was read before that is kept and judged by the
    // minimum below.
    while (got < size)
    {
        int32_t n = kread(h, buffer + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    groupFileClose(h);
    // A short file is an error only below the caller's minimum. A base palette asks for 768 of 768
    // bytes, while "palookup" accepts 256 of 8192 and then decides by the returned count what the
    // file holds.
    if (got < minimum)
    {
        sysWriteFormatted("Error: %s: Read failed on line %s:%d\n", keyword, name, line);
        return -1;
    }
    return got;
}

// Tests and reports in one step, so callers need only skip their work on false. The bit stands for
// shade table 0, the one whose loading and dropping changes it.
bool shadeTablesLoaded(const char *keyword, ScriptFile *sf, const char *position)
{
    if (paletteLoadedFlags & PALETTE_LOADED_SHADES)
        return true;
    sysWriteFormatted("Error: %s: Shade tables not loaded on line %s:%d\n", keyword, defsScriptName(sf),
                      defsLineOf(sf, position));
    return false;
}

// A shade table of `shades` rows may replace palette n's only when the tables already built have that many.
bool shadeCountFits(int32_t n, int32_t shades)
{
    // The row count is shared by all tables. With numshades at 64 and 32 asked for, the answer is
    // true only if no table other than n's exists, since that one is about to be replaced anyway.
    if (numshades == shades)
        return true;
    for (int32_t i = 0; i < PALETTE_COUNT; i++)
        if (shadeTables[i] && i != n)
            return false;
    return true;
}

// Fills, copies or drops one base palette. A bad number is reported and the whole block skipped,
// so that its inner words are not taken for top-level ones.
void basePaletteKeyword(ScriptFile *sf, const char *position)
{
    int32_t number;
    char *blockEnd;
    if (scriptReadSymbol(sf, &number) || scriptExpectBlock(sf, &blockEnd))
        return;
    if (number < 0 || number >= 256)
    {
        lineError("Error: basepalette: Invalid basepal number on line %s:%d\n", sf, position);
        defsSkipBlock(sf, blockEnd);
        return;
    }
    // Remembers that palette 0 was written. The work that depends on it waits for the end of the
    // block, when the last "raw", "copy" or "undef" has had its say.
    bool setZero = false;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, basePaletteKeywords, DEFS_ROWS(basePaletteKeywords));
        // Kept before the word's own values are read, so that messages point at the word itself.
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_RAW:
        {
            RawSpec raw;
            if (readRawBlock(sf, &raw))
                break;
            uint8_t colors[768];
            if (readRawFile("basepalette", raw, colors, 768, 768, sf, at) < 0)
                break;
            // Brings colours of fewer bits up to byte range: with a shift of 2, 63 becomes 252.
            // Bits pushed out at the top are lost by the cast, so 200 shifted by 1 gives 400 and
            // is stored as 144.
            for (uint8_t &c : colors)
                c = (uint8_t)(c << raw.shift);
            paletteSetBase(number, colors);
            setZero = number == 0;
            break;
        }
        case DEFS_COPY:
        {
            int32_t source;
            if (scriptReadSymbol(sf, &source))
                break;
            if (source < 0 || source >= 256 || source == number)
            {
                lineError("Error: basepalette: Invalid source basepal number on line %s:%d\n", sf, at);
                break;
            }
            // For palette 0 a table in place is not enough; its loaded bit must be set as well.
            if (!basePalettes[source] || (source == 0 && !(paletteLoadedFlags & PALETTE_LOADED_PALETTE)))
            {
                lineError("Error: basepalette: Source basepal does not exist on line %s:%d\n", sf, at);
                break;
            }
            uint8_t colors[768];
            memcpy(colors, basePalettes[source], 768);
            paletteSetBase(number, colors);
            setZero = number == 0;
            break;
        }
        case DEFS_UNDEF:
            paletteFreeBase(number);
            if (number == 0)
            {
                // Clearing setZero undoes an earlier "raw" or "copy" in the same block. Otherwise
                // the code after the loop would read palette 0 after it was freed and mark it
                // loaded again.
                paletteLoadedFlags &= (uint8_t)~PALETTE_LOADED_PALETTE;
                setZero = false;
            }
            break;
        default:
            break;
        }
    }
    if (setZero)
    {
        // Done once with the final palette 0, not after each word, so a block that writes it twice
        // passes on just the last colours.
        paletteNearestIndex(basePalettes[0]);
        paletteLoadedFlags |= PALETTE_LOADED_PALETTE;
    }
}

// The tint words of "fogpal" and "makepalookup" blocks.
struct ColorSpec
{
    int32_t red = 0, green = 0, blue = 0;
    // The top-level "makepalookup" tests havePal as well, which lets it tell a missing number from
    // one that is out of range.
    int32_t pal = -1;
    bool havePal = false;
    int32_t remapPal = -1;
    int32_t remapCount = 0, remapPalCount = 0, remapSelfCount = 0;
    // -1 keeps "not given" apart from an explicit 0, so that the remapped table's own flag can be
    // used as the default.
    int32_t noFloor = -1; // not given
};

// The upper limit comes from the caller because the scales differ: "palookup" blocks give colours
// as 0..255, the top-level "makepalookup" as 0..63. The remap words are counted as well as stored,
// so the caller can refuse a block that uses them more than once.
int readColorBlock(ScriptFile *sf, ColorSpec *c, int32_t high)
{
    char *blockEnd;
    if (scriptExpectBlock(sf, &blockEnd))
        return -1;
    while (sf->cursor < blockEnd)
    {
        int32_t v;
        switch (scriptMatchKeyword(sf, colorKeywords, DEFS_ROWS(colorKeywords)))
        {
        case DEFS_RED:
            if (!scriptReadInt32(sf, &v))
                c->red = clampInt(v, 0, high);
            break;
        case DEFS_GREEN:
            if (!scriptReadInt32(sf, &v))
                c->green = clampInt(v, 0, high);
            break;
        case DEFS_BLUE:
            if (!scriptReadInt32(sf, &v))
                c->blue = clampInt(v, 0, high);
            break;
        case DEFS_PAL:
            if (!scriptReadSymbol(sf, &v))
                c->pal = v, c->havePal = true;
            break;
        case DEFS_REMAPPAL:
            if (!scriptReadSymbol(sf, &v))
            {
                c->remapPal = v;
                c->remapPalCount++;
            }
            break;
        case DEFS_REMAPSELF:
            c->remapSelfCount++;
            break;
        case DEFS_NOFLOORPAL:
            if (!scriptReadSymbol(sf, &v))
                c->noFloor = v > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return 0;
}

// Works on one shade table, with the same handling of a bad number as "basepalette". Words run in
// order, so "undef" followed by "raw" ends with a loaded table, and the reverse with none.
void palookupKeyword(ScriptFile *sf, const char *position)
{
    int32_t number;
    char *blockEnd;
    if (scriptReadSymbol(sf, &number) || scriptExpectBlock(sf, &blockEnd))
        return;
    if (number < 0 || number >= 256)
    {
        lineError("Error: palookup: Invalid pal number on line %s:%d\n", sf, position);
        defsSkipBlock(sf, blockEnd);
        return;
    }
    bool copiedZero = false;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, palookupKeywords, DEFS_ROWS(palookupKeywords));
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_RAW:
        {
            RawSpec raw;
            if (readRawBlock(sf, &raw))
                break;
            raw.shift = 0; // only base palettes are shifted
            // A full file is 32 rows of 256 bytes, 8192 in all. With "noshades" just one 256-byte
            // row is read, a plain colour remap.
            int32_t size = raw.noShades ? 256 : 8192;
            uint8_t *buffer = (uint8_t *)memoryAlloc((size_t)size);
            int32_t got = readRawFile("palookup", raw, buffer, size, 256, sf, at);
            // The byte count decides the meaning. Exactly 8192 is a finished table and is copied
            // as it stands; 256 or more but less than that uses the data as a remap from which a
            // table is built, which needs loaded shade tables. An error returns -1, meets neither
            // test and just frees the buffer.
            if (got == 8192)
            {
                // Tables already built for another shade count would be overrun or misread.
                if (!shadeCountFits(number, 32))
                    sysWriteFormatted("Error: palookup: 32 shades do not match the %d shades already loaded on line "
                                      "%s:%d\n",
                                      numshades, defsScriptName(sf), defsLineOf(sf, at));
                else
                {
                    // The old table has another row count and must go before numshades changes.
                    // shadeCountFits has already made sure that no other palette still has one.
                    if (numshades != 32 && shadeTables[number])
                        paletteFreeShadeTable(number);
                    // Has to be set before the copy, since numshades is the row count the tables
                    // share and the buffer holds 32 rows.
                    numshades = 32;
                    paletteCopyShadeTable(number, buffer);
                    copiedZero = copiedZero || number == 0;
                }
            }
            else if (got >= 256 && shadeTablesLoaded("palookup", sf, at))
                paletteCreateShadeTable(number, buffer, 0, 0, 0, shadeTableFlags[number]);
            free(buffer);
            break;
        }
        case DEFS_COPY:
        {
            int32_t source;
            if (scriptReadSymbol(sf, &source))
                break;
            if (source < 0 || source >= 256 || source == number)
            {
                lineError("Error: palookup: Invalid source pal number on line %s:%d\n", sf, at);
                break;
            }
            // Shade table 0 counts as a source only once its loaded bit is set; other sources need
            // just a table.
            if (source == 0 && !shadeTablesLoaded("palookup", sf, at))
                break;
            if (!shadeTables[source])
            {
                lineError("Error: palookup: Source palookup does not exist on line %s:%d\n", sf, at);
                break;
            }
            // Copy through a buffer: the destination may be an alias of the source.
            size_t bytes = (size_t)(numshades > 0 ? numshades : 1) * 256;
            uint8_t *copy = (uint8_t *)memoryAlloc(bytes);
            memcpy(copy, shadeTables[source], bytes);
            paletteCopyShadeTable(number, copy);
            free(copy);
            copiedZero = copiedZero || number == 0;
            break;
        }
        case DEFS_UNDEF:
            paletteFreeShadeTable(number);
            if (number == 0)
            {
                paletteLoadedFlags &= (uint8_t)~PALETTE_LOADED_SHADES;
                // The table may have been copied earlier in this block; without this the code
                // after the loop would set the bit that was just cleared.
                copiedZero = false;
            }
            break;
        case DEFS_FOGPAL:
        {
            ColorSpec c;
            if (readColorBlock(sf, &c, 255))
                break;
            // Colours are already 0..255 here and pass unscaled. The closing 1 is the same flag
            // value that "nofloorpal" stores.
            if (shadeTablesLoaded("palookup", sf, at))
                paletteCreateShadeTable(number, nullptr, c.red, c.green, c.blue, 1);
            break;
        }
        case DEFS_MAKEPALOOKUP:
        {
            ColorSpec c;
            if (readColorBlock(sf, &c, 255))
                break;
            int32_t remap = c.remapSelfCount ? number : c.remapPalCount ? c.remapPal : -1;
            if (remap < 0 || remap > 255)
            {
                lineError("Error: palookup: Invalid remappal on line %s:%d\n", sf, at);
                break;
            }
            if (shadeTablesLoaded("palookup", sf, at))
                paletteCreateShadeTable(number, nullptr, c.red, c.green, c.blue, shadeTableFlags[number]);
            break;
        }
        case DEFS_FLOORPAL:
            shadeTableFlags[number] = 0;
            break;
        case DEFS_NOFLOORPAL:
            shadeTableFlags[number] = 1;
            break;
        default:
            break;
        }
    }
    if (copiedZero)
        paletteLoadedFlags |= PALETTE_LOADED_SHADES;
}

// Walks a "glblend" block and throws its values away. It still has to read each word's value, a
// string for the factors and a number for "alpha", so that the values are not taken for keywords.
void skipGlBlend(ScriptFile *sf)
{
    char *blockEnd, *sideEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, glBlendKeywords, DEFS_ROWS(glBlendKeywords));
        if (id != DEFS_FORWARD && id != DEFS_REVERSE && id != DEFS_BOTH)
            continue;
        if (scriptExpectBlock(sf, &sideEnd))
            continue;
        while (sf->cursor < sideEnd)
        {
            double alpha;
            switch (scriptMatchKeyword(sf, glBlendSideKeywords, DEFS_ROWS(glBlendSideKeywords)))
            {
            case DEFS_SRC:
            case DEFS_DST:
                scriptReadString(sf, &text);
                break;
            case DEFS_ALPHA:
                scriptReadDouble(sf, &alpha);
                break;
            default:
                break;
            }
        }
    }
}

// Same pattern as the other two block readers, but for tables of BLEND_TABLE_SIZE bytes. Nothing
// has to be loaded beforehand, apart from the source of a "copy".
void blendTableKeyword(ScriptFile *sf, const char *position)
{
    int32_t number;
    char *blockEnd;
    if (scriptReadSymbol(sf, &number) || scriptExpectBlock(sf, &blockEnd))
        return;
    if (number < 0 || number >= 256)
    {
        lineError("Error: blendtable: Invalid blendtable number on line %s:%d\n", sf, position);
        defsSkipBlock(sf, blockEnd);
        return;
    }
    bool setZero = false;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, blendTableKeywords, DEFS_ROWS(blendTableKeywords));
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_RAW:
        {
            RawSpec raw;
            if (readRawBlock(sf, &raw))
                break;
            // Blend tables are not shifted. Setting 0 also keeps readRawFile from refusing the
            // file over a shift outside 0..7.
            raw.shift = 0;
            uint8_t *table = (uint8_t *)memoryAlloc(BLEND_TABLE_SIZE);
            // Minimum and size are equal, so a short file changes nothing, not even a table set
            // earlier.
            if (readRawFile("blendtable", raw, table, BLEND_TABLE_SIZE, BLEND_TABLE_SIZE, sf, at) >= 0)
            {
                paletteSetBlendTable(number, table);
                setZero = setZero || number == 0;
            }
            free(table);
            break;
        }
        case DEFS_COPY:
        {
            int32_t source;
            if (scriptReadSymbol(sf, &source))
                break;
            if (source < 0 || source >= 256 || source == number)
            {
                lineError("Error: blendtable: Invalid source blendtable number on line %s:%d\n", sf, at);
                break;
            }
            if (!blendTables[source])
            {
                lineError("Error: blendtable: Source blendtable does not exist on line %s:%d\n", sf, at);
                break;
            }
            uint8_t *table = (uint8_t *)memoryAlloc(BLEND_TABLE_SIZE);
            // Goes through a buffer of its own, so the data handed to paletteSetBlendTable does
            // not depend on how it treats existing tables.
            memcpy(table, blendTables[source], BLEND_TABLE_SIZE);
            paletteSetBlendTable(number, table);
            free(table);
            setZero = setZero || number == 0;
            break;
        }
        case DEFS_UNDEF:
            paletteFreeBlendTable(number);
            if (number == 0)
            {
                paletteLoadedFlags &= (uint8_t)~PALETTE_LOADED_BLEND;
                setZero = false;
            }
            break;
        case DEFS_GLBLEND:
            skipGlBlend(sf);
            break;
        default:
            break;
        }
    }
    if (setZero)
        paletteLoadedFlags |= PALETTE_LOADED_BLEND;
}

// The top-level form names its palette inside the block, so the number can be checked only after
// the whole block is read. Each failed check reports and leaves the tables as they were.
void makePalookupKeyword(ScriptFile *sf, const char *position)
{
    ColorSpec c;
    if (readColorBlock(sf, &c, 63))
        return;
    char suffix[128];
    snprintf(suffix, sizeof suffix, "for palookup definition near line %s:%d", defsScriptName(sf),
             defsLineOf(sf, position));
    if (!c.havePal)
    {
        sysWriteFormatted("Error: missing 'palette number' %s\n", suffix);
        return;
    }
    if (c.pal < 1 || c.pal > PALETTE_LOOKUP_MAX)
    {
        sysWriteFormatted("Error: 'palette number' out of range (1 .. %d) %s\n", PALETTE_LOOKUP_MAX, suffix);
        return;
    }
    if (c.remapPalCount + c.remapSelfCount > 1)
    {
        sysWriteFormatted("Error: must have exactly one of either 'remappal' or 'remapself' %s\n", suffix);
        return;
    }
    if (c.remapPalCount && (c.remapPal < 0 || c.remapPal > PALETTE_LOOKUP_MAX))
    {
        sysWriteFormatted("Error: 'remap palette number' out of range (max=%d) %s\n", PALETTE_LOOKUP_MAX, suffix);
        return;
    }
    // "remapself" starts from the palette's own table, "remappal" from the named one, and with
    // neither word the source is table 0.
    int32_t remap = c.remapSelfCount ? c.pal : c.remapPalCount ? c.remapPal : 0;
    int32_t noFloor = 1;
    // A remap of table 0 without "remapself" gets flag 1 whatever the block says. Otherwise the
    // block's "nofloorpal" decides, and if it is missing the source's flag is inherited.
    if (c.remapSelfCount || remap != 0)
        noFloor = c.noFloor >= 0 ? c.noFloor : shadeTableFlags[remap];
    // The 0..63 script colours are scaled by 4, so 63 arrives as 252.
    paletteCreateShadeTable(c.pal, shadeTables[remap], c.red * 4, c.green * 4, c.blue * 4, noFloor);
}

// Accepts the powers of two up to 128 and the numbers one below them: 7 and 8 pass, 5 and 9 do
// not. Every accepted value fits the byte it is stored in.
bool alphaTableCountValid(int32_t v)
{
    static const int32_t accepted[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 127, 128};
    for (int32_t a : accepted)
        if (v == a)
            return true;
    return false;
}

} // namespace

// Returns 1 when the id is a palette keyword, even if its values were bad and nothing changed, and
// 0 when another handler should look at it. A value that cannot be read ends the keyword without
// effect.
int defsPaletteKeyword(int32_t id, ScriptFile *sf, const char *position)
{
    int32_t first, last, value, a, b, c;
    switch (id)
    {
    case DEFS_BASEPALETTE:
        basePaletteKeyword(sf, position);
        break;
    case DEFS_PALOOKUP:
        palookupKeyword(sf, position);
        break;
    case DEFS_BLENDTABLE:
        blendTableKeyword(sf, position);
        break;
    case DEFS_MAKEPALOOKUP:
        makePalookupKeyword(sf, position);
        break;
    case DEFS_NUMALPHATABLES:
        if (scriptReadInt32(sf, &value))
            break;
        if (alphaTableCountValid(value))
            alphaTableCount = (uint8_t)value;
        else
            lineError("Error: numalphatables: Invalid value on line %s:%d\n", sf, position);
        break;
    case DEFS_UNDEFBASEPALETTERANGE:
    case DEFS_UNDEFPALOOKUPRANGE:
    case DEFS_UNDEFBLENDTABLERANGE:
    {
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        const char *keyword = id == DEFS_UNDEFBASEPALETTERANGE ? "undefbasepaletterange"
                              : id == DEFS_UNDEFPALOOKUPRANGE  ? "undefpalookuprange"
                                                               : "undefblendtablerange";
        // The whole range is refused if either end is out of bounds or the ends are reversed; it
        // is not trimmed as "nofloorpalrange" does.
        if (!(0 <= first && first <= last && last <= 255))
        {
            sysWriteFormatted("Error: %s: Invalid range on line %s:%d\n", keyword, defsScriptName(sf),
                              defsLineOf(sf, position));
            break;
        }
        for (int32_t n = first; n <= last; n++)
        {
            if (id == DEFS_UNDEFBASEPALETTERANGE)
                paletteFreeBase(n);
            else if (id == DEFS_UNDEFPALOOKUPRANGE)
                paletteFreeShadeTable(n);
            else
                paletteFreeBlendTable(n);
        }
        // Slot 0 is in a valid range only when the range starts there, so this one test is enough
        // to know that the loaded bit no longer holds.
        if (first == 0)
            paletteLoadedFlags &= (uint8_t) ~(id == DEFS_UNDEFBASEPALETTERANGE ? PALETTE_LOADED_PALETTE
                                              : id == DEFS_UNDEFPALOOKUPRANGE  ? PALETTE_LOADED_SHADES
                                                                               : PALETTE_LOADED_BLEND);
        break;
    }
    case DEFS_FOGPAL:
        if (scriptReadSymbol(sf, &value) || scriptReadInt32(sf, &a) || scriptReadInt32(sf, &b) ||
            scriptReadInt32(sf, &c))
            break;
        paletteCreateShadeTable(value, nullptr, clampInt(a, 0, 63) * 4, clampInt(b, 0, 63) * 4, clampInt(c, 0, 63) * 4,
                                1);
        break;
    case DEFS_NOFLOORPALRANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        // Trimmed, not refused: 0 to 300 becomes 1 to 255, which leaves palette 0's flag alone.
        // Reversed ends make the loop run zero times.
        if (first < 1)
            first = 1;
        if (last > 255)
            last = 255;
        for (int32_t n = first; n <= last; n++)
            shadeTableFlags[n] = 1;
        break;
    case DEFS_SPRITECOL:
        if (scriptReadSymbol(sf, &value) || scriptReadInt32(sf, &a) || scriptReadInt32(sf, &b))
            break;
        // A negative tile number would write before the table.
        if (value >= 0 && value < TILE_COUNT)
        {
            // The values keep their low eight bits and are not clamped, so 300 is stored as 44.
            tileSpriteColors[value][0] = (uint8_t)a;
            tileSpriteColors[value][1] = (uint8_t)b;
        }
        break;
    case DEFS_2DCOL:
    {
        int32_t index;
        if (scriptReadInt32(sf, &index) || scriptReadInt32(sf, &a) || scriptReadInt32(sf, &b) ||
            scriptReadInt32(sf, &c))
            break;
        // An index outside the table is dropped without a message.
        if (index >= 0 && index <= 255)
        {
            map2dColors[index][0] = (uint8_t)(clampInt(a, 0, 63) * 4);
            map2dColors[index][1] = (uint8_t)(clampInt(b, 0, 63) * 4);
            map2dColors[index][2] = (uint8_t)(clampInt(c, 0, 63) * 4);
        }
        break;
    }
    case DEFS_2DCOLIDXRANGE:
    {
        int32_t start;
        if (scriptReadInt32(sf, &start) || scriptReadInt32(sf, &first) || scriptReadInt32(sf, &last))
            break;
        if (start < 0 || start > 255 || first > last)
            break;
        // Stops at the end of the table or of the values, whichever comes first: start 250 with
        // values 10 to 20 writes 10..15 into entries 250..255. The 64-bit counters keep v++ from
        // overflowing when the script gives the largest 32-bit number.
        for (int64_t i = start, v = first; i <= 255 && v <= last; i++, v++)
            map2dColorIndex[i] = (uint8_t)v;
        break;
    }
    default:
        return 0;
    }
    return 1;
}
