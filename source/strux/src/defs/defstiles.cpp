// Definition keywords for tiles, voxels and skies: blank, imported, copied and placed tiles, animation and flag
// bits, the replacement-texture size tables, KVX voxels bound to tiles, and parallax-sky records.
#include "defs_priv.h"

#include "cache.h"
#include "cache1d.h"
#include "glrenderer.h"
#include "osd.h"
#include "palette.h"
#include "picture.h"
#include "tiles.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

// Carries out the tile, voxel and sky keywords of a definition script. defsTileKeyword gets a
// matched keyword id, reads its arguments and either writes the engine's tile tables directly or
// passes a braced block to its own reader, which collects words up to the block's end. Pixel data
// passes through one shared scratch buffer before it is compressed into the tile store, so each
// read or import overwrites what the buffer held. Voxel keywords share a slot counter and the last
// loaded slot, which makes their order in the script matter. defsResetVoxelSlots puts that voxel
// state back to its start, and defsFreeScratch releases the buffer.
int16_t tileSetupSizeX[TILE_COUNT];
int16_t tileSetupSizeY[TILE_COUNT];
// The offsets are stored as int8, so the setup keywords narrow the script's number to its low 8
// bits when they store it.
int8_t tileSetupOffsetX[TILE_COUNT];
int8_t tileSetupOffsetY[TILE_COUNT];
// One bit per voxel slot: slot 10 is byte 10 >> 3 = 1, bit 10 & 7 = 2. The "rotate" word sets a
// bit, and defsResetVoxelSlots clears the whole table.
uint8_t defsVoxelRotate[MAX_VOXELS / 8];
// A heap array that grows by one record at a time. Growing may move it, so a pointer to a record
// must not be kept across the creation of another sky.
DefsParallaxSky *defsParallaxSkies = nullptr;
int32_t defsParallaxSkyCount = 0;
#if THORNVEL_GL
// Each name is a heap copy owned by its slot. loadVoxelFile frees the old one when the slot is
// loaded again.
char *defsVoxelFileNames[MAX_VOXELS];
// These models belong to the renderer and are released through its voxmodel_free callback, not
// with free.
void *defsVoxelModels[MAX_VOXELS];
#endif

