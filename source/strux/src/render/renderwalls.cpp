// Wall projection, ordering and edge rows, wall texture columns, and the column and span set-up of the loops.
#include "renderwalls.h"

#include "divide.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "frame.h"
#include "geometry.h"
#include "hooks.h"
#include "maprecords.h"
#include "rendertiles.h"
#include "tables.h"
#include "util.h"
#include "wrap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Projects walls to screen columns, works out where ceilings and floors meet them, and feeds wall
// columns and plane rows to the pixel loops. Projection yields columns and depths; the edge-row
// functions turn segment depths and sector heights into one row per column. The texture pass fills
// columnTexU and columnScale, which the scans combine with the column bounds to start each column.
// Tile, palette, shade and panning come from surfaceDraw, and the view from renderView and
// viewWindow, so callers set these first. drawLoop carries steps and positions in and out of the
// loops, so its fields must be set right before each call.
PlaneMapping planeMapping = {};
FloorSpriteMapping floorSpriteMapping = {};
uint8_t renderTextureShiftX = 0, renderTextureShiftY = 0;

namespace
{

DividerCache64 renderDivideCache = {0, {0, 0}, 0};

// Columns whose power-of-two texture window runs past the tile's last byte read through these copies,
// continued from the tile's first byte, so that no read leaves the tile.
constexpr int32_t SCRATCH_COLUMNS = 4;
// Holds a whole window of up to 15 row bits, 32768 rows.
constexpr int32_t SCRATCH_SIZE = 1 << 15;
struct WallScratch
{
    uint8_t column[SCRATCH_COLUMNS][SCRATCH_SIZE];
    // Slot the next copy goes to. The quad loop holds four column pointers at once, so four slots
    // used in turn keep the copies of one group apart; a pointer returned by safeColumn stays
    // intact through the next three copies.
    int32_t next;
};
WallScratch scratch = {};

// The mean of two values, taken without overflow.
inline int32_t mean32(int32_t a, int32_t b)
{
    // The shift rounds down rather than towards zero, so the mean of -3 and 0 is -2.
    return (int32_t)(((int64_t)a + b) >> 1);
}

// Wide enough for any pair of factors of steep slopes far away; normal ranges are unchanged.
inline int64_t mulscale(int64_t a, int64_t b, int n)
{
    return (int64_t)(((__int128)a * b) >> n);
}

// a / b as a fixed-point number with n fraction bits: 1 over 4 with n = 30 gives 1 << 28. The
// result is cut to 32 bits, so with n = 30 the quotient has to stay below 2.
inline int32_t divscale(int32_t a, int32_t b, int n)
{
    return (int32_t)renderDivide((int64_t)a << n, b);
}

// a * b / c with the product held in 128 bits. The usual case, where the product fits 64 bits,
// goes through renderDivide; only larger products take the 128-bit division.
inline int64_t scale(int64_t a, int64_t b, int32_t c)
{
    __int128 p = (__int128)a * b;
    if (p >= INT64_MIN && p <= INT64_MAX)
        return renderDivide((int64_t)p, c);
    // Only points at the ends of the map range get here; the quotient is clamped to 64 bits.
    if (c == 0)
        return p < 0 ? INT64_MIN : INT64_MAX;
    __int128 q = p / c;
    return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : (int64_t)q;
}

// Limits a shade row to 0 .. count - 1. The upper limit is applied first, so a count of 0 still
// ends up at row 0 and not at -1.
inline int32_t clampShade(int64_t index)
{
    int32_t last = renderShadeCount() - 1;
    if (index > last)
        index = last;
    if (index < 0)
        index = 0;
    return (int32_t)index;
}

// The current surface's shade row for a wall column of the given depth scale.
inline const uint8_t *wallShade(const uint8_t *table, int32_t scaleValue)
{
    // Rows added for depth are visibility * scale >> 24, done in two shifts: visibility 512 with
    // scale 65536 gives vis 512, which is 2 rows on top of surfaceDraw.shade. A row is 256 bytes,
    // one per colour index.
    int64_t vis = ((int64_t)surfaceDraw.visibility * scaleValue) >> 16;
    return table + clampShade(surfaceDraw.shade + (vis >> 8)) * 256;
}

// Snapshot of the surface's tile. Pixels are stored column by column, so the texel at (column,
// row) is pixels[column * height + row].
struct TileView
{
    const uint8_t *pixels;
    int32_t width, height;
    // Low four bits: exponent of the width; high four bits: exponent of the height. A 64 by 128
    // tile has 0x76. For sizes that are not powers of two, 1 << exponent differs from the real
    // size, and wallColumn tests for exactly that.
    uint8_t sizeClass;
    int32_t size;
};

// Take the snapshot after the tile has been loaded: pixels is copied here and does not follow a
// later load.
TileView currentTile(void)
{
    TileView t;
    int32_t tile = surfaceDraw.tile;
    t.pixels = renderTilePixels(tile);
    t.width = renderTileWidth(tile);
    t.height = renderTileHeight(tile);
    t.sizeClass = renderTileSizeClass(tile);
    t.size = t.width * t.height;
    return t;
}

// The start of a wall column read with rows 0 .. 2^rowBits - 1.
const uint8_t *safeColumn(const TileView &t, int64_t offset, int32_t rowBits)
{
    // The column loop masks rows to a power of two, so it may read past a shorter column. For a 64
    // by 100 tile with 7 row bits, column 62 starts at 6200 and ends at 6328, inside the 6400
    // bytes, and is used in place. Column 63 would end at 6428 and is copied.
    int64_t rows = (int64_t)1 << rowBits;
    if (offset >= 0 && offset + rows <= t.size)
        return t.pixels + offset;
    uint8_t *copy = scratch.column[scratch.next];
    scratch.next = (scratch.next + 1) % SCRATCH_COLUMNS;
    // The modulo continues from the tile's first byte, and needs a size above 0; the callers
    // reject tiles with an empty side beforehand.
    for (int64_t k = 0; k < rows && k < SCRATCH_SIZE; k++)
        copy[k] = t.pixels[(offset + k) % t.size];
    return copy;
}

// Texture column of a wall: power-of-two widths by mask, others by modulo.
const uint8_t *wallColumn(const TileView &t, int32_t texcol, int32_t rowBits)
{
    // Unsigned arithmetic makes the sum wrap instead of overflowing. With panning 60 and texture
    // column 10, a width of 64 gives 70 & 63 = 6, and a width of 48 gives 70 % 48 = 22.
    uint32_t u = (uint32_t)surfaceDraw.xPanning + (uint32_t)texcol;
    int32_t wbits = t.sizeClass & 15, hbits = t.sizeClass >> 4;
    uint32_t column = (1 << wbits) == t.width ? u & (uint32_t)(t.width - 1) : u % (uint32_t)t.width;
    int64_t offset = (1 << hbits) == t.height ? (int64_t)column << hbits : (int64_t)column * t.height;
    return safeColumn(t, offset, rowBits);
}

// Vertical step and the position at row t of a wall column.
inline void wallColumnV(int32_t x, int32_t t, const int32_t *scaleValues, uint32_t *step, uint32_t *v)
{
    // zStart is the texture position of row horizon - 1, where this count is 0; the rows below add
    // one step each.
    int32_t rowsFromHorizon = t - renderView.horizon + 1;
    // Sprite columns take their step from columnScaleFloat and ignore scaleValues. Their start is
    // pinned to the 32-bit range, so a start outside it stays at an end of the texture. Walls let
    // the position wrap, which repeats the texture.
    if (renderSpriteColumnsFlag)
    {
        int64_t s = llrintf(columnScaleFloat[x]);
        int64_t p = s * rowsFromHorizon + surfaceDraw.zStart;
        *step = (uint32_t)s;
        *v = p < 0 ? 0 : p > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (uint32_t)p;
        return;
    }
    *step = (uint32_t)scaleValues[x] * (uint32_t)surfaceDraw.yScale;
    *v = (uint32_t)rowsFromHorizon * *step + (uint32_t)surfaceDraw.zStart;
}

// The height itself is a legal result: as a bottom row it is exclusive, and as a top row it leaves
// the column empty.
inline int16_t clampRow(int32_t value, int32_t height)
{
    if (value <= 0)
        return 0;
    if (value >= height)
        return (int16_t)height;
    return (int16_t)value;
}

// Sets rows[a .. b] to value, within the window's columns.
void fillRows(int16_t *rows, int32_t a, int32_t b, int16_t value)
{
    // An empty range, a > b after clipping, writes nothing. The edge-row code relies on this when
    // a crossing falls on the last column and it fills from xc + 1.
    if (a < 0)
        a = 0;
    if (b > viewWindow.width - 1)
        b = viewWindow.width - 1;
    for (int32_t x = a; x <= b; x++)
        rows[x] = value;
}

// The ramp between the clipped ends (steps 7 and 8 of the edge rows).
int32_t rampRows(int16_t *rows, int32_t ix1, int32_t iy1, int64_t z1, int32_t ix2, int32_t iy2, int64_t z2, int32_t b)
{
    // Projects both ends as height * widthScale / depth, which gives rows from the horizon with 12
    // fraction bits. The shift by 4 below brings them to 16.16: 40960 stands for 10 rows and
    // becomes 10 << 16.
    int32_t P = viewWindow.widthScale;
    int32_t ya = (int32_t)scale(z1, P, iy1);
    int32_t yb = (int32_t)scale(z2, P, iy2);
    // The difference is spread over the number of columns, not over the gaps between them. Going
    // from row 0 to row 40 in 4 columns gives a step of 10 and the rows 0, 10, 20 and 30.
    int32_t n = low32((int64_t)ix2 - ix1 + 1);
    int32_t lo = ix1 < 0 ? 0 : ix1, hi = ix2 > viewWindow.width - 1 ? viewWindow.width - 1 : ix2;
    if (n > 0 && lo <= hi)
    {
        int32_t step = divideCached32((int32_t)(((uint32_t)yb << 4) - ((uint32_t)ya << 4)), n);
        int32_t start = (int32_t)(((uint32_t)renderView.horizon << 16) + ((uint32_t)ya << 4));
        // The part of the ramp inside the window: start advanced to the first column drawn.
        start = (int32_t)((uint32_t)start + (uint32_t)(lo - ix1) * (uint32_t)step);
        bufferLerpShorts(rows + lo, hi - lo + 1, start, step);
    }
    int32_t H = viewWindow.height;
    // Rounding at a cut end can land just outside 0 .. H. A straight ramp has its extremes at its
    // ends, so these are the rows that get pinned.
    if (ix1 >= 0 && ix1 < viewWindow.width)
        rows[ix1] = clampRow(rows[ix1], H);
    if (ix2 >= 0 && ix2 < viewWindow.width)
        rows[ix2] = clampRow(rows[ix2], H);
    // The clip mask passes through unchanged so that callers can return this call's result
    // directly.
    return b;
}

} // namespace

