// The 3D view pass: frame set-up, the sector scan into segments and bunches, bunch ordering and drawing, flats.
#include "drawrooms.h"

#include "baselayer.h"
#include "divide.h"
#include "drawloops.h"
#include "engine.h"
#include "tiles.h"
#include "frame.h"
#include "geometry.h"
#include "hooks.h"
#include "mirror.h"
#include "osd.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "sectorquery.h"
#include "sky.h"
#include "slopes.h"
#include "stacksector.h"
#include "tables.h"
#include "util.h"
#include "wrap32.h"

#include <cstdlib>
#include <cstring>

// Renders one view of the map in software, front to back, by narrowing a range of open rows for
// each screen column. drawrooms sets up the view and tables and starts the scan; renderScanSector
// projects sector walls into segments and chains neighbouring ones into bunches. The main loop
// then picks a bunch that none of the others is found to hide, and renderDrawBunch draws its
// ceiling, floor and walls, narrows columnBounds, and scans the sectors behind its portals, which
// appends further bunches. The pass ends when the bunch list is empty or the count of open columns
// reaches zero. Everything communicates through these globals, so set-up, scan, choice and drawing
// must keep this order.
WallSegmentArrays wallSegments;
int16_t renderSegmentCount = 0;
WallBunchArrays wallBunches;
int16_t renderBunchCount = 0;
// Marks for one round of the choice: the main loop clears the first n entries and sets one when
// its bunch is settled, either beaten by the closest or the closest itself. Drawn bunches are
// removed from the list instead of being marked here.
uint8_t renderBunchDone[MAX_WALL_BUNCHES];
// One bit per sector: sector 13 is byte 1, bit 5. A bit is set when a sector is scanned or pushed
// on the scan stack, so a sector reached through several portals gets its segments added once.
uint8_t renderSectorSeen[MAX_SECTORS / 8];
// Starts at the view width and drops by one when a column's upper row passes its lower one. Code
// that narrows a column must first check that it was still open, or the same column is counted
// twice and the view ends early.
int16_t renderColumnsOpen = 0;
int32_t renderFrameClean = 1;
uint8_t *renderFrameOffset = nullptr;
uint8_t showInvisibleSprites = 0;

// Indexed by view column. For the bunch being drawn the first two hold the rows of its own
// sector's ceiling and floor; columnTop and columnBottom hold the neighbour's floor and ceiling
// rows while a step is drawn.
int16_t *ceilingBounds = nullptr, *floorBounds = nullptr, *columnTop = nullptr, *columnBottom = nullptr;
int32_t *columnTexU = nullptr, *columnScale = nullptr;
float *columnScaleFloat = nullptr;
int32_t renderSpriteColumnsFlag = 0;

// For each row, the column where the flat span now open on it began. planeColumn writes it when a
// row enters, since the emit call passes just the right end.
int32_t *planeRowStartColumn = nullptr;
int32_t planeRowCenter = 0;
int32_t *planeRowDistance = nullptr, *planeRowStep = nullptr;
int32_t *renderDistanceRecip = nullptr;
int32_t renderNearLimit = 0;

int16_t renderMaskedWallList[MAX_MASKED_WALLS];
int16_t renderMaskedWallCount = 0;
// A record of kind 0 carries no rows. Kinds 1 and 2 point by start into renderSpriteClipValues, at
// a copy of the upper or the lower bounds over the segment's columns.
SpriteClipRecord renderSpriteClipList[MAX_SPRITE_CLIP_RECORDS];
int32_t renderSpriteClipCount = 0;
int16_t *renderSpriteClipValues = nullptr;
int32_t renderSpriteClipValueCount = 0;
int32_t renderSpriteClipCapacity = 0;

int32_t renderStackActive = 0;
int32_t renderStackSide = -1;
// Level 8 is the main view, whose column bounds come from the window. Other levels take theirs
// from the rows saved for renderStackGroup.
int32_t renderStackLevel = 8;
int32_t renderStackGroup = -1;
int32_t renderStackCollectSprites = 1;
int32_t renderStackScanQuick = 0;
int32_t renderStackMaskPass = 0;
int32_t renderStackMaskPassUsed = 0;
// Rows of group g start at g * width, so a buffer entry depends on the current view width. The
// valid bit of a group tells whether its rows have been reset and may be widened.
int16_t *renderStackGroupTop = nullptr, *renderStackGroupBottom = nullptr;
int32_t renderStackGroupCapacity = 0;
uint8_t renderStackGroupBoundsValid[256 / 8];
uint8_t renderStackDrawnSectors[MAX_SECTORS / 8];

// Signed height between eye and plane, which drawFlatPlane must store before it calls
// renderSetupPlaneTexture, because the texture steps are multiplied by it. For planes that
// renderDrawBunch lets through it is zero or negative on both sides.
int64_t renderPlaneZDelta = 0;
// Both hooks start with the built-in drawers. renderDrawBunch checks them for null and then leaves
// that plane undrawn.
void (*renderDrawSlopedPlaneHook)(int32_t x1, int32_t x2, int32_t sector, int32_t floor) = renderDrawSlopedPlane;
void (*renderDrawSkyHook)(int32_t floor, int32_t bunch) = renderDrawSky;

