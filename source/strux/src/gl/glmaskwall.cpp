// GL masked walls: the over tile of a two-sided wall in the part of its opening seen from the wall's own sector,
// drawn by the masked pass and depth-tested against the scene.
#include "glwalls.h"

#include "drawrooms.h"
#include "frame.h"
#include "glfog.h"
#include "glpolygon.h"
#include "glrenderer.h"
#include "glscan.h"
#include "glscene.h"
#include "glsetup.h"
#include "glstate.h"
#include "gltexture.h"
#include "hightile.h"
#include "maprecords.h"
#include "sectorquery.h"
#include "tiles.h"

namespace
{

void drawThroughPolygonDrawer(const float *xy, int32_t count, int32_t method)
{
    glpoly_drawPoly(xy, count, method);
}

// Keeps the points where a x + b y + c >= 0 (on the line included); the new count.
int32_t clipHalf(const float *in, int32_t n, float *out, double a, double b, double c)
{
    // Each sign change along the outline adds one crossing point, so clipping a convex polygon
    // makes it at most one point longer. The caller sizes the output for that.
    int32_t m = 0;
    for (int32_t i = 0; i < n; i++)
    {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        const double d0 = a * in[i * 2] + b * in[i * 2 + 1] + c;
        const double d1 = a * in[j * 2] + b * in[j * 2 + 1] + c;
        if (d0 >= 0)
        {
            out[m * 2] = in[i * 2];
            out[m * 2 + 1] = in[i * 2 + 1];
            m++;
        }
        // Both signs must be strict: a point exactly on the line was already kept above, and a
        // crossing there would duplicate it. Strict signs also keep d0 - d1 away from zero. With
        // d0 = 3 and d1 = -1, t is 0.75.
        if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0))
        {
            const double t = d0 / (d0 - d1);
            out[m * 2] = (float)(in[i * 2] + t * (in[j * 2] - in[i * 2]));
            out[m * 2 + 1] = (float)(in[i * 2 + 1] + t * (in[j * 2 + 1] - in[i * 2 + 1]));
            m++;
        }
    }
    return m;
}

} // namespace

// Receives the finished polygon after glDrawState has been filled, so a replacement sees the same
// state as the normal drawer. Null drops the draw.
void (*glpoly_maskedWallSink)(const float *xy, int32_t count, int32_t method) = drawThroughPolygonDrawer;

