// GL sprites: the placement of face, wall and floor sprites, the depth nudges that keep coplanar sprites and walls
// apart, the wall-sprite cache, and the hand-over to the model and voxel drawers.
#include "glsprites.h"

#include "changecount.h"
#include "defs.h"
#include "drawrooms.h"
#include "engine.h"
#include "frame.h"
#include "geometry.h"
#include "glfog.h"
#include "glfuncs.h"
#include "glmodel.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "hooks.h"
#include "maprecords.h"
#include "maskedpass.h"
#include "tables.h"
#include "tiles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Projects one sprite to a screen polygon and writes its depth and texture equations into
// glDrawState. glpoly_renderSprite clears the report and calls renderSpriteSlot, which checks the
// record, sets shade, palette, blending and fog, offers the sprite to the model and voxel drawers
// and otherwise branches by kind. The face, wall and floor drawers end in drawPolygon, which
// passes the points to glpoly_spriteSink. glView and renderView must already describe the view,
// and the sprite record itself may be changed on the way, in its picnum and z.
GlSpriteWallEntry glpoly_spriteWallCache[GLPOLY_SPRITE_CACHE];
// glpoly_renderSprite resets wall, pushed and drawnAs for each sprite. The nudge keeps the value
// of the last sprite that computed one, and wallSearches adds up across sprites.
GlSpriteReport glpoly_spriteReport = {};

namespace
{

void drawThroughPolygonDrawer(const float *xy, int32_t count, int32_t method)
{
    glpoly_drawPoly(xy, count, method);
}

// A turn has 2048 steps and the mask wraps any angle, negative ones too, so callers add 512 for
// the cosine without a range check.
inline int32_t sine(int32_t a)
{
    return SineTable[a & 2047];
}

// 32-bit products as the engine makes them: they wrap.
inline int32_t mul32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a * (uint32_t)b);
}

struct SpriteSize
{
    int32_t tw, th;
};

// The common end: the tile's size is the drawn one only for the drawer's call.
void drawPolygon(int16_t tile, SpriteSize size, const float *xy, int32_t count, int32_t method)
{
    // The polygon drawer gets no size argument, so the drawn size is lent to it through the shared
    // tile table and taken back right after the call.
    const TileSize saved = tileSizes[tile];
    tileSizes[tile].x = (int16_t)size.tw;
    tileSizes[tile].y = (int16_t)size.th;
    glDrawState.strips = 0;
    glDrawState.clamp = 0;
    if (glpoly_spriteSink)
        glpoly_spriteSink(xy, count, method);
    // Panning may have switched these on; left set, they would carry over to whatever is drawn
    // next.
    glDrawState.repeatU = glDrawState.repeatV = 0;
    tileSizes[tile] = saved;
    glpoly_spriteReport.drawnAs = 1;
}

// The distance the nudges scale with: the engine's approximate length of the eye-to-sprite vector.
double nudgeFactor(const Sprite &s)
{
    // The height difference is divided by 16 to bring it to the scale of x and y.
    const RenderView &v = renderView;
    int32_t a = std::abs(v.x - s.x), b = std::abs(v.y - s.y), c = std::abs((v.z - s.z) >> 4);
    int32_t m = a, p = b, q = c;
    if (p > m)
        std::swap(m, p);
    if (q > m)
        std::swap(m, q);
    const int32_t sum = p + q;
    // Roughly 15/16 of the longest axis plus 3/8 of the other two. For differences of 1000, 400
    // and 0 this is 1000 - 62 + 100 + 50 = 1088, against a true length of about 1077.
    const int32_t D = m - (m >> 4) + (sum >> 2) + (sum >> 3);
    // The low six bits of the owner spread the result over 64 steps, so sprites at one spot get
    // different shifts unless their owners are a multiple of 64 apart.
    return 8e-6 * (1 + (s.owner & 63)) * D * 0.025;
}

// Needs finished equations: u and v are stored multiplied by depth, so taking away depth * k moves
// the picture by k texels at every distance. A panning of 255 is one whole tile, and 51 on a 64
// texel width is 12.8 texels. The coordinates then leave the tile's range, hence the repeat flag.
void applyPanning(const SpriteExt &ext, SpriteSize size)
{
    GlDrawState &d = glDrawState;
    if (ext.xPanning)
    {
        const double k = ext.xPanning / 255.0 * size.tw;
        for (int32_t i = 0; i < 3; i++)
            d.u[i] -= d.depth[i] * k;
        d.repeatU = 1;
    }
    if (ext.yPanning)
    {
        const double k = ext.yPanning / 255.0 * size.th;
        for (int32_t i = 0; i < 3; i++)
            d.v[i] -= d.depth[i] * k;
        d.repeatV = 1;
    }
}