namespace
{

constexpr int32_t VOXEL_RECIP_ENTRIES = 131072;
constexpr int32_t VOXEL_RECIP_CACHE = 3;

// One cached table for one view width. The stamp is given when the table is filled, so the entry
// replaced is the one filled longest ago, and unused entries with stamp 0 go first.
struct VoxelRecipEntry
{
    int32_t *table;
    int32_t width;
    int32_t stamp;
};

// Sizes of the work arrays (per mode set, grown on demand) and the caches of the per-frame tables.
struct SceneState
{
    int32_t columnCapacity; // entries of the per-column arrays
    int32_t rowCapacity;    // entries of planeRowStartColumn
    int32_t planeCapacity;  // entries of the plane row tables
    int32_t lastAspect;     // plane tables built for this xyAspect and target height (-1: rebuild)
    int32_t lastHeight;
    int32_t lastVoxelWidth;
    VoxelRecipEntry voxelRecips[VOXEL_RECIP_CACHE];
    int32_t voxelStamp;
    int32_t rotateCandidate; // next free-tile search start for rotated wall tiles
    int16_t scanStack[SCAN_STACK_SIZE];
    uint8_t *planeScratch; // a tile smaller than its size class, repeated to fill it
    int32_t planeScratchSize;
};
// The -1 values match no real aspect, height or width, so the first view builds its tables. The
// search for free tiles starts at 30703 and runs downwards.
SceneState scene = {0, 0, 0, -1, -1, -1, {}, 0, 30703, {}, nullptr, 0};

// Replaces the array instead of growing it: the old contents are lost, the new entries are zero,
// and a copy of the old pointer kept elsewhere no longer points at live memory.
template <typename T> void resizeArray(T **array, int32_t count)
{
    free(*array);
    *array = (T *)memoryAllocAligned((size_t)count * sizeof(T));
    memset(*array, 0, (size_t)count * sizeof(T));
}

// The seven arrays share one capacity, so a further per-column array has to be resized here as
// well. A narrower view keeps the larger arrays.
void ensureColumns(int32_t width)
{
    if (width <= scene.columnCapacity)
        return;
    resizeArray(&ceilingBounds, width);
    resizeArray(&floorBounds, width);
    resizeArray(&columnTop, width);
    resizeArray(&columnBottom, width);
    resizeArray(&columnTexU, width);
    resizeArray(&columnScale, width);
    resizeArray(&columnScaleFloat, width);
    scene.columnCapacity = width;
}

// The plane row tables hold four entries per row of height, so a height of 200 needs 800. They
// have their own capacity, apart from the one of planeRowStartColumn.
void ensureRows(int32_t height)
{
    if (height > scene.rowCapacity)
    {
        resizeArray(&planeRowStartColumn, height);
        scene.rowCapacity = height;
    }
    if (4 * height > scene.planeCapacity)
    {
        resizeArray(&planeRowDistance, 4 * height);
        resizeArray(&planeRowStep, 4 * height);
        scene.planeCapacity = 4 * height;
        // The fresh tables are all zero, so the remembered aspect must go, or buildPlaneRowTables
        // could take them for finished.
        scene.lastAspect = -1;
    }
}

inline bool sectorSeen(int32_t s)
{
    return renderSectorSeen[s >> 3] & (1 << (s & 7));
}
inline void markSectorSeen(int32_t s)
{
    renderSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
}

void addClipRecord(int32_t segment, uint8_t kind, int32_t start)
{
    // A full list loses records, which only loosens the clipping of sprites.
    if (renderSpriteClipCount >= MAX_SPRITE_CLIP_RECORDS)
        return;
    SpriteClipRecord &r = renderSpriteClipList[renderSpriteClipCount++];
    r.segment = segment;
    r.kind = kind;
    r.start = start;
}

// Copies the rows of x1 to x2, both included, because columnBounds goes on narrowing as nearer
// walls are drawn. Both limits are tested before anything is stored, so a record cannot exist
// without its values.
void addClipValues(int32_t segment, uint8_t kind, const int16_t *values, int32_t x1, int32_t x2)
{
    if (renderSpriteClipValueCount + (x2 - x1 + 1) >= renderSpriteClipCapacity ||
        renderSpriteClipCount >= MAX_SPRITE_CLIP_RECORDS)
        return;
    addClipRecord(segment, kind, renderSpriteClipValueCount);
    for (int32_t x = x1; x <= x2; x++)
        renderSpriteClipValues[renderSpriteClipValueCount++] = values[x];
}

// ---- step 1 to 4: frame set-up ----

void buildPlaneRowTables(void)
{
    // The entries are reciprocals of the row's distance from c, scaled by 2^28, and steps derived
    // from them. With height 200, planeRowCenter is 400 and c is 399, so row 403 gets 2^28 / 4 =
    // 67108864. The result depends on aspect and height alone, which is why these two decide
    // whether to rebuild.
    int32_t height = frameTarget.height;
    if (viewWindow.xyAspect == scene.lastAspect && height == scene.lastHeight)
        return;
    scene.lastAspect = viewWindow.xyAspect;
    scene.lastHeight = height;
    int32_t j = (int32_t)((uint32_t)viewWindow.xyAspect * 320u);
    planeRowCenter = (4 * height) >> 1;
    int32_t c = planeRowCenter - 1;
    // At row c the divisor i - c would be zero, so the loop skips it and the row gets a fixed
    // step, twice that of its direct neighbours.
    planeRowStep[c] = (int32_t)renderDivide((int64_t)1 << 49, j);
    for (int32_t i = 0; i <= 4 * height - 2; i++)
    {
        if (i == c)
            continue;
        planeRowDistance[i] = (int32_t)renderDivide((int64_t)1 << 28, i - c);
        int64_t d = planeRowDistance[i] < 0 ? -(int64_t)planeRowDistance[i] : planeRowDistance[i];
        planeRowStep[i] = (int32_t)renderDivide(d << 20, j);
    }
}

// Gives the current width a table of width * 2^20 / i, so that later code can look a quotient up
// instead of dividing. For width 640 entry 1000 is 671088. Tables of up to three widths are kept,
// so switching between a few view sizes does not refill 131071 entries each time.
void buildVoxelRecips(void)
{
    int32_t width = viewWindow.width;
    if (width == scene.lastVoxelWidth)
        return;
    if (voxelMipData[0][0] || stackGroupCount > 0)
    {
        VoxelRecipEntry *entry = nullptr;
        for (VoxelRecipEntry &e : scene.voxelRecips)
            if (e.table && e.width == width)
                entry = &e;
        if (!entry)
        {
            entry = &scene.voxelRecips[0];
            for (VoxelRecipEntry &e : scene.voxelRecips)
                if (e.stamp < entry->stamp)
                    entry = &e;
            if (!entry->table)
                entry->table = (int32_t *)memoryCalloc(VOXEL_RECIP_ENTRIES, sizeof(int32_t));
            entry->stamp = ++scene.voxelStamp;
            entry->width = width;
            for (int32_t i = 1; i < VOXEL_RECIP_ENTRIES; i++)
                entry->table[i] = (int32_t)(((int64_t)width << 20) / i);
        }
        renderDistanceRecip = entry->table;
        renderNearLimit = width * 2100;
    }
    scene.lastVoxelWidth = width;
}

// Gives the tile of each wall with cstat 0x1000 a rotated partner in an unused tile slot. Tiles
// already linked in either direction are passed over, so a tile shared by many walls is handled
// once. The links and the size are set before the slot is loaded.
void prepareRotatedWallTiles(void)
{
    for (int32_t w = 0; w < wallCount; w++)
    {
        const Wall &wall = wallArray[w];
        if (!(wall.cstat & 0x1000) || wall.picnum < 0 || wall.picnum >= MAX_TILES)
            continue;
        int32_t t = wall.picnum + renderTileAnimOffset(wall.picnum, 16384);
        if (t < 0 || t >= MAX_TILES || renderTileRotated(t) != -1 || renderTileRotationSource(t) != -1)
            continue;
        int32_t found = -1;
        // A slot with zero width and height counts as free. The search goes on from the last slot
        // found, so slots above it are not looked at again; once nothing is found the candidate
        // stays at -1 and later walls get no partner.
        for (int32_t i = scene.rotateCandidate; i >= 0; i--)
            if (renderTileWidth(i) == 0 && renderTileHeight(i) == 0)
            {
                found = i;
                break;
            }
        scene.rotateCandidate = found;
        if (found < 0)
            return;
        renderTileSetRotation(t, found, renderTileRotationSource(t));
        renderTileSetRotation(found, renderTileRotated(found), t);
        renderTileSetSize(found, renderTileWidth(t), renderTileHeight(t));
        renderTileLoad(found);
    }
}

// ---- the sector scan ----

inline void toViewSpace(int32_t px, int32_t py, int32_t out[2])
{
    // Moves the point to the camera's origin and rotates it: out[0] is the sideways position and
    // out[1] the depth. The differences are taken in 64 bits so that far apart map coordinates do
    // not wrap.
    int64_t dx = (int64_t)px - renderView.x, dy = (int64_t)py - renderView.y;
    out[0] = (int32_t)((dy * renderView.cosAngle - dx * renderView.sinAngle) >> 6);
    out[1] = (int32_t)((dx * renderView.cosRange + dy * renderView.sinRange) >> 6);
}

// Passes the sector's sprites to the sprite list, leaving out those that cannot show: hidden ones,
// unless showInvisibleSprites is set, those with a zero size, and those facing or placed the wrong
// way. A non-zero answer from renderStackAddSprite ends the sector's list early.
void offerSprites(int16_t sector)
{
    for (int32_t i = spriteLists.sectorHead[sector]; i >= 0; i = spriteLists.sectorNext[i])
    {
        const Sprite &sp = spriteArray[i];
        if ((sp.cstat & 0x8000) && !showInvisibleSprites)
            continue;
        if (sp.xsize == 0 || sp.ysize == 0)
            continue;
        int64_t dx = (int64_t)sp.x - renderView.x, dy = (int64_t)sp.y - renderView.y;
        if ((sp.cstat & 0x30) == 0)
        {
            // The dot product with the view direction is zero or negative for a sprite beside or
            // behind the camera.
            if (dx * renderView.cosAngle + dy * renderView.sinAngle <= 0)
                continue;
        }
        else if ((sp.cstat & 0x70) == 0x50)
        {
            // A turn has 2048 steps, so adding 512 turns the sine into a cosine; angle 1900 reads
            // entry 364 after the mask. The dot product of the sprite's direction with the vector
            // to the camera is positive just when the camera is on its front side.
            int64_t c = SineTable[(sp.ang + 512) & 2047], s = SineTable[sp.ang & 2047];
            if ((int32_t)((-dx * c + -dy * s) >> 6) <= 0)
                continue;
        }
        if (renderStackAddSprite((int16_t)i, sector))
            break;
    }
}

// ---- flat planes ----

// Emits the rows of the previous column's interval that the new one does not cover, and records the starts of
// rows that enter; then moves the mapping one column right.
struct PlaneSpanWalk
{
    int32_t top, bottom; // interval of the previous column, bottom exclusive
    // xr is the last column of the span and belongs to it.
    void (*emit)(int32_t xr, int32_t y);
};

// Compares the row interval of column x with that of the column before. If the old rows are 10 to
// 19 and the new ones 12 to 24, rows 10 and 11 are emitted up to x - 1, rows 20 to 24 start at x,
// and rows 12 to 19 just stay open. Intervals that do not meet close all old rows and open all new
// ones.
void planeColumn(PlaneSpanWalk &walk, int32_t x, int32_t t, int32_t b)
{
    // The rows index planeRowStartColumn, so they are clamped to the view first. An inverted
    // interval becomes an empty one, which the loops below rely on.
    if (t < 0)
        t = 0;
    if (b > viewWindow.height)
        b = viewWindow.height;
    if (b < t)
        b = t;
    int32_t pt = walk.top, pb = walk.bottom;
    // Only the rows between the old and the new ends are touched.
    for (int32_t y = pt, end = pb < t ? pb : t; y < end; y++)
        walk.emit(x - 1, y);
    for (int32_t y = pt > b ? pt : b; y < pb; y++)
        walk.emit(x - 1, y);
    for (int32_t y = t, end = b < pt ? b : pt; y < end; y++)
        planeRowStartColumn[y] = x;
    for (int32_t y = t > pb ? t : pb; y < b; y++)
        planeRowStartColumn[y] = x;
    walk.top = t;
    walk.bottom = b;
    // The mapping's 32-bit accumulators wrap.
    planeMapping.x2c = (int32_t)((uint32_t)planeMapping.x2c + (uint32_t)planeMapping.y2c);
    planeMapping.y1c = (int32_t)((uint32_t)planeMapping.y1c + (uint32_t)planeMapping.x1c);
}

// Draws one ceiling (side 0) or floor (side 1) over the whole bunch as horizontal spans. It reads
// the open rows in columnBounds, so it has to run before the bunch's walls narrow them.
void drawFlatPlane(int32_t bunch, int32_t side)
{
    int32_t first = wallBunches.first[bunch];
    int32_t s = wallSegments.sector[first];
    const Sector &sec = sectorArray[s];
    int32_t x1 = wallSegments.x1[first], x2 = wallSegments.x2[wallBunches.last[bunch]];
    renderPlaneZDelta = side ? (int64_t)renderView.z - sec.floorz : (int64_t)sec.ceilingz - renderView.z;
    int16_t tile = side ? sec.floorpicnum : sec.ceilingpicnum;
    int8_t shade = side ? sec.floorshade : sec.ceilingshade;
    uint16_t flags = side ? sec.floorflags : sec.ceilingflags;
    uint8_t xpan = side ? sec.floorxpan : sec.ceilingxpan, ypan = side ? sec.floorypan : sec.ceilingypan;
    uint8_t pal = side ? sec.floorpalnum : sec.ceilingpalnum;
    if (renderSetupPlaneTexture(&sec, &sec.visibility, tile, shade, flags, xpan, ypan, x1))
        return;
    // The sector's palette is taken when it has a shade table; otherwise the palette already in
    // surfaceDraw stays. If that one has no table either, the plane is not drawn.
    if (renderShadeTable(pal))
        surfaceDraw.pal = pal;
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!table)
        return;
    setupSpanShadeBase(table);

