// The two-dimensional map view: its drawing primitives (patterned lines, circles, sprite markers, the area clear),
// the grid, walls, sprites and viewer arrow, and the tilted side view drawn back to front.
#include "mapview2d.h"
#include "baselayer.h"
#include "defs.h"
#include "geometry.h"
#include "hooks.h"
#include "sectorquery.h"
#include "spriteshape.h"
#include "stacksector.h"
#include "tiles.h"
#include "divide.h"
#include "frame.h"
#include "palette.h"
#include "render2d.h"
#include "tables.h"

#include <cstdlib>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

// Limits the rows that lines and circles may touch. Zero, a negative value or one not below the
// frame height means the whole frame.
int32_t render2dAreaHeight = 0;
// Bit i & 31 decides whether step i of a line or circle is drawn, so all ones is solid. It is
// shared state: code that changes it puts the old value back afterwards.
uint32_t render2dLinePattern = 0xFFFFFFFFu;

namespace
{

int32_t areaHeight(void)
{
    int32_t h = frameTarget.height;
    return render2dAreaHeight > 0 && render2dAreaHeight < h ? render2dAreaHeight : h;
}

// Does no bounds check, so callers must have clipped x and y. A negative colour blends instead of
// overwriting: for -5, the pixel already there picks the row of the blend table and 5 the column.
// Without a blend table the pixel stays as it is.
inline void put(int32_t x, int32_t y, int32_t colour)
{
    uint8_t *p = frameTarget.pixels + frameTarget.rowOffsets[y] + x;
    if (colour >= 0)
        *p = (uint8_t)colour;
    else if (blendTables[0])
        *p = blendTables[0][*p * 256 + ((-colour) & 255)];
}

// Clips one axis of the line (a the clipped coordinate, b the other) to lo..hi; 0 when rejected.
int clipAxis(int32_t &a1, int32_t &b1, int32_t &a2, int32_t &b2, int32_t lo, int32_t hi)
{
    // Ordering the ends leaves one test per bound. Both coordinates are swapped together, so the
    // caller may get its ends back in exchanged order, which also reverses where a line pattern
    // starts.
    if (a1 > a2)
    {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 > hi || a2 < lo)
        return 0;
    // The differences are taken before either end moves, so both corrections follow the original
    // slope. For a from 10 to 110 and b from 0 to 50 with hi = 60, b2 changes by (60 - 110) * 50 /
    // 100 = -25.
    int64_t da = (int64_t)a2 - a1, db = (int64_t)b2 - b1;
    if (a1 < lo)
    {
        if (da)
            b1 += (int32_t)divideCached64(((int64_t)lo - a1) * db, (int32_t)da);
        a1 = lo;
    }
    if (a2 > hi)
    {
        if (da)
            b2 += (int32_t)divideCached64(((int64_t)hi - a2) * db, (int32_t)da);
        a2 = hi;
    }
    return 1;
}

} // namespace

// Bounded by the whole frame rather than by the area height, and the line pattern does not apply.
// It takes no lock itself.
void render2dPlotPixel(int32_t x, int32_t y, int32_t colour)
{
    if (!frameTarget.pixels || x < 0 || x >= frameTarget.width || y < 0 || y >= frameTarget.height)
        return;
    put(x, y, colour);
}

// Returns 1 when the line was drawn and 0 when it was rejected, which the grid uses to know when
// to stop. The pixel pointer is tested before the lock below, so where the frame has pixels only
// while locked, the caller must already hold the lock, as render2dMapView does.
int32_t render2dLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    if (!frameTarget.pixels)
        return 0;
    if (!clipAxis(x1, y1, x2, y2, 0, frameTarget.width - 1))
        return 0;
    if (!clipAxis(y1, x1, y2, x2, 0, areaHeight() - 1))
        return 0;
    // Clipping against the rows can move x past the columns again on very steep lines.
    if (x1 < 0 || x1 >= frameTarget.width || x2 < 0 || x2 >= frameTarget.width)
        return 0;
    // Both counts include the two end pixels, so a single point has length 1 and is still drawn.
    int32_t n = abs(x2 - x1) + 1, m = abs(y2 - y1) + 1;
    int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    bool alongX = n >= m;
    int32_t length = alongX ? n : m, shorter = alongX ? m : n, error = 0;
    int32_t x = x1, y = y1;
    videoLockFrame();
    for (int32_t i = 0; i < length; i++)
    {
        if (render2dLinePattern & (1u << (i & 31)))
            put(x, y, colour);
        // The shorter count is added per pixel, and a side step is taken each time the sum reaches
        // the length. For 5 by 2 pixels the sum runs 2, 4, 6, so the step comes after the third
        // pixel: three pixels on the first row, two on the second. The drawn pixels stay between
        // the two clipped ends, so put needs no test.
        error += shorter;
        if (error >= length)
        {
            error -= length;
            if (alongX)
                y += sy;
            else
                x += sx;
        }
        if (alongX)
            x += sx;
        else
            y += sy;
    }
    videoUnlockFrame();
    return 1;
}