namespace
{

// The tile keywords' pixel buffer (kept between keywords, freed at the end of the load) and the voxel slots.
struct TileState
{
    // Null until growScratch first runs. Code that calls growScratch, directly or through
    // defsReadTileToScratch, must read this pointer again afterwards, because the block may have
    // moved.
    uint8_t *scratch;
    // The capacity in bytes, not the size of the tile held now. Callers keep the pixel count
    // themselves, as copyTile does in held.
    int32_t scratchSize;
    int32_t nextVoxel; // the next slot to try
    int32_t lastVoxel; // the slot loaded last; -1 after a "voxel" block
};
TileState tileState = {nullptr, 0, 0, -1};

// Several spellings may share one id, so "file" and "name" or "xoffset" and "xoff" reach the same
// case in the block reader.
const KeywordEntry tileFromTextureKeywords[] = {
    {"file", DEFS_FILE},
    {"name", DEFS_FILE},
    {"alphacut", DEFS_ALPHACUT},
    {"xoffset", DEFS_XOFFSET},
    {"xoff", DEFS_XOFFSET},
    {"yoffset", DEFS_YOFFSET},
    {"yoff", DEFS_YOFFSET},
    {"texhitscan", DEFS_TEXHITSCAN},
    {"nofullbright", DEFS_NOFULLBRIGHT},
    {"ifcrc", DEFS_IFCRC},
    {"extra", DEFS_EXTRA},
    {"texture", DEFS_TEXTURE},
};
const KeywordEntry copyTileKeywords[] = {
    {"tile", DEFS_TILE},
    {"pal", DEFS_PAL},
    {"xoffset", DEFS_XOFFSET},
    {"xoff", DEFS_XOFFSET},
    {"yoffset", DEFS_YOFFSET},
    {"yoff", DEFS_YOFFSET},
    {"texhitscan", DEFS_TEXHITSCAN},
    {"nofullbright", DEFS_NOFULLBRIGHT},
};
const KeywordEntry artFileKeywords[] = {
    {"file", DEFS_FILE},
    {"tile", DEFS_TILE},
};
const KeywordEntry voxelKeywords[] = {
    {"tile", DEFS_TILE}, {"tile0", DEFS_TILE0}, {"tile1", DEFS_TILE1}, {"scale", DEFS_SCALE}, {"rotate", DEFS_ROTATE},
};
// "tile" and "panel" are the same word here: both take a panel number followed by that panel's
// tile offset.
const KeywordEntry skyKeywords[] = {
    {"horizfrac", DEFS_HORIZFRAC}, {"yoffset", DEFS_YOFFSET}, {"lognumtiles", DEFS_LOGNUMTILES},
    {"tile", DEFS_TILE},           {"panel", DEFS_TILE},      {"yscale", DEFS_YSCALE},
};

bool validTile(int32_t tile)
{
    return tile >= 0 && tile <= DEFS_LAST_TILE;
}

// Used before a value is narrowed to a byte, so that it stops at the limit instead of wrapping: an
// offset of 200 becomes 127 and not -56.
int32_t clampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// The format must hold one %s and then one %d, in that order, for the script name and the line
// number. Messages with further arguments call sysWriteFormatted themselves.
void lineError(const char *format, ScriptFile *sf, const char *position)
{
    sysWriteFormatted(format, defsScriptName(sf), defsLineOf(sf, position));
}

// The buffer only grows. After a tile of 4096 pixels, one of 1024 uses the same block, and a size
// of zero or less changes nothing.
void growScratch(int32_t size)
{
    if (size <= tileState.scratchSize)
        return;
    tileState.scratch = (uint8_t *)memoryRealloc(tileState.scratch, (size_t)size);
    tileState.scratchSize = size;
}

// Pixels already in the cache belong to the tile's old size and source: the next use must reload them.
void dropCachedPixels(int32_t tile)
{
    // A tile with no cached pixels has nothing to let go of, so its lock is left alone.
    if (tilePixels[tile])
    {
        tileLocks[tile] = 1;
        tilePixels[tile] = nullptr;
    }
}

// A blank tile of that size: no animation and no pixels of its own.
void makeBlank(int32_t tile, int32_t x, int32_t y)
{
    // The cached pixels go first, while the tile still has the size they were loaded with.
    dropCachedPixels(tile);
    tileSetSize(tile, x, y);
    tileAnims[tile] = {};
    tileMakeDummy(tile);
}

void removeTile(int32_t tile)
{
    dropCachedPixels(tile);
    tileRemove(tile);
}

// Gives the value that "ifcrc" is compared with, so that a script can replace a tile only when it
// holds the expected picture.
uint32_t currentTileCrc(int32_t tile)
{
#if THORNVEL_GL
    // thornvel-gl's tile store has no CRC of its own.
    int32_t size = tileSizes[tile].x * tileSizes[tile].y;
    // A tile without a size has no pixels to read. It counts as CRC 0, so "ifcrc 0" matches it.
    if (tileSizes[tile].x <= 0 || tileSizes[tile].y <= 0)
        return 0;
    uint8_t *pixels = (uint8_t *)memoryAlloc((size_t)size);
    tileReadPixels(tile, size, pixels);
    uint32_t crc = crc32OfBuffer(pixels, (size_t)size, 0);
    free(pixels);
    return crc;
#else
    return tileComputeCrc(tile);
#endif
}

// ---- voxels ----

// Reads a KVX file's levels into the slot: 0, or -1 when it cannot be opened or holds no usable first level. A
// level whose inner structure is damaged is refused with a message and left empty: the renderer draws only
// checked levels, and a model without a first level falls back to its face sprite.
int loadVoxelFile(int32_t slot, const char *name)
{
    // The file is a run of levels, each a 4-byte little-endian count followed by that many bytes.
    // Reading stops at the first count that cannot be right, and the levels read before it are
    // kept.
    GroupHandle h = groupFileOpen(name, 0);
    if (h < 0)
        return -1;
    int32_t length = groupFileLength(h);
    // The palette at the end of the file is not read.
    int32_t limit = length - 768;
    int32_t consumed = 0, levels = 0;
#if THORNVEL_GL
    // The renderer's model of the slot's earlier file is stale now.
    if (glRenderer.voxmodel_free && defsVoxelModels[slot])
        glRenderer.voxmodel_free(defsVoxelModels[slot]);
    defsVoxelModels[slot] = nullptr;
    free(defsVoxelFileNames[slot]);
    defsVoxelFileNames[slot] = memoryStrdup(name);
#endif
    for (int32_t level = 0; level < VOXEL_MIP_LEVELS && consumed < limit; level++)
    {
        uint8_t word[4];
        if (kread(h, word, 4) != 4)
            break;
        int32_t count = (int32_t)readLE32(word);
        // A byte count from the file is used only when the file really holds that many bytes.
        if (count <= 0 || count > length - consumed - 4)
            break;
        // allocateBlock receives the address of this lock together with that of the data pointer,
        // so the lock already holds its value when the block is made.
        voxelMipLock[slot][level] = CACHE_LOCK_PERMANENT;
        allocateBlock((void **)&voxelMipData[slot][level], count, &voxelMipLock[slot][level]);
        if (kread(h, voxelMipData[slot][level], count) != count)
        {
            // After a short read the block is given up and the pointer cleared, so that
            // half-filled data is not taken for a level.
            voxelMipLock[slot][level] = 1;
            voxelMipData[slot][level] = nullptr;
            break;
        }
        consumed += count + 4;
        // Counted before the check below. A file whose only level is refused therefore still
        // returns 0 and takes up a slot.
        levels++;
        if (voxelCheckLevel(voxelMipData[slot][level], count) < 0)
        {
            sysWriteFormatted("Voxel file \"%s\": level %d is damaged and was refused\n", name, (int)level);
            // Only this level is emptied. The loop goes on, because the file position already
            // stands at the next count word.
            voxelMipLock[slot][level] = 1;
            voxelMipData[slot][level] = nullptr;
        }
    }
    groupFileClose(h);
    return levels > 0 ? 0 : -1;
}

// Allocates the next free slot and loads the file into it; the slot, or -1 after the message.
int32_t allocateVoxel(const char *file, ScriptFile *sf, const char *position)
{
    // The path is checked before a slot is looked for, so a refused path changes no voxel state.
    if (!defsCheckPath(file, sf, position))
        return -1;
    // voxelDefined holds one bit per slot. Slots that are already taken are stepped over, and
    // nextVoxel stays where the search ended.
    while (tileState.nextVoxel < MAX_VOXELS &&
           (voxelDefined[tileState.nextVoxel >> 3] & (1 << (tileState.nextVoxel & 7))))
        tileState.nextVoxel++;
    if (tileState.nextVoxel >= MAX_VOXELS)
    {
        sysWriteFormatted("Maximum number of voxels (%d) already defined.\n", MAX_VOXELS);
        return -1;
    }
    int32_t slot = tileState.nextVoxel;
    // On failure the slot's bit is not set and nextVoxel does not move, so the next voxel tries
    // the same slot again.
    if (loadVoxelFile(slot, file) < 0)
    {
        sysWriteFormatted("Failure loading voxel file \"%s\"\n", file);
        return -1;
    }
    voxelDefined[slot >> 3] |= (uint8_t)(1 << (slot & 7));
    // Remembered for a later "definevoxeltiles", which names tiles but no voxel.
    tileState.lastVoxel = slot;
    tileState.nextVoxel++;
    return slot;
}

// Loads the voxel first and then reads the block, whose words bind tiles to the slot or set its
// scale and rotation. Each word takes effect as soon as it is read.
void voxelBlock(ScriptFile *sf, const char *position)
{
    char *file, *blockEnd;
    if (scriptReadString(sf, &file))
        return;
    int32_t slot = allocateVoxel(file, sf, position);
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    // Without a voxel the block's words mean nothing; they are not top-level keywords either.
    if (slot < 0)
    {
        defsSkipBlock(sf, blockEnd);
        return;
    }
    // TILE_COUNT is not a tile number, so a "tile1" with no "tile0" before it gives the range
    // check a start outside the tables.
    int32_t first = TILE_COUNT, last = -1, value;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, voxelKeywords, DEFS_ROWS(voxelKeywords));
        // Taken right after the keyword is matched, because reading the arguments moves on to
        // later tokens and the message should point at the keyword.
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_TILE:
            if (scriptReadSymbol(sf, &value))
                break;
            if (!validTile(value))
                defsTileNumberError("voxel", sf, at);
            else
                tileVoxelIndex[value] = (int16_t)slot;
            break;
        case DEFS_TILE0:
            scriptReadSymbol(sf, &first);
            break;
        case DEFS_TILE1:
            if (scriptReadSymbol(sf, &last))
                break;
            // Both ends are inclusive: "tile0 10" followed by "tile1 12" binds tiles 10, 11 and
            // 12. Nothing is bound until "tile1" is read.
            if (defsCheckTileRange("voxel", &first, &last, sf, at))
                break;
            for (int32_t t = first; t <= last; t++)
                tileVoxelIndex[t] = (int16_t)slot;
            break;
        case DEFS_SCALE:
        {
            double scale;
            if (!scriptReadDouble(sf, &scale))
            {
                // Fixed point with 16 fraction bits: a scale of 1.5 becomes 98304. The limits are
                // tested while the value is still a double, since converting one that does not fit
                // an int32 is undefined.
                double fixed = scale * 65536.0;
                voxelScale[slot] = fixed >= 2147483647.0    ? INT32_MAX
                                   : fixed <= -2147483648.0 ? INT32_MIN
                                                            : (int32_t)fixed;
            }
            break;
        }
        case DEFS_ROTATE:
            defsVoxelRotate[slot >> 3] |= (uint8_t)(1 << (slot & 7));
            break;
        default:
            break;
        }
    }
    // Closes the voxel to later keywords: a "definevoxeltiles" after this block gets the warning
    // unless another "definevoxel" comes first.
    tileState.lastVoxel = -1;
}