void glpoly_renderMaskedWall(int16_t scan)
{
    const GlScanTables &t = glScans;
    if (scan < 0 || scan >= t.numScans)
        return;
    const int32_t w = t.wall[scan], s = t.sector[scan];
    if (w < 0 || w >= wallCount || s < 0 || s >= sectorCount)
        return;
    const Wall &wal = wallArray[w];
    const int32_t n = wal.backsector;
    if (wal.nextpoint < 0 || wal.nextpoint >= wallCount || n < 0 || n >= sectorCount)
        return;
    const Wall &wal2 = wallArray[wal.nextpoint];
    const Sector &sec = sectorArray[s], &nsec = sectorArray[n];
    const GlViewState &g = glView;
    const RenderView &view = renderView;

    // The animation may carry the over tile past the range: tested again after.
    int32_t tile = wal.maskpicnum;
    // The tile must be in range before it indexes tileAnims on the next step.
    if (tile < 0 || tile >= TILE_COUNT)
        tile = 0;
    if (tileAnims[tile].speedType & 0xC0)
        tile += tileAnimFrameOffset(tile, 0);
    if (tile < 0 || tile >= TILE_COUNT)
        tile = 0;

    GlDrawState &d = glDrawState;
    // A sector visibility of 0 keeps the view's value. Otherwise the value is scaled in
    // sixteenths: 16 gives 32/16, double, while 240 wraps to 0. The product is 64-bit so that it
    // cannot overflow before the shift.
    d.visibility =
        sec.visibility ? (int32_t)(((int64_t)view.visibility * ((sec.visibility + 16) & 255)) >> 4) : view.visibility;
    d.tile = (int16_t)tile;
    d.shade = wal.shade;
    d.palette = wal.palnum;

    const double dx0 = (double)wal.x - view.x, dy0 = (double)wal.y - view.y;
    const double dx1 = (double)wal2.x - view.x, dy1 = (double)wal2.y - view.y;
    double lat0 = dy0 * g.cosAngle - dx0 * g.sinAngle, dep0 = dy0 * g.sinAngleRange + dx0 * g.cosAngleRange;
    double lat1 = dy1 * g.cosAngle - dx1 * g.sinAngle, dep1 = dy1 * g.sinAngleRange + dx1 * g.cosAngleRange;
    // Depth 1 is the near limit. After this return at most one end lies in front of it, so only
    // one of the two cuts below can run and its divisor is not zero.
    if (dep0 < 1 && dep1 < 1)
        return;
    double t0 = 0, t1 = 1;
    const double la = lat0, da = dep0;
    if (dep0 < 1)
    {
        // With depths -3 and 5, t0 is 4/8, so the visible part starts halfway along the wall.
        t0 = (1 - da) / (dep1 - da);
        lat0 = la + t0 * (lat1 - la);
        dep0 = 1;
    }
    if (dep1 < 1)
    {
        t1 = (1 - da) / (dep1 - da);
        lat1 = la + t1 * (lat1 - la);
        dep1 = 1;
    }
    const double ex = (double)wal2.x - wal.x, ey = (double)wal2.y - wal.y;
    // Heights are taken at the cut ends, not at the wall's own points, so that sloped ceilings and
    // floors meet the screen edges of the visible part.
    const int32_t p0x = (int32_t)(wal.x + t0 * ex), p0y = (int32_t)(wal.y + t0 * ey);
    const int32_t p1x = (int32_t)(wal.x + t1 * ex), p1y = (int32_t)(wal.y + t1 * ey);
    int32_t sc0, sf0, nc0, nf0, sc1, sf1, nc1, nf1;
    sectorCeilingFloorZAt(&sec, p0x, p0y, &sc0, &sf0);
    sectorCeilingFloorZAt(&nsec, p0x, p0y, &nc0, &nf0);
    sectorCeilingFloorZAt(&sec, p1x, p1y, &sc1, &sf1);
    sectorCeilingFloorZAt(&nsec, p1x, p1y, &nc1, &nf1);

    const double H = g.halfWidth;
    const double sx0 = H + lat0 * H / dep0, sx1 = H + lat1 * H / dep1;
    // Walls seen from behind or edge-on stop here. The negated test also rejects NaN, and it keeps
    // span below from being zero.
    if (!(sx0 < sx1))
        return;
    const double r0 = g.yxScale / dep0, r1 = g.yxScale / dep1;
    const double horizon = g.horizon, ez = view.z;
    auto screenY = [&](int32_t h, double r) { return (float)(horizon + ((double)h - ez) * r); };

    // u = x panning + 8 x repeat x t along the wall, d linear in screen x.
    const double G = g.xyAspect, rep = wal.xtexscale, pan = wal.xpan;
    const double span = sx0 - sx1;
    d.depth[0] = G * (r0 - r1) / span;
    d.depth[1] = 0;
    d.depth[2] = G * r0 - d.depth[0] * sx0;
    // u is carried multiplied by d, which makes it linear on screen. Using t0 and t1 rather than 0
    // and 1 keeps the tile in place when the near limit cuts the wall: repeat 8 at t = 0.5 gives
    // 32 plus the panning.
    const double q = 8 * rep * G * (t0 * r0 - t1 * r1) / span;
    d.u[0] = q + d.depth[0] * pan;
    d.u[1] = 0;
    d.u[2] = 8 * rep * G * t0 * r0 - q * sx0 + d.depth[2] * pan;
    // Smaller z is higher. Bit 4 aligns the tile to the higher of the two floors, otherwise it
    // hangs from the lower ceiling: floors at 8192 and 4096 give 4096.
    const int32_t refZ = (wal.cstat & 4) ? (sec.floorz < nsec.floorz ? sec.floorz : nsec.floorz)
                                         : (sec.ceilingz > nsec.ceilingz ? sec.ceilingz : nsec.ceilingz);
    glpoly_setupWallTexGradients(refZ, wal.ypan, wal.ytexscale, (float)r0, (float)r1, (float)sx0, (float)sx1, 0);
    // Mirrors u to 2 x pan + 8 x repeat - u, so the wall's two ends swap values. The offset is
    // multiplied by depth because u is carried that way.
    if (wal.cstat & 8)
        for (int32_t i = 0; i < 3; i++)
            d.u[i] = (2 * pan + 8 * rep) * d.depth[i] - d.u[i];
    if (wal.cstat & 256)
        for (int32_t i = 0; i < 3; i++)
            d.v[i] = -d.v[i];

    // Bit 512 affects the method only together with bit 128; without 128 the wall is plain masked.
    const int32_t method = DAMETH_WALL + (!(wal.cstat & 128)  ? DAMETH_MASK
                                          : (wal.cstat & 512) ? DAMETH_TRANS2
                                                              : DAMETH_TRANS1);
    d.alpha = 0;
    d.blend = wallBlend ? wallBlend[w] : 0;
    glpoly_setBlendFunc((wal.cstat & 128) != 0, d.blend, (wal.cstat & 512) != 0);

    const int32_t fogPalette = sec.reserved ? sec.reserved : sec.floorpalnum;
    const int32_t fogShade =
        ((glpoly_globalFlags & 4) || (hightileTints[wal.palnum & 255].flags & 0x200)) ? 0 : wal.shade;
    if (!r_nofog)
        glpoly_applyFog(wal.picnum, fogShade, sec.visibility, fogPalette);

    // The opening of the next sector, below this sector's ceiling line and above its floor line.
    float a[8 * 2] = {(float)sx0, screenY(nc0, r0), (float)sx1, screenY(nc1, r1),
                      (float)sx1, screenY(nf1, r1), (float)sx0, screenY(nf0, r0)};
    // The two clips go from a to b and back to a. A convex outline grows from 4 points to at most
    // 6, within the 8 reserved.
    float b[8 * 2];
    const double ax0 = sx0, ax1 = sx1, axs = ax1 - ax0;
    const double top0 = screenY(sc0, r0), top1 = screenY(sc1, r1);
    const double bot0 = screenY(sf0, r0), bot1 = screenY(sf1, r1);
    // Below the ceiling line: (y - top0) axs - (x - ax0)(top1 - top0) >= 0.
    int32_t count = clipHalf(a, 4, b, -(top1 - top0), axs, -(axs * top0 - (top1 - top0) * ax0));
    if (count < 3)
        return;
    // The signs are reversed to keep what lies above the floor line. For a flat line at y = 100
    // and axs = 50 the test is 5000 - 50y >= 0, so y <= 100 stays.
    count = clipHalf(b, count, a, bot1 - bot0, -axs, axs * bot0 - (bot1 - bot0) * ax0);
    if (count < 3)
        return;
    d.strips = 0;
    d.clamp = 0;
    if (glpoly_maskedWallSink)
        glpoly_maskedWallSink(a, count, method);
}