int64_t renderDivide(int64_t numerator, int32_t divisor)
{
    return divideCached64With(&renderDivideCache, numerator, divisor);
}

// ---- projection and ordering ----

int32_t renderProjectWall(const int32_t p1[2], const int32_t p2[2], int32_t *sx1, int32_t *sy1, int32_t *sx2,
                          int32_t *sy2)
{
    // Points are (sideways, depth) in view space, and the visible area is -depth <= sideways <=
    // depth. The first point must be the left end on screen. Here H is half the window width, not
    // the height: a point lands on column H + sideways * H / depth.
    int32_t W = viewWindow.width, H = viewWindow.halfWidth;
    int32_t x1, y1, x2, y2;
    // The tests and sums are the 32-bit ones of normal view-space values, kept defined at the ends of the range.
    if (p1[0] >= -(int64_t)p1[1])
    {
        if (p1[0] > p1[1] || p1[1] == 0)
            return 0;
        // A left end starts one column later than a right end at the same point stops, so walls
        // sharing a corner neither overlap nor leave a gap. With H = 160, the point (50, 100) is
        // 80 columns right of centre: the wall ending there stops at 240 and the next one starts
        // at 241. At (-50, 100) the columns are 79 and 80.
        x1 = H + (int32_t)scale(p1[0], H, p1[1]) + (p1[0] >= 0 ? 1 : 0);
        if (x1 >= W)
            x1 = W - 1;
        y1 = p1[1];
    }
    else
    {
        // Both ends lie beyond the left edge, so no part of the wall is in view.
        if (p2[0] < -(int64_t)p2[1])
            return 0;
        x1 = 0;
        // Cuts the wall at the left edge, where sideways + depth = 0. From (-300, 100) to (100,
        // 300) the sums are -200 and 400, so t is -600 and the depth is 100 + 200 * -200 / -600 =
        // 166. The left end then sits on column 0.
        int32_t t = low32((int64_t)p1[0] + p1[1] - ((int64_t)p2[0] + p2[1]));
        if (t == 0)
            return 0;
        y1 = low32(p1[1] + (int64_t)(int32_t)scale(low32((int64_t)p2[1] - p1[1]), low32((int64_t)p1[0] + p1[1]), t));
    }
    // Ends nearer than depth 256 reject the whole wall, which also bounds the later divisions by
    // depth. The test comes after the cut, so it applies to the visible end and not to the wall's
    // own corner.
    if (y1 < 256)
        return 0;
    if (p2[0] <= p2[1])
    {
        if (p2[0] < -(int64_t)p2[1] || p2[1] == 0)
            return 0;
        x2 = H + (int32_t)scale(p2[0], H, p2[1]) + (p2[0] >= 0 ? 0 : -1);
        if (x2 >= W)
            x2 = W - 1;
        y2 = p2[1];
    }
    else
    {
        if (p1[0] > p1[1])
            return 0;
        x2 = W - 1;
        // The same cut at the right edge, where depth - sideways = 0. From (-100, 300) to (300,
        // 100) the distances are 400 and 200, so y2 is 300 - 200 * 400 / 600 = 167.
        int32_t t = low32((int64_t)p1[1] - p1[0] + ((int64_t)p2[0] - p2[1]));
        y2 = low32(p1[1] + (int64_t)(int32_t)scale(low32((int64_t)p2[1] - p1[1]), low32((int64_t)p1[1] - p1[0]), t));
    }
    // x1 > x2 covers walls seen from behind, whose ends come out swapped, and walls too narrow to
    // own a column. The outputs are written only on success.
    if (y2 < 256 || x1 > x2)
        return 0;
    *sx1 = x1;
    *sy1 = y1;
    *sx2 = x2;
    *sy2 = y2;
    return 1;
}