// Draws a sprite that always faces the viewer. It has a single depth, so its outline is an upright
// rectangle and the depth equation is a constant.
void drawFaceSprite(Sprite &s, const Sector &sec, const SpriteExt &ext, SpriteSize size, int32_t ox, int32_t oy,
                    int32_t method)
{
    const GlViewState &g = glView;
    const RenderView &v = renderView;
    const int32_t cstat = s.cstat, tw = size.tw, th = size.th;
    if (cstat & 4)
        ox = -ox;
    const double f = glpoly_spriteReport.nudge = nudgeFactor(s);
    // The half turn makes the angle point from the sprite back to the eye, so the nudge below
    // brings the sprite nearer to the viewer.
    const int32_t a = (geomVectorAngle(s.x - v.x, s.y - v.y) + 1024) & 2047;
    const double px = (double)(s.x - v.x) + f * (sine(a + 512) >> 6);
    const double py = (double)(s.y - v.y) + f * (sine(a) >> 6);
    const double depth = py * g.sinAngleRange + px * g.cosAngleRange;
    // With one depth for the whole sprite there is nothing to clip against the near plane: it is
    // either in front or dropped.
    if (depth <= 1)
        return;
    const double r = 1.0 / depth;
    double sx = (py * g.cosAngle - px * g.sinAngle) * g.halfWidth * r + g.halfWidth;
    double sy = ((double)s.z - v.z) * g.yxScale * r + g.horizon;
    const double k = (double)viewWindow.width * r / 160.0;
    const double xs = s.xsize * k, ys = s.ysize * k * viewWindow.yxAspect / 65536.0;
    // Puts the anchor on a texel edge for odd sizes: a width of 5 then reaches 2 texels to the
    // left and 3 to the right.
    if (tw & 1)
        sx += xs / 2;
    if ((cstat & 128) && (th & 1))
        sy += ys / 2;
    sx -= xs * ox;
    sy -= ys * oy;
    const double left = sx - xs * tw / 2, right = sx + xs * tw / 2;
    double top, bottom;
    // With this bit the sprite is centred on its z; without it z is the bottom edge.
    if (cstat & 128)
    {
        top = sy - ys * th / 2;
        bottom = sy + ys * th / 2;
    }
    else
    {
        top = sy - ys * th;
        bottom = sy;
    }

    GlDrawState &d = glDrawState;
    d.depth[0] = d.depth[1] = 0;
    d.depth[2] = g.xRange * r;
    d.u[1] = d.v[0] = 0;
    // The rectangle is taken a thousandth of a pixel wider on each side, so u stays strictly
    // between 0 and tw and sampling does not touch the texel past the edge. The mirrored case
    // starts from the right edge with a negative slope.
    if (!(cstat & 4))
    {
        d.u[0] = d.depth[2] * tw / (right - left + 0.002);
        d.u[2] = -d.u[0] * (left - 0.001);
    }
    else
    {
        d.u[0] = d.depth[2] * tw / (left - right - 0.002);
        d.u[2] = -d.u[0] * (right + 0.001);
    }
    if (!(cstat & 8))
    {
        d.v[1] = d.depth[2] * th / (bottom - top + 0.002);
        d.v[2] = -d.v[1] * (top - 0.001);
    }
    else
    {
        d.v[1] = d.depth[2] * th / (top - bottom - 0.002);
        d.v[2] = -d.v[1] * (bottom + 0.001);
    }
    applyPanning(ext, size);

    // Only flat, non-parallax planes of the own sector cut the sprite; the mapping stays.
    if (!(sec.ceilingflags & 3))
        top = std::max(top, ((double)sec.ceilingz - v.z) * g.yxScale * r + g.horizon);
    if (!(sec.floorflags & 3))
        bottom = std::min(bottom, ((double)sec.floorz - v.z) * g.yxScale * r + g.horizon);
    if (!(top < bottom))
    {
        // drawPolygon, which normally clears these flags, is not reached on this path.
        d.repeatU = d.repeatV = 0;
        return;
    }
    const float xy[8] = {(float)left,  (float)top,    (float)right, (float)top,
                         (float)right, (float)bottom, (float)left,  (float)bottom};
    drawPolygon(s.picnum, size, xy, 4, method);
}

