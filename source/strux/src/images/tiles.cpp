// ART tiles: start-up and per-map ART files, lazy loading into the cache, compressed copies, blank and rotated tiles.
#include "tiles.h"

#include "cache.h"
#include "cache1d.h"
#include "hooks.h"
#include "osd.h"
#include "palette.h"
#include "util.h"

#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the per-tile tables and brings tile pixels into the cache on demand. loadpics reads the
// headers of the start-up ART files and sets up the cache; tileEnsureLoaded later allocates a
// block and fills it from the rotation source, a compressed copy or the ART file. Per-map art
// overwrites the same tables after tileLoadMapArt has recorded them, and tileResetMapArt puts them
// back. Pixels lie column by column, texel (x, y) at x * height + y. A pixel pointer can become
// null whenever another block is allocated, so code that loads a second tile holds the first one's
// lock.
TileSize tileSizes[TILE_COUNT];
TileAnim tileAnims[TILE_COUNT];
uint8_t *tilePixels[TILE_COUNT];
uint8_t tileLocks[TILE_COUNT];
uint8_t tileSizeClass[TILE_COUNT];
uint8_t tileArtFile[TILE_COUNT];
int32_t tileArtOffset[TILE_COUNT];
TileRotation tileRotations[TILE_COUNT];
// One bit per tile. When set, pixels are never read from an ART file: they come from the
// compressed copy, or with no copy the destination is left as it is.
uint8_t tileStoredElsewhere[TILE_COUNT / 8];
TileCompressedCopy tileCompressed[TILE_COUNT];
uint8_t tileDrawnBits[TILE_COUNT / 8];
uint8_t tileAlphaHack[TILE_COUNT];
int32_t tileAnimClock = 0;

uint8_t *voxelMipData[MAX_VOXELS][VOXEL_MIP_LEVELS];
uint8_t voxelMipLock[MAX_VOXELS][VOXEL_MIP_LEVELS];
int16_t tileVoxelIndex[TILE_COUNT];
int32_t voxelScale[MAX_VOXELS];
uint8_t voxelDefined[MAX_VOXELS / 8];

namespace
{

// Copies of the per-tile tables while per-map art is loaded. Pixel pointers and locks are not kept: the
// blocks they name may be handed out again meanwhile, so the start-up tiles reload instead.
struct SavedArt
{
    uint8_t artFile[TILE_COUNT];
    int32_t artOffset[TILE_COUNT];
    TileSize sizes[TILE_COUNT];
    TileAnim anims[TILE_COUNT];
    uint8_t storedElsewhere[TILE_COUNT / 8];
    TileCompressedCopy compressed[TILE_COUNT];
    TileRotation rotations[TILE_COUNT];
};

// The ART state of the process: the pattern, the per-map base name, the open file, the cache memory.
struct ArtState
{
    char pattern[256] = "tiles%03i.art";
    char mapBase[256] = ""; // empty when no per-map art is loaded
    int32_t mapDigits = 0;  // position of the two digits in mapBase
    GroupHandle openHandle = -1;
    // Number of the file behind openHandle, -1 when none is open. readFromArtFile compares only
    // this number, so the file must be closed when a number starts to mean another file.
    int32_t openNumber = -1;
    // Offset the open handle stands at, kept so that reading neighbouring tiles needs no seek.
    int32_t openPosition = 0;
    void *cacheMemory = nullptr;
    size_t cacheLength = 0;
    // Null unless per-map art is in force; otherwise points to the record that restoreSavedArt
    // copies back.
    SavedArt *saved = nullptr;
    // Shared result of tileArtFileName; the next call overwrites it.
    char nameBuffer[300] = "";
    bool crcTables = false;
} art;

// A lock and handle for cache blocks given back: lock 0 makes the block free space.
uint8_t releasedLock = 0;
// Stands in for the tile's own pointer, so that whatever the cache later writes through the handle
// lands here.
void *releasedHandle = nullptr;

inline bool validTile(int32_t tile)
{
    return tile >= 0 && tile < TILE_COUNT;
}

// Bit tile & 7 of byte tile >> 3: tile 13 is bit 5 of byte 1. The range is not checked here, so
// callers pass valid tiles only.
inline bool storedElsewhere(int32_t tile)
{
    return tileStoredElsewhere[tile >> 3] & (1 << (tile & 7));
}
inline void setStoredElsewhere(int32_t tile, bool on)
{
    if (on)
        tileStoredElsewhere[tile >> 3] |= (uint8_t)(1 << (tile & 7));
    else
        tileStoredElsewhere[tile >> 3] &= (uint8_t) ~(1 << (tile & 7));
}

// Sides are 16-bit, so the largest product, 32767 x 32767 = 1073676289, still fits in 32 bits.
inline int32_t tileBytes(int32_t tile)
{
    return (int32_t)tileSizes[tile].x * tileSizes[tile].y;
}

// Gives back the cache blocks of the tiles that select() picks: they become free space at once, and a later
// eviction can no longer clear a pointer the tile has since got from another block.
template <typename Select> void releaseBlocks(Select select)
{
    // A block belongs to a tile when its handle points into tilePixels; the distance from the
    // start of that array is the tile number. Other users' blocks are passed over.
    for (int32_t i = 0; i < engineCache.count; i++)
    {
        CacheBlock &b = engineCache.blocks[i];
        uint8_t **h = (uint8_t **)b.handle;
        if (h < tilePixels || h >= tilePixels + TILE_COUNT)
            continue;
        int32_t tile = (int32_t)(h - tilePixels);
        if (!select(tile))
            continue;
        b.lock = &releasedLock;
        b.handle = &releasedHandle;
    }
}

// The block list is searched only when the tile has pixels, as the scan visits every cache block.
void releaseTileBlock(int32_t tile)
{
    if (tilePixels[tile])
        releaseBlocks([tile](int32_t t) { return t == tile; });
    tilePixels[tile] = nullptr;
}

void closeOpenArt()
{
    if (art.openHandle >= 0)
        groupFileClose(art.openHandle);
    art.openHandle = -1;
    art.openNumber = -1;
    art.openPosition = 0;
}

// Raises a tile's lock while another tile loads, so that the load cannot evict it.
struct HoldTile
{
    // Works by scope: the constructor raises the lock and the destructor puts it back. A lock
    // already at or above CACHE_LOCK_FIXED is not lowered, and an invalid tile is ignored.
    int32_t tile;
    uint8_t saved;
    explicit HoldTile(int32_t t) : tile(t), saved(validTile(t) ? tileLocks[t] : 0)
    {
        if (validTile(t) && tileLocks[t] < CACHE_LOCK_FIXED)
            tileLocks[t] = CACHE_LOCK_FIXED;
    }
    ~HoldTile()
    {
        // Restores only if the lock still has the value set here, so a lock changed in the
        // meantime is kept.
        if (validTile(tile) && tileLocks[tile] == CACHE_LOCK_FIXED)
            tileLocks[tile] = saved;
    }
};

int readArtFile(int32_t number);
void restoreSavedArt();

} // namespace