namespace
{

// a * b + c * d, shifted down by 2; callers pass a negated dx to get a cross product. Only the
// sign and the zero test matter to them. The shift makes sums of 1 to 3 count as on the line,
// while -1 to -3 give -1.
inline int32_t cross(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return (int32_t)(((__int128)a * b + (__int128)c * d) >> 2);
}

} // namespace

// Compares two wall segments as seen from the eye. Returns 1 when b is the nearer one (b is on the
// eye's side of a's line, or a is beyond b's line), 0 when a is the nearer one, -1 when both lie
// on one line, and -2 when each crosses the other's line and no order follows.
int32_t renderWallInFront(int32_t a, int32_t b)
{
    const Wall &wa = wallArray[wallSegments.wall[a]], &wa2 = wallArray[wa.nextpoint];
    const Wall &wb = wallArray[wallSegments.wall[b]], &wb2 = wallArray[wb.nextpoint];
    int64_t x1 = wa.x, y1 = wa.y, x2 = wa2.x, y2 = wa2.y;
    int64_t x3 = wb.x, y3 = wb.y, x4 = wb2.x, y4 = wb2.y;
    int64_t vx = renderView.x, vy = renderView.y;

    int32_t dx = (int32_t)(x2 - x1), dy = (int32_t)(y2 - y1);
    // Sides of b's two ends relative to a's line. With a from (0, 0) to (10, 0), b from (0, 5) to
    // (10, 5) and the eye at (5, -10), both are -13 and the eye's value is 25. The signs differ,
    // so the result is 0.
    int32_t t1 = cross((int32_t)(x3 - x1), dy, -(int64_t)dx, (int32_t)(y3 - y1));
    int32_t t2 = cross((int32_t)(x4 - x1), dy, -(int64_t)dx, (int32_t)(y4 - y1));
    // An end exactly on the line has no side of its own and takes that of the other end. Walls
    // that share a corner are ordered this way.
    if (t1 == 0)
    {
        t1 = t2;
        if (t1 == 0)
            return -1;
    }
    if (t2 == 0)
        t2 = t1;
    // The exclusive or is negative only when the signs differ, so this branch means b lies wholly
    // on one side of a.
    if ((t1 ^ t2) >= 0)
    {
        int32_t tv = cross((int32_t)(vx - x1), dy, -(int64_t)dx, (int32_t)(vy - y1));
        return (tv ^ t1) >= 0 ? 1 : 0;
    }

    // b straddles a's line, so the test is repeated with the roles swapped. The final comparison
    // is swapped as well, which keeps the meaning of 1 and 0 the same.
    dx = (int32_t)(x4 - x3);
    dy = (int32_t)(y4 - y3);
    t1 = cross((int32_t)(x1 - x3), dy, -(int64_t)dx, (int32_t)(y1 - y3));
    t2 = cross((int32_t)(x2 - x3), dy, -(int64_t)dx, (int32_t)(y2 - y3));
    if (t1 == 0)
    {
        t1 = t2;
        if (t1 == 0)
            return -1;
    }
    if (t2 == 0)
        t2 = t1;
    if ((t1 ^ t2) >= 0)
    {
        int32_t tv = cross((int32_t)(vx - x3), dy, -(int64_t)dx, (int32_t)(vy - y3));
        return (tv ^ t1) < 0 ? 1 : 0;
    }
    return -2;
}

// ---- ceiling and floor edge rows ----

int32_t renderWallPlaneRowsFlat(int16_t *rows, int32_t w, int64_t z)
{
    int32_t x1 = wallSegments.x1[w], x2 = wallSegments.x2[w];
    int32_t y1 = wallSegments.depth1[w], y2 = wallSegments.depth2[w];
    int64_t U = renderView.clipTop, D = renderView.clipBottom;
    int32_t H = viewWindow.height;
    // Heights are relative to the eye, grow downwards and carry 7 extra bits, the same unit as the
    // limits below. Each limit is the height that falls exactly on the top or bottom window edge
    // at that end's depth.
    int64_t Z = z * 128;
    int64_t s1 = mulscale(U, y1, 20), s2 = mulscale(U, y2, 20);
    int64_t s3 = mulscale(D, y1, 20), s4 = mulscale(D, y2, 20);
    // Clip mask: 1 and 2 mean the left and right end are above the window, 4 and 8 that they are
    // below it. If both ends are outside the same edge, the whole wall gets a constant row and no
    // ramp is needed.
    int32_t b = (Z < s1) + 2 * (Z < s2) + 4 * (Z > s3) + 8 * (Z > s4);
    if ((b & 3) == 3)
    {
        fillRows(rows, x1, x2, 0);
        return b;
    }
    if ((b & 12) == 12)
    {
        fillRows(rows, x1, x2, (int16_t)H);
        return b;
    }
    int32_t ix1 = x1, iy1 = y1, ix2 = x2, iy2 = y2;
    if (b & 3)
    {
        // t is the fraction of the wall, with 30 bits, at which the edge limit equals the plane's
        // height, and yi is the depth there.
        int32_t t = divscale((int32_t)(Z - s1), (int32_t)(s2 - s1), 30);
        int32_t yi = low32(y1 + (int64_t)(int32_t)mulscale((int64_t)y2 - y1, t, 30));
        // Equal steps along the wall are not equal steps on screen, so the fraction is weighted by
        // depth: t * y2 / yi. With depths 1000 and 3000 and t = 0.5, yi is 2000 and the crossing
        // lies at 1500 / 2000, three quarters of the way across the columns.
        int32_t xc = low32(x1 + (int64_t)(int32_t)scale(mulscale(y2, t, 30), x2 - x1, yi));
        // Only the right end is above the window: the ramp stops at the crossing and the columns
        // after it get row 0. The other case is the mirror image, with the ramp starting at the
        // crossing.
        if ((b & 3) == 2)
        {
            if (x1 <= xc)
            {
                ix2 = xc;
                iy2 = yi;
            }
            fillRows(rows, xc + 1, x2, 0);
        }
        else
        {
            if (xc <= x2)
            {
                ix1 = xc;
                iy1 = yi;
            }
            fillRows(rows, x1, xc, 0);
        }
    }
    if (b & 12)
    {
        // The same crossing for the bottom edge, where the columns outside get the window height
        // instead of 0.
        int32_t t = divscale((int32_t)(Z - s3), (int32_t)(s4 - s3), 30);
        int32_t yi = low32(y1 + (int64_t)(int32_t)mulscale((int64_t)y2 - y1, t, 30));
        int32_t xc = low32(x1 + (int64_t)(int32_t)scale(mulscale(y2, t, 30), x2 - x1, yi));
        if ((b & 12) == 8)
        {
            if (x1 <= xc)
            {
                ix2 = xc;
                iy2 = yi;
            }
            fillRows(rows, xc + 1, x2, (int16_t)H);
        }
        else
        {
            if (xc <= x2)
            {
                ix1 = xc;
                iy1 = yi;
            }
            fillRows(rows, x1, xc, (int16_t)H);
        }
    }
    return rampRows(rows, ix1, iy1, Z, ix2, iy2, Z, b);
}

