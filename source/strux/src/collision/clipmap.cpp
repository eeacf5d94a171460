// Clip maps: collision shapes drawn as sectors in their own map files and placed onto the sprites of their tiles.
#include "collision.h"

#include "collision_priv.h"
#include "geometry.h"
#include "mapfile.h"
#include "osd.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "util.h"

#include <cstdlib>
#include <cstring>

using namespace clip;

// Turns sectors drawn in clip map files into collision shapes that take the place of a sprite's
// ordinary outline. Loading merges the files, groups the sectors around each marker sprite into
// one shape and stores their coordinates relative to that marker. A slide move then queues nearby
// sprites whose tile has a shape, swaps the clip map records into the global arrays, steps through
// a sprite's shapes and places each one before collecting its walls. Placement rewrites the shared
// records, so one shape must be finished before the next is placed, and the level's view must be
// swapped back afterwards.
ClipShape clipShapes[CLIP_MAX_SHAPES];
int32_t clipShapeCount = 0;
// Head of each tile's chain of shapes, continued through ClipShape::next; -1 means the tile has
// none. Loading puts new shapes at the head, so the latest marker of a tile is tried first.
int16_t clipMapTileShape[MAX_TILES];
// Each shape owns the run first..last of this array: its inner sectors, starting with the
// marker's, then its outer sector at last.
int16_t *clipShapeSectors = nullptr;
// One mark per clip map sector: MARK_OUTER, MARK_UNCLAIMED, or the index of the shape that claimed
// it. Shape indices must therefore stay clear of both constants.
int16_t *clipShapeSectorMarks = nullptr;
int16_t clipSpriteQueue[CLIP_MAX_QUEUE];
int32_t clipSpriteQueueCount = 0;
// The records to swap in for shape collision. Its sectors pointer is null until a load succeeds,
// and firstMatchingShape takes that as no shape.
MapView clipMapView = {};
#if THORNVEL_GL
ClipMapChangeHooks clipMapChangeHooks = {};
#endif