    PlaneSpanWalk walk = {0, 0, renderSpan};
    // Mode 0 draws solid spans and 0x80 spans with holes. Modes 0x100 and 0x180 also select a
    // blend table, with 1 as second argument for 0x180.
    int32_t mode = surfaceDraw.orientation & 0x180;
    if (mode)
    {
        walk.emit = renderSpanMasked;
        if (mode & 0x100)
            renderSelectBlendTable(0, mode == 0x180 ? 1 : 0);
    }
    const int16_t *upper = columnBounds.upper, *lower = columnBounds.lower;
    const int32_t height = viewWindow.height;
    // The plane's rows in a column, end excluded: a ceiling runs from the top of the open rows
    // down to the ceiling line, a floor from the floor line to the bottom of the open rows.
    auto bounds = [&](int32_t x, int32_t *t, int32_t *b)
    {
        if (side == 0)
        {
            *t = upper[x];
            *b = ceilingBounds[x] < lower[x] ? ceilingBounds[x] : lower[x];
        }
        else
        {
            *t = floorBounds[x] > upper[x] ? floorBounds[x] : upper[x];
            *b = lower[x];
        }
    };
    for (int32_t x = x1; x <= x2; x++)
    {
        int32_t t, b;
        bounds(x, &t, &b);
        if (walk.top == walk.bottom)
        {
            // No rows open: a run of columns without rows of their own (as planeColumn clamps them) emits and
            // starts nothing, whatever ends the empty walk keeps, and only advances the mapping.
            int32_t start = x;
            while ((b > height ? height : b) <= (t < 0 ? 0 : t))
            {
                if (++x > x2)
                    break;
                bounds(x, &t, &b);
            }
            // If columns 40 to 46 have no rows and 47 has some, n is 7. Adding seven steps at once
            // gives the same wrapped 32-bit value as seven single additions, and planeColumn then
            // adds the step of column 47 itself.
            uint32_t n = (uint32_t)(x - start);
            planeMapping.x2c = (int32_t)((uint32_t)planeMapping.x2c + n * (uint32_t)planeMapping.y2c);
            planeMapping.y1c = (int32_t)((uint32_t)planeMapping.y1c + n * (uint32_t)planeMapping.x1c);
            if (x > x2)
                break;
        }
        planeColumn(walk, x, t, b);
    }
    // Rows still open after the last column have no later column to close them, so their spans end
    // at x2.
    for (int32_t y = walk.top; y < walk.bottom; y++)
        walk.emit(x2, y);
    Net_KeepAlive();
}

// ---- bunch drawing ----

inline void closeColumn(int32_t x)
{
    // The values 1 and 0 are the mark of a closed column, upper greater than lower. The caller
    // must pass a column that is still open, since the count drops without a test.
    columnBounds.upper[x] = 1;
    columnBounds.lower[x] = 0;
    renderColumnsOpen--;
}

// Inside a stacked-sector level, a plane already drawn by the first pass is not drawn again.
bool planeSkipped(int32_t s, uint16_t flags)
{
    return r_stack_nomaskpass && renderStackLevel != 8 && (flags & 0x100) && renderStackMaskPass != 1 &&
           (renderStackDrawnSectors[s >> 3] & (1 << (s & 7)));
}

// The collection pass: widens each visible stacked side's saved bounds by the bunch's open rows.
void stackCollectBounds(int32_t s, int32_t x1b, int32_t x2b, int32_t st1, int32_t st2)
{
    // The saved rows are the union of what the bunches of a group leave visible, so the later pass
    // for that group can start from them. The flag tests on st1 and st2 are those by which
    // renderDrawBunch leaves a plane out.
    int32_t width = viewWindow.width;
    for (int32_t side = 0; side < 2; side++)
    {
        int32_t g = stackGetSectorGroup(s, side);
        if (g < 0 || g >= 256)
            continue;
        if (renderStackLevel != 8 && renderStackSide != side)
            continue;
        if (side == 0 && (st1 & 3) == 3)
            continue;
        if (side == 1 && (st2 & 12) == 12)
            continue;
        // The buffers are sized for the map's groups when the view starts.
        if ((int64_t)(g + 1) * width > renderStackGroupCapacity)
            continue;
        int16_t *top = renderStackGroupTop + g * width, *bottom = renderStackGroupBottom + g * width;
        // The first bunch of a group resets its rows to an inverted range, so the minimum and
        // maximum below take over the first real values. With height 200 a column starts as 200
        // and 0, and open rows 50 to 80 make it 50 and 80. A column no bunch touches stays
        // inverted, and drawrooms counts it as closed.
        if (!(renderStackGroupBoundsValid[g >> 3] & (1 << (g & 7))))
        {
            renderStackGroupBoundsValid[g >> 3] |= (uint8_t)(1 << (g & 7));
            for (int32_t x = 0; x < width; x++)
            {
                top[x] = (int16_t)viewWindow.height;
                bottom[x] = 0;
            }
        }
        for (int32_t x = x1b; x <= x2b; x++)
        {
            int16_t up = columnBounds.upper[x], low = columnBounds.lower[x];
            if (side == 0)
            {
                int16_t b = ceilingBounds[x] < low ? ceilingBounds[x] : low;
                top[x] = up < top[x] ? up : top[x];
                bottom[x] = b > bottom[x] ? b : bottom[x];
            }
            else
            {
                int16_t t = up > floorBounds[x] ? up : floorBounds[x];
                top[x] = t < top[x] ? t : top[x];
                bottom[x] = low > bottom[x] ? low : bottom[x];
            }
        }
    }
}

// Draws the segment's columns between the two row arrays with the prepared surface.
void drawWallPart(int32_t z, const Wall &w, const int16_t *top, const int16_t *bottom)
{
    // The caller must have run renderSetupWallTexture and renderSetupWallColumns for this surface,
    // because what is prepared here builds on their results.
    renderComputeWallColumns(z, &w.cstat, w.xtexscale);
    renderDrawWallColumns(wallSegments.x1[z], wallSegments.x2[z], top, bottom, columnScale, columnTexU);
}

