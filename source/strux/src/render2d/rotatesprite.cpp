// Screen tiles: validation, the persistent-tile ring, the 320 x 200 coordinate transform and the drawing core.
#include "rotatesprite.h"

#include "baselayer.h"
#include "divide.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "mapfile.h"
#include "frame.h"
#include "hooks.h"
#include "rendertiles.h"
#include "tables.h"

#include <algorithm>
#include <vector>

// Draws flat tiles, scaled and rotated, into the frame and keeps a ring of tiles marked
// persistent. rotatesprite checks a request, draws it through rotatespriteRender, retires queued
// tiles that it hides and queues it if it is persistent. rotatespriteRender turns the position
// into frame pixels with rotatespriteScaleCoords, clips the tile's outline, reduces it to an upper
// and a lower row per column and then steps through the texels column by column. Ring, row buffers
// and drawLoop are shared state without any locking here.
PersistentTile persistentTiles[PERSISTENT_TILE_COUNT];
// Entries run from head up to, but not including, tail, wrapping at the end of the array; equal
// indices mean an empty ring.
int32_t persistentHead = 0, persistentTail = 0;
int32_t r_rotatespritenowidescreen = 0;
int32_t rotatespriteYAspect = 65536;
int32_t rotatespriteYOffset = 0;
// 0 when the last call returned before choosing a software loop, 1 for the upright column loops, 2
// for the general texel walk.
int32_t rotatespriteLastPath = 0;

namespace
{

constexpr int32_t kTileLimit = 30720;
constexpr int32_t kAspectX = 78643; // 1.2 in 16.16
constexpr int32_t kAspectY = 54613; // 1 / 1.2

// The mask wraps the index only because the ring size is a power of two: with 512 entries, 511 is
// followed by 0.
inline int32_t ringNext(int32_t i)
{
    return (i + 1) & (PERSISTENT_TILE_COUNT - 1);
}

// Drops ring entries that the new (0x40) tile covers.
void dropCoveredEntries(const PersistentTile &n)
{
    int32_t nw = renderTileWidth(n.tile), nh = renderTileHeight(n.tile);
    // Covered entries are only marked dead, never taken out, so the indices of the others stay
    // valid; rotatesprite skips dead ones at the head when it needs room.
    for (int32_t i = persistentHead; i != persistentTail; i = ringNext(i))
    {
        PersistentTile &e = persistentTiles[i];
        // The low seven bits count the pages left and bit 7 is a separate flag, so a value of 128
        // is dead too.
        if (!(e.pagesLeft & 127))
            continue;
        // An entry whose clip rectangle reaches outside the new one could still show there, so it
        // must be kept.
        bool clipInside = n.cx1 <= e.cx1 && n.cy1 <= e.cy1 && n.cx2 >= e.cx2 && n.cy2 >= e.cy2;
        int32_t ew = renderTileWidth(e.tile), eh = renderTileHeight(e.tile);
        if (e.x == n.x && e.y == n.y && e.zoom == n.zoom && e.angle == n.angle && ew <= nw && eh <= nh && clipInside)
        {
            e.pagesLeft = 0;
            continue;
        }
        // Unrotated tiles at zoom 65536 can be compared as plain rectangles. A new 320 x 200 tile
        // at (0, 0) covers a 32 x 32 one at (10, 20), since 42 <= 320 and 52 <= 200.
        if (n.zoom == 65536 && n.angle == 0 && e.zoom == 65536 && e.angle == 0 && clipInside)
        {
            int32_t ex = e.x >> 16, ey = e.y >> 16, nx = n.x >> 16, ny = n.y >> 16;
            if (ex >= nx && ey >= ny && ex + ew <= nx + nw && ey + eh <= ny + nh)
                e.pagesLeft = 0;
        }
    }
}

} // namespace

void renderClearPersistentTiles(void)
{
    persistentHead = persistentTail = 0;
}