namespace
{

constexpr int16_t MARK_UNCLAIMED = 512;
constexpr int16_t MARK_OUTER = 0x100;

// The clip map's records; built by clipMapLoad, freed by clipMapFree.
struct ClipMapStore
{
    Sector *sectors = nullptr;
    Wall *walls = nullptr;
    Wall *reversedWalls = nullptr; // every loop in reverse order, for mirrored placement
    int32_t tilesInitialised = 0;
} store;

// Fields of the clip map's records that hold the shapes' kept values (the records serve collision only).
inline int32_t readKept(const void *record, size_t offset)
{
    // Copied bytewise because offsets such as 22 and 26 are not multiples of four and the bytes
    // belong to fields of other types.
    int32_t v;
    memcpy(&v, (const uint8_t *)record + offset, 4);
    return v;
}
inline void writeKept(void *record, size_t offset, int32_t v)
{
    memcpy((uint8_t *)record + offset, &v, 4);
}
// Kept heights are relative to the marker's z. Placement reads them and writes the ordinary height
// fields, so repeated placements start from the same numbers and no rounding error builds up.
constexpr size_t KEPT_FLOOR = 22;   // over ceilingxpan, ceilingypan and floorpicnum
constexpr size_t KEPT_CEILING = 32; // over visibility, reserved and lotag
constexpr size_t KEPT_X = 16;       // over picnum and maskpicnum
// This covers the wall tags, so clipMapLoad has to read the tags of a wall before it writes the
// kept y.
constexpr size_t KEPT_Y = 26;       // over lotag and hitag

// The marker's values, kept in its shape's first sector.
struct Marker
{
    int32_t xsize, ysize, cstat, ang;
};
Marker markerOf(const Sector &first)
{
    // Must mirror the fields written at the end of each shape in clipMapLoad. The cast undoes the
    // sign extension of hitag: a cstat of 0x8000 is stored as a negative number and comes back as
    // 0x8000.
    return Marker{first.floorpalnum, first.floorxpan, (uint16_t)first.hitag, first.extra};
}

// The records are passed in because callers differ: clipMapView.sectors while the level is in the
// global arrays, sectorArray once the clip map has been swapped in.
const Sector *shapeFirstSector(int32_t shape, const Sector *sectors)
{
    return &sectors[clipShapeSectors[clipShapes[shape].first]];
}

bool alignmentMatches(int32_t shape, const Sprite *spr, const Sector *sectors)
{
    // Compares just the SPRITE_ALIGN_FLOOR bits, so differences in other bits, such as the flips
    // 0x4 and 0x8, do not reject a shape.
    return ((markerOf(*shapeFirstSector(shape, sectors)).cstat ^ spr->cstat) & SPRITE_ALIGN_FLOOR) == 0;
}

void fillTileTable(void)
{
    // Zero is a valid shape index, so an empty entry needs an explicit -1. Before the first fill
    // the lookups are held off by clipShapeCount being 0.
    for (int32_t i = 0; i < MAX_TILES; i++)
        clipMapTileShape[i] = -1;
    store.tilesInitialised = 1;
}

// The first shape of the sprite's tile with the sprite's alignment, read from the given records.
int32_t firstMatchingShape(const Sprite *spr, const Sector *sectors)
{
    if (clipShapeCount <= 0 || !sectors || spr->picnum < 0 || spr->picnum >= MAX_TILES)
        return -1;
    for (int32_t s = clipMapTileShape[spr->picnum]; s >= 0; s = clipShapes[s].next)
        if (alignmentMatches(s, spr, sectors))
            return s;
    return -1;
}

// Gives the ratio of sprite size to marker size with 22 fraction bits: 128 over 64 gives 8388608,
// which is 2.0. The shift is done in 64 bits because a size of 512 would already overflow 32.
inline int32_t scaleOf(int32_t size, int32_t kept)
{
    // A marker with a zero size cannot scale; its shapes keep their drawn size.
    return kept ? (int32_t)(((int64_t)size << 22) / kept) : 1 << 22;
}

// The loader's scratch; lives only inside clipMapLoad.
struct LoadBuffers
{
    Sector *sectors;
    Wall *walls;
    Sprite *sprites;
    // The running totals double as the offsets at which the next file's records are appended.
    int32_t sectorTotal, wallTotal, spriteTotal;
    int32_t files;
    // Per loaded file: its name, first sector and first sprite, for messages.
    const char *names[64];
    // Both arrays hold 64 entries, which is the file limit that clipMapLoad checks before it adds
    // one.
    int32_t firstSector[64], firstSprite[64];
};

int32_t fileOfSprite(const LoadBuffers &b, int32_t sprite)
{
    // With first sprites 0, 40 and 95, sprite 50 belongs to file 1. A file without sprites shares
    // its start with the next one and is stepped over.
    int32_t f = 0;
    while (f + 1 < b.files && b.firstSprite[f + 1] <= sprite)
        f++;
    return f;
}

// Clearing the pointers makes a second call harmless, since free accepts null.
void freeBuffers(LoadBuffers &b)
{
    free(b.sectors);
    free(b.walls);
    free(b.sprites);
    b.sectors = nullptr;
    b.walls = nullptr;
    b.sprites = nullptr;
}

// Reverses each loop of more than two walls; the point fields (and their kept copies) move with the points.
void buildReversedWalls(const Wall *walls, Wall *out, int32_t wallTotal)
{
    // Starting from a full copy leaves short loops and unclosed runs in their drawn order, as the
    // loop below skips them.
    memcpy(out, walls, sizeof(Wall) * (size_t)wallTotal);
    uint8_t *seen = (uint8_t *)memoryCalloc((size_t)wallTotal + 1, 1);
    for (int32_t start = 0; start < wallTotal; start++)
    {
        if (seen[start])
            continue;
        // A loop is a run of walls whose last one points back to the first.
        int32_t end = start;
        // Relies on a loop's walls being stored consecutively, with the closing wall after the
        // starting one.
        while (end < wallTotal && walls[end].nextpoint != start)
            end++;
        if (end >= wallTotal)
        {
            seen[start] = 1;
            continue;
        }
        int32_t n = end - start + 1;
        for (int32_t i = start; i <= end; i++)
            seen[i] = 1;
        if (n <= 2)
            continue;
        for (int32_t j = 0; j < n; j++)
        {
            // Takes the edges backwards and starts each at its former end. For four points, new
            // wall 0 is old edge 3 starting at point 0, and new wall 1 is old edge 2 starting at
            // point 3.
            const Wall &edge = walls[start + (n - 1 - j)];
            const Wall &point = walls[start + (n - j) % n];
            Wall w = edge;
            w.x = point.x;
            w.y = point.y;
            writeKept(&w, KEPT_X, readKept(&point, KEPT_X));
            writeKept(&w, KEPT_Y, readKept(&point, KEPT_Y));
            w.nextpoint = (int16_t)(start + (j + 1) % n);
            out[start + j] = w;
        }
    }
    free(seen);
    // The copied links still number the walls in the old order. They are cleared here and rebuilt
    // by wallRelink in clipMapLoad.
    for (int32_t i = 0; i < wallTotal; i++)
        out[i].backwall = out[i].backsector = -1;
}

// Drops both the scratch buffers and the half-built shapes, then passes the status through so
// callers can return it directly. The fallback and madeRelative arrays are not part of the buffers
// and must be freed by the caller first.
int32_t loadFail(LoadBuffers &b, int32_t status)
{
    freeBuffers(b);
    clipMapFree();
    return status;
}

} // namespace