// Draws a wall from ceiling to floor and then closes its columns. A one-way wall with a neighbour
// uses maskpicnum and starts its texture from the neighbour's ceiling. Since the columns are
// closed here, it must come after any steps of the same wall.
void drawSolidWall(int32_t z, int32_t wallIndex, const Sector &sec, const Sector *back, bool oneWay)
{
    const Wall &w = wallArray[wallIndex];
    int32_t x1 = wallSegments.x1[z], x2 = wallSegments.x2[z];
    if (oneWay && back)
    {
        renderSetupWallTexture(&w, w.maskpicnum);
        renderSetupWallColumns(&w, sec.visibility, back->ceilingz, sec.ceilingz);
    }
    else
    {
        renderSetupWallTexture(&w, w.picnum);
        renderSetupWallColumns(&w, sec.visibility, sec.ceilingz, sec.floorz);
    }
    drawWallPart(z, w, ceilingBounds, floorBounds);
    int16_t *upper = columnBounds.upper, *lower = columnBounds.lower;
    // Heights grow downwards, so a smaller view z is above. An eye above the ceiling or below the
    // floor can still look past the wall into a linked sector, so the rows on that side stay open.
    // With open rows 0 to 199 and the ceiling line at 120, lower becomes 120 and the column is not
    // closed.
    bool ceilingLink = renderView.z < sec.ceilingz && stackWallNextSector(wallIndex, 0) >= 0;
    bool floorLink = renderView.z > sec.floorz && stackWallNextSector(wallIndex, 1) >= 0;
    for (int32_t x = x1; x <= x2; x++)
    {
        // A column closed earlier is skipped so that it is not taken off the count again.
        if (upper[x] > lower[x])
            continue;
        if (ceilingLink)
        {
            if (ceilingBounds[x] < lower[x])
                lower[x] = ceilingBounds[x];
            if (upper[x] > lower[x])
                renderColumnsOpen--;
        }
        else if (floorLink)
        {
            if (floorBounds[x] > upper[x])
                upper[x] = floorBounds[x];
            if (upper[x] > lower[x])
                renderColumnsOpen--;
        }
        else
            closeColumn(x);
    }
    addClipRecord(z, 0, 0);
}

// The test is strict: a column with upper equal to lower is still in renderColumnsOpen, but offers
// no row to see through.
bool anyColumnOpen(int32_t x1, int32_t x2)
{
    for (int32_t x = x1; x <= x2; x++)
        if (columnBounds.upper[x] < columnBounds.lower[x])
            return true;
    return false;
}

} // namespace

// ---- public ----

void renderSceneArraysResize(int32_t width, int32_t height)
{
    // Setting the capacities to zero forces new arrays even when the new mode is smaller. The
    // remembered aspect, height and width are dropped too, so the tables are checked afresh for
    // the new size.
    scene.columnCapacity = 0;
    scene.rowCapacity = 0;
    scene.planeCapacity = 0;
    ensureColumns(width);
    ensureRows(height);
    scene.lastAspect = -1;
    scene.lastHeight = -1;
    scene.lastVoxelWidth = -1;
    renderSpriteClipCapacity = 128 * width;
    resizeArray(&renderSpriteClipValues, renderSpriteClipCapacity);
}

// Returns 1 at the first column where columnTop or floorBounds lies below the top of the open
// rows, and 0 when there is none. On stack levels up to 7, renderDrawBunch leaves the bounds alone
// when it gets 0.
int32_t renderTopStepHidden(int32_t x1, int32_t x2)
{
    for (int32_t x = x1; x <= x2; x++)
        if (columnTop[x] > columnBounds.upper[x] || columnBounds.upper[x] < floorBounds[x])
            return 1;
    return 0;
}

// The counterpart for the ceiling step: 1 when columnBottom or ceilingBounds lies above the bottom
// of the open rows in some column. Levels above 8 use it in the same way.
int32_t renderBottomStepHidden(int32_t x1, int32_t x2)
{
    for (int32_t x = x1; x <= x2; x++)
        if (columnBottom[x] < columnBounds.lower[x] || columnBounds.lower[x] > ceilingBounds[x])
            return 1;
    return 0;
}

// Works through the start sector and those pushed on the way, with a stack of its own instead of
// recursion. For each sector it projects the walls, links the segments along their wall loops,
// cuts the loops into bunches that run left to right, and notes the last segment of each.
void renderScanSector(int16_t start)
{
    int32_t stackCount = 0;
    int16_t current = start;
    for (;;)
    {
        const Sector &sec = sectorArray[current];
        if (renderStackCollectSprites)
            offerSprites(current);
        markSectorSeen(current);
        int32_t firstBunch = renderBunchCount, firstSegment = renderSegmentCount;
        int32_t loopFirst = firstSegment;
        int32_t p1[2] = {0, 0}, p2[2] = {0, 0};
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount; w++)
        {
            const Wall &wall = wallArray[w];
            const Wall &wall2 = wallArray[wall.nextpoint];
            if (wall.backsector >= 0 && !(wall.cstat & 0x20) && stackCount <= 255)
            {
                // In the mask pass a portal linked to a stacked sector is not crossed; it is just
                // noted that the pass met one.
                if (renderStackMaskPass && stackWallNextSector(w, renderStackSide == 0 ? 1 : 0) >= 0)
                    renderStackMaskPassUsed = 1;
                else if (!sectorSeen(wall.backsector))
                {
                    // 32-bit differences, wrapping as the engine's do.
                    auto sub = [](int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); };
                    int32_t ax = sub(wall.x, renderView.x), ay = sub(wall.y, renderView.y);
                    int32_t bx = sub(wall2.x, renderView.x), by = sub(wall2.y, renderView.y);
                    int32_t c = (int32_t)((uint32_t)ax * (uint32_t)by - (uint32_t)bx * (uint32_t)ay);
                    int32_t ex = sub(bx, ax), ey = sub(by, ay);
                    int32_t lengthSquared = (int32_t)((uint32_t)ex * (uint32_t)ex + (uint32_t)ey * (uint32_t)ey);
                    // c is the cross product of the vectors to both wall ends, so c squared over
                    // the squared length is the squared distance to the wall's line. The test
                    // accepts distances below about 5.7 units: for a wall 1000 long, distance 5
                    // gives 781250 against 1000000 and passes, distance 6 gives 1125000 and fails.
                    // The sector behind is then scanned at once, as a wall this close may yield no
                    // usable segment.
                    if (c >= -262144 && c < 262144 && (((int64_t)c * c) >> 5) <= lengthSquared &&
                        stackCount < SCAN_STACK_SIZE)
                    {
                        scene.scanStack[stackCount++] = wall.backsector;
                        // Marked on pushing, not on scanning, so a second wall to the same sector
                        // does not push it again.
                        markSectorSeen(wall.backsector);
                    }
                }
            }
            // When the previous wall leads into this one, its end point is this wall's start and
            // need not be transformed again. The first wall of a loop has no such predecessor.
            if (w != sec.firstwall && wallArray[w - 1].nextpoint == w)
            {
                p1[0] = p2[0];
                p1[1] = p2[1];
            }
            else
                toViewSpace(wall.x, wall.y, p1);
            toViewSpace(wall2.x, wall2.y, p2);

            // One end must be at least 256 deep, and the wall must run left to right as seen from
            // the camera. Ends at (-500, 1000) and (500, 1000) give -1000000 and pass; the same
            // wall seen from behind gives the opposite sign and is dropped.
            if ((p1[1] >= 256 || p2[1] >= 256) && (int64_t)p1[0] * p2[1] - (int64_t)p2[0] * p1[1] < 0)
            {
                if (renderSegmentCount > MAX_WALL_SEGMENTS - 2)
                {
                    osdWriteFormatted("!!numscans\n");
                    return;
                }
                int32_t n = renderSegmentCount;
                if (renderProjectWallSegment(p1, p2, &wallSegments.x1[n], &wallSegments.depth1[n], &wallSegments.x2[n],
                                             &wallSegments.depth2[n]))
                {
                    wallSegments.wall[n] = (int16_t)w;
                    wallSegments.sector[n] = current;
                    wallSegments.viewX1[n] = p1[0];
                    wallSegments.viewY1[n] = p1[1];
                    wallSegments.viewX2[n] = p2[0];
                    wallSegments.viewY2[n] = p2[1];
                    // Assumes the next wall will also give a segment. The end of the loop and the
                    // cutting below correct the link where that does not hold. The count rises
                    // just for walls that projected, so a rejected one leaves its slot to be
                    // overwritten.
                    wallSegments.next[n] = (int16_t)(n + 1);
                    renderSegmentCount++;
                }
            }
            // A next point with a lower index closes the wall loop, so its last segment is linked
            // back to its first, giving a ring. The next loop of the sector, such as a pillar,
            // starts a ring of its own.
            if (wall.nextpoint < w)
            {
                if (renderSegmentCount > loopFirst)
                    wallSegments.next[renderSegmentCount - 1] = (int16_t)loopFirst;
                loopFirst = renderSegmentCount;
            }
        }
        // Segments of a loop left open by a broken wall loop end their chain.
        if (renderSegmentCount > loopFirst)
            wallSegments.next[renderSegmentCount - 1] = (int16_t)loopFirst;

        for (int32_t z = firstSegment; z < renderSegmentCount; z++)
        {
            int32_t n = wallSegments.next[z];
            // Cuts the ring between z and n when their walls do not join or n does not start to
            // the right of z. With segments 4, 5 and 6 in a ring and the cut after 6, the bunch
            // starts at 4 and 6 ends the chain with -1. A ring cannot run rightwards all the way
            // round, so it gets at least one cut.
            if (wallArray[wallSegments.wall[z]].nextpoint != wallSegments.wall[n] ||
                wallSegments.x2[z] >= wallSegments.x1[n])
            {
                wallBunches.first[renderBunchCount++] = (int16_t)n;
                wallSegments.next[z] = -1;
                // A quick scan stops at the first bunch, whose last segment is then not set; it
                // serves to tell whether anything is visible.
                if (renderStackScanQuick)
                    return;
            }
        }
        for (int32_t b = firstBunch; b < renderBunchCount; b++)
        {
            int32_t z = wallBunches.first[b];
            // A chain is at most as long as the sector's segments.
            for (int32_t guard = firstSegment; wallSegments.next[z] >= 0 && guard < renderSegmentCount; guard++)
                z = wallSegments.next[z];
            wallBunches.last[b] = (int16_t)z;
        }
        if (stackCount <= 0)
            return;
        current = scene.scanStack[--stackCount];
    }
}