// An eccentricity of 16384 means a true circle, drawn pixel by pixel. Other values scale the
// height by eccentricity / 16384 and go through straight segments, so 8192 gives half the height.
void render2dCircle(int32_t cx, int32_t cy, int32_t radius, int32_t eccentricity, int32_t colour)
{
    if (!frameTarget.pixels || radius < 0)
        return;
    if (eccentricity != 16384)
    {
        int32_t px = 0, py = 0;
        for (int32_t a = 576; a <= 2560; a += 64)
        {
            // Angles run 2048 to a turn, so adding 512 turns the sine into a cosine. Table values
            // are fractions of 16384, hence the shift by 14.
            int32_t x = cx + (int32_t)(((int64_t)SineTable[(a + 512) & 2047] * radius) >> 14);
            int32_t y = cy + (int32_t)(((((int64_t)SineTable[a & 2047] * radius) >> 14) * eccentricity) >> 14);
            if (a > 576)
                render2dLine(px, py, x, y, colour);
            px = x;
            py = y;
        }
        return;
    }
    int32_t h = areaHeight();
    // The circle is not clipped beforehand, so each pixel is tested against the frame width and
    // the area height before put writes it.
    auto plot = [&](int32_t x, int32_t y, int32_t i)
    {
        if ((render2dLinePattern & (1u << (i & 31))) && x >= 0 && x < frameTarget.width && y >= 0 && y < h)
            put(x, y, colour);
    };
    videoLockFrame();
    // Walks one eighth of the circle, with d telling whether y must drop. For radius 4, d starts
    // at -3 and the points are (0,4), (1,4), (2,3) and (3,3), after which x passes y and the loop
    // ends.
    int32_t x = 0, y = radius, d = 1 - radius, i = 0;
    while (x <= y)
    {
        // The eight mirror images share the step number i, so a broken pattern comes out the same
        // in every eighth.
        plot(cx + x, cy + y, i);
        plot(cx - x, cy + y, i);
        plot(cx + x, cy - y, i);
        plot(cx - x, cy - y, i);
        plot(cx + y, cy + x, i);
        plot(cx - y, cy + x, i);
        plot(cx + y, cy - x, i);
        plot(cx - y, cy - x, i);
        if (d < 0)
            d += 2 * x + 3;
        else
        {
            d += 2 * (x - y) + 5;
            y--;
        }
        x++;
        i++;
    }
    videoUnlockFrame();
}

void render2dSpriteMarker(int32_t x, int32_t y, int32_t colour)
{
    render2dCircle(x, y, 4, 16384, colour);
    render2dLine(x - 2, y - 2, x + 2, y + 2, colour);
    render2dLine(x + 2, y - 2, x - 2, y + 2, colour);
}

// Joins count points with count - 1 solid lines and does not close the shape; fewer than two
// points draw nothing. The pattern is forced to all ones for the duration and then restored.
void render2dPolyline(const int32_t *xs, const int32_t *ys, int32_t count, int32_t colour)
{
    uint32_t pattern = render2dLinePattern;
    render2dLinePattern = 0xFFFFFFFFu;
    videoLockFrame();
    for (int32_t i = 0; i + 1 < count; i++)
        render2dLine(xs[i], ys[i], xs[i + 1], ys[i + 1], colour);
    videoUnlockFrame();
    render2dLinePattern = pattern;
}

void render2dClearArea(void)
{
    if (!frameTarget.pixels)
        return;
    int32_t rows = frameTarget.height;
    // The bottom 26 rows are kept when the drawing area ends at or above them. With a frame of 200
    // rows, an area of 150 clears rows 0 to 173, while an area of 180 clears all 200.
    if (render2dAreaHeight > 0 && render2dAreaHeight <= frameTarget.height - 26)
        rows = frameTarget.height - 26;
    videoLockFrame();
    for (int32_t r = 0; r < rows; r++)
        memset(frameTarget.pixels + frameTarget.rowOffsets[r], 0, (size_t)frameTarget.width);
    videoUnlockFrame();
}