// The wall of the sprite's sector the sprite stands on (-1 none), through the cache while it is valid.
int32_t findSpriteWall(const Sprite &s, int32_t th, int32_t *distance)
{
    // Owners outside the cache are searched afresh each time and never stored.
    const bool cached = s.owner >= 0 && s.owner < GLPOLY_SPRITE_CACHE;
    if (cached)
    {
        const GlSpriteWallEntry &e = glpoly_spriteWallCache[s.owner];
        // Wall 0 doubles as the mark of an empty entry, so a sprite on wall 0 is searched every
        // time. Any other wall is reused only while the change counts of sprite and wall both
        // match; a wall without a counter is never reused.
        if (e.wall != 0 && spriteChangeCount[s.owner] == e.spriteCount &&
            (e.wall == -1 || (e.wall > 0 && e.wall < WALL_CHANGE_COUNTERS && wallChangeCount[e.wall] == e.wallCount)))
        {
            *distance = e.distance;
            return e.wall;
        }
    }
    glpoly_spriteReport.wallSearches++;
    const Sector &sec = sectorArray[s.sectnum];
    // Walls up to 4 units away qualify, and since the comparison accepts equality, the later of
    // two equally near walls wins.
    int32_t best = 4, found = -1;
    const int32_t first = sec.firstwall, last = sec.firstwall + sec.wallcount;
    for (int32_t w = first; w < last; w++)
    {
        if (w < 0 || w >= wallCount)
            break;
        const Wall &wal = wallArray[w];
        if (wal.nextpoint < 0 || wal.nextpoint >= wallCount)
            continue;
        if (wal.backsector >= 0)
        {
            if (wal.backsector >= sectorCount)
                continue;
            const Sector &n = sectorArray[wal.backsector];
            // z grows downwards. A wall with a sector behind it counts only if the sprite overlaps
            // its solid part: the top of the sprite lies above the neighbour's ceiling, or its z
            // lies below the neighbour's floor.
            if (!(n.ceilingz > s.z - s.ysize * th * 4 || s.z > n.floorz))
                continue;
        }
        const Wall &wal2 = wallArray[wal.nextpoint];
        const int32_t dx = wal2.x - wal.x, dy = wal2.y - wal.y;
        const int32_t dot = mul32(s.x - wal.x, dx) + mul32(s.y - wal.y, dy);
        const int32_t len2 = mul32(dx, dx) + mul32(dy, dy);
        // A zero-length wall, or one whose squared length wrapped, has no foot point.
        if (len2 <= 0 || dot < 0 || dot > len2)
            continue;
        // Foot point of the sprite on the wall, as a fraction in 1/32768 steps. A dot of half the
        // squared length gives t = 16384, and with dx = 1000 the foot lies 500 along x.
        const int64_t t = ((int64_t)dot << 15) / len2;
        const int64_t fx = wal.x + (((int64_t)dx * (t << 15)) >> 30);
        const int64_t fy = wal.y + (((int64_t)dy * (t << 15)) >> 30);
        // The sum of the two axis distances, not the straight distance: a foot 3 off in x and 2
        // off in y counts as 5 and is rejected.
        const int64_t dist = std::llabs(fx - s.x) + std::llabs(fy - s.y);
        if (dist <= best)
        {
            best = (int32_t)dist;
            found = w;
        }
    }
    if (cached)
    {
        GlSpriteWallEntry &e = glpoly_spriteWallCache[s.owner];
        e.wall = (int16_t)found;
        if (found >= 0)
        {
            // Fits the narrow field because the search never accepts more than 4.
            e.distance = (int8_t)best;
            e.spriteCount = spriteChangeCount[s.owner];
            e.wallCount = found < WALL_CHANGE_COUNTERS ? wallChangeCount[found] : 0;
        }
    }
    *distance = best;
    return found;
}