namespace
{

// The table reciprocal of q through its float bit pattern; 0 for q = 0 (no direction, no slope).
int32_t tableReciprocal(int32_t q)
{
    if (q <= 0)
        return 0;
    // The float's exponent and its top 11 fraction bits give a table index and a shift. 40 is 1.25
    // * 2^5, so it reads entry 512 and shifts it right by 5. Values close to 2^31 round up to
    // exponent 31 and give 0.
    float f = (float)q;
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    int32_t exponent = (int32_t)(bits >> 23) - 127;
    int32_t r = ReciprocalTable[(bits >> 12) & 2047];
    return exponent >= 31 ? 0 : r >> exponent;
}

// Height (<< 7, relative to the eye) of the sloped plane where the ray (vx, vy) from the eye crosses the wall.
int64_t slopedEndHeight(int32_t vx, int32_t vy, int32_t wx, int32_t wy, int32_t dx2, int32_t dy2, int32_t fx,
                        int32_t fy, int32_t fdx, int32_t fdy, int32_t t, int64_t planeZ)
{
    int32_t ex = low32((int64_t)wx - renderView.x), ey = low32((int64_t)wy - renderView.y);
    // Solves eye + s * ray = wall start + k * wall direction for k by cross products: k = i / j,
    // where i uses the wall start seen from the eye and j the wall direction.
    int32_t i = (int32_t)((uint32_t)vx * (uint32_t)ey - (uint32_t)vy * (uint32_t)ex);
    int32_t j = (int32_t)((uint32_t)vy * (uint32_t)dx2 - (uint32_t)vx * (uint32_t)dy2);
    // The quotient gets 28 fraction bits and has to stay below 8, because 8 << 28 is one past the
    // largest 32-bit value. Comparing j with an eighth of i checks that before dividing.
    if (std::abs((int64_t)j) > std::abs((int64_t)(i >> 3)))
        i = divscale(i, j, 28);
    // a and c are the crossing's y and x offsets from the start of the sector's first wall, with 8
    // fraction bits. Their cross product with that wall is distance times wall length, and t
    // already holds slope over length, so the length cancels and leaves the rise of the plane.
    int64_t a = mulscale(dy2, i, 20) + (int64_t)low32((int64_t)wy - fy) * 256;
    int64_t c = mulscale(dx2, i, 20) + (int64_t)low32((int64_t)wx - fx) * 256;
    __int128 h = ((__int128)a * ((int64_t)fdx * t) + (__int128)c * (-(int64_t)fdy * t)) >> 24;
    // The rise is clamped far inside the 64-bit range, which leaves headroom for adding the plane
    // height and for the differences the caller takes.
    return (int64_t)std::clamp<__int128>(h, INT64_MIN / 256, INT64_MAX / 256) + planeZ * 128;
}

} // namespace

// Rows where a ceiling (side 0) or floor (any other side) meets wall segment w, with the clip mask
// as result. Sloped planes need a separate height at each end of the wall; the rest goes to the
// flat version.
int32_t renderWallPlaneRows(int16_t *rows, int32_t w, int16_t sectorIndex, int32_t side)
{
    const Sector &sec = sectorArray[sectorIndex];
    int64_t planeZ = (int64_t)(side ? sec.floorz : sec.ceilingz) - renderView.z;
    uint16_t flags = side ? sec.floorflags : sec.ceilingflags;
    int32_t wallIndex = wallSegments.wall[w];
    // The first wall is the hinge of the slope: the distance from it is 0 along its whole length,
    // so the plane has its unsloped height there and the flat path applies.
    if (!(flags & SECTOR_SLOPED) || wallIndex == sec.firstwall)
        return renderWallPlaneRowsFlat(rows, w, planeZ);

    const Wall &wall = wallArray[wallIndex];
    const Wall &wall2 = wallArray[wall.nextpoint];
    int32_t wx = wall.x, wy = wall.y, dx2 = low32((int64_t)wall2.x - wx), dy2 = low32((int64_t)wall2.y - wy);
    const Wall &first = wallArray[sec.firstwall];
    const Wall &first2 = wallArray[first.nextpoint];
    int32_t fx = first.x, fy = first.y, fdx = low32((int64_t)first2.x - fx), fdy = low32((int64_t)first2.y - fy);
    // Length of the hinge wall. A length of 0 gives a reciprocal of 0, hence t = 0, and the plane
    // is treated as level.
    int32_t q = geomSqrt((uint32_t)fdx * (uint32_t)fdx + (uint32_t)fdy * (uint32_t)fdy);
    int32_t r = tableReciprocal(q);
    int32_t t = (int32_t)mulscale(r, side ? sec.floorslope : sec.ceilingslope, 15);

    int32_t x1 = wallSegments.x1[w], x2 = wallSegments.x2[w];
    int32_t y1 = wallSegments.depth1[w], y2 = wallSegments.depth2[w];
    const RenderView &v = renderView;
    int32_t vx, vy;
    // A wall reaching column 0 may have been cut by the view, so its own corner need not be the
    // visible end. The ray along the left edge of the view is used instead; otherwise the ray goes
    // through the corner. The right end does the same with the last column.
    if (x1 == 0)
    {
        vx = v.cosAngle + v.sinRange;
        vy = v.sinAngle - v.cosRange;
    }
    else
    {
        vx = low32((int64_t)wx - v.x);
        vy = low32((int64_t)wy - v.y);
    }
    int64_t z1 = slopedEndHeight(vx, vy, wx, wy, dx2, dy2, fx, fy, fdx, fdy, t, planeZ);
    if (x2 == viewWindow.width - 1)
    {
        vx = v.cosAngle - v.sinRange;
        vy = v.sinAngle + v.cosRange;
    }
    else
    {
        vx = low32((int64_t)wx + dx2 - v.x);
        vy = low32((int64_t)wy + dy2 - v.y);
    }
    int64_t z2 = slopedEndHeight(vx, vy, wx, wy, dx2, dy2, fx, fy, fdx, fdy, t, planeZ);

    int64_t U = v.clipTop, D = v.clipBottom;
    int32_t H = viewWindow.height;
    int64_t s1 = mulscale(U, y1, 20), s2 = mulscale(U, y2, 20);
    int64_t s3 = mulscale(D, y1, 20), s4 = mulscale(D, y2, 20);
    // Same mask as in the flat version, but each end is tested with its own height.
    int32_t b = (z1 < s1) + 2 * (z2 < s2) + 4 * (z1 > s3) + 8 * (z2 > s4);
    if ((b & 3) == 3)
    {
        fillRows(rows, x1, x2, 0);
        return b;
    }
    if ((b & 12) == 12)
    {
        fillRows(rows, x1, x2, (int16_t)H);
        return b;
    }
    int32_t ix1 = x1, iy1 = y1, ix2 = x2, iy2 = y2;
    for (int edge = 0; edge < 2; edge++)
    {
        int32_t bits = edge ? (b & 12) >> 2 : b & 3;
        if (!bits)
            continue;
        int64_t sa = edge ? s3 : s1, sb = edge ? s4 : s2;
        int16_t value = (int16_t)(edge ? H : 0);
        // Both the plane and the edge limit change along the wall, so the difference at the start
        // is divided by the rate at which they approach. With plane heights 0 to 400 and limits
        // 100 to 200, t is -100 / -300, one third, where both are about 133.
        int32_t t2 = divscale((int32_t)(z1 - sa), (int32_t)((sb - sa) + z1 - z2), 30);
        int32_t yi = low32(y1 + (int64_t)(int32_t)mulscale((int64_t)y2 - y1, t2, 30));
        int64_t zi = z1 + mulscale(z2 - z1, t2, 30);
        int32_t xc = low32(x1 + (int64_t)(int32_t)scale(mulscale(y2, t2, 30), x2 - x1, yi));
        if (bits == 2)
        {
            if (x1 <= xc)
            {
                ix2 = xc;
                iy2 = yi;
                z2 = zi;
            }
            fillRows(rows, xc + 1, x2, value);
        }
        else
        {
            if (xc <= x2)
            {
                ix1 = xc;
                iy1 = yi;
                z1 = zi;
            }
            fillRows(rows, x1, xc, value);
        }
    }
    return rampRows(rows, ix1, iy1, z1, ix2, iy2, z2, b);
}

