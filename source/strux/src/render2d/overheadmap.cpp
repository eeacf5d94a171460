// The textured overhead map: seen sectors' floors and their floor sprites, seen from above, as filled polygons.
#include "baselayer.h"
#include "drawloops.h"
#include "drawrooms.h"
#include "mapfile.h"
#include "engine.h"
#include "frame.h"
#include "geometry.h"
#include "maprecords.h"
#include "render2d.h"
#include "rendertiles.h"
#include "renderwalls.h"
#include "spriteshape.h"
#include "stacksector.h"
#include "tables.h"

#include <cstring>

namespace
{

// Draws the map from straight above as textured polygons. renderOverheadMapTextured builds a
// MapFrame with the projection and texture scales, locks the frame and walks the sectors: those
// seen on the automap have their wall loops projected into the shared mapPolygon, clipped if
// needed, and their floors filled at once. Floor sprites found on the way are gathered in
// renderSpriteList, then sorted and drawn after the last floor. Each polygon overwrites
// mapPolygon, polygonFill and drawLoop, so the set-up and the fill of one polygon must stay
// together.
constexpr int32_t kTileLimit = 30720;

// Values fixed for one drawing of the map. The window edges are in 1/4096 pixel. vx, vy, wx and wy
// scale map offsets up by the zoom, with the aspect in wx and wy; gx and gy are divided by the
// zoom, because they turn screen steps back into texture steps.
struct MapFrame
{
    int32_t centreX, centreY;
    int32_t vx, vy, wx, wy;
    int32_t gx, gy;
    int32_t left, top, right, bottom;
    int32_t width, height;
};

inline int32_t sine(int32_t a)
{
    return SineTable[a & 2047];
}

// Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so such
// counts give 0 here.
inline uint32_t shiftLeft(uint32_t v, int32_t bits)
{
    return bits < 0 || bits >= 32 ? 0 : v << bits;
}

// Rotates and scales in 64 bits, then adds half the frame in 1/4096 pixel, so the map centre lands
// mid-screen: with a width of 320 it gets x = 655360, which is pixel 160.
void project(const MapFrame &f, int32_t px, int32_t py, int32_t *sx, int32_t *sy)
{
    int64_t dx = (int64_t)px - f.centreX, dy = (int64_t)py - f.centreY;
    *sx = (int32_t)(((dx * f.vx - dy * f.vy) >> 16) + f.width * 2048);
    *sy = (int32_t)(((dy * f.wx + dx * f.wy) >> 16) + f.height * 2048);
}

// The low four bits tell which window edges the point is beyond, the high four are their inverse.
// ORed over a polygon, a high bit left at 0 means that all points lie beyond that edge, and any
// low bit means that clipping is needed. A point left of the window gives 0x78.
int32_t pointMask(const MapFrame &f, int32_t x, int32_t y)
{
    int32_t m = 0;
    if (x < f.left)
        m |= 8;
    if (x > f.right)
        m |= 4;
    if (y < f.top)
        m |= 2;
    if (y > f.bottom)
        m |= 1;
    return m | ((m * 16) ^ 0xF0);
}

// Offset of a polygon's first point from the screen centre in 1/256 pixel, with the vertical
// aspect taken out again so that both axes share one scale for the texture origin.
void referenceOffsets(const MapFrame &f, int32_t p0x, int32_t p0y, int32_t *ox, int32_t *oy)
{
    *ox = (p0x >> 4) - f.width * 128;
    int64_t t = (((int64_t)p0y - f.height * 2048) * viewWindow.xyAspect) >> 16;
    *oy = (int32_t)(((t + f.height * 2048) >> 4) - f.height * 128);
}

// The tile to draw for picture number pic of object owner; -1 when it has no pixels.
int32_t mapTile(int32_t pic, int32_t owner)
{
    int32_t tile = pic < 0 || pic >= kTileLimit ? 0 : pic;
    if (renderTileAnimType(tile))
        tile += renderTileAnimOffset(tile, owner);
    // The animation offset can carry a valid number out of range, so the range is tested a second
    // time.
    if (tile < 0 || tile >= kTileLimit)
        tile = 0;
    renderTileMarkDrawn(tile);
    if (renderTileWidth(tile) <= 0 || renderTileHeight(tile) <= 0)
        return -1;
    if (!renderTileLoad(tile) || !renderTilePixels(tile))
        return -1;
    return tile;
}

const uint8_t *shadeTableOf(int32_t pal)
{
    const uint8_t *t = renderShadeTable(pal);
    return t ? t : renderShadeTable(0);
}

int32_t clampShade(int32_t shade)
{
    int32_t n = renderShadeCount();
    // The upper bound goes first: with a shade count of 0 the value becomes -1 and the last test
    // still returns 0.
    if (shade > n - 1)
        shade = n - 1;
    return shade < 0 ? 0 : shade;
}

void drawSectorFloor(const MapFrame &f, int32_t s, int32_t n, int32_t p0x, int32_t p0y)
{
    const Sector &sec = sectorArray[s];
    surfaceDraw.orientation = sec.floorflags;
    if (sec.floorflags & 1)
        return;
    surfaceDraw.pal = sec.floorpalnum;
    const uint8_t *shades = shadeTableOf(sec.floorpalnum);
    if (!shades)
        return;
    drawLoop.spanShadeBase = shades;
    int32_t tile = mapTile(sec.floorpicnum, s);
    if (tile < 0)
        return;
    surfaceDraw.tile = (int16_t)tile;
    drawLoop.texture = renderTilePixels(tile);
    surfaceDraw.shade = clampShade(sec.floorshade);

    int32_t ax, ay, cx, cy, ou, ov;
    // Without bit 0x40 the texture is fixed to the map's own axes, so the origin is the map centre
    // and both axes use the plain scales. With it the texture is turned to the sector's first wall
    // and anchored at the polygon's first point.
    if (!(sec.floorflags & 0x40))
    {
        ou = f.centreX;
        ov = f.centreY;
        ax = cx = f.gx;
        ay = cy = f.gy;
    }
    else
    {
        const Wall &w0 = wallArray[sec.firstwall];
        const Wall &w1 = wallArray[w0.nextpoint];
        int32_t fx = w1.x - w0.x, fy = w1.y - w0.y;
        uint32_t d = (uint32_t)geomSqrt((uint32_t)fx * (uint32_t)fx + (uint32_t)fy * (uint32_t)fy);
        if (d == 0)
            return;
        // A fixed-point reciprocal of the wall length, so the two shifts by 10 around it divide by
        // d. For d = 1024, r is 1024 and the products end up divided by 1024.
        int64_t r = 1048576 / (int64_t)d;
        ax = (int32_t)(((((int64_t)fx * f.gx + (int64_t)fy * f.gy) >> 10) * r) >> 10);
        ay = (int32_t)(((((int64_t)fx * f.gy - (int64_t)fy * f.gx) >> 10) * r) >> 10);
        int32_t ox, oy;
        referenceOffsets(f, p0x, p0y, &ox, &oy);
        ou = (int32_t)((-(int64_t)oy * ax + -(int64_t)ox * ay) >> 28);
        ov = (int32_t)((-(int64_t)ox * ax + (int64_t)oy * ay) >> 28);
        cx = -ax;
        cy = -ay;
        // Stretches the axis across the first wall by sqrt(1 + (slope / 4096)^2), the length of
        // the tilted floor over its flat outline. Slope 0 gives e = 4096 and changes nothing;
        // slope 4096 gives about 5792, a factor of 1.41.
        int32_t e = geomSqrt((uint32_t)((int32_t)sec.floorslope * sec.floorslope + 16777216));
        ov = (int32_t)(((int64_t)ov * e) >> 12);
        cx = (int32_t)(((int64_t)cx * e) >> 12);
        cy = (int32_t)(((int64_t)cy * e) >> 12);
    }
    renderSetPlaneShifts();
    int32_t hx = renderTextureShiftX, hy = renderTextureShiftY;
    uint8_t sizeClass = renderTileSizeClass(tile);
    drawLoop.xBits = sizeClass & 15;
    drawLoop.columnShift = sizeClass >> 4;
    // Swaps the two texture axes. This comes before the flips below, which therefore act on the
    // axes as swapped.
    if (sec.floorflags & 4)
    {
        int32_t t = ou;
        ou = -ov;
        ov = -t;
        t = cx;
        cx = ay;
        ay = t;
        int32_t oldAx = ax;
        ax = -cy;
        cy = -oldAx;
    }
    if (sec.floorflags & 0x10)
        ax = -ax, ay = -ay, ou = -ou;
    if (sec.floorflags & 0x20)
        cx = -cx, cy = -cy, ov = -ov;
    drawLoop.spanStepX = (int32_t)shiftLeft((uint32_t)ay, hx);
    drawLoop.spanStepY = (int32_t)shiftLeft((uint32_t)cx, hy);
    polygonFill.rowStepU = (int32_t)shiftLeft((uint32_t)ax, hx);
    polygonFill.rowStepV = (int32_t)shiftLeft((uint32_t)cy, hy);
    // The panning fills the top eight bits, so 128 moves the texture by half of the 32-bit wrap.
    // The y panning is subtracted because the fill subtracts originV.
    polygonFill.originU = (int32_t)(shiftLeft((uint32_t)ou, 20 + hx) + ((uint32_t)sec.floorxpan << 24));
    polygonFill.originV = (int32_t)(shiftLeft((uint32_t)ov, 20 + hy) - ((uint32_t)sec.floorypan << 24));
    polygonFill.kind = 0;
    renderMapPolygonFill(n);
}

void drawFloorSprite(const MapFrame &f, int32_t order, int32_t spriteNumber)
{
    const Sprite &spr = spriteArray[spriteNumber];
    int32_t x[4] = {spr.x, 0, 0, 0}, y[4] = {spr.y, 0, 0, 0}; // the corners start from the sprite's position
    spriteFloorCorners(&spr, 0, 0, &x[0], &x[1], &x[2], &x[3], &y[0], &y[1], &y[2], &y[3]);
    MapPolygon &mp = mapPolygon;
    for (int i = 0; i < 3; i++)
        project(f, x[i], y[i], &mp.x[i], &mp.y[i]);
    // The fourth corner completes the parallelogram from the other three, in unsigned arithmetic
    // so that far-off corners wrap instead of overflowing.
    mp.x[3] = (int32_t)((uint32_t)mp.x[0] + (uint32_t)mp.x[2] - (uint32_t)mp.x[1]);
    mp.y[3] = (int32_t)((uint32_t)mp.y[0] + (uint32_t)mp.y[2] - (uint32_t)mp.y[1]);
    int32_t mask = 0;
    for (int i = 0; i < 4; i++)
    {
        mp.next[i] = (i + 1) & 3;
        mask |= pointMask(f, mp.x[i], mp.y[i]);
    }
    if ((mask & 0xF0) != 0xF0)
        return;
    // Kept before clipping, which rewrites the points; the texture must stay anchored to the real
    // corner.
    int32_t p0x = mp.x[0], p0y = mp.y[0];
    int32_t n = 4;
    if (mask & 0x0F)
    {
        n = renderMapPolygonClip(4, mask);
        if (n < 3)
            return;
    }
    int32_t tile = mapTile(spr.picnum, order);
    if (tile < 0)
        return;
    polygonFill.tilePixels = renderTilePixels(tile);
    int32_t xspan = renderTileWidth(spr.picnum < 0 || spr.picnum >= kTileLimit ? 0 : spr.picnum);

    int32_t base = 0;
    if (spr.sectnum >= 0 && spr.sectnum < sectorCount)
    {
        const Sector &sec = sectorArray[spr.sectnum];
        // The sprite takes its base light from the ceiling when the sector's ceiling has bit 0
        // set, otherwise from the floor; outside a valid sector the base is 0.
        base = (sec.ceilingflags & 1) ? sec.ceilingshade : sec.floorshade;
    }
    const uint8_t *shades = shadeTableOf(spr.palnum);
    if (!shades)
        return;
    drawLoop.spanShade = shades + clampShade(base + spr.shade + 6) * 256;
    // Kind 1 selects the masked span loop and kind 2 the translucent one; kind 0 is kept for
    // sector floors.
    polygonFill.kind = (uint8_t)(1 + ((spr.cstat >> 1) & 1));

    // The squared lengths and the products are taken in 128 bits so that long sprites do not wrap them (an edge
    // across the whole int32 range squares to 2^64).
    int64_t fx = (int64_t)x[1] - x[0], fy = (int64_t)y[1] - y[0];
    __int128 q = (__int128)fx * fx + (__int128)fy * fy;
    if (q == 0)
        return;
    // Dividing by the squared length does two jobs: one length normalises the direction, the other
    // makes the texture span the edge exactly once, whatever its size.
    int64_t r = (int64_t)(1073741824 / q);
    int64_t ax = (int64_t)(((((__int128)fx * f.gx + (__int128)fy * f.gy) >> 10) * r) >> 10);
    int64_t ay = (int64_t)(((((__int128)fx * f.gy - (__int128)fy * f.gx) >> 10) * r) >> 10);
    // The edge from corner 0 to corner 3, turned by a quarter so that the same product form serves
    // the v axis.
    int64_t ex = (int64_t)y[0] - y[3], ey = (int64_t)x[3] - x[0];
    __int128 q2 = (__int128)ex * ex + (__int128)ey * ey;
    if (q2 == 0)
        return;
    int64_t r2 = (int64_t)(1073741824 / q2);
    int64_t cx = (int64_t)(((((__int128)ex * f.gx + (__int128)ey * f.gy) >> 10) * r2) >> 10);
    int64_t cy = (int64_t)(((((__int128)ex * f.gy - (__int128)ey * f.gx) >> 10) * r2) >> 10);
    int32_t ax32 = (int32_t)ax, ay32 = (int32_t)ay, cx32 = (int32_t)cx, cy32 = (int32_t)cy;
    uint8_t sizeClass = renderTileSizeClass(tile);
    int32_t xb = sizeClass & 15, yb = sizeClass >> 4;
    // A width that is not a power of two takes the next larger one, and the steps shrink to match.
    // Width 48 with 5 size bits goes to 6 bits and 48/64, so u covers three quarters of the range.
    if ((1 << xb) != xspan)
    {
        xb++;
        ax32 = (int32_t)(((int64_t)ax32 * xspan) >> xb);
        ay32 = (int32_t)(((int64_t)ay32 * xspan) >> xb);
    }
    int32_t ox, oy;
    referenceOffsets(f, p0x, p0y, &ox, &oy);
    int32_t ou = (int32_t)((-(int64_t)oy * ax32 + -(int64_t)ox * ay32) >> 28);
    int32_t ov = (int32_t)(((int64_t)ox * cx32 + -(int64_t)oy * cy32) >> 28);
    if (polygonFill.kind == 2)
    {
        renderSelectBlendTable(spr.blend, spr.cstat & 0x200);
        if (!drawLoop.blendTable)
            return;
    }
#if THORNVEL_GL
    // The GL fill takes its texture and shade from the surface state, not from the span state above.
    surfaceDraw.orientation = ((spr.cstat & 2) ? 0x100 : 0) + ((spr.cstat & 0x200) ? 0x80 : 0);
    surfaceDraw.tile = (int16_t)tile;
    surfaceDraw.pal = spr.palnum;
    surfaceDraw.shade = clampShade(base + spr.shade + 6);
#endif
    drawLoop.xBits = xb;
    drawLoop.columnShift = yb;
    if (spr.cstat & 4)
        ax32 = -ax32, ay32 = -ay32, ou = -ou;
    drawLoop.spanStepX = (int32_t)((uint32_t)ay32 * 4);
    polygonFill.rowStepU = (int32_t)((uint32_t)ax32 * 4);
    polygonFill.originU = (int32_t)((uint32_t)ou << 22);
    drawLoop.spanStepY = (int32_t)((uint32_t)cx32 * 4);
    polygonFill.rowStepV = (int32_t)((uint32_t)cy32 * 4);
    polygonFill.originV = (int32_t)((uint32_t)ov << 22);
    renderMapPolygonFill(n);
}

} // namespace