// ---- tables ------------------------------------------------------------------------------------------------

uint8_t tileUpdateSizeBits(int32_t tile)
{
    if (!validTile(tile))
        return 0;
    // Rounds a side down to a power of two and keeps its exponent; sides below 4 give 1. A 64 x
    // 100 tile has 6 in both halves, so its byte is 0x66.
    auto nibble = [](int32_t v)
    {
        if (v < 4)
            return 1;
        int32_t n = 31 - __builtin_clz((uint32_t)v);
        return n < 2 ? 2 : n > 14 ? 14 : n;
    };
    uint8_t bits = (uint8_t)(nibble(tileSizes[tile].x) | nibble(tileSizes[tile].y) << 4);
    tileSizeClass[tile] = bits;
    return bits;
}

// The way to change a size outside bulk loading, because it also refreshes tileSizeClass. Code
// that writes tileSizes directly has to call tileUpdateSizeBits afterwards.
void tileSetSize(int32_t tile, int32_t x, int32_t y)
{
    if (!validTile(tile))
        return;
    tileSizes[tile].x = (int16_t)x;
    tileSizes[tile].y = (int16_t)y;
    tileUpdateSizeBits(tile);
}

// Splits the packed animation word of an ART file. 0x05FE0283 gives 3 frames, x offset 2, y offset
// -2, speedType 0x85 and extra 0.
void tileUnpackAnim(int32_t tile, uint32_t word)
{
    if (!validTile(tile))
        return;
    TileAnim &a = tileAnims[tile];
    a.frames = (uint8_t)(word & 63);
    a.xOffset = (int8_t)(uint8_t)(word >> 8);
    a.yOffset = (int8_t)(uint8_t)(word >> 16);
    // Speed in the low four bits and the kind of animation in the top two, which are taken from
    // bits 6 and 7 of the word unshifted. tileAnimFrameOffset separates them again.
    a.speedType = (uint8_t)(((word >> 24) & 15) | (word & 0xC0));
    a.extra = (uint8_t)(word >> 28);
}

// Resets the table entry only; a compressed copy stays allocated. tileRemove is the one that frees
// it too.
void tileClearEntry(int32_t tile)
{
    if (!validTile(tile))
        return;
    tileSizes[tile] = {0, 0};
    tileSizeClass[tile] = 0;
    tileLocks[tile] = 1;
    tilePixels[tile] = nullptr;
    setStoredElsewhere(tile, false);
    tileAnims[tile] = {};
}

// Beyond the table entry this drops the compressed copy, the voxel binding and, in OpenGL builds,
// the replacements for each of the 256 palette numbers and the model binding.
void tileRemove(int32_t tile)
{
    if (!validTile(tile))
        return;
    tileClearEntry(tile);
    free(tileCompressed[tile].data);
    tileCompressed[tile] = {nullptr, 0};
    tileVoxelClear(tile);
#if THORNVEL_GL
    if (glRenderer.hightile_removeReplacement)
        for (int32_t p = 255; p >= 0; p--)
            glRenderer.hightile_removeReplacement(tile, p);
    if (glRenderer.model_clearTileBinding)
        glRenderer.model_clearTileBinding(tile);
#endif
}

// Marks the tile as stored elsewhere without a copy. tileReadPixels then leaves the buffer alone,
// so pixels written by the program survive a load call, and readArtFile refuses a per-map file
// that covers the tile.
void tileMakeDummy(int32_t tile)
{
    if (!validTile(tile))
        return;
    setStoredElsewhere(tile, true);
    free(tileCompressed[tile].data);
    tileCompressed[tile] = {nullptr, 0};
}

// Replaces any earlier copy; pixels remains the caller's. When compression fails the tile ends
// with no copy and its bit cleared.
void tileStoreCompressed(int32_t tile, int32_t size, const uint8_t *pixels)
{
    if (!validTile(tile) || size <= 0)
        return;
    free(tileCompressed[tile].data);
    int32_t bound = LZ4_compressBound(size);
    uint8_t *packed = (uint8_t *)memoryAlloc((size_t)bound);
    int32_t n = LZ4_compress_default((const char *)pixels, (char *)packed, size, bound);
    if (n <= 0)
    {
        free(packed);
        tileCompressed[tile] = {nullptr, 0};
        setStoredElsewhere(tile, false);
        return;
    }
    // The buffer was sized for the worst case, so it is cut to the n bytes used. Length n is
    // needed later to decompress.
    tileCompressed[tile] = {(uint8_t *)memoryRealloc(packed, (size_t)n), n};
    setStoredElsewhere(tile, true);
    tileArtFile[tile] = TILE_ART_COMPRESSED;
}