// ---- skies ----

void skyBlock(ScriptFile *sf)
{
    int32_t tile, value, panel;
    char *blockEnd;
    if (scriptReadSymbol(sf, &tile) || scriptExpectBlock(sf, &blockEnd))
        return;
    // Here -1 is accepted as well as the tile numbers, so validTile cannot be used. Other numbers
    // skip the block without a message.
    if (tile < -1 || tile > DEFS_LAST_TILE)
    {
        defsSkipBlock(sf, blockEnd);
        return;
    }
    // An existing record is returned as it stands, so a second block for the same tile changes
    // only the fields it names. The pointer stays good through the loop because no sky is added
    // there.
    DefsParallaxSky *sky = defsGetParallaxSky(tile);
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, skyKeywords, DEFS_ROWS(skyKeywords)))
        {
        case DEFS_HORIZFRAC:
            if (!scriptReadSymbol(sf, &value))
                sky->horizfrac = value;
            break;
        case DEFS_YOFFSET:
            if (!scriptReadSymbol(sf, &value))
                sky->yoffset = value;
            break;
        case DEFS_LOGNUMTILES:
            // A value outside 0 to 4 is dropped without a message, and the record keeps the one it
            // had.
            if (!scriptReadSymbol(sf, &value) && value >= 0 && value <= 4)
                sky->lognumtiles = (int8_t)value;
            break;
        case DEFS_TILE:
            // The panel is read first and then its offset. If either cannot be read, or is out of
            // range, the panel keeps its old offset.
            if (scriptReadSymbol(sf, &panel) || scriptReadSymbol(sf, &value))
                break;
            if (panel >= 0 && panel <= 15 && value >= 0 && value <= 8)
                sky->tileOffsets[panel] = (int8_t)value;
            break;
        case DEFS_YSCALE:
            if (!scriptReadSymbol(sf, &value))
                sky->yscale = value;
            break;
        default:
            break;
        }
    }
}