// Draws an upright sprite with a fixed direction: nudges it off its wall, clips its base line to
// the near plane, projects both ends and builds equations linear in screen x. The x and y passed
// in may be shifted from those in the record, which the wall search still uses.
void drawWallSprite(Sprite &s, const Sector &sec, const SpriteExt &ext, SpriteSize size, int32_t ox, int32_t oy,
                    int32_t method, int32_t x, int32_t y)
{
    const GlViewState &g = glView;
    const RenderView &v = renderView;
    const int32_t cstat = s.cstat, tw = size.tw, th = size.th;
    if (cstat & 4)
        ox = -ox;
    if (cstat & 8)
        oy = -oy;
    // The step in the map plane for one texel of width, at right angles to the sprite's facing
    // direction.
    const double ex = sine(s.ang) * (double)s.xsize / 65536.0, ey = sine(s.ang + 1536) * (double)s.xsize / 65536.0;
    const double reach = ox + (tw >> 1);
    double p0x = (double)(x - v.x) - ex * reach, p0y = (double)(y - v.y) - ey * reach;
    const double f = glpoly_spriteReport.nudge = nudgeFactor(s);

    int32_t dist = 4;
    const int32_t w = findSpriteWall(s, th, &dist);
    glpoly_spriteReport.wall = w;
    if (w >= 0)
    {
        const Wall &w1 = wallArray[w], &w2 = wallArray[w1.nextpoint];
        const int32_t Ex = (int32_t)(ex * reach), Ey = (int32_t)(ey * reach);
        // The sprite is moved only if it lies within 2 units, sits level with the wall's midpoint
        // in x or y, or its base line crosses the wall.
        if (dist <= 2 || 2 * x == w1.x + w2.x || 2 * y == w1.y + w2.y ||
            glpoly_segmentsCross(x - Ex, y - Ey, x + Ex, y + Ey, w1.x, w1.y, w2.x, w2.y))
        {
            // The shift is at right angles to the wall: for a wall running toward +x it goes
            // toward +y. Changing p0 is enough, since p1 is derived from it afterwards.
            const int32_t wa = geomVectorAngle(w1.x - w2.x, w1.y - w2.y);
            p0x -= f * (sine(wa + 1024) >> 6);
            p0y -= f * (sine(wa + 512) >> 6);
            glpoly_spriteReport.pushed = 1;
        }
    }
    const double p1x = p0x + ex * tw, p1y = p0y + ey * tw;
    double lat0 = p0y * g.cosAngle - p0x * g.sinAngle, dep0 = p0y * g.sinAngleRange + p0x * g.cosAngleRange;
    double lat1 = p1y * g.cosAngle - p1x * g.sinAngle, dep1 = p1y * g.sinAngleRange + p1x * g.cosAngleRange;
    // Past this test at least one end is deeper than 1, so the divisions by db - da below cannot
    // be by zero.
    if (dep0 <= 1 && dep1 <= 1)
        return;
    double t0 = 0, t1 = 1;
    // The unclipped ends are kept because both clips have to measure on the original line. Depths
    // of -3 and 5 give t0 = 4 / 8, so the visible part starts halfway across the picture.
    const double la = lat0, lb = lat1, da = dep0, db = dep1;
    if (da < 1)
    {
        t0 = (1 - da) / (db - da);
        lat0 = la + t0 * (lb - la);
        dep0 = 1;
    }
    if (db < 1)
    {
        t1 = (1 - da) / (db - da);
        lat1 = la + t1 * (lb - la);
        dep1 = 1;
    }
    const double r0 = g.yxScale / dep0, r1 = g.yxScale / dep1;
    const double sx0 = g.halfWidth + lat0 * g.halfWidth / dep0, sx1 = g.halfWidth + lat1 * g.halfWidth / dep1;

    int32_t z = s.z - oy * s.ysize * 4;
    if (cstat & 128)
    {
        // A centred sprite has its bottom half a height below z; an odd height adds another half
        // texel.
        z += th * s.ysize * 2;
        if (th & 1)
            z += s.ysize * 2;
    }
    // From here the record holds the bottom edge, so anything reading this sprite later sees the
    // moved z.
    s.z = z;
    const double bottom = z, top = (double)z - (double)s.ysize * th * 4;
    // An edge-on sprite projects to no width, and span is a divisor below.
    if (!(bottom > top) || sx0 == sx1)
        return;

    GlDrawState &d = glDrawState;
    const double G = g.xyAspect, d0 = G * r0, d1 = G * r1, span = sx1 - sx0;
    d.depth[0] = (d1 - d0) / span;
    d.depth[1] = 0;
    d.depth[2] = d0 - d.depth[0] * sx0;
    double ta = t0, tb = t1;
    if (cstat & 4)
    {
        // Mirroring swaps the fractions instead of the ends, so a near-clipped sprite still shows
        // the proper part of the picture.
        ta = 1 - ta;
        tb = 1 - tb;
    }
    if (ext.xPanning)
    {
        ta -= ext.xPanning / 255.0;
        tb -= ext.xPanning / 255.0;
        d.repeatU = 1;
    }
    // Texel times depth is linear on screen, plain texel is not. The line is laid through tw * ta
    // * d0 at sx0 and tw * tb * d1 at sx1, and dividing by depth later gives the correct
    // perspective.
    d.u[0] = (tw * tb * d1 - tw * ta * d0) / span;
    d.u[1] = 0;
    d.u[2] = tw * ta * d0 - d.u[0] * sx0;
    // v = th (y - top line) / height: v d is linear in y and in d.
    const double ez = v.z, q = th / (bottom - top);
    d.v[0] = -q * (top - ez) * d.depth[0];
    d.v[1] = q * G;
    d.v[2] = -q * G * g.horizon - q * (top - ez) * d.depth[2];
    // Stands for v -> th - v, with both sides multiplied by depth.
    if (cstat & 8)
        for (int32_t i = 0; i < 3; i++)
            d.v[i] = th * d.depth[i] - d.v[i];
    if (ext.yPanning)
    {
        for (int32_t i = 0; i < 3; i++)
            d.v[i] -= d.depth[i] * (ext.yPanning / 255.0 * th);
        d.repeatV = 1;
    }

    // Cut only after the mapping is fixed, so a sprite reaching through the floor loses its lower
    // rows instead of being squeezed.
    double drawTop = top, drawBottom = bottom;
    if (!(sec.ceilingflags & 1) && drawTop < sec.ceilingz)
        drawTop = sec.ceilingz;
    if (!(sec.floorflags & 1) && sec.floorz < drawBottom)
        drawBottom = sec.floorz;
    // The ends come out right to left when the sprite is seen from behind, and with this bit the
    // back is not drawn.
    if (sx0 > sx1 && (cstat & 64))
    {
        d.repeatU = d.repeatV = 0;
        return;
    }
    // Sorting the ends keeps the point order the same from either side. The inverse depths must
    // change places with them; the equations depend only on the screen position and stay.
    const bool forward = sx0 <= sx1;
    const double lx = forward ? sx0 : sx1, rx = forward ? sx1 : sx0;
    const double lr = forward ? r0 : r1, rr = forward ? r1 : r0;
    const float xy[8] = {
        (float)lx, (float)(g.horizon + (drawTop - ez) * lr),    (float)rx, (float)(g.horizon + (drawTop - ez) * rr),
        (float)rx, (float)(g.horizon + (drawBottom - ez) * rr), (float)lx, (float)(g.horizon + (drawBottom - ez) * lr)};
    drawPolygon(s.picnum, size, xy, 4, method);
}