// ---- wall texture columns ----

void renderComputeWallColumns(int32_t z, const uint16_t *cstat, uint8_t xtexscale)
{
    int32_t first = wallSegments.x1[z], last = wallSegments.x2[z];
    int32_t x1v = wallSegments.viewX1[z], y1v = wallSegments.viewY1[z];
    int32_t x2v = wallSegments.viewX2[z], y2v = wallSegments.viewY2[z];
    const ViewWindow &vw = viewWindow;
    // Texture columns across the whole wall, 8 for each unit of xtexscale.
    int32_t R = xtexscale << 3;
    int32_t t = first - vw.halfWidth;
    int32_t topStep = -(y1v >> 2);
    int32_t bottomStep = low32((int64_t)y2v - y1v) >> 8;
    // Numerator of the wall fraction seen at column first, from intersecting the column's ray with
    // the wall; bottom is the denominator. Both are linear in the column, so they advance by plain
    // addition. Their shifts differ by 6 bits, which together with the 12 of divscale gives the
    // fraction 18 bits.
    int32_t top = add32((int32_t)(((int64_t)x1v * vw.width) >> 5), (int32_t)(((int64_t)topStep * t) >> 2));
    int32_t bottom = add32((int32_t)(((int64_t)low32((int64_t)x1v - x2v) * vw.width) >> 11),
                           (int32_t)(((int64_t)bottomStep * t) >> 2));
    // Scale at the wall's first end and its change along the wall; compute adds the share given by
    // the fraction.
    int32_t sBase = (int32_t)(((int64_t)y1v * vw.screenScale) >> 19);
    int32_t sStep = (int32_t)(((int64_t)low32((int64_t)y2v - y1v) * vw.screenScale) >> 16);

    // lScaled and previous hold l x R, kept when a column's bottom term is 0.
    int32_t lScaled = 0, previous = 0;
    // Exact values for one column. Halfway along a wall the fraction l is 131072, and with R = 64,
    // l * R >> 18 is texture column 32. The old product is kept in previous for the columns in
    // between.
    auto compute = [&](int32_t x, int32_t topValue)
    {
        int32_t l = divscale(topValue, bottom, 12);
        columnScale[x] = add32((int32_t)(((int64_t)l * sStep) >> 21), sBase);
        previous = lScaled;
        lScaled = (int32_t)((uint32_t)l * (uint32_t)R);
        columnTexU[x] = lScaled >> 18;
    };
    int32_t x = first;
    if (bottom != 0)
        compute(x, top);
    // Divides only at every fourth column and fills the three between by halving. topStep and
    // bottomStep are therefore steps of four columns.
    while (x + 4 <= last)
    {
        top = add32(top, topStep);
        bottom = add32(bottom, bottomStep);
        if (bottom != 0)
            compute(x + 4, top);
        // m is the middle product. Shifting a sum by 19 takes the mean and drops the 18 fraction
        // bits at once: with products for columns 10 and 14, m stands for 12 and its neighbours
        // come out as 11 and 13.
        int32_t m = (int32_t)((uint32_t)previous + (uint32_t)lScaled) >> 1;
        columnTexU[x + 2] = m >> 18;
        columnTexU[x + 1] = (int32_t)((uint32_t)previous + (uint32_t)m) >> 19;
        columnTexU[x + 3] = (int32_t)((uint32_t)lScaled + (uint32_t)m) >> 19;
        // The middle scale has to come first, since the two quarter points are means that include
        // it.
        columnScale[x + 2] = mean32(columnScale[x], columnScale[x + 4]);
        columnScale[x + 1] = mean32(columnScale[x], columnScale[x + 2]);
        columnScale[x + 3] = mean32(columnScale[x + 4], columnScale[x + 2]);
        x += 4;
    }
    // At most three columns remain: a step of two handles a pair and a step of one the last
    // column. For columns 0 to 7, the exact ones are 0, 4, 6 and 7.
    if (x + 2 <= last)
    {
        top = add32(top, topStep >> 1);
        bottom = add32(bottom, bottomStep >> 1);
        if (bottom != 0)
            compute(x + 2, top);
        columnTexU[x + 1] = (int32_t)((uint32_t)lScaled + (uint32_t)previous) >> 19;
        columnScale[x + 1] = mean32(columnScale[x], columnScale[x + 2]);
        x += 2;
    }
    if (x + 1 <= last)
    {
        bottom = add32(bottom, bottomStep >> 2);
        if (bottom != 0)
        {
            int32_t l = divscale(add32(top, topStep >> 2), bottom, 12);
            columnScale[x + 1] = add32((int32_t)(((int64_t)l * sStep) >> 21), sBase);
            columnTexU[x + 1] = (int32_t)(((int64_t)l * R) >> 18);
        }
    }
    // Rounding can put the end columns just outside the texture range, so they are brought back to
    // 0 .. R - 1.
    if (columnTexU[first] < 0)
        columnTexU[first] = 0;
    if (R != 0 && columnTexU[last] >= R)
        columnTexU[last] = R - 1;
    // Mirrors the texture sideways: with R = 64, column 0 becomes 63. It runs after the ends are
    // pinned, so their mirrored values stay in range too.
    if (*cstat & 0x8)
        for (int32_t c = first; c <= last; c++)
            columnTexU[c] = R - 1 - columnTexU[c];
}

// ---- wall columns ----

namespace
{

// One column ready to draw. In the wall scans the shade is filled in after the rest, because a
// group of four can often share one lookup.
struct ColumnJob
{
    const uint8_t *column;
    uint32_t step, v;
    const uint8_t *shade;
    int32_t y1, y2; // inclusive rows
};

// Draws the rows y1 .. y2 of one column. The loops take the number of rows minus one. An empty
// range draws nothing, which the group code relies on when no rows are left below the shared part.
template <bool masked> void drawSingle(const ColumnJob &job, int32_t x)
{
    if (job.y2 < job.y1)
        return;
    uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[job.y1] + x;
    if (masked)
        drawColumnMasked((int32_t)job.step, job.shade, job.y2 - job.y1, job.v, job.column, dest);
    else
        drawColumn((int32_t)job.step, job.shade, job.y2 - job.y1, job.v, job.column, dest);
}

// The shared column walk of the solid and masked wall scans.
template <bool masked>
void wallColumns(int32_t x1, int32_t x2, const int16_t *top, const int16_t *bottom, const int32_t *scaleValues,
                 const int32_t *texcol, const int16_t *upper, const int16_t *lower, int32_t boundOffset)
{
    TileView t = currentTile();
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!t.pixels || !table)
        return;
    // The loops take the row from the top bits of the 32-bit position, so a shift of 25 leaves 7
    // bits and a window of 128 rows.
    int32_t rowBits = 32 - surfaceDraw.shift;
    auto prepare = [&](int32_t x, ColumnJob &job)
    {
        // Masked walls use bounds in frame coordinates: the index is moved by boundOffset and the
        // rows by viewWindow.y1. Solid walls use bounds that are already relative to the window.
        int32_t up = upper[x + boundOffset] - (masked ? viewWindow.y1 : 0);
        int32_t low = lower[x + boundOffset] - (masked ? viewWindow.y1 : 0);
        job.y1 = top[x] > up ? top[x] : up;
        // Both bottom limits are exclusive, hence the - 1 for the inclusive last row.
        job.y2 = (bottom[x] < low ? bottom[x] : low) - 1;
        if (job.y2 < job.y1)
            return false;
        job.column = wallColumn(t, texcol[x], rowBits);
        wallColumnV(x, job.y1, scaleValues, &job.step, &job.v);
        return true;
    };
    auto single = [&](int32_t x)
    {
        ColumnJob job;
        if (!prepare(x, job))
            return;
        job.shade = wallShade(table, scaleValues[x]);
        drawSingle<masked>(job, x);
    };