// ---- keyword bodies ----

void tileFromTexture(ScriptFile *sf, const char *position)
{
    // Collects the whole block before touching the tile, so the words may come in any order and a
    // repeated value word replaces the earlier one. With a file the picture is imported and then
    // adjusted; without one only the animation record is changed.
    int32_t tile, value;
    char *blockEnd, *text;
    if (scriptReadSymbol(sf, &tile) || scriptExpectBlock(sf, &blockEnd))
        return;
    const char *file = nullptr;
    int32_t alphacut = 255, xoff = 0, yoff = 0, flags = 0, crc = 0, extra = 0;
    // These tell a value that was given from one left out, since 0 is itself a valid offset, CRC
    // or extra value.
    bool haveX = false, haveY = false, haveCrc = false, haveExtra = false;
    while (sf->cursor < blockEnd)
    {
        switch (scriptMatchKeyword(sf, tileFromTextureKeywords, DEFS_ROWS(tileFromTextureKeywords)))
        {
        case DEFS_FILE:
            if (!scriptReadString(sf, &text))
                file = text;
            break;
        case DEFS_ALPHACUT:
            if (!scriptReadSymbol(sf, &value))
                alphacut = clampInt(value, 0, 255);
            break;
        case DEFS_XOFFSET:
            if (!scriptReadSymbol(sf, &value))
                xoff = clampInt(value, -128, 127), haveX = true;
            break;
        case DEFS_YOFFSET:
            if (!scriptReadSymbol(sf, &value))
                yoff = clampInt(value, -128, 127), haveY = true;
            break;
        case DEFS_TEXHITSCAN:
            flags |= 0x20;
            break;
        case DEFS_NOFULLBRIGHT:
            flags |= 0x10;
            break;
        case DEFS_IFCRC:
            if (!scriptReadSymbol(sf, &crc))
                haveCrc = true;
            break;
        case DEFS_EXTRA:
            if (!scriptReadSymbol(sf, &extra))
                haveExtra = true;
            break;
        default:
            break;
        }
    }
    // Tested only after the loop, so that the block's words have been consumed and are not read as
    // top-level keywords.
    if (!validTile(tile))
    {
        lineError("Error: missing or invalid 'tile number' for texture definition near line %s:%d\n", sf, position);
        return;
    }
    // The number was read into a signed int, and the cast compares the same 32 bits: -1 matches a
    // CRC of 0xFFFFFFFF. A mismatch leaves the tile alone without a message.
    if (haveCrc && currentTileCrc(tile) != (uint32_t)crc)
        return;
    TileAnim &anim = tileAnims[tile];
    if (file)
    {
        if (!defsCheckPath(file, sf, position))
            return;
        int result = defsImportTileImage(file, tile, alphacut);
        if (result == -3)
            lineError("Error: No palette loaded, in tilefromtexture definition near line %s:%d\n", sf, position);
        else if (result == -768)
            sysWriteFormatted("Error: \"%s\" has more than one tile, in tilefromtexture definition near line %s:%d\n",
                              file, defsScriptName(sf), defsLineOf(sf, position));
        // The import's failures end here, before flags or offsets are applied. A picture that is
        // too large has already been reported by defsImportTileImage.
        if (result < 0)
            return;
        anim.speedType |= (uint8_t)flags;
        // A given offset wins. Otherwise result 0, a plain picture, has no offsets of its own and
        // gets 0, while a positive result means an ART file, whose offsets were unpacked during
        // the import and are kept.
        if (haveX)
            anim.xOffset = (int8_t)xoff;
        else if (result == 0)
            anim.xOffset = 0;
        if (haveY)
            anim.yOffset = (int8_t)yoff;
        else if (result == 0)
            anim.yOffset = 0;
        if (haveExtra)
            anim.extra = (uint8_t)extra;
        return;
    }
    anim.speedType |= (uint8_t)flags;
    if (haveX)
        anim.xOffset = (int8_t)xoff;
    if (haveY)
        anim.yOffset = (int8_t)yoff;
    if (haveExtra)
        anim.extra = (uint8_t)extra;
    if (!flags && !haveX && !haveY)
        lineError("\nError: missing 'file name' for tilefromtexture definition near line %s:%d", sf, position);
}