// Approximates 1 / sqrt(value) by integer arithmetic on the float's bits plus one Newton step,
// within about 0.2 percent. Zero gives a large finite number rather than infinity.
float fastInverseSqrt(float value)
{
    uint32_t i;
    std::memcpy(&i, &value, sizeof i);
    i = 0x5f375a86u - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    return y * (1.5f - 0.5f * value * y * y);
}

// Draws a sprite lying flat: turns its four corners into the view, clips them to the near plane,
// and derives u and v by mapping screen points back onto the horizontal plane.
void drawFloorSprite(Sprite &s, const Sector &sec, const SpriteExt &ext, SpriteSize size, int32_t ox, int32_t oy,
                     int32_t method)
{
    const GlViewState &g = glView;
    const RenderView &v = renderView;
    const int32_t cstat = s.cstat, tw = size.tw, th = size.th;
    // A one-sided sprite shows only to an eye at or above it, or, with bit 8, only to an eye below
    // it.
    if ((cstat & 64) && (s.z >= v.z) != !(cstat & 8))
        return;
    if (cstat & 4)
        ox = -ox;
    if (cstat & 8)
        oy = -oy;
    // The offsets cancel in the sums, so eL + eR is always xsize * tw. With tw = 5 and no offset
    // the halves are 3 and 2 texels. A zero sum is refused because xsize and ysize are divisors
    // further down.
    const int32_t eL = s.xsize * (((tw + 1) >> 1) - ox), eR = s.xsize * ((tw >> 1) + ox);
    const int32_t eT = s.ysize * (((th + 1) >> 1) - oy), eB = s.ysize * ((th >> 1) + oy);
    if (eL + eR == 0 || eT + eB == 0)
        return;
    const double ax = sine(s.ang + 512) / 65536.0, ay = sine(s.ang) / 65536.0;
    const double bx = sine(s.ang) / 65536.0, by = -sine(s.ang + 512) / 65536.0;
    const double Px = s.x, Py = s.y;
    double cx[4] = {Px + eB * ax + eR * bx, Px + eB * ax - eL * bx, Px - eT * ax - eL * bx, Px - eT * ax + eR * bx};
    double cy[4] = {Py + eB * ay + eR * by, Py + eB * ay - eL * by, Py - eT * ay - eL * by, Py - eT * ay + eR * by};
    // Texel (0, 0) at C1, u toward C2, v toward C4 (before the reordering).
    const double c1x = cx[0], c1y = cy[0];
    const float ux = (float)(cx[1] - cx[0]), uy = (float)(cy[1] - cy[0]);
    const float vx = (float)(cx[3] - cx[0]), vy = (float)(cy[3] - cy[0]);
    // Seen from below, the corners run the other way round on screen; the second order reverses
    // them to keep one winding.
    const int32_t order[4] = {0, 1, 2, 3}, below[4] = {1, 0, 3, 2};
    const int32_t *o = s.z < v.z ? below : order;

    // (lateral, depth) of the corners, clipped to depth >= 1.
    double lat[5], dep[5];
    int32_t n = 0;
    double inLat[4], inDep[4];
    for (int32_t i = 0; i < 4; i++)
    {
        const double qx = cx[o[i]] - v.x, qy = cy[o[i]] - v.y;
        inLat[i] = qy * g.cosAngle - qx * g.sinAngle;
        inDep[i] = qy * g.sinAngleRange + qx * g.cosAngleRange;
    }
    // Keeps the corners in front and adds a point wherever an edge passes depth 1. One corner
    // behind leaves three plus two new points, the most a four-cornered shape can give, hence the
    // arrays of five.
    for (int32_t i = 0; i < 4; i++)
    {
        const int32_t j = (i + 1) & 3;
        if (inDep[i] >= 1)
        {
            lat[n] = inLat[i];
            dep[n++] = inDep[i];
        }
        if ((inDep[i] >= 1) != (inDep[j] >= 1))
        {
            const double t = (1 - inDep[i]) / (inDep[j] - inDep[i]);
            lat[n] = inLat[i] + t * (inLat[j] - inLat[i]);
            dep[n++] = 1;
        }
    }
    if (n < 3)
        return;

    // Lifts the sprite off a ceiling or floor it touches by 2 units and then by up to 31 more
    // according to its owner. On a floor at 8192 with owner 37, s.z becomes 8190 and the plane is
    // drawn at 8185. Only the 2 units stay in the record.
    int32_t zoff = 0;
    if (s.z == sec.ceilingz || s.z == sec.ceilingz + 1)
    {
        s.z = sec.ceilingz + 2;
        zoff = s.owner & 31;
    }
    if (s.z == sec.floorz || s.z == sec.floorz - 1)
    {
        s.z = sec.floorz - 2;
        zoff = -(s.owner & 31);
    }
    const double Z = (double)s.z - v.z + zoff;
    // A plane exactly at eye height is seen edge-on and would divide by zero below.
    if (Z == 0)
        return;
    float xy[10];
    for (int32_t i = 0; i < n; i++)
    {
        xy[i * 2] = (float)(g.halfWidth + lat[i] * g.halfWidth / dep[i]);
        xy[i * 2 + 1] = (float)(g.horizon + Z * g.yxScale / dep[i]);
    }

    // u and v are linear in the world point; the world point from (lateral, depth) by the inverse view turn.
    GlDrawState &d = glDrawState;
    const double G = g.xyAspect, H = g.halfWidth;
    d.depth[0] = 0;
    // On a horizontal plane the depth value depends on the screen row alone and falls to zero at
    // the horizon.
    d.depth[1] = G / Z;
    d.depth[2] = -G * g.horizon / Z;
    const double m00 = -g.sinAngle, m01 = g.cosAngle, m10 = g.cosAngleRange, m11 = g.sinAngleRange;
    const double det = m00 * m11 - m01 * m10;
    if (det == 0)
        return;
    // q = inverse x (lateral, depth).
    const double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
    const float ku = fastInverseSqrt(ux * ux + uy * uy), kv = fastInverseSqrt(vx * vx + vy * vy);
    // K over the view depth equals the interpolated depth value, so multiplying the texel formula
    // by that value cancels the division by distance and leaves equations linear in x and y.
    const double K = G * g.yxScale;
    auto setAxis = [&](double *out, double dirX, double dirY, double scale)
    {
        // texel = scale (dir . (eye + q - C1)) = P lateral + Q depth + C.
        const double P = scale * (dirX * i00 + dirY * i10), Q = scale * (dirX * i01 + dirY * i11);
        const double C = scale * (dirX * (v.x - c1x) + dirY * (v.y - c1y));
        out[0] = K * P / H + C * d.depth[0];
        out[1] = C * d.depth[1];
        out[2] = K * (Q - P) + C * d.depth[2];
    };
    // One texel covers xsize / 4 map units: with xsize 64 that is 16 units, so 32 texels span 512.
    setAxis(d.u, ux * ku, uy * ku, 4.0 / s.xsize);
    setAxis(d.v, vx * kv, vy * kv, 4.0 / s.ysize);
    if (cstat & 4)
        for (int32_t i = 0; i < 3; i++)
            d.u[i] = tw * d.depth[i] - d.u[i];
    applyPanning(ext, size);
    drawPolygon(s.picnum, size, xy, n, method);
}