// Counts live entries rather than the distance from head to tail, because covered entries stay in
// the ring with a zero page count.
int32_t renderPersistentTileCount(void)
{
    int32_t n = 0;
    for (int32_t i = persistentHead; i != persistentTail; i = ringNext(i))
        n += (persistentTiles[i].pagesLeft & 127) != 0;
    return n;
}

// The new tile enters the ring last, after the clearing and covering steps, so it can't retire
// itself.
void rotatesprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                  int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2)
{
    // The clip edges are inclusive, so cx1 == cx2 is still a window one column wide.
    if (tile < 0 || tile >= kTileLimit || cx1 > cx2 || cy1 > cy2 || zoom <= 16)
        return;
    // The animation frame is settled here, so a queued entry holds the frame shown now. The offset
    // can carry the number out of range, hence the second range check.
    if (renderTileAnimType(tile))
        tile = (int16_t)(tile + renderTileAnimOffset(tile, -16384));
    if (tile < 0 || tile >= kTileLimit)
        return;
    // Screen tiles never take the rotated copy: the surface orientation that would choose it is whatever
    // the last wall or sprite left behind.
    if (renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0)
        return;

    bool persistent = (orientation & 0x80) && videoPageCount > 1;
    // A persistent tile is not drawn here while renderFrameClean is 0; it is only queued below.
    if (!((orientation & 0x80) && videoPageCount > 1 && renderFrameClean == 0))
    {
        videoLockFrame();
        rotatespriteRender(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1, cx2, cy2);
        videoUnlockFrame();
    }
    // An opaque, unrotated, centred background tile whose clip window spans the whole frame
    // empties the ring at once, without comparing entries.
    if ((orientation & 0x40) && cx1 <= 0 && cy1 <= 0 && cx2 >= frameTarget.width - 1 && cy2 >= frameTarget.height - 1 &&
        x == (160 << 16) && y == (100 << 16) && zoom == 65536 && angle == 0 && !(orientation & 1))
        renderClearPersistentTiles();
    // The page count goes into the low seven bits of pagesLeft and renderFrameClean above them:
    // two pages with the flag at 1 give 130, and 130 & 127 is 2 again.
    PersistentTile n = {x,
                        y,
                        zoom,
                        angle,
                        tile,
                        shade,
                        pal,
                        (uint8_t)orientation,
                        alpha,
                        blend,
                        (uint8_t)(videoPageCount + 128 * renderFrameClean),
                        cx1,
                        cy1,
                        cx2,
                        cy2,
                        rotatespriteUniqueId};
    // A covering tile hides the queued tiles under it whether or not it is queued itself.
    if (orientation & 0x40)
        dropCoveredEntries(n);
    if (!persistent)
        return;
    // A full ring keeps its 511 entries and does not queue the new tile: storing it would make the tail meet
    // the head and the whole ring would read as empty.
    if (ringNext(persistentTail) == persistentHead)
    {
        // Dead entries at the head make room.
        while (persistentHead != persistentTail && !(persistentTiles[persistentHead].pagesLeft & 127))
            persistentHead = ringNext(persistentHead);
        // Still full means that the oldest entry is live, and live entries are not overwritten.
        if (ringNext(persistentTail) == persistentHead)
            return;
    }
    persistentTiles[persistentTail] = n;
    persistentTail = ringNext(persistentTail);
}

