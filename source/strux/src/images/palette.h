// The 8-bit colour model: base palettes, shade and blend tables, nearest colours, the current palette and fades.
#pragma once

#include <cstdint>

typedef uint8_t BasePalette[768]; // 256 x (R, G, B), 8-bit components
typedef uint8_t ShadeTable;       // numshades rows of 256 indices (one spare row allocated)
typedef uint8_t BlendTable;       // 65536 indices: [a * 256 + b]

constexpr int32_t PALETTE_COUNT = 256;
constexpr int32_t BLEND_TABLE_SIZE = 65536;
// Lookups may not use the highest palette numbers: those are the engine's own.
constexpr int32_t PALETTE_LOOKUP_MAX = 251;

extern uint8_t *basePalettes[PALETTE_COUNT];   // number 0 is palette.dat's, in fixed storage
extern ShadeTable *shadeTables[PALETTE_COUNT]; // a table may be an alias of table 0 (the same pointer)
extern uint8_t shadeTableFlags[PALETTE_COUNT];
extern BlendTable *blendTables[PALETTE_COUNT];
extern int16_t numshades;
extern uint8_t alphaTableCount; // 1 << lognumalphatabs when palette.dat gives a valid value

enum : uint8_t
{
    PALETTE_LOADED_PALETTE = 1,
    PALETTE_LOADED_SHADES = 2,
    PALETTE_LOADED_BLEND = 4,
};
extern uint8_t paletteLoadedFlags;

// The selected palette as 256 x (R, G, B, 0), and what the video layer shows: through brightness and fade.
extern uint8_t paletteCurrent[1024];
extern uint8_t paletteFaded[1024];
extern int32_t paletteNumber;
extern int32_t paletteBrightness; // 0..15
extern uint8_t paletteFadeColor[3];
extern int32_t paletteFadeIntensity; // 0..255
extern uint32_t paletteAppliedHash[2];

// Results of the post-load pass.
extern int32_t paletteBlackIndex, paletteWhiteIndex, paletteRedIndex;
extern uint8_t paletteReferenceColors[256]; // entries 0..15: the nearest of the 16 text colours
extern uint8_t paletteFullbright[32];       // bit set of colour indices that no shade darkens
extern int32_t paletteVisibleShades;
extern float paletteVisibleShadesFloat;

// The game-kind bits (GameFlags) of the chosen data set; the game shell sets them before lookup.dat loads.
extern int32_t paletteGameFlags;

// The tables the renderer draws with (current shade table and the selected blend table).
struct PaletteDrawState
{
    int32_t shadeNumber;
    ShadeTable *shadeTable;
    BlendTable *blendTable;
    int32_t blendNumber;
    int32_t blendReversed; // 1: blend entries are read as [source x 256 + destination]
};
extern PaletteDrawState paletteDrawState;

// ---- loading ----

// Reads palette.dat: base palette, shade table 0, blend table 0, extra blend tables; a missing file does nothing.
void loadpalette(void);
// 0, or -1 after printing what is missing first (palette, shade table, translucency table).
int paletteVerifyLoaded(void);
// Reads lookup.dat: the lookups as shade tables, the alternate palettes and the derived tables.
void paletteLoadLookupFile(void);
// 0, -1 on a short read, -2 for a reserved palette number.
int paletteReadLookups(int32_t handle);
// Black, white, red, the reference colours, the fullbright set and the visible shade count.
void paletteFindStandardColors(void);
// Frees every palette and table (engine shutdown).
void paletteFreeAll(void);

// ---- tables ----

void paletteSetBase(int32_t n, const uint8_t *colors);
void paletteFreeBase(int32_t n);
// Gives shade table n storage of its own ((numshades + 1) x 256 bytes, zeroed) unless it has it; a table that
// shares table 0's storage gets its own in place of the shared one.
void maybe_alloc_palookup(int32_t n);
// Allocates table n's storage, page-aligned and zeroed, without looking at what it had.
void paletteAllocLookupTable(int32_t n);
void paletteCopyShadeTable(int32_t n, const uint8_t *data);
void paletteCreateShadeTable(int32_t n, const uint8_t *remap, int32_t r, int32_t g, int32_t b, int32_t flags);
void paletteFillShadeTable(int32_t n, const uint8_t *remap, int32_t r, int32_t g, int32_t b, int32_t flags);
void paletteFreeShadeTable(int32_t n);
// Tables missing or equal to table 0 become aliases of table 0.
void paletteDedupShadeTables(void);
void paletteAddTintedShadeTables(void);
// Colour 255 stays transparent through every shade and blend table.
void paletteFixTransparentIndex(void);
void paletteSetBlendTable(int32_t n, const uint8_t *table);
void paletteFreeBlendTable(int32_t n);
void paletteSelectBlendTable(int32_t n, int32_t reversed);

// ---- nearest colour ----

void paletteNearestSetWeights(int32_t wr, int32_t wg, int32_t wb);
void paletteNearestInitOffsets(void);
// Rebuilds the colour cube from a 768-byte palette and empties the answer cache.
void paletteNearestIndex(const uint8_t *palette);
// The palette index nearest (r, g, b) among indices below limit; -1 when there is none.
int32_t paletteFindNearest(int32_t r, int32_t g, int32_t b, int32_t limit);
int32_t paletteNearestSearch(int32_t r, int32_t g, int32_t b, int32_t limit);
void paletteNearestCacheClear(void);

// ---- current palette ----

void paletteSetCurrent(int32_t brightness, int32_t palette, int32_t flags);
void paletteSetFade(int32_t r, int32_t g, int32_t b, int32_t intensity);
void paletteBlendToFade(int32_t intensity);
// Entry i through the current brightness row, packed 0x00BBGGRR.
uint32_t paletteEntryToRgb(int32_t i);
uint32_t paletteGetRgb(int32_t i);
// Darkens the frame through blend table 0 (flag 0: entry [p], else [p x 256]).
void paletteDimScreen(int32_t flag);