    int32_t x = x1;
    while (x <= x2 && lower[x + boundOffset] < upper[x + boundOffset])
        x++;
    // Single columns until the destination address is a multiple of 4, so that each group of four
    // starts aligned.
    while (x <= x2 && ((uintptr_t)(renderFrameOffset + x) & 3))
        single(x++);
    while (x < x2 - 2)
    {
        ColumnJob job[4];
        int empty = 0;
        // Bit i is set when column i has no open rows. With all four set the group is skipped.
        for (int i = 0; i < 4; i++)
            if (!prepare(x + i, job[i]))
                empty |= 1 << i;
        if (empty != 15)
        {
            job[0].shade = wallShade(table, scaleValues[x]);
            job[3].shade = wallShade(table, scaleValues[x + 3]);
            // When both outer columns have open rows and the same shade row, the inner two take it
            // as well, which saves two lookups.
            if (job[0].shade == job[3].shade && !(empty & 9))
                job[1].shade = job[2].shade = job[0].shade;
            else
            {
                job[1].shade = wallShade(table, scaleValues[x + 1]);
                job[2].shade = wallShade(table, scaleValues[x + 2]);
            }
            if (!empty)
            {
                // ymax is the lowest of the four starts and ymin the highest of the four ends, so
                // ymax .. ymin are the rows all four share. For rows 10-50, 12-48, 11-52 and 9-49
                // that is 12 .. 48, drawn as 37 rows at once.
                int32_t ymax = job[0].y1, ymin = job[0].y2;
                for (int i = 1; i < 4; i++)
                {
                    ymax = job[i].y1 > ymax ? job[i].y1 : ymax;
                    ymin = job[i].y2 < ymin ? job[i].y2 : ymin;
                }
                if (ymin <= ymax)
                    for (int i = 0; i < 4; i++)
                        drawSingle<masked>(job[i], x + i);
                else
                {
                    for (int i = 0; i < 4; i++)
                    {
                        // Rows above the shared part go column by column. The loop returns the
                        // position for the next row, so the quad loop continues the texture
                        // without a seam; a column that starts at ymax keeps its own v.
                        ColumnJob above = job[i];
                        above.y2 = ymax - 1;
                        if (above.y2 >= above.y1)
                        {
                            uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[above.y1] + x + i;
                            job[i].v = masked ? drawColumnMasked((int32_t)above.step, above.shade, above.y2 - above.y1,
                                                                 above.v, above.column, dest)
                                              : drawColumn((int32_t)above.step, above.shade, above.y2 - above.y1,
                                                           above.v, above.column, dest);
                        }
                        drawLoop.quadShade[i] = job[i].shade;
                        drawLoop.quadTexture[i] = job[i].column;
                        drawLoop.quadStep[i] = (int32_t)job[i].step;
                        drawLoop.quadPos[i] = job[i].v;
                    }
                    uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[ymax] + x;
                    if (masked)
                        drawColumnQuadMasked(ymin - ymax + 1, dest);
                    else
                        drawColumnQuad(ymin - ymax + 1, dest);
                    for (int i = 0; i < 4; i++)
                    {
                        // The quad loop leaves each column's position in quadPos, and the
                        // remaining rows carry on from there.
                        ColumnJob below = job[i];
                        below.v = drawLoop.quadPos[i];
                        below.y1 = ymin + 1;
                        drawSingle<masked>(below, x + i);
                    }
                }
            }
            else
                for (int i = 0; i < 4; i++)
                    if (!(empty & (1 << i)))
                        drawSingle<masked>(job[i], x + i);
        }
        x += 4;
    }
    // The last columns, fewer than a full group.
    while (x <= x2)
        single(x++);
}

} // namespace

// Draws a solid wall between the given top and bottom rows, cut to columnBounds.upper and lower.
// The rejections come before the tile is loaded, so a wall outside the window costs no load,
// though its tile is still marked as drawn.
void renderWallScan(int32_t x1, int32_t x2, const int16_t *top, const int16_t *bottom, const int32_t *scaleValues,
                    const int32_t *texcol)
{
    if (renderStackActive)
        return;
    int32_t tile = surfaceDraw.tile;
    renderTileMarkDrawn(tile);
    if (surfaceDraw.shift < 0)
        return;
    // Stays within both the frame and the view, whichever is narrower.
    int32_t limit = (frameTarget.width < viewWindow.width ? frameTarget.width : viewWindow.width) - 1;
    if (x2 > limit)
        x2 = limit;
    if (x1 < 0 || x1 > x2)
        return;
    if (renderTileWidth(tile) < 1 || renderTileHeight(tile) < 1)
        return;
    if (top[x1] > viewWindow.height && top[x2] > viewWindow.height)
        return;
    if (bottom[x1] < 0 && bottom[x2] < 0)
        return;
    if (!renderTilePixels(tile) && !renderTileLoad(tile))
        return;
    setupColumn(surfaceDraw.shift);
    wallColumns<false>(x1, x2, top, bottom, scaleValues, texcol, columnBounds.upper, columnBounds.lower, 0);
    Net_KeepAlive();
}

// Draws a wall with see-through texels from the shared arrays columnTop, columnBottom, columnScale
// and columnTexU, which must be filled for these columns beforehand. It is cut to the startUpper
// and startLower bounds, which are indexed by frame column.
void renderMaskedWallScan(int32_t x1, int32_t x2, int32_t saturate)
{
    if (surfaceDraw.shift < 0)
        return;
    if (x2 > viewWindow.width - 1)
        x2 = viewWindow.width - 1;
    if (x1 < 0 || x1 > x2)
        return;
    if (columnTop[x1] > viewWindow.height && columnTop[x2] > viewWindow.height)
        return;
    if (columnBottom[x1] < 0 && columnBottom[x2] < 0)
        return;
    int32_t tile = surfaceDraw.tile;
    if (renderTileWidth(tile) < 1 || renderTileHeight(tile) < 1)
        return;
    renderTileMarkDrawn(tile);
    if (!renderTilePixels(tile) && !renderTileLoad(tile))
        return;
    // A palette without a shade table falls back to palette 0. The change stays in surfaceDraw
    // after the call.
    if (!renderShadeTable(surfaceDraw.pal))
        surfaceDraw.pal = 0;
    setupColumnMasked(surfaceDraw.shift, saturate);
    wallColumns<true>(x1, x2, columnTop, columnBottom, columnScale, columnTexU, columnBounds.startUpper,
                      columnBounds.startLower, viewWindow.x1);
    Net_KeepAlive();
}