// Converts x, y and zoom in place when bit 2 is set; otherwise they already count in pixels and
// only the aspects are filled in. cxSum and cySum are sums of inclusive clip edges, so (sum + 2)
// << 15 is the window's middle in 16.16: 0 + 639 gives 320.5.
void rotatespriteScaleCoords(int32_t *x, int32_t *y, int32_t *zoom, int32_t orientation, int32_t cxSum, int32_t cySum,
                             int32_t *yxAspect, int32_t *xyAspect)
{
    int32_t W = frameTarget.width, H = frameTarget.height;
    // A frame of exactly 4:3 counts as wide: for 640 x 480 both sides are 1920.
    bool wide = !(orientation & 0x400) && (int64_t)4 * H <= (int64_t)3 * W;
    if (!(orientation & 2))
    {
        *yxAspect = wide ? kAspectX : viewWindow.yxAspect;
        *xyAspect = wide ? kAspectY : viewWindow.xyAspect;
        return;
    }
    int32_t align = orientation & 0x300;
    bool oneAlign = align == 0x100 || align == 0x200;
#if !THORNVEL_GL
    if (oneAlign && H > 0)
    {
        // The spare width on each side of a 4:3 picture, in 320 x 200 units: at 1920 x 1080 it is
        // 213.33 - 160 = 53.33, and at 4:3 it is 0.
        int32_t shift = (int32_t)(divideCached64(((int64_t)120 << 16) * W, H) - (160 << 16));
        *x += align == 0x200 ? shift : -shift;
    }
#endif
    int32_t w2 = W, h2 = H;
    int32_t ax = viewWindow.yxAspect, ay = viewWindow.xyAspect;
    // Picks a 4:3 box. At 1920 x 1080, 0x300 keeps the full width and gets a height of 1440,
    // taller than the frame; the other alignments keep the height and get a width of 1440.
    if (wide)
    {
        if (align == 0x300)
            h2 = W * 3 / 4;
        else
            w2 = H * 4 / 3;
        ax = kAspectX;
        ay = kAspectY;
    }
    int64_t dx = (int64_t)*x - (160 << 16), dy = (int64_t)*y - (100 << 16);
    int64_t s;
    if (orientation & 8)
    {
        // Bit 8 maps to the whole frame, regardless of the view window and the clip rectangle.
        int64_t nx = ((int64_t)w2 << 15) + 32768 + divideCached64(dx * w2, 320);
        // Vertical pixels per unit. At 1920 x 1080 the box is 1440 wide, so 1440 * 1.2 / 320 =
        // 5.4, and 200 units fill the 1080 rows.
        s = divideCached64((int64_t)w2 * ax, 320);
        int64_t ny = ((int64_t)h2 << 15) + 32768 + ((dy * s) >> 16);
        // Brings the middle of the taller box back to the middle of the frame: 720 + (1080 - 1440)
        // / 2 = 540.
        if (align == 0x300)
            ny += (int64_t)(H - h2) << 15;
        else
        {
#if THORNVEL_GL
            // In this build x was not shifted above, so the margin alone aligns the box. With 480
            // spare pixels it starts at 480 for 0x200, at 240 when centred and at 0 for 0x100.
            if (align == 0x200)
                nx += (int64_t)(W - w2) << 16;
            else if (align == 0)
                nx += (int64_t)(W - w2) << 15;
#else
            // The box is centred for one-sided alignment too, because the shift of x above already
            // accounts for the margin: 53.33 units at 4.5 pixels each are the same 240 pixels.
            nx += (int64_t)(W - w2) << 15;
#endif
        }
        if (orientation & 0x40000000)
            nx += (int64_t)W << 15;
        *x = (int32_t)nx;
        *y = (int32_t)ny;
    }
    else
    {
        // Horizontal scale follows the view window: a window half as wide as the frame halves the
        // distance from the middle.
        int64_t t = W ? divideCached64((int64_t)viewWindow.width * w2, W) : 0;
        int64_t nx = ((int64_t)(cxSum + 2) << 15) + divideCached64(dx * t, 320);
        if (oneAlign && W)
        {
            int64_t border = divideCached64((int64_t)(W - w2) * (cxSum + 2), W) << 15;
            nx += align == 0x200 ? border : -border;
        }
        s = viewWindow.widthScale;
        if (align == 0x300 && H)
            s = divideCached64(s * h2, H);
        int64_t ny = ((int64_t)(cySum + 2) << 15) + ((dy * s) >> 16);
        *x = (int32_t)nx;
        *y = (int32_t)ny;
    }
    *zoom = (int32_t)(((int64_t)*zoom * s) >> 16);
    *yxAspect = ax;
    *xyAspect = ay;
}

// ---- drawing core ----