// The handle must stand at the pixels of tile first with the sizes already in tileSizes, as tiles
// are read one after another without seeking. Empty tiles take no bytes in the file and are
// removed.
void tileCompressRange(int32_t handle, int32_t first, int32_t last)
{
    for (int32_t tile = first; tile <= last; tile++)
    {
        int32_t size = tileBytes(tile);
        if (size <= 0)
        {
            tileRemove(tile);
            continue;
        }
        uint8_t *buffer = (uint8_t *)memoryCalloc((size_t)size, 1);
        kread(handle, buffer, size); // a short file leaves zeros
        tileStoreCompressed(tile, size, buffer);
        free(buffer);
        Net_KeepAlive();
    }
}

// ---- ART headers -------------------------------------------------------------------------------------------

namespace
{

// 0, or the message (with the file name when given) and 1.
int checkHeaderFields(int32_t version, int32_t first, int32_t last, const char *name)
{
    // Stays null when the fields pass. The range check comes before the order check, so both ends
    // are known to lie within the tile tables once 0 is returned.
    const char *what = nullptr;
    if (version != 1)
        what = "Invalid art file version";
    else if (first < 0 || last < 0 || first > TILE_ART_LAST || last > TILE_ART_LAST)
        what = "Invalid localtilestart or localtileend";
    else if (last < first)
        what = "localtileend < localtilestart";
    if (!what)
        return 0;
    if (name)
        osdWriteFormatted("loadpics: %s in %s\n", what, name);
    else
        osdWriteFormatted("loadpics: %s\n", what);
    return 1;
}

} // namespace

// On success the handle is left at the size arrays. On failure the message has been printed and
// the handle closed, so the caller must not close it again.
int tileReadArtHeader(int32_t handle, const char *name, int32_t *first, int32_t *last, int32_t *count)
{
    uint8_t head[16];
    if (kread(handle, head, 4) != 4)
    {
        osdWriteFormatted("loadpics: Invalid art file version in %s\n", name);
        groupFileClose(handle);
        return 1;
    }
#if !THORNVEL_GL
    // These builds also accept an eight-byte "STRUXART" prefix. The last of the reads below
    // replaces it with the four version bytes, after which both kinds of file go on alike.
    if (!memcmp(head, "STRU", 4))
    {
        if (kread(handle, head, 4) != 4 || memcmp(head, "XART", 4) || kread(handle, head, 4) != 4)
        {
            osdWriteFormatted("loadpics: Invalid art file, %s\n", name);
            groupFileClose(handle);
            return 1;
        }
    }
#endif
    if (kread(handle, head + 4, 12) != 12)
    {
        osdWriteFormatted("loadpics: Invalid art file version in %s\n", name);
        groupFileClose(handle);
        return 1;
    }
    int32_t version = (int32_t)readLE32(head);
    *count = (int32_t)readLE32(head + 4);
    *first = (int32_t)readLE32(head + 8);
    *last = (int32_t)readLE32(head + 12);
    if (checkHeaderFields(version, *first, *last, name))
    {
        groupFileClose(handle);
        return 1;
    }
    return 0;
}

// The header must have 16 readable bytes. The three results are written even when it is rejected,
// so they count only after a return of 0.
int tileCheckArtHeader(const uint8_t *header, int32_t *first, int32_t *last, int32_t *count)
{
    *count = (int32_t)readLE32(header + 4);
    *first = (int32_t)readLE32(header + 8);
    *last = (int32_t)readLE32(header + 12);
    return checkHeaderFields((int32_t)readLE32(header), *first, *last, nullptr);
}

// 0 only for a buffer that describes exactly one tile; -1 for one too short, -2 for a bad header,
// -3 for any other number of tiles.
int tileCheckSingleArt(const uint8_t *buffer, int32_t length)
{
    if (!buffer || length < 26)
        return -1;
    int32_t first, last, count;
    if (tileCheckArtHeader(buffer, &first, &last, &count))
        return -2;
    return last - first + 1 == 1 ? 0 : -3;
}

int tileReadArtArrays(int32_t handle, int32_t first, int32_t last, int32_t count)
{
    (void)count;
    // The number of tiles follows from the range; the header's own count is not used.
    int32_t n = last - first + 1;
    // All widths, then all heights, then all animation words: 2 + 2 + 4 bytes per tile. For 256
    // tiles the heights start at byte 512, the words at 1024, and 2048 bytes are read.
    uint8_t *arrays = (uint8_t *)memoryAlloc((size_t)n * 8);
    // The arrays are read whole before a table is touched, so a short file changes no tile here.
    // Afterwards the handle stands at the first tile's pixels.
    if (kread(handle, arrays, n * 8) != n * 8)
    {
        free(arrays);
        return -1;
    }
    for (int32_t i = 0; i < n; i++)
    {
        int16_t x = (int16_t)readLE16(arrays + 2 * i), y = (int16_t)readLE16(arrays + 2 * n + 2 * i);
        // A negative size from the file would make a negative pixel count: such a tile is empty.
        if (x < 0 || y < 0)
            x = y = 0;
        tileSizes[first + i] = {x, y};
        tileUnpackAnim(first + i, readLE32(arrays + 4 * n + 4 * i));
    }
    free(arrays);
    return 0;
}