// Fills surfaceDraw and planeMapping for one flat and hands its pixels to the span loops; returns
// 1 when the tile has no size or pixels and nothing must be drawn. renderPlaneZDelta has to be set
// first. A tile number out of range becomes tile 0.
int renderSetupPlaneTexture(const Sector *sector, const uint8_t *visibility, int16_t tileNumber, int8_t shade,
                            uint16_t flags, uint8_t xpan, uint8_t ypan, int32_t firstColumn)
{
    int32_t tile = tileNumber;
    if (tile >= MAX_TILES || tile < 0)
        tile = 0;
    if (renderTileAnimType(tile))
    {
        int32_t animated = tile + renderTileAnimOffset(tile, 0);
        if (animated >= 0 && animated < MAX_TILES)
            tile = animated;
    }
    renderTileMarkDrawn(tile);
    int32_t width = renderTileWidth(tile), height = renderTileHeight(tile);
    if (width <= 0 || height <= 0)
        return 1;
    if (!renderTilePixels(tile) && !renderTileLoad(tile))
        return 1;
    surfaceDraw.tile = (int16_t)tile;
    surfaceDraw.shade = shade;
    int32_t fpv = renderView.flatPlaneVisibility;
    int32_t vis = fpv;
    // Zero keeps the view's value. Other values scale it by sixteenths with a wrap at 256: 16
    // gives 32 / 16, twice as much, and 248 wraps to 8, half as much.
    if (*visibility)
        vis = (int32_t)(((int64_t)((*visibility + 16) & 255) * fpv) >> 4);
    surfaceDraw.orientation = flags;

    const RenderView &v = renderView;
    int32_t recip = viewWindow.projectionRangeRecip;
    int32_t x1c, y1c, x2c, y2c, panX, panY;
    if (!(flags & 0x40))
    {
        x1c = v.sinAngle;
        y2c = v.cosAngle;
        x2c = (int32_t)(((int64_t)v.sinAngle * recip) >> 16);
        y1c = (int32_t)(((int64_t)v.cosAngle * recip) >> 16);
        panX = (int32_t)((uint32_t)v.x << 20);
        panY = (int32_t)(0u - ((uint32_t)v.y << 20));
    }
    else
    {
        const Wall &w = wallArray[sector->firstwall];
        const Wall &w2 = wallArray[w.nextpoint];
        int32_t dx = (int32_t)((uint32_t)w2.x - (uint32_t)w.x), dy = (int32_t)((uint32_t)w2.y - (uint32_t)w.y);
        int32_t len = geomSqrt((uint32_t)dx * (uint32_t)dx + (uint32_t)dy * (uint32_t)dy);
        // Scales the first wall's direction to a length of about 16384, the base of the shifts by
        // 14 below. A wall of (300, 400) has length 500, f is 2097, and the direction becomes
        // (9829, 13106). A zero length gets a fixed factor to avoid the division.
        int32_t f = len == 0 ? 1024 : (int32_t)renderDivide((int64_t)1 << 20, len);
        dx = (int32_t)((uint32_t)dx * (uint32_t)f) >> 6;
        dy = (int32_t)((uint32_t)dy * (uint32_t)f) >> 6;
        int64_t s = v.sinAngle, c = v.cosAngle;
        x1c = (int32_t)((dx * s - dy * c) >> 14);
        int32_t q = (int32_t)((dx * c + dy * s) >> 14);
        y2c = neg32(q);
        x2c = (int32_t)((-(int64_t)x1c * recip) >> 16);
        y1c = (int32_t)(((int64_t)q * recip) >> 16);
        uint32_t ex = ((uint32_t)v.x - (uint32_t)w.x) << 6, ey = ((uint32_t)v.y - (uint32_t)w.y) << 6;
        panX = (int32_t)((uint32_t)dx * ex + (uint32_t)dy * ey);
        panY = (int32_t)((uint32_t)dx * ey - (uint32_t)dy * ex);
    }
    // Swaps the two texture axes. This comes before the flips, so bits 0x10 and 0x20 mirror the
    // axes as they are after the swap.
    if (flags & 0x4)
    {
        int32_t t = panX;
        panX = panY;
        panY = t;
        int32_t a = y2c, b = neg32(x2c), cc = neg32(y1c), d = x1c;
        x1c = a;
        y1c = b;
        x2c = cc;
        y2c = d;
    }
    if (flags & 0x10)
    {
        x1c = neg32(x1c);
        y1c = neg32(y1c);
        panX = neg32(panX);
    }
    if (flags & 0x20)
    {
        x2c = neg32(x2c);
        y2c = neg32(y2c);
        panY = neg32(panY);
    }
    renderSetPlaneShifts();
    int32_t xs = renderTextureShiftX, ys = renderTextureShiftY;
    x1c = (int32_t)((uint32_t)x1c << xs);
    y1c = (int32_t)((uint32_t)y1c << xs);
    panX = (int32_t)((uint32_t)panX << xs);
    x2c = (int32_t)((uint32_t)x2c << ys);
    y2c = (int32_t)((uint32_t)y2c << ys);
    panY = (int32_t)((uint32_t)panY << ys);
    // The panning byte goes into the top eight bits after the size shifts, so its effect is a
    // fraction of the whole range: 128 adds 2^31, one half.
    panX = (int32_t)((uint32_t)panX + ((uint32_t)xpan << 24));
    panY = (int32_t)((uint32_t)panY + ((uint32_t)ypan << 24));

    // The mapping starts one column left of firstColumn. planeColumn emits before it advances, so
    // when a row ends at column xr the accumulators stand exactly at xr. For column 0 the unsigned
    // -1 wraps and simply subtracts one step.
    uint32_t half = (uint32_t)viewWindow.halfWidth, before = (uint32_t)(firstColumn - 1);
    y1c = (int32_t)((uint32_t)(-x1c - y1c) * half + (uint32_t)x1c * before);
    x2c = (int32_t)((uint32_t)(x2c - y2c) * half + (uint32_t)y2c * before);
    int64_t zd = renderPlaneZDelta;
    planeMapping.x1c = (int32_t)(((int64_t)x1c * zd) >> 16);
    planeMapping.y1c = (int32_t)(((int64_t)y1c * zd) >> 16);
    planeMapping.x2c = (int32_t)(((int64_t)x2c * zd) >> 16);
    planeMapping.y2c = (int32_t)(((int64_t)y2c * zd) >> 16);
    planeMapping.panX = panX;
    planeMapping.panY = panY;
    int64_t scaled = ((int64_t)vis * zd) >> 10;
    // The height difference can be negative, while the visibility has to be a magnitude.
    surfaceDraw.visibility = (int32_t)(scaled < 0 ? -scaled : scaled);

    uint8_t sizeClass = renderTileSizeClass(tile);
    // The low four bits are the log2 width and the high four the log2 height the span loops use.
    // Class 0x11 needs 4 texels, and a tile of 2 pixels fills the copy as 0, 1, 0, 1.
    int32_t xbits = sizeClass & 15, ybits = sizeClass >> 4;
    const uint8_t *pixels = renderTilePixels(tile);
    int32_t needed = 1 << (xbits + ybits);
    if (needed > width * height)
    {
        // A side of one texel: the span loops read a 2 x 2 block, so they read a repeated copy.
        if (needed > scene.planeScratchSize)
        {
            free(scene.planeScratch);
            scene.planeScratch = (uint8_t *)memoryAlloc((size_t)needed);
            scene.planeScratchSize = needed;
        }
        for (int32_t i = 0; i < needed; i++)
            scene.planeScratch[i] = pixels[i % (width * height)];
        pixels = scene.planeScratch;
    }
    setupSpanTexture(xbits, ybits, pixels);
    return 0;
}

