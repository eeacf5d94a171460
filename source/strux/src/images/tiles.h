// The tile store: ART files, per-tile sizes and animation records, pixels loaded on demand into the memory cache.
#pragma once

#include <cstdint>

constexpr int32_t TILE_COUNT = 30720;
constexpr int32_t TILE_ART_LAST = 30703;    // ART files may define tiles 0..30703 only
constexpr int32_t TILE_ART_FILES = 200;     // start-up ART files 0..199
constexpr int32_t TILE_MAP_ART_FIRST = 200; // per-map ART files 200..219
constexpr int32_t TILE_MAP_ART_FILES = 20;
constexpr uint8_t TILE_ART_COMPRESSED = 220; // pixels held LZ4-compressed in memory

// Width (number of columns) and height; 0 x 0 is an empty tile.
struct TileSize
{
    int16_t x, y;
};
static_assert(sizeof(TileSize) == 4, "tile sizes are two int16");

// Unpacked from the ART file's 32-bit animation word.
struct TileAnim
{
    uint8_t frames;    // word bits 0..5
    int8_t xOffset;    // bits 8..15
    int8_t yOffset;    // bits 16..23
    uint8_t speedType; // speed (bits 24..27) in the low nibble, animation type (bits 6, 7) in 0xC0
    uint8_t extra;     // bits 28..31
};
static_assert(sizeof(TileAnim) == 5, "the animation record is 5 bytes");

enum : uint8_t
{
    TILE_ANIM_NONE = 0,
    TILE_ANIM_OSCILLATING = 0x40,
    TILE_ANIM_FORWARD = 0x80,
    TILE_ANIM_BACKWARD = 0xC0,
};

struct TileRotation
{
    int16_t rotated; // the tile holding a rotated copy of this one, -1 none
    int16_t source;  // the tile this one is a rotated copy of, -1 none
};

struct TileCompressedCopy
{
    uint8_t *data;
    int32_t length;
};

extern TileSize tileSizes[TILE_COUNT];
extern TileAnim tileAnims[TILE_COUNT];
// Column-major: texel (x, y) at x * height + y; colour 255 is transparent. Null when not loaded or evicted.
extern uint8_t *tilePixels[TILE_COUNT];
// Cache locks: 1 evictable at once, 199 after loading, 255 for blank tiles the program made.
extern uint8_t tileLocks[TILE_COUNT];
// Low nibble floor(log2(width)), high nibble floor(log2(height)), each 2..14, and 1 below 4.
extern uint8_t tileSizeClass[TILE_COUNT];
extern uint8_t tileArtFile[TILE_COUNT];
extern int32_t tileArtOffset[TILE_COUNT];
extern TileRotation tileRotations[TILE_COUNT];
// Set when a tile's pixels do not come from its ART file (compressed copy or dummy).
extern uint8_t tileStoredElsewhere[TILE_COUNT / 8];
extern TileCompressedCopy tileCompressed[TILE_COUNT];
// The renderer's per-tile bit table, cleared by loadpics.
extern uint8_t tileDrawnBits[TILE_COUNT / 8];
// Per tile the alpha (x 255) of the .def "alphahack" words; thornvel-gl's model drawer tests alpha against it.
extern uint8_t tileAlphaHack[TILE_COUNT];
// The engine clock latched for the current frame; the frame set-up stores it, animations read it.
extern int32_t tileAnimClock;