// ---- the map view ----

int32_t render2dCentreX = 0, render2dCentreY = 0;
int32_t render2dSideView = 0;
int16_t render2dSideAngle = 200;
// In 2048ths of a turn, so 256 is 45 degrees. Changes to this or to the side angle take effect in
// the derived values below only after render2dSideSetup.
int32_t render2dSideElevation = 256;
int32_t render2dSinE = 0, render2dCosE = 16384, render2dDepthQx = 0, render2dDepthQy = 0, render2dDepthQz = 0;
// One bit per wall, read only when render2dGreyWallCount is above zero, so a caller that sets bits
// must also set the count.
uint8_t render2dGreyWallBits[MAX_WALLS / 8];
int32_t render2dGreyWallCount = 0;
uint8_t render2dHiddenSectorBits[MAX_SECTORS / 8];
// A marked sprite is drawn even at low zoom, but at zoom 255 or less the sprite loop runs only if
// render2dHighlightCount is above zero.
uint8_t render2dHighlightBits[MAX_SPRITES / 8];
int32_t render2dHighlightCount = 0;
int32_t render2dCursorWall = -1, render2dCursorSprite = -1;
// Any value other than zero makes the map view keep what is already in the frame and leave out its
// grid.
int32_t render2dEditorFlag = 0;
int32_t render2dShowCstat = 0, render2dShowWallDirections = 0;
// Indexed by item number: a wall is its own number, and a sprite is SIDE_SPRITE_ITEM plus its
// index.
int32_t render2dDepthKeys[SIDE_SPRITE_ITEM + MAX_SPRITES];
// Items are stored in 16 bits and used as indexes again, so the highest sprite item must not
// exceed 32767.
int16_t render2dSortList[MAX_WALLS + MAX_SPRITES];
int32_t render2dSortCount = 0;
int32_t render2dWallScreenPoints[MAX_WALLS][2];
// Cache of each tile's representative colour, filled by render2dSpriteColour; 0 means not computed
// yet.
uint8_t render2dTileColours[MAX_TILES];

namespace
{

// Rebuilt by every map view from the grey marks and the walls' back walls, so it holds for the
// current drawing only.
uint8_t greyDrawn[MAX_WALLS / 8];

inline bool bit(const uint8_t *bits, int32_t i)
{
    return (bits[i >> 3] >> (i & 7)) & 1;
}

inline int32_t ref(int32_t i)
{
    return paletteReferenceColors[i];
}

bool stackInUse(void)
{
    return stackGroupCount > 0;
}

bool validSector(int32_t s)
{
    return s >= 0 && s < sectorCount;
}

// An invalid sector counts as not hidden, which keeps the bit lookup in range and lets a sprite
// without a sector be drawn.
bool hiddenSector(int32_t s)
{
    return validSector(s) && bit(render2dHiddenSectorBits, s);
}

bool greyWall(int32_t w)
{
    return bit(greyDrawn, w);
}

int32_t floorAt(int32_t sector, int32_t x, int32_t y)
{
    return validSector(sector) ? sectorFloorZAt(&sectorArray[sector], x, y) : 0;
}

// A palette that is out of range or has no table uses table 0, and with no table at all the colour
// passes unchanged. The index stays below 256, so it reads the table's first shade.
int32_t shadeThrough(int32_t pal, int32_t c)
{
    const ShadeTable *t = pal >= 0 && pal < PALETTE_COUNT && shadeTables[pal] ? shadeTables[pal] : shadeTables[0];
    return t ? t[c & 255] : c & 255;
}

// A map point relative to the view position, on the screen.
void mapPoint(int32_t *sx, int32_t *sy, int32_t mx, int32_t my, int32_t x, int32_t y, int32_t zoom)
{
    render2dScreenPoint(sx, sy, (int32_t)((uint32_t)mx - (uint32_t)x), (int32_t)((uint32_t)my - (uint32_t)y), zoom);
    *sx += render2dCentreX;
    *sy += render2dCentreY;
}

} // namespace

// Prepares the direction used for the depth keys. The horizontal part starts with length 512 and
// is scaled by the cosine, and the shift by 5 brings a full sine of 16384 to 512 as well, so both
// parts share one scale.
void render2dSideSetup(void)
{
    render2dSinE = SineTable[render2dSideElevation & 2047];
    render2dCosE = SineTable[(render2dSideElevation + 512) & 2047];
    int32_t q[2];
    geomRotatePoint(0, 0, 0, -512, -render2dSideAngle, q);
    render2dDepthQx = (q[0] * render2dCosE) >> 14;
    render2dDepthQy = (q[1] * render2dCosE) >> 14;
    render2dDepthQz = render2dSinE >> 5;
}