// Whether a bound model or voxel drew the sprite; *flat is cleared when the flat drawing must not follow.
bool drawModelOrVoxel(Sprite &s, bool *flat)
{
    const int32_t tile = s.picnum;
    if (r_models && model_tileForPalette)
    {
        // A bound model takes precedence: if its drawer declines, the voxel routes are skipped and
        // the flat drawing follows.
        const int32_t entry = model_tileForPalette(tile, s.palnum);
        if (entry >= 0 && entry < MODEL_BINDINGS && modelTileBindings[entry].modelId >= 0 &&
            modelTileBindings[entry].frame >= 0)
        {
            if (model_draw && model_draw(&s))
            {
                glpoly_spriteReport.drawnAs = 2;
                return true;
            }
            return false;
        }
    }
    // Both kind bits set means the tile number itself names the voxel. If the slot is filled, the
    // flat drawing is ruled out even when the voxel drawer fails.
    if ((s.cstat & 0x30) == 0x30)
    {
        // The voxel table has 1024 slots.
        if (tile < 1024 && defsVoxelModels[tile])
        {
            *flat = false;
            if (voxmodel_draw && voxmodel_draw(defsVoxelModels[tile], &s))
                glpoly_spriteReport.drawnAs = 3;
            return true;
        }
        return false;
    }
    // Here a voxel merely replaces a flat sprite, so a missing slot or a failed draw falls back to
    // the flat one.
    if (r_voxels)
    {
        const int32_t slot = tileVoxelIndex[tile];
        if (slot >= 0 && slot < 1024 && defsVoxelModels[slot] && voxmodel_draw &&
            voxmodel_draw(defsVoxelModels[slot], &s))
        {
            glpoly_spriteReport.drawnAs = 3;
            return true;
        }
    }
    return false;
}