// Finds the ceiling and floor rows for all segments first, then draws the two planes, then the
// walls in chain order. Planes need the open rows as they were before the walls narrow them, and
// walls need the rows computed at the start.
void renderDrawBunch(int32_t bunch)
{
    int32_t first = wallBunches.first[bunch];
    int32_t s = wallSegments.sector[first];
    const Sector &sec = sectorArray[s];
    int32_t x1b = wallSegments.x1[first], x2b = wallSegments.x2[wallBunches.last[bunch]];
    int16_t *upper = columnBounds.upper, *lower = columnBounds.lower;

    // A bit survives the and-ing if all segments report it. Flags 3 and 1 leave 1, so the ceiling
    // is still drawn, because one segment shows part of it.
    int32_t st1 = 255, st2 = 255;
    for (int32_t z = first; z >= 0; z = wallSegments.next[z])
    {
        st1 &= renderWallBounds(ceilingBounds, z, s, 0);
        st2 &= renderWallBounds(floorBounds, z, s, 1);
    }
    // The collection pass draws no planes and its walls write no pixels, but the walls still close columns and
    // lead through portals, so that the stacked ceilings and floors of every visible sector are found.
    bool collecting = renderStackActive != 0;
    if (collecting)
        stackCollectBounds(s, x1b, x2b, st1, st2);

    if (!collecting && (st1 & 3) != 3 && !planeSkipped(s, sec.ceilingflags))
    {
        // Bit 1 wins over bit 2, so a plane with both is sky. A flat ceiling is drawn when the eye
        // is at or below it, and a flat floor when the eye is at or above it.
        if ((sec.ceilingflags & 3) == 2)
        {
            if (renderDrawSlopedPlaneHook)
                renderDrawSlopedPlaneHook(x1b, x2b, s, 0);
        }
        else if (sec.ceilingflags & 1)
        {
            if (renderDrawSkyHook)
                renderDrawSkyHook(0, bunch);
        }
        else if ((int64_t)sec.ceilingz - renderView.z <= 0)
            drawFlatPlane(bunch, 0);
    }
    if (!collecting && (st2 & 12) != 12 && !planeSkipped(s, sec.floorflags))
    {
        if ((sec.floorflags & 3) == 2)
        {
            if (renderDrawSlopedPlaneHook)
                renderDrawSlopedPlaneHook(x1b, x2b, s, 1);
        }
        else if (sec.floorflags & 1)
        {
            if (renderDrawSkyHook)
                renderDrawSkyHook(1, bunch);
        }
        else if ((int64_t)sec.floorz - renderView.z >= 0)
            drawFlatPlane(bunch, 1);
    }

    for (int32_t z = first; z >= 0; z = wallSegments.next[z])
    {
        int32_t x1 = wallSegments.x1[z], x2 = wallSegments.x2[z];
        int32_t wallIndex = wallSegments.wall[z];
        const Wall &w = wallArray[wallIndex];
        // A wall with no visible row still hides sprites behind it, so it leaves a record, but its
        // portal is not entered.
        if (!anyColumnOpen(x1, x2))
        {
            addClipRecord(z, 0, 0);
            continue;
        }
        // Remembered so that the records of the two steps can be taken back if the portal turns
        // out to be fully covered.
        int32_t savedClipCount = renderSpriteClipCount, savedValueCount = renderSpriteClipValueCount;
        int32_t ns = w.backsector;
        bool oneWay = false;
        // In the mask pass a linked portal is skipped with its columns left as they are. If cstat
        // 0x20 blocks the way it is drawn as a solid one-way wall instead.
        if (renderStackMaskPass && stackWallNextSector(wallIndex, renderStackSide == 0 ? 1 : 0) >= 0)
        {
            renderStackMaskPassUsed = 1;
            if (ns >= 0 && !(w.cstat & 0x20))
                continue;
            if (ns >= 0)
                oneWay = true;
        }
        if (ns < 0 || oneWay)
        {
            drawSolidWall(z, wallIndex, sec, ns >= 0 ? &sectorArray[ns] : nullptr, oneWay);
            continue;
        }

        const Sector &back = sectorArray[ns];
        const Wall &w2 = wallArray[w.nextpoint];
        int32_t cz0, fz0, cz1, fz1, cz2, fz2, cz3, fz3, cz4, fz4;
        // Indices 0 and 1 are this sector's heights at the wall's two ends, 2 and 3 the
        // neighbour's at the same points, and 4 the neighbour's at the camera. Comparing both ends
        // covers slopes too.
        sectorCeilingFloorZAt(&sec, w.x, w.y, &cz0, &fz0);
        sectorCeilingFloorZAt(&sec, w2.x, w2.y, &cz1, &fz1);
        sectorCeilingFloorZAt(&back, w.x, w.y, &cz2, &fz2);
        sectorCeilingFloorZAt(&back, w2.x, w2.y, &cz3, &fz3);
        sectorCeilingFloorZAt(&back, renderView.x, renderView.y, &cz4, &fz4);
        int32_t eye = renderView.z;

        // Stores the segment index, not the wall, since the later pass needs the projected
        // columns. A full list drops further masked walls.
        if ((w.cstat & 0x30) == 0x10 && renderMaskedWallCount < MAX_MASKED_WALLS)
            renderMaskedWallList[renderMaskedWallCount++] = (int16_t)z;

        // Between two sky ceilings no step is drawn and the upper bounds stay, so the sky runs on
        // without an edge.
        if (!(sec.ceilingflags & 1) || !(back.ceilingflags & 1))
        {
            // The neighbour's ceiling is at or above this one at both ends, so there is no step to
            // draw. The open rows just shrink to the ceiling line, and not even that if the eye is
            // above the ceiling.
            if (cz2 <= cz0 && cz3 <= cz1)
            {
                if (eye >= sectorCeilingZAt(&sec, renderView.x, renderView.y))
                    for (int32_t x = x1; x <= x2; x++)
                        if (upper[x] <= lower[x] && ceilingBounds[x] > upper[x])
                        {
                            upper[x] = ceilingBounds[x];
                            if (upper[x] > lower[x])
                                renderColumnsOpen--;
                        }
            }
            else
            {
                renderWallBounds(columnBottom, z, ns, 0);
                // Where the neighbour's ceiling lies below this sector's floor, the step must stop
                // at the floor line, or it would cover rows under it.
                if (cz2 > fz0 || cz3 > fz1)
                    for (int32_t x = x1; x <= x2; x++)
                        if (floorBounds[x] < columnBottom[x])
                            columnBottom[x] = floorBounds[x];
                renderSetupWallTexture(&w, w.picnum);
                renderSetupWallColumns(&w, sec.visibility, back.ceilingz, sec.ceilingz);
                drawWallPart(z, w, ceilingBounds, columnBottom);
                if (!(renderStackLevel > 8 && renderBottomStepHidden(x1, x2) == 0))
                {
                    // With the step hanging down at both ends its lower edge is the new top. When
                    // slopes cross within the wall, each column takes the lower of the two lines
                    // instead.
                    bool below = cz2 >= cz0 && cz3 >= cz1;
                    for (int32_t x = x1; x <= x2; x++)
                    {
                        if (upper[x] > lower[x])
                            continue;
                        int16_t i = below ? columnBottom[x]
                                          : (ceilingBounds[x] > columnBottom[x] ? ceilingBounds[x] : columnBottom[x]);
                        if (i > upper[x])
                        {
                            upper[x] = i;
                            if (upper[x] > lower[x])
                                renderColumnsOpen--;
                        }
                    }
                }
            }
            if (cz2 < cz0 || cz3 < cz1 || eye < cz4)
                addClipValues(z, 1, upper, x1, x2);
        }

        if (!(sec.floorflags & 1) || !(back.floorflags & 1))
        {
            if (fz2 >= fz0 && fz3 >= fz1)
            {
                if (eye <= sectorFloorZAt(&sec, renderView.x, renderView.y))
                    for (int32_t x = x1; x <= x2; x++)
                        if (upper[x] <= lower[x] && floorBounds[x] < lower[x])
                        {
                            lower[x] = floorBounds[x];
                            if (upper[x] > lower[x])
                                renderColumnsOpen--;
                        }
            }
            else
            {
                renderWallBounds(columnTop, z, ns, 1);
                if (fz2 < cz0 || fz3 < cz1)
                    for (int32_t x = x1; x <= x2; x++)
                        if (ceilingBounds[x] > columnTop[x])
                            columnTop[x] = ceilingBounds[x];
                // With cstat 0x2 the lower step takes tile, panning and shade from the wall on the
                // other side, so both steps of one portal can look different.
                if ((w.cstat & 0x2) && w.backwall >= 0)
                    renderSetupWallTexture(&wallArray[w.backwall], wallArray[w.backwall].picnum);
                else
                    renderSetupWallTexture(&w, w.picnum);
                renderSetupWallColumns(&w, sec.visibility, back.floorz, sec.ceilingz);
                drawWallPart(z, w, columnTop, floorBounds);
                if (!(renderStackLevel <= 7 && renderTopStepHidden(x1, x2) == 0))
                {
                    bool above = fz2 <= fz0 && fz3 <= fz1;
                    for (int32_t x = x1; x <= x2; x++)
                    {
                        if (upper[x] > lower[x])
                            continue;
                        int16_t i =
                            above ? columnTop[x] : (floorBounds[x] < columnTop[x] ? floorBounds[x] : columnTop[x]);
                        if (i < lower[x])
                        {
                            lower[x] = i;
                            if (upper[x] > lower[x])
                                renderColumnsOpen--;
                        }
                    }
                }
            }
            if (fz2 > fz0 || fz3 > fz1 || eye > fz4)
                addClipValues(z, 2, lower, x1, x2);
        }

        // No column is left for the remaining segments, so neither their walls nor their portals
        // are handled.
        if (renderColumnsOpen < 0)
            return;
        // The neighbour is scanned after the steps have narrowed the columns, and its bunches join
        // the list for later rounds. If the steps left nothing open, their records give way to a
        // single one that covers the segment, which also frees the stored values.
        if (!(w.cstat & 0x20) && !sectorSeen(ns))
        {
            if (anyColumnOpen(x1, x2))
                renderScanSector((int16_t)ns);
            else
            {
                renderSpriteClipCount = savedClipCount;
                renderSpriteClipValueCount = savedValueCount;
                addClipRecord(z, 0, 0);
            }
        }
        // A one-way wall hides the portal but keeps its steps, so it is drawn after them and then
        // closes what they left open.
        if (w.cstat & 0x20)
            drawSolidWall(z, wallIndex, sec, &back, true);
    }
}