namespace clip
{

int16_t shapeOuterSector(int32_t shape)
{
    return clipShapeSectors[clipShapes[shape].last];
}

bool shapeInnerContains(int32_t shape, int32_t x, int32_t y)
{
    // Stops before last to leave out the outer sector, which surrounds the shape and is not part
    // of its body. The sector numbers are the clip map's, so its view must be swapped in.
    for (int32_t i = clipShapes[shape].first; i < clipShapes[shape].last; i++)
        if (sectorContainsPoint(x, y, clipShapeSectors[i]) == 1)
            return true;
    return false;
}

bool spriteHasShape(const Sprite *spr)
{
    return firstMatchingShape(spr, clipMapView.sectors) >= 0;
}

// Does not test for a shape or for distance; the caller decides that. The sprite must lie in
// spriteArray, because its index comes from pointer subtraction, and false means the queue is
// full.
bool queueShapedSprite(const Sprite *spr)
{
    if (clipSpriteQueueCount >= CLIP_MAX_QUEUE)
        return false;
    clipSpriteQueue[clipSpriteQueueCount++] = (int16_t)(spr - spriteArray);
    return true;
}

} // namespace clip

// Saving comes before loading, so one call can do both, and either pointer may be null. Sprites
// are not part of the view: spriteArray stays the level's while clip map walls are in place.
void clipMapSwapView(MapView *save, const MapView *load)
{
    if (save)
    {
        save->sectorCount = sectorCount;
        save->wallCount = wallCount;
        save->sectors = sectorArray;
        save->walls = wallArray;
    }
    if (load)
    {
        sectorCount = (int16_t)load->sectorCount;
        wallCount = (int16_t)load->wallCount;
        sectorArray = load->sectors;
        wallArray = load->walls;
    }
}

// Can be called repeatedly and before any load. It also zeroes the global sector and wall counts,
// so a level that was loaded has to be loaded again.
void clipMapFree(void)
{
    free(store.sectors);
    free(store.walls);
    free(store.reversedWalls);
    free(clipShapeSectors);
    free(clipShapeSectorMarks);
    store.sectors = nullptr;
    store.walls = nullptr;
    store.reversedWalls = nullptr;
    clipShapeSectors = nullptr;
    clipShapeSectorMarks = nullptr;
    clipShapeCount = 0;
    clipSpriteQueueCount = 0;
    fillTileTable();
    clipMapView = MapView{};
    sectorCount = 0;
    wallCount = 0;
}