void render2dSideSetupIfEnabled(void)
{
    if (render2dSideView)
        render2dSideSetup();
}

// Turns a map offset into a screen offset from the centre: rotate by the side angle, scale by zoom
// / 16384, then flatten y by the elevation's sine. In the flat view at zoom 768, an offset of 1024
// becomes 48 pixels.
void render2dScreenPoint(int32_t *outX, int32_t *outY, int32_t dx, int32_t dy, int32_t zoom)
{
    if (render2dSideView)
    {
        int32_t r[2];
        geomRotatePoint(0, 0, dx, dy, render2dSideAngle, r);
        dx = r[0];
        dy = r[1];
    }
    *outX = (int32_t)(((int64_t)dx * zoom) >> 14);
    *outY = (int32_t)(((int64_t)dy * zoom) >> 14);
    if (render2dSideView)
        *outY = (int32_t)(((int64_t)*outY * render2dSinE) >> 14);
}

int32_t render2dSideHeight(int32_t h, int32_t zoom)
{
    // The shift by 32 below is 14 bits for zoom, 14 for the cosine and 4 because heights are 16
    // times finer than map units. At zoom 1024 and cosine 16384, a height of 4096 gives 16 pixels.
    // The product must fit in 32 bits, so at that cosine zoom has to stay below 131072.
    int32_t scale = (int32_t)((uint32_t)zoom * (uint32_t)render2dCosE);
    return (int32_t)(((int64_t)h * scale) >> 32);
}

int32_t render2dSideScaleY(int32_t v)
{
    return render2dSideView ? (int32_t)(((int64_t)v * render2dSinE) >> 14) : v;
}

// Finds the map offset that moves a point on screen as far as the height h does, turned back from
// the view's rotation. At a sine of zero no such offset exists: it returns 1 and leaves the
// outputs untouched.
int32_t render2dSideHeightPoint(int32_t *outX, int32_t *outY, int32_t h)
{
    if (render2dSinE == 0)
        return 1;
    int32_t r[2];
    geomRotatePoint(0, 0, 0, (int32_t)((((int64_t)h * render2dCosE) / render2dSinE) >> 4), -render2dSideAngle, r);
    *outX = r[0];
    *outY = r[1];
    return 0;
}

// Projects one point per item onto the depth direction: a sprite's own position, or a wall's
// midpoint at the floor height of the given sector. render2dSideSetup must have run for the
// current angles.
int32_t render2dSideDepthKey(int32_t item, int32_t sector)
{
    int32_t x, y, z;
    if (item >= SIDE_SPRITE_ITEM)
    {
        const Sprite &s = spriteArray[item - SIDE_SPRITE_ITEM];
        x = s.x;
        y = s.y;
        z = s.z;
    }
    else
    {
        const Wall &w = wallArray[item], &n = wallArray[w.nextpoint];
        x = (int32_t)(((int64_t)w.x + n.x) >> 1);
        y = (int32_t)(((int64_t)w.y + n.y) >> 1);
        z = floorAt(sector, x, y);
    }
    // Wrapping 32-bit sums, as the keys are compared only against each other.
    uint32_t key = (uint32_t)x * (uint32_t)render2dDepthQx + (uint32_t)y * (uint32_t)render2dDepthQy +
                   (uint32_t)(z >> 4) * (uint32_t)render2dDepthQz;
    return (int32_t)key;
}