// Sets up the state shared by all kinds and picks the drawer. Bad slots, owners, tiles or sectors
// return early, before glDrawState is touched.
void renderSpriteSlot(int32_t index)
{
    if (index < 0 || !renderSpriteOrder || !renderSpriteOrder[index])
        return;
    Sprite &s = *renderSpriteOrder[index];
    if (s.owner < 0 || s.picnum < 0 || s.picnum >= GLPOLY_MAX_TILE)
        return;
    if (s.sectnum < 0 || s.sectnum >= sectorCount)
        return;
    if (tileAnims[s.picnum].speedType & 0xC0)
    {
        const int32_t animated = s.picnum + tileAnimFrameOffset(s.picnum, s.owner + 32768);
        if (animated < 0 || animated >= GLPOLY_MAX_TILE)
            return;
        // Written back to the record because the model and voxel drawers receive the sprite itself
        // and not the tile chosen here.
        s.picnum = (int16_t)animated;
    }
    const int16_t tile = s.picnum;
    const Sector &sec = sectorArray[s.sectnum];
    const int32_t cstat = s.cstat;
    const RenderView &view = renderView;
    GlDrawState &d = glDrawState;
    d.tile = tile;
    d.shade = s.shade;
    d.palette = s.palnum;
    // The sector value scales the view's visibility in sixteenths, offset by 16: 16 doubles it and
    // 240 wraps to 0. The product is formed in 64 bits so that it cannot overflow.
    d.visibility =
        sec.visibility ? (int32_t)(((int64_t)view.visibility * ((sec.visibility + 16) & 255)) >> 4) : view.visibility;

    const bool setup = r_hightile && tileSetupSizeX[tile] != 0;
    int32_t ox = 0, oy = 0;
    // Offsets stay zero when both kind bits are set, as no flat drawer handles that kind.
    if ((cstat & 0x30) != 0x30)
    {
        ox = s.xoffset + (setup ? tileSetupOffsetX[tile] : tileAnims[tile].xOffset);
        oy = s.yoffset + (setup ? tileSetupOffsetY[tile] : tileAnims[tile].yOffset);
    }
    // Bit 512 matters only together with bit 2: method 5 without bit 2, 6 with it, 7 with both.
    const int32_t method = (cstat & 2) ? ((cstat & 512) ? 7 : 6) : 5;
    glpoly_setBlendFunc((cstat & 2) != 0, s.blend, (cstat & 512) != 0);
    const SpriteExt &ext = glpoly_spriteExtOf(s.owner);
    d.alpha = ext.alpha;
    d.blend = s.blend;

    // A nonzero reserved field replaces the floor palette as the source of the fog.
    const int32_t fogPalette = sec.reserved ? sec.reserved : sec.floorpalnum;
    const int32_t fogShade = ((glpoly_globalFlags & 4) || (hightileTints[s.palnum].flags & 0x200)) ? 0 : s.shade;
    if (!r_nofog)
        glpoly_applyFog(tile, fogShade, sec.visibility, fogPalette);

    if (!(ext.flags & 1))
    {
        bool flat = true;
        if (drawModelOrVoxel(s, &flat) || !flat)
            return;
    }

    const int32_t kind = (cstat >> 4) & 3;
    int32_t x = s.x, y = s.y;
    if (kind == 1)
    {
        // Moves a wall sprite a little along its facing direction, or against it with flag 8; flag
        // 4 wins if both are set. The record keeps its position.
        const int32_t mx = sine(s.ang + 512) >> 13, my = sine(s.ang) >> 13;
        if (ext.flags & 4)
            x += mx, y += my;
        else if (ext.flags & 8)
            x -= mx, y -= my;
    }
    SpriteSize size = {tileSizes[tile].x, tileSizes[tile].y};
    if (setup)
        size = {(uint16_t)tileSetupSizeX[tile], (uint16_t)tileSetupSizeY[tile]};
    if (size.tw < 1 || size.th < 1)
        return;
    switch (kind)
    {
    case 0:
        drawFaceSprite(s, sec, ext, size, ox, oy, method);
        break;
    case 1:
        drawWallSprite(s, sec, ext, size, ox, oy, method, x, y);
        break;
    case 2:
        drawFloorSprite(s, sec, ext, size, ox, oy, method);
        break;
    default:
        break;
    }
}

} // namespace

