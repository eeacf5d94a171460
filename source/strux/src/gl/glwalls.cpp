// The GL bunch drawer: for every scan of a bunch its floor and ceiling (or sky), then the wall: solid, the upper and
// lower pieces of a portal, a one-way wall, the note of a masked wall; last the portal's neighbour when still open.
#include "glwalls.h"

#include "drawrooms.h"
#include "frame.h"
#include "glfog.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glsetup.h"
#include "glspans.h"
#include "gltexture.h"
#include "hightile.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "stacksector.h"
#include "tiles.h"

#include <cmath>
#include <cstdlib>

namespace
{

bool validTile(int32_t t)
{
    return t >= 0 && t < TILE_COUNT;
}

// A set bit in 0xC0 of the speed type marks the tile as animated. The sum is not range-checked
// here, so setPlane and setWallSurface test the result with validTile again.
int32_t animated(int32_t tile)
{
    if (validTile(tile) && (tileAnims[tile].speedType & 0xC0))
        return tile + tileAnimFrameOffset(tile, 0);
    return tile;
}

// One bit per sector, packed eight to a byte: sector 13 is bit 5 of byte 1.
bool seen(int32_t s)
{
    return (renderSectorSeen[s >> 3] >> (s & 7)) & 1;
}

// Scales the base by (visibility + 16) modulo 256, in sixteenths: 16 gives 32/16, twice the base,
// and 240 wraps to 0. The product is taken in 64 bits so that it cannot overflow before the shift.
int32_t sectorVisibility(const Sector &sec, int32_t base)
{
    if (!sec.visibility)
        return base;
    return (int32_t)(((int64_t)((sec.visibility + 16) & 255) * base) >> 4);
}

// Converting an out-of-range float to int32_t is undefined, so the ends saturate first. The limit
// 2147483520 is the largest float below 2^31.
int32_t toCoordinate(float v)
{
    // The negated comparison also catches NaN, which becomes 0 because it is not equal to itself.
    if (!(v > -2147483520.0f))
        return v == v ? INT32_MIN : 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    return (int32_t)v;
}

// The mapping of one wall: the horizontal part shared by its pieces.
struct WallMap
{
    // Coefficients over screen x, screen y and a constant. u is held multiplied by depth, and v is
    // absent because each piece sets its own.
    double depth[3], u[3];
};

// Undoes the flips and shifts one piece made to the shared draw state, so the next piece starts
// from the plain mapping.
void restoreHorizontal(const WallMap &m)
{
    for (int32_t i = 0; i < 3; i++)
    {
        glDrawState.depth[i] = m.depth[i];
        glDrawState.u[i] = m.u[i];
    }
}

// u is stored times depth, so moving it by a constant number of texels means adding that constant
// times the depth gradients.
void shiftU(double by)
{
    for (int32_t i = 0; i < 3; i++)
        glDrawState.u[i] += by * glDrawState.depth[i];
}

// Replaces u by span - u, again in the form multiplied by depth.
void flipU(double span)
{
    for (int32_t i = 0; i < 3; i++)
        glDrawState.u[i] = span * glDrawState.depth[i] - glDrawState.u[i];
}

void flipV(void)
{
    for (int32_t i = 0; i < 3; i++)
        glDrawState.v[i] = -glDrawState.v[i];
}

void wallFog(int32_t picture, int32_t shade, int32_t pal, const Sector &sec)
{
    if (r_nofog)
        return;
    // The shade drops out of the fog when the global flag or the palette's tint flag is set.
    // Below, a nonzero reserved byte takes the place of the floor palette.
    const int32_t s = ((glpoly_globalFlags & 4) || (hightileTints[pal & 255].flags & 0x200)) ? 0 : shade;
    glpoly_applyFog(picture, s, sec.visibility, sec.reserved ? sec.reserved : sec.floorpalnum);
}

// One scan's projected wall.
struct Projected
{
    // m0 and m1 are the clipped ends in map coordinates, t0 and t1 their fractions along the wall,
    // r0 and r1 the scaled reciprocal depths, x0 and x1 the screen columns.
    float m0x, m0y, m1x, m1y;
    float t0, t1, r0, r1, x0, x1;
};

// Rotates both ends into view space, clips the wall at depth 1 and projects it. False means
// nothing of it can be drawn, and p may then be partly filled.
bool project(const Wall &a, const Wall &b, Projected &p)
{
    const GlViewState &g = glView;
    const RenderView &v = renderView;
    const double p0x = (double)a.x - v.x, p0y = (double)a.y - v.y;
    const double p1x = (double)b.x - v.x, p1y = (double)b.y - v.y;
    double rx0 = p0y * g.cosAngle - p0x * g.sinAngle, d0 = p0x * g.cosAngleRange + p0y * g.sinAngleRange;
    double rx1 = p1y * g.cosAngle - p1x * g.sinAngle, d1 = p1x * g.cosAngleRange + p1y * g.sinAngleRange;
    if (d0 < 1 && d1 < 1)
        return false;
    double t0 = 0, t1 = 1;
    const double rxa = rx0, da = d0;
    if (d0 < 1)
    {
        // With depths -3 and 5, t0 is (1 + 3) / (5 + 3) = 0.5, so the wall starts at its middle.
        // At most one end is clipped, since two ends nearer than 1 were turned down above, and
        // this also keeps the divisor from being zero.
        t0 = (1 - da) / (d1 - da);
        rx0 = rxa + t0 * (rx1 - rxa);
        d0 = 1;
    }
    if (d1 < 1)
    {
        t1 = (1 - da) / (d1 - da);
        rx1 = rxa + t1 * (rx1 - rxa);
        d1 = 1;
    }
    const double ex = (double)b.x - a.x, ey = (double)b.y - a.y;
    p.m0x = (float)(a.x + t0 * ex), p.m0y = (float)(a.y + t0 * ey);
    p.m1x = (float)(a.x + t1 * ex), p.m1y = (float)(a.y + t1 * ey);
    p.t0 = (float)t0, p.t1 = (float)t1;
    const double r0 = 1 / d0, r1 = 1 / d1;
    p.x0 = (float)(g.halfWidth + r0 * rx0 * g.halfWidth);
    p.x1 = (float)(g.halfWidth + r1 * rx1 * g.halfWidth);
    // Turns down walls seen from behind or edge-on, and NaN columns too. drawScan relies on x0 <
    // x1 when it divides by their difference.
    if (!(p.x0 < p.x1))
        return false;
    p.r0 = (float)(r0 * g.yxScale);
    p.r1 = (float)(r1 * g.yxScale);
    return true;
}

// Loads glPlane and the draw state from one side of the sector. It has to run before
// glpoly_drawFlatPlane, which takes the plane from glPlane.
void setPlane(int32_t s, bool floor)
{
    const Sector &sec = sectorArray[s];
    GlPlaneRecord &pl = glPlane;
    pl.sector = s;
    pl.picture = animated(floor ? sec.floorpicnum : sec.ceilingpicnum);
    pl.shade = floor ? sec.floorshade : sec.ceilingshade;
    pl.palette = floor ? sec.floorpalnum : sec.ceilingpalnum;
    pl.fogPalette = sec.reserved;
    pl.z = floor ? sec.floorz : sec.ceilingz;
    pl.xPan = floor ? sec.floorxpan : sec.ceilingxpan;
    pl.yPan = floor ? sec.floorypan : sec.ceilingypan;
    pl.slope = floor ? sec.floorslope : sec.ceilingslope;
    pl.stat = floor ? sec.floorflags : sec.ceilingflags;
    pl.heightAt = floor ? glpoly_sectorFloorZ : glpoly_sectorCeilingZ;
    // A picture outside the tile range becomes -1 in the draw state, while glPlane keeps the
    // number as it was.
    glDrawState.tile = (int16_t)(validTile(pl.picture) ? pl.picture : -1);
    glDrawState.shade = pl.shade;
    glDrawState.palette = pl.palette;
    glDrawState.visibility = sectorVisibility(sec, renderView.planeVisibility);
}

// The picture must already be animated. Walls take the view's plain visibility, whereas floors,
// ceilings and skies take planeVisibility.
void setWallSurface(int32_t picture, const Wall &w, int32_t shade, int32_t pal, const Sector &sec)
{
    glDrawState.tile = (int16_t)(validTile(picture) ? picture : -1);
    glDrawState.shade = shade;
    glDrawState.palette = pal;
    glDrawState.visibility = sectorVisibility(sec, renderView.visibility);
    (void)w;
}

// Whether the viewer stands within 128 (Manhattan) of the nearest point of the wall; a wall of zero length never.
bool nearOneWay(const Wall &a, const Wall &b)
{
    const RenderView &v = renderView;
    // Coordinate differences can need 33 bits, so their squares, and the shift by 15 below, would
    // overflow 64 bits.
    const __int128 dx = (__int128)b.x - a.x, dy = (__int128)b.y - a.y;
    const __int128 ax = (__int128)v.x - a.x, ay = (__int128)v.y - a.y;
    const __int128 len = dx * dx + dy * dy;
    if (len == 0)
        return false;
    const __int128 u = ax * dx + ay * dy;
    // u / len is the viewer's position along the wall. Beyond either end the answer is false
    // without measuring a distance.
    if (u < 0 || u > len)
        return false;
    // The fraction in 1/32768 steps. For a wall from (0,0) to (1000,0) and a viewer at (500,100),
    // t is 16384, the nearest point (500,0) and the distance 100, which counts as near.
    const __int128 t = (u << 15) / len;
    const __int128 nx = a.x + ((dx * t) >> 15), ny = a.y + ((dy * t) >> 15);
    const __int128 mx = v.x - nx, my = v.y - ny;
    return (mx < 0 ? -mx : mx) + (my < 0 ? -my : my) < 129;
}

// Draws one scan from its planes to its wall pieces, then opens the neighbour. The pieces come
// before the neighbour because drawing them may close the spans tested at the end.
void drawScan(int32_t z)
{
    const GlScanTables &t = glScans;
    const int32_t w = t.wall[z], s = t.sector[z];
    if (w < 0 || w >= wallCount || s < 0 || s >= sectorCount)
        return;
    const Wall &wal = wallArray[w];
    if (wal.nextpoint < 0 || wal.nextpoint >= wallCount)
        return;
    const Wall &wal2 = wallArray[wal.nextpoint];
    // A neighbour the map cannot name makes the wall solid.
    int32_t ns = wal.backsector;
    if (ns < 0 || ns >= sectorCount || wal.backwall < 0 || wal.backwall >= wallCount)
        ns = -1;

    // In the first stack mask pass, a wall with a stack neighbour on the opposite side is left out
    // and the pass is marked as used.
    if (renderStackMaskPass == 1 && stackWallNextSector(w, renderStackSide == 0 ? 1 : 0) >= 0)
    {
        renderStackMaskPassUsed = 1;
        return;
    }
    Projected p;
    if (!project(wal, wal2, p))
        return;

    const Sector &sec = sectorArray[s];
    const RenderView &view = renderView;
    const float horizon = glView.horizon, ez = (float)view.z;
    int32_t c0, f0, c1, f1;
    // Plane heights at the clipped ends, not at the wall's own points, so that they belong to the
    // columns x0 and x1. Larger z lies lower on the screen.
    sectorCeilingFloorZAt(&sec, toCoordinate(p.m0x), toCoordinate(p.m0y), &c0, &f0);
    sectorCeilingFloorZAt(&sec, toCoordinate(p.m1x), toCoordinate(p.m1y), &c1, &f1);
    const float cy0 = horizon + p.r0 * ((float)c0 - ez), fy0 = horizon + p.r0 * ((float)f0 - ez);
    const float cy1 = horizon + p.r1 * ((float)c1 - ez), fy1 = horizon + p.r1 * ((float)f1 - ez);
    const Sector *nsec = ns >= 0 ? &sectorArray[ns] : nullptr;

    // Floor.
    if (sec.floorflags & 1)
    {
        // The sky path does not go through setPlane, so the visibility is set here.
        glDrawState.visibility = sectorVisibility(sec, view.planeVisibility);
        glpoly_drawSky(1, s, ns, p.x0, p.x1, fy0, fy1);
    }
    else
    {
        // A floor above the eye is skipped unless its flags hold 2 without 1. Such a floor is
        // still skipped when its sector is in a stack group and this wall has no stack neighbour
        // on that side.
        bool skip = sec.floorz < view.z && (sec.floorflags & 3) != 2;
        if (!skip && sec.floorz < view.z && stackGetSectorGroup(s, 1) >= 0 && stackGetNextWall(w, 1) < 0)
            skip = true;
        if (!skip)
        {
            setPlane(s, true);
            glpoly_drawFlatPlane(p.m0x, p.m0y, p.m1x, p.m1y, p.r0, p.r1, p.x0, p.x1, fy0, fy1, s + 4096);
        }
    }
    // Ceiling.
    if (sec.ceilingflags & 1)
    {
        glDrawState.visibility = sectorVisibility(sec, view.planeVisibility);
        glpoly_drawSky(0, s, ns, p.x0, p.x1, cy0, cy1);
    }
    else
    {
        bool draw = true;
        // The mirror of the floor test: a ceiling below the eye is drawn under the same flag and
        // stack conditions.
        if (sec.ceilingz > view.z)
            draw = (sec.ceilingflags & 3) == 2 && (stackGetSectorGroup(s, 0) < 0 || stackGetNextWall(w, 0) >= 0);
        if (draw)
        {
            setPlane(s, false);
            glpoly_drawFlatPlane(p.m0x, p.m0y, p.m1x, p.m1y, p.r0, p.r1, p.x0, p.x1, cy0, cy1, s);
        }
    }

    // The horizontal mapping every piece of the wall shares.
    const double G = glView.xyAspect, rep = wal.xtexscale, pan = wal.xpan;
    // Negative, and not zero, because project demanded x0 < x1.
    const double span = (double)p.x0 - p.x1;
    WallMap m;
    // Makes depth linear in screen x, equal to G * r0 at x0 and G * r1 at x1.
    m.depth[0] = G * ((double)p.r0 - p.r1) / span;
    m.depth[1] = 0;
    m.depth[2] = G * p.r0 - m.depth[0] * p.x0;
    // After division by depth, u is 8 * rep * t + pan. With a repeat of 8 the whole wall spans 64
    // texels, and a wall clipped at t0 = 0.5 starts at texel 32 plus the panning.
    const double q = rep * G * ((double)p.r0 * p.t0 - (double)p.r1 * p.t1) * 8 / span;
    m.u[0] = q + m.depth[0] * pan;
    m.u[1] = 0;
    m.u[2] = 8 * rep * G * p.r0 * p.t0 - q * p.x0 + m.depth[2] * pan;
    restoreHorizontal(m);
    glSpans.method = DAMETH_WALL;

    bool solid = ns < 0;
    int32_t solidPicture = wal.picnum;
    // The defaults for a wall without a neighbour; the one-way case below replaces the picture,
    // the reference height and the pan correction.
    int32_t solidRef = (wal.cstat & 4) ? sec.floorz : sec.ceilingz;
    int32_t solidPanCorrect = (wal.cstat & 4) ? 0 : 1;
    if (nsec)
    {
        int32_t oc0, of0, oc1, of1;
        sectorCeilingFloorZAt(nsec, toCoordinate(p.m0x), toCoordinate(p.m0y), &oc0, &of0);
        sectorCeilingFloorZAt(nsec, toCoordinate(p.m1x), toCoordinate(p.m1y), &oc1, &of1);
        const float ocy0 = horizon + p.r0 * ((float)oc0 - ez), ofy0 = horizon + p.r0 * ((float)of0 - ez);
        const float ocy1 = horizon + p.r1 * ((float)oc1 - ez), ofy1 = horizon + p.r1 * ((float)of1 - ez);
        // Bit 16 without bit 32: the scan is noted for the masked pass. With both bits set, the
        // wall takes the one-way path instead.
        if ((wal.cstat & 0x30) == 0x10)
        {
            if (renderMaskedWallCount < MAX_MASKED_WALLS)
                renderMaskedWallList[renderMaskedWallCount++] = (int16_t)z;
            else
                glWallCounts.maskedRefused++;
        }

        // Upper piece.
        if ((ocy0 > cy0 || ocy1 > cy1) && !((sec.ceilingflags & 1) && (nsec->ceilingflags & 1)))
        {
            const int32_t pic = animated(wal.picnum);
            setWallSurface(pic, wal, wal.shade, wal.palnum, sec);
            const int32_t align = (wal.cstat & 4) ? 1 : 0;
            glpoly_setupWallTexGradients(align ? sec.ceilingz : nsec->ceilingz, wal.ypan, wal.ytexscale, p.r0, p.r1,
                                         p.x0, p.x1, align);
            // The panning counts twice because u already contains it: with repeat 8 and panning 5,
            // texels 5 to 69 become 69 to 5, so the panning itself is kept.
            if (wal.cstat & 8)
                flipU(2 * pan + 8 * rep);
            if (wal.cstat & 256)
                flipV();
            wallFog(wal.picnum, wal.shade, wal.palnum, sec);
            glDrawState.strips = 1;
            // This edge runs from x1 to x0, opposite to the lower and solid pieces, so the height
            // pairs are given in that order too.
            glpoly_drawBoundary(p.x1, ocy1, p.x0, ocy0, cy1, ocy1, cy0, ocy0);
            restoreHorizontal(m);
        }

        // Lower piece, its picture from the next wall when the bottoms are swapped.
        if ((fy0 > ofy0 || fy1 > ofy1) && !((sec.floorflags & 1) && (nsec->floorflags & 1)))
        {
            // The back wall supplies picture, shade, palette, pannings, alignment and vertical
            // flip; the vertical repeat and the horizontal flip stay with this wall. Its index was
            // checked when ns was accepted.
            const Wall &src = (wal.cstat & 2) ? wallArray[wal.backwall] : wal;
            // The shared mapping holds this wall's panning, so just the difference is added: from
            // 10 to 25 shifts by 15.
            if (wal.cstat & 2)
                shiftU((double)src.xpan - wal.xpan);
            const int32_t pic = animated(src.picnum);
            setWallSurface(pic, src, src.shade, src.palnum, sec);
            const int32_t align = (src.cstat & 4) ? 1 : 0;
            glpoly_setupWallTexGradients(align ? sec.ceilingz : nsec->floorz, src.ypan, wal.ytexscale, p.r0, p.r1, p.x0,
                                         p.x1, !align);
            if (wal.cstat & 8)
                flipU(2.0 * src.xpan + 8 * rep);
            if (src.cstat & 256)
                flipV();
            wallFog(src.picnum, src.shade, src.palnum, sec);
            glDrawState.strips = 1;
            glpoly_drawBoundary(p.x0, ofy0, p.x1, ofy1, ofy0, fy0, ofy1, fy1);
            restoreHorizontal(m);
        }

        if (wal.cstat & 32)
        {
            // Away from the wall, the one-way picture covers the whole opening. With the viewer
            // near, it stays an open portal.
            if (!nearOneWay(wal, wal2))
            {
                solid = true;
                solidPicture = wal.maskpicnum;
                solidRef = (wal.cstat & 4) ? sec.ceilingz : nsec->ceilingz;
                solidPanCorrect = 0;
            }
        }
    }

    if (solid)
    {
        const int32_t pic = animated(solidPicture);
        setWallSurface(pic, wal, wal.shade, wal.palnum, sec);
        glpoly_setupWallTexGradients(solidRef, wal.ypan, wal.ytexscale, p.r0, p.r1, p.x0, p.x1, solidPanCorrect);
        if (wal.cstat & 8)
            flipU(2 * pan + 8 * rep);
        if (wal.cstat & 256)
            flipV();
        wallFog(solidPicture, wal.shade, wal.palnum, sec);
        glDrawState.strips = 1;
        // Covers the full height from this sector's ceiling to its floor.
        glpoly_drawBoundary(p.x0, cy0, p.x1, cy1, cy0, fy0, cy1, fy1);
        restoreHorizontal(m);
    }
    // Clears the wall method and strips so that drawing after this scan does not inherit them.
    glSpans.method = 0;
    glDrawState.strips = 0;
    if (ns < 0 || seen(ns))
        return;

    // The neighbour is scanned when some interval over the wall is still open.
    const SpanNode *N = glSpans.nodes;
    // Node 0 heads the list and ends it, and the step limit stops a list that loops. An interval
    // counts when it overlaps x0 to x1 and its ceilTag is not negative.
    int32_t i = N[0].next;
    for (int32_t steps = 0; i != 0 && steps < GLSPAN_NODES; steps++)
    {
        const int32_t j = N[i].next;
        if (p.x0 < N[j].x && p.x1 > N[i].x && N[i].ceilTag >= 0)
        {
            glpoly_scanSector(ns);
            break;
        }
        i = j;
    }
}

} // namespace

// Follows the bunch's chain until a negative or out-of-range scan. The step limit ends the walk
// even if the chain loops.
void glpoly_drawWallBunch(int32_t bunch)
{
    glDrawState.alpha = 0;
    glDrawState.blend = 0;
    const GlScanTables &t = glScans;
    if (bunch < 0 || bunch >= t.numBunches)
        return;
    int32_t z = t.bunchFirst[bunch];
    for (int32_t steps = 0; z >= 0 && z < t.numScans && steps < GLSCAN_CAPACITY; steps++)
    {
        drawScan(z);
        z = t.next[z];
    }
}