// Returns 1 for every sprite that has a shape, even if it is out of reach or the queue is full, so
// that collectSprites does not add its ordinary outline as well.
int32_t clipMapQueueSprite(const Sprite *spr, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int32_t shape = firstMatchingShape(spr, clipMapView.sectors);
    if (shape < 0)
        return 0;
    Marker m = markerOf(*shapeFirstSector(shape, clipMapView.sectors));
    int64_t radius = clipShapes[shape].radius;
    // Scales the shape's radius to the sprite: radius 1000 with marker size 64 and sprite size 128
    // gives 2000. For a floor sprite ysize also stretches the plan, so the larger result counts.
    int64_t r = m.xsize ? radius * spr->xsize / m.xsize : radius;
    if ((spr->cstat & SPRITE_ALIGN_MASK) == SPRITE_ALIGN_FLOOR)
    {
        int64_t ry = m.ysize ? radius * spr->ysize / m.ysize : radius;
        if (ry > r)
            r = ry;
    }
    // Can be negative, which shrinks the box. The box from clipSlideMoveCore already includes a
    // margin of 1032, more than the 1024 taken off here.
    int64_t reach = r - 1024;
    if (clipSpriteQueueCount < CLIP_MAX_QUEUE &&
        !(spr->x < x1 - reach || spr->y < y1 - reach || spr->x > x2 + reach || spr->y > y2 + reach))
        clipSpriteQueue[clipSpriteQueueCount++] = (int16_t)(spr - spriteArray);
    return 1;
}

// Start with a negative index, then pass the previous result until -1 comes back. It reads markers
// through sectorArray, so the clip map view must be swapped in.
int32_t clipMapNextShape(const Sprite *spr, int32_t index)
{
    if (clipShapeCount <= 0 || spr->picnum < 0 || spr->picnum >= MAX_TILES)
        return -1;
    int32_t s = index < 0 ? clipMapTileShape[spr->picnum] : clipShapes[index].next;
    for (; s >= 0; s = clipShapes[s].next)
        if (alignmentMatches(s, spr, sectorArray))
            return s;
    return -1;
}

// Moves the shape's stored walls and heights to the sprite and starts the sector list with the
// shape's sectors that contain the mover. It may also switch wallArray to the reversed walls;
// restoring the level view undoes that.
void clipMapPlaceShape(int32_t shape, const Sprite *spr, int32_t *count, const WorldPosition *mover)
{
    const ClipShape &cs = clipShapes[shape];
    Marker m = markerOf(sectorArray[clipShapeSectors[cs.first]]);
    bool floorSprite = (spr->cstat & SPRITE_ALIGN_MASK) == SPRITE_ALIGN_FLOOR;
    int32_t sx = scaleOf(spr->xsize, m.xsize);
    int32_t sy, sz;
    if (floorSprite)
    {
        // A floor sprite lies flat, so its two sizes scale x and y, and heights follow the x
        // scale. For other sprites xsize scales both plan axes and ysize the height.
        sy = scaleOf(spr->ysize, m.ysize);
        sz = sx;
    }
    else
    {
        sy = sx;
        sz = scaleOf(spr->ysize, m.ysize);
    }
    int32_t fx = spr->cstat & 0x4 ? -1 : 1;
    int32_t fy = floorSprite && (spr->cstat & 0x8) ? -1 : 1;
    // The mask wraps negative differences: sprite angle 100 with marker angle 1536 gives -1436,
    // which becomes 612.
    int32_t turn = (spr->ang - m.ang) & 2047;
    // Marker bit 2 gives a shape that is still scaled and moved but neither turned nor mirrored.
    bool fixed = m.cstat & 2;
    if (fixed)
        fx = fy = 1;
    // Mirrored placement uses the reversed loops, so that every wall keeps its front side outward.
    wallArray = !fixed && fx * fy == -1 ? store.reversedWalls : store.walls;

    int32_t base = spr->z;
    // Sprite and marker disagree on bit 0x80, so their z values refer to different heights. The
    // base moves by the tile height times ysize times 2, for example 64 * 64 * 2 = 8192.
    if ((spr->cstat & 0x80) != (m.cstat & 0x80))
    {
        int32_t tileHeight = spr->picnum >= 0 && spr->picnum < MAX_TILES ? tileSizes[spr->picnum].y : 0;
        int32_t lift = tileHeight * spr->ysize * 2;
        base = spr->cstat & 0x80 ? add32(base, lift) : sub32(base, lift);
    }

    sectorListReset(-1);
    // sectorListReset leaves one entry holding -1; without this the walk would index sector -1.
    clipSectorCount = 0;
    *count = 0;
    for (int32_t i = cs.first; i <= cs.last; i++)
    {
        int16_t s = clipShapeSectors[i];
        Sector &sec = sectorArray[s];
        sec.floorz = add32((int32_t)(((int64_t)sz * readKept(&sec, KEPT_FLOOR)) >> 22), base);
        sec.ceilingz = add32((int32_t)(((int64_t)sz * readKept(&sec, KEPT_CEILING)) >> 22), base);
#if THORNVEL_GL
        if (clipMapChangeHooks.sectorChanged)
            clipMapChangeHooks.sectorChanged(s);
#endif
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            Wall &wl = wallArray[w];
            // The sign is applied after the shift, because shifting a negative number rounds down:
            // -1 at half scale gives -1, and its mirror image must be exactly 1.
            int32_t px = (int32_t)(((int64_t)sx * readKept(&wl, KEPT_X)) >> 22) * fx;
            int32_t py = (int32_t)(((int64_t)sy * readKept(&wl, KEPT_Y)) >> 22) * fy;
            if (!fixed)
            {
                int32_t out[2];
                // Points are still relative to the marker here, so turning about the origin turns
                // the shape about the sprite's position, which is added afterwards.
                geomRotatePoint(0, 0, px, py, turn, out);
                px = out[0];
                py = out[1];
            }
            wl.x = add32(px, spr->x);
            wl.y = add32(py, spr->y);
#if THORNVEL_GL
            if (clipMapChangeHooks.wallChanged)
                clipMapChangeHooks.wallChanged(w);
#endif
        }
    }
    // Containment needs every wall of a sector placed first: a shape's sectors share their points.
    for (int32_t i = cs.first; i <= cs.last; i++)
    {
        int16_t s = clipShapeSectors[i];
        // These sectors seed the walk in clipSlideMoveCore, which then spreads through the shape.
        // If none contains the mover, the shape adds no lines.
        if (sectorContainsPoint(mover->x, mover->y, s) == 1)
        {
            sectorListAdd(s);
            (*count)++;
        }
    }
}