void (*glpoly_spriteSink)(const float *xy, int32_t count, int32_t method) = drawThroughPolygonDrawer;

// Clamps instead of failing, so the result is always a valid reference. Owners out of range share
// the first or the last record, and a write through the reference would land there.
SpriteExt &glpoly_spriteExtOf(int32_t owner)
{
    if (owner < 0)
        owner = 0;
    if (owner > GLPOLY_SPRITE_EXT_LAST)
        owner = GLPOLY_SPRITE_EXT_LAST;
    return spriteExtArray[owner];
}

// Solves for the crossing as T / D along the first segment and U / D along the second. For
// (0,0)-(4,4) and (0,4)-(4,0), D = 32 and T = U = 16, halfway on both. Parallel segments give 0,
// even when they overlap.
int32_t glpoly_segmentsCross(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h)
{
    const int32_t D = mul32(c - a, f - h) - mul32(e - g, d - b);
    const int32_t T = mul32(c - a, f - b) - mul32(e - a, d - b);
    const int32_t U = mul32(f - h, e - a) - mul32(e - g, f - b);
    if (D == 0)
        return 0;
    // As unsigned numbers, values of the wrong sign fall on the wrong side of D, so one comparison
    // checks both ends of the range. Touching at a fraction of 0 counts for a positive D but not
    // for a negative one.
    const uint32_t uD = (uint32_t)D, uT = (uint32_t)T, uU = (uint32_t)U;
    if (D > 0)
        return uD > uT && uD > uU;
    return uD < uT && uD < uU;
}

void glpoly_renderSprite(int32_t index)
{
    // Resetting here and restoring the GL state after the call covers every early return in
    // renderSpriteSlot.
    glpoly_spriteReport.wall = -1;
    glpoly_spriteReport.pushed = 0;
    glpoly_spriteReport.drawnAs = 0;
    renderSpriteSlot(index);
    // Every later sprite and masked wall of the frame is tested with GL_LESS.
    if (gl.BlendFunc)
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (gl.DepthFunc)
        gl.DepthFunc(GL_LESS);
}

void glpoly_setSpriteState(int32_t after)
{
    (void)after;
}

void glpoly_resetSpriteCache(void)
{
    // A zeroed entry has wall 0, which findSpriteWall treats as not yet searched.
    std::memset(glpoly_spriteWallCache, 0, sizeof glpoly_spriteWallCache);
}