// Start-up numbers go through the pattern, per-map numbers through mapBase with its two digits
// replaced. With "e1l1_00.art" and mapDigits 5, number TILE_MAP_ART_FIRST + 3 gives "e1l1_03.art".
// Null when the number has no name, as with per-map numbers while no map base is set.
const char *tileArtFileName(int32_t number)
{
    if (number < 0 || number > 999)
        return nullptr;
    if (number < TILE_MAP_ART_FIRST)
    {
        snprintf(art.nameBuffer, sizeof(art.nameBuffer), art.pattern, number);
        return art.nameBuffer;
    }
    // Two places: 300 and up would be written as another file's name.
    const int32_t d = number - TILE_MAP_ART_FIRST;
    if (d > 99 || !art.mapBase[0] || art.mapDigits + 1 >= (int32_t)sizeof(art.nameBuffer))
        return nullptr;
    snprintf(art.nameBuffer, sizeof(art.nameBuffer), "%s", art.mapBase);
    art.nameBuffer[art.mapDigits] = (char)('0' + d / 10);
    art.nameBuffer[art.mapDigits + 1] = (char)('0' + d % 10);
    return art.nameBuffer;
}

// ---- loading ART files -------------------------------------------------------------------------------------

namespace
{

// 0, -1 when the file cannot be opened, 1 for a bad header, -3 for a refused per-map file.
int readArtFile(int32_t number)
{
    const char *name = tileArtFileName(number);
    if (!name)
        return -1;
    // The name is copied because the shared buffer changes with the next tileArtFileName call,
    // while the messages below still need it.
    char fileName[300];
    snprintf(fileName, sizeof(fileName), "%s", name);
    GroupHandle fh = groupFileOpen(fileName, 0);
    if (fh < 0)
        return -1;
    int32_t first, last, count;
    // A rejected header has already closed the handle, hence the return without closing.
    if (tileReadArtHeader(fh, fileName, &first, &last, &count))
        return 1;
    if (number >= TILE_MAP_ART_FIRST)
    {
        // The whole range is checked before anything changes, so a refused file leaves its tiles
        // untouched.
        for (int32_t t = first; t <= last; t++)
            if (storedElsewhere(t) || tileLocks[t] > 199)
            {
                osdWriteFormatted("loadpics: per-map ART file \"%s\": tile %d has dummytile or is locked\n", fileName,
                                  t);
                groupFileClose(fh);
                return -3;
            }
        // The tiles are about to get new sizes and pixels, so their blocks are given back and the
        // pointers cleared; otherwise the start-up pixels would go on being used with the new
        // dimensions.
        releaseBlocks([first, last](int32_t t) { return t >= first && t <= last; });
        for (int32_t t = first; t <= last; t++)
        {
            tilePixels[t] = nullptr;
            tileLocks[t] = 1;
        }
    }
    if (tileReadArtArrays(fh, first, last, count))
    {
        osdWriteFormatted("loadpics: Invalid art file, %s\n", fileName);
        groupFileClose(fh);
        return 1;
    }
    // Tiles of a file inside an archive are read and compressed now. For other files only the file
    // number and offset are kept, and the pixels are read when first needed.
    if (groupHandleIsArchive(fh))
        tileCompressRange(fh, first, last);
    else
    {
        // Offsets are kept in 32 bits: a file whose tiles would reach past that is damaged.
        int64_t offset = groupFileTell(fh);
        // Offsets add up from the end of the arrays. With 256 tiles the first lies at 16 + 2048 =
        // 2064, and after a 64 x 64 tile the next lies at 2064 + 4096 = 6160.
        for (int32_t t = first; t <= last; t++)
        {
            if (offset > 0x7FFFFFFF)
            {
                osdWriteFormatted("loadpics: Invalid art file, %s\n", fileName);
                for (int32_t c = first; c <= last; c++)
                    tileClearEntry(c);
                groupFileClose(fh);
                return 1;
            }
            tileArtFile[t] = (uint8_t)number;
            tileArtOffset[t] = (int32_t)offset;
            offset += tileBytes(t);
        }
    }
    groupFileClose(fh);
    Net_KeepAlive();
    return 0;
}

// Fills destination with size bytes of the tile, opening its file if another or none is open. The
// handle stays open for the next tile. A file that cannot be opened ends the program, after the
// shutdown hook if one is set.
void readFromArtFile(int32_t tile, int32_t size, uint8_t *destination)
{
    int32_t number = tileArtFile[tile];
    if (number != art.openNumber)
    {
        closeOpenArt();
        const char *name = tileArtFileName(number);
        art.openHandle = name ? groupFileOpenModDirFirst(name, 0) : -1;
        if (!name)
            name = "";
        if (art.openHandle < 0)
        {
            osdWriteFormatted("Failed opening ART file \"%s\"!\n", name);
            if (engineShutdownHook)
                engineShutdownHook();
            exit(1);
        }
        art.openNumber = number;
        art.openPosition = 0;
    }
    // A read of 4096 bytes at 2064 leaves openPosition at 6160, so a tile that starts there is
    // read without seeking.
    if (tileArtOffset[tile] != art.openPosition)
    {
        klseek(art.openHandle, tileArtOffset[tile], 0);
        art.openPosition = tileArtOffset[tile];
    }
    int32_t got = kread(art.openHandle, destination, size);
    if (got < 0)
        got = 0;
    // A file that ends early leaves no stale bytes behind.
    if (got < size)
        memset(destination + got, 0, (size_t)(size - got));
    // Advances by what was really read, so that the position still matches the handle after a
    // short read.
    art.openPosition += got;
    Net_KeepAlive();
}

// destination (y, sx - 1 - x) = source (x, y); the destination is sy columns of sx texels.
void rotateInto(int32_t source, uint8_t *destination, int32_t size)
{
    int32_t sx = tileSizes[source].x, sy = tileSizes[source].y;
    const uint8_t *src = tilePixels[source];
    // Without source pixels, or when they would not fit in size bytes, the destination stays
    // unwritten.
    if (!src || (int64_t)sx * sy > size)
        return;
    // In a source 2 wide and 3 high, texel (0, 1) at index 1 goes to index 1 * 2 + (2 - 1 - 0) =
    // 3.
    for (int32_t x = 0; x < sx; x++)
        for (int32_t y = 0; y < sy; y++)
            destination[(size_t)y * sx + (sx - 1 - x)] = src[(size_t)x * sy + y];
}

} // namespace