namespace
{

// The choice of the next bunch. Lives for one view pass: drawrooms starts each pass with a new stamp, and a
// bunch's extent is noted when the choice first sees it.
struct BunchChoice
{
    // Answers of bunchFront by the bunches' first segments: a bunch's segments and the view stay fixed for the
    // pass, and the choice asks the same pairs again and again. The stamp of a pass tells its entries from older
    // ones; a full table just stops remembering.
    static constexpr int32_t memoSize = 8192;
    uint32_t key[memoSize] = {}; // the two first segments
    int8_t answer[memoSize] = {};
    uint64_t stamp[memoSize] = {};
    // drawrooms raises it before use, so the zero stamps of a fresh table belong to no real pass.
    uint64_t pass = 0;
    int32_t used = 0;
    // The first and last column of each bunch, beside the bunch list so that the test for shared columns reads
    // two small arrays.
    int16_t left[MAX_WALL_BUNCHES] = {}, right[MAX_WALL_BUNCHES] = {};
    // The least left and greatest right column of each block of 16 entries (stale entries past the bunch count
    // included), so that markCandidates can pass over blocks that share no column at all.
    int16_t blockLeft[MAX_WALL_BUNCHES / 16] = {}, blockRight[MAX_WALL_BUNCHES / 16] = {};
    // 1 for each bunch that is not done and shares a column with the closest so far (markCandidates); padded for
    // the eight-at-a-time scan.
    uint8_t candidate[MAX_WALL_BUNCHES + 16] = {};
} choice;

// The order of two bunches that share columns, the first starting at xa and the second at xb.
int32_t bunchFrontUncached(int32_t fa, int32_t fb, int32_t xa, int32_t xb)
{
    // Compares two segments, not whole bunches: the first one of the bunch that starts further
    // right, and the one of the other bunch that reaches that column. If a starts at 100 and b's
    // segments end at 60 and 120, b's second is taken. The walk has no end test, so the bunches
    // must share a column.
    if (xa >= xb)
    {
        int32_t s = fb;
        while (wallSegments.x2[s] < xa)
            s = wallSegments.next[s];
        return renderWallInFront(fa, s);
    }
    int32_t s = fa;
    while (wallSegments.x2[s] < xb)
        s = wallSegments.next[s];
    return renderWallInFront(s, fb);
}

// Has to be called whenever slot b gets another bunch, or the choice works with the old columns.
// The block's range is taken anew from its 16 entries: b = 21 updates block 1, entries 16 to 31.
void noteBunchExtent(int32_t b)
{
    choice.left[b] = wallSegments.x1[wallBunches.first[b]];
    choice.right[b] = wallSegments.x2[wallBunches.last[b]];
    int32_t first = b & ~15;
    int16_t l = choice.left[first], r = choice.right[first];
    for (int32_t k = first + 1; k < first + 16; k++)
    {
        l = choice.left[k] < l ? choice.left[k] : l;
        r = choice.right[k] > r ? choice.right[k] : r;
    }
    choice.blockLeft[first >> 4] = l;
    choice.blockRight[first >> 4] = r;
}

// Marks the bunches from `from` on that are not done and share a column with left..right. Marked in whole
// blocks of 16, which compilers turn into vector code, so a few entries before `from` (behind every scan) are
// marked too and those past n are cleared.
static_assert(MAX_WALL_BUNCHES % 16 == 0, "the candidate blocks cover the bunch arrays");

void markCandidates(int32_t from, int32_t n, int16_t left, int16_t right)
{
    for (int32_t block = from & ~15; block < n; block += 16)
    {
        if (choice.blockLeft[block >> 4] > right || choice.blockRight[block >> 4] < left)
        {
            memset(choice.candidate + block, 0, 16);
            continue;
        }
        for (int32_t b = block; b < block + 16; b++)
            choice.candidate[b] =
                (uint8_t)((renderBunchDone[b] == 0) & (choice.left[b] <= right) & (choice.right[b] >= left));
    }
    // Also wipes the marks past n in the last block. The array has 16 spare entries, so this fits
    // even with a full list.
    memset(choice.candidate + n, 0, 16);
}

// The first candidate at or after b, or n.
int32_t nextCandidate(int32_t b, int32_t n)
{
    // Reads eight marks at a time and skips them together when all are zero. A word may reach past
    // n, but those marks have been cleared, so a non-zero word means a candidate before n and the
    // inner loop stops there.
    while (b < n)
    {
        uint64_t word;
        memcpy(&word, choice.candidate + b, 8);
        if (!word)
        {
            b += 8;
            continue;
        }
        while (!choice.candidate[b])
            b++;
        return b;
    }
    return n;
}

// Whether bunch a lies in front of bunch b, known to share columns with it (see renderWallInFront).
int32_t bunchFront(int32_t a, int32_t b)
{
    // The key uses the first segments, because removeBunch moves bunches to other indices while
    // their segments stay. Both orders of a pair have separate entries.
    int32_t fa = wallBunches.first[a], fb = wallBunches.first[b];
    int32_t xa = choice.left[a], xb = choice.left[b];
    uint32_t key = (uint32_t)(uint16_t)fa << 16 | (uint16_t)fb;
    // Keeps the top 13 bits of the product, an index below 8192. The shift has to change together
    // with memoSize.
    uint32_t h = (key * 2654435761u) >> (32 - 13);
    BunchChoice &m = choice;
    for (int32_t probe = 0; probe < 8; probe++, h = (h + 1) & (BunchChoice::memoSize - 1))
    {
        // Entries are not removed during a pass, so a slot from an older pass proves that the key
        // is not stored and may take it. Past 4096 answers nothing more is stored, and after eight
        // foreign slots the answer is simply computed.
        if (m.stamp[h] != m.pass)
        {
            int32_t j = bunchFrontUncached(fa, fb, xa, xb);
            if (m.used < BunchChoice::memoSize / 2)
            {
                m.stamp[h] = m.pass;
                m.key[h] = key;
                m.answer[h] = (int8_t)j;
                m.used++;
            }
            return j;
        }
        if (m.key[h] == key)
            return m.answer[h];
    }
    return bunchFrontUncached(fa, fb, xa, xb);
}

// Fills the gap with the last bunch, so order and indices do not last from one round to the next.
// The caller has to note the extent of slot b again.
void removeBunch(int32_t b)
{
    renderBunchCount--;
    wallBunches.first[b] = wallBunches.first[renderBunchCount];
    wallBunches.last[b] = wallBunches.last[renderBunchCount];
}

} // namespace