// The source pixels sit in the scratch buffer while the block is read. "tile" fills it, "pal"
// recolours it in place, and the result is stored in dest after the loop, so the order of these
// words matters.
void copyTile(ScriptFile *sf, const char *position)
{
    int32_t dest, value;
    char *blockEnd;
    if (scriptReadSymbol(sf, &dest) || scriptExpectBlock(sf, &blockEnd))
        return;
    // held is the number of pixels in the scratch buffer and source the tile they came from. They
    // change together, because the size and animation copied at the end must belong to the pixels
    // held.
    int32_t source = dest, held = 0, xoff = 0, yoff = 0, flags = 0;
    bool haveX = false, haveY = false;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, copyTileKeywords, DEFS_ROWS(copyTileKeywords));
        const char *at = sf->tokenStart;
        switch (id)
        {
        case DEFS_TILE:
        {
            if (scriptReadSymbol(sf, &value))
                break;
            if (!validTile(value))
            {
                defsTileNumberError("copytile", sf, at);
                break;
            }
            int32_t size = defsReadTileToScratch(value);
            if (size > 0)
            {
                source = value;
                held = size;
            }
            break;
        }
        case DEFS_PAL:
        {
            if (scriptReadSymbol(sf, &value))
                break;
            if (value < 0 || value > PALETTE_LOOKUP_MAX)
            {
                sysWriteFormatted("Error: copytile 'palette number' out of range (max=%d)\n", PALETTE_LOOKUP_MAX);
                break;
            }
            // Remapping through a table that does not exist would read nowhere.
            if (!shadeTables[value])
            {
                sysWriteFormatted("Error: copytile: palette %d has no shade table on line %s:%d\n", value,
                                  defsScriptName(sf), defsLineOf(sf, at));
                break;
            }
            // A "pal" with no "tile" before it works on the destination's own pixels, since source
            // starts as dest.
            if (!held && validTile(source))
                held = defsReadTileToScratch(source);
            if (!held)
                break;
            const uint8_t *remap = shadeTables[value];
            // Each pixel is a byte, so only the first 256 entries of the table are used. A second
            // "pal" remaps the result of the first.
            for (int32_t i = 0; i < held; i++)
                tileState.scratch[i] = remap[tileState.scratch[i]];
            break;
        }
        case DEFS_XOFFSET:
            if (!scriptReadSymbol(sf, &value))
                xoff = clampInt(value, -128, 127), haveX = true;
            break;
        case DEFS_YOFFSET:
            if (!scriptReadSymbol(sf, &value))
                yoff = clampInt(value, -128, 127), haveY = true;
            break;
        case DEFS_TEXHITSCAN:
            flags |= 0x20;
            break;
        case DEFS_NOFULLBRIGHT:
            flags |= 0x10;
            break;
        default:
            break;
        }
    }
    if (!validTile(dest))
    {
        defsTileNumberError("copytile", sf, position);
        return;
    }
    // No pixels were gathered, for example because the source tile has no size, so the destination
    // is removed.
    if (!held)
    {
        removeTile(dest);
        return;
    }
    TileSize size = tileSizes[source];
    // A copy, not a reference: source and dest may be the same tile, and the entry is written
    // below.
    TileAnim from = tileAnims[source];
    dropCachedPixels(dest);
    tileStoreCompressed(dest, held, tileState.scratch);
    tileSetSize(dest, size.x, size.y);
    TileAnim &to = tileAnims[dest];
    to.xOffset = haveX ? (int8_t)xoff : from.xOffset;
    to.yOffset = haveY ? (int8_t)yoff : from.yOffset;
    // 0x30 covers the two flag bits. They come from the source plus any given in the block, while
    // dest keeps its own animation type and speed: 0x45 with a source of 0x90 becomes 0x55.
    to.speedType = (uint8_t)((to.speedType & ~0x30) | (from.speedType & 0x30) | flags);
}

// Loads all the tiles of an ART file, either at the numbers in its header or, with "tile", moved
// so that the first lands on the given number.
void artFile(ScriptFile *sf, const char *position)
{
    char *blockEnd, *text;
    if (scriptExpectBlock(sf, &blockEnd))
        return;
    const char *file = nullptr;
    int32_t tile = 0, value;
    bool haveTile = false;
    // Starts at the keyword itself and moves to the "tile" word once one is read, so that a bad
    // number is reported at its own line.
    const char *tilePosition = position;
    while (sf->cursor < blockEnd)
    {
        int32_t id = scriptMatchKeyword(sf, artFileKeywords, DEFS_ROWS(artFileKeywords));
        const char *at = sf->tokenStart;
        if (id == DEFS_FILE && !scriptReadString(sf, &text))
            file = text;
        else if (id == DEFS_TILE && !scriptReadSymbol(sf, &value))
            tile = value, haveTile = true, tilePosition = at;
    }
    if (!file)
    {
        lineError("Error: missing 'file name' for artfile definition near line %s:%d\n", sf, position);
        return;
    }
    if (!defsCheckPath(file, sf, position))
        return;
    GroupHandle h = groupFileOpen(file, 0);
    if (h < 0)
        return;
    int32_t first, last, count;
    if (tileReadArtHeader(h, file, &first, &last, &count))
        return;
    if (haveTile)
    {
        if (!validTile(tile))
            defsTileNumberError("artfile", sf, tilePosition);
        else
        {
            // The placed range must end inside the tile tables.
            if (tile + (last - first) > DEFS_LAST_TILE)
            {
                sysWriteFormatted("Error: artfile: tiles %d to %d pass the last tile (%d) near line %s:%d\n", tile,
                                  tile + (last - first), DEFS_LAST_TILE, defsScriptName(sf), defsLineOf(sf, position));
                groupFileClose(h);
                return;
            }
            // last must be worked out while first still holds the header's number. A file of tiles
            // 256 to 511 placed at 1000 gives 1000 + 255 = 1255, and only then does first become
            // 1000.
            last = tile + (last - first);
            first = tile;
        }
    }
    for (int32_t t = first; t <= last; t++)
        dropCachedPixels(t);
    // The pixels are read only when the size and animation arrays were read without error. The
    // handle is closed either way.
    if (tileReadArtArrays(h, first, last, count) == 0)
        tileCompressRange(h, first, last);
    groupFileClose(h);
}

} // namespace