void renderOverheadMapTextured(int32_t x, int32_t y, int32_t zoom, int16_t angle)
{
    int32_t savedRange = viewWindow.projectionRange, savedAspect = viewWindow.yxAspect;
    // Both ratios are set to 65536 for the map. This must precede the wx and wy set-up below,
    // which reads yxAspect; the old values are put back at the end.
    renderSetProjection(65536, (200 * 65536) / 200);
    renderFrameClean = 0;
    memset(renderSectorSeen, 0, sizeof renderSectorSeen);

    MapFrame f = {};
    f.width = frameTarget.width;
    f.height = frameTarget.height;
    f.centreX = x;
    f.centreY = y;
    f.left = viewWindow.x1 * 4096;
    f.top = viewWindow.y1 * 4096;
    f.right = viewWindow.x2 * 4096 + 4095;
    f.bottom = viewWindow.y2 * 4096 + 4095;
    int32_t zm = (int32_t)((uint32_t)zoom * 256);
    int32_t a = angle;
    // A zoom of 0 (or a multiple of 2^24) has no texture scale: nothing is drawn.
    bool drawable = zm != 0 && f.width > 0 && f.height > 0;
    if (drawable)
    {
        f.gx = (int32_t)(((int64_t)sine(1536 - a) << 28) / zm);
        f.gy = (int32_t)(((int64_t)sine(-a) << 28) / zm);
        f.vx = (int32_t)(((int64_t)sine(-a) * zm) >> 8);
        f.vy = (int32_t)(((int64_t)sine(1536 - a) * zm) >> 8);
        f.wx = (int32_t)(((int64_t)f.vx * viewWindow.yxAspect) >> 16);
        f.wy = (int32_t)(((int64_t)f.vy * viewWindow.yxAspect) >> 16);
    }

    // The platform hands out the frame at the lock: before it there are no pixels to test. The GL renderer's modes
    // hand out none, and its fill needs none.
    videoLockFrame();
    drawable = drawable && (frameTarget.pixels || renderMapPolygonFillIsGl());
    int32_t gathered = 0;
    // Stays 0 without a sprite list, so the gather loop never writes through a null pointer.
    int32_t capacity = renderSpriteList ? RENDER_SPRITE_LIST_SIZE : 0;
    if (renderSpriteList && renderSpriteCapacity > 0 && renderSpriteCapacity < capacity)
        capacity = renderSpriteCapacity;
    MapPolygon &mp = mapPolygon;
    for (int32_t s = 0; drawable && s < sectorCount; s++)
    {
        if (!(automapSectorSeen[s >> 3] & (1 << (s & 7))))
            continue;
        const Sector &sec = sectorArray[s];
        if (stackGetSectorGroup(s, 1) >= 0 && !(sec.floorflags & 0x180))
            continue;
        int32_t n = 0, loopStart = 0, mask = 0;
        bool tooMany = false;
        for (int32_t j = sec.firstwall; j < sec.firstwall + sec.wallcount; j++)
        {
            int32_t k = wallPreviousInLoop((int16_t)j), m = wallArray[j].nextpoint;
            // A previous wall with a higher index marks the first wall of a loop, so the loop
            // before it is closed here. Two loops of four points link as 0-1-2-3-0 and 4-5-6-7-4.
            if (k > j && n > 0)
            {
                mp.next[n - 1] = loopStart;
                loopStart = n;
            }
            const Wall &wj = wallArray[j], &wk = wallArray[k], &wm = wallArray[m];
            int64_t cross =
                (((int64_t)wj.x - wk.x) * ((int64_t)wm.y - wj.y) + ((int64_t)wk.y - wj.y) * ((int64_t)wm.x - wj.x)) >>
                1;
            // A corner whose two walls run in line adds nothing to the outline. For (0,0),
            // (512,0), (1024,0) the product is 0 and the middle point is dropped.
            if ((int32_t)cross == 0)
                continue;
            // A polygon past the point arrays (clipping adds points too) is not drawn.
            if (n >= MAP_POLYGON_POINTS)
            {
                tooMany = true;
                break;
            }
            project(f, wj.x, wj.y, &mp.x[n], &mp.y[n]);
            mp.next[n] = n + 1;
            mask |= pointMask(f, mp.x[n], mp.y[n]);
            n++;
        }
        if (tooMany)
            continue;
        if (n > 0)
            mp.next[n - 1] = loopStart;
        // All points are beyond one and the same edge, so nothing can show; the sector's sprites
        // are passed over with it.
        if ((mask & 0xF0) != 0xF0)
            continue;
        int32_t p0x = mp.x[0], p0y = mp.y[0];
        if (mask & 0x0F)
        {
            n = renderMapPolygonClip(n, mask);
            if (n < 3)
                continue;
        }
        for (int32_t i = spriteLists.sectorHead[s]; i >= 0; i = spriteLists.sectorNext[i])
        {
            const Sprite &spr = spriteArray[i];
#if !THORNVEL_GL
            if (spr.cstat & 0x8000)
                continue;
#endif
            if ((spr.cstat & 0x30) != 0x20 || (spr.cstat & 0x48) == 0x48)
                continue;
            // The gather list stops at its capacity; the sprites past it are not drawn.
            if (gathered < capacity)
                renderSpriteList[gathered++].owner = (int16_t)i;
        }
        renderSectorSeen[s >> 3] |= (uint8_t)(1 << (s & 7));
        // Without clipping n has not been tested yet, and dropping corners in line can leave fewer
        // than three points.
        if (n >= 3)
            drawSectorFloor(f, s, n, p0x, p0y);
    }

    if (gathered >= 2)
    {
        int32_t g = 1;
        // Finds the first 2^k - 1 not below the count; its halves are the gaps of a shell sort.
        // Ten sprites give g = 15 and gaps 7, 3 and 1.
        while (g < gathered)
            g = 2 * g + 1;
        for (int32_t gap = g >> 1; gap > 0; gap >>= 1)
            for (int32_t i = 0; i < gathered - gap; i++)
                for (int32_t j = i; j >= 0; j -= gap)
                {
                    Sprite &lo = renderSpriteList[j], &hi = renderSpriteList[j + gap];
                    if (spriteArray[lo.owner].z <= spriteArray[hi.owner].z)
                        break;
                    int16_t t = lo.owner;
                    lo.owner = hi.owner;
                    hi.owner = t;
                }
    }
    // The list is in ascending z and is drawn from its end, so sprites with a smaller z are
    // painted over those with a larger one.
    for (int32_t i = gathered - 1; i >= 0; i--)
        drawFloorSprite(f, i, renderSpriteList[i].owner);
    videoUnlockFrame();

    // Without the new aspect mode the ratio is worked out from the frame size instead of restored:
    // 320 by 200 gives 65536, 640 by 480 gives 78643. A width of 0 is replaced by 1 to avoid a
    // division by zero.
    if (r_usenewaspect)
        renderSetProjection(savedRange, savedAspect);
    else
        renderSetProjection(65536, (int32_t)(((int64_t)frameTarget.height * 320 * 65536) /
                                             ((int64_t)(frameTarget.width > 0 ? frameTarget.width : 1) * 200)));
}