// A rotation source takes precedence over a compressed copy, and that over the ART file. The
// buffer must hold size bytes; a tile marked as stored elsewhere without a copy leaves them as
// they were.
void tileReadPixels(int32_t tile, int32_t size, uint8_t *destination)
{
    if (!validTile(tile) || size <= 0 || !destination)
        return;
    int32_t source = tileRotations[tile].source;
    if (validTile(source) && source != tile)
    {
        // This load can evict other tiles, so a caller whose destination is a cache block must
        // hold that block's lock.
        if (!tilePixels[source])
            tileEnsureLoaded(source);
        rotateInto(source, destination, size);
        return;
    }
    if (storedElsewhere(tile))
    {
        if (tileCompressed[tile].data)
        {
            int n = LZ4_decompress_safe((const char *)tileCompressed[tile].data, (char *)destination,
                                        tileCompressed[tile].length, size);
            // A damaged copy gives a negative result and the whole buffer is cleared; one that
            // yields 4000 of 4096 bytes has the last 96 cleared.
            if (n < size)
                memset(destination + (n > 0 ? n : 0), 0, (size_t)(size - (n > 0 ? n : 0)));
        }
        return;
    }
    readFromArtFile(tile, size, destination);
}

// Returns 1 when the tile has pixels afterwards. If it already has a block, its pixels are read
// again into that block, which discards changes made to them unless the tile is a dummy.
int tileEnsureLoaded(int32_t tile)
{
    if (!validTile(tile))
        return 0;
    int32_t size = tileBytes(tile);
    // A tile larger than the whole cache could never be placed: it stays without pixels.
    if (size <= 0 || !engineCache.base || size > engineCache.total)
        return tilePixels[tile] != nullptr;
    if (!tilePixels[tile])
    {
        // The cache is given the addresses of the pointer and the lock, not their values, so later
        // changes to tileLocks take effect on the block directly.
        tileLocks[tile] = CACHE_LOCK_LOADED;
        allocateBlock((void **)&tilePixels[tile], size, &tileLocks[tile]);
    }
    {
        // Loading the rotation source must not evict this tile's fresh block.
        HoldTile hold(tile);
        tileReadPixels(tile, size, tilePixels[tile]);
    }
#if THORNVEL_GL
    if (renderMode == 3 && glRenderer.glpoly_fetchTexture)
    {
        glRenderer.glpoly_fetchTexture(tile, 0, 0, 513);
        glRenderer.glpoly_fetchTexture(tile, 0, 0, 516);
    }
#endif
    return tilePixels[tile] != nullptr;
}

int loadpics(const char *pattern, int32_t cacheSize)
{
#if THORNVEL_GL
    snprintf(art.pattern, 20, "%s", pattern);
#else
    snprintf(art.pattern, sizeof(art.pattern), "%s", pattern);
#endif
    // Pixel pointers into an earlier cache area would dangle.
    tileReleaseArtCache();
    for (int32_t t = 0; t < TILE_COUNT; t++)
    {
        tileSizes[t] = {0, 0};
        tileAnims[t] = {};
        tileRotations[t] = {-1, -1};
        tilePixels[t] = nullptr;
    }
    // Numbers with no file are simply passed over. Where files overlap, the later one's sizes and
    // animation replace the earlier one's.
    for (int32_t k = 0; k < TILE_ART_FILES; k++)
        readArtFile(k);
    memset(tileDrawnBits, 0, sizeof(tileDrawnBits));
    // The cache addresses at most 2^31 bytes; the default asks for all of that (committed lazily).
    size_t length = cacheSize == -1 ? 0x7FFFFFF0u : (size_t)(cacheSize > 0 ? cacheSize : 0);
#if THORNVEL_GL
    // Must match the way tileReleaseArtCache gives the memory back. A zero length still asks for
    // one byte, and the release applies the same rule.
    art.cacheMemory = malloc(length ? length : 1);
#else
    art.cacheMemory = memoryMapAnonymous(nullptr, length ? length : 1);
#endif
    if (!art.cacheMemory)
        memoryAllocFailed();
    art.cacheLength = length;
    cacheInit(&engineCache, art.cacheMemory, (int32_t)length);
    // Header loading writes tileSizes directly, so the size classes are brought up to date for the
    // whole table here.
    for (int32_t t = 0; t < TILE_COUNT; t++)
        tileUpdateSizeBits(t);
    closeOpenArt();
    return 0;
}

// Can be called with no cache present; it then only closes the open file.
void tileReleaseArtCache(void)
{
    closeOpenArt();
    if (art.cacheMemory)
    {
#if THORNVEL_GL
        free(art.cacheMemory);
#else
        memoryUnmap(art.cacheMemory, art.cacheLength ? art.cacheLength : 1);
#endif
        art.cacheMemory = nullptr;
        art.cacheLength = 0;
        // The pixel pointers led into the freed memory. With the base null, tileEnsureLoaded and
        // tileAllocateBlank refuse to allocate until loadpics has run again.
        for (int32_t t = 0; t < TILE_COUNT; t++)
            tilePixels[t] = nullptr;
        engineCache.base = nullptr;
        engineCache.total = 0;
        engineCache.count = 0;
    }
}

// ---- per-map art -------------------------------------------------------------------------------------------