// Runs one view pass and returns 1 when a mirror pass has been drawn, otherwise 0, also when the
// start sector is invalid or there is no frame to draw into.
int32_t drawrooms(int32_t x, int32_t y, int32_t z, int32_t angle, int32_t horizon, int16_t sector)
{
    RenderView &v = renderView;
    const ViewWindow &vw = viewWindow;
    renderFrameClean = 0;
    v.x = x;
    v.y = y;
    v.z = z;
    v.xFloat = (float)x;
    v.yFloat = (float)y;
    v.zFloat = (float)z;
    renderSetViewAngle(angle);
    v.horizonInput = horizon;

    int32_t t = (int32_t)renderDivide((int64_t)vw.widthScale << 16, vw.projectionRange);
    // The input is 16.16 with 100 as the level view. For a height of 200 and a factor t of 1.0, a
    // horizon of 120 lands on row 120, and 100 on the middle row 100.
    v.horizonFixed = (int32_t)((((int64_t)horizon - 100 * 65536) * t) >> 16) + ((vw.height >> 1) << 16);
    v.horizon = v.horizonFixed >= 0 ? (v.horizonFixed + 32768) >> 16 : -((-v.horizonFixed + 32768) >> 16);
    v.clipTop = -v.horizon * vw.screenScale;
    v.clipBottom = (vw.height - v.horizon) * vw.screenScale;
    int32_t i = (int32_t)(((int64_t)vw.projectionRangeRecip * vw.widthScale) >> 16);
    v.skyVisibility = (int32_t)(((int64_t)engineSkyVisibility * i) >> 16);
    v.visibility = (int32_t)(((int64_t)engineVisibility * i) >> 16);
    v.planeVisibility = (int32_t)(((int64_t)v.visibility * vw.xyAspect) >> 16);
    v.flatPlaneVisibility = (int32_t)(((int64_t)v.planeVisibility * 5) >> 2);
    v.sector = sector;
    renderTileLatchAnimationClock();

    // Resolve the start sector; an invalid one draws nothing.
    int16_t start = sector;
    // A sector number from MAX_SECTORS on means the caller insists on that sector, and the search
    // is skipped. Otherwise the given sector is the starting guess, and it stays when the point is
    // found in none.
    if (start >= MAX_SECTORS)
        start = (int16_t)(start - MAX_SECTORS);
    else
    {
        int16_t found = start;
        sectorFindForPoint(x, y, &found);
        if (found >= 0)
            start = found;
    }
    if (start < 0 || start >= sectorCount)
        return 0;
    v.sector = start;

#if THORNVEL_GL
    if (renderMode == 3)
    {
        memset(renderSectorSeen, 0, sizeof(renderSectorSeen));
        if (glRenderer.glpoly_renderRooms)
            glRenderer.glpoly_renderRooms(x, y, z, angle, horizon, start);
        return 0;
    }
#endif

    ensureColumns(vw.width);
    ensureRows(frameTarget.height > vw.height ? frameTarget.height : vw.height);
    if (renderSpriteClipCapacity < 128 * frameTarget.width)
    {
        renderSpriteClipCapacity = 128 * frameTarget.width;
        resizeArray(&renderSpriteClipValues, renderSpriteClipCapacity);
    }
    buildPlaneRowTables();
    buildVoxelRecips();
    prepareRotatedWallTiles();

    memset(renderSectorSeen, 0, sizeof(renderSectorSeen));
    // The start bounds are kept in frame coordinates, so the window's origin is subtracted: row 40
    // in a window at y1 = 30 becomes row 10. Other levels get their bounds further down.
    if (renderStackLevel == 8)
        for (int32_t c = 0; c < vw.width; c++)
        {
            columnBounds.upper[c] = (int16_t)(columnBounds.startUpper[vw.x1 + c] - vw.y1);
            columnBounds.lower[c] = (int16_t)(columnBounds.startLower[vw.x1 + c] - vw.y1);
        }

    // From here on each way out has to call videoUnlockFrame.
    videoLockFrame();
    if (!frameTarget.pixels)
    {
        videoUnlockFrame();
        return 0;
    }
    renderFrameOffset = frameTarget.pixels + (intptr_t)vw.y1 * frameTarget.bytesPerLine + vw.x1;
    renderColumnsOpen = (int16_t)vw.width;
    renderSegmentCount = 0;
    renderBunchCount = 0;
    renderMaskedWallCount = 0;
    renderSpriteClipCount = 0;
    renderSpriteClipValueCount = 0;
    renderSpriteCount = 0;
    // A nested level looks through the opening that the collection pass saved for its group.
    // Columns no bunch reached are inverted, so they leave the count of open columns at once.
    if (renderStackLevel != 8 && renderStackGroup >= 0 && renderStackGroup < 256 &&
        (int64_t)(renderStackGroup + 1) * vw.width <= renderStackGroupCapacity)
    {
        const int16_t *top = renderStackGroupTop + renderStackGroup * vw.width;
        const int16_t *bottom = renderStackGroupBottom + renderStackGroup * vw.width;
        for (int32_t c = 0; c < vw.width; c++)
        {
            columnBounds.upper[c] = top[c];
            columnBounds.lower[c] = bottom[c];
            if (top[c] > bottom[c])
                renderColumnsOpen--;
        }
    }

    renderScanSector(start);

    if (renderMirrorActive)
    {
        if (renderBunchCount == 0)
        {
            renderMirrorActive = 0;
            videoUnlockFrame();
            return 0;
        }
        // Starts inverted and widens to the columns covered by two-sided walls, which bound the
        // mirror's picture.
        int32_t x1m = vw.width - 1, x2m = 0;
        for (int32_t s = renderSegmentCount - 1; s >= 0; s--)
            if (wallArray[wallSegments.wall[s]].backsector >= 0)
            {
                x1m = wallSegments.x1[s] < x1m ? wallSegments.x1[s] : x1m;
                x2m = wallSegments.x2[s] > x2m ? wallSegments.x2[s] : x2m;
            }
        mirrorExtent.x1 = x1m;
        mirrorExtent.x2 = x2m;
        // Columns outside the mirror are closed before anything is drawn, so the reflected view
        // cannot spill over its edges.
        for (int32_t c = 0; c < vw.width; c++)
            if ((c < x1m || c > x2m) && columnBounds.upper[c] <= columnBounds.lower[c])
                closeColumn(c);
        renderDrawBunch(0);
        removeBunch(0);
        int32_t a = x1m < vw.width ? x1m : vw.width - 1, b = x2m >= 0 ? x2m : 0;
        mirrorExtent.y1 = columnBounds.upper[a] < columnBounds.upper[b] ? columnBounds.upper[a] : columnBounds.upper[b];
        mirrorExtent.y2 = columnBounds.lower[a] > columnBounds.lower[b] ? columnBounds.lower[a] : columnBounds.lower[b];
    }

    // A new stamp makes the remembered answers of the last pass worthless without clearing the
    // table. Segment indices start from zero in each pass, so old answers would belong to other
    // walls.
    choice.pass++;
    choice.used = 0;
    int32_t known = 0; // bunches whose extents are noted
    while (renderBunchCount > 0 && renderColumnsOpen > 0)
    {
        int32_t n = renderBunchCount;
        for (; known < n; known++)
            noteBunchExtent(known);
        memset(renderBunchDone, 0, (size_t)n);
        renderBunchDone[0] = 1;
        int32_t closest = 0;
        // Bunches that share no column with the closest so far cannot change it: both passes visit only the
        // candidates, marked again whenever the closest changes.
        markCandidates(1, n, choice.left[0], choice.right[0]);
        for (int32_t b = nextCandidate(1, n); b < n; b = nextCandidate(b + 1, n))
        {
            // An answer of 0 puts b in front of the closest, a positive one behind it, and a
            // negative one settles nothing. Undecided bunches stay unmarked for the second pass.
            int32_t j = bunchFront(b, closest);
            if (j < 0)
                continue;
            renderBunchDone[b] = 1;
            if (j == 0)
            {
                renderBunchDone[closest] = 1;
                closest = b;
                markCandidates(b + 1, n, choice.left[b], choice.right[b]);
            }
        }
        // Bunches left undecided are now compared with the closest of the first pass. A new
        // closest starts the pass over, since it may share columns with bunches passed before;
        // this ends because each change settles one more bunch.
        markCandidates(1, n, choice.left[closest], choice.right[closest]);
        for (int32_t b = nextCandidate(1, n); b < n; b = nextCandidate(b + 1, n))
        {
            if (renderBunchDone[b])
                continue;
            int32_t j = bunchFront(b, closest);
            if (j < 0)
                continue;
            renderBunchDone[b] = 1;
            if (j == 0)
            {
                renderBunchDone[closest] = 1;
                closest = b;
                markCandidates(1, n, choice.left[b], choice.right[b]);
                b = 0;
            }
        }
        // Drawing may append bunches, so the drawn one is removed afterwards, when the last entry
        // is the final one.
        renderDrawBunch(closest);
        removeBunch(closest);
        // The last bunch took the drawn one's place; bunches the drawing added are noted next time round.
        if (closest < renderBunchCount)
            noteBunchExtent(closest);
        if (known > renderBunchCount)
            known = renderBunchCount;
    }
    videoUnlockFrame();
    return renderMirrorActive ? 1 : 0;
}