namespace
{

// Rows, shade, column and v of a prepared translucent column; false when it has no open rows.
bool translucentColumn(const TileView &t, const uint8_t *table, int32_t x, ColumnJob &job)
{
    // The bounds are in frame coordinates and the column arrays in window coordinates, so column
    // and rows are both converted.
    int32_t sx = x + viewWindow.x1;
    int32_t up = columnBounds.startUpper[sx] - viewWindow.y1;
    int32_t low = columnBounds.startLower[sx] - viewWindow.y1;
    job.y1 = columnTop[x] > up ? columnTop[x] : up;
    job.y2 = (columnBottom[x] < low ? columnBottom[x] : low) - 1;
    if (job.y2 < job.y1)
        return false;
    job.shade = wallShade(table, columnScale[x]);
    uint32_t u = (uint32_t)columnTexU[x] + (uint32_t)surfaceDraw.xPanning;
    uint32_t column = t.width > 0 ? u % (uint32_t)t.width : 0;
    job.column = safeColumn(t, (int64_t)column * t.height, 32 - surfaceDraw.shift);
    wallColumnV(x, job.y1, columnScale, &job.step, &job.v);
    return true;
}

} // namespace

// Draws a single blended column from the shared column arrays. A negative x turns into a huge
// unsigned value and fails the first test. The loop set-up is left to the caller, as
// renderMaskedWallColumnsTranslucent does before calling.
void renderTransColumn(uint32_t x)
{
    if (x >= (uint32_t)viewWindow.width)
        return;
    TileView t = currentTile();
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!t.pixels || !table || t.size <= 0 || surfaceDraw.shift < 0)
        return;
    ColumnJob job;
    if (!translucentColumn(t, table, (int32_t)x, job))
        return;
    drawColumnTranslucent((int32_t)job.step, job.shade, job.y2 - job.y1, job.v, job.column,
                          renderFrameOffset + frameTarget.rowOffsets[job.y1] + x);
}

// Draws a blended wall two columns at a time. Each pair is split into the rows above the shared
// part, the shared rows, and the rows below, with the texture position handed from one piece to
// the next.
void renderMaskedWallColumnsTranslucent(int32_t x1, int32_t x2, int32_t clamp)
{
    int32_t tile = surfaceDraw.tile;
    renderTileMarkDrawn(tile);
    if (renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0)
        return;
    if (!renderTilePixels(tile) && !renderTileLoad(tile))
        return;
    setupColumnMasked(surfaceDraw.shift, clamp);
    if (x2 > viewWindow.width - 1)
        x2 = viewWindow.width - 1;
    while (x1 <= x2 && columnBounds.startLower[x1 + viewWindow.x1] < columnBounds.startUpper[x1 + viewWindow.x1])
        x1++;
    if (x1 > x2)
    {
        Net_KeepAlive();
        return;
    }
    TileView t = currentTile();
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!table || surfaceDraw.shift < 0)
        return;
    // Draws one column alone if needed, so that pairs start on even columns.
    if (x1 & 1)
        renderTransColumn((uint32_t)x1++);
    int32_t x = x1;
    for (; x < x2; x += 2)
    {
        if (x >= viewWindow.width)
            break;
        if (x + 1 == viewWindow.width)
        {
            renderTransColumn((uint32_t)x);
            break;
        }
        ColumnJob a, b;
        bool openA = translucentColumn(t, table, x, a);
        bool openB = translucentColumn(t, table, x + 1, b);
        // With only one column open there is nothing to share, so it takes the single-column path.
        if (!openA || !openB)
        {
            if (openA)
                renderTransColumn((uint32_t)x);
            if (openB)
                renderTransColumn((uint32_t)x + 1);
            Net_KeepAlive();
            continue;
        }
        // Rows open in one column only go alone; the shared rows go through the pair loop.
        auto alone = [&](ColumnJob &job, int32_t column, int32_t from, int32_t to)
        {
            if (to < from)
                return;
            job.v = drawColumnTranslucent((int32_t)job.step, job.shade, to - from, job.v, job.column,
                                          renderFrameOffset + frameTarget.rowOffsets[from] + column);
        };
        int32_t shared1 = a.y1 > b.y1 ? a.y1 : b.y1;
        int32_t shared2 = a.y2 < b.y2 ? a.y2 : b.y2;
        if (shared1 > shared2)
        {
            alone(a, x, a.y1, a.y2);
            alone(b, x + 1, b.y1, b.y2);
        }
        else
        {
            alone(a, x, a.y1, shared1 - 1);
            alone(b, x + 1, b.y1, shared1 - 1);
            drawLoop.shade = a.shade;
            drawLoop.shade2 = b.shade;
            // These fields serve as both input and output of the pair loop: spanStepX takes b's
            // step in, and afterwards spanStepX and spanStepY hold the next positions of a and b.
            // They must be read before another loop overwrites them.
            drawLoop.spanStepX = (int32_t)b.step;
            uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[shared1] + x;
            // Address of the last shared row in the right-hand column, where the pair loop ends.
            drawLoop.pairEnd = renderFrameOffset + frameTarget.rowOffsets[shared2] + x + 1;
            drawColumnPairTranslucent(b.v, (int32_t)a.step, a.column, b.column, a.v, dest);
            a.v = (uint32_t)drawLoop.spanStepX;
            b.v = (uint32_t)drawLoop.spanStepY;
            alone(a, x, shared2 + 1, a.y2);
            alone(b, x + 1, shared2 + 1, b.y2);
        }
        Net_KeepAlive();
    }
    // An odd number of columns leaves one over.
    if (x == x2)
        renderTransColumn((uint32_t)x);
    Net_KeepAlive();
}

// ---- spans ----

namespace
{

inline int32_t planeRowIndex(int32_t y)
{
    // The row table is centred on the horizon: with the horizon at row 100, row 120 reads the
    // entry 20 past planeRowCenter.
    int32_t i = y - renderView.horizon + planeRowCenter;
    int32_t last = 4 * frameTarget.height - 1;
    // Rows far above or below the horizon take the nearest table entry instead of reading past it.
    return i < 0 ? 0 : i > last ? last : i;
}

// Depth shading of a plane row, from its step value r: r = 1 << 22 with visibility 512 gives vis
// 512, or 2 shade rows.
inline int32_t spanShadeIndex(int32_t r)
{
    int64_t vis = ((int64_t)r * surfaceDraw.visibility) >> 22;
    return clampShade((vis >> 8) + surfaceDraw.shade);
}

} // namespace