// Returns 0 on success, -1 if nothing was loaded, 2 for a tile chained in a claimed sector, 3 for
// two outer sectors, 4 for a sector of another shape and 5 for no outer sector. It overwrites the
// level arrays, so it has to run before a level is loaded.
int32_t clipMapLoad(void)
{
    clipMapFree();
    if (clipMapList.count <= 0)
        return -1;

    LoadBuffers b{};
    b.sectors = (Sector *)memoryCalloc(MAX_SECTORS, sizeof(Sector));
    b.walls = (Wall *)memoryCalloc(MAX_WALLS, sizeof(Wall));
    b.sprites = (Sprite *)memoryCalloc(MAX_SPRITES, sizeof(Sprite));

    for (int32_t f = 0; f < clipMapList.count; f++)
    {
        const char *name = clipMapList.names[f];
        WorldPosition start{};
        int16_t angle = 0, sector = 0;
        clipMapLoading = 1;
        int result = mapLoad(name, MAP_LOAD_NO_EXTRAS, &start, &angle, &sector);
        clipMapLoading = 0;
        if (result < 0)
            continue;
        osdWriteFormatted("Loading clip map: %s\n", name);
        // The result of mapLoad is added to spriteCount to get the number of sprite slots to copy.
        int32_t sprites = spriteCount + result;
        // Checked before anything is copied; the files already merged are kept and still
        // processed.
        if (b.sectorTotal + sectorCount > MAX_SECTORS || b.wallTotal + wallCount > MAX_WALLS ||
            b.spriteTotal + sprites > MAX_SPRITES || b.files >= 64)
        {
            osdWriteFormatted("clip map: warning: exceeded limits when loading %s, aborting.\n", name);
            break;
        }
        int32_t so = b.sectorTotal, wo = b.wallTotal, po = b.spriteTotal;
        b.names[b.files] = name;
        b.firstSector[b.files] = so;
        b.firstSprite[b.files] = po;
        b.files++;
        for (int32_t i = 0; i < sectorCount; i++)
        {
            Sector s = sectorArray[i];
            // Indices in a file start at 0, so they shift by what came before: after 60 walls, a
            // firstwall of 4 becomes 64.
            s.firstwall = (int16_t)(s.firstwall + wo);
            b.sectors[so + i] = s;
        }
        for (int32_t i = 0; i < wallCount; i++)
        {
            Wall w = wallArray[i];
            w.nextpoint = (int16_t)(w.nextpoint + wo);
            // A missing neighbour must stay negative; adding the offset 60 to -1 would link to
            // wall 59.
            if (w.backwall >= 0)
            {
                w.backwall = (int16_t)(w.backwall + wo);
                w.backsector = (int16_t)(w.backsector + so);
            }
            b.walls[wo + i] = w;
        }
        for (int32_t i = 0; i < sprites; i++)
        {
            Sprite s = spriteArray[i];
            if (s.sectnum >= 0)
                s.sectnum = (int16_t)(s.sectnum + so);
            b.sprites[po + i] = s;
        }
        b.sectorTotal += sectorCount;
        b.wallTotal += wallCount;
        b.spriteTotal += sprites;
    }
    clipMapLoading = 0;
    if (b.sectorTotal == 0 || b.wallTotal == 0 || b.spriteTotal == 0)
        return loadFail(b, -1);

    // The engine's sector operations work on the level arrays while the shapes are collected.
    memcpy(sectorArray, b.sectors, sizeof(Sector) * (size_t)b.sectorTotal);
    memcpy(wallArray, b.walls, sizeof(Wall) * (size_t)b.wallTotal);
    memcpy(spriteArray, b.sprites, sizeof(Sprite) * (size_t)b.spriteTotal);
    sectorCount = (int16_t)b.sectorTotal;
    wallCount = (int16_t)b.wallTotal;

    clipShapeSectorMarks = (int16_t *)memoryAlloc(sizeof(int16_t) * (size_t)b.sectorTotal);
    // Each sector is claimed once; an outer sector may close several shapes, once per shape.
    clipShapeSectors = (int16_t *)memoryAlloc(sizeof(int16_t) * (size_t)(b.sectorTotal + CLIP_MAX_SHAPES));
    int16_t *marks = clipShapeSectorMarks;
    for (int32_t s = 0; s < sectorCount; s++)
    {
        marks[s] = MARK_UNCLAIMED;
        // One wall without a neighbour is enough to make a sector outer.
        for (int32_t w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
            if (wallArray[w].backsector < 0)
                marks[s] = MARK_OUTER;
    }
    // Two outer sectors are never one shape: the wall between them is cut.
    for (int32_t s = 0; s < sectorCount; s++)
    {
        if (marks[s] != MARK_OUTER)
            continue;
        for (int32_t w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
        {
            Wall &wl = wallArray[w];
            if (wl.backsector >= 0 && marks[wl.backsector] == MARK_OUTER)
            {
                if (wl.backwall >= 0)
                    wallArray[wl.backwall].backwall = wallArray[wl.backwall].backsector = -1;
                wl.backwall = wl.backsector = -1;
            }
        }
    }

    // Kept apart from clipMapTileShape until every marker is done, so a tile's own shape wins
    // whatever the order of the markers.
    int16_t *fallback = (int16_t *)memoryAlloc(sizeof(int16_t) * MAX_TILES);
    for (int32_t i = 0; i < MAX_TILES; i++)
        fallback[i] = -1;
    // An outer sector can serve several shapes and its walls are then visited again. By that time
    // their tag bytes hold kept coordinates, so each wall's tags may be read just once.
    uint8_t *madeRelative = (uint8_t *)memoryCalloc((size_t)wallCount, 1);
    int32_t queued = 0;
    for (int32_t i = 0; i < b.spriteTotal; i++)
    {
        const Sprite &mk = spriteArray[i];
        if (mk.statnum > MAX_STATUS - 1)
            break;
        // Sprites in outer sectors are no markers, so a shape starts from an inner sector.
        if (mk.picnum < 1 || mk.picnum >= MAX_TILES || mk.sectnum < 0 || mk.sectnum >= sectorCount ||
            marks[mk.sectnum] == MARK_OUTER)
            continue;
        int32_t file = fileOfSprite(b, i);
        const char *fileName = b.names[file];
        int32_t fileSprite = i - b.firstSprite[file];
        if (clipShapeCount >= CLIP_MAX_SHAPES)
        {
            osdWriteFormatted("warning: reached max clip map number %d, not processing any more\n", CLIP_MAX_SHAPES);
            break;
        }
        int32_t shape = clipShapeCount;
        int16_t previous = clipMapTileShape[mk.picnum];
        // Stops a second marker of the same tile in a sector already taken. A marker of a tile
        // without a shape gets past this and fails in claim with status 4.
        if (previous >= 0 && marks[mk.sectnum] != MARK_UNCLAIMED)
        {
            int16_t other = marks[mk.sectnum] & 0xFF;
            osdWriteFormatted("clip map \"%s\": error: tried to chain picnum %d (sprite %d) in sector %d which "
                              "already belongs to picnum %d.\n",
                              fileName, mk.picnum, fileSprite, mk.sectnum - b.firstSector[file],
                              other < clipShapeCount ? clipShapes[other].picnum : -1);
            free(fallback);
            free(madeRelative);
            return loadFail(b, 2);
        }
        if (!(mk.cstat & 2) && mk.ang != 512 && mk.ang != 1536)
            osdWriteFormatted("clip map \"%s\": warning: sprite %d pointing neither northward nor southward. %s will "
                              "be wrong.\n",
                              fileName, fileSprite,
                              (mk.cstat & SPRITE_ALIGN_MASK) == SPRITE_ALIGN_FLOOR ? "Scaling and flipping"
                                                                                   : "X-flipping");

        // The shape's sectors, breadth first from the marker's sector; its outer sector comes last.
        int32_t first = queued;
        int32_t outer = -1;
        int32_t status = 0;
        // Sorts one reached sector: free ones join the shape, the outer one is remembered, and a
        // second outer sector or another shape's sector sets the status that ends the search.
        auto claim = [&](int32_t s)
        {
            if (marks[s] == MARK_UNCLAIMED)
            {
                marks[s] = (int16_t)shape;
                clipShapeSectors[queued++] = (int16_t)s;
            }
            else if (marks[s] == MARK_OUTER)
            {
                if (outer < 0)
                    outer = s;
                else if (outer != s)
                {
                    osdWriteFormatted("clip map \"%s\": error: encountered more than one outer sector (%d and %d) "
                                      "for sprite %d.\n",
                                      fileName, outer - b.firstSector[file], s - b.firstSector[file], fileSprite);
                    status = 3;
                }
            }
            else if (marks[s] != shape)
            {
                osdWriteFormatted("clip map \"%s\": error: encountered sector %d belonging to index %d while "
                                  "collecting sectors for sprite %d (index %d).\n",
                                  fileName, s - b.firstSector[file], marks[s], fileSprite, shape);
                status = 4;
            }
        };
        claim(mk.sectnum);
        // The array tail serves as the search queue, with claim extending queued while q advances.
        // The outer sector is not queued, so the search does not spread through it into other
        // shapes.
        for (int32_t q = first; q < queued && !status; q++)
        {
            const Sector &sec = sectorArray[clipShapeSectors[q]];
            for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount && !status; w++)
                if (wallArray[w].backsector >= 0)
                    claim(wallArray[w].backsector);
        }
        if (!status && outer < 0)
        {
            osdWriteString("clip map: INTERNAL ERROR: outersect==-1!\n");
            status = 5;
        }
        if (status)
        {
            free(fallback);
            free(madeRelative);
            return loadFail(b, status);
        }
        // The outer sector keeps its MARK_OUTER mark, which lets later shapes close with it too.
        clipShapeSectors[queued++] = (int16_t)outer;
        int32_t last = queued - 1;

        int64_t radius = 0;
        for (int32_t q = first; q <= last; q++)
        {
            int16_t s = clipShapeSectors[q];
            Sector &sec = sectorArray[s];
            writeKept(&sec, KEPT_FLOOR, sub32(sec.floorz, mk.z));
            writeKept(&sec, KEPT_CEILING, sub32(sec.ceilingz, mk.z));
            for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
            {
                Wall &wl = wallArray[w];
                if (!madeRelative[w])
                {
                    // The tags name the tiles that fall back to this shape; they are overwritten just below.
                    int32_t lo = wl.lotag, hi = wl.hitag;
                    if (lo > 0 && hi > 0 && lo != hi)
                    {
                        int32_t from = lo < hi ? lo : hi, to = lo < hi ? hi : lo;
                        // Tags 100 and 103 set tiles 100, 101 and 102. A later shape replaces an
                        // earlier one's entries.
                        for (int32_t t = from; t < to && t < MAX_TILES; t++)
                            fallback[t] = (int16_t)shape;
                    }
                    else if ((lo > 0) != (hi > 0))
                    {
                        int32_t t = lo > 0 ? lo : hi;
                        if (t < MAX_TILES)
                            fallback[t] = (int16_t)shape;
                    }
                    madeRelative[w] = 1;
                }
                int32_t rx = sub32(wl.x, mk.x), ry = sub32(wl.y, mk.y);
                writeKept(&wl, KEPT_X, rx);
                writeKept(&wl, KEPT_Y, ry);
                // The outer sector's walls only enclose the shape, so they do not add to its
                // radius.
                if (q == last)
                    continue;
                int64_t d;
                // An unturned shape needs just its larger axis offset, 400 for a point at (300,
                // 400). One that turns can bring that point onto an axis, so it needs the full
                // distance, 500.
                if (mk.cstat & 2)
                    d = abs64(rx) > abs64(ry) ? abs64(rx) : abs64(ry);
                else
                {
                    uint64_t v = (uint64_t)((int64_t)rx * rx) + (uint64_t)((int64_t)ry * ry);
                    d = geomSqrt(v > UINT32_MAX ? UINT32_MAX : (uint32_t)v);
                }
                if (d > radius)
                    radius = d;
            }
        }
        // The first sector keeps the marker's values.
        Sector &fs = sectorArray[clipShapeSectors[first]];
        // These fields lie outside the bytes of the kept heights, so the first sector can hold
        // both. markerOf reads them back.
        fs.floorpalnum = mk.xsize;
        fs.floorxpan = mk.ysize;
        fs.ceilingshade = mk.xoffset;
        fs.floorshade = mk.yoffset;
        fs.hitag = (int16_t)mk.cstat;
        fs.extra = mk.ang;

        ClipShape &cs = clipShapes[shape];
        cs.first = (int16_t)first;
        cs.last = (int16_t)last;
        cs.picnum = mk.picnum;
        cs.next = previous;
        cs.radius = (int32_t)(radius > INT32_MAX ? INT32_MAX : radius);
        clipMapTileShape[mk.picnum] = (int16_t)shape;
        clipShapeCount++;
    }
    for (int32_t t = 0; t < MAX_TILES; t++)
        if (clipMapTileShape[t] < 0 && fallback[t] >= 0)
            clipMapTileShape[t] = fallback[t];
    free(fallback);
    free(madeRelative);

    store.sectors = (Sector *)memoryAlloc(sizeof(Sector) * (size_t)sectorCount);
    store.walls = (Wall *)memoryAlloc(sizeof(Wall) * (size_t)wallCount);
    store.reversedWalls = (Wall *)memoryAlloc(sizeof(Wall) * (size_t)wallCount);
    memcpy(store.sectors, sectorArray, sizeof(Sector) * (size_t)sectorCount);
    memcpy(store.walls, wallArray, sizeof(Wall) * (size_t)wallCount);
    buildReversedWalls(store.walls, store.reversedWalls, wallCount);
    {
        MapView level;
        MapView reversed = {sectorCount, wallCount, store.sectors, store.reversedWalls};
        // wallRelink works on the global arrays, so the reversed walls are swapped in for it and
        // the level arrays put back afterwards.
        clipMapSwapView(&level, &reversed);
        for (int32_t s = 0; s < sectorCount; s++)
            for (int32_t w = sectorArray[s].firstwall; w < sectorArray[s].firstwall + sectorArray[s].wallcount; w++)
                wallRelink((int16_t)w, (int16_t)s);
        clipMapSwapView(nullptr, &level);
    }
    clipMapView = MapView{sectorCount, wallCount, store.sectors, store.walls};
    int32_t files = b.files;
    freeBuffers(b);
    // The level arrays still hold clip map data; zero counts and fresh sprite lists keep it from
    // being taken for a level.
    sectorCount = 0;
    wallCount = 0;
    spriteListsInit();
    if (files > 0)
        osdWriteFormatted("Loaded clip map%s.\n", files > 1 ? "s" : "");
    return 0;
}