namespace
{

// Undoes per-map art, whether fully loaded or given up part way. Without a record only the name
// and the open file are reset.
void restoreSavedArt()
{
    SavedArt *s = art.saved;
    art.mapBase[0] = 0;
    // The next map uses the same numbers for other files, so a handle left open would be taken for
    // the new map's file.
    if (art.openNumber >= TILE_MAP_ART_FIRST)
        closeOpenArt();
    if (!s)
        return;
    // Tiles of per-map art lose their blocks; the start-up tiles read their pixels again when drawn, since
    // the saved pointers may name blocks the cache has handed out since.
    static uint8_t replaced[TILE_COUNT];
    // Compared before the tables are copied back, as afterwards the difference would be gone.
    // Tiles that kept file and size are not marked, and so keep their blocks and locks.
    for (int32_t t = 0; t < TILE_COUNT; t++)
        replaced[t] = tileArtFile[t] > 199 || tileArtFile[t] != s->artFile[t] || tileSizes[t].x != s->sizes[t].x ||
                      tileSizes[t].y != s->sizes[t].y;
    releaseBlocks([](int32_t t) { return replaced[t] != 0; });
    memcpy(tileArtFile, s->artFile, sizeof(tileArtFile));
    memcpy(tileArtOffset, s->artOffset, sizeof(tileArtOffset));
    memcpy(tileSizes, s->sizes, sizeof(tileSizes));
    memcpy(tileAnims, s->anims, sizeof(tileAnims));
    memcpy(tileStoredElsewhere, s->storedElsewhere, sizeof(tileStoredElsewhere));
    memcpy(tileRotations, s->rotations, sizeof(tileRotations));
    // The blocks were given back above; a null pointer makes the next use load the start-up
    // pixels.
    for (int32_t t = 0; t < TILE_COUNT; t++)
        if (replaced[t])
        {
            tilePixels[t] = nullptr;
            tileLocks[t] = 1;
        }
    // The record holds the same pointers, not copies of the data. A pointer that differs therefore
    // belongs to per-map art and is freed, while equal ones must be left alone.
    for (int32_t t = 0; t <= TILE_ART_LAST; t++)
        if (tileCompressed[t].data != s->compressed[t].data)
        {
            free(tileCompressed[t].data);
            tileCompressed[t] = s->compressed[t];
        }
    art.saved = nullptr;
    for (int32_t t = 0; t < TILE_COUNT; t++)
        tileUpdateSizeBits(t);
}

} // namespace

void tileResetMapArt(void)
{
    // The base name alone is reason enough to restore, since tileArtFileName would go on building
    // names from it.
    if (art.saved || art.mapBase[0])
        restoreSavedArt();
}

void tileLoadMapArt(const char *mapName)
{
    // Art of the previous map is undone first; otherwise its tables would be recorded below as the
    // start-up state.
    tileResetMapArt();
    // The longest name, 248 characters, plus "_00.art" and the NUL fills the 256 bytes of mapBase
    // exactly.
    if (!mapName || strlen(mapName) > 248)
        return;
    snprintf(art.mapBase, sizeof(art.mapBase), "%s", mapName);
    char *dot = strrchr(art.mapBase, '.');
    char *slash = strrchr(art.mapBase, '/');
    // A dot inside a directory name is no extension, so the suffix then goes at the end.
    // "maps/e1l1.map" becomes "maps/e1l1_00.art" with mapDigits 10.
    if (!dot || (slash && dot < slash))
        dot = art.mapBase + strlen(art.mapBase);
    strcpy(dot, "_00.art");
    art.mapDigits = (int32_t)(dot - art.mapBase) + 1;
    const char *first = tileArtFileName(TILE_MAP_ART_FIRST);
    // Without a file 00 the map has no art, and this is found out before the tables are copied.
    if (!first || !fileCanOpen(first, 0))
    {
        art.mapBase[0] = 0;
        return;
    }
    // One record for every level: a fresh megabyte at each level entry costs more than the copy itself.
    static SavedArt storage;
    SavedArt *s = &storage;
    // The record has to be complete, and art.saved set, before the first readArtFile, because
    // restoreSavedArt relies on it when a file is refused.
    memcpy(s->artFile, tileArtFile, sizeof(tileArtFile));
    memcpy(s->artOffset, tileArtOffset, sizeof(tileArtOffset));
    memcpy(s->sizes, tileSizes, sizeof(tileSizes));
    memcpy(s->anims, tileAnims, sizeof(tileAnims));
    memcpy(s->storedElsewhere, tileStoredElsewhere, sizeof(tileStoredElsewhere));
    memcpy(s->compressed, tileCompressed, sizeof(tileCompressed));
    memcpy(s->rotations, tileRotations, sizeof(tileRotations));
    art.saved = s;
    for (int32_t k = 0; k < TILE_MAP_ART_FILES; k++)
    {
        // The files are numbered without gaps: the first missing one after 00 ends the list. A
        // file that is refused or damaged undoes the whole set, including files already read.
        int rc = readArtFile(TILE_MAP_ART_FIRST + k);
        if (rc == 0)
            continue;
        if (k == 0 || rc != -1)
        {
            restoreSavedArt();
            return;
        }
        break;
    }
    for (int32_t t = 0; t < TILE_COUNT; t++)
        tileUpdateSizeBits(t);
#if THORNVEL_GL
    if (glRenderer.glpoly_invalidateTexturesByType)
        glRenderer.glpoly_invalidateTexturesByType(1);
#endif
}

// ---- tiles the program makes -------------------------------------------------------------------------------