namespace
{

// Frame position in 16.16, held in 64 bits because corners of large tiles can lie far outside the
// 32-bit range.
struct Vertex
{
    int64_t x, y;
};

// Row buffers of the covered columns, kept across calls; grown with the target.
std::vector<int16_t> upperRows, lowerRows;

// Keeps the vertices on the inner side of the line (inclusive) and adds the crossings; axis 0 clips x.
int clipAgainst(const Vertex *in, int n, Vertex *out, int axis, int64_t line, bool keepBelow)
{
    int m = 0;
    for (int i = 0; i < n; i++)
    {
        // Each edge runs from p to q and the last one wraps to in[0], so in and out must be
        // different arrays. A convex polygon gains at most one corner per line: four passes turn 4
        // corners into at most 8, well within 16.
        const Vertex &p = in[i], &q = in[(i + 1) % n];
        int64_t pa = axis ? p.y : p.x, qa = axis ? q.y : q.x;
        int64_t pb = axis ? p.x : p.y, qb = axis ? q.x : q.y;
        bool pin = keepBelow ? pa <= line : pa >= line;
        bool qin = keepBelow ? qa <= line : qa >= line;
        // A corner exactly on the line is kept. If its neighbour is outside, the crossing repeats
        // the same point, which the edge loop later skips because it spans no column.
        if (pin)
            out[m++] = p;
        if (pin != qin)
        {
            // Interpolates the other coordinate: from (10, 0) to (30, 8), the line x = 20 gives 0
            // + 8 * 10 / 20 = 4.
            int64_t b = pb, product;
            // Corners far off the screen (huge zooms and positions) pass 64 bits or the divider's 32: exact in 128.
            bool small =
                qa - pa >= INT32_MIN && qa - pa <= INT32_MAX && !__builtin_mul_overflow(qb - pb, line - pa, &product);
            if (small && qa != pa)
                b += divideCached64(product, (int32_t)(qa - pa));
            else if (qa != pa)
                b += (int64_t)std::clamp<__int128>((__int128)(qb - pb) * (line - pa) / (qa - pa), INT64_MIN, INT64_MAX);
            out[m++] = axis ? Vertex{b, line} : Vertex{line, b};
        }
    }
    return m;
}

// Narrows [top, bottom) so that every row's texel index stays inside the tile (the index is linear in the row).
template <typename InRange> void trimRows(int32_t &top, int32_t &bottom, InRange inRange)
{
    // Testing the two ends is enough for a linear index. If no row passes, this loop stops at top
    // == bottom, an empty range.
    while (top < bottom && !inRange(top))
        top++;
    while (bottom > top && !inRange(bottom - 1))
        bottom--;
}

} // namespace