// ---- shared operations ----

DefsParallaxSky *defsGetParallaxSky(int32_t tile)
{
    // A linear search keeps one record per tile number. A new record is added only when none
    // matches.
    for (int32_t i = 0; i < defsParallaxSkyCount; i++)
        if (defsParallaxSkies[i].tile == tile)
            return &defsParallaxSkies[i];
    defsParallaxSkies = (DefsParallaxSky *)memoryRealloc(defsParallaxSkies,
                                                         sizeof(DefsParallaxSky) * (size_t)(defsParallaxSkyCount + 1));
    DefsParallaxSky *sky = &defsParallaxSkies[defsParallaxSkyCount++];
    // realloc leaves the new record's bytes unset, so it is cleared before the fields that do not
    // start at zero are filled in.
    memset(sky, 0, sizeof *sky);
    sky->tile = tile;
    sky->horizfrac = 65536;
    sky->yscale = 65536;
    return sky;
}

// The count is reset along with the pointer, so the next defsGetParallaxSky starts a new array
// from null.
void defsFreeParallaxSkies(void)
{
    free(defsParallaxSkies);
    defsParallaxSkies = nullptr;
    defsParallaxSkyCount = 0;
}

// Returns the number of pixels now in the scratch buffer, or 0 for a bad or unsized tile, in which
// case the buffer keeps its earlier contents.
int32_t defsReadTileToScratch(int32_t tile)
{
    if (!validTile(tile) || tileSizes[tile].x <= 0 || tileSizes[tile].y <= 0)
        return 0;
    int32_t size = tileSizes[tile].x * tileSizes[tile].y;
    growScratch(size);
    tileReadPixels(tile, size, tileState.scratch);
    return size;
}

// Tries the file as a picture and, when that gives no pixels, as an ART file with one tile.
// Returns 0 for a picture, 1 for ART pixels, 2 for an ART tile without a size and 3 for an ART
// file too short for its pixels. Negative results are failures: -1 to -4 from here, or a multiple
// of 256 from the ART check.
int defsImportTileImage(const char *file, int32_t tile, int32_t alphacut)
{
    if (defsFileMissing(file))
        return -1;
    int32_t length = fileLoadToSharedBuffer(file);
    uint8_t *pixels = nullptr;
    int32_t width = 0, height = 0;
    if (length > 0)
        imageLoadFromSharedBuffer(length, &pixels, &width, &height);
    if (pixels)
    {
        if (width <= 0 || height <= 0)
        {
            free(pixels);
            return -2;
        }
        // Tile sizes are int16: a larger picture would wrap to a wrong (or negative) size.
        if (width > INT16_MAX || height > INT16_MAX)
        {
            sysWriteFormatted("Error: \"%s\" is %d x %d pixels, more than a tile can hold\n", file, width, height);
            free(pixels);
            return -4;
        }
        // The last test before the tile is changed, so a refused picture leaves the old tile in
        // place. Colours cannot be matched without a palette.
        if (!(paletteLoadedFlags & PALETTE_LOADED_PALETTE))
        {
            free(pixels);
            return -3;
        }
        dropCachedPixels(tile);
        tileSetSize(tile, width, height);
        int32_t size = width * height;
        growScratch(size);
        paletteNearestCacheClear();
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
            {
                uint32_t p;
                memcpy(&p, pixels + ((size_t)y * (size_t)width + (size_t)x) * 4, 4);
                int32_t alpha = (int32_t)(p >> 24);
                // Pixels whose alpha is below alphacut keep index 255. With an alphacut of 255
                // only fully opaque pixels are matched, and with 0 every pixel is.
                int32_t index = 255;
                if (alpha >= alphacut)
                {
                    index =
                        paletteFindNearest((int32_t)(p >> 16 & 255), (int32_t)(p >> 8 & 255), (int32_t)(p & 255), 255);
                    // A negative result cast to a byte could turn into 255, the index given to
                    // cut-out pixels, so it becomes 0 instead.
                    if (index < 0)
                        index = 0;
                }
                // Tiles are stored column by column while the picture comes in rows. In a picture
                // 4 wide and 3 high, the pixel at x 2, y 1 goes to 2 * 3 + 1 = 7.
                tileState.scratch[(size_t)x * (size_t)height + (size_t)y] = (uint8_t)index;
            }
        tileStoreCompressed(tile, size, tileState.scratch);
        free(pixels);
#if THORNVEL_GL
        // The cut-off is passed on as a fraction of 255, so the renderer's replacement gets 1.0
        // for an alphacut of 255.
        if (glRenderer.hightile_setReplacement)
            glRenderer.hightile_setReplacement(tile, 0, file, (float)alphacut / 255.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0);
#endif
        return 0;
    }
    int check = tileCheckSingleArt(sharedFileBuffer, length);
    // Multiplying keeps these codes apart from the small ones above: a check of -3 becomes -768,
    // which callers report as more than one tile, while a plain -3 means no palette.
    if (check < 0)
        return check * 256;
    const uint8_t *header = sharedFileBuffer;
    int32_t width16 = (int16_t)readLE16(header + 16), height16 = (int16_t)readLE16(header + 18);
    tileUnpackAnim(tile, readLE32(header + 20));
    dropCachedPixels(tile);
    if (width16 <= 0 || height16 <= 0)
    {
        tileRemove(tile);
        return 2;
    }
    tileSetSize(tile, width16, height16);
    int32_t size = width16 * height16;
    // The pixels follow the 24-byte header of one tile directly.
    if (length >= size + 24)
    {
        tileStoreCompressed(tile, size, header + 24);
        return 1;
    }
    tileMakeDummy(tile);
    return 3;
}