uint8_t *tileAllocateBlank(int32_t tile, int32_t x, int32_t y)
{
    // Sides are stored in 16 bits, and the area must fit in the cache. Null means that nothing was
    // changed.
    if (!validTile(tile) || x <= 0 || y <= 0 || x > 32767 || y > 32767 || !engineCache.base ||
        (int64_t)x * y > engineCache.total)
        return nullptr;
    // A tile made blank again gives its earlier block back instead of leaving it locked for ever.
    releaseTileBlock(tile);
    // The lock is set before the block is requested, so the new block is permanent from the start.
    // No pixels are written here; filling the block is left to the caller.
    tileLocks[tile] = CACHE_LOCK_PERMANENT;
    allocateBlock((void **)&tilePixels[tile], x * y, &tileLocks[tile]);
    tileSetSize(tile, x, y);
    tileAnims[tile] = {};
    return tilePixels[tile];
}

// Copies a rectangle in which the source repeats at its edges and the destination is clipped.
// Texels of value 255 are transparent and leave the destination as it was. Tiles without pixels
// are loaded first.
void tileCopyRegion(int32_t sourceTile, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                    int32_t destinationTile, int32_t destinationX, int32_t destinationY)
{
    if (!validTile(sourceTile) || !validTile(destinationTile))
        return;
    int32_t sx = tileSizes[sourceTile].x, sy = tileSizes[sourceTile].y;
    int32_t dx = tileSizes[destinationTile].x, dy = tileSizes[destinationTile].y;
    if (sx <= 0 || sy <= 0 || dx <= 0 || dy <= 0)
        return;
    if (!tilePixels[sourceTile])
        tileEnsureLoaded(sourceTile);
    {
        // Loading the destination must not evict the source we are about to read.
        HoldTile hold(sourceTile);
        if (!tilePixels[destinationTile])
            tileEnsureLoaded(destinationTile);
    }
    // The pointers are fetched only after both loads, since loading can change them.
    const uint8_t *src = tilePixels[sourceTile];
    uint8_t *dst = tilePixels[destinationTile];
    if (!src || !dst)
        return;
    for (int32_t i = 0; i < width; i++)
    {
        int32_t x = destinationX + i;
        if (x < 0 || x >= dx)
            continue;
        // The remainder of a negative number is negative in C++, so the width is added back:
        // column -1 of a 64-wide tile becomes 63. The sum is taken in 64 bits so that it cannot
        // overflow.
        int32_t u = (int32_t)(((int64_t)sourceX + i) % sx);
        if (u < 0)
            u += sx;
        for (int32_t j = 0; j < height; j++)
        {
            int32_t y = destinationY + j;
            if (y < 0 || y >= dy)
                continue;
            int32_t v = (int32_t)(((int64_t)sourceY + j) % sy);
            if (v < 0)
                v += sy;
            uint8_t c = src[(size_t)u * sy + v];
            if (c != 255)
                dst[(size_t)x * dy + y] = c;
        }
    }
}

void tileRotateSquare(int32_t tile)
{
    if (!validTile(tile))
        return;
    int32_t n = tileSizes[tile].x;
    uint8_t *p = tilePixels[tile];
    // Every square side above 3 gets the full mirror (the pass is not limited to multiples of 4).
    if (!p || n != tileSizes[tile].y || n <= 3)
        return;
    // Exchanges columns and rows in place. y starts above x so that each pair is swapped once;
    // starting at 0 would swap it back. In a 4 x 4 tile, texel (1, 2) at index 6 trades with index
    // 9.
    for (int32_t x = 0; x < n; x++)
        for (int32_t y = x + 1; y < n; y++)
        {
            uint8_t t = p[(size_t)x * n + y];
            p[(size_t)x * n + y] = p[(size_t)y * n + x];
            p[(size_t)y * n + x] = t;
        }
}

// Refreshes a tile that has a rotation source. Its size is the source's with the sides exchanged,
// so a 64 x 32 source makes a 32 x 64 tile.
void tileRotatedCopy(int32_t tile)
{
    if (!validTile(tile))
        return;
    int32_t source = tileRotations[tile].source;
    if (!validTile(source) || source == tile)
        return;
    tileSetSize(tile, tileSizes[source].y, tileSizes[source].x);
    int32_t size = tileBytes(tile);
    if (size <= 0)
        return;
    if (!tilePixels[tile])
    {
        tileEnsureLoaded(tile);
        return; // loading made the copy
    }
    // Loading the source may evict blocks, and this tile's block is written right afterwards.
    HoldTile hold(tile);
    if (!tilePixels[source])
        tileEnsureLoaded(source);
    rotateInto(source, tilePixels[tile], size);
}

int32_t tileAnimFrameOffset(int32_t tile, int32_t owner)
{
    (void)owner;
    if (!validTile(tile))
        return 0;
    const TileAnim &a = tileAnims[tile];
    int32_t f = a.frames & 63;
    if (!f)
        return 0;
    // The clock is shifted as an unsigned value, so the remainders below cannot be negative. Each
    // step of speed halves the rate.
    uint32_t t = (uint32_t)tileAnimClock >> (a.speedType & 15);
    switch (a.speedType & 0xC0)
    {
    case TILE_ANIM_FORWARD:
        // f counts the frames after the first, so the cycle has f + 1 steps. With f = 3, speed 2
        // and clock 20, t is 5 and the offset 1; the backward case gives -1.
        return (int32_t)(t % (uint32_t)(f + 1));
    case TILE_ANIM_BACKWARD:
        return -(int32_t)(t % (uint32_t)(f + 1));
    case TILE_ANIM_OSCILLATING:
    {
        // Runs up and back without repeating either end: f = 3 has a period of 6 and gives 0, 1,
        // 2, 3, 2, 1.
        int32_t u = (int32_t)(t % (uint32_t)(2 * f));
        return u < f ? u : 2 * f - u;
    }
    default:
        return 0;
    }
}