int render2dSideCompare(const void *a, const void *b)
{
    // The keys are compared rather than subtracted, since the difference of two 32-bit keys can
    // overflow.
    int32_t ka = render2dDepthKeys[*(const int16_t *)a], kb = render2dDepthKeys[*(const int16_t *)b];
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

void render2dGrid(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t zoom, int16_t gridLevel)
{
    if (gridLevel < 0)
        gridLevel = 0;
    if (gridLevel > 11)
        gridLevel = 11; // spacing of at least one map unit
    int32_t rows = 0;
    if (render2dSideView)
    {
        // Shifts the whole grid vertically so that it lies at the height of the floor under the
        // view position.
        rows = render2dSideHeight(floorAt(sector, x, y) - z, zoom);
        // Coarsens the grid until neighbouring lines are at least a pixel apart after flattening,
        // but not past level 2. At zoom 768 and sine 11585, level 6 gives 32 units, 1 pixel, then
        // 0; level 5 gives 64 units, 3 pixels, then 2, and is kept.
        while (gridLevel > 2)
        {
            int32_t step = (int32_t)((((((int64_t)(2048 >> gridLevel) * zoom) >> 14)) * render2dSinE) >> 14);
            if (step != 0)
                break;
            gridLevel--;
        }
    }
    int32_t spacing = 2048 >> gridLevel, colour = ref(25);
    // Lines of constant x (axis 0) and of constant y (axis 1), from the rounded view position outwards until one
    // falls outside the area or past the extent.
    for (int axis = 0; axis < 2; axis++)
    {
        int32_t origin = axis == 0 ? x : y;
        int32_t start = (origin / spacing) * spacing;
        start = std::clamp(start, -MAP_GRID_EXTENT, MAP_GRID_EXTENT);
        for (int dir = 0; dir < 2; dir++)
        {
            int32_t last[4] = {INT32_MIN, 0, 0, 0};
            // The first direction includes the start line, so the second begins one spacing
            // further on and does not draw it twice.
            for (int32_t g = dir ? start + spacing : start; g >= -MAP_GRID_EXTENT && g <= MAP_GRID_EXTENT;
                 g += dir ? spacing : -spacing)
            {
                int32_t ax, ay, bx, by;
                if (axis == 0)
                {
                    mapPoint(&ax, &ay, g, -MAP_GRID_EXTENT, x, y, zoom);
                    mapPoint(&bx, &by, g, MAP_GRID_EXTENT, x, y, zoom);
                }
                else
                {
                    mapPoint(&ax, &ay, -MAP_GRID_EXTENT, g, x, y, zoom);
                    mapPoint(&bx, &by, MAP_GRID_EXTENT, g, x, y, zoom);
                }
                // Below a pixel apart, neighbouring lines land on the same pixels: drawn once.
                if (ax == last[0] && ay == last[1] && bx == last[2] && by == last[3])
                    continue;
                last[0] = ax;
                last[1] = ay;
                last[2] = bx;
                last[3] = by;
                if (!render2dLine(ax, ay + rows, bx, by + rows, colour))
                    break;
            }
        }
    }
}

// Level 0 means no grid here, whereas render2dGrid itself would draw one with a spacing of 2048.
void render2dGridIfLevel(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t zoom, int16_t gridLevel)
{
    if (gridLevel > 0)
        render2dGrid(x, y, z, sector, zoom, gridLevel);
}

// Only bit 0 of flags is read here, and it selects the grey colour. In the side view the call also
// records the wall's first screen point, so that table is current only for walls drawn in such a
// view.
void render2dWall(int32_t wall, int32_t x, int32_t y, int32_t z, int32_t zoom, int32_t flags)
{
    if (wall < 0 || wall >= wallCount)
        return;
    const Wall &w = wallArray[wall];
    if (w.nextpoint < 0 || w.nextpoint >= wallCount)
        return;
    const Wall &n = wallArray[w.nextpoint];
    int32_t x1, y1, x2, y2;
    mapPoint(&x1, &y1, w.x, w.y, x, y, zoom);
    mapPoint(&x2, &y2, n.x, n.y, x, y, zoom);
    bool twoSided = w.backwall >= 0 && w.backwall < wallCount;
    // The two wall bits trade roles when render2dShowCstat is set: one widens the line, the other
    // picks the colour of a two-sided wall.
    uint16_t thick = render2dShowCstat ? 0x1 : 0x40, strong = render2dShowCstat ? 0x40 : 0x1;
    int32_t colour;
    // The first match wins: grey, then one-sided, then two sides that disagree on bit 0, and last
    // the strong bit.
    if (flags & 1)
        colour = ref(8);
    else if (!twoSided)
        colour = ref(15);
    else if ((w.cstat & 1) != (wallArray[w.backwall].cstat & 1))
        colour = ref(2);
    else
        colour = ref((w.cstat & strong) ? 5 : 4);
    // Makes the wall under the cursor pulse by a few palette entries, one cycle every 64 ticks.
    // The mask keeps the colour from going negative, which put would take as a request to blend.
    if (wall == render2dCursorWall)
        colour = (colour + (SineTable[(engineTickClock[0] << 5) & 2047] >> 12)) & 255;
    render2dLine(x1, y1, x2, y2, colour);
    if (w.cstat & thick)
    {
        // Widens to three pixels across the line's shorter direction; copies shifted along its
        // length would mostly overlap it.
        if (abs(x2 - x1) < abs(y2 - y1))
        {
            render2dLine(x1 - 1, y1, x2 - 1, y2, colour);
            render2dLine(x1 + 1, y1, x2 + 1, y2, colour);
        }
        else
        {
            render2dLine(x1, y1 - 1, x2, y2 - 1, colour);
            render2dLine(x1, y1 + 1, x2, y2 + 1, colour);
        }
    }
    if (render2dSideView)
    {
        int32_t own = wallSectorBinarySearch((int16_t)wall);
        // Drops a vertical line from the wall's first point to the floor of its own sector. For a
        // two-sided wall a second one, with every fourth pixel set, goes to the floor on the other
        // side.
        render2dLine(x1, y1, x1, y1 + render2dSideHeight(floorAt(own, w.x, w.y) - z, zoom), colour);
        if (twoSided)
        {
            uint32_t pattern = render2dLinePattern;
            render2dLinePattern = 0x11111111u;
            render2dLine(x1, y1, x1, y1 + render2dSideHeight(floorAt(w.backsector, w.x, w.y) - z, zoom), colour);
            render2dLinePattern = pattern;
        }
        render2dWallScreenPoints[wall][0] = x1;
        render2dWallScreenPoints[wall][1] = y1;
    }
    else if (render2dShowWallDirections)
    {
        int32_t mx = (x1 + x2) >> 1, my = (y1 + y2) >> 1;
        int32_t a = geomVectorAngle(n.x - w.x, n.y - w.y) + 512; // the facing side of a clockwise loop
        // The zoom is capped for the tick only, so its length stops growing at about 16384 * 4096
        // / 2048 / 2560 = 12 pixels.
        int32_t z4 = std::min(zoom, 4096);
        int32_t dx = (int32_t)(((int64_t)SineTable[(a + 512) & 2047] * z4) >> 11) / 2560;
        int32_t dy = (int32_t)(((int64_t)SineTable[a & 2047] * z4) >> 11) / 2560;
        render2dLine(mx, my, mx + dx, my + dy, colour);
    }
}

// Picks the tile's most frequent colour, moves it to the bright end of its run and caches it per
// tile. The sprite's palette is applied on each call, so sprites sharing a tile can still differ.
int32_t render2dSpriteColour(int32_t sprite)
{
    const Sprite &s = spriteArray[sprite];
    int32_t tile = s.picnum;
    if (tile < 0 || tile >= MAX_TILES)
        return ref(3);
    if (render2dTileColours[tile])
        return shadeThrough(s.palnum, render2dTileColours[tile]);
    if (!tilePixels[tile] && !tileEnsureLoaded(tile))
        return ref(3);
    int64_t size = (int64_t)tileSizes[tile].x * tileSizes[tile].y;
    if (size <= 0)
        return ref(3);
    uint32_t counts[256] = {};
    const uint8_t *p = tilePixels[tile];
    for (int64_t i = 0; i < size; i++)
        counts[p[i]]++;
    int32_t best = 0;
    // Entries 240 to 255 are counted but cannot win, and on a tie the lower index stays.
    for (int32_t c = 1; c < 240; c++)
        if (counts[c] > counts[best])
            best = c;
    // Climbs while the next palette entry has a larger first component. The bound keeps the lookup
    // at entry 240 or below.
    while (best < 240 && paletteCurrent[(best + 1) * 4] > paletteCurrent[best * 4])
        best++;
    // Below 4 the stored byte would wrap; it is kept as computed, 0 then meaning "compute again".
    render2dTileColours[tile] = (uint8_t)(best - 4);
    return shadeThrough(s.palnum, (uint8_t)(best - 4));
}

void render2dSprite(int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t zoom)
{
    if (sprite < 0 || sprite >= MAX_SPRITES)
        return;
    const Sprite &s = spriteArray[sprite];
    int32_t sx, sy;
    mapPoint(&sx, &sy, s.x, s.y, x, y, zoom);
    if (render2dSideView)
        sy += render2dSideHeight(s.z - z, zoom);
    // A sprite centred slightly outside the area is kept, as its outline may reach in; the margin
    // grows with zoom, and 768 gives 24 pixels.
    int32_t margin = zoom / 32;
    if (sx < -margin || sx >= frameTarget.width + margin || sy < -margin || sy >= areaHeight() + margin)
        return;
    int32_t colour, override = 0;
    if (render2dShowCstat)
    {
        if (s.cstat & 0x8000)
            override = ref(8);
        else if (s.cstat & 0x100)
            override = ref(5);
        else if (s.cstat & 0x4000)
            override = ref(10);
        else if (s.cstat & 0x2000)
            override = ref(9);
    }
    else if (s.picnum >= 0 && s.picnum < MAX_TILES)
        override = tileSpriteColors[s.picnum][s.cstat & 1];
    // A sprite without a sector gets its own colour ahead of any override. The tile's pixels are
    // examined only when nothing earlier has settled the colour.
    if (s.sectnum < 0)
        colour = ref(4);
    else if (override)
        colour = override;
    else if (s.cstat & 1)
        colour = ref(5);
    else
        colour = render2dSpriteColour(sprite);
    render2dSpriteMarker(sx, sy, colour);
    switch (s.cstat & 0x30)
    {
    case 0x00:
    {
        // The direction tick is zoom / 96 pixels long, so 8 at zoom 768. Its y part is flattened
        // in the side view to match the map.
        int32_t dx = (int32_t)(((int64_t)SineTable[(s.ang + 512) & 2047] * zoom) >> 11) / 768;
        int32_t dy = (int32_t)(((int64_t)SineTable[s.ang & 2047] * zoom) >> 11) / 768;
        render2dLine(sx, sy, sx + dx, sy + render2dSideScaleY(dy), colour);
        break;
    }
    case 0x10:
    {
        int32_t x1 = s.x, y1 = s.y, x2, y2, ax, ay, bx, by;
        spriteWallSegment(&s, &x1, &x2, &y1, &y2);
        mapPoint(&ax, &ay, x1, y1, x, y, zoom);
        mapPoint(&bx, &by, x2, y2, x, y, zoom);
        int32_t h = render2dSideView ? render2dSideHeight(s.z - z, zoom) : 0;
        render2dLine(ax, ay + h, bx, by + h, colour);
        break;
    }
    case 0x20:
    {
        int32_t cx[4] = {s.x, 0, 0, 0}, cy[4] = {s.y, 0, 0, 0}, px[4], py[4];
        spriteFloorCorners(&s, 0, 0, &cx[0], &cx[1], &cx[2], &cx[3], &cy[0], &cy[1], &cy[2], &cy[3]);
        int32_t h = render2dSideView ? render2dSideHeight(s.z - z, zoom) : 0;
        for (int i = 0; i < 4; i++)
        {
            // Each corner is projected on its own and then raised by the sprite's height; the
            // index (i + 1) & 3 below closes the outline.
            mapPoint(&px[i], &py[i], cx[i], cy[i], x, y, zoom);
            py[i] += h;
        }
        for (int i = 0; i < 4; i++)
            render2dLine(px[i], py[i], px[(i + 1) & 3], py[(i + 1) & 3], colour);
        break;
    }
    default:
        break;
    }
}

void render2dMapView(const WorldPosition *position, int16_t sector, int16_t angle, int32_t zoom, int16_t gridLevel)
{
    if (!position)
        return;
    int32_t angleOffset = 0;
    if (render2dSideView)
    {
        // Done before the mode check, so the derived side values are refreshed even when nothing
        // gets drawn.
        render2dSideSetup();
        angleOffset = render2dSideAngle;
    }
    if (videoModeMarker == 200)
        return;
    const int32_t x = position->x, y = position->y, z = position->z;
    videoLockFrame();
    if (render2dEditorFlag == 0)
    {
        render2dClearArea();
        if (gridLevel > 0)
            render2dGrid(x, y, z, sector, zoom, gridLevel);
    }
    Net_KeepAlive();
    render2dSortCount = 0;

    memset(greyDrawn, 0, sizeof greyDrawn);
    if (render2dGreyWallCount > 0)
        for (int32_t w = 0; w < wallCount; w++)
            if (bit(render2dGreyWallBits, w))
            {
                // A marked wall counts as grey only if it has no back wall or that one is marked
                // too, so an edge shared with an unmarked wall keeps its normal colour.
                int32_t b = wallArray[w].backwall;
                if (b < 0 || b >= wallCount || bit(render2dGreyWallBits, b))
                    greyDrawn[w >> 3] |= (uint8_t)(1 << (w & 7));
            }

    if (!render2dSideView)
    {
        // Grey walls go first so that the others are drawn over them. With no stack in use the
        // second loop draws every wall in its normal colour.
        if (stackInUse())
            for (int32_t w = wallCount - 1; w >= 0; w--)
                if (greyWall(w))
                    render2dWall(w, x, y, z, zoom, 3);
        for (int32_t w = wallCount - 1; w >= 0; w--)
            if (!stackInUse() || !greyWall(w))
                render2dWall(w, x, y, z, zoom, 2);
    }
    else
    {
        // Walls are collected by sector because the depth key needs the sector's floor. end
        // becomes the first wall number past all the sectors' ranges, and walls from there on are
        // keyed with the floor of sector 0.
        int32_t end = 0;
        for (int32_t s = 0; s < sectorCount; s++)
        {
            const Sector &sec = sectorArray[s];
            for (int32_t w = sec.firstwall; w < sec.firstwall + sec.wallcount && w < wallCount; w++)
            {
                render2dDepthKeys[w] = render2dSideDepthKey(w, s);
                render2dSortList[render2dSortCount++] = (int16_t)w;
            }
            end = std::max(end, sec.firstwall + sec.wallcount);
        }
        for (int32_t w = std::max(end, 0); w < wallCount; w++)
        {
            render2dDepthKeys[w] = render2dSideDepthKey(w, 0);
            render2dSortList[render2dSortCount++] = (int16_t)w;
        }
    }

    Net_KeepAlive();
    // At zoom 255 or below only highlighted sprites are wanted, so without highlights the whole
    // pass is skipped.
    if (zoom > 255 || render2dHighlightCount > 0)
        for (int32_t i = 0; i < MAX_SPRITES; i++)
        {
            const Sprite &s = spriteArray[i];
            if (s.statnum >= MAX_STATUS || s.statnum < 0)
                continue;
            bool highlighted = bit(render2dHighlightBits, i);
            if (zoom <= 255 && !highlighted)
                continue;
            if (render2dSideView)
            {
                // The list holds every wall and sprite at most once, so it cannot overrun.
                render2dDepthKeys[SIDE_SPRITE_ITEM + i] = render2dSideDepthKey(SIDE_SPRITE_ITEM + i, s.sectnum);
                render2dSortList[render2dSortCount++] = (int16_t)(SIDE_SPRITE_ITEM + i);
            }
            else if (highlighted || !hiddenSector(s.sectnum))
                render2dSprite(i, x, y, z, zoom);
        }

    Net_KeepAlive();
    if (render2dSideView)
    {
        // Lower keys are drawn first and later items cover them. The stable sort keeps the
        // collected order for equal keys, so a wall comes before a sprite of the same depth.
        std::stable_sort(render2dSortList, render2dSortList + render2dSortCount,
                         [](int16_t a, int16_t b) { return render2dSideCompare(&a, &b) < 0; });
        for (int32_t k = 0; k < render2dSortCount; k++)
        {
            int32_t item = render2dSortList[k];
            if (item < SIDE_SPRITE_ITEM)
            {
                if (!greyWall(item))
                    render2dWall(item, x, y, z, zoom, 0);
                else if (stackInUse())
                    render2dWall(item, x, y, z, zoom, 1);
            }
            else
            {
                int32_t i = item - SIDE_SPRITE_ITEM;
                // The highlight bit has no say here: in a hidden sector a sprite shows only while
                // a stack is in use.
                if (stackInUse() || !hiddenSector(spriteArray[i].sectnum))
                    render2dSprite(i, x, y, z, zoom);
            }
        }
    }

    // The map is rotated in the side view, so the arrow's angle needs the same rotation added. The
    // arrow comes last and so lies on top, centred on the view position.
    int32_t a = angle + angleOffset;
    int32_t ax = (int32_t)((((int64_t)SineTable[(a + 512) & 2047] * zoom) >> 11)) / 768;
    int32_t ay = (int32_t)((((int64_t)SineTable[a & 2047] * zoom) >> 11)) / 768;
    int32_t ax2 = render2dSideView ? (int32_t)(((int64_t)ax * render2dSinE) >> 14) : ax;
    int32_t ay2 = render2dSideView ? (int32_t)(((int64_t)ay * render2dSinE) >> 14) : ay;
    int32_t cx = render2dCentreX, cy = render2dCentreY, arrow = ref(15);
    // The first line is the shaft from tip to tail, and the next two run from the tip to points a
    // quarter turn either side of the centre. Only the y parts use the flattened values.
    render2dLine(cx + ax, cy + ay2, cx - ax, cy - ay2, arrow);
    render2dLine(cx + ax, cy + ay2, cx + ay, cy - ax2, arrow);
    render2dLine(cx + ax, cy + ay2, cx - ay, cy + ax2, arrow);
    videoUnlockFrame();
}