// Pointer and capacity are reset together, so a later growScratch allocates again instead of
// trusting the old size.
void defsFreeScratch(void)
{
    free(tileState.scratch);
    tileState.scratch = nullptr;
    tileState.scratchSize = 0;
}

// The search for a free slot starts again at 0. voxelDefined is not cleared here, so slots still
// marked there are skipped by allocateVoxel.
void defsResetVoxelSlots(void)
{
    tileState.nextVoxel = 0;
    tileState.lastVoxel = -1;
    memset(defsVoxelRotate, 0, sizeof defsVoxelRotate);
}

// Returns 1 when the id is one of this group's keywords, even if its arguments were bad, and 0
// when it is not, so the caller can tell the two apart.
int defsTileKeyword(int32_t id, ScriptFile *sf, const char *position)
{
    int32_t tile, first, last, w, h, x, y, value;
    char *file;
    switch (id)
    {
    case DEFS_DUMMYTILE:
    {
        if (scriptReadSymbol(sf, &tile) || scriptReadSymbol(sf, &w) || scriptReadSymbol(sf, &h))
            break;
        if (!validTile(tile))
        {
            defsTileNumberError("dummytile", sf, position);
            break;
        }
        int16_t w16 = (int16_t)w, h16 = (int16_t)h;
        // A zero in either direction removes the tile, while a negative size leaves it as it was.
        if (w16 && h16)
        {
            if (w16 >= 1 && h16 >= 1)
                makeBlank(tile, w16, h16);
        }
        else
            removeTile(tile);
        break;
    }
    case DEFS_DUMMYTILERANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last) || scriptReadInt32(sf, &w) ||
            scriptReadInt32(sf, &h))
            break;
        // A range with a negative size is dropped without a message of its own. Both sizes are
        // known to fit int16 before makeBlank sees them.
        if (defsCheckTileRange("dummytilerange", &first, &last, sf, position) || w < 0 || h < 0)
            break;
        if (w > INT16_MAX || h > INT16_MAX)
        {
            lineError("Error: dummytilerange: tile size above 32767 on line %s:%d\n", sf, position);
            break;
        }
        for (int32_t t = first; t <= last; t++)
            if (w && h)
                makeBlank(t, w, h);
            else
                removeTile(t);
        break;
    case DEFS_UNDEFINETILE:
        if (scriptReadSymbol(sf, &tile))
            break;
        if (!validTile(tile))
            defsTileNumberError("undefinetile", sf, position);
        else
            removeTile(tile);
        break;
    case DEFS_UNDEFINETILERANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        if (defsCheckTileRange("undefinetilerange", &first, &last, sf, position))
            break;
        for (int32_t t = first; t <= last; t++)
            removeTile(t);
        break;
    case DEFS_SETUPTILE:
        if (scriptReadSymbol(sf, &tile))
            break;
        if (!validTile(tile))
        {
            defsTileNumberError("setuptile", sf, position);
            break;
        }
        // Each value is kept as soon as it is read.
        if (scriptReadSymbol(sf, &value))
            break;
        // If a later argument is missing, the sizes and offsets already stored stay, and the rest
        // keep their old values.
        tileSetupSizeX[tile] = (int16_t)value;
        if (scriptReadSymbol(sf, &value))
            break;
        tileSetupSizeY[tile] = (int16_t)value;
        if (scriptReadSymbol(sf, &value))
            break;
        tileSetupOffsetX[tile] = (int8_t)value;
        if (scriptReadSymbol(sf, &value))
            break;
        tileSetupOffsetY[tile] = (int8_t)value;
        break;
    case DEFS_SETUPTILERANGE:
        // Unlike "setuptile", all six arguments must be read before any table is written, so a
        // broken line changes nothing.
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last) || scriptReadInt32(sf, &w) ||
            scriptReadInt32(sf, &h) || scriptReadSymbol(sf, &x) || scriptReadSymbol(sf, &y))
            break;
        if (defsCheckTileRange("setuptilerange", &first, &last, sf, position))
            break;
        for (int32_t t = first; t <= last; t++)
        {
            tileSetupSizeX[t] = (int16_t)w;
            tileSetupSizeY[t] = (int16_t)h;
            tileSetupOffsetX[t] = (int8_t)x;
            tileSetupOffsetY[t] = (int8_t)y;
        }
        break;
    case DEFS_ANIMTILERANGE:
    {
        int32_t speed, type;
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last) || scriptReadSymbol(sf, &speed) ||
            scriptReadSymbol(sf, &type))
            break;
        if (!validTile(first))
        {
            defsTileNumberError("animtilerange", sf, position);
            break;
        }
        if (!validTile(last))
        {
            defsTileNumberError("animtilerange", sf, position);
            break;
        }
        speed = clampInt(speed, 0, 15);
        if (type < 0 || type > 3)
        {
            lineError("Error: animtilerange: animation type must be 0, 1, 2 or 3 on line %s:%d\n", sf, position);
            break;
        }
        // Only type 3 may be given with its ends reversed: 110 to 100 counts as 10 frames, while
        // for the other types the difference is -10 and is refused.
        int32_t frames = type == 3 && last < first ? first - last : last - first;
        if (frames < 0 || frames > 255)
        {
            lineError("Error: animtilerange: tile difference can be at most 255 on line %s:%d\n", sf, position);
            break;
        }
        TileAnim &anim = tileAnims[first];
        anim.frames = (uint8_t)frames;
        // The type goes in the top two bits, the speed in the low four, and the flag bits between
        // them are kept. Type 2 at speed 5 with 0x10 already set gives 128 + 5 + 16 = 149.
        anim.speedType = (uint8_t)((anim.speedType & 0x30) | (type * 64 + speed));
        break;
    }
    case DEFS_TEXHITSCANRANGE:
    case DEFS_NOFULLBRIGHTRANGE:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        // These two ranges are cut to the tile tables without a message, and one that is empty
        // after that does nothing.
        if (first < 0)
            first = 0;
        if (last > DEFS_LAST_TILE)
            last = DEFS_LAST_TILE;
        for (int32_t t = first; t <= last; t++)
            tileAnims[t].speedType |= (uint8_t)(id == DEFS_TEXHITSCANRANGE ? 0x20 : 0x10);
        break;
    case DEFS_IMPORTTILE:
    {
        if (scriptReadSymbol(sf, &tile) || scriptReadString(sf, &file))
            break;
        if (!validTile(tile))
        {
            defsTileNumberError("importtile", sf, position);
            break;
        }
        if (!defsCheckPath(file, sf, position))
            break;
        int result = defsImportTileImage(file, tile, 255);
        if (result == -3)
            lineError("Error: No palette loaded, in importtile definition near line %s:%d\n", sf, position);
        else if (result == -768)
            sysWriteFormatted("Error: \"%s\" has more than one tile, in importtile definition near line %s:%d\n", file,
                              defsScriptName(sf), defsLineOf(sf, position));
        // Clears the whole animation record, including offsets unpacked from an ART file.
        // "tilefromtexture" is the keyword that keeps them.
        if (result >= 0)
            tileAnims[tile] = {};
        break;
    }
    case DEFS_TILEFROMTEXTURE:
        tileFromTexture(sf, position);
        break;
    case DEFS_COPYTILE:
        copyTile(sf, position);
        break;
    case DEFS_ARTFILE:
        artFile(sf, position);
        break;
    case DEFS_DEFINEVOXEL:
        if (!scriptReadString(sf, &file))
            allocateVoxel(file, sf, position);
        break;
    case DEFS_DEFINEVOXELTILES:
        if (scriptReadSymbol(sf, &first) || scriptReadSymbol(sf, &last))
            break;
        if (defsCheckTileRange("definevoxeltiles", &first, &last, sf, position))
            break;
        // Only a voxel loaded by "definevoxel" is open for this keyword. At the start of a load,
        // or after a "voxel" block, there is none.
        if (tileState.lastVoxel < 0)
        {
            sysWriteFormatted("Warning: Ignoring voxel tiles definition.\n");
            break;
        }
        for (int32_t t = first; t <= last; t++)
            tileVoxelIndex[t] = (int16_t)tileState.lastVoxel;
        break;
    case DEFS_VOXEL:
        voxelBlock(sf, position);
        break;
    case DEFS_MULTIPSKY:
        skyBlock(sf);
        break;
    default:
        return 0;
    }
    return 1;
}
