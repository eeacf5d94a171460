// Definition scripts (.def): the loader, the top-level keyword loop and the records the keywords leave behind.
#pragma once

#include "scriptfile.h"

#include <cstdint>

// Tile numbers a definition may name: 0..DEFS_LAST_TILE (the tables have 30720 entries).
constexpr int32_t DEFS_LAST_TILE = 30703;

// One map named in a "mapinfo" block: its map-hack file and title (owned copies or null) and its MD4 digest.
struct MapHackEntry
{
    char *mhkFile;
    char *title;
    uint8_t md4[16];
};

// Every "mapmd4" of every loaded file; sorted by digest once all definitions are loaded.
extern MapHackEntry *mapHackEntries;
extern int32_t mapHackEntryCount;

// "globalflags" (nothing in thornvel reads it).
extern int32_t defsGlobalFlags;

// The game shell's name of the current game's default .def file ("includedefault"); null until the shell
// sets it at start-up.
extern const char *(*defsDefaultNameHook)(void);

// Replacement-texture sizes and offsets per tile ("setuptile"); only thornvel-gl's renderer reads them.
extern int16_t tileSetupSizeX[30720];
extern int16_t tileSetupSizeY[30720];
extern int8_t tileSetupOffsetX[30720];
extern int8_t tileSetupOffsetY[30720];
// Per tile the two sprite colours, and the 2D map's colours (R, G, B) and colour index table.
extern uint8_t tileSpriteColors[30720][2];
extern uint8_t map2dColors[256][3];
extern uint8_t map2dColorIndex[256];
// The voxel slots' "rotate" bits (the slots themselves are the engine's voxel tables).
extern uint8_t defsVoxelRotate[1024 / 8];
#if THORNVEL_GL
// The file each voxel slot was loaded from, and the OpenGL renderer's voxel model made from it (the renderer
// fills it; reloading a slot frees it through voxmodel_free).
extern char *defsVoxelFileNames[1024];
extern void *defsVoxelModels[1024];
#endif

// A parallax sky as "multipsky" defines it, for the renderer's sky records: one per sky tile, -1 the default.
struct DefsParallaxSky
{
    int32_t tile;
    int32_t horizfrac; // 16.16
    int32_t yoffset;
    int8_t lognumtiles;
    int8_t tileOffsets[16];
    int32_t yscale;
};
extern DefsParallaxSky *defsParallaxSkies;
extern int32_t defsParallaxSkyCount;
// The record of the sky tile, created when absent; valid until the next record is created.
DefsParallaxSky *defsGetParallaxSky(int32_t tile);
void defsFreeParallaxSkies(void);

// Reads the tile's pixels into the tile keywords' scratch buffer; their count, 0 for an empty tile.
int32_t defsReadTileToScratch(int32_t tile);
// Makes the tile from a picture or a single-tile ART file: 0 picture, 1 ART tile with pixels, 2 ART tile of
// size 0 (removed), 3 ART header only (blank); -1 missing file, -2 picture of zero size, -3 no base palette,
// -4 picture larger than a tile can be, -256/-512/-768 single-tile ART check results (-768: several tiles).
int defsImportTileImage(const char *file, int32_t tile, int32_t alphacut);
// Frees the tile keywords' scratch pixel buffer (defsLoadAll does it at its end).
void defsFreeScratch(void);
// Voxel slots are handed out from slot 0 again (a fresh load).
void defsResetVoxelSlots(void);

// Loads the main file, then every "-mh" module; sorts the map-hack records. 0 when the main file was found.
int defsLoadAll(const char *mainFile);
// Parses a file included by a script (or a module when script is null); warns when it cannot be opened.
void defsIncludeFile(const char *name, ScriptFile *including, const char *position);
// Runs the top-level loop until the end of the script or a quit request; returns 0.
int defsParse(ScriptFile *script);
// 0 when the file exists on disk or in an archive, else prints the error and returns 1.
int defsFileMissing(const char *name);
// Prints the invalid-tile error; returns 1.
int defsTileNumberError(const char *keyword, ScriptFile *script, const char *position);
// Swaps a backwards range (with a warning); 1 with an error when an end lies outside 0..DEFS_LAST_TILE, else 0.
int defsCheckTileRange(const char *keyword, int32_t *first, int32_t *last, ScriptFile *script, const char *position);
// 1 when a file name taken from a script stays inside the search places: not absolute, no ".." part.
int defsPathAllowed(const char *name);
// Byte-wise order of two records' digests (sort and bisection comparator).
int mhkCompareMd4(const void *a, const void *b);
// Frees the map-hack records (engine shutdown).
void defsFreeMapHackEntries(void);