// Stores the pattern, reads ART files 0..199, sets the cache up over cacheSize bytes (-1: as much as the cache
// can address); 0.
int loadpics(const char *pattern, int32_t cacheSize);
// 1 when the tile has pixels afterwards (allocated and read when the pointer was null), else 0.
int tileEnsureLoaded(int32_t tile);
// Fills size bytes from the tile's source: its rotation source, its compressed copy or its ART file.
void tileReadPixels(int32_t tile, int32_t size, uint8_t *destination);
// Undoes per-map art, then loads the map's ART files (name_00.art .. name_19.art).
void tileLoadMapArt(const char *mapName);
// Undoes per-map art when it is loaded.
void tileResetMapArt(void);
// Closes the open ART file and releases the cache memory.
void tileReleaseArtCache(void);
// A permanent cache block of x x y bytes for the tile (its earlier blank block is given back); null for bad
// arguments. The pixels are not initialised.
uint8_t *tileAllocateBlank(int32_t tile, int32_t x, int32_t y);
// Copies a block column by column; source coordinates wrap, destination texels outside are skipped and
// source colour 255 is not copied.
void tileCopyRegion(int32_t sourceTile, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                    int32_t destinationTile, int32_t destinationX, int32_t destinationY);
// Mirrors a square tile (side above 3) across its main diagonal in place.
void tileRotateSquare(int32_t tile);
// Fills the tile from its rotation source: destination (y, sx - 1 - x) = source (x, y).
void tileRotatedCopy(int32_t tile);
// The frame offset of an animated tile at the latched clock; owner takes no part.
int32_t tileAnimFrameOffset(int32_t tile, int32_t owner);
uint8_t tileUpdateSizeBits(int32_t tile);
void tileSetSize(int32_t tile, int32_t x, int32_t y);
void tileClearEntry(int32_t tile);
void tileRemove(int32_t tile);
void tileMakeDummy(int32_t tile);
void tileStoreCompressed(int32_t tile, int32_t size, const uint8_t *pixels);
void tileCompressRange(int32_t handle, int32_t first, int32_t last);
// 0, or 1 after printing the message and closing the handle.
int tileReadArtHeader(int32_t handle, const char *name, int32_t *first, int32_t *last, int32_t *count);
// Reads the size and animation arrays of the range; 0, or -1 when the file ends early.
int tileReadArtArrays(int32_t handle, int32_t first, int32_t last, int32_t count);
// The 16-byte header in memory; 0 or 1 with the message.
int tileCheckArtHeader(const uint8_t *header, int32_t *first, int32_t *last, int32_t *count);
// 0 for an in-memory ART image of exactly one tile, -1 shorter than 26 bytes, -2 bad header, -3 other count.
int tileCheckSingleArt(const uint8_t *buffer, int32_t length);
void tileUnpackAnim(int32_t tile, uint32_t word);
#if !THORNVEL_GL
// CRC-32 of the tile's pixels from their source; 0 for a bad number or an empty tile.
uint32_t tileComputeCrc(int32_t tile);
#endif
// The name of ART file number n (static buffer): the start-up pattern's name below TILE_MAP_ART_FIRST, the
// per-map name's two digits from there. Null when the number has more digits than the name has places
// (negative, above 999, or 300 and up) or no per-map art is loaded for it.
const char *tileArtFileName(int32_t number);
// The tile's texels as 32-bit pixels through the base palette (colour 255 leaves the destination alone).
void tileConvertToRgba(int32_t tile, uint8_t *destination, int32_t pitch);

// ---- voxel models bound to tiles ----
constexpr int32_t MAX_VOXELS = 1024;
constexpr int32_t VOXEL_MIP_LEVELS = 5;
// Five detail levels per voxel with their cache locks, the tile-to-voxel table (-1: none), the scales (16.16)
// and the set of defined voxels; the voxel loader fills them, engineStart resets them, the renderer reads them.
extern uint8_t *voxelMipData[MAX_VOXELS][VOXEL_MIP_LEVELS];
extern uint8_t voxelMipLock[MAX_VOXELS][VOXEL_MIP_LEVELS];
extern int16_t tileVoxelIndex[TILE_COUNT];
extern int32_t voxelScale[MAX_VOXELS];
extern uint8_t voxelDefined[MAX_VOXELS / 8];
// Forgets the voxel bound to the tile (used when a tile is replaced).
void tileVoxelClear(int32_t tile);
// The largest x, y and z size of a voxel level.
constexpr int32_t VOXEL_MAX_SIZE = 256;
// Checks one level's bytes before the renderer may read them: sizes 1..VOXEL_MAX_SIZE, pivots within the model,
// the x and x-y offset tables inside the level and non-decreasing, every slab with its colours inside its grid
// column. 0 when the level is sound, else a negative code.
int voxelCheckLevel(const uint8_t *data, int32_t size);