// Needs the frame locked, as rotatesprite does. The corners come from the forward transform and
// the texel steps from its inverse, so both must use the same zoom, aspect and pivot, or the
// texture would slide within its outline.
void rotatespriteRender(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int8_t shade, uint8_t pal,
                        int32_t orientation, uint8_t alpha, uint8_t blend, int32_t cx1, int32_t cy1, int32_t cx2,
                        int32_t cy2)
{
    rotatespriteLastPath = 0;
    // Dropping the alignment bits and setting 0x400 makes rotatespriteScaleCoords skip the 4:3 box
    // and use the view's own aspects.
    if (r_rotatespritenowidescreen)
        orientation = (orientation & ~0x300) | 0x400;
#if THORNVEL_GL
    if (renderMode > 2 && videoModeMarker == 200)
    {
        if (glRenderer.glpoly_drawRotatedTile)
            glRenderer.glpoly_drawRotatedTile(x, y, zoom, angle, tile, shade, pal, orientation, alpha, blend, cx1, cy1,
                                              cx2, cy2, rotatespriteUniqueId);
        return;
    }
#endif
    if (tile < 0 || tile >= kTileLimit || !frameTarget.pixels || frameTarget.width <= 0 || frameTarget.height <= 0)
        return;
    int32_t W = frameTarget.width, H = frameTarget.height;
    // The writes below index the frame and its row offsets without further checks against the
    // frame size, so they depend on these clamps.
    cx1 = std::clamp(cx1, 0, W - 1);
    cx2 = std::clamp(cx2, 0, W - 1);
    cy1 = std::clamp(cy1, 0, H - 1);
    cy2 = std::clamp(cy2, 0, H - 1);

    int32_t w = renderTileWidth(tile), h = renderTileHeight(tile);
    if (w <= 0 || h <= 0)
        return;
    // The pivot in texels from the tile's top left corner: the corner itself with bit 16,
    // otherwise the middle plus the tile's own offset, so (32, 16) for a 64 x 32 tile without one.
    int64_t xoff = 0, yoff = 0;
    if (!(orientation & 16))
    {
        xoff = tileAnims[tile].xOffset + (w >> 1);
        yoff = tileAnims[tile].yOffset + (h >> 1);
    }
    if (orientation & 4)
        yoff = h - yoff;
    // A full turn is 2048 units, so adding 512, a quarter turn, reads the cosine from the sine
    // table.
    int64_t c = SineTable[(angle + 512) & 2047], s = SineTable[angle & 2047];

    int32_t zoomx, aspect;
    rotatespriteScaleCoords(&x, &y, &zoom, orientation, cx1 + cx2, cy1 + cy2, &zoomx, &aspect);
    // Scaling can round a small zoom down to 0, and the reciprocal below divides by it.
    if (zoom <= 0)
        return;

    // False only for bit 8 without bit 2; then the horizontal steps are left without aspect
    // correction.
    bool corrected = (orientation & 10) != 8;
    int64_t cz = (c * zoom) >> 14, sz = (s * zoom) >> 14;
    // Only the horizontal part is narrowed: a vertical 5.4 pixels per texel times 0.8333 gives 4.5
    // across.
    int64_t cxp = corrected ? (cz * aspect) >> 16 : cz, sxp = corrected ? (sz * aspect) >> 16 : sz;

    Vertex quad[4];
    // Corners go round the tile from its top left: top right, bottom right, bottom left. The edge
    // loop relies on this order to tell upper edges from lower ones.
    quad[0].y = y - (xoff * sz + yoff * cz);
    quad[1].y = quad[0].y + w * sz;
    quad[3].y = quad[0].y + h * cz;
    quad[2].y = quad[1].y + quad[3].y - quad[0].y;
    quad[0].x = x - (xoff * cxp - yoff * sxp);
    quad[1].x = quad[0].x + w * cxp;
    quad[3].x = quad[0].x - h * sxp;
    quad[2].x = quad[1].x + quad[3].x - quad[0].x;
    int64_t x0 = quad[0].x, y0 = quad[0].y;

    // Right and bottom are exclusive edges, one pixel past the inclusive clip values.
    int64_t left = (int64_t)cx1 << 16, right = (int64_t)(cx2 + 1) << 16;
    int64_t top = (int64_t)cy1 << 16, bottom = (int64_t)(cy2 + 1) << 16;
    {
        // Rejects only when all four corners lie beyond the same side; a tile that misses the
        // window diagonally is left to the clipping.
        bool above = true, below = true, leftOf = true, rightOf = true;
        for (const Vertex &v : quad)
        {
            above &= v.y < ((int64_t)cy1 << 16);
            below &= v.y > ((int64_t)cy2 << 16);
            leftOf &= v.x < left;
            rightOf &= v.x > ((int64_t)cx2 << 16);
        }
        if (above || below || leftOf || rightOf)
            return;
    }
    Vertex a[16], b[16];
    int n = clipAgainst(quad, 4, a, 0, left, false);
    n = clipAgainst(a, n, b, 0, right, true);
    if (n < 3)
        return;
    n = clipAgainst(b, n, a, 1, top, false);
    n = clipAgainst(a, n, b, 1, bottom, true);
    if (n < 3)
        return;

    // Upper and lower row of every covered column.
    int64_t minX = b[0].x, maxX = b[0].x;
    for (int i = 1; i < n; i++)
    {
        minX = std::min(minX, b[i].x);
        maxX = std::max(maxX, b[i].x);
    }
    // The column range is half open: an outline from 10.25 to 13.5 covers columns 10 to 12.
    int32_t firstColumn = (int32_t)(minX >> 16), endColumn = (int32_t)(maxX >> 16);
    if (firstColumn >= endColumn)
        return;
    // The extra element allows for an outline ending exactly at the frame's right edge, where
    // endColumn equals W.
    if ((int32_t)upperRows.size() < W + 1)
    {
        upperRows.assign((size_t)W + 1, 0);
        lowerRows.assign((size_t)W + 1, 0);
    }
    // Both rows start equal, so a column that no edge writes stays empty.
    std::fill(upperRows.begin() + firstColumn, upperRows.begin() + endColumn, (int16_t)cy1);
    std::fill(lowerRows.begin() + firstColumn, lowerRows.begin() + endColumn, (int16_t)cy1);
    for (int i = 0; i < n; i++)
    {
        const Vertex &p = b[i], &q = b[(i + 1) % n];
        // An edge within one column sets no row, and skipping it also keeps a zero width out of
        // the division.
        if ((p.x >> 16) == (q.x >> 16))
            continue;
        int64_t slope =
            divideCached64((q.y - p.y) << 16, (int32_t)std::clamp<int64_t>(q.x - p.x, INT32_MIN, INT32_MAX));
        const Vertex &l = p.x < q.x ? p : q, &r = p.x < q.x ? q : p;
        // Rows are sampled at the last 1/65536 of each column, the same point the texel start
        // uses. From x = 10.25 with slope 2, the first value is about 1.5 rows past l.y.
        int64_t ramp = l.y + ((((l.x | 0xFFFF) - l.x) * slope) >> 16);
        // Given the corner order, edges running rightwards bound the tile from above and those
        // running leftwards from below, at any rotation.
        std::vector<int16_t> &rows = q.x > p.x ? upperRows : lowerRows;
        for (int64_t col = l.x >> 16; col < (r.x >> 16); col++, ramp += slope)
            if (col >= 0 && col <= W)
                rows[(size_t)col] = (int16_t)std::clamp<int64_t>(ramp >> 16, cy1, cy2 + 1);
    }

    // Loading waits until the outline is known to cover some column, so a tile outside the window
    // is not loaded.
    if (!renderTileLoad(tile))
        return;
    const uint8_t *pixels = renderTilePixels(tile);
    if (!pixels)
        return;
    renderTileMarkDrawn(tile);
    const uint8_t *shadeTable = renderShadeTable(pal);
    if (!shadeTable)
        shadeTable = renderShadeTable(0);
    if (!shadeTable)
        return;
    // Each shade is a row of 256 bytes: shade 5 starts at 1280. Negative shades use row 0 and too
    // large ones the last row.
    shadeTable += std::clamp<int32_t>(shade, 0, renderShadeCount() - 1) * 256;

    int32_t blendNumber = blend;
    if (!(orientation & 1) && alpha)
    {
        if (alpha == 255)
            return;
        // Without alpha tables the value falls into three steps: below 85 stays opaque, 85 to 168
        // sets bit 1 and clears 32, and 169 to 254 sets both. This has to precede the choice of
        // loop, which tests bit 1.
        if (!renderAlphaTableCount())
        {
            if (alpha >= 169)
                orientation |= 1 | 32;
            else if (alpha >= 85)
                orientation = (orientation | 1) & ~32;
        }
        else if (renderAlphaToBlend(&orientation, &blendNumber, 1, (float)alpha / 255.0f, 32))
            return;
    }

    // The reciprocal of the zoom in 16.16: a zoom of 131072 (2.0) gives 32768, half a texel per
    // pixel.
    int64_t d = divideCached64((int64_t)1 << 32, zoom);
    int32_t ru = (int32_t)((s * d) >> 14), rv = (int32_t)((c * d) >> 14);
    int32_t cu = (int32_t)((c * d) >> 14), cv = (int32_t)(-((s * d) >> 14));
    // Undoes the horizontal narrowing of the corners: 1 / 5.4 * 1.2 is 1 / 4.5 texel per column.
    if (corrected)
    {
        cu = (int32_t)(((int64_t)cu * zoomx) >> 16);
        cv = (int32_t)(((int64_t)cv * zoomx) >> 16);
    }
    // Starts one column early because both loops add the column step before using the position; u
    // and v then belong to row 0.
    int64_t q = ((int64_t)firstColumn << 16) - 1 - x0;
    int32_t u = (int32_t)(((0xFFFF - y0) * ru + q * cu) >> 16);
    int32_t v = (int32_t)(((0xFFFF - y0) * rv + q * cv) >> 16);
    // Mirrors the texel row and reverses its steps: with h = 32, v = 0 becomes 2097151, which is
    // in row 31.
    if (orientation & 4)
    {
        rv = -rv;
        cv = -cv;
        v = (int32_t)((int64_t)h * 65536 - 1 - v);
    }

    uint8_t *frame = frameTarget.pixels;
    const int32_t *rowOffsets = frameTarget.rowOffsets;
    setDestStep(frameTarget.bytesPerLine);
    bool unbounded = (orientation & 8) != 0;
    auto columnRows = [&](int32_t col, int32_t &t, int32_t &bt)
    {
        t = upperRows[(size_t)col];
        bt = lowerRows[(size_t)col];
        // Unless bit 8 is set, the per-column bounds narrow the rows further; columns past the
        // capacity are not looked up.
        if (!unbounded && col < renderColumnCapacity)
        {
            t = std::max<int32_t>(t, columnBounds.startUpper[col]);
            bt = std::min<int32_t>(bt, columnBounds.startLower[col]);
        }
    };

    // At angle 0 or 1024 the sine is 0, so a screen column stays within one texel column. The
    // height limit comes from keeping the texel row in the top 8 bits of a 32-bit position.
    if ((angle & 1023) == 0 && h <= 256 && !(orientation & 1))
    {
        rotatespriteLastPath = 1;
        bool masked = !(orientation & 64);
        if (masked)
            setupColumnMasked(24, 0);
        else
            setupColumn(24);
        // Moves 16.16 to 8.24: a step of half a texel becomes 8388608, so the top byte advances
        // every second row.
        uint32_t vstep = (uint32_t)rv << 8;
        int32_t cu32 = cu;
        uint32_t ucol = (uint32_t)u, vcol = (uint32_t)v;
        for (int32_t group = firstColumn; group < endColumn; group += 4)
        {
            int32_t cols = std::min(4, endColumn - group);
            int32_t tops[4], bottoms[4];
            const uint8_t *texture[4];
            uint32_t vstart[4];
            int live = 0;
            for (int32_t k = 0; k < cols; k++)
            {
                ucol += (uint32_t)cu32;
                vcol += (uint32_t)cv;
                int32_t col = group + k;
                columnRows(col, tops[k], bottoms[k]);
                int32_t tcol = (int32_t)ucol >> 16;
                uint32_t vbase = vcol << 8;
                texture[k] = nullptr;
                if (tcol < 0 || tcol >= w)
                    continue;
                // Rows whose texel would fall past the tile's height are left out.
                trimRows(tops[k], bottoms[k],
                         [&](int32_t r) { return ((vbase + (uint32_t)r * vstep) >> 24) < (uint32_t)h; });
                if (tops[k] >= bottoms[k])
                    continue;
                // Texels are stored column by column, h bytes each.
                texture[k] = pixels + (size_t)tcol * h;
                vstart[k] = vbase + (uint32_t)tops[k] * vstep;
                live++;
            }
            // Draws rows from up to, but not including, to. The position is counted from tops[k],
            // where vstart was taken, and the loops receive one less than the number of rows.
            auto single = [&](int32_t k, int32_t from, int32_t to)
            {
                if (from >= to)
                    return;
                uint32_t vv = vstart[k] + (uint32_t)(from - tops[k]) * vstep;
                uint8_t *dest = frame + rowOffsets[from] + group + k;
                if (masked)
                    drawColumnMasked((int32_t)vstep, shadeTable, to - from - 1, vv, texture[k], dest);
                else
                    drawColumn((int32_t)vstep, shadeTable, to - from - 1, vv, texture[k], dest);
            };
            if (cols == 4 && live == 4)
            {
                // The four columns are drawn together only over the rows they share. Tops 10, 12,
                // 11, 10 and bottoms 50, 48, 50, 49 share rows 12 to 47; column 0 draws 10, 11, 48
                // and 49 singly. With no shared rows, the loop below draws each column alone.
                int32_t common0 = std::max({tops[0], tops[1], tops[2], tops[3]});
                int32_t common1 = std::min({bottoms[0], bottoms[1], bottoms[2], bottoms[3]});
                if (common0 < common1)
                {
                    for (int k = 0; k < 4; k++)
                    {
                        single(k, tops[k], common0);
                        drawLoop.quadTexture[k] = texture[k];
                        drawLoop.quadShade[k] = shadeTable;
                        drawLoop.quadStep[k] = (int32_t)vstep;
                        drawLoop.quadPos[k] = vstart[k] + (uint32_t)(common0 - tops[k]) * vstep;
                    }
                    if (masked)
                        drawColumnQuadMasked(common1 - common0, frame + rowOffsets[common0] + group);
                    else
                        drawColumnQuad(common1 - common0, frame + rowOffsets[common0] + group);
                    for (int k = 0; k < 4; k++)
                        single(k, common1, bottoms[k]);
                    Net_KeepAlive();
                    continue;
                }
            }
            for (int32_t k = 0; k < cols; k++)
                if (texture[k])
                    single(k, tops[k], bottoms[k]);
        }
        return;
    }

    rotatespriteLastPath = 2;
    bool translucent = (orientation & 1) != 0;
    if (translucent)
    {
        renderSelectBlendTable(blendNumber, orientation & 0x20);
        // Without any blend table (no palette loaded yet) a translucent tile has nothing to blend with.
        if (!drawLoop.blendTable)
            return;
    }
    // Must precede the walk calls, which are given only fractions, a count and pointers, not the
    // shade table or the steps.
    setupWalk(shadeTable, ru, rv, h);
    uint32_t ucol = (uint32_t)u, vcol = (uint32_t)v;
    for (int32_t col = firstColumn; col < endColumn; col++)
    {
        ucol += (uint32_t)cu;
        vcol += (uint32_t)cv;
        int32_t t, bt;
        columnRows(col, t, bt);
        // The walk reads the texel of each row without a bound; rows outside the tile are left out.
        trimRows(t, bt,
                 [&](int32_t r)
                 {
                     int32_t uu = (int32_t)(ucol + (uint32_t)r * (uint32_t)ru);
                     int32_t vv = (int32_t)(vcol + (uint32_t)r * (uint32_t)rv);
                     return (uu >> 16) >= 0 && (uu >> 16) < w && (vv >> 16) >= 0 && (vv >> 16) < h;
                 });
        if (t >= bt)
            continue;
        int32_t uu = (int32_t)(ucol + (uint32_t)t * (uint32_t)ru);
        int32_t vv = (int32_t)(vcol + (uint32_t)t * (uint32_t)rv);
        // Whole texels select the address and the fractions are passed separately: u = 3, v = 5 in
        // a tile 64 high is byte 3 * 64 + 5 = 197.
        const uint8_t *texel = pixels + (size_t)(uu >> 16) * h + (vv >> 16);
        uint8_t *dest = frame + rowOffsets[t] + col;
        // The walk loops draw count - 1 rows.
        if (translucent)
            drawWalkTranslucent(uu & 0xFFFF, vv & 0xFFFF, bt - t + 1, texel, dest);
        else if (orientation & 64)
            drawWalk(uu & 0xFFFF, vv & 0xFFFF, bt - t + 1, texel, dest);
        else
            drawWalkMasked(uu & 0xFFFF, vv & 0xFFFF, bt - t + 1, texel, dest);
        Net_KeepAlive();
    }
}