// Draws row y from its stored start column up to xr. The coordinates are worked out for xr and the
// destination points there, because this loop runs from right to left.
void renderSpan(int32_t xr, int32_t y)
{
    int32_t xl = planeRowStartColumn[y];
    if (xl > xr)
        return;
    int32_t r = planeRowStep[planeRowIndex(y)];
    const PlaneMapping &m = planeMapping;
    drawLoop.spanStepX = (int32_t)(((int64_t)m.x1c * r) >> 6);
    drawLoop.spanStepY = (int32_t)(((int64_t)m.y2c * r) >> 6);
    int32_t shade = spanShadeIndex(r);
    uint32_t u = (uint32_t)(int32_t)(((int64_t)m.y1c * r) >> 6) + (uint32_t)m.panX;
    uint32_t v = (uint32_t)(int32_t)(((int64_t)m.x2c * r) >> 6) + (uint32_t)m.panY;
    drawSpan(xr - xl, 0, shade * 256, v, u, renderFrameOffset + frameTarget.rowOffsets[y] + xr);
}

void renderSpanMasked(int32_t xr, int32_t y)
{
    int32_t xl = planeRowStartColumn[y];
    if (xl > xr)
        return;
    int32_t r = planeRowStep[planeRowIndex(y)];
    const PlaneMapping &m = planeMapping;
    drawLoop.spanStepX = (int32_t)(((int64_t)m.x1c * r) >> 6);
    drawLoop.spanStepY = (int32_t)(((int64_t)m.y2c * r) >> 6);
    drawLoop.spanShade = drawLoop.spanShadeBase + spanShadeIndex(r) * 256;
    // The masked loops run from left to right, so the coordinates computed for xr are moved back
    // by n steps to xl. The unsigned arithmetic wraps just as the texture does.
    uint32_t n = (uint32_t)(xr - xl);
    uint32_t u = (uint32_t)(int32_t)(((int64_t)m.y1c * r) >> 6) + (uint32_t)m.panX - n * (uint32_t)drawLoop.spanStepX;
    uint32_t v = (uint32_t)(int32_t)(((int64_t)m.x2c * r) >> 6) + (uint32_t)m.panY - n * (uint32_t)drawLoop.spanStepY;
    uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[y] + xl;
    if (surfaceDraw.orientation & 0x100)
        drawSpanTranslucent(drawLoop.texture, u, (int32_t)(n << 16), 0, v, dest);
    else
        drawSpanMasked(drawLoop.texture, u, (int32_t)(n << 16), 0, v, dest);
}

// Draws one row of a sprite lying flat, by casting the row back onto the sprite's plane.
// surfaceDraw.zStart is the plane's height, and xPanning and yPanning are the view-space origin
// that gets subtracted before the texture steps are applied.
void renderFloorSpriteSpan(int32_t xr, int32_t y)
{
    int32_t x1 = planeRowStartColumn[y];
    if (x1 > xr)
        return;
    const FloorSpriteMapping &m = floorSpriteMapping;
    const uint8_t *table = renderShadeTable(surfaceDraw.pal);
    if (!table || !m.texture)
        return;
    // A translucent row without a blend table would read through a null table.
    if ((surfaceDraw.orientation & 0x2) && !drawLoop.blendTable)
        return;
    const ViewWindow &vw = viewWindow;
    // Rows and columns are sampled at pixel centres, in halves, so the row through the horizon never divides by 0.
    int64_t rowHalves = 2 * (int64_t)(y - renderView.horizon) + 1;
    __int128 z = surfaceDraw.zStart;
    // The view-space point of column x1 on this row, << 12 (depth before the projection range).
    __int128 depth = z * vw.width * 65536 / ((__int128)vw.projectionRange * rowHalves);
    // 2 * x1 + 1 - width is twice the distance of the pixel's centre from the middle of the
    // window; in a 320-wide window, column 160 gives 1. The halves cancel against rowHalves, which
    // is doubled too.
    __int128 lateral = z * (2 * (int64_t)x1 + 1 - vw.width) / rowHalves;
    __int128 lateralStep = z * 2 / rowHalves;
    __int128 dy = depth - surfaceDraw.yPanning, dx = lateral - surfaceDraw.xPanning;
    // Only the low 32 bits are kept, so coordinates wrap around the texture.
    uint32_t u = (uint32_t)(uint64_t)((dy * m.uStepY + dx * m.uStepX) >> 6);
    uint32_t v = (uint32_t)(uint64_t)((dy * m.vStepY + dx * m.vStepX) >> 6);
    int32_t ustep = (int32_t)(uint32_t)(uint64_t)((lateralStep * m.uStepX) >> 6);
    int32_t vstep = (int32_t)(uint32_t)(uint64_t)((lateralStep * m.vStepX) >> 6);
    // Distance shading by the row's projected depth.
    __int128 projected = z * vw.width / rowHalves;
    // The sign is dropped because planes above the eye and below it shade alike.
    int64_t distance = (int64_t)(projected < 0 ? -projected : projected) >> 12;
    int64_t vis = (distance * surfaceDraw.visibility) >> 20;
    const uint8_t *shade = table + clampShade(surfaceDraw.shade + (int32_t)std::min<int64_t>(vis >> 8, 255)) * 256;
    uint8_t *dest = renderFrameOffset + frameTarget.rowOffsets[y] + x1;
    // Sizes that are powers of two can use the fast span loops, which pick texels by shifting and
    // masking.
    if (m.width == (1 << m.xBits) && m.height == (1 << m.yBits))
    {
        setupSpanTexture(m.xBits, m.yBits, m.texture);
        drawLoop.spanStepX = ustep;
        drawLoop.spanStepY = vstep;
        drawLoop.spanShade = shade;
        if (surfaceDraw.orientation & 0x2)
            drawSpanTranslucent(m.texture, u, (xr - x1) << 16, 0, v, dest);
        else
            drawSpanMasked(m.texture, u, (xr - x1) << 16, 0, v, dest);
        return;
    }
    // A tile that is not a power of two in both sizes scales the 32-bit coordinates onto its size, which keeps
    // every read inside the tile (the span loops would read the power-of-two window past its end).
    drawPixelsCovered += (uint64_t)(xr - x1 + 1);
    for (int32_t x = x1; x <= xr; x++, dest++)
    {
        // Takes the fraction u / 2^32 of the width: u = 0x80000000 with width 48 gives column 24.
        // The result stays below the width for every u.
        int64_t column = (((int64_t)(u >> 1)) * m.width) >> 31;
        int64_t row = (((int64_t)(v >> 1)) * m.height) >> 31;
        uint8_t texel = m.texture[column * m.height + row];
        // Index 255 is transparent and leaves the pixel as it is.
        if (texel != 255)
        {
            uint8_t s = shade[texel];
            if (!(surfaceDraw.orientation & 0x2))
                *dest = s;
            else if (!drawLoop.blendReversed)
                *dest = drawLoop.blendTable[(*dest << 8) | s];
            else
                *dest = drawLoop.blendTable[(s << 8) | *dest];
        }
        u += (uint32_t)ustep;
        v += (uint32_t)vstep;
    }
}

void renderSetTextureShifts(void)
{
    uint8_t b = renderTileSizeClass(surfaceDraw.tile);
    // Orientation bit 0x8 raises both shifts by one. A 64 by 128 tile (0x76) gets 2 and 1 without
    // it, and 3 and 2 with it.
    int32_t extra = (surfaceDraw.orientation & 0x8) ? 9 : 8;
    uint8_t x = (uint8_t)(extra - (b & 15)), y = (uint8_t)(extra - (b >> 4));
    // A size exponent larger than extra wraps to a large unsigned value, for example 8 - 10 to
    // 254, and is turned into a shift of 0.
    renderTextureShiftX = x < 32 ? x : 0;
    renderTextureShiftY = y < 32 ? y : 0;
}