#if !THORNVEL_GL
uint32_t tileComputeCrc(int32_t tile)
{
    if (!validTile(tile))
        return 0;
    int32_t size = tileBytes(tile);
    if (size <= 0)
        return 0;
    if (!art.crcTables)
    {
        crc32MakeTables();
        art.crcTables = true;
    }
    // The pixels go into a buffer of their own, so the tile needs no cache block. It starts zeroed
    // because a tile stored elsewhere without a copy writes nothing into it.
    uint8_t *buffer = (uint8_t *)memoryCalloc((size_t)size, 1);
    tileReadPixels(tile, size, buffer);
    uint32_t crc = crc32OfBuffer(buffer, (size_t)size, 0);
    free(buffer);
    return crc;
}
#endif

// Turns the column order of the tile into rows pitch bytes apart, four bytes per pixel as blue,
// green, red, 255. The tile must already be loaded. Texels of value 255 are skipped, so what the
// destination held there shows through.
void tileConvertToRgba(int32_t tile, uint8_t *destination, int32_t pitch)
{
    if (!validTile(tile) || !tilePixels[tile] || !destination)
        return;
    int32_t sx = tileSizes[tile].x, sy = tileSizes[tile].y;
    const uint8_t *pal = basePalettes[0];
    for (int32_t x = 0; x < sx; x++)
        for (int32_t y = 0; y < sy; y++)
        {
            uint8_t c = tilePixels[tile][(size_t)x * sy + y];
            if (c == 255)
                continue;
            uint8_t *d = destination + (size_t)y * pitch + (size_t)x * 4;
            d[0] = pal[c * 3 + 2];
            d[1] = pal[c * 3 + 1];
            d[2] = pal[c * 3];
            d[3] = 255;
        }
}

void tileVoxelClear(int32_t tile)
{
    if (tile < 0 || tile >= TILE_COUNT)
        return;
    // A tile with no valid voxel index is left alone, so tileRemove can call this for every tile.
    int32_t v = tileVoxelIndex[tile];
    if (v < 0 || v >= MAX_VOXELS)
        return;
    for (int32_t level = 0; level < VOXEL_MIP_LEVELS; level++)
    {
        voxelMipLock[v][level] = 1;
        voxelMipData[v][level] = nullptr;
    }
    voxelScale[v] = 65536;
    voxelDefined[v >> 3] &= (uint8_t) ~(1 << (v & 7));
    tileVoxelIndex[tile] = -1;
}

// Walks the whole structure of one voxel level without changing it. 0 means that the offsets and
// slabs stay within size; each negative result names the first check that failed.
int voxelCheckLevel(const uint8_t *data, int32_t size)
{
    if (!data || size < 24)
        return -1;
    int32_t sizes[3], pivots[3];
    for (int i = 0; i < 3; i++)
    {
        sizes[i] = (int32_t)readLE32(data + 4 * i);
        pivots[i] = (int32_t)readLE32(data + 12 + 4 * i);
    }
    // The sizes are checked first, since the pivot limits and table lengths below are computed
    // from them.
    for (int i = 0; i < 3; i++)
        if (sizes[i] < 1 || sizes[i] > VOXEL_MAX_SIZE)
            return -2;
    // A pivot may lie from 0 to 256 times the size, so up to 8192 for a size of 32.
    for (int i = 0; i < 3; i++)
        if (pivots[i] < 0 || pivots[i] > sizes[i] << 8)
            return -3;
    // The tables hold nx + 1 four-byte x offsets, then ny + 1 two-byte offsets for each x. For 2 x
    // 3 columns that is 12 + 16 = 28 bytes.
    int32_t nx = sizes[0], ny = sizes[1];
    // Offsets count from the start of the x offset table, which follows the 24-byte header.
    int64_t tables = 4 * (int64_t)(nx + 1) + 2 * (int64_t)nx * (ny + 1);
    int64_t body = (int64_t)size - 24;
    if (tables > body)
        return -4;
    const uint8_t *xoffsets = data + 24, *xyoffsets = xoffsets + 4 * (nx + 1);
    int32_t previous = (int32_t)tables;
    // The offsets must not decrease, must start behind the tables and must end within the data.
    // The loop below can then subtract neighbours without getting a negative column size.
    for (int32_t x = 0; x <= nx; x++)
    {
        int32_t xo = (int32_t)readLE32(xoffsets + 4 * x);
        if (xo < previous || xo > body)
            return -5;
        previous = xo;
    }
    for (int32_t x = 0; x < nx; x++)
    {
        int32_t columnStart = (int32_t)readLE32(xoffsets + 4 * x);
        int32_t columnSize = (int32_t)readLE32(xoffsets + 4 * (x + 1)) - columnStart;
        const uint8_t *row = xyoffsets + 2 * (size_t)x * (ny + 1);
        // Read as signed 16 bits, so an offset above 32767 shows up as negative and is refused.
        int32_t from = (int16_t)readLE16(row);
        if (from < 0)
            return -6;
        for (int32_t y = 0; y < ny; y++)
        {
            // The end of one grid column is the start of the next, which is why each row of the
            // table has one more entry than ny.
            int32_t to = (int16_t)readLE16(row + 2 * (y + 1));
            if (to < from || to > columnSize)
                return -6;
            // The slabs of grid column (x, y): a three-byte header and its colours each.
            const uint8_t *slab = xoffsets + columnStart + from, *end = xoffsets + columnStart + to;
            while (slab < end)
            {
                // The first test guarantees that the count in slab[1] can be read before the
                // second uses it. A slab with 5 colours needs 8 bytes.
                if (end - slab < 3 || end - slab - 3 < slab[1])
                    return -7;
                // Each step moves at least three bytes and never past end, so the walk finishes
                // exactly at end.
                slab += 3 + slab[1];
            }
            from = to;
        }
    }
    return 0;
}
